/*
 * Runs the enemies' reactions to being attacked, one enemy at a time, as a small state machine
 * advanced by QvBattleCounterStep. An armed slot is put to the AI by QvBattleCounterCheck, which
 * drops it, readies the counterattack through QvBattleCounterFire, or posts a name box first and
 * leaves the kind and target in the context. A readied slot counts down in counterState and then
 * opens as an enemy turn; a dropped one lets the battle loop go on. The command message of a party
 * tech is separate: it is posted, polled until its dwell ends, and then closes the turn.
 */
#include "battle/counterattacks.h"

#include <cstdio>

#include "battle/atb_gauges.h"
#include "battle/attack_formula.h"
#include "battle/battle_frame.h"
#include "battle/battle_input.h"
#include "battle/battle_msgbox.h"
#include "battle/battle_random.h"
#include "battle/battle_status.h"
#include "battle/battle_trace.h"
#include "battle/battle_vblank.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "battle/command_scheduler.h"
#include "battle/death_effects.h"
#include "battle/end_paths.h"
#include "battle/enemy_ai.h"
#include "battle/enemy_turn.h"
#include "battle/hud_messages.h"
#include "battle/tech_effects.h"
#include "battle/turn_end.h"
#include "data/rom_image.h"
#include "data/rom_view.h"

namespace {

// The enemy AI's script pointer table (bank CC), two bytes per enemy id.
constexpr int32_t kAiScriptTable = 0x0C8B08;
// A script's counter section follows its first 0xFF within this many bytes.
constexpr int32_t kScriptScanLimit = 8192;
// The party draw of a counter stops here; the first seat still in then stands.
constexpr int32_t kDrawLimit = 4096;

void Mark(QvBattleContext* ctx, const char* what, int32_t k) {
  char mark[40];
  snprintf(mark, sizeof mark, "%s id%02X#%d", what, unsigned(QvBattleRd8(ctx->wram, 0xAF02 + uint32_t(k))), k);
  QvBattleTrace(ctx, mark);
}

int AnyArmed(const QvBattleContext* ctx) {
  for (int32_t j = 0; j < 8; j++)
    if (ctx->counterState[j] > 0) return 1;
  return 0;
}

// The armed slot with the smallest target-list position, the lower slot on a tie.
int32_t FirstInOrder(const QvBattleContext* ctx) {
  int32_t best = -1;
  for (int32_t j = 0; j < 8; j++)
    if (ctx->counterState[j] > 0 && (best < 0 || ctx->counterOrder[j] < ctx->counterOrder[best])) best = j;
  return best;
}

// 1 when the AI script of enemy id carries a counter section: the byte after
// its first 0xFF is 0x20.
int ScriptHasCounter(uint8_t id) {
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  if (!rom) return 0;
  // Each entry is a little-endian pointer: id 0x10 reads the two bytes at 0x0C8B28, and a pointer
  // of 0x9ABC there gives file offset 0x0C9ABC.
  const int32_t at = kAiScriptTable + 2 * id;
  if (at + 1 >= len) return 0;
  const int32_t base = int32_t(QvBattleRomBankCC(uint32_t(QvRomByte(rom, len, at)) | uint32_t(QvRomByte(rom, len, at + 1)) << 8));
  for (int32_t i = 0; i < kScriptScanLimit && base + i < len; i++)
    if (QvRomByte(rom, len, base + i) == 0xFF) return base + i + 1 < len && QvRomByte(rom, len, base + i + 1) == 0x20;
  return 0;
}

// Combatants 0 to 2 are the party seats and 3 to 10 the enemies; a 0xFF in the $AEFF table means
// that one is not there.
int TargetGone(const QvWram* w, int32_t t) {
  return t < 0 || t == 0xFF || t > 10 || QvBattleRd8(w, 0xAEFF + uint32_t(t)) == 0xFF;
}

}  // namespace

