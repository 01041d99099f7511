/*
 * Switches a palette flash on and off for the combatants that a script track covers. Both switches
 * ask QvAscFlashCmbs for the combatants, then set their palette states at $993C and, for enemies,
 * rewrite the colours from $2200. Flash off takes the normal values from $9888 and from the copy
 * at $2000.
 */
#include "battle/asc_flash.h"

#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"

// The flash colour sets: 24 bytes each.
static constexpr int32_t kFlashSets = 0x114D90;

int32_t QvAscFlashCmbs(const QvBattleContext* ctx, int32_t t, int32_t out[12]) {
  if (!ctx || !out || t < 0 || t > 15) return 0;
  if (t < 4) {
    const int32_t c = ctx->ascTrackRole[t];
    if (c < 0 || c > 10) return 0;
    out[0] = c;
    return 1;
  }
  int32_t n = 0;
  for (int32_t r = 4; r <= 15; r++) {
    const int32_t c = ctx->ascTrackRole[r];
    // The list ends at the first empty role; twelve tracks at most fit out exactly.
    if (c < 0 || c > 10) break;
    out[n++] = c;
  }
  return n;
}

void QvAscFlashOff(QvBattleContext* ctx, int32_t t) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  int32_t cmbs[12];
  const int32_t n = QvAscFlashCmbs(ctx, t, cmbs);
  for (int32_t i = 0; i < n; i++) {
    const uint32_t c = uint32_t(cmbs[i]);
    QvBattleWr8(w, 0x993C + c, QvBattleRd8(w, 0x9888 + c));
    // $99D3 is a colour index of two bytes each, so the copy starts at twice its value and runs to
    // offset 0x100.
    if (t < 4 && c >= 3 && QvBattleRd8(w, 0x99D2))
      for (uint32_t off = 2u * QvBattleRd8(w, 0x99D3); off < 0x100; off++)
        QvBattleWr8(w, 0x2200 + off, QvBattleRd8(w, 0x2000 + off));
  }
}

void QvAscFlashOn(QvBattleContext* ctx, int32_t t, int32_t p) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  int32_t cmbs[12];
  const int32_t n = QvAscFlashCmbs(ctx, t, cmbs);
  const int enemyColours = QvBattleRd8(w, 0x99D2) != 0;
  int noted = 0;
  for (int32_t i = 0; i < n; i++) {
    const uint32_t c = uint32_t(cmbs[i]);
    QvBattleWr8(w, 0x993C + c, 8);
    if ((c >= 3 || t >= 4) && enemyColours && QvBattleRd8(w, 0xA08C + c)) noted = 1;
  }
  QvBattleRomView v{};
  const int rom = QvBattleRomViewGet(&v);
  uint8_t set[24];
  // Set 2 starts 48 bytes in, at 0x114DC0; without a ROM the set is zeros.
  for (int32_t i = 0; i < 24; i++) set[i] = rom ? QvBattleRomAt8(v, kFlashSets + 24 * (p & 0xFF) + i) : 0;
  for (uint32_t i = 0; i < 24; i++) QvBattleWr8(w, 0x2382 + i, set[i]);
  QvBattleFill(w, 0x239A, 6, 0xFF);
  if (!noted) return;
  // The 24 bytes repeat: from offset 0x80 the 128 bytes take five whole sets and 8 bytes more.
  for (uint32_t off = 2u * QvBattleRd8(w, 0x99D3), i = 0; off < 0x100; off++, i++)
    QvBattleWr8(w, 0x2200 + off, set[i % 24]);
}
