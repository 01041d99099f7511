// The cartridge's 8 KB battery-backed save RAM: one process-wide image and
// the file that holds exactly that image ("qv_sram.srm", or QV_SRAM). The
// slots, sums and markers inside it are the menus'.
#pragma once

#include <cstdint>

inline constexpr int32_t kQvSramBytes = 8192;

// The image, loaded on the first call: 0xFF everywhere the file does not
// supply a byte (a missing, unreadable or short file; a longer one is read
// only to 8,192 bytes). With QV_SRAM_FRESH set, or after
// QvSramFreshStartSet(1), the file is not read.
uint8_t* QvSramGet();

// QV_SRAM when it is set and not empty, else "qv_sram.srm".
const char* QvSramPath();

// Writes the whole image to the path. The old file is replaced only by a
// complete new one: a write that fails leaves it as it was. 1 when the file
// now holds the image, else 0.
int QvSramSave();

// The run's fresh start: the image starts erased.
void QvSramFreshStartSet(int fresh);

// Test-only: forgets the image, the path and the fresh start.
void QvSramTestReset();
