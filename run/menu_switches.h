// The menus' trace switches are the menu shell's (menu/menu_shell_switches.h).
#pragma once

#include "menu/menu_shell_switches.h"
