/*
 * Drives the on-screen touch pad from synthetic SDL finger events through to the shapes it draws.
 * The cases share global option, touch and input state, which the fixture resets around each one.
 * A press goes through the hit test into a finger slot and also into a frame mask, so QvTouchMask
 * reports the held fingers together with presses made since the last QvTouchMaskClear. Later
 * groups send the same events through the host event pump, then turn the state into a view
 * snapshot, shapes and hook calls. Positions come from the live layout, so a test must change the
 * view or size before it asks for a button.
 */
#include "host/touch_pad.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "host/event_pump.h"
#include "host/input.h"
#include "host/options.h"

namespace {

constexpr float kW = 1280, kH = 720;  // the default view; S = 720 at size 100

class TouchPad : public ::testing::Test {
 protected:
  // The options are reset first and then set, because the reset would overwrite them. Size and
  // opacity 100 make the scale factors 1, so expected numbers can be read straight from the layout
  // fractions.
  void SetUp() override {
    QvOptionsTestReset();
    QvOptionsGet()->size = 100;
    QvOptionsGet()->opacity = 100;
    QvOptionsGet()->virtual_pad = 1;
    QvTouchTestReset();
    QvInputTestReset();
    QvHostEventsTestReset();
  }
  void TearDown() override {
    QvInputTestReset();
    QvTouchTestReset();
    QvOptionsTestReset();
  }

