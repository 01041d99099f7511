/*
 * Builds a complete test location in two matching forms, an asset container and a ROM image, and
 * loads it through the field loader. One QvTestFieldLocation feeds both forms, so ids, song,
 * script index and bounds agree between them. Opening a world resets the process-wide field state,
 * builds both images and registers the ROM; loading then fills the world's record. A test edits
 * the description before opening, because later edits do not reach a world already built.
 */
#include "support/synthetic_location.h"

#include <cstring>

#include "base/le.h"
#include "data/location_tables.h"
#include "data/lz.h"
#include "data/vram_sink.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/location_load.h"
#include "field/post_load_fill.h"
#include "field/scripted_wipe.h"
#include "field/tile_anim.h"
#include "field/tile_probes.h"
#include "field/vm.h"
#include "field/vm_port_state.h"
#include "field/wipe_routines.h"
#include "field/wram.h"
#include "render/field_scene_ops.h"
#include "support/lz_writer.h"
#include "support/synthetic_script.h"

namespace {

// Poke a byte into local variable k.
void Local(QvTestScript& sc, uint8_t k, uint8_t value) { sc.Ops({0x4A, uint8_t(2 * k), 0x02, 0x7F, value}); }

// Adds 7 per byte and 1 more per eight bytes, modulo 256. With seed 0x11, byte 1 is 0x18 and byte
// 8 is 0x11 + 56 + 1 = 0x4A. The extra term makes the sequence repeat after 2048 bytes instead of
// 256.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; i++) b[i] = uint8_t(seed + 7 * i + (i >> 3));
  return b;
}

// Chest records of the standard location in the ROM's chest table.
constexpr int32_t kChestPointers = 0x35F000;
constexpr int32_t kChestRecords = 0x350000;

void ChestsPut(QvTestRom& rom, int32_t location) {
  // Two records from offset $10 of the record area: chest numbers 4 and 5.
  QvTestRomPut16(rom, kChestPointers + 2 * location, 0x0010);
  // A location's records run from its own pointer to the next location's: 0x18 - 0x10 = 8 bytes,
  // two records of four bytes.
  QvTestRomPut16(rom, kChestPointers + 2 * (location + 1), 0x0018);
  QvTestRomPut16(rom, kChestRecords + 0x10, 0x0304);  // row 3, column 4
  QvTestRomPut16(rom, kChestRecords + 0x12, 0x0012);
  QvTestRomPut16(rom, kChestRecords + 0x14, 0x0506);  // row 5, column 6
  QvTestRomPut16(rom, kChestRecords + 0x16, 0x8010);
  // Later entries repeat the end offset, which leaves the locations above this one an empty range.
  // A zero there would put an end before its start.
  for (int32_t l = location + 2; l <= 512; l++) QvTestRomPut16(rom, kChestPointers + 2 * l, 0x0018);
}

}  // namespace

std::vector<uint8_t> QvTestFieldLocationScript() {
  QvTestScript sc(kQvTestLocObjects);
  sc.Func(0, 0);
  Local(sc, 0, 0x11);
  // Op $00 ends the init part of function 0; the bytes after it are the run part.
  sc.Ops({0x00});
  sc.Ops({0xAD, 0x03});        // wait 3
  sc.Ops({0x04, 0x02, 0x01});  // call object 1's function 1 at level 0, and wait
  sc.Ops({0xAD, 0x05});        // wait 5
  Local(sc, 3, 0x44);
  sc.Ops({0x00});

  sc.Func(1, 0);
  Local(sc, 1, 0x22);
  sc.Ops({0x00, 0xB2});
  sc.Func(1, 1);
  Local(sc, 2, 0x33);
  sc.Ops({0x00});

  sc.Func(2, 0);
  sc.Ops({0x00, 0xB9});  // wait 4
  Local(sc, 4, 0x55);
  sc.Ops({0xB1, 0xB2});
  return sc.Bytes();
}

