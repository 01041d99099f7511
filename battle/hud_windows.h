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

// The window map's template, 12 rows of 32 tile words.
void QvBattleHudWindowMapInit(uint16_t* buffer);
// The template, built once on first use: the HUD strip's lookup reads word
// (column AND 31) of row (line row - 24) for the rows 24-35.
const uint16_t* QvBattleHudWindowTilemap();
// The party window redrawn without a battle frame, on a bare work-RAM image.
void QvBattleHudRedraw(QvWram* w);
// The upload record of the window tilemap at src ($0CC0, $0E80 or $A6E1).
void QvBattleHudUploadSet(QvWram* w, uint32_t src);
// The tech list from entry first on.
void QvBattleHudTechRows(QvWram* w, int32_t first);
// The same, with the tech cursor $991F-$9920 forgotten.
void QvBattleHudTechRowsReset(QvWram* w, int32_t first);
// The detail rows of the open seat's tech list.
void QvBattleHudTechRowsFrom(QvWram* w);
// A byte of the program-wide ROM image by file offset, 0 outside it or
// without one; the word is two such bytes, low first.
uint8_t QvBattleHudRomByte(int32_t off);
uint16_t QvBattleHudRomWord(int32_t off);
