// The menu and mode gates' own process-wide words (the gates themselves are
// declared with the menu shell's entry points in run/menu_shell.h).
#pragma once

// Test-only: the gates' switches (QV_MENUGATE, QV_SHOPTRACE, QV_NAMETRACE,
// QV_MENUOPT) are read again at their next use.
void QvRunMenuGatesTestReset();
