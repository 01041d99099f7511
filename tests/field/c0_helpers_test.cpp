/*
 * Checks the word accessors, the entry placement and the two palette shifts on a work RAM image
 * addressed by console addresses. The fixture owns one image per test and zeroes it before the
 * body runs, so a byte that should stay alone is expected to read 0. Each test puts its input
 * bytes in place, runs a routine and reads the result back, mostly byte by byte, which checks a
 * word's byte order without the word reader.
 */
#include "field/c0_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "field/wram.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

class C0Helpers : public testing::Test {
 protected:
  // Must stay declared before w: members are initialised in declaration order, and w copies its
  // pointer out of this one.
  std::unique_ptr<QvWram, WramFree> wram{QvWramCreate()};
  QvWram* w = wram.get();
  void SetUp() override { memset(w->bytes, 0, sizeof w->bytes); }
};

TEST_F(C0Helpers, WordAccessIsLittleEndianAndStaysInsideTheImage) {
  QvFieldWordWrite(w, 0x7E1234, 0xBEEF);
  EXPECT_EQ(QvWramRead8(w, 0x7E1234), 0xEF);
  EXPECT_EQ(QvWramRead8(w, 0x7E1235), 0xBE);
  EXPECT_EQ(QvFieldWordRead(w, 0x7E1234), 0xBEEF);
  QvFieldWordWrite(w, 0x7FFFFF, 0x1122);  // the high byte falls off the image
  EXPECT_EQ(QvWramRead8(w, 0x7FFFFF), 0x22);
  EXPECT_EQ(QvFieldWordRead(w, 0x7FFFFF), 0x0022);
  EXPECT_EQ(QvFieldWordRead(w, 0x800000), 0);
  EXPECT_EQ(QvFieldWordRead(nullptr, 0x7E1234), 0);
}

struct PlaceCase {
  uint8_t facing;  // $0104
  uint8_t wantFacing, want1880, want1800;
};

// The low two bits give the facing. In these rows bit 3 turns the $1880 byte from 0xFF to 0x7F,
// and the $1800 byte is 0x80 where bit 2 is clear.
const PlaceCase kPlaces[] = {
    {0x00, 0, 0xFF, 0x80},
    {0x07, 3, 0xFF, 0x00},
    {0x0A, 2, 0x7F, 0x80},
    {0xFD, 1, 0x7F, 0x00},
};

TEST_F(C0Helpers, EntryPlaceTakesTheTileAndTheSubTileBitsOfTheFacingByte) {
  for (const PlaceCase& c : kPlaces) {
    SCOPED_TRACE(testing::Message() << "facing " << int(c.facing));
    QvWramWrite8(w, 0x7E0102, 0x21);
    QvWramWrite8(w, 0x7E0103, 0x13);
    QvWramWrite8(w, 0x7E0104, c.facing);
    QvFieldC0EntryPlace(w, 6);  // object 3
    EXPECT_EQ(QvWramRead8(w, 0x7E1807), 0x21);
    EXPECT_EQ(QvWramRead8(w, 0x7E1887), 0x13);
    EXPECT_EQ(QvWramRead8(w, 0x7E1606), c.wantFacing);
    EXPECT_EQ(QvWramRead8(w, 0x7E1886), c.want1880);
    EXPECT_EQ(QvWramRead8(w, 0x7E1806), c.want1800);
  }
}

TEST_F(C0Helpers, EntryPlaceIgnoresAnOffsetPastTheLastObject) {
  QvWramWrite8(w, 0x7E0102, 0x21);
  QvFieldC0EntryPlace(w, 128);
  QvFieldC0EntryPlace(w, 0xFFFFFFFE);
  for (uint32_t a = 0x7E1600; a < 0x7E1A00; a++) ASSERT_EQ(QvWramRead8(w, a), 0) << std::hex << a;
  QvFieldC0EntryPlace(w, 126);  // object 63
  EXPECT_EQ(QvWramRead8(w, 0x7E187F), 0x21);
}

TEST_F(C0Helpers, PaletteShiftsMoveOneSpritePaletteDown) {
  for (uint32_t i = 0; i < 0x60; i++) QvWramWrite8(w, 0x7E21A0 + i, i + 1);
  // The seed makes the three 32-byte blocks start at 0x01, 0x21 and 0x41. This shift copies the
  // middle block over the lowest and leaves the other two.
  QvFieldPalShift65(w);
  for (uint32_t i = 0; i < 32; i++) {
    ASSERT_EQ(QvWramRead8(w, 0x7E21A0 + i), 0x21 + i) << i;
    ASSERT_EQ(QvWramRead8(w, 0x7E21C0 + i), 0x21 + i) << i;
    ASSERT_EQ(QvWramRead8(w, 0x7E21E0 + i), 0x41 + i) << i;
  }
  // Works on the result of the first shift and copies the top block over the middle one.
  QvFieldPalShift76(w);
  for (uint32_t i = 0; i < 32; i++) {
    ASSERT_EQ(QvWramRead8(w, 0x7E21A0 + i), 0x21 + i) << i;
    ASSERT_EQ(QvWramRead8(w, 0x7E21C0 + i), 0x41 + i) << i;
    ASSERT_EQ(QvWramRead8(w, 0x7E21E0 + i), 0x41 + i) << i;
  }
  EXPECT_EQ(QvWramRead8(w, 0x7E219F), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E2200), 0);
}

}  // namespace