// Counter step: the earliest armed enemy reacts; a prepared counterattack or
// a counter message counts down to its end.
void QvBattleCounterStep(QvBattleContext* ctx, int32_t early) {
  if (!ctx || !ctx->wram) return;
  for (int32_t k = 0; k < 8; k++) {
    if (ctx->counterState[k] <= 0) continue;
    // The early pass only takes new decisions, so it stops when a message or a readied
    // counterattack is already running.
    if (early && (ctx->counterMsgTimer > 0 || ctx->counterSlot >= 0)) break;
    if (ctx->actionLive) continue;
    // A decision taken in the early pass must not lose a frame to the normal pass of the same
    // frame, so both countdowns skip that frame.
    const int decidedNow = ctx->counterStepFrame == ctx->frame;
    if (ctx->counterMsgTimer <= 0 && ctx->counterSlot < 0) {
      // With slot 0 at order 1 and slot 2 at order 0, slot 2 goes first and slot 0 waits. If slot
      // 2 is dropped, a higher slot can follow in this same pass, a lower one in the next call.
      if (FirstInOrder(ctx) != k) continue;
      if (ctx->counterDelay[k] > 0) {
        // The delay drops in the normal pass alone, so two calls in a frame count as one.
        if (!early) ctx->counterDelay[k]--;
        continue;
      }
      const int32_t r = QvBattleCounterCheck(ctx, k);
      if (r == 2) {
        ctx->counterStepFrame = ctx->frame;
      } else if (r == 1) {
        ctx->counterStepFrame = ctx->frame;
        ctx->counterSlot = k;
        QvBattleLadderWipeMark(ctx);
      } else {
        ctx->counterState[k] = 0;
        // The AI returns to its idle thinking only when the last armed slot is done.
        if (!AnyArmed(ctx)) QvBattleAiThinkIdle(ctx);
        if (!early) QvBattleCounterResume(ctx);
      }
    } else if (ctx->counterSlot == k) {
      if (early || decidedNow) continue;
      // counterState is both the armed flag and the frame count: from 3, the third normal pass
      // after the decision reaches 0 and opens the turn.
      if (--ctx->counterState[k] > 0) continue;
      ctx->counterState[k] = 0;
      QvBattleFrozenRelease(ctx);
      if (QvBattleFxTeardownAfterCounter(ctx))
        ctx->counterState[k] = 1;  // the counterattack opens once the effect is down
      else
        QvBattleEnemyTurnOpen(ctx, k + 3, 1);
    } else if (ctx->counterMsgTimer > 0 && ctx->counterMsgSlot == k) {
      if (decidedNow) continue;
      // The box step and the timer run together: the 11 frames of the name box cover its steps 0
      // to 10, so the box has started its dwell when the timer ends.
      if (QvBattleMsgBoxStepActive(ctx)) QvBattleMsgBoxStep(ctx);
      if (--ctx->counterMsgTimer > 0) continue;
      ctx->counterMsgTimer = 0;
      const int32_t kind = ctx->counterMsgKind;
      ctx->counterMsgKind = 0;
      if (kind) {
        // The counterattack held back by the message is set up now. On success counterState is
        // still above 0 and its countdown starts with the next normal pass; on failure the slot is
        // dropped below.
        if (QvBattleCounterFire(ctx, k, kind, ctx->counterMsgTarget)) {
          ctx->counterSlot = k;
          QvBattleLadderWipeMark(ctx);
          continue;
        }
      } else {
        ctx->enemyMsgEndFrame = ctx->frame;
      }
      ctx->counterState[k] = 0;
      if (!AnyArmed(ctx)) QvBattleAiThinkIdle(ctx);
      QvBattleCounterResume(ctx);
    }
  }
}

