// The field's input gates and the lead's step: the words they keep in the run
// record from frame to frame.
#pragma once

#include <cstdint>

struct QvRunLeadState {
  int32_t fieldPhase;         // QvFieldPhase, 0 without a location
  int32_t fieldInputAllowed;  // boxes, doors, chests, the window-mode flip
  int32_t leadInputAllowed;   // the A button, the pad walk, the exits
  int32_t keepMoving;         // the field keeps moving while a menu fades
};
