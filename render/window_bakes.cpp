/*
 * Turns the game's shadow window and colour-maths registers into per-line spans, masks and flags
 * in g_bake, then applies them to the RGB frame. The BG window bake has to run before the BG3 one,
 * which gives way to it. The picture functions then recompose the scene without the windowed
 * layers, copy its pixels inside the window and note their layer bits in windowPlane.
 * QvRenderColourMath reads those bits and the colour window's flags, so it follows both. Apart
 * from this, BG3 is decoded straight from the video-memory image, as single lines onto the frame
 * or as whole-map canvases owned by g_caption.
 */
#include "render/window_bakes.h"

#include <cstdlib>
#include <cstring>

#include "base/note.h"
#include "field/wram.h"
#include "render/scene.h"
#include "render/scene_builder.h"
#include "render/scene_compose.h"
#include "render/vram_image.h"

// Owns the picture and plane blocks its pointers name; QvRenderWindowPicturesRelease frees them.
// The bakes rewrite the flags in place, so a flag has to be tested before the spans, mask or plane
// that belong to it.
static QvWindowBake g_bake{};
static int g_fill_view = 0;
// One flag for each kind of refused set-up, so that a message comes once per run and not once per
// frame.
static int g_said_bg = 0, g_said_bg3 = 0, g_said_col = 0, g_said_colmath = 0;

// The caption canvases: the whole BG3 map by priority.
struct CaptionCanvases {
  // Indexed by priority, 0 low and 1 high. rgb takes 3 bytes a pixel and mask one; mask tells a
  // drawn black pixel from a transparent one, as both are 0 in rgb.
  uint8_t* rgb[2];
  uint8_t* mask[2];
  int32_t width, height;
};
static CaptionCanvases g_caption{};

// Where bank $7F starts in the work RAM array, which holds banks $7E and $7F one after the other.
static constexpr uint32_t kBank7F = 0x10000;

// The mask keeps an offset inside the 128 KB array.
static uint8_t Byte(const QvWram* w, uint32_t offset) { return w->bytes[offset & 0x1FFFF]; }
// Addresses wrap within the bank: the byte after $FFFF is $0000 of bank $7F, so a table pointer
// read from RAM cannot lead outside the array.
static uint8_t Byte7F(const QvWram* w, uint32_t addr) { return w->bytes[kBank7F + (addr & 0xFFFF)]; }

QvWindowBake* QvWindowBakeGet() { return &g_bake; }
void QvRenderWindowFillView(int on) { g_fill_view = on ? 1 : 0; }

// ---- spans ------------------------------------------------------------------

void QvRenderWindowSpans(const QvWram* w, int16_t left[256], int16_t right[256]) {
  if (!left || !right) return;
  // Cleared before the null test, so a null w gives the pair 0, 0 on all 256 lines. Both edges
  // count as inside; an empty window is a pair with left greater than right.
  for (int i = 0; i < 256; i++) left[i] = right[i] = 0;
  if (!w) return;
  // The game keeps two copies of the table, and this bit picks the live one. The off pair's
  // address goes with the copy, so both are chosen together.
  bool second = Byte(w, 0x0153) & 1;
  uint32_t table = second ? 0x13EB : 0x1133;
  uint32_t off_pair = second ? 0x1536 : 0x1534;
  int32_t line = 0;
  uint8_t l = 0, r = 0;
  uint32_t first_addr = 0;
  // A table entry is three bytes: a line count and a little-endian address in bank $7F. A count of
  // 0 ends the table; the limits of 64 entries and 256 lines stop the walk when no such count
  // turns up.
  for (int32_t e = 0; e < 64 && line < 256; e++) {
    uint32_t at = table + 3 * uint32_t(e);
    uint8_t count = Byte7F(w, at);
    if (count == 0) break;
    uint32_t addr = uint32_t(Byte7F(w, at + 1) | (Byte7F(w, at + 2) << 8));
    if (e == 0) first_addr = addr;
    // Counts above $80 have a pair for each line, other counts hold one pair. $85 covers 5 lines
    // with pairs at addr, addr + 2 and so on to addr + 8; $05 covers 5 lines with the pair at
    // addr; $80 itself holds one pair for 128 lines.
    bool repeat = count > 0x80;
    int32_t lines = count == 0x80 ? 128 : count & 0x7F;
    bool continue_first = g_fill_view && e > 0 && addr == off_pair && first_addr != 0 && first_addr != off_pair;
    for (int32_t m = 0; m < lines && line < 256; m++, line++) {
      uint32_t from = repeat ? addr + 2 * uint32_t(m) : addr;
      if (continue_first && line >= 212) from = first_addr + 2 * uint32_t(line);
      l = Byte7F(w, from);
      r = Byte7F(w, from + 1);
      left[line] = l;
      right[line] = r;
    }
  }
  // Lines after the table repeat its last pair (0 when it ended before line 0).
  for (; line < 256; line++) {
    left[line] = l;
    right[line] = r;
  }
}

