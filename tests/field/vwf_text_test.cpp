// The variable-width text renderer on the text direct page: its bus, glyphs
// set at every pixel shift, the step's modes and budget, the control codes,
// dictionary entries, names and numbers, the battle variants and bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "field/vwf_text.h"
#include "field/wram.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"
#include "support/vwf_fixture.h"

namespace {

using Pokes = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;

constexpr uint32_t kLine = 0x7F0000;  // the tile buffer's line in most tests

// Each string is one pixel row and each digit a pixel's two-bit colour, 0 to 3, so the glyph test
// can compare pixels with the digits directly.
const char* const kGlyphA0[12] = {
    "300000000003", "120000000021", "012000000210", "001200002100", "000123321000", "000011110000",
    "000022220000", "000321123000", "003100001300", "031000000130", "310000000013", "333333333333"};
const char* const kGlyphA1[12] = {
    "111111111111", "200000000002", "203000000302", "200300003002", "200030030002", "200003300002",
    "200001100002", "200010010002", "200100001002", "201000000102", "210000000012", "222222222222"};
// Colour 1 everywhere sets plane 0 and clears plane 1, which lets tests tell an overwrite from an
// OR in plane 1.
const char* const kSolid[12] = {"111111111111", "111111111111", "111111111111", "111111111111",
                                "111111111111", "111111111111", "111111111111", "111111111111",
                                "111111111111", "111111111111", "111111111111", "111111111111"};

// Glyph code of a decimal digit: 0 is 212 ($D4), so 7 is 219.
uint16_t Digit(int d) { return uint16_t(212 + d); }

// Fixture that drives the renderer through its direct page at $7E:0200. Inputs are the string
// number ($0C), table ($0D), tile line ($10), budget ($13) and flags ($14). The tests watch the
// mode ($15), glyphs drawn ($17), sub-string kind ($30), string pointer ($31), pen ($34), last
// glyph code ($35), sub-string pointer ($37) and glyphs left in it ($3A), last code byte ($3B) and
// argument pointer ($3D).
class VwfText : public testing::Test {
 protected:
  void SetUp() override {
    // Some messages are given once and remembered across calls; without this reset a test's
    // message count would depend on the tests run before it.
    QvTextVwfTestReset();
    w = QvWramCreate();
    ASSERT_TRUE(w);
    memset(w->bytes, 0, sizeof w->bytes);
    rom = QvTestVwfRom();
  }
  void TearDown() override { QvWramFree(w); }

  void Set(uint32_t a, uint8_t v) { QvWramWrite8(w, a, v); }
  void Set16(uint32_t a, uint16_t v) { QvWramWrite16(w, a, v); }
  void Set24(uint32_t a, uint32_t v) {
    Set16(a, uint16_t(v));
    Set(a + 2, uint8_t(v >> 16));
  }
  void SetBytes(uint32_t a, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) Set(a++, b);
  }
  uint8_t Get(uint32_t a) const { return QvWramRead8(w, a); }
  uint16_t Get16(uint32_t a) const { return QvWramRead16(w, a); }
  uint32_t Get24(uint32_t a) const { return Get16(a) | uint32_t(Get(a + 2)) << 16; }
  void RomPoke(const Pokes& pokes) {
    for (const auto& [addr, bytes] : pokes) {
      // QvTestRomAt turns the 24-bit address into an offset in the ROM image.
      QvTestRomPutBlock(rom, QvTestRomAt(addr), std::span<const uint8_t>(bytes.data(), bytes.size()));
    }
  }
  void RamPoke(const Pokes& pokes) {
    for (const auto& [addr, bytes] : pokes) SetBytes(addr, bytes);
  }

  // String 0 of a table at $7E:1000 is `text` at $7E:1100; the line at
  // $7F:0000. Then Start (the battle variant when a buffer is given).
  void Load(const std::vector<uint8_t>& text, uint8_t flags = 0) {
    // Text and table have to be in place before the start call, which follows the table at once to
    // set the string pointer. It also resets the pen, mode and glyph count, so tests that want
    // other values poke them after Load.
    SetBytes(0x7E1100, text);
    Set16(0x7E1000, 0x1100);
    Inputs(0x7E1000, 0, flags);
    QvTextVwfStartTo(w, buf, bufLen, rom.data(), int32_t(rom.size()));
  }
  void Inputs(uint32_t table, uint8_t string, uint8_t flags) {
    Set(0x7E020C, string);
    Set24(0x7E020D, table);
    Set24(0x7E0210, kLine);
    Set(0x7E0214, flags);
  }
  int Step(uint8_t budget) {
    // A step counts this byte down as it draws, so it is set again before every step, and what
    // remains afterwards shows how many glyphs were drawn.
    Set(0x7E0213, budget);
    return buf ? QvTextVwfStepTo(w, buf, bufLen, rom.data(), int32_t(rom.size()))
               : QvTextVwfStep(w, rom.data(), int32_t(rom.size()));
  }
  // The glyph codes drawn, a step of budget 1 each, until the mode leaves 16.
  std::vector<uint16_t> Codes(int limit = 64) {
    std::vector<uint16_t> out;
    for (int i = 0; i < limit; i++) {
      // A step can succeed without drawing, for instance when it reads only the terminator.
      // Comparing the glyph count before and after keeps the old code at $0235 from being recorded
      // twice.
      const uint8_t before = Get(0x7E0217);
      if (Step(1) < 0) break;
      if (Get(0x7E0217) != before) out.push_back(Get16(0x7E0235));
      // Mode 16 means the budget ran out with text still to come. The check follows the recording,
      // so a glyph drawn by the final step is kept. The limit stops a string that never ends.
      if (Get(0x7E0215) != 16) break;
    }
    return out;
  }
  void FillLine(uint8_t v, uint32_t bytes) {
    // A narrow line has 256 bytes per tile row, so $300 bytes cover its three rows.
    for (uint32_t i = 0; i < bytes; i++) Set(kLine + i, v);
  }

  QvWram* w = nullptr;
  QvTestRom rom;
  // Null selects the plain step. A test that sets it must do so before Load and keep the storage
  // alive until its last step.
  uint8_t* buf = nullptr;  // the battle variants' bank $7F
  int32_t bufLen = 0;
};

// ---- The bus ----

