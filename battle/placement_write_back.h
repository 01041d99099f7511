// The start placement, the loader pointers and the exit write-back.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The live positions from the battle layout record.
void QvBattlePlacementInit(QvBattleContext* ctx);
// Every combatant's graphics loader pointers from the ROM (an image of at
// least 0x250000 bytes; nothing without one).
void QvBattleLoaderPtrs(QvWram* w);
// Once a battle: the battle's tail (path 0 victory, 1 defeat or demo, 2 unresolved, 3 run-off).
void QvBattleExitWriteBack(QvBattleContext* ctx, int32_t path);
// The HUD position of combatant i, where its damage number starts.
void QvBattleCmbScreenPos(const QvBattleContext* ctx, int32_t i, int32_t* x, int32_t* y);
// Tests only: QV_BATTLE_FACETRACE is read again.
void QvBattlePlacementTestReset();
// Tests only: the write-back's once-a-process lines are said again.
void QvBattleWriteBackTestReset();
