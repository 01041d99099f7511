// The effect windows: the small trigonometry over the magnitude table, the
// per-line window tables ($C161 and $C4E1) and the rasterisers that turn a
// triangle, a quad or a wedge into the lines of this frame's table.
#include "battle/effect_windows.h"

#include <initializer_list>

#include "battle/battle_wram.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/wram.h"

namespace {

constexpr int32_t kMagTable = 0x0EF48E, kOctants = 0x00F300, kLineBases = 0x0D38AA;
constexpr int32_t kLines = 224;

uint8_t Rd(const QvWram* w, uint32_t off) { return QvBattleRd8(w, off & 0xFFFF); }
// Raster writes run on from their base as the game's indexed stores do;
// whatever falls past the work RAM's end is dropped by the image.
void Put(QvWram* w, uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }

// This frame's window table (bit 0 of $007C).
uint32_t Table(const QvWram* w) { return (Rd(w, 0x007C) & 1) ? 0xC4E1 : 0xC161; }
uint32_t OtherTable(const QvWram* w) { return (Rd(w, 0x007C) & 1) ? 0xC161 : 0xC4E1; }

// One window's two bytes on every line.
void WinFill(QvWram* w, int32_t win, uint8_t left, uint8_t right) {
  const uint32_t t = Table(w) + 2u * uint32_t(win & 1);
  for (uint32_t line = 0; line < kLines; line++) {
    Put(w, t + 4 * line, left);
    Put(w, t + 4 * line + 1, right);
  }
}

struct Pt {
  uint8_t x, y;
};

// The edges of one raster, in 8.8 fixed point, and the carry that runs from
// each 16-bit addition into the next one.
struct Edges {
  QvWram* w;
  uint32_t base;  // line 0's left byte
  uint16_t left, right;
  int32_t line;
};

// n lines from e->line: the left step then the right step added (the carry
// chained through both and on to the next line), then the high bytes stored.
void Segment(Edges* e, uint16_t lstep, uint16_t rstep, int32_t n) {
  uint32_t carry = 0;
  for (int32_t k = 0; k < n; k++, e->line++) {
    uint32_t sum = uint32_t(e->left) + lstep + carry;
    e->left = uint16_t(sum);
    carry = sum >> 16;
    sum = uint32_t(e->right) + rstep + carry;
    e->right = uint16_t(sum);
    carry = sum >> 16;
    const uint32_t at = e->base + 4u * uint32_t(e->line);
    Put(e->w, at, e->left >> 8);
    Put(e->w, at + 1, e->right >> 8);
  }
}

// The line base of shape s through the table at 0x0D38AA.
uint32_t LineBase(const uint8_t* rom, int32_t len, const QvWram* w, int32_t s) {
  const int32_t idx = (Rd(w, 0x007C) & 1) * 2 + (s & 1);
  return uint32_t(QvRomByte(rom, len, kLineBases + 2 * idx) | QvRomByte(rom, len, kLineBases + 2 * idx + 1) << 8);
}

// Sorts by Y in passes of pairwise exchanges; equal Ys keep their order.
void SortY(Pt* p, int32_t n) {
  for (int32_t pass = 0; pass < n - 1; pass++)
    for (int32_t k = 0; k + 1 < n; k++)
      if (p[k].y > p[k + 1].y) {
        const Pt t = p[k];
        p[k] = p[k + 1];
        p[k + 1] = t;
      }
}

uint16_t Step(Pt from, Pt to) { return QvBfxSlope(to.x, from.x, to.y - from.y); }

// Signed reading of an 8.8 step, for choosing which chain is the left one.
int32_t Signed(uint16_t v) { return int16_t(v); }

// ---- the wedge ----

constexpr uint32_t kProfile = 0xB800, kTemp = 0xB900, kPacked = 0xBA00;

uint32_t EntryAt(int32_t e) { return (kTemp + 2u * uint32_t(e)) & 0xFFFF; }

// Entries start..end-1 to consecutive lines from line, window byte wb; 1
// (nothing copied) when the span in bytes, as a 16-bit value, is odd or
// above 512.
int32_t WedgeCopy(QvWram* w, uint32_t table, int32_t wb, int32_t start, int32_t end, int32_t line) {
  const uint16_t span = uint16_t((end - start) * 2);
  if ((span & 1) || span > 512) return 1;
  for (int32_t e = start; e < end; e++, line++) {
    const uint32_t at = table + 4u * uint32_t(line) + uint32_t(wb);
    Put(w, at, Rd(w, EntryAt(e)));
    Put(w, at + 1, Rd(w, EntryAt(e) + 1));
  }
  return 0;
}

}  // namespace

