// The object slots' animation services that the leader's pose uses, and the
// object pass the overworld frame runs once a frame.
#pragma once

#include <cstdint>

struct QvWorldCamera;
struct QvWorldStream;
struct QvWram;

// The 16-bit entry i (AND $FF) of the world's animation block.
uint16_t QvWorldAnimPointer(int32_t i);
// Animation n of the block for the slot at offset slot ($0B30 + 64 k): its
// address at bytes 11-12, bank $C3 and delay 0 at bytes 13-14.
void QvWorldObjSetAnim(QvWram* w, uint32_t slot, int32_t n);
// One frame of the slot's animation script; the frame address shown, or -1.
int32_t QvWorldObjAnimate(QvWram* w, uint32_t slot);
// One pass over the 64 slots (camera and stream may be null).
void QvWorldObjectsRun(QvWram* w, QvWorldCamera* camera, QvWorldStream* stream);
// Test-only: the stand-ins speak again.
void QvWorldObjectsTestReset();
