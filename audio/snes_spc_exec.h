// The SPC700's instructions over a bus the compiler sees: every bus cycle is
// one call of bus.Read, bus.Write or bus.Idle, in the chip's order (a run of
// internal cycles may be one call of bus.Idles). The
// processor's own entry (audio/snes_spc.cpp) gives it a bus of callbacks; the
// module's unwatched run (audio/snes_apu.cpp) gives it its memory map inline,
// so a cycle costs no call. Private to the audio folder.
#pragma once

#include <cstdint>

#include "audio/snes_spc.h"

#define QV_SPC_INLINE inline __attribute__((always_inline))

// Bus: uint8_t Read(uint16_t), void Write(uint16_t, uint8_t), void Idle(int
// waiting), and void Idles(int n), n ordinary internal cycles in a row.
template <class Bus>
struct QvSpcExec {
  QvSnesSpc* s;
  Bus& bus;

  // Every bus cycle is one call of the bus; the helpers below are the cycle kinds.

  // n: the next program byte.
  QV_SPC_INLINE uint8_t Fetch() { return bus.Read(s->pc++); }
  // p: the byte at PC, not consumed.
  QV_SPC_INLINE void Dummy() { (void)bus.Read(s->pc); }
  QV_SPC_INLINE void Idle() { bus.Idle(0); }
  QV_SPC_INLINE uint8_t Read(uint16_t a) { return bus.Read(a); }
  QV_SPC_INLINE void Write(uint16_t a, uint8_t v) { bus.Write(a, v); }

  QV_SPC_INLINE uint16_t Page() { return s->p ? 0x0100 : 0x0000; }
  QV_SPC_INLINE uint16_t Dp(uint8_t byte) { return uint16_t(Page() | byte); }

  QV_SPC_INLINE void SetZn(uint8_t v) {
    s->z = v == 0;
    s->n = v >> 7;
  }

  // Pushes write first and decrement after; pulls increment first.
  QV_SPC_INLINE void Push(uint8_t v) {
    Write(uint16_t(0x0100 | s->sp), v);
    s->sp = uint8_t(s->sp - 1);
  }
  QV_SPC_INLINE uint8_t Pull() {
    s->sp = uint8_t(s->sp + 1);
    return Read(uint16_t(0x0100 | s->sp));
  }

  // ---- addressing forms: the cycles that form the operand address ----

  QV_SPC_INLINE uint16_t AddrDp() { return Dp(Fetch()); }
  QV_SPC_INLINE uint16_t AddrDpIndexed(uint8_t index) {
    uint8_t byte = Fetch();
    Idle();
    return Dp(uint8_t(byte + index));
  }
  QV_SPC_INLINE uint16_t AddrAbs() {
    uint16_t lo = Fetch();
    return uint16_t(lo | Fetch() << 8);
  }
  QV_SPC_INLINE uint16_t AddrAbsIndexed(uint8_t index) {
    uint16_t a = AddrAbs();
    Idle();
    return uint16_t(a + index);
  }
  // [dp+X]
  QV_SPC_INLINE uint16_t AddrIndexedIndirect() {
    uint8_t byte = uint8_t(Fetch() + s->x);
    Idle();
    uint16_t lo = Read(Dp(byte));
    return uint16_t(lo | Read(Dp(uint8_t(byte + 1))) << 8);
  }
  // [dp]+Y
  QV_SPC_INLINE uint16_t AddrIndirectIndexed() {
    uint8_t byte = Fetch();
    uint16_t lo = Read(Dp(byte));
    uint16_t w = uint16_t(lo | Read(Dp(uint8_t(byte + 1))) << 8);
    Idle();
    return uint16_t(w + s->y);
  }
  // (X)
  QV_SPC_INLINE uint16_t AddrX() {
    Dummy();
    return Dp(s->x);
  }

  // ---- ALU ----

  enum : uint8_t { kOr, kAnd, kEor, kCmp, kAdc, kSbc };

