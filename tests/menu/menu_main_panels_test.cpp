#include "menu/menu_main_panels.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/table_registry.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "menu/menu_prim_text.h"
#include "menu/menu_screen_switches.h"
#include "support/menu_main_rig.h"

namespace {

void Order(QvWram* w, std::initializer_list<uint8_t> entries) {
  for (uint32_t k = 0; k < 9; k++) QvWramWrite8(w, 0x7E2980 + k, 0x80);
  uint32_t k = 0;
  for (uint8_t e : entries) QvWramWrite8(w, 0x7E2980 + k++, e);
}

// The member list a menu opening builds: entry numbers at $0D68 + n, each
// row marked with its member at $0D5F + n, $0085 rows.
void List(QvWram* w, std::initializer_list<uint8_t> entries) {
  for (uint32_t k = 0; k < 9; k++) QvWramWrite8(w, 0x7E0D5F + k, 0xFF);
  uint32_t k = 0;
  for (uint8_t e : entries) {
    QvWramWrite8(w, 0x7E0D5F + k, QvWramRead8(w, 0x7E2980 + e) & 7);
    QvWramWrite8(w, 0x7E0D68 + k++, e);
  }
  QvWramWrite8(w, 0x7E0085, k);
}

TEST(MenuPartyRows, TheFirstRowSettingPicksTheListedEntryOfARowThatExists) {
  QvTestMainRig r;
  Order(r.w, {4, 0, 0x80, 1, 2, 6});
  List(r.w, {0, 1, 3, 4, 5});
  struct Case {
    int32_t top, row, entry, member;
  };
  const Case cases[] = {
      {-1, 0, 0, 4}, {-1, 2, 2, 0},  // unset: the row is the entry (entry 2's byte $80 is member 0)
      {2, 0, 3, 1},  {2, 1, 4, 2},  {2, 2, 5, 6},
      {3, 2, -1, -7},                // past $0085
      {0, -1, -1, -7},               // before the list
  };
  for (const Case& k : cases) {
    QvMenuMemberTopSet(k.top);
    EXPECT_EQ(QvMenuPartyEntryAt(r.w, k.row), k.entry) << k.top << "," << k.row;
    EXPECT_EQ(QvMenuPartyMemberAt(r.w, k.row, -7), k.member) << k.top << "," << k.row;
  }
  QvMenuMemberTopSet(1);
  QvWramWrite8(r.w, 0x7E0D5F + 2, 0xFF);  // a row without its mark
  EXPECT_EQ(QvMenuPartyEntryAt(r.w, 1), -1);
}

struct PanelRig : QvTestMainRig {
  PanelRig() {
    Order(w, {0, 1, 2});
    QvTestPanelMemberPut(w, 0, {12, 345, 400, 21, 30, 50, 40});
    QvTestPanelMemberPut(w, 1, {7, 80, 120, 5, 9, 30, 20});
    QvTestPanelMemberPut(w, 2, {3, 60, 90, 0, 0, 10, 8});
  }
};

TEST(MenuMemberPanels, EachPanelShowsNameLevelHpAndMpAtItsPlaces) {
  PanelRig r;
  QvMenuMemberPanelsDraw(&r.c, r.frame.data(), 8, -1);
  r.Calls();
  const std::string name = QvFieldPartyName(0);
  EXPECT_EQ(r.Word(24, 24, 64), name);
  EXPECT_EQ(r.Line(24, 72), "72:L 80:V 88:1 96:2");
  EXPECT_EQ(r.Line(32), "24:H 32:P 48:3 56:4 64:5 72:/ 80:4 88:0 96:0");
  EXPECT_EQ(r.Line(40), "24:M 32:P 56:2 64:1 72:/ 88:3 96:0");
  EXPECT_EQ(r.Word(72, 24, 64), QvFieldPartyName(1));
  EXPECT_EQ(r.Word(120, 88), "3");  // the third panel's level
}

TEST(MenuMemberPanels, MembersOtherThanTheLitOneAreDimmed) {
  PanelRig r;
  QvMenuMemberPanelsDraw(&r.c, r.frame.data(), 8, 1);
  r.Calls();
  EXPECT_EQ(r.Line(24, 72), "g:72:L g:80:V g:88:1 g:96:2");
  EXPECT_EQ(r.Line(72, 72), "72:L 80:V 96:7");
  EXPECT_EQ(r.Line(120, 72), "g:72:L g:80:V g:96:3");
  EXPECT_EQ(QvMenuColourMode(), 0);
}

// The HP figure at or under the low-HP mark is drawn in the chrome
// palette's warning colours from the menu font: row 1 on a plain panel,
// row 5 on a dimmed one.
TEST(MenuMemberPanels, AnHpAtTheLowHpMarkShowsInTheWarningColourOfThePanelsMode) {
  struct Case {
    int32_t mark, mode;
    uint32_t colour;  // pixel of the HP's units, 0 when drawn by a callback
  };
  const Case cases[] = {{60, 0, 0xC80A0A}, {60, 1, 0x0AC80A}, {61, 0, 0xC80A0A}, {59, 0, 0}};
  for (const Case& k : cases) {
    PanelRig r;
    memset(qvMenuChromePal, 0, sizeof qvMenuChromePal);
    const uint8_t row1[3] = {0xC8, 0x0A, 0x0A}, row5[3] = {0x0A, 0xC8, 0x0A};
    memcpy(qvMenuChromePal + 3 * (16 * 1 + 5), row1, 3);
    memcpy(qvMenuChromePal + 3 * (16 * 5 + 5), row5, 3);
    for (int32_t row = 0; row < 8; row++) r.FontRow(QvMenuGlyphCode('0'), row, "11111111");
    QvWramWrite16(r.w, 0x7E0D38 + 2 * 2, uint32_t(k.mark));
    QvMenuMemberPanelsDraw(&r.c, r.frame.data(), 8, k.mode ? 0 : -1);
    r.Calls();
    // Member 2's panel: HP 60 ending at x 72 on line 128, its units "0" at 64.
    if (k.colour) {
      EXPECT_EQ(r.Line(128, 48, 71), "") << k.mark;
      EXPECT_EQ(r.Pixel(66, 130), k.colour) << k.mark;
    } else {
      EXPECT_EQ(r.Line(128, 48, 71), "56:6 64:0") << k.mark;
    }
    EXPECT_EQ(r.Word(128, 72), "/90");  // the maximum in the panel's own colour
  }
}

TEST(MenuMemberPanels, TheMaxHpOverrideColoursOnlyTheMaximum) {
  PanelRig r;
  QvMenuMaxHpColourSet(2);
  QvMenuMemberPanelsDraw(&r.c, r.frame.data(), 8, -1);
  r.Calls();
  EXPECT_EQ(r.Line(32), "24:H 32:P 48:3 56:4 64:5 72:/ d:80:4 d:88:0 d:96:0");
}

TEST(MenuMemberPanels, ARowWithoutAMemberLeavesItsPanelAreaAlone) {
  PanelRig r;
  Order(r.w, {0, 0x80, 2});
  QvMenuMemberPanelsDraw(&r.c, r.frame.data(), 8, -1);
  QvMenuMemberStrengthsDraw(&r.c, r.frame.data(), 8, -1);
  r.Calls();
  for (int32_t y = 56; y < 104; y++) EXPECT_EQ(r.Line(y), "") << y;
  for (int32_t y = 56; y < 104; y++)
    for (int32_t x = 0; x < 256; x++) ASSERT_EQ(r.Pixel(x, y), 0u) << x << "," << y;
  EXPECT_NE(r.Line(120), "");
}

TEST(MenuMemberPanels, WithTheFirstRowAtTwoThePanelsShowTheListedEntriesFromTheThird) {
  PanelRig r;
  Order(r.w, {0, 1, 2, 3, 4, 5});
  for (int32_t m = 3; m < 6; m++) QvTestPanelMemberPut(r.w, m, {10 + m, 1, 1, 1, 1, 1, 1});
  List(r.w, {0, 1, 2, 3, 4, 5});
  QvMenuMemberTopSet(2);
  QvMenuMemberPanelsDraw(&r.c, r.frame.data(), 8, -1);
  r.Calls();
  EXPECT_EQ(r.Word(24, 24, 64), QvFieldPartyName(2));
  EXPECT_EQ(r.Word(72, 24, 64), QvFieldPartyName(3));
  EXPECT_EQ(r.Word(120, 24, 64), QvFieldPartyName(4));
  EXPECT_EQ(r.Word(120, 88), "14");
}

TEST(MenuMemberStrengths, AttackAndDefenceEndAtTheirColumnsBesideTheIcons) {
  PanelRig r;
  memset(gen_opt0_icon_tiles, 0, sizeof gen_opt0_icon_tiles);
  memset(gen_opt0_pal0, 0, sizeof gen_opt0_pal0);
  gen_opt0_icon_tiles[64 * 1] = 1;  // member 1's icon: its top-left pixel
  const uint8_t opaque[4] = {0x11, 0x22, 0x33, 0xFF};
  memcpy(gen_opt0_pal0 + 4, opaque, 4);
  QvMenuMemberStrengthsDraw(&r.c, r.frame.data(), 8, 1);
  r.Calls();
  EXPECT_EQ(r.Line(96), "48:3 56:0 88:2 96:0");
  EXPECT_EQ(r.Line(48), "g:48:5 g:56:0 g:88:4 g:96:0");
  EXPECT_EQ(r.Pixel(32, 96), 0x112233u);
  EXPECT_EQ(r.Pixel(72 + 7, 96), 0x112233u);  // the shield's top row ends in index 1
}

TEST(MenuMpUsed, RowsWithAMemberSayMpUsedAndTheValueIsWarnedWhenTheMpIsShort) {
  PanelRig r;
  Order(r.w, {0, 0x80, 2});
  QvMenuMpUsedRowsDraw(&r.c, r.frame.data(), 2, 15);
  r.Calls();
  EXPECT_EQ(r.Word(48), "MPUsed");
  EXPECT_EQ(r.Word(96), "");
  EXPECT_EQ(r.Word(144), "MPUsed15");
  memset(qvMenuChromePal, 0, sizeof qvMenuChromePal);
  QvMenuMpUsedDraw(&r.c, r.frame.data(), 1, 0x10, 0x10F);  // MP 271: its low byte 15 is below 16
  r.Calls();
  EXPECT_EQ(r.Word(96), "MPUsed");  // the value went through the warning colour
  QvMenuMpUsedDraw(&r.c, r.frame.data(), 1, 0x10, 0x10);
  r.Calls();
  EXPECT_EQ(r.Word(96), "MPUsed16");
}

}  // namespace

namespace {

// The equipment screen's gear panel: the record's own figures at x 24 from
// y + 8, the strengths on y + 48, dimmed as asked, the max-HP override back
// to none after it.
TEST(MenuGearPanel, ShowsTheRecordsPanelAndStrengthsAtTheirPlaces) {
  for (int32_t dim : {0, 1}) {
    PanelRig r;
    QvMenuMemberGearPanelDraw(&r.c, r.frame.data(), 1, 40, dim);
    r.Calls();
    const std::string g = dim ? "g:" : "";
    EXPECT_EQ(r.Word(64, 24, 64), QvFieldPartyName(1)) << dim;
    EXPECT_EQ(r.Line(64, 72), g + "72:L " + g + "80:V " + g + "96:7") << dim;
    EXPECT_EQ(r.Word(72), "HP80/120") << dim;
    EXPECT_EQ(r.Line(88), g + "48:3 " + g + "56:0 " + g + "88:2 " + g + "96:0") << dim;
    EXPECT_EQ(QvMenuMaxHpColour(), -1);
    EXPECT_EQ(QvMenuColourMode(), 0);
  }
}

}  // namespace
