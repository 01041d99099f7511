#include "render/wide_compose.h"

#include <cstring>
#include <initializer_list>

#include "field/field_scene.h"
#include "render/colour_maths.h"
#include "render/field_picture.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/scene.h"
#include "render/scene_compose.h"
#include "render/wide_margins.h"
#include "render/wipe_mask.h"

// What the last side fill chose, for the frame's layer set.
struct Sides {
  int32_t sideLayers, mirrored, limitBits, leftLimit, rightLimit;
};
static Sides g_sides{0, 0, 0, kQvWideNoLeft, kQvWideNoRight};

static uint8_t LayerId(int32_t hit) { return hit == kQvWideBg2 ? 5 : hit == kQvWideBg3 ? 6 : 2; }

// ---- The side fill's per-frame and per-line work ----------------------------
// Every line samples the same canvases at the same canvas columns, so the
// canvas column of each frame column is worked out once a frame, the canvas
// rows once a line, and a pixel costs a few table lookups. The results are
// those of QvWideLayerPixel, QvWideExtSample and QvWideBg3Blend.

// a reduced into 0 .. n - 1 (0 when n <= 0), as the samplers wrap.
static int32_t Wrap(int64_t a, int32_t n) {
  if (n <= 0) return 0;
  int64_t r = a % n;
  return int32_t(r < 0 ? r + n : r);
}

// The BG2 and BG3 passes front to back, as QvWideLayerPixel takes them (BG1
// never extends).
struct Canvas {
  int32_t pass, bit;
};
static constexpr Canvas kLayerOrder[4] = {{kQvPassBg3High, kQvWideBg3},
                                          {kQvPassBg2High, kQvWideBg2},
                                          {kQvPassBg2Low, kQvWideBg2},
                                          {kQvPassBg3Low, kQvWideBg3}};

// One frame's layer sampling.
struct LayerFrame {
  const QvSceneLayerSet* set;          // null: the backdrop everywhere
  bool usable[6];                      // the pass has a canvas, coverage and a size
  int32_t offsetY[6];                  // the y offset of the pass's layer
  int32_t column[6][kQvFrameMaxWidth];  // canvas column of each frame column (mirror and x offset applied)
  int32_t run[6][kQvFrameMaxWidth];     // columns from there on whose canvas columns follow one another
  uint8_t backdrop[3];                 // the colour where no layer has a pixel
};

// The passes a layer mask samples, front to back.
struct PassList {
  int32_t count;
  int32_t pass[4], bit[4];
};

// One line's canvas rows; a pass without a pixel on its row has none.
struct LayerLine {
  const uint8_t* canvas[6];
  const uint8_t* coverage[6];
};

// Some byte of the n is not 0.
static bool AnySet(const uint8_t* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    memcpy(&v, p + i, 8);
    if (v) return true;
  }
  for (; i < n; i++)
    if (p[i]) return true;
  return false;
}

static void LayerFrameBuild(LayerFrame* lf, const QvSceneLayerSet* set, int64_t camera_x, int32_t width,
                            int32_t bg2x, int32_t bg2y, int32_t bg3x, int32_t bg3y) {
  lf->set = set;
  for (int32_t i = 0; i < 6; i++) lf->usable[i] = false;
  if (set) memcpy(lf->backdrop, set->backdropRgb, 3);
  else QvWideBackdropPixel(lf->backdrop);
  if (!set) return;
  for (const Canvas& k : kLayerOrder) {
    const int32_t i = k.pass, w = set->width[i];
    lf->usable[i] = set->coverage[i] && set->canvas[i] && w > 0 && set->height[i] > 0;
    if (!lf->usable[i]) continue;
    const int32_t ox = k.bit == kQvWideBg2 ? bg2x : bg3x;
    lf->offsetY[i] = k.bit == kQvWideBg2 ? bg2y : bg3y;
    for (int32_t c = 0; c < width; c++)
      lf->column[i][c] = Wrap(int64_t(QvWideMirrorX(k.bit, int32_t(camera_x + c))) + ox, w);
    for (int32_t c = width - 1; c >= 0; c--)
      lf->run[i][c] = c + 1 < width && lf->column[i][c + 1] == lf->column[i][c] + 1 ? lf->run[i][c + 1] + 1 : 1;
  }
}

