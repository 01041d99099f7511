// The game's own movement routines over the work RAM: the sprite-priority
// bits of a step's destination tile, the walk-animation select and the
// record's copy of the animation state, and the bank-C0 step, velocity,
// alignment and per-frame integration that the ported op handlers share.
// Objects are passed as their index n (0-63; the game's offset is 2n);
// anything outside does nothing and answers 0.
#pragma once

#include <cstdint>

struct QvFieldObject;
struct QvFieldState;
struct QvWram;

// The priority bits $0C00/$0C01+2n of a step by the velocity bytes (vxi,
// vyi) (signed bytes): from the destination tile's map bytes at $7E:7000 /
// $7E:7040 when bit 7 of $0F80+2n is set, else from $0F80+2n itself.
// Nothing when both are 0.
void QvFieldMovePrio(QvFieldState* s, int n, int vxi, int vyi);
// The game's walk-animation select from the velocity bytes $1900/$1980+2n.
void QvFieldWalkSelect(QvWram* w, int n);
// Copies the animation state of the object at offset o (2n) into its
// record; returns the frame byte of the mode ($1301, $1681 or $1680+o).
int QvFieldObjAnimMirror(QvFieldObject* rec, const QvWram* w, int o);

// The velocity bytes $1900/$1980+2n from the speed $1A00+2n and the
// direction $01EE, with one random retry when the destination is blocked.
void QvFieldC0Velocity(QvWram* w, int n);
// One frame of the game's alignment on pixel 8 / 15 of the tile: 1 when a
// step was set, 0 when the object already stands there.
int QvFieldC0Align(QvWram* w, int n);

// The game's object-ahead test for QvFieldC0StepToward: nonzero on a hit.
typedef int (*QvFieldAheadFn)(void* user, const QvWram* w, int n);
// The game's tile step of a running move toward (tx, ty): 1 while the move
// runs (a step runs or was just set, or an alignment step), 0 when it ended
// at the tile. A null test never hits.
int QvFieldC0StepToward(QvWram* w, int n, uint8_t tx, uint8_t ty, QvFieldAheadFn ahead, void* user);
// The game's per-frame integration of a running step ($1A01+2n nonzero).
void QvFieldC0MoveFrame(QvWram* w, int n);
