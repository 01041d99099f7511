/*
 * Checks what loading a location leaves behind: the scene record, the work RAM image, the plain
 * video memory and the console output. A test edits a synthetic location first and then has a
 * world built from it, since the edits must be in place before the ROM and container are made.
 * Tests that need something planted or switched in between open the world, make the change and
 * then reload. Results are read partly from the world's record and partly through global getters,
 * so work RAM, engine, ROM and hooks are state that tests share.
 */
#include "field/location_load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/location_tables.h"
#include "data/table_registry.h"
#include "data/vram_sink.h"
#include "field/chest_records.h"
#include "field/field_scene.h"
#include "field/field_scene_ops.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/location_packets.h"
#include "field/tile_probes.h"
#include "field/wram.h"
#include "render/scene.h"
#include "support/anim_tables_rom.h"
#include "support/synthetic_location.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

// The image is whatever QvWramGet returns at the moment of the call; it is not tied to a
// particular world variable.
uint8_t Ram(uint32_t addr) { return QvWramRead8(QvWramGet(), addr); }
uint16_t Ram16(uint32_t addr) { return QvWramRead16(QvWramGet(), addr); }

std::vector<uint8_t> RamBlock(uint32_t addr, size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; i++) out[i] = Ram(addr + uint32_t(i));
  return out;
}

// Takes its vector by value, so the location's own data keeps its length. Short data gains zeros
// up to n; data longer than n would be cut to n.
std::vector<uint8_t> Padded(std::vector<uint8_t> v, size_t n) {
  v.resize(n, 0);
  return v;
}

// GoogleTest builds a new fixture for each test, so a test may change loc freely without affecting
// the next one.
class LocationLoad : public testing::Test {
 protected:
  QvTestNotes notes;  // the "not ported" notes of the missing families
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
};

// ---- The record ----

TEST_F(LocationLoad, FillsTheRecordFromTheContainer) {
  auto world = QvTestFieldWorldLoad(loc);
  const QvFieldScene& r = world->record;
  // The ASSERT forms stop the test here, before the pointers below are dereferenced.
  ASSERT_EQ(world->loaded, 1);
  EXPECT_EQ(r.location, 0x21);
  ASSERT_NE(r.picture, nullptr);
  EXPECT_EQ(r.pictureWidth, 256);
  EXPECT_EQ(r.pictureHeight, 224);
  EXPECT_NE(r.scene, nullptr);
  ASSERT_EQ(r.collisionWidth, 16);
  ASSERT_EQ(r.collisionHeight, 14);
  // Each plane has one byte per cell, row after row: 16 * 14 = 224.
  EXPECT_EQ(std::vector<uint8_t>(r.collision, r.collision + 224), loc.plane_a);
  EXPECT_EQ(std::vector<uint8_t>(r.collisionB, r.collisionB + 224), loc.plane_b);
  ASSERT_NE(r.collisionC, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(r.collisionC, r.collisionC + 224), loc.plane_c);
  ASSERT_NE(r.state, nullptr);
  EXPECT_EQ(r.state->objectCount, kQvTestLocObjects);
  ASSERT_EQ(r.locRecordCount, 2);
  EXPECT_EQ(r.locRecords[0], 0x30);
  // Records are 16 bytes apart, so index 16 is the first byte of the second one.
  EXPECT_EQ(r.locRecords[16], 0x40);
  EXPECT_EQ(r.boundsLeft, 0);
  EXPECT_EQ(r.boundsTop, 0);
  EXPECT_EQ(r.boundsRight, 256);
  EXPECT_EQ(r.boundsBottom, 224);
}

TEST_F(LocationLoad, StartSpotIsTheFirstFreeCellAroundTheBoundsCentre) {
  // The centre (7, 6) is solid; the square of half-size 1 is read from its
  // top row, left to right, so (6, 5) comes first.
  auto world = QvTestFieldWorldLoad(loc);
  // X is the middle of the cell, 6 * 16 + 8 = 104. Y is 95.9375, a sixteenth of a pixel above the
  // next cell, so dividing by 16 still gives row 5.
  EXPECT_DOUBLE_EQ(world->record.startX, 6 * 16 + 8);
  EXPECT_DOUBLE_EQ(world->record.startY, 5 * 16 + 15.9375);
}

TEST_F(LocationLoad, StartSpotSkipsSolidCellsOfTheRingInReadingOrder) {
  // Cells are indexed as row * 16 + column. Blocking (6..8, 5) and then (6, 6) uses up the first
  // four cells in reading order; the centre (7, 6) is already solid, which leaves (8, 6) as the
  // next candidate.
  for (int x = 6; x <= 8; x++) loc.plane_a[size_t(5 * 16 + x)] = 1;
  loc.plane_a[size_t(6 * 16 + 6)] = 1;
  auto world = QvTestFieldWorldLoad(loc);
  EXPECT_DOUBLE_EQ(world->record.startX, 8 * 16 + 8);  // (8, 6), the ring's right cell of the middle row
  EXPECT_DOUBLE_EQ(world->record.startY, 6 * 16 + 15.9375);
}

