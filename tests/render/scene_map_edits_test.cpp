/*
 * Checks edits made to a built scene: opening chest tiles, copying map regions, loading maps from
 * work RAM, caching cell quadrants, decoding tiles from video RAM, writing maps out as console
 * tilemaps and dumping cells as text. A test first changes a description, then builds the scene
 * from it, and after that reads the scene's own arrays to see the effect. Return values are tested
 * along with the data, because many of these calls report whether anything changed, and repeating
 * the same call must then give 0. Cells the description leaves unset hold 511, which makes an
 * untouched cell easy to tell from a written one.
 */
#include "render/scene_map_edits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "field/wram.h"
#include "render/ring_layers.h"
#include "render/scene_compose.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// Steps by the layer's own width, so it also fits maps that are not 16 cells wide. Nothing is
// range-checked: layer, x and y must lie inside the map.
uint16_t Cell(const QvScene* s, int layer, int x, int y) { return s->map[layer][y * s->layerSize[layer].width + x]; }

TEST(SceneChestTileOpen, BumpsOnlyClosedChestTilesAndKeepsTheHighByte) {
  // Only the low byte decides whether a tile is a closed chest: 0x01FE becomes 0x01FF with its
  // high byte kept, and 0x00E0 becomes 0x00E1. The value 0x00FF is already an open one, so it must
  // stay and give 0.
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 0, 1, 1, 0x01FE);
  QvTestSceneCell(d, 0, 2, 1, 0x00E0);
  QvTestSceneCell(d, 0, 3, 1, 0x00FF);
  QvTestScenePtr s(QvTestSceneMake(d));
  EXPECT_EQ(QvSceneChestTileOpen(s.get(), 1, 1), 1);
  EXPECT_EQ(Cell(s.get(), 0, 1, 1), 0x01FF);
  EXPECT_EQ(QvSceneChestTileOpen(s.get(), 2, 1), 1);
  EXPECT_EQ(Cell(s.get(), 0, 2, 1), 0x00E1);
  EXPECT_EQ(QvSceneChestTileOpen(s.get(), 3, 1), 0);
  EXPECT_EQ(Cell(s.get(), 0, 3, 1), 0x00FF);
  EXPECT_EQ(QvSceneChestTileOpen(s.get(), 1, 1), 0);  // already open
  // Column 16 is the first one past the 16-cell map, and -1 lies before it; both must be refused
  // instead of reaching a neighbouring row.
  EXPECT_EQ(QvSceneChestTileOpen(s.get(), 16, 0), 0);
  EXPECT_EQ(QvSceneChestTileOpen(s.get(), -1, 0), 0);
  EXPECT_EQ(QvSceneChestTileOpen(nullptr, 0, 0), 0);
}

TEST(SceneRegionCopy, OverlappingCopyToTheRightSpreadsTheFirstColumn) {
  QvTestSceneDesc d = QvTestSceneStandard();
  for (int x = 0; x < 6; x++) QvTestSceneCell(d, 1, x, 2, uint16_t(10 + x));
  QvTestScenePtr s(QvTestSceneMake(d));
  // Source cells 0 to 3 go to 1 to 4 in ascending order, in place. Cell 1 receives 10 before it is
  // read as the next source, so the 10 runs on through cell 4. A copy through a temporary buffer
  // would give 10, 11, 12, 13 and fail here. Layer mask 2 selects L2.
  QvSceneRegionCopy(s.get(), 0, 2, 3, 2, 1, 2, 2);
  EXPECT_EQ(Cell(s.get(), 1, 0, 2), 10);
  for (int x = 1; x <= 4; x++) EXPECT_EQ(Cell(s.get(), 1, x, 2), 10) << x;
  EXPECT_EQ(Cell(s.get(), 1, 5, 2), 15);
  EXPECT_EQ(Cell(s.get(), 0, 1, 2), 511);  // L1 not chosen
}

