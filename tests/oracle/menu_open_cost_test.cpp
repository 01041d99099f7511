/*
 * Checks the price of opening a menu from the bottom up: one ROM text, the status and sum of a
 * save slot, the scan over three slots, then the whole opening. The scan is built from text prices
 * and slot statuses, and the opening adds menu, party and fixed terms to the scan, so the expected
 * values here are built up the same way. A text that cannot be priced yields -1, which passes up
 * through the scan to the opening instead of being added in.
 */
#include "oracle/cost/menu_open_cost.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/le.h"
#include "support/menu_cost_rom.h"
#include "support/sram_image.h"

namespace {

// One text of two characters: $A0 of the given width, then `second`.
int64_t TwoCharacters(uint8_t firstWidth, uint8_t second) {
  // The first character's width sets the column at which the second is drawn, so varying it moves
  // only the second one's glyph term.
  QvTestRom rom = QvTestMenuCostRomMake();
  QvTestMenuCostWidthPut(rom, 0xA0, firstWidth);
  QvTestMenuCostTextPut(rom, 0x8000, 3, 0x9000, {0xA0, second, 0x00});
  return QvCostRomText(rom.data(), int32_t(rom.size()), 0x8000, 3);
}

TEST(MenuCostRomText, OneCharacterAtColumnZeroAndTheEnd) {
  QvTestRom rom = QvTestMenuCostRomMake();
  EXPECT_EQ(QvCostRomText(rom.data(), int32_t(rom.size()), kQvTestCostLineTable, 0), kQvTestCostOneChar);
  QvTestMenuCostTextPut(rom, 0x8000, 0, 0x9000, {0x00});
  // The 2,084 of an empty text is the same amount that closes the two-character sum further down.
  EXPECT_EQ(QvCostRomText(rom.data(), int32_t(rom.size()), 0x8000, 0), 332 + 1752);
}

// The second character's glyph term by the column the first one's width
// leaves it at (x & 7, x wrapping at 8 bits) and by its parity.
TEST(MenuCostRomText, TheGlyphTermFollowsTheColumnAndTheParity) {
  // Odd characters cost 48 more than even ones. Columns 1-4 add 12 per column and columns 5-7 take
  // off 62 per column: width 5 with 0xA2 gives 368 + 904 - 310 = 962, and the whole text 21,872 +
  // 6,704 + 24 x 962 + 2,084 = 53,748.
  struct Case {
    uint8_t width, second;
    int64_t glyph;
  } cases[] = {
      {8, 0xA2, 632},                 // column 0, even
      {16, 0xA3, 680},                // column 0, odd
      {1, 0xA2, 368 + 308 + 12},      // columns 1-4 rise
      {4, 0xA3, 416 + 308 + 48},
      {5, 0xA2, 368 + 904 - 310},     // columns 5-7 fall
      {7, 0xA3, 416 + 904 - 434},
      {255, 0xA2, 368 + 904 - 434},   // x 255: column 7
  };
  for (const Case& c : cases)
    EXPECT_EQ(TwoCharacters(c.width, c.second), 21872 + 6704 + 24 * c.glyph + 2084)
        << "width " << int(c.width) << " char " << int(c.second);
}

TEST(MenuCostRomText, WhatCannotBePricedGivesMinusOne) {
  QvTestRom rom = QvTestMenuCostRomMake();
  const int32_t len = int32_t(rom.size());
  QvTestMenuCostTextPut(rom, 0x8000, 0, 0x9000, {0xA0, 0x9F, 0x00});  // a byte below $A0
  // The pricing stops after 255 characters: the 0 behind them comes too late.
  std::vector<uint8_t> long255(255, 0xA1), long254(254, 0xA1);
  // The limit covers the ending 0 as well: 254 characters and the 0 make 255 bytes and pass, while
  // here the 0 is byte 256.
  long255.push_back(0);
  long254.push_back(0);
  QvTestMenuCostTextPut(rom, 0x8000, 1, 0xA000, long255);
  QvTestMenuCostTextPut(rom, 0x8000, 2, 0xB000, long254);
  EXPECT_EQ(QvCostRomText(rom.data(), len, 0x8000, 0), -1);
  EXPECT_EQ(QvCostRomText(rom.data(), len, 0x8000, 1), -1) << "255 characters without the ending 0";
  EXPECT_GT(QvCostRomText(rom.data(), len, 0x8000, 2), 0) << "254 characters and the ending 0";
  EXPECT_EQ(QvCostRomText(nullptr, len, 0x8000, 2), -1);
  // A ROM that ends before bank $FF: every read falls outside it.
  EXPECT_EQ(QvCostRomText(rom.data(), 0x3F0000, kQvTestCostLineTable, 0), -1);
}

TEST(MenuCostSramSlot, TheStatusOfEachKindOfSlot) {
  std::vector<uint8_t> image = QvTestSramImage();
  QvTestSramSlotPut(&image, 0);
  QvTestSramSlotPut(&image, 1);
  QvTestSramSumBreak(&image, 1);
  QvTestSramSlotPut(&image, 2);
  QvTestSramTailChange(&image, 2);
  EXPECT_EQ(QvSramSlotStatus(image.data(), 0), kQvSramSlotValid);
  EXPECT_EQ(QvSramSlotStatus(image.data(), 1), kQvSramSlotBadSum);
  EXPECT_EQ(QvSramSlotStatus(image.data(), 2), kQvSramSlotBadSum);
  // Slot 3 is one past the three that the scan prices, and it reads as empty, as does a null
  // image.
  EXPECT_EQ(QvSramSlotStatus(image.data(), 3), kQvSramSlotEmpty);
  EXPECT_EQ(QvSramSlotStatus(nullptr, 0), kQvSramSlotEmpty);
  const std::vector<uint8_t> fresh = QvTestSramImage();
  EXPECT_EQ(QvSramSlotStatus(fresh.data(), 0), kQvSramSlotEmpty);
  EXPECT_EQ(QvSramSlotSum(image.data(), 0), QvTestSramSum(image.data()));
}

TEST(MenuCostSramSlot, TheSumAddsTheCarryOfTheWordBefore) {
  std::vector<uint8_t> image(8192, 0);
  QvPutLe16(image.data() + 0x9FE, 0xFFFF);
  QvPutLe16(image.data() + 0x9FC, 0x0002);
  // 0xFFFF + 0x0002 = 0x10001: 0x0001 stays and the carry goes into a later word, giving 0x0002. A
  // dropped carry would leave 0x0001.
  EXPECT_EQ(QvSramSlotSum(image.data(), 0), 0x0002);
}

// Every slot empty: 724 + the empty-slot line + the name, with 6 more for
// slots 0 and 1: 80,240 + 80,240 + 80,234, after 192 and before 872.
constexpr int64_t kEmptyScan = 241778;

TEST(MenuCostSramScan, WithoutABatterySaveEverySlotIsEmpty) {
  QvTestRom rom = QvTestMenuCostRomMake();
  const std::vector<uint8_t> fresh = QvTestSramImage();
  // A null save image is not an error here, unlike a null ROM: it costs the same as a fresh one.
  EXPECT_EQ(QvCostSramScan(rom.data(), int32_t(rom.size()), nullptr), kEmptyScan);
  EXPECT_EQ(QvCostSramScan(rom.data(), int32_t(rom.size()), fresh.data()), kEmptyScan);
}

// Slot 0 valid with its clock below 1,000, bit 7 of 0x793 and of 0x580 set
// and its story byte 50 under the bounds of chapters 25 and 24 (200) but not
// 23 (10): 4,730 + 130 - 1,126 - 60 x 23 + 3,074 + text + 23,928.
void ValidSlotZero(std::vector<uint8_t>* image) {
  QvTestSramSlotPut(image, 0);
  uint8_t* slot = image->data();
  QvPutLe16(slot + 0x59C, 999);
  slot[0x793] = 0x80;
  slot[0x580] = 0x81;
  slot[0x581] = slot[0x582] = 0x01;
  slot[0x603] = 50;
  // The sum must be taken after the last edit above; with an older one the slot would count as a
  // bad sum and be priced differently.
  QvPutLe16(image->data() + 0x1FF0, QvTestSramSum(slot));
}

TEST(MenuCostSramScan, ValidAndBadSumSlotsArePricedApart) {
  QvTestRom rom = QvTestMenuCostRomMake();
  // The bounds are one byte per chapter, indexed by chapter number. Story byte 50 is below 200
  // twice but not below 10, so chapter 23 is the match and 60 x 23 = 1,380 comes off.
  QvTestRomPut8(rom, QvTestRomAt(0xFFD024 + 25), 200);
  QvTestRomPut8(rom, QvTestRomAt(0xFFD024 + 24), 200);
  QvTestRomPut8(rom, QvTestRomAt(0xFFD024 + 23), 10);
  std::vector<uint8_t> image = QvTestSramImage();
  ValidSlotZero(&image);
  ASSERT_EQ(QvSramSlotStatus(image.data(), 0), kQvSramSlotValid);
  const int64_t validText = 4730 + 130 - 1126 - 60 * 23 + 3074 + kQvTestCostOneChar + 23928;
  // Only the difference from an empty slot 0: the base rises from 724 to 118,904, the valid text
  // replaces the empty-slot line, and 4 come off. The one-character price cancels out, leaving
  // 118,180 + 5,428 - 4 = 123,604.
  const int64_t validDelta = (118904 - 724) + validText - (kQvTestCostOneChar + 23928) - 4;
  EXPECT_EQ(QvCostSramScan(rom.data(), int32_t(rom.size()), image.data()), kEmptyScan + validDelta);
  QvTestSramSumBreak(&image, 0);
  // A bad sum changes only the base, 724 to 118,892, so the scan rises by 118,168 and the text
  // costs what an empty slot's does.
  EXPECT_EQ(QvCostSramScan(rom.data(), int32_t(rom.size()), image.data()), kEmptyScan + 118892 - 724);
}

TEST(MenuCostSramScan, OneTextItCannotPriceMakesTheWholeScanMinusOne) {
  QvTestRom rom = QvTestMenuCostRomMake();
  // 0x41 is below 0xA0, so this name has no price, even though the slots before it do.
  QvTestMenuCostTextPut(rom, kQvTestCostNameTable, 16, 0x9000, {0xA0, 0x41, 0x00});  // slot 2's name
  EXPECT_EQ(QvCostSramScan(rom.data(), int32_t(rom.size()), nullptr), -1);
  QvTestRom noName = QvTestMenuCostRomMake();
  QvTestRomPut8(noName, QvTestRomAt(0xC2D32A), 0);  // slot 1's name length
  EXPECT_EQ(QvCostSramScan(noName.data(), int32_t(noName.size()), nullptr), -1);
  EXPECT_EQ(QvCostSramScan(nullptr, 0, nullptr), -1);
}

// A zero work RAM: menu term 18 + the variant's, party term 36 + 772 + 174 +
// 3 x 464.
constexpr int64_t kFixed = 4186174, kParty = 36 + 772 + 174 + 3 * 464;

TEST(MenuCostOpen, EachModesVariantAndTheLoadersExtraCycles) {
  QvTestRom rom = QvTestMenuCostRomMake();
  const std::vector<uint8_t> wram(131072, 0);
  struct Case {
    const char* name;
    QvCostMenuMode m;
    int64_t variant;
  } cases[] = {
      {"main", kQvCostMenuMain, 248326},
      {"shop", kQvCostMenuShop, 248510},
      {"save point", kQvCostMenuSavePoint, 248510},
      {"naming", kQvCostMenuNaming, 248510},
      {"loader", kQvCostMenuLoader, 248430 + 44},
      {"field exchange", kQvCostMenuFieldExchange, 248356},
      {"script exchange", kQvCostMenuScriptExchange, 248460},
  };
  // For the main menu: 241,778 + 18 + 248,326 + 2,374 + 4,186,174 = 4,678,670.
  for (const Case& c : cases)
    EXPECT_EQ(QvCostMenuOpen(rom.data(), int32_t(rom.size()), wram.data(), nullptr, c.m.mode, c.m.variant),
              kEmptyScan + 18 + c.variant + kParty + kFixed)
        << c.name;
}

TEST(MenuCostOpen, TheWorkRamsMenuAndPartyBytes) {
  QvTestRom rom = QvTestMenuCostRomMake();
  // In the 0x298x bytes bit 7 decides: 0x81 acts like 0x80 and 0x7F changes nothing. 0x0197 and
  // 0x019B each save 282, while 0x0198 has no effect.
  struct Case {
    uint32_t address;
    uint8_t value;
    int64_t change;
  } cases[] = {
      {0x0129, 1, 96 - 18},   {0x0197, 0x80, -282}, {0x019B, 0xFF, -282}, {0x0198, 0x80, 0},
      {0x2980, 0x80, -174},   {0x2981, 0x80, -174}, {0x2982, 0x80, -174}, {0x2984, 0x80, -146},
      {0x2987, 0x81, -146},   {0x2983, 0x7F, 0},
  };
  std::vector<uint8_t> wram(131072, 0);
  const int64_t base = QvCostMenuOpen(rom.data(), int32_t(rom.size()), wram.data(), nullptr, 1, 0);
  for (const Case& c : cases) {
    wram[c.address] = c.value;
    EXPECT_EQ(QvCostMenuOpen(rom.data(), int32_t(rom.size()), wram.data(), nullptr, 1, 0), base + c.change)
        << std::hex << c.address;
    // Put back so that the next case is measured against the same base and changes do not pile up.
    wram[c.address] = 0;
  }
  wram[0x2983] = wram[0x2984] = 0x80;  // both members of a pair
  // The two savings simply add: 2 x 146 = 292.
  EXPECT_EQ(QvCostMenuOpen(rom.data(), int32_t(rom.size()), wram.data(), nullptr, 1, 0), base - 292);
}

TEST(MenuCostOpen, MissingImagesOrAnUnpricedTextGiveMinusOne) {
  QvTestRom rom = QvTestMenuCostRomMake();
  const std::vector<uint8_t> wram(131072, 0);
  EXPECT_EQ(QvCostMenuOpen(nullptr, 0, wram.data(), nullptr, 1, 0), -1);
  EXPECT_EQ(QvCostMenuOpen(rom.data(), int32_t(rom.size()), nullptr, nullptr, 1, 0), -1);
  // Every slot is empty without a save image, so this one line is needed by the scan, and its -1
  // must reach the opening.
  QvTestMenuCostTextPut(rom, kQvTestCostLineTable, 26, 0x9000, {0x20, 0x00});  // the empty-slot line
  EXPECT_EQ(QvCostMenuOpen(rom.data(), int32_t(rom.size()), wram.data(), nullptr, 1, 0), -1);
}

}  // namespace
