// Battery-save images for tests: a fresh file's 8 KB of $FF, save slots
// filled with recognisable bytes and the values a slot summary reads, and
// the ways a slot goes bad (its stored sum off by one, one byte changed past
// the bytes a save writes). The slot sum is computed here on its own, as the
// game does it, so a test of the menus' routines never checks them against
// themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int32_t kQvTestSramBytes = 8192;

// What a slot made by QvTestSramSlotPut holds.
struct QvTestSaveSlot {
  uint8_t lead = 2;           // first party entry ($2980); bit 7: no member
  uint8_t level = 37;         // the lead's level (record byte $12)
  uint16_t location = 0x1A3;  // $0100 (its top seven bits are kept as given)
  uint32_t gold = 123456;     // 24 bits at $2C53
  uint16_t saveCount = 41;    // $299C
  uint8_t hours = 12, minutes = 34;
  uint8_t style = 5;          // $2991 & 7, the slot's window colours
  uint8_t seed = 0;           // varies the filler bytes
};

// 8,192 bytes of $FF: no slot holds a save.
std::vector<uint8_t> QvTestSramImage();
// Fills slot 0-2 (2,560 bytes from 0x0A00 x slot) with filler bytes and the
// values of `s` at their slot offsets, stores its sum at 0x1FF0 + 2 x slot
// and the marker $1B $E4 at 0x1FF8 + 2 x slot: a valid slot.
void QvTestSramSlotPut(std::vector<uint8_t>* image, int32_t slot, const QvTestSaveSlot& s = {});
// The slot's stored sum, changed by one: marked but not valid.
void QvTestSramSumBreak(std::vector<uint8_t>* image, int32_t slot);
// One byte of the slot past its 2,100 written bytes changed (the sum no
// longer matches; a save would not write it back).
void QvTestSramTailChange(std::vector<uint8_t>* image, int32_t slot);
// The 16-bit sum of the 2,560 bytes at `slot`: the words from the last down
// to the first, each added with the carry of the addition before.
uint16_t QvTestSramSum(const uint8_t* slot);
