/*
 * Checks what the battle HUD writes into emulated work RAM: the party window with its numbers and
 * gauges, the command, tech and item windows, and the records that tell the upload what to copy.
 * Each drawing test builds a small ROM image holding just the tables it needs, installs it, fills
 * in seats and menu state, makes one call and reads tile words back from the window buffers. A
 * redraw fills a buffer first and the upload record after it, and the snapshot then reads the
 * finished rows. Expected tiles follow from values the tests placed in the ROM, so a changed table
 * offset shows up as a wrong tile.
 */
#include "battle/hud_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "battle/battle_input.h"
#include "battle/battle_items.h"
#include "battle/battle_module.h"
#include "battle/battle_wram.h"
#include "data/asset_container.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "support/container_writer.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/rom_excerpt_rig.h"
#include "support/synthetic_rom.h"

namespace {

constexpr uint8_t kDigit0 = 0x73;  // the digit table's 0 tile; d is 0x73 + d

// The HUD's ROM tables: the digit tiles, the seats' record offsets (seat s
// at 128 s, so its HP is at $5E30 + 128 s) and the layout-1 HP positions
// (row 2 s + 1, column 13), which also place the gauges.
QvTestRom HudRom() {
  // Layout 1's position for seat s is 128 s + 64 + 26 bytes: two rows of 64 bytes for each seat,
  // one row down, 13 words in. Layout 0's table at 0x0CFA2F is left unset, and a test that needs
  // it fills it in.
  QvTestRom rom = QvTestRomMake();
  for (int32_t d = 0; d < 10; d++) QvTestRomPut8(rom, 0x0CF903 + d, uint8_t(kDigit0 + d));
  for (int32_t s = 0; s < 3; s++) {
    QvTestRomPut16(rom, 0x0CF8ED + 2 * s, uint16_t(128 * s));
    QvTestRomPut16(rom, 0x0CFA35 + 2 * s, uint16_t(128 * s + 64 + 2 * 13));
  }
  return rom;
}

// A tile word is stored low byte first: the low byte is the tile, the high byte its attributes, so
// 0x2D80 is tile 0x80 with attributes 0x2D.
uint16_t Word(const QvBattleFrameRig& rig, uint32_t at) { return uint16_t(rig.Get(at) | rig.Get(at + 1) << 8); }
// The party window's word at (row, column).
uint16_t Party(const QvBattleFrameRig& rig, int32_t row, int32_t col) {
  // A row is 32 words, or 64 bytes. The window has six rows, $0CC0 up to but not including $0E40,
  // and neither index is checked here.
  return Word(rig, 0x0CC0 + 64 * uint32_t(row) + 2 * uint32_t(col));
}

// Marks the seat present and writes its record. The step of 128 must match the record offsets
// HudRom puts in the ROM, or the HUD would read its numbers elsewhere.
void Seat(QvBattleFrameRig& rig, int32_t s, uint16_t hp, uint16_t max, uint16_t mp) {
  rig.Set(0x96F5 + uint32_t(s), 1);
  QvBattleWr16(rig.w, 0x5E30 + 128 * uint32_t(s), hp);
  QvBattleWr16(rig.w, 0x5E32 + 128 * uint32_t(s), max);
  QvBattleWr16(rig.w, 0x5E34 + 128 * uint32_t(s), mp);
}

struct DigitCase {
  uint16_t value;
  int32_t places;
  uint8_t tiles[3];
};

class HudDigits : public testing::TestWithParam<DigitCase> {};

TEST_P(HudDigits, BlankLeadingZerosButKeepAnInnerZero) {
  QvTestRom rom = HudRom();
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  const DigitCase& c = GetParam();
  uint8_t out[3] = {0, 0, 0};
  // Besides the tiles, the call leaves working values in RAM that are checked too: the last tile
  // in $949F and the ones digit minus 10 in $9499. For 105 that is 5 - 10 = -5, stored as 0xFFFB.
  QvBattleHudDigits(rig.w, c.value, c.places, out);
  for (int32_t k = 0; k < c.places; k++) EXPECT_EQ(out[k], c.tiles[k]) << k;
  EXPECT_EQ(rig.Get(0x949F), c.tiles[c.places - 1]);
  EXPECT_EQ(QvBattleRd16(rig.w, 0x9499), uint16_t(c.value % 10 - 10));  // the remainder minus 10
}

constexpr uint8_t B = 0xFF;
// B is the blank tile. Blanking stops at the first nonzero digit, so 105 keeps its middle 0, and
// the last place is drawn even for the value 0. The two-place cases leave their third tile unset,
// and the loop doesn't look at it.
INSTANTIATE_TEST_SUITE_P(Cases, HudDigits,
                         testing::Values(DigitCase{5, 3, {B, B, kDigit0 + 5}},
                                         DigitCase{105, 3, {kDigit0 + 1, kDigit0, kDigit0 + 5}},
                                         DigitCase{100, 3, {kDigit0 + 1, kDigit0, kDigit0}},
                                         DigitCase{0, 3, {B, B, kDigit0}},
                                         DigitCase{42, 3, {B, kDigit0 + 4, kDigit0 + 2}},
                                         DigitCase{7, 2, {B, kDigit0 + 7}},
                                         DigitCase{40, 2, {kDigit0 + 4, kDigit0}}));

TEST(HudPartyWindow, LayoutZeroDrawsHeaderNameAndNumbers) {
  QvTestRom rom = HudRom();
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  Seat(rig, 1, 105, 200, 7);
  // Ten different tiles, 0x80 to 0x89, show where each piece of the name goes: the first five fill
  // the lower row and the last five the upper one, so 0x89 ends up at row 2, column 17.
  for (uint32_t k = 0; k < 10; k++) rig.Set(0x9412 + k, uint8_t(0x80 + k));  // n = 0 for seat 1 too
  QvBattleHudPartyDraw(rig.w);
  EXPECT_EQ(Party(rig, 0, 20), 0x2964);  // HP label
  EXPECT_EQ(Party(rig, 0, 30), 0x2966);
  EXPECT_EQ(Party(rig, 3, 13), 0x2D80);  // seat 1's name, lower half
  EXPECT_EQ(Party(rig, 2, 17), 0x2D89);  // and upper half
  EXPECT_EQ(Party(rig, 3, 20), 0x2900 | (kDigit0 + 1));
  EXPECT_EQ(Party(rig, 3, 21), 0x2900 | kDigit0);  // the middle 0 of 105 stays
  EXPECT_EQ(Party(rig, 3, 22), 0x2900 | (kDigit0 + 5));
  EXPECT_EQ(Party(rig, 3, 23), 0x29E0);
  EXPECT_EQ(Party(rig, 3, 24), 0x2900 | (kDigit0 + 2));  // maximum 200
  EXPECT_EQ(Party(rig, 3, 29), 0x29FF);                  // MP 7: blank tens
  EXPECT_EQ(Party(rig, 3, 30), 0x2900 | (kDigit0 + 7));
  // An absent seat's cells hold tile 0 with attributes 0x29, not digits; drawing seat 1 must not
  // spill into them.
  EXPECT_EQ(Party(rig, 1, 20), 0x2900);  // seat 0 is absent
}

struct WarnCase {
  const char* name;
  uint16_t hp, max;
  uint8_t blink;
  uint8_t attr;
};

class HudWarning : public testing::TestWithParam<WarnCase> {};

TEST_P(HudWarning, LowHpBlinksAndNoHpStaysWarned) {
  QvTestRom rom = HudRom();
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  const WarnCase& c = GetParam();
  Seat(rig, 0, c.hp, c.max, 0);
  rig.Set(0xA110, c.blink);
  QvBattleHudPartyDraw(rig.w);
  // Row 1, column 22 is the ones digit of seat 0's HP, and the + 1 picks the attribute byte: 0x2D
  // when warned, 0x29 when not.
  EXPECT_EQ(rig.Get(0x0CC0 + 64 + 2 * 22 + 1), c.attr);
  EXPECT_EQ(rig.Get(0x0CC0 + 64 + 2 * 23 + 1), c.attr);  // and the cell after the digits
  EXPECT_EQ(rig.Get(0xA10F), c.attr == 0x2D ? 1 : 0);
}

// The limit is an eighth of the maximum, inclusive: 80 / 8 is 10, so 10 is warned and 11 is not.
// With HP 0 the blink state makes no difference.
INSTANTIATE_TEST_SUITE_P(Cases, HudWarning,
                         testing::Values(WarnCase{"NoHpBlinkOff", 0, 80, 0, 0x2D},
                                         WarnCase{"NoHpBlinkOn", 0, 80, 1, 0x2D},
                                         WarnCase{"EighthBlinkOn", 10, 80, 1, 0x2D},
                                         WarnCase{"EighthBlinkOff", 10, 80, 0, 0x29},
                                         WarnCase{"AboveEighth", 11, 80, 1, 0x29}),
                         [](const testing::TestParamInfo<WarnCase>& i) { return std::string(i.param.name); });

struct GaugeCase {
  const char* name;
  uint8_t full, left;
  // 0x67 is a cell that has not begun to run and 0x6F one that has run out, with the partial tiles
  // in between; 0x5E is the cap.
  uint8_t cells[5];  // tiles of the four gauge cells and the cap cell after them
  uint8_t attr;
};

class HudGauge : public testing::TestWithParam<GaugeCase> {};

TEST_P(HudGauge, FillsTheSeatsFourCells) {
  QvTestRom rom = HudRom();
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  const GaugeCase& c = GetParam();
  rig.Set(0x9F20, 1);
  Seat(rig, 0, 50, 50, 0);
  Seat(rig, 1, 50, 50, 0);
  rig.Set(0x9F22, c.full);
  rig.Set(0x99DD, c.left);
  // Seat 1 runs at a fixed 50 of 100 in every case, so a counter or position taken from the wrong
  // seat would change its row.
  rig.Set(0x9F23, 100);  // seat 1's gauge half run
  rig.Set(0x99DE, 50);
  QvBattleHudPartyDraw(rig.w);
  for (int32_t k = 0; k < 5; k++) EXPECT_EQ(rig.Get(0x0CC0 + 64 + 2 * (26 + k)), c.cells[k]) << k;
  for (int32_t k = 0; k < 4; k++) EXPECT_EQ(rig.Get(0x0CC0 + 64 + 2 * (26 + k) + 1), c.attr) << k;
  EXPECT_EQ(Party(rig, 1, 31), 0x2900);
  // Seat 1's row is as its own counter draws it.
  const uint8_t seat1[5] = {0x6F, 0x6F, 0x67, 0x67, 0x5E};
  for (int32_t k = 0; k < 5; k++) EXPECT_EQ(rig.Get(0x0CC0 + 192 + 2 * (26 + k)), seat1[k]) << k;
  // The number starts at column 13 and takes three places: blank, 5, 0. Its tens digit is
  // therefore at column 14.
  EXPECT_EQ(Party(rig, 3, 14), 0x2900 | (kDigit0 + 5));  // its HP 50 at the layout's column 13
}

// PartCell has 30 of 100 left: two cells have run out and the third shows 0x6E, one tile short of
// 0x6F. Only RunOut goes back to attribute 0x29. A counter above its full value, by 1 or by 100,
// looks the same as a full one.
INSTANTIATE_TEST_SUITE_P(
    Cases, HudGauge,
    testing::Values(GaugeCase{"RunOut", 100, 0, {0x6F, 0x6F, 0x6F, 0x6F, 0x5E}, 0x29},
                    GaugeCase{"StillFull", 100, 100, {0x67, 0x67, 0x67, 0x67, 0x5E}, 0x2D},
                    GaugeCase{"Half", 100, 50, {0x6F, 0x6F, 0x67, 0x67, 0x5E}, 0x2D},
                    GaugeCase{"PartCell", 100, 30, {0x6F, 0x6F, 0x6E, 0x67, 0x5E}, 0x2D},
                    GaugeCase{"FullZeroKeepsTheFifthCell", 0, 5, {0x6F, 0x6F, 0x6F, 0x6F, 0x68}, 0x2D},
                    GaugeCase{"LeftAboveFullIsEmpty", 100, 200, {0x67, 0x67, 0x67, 0x67, 0x5E}, 0x2D},
                    GaugeCase{"LeftJustAboveFull", 100, 101, {0x67, 0x67, 0x67, 0x67, 0x5E}, 0x2D}),
    [](const testing::TestParamInfo<GaugeCase>& i) { return std::string(i.param.name); });

// A counter above its full value would wrap into 28 full cells, running over
// the cap, the rest of the row and the next seat's row.
TEST(HudGaugeMend, LeftAboveFullWritesNothingPastTheFourCells) {
  QvTestRom rom = HudRom();
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  rig.Set(0x9F20, 2);
  Seat(rig, 0, 50, 50, 0);
  rig.Set(0x9F22, 1);
  rig.Set(0x99DD, 2);
  QvBattleHudPartyDraw(rig.w);
  // The bytes from column 30 of row 1 to the window's end are kept from the draw with the counter
  // above its full value, then compared with a draw where both are 1. Any difference would be
  // cells written beyond the gauge.
  std::vector<uint8_t> after;
  for (uint32_t i = 0x0CC0 + 64 + 2 * 30; i < 0x0CC0 + 384; i++) after.push_back(rig.Get(i));
  rig.Set(0x99DD, 1);
  QvBattleHudPartyDraw(rig.w);
  for (uint32_t i = 0x0CC0 + 64 + 2 * 30, k = 0; i < 0x0CC0 + 384; i++, k++) ASSERT_EQ(rig.Get(i), after[k]) << i;
  for (int32_t k = 0; k < 4; k++) EXPECT_EQ(rig.Get(0x0CC0 + 64 + 2 * (26 + k)), 0x67);
}

TEST(HudTwoRowText, GlyphsAndMarksUntilTheZeroCode) {
  QvBattleFrameRig rig(0, 0);
  // Codes 64 to 104 become code + 64 with mark 0x71, so 64 gives 128; 105 to 114 become code + 23
  // with mark 0x72, so 105 gives 128 again. Code 10 keeps its value and has a blank mark. The 99s
  // after the zero code must come out blank, not converted.
  const uint8_t codes[8] = {64, 104, 105, 114, 10, 0, 99, 99};
  for (uint32_t k = 0; k < 8; k++) rig.Set(0x94A0 + k, codes[k]);
  QvBattleHudTwoRowText(rig.w);
  const uint8_t glyphs[7] = {128, 168, 128, 137, 10, 0xFF, 0xFF};
  const uint8_t marks[7] = {0x71, 0x71, 0x72, 0x72, 0xFF, 0xFF, 0xFF};
  for (uint32_t k = 0; k < 7; k++) {
    EXPECT_EQ(rig.Get(0x94A0 + k), glyphs[k]) << k;
    EXPECT_EQ(rig.Get(0x94B0 + k), marks[k]) << k;
  }
  // The untouched codes are kept at $94C0, since the glyphs overwrite the text in place.
  EXPECT_EQ(rig.Get(0x94C0 + 6), 99);  // the source copy
}

TEST(HudWindowMap, TemplateRows) {
  uint16_t t[12 * 32];
  QvBattleHudWindowMapInit(t);
  for (int32_t c = 0; c < 32; c++) {
    EXPECT_EQ(t[c], 0x29FF);
    EXPECT_EQ(t[3 * 32 + c], 0x29FF);
    for (int32_t r = 7; r < 12; r++) EXPECT_EQ(t[r * 32 + c], 0x29FF);
  }
  EXPECT_EQ(t[32 + 0], 0x2900);
  EXPECT_EQ(t[32 + 15], 0x290F);
  EXPECT_EQ(t[32 + 16], 0x2930);
  EXPECT_EQ(t[32 + 31], 0x293F);
  EXPECT_EQ(t[64 + 0], 0x2910);
  EXPECT_EQ(t[64 + 31], 0x294F);
  // The frame rows repeat every two columns, and the middle one every four: its second pair is
  // 0xFC and 0xFD with bits 8 and 9 set. Each row comes to 32 words, as in 1 + 7 * 4 + 3 for the
  // middle.
  std::vector<uint16_t> top{0xF0, 0xF1}, mid{0xF4}, bot{0xF8, 0xF9};
  for (int32_t k = 0; k < 14; k++) top.insert(top.end(), {0xF2, 0xF1}), bot.insert(bot.end(), {0xFA, 0xF9});
  for (int32_t k = 0; k < 7; k++) mid.insert(mid.end(), {0xFC, 0xFD, 0x3FC, 0x3FD});
  top.insert(top.end(), {0xF2, 0xF3});
  mid.insert(mid.end(), {0xFC, 0xFD, 0xF5});
  bot.insert(bot.end(), {0xFA, 0xFB});
  ASSERT_EQ(mid.size(), 32u);
  EXPECT_EQ(std::vector<uint16_t>(t + 4 * 32, t + 5 * 32), top);
  EXPECT_EQ(std::vector<uint16_t>(t + 5 * 32, t + 6 * 32), mid);
  EXPECT_EQ(std::vector<uint16_t>(t + 6 * 32, t + 7 * 32), bot);
  const uint16_t* shared = QvBattleHudWindowTilemap();
  EXPECT_EQ(std::vector<uint16_t>(shared, shared + 12 * 32), std::vector<uint16_t>(t, t + 12 * 32));

  QvBattleFrameRig rig(0, 0);
  QvBattleHudWindowMapInitWram(rig.w);
  // Row 5, column 3 is the middle row's first 0x3FC. It shows that the words land in RAM at the
  // right place and low byte first.
  EXPECT_EQ(Word(rig, 0x7FFD + 2 * (5 * 32 + 3)), 0x03FC);
  EXPECT_EQ(Word(rig, 0x7FFD + 2 * (12 * 32 - 1)), 0x29FF);
  // The byte right after the 12 rows is still 0, so the copy stops at its end.
  EXPECT_EQ(rig.Get(0x7FFD + 2 * 12 * 32), 0);
}

TEST(HudTechRows, AnEntryWithoutCostLeavesItsRowsEmpty) {
  QvTestRom rom = HudRom();
  QvTestRomPutBlock(rom, 0x0C0B5F + 11 * 9, {64, 1, 2});  // tech 9's name
  QvTestRomPut8(rom, 0x0CF9FB + 1, 0x04);                 // seat 1's mask
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  rig.Set(0x95D5, 1);
  rig.Set(0x0E80 + 2, 0x55);
  // Three entries of five bytes, of which the test uses the tech, the flags, the cost and the seat
  // mask. They start at entry 2 to match the first row asked for. The second has a cost of 0, so
  // its two rows must stay empty although its tech has a name.
  const uint8_t list[15] = {9, 0, 0x00, 12, 0x04, 9, 0, 0x80, 0, 0x00, 9, 0, 0x80, 5, 0x02};
  for (uint32_t k = 0; k < 15; k++) rig.Set(0x1580 + 5 * 2 + k, list[k]);
  QvBattleHudTechRows(rig.w, 2);
  const uint32_t r0 = 0x0E80, r2 = 0x0E80 + 128, r4 = 0x0E80 + 256;
  EXPECT_EQ(Word(rig, r0 + 2 * 3), 0x2971);       // the mark above code 64
  EXPECT_EQ(Word(rig, r0 + 64 + 2 * 3), 0x2980);  // its glyph
  EXPECT_EQ(Word(rig, r0 + 64 + 2 * 4), 0x2901);
  EXPECT_EQ(Word(rig, r0 + 64 + 2 * 14), 0x295F);
  EXPECT_EQ(Word(rig, r0 + 64 + 2 * 15), 0x2900 | (kDigit0 + 1));
  EXPECT_EQ(Word(rig, r0 + 64 + 2 * 16), 0x2900 | (kDigit0 + 2));
  EXPECT_EQ(Word(rig, r0 + 64 + 2 * 22), 0x29A8);
  EXPECT_EQ(Word(rig, r0 + 64 + 2 * 25), 0x29C6);
  EXPECT_EQ(rig.Get(0x0E80 + 2), 0);  // the window is cleared first
  for (uint32_t i = 0; i < 128; i++) ASSERT_EQ(rig.Get(r2 + i), 0) << i;
  // Flag bit 7 and a mask outside the seat's: the warning colour.
  EXPECT_EQ(Word(rig, r4 + 64 + 2 * 14), 0x2D5F);
  EXPECT_EQ(Word(rig, r4 + 64 + 2 * 16), 0x2D00 | (kDigit0 + 5));
}

TEST(HudTechRows, DetailRowsEraseBlankAndWrapTheirIndex) {
  QvTestRom rom = HudRom();
  QvTestRomPut8(rom, 0x0CF38C + 0, 250);
  QvTestRomPutBlock(rom, 0x0C15C4 + 11 * 3, {66, 20});
  const uint8_t fc[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  QvTestRomPutBlock(rom, 0x0CFB4B, fc);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  rig.Set(0x95D5, 0);
  // The index is a byte: seat 0's base 250 plus 4 gives 254, then 255, and the next two wrap to 0
  // and 1. Without the wrap the last two rows would come from beyond the 256-byte list.
  rig.Set(0x95EB, 4);  // 250 + 4: the entries 254, 255, 0 and 1
  rig.Set(0x94D0 + 254, 0xFB);
  rig.Set(0x94D0 + 255, 0xFF);
  rig.Set(0x94D0 + 0, 0xFC);
  rig.Set(0x94D0 + 1, 3);
  // Filling the buffer with 0x11 makes cells that were not written read 0x1111, which shows where
  // a row's erasing ends.
  for (uint32_t i = 0; i < 512; i++) rig.Set(0x99E3 + i, 0x11);
  QvBattleHudTechRowsFrom(rig.w);
  // 0xFB: erased cells and a blank name.
  EXPECT_EQ(Word(rig, 0x9A29), 0x2DFF);
  EXPECT_EQ(Word(rig, 0x9A2F), 0x2DFF);
  EXPECT_EQ(Word(rig, 0x99EF + 2 * 10), 0x2DFF);
  EXPECT_EQ(Word(rig, 0x9A45 + 2 * 3), 0x2DFF);
  // $9A45 is 14 cells after $9A29, so + 3 is the row's cell 17, the last one erased, and + 4 is
  // the first one left alone.
  EXPECT_EQ(Word(rig, 0x9A45 + 2 * 4), 0x1111);
  // 0xFF: 18 blank cells.
  EXPECT_EQ(Word(rig, 0x9A29 + 128 + 2 * 17), 0x2DFF);
  EXPECT_EQ(Word(rig, 0x9A29 + 128 + 2 * 18), 0x1111);
  // 0xFC: the ROM's text.
  EXPECT_EQ(Word(rig, 0x9A29 + 256), 0x2D01);
  EXPECT_EQ(Word(rig, 0x9A29 + 256 + 2 * 17), 0x2D12);
  // 3: its name through the two-row text.
  EXPECT_EQ(Word(rig, 0x9A2F + 384), 0x2D82);
  EXPECT_EQ(Word(rig, 0x99EF + 384), 0x2D71);
  EXPECT_EQ(Word(rig, 0x9A2F + 384 + 2), 0x2D14);
  EXPECT_EQ(Word(rig, 0x9A2F + 384 + 4), 0x2DFF);
}

TEST(HudRedraw, FillsTheUploadRecordAndTheSnapshotReadsTheWindow) {
  QvTestRom rom = HudRom();
  for (int32_t i = 0; i < 384; i++) QvTestRomPut8(rom, 0x115800 + i, uint8_t(i * 7));
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  Seat(rig, 0, 105, 200, 9);
  QvBattleHudRedraw(rig.w);
  // The record's bytes lie 6 apart. They include the source $0CC0, low byte first, and 0x0180,
  // which is 384, the size of the party window in bytes.
  const uint8_t record[9] = {1, 0x18, 0xC0, 0x0C, 0, 0x80, 1, 0x20, 0x78};
  for (uint32_t k = 0; k < 9; k++) EXPECT_EQ(rig.Get(0x9EEA + 6 * k), record[k]) << k;
  EXPECT_EQ(rig.Get(0x00A0), 0x80);
  EXPECT_EQ(rig.Get(0x99E2), 1);
  EXPECT_EQ(rig.Get(0x0B40 + 383), uint8_t(383 * 7));
  QvBattleHudSnap snap{};
  QvBattleHudSnapFromWram(rig.w, &snap);
  // Within the snapshot the party window starts at word 32 and the frame rows at word 288, with
  // 192 words each. Word 32 + 32 + 21 is row 1, column 21: the middle 0 of 105.
  EXPECT_EQ(snap.words[32 + 32 + 21], 0x2900 | kDigit0);  // row 1 of the window: HP 105
  EXPECT_EQ(snap.words[32 + 191], Party(rig, 5, 31));
  EXPECT_EQ(snap.words[288 + 191], Word(rig, 0x0B40 + 382));

  // Pointing the upload at another buffer changes the bank as well: 0 for the party window, 0x7E
  // for $A6E1.
  QvBattleHudUploadSet(rig.w, 0xA6E1);
  EXPECT_EQ(rig.Get(0x9F02), 0x7E);
  EXPECT_EQ(rig.Get(0x9EFC), 0xA6);

  // The flag is cleared first, so that its staying 0 shows that the second redraw did nothing.
  rig.Set(0x99E2, 0);
  rig.Set(0x95DB, 2);  // a window other than the tech window: nothing
  QvBattleHudRedraw(rig.w);
  EXPECT_EQ(rig.Get(0x99E2), 0);
  QvBattleHudRedraw(nullptr);
}

TEST(HudTick, ArrangementChangeRedrawsWholeAndOtherWindowsSuppress) {
  QvTestRom rom = HudRom();
  QvTestRomPut16(rom, 0x0CFA2F, 64 + 2 * 20);  // seat 0's HP in layout 0
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  Seat(rig, 0, 5, 50, 0);
  // $A6DF remembers the arrangement last drawn and $A6DD is the current one. Starting them unequal
  // asks for a whole redraw, and the tick makes them equal once it has drawn.
  rig.Set(0xA6DD, 0xFF);
  rig.Set(0xA6DF, 0xFE);
  // While window 3 is open, nothing is drawn and no upload is set. The change is not lost: the
  // next tick with $95DB at 0 still finds the two arrangements unequal.
  rig.Set(0x95DB, 3);
  QvBattleHudTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0x00A0), 0);
  EXPECT_EQ(Party(rig, 1, 22), 0);
  rig.Set(0x95DB, 0);
  QvBattleHudTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA6DF), 0xFF);
  EXPECT_EQ(Party(rig, 1, 22), 0x2900 | (kDigit0 + 5));
  EXPECT_EQ(rig.Get(0x00A0), 0x80);
  EXPECT_EQ(rig.Get(0x99E2), 1);
  // Unchanged arrangement: the rolling update redraws one seat's numbers.
  QvBattleWr16(rig.w, 0x5E30, 7);
  // $A6E0 is the seat counter of the rolling update. From 2 it wraps to 0, so this tick redraws
  // seat 0, whose HP was just changed from 5 to 7.
  rig.Set(0xA6E0, 2);
  QvBattleHudTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA6E0), 0);
  EXPECT_EQ(Party(rig, 1, 22), 0x2900 | (kDigit0 + 7));
}

