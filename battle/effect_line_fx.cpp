// The effects that bend the screen line by line (the wave added to the
// windows, the sine, spiral and wipe lines) and the ones that place a
// program slot (orbits and jitter).
#include "battle/effect_windows.h"

#include <initializer_list>

#include "battle/battle_wram.h"
#include "battle/effect_programs.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/wram.h"

namespace {

constexpr int32_t kMagTable = 0x0EF48E, kWipePoints = 0x0EF28E, kOrbitRadii = 0x0D1C5B, kRandom = 0x00FE00;
constexpr uint32_t kLineOffsets = 0xC15D;
constexpr int32_t kLines = 224;

uint8_t Rd(const QvWram* w, uint32_t off) { return QvBattleRd8(w, off & 0xFFFF); }
uint16_t Rd16(const QvWram* w, uint32_t off) { return uint16_t(Rd(w, off) | Rd(w, off + 1) << 8); }
void Wr(QvWram* w, uint32_t off, uint32_t v) { QvBattleWr8(w, off & 0xFFFF, v); }
void Wr16(QvWram* w, uint32_t off, uint32_t v) {
  Wr(w, off, v & 0xFF);
  Wr(w, off + 1, (v >> 8) & 0xFF);
}

uint32_t Table(const QvWram* w) { return (Rd(w, 0x007C) & 1) ? 0xC4E1 : 0xC161; }

// Line pair k of the line offset table: entries 2k and 2k + 1 alike.
void LinePair(QvWram* w, uint32_t k, uint16_t h, uint16_t v) {
  for (uint32_t e = 0; e < 2; e++) {
    Wr16(w, kLineOffsets + 8 * k + 4 * e, h);
    Wr16(w, kLineOffsets + 8 * k + 4 * e + 2, v);
  }
}

// Slot 0's position plus its offset, X or Y.
uint16_t SlotX(const QvWram* w) { return uint16_t(Rd16(w, kQvBfxSlotB + 0x0C) + Rd16(w, kQvBfxSlotB + 0x08)); }
uint16_t SlotY(const QvWram* w) { return uint16_t(Rd16(w, kQvBfxSlotB + 0x0E) + Rd16(w, kQvBfxSlotB + 0x0A)); }

// (table[a] x R) >> 8 for the unsigned byte R, negated for bit 7 of a, as a
// 16-bit value.
uint16_t U(const uint8_t* rom, int32_t len, uint8_t a, uint8_t r) {
  uint8_t v = uint8_t(QvRomByte(rom, len, kMagTable + a) * uint32_t(r) >> 8);
  if (a & 0x80) v = uint8_t(-v);
  return uint16_t(int16_t(int8_t(v)));
}

const uint8_t* Rom(int32_t* len) {
  const uint8_t* rom = QvRomImageGet(len);
  if (!rom) *len = 0;
  return rom;
}

// One byte of a line of this frame's window table; the lines stop at 223.
void Edge(QvWram* w, int32_t line, int32_t byte, uint32_t v) {
  if (line < 0 || line >= kLines) return;
  Wr(w, Table(w) + 4u * uint32_t(line) + uint32_t(byte), v);
}
uint8_t EdgeAt(const QvWram* w, int32_t line, int32_t byte) {
  return Rd(w, Table(w) + 4u * uint32_t(line) + uint32_t(byte));
}

}  // namespace

// Sub-op 0x0D: the wave bytes added to both edges of both windows on the
// lines 48-111 and 112-175, one carry running through all the additions.
void QvBfxWaveToLines(QvWram* w) {
  if (!w) return;
  const uint32_t second = (Rd(w, 0x007C) & 1) ? 0x0A40 : 0x0A20;
  uint32_t carry = 0;
  for (int32_t k = 0; k < 64; k++) {
    const uint8_t d1 = Rd(w, 0x0A00 + uint32_t(k)), d2 = Rd(w, second + uint32_t(k));
    for (int32_t line : {48 + k, 112 + k}) {
      for (int32_t byte = 0; byte < 4; byte++) {
        const uint32_t sum = uint32_t(EdgeAt(w, line, byte)) + (byte < 2 ? d1 : d2) + carry;
        Edge(w, line, byte, sum);
        carry = sum >> 8;
      }
    }
  }
}

