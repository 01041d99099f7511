// A scripted battle module for the glue's tests, installed in place of the
// battle engine through QvBattleModuleSet: its battle ends, unresolved with
// result byte 0, on the end request, at debugEndFrame (0 or more) or at
// frameCap (above 0), and it counts what it was asked.
//
//   QvTestBattleModuleInstall();   // in SetUp
//   QvBattleModuleSet(nullptr);    // in TearDown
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
// Clears the log and installs the scripted module.
void QvTestBattleModuleInstall();
