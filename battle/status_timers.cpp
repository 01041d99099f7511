// The thirteen status timer arrays: battle-start set-up, the per-frame tick,
// the pending-expiry mask and the mirror of the status bits into the flags.
#include <initializer_list>

#include "battle/battle_status.h"
#include "battle/battle_wram.h"
#include "data/rom_image.h"
#include "data/rom_view.h"

namespace {

constexpr uint32_t kFlags = 0xAFB6, kTimers = 0xAF27, kReloads = 0xB0D4, kCounts = 0xB045;
constexpr int32_t kEntries = 143;  // 13 arrays x 11 combatants
// The timer and reload of arrays 0-11 at the start.
constexpr uint8_t kDefaults[12] = {60, 150, 90, 110, 90, 60, 60, 60, 30, 25, 60, 120};
// The work-RAM flag row of each array, by the table at this offset.
constexpr int32_t kFlagRows = 0x01B947;
// The status-bit conditions with a seat's pair of bytes ("or" in the table):
// array, first byte, second byte (0 none), bit.
struct Mirror {
  int32_t array;
  uint32_t a, b;
  uint8_t bit;
};
// Arrays 6, 7 and 12 are absent, so the mirror loop leaves their flags alone. A row with a second
// byte is on when either byte has the bit.
constexpr Mirror kMirror[] = {
    {10, 0x21, 0x26, 0x04}, {1, 0x1E, 0, 0x40}, {8, 0x1E, 0, 0x10}, {9, 0x21, 0x26, 0x20}, {11, 0x20, 0x25, 0x02},
    {2, 0x1E, 0, 0x20},     {5, 0x21, 0x26, 0x40}, {3, 0x20, 0x25, 0x80}, {4, 0x20, 0x25, 0x40}, {0, 0x1E, 0, 0x80},
};

const uint8_t* Rom(int32_t* len) {
  *len = 0;
  const uint8_t* rom = QvRomImageGet(len);
  if (!rom) *len = 0;
  return rom;
}

// Bit 0 of record byte 2: the HP at or below an eighth of the maximum.
void CriticalHpFlag(QvWram* w, int32_t seat) {
  const uint32_t rec = QvBattleCmbOffset(seat);
  const uint8_t b = QvBattleRd8(w, rec + 0x02);
  // With a maximum of 100 the limit is 12: an HP of 12 sets the flag and 13 clears it.
  const int low = (QvBattleRd16(w, rec + 0x05) >> 3) >= QvBattleRd16(w, rec + 0x03);
  QvBattleWr8(w, rec + 0x02, low ? (b | 0x01) : (b & 0xFE));
}

// Copies a combatant's status bits into the timer flags. A combatant that is down keeps its old
// flags, but its look and the $5E0A mark are still updated.
void MirrorOne(QvWram* w, int32_t c) {
  const uint32_t rec = QvBattleCmbOffset(c), u = uint32_t(c);
  const uint8_t st = QvBattleRd8(w, rec + 0x1E);
  const int down = QvBattleRd8(w, rec + 0x1D) & 0x80;
  if (c < 3) {
    QvBattleWr8(w, 0xA0D1 + u, 0);
    // Bit 0x08 locks the seat through $A0D1, which QvBattleTechUsable tests. The return leaves the
    // seat's timer flags and look unchanged as long as it lasts.
    if (!down && (st & 0x08)) {
      QvBattleWr8(w, 0xA0D1 + u, 1);
      return;
    }
  }
  if (!down) {
    if (st & 0x02) {
      // $B03A is array 12's row of the flag table ($AFB6 + 132), so bit 0x02 stops that array for
      // the combatant.
      QvBattleWr8(w, 0xB03A + u, 0);
      if (c >= 3) QvBattleWr8(w, 0x5E0A + u, 0);
    }
    for (const Mirror& m : kMirror) {
      const int on = (QvBattleRd8(w, rec + m.a) | (m.b ? QvBattleRd8(w, rec + m.b) : 0)) & m.bit;
      const uint32_t at = kFlags + 11u * uint32_t(m.array) + u;
      const uint8_t f = QvBattleRd8(w, at);
      // Only bit 0 follows the status; bit 7 has to survive, or an expiry not yet swept would be
      // lost.
      QvBattleWr8(w, at, on ? (f | 0x01) : (f & 0xFE));
    }
  }
  const uint8_t look = (st & 0x04) ? 1 : 0;
  // $B268 is set to 0xFF only when the look changes, not on every call.
  if (QvBattleRd8(w, 0xAE7A + u) != look) {
    QvBattleWr8(w, 0xAE7A + u, look);
    QvBattleWr8(w, 0xB268 + u, 0xFF);
  }
  // Done last, so the 4 replaces the 0 written above when both status bits are set.
  if (st & 0x80) QvBattleWr8(w, 0x5E0A + u, 4);
}

}  // namespace

