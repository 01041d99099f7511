/*
 * Advances the battle by one frame per call of QvBattleFrame. Each call first does the
 * vertical-blank work, input, HUD and effect updates, and then lets the first applicable wait
 * state decide the rest: exit, handoff, defeat, message or live frame. A live frame runs the
 * current action, deaths, movement and turn countdowns, and on every second idle tick handles
 * input and tests the outcome. The context and work RAM carry the state between frames, with $A013
 * nonzero while an action runs. Much of the order matters, because later steps read what earlier
 * ones wrote in the same frame.
 */
#include "battle/battle_frame.h"

#include <cstdio>

#include "base/env_switch.h"
#include "battle/action_runner.h"
#include "battle/atb_gauges.h"
#include "battle/battle_input.h"
#include "battle/battle_targets.h"
#include "battle/battle_module.h"
#include "battle/battle_results.h"
#include "battle/battle_sound.h"
#include "battle/battle_status.h"
#include "battle/battle_trace.h"
#include "battle/battle_vblank.h"
#include "battle/battle_wram.h"
#include "battle/bg_swap_queue.h"
#include "battle/combatant_movement.h"
#include "battle/command_scheduler.h"
#include "battle/counterattacks.h"
#include "battle/death_effects.h"
#include "battle/effect_palettes.h"
#include "battle/effect_programs.h"
#include "battle/end_paths.h"
#include "battle/enemy_deaths.h"
#include "battle/enemy_turn.h"
#include "battle/host_ops.h"
#include "battle/hud_messages.h"
#include "battle/hud_windows.h"
#include "battle/idle_poses.h"
#include "battle/battle_msgbox.h"
#include "battle/placement_write_back.h"
#include "battle/pose_ladders.h"
#include "battle/render_snapshot.h"
#include "battle/screen_bits.h"
#include "battle/scroll_lines.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/joypad.h"
#include "oracle/timing_rules.h"

// Flags shared through the getter below. QvBattleFrame holds phase at 1 during the teardown call,
// and clears videoCopy, fxEnd and frozenPass when it acts on them.
static QvBattleTeardownRequests g_req;
// The null context and frame -1 match no running battle, so FrozenPassLive swaps nothing until a
// save for the current frame exists.
static QvBattlePreMoveSave g_preMove{nullptr, -1, {}, {}};

QvBattleTeardownRequests* QvBattleTeardownRequestsGet() { return &g_req; }
QvBattlePreMoveSave* QvBattlePreMoveSaveGet() { return &g_preMove; }

// Every confirm wait sees A held.
static int MashA() {
  static QvEnvSwitch sw{"QV_BATTLE_MASHA"};
  return QvEnvOn(&sw);
}

static int ScriptOn() {
  static QvEnvSwitch sw{"QV_BATTLE_SCRIPT"};
  return QvEnvOn(&sw);
}

// The script is indexed by the absolute frame when the value begins with 1.
static int ScriptAbs() {
  static QvEnvSwitch sw{"QV_BATTLE_SCRIPT_ABS"};
  const char* v = QvEnvValue(&sw);
  return v && v[0] == '1';
}

// The line cut at line 64 is on unless the value begins with 0.
static int Line64() {
  static QvEnvSwitch sw{"QV_ORACLE_LINE64"};
  const char* v = QvEnvValue(&sw);
  return !(v && v[0] == '0');
}

// QvBattleFrame forms the same sum itself; the two must stay equal.
int32_t QvBattleSettleFrame(const QvBattleContext* ctx) { return QvBattleIntroFrames(ctx) + 76; }

// A slot counts when its $AF02 entry is not FF and bit 0x40 of its $AF15 entry is clear.
static int EnemyStanding(const QvWram* w) {
  for (uint32_t j = 0; j < 8; j++)
    if (QvBattleRd8(w, 0xAF02 + j) != 0xFF && !(QvBattleRd8(w, 0xAF15 + j) & 0x40)) return 1;
  return 0;
}

// A seat counts when bit 7 is clear both in its $2980 entry and in byte 0x1D of its combatant
// record.
static int PartyStanding(const QvWram* w) {
  for (int32_t s = 0; s < 3; s++)
    if (!(QvBattleRd8(w, 0x2980 + uint32_t(s)) & 0x80) && !(QvBattleRd8(w, QvBattleCmbOffset(s) + 0x1D) & 0x80))
      return 1;
  return 0;
}

// The battle's result byte $7F:01EC, through the context's bank-$7F view;
// the census mask still sees the write.
static void ResultSet(QvBattleContext* ctx, uint8_t v) {
  ctx->wram7f[0x01EC] = v;
  QvWramWritten(0x7F01EC, 1);
}

// The movement think deferred to the end of the frame (move is -1 when none).
static void ThinkPending(QvBattleContext* ctx, int32_t move) {
  if (move >= 0) QvBattleMoveThink(ctx, move);
}

