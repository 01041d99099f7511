#include "render/wide_compose.h"

#include <cstring>

#include "field/field_scene.h"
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
    const bool blend = pic && (E & kQvWideBg3) && sp;
    int32_t bg2x = 0, bg2y = 0, bg3x = 0, bg3y = 0;
    QvSceneLayerOffsets(s, &bg2x, &bg2y, &bg3x, &bg3y);
    lo = pic ? fs->boundsLeft : L;
    hi = pic ? fs->boundsRight : R;
    // 2. The columns outside the view past the bounds.
    for (int32_t y = 0; y < kQvFrameLines; y++) {
      const int32_t wy = p->cameraY + y;
      for (int32_t c = 0; c < width; c++) {
        if (c == margin) c += 256;
        if (c >= width) break;
        const int64_t wx64 = int64_t(p->cameraX) + c;
        if (wx64 >= lo && wx64 < hi) continue;
        const int32_t wx = int32_t(wx64);
        uint8_t* px = canvas + 3 * (size_t(y) * size_t(width) + size_t(c));
        uint8_t spare_id = 0, spare_kind = 0;
        size_t at = size_t(y) * size_t(ids_on ? m->width : 0) + size_t(c);
        uint8_t& id = ids_on ? m->ids[at] : spare_id;
        uint8_t& kind = ids_on ? m->kinds[at] : spare_kind;
        bool hit = false;
        if (pic) {
          uint8_t rgb[3];
          int32_t sm = QvWideExtSample(pic, wx, wy, bg2x, bg2y, !(E & kQvWideBg2), rgb);
          if (sm) {
            hit = true;
            if (pic->uniform && !bounded) continue;
            uint8_t lrgb[3];
            int32_t layer = E ? QvWideLayerPixel(sp, E, wx, wy, bg2x, bg2y, bg3x, bg3y, lrgb) : 0;
            if (layer) {
              memcpy(px, lrgb, 3);
              id = LayerId(layer);
            } else if ((id & 0x7F) < 8 || (!(sm & 9) && id < 128)) {
              memcpy(px, rgb, 3);
              if (blend) QvWideBg3Blend(sp, wx, wy, bg3x, bg3y, px);
              id = 0;
              kind = sm == 8 ? 2 : 1;
            }
          }
        }
        if (hit || !bounded) continue;
        const bool left = wx64 < lo;
        const int32_t layers = left ? left_layers : right_layers;
        const bool beyond = left ? (g_sides.limitBits & 1) && wx < g_sides.leftLimit
                                 : (g_sides.limitBits & 2) && wx >= g_sides.rightLimit;
        if (layers && !beyond) {
          int32_t layer = QvWideLayerPixel(sp, layers, wx, wy, bg2x, bg2y, bg3x, bg3y, px);
          id = LayerId(layer);
        } else if (pic && QvWideExtInside(pic, wx)) {
          int32_t layer = QvWideLayerPixel(sp, kQvWideBg2, wx, wy, bg2x, bg2y, bg3x, bg3y, px);
          id = 0;
          kind = layer ? 2 : 0;
        } else {
          memset(px, 0, 3);
          id = 2;
        }
      }
    }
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
