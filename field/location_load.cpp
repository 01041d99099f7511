/*
 * Brings one location into a scene record and the shared work RAM. QvFieldLocationLoad runs the
 * sequence: background scene and picture first, then collision data, the work-RAM reset, the ROM
 * graphics and map, the bounds, the script state and the exit areas. Failure to make a picture
 * ends it early, before the RAM is reset. QvFieldGfxLoad does the ROM part, and its stages overlap
 * in memory, so their order matters. Hooks, one-shot requests, debug options and the loaded-map
 * marks persist between loads in g_load.
 */
#include "field/location_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/le.h"
#include "base/note.h"
#include "data/asset_container.h"
#include "data/location_tables.h"
#include "data/lz.h"
#include "data/rom_view.h"
#include "data/table_registry.h"
#include "data/vram_sink.h"
#include "field/chest_open.h"
#include "field/chest_records.h"
#include "field/field_camera.h"
#include "field/field_scene.h"
#include "field/field_scene_ops.h"
#include "field/field_state.h"
#include "field/location_packets.h"
#include "field/map_doors.h"
#include "field/menu_config.h"
#include "field/post_load_fill.h"
#include "field/run_ahead.h"
#include "field/staging_track.h"
#include "field/tile_anim.h"
#include "field/tile_probes.h"
#include "field/wram.h"

static constexpr int kChestsMax = 16;
static constexpr int32_t kTilesStageCap = 53248;  // $3000-$FFFF
// An image of this length or shorter makes the zone build return before it clears the old zone
// map.
static constexpr int32_t kZoneRomMin = 0x250401;

// ---- Process-wide load state ----

namespace {
// Survives from load to load; the setters, the load and the test reset all work on the one
// instance below.
struct LoadState {
  QvFieldLoadHooks hooks;
  uint32_t said;
  // Guards the one-time copy of the character base and menu defaults, so later loads keep what
  // play has changed there.
  int firstStateDone;  // the first load that made a field state has run
  // Counted once a picture exists, so a failed load does not advance it.
  int loads;           // loads so far
  int startSpotRequest;
  int wramLife;
  int itemDemo;
  uint8_t mapMarks[kQvFieldMapLoadMarks];
};
}  // namespace

static LoadState g_load{};

// The hook table is copied, but its user pointer is kept as given and must stay valid while the
// hooks are installed.
void QvFieldLoadHooksSet(const QvFieldLoadHooks* hooks) {
  g_load.hooks = hooks ? *hooks : QvFieldLoadHooks{};
  g_load.said = 0;
}

void QvFieldStartSpotRequest(int on) { g_load.startSpotRequest = on ? 1 : 0; }
int QvFieldStartSpotRequested() { return g_load.startSpotRequest; }
void QvFieldWramLifeSet(int on) { g_load.wramLife = on ? 1 : 0; }
void QvFieldItemDemoSet(int on) { g_load.itemDemo = on ? 1 : 0; }
uint8_t* QvFieldMapLoadMarks() { return g_load.mapMarks; }
void QvFieldMapLoadMarksReset() { memset(g_load.mapMarks, 0, sizeof g_load.mapMarks); }

// The installed hooks are saved across the clear, because they belong to the host and not to a
// run's load history.
void QvFieldLocationLoadTestReset() {
  const QvFieldLoadHooks hooks = g_load.hooks;
  memset(&g_load, 0, sizeof g_load);
  g_load.hooks = hooks;
}

static constexpr uint32_t kSaidScene = 8;

// Each message owns one bit of the said mask, so it is printed once until the hooks are set again.
static void Said(uint32_t which, const char* text) {
  if (g_load.said & which) return;
  g_load.said |= which;
  QvNote("%s", text);
}

// A debug switch of the load, looked up at each use: the load switches are
// meant to be turned on between two loads of one run.
static bool EnvOn(const char* name) {
  const char* v = getenv(name);
  return v && *v;
}

