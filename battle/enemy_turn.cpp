/*
 * Opens one combatant's turn, from choosing a target to marking the action live. A normal enemy
 * turn asks the AI for a target, then either ends early, is parked as the single pending action,
 * or opens at once. Party attacks and prepared counterattacks skip the AI and the parking. All
 * paths share the battle context and work RAM, where $A013 marks an open action and makes the idle
 * check refuse another turn.
 */
#include "battle/enemy_turn.h"

#include <cstdio>

#include "battle/action_runner.h"
#include "battle/ai_areas.h"
#include "battle/asc_arm.h"
#include "battle/atb_gauges.h"
#include "battle/attack_formula.h"
#include "battle/battle_frame.h"
#include "battle/battle_geometry.h"
#include "battle/battle_input.h"
#include "battle/battle_random.h"
#include "battle/battle_status.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/action_walks.h"
#include "battle/combatant_movement.h"
#include "battle/combatant_records.h"
#include "battle/command_scheduler.h"
#include "battle/counterattacks.h"
#include "battle/death_effects.h"
#include "battle/effect_staging.h"
#include "battle/enemy_ai.h"
#include "battle/enemy_deaths.h"
#include "battle/pose_ladders.h"
#include "battle/screen_bits.h"
#include "battle/tech_effects.h"
#include "data/rom_image.h"
#include "field/wram.h"

namespace {

// The party draw stops here; the first seat still in then stands.
constexpr int32_t kDrawLimit = 4096;

void Mark(QvBattleContext* ctx, const char* what, int32_t k) {
  char mark[40];
  snprintf(mark, sizeof mark, "%s id%02X#%d", what, unsigned(QvBattleRd8(ctx->wram, 0xAF02 + uint32_t(k))), k);
  QvBattleTrace(ctx, mark);
}

// 0xFF in the $AEFF table means out. Enemies follow the three seats there, so slot k is at $AF02 +
// k.
int SeatOut(const QvWram* w, int32_t s) { return QvBattleRd8(w, 0xAEFF + uint32_t(s)) == 0xFF; }

// A party member drawn at random (0-47 / 16) until one still in comes up; -1
// when all three are out.
int32_t DrawSeat(QvWram* w) {
  // Tested before drawing, so no random numbers are spent when nobody can be picked.
  if (SeatOut(w, 0) && SeatOut(w, 1) && SeatOut(w, 2)) return -1;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  for (int32_t d = 0; d < kDrawLimit; d++) {
    // Draws 0-15 give seat 0, 16-31 seat 1 and 32-47 seat 2. A seat that is out causes a new draw,
    // which moves the random sequence on again.
    const int32_t s = QvBattleRand(w, rom, len, 47) / 16;
    if (s >= 0 && s < 3 && !SeatOut(w, s)) return s;
  }
  for (int32_t s = 0; s < 3; s++)
    if (!SeatOut(w, s)) return s;
  return -1;
}

// Ends an enemy's turn without an action: its gauge starts over and the AI slot k is released to
// think again.
void Reload(QvBattleContext* ctx, int32_t c, int32_t k) {
  QvBattleAtbLoad(ctx->wram, c);
  QvBattleAtbRearm(ctx->wram, c);
  QvBattleAiThinkRelease(ctx, k);
}

// The seat is removed first, so the search for the next open seat sees the list without it. $95D5
// holds 0xFF when no seat is open.
void SeatOffReady(QvBattleContext* ctx, int32_t seat) {
  QvWram* w = ctx->wram;
  QvBattleReadyRemove(w, seat);
  const int32_t open = QvBattleReadyOpenSeat(w);
  QvBattleWr8(w, 0x95D5, open >= 0 ? uint32_t(open) : 0xFFu);
}

}  // namespace