TEST_F(LocationLoad, CollisionMapSolidEverywhereKeepsTheCentreSpot) {
  // With no free cell to find, the search must end and fall back to the centre (7, 6), giving 120
  // and 111.9375, even though that cell is solid too.
  loc.plane_a.assign(loc.plane_a.size(), 1);
  auto world = QvTestFieldWorldLoad(loc);
  EXPECT_DOUBLE_EQ(world->record.startX, 7 * 16 + 8);
  EXPECT_DOUBLE_EQ(world->record.startY, 6 * 16 + 15.9375);
}

TEST_F(LocationLoad, MissingHeaderTakesIndexZeroTheMapCentreAndTheWholePicture) {
  // Without a header the load takes map 0 and script 0, so the test data is moved to those indexes
  // to be found. The start cell then comes from the collision map's size: 16 / 2 = 8 and 14 / 2 =
  // 7.
  loc.scene.with_header = false;
  loc.rom.map = 0;
  loc.script_index = 0;
  auto world = QvTestFieldWorldLoad(loc);
  const QvFieldScene& r = world->record;
  ASSERT_EQ(world->loaded, 1);
  EXPECT_EQ(r.scene, nullptr);  // no header, no model: the picture comes from the container
  ASSERT_NE(r.state, nullptr);  // script index 0
  ASSERT_EQ(r.collisionWidth, 16);
  EXPECT_DOUBLE_EQ(r.startX, 8 * 16 + 8);
  EXPECT_DOUBLE_EQ(r.startY, 7 * 16 + 15.9375);
  EXPECT_EQ(r.boundsRight, r.pictureWidth);
  EXPECT_EQ(r.boundsBottom, r.pictureHeight);
}

TEST_F(LocationLoad, HeaderWithoutBoundsTakesTheFirstLayersMapSize) {
  // The values are left, top, right, bottom; 0x80 in the first stands for no bounds. The limits
  // then follow layer 0, which is still 16 cells wide, while the picture follows the widest layer:
  // 20 * 16 = 320.
  loc.bounds = {0x80, 0, 0, 0};
  loc.scene.width[1] = 20;  // a wider BG2 widens the picture, not the bounds
  QvTestSceneFill(loc.scene, 1, 511);
  auto world = QvTestFieldWorldLoad(loc);
  const QvFieldScene& r = world->record;
  EXPECT_EQ(r.pictureWidth, 320);
  EXPECT_EQ(r.boundsRight, 256);
  EXPECT_EQ(r.boundsBottom, 224);
  // Work RAM holds the last visible cell, inclusive: 256 / 16 - 1 = 15 across and 224 / 16 - 1 =
  // 13 down.
  EXPECT_EQ(Ram(0x7E1D1B), 15);
  EXPECT_EQ(Ram(0x7E1D1D), 13);
  EXPECT_DOUBLE_EQ(r.startX, 8 * 16 + 8);  // the collision map's centre (8, 7) is free
}

TEST_F(LocationLoad, BoundsFromTheHeaderBecomeTheScrollLimits) {
  // Right and bottom name the last cell inside the bounds, while the record's pixel limits are
  // exclusive. Cell 12 therefore becomes (12 + 1) * 16 = 208.
  loc.bounds = {2, 1, 12, 10};
  auto world = QvTestFieldWorldLoad(loc);
  const QvFieldScene& r = world->record;
  EXPECT_EQ(r.boundsLeft, 32);
  EXPECT_EQ(r.boundsTop, 16);
  EXPECT_EQ(r.boundsRight, 13 * 16);
  EXPECT_EQ(r.boundsBottom, 11 * 16);
  // The order differs from the header's: left, right, top, bottom, here 2, 12, 1, 10.
  EXPECT_EQ(RamBlock(0x7E1D1A, 4), (std::vector<uint8_t>{2, 12, 1, 10}));
}

TEST_F(LocationLoad, WithoutSceneOperationsNoPictureIsMadeAndTheRecordStaysClear) {
  auto world = QvTestFieldWorldOpen(loc);
  QvFieldSceneOpsSet(nullptr);
  EXPECT_EQ(QvTestFieldWorldReload(*world, loc.location), 0);
  const QvFieldScene empty{};
  // Comparing the whole struct byte for byte catches a stale pointer or size in a field that no
  // single check names.
  EXPECT_EQ(memcmp(&world->record, &empty, sizeof empty), 0);
}

// ---- The work RAM and video memory ----

