#include "world/world_objects.h"

#include "base/note.h"
#include "data/table_registry.h"
#include "field/wram.h"
#include "world/world.h"
#include "world/world_scan.h"
#include "world/world_services.h"

static uint8_t g_saidAnimate, g_saidRun;

static void NotPorted(uint8_t* said, const char* what) {
  if (*said) return;
  *said = 1;
  QvNote("[world] NOT PORTED: %s\n", what);
}

void QvWorldObjectsTestReset() { g_saidAnimate = g_saidRun = 0; }

uint16_t QvWorldAnimPointer(int32_t i) {
  const uint32_t at = 2u * (uint32_t(i) & 0xFF);
  return uint16_t(qvOwAnimC3[at] | qvOwAnimC3[at + 1] << 8);
}

void QvWorldObjSetAnim(QvWram* w, uint32_t slot, int32_t n) {
  if (!w) return;
  const uint32_t a = 0x7E0000 | (slot & 0xFFFF);
  QvWramWrite16(w, a + 11, QvWorldAnimPointer(n));
  QvWramWrite16(w, a + 13, 0x00C3);  // bank $C3, delay 0
}

int32_t QvWorldObjAnimate(QvWram*, uint32_t) {
  NotPorted(&g_saidAnimate, "the world objects' animation script (the frame stands)");
  return -1;
}

// Until the class dispatcher runs every object, the pass runs the location
// scan (the exits under the leader depend on it) and the others stand.
void QvWorldObjectsRun(QvWram* w, QvWorldCamera*, QvWorldStream*) {
  NotPorted(&g_saidRun, "the world's object pass (only the location scan runs; the other objects stand still)");
  if (!w) return;
  for (int32_t i = 0; i < kQvWorldSlots; i++) {
    const uint32_t slot = kQvWorldSlotBase + uint32_t(i) * kQvWorldSlotSize;
    if (QvWramRead16(w, slot) == kQvWorldClassExitScan) QvWorldLocationScan(w, slot & 0xFFFF);
  }
}