// Video latch: the copies the renderer reads through the snapshot.
void QvBattleVideoLatchRefresh(QvBattleContext* ctx) {
  const QvWram* w = ctx->wram;
  QvBattleVideoLatch& l = ctx->latch;
  for (uint32_t i = 0; i < 11; i++) {
    l.cmbA[i] = QvBattleRd8(w, 0x993C + i);
    l.cmbB[i] = QvBattleRd8(w, 0xA5CD + i);
    l.present[i] = QvBattleRd8(w, 0x96F5 + i);
  }
  l.palSelect = uint8_t(QvBattleRd8(w, 0xA5E3) | QvBattleRd8(w, 0x9F46));
  for (uint32_t j = 0; j < 8; j++) {
    QvBattleFxObjLatch& o = l.fxObj[j];
    // Both flags must be nonzero for the object to show.
    o.shown = QvBattleRd8(w, 0xA1D8 + j) && QvBattleRd8(w, 0xA1B0 + j) ? 1 : 0;
    o.tile = QvBattleRd8(w, 0xA2C0 + j) & 0x3F;
    o.attr = QvBattleRd8(w, 0xAB5F + j);
    o.offX = int16_t(QvBattleRd16(w, 0xA260 + 2 * j));
    o.offY = int16_t(QvBattleRd16(w, 0xA270 + 2 * j));
    // The sum wraps at 16 bits before it is read as signed: base 0x0010 with offset 0xFFF0 gives
    // 0, and with 0xFFE0 gives -16.
    o.x = int16_t(uint16_t(QvBattleRd16(w, 0xA240 + 2 * j) + uint16_t(o.offX)));
    o.y = int16_t(uint16_t(QvBattleRd16(w, 0xA250 + 2 * j) + uint16_t(o.offY)));
  }
  for (uint32_t i = 0; i < sizeof l.fxBlock; i++) l.fxBlock[i] = QvBattleRd8(w, 0xA3DF + i);
  const uint8_t a3d1 = QvBattleRd8(w, 0xA3D1), a013 = QvBattleRd8(w, 0xA013);
  // A nonzero $A3D1 leaves both bits off. Otherwise a running action gives 3, and $A0FE alone
  // gives 1.
  l.lineMode = 0;
  if (a3d1 == 0 && (a013 || QvBattleRd8(w, 0xA0FE))) l.lineMode |= 1;
  if (a013 && a3d1 == 0) l.lineMode |= 2;
}

// Busy test.
int32_t QvBattleBusy(const QvBattleContext* ctx) {
  // Any pending wait makes the battle busy, which holds back the loop step and the idle tick.
  // Timers count as pending above 0, while frame numbers, seats and steps use -1 for none, so 0 is
  // a valid pending value there. A null context is not busy.
  if (!ctx) return 0;
  if (ctx->dispatchWait > 0) return 1;
  for (int32_t k = 0; k < 8; k++)
    if (ctx->enemyApproach[k] > 0 || ctx->enemyMsgTimer[k] > 0) return 1;
  if (ctx->statusOpenFrame >= 0 || ctx->lifelineSeat >= 0) return 1;
  if (ctx->cmdMsgStep >= 0 || ctx->counterSlot >= 0) return 1;
  return QvBattleReactBusy(ctx) ? 1 : 0;
}

// Loop step: the game's battle loop advances one step.
static void LoopStep(QvBattleContext* ctx) { QvBattleLoopStep(ctx); }

// Resets the three seats at victory or defeat. Bit 7 of byte 0x1D is kept, since PartyStanding
// reads it to tell who is down.
void QvBattleSeatClear(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  for (int32_t s = 0; s < 3; s++) {
    const uint32_t rec = QvBattleCmbOffset(s);
    QvBattleWr8(w, rec + 0x1E, 0);
    QvBattleFill(w, rec + 0x1F, 8, 0);
    QvBattleWr8(w, rec + 0x1D, QvBattleRd8(w, rec + 0x1D) & 0x80);
    QvBattleWr8(w, rec + 0x02, QvBattleRd8(w, rec + 0x02) & 0xFE);
    QvBattleWr8(w, 0xAE51 + uint32_t(s), 0);
  }
}

// Opens a status action as the live one. The strike, damage and weapon sound start out marked as
// done, and the walk frames are set to -1.
void QvBattleStatusActLive(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  QvBattleActionPrep(ctx);
  ctx->actor = QvBattleAreaHeaderLoad(ctx);
  ctx->actionLive = 1;
  const uint8_t a017 = QvBattleRd8(w, 0xA017);
  // A value with bit 7 set means no target: 0x03 gives 3, 0x80 gives -1. The count is 1 in both
  // cases.
  ctx->target = ctx->targets[0] = a017 & 0x80 ? -1 : a017;
  ctx->targetCount = 1;
  ctx->targetDamage[0] = 0;
  ctx->actionIsTech = 1;
  ctx->actionTechId = QvBattleRd8(w, 0xAE93);
  ctx->actionItemId = 0;
  ctx->criticalAnim = 0;
  ctx->criticalHit = 0;
  ctx->strikeDone = 1;
  ctx->damageShown = 1;
  ctx->weaponSfxState = 2;
  ctx->walkSet = 0;
  ctx->walkArriveFrame = ctx->walkHomeFrame = -1;
  ctx->actionBare = ctx->scriptEndRel = ctx->scriptArmed = ctx->endWait = 0;
  ctx->actionStart = ctx->frame;
  ctx->actionSpan = 0x7FFF;
  ctx->statusAction = 1;
  QvBattleTrace(ctx, "status-act-open");
}