int32_t QvBfxSinMul(const uint8_t* rom, int32_t len, int32_t a, int32_t r) {
  if (!rom) return 0;
  const uint8_t ang = uint8_t(a), rad = uint8_t(r);
  const uint8_t mag = uint8_t(QvRomByte(rom, len, kMagTable + ang) * uint32_t(rad & 0x80 ? 256 - rad : rad) >> 8);
  return ((rad ^ ang) & 0x80) ? -int32_t(mag) : int32_t(mag);
}

uint8_t QvBfxSinHalf(const uint8_t* rom, int32_t len, int32_t a, int32_t r) {
  if (!rom) return 0;
  const uint8_t ang = uint8_t(a);
  const uint8_t v = uint8_t((QvRomByte(rom, len, kMagTable + ang) >> 1) * uint32_t(uint8_t(r)) >> 8);
  return (ang & 0x80) ? uint8_t(-v) : v;
}

uint8_t QvBfxEllipseMul(const uint8_t* rom, int32_t len, int32_t a, int32_t t, int32_t r) {
  if (!rom) return 0;
  const uint8_t ang = uint8_t(a);
  const uint32_t scaled = (QvRomByte(rom, len, kMagTable + ang) >> 1) * uint32_t(uint8_t(r)) >> 8;
  const uint8_t v = uint8_t(QvRomByte(rom, len, kMagTable + uint8_t(t)) * scaled >> 8);
  return (ang & 0x80) ? uint8_t(-v) : v;
}

uint16_t QvBfxSlope(int32_t a, int32_t b, int32_t n, int32_t* below) {
  const uint8_t ua = uint8_t(a), ub = uint8_t(b), un = uint8_t(n);
  const int32_t lt = ua < ub;
  if (below) *below = lt;
  if (lt) {
    if (!un) return 1;
    return uint16_t(-int32_t((uint32_t(uint8_t(ub - ua)) << 8 & 0xFF00) / un));
  }
  if (!un) return 0xFFFF;
  return uint16_t((uint32_t(uint8_t(ua - ub)) << 8 & 0xFF00) / un);
}

uint8_t QvBfxBearing(const uint8_t* rom, int32_t len, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!rom) return 0;
  const uint8_t ax = uint8_t(x1), ay = uint8_t(y1), bx = uint8_t(x2), by = uint8_t(y2);
  const uint8_t dx = bx >= ax ? uint8_t(bx - ax) : uint8_t(ax - bx);
  const uint8_t dy = by >= ay ? uint8_t(by - ay) : uint8_t(ay - by);
  // To a multiple of 8, a value with bit 2 set rounding up.
  auto round8 = [](uint8_t v) { return int32_t(v & 0xF8) + ((v & 4) ? 8 : 0); };
  const uint8_t m = QvRomByte(rom, len, kOctants + 4 * round8(dy) + round8(dx) / 8);
  if (bx >= ax) return by >= ay ? m : uint8_t(256 - m);
  return by >= ay ? uint8_t(128 - m) : uint8_t(128 + m);
}

// ---- window tables ----

void QvBfxWinClear(QvWram* w) {
  if (!w) return;
  WinFill(w, 0, 255, 0);
  WinFill(w, 1, 255, 0);
}

void QvBfxWinOpen(QvWram* w) {
  if (w) WinFill(w, 0, 0, 255);
}

void QvBfxWinClose(QvWram* w, int32_t win) {
  if (w) WinFill(w, win, 255, 0);
}

// Eight blocks of 27 lines: lines 0-215 of window k from the other buffer.
void QvBfxWinCopy(QvWram* w, int32_t k) {
  if (!w) return;
  const uint32_t to = Table(w) + 2u * uint32_t(k & 1), from = OtherTable(w) + 2u * uint32_t(k & 1);
  for (uint32_t line = 0; line < 8 * 27; line++)
    for (uint32_t b = 0; b < 2; b++) Put(w, to + 4 * line + b, Rd(w, from + 4 * line + b));
}

// ---- rasterisers ----

