/*
 * Follows tilemap strips from the cell lookup to video memory. A cell's tile number and set bit
 * give the address of its four words; the row, column and layer builders put such words into the
 * staging area from $7E:C800 and keep a mark for each. The send functions then cut a strip into
 * runs of equal marks and pass them to the installed sink, with a kind that tells marked from
 * unmarked. A build needs the view, masks and bounds set first, a send also its lengths and
 * addresses. The last fixture tests rectangle copies between places in the map tables.
 */
#include "field/tilemap_strips.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "data/vram_sink.h"
#include "field/location_load.h"
#include "field/vm_port_state.h"
#include "field/wram.h"
#include "support/tilemap_fixture.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

class TilemapStrips : public testing::Test {
 protected:
  std::unique_ptr<QvWram, WramFree> wram{QvWramCreate()};
  // Members are initialised in the order they are declared, so this has to stay below the pointer
  // that owns the memory.
  QvWram* w = wram.get();

  void SetUp() override {
    memset(w->bytes, 0, sizeof w->bytes);
    // Marks, kind, load marks and sink live outside the memory image, so clearing the image alone
    // would let one test's state reach the next.
    QvFieldStripTestReset();
    QvVmPortStateTestReset();
    QvFieldMapLoadMarksReset();
    QvVramSinkInstall(nullptr);
    QvTestTilemapFill(w);
    // Masks of 63 wrap after 64 cells, and bounds of 64 put all of those cells inside the layer,
    // so no word is marked unless a test narrows the bounds.
    Masks(63, 63);
    for (int k = 0; k < 3; k++) Bounds(k, 64, 64);
  }
  void TearDown() override { QvFieldStripTestReset(); }

  // A mask is the layer's size in cells less one and is applied with a bitwise and, so it only
  // works for sizes that are powers of two.
  void Masks(uint8_t columns, uint8_t rows) {
    for (uint32_t k = 0; k < 3; k++) {
      QvWramWrite8(w, 0x7E1D1E + 2 * k, columns);
      QvWramWrite8(w, 0x7E1D1F + 2 * k, rows);
    }
  }
  // Bounds do not limit what is built. They only decide whether a cell's words get the mark.
  void Bounds(int k, uint8_t width, uint8_t height) {
    QvWramWrite8(w, 0x7E0BCB + 4 * uint32_t(k), width);
    QvWramWrite8(w, 0x7E0BCD + 4 * uint32_t(k), height);
  }
  // View set 0 ($1D0A-$1D10) or BG2's own (1).
  void View(int set, uint16_t left, uint16_t top) {
    const uint32_t v = set ? 0x7E1D12 : 0x7E1D0A;
    // The four words are left, right, top and bottom in units of 8 pixels. Right and bottom are
    // the first column and row beyond a view of 32 x 28.
    QvWramWrite16(w, v, left);
    QvWramWrite16(w, v + 2, uint16_t(left + 32));
    QvWramWrite16(w, v + 4, top);
    QvWramWrite16(w, v + 6, uint16_t(top + 28));
  }
  uint16_t Word(uint32_t addr) const { return QvWramRead16(w, 0x7E0000 + addr); }
  uint16_t Expect(int k, uint16_t x, uint16_t y, uint8_t cm = 63, uint8_t rm = 63) const {
    return QvTestTileWord(w, k, x, y, cm, rm);
  }
};

// ---- Descriptors ----

struct AddrsCase {
  // The counters word holds the ring column in its low byte and the ring row in its high byte:
  // $0305 is column 5, row 3.
  uint16_t counters, map;
  // Strips begin one step before the ring origin. For $0305 at $6000 the top row starts at column
  // 4: $6000 + 3 x 32 + 4 = $6064. 28 words (56 bytes) fit before the screen block ends, and the
  // other 6 go on at $6460 in the next block.
  uint16_t top[3], lengths[3], bottom[3], left[2], columnLengths[2], right[2];
  uint16_t scratch52, scratch62, scratch64, scratch6C, scratch5E;
};

// $1D5E starts at $0123: only the three-part row case writes it.
const AddrsCase kAddrs[] = {
    // Ring column 5, row 3: the row leaves the first screen block after 28 words.
    {0x0305, 0x6000, {0x6064, 0x6460, 0x6123}, {56, 12, 0}, {0x63E4, 0x67E0, 0x63C5}, {0x6045, 0x6005}, {60, 4},
     {0x6445, 0x6405}, 64, 5, 2, 28, 0x0123},
    // Column 31 first: one word, the whole other block, one word back at the start.
    {0x0020, 0x6800, {0x681F, 0x6C00, 0x6800}, {2, 64, 2}, {0x6B9F, 0x6F80, 0x6B80}, {0x6FE0, 0x6C00}, {2, 62},
     {0x6BE0, 0x6800}, 992, 32, 31, 1, 0x0000},
    // Column 63 first: the same from the second block.
    {0x1F00, 0x7000, {0x77FF, 0x73E0, 0x77E0}, {2, 64, 2}, {0x777F, 0x7360, 0x7760}, {0x73C0, 0x7000}, {4, 60},
     {0x77C0, 0x7400}, 960, 0, 30, 1, 2016},
    // A ring origin in the second block.
    {0x0A28, 0x6000, {0x6547, 0x6140, 0x6123}, {50, 18, 0}, {0x64C7, 0x60C0, 0x64A8}, {0x6528, 0x6408}, {46, 18},
     {0x6128, 0x6008}, 288, 40, 9, 25, 0x0123},
};

