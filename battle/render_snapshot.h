// The render snapshot: the producer pair taken once a battle frame, the
// renderer pair the vertical blank commits, and the latches laid over it.
// One per process: an owner context, two pairs of (context, whole work-RAM
// image), the latches of the owner's current frame.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The early latch, first in every battle frame: $99B5-$99BF, $9FF7-$A001,
// $A013 and $A0FE as the frame found them.
void QvBattleSnapLatchEarly(QvBattleContext* ctx);
// The frame latch (once a frame; a second call in the frame does nothing):
// $9907-$992C, the script flag and poses, the damage slots; the pins cleared.
void QvBattleSnapLatch(QvBattleContext* ctx);
// Keep combatant i's (0-10) position, or its hop bytes $A4AF and $A4A4, as
// they stand before its first move of the frame; later calls keep the first.
void QvBattleSnapPinPos(QvBattleContext* ctx, int32_t i);
void QvBattleSnapPinPose(QvBattleContext* ctx, int32_t i);
// 1 when ctx latched last, in its current frame, and combatant i's position
// is pinned.
int32_t QvBattleCmbLatched(const QvBattleContext* ctx, int32_t i);
// The pinned position of combatant i: 1 and X, Y when QvBattleCmbLatched.
int32_t QvBattleSnapPinnedPos(const QvBattleContext* ctx, int32_t i, uint8_t* x, uint8_t* y);
// Moves the pinned position of combatant i, when QvBattleCmbLatched: what a
// placement that follows a pinned combatant puts in the picture. 1 when set.
int32_t QvBattleSnapPinnedSet(const QvBattleContext* ctx, int32_t i, uint8_t x, uint8_t y);
// Copies the context and the whole work-RAM image into the producer pair
// (ctx becomes the owner first when it is not).
void QvBattleSnapTake(QvBattleContext* ctx);
// Lays the frame latch and the pins over the producer pair.
void QvBattleSnapOverlay(QvBattleContext* ctx);
// The once-a-frame take of the battle step: nothing while snapHeld is set
// or when ctx already took in this frame.
void QvBattleSnapPublish(QvBattleContext* ctx);
// 1 and the renderer pair when ctx owns a committed snapshot. The work RAM
// handed out spans a whole image (kQvWramSize bytes, banks $7E and $7F), so
// a copy whose wram points at it may be read at any image address.
int32_t QvBattleSnapRendererPair(const QvBattleContext* ctx, const QvBattleContext** copy, const uint8_t** wram);

// Registers ctx as the snapshot's owner, nothing taken or published yet.
void QvBattleSnapOwnerSet(QvBattleContext* ctx);
// Copies the producer pair into the renderer pair (the vertical blank).
void QvBattleSnapCommit(QvBattleContext* ctx);