TEST(SceneRegionCopy, CopiesThePriorityMapAndSkipsCellsOutside) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 3, 14, 0, 3);
  QvTestSceneCell(d, 3, 15, 0, 2);
  QvTestSceneCell(d, 0, 15, 0, 7);
  QvTestScenePtr s(QvTestSceneMake(d));
  // Bit 3 of the mask selects the priority map and bit 0 selects L1. Source (14, 0) lands on (15,
  // 1), while (15, 0) would land on column 16 and is dropped, not wrapped into the next row.
  QvSceneRegionCopy(s.get(), 14, 0, 15, 0, 15, 1, 8 | 1);  // the second column lands outside
  EXPECT_EQ(s->priority[1 * 16 + 15], 3);
  EXPECT_EQ(Cell(s.get(), 0, 15, 1), 511);  // source (14, 0) of L1 was empty
  QvSceneRegionCopy(s.get(), 3, 0, 2, 0, 0, 0, 7);  // x1 < x0: nothing
  // The 7 placed at (15, 0) must still be there and arrive at (0, 5), with a one-cell rectangle
  // whose corners are the same.
  QvSceneRegionCopy(s.get(), 15, 0, 15, 0, 0, 5, 1);
  EXPECT_EQ(Cell(s.get(), 0, 0, 5), 7);
}

// make_unique value-initialises the object, and the tests count on bytes they do not set reading
// as zero.
std::unique_ptr<QvWram> Wram() { return std::make_unique<QvWram>(); }

TEST(SceneMapsFromWram, TakesNinthBitsFromTheProperties) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestScenePtr s(QvTestSceneMake(d));
  auto w = Wram();
  uint8_t* b = w->bytes;
  // A map row takes 256 bytes, shared by L1, L2, L3 and the properties at 64 bytes apiece. Cell
  // (5, 3) is therefore at 256 * 3 + 5 from the start of its block. The property byte 0x07
  // supplies the ninth bits, so L1 reads 0x112 and L2 reads 0x134, while L3 stays at 0x056.
  b[0x3000 + 256 * 3 + 5] = 0x12;  // L1
  b[0x3040 + 256 * 3 + 5] = 0x34;  // L2
  b[0x3080 + 256 * 3 + 5] = 0x56;  // L3
  b[0x30C0 + 256 * 3 + 5] = 0x07;  // both ninth bits (bit 2 is no bit of L3)
  EXPECT_EQ(QvSceneMapsFromWram(s.get(), w.get()), 1);
  EXPECT_EQ(Cell(s.get(), 0, 5, 3), 0x112);
  EXPECT_EQ(Cell(s.get(), 1, 5, 3), 0x134);
  EXPECT_EQ(Cell(s.get(), 2, 5, 3), 0x056);
  EXPECT_EQ(Cell(s.get(), 0, 0, 0), 0);
  EXPECT_EQ(QvSceneMapsFromWram(s.get(), w.get()), 0);  // nothing differs now
}

TEST(SceneMapsFromWram, RectangleAndLayerBitsLimitTheCopy) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestScenePtr s(QvTestSceneMake(d));
  auto w = Wram();
  // Both corners are included, so (2, 1) and (3, 1) are copied. The work RAM is zero, so a copied
  // cell turns from 511 to 0 and its neighbours keep 511.
  EXPECT_EQ(QvSceneMapsFromWramRect(s.get(), w.get(), 2, 1, 3, 1, 2), 1);
  EXPECT_EQ(Cell(s.get(), 1, 2, 1), 0);
  EXPECT_EQ(Cell(s.get(), 1, 3, 1), 0);
  EXPECT_EQ(Cell(s.get(), 1, 4, 1), 511);
  EXPECT_EQ(Cell(s.get(), 1, 2, 2), 511);
  EXPECT_EQ(Cell(s.get(), 0, 2, 1), 511);
  // A rectangle that begins left of and above the map is clipped, not refused: cell (0, 0) is
  // still written.
  EXPECT_EQ(QvSceneMapsFromWramRect(s.get(), w.get(), -5, -5, 0, 0, 1), 1);
  EXPECT_EQ(Cell(s.get(), 0, 0, 0), 0);
  EXPECT_EQ(QvSceneMapsFromWramRect(s.get(), nullptr, 0, 0, 63, 63, 7), 0);
}

