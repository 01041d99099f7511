// A run record over a small synthetic field state for the tests of the
// run's field frame, its battle step and its soft reset: three objects whose
// functions rest at a halt ($00 then $B2), the state is the run's field and
// its scene's state, and the run plays at full brightness with no location
// to re-enter.
//
//   class FieldFrame : public ::testing::Test, public QvTestFieldRun {
//     void SetUp() override { /* the family's resets */ ASSERT_TRUE(Make()); }
//     void TearDown() override { Free(); /* the family's resets */ }
//   };
#pragma once

#include <memory>

struct QvRun;
struct QvFieldState;
struct QvWram;

struct QvTestFieldRun {
  std::unique_ptr<QvRun> run;
  QvFieldState* s = nullptr;
  QvWram* w = nullptr;  // the state's work RAM

  QvTestFieldRun();
  ~QvTestFieldRun();  // frees what Free has not
  QvTestFieldRun(const QvTestFieldRun&) = delete;
  QvTestFieldRun& operator=(const QvTestFieldRun&) = delete;

  // Puts the field engine, the op routes and the field tick back to their
  // start, then makes the state (of that many objects) and the run; false
  // when the state cannot be made (no run then).
  bool Make(int objects = 3);
  // Takes the state off the run (its field and its scene) and the picture off
  // the scene, then frees the state; the run stays. Harmless twice.
  void Free();
};