TEST(HudCursorCycle, BlinksEveryTwelveFramesAndCyclesTheFrameColour) {
  QvTestRom rom = HudRom();
  QvTestRomPut16(rom, 0x115980 + 2 * 0, 0x1234);
  QvTestRomPut16(rom, 0x115980 + 2 * 1, 0x9ABC);
  QvTestRomPut16(rom, 0x115980 + 2 * 61, 0x5678);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  // With the countdown at 1, this call brings it to its end: the blink state flips and the count
  // reloads to 12. The next call only lowers it to 11.
  rig.Set(0xA112, 1);
  // The colour step is raised before it is used, so 60 reads entry 61. The table has 62 entries:
  // the call after that wraps to 0 and reads 0x1234.
  rig.Set(0xA4EF, 60);
  QvBattleHudCursorCycle(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA110), 1);
  EXPECT_EQ(rig.Get(0xA112), 12);
  EXPECT_EQ(rig.Get(0xA4EF), 61);
  EXPECT_EQ(QvBattleRd16(rig.w, 0x233C), 0x5678);
  rig.Set(0xA101, 1);  // one condition of two: the second colour buffer
  QvBattleHudCursorCycle(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA4EF), 0);
  EXPECT_EQ(rig.Get(0xA112), 11);
  EXPECT_EQ(QvBattleRd16(rig.w, 0x23BC), 0x1234);
  // The buffer depends on whether exactly one of the two conditions holds: neither or both use
  // $233C, one alone uses $23BC.
  rig.Set(0x9F46, 0x08);  // both: the first again
  QvBattleWr16(rig.w, 0x233C, 0);
  QvBattleHudCursorCycle(rig.ctx.get());
  EXPECT_EQ(QvBattleRd16(rig.w, 0x233C), 0x9ABC);
  EXPECT_EQ(rig.Get(0xA4EF), 1);
}

