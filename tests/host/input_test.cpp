/*
 * Tests how keys, controller buttons, the stick and touches become pad bits, one-shot edge flags
 * and the word handed to the game. Many tests push SDL events, run QvHostEventsPump and compare
 * the flags it left in ev; others call the conversion functions directly or move a virtual
 * controller. Options, input state and pump state are global, so the fixture resets them around
 * each test and starts SDL anew. The touch pad and the overlay are replaced by hooks that read and
 * count in a FakeHost.
 */
#include "host/input.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "host/event_pump.h"
#include "host/options.h"

namespace {

// What the touch pad and overlay stand-ins saw and answer.
struct FakeHost {
  int overlayReady = 0;
  int touchEnabled = 0;
  // Counts requests to let go of all fingers, so a test can tell one take-over from several.
  int touchResets = 0;
  int touchEvents = 0;
  // Handed back to the pump for each touch event; -1 stands for the pad's MENU button.
  int touchAnswer = 0;
  // Uses the touch pad's own bit order, which QvInputTouchToPad translates into pad bits.
  uint16_t touchMask = 0;
};

// The hooks receive the fixture's fake as their user pointer, so a test changes an answer by
// writing a field.
int FakeOverlayReady(void* u) { return static_cast<FakeHost*>(u)->overlayReady; }
int FakeTouchEnabled(void* u, int) { return static_cast<FakeHost*>(u)->touchEnabled; }
void FakeTouchReset(void* u) { static_cast<FakeHost*>(u)->touchResets++; }
int FakeTouchEvent(void* u, const SDL_Event*) {
  static_cast<FakeHost*>(u)->touchEvents++;
  return static_cast<FakeHost*>(u)->touchAnswer;
}
uint16_t FakeTouchMask(void* u) { return static_cast<FakeHost*>(u)->touchMask; }

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be set before SDL_Init, which picks the video driver; the dummy one needs no display.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // Drops events queued while SDL started, so that they don't mix with those a test pushes.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    QvOptionsTestReset();
    QvInputTestReset();
    QvHostEventsTestReset();
    QvHostInputHooks h{&fake, FakeOverlayReady, FakeTouchEnabled, FakeTouchReset, FakeTouchEvent, FakeTouchMask};
    QvHostInputHooksSet(&h);
    ev = QvHostEvents{};
    // The pump ends a run by clearing the flag behind this pointer. A fresh QvHostEvents holds
    // null here, so tests that replace ev and still care about the run must set it again.
    ev.running = &running;
  }
  void TearDown() override {
    QvInputTestReset();
    // Goes from the highest index down because detaching a device renumbers those after it. This
    // has to happen before SDL_Quit, while the joystick subsystem is still up.
    for (int idx = SDL_NumJoysticks() - 1; idx >= 0; idx--)
      if (SDL_JoystickIsVirtual(idx)) SDL_JoystickDetachVirtual(idx);
    SDL_Quit();
    QvOptionsTestReset();
  }

  void Push(const SDL_Event& e) {
    // SDL_PushEvent takes a non-const pointer and copies the event into its queue, so a local copy
    // is enough.
    SDL_Event copy = e;
    ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
  }
  void Key(Uint32 type, SDL_Scancode sc, int repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    // A nonzero repeat marks the events that a held key keeps sending.
    e.key.repeat = Uint8(repeat);
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    Push(e);
  }
  // Queues only the event. No controller needs to be open, and the state that QvInputPadRead looks
  // at does not change.
  void Button(SDL_GameControllerButton b) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = Uint8(b);
    e.cbutton.state = SDL_PRESSED;
    Push(e);
  }
  void Finger(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.5f;
    Push(e);
  }
  // A virtual game controller (SDL maps its buttons and axes one to one);
  // returns its device index.
  int Attach() {
    // The last argument is the number of hats: none, as the D-pad is reported through buttons. A
    // negative result means the attach failed.
    return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                     SDL_CONTROLLER_BUTTON_MAX, 0);
  }
  // The calls that set virtual buttons and axes want the joystick, not the game controller around
  // it. Null while no controller is open.
  SDL_Joystick* OpenJoystick() {
    SDL_GameController* c = QvInputController();
    return c ? SDL_GameControllerGetJoystick(c) : nullptr;
  }
  int Edges() const {
    // Each flag must be 0 or 1, as a larger value would spill into its neighbour's bit. The order
    // has to match the kE constants below.
    return ev.edgeA | ev.edgeConfirm << 1 | ev.edgeUp << 2 | ev.edgeDown << 3 | ev.edgeLeft << 4 |
           ev.edgeRight << 5 | ev.edgeB << 6 | ev.edgeStart << 7 | ev.edgeF8 << 8 | ev.overlayRequest << 9;
  }

  FakeHost fake;
  QvHostEvents ev{};
  int32_t running = 1;
};

