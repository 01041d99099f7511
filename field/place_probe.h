// The run driver's place probe: the tile properties under a pixel position,
// with the walk level and sprite priorities the walk derives there, handed
// to the party's placement bytes. It works in the walk's own image
// (QvFieldLeadStepImage, made here when no step has run yet), as the walk
// does, and leaves its probe bytes there.
#pragma once

#include <cstdint>

struct QvFieldScene;
struct QvFieldState;
struct QvWram;

// The walk image's map masks $1D1E (columns) and $1D1F (rows): the field
// image's own mask when it is non-zero, else 15 for a map at most 16 cells
// across, 31 for at most 32, 63 beyond. field may be null (sizes only).
// Nothing for a null walk image or a record without a collision map.
void QvFieldWalkMasksSet(QvWram* walk, const QvFieldScene* map, const QvWram* field);

// Probes the cell under (x, y) (pixels) of the record's collision map: the
// probe point $1D66-$1D69 is the cell byte of trunc(16 v + 0.5) >> 8 of each
// coordinate; the property bytes come from the field state's image ($30C0,
// $7000, $7040 + row x 256 + column) or, without a state, from the map's
// planes; the walk's tile derive then gives the level and priorities, which
// go to the party (QvFieldPartyPlaceReset with the set flag), and $1D34 the
// motion shape $1D5E. Returns the level $1D6A, 1 for a level of 0.
// Returns -1, with $1D34 cleared and the party's placement reset without the
// set flag, when there is no map, the cell lies outside the map's planes, or
// a coordinate is not a number or lies at or beyond +-2^31 / 16 pixels (no
// 32-bit word holds it; the probe point is then not written). s may be null.
int QvFieldPlaceProbe(const QvFieldScene* map, double x, double y, QvFieldState* s);
