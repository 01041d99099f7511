// The battle module's entries that the staging and the run driver's step
// call: the module's own functions, or a table a test installs in their place
// (a scripted battle that ends when the test says).
#pragma once

#include "battle/battle_module.h"

struct QvBattleModuleOps {
  void (*init)(QvBattleContext* ctx);
  int32_t (*step)(QvBattleContext* ctx, int32_t endRequest, uint32_t input);
  int32_t (*run)(QvBattleContext* ctx);
  // The end's handshake; a table without them takes the module's own.
  int32_t (*exitPoll)(QvBattleContext* ctx);
  void (*leavePrep)(QvBattleContext* ctx, int32_t keepPalette);
};

// The installed table, else the module's own; never null.
const QvBattleModuleOps* QvBattleModuleGet();
// Installs a table with the first three entries (null, or one without them, goes
// back to the module's own).
void QvBattleModuleSet(const QvBattleModuleOps* ops);