  // A + m + C; SBC passes the complement of m.
  QV_SPC_INLINE uint8_t Adc(uint8_t x, uint8_t y) {
    uint8_t carry = s->c;
    uint16_t r = uint16_t(x + y + carry);
    s->c = r > 0xFF;
    s->h = (x & 0x0F) + (y & 0x0F) + carry > 0x0F;
    s->v = (~(x ^ y) & (x ^ r) & 0x80) ? 1 : 0;
    SetZn(uint8_t(r));
    return uint8_t(r);
  }

  QV_SPC_INLINE void Compare(uint8_t x, uint8_t y) {
    int r = int(x) - int(y);
    s->c = r >= 0;
    SetZn(uint8_t(r));
  }

  // The result of x op y with its flags; CMP returns x unchanged.
  QV_SPC_INLINE uint8_t Alu(uint8_t op, uint8_t x, uint8_t y) {
    uint8_t r;
    switch (op) {
      case kOr: r = uint8_t(x | y); break;
      case kAnd: r = uint8_t(x & y); break;
      case kEor: r = uint8_t(x ^ y); break;
      case kCmp: Compare(x, y); return x;
      case kAdc: return Adc(x, y);
      default: return Adc(x, uint8_t(~y));
    }
    SetZn(r);
    return r;
  }

  QV_SPC_INLINE void AluA(uint8_t op, uint8_t m) { s->a = Alu(op, s->a, m); }

  // The memory forms (dp,dp; dp,#imm; (X),(Y)): m is the source value, a the
  // destination. CMP spends an idle cycle where the others write.
  QV_SPC_INLINE void AluMem(uint8_t op, uint16_t a, uint8_t m) {
    uint8_t d = Read(a);
    if (op == kCmp) {
      Compare(d, m);
      Idle();
    } else {
      Write(a, Alu(op, d, m));
    }
  }

  enum : uint8_t { kAsl, kRol, kLsr, kRor, kDec, kInc };

  QV_SPC_INLINE uint8_t Shift(uint8_t op, uint8_t v) {
    uint8_t carry;
    uint8_t r;
    switch (op) {
      case kAsl: carry = v >> 7; r = uint8_t(v << 1); break;
      case kRol: carry = v >> 7; r = uint8_t(v << 1 | s->c); break;
      case kLsr: carry = v & 1; r = uint8_t(v >> 1); break;
      case kRor: carry = v & 1; r = uint8_t(v >> 1 | s->c << 7); break;
      case kDec: r = uint8_t(v - 1); SetZn(r); return r;
      default: r = uint8_t(v + 1); SetZn(r); return r;
    }
    s->c = carry;
    SetZn(r);
    return r;
  }

  QV_SPC_INLINE void Rmw(uint8_t op, uint16_t a) { Write(a, Shift(op, Read(a))); }

  // Loads from memory set N and Z; stores read their destination once first.
  QV_SPC_INLINE uint8_t Load(uint16_t a) {
    uint8_t v = Read(a);
    SetZn(v);
    return v;
  }
  QV_SPC_INLINE void Store(uint16_t a, uint8_t v) {
    (void)Read(a);
    Write(a, v);
  }

  // A taken branch adds the offset to the address after the instruction.
  QV_SPC_INLINE void Branch(uint8_t rel, bool take) {
    if (!take) return;
    Idle();
    Idle();
    s->pc = uint16_t(s->pc + int8_t(rel));
  }

  // ---- word operations on a direct-page pair; the high byte wraps in the page ----

  static QV_SPC_INLINE uint16_t Hi(uint16_t lo) { return uint16_t((lo & 0xFF00) | uint8_t(lo + 1)); }

  QV_SPC_INLINE uint16_t Ya() { return uint16_t(s->y << 8 | s->a); }
  QV_SPC_INLINE void SetYa(uint16_t v) {
    s->a = uint8_t(v);
    s->y = uint8_t(v >> 8);
  }

  // YA + m + carry-in with the word flags (ADDW carries in 0, SUBW adds ~m + 1).
  QV_SPC_INLINE void AddWord(uint16_t m, uint8_t carry) {
    uint16_t ya = Ya();
    uint32_t r = uint32_t(ya) + m + carry;
    s->c = r > 0xFFFF;
    s->h = ((ya & 0x0FFF) + (m & 0x0FFF) + carry) > 0x0FFF;
    s->v = (~(ya ^ m) & (ya ^ r) & 0x8000) ? 1 : 0;
    s->z = uint16_t(r) == 0;
    s->n = (r >> 15) & 1;
    SetYa(uint16_t(r));
  }

