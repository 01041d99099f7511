// The main menu's ribbon: moves that take effect after their countdown, the
// cursor memory, A entering a screen and B closing the menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/menu_shell.h"
#include "tests/support/menu_rig.h"

namespace {

// The menu buffer's calls as the ribbon makes them, in order.
struct RibbonFake {
  // The callbacks below get this object through the services' user pointer and add to one list, so
  // the order between different kinds of call can be checked too.
  std::vector<std::string> calls;
};

void RibbonChange(void* u, QvWram*, int32_t option) {
  static_cast<RibbonFake*>(u)->calls.push_back("ribbon-change " + std::to_string(option));
}
void TabBuild(void* u, QvWram*, int32_t option) {
  static_cast<RibbonFake*>(u)->calls.push_back("tab-build " + std::to_string(option));
}
void RunProgram(void* u, QvWram*, uint32_t program) {
  char text[32];
  snprintf(text, sizeof text, "program %06X", unsigned(program));
  static_cast<RibbonFake*>(u)->calls.push_back(text);
}

// Reduces the log lines of a step to their sound text, one entry for each line, so an empty result
// means that the step logged nothing.
std::vector<std::string> Sounds(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(QvTestMenuSound(l));
  return out;
}

class Ribbon : public testing::Test {
 protected:
  void SetUp() override {
    QvMenuServices s{};
    // user has to point at the fixture's fake, since the callbacks cast it back to RibbonFake
    // without a check.
    s.user = &fake;
    s.bufRibbonChange = RibbonChange;
    s.bufTabBuild = TabBuild;
    s.bufRunProgram = RunProgram;
    QvMenuServicesSet(&s);
    rig.Party({0, 1, 2});
  }
  std::vector<std::string> Step(uint16_t pad) {
    // timeFreeze is cleared before each step, so a 1 seen afterwards was set by that very step and
    // is not left from an earlier one.
    rig.run->menu.timeFreeze = 0;
    return Sounds(rig.Step(QvMenuRibbonStep, pad));
  }
  // A menu record and a work RAM as the rig starts them.
  void Fresh() {
    QvMenuShellReset(&rig.run->menu, rig.savedField.data(), rig.savedMenu.data());
    // This wipes all of work RAM, the party included, so Party() has to come after it.
    memset(rig.w->bytes, 0, sizeof rig.w->bytes);
    rig.Party({0, 1, 2});
  }
  uint8_t Ram(uint32_t a) { return QvWramRead8(rig.w, a); }
  QvTestMenuRig rig;
  RibbonFake fake;
};

struct MoveCase {
  int32_t from;
  uint16_t pad;
  int32_t to;
  int delay;  // frames after the press until the move takes effect
};

TEST_F(Ribbon, AMoveToTechsOrConfigurationTakesEffectOneFrameLaterTheOthersTwo) {
  const MoveCase cases[] = {
      {1, kQvPadRight, 2, 1}, {2, kQvPadRight, 3, 1}, {4, kQvPadLeft, 3, 1}, {0, kQvPadRight, 1, 2},
      {3, kQvPadRight, 4, 2}, {5, kQvPadRight, 0, 2}, {0, kQvPadLeft, 5, 2}, {1, kQvPadLeft, 0, 2},
  };
  // The press itself sets the option, the previous option and $0411, and only the sound and the
  // ribbon-change call wait. For 0 to 1 the countdown is 2: one silent frame follows the press,
  // and the move takes effect on the next. For 1 to 2 it is 1, so the inner loop does not run. The
  // cases 5 to 0 and 0 to 5 check that the ribbon wraps.
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    Fresh();
    rig.run->menu.ribbonOption = c.from;
    fake.calls.clear();
    QvWramWrite8(rig.w, 0x7E0D76, 0);

    EXPECT_TRUE(Step(c.pad).empty());
    EXPECT_EQ(fake.calls, std::vector<std::string>{"tab-build " + std::to_string(c.to)});
    EXPECT_EQ(rig.run->menu.ribbonOption, c.to);
    EXPECT_EQ(rig.run->menu.previousOption, c.from);
    EXPECT_EQ(Ram(0x7E0411), c.to);
    EXPECT_EQ(rig.run->menu.tabCountdown, c.delay);
    EXPECT_EQ(rig.run->menu.timeFreeze, 1);

    for (int f = 1; f < c.delay; f++) {
      EXPECT_TRUE(Step(0).empty()) << "frame " << f;
      EXPECT_EQ(rig.run->menu.timeFreeze, 1);
    }
    EXPECT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(Step(0), std::vector<std::string>{"ribbon-tab 18:00 posted"});
    EXPECT_EQ(fake.calls.back(), "ribbon-change " + std::to_string(c.to));
    EXPECT_EQ(rig.run->menu.tabCountdown, 0);
    EXPECT_TRUE(Step(0).empty());
  }
}