// The counter of slot k: the AI's counter blocks decide; a message may come first.
int32_t QvBattleCounterCheck(QvBattleContext* ctx, int32_t k) {
  if (!ctx || !ctx->wram || k < 0 || k > 7) return 0;
  QvWram* w = ctx->wram;
  const int32_t c = k + 3;
  if (QvBattleRd8(w, 0xAF02 + uint32_t(k)) == 0xFF) {
    // An enemy that left answers only from a script with a counter section.
    const uint8_t id = QvBattleRd8(w, 0xAF0D + uint32_t(k));
    if (!ScriptHasCounter(id)) return 0;
    // $AF02 gets the id back from $AF0D, so the enemy counts as present again while its counter
    // runs.
    QvBattleWr8(w, 0xAF02 + uint32_t(k), id);
  }
  if (QvBattleRd8(w, QvBattleCmbOffset(c) + 0x1E) & 0x8F) return 0;

  const int32_t saved = ctx->aiMsgId;
  // Cleared first so that an id found after the AI call comes from this counter. The saved id
  // returns only when the enemy neither reacts nor posts a message.
  ctx->aiMsgId = 0;
  int32_t target = -1;
  const int32_t kind = QvBattleAiCounter(ctx, ctx->counterOrder[k], c, ctx->counterAttacker[k], &target);
  const int32_t id = ctx->aiMsgId;
  int32_t frames = 0;
  const char* mark = nullptr;
  if (kind) {
    // Only the tech kinds 2 and 64 wait for a message; other kinds, or a tech without one, are set
    // up at once.
    if (!id || (kind != 2 && kind != 64)) return QvBattleCounterFire(ctx, k, kind, target) ? 1 : 0;
    ctx->aiMsgId = 0;
    frames = QvBattleNameBoxPost(ctx, id);
    // No frames means this message was the last one shown, so there is nothing to wait for.
    if (frames <= 0) return QvBattleCounterFire(ctx, k, kind, target) ? 1 : 0;
    ctx->counterMsgKind = kind;
    mark = "counter-box";
  } else {
    if (id) {
      ctx->aiMsgId = 0;
      frames = QvBattleNameBoxPost(ctx, id);
    }
    if (frames <= 0) {
      ctx->aiMsgId = saved;
      QvBattleDownSweep(ctx, 3, 0);
      Mark(ctx, "counter-nofire", k);
      return 0;
    }
    // Kind 0 tells the step that the message stands alone and no counterattack follows it.
    ctx->counterMsgKind = 0;
    mark = "counter-msg";
  }
  ctx->counterMsgTimer = frames;
  ctx->counterMsgTarget = target;
  ctx->counterMsgSlot = k;
  Mark(ctx, mark, k);
  return 2;
}

// The counterattack of slot k is set up on the AI's target list.
int32_t QvBattleCounterFire(QvBattleContext* ctx, int32_t k, int32_t kind, int32_t target) {
  if (!ctx || !ctx->wram || k < 0 || k > 7) return 0;
  QvWram* w = ctx->wram;
  const int32_t c = k + 3;
  const int32_t tech = kind == 2 || kind == 64;
  // Kind 64 takes the AI's target as it is, without the presence check or a redraw.
  if (kind == 64) {
    ctx->aiTargetCount = 1;
    ctx->aiTargets[0] = target;
  } else if (TargetGone(w, target)) {
    int anySeat = 0;
    for (uint32_t s = 0; s < 3; s++) anySeat |= QvBattleRd8(w, 0xAEFF + s) != 0xFF;
    // A missing enemy target ends the counter. Any other unusable target is redrawn among the
    // party, provided one seat is still in.
    if ((target >= 3 && target <= 10) || !anySeat) {
      Mark(ctx, "counter-tgtgone", k);
      return 0;
    }
    int32_t len = 0;
    const uint8_t* rom = QvRomImageGet(&len);
    target = -1;
    for (int32_t d = 0; d < kDrawLimit && target < 0; d++) {
      // Draws 0 to 15 give seat 0, 16 to 31 seat 1 and 32 to 47 seat 2; a draw of 20 is seat 1. A
      // draw that hits an absent seat is repeated.
      const int32_t s = QvBattleRand(w, rom, len, 47) / 16;
      if (s >= 0 && s < 3 && QvBattleRd8(w, 0xAEFF + uint32_t(s)) != 0xFF) target = s;
    }
    for (int32_t s = 0; s < 3 && target < 0; s++)
      if (QvBattleRd8(w, 0xAEFF + uint32_t(s)) != 0xFF) target = s;
  }
  // The results of the previous action are cleared before the new ones are worked out.
  ctx->criticalHit = ctx->criticalAnim = ctx->attackMissed = 0;
  ctx->actionTechId = ctx->actionItemId = 0;
  if (kind == 64) {
    ctx->actionAmount = 0;
    ctx->targetCount = 1;
    ctx->targets[0] = target;
    ctx->targetDamage[0] = 0;
    ctx->targetHit[0] = 0;
  } else {
    QvBattleActionHeadCopy(ctx);
    QvBattleWr8(w, 0xAEE3, tech ? 2 : 1);
    QvBattleDmgTableClear(w);
    int32_t list[8];
    // A count outside 1 to 8 is taken as 1, which keeps the copy within list.
    const int32_t n = ctx->aiTargetCount >= 1 && ctx->aiTargetCount <= 8 ? ctx->aiTargetCount : 1;
    for (int32_t i = 0; i < n; i++) list[i] = ctx->aiTargets[i];
    // The first entry may have been redrawn above, so it replaces the AI's own.
    list[0] = target;
    QvBattleEnemyFx(ctx, c, n, list);
  }
  ctx->counterTech = tech;
  ctx->counterTarget = target;
  return 1;
}

