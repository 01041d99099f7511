// The battle messages the status code and the command messages post, their
// dwell, and the revive's message with the resumed down sweep after it.
#include <cstdio>

#include "battle/atb_gauges.h"
#include "battle/attack_formula.h"
#include "battle/battle_input.h"
#include "battle/battle_sound.h"
#include "battle/battle_status.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/end_paths.h"
#include "battle/hud_messages.h"
#include "data/rom_image.h"
#include "data/rom_view.h"

namespace {

// The sound of each battle message, by id.
constexpr int32_t kMsgSounds = 0x11EE99;
// The message speeds, by bits 3-5 of the settings byte $2991.
constexpr int32_t kMsgSpeeds = 0x0D019D;
constexpr int32_t kMsgSpeedNoRom = 160;

// A missing image forces the length to 0, so a bounds check made against it fails as well as the
// null test.
const uint8_t* Rom(int32_t* len) {
  *len = 0;
  const uint8_t* rom = QvRomImageGet(len);
  if (!rom) *len = 0;
  return rom;
}

// After the revive's message: the down sweep goes on after the seat.
int32_t LifelineResume(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  QvBattleDmgTableClear(w);
  QvBattleWr8(w, 0x0024, 0);
  // Both values are copied and the fields reset before the sweep runs, because
  // QvBattleLifelineStage writes the same fields; a reset made afterwards would wipe a newly
  // staged revive.
  const int32_t seat = ctx->lifelineSeat, cont = ctx->lifelineCont;
  ctx->lifelineSeat = -1;
  ctx->lifelineCont = 0;
  ctx->msgDwellCount = -1;
  if (QvBattleTraceOn()) {
    printf("lifeline f%d resume sweep at %d cont=%d\n", ctx->frame, seat + 1, cont);
    fflush(stdout);
  }
  // The sweep starts one past the revived seat, so seat 0 resumes at 1. A nonzero result ends here
  // with 1, and the think slot stays untouched.
  if (QvBattleDownSweep(ctx, seat + 1, cont)) return 1;
  if (cont == 1) return 2;
  const int32_t slot = ctx->lifelineThinkSlot;
  ctx->lifelineThinkSlot = -1;
  QvBattleThinkResume(ctx, slot);
  QvBattleWr16(w, 0xAEC3, 0);
  QvBattleWr8(w, 0x00E5, 0);
  QvBattleLoopStep(ctx);
  return 0;
}

}  // namespace

void QvBattleMsgShow(QvBattleContext* ctx, int32_t n) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // The battle message table at CE:EF11.
  QvBattleWr8(w, 0x020D, 0x11);
  QvBattleWr8(w, 0x020E, 0xEF);
  QvBattleWr8(w, 0x020F, 0xCE);
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  // Only the low byte of n picks the sound, while the whole table lookup is still checked against
  // the image length.
  const int32_t at = kMsgSounds + (n & 0xFF);
  if (rom && at < len) {
    const uint8_t id = QvRomByte(rom, len, at);
    if (id != 0xFF) QvBattleSfxPost(ctx, 0x18, id, 0x80);
  }
  QvBattleWr8(w, 0x020C, n);
  QvBattleWr8(w, 0xCCED, 0);
  QvBattleWr8(w, 0x02A1, 0);
  // $0210-$0212 take the address 7E:B400, the same buffer that is zeroed below before the message
  // is rendered into it.
  QvBattleWr8(w, 0x0210, 0x00);
  QvBattleWr8(w, 0x0211, 0xB4);
  QvBattleWr8(w, 0x0212, 0x7E);
  QvBattleWr8(w, 0x0214, 0);
  QvBattleFill(w, 0xB400, 0x400, 0);
  QvBattleHudMsgRender(ctx);
  QvBattleHudMsgPost(ctx, 0x40);
}

// Counts one step per call and returns 1 once the message is finished; null arguments also count
// as finished, so a caller does not wait forever. A negative *closeAt means the message is still
// open.
int32_t QvBattleMsgDwell(QvBattleContext* ctx, int32_t* count, int32_t* closeAt, int32_t skip) {
  if (!ctx || !ctx->wram || !count || !closeAt) return 1;
  QvWram* w = ctx->wram;
  const int32_t n = ++*count;
  if (n == 2) {
    QvBattleWr8(w, 0xCA24, QvBattleRd8(w, 0xCA24) + 1u);
    QvBattleWr8(w, 0xCCEC, 0x10);
  } else if (n > 2 && QvBattleRd8(w, 0x993A)) {
    QvBattleWr8(w, 0x993A, 0);
    QvBattleWr8(w, 0x00E5, 0);
    QvBattleInputFrame(ctx, 0, "frozen");
  }
  if (*closeAt < 0) {
    if (n > 18) {
      int32_t len = 0;
      const uint8_t* rom = Rom(&len);
      // Settings bits 3-5 give an index of 0-7, so a byte of 0x18 picks entry 3.
      const int32_t speed =
          rom ? QvRomByte(rom, len, kMsgSpeeds + ((QvBattleRd8(w, 0x2991) >> 3) & 7)) : kMsgSpeedNoRom;
      // At speed 160 the message closes by itself at count 178 and the dwell ends 16 counts later,
      // at 194. A skip works from count 19 on.
      if (skip || n >= speed + 18) {
        QvBattleWr8(w, 0xCA24, QvBattleRd8(w, 0xCA24) + 1u);
        QvBattleWr8(w, 0xCCEC, 0);
        QvBattleWr8(w, 0xCCED, 0);
        *closeAt = n;
        if (QvBattleTraceOn()) {
          printf("msg01B3 f%d close id=%02X\n", ctx->frame, QvBattleRd8(w, 0x020C));
          fflush(stdout);
        }
      }
    }
    return 0;
  }
  return n >= *closeAt + 16;
}

int32_t QvBattleLifelineTick(QvBattleContext* ctx, int32_t aHeld) {
  if (!ctx || !ctx->wram) return 2;
  // A negative count means no message is running yet, which is how the staging leaves it.
  if (ctx->msgDwellCount < 0) return 0;
  if (!QvBattleMsgDwell(ctx, &ctx->msgDwellCount, &ctx->msgCloseAt, aHeld)) return 0;
  return LifelineResume(ctx);
}
