// The small target helpers the battle shares with the AI: the squared
// distance of two combatants, the alias map of swapped enemies, the target
// bit masks, the retargeting of a party action to a present enemy and the
// combatants' current positions.
#include <cstdio>

#include "battle/ai_areas.h"
#include "battle/battle_random.h"
#include "battle/battle_wram.h"
#include "battle/enemy_ai.h"

namespace {

bool Present(const QvWram* w, int32_t c) { return QvBattleRd8(w, 0xAEFF + uint32_t(c & 0xFF)) != 0xFF; }

}  // namespace

// The squared distance of the movement bases ($A039 + c, $A050 + c). The
// game's scratch keeps dx and dy ($77, $78), their squares ($80-$81,
// $82-$83), dx squared again ($AD-$AE) and the sum ($AF-$B0).
int32_t QvBattleDistSq(QvWram* w, int32_t i, int32_t j, int32_t threshold) {
  if (!w) return 0;
  QvBattleWr16(w, 0x9893, uint32_t(threshold) & 0xFFFF);
  const uint8_t xi = QvBattleRd8(w, 0xA039 + uint32_t(i & 0xFF)), xj = QvBattleRd8(w, 0xA039 + uint32_t(j & 0xFF));
  const uint8_t yi = QvBattleRd8(w, 0xA050 + uint32_t(i & 0xFF)), yj = QvBattleRd8(w, 0xA050 + uint32_t(j & 0xFF));
  const uint8_t dx = xi > xj ? uint8_t(xi - xj) : uint8_t(xj - xi);
  const uint8_t dy = yi > yj ? uint8_t(yi - yj) : uint8_t(yj - yi);
  const uint16_t dx2 = uint16_t(dx * dx), dy2 = uint16_t(dy * dy);
  const uint16_t sum = uint16_t(dx2 + dy2);
  QvBattleWr8(w, 0x0077, dx);
  QvBattleWr8(w, 0x0078, dy);
  QvBattleWr16(w, 0x0080, dx2);
  QvBattleWr16(w, 0x0082, dy2);
  QvBattleWr16(w, 0x00AD, dx2);
  QvBattleWr16(w, 0x00AF, sum);
  QvBattleWr8(w, 0x9872, (threshold & 0xFFFF) < sum ? 0xFF : 0);
  return sum;
}

void QvBattleAliasReset(QvWram* w) {
  if (!w) return;
  for (uint32_t c = 0; c < 11; c++) QvBattleWr8(w, 0xAE6D + c, c);
}

int32_t QvBattleAlias(QvWram* w, int32_t c) {
  if (!w) return c;
  if ((c & 0xFF) == 0xFF || Present(w, c)) return c & 0xFF;
  return QvBattleRd8(w, 0xAE6D + uint32_t(c & 0xFF));
}

// The first target's bit ($AE95-$AE96 = 0x8000 >> $AECC); the shift count is
// left in $0000-$0001 as the game's loop leaves it.
void QvBattleTargetMaskFirst(QvWram* w) {
  if (!w) return;
  QvBattleWr16(w, 0xAE95, 0);
  const uint8_t t = QvBattleRd8(w, 0xAECC);
  if (QvBattleRd8(w, 0xAECB) == 0 || t == 0xFF) return;
  QvBattleWr16(w, 0x0000, t);
  QvBattleWr16(w, 0xAE95, t < 16 ? 0x8000u >> t : 0);
}

// The other targets' bits: list positions $AECB - 1 down to 1, counted down
// in $0002.
void QvBattleTargetMaskRest(QvWram* w) {
  if (!w) return;
  uint16_t mask = 0;
  for (uint32_t k = QvBattleRd8(w, 0xAECB); k > 1; k--) {
    QvBattleWr8(w, 0x0002, k - 1);
    const uint8_t t = QvBattleRd8(w, 0xAECC + k - 1);
    if (t < 16) mask = uint16_t(mask | 0x8000u >> t);
  }
  QvBattleWr16(w, 0xAE99, mask);
}

// A party action's target moved to a present enemy: the target itself, its
// alias, or a random present enemy. The draws stop at 4,097; a generator
// that never names a present enemy (the demo battle's fixed draw) then falls
// to the first present one.
int32_t QvBattleRetargetEnemy(QvWram* w, const uint8_t* rom, int32_t romLen) {
  if (!w) return 0;
  if (QvBattleRd8(w, 0xAE92) == 2) return 0;
  int32_t any = -1;
  for (int32_t c = 3; c <= 10 && any < 0; c++)
    if (Present(w, c)) any = c;
  if (any < 0) {
    QvBattleWr8(w, 0xAF23, uint8_t(QvBattleRd8(w, 0xAF23) + 1));
    return -1;
  }
  int32_t t = QvBattleRd8(w, 0xAECC);
  if (!Present(w, t) || t == 0xFF) {
    const int32_t alias = t == 0xFF ? 0xFF : QvBattleRd8(w, 0xAE6D + uint32_t(t));
    if (alias != 0xFF && Present(w, alias)) {
      t = alias;
    } else {
      t = -1;
      for (int32_t n = 0; n < 4097 && t < 0; n++) {
        const int32_t c = QvBattleRandRange(w, rom, romLen, 10, 3);
        if (c >= 3 && c <= 10 && Present(w, c)) t = c;
      }
      if (t < 0) t = any;
    }
  }
  QvBattleWr8(w, 0xAECC, uint32_t(t));
  QvBattleWr8(w, 0xAD8E, uint32_t(t));
  QvBattleTargetMaskFirst(w);
  return 0;
}

int32_t QvBattlePosX(const QvBattleContext* ctx, int32_t c) {
  return ctx && ctx->wram ? QvBattleRd8(ctx->wram, 0x1D0C + uint32_t(c & 0xFF)) : 0;
}

int32_t QvBattlePosY(const QvBattleContext* ctx, int32_t c) {
  return ctx && ctx->wram ? QvBattleRd8(ctx->wram, 0x1D23 + uint32_t(c & 0xFF)) : 0;
}
