// A battle for the enemy AI's tests: a context over a zeroed work RAM with
// the AI's tables cleared (nobody present, aliases and orders in place), a
// synthetic ROM with the AI's tables and the random table, installed as the
// program-wide image by Install().
//
//   QvTestAiRig r;
//   r.Pc(0, 100); r.Enemy(3, 0x12, 50);
//   QvTestAiScriptPut(r.rom, 0x12, 0x9000, QvTestAiOneOp(1, {0, 0, 1}));
//   r.Install();
#pragma once

#include <cstdint>
#include <memory>

#include "battle/ai_state.h"
#include "battle/battle_context.h"
#include "support/ai_script_rom.h"
#include "support/battle_rom_fixture.h"

struct QvTestAiRig {
  std::unique_ptr<QvWram> w;
  std::unique_ptr<QvBattleContext> ctx;
  QvTestRom rom;
  std::unique_ptr<QvTestBattleRomInstall> installed;

  QvTestAiRig();
  ~QvTestAiRig();
  // The ROM as it stands becomes the program-wide image (again).
  void Install(int32_t len = -1);
  // A state over the installed image (or none).
  QvBattleAiState State();

  uint8_t Get(uint32_t off) const;
  uint16_t Get16(uint32_t off) const;
  void Set(uint32_t off, uint8_t v);
  void Set16(uint32_t off, uint16_t v);
  void Rec(int32_t c, int32_t offset, uint8_t v);  // record byte of combatant c
  // Seat c present with the HP (character id c).
  void Pc(int32_t c, uint16_t hp);
  // Combatant c (3-10) present as enemy type with the HP.
  void Enemy(int32_t c, uint8_t type, uint16_t hp);
  // The acting enemy of slot s ($B252, $B18B, $AEC8).
  void Actor(int32_t s);
};
