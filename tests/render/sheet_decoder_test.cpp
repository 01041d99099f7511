/*
 * Tests the decoding of sheet records (header, palette, tiles, frames) into a 272 x 272 canvas of
 * colour indexes, a palette, a box of the drawn pixels and a class plane. A builder assembles each
 * record; the first test checks its bytes, since the later ones rest on them. Decode then runs the
 * decoder over buffers filled with markers, and the tests compare pixels, box and classes.
 * Refusals come from passing a smaller size or altering the header's counts. The last test puts
 * the decoder behind the crop call's hook.
 */
#include "render/sheet_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "render/sheet_pictures.h"
#include "support/synthetic_sheet.h"

namespace {

// Group positions are signed bytes counted from canvas pixel 128, and a group is 16 pixels wide.
// Pixels therefore run from 128 - 128 = 0 to 128 + 127 + 15 = 270, so every position fits without
// clipping.
constexpr int32_t kSide = 272;
constexpr size_t kPlane = size_t(kSide) * kSide;

// The outputs of one decode, each pre-filled with a marker so that bytes the
// decoder leaves alone can be told apart.
struct Decoded {
  std::vector<uint8_t> canvas = std::vector<uint8_t>(kPlane, 0x5A);
  std::vector<uint8_t> classes = std::vector<uint8_t>(kPlane, 0xEE);
  std::array<uint8_t, 48> palette{};
  std::array<int32_t, 4> box{{7, 7, 7, 7}};
  int result = -1;

  uint8_t At(int32_t x, int32_t y) const { return canvas[size_t(y) * kSide + size_t(x)]; }
  uint8_t ClassAt(int32_t x, int32_t y) const { return classes[size_t(y) * kSide + size_t(x)]; }
  // Counts bytes that are not 0, so the 0x5A marker counts as well: an untouched canvas gives 272
  // x 272 = 73984, a cleared one 0.
  int32_t Drawn() const {
    int32_t n = 0;
    for (uint8_t v : canvas) n += v != 0;
    return n;
  }
  // The 8 x 8 block at (x, y) as 8 strings: '.' for 0, hex digits otherwise.
  std::vector<std::string> Block(int32_t x, int32_t y) const {
    std::vector<std::string> rows;
    for (int32_t r = 0; r < 8; r++) {
      std::string s;
      for (int32_t c = 0; c < 8; c++) {
        uint8_t v = At(x + c, y + r);
        s += v ? "0123456789abcdef"[v & 15] : '.';
      }
      rows.push_back(s);
    }
    return rows;
  }
};

// The size is separate from the vector so that a test can pass fewer bytes than the record holds.
// The palette starts as zeros, hence the fill with a marker here.
Decoded Decode(const std::vector<uint8_t>& rec, int32_t frame, size_t size) {
  Decoded d;
  d.palette.fill(0x33);
  d.result = QvRenderSheetDecodeFull(rec.data(), size, frame, d.canvas.data(), d.palette.data(), d.box.data(),
                                     d.classes.data());
  return d;
}
Decoded Decode(const std::vector<uint8_t>& rec, int32_t frame) { return Decode(rec, frame, rec.size()); }

std::array<int32_t, 4> Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return {{x0, y0, x1, y1}}; }
// The low corner lies beyond the high one, so no pixel is inside. In other boxes both corners are
// included.
const std::array<int32_t, 4> kEmptyBox = {{272, 272, -1, -1}};

// Bytes a frame of the mode needs, counted from the layout by hand.
size_t NeededFor(int32_t mode, size_t tiles, size_t frame) {
  // A group costs ten bytes: four two-byte cells plus one byte each for x and y. Only the low two
  // bits of the mode choose the group count. Mode 3 with 3 tiles needs 52 + 192 + 10 x 24 x 3 =
  // 964 bytes for frame 2.
  const size_t groups[4] = {4, 8, 12, 24};
  return 52 + 64 * tiles + 10 * groups[mode & 3] * (frame + 1);
}

