// The combatants' status looks and their HUD icons: the look a combatant's
// status gives (its pose class and look code), the icon each code arms with
// its frame timer, and the tint cycle of the party palettes.
#include <cstdio>
#include <initializer_list>

#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/screen_bits.h"

namespace {
// The order is the priority: the first entry that applies gives the look.
constexpr int32_t kLookList = 0x0CF77F;  // {offset from +0x1D, mask, code, class}
// One byte a group, found by the high digit less one: group $30 reads the third byte.
constexpr int32_t kPeriods = 0x0CF5FD;   // groups 0x10-0x70
// Words by look code, each a byte offset into the colours below.
constexpr int32_t kTintStart = 0x0CF754;
constexpr int32_t kTintColours = 0x0E0100;

uint8_t B(const QvWram* w, uint32_t off) { return QvBattleRd8(w, off); }

void IconLine(const QvBattleContext* ctx, int32_t c, const char* label) {
  if (!QvBattleTraceOn()) return;
  const QvWram* w = ctx->wram;
  const uint32_t i = uint32_t(c);
  fprintf(stderr, "icon f%d cmb%d %s state=%02X latch=%02X on=%d grp=%02X per=%d tmr=%d cur=%02X\n", ctx->frame, c,
          label, B(w, 0xA441 + i), B(w, 0xA44C + i), B(w, 0xA48E + i), B(w, 0xA4D0 + i), B(w, 0xA4C5 + i),
          B(w, 0xA4BA + i), B(w, 0xA4DB + i));
}

// The icon group of a look code (0 for the codes without an icon).
uint8_t Group(int32_t k) {
  switch (k) {
    case 1: case 2: case 10: return 0x10;
    case 3: return 0x20;
    case 4: return 0x30;
    case 5: return 0x40;
    case 8: return 0x50;
    case 9: return 0x60;
    case 14: return 0x70;
    default: return 0;
  }
}
}  // namespace

// The latch at $A44C is left alone, so clearing does not by itself make QvBattleHudIconUpdate run
// the look again.
void QvBattleHudIconClear(QvBattleContext* ctx, int32_t c) {
  if (!ctx || !ctx->wram || c < 0 || c > 10) return;
  QvWram* w = ctx->wram;
  const uint32_t i = uint32_t(c);
  for (uint32_t base : {0xA483u, 0xA48Eu, 0xA457u, 0xA46Du, 0xA478u}) QvBattleWr8(w, base + i, 0);
  if (c > 2) return;
  // The seat's palette comes back from the battle's clean copy.
  const uint32_t slot = B(w, 0x993C + i) & 15;
  // The 26 bytes end right after the word at +$18, so both colours QvBattleHudTintCycle writes, at
  // +$02 and +$18, are put back.
  QvBattleCopy(w, 0x2300 + 16 * slot, 0x2100 + 16 * slot, 26);
}

// Works on changes: the look code QvBattleStatusLookSet left in $A441 is compared with the latch
// in $A44C, and an equal pair returns at once. Without that, a lasting status would restart its
// icon on each call.
void QvBattleHudIconUpdate(QvBattleContext* ctx, int32_t c) {
  if (!ctx || !ctx->wram || c < 0 || c > 10) return;
  QvWram* w = ctx->wram;
  const uint32_t i = uint32_t(c);
  // This return comes before the latch is written, so a look that changed meanwhile is still
  // applied once the byte is set.
  if (!B(w, 0x96F5 + i)) return;
  const uint8_t a = B(w, 0xA441 + i);
  if (a == B(w, 0xA44C + i)) return;
  QvBattleWr8(w, 0xA44C + i, a);
  for (uint32_t base : {0xA48Eu, 0xA499u, 0xA0A8u, 0xA46Du}) QvBattleWr8(w, base + i, 0);
  // Both $80 and $FF, the codes QvBattleStatusLookSet writes when there is no look to show, become
  // 0 and take the clearing path.
  const int32_t k = a & 0x80 ? 0 : a;
  if (k > 15) return;
  if (k == 15) {
    IconLine(ctx, c, "state15");
    return;
  }
  if (k == 0) {
    QvBattleHudIconClear(ctx, c);
    IconLine(ctx, c, "clear");
    return;
  }
  const uint8_t group = Group(k);
  // Codes 1, 2 and 10 skip the clear, so the seat's palette and the bytes at $A483, $A457 and
  // $A478 stay as they are.
  if (group != 0x10) QvBattleHudIconClear(ctx, c);
  if (!group) {
    // 6, 7, 11-13: no icon; the tint cycle colours the seat.
    QvBattleWr8(w, 0xA46D + i, B(w, 0xA46D + i) + 1);
    IconLine(ctx, c, "mark");
    return;
  }
  if (k == 3) QvBattleWr8(w, 0xA478 + i, B(w, 0xA478 + i) + 1);
  QvBattleRomView rom{};
  // Code 4 has group $30 and reads kPeriods + 2. Without an image the frame changes on every tick.
  const uint8_t period = QvBattleRomViewGet(&rom) ? QvBattleRomAt8(rom, kPeriods + (group >> 4) - 1) : 1;
  QvBattleWr8(w, 0xA48E + i, B(w, 0xA48E + i) + 1);
  QvBattleWr8(w, 0xA499 + i, 0);
  // A current frame of $FF with a timer of 1 makes the next tick run out at once and show frame 0;
  // the period counts from there.
  QvBattleWr8(w, 0xA4DB + i, 0xFF);
  QvBattleWr8(w, 0xA4D0 + i, group);
  QvBattleWr8(w, 0xA4BA + i, 1);
  QvBattleWr8(w, 0xA4C5 + i, period);
  IconLine(ctx, c, "arm");
}

