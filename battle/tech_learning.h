// Tech points after a victory and the techs they teach: each seat's single
// techs, then the double and triple techs of the party's combinations.
#pragma once

#include <cstdint>

#include "battle/battle_rom_tables.h"

struct QvWram;

// Puts the battle's tech points (24-bit) into $B2DB-$B2DD and runs the tech
// learning with the override mask (bit c: character c's techs need no flag).
void QvBattleTpApply(QvWram* w, const QvBattleRomView& v, uint32_t tp, uint8_t mask);
// The learning over the seats' records at $5E2D + 128 s.
void QvBattleTechLearn(QvWram* w, const QvBattleRomView& v, uint8_t mask);
// Character c's first single tech id (ROM CC:276A + 2 c).
uint8_t QvBattleTechFirst(const QvBattleRomView& v, int32_t c);
