// The save screen (menu screen 6 and the save point) and its overwrite
// prompt, the slot detail it shares with the load screen, and the slots'
// window colours. QvMenuSaveDraw, QvMenuSavePromptDraw,
// QvMenuSaveDetailSlotSet, QvMenuSavePromptSet and QvSaveSlotStylesLoad
// (menu_draw.h) run the routines built here when their QvMenuDraw slot is
// empty; a filled slot (a test's fake) takes the call instead.
#pragma once

#include <cstdint>

struct QvMenuContext;
struct QvSaveSlotSummary;

// What the save screen keeps between draws.
struct QvMenuSaveScreenState {
  int32_t keptCursor;  // the slot cursor of the last save-screen draw (-1 none)
  int32_t detailSlot;  // the slot the main menu's preview details (-1 none)
  int32_t promptUp;    // the overwrite prompt is up: no slot hand
};
QvMenuSaveScreenState* QvMenuSaveScreenStateGet();
// Test-only: back to no cursor, no detail slot, no prompt.
void QvMenuSaveScreenTestReset();

// One slot's detail (era, play time, gold, save count, party) over the
// slot's bytes (2,560 from its offset) with its summary; `top` is the era's
// line: the clock 20 lines below it, the gold 36, the save count 52, the
// three party rows from 4 lines above it, 24 apart.
void QvMenuSlotDetailDraw(const QvMenuContext* c, uint8_t* frame, const QvSaveSlotSummary& s, const uint8_t* slot,
                          int32_t top);

// Every pixel of lines first..last (clipped to the frame), columns 16-239,
// that differs from the snapshot: each channel becomes
// widen(min(max(shade[line] + (channel >> 3), 0) >> 1, 31)).
void QvMenuSlotRowShade(uint8_t* frame, const uint8_t* snapshot, int32_t first, int32_t last,
                        const int8_t* shade);
