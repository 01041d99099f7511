// The enemy AI: its decision pass, the combatant aliases and the target codes.
#pragma once

#include <cstdint>
#include <cstring>

#include "battle/ai_state.h"
#include "battle/battle_context.h"
#include "battle/battle_wram.h"
#include "data/rom_view.h"

struct QvWram;

// The decision for enemy slots 0-7, when a ROM image is loaded.
void QvBattleAiDecidePass(QvBattleContext* ctx);
// C1/8D90: the armed action of slot 0-7 executed: 0 nothing done, 1 attack,
// 2 tech, 0x40 effect header; *target is -1 unless an action was started.
// In counter mode ($B2C0) the counter block's first action ($B273) runs.
int32_t QvBattleAiTurn(QvBattleContext* ctx, int32_t slot, int32_t* target);
// The report of an op this port does not interpret: kind "cond", "evalop",
// "resolver" or "turn" ("ai-unknown" line under QV_BATTLE_TRACE).
void QvBattleAiUnknownOp(QvBattleContext* ctx, const char* kind, int32_t op);
// Arming, entered from a condition that holds (slot $B252): the block's
// action list is found, resumed or restarted and its next action
// pre-evaluated; with $B1CF = 0x80 only $B242 + slot is set.
void QvBattleAiArm(QvBattleAiState* st);
// The status override of slot 0-7: $B1D2 becomes a fixed status script while
// the combatant's record holds its status bits.
void QvBattleAiOverride(QvBattleAiState* st, int32_t slot);
// A 16-bit variable stored at once, not byte by byte: the scan reads its
// pointers back as words at once, which two byte stores would stall.
inline void QvBattleAiWr16(QvWram* w, uint32_t off, uint32_t v) {
  if (off + 1 >= kQvWramSize) return QvBattleWr16(w, off, v);
  const uint8_t le[2] = {uint8_t(v), uint8_t(v >> 8)};
  memcpy(QvWramBytes(w) + off, le, 2);
  QvWramWritten(kQvWramBase + off, 2);
}
// The script byte at pointer ptr of bank CC (0x0C0000 OR ptr; 0 past the
// image's end). Inline: the scan reads every script byte through it.
inline uint8_t QvBattleAiByte(const QvBattleAiState* st, uint16_t ptr) {
  return QvRomByte(st->rom, st->romLen, 0x0C0000 | ptr);
}
// The script pointer of enemy type t (bank CC; pointer table 0x0C8B08).
uint16_t QvBattleAiScriptPtr(const QvBattleAiState* st, int32_t type);
// The first byte value at or after from (16-bit pointers of bank CC that
// wrap; at most 0x10000 bytes looked at): its pointer, or from when none.
uint16_t QvBattleAiSeek(const QvBattleAiState* st, uint16_t from, uint8_t value);
// Slot 0-7's action pointer $B1D4 + 2 x slot stepped over its action.
void QvBattleAiStep(QvBattleAiState* st, int32_t slot);
// Every combatant is its own alias again ($AE6D-$AE77 = 0-10).
void QvBattleAliasReset(QvWram* w);
// The combatant that stands for c: c itself when it is 0xFF or present, else
// its alias $AE6D + c.
int32_t QvBattleAlias(QvWram* w, int32_t c);
// A party action's target ($AECC) moved to a present enemy when gone: 0, or
// -1 when no enemy is left.
int32_t QvBattleRetargetEnemy(QvWram* w, const uint8_t* rom, int32_t romLen);
// The nearest or farthest candidate of the mode (0-3) for the actor, also
// left in $9873; with no candidate the previous $9873 stands.
int32_t QvBattleAiNearest(QvBattleContext* ctx, int32_t actor, int32_t mode);
// C1/8D90: the armed action of slot 0-7 executed: 0 nothing done, 1 attack,
// 2 tech, 0x40 effect header; *target is -1 unless an action was started.
int32_t QvBattleAiTurn(QvBattleContext* ctx, int32_t slot, int32_t* target);
// The counter blocks of the enemy in slot k (victim combatant 3-10) hit by
// attacker: the turn result of the counter (0, 1, 2, 0x40); *outTarget -1
// unless an action was started.
int32_t QvBattleAiCounter(QvBattleContext* ctx, int32_t slot, int32_t victim, int32_t attacker, int32_t* outTarget);
