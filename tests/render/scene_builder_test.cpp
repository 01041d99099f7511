/*
 * Builds scenes from synthetic asset containers and compares the resulting fields with what the
 * description put in, then exercises the tile animation, palette animation, planar decoding and
 * colour widening functions directly on small buffers. A build test starts from the standard
 * description, changes one thing, encodes it, opens the container and builds. To damage a record,
 * a test turns off the description's own copy and adds a cut or altered one under the same id.
 * Scenes filled by QvSceneBuild are zeroed first, so a field the build leaves alone reads as zero
 * or null.
 */
#include "render/scene_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/le.h"
#include "data/asset_container.h"
#include "render/scene_compose.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"

namespace {

// Builds with QvSceneBuild into a zeroed record (so even an empty build can
// be inspected); the record is torn down by the owner.
struct Built {
  QvScene s{};
  // The container is closed before the constructor returns, so the checks read a scene whose
  // source is gone: nothing the build leaves in it may point into the container. The time and the
  // animation switch default to 0, which leaves tile animations unapplied.
  explicit Built(const QvTestSceneDesc& d, int32_t time = 0, int anims = 0) {
    QvAssetContainer c = QvTestSceneOpen(QvTestSceneContainer(d));
    QvSceneBuild(&c, d.location, time, &s, anims);
    QvAssetClose(&c);
  }
  ~Built() { QvSceneTeardown(&s); }
};

TEST(SceneBuild, ReadsHeaderTilesetPaletteAndMaps) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.bounds[0] = 2;
  d.bounds[1] = 3;
  d.bounds[2] = 12;
  d.bounds[3] = 11;
  d.designation = 0x25;
  d.maths = 0x81;
  // Layer numbers 0 to 2 are L1 to L3, and 3 addresses the priority map. Cells are stored row by
  // row, 16 to a row here, so cell (3, 2) is checked at 2 * 16 + 3 = 35.
  QvTestSceneCell(d, 0, 3, 2, 5);
  QvTestSceneCell(d, 1, 15, 13, 0x1FF);
  QvTestSceneCell(d, 2, 0, 1, 2);
  QvTestSceneCell(d, 3, 4, 5, 3);
  Built b(d);
  const QvScene& s = b.s;
  EXPECT_EQ(s.boundLeft, 2);
  EXPECT_EQ(s.boundTop, 3);
  EXPECT_EQ(s.boundRight, 12);
  EXPECT_EQ(s.boundBottom, 11);
  EXPECT_EQ(s.noBounds, 0);
  EXPECT_EQ(s.designation, 0x25);
  EXPECT_EQ(s.maths, 0x81);
  EXPECT_EQ(s.hasL3, 1);
  EXPECT_EQ(s.map[0][2 * 16 + 3], 5);
  EXPECT_EQ(s.map[1][13 * 16 + 15], 0x1FF);
  EXPECT_EQ(s.map[2][1 * 16 + 0], 2);
  EXPECT_EQ(s.priorityWidth, 16);
  EXPECT_EQ(s.priority[5 * 16 + 4], 3);
  EXPECT_EQ(s.tilePresent[3], 1);
  EXPECT_EQ(s.tilePresent[6], 0);
  // A tile is 64 bytes, one a pixel, so this is the second pixel of the top row of tile 3.
  EXPECT_EQ(s.tiles[3 * 64 + 1], 4);  // checkerboard
  // Record 5: quadrant flags unpacked from bits 0 and 1; record 4 high.
  EXPECT_EQ(s.records[5].quad[0].hflip, 0);
  EXPECT_EQ(s.records[5].quad[1].hflip, 1);
  EXPECT_EQ(s.records[5].quad[2].vflip, 1);
  EXPECT_EQ(s.records[5].quad[3].hflip + s.records[5].quad[3].vflip, 2);
  EXPECT_EQ(s.records[4].quad[2].priority, 1);
  EXPECT_EQ(s.records[4].quad[2].palette, 48);
  EXPECT_EQ(memcmp(s.palette, d.palette.data(), 384), 0);
  EXPECT_EQ(memcmp(s.locationPalette, d.palette.data(), 384), 0);
  EXPECT_EQ(s.bg3TileCount, 3);
  ASSERT_NE(s.bg3Records, nullptr);
  EXPECT_EQ(s.bg3Records[2].quad[0].priority, 1);
  EXPECT_EQ(s.trailerPresent, 0);
}