// Does nothing without a state or its work RAM. Mode 4 goes into both the engine's array and work
// RAM, so the two agree.
void QvTestFieldObjectsAllMoving(QvFieldState* s) {
  if (!s || !s->wram) return;
  QvWram* w = s->wram;
  QvWramWrite8(w, 0x7E1D0C, 32);
  QvWramWrite8(w, 0x7E1D10, 28);
  for (int n = 0; n < s->objectCount; n++) {
    // Object entries in work RAM are two bytes apart: object 3 uses 0x7E1106 and 0x7E1A87.
    const uint32_t o2 = 2 * uint32_t(n);
    s->objects[n].moveAnim = 1;
    s->mode[n] = 4;
    QvWramWrite8(w, 0x7E1100 + o2, 4);
    QvWramWrite8(w, 0x7E1A81 + o2, 1);
    QvFieldObjPlace(s, n, 16.0 + 3 * n, 16.0 + 2 * n);
    s->moveTask[n] = 1;
    s->moveCycles[n] = 1 << 30;
    s->moveStop[n] = -128;
    // The signs follow n modulo 2 and 3, so directions repeat after six objects: object 0 gets
    // (-0.25, -0.125), object 1 (0.25, 0.125), object 2 (-0.25, 0.125).
    s->velX[n] = n % 2 ? 0.25 : -0.25;
    s->velY[n] = n % 3 ? 0.125 : -0.125;
  }
}

std::vector<uint8_t> QvTestFieldLocationBusyScript(int objects) {
  QvTestScript sc(objects);
  for (int n = 0; n < objects; n++) {
    sc.Func(n, 0);
    sc.Ops({0x00, 0xB1, 0xB2});
  }
  return sc.Bytes();
}

// Width and height take one byte each, so neither may pass 255. Planes are appended as given,
// without a length check, and an empty one adds nothing. The standard map gives 2 + 3 * 224 = 674
// bytes.
std::vector<uint8_t> QvTestCollisionBytes(int32_t width, int32_t height, const std::vector<uint8_t>& a,
                                          const std::vector<uint8_t>& b, const std::vector<uint8_t>& c) {
  std::vector<uint8_t> out{uint8_t(width), uint8_t(height)};
  out.insert(out.end(), a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  out.insert(out.end(), c.begin(), c.end());
  return out;
}

QvTestFieldLocation QvTestFieldLocationStandard() {
  QvTestFieldLocation loc;
  const int32_t w = loc.collision_width, h = loc.collision_height;

  // These values live in both loc and loc.rom. QvTestFieldLocationRecord copies them from loc
  // again, so a test changes the ones in loc.
  loc.rom.location = uint32_t(loc.location);
  loc.rom.song = loc.song;
  loc.rom.script = loc.script_index;
  loc.rom.bounds = loc.bounds;
  for (int i = 0; i < 8; i++) loc.rom.gfx[size_t(i)] = Pattern(64, uint8_t(0x10 * i + 1));
  loc.rom.bg3_gfx = Pattern(64, 0x90);
  loc.rom.tile_asm = Pattern(64, 0xA0);
  loc.rom.bg3_asm = Pattern(32, 0xB0);
  loc.rom.palettes = Pattern(210, 0x01);
  // The third byte holds the count of further cells, with the top bit for down: 0x03 is three to
  // the right, 0x82 two down.
  loc.rom.zones = {{0x02, 0x03, 0x03, 0x22, 0x00, 0x05, 0x06}, {0x0A, 0x01, 0x82, 0x23, 0x00, 0x07, 0x08}};

  loc.map.settings = {0x00, 0x80, 0x00, 0x00, 0x1F, 0x42};
  for (int layer = 0; layer < 3; layer++) {
    std::vector<uint8_t>& cells = loc.map.layers[size_t(layer)];
    // Cells go in row by row. Layer index 1 holds 1 + 7 + 1 = 9 at (3, 2); x + 2y reaches only 45
    // here, so the modulo changes nothing.
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) cells.push_back(uint8_t(1 + (x + 2 * y) % 200 + layer));
  }
  loc.map.properties = {0x85, 0x06, 0x07, 0x00};

  loc.scene = QvTestSceneStandard();
  // Filling replaces the whole layer, so it must come before the single cells below.
  QvTestSceneFill(loc.scene, 0, 1);
  for (int x = 0; x < 16; x++) QvTestSceneCell(loc.scene, 0, x, 0, 4);
  // These two cells match the positions ChestsPut writes: column 4, row 3 and column 6, row 5.
  QvTestSceneCell(loc.scene, 0, 4, 3, 0xFE);
  QvTestSceneCell(loc.scene, 0, 6, 5, 0xE0);
  loc.scene.with_trailer = true;
  loc.scene.trailer[0] = 0x01;
  loc.scene.trailer[1] = 0x02;
  loc.scene.trailer[2] = 0x03;

  loc.plane_a.assign(size_t(w * h), 0);
  loc.plane_b.assign(size_t(w * h), 0);
  loc.plane_c.assign(size_t(w * h), 0);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const size_t i = size_t(y * w + x);
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) loc.plane_a[i] = 1;
      // The column modulo 8 fills the high nibble and the row the low one, so (10, 5) holds 0x25.
      // Rows must stay below 16 to keep the nibbles apart.
      loc.plane_b[i] = uint8_t(0x10 * (x & 7) + y);
      if (x == y) loc.plane_c[i] = 2;
    }
  }
  loc.plane_a[size_t(3 * w + 3)] = 3;
  loc.plane_a[size_t(6 * w + 7)] = 1;

  loc.script = QvTestFieldLocationScript();
  std::array<uint8_t, 16> exit{};
  for (size_t k = 0; k < exit.size(); k++) exit[k] = uint8_t(0x30 + k);
  loc.exits = {exit, exit};
  // The two exit records differ only in this first byte, 0x40 against 0x30.
  loc.exits[1][0] = 0x40;
  loc.move_tables = Pattern(1600, 0x33);
  return loc;
}