TEST_F(TilemapStrips, StripAddrsGivesEachCaseItsPartsAndScratch) {
  for (const AddrsCase& c : kAddrs) {
    SCOPED_TRACE(testing::Message() << "counters " << std::hex << c.counters);
    QvWramWrite16(w, 0x7E1D99, c.counters);
    QvWramWrite16(w, 0x7E1D7C, c.map);
    // A known value, so a case that is not meant to write $1D5E can be told from one that writes
    // zero.
    QvWramWrite16(w, 0x7E1D5E, 0x0123);
    QvFieldStripAddrs(w, 0x1D99, 0x1D7C, 0x1D9F, 0x1DDB, 0x1DA5, 0x1DAB, 0x1DE1, 0x1DAF);
    int sum = 0;
    for (uint32_t i = 0; i < 3; i++) {
      EXPECT_EQ(Word(0x1D9F + 2 * i), c.top[i]) << "top " << i;
      EXPECT_EQ(Word(0x1DDB + 2 * i), c.lengths[i]) << "length " << i;
      EXPECT_EQ(Word(0x1DA5 + 2 * i), c.bottom[i]) << "bottom " << i;
      sum += Word(0x1DDB + 2 * i);
    }
    EXPECT_EQ(sum, 68);  // 34 words either way
    for (uint32_t i = 0; i < 2; i++) {
      EXPECT_EQ(Word(0x1DAB + 2 * i), c.left[i]) << "left " << i;
      EXPECT_EQ(Word(0x1DE1 + 2 * i), c.columnLengths[i]) << "column length " << i;
      EXPECT_EQ(Word(0x1DAF + 2 * i), c.right[i]) << "right " << i;
    }
    EXPECT_EQ(Word(0x1D52), c.scratch52);
    EXPECT_EQ(Word(0x1D62), c.scratch62);
    EXPECT_EQ(Word(0x1D64), c.scratch64);
    EXPECT_EQ(Word(0x1D6C), c.scratch6C);
    EXPECT_EQ(Word(0x1D5E), c.scratch5E);
  }
}

// ---- Cells and words ----

TEST_F(TilemapStrips, CellAddressFollowsTheLayerAndTheSetBitOfThePropertyByte) {
  // The offset $0205 is row 2, column 5 in each table. Bit 0 of the property byte chooses the set
  // for BG1 and bit 1 the one for BG2; BG3 has a table of its own.
  QvWramWrite8(w, 0x7E3000 + 0x0205, 0x11);  // BG1 row 2 column 5
  QvWramWrite8(w, 0x7E3040 + 0x0205, 0x22);
  QvWramWrite8(w, 0x7E3080 + 0x0205, 0x33);
  QvWramWrite8(w, 0x7E30C0 + 0x0205, 0x02);  // BG2 from the second set, BG1 from the first
  EXPECT_EQ(QvFieldStripCell(w, 0, 2, 5, nullptr), 0xB000 + 8 * 0x11);
  // A cell takes 8 bytes and the second set starts 256 cells on: 8 x ($22 + 256) = $910, so the
  // address is $B910.
  EXPECT_EQ(QvFieldStripCell(w, 1, 2, 5, nullptr), 0xB000 + 8 * (0x22 + 256));
  EXPECT_EQ(QvFieldStripCell(w, 2, 2, 5, nullptr), 0xC000 + 8 * 0x33);
  QvWramWrite8(w, 0x7E30C0 + 0x0205, 0x01);
  EXPECT_EQ(QvFieldStripCell(w, 0, 2, 5, nullptr), 0xB000 + 8 * (0x11 + 256));
  EXPECT_EQ(QvFieldStripCell(w, 1, 2, 5, nullptr), 0xB000 + 8 * 0x22);
  // Neither 0 nor 1, so a lookup that leaves the mark unwritten would be noticed.
  uint8_t mark = 9;
  EXPECT_EQ(QvFieldStripCell(w, 3, 2, 5, &mark), 0);
  EXPECT_EQ(mark, 0);
  EXPECT_EQ(QvFieldStripCell(w, -1, 2, 5, nullptr), 0);
}

TEST_F(TilemapStrips, MarkIsSetOutsideTheBoundsUnlessTheLoadWroteTheCell) {
  // Width 20 and height 10 make column 19 and row 9 the last ones inside; column 20 or row 10 is
  // already outside.
  Bounds(0, 20, 10);
  uint8_t mark = 9;
  QvFieldStripCell(w, 0, 9, 19, &mark);
  EXPECT_EQ(mark, 0);
  QvFieldStripCell(w, 0, 9, 20, &mark);
  EXPECT_EQ(mark, 1);
  QvFieldStripCell(w, 0, 10, 3, &mark);
  EXPECT_EQ(mark, 1);
  // Load marks are kept per byte of the map tables, counted from $3000. BG2's byte for the same
  // cell lies 64 further on, so this mark clears BG1's cell only.
  QvFieldMapLoadMarks()[10 * 256 + 3] = 1;  // $3000 + row 10 column 3
  QvFieldStripCell(w, 0, 10, 3, &mark);
  EXPECT_EQ(mark, 0);
  Bounds(1, 20, 10);
  QvFieldStripCell(w, 1, 10, 3, &mark);  // BG2's byte of that cell was not loaded
  EXPECT_EQ(mark, 1);
  Bounds(1, 64, 64);
  QvFieldStripCell(w, 1, 10, 3, &mark);  // inside BG2's own bounds
  EXPECT_EQ(mark, 0);
}

