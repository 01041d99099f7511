// The band shift of a field frame whose bottom lines the presenter fills
// (fill_bottom_lines in an interactive run): a band drawn over the finished
// frame (the dialogue box, the battle HUD over the field) is moved down into
// those lines, by up to 13 less the lines the presenter's crop hides; a band
// at the bottom moves by the full room, one near the top by about a line.
// The frame is moved up, the band drawn at its normal place, and the frame
// moved back down with it. The fill flag and the crop are fillBottom and
// cropHidden of the text drawing state (render/text_font.h), which the run
// driver sets each field frame.
#pragma once

#include <cstdint>

struct QvWram;

// Lines a band of `height` lines at `top` moves down (0 without the fill).
int32_t QvRenderBandShift(int32_t top, int32_t height);
// Saves the 256 x 224 frame, moves it up by the band's shift and records
// the shift; the shift applied (0 = nothing done).
int32_t QvRenderBandLower(uint8_t* frame, int32_t top, int32_t height);
// Moves the frame back down by `shift` and restores its top lines from the
// saved copy; the recorded shift becomes 0.
void QvRenderBandRestore(uint8_t* frame, int32_t shift);
// The 224-line mask of the lines the battle HUD bands will shift: the HUD
// panel (48 lines at 160 when bit 0 of $CA22 is set, else at 8) and the
// message strip (24 lines at 8 when it is set, else at 184). Always cleared
// first; nothing is marked without the fill or a battle image.
void QvRenderBandLines(const QvWram* battle, uint8_t mask[224]);