void QvBfxTriRaster(QvBattleContext* ctx, const uint8_t v[6], int32_t mode) {
  if (!ctx || !ctx->wram || !v) return;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  if (!rom) return;
  QvWram* w = ctx->wram;
  Pt p[3] = {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}};
  // Mode 1: the right triangle on the segment from vertex 0 to vertex 1.
  if (mode == 1) p[2] = p[0].y < p[1].y ? Pt{p[1].x, p[0].y} : Pt{p[0].x, p[1].y};
  SortY(p, 3);
  Edges e{w, LineBase(rom, len, w, Rd(w, 0xCC64)), 0, 0, 0};
  const bool flat = p[0].y == p[1].y;
  const Pt tl = flat && p[1].x < p[0].x ? p[1] : p[0];
  const Pt tr = flat && p[1].x < p[0].x ? p[0] : p[1];
  if (mode == 1) {
    const uint8_t l = tl.x, r = flat ? tr.x : tl.x;
    for (int32_t line = 0; line < p[0].y; line++) {
      Put(w, e.base + 4u * uint32_t(line), l);
      Put(w, e.base + 4u * uint32_t(line) + 1, r);
    }
  }
  e.line = p[0].y;
  if (flat) {
    // Both edges from the two top X values down to the bottom vertex.
    e.left = uint16_t(tl.x << 8);
    e.right = uint16_t(tr.x << 8);
    Segment(&e, Step(tl, p[2]), Step(tr, p[2]), p[2].y - p[0].y);
    return;
  }
  const uint16_t shortStep = Step(p[0], p[1]), longStep = Step(p[0], p[2]);
  const bool shortLeft = Signed(shortStep) < Signed(longStep);
  e.left = e.right = uint16_t(p[0].x << 8);
  Segment(&e, shortLeft ? shortStep : longStep, shortLeft ? longStep : shortStep, p[1].y - p[0].y);
  // The short chain turns at the middle vertex.
  const uint16_t lower = Step(p[1], p[2]);
  (shortLeft ? e.left : e.right) = uint16_t(p[1].x << 8);
  Segment(&e, shortLeft ? lower : longStep, shortLeft ? longStep : lower, p[2].y - p[1].y);
}

void QvBfxTriRasterPlain(QvBattleContext* ctx, const uint8_t v[6]) { QvBfxTriRaster(ctx, v, 0); }

void QvBfxQuadRaster(QvBattleContext* ctx, int32_t s) {
  if (!ctx || !ctx->wram) return;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  if (!rom) return;
  QvWram* w = ctx->wram;
  const uint32_t q = uint32_t(s & 1);
  Pt p[4];
  for (uint32_t k = 0; k < 4; k++) p[k] = {Rd(w, 0xCD0D + 4 * k + q), Rd(w, 0xCD0F + 4 * k + q)};
  SortY(p, 4);
  Edges e{w, LineBase(rom, len, w, s), 0, 0, p[0].y};
  // Each chain runs top, via, bottom; its via point is where it turns.
  Pt lTop, lVia, rTop, rVia;
  if (p[0].y == p[1].y) {
    // Flat top: the third point turns the chain on its side of the bottom.
    const bool firstLeft = p[0].x <= p[1].x;
    lTop = firstLeft ? p[0] : p[1];
    rTop = firstLeft ? p[1] : p[0];
    const bool viaLeft = p[2].x < p[3].x;
    lVia = viaLeft ? p[2] : lTop;
    rVia = viaLeft ? rTop : p[2];
    if (p[2].y == p[0].y) {
      // Three points on the top line: its outer two run straight down.
      if (p[2].x < lTop.x) lTop = p[2];
      if (p[2].x > rTop.x) rTop = p[2];
      lVia = lTop;
      rVia = rTop;
    }
  } else {
    lTop = rTop = p[0];
    const bool secondLeft = p[1].x < p[0].x;
    lVia = secondLeft ? p[1] : p[2];
    rVia = secondLeft ? p[2] : p[1];
  }
  // Each chain steps to its via point, turns there (its edge restarting at
  // the point) and steps on to the bottom; a chain whose via point is its
  // top runs straight down. Segments break at the via points' lines.
  struct Chain {
    Pt top, via;
    bool turns;
    uint16_t* edge;
    uint16_t step;
  };
  const Pt bottom = p[3];
  e.left = uint16_t(lTop.x << 8);
  e.right = uint16_t(rTop.x << 8);
  Chain ch[2] = {{lTop, lVia, !(lVia.x == lTop.x && lVia.y == lTop.y), &e.left, 0},
                 {rTop, rVia, !(rVia.x == rTop.x && rVia.y == rTop.y), &e.right, 0}};
  for (Chain& c : ch) c.step = Step(c.top, c.turns ? c.via : bottom);
  const int32_t breaks[3] = {p[0].y == p[1].y ? p[2].y : p[1].y, p[2].y, p[3].y};
  int32_t y = p[0].y;
  for (int32_t k = 0; k < 3; k++) {
    if (breaks[k] < y) continue;
    for (Chain& c : ch)
      if (c.turns && c.via.y == y && y != c.top.y) {
        *c.edge = uint16_t(c.via.x << 8);
        c.step = Step(c.via, bottom);
        c.turns = false;
      }
    Segment(&e, ch[0].step, ch[1].step, breaks[k] - y);
    y = breaks[k];
  }
  for (uint32_t off : {0x0045u, 0x0046u, 0x0048u}) QvBattleWr8(w, off, 0);
}