// One bit for each flag in Edges(), so a single comparison also proves that no other flag was set.
enum : int {
  kEA = 1 << 0,
  kEConfirm = 1 << 1,
  kEUp = 1 << 2,
  kEDown = 1 << 3,
  kELeft = 1 << 4,
  kERight = 1 << 5,
  kEB = 1 << 6,
  kEStart = 1 << 7,
  kEF8 = 1 << 8,
  kEOverlay = 1 << 9,
};

// ---- Bindings ----

TEST_F(Input, KeyBitsMatchEitherBindingAndNeverAZeroBinding) {
  // Default: Start on Return (40) and Keypad Enter (88); most key2 bindings are 0.
  EXPECT_EQ(QvInputKeyBits(40), 0x08);
  EXPECT_EQ(QvInputKeyBits(88), 0x08);
  EXPECT_EQ(QvInputKeyBits(29), 0x100);  // Z: A
  EXPECT_EQ(QvInputKeyBits(27), 0x01);   // X: B
  EXPECT_EQ(QvInputKeyBits(0), 0);       // eleven key2 bindings are 0
  EXPECT_EQ(QvInputKeyBits(100), 0);     // unbound
  // One key bound to two buttons gives both bits.
  QvOptionsGet()->keys[9][1] = 29;  // R's key2 on Z
  // The added binding joins the old one: Z still gives A (0x100) and now R (0x800) as well.
  EXPECT_EQ(QvInputKeyBits(29), 0x100 | 0x800);
}

TEST_F(Input, ButtonBitsFollowThePadBindingsAndNeverANegativeOne) {
  EXPECT_EQ(QvInputButtonBits(SDL_CONTROLLER_BUTTON_B), 0x100);  // east face: the console's A
  EXPECT_EQ(QvInputButtonBits(SDL_CONTROLLER_BUTTON_A), 0x01);
  EXPECT_EQ(QvInputButtonBits(SDL_CONTROLLER_BUTTON_DPAD_UP), 0x10);
  EXPECT_EQ(QvInputButtonBits(SDL_CONTROLLER_BUTTON_GUIDE), 0);
  // Entry 4 is A's button. Once it is -1 the east face button, which gave 0x100 above, gives
  // nothing, and asking for -1 itself must not match the unbound entries.
  QvOptionsGet()->pad[4] = -1;
  QvOptionsGet()->pad[6] = -1;
  EXPECT_EQ(QvInputButtonBits(-1), 0);
  EXPECT_EQ(QvInputButtonBits(SDL_CONTROLLER_BUTTON_B), 0);
}