TEST_F(TilemapStrips, StripWordStoresTheMarkAndItsComplementInTheChangeFlags) {
  QvWramWrite16(w, 0x7E4000, 0xBEEF);
  // Marks are indexed by word from $C800: ($C8FE - $C800) / 2 = $7F. The two words therefore test
  // the indexes on either side of $80.
  QvFieldStripBegin(0xC8FE);
  QvFieldStripMarkSet(1);
  QvFieldStripWord(w, 0x4000);
  QvFieldStripMarkSet(0);
  QvFieldStripWord(w, 0x4000);
  EXPECT_EQ(Word(0xC8FE), 0xBEEF);
  EXPECT_EQ(Word(0xC900), 0xBEEF);
  EXPECT_EQ(QvFieldStripCursor(), 0xC902);
  EXPECT_EQ(QvFieldStripMarks()[0x7F], 1);
  EXPECT_EQ(QvVmPortStateGet()->trackFlags[0x7F], 0);
  EXPECT_EQ(QvFieldStripMarks()[0x80], 0);
  EXPECT_EQ(QvVmPortStateGet()->trackFlags[0x80], 1);
  // Outside the staging area the word is stored without a mark.
  QvFieldStripBegin(0xE000);
  QvFieldStripMarkSet(1);
  QvFieldStripWord(w, 0x4000);
  EXPECT_EQ(Word(0xE000), 0xBEEF);
}

// ---- Row and column strips ----

TEST_F(TilemapStrips, RowStripOnAnOddColumnStartsWithTheRightWordAndClosesOnTheNextCell) {
  View(0, 10, 6);  // start column 9: the right half of cell 4
  // The third argument chooses the edge, 1 for top and 0 for bottom, and the fourth the view set.
  // One right word, the 17 whole cells 5-21 and the left word of cell 22 make 36 words.
  QvFieldStripRow(w, 0, 1, 0);
  // 36 words of consecutive columns: the closing word is cell 22's left word.
  for (int j = 0; j < 36; j++) ASSERT_EQ(Word(0xC800 + 2 * j), Expect(0, uint16_t(9 + j), 6)) << j;
  // The word behind the strip must stay zero. A transfer takes 34 words, so the builder already
  // goes two beyond what is sent.
  EXPECT_EQ(Word(0xC800 + 72), 0);
  EXPECT_EQ(Word(0x1D58), 9);
  EXPECT_EQ(Word(0x1D5A), 6);
  EXPECT_EQ(Word(0x1D5C), 0);
  EXPECT_EQ(Word(0x1D52), (4 + 18) & 63);
  EXPECT_EQ(Word(0x1D54), 3);
  // A build also sets the layer's bit in the pending byte of its edge: $1D79 for the top row,
  // $1D78 for the bottom one.
  EXPECT_EQ(QvWramRead8(w, 0x7E1D79), 0x01);
  EXPECT_EQ(QvWramRead8(w, 0x7E1D78), 0x00);
}

TEST_F(TilemapStrips, RowStripOfBg3OnAnOddColumnBuildsAllEighteenCellsAfterTheFirstWord) {
  View(0, 10, 7);
  QvFieldStripRow(w, 2, 0, 0);  // bottom row 35: the cells' bottom words
  // One right word and 18 cells of two words make 37, one more than BG1 gets from the same left
  // edge.
  for (int j = 0; j < 37; j++) ASSERT_EQ(Word(0xD800 + 2 * j), Expect(2, uint16_t(9 + j), 35)) << j;
  EXPECT_EQ(Word(0xD800 + 74), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E1D78), 0x04);
}

TEST_F(TilemapStrips, RowStripOnAnEvenColumnIsEighteenWholeCells) {
  // Only the second view set is filled in. Its left edge 11 makes the strip start at column 10, an
  // even one, so no half cell is needed at either end.
  View(1, 11, 4);
  QvFieldStripRow(w, 1, 1, 1);  // BG2 from its own view set
  for (int j = 0; j < 36; j++) ASSERT_EQ(Word(0xD000 + 2 * j), Expect(1, uint16_t(10 + j), 4)) << j;
  EXPECT_EQ(Word(0xD000 + 72), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E1D79), 0x02);
}

TEST_F(TilemapStrips, ColumnStripTakesFifteenCellsFromTheRowAboveTheView) {
  View(0, 10, 6);  // start row 5: the bottom word of cell row 2 first
  // For columns a third argument of 0 means the right edge, 10 + 32 = 42, and 1 the left. One
  // bottom word and 15 cells of two words make 31.
  QvFieldStripColumn(w, 0, 0, 0);  // right column 42
  for (int i = 0; i < 31; i++) ASSERT_EQ(Word(0xC880 + 2 * i), Expect(0, 42, uint16_t(5 + i))) << i;
  // The 32nd word is not built when the start row is odd, and from an even row the 31st is missing
  // too. A full column transfer still sends whatever the buffer holds there.
  EXPECT_EQ(Word(0xC880 + 62), 0);
  EXPECT_EQ(Word(0x1D58), 42);
  EXPECT_EQ(Word(0x1D5A), 5);
  EXPECT_EQ(Word(0x1D5C), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E1D7A), 0x01);

  View(0, 11, 9);  // even start row: 30 words
  QvFieldStripColumn(w, 2, 1, 0);
  for (int i = 0; i < 30; i++) ASSERT_EQ(Word(0xD880 + 2 * i), Expect(2, 11, uint16_t(8 + i))) << i;
  EXPECT_EQ(Word(0xD880 + 60), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E1D7B), 0x04);
}

