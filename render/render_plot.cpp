#include "render/render_plot.h"

#include <cstdlib>

#include "render/motion_record.h"

static QvPlotState g_plot{256, 0, nullptr, 0, 0, -1, -1, 0, nullptr, nullptr, nullptr, nullptr};

QvPlotState* QvRenderPlotState() { return &g_plot; }

void QvRenderPlotReset() { g_plot = QvPlotState{256, 0, nullptr, 0, 0, -1, -1, 0, nullptr, nullptr, nullptr, nullptr}; }

void QvRenderPlotSliverSet(const uint8_t* mask, int32_t left, int32_t top) {
  g_plot.sliverMask = mask;
  g_plot.sliverLeft = left;
  g_plot.sliverTop = top;
}

QvSpritePlanes* QvRenderSpritePlanes() {
  // Kept for the run: 1.2 MB that every field frame reuses.
  static QvSpritePlanes* planes;
  if (!planes) planes = static_cast<QvSpritePlanes*>(calloc(1, sizeof(QvSpritePlanes)));
  return planes;
}

void QvRenderPlot(uint8_t* target, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  const QvPlotState& p = g_plot;
  if (p.sliverMask) {
    int32_t dx = x - p.sliverLeft, dy = y - p.sliverTop;
    if (dx >= 0 && dx < 16 && dy >= 0 && dy < 16 && !(p.sliverMask[dy] & (1 << (dx >> 3)))) return;
  }
  if (!target || x < 0 || x >= p.frameWidth || y < 0 || y >= kQvFrameLines) return;
  size_t at = size_t(y) * size_t(p.frameWidth) + size_t(x);
  bool blended = false;
  QvSpritePlanes* sp = p.planes;
  if (p.priority >= 0 && p.priority <= 3 && sp && sp->on && sp->width == p.frameWidth) {
    sp->blended[at] = 0;
    if (p.priority >= sp->subPriority[at] && p.priority < sp->mainPriority[at]) {
      const uint8_t* c = sp->colour + 3 * at;
      r = QvColourMaths(c[0], r, sp->subtract, sp->half);
      g = QvColourMaths(c[1], g, sp->subtract, sp->half);
      b = QvColourMaths(c[2], b, sp->subtract, sp->half);
      sp->blended[at] = 1;
      sp->blendedHit = 1;
      blended = true;
    }
  }
  uint8_t* px = target + 3 * at;
  px[0] = r;
  px[1] = g;
  px[2] = b;
  if (p.priorityMap && p.frameWidth == 256 && p.priority >= 0 && p.priority <= 3)
    p.priorityMap[at] = uint8_t(p.priority);
  if (p.mathMask) p.mathMask[at] = uint8_t(p.palette < 0 || blended ? 255 : p.palette);
  if (QvMotionRecord* m = p.motion) {
    if (x < m->width) m->ids[size_t(y) * size_t(m->width) + size_t(x)] = uint8_t(p.pixelId);
    QvMotionPixelAppend(m, x, y, r, g, b, p.pixelId, 0, uint8_t(p.palette >= 0 && p.palette <= 7 ? p.palette : 255));
  }
}