static void AudioCallMode(int mode) {
  if (g_load.hooks.audioCallMode) g_load.hooks.audioCallMode(g_load.hooks.user, mode);
}

// ---- The ROM part ----

static const uint8_t* Rom(int32_t* len) {
  const QvFieldEngine* e = QvFieldEngineGet();
  *len = e->rom ? e->romLen : 0;
  return e->rom;
}

int32_t QvFieldLocationSong(int32_t location) {
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  if (!rom || location < 0 || location > 511) return -1;
  const int64_t at = kQvLocHeaderTable + int64_t(kQvLocHeaderSize) * location;
  if (at >= len) return -1;
  const uint8_t song = QvRomByte(rom, len, int32_t(at));
  return song & 0x80 ? -1 : song;
}

void QvFieldPalettesLoad(QvWram* w, int32_t location) {
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  QvLocHeader h{};
  if (!w || location < 0 || !QvLocHeaderRead(rom, len, uint32_t(location), &h)) return;
  const int32_t set = kQvPaletteSetTable + kQvPaletteSetSize * int32_t(h.palette_set);
  // Blocks of 30 bytes go to slots 32 bytes apart, so the two bytes between slots keep their
  // values: block 0 fills $2022-$203F and block 1 starts at $2042.
  for (int k = 0; k < 7; k++) {
    const uint8_t* block = QvRomBlock(rom, len, set + 30 * k, 30);
    if (!block) continue;
    for (uint32_t i = 0; i < 30; i++) QvWramWrite8(w, 0x7E2022 + 32 * uint32_t(k) + i, block[i]);
  }
}

void QvFieldTilesStage(const uint8_t* rom, int32_t len, int32_t location, QvWram* w) {
  QvLocHeader h{};
  uint8_t list[8];
  if (!w || location < 0 || !QvLocHeaderRead(rom, len, uint32_t(location), &h)) return;
  if (h.tileset == kQvLocNone || !QvLocTilesetList(rom, len, h.tileset, list)) return;
  for (int i = 0; i < 6; i++) {
    if (list[i] == kQvLocNone) continue;
    const int32_t off = QvLocGfxPacket(rom, len, list[i]);
    if (off < 0) continue;
    // Every packet starts at $3000 again, so a later one overwrites an earlier one, and the tail
    // of a longer earlier packet stays. The cap ends the output at $FFFF.
    const int32_t n = QvLzDecompress(rom, len, w->bytes + 0x3000, kTilesStageCap, off);
    // The marks cover $3000-$7FFF only, so a packet of 24,576 bytes sets all 20,480 marks and no
    // more.
    const int32_t marked = n < kQvFieldMapLoadMarks ? n : kQvFieldMapLoadMarks;
    if (marked > 0) memset(g_load.mapMarks, 1, size_t(marked));
    QvVramTrackMark(0x3000, 0x3000 + uint32_t(n), 1);
  }
}

// The map load's write note: the renderer's, else the track marker itself.
static void MapWriteNote(void*, uint32_t first, uint32_t end) {
  const QvFieldSceneOps* ops = QvFieldSceneOpsGet();
  if (ops->mapWriteNote) ops->mapWriteNote(ops->user, first, end);
  else QvVramTrackMark(first, end, 1);
}

