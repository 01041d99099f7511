// The battle's objects drawn back to front as the game's sprite priority
// puts them: the eleven combatants with their trails, shadows, attached
// effect sprites, status icons, attack poses and damage popups; and the
// target bracket.
#pragma once

#include <cstdint>

struct QvBattleContext;
struct QvWram;

// Draws the objects into the 256 x 224 frame. w: the snapshot's or the
// field's work RAM (may be null); ctx: the snapshot's or the live context
// (may be null).
void QvBattleDrawObjects(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
// Draws the four target-bracket sprites when the bracket shows.
void QvBattleDrawBracket(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
// Tests only: forgets the hidden runs and the last depth text.
void QvBattleDrawObjectsTestReset();
