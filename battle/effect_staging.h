// The effect staging and its loads, one step a frame before an action's
// effect: the steps that put an effect's graphics, layer map, palettes,
// header and programs in place before it plays.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Loads the acting combatant's effect header when an action is chosen.
void QvBfxActionHeaderLoad(QvBattleContext* ctx);
// Tests only: the header's trace switch is read again.
void QvBfxActionHeaderTestReset();

// The staging step of action frame a.
void QvBfxStageStep(QvBattleContext* ctx, int32_t a);
// Every staging step of the effect id at once.
void QvBfxStageAll(QvBattleContext* ctx, int32_t id);
// Unless id is 255: stores it at $987C, loads the effect whole and arms its
// programs.
void QvBfxStartNow(QvBattleContext* ctx, int32_t id);
// Every load step of the effect, in the schedule's order.
void QvBfxLoadAll(QvBattleContext* ctx, int32_t id);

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
// Id 136 by the target roles at $A017-$A018 (136, 137 or 138); others as given.
int32_t QvBfxIdResolve(const QvWram* w, int32_t id);
// The layout's map number: bit 6 of $C9FC as bit 8, $C9FD below it.
int32_t QvBfxMapNumber(const QvWram* w);
// The 64 2bpp tiles of graphics part a into $2D00-$30FF.
void QvBfxTilesBuild(QvBattleContext* ctx, int32_t a);
// The layer map of map number m into $D000 on, chunk by chunk.
void QvBfxMapDecode(QvBattleContext* ctx, int32_t m);
// 1 while the staged effect runs, or when it could be started now (it is
// started then); 0 when it can neither run nor start.
int32_t QvBfxEffectRunOrStart(QvBattleContext* ctx);