  // ---- bit operations on mem.bit (13-bit address, 3-bit bit number) ----

  QV_SPC_INLINE uint16_t AddrBit(uint8_t* bit) {
    uint16_t operand = AddrAbs();
    *bit = uint8_t(operand >> 13);
    return uint16_t(operand & 0x1FFF);
  }

  // ---- calls ----

  QV_SPC_INLINE void PushPc() {
    Push(uint8_t(s->pc >> 8));
    Push(uint8_t(s->pc));
  }

  // The reset sequence: two reads at PC, three stack reads going down, an idle
  // cycle, then the vector at $FFFE. Nothing is written.
  QV_SPC_INLINE void ResetSequence() {
    s->resetPending = 0;
    Dummy();
    Dummy();
    for (int k = 0; k < 3; ++k) {
      (void)Read(uint16_t(0x0100 | s->sp));
      s->sp = uint8_t(s->sp - 1);
    }
    Idle();
    s->i = 0;
    uint16_t lo = Read(0xFFFE);
    s->pc = uint16_t(lo | Read(0xFFFF) << 8);
  }

  // The eight ALU forms of one operation on A, at base + $04..$08 and
  // base + $14..$17, and its three memory forms at base + $09, $18, $19.
  #define QV_SPC_ALU(base, op)                                                    \
    case base + 0x04: AluA(op, Read(AddrDp())); break;                     \
    case base + 0x05: AluA(op, Read(AddrAbs())); break;                    \
    case base + 0x06: AluA(op, Read(AddrX())); break;                      \
    case base + 0x07: AluA(op, Read(AddrIndexedIndirect())); break;        \
    case base + 0x08: AluA(op, Fetch()); break;                               \
    case base + 0x14: AluA(op, Read(AddrDpIndexed(s->x))); break;        \
    case base + 0x15: AluA(op, Read(AddrAbsIndexed(s->x))); break;       \
    case base + 0x16: AluA(op, Read(AddrAbsIndexed(s->y))); break;       \
    case base + 0x17: AluA(op, Read(AddrIndirectIndexed())); break;        \
    case base + 0x09: {                                                           \
      uint8_t m = Read(AddrDp());                                             \
      AluMem(op, AddrDp(), m);                                                \
      break;                                                                      \
    }                                                                             \
    case base + 0x18: {                                                           \
      uint8_t m = Fetch();                                                       \
      AluMem(op, AddrDp(), m);                                                \
      break;                                                                      \
    }                                                                             \
    case base + 0x19: {                                                           \
      Dummy();                                                                   \
      uint8_t m = Read(Dp(s->y));                                           \
      AluMem(op, Dp(s->x), m);                                              \
      break;                                                                      \
    }

  // The shifts and INC/DEC: dp, !abs, dp+X and the register form.
  #define QV_SPC_RMW(base, op, reg)                                        \
    case base + 0x0B: Rmw(op, AddrDp()); break;                        \
    case base + 0x0C: Rmw(op, AddrAbs()); break;                       \
    case base + 0x1B: Rmw(op, AddrDpIndexed(s->x)); break;           \
    case base + 0x1C: Dummy(); s->reg = Shift(op, s->reg); break;

  #define QV_SPC_EIGHT(base, ...) \
    case base + 0x00: { enum { k = 0 }; __VA_ARGS__; break; } \
    case base + 0x20: { enum { k = 1 }; __VA_ARGS__; break; } \
    case base + 0x40: { enum { k = 2 }; __VA_ARGS__; break; } \
    case base + 0x60: { enum { k = 3 }; __VA_ARGS__; break; } \
    case base + 0x80: { enum { k = 4 }; __VA_ARGS__; break; } \
    case base + 0xA0: { enum { k = 5 }; __VA_ARGS__; break; } \
    case base + 0xC0: { enum { k = 6 }; __VA_ARGS__; break; } \
    case base + 0xE0: { enum { k = 7 }; __VA_ARGS__; break; }