void QvBattleHudIconTick(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // Either byte holds all icons: the timers stand still and go on later from the same count.
  if (B(w, 0xA013) || B(w, 0xA0FE)) return;
  for (uint32_t c = 0; c < 11; c++) {
    if (!B(w, 0xA48E + c)) continue;
    const uint8_t t = B(w, 0xA4BA + c);
    QvBattleWr8(w, 0xA4BA + c, uint8_t(t - 1));
    // The step comes when the timer goes from 1 to 0. A period of 8 gives a new frame every 8
    // ticks; a period of 0 would wrap through 255 and take 256.
    if (t != 1) continue;
    const uint8_t cur = B(w, 0xA4DB + c);
    // The frames run 0, 1, 2, 3 and back to 0, with $FF leading into 0.
    const uint8_t next = cur == 0xFF ? 0 : uint8_t((cur + 1) & 3);
    QvBattleWr8(w, 0xA4DB + c, next);
    QvBattleWr8(w, 0xA4BA + c, B(w, 0xA4C5 + c));
    if (QvBattleTraceOn())
      fprintf(stderr, "icontick f%d cmb%d cur=%d per=%d\n", ctx->frame, int(c), next, B(w, 0xA4C5 + c));
  }
}

// Icons armed again this way also restart their frame cycle and timer.
void QvBattleActionMarkReset(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0xA0B3, B(w, 0xAE94) & 0x40);
  // A latch no look code has: every look is applied again.
  QvBattleFill(w, 0xA44C, 11, 0x55);
}

// The class is returned and kept in $A440, the look code goes to $A441 for QvBattleHudIconUpdate.
// A bad index returns the class of the last call, a missing context returns 3.
int32_t QvBattleStatusLookSet(QvBattleContext* ctx, int32_t c) {
  if (!ctx || !ctx->wram) return 3;
  QvWram* w = ctx->wram;
  if (c < 0 || c > 10) return B(w, 0xA440);
  const uint32_t i = uint32_t(c);
  QvBattleRomView rom{};
  // The length tested is the end of the list's first entry. Short of that, QvBattleRomStatusLook
  // supplies class and code, stored with the same marks: $80 for the special look, $FF for none.
  if (!QvBattleRomViewGet(&rom) || rom.len < 0x0CF783) {
    int32_t cls = 3, code = -1, special = 0;
    QvBattleRomStatusLook(w, c, &cls, &code, &special);
    QvBattleWr8(w, 0xA440, uint8_t(cls));
    QvBattleWr8(w, 0xA441 + i, special ? 0x80 : code < 0 ? 0xFF : uint8_t(code));
    return cls;
  }
  const uint32_t rec = QvBattleCmbOffset(c);
  // The defaults for when no entry applies: class 0 or 3 by $A09B, and no look code.
  uint8_t cls = B(w, 0xA09B + i) ? 0 : 3;
  QvBattleWr8(w, 0x0084, cls);
  QvBattleWr8(w, 0xA441 + i, 0xFF);
  QvBattleWr16(w, 0x00A2, QvBattleRomAt16(rom, 0x0CF8ED + 2 * c));
  QvBattleWr16(w, 0x0080, 0);
  if (B(w, 0xA119 + i) || (B(w, rec + 0x1D) & 0x80)) {
    QvBattleWr8(w, 0xA0A8 + i, 1);
    QvBattleWr8(w, 0x968C + i, 0xFF);
  }
  // The list ends only at its end marker; an image cut inside it ends it too.
  for (int32_t e = kLookList; QvBattleRomHolds(rom, e, 4); e += 4) {
    const uint8_t off = QvBattleRomAt8(rom, e), mask = QvBattleRomAt8(rom, e + 1);
    const uint8_t code = QvBattleRomAt8(rom, e + 2), ecls = QvBattleRomAt8(rom, e + 3);
    // Bit 7 of the offset is the end marker, so reaching it means no status gave a look. Bit 0 of
    // the record's +$02 can then still give class $12.
    if (off & 0x80) {
      if ((B(w, rec + 0x02) & 1) && B(w, 0xA09B + i) == 0) {
        QvBattleWr8(w, 0xA441 + i, 0x80);
        if (B(w, 0xA44C + i) != 0x12 && c <= 2) QvBattleWr8(w, 0x968C + i, 0xFF);
        QvBattleWr8(w, 0xA440, 0x12);
        return 0x12;
      }
      break;
    }
    // A set byte at $A119 makes the first entry apply whatever the status bytes hold.
    const int hit = (B(w, rec + 0x1D + off) & mask) != 0 || (e == kLookList && B(w, 0xA119 + i));
    if (!hit) continue;
    // Class $FF stands for class 3, but while $A0A7 is set such an entry is passed over and the
    // search goes on to lower priorities.
    if (ecls == 0xFF && B(w, 0xA0A7)) continue;
    cls = ecls == 0xFF ? 3 : ecls;
    QvBattleWr8(w, 0x0084, cls);
    // A code with bit 7 gives its class alone; the look code stays $FF.
    if (!(code & 0x80)) {
      QvBattleWr8(w, 0xA441 + i, code);
      if (code != B(w, 0xA44C + i)) QvBattleWr8(w, 0x968C + i, 0xFF);
    }
    break;
  }
  QvBattleWr8(w, 0xA440, cls);
  return cls;
}