TEST_F(Input, KeyboardBitsReadOnlyBindingsInsideTheKeyRange) {
  std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
  QvOptions* o = QvOptionsGet();
  keys[88] = 1;  // Keypad Enter alone: Start through key2
  EXPECT_EQ(QvInputKeyboardBits(keys.data(), int(keys.size())), 0x08);
  keys[88] = 0;
  // A binding outside 1-511 is never read, even where the array has an entry.
  keys[0] = 1;
  // 512 is one past the last valid index and -3 lies before the first. Entry 0 is set as pressed,
  // so a bad binding that was treated as 0 would show up as A.
  o->keys[4][0] = 512;
  o->keys[4][1] = -3;
  EXPECT_EQ(QvInputKeyboardBits(keys.data(), int(keys.size())), 0);
  // A short array is not read past its end.
  o->keys[5][0] = 300;
  // The length passed in is the limit, whatever the real size of the array: binding 300 is not
  // looked up among 200 keys.
  EXPECT_EQ(QvInputKeyboardBits(keys.data(), 200), 0);
  keys[82] = keys[27] = 1;  // Up arrow and X: Up and B
  EXPECT_EQ(QvInputKeyboardBits(keys.data(), int(keys.size())), 0x10);  // B moved to 300
  EXPECT_EQ(QvInputKeyboardBits(nullptr, 512), 0);
}

// ---- The stick ----

