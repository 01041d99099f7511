// C0/6792-C0/6CF0 and neighbours: the script's variables. A local k is the
// byte (or word) at $7F:0200 + 2k, G(a) the story and flag memory at
// $7F:0000 + a; byte ops leave a local's high byte alone, word ops carry
// into it and wrap at 16 bits. The peeks read a console address, the block
// copy writes one.
#include "field/vm_ops.h"

#include "data/rom_view.h"
#include "field/c0_shared.h"
#include "field/vm_port_state.h"
#include "field/wram.h"

static uint8_t Operand(const QvVmPortCall* c, uint32_t k) { return QvVmPortByte(c, uint32_t(c->at) + k); }

static uint32_t Local(uint32_t k) { return 0x7F0200 + 2 * k; }

static int Claim(const QvVmPortCall* c, QvVmPortResult* out, uint32_t len) {
  return QvVmPortClaim(out, uint32_t(c->at) + len, 1);
}

// G(a) as a byte or word; a word's high byte comes from the next address,
// across the end of the bank as the game's indexed read goes.
static uint16_t Global(const QvVmPortCall* c, uint32_t a, bool word) {
  const uint32_t addr = 0x7F0000 + (a & 0xFFFF);
  const uint8_t lo = QvConsoleByteAt(c->wram, c->rom, c->romLen, addr);
  return word ? uint16_t(lo | QvConsoleByteAt(c->wram, c->rom, c->romLen, addr + 1) << 8) : lo;
}

static void GlobalSet(QvWram* w, uint32_t a, uint32_t v, bool word) {
  QvVmLongWrite(w, 0x7F0000 + (a & 0xFFFF), v, word ? 1 : 0);
}

// C0/68C6-C0/69EB: locals from immediates, locals and G; G from locals.
int QvVmPortAssignOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (!c->wram || op < 0x50 || op > 0x59 || op == 0x57) return 0;
  QvWram* w = c->wram;
  const uint8_t b1 = Operand(c, 1), b2 = Operand(c, 2), b3 = Operand(c, 3);
  const uint32_t a23 = uint32_t(b2) | uint32_t(b3) << 8;
  switch (op) {
    case 0x50:  // C0/68C6
      QvWramWrite8(w, Local(b3), b1);
      QvWramWrite8(w, Local(b3) + 1, b2);
      return Claim(c, out, 4);
    case 0x51:  // C0/68E9
      QvWramWrite8(w, Local(b2), QvWramRead8(w, Local(b1)));
      return Claim(c, out, 3);
    case 0x52:  // C0/6913
      QvWramWrite16(w, Local(b2), QvWramRead16(w, Local(b1)));
      return Claim(c, out, 3);
    case 0x53:  // C0/693D
    case 0x54: {  // C0/6964
      const uint16_t v = Global(c, uint32_t(b1) | uint32_t(b2) << 8, op == 0x54);
      QvWramWrite8(w, Local(b3), uint8_t(v));
      if (op == 0x54) QvWramWrite8(w, Local(b3) + 1, uint8_t(v >> 8));
      return Claim(c, out, 4);
    }
    case 0x55:  // C0/698B
      QvWramWrite8(w, Local(b1), QvWramRead8(w, 0x7F0000));
      return Claim(c, out, 2);
    case 0x56:  // C0/69A6
      GlobalSet(w, a23, b1, false);
      return Claim(c, out, 4);
    case 0x58:  // C0/69C4
      GlobalSet(w, a23, QvWramRead8(w, Local(b1)), false);
      return Claim(c, out, 4);
    default:  // $59, C0/69EB
      GlobalSet(w, a23, QvWramRead16(w, Local(b1)), true);
      return Claim(c, out, 4);
  }
}

// Byte op on a local's low byte.
static void LocalByte(QvWram* w, uint8_t k, uint8_t v) { QvWramWrite8(w, Local(k), v); }