TEST_F(LocationLoad, WritesTheMapsLayerSizesMasksAndScreenBytes) {
  auto world = QvTestFieldWorldLoad(loc);
  // Six 16-bit sizes, two per layer, fill 0x7E0BCB to 0x7E0BD6; the screen layer bytes follow
  // directly at 0x7E0BD7.
  for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(Ram16(0x7E0BCB + 2 * k), 16) << k;
  // A mask is the size less one, 16 - 1 = 15, so that ANDing a cell coordinate with it wraps
  // inside the map.
  EXPECT_EQ(RamBlock(0x7E1D1E, 6), std::vector<uint8_t>(6, 15));
  EXPECT_EQ(Ram(0x7E0BD7), QvMapMainLayers(0x1F));
  EXPECT_EQ(Ram(0x7E0BD8), QvMapSubLayers(0x1F));
  EXPECT_EQ(Ram(0x7E0BDF), 0x42);
  EXPECT_EQ(Ram(0x7E0BE0), 0x42);
  EXPECT_EQ(Ram(0x7E01BB), 0);
}

TEST_F(LocationLoad, WritesPalettesTilesAssembliesAndTheMap) {
  auto world = QvTestFieldWorldLoad(loc);
  for (uint32_t k = 0; k < 7; k++) {
    // Palettes are packed 30 bytes apart in the ROM, 15 colours of two bytes, but start 32 bytes
    // apart in work RAM. The two bytes between them are not compared.
    EXPECT_EQ(RamBlock(0x7E2022 + 32 * k, 30),
              std::vector<uint8_t>(loc.rom.palettes.begin() + 30 * k, loc.rom.palettes.begin() + 30 * (k + 1)))
        << "palette " << k;
  }
  // The synthetic data may be shorter than the full table, so the remainder is expected to read as
  // zero.
  EXPECT_EQ(RamBlock(0x7EB000, kQvTileAsmSize), Padded(loc.rom.tile_asm, kQvTileAsmSize));
  EXPECT_EQ(RamBlock(0x7EC000, kQvBg3AsmSize), Padded(loc.rom.bg3_asm, kQvBg3AsmSize));
  // Graphics sets 6 and 7 go to work RAM; sets 0 to 5 go to video memory and are checked further
  // down.
  EXPECT_EQ(RamBlock(0x7F6000, 64), loc.rom.gfx[6]);
  EXPECT_EQ(RamBlock(0x7F7000, 64), loc.rom.gfx[7]);
  for (uint32_t layer = 0; layer < 3; layer++)
    EXPECT_EQ(Ram(0x7E3000 + 0x40 * layer + 256 * 3 + 2), loc.map.layers[layer][3 * 16 + 2]) << layer;
  // The map block has a row stride of 256, shared by planes 0x40 apart: three tile layers, then
  // the first property plane at 0xC0. Cell (9, 9) of that plane is 0x7E30C0 + 0x909 = 0x7E39C9.
  // Two more property planes share the rows of the block at 0x7E7000.
  EXPECT_EQ(Ram(0x7E30C0 + 256 * 9 + 9), 5);
  EXPECT_EQ(Ram(0x7E7000 + 256 * 9 + 9), 6);
  EXPECT_EQ(Ram(0x7E7040 + 256 * 9 + 9), 7);

  const uint8_t* vram = QvVramPlainGet()->bytes;
  // Sets lie 0x1000 bytes apart from 0x4000, so the sixth starts at 0x9000 and its slot ends at
  // 0xA000, where the BG3 graphics begin. The first 64 bytes of each are compared.
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(std::vector<uint8_t>(vram + 0x4000 + 4096 * i, vram + 0x4000 + 4096 * i + 64), loc.rom.gfx[size_t(i)]);
  EXPECT_EQ(std::vector<uint8_t>(vram + 0xA000, vram + 0xA000 + 64), loc.rom.bg3_gfx);
}

TEST_F(LocationLoad, WithoutABg3SetScreenLayersAreMaskedAndNoBg3IsLoaded) {
  loc.rom.bg3_set = 0xFF;
  auto world = QvTestFieldWorldLoad(loc);
  EXPECT_EQ(Ram(0x7E01BB), 1);
  // 0x13 keeps bits 0, 1 and 4, which are BG1, BG2 and the sprites in the console's screen
  // registers. Bit 2, BG3, is dropped along with BG4.
  EXPECT_EQ(Ram(0x7E0BD7), QvMapMainLayers(0x1F) & 0x13);
  EXPECT_EQ(Ram(0x7E0BD8), QvMapSubLayers(0x1F) & 0x13);
  const uint8_t* vram = QvVramPlainGet()->bytes;
  EXPECT_EQ(std::vector<uint8_t>(vram + 0xA000, vram + 0xA040), std::vector<uint8_t>(64, 0));
}

TEST_F(LocationLoad, ZoneMapMarksEachRecordsCells) {
  auto world = QvTestFieldWorldLoad(loc);
  // The zone map shares its rows with the property planes, at offset 0x80. A cell holds the index
  // of the record covering it, or 0x80 where none does.
  auto zone = [](int x, int y) { return Ram(0x7E7080 + 256 * uint32_t(y) + uint32_t(x)); };
  for (int x = 2; x <= 5; x++) EXPECT_EQ(zone(x, 3), 0) << x;
  for (int y = 1; y <= 3; y++) EXPECT_EQ(zone(10, y), 1) << y;
  EXPECT_EQ(zone(6, 3), 0x80);
  EXPECT_EQ(zone(10, 4), 0x80);
  EXPECT_EQ(zone(63, 63), 0x80);
}

