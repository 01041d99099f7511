// Effect line records and palette animation.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Once a frame.
void QvBfxPalCommit(QvBattleContext* ctx);
// The animation scripts' palette and shake packet: its selector at $0053,
// its operands at $0054-$0057.
void QvBfxPalShakeOp(QvBattleContext* ctx);
// The battle's health palette, once a frame.
void QvBfxHpPalStep(QvWram* w);
