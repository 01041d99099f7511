// A scripted battle module for the glue's tests, installed in place of the
// battle engine through QvBattleModuleSet: its battle ends, unresolved with
// result byte 0, on the end request, at debugEndFrame (0 or more) or at
// frameCap (above 0); its exit poll answers busy log->busyPolls times, then
// acknowledges; it counts what it was asked.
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
  int32_t busyPolls;   // exit polls to answer busy before the acknowledgement
  int32_t polls;       // exit polls asked
  int32_t leavePreps;  // leave preparations asked
  int32_t lastKeepPalette;
};
QvTestBattleModuleLog* QvTestBattleModuleLogGet();
// Clears the log and installs the scripted module.
void QvTestBattleModuleInstall();
