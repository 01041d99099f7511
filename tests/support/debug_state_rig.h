// A run record with a small synthetic field state for the debug keys and the
// state round trips, in a fresh current folder (the debug files are written
// there); the folder and the process-wide words are restored at the end.
#pragma once

#include <memory>
#include <string>

#include "support/temp_files.h"

struct QvRun;
struct QvFieldState;

struct QvTestDebugStateRig {
  QvTestDir dir;
  std::string oldCwd;
  std::unique_ptr<QvRun> run;
  QvFieldState* state = nullptr;
  // Location word $0100 = location; lead at (40,56), facings 2 and 3.
  explicit QvTestDebugStateRig(int location = 0x21);
  ~QvTestDebugStateRig();
  QvTestDebugStateRig(const QvTestDebugStateRig&) = delete;
  QvTestDebugStateRig& operator=(const QvTestDebugStateRig&) = delete;
};