void QvRenderWindowSpansShift(int16_t left[256], int16_t right[256], int32_t n) {
  if (!left || !right || n < 1 || n > 223) return;
  memmove(left + n, left, size_t(256 - n) * sizeof(int16_t));
  memmove(right + n, right, size_t(256 - n) * sizeof(int16_t));
  for (int32_t i = 1; i < n; i++) {
    left[i] = left[0];
    right[i] = right[0];
  }
}

// ---- the three bakes ------------------------------------------------------------

void QvRenderBgWindowBake(const QvWram* w) {
  // Cleared before the early returns, so a frame without a usable window cannot inherit the last
  // frame's.
  g_bake.bgOn = 0;
  g_bake.bgMode = 0;
  if (!w) return;
  uint8_t hdma = Byte(w, 0x0128), w12 = Byte(w, 0x0BD9), tmw = Byte7F(w, 0x1522);
  // Needs the window tables running, window 1 enabled for BG1 or BG2, and at least one of the two
  // masked on the main screen.
  if (!(hdma & 0x20) || !(w12 & 0x22) || !(tmw & 0x03)) return;
  // $33 picks window 1's enable and invert bits for both layers. $22 is enabled on both and not
  // inverted; $02 (BG1 alone) or $23 (BG1 inverted) goes to the message below.
  if ((w12 & 0x33) == 0x22) {
    QvRenderWindowSpans(w, g_bake.bgLeft, g_bake.bgRight);
    g_bake.bgOn = 1;
    g_bake.bgMode = tmw & 3;
    return;
  }
  if (!g_said_bg) {
    g_said_bg = 1;
    QvNote("bgwindow: W12SEL=%02X TMW=%02X -- not window 1 on BG1 and BG2, not drawn\n", w12, tmw);
  }
}

void QvRenderBg3WindowBake(const QvWram* w, int32_t frame_width, int32_t lines) {
  g_bake.bg3On = 0;
  // One background window at a time: an active BG window keeps this one off, which is why
  // QvRenderBgWindowBake has to come first.
  if (!w || g_bake.bgOn) return;
  uint8_t hdma = Byte(w, 0x0128), w34 = Byte(w, 0x0BDA), tmw = Byte7F(w, 0x1522);
  uint8_t ts = Byte7F(w, 0x1521), tsw = Byte7F(w, 0x1523);
  if (!(hdma & 0x20) || !(w34 & 0x02) || !(tmw & 0x04)) return;
  // Refuses window 2 on BG3, and a BG3 that is also on the sub screen but not windowed there: one
  // mask could not describe both screens.
  if ((w34 & 0x08) || ((ts & 0x04) && !(tsw & 0x04))) {
    if (!g_said_bg3) {
      g_said_bg3 = 1;
      QvNote("bg3window: W34SEL=%02X TS=%02X TSW=%02X -- not window 1 alone on both screens, not drawn\n", w34, ts,
             tsw);
    }
    return;
  }
  int16_t left[256], right[256];
  QvRenderWindowSpans(w, left, right);
  int32_t width = frame_width < 0 ? 0 : frame_width > kQvFrameMaxWidth ? kQvFrameMaxWidth : frame_width;
  int32_t n = lines < 0 ? 0 : lines > kQvFrameLines ? kQvFrameLines : lines;
  // The spans are in columns of the 256-wide view; frame column k is view column k - margin.
  int32_t margin = QvRenderPlotState()->margin;
  uint8_t invert = w34 & 1;
  // The whole mask is cleared, so lines from n on count as not clipped.
  memset(g_bake.bg3Mask, 0, sizeof g_bake.bg3Mask);
  for (int32_t y = 0; y < n; y++)
    for (int32_t k = 0; k < width; k++) {
      int32_t v = k - margin;
      uint8_t in = left[y] <= v && v <= right[y];
      // The row stride is the clamped frame_width, while the readers index by the plot state's
      // frameWidth, so the two must agree. Without inversion a span of 40 to 200 sets view columns
      // 40 to 200; with it, the columns on either side.
      g_bake.bg3Mask[size_t(y) * size_t(width) + size_t(k)] = uint8_t(invert ^ in);
    }
  g_bake.bg3On = 1;
}