// Counts down the waits between turns. The party's wait and the enemy approaches stand still while
// an action is live or a counterattack is pending; the message timers run on regardless.
void QvBattleTurnCountdowns(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  // (a) The party dispatch wait.
  if (ctx->dispatchWait > 0 && ctx->actionLive == 0 && ctx->counterSlot < 0) {
    if (ctx->dispatchWait == 2) QvBattleWr8(w, 0x00E5, 0);
    const int32_t was = ctx->dispatchWait--;
    // The old value is tested so the work falls on the step from 1 to 0. A wait of 2 clears $00E5
    // in this frame and acts in the next.
    if (was == 1) {
      if (ctx->pcActPending) {
        QvBattlePcActionStart(ctx);
      } else {
        ctx->schedDelay = 0;
        QvBattleCmdSchedule(ctx);
      }
      // An action started just above keeps the postponed scan waiting.
      if (ctx->scanResume && ctx->actionLive == 0) {
        ctx->scanResume = 0;
        QvBattleTurnSettle(ctx, 3, -1);
      }
    }
  }
  // (b) Each enemy slot's message box, then its approach.
  for (int32_t k = 0; k < 8; k++) {
    const int32_t c = 3 + k;
    if (ctx->enemyMsgTimer[k] > 0) {
      if (QvBattleMsgBoxStepActive(ctx)) QvBattleMsgBoxStep(ctx);
      const int32_t was = ctx->enemyMsgTimer[k]--;
      // While the message runs, the slot's approach does not count; it can start only in the frame
      // after the timer reaches 0.
      if (was != 1) continue;
      if (ctx->enemyMsgThen[k]) {
        // The turn is given up.
        ctx->enemyMsgThen[k] = 0;
        QvBattleActionHeadCopy(ctx);
        QvBattleWr8(w, 0xAECC, QvBattleRd8(w, 0xAD8E));
        QvBattleWr8(w, 0x5E0A + uint32_t(c), 4);
        QvBattleWr8(w, 0xB242 + uint32_t(k), 0xFF);
        QvBattleAtbLoad(w, c);
        QvBattleAtbRearm(w, c);
        // scanDeferred holds the combatant number plus one, so 0 can mean none: enemy slot 2 is
        // combatant 5 and is stored as 6.
        if (ctx->scanDeferred == c + 1) {
          ctx->scanDeferred = 0;
          QvBattleCommandCancelCheck(ctx);
          QvBattleTurnSettle(ctx, 2, k);
        } else {
          QvBattleAiThinkRelease(ctx, k);
        }
      }
      // Restarts the two-frame rhythm, so LiveFrame does not finish half a tick begun before the
      // message.
      ctx->liveTick = 0;
      QvBattleWr8(w, 0x00E5, 0);
      ctx->enemyMsgEndFrame = ctx->frame;
      // This slot's timer is already 0 here, so only other waits can still hold the loop step
      // back.
      if (QvBattleRd8(w, 0xA013) == 0 && !QvBattleBusy(ctx)) LoopStep(ctx);
      QvBattleTrace(ctx, "enemy-message-end");
    } else if (ctx->enemyApproach[k] > 0 && ctx->actionLive == 0 && ctx->counterSlot < 0) {
      if (QvBattleMsgBoxStepActive(ctx)) QvBattleMsgBoxStep(ctx);
      if (ctx->enemyApproach[k] == 2) QvBattleWr8(w, 0x00E5, 0);
      const int32_t was = ctx->enemyApproach[k]--;
      // The last three counts have set jobs: at 3 the action begins, at 2 $00E5 is cleared, and at
      // 1 the enemy arrives.
      if (was == 3) {
        // If this actor's header is already pending, it is only marked as begun, so the action is
        // not begun twice.
        if (ctx->enemyPendingHeader && ctx->enemyPendingActor == c) {
          ctx->enemyPendingBegun = 1;
        } else {
          QvBattleActionHeadCopy(ctx);
          QvBattleEnemyActionBegin(ctx, c);
        }
        QvBattleLadderWipeMark(ctx);
      }
      if (ctx->enemyApproach[k] <= 0) QvBattleEnemyArrive(ctx, c);
    }
  }
}

void QvBattleTargetEmptyCheck(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  if (QvBattleRd8(w, 0x9609) != 1 || QvBattleAreaIsAlly(QvBattleRd8(w, 0x960D)) || EnemyStanding(w)) return;
  // Clearing $9609 also ends the condition, so the trace appears once.
  QvBattleWr8(w, 0x9614, 0);
  QvBattleWr8(w, 0x960E, 0);
  QvBattleWr8(w, 0x9609, 0);
  QvBattleTrace(ctx, "target-empty");
}

// Steps on victoryFrames, which LiveFrame raises before each call: at 2 and 3 it writes 1 and 2 to
// $00A1, and at 4 it sets tornDown, after which LiveFrame stops calling.
void QvBattleEndTeardown(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  if (ctx->victoryFrames == 2 || ctx->victoryFrames == 3) {
    QvBattleWr8(w, 0x00A1, uint32_t(ctx->victoryFrames - 1));
    QvBattleReadyLeave(ctx, ctx->victoryFrames - 1);
  } else if (ctx->victoryFrames >= 4) {
    ctx->tornDown = 1;
    QvBattleWr8(w, 0x95D5, 0xFF);
    QvBattleTrace(ctx, "end-teardown");
    QvBattleHudTick(ctx);
    if (!(QvBattleRd8(w, 0x2989) & 0x01)) QvBattlePcLadderSet(ctx, 0x28, 0);
  }
}

