/*
 * Drives the options overlay mostly without a display: synthetic pointer and key input goes in, a
 * draw follows, and the checks read the returned flags, the last draw's widget rectangles and the
 * live options record. Captures of a new binding are fed SDL events directly. The overlay, options
 * and input layers keep global state, so fixtures reset them on the way in and out. The last tests
 * open a private X server instead, where a real presenter is created first, the overlay is started
 * on it, and both are taken down in the reverse order. These photograph the tabs per backend and
 * run the modal loop.
 */
#include "host/options_overlay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/input.h"
#include "host/options.h"
#include "host/presenter.h"
#include "host/settings_file.h"
#include "host/touch_pad.h"
#include "host/video_redraw.h"
#include "host/video_present.h"
#include "support/vulkan_drivers.h"
#include "support/temp_files.h"
#include "support/xvfb_display.h"

namespace {

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> b = QvTestReadFile(path);
  return std::string(b.begin(), b.end());
}

// Every test starts from the defaults and no overlay.
struct Fresh {
  // Resetting at both ends means leftovers of an earlier test do no harm here, and a test that
  // stops at a failed ASSERT still cleans up through the destructor.
  Fresh() { Reset(); }
  ~Fresh() { Reset(); }
  static void Reset() {
    QvOverlayTestReset();
    QvOptionsTestReset();
    QvOptionsPathTestReset();
    QvInputTestReset();
    QvVideoPresentTestReset();
  }
};

// The window without a display: 1280 x 720, the pointer away from it.
struct Window : Fresh {
  // The base class has already reset everything when this runs. The first draw is needed because
  // widget lookups answer from the last drawn frame.
  Window() {
    QvOverlayTestInit(1280, 720);
    // The arguments are x, y, left button and right button. A negative position keeps the pointer
    // off every widget.
    QvOverlayTestInput(-100, -100, 0, 0);
    QvOverlayDraw();
  }
  // Hover, press and release on the widget's centre; the flags of the three
  // draws. false when the widget was not drawn.
  bool Click(const char* label, int* flags = nullptr, int right = 0) {
    // The rectangle comes from the last draw, so a widget that appears only after a change to the
    // record needs a draw before it can be clicked. The flags of all the draws below are ORed
    // together, so a flag raised on either press or release is seen.
    float x, y, w, h;
    if (!QvOverlayTestWidget(label, &x, &y, &w, &h)) return false;
    float cx = x + w / 2, cy = y + h / 2;
    int f = 0;
    QvOverlayTestInput(cx, cy, 0, 0);
    f |= QvOverlayDraw();
    QvOverlayTestInput(cx, cy, right ? 0 : 1, right ? 1 : 0);
    f |= QvOverlayDraw();
    QvOverlayTestInput(cx, cy, 0, 0);
    f |= QvOverlayDraw();
    // Leaving the widget ends the hover, so the next click starts with a clean arrival of the
    // pointer.
    QvOverlayTestInput(-100, -100, 0, 0);
    f |= QvOverlayDraw();
    if (flags) *flags = f;
    return true;
  }
  // Two draws, because a tab selected from code may show its page only in the frame after the
  // request.
  static void Tab(int tab) {
    QvOverlayTabSelect(tab);
    QvOverlayDraw();
    QvOverlayDraw();
  }
};

SDL_Event KeyDown(SDL_Scancode sc, int repeat = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = sc;
  // SDL's keymap needs its video side; the two keys the overlay looks at by
  // their keycode are given directly.
  e.key.keysym.sym = sc == SDL_SCANCODE_ESCAPE ? SDLK_ESCAPE : sc == SDL_SCANCODE_F1 ? SDLK_F1 : SDLK_UNKNOWN;
  // A non-zero repeat marks the events SDL sends while a key is held down.
  e.key.repeat = uint8_t(repeat);
  return e;
}

SDL_Event KeyUp(SDL_Scancode sc) {
  SDL_Event e = KeyDown(sc);
  e.type = SDL_KEYUP;
  return e;
}

SDL_Event PadButton(uint8_t button, bool down = true) {
  SDL_Event e{};
  // Only the event type tells a press from a release; cbutton.state stays 0 in both cases.
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = button;
  return e;
}

