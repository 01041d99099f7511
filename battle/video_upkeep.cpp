// The battle's per-frame video upkeep beside the vertical blank: the frame
// clocks, the background scroll drift, the location's palette animation over
// the battle, the HDMA channel hold and the object-sheet cycle.
#include <cstdio>

#include "base/env_switch.h"
#include "battle/anim_movers.h"
#include "battle/battle_module.h"
#include "battle/battle_trace.h"
#include "battle/battle_vblank.h"
#include "battle/battle_wram.h"
#include "battle/object_sheet_hook.h"
#include "battle/pose_ladders.h"
#include "data/rom_image.h"
#include "field/field_tick.h"
#include "field/joypad.h"
#include "field/palette_anim.h"

static int SchedTrace() {
  static QvEnvSwitch sw{"QV_BATTLE_SCHEDTRACE"};
  return QvEnvOn(&sw);
}

// Frames up to 2 take a path of their own: drift and play time run without looking at $CD02, and
// $007C stays put. From frame 3 play time waits until the intro's frames are over, while drift and
// the $007C count stop whenever $CD02 is nonzero.
void QvBattleFrameClocks(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (ctx->frame <= 2) {
    QvBattleScrollDrift(w);
    if (ctx->frame == 1) {
      QvBattleWr8(w, 0x0153, QvBattleRd8(w, 0x0153) | 0x80);
      QvFieldHdmaFlip(w);
      QvBattleWr8(w, 0x0153, QvBattleRd8(w, 0x0153) & 0x7F);
      const uint16_t t = uint16_t(QvBattleRd16(w, 0x0158) + 1);
      // The mask keeps bit 15 and a ten-bit count, so 0x03FF steps to 0 without carrying into the
      // bits above.
      QvBattleWr16(w, 0x0158, t & 0x83FF);
    }
    QvPlayTimeTick(w);
    return;
  }
  if (ctx->frame >= QvBattleIntroFrames(ctx)) QvPlayTimeTick(w);
  if (QvBattleRd8(w, 0xCD02)) return;
  QvBattleScrollDrift(w);
  QvBattleWr16(w, 0x007C, QvBattleRd16(w, 0x007C) + 1);
}

// The byte at acc is a signed count of sixteenths: 0x25 (37) adds 2 to the scroll word and leaves
// 5. A null bank7f means the second 64K of w's own bytes.
void QvBattleDriftStep(uint8_t* bank7f, QvWram* w, uint32_t acc, uint32_t word, uint32_t mirror) {
  if (!w) return;
  if (!bank7f) bank7f = w->bytes + 0x10000;
  acc &= 0xFFFF;
  word &= 0xFFFF;
  const uint8_t a = bank7f[acc];
  uint16_t v = uint16_t(bank7f[word] | bank7f[(word + 1) & 0xFFFF] << 8);
  // Whole sixteenths move the scroll; the fraction stays behind, signed.
  if (a & 0x80) v = uint16_t(v - (uint8_t(-a) >> 4));
  else v = uint16_t(v + (a >> 4));
  bank7f[word] = uint8_t(v);
  bank7f[(word + 1) & 0xFFFF] = uint8_t(v >> 8);
  QvBattleWr16(w, mirror, v);
  uint8_t frac = a & 0x0F;
  // A negative remainder needs its high bits back or the next call would read it as positive: 0xE5
  // (-27) moves the word by -1 and leaves 0xF5 (-11).
  if ((a & 0x80) && frac) frac |= 0xF0;
  bank7f[acc] = frac;
  QvWramWritten(0x7F0000 + word, 2);
  QvWramWritten(0x7F0000 + acc, 1);
}

// Mode bits 1 and 2 each enable one pair of scroll words. A speed of 4 moves its word by one every
// fourth call, as the accumulator reaches 16.
void QvBattleScrollDrift(QvWram* w) {
  if (!w) return;
  uint8_t* b = w->bytes + 0x10000;
  const uint8_t mode = b[0x3415];
  if (mode & 2) {
    b[0x341D] = uint8_t(b[0x341D] + b[0x3417]);
    b[0x341E] = uint8_t(b[0x341E] + b[0x3418]);
    if (b[0x341D]) QvBattleDriftStep(b, w, 0x341D, 0x346B, 0x2C74);
    QvBattleDriftStep(b, w, 0x341E, 0x346D, 0x2C76);
  }
  if (mode & 4) {
    b[0x341F] = uint8_t(b[0x341F] + b[0x3419]);
    b[0x3420] = uint8_t(b[0x3420] + b[0x341A]);
    QvBattleDriftStep(b, w, 0x341F, 0x346F, 0x2C78);
    QvBattleDriftStep(b, w, 0x3420, 0x3471, 0x2C7A);
  }
}

