#include "render/sprite_renderer.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "base/env_switch.h"
#include "field/field_state.h"
#include "field/oam_build.h"
#include "field/wram.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/scene.h"
#include "render/scene_builder.h"
#include "render/vram_image.h"
#include "render/window_bakes.h"

static QvEnvSwitch g_oamrender{"QV_OAMRENDER"};
// The field's OAM build records who built each entry.
static constexpr QvSpriteOwnerHooks kFieldOwners{nullptr, QvFieldOamOwnerOf};
static QvSpriteOwnerHooks g_owner = kFieldOwners;
static const uint8_t* g_inst_oam = nullptr;
static const uint16_t* g_inst_vram = nullptr;
static const uint16_t* g_inst_palette = nullptr;
static int g_inst_recorded = 0;
static uint8_t g_off_lines[kQvFrameLines];
static uint8_t g_slivers[128][16];
// The video memory the sprites are drawn from: the image with this frame's
// queued sprite-tile transfers applied (they never reach the image itself).
static uint16_t g_vram_copy[kQvVramWords];

void QvRenderSpriteOwnerHooksSet(const QvSpriteOwnerHooks* hooks) { g_owner = hooks ? *hooks : kFieldOwners; }

void QvRenderOamInstall(const uint8_t* oam, const uint16_t* vram, const uint16_t* palette, int recorded_priority) {
  g_inst_oam = oam;
  g_inst_vram = vram;
  g_inst_palette = palette;
  g_inst_recorded = recorded_priority ? 1 : 0;
}

void QvRenderOamInstallClear() { QvRenderOamInstall(nullptr, nullptr, nullptr, 0); }

uint8_t* QvRenderObjectOffLines() { return g_off_lines; }

int QvRenderOamEnabled() {
  const char* v = QvEnvValue(&g_oamrender);
  return v && v[0] == '0' ? 0 : 1;
}

const uint8_t* QvRenderSliverMasks(int32_t entry) { return g_slivers[entry & 127]; }

// ---- OAM fields ---------------------------------------------------------------

static int32_t OamX(const uint8_t* oam, int32_t n) {
  int32_t x = oam[4 * n] + 256 * ((oam[512 + n / 4] >> (2 * (n & 3))) & 1);
  return x > 255 ? x - 512 : x;
}
static int32_t OamSize(const uint8_t* oam, int32_t n) { return (oam[512 + n / 4] >> (2 * (n & 3) + 1)) & 1 ? 16 : 8; }

void QvRenderOamLineLimits(const uint8_t* oam) {
  memset(g_slivers, 0, sizeof g_slivers);
  if (!oam) return;
  int32_t xs[128], sizes[128];
  uint8_t ys[128];
  for (int32_t n = 0; n < 128; n++) {
    xs[n] = OamX(oam, n);
    sizes[n] = OamSize(oam, n);
    ys[n] = oam[4 * n + 1];
  }
  // Each line's first 32 sprites in table order, taken sprite by sprite
  // over the lines each one covers (lines 1-224).
  uint8_t lists[kQvFrameLines + 1][kQvSpriteLinesMax];
  uint8_t counts[kQvFrameLines + 1] = {};
  for (int32_t n = 0; n < 128; n++) {
    if (xs[n] <= -sizes[n]) continue;
    for (int32_t row = 0; row < sizes[n]; row++) {
      int32_t line = (ys[n] + 1 + row) & 255;
      if (line < 1 || line > kQvFrameLines || counts[line] == kQvSpriteLinesMax) continue;
      lists[line][counts[line]++] = uint8_t(n);
    }
  }
  for (int32_t line = 1; line <= kQvFrameLines; line++) {
    int32_t slivers = 0;
    for (int32_t i = counts[line] - 1; i >= 0 && slivers < kQvSpriteSliversMax; i--) {
      int32_t n = lists[line][i];
      int32_t row = (line - ys[n] - 1) & 255;
      for (int32_t k = 0; k < sizes[n] / 8 && slivers < kQvSpriteSliversMax; k++) {
        if (uint32_t(xs[n] + 8 * k + 7) > 262u) continue;
        slivers++;
        g_slivers[n][row] |= uint8_t(1 << k);
      }
    }
  }
}

// The game's queued sprite-tile transfers of this frame, into the copy.
static void SpriteUploads(const QvWram* w) {
  if (!w) return;
  const uint8_t* b = w->bytes;
  auto word = [b](uint32_t a) { return uint32_t(b[a] | (b[a + 1] << 8)); };
  for (uint32_t i = 0; i < 64 && b[0x09A0 + 2 * i]; i++) {
    const uint32_t from[2] = {0x0940, 0x0960}, to[2] = {0x0950, 0x0970}, len[2] = {0x0980, 0x0990};
    for (int t = 0; t < 2; t++) {
      uint32_t source = word(from[t] + 2 * i), dest = word(to[t] + 2 * i), length = word(len[t] + 2 * i);
      if (length == 1) continue;
      if (length == 0) length = 65536;
      for (uint32_t k = 0; k < length / 2; k++) {
        uint32_t s = 0x10000 + ((source + 2 * k) & 0xFFFF);
        uint32_t s1 = 0x10000 + ((source + 2 * k + 1) & 0xFFFF);
        g_vram_copy[(dest + k) & (kQvVramWords - 1)] = uint16_t(b[s] | (b[s1] << 8));
      }
    }
  }
}

