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

// The composition's frame as the depth order reads it: the field's work RAM
// while the battle intro shows (null after it: the field's own sprite order
// is used only then) and whether the frame is transition-only (no popups).
void QvBattleDrawObjectsFrameSet(const QvWram* intro, int32_t transitionOnly);

// The routines drawn for each combatant, in the order the depth list puts
// them; the built ones unless a test plugs in its own.
struct QvBattleObjectCalls {
  void (*enemySprites)(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
  void (*enemyDissolve)(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
  void (*partySprites)(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
  void (*statusIcon)(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx, int32_t c, int32_t x, int32_t y);
  void (*leadAttackPose)(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
  void (*allyAttackPose)(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
  void (*shadow)(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx, int32_t c);
  void (*popup)(uint8_t* frame, const QvBattleContext* ctx, int32_t c);
  // The object-tile copy the attached sprites draw from (OBJ tiles 192-383).
  const uint8_t* (*objTiles)(const QvBattleContext* ctx);
};
// The calls in use.
const QvBattleObjectCalls* QvBattleObjectCallsGet();
// Copies the table (null puts the built routines back; a null entry draws
// nothing). A body's pixels are then found by comparing the whole frame
// with a copy taken before it, unless every drawing routine is the built
// one: those plot only through the sprite blits, and only the blits' drawn
// box is compared.
void QvBattleObjectCallsSet(const QvBattleObjectCalls* calls);
// As QvBattleObjectCallsSet, for a table whose routines all plot through
// the sprite blits (object_blits.h) and nothing else.
void QvBattleObjectCallsSetBlitsOnly(const QvBattleObjectCalls* calls);

// The attached sprites of combatant c (0-10) on one side of its body (after:
// 1 the side drawn after it, 0 the side before), slots 7 down to 0.
void QvBattleDrawAttached(uint8_t* frame, const QvBattleContext* ctx, int32_t c, int32_t after);