  QV_SPC_INLINE void Execute(uint8_t op) {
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
        Dummy();
        Idle();
        PushPc();
        Idle();
        uint16_t v = uint16_t(0xFFDE - 2 * (op >> 4));
        uint16_t lo = Read(v);
        s->pc = uint16_t(lo | Read(uint16_t(v + 1)) << 8);
        break;
      }

      // SET1 / CLR1 dp.bit
      QV_SPC_EIGHT(0x02, { uint16_t a = AddrDp(); Write(a, uint8_t(Read(a) | 1 << k)); })
      QV_SPC_EIGHT(0x12, { uint16_t a = AddrDp(); Write(a, uint8_t(Read(a) & ~(1 << k))); })

      // BBS / BBC dp.bit,rel
      QV_SPC_EIGHT(0x03, {
        uint16_t a = AddrDp();
        uint8_t m = Read(a);
        Idle();
        uint8_t rel = Fetch();
        Branch(rel, (m >> k) & 1);
      })
      QV_SPC_EIGHT(0x13, {
        uint16_t a = AddrDp();
        uint8_t m = Read(a);
        Idle();
        uint8_t rel = Fetch();
        Branch(rel, !((m >> k) & 1));
      })

      // Conditional branches and BRA.
      case 0x10: Branch(Fetch(), !s->n); break;
      case 0x30: Branch(Fetch(), s->n); break;
      case 0x50: Branch(Fetch(), !s->v); break;
      case 0x70: Branch(Fetch(), s->v); break;
      case 0x90: Branch(Fetch(), !s->c); break;
      case 0xB0: Branch(Fetch(), s->c); break;
      case 0xD0: Branch(Fetch(), !s->z); break;
      case 0xF0: Branch(Fetch(), s->z); break;
      case 0x2F: Branch(Fetch(), true); break;

      // Flag and one-cycle register instructions.
      case 0x00: Dummy(); break;                       // NOP
      case 0x20: Dummy(); s->p = 0; break;             // CLRP
      case 0x40: Dummy(); s->p = 1; break;             // SETP
      case 0x60: Dummy(); s->c = 0; break;             // CLRC
      case 0x80: Dummy(); s->c = 1; break;             // SETC
      case 0xE0: Dummy(); s->v = 0; s->h = 0; break;   // CLRV
      case 0xA0: Dummy(); Idle(); s->i = 1; break;    // EI
      case 0xC0: Dummy(); Idle(); s->i = 0; break;    // DI
      case 0xED: Dummy(); Idle(); s->c ^= 1; break;   // NOTC
      case 0x1D: Dummy(); s->x = Shift(kDec, s->x); break;
      case 0x3D: Dummy(); s->x = Shift(kInc, s->x); break;
      case 0xDC: Dummy(); s->y = Shift(kDec, s->y); break;
      case 0xFC: Dummy(); s->y = Shift(kInc, s->y); break;
      case 0x5D: Dummy(); s->x = s->a; SetZn(s->x); break;   // MOV X,A
      case 0x7D: Dummy(); s->a = s->x; SetZn(s->a); break;   // MOV A,X
      case 0xDD: Dummy(); s->a = s->y; SetZn(s->a); break;   // MOV A,Y
      case 0xFD: Dummy(); s->y = s->a; SetZn(s->y); break;   // MOV Y,A
      case 0x9D: Dummy(); s->x = s->sp; SetZn(s->x); break;  // MOV X,SP
      case 0xBD: Dummy(); s->sp = s->x; break;                  // MOV SP,X

