/*
 * Types the battle message one step at a time and closes its box after a dwell.
 * QvBattleMsgBoxFrame decides once a frame whether to type now, to wait, or to leave a request
 * that QvBattleMsgTypePending carries out after the frame. $CD05 is non-zero while there is text
 * left, and $CCED and $CCEB hold the running dwell. The request, skip, delay and start frame are
 * file statics, which QvBattleMsgBoxReset must clear for each battle.
 */
#include "battle/battle_msgbox.h"

#include <cstdio>

#include "battle/action_runner.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/enemy_deaths.h"
#include "battle/hud_messages.h"

namespace {
int32_t g_typeRequest;
int32_t g_skipOnce;
int32_t g_typeDelay;
int32_t g_typeStartFrame = -1;
}  // namespace

void QvBattleMsgSkipOnce() { g_skipOnce = 1; }
// Two box frames: the first lowers the delay to 1, the second types a step even if the message is
// being held.
void QvBattleMsgTypeDelay() { g_typeDelay = 2; }

void QvBattleMsgBoxReset() {
  g_typeRequest = 0;
  g_skipOnce = 0;
  g_typeDelay = 0;
  g_typeStartFrame = -1;
}

int32_t QvBattleActionLeadReached(const QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || !ctx->actionLive || !QvBattleRd8(ctx->wram, 0xA013)) return 0;
  if (QvBattleDissolveHold(ctx)) return 0;
  // With a lead of 30 this turns true 19 frames after the action began and stays so while the
  // action is live.
  return ctx->frame - ctx->actionStart >= QvBattleActionFxLead(ctx) - 11 ? 1 : 0;
}

void QvBattleMsgTypeStep(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const int32_t counter = ++ctx->msgStepCount;
  // The speed is bits 3-5 of $2991: 0x2A gives 5. It picks the dwell from the ROM table; the
  // default stands when the table byte cannot be read.
  const uint32_t speed = QvBattleRd8(w, 0x2991) >> 3 & 7;
  int32_t dwell = kQvBattleMsgDwellDefault;
  QvBattleRomView rom;
  if (QvBattleRomViewGet(&rom)) {
    QvBattleHudMsgPost(ctx, 1);
    const uint8_t more = QvBattleRd8(w, 0x0215);
    if (QvBattleTraceOn()) {
      // The engine's own flag against the native count of the message's width.
      const int32_t width = QvBattleHudMsgWidth(w);
      if ((more != 0) != (counter <= width))
        fprintf(stderr,
                "msgtype f%d step %d: the engine's $0215 = %02X, the count says %s (id %02X table %02X:%02X%02X)\n",
                ctx->frame, counter, more, counter > width ? "end" : "more", QvBattleRd8(w, 0x020C),
                QvBattleRd8(w, 0x020F), QvBattleRd8(w, 0x020E), QvBattleRd8(w, 0x020D));
    }
    QvBattleWr8(w, 0xCD05, more);
    const int32_t at = kQvBattleMsgSpeedTable + int32_t(speed);
    if (QvBattleRomHolds(rom, at, 1)) dwell = QvBattleRomAt8(rom, at);
  } else {
    QvBattleWr8(w, 0x0213, 1);
    // Without a ROM the step count stands in for the engine's flag: with a width of 5, steps 1-5
    // leave 16 and step 6 writes 0.
    QvBattleWr8(w, 0xCD05, counter <= QvBattleHudMsgWidth(w) ? 16 : 0);
  }
  // Every step arms the dwell and reloads it, so the countdown runs out only after typing has
  // stopped.
  QvBattleWr8(w, 0xCCED, uint8_t(QvBattleRd8(w, 0xCCED) + 1));
  QvBattleWr8(w, 0xCCEB, uint32_t(dwell));
  if (QvBattleRd8(w, 0xCD05) == 0) QvBattleEventMark(ctx, "box-open");
}

void QvBattleMsgTypePending(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || !g_typeRequest) return;
  // Dropped even when $CD05 is 0, so a request cannot wait for a later message.
  g_typeRequest = 0;
  if (QvBattleRd8(ctx->wram, 0xCD05)) QvBattleMsgTypeStep(ctx);
}

void QvBattleMsgBoxFrame(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // A new action ($A0FD counted up) brings its own message.
  const uint8_t action = QvBattleRd8(w, 0xA0FD);
  // An action counts as new for one frame only, since the number is remembered at once; 0 never
  // does.
  const int32_t fresh = action != 0 && action != ctx->msgLastAction;
  ctx->msgLastAction = action;

  const int32_t wait = QvBattleHudMsgWaitKind(ctx, fresh);
  if (wait && QvBattleTraceOn())
    fprintf(stderr, "typeheld f%d wait %d (rel %d, $CD05 %02X)\n", ctx->frame, wait, ctx->frame - ctx->actionStart,
            QvBattleRd8(w, 0xCD05));

  // The finished box's dwell.
  if (QvBattleRd8(w, 0xCCED)) {
    const uint8_t dwell = uint8_t(QvBattleRd8(w, 0xCCEB) - 1);
    QvBattleWr8(w, 0xCCEB, dwell);
    if (dwell == 0) {
      if (QvBattleRd8(w, 0xCD1D)) QvBattleWr8(w, 0xCE17, 0xFF);
      QvBattleWr8(w, 0xCA24, uint8_t(QvBattleRd8(w, 0xCA24) + 1));
      QvBattleWr8(w, 0xCD1D, 0);
      QvBattleWr8(w, 0xCCEC, 0);
      QvBattleWr8(w, 0xCCED, 0);
      QvBattleEventMark(ctx, "box-close");
    }
  }

  g_typeRequest = 0;
  // The skip leaves before the delay is counted, so a pending delay stands still for this frame.
  if (g_skipOnce) {
    g_skipOnce = 0;
    return;
  }
  if (g_typeDelay == 2) {
    g_typeDelay = 1;
  } else if (g_typeDelay == 1) {
    g_typeDelay = 0;
    if (QvBattleRd8(w, 0xCD05)) QvBattleMsgTypeStep(ctx);
  }
  if (fresh && QvBattleRd8(w, 0xA013) == 0) g_typeStartFrame = ctx->frame + 1;
  if (wait) return;
  // At most one branch is taken. The first two leave the step to QvBattleMsgTypePending; the last
  // types it here.
  if (ctx->frame == g_typeStartFrame) {
    g_typeStartFrame = -1;
    g_typeRequest = 1;
  } else if (QvBattleActionLeadReached(ctx)) {
    g_typeRequest = 1;
  } else if (QvBattleRd8(w, 0xCD05)) {
    QvBattleMsgTypeStep(ctx);
  }
}