int32_t QvRenderColdataApply(uint8_t rgb[3], uint8_t coldata) {
  int32_t v = coldata & 0x1F;
  if (rgb) {
    // One byte can set several channels, and a channel whose bit is clear keeps its value, so
    // successive bytes build up a colour. $2A sets red to 10; $E5 sets all three to 5.
    if (coldata & 0x20) rgb[0] = uint8_t(v);
    if (coldata & 0x40) rgb[1] = uint8_t(v);
    if (coldata & 0x80) rgb[2] = uint8_t(v);
  }
  return v;
}

int32_t QvFieldColorMathGet(const QvWram* w, uint8_t* r, uint8_t* g, uint8_t* b) {
  uint8_t rgb[3] = {0, 0, 0};
  int32_t d = 0;
  if (w) {
    // The register's colour goes in first, so that the table byte below replaces just the channels
    // it names.
    QvRenderColdataApply(rgb, Byte(w, 0x0121));
    if (Byte(w, 0x0128) & 0x40) {
      bool second = (Byte(w, 0x0153) & 0x0F) != 0;
      QvRenderColdataApply(rgb, Byte7F(w, second ? 0x152F : 0x152D));
      d = Byte7F(w, second ? 0x152E : 0x152C);
    } else {
      d = Byte(w, 0x0BE0);
    }
  }
  if (r) *r = rgb[0];
  if (g) *g = rgb[1];
  if (b) *b = rgb[2];
  return d;
}

void QvRenderColourWindowBake(const QvWram* w) {
  QvWindowBake& k = g_bake;
  // Cleared before the null test, so passing null turns off everything that QvRenderColourMath
  // checks.
  k.colourOn = k.fixedOn = k.subOn = k.spriteOn = k.half = k.prevent = k.subIsSprites = k.designation = 0;
  k.fixed[0] = k.fixed[1] = k.fixed[2] = 0;
  if (!w) return;
  int32_t d = QvFieldColorMathGet(w, &k.fixed[0], &k.fixed[1], &k.fixed[2]);
  k.designation = d;
  uint8_t tm = Byte7F(w, 0x1520), ts = Byte7F(w, 0x1521), cgwsel = Byte(w, 0x0BDE), wobjsel = Byte(w, 0x0BDB);
  // True when sprites are on the sub screen and no background is there that the main screen lacks.
  // TS $13 with TM $17 passes; TS $14 with TM $13 fails, as BG3 is on the sub screen alone.
  k.subIsSprites = (ts & 0x10) && !(ts & 0x0F & ~tm);
  // With sub screen maths, half stays 0 here because it depends on the pixel: QvRenderColourMath
  // halves where the sub screen has a pixel and not where the fixed colour stands in.
  if (!(d & 0x40) || (cgwsel & 0x02)) {
    k.half = 0;
    k.subOn = (cgwsel & 0x02) && ts != 0;
  } else {
    k.half = 1;
    k.subOn = 0;
  }
  // 0 lets maths run everywhere, 1 stops it outside the colour window, 2 inside it, 3 everywhere.
  k.prevent = (cgwsel >> 4) & 3;
  k.spriteOn = (tm & 0x10) && (d & 0x10) && cgwsel < 0x40;
  bool fixed_nonzero = k.fixed[0] || k.fixed[1] || k.fixed[2];
  // Needs a background or backdrop bit and no clip or prevent setting. Adding or subtracting black
  // without halving changes nothing, so that case is left off.
  k.fixedOn = (d & 0x27) && cgwsel < 0x10 && (fixed_nonzero || k.half);
  // The high four bits belong to the colour window. Returning here, or after the message below,
  // still leaves the sprite and fixed-colour flags set above in force.
  if (!(Byte(w, 0x0128) & 0x20) || wobjsel <= 0x0F) return;
  if (wobjsel >= 0x20 && wobjsel <= 0x2F && cgwsel >= 0x10 && cgwsel <= 0x1F) {
    QvRenderWindowSpans(w, k.colourLeft, k.colourRight);
    k.colourOn = 1;
    return;
  }
  if (!g_said_col) {
    g_said_col = 1;
    QvNote("colwindow: WOBJSEL=%02X CGWSEL=%02X TS=%02X -- not the drawn set (window 1, math inside, no clip), not "
           "drawn\n",
           wobjsel, cgwsel, ts);
  }
}

