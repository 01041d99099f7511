// C0/62B5-C0/6788 and neighbours: the jumps, the compare branches, the
// result word, the reads of party and facing bytes, the skips on an object's
// state or on the pad, the random step and the scroll words. A skip that is
// taken counts from its own operand byte and leaves that byte in $01D9 and 0
// in $01DA, as the game's skip tail does.
#include "field/vm_ops.h"

#include "data/rom_view.h"
#include "field/c0_shared.h"
#include "field/wram.h"

static uint8_t Operand(const QvVmPortCall* c, uint32_t k) { return QvVmPortByte(c, uint32_t(c->at) + k); }

static uint32_t Local(uint32_t k) { return 0x7F0200 + 2 * k; }

int QvVmPortClaim(QvVmPortResult* out, uint32_t next, int cont) {
  out->next = next & 0xFFFF;
  out->cont = cont;
  out->modelled = 1;
  return 1;
}

// An operand the game's routine cannot take: the object stays on the op.
static int Decline(const QvVmPortCall* c, QvVmPortResult* out) {
  out->next = c->at;
  out->cont = 0;
  out->modelled = 0;
  return 1;
}

uint32_t QvVmPortSkip(const QvVmPortCall* c, uint32_t at) {
  const uint8_t v = QvVmPortByte(c, at);
  QvWramWrite8(c->wram, 0x7E01D9, v);
  QvWramWrite8(c->wram, 0x7E01DA, 0);
  return at + v;
}

// Go on after the op (len bytes) when the test holds, else skip by the byte
// at op + skip.
static int SkipUnless(const QvVmPortCall* c, QvVmPortResult* out, bool holds, uint32_t len, uint32_t skip) {
  return QvVmPortClaim(out, holds ? c->at + len : QvVmPortSkip(c, c->at + skip), 1);
}

// C0/62B5-C0/6442: $10/$11 jump, $12-$16 compare and skip, $18 story test.
int QvVmPortBranchOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (!c->wram || op < 0x10 || op > 0x18 || op == 0x17) return 0;
  QvWram* w = c->wram;
  const uint32_t at = c->at;
  if (op == 0x10 || op == 0x11) {
    // C0/62B5, C0/62CB: counted from the operand byte itself.
    const uint8_t v = Operand(c, 1);
    QvWramWrite8(w, 0x7E01D9, v);
    QvWramWrite8(w, 0x7E01DA, 0);
    return QvVmPortClaim(out, op == 0x10 ? at + 1 + v : at + 1 - v, 1);
  }
  if (op == 0x18) {
    // C0/6442: on while the story byte is below b1.
    return SkipUnless(c, out, QvWramRead8(w, 0x7F0000) < Operand(c, 1), 3, 2);
  }
  uint32_t skipAt = at + 4;
  uint32_t e = 0, limit = 15, wide = 0;
  switch (op) {
    case 0x12:  // C0/62DE: L(b1) against b2
      QvWramWrite8(w, 0x7E01D9, QvWramRead8(w, Local(Operand(c, 1))));
      QvWramWrite8(w, 0x7E01DB, Operand(c, 2));
      e = Operand(c, 3);
      break;
    case 0x13:  // C0/6313: the word L(b1) against b3:b2
      QvWramWrite16(w, 0x7E01D9, QvWramRead16(w, Local(Operand(c, 1))));
      QvWramWrite8(w, 0x7E01DB, Operand(c, 2));
      QvWramWrite8(w, 0x7E01DC, Operand(c, 3));
      skipAt = at + 5;
      e = Operand(c, 4);
      limit = 7;
      wide = 8;
      break;
    case 0x14:  // C0/6361: L(b1) against L(b2)
      QvWramWrite8(w, 0x7E01D9, QvWramRead8(w, Local(Operand(c, 1))));
      QvWramWrite8(w, 0x7E01DB, QvWramRead8(w, Local(Operand(c, 2))));
      e = Operand(c, 3);
      break;
    case 0x15:  // C0/63A4: the words L(b1) and L(b2)
      QvWramWrite16(w, 0x7E01D9, QvWramRead16(w, Local(Operand(c, 1))));
      QvWramWrite16(w, 0x7E01DB, QvWramRead16(w, Local(Operand(c, 2))));
      e = Operand(c, 3);
      limit = 7;
      wide = 8;
      break;
    default: {  // $16, C0/63E6: G(b1 + 256 x b3 bit 7) against b2
      const uint8_t b1 = Operand(c, 1), g = Operand(c, 3);
      QvWramWrite8(w, 0x7E01D9, b1);
      QvWramWrite8(w, 0x7E01DB, Operand(c, 2));
      e = g & 0x7F;
      QvWramWrite8(w, 0x7E01DD, e);
      QvWramWrite8(w, 0x7E01D9, QvWramRead8(w, 0x7F0000 + b1 + (g & 0x80 ? 0x100u : 0u)));
      break;
    }
  }
  QvWramWrite16(w, 0x7E01C3, skipAt & 0xFFFF);
  if (e > limit) return Decline(c, out);
  return QvVmPortClaim(out, QvVmCompare(w, e | wide) ? skipAt + 1 : QvVmPortSkip(c, skipAt), 1);
}

