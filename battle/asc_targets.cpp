/*
 * Turns the target codes of animation scripts into field points and reads or writes the state
 * scripts address: positions, facings, headings and variables. Track roles link the two sides: a
 * role of 0-10 names a combatant, whose position lives in WRAM, while other tracks use coordinates
 * kept in the context. Resolve does the decoding for QvAscTargetResolve, and QvAscTargetStore adds
 * the copy in WRAM that code 12 reads back later. Coordinates are 8-bit screen values, so sums
 * either wrap or are clamped. Lookups that fail return 0 or -1, and setters ignore indexes out of
 * range.
 */
#include "battle/asc_targets.h"

#include <cstdio>
#include <cstdlib>

#include "battle/asc_latches.h"
#include "battle/battle_geometry.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"

namespace {

// The blend weights: seven byte pairs (w1, w2).
constexpr int32_t kWeights = 0x0CFB7F;
// The enemies' 10-byte graphics headers, by graphics id.
constexpr int32_t kGfxHeaders = 0x24F600;

struct Pt {
  int32_t x, y;
};

// 0-2 are the party seats and 3-10 the enemies, the split QvAscHitOffset relies on.
int ValidCmb(int32_t c) { return c >= 0 && c <= 10; }

// The combatant of track r's role, -1 none.
int32_t RoleCmb(const QvBattleContext* ctx, int32_t r) {
  if (r < 0 || r > 15) return -1;
  const int32_t c = ctx->ascTrackRole[r];
  return ValidCmb(c) ? c : -1;
}

int CmbPoint(const QvBattleContext* ctx, int32_t c, Pt* p) {
  if (!ValidCmb(c)) return 0;
  p->x = QvBattleRd8(ctx->wram, 0x1D0C + uint32_t(c));
  p->y = QvBattleRd8(ctx->wram, 0x1D23 + uint32_t(c));
  return 1;
}

int RolePoint(const QvBattleContext* ctx, int32_t r, Pt* p) { return CmbPoint(ctx, RoleCmb(ctx, r), p); }

// The two axes treat overflow differently: x wraps, so 250 + 10 gives 4, while y is clamped, so 10
// - 16 gives 0 rather than a point at the bottom of the screen.
int HitPoint(const QvBattleContext* ctx, int32_t r, Pt* p) {
  const int32_t c = RoleCmb(ctx, r);
  int32_t dx = 0, dy = 0;
  if (!CmbPoint(ctx, c, p) || !QvAscHitOffset(ctx, c, &dx, &dy)) return 0;
  p->x = (p->x + dx) & 0xFF;
  const int32_t y = p->y + dy;
  p->y = y < 0 ? 0 : y > 255 ? 255 : y;
  return 1;
}

// A plain average that rounds down and does not take the short way round the 8-bit edge: 250 and
// 10 give 130, and 11 and 20 give 15.
Pt Mid(Pt a, Pt b) { return {((a.x + b.x) >> 1) & 0xFF, ((a.y + b.y) >> 1) & 0xFF}; }

// The weights count eighths. With weights 6 and 2, x values 100 and 20 give (600 + 40) >> 3 = 80.
// Returns 0, leaving out untouched, when the ROM does not hold the pair.
int Blend(int32_t pair, Pt a, Pt b, Pt* out) {
  QvBattleRomView v;
  const int32_t at = kWeights + 2 * pair;
  if (!QvBattleRomViewGet(&v) || !QvBattleRomHolds(v, at, 2)) return 0;
  const int32_t w1 = QvBattleRomAt8(v, at), w2 = QvBattleRomAt8(v, at + 1);
  out->x = ((a.x * w1 + b.x * w2) >> 3) & 0xFF;
  out->y = ((a.y * w1 + b.y * w2) >> 3) & 0xFF;
  return 1;
}

// Has no failure case; the 1 lets it stand in the && chains of Resolve. k must be 0-7.
int ObjLow(const QvBattleContext* ctx, int32_t k, Pt* p) {
  p->x = QvBattleRd8(ctx->wram, 0xA240 + 2u * uint32_t(k));
  p->y = QvBattleRd8(ctx->wram, 0xA250 + 2u * uint32_t(k));
  return 1;
}

// Only code 17 depends on t; the other codes give the same point from any track. On failure p may
// be partly written, so callers use it only after a 1.
int Resolve(const QvBattleContext* ctx, int32_t t, int32_t tt, Pt* p) {
  const QvWram* w = ctx->wram;
  Pt a{}, b{}, c{};
  if (tt >= 0x00 && tt <= 0x08) return RolePoint(ctx, tt, p);
  // The hit codes repeat the role codes nine higher: 0B is where a hit lands on role 2, whose
  // plain position is code 02.
  if (tt >= 0x09 && tt <= 0x11) return HitPoint(ctx, tt - 0x09, p);
  switch (tt) {
    case 0x12:
      p->x = QvBattleRd8(w, kQvAscPointX);
      p->y = QvBattleRd8(w, kQvAscPointY);
      return 1;
    case 0x13:
    case 0x14:
    case 0x15: {
      // Code 13 pairs role 0 with role 3, 14 with role 1 and 15 with role 2.
      const int32_t other = tt == 0x13 ? 3 : tt - 0x13;
      if (!RolePoint(ctx, 0, &a) || !RolePoint(ctx, other, &b)) return 0;
      *p = Mid(a, b);
      return 1;
    }
    case 0x16:
      if (!RolePoint(ctx, 0, &a) || !RolePoint(ctx, 1, &b) || !RolePoint(ctx, 2, &c)) return 0;
      p->x = (a.x + b.x + c.x) / 3;
      p->y = (a.y + b.y + c.y) / 3;
      return 1;
    // A point 24 pixels from the track along its heading byte, where adding 64 is a quarter turn
    // and gives the x part. The heading table holds the 11 combatants from $A34A and then the
    // objects: track 8 reads $A355, right after combatant 10. Tracks 4-7 and -1 have no point
    // here.
    case 0x17: {
      uint8_t h;
      if (t >= 0 && t <= 3) {
        const int32_t cmb = RoleCmb(ctx, t);
        if (!CmbPoint(ctx, cmb, &a)) return 0;
        h = QvBattleRd8(w, 0xA34A + uint32_t(cmb));
      } else if (t >= 8 && t <= 15) {
        ObjLow(ctx, t - 8, &a);
        h = QvBattleRd8(w, 0xA34D + uint32_t(t));
      } else {
        return 0;
      }
      p->y = (a.y + QvBattleSinScale(h, 24)) & 0xFF;
      p->x = (a.x + QvBattleSinScale(h + 64, 24)) & 0xFF;
      return 1;
    }
    case 0x18:
      p->x = p->y = 128;
      return 1;
    case 0x19:
    case 0x1A:
    case 0x1B:
      p->x = ctx->ascHomeX[tt - 0x19] & 0xFF;
      p->y = ctx->ascHomeY[tt - 0x19] & 0xFF;
      return 1;
    case 0x40:
      if (!RolePoint(ctx, 1, &a) || !RolePoint(ctx, 2, &b)) return 0;
      *p = Mid(a, b);
      return 1;
    default:
      break;
  }
  // An object's position plus its own offset at $A260/$A270, wrapped to 8 bits; code 1C is object
  // 0.
  if (tt >= 0x1C && tt <= 0x23) {
    const uint32_t k = uint32_t(tt - 0x1C);
    ObjLow(ctx, int32_t(k), &a);
    p->x = (a.x + QvBattleRd8(w, 0xA260 + 2 * k)) & 0xFF;
    p->y = (a.y + QvBattleRd8(w, 0xA270 + 2 * k)) & 0xFF;
    return 1;
  }
  if (tt >= 0x24 && tt <= 0x29)
    return RolePoint(ctx, 0, &a) && RolePoint(ctx, 3, &b) && Blend(tt - 0x24, a, b, p);
  // Each code reads two neighbouring variables as x and y: 2A takes var[0] and var[1], 31 takes
  // var[14] and var[15].
  if (tt >= 0x2A && tt <= 0x31) {
    const uint32_t k = uint32_t(tt - 0x2A);
    p->x = QvBattleRd8(w, kQvAscVars + 2 * k);
    p->y = QvBattleRd8(w, kQvAscVars + 2 * k + 1);
    return 1;
  }
  if (tt >= 0x32 && tt <= 0x38)
    return RolePoint(ctx, 1, &a) && RolePoint(ctx, 3, &b) && Blend(tt - 0x32, a, b, p);
  if (tt >= 0x39 && tt <= 0x3F) return HitPoint(ctx, 0, &a) && HitPoint(ctx, 3, &b) && Blend(tt - 0x39, a, b, p);
  if (tt >= 0x41 && tt <= 0x47) return RolePoint(ctx, 0, &a) && ObjLow(ctx, 0, &b) && Blend(tt - 0x41, a, b, p);
  return 0;
}

}  // namespace

