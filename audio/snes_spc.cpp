#include "audio/snes_spc.h"

#include <cstdlib>

#include "audio/state_buf.h"

// Every bus cycle is one callback; the helpers below are the cycle kinds.

// n: the next program byte.
static inline uint8_t Fetch(QvSnesSpc* s) { return s->read(s->owner, s->pc++); }
// p: the byte at PC, not consumed.
static inline void Dummy(QvSnesSpc* s) { (void)s->read(s->owner, s->pc); }
static inline void Idle(QvSnesSpc* s) { s->idle(s->owner, 0); }
static inline uint8_t Read(QvSnesSpc* s, uint16_t a) { return s->read(s->owner, a); }
static inline void Write(QvSnesSpc* s, uint16_t a, uint8_t v) { s->write(s->owner, a, v); }

static inline uint16_t Page(const QvSnesSpc* s) { return s->p ? 0x0100 : 0x0000; }
static inline uint16_t Dp(const QvSnesSpc* s, uint8_t byte) { return uint16_t(Page(s) | byte); }

static inline void SetZn(QvSnesSpc* s, uint8_t v) {
  s->z = v == 0;
  s->n = v >> 7;
}

// Pushes write first and decrement after; pulls increment first.
static inline void Push(QvSnesSpc* s, uint8_t v) {
  Write(s, uint16_t(0x0100 | s->sp), v);
  s->sp = uint8_t(s->sp - 1);
}
static inline uint8_t Pull(QvSnesSpc* s) {
  s->sp = uint8_t(s->sp + 1);
  return Read(s, uint16_t(0x0100 | s->sp));
}

// ---- addressing forms: the cycles that form the operand address ----

static inline uint16_t AddrDp(QvSnesSpc* s) { return Dp(s, Fetch(s)); }
static inline uint16_t AddrDpIndexed(QvSnesSpc* s, uint8_t index) {
  uint8_t byte = Fetch(s);
  Idle(s);
  return Dp(s, uint8_t(byte + index));
}
static inline uint16_t AddrAbs(QvSnesSpc* s) {
  uint16_t lo = Fetch(s);
  return uint16_t(lo | Fetch(s) << 8);
}
static inline uint16_t AddrAbsIndexed(QvSnesSpc* s, uint8_t index) {
  uint16_t a = AddrAbs(s);
  Idle(s);
  return uint16_t(a + index);
}
// [dp+X]
static inline uint16_t AddrIndexedIndirect(QvSnesSpc* s) {
  uint8_t byte = uint8_t(Fetch(s) + s->x);
  Idle(s);
  uint16_t lo = Read(s, Dp(s, byte));
  return uint16_t(lo | Read(s, Dp(s, uint8_t(byte + 1))) << 8);
}
// [dp]+Y
static inline uint16_t AddrIndirectIndexed(QvSnesSpc* s) {
  uint8_t byte = Fetch(s);
  uint16_t lo = Read(s, Dp(s, byte));
  uint16_t w = uint16_t(lo | Read(s, Dp(s, uint8_t(byte + 1))) << 8);
  Idle(s);
  return uint16_t(w + s->y);
}
// (X)
static inline uint16_t AddrX(QvSnesSpc* s) {
  Dummy(s);
  return Dp(s, s->x);
}

// ---- ALU ----

enum : uint8_t { kOr, kAnd, kEor, kCmp, kAdc, kSbc };

// A + m + C; SBC passes the complement of m.
static inline uint8_t Adc(QvSnesSpc* s, uint8_t x, uint8_t y) {
  uint8_t carry = s->c;
  uint16_t r = uint16_t(x + y + carry);
  s->c = r > 0xFF;
  s->h = (x & 0x0F) + (y & 0x0F) + carry > 0x0F;
  s->v = (~(x ^ y) & (x ^ r) & 0x80) ? 1 : 0;
  SetZn(s, uint8_t(r));
  return uint8_t(r);
}

static inline void Compare(QvSnesSpc* s, uint8_t x, uint8_t y) {
  int r = int(x) - int(y);
  s->c = r >= 0;
  SetZn(s, uint8_t(r));
}

