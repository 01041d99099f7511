/*
 * Exercises what happens to work RAM and the scene once a field location is loaded, then the tile
 * and collision queries that read the loaded map. QvTestFieldWorldLoad builds a world from a
 * synthetic location and by default also runs the fill. Passing false as its third argument leaves
 * the load mark set, so a test can change work RAM, hooks or record pointers before calling
 * QvFieldVramFill itself. The fill consumes that mark, which makes the order load, set up, fill
 * matter. Results are read back through QvWramGet, which shares its buffer with the world's state.
 */
#include "field/post_load_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/field_scene.h"
#include "field/field_scene_ops.h"
#include "field/field_state.h"
#include "field/tile_probes.h"
#include "field/wram.h"
#include "render/field_scene_ops.h"
#include "render/scene.h"
#include "support/synthetic_location.h"
#include "support/temp_files.h"

namespace {

uint8_t Ram(uint32_t addr) { return QvWramRead8(QvWramGet(), addr); }

std::vector<uint8_t> RamBlock(uint32_t addr, size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; i++) out[i] = Ram(addr + uint32_t(i));
  return out;
}

// GoogleTest builds a new fixture for each test, so a test may edit loc before loading without
// affecting the others.
class VramFill : public testing::Test {
 protected:
  QvTestNotes notes;
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
};

TEST_F(VramFill, SetsTheTilemapAddressesAndTheRegisterShadows) {
  auto world = QvTestFieldWorldLoad(loc);
  // Four little-endian words: 0x6000, 0x6800, 0x7000 and 0x7800.
  EXPECT_EQ(RamBlock(0x7E1D7C, 8), (std::vector<uint8_t>{0x00, 0x60, 0x00, 0x68, 0x00, 0x70, 0x00, 0x78}));
  EXPECT_EQ(RamBlock(0x7E1D84, 3), (std::vector<uint8_t>{1, 1, 1}));
  EXPECT_EQ(RamBlock(0x7E1D99, 6), std::vector<uint8_t>(6, 0));
  // The first three bytes join the high byte of a tilemap address with its flag from 0x7E1D84
  // onwards: 0x60 with 1 gives 0x61, 0x68 gives 0x69, 0x70 gives 0x71.
  EXPECT_EQ(RamBlock(0x7F14F0, 0x18),
            (std::vector<uint8_t>{0x61, 0x69, 0x71, 0x00, 0x1C, 0x69, 28,   0, 0, 0, 55,   0,
                                  0,    0,    0xF1, 0xFF, 0x00, 0x00, 0xBC, 0xFF, 0, 0, 0x76, 0xFF}));
  EXPECT_EQ(RamBlock(0x7F1520, 0x18),
            (std::vector<uint8_t>{Ram(0x7E0BD7), Ram(0x7E0BD8), 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x00, 0,
                                  0, 0, 0xE0, 0, 0xE0, 0x00, 0xFF, 0x00, 0xFF}));
  // The block above compares its first two bytes with other work RAM cells, which would also match
  // if both sides were zero. These literals pin the actual values.
  EXPECT_EQ(Ram(0x7F1520), 0x17);
  EXPECT_EQ(Ram(0x7F1521), 0x01);
  EXPECT_EQ(QvFieldLoadMarked(), 0);
}

TEST_F(VramFill, ACaptionByteReplacesTheBg3TilemapFlag) {
  auto world = QvTestFieldWorldLoad(loc, nullptr, false);
  // Has to be written between the load and the fill, because the fill reads it. The value 2
  // replaces the usual flag 1, so the shadow byte becomes 0x70 with 2, or 0x72, instead of 0x71.
  QvWramWrite8(world->State()->wram, 0x7E0BE9, 2);
  QvFieldVramFill(&world->record, loc.location);
  EXPECT_EQ(Ram(0x7E1D86), 2);
  EXPECT_EQ(Ram(0x7F14F2), 0x72);
}

// Builds the expected table independently as two-byte entries, five per value: 8 values going down
// (40 entries), 0xE0 (5), then 9 values going up (45). That makes 90 entries or 180 bytes. The
// climb ends at 0xE9, one above the starting 0xE8, and the first byte changes from 1 to 0x81 once
// 0xE0 is reached.
std::vector<uint8_t> HdmaTable() {
  std::vector<uint8_t> t;
  for (int v = 0xE8; v >= 0xE1; v--)
    for (int k = 0; k < 5; k++) t.insert(t.end(), {1, uint8_t(v)});
  for (int k = 0; k < 5; k++) t.insert(t.end(), {0x81, 0xE0});
  for (int v = 0xE1; v <= 0xE9; v++)
    for (int k = 0; k < 5; k++) t.insert(t.end(), {0x81, uint8_t(v)});
  return t;
}

