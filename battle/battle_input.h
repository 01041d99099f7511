// Battle input: the pad word of each frame, the edge and repeat rule into the
// game's joypad bytes $EE/$EF, and the input pass that decodes them into one
// menu input and applies it to the open seat's menu.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The decoded input of one pass. cycle is the target cycle's step (-1, 0,
// +1) and cycleLabel the game routine of its cursor sound (null for none).
struct QvBattleMenuInput {
  int32_t confirm, cancel, up, down, left, right;
  int32_t cycle;
  const char* cycleLabel;
};

// The raw pad word of this frame, console layout: battlePad, the scripted
// letter's button and the held-button injection sampled a frame earlier.
uint16_t QvBattlePadCompose(QvBattleContext* ctx, int32_t scriptOn, int32_t scriptAbs);
// The edge and repeat rule on the remapped word, ORed into $EE/$EF.
void QvBattlePadRepeat(QvBattleContext* ctx, uint16_t word);
// One input pass; mash presses confirm for the player while a seat is open;
// pass names the pass in the sound trace ("live", "frozen", "defeat").
void QvBattleInputFrame(QvBattleContext* ctx, int32_t mash, const char* pass);
// Decodes $EE/$EF for the open seat (-1 none) into one input; clears both.
QvBattleMenuInput* QvBattleInputDecode(QvBattleMenuInput* in, QvBattleContext* ctx, int32_t seat);
// Applies the input to the seat's menu.
void QvBattleMenuStep(QvBattleContext* ctx, int32_t seat, const QvBattleMenuInput* in, const char* pass);
// Copies the acting seat and the AI's action bytes into the action header.
void QvBattleActionHeadCopy(QvBattleContext* ctx);