TEST(SceneMapsFromWram, LayerWiderThan64CellsIsLeftAlone) {
  QvTestSceneDesc d = QvTestSceneStandard();
  // A row has 64 bytes for a layer, so a 65th column would be read from the next layer's block.
  // The whole layer is skipped, not cut to 64 columns.
  d.width[0] = 65;
  QvTestSceneFill(d, 0, 511);
  QvTestScenePtr s(QvTestSceneMake(d));
  auto w = Wram();
  EXPECT_EQ(QvSceneMapsFromWramRect(s.get(), w.get(), 0, 0, 63, 63, 1), 0);
  EXPECT_EQ(Cell(s.get(), 0, 0, 0), 511);
}

TEST(SceneWindowHas, SpanModuloTheMask) {
  // The expected values fit one rule: the distance from start, taken modulo the mask, must not
  // exceed end less start. Position 74 is at 64 & 63 = 0 and inside; 21 is at 11, past the span of
  // 10. An end below its start, 60 to 3, takes in 30 as well as 0, while a window running over the
  // end of the int range still has a span of 10 and leaves out 20.
  struct {
    int32_t a, start, end, mask, want;
  } cases[] = {
      {15, 10, 20, 63, 1}, {74, 10, 20, 63, 1}, {21, 10, 20, 63, 0}, {9, 10, 20, 63, 0},
      {0, 60, 3, 63, 1},   {30, 60, 3, 63, 1},  {5, 2, 4, 7, 0},      {10, 2, 4, 7, 1},
      // Positions and ends anywhere in the int range: only their low bits count.
      {INT32_MIN + 15, INT32_MIN + 10, INT32_MIN + 20, 63, 1}, {INT32_MAX, INT32_MIN + 10, INT32_MIN + 20, 63, 0},
      {60, INT32_MAX - 5, INT32_MIN + 4, 63, 1}, {20, INT32_MAX - 5, INT32_MIN + 4, 63, 0},
  };
  for (auto c : cases) EXPECT_EQ(QvSceneWindowHas(c.a, c.start, c.end, c.mask), c.want) << c.a << " " << c.start;
}

TEST(SceneCellCache, FillStoresEachQuadrantOnceAndTrimDropsOutsideTheWindow) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 0, 2, 2, 1);
  QvTestScenePtr s(QvTestSceneMake(d));
  // Cells (1, 1) to (2, 2) are four cells of four quadrants, which gives 16 new entries. The
  // second fill finds them all stored and adds none.
  EXPECT_EQ(QvSceneCellCacheFill(s.get(), 0, 1, 1, 2, 2, nullptr, 63, 63), 16);
  EXPECT_EQ(s->cellCacheCount[0], 16);
  EXPECT_EQ(QvSceneCellCacheFill(s.get(), 0, 1, 1, 2, 2, nullptr, 63, 63), 0);
  // The cache is indexed in quadrants, 32 to a row for a 16-cell map. Cell (2, 2) starts at
  // quadrant row 4 and column 4, and the added 1 picks its right half.
  EXPECT_EQ(s->cellCache[0][(2 * 2) * 32 + 2 * 2 + 1], 1);  // cell (2, 2) top-right
  // The map changes, the cache keeps the old look.
  s->map[0][2 * 16 + 2] = 3;
  int32_t w, h;
  QvTestBuffer pic(QvSceneCompose(s.get(), 0, 0, &w, &h, nullptr, nullptr));
  // Cells are 16 pixels wide, so (33, 33) falls in cell (2, 2). Colour 1 shows that composing
  // preferred the cached value to the 3 now in the map.
  EXPECT_EQ(QvTestPixel(pic.get(), w, 33, 33), QvTestStandardColour(1));
  // Keep quadrants 2-4 on both axes (cell (1, 1) and the top-left of (2, 2)).
  QvSceneWindow win{2, 2, 4, 4};
  // The fill covered quadrants 2 to 5 on both axes. The window keeps 2 to 4, a 3 by 3 block, so 7
  // of the 16 go.
  EXPECT_EQ(QvSceneCellCacheTrim(s.get(), 0, &win, 63, 63), 16 - 9);
  EXPECT_EQ(s->cellCacheCount[0], 9);
  EXPECT_EQ(QvSceneCellCacheClear(s.get(), 0, 2, 2, 2, 2), 1);  // only (4, 4) was left of cell (2, 2)
  // A null window keeps nothing, so the remaining 8 entries are dropped.
  EXPECT_EQ(QvSceneCellCacheTrim(s.get(), 0, nullptr, 63, 63), 8);
  EXPECT_EQ(s->cellCacheCount[0], 0);
  EXPECT_EQ(QvSceneCellCacheTrim(s.get(), 0, nullptr, 63, 63), 0);
}