// ---- inside tests --------------------------------------------------------------

static bool InBgSpans(int32_t column, int32_t line) {
  if (!g_bake.bgOn || line < 0 || line > 223) return false;
  int32_t v = column - QvRenderPlotState()->margin;
  return g_bake.bgLeft[line] <= v && v <= g_bake.bgRight[line];
}

int QvRenderWindowInside(int32_t column, int32_t line) {
  // The BG window answers alone while it is on; the BG3 mask is not consulted even for a column
  // outside the spans.
  if (g_bake.bgOn) return InBgSpans(column, line) ? 1 : 0;
  if (g_bake.bg3On) {
    int32_t width = QvRenderPlotState()->frameWidth;
    if (column < 0 || column >= width || line < 0 || line > 223) return 0;
    return g_bake.bg3Mask[size_t(line) * size_t(width) + size_t(column)] ? 1 : 0;
  }
  return 0;
}

int QvRenderWindowInsideBare(int32_t column, int32_t line) {
  // True in mode 3, where the picture is drawn but not kept, and in modes 1 and 2 until a picture
  // has been stored.
  return InBgSpans(column, line) && !g_bake.bgPicture ? 1 : 0;
}

int QvRenderWindowInsidePicture(int32_t column, int32_t line, int32_t width, int32_t height) {
  return InBgSpans(column, line) && g_bake.bgPicture && g_bake.bgPictureWidth == width &&
                 g_bake.bgPictureHeight == height
             ? 1
             : 0;
}

// ---- window pictures -----------------------------------------------------------

void QvRenderWindowPicturesRelease() {
  free(g_bake.bgPicture);
  free(g_bake.bgPlane);
  free(g_bake.bgForeground);
  free(g_bake.bg3Picture);
  free(g_bake.bg3Plane);
  free(g_bake.bg3Foreground);
  g_bake.bgPicture = g_bake.bgPlane = g_bake.bgForeground = nullptr;
  g_bake.bg3Picture = g_bake.bg3Plane = g_bake.bg3Foreground = nullptr;
  g_bake.bgPictureWidth = g_bake.bgPictureHeight = 0;
  g_bake.bg3PictureWidth = g_bake.bg3PictureHeight = 0;
  // windowPlane keeps its old bytes, so this flag has to go down with the pictures or
  // QvRenderColourMath would read layer bits of an earlier frame.
  g_bake.windowPlaneOn = 0;
}

// Writes picture pixel (camera + column, camera + line), wrapped, at frame
// (column, line) with the window plane and id 6.
static void TakeWindowPixel(uint8_t* frame, const uint8_t* picture, const uint8_t* plane, int32_t pw, int32_t ph,
                            int32_t camera_x, int32_t camera_y, int32_t column, int32_t line) {
  // There are no bounds tests on column and line here: both callers keep them inside the frame,
  // which the windowPlane write relies on. The picture position wraps and may be any value.
  int32_t px = QvSceneWrap(camera_x + column, pw), py = QvSceneWrap(camera_y + line, ph);
  size_t src = size_t(py) * size_t(pw) + size_t(px);
  const uint8_t* c = picture + 3 * src;
  QvPlotState* p = QvRenderPlotState();
  // The id is shared plot state, so it is put back after this one pixel.
  int32_t id = p->pixelId;
  p->pixelId = 6;
  QvRenderPlot(frame, column, line, c[0], c[1], c[2]);
  p->pixelId = id;
  g_bake.windowPlane[size_t(line) * size_t(p->frameWidth) + size_t(column)] = plane ? plane[src] : 0;
}

