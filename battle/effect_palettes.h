// Effect line records and palette animation.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Once a frame.
void QvBfxPalCommit(QvBattleContext* ctx);
// The battle's health palette, once a frame.
void QvBfxHpPalStep(QvWram* w);
