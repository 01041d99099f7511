// The enemies' death timers, their death sounds and the bookkeeping of a
// felled enemy.
#include "battle/enemy_deaths.h"

#include <cstdio>

#include "battle/battle_msgbox.h"
#include "battle/battle_sound.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/host_ops.h"
#include "data/rom_image.h"
#include "data/rom_view.h"

// The death tint: 9 bytes for $CCD9-$CCE1.
static constexpr int32_t kDeathTint = 0x0EEFE1;

// The death sounds of the frame, by pan, posted together.
static uint8_t g_pans[8];
static int32_t g_panCount = 0;

void QvBattleDeathSfxReset() { g_panCount = 0; }
int32_t QvBattleDeathSfxQueued() { return g_panCount; }

void QvBattleDeathSfxFlush(QvBattleContext* ctx) {
  const int32_t n = g_panCount;
  g_panCount = 0;
  if (!ctx) return;
  for (int32_t i = 0; i < n; i++) QvBattleSfxPost(ctx, 0x18, 0x95, g_pans[i]);
}

int32_t QvBattleDissolveHold(const QvBattleContext* ctx) {
  if (!ctx) return 0;
  return ctx->dissolveSlot >= 0 || (ctx->deathHeldFrame >= 0 && ctx->frame == ctx->deathHeldFrame) ? 1 : 0;
}

void QvBattleFellFlagsApply(QvWram* w) {
  if (!w || !QvBattleRd8(w, 0xAEB2)) return;
  for (uint32_t c = 3; c <= 10; c++)
    if (QvBattleRd8(w, 0xAEB0 + c)) QvBattleWr8(w, 0xAE82 + c, 1);
}

void QvBattleFelledApply(QvBattleContext* ctx, int32_t c) {
  if (!ctx || !ctx->wram || c < 0 || c > 10) return;
  QvWram* w = ctx->wram;
  QvBattleFellFlagsApply(w);
  const uint32_t u = uint32_t(c);
  if (QvBattleRd8(w, 0x9FF7 + u)) return;  // still standing
  QvBattleWr8(w, 0xA0A8 + u, QvBattleRd8(w, 0xA0A8 + u) + 1);
  QvBattleWr8(w, 0xAEB0 + u, 0);
  QvBattleWr8(w, 0x98A4 + u, 0);
}

void QvBattleDeathPalette(QvBattleContext* ctx, int32_t slot) {
  if (!ctx || !ctx->wram || slot < 0 || slot > 7) return;
  QvWram* w = ctx->wram;
  const uint32_t k = uint32_t(slot);
  // The stage entry's byte 7, bit 6: the enemy keeps its palette.
  if (QvBattleRd8(w, 0x9FFA + k) || QvBattleRd8(w, 0x99B8 + k) == 0 || (QvBattleRd8(w, 0x29C6 + 12 * k) & 0x40))
    return;
  const uint8_t n = QvBattleRd8(w, 0x993F + k);
  QvBattleWr8(w, 0x993F + k, 8);
  ctx->deathPalette[k] = 1;
  const uint32_t row = 0x2302 + 16 * uint32_t(n & 0x0F);
  QvBattleCopy(w, 0x2182, row, 24);
  QvBattleCopy(w, 0x2382, row, 24);
}

// The death sound of slot k joins the frame's list; a death routine's
// first sound brings the death tint.
static void DeathSoundQueue(QvBattleContext* ctx, int32_t k) {
  QvWram* w = ctx->wram;
  const uint8_t pan = QvBattleRd8(w, 0x1D0F + uint32_t(k));
  if (QvBattleHostOpsGet() && g_panCount < 8) g_pans[g_panCount++] = pan;
  if (ctx->deathSpecial[k] && QvBattleRd8(w, 0x99D2) == 0) {
    int32_t len = 0;
    const uint8_t* rom = QvRomImageGet(&len);
    if (rom && len > kDeathTint + 8) {
      for (int32_t i = 0; i < 9; i++) QvBattleWr8(w, 0xCCD9 + uint32_t(i), QvRomByte(rom, len, kDeathTint + i));
      QvBattleWr8(w, 0xCCE5, QvBattleRd8(w, 0xCCE5) | 0x80);
    }
  }
  if (QvBattleTraceOn())
    fprintf(stderr, "battlesfx f%d death slot=%d cmb=%d cmd=18 id=95 pan=%02X\n", ctx->frame, k, k + 3, pan);
}

void QvBattleDeathCountdown(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  for (int32_t k = 0; k < 8; k++) {
    if (ctx->deathCountdown[k] < 1) continue;
    if (ctx->deathSpecial[k]) {
      if (k != ctx->dissolveSlot) continue;
      if (QvBattleRd8(w, 0xCD05)) QvBattleMsgTypeStep(ctx);
    }
    // The last frame waits for a running tint.
    if (ctx->deathCountdown[k] == 1 && ctx->tintBusy) continue;
    if (--ctx->deathCountdown[k] != 0) continue;
    const uint8_t state = QvBattleRd8(w, 0x99D2);
    int now = 0;
    if (state != 0 && state != 2) {
      if (QvBattleRd8(w, 0x2A21) & 0x10) {
        now = 1;
      } else if (QvBattleRd8(w, 0xA08F + uint32_t(k))) {
        ctx->deathHold[k] = 64;  // the death effect after the dissolve
        continue;
      }
    }
    if (!now && (QvBattleRd8(w, 0xA020 + uint32_t(k)) & 0x01)) {
      // Dies by its death effect in place of the dissolve.
      ctx->dissolvePending.slot = k;
      ctx->dissolvePending.effect = 56;
      ctx->dissolvePending.stage = 0;
      ctx->dissolvePending.state = 0;
      continue;
    }
    DeathSoundQueue(ctx, k);
  }
}