// Needs the layer 0 masks at $1D1E/$1D1F already written, since they wrap each record's cells.
// Records are applied in order, so where two overlap the later number stays.
void QvFieldZoneMapBuild(QvWram* w, int32_t location) {
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  if (!w || !rom || len <= kZoneRomMin || location < 0 || location > 511) return;
  // All 64 by 64 cells get $80 first, so cells without a record, or a whole location without
  // records, do not keep the previous location's zones.
  for (uint32_t y = 0; y < 64; y++)
    for (uint32_t x = 0; x < 64; x++) QvWramWrite8(w, 0x7E7080 + 256 * y + x, 0x80);
  int32_t first = 0, end = 0;
  if (!QvLocZoneRange(rom, len, uint32_t(location), &first, &end)) return;
  const uint16_t cols = QvWramRead8(w, 0x7E1D1E);
  // A cell word holds the row in its high byte and the column in its low byte, so both masks are
  // joined the same way: 64 by 64 cells give $3F3F.
  const uint16_t mask = uint16_t(QvWramRead8(w, 0x7E1D1F) << 8 | cols);
  uint32_t k = 0;
  for (int64_t off = first; off < end; off += kQvZoneRecordSize, k++) {
    QvZoneRecord r{};
    if (!QvLocZoneRecordRead(rom, len, int32_t(off), &r)) break;
    uint16_t cell = r.cell & mask;
    QvWramWrite8(w, 0x7E7080 + cell, k);
    // With bit 7 set the run goes down a column and wraps at the bottom. Mask $3F3F, cell $3E05
    // and run $83 write $3E05, $3F05, $0005 and $0105, the start cell plus three.
    if (r.run & 0x80) {
      for (int i = 0; i < (r.run & 0x7F); i++) {
        cell = uint16_t(cell + 256) & mask;
        QvWramWrite8(w, 0x7E7080 + cell, k);
      }
    } else {
      for (int i = 0; i < r.run; i++) {
        // A run to the right wraps inside its own row, because only the low byte is masked and the
        // row is put back: from $053E with 64 columns it goes to $053F, then $0500.
        cell = uint16_t(((cell + 1) & cols) | (cell & 0xFF00));
        QvWramWrite8(w, 0x7E7080 + cell, k);
      }
    }
  }
}

// 63 for 64 or 48 cells, 31 for 32, 15 for 16.
static uint8_t CellMask(int cells) { return cells >= 48 ? 63 : cells >= 32 ? 31 : 15; }

// A null image still gets the video-memory tiles and the load mark; everything after that needs
// work RAM.
void QvFieldGfxLoad(QvWram* w, int32_t location) {
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  if (!rom || location < 0) return;
  const uint32_t loc = uint32_t(location);
  QvFieldPalettesLoad(w, location);
  QvPacketTilesLoad(rom, len, loc, QvVramSinkCurrent());
  if (w) {
    QvLocHeader h{};
    // Must come before the layer masks at the end, which test this byte. Only 1 is written here,
    // so a location with a BG3 set leaves the byte as it was.
    if (QvLocHeaderRead(rom, len, loc, &h) && h.bg3_set == kQvLocNone) QvWramWrite8(w, 0x7E01BB, 1);
    // Staging comes before the map and assembly loads because its packets may fill $3000-$FFFF.
    // Run later, it would overwrite the map cells at $3000 and the assembly data at $B000 and
    // $C000.
    QvFieldTilesStage(rom, len, location, w);
    QvPacketTilesHiLoad(rom, len, loc, w);
    const QvMapLoadHooks map{g_load.mapMarks, MapWriteNote, nullptr};
    // The marks and the write note are attached for this one unpack and removed right after, so
    // another caller of the map load does not touch g_load.
    QvPacketMapHooksSet(&map);
    QvPacketMapLoad(rom, len, loc, w);
    QvPacketMapHooksSet(nullptr);
    QvPacketTileAsmLoad(rom, len, loc, w->bytes + 0xB000);
    QvPacketBg3AsmLoad(rom, len, loc, w->bytes + 0xC000);
  }
  QvFieldLoadMarkSet();
  if (!w) return;
  // Each of these calls decompresses the map packet again and gives -1 when the byte is not there;
  // the sizes, masks and zone map are then left alone.
  const int b0 = QvPacketMapByte(rom, len, loc, 0), b1 = QvPacketMapByte(rom, len, loc, 1);
  if (b0 >= 0 && b1 >= 0) {
    const QvMapLayout m = QvMapLayoutOf(uint8_t(b0), uint8_t(b1));
    for (uint32_t k = 0; k < 3; k++) {
      QvWramWrite16(w, 0x7E0BCB + 4 * k, uint32_t(m.width[k]));
      QvWramWrite16(w, 0x7E0BCD + 4 * k, uint32_t(m.height[k]));
    }
    const int b5 = QvPacketMapByte(rom, len, loc, 5);
    if (b5 >= 0) {
      QvWramWrite8(w, 0x7E0BDF, uint32_t(b5));
      QvWramWrite8(w, 0x7E0BE0, uint32_t(b5));
    }
    // Sizes become wrap masks, two bytes per layer. Layer 0's pair is what the zone build below
    // reads, so this loop cannot move after it.
    for (uint32_t k = 0; k < 3; k++) {
      QvWramWrite8(w, 0x7E1D1E + 2 * k, CellMask(m.width[k]));
      QvWramWrite8(w, 0x7E1D1F + 2 * k, CellMask(m.height[k]));
    }
    QvFieldZoneMapBuild(w, location);
  }
  const int b4 = QvPacketMapByte(rom, len, loc, 4);
  if (b4 >= 0) {
    // With no BG3 set only bits 0, 1 and 4 may stay on, so a layer byte of $17 is stored as $13.
    const uint8_t mask = QvWramRead8(w, 0x7E01BB) ? 0x13 : 0xFF;
    QvWramWrite8(w, 0x7E0BD7, QvMapMainLayers(uint8_t(b4)) & mask);
    QvWramWrite8(w, 0x7E0BD8, QvMapSubLayers(uint8_t(b4)) & mask);
  }
}

