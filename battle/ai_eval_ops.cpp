// The enemy AI's evaluation ops: at decision time the armed block's next
// action is pre-evaluated (its targets chosen, a random branch taken, an
// action that cannot be done makes the block be skipped with verdict 2).
#include "battle/ai_conditions.h"

#include <initializer_list>

#include "battle/ai_state.h"
#include "battle/ai_targets.h"
#include "battle/battle_context.h"
#include "battle/battle_random.h"
#include "battle/battle_wram.h"
#include "battle/enemy_ai.h"
#include "data/rom_view.h"

namespace {

constexpr int32_t kActionLengths = 0x3DBA4A;  // bytes each action op occupies

// The action's targets, read at p + 2 with the trace of the choice.
void Targets(QvBattleAiState* st, uint16_t p, int32_t s) {
  QvBattleWr16(st->w, 0xB1D2, uint16_t(p + 1));
  QvBattleAiTargetRead(st);
  QvBattleAiTargetTrace(st, s);
}

// Several candidates reduced by the enemy order $B23A.. (whole bytes); none,
// or none that the order names, skips the block.
bool TargetKept(QvBattleAiState* st, int32_t s) {
  QvWram* w = st->w;
  const uint8_t n = QvBattleRd8(w, 0xAECB);
  int32_t found = n == 1 ? QvBattleRd8(w, 0xAECC) : -1;
  for (uint32_t k = 0; k < 8 && found < 0 && n >= 2; k++)
    for (uint32_t i = 0; i < n && i < 11 && found < 0; i++)
      if (QvBattleRd8(w, 0xAECC + i) == QvBattleRd8(w, 0xB23A + k)) found = QvBattleRd8(w, 0xAECC + i);
  if (found < 0) {
    QvBattleWr8(w, 0xB242 + uint32_t(s), 0xFF);
    QvBattleWr8(w, 0xAF24, 2);
    return false;
  }
  QvBattleWr8(w, 0xAECC, uint32_t(found));
  return true;
}

}  // namespace

void QvBattleAiMoveSet(QvBattleAiState* st, int32_t slot) {
  if (!st || !st->w || slot < 0 || slot > 7) return;
  QvBattleWr8(st->w, 0x5E0D + uint32_t(slot), QvBattleRd8(st->w, 0xAEE5));
  QvBattleWr8(st->w, 0x5E15 + uint32_t(slot), QvBattleRd8(st->w, 0xAECC));
}

int32_t QvBattleAiEvalOp(QvBattleAiState* st, int32_t op) {
  if (!st || !st->w) return 0;
  QvWram* w = st->w;
  const uint16_t p = QvBattleRd16(w, 0xB1D2);
  const int32_t s = QvBattleRd8(w, 0xB252) & 7;
  switch (op) {
    case 0:
      Targets(st, p, s);
      QvBattleWr8(w, 0xAEE5, QvBattleAiByte(st, uint16_t(p + 3)));
      QvBattleAiMoveSet(st, s);
      return 0;
    case 1:
    case 2:
      Targets(st, p, s);
      if (!TargetKept(st, s)) return 0;
      if (op == 2) {
        QvBattleWr8(w, 0xB16E + uint32_t(s), QvBattleRd8(w, 0xAECC));
        return 0;
      }
      QvBattleWr8(w, 0xAEE5, QvBattleAiByte(st, uint16_t(p + 3)));
      QvBattleWr8(w, 0x000C, uint32_t(s));
      QvBattleAiMoveSet(st, s);
      if (QvBattleRd8(w, 0xAEE5) == 0 && st->ctx) st->ctx->aiAttackInPlace[s] = 1;
      return 0;
    case 4: {
      // One draw over 0-99 against 25, 50 and 75: each threshold reached
      // steps the branch over one more action.
      uint16_t at = uint16_t(p + 1);
      QvBattleWr16(w, 0xB273, at);
      const int32_t r = QvBattleRand(w, st->rom, st->romLen, 99);
      QvBattleWr8(w, 0x000A, uint32_t(r) & 0xFF);
      for (int32_t threshold : {25, 50, 75}) {
        if (r < threshold) break;
        at = uint16_t(at + QvRomByte(st->rom, st->romLen, kActionLengths + QvBattleAiByte(st, at)));
        QvBattleWr16(w, 0xB1D2, at);
        QvBattleWr16(w, 0xB273, at);
      }
      QvBattleWr16(w, 0xB1D2, at);
      uint8_t kind = QvBattleRd8(w, 0xAEE5);
      if (kind == 1 || kind == 2) kind = 4;
      else if (kind == 3 || kind == 4) kind = 13;
      QvBattleWr8(w, 0xAEE8, (QvBattleRd8(w, 0xAEE8) & 0xF0) | (kind & 0x0F));
      QvBattleWr8(w, 0x000E, kind);
      return 1;
    }
    case 7:
    case 11:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: QvBattleWr8(w, 0xAF24, 0); return 0;
    case 9: QvBattleWr8(w, 0xAEE4, QvBattleAiByte(st, uint16_t(p + 1))); return 0;
    case 16:
    case 22: {
      uint32_t n = 0;
      for (uint32_t k = 0; k < 8; k++) {
        QvBattleWr8(w, 0x0010, k);
        n += QvBattleRd8(w, 0xAF0D + k) != 0xFF && QvBattleRd8(w, 0xAF02 + k) == 0xFF &&
             !(QvBattleRd8(w, 0xAF15 + k) & 0x80);
      }
      QvBattleWr8(w, 0x000C, n);
      if (n == 0) QvBattleWr8(w, 0xAF24, 2);
      return 0;
    }
    default:
      if (op >= 23 || op < 0) {
        st->errors |= kQvBattleAiErrEvalOp;
        QvBattleAiUnknownOp(st->ctx, "evalop", op);
      }
      return 0;  // 3, 5, 6, 8, 10, 12-15: nothing to choose ahead
  }
}