// C0/6A1F-C0/6C41: add, subtract, bit set/clear by ROM mask, AND, OR, XOR
// and shift on a local. The operand goes to $01D9 (its high byte to $01DA
// for the word ops) before the game combines it with the local.
int QvVmPortArithOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  switch (op) {
    case 0x5B: case 0x5E: case 0x5F: case 0x60: case 0x61: case 0x63:
    case 0x64: case 0x67: case 0x69: case 0x6B: case 0x6F:
      break;
    default:
      return 0;
  }
  if (!c->wram) return 0;
  QvWram* w = c->wram;
  const uint8_t b1 = Operand(c, 1), b2 = Operand(c, 2), b3 = Operand(c, 3);
  const uint8_t cur = QvWramRead8(w, Local(b2));
  switch (op) {
    case 0x5B:  // C0/6A1F: CLC, ADC; the carry out is dropped
      QvWramWrite8(w, 0x7E01D9, b1);
      LocalByte(w, b2, uint8_t(cur + b1));
      return Claim(c, out, 3);
    case 0x5E: {  // C0/6A74: the word L(b2) += L(b1)
      const uint16_t v = QvWramRead16(w, Local(b1));
      QvWramWrite16(w, 0x7E01D9, v);
      const uint16_t lo = uint16_t(cur + (v & 0xFF));
      const uint8_t carry = lo >> 8;
      const uint8_t hi = uint8_t(QvWramRead8(w, Local(b2) + 1) + (v >> 8) + carry);
      LocalByte(w, b2, uint8_t(lo));
      QvWramWrite8(w, Local(b2) + 1, hi);
      return Claim(c, out, 3);
    }
    case 0x5F:  // C0/6AA3: SEC, SBC; the borrow out is dropped
      QvWramWrite8(w, 0x7E01D9, b1);
      LocalByte(w, b2, uint8_t(cur - b1));
      return Claim(c, out, 3);
    case 0x60: {  // C0/6AC9: the word L(b3) -= b2:b1
      const uint8_t lo0 = QvWramRead8(w, Local(b3)), hi0 = QvWramRead8(w, Local(b3) + 1);
      QvWramWrite8(w, 0x7E01D9, b1);
      QvWramWrite8(w, 0x7E01DA, b2);
      const uint8_t carry = lo0 >= b1 ? 1 : 0;  // clear: a borrow from the high byte
      QvWramWrite8(w, Local(b3), uint8_t(lo0 - b1));
      QvWramWrite8(w, Local(b3) + 1, uint8_t(hi0 - b2 - (1 - carry)));
      return Claim(c, out, 4);
    }
    case 0x61: {  // C0/6AF1
      const uint8_t v = QvWramRead8(w, Local(b1));
      QvWramWrite8(w, 0x7E01D9, v);
      LocalByte(w, b2, uint8_t(cur - v));
      return Claim(c, out, 3);
    }
    case 0x63:    // C0/6B20: the set mask of bit b1
    case 0x64: {  // C0/6B4B: the clear mask
      const uint8_t mask = QvRomByte(c->rom, c->romLen, (op == 0x63 ? 0x00FF20 : 0x00FF28) + b1);
      QvWramWrite8(w, 0x7E01D9, mask);
      LocalByte(w, b2, op == 0x63 ? uint8_t(cur | mask) : uint8_t(cur & mask));
      return Claim(c, out, 3);
    }
    case 0x67:  // C0/6BD2
      QvWramWrite8(w, 0x7E01D9, b1);
      LocalByte(w, b2, cur & b1);
      return Claim(c, out, 3);
    case 0x69:  // C0/6BF7
      QvWramWrite8(w, 0x7E01D9, b1);
      LocalByte(w, b2, cur | b1);
      return Claim(c, out, 3);
    case 0x6B:  // C0/6C1C
      QvWramWrite8(w, 0x7E01D9, b1);
      LocalByte(w, b2, cur ^ b1);
      return Claim(c, out, 3);
    default:  // $6F, C0/6C41: the shift count is run down in $01D9
      QvWramWrite8(w, 0x7E01D9, 0);
      LocalByte(w, b2, b1 >= 8 ? 0 : uint8_t(cur >> b1));
      return Claim(c, out, 3);
  }
}

// C0/6C69-C0/6CF0: step a local up or down, or set it to 1 or 0.
int QvVmPortIncOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (!c->wram || op < 0x71 || op > 0x77 || op == 0x74) return 0;
  QvWram* w = c->wram;
  const uint32_t at = Local(Operand(c, 1));
  const uint8_t lo = QvWramRead8(w, at);
  switch (op) {
    case 0x71:  // C0/6C69
      QvWramWrite8(w, at, uint8_t(lo + 1));
      break;
    case 0x72: {  // C0/6C85
      const uint8_t carry = lo == 0xFF ? 1 : 0;
      QvWramWrite8(w, at, uint8_t(lo + 1));
      QvWramWrite8(w, at + 1, uint8_t(QvWramRead8(w, at + 1) + carry));
      break;
    }
    case 0x73:  // C0/6CA1
      QvWramWrite8(w, at, uint8_t(lo - 1));
      break;
    case 0x75:  // C0/6CBD
      QvWramWrite8(w, at, 1);
      break;
    case 0x76:  // C0/6CD6
      QvWramWrite16(w, at, 1);
      break;
    default:  // $77, C0/6CF0
      QvWramWrite8(w, at, 0);
      break;
  }
  return Claim(c, out, 2);
}

