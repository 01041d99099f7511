// The chest records of a location in the ROM that the field engine reads
// (QvFieldRomSet), the treasure flags that say which chests are open, and
// the marking of a location's chests in the work RAM after each load.
#pragma once

#include <cstdint>

struct QvWram;

struct QvFieldChestRecord {
  uint32_t position;  // map position, row x 256 + column
  uint32_t payload;
  uint32_t number;    // chest number, the index of its treasure flag
};

// Up to capacity records of the location (after at most four redirects);
// 0 without a ROM, for a location above 511 or a ROM too short for the table.
int QvFieldChestRecords(int32_t location, QvFieldChestRecord* out, int capacity);
// Bit (k AND 7) of byte 1 + ((k >> 3) AND 63); 0 for null flags or k < 0.
int QvFieldChestOpened(const uint8_t* flags, int32_t number);
// Sets that bit; nothing for null flags or k < 0.
void QvFieldChestMarkOpened(uint8_t* flags, int32_t number);

// After a load: the chest map $70C0 (64 x 64 cells, $80 where there is no
// chest) gets each of the location's first 16 records' numbers within the
// location at its masked position, and the tile ($3000) of each opened chest
// in the upper tile set (bit 0 of $30C0) turns from 254 to 255 or from 224
// to 225. flags: the treasure flags (the $7F bank of the image). Returns the
// tiles turned; 0 for a null image or flags.
int QvFieldChestsMark(QvWram* w, const uint8_t* flags, int32_t location);

// Test-only: forgets the debug switch read.
void QvFieldChestRecordsTestReset();
