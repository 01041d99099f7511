// The effect staging and its loads, one step a frame before an action's
// effect: the steps that put an effect's graphics, layer map, palettes,
// header and programs in place before it plays.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Loads the acting combatant's effect header when an action is chosen.
void QvBfxActionHeaderLoad(QvBattleContext* ctx);

// The staging step of action frame a.
void QvBfxStageStep(QvBattleContext* ctx, int32_t a);
// Every staging step of the effect id $987C at once.
void QvBfxStageAll(QvBattleContext* ctx);

void QvBfxLoadBegin(QvBattleContext* ctx, int32_t id);
void QvBfxLoadLayers(QvBattleContext* ctx);
void QvBfxLoadMathClear(QvBattleContext* ctx);
void QvBfxLoadHeader(QvBattleContext* ctx, int32_t id);
// Block 0-3 of the effect's graphics.
void QvBfxLoadPart(QvBattleContext* ctx, int32_t part);
void QvBfxLoadTilemap(QvBattleContext* ctx);
void QvBfxLoadMapCopy(QvBattleContext* ctx);
void QvBfxLoadGraphics(QvBattleContext* ctx);
// The effect's two palettes ([0xCA95], [0xCA96]) into both palette buffers.
void QvBfxPalLoad(QvBattleContext* ctx);
// 1 when the effect has the standard layer.
int32_t QvBfxHasLayer(int32_t id);
// 1 while the staged effect runs, or when it could be started now (it is
// started then); 0 when it can neither run nor start.
int32_t QvBfxEffectRunOrStart(QvBattleContext* ctx);
