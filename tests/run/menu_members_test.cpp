// The member choice of the equipment and tech screens: the member row's wrap
// over three or fewer members, the 12-frame scroll over more, the tabs,
// entering a member and B back to the ribbon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/wram.h"
#include "run/menu_shell.h"
#include "tests/support/menu_rig.h"
#include "tests/support/tech_menu_fake.h"

using Sounds = std::vector<std::string>;

namespace {

struct MemberRig {
  QvTestMenuRig rig;
  QvTestTechMenuFake fake;
  QvWram* w;

  explicit MemberRig(int32_t screen) : w(rig.w) {
    fake.Install();
    rig.run->menu.screen = screen;
    // Position p lists party entry p + 4 (mod 9), so that the cursor's
    // entry differs from its position.
    QvTestMenuList(w, {4, 5, 6, 7, 8, 0, 1, 2, 3}, {0, 1, 2, 3, 4, 5, 6, 7, 0xFF});
  }
  Sounds Press(uint16_t pad) { return QvTestMenuPress(rig, QvMenuMemberChoiceStep, pad); }
  uint8_t At(uint32_t addr) const { return QvWramRead8(w, addr); }
  void Set(uint32_t addr, uint8_t v) { QvWramWrite8(w, addr, v); }
};

struct WrapCase {
  int members;
  uint8_t row;
  uint16_t pad;
  uint8_t rowAfter;
  const char* sound;
};

}  // namespace

TEST(MemberChoice, EquipmentRowWrapsOverThreeOrFewerMembers) {
  const WrapCase cases[] = {
      {3, 0, kQvPadUp, 2, "charsel 18:00 posted"},   {3, 2, kQvPadDown, 0, "charsel 18:00 posted"},
      {3, 1, kQvPadDown, 2, "charsel 18:00 posted"}, {3, 1, kQvPadUp, 0, "charsel 18:00 posted"},
      {2, 1, kQvPadDown, 0, "charsel 18:00 posted"}, {2, 0, kQvPadUp, 1, "charsel 18:00 posted"},
      {1, 0, kQvPadUp, 0, "charsel-refused silent"}, {1, 0, kQvPadDown, 0, "charsel-refused silent"},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.members << " members, row " << int(c.row) << ", pad " << c.pad);
    MemberRig r(kQvScreenEquip);
    r.rig.Party({});
    for (int i = 0; i < c.members; i++) r.Set(0x7E2980 + uint32_t(i), uint8_t(i));
    r.Set(0x7E0085, uint8_t(c.members));
    r.Set(0x7E0412, c.row);
    EXPECT_EQ(r.Press(c.pad), Sounds{c.sound});
    EXPECT_EQ(r.At(0x7E0412), c.rowAfter);
    EXPECT_EQ(r.At(0x7E0071), c.rowAfter);
    EXPECT_EQ(r.rig.run->menu.memberCursor, (c.rowAfter + 4) % 9);
    EXPECT_EQ(r.fake.Calls("highlight"), Sounds{"highlight " + std::to_string(c.row)});
    EXPECT_EQ(r.rig.run->menu.memberRowShown, c.rowAfter);
    EXPECT_EQ(r.rig.run->menu.memberScrollStep, 0);
  }
}