// The colour indices of canvas row i of an entry (size pixels, after the
// flips): each tile row decoded once from its two words.
static void SpriteRow(const uint16_t* vram, const uint8_t* oam, int32_t n, int32_t size, int32_t i, uint8_t* out) {
  uint8_t attr = oam[4 * n + 3];
  int32_t row = attr & 0x80 ? size - 1 - i : i;
  uint8_t tile = oam[4 * n + 2];
  int32_t trow = ((tile >> 4) + row / 8) & 15;
  for (int32_t t = 0; t < size / 8; t++) {
    int32_t tcol = ((tile & 15) + t) & 15;
    uint32_t byte = (attr & 1 ? 8192u : 0u) + uint32_t(trow) * 512 + uint32_t(tcol) * 32 + 2 * uint32_t(row & 7);
    uint16_t w01 = vram[(byte / 2) & (kQvVramWords - 1)], w23 = vram[(byte / 2 + 8) & (kQvVramWords - 1)];
    // Flipped, tile t's columns land mirrored at the other end of the row.
    const bool flip = attr & 0x40;
    QvTileRowPlanar(uint8_t(w01), uint8_t(w01 >> 8), uint8_t(w23), uint8_t(w23 >> 8), flip ? 1 : 0,
                    out + (flip ? size - 8 - 8 * t : 8 * t));
  }
}

int32_t QvRenderOam(const QvFieldState* state, uint8_t* target, uint8_t* coverage, int32_t x_offset,
                    int32_t top_line, int window_clip, const QvSpriteView* view, QvMotionRecord* motion) {
  bool battle = g_inst_oam != nullptr;
  const QvWram* w = state ? state->wram : nullptr;
  const uint8_t* oam = battle ? g_inst_oam : w ? w->bytes + kQvOamWram : nullptr;
  if (!oam || !target) return 0;
  const uint16_t* vram;
  if (battle && g_inst_vram) {
    vram = g_inst_vram;
  } else if (!battle && w && w->bytes[0x09A0]) {
    memcpy(g_vram_copy, QvVramImageGet()->words, sizeof g_vram_copy);
    SpriteUploads(w);
    vram = g_vram_copy;
  } else {
    // No transfer queued: the image itself is this frame's video memory.
    vram = QvVramImageGet()->words;
  }
  const uint16_t* palette = battle && g_inst_palette ? g_inst_palette : QvCgramCopy();
  QvRenderOamLineLimits(oam);

  QvPlotState* ps = QvRenderPlotState();
  int32_t frame_width = ps->frameWidth;
  bool wide = frame_width > 256;
  int32_t drawn = 0;
  uint8_t canvas[16 * kQvSpriteCanvasStride];
  uint8_t rgbs[8][48];
  uint32_t rgbs_made = 0;
  for (int32_t n = 127; n >= 0; n--) {
    int32_t size = OamSize(oam, n), x = OamX(oam, n);
    int32_t y = oam[4 * n + 1];
    if (wide && x + size <= -x_offset && x + 512 < frame_width - x_offset) x += 512;
    // The columns the frame takes: inside the 256 view those of the slivers
    // that passed the line limits, outside it (a wide frame) those inside
    // the frame.
    // A sprite on none of the frame's lines draws nothing (the parked ones).
    bool on_lines = false;
    for (int32_t i = 0; i < size && !on_lines; i++) on_lines = ((y + i) & 255) < kQvFrameLines;
    if (!on_lines) continue;
    // The columns the frame takes, as byte masks eight columns a word: inside
    // the 256 view those of the 8-column slivers that passed the line limits
    // (word k is sliver k), outside it (a wide frame) those inside the frame.
    uint8_t in_view[16] = {}, in_margin[16] = {};
    for (int32_t j = 0; j < size; j++) {
      int32_t col = x + j, frame_col = x_offset + col;
      in_margin[j] = wide && (col < 0 || col > 255) && frame_col >= 0 && frame_col < frame_width ? 0xFF : 0;
      in_view[j] = col >= 0 && col <= 255 ? 0xFF : 0;
    }
    uint64_t view_words[2], margin_words[2];
    memcpy(view_words, in_view, 16);
    memcpy(margin_words, in_margin, 16);
    // The row's mask for each of the four sliver masks a row can have.
    uint64_t keep[4][2];
    for (int32_t slivers = 0; slivers < 4; slivers++)
      for (int32_t half = 0; half < 2; half++)
        keep[slivers][half] = ((slivers >> half) & 1 ? view_words[half] : 0) | margin_words[half];
    bool any = false;
    for (int32_t i = 0; i < size; i++) {
      uint8_t* out = canvas + i * kQvSpriteCanvasStride;
      if (((y + i) & 255) >= kQvFrameLines) {
        memset(out, 0, size_t(size));
        continue;
      }
      SpriteRow(vram, oam, n, size, i, out);
      const uint64_t* mask = keep[g_slivers[n][i] & 3];
      uint64_t seen = 0;
      for (int32_t half = 0; half < size / 8; half++) {
        uint64_t v;
        memcpy(&v, out + 8 * half, 8);
        v &= mask[half];
        memcpy(out + 8 * half, &v, 8);
        seen |= v;
      }
      any = any || seen;
    }
    if (!any) continue;
    uint8_t attr = oam[4 * n + 3];
    int32_t pal = (attr >> 1) & 7;
    // The eight sprite palettes as RGB, each made when a sprite first takes it.
    uint8_t* rgb = rgbs[pal];
    if (!(rgbs_made & (1u << pal))) {
      for (int32_t c = 0; c < 16; c++) QvColourToRgb(palette[128 + 16 * pal + c], rgb + 3 * c);
      rgbs_made |= 1u << pal;
    }
    int32_t screen_y = y >= 224 ? y - 256 : y;
    bool clip = false;
    int32_t object = -1;
    if (!battle && g_owner.owner && g_owner.owner(g_owner.user, n, &object) && state && object >= 0 &&
        object < state->objectCount && object < kQvFieldObjectMax) {
      const QvFieldObject& o = state->objects[object];
      int32_t ox = int32_t(state->posX[object]), oy = int32_t(state->posY[object]);
      ps->pixelId = motion ? QvMotionObjectPush(motion, object, ox, oy) : 0;
      clip = window_clip && o.stencil != 0;
    } else {
      ps->pixelId = motion ? QvMotionObjectPush(motion, 65536 + n, x, y) : 0;
    }
    int32_t priority = (attr >> 4) & 3;
    ps->palette = pal;
    if (battle && g_inst_recorded) ps->priority = priority;
    QvSpriteBox box{0, 0, size - 1, size - 1};
    drawn += QvRenderSpriteBlit(target, canvas, &box, rgb, nullptr, priority, priority, x_offset + x,
                                top_line + screen_y + 1, coverage, clip ? 1 : 0, nullptr, view);
    ps->palette = -1;
    ps->priority = -1;
    ps->pixelId = 0;
  }
  return drawn;
}