// Only rows of 16 colours that lie wholly inside the range are marked: first 8, count 40 ends at
// 48 and marks rows 1 and 2, not row 0. A negative slot stores mode 0.
void QvBattlePalAnimRows(QvBattleContext* ctx, int32_t first, int32_t count, int32_t slot, int32_t mode) {
  if (!ctx || count <= 0 || first < 0) return;
  const int32_t end = first + count;
  if ((mode & 0x20) && end > 128) {
    static int said;
    if (!said) {
      said = 1;
      fprintf(stderr,
              "objslot: mode 4 sub-mode %d over CGRAM %02X+%02X reaches the OBJ palettes -- not in the one-factor "
              "view\n",
              mode & 0x1F, first, count);
    }
    return;
  }
  const int16_t m = int16_t(slot < 0 ? 0 : mode);
  for (int32_t r = (first + 15) / 16; r < 16 && 16 * (r + 1) <= end; r++) {
    ctx->palAnimRowSlot[r] = int16_t(slot);
    ctx->palAnimRowMode[r] = m;
  }
}

// The animation's level arrives as the row's slot and its flags as the row's mode.
static void PalAnimChange(void* user, int32_t first, int32_t count, int32_t level, int32_t flags) {
  QvBattlePalAnimRows(static_cast<QvBattleContext*>(user), first, count, level, flags);
}

void QvBattlePalAnimRun(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  QvPalAnimContext c{};
  c.wram = ctx->wram;
  c.enabled = 1;
  c.tag = QvBattleTraceOn() ? "fleeobj" : nullptr;
  c.frame = uint32_t(ctx->frame);
  c.change = PalAnimChange;
  c.user = ctx;
  c.rom = rom;
  c.romLen = rom ? len : 0;
  QvFieldPalAnimTick(&c);
}

// $CE12 latches the hold, so the channel bytes are saved once on entry; saving again would replace
// them with the zeros written here.
void QvBattleHdmaHold(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (QvBattleRd8(w, 0xCFFF)) {
    if (QvBattleRd8(w, 0xCE12)) return;
    QvBattleWr8(w, 0xCE12, 1);
    for (uint32_t k = 0; k < 8; k++) {
      const uint8_t b = QvBattleRd8(w, 0x0520 + 12 * k);
      QvBattleWr8(w, 0xCD2F + k, b);
      // Bit 7 set or a high nibble of 1 stops the channel: 0x93 and 0x14 are zeroed, 0x25 keeps
      // running.
      if ((b & 0x80) || (b >> 4) == 1) QvBattleWr8(w, 0x0520 + 12 * k, 0);
    }
  } else if (QvBattleRd8(w, 0xCE12)) {
    QvBattleWr8(w, 0xCE12, 0);
    for (uint32_t k = 0; k < 8; k++) QvBattleWr8(w, 0x0520 + 12 * k, QvBattleRd8(w, 0xCD2F + k));
  }
}

void QvBattleSheetHookReset() { QvBattlePcLadderPosesForget(); }

// $00A4 steps through phases 0 to 3, one per call, only while $A013 is zero and $00E5 is not. The
// pose memory is dropped at phase 0, before that phase's hook call.
void QvBattleSchedWrap(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (QvBattleRd8(w, 0xA013) == 0 && QvBattleRd8(w, 0x00E5)) {
    const uint8_t phase = QvBattleRd8(w, 0x00A4);
    if (phase == 0) QvBattleSheetHookReset();
    QvBattleObjSheetHookCall(w, phase & 3, -1);
    const uint8_t next = uint8_t((phase + 1) & 3);
    QvBattleWr8(w, 0x00A4, next);
    if (next == 0 && SchedTrace()) fprintf(stderr, "schedwrap f%d A4=0\n", ctx->frame);
  }
  // This does not depend on the phase step above, so it also runs on frames where $00A4 stands
  // still.
  if (!ctx->ascArmed) QvBattleSheetHookKick(ctx);
}
