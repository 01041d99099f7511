/*
 * Owns a battle context, its work RAM and a ROM image, and wraps the battle accessors so a test
 * can seat combatants by number. The seating calls write only work RAM, while State reads the
 * installed image, so Install has to run before State for the AI to have a ROM.
 */
#include "support/ai_rig.h"

#include "battle/battle_wram.h"
#include "field/wram.h"

QvTestAiRig::QvTestAiRig() : w(new QvWram{}), ctx(new QvBattleContext{}), rom(QvTestRomMake()) {
  ctx->wram = w.get();
  QvTestAiRomTables(rom);
  QvTestAiWramClear(w.get());
}

QvTestAiRig::~QvTestAiRig() = default;

void QvTestAiRig::Install(int32_t len) {
  // The old install goes first; reset(new ...) alone would construct the new one while the old
  // still existed.
  installed.reset();
  installed.reset(new QvTestBattleRomInstall(rom, len));
}

QvBattleAiState QvTestAiRig::State() {
  QvBattleAiState st{ctx.get(), w.get(), nullptr, 0, 0, 0};
  if (installed) {
    st.rom = installed->Bytes();
    st.romLen = int32_t(rom.size());
  }
  return st;
}

uint8_t QvTestAiRig::Get(uint32_t off) const { return QvBattleRd8(w.get(), off); }
uint16_t QvTestAiRig::Get16(uint32_t off) const { return QvBattleRd16(w.get(), off); }
void QvTestAiRig::Set(uint32_t off, uint8_t v) { QvBattleWr8(w.get(), off, v); }
void QvTestAiRig::Set16(uint32_t off, uint16_t v) { QvBattleWr16(w.get(), off, v); }
void QvTestAiRig::Rec(int32_t c, int32_t offset, uint8_t v) { Set(QvBattleCmbOffset(c) + uint32_t(offset), v); }
void QvTestAiRig::Pc(int32_t c, uint16_t hp) { QvTestAiCombatant(w.get(), c, uint8_t(c), hp); }

void QvTestAiRig::Enemy(int32_t c, uint8_t type, uint16_t hp) {
  QvTestAiCombatant(w.get(), c, type, hp);
  // $AEC6 only rises: seating combatant 5 makes it 3, and seating 3 afterwards leaves it at 3.
  Set(0xAEC6, uint8_t(Get(0xAEC6) < c - 2 ? c - 2 : Get(0xAEC6)));
}

void QvTestAiRig::Actor(int32_t s) {
  Set(0xB252, uint8_t(s));
  Set(0xAEC8, uint8_t(s));
  Set(0xB18B, uint8_t(s + 3));
}
