// The per-frame companion of the caption ops: it writes the requested
// caption into the staging area one line a frame and sets up the line's
// transfer, blanks the caption plane when ops $2A and $2B ask, and closes a
// box tied to a map position once that position leaves the screen.
#pragma once

#include <cstdint>

struct QvWram;

// 0 when there was nothing to do ($0154 bits 2-5 clear), else 1.
int QvFieldCaptionStep(QvWram* w, const uint8_t* rom, int32_t romLen);
