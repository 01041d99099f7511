// The end of a combatant's turn after its action (gauge reload, command
// clean-up, the down sweep, the AI hand-back), the start of an action's damage
// numbers, and the enemy target cursor's walk through the targetable list.
#include "battle/turn_end.h"

#include "battle/action_runner.h"
#include "battle/atb_gauges.h"
#include "battle/attack_formula.h"
#include "battle/battle_menus.h"
#include "battle/battle_status.h"
#include "battle/battle_targets.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "battle/end_paths.h"
#include "battle/placement_write_back.h"
#include "battle/tech_effects.h"

namespace {

constexpr uint32_t kDmgTable = 0xAD9C;  // four groups of 11 four-byte entries
constexpr int32_t kKindMiss = 5;

}  // namespace

void QvBattleSeatCommandClear(QvWram* w, int32_t seat) {
  if (!w || seat < 0 || seat > 2) return;
  QvBattleWr8(w, 0xB188 + uint32_t(seat), 0);
  QvBattleWr8(w, kQvBattleCmdRecord + 7u * uint32_t(seat), 0);
}

int32_t QvBattleTurnEnd(QvBattleContext* ctx, int32_t actor, int32_t party, int32_t counter, int32_t status) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  const int seat = actor >= 0 && actor <= 2;
  if (!status) {
    if (!counter && !ctx->actionBare && actor >= 0 && actor <= 10) {
      QvBattleAtbLoad(w, actor);
      QvBattleAtbRearm(w, actor);
    }
    if (party) {
      if (ctx->emptyArea) {
        // The party tech that found no target: its seat is done with it.
        QvBattleWr8(w, 0xAF23, 1);
        if (seat) {
          const uint32_t a = uint32_t(actor);
          QvBattleWr8(w, 0xB188 + a, 0);
          if (QvBattleRd8(w, 0xB03A + a)) QvBattleCommandClear(ctx, actor);
        }
        QvBattleTechAtbDelay(ctx, ctx->emptyArea);
        QvBattleWr8(w, 0xAF22, 0);
      } else if (ctx->actionTechId > 0) {
        QvBattleTechAtbDelay(ctx, ctx->actionTechId);
      }
    }
    if (!counter) QvBattleCommandClear(ctx, actor);
    QvBattleSeatCommandClear(w, actor);
  }

  const int32_t k = !party && actor >= 3 && actor <= 10 ? actor - 3 : -1;
  if (ctx->scanDeferred == actor + 1 && !status) {
    ctx->scanDeferred = 0;
    QvBattleDmgTableClear(w);
    QvBattleCommandCancelCheck(ctx);
    return QvBattleTurnSettle(ctx, 2, k);
  }
  if (ctx->scanResume && party && !status && !ctx->actionMark && !ctx->actionBare) {
    ctx->scanResume = 0;
    QvBattleDmgTableClear(w);
    return QvBattleTurnSettle(ctx, 2, -1);
  }
  if (k < 0) return 0;
  if (counter) {
    // A counterattack's end: the down sweep may stage a revive, which the
    // caller waits for. The counter slots' states and the AI's waiting flags
    // are not kept yet, so no slot counts as still armed.
    if (QvBattleDownSweep(ctx, 0, 2)) return 1;
  }
  QvBattleAiThinkRelease(ctx, k);
  return 0;
}

void QvBattleDamageSlotStart(QvBattleContext* ctx, int32_t c, int32_t amount, int32_t miss, int32_t kind) {
  if (!ctx) return;
  int32_t x = 0, y = 0;
  QvBattleCmbScreenPos(ctx, c, &x, &y);
  if (c < 0 || c > 10) return;
  QvBattleDmgSlot& s = ctx->dmgSlots[c];
  s.active = 1;
  s.amount = amount;
  s.x = x;
  s.y = y;
  s.age = 0;
  s.miss = miss;
  s.kind = kind;
  const int second = ctx->wram && QvBattleRd8(ctx->wram, 0xA0DC + uint32_t(c)) != 0;
  QvBattleDmgRiseStep(ctx, c, second ? 1 : 0);
}

void QvBattleDamageShow(QvBattleContext* ctx, int32_t group) {
  if (!ctx) return;
  ctx->damageShown = 1;
  if (!ctx->wram || group < 0 || group > 3) return;
  QvWram* w = ctx->wram;
  for (int32_t j = 0; j < 11; j++) {
    const uint32_t e = kDmgTable + 44u * uint32_t(group) + 4u * uint32_t(j);
    const uint8_t kind = QvBattleRd8(w, e + 2);
    if (kind == 0) continue;
    if (kind == kKindMiss) {
      QvBattleDamageSlotStart(ctx, j, 0, 1, kKindMiss);
      ctx->missPopup = 1;
      continue;
    }
    // Kinds other than 1 and 3 rise along the second table.
    if (kind != 1 && kind != 3) QvBattleWr8(w, 0xA0DC + uint32_t(j), 1);
    QvBattleDamageSlotStart(ctx, j, QvBattleRd16(w, e), 0, kind);
  }
}

// The cursor's index moves through the targetable enemies: past 10 it wraps
// to 0 and below 0 to 10, until it falls inside the list. An index the
// cursor left out of range (above 10) wraps at once, and a step that never
// lands leaves the cursor where it was.
int32_t QvBattleTargetCycle(QvWram* w, int32_t step) {
  if (!w) return 0;
  int32_t list[8];
  const int32_t n = QvBattleEnemyTargetList(w, list);
  if (step == 0 || n == 0) return n;
  int32_t b = QvBattleRd8(w, 0x9614);
  for (int32_t tries = 0; tries < 24; tries++) {
    b += step;
    if (b > 10) b = 0;
    if (b < 0) b = 10;
    if (b < n) {
      QvBattleWr8(w, 0x9614, uint32_t(b));
      break;
    }
  }
  return n;
}