// C0/653B, C0/6568, C0/654E: the object's result word R at $7F:0A80+2n.
int QvVmPortResultOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (!c->wram || (op != 0x19 && op != 0x1A && op != 0x1C)) return 0;
  QvWram* w = c->wram;
  const uint32_t result = 0x7F0A80 + c->self;
  switch (op) {
    case 0x19:
      QvWramWrite16(w, result, QvWramRead16(w, Local(Operand(c, 1))));
      return QvVmPortClaim(out, c->at + 2u, 1);
    case 0x1A:
      return SkipUnless(c, out, QvWramRead8(w, result) == Operand(c, 1), 3, 2);
    default: {
      // The word's high byte is read from the next address, across the bank.
      const uint32_t addr = 0x7F0000 + (uint32_t(Operand(c, 1)) | uint32_t(Operand(c, 2)) << 8);
      const uint8_t lo = QvConsoleByteAt(w, c->rom, c->romLen, addr);
      const uint8_t hi = QvConsoleByteAt(w, c->rom, c->romLen, addr + 1);
      QvWramWrite8(w, result, lo);
      QvWramWrite8(w, result + 1, hi);
      return QvVmPortClaim(out, c->at + 3u, 1);
    }
  }
}

// C0/658F, C0/65F8, C0/661F: the party's first member, an object's or a
// party slot's facing into a local.
int QvVmPortReadOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (!c->wram || (op != 0x20 && op != 0x23 && op != 0x24)) return 0;
  QvWram* w = c->wram;
  if (op == 0x20) {
    QvWramWrite8(w, Local(Operand(c, 1)), QvWramRead8(w, 0x7E2980));
    return QvVmPortClaim(out, c->at + 2u, 1);
  }
  const uint8_t b1 = Operand(c, 1);
  const uint32_t o = op == 0x23 ? b1 : QvVmSlotByte(w, b1);
  const uint8_t facing = QvWramRead8(w, 0x7E1600 + o);
  QvWramWrite8(w, 0x7E01D9, facing);
  QvWramWrite8(w, Local(Operand(c, 2)), facing);
  return QvVmPortClaim(out, c->at + 3u, 1);
}

// C0/662C: on while obj(b1) is shown; C0/6655: on while it stands inside
// the camera's view, 2-13 columns and 2-12 rows from its top-left corner.
int QvVmPortSkipOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (!c->wram || (op != 0x27 && op != 0x28)) return 0;
  QvWram* w = c->wram;
  const uint8_t o = Operand(c, 1);
  if (op == 0x27) return SkipUnless(c, out, QvWramRead8(w, 0x7E0F00 + o) != 0, 3, 2);
  const uint8_t left = uint8_t(QvWramRead8(w, 0x7E1D0A) >> 1), top = uint8_t(QvWramRead8(w, 0x7E1D0E) >> 1);
  QvWramWrite8(w, 0x7E01DB, left);
  QvWramWrite8(w, 0x7E01DD, top);
  const uint8_t dx = uint8_t(QvWramRead8(w, 0x7E1801 + o) - left - 2);
  const uint8_t dy = uint8_t(QvWramRead8(w, 0x7E1881 + o) - top - 2);
  return SkipUnless(c, out, dx <= 11 && dy <= 10, 3, 2);
}

struct InputTest {
  uint8_t op;
  uint16_t addr;
  uint8_t bit;
  uint8_t clears;  // the bit is taken: cleared when found set
};

