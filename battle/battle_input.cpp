#include "battle/battle_input.h"

#include "battle/battle_frame.h"
#include "battle/battle_items.h"
#include "battle/battle_menus.h"
#include "battle/command_scheduler.h"
#include "battle/battle_script.h"
#include "battle/battle_sound.h"
#include "battle/battle_targets.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/hud_windows.h"
#include "battle/screen_bits.h"

// The button each scripted letter holds, console layout.
static uint16_t ScriptButton(char c) {
  switch (c) {
    case 'a': return 0x0080;
    case 'b': return 0x8000;
    case 'u': return 0x0800;
    case 'd': return 0x0400;
    case 'l': return 0x0200;
    case 'r': return 0x0100;
    case 'L': return 0x0020;
    case 'R': return 0x0010;
    default: return 0;
  }
}

uint16_t QvBattlePadCompose(QvBattleContext* ctx, int32_t scriptOn, int32_t scriptAbs) {
  if (!ctx) return 0;
  uint32_t pad = ctx->battlePad;
  if (scriptOn) {
    // The script counts from the first frame of the battle proper, two after
    // the settle frame, unless it is indexed by the absolute frame.
    const int32_t index = scriptAbs ? ctx->frame - 1 : ctx->frame - QvBattleSettleFrame(ctx) - 2;
    pad |= ScriptButton(QvBattleScriptLetter(index));
  }
  // The injection acts a frame after it is sampled; its low nibble is the
  // pad word's high one.
  const uint32_t old = uint32_t(ctx->holdPrev);
  ctx->holdPrev = QvBattleHoldBtnInject(ctx);
  pad += (old & 0xF0) + ((old & 0x0F) << 12);
  return uint16_t(pad);
}

// The edge and auto-repeat rule: new presses, and the whole held word
// when the countdown runs out (15 frames after an idle frame, then every
// frame; 24 after a confirm).
void QvBattlePadRepeat(QvBattleContext* ctx, uint16_t word) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const uint16_t prev = QvBattleRd16(w, 0xCC99);
  QvBattleWr16(w, 0xCC99, word);
  uint16_t out = 0;
  if (word == 0 && prev == 0) {
    QvBattleWr16(w, 0xCC9B, 15);
  } else {
    out = uint16_t(word & ~prev);
    if (word & prev) {
      uint16_t count = uint16_t(QvBattleRd16(w, 0xCC9B) - 1);
      if (count == 0) {
        count = 1;
        out = word;
      }
      QvBattleWr16(w, 0xCC9B, count);
    }
  }
  QvBattleWr8(w, 0x00EE, QvBattleRd8(w, 0x00EE) | (out & 0xFF));
  QvBattleWr8(w, 0x00EF, QvBattleRd8(w, 0x00EF) | (out >> 8));
  QvBattleWr16(w, 0xCC97, out);
  if (out & 0x80) QvBattleWr16(w, 0xCC9B, 24);
}

QvBattleMenuInput* QvBattleInputDecode(QvBattleMenuInput* in, QvBattleContext* ctx, int32_t seat) {
  *in = QvBattleMenuInput{};
  if (!ctx || !ctx->wram) return in;
  QvWram* w = ctx->wram;
  const uint8_t ee = QvBattleRd8(w, 0x00EE), ef = QvBattleRd8(w, 0x00EF);
  QvBattleWr8(w, 0x00EE, 0);
  QvBattleWr8(w, 0x00EF, 0);
  if (seat < 0) return in;
  if (QvBattleRd8(w, 0x9609)) {
    in->cycle = QvBattleTargetCycleDir(w, ef, &in->cycleLabel);
    if (ee & 0x08) in->cancel = 1;
    else if (ee & 0xC0) in->confirm = 1;
    else if (QvBattleRd8(w, 0x960C) & 0x80) {
    } else if (ef & 0x05) in->down = 1;
    else if (ef & 0x0A) in->up = 1;
  } else if (ctx->techMenuOpen || ctx->itemMenuOpen) {
    if (ee & 0x80) in->confirm = 1;
    else if (ee & 0x08) in->cancel = 1;
    else if (ef & 0x0A) in->up = 1;
    else if (ef & 0x05) in->down = 1;
    else if (ctx->itemMenuOpen && (ee & 0x20)) in->left = 1;
    else if (ctx->itemMenuOpen && (ee & 0x10)) in->right = 1;
  } else if (QvBattleRd8(w, 0xA0D4) && (ee & 0x40)) {
    // The quick attack: straight to Attack's target.
    QvBattleWr8(w, 0xA114, QvBattleRd8(w, 0xA114) + 1u);
    QvBattleWr8(w, 0x95DC + uint32_t(seat), 0);
    in->confirm = 1;
  } else if (ef & 0x02) in->left = 1;
  else if (ef & 0x08) in->up = 1;
  else if (ef & 0x04) in->down = 1;
  else if (ef & 0x01) in->right = 1;
  else if (ee & 0x80) in->confirm = 1;
  return in;
}

void QvBattleInputFrame(QvBattleContext* ctx, int32_t mash, const char* pass) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleReadyPop(w);
  QvBattleHudTick(ctx);
  QvBattleItemPendingMerge(ctx);
  const int32_t seat = QvBattleReadyOpenSeat(w);
  if (mash && seat >= 0) QvBattleWr8(w, 0x00EE, QvBattleRd8(w, 0x00EE) | 0x80);
  // The bracket is decided before the menus move and drawn after them.
  uint8_t oam[16];
  const int shown = !(QvBattleRd8(w, 0x95D5) & 0x80) && QvBattleRd8(w, 0x9609) == 0 &&
                    QvBattleHudBracketOam(ctx, w, oam);
  QvBattleMenuInput in;
  QvBattleInputDecode(&in, ctx, seat);
  if (seat >= 0) QvBattleMenuStep(ctx, seat, &in, pass);
  QvBattleHudBracketDraw(ctx, shown ? oam : nullptr);
}

// $AE91 the acting seat, $AE92-$AE93 the AI's action bytes.
void QvBattleActionHeadCopy(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0xAE91, QvBattleRd8(w, 0xB18B));
  QvBattleWr8(w, 0xAE92, QvBattleRd8(w, 0xAED3));
  QvBattleWr8(w, 0xAE93, QvBattleRd8(w, 0xAED4));
  QvBattleWr8(w, 0xAE90, 0);
}
