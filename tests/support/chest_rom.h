// Chest records, chest message strings and the message dictionary placed in
// a synthetic ROM image at the game's table offsets, and text written in the
// game's text codes. Nothing in it comes from the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/synthetic_rom.h"

inline constexpr int32_t kQvTestChestPointers = 0x35F000;
inline constexpr int32_t kQvTestChestRecords = 0x350000;

struct QvTestChestRecord {
  uint16_t position;  // row x 256 + column
  uint16_t payload;
};

struct QvTestChestLocation {
  int32_t location;  // 0-511, in increasing order
  std::vector<QvTestChestRecord> records;
};

// The pointer table of all 513 pointers and the records of the locations
// given, laid out one location after another from offset `first` of the
// record area; a location not named has no records. The chest number of a
// record is its place counted from `first` over all records laid out.
void QvTestChestTablePut(QvTestRom& rom, const std::vector<QvTestChestLocation>& locations, uint16_t first = 0);

// Text codes of the characters the message text knows ('\n' as code 6,
// '#' as code 13 (the gold), '@' as code 31 (the item)).
std::vector<uint8_t> QvTestChestText(const std::string& text);
// The string of message kind 0-2 at pointer (relative to the bank), with
// its ending zero.
void QvTestChestMessagePut(QvTestRom& rom, int kind, uint16_t pointer, const std::vector<uint8_t>& codes);
// The dictionary entry of code 33-159 at pointer: a length byte and bytes.
void QvTestChestWordPut(QvTestRom& rom, uint8_t code, uint16_t pointer, const std::vector<uint8_t>& bytes);
