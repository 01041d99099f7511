/*
 * Looks up the leader's block in the world's location, event and transition tables and acts on
 * what it finds. QvWorldLocationScan is driven by the state byte $0280: in state 0 it turns the
 * leader's position into a key, searches the three tables and hands the results to Act, and in
 * state 1 it waits for $1B43 before going back to 0. An event moves it from 0 to 1, so no new
 * lookup happens until that wait ends.
 */
#include "world/world_scan.h"

#include <cstring>

#include "base/note.h"
#include "field/wram.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kBank7E = 0x7E0000;
uint8_t Rd(const QvWram* w, uint32_t a) { return QvWramRead8(w, kBank7E | (a & 0xFFFF)); }
uint16_t Rd16(const QvWram* w, uint32_t a) {
  // The high byte's address wraps inside the bank: a word at $FFFF takes its high byte from $0000.
  return uint16_t(Rd(w, a) | Rd(w, uint32_t(uint16_t(a + 1))) << 8);
}
void Wr(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite8(w, kBank7E | (a & 0xFFFF), v); }
void Wr16(QvWram* w, uint32_t a, uint32_t v) {
  Wr(w, a, v & 0xFF);
  Wr(w, uint32_t(uint16_t(a + 1)), (v >> 8) & 0xFF);
}

// One bit for each of the 256 possible values: value $0A is bit 2 of byte 1.
uint8_t g_saidState[32];  // the $0280 values already reported
uint8_t g_saidTransition;

void NoResults(QvWram* w) {
  Wr16(w, 0x1B32, kQvWorldNoExit);
  Wr16(w, 0x1B34, kQvWorldNoExit);
  Wr16(w, 0x1B36, kQvWorldNoExit);
}

// What a scan found: the mask of the three tables, the name to show, the
// transition's request and the event's script.
void Act(QvWram* w, uint32_t slot) {
  const uint16_t location = Rd16(w, 0x1B32), event = Rd16(w, 0x1B34), transition = Rd16(w, 0x1B36);
  // Bit 0 is a location, bit 1 a transition, bit 2 an event. An event takes precedence over the
  // other two, and a location over a transition, so 3 is handled like 1.
  const uint8_t m = uint8_t((location != kQvWorldNoExit ? 1 : 0) | (transition != kQvWorldNoExit ? 2 : 0) |
                            (event != kQvWorldNoExit ? 4 : 0));
  Wr(w, 0x0000, m);
  Wr(w, 0x1B44, m);
  Wr(w, 0x1B58, 0);
  if (m == 1 || m == 3) {
    Wr(w, slot + 2, 1);
    Wr(w, 0x1B58, Rd(w, 0x7E00u + location + 2u));
  } else if (m == 2) {
    Wr(w, slot + 2, 1);
    Wr(w, 0x1B47, Rd(w, 0x8183u + transition));
    Wr(w, 0x027C, 4);
    if (!g_saidTransition) {
      g_saidTransition = 1;
      QvNote("owscan: UNDERIVED a transition cell: `$027C = 4` (C2/250D) is not ported\n");
    }
  } else if (m >= 4) {
    if (m & 1) Wr(w, 0x1B58, Rd(w, 0x7E00u + location + 2u));
    const uint32_t record = 0x8300u + event;
    const uint16_t script = Rd16(w, 0x8480u + 2u * (Rd(w, record + 2) & 0x7Fu));
    Wr16(w, 0x1B45, script);
    QvWorldScriptSpawn(w, 0x7F, script);
    Wr16(w, 0x1B3B, 0);
    Wr16(w, 0x1B3D, 0);
    Wr16(w, 0x1B3F, 0);
    Wr(w, record, Rd(w, record) & 0x7F);  // an event fires once
    Wr(w, 0x0280, 1);
    if (!(m & 1)) Wr(w, 0x1B43, 0);
  }
}

}  // namespace

void QvWorldScanTestReset() {
  memset(g_saidState, 0, sizeof g_saidState);
  g_saidTransition = 0;
}

uint16_t QvWorldScanFind(const QvWram* w, uint16_t base, uint8_t size, uint8_t count, uint16_t key) {
  if (!w) return kQvWorldNoExit;
  for (uint32_t r = 0; r < count; r++) {
    const uint16_t offset = uint16_t(r * size);
    const uint16_t at = uint16_t(base + offset);
    // Bit 7 of the first byte enables the record, and the mask keeps that bit and the word's top
    // two bits out of the comparison. The result is an offset from base, not an index: the third
    // 7-byte record gives 14.
    if ((Rd(w, at) & 0x80) && (Rd16(w, at) & 0x3F7F) == key) return offset;
  }
  return kQvWorldNoExit;
}

int32_t QvWorldLocationScan(QvWram* w, uint32_t slot) {
  if (!w) return 0;
  slot &= 0xFFFF;
  const uint8_t state = Rd(w, 0x0280);
  if (state == 0) {
    Wr(w, 0x0281, state);
    uint8_t flags = Rd(w, 0x0282);
    if (flags & 1) {
      // Clearing the bit makes this a single lookup per arrival; otherwise an event could be
      // searched for again on every run.
      flags &= uint8_t(~1);
      Wr(w, 0x0282, flags);
      Wr(w, 0x0000, uint8_t(Rd16(w, 0x0283) / 16));
      Wr(w, 0x0001, uint8_t(Rd16(w, 0x0285) / 16));
      // Position 328, 168 gives blocks 20 and 10, which read back as key $0A14: x in the low byte,
      // y in the high byte.
      const uint16_t key = Rd16(w, 0x0000);
      Wr16(w, 0x1B32, QvWorldScanFind(w, 0x7E00, 7, Rd(w, 0x1B38), key));
      Wr16(w, 0x1B34, QvWorldScanFind(w, 0x8300, 3, Rd(w, 0x1B39), key));
      Wr16(w, 0x1B36, QvWorldScanFind(w, 0x8180, 3, Rd(w, 0x1B3A), key));
      Act(w, slot);
    }
    // With bit 1 clear the leader is off a location cell, so the name and all results are
    // withdrawn, including those of a lookup made in this same run.
    if (!(Rd(w, 0x0282) & 2)) {
      Wr(w, 0x1B58, 0);
      NoResults(w);
    }
    return 0;
  }
  if (state == 1) {
    if (Rd(w, 0x1B43)) {
      Wr(w, 0x0280, 0);
      NoResults(w);
    }
    return 0;
  }
  if (!(g_saidState[state >> 3] & (1u << (state & 7)))) {
    g_saidState[state >> 3] |= uint8_t(1u << (state & 7));
    QvNote("owscan: UNDERIVED `$0280 = %02X` -- past C2:3275's two entries\n", unsigned(state));
  }
  return 0;
}
