// The background swap queue: an effect's new background set, unpacked and
// streamed into video memory one chunk a frame.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Once a frame.
void QvBfxBgSwapQueue(QvBattleContext* ctx);

// The effect system's state: idle, the queue empty, no exit sequence.
void QvBfxStateReset();

// The battle exit's hold on the queue: 0 none, 1 the exit sequence runs (no
// swap starts), 2 the exit sequence's own call of the queue.
void QvBfxExitStateSet(int32_t state);
int32_t QvBfxExitState();

// The oldest queued chunk: its video-memory word address, its bytes (valid
// until the next pop) and their count. 1 when a chunk was taken, 0
// when the queue is empty.
int32_t QvBfxBgChunkPop(uint32_t* wordAddress, const uint8_t** data, int32_t* bytes);