TEST_F(LocationLoad, ZoneRunsWrapInsideTheMap) {
  // The third byte is a run: the low bits count the cells after the first, and bit 7 turns it
  // downwards. 0x03 from column 14 covers four cells, 14, 15, 0 and 1; 0x82 from row 15 covers
  // three rows, 15, 0 and 1.
  loc.rom.zones = {{14, 3, 0x03, 0, 0, 0, 0}, {5, 15, 0x82, 0, 0, 0, 0}};
  auto world = QvTestFieldWorldLoad(loc);
  auto zone = [](int x, int y) { return Ram(0x7E7080 + 256 * uint32_t(y) + uint32_t(x)); };
  for (int x : {14, 15, 0, 1}) EXPECT_EQ(zone(x, 3), 0) << x;  // to column 0 of the same row
  EXPECT_EQ(zone(2, 3), 0x80);
  // Cell 16 staying free shows that the run wrapped at the map's width instead of running on into
  // the 64-column row.
  EXPECT_EQ(zone(16, 3), 0x80);
  for (int y : {15, 0, 1}) EXPECT_EQ(zone(5, y), 1) << y;  // to row 0
  EXPECT_EQ(zone(5, 16), 0x80);
}

TEST_F(LocationLoad, TheLoadedMapMarksCoverTheStagedTilesAndTheMap) {
  auto world = QvTestFieldWorldLoad(loc);
  // Marks are indexed by work RAM address less 0x7E3000, hence the subtractions below.
  const uint8_t* marks = QvFieldMapLoadMarks();
  EXPECT_EQ(marks[0], 1);
  // Column 63 lies beyond the 16-column map, so this mark has to come from the staged tiles and
  // not from the map copy.
  EXPECT_EQ(marks[63], 1);
  EXPECT_EQ(marks[0x30C0 - 0x3000 + 256 * 15 + 15], 1);  // a property of the last cell
  EXPECT_EQ(marks[0x7040 - 0x3000 + 256 * 15 + 15], 1);
  EXPECT_EQ(marks[0x5000 - 0x3000], 0);
}

TEST_F(LocationLoad, RunsTheGamesResetAndTheScriptsInitRuns) {
  auto world = QvTestFieldWorldOpen(loc);
  // Planted after opening and before the reload, so a zero afterwards can only be the work of that
  // reload.
  QvWramWrite8(QvWramGet(), 0x7E1D40, 0x99);  // cleared by the location reset
  QvTestFieldWorldReload(*world, loc.location);
  EXPECT_EQ(Ram(0x7E1D40), 0);
  // The script's locals are two bytes apart. The init runs set the first two; the third must keep
  // the zero from the reset.
  EXPECT_EQ(Ram(kQvTestLocLocal0 + 0), 0x11);
  EXPECT_EQ(Ram(kQvTestLocLocal0 + 2), 0x22);
  EXPECT_EQ(Ram(kQvTestLocLocal0 + 4), 0);
  EXPECT_EQ(QvFieldEngineGet()->songByte, loc.song);
}

TEST_F(LocationLoad, ASongWithBit7IsNone) {
  // Bit 7 decides alone: the low bits, here 5, are not taken as a song number.
  loc.song = 0x85;
  auto world = QvTestFieldWorldLoad(loc);
  EXPECT_EQ(QvFieldEngineGet()->songByte, -1);
  EXPECT_EQ(QvFieldLocationSong(loc.location), -1);
}

TEST_F(LocationLoad, TheFirstLoadWithAStateWritesTheCharacterBaseOnlyOnce) {
  // A pattern in the table, so the copy shows against the zeroed image.
  std::vector<uint8_t> saved(qvCharBase, qvCharBase + sizeof qvCharBase);
  for (size_t i = 0; i < sizeof qvCharBase; i++) qvCharBase[i] = uint8_t(0x5B + 3 * i);
  auto world = QvTestFieldWorldOpen(loc);
  QvTestFieldWorldReload(*world, loc.location);
  EXPECT_EQ(RamBlock(0x7E2600, 640), std::vector<uint8_t>(qvCharBase, qvCharBase + 640));
  // XOR with 0xFF is certain to differ from the table byte, so a second copy would show. The two
  // addresses are the first and last of the 640 bytes, 0x7E2600 and 0x7E287F.
  QvWramWrite8(QvWramGet(), 0x7E2600, qvCharBase[0] ^ 0xFF);
  QvWramWrite8(QvWramGet(), 0x7E287F, qvCharBase[639] ^ 0xFF);
  QvTestFieldWorldReload(*world, loc.location);
  EXPECT_EQ(Ram(0x7E2600), qvCharBase[0] ^ 0xFF);
  EXPECT_EQ(Ram(0x7E287F), qvCharBase[639] ^ 0xFF);
  // qvCharBase is a global table; without this, later tests would load the pattern.
  memcpy(qvCharBase, saved.data(), saved.size());
}