TEST(HdmaTableInit, WritesNinetyEntriesAndItsStateBytes) {
  QvWram* w = QvWramCreate();
  ASSERT_NE(w, nullptr);
  // Seeded with non-zero bytes so that the zeros expected at both ends of this page prove it was
  // cleared, not merely untouched since creation.
  for (uint32_t a = 0x7F1600; a <= 0x7F16FF; a++) QvWramWrite8(w, a, 0xAA);
  QvWramWrite8(w, 0x7E0127, 9);
  QvFieldHdmaTableInit(w);
  std::vector<uint8_t> got(180);
  for (size_t i = 0; i < got.size(); i++) got[i] = QvWramRead8(w, 0x7F1538 + uint32_t(i));
  EXPECT_EQ(got, HdmaTable());
  // 0x7F1538 plus 180 (0xB4) is 0x7F15EC. A 91st entry would leave a non-zero first byte here.
  EXPECT_EQ(QvWramRead8(w, 0x7F15EC), 0);  // one past the table
  EXPECT_EQ(QvWramRead8(w, 0x7E0127), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E01DF), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E01DB), 200);
  EXPECT_EQ(QvWramRead8(w, 0x7E01DD), 10);
  EXPECT_EQ(QvWramRead8(w, 0x7E01E1), 0xE9);
  EXPECT_EQ(QvWramRead8(w, 0x7F1600), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7F16FF), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7F1700), 0);
  QvWramFree(w);
}

TEST_F(VramFill, ASecondFillWithoutALoadDoesNothing) {
  auto world = QvTestFieldWorldLoad(loc);
  // The load has already run the fill and used up the mark. A fill that ran again would put 0x6000
  // back over this marker value.
  QvWramWrite16(world->State()->wram, 0x7E1D7C, 0x1234);
  QvFieldVramFill(&world->record, loc.location);
  EXPECT_EQ(QvWramRead16(QvWramGet(), 0x7E1D7C), 0x1234);
}

TEST_F(VramFill, WithoutASceneOrAStateNothingHappensAndTheMarkStays) {
  auto world = QvTestFieldWorldLoad(loc, nullptr, false);
  QvScene* scene = world->record.scene;
  world->record.scene = nullptr;
  QvFieldVramFill(&world->record, loc.location);
  EXPECT_EQ(QvFieldLoadMarked(), 1);
  EXPECT_EQ(QvWramRead16(QvWramGet(), 0x7E1D7C), 0);
  // The scene is put back before the state is removed, so the second half tests a missing state
  // alone.
  world->record.scene = scene;
  QvFieldState* state = world->record.state;
  world->record.state = nullptr;
  QvFieldVramFill(&world->record, loc.location);
  EXPECT_EQ(QvFieldLoadMarked(), 1);
  world->record.state = state;
}

TEST_F(VramFill, CopiesTheWorkRamsMapIntoTheScene) {
  auto world = QvTestFieldWorldLoad(loc);
  int32_t w = 0;
  const uint16_t* l1 = QvSceneLayerMap(world->record.scene, 0, &w, nullptr);
  const uint16_t* l2 = QvSceneLayerMap(world->record.scene, 1, nullptr, nullptr);
  ASSERT_NE(l1, nullptr);
  ASSERT_NE(l2, nullptr);
  // Property 1 is 5 everywhere: bit 0 is the ninth bit of the BG1 cell, bit 1
  // (clear) that of BG2.
  EXPECT_EQ(l1[1 * w + 2], 0x100 | loc.map.layers[0][1 * 16 + 2]);
  // Uses the width reported for layer 0 as the row stride of layer 1 too, so both layers must be
  // equally wide.
  EXPECT_EQ(l2[4 * w + 9], loc.map.layers[1][4 * 16 + 9]);
}

struct Calls {
  std::vector<std::string> log;
};

// Starts from the render module's operations and replaces three with recorders. The lambdas
// capture nothing, as plain function pointers require, and reach the log through the user pointer,
// so calls must outlive the fill.
QvFieldSceneOps RecordingOps(Calls* calls) {
  QvFieldSceneOps ops;
  QvRenderFieldSceneOps(&ops);
  ops.user = calls;
  ops.bg3WrittenClear = [](void* u) { static_cast<Calls*>(u)->log.push_back("bg3"); };
  ops.mapMarksClearAsked = [](void* u) { static_cast<Calls*>(u)->log.push_back("marks"); };
  ops.tileCopiesApply = [](void* u, QvFieldScene*, QvWram*) {
    static_cast<Calls*>(u)->log.push_back("copies");
    return 0;
  };
  return ops;
}