TEST(SheetBuilder, WritesTheRecordByteForByte) {
  QvTestSheetBuilder b(1);
  b.Colour(2, 10, 20, 30);
  int32_t t = b.Tile({"1.f"});
  int32_t f = b.Frame();
  // The sheet has one tile, yet a cell names tile 5: the builder writes the index as asked, which
  // the test of tiles above the count relies on.
  b.Cell(f, 0, t, kQvTestSheetFlipX).CellWord(f, 31, 0x3801).Group(f, 7, -1, 5).Cell(f, 2, 5, kQvTestSheetFlipY);
  std::vector<uint8_t> rec = b.Bytes();
  ASSERT_EQ(rec.size(), 52u + 64u + 80u);
  EXPECT_EQ(rec[0], 1);
  EXPECT_EQ(rec[1], 1);
  EXPECT_EQ(rec[2], 1);
  EXPECT_EQ(rec[3], 0);
  EXPECT_EQ(rec[4 + 6], 10);
  EXPECT_EQ(rec[4 + 7], 20);
  EXPECT_EQ(rec[4 + 8], 30);
  EXPECT_EQ(rec[52], 1);
  EXPECT_EQ(rec[53], 0);
  EXPECT_EQ(rec[54], 15);
  EXPECT_EQ(rec[55], 0);
  // Cells from 116: 0 = tile 0 with bit 14, 1 = empty, 2 = tile 5 with bit 15.
  EXPECT_EQ(rec[116], 0x00);
  EXPECT_EQ(rec[117], 0x40);
  EXPECT_EQ(rec[118], 0xFF);
  EXPECT_EQ(rec[119], 0x07);
  EXPECT_EQ(rec[120], 0x05);
  EXPECT_EQ(rec[121], 0x80);
  EXPECT_EQ(rec[116 + 62], 0x01);
  EXPECT_EQ(rec[116 + 63], 0x38);
  // Positions from 180: group 7 at 194.
  EXPECT_EQ(rec[194], 0xFF);
  EXPECT_EQ(rec[195], 0x05);
  EXPECT_EQ(rec[180], 0);

  // The overrides change the counts in the header without adding tiles or frames, and a negative
  // Extra cuts bytes off the end.
  std::vector<uint8_t> hostile = b.FrameCount(200).TileCount(0x1234).Extra(-3).Bytes();
  ASSERT_EQ(hostile.size(), rec.size() - 3);
  EXPECT_EQ(hostile[1], 200);
  EXPECT_EQ(hostile[2], 0x34);
  EXPECT_EQ(hostile[3], 0x12);
}

TEST(SheetDecoder, AFiftyTwoByteSheetWithOneFrameIsRefused) {
  // Even without tiles, one frame of mode 0 needs 52 + 40 = 92 bytes.
  std::vector<uint8_t> rec = QvTestSheetBuilder(0).FrameCount(1).Bytes();
  ASSERT_EQ(rec.size(), 52u);
  Decoded d = Decode(rec, 0);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.box, kEmptyBox);
  // Refused: nothing of the caller's is touched but the box.
  EXPECT_EQ(d.At(0, 0), 0x5A);
  EXPECT_EQ(d.palette[0], 0x33);
}

