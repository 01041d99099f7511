// The battle's message boxes: when the next typing step of the message
// window runs, how long the finished box stays, and when the box is
// announced as opened ("box-open") or closed ("box-close"). The HUD renders
// the text; this is the frame-level driver of the game's message routine.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The message-speed table: one byte per setting 0-7 ($2991 bits 3-5).
inline constexpr int32_t kQvBattleMsgSpeedTable = 0x0D019D;
// The dwell of a box when the speed byte cannot be read.
inline constexpr int32_t kQvBattleMsgDwellDefault = 160;

// Once a frame, from the frame machine.
void QvBattleMsgBoxFrame(QvBattleContext* ctx);
// Runs a typing step the frame requested (from the step and the live frame).
void QvBattleMsgTypePending(QvBattleContext* ctx);
// One typing step.
void QvBattleMsgTypeStep(QvBattleContext* ctx);
// 1 when the live action has come within 11 frames of its effects.
int32_t QvBattleActionLeadReached(const QvBattleContext* ctx);

// The effect teardown's two marks: it started (the next frame's typing is
// skipped once), it ended (the typing waits two frames, then steps).
void QvBattleMsgSkipOnce();
void QvBattleMsgTypeDelay();
// A new battle forgets the request, the marks and the type-start frame.
void QvBattleMsgBoxReset();