// L2 is the wider layer and L1 the taller, so neither layer's own size gives the right answer: the
// map must be 20 x 15 = 300 cells. The marked last cell and the trailer byte behind it catch a
// wrong size, since the trailer would then be read from another place.
TEST(SceneBuild, ThePriorityMapIsAsWideAndTallAsTheLargerOfL1AndL2) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.width[1] = 20;
  d.height[0] = 15;
  // The layers are refilled once the sizes are set, so that their cells match the new widths and
  // heights.
  for (int i = 0; i < 2; i++) QvTestSceneFill(d, i, 511);
  d.priority.assign(20 * 15, 0);
  QvTestSceneCell(d, 3, 19, 14, 2);  // the priority map's last byte
  d.with_trailer = true;
  d.trailer[0] = 0x44;
  Built b(d);
  EXPECT_EQ(b.s.priorityWidth, 20);
  EXPECT_EQ(b.s.priorityHeight, 15);
  ASSERT_NE(b.s.priority, nullptr);
  EXPECT_EQ(b.s.priority[20 * 15 - 1], 2);
  EXPECT_EQ(b.s.trailer[0], 0x44);
}

TEST(SceneBuild, Bg3RecordsAreReadOnlyWhenTheirByteSaysSo) {
  QvTestSceneDesc d = QvTestSceneStandard();
  std::vector<uint8_t> bg3 = QvTestSceneBg3Bytes(d);
  // The flag lies behind a two-byte count and 65 bytes for each tile: with three tiles, at 2 + 195
  // = 197. The assertion below checks this offset before the byte is overwritten, so a change of
  // layout stops the test rather than damaging some other byte.
  const size_t flag_at = 2 + 65 * d.bg3Tiles.size();
  ASSERT_EQ(bg3.at(flag_at), 1);
  bg3[flag_at] = 0;  // the 4,096 record bytes still follow
  d.with_bg3 = false;
  QvTestContainer tc = QvTestSceneContainer(d);
  QvTestContainerAdd(tc, 6, d.bg3_id, bg3);
  QvAssetContainer c = QvTestSceneOpen(tc);
  QvScene s{};
  QvSceneBuild(&c, d.location, 0, &s, 0);
  EXPECT_EQ(s.bg3TileCount, 3);
  EXPECT_EQ(s.bg3Records, nullptr);
  QvSceneTeardown(&s);
  QvAssetClose(&c);
}

TEST(SceneBuild, HeaderByte10Of128MeansNoBounds) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.bounds[0] = 128;
  Built b(d);
  EXPECT_EQ(b.s.noBounds, 1);
}

// One byte too few rejects the whole scene: QvSceneBuild leaves the zeroed record without sizes or
// tiles, and QvSceneNew returns null for the same container.
TEST(SceneBuild, HeaderOf13BytesLeavesTheSceneEmpty) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.with_header = false;
  QvTestContainer tc = QvTestSceneContainer(d);
  std::vector<uint8_t> hdr = QvTestSceneHeaderBytes(d);
  hdr.resize(13);
  QvTestContainerAdd(tc, 3, uint32_t(d.location), hdr);
  QvAssetContainer c = QvTestSceneOpen(tc);
  QvScene s{};
  QvSceneBuild(&c, d.location, 0, &s, 0);
  EXPECT_EQ(s.layerSize[0].width, 0);
  EXPECT_EQ(s.tiles, nullptr);
  EXPECT_EQ(QvSceneNew(&c, d.location, 0), nullptr);
  QvAssetClose(&c);
}