void QvRenderBgWindowPicture(uint8_t* frame, const QvScene* s, int32_t base_width, int32_t base_height,
                             int32_t camera_x, int32_t camera_y) {
  if (!g_bake.bgOn || !s || !frame || base_width <= 0 || base_height <= 0) return;
  int32_t pw = 0, ph = 0;
  uint8_t* plane = nullptr;
  uint8_t* fg = nullptr;
  uint8_t* picture = g_bake.bgMode == 3 ? QvSceneComposeExceptPlane(s, 3, &pw, &ph, &plane)
                                          : QvSceneComposeExceptPlanes(s, g_bake.bgMode, &pw, &ph, &plane, &fg);
  // A picture of another size would not line up with the base picture under the same camera, so it
  // is dropped and the frame stays as it was. Freeing null pointers is harmless.
  if (!picture || pw != base_width || ph != base_height) {
    free(picture);
    free(plane);
    free(fg);
    return;
  }
  QvPlotState* p = QvRenderPlotState();
  int32_t width = p->frameWidth;
  for (int32_t y = 0; y < kQvFrameLines; y++) {
    // Both edges are inclusive: with a margin of 64, a span of 40 to 200 fills frame columns 104
    // to 264. A left edge beyond the right gives no columns.
    int32_t from = p->margin + (g_bake.bgLeft[y] > 0 ? g_bake.bgLeft[y] : 0);
    int32_t to = p->margin + g_bake.bgRight[y];
    if (to >= width) to = width - 1;
    for (int32_t x = from < 0 ? 0 : from; x <= to; x++)
      TakeWindowPixel(frame, picture, plane, pw, ph, camera_x, camera_y, x, y);
  }
  g_bake.windowPlaneOn = 1;
  // Mode 3 keeps nothing, so QvRenderWindowInsideBare still holds inside the window afterwards.
  if (g_bake.bgMode == 3) {
    free(picture);
    free(plane);
    free(fg);
    return;
  }
  free(g_bake.bgPicture);
  free(g_bake.bgPlane);
  free(g_bake.bgForeground);
  // g_bake takes over the three blocks, which is why the earlier ones are freed first and these
  // are not freed here.
  g_bake.bgPicture = picture;
  g_bake.bgPlane = plane;
  g_bake.bgForeground = fg;
  g_bake.bgPictureWidth = pw;
  g_bake.bgPictureHeight = ph;
}

void QvRenderBg3WindowPicture(uint8_t* frame, const QvScene* s, int32_t base_width, int32_t base_height,
                              int32_t camera_x, int32_t camera_y, int32_t lines) {
  if (!g_bake.bg3On) return;
  int32_t pw = 0, ph = 0;
  uint8_t* plane = nullptr;
  uint8_t* fg = nullptr;
  uint8_t* picture = s ? QvSceneComposeExceptPlanes(s, 4, &pw, &ph, &plane, &fg) : nullptr;
  if (!frame || !picture || pw != base_width || ph != base_height) {
    free(picture);
    free(plane);
    free(fg);
    // Turning the flag off also stops QvRenderWindowInside from using a mask whose pixels were not
    // replaced.
    g_bake.bg3On = 0;
    return;
  }
  QvPlotState* p = QvRenderPlotState();
  int32_t width = p->frameWidth;
  int32_t n = lines < kQvFrameLines ? lines : kQvFrameLines;
  for (int32_t y = 0; y < n; y++)
    for (int32_t x = 0; x < width; x++)
      if (g_bake.bg3Mask[size_t(y) * size_t(width) + size_t(x)])
        TakeWindowPixel(frame, picture, plane, pw, ph, camera_x, camera_y, x, y);
  g_bake.windowPlaneOn = 1;
  free(g_bake.bg3Picture);
  free(g_bake.bg3Plane);
  free(g_bake.bg3Foreground);
  g_bake.bg3Picture = picture;
  g_bake.bg3Plane = plane;
  g_bake.bg3Foreground = fg;
  g_bake.bg3PictureWidth = pw;
  g_bake.bg3PictureHeight = ph;
}

// ---- colour maths ---------------------------------------------------------------

