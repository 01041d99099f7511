// The end of a battle on the field: the field's request answered, the saved
// work RAM put back, the surviving enemies and the party placed where the
// battle left them (or hidden), and the defeat that ends the game reported.
#pragma once

#include <cstdint>

struct QvFieldState;
struct QvBattleContext;

// Sets *gameOver (when given) to 1 after a defeat with $2A1F bit 5 clear;
// nothing without the field's work RAM.
void QvBattleHostTeardown(QvFieldState* s, QvBattleContext* ctx, int32_t* gameOver);