// The result of x op y with its flags; CMP returns x unchanged.
static inline uint8_t Alu(QvSnesSpc* s, uint8_t op, uint8_t x, uint8_t y) {
  uint8_t r;
  switch (op) {
    case kOr: r = uint8_t(x | y); break;
    case kAnd: r = uint8_t(x & y); break;
    case kEor: r = uint8_t(x ^ y); break;
    case kCmp: Compare(s, x, y); return x;
    case kAdc: return Adc(s, x, y);
    default: return Adc(s, x, uint8_t(~y));
  }
  SetZn(s, r);
  return r;
}

static inline void AluA(QvSnesSpc* s, uint8_t op, uint8_t m) { s->a = Alu(s, op, s->a, m); }

// The memory forms (dp,dp; dp,#imm; (X),(Y)): m is the source value, a the
// destination. CMP spends an idle cycle where the others write.
static inline void AluMem(QvSnesSpc* s, uint8_t op, uint16_t a, uint8_t m) {
  uint8_t d = Read(s, a);
  if (op == kCmp) {
    Compare(s, d, m);
    Idle(s);
  } else {
    Write(s, a, Alu(s, op, d, m));
  }
}

enum : uint8_t { kAsl, kRol, kLsr, kRor, kDec, kInc };

static inline uint8_t Shift(QvSnesSpc* s, uint8_t op, uint8_t v) {
  uint8_t carry;
  uint8_t r;
  switch (op) {
    case kAsl: carry = v >> 7; r = uint8_t(v << 1); break;
    case kRol: carry = v >> 7; r = uint8_t(v << 1 | s->c); break;
    case kLsr: carry = v & 1; r = uint8_t(v >> 1); break;
    case kRor: carry = v & 1; r = uint8_t(v >> 1 | s->c << 7); break;
    case kDec: r = uint8_t(v - 1); SetZn(s, r); return r;
    default: r = uint8_t(v + 1); SetZn(s, r); return r;
  }
  s->c = carry;
  SetZn(s, r);
  return r;
}

static inline void Rmw(QvSnesSpc* s, uint8_t op, uint16_t a) { Write(s, a, Shift(s, op, Read(s, a))); }

// Loads from memory set N and Z; stores read their destination once first.
static inline uint8_t Load(QvSnesSpc* s, uint16_t a) {
  uint8_t v = Read(s, a);
  SetZn(s, v);
  return v;
}
static inline void Store(QvSnesSpc* s, uint16_t a, uint8_t v) {
  (void)Read(s, a);
  Write(s, a, v);
}

// A taken branch adds the offset to the address after the instruction.
static inline void Branch(QvSnesSpc* s, uint8_t rel, bool take) {
  if (!take) return;
  Idle(s);
  Idle(s);
  s->pc = uint16_t(s->pc + int8_t(rel));
}

// ---- word operations on a direct-page pair; the high byte wraps in the page ----

static inline uint16_t Hi(uint16_t lo) { return uint16_t((lo & 0xFF00) | uint8_t(lo + 1)); }

static inline uint16_t Ya(const QvSnesSpc* s) { return uint16_t(s->y << 8 | s->a); }
static inline void SetYa(QvSnesSpc* s, uint16_t v) {
  s->a = uint8_t(v);
  s->y = uint8_t(v >> 8);
}

// YA + m + carry-in with the word flags (ADDW carries in 0, SUBW adds ~m + 1).
static inline void AddWord(QvSnesSpc* s, uint16_t m, uint8_t carry) {
  uint16_t ya = Ya(s);
  uint32_t r = uint32_t(ya) + m + carry;
  s->c = r > 0xFFFF;
  s->h = ((ya & 0x0FFF) + (m & 0x0FFF) + carry) > 0x0FFF;
  s->v = (~(ya ^ m) & (ya ^ r) & 0x8000) ? 1 : 0;
  s->z = uint16_t(r) == 0;
  s->n = (r >> 15) & 1;
  SetYa(s, uint16_t(r));
}

// ---- bit operations on mem.bit (13-bit address, 3-bit bit number) ----

static inline uint16_t AddrBit(QvSnesSpc* s, uint8_t* bit) {
  uint16_t operand = AddrAbs(s);
  *bit = uint8_t(operand >> 13);
  return uint16_t(operand & 0x1FFF);
}

