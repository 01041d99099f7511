// The pending HP and MP amounts of an action, applied when it closes; the
// damage-table index; the wrapped word access; the saved maximum HP.
#include <cstdio>

#include "battle/battle_arith.h"
#include "battle/battle_status.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/death_effects.h"

namespace {

constexpr uint32_t kAmounts = 0xB328;  // three records of 11 x 4 bytes
constexpr uint32_t kAmountsLen = 132;

uint32_t AmountAt(int32_t record, int32_t c) { return kAmounts + 44u * uint32_t(record) + 4u * uint32_t(c); }

}  // namespace

uint16_t QvBattleWord16Get(const QvWram* w, uint32_t addr) {
  const uint32_t a = addr & 0xFFFF;
  return uint16_t(QvBattleRd8(w, a) | QvBattleRd8(w, (a + 1) & 0xFFFF) << 8);
}

void QvBattleWord16Set(QvWram* w, uint32_t addr, uint16_t v) {
  const uint32_t a = addr & 0xFFFF;
  QvBattleWr8(w, a, v & 0xFF);
  QvBattleWr8(w, (a + 1) & 0xFFFF, v >> 8);
}

// The damage-table entry of combatant c in page $AD9B.
uint16_t QvBattleDmgIndex(QvWram* w, int32_t c) {
  const uint16_t at = uint16_t(44u * QvBattleRd8(w, 0xAD9B) + 4u * uint32_t(c));
  QvBattleWr16(w, 0x000E, at);
  return at;
}

// $AD89 into record $B2C7 of combatant c, a gain ($B202 bit 7)
// stored negated; the flags follow into $B203 and the record's flags byte.
void QvBattleStatusAmountStore(QvWram* w, int32_t c) {
  if (!w || c < 0 || c > 10) return;
  QvBattleWr16(w, 0x28, QvBattleRd8(w, 0xB2C7));
  QvBattleWr16(w, 0x2A, 44);
  QvBattleMul16(w, 0);
  const uint32_t at = kAmounts + uint32_t(QvBattleRd16(w, 0x2C) + 4u * uint32_t(c));
  const uint8_t flags = QvBattleRd8(w, 0xB202);
  uint16_t amount = QvBattleRd16(w, 0xAD89);
  if (flags & 0x80) amount = uint16_t(-amount);
  QvBattleWr16(w, at, amount);
  QvBattleWr8(w, 0xB203, flags);
  QvBattleWr8(w, at + 3, flags);
}

// Every combatant's pending amounts onto its HP and MP.
void QvBattleStatusApply(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  for (int32_t c = 0; c < 11; c++) {
    int voided = 0;
    for (int32_t r = 0; r < 3; r++) voided |= QvBattleRd8(w, AmountAt(r, c) + 3) & 0x20;
    if (!voided) continue;
    for (int32_t r = 0; r < 3; r++) QvBattleWr16(w, AmountAt(r, c), 0);
    if (c >= 3) {
      QvBattleWr8(w, 0xAEB2, 0);
      QvBattleWr8(w, 0xAEB0 + uint32_t(c), 0);
      QvBattleWr8(w, 0xAE82 + uint32_t(c), 0);
    }
  }
  for (int32_t c = 0; c < 11; c++) {
    const uint32_t rec = QvBattleCmbOffset(c);
    if (!(QvBattleRd8(w, AmountAt(0, c) + 3) & 0x40)) {
      int32_t sum = 0;
      for (int32_t r = 0; r < 3; r++)
        if (!(QvBattleRd8(w, AmountAt(r, c) + 3) & 0x40)) sum += int16_t(QvBattleRd16(w, AmountAt(r, c)));
      const int16_t left = int16_t(uint16_t(QvBattleRd16(w, rec + 0x03) - uint16_t(sum)));
      if (left <= 0) {
        // The blow that fells takes the turn's MP changes with it.
        const int out = (QvBattleRd8(w, rec + 0x1D) & 0x80) || QvBattleRd8(w, 0xAEFF + uint32_t(c)) == 0xFF;
        if (out)
          QvBattleWr16(w, rec + 0x03, 0);
        else
          QvBattleHpLoss(ctx, c, sum);
        continue;
      }
      QvBattleHpLoss(ctx, c, sum);
    }
    int32_t mpSum = 0;
    for (int32_t r = 0; r < 3; r++)
      if (QvBattleRd8(w, AmountAt(r, c) + 3) & 0x40) mpSum += int16_t(QvBattleRd16(w, AmountAt(r, c)));
    uint16_t mp = uint16_t(QvBattleRd16(w, rec + 0x07) - uint16_t(mpSum));
    const uint16_t maxMp = QvBattleRd16(w, rec + 0x09);
    if (mp & 0x8000)
      mp = 0;
    else if (mp >= maxMp)
      mp = maxMp;
    QvBattleWr16(w, rec + 0x07, mp);
  }
  QvBattleFill(w, kAmounts, kAmountsLen, 0);
}

// The revive's message once its status action has closed.
static void LifelineMessage(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  const uint8_t who = QvBattleRd8(w, 0xAF0A + uint32_t(QvBattleRd8(w, 0xB1FD)));
  QvBattleWr8(w, 0x0200, who);
  QvBattleMsgShow(ctx, 9);
  ctx->msgDwellCount = 0;
  ctx->msgCloseAt = -1;
  if (QvBattleTraceOn()) {
    printf("lifeline f%d msg-post id=09 char=%02X (CD/0021)\n", ctx->frame, who);
    fflush(stdout);
  }
}

void QvBattleStatusActEnd(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvBattleStatusApply(ctx);
  if (ctx->statusActionKind == 13) {
    ctx->statusActionKind = -1;
    LifelineMessage(ctx);
    return;
  }
  if (ctx->statusActionKind == 1) QvBattleWr16(ctx->wram, 0xB186, QvBattleRd16(ctx->wram, 0xB186) & 0x17FF);
  ctx->statusSweepNext = ctx->statusActionKind < 0 ? 0 : ctx->statusActionKind + 1;
  ctx->statusActionKind = -1;
}

// The seats' maximum HP saved at the start go back.
void QvBattleMaxHpRestore(QvWram* w) {
  if (!w) return;
  for (int32_t s = 0; s < 3; s++) QvBattleWr16(w, QvBattleCmbOffset(s) + 0x05, QvBattleRd16(w, 0xB316 + 2u * uint32_t(s)));
}
