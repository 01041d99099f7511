// The scroll channels by line, the base scroll, the mosaic tables and their
// application, and the line-table swap of a reload frame.
#include "battle/effect_layers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/scroll_lines.h"
#include "support/line_effect_rig.h"

namespace {

void Word(QvLineEffectRig& r, uint16_t at, uint16_t v) { r.Bytes(at, {uint8_t(v), uint8_t(v >> 8)}); }

// A repeating entry transfers every line; a plain one once and keeps it.
TEST(HdmaLines, RepeatingEntryReadsEveryLinePlainEntryOnce) {
  struct Case {
    uint8_t count;
    int16_t want[3];
  } cases[] = {{0x83, {1, 2, 3}}, {0x03, {1, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    QvLineEffectRig r;
    r.Table(0xC894, {{c.count, 0xBC89}});
    for (uint16_t k = 0; k < 3; k++) Word(r, uint16_t(0xBC89 + 4 * k), uint16_t(k + 1));
    int16_t offsets[5][4];
    uint8_t kinds[5];
    memset(offsets, 0x55, sizeof offsets);
    QvBfxHdmaLines(r.w.get(), 5, offsets, kinds);
    for (int32_t line = 0; line < 3; line++) {
      EXPECT_EQ(offsets[line][0], c.want[line]) << line;
      EXPECT_EQ(kinds[line], 1) << line;
    }
    // The channel ends after its entry: the last value stays.
    EXPECT_EQ(offsets[4][0], c.want[2]);
    EXPECT_EQ(offsets[4][2], 0);  // the BG2 channel is off
  }
}

// More lines than a frame has leave the outputs alone.
TEST(HdmaLines, MoreThan256LinesWriteNothing) {
  QvLineEffectRig r;
  r.Table(0xC894, {{0x7F, 0xBC89}, {0x7F, 0xBC89}, {0x7F, 0xBC89}});
  Word(r, 0xBC89, 9);
  static int16_t offsets[300][4];
  static uint8_t kinds[300];
  memset(offsets, 0x55, sizeof offsets);
  QvBfxHdmaLines(r.w.get(), 257, offsets, kinds);
  EXPECT_EQ(offsets[0][0], 0x5555);
  QvBfxHdmaLines(r.w.get(), 256, offsets, kinds);
  EXPECT_EQ(offsets[255][0], 9);
  EXPECT_EQ(offsets[256][0], 0x5555);
  uint8_t sizes[300];
  int16_t rows[300];
  sizes[0] = 0;
  EXPECT_EQ(QvBfxPixelIndexSetup(r.w.get(), 257, sizes, rows), 0);
  EXPECT_EQ(sizes[0], 0);
}

// Offsets are taken against the base scroll and wrapped to -512..511; y
// keeps two bits of its high byte.
TEST(HdmaLines, OffsetsWrapAgainstTheBaseScroll) {
  QvLineEffectRig r;
  Word(r, 0x2C70, 0x0010), Word(r, 0x2C72, 0x0005), Word(r, 0x2C74, 0x3F0), Word(r, 0x2C76, 0);
  r.Table(0xC894, {{1, 0xBD00}});
  r.Bytes(0xBD00, {0x08, 0x00, 0x06, 0xFC});  // x 8, y 0x006 (high byte bits 0-1 only)
  r.Table(0xC8C1, {{1, 0xBD09}});
  r.Bytes(0xBD09, {0x10, 0x00, 0xFF, 0x03});  // x $010, y $3FF
  int16_t offsets[1][4];
  uint8_t kinds[1];
  QvBfxHdmaLines(r.w.get(), 1, offsets, kinds);
  EXPECT_EQ(offsets[0][0], -8);
  EXPECT_EQ(offsets[0][1], 1);
  EXPECT_EQ(offsets[0][2], 32);  // $010 - $3F0 wraps forward
  EXPECT_EQ(offsets[0][3], -1);
  EXPECT_EQ(kinds[0], 3);
}

// The base scroll the effect system kept for this image, else none.
TEST(ScrollBase, HeldOnlyForTheImageThatKeptIt) {
  QvLineEffectRig r, other;
  Word(r, 0x2C70, 0x123);
  QvBfxScrollBaseKeep(r.w.get());
  const uint8_t* base = QvBfxScrollBase(r.w.get());
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base[0] | base[1] << 8, 0x123);
  EXPECT_EQ(QvBfxScrollBase(other.w.get()), nullptr);
  EXPECT_EQ(QvBfxScrollBase(nullptr), nullptr);
  // The held value wins over a later change of the work RAM.
  Word(r, 0x2C70, 0x100);
  r.Table(0xC894, {{1, 0xBD00}});
  Word(r, 0xBD00, 0x123);
  int16_t offsets[1][4];
  QvBfxHdmaLines(r.w.get(), 1, offsets, nullptr);
  EXPECT_EQ(offsets[0][0], 0);
}

// $30 has no layer bits: no mosaic; $31 blocks of 4 on BG1.
TEST(PixelIndexSetup, MosaicNeedsALayerBitAndSizesBlocksByTheHighNibble) {
  struct Case {
    uint8_t value;
    int32_t count, size;
  } cases[] = {{0x30, 0, 1}, {0x31, 10, 4}, {0x0F, 0, 1}, {0xF2, 10, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    QvLineEffectRig r;
    r.Table(0xC975, {{10, 0xB000}, {10, 0xB002}});
    r.Bytes(0xB000, {0x01, c.value, 0x01, 0x00});
    uint8_t sizes[20];
    int16_t rows[20];
    EXPECT_EQ(QvBfxPixelIndexSetup(r.w.get(), 20, sizes, rows), c.count);
    EXPECT_EQ(sizes[3], c.size);
    EXPECT_EQ(sizes[15], 1);
    EXPECT_EQ(rows[15], 15);
  }
  uint8_t sizes[4];
  int16_t rows[4];
  EXPECT_EQ(QvBfxPixelIndexSetup(nullptr, 4, sizes, rows), 0);
  EXPECT_EQ(sizes[2], 1);
  EXPECT_EQ(rows[2], 2);
}

// A region starting at line e with size 4: e to e + 2 repeat row e - 1,
// e + 3 to e + 6 row e + 3.
TEST(PixelIndexSetup, RegionRowsRepeatFromTheRegionsStart) {
  QvLineEffectRig r;
  r.Table(0xC975, {{20, 0xB000}, {20, 0xB002}});
  r.Bytes(0xB000, {0x01, 0x00, 0x01, 0x31});
  uint8_t sizes[40];
  int16_t rows[40];
  QvBfxPixelIndexSetup(r.w.get(), 40, sizes, rows);
  const int32_t e = 20;
  for (int32_t l = e; l <= e + 2; l++) EXPECT_EQ(rows[l], e - 1) << l;
  for (int32_t l = e + 3; l <= e + 6; l++) EXPECT_EQ(rows[l], e + 3) << l;
  EXPECT_EQ(rows[e - 1], e - 1);
}

// Each line of a block repeats its block's left pixel from the source row.
TEST(MosaicApply, BlocksRepeatTheirLeftPixelOfTheSourceRow) {
  std::vector<uint8_t> picture(256 * 224 * 3), copy(picture.size());
  for (int32_t y = 0; y < 224; y++)
    for (int32_t x = 0; x < 256; x++) {
      uint8_t* p = &picture[3 * (size_t(y) * 256 + size_t(x))];
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7;
    }
  uint8_t sizes[224];
  int16_t rows[224];
  for (int32_t l = 0; l < 224; l++) sizes[l] = 1, rows[l] = int16_t(l);
  sizes[10] = 4, rows[10] = 8;
  sizes[0] = 2, rows[0] = -1;
  std::vector<uint8_t> above(256 * 3, 99);
  QvBattleMosaicApply(picture.data(), 256, 1, sizes, rows, above.data(), copy.data());
  const uint8_t* p = &picture[3 * (10 * 256 + 6)];
  EXPECT_EQ(p[0], 5);  // blocks start at 1, 5, 9 ...
  EXPECT_EQ(p[1], 8);
  EXPECT_EQ(picture[3 * (10 * 256 + 0)], 0);  // the first block is cut at column 0
  EXPECT_EQ(picture[3 * 3 + 1], 99);          // row -1: the line above
  EXPECT_EQ(picture[3 * (11 * 256 + 6)], 6);  // other lines untouched
}

// Only in the frame that kept them: the kept tables go in and the current
// ones come back, once.
TEST(LineStateSwap, SwapsTheKeptTablesInForTheirFrameAndBack) {
  QvLineEffectRig r;
  r.ctx->frame = 7;
  r.Bytes(0xC867, {0x11});
  r.Bytes(0xCA22, {0x01});
  QvBfxLineStateKeep(r.ctx.get());
  r.Bytes(0xC867, {0x22});
  r.Bytes(0xCA22, {0x00});
  QvBfxLineStateSwap(r.ctx.get(), 1);
  EXPECT_EQ(r.w->bytes[0xC867], 0x11);
  EXPECT_EQ(r.w->bytes[0xCA22], 0x01);
  r.Bytes(0xC867, {0x33});
  QvBfxLineStateSwap(r.ctx.get(), 1);  // already in
  EXPECT_EQ(r.w->bytes[0xC867], 0x33);
  QvBfxLineStateSwap(r.ctx.get(), 0);
  EXPECT_EQ(r.w->bytes[0xC867], 0x22);
  EXPECT_EQ(r.w->bytes[0xCA22], 0x00);
  // A later frame keeps its own tables.
  r.ctx->frame = 8;
  QvBfxLineStateSwap(r.ctx.get(), 1);
  EXPECT_EQ(r.w->bytes[0xC867], 0x22);
  QvBfxLineStateSwap(r.ctx.get(), 0);
  EXPECT_EQ(r.w->bytes[0xC867], 0x22);
}

}  // namespace