// ---- calls ----

static inline void PushPc(QvSnesSpc* s) {
  Push(s, uint8_t(s->pc >> 8));
  Push(s, uint8_t(s->pc));
}

uint8_t QvSnesSpcPsw(const QvSnesSpc* s) {
  return uint8_t(s->n << 7 | s->v << 6 | s->p << 5 | s->b << 4 | s->h << 3 | s->i << 2 | s->z << 1 | s->c);
}

void QvSnesSpcSetPsw(QvSnesSpc* s, uint8_t psw) {
  s->n = (psw >> 7) & 1;
  s->v = (psw >> 6) & 1;
  s->p = (psw >> 5) & 1;
  s->b = (psw >> 4) & 1;
  s->h = (psw >> 3) & 1;
  s->i = (psw >> 2) & 1;
  s->z = (psw >> 1) & 1;
  s->c = psw & 1;
}

QvSnesSpc* QvSnesSpcCreate(void* owner, QvSnesSpcRead read, QvSnesSpcWrite write, QvSnesSpcIdle idle) {
  auto* s = static_cast<QvSnesSpc*>(calloc(1, sizeof(QvSnesSpc)));
  if (!s) return nullptr;
  s->owner = owner;
  s->read = read;
  s->write = write;
  s->idle = idle;
  return s;
}

void QvSnesSpcFree(QvSnesSpc* spc) { free(spc); }

void QvSnesSpcReset(QvSnesSpc* s, int hard) {
  s->stopped = 0;
  s->resetPending = 1;
  if (!hard) return;
  s->a = s->x = s->y = s->sp = 0;
  s->pc = 0;
  s->c = s->z = s->v = s->n = s->i = s->h = s->p = s->b = 0;
}

void QvSnesSpcState(QvSnesSpc* s, QvStateBuf* b) {
  QvStateBufBools(b, &s->c, &s->z, &s->v, &s->n, &s->i, &s->h, &s->p, &s->b, &s->stopped, &s->resetPending,
                  static_cast<uint8_t*>(nullptr));
  QvStateBufBytes(b, &s->a, &s->x, &s->y, &s->sp, static_cast<uint8_t*>(nullptr));
  QvStateBufWords(b, &s->pc, static_cast<uint16_t*>(nullptr));
}

// The reset sequence: two reads at PC, three stack reads going down, an idle
// cycle, then the vector at $FFFE. Nothing is written.
static void ResetSequence(QvSnesSpc* s) {
  s->resetPending = 0;
  Dummy(s);
  Dummy(s);
  for (int k = 0; k < 3; ++k) {
    (void)Read(s, uint16_t(0x0100 | s->sp));
    s->sp = uint8_t(s->sp - 1);
  }
  Idle(s);
  s->i = 0;
  uint16_t lo = Read(s, 0xFFFE);
  s->pc = uint16_t(lo | Read(s, 0xFFFF) << 8);
}

// The eight ALU forms of one operation on A, at base + $04..$08 and
// base + $14..$17, and its three memory forms at base + $09, $18, $19.
#define QV_SPC_ALU(base, op)                                                    \
  case base + 0x04: AluA(s, op, Read(s, AddrDp(s))); break;                     \
  case base + 0x05: AluA(s, op, Read(s, AddrAbs(s))); break;                    \
  case base + 0x06: AluA(s, op, Read(s, AddrX(s))); break;                      \
  case base + 0x07: AluA(s, op, Read(s, AddrIndexedIndirect(s))); break;        \
  case base + 0x08: AluA(s, op, Fetch(s)); break;                               \
  case base + 0x14: AluA(s, op, Read(s, AddrDpIndexed(s, s->x))); break;        \
  case base + 0x15: AluA(s, op, Read(s, AddrAbsIndexed(s, s->x))); break;       \
  case base + 0x16: AluA(s, op, Read(s, AddrAbsIndexed(s, s->y))); break;       \
  case base + 0x17: AluA(s, op, Read(s, AddrIndirectIndexed(s))); break;        \
  case base + 0x09: {                                                           \
    uint8_t m = Read(s, AddrDp(s));                                             \
    AluMem(s, op, AddrDp(s), m);                                                \
    break;                                                                      \
  }                                                                             \
  case base + 0x18: {                                                           \
    uint8_t m = Fetch(s);                                                       \
    AluMem(s, op, AddrDp(s), m);                                                \
    break;                                                                      \
  }                                                                             \
  case base + 0x19: {                                                           \
    Dummy(s);                                                                   \
    uint8_t m = Read(s, Dp(s, s->y));                                           \
    AluMem(s, op, Dp(s, s->x), m);                                              \
    break;                                                                      \
  }