// The blit; kPlain: no priority map, no second coverage, and a plotting
// state without sliver mask, recorded priority or priority map (the OAM's
// sprites on the field), which leaves the compiler fewer values to keep
// per pixel.
template <bool kPlain>
static int32_t Blit(uint8_t* target, const uint8_t* canvas, const QvSpriteBox* box, const uint8_t* palette,
                    const uint8_t* priority_map, int32_t priority, int32_t second_priority, int32_t sx, int32_t sy,
                    uint8_t* coverage, int window_clip, uint8_t* second_coverage, const QvSpriteView* view,
                    const QvPlotState& state) {
  // A copy: the stores into the frame's planes cannot alias it, so its
  // fields stay in registers along the rows.
  QvPlotState ps = state;
  if (kPlain) {
    priority_map = nullptr;
    second_coverage = nullptr;
    ps.sliverMask = nullptr;
    ps.priority = -1;
    ps.priorityMap = nullptr;
  }
  QvSpritePlanes* sp = ps.planes && ps.planes->on && ps.planes->width == ps.frameWidth ? ps.planes : nullptr;
  const QvWindowBake* wb = QvWindowBakeGet();
  QvMotionRecord* const motion = ps.motion;
  const int32_t motion_width = motion ? motion->width : 0;
  uint8_t* const motion_ids = motion ? motion->ids : nullptr;
  const int32_t frame_width = ps.frameWidth;
  int32_t drawn = 0;
  int32_t x0 = box->x0 < 0 ? 0 : box->x0, y0 = box->y0 < 0 ? 0 : box->y0;
  int32_t x1 = box->x1 >= kQvSpriteCanvasStride ? kQvSpriteCanvasStride - 1 : box->x1;
  // The bare window (no window picture) as a span of each line's columns.
  const bool bare = wb->bgOn && !wb->bgPicture;
  const int32_t window_margin = ps.margin;
  // The view's picture row once a line and its column followed along the
  // line: no division per pixel.
  const bool view_picture = view && view->picture && view->pictureWidth > 0 && view->pictureHeight > 0;
  const int32_t pw = view_picture ? view->pictureWidth : 1;
  for (int32_t row = y0; row <= box->y1; row++) {
    const int32_t y = sy + row;
    const bool line_bare = bare && y >= 0 && y <= 223;
    const int32_t lo = line_bare ? int32_t(wb->bgLeft[y]) + window_margin : 1;
    const int32_t hi = line_bare ? int32_t(wb->bgRight[y]) + window_margin : 0;
    const int32_t py = view_picture ? QvSceneWrap(y + view->cameraY, view->pictureHeight) : 0;
    // What holds for the whole line: in the frame's lines, in the view's,
    // sprites off on it.
    const bool line_in_frame = y >= 0 && y < kQvFrameLines;
    const bool line_in_view = view && y >= 0 && y < view->frameLines;
    const bool line_off = line_in_frame && g_off_lines[y];
    const size_t line_at = line_in_frame ? size_t(y) * size_t(frame_width) : 0;
    const uint8_t* const canvas_row = canvas + size_t(row) * kQvSpriteCanvasStride;
    const uint8_t* const map_row = priority_map ? priority_map + size_t(row) * kQvSpriteCanvasStride : nullptr;
    int32_t px = view_picture ? QvSceneWrap(sx + x0 + view->cameraX, pw) : 0;
    for (int32_t col = x0; col <= x1; col++, px = px + 1 == pw ? 0 : px + 1) {
      uint8_t index = canvas_row[col];
      if (!index) continue;
      const int32_t x = sx + col;
      int32_t e = priority;
      if (map_row) e = map_row[col] == 0 ? priority : map_row[col] == 1 ? second_priority : 2;
      const bool inside = lo <= x && x <= hi;
      const bool in_frame = line_in_frame && x >= 0 && x < frame_width;
      if (e < 2 && view && !inside) {
        if (!line_in_view || x < 0 || x >= view->frameWidth) continue;
        bool behind = !view->priority;
        size_t at = 0;
        if (view_picture) {
          at = size_t(py) * size_t(pw) + size_t(px);
          if (view->priority && view->priority[at] > e) behind = true;
        }
        if (behind) {
          if (in_frame) {
            const uint8_t* src = nullptr;
            if (wb->bgPicture && QvRenderWindowInsidePicture(x, y, view->pictureWidth, view->pictureHeight))
              src = wb->bgPicture + 3 * at;
            else if (view->picture)
              src = view->picture + 3 * at;
            size_t fi = line_at + size_t(x);
            if (src) memcpy(target + 3 * fi, src, 3);
            if (coverage) coverage[fi] = 0;
            if (motion) {
              if (x < motion_width) motion_ids[size_t(y) * size_t(motion_width) + size_t(x)] = uint8_t(ps.pixelId);
              QvMotionPixelAppend(motion, x, y, 0, 0, 0, ps.pixelId, 1, 255);  // the colourless push
            }
          }
          continue;
        }
      }
      if (window_clip && !inside) continue;
      if (line_off) continue;
      const uint8_t* c = palette + 3 * index;
      uint8_t r = c[0], g = c[1], b = c[2];
      size_t fi = in_frame ? line_at + size_t(x) : 0;
      if (sp && in_frame) {
        sp->blended[fi] = 0;
        if (e >= sp->subPriority[fi] && e < sp->mainPriority[fi]) {
          sp->blended[fi] = 1;
          sp->blendedHit = 1;
          if (ps.priority < 0) {
            const uint8_t* pc = sp->colour + 3 * fi;
            r = QvColourMaths(pc[0], r, sp->subtract, sp->half);
            g = QvColourMaths(pc[1], g, sp->subtract, sp->half);
            b = QvColourMaths(pc[2], b, sp->subtract, sp->half);
          }
        }
      }
      QvRenderPlotWith(ps, target, x, y, r, g, b);
      if (!in_frame) continue;
      if (coverage) coverage[fi] = e == 3 ? 1 : 0;
      if (e == 3 && motion) {
        if (x < motion_width) motion_ids[size_t(y) * size_t(motion_width) + size_t(x)] |= 0x80;
        if (motion->pixelCount > 0) {
          QvMotionPixel& last = motion->pixels[motion->pixelCount - 1];
          if (last.x == x && last.y == y) last.id |= 0x80;
        }
      }
      if (second_coverage) second_coverage[fi] = 1;
      drawn++;
    }
  }
  return drawn;
}