// The loop steps on once nothing holds it.
void QvBattleCounterResume(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  // Any of these holds leaves the loop untouched; the tick is cleared only when the step really
  // follows.
  if (QvBattleReactBusy(ctx) || QvBattleRd8(ctx->wram, 0xA013)) return;
  if (QvBattleBusy(ctx) || ctx->dispatchWait > 0) return;
  ctx->liveTick = 0;
  QvBattleWr8(ctx->wram, 0x00E5, 0);
  QvBattleLoopStep(ctx);
}

// CD/0295: the enemy's name box.
int32_t QvBattleNameBoxPost(QvBattleContext* ctx, int32_t id) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  // This counter goes up even when the id is refused below as already shown.
  QvBattleWr8(w, 0xCD1D, QvBattleRd8(w, 0xCD1D) + 1u);
  QvBattleWr8(w, 0x020D, 0xC9);
  QvBattleWr8(w, 0x020E, 0xCB);
  QvBattleWr8(w, 0x020F, 0xCC);
  if (id == QvBattleRd8(w, 0xCE17)) return 0;
  // The id waits in $CE18 and reaches $CE17 only at the box's last step, so until then the same id
  // can be posted again.
  QvBattleWr8(w, 0xCE18, uint8_t(id));
  QvBattleWr8(w, 0x020C, uint8_t(id));
  QvBattleWr8(w, 0xCCED, 0);
  QvBattleWr8(w, 0x02A1, 0);
  // The three bytes form the little-endian address 7E:B400, the area cleared below before the text
  // is rendered.
  QvBattleWr8(w, 0x0210, 0x00);
  QvBattleWr8(w, 0x0211, 0xB4);
  QvBattleWr8(w, 0x0212, 0x7E);
  QvBattleWr8(w, 0x0214, 0);
  QvBattleFill(w, 0xB400, 0x400, 0);
  QvBattleHudMsgRender(ctx);
  QvBattleHudMsgPost(ctx, 64);
  ctx->msgBoxStep = 0;
  if (QvBattleTraceOn()) printf("namebox f%d post id=%02X (CD/0295, CC:CBC9)\n", ctx->frame, unsigned(id & 0xFF));
  return 11;
}

int32_t QvBattleMsgBoxStepActive(const QvBattleContext* ctx) { return ctx && ctx->msgBoxStep >= 0; }