      // OR1, AND1, EOR1, MOV1, NOT1 on mem.bit.
      case 0x0A: case 0x2A: {  // OR1 C,mem.bit / OR1 C,/mem.bit
        uint8_t bit;
        uint16_t a = AddrBit(&bit);
        uint8_t m = uint8_t((Read(a) >> bit) & 1);
        Idle();
        s->c |= op == 0x0A ? m : uint8_t(m ^ 1);
        break;
      }
      case 0x8A: {  // EOR1 C,mem.bit
        uint8_t bit;
        uint16_t a = AddrBit(&bit);
        uint8_t m = uint8_t((Read(a) >> bit) & 1);
        Idle();
        s->c ^= m;
        break;
      }
      case 0x4A: case 0x6A: {  // AND1 C,mem.bit / AND1 C,/mem.bit
        uint8_t bit;
        uint16_t a = AddrBit(&bit);
        uint8_t m = uint8_t((Read(a) >> bit) & 1);
        s->c &= op == 0x4A ? m : uint8_t(m ^ 1);
        break;
      }
      case 0xAA: {  // MOV1 C,mem.bit
        uint8_t bit;
        uint16_t a = AddrBit(&bit);
        s->c = uint8_t((Read(a) >> bit) & 1);
        break;
      }
      case 0xCA: {  // MOV1 mem.bit,C
        uint8_t bit;
        uint16_t a = AddrBit(&bit);
        uint8_t m = Read(a);
        Idle();
        Write(a, uint8_t((m & ~(1 << bit)) | s->c << bit));
        break;
      }
      case 0xEA: {  // NOT1 mem.bit
        uint8_t bit;
        uint16_t a = AddrBit(&bit);
        Write(a, uint8_t(Read(a) ^ 1 << bit));
        break;
      }

      // TSET1 / TCLR1 !abs: flags from A - m, then m OR A or m AND NOT A.
      case 0x0E: case 0x4E: {
        uint16_t a = AddrAbs();
        uint8_t m = Read(a);
        SetZn(uint8_t(s->a - m));
        (void)Read(a);
        Write(a, op == 0x0E ? uint8_t(m | s->a) : uint8_t(m & ~s->a));
        break;
      }

      // Stack.
      case 0x0D: Dummy(); Push(QvSnesSpcPsw(s)); Idle(); break;
      case 0x2D: Dummy(); Push(s->a); Idle(); break;
      case 0x4D: Dummy(); Push(s->x); Idle(); break;
      case 0x6D: Dummy(); Push(s->y); Idle(); break;
      case 0x8E: Dummy(); Idle(); QvSnesSpcSetPsw(s, Pull()); break;
      case 0xAE: Dummy(); Idle(); s->a = Pull(); break;
      case 0xCE: Dummy(); Idle(); s->x = Pull(); break;
      case 0xEE: Dummy(); Idle(); s->y = Pull(); break;

      // BRK: the return address and the status byte, then the vector at $FFDE.
      case 0x0F: {
        Dummy();
        PushPc();
        Push(QvSnesSpcPsw(s));
        Idle();
        uint16_t lo = Read(0xFFDE);
        s->pc = uint16_t(lo | Read(0xFFDF) << 8);
        s->i = 0;
        s->b = 1;
        break;
      }

      case 0x1F: {  // JMP [!abs+X]
        uint16_t t = AddrAbsIndexed(s->x);
        uint16_t lo = Read(t);
        s->pc = uint16_t(lo | Read(uint16_t(t + 1)) << 8);
        break;
      }
      case 0x5F: s->pc = AddrAbs(); break;  // JMP !abs

      case 0x3F: {  // CALL !abs
        uint16_t target = AddrAbs();
        Idle();
        PushPc();
        Idle();
        Idle();
        s->pc = target;
        break;
      }
      case 0x4F: {  // PCALL up
        uint8_t up = Fetch();
        Idle();
        PushPc();
        Idle();
        s->pc = uint16_t(0xFF00 | up);
        break;
      }
      case 0x6F: {  // RET
        Dummy();
        Idle();
        uint16_t lo = Pull();
        s->pc = uint16_t(lo | Pull() << 8);
        break;
      }
      case 0x7F: {  // RETI
        Dummy();
        Idle();
        QvSnesSpcSetPsw(s, Pull());
        uint16_t lo = Pull();
        s->pc = uint16_t(lo | Pull() << 8);
        break;
      }