// ---- The container part ----

namespace {
// When present is false the bytes are all 0, so callers test the flag before they use a field.
struct Header {
  bool present;
  uint8_t bytes[kQvLocHeaderSize];
};
}  // namespace

// The location header of the container; a payload shorter than a header is
// taken as none.
static Header HeaderFind(const QvAssetContainer* c, int32_t location) {
  Header h{};
  uint32_t size = 0;
  const uint8_t* p = QvAssetFind(c, kQvAssetLocationHeader, uint32_t(location), &size);
  if (p && size >= uint32_t(kQvLocHeaderSize)) {
    h.present = true;
    memcpy(h.bytes, p, sizeof h.bytes);
  }
  return h;
}

// At least one byte is requested, so null means a failed allocation and not an empty source. The
// caller owns the copy.
static uint8_t* Copy(const uint8_t* p, size_t n) {
  uint8_t* out = static_cast<uint8_t*>(malloc(n ? n : 1));
  if (out && n) memcpy(out, p, n);
  return out;
}

// The collision map: width, height, plane A, plane B, and plane C when the
// payload holds it. A payload too short for its planes A and B gives none.
static void CollisionRead(const QvAssetContainer* c, uint32_t mapIndex, QvFieldScene* r) {
  uint32_t size = 0;
  const uint8_t* p = QvAssetFind(c, kQvAssetCollision, mapIndex, &size);
  if (!p || size < 2) return;
  // A 64 by 64 map has 4,096 cells, so planes A and B need 8,194 bytes with the two size bytes,
  // and plane C is taken from 12,290 bytes on.
  const size_t w = p[0], h = p[1], cells = w * h;
  if (cells == 0 || size_t(size) < 2 + 2 * cells) return;
  r->collision = Copy(p + 2, cells);
  r->collisionB = Copy(p + 2 + cells, cells);
  if (size_t(size) >= 2 + 3 * cells) r->collisionC = Copy(p + 2 + 2 * cells, cells);
  // Planes A and B are kept together or not at all, and the size is set only after this check, so
  // a non-zero size implies both planes. Plane C alone may be null.
  if (!r->collision || !r->collisionB) {
    free(r->collision);
    free(r->collisionB);
    free(r->collisionC);
    r->collision = r->collisionB = r->collisionC = nullptr;
    return;
  }
  r->collisionWidth = int32_t(w);
  r->collisionHeight = int32_t(h);
}