void QvBfxSineLines(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  if (!rom) return;
  QvWram* w = ctx->wram;
  uint8_t c = Rd(w, 0x007C), h = uint8_t((c & 0x3F) * 4);
  const uint16_t y = SlotY(w);
  Wr16(w, 0x0049, y);
  for (uint32_t k = 0; k < 106; k++, h++, c++) {
    const uint16_t hh = uint16_t(int16_t(int8_t(uint8_t(QvBfxSinMul(rom, len, h, 50)))));
    const uint8_t bob = uint8_t(32 + QvBfxSinMul(rom, len, c, 15));
    LinePair(w, k, hh, uint16_t(y + bob));
  }
}

// Ops 0xED and 0xF3: the radius shrinks by d at each call.
void QvBfxSpiralLines(QvBattleContext* ctx, int32_t op, int32_t d) {
  if (!ctx || !ctx->wram) return;
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  if (!rom) return;
  QvWram* w = ctx->wram;
  const uint8_t total = uint8_t(Rd(w, 0xCD3A) + uint8_t(d));
  Wr(w, 0xCD3A, total);
  const uint8_t r = uint8_t(96 - total);
  const bool drift = op == 0xF3;
  uint8_t f;
  if (drift) {
    f = uint8_t(80 + 2 * Rd(w, 0xCD3B));
    Wr(w, 0xCD3B, Rd(w, 0xCD3B) + 1u);
  } else {
    f = uint8_t(2 * (Rd(w, 0x007C) & 0x7F));
  }
  const uint8_t r2 = drift ? r : uint8_t(r >> 1);
  uint8_t e = uint8_t(2 * (f & 0x7F));
  const uint16_t x = SlotX(w), y = SlotY(w);
  for (uint32_t k = 0; k < 106; k++, f++, e++) {
    const uint16_t base = drift ? x : Rd16(w, 0xE500 + 8 * k);
    LinePair(w, k, uint16_t(base + U(rom, len, f, r)), uint16_t(y + U(rom, len, e, r2)));
  }
}

// Op 0x97 c d e: the wipe position moves by d (or is set to c) and the
// window's edges walk from the position's table point to the screen centre.
void QvBfxWipeStep(QvBattleContext* ctx, const uint8_t* rom, int32_t len, int32_t off, uint16_t ptr) {
  if (!ctx || !ctx->wram || !rom || (off != 0 && off != 16)) return;
  QvWram* w = ctx->wram;
  auto arg = [&](int32_t k) { return QvRomByte(rom, len, kQvBfxProgBank + uint16_t(ptr + k)); };
  const uint8_t c = arg(0), d = arg(1), e = arg(2);
  const uint32_t at = kQvBfxSlotC + uint32_t(off) + ((e & 2) ? 6u : 5u);
  if (e & 0x80) {
    Wr(w, at, c);
    return;
  }
  const uint8_t p = uint8_t(Rd(w, at) + d);
  Wr(w, at, p);
  Wr(w, 0xCAA3, p);
  const uint8_t tx = QvRomByte(rom, len, kWipePoints + 2 * p), ty = QvRomByte(rom, len, kWipePoints + 2 * p + 1);
  const bool upper = ty <= 112;
  const uint8_t sx = upper ? tx : 0x80, sy = upper ? ty : 0x70, ex = upper ? 0x80 : tx, ey = upper ? 0x70 : ty;
  Wr(w, 0xCA9B, sx);
  Wr(w, 0xCA9C, sy);
  Wr(w, 0xCA9D, ex);
  Wr(w, 0xCA9E, ey);
  for (uint32_t k = 0xCA9F; k <= 0xCAA2; k++) Wr(w, k, 0);
  if (ex < sx) {
    Wr(w, 0xCA9F, 255);
    Wr(w, 0xCAA1, uint8_t(sx - ex));
  } else if (ex > sx) {
    Wr(w, 0xCA9F, 1);
    Wr(w, 0xCAA1, uint8_t(ex - sx));
  }
  if (ey < sy) Wr(w, 0xCAA0, 255);
  else if (ey > sy) Wr(w, 0xCAA0, 1);
  Wr(w, 0xCAA2, ey >= sy ? uint8_t(ey - sy) : uint8_t(sy - ey));
  QvBfxWipeLines(w, e & 0x7F, sx, sy);
}