// One event given to a capture of button A (4) in a column.
struct CaptureCase {
  const char* name;
  int column;
  SDL_Event event;
  // The expected return value: 1 when the capture takes the event, 0 when it is left for others.
  int consumed;
  // 1 when the capture must still be waiting afterwards, 0 when the event ended it.
  int stillCapturing;
  // The defaults are SDL_SCANCODE_Z, 0 for no second key and pad button 1, so a row with these
  // three values expects no change.
  int32_t key, key2, pad;  // A's bindings afterwards
};

// A key cell ends only on a fresh key press: Q goes from press to binding, while a repeat or a
// release of Q returns 1 and leaves the capture waiting. A pad button does not belong to a key
// cell, so it returns 0 and the capture goes on. In the pad cell a key press ends the capture with
// the old button kept, so the keyboard can always leave it.
std::vector<CaptureCase> CaptureCases() {
  return {
      {"KeyTakesTheKey", kQvBindKey, KeyDown(SDL_SCANCODE_Q), 1, 0, SDL_SCANCODE_Q, 0, 1},
      {"Key2TakesTheKey", kQvBindKey2, KeyDown(SDL_SCANCODE_Q), 1, 0, SDL_SCANCODE_Z, SDL_SCANCODE_Q, 1},
      {"EscapeCancels", kQvBindKey, KeyDown(SDL_SCANCODE_ESCAPE), 1, 0, SDL_SCANCODE_Z, 0, 1},
      {"ARepeatIsSwallowedAndWaits", kQvBindKey, KeyDown(SDL_SCANCODE_Q, 1), 1, 1, SDL_SCANCODE_Z, 0, 1},
      {"AKeyUpIsSwallowedAndWaits", kQvBindKey, KeyUp(SDL_SCANCODE_Q), 1, 1, SDL_SCANCODE_Z, 0, 1},
      {"AButtonInAKeyCellIsPassedOn", kQvBindKey, PadButton(SDL_CONTROLLER_BUTTON_Y), 0, 1, SDL_SCANCODE_Z, 0, 1},
      {"AKeyInThePadCellEndsWithoutChange", kQvBindPad, KeyDown(SDL_SCANCODE_Q), 1, 0, SDL_SCANCODE_Z, 0, 1},
      {"AButtonInThePadCellIsStored", kQvBindPad, PadButton(SDL_CONTROLLER_BUTTON_Y), 1, 0, SDL_SCANCODE_Z, 0,
       SDL_CONTROLLER_BUTTON_Y},
      {"AButtonUpIsSwallowedAndWaits", kQvBindPad, PadButton(SDL_CONTROLLER_BUTTON_Y, false), 1, 1, SDL_SCANCODE_Z, 0,
       1},
  };
}

TEST(OverlayCapture, EachEventDoesWhatTheCaptureRuleSays) {
  for (const CaptureCase& c : CaptureCases()) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, since a row that stores a binding would otherwise change what the
    // next one starts from.
    Fresh fresh;
    QvOverlayCaptureStart(4, c.column);
    EXPECT_EQ(QvOverlayCaptureEvent(&c.event), c.consumed);
    int button = 0, column = 0;
    QvOverlayCaptureGet(&button, &column);
    // A finished or cancelled capture reports button -1, because 0 is a valid button index.
    EXPECT_EQ(button, c.stillCapturing ? 4 : -1);
    const QvOptions* o = QvOptionsGet();
    EXPECT_EQ(o->keys[4][0], c.key);
    EXPECT_EQ(o->keys[4][1], c.key2);
    EXPECT_EQ(o->pad[4], c.pad);
  }
}

TEST(OverlayCapture, NothingCapturedPassesEveryEventOn) {
  Fresh fresh;
  SDL_Event k = KeyDown(SDL_SCANCODE_Q), b = PadButton(0);
  EXPECT_EQ(QvOverlayCaptureEvent(&k), 0);
  EXPECT_EQ(QvOverlayCaptureEvent(&b), 0);
  EXPECT_EQ(QvOptionsGet()->keys[4][0], SDL_SCANCODE_Z);
  QvOverlayCaptureStart(12, kQvBindKey);  // no such button
  // Starts at 0 so that the -1 below proves the call wrote it. The column pointer may be null.
  int button = 0;
  QvOverlayCaptureGet(&button, nullptr);
  EXPECT_EQ(button, -1);
}

