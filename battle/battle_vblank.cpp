// The battle's vertical blank: what a frame prepared reaches the screen at
// the next one, as on the console, where the interrupt handler copied the
// register shadows, palettes and tiles into the video hardware.
#include "battle/battle_vblank.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "battle/battle_module.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/death_effects.h"
#include "battle/render_snapshot.h"

static int FxHeadDbg() {
  static QvEnvSwitch sw{"QV_FXHEADDBG"};
  return QvEnvOn(&sw);
}

static QvEnvSwitch g_dissolveTrace{"QV_BATTLE_DISSOLVETRACE"};

void QvBattleVblankTraceTestReset() { QvEnvForget(&g_dissolveTrace); }

void QvBattleFxUpload(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleRomView rom;
  if (!QvBattleRomViewGet(&rom) || QvBattleRd8(w, 0xCA17) == 0) return;
  const uint32_t k = QvBattleRd8(w, 0xCA16);
  QvBattleWr8(w, 0xCA16, 0);
  QvBattleWr8(w, 0xCA17, 0);
  // The video-memory word address of effect block k.
  const uint32_t d = uint32_t(QvBattleRomAt8(rom, int32_t(0x0D0600 + 2 * k))) << 8 |
                     QvBattleRomAt8(rom, int32_t(0x0D05FF + 2 * k));
  const uint32_t s = QvBattleRd16(w, 0xCA18);
  if (QvBattleRd8(w, 0xCD1F) == uint8_t(2 * k) && QvBattleRd16(w, 0xCD20) == s) {
    if (QvBattleTraceOn()) fprintf(stderr, "fxupload f%d same block %04X: none\n", ctx->frame, s);
    return;
  }
  QvBattleWr8(w, 0xCD1F, 2 * k);
  QvBattleWr16(w, 0xCD20, s);
  // Sixteen rows of two 16-byte halves; a byte that falls outside the mirror
  // or whose source leaves the bank is dropped.
  const int32_t base = int32_t(2 * d) - 0xF800;
  for (int32_t r = 0; r < 16; r++) {
    for (int32_t half = 0; half < 2; half++) {
      for (int32_t i = 0; i < 16; i++) {
        const int32_t at = base + 64 * r + 16 * half + i;
        const uint32_t src = s + uint32_t(32 * r + 16 * half + i);
        if (at < 0 || at >= int32_t(sizeof ctx->objVram) || src > 0xFFFF) continue;
        ctx->objVram[at] = QvBattleRd8(w, src);
      }
    }
  }
  QvBattleWr8(w, 0xA01F, QvBattleRd8(w, 0xA01F) + 1);
  if (QvBattleTraceOn()) fprintf(stderr, "fxupload f%d vram=%04X src=%04X\n", ctx->frame, d, s);
}

void QvBattleMsgTilesUpload(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const uint8_t parity = uint8_t(QvBattleRd8(w, 0xCE14) + 1);
  QvBattleWr8(w, 0xCE14, parity);
  uint8_t* half = ctx->msgTiles + 512 * (parity & 1);
  if (QvBattleRd8(w, 0xCCEC) == 16) {
    const uint32_t src = parity & 1 ? 0xB400 : 0xB600;
    for (uint32_t i = 0; i < 512; i++) half[i] = QvBattleRd8(w, src + i);
  } else {
    memset(half, 0, 512);
  }
  ctx->msgTilesFlag = 1;
}