TEST_F(VwfText, BusReadsFollowTheBanks) {
  // Sixteen bytes make offset $0F the last valid one, so $7F:0010 is the first address past the
  // buffer.
  std::vector<uint8_t> bank7F(16, 0);
  bank7F[5] = 0x22;
  Set(0x7E1234, 0x11);
  Set(0x7E1FFF, 0x12);
  Set(0x7F0010, 0x33);
  Set(0x7E2000, 0x44);
  Set(0x7E7FFF, 0x45);
  QvTestRomPut8(rom, 0x008000, 0x55);
  QvTestRomPut8(rom, 0x3F8000, 0x56);
  // Banks from $40 up fold onto the 4 MB image: $C2:1234 is offset $021234, $40:1234 is $001234
  // and $FF:FFFF is $3FFFFF. The distinct values show which offset was read.
  QvTestRomPut8(rom, 0x021234, 0x57);
  QvTestRomPut8(rom, 0x001234, 0x58);
  QvTestRomPut8(rom, 0x3FFFFF, 0x59);
  QvTextVwf with{w, rom.data(), int32_t(rom.size()), 0, bank7F.data(), int32_t(bank7F.size())};
  QvTextVwf without{w, rom.data(), int32_t(rom.size()), 0, nullptr, 0};
  // The size given is $10000 although the data is longer, so offset $021234 must be refused by the
  // size check.
  QvTextVwf shortRom{w, rom.data(), 0x10000, 0, nullptr, 0};
  const struct {
    const char* name;
    const QvTextVwf* v;
    uint32_t addr;
    uint8_t want;
  } cases[] = {
      {"bank 7E is the work RAM", &without, 0x7E1234, 0x11},
      {"bank 7F from the buffer", &with, 0x7F0005, 0x22},
      {"bank 7F past the buffer reads 0", &with, 0x7F0010, 0},
      {"bank 7F without a buffer", &without, 0x7F0010, 0x33},
      {"bank 00 low RAM mirror", &without, 0x001234, 0x11},
      {"bank 80 low RAM mirror", &without, 0x801234, 0x11},
      {"bank 3F last mirrored byte", &without, 0x3F1FFF, 0x12},
      {"bank 00 at 2000 reads 0", &without, 0x002000, 0},
      {"bank 00 at 7FFF reads 0", &without, 0x007FFF, 0},
      {"bank 00 at 8000 is the ROM", &without, 0x008000, 0x55},
      {"bank 3F at 8000 is the ROM", &without, 0x3F8000, 0x56},
      {"bank 80 at 8000 folds to 00", &without, 0x808000, 0x55},
      {"bank C2 is the ROM", &without, 0xC21234, 0x57},
      {"bank 40 is the ROM at 0", &without, 0x401234, 0x58},
      {"bank FF last byte", &without, 0xFFFFFF, 0x59},
      {"only 24 bits count", &without, 0x1C21234, 0x57},
      {"past the ROM size reads 0", &shortRom, 0xC21234, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(QvTextVwfRead8(c.v, c.addr), c.want) << c.name;
  // A word's second byte is at the 24-bit address + 1.
  Set(0x7EFFFF, 0x0A);
  Set(0x7F0000, 0x0B);
  EXPECT_EQ(QvTextVwfRead16(&without, 0x7EFFFF), 0x0B0A);
}

TEST_F(VwfText, BusWritesReachOnlyTheWorkRamAndTheBuffer) {
  std::vector<uint8_t> bank7F(16, 0);
  QvTextVwf with{w, rom.data(), int32_t(rom.size()), 0, bank7F.data(), int32_t(bank7F.size())};
  QvTextVwf without{w, rom.data(), int32_t(rom.size()), 0, nullptr, 0};
  QvTextVwfWrite8(&without, 0x7E1234, 0x11);
  QvTextVwfWrite8(&without, 0x000100, 0x12);
  // The low RAM mirror ends at $1FFF, so $80:2100 is dropped and must not turn up at $7E:2100.
  QvTextVwfWrite8(&without, 0x802100, 0x13);
  QvTextVwfWrite8(&without, 0xC00000, 0x14);
  QvTextVwfWrite8(&without, 0x008000, 0x15);
  QvTextVwfWrite8(&with, 0x7F0003, 0x16);
  QvTextVwfWrite8(&with, 0x7F0020, 0x17);
  QvTextVwfWrite8(&without, 0x7F0021, 0x18);
  EXPECT_EQ(Get(0x7E1234), 0x11);
  EXPECT_EQ(Get(0x7E0100), 0x12);
  EXPECT_EQ(Get(0x7E2100), 0);
  EXPECT_EQ(rom[0], 0);
  EXPECT_EQ(rom[0x8000], 0);
  EXPECT_EQ(bank7F[3], 0x16);
  EXPECT_EQ(Get(0x7F0003), 0);
  EXPECT_EQ(Get(0x7F0020), 0);  // past the buffer: dropped, not sent to the work RAM
  EXPECT_EQ(Get(0x7F0021), 0x18);
}

// ---- Start ----

TEST_F(VwfText, StartLeavesTheDirectPage) {
  const struct {
    uint8_t flags;
    uint8_t pen;
  } cases[] = {{0x00, 8}, {0x01, 8}, {0x02, 0}, {0x12, 8}, {0x0F, 8}, {0x80, 0}, {0x82, 0}, {0xFF, 0}};
  // Among these flags the pen starts at 0 when bit 7 is set or when the value is exactly 2. $12
  // also has bit 1 set and still starts at 8, so bit 1 alone does not decide here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // Stale values go in first, since the zeroed work RAM would hide a field that Start forgot to
    // reset.
    Set(0x7E0230, 3);
    Set(0x7E0217, 9);
    Set24(0x7E023D, 0x123456);
    Set(0x7E0215, 16);
    Load({0xA0, 0}, c.flags);
    EXPECT_EQ(Get24(0x7E0231), 0x7E1100u);
    EXPECT_EQ(Get(0x7E0230), 0);
    EXPECT_EQ(Get(0x7E0234), c.pen);
    EXPECT_EQ(Get(0x7E0215), 4);
    EXPECT_EQ(Get24(0x7E023D), 0x000200u);
    EXPECT_EQ(Get(0x7E0217), 0);
  }
}

TEST_F(VwfText, StartTakesTheStringNumbersWordOfTheTable) {
  // Table in the ROM at $C3:4000; string 3's word, bank $C3.
  QvTestRomPut16(rom, QvTestRomAt(0xC34006), 0x5678);
  // The word for string 2, beside the wanted one at $4000 + 2 * 3 = $4006. An index off by one
  // would pick up $1111.
  QvTestRomPut16(rom, QvTestRomAt(0xC34004), 0x1111);
  Inputs(0xC34000, 3, 0);
  QvTextVwfStart(w, rom.data(), int32_t(rom.size()));
  EXPECT_EQ(Get24(0x7E0231), 0xC35678u);
  // Table in low RAM through the mirror: bank $00 reads $7E.
  Set16(0x7E1004, 0x1234);
  Inputs(0x001000, 2, 0);
  QvTextVwfStart(w, rom.data(), int32_t(rom.size()));
  EXPECT_EQ(Get24(0x7E0231), 0x001234u);
  // The table's index carries into the next bank; the string stays in $020F's.
  Set16(0x7F0000, 0x2345);
  // $7E:FFFE + 2 is $7F:0000, so the word comes from bank $7F, yet the pointer becomes $7E:2345
  // because its bank is copied from the table address.
  Inputs(0x7EFFFE, 1, 0);
  QvTextVwfStart(w, rom.data(), int32_t(rom.size()));
  EXPECT_EQ(Get24(0x7E0231), 0x7E2345u);
}

TEST_F(VwfText, PointerIsReadBeforeItAdvances) {
  // The string pointer points at its own low byte: $31 is read, not $32.
  QvTestVwfDictionaryPut(rom, 0x10, 0x1000, 1, {0xA0});
  // Dictionary codes start at $21, so byte $31 names entry $10 and $32 names entry $11. Advancing
  // the pointer before the read would fetch $32 and draw $A1.
  QvTestVwfDictionaryPut(rom, 0x11, 0x1100, 1, {0xA1});
  Set16(0x7E1000, 0x0231);
  Inputs(0x7E1000, 0, 0);
  QvTextVwfStart(w, rom.data(), int32_t(rom.size()));
  ASSERT_EQ(Step(1), 0);
  EXPECT_EQ(Get(0x7E023B), 0x31);
  EXPECT_EQ(Get16(0x7E0235), 0xA0);
  EXPECT_EQ(Get24(0x7E0231), 0x7E0232u);
}

// ---- Glyphs ----

TEST_F(VwfText, GlyphLandsOnItsPixelsAtEveryShift) {
  QvTestVwfGlyphPut(rom, 0xA0, kGlyphA0, 9);
  QvTestVwfGlyphPut(rom, 0xA1, kGlyphA1, 11);
  // Pens 0 to 7 cover every shift in a tile, and the larger ones add tile columns. Pen 244 is the
  // last at which 12 pixels fit a 256-pixel line.
  const struct {
    uint8_t flags;
    int32_t rowBytes;
    uint8_t pen;
  } pens[] = {{0, 256, 0},   {0, 256, 1},  {0, 256, 2},  {0, 256, 3},  {0, 256, 4},   {0, 256, 5},
              {0, 256, 6},   {0, 256, 7},  {0, 256, 13}, {0, 256, 60}, {0, 256, 101}, {1, 512, 200},
              {1, 512, 205}, {1, 512, 244}};
  for (uint16_t code : {uint16_t(0xA0), uint16_t(0xA1)}) {
    const char* const* glyph = code == 0xA0 ? kGlyphA0 : kGlyphA1;
    for (const auto& p : pens) {
      SCOPED_TRACE(testing::Message() << "code " << code << " pen " << int(p.pen));
      FillLine(0, 0x600);
      Load({uint8_t(code), 0}, p.flags);
      // Poked after Load, because Start has just put the pen at 8.
      Set(0x7E0234, p.pen);
      ASSERT_EQ(Step(1), 0);
      int bad = 0;
      for (int y = 0; y < 24; y++) {
        for (int x = 0; x < p.rowBytes / 2; x++) {
          // A glyph is 12 by 12 pixels and sits in pixel rows 4 to 15 of the 24-row line;
          // everything outside that box must stay 0.
          const int gx = x - p.pen, gy = y - 4;
          const int want = gx >= 0 && gx < 12 && gy >= 0 && gy < 12 ? glyph[gy][gx] - '0' : 0;
          // The count goes on for the final check, but only the first four bad pixels of a pen are
          // printed.
          if (QvTestVwfPixel(w, kLine, p.rowBytes, x, y) != want && bad++ < 4) {
            ADD_FAILURE() << "pixel " << x << "," << y << " want " << want;
          }
        }
      }
      EXPECT_EQ(bad, 0);
    }
  }
}

TEST_F(VwfText, OnlyTheCurrentTileColumnIsOred) {
  // Plane 0 set in all 12 columns, plane 1 clear, over a line of $AA bytes.
  QvTestVwfGlyphPut(rom, 0xA2, kSolid, 12);
  const struct {
    uint8_t pen;
    uint8_t t0, t1, t2;  // plane 0 bytes of the three columns; plane 1: $AA, 0, 0
    bool t2Written;
  } cases[] = {
      {0, 0xFF, 0xF0, 0xAA, false},  // shift 0 overwrites the current column too
      {3, 0xBF, 0xFE, 0xAA, false}, {4, 0xAF, 0xFF, 0xAA, false},
      {5, 0xAF, 0xFF, 0x80, true},   // three tile columns
      {7, 0xAB, 0xFF, 0xE0, true},
  };
  // At pen 3 the first column gets five pixels, $AA OR $1F = $BF, and the second is overwritten
  // with the other seven, $FE. From pen 5 on a third column is needed: 5 + 12 = 17 leaves one
  // pixel, $80. At pen 4 the glyph ends exactly on the tile edge, so the third column keeps its
  // $AA.
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.pen));
    FillLine(0xAA, 0x300);
    Load({0xA2, 0}, 0);
    Set(0x7E0234, c.pen);
    ASSERT_EQ(Step(1), 0);
    for (int y = 0; y < 24; y++) {
      const uint32_t row = kLine + uint32_t((y / 8) * 256 + (y % 8) * 2);
      const bool drawn = y >= 4 && y < 16;
      // Plane 1 of the glyph is empty, so an OR leaves the $AA background and an overwrite clears
      // it. That makes this byte the evidence for which of the two happened.
      const uint8_t plane1T0 = c.pen == 0 ? 0x00 : 0xAA;
      EXPECT_EQ(Get(row), drawn ? c.t0 : 0xAA) << y;
      EXPECT_EQ(Get(row + 1), drawn ? plane1T0 : 0xAA) << y;
      EXPECT_EQ(Get(row + 16), drawn ? c.t1 : 0xAA) << y;
      EXPECT_EQ(Get(row + 17), drawn ? 0x00 : 0xAA) << y;
      EXPECT_EQ(Get(row + 32), drawn ? c.t2 : 0xAA) << y;
      EXPECT_EQ(Get(row + 33), drawn && c.t2Written ? 0x00 : 0xAA) << y;
      EXPECT_EQ(Get(row + 48), 0xAA) << y;
    }
  }
}

