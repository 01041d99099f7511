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
// The digit tiles of value, 3 or 2 places (hundreds first) into out and
// $949D-$949F; a leading 0 is blank (0xFF), and the tens 0 only after a blank
// hundreds; $9499 keeps the remainder minus 10.
void QvBattleHudDigits(QvWram* w, uint16_t value, int32_t places, uint8_t out[3]);
// The second window frame (ROM 0x115A50) in the frame rows.
void QvBattleHudFrameTilesSecond(QvWram* w);
// The tech detail window's cursor columns erased in its six rows (tile
// bytes 0 at the columns of row 0's cursor place, ROM 0x0CFAE3).
void QvBattleHudDetailCursorErase(QvWram* w);
// The tech list's cursor while the list is open ($95DB = 2): the scroll
// marks at $0EFC and $0FFC by the state $95E6 when it differs from $9920;
// the old cursor ($991F, row 0 when bit 7) blanked and the new one (row
// $95E5) drawn when the row moved or the marks changed, with the upload of
// $0E80.
void QvBattleHudTechListCursor(QvWram* w);
// The tech detail window, each frame while the tech window is open.
void QvBattleHudTechDetail(QvBattleContext* ctx);
