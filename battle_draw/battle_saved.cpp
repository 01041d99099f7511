/*
 * Holds the single zero-initialised record and guards reads of its staged bytes by range and by
 * stagedValid.
 */
#include "battle_draw/battle_saved.h"

#include <cstring>

static QvBattleHostSaved g_saved;

QvBattleHostSaved* QvBattleHostSavedGet() { return &g_saved; }

uint8_t QvBattleHostStagedByte(int32_t i) {
  if (i < 0 || i >= kQvBattleStagedBytes || !g_saved.stagedValid) return 0;
  return g_saved.staged[i];
}

void QvBattleHostSavedTestReset() { memset(&g_saved, 0, sizeof g_saved); }