// The full record is 128 colours of 3 bytes, 384 in all. One byte short, it is refused as a whole;
// the 127 complete colours are not copied either.
TEST(SceneBuild, PaletteOf383BytesLeavesBothPalettesBlack) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.with_palette = false;
  QvTestContainer tc = QvTestSceneContainer(d);
  QvTestContainerAdd(tc, 1, d.palette_id, std::vector<uint8_t>(d.palette.begin(), d.palette.begin() + 383));
  QvAssetContainer c = QvTestSceneOpen(tc);
  QvScene s{};
  QvSceneBuild(&c, d.location, 0, &s, 0);
  const uint8_t black[384] = {};
  EXPECT_EQ(memcmp(s.palette, black, 384), 0);
  EXPECT_EQ(memcmp(s.locationPalette, black, 384), 0);
  QvSceneTeardown(&s);
  QvAssetClose(&c);
}

// The map record with its tail cut or grown by `extra` bytes after the
// priority map.
struct TailCase {
  const char* name;
  int extra;  // bytes after the priority map (negative: short of its end)
  // False means the whole map reads as zero, not just the cells that were cut off.
  bool priority_kept;
  // True when three bytes follow the priority map; one or two do not count as a trailer.
  bool trailer;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class SceneBuildMapTail : public testing::TestWithParam<TailCase> {};

TEST_P(SceneBuildMapTail, PriorityMapAndTrailerFollowTheRecordLength) {
  const TailCase& tc = GetParam();
  QvTestSceneDesc d = QvTestSceneStandard();
  d.priority.assign(16 * 14, 2);
  d.with_trailer = true;
  d.trailer[0] = 0x11;
  d.trailer[1] = 0x22;
  d.trailer[2] = 0x33;
  std::vector<uint8_t> map = QvTestSceneMapBytes(d);
  // The 3 taken off are the trailer, so extra counts from the end of the priority map. For -1 the
  // cast wraps to the largest size_t and the unsigned sum wraps back, giving size - 4.
  map.resize(map.size() - 3 + size_t(tc.extra));
  d.with_map = false;
  QvTestContainer c = QvTestSceneContainer(d);
  QvTestContainerAdd(c, 7, d.map_id, map);
  QvAssetContainer ac = QvTestSceneOpen(c);
  QvScene s{};
  QvSceneBuild(&ac, d.location, 0, &s, 0);
  // The map is allocated even when its bytes are refused, so readers find zeros and not a null
  // pointer.
  ASSERT_NE(s.priority, nullptr);
  EXPECT_EQ(s.priority[16 * 14 - 1], tc.priority_kept ? 2 : 0);
  EXPECT_EQ(s.priority[0], tc.priority_kept ? 2 : 0);
  // Left unset on purpose of the check: the getter must write zeros here even when it returns 0.
  uint8_t a, b, t;
  EXPECT_EQ(QvSceneMapTrailer(&s, &a, &b, &t), tc.trailer ? 1 : 0);
  EXPECT_EQ(a, tc.trailer ? 0x11 : 0);
  EXPECT_EQ(t, tc.trailer ? 0x33 : 0);
  QvSceneTeardown(&s);
  QvAssetClose(&ac);
}

INSTANTIATE_TEST_SUITE_P(Tails, SceneBuildMapTail,
                         testing::Values(TailCase{"OneByteShort", -1, false, false},
                                         TailCase{"Exact", 0, true, false},
                                         TailCase{"TwoBytesAfter", 2, true, false},
                                         TailCase{"ThreeBytesAfter", 3, true, true}),
                         [](const testing::TestParamInfo<TailCase>& i) { return std::string(i.param.name); });

TEST(SceneBuild, CellsPastAShortMapRecordReadAsZero) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, 0x123);
  std::vector<uint8_t> map = QvTestSceneMapBytes(d);
  // The cells start after 9 bytes and take 2 bytes each, so the record ends at byte 30. Both bytes
  // of 0x123 are non-zero, so a half-read eleventh cell would show up as something other than 0.
  map.resize(9 + 2 * 10 + 1);  // ten whole L1 cells and half of the eleventh
  d.with_map = false;
  QvTestContainer c = QvTestSceneContainer(d);
  QvTestContainerAdd(c, 7, d.map_id, map);
  QvAssetContainer ac = QvTestSceneOpen(c);
  QvScene s{};
  QvSceneBuild(&ac, d.location, 0, &s, 0);
  ASSERT_NE(s.map[0], nullptr);
  EXPECT_EQ(s.map[0][9], 0x123);
  EXPECT_EQ(s.map[0][10], 0);
  EXPECT_EQ(s.map[1][0], 0);
  EXPECT_EQ(s.priority[0], 0);
  QvSceneTeardown(&s);
  QvAssetClose(&ac);
}

