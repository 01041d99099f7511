/*
 * Writes the inputs of the battle's start placement: layout entries into the work RAM, and header,
 * period and form bytes into a synthetic image. Pixel positions are stored split, as a 16-pixel
 * cell and the rest within it.
 */
#include "support/placement_fixture.h"

#include "battle/battle_rom_enemy.h"
#include "battle/battle_wram.h"

void QvTestLayoutSeat(QvWram* w, int32_t s, uint8_t x, uint8_t y) {
  // Entries are 5 bytes apart, so seats 0-2 end exactly where the enemy entries begin, at $29BF. A
  // pixel x of 0x5C is stored as 5 and 12.
  const uint32_t e = 0x29B0 + 5u * uint32_t(s);
  QvBattleWr8(w, e + 0, x >> 4);
  QvBattleWr8(w, e + 1, y >> 4);
  QvBattleWr8(w, e + 2, x & 15);
  QvBattleWr8(w, e + 3, y & 15);
}

void QvTestLayoutEnemy(QvWram* w, int32_t k, const QvTestLayoutSlot& s) {
  // Entries are 12 bytes apart; bytes 8-11 are left as they were.
  const uint32_t e = 0x29BF + 12u * uint32_t(k);
  QvBattleWr8(w, e + 0, s.x >> 4);
  QvBattleWr8(w, e + 1, s.y >> 4);
  QvBattleWr8(w, e + 2, s.x & 15);
  QvBattleWr8(w, e + 3, s.y & 15);
  QvBattleWr8(w, e + 4, s.pose);
  QvBattleWr8(w, e + 5, s.id);
  QvBattleWr8(w, e + 6, s.stage);
  QvBattleWr8(w, e + 7, s.extra);
}

void QvTestEnemyPlaceHeaderPut(QvTestRom& rom, int32_t id, const QvTestEnemyPlaceHeader& h) {
  QvTestRomPutBlock(rom, kQvBattleEnemyHeaders + kQvBattleEnemyHeaderBytes * id + 4,
                    {h.flags, h.numberX, h.numberY, h.halfWidth, h.height, h.cadence});
}

void QvTestThinkPeriodPut(QvTestRom& rom, int32_t index, uint8_t period) { QvTestRomPut8(rom, 0x0CF544 + index, period); }

void QvTestEnemyFormsPut(QvTestRom& rom, std::initializer_list<QvTestEnemyForm> forms) {
  int32_t at = 0x21DE00;
  for (const QvTestEnemyForm& f : forms) {
    QvTestRomPutBlock(rom, at, {f.id, f.stage, uint8_t(f.value & 0xFF), uint8_t(f.value >> 8)});
    at += 4;
  }
  // The stage byte $FF has bit 7 set, which ends the list. With no forms given, this is the first
  // record.
  QvTestRomPutBlock(rom, at, {0xFF, 0xFF, 0xFF, 0xFF});
}
