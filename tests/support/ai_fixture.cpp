/*
 * Sets up a battle in work RAM and a ROM image around one AI step. The constructor gives the
 * defaults, Script and Place change them, and Go comes last because the returned state takes its
 * ROM pointer and length there.
 */
#include "support/ai_fixture.h"

#include "battle/battle_wram.h"

QvTestAiFix::QvTestAiFix() {
  // Must come first, as it puts 0xFF over the id that QvTestAiCombatant writes.
  QvTestAiWramClear(w);
  QvTestAiRomTables(rom);
  QvTestAiCombatant(w, 3, 0x30, 100, 100);
  QvBattleWr8(w, 0xB252, 0);
  QvBattleWr8(w, 0xAEC8, 0);
  QvBattleWr8(w, 0xB18B, 3);
  QvBattleWr8(w, 0xAEC6, 1);
}

void QvTestAiFix::Script(const QvTestAiScript& s, uint16_t ptr) {
  QvTestRomPutBlock(rom, 0x0C0000 | ptr, s.bytes);
  QvBattleWr16(w, 0xB1D2, ptr);
  QvBattleWr16(w, 0xB1D0, ptr);
}

QvBattleAiState* QvTestAiFix::Go() {
  install = std::make_unique<QvTestBattleRomInstall>(rom);
  st = QvBattleAiState{ctx, w, install->Bytes(), int32_t(rom.size()), 0, 0};
  return &st;
}

void QvTestAiFix::Set(uint32_t off, uint8_t v) { QvBattleWr8(w, off, v); }
uint8_t QvTestAiFix::Get(uint32_t off) const { return QvBattleRd8(w, off); }

void QvTestAiFix::Place(int32_t c, uint8_t x, uint8_t y) {
  const uint32_t k = uint32_t(c);
  QvBattleWr8(w, 0x96F5 + k, 1);
  QvBattleWr8(w, 0x1D0C + k, x);
  QvBattleWr8(w, 0x1D23 + k, y);
  QvBattleWr8(w, 0xA039 + k, x);
  QvBattleWr8(w, 0xA050 + k, y);
}