// The name box opens at its second step and starts its dwell at the eleventh.
void QvBattleMsgBoxStep(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || ctx->msgBoxStep < 0) return;
  QvWram* w = ctx->wram;
  const int32_t step = ctx->msgBoxStep;
  if (step == 1) {
    QvBattleWr8(w, 0xCA24, QvBattleRd8(w, 0xCA24) + 1u);
    QvBattleWr8(w, 0xCCEC, 16);
  }
  if (step >= 3) QvBattleFrozenRelease(ctx);
  if (step == 10) {
    int32_t len = 0;
    const uint8_t* rom = QvRomImageGet(&len);
    // Bits 3 to 5 of $2991 pick one of eight speeds: 0x1A gives entry 3. Without the ROM byte the
    // default dwell is used.
    const int32_t at = kQvBattleMsgSpeedTable + ((QvBattleRd8(w, 0x2991) >> 3) & 7);
    QvBattleWr8(w, 0xCCEB, rom && at < len ? QvRomByte(rom, len, at) : uint8_t(kQvBattleMsgDwellDefault));
    QvBattleWr8(w, 0xCCED, QvBattleRd8(w, 0xCCED) + 1u);
    QvBattleWr8(w, 0xCE17, QvBattleRd8(w, 0xCE18));
    ctx->msgBoxStep = -1;
    return;
  }
  ctx->msgBoxStep = step + 1;
}

// C1/BC21: a closing party tech shows its command message first.
int32_t QvBattleCmdMsgDue(const QvBattleContext* ctx, int32_t party) {
  if (!ctx || !ctx->wram || !party) return 0;
  if (ctx->statusAction || ctx->counterAction || ctx->actionTechId <= 0) return 0;
  if (ctx->emptyArea || ctx->actionMark || ctx->actionBare) return 0;
  const uint8_t kind = QvBattleRd8(ctx->wram, 0xB3BF);
  // Values 0 and 0x80 to 0xFE show no message.
  return (kind >= 1 && kind <= 127) || kind == 0xFF;
}

void QvBattleCmdMsgPost(QvBattleContext* ctx, int32_t actor) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const uint8_t kind = QvBattleRd8(w, 0xB3BF);
  // Below 0x80 the item message 3 is shown, otherwise message 13; the flag is kept for the end of
  // the message.
  ctx->cmdMsgItem = kind < 0x80;
  QvBattleMsgShow(ctx, ctx->cmdMsgItem ? 3 : 13);
  ctx->cmdMsgStep = 0;
  ctx->cmdMsgDwell = -1;
  ctx->cmdMsgCloseAt = -1;
  ctx->cmdMsgActor = actor;
  if (QvBattleTraceOn())
    printf("cmdmsg f%d post id=%02X B3BF=%02X item=%02X (C1/BC21 -> CD/0021)\n", ctx->frame,
           unsigned(QvBattleRd8(w, 0x020C)), unsigned(kind), unsigned(QvBattleRd8(w, 0x0006)));
}

int32_t QvBattleCmdMsgDone(QvBattleContext* ctx, int32_t fast) {
  if (!ctx || !ctx->wram || ctx->cmdMsgStep < 0) return 1;
  QvWram* w = ctx->wram;
  // Returns 0 while the message dwells, so the caller has to ask again; the turn closes only after
  // this.
  if (!QvBattleMsgDwell(ctx, &ctx->cmdMsgDwell, &ctx->cmdMsgCloseAt, fast)) return 0;
  ctx->cmdMsgStep = -1;
  if (ctx->cmdMsgItem) {
    const uint8_t seat = QvBattleRd8(w, 0xB18B);
    if (seat < 3) QvBattleWr8(w, 0xA0B5 + seat, 1);
  }
  // The actor is set just for arming the hit reactions and goes back to none before the turn ends,
  // which gets the actor as an argument.
  ctx->actor = ctx->cmdMsgActor;
  const int32_t n = ctx->cmdMsgTargetCount < 0 ? 0 : ctx->cmdMsgTargetCount > 8 ? 8 : ctx->cmdMsgTargetCount;
  QvBattleHitReactArm(ctx, n, ctx->cmdMsgTargets);
  ctx->actor = -1;
  // The damage table is cleared only when QvBattleTurnEnd returns 0.
  if (QvBattleTurnEnd(ctx, ctx->cmdMsgActor, 1, 0, 0) == 0) QvBattleDmgTableClear(w);
  ctx->cmdMsgActor = -1;
  if (QvBattleTraceOn()) printf("cmdmsg f%d done\n", ctx->frame);
  return 1;
}
