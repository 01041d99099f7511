/*
 * Lays out the AI's ROM tables, assembles scripts as plain bytes and fills the work RAM an AI pass
 * starts from. Conditions and actions are built as byte vectors, Block joins them with their 0xFE
 * marks, and QvTestAiScriptPut stores the result with its pointer. In work RAM the clear has to
 * precede QvTestAiCombatant, whose ids it would wipe.
 */
#include "support/ai_script_rom.h"

#include "battle/battle_wram.h"

void QvTestAiRomTables(QvTestRom& rom) {
  // QvTestAiAct sizes its actions from this same array, so scripts and table agree.
  for (int32_t op = 0; op < 23; op++) QvTestRomPut8(rom, kQvTestAiActionLengths + op, kQvTestAiActionLength[op]);
  for (int32_t c = 0; c < 11; c++) {
    QvTestRomPut16(rom, kQvTestAiRecordPtrs + 2 * c, uint16_t(QvBattleCmbOffset(c)));
    QvTestRomPut16(rom, kQvTestAiDistOffsets + 2 * c, uint16_t(128 * c));
  }
}

std::vector<uint8_t> QvTestAiCond(uint8_t op, uint8_t b1, uint8_t b2, uint8_t b3) { return {op, b1, b2, b3}; }

std::vector<uint8_t> QvTestAiAct(uint8_t op, std::initializer_list<uint8_t> operands) {
  // Op 2 with the single operand 5 becomes 2, 5, 0, 0, 0, 0. Surplus operands lengthen the action
  // beyond its table length, and ops from 23 on start at one byte.
  std::vector<uint8_t> a(op < 23 ? kQvTestAiActionLength[op] : 1u, 0);
  a[0] = op;
  size_t i = 1;
  for (uint8_t b : operands) {
    if (i >= a.size()) a.push_back(b);
    else a[i] = b;
    i++;
  }
  return a;
}

// One condition 0 and one action 3 give 00 00 00 00 FE 03 FE; the calls chain because each returns
// the script itself.
QvTestAiScript& QvTestAiScript::Block(std::initializer_list<std::vector<uint8_t>> conds,
                                      std::initializer_list<std::vector<uint8_t>> actions) {
  for (const auto& c : conds) bytes.insert(bytes.end(), c.begin(), c.end());
  bytes.push_back(0xFE);
  for (const auto& a : actions) bytes.insert(bytes.end(), a.begin(), a.end());
  bytes.push_back(0xFE);
  return *this;
}

QvTestAiScript& QvTestAiScript::End() {
  bytes.push_back(0xFF);
  return *this;
}

QvTestAiScript& QvTestAiScript::Raw(std::initializer_list<uint8_t> b) {
  bytes.insert(bytes.end(), b.begin(), b.end());
  return *this;
}

void QvTestAiScriptPut(QvTestRom& rom, int32_t type, uint16_t ptr, const QvTestAiScript& s) {
  // Bit 15 of type is dropped, so 0x8012 and 0x12 share the entry at 0x0C8B2C.
  QvTestRomPut16(rom, kQvTestAiScriptTable + 2 * (type & 0x7FFF), ptr);
  QvTestRomPutBlock(rom, kQvTestAiScriptBank | ptr, std::span<const uint8_t>(s.bytes));
}

QvTestAiScript QvTestAiOneOp(uint8_t op, std::initializer_list<uint8_t> operands) {
  QvTestAiScript s;
  s.Block({QvTestAiCond(0)}, {QvTestAiAct(op, operands)}).End().End();
  return s;
}

void QvTestAiWramClear(QvWram* w) {
  QvBattleFill(w, 0xAEFF, 11, 0xFF);
  QvBattleFill(w, 0xAF0A, 11, 0xFF);
  QvBattleFill(w, 0xAF0D, 8, 0xFF);
  QvBattleFill(w, 0xAF12, 11, 0);
  for (uint32_t c = 0; c < 11; c++) {
    QvBattleWr8(w, 0xAE6D + c, c);
    QvBattleWr8(w, 0xB163 + c, c);
  }
  for (uint32_t s = 0; s < 8; s++) {
    QvBattleWr8(w, 0xB23A + s, 3 + s);
    QvBattleWr8(w, 0xB26B + s, 0xFF);
  }
}

void QvTestAiCombatant(QvWram* w, int32_t c, uint8_t id, uint16_t hp, uint16_t maxHp) {
  QvBattleWr8(w, 0xAEFF + uint32_t(c), id);
  QvBattleWr8(w, 0xAF0A + uint32_t(c), id);
  const uint32_t rec = QvBattleCmbOffset(c);
  QvBattleWr8(w, rec, id);
  QvBattleWr16(w, rec + 3, hp);
  // A maximum of 0 stands for "same as hp", which seats the combatant at full health.
  QvBattleWr16(w, rec + 5, maxHp ? maxHp : hp);
}
