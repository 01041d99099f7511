// What the run driver, the renderer and the menus read and ask of a field
// state's objects, beside the drawing readers of object_access.h. Every
// operation checks the object against the state's object count (0 ..
// objectCount - 1) and answers its neutral value outside it or for a null
// state, writing nothing.
#pragma once

#include <cstdint>

struct QvFieldState;

// `objectCount` (0 for null).
int32_t QvFieldObjCount(const QvFieldState* s);
// 1 and the position in pixels when the object is placed; 0 otherwise (the
// outs, each may be null, are then 0).
int QvFieldObjPosGet(const QvFieldState* s, int n, double* x, double* y);
// QvFieldObjPlace from whole pixels.
void QvFieldObjPlaceInt(QvFieldState* s, int n, int32_t x, int32_t y);

// Not removed, placed, $0F00+2n nonzero, and function 1 (talk) or 2 (touch)
// starts inside the code on a nonzero op.
int QvFieldObjCanTalk(const QvFieldState* s, int n);
int QvFieldObjCanTouch(const QvFieldState* s, int n);
// The host's talk: when the object is enabled at its level for level 2 and
// its function 1 lies inside the code, the running level keeps its place and
// function 1 starts at level 1 with the countdown 0 and the movement reset.
void QvFieldObjTalk(QvFieldState* s, int n);
// Starts function f of the object at the level (the call ops' start rule).
void QvFieldObjCall(QvFieldState* s, int n, int f, int level);
// The object the asker talks to in a direction (AND 3): searching from the
// last object down to 1, the first other object that is placed, shown
// ($0F00+2n nonzero), not off ($1100+2n bit 7 clear) and inside the talk box
// of the asker's position words. -1 when none.
int QvFieldObjFacingFind(const QvFieldState* s, int asker, int direction);
// The object's script address (code offset + table size, 16 bits) while it
// runs a level below 7, else -1; *level (may be null) its level, -1 outside.
int32_t QvFieldObjScriptPos(const QvFieldState* s, int n, int32_t* level);
// The host's animation words: a mode and number that differ from
// `animMode`/`animNumber` are stored and counted in `animChanges`.
void QvFieldObjAnimNote(QvFieldState* s, int n, int32_t mode, int32_t number);

// One word each (neutral value outside in brackets): `mode` (-1),
// `moveAnim` (0), `moveTask` (0), `solid` (1), `stencil` (0), `slideActive`
// (0), the priority byte $0F80+2n (128), `pcWait` (0), and whether a
// function runs (`ip` 0 or more at a level up to 6) (0).
int32_t QvFieldObjMode(const QvFieldState* s, int n);
int32_t QvFieldObjMoveAnim(const QvFieldState* s, int n);
int32_t QvFieldObjMoveTask(const QvFieldState* s, int n);
int32_t QvFieldObjSolid(const QvFieldState* s, int n);
int32_t QvFieldObjStencilFlag(const QvFieldState* s, int n);
int32_t QvFieldObjSlideActive(const QvFieldState* s, int n);
int32_t QvFieldObjPrio(const QvFieldState* s, int n);
int32_t QvFieldObjPlayerControlled(const QvFieldState* s, int n);
int32_t QvFieldObjBusy(const QvFieldState* s, int n);

// `facing` and $1600+2n = facing AND 3.
void QvFieldObjFaceSet(QvFieldState* s, int n, int32_t facing);
// Hidden for a battle: `drawState` 2, its script off, $1A81+2n = 0 and
// $1000+2n bit 7 set.
void QvFieldObjBattleHide(QvFieldState* s, int n);
// A sprite palette by the object's class; 1 when it got one.
int QvFieldObjPaletteAssign(QvFieldState* s, int n);
// The object the lead's player-control op touches each frame, or -1 (none).
// Any other value is ignored.
void QvFieldTouchTargetSet(QvFieldState* s, int n);
