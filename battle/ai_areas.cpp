// The AI's area shapes and the area list an enemy tech or a party action's
// area builds from them. The shapes read the area variables $9604-$9608 and
// leave their list at $99C0..; the list merges the shapes of an area's
// entries into the candidate list $AECC.. and the target list $AD8E...
#include "battle/ai_areas.h"

#include <cstdio>

#include "battle/battle_geometry.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"

namespace {

constexpr int32_t kAreaPointers = 0x0C2AB0;  // 16-bit pointers into bank CC
constexpr int32_t kSquareTable = 0x0CFB6F;   // the circle's square bytes

uint8_t X(const QvWram* w, int32_t c) { return QvBattleRd8(w, 0x1D0C + uint32_t(c & 0xFF)); }
uint8_t Y(const QvWram* w, int32_t c) { return QvBattleRd8(w, 0x1D23 + uint32_t(c & 0xFF)); }

// The shapes' common start: both lists empty.
void ShapeClear(QvWram* w) {
  QvBattleFill(w, 0x99C0, 12, 0xFF);
  QvBattleFill(w, 0xA62D, 12, 0xFF);
}

// A candidate the shapes leave out: off the field, excluded, flagged by the
// movement or the effects, or the shape's own centre.
bool ShapeSkips(const QvWram* w, int32_t j, int32_t self) {
  return QvBattleRd8(w, 0x96F5 + uint32_t(j)) == 0 || (QvBattleRd8(w, 0x9FF7 + uint32_t(j)) & 0x80) ||
         QvBattleRd8(w, 0xA0A8 + uint32_t(j)) != 0 || QvBattleRd8(w, 0xA09B + uint32_t(j)) != 0 || j == self;
}

// The scanned side's combatants: the party (0-2) when $9604 is 1, else the
// enemies (3-10).
void Side(const QvWram* w, int32_t* first, int32_t* last) {
  const bool party = QvBattleRd8(w, 0x9604) == 1;
  *first = party ? 0 : 3;
  *last = party ? 2 : 10;
}

// The shapes' common end: the centre heads the list when it is on the scanned
// side (always, for the row); a list still without a head moves down a place.
void ShapeFinish(QvWram* w, int32_t head, bool always) {
  int32_t first, last;
  Side(w, &first, &last);
  if (always || (head >= first && head <= last)) QvBattleWr8(w, 0x99C0, uint32_t(head));
  if (QvBattleRd8(w, 0x99C0) == 0xFF) {
    for (uint32_t i = 0; i < 11; i++) QvBattleWr8(w, 0x99C0 + i, QvBattleRd8(w, 0x99C1 + i));
    QvBattleWr8(w, 0x99CB, 0xFF);
  }
}

// A bearing inside [lo, lo + 64], the window wrapping past 0 when lo is 0xC0
// or more.
bool InWindow(uint8_t bearing, uint8_t lo) {
  const uint8_t hi = uint8_t(lo + 64);
  if (lo >= 0xC0) return bearing <= hi || bearing >= lo;
  return bearing >= lo && bearing <= hi;
}

}  // namespace

// The band from the centre O ($9605) toward E ($9606), width ($9607
// AND 0x1F) x 8, on the near (mode 0) or the far (mode 1) side of the line.
void QvBattleAreaBand(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  ShapeClear(w);
  const uint8_t o = QvBattleRd8(w, 0x9605), e = QvBattleRd8(w, 0x9606);
  const uint8_t width = uint8_t((QvBattleRd8(w, 0x9607) & 0x1F) * 8);
  const bool far = QvBattleRd8(w, 0x9608) != 0;
  const uint8_t b = QvBattleBearing(X(w, o), Y(w, o), X(w, e), Y(w, e));
  const uint8_t s0 = QvBattleSinScale(b, width), s1 = QvBattleSinScale(uint8_t(b - 64), width);
  const uint8_t s2 = QvBattleSinScale(uint8_t(b - 128), width), s3 = QvBattleSinScale(uint8_t(b + 64), width);
  const uint8_t px = uint8_t(X(w, o) + s0), py = uint8_t(Y(w, o) + s1);
  const uint8_t q = far ? e : o;
  const uint8_t qx = uint8_t(X(w, q) + s2), qy = uint8_t(Y(w, q) + s3);
  const uint8_t lo = far ? uint8_t(b - 128) : uint8_t(b - 64);
  int32_t first, last;
  Side(w, &first, &last);
  uint32_t n = 0;
  for (int32_t j = first; j <= last; j++) {
    if (ShapeSkips(w, j, e)) continue;
    if (!InWindow(QvBattleBearing(px, py, X(w, j), Y(w, j)), b)) continue;
    if (!InWindow(QvBattleBearing(qx, qy, X(w, j), Y(w, j)), lo)) continue;
    QvBattleWr8(w, 0x99C1 + n++, uint32_t(j));
  }
  ShapeFinish(w, e, false);
}