// Keys use 0 for no binding, but pad buttons use -1, since 0 is SDL's A button. SDL's scancode
// table has 512 entries, so 4096 checks that the name lookup stays in bounds.
TEST(OverlayNames, NoneIsADashAndANamelessBindingAQuestionMark) {
  EXPECT_STREQ(QvOverlayKeyName(0), "-");
  EXPECT_STREQ(QvOverlayKeyName(SDL_SCANCODE_RETURN), "Return");
  EXPECT_STREQ(QvOverlayKeyName(3), "?");     // a scancode SDL has no name for
  EXPECT_STREQ(QvOverlayKeyName(4096), "?");  // past SDL's table
  EXPECT_STREQ(QvOverlayPadName(-1), "-");
  EXPECT_STREQ(QvOverlayPadName(SDL_CONTROLLER_BUTTON_START), "start");
  EXPECT_STREQ(QvOverlayPadName(99), "?");
}

// The overlay has not been initialised here. Even a running capture must not take the key then,
// and the draw answers with the close flag so that a loop around it ends instead of waiting on a
// window that cannot appear.
TEST(OverlayEvents, NotReadyTakesNothingAndDrawingCloses) {
  Fresh fresh;
  QvOverlayCaptureStart(4, kQvBindKey);
  SDL_Event k = KeyDown(SDL_SCANCODE_Q);
  EXPECT_EQ(QvOverlayEvent(&k), 0);
  EXPECT_EQ(QvOptionsGet()->keys[4][0], SDL_SCANCODE_Z);
  EXPECT_EQ(QvOverlayDraw(), kQvOverlayClose);
}

