// The action runner: every battle frame it ages the damage numbers and the
// flash timers and, while an action is live, moves it along its own clock
// rel = frame - actionStart: the effect staging, the script, the weapon
// sounds, the strike, the damage numbers and the close.
#include "battle/action_runner.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/env_switch.h"
#include "battle/action_walks.h"
#include "battle/asc_arm.h"
#include "battle/asc_run.h"
#include "battle/attack_formula.h"
#include "battle/battle_sound.h"
#include "battle/battle_status.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/command_scheduler.h"
#include "battle/counterattacks.h"
#include "battle/death_effects.h"
#include "battle/effect_staging.h"
#include "battle/enemy_deaths.h"
#include "battle/host_ops.h"
#include "battle/pose_ladders.h"
#include "battle/screen_bits.h"
#include "battle/tech_effects.h"
#include "battle/turn_end.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "data/table_registry.h"

namespace {

// Marks a moment that has no frame yet; frame tests against it stay false until the walk supplies
// a real one.
constexpr int32_t kNever = INT32_MAX;
// Stands in for the span while a script runs. It holds off the damage numbers and the close, and
// equality with it means that no end has been set yet.
constexpr int32_t kScriptSpan = 0x7FFF;
// Start of a ROM byte table indexed by the weapon byte, giving the sound id; the second table
// serves the follow-up sound of a critical hit.
constexpr int32_t kWeaponSfx1 = 0xD6D4C;
constexpr int32_t kWeaponSfx2 = 0xD6DAC;

QvEnvSwitch g_ascTrace{"QV_BATTLE_ASCTRACE"};
QvEnvSwitch g_charmTest{"QV_BATTLE_CHARMTEST"};
// The script flash mask last printed.
int32_t g_flashMaskShown = 0;

// Seats 0-2 are the party and 3-10 the enemies; -1 stands for nobody and fails here.
int ValidCmb(int32_t c) { return c >= 0 && c <= 10; }

// Combatant c's current HP (record +3), 0 for none.
int32_t Hp(const QvWram* w, int32_t c) { return ValidCmb(c) ? QvBattleRd16(w, QvBattleCmbOffset(c) + 3) : 0; }

// The charm test's chance: the switch read as a number, held to a byte.
int32_t CharmChance(const char* v) {
  // Text that holds no number leaves end at v and gives 0; "-5" also gives 0 and "300" gives 255.
  char* end = nullptr;
  const long n = strtol(v, &end, 10);
  if (end == v) return 0;
  return n < 0 ? 0 : n > 255 ? 255 : int32_t(n);
}

// C1/40D3: the action-end sound, posted without a pan.
void ActEndSound(QvBattleContext* ctx, const char* line) {
  // With no host ops set the trace line is printed even if nothing was posted, so a run without a
  // host still logs the moment.
  const int32_t posted = QvBattleSfxPostNoPan(ctx, 0x18, 0xFF);
  if (QvBattleTraceOn() && (posted || !QvBattleHostOpsGet())) fprintf(stderr, line, ctx->frame);
}

// Target, colour and timer are set together because Timers clears the first two when the timer
// runs out: 9 frames set at frame f end at f + 9.
void Flash(QvBattleContext* ctx, int32_t c, int32_t frames) {
  ctx->flashTarget = c;
  ctx->flashColour = QvBattleHurtFlashColour(c);
  ctx->flashTimer = frames;
}

// After the script's end: the struck positions are kept, the ladders wiped
// and the status looks set again.
void Aftermath(QvBattleContext* ctx) {
  // Runs once per action: ScriptEnd calls it two frames after the script's end, and Close calls it
  // only if aftermathDone is still 0. The lethal marks set at the end are what ScriptEnd reads one
  // frame later.
  QvBattleTargetPosSave(ctx);
  QvBattlePcLadderWipe(ctx);
  QvBattleStatusLookSweep(ctx);
  ctx->aftermathDone = 1;
  ctx->liveLatch = 1;
  if (QvBattleActionHitsParty(ctx)) QvBattleLethalMark(ctx->wram);
}

void DmgSlotsAge(QvBattleContext* ctx) {
  const QvWram* w = ctx->wram;
  for (int32_t s = 0; s < 11; s++) {
    QvBattleDmgSlot& d = ctx->dmgSlots[s];
    if (!d.active) continue;
    d.age++;
    // A slot that reaches the lifetime is freed without another rise step. The byte at $A0DC +
    // slot picks which of the two rise tables it follows.
    if (d.age < QV_FX_LIFETIME) QvBattleDmgRiseStep(ctx, s, QvBattleRd8(w, 0xA0DC + uint32_t(s)) ? 1 : 0);
    else d.active = 0;
  }
}

void Timers(QvBattleContext* ctx) {
  // The countdown runs only above 0, so the target is cleared once, on the frame the timer reaches
  // 0. critFlash[1] is left alone below and keeps the length the flash started with.
  if (ctx->flashTimer > 0 && --ctx->flashTimer == 0) ctx->flashTarget = ctx->flashColour = -1;
  if (ctx->critFlash[0] > 0) ctx->critFlash[0]--;
  if (ctx->hurtPoseTimer > 0 && --ctx->hurtPoseTimer == 0) ctx->hurtPoseTarget = -1;
}

// Rebuilds the flash from script memory each frame: every combatant whose $993C byte is 8 enters
// the mask, but the single flash target is the lowest of them. Bytes of 8 for combatants 2 and 5
// give mask 024 and target 2.
void ScriptFlash(QvBattleContext* ctx) {
  const QvWram* w = ctx->wram;
  int32_t mask = 0, first = -1;
  for (int32_t i = 0; i < 11; i++) {
    if (QvBattleRd8(w, 0x993C + uint32_t(i)) != 8) continue;
    mask |= 1 << i;
    if (first < 0) first = i;
  }
  ctx->scriptFlashMask = mask;
  if (first >= 0) {
    ctx->flashTarget = first;
    ctx->flashColour = QvBattleRd8(w, 0x9888 + uint32_t(first)) >> 1;
    // One frame is enough, since Timers clears it next frame and this function sets it again while
    // the script still asks for it.
    ctx->flashTimer = 1;
  } else {
    ctx->flashTarget = -1;
    ctx->flashTimer = 0;
  }
  if (QvEnvOn(&g_ascTrace) && mask != g_flashMaskShown) {
    fprintf(stderr, "scriptflash f%d mask=%03X\n", ctx->frame, unsigned(mask));
    g_flashMaskShown = mask;
  }
}

// The script's end and what follows it frame by frame.
void ScriptEnd(QvBattleContext* ctx, int32_t rel) {
  // endWait moves the later steps but not the sound. With scriptEndRel 100 and a party target the
  // span is 105; one busy frame at 101 makes it 106 and the check repeats at 102. Because end is
  // read before endWait grows, the steps below cannot fire early.
  const int32_t end = ctx->scriptEndRel + ctx->endWait;
  QvWram* w = ctx->wram;
  if (rel == ctx->scriptEndRel) {
    ActEndSound(ctx, "battlesfx f%d act-end id=FF (C1/40D3, no pan; the script's own end)\n");
    // Replaces the placeholder span. Actions on the party get three more frames, so the fallen
    // poses at end + 3 come before the close; otherwise the close falls on the aftermath's own
    // frame.
    ctx->actionSpan = ctx->scriptEndRel + (QvBattleActionHitsParty(ctx) ? 5 : 2);
  }
  if (rel == end + 1) {
    if (QvBattleRd8(w, 0x5D9B)) {
      // An effect program still runs: the close waits a frame more.
      ctx->endWait++;
      ctx->actionSpan++;
    } else {
      QvBattleWr8(w, 0xAB4E, 0);
      QvBattleFill(w, 0xA1A8, 40, 0);
    }
  }
  if (rel == end + 2) Aftermath(ctx);
  if (rel == end + 3 && ctx->aftermathDone &&
      (QvBattleRd8(w, 0xA119) | QvBattleRd8(w, 0xA11A) | QvBattleRd8(w, 0xA11B))) {
    // Each seat's lethal mark is cleared as it is used, so the fallen pose is given once.
    for (int32_t s = 0; s < 3; s++) {
      if (!QvBattleRd8(w, 0xA119 + uint32_t(s))) continue;
      QvBattleWr8(w, 0xA119 + uint32_t(s), 0);
      QvBattlePcFallenPose(ctx, s);
    }
    QvBattleWr8(w, 0xA118, 2);
  }
}

// The weapon's two sounds of a party attack.
void WeaponSounds(QvBattleContext* ctx, int32_t rel) {
  const QvWram* w = ctx->wram;
  const int32_t seat = ctx->actor;
  const int32_t pan = QvBattleRd8(w, 0x1D0C + uint32_t(seat));
  const int32_t weapon = QvBattleRd8(w, 0x1C48 + 5 * uint32_t(seat));
  int32_t due = 0, table = 0;
  const char* line = nullptr;
  if (ctx->weaponSfxState == 0) {
    // A walking attacker sounds two frames after arriving, which cannot be timed until
    // walkArriveFrame is set; without a walk it is frame 24.
    due = ctx->walkSet ? ctx->walkArriveFrame >= 0 && rel >= ctx->walkArriveFrame + 2 : rel >= 24;
    table = kWeaponSfx1;
    line = "battlesfx f%d rel=%d op7C slot=%d wpn=%02X id=%02X pan=%02X\n";
  } else {
    // Counted from the frame the first sound really played: arrival at 30 gives sounds at 32 and
    // 73.
    due = rel >= ctx->weaponSfxRel + 41;
    table = kWeaponSfx2;
    line = "battlesfx f%d rel=%d op7D slot=%d wpn=%02X id=%02X pan=%02X\n";
  }
  if (!due) return;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  if (!rom || table + weapon >= len) {
    // State 2 means finished, so an unreadable table entry is not tried again every frame.
    ctx->weaponSfxState = 2;
    return;
  }
  const int32_t id = QvRomByte(rom, len, table + weapon);
  QvBattleSfxPost(ctx, 0x18, id, pan);
  if (QvBattleTraceOn()) fprintf(stderr, line, ctx->frame, rel, seat, unsigned(weapon), unsigned(id), unsigned(pan));
  if (ctx->weaponSfxState == 0) {
    ctx->weaponSfxRel = rel;
    // State 1 waits for the second sound, which only a critical hit with $9877 equal to 1 gets.
    ctx->weaponSfxState = ctx->criticalHit && QvBattleRd8(w, 0x9877) == 1 ? 1 : 2;
  } else {
    ctx->weaponSfxState = 2;
  }
}

// Items and misses give no strike reaction here, and a scripted action gets one only if its flags
// ask for it. The latch is set first, so even those count as struck.
void Strike(QvBattleContext* ctx) {
  ctx->strikeDone = 1;
  const int32_t t = ctx->target;
  if (ctx->actionItemId <= 0 && !ctx->attackMissed &&
      (!ctx->actionScripted || ctx->scriptStrikeFlash || (ctx->scriptLeavesDamage && !ctx->actionIsTech))) {
    // While a script runs, ScriptFlash owns the flash fields and would overwrite this on the next
    // frame.
    if (!ctx->actionHasScript) Flash(ctx, t, 9);
    if (ValidCmb(ctx->actor) && ValidCmb(t)) {
      ctx->hurtTarget = t;
      if (t >= 3 && !ctx->actionHasScript) {
        ctx->hurtPoseTimer = 15;
        ctx->hurtPoseTarget = t;
      }
    }
    if (ctx->criticalHit && ctx->criticalAnim) ctx->critFlash[0] = ctx->critFlash[1] = 7;
  }
  QvBattleTrace(ctx, "strike");
}

void MultiLine(const QvBattleContext* ctx, int32_t n) {
  const QvWram* w = ctx->wram;
  printf("battle-multi f%d atk=%d group=%02X n=%d", ctx->frame, ctx->actor, unsigned(QvBattleRd8(w, 0xAE92)), n);
  for (int32_t k = 0; k < n; k++)
    printf(" [cmb%d dmg%d hp%d]", ctx->targets[k], ctx->targetDamage[k], Hp(w, ctx->targets[k]));
  printf(" af02=%02X%02X%02X%02X\n", QvBattleRd8(w, 0xAF02), QvBattleRd8(w, 0xAF03), QvBattleRd8(w, 0xAF04),
         QvBattleRd8(w, 0xAF05));
}

// The action's results reach the targets and the turn goes back.
void Close(QvBattleContext* ctx, int party) {
  QvWram* w = ctx->wram;
  const int32_t actor = ctx->actor;
  const int32_t bare = ctx->actionBare;
  const int32_t status = ctx->statusAction;
  // Held to the eight target entries: -1 becomes 0 and 12 becomes 8.
  const int32_t count = ctx->targetCount < 0 ? 0 : ctx->targetCount > 8 ? 8 : ctx->targetCount;

  // A due message takes over the end of the action: the targets are stored for later hit
  // reactions, and the message is posted below in place of the turn end.
  const int32_t msgDue = QvBattleCmdMsgDue(ctx, party);
  if (msgDue) {
    // The hit reactions follow when the message is done.
    ctx->cmdMsgTargetCount = count;
    for (int32_t k = 0; k < 8; k++) ctx->cmdMsgTargets[k] = ctx->targets[k];
  } else if (!status && !bare && !ctx->counterAction && !ctx->emptyArea) {
    QvBattleHitReactArm(ctx, count, ctx->targets);
  }
  // The value is kept for the turn end while the field is cleared first, so whatever the calls
  // below put there survives this close.
  const int32_t counter = ctx->counterAction;
  ctx->counterAction = 0;

  // A status action skips this whole block, both the results and the counters. A bare action skips
  // the status step and is counted too.
  if (!status) {
    if (!ctx->attackMissed && !bare) {
      QvBattleStatusApply(ctx);
      if (!counter && !ctx->emptyArea) QvBattleEarlyDeath(ctx);
      if (ctx->actionItemId > 0)
        for (int32_t k = 0; k < count; k++) QvBattleItemTrace(ctx, ctx->targets[k], ctx->actionItemId);
      if (party) {
        if (QvEnvOn(&g_charmTest) && !ctx->actionIsTech && ctx->actionItemId <= 0 && ctx->targets[0] >= 0)
          QvBattleCharmTry(ctx, actor, ctx->targets[0], CharmChance(QvEnvValue(&g_charmTest)));
        ctx->pcActions++;
      } else {
        ctx->enemyActions++;
      }
      if (count > 1 && QvBattleTraceOn()) MultiLine(ctx, count);
    } else {
      if (!bare) QvBattleStatusApply(ctx);
      if (party) ctx->pcMisses++;
      if (!ctx->missLogged) {
        printf("battlemiss: f%d pc=%d tgt=%d tgtHP=%d(dmg0,flat) missPopup=%d hurtPose=%d flash=%d span=%d\n",
               ctx->frame, actor, ctx->target, Hp(w, ctx->target), ctx->missPopup, ctx->hurtPoseTarget,
               ctx->flashTarget, ctx->actionSpan);
        fflush(stdout);
        ctx->missLogged = 1;
      }
    }
  }

  if (msgDue) {
    QvBattleCmdMsgPost(ctx, actor);
  } else if (QvBattleTurnEnd(ctx, actor, party, counter, status) == 0 && !(status && ctx->statusActionKind == 13)) {
    // The damage table is wiped only when the turn end returns 0, and not after a status action of
    // kind 13.
    QvBattleDmgTableClear(w);
  }
  // Stops the bounce step that the runner makes while $A013 is set.
  QvBattleWr8(w, 0xA013, 0);

  // The live fields are emptied only after the calls above, which still read the actor and
  // targets.
  ctx->actor = ctx->target = -1;
  ctx->actionLive = 0;
  ctx->targetDamage[0] = 0;
  ctx->enemyPreHit = 0;
  ctx->targetCount = 1;
  ctx->targets[0] = -1;
  ctx->hurtTarget = -1;
  QvBattleTrace(ctx, "act-end");

  if (!ctx->aftermathDone) Aftermath(ctx);
  ctx->aftermathDone = 0;
  // An armed script has its end sound posted by ScriptEnd, so only actions without one sound here;
  // bare actions stay silent.
  if (!bare && !ctx->scriptArmed) ActEndSound(ctx, "battlesfx f%d act-end id=FF (C1/40D3, no pan)\n");

  ctx->actionBare = ctx->scriptEndRel = ctx->scriptArmed = ctx->endWait = 0;
  if (status) {
    // Comes before statusAction is cleared, so the call still finds the status action marked.
    QvBattleStatusActEnd(ctx);
    ctx->statusAction = 0;
  }
  if (ctx->actionMark) {
    QvBattleWr8(w, 0xAF23, QvBattleRd8(w, 0xAF23) + 1);
    ctx->actionMark = 0;
  }
  ctx->emptyArea = 0;
}

}  // namespace