QvFieldFillHooks RecordingHooks(Calls* calls) {
  QvFieldFillHooks h{};
  h.user = calls;
  h.layersFill = [](void* u, QvWram*) { static_cast<Calls*>(u)->log.push_back("layers"); };
  h.edgeUpload = [](void* u, QvWram*) { static_cast<Calls*>(u)->log.push_back("edges"); };
  return h;
}

TEST_F(VramFill, RunsTheTransfersAndClearsTheBg3FlagWhenBg3IsPresent) {
  auto world = QvTestFieldWorldLoad(loc, nullptr, false);
  Calls calls;
  const QvFieldSceneOps ops = RecordingOps(&calls);
  const QvFieldFillHooks hooks = RecordingHooks(&calls);
  QvFieldSceneOpsSet(&ops);
  QvFieldFillHooksSet(&hooks);
  QvWramWrite8(QvWramGet(), 0x7E0BCA, 1);
  QvFieldVramFill(&world->record, loc.location);
  // One shared log for operations and hooks lets a single comparison check the order across both
  // sets, with the BG3 clear coming last.
  EXPECT_EQ(calls.log, (std::vector<std::string>{"copies", "marks", "layers", "edges", "bg3"}));
}

TEST_F(VramFill, WithoutABg3SetTheBg3FlagStaysAsItWas) {
  loc.rom.bg3_set = 0xFF;
  auto world = QvTestFieldWorldLoad(loc, nullptr, false);
  Calls calls;
  const QvFieldSceneOps ops = RecordingOps(&calls);
  QvFieldSceneOpsSet(&ops);
  QvWramWrite8(QvWramGet(), 0x7E0BCA, 1);
  // Confirms the flag is already set before the fill. Without this, the missing "bg3" entry below
  // could simply mean there was nothing to clear.
  ASSERT_EQ(Ram(0x7E01BB), 1);
  QvFieldVramFill(&world->record, loc.location);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"copies", "marks"}));
}

TEST_F(VramFill, TraceNamesTheLocationScreenAndAssemblies) {
  QvTestEnv trace("QV_LOCTRACE", "1");
  auto world = QvTestFieldWorldLoad(loc, nullptr, false);
  // Capture starts after the load so that the comparison sees just what the fill prints.
  testing::internal::CaptureStdout();
  QvFieldVramFill(&world->record, loc.location);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::vector<uint8_t>& a = loc.rom.tile_asm;
  char want[160];
  snprintf(want, sizeof want,
           "vram-fill: loc 021 tilemaps filled TM 17 TS 01 asm %02X%02X %02X%02X %02X%02X %02X%02X\n", a[0], a[1],
           a[2], a[3], a[4], a[5], a[6], a[7]);
  EXPECT_EQ(out, want);
}

TEST(SpriteSlotsReset, FreesExactlyTheSlotTables) {
  QvWram* w = QvWramGet();
  // The seeded range extends past both ends of the 30 bytes from 0x7E0B88 to 0x7E0BA5, so the 0x11
  // neighbours reveal a reset that starts early or runs long.
  for (uint32_t a = 0x7E0B80; a <= 0x7E0BB0; a++) QvWramWrite8(w, a, 0x11);
  EXPECT_EQ(QvFieldSpriteSlotsReset(), w);
  EXPECT_EQ(QvWramRead8(w, 0x7E0B87), 0x11);
  for (uint32_t a = 0x7E0B88; a <= 0x7E0BA5; a++) EXPECT_EQ(QvWramRead8(w, a), 0x80) << std::hex << a;
  EXPECT_EQ(QvWramRead8(w, 0x7E0BA6), 0x11);
}

// ---- Tile probes ----

class TileProbe : public testing::Test {
 protected:
  QvTestNotes notes;
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  // The probe keeps its map and work RAM pointers outside the fixture. The world is a local of the
  // test body and is already destroyed here, so both are cleared before another test can probe
  // through them.
  void TearDown() override {
    QvFieldTileProbeMapSet(nullptr);
    QvFieldTileProbeWramSet(nullptr);
  }
  // The probe takes no coordinates as arguments; it reads x and y from these two work RAM bytes.
  static void ProbeAt(uint8_t x, uint8_t y) {
    QvWram* w = QvWramGet();
    QvWramWrite8(w, 0x7E1D67, x);
    QvWramWrite8(w, 0x7E1D69, y);
  }
};

struct ProbeCase {
  int32_t x, y;
  int result;
  uint8_t p1, p2, p3;
};

class TileProbeCells : public TileProbe, public testing::WithParamInterface<ProbeCase> {};

TEST_P(TileProbeCells, ComputesThePropertiesOfTheCollisionMap) {
  const ProbeCase& c = GetParam();
  auto world = QvTestFieldWorldLoad(loc);
  ProbeAt(uint8_t(c.x), uint8_t(c.y));
  // Starting from 9 shows that the probe writes its outputs even when it answers 1, where all
  // three must become 0.
  uint8_t p1 = 9, p2 = 9, p3 = 9;
  EXPECT_EQ(QvFieldTileProbe(&p1, &p2, &p3), c.result);
  EXPECT_EQ(p1, c.p1);
  EXPECT_EQ(p2, c.p2);
  EXPECT_EQ(p3, c.p3);
}

