// The movement tick that carries each running segment along in eight phases,
// the enemies attached to an anchor, the enemy's pending action once its
// approach is over, and the release of the enemies' think.
#include <cstdio>

#include "battle/action_runner.h"
#include "battle/action_walks.h"
#include "battle/asc_arm.h"
#include "battle/atb_gauges.h"
#include "battle/attack_formula.h"
#include "battle/battle_geometry.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/bg_swap_queue.h"
#include "battle/combatant_movement.h"
#include "battle/command_scheduler.h"
#include "battle/death_effects.h"
#include "battle/effect_staging.h"
#include "battle/enemy_ai.h"
#include "battle/pose_ladders.h"
#include "battle/render_snapshot.h"
#include "battle/screen_bits.h"
#include "battle/tech_effects.h"
#include "data/table_registry.h"
#include "field/wram.h"

namespace {

// A combatant that stands: in the turn list ($AEFF + c, as the enemy turn
// takes its target), with bit 7 of its record's byte 29 clear.
int Stands(const QvWram* w, int32_t c) {
  // The range test comes first, so the cleared target -1 answers 0 without a read.
  return c >= 0 && c <= 10 && QvBattleRd8(w, 0xAEFF + uint32_t(c)) != 0xFF &&
         !(QvBattleRd8(w, QvBattleCmbOffset(c) + 29) & 0x80);
}

// The actor -1 is what closes the action, since Begin and Arrive both demand a c of 0 or more that
// equals it. The header, the op and the target list are left alone, so Arrive can still read the
// op after this call.
void PendingClear(QvBattleContext* ctx) {
  ctx->enemyPendingActor = -1;
  ctx->enemyPendingTarget = -1;
  ctx->enemyPendingTech = 0;
  ctx->enemyPendingBegun = 0;
}

}  // namespace

void QvBattleMoveTick(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // Either flag stops the tick before a counter moves, so a running segment later resumes exactly
  // where it stood.
  if (QvBattleRd8(w, 0xA013) || QvBattleRd8(w, 0xA0FD)) return;
  for (uint32_t j = 0; j < 8; j++) {
    if (!QvBattleRd8(w, 0x98A7 + j)) continue;
    // Counts down to the slot's next step: with 2 at $9742 + j it moves on every second tick. A
    // counter found at 0 wraps to 255 and takes 256 ticks to run out.
    const uint8_t cadence = uint8_t(QvBattleRd8(w, 0x9819 + j) - 1);
    QvBattleWr8(w, 0x9819 + j, cadence);
    if (cadence != 0) continue;
    QvBattleWr8(w, 0x9819 + j, QvBattleRd8(w, 0x9742 + j));
    // A sum above 7 ends the segment, but p keeps its value for this tick's position. From 6 with
    // an increment of 2, p is 8: the flag and the stored progress go to 0, and the body is still
    // placed for the full 8.
    const uint8_t p = uint8_t(QvBattleRd8(w, 0x9737 + j) + QvBattleRd8(w, 0x98C2 + j));
    if (p > 7) {
      QvBattleWr8(w, 0x98A7 + j, 0);
      QvBattleWr8(w, 0x9737 + j, 0);
    } else {
      QvBattleWr8(w, 0x9737 + j, p);
    }
    const uint8_t bearing = QvBattleRd8(w, 0x9786 + j);
    const int32_t dy = QvBattleSignByte(QvBattleSinScale(bearing, p));
    // A quarter turn added to the bearing makes the sine a cosine; the byte wraps, so 200 + 64
    // becomes 8.
    const int32_t dx = QvBattleSignByte(QvBattleSinScale(uint8_t(bearing + 64), p));
    const uint32_t c = j + 3;
    // The position is worked out from the segment's start at $98AF and $98B7, not from the last
    // position, so rounding does not add up over the steps.
    QvBattleWr8(w, 0x1D0C + c, uint8_t(QvBattleRd8(w, 0x98AF + j) + dx));
    QvBattleWr8(w, 0x1D23 + c, uint8_t(QvBattleRd8(w, 0x98B7 + j) + dy));
    if (QvBattleMoveTraceOn()) {
      const uint8_t t = QvBattleRd8(w, 0x9752 + j);
      const int tx = t <= 10 ? QvBattleRd8(w, 0x1D0C + t) : -1, ty = t <= 10 ? QvBattleRd8(w, 0x1D23 + t) : -1;
      fprintf(stderr, "battlemove f%d slot%u cmb%u mode%d ph%d live=(%d,%d) tgt=(%d,%d)\n", ctx->frame, j, c,
              QvBattleRd8(w, 0x974A + j), p, QvBattleRd8(w, 0x1D0C + c), QvBattleRd8(w, 0x1D23 + c), tx, ty);
    }
  }
}

