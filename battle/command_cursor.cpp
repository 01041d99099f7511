// The command cursor's auto-repeat: a held Up or Down turns the cursor again
// 6 frames after the press, then every 2 frames.
#include "battle/command_scheduler.h"

#include "battle/battle_wram.h"

static void Turn(QvWram* w, int32_t s, int32_t dir) {
  const uint32_t at = 0x95DC + uint32_t(s);
  QvBattleWr8(w, at, uint32_t((QvBattleRd8(w, at) % 3 + 3 + dir) % 3));
}

void QvBattleCmdCursorTurn(QvBattleContext* ctx, int32_t s, int32_t upPressed, int32_t downPressed, int32_t upHeld,
                           int32_t downHeld) {
  if (!ctx || !ctx->wram || s < 0 || s > 2) return;
  if (upPressed || downPressed) {
    const int32_t dir = upPressed ? -1 : 1;
    Turn(ctx->wram, s, dir);
    ctx->cursorRepeatDir = dir;
    ctx->cursorRepeatWait = 6;
    return;
  }
  const int32_t held = upHeld ? -1 : downHeld ? 1 : 0;
  if (held != 0 && held == ctx->cursorRepeatDir) {
    if (--ctx->cursorRepeatWait <= 0) {
      Turn(ctx->wram, s, held);
      ctx->cursorRepeatWait = 2;
    }
    return;
  }
  ctx->cursorRepeatDir = ctx->cursorRepeatWait = 0;
}