TEST_F(VwfText, GlyphLeavesItsDirectPage) {
  QvTestVwfGlyphPut(rom, 0xA3, kSolid, 7);
  // The pointer at $0273 ends at the line plus one tile row plus 16 bytes: $7F:0120 + $100 + $10 =
  // $7F:0230, or $7F:0330 with the 512-byte rows of flag 1.
  for (const auto& [flags, destEnd] : {std::pair<uint8_t, uint32_t>{0, 0x7F0230}, {1, 0x7F0330}}) {
    SCOPED_TRACE(int(flags));
    Load({0xA3, 0xA3, 0}, flags);
    Set24(0x7E0210, 0x7F0120);
    // Pen 13 is 5 pixels into its tile, the shift expected at $026A, and the glyph's width of 7
    // moves it on to 20.
    Set(0x7E0234, 13);
    Set16(0x7E0260, 0x5555);
    Set(0x7E0268, 0x55);
    ASSERT_EQ(Step(1), 0);
    EXPECT_EQ(Get16(0x7E0235), 0x00A3);
    EXPECT_EQ(Get24(0x7E0276), 0xFF2FA8u);
    EXPECT_EQ(Get24(0x7E0279), 0xFF3FF8u);
    EXPECT_EQ(Get(0x7E026A), 5);
    EXPECT_EQ(Get(0x7E026E), 2);
    EXPECT_EQ(Get(0x7E0262), 0xA3);
    EXPECT_EQ(Get16(0x7E0260), 24);
    EXPECT_EQ(Get(0x7E0268), 0);
    EXPECT_EQ(Get24(0x7E0273), destEnd);
    EXPECT_EQ(Get(0x7E0234), 20);
    EXPECT_EQ(Get(0x7E0217), 1);
    EXPECT_EQ(Get(0x7E0213), 0);
    EXPECT_EQ(Get(0x7E0215), 16);
    EXPECT_EQ(Get24(0x7E0231), 0x7E1101u);
  }
}

TEST_F(VwfText, TileColumnCarriesTheBankButTheLineWrapsInIt) {
  // Line at $7E:FF00, column 16 at 256: the first tile row's bytes land in
  // $7F; the row below wraps to $7E:0000 and its column adds to $7E:0100.
  QvTestVwfGlyphPut(rom, 0xA2, kSolid, 12);
  Load({0xA2, 0}, 0);
  Set24(0x7E0210, 0x7EFF00);
  Set(0x7E0234, 128);
  ASSERT_EQ(Step(1), 0);
  for (uint32_t r = 4; r < 8; r++) {
    EXPECT_EQ(Get(0x7F0000 + 2 * r), 0xFF) << r;
    EXPECT_EQ(Get(0x7F0010 + 2 * r), 0xF0) << r;
    EXPECT_EQ(Get(0x7E0000 + 2 * r), 0) << r;
  }
  for (uint32_t r = 0; r < 8; r++) {
    EXPECT_EQ(Get(0x7E0100 + 2 * r), 0xFF) << r;
    EXPECT_EQ(Get(0x7E0110 + 2 * r), 0xF0) << r;
    EXPECT_EQ(Get(0x7F0100 + 2 * r), 0) << r;
  }
  // $FF00 + $100 wraps to $0000 inside bank $7E, and 16 more gives $7E:0010. The pen's own column
  // offset of $100 is not part of this pointer.
  EXPECT_EQ(Get24(0x7E0273), 0x7E0010u);
}