TEST_F(Ribbon, EachOptionsOwnSetUpHappensAtThePressOrWhenTheMoveTakesEffect) {
  QvMenuShellState* m = &rig.run->menu;
  m->chosenStyle = 5;
  // Option 1: the description bytes at the press.
  m->ribbonOption = 0;
  // The move to option 1 has a countdown of 2, so two empty steps follow the checks. They finish
  // the move and release the pad, without which the next press would not be taken.
  Step(kQvPadRight);
  EXPECT_EQ(Ram(0x7E0D78), 0xFF);
  EXPECT_EQ(Ram(0x7E0D77), 0xFF);
  EXPECT_EQ(m->shownColourSet, -1);
  Step(0);
  Step(0);
  // Option 4: the colour set at the press, $0D75 when the move takes effect.
  m->ribbonOption = 3;
  Step(kQvPadRight);
  EXPECT_EQ(m->shownColourSet, 5);
  EXPECT_EQ(Ram(0x7E0D75), 0);
  // This is the waiting frame of the countdown, where $0D75 must still be 0. The step after it
  // makes the move take effect and writes the 2.
  Step(0);
  EXPECT_EQ(Ram(0x7E0D75), 0);
  Step(0);
  EXPECT_EQ(Ram(0x7E0D75), 2);
  // Option 0: the colour set only when the move takes effect.
  m->shownColourSet = -1;
  m->ribbonOption = 1;
  Step(kQvPadLeft);
  Step(0);
  EXPECT_EQ(m->shownColourSet, -1);
  Step(0);
  EXPECT_EQ(m->shownColourSet, 5);
}

TEST_F(Ribbon, RightAndLeftPressedTogetherMoveRight) {
  rig.run->menu.ribbonOption = 2;
  Step(kQvPadRight | kQvPadLeft);
  EXPECT_EQ(rig.run->menu.ribbonOption, 3);
  EXPECT_EQ(Ram(0x7E0411), 3);
}

TEST_F(Ribbon, InputWaitsUntilTheMoveHasTakenEffect) {
  rig.run->menu.ribbonOption = 0;
  Step(kQvPadRight);
  Step(kQvPadA);  // countdown 2 -> 1
  EXPECT_EQ(rig.run->menu.pendingScreen, 0);
  // The frame on which the move takes effect ignores the pad as well. Had Right counted, the
  // option would be 2 with a second tab-build; had B counted, closeRequest would be 1.
  Step(kQvPadRight | kQvPadB);  // the move takes effect
  EXPECT_EQ(rig.run->menu.ribbonOption, 1);
  EXPECT_EQ(rig.run->menu.closeRequest, 0);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"tab-build 1", "ribbon-change 1"}));
}