TEST(SheetDecoder, RefusesMissingShortOrOutOfRangeFrames) {
  QvTestSheetBuilder b(0);
  b.TileFill(1);
  b.Cell(b.Frame(), 0, 0);
  b.Cell(b.Frame(), 0, 0);
  const std::vector<uint8_t> two = b.Bytes();  // 52 + 64 + 2 x 40
  ASSERT_EQ(two.size(), 196u);
  std::vector<uint8_t> spare = two;  // frame count 1, the second frame's bytes still there
  spare[1] = 1;
  std::vector<uint8_t> huge_tiles = two;
  // 65535 tiles of 64 bytes would put the first frame about four million bytes in, so the offset
  // has to be checked against the size before a cell is read.
  huge_tiles[2] = huge_tiles[3] = 0xFF;
  // Frame 0 alone would need 52 + 2047 x 64 + 240 = 131300 bytes.
  std::vector<uint8_t> many_frames = QvTestSheetBuilder(3).FrameCount(255).TileCount(2047).Extra(400).Bytes();

  struct Case {
    const char* name;
    const std::vector<uint8_t>* rec;
    size_t size;
    int32_t frame;
  } cases[] = {
      {"no sheet", nullptr, 196, 0},
      {"51 bytes", &two, 51, 0},
      {"negative frame", &two, 196, -1},
      {"frame at the count", &two, 196, 2},
      {"frame at the count, bytes present", &spare, 196, 1},
      {"first frame one byte short", &two, 155, 0},
      {"second frame one byte short", &two, 195, 1},
      {"tile count beyond the bytes", &huge_tiles, 196, 0},
      {"255 frames of 2047 tiles, 452 bytes", &many_frames, many_frames.size(), 0},
      {"255 frames, last", &many_frames, many_frames.size(), 254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d;
    d.result = QvRenderSheetDecodeFull(c.rec ? c.rec->data() : nullptr, c.size, c.frame, d.canvas.data(),
                                       d.palette.data(), d.box.data(), d.classes.data());
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.box, kEmptyBox);
    EXPECT_EQ(d.Drawn(), int32_t(kPlane));  // canvas left as it was
    EXPECT_EQ(d.classes[0], 0xEE);
  }
  // 156 bytes end exactly after frame 0. The header still says two frames, so only the bytes up to
  // the requested frame have to be present.
  EXPECT_EQ(Decode(two, 0, 156).result, 1);
  EXPECT_EQ(Decode(two, 1).result, 1);
  EXPECT_EQ(Decode(spare, 0).result, 1);
  int32_t box[4] = {1, 2, 3, 4};
  // Without a canvas the call refuses, yet it still sets the box to empty, so the caller is not
  // left with old values.
  EXPECT_EQ(QvRenderSheetDecodeFull(two.data(), two.size(), 0, nullptr, nullptr, box, nullptr), 0);
  EXPECT_EQ(box[0], 272);
  EXPECT_EQ(box[3], -1);
}

TEST(SheetDecoder, EveryModeNeedsItsFrameSizeExactly) {
  for (int32_t mode = 0; mode < 4; mode++) {
    for (int32_t tiles : {0, 1, 3}) {
      QvTestSheetBuilder b(mode);
      for (int32_t t = 0; t < tiles; t++) b.TileFill(uint8_t(t + 1));
      for (int32_t f = 0; f < 3; f++) b.Cell(b.Frame(), 0, 0);
      const std::vector<uint8_t> rec = b.Bytes();
      for (int32_t frame = 0; frame < 3; frame++) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " tiles " << tiles << " frame " << frame);
        // The size passed ends with the requested frame even when the record goes on, which
        // catches a check against the whole record.
        const size_t need = NeededFor(mode, size_t(tiles), size_t(frame));
        ASSERT_LE(need, rec.size());
        Decoded ok = Decode(rec, frame, need);
        EXPECT_EQ(ok.result, 1);
        // With no tiles, cell 0 still names tile 0, which is not below the count: the frame
        // decodes but draws nothing.
        EXPECT_EQ(ok.Drawn(), tiles ? 64 : 0);
        EXPECT_EQ(Decode(rec, frame, need - 1).result, 0);
      }
    }
  }
}

// Frame 1 of a sheet of the mode: cell i draws one pixel of colour 1 + i % 15
// at (i % 8, i / 8 % 8) of its cell; group k at x = -128 + 16 (k % 16), y
// from the case. Frame 0 names a solid tile in every cell, so reading the
// wrong frame shows.
struct ModeCase {
  int32_t modeByte;
  int32_t groups;
  std::vector<int32_t> groupY;     // per group (empty: -128 + 16 (k / 16))
  std::vector<uint8_t> classOf;    // per cell group (mode 0) or cell
};

class SheetModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SheetModes, DrawsItsGroupsWithTheirClasses) {
  const ModeCase& m = GetParam();
  QvTestSheetBuilder b(m.modeByte);
  const int32_t solid = b.TileFill(9);
  // The pixel's place repeats after 64 cells and its colour after 15, so no two of these 96 tiles
  // are alike and a swapped cell shows.
  for (int32_t i = 0; i < 96; i++) {
    std::array<uint8_t, 64> px{};
    px[size_t(8 * (i / 8 % 8) + i % 8)] = uint8_t(1 + i % 15);
    b.TileBytes(px);
  }
  const int32_t f0 = b.Frame(), f1 = b.Frame();
  auto group_y = [&](int32_t k) { return m.groupY.empty() ? -128 + 16 * (k / 16) : m.groupY[size_t(k)]; };
  for (int32_t i = 0; i < 96; i++) {
    b.Cell(f0, i, solid);
    b.Cell(f1, i, 1 + i);
  }
  // Cells and groups beyond the mode's own are passed to the builder too; the size check below
  // proves that they add no bytes. The remainder keeps the index inside groupY, which has one
  // entry per group of the mode.
  for (int32_t k = 0; k < 24; k++) b.Group(f1, k, -128 + 16 * (k % 16), group_y(k % m.groups));
  ASSERT_EQ(b.Groups(), m.groups);
  const std::vector<uint8_t> rec = b.Bytes();
  ASSERT_EQ(rec.size(), NeededFor(m.modeByte, 97, 1));

  Decoded d = Decode(rec, 1);
  ASSERT_EQ(d.result, 1);
  EXPECT_EQ(d.Drawn(), 4 * m.groups);
  int32_t classed = 0;
  for (uint8_t v : d.classes) classed += v != 0xEE;
  EXPECT_EQ(classed, 4 * m.groups);
  for (int32_t i = 0; i < 4 * m.groups; i++) {
    SCOPED_TRACE(testing::Message() << "cell " << i);
    const int32_t k = i / 4;
    // Cell 21, for example, is the upper right cell of group 5, which lies at (-48, -128) in the
    // default rows. Its pixel (5, 2) lands at x = 128 - 48 + 8 + 5 = 93 and y = 128 - 128 + 0 + 2
    // = 2, with colour 1 + 21 % 15 = 7.
    const int32_t x = 128 + (-128 + 16 * (k % 16)) + 8 * (i & 1) + i % 8;
    const int32_t y = 128 + group_y(k) + 8 * ((i / 2) & 1) + i / 8 % 8;
    EXPECT_EQ(d.At(x, y), 1 + i % 15);
    // Mode 0 gives a whole group one class by its y; the other modes go by cell number.
    EXPECT_EQ(d.ClassAt(x, y), m.modeByte % 4 == 0 ? m.classOf[size_t(k)] : m.classOf[size_t(i)]);
  }
}

std::vector<uint8_t> CellsFrom16(int32_t cells, uint8_t below, uint8_t from) {
  std::vector<uint8_t> v;
  for (int32_t i = 0; i < cells; i++) v.push_back(i < 16 ? below : from);
  return v;
}

// As bytes, -24 is 232 and -25 is 231, so the two sit on either side of the limit; -1 is 255. The
// mode bytes 0xFC, 0x81 and 0x7F have the low bits of 0, 1 and 3 and must give the same layouts.
INSTANTIATE_TEST_SUITE_P(
    Modes, SheetModes,
    ::testing::Values(
        // Mode 0: class 1 only for a group y byte of 232 or more.
        ModeCase{0, 4, {-128, -24, -25, -1}, {0, 1, 0, 1}}, ModeCase{0xFC, 4, {127, 104, -24, 0}, {0, 0, 1, 0}},
        ModeCase{1, 8, {}, CellsFrom16(32, 0, 1)}, ModeCase{0x81, 8, {}, CellsFrom16(32, 0, 1)},
        ModeCase{2, 12, {}, CellsFrom16(48, 0, 1)}, ModeCase{3, 24, {}, CellsFrom16(96, 2, 2)},
        ModeCase{0x7F, 24, {}, CellsFrom16(96, 2, 2)}));