TEST_F(VwfText, PenWrapsAtEightBits) {
  QvTestVwfWidthPut(rom, 0xA4, 12);
  Load({0xA4, 0}, 1);
  Set(0x7E0234, 250);
  // 250 + 12 = 262, which leaves 6 in the eight-bit pen.
  ASSERT_EQ(Step(1), 0);
  EXPECT_EQ(Get(0x7E0234), 6);
}

TEST_F(VwfText, GlyphSourcesTakeTheShiftCarry) {
  const struct {
    uint16_t code;
    uint16_t left, right;
  } cases[] = {{0x00A3, 0x2FA8, 0x3FF8}, {0x1001, 0xA079, 0xF860}, {0x2003, 0x20A8, 0xB879}, {0xFFFF, 0x2049, 0x3849}};
  // The expected sources fit $2060 + 24 * code on the left and $3860 + 24 * (code >> 1) on the
  // right, in 16 bits, plus 1 when the last doubling on the way to * 16 shifts a bit out. For
  // $1001 the product keeps $8018, the sum is $A078 and the carry makes it $A079. Clearing that
  // carry would move the source by a byte.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // A fresh ROM for each case, so that bytes placed for an earlier code cannot be drawn by a
    // later one.
    rom = QvTestVwfRom();
    // Row 0 of plane 0 at the computed sources: all 12 pixels.
    QvTestRomPut8(rom, QvTestRomAt(0xFF0000) + c.left, 0xFF);
    // The left source supplies eight pixels and the right one four. Odd codes take the low four
    // bits of the right byte, even codes the high four.
    QvTestRomPut8(rom, QvTestRomAt(0xFF0000) + c.right, (c.code & 1) ? 0x0F : 0xF0);
    FillLine(0, 0x300);
    Set24(0x7E0210, kLine);
    Set(0x7E0214, 0);
    Set(0x7E0234, 0);
    QvTextVwf v{w, rom.data(), int32_t(rom.size()), 0, nullptr, 0};
    QvTextVwfGlyphDraw(&v, c.code);
    EXPECT_EQ(Get24(0x7E0276), 0xFF0000u | c.left);
    EXPECT_EQ(Get24(0x7E0279), 0xFF0000u | c.right);
    for (int x = 0; x < 16; x++) EXPECT_EQ(QvTestVwfPixel(w, kLine, 256, x, 4), x < 12 ? 1 : 0) << x;
  }
}

// ---- The step ----

TEST_F(VwfText, BudgetOfOneDrawsOneGlyphAStep) {
  Load({0xA0, 0xA1, 0xA2, 0});
  for (uint16_t want : {0xA0, 0xA1, 0xA2}) {
    ASSERT_EQ(Step(1), 0);
    EXPECT_EQ(Get16(0x7E0235), want);
    EXPECT_EQ(Get(0x7E0215), 16);
    EXPECT_EQ(Get(0x7E0213), 0);
  }
  EXPECT_EQ(Get(0x7E0217), 3);
  // The third glyph used up its step's budget before the terminator was read, so a fourth step is
  // needed to reach mode 0, and it draws nothing.
  ASSERT_EQ(Step(1), 0);
  EXPECT_EQ(Get(0x7E0215), 0);
  EXPECT_EQ(Get(0x7E0217), 3);
}

TEST_F(VwfText, BudgetRunsOutMidString) {
  Load({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0});
  ASSERT_EQ(Step(3), 0);
  EXPECT_EQ(Get(0x7E0217), 3);
  EXPECT_EQ(Get(0x7E0215), 16);
  EXPECT_EQ(Get24(0x7E0231), 0x7E1103u);
  // Two glyphs are left, so the terminator ends the string with 5 - 2 = 3 of the budget unspent.
  ASSERT_EQ(Step(5), 0);
  EXPECT_EQ(Get(0x7E0217), 5);
  EXPECT_EQ(Get(0x7E0215), 0);
  EXPECT_EQ(Get(0x7E0213), 3);
}

TEST_F(VwfText, TwoByteGlyphsAreOneCharacter) {
  // Bytes $01 and $02 become the high byte of the glyph code and the next byte is the low one,
  // whatever its value: $02 $FF is glyph $02FF.
  Load({0x01, 0x23, 0x02, 0xFF, 0xA0, 0});
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{0x0123, 0x02FF, 0x00A0}));
}

TEST_F(VwfText, ControlCodesSetTheMode) {
  struct Case {
    std::vector<uint8_t> text;
    uint8_t mode;
    uint32_t next;
  };
  // Code 3 takes an operand, so its pointer moves two bytes, and the operand is kept at $0216.
  // Code $10 leaves the mode as it was, here the 4 that Start set.
  std::vector<Case> cases = {{{0x00, 0xA0}, 0, 0x7E1101}, {{0x03, 0x2A, 0xA0}, 3, 0x7E1102}, {{0x10, 0xA0}, 4, 0x7E1101}};
  for (uint8_t b = 0x04; b <= 0x0C; b++) cases.push_back({{b, 0xA0}, b, 0x7E1101});
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.text[0]));
    Load(c.text);
    ASSERT_EQ(Step(5), 0);
    EXPECT_EQ(Get(0x7E0215), c.mode);
    EXPECT_EQ(Get24(0x7E0231), c.next);
    EXPECT_EQ(Get(0x7E0217), 0);
    EXPECT_EQ(Get(0x7E0213), 5);
  }
  // Still the operand of the code 3 case: neither the later starts nor the later codes write this
  // byte.
  EXPECT_EQ(Get(0x7E0216), 0x2A);
}

TEST_F(VwfText, CodeTenEndsTheStepAndKeepsTheMode) {
  Load({0xA0, 0x10, 0xA1, 0});
  ASSERT_EQ(Step(1), 0);
  ASSERT_EQ(Get(0x7E0215), 16);
  // The step stops at $10 with its whole budget left, and the next one goes on from $A1. The first
  // step put the mode at 16, so this also covers a mode other than Start's.
  ASSERT_EQ(Step(5), 0);
  EXPECT_EQ(Get(0x7E0215), 16);
  EXPECT_EQ(Get(0x7E0217), 1);
  EXPECT_EQ(Get(0x7E0213), 5);
  ASSERT_EQ(Step(5), 0);
  EXPECT_EQ(Get16(0x7E0235), 0xA1);
  EXPECT_EQ(Get(0x7E0215), 0);
}

TEST_F(VwfText, LineCodeStepStartsTheLine) {
  // No widths in the ROM: the pen after the first glyph is the line's start.
  const struct {
    uint8_t flags;
    uint8_t odd, even;
  } cases[] = {{0x00, 8, 20}, {0x01, 8, 20}, {0x02, 0, 12}, {0x12, 0, 12}, {0x82, 0, 12}, {0x81, 8, 20}};
  // Odd modes start the line at the margin and even ones 12 pixels further in. The margin is 0
  // when bit 1 of the flags is set and 8 otherwise. This differs from Start, which puts the pen at
  // 8 for flags $12.
  for (const auto& c : cases) {
    for (uint8_t mode = 5; mode <= 12; mode++) {
      SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << " mode " << int(mode));
      Load({0xA0, 0}, c.flags);
      Set(0x7E0215, mode);
      Set(0x7E0217, 9);
      Set(0x7E0234, 99);
      ASSERT_EQ(Step(1), 0);
      EXPECT_EQ(Get(0x7E0234), (mode & 1) ? c.odd : c.even);
      EXPECT_EQ(Get(0x7E0217), 1);
    }
  }
}