// The circle of measure $9607 around the centre ($9605), in units
// of 16 pixels; the ROM's square table gives the measure when it is loaded.
void QvBattleAreaCircle(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  ShapeClear(w);
  QvBattleRomView rom{};
  const bool table = QvBattleRomViewGet(&rom) != 0;
  const uint8_t c = QvBattleRd8(w, 0x9605);
  const uint8_t radius = QvBattleRd8(w, 0x9607);
  const int32_t cx = X(w, c) / 16, cy = Y(w, c) / 16;
  int32_t first, last;
  Side(w, &first, &last);
  uint32_t n = 0;
  for (int32_t j = first; j <= last; j++) {
    if (ShapeSkips(w, j, c)) continue;
    const int32_t dx = cx > X(w, j) / 16 ? cx - X(w, j) / 16 : X(w, j) / 16 - cx;
    const int32_t dy = cy > Y(w, j) / 16 ? cy - Y(w, j) / 16 : Y(w, j) / 16 - cy;
    const int32_t measure = table ? uint8_t(QvBattleRomAt8(rom, kSquareTable + dy) + QvBattleRomAt8(rom, kSquareTable + dx))
                                  : dx * dx + dy * dy;
    if (measure <= radius) QvBattleWr8(w, 0x99C1 + n++, uint32_t(j));
  }
  ShapeFinish(w, c, false);
}

// The row of combatants whose y lies within 32 lines of the centre's.
void QvBattleAreaRow(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  ShapeClear(w);
  const uint8_t c = QvBattleRd8(w, 0x9605);
  const int32_t lo = Y(w, c) < 32 ? 0 : Y(w, c) - 32, hi = Y(w, c) > 255 - 32 ? 255 : Y(w, c) + 32;
  int32_t first, last;
  Side(w, &first, &last);
  uint32_t n = 0;
  for (int32_t j = first; j <= last; j++) {
    if (ShapeSkips(w, j, c)) continue;
    if (Y(w, j) >= lo && Y(w, j) <= hi) QvBattleWr8(w, 0x99C1 + n++, uint32_t(j));
  }
  ShapeFinish(w, c, true);
}

namespace {

// An entry the list knows how to build: the origin's bit 7 clear and the
// shape one its origin allows.
bool EntryHandled(uint8_t shape, uint8_t origin, bool centred, bool second) {
  if (origin & 0x80) return false;
  switch (origin) {
    case 6: return shape == 0 || shape == 4;
    case 0: return centred && (shape == 0 || shape == 4 || shape == 1 || shape == 2);
    case 1: return shape == 1 || shape == 2 || shape == 6;
    case 4: return second && (shape == 1 || shape == 2);
    default: return false;
  }
}

// C1/C6E2: the absent combatants taken out of $AD8E-$AD98. A removal moves
// the rest down a place and leaves the last byte as it was, so an absent
// combatant there would be removed for ever: the walk stops at 256 steps.
void Squeeze(QvWram* w) {
  uint32_t i = 0;
  for (int32_t step = 0;; step++) {
    if (step >= 256) {
      fprintf(stderr, "enemyfx: C1/C6E2's squeeze did not end -- stopped\n");
      return;
    }
    const uint8_t v = QvBattleRd8(w, 0xAD8E + i);
    if (v == 0xFF) {
      if (++i > 9) return;
      continue;
    }
    if (QvBattleRd8(w, 0xAEFF + v) == 0xFF) {
      for (uint32_t k = i; k < 10; k++) QvBattleWr8(w, 0xAD8E + k, QvBattleRd8(w, 0xAD8F + k));
      continue;
    }
    if (++i > 10) return;
  }
}

}  // namespace

