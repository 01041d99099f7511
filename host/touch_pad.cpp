/*
 * Turns SDL finger events into a button mask and draws the matching controller. Events are
 * hit-tested against a layout rebuilt from the view size and options, and the results land in
 * g_pad as one mask per finger plus a mask for the current frame. Input reads both combined.
 * Drawing takes two steps: prepare copies layout, opacity and pressed state into g_view, then draw
 * scales that snapshot into shapes and passes them to the installed hooks. The two fill functions
 * at the end connect these paths to the input and redraw tables.
 */
#include "host/touch_pad.h"

#include <SDL.h>

#include <cmath>

#include "host/input.h"
#include "host/options.h"
#include "host/video_redraw.h"

namespace {

// Starts with a non-zero view, so layout and hit tests work before the first QvTouchSetViewSize.
QvTouchPad MakePad() {
  QvTouchPad p{};
  p.viewWidth = kQvTouchDefaultWidth;
  p.viewHeight = kQvTouchDefaultHeight;
  return p;
}

QvTouchPad g_pad = MakePad();
QvTouchDrawHooks g_draw{};
QvTouchView g_view{};  // the present's snapshot between its prepare and draw slots

// Every bit but 31. Stored masks are ANDed with it, so MENU leaves QvTouchEvent only through its
// return value and never counts as a held button.
constexpr int32_t kNotMenu = 0x7FFFFFFF;

}  // namespace

QvTouchPad* QvTouchPadGet() { return &g_pad; }

int QvTouchEnabled(int flag) { return QvOptionsGet()->virtual_pad && flag == 0 ? 1 : 0; }

// A tap whose down and up both arrive before the next clear has no active finger left, but its
// bits are still in frameMask.
int32_t QvTouchMask() {
  int32_t mask = g_pad.frameMask;
  for (const QvTouchFinger& f : g_pad.fingers)
    if (f.active) mask |= f.mask;
  return mask;
}

// Finger masks stay, so a button still held down keeps reading as pressed after the clear.
void QvTouchMaskClear() { g_pad.frameMask = 0; }

// Slots are emptied even for fingers still on the glass. Their later motion finds no slot and is
// ignored until they touch down again.
void QvTouchReset() {
  for (QvTouchFinger& f : g_pad.fingers) f = QvTouchFinger{};
  g_pad.frameMask = 0;
}

// A rejected size leaves the last good one in place, which keeps the layout usable and the
// divisors in QvTouchShapes positive.
void QvTouchSetViewSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  g_pad.viewWidth = width;
  g_pad.viewHeight = height;
}

static QvTouchButton Button(int32_t kind, float cx, float cy, float w, float h, const char* label, int32_t mask) {
  return QvTouchButton{kind, cx, cy, w, h, label, mask, 0};
}

