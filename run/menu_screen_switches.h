// The configuration, exchange, form and save steps read their switches once
// and keep them (QV_MENUSFX, QV_SHOPTRACE, and the menu test's QV_MENUSCREEN
// with QV_FORMSLOT, QV_FORMPICK and QV_SAVEPROMPT).
#pragma once

// Test-only: each step forgets its switches, so the next use reads them again.
void QvMenuConfigTestReset();
void QvMenuExchangeTestReset();
void QvMenuFormTestReset();
void QvMenuSaveTestReset();
