// Putting an object on the map: its position words, the record's position
// and the sprite priority bits its tile gives its two halves; and its facing.
#pragma once

#include <cstdint>

#include "field/field_state.h"

struct QvWram;

// The priority pair $0C00/$0C01+2n of object n standing on tile (x, y),
// from bit 6 of the walk property bytes there; only while the object's
// priority byte $0F80+2n leaves it to the map (bit 7 set). Objects outside
// 0-63 are ignored.
void QvFieldPlacePrio(QvWram* w, int object, int tileX, int tileY);
// The sprite priority byte of object n: the record's mirror, $0F80+2n and
// the pair $0C00/$0C01+2n it gives; the uploaded frame is forgotten.
void QvFieldObjPrioSet(QvFieldState* s, int n, uint8_t prio);
// Object n on the tile held in local variables vx and vy: the tile bytes,
// the bottom row of the tile, the record's position and the priority pair.
void QvFieldObjPlaceVars(QvFieldState* s, int n, uint8_t vx, uint8_t vy);
// Object n faces 0 up, 1 down, 2 left, 3 right: $1600+2n := facing AND 3 and
// the record's facing.
void QvFieldObjFacingWrite(QvFieldState* s, int n, int facing);