TEST_F(Input, StickCountsOnlyBeyondTheThreshold) {
  struct Case {
    int32_t x, y;
    uint16_t bits;
  };
  // The threshold itself does not count: 16000 is still centred and 16001 is right. Negative y is
  // up. The axes are judged separately, so 32767, -32768 gives right and up, 0x80 | 0x10 = 0x90.
  const Case cases[] = {
      {16000, 0, 0},        {16001, 0, 0x80},     {-16000, 0, 0},     {-16001, 0, 0x40},
      {0, 16000, 0},        {0, 16001, 0x20},     {0, -16000, 0},     {0, -16001, 0x10},
      {32767, -32768, 0x90}, {-32768, 32767, 0x60}, {15999, -15999, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(QvInputStickBits(c.x, c.y), c.bits) << c.x << "," << c.y;
}

// ---- The game's word ----

TEST_F(Input, ReversalPutsEachButtonWhereTheConsoleHasIt) {
  struct Case {
    uint16_t pad, console;
  };
  // Bit n moves to bit 15 - n: A is bit 8 in the pad word and bit 7 in the console's, so 0x0100
  // becomes 0x0080.
  const Case cases[] = {
      {0x0001, 0x8000},  // B
      {0x0002, 0x4000},  // Y
      {0x0004, 0x2000},  // Select
      {0x0008, 0x1000},  // Start
      {0x0010, 0x0800},  // Up
      {0x0080, 0x0100},  // Right
      {0x0100, 0x0080},  // A
      {0x0200, 0x0040},  // X
      {0x0400, 0x0020},  // L
      {0x0800, 0x0010},  // R
      {0x0C0C, 0x3030},  // L R Select Start
      {0x0FFF, 0xFFF0},
      {0x0000, 0x0000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QvInputPadReverse(c.pad), c.console) << std::hex << c.pad;
    // Reversing twice gives the first word back, so the same table serves both directions.
    EXPECT_EQ(QvInputPadReverse(c.console), c.pad) << std::hex << c.console;
  }
}

TEST_F(Input, HandOverKeepsThePreviousAndTheCurrentWord) {
  EXPECT_EQ(QvInputPadToGame(0x0100), 0x0080);
  EXPECT_EQ(QvInputGameCurrent(), 0x0080);
  EXPECT_EQ(QvInputGamePrevious(), 0x0000);
  // 0x0181 is B, Right and A, bits 0, 7 and 8, which land on 15, 8 and 7. The word from the call
  // before moves to the previous slot.
  EXPECT_EQ(QvInputPadToGame(0x0181), 0x8180);
  EXPECT_EQ(QvInputGameCurrent(), 0x8180);
  EXPECT_EQ(QvInputGamePrevious(), 0x0080);
  EXPECT_EQ(QvInputSoftResetRequested(), 0);
}

TEST_F(Input, SoftResetOnlyForTheFourButtonsAlone) {
  struct Case {
    uint16_t pad;
    int reset;
  };
  const Case cases[] = {
      {0x0C0C, 1},           // exactly L R Select Start
      {0x0C0C | 0x0001, 0},  // with B
      {0x0C0C | 0x0100, 0},  // with A
      {0x0C0C | 0x0010, 0},  // with Up
      {0x0C08, 0},           // Select missing
      {0x0404 | 0x0008, 0},  // R missing
  };
  for (const Case& c : cases) {
    // A request stays set until it is cleared, so without this the first case would leak into the
    // ones that expect 0.
    QvInputSoftResetClear();
    QvInputPadToGame(c.pad);
    EXPECT_EQ(QvInputSoftResetRequested(), c.reset) << std::hex << c.pad;
  }
  // The request lives until it is taken, whatever the next words are.
  QvInputPadToGame(0x0C0C);
  QvInputPadToGame(0x0000);
  EXPECT_EQ(QvInputSoftResetRequested(), 1);
  QvInputSoftResetClear();
  EXPECT_EQ(QvInputSoftResetRequested(), 0);
}

// ---- The event pump: keys ----

TEST_F(Input, KeyDownSetsItsEdgesOnceAndKeyUpAndRepeatsNothing) {
  Key(SDL_KEYDOWN, SDL_SCANCODE_Z);      // A
  Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN); // Start
  QvHostEventsPump(&ev);
  EXPECT_EQ(Edges(), kEA | kEConfirm | kEStart);

  // Starts from cleared flags, so that anything set below comes from the second batch of events.
  ev = QvHostEvents{};
  ev.running = &running;
  Key(SDL_KEYDOWN, SDL_SCANCODE_Z, 1);  // held: a repeat
  Key(SDL_KEYUP, SDL_SCANCODE_Z);
  Key(SDL_KEYDOWN, SDL_SCANCODE_Q);  // unbound
  Key(SDL_KEYDOWN, SDL_SCANCODE_A);  // X: no edge flag
  Key(SDL_KEYDOWN, SDL_SCANCODE_D);  // L: none either
  QvHostEventsPump(&ev);
  EXPECT_EQ(Edges(), 0);
  EXPECT_EQ(running, 1);
}

TEST_F(Input, EitherKeyOfAButtonSetsItsEdge) {
  const SDL_Scancode keys[] = {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER};
  for (SDL_Scancode k : keys) {
    ev = QvHostEvents{};
    Key(SDL_KEYDOWN, k);
    QvHostEventsPump(&ev);
    EXPECT_EQ(Edges(), kEStart) << k;
  }
}

TEST_F(Input, EveryEdgeOfTheDefaultKeys) {
  struct Case {
    SDL_Scancode key;
    int edges;
  };
  // S, C and Backspace set no flag, and F8 has one of its own.
  const Case cases[] = {
      {SDL_SCANCODE_UP, kEUp},       {SDL_SCANCODE_DOWN, kEDown}, {SDL_SCANCODE_LEFT, kELeft},
      {SDL_SCANCODE_RIGHT, kERight}, {SDL_SCANCODE_X, kEB},       {SDL_SCANCODE_S, 0},
      {SDL_SCANCODE_C, 0},           {SDL_SCANCODE_BACKSPACE, 0}, {SDL_SCANCODE_F8, kEF8},
  };
  for (const Case& c : cases) {
    ev = QvHostEvents{};
    Key(SDL_KEYDOWN, c.key);
    QvHostEventsPump(&ev);
    EXPECT_EQ(Edges(), c.edges) << c.key;
  }
}

TEST_F(Input, EscapeEndsTheRunAndStillSetsItsBoundEdges) {
  // Escape is also bound to A here, to show that ending the run does not swallow the key's
  // ordinary edges.
  QvOptionsGet()->keys[4][1] = SDL_SCANCODE_ESCAPE;  // A's key2
  Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  QvHostEventsPump(&ev);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(Edges(), kEA | kEConfirm);
}

TEST_F(Input, QuitEndsTheRun) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  Push(e);
  QvHostEventsPump(&ev);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(Edges(), 0);
  // Without a running flag to clear the pump still drains safely.
  QvHostEvents none{};
  Push(e);
  QvHostEventsPump(&none);
  // With a null pointer SDL_PollEvent only reports whether an event is waiting and removes none,
  // so 0 means the pump emptied the queue.
  EXPECT_EQ(SDL_PollEvent(nullptr), 0);
}

