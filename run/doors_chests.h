// The doors and chests that the field's walk flagged: a door is listed and
// opened, a chest tile turned open, each with its sound effect.
#pragma once

struct QvRun;
struct QvFrameLoop;

// The frame loop's doorsChests step. Acts only with a location and its scene
// loaded, no battle, not on the overworld, the menu closed, the input not
// frozen, no op $C8 special request pending, field input allowed and $0117
// not negative.
void QvRunDoorsChests(QvRun* run, QvFrameLoop* loop);

// Test-only: reads QV_CHESTDBG again.
void QvRunDoorsChestsTestReset();
