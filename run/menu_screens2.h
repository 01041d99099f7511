// The load screen (screen 14), the naming screen (13) and the shop (12):
// their input steps, the naming screen's name loading and the shop's record,
// which the menus' opening step and drawing share with the steps.
#pragma once

#include <cstdint>

#include "menu/menu_services.h"
#include "menu/menu_shell.h"

struct QvMenuNaming;
struct QvRun;
struct QvWram;

// The edit buffer from the member's entry of the name table ($2C23 + 6 x
// member): the codes up to a zero byte (at most five), the rest empty; the
// cursors are left as they are. A member outside 0-7 gives an empty name.
void QvMenuNamingLoad(QvMenuNaming* n, const QvWram* w, int32_t member);

// The open shop's record (a static of the shop step's).
QvShopState* QvMenuShopStateGet();

// ---- The input steps (the menu frame calls the current screen's) ----
void QvMenuLoaderStep(QvRun* run);
void QvMenuNamingStep(QvRun* run);
void QvMenuShopStep(QvRun* run);

// Test-only: the shop's record cleared and its switch forgotten.
void QvMenuShopTestReset();