QvTestContainer QvTestFieldLocationContainer(const QvTestFieldLocation& loc) {
  QvTestSceneDesc d = loc.scene;
  d.location = loc.location;
  d.tileset_id = loc.rom.tileset;
  d.bg3_id = loc.rom.bg3_set;
  d.palette_id = loc.rom.palette_set;
  d.map_id = loc.rom.map;
  memcpy(d.bounds, loc.bounds.data(), 4);
  const bool header = d.with_header;
  // The scene's own header leaves song and script at zero. It is held back here and added below
  // with both filled in, so the container gets one header for the location.
  d.with_header = false;
  QvTestContainer c = QvTestSceneContainer(d);
  if (header) {
    std::vector<uint8_t> h = QvTestSceneHeaderBytes(d);
    h[0] = loc.song;
    QvPutLe16(&h[8], loc.script_index);
    QvTestContainerAdd(c, kQvAssetLocationHeader, uint32_t(loc.location), h);
  }
  if (loc.with_collision) {
    std::vector<uint8_t> coll = loc.collision_raw.empty()
                                    ? QvTestCollisionBytes(loc.collision_width, loc.collision_height, loc.plane_a,
                                                           loc.plane_b, loc.plane_c)
                                    : loc.collision_raw;
    // Keyed by the map id rather than the location number, unlike the exit areas below.
    QvTestContainerAdd(c, kQvAssetCollision, loc.rom.map, coll);
  }
  if (loc.with_script) QvTestContainerAdd(c, kQvAssetEventScript, loc.script_index, loc.script);
  if (loc.with_exits) {
    std::vector<uint8_t> bytes = loc.exits_raw;
    if (bytes.empty()) {
      // A count byte comes first, then 16 bytes per area: the standard two make 33 bytes.
      bytes.push_back(uint8_t(loc.exits.size()));
      for (const auto& e : loc.exits) bytes.insert(bytes.end(), e.begin(), e.end());
    }
    QvTestContainerAdd(c, kQvAssetExitAreas, uint32_t(loc.location), bytes);
  }
  if (!loc.move_tables.empty()) QvTestContainerAdd(c, kQvAssetMoveTables, 0, loc.move_tables);
  return c;
}

// A map_packet set in loc.rom is lost, since the packet is rebuilt from loc.map.
QvTestLocation QvTestFieldLocationRecord(const QvTestFieldLocation& loc) {
  QvTestLocation r = loc.rom;
  r.location = uint32_t(loc.location);
  r.song = loc.song;
  r.script = loc.script_index;
  r.bounds = loc.bounds;
  r.map_packet = QvTestMapBytes(loc.map);
  return r;
}

// Each id differs from the standard one because the ids index shared ROM tables; a reused id would
// overwrite the first location's pointer or palette.
void QvTestFieldLocationSecondRecords(QvTestFieldLocation& loc, int32_t location) {
  loc.location = location;
  loc.rom.location = uint32_t(location);
  loc.script_index = 0x0043;
  loc.rom.script = 0x0043;
  loc.rom.tileset = 0x04;
  loc.rom.bg3_set = 0x32;
  loc.rom.palette_set = 0x06;
  loc.rom.map = 0x0108;
  loc.rom.gfx_numbers = {0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67};
}