// An empty set still yields a count of 1 with its arrays allocated; the presence byte of 0 is what
// tells that tile from a real one.
TEST(SceneBuild, Bg3SetWithNoTilesGivesOneBlankTileNotPresent) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.bg3Tiles.clear();
  d.bg3Present.clear();
  d.bg3_records_present = false;
  Built b(d);
  EXPECT_EQ(b.s.bg3TileCount, 1);
  ASSERT_NE(b.s.bg3Present, nullptr);
  EXPECT_EQ(b.s.bg3Present[0], 0);
  EXPECT_EQ(b.s.bg3Records, nullptr);
}

TEST(SceneBuild, WithoutL3NoThirdMapAndNoBg3Set) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.hasL3 = false;
  Built b(d);
  EXPECT_EQ(b.s.map[2], nullptr);
  EXPECT_EQ(b.s.bg3Tiles, nullptr);
  int32_t w, h;
  QvScenePictureCells(&b.s, &w, &h);
  EXPECT_EQ(w, 16);
}

TEST(SceneBuild, DebugSwitchPrintsTheMapLine) {
  // Both the switch and the note capture below must be in place before the scene is built, because
  // the line is printed during the build.
  QvTestEnv env("QV_SCNDBG", "1");
  QvTestSceneDesc d = QvTestSceneStandard();
  // 9 * 16 + 8 = 152, the same index as 8 * 16 + 24, which is the cell the debug line prints in
  // hexadecimal.
  QvTestSceneCell(d, 1, 8, 9, 0x1AB);  // cell 8 x 16 + 24 with a row stride of 16
  QvTestSceneCell(d, 3, 0, 0, 1);
  QvTestNotes notes;
  Built b(d);
  size_t len = QvTestSceneMapBytes(d).size();
  char want[160];
  // The used count is the 9 leading bytes plus three layers of 16 x 14 two-byte cells, 9 + 1344 =
  // 1353. It leaves out the priority map, while blobLen is the length of the whole record.
  snprintf(want, sizeof want,
           "[scn] map dims L1 16x14 L2 16x14 blobLen=%zu used=%d tprio nz=1 l2t[8*64+24]=1AB\n", len,
           9 + 3 * 2 * 16 * 14);
  EXPECT_EQ(notes.text, want);
}

TEST(SceneBuild, AnimationsAreAppliedOnlyWhenAskedAndCopiesKept) {
  QvTestSceneDesc d = QvTestSceneStandard();
  // Tile i is filled with 10 + i, so a pixel value names the source tile it came from.
  d.animTiles.assign(8 * 64, 0);
  for (int i = 0; i < 8; i++) memset(&d.animTiles[size_t(64 * i)], 10 + i, 64);
  // One entry: two frames of durations 2 and 6 over tiles 1-4, sources 0 and 4.
  d.animTable = {2, 1, 0, 2, 6, 0, 0, 4, 0, 0};
  {
    Built b(d, 7, 0);
    EXPECT_EQ(b.s.tiles[64], 1);  // not applied
    ASSERT_NE(b.s.animTiles, nullptr);
    EXPECT_EQ(b.s.animTileCount, 8);
    EXPECT_EQ(b.s.animTableLen, 10);
    ASSERT_NE(b.s.baseTiles, nullptr);
    EXPECT_EQ(b.s.baseTiles[64], 1);
  }
  // The durations add up to 8, and time 7 lies past the first frame's 2, so the second frame is
  // shown: source tiles 4 to 7, valued 14 to 17, land on tiles 1 to 4.
  Built b(d, 7, 1);
  EXPECT_EQ(b.s.tiles[64 * 1], 14);  // second frame: source 4
  EXPECT_EQ(b.s.tiles[64 * 4], 17);
  EXPECT_EQ(b.s.tilePresent[4], 1);
  EXPECT_EQ(b.s.baseTiles[64], 14);  // the copy is taken after the animation
  EXPECT_EQ(b.s.buildTime, 7);
}

