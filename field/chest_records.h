// The chest records of a location in the ROM that the field engine reads
// (QvFieldRomSet), and the treasure flags that say which chests are open.
#pragma once

#include <cstdint>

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
