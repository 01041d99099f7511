// The action header's tables in a synthetic image: the 7-byte action record
// of an action id, the byte pairs its selectors pick, and a party actor's
// default partners.
#pragma once

#include <cstdint>
#include <span>

#include "support/synthetic_rom.h"

// The action record of id (7 bytes at 0xD45A6 + 7 id).
void QvTestActionRecord(QvTestRom& rom, int32_t id, std::span<const uint8_t, 7> bytes);
// The linked byte pair of selector b in one of the four pair tables.
inline constexpr int32_t kQvTestPairSound = 0x110060;   // by record byte 3
inline constexpr int32_t kQvTestPairFirst = 0x0D692C;   // by record byte 4
inline constexpr int32_t kQvTestPairSecond = 0x0D656E;  // by record byte 5
inline constexpr int32_t kQvTestPairHead = 0x0D5EF0;    // by record byte 0
void QvTestActionPair(QvTestRom& rom, int32_t table, int32_t b, uint8_t lo, uint8_t hi);
// Seat s's default partner targets.
void QvTestActionPartners(QvTestRom& rom, int32_t seat, uint8_t first, uint8_t second);