TEST_F(VwfText, OtherModesKeepThePen) {
  // Mode 32 is the highest one accepted; 33 is the first to fail. None of these restarts the line,
  // so the glyph count goes on from 9 to 10.
  for (uint8_t mode : {1, 2, 3, 4, 13, 16, 31, 32}) {
    SCOPED_TRACE(int(mode));
    Load({0xA0, 0});
    Set(0x7E0215, mode);
    Set(0x7E0217, 9);
    Set(0x7E0234, 99);
    ASSERT_EQ(Step(1), 0);
    EXPECT_EQ(Get(0x7E0234), 99);
    EXPECT_EQ(Get(0x7E0217), 10);
  }
}

TEST_F(VwfText, IdleModeReadsNothing) {
  Load({0xA0, 0});
  Set(0x7E0215, 0);
  // Mode 0 returns success before touching the string, so stepping a finished text again is
  // harmless and is not reported as an error.
  EXPECT_EQ(Step(5), 0);
  EXPECT_EQ(Get24(0x7E0231), 0x7E1100u);
  EXPECT_EQ(Get(0x7E0217), 0);
  EXPECT_EQ(Get(0x7E0215), 0);
}

TEST_F(VwfText, ModePastTheTableFailsWithItsMessage) {
  QvTestNotes notes;
  // 33 is there twice because this message is printed on each failure, unlike the one for code
  // $12, which is given once.
  for (uint8_t mode : {33, 0x80, 0xFF, 33}) {
    Load({0xA0, 0});
    Set(0x7E0215, mode);
    EXPECT_EQ(Step(5), -1);
    EXPECT_EQ(Get24(0x7E0231), 0x7E1100u);
    EXPECT_EQ(Get(0x7E0217), 0);
    // The mode is left as it was, so further steps would fail in the same way until Start sets a
    // new one.
    EXPECT_EQ(Get(0x7E0215), mode);
  }
  EXPECT_EQ(notes.Count("vwf: $15 = 21 past C2:5851's table\n"), 2);
  EXPECT_EQ(notes.Count("vwf: $15 = 80 past C2:5851's table\n"), 1);
  EXPECT_EQ(notes.Count("vwf: $15 = FF past C2:5851's table\n"), 1);
}

// ---- Dictionary ----

TEST_F(VwfText, DictionaryCodesNameTheirEntries) {
  // The length counts glyphs, not bytes: three glyphs take four bytes here, because $01 $C8 is a
  // single glyph.
  QvTestVwfDictionaryPut(rom, 0, 0x1000, 3, {0xA0, 0x01, 0xC8, 0xA1});
  QvTestVwfDictionaryPut(rom, 0x7E, 0x1100, 2, {0xA2, 0xA3});
  QvTestVwfDictionaryPut(rom, 31, 0x1200, 1, {0xA4});
  // After $12 the entry is the second byte plus 23, so $08 names 31 and $FF names 278. The sum
  // needs more than eight bits.
  QvTestVwfDictionaryPut(rom, 278, 0x1300, 2, {0xA5, 0xA6});
  QvTestVwfDictionaryPut(rom, 0xFF - 10, 0x1400, 1, {0xEE});  // code h + 23 would name this one
  const struct {
    std::vector<uint8_t> text;
    std::vector<uint16_t> codes;
    uint8_t last;
  } cases[] = {
      {{0x21, 0xB0, 0}, {0xA0, 0x1C8, 0xA1, 0xB0}, 0x21},
      {{0x9F, 0}, {0xA2, 0xA3}, 0x9F},
      {{0x12, 0x08, 0}, {0xA4}, 0x08},
      {{0x12, 0xFF, 0}, {0xA5, 0xA6}, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.last));
    Load(c.text);
    EXPECT_EQ(Codes(), c.codes);
    EXPECT_EQ(Get(0x7E023B), c.last);
    EXPECT_EQ(Get(0x7E0230), 0);
  }
}

TEST_F(VwfText, DictionaryEntrySpansSteps) {
  QvTestVwfDictionaryPut(rom, 0, 0x1000, 3, {0xA0, 0xA1, 0xA2});
  Load({0x21, 0xA5, 0});
  ASSERT_EQ(Step(2), 0);
  EXPECT_EQ(Get(0x7E0215), 16);
  EXPECT_EQ(Get(0x7E0230), 1);
  EXPECT_EQ(Get(0x7E023A), 1);
  // The sub-string pointer has passed the entry's length byte and two glyphs, $1000 + 1 + 2. The
  // main pointer already stands after the code, ready for when the entry ends.
  EXPECT_EQ(Get24(0x7E0237), 0xDE1003u);
  EXPECT_EQ(Get24(0x7E0231), 0x7E1101u);
  ASSERT_EQ(Step(5), 0);
  EXPECT_EQ(Get(0x7E0230), 0);
  EXPECT_EQ(Get(0x7E023A), 0);
  EXPECT_EQ(Get16(0x7E0235), 0xA5);
  EXPECT_EQ(Get(0x7E0217), 4);
  EXPECT_EQ(Get(0x7E0213), 3);
  EXPECT_EQ(Get(0x7E0215), 0);

  // The entry's last glyph and the budget end together.
  Load({0x21, 0xA5, 0});
  // The sub-string is closed in the step that draws its last glyph. It does not stay open with a
  // count of 0, which would reach the next step as an unfinished entry.
  ASSERT_EQ(Step(3), 0);
  EXPECT_EQ(Get(0x7E0215), 16);
  EXPECT_EQ(Get(0x7E0230), 0);
  EXPECT_EQ(Get(0x7E023A), 0);
  EXPECT_EQ(Get16(0x7E0235), 0xA2);
}

// ---- Names ----