int32_t QvAscTargetResolve(QvBattleContext* ctx, int32_t t, int32_t tt, int32_t* x, int32_t* y) {
  if (!ctx || !ctx->wram) return 0;
  Pt p{};
  // On failure the caller's x and y keep their values; QvAscTargetStore likewise leaves the kept
  // point alone.
  if (!Resolve(ctx, t, tt, &p)) return 0;
  if (x) *x = p.x;
  if (y) *y = p.y;
  return 1;
}

int32_t QvAscTargetStore(QvBattleContext* ctx, int32_t t, int32_t tt, int32_t* x, int32_t* y) {
  int32_t px = 0, py = 0;
  if (!QvAscTargetResolve(ctx, t, tt, &px, &py)) return 0;
  QvBattleWr8(ctx->wram, kQvAscPointX, uint8_t(px));
  QvBattleWr8(ctx->wram, kQvAscPointY, uint8_t(py));
  if (x) *x = px;
  if (y) *y = py;
  return 1;
}

void QvAscTrackPos(const QvBattleContext* ctx, int32_t t, int32_t* x, int32_t* y) {
  int32_t px = 0, py = 0;
  if (ctx && t >= 0 && t <= 15) {
    const int32_t c = ctx->ascTrackRole[t];
    if (ValidCmb(c) && ctx->wram) {
      px = QvBattleRd8(ctx->wram, 0x1D0C + uint32_t(c));
      py = QvBattleRd8(ctx->wram, 0x1D23 + uint32_t(c));
    } else {
      px = ctx->ascTrackX[t];
      py = ctx->ascTrackY[t];
    }
  }
  if (x) *x = px;
  if (y) *y = py;
}