// C1/8357: the exit of a battle nobody won.
int32_t QvBattleUnresolvedExit(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  // Setting byte 0x1D to 0x80 and zeroing the word at 3 is done for the enemy combatants 3 to 10
  // only; the party's records are left to the write-back.
  for (int32_t c = 3; c <= 10; c++) {
    QvBattleWr16(w, QvBattleCmbOffset(c) + 0x03, 0);
    QvBattleWr8(w, QvBattleCmbOffset(c) + 0x1D, 0x80);
  }
  ResultSet(ctx, 0);
  ctx->endKind = kQvBattleEndUnresolved;
  QvBattleTrace(ctx, "end-debug");
  QvBattleExitWriteBack(ctx, 2);
  return 1;
}

// Bit 0x20 of $2989 forbids the escape, and fleeTriggered lets it start only once.
static int FleeDue(const QvBattleContext* ctx) {
  const QvWram* w = ctx->wram;
  return !(QvBattleRd8(w, 0x2989) & 0x20) && QvBattleRd8(w, 0x99CD) != 0 && ctx->fleeTriggered == 0;
}

// The party runs: the enemies are marked gone, the run-away message is
// posted and the exit machine takes over with the run-off.
static void FleeTrigger(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  ctx->fleeTriggered = 1;
  QvBattleEventMark(ctx, "flee-trigger");
  ResultSet(ctx, 0);
  for (int32_t c = 3; c <= 10; c++) QvBattleWr8(w, QvBattleCmbOffset(c) + 0x1D, 0x80);
  // The game's message pointer CE:EF11.
  QvBattleWr8(w, 0x020D, 0x11);
  QvBattleWr8(w, 0x020E, 0xEF);
  QvBattleWr8(w, 0x020F, 0xCE);
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  // The length test comes before the read, so a short image just drops the sound; an id of FF
  // drops it as well.
  if (len > 0x11EEA1) {
    const uint8_t id = QvRomByte(rom, len, 0x11EEA1);
    if (id != 0xFF) QvBattleSfxPost(ctx, 0x18, id, 0x80);
  }
  QvBattleWr8(w, 0x020C, 8);
  QvBattleWr8(w, 0xCCED, 0);
  QvBattleWr8(w, 0x02A1, 0);
  QvBattleWr8(w, 0x0214, 0);
  // The output pointer is 7E:B400, the buffer cleared just below. Both must be in place before the
  // message is rendered.
  QvBattleWr8(w, 0x0210, 0x00);
  QvBattleWr8(w, 0x0211, 0xB4);
  QvBattleWr8(w, 0x0212, 0x7E);
  QvBattleFill(w, 0xB400, 1024, 0);
  QvBattleHudMsgRender(ctx);
  QvBattleHudMsgPost(ctx, 0x40);
  // From now on QvBattleFrame hands its wait stage to QvBattleExitRun, so this function is not
  // reached again by the live frame.
  ctx->exitState = 1;
  ctx->exitFrame = 0;
  QvBattleTrace(ctx, "ranaway-post");
}

// Decides defeat, victory or going on. If the battle goes on, it updates status effects, the ready
// list and the menu window. The result is 0 in each case; the ending itself is carried by
// defeatFrames, victoryFrames or exitState, which the following frames act on.
int32_t QvBattleOutcome(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  const int enemies = EnemyStanding(w);
  const int party = PartyStanding(w);
  if (!party) {
    // The party test comes first: a defeat wins over a victory of the same frame.
    QvBattleSeatClear(ctx);
    ResultSet(ctx, 1);
    ctx->endKind = kQvBattleEndDefeat;
    QvBattleEndReadyClear(ctx);
    QvBattleWr8(w, 0xA10E, 1);
    ctx->defeatFrames = 1;
    QvBattleTrace(ctx, "defeat");
    return 0;
  }
  if (!enemies) {
    ResultSet(ctx, 0);
    ctx->endKind = kQvBattleEndVictory;
    QvBattleWr8(w, 0xA5A9, 0xFF);
    QvBattleSeatClear(ctx);
    if (QvBattleRd8(w, 0xCD05) &&
        (QvBattleRd8(w, 0xCE11) || QvBattleRd8(w, 0xCCEA) == 0 || QvBattleRd8(w, 0xA013)))
      QvBattleMsgTypeStep(ctx);
    QvBattleWr8(w, 0xA0FE, QvBattleRd8(w, 0xA0FE) + 1);
    QvBattleFill(w, 0x98A7, 8, 0);
    for (int32_t s = 2; s >= 0; s--) QvBattleHudIconClear(ctx, s);
    // LiveFrame counts on from 1, so the timed part of the teardown begins in the next live frame
    // with 2.
    ctx->victoryFrames = 1;
    QvBattleEndTeardown(ctx);
    QvBattleResultsBuild(ctx);
    // The action is dropped together with $A013 and its flash and hurt markers, so the victory
    // frames run as idle ones.
    ctx->actionLive = 0;
    ctx->actor = ctx->target = -1;
    QvBattleWr8(w, 0xA013, 0);
    ctx->flashTarget = ctx->flashColour = -1;
    ctx->flashTimer = 0;
    ctx->hurtTarget = -1;
    ctx->enemyPreHit = 0;
    QvBattleTrace(ctx, "victory");
    return 0;
  }
  QvBattleStatusMirrorAll(ctx);
  // A nonzero $99E0 holds back both the escape and the status ticks.
  if (QvBattleRd8(w, 0x99E0) == 0) {
    if (FleeDue(ctx)) {
      FleeTrigger(ctx);
      return 0;
    }
    QvBattleStatusTick(ctx);
    // Pending statuses are handled only while bit 0 of $0027 is set, unlike the tick above.
    if (QvBattleRd8(w, 0x0027) & 0x01) {
      QvBattleStatusPending(ctx);
      QvBattleStatusSweep(ctx, 0);
    }
  }
  QvBattleReadyPrune(w);
  // $95DB is the menus' window state: 1 the tech window, 2 the item window.
  const uint8_t window = QvBattleRd8(w, 0x95DB);
  // With no action live and a seat ready, the window state goes back to 0, but an open tech or
  // item window stays.
  if (ctx->actionLive == 0 && QvBattleReadyOpenSeat(w) >= 0 && window != 1 && window != 2)
    QvBattleWr8(w, 0x95DB, 0);
  if (ctx->demoBattle && ctx->actionLive == 0 && ctx->cmdQueueCount == 0) QvBattleDemoEnd(ctx);
  return 0;
}

