/*
 * Checks how the menu turns numbers into glyph calls. The rig records each glyph as colour, code
 * and position, and Take hands over the calls made since the last Take. Digit d has the code D4 +
 * d in hex, and cells are 8 pixels wide.
 */
#include "menu/menu_prim_number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu_prim_text.h"
#include "support/menu_prim_fixture.h"
#include "support/synthetic_rom.h"

namespace {

using Calls = std::vector<std::string>;

struct MenuNumber : testing::Test {
  QvTestPrimRig rig;
};

// The units come first and the rest follow leftwards: with the right edge at 100, the 0 of 90 is
// at 92 and the 9 at 84. A negative value is drawn as 0.
TEST_F(MenuNumber, DrawsItsDigitsEndingAtTheRightEdge) {
  const struct {
    int64_t value;
    Calls calls;
  } cases[] = {
      {0, {"white D4 92,40"}},
      {-5, {"white D4 92,40"}},
      {1234567,
       {"white DB 92,40", "white DA 84,40", "white D9 76,40", "white D8 68,40", "white D7 60,40", "white D6 52,40",
        "white D5 44,40"}},
      {90, {"white D4 92,40", "white DD 84,40"}},
  };
  for (const auto& k : cases) {
    QvMenuDrawNumber(&rig.c, rig.frame.data(), k.value, 100, 40);
    EXPECT_EQ(rig.Take(), k.calls) << k.value;
  }
}

TEST_F(MenuNumber, KeepsTheElevenLowestDigits) {
  QvMenuDrawNumber(&rig.c, rig.frame.data(), 98765432101234, 200, 0);
  const Calls calls = rig.Take();
  ASSERT_EQ(calls.size(), 11u);
  EXPECT_EQ(calls.front(), "white D8 192,0");  // the units, 4
  EXPECT_EQ(calls.back(), "white DA 112,0");   // the eleventh digit, 6
}

TEST_F(MenuNumber, UsesTheColourModeAndTheLineTest) {
  QvMenuColourModeSet(3);
  QvMenuDrawNumber(&rig.c, rig.frame.data(), 7, 16, 8);
  EXPECT_EQ(rig.Take(), (Calls{"yellow DB 8,8"}));
  QvMenuDrawNumber(&rig.c, rig.frame.data(), 7, 16, 224);
  QvMenuDrawNumber(nullptr, rig.frame.data(), 7, 16, 8);
  QvMenuDrawNumber(&rig.c, nullptr, 7, 16, 8);
  EXPECT_TRUE(rig.Take().empty());
}

TEST_F(MenuNumber, AValueAtItsRomCapShowsTwoCapGlyphs) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 0x3FCF33 + 7, 99);  // the level's cap
  QvTestRomPut8(rom, 0x3FCF33 + 0, 255);
  rig.c.rom = rom.data();
  rig.c.romSize = int32_t(rom.size());
  // Argument 7 picks the cap at table offset 7. The value 99 equals it, so two glyphs 2F replace
  // the digits, at 64 - 16 and 64 - 8.
  QvMenuDrawCappedNumber(&rig.c, rig.frame.data(), 99, 7, 64, 10);
  EXPECT_EQ(rig.Take(), (Calls{"white 2F 48,10", "white 2F 56,10"}));
  QvMenuDrawCappedNumber(&rig.c, rig.frame.data(), 98, 7, 64, 10);
  EXPECT_EQ(rig.Take(), (Calls{"white DC 56,10", "white DD 48,10"}));
  QvMenuDrawCappedNumber(&rig.c, rig.frame.data(), 254, 0, 64, 10);
  EXPECT_EQ(rig.Take().size(), 3u);
  QvMenuDrawCappedNumber(&rig.c, rig.frame.data(), 99, 7, 64, 224);  // each cap glyph has the line test
  EXPECT_TRUE(rig.Take().empty());
}

TEST_F(MenuNumber, WithoutTheRomTableOnlyTwoHundredFiftySixIsCapped) {
  QvTestRom rom = QvTestRomMake();
  // The byte at offset 7 is still the ROM's last one, yet the table counts as absent because it is
  // not there as a whole, and the cap becomes 256.
  rom.resize(0x3FCF3B);  // one byte short of the table's end
  rig.c.rom = rom.data();
  rig.c.romSize = int32_t(rom.size());
  QvMenuDrawCappedNumber(&rig.c, rig.frame.data(), 255, 7, 64, 10);
  EXPECT_EQ(rig.Take().size(), 3u);
  QvMenuDrawCappedNumber(&rig.c, rig.frame.data(), 256, 7, 64, 10);
  EXPECT_EQ(rig.Take(), (Calls{"white 2F 48,10", "white 2F 56,10"}));
  rig.c.rom = nullptr;
  rig.c.romSize = 0;
  QvMenuDrawCappedNumber(&rig.c, rig.frame.data(), 255, 7, 64, 10);
  EXPECT_EQ(rig.Take().size(), 3u);
}

TEST_F(MenuNumber, ADigitRowDimsAllButTheSelectedDigit) {
  QvMenuColourModeSet(4);
  QvMenuDrawDigitRow(&rig.c, rig.frame.data(), 24, 100, 2, 3);
  // The whole row is drawn dim first, then the selected digit again in white over its cell. The
  // colour mode ends at 0, not at the 4 set before.
  EXPECT_EQ(rig.Take(), (Calls{"dim D5 24,100", "dim D6 32,100", "dim D7 40,100", "white D6 32,100"}));
  EXPECT_EQ(QvMenuColourMode(), 0);
  QvMenuDrawDigitRow(&rig.c, rig.frame.data(), 24, 100, 4, 3);  // nothing selected
  EXPECT_EQ(rig.Take(), (Calls{"dim D5 24,100", "dim D6 32,100", "dim D7 40,100"}));
}

}  // namespace
