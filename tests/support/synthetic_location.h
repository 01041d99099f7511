// A made-up field location for tests, whole: its scene records, collision
// map, exit areas, movement tables and event script in an asset container,
// and its header, tileset packets, palettes, map packet and zone records in a
// synthetic ROM image. Nothing in it comes from the game.
//
//   QvTestFieldLocation loc = QvTestFieldLocationStandard();
//   loc.plane_a[...] = 1;                          // change what the test needs
//   auto world = QvTestFieldWorldLoad(loc);        // resets the field, loads it
//   QvFieldTick(world->State());
//
// The standard location (number 0x21, 16 x 14 cells, bounds 0-15 x 0-13):
// - collision plane A: 1 on the border, 3 at (3, 3) (odd, but not exactly 1),
//   1 at the bounds' centre (7, 6), 0 elsewhere; plane B 0x10 * (x AND 7) + y;
//   plane C 2 on the cells with x = y.
// - the event script (kQvTestLocObjects objects; the poke op $4A writes a
//   local variable, L(k) = $7F:0200 + 2k):
//   object 0, init: L(0) = $11; run: wait 3 frames, call object 1's function
//     1 at level 0 and wait for it, wait 5 frames, L(3) = $44, return (idle).
//   object 1, init: L(1) = $22; run: halts on op $B2; function 1: L(2) = $33,
//     return (back to its halt).
//   object 2, init: returns at once; run: wait 4 frames, L(4) = $55, yield
//     one frame ($B1), halt.
// - the map packet: all three layers 16 x 16, layer cells 1 + (x + 2y) mod
//   200 (+ 1 for layer 2, + 2 for layer 3), map bytes 4 and 5 = $1F, $42, one
//   property run of (5, 6, 7) over every cell.
// - two zone records: (2, 3) with 3 more cells to the right, and (10, 1) with
//   2 more cells down.
// - ROM song $05; two exit areas of 16 bytes; 1,600 bytes of movement tables.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/asset_container.h"
#include "field/field_scene.h"
#include "support/container_writer.h"
#include "support/synthetic_location_rom.h"
#include "support/synthetic_rom.h"
#include "support/synthetic_scene.h"

struct QvFieldState;

inline constexpr int kQvTestLocObjects = 3;
inline constexpr uint32_t kQvTestLocLocal0 = 0x7F0200;  // L(k) at + 2k

struct QvTestFieldLocation {
  int32_t location = 0x21;
  uint16_t script_index = 0x0042;
  uint8_t song = 0x05;
  // Header bytes 10-13 of both headers (camera bounds in cells).
  std::array<uint8_t, 4> bounds = {0, 0, 15, 13};

  QvTestSceneDesc scene;  // the container's scene records (ids follow rom's)
  QvTestLocation rom;     // the ROM tables and packets (map_packet from map)
  QvTestMap map;

  bool with_collision = true;
  int32_t collision_width = 16, collision_height = 14;
  std::vector<uint8_t> plane_a, plane_b, plane_c;  // plane_c empty: no plane C
  std::vector<uint8_t> collision_raw;              // when set, written instead of the planes

  bool with_script = true;
  std::vector<uint8_t> script;

  bool with_exits = true;
  std::vector<std::array<uint8_t, 16>> exits;
  std::vector<uint8_t> exits_raw;  // when set, written instead of the records

  std::vector<uint8_t> move_tables;
};

QvTestFieldLocation QvTestFieldLocationStandard();
// The standard event script, and one with n objects that each wait a frame
// and halt (for loads of many objects).
std::vector<uint8_t> QvTestFieldLocationScript();
std::vector<uint8_t> QvTestFieldLocationBusyScript(int objects);
// Sets every object of a loaded state walking for good: shown in mode 4,
// placed along a diagonal, each with its own velocity that never runs out,
// and the view at (32, 28) cells (the benchmarks' busy frame).
void QvTestFieldObjectsAllMoving(QvFieldState* s);

// The container's records and the ROM image of a location.
QvTestContainer QvTestFieldLocationContainer(const QvTestFieldLocation& loc);
// placed (may be null) gets where its packets went.
QvTestRom QvTestFieldLocationRom(const QvTestFieldLocation& loc, QvTestLocationPlaced* placed = nullptr);
// The location's header and packet record as QvTestLocationPut takes it:
// loc.rom with the location's number, song, script, bounds and map packet.
QvTestLocation QvTestFieldLocationRecord(const QvTestFieldLocation& loc);
// Gives a location a second location's number and records beside the
// standard one in the same ROM image: script $0043, tileset 4, BG3 set $32,
// palette set 6, map $0108, graphics sets $60-$67.
void QvTestFieldLocationSecondRecords(QvTestFieldLocation& loc, int32_t location);
// The packets' decompressed bytes as the container's kind-36 entries, as the
// setup step writes them: a run without the dump takes every packet from
// these (its ROM image holds only the excerpts the readers serve).
void QvTestLzPacketsAdd(QvTestContainer& c, const QvTestRom& rom, const QvTestLocationPlaced& placed);
// Collision map kind 11: width, height, plane A, plane B, plane C.
std::vector<uint8_t> QvTestCollisionBytes(int32_t width, int32_t height, const std::vector<uint8_t>& a,
                                          const std::vector<uint8_t>& b, const std::vector<uint8_t>& c);

// Puts the field's process-wide state back to its start: the work RAM, the
// engine record, the op routes (with the poke ops), the load, fill and tick
// state, their hooks, the plain video-memory image, and installs the
// renderer's scene operations.
void QvTestFieldReset();

// A loaded location. The destructor frees the record, closes the container
// and unregisters the ROM.
struct QvTestFieldWorld {
  QvTestRom rom;
  QvAssetContainer container{};
  QvFieldScene record{};
  int loaded = 0;
  QvFieldState* State() const { return record.state; }
  QvTestFieldWorld() = default;
  ~QvTestFieldWorld();
  QvTestFieldWorld(const QvTestFieldWorld&) = delete;
  QvTestFieldWorld& operator=(const QvTestFieldWorld&) = delete;
};

// QvTestFieldReset, then the container opened and the ROM registered; the
// location is not loaded yet.
std::unique_ptr<QvTestFieldWorld> QvTestFieldWorldOpen(const QvTestFieldLocation& loc);
// Loads the location into the world's record (loaded = the load's result);
// with fill, the post-load fill and the sprite slot reset follow as the run
// driver runs them. Frees a record loaded before.
int QvTestFieldWorldReload(QvTestFieldWorld& world, int32_t location, const uint8_t* flags = nullptr,
                           bool fill = true);
// QvTestFieldWorldOpen, then QvTestFieldWorldReload.
std::unique_ptr<QvTestFieldWorld> QvTestFieldWorldLoad(const QvTestFieldLocation& loc, const uint8_t* flags = nullptr,
                                                       bool fill = true);