// The enemies attached to the anchor keep their offsets from it; one whose
// position the picture pinned this frame moves in the picture's copy.
void QvBattleAttachedPlace(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (!QvBattleRd8(w, 0xAA63)) return;
  const int32_t anchor = (QvBattleRd8(w, 0xA002) & 7) + 3;
  // For k from 3 to 10 the X offsets lie at $AA64-$AA6B and the Y offsets at $AA6C-$AA73. The
  // anchor goes through the loop as well, and enemies with a lower k are placed after it.
  for (int32_t k = 10; k >= 3; k--) {
    if (!QvBattleCmbPresent(w, k)) continue;
    const uint8_t x = uint8_t(QvBattleCmbX(ctx, anchor) + QvBattleRd8(w, 0xAA61 + uint32_t(k)));
    const uint8_t y = uint8_t(QvBattleCmbY(ctx, anchor) + QvBattleRd8(w, 0xAA69 + uint32_t(k)));
    if (QvBattleSnapPinnedSet(ctx, k, x, y)) continue;
    QvBattleWr8(w, 0x1D0C + uint32_t(k), x);
    QvBattleWr8(w, 0x1D23 + uint32_t(k), y);
  }
}

void QvBattleEnemyActionBegin(QvBattleContext* ctx, int32_t c) {
  if (!ctx || !ctx->wram || c < 0 || c > 10) return;
  // The begun flag keeps the effects from being worked out twice when this is called before the
  // arrival and again by it.
  if (c != ctx->enemyPendingActor || ctx->enemyPendingBegun) return;
  QvWram* w = ctx->wram;
  const int32_t t = ctx->enemyPendingTarget;
  if (Stands(w, t)) {
    ctx->enemyPendingBegun = 1;
    ctx->criticalHit = ctx->criticalAnim = 0;
    QvBattleWr8(w, 0xAEE3, ctx->enemyPendingTech ? 2 : 1);
    QvBattleDmgTableClear(w);
    const int32_t n = ctx->enemyPendingCount >= 1 && ctx->enemyPendingCount <= 8 ? ctx->enemyPendingCount : 1;
    int32_t list[8];
    for (int32_t i = 0; i < n; i++) list[i] = ctx->enemyPendingTargets[i];
    // The target just checked takes the first place whatever the stored list holds. A count
    // outside 1-8 has already fallen back to this one target.
    list[0] = t;
    QvBattleEnemyFx(ctx, c, n, list);
    return;
  }
  // The target fell while the enemy walked up: the action is given up.
  PendingClear(ctx);
  QvBattleAtbLoad(w, c);
  QvBattleAtbRearm(w, c);
  // The think runs with the pending action cleared and the gauge rearmed. Combatant 5 is slot 2; a
  // party seat has no slot.
  if (c >= 3) QvBattleAiThinkRelease(ctx, c - 3);
}