// Tiles and table are kept together or not at all: with an empty table the tile count is 0 too,
// even though the record holds two tiles.
TEST(SceneBuild, AnimationTilesWithoutATableKeepNoCopies) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.animTiles.assign(2 * 64, 7);  // n = 2, m = 0
  Built b(d, 0, 1);
  EXPECT_EQ(b.s.animTiles, nullptr);
  EXPECT_EQ(b.s.animTileCount, 0);
  EXPECT_EQ(b.s.baseTiles, nullptr);
}

TEST(SceneBuild, AnimationCountsPastTheRecordAreTakenAsAbsent) {
  QvTestSceneDesc d = QvTestSceneStandard();
  std::vector<uint8_t> ts = QvTestSceneTilesetBytes(d);
  // The claimed 5000 tiles would need 320,000 bytes. The count is not trimmed to what fits; the
  // animation is dropped, and the tileset's fixed part is still used.
  QvPutLe16(&ts[58112], 5000);  // far more animation tiles than the record holds
  d.with_tileset = false;
  QvTestContainer c = QvTestSceneContainer(d);
  QvTestContainerAdd(c, 5, d.tileset_id, ts);
  QvAssetContainer ac = QvTestSceneOpen(c);
  QvScene s{};
  QvSceneBuild(&ac, d.location, 0, &s, 1);
  EXPECT_EQ(s.animTiles, nullptr);
  EXPECT_EQ(s.tilePresent[1], 1);  // the fixed part still read
  QvSceneTeardown(&s);
  QvAssetClose(&ac);
}

TEST(SceneTileAnimApply, PicksTheFrameByTimeModuloTheDurations) {
  std::vector<uint8_t> tiles(768 * 64, 0), present(768, 0), anim(8 * 64);
  for (int i = 0; i < 8; i++) memset(&anim[size_t(64 * i)], 10 + i, 64);
  // An entry is a frame count, a two-byte target tile with the low byte first, one duration a
  // frame, then one two-byte source tile a frame.
  const uint8_t table[] = {2, 0x40, 0, 2, 6, 0, 0, 4, 0, 0};  // target tile 64
  struct {
    int32_t time;
    uint8_t want;
  } cases[] = {{7, 14}, {1, 10}, {2, 14}, {8, 10}, {-1, 14}};
  for (auto c : cases) {
    QvSceneTileAnimApply(tiles.data(), present.data(), anim.data(), 8, table, sizeof table, c.time);
    EXPECT_EQ(tiles[64 * 64], c.want) << "time " << c.time;
    EXPECT_EQ(tiles[67 * 64], c.want + 3) << "time " << c.time;
    // An entry covers exactly four tiles: 64 to 67 are marked present, 68 is not.
    EXPECT_EQ(present[67], 1);
    EXPECT_EQ(present[68], 0);
  }
}

// Bounds are judged tile by tile, so an entry that is partly outside still writes its valid part,
// and the entry after it is still read. The tileset has 768 tiles, and the animation set here has
// 4.
TEST(SceneTileAnimApply, SkipsTargetsAndSourcesOutside) {
  std::vector<uint8_t> tiles(768 * 64, 0), present(768, 0), anim(4 * 64, 9);
  // Targets 766-769 (two inside) from source 0 (all inside), then targets
  // 10-13 from source 2 (two inside).
  const uint8_t table[] = {1, 0xFE, 0x02, 1, 0, 0, 1, 10, 0, 1, 2, 0};
  QvSceneTileAnimApply(tiles.data(), present.data(), anim.data(), 4, table, sizeof table, 0);
  EXPECT_EQ(present[766], 1);
  EXPECT_EQ(present[767], 1);
  EXPECT_EQ(present[10], 1);
  EXPECT_EQ(present[11], 1);
  EXPECT_EQ(present[12], 0);
  EXPECT_EQ(present[13], 0);
}