static constexpr InputTest kInputTests[] = {
    {0x30, 0x00F8, 0x02, 0}, {0x31, 0x00F8, 0x80, 0}, {0x34, 0x00F2, 0x80, 0}, {0x35, 0x00F2, 0x08, 0},
    {0x36, 0x00F2, 0x40, 0}, {0x37, 0x00F2, 0x04, 0}, {0x38, 0x00F2, 0x20, 0}, {0x39, 0x00F2, 0x10, 0},
    {0x3B, 0x0150, 0x02, 1}, {0x3C, 0x0150, 0x80, 1}, {0x3F, 0x0151, 0x80, 1}, {0x40, 0x0151, 0x08, 1},
    {0x41, 0x0151, 0x40, 1}, {0x42, 0x0151, 0x04, 1}, {0x43, 0x0151, 0x20, 1}, {0x44, 0x0151, 0x10, 1},
};

// C0/66B2-C0/6788: on when a pad or latched button bit is set (the latched
// ones are used up), else skip by b1; $47 sets $016B.
int QvVmPortInputOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (!c->wram) return 0;
  QvWram* w = c->wram;
  if (op == 0x47) {
    QvWramWrite8(w, 0x7E016B, Operand(c, 1));
    return QvVmPortClaim(out, c->at + 2u, 1);
  }
  for (const InputTest& t : kInputTests) {
    if (t.op != op) continue;
    const uint32_t addr = kQvWramBase + t.addr;
    const uint8_t v = QvWramRead8(w, addr);
    const bool set = (v & t.bit) != 0;
    if (set && t.clears) QvWramWrite8(w, addr, v & uint8_t(~t.bit));
    return SkipUnless(c, out, set, 2, 1);
  }
  return 0;
}

// C0/6D09: the next byte of the ROM's random table; the index is stepped
// before the read and wraps at 256.
int QvVmPortRandomOp(const QvVmPortCall* c, QvVmPortResult* out) {
  if (!c->wram || QvVmPortByte(c, c->at) != 0x7F) return 0;
  QvWram* w = c->wram;
  const uint8_t index = uint8_t(QvWramRead8(w, 0x7E01F8) + 1);
  QvWramWrite8(w, 0x7E01F8, index);
  const uint8_t v = QvRomByte(c->rom, c->romLen, 0x00FE00 + index);
  QvWramWrite8(w, 0x7E01D9, v);
  QvWramWrite8(w, Local(Operand(c, 1)), v);
  return QvVmPortClaim(out, c->at + 2u, 1);
}

// C0/3DF4: (b1, b2) into the scroll words of the layers named by b3 bits
// 0-2, b4 into $1D4D; C0/3D84: $01BC, whose 0 also clears the word $1D4E.
int QvVmPortScrollOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (!c->wram || (op != 0xE6 && op != 0xF4)) return 0;
  QvWram* w = c->wram;
  const uint8_t b1 = Operand(c, 1);
  if (op == 0xF4) {
    QvWramWrite8(w, 0x7E01BC, b1);
    if (b1 == 0) QvWramWrite16(w, 0x7E1D4E, 0);
    return QvVmPortClaim(out, c->at + 2u, 1);
  }
  const uint8_t b2 = Operand(c, 2), layers = Operand(c, 3);
  QvWramWrite8(w, 0x7E01DB, b1);
  QvWramWrite8(w, 0x7E01DC, b2);
  QvWramWrite8(w, 0x7E01D9, layers);
  QvWramWrite8(w, 0x7E1D4D, Operand(c, 4));
  for (uint32_t k = 0; k < 3; k++) {
    if (!(layers & (1u << k))) continue;
    QvWramWrite8(w, 0x7E1D24 + 2 * k, b1);
    QvWramWrite8(w, 0x7E1D25 + 2 * k, b2);
  }
  return QvVmPortClaim(out, c->at + 5u, 1);
}

// C0/66A5: on while a button is held ($00F8 or $00F9), else skip by b1.
int QvVmOpSkipNoInputRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  if (!s || !s->wram || n < 0 || n >= s->objectCount) return kQvVmUnrouted;
  const bool held = QvWramRead8(s->wram, 0x7E00F8) != 0 || QvWramRead8(s->wram, 0x7E00F9) != 0;
  if (held) {
    s->vm[n].ip = at + len;
    return kQvVmGoOn;
  }
  const uint8_t v = s->code[at + 1];
  QvWramWrite8(s->wram, 0x7E01D9, v);
  QvWramWrite8(s->wram, 0x7E01DA, 0);
  // Script pointers wrap at 16 bits, as the ported skips' do.
  s->vm[n].ip = int32_t((uint32_t(at) + s->tableSize + 1 + v) & 0xFFFF) - int32_t(s->tableSize);
  return kQvVmGoOn;
}