// C1/8D90 and its callers: the turn of combatant c.
void QvBattleEnemyTurnOpen(QvBattleContext* ctx, int32_t c, int32_t counter) {
  if (!ctx || !ctx->wram || c < 0 || c > 10) return;
  QvWram* w = ctx->wram;
  const int party = c < 3;
  const int32_t k = c - 3;
  if (counter && party) return;
  int32_t t = -1;
  int32_t tech = 0;

  // 1. Target and kind.
  if (party) {
    t = QvBattleEnemyTargetCur(w);
  } else if (counter) {
    // A counterattack opens only for the slot that prepared it. Setting counterSlot to -1 uses it
    // up, so it cannot open twice.
    if (ctx->counterSlot != k) return;
    t = ctx->counterTarget;
    tech = ctx->counterTech;
    ctx->counterSlot = -1;
    ctx->counterAction = 1;
  } else {
    const int32_t r = QvBattleAiTurn(ctx, k, &t);
    // Result 0 means no action. If a message box goes up, the gauge is not reloaded here; the
    // slot's message timer is left running instead.
    if (r == 0) {
      if (ctx->aiMsgId) {
        const int32_t frames = QvBattleNameBoxPost(ctx, ctx->aiMsgId);
        ctx->aiMsgId = 0;
        if (frames >= 1) {
          ctx->enemyMsgTimer[k] = frames;
          Mark(ctx, "enemy-message", k);
          return;
        }
      }
      Reload(ctx, c, k);
      Mark(ctx, QvBattleRd8(w, 0xAEE3) == 15 ? "enemy-message" : "enemy-noop", k);
      return;
    }
    // Results 2 and 64 are both techs, but 64 also skips the target check below and keeps t as the
    // AI gave it.
    tech = r == 2 || r == 64;
    if (r != 64) {
      if (t >= 0 && t <= 10 && t != 0xFF && QvBattleRd8(w, 0xAEFF + uint32_t(t)) != 0xFF) {
        // The target stands.
      } else if (t >= 3 && t <= 10) {
        // The target is an enemy already out, so the turn is given up, not redirected.
        // enemyMsgThen sets this message apart from a plain one.
        if (ctx->aiMsgId) {
          const int32_t frames = QvBattleNameBoxPost(ctx, ctx->aiMsgId);
          ctx->aiMsgId = 0;
          if (frames >= 1) {
            ctx->enemyMsgThen[k] = 1;
            ctx->enemyMsgTimer[k] = frames;
            Mark(ctx, "enemy-tgtgone-box", k);
            return;
          }
        }
        QvBattleActionHeadCopy(ctx);
        QvBattleWr8(w, 0xAECC, QvBattleRd8(w, 0xAD8E));
        QvBattleWr8(w, 0x5E0A + uint32_t(c), 4);
        QvBattleWr8(w, 0xB242 + uint32_t(k), 0xFF);
        Reload(ctx, c, k);
        Mark(ctx, "enemy-tgtgone", k);
        return;
      } else {
        // Reached for a party target that is out, or for no valid target at all. The drawn seat
        // must be in both header bytes before the mask call.
        t = DrawSeat(w);
        if (t < 0) return;  // all three seats are out
        QvBattleWr8(w, 0xAD8E, uint32_t(t));
        QvBattleWr8(w, 0xAECC, uint32_t(t));
        QvBattleTargetMaskFirst(w);
      }
    }
    ctx->enemyActed[k] = 1;
  }

  // 2. No target.
  if (t < 0) {
    // A counterattack leaves the gauges alone here, since it did not come from the combatant's own
    // turn.
    if (party) {
      SeatOffReady(ctx, c);
      QvBattleReadyLeave(ctx, c);
      if (!counter) {
        QvBattleAtbLoad(w, c);
        QvBattleAtbRearm(w, c);
      }
    } else if (!counter) {
      QvBattleAtbLoad(w, c);
      QvBattleAtbRearm(w, c);
    }
    return;
  }

  // 3. The first enemy waiting for its approach becomes the pending action.
  if (!party && !counter && ctx->enemyPendingActor < 0) {
    ctx->enemyPendingActor = c;
    ctx->enemyPendingTarget = t;
    ctx->enemyPendingTech = tech;
    ctx->enemyPendingCount = ctx->aiTargetCount >= 1 && ctx->aiTargetCount <= 8 ? ctx->aiTargetCount : 1;
    for (int32_t i = 0; i < 8; i++) ctx->enemyPendingTargets[i] = i < ctx->enemyPendingCount ? ctx->aiTargets[i] : -1;
    // The random draw above may have replaced the AI's first choice, so entry 0 is set from t.
    ctx->enemyPendingTargets[0] = t;
    ctx->enemyPendingHeader = ctx->aiHeaderStarted;
    ctx->enemyPendingBegun = 0;
    ctx->enemyPendingOp = QvBattleRd8(w, 0xAEE3);
    // The wait starts at 2 and grows by the name box's frames for a tech: a 30-frame box gives 32.
    // Without a tech the message is dropped.
    ctx->enemyApproach[k] = 2;
    if (ctx->aiMsgId) {
      if (tech) {
        const int32_t frames = QvBattleNameBoxPost(ctx, ctx->aiMsgId);
        if (frames > 0) ctx->enemyApproach[k] += frames;
      }
      ctx->aiMsgId = 0;
    }
    // Begins early only when no box lengthened the wait and no action is live; otherwise
    // enemyPendingBegun stays 0. A header the AI already started is not begun again.
    if (ctx->enemyApproach[k] == 2 && !ctx->actionLive) {
      if (ctx->enemyPendingHeader) {
        ctx->enemyPendingBegun = 1;
      } else {
        QvBattleActionHeadCopy(ctx);
        QvBattleEnemyActionBegin(ctx, c);
      }
      QvBattleLadderWipeMark(ctx);
    }
    QvBattleTrace(ctx, "enemy-think");
    return;
  }

  // 4. The action opens at once.
  if (!counter) ctx->criticalHit = ctx->criticalAnim = ctx->attackMissed = 0;

  // 5.
  QvBattleActionOpen(ctx);

  if (counter) {
    // 6. The counterattack's effects were set up when it fired.
    ctx->target = t;
  } else {
    // 7.
    ctx->actionTechId = ctx->actionItemId = 0;
    if (party) {
      QvBattleWr16(w, 0xAE97, 0xFFFF);
      QvBattleDmgTableClear(w);
      QvBattleWr8(w, 0xAE92, 1);
      QvBattleWr16(w, 0xAE99, 0);
      // The attack run receives the target by address and may change it, so t is read back before
      // the target list and damage table are filled.
      int32_t target = t;
      const int32_t amount = QvBattleAttackRun(ctx, c, &target);
      t = target;
      ctx->targets[0] = t;
      ctx->actionAmount = ctx->targetDamage[0] = amount;
      ctx->targetCount = 1;
      ctx->targetHit[0] = 1;
      QvBattleDmgTableFill(ctx);
    } else {
      // Must come before QvBattleEnemyFx, which picks its record table by whether this byte is 2.
      QvBattleWr8(w, 0xAEE3, tech ? 2 : 1);
      QvBattleDmgTableClear(w);
      const int32_t list[1] = {t};
      QvBattleEnemyFx(ctx, c, 1, list);
    }
    ctx->target = t;
  }
  ctx->actionLive = 1;
  ctx->actor = c;
  ctx->actionIsTech = tech;

  // 8. An enemy attacking in place turns toward its target.
  if (!party && !tech && t >= 0 && t <= 10 && (QvBattleRd8(w, 0x98A4 + uint32_t(c)) == 0 || counter)) {
    const uint8_t f = QvBattleFacingFromPoints(QvBattleRd8(w, 0x1D0C + uint32_t(c)), QvBattleRd8(w, 0x1D23 + uint32_t(c)),
                                               QvBattleRd8(w, 0x1D0C + uint32_t(t)), QvBattleRd8(w, 0x1D23 + uint32_t(t)));
    QvBattleWr8(w, 0x96DB + uint32_t(c), f);
  }

  // 9.
  QvBattleActionWalkSetup(ctx);
  ctx->weaponSfxState = ctx->strikeDone = ctx->damageShown = ctx->critFlash2Done = ctx->damageShowOff = 0;
  ctx->actionStart = ctx->frame;
  ctx->actionSpan = QvAscActionArm(ctx, c, tech);
  QvBfxActionHeaderLoad(ctx);
  if (party) SeatOffReady(ctx, c);
  ctx->liveLatch = 0;
  // From here QvBattleIdleCheck returns 0 until this byte is cleared again.
  QvBattleWr8(w, 0xA013, 1);
  QvBattleTargetSeed(w);
}