// Prints one line per cell with the three properties and the raw bytes of planes A and B; without
// a map only the closing line appears.
static void CollisionDump(const QvFieldScene* r, uint32_t mapIndex) {
  if (!EnvOn("QV_COLLDUMP")) return;
  for (int32_t y = 0; y < r->collisionHeight; y++) {
    for (int32_t x = 0; x < r->collisionWidth; x++) {
      uint8_t p1 = 0, p2 = 0, p3 = 0;
      QvFieldCollProps(r, x, y, &p1, &p2, &p3);
      const size_t i = size_t(y) * size_t(r->collisionWidth) + size_t(x);
      printf("colldump %02X %02X %02X %02X %02X %02X %02X\n", unsigned(x), unsigned(y), p1, p2, p3,
             r->collision[i], r->collisionB[i]);
    }
  }
  printf("colldump: scene %d %dx%d (mapidx %d)\n", int(r->location), int(r->collisionWidth),
         int(r->collisionHeight), int(mapIndex));
}

static void ChestsShow(QvScene* scene, int32_t location, const uint8_t* flags) {
  const QvFieldSceneOps* ops = QvFieldSceneOpsGet();
  if (!scene || !flags) return;
  QvFieldChestRecord records[kChestsMax];
  const int n = QvFieldChestRecords(location, records, kChestsMax);
  for (int i = 0; i < n; i++) {
    if (!QvFieldChestOpened(flags, int32_t(records[i].number))) continue;
    // The low and high bytes of the position are the two tile coordinates: $0C05 passes 5 and 12
    // to the renderer.
    const uint32_t pos = records[i].position;
    const int bumped = ops->chestOpen ? ops->chestOpen(ops->user, scene, int32_t(pos & 0xFF), int32_t(pos >> 8)) : 0;
    if (EnvOn("QV_CHESTDBG")) {
      printf("chestload: loc %d record %d tile %04X opened render %s\n", int(location), i, unsigned(pos),
             bumped ? "bumped" : "unchanged");
    }
  }
}

// The first cell of plane A that is 0 in squares of growing half-size around
// the centre, each square row by row from the top and left to right. Cells of
// smaller squares were all tried already, so only each square's ring is read.
static void StartSpot(const QvFieldScene* r, int cx, int cy, double* x, double* y) {
  *x = 16.0 * cx + 8;
  *y = 16.0 * cy + 15.9375;
  // The centre cell is already stored as the answer, so it stands when there is no map or no cell
  // of plane A is 0.
  if (!r->collision) return;
  const int w = r->collisionWidth, h = r->collisionHeight, limit = w > h ? w : h;
  // The longer side is enough as a limit: from a centre inside the map every cell is less than
  // that many steps away.
  for (int rad = 0; rad < limit; rad++) {
    for (int yy = cy - rad; yy <= cy + rad; yy++) {
      const bool edge = yy == cy - rad || yy == cy + rad;
      // The condition covers the whole test before the question mark. Top and bottom rows step by
      // 1, the rows between jump from the left edge to the right one: at half-size 2 they read cx
      // - 2 and cx + 2.
      for (int xx = cx - rad; xx <= cx + rad; xx += edge || rad == 0 ? 1 : 2 * rad) {
        if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
        if (r->collision[size_t(yy) * size_t(w) + size_t(xx)] == 0) {
          *x = 16.0 * xx + 8;
          *y = 16.0 * yy + 15.9375;
          return;
        }
      }
    }
  }
}

// The three tables share one index: address, printed name and whether the byte is expected to keep
// its mark.
static constexpr uint32_t kLifeAddrs[6] = {0x7E1D40, 0x7E1DFF, 0x7E1CFF, 0x7E1940, 0x7E2A00, 0x7E2F00};
static constexpr const char* kLifeNames[6] = {"7E:1D40", "7E:1DFF", "7E:1CFF", "7E:1940", "7E:2A00", "7E:2F00"};
static constexpr bool kLifeAlive[6] = {false, false, true, false, true, true};

