// A synthetic location in a synthetic ROM image: its header, tileset list,
// pointer tables, palette set and zone records at the game's table offsets,
// and its packets compressed with the test compressor in a free area of the
// image. Nothing in it comes from the game.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/lz_writer.h"
#include "support/synthetic_rom.h"

struct QvTestLocation {
  uint32_t location = 0x21;
  uint8_t song = 0x85;
  uint8_t tileset = 0x03;  // 0xFF: none
  uint8_t bg3_set = 0x31;  // 0xFF: none; also the number of its graphics packet
  uint8_t palette_set = 0x05;
  uint16_t map = 0x0107;
  uint16_t script = 0x0042;
  std::array<uint8_t, 4> bounds = {0x80, 0, 0, 0};
  // The tileset list's packet numbers; an empty packet below writes $FF.
  std::array<uint8_t, 8> gfx_numbers = {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57};
  // Decompressed packets; an empty one gets no pointer.
  std::array<std::vector<uint8_t>, 8> gfx;
  std::vector<uint8_t> bg3_gfx, tile_asm, bg3_asm, map_packet, script_packet;
  std::vector<uint8_t> palettes;  // up to 210 bytes
  std::vector<std::array<uint8_t, 7>> zones;
  QvTestLzOptions lz;
};

// Where each packet went (file offsets, -1 for none).
struct QvTestLocationPlaced {
  std::array<int32_t, 8> gfx;
  int32_t bg3_gfx, tile_asm, bg3_asm, map, script;
  int32_t zones_first, zones_end;
  int32_t data_end;  // one past the last packet byte
};

inline constexpr int32_t kQvTestLocationDataAt = 0x280000;
inline constexpr int32_t kQvTestZoneRecordsAt = 0x0410;  // from the zone table's start

QvTestLocationPlaced QvTestLocationPut(QvTestRom& rom, const QvTestLocation& loc,
                                       int32_t data_at = kQvTestLocationDataAt);

// A decompressed map packet: the six setting bytes, each layer's cells row by
// row, then the cell properties' run-length stream.
struct QvTestMap {
  std::array<uint8_t, 6> settings{};
  std::array<std::vector<uint8_t>, 3> layers;
  std::vector<uint8_t> properties;
};
std::vector<uint8_t> QvTestMapBytes(const QvTestMap& m);
