// The tech, effect and item records of the battle's effect routines in a
// synthetic image, each at its own file offset:
//
//   QvTestRom rom = QvTestRomMake();
//   QvTestTechSet(rom, 4, {0, 1, 0xFF});
//   QvTestTechRecord(rom, 60, {4, 0x00, 0, 0, 0, 10, 11, 0x80, 0, 0, 0});
//   QvTestEffectRecord(rom, 10, {0, 7, 0x80});  // heal 7 x power, HP
#pragma once

#include <cstdint>
#include <initializer_list>

#include "support/synthetic_rom.h"

// Tech record t (11 bytes from 0x0C1BEB + 11 t; missing bytes 0).
void QvTestTechRecord(QvTestRom& rom, int32_t tech, std::initializer_list<uint8_t> bytes);
// Participant set n: the characters of participants 0-2 (0xFF none).
void QvTestTechSet(QvTestRom& rom, int32_t n, std::initializer_list<uint8_t> chars);
// The MP cost of effect record n (the low 7 bits index the table).
void QvTestTechMpCost(QvTestRom& rom, int32_t n, uint8_t cost);
// The tenths the tech adds to the gauge loads of participants 1 and 2.
void QvTestTechGaugeTenths(QvTestRom& rom, int32_t tech, uint8_t first, uint8_t second);
// Effect record r of the party actions (12 bytes from 0x0C213F + 12 r).
void QvTestEffectRecord(QvTestRom& rom, int32_t r, std::initializer_list<uint8_t> bytes);
// The item effect record of item id (189 and up): flags, heal bits or
// status category, multiplier or mask, power or cure mask.
void QvTestItemEffect(QvTestRom& rom, int32_t id, uint8_t flags, uint8_t b1, uint8_t b2, uint8_t b3);
// Enemy attack a of class 1 (11 bytes from 0x0C88CA + 11 a) and enemy
// effect record r of class 1 (12 bytes from 0x0C89C6 + 12 r).
void QvTestEnemyAttack(QvTestRom& rom, int32_t a, std::initializer_list<uint8_t> bytes);
void QvTestEnemyEffect(QvTestRom& rom, int32_t r, std::initializer_list<uint8_t> bytes);
// The script seats a party member's lone tech names for its partners.
void QvTestTechScriptSeats(QvTestRom& rom, int32_t seat, uint8_t second, uint8_t third);