TEST_F(Input, F1OpensTheOverlayOnlyWhenItIsReady) {
  // Binding F1 to Start makes the fall-through visible: without a ready overlay the key acts as
  // Start, with one it only asks for the overlay.
  QvOptionsGet()->keys[11][1] = SDL_SCANCODE_F1;  // Start's key2
  Key(SDL_KEYDOWN, SDL_SCANCODE_F1);
  QvHostEventsPump(&ev);
  EXPECT_EQ(Edges(), kEStart);  // not ready: an ordinary key

  ev = QvHostEvents{};
  fake.overlayReady = 1;
  Key(SDL_KEYDOWN, SDL_SCANCODE_F1);
  QvHostEventsPump(&ev);
  EXPECT_EQ(Edges(), kEOverlay);  // the request and nothing else
}

// ---- The controller ----

TEST_F(Input, ControllerOpensOnAttachAndItsButtonsMakeThePadWord) {
  // Without a device the open fails with 0, and the name is an empty string rather than null.
  EXPECT_EQ(QvInputControllerOpen(), 0);
  EXPECT_STREQ(QvInputControllerName(), "");
  const int idx = Attach();
  ASSERT_GE(idx, 0) << SDL_GetError();
  QvHostEventsPump(&ev);  // the device-added event opens it
  ASSERT_NE(QvInputController(), nullptr);
  EXPECT_STREQ(QvInputControllerName(), "Virtual Controller");
  EXPECT_EQ(QvInputPadRead(), 0);

  SDL_Joystick* j = OpenJoystick();
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_B, 1);  // the console's A
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_GUIDE, 1);  // bound to nothing
  // Virtual buttons reach the game controller's state only with an update, so each change is
  // followed by one before the pad is read.
  SDL_GameControllerUpdate();
  EXPECT_EQ(QvInputPadRead(), 0x100 | 0x800);
  // Unbinding a button drops it from the word.
  QvOptionsGet()->pad[9] = -1;
  // The shoulder button is still held and no SDL update ran in between: the bindings are looked up
  // at each read.
  EXPECT_EQ(QvInputPadRead(), 0x100);
}

TEST_F(Input, StickPastItsDeadZoneAddsDirectionsUnlessSwitchedOff) {
  ASSERT_GE(Attach(), 0);
  ASSERT_EQ(QvInputControllerOpen(), 1);
  SDL_Joystick* j = OpenJoystick();
  // Exactly at the threshold, so X adds nothing, while Y at -20000 gives up. One step further on
  // the left side, -16001, adds 0x40.
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 16000);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, -20000);
  SDL_GameControllerUpdate();
  EXPECT_EQ(QvInputStickRead(), 0x10);
  EXPECT_EQ(QvInputPadRead(), 0x10);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, -16001);
  SDL_GameControllerUpdate();
  EXPECT_EQ(QvInputPadRead(), 0x10 | 0x40);
  QvOptionsGet()->pad_stick = 0;
  EXPECT_EQ(QvInputStickRead(), 0);
  EXPECT_EQ(QvInputPadRead(), 0);
}

