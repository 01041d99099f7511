// The pointing hand.
#pragma once

#include <cstdint>

struct QvMenuContext;

// The context's first menu picture (u8 width, u8 height, RGBA) with its top
// left at (x, y), mirrored while the mirror flag is set (QvMenuPrimState);
// without it a white triangle of 11 rows.
void QvMenuCursorDraw(const QvMenuContext* c, uint8_t* frame, int32_t x, int32_t y);
void QvMenuCursorMirrorSet(int32_t on);