// C0/6792, C0/67C7: a byte or word at the console address b3:b2:b1 into
// L(b4). The sound ports $2140-$2143 of the system banks read the copy the
// run driver keeps; an address that maps nowhere leaves the local alone.
int QvVmPortPeekOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (!c->wram || (op != 0x48 && op != 0x49)) return 0;
  QvWram* w = c->wram;
  const uint8_t b1 = Operand(c, 1), b2 = Operand(c, 2), b3 = Operand(c, 3), b4 = Operand(c, 4);
  QvWramWrite8(w, 0x7E01CD, b1);
  QvWramWrite8(w, 0x7E01CE, b2);
  QvWramWrite8(w, 0x7E01CF, b3);
  QvWramWrite16(w, 0x7E01D9, (uint32_t(c->at) + 4) & 0xFFFF);
  const bool word = op == 0x49;
  const uint32_t addr = uint32_t(b1) | uint32_t(b2) << 8 | uint32_t(b3) << 16;
  const bool system = b3 < 0x40 || (b3 >= 0x80 && b3 <= 0xBF);
  const uint32_t local = Local(b4);
  if (system && (addr & 0xFFFF) >= 0x2140 && (addr & 0xFFFF) <= 0x2143) {
    const uint8_t* ports = QvVmPortStateGet()->soundPorts;
    QvWramWrite8(w, local, ports[b1 & 3]);
    if (word) QvWramWrite8(w, local + 1, ports[(b1 + 1) & 3]);
    return Claim(c, out, 5);
  }
  const int32_t at = QvFieldLongAddr(b3, addr);
  if (at < 0) return Claim(c, out, 5);
  QvWramWrite8(w, local, QvWramRead8(w, kQvWramBase + uint32_t(at)));
  if (word) {
    const uint32_t next = (addr + 1) & 0xFFFFFF;
    const int32_t at1 = QvFieldLongAddr(next >> 16, next);
    QvWramWrite8(w, local + 1, at1 >= 0 ? QvWramRead8(w, kQvWramBase + uint32_t(at1)) : 0);
  }
  return Claim(c, out, 5);
}

// $4F (C0/68A5) L(b2) := b1, $5A (C0/6A12) the story byte := b1, $65/$66
// (C0/6B76, C0/6BA4) set or clear bit b1 AND 7 of G(b2 + 256 x b1 bit 7);
// the same in both phases.
static void VarsOp(QvWram* w, const uint8_t* code, int32_t at) {
  const uint8_t op = code[at], b1 = code[at + 1];
  switch (op) {
    case 0x4F:
      QvWramWrite8(w, Local(code[at + 2]), b1);
      break;
    case 0x5A:
      QvWramWrite8(w, 0x7F0000, b1);
      break;
    default: {
      const uint32_t addr = 0x7F0000 + code[at + 2] + (b1 & 0x80 ? 0x100u : 0u);
      const uint8_t bit = uint8_t(1u << (b1 & 7)), v = QvWramRead8(w, addr);
      QvWramWrite8(w, addr, op == 0x65 ? v | bit : v & uint8_t(~bit));
      break;
    }
  }
}

static bool VarsOwned(const QvFieldState* s, int n, int32_t at, int32_t len) {
  if (!s || !s->wram || !s->code || n < 0 || n >= s->objectCount) return false;
  if (at < 0 || len < 2 || int64_t(at) + len > s->codeLen) return false;
  const uint8_t op = s->code[at];
  return op == 0x4F || op == 0x5A || op == 0x65 || op == 0x66;
}

int QvVmOpVarsRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  if (!VarsOwned(s, n, at, len)) return kQvVmUnrouted;
  VarsOp(s->wram, s->code, at);
  s->vm[n].ip = at + len;
  return kQvVmGoOn;
}

int QvVmOpVarsInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  if (!next || !VarsOwned(s, n, at, len)) return 0;
  VarsOp(s->wram, s->code, at);
  *next = at + len;
  return 1;
}

// C0/6846: the b5:b4 - 2 bytes after the op's six to the console address
// b3:b2:b1, one by one (the address carrying into the next bank); bytes that
// map nowhere are dropped.
int QvVmOpBlobCopyRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  if (!s || !s->wram || !s->code || n < 0 || n >= s->objectCount) return kQvVmUnrouted;
  if (at < 0 || int64_t(at) + len > s->codeLen || s->code[at] != 0x4E) return kQvVmUnrouted;
  const QvVmPortCall call = QvVmPortCallMake(s, n, at);
  const uint32_t addr = QvVmLongOperand(s->wram, &call, call.at);
  const int32_t count = int32_t(QvVmPortByte(&call, call.at + 4u) | QvVmPortByte(&call, call.at + 5u) << 8) - 2;
  for (int32_t i = 0; i < count; i++) {
    QvVmLongWrite(s->wram, addr + uint32_t(i), QvVmPortByte(&call, call.at + 6u + uint32_t(i)), 0);
  }
  s->vm[n].ip = at + len;
  return kQvVmGoOn;
}
