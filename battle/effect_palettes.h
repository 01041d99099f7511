// Effect line records and palette animation: the pending line-effect
// records committed once a frame, the animation scripts' palette and shake
// op, and the health palette of the battles that fade their background as
// the first enemy loses health.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Once a frame: the shake step, then the pending records ($CCC1, $CCCD,
// $CCD9) into the live ones ($0580, $058C, $0598) as $CCE5 asks.
void QvBfxPalCommit(QvBattleContext* ctx);
// Holds a pending record C back for the next commit (once).
void QvBfxPalHoldRaise();
// The animation scripts' palette and shake packet: its selector at $0053,
// its operands at $0054-$0057.
void QvBfxPalShakeOp(QvBattleContext* ctx);
// The battle's health palette, once a frame.
void QvBfxHpPalStep(QvWram* w);