void QvBattleVblank(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // The game's own double buffers.
  QvBattleCopy(w, 0xBE8D, 0xBE89, 4);
  QvBattleCopy(w, 0xBE95, 0xBE91, 4);

  if (FxHeadDbg())
    fprintf(stderr, "fxhead f%d CA17=%02X CA1E=%02X CA18=%02X%02X CD1F=%02X CD20=%02X%02X\n", ctx->frame,
            QvBattleRd8(w, 0xCA17), QvBattleRd8(w, 0xCA1E), QvBattleRd8(w, 0xCA19), QvBattleRd8(w, 0xCA18),
            QvBattleRd8(w, 0xCD1F), QvBattleRd8(w, 0xCD21), QvBattleRd8(w, 0xCD20));
  // $CA1E locks the effect video: a request waits for the first vertical
  // blank after it clears.
  const uint8_t lock = QvBattleRd8(w, 0xCA1E);
  if (lock == 0) {
    QvBattleFxUpload(ctx);
  } else if (QvBattleRd8(w, 0xCA17) && QvBattleTraceOn()) {
    fprintf(stderr, "fxupload f%d held: $CA1E=%02X\n", ctx->frame, lock);
  }
  if (ctx->frame >= QvBattleIntroFrames(ctx) && lock == 0 && QvBattleRd8(w, 0xCE0F) == 0)
    QvBattleMsgTilesUpload(ctx);

  for (uint32_t i = 0; i < sizeof ctx->shownWin; i++) ctx->shownWin[i] = QvBattleRd8(w, 0xC861 + i);
  QvBattleWr8(w, 0xBE93, QvBattleRd8(w, 0xC866));
  QvBattleCopy(w, 0xC151, 0xC155, 4);
  ctx->colWinBase = QvBattleRd8(w, 0x007C) & 1 ? 0xC9CF : 0xC9A2;
  for (uint32_t i = 0; i < sizeof ctx->palette; i++) ctx->palette[i] = QvBattleRd8(w, 0x2200 + i);

  // What the previous frame latched is on screen from now on.
  const QvBattleVideoLatch& l = ctx->latch;
  QvBattleVideoLatch& v = ctx->shown;
  memcpy(v.cmbA, l.cmbA, sizeof v.cmbA);
  v.palSelect = l.palSelect;
  memcpy(v.cmbB, l.cmbB, sizeof v.cmbB);
  memcpy(v.present, l.present, sizeof v.present);
  // Each combatant on the field stands on its ground shadow from the frame
  // its presence shows.
  for (uint32_t c = 0; c < 11; c++) ctx->shadowOn[c] = v.present[c] ? 1 : 0;
  for (uint32_t i = 0; i < sizeof ctx->spriteCopy; i++) ctx->spriteCopy[i] = QvBattleRd8(w, 0x0710 + i);
  QvBattleSnapCommit(ctx);

  // The dissolve the previous frame stepped.
  memcpy(ctx->shownDeathStep, ctx->deathStep, sizeof ctx->shownDeathStep);
  memcpy(ctx->shownDeathFrames, ctx->deathFrames, sizeof ctx->shownDeathFrames);
  const int32_t slot = ctx->dissolveSlot;
  if (slot >= 0 && slot < 8 && QvEnvOn(&g_dissolveTrace))
    fprintf(stderr, "dissolveshown f%d slot%d step=%d pkt=%d of %d type=%d\n", ctx->frame, slot,
            ctx->shownDeathStep[slot], ctx->shownDeathFrames[slot], QvBattleDeathFxRate(ctx, slot),
            QvBattleRd8(w, 0x967F + uint32_t(slot)) & 7);

  memcpy(v.fxObj, l.fxObj, sizeof v.fxObj);
  v.lineMode = l.lineMode;
  memcpy(v.fxBlock, l.fxBlock, sizeof v.fxBlock);
  ctx->word0901 = uint32_t(QvBattleRd16(w, 0x0901)) | uint32_t(QvBattleRd16(w, 0x0903)) << 16;
  // The sixteen sprites an effect program inserted show as the cloud layer
  // for one frame.
  ctx->cloudPrev = ctx->cloudOn;
  ctx->cloudOn = ctx->fxSpriteInsert;
  ctx->fxSpriteInsert = 0;
}

void QvBattleRevealUpload(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleRomView rom;
  if (!QvBattleRomViewGet(&rom)) return;
  // Each byte is taken only while it lies inside the image.
  auto put = [&](uint32_t dst, int32_t src, int32_t n) {
    for (int32_t i = 0; i < n; i++)
      if (QvBattleRomHolds(rom, int64_t(src) + i, 1)) QvBattleWr8(w, dst + uint32_t(i), QvBattleRomAt8(rom, src + i));
  };
  put(0x2010, 0x3F9C68, 16);
  put(0x213A, 0x3F9E0A, 6);
  QvBattleCopy(w, 0x2200, 0x2000, 512);
  // Each seat's weapon colours.
  for (uint32_t s = 0; s < 3; s++) {
    const int32_t weapon = QvBattleRd8(w, 0x1C48 + 5 * s);
    if (!QvBattleRomHolds(rom, 0xD6CEC + weapon, 1)) continue;
    const int32_t n = QvBattleRomAt8(rom, 0xD6CEC + weapon);
    put(0x23BA + 32 * s, 0x114B00 + 6 * n, 6);
  }
  if (rom.len > 0x114100) {
    for (uint32_t r = 0; r < 16; r++) {
      put(0x2F00 + 32 * r, int32_t(0x114C80 + 16 * r), 16);
      QvBattleFill(w, 0x2F10 + 32 * r, 16, 0);
    }
    put(0x3100, 0x113900, 2048);
  }
  if (rom.len > 0x114D90) {
    put(0x999F, 0x114D80, 16);
    put(0x235A, 0x1138F2, 6);
    put(0x237A, 0x1138FA, 6);
  }
}