// The frozen input pass of a live frame; it sees the positions from before
// the animation scripts moved the combatants in this frame.
static void FrozenPassLive(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0x993A, 0);
  QvBattleWr8(w, 0x00E5, 0);
  const QvBattlePreMoveSave& s = g_preMove;
  // Only a save made for this battle in this very frame is usable; an older one would show the
  // input pass outdated positions.
  const int swap = s.ctx == ctx && s.frame == ctx->frame;
  uint8_t x[11], y[11];
  if (swap) {
    for (uint32_t i = 0; i < 11; i++) {
      x[i] = QvBattleRd8(w, 0x1D0C + i);
      y[i] = QvBattleRd8(w, 0x1D23 + i);
      QvBattleWr8(w, 0x1D0C + i, s.x[i]);
      QvBattleWr8(w, 0x1D23 + i, s.y[i]);
    }
  }
  QvBattleInputFrame(ctx, 0, "frozen");
  if (swap) {
    // The moved positions go back after the pass, so the swap is visible to the input code alone.
    for (uint32_t i = 0; i < 11; i++) {
      QvBattleWr8(w, 0x1D0C + i, x[i]);
      QvBattleWr8(w, 0x1D23 + i, y[i]);
    }
  }
  // Once per action: the latch is cleared again while no action is live.
  ctx->liveLatch = 1;
}