// Sizes scale with S, the view's short side times the size option, while margins follow each side
// of the view. At 1280 x 720 and 100 percent S is 720, so a face button is 108 wide and the d-pad
// 302.4. The order is fixed: QvTouchHitTest takes entry 0 as the d-pad and entry 9 as MENU.
int QvTouchLayoutFor(int32_t width, int32_t height, int32_t size, QvTouchButton* out) {
  if (!out) return 0;
  const float W = float(width), H = float(height);
  const float S = (W < H ? W : H) * float(QvOptionsClamp(size, 50, 150)) / 100.0f;
  const float mx = 0.04f * W, my = 0.05f * H;
  // 0.21 S is the d-pad's radius and also the diamond's reach (0.135 + 0.075), so both rest on the
  // bottom margin. At 1280 x 720 and 100 percent: 720 - 36 - 151.2 = 532.8.
  const float row = H - my - 0.21f * S;             // the d-pad's and the diamond's middle
  const float c = W - mx - 0.135f * S - 0.075f * S;  // the diamond's centre
  const float face = 0.15f * S;
  out[0] = Button(kQvTouchDpad, mx + 0.21f * S, row, 0.42f * S, 0.42f * S, "", 0);
  out[1] = Button(kQvTouchCircle, c + 0.135f * S, row, face, face, "A", 0x10);
  out[2] = Button(kQvTouchCircle, c, row + 0.135f * S, face, face, "B", 0x20);
  out[3] = Button(kQvTouchCircle, c, row - 0.135f * S, face, face, "X", 0x40);
  out[4] = Button(kQvTouchCircle, c - 0.135f * S, row, face, face, "Y", 0x80);
  out[5] = Button(kQvTouchRect, mx + 0.12f * S, my + 0.045f * S, 0.24f * S, 0.09f * S, "L", 0x100);
  out[6] = Button(kQvTouchRect, W - mx - 0.12f * S, my + 0.045f * S, 0.24f * S, 0.09f * S, "R", 0x200);
  out[7] = Button(kQvTouchRect, mx + 0.12f * S, my + 0.185f * S, 0.2f * S, 0.07f * S, "SELECT", 0x400);
  out[8] = Button(kQvTouchRect, W - mx - 0.12f * S, my + 0.185f * S, 0.2f * S, 0.07f * S, "START", 0x800);
  out[9] = Button(kQvTouchRect, mx + 0.12f * S, my + 0.31f * S, 0.16f * S, 0.06f * S, "MENU", kQvTouchMenu);
  return kQvTouchButtons;
}

int QvTouchLayout(QvTouchButton* out) {
  return QvTouchLayoutFor(g_pad.viewWidth, g_pad.viewHeight, QvOptionsGet()->size, out);
}

// 0.4142 is about tan 22.5 degrees, the edge between a straight and a diagonal sector. An offset
// of (10, 3) gives right only, since 3 is below 4.142; (10, -5) passes both tests and gives right
// and up, 0x9.
int32_t QvTouchDpadDir(float dx, float dy, float radius) {
  const float dead = 0.18f * radius;
  if (dx * dx + dy * dy < dead * dead) return 0;
  const float ax = std::fabs(dx), ay = std::fabs(dy);
  int32_t dirs = 0;
  if (ax > 0.4142f * ay) dirs |= dx > 0 ? 0x8 : 0x4;
  if (ay > 0.4142f * ax) dirs |= dy > 0 ? 0x2 : 0x1;
  return dirs;
}

// Circles reach 1.2 times their radius, so a 108 wide button answers up to 64.8 from its centre.
// Rectangles grow more in height (1.3) than in width (1.15), as they are flat.
static int Holds(const QvTouchButton& b, float x, float y) {
  if (b.kind == kQvTouchCircle) {
    const float reach = b.width / 2 * 1.2f;
    const float dx = x - b.cx, dy = y - b.cy;
    return reach * reach >= dx * dx + dy * dy;
  }
  return std::fabs(x - b.cx) <= b.width / 2 * 1.15f && std::fabs(y - b.cy) <= b.height / 2 * 1.3f;
}

int32_t QvTouchHitTest(float x, float y, int held, int* outHeld) {
  QvTouchButton b[kQvTouchButtons];
  QvTouchLayout(b);
  const float dx = x - b[0].cx, dy = y - b[0].cy;
  const float r = b[0].width / 2;
  const float grab = 1.25f * r;
  // The grab radius matters only for a new touch. A finger already holding the d-pad steers at any
  // distance, and one that came down elsewhere never takes hold by sliding over it.
  if (held == 1 || (held == -1 && dx * dx + dy * dy <= grab * grab)) {
    if (outHeld) *outHeld = 1;
    return QvTouchDpadDir(dx, dy, r);
  }
  if (outHeld) *outHeld = 0;
  // Sliding onto MENU does nothing: only a new touch opens the overlay.
  const int last = held == -1 ? 9 : 8;
  int32_t mask = 0;
  for (int i = 1; i <= last; i++)
    if (Holds(b[i], x, y)) mask |= b[i].mask;
  return mask;
}

