#include "host/video_geometry.h"

#include <cmath>

#include "host/options.h"

static int32_t g_view_w = 0, g_view_h = 0;
static int32_t g_overscan_bottom = 0;

// Rounding as the picture code does it: add a half and cut.
static int32_t Round(double v) { return int32_t(v + 0.5); }

double QvVideoPixelAspect(const QvOptions* o) { return o && o->aspect == 1 ? 7.0 / 6.0 : 1.0; }

void QvHostWindowSizeFor(const QvOptions* o, int32_t frame_width, int32_t* width, int32_t* height) {
  int32_t s = o && o->window_scale > 1 ? o->window_scale : 1;
  if (height) *height = s * kQvVideoLines;
  if (width) *width = Round(double(s) * frame_width * QvVideoPixelAspect(o));
}

int32_t QvHostDisplayFillFor(const QvOptions* o, int interactive, int32_t view_w, int32_t view_h, int32_t* width,
                             int32_t* lines) {
  if (!o || !interactive || o->widescreen != 4 || view_w < kQvVideoMinWidth || view_h < kQvVideoLines) return 0;
  int32_t n = view_h / kQvVideoLines;
  while (n > 1 && view_w / n < kQvVideoMinWidth) n--;
  int32_t w = (view_w / n) & ~1;
  if (w > kQvVideoMaxWidth) w = kQvVideoMaxWidth;
  if (width) *width = w;
  if (lines) *lines = view_h / n;
  return n;
}

// Integer scale (and the overscan's fallback): the largest whole factor whose
// width fits, centred.
static QvVideoRect IntegerRect(int32_t W, int32_t H, double m) {
  int32_t n = 1;
  for (int32_t k = H / kQvVideoLines; k >= 1; k--) {
    if (Round(k * m) <= W) {
      n = k;
      break;
    }
  }
  int32_t height = kQvVideoLines * n;
  int32_t width = Round(kQvVideoLines * n * m / kQvVideoLines);
  return {(W - width) / 2, (H - height) / 2, width, height};
}

QvVideoRect QvVideoDestRectFor(const QvVideoGeometryIn* in, int32_t* overscan_bottom) {
  if (overscan_bottom) *overscan_bottom = 0;
  if (!in) return {0, 0, 0, 0};
  int32_t W = in->drawW, H = in->drawH, f = in->frameWidth;
  double a = in->aspect == 1 ? 7.0 / 6.0 : 1.0;
  double m = f * a;
  if (in->displayN > 0) {
    int32_t n = in->displayN, w = in->displayWidth, l = in->displayLines;
    return {(W - n * w) / 2, (H - n * l) / 2, n * w, n * l};
  }
  switch (in->scale) {
    case 2: return {0, 0, W, H};
    case 3:
      if (H > kQvVideoLines) {
        int32_t n = (H + kQvVideoLines - 1) / kQvVideoLines;
        int32_t l = H / n;
        int32_t cut = kQvVideoLines - l;
        int32_t bottom = cut < kQvOverscanBottomMax ? cut : kQvOverscanBottomMax;
        int32_t top = cut - bottom;
        int32_t c = int32_t(W / (n * a));
        if (c > f) c = f;
        c -= (f - c) & 1;  // crop the same number of columns on both sides
        if (top <= kQvOverscanTopMax && c >= kQvVideoMinWidth) {
          int32_t x = int32_t(std::floor((W - c * n * a) / 2 - ((f - c) / 2) * n * a + 0.5));
          if (overscan_bottom) *overscan_bottom = bottom;
          return {x, (H % n) / 2 - top * n, Round(f * n * a), n * kQvVideoLines};
        }
      }
      return IntegerRect(W, H, m);
    case 1: return IntegerRect(W, H, m);
    default: {
      int32_t height = Round(W * double(kQvVideoLines) / m), width = W;
      if (height > H) {
        height = H;
        width = Round(H * m / kQvVideoLines);
      }
      return {(W - width) / 2, (H - height) / 2, width, height};
    }
  }
}

void QvHostWindowSize(int32_t* width, int32_t* height) {
  QvHostWindowSizeFor(QvOptionsGet(), QvHostFrameWidth(), width, height);
}

int32_t QvHostDisplayFill(int32_t* width, int32_t* lines) {
  return QvHostDisplayFillFor(QvOptionsGet(), QvHostInteractive(), g_view_w, g_view_h, width, lines);
}

int32_t QvHostDisplayLines() {
  int32_t lines = 0;
  return QvHostDisplayFill(nullptr, &lines) > 0 ? lines : kQvVideoLines;
}

void QvVideoDestRect(const QvPresenter* p, QvVideoRect* out) {
  int32_t W = 0, H = 0;
  if (p) QvPresenterDrawableSize(p, &W, &H);
  if (W <= 0 || H <= 0) W = kQvVideoMinWidth, H = kQvVideoLines;
  g_view_w = W;
  g_view_h = H;
  const QvOptions* o = QvOptionsGet();
  QvVideoGeometryIn in{};
  in.drawW = W;
  in.drawH = H;
  in.frameWidth = QvHostFrameWidth();
  in.scale = o->scale;
  in.aspect = o->aspect;
  in.displayN = QvHostDisplayFill(&in.displayWidth, &in.displayLines);
  QvVideoRect r = QvVideoDestRectFor(&in, &g_overscan_bottom);
  if (out) *out = r;
}

int32_t QvVideoOverscanBottom() { return g_overscan_bottom; }

void QvVideoViewSize(int32_t* width, int32_t* height) {
  if (width) *width = g_view_w;
  if (height) *height = g_view_h;
}

void QvVideoViewSizeSet(int32_t width, int32_t height) {
  g_view_w = width;
  g_view_h = height;
}

void QvVideoGeometryTestReset() {
  g_view_w = g_view_h = 0;
  g_overscan_bottom = 0;
}