TEST_F(TilemapStrips, StripsWrapAtTheColumnAndRowMasks) {
  for (uint8_t mask : {uint8_t(15), uint8_t(31), uint8_t(63)}) {
    SCOPED_TRACE(testing::Message() << "mask " << int(mask));
    // With mask 15 the row strip starts at 8-pixel column 27, in cell 13. Its word 5 is column 32,
    // cell 16, which wraps to cell 0. The column strip starts at row 29 and wraps at its word 3.
    Masks(mask, mask);
    // A row strip from column 2 x mask - 3: it passes the mask's last column.
    View(0, uint16_t(2 * mask - 2), uint16_t(2 * mask + 1));
    QvFieldStripRow(w, 0, 1, 0);
    for (int j = 0; j < 35; j++)
      ASSERT_EQ(Word(0xC800 + 2 * j), Expect(0, uint16_t(2 * mask - 3 + j), uint16_t(2 * mask + 1), mask, mask)) << j;
    // A column strip from row 2 x mask - 1: it passes the last row.
    View(0, 7, uint16_t(2 * mask));
    QvFieldStripColumn(w, 1, 1, 0);
    for (int i = 0; i < 31; i++)
      ASSERT_EQ(Word(0xD080 + 2 * i), Expect(1, 7, uint16_t(2 * mask - 1 + i), mask, mask)) << i;
    EXPECT_LE(Word(0x1D52), mask);
    EXPECT_LE(Word(0x1D54), mask);
  }
}

TEST_F(TilemapStrips, LeftColumnZeroStartsTheRowStripAtTheMasksLastColumn) {
  Masks(31, 31);
  View(0, 0, 2);
  // One column left of 0 is $FFFF in 16 bits. Halved and masked with 31 it is cell 31, and its low
  // bit picks the right word, just as column 63 does.
  QvFieldStripRow(w, 0, 1, 0);  // $1D58 = $FFFF
  EXPECT_EQ(Word(0x1D58), 0xFFFF);
  EXPECT_EQ(Word(0xC800), Expect(0, 63, 2, 31, 31));  // right word of cell 31
  EXPECT_EQ(Word(0xC802), Expect(0, 0, 2, 31, 31));
}

// A layer number out of range must not be used to work out an address: the staging area of all
// three layers stays zero, no transfer is flagged and the layer build reports 0 bytes.
TEST_F(TilemapStrips, LayerOutsideZeroToTwoBuildsNothing) {
  View(0, 10, 6);
  QvFieldStripRow(w, 3, 1, 0);
  QvFieldStripColumn(w, -1, 1, 0);
  QvFieldStripRowCells(w, 5);
  QvFieldStripColumnCells(w, 5);
  EXPECT_EQ(QvFieldLayerBuild(w, 3), 0);
  for (uint32_t a = 0xC800; a < 0xE000; a += 2) ASSERT_EQ(Word(a), 0) << std::hex << a;
  for (uint32_t a = 0x1D78; a <= 0x1D7B; a++) EXPECT_EQ(QvWramRead8(w, 0x7E0000 + a), 0);
}

// ---- Layer builds ----

TEST_F(TilemapStrips, ScrollingLayerBuildsThirtyTwoRowsFromTheViewsCorner) {
  View(0, 21, 9);  // odd corner: every row starts on a right word
  // Filled beforehand so that the zero expected after the build shows it was really written.
  QvWramWrite16(w, 0x7E1D5E, 0x7777);
  EXPECT_EQ(QvFieldLayerBuild(w, 0), 2048);
  for (int i = 0; i < 32; i++)
    for (int j = 0; j < 32; j++)
      ASSERT_EQ(Word(0xC800 + 64 * i + 2 * j), Expect(0, uint16_t(21 + j), uint16_t(9 + i))) << i << "," << j;
  EXPECT_EQ(Word(0xD000), 0);
  EXPECT_EQ(Word(0x1D5E), 0);
  EXPECT_EQ(Word(0x1D5A), 9 + 31);
  EXPECT_EQ(Word(0x1D5C), 0);
}

TEST_F(TilemapStrips, Bg3BuildOnAnOddCornerKeepsEachRowInItsOwnSixtyFourBytes) {
  // An odd left edge gives a first half cell, and one word plus whole cells never makes exactly
  // 32. Without a fixed start every 64 bytes the rows would drift apart down the tilemap.
  View(0, 3, 0);
  EXPECT_EQ(QvFieldLayerBuild(w, 2), 2048);
  for (int i = 0; i < 32; i++)
    for (int j = 0; j < 32; j++)
      ASSERT_EQ(Word(0xC800 + 64 * i + 2 * j), Expect(2, uint16_t(3 + j), uint16_t(i))) << i << "," << j;
}

struct FixedCase {
  int layer;
  uint8_t width, height;
  uint16_t secondColumn, secondRow;  // where rows 32-63 of the build come from
  // The address of the mode byte that the build is expected to move from 1 to 2, which happens
  // only for the tall layers.
  uint32_t tallFlag;                 // 0: none set
};

const FixedCase kFixed[] = {
    {1, 32, 16, 32, 0, 0},        // wide BG2: the second screen block
    {2, 16, 16, 0, 0, 0},         // 16 x 16 BG3: the first block again
    {1, 16, 32, 0, 32, 0x7E1D85}, // tall BG2: rows 32-63
    {2, 16, 32, 0, 32, 0x7E1D86},
};