void QvRenderColourMath(uint8_t* frame, int32_t frame_width, int32_t lines, const uint8_t* math_mask,
                        const uint8_t* main_plane, int32_t plane_width, int32_t plane_height, int32_t camera_x,
                        int32_t camera_y, const QvScene* s) {
  const QvWindowBake& k = g_bake;
  // math_mask has a byte for each frame pixel: 255 for background, otherwise the sprite's palette
  // number.
  if (!frame || !math_mask || frame_width <= 0 || !(k.colourOn || k.spriteOn || k.fixedOn)) return;
  const uint8_t* sub = nullptr;
  const uint8_t* sub_cov = nullptr;
  const uint8_t* premath = nullptr;
  int32_t sub_layers = 0;
  if (k.subOn && s) sub = QvSceneSubPicture(s, &sub_cov, &premath, &sub_layers, nullptr, nullptr);
  bool kept = sub && sub_cov && premath;
  bool plane_ok = main_plane && plane_width > 0 && plane_height > 0;
  // Sub screen pixels are found through src, which is worked out only with a main plane; without
  // one, src would stay 0 for the whole frame.
  if (kept && !plane_ok) kept = false;
  int32_t d = k.designation;
  bool background_designated = true;
  // Where the sub screen has a pixel the fixed colour must not be used, and without the kept
  // picture those places are unknown. Backgrounds are left out for the frame; sprites still go
  // through.
  if (k.fixedOn && !k.colourOn && k.subOn && !kept) {
    if (!g_said_colmath) {
      g_said_colmath = 1;
      QvNote("colmath: the fixed colour over a map with a sub screen the bake did not keep -- not drawn\n");
    }
    background_designated = false;
  }
  uint8_t backdrop[3];
  if (s) {
    memcpy(backdrop, QvScenePalette(s), 3);
  } else {
    QvColourToRgb(QvCgramCopy()[0], backdrop);
  }
  const QvPlotState* ps = QvRenderPlotState();
  int32_t margin = ps->margin;
  int32_t n = lines < kQvFrameLines ? lines : kQvFrameLines;
  const uint8_t fixed8[3] = {QvWiden5(k.fixed[0]), QvWiden5(k.fixed[1]), QvWiden5(k.fixed[2])};
  bool subtract = d & 0x80;
  for (int32_t y = 0; y < n; y++) {
    // An empty window, so that inside is false on the whole line when no colour window is on.
    int32_t wl = 1, wr = 0;
    if (k.colourOn) {
      wl = margin + (k.colourLeft[y] > 0 ? k.colourLeft[y] : 0);
      wr = margin + (k.colourRight[y] < 255 ? k.colourRight[y] : 255);
      if (wr > frame_width - 1) wr = frame_width - 1;
    }
    int32_t py = plane_ok ? QvSceneWrap(camera_y + y, plane_height) : 0;
    for (int32_t x = 0; x < frame_width; x++) {
      size_t at = size_t(y) * size_t(frame_width) + size_t(x);
      uint8_t m = math_mask[at];
      bool sprite = m != 255;
      if (sprite) {
        if (!k.spriteOn) continue;
        QvSpritePlanes* sp = ps->planes;
        // Sprite pixels marked as blended already have their mix and would otherwise be treated
        // twice.
        if (sp && sp->on && sp->width == frame_width && sp->blended[at]) continue;
      } else if (!k.colourOn && !k.fixedOn) {
        continue;
      }
      size_t src = 0;
      int32_t c = 0;
      if (plane_ok) {
        src = size_t(py) * size_t(plane_width) + size_t(QvSceneWrap(camera_x + x, plane_width));
        c = main_plane[src];
      }
      // A pixel taken from the window picture has that picture's layer bits; the base plane would
      // still name the layer that was removed.
      if (k.windowPlaneOn && QvRenderWindowInside(x, y)) c = k.windowPlane[at];
      uint8_t* px = frame + 3 * at;
      // The scene arrives with its sub screen maths applied everywhere. Under a colour window the
      // colour from before the maths is put back first, ahead of the prevent test, so pixels
      // outside stay plain and those inside are mixed once.
      if (!sprite && k.colourOn && kept && sub_cov[src]) {
        if (c & sub_layers)
          memcpy(px, premath + 3 * src, 3);
        else if (c == 0)
          memcpy(px, backdrop, 3);
      }
      bool inside = x >= wl && x <= wr;
      if (k.prevent == 3 || (k.prevent == 1 && !inside) || (k.prevent == 2 && inside)) continue;
      if (sprite) {
        // On the console only sprite palettes 4 to 7 take part in colour maths.
        if (!(d & 0x10) || m < 4 || m > 7) continue;
        // The sprite meets itself on the sub screen, so it is doubled, or becomes 0 when
        // subtracting. Halving comes before the limit of 31: a channel of 20 gives 40, then 20
        // with half or 31 without; limiting first would give 15.
        if (k.subOn && k.subIsSprites) {
          for (int ch = 0; ch < 3; ch++) {
            int32_t v = px[ch] >> 3;
            int32_t r = subtract ? 0 : 2 * v;
            if (!subtract && (d & 0x40)) r >>= 1;
            px[ch] = QvWiden5(r > 31 ? 31 : r);
          }
          continue;
        }
      } else {
        if (!background_designated) continue;
        // The layer must be both at this pixel and designated, or the pixel is backdrop with bit 5
        // set. With d = $22, c = 2 and c = 0 are mixed and c = 1 is not.
        if (!((c & d & 7) || (c == 0 && (d & 0x20)))) continue;
        // Without a colour window, the scene's own maths already stands wherever the sub screen
        // has a pixel; the fixed colour is for the rest.
        if (!k.colourOn && kept && sub_cov[src]) continue;
      }
      const uint8_t* other = fixed8;
      bool half = k.half;
      if (kept && (sprite || k.colourOn) && sub_cov[src]) {
        other = sub + 3 * src;
        half = d & 0x40;
      }
      for (int ch = 0; ch < 3; ch++) px[ch] = QvColourMaths(px[ch], other[ch], subtract, half);
    }
  }
}