TEST(SceneTileAnimApply, ACountOf0Or128EndsTheTable) {
  for (uint8_t end : {0, 128}) {
    std::vector<uint8_t> tiles(768 * 64, 0), present(768, 0), anim(4 * 64, 9);
    // One entry over tiles 20-23, then the end byte, then what would be a
    // whole 128-frame entry over tiles 0-3 if that byte were a count.
    std::vector<uint8_t> table = {1, 20, 0, 1, 0, 0, end, 0, 0};
    // With its count byte and target, such an entry takes 1 + 2 + 128 + 256 = 387 bytes, just what
    // the table holds. Only the end rule, not a lack of bytes, can therefore keep tile 0 from
    // being marked.
    table.insert(table.end(), 128, 1);      // durations
    table.insert(table.end(), 2 * 128, 0);  // sources: tile 0
    QvSceneTileAnimApply(tiles.data(), present.data(), anim.data(), 4, table.data(), int32_t(table.size()), 0);
    EXPECT_EQ(present[20], 1) << int(end);
    EXPECT_EQ(present[0], 0) << int(end);
  }
}

// Palette with colour i = (i, i, i).
std::vector<uint8_t> GreyPalette() {
  std::vector<uint8_t> p(384);
  // Colour i holds i in its three channels, so after an animation a red byte tells which colour
  // moved there.
  for (int i = 0; i < 128; i++) p[size_t(3 * i)] = p[size_t(3 * i + 1)] = p[size_t(3 * i + 2)] = uint8_t(i);
  return p;
}

// Type 48 brings the last colour to the front and type 32 sends the first to the back, one place a
// step. Over three colours, two steps of 48 equal one step of 32, and three steps restore the
// order.
TEST(ScenePalAnimApply, RotationsMoveTheLastOrTheFirstColour) {
  struct {
    uint8_t type;
    int32_t time;
    uint8_t want[3];
  } cases[] = {{48, 1, {12, 10, 11}}, {32, 1, {11, 12, 10}}, {48, 2, {11, 12, 10}}, {48, 3, {10, 11, 12}},
               {48, 0, {10, 11, 12}}};
  for (auto c : cases) {
    std::vector<uint8_t> p = GreyPalette();
    // The third byte is the distance from the first colour to the last, not a count: 2 from colour
    // 10 gives three colours.
    const uint8_t rec[] = {c.type, 10, 2, 0, 0, 0, 0};  // colours 10-12, period 0 counts as 1
    QvScenePalAnimApply(p.data(), rec, sizeof rec, c.time);
    for (int i = 0; i < 3; i++) EXPECT_EQ(p[size_t(3 * (10 + i))], c.want[i]) << int(c.type) << " t" << c.time;
  }
}

// The range check covers the whole entry: 126 + 2 = 128 exceeds the last colour, 127, so even the
// two colours inside stay put. Starting at 125 the same length fits, and one step brings 127 to
// the front.
TEST(ScenePalAnimApply, RotationReachingPastTheLastColourIsNotApplied) {
  std::vector<uint8_t> p = GreyPalette();
  const uint8_t rec[] = {48, 126, 2, 0, 0, 0, 0};  // colours 126-128: one past the palette
  QvScenePalAnimApply(p.data(), rec, sizeof rec, 1);
  EXPECT_EQ(p, GreyPalette());
  const uint8_t fits[] = {48, 125, 2, 0, 0, 0, 0};  // colours 125-127
  QvScenePalAnimApply(p.data(), fits, sizeof fits, 1);
  EXPECT_EQ(p[3 * 125], 127);
}

TEST(ScenePalAnimApply, FrameListCopiesTheFramesColours) {
  std::vector<uint8_t> p = GreyPalette();
  // Two colours a frame from colour 20, period 4, frames {1, 0}, four stored colours.
  const uint8_t rec[] = {1, 20, 2, 4, 2, 1, 0, 4, 0, 100, 100, 100, 101, 101, 101, 102, 102, 102, 103, 103, 103, 0};
  // Time 5 over period 4 is step 1, whose list value 0 selects stored colours 0 and 1. Time 3 is
  // step 0, whose value 1 selects the colours from 1 * 2 = 2 on. Palette colour 20 starts at byte
  // 60.
  QvScenePalAnimApply(p.data(), rec, sizeof rec, 5);  // step 1 -> frame list[1] = 0
  EXPECT_EQ(p[60], 100);
  EXPECT_EQ(p[63], 101);
  QvScenePalAnimApply(p.data(), rec, sizeof rec, 3);  // step 0 -> frame 1: colours 2, 3
  EXPECT_EQ(p[60], 102);
  EXPECT_EQ(p[63], 103);
  EXPECT_EQ(p[66], 22);  // only c colours
}

