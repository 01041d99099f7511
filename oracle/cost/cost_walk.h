// The context of one priced walk over a private copy of the work RAM, the
// breakdowns a priced load, pass and reload hand back, and the slots of the
// location pass models that other families fill.
#pragma once

#include <cstdint>

struct QvWram;

// One priced walk, made on the stack for each call: every read and write goes
// to the copy (index = address & 0x1FFFF, bank $7E at 0, $7F at 0x10000).
struct QvCostWalk {
  QvWram* copy;          // 131,072 bytes, allocated for the walk and freed before return
  const uint8_t* rom;
  int32_t romLen;
  const char* reason;    // null while the walk is sound; the first one set wins
  int32_t count;         // objects drawn by the pass
};

// A priced location load; all zero when the walk is refused.
struct QvCostParts {
  int32_t mapBuild;
  int32_t romRecords;  // tile animation plus palette animation
  int32_t slots;       // 1,808 x objects + 71,958
  int32_t party;
  int32_t pass;        // the pass walk + 40
  int32_t total;
  const char* reason;  // the walk's reason, null when sound
};

// A priced pass (pre and slot-1 run 0) or reload.
struct QvCostResult {
  int32_t pre;
  int32_t pass;
  int32_t slot1Run;  // the slot-1 run's share of pre
  int32_t count;
  const char* reason;
};

// The first reason set is kept.
inline void QvCostWalkFail(QvCostWalk* walk, const char* reason) {
  if (walk && !walk->reason) walk->reason = reason;
}
uint8_t QvCostWalkRead8(const QvCostWalk* walk, uint32_t address);
uint16_t QvCostWalkRead16(const QvCostWalk* walk, uint32_t address);
void QvCostWalkWrite8(QvCostWalk* walk, uint32_t address, uint8_t value);

// The models of the routines a location pass and a reload run. An empty slot
// sets the reason "NOT PORTED: <routine>" (said once) and counts 0, so a load
// is priced by its packets instead of by a part that is not modelled.
struct QvCostPassModels {
  void* user;
  // The pass over the location's objects: master cycles, objects drawn in
  // walk->count.
  int32_t (*passWalk)(void* user, QvCostWalk* walk, uint32_t location);
  // The reload's pre cost without the slot-1 run's share; fromOp is set after
  // the modes the script's op $C8 opens.
  int32_t (*reloadPre)(void* user, QvCostWalk* walk, uint32_t location, int32_t fromOp);
  // The slot-1 run of the reload; a failure sets the walk's reason.
  int32_t (*slot1Run)(void* user, QvCostWalk* walk, uint32_t location);
};
void QvCostPassModelsSet(const QvCostPassModels* models);
int32_t QvCostPassWalk(QvCostWalk* walk, uint32_t location);
int32_t QvCostReloadPre(QvCostWalk* walk, uint32_t location, int32_t fromOp);
int32_t QvCostSlot1Run(QvCostWalk* walk, uint32_t location);
// Test-only: every slot empty and every note said again.
void QvCostPassModelsTestReset();