// The shifts and INC/DEC: dp, !abs, dp+X and the register form.
#define QV_SPC_RMW(base, op, reg)                                        \
  case base + 0x0B: Rmw(s, op, AddrDp(s)); break;                        \
  case base + 0x0C: Rmw(s, op, AddrAbs(s)); break;                       \
  case base + 0x1B: Rmw(s, op, AddrDpIndexed(s, s->x)); break;           \
  case base + 0x1C: Dummy(s); s->reg = Shift(s, op, s->reg); break;

#define QV_SPC_EIGHT(base, ...) \
  case base + 0x00: { enum { k = 0 }; __VA_ARGS__; break; } \
  case base + 0x20: { enum { k = 1 }; __VA_ARGS__; break; } \
  case base + 0x40: { enum { k = 2 }; __VA_ARGS__; break; } \
  case base + 0x60: { enum { k = 3 }; __VA_ARGS__; break; } \
  case base + 0x80: { enum { k = 4 }; __VA_ARGS__; break; } \
  case base + 0xA0: { enum { k = 5 }; __VA_ARGS__; break; } \
  case base + 0xC0: { enum { k = 6 }; __VA_ARGS__; break; } \
  case base + 0xE0: { enum { k = 7 }; __VA_ARGS__; break; }

static void Execute(QvSnesSpc* s, uint8_t op) {
  switch (op) {
    QV_SPC_ALU(0x00, kOr)
    QV_SPC_ALU(0x20, kAnd)
    QV_SPC_ALU(0x40, kEor)
    QV_SPC_ALU(0x60, kCmp)
    QV_SPC_ALU(0x80, kAdc)
    QV_SPC_ALU(0xA0, kSbc)

    QV_SPC_RMW(0x00, kAsl, a)
    QV_SPC_RMW(0x20, kRol, a)
    QV_SPC_RMW(0x40, kLsr, a)
    QV_SPC_RMW(0x60, kRor, a)
    QV_SPC_RMW(0x80, kDec, a)
    QV_SPC_RMW(0xA0, kInc, a)

    // TCALL k: vector $FFDE - 2k.
    case 0x01: case 0x11: case 0x21: case 0x31: case 0x41: case 0x51: case 0x61: case 0x71:
    case 0x81: case 0x91: case 0xA1: case 0xB1: case 0xC1: case 0xD1: case 0xE1: case 0xF1: {
      Dummy(s);
      Idle(s);
      PushPc(s);
      Idle(s);
      uint16_t v = uint16_t(0xFFDE - 2 * (op >> 4));
      uint16_t lo = Read(s, v);
      s->pc = uint16_t(lo | Read(s, uint16_t(v + 1)) << 8);
      break;
    }

    // SET1 / CLR1 dp.bit
    QV_SPC_EIGHT(0x02, { uint16_t a = AddrDp(s); Write(s, a, uint8_t(Read(s, a) | 1 << k)); })
    QV_SPC_EIGHT(0x12, { uint16_t a = AddrDp(s); Write(s, a, uint8_t(Read(s, a) & ~(1 << k))); })

    // BBS / BBC dp.bit,rel
    QV_SPC_EIGHT(0x03, {
      uint16_t a = AddrDp(s);
      uint8_t m = Read(s, a);
      Idle(s);
      uint8_t rel = Fetch(s);
      Branch(s, rel, (m >> k) & 1);
    })
    QV_SPC_EIGHT(0x13, {
      uint16_t a = AddrDp(s);
      uint8_t m = Read(s, a);
      Idle(s);
      uint8_t rel = Fetch(s);
      Branch(s, rel, !((m >> k) & 1));
    })

    // Conditional branches and BRA.
    case 0x10: Branch(s, Fetch(s), !s->n); break;
    case 0x30: Branch(s, Fetch(s), s->n); break;
    case 0x50: Branch(s, Fetch(s), !s->v); break;
    case 0x70: Branch(s, Fetch(s), s->v); break;
    case 0x90: Branch(s, Fetch(s), !s->c); break;
    case 0xB0: Branch(s, Fetch(s), s->c); break;
    case 0xD0: Branch(s, Fetch(s), !s->z); break;
    case 0xF0: Branch(s, Fetch(s), s->z); break;
    case 0x2F: Branch(s, Fetch(s), true); break;

    // Flag and one-cycle register instructions.
    case 0x00: Dummy(s); break;                       // NOP
    case 0x20: Dummy(s); s->p = 0; break;             // CLRP
    case 0x40: Dummy(s); s->p = 1; break;             // SETP
    case 0x60: Dummy(s); s->c = 0; break;             // CLRC
    case 0x80: Dummy(s); s->c = 1; break;             // SETC
    case 0xE0: Dummy(s); s->v = 0; s->h = 0; break;   // CLRV
    case 0xA0: Dummy(s); Idle(s); s->i = 1; break;    // EI
    case 0xC0: Dummy(s); Idle(s); s->i = 0; break;    // DI
    case 0xED: Dummy(s); Idle(s); s->c ^= 1; break;   // NOTC
    case 0x1D: Dummy(s); s->x = Shift(s, kDec, s->x); break;
    case 0x3D: Dummy(s); s->x = Shift(s, kInc, s->x); break;
    case 0xDC: Dummy(s); s->y = Shift(s, kDec, s->y); break;
    case 0xFC: Dummy(s); s->y = Shift(s, kInc, s->y); break;
    case 0x5D: Dummy(s); s->x = s->a; SetZn(s, s->x); break;   // MOV X,A
    case 0x7D: Dummy(s); s->a = s->x; SetZn(s, s->a); break;   // MOV A,X
    case 0xDD: Dummy(s); s->a = s->y; SetZn(s, s->a); break;   // MOV A,Y
    case 0xFD: Dummy(s); s->y = s->a; SetZn(s, s->y); break;   // MOV Y,A
    case 0x9D: Dummy(s); s->x = s->sp; SetZn(s, s->x); break;  // MOV X,SP
    case 0xBD: Dummy(s); s->sp = s->x; break;                  // MOV SP,X

    // OR1, AND1, EOR1, MOV1, NOT1 on mem.bit.
    case 0x0A: case 0x2A: {  // OR1 C,mem.bit / OR1 C,/mem.bit
      uint8_t bit;
      uint16_t a = AddrBit(s, &bit);
      uint8_t m = uint8_t((Read(s, a) >> bit) & 1);
      Idle(s);
      s->c |= op == 0x0A ? m : uint8_t(m ^ 1);
      break;
    }
    case 0x8A: {  // EOR1 C,mem.bit
      uint8_t bit;
      uint16_t a = AddrBit(s, &bit);
      uint8_t m = uint8_t((Read(s, a) >> bit) & 1);
      Idle(s);
      s->c ^= m;
      break;
    }
    case 0x4A: case 0x6A: {  // AND1 C,mem.bit / AND1 C,/mem.bit
      uint8_t bit;
      uint16_t a = AddrBit(s, &bit);
      uint8_t m = uint8_t((Read(s, a) >> bit) & 1);
      s->c &= op == 0x4A ? m : uint8_t(m ^ 1);
      break;
    }
    case 0xAA: {  // MOV1 C,mem.bit
      uint8_t bit;
      uint16_t a = AddrBit(s, &bit);
      s->c = uint8_t((Read(s, a) >> bit) & 1);
      break;
    }
    case 0xCA: {  // MOV1 mem.bit,C
      uint8_t bit;
      uint16_t a = AddrBit(s, &bit);
      uint8_t m = Read(s, a);
      Idle(s);
      Write(s, a, uint8_t((m & ~(1 << bit)) | s->c << bit));
      break;
    }
    case 0xEA: {  // NOT1 mem.bit
      uint8_t bit;
      uint16_t a = AddrBit(s, &bit);
      Write(s, a, uint8_t(Read(s, a) ^ 1 << bit));
      break;
    }

    // TSET1 / TCLR1 !abs: flags from A - m, then m OR A or m AND NOT A.
    case 0x0E: case 0x4E: {
      uint16_t a = AddrAbs(s);
      uint8_t m = Read(s, a);
      SetZn(s, uint8_t(s->a - m));
      (void)Read(s, a);
      Write(s, a, op == 0x0E ? uint8_t(m | s->a) : uint8_t(m & ~s->a));
      break;
    }

    // Stack.
    case 0x0D: Dummy(s); Push(s, QvSnesSpcPsw(s)); Idle(s); break;
    case 0x2D: Dummy(s); Push(s, s->a); Idle(s); break;
    case 0x4D: Dummy(s); Push(s, s->x); Idle(s); break;
    case 0x6D: Dummy(s); Push(s, s->y); Idle(s); break;
    case 0x8E: Dummy(s); Idle(s); QvSnesSpcSetPsw(s, Pull(s)); break;
    case 0xAE: Dummy(s); Idle(s); s->a = Pull(s); break;
    case 0xCE: Dummy(s); Idle(s); s->x = Pull(s); break;
    case 0xEE: Dummy(s); Idle(s); s->y = Pull(s); break;

    // BRK: the return address and the status byte, then the vector at $FFDE.
    case 0x0F: {
      Dummy(s);
      PushPc(s);
      Push(s, QvSnesSpcPsw(s));
      Idle(s);
      uint16_t lo = Read(s, 0xFFDE);
      s->pc = uint16_t(lo | Read(s, 0xFFDF) << 8);
      s->i = 0;
      s->b = 1;
      break;
    }

    case 0x1F: {  // JMP [!abs+X]
      uint16_t t = AddrAbsIndexed(s, s->x);
      uint16_t lo = Read(s, t);
      s->pc = uint16_t(lo | Read(s, uint16_t(t + 1)) << 8);
      break;
    }
    case 0x5F: s->pc = AddrAbs(s); break;  // JMP !abs

    case 0x3F: {  // CALL !abs
      uint16_t target = AddrAbs(s);
      Idle(s);
      PushPc(s);
      Idle(s);
      Idle(s);
      s->pc = target;
      break;
    }
    case 0x4F: {  // PCALL up
      uint8_t up = Fetch(s);
      Idle(s);
      PushPc(s);
      Idle(s);
      s->pc = uint16_t(0xFF00 | up);
      break;
    }
    case 0x6F: {  // RET
      Dummy(s);
      Idle(s);
      uint16_t lo = Pull(s);
      s->pc = uint16_t(lo | Pull(s) << 8);
      break;
    }
    case 0x7F: {  // RETI
      Dummy(s);
      Idle(s);
      QvSnesSpcSetPsw(s, Pull(s));
      uint16_t lo = Pull(s);
      s->pc = uint16_t(lo | Pull(s) << 8);
      break;
    }

    // CBNE and DBNZ leave the flags alone.
    case 0x2E: {  // CBNE dp,rel
      uint8_t m = Read(s, AddrDp(s));
      Idle(s);
      uint8_t rel = Fetch(s);
      Branch(s, rel, s->a != m);
      break;
    }
    case 0xDE: {  // CBNE dp+X,rel
      uint8_t m = Read(s, AddrDpIndexed(s, s->x));
      Idle(s);
      uint8_t rel = Fetch(s);
      Branch(s, rel, s->a != m);
      break;
    }
    case 0x6E: {  // DBNZ dp,rel: the byte is written before the decision
      uint16_t a = AddrDp(s);
      uint8_t m = uint8_t(Read(s, a) - 1);
      Write(s, a, m);
      uint8_t rel = Fetch(s);
      Branch(s, rel, m != 0);
      break;
    }
    case 0xFE: {  // DBNZ Y,rel
      Dummy(s);
      Idle(s);
      s->y = uint8_t(s->y - 1);
      uint8_t rel = Fetch(s);
      Branch(s, rel, s->y != 0);
      break;
    }

    // Word operations.
    case 0xBA: {  // MOVW YA,dp
      uint16_t lo = AddrDp(s);
      s->a = Read(s, lo);
      Idle(s);
      s->y = Read(s, Hi(lo));
      s->z = Ya(s) == 0;
      s->n = s->y >> 7;
      break;
    }
    case 0xDA: {  // MOVW dp,YA
      uint16_t lo = AddrDp(s);
      (void)Read(s, lo);
      Write(s, lo, s->a);
      Write(s, Hi(lo), s->y);
      break;
    }
    case 0x3A: case 0x1A: {  // INCW / DECW dp
      uint16_t lo = AddrDp(s);
      uint16_t w = uint16_t(Read(s, lo) + (op == 0x3A ? 1 : -1));
      Write(s, lo, uint8_t(w));
      w = uint16_t(w + (Read(s, Hi(lo)) << 8));
      Write(s, Hi(lo), uint8_t(w >> 8));
      s->z = w == 0;
      s->n = w >> 15;
      break;
    }
    case 0x7A: case 0x9A: {  // ADDW / SUBW YA,dp
      uint16_t lo = AddrDp(s);
      uint16_t m = Read(s, lo);
      Idle(s);
      m = uint16_t(m | Read(s, Hi(lo)) << 8);
      if (op == 0x7A) {
        AddWord(s, m, 0);
      } else {
        AddWord(s, uint16_t(~m), 1);
      }
      break;
    }
    case 0x5A: {  // CMPW YA,dp
      uint16_t lo = AddrDp(s);
      uint16_t m = Read(s, lo);
      m = uint16_t(m | Read(s, Hi(lo)) << 8);
      int32_t r = int32_t(Ya(s)) - int32_t(m);
      s->c = r >= 0;
      s->z = uint16_t(r) == 0;
      s->n = (uint16_t(r) >> 15) & 1;
      break;
    }

    // Loads.
    case 0xE4: s->a = Load(s, AddrDp(s)); break;
    case 0xE5: s->a = Load(s, AddrAbs(s)); break;
    case 0xE6: s->a = Load(s, AddrX(s)); break;
    case 0xE7: s->a = Load(s, AddrIndexedIndirect(s)); break;
    case 0xE8: s->a = Fetch(s); SetZn(s, s->a); break;
    case 0xF4: s->a = Load(s, AddrDpIndexed(s, s->x)); break;
    case 0xF5: s->a = Load(s, AddrAbsIndexed(s, s->x)); break;
    case 0xF6: s->a = Load(s, AddrAbsIndexed(s, s->y)); break;
    case 0xF7: s->a = Load(s, AddrIndirectIndexed(s)); break;
    case 0xBF: {  // MOV A,(X)+
      Dummy(s);
      s->a = Load(s, Dp(s, s->x));
      Idle(s);
      s->x = uint8_t(s->x + 1);
      break;
    }
    case 0xCD: s->x = Fetch(s); SetZn(s, s->x); break;
    case 0xF8: s->x = Load(s, AddrDp(s)); break;
    case 0xF9: s->x = Load(s, AddrDpIndexed(s, s->y)); break;
    case 0xE9: s->x = Load(s, AddrAbs(s)); break;
    case 0x8D: s->y = Fetch(s); SetZn(s, s->y); break;
    case 0xEB: s->y = Load(s, AddrDp(s)); break;
    case 0xFB: s->y = Load(s, AddrDpIndexed(s, s->x)); break;
    case 0xEC: s->y = Load(s, AddrAbs(s)); break;

    // Stores.
    case 0xC4: Store(s, AddrDp(s), s->a); break;
    case 0xC5: Store(s, AddrAbs(s), s->a); break;
    case 0xC6: Store(s, AddrX(s), s->a); break;
    case 0xC7: Store(s, AddrIndexedIndirect(s), s->a); break;
    case 0xD4: Store(s, AddrDpIndexed(s, s->x), s->a); break;
    case 0xD5: Store(s, AddrAbsIndexed(s, s->x), s->a); break;
    case 0xD6: Store(s, AddrAbsIndexed(s, s->y), s->a); break;
    case 0xD7: Store(s, AddrIndirectIndexed(s), s->a); break;
    case 0xAF: {  // MOV (X)+,A: no read of the destination
      Dummy(s);
      Idle(s);
      Write(s, Dp(s, s->x), s->a);
      s->x = uint8_t(s->x + 1);
      break;
    }
    case 0xD8: Store(s, AddrDp(s), s->x); break;
    case 0xD9: Store(s, AddrDpIndexed(s, s->y), s->x); break;
    case 0xC9: Store(s, AddrAbs(s), s->x); break;
    case 0xCB: Store(s, AddrDp(s), s->y); break;
    case 0xDB: Store(s, AddrDpIndexed(s, s->x), s->y); break;
    case 0xCC: Store(s, AddrAbs(s), s->y); break;
    case 0x8F: {  // MOV dp,#imm
      uint8_t m = Fetch(s);
      Store(s, AddrDp(s), m);
      break;
    }
    case 0xFA: {  // MOV dp,dp: the destination is not read
      uint8_t m = Read(s, AddrDp(s));
      Write(s, AddrDp(s), m);
      break;
    }

    // CMP X and CMP Y.
    case 0xC8: Compare(s, s->x, Fetch(s)); break;
    case 0x3E: Compare(s, s->x, Read(s, AddrDp(s))); break;
    case 0x1E: Compare(s, s->x, Read(s, AddrAbs(s))); break;
    case 0xAD: Compare(s, s->y, Fetch(s)); break;
    case 0x7E: Compare(s, s->y, Read(s, AddrDp(s))); break;
    case 0x5E: Compare(s, s->y, Read(s, AddrAbs(s))); break;

    // Arithmetic on A alone.
    case 0x9F: {  // XCN A
      Dummy(s);
      Idle(s);
      Idle(s);
      Idle(s);
      s->a = uint8_t(s->a >> 4 | s->a << 4);
      SetZn(s, s->a);
      break;
    }
    case 0xDF: {  // DAA
      Dummy(s);
      Idle(s);
      if (s->c || s->a > 0x99) {
        s->a = uint8_t(s->a + 0x60);
        s->c = 1;
      }
      if (s->h || (s->a & 0x0F) > 9) s->a = uint8_t(s->a + 6);
      SetZn(s, s->a);
      break;
    }
    case 0xBE: {  // DAS
      Dummy(s);
      Idle(s);
      if (!s->c || s->a > 0x99) {
        s->a = uint8_t(s->a - 0x60);
        s->c = 0;
      }
      if (!s->h || (s->a & 0x0F) > 9) s->a = uint8_t(s->a - 6);
      SetZn(s, s->a);
      break;
    }
    case 0xCF: {  // MUL YA
      Dummy(s);
      for (int k = 0; k < 7; ++k) Idle(s);
      SetYa(s, uint16_t(s->y * s->a));
      SetZn(s, s->y);
      break;
    }
    case 0x9E: {  // DIV YA,X: the chip's bit-serial division, also for X = 0
      Dummy(s);
      for (int k = 0; k < 10; ++k) Idle(s);
      s->h = (s->y & 0x0F) >= (s->x & 0x0F);
      uint32_t v = Ya(s);
      const uint32_t d = uint32_t(s->x) << 9;
      for (int k = 0; k < 9; ++k) {
        v = ((v << 1) & 0x1FFFF) | (v >> 16);
        if (v >= d) v ^= 1;
        if (v & 1) v = (v - d) & 0x1FFFF;
      }
      s->a = uint8_t(v);
      s->y = uint8_t(v >> 9);
      s->v = (v >> 8) & 1;
      SetZn(s, s->a);
      break;
    }

    case 0xEF: case 0xFF:  // SLEEP, STOP
      Dummy(s);
      Idle(s);
      s->stopped = 1;
      break;
  }
}

void QvSnesSpcStep(QvSnesSpc* s) {
  if (s->resetPending) {
    ResetSequence(s);
    return;
  }
  if (s->stopped) {
    s->idle(s->owner, 1);
    return;
  }
  Execute(s, Fetch(s));
}