void QvBfxWipeLines(QvWram* w, int32_t m, int32_t startX, int32_t startY) {
  if (!w) return;
  const uint8_t pos = Rd(w, 0xCAA3), n = Rd(w, 0xCAA2), dist = Rd(w, 0xCAA1);
  const bool back = Rd(w, 0xCA9F) == 255;
  const int32_t L = m & 2, R = L + 1;
  const uint8_t sx = uint8_t(startX);
  const int32_t sy = uint8_t(startY);
  const bool lower = pos >= 128;
  // Set-up: the edge the walk does not write.
  for (int32_t line = 0; line < kLines; line++) Edge(w, line, lower ? L : R, lower ? 0 : 255);
  if (lower) {
    for (int32_t line = 0; line < sy && line < kLines; line++) {
      if (sx == 255) {
        Edge(w, line, R, 255);
        Edge(w, 223 - line, L, 255);
      } else if (sx == 0) {
        Edge(w, line, L, 255);
        Edge(w, line, R, 0);
      } else {
        Edge(w, line, R, sx);
      }
    }
  }
  // The walk: one edge a line, its X moving by the running remainder.
  uint8_t v = n ? sx : 0, s = dist;
  int32_t line = sy;
  for (int32_t k = 0; k < n && line < kLines; k++, line++) {
    while (s >= n) {
      s = uint8_t(s - n);
      v = uint8_t(back ? v - 1 : v + 1);
    }
    Edge(w, line, lower ? R : L, v);
    s = uint8_t(s + dist);
  }
  if (lower) {
    for (int32_t k = 0; k < 112; k++) Edge(w, 223 - k, R, uint8_t(~EdgeAt(w, k, R)));
    return;
  }
  if (pos == 0) {
    for (int32_t l = 112; l < kLines; l++) {
      Edge(w, l, L, 255);
      Edge(w, l, R, 0);
    }
    return;
  }
  const int32_t from = sy + n, count = kLines - from;
  for (int32_t l = from; l < kLines; l++) {
    if (v == 255) {
      Edge(w, l, L, 255);
      Edge(w, l, R, 0);
    } else {
      Edge(w, l, L, v);
    }
  }
  if (v == 0)
    for (int32_t l = 0; l < count; l++) Edge(w, l, R, 0);
  for (int32_t k = 0; k < 112; k++) Edge(w, k, L, uint8_t(~EdgeAt(w, 223 - k, L)));
}

void QvBfxOrbitPlace(QvBattleContext* ctx, int32_t off, const uint8_t r[4], int32_t e, int32_t f) {
  if (!ctx || !ctx->wram || !r || (off != 0 && off != 16)) return;
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  if (!rom) return;
  QvWram* w = ctx->wram;
  const uint32_t b = kQvBfxSlotB + uint32_t(off), c = kQvBfxSlotC + uint32_t(off);
  auto S = [&](uint8_t a, uint8_t rr) { return uint8_t(QvBfxSinMul(rom, len, a, rr)); };
  const uint8_t g0 = Rd(w, c + 0x0D), g1 = uint8_t(g0 + 2);
  Wr(w, c + 0x0D, g1);
  Wr(w, c + 0x0E, Rd(w, c + 0x0E) + 5u);
  Wr(w, c + 0x0F, Rd(w, c + 0x0F) + 6u);
  const uint8_t px = S(uint8_t(g0 + 66), r[0]), py = S(g1, r[1]);
  const uint8_t x = uint8_t(e + px + S(uint8_t(Rd(w, c + 0x0F) + 64), r[2]));
  const uint8_t y = uint8_t(f + py + S(Rd(w, c + 0x0E), r[3]));
  Wr16(w, b + 0x08, uint16_t(-int32_t(x)));
  Wr16(w, b + 0x0A, uint16_t(-int32_t(y)));
  Wr(w, 0x0045, px);
  Wr(w, 0x0047, py);
}