// ---- the plain blit by stretches ------------------------------------------------
//
// The OAM's sprites on the field have one priority for the whole canvas, so
// each frame line's columns split, at the window's span, where the view's
// picture wraps and at the motion record's width, into stretches in which
// every pixel takes one branch of the per-pixel blit above. Rows and columns
// are clipped to the frame first (outside it that blit writes nothing), and
// each stretch runs in a small loop of its own.

// What a plain sprite writes, the same for each of its stretches.
struct PlainSprite {
  const uint8_t* palette;
  uint32_t colours[16];        // palette colour c as r | g << 8 | b << 16
  QvSpritePlanes* planes;      // null: no sprite planes
  int32_t priority;
  uint8_t drawnId;      // the motion id of a plotted pixel (bit 7 for priority 3)
  uint8_t behindId;     // ... and of one behind the view
  uint8_t mathValue;    // colour-maths mask byte of a plotted pixel
  uint8_t listPalette;  // the palette byte of a plotted pixel's entry
  uint8_t covered;      // coverage byte of a plotted pixel
};

// One stretch of a line. The planes a sprite does not write (no colour-maths
// mask, no coverage, columns past the motion record's width) point at a
// scratch row instead, so the loops store without tests.
struct PlainStretch {
  const uint8_t* canvas;  // colour indices, 0 transparent
  int32_t n;
  size_t at;              // frame index of the first pixel
  uint8_t* rgb;           // frame pixels (3 bytes a pixel)
  uint8_t* math;
  uint8_t* coverage;
  uint8_t* ids;
  uint64_t drawnBits, behindBits;  // the first pixel's entries' first 8 bytes
};

