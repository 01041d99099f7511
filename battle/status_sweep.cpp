// The expiry sweep of the status timers: what falls due when a timer runs
// out, staged as a status action the frame machine plays like any action;
// the can't-act attack's opening and the revive's staging.
#include <cstdio>

#include "battle/action_walks.h"
#include "battle/asc_arm.h"
#include "battle/atb_gauges.h"
#include "battle/battle_arith.h"
#include "battle/battle_status.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/command_scheduler.h"
#include "battle/effect_staging.h"
#include "battle/pose_ladders.h"
#include "battle/tech_effects.h"

namespace {

// The four tables lie back to back, each 143 bytes: 13 arrays of 11 combatants.
constexpr uint32_t kFlags = 0xAFB6, kTimers = 0xAF27, kReloads = 0xB0D4, kCounts = 0xB045;

// Rows are arrays and columns are combatants: array 8 for combatant 2 is entry 90.
uint32_t Entry(int32_t a, int32_t c) { return 11u * uint32_t(a) + uint32_t(c); }

// The mask at $B186 holds array a in bit 12 - a, so each keep value is 0x1FFF without that one
// bit; array 3 uses bit 9 and keeps 0x1DFF.
void MaskClear(QvWram* w, uint16_t keep) { QvBattleWr16(w, 0xB186, QvBattleRd16(w, 0xB186) & keep); }

void Staged(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0xA0FD, QvBattleRd8(w, 0xA0FD) + 1u);
  QvBattlePcLadderWipe(ctx);
  // A non-negative open frame is also what makes QvBattleStatusSweep stop after the current array.
  ctx->statusOpenFrame = ctx->frame + 2;
}

// A status action of combatant c with the amount in $AD89.
void ActStart(QvBattleContext* ctx, int32_t c, uint8_t kind, uint8_t flags, int32_t handler) {
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0xB1FD, c);
  const uint16_t at = QvBattleDmgIndex(w, c);
  // The amount goes into the first word of the combatant's damage-table entry and the kind into
  // the byte after it, at the offset QvBattleDmgIndex returns.
  QvBattleWr16(w, 0xAD9C + uint32_t(at), QvBattleRd16(w, 0xAD89));
  QvBattleWr8(w, 0xAD9E + uint32_t(at), kind);
  QvBattleWr8(w, 0xB202, flags);
  QvBattleStatusAmountStore(w, c);
  const uint8_t header[6] = {0, 2, 0x7F, 0, 0, 0x80};
  for (uint32_t i = 0; i < 6; i++) QvBattleWr8(w, 0xAE91 + i, header[i]);
  ctx->statusActionKind = handler;
  Staged(ctx);
  if (QvBattleTraceOn()) {
    printf("status-act f%d handler=%d AE93=7F tgt=%d AD9C=%02X%02X kind=%02X B202=%02X\n", ctx->frame, handler, c,
           QvBattleRd8(w, 0xAD9D + uint32_t(at)), QvBattleRd8(w, 0xAD9C + uint32_t(at)), kind, flags);
    fflush(stdout);
  }
}

// The reload of a periodic timer: halved under one status, doubled under another.
uint8_t Reload(QvWram* w, uint32_t e, int halve, int twice) {
  // A reload of 25 becomes 12 when halved and 50 when doubled; with both it is 24, as the halving
  // comes first and loses the odd bit. Doubling 128 or more would wrap in the byte.
  uint8_t t = QvBattleRd8(w, kReloads + e);
  if (halve) t = (t >> 1) & 0x7F;
  if (twice) t = uint8_t(t << 1);
  return t;
}

int32_t ExpireWho(const QvWram* w, int32_t a) {
  // QvBattleStatusPending leaves the cursor one past the position it found, so the combatant is at
  // cursor - 1 in the order list. A cursor of 0 falls back to $AEC7.
  const uint8_t cur = QvBattleRd8(w, 0xB179 + uint32_t(a));
  return cur ? QvBattleRd8(w, 0xB163 + uint32_t(cur - 1)) : QvBattleRd8(w, 0xAEC7);
}

// One array whose status ends after a number of expiries: the mask that drops its pending bit, and
// the record bit to clear when the count runs out.
struct CountDown {
  int32_t array;
  uint16_t keep;
  uint32_t byte;  // the record byte cleared at the last expiry, 0 none
  uint8_t bit;
};
constexpr CountDown kCountDowns[] = {{0, 0x0FFF, 0x1E, 0x80}, {2, 0x1BFF, 0, 0},    {3, 0x1DFF, 0x20, 0x80},
                                     {4, 0x1EFF, 0x20, 0x40}, {5, 0x1F7F, 0x21, 0x40}, {10, 0x1FFB, 0x21, 0x04}};

