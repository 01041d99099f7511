// The menu shell's trace switches, each read once for the whole shell.
#pragma once

int QvMenuShellTraceOn();  // QV_MENUSHELL: the opening's stretch and the reload's black frames
int QvMenuShopTrace();     // QV_SHOPTRACE: shops, save points, the exchange
int QvMenuNameTrace();     // QV_NAMETRACE: naming and the load screen
int QvMenuSfxTrace();      // QV_MENUSFX: the menus' sound lines
int QvMenuSfxCount();      // QV_MENUSFX_COUNT: the sound counts at the end

// Test-only: the next use reads each switch again.
void QvMenuSwitchesTestReset();