TEST(SheetDecoder, TwoCellsOverOnePixelKeepTheFirst) {
  QvTestSheetBuilder b(1);
  const int32_t a = b.Tile({"3"});
  const int32_t c = b.Tile({"55", "5"});
  const int32_t f = b.Frame();
  // Group 4 lies exactly over group 0, so the first pixels of cells 0 and 16 meet at (128, 128).
  // The lower cell number wins and brings its own class, 0, where cell 16 would have given 1.
  b.Cell(f, 0, a).Cell(f, 16, c).Group(f, 0, 0, 0).Group(f, 4, 0, 0);
  Decoded d = Decode(b.Bytes(), 0);
  ASSERT_EQ(d.result, 1);
  EXPECT_EQ(d.At(128, 128), 3);
  EXPECT_EQ(d.ClassAt(128, 128), 0);  // the front pixel's class, not the hidden one's
  EXPECT_EQ(d.At(129, 128), 5);
  EXPECT_EQ(d.ClassAt(129, 128), 1);
  EXPECT_EQ(d.At(128, 129), 5);
  EXPECT_EQ(d.Drawn(), 3);
  EXPECT_EQ(d.box, Box(128, 128, 129, 129));
}

TEST(SheetDecoder, GroupsAtTheExtremePositionsFitTheCanvas) {
  QvTestSheetBuilder b(0);
  const int32_t solid = b.TileFill(7);
  const int32_t low = b.Frame(), high = b.Frame();
  // Cells 0 to 3 form group 0 and cells 4 to 7 group 1, so each frame fills one 16 x 16 block.
  for (int32_t i = 0; i < 4; i++) {
    b.Cell(low, i, solid);
    b.Cell(high, 4 + i, solid);
  }
  b.Group(low, 0, -128, -128).Group(high, 1, 127, 127);
  const std::vector<uint8_t> rec = b.Bytes();

  Decoded d = Decode(rec, 0);
  ASSERT_EQ(d.result, 1);
  EXPECT_EQ(d.box, Box(0, 0, 15, 15));
  EXPECT_EQ(d.At(0, 0), 7);
  EXPECT_EQ(d.Drawn(), 256);

  d = Decode(rec, 1);
  ASSERT_EQ(d.result, 1);
  EXPECT_EQ(d.box, Box(255, 255, 270, 270));
  EXPECT_EQ(d.At(270, 270), 7);
  EXPECT_EQ(d.Drawn(), 256);
  for (int32_t k = 0; k < kSide; k++) {
    EXPECT_EQ(d.At(271, k), 0);
    EXPECT_EQ(d.At(k, 271), 0);
  }
}

TEST(SheetDecoder, ClassPlaneIsWrittenOnlyUnderDrawnPixels) {
  QvTestSheetBuilder b(3);
  const int32_t t = b.Tile({"1.1.1.1.", ".2.2.2.2", "", "f"});
  const int32_t f = b.Frame();
  b.Cell(f, 0, t).Cell(f, 7, t).Group(f, 1, -40, 30);
  Decoded d = Decode(b.Bytes(), 0);
  ASSERT_EQ(d.result, 1);
  EXPECT_EQ(d.Drawn(), 18);
  for (size_t i = 0; i < kPlane; i++) {
    // Every cell of mode 3 has class 2. A decoder that filled whole cells, or cleared the plane
    // first, would fail here.
    ASSERT_EQ(d.classes[i], d.canvas[i] ? 2 : 0xEE) << "at " << i;
  }
  EXPECT_EQ(d.At(128 - 40 + 8, 128 + 30 + 8 + 3), 15);  // cell 7: the group's lower right cell
}