void Expire(QvBattleContext* ctx, int32_t a) {
  QvWram* w = ctx->wram;
  const int32_t c = ExpireWho(w, a);
  if (c > 10) return;  // an order-list gap names nobody
  const uint32_t e = Entry(a, c), rec = QvBattleCmbOffset(c);
  // Bit 7 of record byte 0x1D marks a combatant that is down; arrays 1 and 9 stage no action for
  // one.
  const int down = QvBattleRd8(w, rec + 0x1D) & 0x80;
  if (QvBattleTraceOn()) {
    printf("status-expire f%d array=%d cmb=%d timer=%02X count=%02X st=%02X/%02X/%02X/%02X\n", ctx->frame, a, c,
           QvBattleRd8(w, kTimers + e), QvBattleRd8(w, kCounts + e), QvBattleRd8(w, rec + 0x1E),
           QvBattleRd8(w, rec + 0x20), QvBattleRd8(w, rec + 0x21), QvBattleRd8(w, rec + 0x22));
    fflush(stdout);
  }
  for (const CountDown& k : kCountDowns) {
    if (k.array != a) continue;
    // Writing 1 removes the expired bit 7 set by the tick, so the timer runs again from its
    // reload.
    QvBattleWr8(w, kFlags + e, 1);
    QvBattleWr8(w, kTimers + e, QvBattleRd8(w, kReloads + e));
    MaskClear(w, k.keep);
    // The count starts at 10, so array 3 with its default reload of 110 lasts ten expiries, or
    // 1100 timer steps, before its status bit goes.
    const uint8_t left = uint8_t(QvBattleRd8(w, kCounts + e) - 1);
    QvBattleWr8(w, kCounts + e, left);
    if (left == 0) {
      QvBattleWr8(w, kCounts + e, 10);
      // Only the first byte of a pair is cleared. If the second byte holds the same bit, the next
      // mirror turns the flag on again.
      if (k.byte) QvBattleWr8(w, rec + k.byte, QvBattleRd8(w, rec + k.byte) & uint8_t(~k.bit));
      QvBattleWr8(w, kFlags + e, 0);
    }
    return;
  }
  const uint8_t st = QvBattleRd8(w, rec + 0x1E);
  if (a == 1) {
    if (down || !(st & 0x40)) {
      MaskClear(w, 0x17FF);
      return;
    }
    QvBattleWr8(w, kFlags + e, 1);
    const uint8_t slow = QvBattleRd8(w, rec + 0x37);
    // Record byte 0x37 both lengthens the wait and shrinks the amount: a value of 4 adds 4 to the
    // reload and makes the divisor 2 + 8 = 10. With the high word at $2E zero, a maximum HP of 300
    // then gives 30.
    QvBattleWr8(w, kTimers + e, QvBattleRd8(w, kReloads + e) + slow);
    QvBattleWr16(w, 0x2A, ((slow >> 1) & 0x7F) + 8);
    QvBattleWr16(w, 0x28, QvBattleRd16(w, rec + 0x05));
    QvBattleDiv32(w, 0);
    QvBattleWr16(w, 0xAD89, QvBattleRd16(w, 0x2C));
    ActStart(ctx, c, 3, 0, 1);
  } else if (a == 8) {
    QvBattleWr8(w, kFlags + e, 1);
    QvBattleWr8(w, kTimers + e,
                Reload(w, e, (QvBattleRd8(w, rec + 0x25) | QvBattleRd8(w, rec + 0x20)) & 0x80, st & 0x20));
    MaskClear(w, 0x1FEF);
    // This amount of 1 is applied on the spot instead of being staged through ActStart, so it
    // opens no action of its own.
    if (st & 0x10) {
      QvBattleWr16(w, 0xAD89, 1);
      QvBattleWr8(w, 0xB202, 0);
      QvBattleWr8(w, 0xB1FD, c);
      QvBattleStatusAmountStore(w, c);
      QvBattleStatusApply(ctx);
    }
  } else if (a == 9) {
    QvBattleWr8(w, kFlags + e, 1);
    QvBattleWr8(w, kTimers + e, Reload(w, e, QvBattleRd8(w, rec + 0x25) & 0x80, st & 0x20));
    MaskClear(w, 0x1FF7);
    const uint8_t left = uint8_t(QvBattleRd8(w, kCounts + e) - 1);
    // The count cycles from 10 down to 1 and back to 10. Unlike the table-driven arrays, reaching
    // the end clears no status here.
    QvBattleWr8(w, kCounts + e, left ? left : 10);
    // Either byte of the pair is enough to stage the action with its fixed amount of 5.
    if (!down && ((QvBattleRd8(w, rec + 0x26) | QvBattleRd8(w, rec + 0x21)) & 0x20)) {
      QvBattleWr16(w, 0xAD89, 5);
      ActStart(ctx, c, 2, 0xC0, 9);
    }
  }
  // Arrays 6, 7 and 11: nothing; their bit stays until the next mask build.
}

