// The game's result tables of an action: the damage table the status code
// reads, the damage numbers the renderer shows, the targets' descriptors.
#include <cstdlib>

#include "battle/attack_formula.h"
#include "battle/battle_wram.h"

static int ValidCombatant(int32_t c) { return c >= 0 && c <= 10; }

// The damage-table entry of the combatant in group $AD9B.
void QvBattleDmgEntrySet(QvWram* w, int32_t combatant, int32_t value, int32_t kind) {
  if (!w || !ValidCombatant(combatant)) return;
  const uint32_t off = 4u * (uint32_t(combatant) + 11u * QvBattleRd8(w, 0xAD9B));
  if (off > 172) return;  // past the four groups
  QvBattleWr16(w, 0xAD9C + off, uint16_t(value));
  QvBattleWr8(w, 0xAD9E + off, uint8_t(kind));
}

// The damage number of the combatant for effect $B2C7; a heal
// (flag bit 7) is stored negative.
void QvBattlePopupSet(QvWram* w, int32_t combatant, int32_t value, int32_t flags) {
  if (!w || !ValidCombatant(combatant)) return;
  const uint16_t v = uint16_t((flags & 0x80) ? -value : value);
  const uint32_t off = 4u * (uint32_t(combatant) + 11u * QvBattleRd8(w, 0xB2C7));
  if (off <= 128) {  // 33 entries
    QvBattleWr16(w, 0xB328 + off, v);
    QvBattleWr8(w, 0xB32B + off, uint8_t(flags));
  }
  QvBattleWr16(w, 0xAD89, v);
}

void QvBattleMissMark(QvBattleContext* ctx, int32_t target, int32_t missBits, int32_t kind) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleDmgEntrySet(w, target, 0, 5);
  const uint16_t amount = QvBattleRd16(w, 0xAD89);  // a miss keeps the amount
  QvBattlePopupSet(w, target, 0, 0x20);
  QvBattleWr16(w, 0xAD89, amount);
  // The "miss" message: bit 6 of the record's bits for a class miss, bit 7 for a missed roll.
  if (missBits & (kind ? 0x40 : 0x80)) QvBattleWr8(w, 0xAE94, QvBattleRd8(w, 0xAE94) | 0x40);
}

void QvBattleTargetDescSet(QvWram* w, int32_t combatant) {
  if (!w || !ValidCombatant(combatant)) return;
  QvBattleCopy(w, 0xB192 + 4u * uint32_t(combatant), 0xB18E, 4);
}

void QvBattleDmgTableClear(QvWram* w) {
  if (!w) return;
  QvBattleWr8(w, 0xAD9B, 0);
  QvBattleFill(w, 0xAD9C, 176, 0);
}

void QvBattleDmgTableFill(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  if (ctx->attackMissed) {
    QvBattleDmgEntrySet(ctx->wram, ctx->targets[0], 0, 5);
    return;
  }
  const int32_t n = ctx->targetCount < 8 ? ctx->targetCount : 8;
  for (int32_t i = 0; i < n; i++) {
    const int32_t d = ctx->targetDamage[i];
    QvBattleDmgEntrySet(ctx->wram, ctx->targets[i], std::abs(d), d < 0 ? 1 : 3);
  }
}
