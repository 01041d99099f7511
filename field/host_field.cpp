/*
 * Gives the host guarded access to field-wide words of a state and its work-RAM image. Pointers
 * into bank $7F are offsets into the one flat image, so writes through them change the state's
 * memory directly.
 */
#include "field/host_field.h"

#include <cstring>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/wram.h"

static constexpr uint32_t kBank7F = 0x10000;  // image offset of $7F:0000
static constexpr int32_t kScriptWramMax = 0xE000;

void QvFieldSuspendSet(QvFieldState* s, int on) {
  if (s) s->suspended = on ? 1 : 0;
}

int QvFieldInputFrozen(const QvFieldState* s) {
  if (!s || !s->wram || s->frameHeld || s->suspended) return 0;
  // A latched byte replaces $0117 while the latch is set, but $0119 is still read live.
  const uint8_t b = s->freezeLatched ? s->freezeByte : QvWramRead8(s->wram, 0x7E0117);
  const uint8_t level = QvWramRead8(s->wram, 0x7E0119);
  return (b & 0x80) && (level == 0 || (level & 0x80)) ? 1 : 0;
}

void QvFieldFreezeLatch(QvFieldState* s) {
  if (!s || !s->wram) return;
  s->freezeByte = QvWramRead8(s->wram, 0x7E0117);
  s->freezeLatched = 1;
}

int QvFieldTileCopyPop(QvFieldState* s, int32_t out[7]) {
  if (!s) return 0;
  // A count the queue cannot hold is taken as what the queue holds.
  const int32_t count = s->tileCopyCount < 0                      ? 0
                        : s->tileCopyCount > kQvFieldTileCopyMax ? kQvFieldTileCopyMax
                                                                  : s->tileCopyCount;
  if (count == 0) {
    // Also turns a negative count into 0 in the state.
    s->tileCopyCount = 0;
    return 0;
  }
  if (out) memcpy(out, s->tileCopyQueue[0].params, sizeof s->tileCopyQueue[0].params);
  // The ranges overlap, hence memmove; with one record left it moves 0 bytes.
  memmove(&s->tileCopyQueue[0], &s->tileCopyQueue[1], size_t(count - 1) * sizeof(QvFieldTileCopy));
  s->tileCopyCount = count - 1;
  return 1;
}

int QvFieldWindowEdge(const QvFieldState* s, const QvWram* w, int window, int right, uint16_t* out) {
  if (out) *out = 0;
  if (!s || !w || s->wram != w || (window != 1 && window != 2)) return 0;
  if (!QvFieldWindowTablesInUse() || !QvFieldFrameLegs()) return 0;
  const uint8_t sel = QvWramRead8(w, 0x7E0153);
  if (sel & 0x80) return 0;
  if (QvWramRead8(w, window == 1 ? 0x7E1DFD : 0x7E1DF9) != 0) return 0;
  // For window 2, second buffer, right edge: $7F1508 + 16 + 4 + 2 = $7F151E.
  const uint32_t addr = 0x7F1508 + 8 * uint32_t(window) + ((sel & 0x0F) ? 4 : 0) + (right ? 2 : 0);
  if (out) *out = QvWramRead16(w, addr);
  return 1;
}

QvWram* QvFieldWram(const QvFieldState* s) { return s ? s->wram : nullptr; }
uint8_t* QvFieldWram7F(const QvFieldState* s) { return s && s->wram ? s->wram->bytes + kBank7F : nullptr; }
uint8_t* QvFieldStoryMemory(const QvFieldState* s) {
  return s && s->wram ? s->wram->bytes + kBank7F + 0x0200 : nullptr;
}
uint8_t* QvWramBank7F(QvWram* w) { return w ? w->bytes + kBank7F : nullptr; }

int32_t QvFieldScriptToWram(QvFieldState* s) {
  if (!s || !s->wram || !s->script || s->scriptLen <= 0) return 0;
  // The $E000 limit is what remains of the 64 KB bank after $2000; a longer script is cut there so
  // the copy stays inside the bank.
  const int32_t n = s->scriptLen < kScriptWramMax ? s->scriptLen : kScriptWramMax;
  memcpy(s->wram->bytes + kBank7F + 0x2000, s->script, size_t(n));
  return n;
}

int32_t QvFieldControlFlag(const QvFieldState* s) { return s ? s->controlFlag : 0; }
int32_t QvFieldLeadIndex(const QvFieldState* s) { return s ? s->leadIndex : 0; }
int32_t QvFieldLeadFound(const QvFieldState* s) { return s ? s->leadFound : 0; }