TEST(ScenePalAnimApply, EntryCutShortByTheRecordIsNotApplied) {
  std::vector<uint8_t> p = GreyPalette();
  // The stored colour count is the two bytes 9, 0. Frame 0 needs just the one colour that is
  // there, yet the entry is refused because its claimed 27 bytes run past the record.
  const uint8_t rec[] = {1, 20, 1, 1, 1, 0, 9, 0, 100, 100, 100};  // claims 9 colours, holds 1
  QvScenePalAnimApply(p.data(), rec, sizeof rec, 0);
  EXPECT_EQ(p[60], 20);
}

TEST(SceneBuild, PictureBuildAppliesThePaletteAnimationAtTheTime) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, 1);  // colour 1 everywhere
  d.with_pal_anim = true;
  // One colour at index 1, period 1, frames {0, 1}, two stored colours: red at time 0, green at
  // time 1.
  d.palAnim = {1, 1, 1, 1, 2, 0, 1, 2, 0, 200, 0, 0, 0, 200, 0, 0};
  int32_t w, h;
  QvAssetContainer c = QvTestSceneOpen(QvTestSceneContainer(d));
  QvTestBuffer pic(QvScenePictureBuild(&c, d.location, 1, &w, &h, nullptr));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ((QvTestPixel(pic.get(), w, 5, 5)), (std::array<uint8_t, 3>{0, 200, 0}));
  QvTestBuffer pic0(QvScenePictureBuild(&c, d.location, 0, &w, &h, nullptr));
  EXPECT_EQ((QvTestPixel(pic0.get(), w, 5, 5)), (std::array<uint8_t, 3>{200, 0, 0}));
  QvTestScenePtr s(QvSceneNew(&c, d.location, 1));  // the model itself is built without animations
  // The red byte of colour 1 is still the standard one although time 1 was given; the animation
  // record is kept beside the untouched palette.
  EXPECT_EQ(s->palette[3], QvTestStandardColour(1)[0]);
  ASSERT_NE(s->palAnim, nullptr);
  EXPECT_EQ(s->palAnimLen, 16);
  QvAssetClose(&c);
}

TEST(TileDecodePlanar, ReadsTwoAndFourPlanes) {
  // Planes 0 and 1 alternate row by row in the first 16 bytes, planes 2 and 3 in the next 16, and
  // the top bit is the leftmost pixel. Row 7 of plane 3 is thus byte 16 + 2 * 7 + 1 = 31.
  uint8_t planar[32] = {};
  planar[0] = 0x80;   // row 0 plane 0: pixel 0
  planar[1] = 0xC0;   // row 0 plane 1: pixels 0, 1
  planar[16] = 0x01;  // row 0 plane 2: pixel 7
  planar[31] = 0x01;  // row 7 plane 3: pixel 7
  uint8_t out[64];
  // With two planes, the bit set in byte 16 must not count: pixel 7 stays 0 here and becomes 4
  // once four planes are read.
  QvTileDecodePlanar(planar, 2, out);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[7], 0);
  QvTileDecodePlanar(planar, 4, out);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[7], 4);
  EXPECT_EQ(out[63], 8);
}

TEST(ColourToRgb, WidensEachFiveBitChannel) {
  uint8_t rgb[3];
  QvColourToRgb(0x7FFF, rgb);
  EXPECT_EQ(rgb[0], 255);
  // Red is in the lowest five bits, then green, then blue. A plain shift by three would give 248
  // for 31 and 32 for 4, so the expected 255 and 33 show that the range is stretched to its full
  // width.
  QvColourToRgb(uint16_t(31 | (1 << 5) | (4 << 10)), rgb);
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[1], 8);
  EXPECT_EQ(rgb[2], 33);
  QvColourToRgb(0x8000, rgb);  // bit 15 is not a colour bit
  EXPECT_EQ(rgb[0] | rgb[1] | rgb[2], 0);
}

}  // namespace