// The standard description has no script_packet, so placed->script is -1 and the event script
// exists only in the container.
QvTestRom QvTestFieldLocationRom(const QvTestFieldLocation& loc, QvTestLocationPlaced* placed) {
  QvTestRom rom = QvTestRomMake();
  const QvTestLocationPlaced at = QvTestLocationPut(rom, QvTestFieldLocationRecord(loc));
  if (placed) *placed = at;
  ChestsPut(rom, loc.location);
  return rom;
}

void QvTestLzPacketsAdd(QvTestContainer& c, const QvTestRom& rom, const QvTestLocationPlaced& placed) {
  std::vector<int32_t> offsets(placed.gfx.begin(), placed.gfx.end());
  for (int32_t off : {placed.bg3_gfx, placed.tile_asm, placed.bg3_asm, placed.map, placed.script})
    offsets.push_back(off);
  std::vector<uint8_t> out(65536);
  // Entries are keyed by the packet's file offset. A packet that was not placed (-1) or does not
  // decompress gets no entry.
  for (int32_t off : offsets) {
    if (off < 0) continue;
    const int32_t n = QvLzDecompress(rom.data(), int32_t(rom.size()), out.data(), int32_t(out.size()), off);
    if (n <= 0) continue;
    QvTestContainerAdd(c, kQvAssetLzPacket, uint32_t(off), QvTestLzCacheEntry({out.data(), size_t(n)}, 0, 0));
  }
}

// This state outlives a single world, so hooks, probes and the sink are set to null to keep one
// test's pointers out of the next.
void QvTestFieldReset() {
  QvWramInit(QvWramGet());
  QvFieldEngineReset();
  QvVmRoutesDefaults(QvVmRoutesGet());
  QvVmTraceTestReset();
  QvVmPortStateTestReset();
  QvFieldLoadHooksSet(nullptr);
  QvFieldFillHooksSet(nullptr);
  QvFieldTickHooksSet(nullptr);
  QvFieldLocationLoadTestReset();
  QvFieldFillTestReset();
  QvFieldTickTestReset();
  QvFieldWipeTestReset();
  QvRenderWipeTestReset();
  QvFieldTileAnimTestReset();
  QvFieldTileProbeMapSet(nullptr);
  QvFieldTileProbeWramSet(nullptr);
  QvVramSinkInstall(nullptr);
  memset(QvVramPlainGet(), 0, sizeof(QvVramPlain));
  QvRenderFieldSceneOpsInstall();
}

// The ROM is unregistered in the body because the rom member, whose bytes were registered, is
// destroyed only after the body ends.
QvTestFieldWorld::~QvTestFieldWorld() {
  QvFieldTileProbeMapSet(nullptr);
  QvFieldSceneFree(&record);
  QvAssetClose(&container);
  QvFieldRomSet(nullptr, 0);
}

std::unique_ptr<QvTestFieldWorld> QvTestFieldWorldOpen(const QvTestFieldLocation& loc) {
  QvTestFieldReset();
  auto world = std::make_unique<QvTestFieldWorld>();
  world->rom = QvTestFieldLocationRom(loc);
  world->container = QvTestSceneOpen(QvTestFieldLocationContainer(loc));
  QvFieldRomSet(world->rom.data(), int32_t(world->rom.size()));
  return world;
}

// The first call frees a record that is still zeroed. The fill steps need a loaded record, so a
// failed load skips them and returns 0.
int QvTestFieldWorldReload(QvTestFieldWorld& world, int32_t location, const uint8_t* flags, bool fill) {
  QvFieldSceneFree(&world.record);
  world.loaded = QvFieldLocationLoad(&world.container, &world.record, location, flags);
  if (fill && world.loaded) {
    QvFieldVramFill(&world.record, location);
    QvFieldSpriteSlotsReset();
  }
  return world.loaded;
}

// Returns a world even when the load fails; callers check world->loaded.
std::unique_ptr<QvTestFieldWorld> QvTestFieldWorldLoad(const QvTestFieldLocation& loc, const uint8_t* flags,
                                                       bool fill) {
  auto world = QvTestFieldWorldOpen(loc);
  QvTestFieldWorldReload(*world, loc.location, flags, fill);
  return world;
}
