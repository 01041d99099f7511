// Temporary: the battle module's QvBattleInit, QvBattleStep and QvBattleRun
// for the glue's tests until the module defines them (delete this pair then;
// the linker's duplicate-symbol error says when). A test program links them
// by calling the log below (the glue refers to them only weakly). The battle
// ends, unresolved with result byte 0, on the end request, at debugEndFrame
// (0 or more) or at frameCap (above 0), and counts what it was asked.
#pragma once

#include <cstdint>

struct QvTestBattleModuleLog {
  int32_t inits;
  int32_t steps;
  int32_t runs;
  uint32_t lastInput;
  int32_t lastEndRequest;
};
QvTestBattleModuleLog* QvTestBattleModuleLogGet();
void QvTestBattleModuleLogReset();