void QvBattleActionRunTestReset() {
  QvEnvForget(&g_ascTrace);
  QvEnvForget(&g_charmTest);
  g_flashMaskShown = 0;
}

void QvBattleActionOpen(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (!ctx->ladderWipeSkip) {
    QvBattleWr8(w, 0xA0FD, QvBattleRd8(w, 0xA0FD) + 1u);
    QvBattlePcLadderWipe(ctx);
  }
  // The skip covers a single opening; it is cleared whether or not it was used.
  ctx->ladderWipeSkip = 0;
  QvBattleActionMarkReset(ctx);
  QvBattleActionPrep(ctx);
}

void QvBattleActionRun(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // Everything down to the timers runs before the live check, so numbers and flashes also run out
  // between actions.
  QvBattleDeathCountdown(ctx);
  ctx->tintBusy = QvBattleRd8(w, 0xCCEA);
  DmgSlotsAge(ctx);
  if (QvBattleRd8(w, 0xA013)) QvBattleRiseBounceStep(ctx);
  Timers(ctx);

  if (!ctx->actionLive) {
    QvBattleLeadAttackPoseClear(ctx);
    ctx->enemyPreHit = 0;
    if (ctx->ascArmed) {
      if (QvEnvOn(&g_ascTrace)) fprintf(stderr, "asc off f%d (no action live)\n", ctx->frame);
      ctx->ascArmed = 0;
    }
    // Only a scripted action's flash is cut off here; a plain strike's flash is left to its timer.
    if (ctx->actionHasScript) {
      ctx->flashTarget = ctx->flashColour = -1;
      ctx->actionHasScript = 0;
    }
    ctx->scriptFlashMask = 0;
    return;
  }

  const int32_t rel = ctx->frame - ctx->actionStart;
  const int party = ctx->actor >= 0 && ctx->actor <= 2;
  const int32_t lead = QvBattleActionFxLead(ctx);

  if (!ctx->actionBare) {
    // A changed start frame means a new action, whose staging begins again at step 0.
    if (ctx->stageStart != ctx->actionStart) {
      ctx->stageStart = ctx->actionStart;
      ctx->stageNext = 0;
    }
    // One step per action frame; a frame the machine skipped is made up here.
    if (rel >= 0 && rel <= lead) {
      // With stageNext 5 and rel 7, steps 5, 6 and 7 run now and stageNext becomes 8, so no step
      // runs twice.
      for (int32_t a = ctx->stageNext; a <= rel; a++) QvBfxStageStep(ctx, a);
      if (ctx->stageNext <= rel) ctx->stageNext = rel + 1;
    }
    const int32_t extra = QvBattleActionFxExtra(ctx);
    // An exact match makes the tint fire on one frame only: lead 60 and extra 15 give frame 25.
    if (extra && rel == lead - 20 - extra) QvBattleTintLead(w);
  }

  ctx->actionHasScript = party ? (ctx->actionIsTech || ctx->actionItemId > 0 ? 1 : 0) : (ctx->actionScripted ? 1 : 0);
  // A bare action (the run-off) skips the staging but not its script: its
  // close waits for the script's end-action op like any tech's.
  if (ctx->actionHasScript) {
    // A script that armed no track, or whose tracks all ended, never posts
    // its end: the action closes two frames on instead of waiting for it.
    if (ctx->scriptArmed && !ctx->ascArmed && ctx->scriptEndRel <= 0 && ctx->actionSpan == kScriptSpan) {
      ctx->actionSpan = rel + 2;
      if (QvBattleTraceOn())
        fprintf(stderr, "asc f%d rel=%d script gone without its end -> closing the action\n", ctx->frame, rel);
    }
    // Armed once, at the lead (or on the first frame after it when that
    // frame was skipped).
    if (!ctx->scriptArmed && rel >= lead) {
      const int32_t kind = party ? (ctx->actionItemId > 0 ? 2 : 1) : ctx->actionIsTech;
      QvAscArm(ctx, QvBattleRd8(w, 0x9877), kind, party ? 1 : 0);
      ctx->scriptArmed = 1;
      ctx->endWait = 0;
      ctx->actionSpan = kScriptSpan;
    }
    // Runs before ScriptEnd, so an end the script reports is handled in the same frame.
    if (ctx->scriptArmed) QvAscRun(ctx, rel);
  }

  if (ctx->scriptArmed && ctx->actionSpan == kScriptSpan && QvAscStalled(ctx)) {
    ctx->actionSpan = rel + 2;
    if (QvBattleTraceOn())
      fprintf(stderr, "asc f%d rel=%d STALLED script -> closing the action without its op 01\n", ctx->frame, rel);
  }

  if ((ctx->actionBare || ctx->scriptArmed) && ctx->scriptEndRel > 0) ScriptEnd(ctx, rel);
  if (ctx->actionHasScript) ScriptFlash(ctx);

  // The moments of the action.
  int32_t strike = 27, hurtEnd = 49, crit2 = kNever;
  if (party) {
    // The low three bits select the strike frame: value 1 strikes at 67, others at 20 on a
    // critical hit or 29.
    const uint8_t cid = QvBattleRd8(w, 0x2980 + uint32_t(ctx->actor)) & 0x07;
    strike = cid == 1 ? 67 : ctx->criticalHit ? 20 : 29;
    hurtEnd = 79;
  }
  int spanKnown = 1;
  // A walk replaces the fixed moments with ones counted from arrival and return: arrival at 40
  // strikes at 59, or 60 if critical. Until arrival is known the span is not valid, so neither the
  // numbers nor the close may be tested.
  if (ctx->walkSet) {
    strike = ctx->walkArriveFrame < 0 ? kNever : ctx->walkArriveFrame + 19 + (ctx->criticalHit ? 1 : 0);
    hurtEnd = ctx->walkHomeFrame < 0 ? kNever : ctx->walkHomeFrame + 19;
    if (ctx->walkArriveFrame >= 0) crit2 = ctx->walkArriveFrame + 59;
    else spanKnown = 0;
  }

  if (party && !ctx->actionIsTech && ctx->actionItemId <= 0 && !ctx->attackMissed && ctx->weaponSfxState < 2)
    WeaponSounds(ctx, rel);

  QvBattleLeadAttackPose(ctx, rel);
  // Comes after the moments are worked out, so a routed arrival, which also sets the span to rel +
  // 102, takes effect on the next frame.
  QvBattleActionWalk(ctx, rel);

  if (!party) ctx->enemyPreHit = rel < hurtEnd ? 1 : 0;
  // The test is "at or after", so a skipped frame delays the strike but does not lose it;
  // strikeDone keeps it to one.
  if (!ctx->strikeDone && rel >= strike) Strike(ctx);

  // Selector 52 flashes its party target again and again.
  if (!party && !ctx->actionHasScript && QvBattleRd8(w, 0x9877) == 52 && ctx->target >= 0 && ctx->target < 3 &&
      !ctx->attackMissed && rel >= 26 && rel <= 106 && (rel - 26) % 16 == 0)
    Flash(ctx, ctx->target, 7);

  // Only walking attackers get this second flash, since crit2 otherwise stays at kNever.
  if (!ctx->critFlash2Done && crit2 != kNever && rel >= crit2 && ctx->criticalHit && ctx->criticalAnim) {
    ctx->critFlash2Done = 1;
    ctx->critFlash[0] = ctx->critFlash[1] = 15;
    Flash(ctx, ctx->target, 9);
    QvBattleTrace(ctx, "crit-flash2");
  }

  // The numbers appear 63 or 65 frames before the close. A routed arrival at 40 gives span 142 and
  // numbers at 79; a script's short span is already within that reach, so they come on its end
  // frame.
  if (spanKnown && !ctx->damageShown && !ctx->damageShowOff && rel >= ctx->actionSpan - (party ? 63 : 65)) {
    // Here the hit's damage is not left to the runner, so the moment is only marked as passed; a
    // miss still goes through QvBattleDamageShow.
    if (!ctx->attackMissed && ctx->actionScripted && !ctx->scriptLeavesDamage) ctx->damageShown = 1;
    else QvBattleDamageShow(ctx, 0);
    ctx->damageShown = 1;
  }

  if (hurtEnd != kNever && rel >= hurtEnd) ctx->hurtTarget = -1;
  // Kept last because Close empties the actor and target that the steps above use.
  if (spanKnown && rel >= ctx->actionSpan) Close(ctx, party);
}
