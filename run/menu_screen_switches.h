// The configuration, exchange and save steps read their switches once and
// keep them (QV_MENUSFX, QV_SHOPTRACE). The menu test's forcing switches are
// the menu picture's alone (run/menu_picture.h).
#pragma once

// Test-only: each step forgets its switches, so the next use reads them again.
void QvMenuConfigTestReset();
void QvMenuExchangeTestReset();
void QvMenuSaveTestReset();