TEST_F(LocationLoad, GivesTheStateTheCollisionTestUnlessSwitchedOff) {
  {
    auto world = QvTestFieldWorldLoad(loc);
    ASSERT_NE(world->State(), nullptr);
    EXPECT_EQ(world->State()->collisionHook, &QvFieldCollSolid);
    // The hook's context points at the record inside the world, so that record must stay in place
    // for as long as the state can call the hook.
    EXPECT_EQ(world->State()->collisionHookCtx, &world->record);
    EXPECT_EQ(world->State()->collisionHook(world->State()->collisionHookCtx, 3, 3), 1);  // odd: solid
    EXPECT_EQ(world->State()->collisionHook(world->State()->collisionHookCtx, 4, 4), 0);
  }
  // Set before the next load, since loading is what decides whether the hook is installed. The
  // block above has already ended the first world.
  QvTestEnv off("QV_NOCATWALL", "1");
  auto world = QvTestFieldWorldLoad(loc);
  EXPECT_EQ(world->State()->collisionHook, nullptr);
}

TEST_F(LocationLoad, TheStartSpotRequestWritesTheSpotInCellsOnce) {
  auto world = QvTestFieldWorldOpen(loc);
  // A one-shot request: the reload writes the cell of the start spot, (6, 5), and clears the
  // request, as the last check confirms.
  QvFieldStartSpotRequest(1);
  QvTestFieldWorldReload(*world, loc.location);
  EXPECT_EQ(Ram(0x7E0102), 6);
  EXPECT_EQ(Ram(0x7E0103), 5);
  EXPECT_EQ(QvFieldStartSpotRequested(), 0);
}

// ---- Chests ----

TEST_F(LocationLoad, OpenedChestsShowOpenInTheScene) {
  uint8_t flags[512] = {};
  // Chest flags begin at byte 1, one bit per chest. Chest 4 is bit 4 of that byte, 0x10, and chest
  // 5 would be 0x20.
  flags[1] = 0x10;  // chest 4, the location's first record (4, 3)
  auto world = QvTestFieldWorldLoad(loc, flags, false);  // the fill would copy the work RAM's map in
  int32_t w = 0;
  const uint16_t* l1 = QvSceneLayerMap(world->record.scene, 0, &w, nullptr);
  ASSERT_NE(l1, nullptr);
  // Layer cells are indexed as row * width + column. Opening a chest raises its tile by one, here
  // from 0xFE to 0xFF.
  EXPECT_EQ(l1[3 * w + 4], 0xFF);
  EXPECT_EQ(l1[5 * w + 6], 0xE0);  // chest 5 is closed
}

TEST_F(LocationLoad, WithoutFlagsTheWorkRamsFlagsServeTheChests) {
  auto world = QvTestFieldWorldOpen(loc);
  // The work RAM's flags start at 0x7F0000 with the same layout, so chest 5 is bit 5 of byte 1.
  // This time the first chest keeps 0xFE and the second goes from 0xE0 to 0xE1.
  QvWramWrite8(QvWramGet(), 0x7F0001, 0x20);  // chest 5, the second record (6, 5)
  QvTestFieldWorldReload(*world, loc.location, nullptr, false);
  int32_t w = 0;
  const uint16_t* l1 = QvSceneLayerMap(world->record.scene, 0, &w, nullptr);
  ASSERT_NE(l1, nullptr);
  EXPECT_EQ(l1[3 * w + 4], 0xFE);
  EXPECT_EQ(l1[5 * w + 6], 0xE1);
}

TEST_F(LocationLoad, ChestDebugNamesEachOpenedChest) {
  QvTestEnv dbg("QV_CHESTDBG", "1");
  uint8_t flags[512] = {};
  // Bits 4 and 5 together open both of the location's chests, so both records must be reported.
  flags[1] = 0x30;
  testing::internal::CaptureStdout();
  auto world = QvTestFieldWorldLoad(loc, flags);
  const std::string out = testing::internal::GetCapturedStdout();
  // 33 is location 0x21 in decimal. The tile is printed in hex with the row in the high byte: 0304
  // is column 4, row 3.
  EXPECT_NE(out.find("chestload: loc 33 record 0 tile 0304 opened render bumped\n"), std::string::npos) << out;
  EXPECT_NE(out.find("chestload: loc 33 record 1 tile 0506 opened render bumped\n"), std::string::npos) << out;
}

