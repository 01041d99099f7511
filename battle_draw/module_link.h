// The battle module's entries that the staging and the run driver's step
// call, referred to weakly: a program may be linked without the module's
// definitions (the CMake file names them to the linker once a battle source
// defines them, so that they are pulled in); without them the battle ends at
// once and the glue says so.
#pragma once

#include "battle/battle_module.h"

void QvBattleInit(QvBattleContext* ctx) __attribute__((weak));
int32_t QvBattleStep(QvBattleContext* ctx, int32_t endRequest, uint32_t input) __attribute__((weak));
int32_t QvBattleRun(QvBattleContext* ctx) __attribute__((weak));

inline int QvBattleModuleLinked() { return &QvBattleInit && &QvBattleStep && &QvBattleRun ? 1 : 0; }