// A live frame: one of the battle proper while no command message is up.
static int32_t LiveFrame(QvBattleContext* ctx, int32_t teardown) {
  QvWram* w = ctx->wram;
  const int32_t frame = ctx->frame;
  // Taken once at the top, so it tells whether an action was running when the frame began. Later
  // tests read $A013 again, because the action may end in between.
  const int live = QvBattleRd8(w, 0xA013) != 0;
  if (!live) ctx->liveLatch = 0;

  // Three dated steps: the wipe on schedWipeFrame, clearing $00E5 one frame later, and the
  // scheduled command on schedDueFrame. The last sets both dates to -1, so a due frame directly
  // after the wipe still gets its clear first.
  if (ctx->schedWipeFrame >= 0 && frame == ctx->schedWipeFrame) {
    QvBattleWr8(w, 0xA0FD, QvBattleRd8(w, 0xA0FD) + 1);
    QvBattlePcLadderWipe(ctx);
  }
  if (ctx->schedWipeFrame >= 0 && frame == ctx->schedWipeFrame + 1) QvBattleWr8(w, 0x00E5, 0);
  if (ctx->schedDueFrame >= 0 && frame == ctx->schedDueFrame) {
    ctx->schedWipeFrame = ctx->schedDueFrame = -1;
    ctx->schedDelay = 0;
    QvBattleCmdSchedule(ctx);
    QvBattlePcActionStart(ctx);
  }

  // The frame before the opening is used to clear $00E5 and reset the action marks, so the status
  // action starts from a clean state.
  if (ctx->statusOpenFrame >= 0 && frame == ctx->statusOpenFrame - 1) {
    QvBattleWr8(w, 0x00E5, 0);
    QvBattleActionMarkReset(ctx);
  }
  if (ctx->statusOpenFrame >= 0 && frame == ctx->statusOpenFrame) {
    ctx->statusOpenFrame = -1;
    if (ctx->cantActPending == 1) QvBattleCantActOpen(ctx);
    else QvBattleStatusActLive(ctx);
    ctx->cantActPending = 0;
  }

  QvBattleSnapLatch(ctx);
  if (QvBattleSfxQueued()) QvBattleSfxFlush(ctx);
  QvBattleDeathSfxFlush(ctx);
  // Sounds are deferred while an action is live and flushed near the end of the frame; when idle
  // they go out right after QvBattleActionRun.
  QvBattleSfxDeferSet(live);

  QvBattleActionRun(ctx);
  if (!live) QvBattleSfxFlush(ctx);

  if (!QvBattleDissolveHold(ctx)) {
    QvBattleCounterStep(ctx, 1);
    if (!QvBattleReactBusy(ctx)) {
      for (int32_t c = 3; c <= 10; c++) {
        if (!qvBattleFelled[c]) continue;
        // The flag is cleared before the call, so a felling marked again during it is kept for a
        // later frame.
        qvBattleFelled[c] = 0;
        QvBattleFelledApply(ctx, c);
      }
    }
  }

  QvBattleDeathFxStep(ctx);
  if (!live) QvBattleMoveTick(ctx);
  QvBattleAttachedPlace(ctx);

  // A held snapshot is kept as it is, so the renderer goes on seeing the earlier picture.
  if (!ctx->snapHeld) {
    QvBattleSnapTake(ctx);
    QvBattleSnapOverlay(ctx);
  }

  if (ctx->enemyTurnReady && !QvBattleDissolveHold(ctx) && ctx->schedDueFrame < 0) QvBattleIdleSchedule(ctx);

  // -1 means no movement think is due, 0 one while busy and 1 one while free. With an even
  // liveTick it runs here, before the countdowns; with an odd one it is left for the end of the
  // frame.
  int32_t move = -1;
  if (!QvBattleDissolveHold(ctx) && teardown == 0) {
    if (!live && ctx->victoryFrames == 0) {
      move = QvBattleBusy(ctx) ? 0 : 1;
      if ((ctx->liveTick & 1) == 0) {
        QvBattleMoveThink(ctx, move);
        move = -1;
      }
    }
    QvBattleTurnCountdowns(ctx);
    QvBattleCounterStep(ctx, 0);
  }

  // The count must rise before the teardown, which picks its step by the new value.
  if (ctx->victoryFrames > 0) ctx->victoryFrames++;
  QvBattleTargetEmptyCheck(ctx);
  if (ctx->victoryFrames > 1 && ctx->tornDown == 0) QvBattleEndTeardown(ctx);

  // Once the HP floor step reports done, the exit machine is entered at state 2, step 5, and runs
  // in this same frame. The deferred think is done first because this path returns.
  if (ctx->hpFloorState > 0 && QvBattleHpFloorStep(ctx)) {
    ctx->hpFloorState = 0;
    QvBattleTrace(ctx, "victory-handoff");
    ctx->exitState = 2;
    ctx->exitStep = 5;
    ctx->exitWait = 0;
    ThinkPending(ctx, move);
    return QvBattleExitRun(ctx);
  }
  if (ctx->victoryFrames > 0) QvBattleResultsStep(ctx, (QvBattleRd8(w, 0xCC99) & 0x80) || MashA());

  if (!live) {
    // A dissolve or a scheduled command stops the idle tick here, so liveTick keeps its value
    // until the hold is over.
    if (QvBattleDissolveHold(ctx) || ctx->schedDueFrame >= 0) {
      ThinkPending(ctx, move);
      return 0;
    }
    if (teardown == 0) {
      // A message that ended in this frame has just reset liveTick, so the first new tick waits
      // for the next frame.
      if (QvBattleRd8(w, 0xA013) == 0 && !QvBattleBusy(ctx) && ctx->enemyMsgEndFrame != frame &&
          ctx->victoryFrames == 0) {
        ctx->liveTick++;
        // Odd ticks only clear $00E5 and even ticks do the full pass: from 0, the first frame
        // gives 1 and the second gives 2, with input and the outcome test.
        if ((ctx->liveTick & 1) == 0) {
          QvBattleWr8(w, 0x00E5, QvBattleRd8(w, 0x00E5) + 1);
          ctx->frameAdvanced = 1;
          if (QvBattleRd8(w, 0x993A)) {
            QvBattleWr8(w, 0x993A, 0);
            QvBattleInputFrame(ctx, MashA(), "live");
            QvBattleWr8(w, 0x00EE, 0);
          }
          QvBattleDeathSfxFlush(ctx);
          ThinkPending(ctx, move);
          // The sweep below starts from an empty 132-byte area, and when it returns nonzero the
          // outcome test is left for a later pass.
          QvBattleFill(w, 0xB328, 132, 0);
          if (QvBattleDownSweep(ctx, 0, 1)) return 0;
          return QvBattleOutcome(ctx);
        }
        QvBattleWr8(w, 0x00E5, 0);
      }
    } else if (g_req.frozenPass) {
      // Reached only when the effect teardown ran in this frame and asked for an input pass. $993A
      // is consumed, so the same input is not taken twice.
      if (QvBattleRd8(w, 0x993A)) {
        QvBattleWr8(w, 0x993A, 0);
        QvBattleWr8(w, 0x00E5, 0);
        QvBattleInputFrame(ctx, 0, "frozen");
      }
      g_req.frozenPass = 0;
    }
  } else {
    // During an action the menus get one input pass, on the first frame where $993A is set;
    // liveLatch then blocks more until the action is over.
    if (ctx->liveLatch == 0 && QvBattleRd8(w, 0x993A)) FrozenPassLive(ctx);
    QvBattleMsgTypePending(ctx);
    QvBattleSfxFlush(ctx);
    QvBattleDeathSfxFlush(ctx);
    if (QvBattleRd8(w, 0xA013) == 0) {
      // The action ended in this frame.
      ctx->liveTick = 0;
      QvBattleWr8(w, 0x00E5, 0);
      // A lifeline or command message still pending takes over from here, and the loop step waits
      // for it.
      if (ctx->lifelineSeat < 0 && ctx->cmdMsgStep < 0) {
        if (ctx->demoBattle && ctx->cmdQueueCount == 0) {
          QvBattleDemoEnd(ctx);
        } else if (ctx->statusSweepNext < 0) {
          if (!QvBattleReactBusy(ctx) && !QvBattleRd8(w, 0xAEB2)) LoopStep(ctx);
        } else {
          // The interrupted status sweep goes on first. It may start another action or wait, hence
          // the fresh tests before the loop step.
          QvBattleStatusSweepResume(ctx);
          if (!QvBattleRd8(w, 0xA013) && !QvBattleBusy(ctx) && ctx->schedDueFrame < 0) LoopStep(ctx);
        }
      }
    }
  }
  ThinkPending(ctx, move);
  return 0;
}

