// The ready list of the seats whose command menus may open: $A6D9 + s holds
// s while the seat is on it (0xFF off), $A6DD the open entry, $A6DE the count;
// the game's ready queue of seats waiting for it is $95D6-$95D9, $95DA long.
#include "battle/command_scheduler.h"

#include "battle/atb_gauges.h"
#include "battle/battle_wram.h"
#include "battle/hud_windows.h"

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

void QvBattleReadyLeave(QvBattleContext* ctx, int32_t seat) {
  if (!ctx || !ctx->wram || seat < 0 || seat > 2) return;
  QvWram* w = ctx->wram;
  const uint32_t s = uint32_t(seat);
  if (QvBattleRd8(w, 0xA6D9 + s) == 0xFF) {
    // Still waiting in the game's ready queue: it leaves that instead.
    const uint8_t n = QvBattleRd8(w, 0x95DA);
    for (uint32_t i = 0; i < n && i < 4; i++) {
      if (QvBattleRd8(w, 0x95D6 + i) != seat) continue;
      for (uint32_t j = i; j + 1 < 4; j++) QvBattleWr8(w, 0x95D6 + j, QvBattleRd8(w, 0x95D7 + j));
      QvBattleWr8(w, 0x95D9, 0xFF);
      QvBattleWr8(w, 0x95DA, n - 1u);
      break;
    }
    return;
  }
  const uint8_t n = QvBattleRd8(w, 0xA6DE);
  if (n) QvBattleWr8(w, 0xA6DE, n - 1u);
  QvBattleWr8(w, 0xA6D9 + s, 0xFF);
  QvBattleWr8(w, 0xA6DF, 0xFE);
  if (QvBattleRd8(w, 0x95D5) == seat) {
    // The open seat's menus close; the first seat still on the list opens.
    static const uint16_t kMenuBytes[] = {0xA86B, 0x9609, 0x960E, 0x9614, 0x95DB, 0x99E0};
    for (uint16_t a : kMenuBytes) QvBattleWr8(w, a, 0);
    uint8_t next = 0xFF;
    for (uint32_t i = 0; i < 3 && next == 0xFF; i++)
      if (QvBattleRd8(w, 0xA6D9 + i) != 0xFF) next = uint8_t(i);
    QvBattleWr8(w, 0x95D5, next);
    QvBattleWr8(w, 0xA6DD, next);
    ctx->techMenuOpen = ctx->itemMenuOpen = 0;
  }
  QvBattleHudFrameTiles(w);
  QvBattleWr8(w, 0xA862, 0);
}

void QvBattleReadyPrune(QvWram* w) {
  if (!w) return;
  for (int32_t s = 0; s < 3; s++) {
    if (QvBattleCmbCanAct(w, s)) continue;
    QvBattleReadyRemove(w, s);
    QvBattleWr8(w, 0xB188 + uint32_t(s), 0);
  }
}