// Reads back the marks that WramLifeMark left at the end of the previous load, hence nothing
// before the second one. A byte still holding $A5 counts as alive.
static void WramLifePrint(const QvWram* w) {
  if (!g_load.wramLife || g_load.loads < 2) return;
  printf("wramlife: load %d ->", g_load.loads);
  int derived = 0, alive = 0;
  for (int i = 0; i < 6; i++) {
    const bool a = QvWramRead8(w, kLifeAddrs[i]) == 0xA5;
    printf(" %s=%s", kLifeNames[i], a ? "ALIVE" : "dead");
    alive += a;
    derived += a == kLifeAlive[i];
  }
  printf("  (%d/%d as derived, %d alive)\n", derived, 6, alive);
  printf("wramlife: carries -> party=%02X,%02X,%02X config2990=%02X sheet=%s\n", QvWramRead8(w, 0x7E2980),
         QvWramRead8(w, 0x7E2981), QvWramRead8(w, 0x7E2982), QvWramRead8(w, 0x7E2990),
         QvWramRead8(w, 0x7E287F) == 0xA5 ? "ALIVE" : "dead");
}

static void WramLifeMark(QvWram* w) {
  if (!g_load.wramLife) return;
  for (uint32_t a : kLifeAddrs) QvWramWrite8(w, a, 0xA5);
  QvWramWrite8(w, 0x7E287F, 0xA5);
  QvWramWrite8(w, 0x7E2990, 0x40);
}

// The last address is included, so $2400-$24F1 is 242 bytes.
static void Fill(QvWram* w, uint32_t first, uint32_t last, uint8_t v) {
  for (uint32_t a = first; a <= last; a++) QvWramWrite8(w, a, v);
}

static void Bytes(QvWram* w, uint32_t first, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) QvWramWrite8(w, first++, b);
}

// Runs after the character base copy, which starts at $2600 and would otherwise overwrite values
// set here. The item block comes first because it clears $2400-$24F1 and $2500-$25F1, where the
// other two blocks place their entries.
static void DemoSetups(QvWram* w, bool first) {
  if (g_load.itemDemo || EnvOn("QV_ITEMDEMO")) {
    // These two words are set on the first load only, while the item lists below are rebuilt on
    // each load.
    if (first) {
      QvWramWrite16(w, 0x7E2603, 20);
      QvWramWrite16(w, 0x7E2653, 25);
    }
    // Stored low byte first: $2980 becomes 0 and $2981 becomes 1.
    QvWramWrite16(w, 0x7E2980, 0x0100);
    Fill(w, 0x7E2400, 0x7E24F1, 0);
    Fill(w, 0x7E2500, 0x7E25F1, 0);
    Bytes(w, 0x7E2400, {0xBD, 0xD6, 0xC6, 0xC8});
    Bytes(w, 0x7E2500, {3, 1, 1, 1});
  }
  if (EnvOn("QV_TECHDEMO")) {
    QvWramWrite16(w, 0x7E2980, 0x0100);
    QvWramWrite8(w, 0x7E2982, 2);
    QvWramWrite8(w, 0x7E2838, 0x80);
    QvWramWrite8(w, 0x7E283E, 0x80);
    QvWramWrite8(w, 0x7E2657, 0x0E);
    QvWramWrite8(w, 0x7E2659, 0x14);
    QvWramWrite8(w, 0x7E2406, 0xC0);
    QvWramWrite8(w, 0x7E2506, 2);
    QvWramWrite16(w, 0x7E2603, 10);
  }
  if (EnvOn("QV_EQUIPDEMO")) {
    Bytes(w, 0x7E2408, {0x02, 0x03, 0x05, 0x5B, 0x5C, 0x7C, 0x95, 0x96});
    Fill(w, 0x7E2508, 0x7E250F, 1);
  }
}