TEST_F(Input, RemovingTheOpenControllerClosesItAndDropsItsButtons) {
  const int idx = Attach();
  ASSERT_GE(idx, 0);
  QvHostEventsPump(&ev);
  SDL_Joystick* j = OpenJoystick();
  ASSERT_NE(j, nullptr);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_START, 1);
  SDL_GameControllerUpdate();
  // Set by hand, so that the 0 expected after the removal shows that closing the controller clears
  // it.
  QvInputControllerInUseSet(1);
  EXPECT_EQ(QvInputPadRead(), 0x08);

  ASSERT_EQ(SDL_JoystickDetachVirtual(idx), 0);
  QvHostEventsPump(&ev);
  EXPECT_EQ(QvInputController(), nullptr);
  EXPECT_STREQ(QvInputControllerName(), "");
  EXPECT_EQ(QvInputControllerInUse(), 0);
  // Start was not released before the device went away, yet its bit must not stay held.
  EXPECT_EQ(QvInputPadRead(), 0);
}

TEST_F(Input, RemovingAnotherControllerLeavesTheOpenOneAndRemovingItOpensTheNext) {
  const int first = Attach();
  ASSERT_GE(first, 0);
  QvHostEventsPump(&ev);
  SDL_GameController* opened = QvInputController();
  ASSERT_NE(opened, nullptr);
  // Instance ids are kept for the comparison because device indexes shift when a controller is
  // detached. The second one is read by index, without opening the device.
  const SDL_JoystickID firstId = SDL_JoystickInstanceID(OpenJoystick());
  const int second = Attach();
  ASSERT_GE(second, 0);
  const SDL_JoystickID secondId = SDL_JoystickGetDeviceInstanceID(second);
  QvHostEventsPump(&ev);
  EXPECT_EQ(QvInputController(), opened);  // one controller at most

  // A removal of a device that was never opened is ignored.
  QvInputControllerInUseSet(1);
  // An id that belongs to neither controller. The call answers 0 and must leave both the open
  // controller and the in-use flag alone.
  EXPECT_EQ(QvInputControllerRemoved(secondId + 100), 0);
  EXPECT_EQ(QvInputController(), opened);
  EXPECT_EQ(QvInputControllerInUse(), 1);

  // The open one pulled out: the other is opened at once.
  ASSERT_EQ(SDL_JoystickDetachVirtual(first), 0);
  QvHostEventsPump(&ev);
  ASSERT_NE(QvInputController(), nullptr);
  EXPECT_NE(SDL_JoystickInstanceID(OpenJoystick()), firstId);
  EXPECT_EQ(SDL_JoystickInstanceID(OpenJoystick()), secondId);
  EXPECT_EQ(QvInputControllerInUse(), 0);
}

TEST_F(Input, ControllerButtonTakesOverFromTouchAndSetsItsEdges) {
  Button(SDL_CONTROLLER_BUTTON_B);  // the console's A
  Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  Button(SDL_CONTROLLER_BUTTON_Y);  // X: no edge
  QvHostEventsPump(&ev);
  EXPECT_EQ(Edges(), kEA | kEConfirm | kEDown);
  EXPECT_EQ(QvInputControllerInUse(), 1);
  // Three button events give a single reset, since the fingers are let go when the controller
  // becomes the one in use and not at each press.
  EXPECT_EQ(fake.touchResets, 1);  // the fingers released once, at the take-over

  // The guide button opens the overlay when it is ready, and nothing else.
  ev = QvHostEvents{};
  Button(SDL_CONTROLLER_BUTTON_GUIDE);
  QvHostEventsPump(&ev);
  // While the overlay is not ready the guide button does nothing at all, as it has no binding
  // either.
  EXPECT_EQ(Edges(), 0);
  fake.overlayReady = 1;
  Button(SDL_CONTROLLER_BUTTON_GUIDE);
  QvHostEventsPump(&ev);
  EXPECT_EQ(Edges(), kEOverlay);
  EXPECT_EQ(fake.touchResets, 1);
}

// ---- Touch ----

