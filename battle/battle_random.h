// The battle's random numbers as the game draws them: bytes of the 256-byte
// random table in the ROM, walked by an index byte in the work RAM ($0026 the
// main generator, $B3E6 the second), scaled into a range with the game's own
// division (battle/battle_arith.h). The same work RAM gives the same rolls.
#pragma once

#include <cstdint>

struct QvWram;

// The random table's file offset.
inline constexpr int32_t kQvBattleRandTable = 0x3DBA61;

// A draw from base to max from the main generator. A count (max + 1) of 256
// or more is the table byte mod count and always advances the index; below
// that the byte is divided by count - base with the scratch words' leftovers
// ($2E-$2F take part, $2C-$2D are kept), a base of $FF gives max + 1 and the
// demo battle ($2989 bit 5) gives base, neither advancing. 0 without rom or
// for max below -1. The table is read through the guarded reader with the
// image's own length, so a table byte past a short image's end reads 0.
int32_t QvBattleRandRange(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t max, uint8_t base);
// 0 to max: the draw with base 0.
int32_t QvBattleRand(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t max);
// The second generator's byte mod (max + 1), always advancing $B3E6; 0 (and
// no draw) without rom or for max below 1.
int32_t QvBattleRandMod(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t max);

// Test-only: forgets the cached QV_BATTLE_RNGTRACE switch.
void QvBattleRandTestReset();