// On success the record owns the scene, the picture and its aux buffer, the collision planes and
// the state. The exit areas stay inside the container, which must outlive the record.
int QvFieldLocationLoad(const QvAssetContainer* c, QvFieldScene* record, int32_t location, const uint8_t* flags) {
  if (!record) return 0;
  const QvFieldSceneOps* ops = QvFieldSceneOpsGet();
  QvWram* w = QvWramGet();
  *record = QvFieldScene{};
  record->location = location;
  if (!w) return 0;
  // The image is reset for the new location: a prediction of the old one's
  // next tick would answer its first frame's reads.
  QvFieldRunAheadDrop();

  QvScene* scene = ops->build ? ops->build(ops->user, c, location, 0) : nullptr;
  if (!ops->build) Said(kSaidScene, "[field] no scene operations installed: the location has no background model\n");
  // Opened chests are applied to the scene before it is baked, so the picture already shows them
  // open.
  ChestsShow(scene, location, flags ? flags : w->bytes + 0x10000);

  int32_t pw = 0, ph = 0;
  uint8_t* aux = nullptr;
  uint8_t* picture = nullptr;
  // A scene is baked into a picture; the direct picture build is tried only when there is no
  // scene.
  if (scene && ops->bake) picture = ops->bake(ops->user, scene, &pw, &ph, &aux);
  else if (!scene && ops->pictureBuild) picture = ops->pictureBuild(ops->user, c, location, &pw, &ph, &aux);
  // The aux buffer may have been filled even though no picture came back, so it is freed along
  // with the scene before the record is cleared.
  if (!picture) {
    free(aux);
    if (scene && ops->free) ops->free(ops->user, scene);
    *record = QvFieldScene{};
    return 0;
  }
  g_load.loads++;
  record->scene = scene;
  record->picture = picture;
  record->pictureAux = aux;
  record->pictureWidth = pw;
  record->pictureHeight = ph;

  const Header hdr = HeaderFind(c, location);
  // Without a header both indices fall back to 0, so entry 0 of the collision and script assets is
  // looked up.
  const uint32_t mapIndex = hdr.present ? QvLe16(hdr.bytes + 4) : 0;
  const uint32_t scriptIndex = hdr.present ? QvLe16(hdr.bytes + 8) : 0;

  CollisionRead(c, mapIndex, record);
  // Requests still pending refer to the location being left and must not fire in the new one.
  if (g_load.hooks.walkRequestsClear) g_load.hooks.walkRequestsClear(g_load.hooks.user);
  else {
    QvFieldChestRequestsClear();
    QvFieldDoorRequestsClear();
  }
  QvFieldTileProbeMapSet(record);
  CollisionDump(record, mapIndex);

  uint32_t scriptLen = 0, moveLen = 0;
  const uint8_t* script = QvAssetFind(c, kQvAssetEventScript, scriptIndex, &scriptLen);
  const uint8_t* moves = QvAssetFind(c, kQvAssetMoveTables, 0, &moveLen);
  if (moves) QvFieldMoveTableSet(moves, int32_t(moveLen));
  QvFieldLocationSongSet(QvFieldLocationSong(location));

  // The survival report follows directly on the reset, before this load writes the graphics and
  // map, so it shows what lasted from the previous load through the reset.
  QvWramLocationInitTraced(w);
  WramLifePrint(w);

  int cx = record->collisionWidth / 2, cy = record->collisionHeight / 2;
  // Header bytes 10-13 are left, top, right and bottom in cells. Columns 16 to 31 give a centre of
  // 23; $80 in byte 10 keeps the middle of the collision map.
  if (hdr.present && hdr.bytes[10] != 0x80) {
    cx = (hdr.bytes[10] + hdr.bytes[12]) >> 1;
    cy = (hdr.bytes[11] + hdr.bytes[13]) >> 1;
  }
  StartSpot(record, cx, cy, &record->startX, &record->startY);
  // Written after the reset so that the reset cannot clear it, and dropped after one use. The
  // division cuts the offset inside the cell: 95.9375 / 16 gives row 5.
  if (g_load.startSpotRequest) {
    QvWramWrite8(w, 0x7E0102, uint32_t(record->startX / 16));
    QvWramWrite8(w, 0x7E0103, uint32_t(record->startY / 16));
    g_load.startSpotRequest = 0;
  }

  // Nothing between here and the switch back to mode 0 returns early, so the audio host cannot be
  // left in load mode.
  AudioCallMode(2);
  QvFieldGfxLoad(w, location);
  if (g_load.hooks.animLoad) g_load.hooks.animLoad(g_load.hooks.user, w, location);
  else QvRenderTileAnimLoad(w, location);
  uint8_t trailer[3];
  if (scene && ops->mapTrailer && ops->mapTrailer(ops->user, scene, trailer)) {
    if (g_load.hooks.scrollFlagsSet)
      g_load.hooks.scrollFlagsSet(g_load.hooks.user, w, trailer[0], trailer[1], trailer[2]);
    else QvFieldScrollFlagsSet(w, trailer[0], trailer[1], trailer[2]);
  }

  // The picture size is the default, used without a header or when the full-map flag is set but
  // layer 0's size is not available.
  record->boundsLeft = 0;
  record->boundsTop = 0;
  record->boundsRight = pw;
  record->boundsBottom = ph;
  if (hdr.present) {
    if (hdr.bytes[10] & 0x80) {
      int32_t lw = 0, lh = 0;
      if (scene && ops->layerSize && ops->layerSize(ops->user, scene, 0, &lw, &lh)) {
        record->boundsRight = lw * 16;
        record->boundsBottom = lh * 16;
      }
    } else {
      // Right and bottom name the last cell inside, so one is added before scaling: 31 becomes
      // pixel 512, and the write to $1D1B below turns 512 back into 31.
      record->boundsLeft = hdr.bytes[10] * 16;
      record->boundsTop = hdr.bytes[11] * 16;
      record->boundsRight = (hdr.bytes[12] + 1) * 16;
      record->boundsBottom = (hdr.bytes[13] + 1) * 16;
    }
  }
  QvWramWrite8(w, 0x7E1D1A, uint32_t(record->boundsLeft / 16));
  QvWramWrite8(w, 0x7E1D1B, uint32_t(record->boundsRight / 16 - 1));
  QvWramWrite8(w, 0x7E1D1C, uint32_t(record->boundsTop / 16));
  QvWramWrite8(w, 0x7E1D1D, uint32_t(record->boundsBottom / 16 - 1));

  // The caller's flags go in as given, without the $7F:0000 fallback used for the chests. No
  // script leaves the state null.
  if (script) record->state = QvFieldStateCreate(w, script, int32_t(scriptLen), flags);
  // Back to 0 with or without a state: a location without a script must not
  // leave the audio host in its load mode.
  AudioCallMode(0);

  if (QvFieldState* s = record->state) {
    const bool first = !g_load.firstStateDone;
    if (first) {
      // Comes before the demo setups and happens once per run, so a later load does not reset the
      // characters.
      for (uint32_t i = 0; i < sizeof qvCharBase; i++) QvWramWrite8(w, 0x7E2600 + i, qvCharBase[i]);
      QvMenuConfigDefaults(w);
      g_load.firstStateDone = 1;
    }
    DemoSetups(w, first);
    // The record itself is the hook's context, so it has to stay at its address while the state
    // uses the hook.
    if (!EnvOn("QV_NOCATWALL")) QvFieldCollisionHookSet(s, QvFieldCollSolid, record);
  }

  uint32_t exitLen = 0;
  const uint8_t* exits = QvAssetFind(c, kQvAssetExitAreas, uint32_t(location), &exitLen);
  // One count byte is followed by 16 bytes per area, so 3 areas need 49 bytes; a shorter payload
  // gives no areas at all.
  if (exits && exitLen >= 1 && exits[0] > 0 && exitLen >= uint32_t(exits[0]) * 16 + 1) {
    record->locRecords = exits + 1;
    record->locRecordCount = exits[0];
  }
  // Marking comes last so that no write of this load can wipe a mark before the next load checks
  // it.
  WramLifeMark(w);
  return 1;
}