void QvBattleStatusLookSweep(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // $99D9 is the loop counter here, so the caller's value is saved and put back at the end.
  const uint8_t saved = B(w, 0x99D9);
  QvBattleWr8(w, 0x99D9, 0);
  QvBattleWr8(w, 0xA102, 0);
  // The sweep normally ends after 11 rounds, when the counter reaches 11 and sets $A102. The limit
  // of 16 ends it even if the bytes in memory are changed by a call inside.
  for (int32_t round = 0; round < 16 && B(w, 0xA102) == 0; round++) {
    const uint8_t c = B(w, 0x99D9);
    QvBattleWr16(w, 0x0094, c);
    if (c < 11 && B(w, 0x96F5 + c)) QvBattleStatusLookSet(ctx, c);
    const uint8_t next = uint8_t(c + 1);
    QvBattleWr8(w, 0x99D9, next);
    if (next == 11) {
      QvBattleWr8(w, 0xA102, 1);
      QvBattleWr8(w, 0x99D9, 3);
    }
    // All icons are gone through in each round, but the latch lets just the changed ones do any
    // work.
    for (int32_t k = 0; k < 11; k++) QvBattleHudIconUpdate(ctx, k);
  }
  QvBattleWr8(w, 0x99D9, saved);
}

void QvBattleHudTintCycle(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (B(w, 0xA101)) return;
  QvBattleRomView rom{};
  const int have = QvBattleRomViewGet(&rom);
  for (int32_t s = 2; s >= 0; s--) {
    const uint32_t i = uint32_t(s);
    // QvBattleHudIconUpdate sets this mark for the codes without an icon, 6, 7 and 11 to 13, and
    // drops it when the look changes.
    if (!B(w, 0xA46D + i)) continue;
    const uint8_t step = B(w, 0xA499 + i);
    const uint16_t start = have ? QvBattleRomAt16(rom, kTintStart + 2 * (B(w, 0xA441 + i) & 0x7F)) : 0;
    const uint16_t at = uint16_t(step + start);
    // A skipped seat keeps its step, so its cycle does not move on unseen.
    if (B(w, 0x993C + i) == 8 || !have || !QvBattleRomHolds(rom, kTintColours + at, 2)) continue;
    const uint16_t colour = QvBattleRomAt16(rom, kTintColours + at);
    const uint32_t slot = B(w, 0x993C + i) & 15;
    QvBattleWr16(w, 0x2302 + 16 * slot, colour);
    QvBattleWr16(w, 0x2318 + 16 * slot, colour);
    // The step is a byte offset, two for each colour: 0, 2 and so on to 122, which makes 62
    // colours before it starts over.
    QvBattleWr8(w, 0xA499 + i, step >= 122 ? 0 : uint8_t(step + 2));
  }
}