TEST_F(TilemapStrips, FixedLayerBuildsBothHalvesByItsFillModes) {
  for (const FixedCase& c : kFixed) {
    SCOPED_TRACE(testing::Message() << "layer " << c.layer << " " << int(c.width) << "x" << int(c.height));
    // Clears both halves, 2 x 2,048 bytes, so words left by the case before cannot pass for this
    // one's.
    memset(w->bytes + 0xC800, 0, 0x1000);
    QvWramWrite8(w, 0x7E1D85, 1);
    QvWramWrite8(w, 0x7E1D86, 1);
    // One bit a layer marks it as fixed. The whole byte is written, so the layer of the previous
    // case scrolls again.
    QvWramWrite8(w, 0x7E1D35, uint8_t(1u << c.layer));
    Bounds(c.layer, c.width, c.height);
    View(0, 9, 9);  // not used by a fixed layer
    EXPECT_EQ(QvFieldLayerBuild(w, c.layer), 4096);
    for (int i = 0; i < 32; i++)
      for (int j = 0; j < 32; j++) {
        ASSERT_EQ(Word(0xC800 + 64 * i + 2 * j), Expect(c.layer, uint16_t(j), uint16_t(i))) << i << "," << j;
        ASSERT_EQ(Word(0xD000 + 64 * i + 2 * j),
                  Expect(c.layer, uint16_t(c.secondColumn + j), uint16_t(c.secondRow + i)))
            << i << "," << j;
      }
    EXPECT_EQ(QvWramRead8(w, 0x7E1D85), c.tallFlag == 0x7E1D85 ? 2 : 1);
    EXPECT_EQ(QvWramRead8(w, 0x7E1D86), c.tallFlag == 0x7E1D86 ? 2 : 1);
  }
}

TEST_F(TilemapStrips, HalfSpeedBg2BuildsItsOwnViewRowsOnly) {
  QvWramWrite8(w, 0x7E0BC9, 0x80);
  View(1, 6, 4);
  // Replaces the bottom row that View has set. The last row counts as part of the build: 4 to 13
  // is 10 rows, or 640 bytes.
  QvWramWrite16(w, 0x7E1D18, 13);  // rows 4-13
  EXPECT_EQ(QvFieldLayerBuild(w, 1), 2048);
  for (int i = 0; i < 10; i++)
    for (int j = 0; j < 32; j++)
      ASSERT_EQ(Word(0xC800 + 64 * i + 2 * j), Expect(1, uint16_t(6 + j), uint16_t(4 + i))) << i << "," << j;
  EXPECT_EQ(Word(0xC800 + 640), 0);

  // A bottom row far below the top builds no more than the 32 rows sent.
  memset(w->bytes + 0xC800, 0, 0x1800);
  // From row 4 this would ask for more than 65,000 rows. The build has to stop after 32, or it
  // would run through the rest of the bank.
  QvWramWrite16(w, 0x7E1D18, 0xFFFF);
  EXPECT_EQ(QvFieldLayerBuild(w, 1), 2048);
  EXPECT_EQ(Word(0xC800 + 2047 - 1), Expect(1, 6 + 31, 4 + 31));
  EXPECT_EQ(Word(0xD000), 0);
  // And a bottom row above the top none.
  memset(w->bytes + 0xC800, 0, 0x1800);
  QvWramWrite16(w, 0x7E1D18, 3);
  // The returned size is the length to send and not the number of rows built, so it is 2,048 even
  // when no row was written.
  EXPECT_EQ(QvFieldLayerBuild(w, 1), 2048);
  EXPECT_EQ(Word(0xC800), 0);
}

// ---- Sends ----

TEST_F(TilemapStrips, SendSplitsTheStripIntoRunsOfEqualMarks) {
  QvTestStripSink sink;
  Bounds(0, 20, 64);  // columns 20 on lie outside BG1
  // The load mark makes cell 22 count as inside again, which splits the outside cells into two
  // runs.
  QvFieldMapLoadMarks()[6 * 256 + 22] = 1;  // except cell 22 of row 6, which the load wrote
  View(0, 34, 12);
  QvFieldStripRow(w, 0, 1, 0);  // 8-px columns 33-68: cells 16-34 of row 6
  for (int j = 0; j < 36; j++) {
    const int cell = (33 + j) / 2;
    const uint8_t want = cell >= 20 && cell != 22 ? 1 : 0;
    ASSERT_EQ(QvFieldStripMarks()[j], want) << j;
    ASSERT_EQ(QvVmPortStateGet()->trackFlags[j], want ^ 1) << j;
  }
  // 68 bytes are the 34 words of a row edge. The strip holds 36, and the last two must not be
  // sent.
  QvFieldStripSend(w, 0x6100, 0xC800, 68);
  struct Run {
    uint32_t word;
    size_t words;
    int32_t kind;
  };
  // Words 0-6 cells 16-19, 7-10 cells 20-21, 11-12 cell 22, 13-33 the rest.
  const Run want[] = {{0x6100, 7, 1}, {0x6107, 4, 2}, {0x610B, 2, 1}, {0x610D, 21, 2}};
  ASSERT_EQ(sink.writes.size(), 4u);
  for (size_t r = 0; r < 4; r++) {
    EXPECT_EQ(sink.writes[r].word, want[r].word) << r;
    EXPECT_EQ(sink.writes[r].bytes.size(), 2 * want[r].words) << r;
    EXPECT_EQ(sink.writes[r].kind, want[r].kind) << r;
  }
  // The last run starts at word 13 of the strip, which is byte 26.
  EXPECT_EQ(sink.writes[3].bytes[0], Word(0xC800 + 26) & 0xFF);
  EXPECT_EQ(QvFieldStripKind(), kQvStripKindPlain);
}