TEST_F(VwfText, NameCodesTakeTheirNames) {
  // Eight pointers, one per member, to names 8 bytes apart in bank $7E: member 2 is at $3600 + 16
  // = $3610.
  for (int m = 0; m < 8; m++) QvTestRomPut16(rom, QvTestRomAt(0xC25FD8) + 2 * m, uint16_t(0x3600 + 8 * m));
  const struct {
    const char* name;
    std::vector<uint8_t> text;
    std::vector<uint8_t> args;
    Pokes ram;
    Pokes romBytes;
    std::vector<uint16_t> codes;
  } cases[] = {
      {"$11 member from the argument", {0x11, 0xB0, 0}, {2}, {{0x7E3610, {0xA0, 0xA1, 0xA2, 0}}}, {},
       {0xA0, 0xA1, 0xA2, 0xB0}},
      {"$15 is member 2", {0x15, 0}, {}, {{0x7E3610, {0xA3, 0xA4, 0}}}, {}, {0xA3, 0xA4}},
      {"five characters without terminator", {0x13, 0}, {}, {{0x7E3600, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}}},
       {}, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4}},
      {"$19 is member 6", {0x19, 0}, {}, {{0x7E3630, {0xA5, 0}}}, {}, {0xA5}},
      {"$1A the name at 2C23", {0x1A, 0}, {}, {{0x7E2C23, {0xA1, 0xA2, 0}}}, {}, {0xA1, 0xA2}},
      {"$1C slot 1, member AND 7F", {0x1C, 0}, {}, {{0x7E2981, {0x82}}, {0x7E3610, {0xA6, 0}}}, {}, {0xA6}},
      {"$1E five fixed characters", {0x1E, 0}, {}, {}, {{0xC26146, {0xA0, 0xA1, 0x00, 0xA2, 0xA3, 0xA4}}},
       {0xA0, 0xA1, 0x00, 0xA2, 0xA3}},
      {"$1F name from 7F:0200", {0x1F, 0}, {}, {{0x7F0200, {3}}}, {{0xCC0B80, {0xA0, 0xA1, 0xEF, 0xA2}}}, {0xA0, 0xA1}},
      {"$1F ten at most", {0x1F, 0}, {}, {{0x7F0200, {3}}},
       {{0xCC0B80, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA}}},
       {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9}},
      {"$20 the name at 2C4D", {0x20, 0}, {}, {{0x7E2C4D, {0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC}}}, {},
       {0xA7, 0xA8, 0xA9, 0xAA, 0xAB}},
      {"$12 00 up to EF", {0x12, 0x00, 0}, {2}, {}, {{0xCC15DA, {0xA0, 0xA1, 0xEF, 0xA2}}}, {0xA0, 0xA1}},
      {"$12 00 eleven at most", {0x12, 0x00, 0}, {2}, {},
       {{0xCC15DA, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB}}},
       {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA}},
      {"$12 00 a leading 2F is skipped, ten at most", {0x12, 0x00, 0}, {2}, {},
       {{0xCC15DA, {0x2F, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA}}},
       {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9}},
      {"$12 01 always eleven", {0x12, 0x01, 0}, {1}, {},
       {{0xCC650B, {0xA0, 0xEF, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA}}},
       {0xA0, 0xEF, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9}},
  };
  // Name records in the ROM are 11 bytes long. Code $1F with index 3 reads $CC:0B5F + 33 =
  // $CC:0B80, and $12 $00 with argument 2 reads $CC:15C4 + 22 = $CC:15DA. Where a row's name is
  // longer than its limit, the surplus glyphs must not appear.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both memories are rebuilt for each row, since leftover names or arguments could make a wrong
    // address look right. The member pointers go back in because the new ROM does not have them.
    memset(w->bytes, 0, sizeof w->bytes);
    rom = QvTestVwfRom();
    for (int m = 0; m < 8; m++) QvTestRomPut16(rom, QvTestRomAt(0xC25FD8) + 2 * m, uint16_t(0x3600 + 8 * m));
    RamPoke(c.ram);
    RomPoke(c.romBytes);
    SetBytes(0x7E0200, c.args);
    Load(c.text);
    EXPECT_EQ(Codes(), c.codes);
    EXPECT_EQ(Get(0x7E0230), 0);
    EXPECT_EQ(Get(0x7E0215), 0);
  }
}

TEST_F(VwfText, EmptySubStringsDrawNothing) {
  // A zero length would count down through 255 more glyphs past the name.
  QvTestVwfDictionaryPut(rom, 0, 0x1000, 0, {0xA5, 0xA6});
  QvTestVwfDictionaryPut(rom, 31, 0x1100, 0, {0xA5, 0xA6});
  QvTestRomPutBlock(rom, QvTestRomAt(0xCC0B5F), {0xEF, 0xA5});
  QvTestRomPutBlock(rom, QvTestRomAt(0xCC15C4), {0xEF, 0xA5});
  QvTestRomPutBlock(rom, QvTestRomAt(0xCC15CF), {0x2F, 0xEF, 0xA5});
  // Two arguments for the row that uses $12 $00 twice: the first picks the record that starts with
  // $EF, the second the one with $2F before $EF.
  SetBytes(0x7E0200, {0, 1});
  const struct {
    const char* name;
    std::vector<uint8_t> text;
    std::vector<uint16_t> codes;
  } cases[] = {
      {"$1A and $13 empty", {0x1A, 0xA0, 0x13, 0xA1, 0}, {0xA0, 0xA1}},
      {"$20 empty", {0x20, 0xA1, 0}, {0xA1}},
      {"$1F first byte EF", {0x1F, 0xA1, 0}, {0xA1}},
      {"$12 00 first byte EF", {0x12, 0x00, 0xA1, 0}, {0xA1}},
      {"$12 00 2F then EF", {0x12, 0x00, 0x12, 0x00, 0xA1, 0}, {0xA1}},
      {"dictionary length 0", {0x21, 0xA1, 0}, {0xA1}},
      {"$12 08 dictionary length 0", {0x12, 0x08, 0xA1, 0}, {0xA1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.text);
    EXPECT_EQ(Codes(), c.codes);
    EXPECT_EQ(Get(0x7E0230), 0);
    EXPECT_EQ(Get(0x7E023A), 0);
    EXPECT_EQ(Get(0x7E0215), 0);
  }
}

TEST_F(VwfText, EmptyNamesOverAWholeBankEndTheStep) {
  // String 0 of a table at $7F:0000 starts at $7F:1A1A, the word there.
  for (uint32_t a = 0x7F0000; a < 0x800000; a++) Set(a, 0x1A);
  Inputs(0x7F0000, 0, 0);
  // The tile line moves to bank $7E, because its usual place is inside the bank that now holds the
  // string.
  Set24(0x7E0210, 0x7E4000);
  QvTextVwfStart(w, rom.data(), int32_t(rom.size()));
  EXPECT_EQ(Step(5), -1);
  EXPECT_EQ(Get(0x7E0217), 0);
  EXPECT_EQ(Get(0x7E0215), 4);
  EXPECT_EQ(Get24(0x7E0231), 0x7F1A1Au);  // a whole bank read, back at the start
  // The 65,536th byte is still read: a glyph there is drawn.
  Set(0x7F1A19, 0xA0);
  QvTextVwfStart(w, rom.data(), int32_t(rom.size()));
  EXPECT_EQ(Step(1), 0);
  EXPECT_EQ(Get(0x7E0217), 1);
  EXPECT_EQ(Get16(0x7E0235), 0xA0);
  EXPECT_EQ(Get(0x7E0215), 16);
  EXPECT_EQ(Get24(0x7E0231), 0x7F1A1Au);
}

TEST_F(VwfText, CodeTwelveWithoutEntryStopsAndSaysSoOnce) {
  QvTestNotes notes;
  for (uint8_t h = 2; h <= 7; h++) {
    SCOPED_TRACE(int(h));
    Load({0xA0, 0x12, h, 0xA1, 0});
    // The $A0 before the code is drawn and counted, then the step fails. The mode is still 4, and
    // the pointer has passed both bytes of the code.
    EXPECT_EQ(Step(5), -1);
    EXPECT_EQ(Get(0x7E0217), 1);
    EXPECT_EQ(Get(0x7E0215), 4);
    EXPECT_EQ(Get24(0x7E0231), 0x7E1103u);
  }
  EXPECT_EQ(notes.Count("vwf: code 12 02 -- C2/5A87's table has no entry\n"), 1);
  // One message serves all six codes, not one for each, so only $02 is named.
  EXPECT_EQ(notes.Count("vwf: code 12"), 1);
  // The reset allows the message again, and this time it names $05.
  QvTextVwfTestReset();
  Load({0x12, 0x05, 0});
  EXPECT_EQ(Step(5), -1);
  EXPECT_EQ(notes.Count("vwf: code 12 05 -- C2/5A87's table has no entry\n"), 1);
}

// ---- Numbers ----

TEST_F(VwfText, DecimalNumbersDropLeadingZeros) {
  const struct {
    uint8_t code;
    std::vector<uint8_t> args;
    uint8_t hex;
    std::vector<int> digits;
  } cases[] = {
      {0x0D, {0}, 0, {0}},
      {0x0D, {7}, 0, {7}},
      {0x0D, {42}, 0, {4, 2}},
      {0x0D, {100}, 0, {1, 0, 0}},
      {0x0D, {255}, 0, {2, 5, 5}},
      {0x0E, {0, 0}, 0, {0}},
      {0x0E, {0xE8, 0x03}, 0, {1, 0, 0, 0}},
      {0x0E, {0x39, 0x30}, 0, {1, 2, 3, 4, 5}},
      {0x0E, {0xFF, 0xFF}, 0, {6, 5, 5, 3, 5}},
      {0x0F, {0, 0, 0}, 0, {0}},
      {0x0F, {0x80, 0x96, 0x98}, 0, {1, 0, 0, 0, 0, 0, 0, 0}},
      {0x0F, {0x7F, 0x96, 0x98}, 0, {9, 9, 9, 9, 9, 9, 9}},
      {0x0F, {0xFF, 0xFF, 0xFF}, 0, {1, 6, 7, 7, 7, 2, 1, 5}},
      {0x0F, {0x40, 0xE2, 0x01}, 1, {1, 2, 3, 4, 5, 6}},  // 24-bit numbers are always decimal
  };
  // Codes $0D, $0E and $0F take one, two and three argument bytes, low byte first: $E8 $03 is
  // $03E8, or 1000. A value of 0 still shows one digit.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.code) << " " << int(c.args[0]));
    SetBytes(0x7E0200, c.args);
    Set(0x7E02A1, c.hex);
    Load({c.code, 0});
    std::vector<uint16_t> want;
    for (int d : c.digits) want.push_back(Digit(d));
    EXPECT_EQ(Codes(), want);
    EXPECT_EQ(Get24(0x7E023D), 0x000200u + uint32_t(c.args.size()));
  }
}