// The area list of area a (mode m) around the centre x (-1: the
// actor's own, the party side scanned) with the default target d.
int32_t QvBattleAreaList(QvBattleContext* ctx, int32_t area, int32_t mode, int32_t centre, int32_t target) {
  if (!ctx || !ctx->wram) return 2;
  QvBattleRomView rom{};
  if (!QvBattleRomViewGet(&rom)) return 2;
  QvWram* w = ctx->wram;
  const int32_t rec = 0x0C0000 | QvBattleRomAt16(rom, kAreaPointers + 2 * (area & 0xFF));
  const int32_t n = QvBattleRomAt8(rom, rec);
  const bool centred = centre >= 0;
  const uint8_t first = centred ? uint8_t(target) : QvBattleRd8(w, 0xB2AE);
  const uint8_t second = centred ? QvBattleRd8(w, 0xAE97) : 0xFF;
  const uint8_t actor = centred ? uint8_t(centre) : QvBattleRd8(w, 0xB18B);
  for (int32_t e = 0; e < n; e++) {
    const uint8_t shape = QvBattleRomAt8(rom, rec + 1 + 3 * e), origin = QvBattleRomAt8(rom, rec + 2 + 3 * e);
    if (!EntryHandled(shape, origin, centred, second != 0xFF)) {
      if (QvBattleTraceOn())
        fprintf(stderr, "areafx f%d area %02X entry %d (%02X %02X): this shape is NOT PORTED -- the list kept\n",
                ctx->frame, area & 0xFF, e, shape, origin);
      return 2;
    }
  }
  for (int32_t e = 0; e < n; e++) {
    const uint8_t shape = QvBattleRomAt8(rom, rec + 1 + 3 * e), origin = QvBattleRomAt8(rom, rec + 2 + 3 * e);
    const uint8_t size = QvBattleRomAt8(rom, rec + 3 + 3 * e);
    QvBattleWr8(w, 0x9604, centred ? 0 : 1);
    QvBattleWr8(w, 0x9607, size & 0x7F);
    uint8_t c = actor, s = first, band = size >> 7;
    if (origin == 1) c = first, s = 0xFF, band = 0;
    if (origin == 4) c = second, s = 0xFF, band = 0;
    QvBattleWr8(w, 0x9605, c);
    QvBattleWr8(w, 0x9606, s);
    QvBattleWr8(w, 0x9608, band);
    QvBattleWr8(w, 0x99CC, shape);
    if (shape == 1 || shape == 2) QvBattleAreaCircle(ctx);
    else if (shape == 6) QvBattleAreaRow(ctx);
    else QvBattleAreaBand(ctx);
    // The game merges entry e from $99C0 + 11e: past the first entry that is
    // beyond the shape's list, and the lists' tails take it as it stands.
    const uint32_t at = 11u * uint32_t(e);
    uint32_t count = 0;
    for (uint32_t i = 0; i < 11; i++) {
      const uint8_t v = QvBattleRd8(w, 0x99C0 + at + i);
      if (!(v <= 2 || v == 0xFF || (v <= 10 && !(QvBattleRd8(w, 0xAF12 + v) & 0x80)))) continue;
      QvBattleWr8(w, 0xAD8E + at + i, v);
      QvBattleWr8(w, 0xAECC + at + i, v);
      if (v != 0xFF) count++;
    }
    QvBattleWr8(w, 0xAECB, count);
    QvBattleWr8(w, 0xAD8D, count);
  }
  if (mode == 4) {
    for (uint32_t i = 0; i < 11; i++)
      if (QvBattleRd8(w, 0xAD8E + i) == 0xFF) {
        QvBattleWr8(w, 0xAD8E + i, QvBattleRd8(w, 0xB2AE));
        break;
      }
    QvBattleWr8(w, 0xAD8D, uint8_t(QvBattleRd8(w, 0xAD8D) + 1));
  } else if (QvBattleRd8(w, 0x99C0) == 0xFF && QvBattleRd8(w, 0x99C1) == 0xFF) {
    return 0;
  }
  if (mode != 5) Squeeze(w);
  uint32_t end = 0;
  while (end < 11 && QvBattleRd8(w, 0xAD8E + end) != 0xFF) end++;
  QvBattleWr8(w, 0xAD8D, end);
  return 1;
}
