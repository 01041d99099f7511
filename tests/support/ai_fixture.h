// A battle for one AI step: nobody present, the AI's ROM tables, enemy slot 0
// (combatant 3) acting, and the state record over the installed image.
//
//   QvTestAiFix f;
//   QvTestAiCombatant(f.w, 0, 0x01, 50, 100);
//   f.Script(QvTestAiScript().Block({QvTestAiCond(1, 1)}, {QvTestAiAct(3)}).End().End());
//   QvBattleAiState* st = f.Go();
#pragma once

#include <cstdint>
#include <memory>

#include "battle/ai_state.h"
#include "support/ai_script_rom.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"

struct QvTestAiFix {
  QvBattleFrameRig rig{0, 0};
  QvWram* w = rig.w;
  QvBattleContext* ctx = rig.ctx.get();
  QvTestRom rom = QvTestRomMake();
  std::unique_ptr<QvTestBattleRomInstall> install;
  QvBattleAiState st{};

  QvTestAiFix();
  // The script at bank-CC pointer ptr; the cursor and the block start on it.
  void Script(const QvTestAiScript& s, uint16_t ptr = 0x9000);
  // Installs the image and returns the state over it.
  QvBattleAiState* Go();
  void Set(uint32_t off, uint8_t v);
  uint8_t Get(uint32_t off) const;
  // Combatant c on the field at (x, y), its movement base there too.
  void Place(int32_t c, uint8_t x, uint8_t y);
};
