/*
 * Holds the one plot state that QvRenderPlot hands to the inline writer, so what callers set there
 * governs every later plot until it is changed or reset.
 */
#include "render/render_plot.h"

#include <cstdlib>

#include "render/motion_record.h"

static QvPlotState g_plot{256, 0, nullptr, 0, 0, -1, -1, 0, nullptr, nullptr, nullptr, nullptr, 0};

QvPlotState* QvRenderPlotState() { return &g_plot; }

void QvRenderPlotReset() { g_plot = QvPlotState{256, 0, nullptr, 0, 0, -1, -1, 0, nullptr, nullptr, nullptr, nullptr, 0}; }

void QvRenderPlotSliverSet(const uint8_t* mask, int32_t left, int32_t top) {
  g_plot.sliverMask = mask;
  g_plot.sliverLeft = left;
  g_plot.sliverTop = top;
}

QvSpritePlanes* QvRenderSpritePlanes() {
  // Kept for the run: 1.2 MB that every field frame reuses.
  static QvSpritePlanes* planes;
  // calloc leaves on at 0, so fresh planes blend nothing; after a failed allocation the next call
  // tries again.
  if (!planes) planes = static_cast<QvSpritePlanes*>(calloc(1, sizeof(QvSpritePlanes)));
  return planes;
}

void QvRenderPlot(uint8_t* target, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  QvRenderPlotWith(g_plot, target, x, y, r, g, b);
}
