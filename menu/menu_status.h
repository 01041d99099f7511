// A member's status page (portrait, name, level, equipment, statistics,
// experience) and the 8 x 8 icons of items and members that it and the
// panels draw.
#pragma once

#include <cstdint>

struct QvMenuContext;

// 16 palette words (R low, alpha on top) of the unlit equipment rows.
extern const uint32_t qvMenuIconGreyPal[16];
// The defence figure's shield, 8 x 8 palette indices.
extern const uint8_t qvMenuShieldIcon[64];

// The 8 x 8 icon (64 palette indices) of an item: its name's first byte
// (through the table pack's excerpts) 0x20-0x29 picks an icon of
// gen_opt0_icon_tiles; anything else none.
const uint8_t* QvMenuItemIcon(int32_t id);
// The icons' palette (gen_opt0_pal0) as a member panel is dimmed: its alpha
// bytes with the colours of row 4 of the chrome palette.
const uint32_t* QvMenuIconPaletteDim();
// gen_opt0_pal0 as 16 palette words.
const uint32_t* QvMenuIconPalette();

// The member's portrait from the ROM at (120, 24), and the second picture
// beside it at (176, 24) when the member has one; nothing without the ROM.
void QvMenuPortraitDraw(const QvMenuContext* c, uint8_t* frame, int32_t member);
// The status page of member 0-7; `litSlot` -1 lights every equipment row,
// 0-3 only that slot's.
void QvMenuStatusPageDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t litSlot);
