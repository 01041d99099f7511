// Field states for the object-op tests and a hook table that records what
// the ops ask of the other field families.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "field/field_state.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

struct QvWram;

struct QvTestStateFree {
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using QvTestState = std::unique_ptr<QvFieldState, QvTestStateFree>;

// Object `runner` runs ops: in its init phase (function 0, then $00) or,
// with run, as its main loop after a function 0 that returns at once; a halt
// follows either way. Every other object of the count rests in a halt.
// *at: the code offset of the first op.
QvTestScript QvTestObjectScript(int count, int runner, const std::vector<uint8_t>& ops, bool run, int32_t* at);
// Appends bytes to a script's code; returns the offset of the first.
int32_t QvTestAppend(QvTestScript& sc, const std::vector<uint8_t>& bytes);

// Engine hooks whose object-table and sprite-list resets do nothing, so that
// a creation keeps the bytes a test set before it (the recorder's do the same).
void QvTestQuietCreation();

// A state with its own work RAM.
QvTestState QvTestStateMake(const QvTestScript& sc);
// A state of one object whose init returns at once and which then halts.
QvTestState QvTestStateHalting();
// A state over an image the test prepared; the image outlives the state.
QvTestState QvTestStateOver(QvWram* w, const QvTestScript& sc);

// One call into a hook slot: the slot's name, the object and up to two
// further arguments (0 where the slot has none).
struct QvTestHookCall {
  std::string slot;
  int n;
  int a;
  int b;
  bool operator==(const QvTestHookCall&) const = default;
};

// Installs itself as the engine's hook table (every slot it does not record
// stays null) and uninstalls on destruction.
struct QvTestHookRecorder {
  std::vector<QvTestHookCall> calls;
  int direction = 0;  // what the direction slot answers
  // What the arc move's set-up leaves in the speed words $1900/$1980+2n.
  uint16_t arcSpeedX = 0, arcSpeedY = 0;

  QvTestHookRecorder();
  ~QvTestHookRecorder();
  QvTestHookRecorder(const QvTestHookRecorder&) = delete;
  QvTestHookRecorder& operator=(const QvTestHookRecorder&) = delete;
  int Count(const std::string& slot) const;
};

// The object-op tests' fixture: an image prepared before the creation, a
// state made over it, the notes said meanwhile.
class QvTestObjectOps : public testing::Test {
 protected:
  QvTestNotes notes;
  QvWram* w = nullptr;
  QvTestState s;
  int32_t at = 0;  // code offset of the ops Make placed

  void SetUp() override;
  void TearDown() override;
  // Object `runner` of `count` runs ops in the init phase or (run) as its
  // main loop.
  void Make(int count, int runner, const std::vector<uint8_t>& ops, bool run);
  uint8_t Ram(uint32_t a) const;
  void Poke(uint32_t a, uint8_t v);
  // Object n's tile and the position inside it.
  void Tile(int n, uint8_t x, uint8_t y, uint8_t subX = 0x80, uint8_t subY = 0xFF);
};
