/*
 * Copies a field state's record, script buffer and work RAM into byte vectors and later compares
 * them byte for byte, a part the state lacks being kept as an empty vector.
 */
#include "support/host_snapshot.h"

#include <climits>
#include <cstring>

#include "field/field_state.h"
#include "field/wram.h"

// The script copy's size as the creation chose it.
static size_t ScriptBytes(const QvFieldState* s) {
  // Widened to 64 bits first, so adding 16 cannot overflow for a large scriptLen.
  const int64_t len = int64_t(s->scriptLen) + 16;
  return s->script ? size_t(len > kQvFieldScriptMinBuffer ? len : kQvFieldScriptMinBuffer) : 0;
}

QvTestStateSnapshot::QvTestStateSnapshot(const QvFieldState* s) {
  if (!s) return;
  const uint8_t* r = reinterpret_cast<const uint8_t*>(s);
  record.assign(r, r + sizeof(QvFieldState));
  if (s->script) script.assign(s->script, s->script + ScriptBytes(s));
  if (s->wram) wram.assign(s->wram->bytes, s->wram->bytes + kQvWramSize);
}

bool QvTestStateSnapshot::Same(const QvFieldState* s) const {
  if (!s) return record.empty();
  const uint8_t* r = reinterpret_cast<const uint8_t*>(s);
  // Pointers inside the record are compared as addresses, so a reallocated script or work RAM
  // counts as a change even with equal contents.
  if (record.size() != sizeof(QvFieldState) || memcmp(record.data(), r, record.size()) != 0) return false;
  if (script.size() != ScriptBytes(s) || (s->script && memcmp(script.data(), s->script, script.size()) != 0))
    return false;
  if (!s->wram) return wram.empty();
  return wram.size() == kQvWramSize && memcmp(wram.data(), s->wram->bytes, kQvWramSize) == 0;
}

std::vector<int> QvTestBadObjects(int count) { return {-1, count, kQvFieldObjectMax, 1000, INT_MIN}; }