void QvBattleStatusInit(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleFill(w, kFlags, kEntries, 0);
  QvBattleFill(w, kCounts, kEntries, 10);
  // Array 12 is left out: its timer row at $AFAB is the gauge row, and its reload row at $B158
  // gets its own value of 105 below.
  for (int32_t a = 0; a < 12; a++) {
    QvBattleFill(w, kTimers + 11u * uint32_t(a), 11, kDefaults[a]);
    QvBattleFill(w, kReloads + 11u * uint32_t(a), 11, kDefaults[a]);
  }
  QvBattleFill(w, 0xB158, 11, 105);
  for (int32_t s = 0; s < 3; s++) CriticalHpFlag(w, s);
}

void QvBattleStatusStartFlags(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleFill(w, 0xAEE6, 0xAEF6 - 0xAEE6 + 1, 0);
  QvBattleFill(w, 0xB19E, 0xB1BD - 0xB19E + 1, 0);
  for (int32_t s = 0; s < 3; s++) {
    const uint32_t rec = QvBattleCmbOffset(s);
    const uint8_t kind = QvBattleRd8(w, rec + 0x29);
    // Both conditions must hold, the 0xB3 in the seat's $B3BA byte and one of the two kinds in
    // record byte 0x29.
    if (QvBattleRd8(w, 0xB3BA + uint32_t(s)) == 0xB3 && (kind == 0x3D || kind == 0x42)) QvBattleWr8(w, rec + 0x45, 50);
  }
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  if (!rom) return;
  for (int32_t s = 0; s < 3; s++) {
    const uint32_t rec = QvBattleCmbOffset(s);
    for (uint32_t pair : {0x4Au, 0x72u}) {
      // A pair counts only when its second byte is 1; the byte before it is then the index into
      // the table.
      if (QvBattleRd8(w, rec + pair) != 1) continue;
      // Entries are 3 bytes apart and the product is cut to a byte: index 5 gives 15, while 86
      // gives 258 and wraps to 2. The first entry byte is the record offset, the second the bits
      // to add there.
      const int32_t at = uint8_t(3 * QvBattleRd8(w, rec + pair - 1));
      const uint32_t off = QvRomByte(rom, len, 0x0C2A05 + at);
      QvBattleWr8(w, rec + off, QvBattleRd8(w, rec + off) | QvRomByte(rom, len, 0x0C2A06 + at));
    }
  }
}

void QvBattleStatusStartHp(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // The maximum HP is saved before the raise below, so $B316 holds the unraised values.
  for (int32_t s = 0; s < 3; s++) QvBattleWr16(w, 0xB316 + 2u * uint32_t(s), QvBattleRd16(w, QvBattleCmbOffset(s) + 0x05));
  for (int32_t s = 0; s < 3; s++) {
    if (QvBattleRd8(w, 0xAEFF + uint32_t(s)) == 0xFF) continue;
    const uint32_t rec = QvBattleCmbOffset(s);
    QvBattleFill(w, 0x0000, 6, 0);
    QvBattleWr16(w, 0x0002, 128u * uint32_t(s));
    if (QvBattleRd8(w, rec + 0x4C) & 0x80) {
      const uint8_t off = QvBattleRd8(w, rec + 0x4D), bits = QvBattleRd8(w, rec + 0x4E);
      QvBattleWr8(w, 0x0000, off);
      QvBattleWr8(w, 0x0004, bits);
      // The offset counts from record byte 0x1D, so 1 reaches the status byte at 0x1E. The bits
      // are added to those already set.
      QvBattleWr8(w, rec + 0x1D + off, QvBattleRd8(w, rec + 0x1D + off) | bits);
    }
    const uint8_t boost = QvBattleRd8(w, rec + 0x2A);
    if (boost == 0xA0 || boost == 0xA1) {
      const uint32_t max = QvBattleRd16(w, rec + 0x05);
      // 0xA0 adds a quarter and 0xA1 a half: 400 becomes 500 or 600. With 0xA1, 800 would reach
      // 1200 and is held at 999.
      const uint32_t raised = max + (max >> (boost == 0xA0 ? 2 : 1));
      QvBattleWr16(w, rec + 0x05, raised > 999 ? 999 : raised);
    }
  }
}

