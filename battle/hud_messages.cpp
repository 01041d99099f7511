#include "battle/hud_messages.h"

#include <cstring>

#include "battle/battle_results.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "field/vwf_text.h"

namespace {

// The renderer's stand-in for bank $7F. The game passes a length of $201:
// the name code $1F reads $7F:0200, so the scratch holds that byte too.
constexpr int32_t kScratchLen = 0x201;

// Widths of the codes $21-$9F: the byte at ROM 0x1E0000 + the code's word at
// 0x1EF9BE. For these codes that word is the dictionary pointer ($DE:FA00 +
// 2 (code - $21)), so the byte is the length of the word the renderer types.
constexpr int32_t kGlyphWidthBase = 0x1E0000;
constexpr int32_t kGlyphWidthIndex = 0x1EF9BE;

void RendererRun(QvBattleContext* ctx, int step) {
  QvBattleRomView rom;
  if (!ctx || !ctx->wram || !QvBattleRomViewGet(&rom)) return;
  uint8_t scratch[kScratchLen];
  memset(scratch, 0, sizeof scratch);
  if (step)
    QvTextVwfStepTo(ctx->wram, scratch, kScratchLen, rom.bytes, rom.len);
  else
    QvTextVwfStartTo(ctx->wram, scratch, kScratchLen, rom.bytes, rom.len);
}

int32_t Digits(uint16_t n) {
  int32_t d = 1;
  while (n >= 10) {
    n = uint16_t(n / 10);
    d++;
  }
  return d;
}

// Shows message n of the table unless a box is busy or its mark is the one
// shown; a mark of $FF shows nothing.
void ShowFrom(QvBattleContext* ctx, uint32_t table, int32_t mark, int32_t n) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (QvBattleRd8(w, 0xCD1E) || QvBattleRd8(w, 0xCD1D)) return;
  const uint8_t shown = uint8_t(mark);
  if (shown == QvBattleRd8(w, 0xCD06)) return;
  QvBattleWr8(w, 0xCD06, shown);
  if (shown == 0xFF) return;
  QvBattleHudMsgOpen(ctx, table, n);
  QvBattleWr8(w, 0xCA24, uint8_t(QvBattleRd8(w, 0xCA24) + 1));  // the line tables reload
  QvBattleWr8(w, 0xCCEC, 16);
  QvBattleWr8(w, 0xCD05, 1);
}

}  // namespace

void QvBattleHudMsgRender(QvBattleContext* ctx) { RendererRun(ctx, 0); }

void QvBattleHudMsgPost(QvBattleContext* ctx, int32_t value) {
  if (!ctx || !ctx->wram) return;
  QvBattleWr8(ctx->wram, 0x0213, uint32_t(value) & 0xFF);
  RendererRun(ctx, 1);
}

void QvBattleHudMsgOpen(QvBattleContext* ctx, uint32_t table, int32_t n) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleWr16(w, 0x020D, table & 0xFFFF);
  QvBattleWr8(w, 0x020F, table >> 16 & 0xFF);
  QvBattleWr8(w, 0x020C, uint32_t(n) & 0xFF);
  QvBattleWr8(w, 0xCCED, 0);
  QvBattleWr8(w, 0x02A1, 0);
  QvBattleWr16(w, 0x0210, kQvBattleMsgPixels);
  QvBattleWr8(w, 0x0212, 0x7E);
  QvBattleWr8(w, 0x0214, 0);
  QvBattleFill(w, kQvBattleMsgPixels, kQvBattleMsgPixelsLen, 0);
  QvBattleHudMsgRender(ctx);
  ctx->msgStepCount = 0;
}

void QvBattleHudMsgShow(QvBattleContext* ctx, int32_t n) { ShowFrom(ctx, kQvBattleMsgTableCC, n, n); }

void QvBattleHudMsgShowAlt(QvBattleContext* ctx, int32_t id, int32_t entry) {
  ShowFrom(ctx, kQvBattleMsgTableCE, id, entry);
}

int32_t QvBattleHudMsgWidth(const QvWram* w) {
  QvBattleRomView rom;
  if (!w || !QvBattleRomViewGet(&rom)) return 0;
  const uint8_t bank = QvBattleRd8(w, 0x020F);
  if (bank <= 0xBF) return 0;
  const int64_t bankBase = int64_t(bank) * 0x10000 - 0xC00000;
  const int64_t entry = bankBase + QvBattleRd16(w, 0x020D) + 2 * int64_t(QvBattleRd8(w, 0x020C));
  if (!QvBattleRomHolds(rom, entry, 2)) return 0;
  int64_t at = bankBase + QvBattleRomAt16(rom, int32_t(entry));
  uint32_t arg = 0x0201;  // the numeric arguments, a word each, in order
  int32_t width = 0;
  for (int32_t codes = 0; codes < kQvBattleMsgWidthCodesMax && QvBattleRomHolds(rom, at, 1); codes++) {
    const uint8_t c = QvBattleRomAt8(rom, int32_t(at++));
    if (c == 0x00) break;
    if (c >= 0x21 && c <= 0x9F) {
      const int32_t slot = kGlyphWidthIndex + 2 * c;
      if (QvBattleRomHolds(rom, slot, 2)) {
        const int32_t byte = kGlyphWidthBase + QvBattleRomAt16(rom, slot);
        if (QvBattleRomHolds(rom, byte, 1)) width += QvBattleRomAt8(rom, byte);
      }
    } else if (c == 0x0E) {
      width += Digits(QvBattleRd16(w, arg));
      arg += 2;
    } else if (c == 0x12) {
      if (!QvBattleRomHolds(rom, at, 1)) break;
      width += QvBattleRomAt8(rom, int32_t(at++)) == 1 ? 11 : 0;
    } else {
      width += 1;
    }
  }
  return width;
}

int32_t QvBattleHudMsgWaitKind(const QvBattleContext* ctx, int32_t newMessage) {
  if (!ctx) return 0;
  const int32_t d = ctx->frame - ctx->actionStart;
  if (newMessage && (!ctx->actionLive || d <= 0)) return 1;
  if (ctx->victoryFrames >= 1 && ctx->victoryFrames <= 3) return 4;
  if (QvBattleResultsWaiting(ctx)) return 5;
  if (!ctx->actionLive) return 0;
  if (d == 9) return 2;
  if ((ctx->actionBare || ctx->scriptArmed) && ctx->scriptEndRel > 0 && ctx->scriptEndRel + ctx->endWait + 1 < d)
    return d > ctx->actionSpan ? 0 : 3;
  return 0;
}