      // CBNE and DBNZ leave the flags alone.
      case 0x2E: {  // CBNE dp,rel
        uint8_t m = Read(AddrDp());
        Idle();
        uint8_t rel = Fetch();
        Branch(rel, s->a != m);
        break;
      }
      case 0xDE: {  // CBNE dp+X,rel
        uint8_t m = Read(AddrDpIndexed(s->x));
        Idle();
        uint8_t rel = Fetch();
        Branch(rel, s->a != m);
        break;
      }
      case 0x6E: {  // DBNZ dp,rel: the byte is written before the decision
        uint16_t a = AddrDp();
        uint8_t m = uint8_t(Read(a) - 1);
        Write(a, m);
        uint8_t rel = Fetch();
        Branch(rel, m != 0);
        break;
      }
      case 0xFE: {  // DBNZ Y,rel
        Dummy();
        Idle();
        s->y = uint8_t(s->y - 1);
        uint8_t rel = Fetch();
        Branch(rel, s->y != 0);
        break;
      }

      // Word operations.
      case 0xBA: {  // MOVW YA,dp
        uint16_t lo = AddrDp();
        s->a = Read(lo);
        Idle();
        s->y = Read(Hi(lo));
        s->z = Ya() == 0;
        s->n = s->y >> 7;
        break;
      }
      case 0xDA: {  // MOVW dp,YA
        uint16_t lo = AddrDp();
        (void)Read(lo);
        Write(lo, s->a);
        Write(Hi(lo), s->y);
        break;
      }
      case 0x3A: case 0x1A: {  // INCW / DECW dp
        uint16_t lo = AddrDp();
        uint16_t w = uint16_t(Read(lo) + (op == 0x3A ? 1 : -1));
        Write(lo, uint8_t(w));
        w = uint16_t(w + (Read(Hi(lo)) << 8));
        Write(Hi(lo), uint8_t(w >> 8));
        s->z = w == 0;
        s->n = w >> 15;
        break;
      }
      case 0x7A: case 0x9A: {  // ADDW / SUBW YA,dp
        uint16_t lo = AddrDp();
        uint16_t m = Read(lo);
        Idle();
        m = uint16_t(m | Read(Hi(lo)) << 8);
        if (op == 0x7A) {
          AddWord(m, 0);
        } else {
          AddWord(uint16_t(~m), 1);
        }
        break;
      }
      case 0x5A: {  // CMPW YA,dp
        uint16_t lo = AddrDp();
        uint16_t m = Read(lo);
        m = uint16_t(m | Read(Hi(lo)) << 8);
        int32_t r = int32_t(Ya()) - int32_t(m);
        s->c = r >= 0;
        s->z = uint16_t(r) == 0;
        s->n = (uint16_t(r) >> 15) & 1;
        break;
      }

      // Loads.
      case 0xE4: s->a = Load(AddrDp()); break;
      case 0xE5: s->a = Load(AddrAbs()); break;
      case 0xE6: s->a = Load(AddrX()); break;
      case 0xE7: s->a = Load(AddrIndexedIndirect()); break;
      case 0xE8: s->a = Fetch(); SetZn(s->a); break;
      case 0xF4: s->a = Load(AddrDpIndexed(s->x)); break;
      case 0xF5: s->a = Load(AddrAbsIndexed(s->x)); break;
      case 0xF6: s->a = Load(AddrAbsIndexed(s->y)); break;
      case 0xF7: s->a = Load(AddrIndirectIndexed()); break;
      case 0xBF: {  // MOV A,(X)+
        Dummy();
        s->a = Load(Dp(s->x));
        Idle();
        s->x = uint8_t(s->x + 1);
        break;
      }
      case 0xCD: s->x = Fetch(); SetZn(s->x); break;
      case 0xF8: s->x = Load(AddrDp()); break;
      case 0xF9: s->x = Load(AddrDpIndexed(s->y)); break;
      case 0xE9: s->x = Load(AddrAbs()); break;
      case 0x8D: s->y = Fetch(); SetZn(s->y); break;
      case 0xEB: s->y = Load(AddrDp()); break;
      case 0xFB: s->y = Load(AddrDpIndexed(s->x)); break;
      case 0xEC: s->y = Load(AddrAbs()); break;