void QvBattleEnemyArrive(QvBattleContext* ctx, int32_t c) {
  if (!ctx || !ctx->wram || c < 0 || c > 10 || c != ctx->enemyPendingActor) return;
  QvWram* w = ctx->wram;
  if (!ctx->enemyPendingBegun && !ctx->enemyPendingHeader) QvBattleEnemyActionBegin(ctx, c);
  // Begin may have given the action up and cleared the actor, and then nothing must open.
  if (c != ctx->enemyPendingActor) return;
  const int32_t t = ctx->enemyPendingTarget;
  const int32_t tech = ctx->enemyPendingTech;
  const int32_t header = ctx->enemyPendingHeader;
  PendingClear(ctx);
  ctx->enemyPendingHeader = 0;
  // A header action skipped Begin, so no effects were worked out for it: the result fields are
  // zeroed here and its one target is set.
  if (header) {
    ctx->criticalHit = ctx->criticalAnim = 0;
    ctx->attackMissed = 0;
    ctx->actionAmount = 0;
    ctx->targetCount = 1;
    ctx->targets[0] = t;
    ctx->targetDamage[0] = 0;
  }
  ctx->actionTechId = ctx->actionItemId = 0;
  QvBattleActionOpen(ctx);
  QvBattleWr8(w, 0xAEE3, header ? uint32_t(ctx->enemyPendingOp) : tech ? 2u : 1u);
  ctx->actionLive = 1;
  ctx->actor = c;
  ctx->target = t;
  // An enemy's plain attack turns it towards the target from where both stand now, at the end of
  // the approach.
  if (c >= 3 && !tech && t >= 0 && t <= 10) {
    const uint8_t f = qvBattleFaceTab[QvBattleBearing(QvBattleRd8(w, 0x1D0C + uint32_t(c)), QvBattleRd8(w, 0x1D23 + uint32_t(c)),
                                                      QvBattleRd8(w, 0x1D0C + uint32_t(t)), QvBattleRd8(w, 0x1D23 + uint32_t(t)))];
    ctx->cmbFacing[c] = f;
    QvBattleWr8(w, 0x96DB + uint32_t(c), f);
  }
  QvBattleActionWalkSetup(ctx);
  ctx->actionStart = ctx->frame;
  ctx->weaponSfxState = ctx->damageShown = ctx->critFlash2Done = 0;
  ctx->strikeDone = ctx->damageShowOff = 0;
  ctx->actionSpan = QvAscActionArm(ctx, c, tech);
  QvBfxActionHeaderLoad(ctx);
  // This flag also halts QvBattleMoveTick while the action runs.
  QvBattleWr8(w, 0xA013, 1);
  QvBattleTargetSeed(w);
  QvBattleTrace(ctx, "enemy-arrive");
}

void QvBattleAiThinkRelease(QvBattleContext* ctx, int32_t slot) {
  if (!ctx || !ctx->wram || slot < 0 || slot > 7) return;
  if (ctx->aiSlotWaiting[slot]) {
    // Cleared before the step, so that a wait set during the step is kept.
    ctx->aiSlotWaiting[slot] = 0;
    QvBattleAiState st = QvBattleAiStateMake(ctx);
    QvBattleAiStep(&st, slot);
  }
  if (!QvBattleAiThinkHeld(ctx)) QvBattleAiThinkIdle(ctx);
}

int32_t QvBattleAiThinkHeld(const QvBattleContext* ctx) {
  if (!ctx) return 0;
  if (QvBattleEarlyDeathHolds()) return 1;
  for (int32_t k = 0; k < 8; k++)
    if (ctx->counterState[k] > 0) return 1;
  return 0;
}

void QvBattleAiThinkIdle(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (!QvBattleAiThinkHeld(ctx)) {
    for (int32_t k = 0; k < 8; k++) {
      if (!ctx->deathSpecial[k]) continue;
      // A death routine runs first; the death step calls again.
      ctx->aiThinkBusy = 1;
      return;
    }
  }
  ctx->aiThinkBusy = 0;
  QvBfxStateReset();
  if (!QvBattleRd8(w, 0x0024)) QvBattleAiDecidePass(ctx);
  // Both eleven-byte lists are emptied after the decision pass, so that nothing it left there
  // stays.
  QvBattleFill(w, 0xAD8E, 11, 0xFF);
  QvBattleFill(w, 0xAECC, 11, 0xFF);
}

int32_t QvBattleAiThinkBusy(const QvBattleContext* ctx) { return ctx && ctx->aiThinkBusy ? 1 : 0; }