TEST_F(Ribbon, WithoutCursorMemoryTheCursorsClearAndTheMemberCursorTakesTheFirstActiveSlot) {
  for (int remember : {0, 1}) {
    SCOPED_TRACE(remember);
    Fresh();
    // 0x80 marks an empty slot, so the first active slot is 1. With a full party the cleared
    // member cursor would be 0 and could not be told from a plain reset.
    rig.Party({0x80, 4, 6});
    QvWramWrite8(rig.w, 0x7E0D88, uint8_t(remember));
    // Each cursor byte gets the low six bits of its own address, $0412 holding 0x12 and so on up
    // to 0x1A. A byte copied to the wrong place would show at once.
    for (uint32_t a = 0x7E0412; a <= 0x7E041A; a++) QvWramWrite8(rig.w, a, uint8_t(a & 0x3F));
    QvWramWrite8(rig.w, 0x7E0080, 7);
    QvWramWrite8(rig.w, 0x7E007F, 8);
    QvMenuShellState* m = &rig.run->menu;
    m->ribbonOption = 2;
    m->memberCursor = 2;
    m->memberRowShown = 1;
    m->detailSlot = 2;

    Step(kQvPadLeft);
    // The saved copies hold the values from before the clearing, so saving has to come first. They
    // are made with and without cursor memory.
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(m->savedCursors[i], uint8_t((0x12 + i) & 0x3F));
    EXPECT_EQ(m->savedCursor041A, 0x1A);
    EXPECT_EQ(m->savedMemberRow, 1);
    EXPECT_EQ(m->savedDetailSlot, 2);
    EXPECT_EQ(m->detailSlot, -1);
    EXPECT_EQ(Ram(0x7E0080), 0);
    EXPECT_EQ(Ram(0x7E007F), 0);
    // $0414 keeps its value in both cases, which is why the list of cleared addresses below leaves
    // it out.
    EXPECT_EQ(Ram(0x7E0414), 0x14);
    if (remember) {
      EXPECT_EQ(m->memberCursor, 2);
      for (uint32_t a = 0x7E0412; a <= 0x7E041A; a++) EXPECT_EQ(Ram(a), a & 0x3F);
    } else {
      EXPECT_EQ(m->memberCursor, 1);  // slot 0 is empty
      for (uint32_t a : {0x7E0412u, 0x7E0413u, 0x7E0415u, 0x7E0416u, 0x7E0417u, 0x7E0418u, 0x7E0419u, 0x7E041Au})
        EXPECT_EQ(Ram(a), 0) << std::hex << a;
    }
  }
}

TEST_F(Ribbon, AnEmptyActivePartyPutsTheMemberCursorOnSlotZero) {
  rig.Party({});
  rig.run->menu.memberCursor = 2;
  // With no active slot to find, the search falls back to 0 and the old cursor 2 is not kept.
  Step(kQvPadRight);
  EXPECT_EQ(rig.run->menu.memberCursor, 0);
}

TEST_F(Ribbon, APressedEntersTheOptionsScreenThroughThePendingScreen) {
  for (int32_t option = 0; option < 6; option++) {
    rig.run->menu.ribbonOption = option;
    rig.run->menu.pendingScreen = 0;
    fake.calls.clear();
    EXPECT_TRUE(Step(kQvPadA).empty());
    // pendingScreen is the option plus one, because 0 stands for no pending screen; option 0
    // therefore asks for 1.
    EXPECT_EQ(rig.run->menu.pendingScreen, option + 1);
    EXPECT_EQ(rig.run->menu.timeFreeze, 1);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"program FFBD51"});
    // Held, A does not enter again.
    rig.run->menu.pendingScreen = 0;
    Step(kQvPadA);
    EXPECT_EQ(rig.run->menu.pendingScreen, 0);
    // An empty step releases A, so that the press for the next option counts as a new one.
    Step(0);
  }
}

TEST_F(Ribbon, BPressedAsksForTheCloseSilently) {
  EXPECT_EQ(Step(kQvPadB), std::vector<std::string>{"menu-close silent"});
  EXPECT_EQ(rig.run->menu.closeRequest, 1);
  EXPECT_EQ(rig.run->menu.timeFreeze, 1);
  rig.run->menu.closeRequest = 0;
  // closeRequest was cleared by hand just before, so a B that is still held would show up as a
  // second request.
  EXPECT_TRUE(Step(kQvPadB).empty());  // held
  EXPECT_EQ(rig.run->menu.closeRequest, 0);
}

TEST_F(Ribbon, AConfirmSuppressedFrameIgnoresAAndB) {
  // The flag covers both buttons for this frame: neither a pending screen nor a close request may
  // come from the press.
  rig.run->menu.confirmSuppress = 1;
  EXPECT_TRUE(Step(kQvPadA | kQvPadB).empty());
  EXPECT_EQ(rig.run->menu.pendingScreen, 0);
  EXPECT_EQ(rig.run->menu.closeRequest, 0);
}

}  // namespace
