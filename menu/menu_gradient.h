// The window gradients: 224 signed levels, one a frame line, that shade the
// window tiles' channels; ten styles built once each from their run lists in
// qvMenuWinList. Beside them the per-line tables a screen installs around
// its drawing: the line window table, the dim flags, the transparency mask
// and the region renderer's gradient. QvMenuGradientGet and
// QvMenuConfigLineTableBuild (menu_draw.h: the line window table from the
// ROM's runs, or off) are built here and run when their QvMenuDraw slot is
// empty.
#pragma once

#include <cstdint>


// A style's gradient (style clamped to 0-9).
const int8_t* QvMenuGradient(int32_t style);
// Fills 224 lines from a 16-byte run list of up to 8 (kind, count) pairs.
void QvMenuGradientFromRuns(const uint8_t runs[16], int8_t out[224]);
// Style 0 with lines 176-207 stepping 8, 8, 7, 7, ... -7, -7.
const int8_t* QvMenuGradientEquipList();

// Line window table: lines first..last (clipped) get (left, right); off: not in use.
void QvMenuLineTableSet(int32_t first, int32_t last, int32_t left, int32_t right);
void QvMenuLineTableUse(int32_t on);
// Dim flags of lines first..last (clipped).
void QvMenuLineDimSet(int32_t first, int32_t last, int32_t on);
// 256 x 224 bytes while drawing, or null.
void QvMenuChromeMaskSet(uint8_t* mask);
// The region renderer's gradient, or null for style 0.
void QvMenuGradientInstall(const int8_t* gradient);
