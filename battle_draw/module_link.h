// The battle module's entries that the staging and the run driver's step
// call. The glue reaches them through a table: the module's own functions
// by default, or a table a test installs. The module's functions are
// referred to weakly, so a program links without their definitions (the
// CMake file names them to the linker once a battle source defines them,
// which pulls them in); without them the battle ends at once and the glue
// says so.
#pragma once

#include "battle/battle_module.h"

void QvBattleInit(QvBattleContext* ctx) __attribute__((weak));
int32_t QvBattleStep(QvBattleContext* ctx, int32_t endRequest, uint32_t input) __attribute__((weak));
int32_t QvBattleRun(QvBattleContext* ctx) __attribute__((weak));

struct QvBattleModuleOps {
  void (*init)(QvBattleContext* ctx);
  int32_t (*step)(QvBattleContext* ctx, int32_t endRequest, uint32_t input);
  int32_t (*run)(QvBattleContext* ctx);
};

// The installed table, else the module's own; null when neither is there.
const QvBattleModuleOps* QvBattleModuleGet();
// Installs a table with all three entries (null, or one without them, goes
// back to the module's own).
void QvBattleModuleSet(const QvBattleModuleOps* ops);
