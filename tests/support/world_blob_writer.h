// Writes world blobs (container kind 17), world extras (kind 27) and world
// sprite sets (kind 18) for tests. Every block is filled with its own
// pattern, so a test can tell which block landed where. Nothing in them
// comes from the game.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/container_writer.h"

inline constexpr int32_t kQvTestWorldGfxAt = 20503;  // + 7 x exits

struct QvTestWorldBlob {
  uint8_t format = 5;
  uint8_t id = 0;
  std::vector<std::array<uint8_t, 7>> exits;
  // Each block's pattern seed: byte i of the block is seed + i x 7 (mod 256).
  uint8_t seedMapA = 0x10, seedMapB = 0x20, seedMetaA = 0x30, seedMetaB = 0x40, seedPalette = 0x50,
          seedAttrs = 0x60, seedRegions = 0x70, seedSongs = 0x80, seedGfx = 0x90, seedObjects = 0xA0,
          seedScript = 0xB0, seedE000 = 0xC0, seedE100 = 0xD0, seedVram = 0xE0;
  // Slots of the object table given a class word (slot, class); the others
  // keep their pattern.
  std::vector<std::array<uint16_t, 2>> slotClasses;
  uint32_t entryWord = 0x44332211;
  uint8_t entryByte = 0x55;
  // Blocks given whole in place of their pattern (a shorter one is padded
  // with zeros; {0} zeroes the block). The slot classes go over `objects`.
  std::vector<uint8_t> mapA, mapB, metaA, metaB, palette, attrs, regions, songs, gfx, objects, script;
};

// The pattern byte i of a block with that seed.
constexpr uint8_t QvTestWorldPattern(uint8_t seed, uint32_t i) { return uint8_t(seed + i * 7); }

// The fixed part, the exits, the graphics and every block the format admits.
std::vector<uint8_t> QvTestWorldBlobBytes(const QvTestWorldBlob& b);
// The least blob of n exits that loads: 7n + 49,175 bytes.
constexpr size_t QvTestWorldBlobMinSize(size_t exits) { return 7 * exits + 49175; }
// Where the block after the graphics starts.
constexpr size_t QvTestWorldBlobTail(size_t exits) { return kQvTestWorldGfxAt + 7 * exits + 28672; }

// A 4,096-byte extra object table, byte i = seed + i x 7.
std::vector<uint8_t> QvTestWorldExtra(uint8_t seed, size_t size = 4096);

struct QvTestWorldSprite {
  std::array<uint8_t, 7> header;  // byte 3 width, 4 height
  std::vector<uint8_t> rgba;      // width x height x 4 (any length: a short one overruns)
};
// A sprite set: the count byte, then the records as given.
std::vector<uint8_t> QvTestWorldSpriteSet(uint8_t count, const std::vector<QvTestWorldSprite>& records);
// A w x h sprite whose header bytes are base, base + 1, ... (bytes 3 and 4 are
// w and h) and whose pixels are all fill.
QvTestWorldSprite QvTestWorldSpriteMake(uint8_t base, uint8_t w, uint8_t h, uint8_t fill);
