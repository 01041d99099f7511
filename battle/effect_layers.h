// Effect-layer services the renderer takes from the effect system: the base
// scroll, the two scroll channels expanded into per-line offsets, the mosaic
// tables and their application, and the swap of the line tables for a frame
// in which the battle reloaded them.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Swaps the kept line state in (1) or back (0).
void QvBfxLineStateSwap(QvBattleContext* ctx, int32_t swapIn);
// The held base scroll record of that image (BG1 x, BG1 y, BG2 x, BG2 y as
// little-endian words), or null.
const uint8_t* QvBfxScrollBase(const QvWram* w);

// The BG1 and BG2 scroll channels ($C894, $C8C1) over n lines (1-256, else
// nothing is written):
// per line BG1 x, BG1 y, BG2 x, BG2 y against the base scroll, wrapped to
// -512..511, and a flag byte (bit 0 BG1 reads the BG1 line table, bit 1 BG2
// the BG2 one; kinds may be null).
void QvBfxHdmaLines(const QvWram* w, int32_t n, int16_t (*offsets)[4], uint8_t* kinds);

// The mosaic channel ($C975) over n lines (1-256, else nothing): per line the block
// size (1 none, 2-16) and the row whose pixels it repeats. The number of
// mosaic lines (0 without a work RAM).
int32_t QvBfxPixelIndexSetup(const QvWram* w, int32_t n, uint8_t* sizes, int16_t* rows);
// The mosaic over a width x 224 RGB picture (width 1-544): blocks aligned to
// column gridX, a source row of -1 taken from lineAbove (width RGB pixels) or
// the copy's row 0. copy holds the whole picture (width x 224 x 3 bytes).
void QvBattleMosaicApply(uint8_t* picture, int32_t width, int32_t gridX, const uint8_t* sizes, const int16_t* rows,
                         const uint8_t* lineAbove, uint8_t* copy);