TEST_F(TilemapStrips, NothingIsSentWithoutAnInstalledSink) {
  View(0, 10, 6);
  QvFieldStripRow(w, 0, 1, 0);
  // Lengths and addresses are valid, so the missing sink is the only reason for nothing to be
  // sent. The bytes checked below start at $C000, twice the word address $6000.
  QvWramWrite16(w, 0x7E1DDB, 68);
  QvWramWrite16(w, 0x7E1DE1, 64);
  QvWramWrite16(w, 0x7E1D9F, 0x6000);
  QvWramWrite16(w, 0x7E1DAB, 0x6000);
  EXPECT_EQ(QvFieldStripSinkInstalled(), 0);
  QvFieldStripSend(w, 0x6000, 0xC800, 68);
  QvFieldStripSendRow(w, 0xC800, 0, 0x1DDB, 0x1D9F);
  QvFieldStripSendColumn(w, 0xC880, 0, 0x1DE1, 0x1DAB);
  for (uint32_t i = 0; i < 0x200; i++) ASSERT_EQ(QvVramPlainGet()->bytes[0xC000 + i], 0) << i;
  EXPECT_EQ(QvFieldStripKind(), kQvStripKindNone);
}

TEST_F(TilemapStrips, SendRowTakesEachPartFromBehindThePartsBeforeIt) {
  QvTestStripSink sink;
  for (uint32_t i = 0; i < 34; i++) QvWramWrite16(w, 0x7ED000 + 2 * i, 0x100 + i);
  const uint16_t lengths[3] = {2, 64, 2}, addresses[3] = {0x681F, 0x6C00, 0x6800};
  for (uint32_t i = 0; i < 3; i++) {
    QvWramWrite16(w, 0x7E1DE5 + 2 * i, lengths[i]);
    QvWramWrite16(w, 0x7E1DB3 + 2 * i, addresses[i]);
  }
  // The offset $800 moves from BG1's strip to BG2's at $D000. The parts lie end to end: the second
  // starts at byte 2 with the value $101, the third at byte 66 with $121.
  QvFieldStripSendRow(w, 0xC800, 0x800, 0x1DE5, 0x1DB3);
  ASSERT_EQ(sink.writes.size(), 3u);
  EXPECT_EQ(sink.writes[0].word, 0x681Fu);
  EXPECT_EQ(sink.writes[0].bytes, (std::vector<uint8_t>{0x00, 0x01}));
  EXPECT_EQ(sink.writes[1].word, 0x6C00u);
  EXPECT_EQ(sink.writes[1].bytes.size(), 64u);
  EXPECT_EQ(sink.writes[1].bytes[0], 0x01);
  EXPECT_EQ(sink.writes[1].bytes[62], 0x20);
  EXPECT_EQ(sink.writes[2].word, 0x6800u);
  EXPECT_EQ(sink.writes[2].bytes, (std::vector<uint8_t>{0x21, 0x01}));
}

TEST_F(TilemapStrips, SendColumnGoesDownTheTilemapWordByWordWithEachWordsKind) {
  QvTestStripSink sink;
  Bounds(2, 64, 10);  // cell rows 10 on lie outside BG3
  View(0, 4, 16);     // start row 15: cell row 7 on
  QvFieldStripColumn(w, 2, 1, 0);
  // The lengths are in bytes. The column starts in tilemap row 2 at $7044, so 30 words reach row
  // 31 and the last two go on at the top of the same column, $7004.
  QvWramWrite16(w, 0x7E1DF5, 2 * 30);
  QvWramWrite16(w, 0x7E1DF7, 2 * 2);
  QvWramWrite16(w, 0x7E1DD3, 0x7044);
  QvWramWrite16(w, 0x7E1DD5, 0x7004);
  QvFieldStripSendColumn(w, 0xC880, 0x1000, 0x1DF5, 0x1DD3);
  // Neighbours in a column are 32 words apart in video memory, so each word is a write of its own.
  ASSERT_EQ(sink.writes.size(), 32u);
  for (uint32_t i = 0; i < 32; i++) {
    const QvTestStripWrite& wr = sink.writes[i];
    EXPECT_EQ(wr.word, i < 30 ? 0x7044 + 32 * i : 0x7004 + 32 * (i - 30)) << i;
    ASSERT_EQ(wr.bytes.size(), 2u);
    EXPECT_EQ(wr.bytes[0] | wr.bytes[1] << 8, Word(0xD880 + 2 * i)) << i;
    // The strip starts at 8-pixel row 15, so cell row 10, the first outside the bounds, is reached
    // at word 5.
    const int row = (15 + int(i)) / 2;
    // Words 31 (never built this time) keep the mark of whatever was there.
    if (i < 31) {
      EXPECT_EQ(wr.kind, row >= 10 ? 2 : 1) << i;
    }
  }
  EXPECT_EQ(QvFieldStripKind(), kQvStripKindPlain);
}