// Five members, rows 0-2 over first rows 0-2: Down at row 2 slides the list
// for 12 frames without reading input, then the cursor lands on position 3.
TEST(MemberChoice, EquipmentScrollRunsTwelveFramesWithItsRegisters) {
  MemberRig r(kQvScreenEquip);
  r.rig.Party({0, 1, 2, 3, 4});
  r.Set(0x7E0FC4, 2);
  r.Set(0x7E0412, 2);
  r.Set(0x7E0071, 2);
  r.Set(0x7E0D95, 0x10);
  EXPECT_TRUE(r.Press(kQvPadDown).empty());
  EXPECT_EQ(r.fake.Calls("poison"), Sounds{"poison member slide"});
  EXPECT_EQ(r.At(0x7E0413), 1);
  EXPECT_EQ(r.At(0x7E0412), 2);
  EXPECT_EQ(r.At(0x7E0071), 2);  // not before the slide ends
  EXPECT_EQ(r.At(0x7E0D22), 4);
  EXPECT_EQ(r.At(0x7E0DAB), 4);
  EXPECT_EQ(r.At(0x7E0D24), 11);
  EXPECT_EQ(r.At(0x7E0D95), 0x11);
  for (int step = 2; step <= 11; step++) {
    SCOPED_TRACE(step);
    // A held during the slide does not enter the member.
    EXPECT_TRUE(r.Press(kQvPadA).empty());
    EXPECT_EQ(r.rig.run->menu.memberScrollStep, step);
    EXPECT_EQ(r.At(0x7E0DAB), 4 * step);
    EXPECT_EQ(r.At(0x7E0D24), 12 - step);
    EXPECT_EQ(r.At(0x7E0D95), 0x10 + step);
  }
  EXPECT_EQ(r.rig.run->menu.subState, 0);
  EXPECT_EQ(r.Press(0), Sounds{"charsel 18:00 posted"});
  EXPECT_EQ(r.rig.run->menu.memberScrollStep, 0);
  EXPECT_EQ(r.At(0x7E0D95), 0x10 + 12);
  EXPECT_EQ(r.At(0x7E0D24), 0);
  EXPECT_EQ(r.At(0x7E0D22), 0);
  EXPECT_EQ(r.At(0x7E0D18), 0xFF);
  EXPECT_EQ(r.At(0x7E0071), 3);
  EXPECT_EQ(r.rig.run->menu.memberCursor, 7);
  // The next frame reads input again.
  EXPECT_EQ(r.Press(kQvPadUp), Sounds{"charsel 18:00 posted"});
  EXPECT_EQ(r.At(0x7E0412), 1);
  EXPECT_EQ(r.At(0x7E0071), 2);
}

TEST(MemberChoice, EquipmentScrollUpCountsDownAndStopsAtTheEnds) {
  MemberRig r(kQvScreenEquip);
  r.rig.Party({0, 1, 2, 3, 4});
  r.Set(0x7E0FC4, 2);
  r.Set(0x7E0413, 0);
  // At the top of a longer list Up neither wraps nor scrolls.
  EXPECT_EQ(r.Press(kQvPadUp), Sounds{"charsel-refused silent"});
  EXPECT_EQ(r.At(0x7E0412), 0);
  EXPECT_EQ(r.rig.run->menu.memberScrollStep, 0);
  // At the bottom neither.
  r.Set(0x7E0413, 2);
  r.Set(0x7E0412, 2);
  EXPECT_EQ(r.Press(kQvPadDown), Sounds{"charsel-refused silent"});
  EXPECT_EQ(r.At(0x7E0413), 2);
  // Up at row 0 over first row 2 slides upwards.
  r.Set(0x7E0412, 0);
  r.Set(0x7E0D95, 0x10);
  EXPECT_TRUE(r.Press(kQvPadUp).empty());
  EXPECT_EQ(r.At(0x7E0413), 1);
  EXPECT_EQ(r.At(0x7E0D22), 0xFC);
  EXPECT_EQ(r.At(0x7E0DAB), 0xFC);
  EXPECT_EQ(r.At(0x7E0D95), 0x0F);
  r.Press(0);
  EXPECT_EQ(r.At(0x7E0DAB), uint8_t(-8));
  EXPECT_EQ(r.At(0x7E0D24), 10);
}