TEST(SceneCellCache, FillInsideAWindowSkipsQuadrantsOutsideIt) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestScenePtr s(QvTestSceneMake(d));
  QvSceneWindow win{1, 0, 2, 0};  // quadrant columns 1-2 of quadrant row 0
  // An empty cell, 511, is cached like any other value; 0xFFFF is what marks a quadrant as not
  // cached.
  EXPECT_EQ(QvSceneCellCacheFill(s.get(), 1, 0, 0, 3, 3, &win, 31, 31), 2);
  EXPECT_EQ(s->cellCache[1][1], 511);
  EXPECT_EQ(s->cellCache[1][2], 511);
  EXPECT_EQ(s->cellCache[1][0], 0xFFFF);
  // Index 3 is no tile layer here, so it must be turned down before it is used on the cache
  // arrays.
  EXPECT_EQ(QvSceneCellCacheFill(s.get(), 3, 0, 0, 1, 1, nullptr, 63, 63), 0);
  EXPECT_EQ(QvSceneCellCacheFill(s.get(), 0, 20, 20, 30, 30, nullptr, 63, 63), 0);  // outside the map
}

// 32 bytes of 4 bpp planar tile whose every pixel is value.
std::vector<uint8_t> Planar(uint8_t value) {
  // Planes 0 and 1 alternate in the first 16 bytes, planes 2 and 3 in the last 16. For value 9,
  // bits 0 and 3 are set, so bytes 2 * y and 17 + 2 * y of each row become 0xFF.
  std::vector<uint8_t> b(32, 0);
  for (int y = 0; y < 8; y++)
    for (int p = 0; p < 4; p++)
      if (value & (1 << p)) b[size_t((p / 2) * 16 + 2 * y + (p & 1))] = 0xFF;
  return b;
}

TEST(SceneTilesFromVram, DecodesTilesFromWord2000On) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestScenePtr s(QvTestSceneMake(d));
  std::vector<uint8_t> bytes = Planar(9);
  std::vector<uint8_t> two = Planar(1);  // tile 2 as it already is (stripes differ: a change)
  bytes.insert(bytes.end(), two.begin(), two.end());
  // A tile is 16 words, so 0x2008 starts in the middle of one and is refused. 0x1FF0 lies below
  // the tile area and is refused as a whole, although its second tile would begin at 0x2000.
  EXPECT_EQ(QvSceneTilesFromVram(s.get(), 0x2008, bytes.data(), 64), 0);
  EXPECT_EQ(QvSceneTilesFromVram(s.get(), 0x1FF0, bytes.data(), 64), 0);
  // Word 0x2010 is one tile past 0x2000, so the 64 bytes fill tiles 1 and 2. Decoded tiles take 64
  // bytes, one for a pixel.
  EXPECT_EQ(QvSceneTilesFromVram(s.get(), 0x2010, bytes.data(), 64), 1);
  EXPECT_EQ(s->tiles[64 * 1], 9);
  EXPECT_EQ(s->tiles[64 * 2 + 1], 1);
  EXPECT_EQ(s->tilePresent[2], 1);
  EXPECT_EQ(s->tiles[64 * 3], 3);  // untouched
  EXPECT_EQ(QvSceneTilesFromVram(s.get(), 0x2010, bytes.data(), 64), 0);
  std::vector<uint8_t> blank(32, 0);
  // Marking a tile as present counts as a change, even when its pixels are blank.
  EXPECT_EQ(QvSceneTilesFromVram(s.get(), 0x2000 + 16 * 9, blank.data(), 32), 1);  // a tile not present yet
  EXPECT_EQ(s->tilePresent[9], 1);
  // The 64 bytes hold two tiles but only 767 is in range; the second must be dropped without
  // writing past the tile array.
  EXPECT_EQ(QvSceneTilesFromVram(s.get(), 0x2000 + 16 * 767, bytes.data(), 64), 1);  // stops at tile 767
}

