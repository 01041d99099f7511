// The event script's sound ops: $E8, $EA, $EB and $EC fill the sound command
// mailbox and post it through the field's sound hooks (field_sound_hooks.h),
// $ED and $EE wait on the sound side's output ports. The two routes have the
// shape of the engine's soundRun and soundInit hook slots.
#pragma once

#include <cstdint>

struct QvFieldState;
struct QvWram;

// Fills the mailbox for the sound op at the code offset (operand bytes at or
// past codeLen read 0) and posts it from the scan line. Vertical blanks
// crossed x 1,024 + the line the last successful post ended on; -1 when no
// post went through or the op is not a posting op.
int32_t QvVmSoundOp(QvWram* w, int32_t codeLen, const uint8_t* code, int32_t offset, uint8_t op, int32_t line);

// Run phase: a posting op posts from `soundLine`, keeps its blanks, end line
// and offset for the frame tick, advances and ends the frame; $ED and $EE
// stay on the op until their port reads idle and end the frame every time.
// kQvVmUnrouted for other ops. `user` is not used.
int QvFieldSoundOpRun(void* user, QvFieldState* s, int n, int32_t at, int32_t len);
// Init phase: a posting op posts from line 12 and the phase goes on after it
// (1, *next = at + len); 0 for the waits and other ops.
int QvFieldSoundOpInit(void* user, QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