TEST_F(Input, FingerTakesThePadBackOnlyWhenTheTouchPadIsAllowed) {
  struct Case {
    int interactive, enabled, takesOver;
  };
  const Case cases[] = {{1, 1, 1}, {0, 1, 0}, {1, 0, 0}};
  for (const Case& c : cases) {
    QvHostInteractiveSet(c.interactive);
    // Overwrites the fields in place, so the hooks' pointer to fake stays valid and the counts
    // start at zero.
    fake = FakeHost{};
    fake.touchEnabled = c.enabled;
    // Each case starts with the controller in charge and touch inactive, the state that a finger
    // has to turn round.
    QvInputControllerInUseSet(1);
    QvInputTouchActiveSet(0);
    Finger(SDL_FINGERDOWN);
    QvHostEventsPump(&ev);
    EXPECT_EQ(QvInputControllerInUse(), c.takesOver ? 0 : 1);
    EXPECT_EQ(QvInputTouchActive(), c.takesOver);
    EXPECT_EQ(fake.touchEvents, c.takesOver);  // handed to the touch pad once active
  }
}

TEST_F(Input, TouchEventsGoToThePadOnlyWhileActiveAndMenuAsksForTheOverlay) {
  Finger(SDL_FINGERMOTION);
  QvHostEventsPump(&ev);
  EXPECT_EQ(fake.touchEvents, 0);

  QvInputTouchActiveSet(1);
  // The event is counted as handed over both times; whether it turns into an overlay request
  // depends on overlayReady alone.
  fake.touchAnswer = -1;  // the pad's MENU button
  Finger(SDL_FINGERUP);
  QvHostEventsPump(&ev);
  EXPECT_EQ(fake.touchEvents, 1);
  EXPECT_EQ(ev.overlayRequest, 0);  // the overlay is not ready
  fake.overlayReady = 1;
  Finger(SDL_FINGERDOWN);
  QvHostEventsPump(&ev);
  EXPECT_EQ(fake.touchEvents, 2);
  EXPECT_EQ(ev.overlayRequest, 1);
}

TEST_F(Input, TouchMaskBecomesPadBitsOnlyWhileActive) {
  fake.touchMask = 0x0FFF;
  EXPECT_EQ(QvInputTouchRead(), 0);
  QvInputTouchActiveSet(1);
  EXPECT_EQ(QvInputTouchRead(), 0x0FFF);
  struct Case {
    uint16_t mask, pad;
  };
  // The touch pad counts its directions from bit 0, so up (0x001) becomes 0x10 and A (0x010)
  // becomes 0x100. The top four bits belong to no button and are dropped.
  const Case cases[] = {{0x001, 0x10},  {0x002, 0x20}, {0x004, 0x40},  {0x008, 0x80},
                        {0x010, 0x100}, {0x020, 0x01}, {0x040, 0x200}, {0x080, 0x02},
                        {0x100, 0x400}, {0x200, 0x800}, {0x400, 0x04}, {0x800, 0x08},
                        {0xF000, 0}};
  for (const Case& c : cases) EXPECT_EQ(QvInputTouchToPad(c.mask), c.pad) << std::hex << c.mask;
  fake.touchMask = 0x0011;  // up + A
  EXPECT_EQ(QvInputPadRead(), 0x110);
}

TEST_F(Input, TouchActiveNeedsAWindowTheVirtualPadAndNoControllerInUse) {
  struct Case {
    int interactive, virtualPad, inUse, active;
  };
  // The first row meets all three conditions and every other row breaks exactly one.
  const Case cases[] = {{1, 1, 0, 1}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 0}};
  for (const Case& c : cases) {
    QvHostInteractiveSet(c.interactive);
    QvOptionsGet()->virtual_pad = c.virtualPad;
    QvInputControllerInUseSet(c.inUse);
    EXPECT_EQ(QvInputTouchActiveUpdate(), c.active);
    EXPECT_EQ(QvInputTouchActive(), c.active);
  }
}