TEST(ChestRecords, FollowTheLocationsPointersAndNumberFromTheFirstRecord) {
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  QvTestRom rom = QvTestFieldLocationRom(loc);
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  QvFieldChestRecord r[16];
  ASSERT_EQ(QvFieldChestRecords(loc.location, r, 16), 2);
  EXPECT_EQ(r[0].position, 0x0304u);
  EXPECT_EQ(r[0].payload, 0x0012u);
  // Numbers count from the start of the whole table and not from the location's first record: 4
  // means that four records come before it.
  EXPECT_EQ(r[0].number, 4u);
  EXPECT_EQ(r[1].number, 5u);
  // The last argument is the capacity of r. The result is capped by it, so nothing is written past
  // the array.
  EXPECT_EQ(QvFieldChestRecords(loc.location, r, 1), 1);
  EXPECT_EQ(QvFieldChestRecords(loc.location + 1, r, 16), 0);
  EXPECT_EQ(QvFieldChestRecords(512, r, 16), 0);
  // Without a ROM the answer is zero records. rom is a local of this test, so its bytes must not
  // remain set once the test ends.
  QvFieldRomSet(nullptr, 0);
  EXPECT_EQ(QvFieldChestRecords(loc.location, r, 16), 0);
}

// ---- Options and debug switches ----

TEST_F(LocationLoad, WramLifeReportsWhichMarkedBytesTheResetKept) {
  auto world = QvTestFieldWorldOpen(loc);
  QvFieldWramLifeSet(1);
  // The first reload plants the marks and the second reports which survived, so the capture starts
  // between the two and the text says load 2.
  QvTestFieldWorldReload(*world, loc.location);
  testing::internal::CaptureStdout();
  QvTestFieldWorldReload(*world, loc.location);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "wramlife: load 2 -> 7E:1D40=dead 7E:1DFF=dead 7E:1CFF=ALIVE 7E:1940=dead 7E:2A00=ALIVE "
            "7E:2F00=ALIVE  (6/6 as derived, 3 alive)\n"
            "wramlife: carries -> party=00,80,80 config2990=40 sheet=ALIVE\n");
}

TEST_F(LocationLoad, CollisionDumpListsEveryCell) {
  QvTestEnv dump("QV_COLLDUMP", "1");
  testing::internal::CaptureStdout();
  auto world = QvTestFieldWorldLoad(loc);
  // Searching with rfind from position 0 can match only at the very start, so the dump has to
  // begin with cell (0, 0).
  const std::string out = testing::internal::GetCapturedStdout();
  // (0, 0): A = 1, B = 0, C = 2 (x = y).
  EXPECT_EQ(out.rfind("colldump 00 00 04 00 10 01 00\n", 0), 0u) << out.substr(0, 80);
  EXPECT_NE(out.find("colldump 03 02 00 10 22 00 32\n"), std::string::npos);
  EXPECT_NE(out.find("colldump: scene 33 16x14 (mapidx 263)\n"), std::string::npos);
  size_t lines = 0;
  for (char ch : out) lines += ch == '\n';
  // One line per cell plus the closing summary: 224 + 1 = 225.
  EXPECT_EQ(lines, 16u * 14u + 1u);
}

struct DemoCase {
  // The environment variable that turns the demo on; addr and bytes are the work RAM contents
  // expected after a load with it set.
  const char* name;
  uint32_t addr;
  std::vector<uint8_t> bytes;
};

class LocationLoadDemo : public LocationLoad, public testing::WithParamInterface<DemoCase> {};

TEST_P(LocationLoadDemo, WritesItsBytes) {
  const DemoCase& c = GetParam();
  QvTestEnv demo(c.name, "1");
  auto world = QvTestFieldWorldLoad(loc);
  EXPECT_EQ(RamBlock(c.addr, c.bytes.size()), c.bytes);
}

// The arrays at 0x7E2400 and 0x7E2500 run in parallel, so entry n of one belongs to entry n of the
// other. The test name drops the leading "QV_" and adds the index: GoogleTest needs unique names,
// and a switch occurs in several cases, as in ITEMDEMO0 and ITEMDEMO1.
INSTANTIATE_TEST_SUITE_P(
    Switches, LocationLoadDemo,
    testing::Values(DemoCase{"QV_ITEMDEMO", 0x7E2400, {0xBD, 0xD6, 0xC6, 0xC8, 0x00}},
                    DemoCase{"QV_ITEMDEMO", 0x7E2500, {3, 1, 1, 1, 0}},
                    DemoCase{"QV_ITEMDEMO", 0x7E2603, {20, 0}},
                    DemoCase{"QV_TECHDEMO", 0x7E2980, {0x00, 0x01, 0x02}},
                    DemoCase{"QV_EQUIPDEMO", 0x7E2408, {0x02, 0x03, 0x05, 0x5B, 0x5C, 0x7C, 0x95, 0x96}},
                    DemoCase{"QV_EQUIPDEMO", 0x7E2508, {1, 1, 1, 1, 1, 1, 1, 1}}),
    [](const testing::TestParamInfo<DemoCase>& i) { return std::string(i.param.name + 3) + std::to_string(i.index); });

// ---- Hooks ----

struct HookLog {
  std::vector<std::string> calls;
};

