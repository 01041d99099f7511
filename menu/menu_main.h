// The main menu: the ribbon of six options (equipment, items, techs, config,
// form, save) over a preview of the screen under the cursor. QvMenuMainDraw
// itself is the menus' drawing call (menu_draw.h); this file's routine runs
// when its slot is empty.
#pragma once

#include <cstdint>

struct QvMenuContext;

inline constexpr int32_t kQvMenuRibbonOptions = 6;

// The ribbon over whatever was drawn: screen 0's chrome of class 1, the six
// icons on line 112 and the arrows above and below the option's.
void QvMenuRibbonDraw(const QvMenuContext* c, uint8_t* frame, int32_t option);
// The tech screen's three tabs, the selected one in its own colours.
void QvMenuTechTabsDraw(uint8_t* frame, int32_t tab);