TEST_F(TilemapStrips, KindHookFollowsEveryChangeAndTheStateBlockRoundTrips) {
  std::vector<int32_t> seen;
  const QvFieldStripKindHook hook{&seen, [](void* u, int32_t k) { static_cast<std::vector<int32_t>*>(u)->push_back(k); }};
  QvFieldStripKindHookSet(&hook);
  QvTestStripSink sink;
  QvFieldStripBegin(0xC800);
  QvFieldStripMarkSet(0);
  QvFieldStripWord(w, 0x4000);
  QvFieldStripMarkSet(1);
  QvFieldStripWord(w, 0x4000);
  // One unmarked and one marked word make two runs. The hook sees kind 1, then 2, then the return
  // to 1 after the send.
  QvFieldStripSend(w, 0x6000, 0xC800, 4);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 1}));

  // With no buffer the call only reports the size: a byte for each mark and four for the kind. The
  // last argument is 1 to save and 0 to restore.
  const int32_t size = QvFieldStripStateBlock(nullptr, 1);
  EXPECT_EQ(size, kQvStripMarkWords + 4);
  std::vector<uint8_t> saved(size_t(size), 0);
  QvFieldStripStateBlock(saved.data(), 1);
  QvFieldStripKindSet(0);
  // Overwrites the mark of word 1 after saving, so the restore below has something to bring back.
  QvFieldStripBegin(0xC802);
  QvFieldStripMarkSet(0);
  QvFieldStripWord(w, 0x4000);
  EXPECT_EQ(QvFieldStripMarks()[1], 0);
  QvFieldStripStateBlock(saved.data(), 0);
  EXPECT_EQ(QvFieldStripMarks()[1], 1);
  EXPECT_EQ(QvFieldStripKind(), kQvStripKindPlain);
}

TEST_F(TilemapStrips, RestoringTheStateBlockTellsTheRendererTheRestoredKind) {
  std::vector<int32_t> seen;
  const QvFieldStripKindHook hook{&seen, [](void* u, int32_t k) { static_cast<std::vector<int32_t>*>(u)->push_back(k); }};
  QvFieldStripKindHookSet(&hook);
  QvFieldStripKindSet(kQvStripKindMarked);
  std::vector<uint8_t> saved(size_t(QvFieldStripStateBlock(nullptr, 1)), 0);
  QvFieldStripStateBlock(saved.data(), 1);
  // Moves the kind away from the saved one. The hook's last call can then only match if the
  // restore itself reports the kind.
  QvFieldStripKindSet(kQvStripKindNone);
  QvFieldStripStateBlock(saved.data(), 0);
  EXPECT_EQ(QvFieldStripKind(), kQvStripKindMarked);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), kQvStripKindMarked);
}

// ---- Region copies ----

struct RegionCase {
  uint8_t mask;
  uint32_t base;
};

const RegionCase kRegions[] = {
    {0x01, 0x7E3000}, {0x02, 0x7E3040}, {0x04, 0x7E3080}, {0x08, 0x7E30C0}, {0x10, 0x7E7000}, {0x20, 0x7E7040},
};

class TilemapRegions : public TilemapStrips {
 protected:
  void SetUp() override {
    // The base SetUp must run first, because it clears the whole memory and would wipe the
    // patterns written below.
    TilemapStrips::SetUp();
    // Every table of every row gets bytes that name table, row and column.
    for (uint32_t r = 0; r < 64; r++)
      for (uint32_t c = 0; c < 256; c++) {
        QvWramWrite8(w, 0x7E3000 + 256 * r + c, uint8_t(r * 7 + c));
        QvWramWrite8(w, 0x7E7000 + 256 * r + c, uint8_t(r * 11 + c + 0x80));
      }
    memcpy(before, w->bytes, sizeof before);
  }
  void Rect(uint8_t c0, uint8_t r0, uint8_t c1, uint8_t r1, uint8_t tc, uint8_t tr, uint8_t mask) {
    const uint8_t v[7] = {c0, r0, c1, r1, tc, tr, mask};
    for (uint32_t i = 0; i < 7; i++) QvWramWrite8(w, 0x7E013E + i, v[i]);
    // The snapshot is taken after the parameters are written, so a later comparison shows only
    // what the copy itself changed.
    memcpy(before, w->bytes, sizeof before);
  }
  uint8_t Before(uint32_t addr) const { return before[addr - 0x7E0000]; }
  // Covers both banks, $7E and $7F, so writes that leave the first bank can be found as well.
  uint8_t before[0x20000];
};

TEST_F(TilemapRegions, EachMaskBitCopiesTheRectangleWithinItsOwnTable) {
  for (const RegionCase& c : kRegions) {
    SCOPED_TRACE(testing::Message() << "mask " << int(c.mask));
    SetUp();
    // $01DB and $01DD keep the last index and not the size: 6 - 3 = 3 for four columns and 5 - 4 =
    // 1 for two rows.
    Rect(3, 4, 6, 5, 40, 10, c.mask);  // 4 x 2 cells to (40, 10)
    QvFieldRegionCopy(w);
    for (uint32_t i = 0; i < 2; i++)
      for (uint32_t j = 0; j < 4; j++)
        ASSERT_EQ(QvWramRead8(w, c.base + 256 * (10 + i) + 40 + j), Before(c.base + 256 * (4 + i) + 3 + j)) << i << j;
    // Nothing else of the maps changed.
    int changed = 0;
    for (uint32_t a = 0x7E3000; a < 0x7EB000; a++) changed += QvWramRead8(w, a) != Before(a);
    EXPECT_LE(changed, 8);
    EXPECT_EQ(QvWramRead16(w, 0x7E01F0), c.base & 0xFFFF);
    EXPECT_EQ(QvWramRead16(w, 0x7E01DB), 3);
    EXPECT_EQ(QvWramRead16(w, 0x7E01DD), 1);
  }
}