TEST(SceneTilesFromVram, ChangedTileShowsInTheNextComposition) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 0, 0, 0, 1);
  QvTestScenePtr s(QvTestSceneMake(d));
  std::vector<uint8_t> bytes = Planar(7);
  // The scene was built with the old tile 1, so the picture below is right only if composing reads
  // the newly decoded pixels.
  ASSERT_EQ(QvSceneTilesFromVram(s.get(), 0x2010, bytes.data(), 32), 1);
  int32_t w, h;
  QvTestBuffer pic(QvSceneCompose(s.get(), 0, 0, &w, &h, nullptr, nullptr));
  EXPECT_EQ(QvTestPixel(pic.get(), w, 3, 3), QvTestStandardColour(7));
}

// The console tilemap entry of a scene quadrant.
uint16_t EntryOf(const QvTestQuad& q, bool bg3) {
  // The palette field holds a first colour, not a palette number: 80 / 16 = 5 goes to bits 10 to
  // 12 as 0x1400. BG3 palettes have 4 colours, hence the other divisor. Flag bit 2 moves to the
  // priority bit 13, bit 0 to the horizontal flip in bit 14 and bit 1 to the vertical flip in bit
  // 15.
  uint16_t ch = bg3 ? q.tile : uint16_t(q.tile + 256);
  uint16_t pal = bg3 ? q.palette / 4 : q.palette / 16;
  return uint16_t(ch | (pal << 10) | ((q.flags & 4) << 11) | ((q.flags & 1) << 14) | ((q.flags & 2) << 14));
}

// Console records (8 bytes) for the description's records.
std::vector<uint8_t> ConsoleRecords(const std::map<int, QvTestRecord>& records, int count, bool bg3) {
  // Records missing from the map stay zero. Keys must be below count, since the writes are not
  // checked.
  std::vector<uint8_t> out(size_t(8 * count), 0);
  for (const auto& [i, r] : records)
    for (int q = 0; q < 4; q++) {
      uint16_t e = EntryOf(r[size_t(q)], bg3);
      // Entries are stored low byte first.
      out[size_t(8 * i + 2 * q)] = uint8_t(e);
      out[size_t(8 * i + 2 * q + 1)] = uint8_t(e >> 8);
    }
  return out;
}

