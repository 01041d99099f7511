// The ready list of the seats whose command menus may open: $A6D9 + s holds
// s while the seat is on it (0xFF off), $A6DD the open entry, $A6DE the count;
// the game's ready queue of seats waiting for it is $95D6-$95D9, $95DA long.
#include "battle/command_scheduler.h"
#include "battle/battle_wram.h"

int32_t QvBattleReadyOpenSeat(const QvWram* w) {
  const uint8_t open = QvBattleRd8(w, 0xA6DD);
  if (open > 2) return -1;
  const uint8_t seat = QvBattleRd8(w, 0xA6D9 + open);
  return seat == 0xFF ? -1 : seat;
}

void QvBattleReadyPop(QvWram* w) {
  const uint8_t n = QvBattleRd8(w, 0x95DA);
  if (n == 0) return;
  const uint8_t a = QvBattleRd8(w, 0x95D6);
  for (uint32_t i = 0; i + 1 < 4; i++) QvBattleWr8(w, 0x95D6 + i, QvBattleRd8(w, 0x95D7 + i));
  QvBattleWr8(w, 0x95D9, 0xFF);
  QvBattleWr8(w, 0x95DA, n - 1u);
  if (a > 2) return;
  QvBattleWr8(w, 0x95DF + a, QvBattleRd8(w, 0xA863 + a));
  QvBattleWr8(w, 0x95EB + a, QvBattleRd8(w, 0xA866 + a));
  QvBattleWr8(w, 0x9F38 + a, 0);
  QvBattleWr8(w, 0xA6D9 + a, a);
  QvBattleWr8(w, 0xA6DE, QvBattleRd8(w, 0xA6DE) + 1u);
  QvBattleWr8(w, 0xA6DF, 0xFE);
  if (QvBattleRd8(w, 0xA6DD) & 0x80) {
    QvBattleWr8(w, 0xA6DD, a);
    QvBattleWr8(w, 0x95D5, a);
  }
}

void QvBattleReadyRemove(QvWram* w, int32_t seat) {
  if (seat < 0 || seat > 2 || QvBattleRd8(w, 0xA6D9 + uint32_t(seat)) == 0xFF) return;
  QvBattleWr8(w, 0xA6D9 + uint32_t(seat), 0xFF);
  const uint8_t n = QvBattleRd8(w, 0xA6DE);
  if (n) QvBattleWr8(w, 0xA6DE, n - 1u);
  if (QvBattleRd8(w, 0xA6DD) != seat) return;
  for (int32_t k = 1; k <= 3; k++) {
    const uint32_t s = uint32_t((seat + k) % 3);
    if (QvBattleRd8(w, 0xA6D9 + s) != 0xFF) {
      QvBattleWr8(w, 0xA6DD, s);
      return;
    }
  }
}

void QvBattleReadyCycle(QvWram* w, int32_t step) {
  int32_t entry = QvBattleRd8(w, 0xA6DD);
  if (entry > 2) entry = 0;
  for (int32_t k = 1; k <= 3; k++) {
    const uint32_t s = uint32_t(((entry + k * step) % 3 + 3) % 3);
    if (QvBattleRd8(w, 0xA6D9 + s) != 0xFF) {
      QvBattleWr8(w, 0xA6DD, s);
      return;
    }
  }
}
