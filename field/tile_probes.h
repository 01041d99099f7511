// The queries the walk code asks of the loaded location's collision map: the
// tile probe at the walk's probe cell, the walkable test, and the collision
// test that the location load gives the field state for object movement.
//
// The collision map is the one in a field scene record (`collision`,
// `collisionB`, `collisionC`, `collisionWidth`, `collisionHeight`); the probe
// reads the record that the last location load installed, so a record freed
// by QvFieldSceneFree (its planes null) answers as having no map.
#pragma once

#include <cstdint>

struct QvFieldScene;
struct QvWram;

// The map the probe reads (the location load installs its record; null: none).
void QvFieldTileProbeMapSet(const QvFieldScene* record);
// The record the probe reads, or null.
const QvFieldScene* QvFieldTileProbeMapGet();
// Drops the probe's map when it is this record (the record is being freed),
// and its work RAM when the record's state owns that image.
void QvFieldTileProbeMapForget(const QvFieldScene* record);
// The work RAM whose cell properties the probe reads instead of the map's
// (the lead-placement probe hands one over; null: read the map).
void QvFieldTileProbeWramSet(const QvWram* w);

// The three property bytes of the probe cell ($1D67 AND $1D1E, $1D69 AND
// $1D1F of the process-wide work RAM): 0 and the bytes, or 1 with zeros when
// there is no map or the cell lies outside it. Any out may be null.
int QvFieldTileProbe(uint8_t* p1, uint8_t* p2, uint8_t* p3);
// The property bytes of one cell of a map as the probe computes them; 1 when
// the cell lies outside the map or there is none (outs 0).
int QvFieldCollProps(const QvFieldScene* record, int32_t x, int32_t y, uint8_t* p1, uint8_t* p2, uint8_t* p3);

// 1 when the cell is inside the map and its plane A byte is not exactly 1.
int QvFieldCollWalkable(const QvFieldScene* record, int32_t x, int32_t y);
// The field state's collision test (a QvFieldCollisionFn whose context is the
// record): bit 0 of the plane A byte inside the map, else 0.
int QvFieldCollSolid(void* record, int tileX, int tileY);
