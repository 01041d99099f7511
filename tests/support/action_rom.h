// The action runner's ROM tables in a synthetic image: the 7-byte action
// records of items, party techs and enemy attacks, the weapons' two sound
// ids, the two damage-number rise tables (each ended by 0x80) and the lead
// tint.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "support/synthetic_rom.h"

enum QvTestActionKind { kQvTestActionItem, kQvTestActionTech, kQvTestActionEnemy };

// Record id of the kind: byte 0 the animation selector, byte 6 the effect id.
void QvTestActionRomRecord(QvTestRom& rom, QvTestActionKind kind, int32_t id, uint8_t selector, uint8_t fx);
// The ROM offset of that record.
int32_t QvTestActionRomRecordAt(QvTestActionKind kind, int32_t id);
// A weapon's first and second sound id.
void QvTestActionRomWeaponSfx(QvTestRom& rom, int32_t weapon, uint8_t first, uint8_t second);
// The signed steps of the first and second rise table, each followed by
// 0x80 when shorter than the table's 57 entries.
void QvTestActionRomRise(QvTestRom& rom, std::initializer_list<int8_t> first, std::initializer_list<int8_t> second);
// The lead tint: its 8 bytes, the 8 of the $2A21 bit 0 variant 32 bytes on,
// and the head byte for $CCD9.
void QvTestActionRomTint(QvTestRom& rom, const uint8_t plain[8], const uint8_t variant[8], uint8_t head);

// The image length the rise readers need, and the offset of each table.
inline constexpr int32_t kQvTestRiseTable = 0x115E10;
inline constexpr int32_t kQvTestRiseTable2 = 0x115E49;
inline constexpr int32_t kQvTestRiseNeed = 0x115E89;
inline constexpr int32_t kQvTestLeadTint = 0xEEFFE;
