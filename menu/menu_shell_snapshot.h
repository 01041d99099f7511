// The field as a menu opened and closed, for the menu test: the lead, the
// camera, the location, the party and every object's place, facing and
// script position, in a record of 1,328 bytes compared whole.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvFieldState;

inline constexpr int32_t kQvMenuSnapObjects = 64;

struct QvMenuFieldSnapRecord {
  double leadX, leadY;
  int32_t cameraX;    // BG1's pixel column
  int32_t location;
  int32_t extra;
  int32_t party[3];   // $2980-$2982, -1 without a state
  int32_t objectCount;  // at most 64
  int32_t objectX[kQvMenuSnapObjects], objectY[kQvMenuSnapObjects], objectFacing[kQvMenuSnapObjects];
  int32_t scriptPos[kQvMenuSnapObjects], scriptLevel[kQvMenuSnapObjects];
  int32_t zero;       // the record's tail, always 0
};
static_assert(sizeof(QvMenuFieldSnapRecord) == 1328);
static_assert(offsetof(QvMenuFieldSnapRecord, objectCount) == 40);
static_assert(offsetof(QvMenuFieldSnapRecord, objectX) == 44);

// Fills the record: every byte zero first; without a field state only the
// lead, the camera (0), the location and the extra word are set.
void QvMenuFieldSnapshotTake(const QvFieldState* s, double leadX, double leadY, int32_t location, int32_t extra,
                             QvMenuFieldSnapRecord* out);

// FNV-1a of the record's 1,328 bytes folded to 32 bits.
uint32_t QvMenuFieldSnapHash(const QvMenuFieldSnapRecord* r);
