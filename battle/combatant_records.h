// The combatant records: the game's 128-byte record a combatant at
// $5E2D + 128 c (0-2 the party seats, 3-10 the enemy slots 0-7), the
// identity arrays around them, and the seats.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The enemy stat table: 23-byte records by enemy id.
inline constexpr int32_t kQvBattleEnemyStats = 0x0C4700;
// The demo battle's seven character records (560 bytes).
inline constexpr int32_t kQvBattleDemoParty = 0x0C0000;

// The combatant set-up, ending with the enemy name rows.
void QvBattleCmb(QvBattleContext* ctx);
// The HUD's three enemy name rows: an id, its count and its name per row.
void QvBattleEnemyNameRows(QvBattleContext* ctx);
// The seat set-up, called last but one by the start-up.
void QvBattleSeatSetup(QvBattleContext* ctx);
// Adds one equipment stat bonus (ROM 0x0C29D7 + 2 bonus) to the party record
// at rec, each stat capped at its limit; the bonus's flag byte, 0 when the
// bonus lies past the image's end.
uint8_t QvBattleStatBonus(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t rec, int32_t bonus);
// Adds the element-resist byte at romOffset + 5 to the party record's
// element table; that byte, 0 past the image's end.
uint8_t QvBattleStatElements(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t rec, int32_t romOffset);
// The enemy under the target cursor (3-10), the first targetable one when
// the cursor lies past the list, -1 when none is targetable.
int32_t QvBattleEnemyTargetCur(const QvWram* w);
// 0/1: enemy slot 0-7 is present ($96F8 + slot).
int32_t QvBattleEnemyPresent(const QvWram* w, int32_t slot);
// The targetable enemy at the cursor index $9614, -1 past the list.
int32_t QvBattleEnemyUnderCursor(const QvWram* w);
// Tests only: QV_BATTLE_STAGEDBG is read again.
void QvBattleCmbSwitchesForget();