TEST(SheetDecoder, CopiesThePaletteAndClearsTheCanvas) {
  QvTestSheetBuilder b(0);
  for (int32_t k = 0; k < 16; k++) b.Colour(k, uint8_t(k), uint8_t(100 + k), uint8_t(200 + k));
  b.Frame();  // every cell empty
  Decoded d = Decode(b.Bytes(), 0);
  // A frame that draws nothing is still a success; the empty box is what tells it apart. Drawn
  // gives 0 only if the markers were cleared.
  ASSERT_EQ(d.result, 1);
  EXPECT_EQ(d.Drawn(), 0);
  EXPECT_EQ(d.box, kEmptyBox);
  for (int32_t k = 0; k < 16; k++) {
    EXPECT_EQ(d.palette[size_t(3 * k)], k);
    EXPECT_EQ(d.palette[size_t(3 * k + 1)], 100 + k);
    EXPECT_EQ(d.palette[size_t(3 * k + 2)], 200 + k);
  }
  EXPECT_EQ(d.classes[0], 0xEE);
}

struct FlipCase {
  const char* name;
  // Combined with the tile index by OR: bit 14 mirrors left to right, bit 15 top to bottom, and
  // bits 11 to 13 change nothing.
  uint16_t bits;
  std::vector<std::string> rows;
};

TEST(SheetDecoder, FlipsMirrorAnAsymmetricTileExactly) {
  const FlipCase cases[] = {
      {"none", 0x0000, {"12......", "3.......", "........", "........", "........", "........", ".......4", "......56"}},
      {"unused bits 11-13", 0x3800,
       {"12......", "3.......", "........", "........", "........", "........", ".......4", "......56"}},
      {"horizontal", 0x4000,
       {"......21", ".......3", "........", "........", "........", "........", "4.......", "65......"}},
      {"vertical", 0x8000,
       {"......56", ".......4", "........", "........", "........", "........", "3.......", "12......"}},
      {"both", 0xC000,
       {"65......", "4.......", "........", "........", "........", "........", ".......3", "......21"}},
  };
  for (const FlipCase& c : cases) {
    SCOPED_TRACE(c.name);
    QvTestSheetBuilder b(0);
    b.TileFill(8);  // tile 0: a decoder that drops the index bits draws this
    // The tile differs from each of its mirror images, and they from one another, so a wrong or
    // missing flip cannot pass.
    const int32_t t = b.Tile({"12", "3", "", "", "", "", ".......4", "......56"});
    const int32_t f = b.Frame();
    b.CellWord(f, 3, uint16_t(t | c.bits)).Group(f, 0, -20, 10);
    Decoded d = Decode(b.Bytes(), 0);
    ASSERT_EQ(d.result, 1);
    // Cell 3 is the group's lower right cell: (x + 8, y + 8).
    EXPECT_EQ(d.Block(128 - 20 + 8, 128 + 10 + 8), c.rows);
    EXPECT_EQ(d.Drawn(), 6);
  }
}

TEST(SheetDecoder, BoxCoversExactlyTheDrawnPixels) {
  QvTestSheetBuilder b(0);
  const int32_t p = b.Tile({"", "", "", "", "", "...4"});  // pixel (3, 5)
  const int32_t f = b.Frame();
  // Pixel (3, 5) of cell 0 lands at 128 - 10 + 3 = 121 and 128 - 7 + 5 = 126. That of cell 5 lands
  // at 128 + 20 + 8 + 3 = 159 and 128 + 30 + 5 = 163, which gives the box its opposite corner.
  b.Cell(f, 0, p).Cell(f, 5, p).Group(f, 0, -10, -7).Group(f, 1, 20, 30);
  const std::vector<uint8_t> rec = b.Bytes();
  Decoded d = Decode(rec, 0);
  ASSERT_EQ(d.result, 1);
  EXPECT_EQ(d.At(121, 126), 4);
  EXPECT_EQ(d.At(159, 163), 4);  // cell 5: group 1's upper right cell
  EXPECT_EQ(d.Drawn(), 2);
  EXPECT_EQ(d.box, Box(121, 126, 159, 163));

  // Filled with 1, so that the two shorter calls also have to clear the canvas to match.
  std::vector<uint8_t> canvas(kPlane, 1);
  uint8_t palette[48];
  int32_t box[4] = {};
  EXPECT_EQ(QvRenderSheetDecodeBox(rec.data(), rec.size(), 0, canvas.data(), palette, box), 1);
  EXPECT_EQ(canvas, d.canvas);
  EXPECT_EQ((std::array<int32_t, 4>{{box[0], box[1], box[2], box[3]}}), Box(121, 126, 159, 163));
  canvas.assign(kPlane, 1);
  EXPECT_EQ(QvRenderSheetDecode(rec.data(), rec.size(), 0, canvas.data(), palette), 1);
  EXPECT_EQ(canvas, d.canvas);
}