TEST(SceneMapToVram, WritesFourEntriesACellAndTheSecondScreen) {
  std::vector<uint16_t> vram(0x8000, 0);
  std::vector<uint16_t> map(32 * 16, 0);
  map[0] = 1;
  map[16] = 2;  // column 16: the second screen of a 32-wide map
  // Record 9 does not exist among the three given, so its four entries must stay zero; looking it
  // up would read past the records.
  map[1 * 32 + 3] = 9;  // at or above the record count: nothing
  std::vector<uint8_t> recs(8 * 3, 0);
  for (int i = 0; i < 24; i++) recs[size_t(i)] = uint8_t(i % 8 == 0 ? 0x10 + i / 8 : 0);
  for (int e = 0; e < 4; e++) recs[size_t(8 + 2 * e)] = uint8_t(0xA0 + e);
  QvSceneMapToVram(vram.data(), 0x6000, map.data(), 32, 16, recs.data(), 3, 2);
  EXPECT_EQ(vram[0x6000], 0xA0);
  EXPECT_EQ(vram[0x6001], 0xA1);
  // A screen row is 32 entries, so the lower half of a cell lies 0x20 words after its upper half.
  EXPECT_EQ(vram[0x6020], 0xA2);
  EXPECT_EQ(vram[0x6021], 0xA3);
  EXPECT_EQ(vram[0x6400], 0x12);  // screen 1, cell (0, 0) = map column 16
  EXPECT_EQ(vram[0x6000 + 64 + 6], 0);
  // A 16 x 32 map puts its lower half on the second screen.
  std::vector<uint16_t> tall(16 * 32, 0);
  tall[16 * 16] = 1;
  std::fill(vram.begin(), vram.end(), 0);
  QvSceneMapToVram(vram.data(), 0x7FE0, tall.data(), 16, 32, recs.data(), 3, 2);
  // 0x7FE0 + 0x400 is 0x83E0, which wraps to 0x03E0.
  EXPECT_EQ(vram[(0x7FE0 + 1024) & 0x7FFF], 0xA0);  // addresses wrap at $8000
}

// The exchange round trip: the scene's maps written as console tilemaps and
// read back by the ring show no difference; one changed entry shows as
// exactly one ring cell.
TEST(SceneMapsToVram, RoundTripThroughTheRingShowsOnlyChangedCells) {
  QvTestSceneDesc d = QvTestSceneStandard();
  for (int y = 0; y < 14; y++)
    for (int x = 0; x < 16; x++) {
      // Seven and two as moduli keep the cells within records 1 to 7 and, for L3, 1 to 2.
      QvTestSceneCell(d, 0, x, y, uint16_t(1 + (x + y) % 7));
      QvTestSceneCell(d, 1, x, y, uint16_t(1 + (x * y) % 7));
      QvTestSceneCell(d, 2, x, y, uint16_t(1 + (x + 2 * y) % 2));
    }
  QvTestScenePtr s(QvTestSceneMake(d));
  std::vector<uint16_t> vram(0x8000, 0);
  std::vector<uint8_t> recs = ConsoleRecords(d.records, 512, false);
  std::vector<uint8_t> bg3 = ConsoleRecords(d.bg3Records, 256, true);
  ASSERT_EQ(QvSceneMapsToVram(s.get(), vram.data(), recs.data(), bg3.data(), 0, 1), 1);
  std::vector<uint8_t> marks(0x1800, 1);
  const int32_t bases[3] = {0x6000, 0x6800, 0x7000};
  const int32_t scrolls[6] = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(QvSceneRingUpdate(s.get(), vram.data(), marks.data(), nullptr, bases, scrolls, 0, 0, 1, -1, -1, -1), 0);
  EXPECT_EQ(QvSceneRingActive(s.get(), nullptr), 0);
  // Cell (3, 2) of L2 (record 7: colour 81) drawn with palette 2 instead of 5 in its top-left entry.
  uint16_t& e = vram[0x6800 + 64 * 2 + 2 * 3];
  // Clearing 0x1C00 removes just the palette bits, so tile, priority and flips still match the
  // scene.
  e = uint16_t((e & ~0x1C00) | (2 << 10));
  int32_t counts[3];
  EXPECT_EQ(QvSceneRingUpdate(s.get(), vram.data(), marks.data(), nullptr, bases, scrolls, 0, 0, 1, -1, -1, -1), 1);
  EXPECT_EQ(QvSceneRingActive(s.get(), counts), 1);
  EXPECT_EQ(counts[1], 1);
  int32_t col, row;
  uint16_t entry;
  ASSERT_EQ(QvSceneRingCell(s.get(), 1, 0, &col, &row, &entry), 1);
  EXPECT_EQ(col, 6);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(entry, e);
}