static PassList PassesOf(const LayerFrame& lf, int32_t layers) {
  PassList l{};
  if (!lf.set) return l;
  for (const Canvas& k : kLayerOrder) {
    if (!(k.bit & layers & lf.set->mainLayers) || !lf.usable[k.pass]) continue;
    l.pass[l.count] = k.pass;
    l.bit[l.count] = k.bit;
    l.count++;
  }
  return l;
}

static void LayerLineGet(const LayerFrame& lf, int32_t wy, LayerLine* ll) {
  for (int32_t i = 0; i < 6; i++) {
    ll->canvas[i] = ll->coverage[i] = nullptr;
    if (!lf.usable[i]) continue;
    const size_t w = size_t(lf.set->width[i]);
    const size_t r = size_t(Wrap(int64_t(wy) + lf.offsetY[i], lf.set->height[i]));
    if (!AnySet(lf.set->coverage[i] + r * w, w)) continue;
    ll->canvas[i] = lf.set->canvas[i] + 3 * r * w;
    ll->coverage[i] = lf.set->coverage[i] + r * w;
  }
}

// The passes of a list that have pixels on the line: the others cannot
// cover any column of it.
static PassList LineLive(const PassList& passes, const LayerLine& ll) {
  PassList l{};
  for (int32_t k = 0; k < passes.count; k++) {
    if (!ll.coverage[passes.pass[k]]) continue;
    l.pass[l.count] = passes.pass[k];
    l.bit[l.count] = passes.bit[k];
    l.count++;
  }
  return l;
}

// The front-most pixel of the listed passes at frame column c: its layer bit
// and colour, or 0 and the backdrop. Every pixel of the fill comes here:
// inlined so that the lists stay in registers.
[[gnu::always_inline]] static inline int32_t LinePixel(const LayerFrame& lf, const LayerLine& ll,
                                                      const PassList& passes, int32_t c, uint8_t rgb[3]) {
  for (int32_t k = 0; k < passes.count; k++) {
    const int32_t i = passes.pass[k], x = lf.column[i][c];
    if (!ll.coverage[i][x]) continue;
    memcpy(rgb, ll.canvas[i] + 3 * size_t(x), 3);
    return passes.bit[k];
  }
  memcpy(rgb, lf.backdrop, 3);
  return 0;
}

// The side's layers over columns c0 .. c1 - 1 of a line. Where the front
// pass has pixels at canvas columns that follow one another, the run is one
// copy; elsewhere each pixel is looked up.
static void SideRun(const LayerFrame& lf, const LayerLine& ll, const PassList& passes, int32_t c0, int32_t c1,
                    uint8_t* row, uint8_t* ids) {
  const int32_t front = passes.count ? passes.pass[0] : -1;
  for (int32_t c = c0; c < c1;) {
    if (front >= 0) {
      const int32_t x = lf.column[front][c];
      const uint8_t* cov = ll.coverage[front] + x;
      if (cov[0]) {
        const int32_t n = lf.run[front][c] < c1 - c ? lf.run[front][c] : c1 - c;
        int32_t len = 1;
        while (len < n && len < 8 && cov[len]) len++;
        if (len == 8 && len < n) {
          const void* gap = memchr(cov + len, 0, size_t(n - len));
          len = gap ? int32_t(static_cast<const uint8_t*>(gap) - cov) : n;
        }
        const uint8_t* from = ll.canvas[front] + 3 * size_t(x);
        const uint8_t id = LayerId(passes.bit[0]);
        if (len < 8) {  // a short run: a call would cost more than the bytes
          for (int32_t j = 0; j < 3 * len; j++) row[3 * size_t(c) + size_t(j)] = from[j];
          if (ids)
            for (int32_t j = 0; j < len; j++) ids[c + j] = id;
        } else {
          memcpy(row + 3 * size_t(c), from, 3 * size_t(len));
          if (ids) memset(ids + c, id, size_t(len));
        }
        c += len;
        continue;
      }
    }
    const uint8_t id = LayerId(LinePixel(lf, ll, passes, c, row + 3 * size_t(c)));
    if (ids) ids[c] = id;
    c++;
  }
}

