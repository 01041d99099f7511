// The field frame's words in the run record: the battle-return hold, the
// game-over flag, the dialogue's typing record and the text slots the box
// drawing reads, and what the field traces remember from frame to frame.
#pragma once

#include <cstdint>

#include "field/dialogue_typing.h"

inline constexpr int32_t kQvRunTextSlots = 4;

struct QvRunFieldFrameState {
  int32_t ready;  // the words below were set to their idle values

  // Battle-return hold: set by the battle's end, counted down here; the pass
  // (-1 idle) and the sub-wait drive the return's own frames.
  int32_t holdCount;
  int32_t returnPass;
  int32_t subWait;

  // A battle ended in defeat: the tick is held until the game-over fade ran;
  // the fade's sub-state (2 keeps the camera and sprites current).
  int32_t gameOver;
  int32_t gameOverStage;

  // The dialogue being typed; its cursor gives the current line start and
  // visible count. It is filled from the text box view: the box was open in
  // the last frame, the string and the page it was filled from.
  QvRunDialogue dialogue;
  int32_t dialogueOpen;
  int32_t dialogueTable, dialogueIndex;
  int32_t dialogueChoice, dialoguePageStart;

  // One entry per text slot ($0131 AND 3): line start (-1 none), visible count.
  int32_t lineStart[kQvRunTextSlots];
  int32_t visibleCount[kQvRunTextSlots];

  // This frame's exit commit (1 when an exit was committed).
  int32_t exitCommitted;

  // QV_STORYDBG: the values of the last line (storySeen 0 before the first).
  int32_t storySeen;
  int32_t storyLine, story54, storyExplore, storyIp;
};
