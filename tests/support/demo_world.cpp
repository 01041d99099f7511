#include "support/demo_world.h"

#include "support/demo_location.h"
#include "support/demo_sound.h"
#include "support/world_blob_writer.h"
#include "world/world.h"
#include "world/world_services.h"

namespace {

constexpr int32_t kBlocksX = 96, kBlocksY = 64;
// Map B's metatiles: 0 open ground, 1 sea, 2 a location's cell; the terrain
// pairs (two rows of two 8 x 8 quarters a metatile): bits 0-1 stop the walk,
// bit 2 on both halves asks the location scan for the cell's records.
enum : uint8_t { kGround = 0, kSea = 1, kPlace = 2 };
constexpr uint8_t kTerrain[3] = {0x00, 0x33, 0x44};

// The location a place's block leads to, or -1.
int32_t PlaceAt(int32_t x, int32_t y) {
  if (y < kQvTestDemoWorldPlaceY0 || y > kQvTestDemoWorldPlaceY1) return -1;
  if (x >= kQvTestDemoWorldMeadowX0 && x <= kQvTestDemoWorldMeadowX1) return kQvTestDemoMeadow;
  if (x >= kQvTestDemoWorldYardX0 && x <= kQvTestDemoWorldYardX1) return kQvTestDemoLocation;
  return -1;
}

uint8_t BlockAt(int32_t x, int32_t y) {
  if (PlaceAt(x, y) >= 0) return kPlace;
  const bool island = x >= kQvTestDemoIslandX0 && x <= kQvTestDemoIslandX1 && y >= kQvTestDemoIslandY0 &&
                      y <= kQvTestDemoIslandY1;
  return island ? kGround : kSea;
}

// An exit record of the world: the enabled key of block (x, y), no name, the
// location word with its entry bits (facing in bits 0-1) and the tile.
std::array<uint8_t, 7> Exit(int32_t x, int32_t y, int32_t location, int32_t facing, int32_t tileX, int32_t tileY) {
  const uint16_t word = uint16_t(location | (facing & 3) << 9);
  return {uint8_t(0x80 | x), uint8_t(y), 0, uint8_t(word), uint8_t(word >> 8), uint8_t(tileX), uint8_t(tileY)};
}

}  // namespace

std::vector<uint8_t> QvTestDemoWorldBlob() {
  QvTestWorldBlob b;
  b.format = 2;
  b.id = uint8_t(kQvTestDemoWorld);
  std::vector<uint8_t> map(size_t(kBlocksX * kBlocksY));
  for (int32_t y = 0; y < kBlocksY; y++)
    for (int32_t x = 0; x < kBlocksX; x++) map[size_t(kBlocksX * y + x)] = BlockAt(x, y);
  b.mapA = map;
  b.mapB = map;
  b.metaA = b.metaB = {0};
  b.attrs.assign(512, 0);
  for (size_t n = 0; n < 3; n++) b.attrs[2 * n] = b.attrs[2 * n + 1] = kTerrain[n];
  b.palette = {uint8_t(kQvTestDemoWorldBackdrop), uint8_t(kQvTestDemoWorldBackdrop >> 8)};
  b.regions = {0};
  b.songs.assign(16, kQvTestDemoSong);
  b.gfx = {0};
  b.objects = {0};
  b.script = {0};
  b.slotClasses = {{0, kQvWorldClassExitScan}};
  // One exit record a block of the places, facing west.
  for (int32_t y = kQvTestDemoWorldPlaceY0; y <= kQvTestDemoWorldPlaceY1; y++)
    for (int32_t x = 0; x < kBlocksX; x++) {
      const int32_t to = PlaceAt(x, y);
      if (to == kQvTestDemoMeadow)
        b.exits.push_back(Exit(x, y, to, 2, kQvTestDemoMeadowFromWorldX, kQvTestDemoMeadowFromWorldY));
      else if (to == kQvTestDemoLocation)
        b.exits.push_back(Exit(x, y, to, 2, kQvTestDemoYardFromWorldX, kQvTestDemoYardFromWorldY));
    }
  return QvTestWorldBlobBytes(b);
}

void QvTestDemoWorldExitAdd(QvTestFieldLocation& meadow) {
  // Location $1F1 (bit 8 in the flags' bit 0), style 1; the world tile the
  // lead arrives on is the middle of its arrival block.
  const int32_t location = kQvWorldLocationFirst + kQvTestDemoWorld;
  meadow.rom.zones.push_back({uint8_t(kQvTestDemoMeadowWorldExitX), 13, 0x82, uint8_t(location),
                              uint8_t(((location >> 8) & 1) | 1 << 1), uint8_t(2 * kQvTestDemoWorldArrivalX + 1),
                              uint8_t(2 * kQvTestDemoWorldArrivalY + 1)});
}

void QvTestDemoWorldAdd(QvTestContainer& c) {
  QvTestContainerAdd(c, kQvWorldBlobKind, uint32_t(kQvTestDemoWorld), QvTestDemoWorldBlob());
}