// The BG3 columns of a line of the blend: the frame's columns moved by the
// line's entry of the BG3 line table.
struct BlendLine {
  int32_t shift[6];
};

static void BlendLineGet(const LayerFrame& lf, int32_t wy, BlendLine* bl) {
  int64_t ox = 0;
  const QvScene* s = QvWideFrameScene();
  if (s && s->bg3ShiftCount > 0) {
    const int64_t k = int64_t(wy) - s->bg3ShiftFirst;
    const int32_t n = s->bg3ShiftCount < kQvSceneBg3ShiftLines ? s->bg3ShiftCount : kQvSceneBg3ShiftLines;
    if (k >= 0 && k < n) ox = s->bg3Shifts[k];
  }
  for (int32_t i : {int32_t(kQvPassBg3Low), int32_t(kQvPassBg3High)})
    bl->shift[i] = lf.usable[i] ? Wrap(ox, lf.set->width[i]) : 0;
}

// A BG3 pass covers frame column c of the line: its canvas column, else -1.
static int32_t Bg3At(const LayerFrame& lf, const LayerLine& ll, const BlendLine& bl, int32_t pass, int32_t c) {
  if (!ll.coverage[pass]) return -1;
  int32_t x = lf.column[pass][c] + bl.shift[pass];
  if (x >= lf.set->width[pass]) x -= lf.set->width[pass];
  return ll.coverage[pass][x] ? x : -1;
}

// One screen's pixel over BG3: 0 none, else the layer bit it shows.
static int32_t LineScreenPixel(const LayerFrame& lf, const LayerLine& ll, const BlendLine& bl, int32_t screen,
                               int32_t c, const uint8_t in[3], uint8_t out[3]) {
  if (screen & 4) {
    const int32_t x = Bg3At(lf, ll, bl, kQvPassBg3High, c);
    if (x >= 0) {
      memcpy(out, ll.canvas[kQvPassBg3High] + 3 * size_t(x), 3);
      return 4;
    }
  }
  if (screen & 3) {
    memcpy(out, in, 3);
    return screen & 1 ? 1 : 2;
  }
  if (screen & 4) {
    const int32_t x = Bg3At(lf, ll, bl, kQvPassBg3Low, c);
    if (x >= 0) {
      memcpy(out, ll.canvas[kQvPassBg3Low] + 3 * size_t(x), 3);
      return 4;
    }
  }
  return 0;
}

// BG3 over (or under) the pixel at frame column c, with the set's colour maths.
static void LineBlend(const LayerFrame& lf, const LayerLine& ll, const BlendLine& bl, int32_t c, uint8_t rgb[3]) {
  const QvSceneLayerSet* set = lf.set;
  uint8_t main_rgb[3], sub_rgb[3];
  const int32_t main = LineScreenPixel(lf, ll, bl, set->mainLayers, c, rgb, main_rgb);
  const int32_t sub = LineScreenPixel(lf, ll, bl, set->subLayers, c, rgb, sub_rgb);
  QvWideScreensCombine(set, main, main_rgb, sub, sub_rgb, rgb);
}

// One frame's extension picture: its band and where world columns fall in it.
struct ExtFrame {
  const QvWideExtPicture* pic;  // null: no picture
  int32_t left, right;          // the band
  int64_t width, height;        // pixels
  int32_t dx, dxl, dxr, dy;
  int32_t bg2x, bg2y;
  bool wrap;                    // the wrap picture is sampled
  const uint8_t* palette;       // null: black
};

// One line's rows of the two pictures (null where the line has none).
struct ExtLine {
  const uint8_t *front, *frontMask, *wrapRow, *wrapMask;
};

static void ExtLineGet(const ExtFrame& ef, int32_t wy, ExtLine* el) {
  *el = ExtLine{};
  if (!ef.pic) return;
  const int64_t py = int64_t(wy) - ef.dy;
  const size_t W = size_t(ef.width);
  if (py >= 0 && py < ef.height) {
    el->front = ef.pic->front + 3 * size_t(py) * W;
    el->frontMask = ef.pic->frontMask + size_t(py) * W;
  }
  if (ef.wrap && ef.height > 0) {
    const size_t r = size_t(Wrap(int64_t(ef.bg2y) + py, int32_t(ef.height)));
    el->wrapRow = ef.pic->wrap + 3 * r * W;
    el->wrapMask = ef.pic->wrapMask + r * W;
  }
}