TEST(HudFrameCount, EveryFourthFrameCountsUp) {
  QvBattleFrameRig rig(0, 0);
  for (int32_t i = 0; i < 9; i++) QvBattleHudFrameCount(rig.ctx.get());
  // Nine calls give 9 in the plain counter and 2 in the slow one, which has counted the fourth and
  // the eighth.
  EXPECT_EQ(rig.Get(0x9931), 9);
  EXPECT_EQ(rig.Get(0x993A), 2);
}

TEST(HudRom, BytesOutsideTheImageReadZero) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 0x0CF903, 0x73);
  {
    QvTestBattleRomInstall install(rom, 0x0CF904);
    EXPECT_EQ(QvBattleHudRomByte(0x0CF903), 0x73);
    // The image ends right after 0x0CF903. A word across that edge keeps its low byte and takes 0
    // for the high one, so it reads 0x0073.
    EXPECT_EQ(QvBattleHudRomWord(0x0CF903), 0x0073);
    EXPECT_EQ(QvBattleHudRomByte(0x0CF904), 0);
    EXPECT_EQ(QvBattleHudRomByte(-1), 0);
  }
  // The install has ended with the block above, so even an address that was readable there gives 0
  // now.
  EXPECT_EQ(QvBattleHudRomByte(0x0CF903), 0);
}

