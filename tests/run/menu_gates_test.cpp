/*
 * Checks which button presses, overworld flags and script requests open a menu screen, what an
 * opening writes, how the load screen ends and how the fade holds drive the field's brightness. A
 * typical test builds a QvTestMenuGateRig, changes pads, field state or RAM bytes, runs a pass
 * with Gates(), then reads the menu state, the loop's hold flags, RAM and the returned trace
 * lines. The load screen's end and the fade hold are called directly, with the menu state set by
 * hand. Button edges are remembered between passes of one rig, so the order of pad changes and
 * Gates() calls matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/frame_loop.h"
#include "run/menu_shell.h"
#include "run/run_record.h"
#include "support/menu_gate_rig.h"
#include "support/temp_files.h"

namespace {

// Pad bits. The tests feed X through loop.rawPad and Y through loop.pad, so the two buttons reach
// the gates by different fields.
constexpr uint16_t kX = 0x0200, kY = 0x0002;

using Lines = std::vector<std::string>;

// Records the menu services the gates call.
struct FakeMenu {
  int bufResets = 0;
  int snapshots = 0;
  const QvFieldState* snapState = nullptr;
  double x = 0, y = 0;
  // Both start at -1, so a test that expects 2 and 3 can't pass unless the callback really ran.
  int32_t facing = -1, objectFacing = -1;
};

void BufReset(void* user) { static_cast<FakeMenu*>(user)->bufResets++; }
// Keeps the arguments for the test to compare and fills the output with a fixed hash, 0xABCD1234.
// Finding that hash in menu.openSnap shows that the gate stored what the service returned.
void Snapshot(void* user, const QvFieldState* s, double x, double y, int32_t facing, int32_t objectFacing,
              QvMenuFieldSnap* out) {
  FakeMenu* f = static_cast<FakeMenu*>(user);
  f->snapshots++;
  f->snapState = s;
  f->x = x;
  f->y = y;
  f->facing = facing;
  f->objectFacing = objectFacing;
  *out = QvMenuFieldSnap{0x1F5, int32_t(x), int32_t(y), facing, objectFacing, 0xABCD1234u};
}

// Gives each test a reset gate state and a fresh FakeMenu. The services carry a pointer to the
// fake as their user value, which the callbacks cast back, so svc.user must stay a FakeMenu.
class MenuGates : public testing::Test {
 protected:
  void SetUp() override {
    QvTestMenuGateReset();
    QvMenuServices svc{};
    svc.user = &fake;
    svc.bufReset = BufReset;
    svc.fieldSnapshot = Snapshot;
    QvMenuServicesSet(&svc);
  }
  void TearDown() override { QvTestMenuGateReset(); }
  FakeMenu fake;
};

// ---- X: the main menu ----

TEST_F(MenuGates, XHeldOnTheFieldOpensOnceAndMustBeReleased) {
  // The field gate works on the edge of X. Three passes with the button still down after the menu
  // closes leave it closed; one pass with the pad at 0 is needed before the next press counts.
  QvTestMenuGateRig rig;
  rig.loop.rawPad = kX;
  rig.Gates();
  EXPECT_EQ(rig.run->menu.state, kQvMenuFadingOut);
  EXPECT_EQ(rig.run->menu.screen, kQvScreenRibbon);
  rig.CloseMenu();
  for (int i = 0; i < 3; i++) rig.Gates();  // still held
  EXPECT_EQ(rig.run->menu.state, kQvMenuClosed);
  rig.loop.rawPad = 0;
  rig.Gates();
  EXPECT_EQ(rig.run->menu.state, kQvMenuClosed);
  rig.loop.rawPad = kX;
  rig.Gates();
  EXPECT_EQ(rig.run->menu.state, kQvMenuFadingOut);
}

TEST_F(MenuGates, TheWalksXEdgeOpensLikeTheButton) {
  QvTestMenuGateRig rig;
  // rawPad stays 0 here, so the walk's own flag is enough to open the menu.
  rig.loop.walkX = 1;
  rig.Gates();
  EXPECT_EQ(rig.run->menu.state, kQvMenuFadingOut);
}

// Unlike the field, the overworld looks at the held button, not its edge. What stops an immediate
// reopening is $027C: 1 means ready, the opening itself writes 5, and the menu stays closed until
// the byte is 1 again, with X never released in between.
TEST_F(MenuGates, XHeldOnTheOverworldReopensAsSoonAsTheWorldIsReady) {
  QvTestMenuGateRig rig;
  rig.Overworld();
  rig.Poke(0x7E027C, 1);
  rig.loop.rawPad = kX;
  rig.Gates();
  EXPECT_EQ(rig.run->menu.state, kQvMenuFadingOut);
  EXPECT_EQ(rig.Ram(0x7E027C), 5);
  EXPECT_EQ(rig.run->menu.fade, 0);
  // No picture is taken on the overworld, and no field fade hold is set.
  EXPECT_EQ(rig.savedField, std::vector<uint8_t>(kQvMenuPictureBytes, 0));
  EXPECT_EQ(rig.loop.menuFadeOutHold, 0);
  EXPECT_EQ(rig.loop.menuFadeHold, 0);
  rig.CloseMenu();
  rig.Gates();  // the world is not ready yet ($027C = 5)
  EXPECT_EQ(rig.run->menu.state, kQvMenuClosed);
  rig.Poke(0x7E027C, 1);
  rig.Gates();  // held all along
  EXPECT_EQ(rig.run->menu.state, kQvMenuFadingOut);
}

TEST_F(MenuGates, TheWorldAsksForTheMenuWithoutTheButton) {
  QvTestMenuGateRig rig;
  rig.Overworld();
  // The pair $027E = 1 and $027C = 5 opens the menu with no pad bit set. The same $027E with $027C
  // = 1 refuses even an X press, as the WorldBusyAndReady case shows.
  rig.Poke(0x7E027E, 1);
  rig.Poke(0x7E027C, 5);
  rig.Gates();
  EXPECT_EQ(rig.run->menu.state, kQvMenuFadingOut);
}

// The readiness and the shared conditions: each case refuses an X press that
// the baseline rig opens.
struct RefuseCase {
  const char* name;
  std::function<void(QvTestMenuGateRig&)> set;
  const char* traceEnd;  // the QV_MENUGATE line's verdict, null: no line
};
// GoogleTest finds this overload through the type's namespace and prints the case's name in its
// messages; without it a struct like this is dumped as raw bytes.
void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }

// Deriving from MenuGates gives each parameter the same reset and fake services as a plain test.
class MenuGatesRefuse : public MenuGates, public testing::WithParamInterface<RefuseCase> {};

TEST_P(MenuGatesRefuse, AnXPressIsRefused) {
  const RefuseCase& c = GetParam();
  QvTestEnv trace("QV_MENUGATE", "1");
  QvTestMenuGateRig rig;
  c.set(rig);
  // Compared with the state before the press rather than with closed, because MenuAlreadyOpen
  // starts in the open state and must stay there.
  const int32_t before = rig.run->menu.state;
  rig.loop.rawPad = kX;
  const Lines lines = rig.Gates();
  EXPECT_EQ(rig.run->menu.state, before);
  if (c.traceEnd) {
    // An ASSERT, since the checks below index lines[0] and must not run on an empty list.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].rfind("menugate-x: ", 0) == 0) << lines[0];
    // Tests that the line ends with the verdict. The length check has to come first: on a shorter
    // line the unsigned subtraction would wrap and compare() would throw out_of_range.
    EXPECT_TRUE(lines[0].size() >= strlen(c.traceEnd) &&
                lines[0].compare(lines[0].size() - strlen(c.traceEnd), std::string::npos, c.traceEnd) == 0)
        << lines[0];
  } else {
    EXPECT_TRUE(lines.empty());
  }
}

// Each case changes the rig just enough to block the opening. The last lambda turns the case name
// into the test's suffix, so names must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuGatesRefuse,
    testing::Values(
        RefuseCase{"ControlNotHandedOver", [](QvTestMenuGateRig& r) { r.base.state->controlFlag = 0; }, "-> refused"},
        RefuseCase{"Game0162Set", [](QvTestMenuGateRig& r) { r.Poke(0x7E0162, 1); }, "-> refused"},
        RefuseCase{"Game0110Set", [](QvTestMenuGateRig& r) { r.Poke(0x7E0110, 0x80); }, "-> refused"},
        RefuseCase{"HostRequestPending", [](QvTestMenuGateRig& r) { r.base.state->scenePending = 1; }, "-> refused"},
        RefuseCase{"BattleRuns", [](QvTestMenuGateRig& r) { r.loop.battle = 1; }, "-> refused"},
        RefuseCase{"GameOverPending", [](QvTestMenuGateRig& r) { r.run->fieldFrame.gameOver = 1; }, "-> refused"},
        RefuseCase{"NoSavedPicture", [](QvTestMenuGateRig& r) { r.run->menu.savedField = nullptr; }, "-> refused"},
        RefuseCase{"TransitionRuns", [](QvTestMenuGateRig& r) { r.run->transition = 1; }, "-> refused"},
        RefuseCase{"LoadPending", [](QvTestMenuGateRig& r) { r.run->loadRequest = 1; }, "-> refused"},
        RefuseCase{"NoLocation", [](QvTestMenuGateRig& r) { r.run->field = nullptr; }, "-> refused"},
        RefuseCase{"MenuAlreadyOpen", [](QvTestMenuGateRig& r) { r.run->menu.state = kQvMenuOpen; }, nullptr},
        RefuseCase{"WorldNotReady",
                   [](QvTestMenuGateRig& r) {
                     // Overworld() must come before the pokes, so that the case's own $027C value
                     // is the one the gate reads.
                     r.Overworld();
                     r.Poke(0x7E027C, 2);
                   },
                   "-> refused"},
        RefuseCase{"WorldBusyAndReady",
                   [](QvTestMenuGateRig& r) {
                     r.Overworld();
                     r.Poke(0x7E027C, 1);
                     r.Poke(0x7E027E, 1);
                   },
                   "-> refused"}),
    [](const testing::TestParamInfo<RefuseCase>& i) { return std::string(i.param.name); });

TEST_F(MenuGates, TheGateTraceNamesEveryInput) {
  QvTestEnv trace("QV_MENUGATE", "1");
  QvTestMenuGateRig rig;
  rig.loop.rawPad = kX;
  EXPECT_EQ(rig.Gates(), Lines{"menugate-x: f100 ow=0 offloop=0 (seq=-1 shell=-1 name=-1) explore=1 $0162=00 "
                               "$0110=00 fade=0 battle=0 -> OPEN"});
  // A second rig has its own button memory, so X counts as a new press here although the first rig
  // never released it.
  QvTestMenuGateRig refused;
  refused.base.state->namingPending = 1;
  refused.base.state->namingMember = 2;
  refused.base.state->loadScreenPending = 1;
  // The trace prints this code in decimal, so 0x11 appears as shell=17, while the RAM bytes appear
  // in hex, as in $0162=A5.
  refused.base.state->loadScreenCode = 0x11;
  refused.Poke(0x7E0162, 0xA5);
  // Shows up as fade=3 in the trace: that field reports the running transition, not the menu's own
  // fade.
  refused.run->transition = 3;
  refused.run->frame = 7;
  refused.loop.battle = 1;
  refused.loop.rawPad = kX;
  const Lines lines = refused.Gates();
  // Only the first line is compared below, so the test makes no demand on further lines.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "menugate-x: f7 ow=0 offloop=1 (seq=-1 shell=17 name=2) explore=1 $0162=A5 $0110=00 fade=3 "
                      "battle=1 -> refused");
}

TEST_F(MenuGates, TheGateTraceOnTheOverworldNamesNoLocation) {
  QvTestEnv trace("QV_MENUGATE", "1");
  QvTestMenuGateRig rig;
  // With the overworld active the trace turns to ow=1 and explore=0, and the verdict is still
  // OPEN: explore=0 alone doesn't refuse a press there.
  rig.Overworld();
  rig.Poke(0x7E027C, 1);
  rig.loop.rawPad = kX;
  EXPECT_EQ(rig.Gates(), Lines{"menugate-x: f100 ow=1 offloop=0 (seq=-1 shell=-1 name=-1) explore=0 $0162=00 "
                               "$0110=00 fade=0 battle=0 -> OPEN"});
}

TEST_F(MenuGates, TheGateTraceSpeaksOnlyOnThePress) {
  QvTestEnv trace("QV_MENUGATE", "1");
  QvTestMenuGateRig rig;
  // Keeps the menu closed after the first pass. Otherwise the second pass would be silent because
  // a menu is open, which is another reason for no line and would prove nothing about the edge.
  rig.base.state->controlFlag = 0;
  rig.loop.rawPad = kX;
  EXPECT_EQ(rig.Gates().size(), 1u);
  EXPECT_TRUE(rig.Gates().empty());
}

TEST_F(MenuGates, TheMainMenuOpeningClearsTheCursorsUnlessTheSettingsKeepThem) {
  QvTestMenuGateRig rig;
  // Bit 7 makes this slot negative as a signed byte, which marks it empty. The cursor therefore
  // skips slot 0 and lands on slot 1.
  rig.Poke(0x7E2980, 0x80);  // empty
  rig.Poke(0x7E2981, 0x03);
  rig.Poke(0x7E2982, 0x01);
  rig.Poke(0x7E0411, 4);
  rig.Poke(0x7E0412, 2);
  rig.Poke(0x7E0413, 1);
  rig.Poke(0x7E041A, 9);
  // A leftover value that differs from the expected -1, so the reset is visible.
  rig.run->menu.savedDetailSlot = 2;
  rig.loop.rawPad = kX;
  rig.Gates();
  const QvMenuShellState& m = rig.run->menu;
  EXPECT_EQ(m.ribbonOption, 0);
  EXPECT_EQ(m.memberCursor, 1);  // the first slot that is not negative
  EXPECT_EQ(m.savedDetailSlot, -1);
  for (uint32_t a : {0x7E0411u, 0x7E0412u, 0x7E0413u, 0x7E041Au}) EXPECT_EQ(rig.Ram(a), 0) << std::hex << a;

  QvTestMenuGateRig kept;
  // Bit 0x20 of $2990 is the setting that keeps the cursors. With it, $0411 = 4 comes back as the
  // ribbon option instead of being cleared.
  kept.Poke(0x7E2990, 0x20);
  kept.Poke(0x7E0411, 4);
  kept.Poke(0x7E0412, 2);
  // The stored member position is reduced modulo 3 together with $0412, so 2 + 3 = 5 gives cursor
  // 2. The stored byte itself is left at 3.
  kept.Poke(0x7E0413, 3);
  kept.loop.rawPad = kX;
  kept.Gates();
  EXPECT_EQ(kept.run->menu.ribbonOption, 4);
  EXPECT_EQ(kept.run->menu.memberCursor, 2);  // (2 + 3) mod 3
  EXPECT_EQ(kept.Ram(0x7E0413), 3);
}

TEST_F(MenuGates, ARememberedOptionOfSixOrMoreStartsAtTheFirst) {
  QvTestMenuGateRig rig;
  rig.Poke(0x7E2990, 0x20);
  // The first value outside the accepted range of 0 to 5. Even with the keep setting on, the
  // option falls back to 0.
  rig.Poke(0x7E0411, 6);
  rig.loop.rawPad = kX;
  rig.Gates();
  EXPECT_EQ(rig.run->menu.ribbonOption, 0);
}

// QV_MENUOPT wins over the remembered option 4 and skips the range check that RAM values get, so 9
// and 6 come through unchanged. Code that uses ribbonOption can't assume it is below six when this
// variable is set.
TEST_F(MenuGates, MenuOptOfSixOrMoreIsTakenAsItIs) {
  for (const char* value : {"9", "6", "2"}) {
    // SetUp runs once per test, not once per loop pass, so each value needs its own reset before
    // the variable is set.
    QvTestMenuGateReset();
    QvTestEnv opt("QV_MENUOPT", value);
    QvTestMenuGateRig rig;
    rig.Poke(0x7E2990, 0x20);
    rig.Poke(0x7E0411, 4);
    rig.loop.rawPad = kX;
    rig.Gates();
    EXPECT_EQ(rig.run->menu.ribbonOption, atoi(value)) << value;
  }
}

TEST_F(MenuGates, TheOpeningTakesTheFrameAndTheFieldsFadeAndStopsTheClock) {
  QvTestMenuGateRig rig;
  // The menu's fade starts where the field already is, so a half-dark screen doesn't jump back to
  // full: brightness 10 gives 15 - 10 = 5, leaving ten steps to black.
  rig.base.state->brightness = 10;
  rig.loop.rawPad = kX;
  rig.Gates();
  EXPECT_EQ(rig.run->menu.fade, 5);  // 15 - the field's brightness
  EXPECT_EQ(rig.savedField, rig.frame);
  EXPECT_EQ(rig.Ram(0x7E0400), 1);  // this frame is counted
  EXPECT_EQ(rig.Ram(0x7E0407), 0xFF);
  // The fading-out hold runs from this frame on.
  EXPECT_EQ(rig.loop.menuFadeOutHold, 1);
  EXPECT_EQ(rig.loop.menuFadeHold, 1);
  // An opening by button takes no field snapshot; the menu test at frame 0 does.
  EXPECT_EQ(fake.snapshots, 0);
}

TEST_F(MenuGates, AFieldAlreadyDarkOpensWithoutTheFadingOutHold) {
  QvTestMenuGateRig rig;
  // At brightness 0 the fade starts at its end value, 15 - 0 = 15, so there is nothing left to dim
  // and neither hold flag is set. The state still goes through fading out.
  rig.base.state->brightness = 0;
  rig.loop.rawPad = kX;
  rig.Gates();
  EXPECT_EQ(rig.run->menu.state, kQvMenuFadingOut);
  EXPECT_EQ(rig.run->menu.fade, 15);
  EXPECT_EQ(rig.loop.menuFadeOutHold, 0);
  EXPECT_EQ(rig.loop.menuFadeHold, 0);
}

TEST_F(MenuGates, XAndYInOneFrameOpenOnlyTheMainMenu) {
  QvTestEnv trace("QV_SHOPTRACE", "1");
  QvTestMenuGateRig rig;
  // 99 is past the story value the exchange needs, so Y alone would open it. The result then shows
  // that X is served first and that its opening stops the Y gate in the same pass.
  rig.Poke(0x7F0000, 99);
  rig.loop.rawPad = kX;
  rig.loop.pad = kY;
  EXPECT_TRUE(rig.Gates().empty());
  EXPECT_EQ(rig.run->menu.state, kQvMenuFadingOut);
  EXPECT_EQ(rig.run->menu.screen, kQvScreenRibbon);
  EXPECT_EQ(rig.run->menu.exchangeKind, 0);
  EXPECT_EQ(rig.Ram(0x7E0400), 1);  // the opening frame is counted once
}

TEST_F(MenuGates, WithoutAGameFrameTheMenuOpensAndKeepsTheOldPicture) {
  QvTestMenuGateRig rig;
  rig.run->frameRgb = nullptr;
  // A recognisable fill, so that a copy, or a clearing to zero, would show up in the comparison.
  rig.savedField.assign(kQvMenuPictureBytes, 0x5A);
  rig.loop.rawPad = kX;
  rig.Gates();
  EXPECT_EQ(rig.run->menu.state, kQvMenuFadingOut);
  EXPECT_EQ(rig.savedField, std::vector<uint8_t>(kQvMenuPictureBytes, 0x5A));
}

struct ClockCase {
  const char* name;
  std::function<void(QvTestMenuGateRig&)> set;
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }
class MenuGatesClock : public MenuGates, public testing::WithParamInterface<ClockCase> {};

// Opening writes $0407 = $FF in each of these cases, but $0400 stays 0, where an ordinary field
// frame would bring it to 1. The two bytes are therefore separate effects and must not be tied to
// one condition.
TEST_P(MenuGatesClock, AnOpeningOutsideAnOrdinaryFieldFrameDoesNotCountIt) {
  QvTestMenuGateRig rig;
  GetParam().set(rig);
  rig.loop.rawPad = kX;
  rig.Gates();
  // Must hold first: if the opening had been refused, $0400 would be 0 as well and the next check
  // would pass for the wrong reason.
  ASSERT_EQ(rig.run->menu.state, kQvMenuFadingOut);
  EXPECT_EQ(rig.Ram(0x7E0400), 0);
  EXPECT_EQ(rig.Ram(0x7E0407), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuGatesClock,
    testing::Values(ClockCase{"ResetInProgress", [](QvTestMenuGateRig& r) { r.loop.resetInProgress = 1; }},
                    ClockCase{"NativeStage", [](QvTestMenuGateRig& r) { r.loop.stage = 2; }},
                    ClockCase{"GateWarpCopy", [](QvTestMenuGateRig& r) { r.run->gate.phase.state = 3; }},
                    ClockCase{"FadeInStarted", [](QvTestMenuGateRig& r) { r.loop.fadeInStarted = 1; }}),
    [](const testing::TestParamInfo<ClockCase>& i) { return std::string(i.param.name); });

// No pad bit is set: headless plus menuTest at frame 0 is the trigger. The field's brightness of
// 10 would give a press a fade of 5, but here the fade starts at 0.
TEST_F(MenuGates, TheMenuTestOpensAtFrameZeroWithoutTheFieldsFadeAndTakesASnapshot) {
  QvTestMenuGateRig rig;
  rig.run->cl.headless = 1;
  rig.run->cl.menuTest = 1;
  rig.run->frame = 0;
  rig.base.state->brightness = 10;
  rig.run->leadX = 120.5;
  rig.run->leadY = 88.0;
  rig.run->leadFacing = 2;
  // Differs from leadFacing so that a swap of the two would be caught: the snapshot gets
  // leadFacing as facing and this one as objectFacing.
  rig.run->leadStepFacing = 3;
  rig.Gates();
  EXPECT_EQ(rig.run->menu.state, kQvMenuFadingOut);
  EXPECT_EQ(rig.run->menu.fade, 0);
  EXPECT_EQ(fake.snapshots, 1);
  EXPECT_EQ(fake.snapState, rig.base.state);
  EXPECT_EQ(fake.x, 120.5);
  EXPECT_EQ(fake.y, 88.0);
  EXPECT_EQ(fake.facing, 2);
  EXPECT_EQ(fake.objectFacing, 3);
  EXPECT_EQ(rig.run->menu.openSnap.hash, 0xABCD1234u);
  // Not at another frame.
  QvTestMenuGateRig later;
  later.run->cl.headless = 1;
  later.run->cl.menuTest = 1;
  later.run->frame = 1;
  later.Gates();
  EXPECT_EQ(later.run->menu.state, kQvMenuClosed);
}

// ---- The party exchange ----

TEST_F(MenuGates, YOpensTheExchangeOnlyFromStoryByte73) {
  QvTestEnv trace("QV_SHOPTRACE", "1");
  QvTestMenuGateRig rig;
  rig.Poke(0x7F0000, 72);
  rig.loop.pad = kY;
  EXPECT_TRUE(rig.Gates().empty());
  EXPECT_EQ(rig.run->menu.state, kQvMenuClosed);
  rig.Poke(0x7F0000, 73);
  rig.Gates();  // still held: no press
  EXPECT_EQ(rig.run->menu.state, kQvMenuClosed);
  rig.loop.pad = 0;
  rig.Gates();
  rig.loop.pad = kY;
  EXPECT_EQ(rig.Gates(), Lines{"exchange: f100 Y -> mode 5, screen $07"});
  const QvMenuShellState& m = rig.run->menu;
  EXPECT_EQ(m.state, kQvMenuFadingOut);
  EXPECT_EQ(m.screen, kQvScreenExchange);
  // Records who asked for the exchange: 1 for the Y button, 2 for the script, 3 for the overworld.
  // The fade hold treats 1 and 2 differently.
  EXPECT_EQ(m.exchangeKind, 1);
  EXPECT_EQ(m.exchangeSub, 0);
  EXPECT_EQ(rig.Ram(0x7E0400), 1);
  EXPECT_EQ(rig.Ram(0x7E0407), 0xFF);
  EXPECT_EQ(rig.savedField, rig.frame);
}

TEST_F(MenuGates, YIsRefusedWhileTheWindowModeIsSetOrTheFieldIsBusy) {
  const std::function<void(QvTestMenuGateRig&)> cases[] = {
      [](QvTestMenuGateRig& r) { r.Poke(0x7E0126, 1); },
      [](QvTestMenuGateRig& r) { r.base.state->controlFlag = 0; },
      [](QvTestMenuGateRig& r) { r.base.state->scenePending = 1; },
      [](QvTestMenuGateRig& r) { r.Poke(0x7E0110, 1); },
  };
  int i = 0;
  for (const auto& set : cases) {
    QvTestMenuGateRig rig;
    // Satisfies the story condition, so each refusal comes from the case's own change.
    rig.Poke(0x7F0000, 99);
    set(rig);
    rig.loop.pad = kY;
    rig.Gates();
    EXPECT_EQ(rig.run->menu.state, kQvMenuClosed) << "case " << i;
    i++;
  }
}

TEST_F(MenuGates, TheOverworldAsksForTheExchange) {
  QvTestEnv trace("QV_SHOPTRACE", "1");
  QvTestMenuGateRig rig;
  rig.Overworld();
  // The value 9 in $027C is the request itself; no pad bit is set. As with the main menu on the
  // overworld, the fade starts at 0 and no picture is saved.
  rig.Poke(0x7E027C, 9);
  EXPECT_EQ(rig.Gates(), Lines{"exchange: f100 overworld Y ($027C = 9) -> mode 5, screen $07"});
  const QvMenuShellState& m = rig.run->menu;
  EXPECT_EQ(m.state, kQvMenuFadingOut);
  EXPECT_EQ(m.fade, 0);
  EXPECT_EQ(m.screen, kQvScreenExchange);
  EXPECT_EQ(m.exchangeKind, 3);
  EXPECT_EQ(rig.savedField, std::vector<uint8_t>(kQvMenuPictureBytes, 0));
}

// ---- The script's op $C8 requests ----

struct ScriptCase {
  const char* name;
  int32_t special;  // -1: none
  int loader;       // a load-screen request (code $11) is pending too
  int32_t screen;
  int32_t ribbon;
  const char* trace;
};
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }
class MenuGatesScript : public MenuGates, public testing::WithParamInterface<ScriptCase> {};

// Leaves several requests pending at once. The special request is served before the load screen,
// and the load screen before naming; the single expected trace line shows that nothing after the
// first one opens. With brightness 9 the fade starts at 15 - 9 = 6.
TEST_P(MenuGatesScript, TheFirstRequestInOrderOpensAndStopsTheRest) {
  const ScriptCase& c = GetParam();
  QvTestEnv shop("QV_SHOPTRACE", "1");
  QvTestEnv name("QV_NAMETRACE", "1");
  QvTestMenuGateRig rig;
  // The parked notes appear when a request is newly pending. Marking both as already seen keeps
  // those extra lines out of the one-line comparison.
  rig.run->menu.loaderWasPending = 1;  // no parked notes in this test
  rig.run->menu.namingWasPending = 1;
  rig.base.state->namingPending = 1;  // tried after the script's requests: must not open over them
  rig.base.state->namingMember = 2;
  // Nonzero leftovers, so that resets are visible. The expected option differs by screen: the
  // exchange keeps this 3, the save point sets 5, the shop and the load screen set 0.
  rig.run->menu.ribbonOption = 3;
  rig.run->menu.saveSlot = 2;
  rig.run->menu.savePrompt = 3;
  rig.run->menu.saveAnswer = 1;
  rig.base.state->brightness = 9;
  rig.Poke(0x7E0119, 0x09);
  if (c.special >= 0) {
    rig.base.state->specialPending = 1;
    rig.base.state->specialCode = c.special;
  }
  if (c.loader) {
    rig.base.state->loadScreenPending = 1;
    rig.base.state->loadScreenCode = 0x11;
  }
  EXPECT_EQ(rig.Gates(), Lines{c.trace});
  const QvMenuShellState& m = rig.run->menu;
  EXPECT_EQ(m.state, kQvMenuFadingOut);
  EXPECT_EQ(m.fade, 6);
  EXPECT_EQ(m.screen, c.screen);
  EXPECT_EQ(m.ribbonOption, c.ribbon);
  EXPECT_EQ(m.shop, c.screen == kQvScreenShop ? 1 : 0);
  EXPECT_EQ(m.savePoint, c.screen == kQvScreenSavePoint ? 1 : 0);
  EXPECT_EQ(m.exchangeKind, c.screen == kQvScreenExchange ? 2 : 0);
  EXPECT_EQ(m.loadScreen, c.screen == kQvScreenLoader ? 1 : 0);
  EXPECT_EQ(m.naming, 0);
  if (c.screen == kQvScreenSavePoint) {
    EXPECT_EQ(m.saveSlot, 0);
    EXPECT_EQ(m.savePrompt, 0);
    EXPECT_EQ(m.saveAnswer, 0);
  }
  if (c.screen == kQvScreenLoader) {
    EXPECT_EQ(m.loadRow, -1);
  }
  EXPECT_EQ(rig.savedField, rig.frame);
  EXPECT_EQ(rig.Ram(0x7E0407), 0);  // the script's gates leave the clock alone
  EXPECT_EQ(rig.loop.menuFadeOutHold, 1);
}

// The special codes are $85 for the shop, $03 for the save point and $00 for the exchange. $85
// without bit 7 is the shop number 05 in the trace. LoadScreen passes -1, so only the loader and
// naming requests compete.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuGatesScript,
    testing::Values(
        ScriptCase{"Shop", 0x85, 1, kQvScreenShop, 0, "shop: f100 op C8 85 -> shop 05 (mode 2, screen $0C)"},
        ScriptCase{"SavePoint", 0x03, 1, kQvScreenSavePoint, 5, "savepoint: f100 op C8 03 -> mode 6, screen $0B"},
        ScriptCase{"Exchange", 0x00, 1, kQvScreenExchange, 3,
                   "exchange: f100 op C8 00 -> mode 5, screen $07 (bright 9, $0119 09)"},
        ScriptCase{"LoadScreen", -1, 1, kQvScreenLoader, 0, "loader: f100 op C8 11 -> mode 0, screen $0E"}),
    [](const testing::TestParamInfo<ScriptCase>& i) { return std::string(i.param.name); });

// A frozen input delays the request but doesn't drop it: the same pending flag opens the shop on
// the first pass after the freeze ends.
TEST_F(MenuGates, TheScriptsGatesWaitWhileTheInputIsFrozen) {
  QvTestMenuGateRig rig;
  rig.base.state->specialPending = 1;
  rig.base.state->specialCode = 0x85;
  rig.loop.inputFrozen = 1;
  rig.Gates();
  EXPECT_EQ(rig.run->menu.state, kQvMenuClosed);
  rig.loop.inputFrozen = 0;
  rig.Gates();
  EXPECT_EQ(rig.run->menu.screen, kQvScreenShop);
}

// Either condition alone holds back a new request: a load still active with result -2, or an
// inactive one whose result is still slot 1. Opening earlier could overwrite a slot that nobody
// has picked up.
TEST_F(MenuGates, TheLoadScreenWaitsForThePreviousResult) {
  for (int active : {0, 1}) {
    QvTestMenuGateRig rig;
    rig.base.state->loadScreenPending = 1;
    rig.base.state->loadScreenCode = 0;
    rig.run->menu.loadActive = active;
    rig.run->menu.loadResult = active ? -2 : 1;  // a slot not yet consumed
    rig.Gates();
    EXPECT_EQ(rig.run->menu.state, kQvMenuClosed) << active;
  }
}

// A note is written when a pending flag goes from clear to set, stamped with the frame before the
// current one: seen at 100, it says f99. A pass with the flag clear re-arms it, so naming is noted
// again at frame 103 as f102.
TEST_F(MenuGates, AParkedRequestIsNotedOnceWithThePreviousFrame) {
  QvTestEnv name("QV_NAMETRACE", "1");
  QvTestMenuGateRig rig;
  rig.loop.inputFrozen = 1;  // nothing opens
  rig.base.state->namingPending = 1;
  rig.base.state->namingMember = 1;
  EXPECT_EQ(rig.Gates(), Lines{"naming: f99 op C8 parked"});
  rig.run->frame++;
  EXPECT_TRUE(rig.Gates().empty());
  rig.base.state->loadScreenPending = 1;
  rig.run->frame++;
  EXPECT_EQ(rig.Gates(), Lines{"loader: f101 op C8 parked"});
  rig.base.state->namingPending = 0;
  rig.Gates();
  rig.base.state->namingPending = 1;
  rig.run->frame++;
  EXPECT_EQ(rig.Gates(), Lines{"naming: f102 op C8 parked"});
}

// ---- Naming ----

TEST_F(MenuGates, NamingOpensWithTheMembersNumber) {
  QvTestEnv name("QV_NAMETRACE", "1");
  QvTestMenuGateRig rig;
  rig.run->menu.namingWasPending = 1;
  rig.run->menu.namingSub = 4;
  rig.run->menu.namingFlag = 1;
  rig.run->menu.ribbonOption = 2;
  rig.base.state->namingPending = 1;
  // 0x45 is 0x40 + 5. The menu stores only the 5, while the trace shows the code with bit 7 set,
  // as C5.
  rig.base.state->namingMember = 0x45;
  EXPECT_EQ(rig.Gates(), Lines{"naming: f100 op C8 C5 -> mode 3, screen $0D, $0A01 = 05"});
  const QvMenuShellState& m = rig.run->menu;
  EXPECT_EQ(m.state, kQvMenuFadingOut);
  EXPECT_EQ(m.screen, kQvScreenNaming);
  EXPECT_EQ(m.naming, 1);
  EXPECT_EQ(m.namingMember, 5);
  EXPECT_EQ(m.namingSub, 0);
  EXPECT_EQ(m.namingFlag, 0);
  EXPECT_EQ(m.ribbonOption, 0);
}

// Only the headless run with a name supplied stays closed. The same name without headless still
// opens the screen, and so does a headless run with the variable unset.
TEST_F(MenuGates, AHeadlessRunThatNamesTheMemberItselfNeverOpensNaming) {
  struct Case {
    int headless;
    const char* nameAs;  // null: unset
    int opens;
  } cases[] = {{1, "Tess", 0}, {1, "", 1}, {1, nullptr, 1}, {0, "Tess", 1}};
  for (const Case& c : cases) {
    QvTestMenuGateReset();
    QvTestEnv nameAs("QV_NAMEAS", c.nameAs);
    QvTestMenuGateRig rig;
    rig.run->cl.headless = c.headless;
    rig.base.state->namingPending = 1;
    rig.base.state->namingMember = 3;
    rig.Gates();
    EXPECT_EQ(rig.run->menu.state, c.opens ? kQvMenuFadingOut : kQvMenuClosed)
        << c.headless << " " << (c.nameAs ? c.nameAs : "(unset)");
  }
}

// ---- The end of the load screen ----

TEST_F(MenuGates, ABlankCartridgeEndsTheLoadScreenOnceTheFieldHasFaded) {
  QvTestMenuGateRig rig;
  // A reference into the rig, so the checks below read what each call has just changed.
  QvMenuShellState& m = rig.run->menu;
  m.loadScreen = 1;
  m.state = kQvMenuFadingOut;
  m.screen = kQvScreenLoader;
  m.loadChosen = 2;
  m.loadCursor[0] = m.loadCursor[1] = 1;
  // One step short of full dark. The end must wait for 15, or the screen would close while the
  // field is still visible.
  m.fade = 14;
  QvRunLoadScreenEnd(rig.run, &rig.loop);
  EXPECT_EQ(m.state, kQvMenuFadingOut);
  m.fade = 15;
  // With the fade complete, this byte alone decides: 1 leaves the load screen to open, 0 ends it
  // with result -3, closes the menu, puts the cursors back to -1 and resets the buffers once.
  rig.Poke(0x7F0061, 1);  // a save exists: the screen opens
  QvRunLoadScreenEnd(rig.run, &rig.loop);
  EXPECT_EQ(m.state, kQvMenuFadingOut);
  EXPECT_EQ(fake.bufResets, 0);
  rig.Poke(0x7F0061, 0);
  testing::internal::CaptureStdout();
  QvRunLoadScreenEnd(rig.run, &rig.loop);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(m.loadResult, -3);
  EXPECT_EQ(m.state, kQvMenuClosed);
  EXPECT_EQ(m.loadScreen, 0);
  EXPECT_EQ(m.screen, kQvScreenRibbon);
  EXPECT_EQ(m.loadChosen, -1);
  EXPECT_EQ(m.loadCursor[0], -1);
  EXPECT_EQ(m.loadCursor[1], -1);
  EXPECT_EQ(fake.bufResets, 1);
}

// The end waits until loadClosingWait reaches 0. The chosen slot has to be copied to loadResult
// before loadChosen is cleared to -1, otherwise the choice of slot 2 would be lost. The fade-out
// line is printed only when headless.
TEST_F(MenuGates, TheClosingWaitEndsTheLoadScreenWithTheChosenSlot) {
  for (int headless : {0, 1}) {
    QvTestMenuGateRig rig;
    QvMenuShellState& m = rig.run->menu;
    rig.run->cl.headless = headless;
    m.loadScreen = 1;
    m.state = kQvMenuClosing;
    m.screen = kQvScreenLoader;
    m.loadChosen = 2;
    m.loadFadeOutFrames = 8;
    m.loadClosingWait = 1;
    QvRunLoadScreenEnd(rig.run, &rig.loop);
    EXPECT_EQ(m.state, kQvMenuClosing);
    m.loadClosingWait = 0;
    testing::internal::CaptureStdout();
    QvRunLoadScreenEnd(rig.run, &rig.loop);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              headless ? "loader: fade-out 8 frames (C2/83CA, -2 per frame) -> blank\n" : "");
    EXPECT_EQ(m.loadResult, 2);
    EXPECT_EQ(m.state, kQvMenuClosed);
    EXPECT_EQ(m.loadScreen, 0);
    EXPECT_EQ(m.loadChosen, -1);
  }
}

// Closing with a slot chosen isn't enough: with loadScreen at 0 the call changes nothing, so
// another menu's closing can't produce a load result. -2 is the value a fresh rig holds.
TEST_F(MenuGates, TheLoadScreensEndWaitsForItsFlag) {
  QvTestMenuGateRig rig;
  QvMenuShellState& m = rig.run->menu;
  m.state = kQvMenuClosing;
  m.loadChosen = 1;
  QvRunLoadScreenEnd(rig.run, &rig.loop);
  EXPECT_EQ(m.state, kQvMenuClosing);
  EXPECT_EQ(m.loadResult, -2);
}

// ---- The fade holds ----

struct HoldView {
  uint8_t bright0119;
  int32_t fieldBrightness;
  int flipped;      // $0153 bit 0 changed: the window tables were flipped
  int nmiTicks;     // $0158 advanced
  int cameraClear;  // the host's camera offsets were cleared
};

// Runs a single hold step and reports its effects. The camera offsets are set to nonzero values
// first, so a clearing can be told from offsets that were zero anyway; both must be 0 to count.
HoldView RunHold(QvTestMenuGateRig& rig) {
  QvFieldState* s = rig.base.state;
  s->cameraHost[0] = 5;
  s->cameraHost[1] = -3;
  const uint8_t flip = rig.Ram(0x7E0153), nmi = rig.Ram(0x7E0158);
  QvRunMenuFadeHold(rig.run, &rig.loop);
  // The tick difference is cut back to a byte, so a counter that wraps from $FF to $00 still
  // counts as 1.
  return HoldView{rig.Ram(0x7E0119), s->brightness, (rig.Ram(0x7E0153) ^ flip) & 1,
                  uint8_t(rig.Ram(0x7E0158) - nmi), s->cameraHost[0] == 0 && s->cameraHost[1] == 0};
}

TEST_F(MenuGates, FadingOutUnderTheMainMenuFlipsTheWindowsAndDimsTheField) {
  QvTestMenuGateRig rig;
  rig.run->menu.state = kQvMenuFadingOut;
  rig.run->menu.fade = 0;
  // The gates set this pair when a menu opens; here it is set by hand because the hold is called
  // without them.
  rig.loop.menuFadeOutHold = rig.loop.menuFadeHold = 1;
  const HoldView v = RunHold(rig);
  // The fade advances before the brightness is worked out, so the first step already shows 15 - 1
  // = 14.
  EXPECT_EQ(rig.run->menu.fade, 1);
  EXPECT_EQ(v.bright0119, 14);
  EXPECT_EQ(v.fieldBrightness, 14);
  EXPECT_EQ(v.flipped, 1);
  EXPECT_EQ(v.nmiTicks, 1);
  EXPECT_EQ(v.cameraClear, 0);
  // The step makes this 21, and 15 - 21 would be negative; the brightness stops at 0 instead of
  // wrapping in the byte.
  rig.run->menu.fade = 20;
  EXPECT_EQ(RunHold(rig).bright0119, 0);  // clamped
}

// Each of the five script screens dims the field like the main menu, 4 becoming 5 and 15 - 5 = 10,
// but leaves the window bit alone and clears the camera offsets, the reverse of the main menu on
// both counts.
TEST_F(MenuGates, FadingOutUnderAScriptsScreenKeepsTheCameraMoving) {
  const std::function<void(QvMenuShellState&)> modes[] = {
      [](QvMenuShellState& m) { m.shop = 1; },       [](QvMenuShellState& m) { m.naming = 1; },
      [](QvMenuShellState& m) { m.loadScreen = 1; }, [](QvMenuShellState& m) { m.savePoint = 1; },
      [](QvMenuShellState& m) { m.exchangeKind = 2; },
  };
  int i = 0;
  for (const auto& set : modes) {
    QvTestMenuGateRig rig;
    set(rig.run->menu);
    rig.run->menu.state = kQvMenuFadingOut;
    rig.run->menu.fade = 4;
    rig.loop.menuFadeOutHold = rig.loop.menuFadeHold = 1;
    const HoldView v = RunHold(rig);
    EXPECT_EQ(v.bright0119, 10) << i;
    EXPECT_EQ(v.fieldBrightness, 10) << i;
    EXPECT_EQ(v.flipped, 0) << i;
    EXPECT_EQ(v.nmiTicks, 1) << i;
    EXPECT_EQ(v.cameraClear, 1) << i;
    i++;
  }
  // The Y exchange is not the script's: it flips the windows.
  QvTestMenuGateRig y;
  y.run->menu.exchangeKind = 1;
  y.run->menu.state = kQvMenuFadingOut;
  y.loop.menuFadeOutHold = y.loop.menuFadeHold = 1;
  EXPECT_EQ(RunHold(y).flipped, 1);
}

// Fading in uses the fade directly as the brightness, so 0 steps to 1 and shows 1. Unlike fading
// out under the main menu, it flips the windows and clears the camera offsets in the same step.
TEST_F(MenuGates, FadingInAfterAMenuBrightensTheFieldAndKeepsItMoving) {
  QvTestMenuGateRig rig;
  rig.run->menu.state = kQvMenuFadingIn;
  rig.run->menu.fade = 0;
  rig.loop.menuFadeInHold = rig.loop.menuFadeHold = 1;
  HoldView v = RunHold(rig);
  EXPECT_EQ(rig.run->menu.fade, 1);
  EXPECT_EQ(v.bright0119, 1);
  EXPECT_EQ(v.fieldBrightness, 1);
  EXPECT_EQ(v.flipped, 1);
  EXPECT_EQ(v.nmiTicks, 1);
  EXPECT_EQ(v.cameraClear, 1);
  // Past the 15th frame the brightness stays full and the field stands.
  rig.run->menu.fade = 15;
  // The second step begins at 15, where the brightness is already full. No flip, tick or camera
  // clear may follow, or the field would keep advancing after the fade is over.
  v = RunHold(rig);
  EXPECT_EQ(v.bright0119, 15);
  EXPECT_EQ(v.fieldBrightness, 15);
  EXPECT_EQ(v.flipped, 0);
  EXPECT_EQ(v.nmiTicks, 0);
  EXPECT_EQ(v.cameraClear, 0);
}

}  // namespace