void QvAscTrackPosSet(QvBattleContext* ctx, int32_t t, int32_t x, int32_t y) {
  if (!ctx || !ctx->wram || t < 0 || t > 15) return;
  const int32_t c = ctx->ascTrackRole[t];
  if (ValidCmb(c)) {
    QvBattleWr8(ctx->wram, 0x1D0C + uint32_t(c), uint8_t(x));
    QvBattleWr8(ctx->wram, 0x1D23 + uint32_t(c), uint8_t(y));
    return;
  }
  ctx->ascTrackX[t] = x & 0xFF;
  ctx->ascTrackY[t] = y & 0xFF;
  if (t >= 8) {
    // The bases are set back by 16 because t starts at 8: track 8 writes $A240 and $A250, the low
    // bytes of object 0.
    QvBattleWr8(ctx->wram, 0xA230 + 2u * uint32_t(t), uint8_t(x));
    QvBattleWr8(ctx->wram, 0xA240 + 2u * uint32_t(t), uint8_t(y));
  }
}

int32_t QvAscTrackCmbList(const QvBattleContext* ctx, int32_t t, int32_t out[11]) {
  if (!ctx || !out) return 0;
  if (t >= 0 && t <= 3) {
    const int32_t c = ctx->ascTrackRole[t];
    if (!ValidCmb(c)) return 0;
    out[0] = c;
    return 1;
  }
  if (t != 4 || !ctx->wram) return 0;
  // The list order is kept. Bytes 3, 12, 5, FF give 3 and 5 with a count of 2, and entries of out
  // beyond the count are not written.
  int32_t n = 0;
  for (uint32_t i = 0; i < 11 && n < 11; i++) {
    const uint8_t e = QvBattleRd8(ctx->wram, 0xA018 + i);
    if (e & 0x80) break;
    if (e <= 10) out[n++] = e;
  }
  return n;
}

void QvAscFaceSet(QvBattleContext* ctx, int32_t c, int32_t f) {
  if (!ctx || !ctx->wram || !ValidCmb(c)) return;
  const int32_t old = QvBattleRd8(ctx->wram, 0x96DB + uint32_t(c)) & 3;
  QvBattleWr8(ctx->wram, 0x96DB + uint32_t(c), uint8_t(f & 3));
  // Looked up at each print: the line shows whenever the variable exists.
  if (old != (f & 3) && getenv("QV_BATTLE_ASCTRACE"))
    fprintf(stderr, "ascface f%d cmb%d %d -> %d\n", ctx->frame, c, old, f & 3);
}