TEST(SceneMapsToVram, ScreenFlagBit1WritesL2sSecondScreen) {
  QvTestSceneDesc d = QvTestSceneStandard();
  for (int i = 0; i < 2; i++) d.width[i] = 32;
  for (int i = 0; i < 2; i++) QvTestSceneFill(d, i, 511);
  d.priority.clear();
  QvTestSceneCell(d, 1, 16, 0, 1);  // L2 column 16: the second screen's first cell
  QvTestScenePtr s(QvTestSceneMake(d));
  std::vector<uint8_t> recs = ConsoleRecords(d.records, 512, false);
  std::vector<uint16_t> vram(0x8000, 0);
  // With the flag clear, the second screen at 0x6C00 must stay zero; the same buffer then serves
  // to show what the flag adds.
  QvSceneMapsToVram(s.get(), vram.data(), recs.data(), nullptr, 0, 0);
  EXPECT_EQ(vram[0x6800 + 1024], 0);
  QvSceneMapsToVram(s.get(), vram.data(), recs.data(), nullptr, 2, 0);
  EXPECT_EQ(vram[0x6800 + 1024], EntryOf(d.records[1][0], false));
  EXPECT_EQ(vram[0x6000 + 1024], 0);  // L1 stays one screen
}

TEST(SceneMapsToVram, L3OnlyWhenAskedAndGiven) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 2, 1);
  QvTestScenePtr s(QvTestSceneMake(d));
  std::vector<uint16_t> vram(0x8000, 0);
  std::vector<uint8_t> recs = ConsoleRecords(d.records, 512, false);
  std::vector<uint8_t> bg3 = ConsoleRecords(d.bg3Records, 256, true);
  // The three calls share one buffer, so the order matters: the first lacks the request, the
  // second lacks the BG3 records, and 0x7000 must still be zero until the third has both.
  QvSceneMapsToVram(s.get(), vram.data(), recs.data(), bg3.data(), 0, 0);
  EXPECT_EQ(vram[0x7000], 0);
  QvSceneMapsToVram(s.get(), vram.data(), recs.data(), nullptr, 0, 1);
  EXPECT_EQ(vram[0x7000], 0);
  QvSceneMapsToVram(s.get(), vram.data(), recs.data(), bg3.data(), 0, 1);
  EXPECT_EQ(vram[0x7000], EntryOf(d.bg3Records[1][0], true));
  EXPECT_EQ(QvSceneMapsToVram(s.get(), vram.data(), nullptr, nullptr, 0, 1), 0);
  EXPECT_EQ(QvSceneMapsToVram(nullptr, vram.data(), recs.data(), nullptr, 0, 1), 0);
}

TEST(SceneTilesDump, PrintsCellsAndClipsToTheMaps) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 0, 15, 13, 0x1FE);
  QvTestSceneCell(d, 1, 14, 13, 0x02);
  QvTestScenePtr s(QvTestSceneMake(d));
  // Has to exist before the dump, as it collects the text.
  QvTestNotes notes;
  QvSceneTilesDump(s.get(), 14, 13, 16, 13);
  EXPECT_EQ(notes.text,
            "[tiles] L1 (14..16, 13..13):\n"
            "  y=13: 1FF 1FE ---\n"
            "[tiles] L2:\n"
            "  y=13: 002 1FF ---\n");
  notes.text.clear();
  // An int column counter stepped past INT32_MAX would overflow, so the dump has to stop after the
  // second column.
  QvSceneTilesDump(s.get(), INT32_MAX - 1, 0, INT32_MAX, 0);  // a rectangle at the end of the int range
  EXPECT_EQ(notes.text,
            "[tiles] L1 (2147483646..2147483647, 0..0):\n"
            "  y= 0: --- ---\n"
            "[tiles] L2:\n"
            "  y= 0: --- ---\n");
}

}  // namespace