  // A finger event at a point of the view, in SDL's normalised coordinates.
  static SDL_Event Finger(Uint32 type, int64_t id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = SDL_FingerID(id);
    // Dividing by the current view size undoes the scaling that the pad applies to normalised
    // input, so tests can aim in view units. At x = 640 in the default view this gives 0.5.
    e.tfinger.x = x / float(QvTouchPadGet()->viewWidth);
    e.tfinger.y = y / float(QvTouchPadGet()->viewHeight);
    return e;
  }
  static int32_t Down(int64_t id, float x, float y) {
    SDL_Event e = Finger(SDL_FINGERDOWN, id, x, y);
    return QvTouchEvent(&e);
  }
  static int32_t Move(int64_t id, float x, float y) {
    SDL_Event e = Finger(SDL_FINGERMOTION, id, x, y);
    return QvTouchEvent(&e);
  }
  static int32_t Up(int64_t id) {
    // A release is matched by finger id alone in these tests, so the position is left at zero.
    SDL_Event e = Finger(SDL_FINGERUP, id, 0, 0);
    return QvTouchEvent(&e);
  }
  // Computes the layout afresh on each call, from the current view size and options, and returns a
  // copy. Indexes follow the layout order: 0 d-pad, 1 A, 2 B, 3 X, 4 Y, 5 L, 6 R, 7 SELECT, 8
  // START, 9 MENU. The index is not checked, so it must stay below kQvTouchButtons.
  static QvTouchButton At(int i) {
    QvTouchButton b[kQvTouchButtons];
    QvTouchLayout(b);
    return b[i];
  }
};

// ---- Layout ----

TEST_F(TouchPad, LayoutPlacesEveryButtonWhereTheTableSays) {
  struct Case {
    const char* label;
    int32_t kind;
    float cx, cy, w, h;
    int32_t mask;
  };
  // 1,280 x 720 at size 100: S = 720, mx = 51.2, my = 36.
  const Case cases[kQvTouchButtons] = {
      {"", kQvTouchDpad, 202.4f, 532.8f, 302.4f, 302.4f, 0},
      {"A", kQvTouchCircle, 1174.8f, 532.8f, 108, 108, 0x10},
      {"B", kQvTouchCircle, 1077.6f, 630.0f, 108, 108, 0x20},
      {"X", kQvTouchCircle, 1077.6f, 435.6f, 108, 108, 0x40},
      {"Y", kQvTouchCircle, 980.4f, 532.8f, 108, 108, 0x80},
      {"L", kQvTouchRect, 137.6f, 68.4f, 172.8f, 64.8f, 0x100},
      {"R", kQvTouchRect, 1142.4f, 68.4f, 172.8f, 64.8f, 0x200},
      {"SELECT", kQvTouchRect, 137.6f, 169.2f, 144, 50.4f, 0x400},
      {"START", kQvTouchRect, 1142.4f, 169.2f, 144, 50.4f, 0x800},
      {"MENU", kQvTouchRect, 137.6f, 259.2f, 115.2f, 43.2f, kQvTouchMenu},
  };
  QvTouchButton b[kQvTouchButtons];
  ASSERT_EQ(QvTouchLayout(b), 10);
  for (int i = 0; i < kQvTouchButtons; i++) {
    const Case& c = cases[i];
    EXPECT_STREQ(b[i].label, c.label) << i;
    EXPECT_EQ(b[i].kind, c.kind) << i;
    EXPECT_NEAR(b[i].cx, c.cx, 1e-3) << i;
    EXPECT_NEAR(b[i].cy, c.cy, 1e-3) << i;
    EXPECT_NEAR(b[i].width, c.w, 1e-3) << i;
    EXPECT_NEAR(b[i].height, c.h, 1e-3) << i;
    EXPECT_EQ(b[i].mask, c.mask) << i;
    EXPECT_EQ(b[i].pressed, 0) << i;
  }
}

TEST_F(TouchPad, SizeOptionScalesTheShorterSideAndIsHeldToItsRange) {
  struct Case {
    int32_t size;
    float s;  // the d-pad's width is 0.42 S
  };
  // The last two rows lie outside 50-150 and are held to its ends: size 10 acts as 50 and gives S
  // = 360, size 400 acts as 150 and gives 1,080.
  const Case cases[] = {{50, 360}, {150, 1080}, {100, 720}, {10, 360}, {400, 1080}};
  for (const Case& c : cases) {
    QvTouchButton b[kQvTouchButtons];
    QvTouchLayoutFor(1280, 720, c.size, b);
    EXPECT_NEAR(b[0].width, 0.42f * c.s, 1e-3) << c.size;
    // Only the button grows with the size option, the margin stays at 51.2. At size 50 the centre
    // is 51.2 + 0.21 x 360 = 126.8.
    EXPECT_NEAR(b[0].cx, 51.2f + 0.21f * c.s, 1e-3) << c.size;
  }
  // A portrait view takes its width.
  QvTouchButton b[kQvTouchButtons];
  QvTouchLayoutFor(600, 1000, 100, b);
  EXPECT_NEAR(b[0].width, 0.42f * 600, 1e-3);
}

TEST_F(TouchPad, LayoutFollowsTheViewSizeAndIgnoresAnEmptyOne) {
  // One bad dimension rejects the whole call: neither the valid 500 nor the valid 800 is taken
  // over.
  QvTouchSetViewSize(0, 500);
  QvTouchSetViewSize(800, -1);
  EXPECT_EQ(QvTouchPadGet()->viewWidth, 1280);
  EXPECT_EQ(QvTouchPadGet()->viewHeight, 720);
  QvTouchSetViewSize(800, 600);
  // The margin is now 0.04 x 800 = 32 and S is 600, which puts the centre at 800 - 32 - 72 = 696.
  EXPECT_NEAR(At(6).cx, 800 - 32 - 0.12f * 600, 1e-3);  // R hugs the new right edge
  // The same normalised touch lands on R in the new view.
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 1;
  e.tfinger.x = At(6).cx / 800;
  e.tfinger.y = At(6).cy / 600;
  EXPECT_EQ(QvTouchEvent(&e), 0x200);
}

// ---- Hit test ----

TEST_F(TouchPad, EachButtonIsHitAtItsCentreAndWithinItsEnlargedShapeOnly) {
  // Starts at 1 because the d-pad has its own grab distance and direction rules, tested further
  // down.
  for (int i = 1; i < kQvTouchButtons; i++) {
    const QvTouchButton b = At(i);
    // Starts at a value the hit test does not return, so the check for 0 proves that it was
    // written and not just left alone.
    int held = -5;
    EXPECT_EQ(QvTouchHitTest(b.cx, b.cy, -1, &held), b.mask) << b.label;
    EXPECT_EQ(held, 0) << b.label;
    // The enlarged edges: circles 1.2 x the radius, rectangles 1.15 x the
    // half-width and 1.3 x the half-height. Probes go away from the screen's
    // middle, where no neighbour lies.
    const float side = b.cx < kW / 2 ? -1.0f : 1.0f;
    if (b.kind == kQvTouchCircle) {
      const float reach = b.width / 2 * 1.2f;
      // Straight out from the diamond's centre.
      const QvTouchButton diamondB = At(2);
      float ux = b.cx - diamondB.cx, uy = b.cy - (At(1).cy);
      const float len = std::sqrt(ux * ux + uy * uy);
      ux /= len, uy /= len;
      // The probes sit half a unit on either side of the edge: with a radius of 54 the reach is
      // 64.8, so 64.3 must hit and 65.3 must miss. Masking with the button's own bits keeps a hit
      // on some other button from affecting the result.
      EXPECT_TRUE(QvTouchHitTest(b.cx + ux * (reach - 0.5f), b.cy + uy * (reach - 0.5f), -1, nullptr) & b.mask)
          << b.label;
      EXPECT_FALSE(QvTouchHitTest(b.cx + ux * (reach + 0.5f), b.cy + uy * (reach + 0.5f), -1, nullptr) & b.mask)
          << b.label;
    } else {
      // For L this gives 86.4 x 1.15 = 99.36 across and 32.4 x 1.3 = 42.12 up. The two axes are
      // probed separately, so a mixed-up factor shows.
      const float rx = b.width / 2 * 1.15f, ry = b.height / 2 * 1.3f;
      EXPECT_TRUE(QvTouchHitTest(b.cx + side * (rx - 0.5f), b.cy, -1, nullptr) & b.mask) << b.label;
      EXPECT_FALSE(QvTouchHitTest(b.cx + side * (rx + 0.5f), b.cy, -1, nullptr) & b.mask) << b.label;
      EXPECT_TRUE(QvTouchHitTest(b.cx, b.cy - (ry - 0.5f), -1, nullptr) & b.mask) << b.label;
      EXPECT_FALSE(QvTouchHitTest(b.cx, b.cy - (ry + 0.5f), -1, nullptr) & b.mask) << b.label;
    }
  }
  // Nothing in the middle of the screen.
  EXPECT_EQ(QvTouchHitTest(kW / 2, kH / 2, -1, nullptr), 0);
}

// Direction bits are 0x1 up, 0x2 down, 0x4 left and 0x8 right, and a diagonal sets two of them.
// Sectors are 45 degrees wide and centred on the eight directions, so the first border is at 22.5:
// 20 degrees is still right alone, 25 is right and down (0xA). The next is at 67.5, between the 65
// and 80 rows.
TEST_F(TouchPad, DpadGivesEightSectorsAndADeadCentre) {
  struct Case {
    float degrees;  // 0 right, counted towards down (y grows downwards)
    int32_t dirs;
  };
  const Case cases[] = {{0, 0x8},   {45, 0x8 | 0x2}, {90, 0x2},   {135, 0x4 | 0x2}, {180, 0x4},
                        {225, 0x5}, {270, 0x1},      {315, 0x9},  {20, 0x8},        {25, 0xA},
                        {65, 0xA},  {80, 0x2}};
  const float r = 100;
  for (const Case& c : cases) {
    const float a = c.degrees * float(M_PI) / 180.0f;
    EXPECT_EQ(QvTouchDpadDir(0.5f * r * std::cos(a), 0.5f * r * std::sin(a), r), c.dirs) << c.degrees;
  }
  EXPECT_EQ(QvTouchDpadDir(0, 0, r), 0);
  // The dead centre is 0.18 x 100 = 18 units wide from the middle, and the two probes lie just
  // inside and just outside it.
  EXPECT_EQ(QvTouchDpadDir(17.9f, 0, r), 0);  // inside 0.18 r
  EXPECT_EQ(QvTouchDpadDir(18.1f, 0, r), 0x8);
  EXPECT_EQ(QvTouchDpadDir(0, -18.1f, r), 0x1);
}

// Grabbing and steering are separate results: held says that the finger now belongs to the d-pad,
// the mask says which way it points. The dead-centre row needs both, since a mask of 0 alone would
// look like a miss. With r = 151.2 the grab distance is 189.
TEST_F(TouchPad, NewTouchGrabsTheDpadWithinAQuarterBeyondItsRim) {
  const QvTouchButton d = At(0);
  const float r = d.width / 2;
  struct Case {
    float dx, dy;
    int held;
    int32_t mask;
  };
  const Case cases[] = {
      {0, 0, 1, 0},             // dead centre: held, no direction
      {0.9f * r, 0, 1, 0x8},    // on the pad
      {1.2f * r, 0, 1, 0x8},    // past the circle, still within 1.25 r
      {0, -1.24f * r, 1, 0x1},  // up, just inside
      {1.3f * r, 0, 0, 0},      // beyond: an ordinary touch that hits nothing here
  };
  for (const Case& c : cases) {
    int held = -5;
    EXPECT_EQ(QvTouchHitTest(d.cx + c.dx, d.cy + c.dy, -1, &held), c.mask) << c.dx << "," << c.dy;
    EXPECT_EQ(held, c.held) << c.dx << "," << c.dy;
  }
}

TEST_F(TouchPad, MenuIsTestedForANewTouchOnly) {
  const QvTouchButton m = At(9);
  EXPECT_EQ(QvTouchHitTest(m.cx, m.cy, -1, nullptr), kQvTouchMenu);
  // The third argument tells the kinds of touch apart: -1 is a new one, 0 a finger already down
  // that does not hold the d-pad. With 0 the same point gives nothing, so a sliding finger cannot
  // open the menu.
  EXPECT_EQ(QvTouchHitTest(m.cx, m.cy, 0, nullptr), 0);
  // Pad masks are positive bits, so a negative value lets a caller tell MENU from a button by its
  // sign.
  EXPECT_LT(kQvTouchMenu, 0);
}

// ---- Finger events ----

TEST_F(TouchPad, FingerOnTheDpadKeepsSteeringItOverOtherButtons) {
  const QvTouchButton d = At(0), a = At(1);
  EXPECT_EQ(Down(7, d.cx, d.cy - 0.5f * d.width / 2), 0x1);  // up
  EXPECT_EQ(QvTouchMask(), 0x1);
  // The press stays in the frame mask until it is cleared. Without this call the up bit from the
  // press would still be reported beside the new direction.
  QvTouchMaskClear();
  // Slid all the way onto A: still the d-pad, steering right, never A.
  EXPECT_EQ(Move(7, a.cx, a.cy), 0);
  // A lies at the same height as the d-pad's centre, so the direction is exactly right, 0x8,
  // however far out the finger is.
  EXPECT_EQ(QvTouchMask(), 0x8);
  EXPECT_EQ(Up(7), 0);
  // No clear is needed before this check: a direction reached by moving lives only in the finger's
  // slot and goes with it, unlike a press, which is also kept for the frame.
  EXPECT_EQ(QvTouchMask(), 0);
}

TEST_F(TouchPad, FingerOffTheDpadSlidesFromButtonToButtonButNeverOntoMenu) {
  const QvTouchButton a = At(1), b = At(2), sel = At(7), menu = At(9), d = At(0);
  EXPECT_EQ(Down(1, a.cx, a.cy), 0x10);
  QvTouchMaskClear();
  Move(1, b.cx, b.cy);
  EXPECT_EQ(QvTouchMask(), 0x20);
  Move(1, d.cx, d.cy);  // an ordinary finger does not take up the d-pad
  EXPECT_EQ(QvTouchMask(), 0);
  EXPECT_EQ(Down(2, sel.cx, sel.cy), 0x400);
  QvTouchMaskClear();
  EXPECT_EQ(Move(2, menu.cx, menu.cy), 0);
  EXPECT_EQ(QvTouchMask(), 0);
}

TEST_F(TouchPad, TouchingMenuReportsItButItNeverEntersTheMask) {
  const QvTouchButton menu = At(9);
  EXPECT_EQ(Down(3, menu.cx, menu.cy), kQvTouchMenu);
  EXPECT_EQ(QvTouchMask(), 0);
  // MENU still takes up a slot, so the finger is tracked until it lifts, but with an empty mask it
  // adds nothing to the buttons.
  EXPECT_EQ(QvTouchPadGet()->fingers[0].active, 1);
  EXPECT_EQ(QvTouchPadGet()->fingers[0].mask, 0);
}

TEST_F(TouchPad, FingersCountTogetherAndReleaseOneByOne) {
  const QvTouchButton d = At(0), a = At(1), l = At(5), r = At(6);
  Down(100, d.cx - 0.6f * d.width / 2, d.cy);  // left
  Down(200, a.cx, a.cy);
  Down(300, l.cx, l.cy);
  Down(400, r.cx, r.cy);
  // Drops the four presses from the frame mask, so the checks below see only what the slots hold
  // and a release shows at once.
  QvTouchMaskClear();
  EXPECT_EQ(QvTouchMask(), 0x4 | 0x10 | 0x100 | 0x200);
  Up(200);
  EXPECT_EQ(QvTouchMask(), 0x4 | 0x100 | 0x200);
  Up(100);
  Up(999);  // an unknown finger changes nothing
  EXPECT_EQ(QvTouchMask(), 0x100 | 0x200);
  // A finger down with an id already held reuses its slot.
  Down(300, r.cx, r.cy);
  Up(400);
  QvTouchMaskClear();
  EXPECT_EQ(QvTouchMask(), 0x200);
  int active = 0;
  for (const QvTouchFinger& f : QvTouchPadGet()->fingers) active += f.active;
  EXPECT_EQ(active, 1);
}

// A finger can go down and up between two reads of the mask. The press is kept in the frame mask
// apart from the slot, so the release does not lose it: START reads as 0x800 until the clear.
TEST_F(TouchPad, TapWithinOneFrameCountsUntilTheMaskIsCleared) {
  const QvTouchButton st = At(8);
  Down(5, st.cx, st.cy);
  Up(5);
  EXPECT_EQ(QvTouchMask(), 0x800);
  QvTouchMaskClear();
  EXPECT_EQ(QvTouchMask(), 0);
}

TEST_F(TouchPad, EleventhFingerCountsForThisFrameOnly) {
  const QvTouchButton l = At(5), st = At(8);
  // Fills the slots with distinct ids on L, which leaves none for id 11.
  for (int i = 0; i < kQvTouchFingers; i++) Down(i + 1, l.cx, l.cy);
  EXPECT_EQ(Down(11, st.cx, st.cy), 0x800);
  EXPECT_EQ(QvTouchMask(), 0x100 | 0x800);
  QvTouchMaskClear();
  EXPECT_EQ(QvTouchMask(), 0x100);
  // This finger has no slot, so its movement finds nothing to update and START does not come back.
  Move(11, st.cx, st.cy);
  EXPECT_EQ(QvTouchMask(), 0x100);
  // A slot freed later takes the next finger.
  Up(4);
  // Now that id 4 has left a slot, the same finger gets it, and START outlasts the clear below.
  Down(11, st.cx, st.cy);
  QvTouchMaskClear();
  EXPECT_EQ(QvTouchMask(), 0x100 | 0x800);
}

TEST_F(TouchPad, OtherEventsAndNullChangeNothing) {
  const QvTouchButton a = At(1);
  Down(1, a.cx, a.cy);
  // A copy by value, as the getter returns a pointer to the live state. The frame mask is left
  // uncleared and holds A's bit, so both a lost and an added press would show.
  const QvTouchPad before = *QvTouchPadGet();
  const Uint32 types[] = {SDL_KEYDOWN, SDL_MOUSEBUTTONDOWN, SDL_MOUSEMOTION, SDL_CONTROLLERBUTTONDOWN, SDL_QUIT};
  for (Uint32 t : types) {
    // The event carries a valid finger position on A under an unused id, so a handler that skipped
    // the type check would register a press.
    SDL_Event e = Finger(t, 9, a.cx, a.cy);
    e.type = t;
    EXPECT_EQ(QvTouchEvent(&e), 0) << t;
  }
  EXPECT_EQ(QvTouchEvent(nullptr), 0);
  const QvTouchPad* after = QvTouchPadGet();
  EXPECT_EQ(after->frameMask, before.frameMask);
  for (int i = 0; i < kQvTouchFingers; i++) {
    EXPECT_EQ(after->fingers[i].id, before.fingers[i].id) << i;
    EXPECT_EQ(after->fingers[i].active, before.fingers[i].active) << i;
    EXPECT_EQ(after->fingers[i].held, before.fingers[i].held) << i;
    EXPECT_EQ(after->fingers[i].mask, before.fingers[i].mask) << i;
  }
}

TEST_F(TouchPad, ResetReleasesEveryFingerAndTheFrameMask) {
  const QvTouchButton a = At(1), d = At(0);
  Down(1, a.cx, a.cy);
  Down(2, d.cx + 0.5f * d.width / 2, d.cy);
  // Both the slots and the frame mask are emptied here, so the mask reads 0 with no separate
  // clear.
  QvTouchReset();
  EXPECT_EQ(QvTouchMask(), 0);
  Move(2, d.cx - 0.5f * d.width / 2, d.cy);  // a released finger no longer steers
  EXPECT_EQ(QvTouchMask(), 0);
}

// ---- Enable rule and the input ----

TEST_F(TouchPad, EnabledNeedsTheVirtualPadAndNoControllerInUse) {
  struct Case {
    int32_t virtualPad;
    int flag;
    int enabled;
  };
  const Case cases[] = {{1, 0, 1}, {1, 1, 0}, {0, 0, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    QvOptionsGet()->virtual_pad = c.virtualPad;
    // The argument is the controller-in-use flag. The pad shows only for virtual pad 1 with flag
    // 0, so either condition alone turns it off.
    EXPECT_EQ(QvTouchEnabled(c.flag), c.enabled) << c.virtualPad << c.flag;
  }
}

TEST_F(TouchPad, PumpHandsFingersToThePadAndMenuOpensTheOverlay) {
  QvHostInputHooks h{};
  QvTouchInputHooksFill(&h);
  h.overlayReady = [](void*) { return 1; };
  QvHostInputHooksSet(&h);
  QvHostInteractiveSet(1);
  QvHostEvents ev{};
  // A controller in use: the finger takes the pad back, then counts.
  QvInputControllerInUseSet(1);
  QvInputTouchActiveSet(0);
  const QvTouchButton a = At(1), menu = At(9);
  SDL_Event e = Finger(SDL_FINGERDOWN, 1, a.cx, a.cy);
  QvHostEventTake(&ev, &e);
  EXPECT_EQ(QvInputControllerInUse(), 0);
  EXPECT_EQ(QvInputTouchActive(), 1);
  // The touch mask and the pad word number their bits differently: A is 0x10 in the first and
  // 0x100 in the second, and the read translates between them.
  EXPECT_EQ(QvInputTouchRead(), 0x100);  // A in the pad word
  EXPECT_EQ(ev.overlayRequest, 0);
  e = Finger(SDL_FINGERDOWN, 2, menu.cx, menu.cy);
  QvHostEventTake(&ev, &e);
  EXPECT_EQ(ev.overlayRequest, 1);
  // A controller button takes over again and releases the fingers.
  SDL_Event b{};
  b.type = SDL_CONTROLLERBUTTONDOWN;
  b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  QvHostEventTake(&ev, &b);
  EXPECT_EQ(QvInputControllerInUse(), 1);
  // The frame mask goes too, as no clear was made since the press on A.
  EXPECT_EQ(QvTouchMask(), 0);
  QvHostInputHooksSet(nullptr);
}

// The option is checked before the takeover, so a stray finger does not take control from the
// controller in use while the pad is off.
TEST_F(TouchPad, FingerDoesNotTakeOverWithTheVirtualPadOff) {
  QvHostInputHooks h{};
  QvTouchInputHooksFill(&h);
  QvHostInputHooksSet(&h);
  QvHostInteractiveSet(1);
  QvOptionsGet()->virtual_pad = 0;
  QvInputControllerInUseSet(1);
  QvHostEvents ev{};
  const QvTouchButton a = At(1);
  SDL_Event e = Finger(SDL_FINGERDOWN, 1, a.cx, a.cy);
  QvHostEventTake(&ev, &e);
  EXPECT_EQ(QvInputControllerInUse(), 1);
  EXPECT_EQ(QvInputTouchActive(), 0);
  EXPECT_EQ(QvTouchMask(), 0);  // not handed to the pad
  QvHostInputHooksSet(nullptr);
}

// ---- Drawing ----

TEST_F(TouchPad, SnapshotMarksPressedButtonsAndTheDpadsDirections) {
  QvOptionsGet()->opacity = 40;
  const QvTouchButton d = At(0), x = At(3);
  Down(1, d.cx, d.cy + 0.5f * d.width / 2);  // down
  Down(2, x.cx, x.cy);
  QvTouchView v;
  QvTouchDrawPrepare(&v);
  EXPECT_EQ(v.count, 10);
  EXPECT_FLOAT_EQ(v.opacity, 0.4f);
  EXPECT_EQ(v.viewWidth, 1280);
  EXPECT_EQ(v.viewHeight, 720);
  EXPECT_EQ(v.dpadDirs, 0x2);
  // The d-pad counts as pressed at index 0 when it has a direction, alongside X at index 3.
  for (int i = 0; i < v.count; i++) EXPECT_EQ(v.buttons[i].pressed, i == 0 || i == 3) << i;
  // The opacity option is held to 10-100.
  QvOptionsGet()->opacity = 0;
  QvTouchDrawPrepare(&v);
  EXPECT_FLOAT_EQ(v.opacity, 0.1f);
}

TEST_F(TouchPad, ShapesCarryTheColoursAtTheOpacityAndScaleToTheDisplay) {
  QvOptionsGet()->opacity = 50;
  const QvTouchButton a = At(1), d = At(0);
  Down(1, a.cx, a.cy);
  Down(2, d.cx + 0.5f * d.width / 2, d.cy);  // right
  QvTouchView v;
  QvTouchDrawPrepare(&v);
  // Shapes come in layout order, which fixes the indexes used below: 0-1 the d-pad's base, 2-9 its
  // arms, 10-21 the four circles, 22-36 the five rectangles. A button takes three in a row: fill,
  // outline, label.
  QvTouchShape s[kQvTouchShapesMax];
  // The display is half the view.
  const int n = QvTouchShapes(&v, 640, 360, s, kQvTouchShapesMax);
  // D-pad: circle, square, four arms filled and outlined; 4 circles x 3; 5 rectangles x 3.
  ASSERT_EQ(n, 2 + 8 + 12 + 15);
  // The first halving turns the width into a radius, the second applies the display scale of 640 /
  // 1280: 302.4 / 2 / 2 = 75.6.
  const float t = d.width / 2 / 2;
  EXPECT_EQ(s[0].kind, kQvTouchShapeCircleFill);
  EXPECT_NEAR(s[0].x0, d.cx / 2, 1e-3);
  EXPECT_NEAR(s[0].radius, t, 1e-3);
  EXPECT_EQ(s[0].segments, 48);
  EXPECT_EQ(s[0].a, 35);
  EXPECT_EQ(s[1].kind, kQvTouchShapeRectFill);
  EXPECT_NEAR(s[1].x1 - s[1].x0, 2 * t / 3, 1e-3);
  EXPECT_EQ(s[1].a, 85);
  // Arms: up, down, left idle; right lit.
  const int fills[4] = {2, 4, 6, 8};
  for (int k = 0; k < 4; k++) {
    const QvTouchShape& f = s[fills[k]];
    const QvTouchShape& o = s[fills[k] + 1];
    EXPECT_EQ(f.kind, kQvTouchShapeRectFill);
    EXPECT_NEAR(f.rounding, t / 12, 1e-3);
    if (k == 3) {
      EXPECT_EQ(f.r, 230);
      EXPECT_EQ(f.a, 100);
      EXPECT_NEAR(f.x1, d.cx / 2 + t, 1e-3);
      EXPECT_NEAR(f.y1 - f.y0, t / 3, 1e-3);
    } else {
      EXPECT_EQ(f.r, 40);
      EXPECT_EQ(f.a, 85);
    }
    EXPECT_EQ(o.kind, kQvTouchShapeRectLine);
    EXPECT_EQ(o.r, 255);
    EXPECT_EQ(o.a, 110);
    EXPECT_FLOAT_EQ(o.thickness, 2);
  }
  // A, pressed: lit fill, white outline, dark label at 0.45 x the diameter.
  EXPECT_EQ(s[10].kind, kQvTouchShapeCircleFill);
  EXPECT_EQ(s[10].segments, 40);
  EXPECT_EQ(s[10].b, 240);
  EXPECT_NEAR(s[10].radius, a.width / 4, 1e-3);
  EXPECT_EQ(s[11].kind, kQvTouchShapeCircleLine);
  EXPECT_EQ(s[12].kind, kQvTouchShapeText);
  EXPECT_STREQ(s[12].text, "A");
  // Half of 108 x 0.45 gives a font size of 24.3 on the half-size display.
  EXPECT_NEAR(s[12].fontSize, 0.45f * a.width / 2, 1e-3);
  EXPECT_EQ(s[12].r, 20);
  // The full 255 at half opacity is 127.5, cut to 127.
  EXPECT_EQ(s[12].a, 127);
  // B, idle: a white label.
  EXPECT_EQ(s[15].r, 255);
  EXPECT_EQ(s[15].a, 127);
  // L: a rectangle rounded by half its height, its label at half its height.
  const QvTouchButton l = At(5);
  EXPECT_EQ(s[22].kind, kQvTouchShapeRectFill);
  // Dividing by 4 combines half the height with the display scale of one half: 64.8 / 4 = 16.2.
  EXPECT_NEAR(s[22].rounding, l.height / 4, 1e-3);
  EXPECT_NEAR(s[22].x0, (l.cx - l.width / 2) / 2, 1e-3);
  EXPECT_STREQ(s[24].text, "L");
  EXPECT_NEAR(s[24].fontSize, l.height / 4, 1e-3);
  EXPECT_STREQ(s[36].text, "MENU");
  // Short of room, the shapes stop at the caller's count.
  EXPECT_EQ(QvTouchShapes(&v, 640, 360, s, 5), 5);
}

TEST_F(TouchPad, AlphaIsTheProductCut) {
  // At 35% both products end in a half, 24.5 and 59.5, so cutting gives 24 and 59 where rounding
  // up would give 25 and 60.
  QvOptionsGet()->opacity = 35;
  QvTouchView v;
  QvTouchDrawPrepare(&v);
  QvTouchShape s[kQvTouchShapesMax];
  QvTouchShapes(&v, 1280, 720, s, kQvTouchShapesMax);
  EXPECT_EQ(s[0].a, int(70 * 0.35f));    // 24
  EXPECT_EQ(s[1].a, int(170 * 0.35f));   // 59
  EXPECT_EQ(s[0].a, 24);
  EXPECT_EQ(s[1].a, 59);
}

// Records what the fake drawing hooks receive. The ready field works the other way: the test sets
// it and the ready hook reads it.
struct DrawLog {
  int ready = 0;
  int begins = 0;
  int ends = 0;
  std::vector<QvTouchShape> shapes;
};

TEST_F(TouchPad, DrawGoesThroughTheOverlayOnlyWhenItIsReady) {
  // Static storage keeps the pointer in h.user valid beyond the test body. The assignment below
  // then gives a fresh log if the test is run again in the same process.
  static DrawLog log;
  log = DrawLog{};
  QvTouchDrawHooks h{};
  h.user = &log;
  h.ready = [](void* u) { return static_cast<DrawLog*>(u)->ready; };
  h.frameBegin = [](void* u, QvPresenter*, float* w, float* hh) {
    static_cast<DrawLog*>(u)->begins++;
    *w = 1280;
    *hh = 720;
    return 1;
  };
  h.shape = [](void* u, const QvTouchShape* s) { static_cast<DrawLog*>(u)->shapes.push_back(*s); };
  h.frameEnd = [](void* u, QvPresenter*) { static_cast<DrawLog*>(u)->ends++; };
  QvTouchDrawHooksSet(&h);
  QvTouchView v;
  QvTouchDrawPrepare(&v);
  // The presenter may be null here because the fake hooks ignore it.
  QvTouchDraw(&v, nullptr);
  EXPECT_EQ(log.begins, 0);  // no Dear ImGui context yet
  log.ready = 1;
  QvTouchDraw(&v, nullptr);
  EXPECT_EQ(log.begins, 1);
  EXPECT_EQ(log.ends, 1);
  EXPECT_EQ(log.shapes.size(), 37u);
  // A view with no buttons and a null view both return before the frame begins, so the count of
  // begins stays at 1.
  QvTouchView empty{};
  QvTouchDraw(&empty, nullptr);
  QvTouchDraw(nullptr, nullptr);
  EXPECT_EQ(log.begins, 1);
}

}  // namespace