TEST_F(TilemapRegions, MergeBitsCarryOnlyTheirPropertyBit) {
  struct Merge {
    uint8_t mask, keep;
  };
  for (Merge m : {Merge{0x40, 0x01}, Merge{0x80, 0x02}, Merge{0xC0, 0x03}}) {
    SCOPED_TRACE(testing::Message() << "mask " << int(m.mask));
    SetUp();
    Rect(0, 0, 2, 1, 10, 20, m.mask);
    QvFieldRegionCopy(w);
    for (uint32_t i = 0; i < 2; i++)
      for (uint32_t j = 0; j < 3; j++) {
        const uint32_t to = 0x7E30C0 + 256 * (20 + i) + 10 + j;
        const uint8_t src = Before(0x7E30C0 + 256 * i + j);
        // Only the kept bits come from the source. With both bits, the first cell's source $C0 and
        // target $56 give $54.
        ASSERT_EQ(QvWramRead8(w, to), (src & m.keep) | (Before(to) & ~m.keep)) << i << j;
      }
    // The layer maps themselves are not copied.
    EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 256 * 20 + 10), Before(0x7E3000 + 256 * 20 + 10));
    EXPECT_EQ(QvWramRead16(w, 0x7E01F0), 0);
  }
}

TEST_F(TilemapRegions, MergeTakesKeepAndClearAsTheyAreGiven) {
  Rect(3, 0, 3, 0, 5, 5, 0);  // source $C3, target $FA
  // The first mask selects bits of the source, the second those of the target that stay: ($C3 &
  // $0F) with nothing of the target is $03. The next call takes nothing from the source and leaves
  // $03 & $01 = $01.
  QvFieldRegionMerge(w, 0x0F, 0x00);
  EXPECT_EQ(QvWramRead8(w, 0x7E30C0 + 256 * 5 + 5), 0x03);
  QvFieldRegionMerge(w, 0x00, 0x01);
  EXPECT_EQ(QvWramRead8(w, 0x7E30C0 + 256 * 5 + 5), 0x01);
}

TEST_F(TilemapRegions, AZeroMaskCopiesNothing) {
  Rect(0, 0, 5, 5, 10, 10, 0);
  QvWramWrite16(w, 0x7E01DB, 0xAAAA);
  // Taken again because Rect's snapshot is older than the scratch value. A zero mask must leave
  // even the copy's scratch words alone.
  memcpy(before, w->bytes, sizeof before);
  QvFieldRegionCopy(w);
  EXPECT_EQ(memcmp(before, w->bytes, sizeof before), 0);
}

TEST_F(TilemapRegions, OverlappingCopyRunsRowByRowFromTheTop) {
  // Source and target overlap. Row 3 is overwritten with row 2 before it is read as a source, so
  // all three target rows end up as copies of row 2.
  Rect(8, 2, 9, 4, 8, 3, 0x01);  // rows 2-4 one row down
  QvFieldRegionCopy(w);
  for (uint32_t r = 3; r <= 5; r++)
    for (uint32_t c = 8; c <= 9; c++) EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 256 * r + c), Before(0x7E3000 + 512 + c));
}

TEST_F(TilemapRegions, RectanglePastTheMapStaysInsideBankSevenE) {
  // Columns 62-65 run into the next table's row, as the game's addresses do.
  Rect(62, 0, 65, 0, 62, 1, 0x01);
  // Columns 64 and 65 are not cut off: they read and write the first two cells of BG2 in the same
  // rows.
  QvFieldRegionCopy(w);
  for (uint32_t j = 0; j < 4; j++) EXPECT_EQ(QvWramRead8(w, 0x7E3100 + 62 + j), Before(0x7E3000 + 62 + j));
  // Target rows past 255 wrap at 16 bits inside bank $7E, never into $7F.
  SetUp();
  Rect(0, 0, 1, 1, 0, 0xD0, 0x20);  // $7040 + $D000 = $4040 and $4140
  QvFieldRegionCopy(w);
  EXPECT_EQ(QvWramRead8(w, 0x7E4040), Before(0x7E7040));
  EXPECT_EQ(QvWramRead8(w, 0x7E4141), Before(0x7E7141));
  // Looks at one byte in every 256 of bank $7F, enough to notice a target address that ran on
  // instead of wrapping.
  for (uint32_t a = 0x7F0000; a < 0x800000; a += 0x100) ASSERT_EQ(QvWramRead8(w, a), Before(a));
}

TEST_F(TilemapRegions, LastBeforeFirstIsAnEmptyRectangle) {
  Rect(10, 0, 5, 3, 20, 20, 0xFF);
  QvFieldRegionCopy(w);
  // 5 - 10 is kept as $FFFB. It has to be taken as negative, since as an unsigned width it would
  // copy nearly a whole bank.
  EXPECT_EQ(QvWramRead16(w, 0x7E01DB), uint16_t(5 - 10));
  // The copy may write its three scratch words even for an empty rectangle. Putting the old values
  // back lets one comparison cover all the other memory.
  QvWramWrite16(w, 0x7E01DB, Before(0x7E01DB) | Before(0x7E01DC) << 8);
  QvWramWrite16(w, 0x7E01DD, Before(0x7E01DD) | Before(0x7E01DE) << 8);
  QvWramWrite16(w, 0x7E01F0, Before(0x7E01F0) | Before(0x7E01F1) << 8);
  EXPECT_EQ(memcmp(before, w->bytes, sizeof before), 0);
}

}  // namespace
