// The on-screen touch pad: a console controller drawn over the picture (a
// d-pad, A B X Y, L and R, SELECT and START, and MENU for the options
// overlay). Up to ten fingers are tracked; a finger that lands on the d-pad
// keeps steering it wherever it slides; every hit area is a little larger
// than its drawing. The layout follows the view size and the size option and
// is worked out afresh at every use; the drawing follows the opacity option.
// Process-wide state, main thread only.
//
// Touch masks: bit 0 up, 1 down, 2 left, 3 right, 4 A, 5 B, 6 X, 7 Y, 8 L,
// 9 R, 10 SELECT, 11 START, 31 MENU (so a mask with MENU is negative).
#pragma once

#include <cstdint>

union SDL_Event;
struct QvPresenter;
struct QvHostInputHooks;
struct QvVideoRedrawHooks;

inline constexpr int kQvTouchFingers = 10;
inline constexpr int kQvTouchButtons = 10;     // the laid-out buttons
inline constexpr int kQvTouchViewButtons = 12;  // room in a draw snapshot
inline constexpr int32_t kQvTouchMenu = INT32_MIN;  // bit 31
inline constexpr int32_t kQvTouchDefaultWidth = 1280;
inline constexpr int32_t kQvTouchDefaultHeight = 720;

// Button kinds.
inline constexpr int32_t kQvTouchCircle = 0;
inline constexpr int32_t kQvTouchRect = 1;  // rounded rectangle
inline constexpr int32_t kQvTouchDpad = 2;

struct QvTouchFinger {
  int64_t id;      // SDL's finger id
  int32_t active;
  int32_t held;    // 1: the finger came down on the d-pad
  int32_t mask;    // the buttons it presses now (never MENU)
};

struct QvTouchPad {
  QvTouchFinger fingers[kQvTouchFingers];
  int32_t frameMask;  // finger-down hits since the last clear: a tap within one frame still counts
  int32_t viewWidth, viewHeight;
};

// One laid-out button: centre and size in view pixels (y grows downwards).
struct QvTouchButton {
  int32_t kind;
  float cx, cy, width, height;
  const char* label;  // "" for the d-pad
  int32_t mask;       // 0 for the d-pad (its directions)
  int32_t pressed;    // set only in a draw snapshot
};

// The draw snapshot.
struct QvTouchView {
  QvTouchButton buttons[kQvTouchViewButtons];
  int32_t count;
  float opacity;  // 0.1-1.0
  int32_t viewWidth, viewHeight;
  int32_t dpadDirs;  // the combined mask & 0xF
};

// The pad's record (tests read and fill it).
QvTouchPad* QvTouchPadGet();

// 1 when virtual_pad is on and flag is 0 (the controller-in-use flag, or 0).
int QvTouchEnabled(int flag);
// SDL_FINGERDOWN / UP / MOTION; for a finger down the new touch's hit mask
// (negative when it hit MENU), else 0. Other events return 0 and change nothing.
int32_t QvTouchEvent(const SDL_Event* e);
// The frame mask OR every active finger's mask.
int32_t QvTouchMask();
// Clears the frame mask only (before each event pump).
void QvTouchMaskClear();
// Releases every finger and clears the frame mask.
void QvTouchReset();
// Ignored unless both are positive.
void QvTouchSetViewSize(int32_t width, int32_t height);

// The ten buttons for a view and a size option (percent, held to 50-150);
// returns 10. QvTouchLayout uses the pad's view size and the options.
int QvTouchLayoutFor(int32_t width, int32_t height, int32_t size, QvTouchButton* out);
int QvTouchLayout(QvTouchButton* out);
// The hit mask at a view point. held: 1 a finger holding the d-pad, -1 a new
// touch, 0 a finger not on the d-pad; *outHeld (may be null) tells whether
// the point steers the d-pad. MENU is tested for a new touch only.
int32_t QvTouchHitTest(float x, float y, int held, int* outHeld);
// The d-pad's direction bits for an offset from its centre and its radius:
// none in the dead centre, else one of eight 45-degree sectors.
int32_t QvTouchDpadDir(float dx, float dy, float radius);

// What the drawing is made of, in Dear ImGui's display coordinates.
inline constexpr int32_t kQvTouchShapeCircleFill = 0;
inline constexpr int32_t kQvTouchShapeCircleLine = 1;
inline constexpr int32_t kQvTouchShapeRectFill = 2;
inline constexpr int32_t kQvTouchShapeRectLine = 3;
inline constexpr int32_t kQvTouchShapeText = 4;

struct QvTouchShape {
  int32_t kind;
  float x0, y0, x1, y1;  // a rectangle's corners; a circle's or a label's centre in x0, y0
  float radius;          // circles
  float rounding;        // rectangles
  float thickness;       // outlines
  int32_t segments;      // circles
  uint8_t r, g, b, a;
  const char* text;      // labels, centred at x0, y0
  float fontSize;
};
inline constexpr int kQvTouchShapesMax = 64;

// Builds the snapshot from the pad, the layout and the options.
void QvTouchDrawPrepare(QvTouchView* out);
// The snapshot's shapes scaled from its view size to the display size, in
// drawing order; returns the count (at most max).
int QvTouchShapes(const QvTouchView* view, float displayWidth, float displayHeight, QvTouchShape* out, int max);

// What the options overlay lends the drawing: its Dear ImGui context exists
// (QvOverlayReady), a frame begun on the presenter's renderer backend without
// the overlay's window (1 and the display size; 0: none), a shape put on the
// foreground draw list, and the frame rendered and submitted (QvOverlayRender).
struct QvTouchDrawHooks {
  void* user;
  int (*ready)(void* user);
  int (*frameBegin)(void* user, QvPresenter* p, float* displayWidth, float* displayHeight);
  void (*shape)(void* user, const QvTouchShape* s);
  void (*frameEnd)(void* user, QvPresenter* p);
};
// Copies the slots (null clears them).
void QvTouchDrawHooksSet(const QvTouchDrawHooks* hooks);
// Draws the snapshot: only when the overlay is ready and it holds buttons.
void QvTouchDraw(const QvTouchView* view, QvPresenter* p);

// The pad's slots in the input's table (touchEnabled, touchReset,
// touchEvent, touchMask) and in the present's table (touchActive,
// touchSetViewSize, touchDrawPrepare, touchDraw); the others stay as they are.
void QvTouchInputHooksFill(QvHostInputHooks* h);
void QvTouchRedrawHooksFill(QvVideoRedrawHooks* h);

// Test-only: no fingers, the default view size, no draw slots.
void QvTouchTestReset();