static QvTouchFinger* FingerOf(int64_t id) {
  for (QvTouchFinger& f : g_pad.fingers)
    if (f.active && f.id == id) return &f;
  return nullptr;
}

// SDL gives finger positions as fractions of the window, so 0.5 across a 1280 wide view becomes
// 640.
int32_t QvTouchEvent(const SDL_Event* e) {
  if (!e) return 0;
  if (e->type != SDL_FINGERDOWN && e->type != SDL_FINGERUP && e->type != SDL_FINGERMOTION) return 0;
  const float x = e->tfinger.x * float(g_pad.viewWidth);
  const float y = e->tfinger.y * float(g_pad.viewHeight);
  const int64_t id = int64_t(e->tfinger.fingerId);
  QvTouchFinger* f = FingerOf(id);
  if (e->type == SDL_FINGERUP) {
    // Only the slot is released. frameMask keeps the bits from the touch down until it is cleared.
    if (f) f->active = 0;
    return 0;
  }
  if (e->type == SDL_FINGERMOTION) {
    // The held value fixed at touch down is passed back in, so sliding can change the buttons but
    // not whether the finger steers the d-pad. Motion does not add to frameMask.
    if (f) f->mask = QvTouchHitTest(x, y, f->held, nullptr) & kNotMenu;
    return 0;
  }
  int held = 0;
  const int32_t hit = QvTouchHitTest(x, y, -1, &held);
  // A down whose id is already tracked reuses that slot, so one id never fills two.
  if (!f) {
    for (QvTouchFinger& s : g_pad.fingers) {
      if (!s.active) {
        f = &s;
        break;
      }
    }
  }
  // With all ten slots busy the touch counts for this frame only.
  if (f) *f = QvTouchFinger{id, 1, held, hit & kNotMenu};
  g_pad.frameMask |= hit & kNotMenu;
  return hit;
}

// Freezes what the drawing needs, so later events do not alter a prepared picture. MENU is not lit
// by a touch, because its bit is stripped before masks are stored.
void QvTouchDrawPrepare(QvTouchView* out) {
  if (!out) return;
  *out = QvTouchView{};
  out->count = QvTouchLayout(out->buttons);
  out->opacity = float(QvOptionsClamp(QvOptionsGet()->opacity, 10, 100)) / 100.0f;
  out->viewWidth = g_pad.viewWidth;
  out->viewHeight = g_pad.viewHeight;
  const int32_t mask = QvTouchMask();
  out->dpadDirs = mask & 0xF;
  for (int i = 0; i < out->count; i++) {
    QvTouchButton& b = out->buttons[i];
    // The d-pad's own mask is 0, so its pressed state has to come from the direction bits.
    b.pressed = b.kind == kQvTouchDpad ? (out->dpadDirs != 0) : ((mask & b.mask) != 0);
  }
}

namespace {

// Appends shapes up to the caller's room.
struct ShapeOut {
  QvTouchShape* out;
  int max;
  int n;
  // n goes on counting when the array is full, without writing; QvTouchShapes cuts the returned
  // count to max.
  void Put(const QvTouchShape& s) {
    if (n < max) out[n] = s;
    n++;
  }
};

struct Rgba {
  uint8_t r, g, b, a;
};

// Alphas are whole numbers: the product cut.
Rgba Colour(uint8_t r, uint8_t g, uint8_t b, int base, float opacity) {
  // The fraction is dropped: 255 at opacity 0.1 becomes 25.
  return Rgba{r, g, b, uint8_t(int(float(base) * opacity))};
}

QvTouchShape Circle(int32_t kind, float cx, float cy, float radius, int32_t segments, Rgba c, float thickness) {
  QvTouchShape s{};
  s.kind = kind;
  s.x0 = cx;
  s.y0 = cy;
  s.radius = radius;
  s.segments = segments;
  s.thickness = thickness;
  s.r = c.r, s.g = c.g, s.b = c.b, s.a = c.a;
  return s;
}

QvTouchShape Rect(int32_t kind, float x0, float y0, float x1, float y1, float rounding, Rgba c, float thickness) {
  QvTouchShape s{};
  s.kind = kind;
  s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
  s.rounding = rounding;
  s.thickness = thickness;
  s.r = c.r, s.g = c.g, s.b = c.b, s.a = c.a;
  return s;
}

QvTouchShape Text(float cx, float cy, const char* text, float fontSize, Rgba c) {
  QvTouchShape s{};
  s.kind = kQvTouchShapeText;
  s.x0 = cx;
  s.y0 = cy;
  s.text = text;
  s.fontSize = fontSize;
  s.r = c.r, s.g = c.g, s.b = c.b, s.a = c.a;
  return s;
}

}  // namespace

