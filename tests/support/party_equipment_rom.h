// The party's equipment tables in a synthetic image: an item's stat record,
// the weapon, body and head bonus records, and a character's plain attack
// (attack tech, the tech's effect record, its formula type and power).
#pragma once

#include <cstdint>
#include <span>

#include "support/synthetic_rom.h"

// The item's stat record (at 0x0C0000 plus its equipment index).
void QvTestPartyItemStats(QvTestRom& rom, int32_t item, std::span<const uint8_t> bytes);
// The weapon's, body item's or head item's bonus record: stat bonus id and
// element byte.
void QvTestPartyWeaponBonus(QvTestRom& rom, int32_t weapon, uint8_t bonus, uint8_t elements);
void QvTestPartyBodyBonus(QvTestRom& rom, int32_t body, uint8_t bonus, uint8_t elements);
void QvTestPartyHeadBonus(QvTestRom& rom, int32_t head, uint8_t bonus, uint8_t elements);
// A stat bonus: its flag byte and amount.
void QvTestPartyStatBonus(QvTestRom& rom, int32_t bonus, uint8_t flags, uint8_t amount);
// Character c's attack tech, that tech's effect record byte, and the effect
// record's formula type and power.
void QvTestPartyAttack(QvTestRom& rom, int32_t c, uint8_t tech, uint8_t record);
void QvTestPartyEffectRecord(QvTestRom& rom, int32_t record, uint8_t type, uint8_t power);
