/*
 * Walks the field objects from the highest index down and tests each in turn for a marker in work
 * RAM, its mode and its cell relative to the camera. Those that pass go into the caller's array as
 * byte offsets.
 */
#include "field/stage_list.h"

#include "base/env_switch.h"
#include "base/note.h"
#include "field/field_state.h"
#include "field/host_objects.h"
#include "field/object_access.h"
#include "field/wram.h"

static QvEnvSwitch g_listDbg{"QV_STAGE_LISTDBG"};

void QvStageListTestReset() { QvEnvForget(&g_listDbg); }

int32_t QvStageListBuild(const QvFieldState* s, uint8_t out[kQvStageListMax]) {
  if (!s || !s->wram || !out) return 0;
  const QvWram* w = s->wram;
  // The camera's cell: the scroll words hold half-cells.
  const int32_t camX = int32_t((QvWramRead16(w, 0x7E1D0A) >> 1) & 0xFF);
  const int32_t camY = int32_t((QvWramRead16(w, 0x7E1D0E) >> 1) & 0xFF);
  const int debug = QvEnvSet(&g_listDbg);
  int32_t count = 0;
  for (int32_t n = QvFieldObjCount(s) - 1; n >= 1; n--) {
    const uint32_t at = 2 * uint32_t(n);
    const uint8_t shown = QvWramRead8(w, 0x7E0F00 + at);
    const uint8_t flags = QvWramRead8(w, 0x7E1A81 + at);
    int visible = 0;
    int32_t x = 0, y = 0;
    const int placed = QvFieldObjDrawInfo(s, n, &visible, nullptr, &x, &y, nullptr);
    const int32_t mode = QvFieldObjMode(s, n);
    // Pixels become 16-pixel cells before the camera's cell is taken off: a scroll word of $0014
    // gives cell 10, so an object at x = 176 gets 11 - 10 = 1, the first column kept.
    const int32_t relX = x / 16 - camX, relY = y / 16 - camY;
    if (debug && (placed || (flags & 0x80) || shown))
      QvNote("[stagelist] obj%d pl=%d 0F00=%02X 1A81=%02X 1100=%02X 0D00=%02X tile=(%02X,%02X) rel=(%d,%d) mode=%d\n",
             int(n), placed, unsigned(shown), unsigned(flags), unsigned(QvWramRead8(w, 0x7E1100 + at)),
             unsigned(QvWramRead8(w, 0x7E0D00 + at)), unsigned(x / 16) & 0xFF, unsigned(y / 16) & 0xFF, int(relX),
             int(relY), int(mode));
    if (!((flags & 0x80) || shown)) continue;
    if (mode != 5 && mode != 6) continue;
    if (relX < 1 || relX > 14 || relY < 1 || relY > 13) continue;
    // A full list doesn't end the walk: the remaining, lower-numbered objects are still traced but
    // not stored.
    if (count < kQvStageListMax) out[count++] = uint8_t(at);
  }
  return count;
}
