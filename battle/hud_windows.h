// The HUD windows.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// $9931 counts frames, $993A every fourth.
void QvBattleHudFrameCount(QvBattleContext* ctx);
// The cursor blink and colour cycle.
void QvBattleHudCursorCycle(QvBattleContext* ctx);
// The per-frame HUD update.
void QvBattleHudTick(QvBattleContext* ctx);
// The party window redrawn whole.
void QvBattleHudPartyDraw(QvWram* w);
// The tall-font conversion of the text at $94A0 into its two rows.
void QvBattleHudTwoRowText(QvWram* w);
// The HUD's frame tiles reloaded from the ROM.
void QvBattleHudFrameTiles(QvWram* w);
// The window map's template written into the work RAM at $7FFD.
void QvBattleHudWindowMapInitWram(QvWram* w);
