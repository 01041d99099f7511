// A run record over the standard synthetic location (0x21) for the tests of
// the run driver's transition machine: the location's container and ROM are
// open, nothing is loaded yet, the run is running.
//
//   auto t = QvTestTransitionRunOpen();
//   QvTestTransitionRequest(t->run.get(), 0x21);   // dark, the load is next
//   QvTestTransitionFrames(*t, 1);                  // loads
#pragma once

#include <cstdint>
#include <memory>

#include "run/frame_loop.h"
#include "run/run_record.h"
#include "support/synthetic_location.h"

struct QvTestTransitionRun {
  std::unique_ptr<QvTestFieldWorld> world;
  std::unique_ptr<QvRun> run;
  QvFrameLoop loop{};
  QvTestTransitionRun() = default;
  ~QvTestTransitionRun();  // frees the run's scene before the container closes
  QvTestTransitionRun(const QvTestTransitionRun&) = delete;
  QvTestTransitionRun& operator=(const QvTestTransitionRun&) = delete;
};

// The field reset, the standard location's container and ROM, a zeroed run
// record (running, headless off, no re-entry test, brightness 15, idle) whose
// assets are the container; the transition hooks, tapes and switches reset.
std::unique_ptr<QvTestTransitionRun> QvTestTransitionRunOpen();

// A load request of the kind with the fade-out one step from dark (brightness
// 1), so that the next step loads.
void QvTestTransitionRequest(QvRun* run, int32_t location, int32_t kind = 1);

// n frames of the machine as the loop runs it: the fade-in-started flag
// cleared at the top, the frame counted at the bottom.
void QvTestTransitionFrames(QvTestTransitionRun& t, int n);
