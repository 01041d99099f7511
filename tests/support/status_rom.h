// ROM tables the status code reads, placed in a synthetic image: the
// work-RAM flag row of each timer array and the seats' command records.
#pragma once

#include <cstdint>

#include "support/synthetic_rom.h"

// The 13 flag-row words, array a's row at base + 11 a.
void QvTestStatusRomFlagRows(QvTestRom& rom, uint16_t base);
// The three seats' command-record words, seat s's record at base + 7 s.
void QvTestStatusRomCommandRecords(QvTestRom& rom, uint16_t base);
