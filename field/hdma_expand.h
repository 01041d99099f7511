// The game's indirect-mode HDMA tables as one 8-byte record a scan line, for
// the readers that need to know what a table gives each line.
#pragma once

#include <cstdint>

// Expands the indirect table at `table` of a 64 KB bank (the table and the
// data it points to both lie in it; addresses wrap at 16 bits) into `lines`
// records: bytes 0 .. n - 1 the line's data (n is held to 0-4), bytes 4-5 the
// address the data came from ($1520 before any), byte 6 = 1 while the table
// covers the line, other bytes 0. Entries are a count byte and a data
// address, a zero count ends the table: $01-$80 keep one value for 1-128
// lines, $81-$FF read new data for each of 1-127 lines. Lines after the end
// keep the last data with byte 6 = 0. A null bank reads as an empty table;
// nothing is written for a null out or lines below 1.
void QvFieldHdmaExpand(const uint8_t* bank, uint16_t table, int32_t n, uint8_t (*out)[8], int32_t lines);