TEST(MemberChoice, EquipmentRightAAndBLeaveTheMemberMovesOut) {
  struct Case {
    uint16_t pad;
    Sounds sounds;
    int32_t subState, screen;
  } cases[] = {
      {uint16_t(kQvPadRight | kQvPadDown), {"charsel-confirm 18:00 posted"}, 1, kQvScreenEquip},
      {uint16_t(kQvPadA | kQvPadUp), {"charsel-confirm 18:00 posted"}, 1, kQvScreenEquip},
      // A member entered on this frame keeps the screen.
      {uint16_t(kQvPadA | kQvPadB), {"charsel-confirm 18:00 posted"}, 1, kQvScreenEquip},
      {uint16_t(kQvPadB | kQvPadDown), {"back-to-ribbon 18:00 posted"}, 0, kQvScreenRibbon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pad);
    MemberRig r(kQvScreenEquip);
    r.rig.Party({3, 1, 2});
    r.Set(0x7E0412, 1);
    r.rig.run->menu.memberCursor = 1;
    r.rig.run->menu.memberRowShown = 2;
    r.fake.candidates = 4;
    EXPECT_EQ(r.Press(c.pad), c.sounds);
    EXPECT_TRUE(r.fake.Calls("highlight").empty());
    EXPECT_EQ(r.At(0x7E0412), 1);
    EXPECT_EQ(r.rig.run->menu.subState, c.subState);
    EXPECT_EQ(r.rig.run->menu.screen, c.screen);
    EXPECT_EQ(r.rig.run->menu.timeFreeze, 1);
    // With A or B pressed the row shown is left as it was.
    EXPECT_EQ(r.rig.run->menu.memberRowShown, (c.pad & (kQvPadA | kQvPadB)) ? 2 : 1);
    if (c.subState == 1) {
      EXPECT_EQ(r.rig.run->menu.slideIn, 0);
      EXPECT_EQ(r.rig.run->menu.chosenMember, 1);
      EXPECT_EQ(r.rig.run->menu.equipSlot, 0);
      EXPECT_EQ(r.rig.run->menu.candCount, 4);
      EXPECT_EQ(r.rig.run->menu.candIds[3], 103);
      EXPECT_EQ(r.fake.Calls("candidates"), Sounds{"candidates slot=0 m=1"});
      EXPECT_TRUE(r.fake.Calls("program").empty());
    } else {
      EXPECT_EQ(r.rig.run->menu.slideIn, -1);
      EXPECT_EQ(r.fake.Calls("program"), Sounds{"program FFBD2E"});
    }
  }
}

TEST(MemberChoice, EnteringATechMemberBuildsItsList) {
  MemberRig r(kQvScreenTechs);
  r.rig.Party({5, 3, 6});
  r.rig.run->menu.memberCursor = 2;  // entry 2: member 6
  r.rig.run->menu.techTab = 1;
  r.rig.run->menu.techEntryFlag = 1;
  r.rig.run->menu.techRow = 3;
  r.rig.run->menu.techFirst = 2;
  r.fake.techIds = {9, 10, 11};
  // Entry 2 is listed at position 3 with no member, then at position 6.
  QvTestMenuList(r.w, {0, 1, 3, 2, 4, 5, 2, 6, 7}, {0, 1, 2, 0xFF, 4, 5, 6, 7, 8});
  r.Set(0x7E0D94, 5);
  r.Set(0x7E0D95, 9);
  r.Set(0x7E0DDB, 11);
  r.Set(0x7E0D78, 0x80);
  EXPECT_EQ(r.Press(kQvPadA), Sounds{"charsel-confirm 18:00 posted"});
  const QvMenuShellState& m = r.rig.run->menu;
  EXPECT_EQ(r.fake.Calls("techList"), Sounds{"techList m=6 tab=1"});
  EXPECT_EQ(m.subState, 1);
  EXPECT_EQ(m.chosenMember, 6);
  EXPECT_EQ(m.techCount, 3);
  EXPECT_EQ(m.techRow, 0);
  EXPECT_EQ(m.techFirst, 0);
  EXPECT_EQ(m.techPanelValue, 0);
  EXPECT_EQ(m.techEntryFlag, 0);
  EXPECT_EQ(m.timeFreeze, 1);
  EXPECT_EQ(r.At(0x7E0D75), 2);
  EXPECT_EQ(r.At(0x7E0D95), 0);
  EXPECT_EQ(r.At(0x7E0DDB), 0);
  EXPECT_EQ(r.At(0x7E0D94), 20);
  EXPECT_EQ(r.At(0x7E0D92), 232);
  EXPECT_EQ(r.At(0x7E0D93), 50);
  EXPECT_EQ(r.At(0x7E0071), 6);
  EXPECT_EQ(r.At(0x7E0D78), 0x7F);
  EXPECT_EQ(r.fake.Calls("listScrollInit"), Sounds{"listScrollInit 8 3 1500"});
  EXPECT_EQ(m.equipSlot, 0);
  EXPECT_EQ(m.slideIn, -1);  // the gear panel's slide is the equipment screen's
}