static void ExtColour(const ExtFrame& ef, uint8_t index, uint8_t rgb[3]) {
  if (ef.palette && index < kQvSceneColours) memcpy(rgb, ef.palette + 3 * size_t(index), 3);
  else memset(rgb, 0, 3);
}

// The picture at world column wx of the line: the mask value (1, 2, 4 front,
// 8 wrap) and its colour, or 0.
static int32_t ExtPixel(const ExtFrame& ef, const ExtLine& el, int32_t wx, uint8_t rgb[3]) {
  if (wx < ef.left || wx >= ef.right) return 0;
  const int64_t px = int64_t(wx) + ef.pic->side * 16 - (wx < ef.pic->x0 ? ef.dxl : ef.dxr) - ef.dx;
  if (el.frontMask && px >= 0 && px < ef.width) {
    if (uint8_t v = el.frontMask[px]) {
      ExtColour(ef, el.front[3 * px], rgb);
      return v;
    }
  }
  if (el.wrapMask) {
    const int64_t x = px + ef.bg2x;
    if (x >= 0 && x < ef.width && el.wrapMask[x]) {
      ExtColour(ef, el.wrapRow[3 * x], rgb);
      return 8;
    }
  }
  return 0;
}

// A run of frame columns outside the view and past the bounds with the same
// side and limit decision.
struct Span {
  int32_t c0, c1;  // c0 <= c < c1
  bool left;       // left of the bounds
  bool beyond;     // past the side's limit
};

// Everything a line of the fill reads; nothing in it changes while the lines
// are filled, so lines can be filled in any order.
struct Fill {
  uint8_t* canvas;
  uint8_t *ids, *kinds;  // null when the record is not the frame's width
  int32_t width, cameraY;
  int64_t cameraX;
  bool bounded, blend, uniformSkip;
  int32_t spanCount;
  Span spans[8];  // at most 7: a line changes at the view's two edges, the bounds and the limits
  int32_t extLayers, sideLayers[2];  // E; the left and right side layers
  PassList ext, sides[2], bg2;        // the passes they and BG2 alone sample
  LayerFrame layers;
  ExtFrame pic;
};

static void SpansBuild(Fill* f, int32_t margin, int64_t lo, int64_t hi, int32_t limit_bits, int32_t left_limit,
                       int32_t right_limit) {
  f->spanCount = 0;
  for (int32_t c = 0; c < f->width; c++) {
    if (c >= margin && c < margin + 256) continue;
    const int64_t wx64 = f->cameraX + c;
    if (wx64 >= lo && wx64 < hi) continue;
    const int32_t wx = int32_t(wx64);
    const bool left = wx64 < lo;
    const bool beyond = left ? (limit_bits & 1) && wx < left_limit : (limit_bits & 2) && wx >= right_limit;
    Span* last = f->spanCount ? &f->spans[f->spanCount - 1] : nullptr;
    if (last && last->c1 == c && last->left == left && last->beyond == beyond) {
      last->c1 = c + 1;
      continue;
    }
    f->spans[f->spanCount++] = Span{c, c + 1, left, beyond};
  }
}