// ---- the caption plane ---------------------------------------------------------

// The map word of BG3 at pixel (x, source line) under BG3SC.
static uint32_t Bg3MapWord(uint8_t bg3sc, int32_t x, int32_t source_line) {
  // The map is made of screens of 32 x 32 words; bits 0 and 1 of BG3SC make it two screens wide or
  // tall. With BG3SC $59, pixel (300, 16) is cell (37, 2): base $5800, plus $45 in the screen,
  // plus $400 for the right screen, gives $5C45.
  int32_t tx = x >> 3, ty = source_line >> 3;
  // The column within its 32-entry screen row: a column of 32 or more is the
  // next screen (or wraps), never the next row.
  uint32_t addr = uint32_t((ty * 32 + (tx & 31)) & 0x3FF) + (uint32_t(bg3sc >> 2) << 10);
  if ((tx & ((bg3sc & 1) ? 63 : 31)) >= 32) addr += 0x400;
  // The lower screens follow the upper ones: two screens on when the map is wide, one when it is
  // not.
  if ((ty & ((bg3sc & 2) ? 63 : 31)) >= 32) addr += (bg3sc & 1) ? 0x800 : 0x400;
  return addr & (kQvVramWords - 1);
}

// The colour index (0 transparent) of BG3 at (x, source line) when its map
// entry has the priority; its palette entry in *colour.
static int32_t Bg3Pixel(const uint16_t* vram, uint8_t bg3sc, int32_t x, int32_t source_line, int32_t priority,
                        int32_t* colour) {
  uint16_t e = vram[Bg3MapWord(bg3sc, x, source_line)];
  // Entries of the other priority count as transparent, so drawing both priorities needs two
  // passes.
  if (((e >> 13) & 1) != priority) return 0;
  int32_t row = source_line & 7, col = x & 7;
  if (e & 0x8000) row = 7 - row;
  if (e & 0x4000) col = 7 - col;
  // Eight words a tile, one a row, with bit 0 of the index in the low byte and bit 1 in the high
  // byte, leftmost pixel highest. A word of $8001 gives index 2 in column 0 and 1 in column 7.
  uint16_t bits = vram[(0x5000 + (e & 0x3FF) * 8 + row) & (kQvVramWords - 1)];
  int32_t index = ((bits >> (7 - col)) & 1) | (((bits >> (15 - col)) & 1) << 1);
  // Four colours to a palette: palette 3 with index 2 is entry 14. *colour is untouched for a
  // transparent pixel, so callers test the result first.
  if (index) *colour = ((e >> 10) & 7) * 4 + index;
  return index;
}

