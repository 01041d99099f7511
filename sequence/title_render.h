// The title renderer: draws what the title scene machine keeps (its compact
// register block, its HDMA set, the display block and its own 64 KB of
// video memory), line by line at the game's 256 x 224, and for the
// presenter at any width with side columns, at an internal scale and at a
// phase between two game frames. It draws BG1 and BG2 only (BG3 is the
// offset table of mode 2) and mode 7 from the title's own mode-7 tables.
#pragma once

#include <cstdint>

struct QvTitleScene;
struct QvTitleDisplay;

// out is cleared to width x height RGB; lines 1-height are drawn unless
// INIDISP bit 7 is set (the picture stays black).
void QvTitleRender(const QvTitleScene* s, uint8_t* out, int32_t width, int32_t height);

// The wide, scaled, in-between picture: out is (scale x width) by
// (scale x 224) RGB; margin is the side columns left of the 256; previous is
// the display block of the frame before (null: none) and t the phase 0-256
// (256: the current frame). A scale below 1 counts as 1; a width above
// 1,024 draws nothing.
void QvTitleRenderParallel(const QvTitleScene* s, const QvTitleDisplay* previous, int32_t t, uint8_t* out,
                           int32_t width, int32_t margin, int32_t scale);

// The HDMA table memory: null gives back the title's own 1,024 bytes at
// $F000-$F3FF (every other address reads 0); a 64 KB memory answers every
// address by its low 16 bits.
void QvTitleSetHdmaMemory(const uint8_t* memory);

// Runs the title's HDMA over n lines and writes 9 bytes a line: CGADSUB
// enables, half, subtract, fixed red, green, blue, TM, TS, BG mode; n, or 0
// for a missing scene or out or n of 0 or less.
int32_t QvTitleHdmaLines(const QvTitleScene* s, uint8_t* out, int32_t n);