// Op 0xC4: an orbit round the screen's middle, widening every fourth frame.
void QvBfxOrbitStep(QvBattleContext* ctx, int32_t off, int32_t a) {
  if (!ctx || !ctx->wram || (off != 0 && off != 16)) return;
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  QvWram* w = ctx->wram;
  Wr16(w, 0x004D, 0x8780);
  const uint8_t clock = Rd(w, 0x007C);
  if ((clock & 3) == 0) Wr(w, 0xCD28, Rd(w, 0xCD28) + 1u);
  const uint8_t v = Rd(w, 0xCD28);
  uint8_t r[4] = {v, v, uint8_t(2 * v), v};
  if (uint8_t(a) == 0)
    for (int32_t k = 0; k < 4; k++) r[k] = QvRomByte(rom, len, kOrbitRadii + k);
  QvBfxOrbitPlace(ctx, off, r, 128, 135);
  if (clock & 1) {
    const uint32_t b = kQvBfxSlotB + uint32_t(off);
    Wr(w, b + 0x08, uint8_t(-Rd(w, b + 0x08)));
    Wr(w, b + 0x0A, uint8_t(-Rd(w, b + 0x0A)));
  }
}

// Op 0xC5: an orbit round target point 0 with the radii of entry a.
void QvBfxOrbitTarget(QvBattleContext* ctx, int32_t off, int32_t a) {
  if (!ctx || !ctx->wram || (off != 0 && off != 16)) return;
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  QvWram* w = ctx->wram;
  for (uint32_t k = 0; k < 4; k++) {
    const uint8_t v = Rd(w, 0x5DA0 + k), lo = 8, hi = k & 1 ? 212 : 248;
    Wr(w, 0x5DA0 + k, v < lo ? lo : v > hi ? hi : v);
  }
  const uint8_t x0 = Rd(w, 0x5DA0), y0 = Rd(w, 0x5DA1);
  const uint32_t b = kQvBfxSlotB + uint32_t(off);
  Wr16(w, b + 0x08, uint16_t(-int32_t(x0)));
  Wr16(w, b + 0x0A, uint16_t(-int32_t(y0)));
  uint8_t r[4];
  for (int32_t k = 0; k < 4; k++) r[k] = QvRomByte(rom, len, kOrbitRadii + 4 * (a & 0x3F) + k);
  QvBfxOrbitPlace(ctx, off, r, x0, y0);
}

// Op 0xD7: six random offsets drawn (bit 7 of a), or one pair of them
// added to (bit 6) or taken from the slot's position.
void QvBfxJitter(QvBattleContext* ctx, int32_t off, int32_t a) {
  if (!ctx || !ctx->wram || (off != 0 && off != 16)) return;
  QvWram* w = ctx->wram;
  const uint8_t v = uint8_t(a);
  const uint32_t b = kQvBfxSlotB + uint32_t(off), c = kQvBfxSlotC + uint32_t(off);
  if (v & 0x80) {
    int32_t len = 0;
    const uint8_t* rom = Rom(&len);
    if (!rom) return;
    const uint8_t clock = Rd(w, 0x007C);
    uint32_t sum = uint32_t(v) + 1 + clock;
    for (uint32_t k = 0; k < 6; k++) {
      const uint8_t byte = QvRomByte(rom, len, kRandom + int32_t(sum & 0xFF)) & 0x1F;
      Wr(w, c + 8 + k, byte);
      sum = uint32_t(byte) + (sum >> 8) + clock;
    }
    return;
  }
  const uint32_t i = v & 0x0B;
  const uint8_t hi = Rd(w, 0x0046), ylo = Rd(w, c + 8 + i), xlo = Rd(w, c + 0x0B + i);
  const uint16_t dy = uint16_t(ylo | hi << 8), dx = uint16_t(xlo | hi << 8);
  const bool add = v & 0x40;
  Wr16(w, b + 0x0E, add ? uint16_t(Rd16(w, b + 0x0E) + dy) : uint16_t(Rd16(w, b + 0x0E) - dy));
  Wr16(w, b + 0x0C, add ? uint16_t(Rd16(w, b + 0x0C) + dx) : uint16_t(Rd16(w, b + 0x0C) - dx));
  Wr(w, 0x0045, xlo);
}