int WaitingCommand(const QvBattleContext* ctx) {
  const QvWram* w = ctx->wram;
  return ctx->cmdQueueCount > 0 || QvBattleRd8(w, 0xB188) || QvBattleRd8(w, 0xB189) || QvBattleRd8(w, 0xB18A);
}

}  // namespace

// Walks the arrays in order from the given one, a negative start meaning 0, and handles those
// whose mask bit is set. At most one status action is opened per sweep.
void QvBattleStatusSweep(QvBattleContext* ctx, int32_t from) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  for (int32_t a = from < 0 ? 0 : from; a <= 12; a++) {
    if (QvBattleRd16(w, 0xB186) & (1u << (12 - a))) {
      if (a == 12)
        QvBattleAtbScan(ctx);
      else
        Expire(ctx, a);
      if (ctx->statusOpenFrame >= 0) {
        // The arrays not yet reached keep their bits in $B186. QvBattleStatusPending adds to the
        // old mask, so they are not lost.
        ctx->statusSweepNext = -1;
        return;
      }
    } else if (a == 12 && WaitingCommand(ctx)) {
      // Array 12 is the gauge scan, and it also runs without a mask bit when a command is waiting.
      QvBattleAtbScan(ctx);
    }
  }
  // Reached only when the sweep got through to array 12 without an action opening; the early
  // return leaves $AEC3 as it is.
  QvBattleWr16(w, 0xAEC3, 0);
}

void QvBattleStatusSweepResume(QvBattleContext* ctx) {
  if (!ctx || ctx->statusSweepNext < 0) return;
  const int32_t from = ctx->statusSweepNext;
  // Cleared before the sweep, so one saved position is resumed once.
  ctx->statusSweepNext = -1;
  QvBattleStatusSweep(ctx, from);
}

void QvBattleCantActOpen(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // Taken first, since the two fields are set back to -1 further down.
  const int32_t actor = ctx->cantActActor, target = ctx->cantActTarget;
  QvBattleActionPrep(ctx);
  // The actor must be in $AE91 before QvBattleTargetSeed, which reads it from there as the first
  // entry.
  QvBattleWr8(w, 0xAE91, actor);
  QvBattleWr8(w, 0xAE92, 1);
  // The damage was decided beforehand and is placed directly in slot 0, matching the single target
  // set below.
  ctx->targetDamage[0] = ctx->cantActDamage;
  ctx->actionLive = 1;
  ctx->actor = actor;
  ctx->target = ctx->targets[0] = target;
  ctx->targetCount = 1;
  QvBattleActionWalkSetup(ctx);
  ctx->weaponSfxState = ctx->strikeDone = ctx->damageShown = 0;
  ctx->actionStart = ctx->frame;
  ctx->actionSpan = QvAscActionArm(ctx, actor, 0);
  QvBfxActionHeaderLoad(ctx);
  QvBattleWr8(w, 0xA013, 1);
  QvBattleTargetSeed(w);
  ctx->cantActActor = ctx->cantActTarget = -1;
  ctx->actionMark = 1;
  QvBattleEventMark(ctx, "cantact-open");
}

void QvBattleLifelineStage(QvBattleContext* ctx, int32_t seat, int32_t cont) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  Staged(ctx);
  ctx->statusActionKind = 13;
  ctx->cantActPending = 0;
  // LifelineResume reads these two after the message, to continue the down sweep past this seat.
  ctx->lifelineSeat = seat;
  ctx->lifelineCont = cont;
  // Until something sets the count to 0 or more, QvBattleLifelineTick returns 0 without counting.
  ctx->msgDwellCount = -1;
  if (QvBattleTraceOn()) {
    const uint32_t rec0 = 0xB328 + 4u * uint32_t(seat & 0xFF);
    printf("lifeline f%d seat%d stage AD89=%02X%02X B328=%02X%02X AE95=%02X%02X cont=%d (C1/B30F -> C1/AC57)\n",
           ctx->frame, seat, QvBattleRd8(w, 0xAD8A), QvBattleRd8(w, 0xAD89), QvBattleRd8(w, rec0 + 1),
           QvBattleRd8(w, rec0), QvBattleRd8(w, 0xAE96), QvBattleRd8(w, 0xAE95), cont);
    fflush(stdout);
  }
}