TEST_F(VwfText, DecimalDigitsLeaveTheirBuffer) {
  Set(0x7E0200, 42);
  Load({0x0D, 0});
  ASSERT_EQ(Step(1), 0);
  EXPECT_EQ(Get(0x7E0240), 4);
  EXPECT_EQ(Get(0x7E0241), 2);
  // One byte makes three digits, 0 4 2. Dropping the leading zero moves the rest down by one and
  // leaves the old last digit behind, so the buffer reads 4 2 2 while only two digits count.
  EXPECT_EQ(Get(0x7E0242), 2);  // the tail keeps the byte moved from it
  EXPECT_EQ(Get(0x7E0230), 2);
  EXPECT_EQ(Get(0x7E023A), 1);
  EXPECT_EQ(Get24(0x7E0237), 0x000241u);
  EXPECT_EQ(Get16(0x7E0235), Digit(4));
  EXPECT_EQ(Get(0x7E0215), 16);

  Set16(0x7E0200, 65535);
  Load({0x0E, 0});
  ASSERT_EQ(Step(1), 0);
  for (int k = 0; k < 5; k++) EXPECT_EQ(Get(0x7E0240 + uint32_t(k)), (std::vector<int>{6, 5, 5, 3, 5})[size_t(k)]);
  EXPECT_EQ(Get(0x7E023A), 4);
}

TEST_F(VwfText, HexNumbersTakeTheDigitTable) {
  for (int k = 0; k < 16; k++) {
    // Digits 0 to 9 get one-byte codes from $D4 and A to F get codes above $FF, so both widths
    // pass through the buffer.
    QvTestRomPut16(rom, QvTestRomAt(0xC25D03) + 2 * k, uint16_t(k < 10 ? 0xD4 + k : 0x1C0 + k));
  }
  const struct {
    uint8_t code;
    std::vector<uint8_t> args;
    std::vector<uint16_t> codes;
    std::vector<uint8_t> buffer;
  } cases[] = {
      {0x0D, {0x05}, {0xD4, 0xD9}, {0xD4, 0xD9}},
      {0x0D, {0xAB}, {0x1CA, 0x1CB}, {0x01, 0xCA, 0x01, 0xCB}},
      {0x0E, {0x34, 0x12}, {0xD5, 0xD6, 0xD7, 0xD8}, {0xD5, 0xD6, 0xD7, 0xD8}},
      {0x0E, {0xCD, 0xAB}, {0x1CA, 0x1CB, 0x1CC, 0x1CD}, {0x01, 0xCA, 0x01, 0xCB, 0x01, 0xCC, 0x01, 0xCD}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.code) << " " << int(c.args[0]));
    // The longest result is four two-byte codes, $0240 to $0247, so the $77 at $0248 must survive.
    for (uint32_t a = 0x7E0240; a < 0x7E0249; a++) Set(a, 0x77);
    SetBytes(0x7E0200, c.args);
    Set(0x7E02A1, 1);
    Load({c.code, 0});
    ASSERT_EQ(Step(1), 0);
    EXPECT_EQ(Get(0x7E0230), 3);
    // The count left is in glyphs, not bytes: $ABCD fills eight bytes, yet 3 remain after the
    // first of its four digits.
    EXPECT_EQ(Get(0x7E023A), uint8_t(c.codes.size() - 1));
    for (size_t k = 0; k < c.buffer.size(); k++) EXPECT_EQ(Get(0x7E0240 + uint32_t(k)), c.buffer[k]) << k;
    EXPECT_EQ(Get(0x7E0248), 0x77);
    // The step above has already drawn the first digit, so its code is taken from $0235 before
    // Codes collects the rest.
    std::vector<uint16_t> got{Get16(0x7E0235)};
    for (uint16_t more : Codes()) got.push_back(more);
    EXPECT_EQ(got, c.codes);
  }
}

TEST_F(VwfText, ArgumentsAreReadInTurn) {
  QvTestRomPut16(rom, QvTestRomAt(0xC25FD8) + 4, 0x1610);
  SetBytes(0x7E1610, {0xA9, 0});
  // The codes use 1 + 2 + 1 bytes: 7, then $3039 = 12345, then member 2. The glyphs between them
  // take no argument, so the pointer ends at $0204.
  SetBytes(0x7E0200, {7, 0x39, 0x30, 2});
  Load({0x0D, 0xB0, 0x0E, 0xB0, 0x11, 0});
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{Digit(7), 0xB0, Digit(1), Digit(2), Digit(3), Digit(4), Digit(5), 0xB0,
                                            0xA9}));
  EXPECT_EQ(Get24(0x7E023D), 0x000204u);
}

// ---- The battle variants ----

TEST_F(VwfText, BattleNameIndexComesFromTheBuffer) {
  QvTestRomPutBlock(rom, QvTestRomAt(0xCC0B5F), {0xA0, 0xEF});
  QvTestRomPutBlock(rom, QvTestRomAt(0xCC0B80), {0xA3, 0xEF});
  Set(0x7F0200, 5);  // the work RAM's byte is not the one read
  // With $200 bytes the buffer ends just before offset $0200, so the index reads as 0 and record 0
  // gives $A0. It must not fall back to the 5 in the work RAM.
  for (const auto& [size, want] : {std::pair<int32_t, uint16_t>{0x300, 0xA3}, {0x200, 0xA0}}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> bank7F(size_t(size), 0);
    if (size > 0x200) bank7F[0x200] = 3;
    buf = bank7F.data();
    bufLen = size;
    Load({0x1F, 0});
    EXPECT_EQ(Codes(), (std::vector<uint16_t>{want}));
  }
}

