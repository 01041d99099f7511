// The load screen at start-up: "New Game" above the battery save's three
// slots, each with its numeral and chapter title, the detail of the slot
// under the cursor, the hand, and every other row shaded. QvMenuLoaderDraw
// (menu_draw.h; cursor row 0-2 a slot, 3 "New Game") runs the routine built
// here when its QvMenuDraw slot is empty.
#pragma once