void QvRenderBg3Line(uint8_t* frame, int32_t line, int32_t source_line, int32_t x_offset, int32_t priority,
                     const QvWram* w, const uint8_t* mask_row, int32_t mask_width, int32_t mask_offset) {
  if (!frame || !w || line < 0 || line >= kQvFrameLines) return;
  QvPlotState* p = QvRenderPlotState();
  const uint16_t* vram = QvVramImageGet()->words;
  const uint16_t* cgram = QvCgramCopy();
  uint8_t bg3sc = Byte7F(w, 0x14F2);
  int32_t id = p->pixelId;
  p->pixelId = priority ? 4 : 1;
  for (int32_t v = 0; v < 256; v++) {
    int32_t column = p->margin + v;
    // Skips view columns outside the frame, so a negative margin or a narrow frame is allowed.
    if (column < 0 || column >= p->frameWidth) continue;
    if (mask_row && mask_width > 0 && mask_row[QvSceneWrap(mask_offset + column, mask_width)]) continue;
    int32_t colour = 0;
    if (!Bg3Pixel(vram, bg3sc, x_offset + column, source_line, priority ? 1 : 0, &colour)) continue;
    uint8_t rgb[3];
    QvColourToRgb(cgram[colour], rgb);
    QvRenderPlot(frame, column, line, rgb[0], rgb[1], rgb[2]);
  }
  p->pixelId = id;
}

void QvRenderBg3CanvasBake(const QvWram* w, QvFrameWindows* fw) {
  if (!w || !fw) return;
  uint8_t bg3sc = Byte7F(w, 0x14F2);
  int32_t width = (bg3sc & 1) ? 512 : 256, height = (bg3sc & 2) ? 512 : 256;
  // The canvases are reused while the map size holds. Frame windows filled earlier point at the
  // same blocks, so their contents change with every bake and the pointers end when the size
  // changes.
  if (g_caption.width != width || g_caption.height != height || !g_caption.rgb[0]) {
    for (int i = 0; i < 2; i++) {
      free(g_caption.rgb[i]);
      free(g_caption.mask[i]);
      g_caption.rgb[i] = static_cast<uint8_t*>(malloc(size_t(width) * size_t(height) * 3));
      g_caption.mask[i] = static_cast<uint8_t*>(malloc(size_t(width) * size_t(height)));
    }
    g_caption.width = width;
    g_caption.height = height;
  }
  // If one allocation fails all four go, and the size returns to 0 so that the next call tries
  // again.
  if (!g_caption.rgb[0] || !g_caption.rgb[1] || !g_caption.mask[0] || !g_caption.mask[1]) {
    for (int i = 0; i < 2; i++) {
      free(g_caption.rgb[i]);
      free(g_caption.mask[i]);
      g_caption.rgb[i] = g_caption.mask[i] = nullptr;
    }
    g_caption.width = g_caption.height = 0;
    fw->captionOn = 0;
    return;
  }
  const uint16_t* vram = QvVramImageGet()->words;
  const uint16_t* cgram = QvCgramCopy();
  for (int pr = 0; pr < 2; pr++) {
    // Transparent pixels are skipped below, so the last bake has to be wiped first.
    memset(g_caption.rgb[pr], 0, size_t(width) * size_t(height) * 3);
    memset(g_caption.mask[pr], 0, size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; y++)
      for (int32_t x = 0; x < width; x++) {
        int32_t colour = 0;
        if (!Bg3Pixel(vram, bg3sc, x, y, pr, &colour)) continue;
        size_t at = size_t(y) * size_t(width) + size_t(x);
        QvColourToRgb(cgram[colour], g_caption.rgb[pr] + 3 * at);
        g_caption.mask[pr][at] = 1;
      }
  }
  // The frame windows borrow these pointers and must not free them. captionOn is not set here on
  // success; that is left to the caller.
  fw->captionWidth = width;
  fw->captionHeight = height;
  for (int i = 0; i < 2; i++) {
    fw->captionCanvas[i] = g_caption.rgb[i];
    fw->captionMask[i] = g_caption.mask[i];
  }
}

void QvWindowBakesTestReset() {
  // Must come before the memset, which would wipe the pointers and leak their blocks.
  QvRenderWindowPicturesRelease();
  for (int i = 0; i < 2; i++) {
    free(g_caption.rgb[i]);
    free(g_caption.mask[i]);
  }
  g_caption = {};
  memset(&g_bake, 0, sizeof g_bake);
  g_fill_view = 0;
  g_said_bg = g_said_bg3 = g_said_col = g_said_colmath = 0;
}
