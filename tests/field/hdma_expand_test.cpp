// The indirect HDMA tables as per-line records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "field/hdma_expand.h"

namespace {

// A 64 KiB bank of zeros, so a table byte that was not set reads as the end mark. Put advances a
// 16-bit address, which wraps from $FFFF to $0000.
struct Bank {
  std::vector<uint8_t> b = std::vector<uint8_t>(0x10000, 0);
  void Put(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) b[at++] = v;
  }
};

using Rec = std::vector<uint8_t>;
// Makes one record comparable with a list. Bytes 0 to 3 are the data, 4 and 5 the data address
// with the low byte first, 6 tells whether the table covers the line, and 7 is 0 in each record
// checked here.
Rec R(const uint8_t (&r)[8]) { return Rec(r, r + 8); }

TEST(HdmaExpand, ANonRepeatEntryKeepsItsFirstDataForAllItsLines) {
  Bank k;
  // A table entry is a count and a data address, low byte first; count 0 ends the table. This one
  // covers 3 lines from $2000.
  k.Put(0x1000, {0x03, 0x00, 0x20, 0x00});
  k.Put(0x2000, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
  uint8_t out[5][8];
  QvFieldHdmaExpand(k.b.data(), 0x1000, 4, out, 5);
  for (int y = 0; y < 3; y++) EXPECT_EQ(R(out[y]), (Rec{0x11, 0x22, 0x33, 0x44, 0x00, 0x20, 1, 0})) << y;
  // The end: the last data and address stay, the table no longer covers.
  for (int y = 3; y < 5; y++) EXPECT_EQ(R(out[y]), (Rec{0x11, 0x22, 0x33, 0x44, 0x00, 0x20, 0, 0})) << y;
}

TEST(HdmaExpand, ARepeatEntryReadsNewDataForEachLine) {
  Bank k;
  // Bit 7 of the count asks for new data on each line: $83 is three lines, and with 2 bytes a line
  // the address goes $3000, $3002, $3004. The next entry is a single line from $3040.
  k.Put(0x1000, {0x83, 0x00, 0x30, 0x01, 0x40, 0x30, 0x00});
  k.Put(0x3000, {1, 2, 3, 4, 5, 6});
  k.Put(0x3040, {9, 8});
  uint8_t out[6][8];
  QvFieldHdmaExpand(k.b.data(), 0x1000, 2, out, 6);
  EXPECT_EQ(R(out[0]), (Rec{1, 2, 0, 0, 0x00, 0x30, 1, 0}));
  EXPECT_EQ(R(out[1]), (Rec{3, 4, 0, 0, 0x02, 0x30, 1, 0}));
  EXPECT_EQ(R(out[2]), (Rec{5, 6, 0, 0, 0x04, 0x30, 1, 0}));
  EXPECT_EQ(R(out[3]), (Rec{9, 8, 0, 0, 0x40, 0x30, 1, 0}));
  EXPECT_EQ(R(out[4]), (Rec{9, 8, 0, 0, 0x40, 0x30, 0, 0}));
  EXPECT_EQ(R(out[5]), (Rec{9, 8, 0, 0, 0x40, 0x30, 0, 0}));
}

TEST(HdmaExpand, CountEightyHoldsOneValueFor128Lines) {
  Bank k;
  // $80 has bit 7 set but no line count, and is taken as 128 lines without repeat, so the address
  // stays at $2000.
  k.Put(0x1000, {0x80, 0x00, 0x20, 0x81, 0x10, 0x20, 0x00});
  k.Put(0x2000, {0xAA, 0xBB});
  k.Put(0x2010, {0xCC, 0xDD});
  uint8_t out[224][8];
  QvFieldHdmaExpand(k.b.data(), 0x1000, 2, out, 224);
  for (int y = 0; y < 128; y++) ASSERT_EQ(R(out[y]), (Rec{0xAA, 0xBB, 0, 0, 0x00, 0x20, 1, 0})) << y;
  EXPECT_EQ(R(out[128]), (Rec{0xCC, 0xDD, 0, 0, 0x10, 0x20, 1, 0}));  // $81: one repeat line
  EXPECT_EQ(R(out[129]), (Rec{0xCC, 0xDD, 0, 0, 0x10, 0x20, 0, 0}));
  EXPECT_EQ(R(out[223]), (Rec{0xCC, 0xDD, 0, 0, 0x10, 0x20, 0, 0}));
}

TEST(HdmaExpand, AnEmptyTableOrNoBankGivesUncoveredLinesFrom1520) {
  Bank k;
  k.Put(0x1520, {0x77, 0x77, 0x77, 0x77});  // not read: nothing came from it
  uint8_t out[3][8];
  // The 0xEE fill shows that uncovered lines are written too, not skipped.
  memset(out, 0xEE, sizeof out);
  QvFieldHdmaExpand(k.b.data(), 0x1000, 4, out, 3);
  for (int y = 0; y < 3; y++) EXPECT_EQ(R(out[y]), (Rec{0, 0, 0, 0, 0x20, 0x15, 0, 0})) << y;
  memset(out, 0xEE, sizeof out);
  QvFieldHdmaExpand(nullptr, 0x1000, 4, out, 3);
  for (int y = 0; y < 3; y++) EXPECT_EQ(R(out[y]), (Rec{0, 0, 0, 0, 0x20, 0x15, 0, 0})) << y;
}

TEST(HdmaExpand, WritesOnlyTheLinesAskedFor) {
  Bank k;
  // $7F covers 127 lines, far more than the two asked for, so only the line limit can stop the
  // writing.
  k.Put(0x1000, {0x7F, 0x00, 0x20, 0x00});
  uint8_t out[4][8];
  memset(out, 0xEE, sizeof out);
  QvFieldHdmaExpand(k.b.data(), 0x1000, 4, out, 2);
  EXPECT_EQ(out[1][6], 1);
  EXPECT_EQ(R(out[2]), Rec(8, 0xEE));
  // No lines, or no output array, makes the call do nothing.
  QvFieldHdmaExpand(k.b.data(), 0x1000, 4, out, 0);
  QvFieldHdmaExpand(k.b.data(), 0x1000, 4, nullptr, 4);
  EXPECT_EQ(R(out[2]), Rec(8, 0xEE));
}

TEST(HdmaExpand, TableAndDataAddressesWrapInsideTheBank) {
  Bank k;
  k.Put(0xFFFE, {0x82, 0xFE});  // address low byte at $FFFF, high byte at $0000
  k.Put(0x0000, {0xFF, 0x00});  // then the end at $0001
  // Data at $FFFE-$FFFF, then $0000-$0001 for the second line.
  uint8_t out[3][8];
  QvFieldHdmaExpand(k.b.data(), 0xFFFE, 2, out, 3);
  EXPECT_EQ(R(out[0]), (Rec{0x82, 0xFE, 0, 0, 0xFE, 0xFF, 1, 0}));
  EXPECT_EQ(R(out[1]), (Rec{0xFF, 0x00, 0, 0, 0x00, 0x00, 1, 0}));
  EXPECT_EQ(out[2][6], 0);
}

TEST(HdmaExpand, MoreThanFourBytesALineAreHeldToFour) {
  Bank k;
  k.Put(0x1000, {0x82, 0x00, 0x20, 0x00});
  for (int i = 0; i < 16; i++) k.b[0x2000 + i] = uint8_t(0x10 + i);
  uint8_t out[2][8];
  QvFieldHdmaExpand(k.b.data(), 0x1000, 9, out, 2);
  EXPECT_EQ(R(out[0]), (Rec{0x10, 0x11, 0x12, 0x13, 0x00, 0x20, 1, 0}));
  EXPECT_EQ(R(out[1]), (Rec{0x14, 0x15, 0x16, 0x17, 0x04, 0x20, 1, 0}));
  // A negative width acts as 0: no data is read and the address stays at $2000, but the lines
  // still count as covered.
  QvFieldHdmaExpand(k.b.data(), 0x1000, -3, out, 2);
  EXPECT_EQ(R(out[1]), (Rec{0, 0, 0, 0, 0x00, 0x20, 1, 0}));
}

}  // namespace
