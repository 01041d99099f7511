// The action walks over the battle-field grid.
#pragma once

#include <cstdint>

struct QvWram;

// Copies the 16 x 16 battle grid with the cells of present combatants
// marked 0x40 (free cells 0).
void QvBattleWalkGridCopy(QvWram* w, uint8_t out[256]);