// One line of the side fill.
static void FillLine(const Fill& f, int32_t y) {
  const int32_t wy = f.cameraY + y;
  LayerLine ll;
  LayerLineGet(f.layers, wy, &ll);
  const PassList ext = LineLive(f.ext, ll), bg2 = LineLive(f.bg2, ll);
  const PassList sides[2] = {LineLive(f.sides[0], ll), LineLive(f.sides[1], ll)};
  ExtLine el;
  ExtLineGet(f.pic, wy, &el);
  BlendLine bl{};
  if (f.blend) BlendLineGet(f.layers, wy, &bl);
  uint8_t* row = f.canvas + 3 * size_t(y) * size_t(f.width);
  uint8_t* ids = f.ids ? f.ids + size_t(y) * size_t(f.width) : nullptr;
  uint8_t* kinds = f.kinds ? f.kinds + size_t(y) * size_t(f.width) : nullptr;
  for (int32_t k = 0; k < f.spanCount; k++) {
    const Span& sp = f.spans[k];
    const int32_t side_layers = f.sideLayers[sp.left ? 0 : 1];
    const PassList& side = sides[sp.left ? 0 : 1];
    const bool side_fill = side_layers && !sp.beyond;
    // Without a picture nothing is sampled first: a run is the side's
    // layers or black throughout.
    if (!f.pic.pic) {
      if (!f.bounded) continue;
      if (side_fill) {
        SideRun(f.layers, ll, side, sp.c0, sp.c1, row, ids);
      } else {
        memset(row + 3 * size_t(sp.c0), 0, 3 * size_t(sp.c1 - sp.c0));
        if (ids) memset(ids + sp.c0, 2, size_t(sp.c1 - sp.c0));
      }
      continue;
    }
    for (int32_t c = sp.c0; c < sp.c1; c++) {
      const int32_t wx = int32_t(f.cameraX + c);
      uint8_t* px = row + 3 * size_t(c);
      uint8_t spare_id = 0, spare_kind = 0;
      uint8_t& id = ids ? ids[c] : spare_id;
      uint8_t& kind = kinds ? kinds[c] : spare_kind;
      if (f.pic.pic) {
        uint8_t rgb[3];
        const int32_t sm = ExtPixel(f.pic, el, wx, rgb);
        if (sm) {
          // The picture has a pixel: the extension layers go over it, else
          // it goes under what the view's objects left, with BG3 blended.
          if (f.uniformSkip) continue;
          uint8_t lrgb[3];
          const int32_t layer = f.extLayers ? LinePixel(f.layers, ll, ext, c, lrgb) : 0;
          if (layer) {
            memcpy(px, lrgb, 3);
            id = LayerId(layer);
          } else if ((id & 0x7F) < 8 || (!(sm & 9) && id < 128)) {
            memcpy(px, rgb, 3);
            if (f.blend) LineBlend(f.layers, ll, bl, c, px);
            id = 0;
            kind = sm == 8 ? 2 : 1;
          }
          continue;
        }
        if (!f.bounded) continue;
      }
      if (side_fill) {
        id = LayerId(LinePixel(f.layers, ll, side, c, px));
      } else if (f.pic.pic && wx >= f.pic.left && wx < f.pic.right) {
        const int32_t layer = LinePixel(f.layers, ll, bg2, c, px);
        id = 0;
        kind = layer ? 2 : 0;
      } else {
        memset(px, 0, 3);
        id = 2;
      }
    }
  }
}

// Only a frame whose fill samples the extension picture pixel by pixel over
// at least this many columns beside the view is spread over threads, and over
// at most kFillThreads: the layers alone are copied in runs and cost less
// than waking the workers, and on a busy machine a larger team waits longer
// for its slowest member than it saves.
static constexpr int32_t kThreadedSideColumns = 128;
static constexpr int32_t kFillThreads = 2;