// Positions scale separately across and down, so a 1280 x 720 view on a 640 x 360 display halves
// both. The standard layout yields 10 shapes for the d-pad and 3 for each other button, 37 in all,
// within kQvTouchShapesMax.
int QvTouchShapes(const QvTouchView* view, float displayWidth, float displayHeight, QvTouchShape* out, int max) {
  if (!view || !out || max <= 0 || view->viewWidth <= 0 || view->viewHeight <= 0) return 0;
  ShapeOut o{out, max, 0};
  const float sx = displayWidth / float(view->viewWidth);
  const float sy = displayHeight / float(view->viewHeight);
  const float a = view->opacity;
  const Rgba idle = Colour(40, 40, 48, 170, a);
  const Rgba lit = Colour(230, 230, 240, 200, a);
  const Rgba edge = Colour(255, 255, 255, 220, a);
  const Rgba label = Colour(255, 255, 255, 255, a);
  const Rgba labelLit = Colour(20, 20, 24, 255, a);
  const int count = view->count < kQvTouchViewButtons ? view->count : kQvTouchViewButtons;
  for (int i = 0; i < count; i++) {
    const QvTouchButton& b = view->buttons[i];
    const float cx = b.cx * sx, cy = b.cy * sy;
    if (b.kind == kQvTouchDpad) {
      // Radii follow the horizontal scale (the two agree unless the display is stretched).
      const float t = b.width / 2 * sx;
      // Each arm is t/3 wide and runs from the rim to the edge of the central square, whose side
      // is 2t/3. With t = 150, k is 50 and half is 25.
      const float k = t / 3, half = t / 6;
      o.Put(Circle(kQvTouchShapeCircleFill, cx, cy, t, 48, Colour(40, 40, 48, 70, a), 0));
      o.Put(Rect(kQvTouchShapeRectFill, cx - k, cy - k, cx + k, cy + k, 0, Colour(40, 40, 48, 170, a), 0));
      struct Arm {
        int32_t dir;
        float x0, y0, x1, y1;
      };
      const Arm arms[4] = {
          {0x1, cx - half, cy - t, cx + half, cy - k},  // up
          {0x2, cx - half, cy + k, cx + half, cy + t},  // down
          {0x4, cx - t, cy - half, cx - k, cy + half},  // left
          {0x8, cx + k, cy - half, cx + t, cy + half},  // right
      };
      for (const Arm& arm : arms) {
        // Arms are lit from dpadDirs one by one, so a diagonal lights two.
        const Rgba fill = (view->dpadDirs & arm.dir) ? lit : idle;
        o.Put(Rect(kQvTouchShapeRectFill, arm.x0, arm.y0, arm.x1, arm.y1, t / 12, fill, 0));
        o.Put(Rect(kQvTouchShapeRectLine, arm.x0, arm.y0, arm.x1, arm.y1, t / 12, edge, 2));
      }
      continue;
    }
    const Rgba fill = b.pressed ? lit : idle;
    const Rgba text = b.pressed ? labelLit : label;
    if (b.kind == kQvTouchCircle) {
      const float radius = b.width / 2 * sx;
      o.Put(Circle(kQvTouchShapeCircleFill, cx, cy, radius, 40, fill, 0));
      o.Put(Circle(kQvTouchShapeCircleLine, cx, cy, radius, 40, edge, 2));
      o.Put(Text(cx, cy, b.label, 0.45f * 2 * radius, text));
    } else {
      const float hw = b.width / 2 * sx, hh = b.height / 2 * sy;
      // Rounding by half the height turns the short ends into half circles.
      o.Put(Rect(kQvTouchShapeRectFill, cx - hw, cy - hh, cx + hw, cy + hh, hh, fill, 0));
      o.Put(Rect(kQvTouchShapeRectLine, cx - hw, cy - hh, cx + hw, cy + hh, hh, edge, 2));
      o.Put(Text(cx, cy, b.label, hh, text));
    }
  }
  return o.n < max ? o.n : max;
}

