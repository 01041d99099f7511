#include "host/video_geometry.h"

#include <SDL.h>

#include "host/options.h"

static int32_t g_view_w = 0, g_view_h = 0;
static int32_t g_overscan_bottom = 0;

// The pixel aspect as the fraction num / den (7/6 with 4:3 pixels), so that
// every size is worked out exactly: a value that lands on a half (302 x 224 /
// (256 x 7/6) is 226.5) rounds the same way whatever the floating point.
namespace {
struct Aspect {
  int64_t num, den;
};
}  // namespace

static Aspect AspectOf(int32_t aspect) { return aspect == 1 ? Aspect{7, 6} : Aspect{1, 1}; }

// floor(n / d) for d > 0.
static int64_t FloorDiv(int64_t n, int64_t d) {
  int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

// round(n / d) for d > 0, as the picture code does it: add a half and cut.
static int32_t RoundDiv(int64_t n, int64_t d) { return int32_t(FloorDiv(2 * n + d, 2 * d)); }

double QvVideoPixelAspect(const QvOptions* o) { return o && o->aspect == 1 ? 7.0 / 6.0 : 1.0; }

void QvHostWindowSizeFor(const QvOptions* o, int32_t frame_width, int32_t* width, int32_t* height) {
  QvHostWindowSizeFitFor(o, frame_width, 0, 0, width, height);
}

void QvHostWindowSizeFitFor(const QvOptions* o, int32_t frame_width, int32_t max_width, int32_t max_height,
                            int32_t* width, int32_t* height) {
  int32_t s = o && o->window_scale > 1 ? o->window_scale : 1;
  const Aspect a = AspectOf(o ? o->aspect : 0);
  auto w = [&](int32_t k) { return RoundDiv(int64_t(k) * frame_width * a.num, a.den); };
  // A window larger than the display would hang off its edges: the scale
  // steps down to the largest that fits (the stored setting stays).
  while (s > 1 && ((max_width > 0 && w(s) > max_width) || (max_height > 0 && s * kQvVideoLines > max_height))) s--;
  if (height) *height = s * kQvVideoLines;
  if (width) *width = w(s);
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
// width (round(n x f x a)) fits, centred.
static QvVideoRect IntegerRect(int32_t W, int32_t H, int32_t f, Aspect a) {
  int32_t n = 1;
  for (int32_t k = H / kQvVideoLines; k >= 1; k--) {
    if (RoundDiv(int64_t(k) * f * a.num, a.den) <= W) {
      n = k;
      break;
    }
  }
  int32_t height = kQvVideoLines * n;
  int32_t width = RoundDiv(int64_t(n) * f * a.num, a.den);
  return {(W - width) / 2, (H - height) / 2, width, height};
}

QvVideoRect QvVideoDestRectFor(const QvVideoGeometryIn* in, int32_t* overscan_bottom) {
  if (overscan_bottom) *overscan_bottom = 0;
  if (!in) return {0, 0, 0, 0};
  int32_t W = in->drawW, H = in->drawH, f = in->frameWidth;
  if (in->displayN > 0) {
    int32_t n = in->displayN, w = in->displayWidth, l = in->displayLines;
    return {(W - n * w) / 2, (H - n * l) / 2, n * w, n * l};
  }
  if (f <= 0) return {0, 0, 0, 0};  // no picture to place (the fit would divide by zero)
  const Aspect a = AspectOf(in->aspect);
  switch (in->scale) {
    case 2: return {0, 0, W, H};
    case 3:
      if (H > kQvVideoLines) {
        int32_t n = (H + kQvVideoLines - 1) / kQvVideoLines;
        int32_t l = H / n;
        int32_t cut = kQvVideoLines - l;
        int32_t bottom = cut < kQvOverscanBottomMax ? cut : kQvOverscanBottomMax;
        int32_t top = cut - bottom;
        // c = trunc(W / (n a)), at most f.
        int64_t cw = int64_t(W) * a.den / (int64_t(n) * a.num);
        int32_t c = cw > f ? f : int32_t(cw);
        c -= (f - c) & 1;  // crop the same number of columns on both sides
        if (top <= kQvOverscanTopMax && c >= kQvVideoMinWidth) {
          // x = floor((W - c n a) / 2 - ((f - c) / 2) n a + 1/2), over 2 den.
          const int64_t na = int64_t(n) * a.num;
          int32_t x = int32_t(FloorDiv(a.den * W - c * na - (f - c) / 2 * 2 * na + a.den, 2 * a.den));
          if (overscan_bottom) *overscan_bottom = bottom;
          return {x, (H % n) / 2 - top * n, RoundDiv(int64_t(f) * na, a.den), n * kQvVideoLines};
        }
      }
      return IntegerRect(W, H, f, a);
    case 1: return IntegerRect(W, H, f, a);
    default: {
      // height = round(W x 224 / (f a)); too tall: width = round(H x f a / 224).
      int32_t height = RoundDiv(int64_t(W) * kQvVideoLines * a.den, int64_t(f) * a.num), width = W;
      if (height > H) {
        height = H;
        width = RoundDiv(int64_t(H) * f * a.num, int64_t(kQvVideoLines) * a.den);
      }
      return {(W - width) / 2, (H - height) / 2, width, height};
    }
  }
}

void QvHostWindowSizeOn(int display, int32_t* width, int32_t* height) {
  SDL_Rect usable{};
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = SDL_Rect{};
  QvHostWindowSizeFitFor(QvOptionsGet(), QvHostFrameWidth(), usable.w, usable.h, width, height);
}

void QvHostWindowSize(int32_t* width, int32_t* height) { QvHostWindowSizeOn(0, width, height); }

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

void QvVideoOverscanBottomTestSet(int32_t lines) {
  g_overscan_bottom = lines < 0 ? 0 : lines > kQvOverscanBottomMax ? kQvOverscanBottomMax : lines;
}