// Modes 0-9 copy a role's facing, 10-19 look from (x, y) towards a role, 20-23 name the facing
// itself, 24 looks towards (128, 112) and 25-35 reuse the kept facing. So mode 12 looks at role 2
// and mode 22 is facing 2. When nothing is found, $A2B4 keeps its old value.
int32_t QvAscFaceModeResolve(QvBattleContext* ctx, int32_t mode, int32_t x, int32_t y) {
  if (!ctx || !ctx->wram) return -1;
  Pt p{};
  int32_t f = -1;
  if (mode >= 0 && mode <= 9) {
    const int32_t c = RoleCmb(ctx, mode);
    if (c >= 0) f = QvBattleRd8(ctx->wram, 0x96DB + uint32_t(c)) & 3;
  } else if (mode >= 10 && mode <= 19) {
    if (RolePoint(ctx, mode - 10, &p)) f = QvBattleFacingFromPoints(x, y, p.x, p.y);
  } else if (mode >= 20 && mode <= 23) {
    f = mode - 20;
  } else if (mode == 24) {
    f = QvBattleFacingFromPoints(x, y, 128, 112);
  } else if (mode >= 25 && mode <= 35) {
    f = QvBattleRd8(ctx->wram, 0xA2B4);
  }
  if (f >= 0) QvBattleWr8(ctx->wram, 0xA2B4, uint8_t(f));
  return f;
}

void QvAscTrackHeadingStore(QvBattleContext* ctx, int32_t t) {
  if (!ctx || !ctx->wram || t < 0 || t > 15) return;
  const uint8_t h = uint8_t(ctx->ascTrackHeading[t]);
  if (t >= 8) {
    // The same layout as the heading table in Resolve: combatants fill $A5AA-$A5B4, and track 8
    // follows at $A5B5.
    QvBattleWr8(ctx->wram, 0xA5AD + uint32_t(t), h);
    return;
  }
  const int32_t c = ctx->ascTrackRole[t];
  if (ValidCmb(c)) QvBattleWr8(ctx->wram, 0xA5AA + uint32_t(c), h);
}

void QvAscQuarterPoint(int32_t x0, int32_t y0, int32_t* x, int32_t* y) {
  auto quarter = [](int32_t from, int32_t to) {
    from &= 0xFF;
    to &= 0xFF;
    // The distance is rounded down before its sign is applied, so both directions behave alike:
    // from 100 to 60 gives 90. A target less than 4 away gives the start point itself.
    const int32_t d = (to >= from ? to - from : from - to) >> 2;
    return (to >= from ? from + d : from - d) & 0xFF;
  };
  if (x) *x = quarter(x0, *x);
  if (y) *y = quarter(y0, *y);
}

int32_t QvAscHitOffset(const QvBattleContext* ctx, int32_t c, int32_t* dx, int32_t* dy) {
  int32_t ox = 0, oy = 0, ok = 0;
  if (ctx && ctx->wram && ValidCmb(c)) {
    if (c <= 2) {
      oy = -16;
      ok = 1;
    } else {
      QvBattleRomView v;
      // Graphics id 3 has its header at 24F600 + 30 = 24F61E, so its two offset bytes are at
      // 24F623 and 24F624.
      const int32_t at = kGfxHeaders + 10 * QvBattleRd8(ctx->wram, QvBattleCmbOffset(c));
      if (QvBattleRomViewGet(&v) && QvBattleRomHolds(v, at + 5, 2)) {
        ox = QvBattleSignByte(QvBattleRomAt8(v, at + 5));
        oy = QvBattleSignByte(QvBattleRomAt8(v, at + 6));
        ok = 1;
      }
    }
  }
  if (dx) *dx = ox;
  if (dy) *dy = oy;
  return ok;
}

void QvAscListPlace(QvBattleContext* ctx, int32_t x, int32_t y) {
  int32_t list[11];
  const int32_t n = QvAscTrackCmbList(ctx, 4, list);
  for (int32_t i = 0; i < n; i++) {
    // Latched first, while WRAM still holds the old position that the next two writes replace.
    // Without WRAM the list is empty, so the loop does not run.
    QvAscLatchCmbPos(ctx, list[i]);
    QvBattleWr8(ctx->wram, 0x1D0C + uint32_t(list[i]), uint8_t(x));
    QvBattleWr8(ctx->wram, 0x1D23 + uint32_t(list[i]), uint8_t(y));
  }
}

int32_t QvAscVarGet(const QvBattleContext* ctx, int32_t v) {
  if (!ctx || !ctx->wram || v < 0 || v >= kQvAscVarCount) return -1;
  return QvBattleRd8(ctx->wram, kQvAscVars + uint32_t(v));
}

void QvAscVarSet(QvBattleContext* ctx, int32_t v, int32_t value) {
  if (!ctx || !ctx->wram || v < 0 || v >= kQvAscVarCount) return;
  QvBattleWr8(ctx->wram, kQvAscVars + uint32_t(v), uint8_t(value));
}
