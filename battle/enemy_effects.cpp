// The enemy action runner: an enemy's attack or effect record over its
// targets, then the merge of a multi-hit action.
#include <cstdio>

#include "battle/attack_formula.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/tech_effects.h"

// Fills the context's target list and its $AD8E copy, runs the action record over the targets, and
// leaves each result in targetDamage and targetHit. Entry 0 then becomes actionAmount.
void QvBattleEnemyFx(QvBattleContext* ctx, int32_t attacker, int32_t count, const int32_t* targets) {
  if (!ctx || !ctx->wram || attacker < 0 || attacker > 10) return;
  QvWram* w = ctx->wram;
  QvBattleAttackHeader(ctx, attacker);
  // Keeps the list within its eight entries: a count of 0 becomes 1 and 12 becomes 8.
  const int32_t n = count < 1 ? 1 : count > 8 ? 8 : count;
  ctx->targetCount = n;
  for (int32_t i = 0; i < 8; i++) {
    ctx->targets[i] = i < n && targets ? targets[i] : 0;
    // The totals are this action's own; a heal adds to them.
    ctx->targetDamage[i] = 0;
    ctx->targetHit[i] = 0;
  }
  for (int32_t i = 0; i < n; i++) QvBattleWr8(w, 0xAD8E + uint32_t(i), uint32_t(ctx->targets[i]));
  QvBattleWr8(w, 0xAD8D, uint32_t(n));
  QvBattleWr8(w, 0xB2ED, uint32_t(n));
  QvBattleRomView v{};
  const int rom = QvBattleRomViewGet(&v);
  const uint8_t act = QvBattleRd8(w, 0xB18C);
  // Records are 11 bytes long, so action 3 with $AEE3 at 2 reads from 0x0C6FCA + 33 = 0x0C6FEB.
  // The caller must set $AEE3 first.
  const int32_t rec = (QvBattleRd8(w, 0xAEE3) == 2 ? 0x0C6FCA : 0x0C88CA) + 11 * act;
  uint8_t b0 = 0;
  if (rom && QvBattleRd8(w, 0xB2C8) != 0xFF) {
    b0 = QvBattleRomAt8(v, rec);
    QvBattleWr8(w, 0xAE55, QvBattleRomAt8(v, rec + 2));
    QvBattleWr8(w, 0xAE4F, 0);
    QvBattleFill(w, 0xB29A, 11, 0);
    const uint8_t kind = QvBattleRd8(w, 0xAEE6);
    if (kind == 3) {
      int32_t landed = 0;
      // Runs from the last target to the first. When bit 1 of $B1FC ends the loop early, the lower
      // entries keep the zeros set above.
      for (int32_t i = n - 1; i >= 0; i--) {
        ctx->targetDamage[i] = QvBattleAttackFormula(ctx, attacker, ctx->targets[i]);
        if (!ctx->attackMissed) {
          ctx->targetHit[i] = 1;
          landed++;
        }
        if (QvBattleRd8(w, 0xB1FC) & 0x02) break;
      }
      if (!landed) ctx->attackMissed = 1;
      // A lone target is marked even on a miss; attackMissed still carries the miss.
      if (n == 1) ctx->targetHit[0] = 1;
    } else {
      QvBattleWr8(w, 0xB18B, uint32_t(attacker));
      ctx->attackMissed = 0;
      const uint8_t power = QvBattleRd8(w, QvBattleCmbOffset(attacker) + 0x39);
      if (!QvBattleEffectKind(ctx, kind, attacker, power, "enemyfx act", act, 0, QvBattleRd8(w, 0xB2C8)) &&
          QvBattleTraceOn())
        fprintf(stderr, "enemyfx f%d atk=%d act=%02X kind %d NOT PORTED (C1/D9D7)\n", ctx->frame, attacker, act,
                kind);
    }
  }
  ctx->actionAmount = ctx->targetDamage[0];
  // Skipped only when both top bits are set. If no record was read, b0 is 0, so the two counters
  // advance without a merge.
  if (!((QvBattleRd8(w, 0xB200) & 0x80) && (b0 & 0x80))) {
    QvBattleWr8(w, 0xB2C7, QvBattleRd8(w, 0xB2C7) + 1u);
    QvBattleWr8(w, 0xB2C9, QvBattleRd8(w, 0xB2C9) + 1u);
    if (b0 & 7) QvBattleHitMerge(w, b0 & 7);
  }
  QvBattleFill(w, 0xB18E, 4, 0);
}
