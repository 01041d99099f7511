// The menus' drawing primitives, all families.
#pragma once

#include "menu/menu_prim_blit.h"
#include "menu/menu_prim_cursor.h"
#include "menu/menu_prim_layer.h"
#include "menu/menu_prim_number.h"
#include "menu/menu_prim_rom_text.h"
#include "menu/menu_prim_sprite.h"
#include "menu/menu_prim_text.h"
#include "menu/menu_prim_vwf.h"