int32_t QvBattleIdleCheck(QvBattleContext* ctx, int32_t held) {
  if (!ctx || !ctx->wram) return 0;
  // Turns may open only on even ticks: 6 passes, 7 does not, and a negative tick is refused.
  if (ctx->victoryFrames != 0 || ctx->liveTick < 0 || (ctx->liveTick & 1)) return 0;
  if (QvBattleRd8(ctx->wram, 0xA013) || held || QvBattleDissolveHold(ctx)) return 0;
  if (ctx->pcActPending || ctx->demoBattle) return 0;
  if (ctx->statusOpenFrame >= 0 || ctx->lifelineSeat >= 0) return 0;
  // One approach or message still running in any slot holds back every enemy.
  for (int32_t k = 0; k < 8; k++)
    if (ctx->enemyApproach[k] > 0 || ctx->enemyMsgTimer[k] > 0) return 0;
  if (ctx->dispatchWait > 0) return 0;
  return QvBattleReactBusy(ctx) ? 0 : 1;
}

// Judges by the seat's own bytes, not by the $AEFF table that DrawSeat uses.
int32_t QvBattleFirstStandingSeat(const QvWram* w) {
  if (!w) return -1;
  for (int32_t s = 0; s < 3; s++)
    if (!(QvBattleRd8(w, 0x2980 + uint32_t(s)) & 0x80) && !(QvBattleRd8(w, QvBattleCmbOffset(s) + 0x1D) & 0x80))
      return s;
  return -1;
}