void QvWideCompose(QvFieldPicture* p, const QvFieldPictureFrame* f) {
  if (!p || !p->gameFrame || !p->wideCanvas || p->width <= 256 || p->width > kQvFrameMaxWidth) return;
  const int32_t width = p->width;
  const int32_t margin = p->margin < 0 ? 0 : p->margin > width - 256 ? width - 256 : p->margin;
  uint8_t* canvas = p->wideCanvas;
  QvFieldScene* fs = f ? f->fs : nullptr;
  QvScene* s = fs ? fs->scene : nullptr;
  QvMotionRecord* m = p->motion;
  const bool ids_on = m && m->width == width;
  QvWideFrameSceneSet(s);
  g_sides = Sides{0, QvWideMirroredLayers(), 0, kQvWideNoLeft, kQvWideNoRight};
  int32_t lo = kQvWideNoLeft, hi = kQvWideNoRight;
  bool bounded = false;
  if (fs && s) {
    const QvWideExtPicture* pic = QvWideExtGet(fs);
    int32_t L, R;
    QvWideScrollBounds(fs, width, &L, &R);
    bounded = L != kQvWideNoLeft;
    QvSceneLayerSet set;
    const bool have_set = QvSceneLayerSetGet(s, &set) != 0;
    const QvSceneLayerSet* sp = have_set ? &set : nullptr;
    const int32_t E = bounded && have_set ? QvWideExtLayers() : 0;
    const int32_t rule = QvWideSideRules(fs->location);
    // 1. Side layers and limits.
    int32_t left_layers = E, right_layers = E;
    int32_t band_l = kQvWideNoLeft, band_r = kQvWideNoRight;
    if (pic) {
      QvWideExtBounds(pic, &band_l, &band_r);
      if (rule & kQvWideSideLeft) {
        g_sides.limitBits |= 1;
        g_sides.leftLimit = band_l;
      }
      if (rule & kQvWideSideRight) {
        g_sides.limitBits |= 2;
        g_sides.rightLimit = band_r;
      }
    } else {
      if (rule & kQvWideSideLeft) left_layers = 0;
      if (rule & kQvWideSideRight) right_layers = 0;
    }
    g_sides.sideLayers = left_layers | right_layers << 8;
    int32_t bg2x = 0, bg2y = 0, bg3x = 0, bg3y = 0;
    QvSceneLayerOffsets(s, &bg2x, &bg2y, &bg3x, &bg3y);
    lo = pic ? fs->boundsLeft : L;
    hi = pic ? fs->boundsRight : R;
    // 2. Every choice of the frame made once, then the columns outside the
    // view past the bounds, line by line.
    Fill fill{};
    fill.canvas = canvas;
    fill.ids = ids_on ? m->ids : nullptr;
    fill.kinds = ids_on ? m->kinds : nullptr;
    fill.width = width;
    fill.cameraX = p->cameraX;
    fill.cameraY = p->cameraY;
    fill.bounded = bounded;
    fill.blend = pic && (E & kQvWideBg3) && sp;
    fill.uniformSkip = pic && pic->uniform && !bounded;
    SpansBuild(&fill, margin, lo, hi, g_sides.limitBits, g_sides.leftLimit, g_sides.rightLimit);
    LayerFrameBuild(&fill.layers, sp, p->cameraX, width, bg2x, bg2y, bg3x, bg3y);
    fill.extLayers = E;
    fill.sideLayers[0] = left_layers;
    fill.sideLayers[1] = right_layers;
    fill.ext = PassesOf(fill.layers, E);
    fill.sides[0] = PassesOf(fill.layers, left_layers);
    fill.sides[1] = PassesOf(fill.layers, right_layers);
    fill.bg2 = PassesOf(fill.layers, kQvWideBg2);
    if (pic) {
      ExtFrame& e = fill.pic;
      e.pic = pic;
      e.left = band_l;
      e.right = band_r;
      e.width = int64_t(pic->gridWidth) * 16;
      e.height = int64_t(pic->gridHeight) * 16;
      QvWideExtShifts(&e.dx, &e.dxl, &e.dxr, &e.dy);
      e.bg2x = bg2x;
      e.bg2y = bg2y;
      e.wrap = !(E & kQvWideBg2);
      e.palette = pic->scene ? pic->scene->palette : nullptr;
    }
    const Fill& fl = fill;
    const bool threaded = pic && width - 256 >= kThreadedSideColumns;
#pragma omp parallel for schedule(static) num_threads(kFillThreads) if (threaded)
    for (int32_t y = 0; y < kQvFrameLines; y++) FillLine(fl, y);
  }
  // 3. The bounds the fill used.
  if (m) {
    m->extensionLow = bounded ? lo : kQvWideNoLeft;
    m->extensionHigh = bounded ? hi : kQvWideNoRight;
  }
  // 4. The view back into the game frame.
  for (int32_t y = 0; y < kQvFrameLines; y++)
    memcpy(p->gameFrame + 3 * size_t(y) * 256, canvas + 3 * (size_t(y) * size_t(width) + size_t(margin)), 3 * 256);
}

void QvWideComposeStep(void*, QvFieldPicture* p, const QvFieldPictureFrame* f) { QvWideCompose(p, f); }

void QvWideLayerSetFill(QvSceneLayerSet* set) {
  if (!set) return;
  set->sideLayers = g_sides.sideLayers;
  set->mirroredLayers = g_sides.mirrored;
  set->limitBits = g_sides.limitBits;
  set->leftLimit = g_sides.leftLimit;
  set->rightLimit = g_sides.rightLimit;
}