// Plane A 1 on the border and 3 at (3, 3), B = 0x10 (x AND 7) + y, C = 2 on
// the diagonal; the masks are 15, so a probe at (17, 2) is cell (1, 2).
INSTANTIATE_TEST_SUITE_P(Cells, TileProbeCells,
                         testing::Values(ProbeCase{0, 0, 0, 0x04, 0x00, 0x10},   // A 1, B 0, C 2
                                         ProbeCase{3, 3, 0, 0x0C, 0x10, 0x33},   // A 3, B 0x33, C 2
                                         ProbeCase{3, 2, 0, 0x00, 0x10, 0x22},   // B 0x32
                                         ProbeCase{6, 2, 0, 0x00, 0x10, 0x42},   // B 0x62
                                         ProbeCase{17, 2, 0, 0x00, 0x00, 0x22},  // wraps to (1, 2): B 0x12
                                         ProbeCase{4, 15, 1, 0, 0, 0}));         // row 15 of 14 rows: outside

TEST_F(TileProbe, WithoutACollisionMapTheAnswerIsOneEvenWithTheWorkRam) {
  loc.with_collision = false;
  auto world = QvTestFieldWorldLoad(loc);
  QvFieldTileProbeWramSet(QvWramGet());
  uint8_t p1 = 9;
  EXPECT_EQ(QvFieldTileProbe(&p1, nullptr, nullptr), 1);
  EXPECT_EQ(p1, 0);
}

TEST_F(TileProbe, AKnownWorkRamGivesItsCellProperties) {
  auto world = QvTestFieldWorldLoad(loc);
  // Once set, work RAM takes precedence over the collision map. Cell (2, 3) has A 0, which would
  // give p1 0 by computation, not the 5 expected below.
  QvFieldTileProbeWramSet(QvWramGet());
  ProbeAt(2, 3);
  uint8_t p1 = 0, p2 = 0, p3 = 0;
  EXPECT_EQ(QvFieldTileProbe(&p1, &p2, &p3), 0);
  EXPECT_EQ(p1, 5);  // the map packet's property run
  EXPECT_EQ(p2, 6);
  EXPECT_EQ(p3, 7);
}

TEST_F(TileProbe, AFreedRecordAnswersAsNoMap) {
  auto world = QvTestFieldWorldLoad(loc);
  QvFieldSceneFree(&world->record);
  ProbeAt(5, 5);
  // The outputs are optional: null pointers are accepted for all three.
  EXPECT_EQ(QvFieldTileProbe(nullptr, nullptr, nullptr), 1);
}

struct CellCase {
  int32_t x, y;
  int walkable, solid;
};

class CollisionCells : public TileProbe, public testing::WithParamInterface<CellCase> {};

// Solid is not the opposite of walkable. Value 3 is both, since only 1 blocks walking while solid
// looks for an odd value, and a cell outside the map is neither.
TEST_P(CollisionCells, WalkableTreatsOnlyOneAsSolidAndTheHookEveryOddValue) {
  const CellCase& c = GetParam();
  auto world = QvTestFieldWorldLoad(loc);
  EXPECT_EQ(QvFieldCollWalkable(&world->record, c.x, c.y), c.walkable);
  EXPECT_EQ(QvFieldCollSolid(&world->record, c.x, c.y), c.solid);
}

// Coordinates do not wrap here, unlike in the probe: x 16 is outside, and so is y 14, because the
// 14 rows run from 0 to 13.
INSTANTIATE_TEST_SUITE_P(Cells, CollisionCells,
                         testing::Values(CellCase{0, 0, 0, 1},     // 1
                                         CellCase{3, 3, 1, 1},     // 3
                                         CellCase{4, 4, 1, 0},     // 0
                                         CellCase{-1, 4, 0, 0},    // outside
                                         CellCase{4, -1, 0, 0},    //
                                         CellCase{16, 4, 0, 0},    //
                                         CellCase{4, 14, 0, 0}));  //

TEST(CollisionCellsNull, WithoutAMapNothingIsSolidOrWalkable) {
  EXPECT_EQ(QvFieldCollWalkable(nullptr, 0, 0), 0);
  EXPECT_EQ(QvFieldCollSolid(nullptr, 0, 0), 0);
  // A zeroed record has no map, a separate case from having no record at all.
  QvFieldScene empty{};
  EXPECT_EQ(QvFieldCollSolid(&empty, 0, 0), 0);
}

}  // namespace