TEST_F(VwfText, BattleGlyphGoesToTheBufferAndStaysInside) {
  QvTestVwfGlyphPut(rom, 0xA2, kSolid, 12);
  // Row 1's second column would begin at offset $110, the first one past the end, so those writes
  // have to be dropped.
  std::vector<uint8_t> bank7F(0x110, 0);  // tile row 0 and column 0 of row 1
  buf = bank7F.data();
  bufLen = int32_t(bank7F.size());
  Load({0xA2, 0}, 0x80);  // pen 0, narrow
  ASSERT_EQ(Step(1), 0);
  for (int r = 4; r < 8; r++) {
    EXPECT_EQ(bank7F[size_t(2 * r)], 0xFF) << r;
    EXPECT_EQ(bank7F[size_t(16 + 2 * r)], 0xF0) << r;
  }
  for (int r = 0; r < 8; r++) EXPECT_EQ(bank7F[size_t(256 + 2 * r)], 0xFF) << r;
  for (uint32_t a = 0x7F0000; a < 0x7F0400; a++) ASSERT_EQ(Get(a), 0) << a;
}

// ---- Bad input ----

TEST_F(VwfText, MissingRomDrawsBlankAndEnds) {
  FillLine(0xAA, 0x300);
  SetBytes(0x7E1100, {0xA0, 0xA1, 0});
  Set16(0x7E1000, 0x1100);
  Inputs(0x7E1000, 0, 0);
  QvTextVwfStart(w, nullptr, 0);
  Set(0x7E0213, 5);
  ASSERT_EQ(QvTextVwfStep(w, nullptr, 0), 0);
  EXPECT_EQ(Get(0x7E0215), 0);
  EXPECT_EQ(Get(0x7E0217), 2);
  // Widths read as 0 as well, so the pen stays at Start's 8 although two glyphs were counted.
  EXPECT_EQ(Get(0x7E0234), 8);
  // Every column offset reads 0: both glyphs' rows land in column 0.
  for (uint32_t i = 0; i < 0x300; i++) {
    // Glyph rows start at pixel row 4, which is byte 8 of the first tile; the second tile row
    // starts at 256 and is filled completely.
    const bool written = (i >= 8 && i < 16) || (i >= 256 && i < 272);
    ASSERT_EQ(Get(kLine + i), written ? 0 : 0xAA) << i;
  }
}

TEST_F(VwfText, FontPastTheRomDrawsBlankGlyphs) {
  QvTestVwfGlyphPut(rom, 0xA0, kSolid, 9);
  rom.resize(0x3F2000);  // the glyph bank is cut off; the widths and columns stay
  FillLine(0xAA, 0x300);
  Load({0xA0, 0});
  ASSERT_EQ(Step(5), 0);
  // The width of 9 is still found, 8 + 9 = 17, so the text keeps its spacing although the shapes
  // are blank.
  EXPECT_EQ(Get(0x7E0234), 17);
  for (int y = 4; y < 16; y++) {
    for (int x = 8; x < 24; x++) EXPECT_EQ(QvTestVwfPixel(w, kLine, 256, x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(Get(kLine + 16 + 0), 0xAA);  // pixel row 0, above the glyph
}

TEST_F(VwfText, StringWrapsInsideItsBank) {
  Set16(0x7E1000, 0xFFFE);
  SetBytes(0x7EFFFE, {0xA0, 0xA1});
  Set(0x7F0000, 0xA2);  // the next bank is never read
  Inputs(0x7E1000, 0, 0);
  QvTextVwfStart(w, rom.data(), int32_t(rom.size()));
  // After $FFFE and $FFFF the read goes to $7E:0000, where the zeroed RAM supplies the terminator,
  // so the pointer ends at $0001.
  ASSERT_EQ(Step(5), 0);
  EXPECT_EQ(Get(0x7E0217), 2);
  EXPECT_EQ(Get(0x7E0215), 0);
  EXPECT_EQ(Get24(0x7E0231), 0x7E0001u);
}

TEST_F(VwfText, StringBankDecidesWhereItIsRead) {
  SetBytes(0x7E1100, {0xA0, 0xA1, 0});
  SetBytes(0x7E3000, {0xA0, 0});
  QvTestRomPutBlock(rom, QvTestRomAt(0xC30000), {0xA4, 0});
  const struct {
    uint32_t table;
    uint16_t at;
    uint8_t glyphs;
  } cases[] = {{0x001000, 0x1100, 2}, {0x001000, 0x3000, 0}, {0xC31000, 0x0000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    // The same word goes to the RAM and the ROM table, so only the bank in the table address
    // decides. Bank $00 mirrors $1100 and finds two glyphs, but $3000 lies past the mirror and
    // reads 0, so the string is empty although $7E:3000 holds $A0.
    Set16(0x7E1000, c.at);
    QvTestRomPut16(rom, QvTestRomAt(0xC31000), c.at);
    Inputs(c.table, 0, 0);
    QvTextVwfStart(w, rom.data(), int32_t(rom.size()));
    ASSERT_EQ(Step(5), 0);
    EXPECT_EQ(Get(0x7E0217), c.glyphs);
    EXPECT_EQ(Get(0x7E0215), 0);
  }
}

TEST_F(VwfText, TileBufferInLowRamStopsAtItsEnd) {
  QvTestVwfGlyphPut(rom, 0xA2, kSolid, 12);
  Load({0xA2, 0}, 0x80);  // pen 0, narrow
  Set24(0x7E0210, 0x001F00);  // tile row 1 falls on $2000 and up
  ASSERT_EQ(Step(1), 0);
  for (int r = 4; r < 8; r++) {
    EXPECT_EQ(Get(0x7E1F00 + uint32_t(2 * r)), 0xFF) << r;
    EXPECT_EQ(Get(0x7E1F10 + uint32_t(2 * r)), 0xF0) << r;
  }
  // $1F00 + $100 is $2000, where the mirror ends, so the lower part of the glyph must not reach
  // the same offsets in bank $7E.
  for (uint32_t a = 0x7E2000; a < 0x7E2040; a++) EXPECT_EQ(Get(a), 0) << a;
  // A line in the ROM: nothing is written, the glyph still counts.
  Load({0xA2, 0}, 0x80);
  Set24(0x7E0210, 0xC08000);
  ASSERT_EQ(Step(1), 0);
  EXPECT_EQ(Get(0x7E0234), 12);
  // Pixel row 4 would be the first one drawn, at $8000 + 2 * 4.
  EXPECT_EQ(rom[0x8008], 0);
}

TEST_F(VwfText, NullWorkRamFails) {
  std::vector<uint8_t> bank7F(16, 0);
  // The start calls return nothing, so returning at all is their check. The steps give -1, which
  // tells this case from the 0 of an idle text.
  QvTextVwfStart(nullptr, rom.data(), int32_t(rom.size()));
  QvTextVwfStartTo(nullptr, bank7F.data(), 16, rom.data(), int32_t(rom.size()));
  EXPECT_EQ(QvTextVwfStep(nullptr, rom.data(), int32_t(rom.size())), -1);
  EXPECT_EQ(QvTextVwfStepTo(nullptr, bank7F.data(), 16, rom.data(), int32_t(rom.size())), -1);
  EXPECT_EQ(QvTextVwfRead8(nullptr, 0x7E0000), 0);
  QvTextVwfWrite8(nullptr, 0x7E0000, 1);
}

}  // namespace
