// The render snapshot: the producer pair taken once a battle frame, the
// renderer pair the vertical blank commits, and the latches laid over it.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The early latch, first in every battle frame.
void QvBattleSnapLatchEarly(QvBattleContext* ctx);
// The frame latch.
void QvBattleSnapLatch(QvBattleContext* ctx);
// Copies the context and bank $7E into the producer pair.
void QvBattleSnapTake(QvBattleContext* ctx);
// Lays the frame latch over the producer pair.
void QvBattleSnapOverlay(QvBattleContext* ctx);
// The once-a-frame take of the battle step.
void QvBattleSnapPublish(QvBattleContext* ctx);
// 1 and the renderer pair when ctx owns a committed snapshot. The work RAM
// handed out spans a whole image (kQvWramSize bytes, bank $7E copied), so a
// copy whose wram points at it may be read at any image address.
int32_t QvBattleSnapRendererPair(const QvBattleContext* ctx, const QvBattleContext** copy, const uint8_t** wram);

// Registers ctx as the snapshot's owner, nothing taken or published yet.
void QvBattleSnapOwnerSet(QvBattleContext* ctx);
// Copies the producer pair into the renderer pair (the vertical blank).
void QvBattleSnapCommit(QvBattleContext* ctx);
