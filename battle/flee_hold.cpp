// The flee by holding L and R, the held-button injection that test runs drive
// it with, the hold countdown, and the target positions kept for the hits.
#include <cstdint>

#include "base/env_switch.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/screen_bits.h"
#include "field/pad_word.h"

namespace {
QvEnvSwitch g_sw{"QV_HOLDBTN"};
QvHoldBtnEntry g_entries[kQvHoldBtnMax];
int32_t g_count;
int32_t g_parsed;

// L and R: bits 5 and 4 of an injected mask.
constexpr uint32_t kLR = 0x30;
}  // namespace

// The items are read as the field's pad word reads the same switch.
int32_t QvBattleHoldBtnParse(const char* text, QvHoldBtnEntry* out, int32_t max) {
  int32_t n = 0;
  for (const char* p = text; p && *p && n < max;) {
    const char* end = p;
    while (*end && *end != ',') end++;
    QvHoldBtnEntry e{};
    if (QvFieldHoldItemParse(p, int32_t(end - p), &e.mask, &e.first, &e.count)) out[n++] = e;
    p = *end ? end + 1 : end;
  }
  return n;
}

int32_t QvBattleHoldBtnInject(QvBattleContext* ctx) {
  if (!g_parsed) {
    g_parsed = 1;
    g_count = QvBattleHoldBtnParse(QvEnvValue(&g_sw), g_entries, kQvHoldBtnMax);
  }
  if (!ctx || g_count == 0) return 0;
  const int64_t f = ctx->frame;
  uint32_t bits = 0;
  for (int32_t i = 0; i < g_count; i++) {
    const QvHoldBtnEntry& e = g_entries[i];
    if (int64_t(e.first) <= f && f < int64_t(e.first) + int64_t(e.count)) bits |= e.mask;
  }
  return int32_t(bits);
}

void QvBattleHoldBtnTestReset() {
  g_parsed = 0;
  g_count = 0;
  QvEnvForget(&g_sw);
}

// The hold counter of the run-away: the count advances only on a
// frame that follows an injected L+R frame; the pad's bit 9 only says the
// pair is held now.
void QvBattleFleeHold(QvBattleContext* ctx, uint32_t input, int32_t counting) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const uint32_t a = uint32_t(QvBattleHoldBtnInject(ctx));
  const bool before = (uint32_t(ctx->holdInject) & kLR) == kLR;
  ctx->holdInject = int32_t(a);
  const int32_t now = (input & (1u << 9)) || (a & kLR) == kLR ? 1 : 0;
  if (now != ctx->holdState) {
    ctx->holdState = now;
    QvBattleEventMark(ctx, now ? "hold" : "release");
    return;
  }
  if (!counting || QvBattleRd8(w, 0xA013) != 0) return;
  if (!before) {
    QvBattleWr16(w, 0x99CF, 0);
    QvBattleWr8(w, 0x99D1, 0);
    return;
  }
  const uint16_t held = uint16_t(QvBattleRd16(w, 0x99CF) + 1);
  QvBattleWr16(w, 0x99CF, held);
  if (held < 120 || (QvBattleRd8(w, 0x2989) & 0x80)) return;
  const uint16_t flee = uint16_t(QvBattleRd16(w, 0x99CD) + 1);
  QvBattleWr16(w, 0x99CD, flee);
  if (flee == 1) QvBattleEventMark(ctx, "threshold");
}

void QvBattleHoldCountdown(QvBattleContext* ctx, int32_t counting) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (!(QvBattleRd8(w, 0x2989) & 0x20)) return;
  const int32_t kept = ctx->holdInjectPrev;
  ctx->holdInjectPrev = QvBattleHoldBtnInject(ctx);
  if (counting && kept != 0) QvBattleWr8(w, 0xA097, 1);
  if (QvBattleRd8(w, 0xA097) == 0) return;
  const uint8_t left = uint8_t(QvBattleRd8(w, 0xBB00) - 1);
  QvBattleWr8(w, 0xBB00, left);
  if (left == 0) {
    QvBattleWr8(w, 0xBB80, 0x80);
    ctx->holdDone = 1;
  }
}

// At the start of an action's hits: the struck enemies' screen positions.
void QvBattleTargetPosSave(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  for (uint32_t i = 0; i < 11; i++) {
    const uint8_t c = QvBattleRd8(w, 0xA014 + i);
    if (c & 0x80) break;
    if (c < 3 || c > 10) continue;
    QvBattleWr8(w, 0x98AC + c, QvBattleRd8(w, 0x1D0C + c));
    QvBattleWr8(w, 0x98B4 + c, QvBattleRd8(w, 0x1D23 + c));
  }
}
