#include "world/world_objects.h"

#include "base/note.h"
#include "data/table_registry.h"
#include "field/wram.h"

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

void QvWorldObjectsRun(QvWram*, QvWorldCamera*, QvWorldStream*) {
  NotPorted(&g_saidRun, "the world's object pass (the objects stand still)");
}