void QvTouchDrawHooksSet(const QvTouchDrawHooks* hooks) { g_draw = hooks ? *hooks : QvTouchDrawHooks{}; }

// Once frameBegin succeeds there is no early return, so a begun frame reaches frameEnd when that
// slot is set. The shapes live on this stack; a hook must not keep the pointer it is given.
void QvTouchDraw(const QvTouchView* view, QvPresenter* p) {
  if (!view || view->count <= 0) return;
  if (!g_draw.ready || !g_draw.ready(g_draw.user) || !g_draw.frameBegin || !g_draw.shape) return;
  float dw = 0, dh = 0;
  if (!g_draw.frameBegin(g_draw.user, p, &dw, &dh)) return;
  QvTouchShape shapes[kQvTouchShapesMax];
  const int n = QvTouchShapes(view, dw, dh, shapes, kQvTouchShapesMax);
  for (int i = 0; i < n; i++) g_draw.shape(g_draw.user, &shapes[i]);
  if (g_draw.frameEnd) g_draw.frameEnd(g_draw.user, p);
}

static int InputEnabled(void*, int flag) { return QvTouchEnabled(flag); }
static void InputReset(void*) { QvTouchReset(); }
static int InputEvent(void*, const SDL_Event* e) { return QvTouchEvent(e); }
// Keeps bits 0 to 11, the directions and buttons up to START, which fit the 16-bit result.
static uint16_t InputMask(void*) { return uint16_t(QvTouchMask() & 0x0FFF); }

void QvTouchInputHooksFill(QvHostInputHooks* h) {
  if (!h) return;
  h->touchEnabled = InputEnabled;
  h->touchReset = InputReset;
  h->touchEvent = InputEvent;
  h->touchMask = InputMask;
}

static int RedrawActive(void*) { return QvHostInteractive() && QvInputTouchActive(); }
static void RedrawViewSize(void*, int32_t w, int32_t h) { QvTouchSetViewSize(w, h); }
// Must run before RedrawDraw in a present, which otherwise draws the previous snapshot, or nothing
// while g_view is still empty.
static void RedrawPrepare(void*) { QvTouchDrawPrepare(&g_view); }
static void RedrawDraw(void*, QvPresenter* p) { QvTouchDraw(&g_view, p); }

void QvTouchRedrawHooksFill(QvVideoRedrawHooks* h) {
  if (!h) return;
  h->touchActive = RedrawActive;
  h->touchSetViewSize = RedrawViewSize;
  h->touchDrawPrepare = RedrawPrepare;
  h->touchDraw = RedrawDraw;
}

// Options are left alone, so a test that changed size, opacity or virtual_pad has to restore them
// itself.
void QvTouchTestReset() {
  g_pad = MakePad();
  g_draw = QvTouchDrawHooks{};
  g_view = QvTouchView{};
}
