// Synthetic palette and tile animation tables for tests, placed in a zeroed
// test ROM at their file offsets: the per-location index bytes, the set
// pointers and records, and colour frames in bank $F6. Nothing in it comes
// from the game.
#pragma once

#include <cstdint>
#include <vector>

#include "support/synthetic_rom.h"

// Location index: tile set at $360001 + 14 x location, palette set at
// $360003 + 14 x location (bank $F6, so colour frames belong at $2000 and up).
void QvTestAnimLocationPut(QvTestRom& rom, int32_t location, uint8_t tile_set, uint8_t pal_set);

// A tile animation set: its pointer at $3DF290 + 2 x set, its records' bytes
// at $3DF310 + pointer.
void QvTestTileAnimSetPut(QvTestRom& rom, int set, uint16_t pointer, const std::vector<uint8_t>& records);
// One tile record: frame count, destination word, then the increment bytes
// and source words as given (2, 4 or 8 of each for the count).
std::vector<uint8_t> QvTestTileAnimRecord(uint8_t frames, uint16_t dest, const std::vector<uint8_t>& increments,
                                          const std::vector<uint16_t>& sources);
inline std::vector<uint8_t> QvTestTileAnimOff() { return {0x80}; }

// A palette animation set: its pointer at $3DF9C7 + 2 x set, its records'
// bytes at $3DFA77 + pointer.
void QvTestPalAnimSetPut(QvTestRom& rom, int set, uint16_t pointer, const std::vector<uint8_t>& records);
inline constexpr int32_t kQvTestPalAnimRecords = 0x3DFA77;
// One palette record: mode, first, count, period, then `extra` (the three
// bytes of modes $10-$1F and $80-$8F) and `indexes` (the frame indexes of
// modes $80-$8F) as given.
std::vector<uint8_t> QvTestPalAnimRecord(uint8_t mode, uint8_t first, uint8_t count, uint8_t period,
                                         const std::vector<uint8_t>& extra = {},
                                         const std::vector<uint8_t>& indexes = {});

// Colours (BGR555) in bank $F6 from the 16-bit offset on (the offset wraps).
void QvTestPalFramesPut(QvTestRom& rom, uint16_t offset, const std::vector<uint16_t>& colours);

// Records concatenated.
std::vector<uint8_t> QvTestAnimJoin(const std::vector<std::vector<uint8_t>>& records);