// A wipe edge of the 256 columns stretched to a frame of w columns.
static int32_t Stretch(int32_t v, int32_t w) {
  if (v < 0) return -1;
  if (v == 0) return 0;
  if (v < 255) return int32_t((int64_t(v) * (w - 1) + 127) / 255);
  if (v == 255) return w - 1;
  return w;
}

void QvRenderFrameFinish(uint8_t* out, const uint8_t* canvas, const uint8_t* game, int32_t width, int32_t margin,
                         int32_t centre, int32_t brightness, int32_t blank_bottom, QvMotionRecord* m) {
  if (!out || !canvas || !game || width < 256 || width > kQvFrameMaxWidth) return;
  const int32_t span = width - 256;
  margin = margin < 0 ? 0 : margin > span ? span : margin;
  centre = centre < 0 ? 0 : centre > span ? span : centre;
  const int32_t b = brightness < 0 ? 0 : brightness > 15 ? 15 : brightness;
  const bool ids_on = m && m->width == width;
  const QvWipeMaskLines* wipe = QvWipeMaskLinesGet();
  auto scaled = [b](uint8_t v) { return b >= 15 ? v : uint8_t(v * b / 15); };
  for (int32_t y = 0; y < kQvFrameLines; y++) {
    uint8_t* row = out + 3 * size_t(y) * size_t(width);
    const uint8_t* wide = canvas + 3 * size_t(y) * size_t(width);
    const uint8_t* line = game + 3 * size_t(y) * 256;
    uint8_t* ids = ids_on ? m->ids + size_t(y) * size_t(width) : nullptr;
    // 1. Brightness.
    if (b == 0 || (blank_bottom && y >= 211)) {
      memset(row, 0, 3 * size_t(width));
      continue;
    }
    if (b >= 15) memcpy(row, wide, 3 * size_t(width));
    else
      for (int32_t i = 0; i < 3 * width; i++) row[i] = scaled(wide[i]);
    // 2. The wipe's spans over the whole frame.
    if (wipe && wipe->marked[y]) {
      const int32_t e0 = wipe->left[y], e1 = wipe->right[y];
      int32_t s0 = Stretch(e0, width), s1 = Stretch(e1, width);
      if (s0 < 0) s0 = 0;
      if (s1 > width - 1) s1 = width - 1;
      for (int32_t x = s0; x <= s1; x++) {
        for (int i = 0; i < 3; i++) row[3 * x + i] = scaled(wipe->rgb[y][i]);
        if (ids) ids[x] = 0;
      }
      for (int32_t c = 0; c < 256; c++)
        if (c < e0 || c > e1) memcpy(row + 3 * (margin + c), line + 3 * c, 3);
      continue;
    }
    // 3. The view centred: the game frame over it.
    if (margin == centre) {
      memcpy(row + 3 * margin, line, 3 * 256);
      continue;
    }
    // 4. The view off centre: the field where it is, the overlays centred.
    // Which pixels are the field's is decided before anything moves; the
    // field's go first so that no overlay is overwritten by them.
    bool field[256];
    for (int32_t c = 0; c < 256; c++) {
      const uint8_t* g = line + 3 * c;
      const uint8_t* w = wide + 3 * (margin + c);
      field[c] = g[0] == scaled(w[0]) && g[1] == scaled(w[1]) && g[2] == scaled(w[2]) && (!ids || ids[margin + c]);
    }
    for (int32_t c = 0; c < 256; c++)
      if (field[c]) memcpy(row + 3 * (margin + c), line + 3 * c, 3);
    for (int32_t c = 0; c < 256; c++) {
      if (field[c]) continue;
      memcpy(row + 3 * (centre + c), line + 3 * c, 3);
      if (ids) ids[centre + c] = 0;
    }
  }
}

void QvRenderFrameFinishStep(void*, QvFieldPicture* p, uint8_t* out) {
  if (!p) return;
  QvRenderFrameFinish(out, p->wideCanvas, p->gameFrame, p->width, p->margin, p->centre, p->brightness,
                      p->blankBottom, p->motion);
}

void QvWideComposeTestReset() { g_sides = Sides{0, 0, 0, kQvWideNoLeft, kQvWideNoRight}; }
