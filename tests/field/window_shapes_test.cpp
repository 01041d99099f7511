#include "field/window_shapes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "field/wram.h"

namespace {

using Edges = std::pair<int, int>;
constexpr Edges kEmpty{1, 0};
constexpr uint8_t kJunk = 0xAA;

// A zeroed image owned by one test.
struct Image {
  std::unique_ptr<QvWram> owner = std::make_unique<QvWram>();
  QvWram* w = owner.get();
  uint8_t& at(uint32_t addr) const { return w->bytes[addr - kQvWramBase]; }
  uint8_t& dp(uint32_t off) const { return at(0x7E0300 + off); }
  uint16_t dp16(uint32_t off) const { return uint16_t(dp(off) | dp(off + 1) << 8); }
  void fill(uint32_t from, uint32_t count, uint8_t v) const { memset(&at(from), v, count); }
};

// One table line read back as (left, right); lines may lie before the table.
Edges Line(const Image& img, uint32_t table, int line) {
  const uint32_t a = uint32_t(int64_t(table) + 2 * line);
  return {img.at(a), img.at(a + 1)};
}

std::vector<Edges> Lines(const Image& img, uint32_t table, int first, int count) {
  std::vector<Edges> out;
  for (int i = 0; i < count; i++) out.push_back(Line(img, table, first + i));
  return out;
}

int EmptyRun(const Image& img, uint32_t table, int first, int last) {
  int n = 0;
  for (int i = first; i <= last; i++) n += Line(img, table, i) == kEmpty;
  return n;
}

// ---- Circle ----

constexpr uint32_t kTable = 0x7F1AC8;

// Centre, radius and the table address as the transition modes set them,
// with junk in the high bytes that the builder clears and junk over the
// table so that every line it leaves alone shows.
void CircleSetup(const Image& img, int cx, int cy, int r, uint8_t bankFlag = 0x7F, uint16_t t = 0x1AC8) {
  img.fill(0x7E0000 + (uint32_t(bankFlag & 1) << 16) + t - 0x40, 0x240, kJunk);
  img.dp(0x50) = uint8_t(cx);
  img.dp(0x51) = 0x33;
  img.dp(0x52) = uint8_t(cy);
  img.dp(0x53) = 0x44;
  img.dp(0x54) = uint8_t(r);
  img.dp(0x55) = 0x55;
  img.dp(0x56) = uint8_t(t);
  img.dp(0x57) = uint8_t(t >> 8);
  img.dp(0x58) = bankFlag;
}

// The centre (120, 100), radius 5, worked through the steps by hand: the
// upper half from line 94 (the single-pixel top) to line 99.
const std::vector<Edges> kUpper5 = {{120, 120}, {117, 123}, {116, 124}, {116, 125}, {115, 125}, {115, 125}};

TEST(CircleTable, RadiusZeroEmptiesEveryLineAndThreeBytesPast) {
  Image img;
  CircleSetup(img, 120, 100, 0);
  img.dp(0xF0) = 0x11;
  img.dp(0xF2) = 0x22;
  QvFieldCircleTableBuild(img.w, 0);
  EXPECT_EQ(EmptyRun(img, kTable, 0, 223), 224);
  // The fill count of 448 covers 451 bytes: 01 00 01 after the table.
  EXPECT_EQ(img.at(kTable + 448), 0x01);
  EXPECT_EQ(img.at(kTable + 449), 0x00);
  EXPECT_EQ(img.at(kTable + 450), 0x01);
  EXPECT_EQ(img.at(kTable + 451), kJunk);
  EXPECT_EQ(img.at(kTable - 1), kJunk);
  // The radius is the byte DP $54 alone, and no work word is touched.
  EXPECT_EQ(img.dp(0x55), 0);
  EXPECT_EQ(img.dp(0xF0), 0x11);
  EXPECT_EQ(img.dp(0xF2), 0x22);
}

TEST(CircleTable, SmallCircleLineByLineWithFillsAndScratch) {
  Image img;
  CircleSetup(img, 120, 100, 5);
  QvFieldCircleTableBuild(img.w, 0);
  // Lines 94 and 105 (the single-pixel top and its mirror) are taken back
  // by the fills: 95..104 remain.
  EXPECT_EQ(EmptyRun(img, kTable, 0, 94), 95);
  const std::vector<Edges> want = {{117, 123}, {116, 124}, {116, 125}, {115, 125}, {115, 125},
                                   {115, 125}, {115, 125}, {116, 125}, {116, 124}, {117, 123}};
  EXPECT_EQ(Lines(img, kTable, 95, 10), want);
  EXPECT_EQ(EmptyRun(img, kTable, 105, 223), 119);
  EXPECT_EQ(img.at(kTable + 448), kJunk);
  EXPECT_EQ(img.at(kTable - 1), kJunk);
  // Scratch: high bytes cleared, DP $F0 = r + 1, DP $F2 = the mode, DP $F4
  // the last wide line's entry, DP $F6 = (T + 2 cy) >> 1.
  EXPECT_EQ(img.dp(0x51), 0);
  EXPECT_EQ(img.dp(0x53), 0);
  EXPECT_EQ(img.dp(0x55), 0);
  EXPECT_EQ(img.dp16(0xF0), 6);
  EXPECT_EQ(img.dp16(0xF2), 0);
  EXPECT_EQ(img.dp16(0xF4), 0x1B86);
  EXPECT_EQ(img.dp16(0xF6), 0x0DC8);
}

TEST(CircleTable, NoFillsKeepsTheSinglePixelTopAndBottom) {
  Image img;
  CircleSetup(img, 120, 100, 5);
  QvFieldCircleTableBuild(img.w, 0x80);
  EXPECT_EQ(Line(img, kTable, 93), Edges(kJunk, kJunk));
  EXPECT_EQ(Lines(img, kTable, 94, 6), kUpper5);
  for (int k = 0; k <= 5; k++) EXPECT_EQ(Line(img, kTable, 100 + k), kUpper5[5 - k]) << k;
  EXPECT_EQ(Line(img, kTable, 106), Edges(kJunk, kJunk));
  EXPECT_EQ(img.dp16(0xF2), 0x0080);
}

TEST(CircleTable, OtherShapeBuildsOnlyTheUpperHalf) {
  Image img;
  CircleSetup(img, 120, 100, 5);
  QvFieldCircleTableBuild(img.w, 2);
  EXPECT_EQ(Lines(img, kTable, 94, 6), kUpper5);
  EXPECT_EQ(Line(img, kTable, 93), Edges(kJunk, kJunk));
  EXPECT_EQ(Line(img, kTable, 100), Edges(kJunk, kJunk));
  EXPECT_EQ(img.dp16(0xF0), 6);
  EXPECT_EQ(img.dp16(0xF2), 2);
}

TEST(CircleTable, HalfHeightLowerHalfAndItsBottomFill) {
  Image img;
  CircleSetup(img, 120, 100, 5);
  QvFieldCircleTableBuild(img.w, 1);
  EXPECT_EQ(EmptyRun(img, kTable, 0, 94), 95);
  EXPECT_EQ(Lines(img, kTable, 95, 5), std::vector<Edges>(kUpper5.begin() + 1, kUpper5.end()));
  // Lines 100, 101 repeat 98, 96; line 102 (from 94) is where the fill
  // starts, at cy + (r >> 1).
  EXPECT_EQ(Line(img, kTable, 100), kUpper5[4]);
  EXPECT_EQ(Line(img, kTable, 101), kUpper5[2]);
  EXPECT_EQ(EmptyRun(img, kTable, 102, 223), 122);
  EXPECT_EQ(img.at(kTable + 448), kJunk);
  EXPECT_EQ(img.dp16(0xF0), 3);
  EXPECT_EQ(img.dp16(0xF2), 1);
}

TEST(CircleTable, HalfHeightBuildsHalfTheLinesForEveryRadius) {
  for (int r = 1; r <= 40; r++) {
    Image raw, filled;
    CircleSetup(raw, 128, 120, r);
    CircleSetup(filled, 128, 120, r);
    QvFieldCircleTableBuild(raw.w, 0x81);
    QvFieldCircleTableBuild(filled.w, 1);
    const int lines = (r + 1) / 2;
    for (int k = 0; k < lines; k++)
      EXPECT_EQ(Line(raw, kTable, 120 + k), Line(raw, kTable, 118 - 2 * k)) << "r=" << r << " k=" << k;
    EXPECT_EQ(Line(raw, kTable, 120 + lines), Edges(kJunk, kJunk)) << r;
    EXPECT_EQ(raw.dp16(0xF0), lines) << r;
    // With fills the lower half ends just above line cy + (r >> 1).
    for (int k = 0; k < (r >> 1); k++)
      EXPECT_EQ(Line(filled, kTable, 120 + k), Line(raw, kTable, 120 + k)) << "r=" << r << " k=" << k;
    EXPECT_EQ(EmptyRun(filled, kTable, 120 + (r >> 1), 223), 224 - 120 - (r >> 1)) << r;
  }
}

struct FillCase {
  int cy, r;
  bool topFill, bottomFill;
};

// cy - r >= 2 takes the top fill, cy + r < 223 the bottom one.
const FillCase kFillCases[] = {
    {7, 5, true, true}, {6, 5, false, true}, {3, 5, false, true},
    {217, 5, true, true}, {218, 5, true, false}, {220, 5, true, false},
};

TEST(CircleTable, FillsStopAtTheScreenEdges) {
  for (const FillCase& fc : kFillCases) {
    Image img;
    CircleSetup(img, 120, fc.cy, fc.r);
    QvFieldCircleTableBuild(img.w, 0);
    const int top = fc.cy - fc.r - 1;  // the single-pixel top line
    const int bottom = fc.cy + fc.r;   // its mirror
    if (fc.topFill) {
      EXPECT_EQ(EmptyRun(img, kTable, 0, top), top + 1) << fc.cy;
    } else if (top >= 0) {
      EXPECT_EQ(Line(img, kTable, top), Edges(120, 120)) << fc.cy;
    } else {
      // Lines above line 0 go before the table: the upper half of cy = 3
      // starts at line -3.
      EXPECT_EQ(Lines(img, kTable, -3, 6), kUpper5) << fc.cy;
    }
    if (fc.bottomFill) {
      EXPECT_EQ(EmptyRun(img, kTable, bottom, 223), 224 - bottom) << fc.cy;
      EXPECT_EQ(img.at(kTable + 448), kJunk) << fc.cy;
    } else if (bottom <= 223) {
      EXPECT_EQ(Line(img, kTable, bottom), Edges(120, 120)) << fc.cy;
    } else {
      // The mirror runs past line 223, into the bytes after the table.
      EXPECT_EQ(Line(img, kTable, bottom), Edges(120, 120)) << fc.cy;
      EXPECT_EQ(Line(img, kTable, 223), kUpper5[5 - (223 - fc.cy)]) << fc.cy;
    }
  }
}

TEST(CircleTable, EdgesClampAtTheLeftBorder) {
  Image img;
  CircleSetup(img, 2, 100, 5);
  QvFieldCircleTableBuild(img.w, 0x80);
  // A short line whose left edge clamps to 0 loses the carry of its
  // subtraction: its right edge is one short (line 97: 6, where the same
  // circle in mid-screen reaches cx + 5).
  const std::vector<Edges> want = {{2, 2}, {0, 5}, {0, 6}, {0, 6}, {0, 7}, {0, 7}};
  EXPECT_EQ(Lines(img, kTable, 94, 6), want);
}

TEST(CircleTable, EdgesClampAtTheRightBorder) {
  Image img;
  CircleSetup(img, 252, 100, 5);
  QvFieldCircleTableBuild(img.w, 0x80);
  // Once the short line's right edge clamps, the compare with 255 leaves no
  // borrow for the wide line's left edge: lines 95 and 96 start one pixel
  // right of the mid-screen circle's cx - 3 and cx - 4 (250 and 249).
  const std::vector<Edges> want = {{252, 252}, {250, 255}, {249, 255}, {248, 255}, {247, 255}, {247, 255}};
  EXPECT_EQ(Lines(img, kTable, 94, 6), want);
}

// Two carries of the line addressing, worked by hand. An odd table address
// leaves bit 0 of T + 2 cy as the first borrow of the short line's address,
// so short and wide entries interleave byte-wise. A table whose upper half
// starts above the bank's first byte wraps to its end, and the bit that the
// short line's address shift pushes out is added to its left edge.
TEST(CircleTable, OddTableAndWrappedLineAddressesKeepTheirCarries) {
  const struct {
    const char* name;
    uint32_t table;  // 24-bit
    int cx, cy, r;
    uint32_t from;   // 24-bit start of the bytes checked
    std::vector<uint8_t> want;
  } cases[] = {
      {"odd", 0x7F1AC9, 120, 100, 2, 0x7F1B8A,
       {kJunk, 119, 121, 118, 118, 123, 122, 123, 122, 118, 118, 119, 121, kJunk}},
      {"wrapped", 0x7E0000, 120, 2, 5, 0x7EFFF6,
       {kJunk, kJunk, 121, 120, 117, 123, 116, 124, 117, 125, 115, 125, 115, 125,
        115, 125, 115, 125, 117, 125, 116, 124, 117, 123, 121, 120, kJunk}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image img;
    // The checked bytes, wrapping within the table's bank.
    auto addr = [&c](size_t i) { return (c.from & 0xFF0000) | ((c.from + uint32_t(i)) & 0xFFFF); };
    for (size_t i = 0; i < c.want.size(); i++) img.at(addr(i)) = kJunk;
    img.dp(0x50) = uint8_t(c.cx);
    img.dp(0x52) = uint8_t(c.cy);
    img.dp(0x54) = uint8_t(c.r);
    img.dp(0x56) = uint8_t(c.table);
    img.dp(0x57) = uint8_t(c.table >> 8);
    img.dp(0x58) = uint8_t(c.table >> 16);
    QvFieldCircleTableBuild(img.w, 0x80);
    for (size_t i = 0; i < c.want.size(); i++) EXPECT_EQ(img.at(addr(i)), c.want[i]) << std::hex << addr(i);
    EXPECT_EQ(img.at(0x7F0000), 0);  // nothing spills into the next bank
  }
}

TEST(CircleTable, BankFromBitZeroOfDp58) {
  const struct {
    uint8_t flag;
    uint32_t bank;
  } cases[] = {{0x7E, 0x7E0000}, {0x7F, 0x7F0000}, {0x00, 0x7E0000}, {0x01, 0x7F0000}, {0xFE, 0x7E0000}};
  for (const auto& c : cases) {
    Image img;
    CircleSetup(img, 120, 100, 5, c.flag, 0x17C8);
    QvFieldCircleTableBuild(img.w, 0);
    const uint32_t other = c.bank ^ 0x010000;
    EXPECT_EQ(Line(img, c.bank + 0x17C8, 99), Edges(115, 125)) << int(c.flag);
    EXPECT_EQ(Line(img, c.bank + 0x17C8, 0), kEmpty) << int(c.flag);
    EXPECT_EQ(Line(img, other + 0x17C8, 99), Edges(0, 0)) << int(c.flag);
    EXPECT_EQ(Line(img, other + 0x17C8, 0), Edges(0, 0)) << int(c.flag);
  }
}

// ---- Polygon ----

constexpr uint32_t kPoly = 0x7F17C8;

void PolySetup(const Image& img, const int (&v)[8]) {
  img.fill(kPoly - 0x20, 0x240, kJunk);
  for (int i = 0; i < 8; i++) img.at(0x7E0360 + i) = uint8_t(v[i]);
  img.at(0x7E0369) = 0x99;
  img.dp(0x50) = 0xC8;
  img.dp(0x51) = 0x17;
  img.dp(0x52) = 0x7F;
  img.dp(0x56) = 0x77;  // junk high bytes of the edge words
  img.dp(0x5A) = 0x77;
}

TEST(PolyTable, RectangleLineByLine) {
  Image img;
  PolySetup(img, {10, 20, 10, 80, 100, 80, 100, 20});
  QvFieldPolyTableBuild(img.w);
  // The top line is made empty along with the lines above it; the bottom
  // line too, with everything after it.
  EXPECT_EQ(EmptyRun(img, kPoly, 0, 20), 21);
  for (int line = 21; line < 80; line++) EXPECT_EQ(Line(img, kPoly, line), Edges(10, 100)) << line;
  EXPECT_EQ(EmptyRun(img, kPoly, 80, 255), 176);
  EXPECT_EQ(img.at(kPoly + 512), kJunk);
  EXPECT_EQ(img.at(kPoly - 1), kJunk);
  EXPECT_EQ(img.at(0x7E0368), 20);
  EXPECT_EQ(img.at(0x7E0369), 0);
  EXPECT_EQ(img.at(0x7E036A) | img.at(0x7E036B) << 8, 80);
  EXPECT_EQ(img.dp16(0x50), 0x17C8);
  EXPECT_EQ(img.dp16(0xF6), 0);
  // The vertices (100, 20) and (10, 20) share the top: the later one, 3,
  // starts, so the last edge is 2 -> 3, left exchanged to run downward.
  EXPECT_EQ(img.dp16(0x53), 100);
  EXPECT_EQ(img.dp16(0x55), 20);
  EXPECT_EQ(img.dp16(0x57), 100);
  EXPECT_EQ(img.dp16(0x59), 80);
  EXPECT_EQ(img.dp16(0xF2), 60);
  EXPECT_EQ(img.dp16(0xFA), 60);
  EXPECT_EQ(img.dp16(0xF8), 0);
  EXPECT_EQ(img.dp16(0xFC), 0xFFC4);
}

TEST(PolyTable, SkewedQuadrilateralLineByLine) {
  Image img;
  PolySetup(img, {40, 10, 10, 50, 60, 90, 90, 40});
  QvFieldPolyTableBuild(img.w);
  // Each edge worked through by hand: (40,10)-(10,50) steps 3 left in 4
  // lines, (10,50)-(60,90) 5 right in 4, and on the right (40,10)-(90,40)
  // 5 in 3 and (90,40)-(60,90) 3 left in 5.
  std::vector<int> left(256, -1), right(256, -1);
  for (int k = 0; k < 10; k++) {
    const int l1[4] = {39, 39, 38, 37}, l2[4] = {11, 12, 13, 15};
    for (int j = 0; j < 4; j++) left[10 + 4 * k + j] = l1[j] - 3 * k;
    for (int j = 0; j < 4; j++) left[50 + 4 * k + j] = l2[j] + 5 * k;
    const int r1[3] = {41, 43, 45}, r2[5] = {89, 89, 88, 87, 87};
    for (int j = 0; j < 3; j++) right[10 + 3 * k + j] = r1[j] + 5 * k;
    for (int j = 0; j < 5; j++) right[40 + 5 * k + j] = r2[j] - 3 * k;
  }
  EXPECT_EQ(left[49], 10);
  EXPECT_EQ(left[89], 60);
  EXPECT_EQ(right[39], 90);
  EXPECT_EQ(right[89], 60);
  EXPECT_EQ(EmptyRun(img, kPoly, 0, 10), 11);
  for (int line = 11; line < 90; line++) EXPECT_EQ(Line(img, kPoly, line), Edges(left[line], right[line])) << line;
  EXPECT_EQ(EmptyRun(img, kPoly, 90, 255), 166);
  EXPECT_EQ(img.at(0x7E0368), 10);
  EXPECT_EQ(img.at(0x7E036A), 90);
}

TEST(PolyTable, TiedTopStartsAtTheLaterVertex) {
  // Vertices 1 and 2 share the top line 10. Starting at 2, the flat top
  // edge 1 -> 2 comes last, after the first rising edge, so it lands in the
  // right-edge column: its larger x (80) overwrites line 11's right edge.
  Image img;
  PolySetup(img, {60, 90, 20, 10, 80, 10, 90, 50});
  QvFieldPolyTableBuild(img.w);
  EXPECT_EQ(img.at(0x7E0368), 10);
  EXPECT_EQ(img.at(0x7E036A), 90);
  EXPECT_EQ(Line(img, kPoly, 11).second, 80);
  EXPECT_EQ(img.dp16(0x53), 20);
  EXPECT_EQ(img.dp16(0x57), 80);
  // Three tied: the last of them.
  Image three;
  PolySetup(three, {50, 90, 10, 20, 30, 20, 40, 20});
  QvFieldPolyTableBuild(three.w);
  EXPECT_EQ(three.at(0x7E0368), 20);
  // From 3 the edges run 3-0 (falls), 0-1 (rises first, bottom 90).
  EXPECT_EQ(three.at(0x7E036A), 90);
  EXPECT_EQ(three.dp16(0x53), 30);  // the last edge 2 -> 3, flat
  EXPECT_EQ(three.dp16(0x57), 40);
}

TEST(PolyTable, BottomAtLine255EmptiesOnlyThatLine) {
  Image img;
  img.fill(0x7F0000, 0x10000, kJunk);
  PolySetup(img, {10, 0, 10, 255, 100, 255, 100, 0});
  QvFieldPolyTableBuild(img.w);
  EXPECT_EQ(img.at(0x7E036A), 255);
  // Top line 0: no top fill beyond line 0's own entry.
  EXPECT_EQ(Line(img, kPoly, 0), kEmpty);
  for (int line = 1; line < 255; line++) EXPECT_EQ(Line(img, kPoly, line), Edges(10, 100)) << line;
  EXPECT_EQ(Line(img, kPoly, 255), kEmpty);
  // The flat bottom edge writes its larger x on line 256, past the table;
  // the bank is otherwise left alone (no wrapped copy).
  EXPECT_EQ(img.at(kPoly + 512), 100);
  EXPECT_EQ(img.at(kPoly + 513), kJunk);
  EXPECT_EQ(img.at(kPoly - 1), kJunk);
  EXPECT_EQ(img.at(0x7F0000), kJunk);
  EXPECT_EQ(img.at(0x7FFFFF), kJunk);
}

struct FlatCase {
  int x0, x1;
  int first, second;  // line y, line y + 1
};

// The smaller x is chosen by x0 - x1 as a signed byte: 30 - 200 wraps to
// +86 and 200 - 30 to -86, so ends more than 127 apart come out reversed.
const FlatCase kFlatCases[] = {{30, 100, 30, 100}, {100, 30, 30, 100}, {30, 200, 200, 30}, {200, 30, 200, 30}};

TEST(PolyEdge, FlatEdgeWritesTwoLinesOfOneColumn) {
  for (const FlatCase& fc : kFlatCases) {
    Image img;
    img.fill(kPoly, 0x200, kJunk);
    img.dp(0x50) = 0xC9;  // the right-edge column
    img.dp(0x51) = 0x17;
    img.dp(0x52) = 0x7F;
    img.dp(0x53) = uint8_t(fc.x0);
    img.dp(0x54) = 0x12;
    img.dp(0x55) = 50;
    img.dp(0x56) = 0x34;
    img.dp(0x57) = uint8_t(fc.x1);
    img.dp(0x58) = 0x56;
    img.dp(0x59) = 50;
    img.dp(0x5A) = 0x78;
    img.dp(0xFB) = 0x9A;
    QvFieldPolyEdge(img.w);
    EXPECT_EQ(Line(img, kPoly, 50), Edges(kJunk, fc.first)) << fc.x0 << "," << fc.x1;
    EXPECT_EQ(Line(img, kPoly, 51), Edges(kJunk, fc.second)) << fc.x0 << "," << fc.x1;
    EXPECT_EQ(Line(img, kPoly, 52), Edges(kJunk, kJunk));
    for (uint32_t off : {0x54u, 0x56u, 0x58u, 0x5Au, 0xFBu}) EXPECT_EQ(img.dp(off), 0) << off;
  }
}

TEST(PolyEdge, SteepEdgeKeepsItsErrorInDpFC) {
  // (10, 0) down to (12, 4): 2 right in 4 lines.
  Image img;
  img.dp(0x50) = 0x00;
  img.dp(0x51) = 0x20;
  img.dp(0x52) = 0x7E;
  img.dp(0x53) = 12;
  img.dp(0x55) = 4;
  img.dp(0x57) = 10;
  img.dp(0x59) = 0;
  QvFieldPolyEdge(img.w);
  // Exchanged in the direct page so the edge runs downward.
  EXPECT_EQ(img.dp16(0x53), 10);
  EXPECT_EQ(img.dp16(0x55), 0);
  EXPECT_EQ(img.dp16(0x57), 12);
  EXPECT_EQ(img.dp16(0x59), 4);
  // e = 2 - 4 = -2: the first line stays at 10; then 11, 11, 12.
  const uint8_t want[4] = {10, 11, 11, 12};
  for (int i = 0; i < 4; i++) EXPECT_EQ(img.at(0x7E2000 + 2 * i), want[i]) << i;
  EXPECT_EQ(img.dp16(0xF8), 2);
  EXPECT_EQ(img.dp16(0xFA), 4);
  EXPECT_EQ(img.dp16(0xF2), 4);
  EXPECT_EQ(img.dp16(0xFC), 0xFFFE);
}

// ---- Direct page and fills ----

TEST(DirectPage, WordsAndByteFormsAtTheGamesDirectPage) {
  Image img;
  QvDpWrite16(img.w, 0x50, 0x1234);
  EXPECT_EQ(img.at(0x7E0350), 0x34);
  EXPECT_EQ(img.at(0x7E0351), 0x12);
  EXPECT_EQ(QvDpRead16(img.w, 0x50), 0x1234);
  EXPECT_EQ(QvDpRead8(img.w, 0x51), 0x12);
  // The operand is 8 bits; the word at DP $FF ends at $0400.
  QvDpWrite16(img.w, 0xFF, 0xBEEF);
  EXPECT_EQ(img.at(0x7E03FF), 0xEF);
  EXPECT_EQ(img.at(0x7E0400), 0xBE);
  EXPECT_EQ(QvDpRead16(img.w, 0xFF), 0xBEEF);
  EXPECT_EQ(QvDpRead8(img.w, 0x150), 0x34);
  QvDpWrite8(img.w, 0x1F0, 0x77);
  EXPECT_EQ(img.at(0x7E03F0), 0x77);
  EXPECT_EQ(img.at(0x7E04F0), 0);
  // The byte forms: the high byte is not read, and is written as 0.
  EXPECT_EQ(QvDpRead16B(img.w, 0x50), 0x34);
  QvDpWrite16B(img.w, 0x50, 0xABCD);
  EXPECT_EQ(img.at(0x7E0350), 0xCD);
  EXPECT_EQ(img.at(0x7E0351), 0x00);
}

TEST(DirectPage, LongAddressCarriesIntoTheBank) {
  Image img;
  img.dp(0x50) = 0xC8;
  img.dp(0x51) = 0x17;
  img.dp(0x52) = 0x7F;
  EXPECT_EQ(QvDpLongAddr(img.w, 0), 0x7F17C8u);
  EXPECT_EQ(QvDpLongAddr(img.w, 0x1FF), 0x7F19C7u);
  img.dp(0x50) = 0xFE;
  img.dp(0x51) = 0xFF;
  img.dp(0x52) = 0x7E;
  EXPECT_EQ(QvDpLongAddr(img.w, 4), 0x7F0002u);
  img.dp(0x52) = 0xFF;
  EXPECT_EQ(QvDpLongAddr(img.w, 2), 0x000000u);
}

TEST(TableFill, WritesCountPlusThreeBytesWrappingInTheBank) {
  Image img;
  img.fill(0x7FFFF0, 0x10, kJunk);
  img.fill(0x7F0000, 0x10, kJunk);
  QvFieldTableFill(img.w, 0x7F, 0xFFFC, 5);
  const uint8_t want[8] = {1, 0, 1, 0, 1, 0, 1, 0};
  for (int i = 0; i < 4; i++) EXPECT_EQ(img.at(0x7FFFFC + i), want[i]) << i;
  for (int i = 0; i < 4; i++) EXPECT_EQ(img.at(0x7F0000 + i), want[4 + i]) << i;
  EXPECT_EQ(img.at(0x7F0004), kJunk);
  EXPECT_EQ(img.at(0x7FFFFB), kJunk);
  EXPECT_EQ(img.at(0x7E0000), 0);  // the bank below is not touched
}

TEST(BytesReplicate, ForwardCopyRepeatsAPatternAcrossTheWrap) {
  Image img;
  img.at(0x7EFFFE) = 0xA1;
  img.at(0x7EFFFF) = 0xB2;
  img.at(0x7E0000) = 0xC3;
  // Three bytes above the source: the three-byte pattern repeats.
  QvFieldBytesReplicate(img.w, 0x7E, 0xFFFE, 0x0001, 6);
  const uint8_t want[7] = {0xA1, 0xB2, 0xC3, 0xA1, 0xB2, 0xC3, 0xA1};
  for (int i = 0; i < 7; i++) EXPECT_EQ(img.at(0x7E0001 + i), want[i]) << i;
  EXPECT_EQ(img.at(0x7E0008), 0);
  EXPECT_EQ(img.at(0x7F0000), 0);
  // Count 0 copies one byte; a source above the destination copies plainly.
  QvFieldBytesReplicate(img.w, 0x7E, 0x0001, 0x0100, 0);
  EXPECT_EQ(img.at(0x7E0100), 0xA1);
  EXPECT_EQ(img.at(0x7E0101), 0);
}

TEST(BytesReplicate, BanksOutsideTheWorkRamAreDropped) {
  Image img;
  img.at(0x7E5000) = 0x5A;
  QvFieldBytesReplicate(img.w, 0x40, 0x5000, 0x5001, 3);
  QvFieldTableFill(img.w, 0x40, 0x5000, 3);
  for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(img.at(0x7E5001 + i), 0) << i;
  EXPECT_EQ(img.at(0x7E5000), 0x5A);
}

TEST(ShapeEntries, NullImageIsIgnoredAndAnImageIsBuilt) {
  QvFieldIrisBuild(nullptr, 0);
  QvFieldPolyWindowBuild(nullptr);
  QvFieldCircleTableBuild(nullptr, 0);
  QvFieldPolyTableBuild(nullptr);
  QvFieldPolyEdge(nullptr);
  QvFieldTableFill(nullptr, 0x7F, 0, 10);
  QvFieldBytesReplicate(nullptr, 0x7F, 0, 2, 10);
  QvDpWrite16(nullptr, 0x50, 1);
  EXPECT_EQ(QvDpRead16(nullptr, 0x50), 0);
  Image a, b;
  CircleSetup(a, 120, 100, 5);
  CircleSetup(b, 120, 100, 5);
  QvFieldIrisBuild(a.w, 0);
  QvFieldCircleTableBuild(b.w, 0);
  EXPECT_EQ(memcmp(a.w->bytes, b.w->bytes, kQvWramSize), 0);
  Image p, q;
  PolySetup(p, {10, 20, 10, 80, 100, 80, 100, 20});
  PolySetup(q, {10, 20, 10, 80, 100, 80, 100, 20});
  QvFieldPolyWindowBuild(p.w);
  QvFieldPolyTableBuild(q.w);
  EXPECT_EQ(memcmp(p.w->bytes, q.w->bytes, kQvWramSize), 0);
  EXPECT_EQ(Line(p, kPoly, 50), Edges(10, 100));
}

}  // namespace