      // Stores.
      case 0xC4: Store(AddrDp(), s->a); break;
      case 0xC5: Store(AddrAbs(), s->a); break;
      case 0xC6: Store(AddrX(), s->a); break;
      case 0xC7: Store(AddrIndexedIndirect(), s->a); break;
      case 0xD4: Store(AddrDpIndexed(s->x), s->a); break;
      case 0xD5: Store(AddrAbsIndexed(s->x), s->a); break;
      case 0xD6: Store(AddrAbsIndexed(s->y), s->a); break;
      case 0xD7: Store(AddrIndirectIndexed(), s->a); break;
      case 0xAF: {  // MOV (X)+,A: no read of the destination
        Dummy();
        Idle();
        Write(Dp(s->x), s->a);
        s->x = uint8_t(s->x + 1);
        break;
      }
      case 0xD8: Store(AddrDp(), s->x); break;
      case 0xD9: Store(AddrDpIndexed(s->y), s->x); break;
      case 0xC9: Store(AddrAbs(), s->x); break;
      case 0xCB: Store(AddrDp(), s->y); break;
      case 0xDB: Store(AddrDpIndexed(s->x), s->y); break;
      case 0xCC: Store(AddrAbs(), s->y); break;
      case 0x8F: {  // MOV dp,#imm
        uint8_t m = Fetch();
        Store(AddrDp(), m);
        break;
      }
      case 0xFA: {  // MOV dp,dp: the destination is not read
        uint8_t m = Read(AddrDp());
        Write(AddrDp(), m);
        break;
      }

      // CMP X and CMP Y.
      case 0xC8: Compare(s->x, Fetch()); break;
      case 0x3E: Compare(s->x, Read(AddrDp())); break;
      case 0x1E: Compare(s->x, Read(AddrAbs())); break;
      case 0xAD: Compare(s->y, Fetch()); break;
      case 0x7E: Compare(s->y, Read(AddrDp())); break;
      case 0x5E: Compare(s->y, Read(AddrAbs())); break;

      // Arithmetic on A alone.
      case 0x9F: {  // XCN A
        Dummy();
        Idle();
        Idle();
        Idle();
        s->a = uint8_t(s->a >> 4 | s->a << 4);
        SetZn(s->a);
        break;
      }
      case 0xDF: {  // DAA
        Dummy();
        Idle();
        if (s->c || s->a > 0x99) {
          s->a = uint8_t(s->a + 0x60);
          s->c = 1;
        }
        if (s->h || (s->a & 0x0F) > 9) s->a = uint8_t(s->a + 6);
        SetZn(s->a);
        break;
      }
      case 0xBE: {  // DAS
        Dummy();
        Idle();
        if (!s->c || s->a > 0x99) {
          s->a = uint8_t(s->a - 0x60);
          s->c = 0;
        }
        if (!s->h || (s->a & 0x0F) > 9) s->a = uint8_t(s->a - 6);
        SetZn(s->a);
        break;
      }
      case 0xCF: {  // MUL YA
        Dummy();
        bus.Idles(7);
        SetYa(uint16_t(s->y * s->a));
        SetZn(s->y);
        break;
      }
      case 0x9E: {  // DIV YA,X: the chip's bit-serial division, also for X = 0
        Dummy();
        bus.Idles(10);
        s->h = (s->y & 0x0F) >= (s->x & 0x0F);
        uint32_t v = Ya();
        const uint32_t d = uint32_t(s->x) << 9;
        for (int k = 0; k < 9; ++k) {
          v = ((v << 1) & 0x1FFFF) | (v >> 16);
          if (v >= d) v ^= 1;
          if (v & 1) v = (v - d) & 0x1FFFF;
        }
        s->a = uint8_t(v);
        s->y = uint8_t(v >> 9);
        s->v = (v >> 8) & 1;
        SetZn(s->a);
        break;
      }

      case 0xEF: case 0xFF:  // SLEEP, STOP
        Dummy();
        Idle();
        s->stopped = 1;
        break;
    }
  }

  // The reset sequence when pending, else one stopped cycle when stopped, else
  // one whole instruction.
  QV_SPC_INLINE void Step() {
    if (__builtin_expect(s->resetPending, 0)) {
      ResetSequence();
      return;
    }
    if (__builtin_expect(s->stopped, 0)) {
      bus.Idle(1);
      return;
    }
    Execute(Fetch());
  }
};

#undef QV_SPC_ALU
#undef QV_SPC_RMW
#undef QV_SPC_EIGHT
