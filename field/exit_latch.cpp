/*
 * Makes the staged destination current in work RAM, then decodes those bytes into the field state.
 * The return spot is saved first, because the copy overwrites the location it is taken from.
 */
#include "field/exit_latch.h"

#include "field/field_state.h"
#include "field/wram.h"

void QvFieldExitCommitWram(QvWram* w, int leadOffset) {
  if (!w) return;
  const uint32_t o = uint32_t(leadOffset) & 0xFF;
  QvWramWrite8(w, 0x7E0105, QvWramRead8(w, 0x7E0100));
  QvWramWrite8(w, 0x7E0106, QvWramRead8(w, 0x7E0101));
  QvWramWrite8(w, 0x7E0107, QvWramRead8(w, 0x7E1801 + o));
  QvWramWrite8(w, 0x7E0108, QvWramRead8(w, 0x7E1881 + o));
  QvWramWrite8(w, 0x7E0109, QvWramRead8(w, 0x7E1600 + o) ^ 1u);
  for (uint32_t k = 0; k < 5; k++) QvWramWrite8(w, 0x7E0100 + k, QvWramRead8(w, 0x7E0112 + k));
}

void QvFieldExitLatch(QvFieldState* s) {
  // While an exit is latched a second call must not run, or the new location would be saved as the
  // return spot.
  if (!s || !s->wram || s->exitLatched) return;
  QvWram* w = s->wram;
  const bool lead = s->leadFound && s->leadIndex >= 0 && s->leadIndex < s->objectCount;
  QvFieldExitCommitWram(w, lead ? 2 * s->leadIndex : 0);
  s->exitLocation = QvWramRead8(w, 0x7E0101) * 256 + QvWramRead8(w, 0x7E0100);
  s->exitTileX = QvWramRead8(w, 0x7E0102);
  s->exitTileY = QvWramRead8(w, 0x7E0103);
  s->exitFacing = QvWramRead8(w, 0x7E0104) & 3;
  s->exitStyle = 0;
  s->exitPending = 1;
  s->exitLatched = 1;
}
