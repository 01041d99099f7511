// The start placement's inputs: the battle layout record in the work RAM, and
// in a synthetic image the enemy header bytes it reads (flags, damage-number
// offsets, body sizes, cadence), the think period table and the enemy forms
// table.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "support/synthetic_rom.h"

struct QvWram;

// Seat s's layout entry at pixel (x, y).
void QvTestLayoutSeat(QvWram* w, int32_t s, uint8_t x, uint8_t y);
// Enemy slot k's layout entry: pixel (x, y), start pose, enemy id, stage byte
// (bit 7: empty) and byte 7.
struct QvTestLayoutSlot {
  uint8_t x, y, pose, id, stage, extra;
};
void QvTestLayoutEnemy(QvWram* w, int32_t k, const QvTestLayoutSlot& e);

// Bytes 4-9 of enemy id's graphics header.
struct QvTestEnemyPlaceHeader {
  uint8_t flags, numberX, numberY, halfWidth, height, cadence;
};
void QvTestEnemyPlaceHeaderPut(QvTestRom& rom, int32_t id, const QvTestEnemyPlaceHeader& h);
// Entry index of the think period table.
void QvTestThinkPeriodPut(QvTestRom& rom, int32_t index, uint8_t period);
// One enemy form: what the pair (id, stage) gets.
struct QvTestEnemyForm {
  uint8_t id, stage;
  uint16_t value;
};
// The forms table, ended by a record with stage bit 7.
void QvTestEnemyFormsPut(QvTestRom& rom, std::initializer_list<QvTestEnemyForm> forms);

// The length an image needs for the forms table to be read.
inline constexpr int32_t kQvTestFormsImageLen = 0x21DF01;