// A motion list entry's first eight bytes (x, y, r, g, b, id) as one word
// (little-endian, as the entry lies in memory); the other two are the kind
// and the palette.
static_assert(std::endian::native == std::endian::little);
static uint64_t EntryBits(int32_t x, int32_t y, uint32_t rgb, uint8_t id) {
  return uint64_t(uint16_t(x)) | uint64_t(uint16_t(y)) << 16 | uint64_t(rgb) << 32 | uint64_t(id) << 56;
}
static_assert(offsetof(QvMotionPixel, y) == 2 && offsetof(QvMotionPixel, r) == 4 && offsetof(QvMotionPixel, g) == 5 &&
              offsetof(QvMotionPixel, b) == 6 && offsetof(QvMotionPixel, id) == 7 &&
              offsetof(QvMotionPixel, kind) == 8 && offsetof(QvMotionPixel, palette) == 9);

static QvMotionPixel* EntryPut(QvMotionPixel* list, uint64_t bits, uint8_t kind, uint8_t palette) {
  uint8_t* e = reinterpret_cast<uint8_t*>(list);
  const uint16_t tail = uint16_t(kind | palette << 8);
  memcpy(e, &bits, 8);
  memcpy(e + 8, &tail, 2);
  return list + 1;
}

// One stretch: every pixel plotted with its colour (through the sprite
// planes' blend where they say so) or, kBehind (outside the window's span
// with the view), a pixel behind the view's priority plane (every pixel
// without the plane) gets the view's picture under it back (src, 3 bytes a
// pixel) and a colourless entry, and the others are plotted when plot is
// set. kList: the motion record takes the pixels. The records' fields are
// taken into locals first: the byte stores could alias them, and they would
// be read again after each.
template <bool kPlanes, bool kBehind, bool kList>
[[gnu::always_inline]] static inline QvMotionPixel* StretchPixels(const PlainSprite& s, const PlainStretch& r,
                                                                  const uint8_t* levels, const uint8_t* src, bool plot,
                                                                  QvMotionPixel* list, int32_t* drawn) {
  const uint8_t* const canvas = r.canvas;
  const int32_t n = r.n;
  uint8_t* const rgb = r.rgb;
  uint8_t* const math = r.math;
  uint8_t* const coverage = r.coverage;
  uint8_t* const ids = r.ids;
  const uint8_t* const palette = s.palette;
  const uint32_t* const colours = s.colours;
  QvSpritePlanes* const sp = s.planes;
  const size_t at = r.at;
  const int32_t priority = s.priority;
  const uint8_t drawn_id = s.drawnId, behind_id = s.behindId, math_value = s.mathValue;
  const uint8_t list_palette = s.listPalette, covered = s.covered;
  const uint64_t drawn_bits = r.drawnBits, behind_bits = r.behindBits;
  int32_t count = 0;
  for (int32_t k = 0; k < n; k++) {
    const uint8_t index = canvas[k];
    if (!index) continue;
    if (kBehind) {
      if (!levels || levels[k] > priority) {
        memcpy(rgb + 3 * k, src + 3 * k, 2);
        rgb[3 * k + 2] = src[3 * k + 2];
        coverage[k] = 0;
        if (kList) {
          ids[k] = behind_id;
          list = EntryPut(list, behind_bits + uint64_t(k), 1, 255);
        }
        continue;
      }
      if (!plot) continue;
    }
    uint32_t c;
    if (index < 16) {
      c = colours[index];
    } else {
      const uint8_t* p = palette + 3 * index;
      c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    if (kPlanes) {
      const size_t fi = at + size_t(k);
      sp->blended[fi] = 0;
      if (priority >= sp->subPriority[fi] && priority < sp->mainPriority[fi]) {
        sp->blended[fi] = 1;
        sp->blendedHit = 1;
        const uint8_t* pc = sp->colour + 3 * fi;
        c = uint32_t(QvColourMaths(pc[0], uint8_t(c), sp->subtract, sp->half)) |
            uint32_t(QvColourMaths(pc[1], uint8_t(c >> 8), sp->subtract, sp->half)) << 8 |
            uint32_t(QvColourMaths(pc[2], uint8_t(c >> 16), sp->subtract, sp->half)) << 16;
      }
    }
    const uint16_t rg = uint16_t(c);
    memcpy(rgb + 3 * k, &rg, 2);
    rgb[3 * k + 2] = uint8_t(c >> 16);
    math[k] = math_value;
    if (kList) {
      ids[k] = drawn_id;
      list = EntryPut(list, drawn_bits + uint64_t(k) + (uint64_t(c) << 32), 0, list_palette);
    }
    coverage[k] = covered;
    count++;
  }
  *drawn += count;
  return list;
}

template <bool kPlanes, bool kBehind, bool kList>
[[gnu::noinline]] static QvMotionPixel* Stretch(const PlainSprite& s, const PlainStretch& r, const uint8_t* levels,
                                                const uint8_t* src, bool plot, QvMotionPixel* list, int32_t* drawn) {
  return StretchPixels<kPlanes, kBehind, kList>(s, r, levels, src, plot, list, drawn);
}

// The rows of a sprite that no window's span cuts, in one call: rows lines
// from firstLine (r's), each a stretch of r.n pixels. From row to row the
// planes step a frame line (the scratch row stays), the ids a record line,
// the canvas a canvas row; behind the view (kBehind) each row reads the
// picture's row under its line (they wrap at pictureHeight) from
// pictureColumn on, which does not wrap within the row.
struct PlainRows {
  int32_t firstLine, rows, frameWidth, idsStride;
  const uint8_t* scratch;
  bool clip;  // the window clips the sprite: nothing outside its span plots
  // Behind the view: the picture, its priority plane or null, the first
  // line's picture row and column.
  const uint8_t* picture;
  const uint8_t* levels;
  int32_t pictureWidth, pictureHeight, pictureRow, pictureColumn;
};

template <bool kPlanes, bool kBehind, bool kList>
[[gnu::noinline]] static QvMotionPixel* StretchRows(const PlainSprite& s, PlainStretch r, const PlainRows& b,
                                                    QvMotionPixel* list, int32_t* drawn) {
  const size_t frame_width = size_t(b.frameWidth);
  int32_t py = b.pictureRow;
  for (int32_t i = 0; i < b.rows; i++) {
    if (i > 0) {
      r.canvas += kQvSpriteCanvasStride;
      r.at += frame_width;
      r.rgb += 3 * frame_width;
      if (r.math != b.scratch) r.math += frame_width;
      if (r.coverage != b.scratch) r.coverage += frame_width;
      if (r.ids != b.scratch) r.ids += b.idsStride;
      r.drawnBits += uint64_t(1) << 16;
      r.behindBits += uint64_t(1) << 16;
    }
    const bool line_off = g_off_lines[b.firstLine + i] != 0;
    if (kBehind) {
      const size_t at = size_t(py) * size_t(b.pictureWidth) + size_t(b.pictureColumn);
      list = StretchPixels<kPlanes, true, kList>(s, r, b.levels ? b.levels + at : nullptr, b.picture + 3 * at,
                                                 !b.clip && !line_off, list, drawn);
      if (++py == b.pictureHeight) py = 0;
    } else if (!b.clip && !line_off) {
      list = StretchPixels<kPlanes, false, kList>(s, r, nullptr, nullptr, true, list, drawn);
    }
  }
  return list;
}

// Only where each pixel's entry lands in the motion list (an id the list
// takes and room for every pixel of the box) and the view, if any, has a
// picture: the per-pixel blit's last-entry rule then always finds the
// pixel's own entry.
template <bool kPlanes, bool kList>
static int32_t PlainStretches(uint8_t* target, const uint8_t* canvas, const QvSpriteBox* box, const uint8_t* palette,
                              const int32_t e, const int32_t sx, const int32_t sy, uint8_t* const coverage,
                              const int window_clip, const QvSpriteView* const view, const QvPlotState& ps) {
  const QvWindowBake* wb = QvWindowBakeGet();
  QvMotionRecord* const motion = kList ? ps.motion : nullptr;
  const int32_t motion_width = kList ? motion->width : 0;
  QvMotionPixel* list = kList ? motion->pixels + motion->pixelCount : nullptr;
  QvMotionPixel* const list_start = list;
  const int32_t frame_width = ps.frameWidth;
  PlainSprite s{};
  s.palette = palette;
  for (int32_t c = 0; c < 16; c++)
    s.colours[c] = uint32_t(palette[3 * c]) | uint32_t(palette[3 * c + 1]) << 8 | uint32_t(palette[3 * c + 2]) << 16;
  s.planes = kPlanes ? ps.planes : nullptr;
  s.priority = e;
  s.behindId = uint8_t(ps.pixelId);
  s.drawnId = uint8_t(s.behindId | (e == 3 ? 0x80 : 0));
  s.mathValue = uint8_t(ps.palette < 0 ? 255 : ps.palette);
  s.listPalette = uint8_t(ps.palette >= 0 && ps.palette <= 7 ? ps.palette : 255);
  s.covered = e == 3 ? 1 : 0;
  uint8_t scratch[kQvSpriteCanvasStride];
  const int32_t x0 = box->x0 < 0 ? 0 : box->x0, y0 = box->y0 < 0 ? 0 : box->y0;
  const int32_t x1 = box->x1 >= kQvSpriteCanvasStride ? kQvSpriteCanvasStride - 1 : box->x1;
  // Columns of the canvas inside the frame.
  const int32_t c0 = x0 > -sx ? x0 : -sx, c1 = x1 < frame_width - 1 - sx ? x1 : frame_width - 1 - sx;
  // The window's span: bare, inside it sprites are drawn over the view;
  // with the window's picture, what a sprite falls behind there comes from
  // that picture (when it has the view's size).
  const bool bare = wb->bgOn && !wb->bgPicture;
  const bool window_source = wb->bgOn && wb->bgPicture && view && wb->bgPictureWidth == view->pictureWidth &&
                             wb->bgPictureHeight == view->pictureHeight;
  const int32_t window_margin = ps.margin;
  const int32_t pw = view ? view->pictureWidth : 1;
  // Outside the bare span pixels fall behind the view where its priority
  // plane says so (all of them without the plane).
  const bool behind_test = e < 2 && view;
  int32_t drawn = 0;

  // Columns of the canvas past the motion record's width have no ids.
  const int32_t ids_end = kList ? motion_width - sx : 0;
  // Rows past the frame's last line draw nothing.
  const int32_t y1 = box->y1 < kQvFrameLines - 1 - sy ? box->y1 : kQvFrameLines - 1 - sy;
  const int32_t row0 = y0 > -sy ? y0 : -sy;
  // A sprite that no window's span cuts, whose columns all keep their ids
  // or none does, and that (behind the view) lies in the view's lines with
  // columns that do not wrap in its picture: its rows in one call.
  if (!wb->bgOn && c0 <= c1 && row0 <= y1 && (!kList || sx + c0 >= motion_width || sx + c1 < motion_width)) {
    int32_t end = c1 + 1;
    int32_t px = 0;
    bool block = true;
    if (behind_test) {
      if (sx + end > view->frameWidth) end = view->frameWidth - sx;
      px = QvSceneWrap(sx + c0 + view->cameraX, pw);
      block = sy + y1 < view->frameLines && (end <= c0 || px + (end - c0) <= pw);
    }
    if (block) {
      if (end <= c0) return 0;  // none of its columns in the view
      PlainStretch r;
      const int32_t x = sx + c0, y = sy + row0;
      r.canvas = canvas + size_t(row0) * kQvSpriteCanvasStride + c0;
      r.n = end - c0;
      r.at = size_t(y) * size_t(frame_width) + size_t(x);
      r.rgb = target + 3 * r.at;
      r.math = ps.mathMask ? ps.mathMask + r.at : scratch;
      r.coverage = coverage ? coverage + r.at : scratch;
      r.ids = kList && x < motion_width ? motion->ids + size_t(y) * size_t(motion_width) + size_t(x) : scratch;
      r.drawnBits = EntryBits(x, y, 0, s.drawnId);
      r.behindBits = EntryBits(x, y, 0, s.behindId);
      PlainRows b{};
      b.firstLine = y;
      b.rows = y1 - row0 + 1;
      b.frameWidth = frame_width;
      b.idsStride = motion_width;
      b.scratch = scratch;
      b.clip = window_clip != 0;
      if (behind_test) {
        b.picture = view->picture;
        b.levels = view->priority;
        b.pictureWidth = pw;
        b.pictureHeight = view->pictureHeight;
        b.pictureRow = QvSceneWrap(y + view->cameraY, view->pictureHeight);
        b.pictureColumn = px;
        list = StretchRows<kPlanes, true, kList>(s, r, b, list, &drawn);
      } else {
        list = StretchRows<kPlanes, false, kList>(s, r, b, list, &drawn);
      }
      if (kList) motion->pixelCount += int32_t(list - list_start);
      return drawn;
    }
  }
  for (int32_t row = row0; c0 <= c1 && row <= y1; row++) {
    const int32_t y = sy + row;
    const bool line_off = g_off_lines[y] != 0;
    const uint8_t* const canvas_row = canvas + size_t(row) * kQvSpriteCanvasStride;
    const size_t line_at = size_t(y) * size_t(frame_width);
    uint8_t* const ids_row = kList ? motion->ids + size_t(y) * size_t(motion_width) : nullptr;
    // Runs the kernel over canvas columns a ... b - 1 (a < b), cut where the
    // motion record's ids end.
    auto run = [&](int32_t a, int32_t b, auto kernel) {
      while (a < b) {
        const int32_t cut = kList && a < ids_end && b > ids_end ? ids_end : b;
        PlainStretch r;
        const int32_t x = sx + a;
        r.canvas = canvas_row + a;
        r.n = cut - a;
        r.at = line_at + size_t(x);
        r.rgb = target + 3 * r.at;
        r.math = ps.mathMask ? ps.mathMask + r.at : scratch;
        r.coverage = coverage ? coverage + r.at : scratch;
        r.ids = kList && a < ids_end ? ids_row + x : scratch;
        r.drawnBits = EntryBits(x, y, 0, s.drawnId);
        r.behindBits = EntryBits(x, y, 0, s.behindId);
        list = kernel(r, a);
        a = cut;
      }
    };
    // The stretch a ... b - 1 of the line, in the window's span or not.
    auto stretch = [&](int32_t a, int32_t b, bool in_span) {
      const bool inside = bare && in_span;
      if (inside || !behind_test) {
        // Drawn, unless clipped to the window or on a line with sprites off.
        if ((window_clip && !inside) || line_off) return;
        run(a, b, [&](const PlainStretch& r, int32_t) {
          return Stretch<kPlanes, false, kList>(s, r, nullptr, nullptr, true, list, &drawn);
        });
        return;
      }
      // Outside the span with a view: only its columns and lines count.
      if (y >= view->frameLines) return;
      if (sx + b > view->frameWidth) b = view->frameWidth - sx;
      const bool plot = !window_clip && !line_off;
      const uint8_t* source = window_source && in_span ? wb->bgPicture : view->picture;
      const size_t picture_row = size_t(QvSceneWrap(y + view->cameraY, view->pictureHeight)) * size_t(pw);
      int32_t px = QvSceneWrap(sx + a + view->cameraX, pw);
      // Cut where the picture's columns wrap.
      while (a < b) {
        const int32_t n = pw - px < b - a ? pw - px : b - a;
        const int32_t first = a;
        const size_t at0 = picture_row + size_t(px);
        run(a, a + n, [&](const PlainStretch& r, int32_t from) {
          const size_t at = at0 + size_t(from - first);
          return Stretch<kPlanes, true, kList>(s, r, view->priority ? view->priority + at : nullptr, source + 3 * at,
                                               plot, list, &drawn);
        });
        a += n;
        px = 0;
      }
    };
    if (!wb->bgOn) {
      stretch(c0, c1 + 1, false);
      continue;
    }
    // Before the window's span, the span, after it.
    const int32_t span_lo = int32_t(wb->bgLeft[y]) + window_margin - sx;
    const int32_t span_hi = int32_t(wb->bgRight[y]) + window_margin - sx;
    const int32_t in0 = span_lo > c0 ? span_lo : c0, in1 = span_hi < c1 ? span_hi : c1;
    if (in0 > in1) {
      stretch(c0, c1 + 1, false);
      continue;
    }
    if (c0 < in0) stretch(c0, in0, false);
    stretch(in0, in1 + 1, true);
    if (in1 < c1) stretch(in1 + 1, c1 + 1, false);
  }
  if (kList) motion->pixelCount += int32_t(list - list_start);
  return drawn;
}

int32_t QvRenderSpriteBlit(uint8_t* target, const uint8_t* canvas, const QvSpriteBox* box, const uint8_t* palette,
                           const uint8_t* priority_map, int32_t priority, int32_t second_priority, int32_t sx,
                           int32_t sy, uint8_t* coverage, int window_clip, uint8_t* second_coverage,
                           const QvSpriteView* view) {
  if (!target || !canvas || !box || !palette) return 0;
  const QvPlotState& ps = *QvRenderPlotState();
  const bool plain = !priority_map && !second_coverage && !ps.sliverMask && ps.priority < 0 && !ps.priorityMap;
  if (plain && (!view || (view->picture && view->pictureWidth > 0 && view->pictureHeight > 0))) {
    // The stretches write one entry at most a pixel of the box.
    const QvMotionRecord* m = ps.motion;
    const int64_t box_pixels = int64_t(box->x1 - box->x0 + 1 > 0 ? box->x1 - box->x0 + 1 : 0) *
                               int64_t(box->y1 - box->y0 + 1 > 0 ? box->y1 - box->y0 + 1 : 0);
    const bool planes = ps.planes && ps.planes->on && ps.planes->width == ps.frameWidth;
    if (!m)
      return planes ? PlainStretches<true, false>(target, canvas, box, palette, priority, sx, sy, coverage, window_clip,
                                                  view, ps)
                    : PlainStretches<false, false>(target, canvas, box, palette, priority, sx, sy, coverage,
                                                   window_clip, view, ps);
    if ((ps.pixelId & 0x7F) >= kQvMotionFirstObjectId && m->pixelCount >= 0 &&
        int64_t(m->pixelCount) + box_pixels <= kQvMotionPixelMax)
      return planes ? PlainStretches<true, true>(target, canvas, box, palette, priority, sx, sy, coverage, window_clip,
                                                 view, ps)
                    : PlainStretches<false, true>(target, canvas, box, palette, priority, sx, sy, coverage,
                                                  window_clip, view, ps);
  }
  return plain ? Blit<true>(target, canvas, box, palette, priority_map, priority, second_priority, sx, sy, coverage,
                            window_clip, second_coverage, view, ps)
               : Blit<false>(target, canvas, box, palette, priority_map, priority, second_priority, sx, sy, coverage,
                             window_clip, second_coverage, view, ps);
}

void QvSpriteRendererTestReset() {
  QvEnvForget(&g_oamrender);
  g_owner = kFieldOwners;
  QvRenderOamInstallClear();
  memset(g_off_lines, 0, sizeof g_off_lines);
  memset(g_slivers, 0, sizeof g_slivers);
}