TEST_F(LocationLoad, CallsTheHooksOfTheFamiliesNotPortedInOrder) {
  HookLog log;
  QvFieldLoadHooks hooks{};
  // The hooks are plain function pointers, so their lambdas cannot capture the log; it reaches
  // them through the user pointer. Both log and hooks must outlive the reload.
  hooks.user = &log;
  hooks.audioCallMode = [](void* u, int mode) {
    static_cast<HookLog*>(u)->calls.push_back("audio " + std::to_string(mode));
  };
  hooks.animLoad = [](void* u, QvWram*, int32_t location) {
    static_cast<HookLog*>(u)->calls.push_back("anim " + std::to_string(location));
  };
  hooks.scrollFlagsSet = [](void* u, QvWram*, uint8_t a, uint8_t b, uint8_t c) {
    static_cast<HookLog*>(u)->calls.push_back("scroll " + std::to_string(a) + std::to_string(b) + std::to_string(c));
  };
  hooks.walkRequestsClear = [](void* u) { static_cast<HookLog*>(u)->calls.push_back("requests"); };
  auto world = QvTestFieldWorldOpen(loc);
  QvFieldLoadHooksSet(&hooks);
  QvTestFieldWorldReload(*world, loc.location);
  // The order is part of the contract: requests are cleared first, and the two audio calls, mode 2
  // and then mode 0, enclose the animation and scroll steps. "scroll 123" is the three arguments
  // 1, 2 and 3 written without separators.
  const std::vector<std::string> want{"requests", "audio 2", "anim 33", "scroll 123", "audio 0"};
  EXPECT_EQ(log.calls, want);
}

TEST_F(LocationLoad, AnimationRecordsComeFromTheRomTablesOfTheHeadersSets) {
  auto world = QvTestFieldWorldOpen(loc);
  // The header's tileset byte names tile animation set 3, its palette set
  // byte palette animation set 5.
  std::vector<std::vector<uint8_t>> tiles = {QvTestTileAnimRecord(2, 0x2400, {1, 2}, {0x8000, 0x8080})};
  // A set has twelve entries. Entry 0 is live and the other eleven are filled with off records.
  for (int n = 1; n < 12; n++) tiles.push_back(QvTestTileAnimOff());
  // The masks strip the upper bits of the header bytes, leaving the set numbers 3 and 5. The sets
  // go into the world's ROM after opening and before the reload that reads them.
  QvTestTileAnimSetPut(world->rom, loc.rom.tileset & 0x3F, 0x0040, QvTestAnimJoin(tiles));
  QvTestPalAnimSetPut(world->rom, loc.rom.palette_set & 0x7F, 0x0020, QvTestPalAnimRecord(0x20, 16, 3, 4));
  ASSERT_EQ(QvTestFieldWorldReload(*world, loc.location), 1);
  const QvWram* w = world->State()->wram;
  EXPECT_EQ(QvWramRead16(w, 0x7E05B2), 0x2400);  // entry 0's destination
  EXPECT_EQ(QvWramRead16(w, 0x7F0400), 4);       // its first increment, x 4
  EXPECT_EQ(QvWramRead16(w, 0x7F0410), 0x8000);  // and its first source
  EXPECT_EQ(QvWramRead8(w, 0x7E05B8), 0x80);     // entry 1 is off
  EXPECT_EQ(QvWramRead8(w, 0x7E0520), 0x20);     // palette record 0: rotate down
  EXPECT_EQ(QvWramRead8(w, 0x7E0521), 16);
  EXPECT_EQ(QvWramRead8(w, 0x7E0525), 4);
  // The fixture collects the notes, so the absence of this one shows that the records really came
  // from the ROM tables.
  EXPECT_EQ(notes.text.find("NOT PORTED: the records"), std::string::npos);
}

// ---- Bad input: each gets the neutral result and no access outside ----

struct BadCase {
  const char* name;
  // Applied to the fixture's location before the world is built, so the damage ends up in the
  // container that is loaded.
  void (*change)(QvTestFieldLocation& loc);
  bool collision;
  bool state;
  // The expected record count; 0 also demands a null locRecords pointer.
  int32_t exits;
};

class LocationLoadBad : public LocationLoad, public testing::WithParamInterface<BadCase> {};

TEST_P(LocationLoadBad, LoadsWithTheNeutralResult) {
  const BadCase& c = GetParam();
  c.change(loc);
  auto world = QvTestFieldWorldLoad(loc);
  const QvFieldScene& r = world->record;
  ASSERT_EQ(world->loaded, 1);
  EXPECT_EQ(r.collision != nullptr, c.collision);
  EXPECT_EQ(r.state != nullptr, c.state);
  EXPECT_EQ(r.locRecordCount, c.exits);
  EXPECT_EQ(r.locRecords != nullptr, c.exits > 0);
  // One tick makes a damaged script actually run, since reading past its end could otherwise show
  // up only after the load.
  if (r.state) QvFieldTick(r.state);
}