// The same Escape event is sent twice: the capture takes the first one and keeps the Up key bound,
// and with no capture left the second returns 0.
TEST(OverlayEvents, EscapeWhileCapturingCancelsAndIsNotLeftToCloseTheOverlay) {
  Window win;
  QvOverlayCaptureStart(0, kQvBindKey);
  SDL_Event esc = KeyDown(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(QvOverlayEvent(&esc), 1);
  EXPECT_EQ(QvOptionsGet()->keys[0][0], SDL_SCANCODE_UP);
  // Without a capture the focused window takes the keyboard, but Escape and
  // F1 still reach the modal loop.
  ASSERT_TRUE(win.Click("Mute") || win.Click("Fullscreen"));  // the window has the focus
  // Mute is on another tab's page, so its click finds no widget and returns false, and the click
  // on Fullscreen gives the window the focus.
  SDL_Event q = KeyDown(SDL_SCANCODE_Q);
  EXPECT_EQ(QvOverlayEvent(&q), 1);
  EXPECT_EQ(QvOverlayEvent(&esc), 0);
  SDL_Event f1 = KeyDown(SDL_SCANCODE_F1);
  EXPECT_EQ(QvOverlayEvent(&f1), 0);
}

TEST(OverlayWindow, FullscreenChangesTheRecordAndAsksToApplyTheWindow) {
  Window win;
  int flags = 0;
  ASSERT_TRUE(win.Click("Fullscreen", &flags));
  EXPECT_EQ(QvOptionsGet()->fullscreen, 1);
  // An exact match: the four draws of the click together may raise no other flag.
  EXPECT_EQ(flags, kQvOverlayApplyWindow);
  ASSERT_TRUE(win.Click("Fullscreen", &flags));
  EXPECT_EQ(QvOptionsGet()->fullscreen, 0);
}

TEST(OverlayWindow, WindowSizeIsHiddenInFullscreen) {
  Window win;
  EXPECT_TRUE(QvOverlayTestWidget("Window size", nullptr, nullptr, nullptr, nullptr));
  QvOptionsGet()->fullscreen = 1;
  // The record was changed behind the overlay's back, so a new frame is needed before the lookup
  // can show the slider gone.
  QvOverlayDraw();
  EXPECT_FALSE(QvOverlayTestWidget("Window size", nullptr, nullptr, nullptr, nullptr));
}

TEST(OverlayWindow, SceneAdjustmentsStayOffWhileWidescreenIsOff) {
  Window win;
  // The click itself succeeds, because the widget is drawn even while it has no effect. Only the
  // record shows whether it was accepted.
  ASSERT_TRUE(win.Click("Scene adjustments"));
  EXPECT_EQ(QvOptionsGet()->scene_adjustments, 0);
  QvOptionsGet()->widescreen = 1;
  ASSERT_TRUE(win.Click("Scene adjustments"));
  EXPECT_EQ(QvOptionsGet()->scene_adjustments, 1);
}

TEST(OverlayWindow, TheWideMarginsNeedTheDataFile) {
  Window win;  // no widescreen data file where the tests run
  // With widescreen on, the missing data file is the one thing left that can hold the option at 0.
  QvOptionsGet()->widescreen = 1;
  ASSERT_TRUE(win.Click("Wide margins (needs the widescreen data file)"));
  EXPECT_EQ(QvOptionsGet()->steam_margins, 0);
}

TEST(OverlayWindow, TheTwoButtonsCloseAndQuit) {
  Window win;
  int flags = 0;
  ASSERT_TRUE(win.Click("Back to the game", &flags));
  EXPECT_EQ(flags, kQvOverlayClose);
  // The close flag is only a report to the caller: the overlay goes on drawing, so the second
  // button can be clicked in the same window.
  ASSERT_TRUE(win.Click("Quit the game", &flags));
  EXPECT_EQ(flags, kQvOverlayQuit);
}

TEST(OverlayWindow, ASelectedTabShowsItsPage) {
  Window win;
  // Binding cells are labelled b, the button index, an underscore and the column: 0 for the key, 1
  // for the second key, 2 for the pad. Pages that are not selected draw no widgets, which is how a
  // lookup tells the current tab.
  EXPECT_FALSE(QvOverlayTestWidget("b0_0", nullptr, nullptr, nullptr, nullptr));
  win.Tab(2);
  EXPECT_TRUE(QvOverlayTestWidget("b0_0", nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(QvOverlayTestWidget("Fullscreen", nullptr, nullptr, nullptr, nullptr));
  win.Tab(3);
  EXPECT_TRUE(QvOverlayTestWidget("Instant sound uploads", nullptr, nullptr, nullptr, nullptr));
  // The request is dropped after the tab bar: the Sync page stays.
  QvOverlayDraw();
  EXPECT_TRUE(QvOverlayTestWidget("Free", nullptr, nullptr, nullptr, nullptr));
}

// Dear ImGui takes a press on a tab only where the pointer hovered the frame
// before: pressed in the frame the pointer arrives from a checkbox, it is
// lost; pressed a frame later, it selects the tab. The modal loop therefore
// holds such a press for one frame.
TEST(OverlayWindow, ATabTakesAPressOnlyAFrameAfterThePointerArrives) {
  for (int wait : {0, 1}) {
    SCOPED_TRACE(wait ? "the press a frame later" : "the press as the pointer arrives");
    Window win;
    QvOverlayDraw();  // the tab bar lays its tabs out in its second frame
    float x, y, w, h, tx, ty, tw, th;
    ASSERT_TRUE(QvOverlayTestWidget("Fullscreen", &x, &y, &w, &h));
    ASSERT_TRUE(QvOverlayTestWidget("Audio", &tx, &ty, &tw, &th));
    QvOverlayTestInput(x + 4, y + h / 2, 0, 0);
    QvOverlayDraw();
    QvOverlayTestInput(tx + tw / 2, ty + th / 2, 0, 0);
    // This frame sees the pointer over the tab with no button down. Without it, the press and the
    // arrival fall into the same frame.
    if (wait) QvOverlayDraw();
    QvOverlayTestInput(tx + tw / 2, ty + th / 2, 1, 0);
    QvOverlayDraw();
    QvOverlayTestInput(tx + tw / 2, ty + th / 2, 0, 0);
    QvOverlayDraw();
    QvOverlayDraw();
    // Mute is drawn only on the Audio page, so finding it means that the tab took the press.
    EXPECT_EQ(QvOverlayTestWidget("Mute", nullptr, nullptr, nullptr, nullptr), wait == 1);
  }
}

// The rule is a plain function of the event and the last frame's pointer position, so it is
// checked without any window.
TEST(OverlayEvents, APressAwayFromWhereTheLastFrameSawThePointerWaits) {
  auto press = [](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
  };
  const struct {
    SDL_Event e;
    // The pointer position the last frame worked with. Dear ImGui uses -FLT_MAX for no pointer at
    // all, which must count as being elsewhere.
    float frameX, frameY;
    int waits;
  } cases[] = {
      {press(SDL_MOUSEBUTTONDOWN, 212, 87), 100.0f, 110.0f, 1},  // arrived with the press
      {press(SDL_MOUSEBUTTONDOWN, 212, 87), 212.0f, 87.0f, 0},   // hovered the frame before
      {press(SDL_MOUSEBUTTONDOWN, 212, 87), -FLT_MAX, -FLT_MAX, 1},
      {press(SDL_MOUSEBUTTONUP, 212, 87), 100.0f, 110.0f, 0},    // releases never wait
      {press(SDL_MOUSEMOTION, 212, 87), 100.0f, 110.0f, 0},
  };
  for (const auto& k : cases) EXPECT_EQ(QvOverlayPressWaits(&k.e, k.frameX, k.frameY), k.waits);
  EXPECT_EQ(QvOverlayPressWaits(nullptr, 0, 0), 0);
}

TEST(OverlayWindow, AClickedCellCapturesTheNextKey) {
  Window win;
  win.Tab(2);
  ASSERT_TRUE(win.Click("b4_1"));  // A's second key
  int button = -1, column = -1;
  QvOverlayCaptureGet(&button, &column);
  EXPECT_EQ(button, 4);
  // Cell b4_1 must give button 4 and the second key's column, so the label's two numbers map
  // directly to the keys table.
  EXPECT_EQ(column, kQvBindKey2);
  SDL_Event k = KeyDown(SDL_SCANCODE_K);
  EXPECT_EQ(QvOverlayEvent(&k), 1);
  EXPECT_EQ(QvOptionsGet()->keys[4][1], SDL_SCANCODE_K);
}

TEST(OverlayWindow, RightClickClearsTheBindingAndItsCapture) {
  Window win;
  win.Tab(2);
  ASSERT_TRUE(win.Click("b11_0"));  // capture Start's key
  // The left click before left a capture waiting on this cell. The right click must end it as well
  // as clear the key, or the next key pressed would fill the cell again.
  ASSERT_TRUE(win.Click("b11_0", nullptr, 1));
  EXPECT_EQ(QvOptionsGet()->keys[11][0], 0);
  int button = 0;
  QvOverlayCaptureGet(&button, nullptr);
  EXPECT_EQ(button, -1);
  ASSERT_TRUE(win.Click("b11_2", nullptr, 1));
  // An empty pad cell holds -1 where an empty key cell holds 0.
  EXPECT_EQ(QvOptionsGet()->pad[11], -1);
}

// Control and a click turn a slider into a text field; a number typed there
// stays inside the slider's range.
struct TypedCase {
  const char* label;
  int tab;
  const char* typed;
  // A pointer to member lets one loop check whichever field the slider edits.
  int32_t QvOptions::*word;
  int32_t expected;
};

TEST(OverlayWindow, ANumberTypedIntoASliderStaysInItsRange) {
  // Numbers outside the range land on its nearest end: 100 becomes 8 for the window size, 0
  // becomes 1 for the resolution, and 250 and -5 become 100 and 0 for the volume. The last row
  // shows that a number inside the range, 5, is kept as typed.
  const TypedCase cases[] = {
      {"Window size", 0, "100", &QvOptions::window_scale, 8},
      {"Internal resolution", 0, "0", &QvOptions::render_scale, 1},
      {"Volume", 1, "250", &QvOptions::volume, 100},
      {"Volume", 1, "-5", &QvOptions::volume, 0},
      {"Window size", 0, "5", &QvOptions::window_scale, 5},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.typed);
    Window win;
    win.Tab(c.tab);
    float x, y, w, h;
    ASSERT_TRUE(QvOverlayTestWidget(c.label, &x, &y, &w, &h));
    float cx = x + w / 2, cy = y + h / 2;
    // The arguments are Control, Enter and the typed text. Control has to be down before the
    // press, or the click would move the slider instead of opening its text field.
    QvOverlayTestKeys(1, 0, nullptr);
    QvOverlayTestInput(cx, cy, 0, 0);
    QvOverlayDraw();
    QvOverlayTestInput(cx, cy, 1, 0);
    QvOverlayDraw();
    // Control is let go before the typing, since Dear ImGui ignores typed characters while Control
    // is held.
    QvOverlayTestKeys(0, 0, nullptr);
    QvOverlayTestInput(cx, cy, 0, 0);
    QvOverlayDraw();
    QvOverlayTestKeys(0, 0, c.typed);  // the field's text is selected: typing replaces it
    QvOverlayDraw();
    // Enter commits the text. The frames after it release the key and give the slider time to
    // store the value.
    QvOverlayTestKeys(0, 1, nullptr);
    QvOverlayDraw();
    QvOverlayTestKeys(0, 0, nullptr);
    QvOverlayDraw();
    QvOverlayDraw();
    EXPECT_EQ(QvOptionsGet()->*c.word, c.expected);
  }
}

TEST(OverlayWindow, RestoreDefaultsPutsBackOnlyTheControls) {
  Window win;
  win.Tab(2);
  // This points at the live record, so the writes below are what the window shows next, and the
  // checks after the click read the result through the same pointer.
  QvOptions* o = QvOptionsGet();
  o->keys[0][0] = SDL_SCANCODE_W;
  o->keys[11][1] = 0;
  o->pad[5] = -1;
  o->pad_stick = 0;
  o->volume = 40;
  o->sync = 1;
  ASSERT_TRUE(win.Click("Restore defaults"));
  QvOptions d;
  QvOptionsDefaults(&d);
  EXPECT_EQ(memcmp(o->keys, d.keys, sizeof d.keys), 0);
  EXPECT_EQ(memcmp(o->pad, d.pad, sizeof d.pad), 0);
  EXPECT_EQ(o->pad_stick, 1);
  // Volume and sync were moved off their values on purpose: they belong to other tabs, so the
  // button must leave them alone.
  EXPECT_EQ(o->volume, 40);
  EXPECT_EQ(o->sync, 1);
}

TEST(OverlayWindow, ChangesMadeInTheWindowSurviveTheSettingsFile) {
  QvTestDir dir;
  // Set before the window is built, and locals are destroyed in reverse order, so both of the
  // window's resets run while the variable and the folder still exist.
  QvTestEnv env("QV_SETTINGS", dir.File("qv_settings.ini").c_str());
  Window win;
  ASSERT_TRUE(win.Click("Fullscreen"));
  win.Tab(1);
  ASSERT_TRUE(win.Click("Mute"));
  win.Tab(2);
  ASSERT_TRUE(win.Click("b4_0", nullptr, 1));  // A's key cleared
  // Opens a capture on B's pad cell; the X button sent next becomes its binding.
  ASSERT_TRUE(win.Click("b5_2"));
  SDL_Event b = PadButton(SDL_CONTROLLER_BUTTON_X);
  ASSERT_EQ(QvOverlayEvent(&b), 1);
  win.Tab(3);
  ASSERT_TRUE(win.Click("Free"));
  ASSERT_EQ(QvOptionsSave(), 1);
  std::string text = ReadText(dir.File("qv_settings.ini"));
  // The newlines on both sides make each search match a whole line, not the end of a longer key or
  // the start of a longer value. A cleared key is written as an empty value, as in key_a below.
  EXPECT_NE(text.find("\nfullscreen=1\n"), std::string::npos);
  EXPECT_NE(text.find("\nmute=1\n"), std::string::npos);
  EXPECT_NE(text.find("\nkey_a=\n"), std::string::npos);
  EXPECT_NE(text.find("\npad_b=x\n"), std::string::npos);
  EXPECT_NE(text.find("\nsync=free\n"), std::string::npos);
  // A copy, not a pointer: the reset puts the defaults into the live record, and the load must
  // then bring back all of it, not just the values edited above.
  QvOptions edited = *QvOptionsGet();
  QvOptionsTestReset();
  ASSERT_EQ(QvOptionsLoad(0), 1);
  EXPECT_EQ(memcmp(QvOptionsGet(), &edited, sizeof edited), 0);
}

TEST(OverlayHooks, TheInputThePresentAndTheTouchPadSeeTheOverlay) {
  Fresh fresh;
  // Starts with null pointers, so the checks below show that the fill functions set the hooks.
  QvHostInputHooks input{};
  QvOverlayInputHooksFill(&input);
  QvVideoRedrawHooks redraw{};
  QvOverlayRedrawHooksFill(&redraw);
  QvTouchDrawHooks draw{};
  QvOverlayTouchDrawHooksFill(&draw);
  ASSERT_NE(input.overlayReady, nullptr);
  ASSERT_NE(redraw.overlayOpen, nullptr);
  ASSERT_NE(draw.frameBegin, nullptr);
  float w = 0, h = 0;
  EXPECT_EQ(input.overlayReady(nullptr), 0);
  EXPECT_EQ(draw.frameBegin(nullptr, nullptr, &w, &h), 0);  // no context, no frame
  ASSERT_EQ(QvOverlayTestInit(800, 600), 1);
  EXPECT_EQ(input.overlayReady(nullptr), 1);
  // Ready and open are separate states: after initialisation the overlay can draw, but it does not
  // count as open.
  EXPECT_EQ(redraw.overlayOpen(nullptr), 0);
  ASSERT_EQ(draw.frameBegin(nullptr, nullptr, &w, &h), 1);
  EXPECT_EQ(w, 800.0f);
  EXPECT_EQ(h, 600.0f);
  // One filled circle, one outlined rectangle and two texts. The last text has a null string,
  // which the shape hook must accept.
  QvTouchShape shapes[] = {{kQvTouchShapeCircleFill, 100, 100, 0, 0, 30, 0, 0, 24, 255, 255, 255, 128, nullptr, 0},
                           {kQvTouchShapeRectLine, 10, 10, 60, 40, 0, 8, 2, 0, 255, 0, 0, 255, nullptr, 0},
                           {kQvTouchShapeText, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, "MENU", 20},
                           {kQvTouchShapeText, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, nullptr, 20}};
  for (const QvTouchShape& s : shapes) draw.shape(nullptr, &s);
  draw.frameEnd(nullptr, nullptr);
  // The options window still draws after the touch pad's frame.
  EXPECT_EQ(QvOverlayDraw(), 0);
}

// Under a private X server: the real window and its backends.
struct Display : Fresh {
  QvTestXvfb xvfb;
  // Created only once the X server runs and held by pointer, so the destructor can undo it after
  // SDL has stopped.
  QvTestEnv* driver = nullptr;
  bool sdl = false;
  std::string why;
  bool Open() {
    // The server has to be up before SDL is told to use x11 and started. On failure the caller
    // skips its test with the reason in why, and the destructor undoes only the steps that were
    // reached.
    if (xvfb.Start() != kQvXvfbOk) {
      why = "no private X server for this test: " + xvfb.Why();
      return false;
    }
    driver = new QvTestEnv("SDL_VIDEODRIVER", "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      why = std::string("SDL video does not start: ") + SDL_GetError();
      return false;
    }
    sdl = true;
    return true;
  }
  ~Display() {
    // The overlay goes first, while SDL is still running. SDL then stops before the driver
    // variable is restored and before the X server member is destroyed.
    QvOverlayTestReset();
    if (sdl) SDL_Quit();
    delete driver;
  }
};

// The folder beside the test program, in the build folder.
std::string ShotFolder() {
  char exe[4096];
  // readlink adds no terminating zero, so the path is built from the returned length. On failure
  // it returns -1 and the current folder is used.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::filesystem::path base = n > 0 ? std::filesystem::path(std::string(exe, size_t(n))).parent_path()
                                     : std::filesystem::current_path();
  std::filesystem::path folder = base / "overlay_shots";
  std::filesystem::create_directories(folder);
  return folder.string();
}

struct ShotBackend {
  // Becomes part of both the test's name and the picture's file name, so the backends do not
  // overwrite each other's pictures.
  const char* name;
  uint32_t backend;
};

class OverlayShot : public ::testing::TestWithParam<ShotBackend> {};

TEST_P(OverlayShot, EachTabIsPhotographedOverTheFrame) {
  QvTestVulkanDriversKeep();
  Display d;
  if (!d.Open()) GTEST_SKIP() << d.why;
  QvVideoConfig cfg;
  QvVideoConfigDefaults(&cfg);
  cfg.backend = GetParam().backend;
  cfg.vsync = 0;
  cfg.hidden = 1;
  cfg.windowWidth = 960;
  cfg.windowHeight = 720;
  // In place before the presenter is created, so that the skip message below can carry the notes
  // from that step.
  QvTestNotes notes;
  QvPresenter* p = QvPresenterCreate(&cfg);
  ASSERT_NE(p, nullptr) << SDL_GetError();
  // The presenter may come up with another backend than the one asked for. Going on would test the
  // wrong one under this name, so the test is skipped.
  if (QvPresenterBackend(p) != GetParam().backend) {
    QvPresenterDestroy(p);
    GTEST_SKIP() << "the backend does not run under the X server: " << notes.text;
  }
  ASSERT_EQ(QvOverlayInit(p), 1);
  EXPECT_EQ(QvOverlayInit(p), 1);  // once
  const std::string folder = ShotFolder();
  for (int tab = 0; tab < kQvOverlayTabs; ++tab) {
    std::string path = folder + "/" + GetParam().name + "_tab" + std::to_string(tab) + ".bmp";
    // An old picture from an earlier run must not pass for a new one if nothing gets written.
    std::filesystem::remove(path);
    int w = 0, h = 0;
    ASSERT_EQ(QvOverlayShot(p, path.c_str(), tab, &w, &h), 1) << tab;
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 720);
    SDL_Surface* bmp = SDL_LoadBMP(path.c_str());
    ASSERT_NE(bmp, nullptr) << path;
    EXPECT_EQ(bmp->w, 960);
    // The window's centre is not the blank frame's black.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(bmp, SDL_PIXELFORMAT_RGB24, 0);
    ASSERT_NE(rgb, nullptr);
    int lit = 0;
    // Reads 360 pixels of row 100, from x 300 to 659, and more than 300 of them must be lit. The
    // row offset uses the pitch in bytes, and RGB24 takes 3 bytes a pixel.
    for (int x = 300; x < 660; ++x) {
      const uint8_t* px = static_cast<const uint8_t*>(rgb->pixels) + 100 * rgb->pitch + x * 3;
      // The comparison binds last, so a pixel adds 1 when any of its channels is above zero and 0
      // when it is black.
      lit += px[0] + px[1] + px[2] > 0;
    }
    EXPECT_GT(lit, 300) << tab;
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(bmp);
  }
  // Tab 9: the frame alone, all black.
  std::string frameOnly = folder + "/" + GetParam().name + "_frame.bmp";
  ASSERT_EQ(QvOverlayShot(p, frameOnly.c_str(), kQvOverlayShotFrameOnly, nullptr, nullptr), 1);
  SDL_Surface* bmp = SDL_LoadBMP(frameOnly.c_str());
  ASSERT_NE(bmp, nullptr);
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(bmp, SDL_PIXELFORMAT_RGB24, 0);
  long sum = 0;
  // Runs over whole rows by pitch. At a width of 960 a row is 2880 bytes, already a multiple of 4,
  // so SDL adds no padding and the sum covers pixels only.
  for (int i = 0; i < rgb->h * rgb->pitch; ++i) sum += static_cast<const uint8_t*>(rgb->pixels)[i];
  EXPECT_EQ(sum, 0);
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(bmp);
  // The overlay was started on this presenter, so it is shut down before the presenter is
  // destroyed.
  QvOverlayShutdown();
  EXPECT_EQ(QvOverlayReady(), 0);
  QvPresenterDestroy(p);
}

INSTANTIATE_TEST_SUITE_P(Backends, OverlayShot,
                         ::testing::Values(ShotBackend{"sdl", kQvBackendSdlRenderer},
                                           ShotBackend{"opengl", kQvBackendOpenGl},
                                           ShotBackend{"vulkan", kQvBackendVulkan}),
                         [](const ::testing::TestParamInfo<ShotBackend>& i) { return std::string(i.param.name); });

TEST(OverlayModal, AQuitEventClosesSavesAndAsksToQuit) {
  QvTestDir dir;
  QvTestEnv env("QV_SETTINGS", dir.File("qv_settings.ini").c_str());
  Display d;
  if (!d.Open()) GTEST_SKIP() << d.why;
  QvVideoConfig cfg;
  QvVideoConfigDefaults(&cfg);
  cfg.vsync = 0;
  cfg.hidden = 1;
  QvPresenter* p = QvPresenterCreate(&cfg);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(QvOverlayInit(p), 1);
  // Nothing here saves the options explicitly, so finding 37 in the file shows that the modal loop
  // saved them on closing.
  QvOptionsGet()->volume = 37;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Queued before the loop starts, since the call below blocks until an event ends it. SDL copies
  // the event, so the local may go.
  SDL_PushEvent(&quit);
  EXPECT_EQ(QvOverlayModalRun(p, 0), 1);
  EXPECT_EQ(QvOverlayOpen(), 0);
  EXPECT_NE(ReadText(dir.File("qv_settings.ini")).find("\nvolume=37\n"), std::string::npos);
  // F1 closes without asking to quit.
  SDL_Event f1{};
  f1.type = SDL_KEYDOWN;
  f1.key.keysym.scancode = SDL_SCANCODE_F1;
  f1.key.keysym.sym = SDLK_F1;
  SDL_PushEvent(&f1);
  // The return value is 1 only for a request to quit. This second run also shows that the overlay
  // can be opened again on the same presenter.
  EXPECT_EQ(QvOverlayModalRun(p, 0), 0);
  QvOverlayShutdown();
  QvPresenterDestroy(p);
}

}  // namespace
