// The field's input gates and the lead's step: the words they keep in the run
// record from frame to frame.
#pragma once

#include <cstdint>

struct QvRunLeadState {
  int32_t fieldPhase;         // QvFieldPhase, 0 without a location
  int32_t fieldInputAllowed;  // boxes, doors, chests, the window-mode flip
  int32_t leadInputAllowed;   // the A button, the pad walk, the exits
  int32_t keepMoving;         // the field keeps moving while a menu fades

  int32_t leadBusy;  // the player object runs one of its functions
  int32_t leadHeld;  // no location, the control flag clear, or the lead busy

  // The pad's direction this frame (-1/0/1) and the run flag, from $00F9/$00F8.
  int32_t padDx, padDy, padRun;
  // The walk's direction as used, and the step's result.
  int32_t walkDx, walkDy, walkRun;
  int32_t stepResult;

  double beforeX, beforeY;  // the lead's position before the step
  double afterX, afterY;    // and after it
  int32_t cameraX, cameraY; // the camera offsets the step returned

  int32_t idleCounter;  // 0-32,767
  int32_t idlePose;     // the lead may take its idle pose

  int32_t stepCountBefore;  // the engine's committed steps, before and after
  int32_t stepCountAfter;
  int32_t placeCountSeen;   // QvFieldLeadPlaceCount last seen

  int32_t traceGate;        // the drive trace's last gate + 1, 0 none printed yet
  uint8_t noRomSaid;        // "[lead] no ROM image: ..." said in this run
};