TEST(MemberChoice, AnEmptyTechListIsRefused) {
  MemberRig r(kQvScreenTechs);
  r.rig.Party({0, 1, 2});
  r.rig.run->menu.techTab = 2;
  r.Set(0x7E0D92, 7);
  EXPECT_EQ(r.Press(kQvPadA), Sounds{"tech-list-empty 18:01 posted"});
  EXPECT_EQ(r.rig.run->menu.subState, 0);
  EXPECT_EQ(r.rig.run->menu.screen, kQvScreenTechs);
  // Not entered: the tab's description shows.
  EXPECT_EQ(r.At(0x7E0D77), 118 + 2);
  EXPECT_EQ(r.rig.run->menu.desc.width, 96);
  EXPECT_EQ(r.rig.run->menu.desc.speed, 10);
  EXPECT_EQ(r.At(0x7E0D92), 7);
  EXPECT_TRUE(r.fake.Calls("listScrollInit").empty());
  EXPECT_TRUE(r.fake.Calls("candidates").empty());
}

TEST(MemberChoice, TechRowWrapsBetweenTheListsFirstAndLastValue) {
  struct Case {
    uint8_t last, row;
    uint16_t pad;
    uint8_t rowAfter;
    const char* sound;
  } cases[] = {
      {13, 2, kQvPadDown, 0, "charsel 18:00 posted"},  {13, 0, kQvPadUp, 2, "charsel 18:00 posted"},
      {12, 1, kQvPadDown, 0, "charsel 18:00 posted"},  {12, 0, kQvPadDown, 1, "charsel 18:00 posted"},
      {11, 0, kQvPadUp, 0, "charsel-refused silent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.last) << " " << int(c.row) << " " << c.pad);
    MemberRig r(kQvScreenTechs);
    r.rig.Party({0, 1, 2});
    r.Set(0x7E0DDB, 11);
    r.Set(0x7E0DDC, c.last);
    r.Set(0x7E0419, c.row);
    r.Set(0x7E041A, 1);
    r.Set(0x7E0D18, 0x44);
    EXPECT_EQ(r.Press(c.pad), Sounds{c.sound});
    EXPECT_EQ(r.At(0x7E0419), c.rowAfter);
    EXPECT_EQ(r.At(0x7E0071), c.rowAfter + 1);
    EXPECT_EQ(r.rig.run->menu.memberCursor, (c.rowAfter + 1 + 4) % 9);
    EXPECT_EQ(r.rig.run->menu.memberRowShown, c.rowAfter);
    EXPECT_EQ(r.At(0x7E0D18), 0);
  }
}

TEST(MemberChoice, TechMemberScrollMovesTheFirstRowWithItsOwnRegister) {
  MemberRig r(kQvScreenTechs);
  r.rig.Party({0, 1, 2, 3, 4});
  r.Set(0x7E0057, 1);
  r.Set(0x7E0DDB, 11);
  r.Set(0x7E0DDC, 13);
  r.Set(0x7E0419, 2);
  r.Set(0x7E0071, 2);
  EXPECT_TRUE(r.Press(kQvPadDown).empty());
  EXPECT_EQ(r.At(0x7E041A), 1);
  EXPECT_EQ(r.At(0x7E0D30), 0xFC);
  EXPECT_EQ(r.At(0x7E0D22), 4);
  EXPECT_TRUE(r.fake.Calls("poison").empty());
  for (int step = 2; step <= 11; step++) {
    r.Press(0);
    EXPECT_EQ(r.At(0x7E0D30), uint8_t(-4 * step));
    EXPECT_EQ(r.At(0x7E0DAB), 4 * step);
  }
  EXPECT_EQ(r.Press(0), Sounds{"charsel 18:00 posted"});
  EXPECT_EQ(r.At(0x7E0D30), 0);
  EXPECT_EQ(r.At(0x7E0071), 3);
  EXPECT_EQ(r.rig.run->menu.memberCursor, 7);
  EXPECT_EQ(r.At(0x7E0D77), 118);  // the tab's description
  EXPECT_EQ(r.rig.run->menu.desc.width, 96);
  // At the last first row (party count - 3) Down is refused.
  r.Set(0x7E041A, 2);
  EXPECT_EQ(r.Press(kQvPadDown), Sounds{"charsel-refused silent"});
  EXPECT_EQ(r.At(0x7E041A), 2);
  // Inside the window the row moves without a scroll.
  EXPECT_EQ(r.Press(kQvPadUp), Sounds{"charsel 18:00 posted"});
  EXPECT_EQ(r.At(0x7E0419), 1);
  EXPECT_EQ(r.At(0x7E0071), 3);
}

TEST(MemberChoice, TechTabsTurnRightByOneLeftByTwoAndRightWins) {
  struct Case {
    int32_t tab;
    uint16_t pad;
    int32_t after;
  } cases[] = {
      {0, kQvPadRight, 1},
      {2, kQvPadRight, 0},
      {0, kQvPadLeft, 2},
      {1, kQvPadLeft, 0},
      {1, uint16_t(kQvPadLeft | kQvPadRight), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tab << " " << c.pad);
    MemberRig r(kQvScreenTechs);
    r.rig.Party({0, 1, 2});
    r.rig.run->menu.techTab = c.tab;
    r.rig.run->menu.techRow = 4;
    r.rig.run->menu.techFirst = 3;
    EXPECT_EQ(r.Press(c.pad), Sounds{"tech-tab 18:00 posted"});
    EXPECT_EQ(r.rig.run->menu.techTab, c.after);
    EXPECT_EQ(r.At(0x7E0418), c.after);
    EXPECT_EQ(r.rig.run->menu.techRow, 0);
    EXPECT_EQ(r.rig.run->menu.techFirst, 0);
    EXPECT_EQ(r.rig.run->menu.subState, 0);
  }
}

TEST(MemberChoice, TechBGoesBackToTheRibbon) {
  MemberRig r(kQvScreenTechs);
  r.rig.Party({0, 1, 2});
  r.rig.run->menu.techEntryFlag = 1;
  EXPECT_EQ(r.Press(kQvPadB), Sounds{"back-to-ribbon 18:00 posted"});
  EXPECT_EQ(r.rig.run->menu.screen, kQvScreenRibbon);
  EXPECT_EQ(r.rig.run->menu.timeFreeze, 1);
  EXPECT_EQ(r.rig.run->menu.techEntryFlag, 0);
  EXPECT_EQ(r.fake.Calls("program"), Sounds{"program FFBD2E"});
}

// Before its list is entered the tech screen's member choice runs through
// the tech step too.
TEST(MemberChoice, TheTechStepRunsTheMemberChoiceInSubStateZero) {
  MemberRig r(kQvScreenTechs);
  r.rig.Party({0, 1, 2});
  r.fake.techIds = {1};
  EXPECT_EQ(QvTestMenuPress(r.rig, QvMenuTechStep, kQvPadA), Sounds{"charsel-confirm 18:00 posted"});
  EXPECT_EQ(r.rig.run->menu.subState, 1);
}

// Entering a tech list leaves $0DDB at 0; a member window that was not set
// again keeps the row inside the three rows instead of wrapping to value 0.
TEST(MemberChoice, AnUnsetTechMemberWindowKeepsTheRowInsideThreeRows) {
  MemberRig r(kQvScreenTechs);
  r.rig.Party({0, 1, 2});
  r.Set(0x7E0DDB, 0);
  r.Set(0x7E0DDC, 0);
  r.Set(0x7E0419, 0);
  EXPECT_EQ(r.Press(kQvPadDown), Sounds{"charsel-refused silent"});
  EXPECT_EQ(r.At(0x7E0419), 0);
  r.Set(0x7E0DDB, 11);
  r.Set(0x7E0DDC, 0xF0);  // a last value past the three rows wraps at the third
  r.Set(0x7E0419, 2);
  EXPECT_EQ(r.Press(kQvPadDown), Sounds{"charsel 18:00 posted"});
  EXPECT_EQ(r.At(0x7E0419), 0);
}

// Unlike the equipment screen, the tech screen's B goes back to the ribbon
// even on the frame that entered a member; the entry's $0D78 step and no tab
// description come with it.
TEST(MemberChoice, TechAAndBTogetherEnterTheMemberAndStillGoBack) {
  MemberRig r(kQvScreenTechs);
  r.rig.Party({0, 1, 2});
  r.fake.techIds = {7};
  r.Set(0x7E0D78, 0x80);
  r.Set(0x7E0D77, 0x33);
  EXPECT_EQ(r.Press(uint16_t(kQvPadA | kQvPadB)),
            (Sounds{"charsel-confirm 18:00 posted", "back-to-ribbon 18:00 THROTTLED"}));
  EXPECT_EQ(r.rig.run->menu.subState, 1);
  EXPECT_EQ(r.rig.run->menu.screen, kQvScreenRibbon);
  EXPECT_EQ(r.fake.Calls("program"), Sounds{"program FFBD2E"});
  EXPECT_EQ(r.At(0x7E0D78), 0x7F);
  EXPECT_EQ(r.At(0x7E0D77), 0x33);
}
