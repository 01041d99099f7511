// Scroll, shake and line tables.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The line tables, once a frame.
void QvBfxScrollBuild(QvBattleContext* ctx);
// The line-effect clamp.
void QvBfxShakeClamp(QvBattleContext* ctx);
// The line cut of a frame: its counters := 0; its enable.
void QvBfxLineCutReset();
void QvBfxLineCutEnableSet(int32_t enable);
// Records a split.
void QvBfxLineCut(QvBattleContext* ctx, int32_t line);
// The frame-parity bit.
void QvBfxParityToggle(QvBattleContext* ctx);
// The shake trace line.
void QvBfxShakeTrace(QvBattleContext* ctx);
// Keeps the line state ($C867, $CA22) for the renderer before a background reload.
void QvBfxLineStateKeep(QvBattleContext* ctx);
// Holds the base scroll record ($2C70, $2C78) with its image.
void QvBfxScrollBaseKeep(const QvWram* w);