// A run without a dump: the image is blank and the container's excerpts
// hold the ROM's bytes; the HUD's readers take them from there.
TEST(HudRom, WithoutADumpTheFrameRowsAndBytesComeFromTheExcerpts) {
  std::vector<uint8_t> rows(384);
  for (size_t i = 0; i < rows.size(); i++) rows[i] = uint8_t(0x40 + i);
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvAssetRomExcerpt, 0x115800, rows);
  QvTestContainerAdd(tc, kQvAssetRomExcerpt, 0x0CF903, {0x73, 0x74});
  QvTestRomExcerpts excerpts(tc);
  ASSERT_EQ(excerpts.ok(), 1);
  QvBattleFrameRig rig(0, 0);
  QvBattleWindowFrameTilesRestore(rig.w);
  std::vector<uint8_t> got(384);
  for (uint32_t i = 0; i < 384; i++) got[i] = rig.Get(0x0B40 + i);
  EXPECT_EQ(got, rows);
  // This address is the second byte of its excerpt, so a lookup must work inside an excerpt and
  // not just at its start.
  EXPECT_EQ(QvBattleHudRomByte(0x0CF904), 0x74);
}

}  // namespace

namespace {

// Two command windows open (seats 0 and 1), the second chosen; seat 1 has a
// command held back, so its window takes the greyed set.
TEST(HudCommandWindows, GreyedSetFramePiecesHighlightAndCursor) {
  QvTestRom rom = HudRom();
  for (int32_t i = 0; i < 42; i++) {
    // Each set is 42 tiles, six rows of seven, with different values for the normal and the greyed
    // set. Row 5 begins at index 35, and index 41 is the last tile. The second window starts at
    // column 6, so its last column is 12.
    QvTestRomPut8(rom, 0x0CFA41 + i, uint8_t(0x10 + i));
    QvTestRomPut8(rom, 0x0CFA6B + i, uint8_t(0x80 + i));
  }
  for (int32_t i = 0; i < 6 * 14 + 2; i++) QvTestRomPut8(rom, 0x1159FC + i, uint8_t(0xC0 ^ i));
  // 2 * 13 + 1 is the attribute byte of row 0, column 13. Only seat 0 is present, and its draw
  // puts a name with attributes 0x2D there, so the highlight is visible as a change to 0x29.
  QvTestRomPut16(rom, 0x0CFA29 + 2 * 1, 2 * 13 + 1);   // seat 1's highlight: the name cells' attributes
  // Two rows down and one cell in, counted from the command window's own left edge: column 1 of a
  // window that starts at column 6 puts the cursor at column 7.
  QvTestRomPut16(rom, 0x0CFADD + 2 * 2, 64 * 2 + 2 * 1);  // command 2's cursor
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  Seat(rig, 0, 50, 50, 0);
  rig.Set(0xA6DE, 2);
  rig.Set(0xA6D9, 0);
  rig.Set(0xA6DA, 1);
  rig.Set(0xA6DB, 0xFF);
  rig.Set(0xA6DD, 1);
  rig.Set(0x9F26, 1);
  rig.Set(0x95DD, 2);  // seat 1's current command
  QvBattleHudPartyDraw(rig.w);
  EXPECT_EQ(rig.Get(0x95D5), 1);
  EXPECT_EQ(rig.Get(0x95F1), 1);
  EXPECT_EQ(Party(rig, 5, 0), 0x2900 | (0x10 + 35));  // seat 0: the normal set
  EXPECT_EQ(Party(rig, 5, 12), 0x2900 | (0x80 + 41));  // seat 1: greyed
  EXPECT_EQ(Party(rig, 0, 6), 0x2900);                 // the cursor columns cleared
  EXPECT_EQ(Party(rig, 2, 7), 0x2960);
  EXPECT_EQ(Party(rig, 2, 8), 0x2961);
  EXPECT_EQ(Party(rig, 3, 7), 0x2962);
  EXPECT_EQ(Party(rig, 3, 8), 0x2963);
  EXPECT_EQ(rig.Get(0xA43F), 0);
  for (int32_t k = 0; k < 5; k++) {
    EXPECT_EQ(rig.Get(0x0CC0 + 2 * (13 + k) + 1), 0x29) << k;  // highlighted, were 0x2D
    EXPECT_EQ(rig.Get(0x0CC0 + 64 + 2 * (13 + k) + 1), 0x29) << k;
  }
  // The first window's pieces at 0; the second beside it from its second piece, at 14.
  EXPECT_EQ(rig.Get(0x0B40 + 64 * 5 + 13), 0xC0 ^ (14 * 5 + 13));
  // The second window skips the first two bytes of the strip, so it adds 12 bytes where the first
  // took 14: 14 to 25 on each row. Byte 26 stays 0.
  EXPECT_EQ(rig.Get(0x0B40 + 64 * 5 + 14), 0xC0 ^ (2 + 14 * 5));
  EXPECT_EQ(rig.Get(0x0B40 + 64 * 5 + 25), 0xC0 ^ (2 + 14 * 5 + 11));
  EXPECT_EQ(rig.Get(0x0B40 + 64 * 5 + 26), 0);
}

TEST(HudTechDetail, MpCostsCursorUploadAndSecondFrame) {
  QvTestRom rom = HudRom();
  // The label block is six rows of nine tiles. Tile 52 is row 5, column 7, because 5 * 9 + 7 = 52.
  for (int32_t i = 0; i < 54; i++) QvTestRomPut8(rom, 0x0CFA95 + i, uint8_t(0xC0 + i));
  QvTestRomPut16(rom, 0x0CF395, 0x10);
  QvTestRomPut8(rom, 0x0CF3A1 + 2, 7);
  QvTestRomPut16(rom, 0x0CFAE3, 2);
  QvTestRomPut16(rom, 0x0CFAE3 + 2, 64 * 2 + 2);
  for (int32_t i = 0; i < 384; i++) QvTestRomPut8(rom, 0x115A50 + i, uint8_t(i + 1));
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  rig.Set(0x96F5, 1);
  rig.Set(0x96F7, 1);
  QvBattleWr16(rig.w, 0x5E34, 42);
  QvBattleWr16(rig.w, 0x5F34, 7);
  rig.Set(0x95DF, 1);      // seat 0's cursor row
  rig.Set(0x9551 + 1, 2);  // its entry's participant costs
  // The costs for the three seats are the 12, the 0xFF, which is negative as a signed byte, and
  // the 3. A 9 on screen would mean a cost was read from the wrong place.
  const uint8_t costs[7] = {9, 9, 9, 12, 9, 0xFF, 3};
  for (uint32_t k = 0; k < 7; k++) rig.Set(0x1A80 + 0x10 + 7 + k, costs[k]);
  // An odd address holds an attribute byte. The copy from $99E3 takes only the tiles, so this 0x55
  // must survive it.
  rig.Set(0xA6E2 + 2 * 100, 0x55);
  rig.Set(0xA86A, 1);
  QvBattleHudTechDetail(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA6E1 + 2 * 100), rig.Get(0x99E3 + 2 * 100));
  EXPECT_EQ(rig.Get(0xA6E2 + 2 * 100), 0x55);  // attributes kept
  EXPECT_EQ(rig.Get(0xA70B), 0xC0);
  EXPECT_EQ(rig.Get(0xA70B + 64 * 5 + 2 * 7), 0xC0 + 52);
  EXPECT_EQ(rig.Get(0xA751), kDigit0 + 4);
  EXPECT_EQ(rig.Get(0xA753), kDigit0 + 2);
  EXPECT_EQ(rig.Get(0xA7D7), 0xFF);  // seat 1 absent
  EXPECT_EQ(rig.Get(0xA851), 0xFF);
  EXPECT_EQ(rig.Get(0xA853), kDigit0 + 7);
  EXPECT_EQ(rig.Get(0x9EE6), 12);
  EXPECT_EQ(rig.Get(0xA75B), kDigit0 + 1);
  EXPECT_EQ(rig.Get(0xA75D), kDigit0 + 2);
  EXPECT_EQ(rig.Get(0xA7DB), 0xC0 + 35);  // a negative cost draws nothing: the label stays
  EXPECT_EQ(rig.Get(0xA85B), 0xFF);
  EXPECT_EQ(rig.Get(0xA85D), kDigit0 + 3);
  EXPECT_EQ(rig.Get(0xA6E1 + 2), 0);  // the cursor columns erased
  // The cursor is two tiles wide and two high. Row 1's position is 64 * 2 + 2 = 130, and the lower
  // half lies 64 bytes further, at 194.
  EXPECT_EQ(rig.Get(0xA6E1 + 130), 0x60);
  EXPECT_EQ(rig.Get(0xA6E1 + 132), 0x61);
  EXPECT_EQ(rig.Get(0xA6E1 + 194), 0x62);
  EXPECT_EQ(rig.Get(0xA6E1 + 196), 0x63);
  EXPECT_EQ(rig.Get(0x9EF6), 0xE1);
  EXPECT_EQ(rig.Get(0x9EFC), 0xA6);
  EXPECT_EQ(rig.Get(0x9F02), 0x7E);
  EXPECT_EQ(rig.Get(0x0B40 + 383), uint8_t(384));
  EXPECT_EQ(rig.Get(0x99E2), 1);
  EXPECT_EQ(rig.Get(0xA86A), 0);
}