void QvBattleStatusTick(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleWr16(w, 0xB3C0, 0);
  QvBattleWr16(w, 0xB3C4, 0);
  // x is the combatant that entry k belongs to, and also its index in array 0, which is the first
  // row.
  uint32_t x = 0;
  for (uint32_t k = 0; k < uint32_t(kEntries); k++) {
    const uint8_t f = QvBattleRd8(w, kFlags + k);
    // A flag of 0 is off, and one with bit 7 has already expired and waits for the sweep to
    // rewrite it.
    if (f && !(f & 0x80)) {
      // While array 0 runs for this combatant, its other timers wait and
      // their ticks go to array 0's timer.
      if (QvBattleRd8(w, kFlags + x)) {
        // Array 0's timer drops once for each of the combatant's running flags, its own included:
        // with two others running it loses 3 in one tick.
        const uint8_t t = uint8_t(QvBattleRd8(w, kTimers + x) - 1);
        QvBattleWr8(w, kTimers + x, t);
        if (t == 0) QvBattleWr8(w, kFlags + x, QvBattleRd8(w, kFlags + x) | 0x80);
      } else {
        uint8_t t = QvBattleRd8(w, kTimers + k);
        // A timer already at 0 is not decremented, which would wrap it to 255; it expires at once.
        if (t) QvBattleWr8(w, kTimers + k, --t);
        if (t == 0) QvBattleWr8(w, kFlags + k, f | 0x80);
      }
    }
    x = x >= 10 ? 0 : x + 1;
    QvBattleWr8(w, 0xB3C0, x);
    QvBattleWr8(w, 0xB3C4, k + 1);
  }
}

void QvBattleStatusPending(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  // The table needs two bytes for each of 13 rows. Without it, the row addresses are computed from
  // the flag table.
  const int rows = rom && len > kFlagRows + 2 * 13;
  // Starts from the old mask, so bits the sweep has not cleared stay pending.
  uint16_t mask = QvBattleRd16(w, 0xB186);
  for (int32_t a = 0; a < 13; a++) {
    const uint32_t row = rows ? uint32_t(QvRomByte(rom, len, kFlagRows + 2 * a) | QvRomByte(rom, len, kFlagRows + 2 * a + 1) << 8)
                              : kFlags + 11u * uint32_t(a);
    const uint32_t cur = 0xB179 + uint32_t(a);
    // The search goes on from where the last one stopped, so several expired combatants in one
    // array take turns, one per call. A find at position 5 stores 6; finding nothing stores 0 and
    // the next search starts at the top.
    uint8_t j = QvBattleRd8(w, cur), next = 0;
    for (; j < 11; j++) {
      // Positions are looked up through the order list at $B163, so the turn order decides who
      // comes first, not the combatant number.
      const uint8_t c = QvBattleRd8(w, 0xB163 + j);
      if (QvBattleRd8(w, (row + c) & 0xFFFF) & 0x80) {
        mask |= uint16_t(1u << (12 - a));
        next = uint8_t(j + 1);
        break;
      }
    }
    QvBattleWr8(w, cur, next);
  }
  QvBattleWr16(w, 0xB186, mask);
  QvBattleWr16(w, 0xAEC3, 0);
}

void QvBattleStatusMirrorAll(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  for (int32_t s = 0; s < 3; s++) CriticalHpFlag(ctx->wram, s);
  for (int32_t c = 0; c < 11; c++) MirrorOne(ctx->wram, c);
}
