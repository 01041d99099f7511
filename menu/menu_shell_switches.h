// The menu shell's trace switches, each read once for the whole shell.
#pragma once

#include <cstdint>

int QvMenuShellTraceOn();  // QV_MENUSHELL: the opening's stretch and the reload's black frames
int QvMenuShopTrace();     // QV_SHOPTRACE: shops, save points, the exchange
int QvMenuNameTrace();     // QV_NAMETRACE: naming and the load screen
int QvMenuSfxTrace();      // QV_MENUSFX: the menus' sound lines
int QvMenuSfxCount();      // QV_MENUSFX_COUNT: the sound counts at the end

// QV_MENUOPT, a decimal number (a sign allowed): the main menu's first
// ribbon option. QV_SHOPNO, hexadecimal ("0x" allowed): the shop to open.
// 1 with *out set when the switch holds a whole number; unset, empty or
// malformed ("5x", "x5") gives 0 and leaves *out.
int QvMenuOptOverride(int32_t* out);
int QvMenuShopNoOverride(int32_t* out);
// The parse of those two: the whole text a number in base 10 or 16.
int QvMenuSwitchNumber(const char* text, int base, int32_t* out);

// Test-only: the next use reads each switch again.
void QvMenuSwitchesTestReset();