TEST(SheetDecoder, TilesAtOrAboveTheCountAreSkipped) {
  QvTestSheetBuilder b(0);
  b.TileFill(1);
  b.TileFill(2);
  // Only cell 1 names a tile below the count of 2. The word 0xC002 is tile 2 with both flips, so
  // flipped cells are held to the same limit.
  const int32_t f = b.Frame();
  // Tile 2 would be read from the frame's own bytes right after the tiles.
  b.Cell(f, 0, 2).Cell(f, 1, 1).Cell(f, 2, 0x7FF).CellWord(f, 3, 0xC002).Group(f, 0, 0, 0);
  Decoded d = Decode(b.Bytes(), 0);
  ASSERT_EQ(d.result, 1);
  EXPECT_EQ(d.Drawn(), 64);
  EXPECT_EQ(d.box, Box(136, 128, 143, 135));
  EXPECT_EQ(d.At(136, 128), 2);
}

// The sheet has 16 colours: a pixel byte above 15 names none, and the field's
// blit would read its colour past the 48-byte palette.
TEST(SheetDecoder, PixelBytesAboveFifteenNameNoColourAndAreNotDrawn) {
  QvTestSheetBuilder b(0);
  std::array<uint8_t, 64> px{};
  px[0] = 0x10;
  px[1] = 0xFF;
  px[2] = 15;
  // The low four bits of 0x8F are 15: a decoder that masked the byte would draw colour 15 at (1,
  // 1).
  px[9] = 0x8F;
  px[63] = 0x20;
  const int32_t t = b.TileBytes(px);
  const int32_t f = b.Frame();
  b.Cell(f, 0, t).Group(f, 0, 0, 0);
  Decoded d = Decode(b.Bytes(), 0);
  ASSERT_EQ(d.result, 1);
  EXPECT_EQ(d.Drawn(), 1);
  EXPECT_EQ(d.At(130, 128), 15);
  EXPECT_EQ(d.box, Box(130, 128, 130, 128));
}

TEST(SheetDecoder, FitsTheCropSlot) {
  QvSheetPicturesTestReset();
  // The hook passes a user pointer first, which the decoder does not take, so the lambda drops it.
  QvSheetDecodeHooks h{nullptr, [](void*, const uint8_t* sheet, size_t size, int32_t frame, uint8_t* canvas,
                                   uint8_t palette[48]) { return QvRenderSheetDecode(sheet, size, frame, canvas, palette); }};
  QvSheetDecodeHooksSet(&h);
  QvTestSheetBuilder b(0);
  b.Colour(4, 40, 50, 60);
  const int32_t t = b.Tile({"4", ".4"});
  b.Cell(b.Frame(), 0, t);
  const std::vector<uint8_t> rec = b.Bytes();
  int32_t x = 0, y = 0;
  QvSheetPicture* p = QvRenderSheetCrop(rec.data(), rec.size(), 0, &x, &y);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(x, 128);
  EXPECT_EQ(y, 128);
  EXPECT_EQ(p->width, 2);
  EXPECT_EQ(p->height, 2);
  // Four bytes a pixel, row by row: three of colour, then the index. The two pixels of the 2 x 2
  // box that were not drawn are all zeros.
  const uint8_t expect[16] = {40, 50, 60, 4, 0, 0, 0, 0, 0, 0, 0, 0, 40, 50, 60, 4};
  EXPECT_EQ(memcmp(p->cells, expect, 16), 0);
  QvSheetPictureFree(p);
  QvSheetPicturesTestReset();
}

}  // namespace