// In a running battle the tick's upload reaches the context's snapshot.
TEST(HudSnapshot, RowsOneToSixFollowThePartyWindowEachFrame) {
  QvTestRom rom = HudRom();
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(1, 1);
  rig.Init();
  // The battle runs a few frames past its settling, so the snapshot has been filled by the
  // battle's own frames and not by a call from the test.
  rig.StepTo(rig.AfterSettle() + 4);
  const QvBattleHudSnap& snap = rig.ctx->hudSnap;
  EXPECT_EQ(snap.words[32 + 20], 0x2964);  // the HP label of layout 0
  for (uint32_t i = 0; i < 192; i++) ASSERT_EQ(snap.words[32 + i], Word(rig, 0x0CC0 + 2 * i)) << i;
  // Words 224 to 287, the two rows between the party window and the frame rows, hold the empty
  // cell.
  for (uint32_t i = 224; i < 288; i++) ASSERT_EQ(snap.words[i], 0x2900) << i;
}

}  // namespace

namespace {

TEST(HudItemWindow, OpeningDrawsTheItemRowsAndUploadsThem) {
  QvTestRom rom = HudRom();
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  // The list starts at entry 1, so the item goes 5 bytes into the table and must appear on the
  // window's first row.
  rig.Set(0x95E6, 1);
  const uint8_t entry[5] = {5, 0, 0, 3, 0};  // item 5, three of them
  for (uint32_t k = 0; k < 5; k++) rig.Set(0x1580 + 5 + k, entry[k]);
  QvBattleMenuItemOpen(rig.ctx.get());
  EXPECT_EQ(Word(rig, 0x0E80 + 64 + 2 * 14), 0x295F);
  EXPECT_EQ(Word(rig, 0x0E80 + 64 + 2 * 16), 0x2900 | (kDigit0 + 3));
  // The upload source is now $0E80, the item rows, where a party redraw would have set $0CC0.
  EXPECT_EQ(rig.Get(0x9EF6), 0x80);
  EXPECT_EQ(rig.Get(0x9EFC), 0x0E);
  EXPECT_EQ(rig.Get(0x00A0), 0x80);
  EXPECT_EQ(rig.Get(0x95DB), 2);
}

// Scrolling past the third row draws the rows from the new first entry.
TEST(HudItemWindow, ScrollingDownDrawsTheRowsFromTheNextEntry) {
  QvTestRom rom = HudRom();
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(0, 0);
  rig.Set(0x95E6, 0);
  // The cursor is on the third row, so moving down can't move it further; the first entry goes
  // from 0 to 1 instead. The third row then shows entry 1 + 2 = 3, drawn 256 bytes into the window
  // because each entry takes two rows of 64.
  rig.Set(0x95E5, 2);
  const uint8_t entry[5] = {5, 0, 0, 4, 0};
  for (uint32_t k = 0; k < 5; k++) rig.Set(0x1580 + 5 * 3 + k, entry[k]);  // entry 3: the new third row
  QvBattleMenuInput in{};
  in.down = 1;
  QvBattleMenuItemStep(rig.ctx.get(), 0, &in);
  EXPECT_EQ(rig.Get(0x95E6), 1);
  EXPECT_EQ(Word(rig, 0x0E80 + 256 + 64 + 2 * 16), 0x2900 | (kDigit0 + 4));
  EXPECT_EQ(QvBattleRd16(rig.w, 0x991F), 0xFFFF);
}

}  // namespace
