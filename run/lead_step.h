// The lead's step of the field frame: the pad direction from the game's
// joypad bytes, the kind of walk step the frame takes, the touch target, the
// camera parameters, following the player object while the lead is held, and
// the idle counter that chooses the lead's idle pose.
#pragma once

#include <cstdint>

struct QvRun;
struct QvFrameLoop;

// (dx, dy) of the low four bits of $00F9 (bit 0 Right, 1 Left, 2 Down, 3 Up);
// opposite directions together walk nowhere.
void QvRunPadDirection(uint8_t bits, int32_t* dx, int32_t* dy);

// One field frame's step (the frame loop's leadStep slot): the walk when no
// battle runs, the exit tiles after it, the idle counter every frame.
void QvRunLeadStep(QvRun* run, QvFrameLoop* loop);

// The idle counter and pose flag of one field frame (advances run->idleSeed).
void QvRunLeadIdle(QvRun* run, QvFrameLoop* loop);

// The per-location step state; every location load calls it.
void QvRunLeadStepReset(QvRun* run);

// Test-only: QV_DRIVEDBG is read again at its next use.
void QvRunLeadStepTestReset();
