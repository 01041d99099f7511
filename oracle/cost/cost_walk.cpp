/*
 * Gives priced walks their access to the work RAM copy and forwards the pass, reload and slot-1
 * calls to installed models. The models sit in one shared record; a call that finds its slot empty
 * marks the walk with a reason and counts 0.
 */
#include "oracle/cost/cost_walk.h"

#include <cstring>

#include "base/note.h"
#include "field/wram.h"

namespace {

QvCostPassModels g_models{};
uint8_t g_said[3];

// The note is printed once per slot, but the walk is failed on each call, so later walks are
// refused too.
int32_t NotPorted(QvCostWalk* walk, int which, const char* reason, const char* name) {
  if (!g_said[which]) {
    g_said[which] = 1;
    QvNote("[cost] NOT PORTED: %s\n", name);
  }
  QvCostWalkFail(walk, reason);
  return 0;
}

}  // namespace

uint8_t QvCostWalkRead8(const QvCostWalk* walk, uint32_t address) {
  return walk && walk->copy ? walk->copy->bytes[address & 0x1FFFF] : 0;
}

uint16_t QvCostWalkRead16(const QvCostWalk* walk, uint32_t address) {
  // Both addresses are masked separately: a read at 0x7FFFFF takes its high byte from index 0.
  return uint16_t(QvCostWalkRead8(walk, address) | QvCostWalkRead8(walk, address + 1) << 8);
}

void QvCostWalkWrite8(QvCostWalk* walk, uint32_t address, uint8_t value) {
  if (walk && walk->copy) walk->copy->bytes[address & 0x1FFFF] = value;
}

void QvCostPassModelsSet(const QvCostPassModels* models) {
  // The record is copied, but user stays a bare pointer and must outlive its use by the models.
  g_models = models ? *models : QvCostPassModels{};
  memset(g_said, 0, sizeof g_said);
}

void QvCostPassModelsTestReset() { QvCostPassModelsSet(nullptr); }

int32_t QvCostPassWalk(QvCostWalk* walk, uint32_t location) {
  if (g_models.passWalk) return g_models.passWalk(g_models.user, walk, location);
  return NotPorted(walk, 0, "NOT PORTED: QvCostPassWalk", "QvCostPassWalk (the location pass is priced by its packets)");
}

int32_t QvCostReloadPre(QvCostWalk* walk, uint32_t location, int32_t fromOp) {
  if (g_models.reloadPre) return g_models.reloadPre(g_models.user, walk, location, fromOp);
  return NotPorted(walk, 1, "NOT PORTED: QvCostReloadPre", "QvCostReloadPre (the reload is priced by its packets)");
}

int32_t QvCostSlot1Run(QvCostWalk* walk, uint32_t location) {
  if (g_models.slot1Run) return g_models.slot1Run(g_models.user, walk, location);
  return NotPorted(walk, 2, "NOT PORTED: QvCostSlot1Run", "QvCostSlot1Run (the reload's slot-1 run is unpriced)");
}