int32_t QvBfxWedgeRaster(QvBattleContext* ctx, int32_t i) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  const uint32_t k1 = uint32_t(i & 1);
  QvBattleWr8(w, 0xCAAA, uint32_t(i));
  // A type above 5 stops the program whatever its size.
  const uint8_t type = Rd(w, 0xCAD1 + k1) & 0x7F;
  if (type > 5) return 1;
  const uint8_t z = Rd(w, 0xCAA4 + k1), n = z & 0x7F;
  if (!n) return 0;
  const int32_t x = Rd(w, 0xCAA6 + k1), y = Rd(w, 0xCAA8 + k1);

  // The disc's profile, midpoint steps in 8-bit arithmetic.
  uint8_t a = n, b = 255, r = n;
  int32_t rows = 0;
  while (r >= rows) {
    QvBattleWr8(w, kProfile + uint32_t(rows), r);
    const uint8_t c = uint8_t(a - 2 * rows - 1);
    if (c < b) {
      a = c;
    } else {
      a = uint8_t(a + 2 * r - 2 * rows - 3);
      r--;
    }
    b = a;
    rows++;
  }
  QvBattleWr8(w, kProfile + uint32_t(rows), 0);

  // The row pairs, widest first: the profile's rows, then the other octant.
  const bool doubled = type == 4 || type == 5, halfPacked = type == 1 || type == 2;
  uint32_t temp = 0xB9FE, packed = kPacked;
  int32_t count = 0;
  auto pair = [&](uint8_t h) {
    const int32_t hw = doubled ? (h & 0x7F) * 2 : h;
    const uint8_t l = uint8_t(x - hw < 0 ? 0 : x - hw), rr = uint8_t(x + hw > 255 ? 255 : x + hw);
    QvBattleWr8(w, temp, l);
    QvBattleWr8(w, temp + 1, rr);
    temp -= 2;
    if (!halfPacked || (count & 1) == 0) {
      QvBattleWr8(w, packed, l);
      QvBattleWr8(w, packed + 1, rr);
      packed += 2;
    }
    count++;
  };
  for (int32_t k = 0; k < rows; k++) pair(Rd(w, kProfile + uint32_t(k)));
  uint8_t g = uint8_t(Rd(w, kProfile + uint32_t(rows - 1)) - 1);
  for (int32_t k = rows - 1; k >= 1; k--, g--)
    if (Rd(w, kProfile + uint32_t(k - 1)) != Rd(w, kProfile + uint32_t(k))) pair(g);

  // Placement in window i of this frame's table.
  const uint32_t table = Table(w);
  const int32_t wb = 2 * int32_t(k1);
  const int32_t top = y - z > 0 ? y - z : 0, o = 128 - z;
  const int32_t start = y < z ? o + (z - y) : o;
  switch (type) {
    case 0:
    case 4: {
      const int32_t end = 2 * z + top < 222 ? 128 + z : 350 - z - top;
      return WedgeCopy(w, table, wb, start, end, top);
    }
    case 1:
    case 2: {
      const int32_t end = z + top + z / 2 < 222 ? ((z >> 1) | 0x80) : 350 - z - top;
      if (end <= start) return 0;  // an empty range: nothing to copy
      if (WedgeCopy(w, table, wb, start, end, top)) return 1;
      if (type == 2)
        for (int32_t line = 0; line < y; line++) {
          Put(w, table + 4u * uint32_t(line) + uint32_t(wb), Rd(w, kPacked));
          Put(w, table + 4u * uint32_t(line) + uint32_t(wb) + 1, Rd(w, kPacked + 1));
        }
      return 0;
    }
    default: {  // 3 and 5: each pair on two lines
      int32_t e = y < 2 * z ? o + (2 * z - y) / 2 : o;
      const int32_t stop = y + 2 * z < 222 ? 128 + z : 239 - y / 2;
      int32_t line = y - 2 * z > 0 ? y - 2 * z : 0;
      for (; e < stop && line < kLines; e++) {
        for (int32_t twice = 0; twice < 2 && line < kLines; twice++, line++) {
          Put(w, table + 4u * uint32_t(line) + uint32_t(wb), Rd(w, EntryAt(e)));
          Put(w, table + 4u * uint32_t(line) + uint32_t(wb) + 1, Rd(w, EntryAt(e) + 1));
        }
      }
      return 0;
    }
  }
}
