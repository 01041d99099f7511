// The end of the run: after the frame loop, the frame's buffers, the scene,
// the sound, the window and the container are freed in a fixed order, and
// the process's exit code is given. Nothing
// is saved here (the battery save and the settings are written when they
// change). The start-up's own records (the menu font, the party's
// pictures) stay with the run record until the process ends.
//
// Order: the frame picture, the two work maps, the test capture, the saved
// field picture (then the frame loop's other pictures and buffers); the field
// scene; the audio device paused then closed, the audio host and the sample
// buffer; the options overlay; the presenter; SDL; under QV_BATTLE_TRACE the
// effect programs' stop count; last the asset container.
#pragma once

#include <cstdint>

struct QvRun;

struct QvShutdownHooks {
  void* user;
  // Told after each step with the step's name, in the order they run:
  // "frame picture", "work maps", "test capture", "saved field picture",
  // "run pictures", "field scene", "audio", "overlay", "presenter", "SDL",
  // "effect stops", "asset container". Empty: nothing told.
  void (*freed)(void* user, const char* what);
  // The options overlay's shutdown. Empty: nothing (an overlay is made only
  // through the start hooks' overlayInit; whoever fills that slot fills this
  // one too).
  void (*overlayShutdown)(void* user, QvRun* run);
  // The number of effect-program slots stopped by an unknown op during the
  // run. Empty: 0, said once as not ported.
  int32_t (*effectStops)(void* user);
};

// Copies the slots (null clears them).
void QvShutdownHooksSet(const QvShutdownHooks* hooks);

// Frees what the run holds, in the order above; 0, the exit code of a run
// that ended.
int QvRunShutdown(QvRun* run);

// Test-only: clears the slots, the note said and the switch read.
void QvRunShutdownTestReset();