// In this table a fault stays within its own part: bad collision data still leaves the script
// state and both exit records, and a bad script leaves the collision map.
INSTANTIATE_TEST_SUITE_P(
    Records, LocationLoadBad,
    testing::Values(
        BadCase{"NoCollisionMap", [](QvTestFieldLocation& l) { l.with_collision = false; }, false, true, 2},
        BadCase{"CollisionOneByte", [](QvTestFieldLocation& l) { l.collision_raw = {16}; }, false, true, 2},
        BadCase{"CollisionWithoutPlaneB",
                [](QvTestFieldLocation& l) {
                  l.collision_raw = QvTestCollisionBytes(16, 14, l.plane_a, {}, {});
                  // Plane B needs 224 bytes and gets 223. One missing byte rejects the whole
                  // collision map, not just that plane.
                  l.collision_raw.resize(l.collision_raw.size() + 223);
                },
                false, true, 2},
        BadCase{"CollisionOfNoCells", [](QvTestFieldLocation& l) { l.collision_raw = {0, 14}; }, false, true, 2},
        BadCase{"NoScript", [](QvTestFieldLocation& l) { l.with_script = false; }, true, false, 2},
        BadCase{"EmptyScript", [](QvTestFieldLocation& l) { l.script.clear(); }, true, false, 2},
        BadCase{"ScriptShorterThanItsTable", [](QvTestFieldLocation& l) { l.script = {5, 1, 2, 3}; }, true, true, 2},
        BadCase{"ScriptRunningPastItsEnd",
                [](QvTestFieldLocation& l) {
                  QvTestScript sc(1);
                  sc.Func(0, 0);
                  sc.Ops({0x4A, 0x00, 0x02});  // a poke cut short by the end of the script
                  l.script = sc.Bytes();
                },
                true, true, 2},
        BadCase{"NoExitAreas", [](QvTestFieldLocation& l) { l.with_exits = false; }, true, true, 0},
        BadCase{"ExitAreasShorterThanTheirCount",
                [](QvTestFieldLocation& l) {
                  // 33 bytes hold the count and two records of 16, while a count of 3 would need
                  // 49. All the records are dropped, including the two that fit.
                  l.exits_raw = std::vector<uint8_t>(2 * 16 + 1, 0);
                  l.exits_raw[0] = 3;
                },
                true, true, 0},
        BadCase{"ExitAreasEmptyPayload", [](QvTestFieldLocation& l) { l.exits_raw = {0}; }, true, true, 0}),
    [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST_F(LocationLoad, AHeaderShorterThanFourteenBytesCountsAsMissing) {
  auto world = QvTestFieldWorldOpen(loc);
  QvTestContainer c = QvTestFieldLocationContainer(loc);
  // The container is rebuilt from the same location with just the header cut to 10 bytes, so the
  // other assets are still present.
  for (QvTestAsset& a : c.assets)
    if (a.kind == kQvAssetLocationHeader) a.bytes.resize(10);
  QvAssetClose(&world->container);
  world->container = QvTestSceneOpen(c);
  ASSERT_EQ(QvTestFieldWorldReload(*world, loc.location), 1);
  EXPECT_EQ(world->record.scene, nullptr);
  // The standard script sits at another index, unlike in the missing header test, which moves it
  // to 0 and does get a state.
  EXPECT_EQ(world->record.state, nullptr);  // script index 0 holds none
}

TEST_F(LocationLoad, WithoutAContainerTheLocationIsEmptyButLoads) {
  auto world = QvTestFieldWorldOpen(loc);
  // Called directly so that a null container can be passed; the load still reports success.
  ASSERT_EQ(QvFieldLocationLoad(nullptr, &world->record, loc.location, nullptr), 1);
  const QvFieldScene& r = world->record;
  EXPECT_EQ(r.scene, nullptr);
  EXPECT_EQ(r.collision, nullptr);
  EXPECT_EQ(r.state, nullptr);
  EXPECT_EQ(r.locRecords, nullptr);
  EXPECT_EQ(r.pictureWidth, 0);
  // The limit is the bound in cells less one: 0 - 1 stored in a byte reads as 0xFF.
  EXPECT_EQ(Ram(0x7E1D1B), 0xFF);  // right bound 0: the limit below it
}

TEST_F(LocationLoad, WithoutARomTheWorkRamKeepsWhatTheResetLeft) {
  auto world = QvTestFieldWorldOpen(loc);
  QvFieldRomSet(nullptr, 0);
  ASSERT_EQ(QvTestFieldWorldReload(*world, loc.location), 1);
  EXPECT_EQ(RamBlock(0x7EB000, 64), std::vector<uint8_t>(64, 0));
  // A zone map that had been built would hold 0x80 in cells no record covers, so zero shows that
  // it was skipped.
  EXPECT_EQ(Ram(0x7E7080), 0);  // no zone map either
  // The script comes from the container and not from the ROM, so the state is still made.
  ASSERT_NE(world->State(), nullptr);
}

}  // namespace