// Runs one frame. The result 1 is also returned for a missing context or work RAM; the ordinary
// waiting and live paths return 0.
int32_t QvBattleFrame(QvBattleContext* ctx, int32_t endRequest, uint32_t input) {
  // Prologue.
  if (!ctx || !ctx->wram || !ctx->wram7f) return 1;
  QvWram* w = ctx->wram;
  const int32_t intro = QvBattleIntroFrames(ctx);
  const int32_t settle = intro + 76;
  const int32_t cap = ctx->frameCap > 0 ? ctx->frameCap : 0;
  const int32_t frame = ++ctx->frame;
  const int aHeld = (input & kQvBattleInAHeld) || MashA();

  QvBattleSnapLatchEarly(ctx);
  QvBattleSndFrameStart(frame > 2 && frame >= intro);
  if (QvBattleRd8(w, 0xCD2E) == 0 && QvBattleRd8(w, 0xA013) && QvBattleRd8(w, 0xA028) == 0)
    QvBattleSndLineRaise(64);

  int stalled = 0;
  // A stalled frame still does its drawing work, but skips the effect teardown, the idle check
  // and, after the settle frame, the whole wait stage.
  if (ctx->stallFrames > 0) {
    ctx->stallFrames--;
    stalled = 1;
  }

  // CD/04FD: the battle-start sound, once; a line table already waiting skips it.
  if (frame == intro - 1 && !ctx->bgLinesHeld && QvBattleRd8(w, 0xCA1E) == 0) {
    const int32_t posted = QvBattleSfxPost(ctx, 0x18, 0x08, 0x80);
    if (QvBattleTraceOn() && (posted || !QvBattleHostOpsGet()))
      fprintf(stderr, "battlesfx f%d battle-start id=08 pan=80 (CD/04FD)\n", frame);
  }
  // Decided here, before the vertical-blank work can change $CA1E, and used only after
  // QvBattleBgLinesTick.
  const int start = frame == intro && !ctx->bgLinesHeld && QvBattleRd8(w, 0xCA1E) == 0;

  // Cleared first, so a stalled or early frame cannot reuse the last frame's answer.
  ctx->enemyTurnReady = 0;
  g_req.phase = 1;
  g_req.frozenPass = 0;
  int32_t teardown = 0;
  if (ctx->cmbPlaced && frame > settle && !stalled) teardown = QvBattleFxTeardownVblank(ctx) ? 1 : 0;
  g_req.phase = 0;

  if (ctx->cmbPlaced && frame > settle) {
    QvBattleSchedWrap(ctx);
    if (!stalled) ctx->enemyTurnReady = QvBattleIdleCheck(ctx, teardown);
  }
  QvBattleVblank(ctx);
  if (g_req.videoCopy) {
    g_req.videoCopy = 0;
    QvBattleFieldVideoCopy(w);
  }
  if (frame == 1) QvBattleCopy(w, 0x2200, 0x2000, 512);

  uint16_t pad = QvBattlePadCompose(ctx, ScriptOn(), ScriptAbs());
  pad = QvFieldPadRemap(w, pad);
  QvBattlePadRepeat(ctx, pad);

  // $A028 was loaded from $CD29 late in the previous frame. While it is nonzero, both the video
  // latch here and the snapshot in LiveFrame stay frozen.
  ctx->snapHeld = QvBattleRd8(w, 0xA028);
  if (ctx->snapHeld == 0) QvBattleVideoLatchRefresh(ctx);

  QvBattleBgLinesTick(ctx);
  // Written after the tick, so the line table's countdown starts with the next frame. It also puts
  // 0x17 in $CA1F, whose later return to 0 arms the ladder below.
  if (start) QvBattleWr16(w, 0xCA1E, 0x17FF);
  if (ctx->ladderLatch > 0) QvBattleSnapLatch(ctx);
  QvBattlePcLadderStep(ctx);

  const int t = frame >= intro;
  QvBattleHoldCountdown(ctx, t);
  // A finished hold ends the frame here, ahead of the HUD, the effects and the end decision.
  if (ctx->holdDone) return 0;
  QvBattleFleeHold(ctx, input, t);
  if (t) {
    QvBattleHudFrameCount(ctx);
    QvBattleHudCursorCycle(ctx);
    QvBattleHudPalRotate(ctx);
    // $9F46: the sprite palette bits of the battle cursors.
    const uint8_t pal = QvBattleRd8(w, 0x9F46);
    // The mask F1 clears bits 1 to 3, the palette field of a sprite attribute, and keeps flip,
    // priority and the tile's high bit: 0x35 with palette bits 0x06 becomes 0x37.
    for (int k = 0; k < 4; k++) {
      ctx->bracketOam[4 * k + 3] = uint8_t((ctx->bracketOam[4 * k + 3] & 0xF1) | pal);
      ctx->hands[k][3] = uint8_t((ctx->hands[k][3] & 0xF1) | pal);
    }
  }
  QvBattleMsgBoxFrame(ctx);
  QvBattleHudIconTick(ctx);
  if (QvBattleRd8(w, 0xCD02) == 0) {
    QvBfxScrollBuild(ctx);
    QvBfxPalCommit(ctx);
    QvBfxParityToggle(ctx);
  }
  ctx->padMirror = QvBattleRd16(w, 0x00F8);
  if (frame > 2 && frame >= intro && QvBattleRd8(w, 0xCD02) == 0) QvBfxHpPalStep(w);

  const int line64 = Line64();
  QvBfxLineCutReset();
  // The cut is enabled only around the effect programs and switched off right after, so other code
  // that writes the same state is not cut.
  QvBfxLineCutEnableSet(line64);
  if (line64 && QvBattleRd8(w, 0xCD2E) == 0 && QvBattleRd8(w, 0xA013) && QvBattleRd8(w, 0xA028) == 0)
    QvBfxLineCut(ctx, 64);
  QvBfxProgTick(ctx);
  QvBfxLineCutEnableSet(0);

  // Loaded after the line-64 tests above, which must still see the value this frame began with.
  QvBattleWr8(w, 0xA028, QvBattleRd8(w, 0xCD29));
  QvBfxShakeClamp(ctx);
  QvBattleHdmaHold(ctx);
  if (frame != 2) QvBattlePalAnimRun(ctx);
  if (frame > 2 && QvBattleRd8(w, 0xCD02) == 0 && QvBattleRd8(w, 0x0524) == 0) {
    // A 14-frame cycle.
    int8_t cycle = int8_t(QvBattleRd8(w, 0xCDC9) - 1);
    // Counts 13 down to 0: a stored 0 becomes -1 and wraps to 13.
    if (cycle < 0) cycle = 13;
    QvBattleWr8(w, 0xCDC9, uint8_t(cycle));
  }
  QvBattleFrameClocks(ctx);
  if (g_req.fxEnd) {
    g_req.fxEnd = 0;
    QvBattleFxTeardownEnd(w);
  }
  QvBfxBgSwapQueue(ctx);
  // The upload frame depends on the hold: with an intro of 100 frames it is 96 when held and 82
  // otherwise.
  if (frame == (QvBattleNmiHold() ? intro - 4 : intro - 18)) QvBattleRevealUpload(ctx);

  const uint8_t hold = QvBattleRd8(w, 0xCA1F);
  // Fires on the change of $CA1F from nonzero to 0, and only once per battle since ladderArmed
  // stays set here. prevEntryHold must be updated after this test.
  if (ctx->ladderArmed == 0 && ctx->prevEntryHold != 0 && hold == 0) {
    ctx->ladderArmed = 1;
    QvBattlePcLadderSet(ctx, 0x30, 0);
  }
  ctx->prevEntryHold = hold;

  // End decision.
  const int end = endRequest != 0 || (ctx->debugEndFrame >= 0 && frame >= ctx->debugEndFrame);
  // A cap of 0 or less means no limit. The cap is tested before a requested end only for its
  // message; both leave by the same exit.
  if (cap && frame >= cap) {
    fprintf(stderr, "[battle] frame cap (%d) reached with no resolution -- forcing C1/8357 exit\n", cap);
    return QvBattleUnresolvedExit(ctx);
  }
  if (end) return QvBattleUnresolvedExit(ctx);

  // Wait loop: the first state that applies.
  if (stalled && frame > settle) return 0;
  if (ctx->exitState) return QvBattleExitRun(ctx);
  const int32_t r = QvBattleHandoffCheck(ctx);
  // A negative result means no handoff is due, and the stages below get their turn.
  if (r >= 0) return r;
  if (ctx->defeatFrames) return QvBattleDefeatRun(ctx);
  if (ctx->msgDwellCount >= 0) {
    // Only the answer 2 ends the wait, and the outcome is then tested in the same frame.
    if (QvBattleLifelineTick(ctx, aHeld) != 2) return 0;
    ctx->frameAdvanced = 1;
    return QvBattleOutcome(ctx);
  }
  if (ctx->cmdMsgStep < 0) {
    if (frame < settle) return 0;
    // With an intro of 100 frames, frame 175 still returns, 176 starts the gauges and takes the
    // first loop step, and 177 is the first live frame.
    if (frame == settle) {
      QvBattleAtbStart(ctx);
      LoopStep(ctx);
      return 0;
    }
    return LiveFrame(ctx, teardown);
  }
  // A command message is up, so LiveFrame is skipped altogether until the message is done.
  if (!QvBattleCmdMsgDone(ctx, aHeld)) return 0;
  if (!QvBattleDissolveHold(ctx)) QvBattleCounterStep(ctx, 1);
  // A reaction or lifeline raised by the counter step goes first; the loop step must not start
  // another turn beneath it.
  if (ctx->lifelineSeat >= 0 || QvBattleReactBusy(ctx) || QvBattleRd8(w, 0xAEB2)) return 0;
  ctx->liveTick = 0;
  QvBattleWr8(w, 0x00E5, 0);
  LoopStep(ctx);
  return 0;
}