TEST_F(Input, TouchEdgesComeFromNewlyHeldButtonsOnly) {
  QvInputTouchActiveSet(1);
  fake.touchMask = 0x0010 | 0x0001;  // A + up
  EXPECT_EQ(QvHostTouchEdges(&ev), 0x110);
  EXPECT_EQ(Edges(), kEA | kEConfirm | kEUp);
  ev = QvHostEvents{};
  // A and up are still held from the call before, so only Start and B are new and set edges.
  fake.touchMask = 0x0010 | 0x0001 | 0x0800 | 0x0020;  // Start and B as well
  QvHostTouchEdges(&ev);
  EXPECT_EQ(Edges(), kEStart | kEB);
}

TEST_F(Input, StickMovementTakesOverFromTouchAndSetsNewDirectionEdges) {
  ASSERT_GE(Attach(), 0);
  ASSERT_EQ(QvInputControllerOpen(), 1);
  SDL_Joystick* j = OpenJoystick();
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 30000);
  SDL_GameControllerUpdate();
  // Returns the directions held now, while the flags in ev show just the new ones. That is why the
  // second call gives 0xA0, right and down, but only the Down edge.
  EXPECT_EQ(QvHostStickEdges(&ev), 0x80);
  EXPECT_EQ(Edges(), kERight);
  EXPECT_EQ(QvInputControllerInUse(), 1);
  EXPECT_EQ(fake.touchResets, 1);

  // Held on: no new edge; a second direction joins with its own.
  ev = QvHostEvents{};
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, 30000);
  SDL_GameControllerUpdate();
  EXPECT_EQ(QvHostStickEdges(&ev), 0xA0);
  EXPECT_EQ(Edges(), kEDown);
  EXPECT_EQ(fake.touchResets, 1);
}

// ---- Cursor ----

TEST_F(Input, CursorShowsOnlyOutOfFullscreenAfterRecentMotion) {
  struct Case {
    int fullscreen;
    uint32_t now, last;
    int visible;
  };
  // The cursor goes 2000 ticks after the last motion: 1999 still shows it. The difference is taken
  // in unsigned 32 bits, so 5 - 0xFFFFFFF0 is 21 and counts as recent across the wrap.
  const Case cases[] = {
      {0, 5000, 4000, 1}, {0, 5999, 4000, 1}, {0, 6000, 4000, 0}, {1, 5000, 4999, 0},
      {1, 5000, 5000, 0}, {0, 100, 0, 1},     {0, 5, 0xFFFFFFF0u, 1},  // ticks wrapped
  };
  for (const Case& c : cases)
    EXPECT_EQ(QvHostCursorVisible(c.fullscreen, c.now, c.last), c.visible) << c.now << " " << c.last;
}

TEST_F(Input, AutoHideHidesInFullscreenAndLeavesARunWithoutAWindowAlone) {
  // Sets a known start state, so that the first check can tell an untouched cursor from a hidden
  // one. SDL_QUERY reads the state without changing it.
  SDL_ShowCursor(SDL_ENABLE);
  QvOptionsGet()->fullscreen = 1;
  QvHostCursorAutoHide(nullptr);  // not interactive: untouched
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  QvHostInteractiveSet(1);
  QvHostCursorAutoHide(nullptr);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  QvHostMouseMotion(&e);  // the mouse moves: still hidden in fullscreen
  QvHostCursorAutoHide(nullptr);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  QvOptionsGet()->fullscreen = 0;
  // The motion noted a moment ago is still recent, so leaving fullscreen is enough to bring the
  // cursor back.
  QvHostCursorAutoHide(nullptr);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(Input, MouseMotionOfTheTouchMouseIsNotNoted) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  // SDL gives this id to the mouse events it makes from touches; they must not count as the mouse
  // moving.
  e.motion.which = SDL_TOUCH_MOUSEID;
  // Lets the tick counter leave 0. Otherwise a noted motion could carry tick 0 and look the same
  // as none.
  SDL_Delay(2);
  QvHostMouseMotion(&e);
  EXPECT_EQ(QvHostMouseMotionTicks(), 0u);
  e.motion.which = 0;
  QvHostMouseMotion(&e);
  EXPECT_GT(QvHostMouseMotionTicks(), 0u);
}

}  // namespace
