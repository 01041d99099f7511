/*
 * Carries the game's 8-bit carry as an explicit 0-or-1 value, so an addition can take the carry
 * left by the step before it. The star routines thread that carry through their generator draws,
 * and the star step also through its projections, so reordering the calls changes the values. The
 * rotation scales sines from the ROM through a multiply record at $0AF0-$0AF7, which each scaling
 * overwrites.
 */
#include "sequence/seq_maths.h"

#include "data/rom_view.h"
#include "field/wram.h"
#include "sequence/seq_bank.h"
#include "sequence/seq_host.h"

namespace {

// An 8-bit add with the carry, as ADC.
uint8_t Adc(uint8_t a, uint8_t b, int* carry) {
  const uint32_t s = uint32_t(a) + b + uint32_t(*carry);
  *carry = s > 0xFF;
  return uint8_t(s);
}

}  // namespace

uint8_t QvSeqRandom(QvWram* w, uint8_t a, int* carry, uint16_t x) {
  int c = *carry ? 1 : 0;
  uint8_t A = uint8_t(a << 1 | c);
  c = a >> 7;
  A = Adc(A, QvSeqAt(w, 0x0386), &c);
  QvSeqPut(w, 0x0386, A);
  A = Adc(A, uint8_t(x), &c);
  A = Adc(A, QvSeqAt(w, 0x0008), &c);
  c = A >= 0x21;
  A = Adc(A, QvSeqAt(w, 0x0351), &c);
  if (!c) {
    // With the carry clear this takes one off, and the carry stays clear only for A = 0, which
    // becomes $FF.
    c = A != 0;
    A = uint8_t(A - 1);
  }
  A = Adc(A, QvSeqAt(w, 0x0386), &c);
  A = Adc(A, QvSeqAt(w, 0x00F0), &c);
  A = Adc(uint8_t(A ^ QvSeqAt(w, 0x00F2)), QvSeqAt(w, 0x00F4), &c);
  if (!c) {
    c = A != 0;
    A = uint8_t(A - 1);
  }
  QvSeqPut(w, 0x0386, A);
  *carry = c;
  return A;
}

void QvSeqStarsInit(QvWram* w, uint8_t a, int carry) {
  uint16_t o = 0;
  for (int i = 0; i < 128; i++) {
    o = uint16_t(4 * i);
    const uint8_t x = QvSeqRandom(w, a, &carry, o);
    QvSeqPut(w, uint16_t(0x0C00 + o), x);
    const uint8_t y = QvSeqRandom(w, x, &carry, o);
    QvSeqPut(w, uint16_t(0x0C01 + o), y);
    a = QvSeqRandom(w, y, &carry, o) & 0x7F;
    QvSeqPut(w, uint16_t(0x0E00 + o), a);
  }
  // $00F2 is one of the generator's inputs, so later draws depend on the last offset, 508, left
  // here.
  QvSeqPutWord(w, 0x00F2, o);
}

void QvSeqStarsStep(QvWram* w, uint8_t a, int carry) {
  const int8_t speed = int8_t(QvSeqAt(w, 0x0B00));
  for (uint32_t o = QvSeqWord(w, 0x0011); o <= 508; o += 4) {
    const uint16_t so = uint16_t(o);
    const uint32_t s = uint32_t(carry) + uint8_t(speed) + QvSeqAt(w, uint16_t(0x0E00 + so));
    uint8_t A = uint8_t(s);
    int wraps;
    if (speed >= 0) {
      // Moving forward, a star at depth $7E with speed 2 reaches $80 and gets a new place at depth
      // 0; $FF is left out and becomes depth $7F.
      wraps = A >= 0x7F && A <= 0xFE;
      carry = A >= 0x7F;
    } else {
      wraps = (A & 0x80) != 0;
      carry = s > 0xFF;
    }
    if (wraps) {
      const uint8_t x = QvSeqRandom(w, A, &carry, a);
      QvSeqPut(w, uint16_t(0x0C00 + so), x);
      QvSeqPut(w, uint16_t(0x0C01 + so), QvSeqRandom(w, x, &carry, a));
    }
    const uint8_t depth = A & 0x7F;
    QvSeqPut(w, uint16_t(0x0E00 + so), depth);
    // z runs from $80 to $FF, but depth $7F with the carry set gives 0, which QvSeqDivide answers
    // with $FFFF.
    const uint8_t z = Adc(depth, 0x80, &carry);
    QvSeqPut(w, 0x0044, z);
    const uint8_t x = Adc(QvSeqAt(w, uint16_t(0x0C00 + so)), QvSeqAt(w, 0x0B02), &carry);
    const uint8_t y = Adc(QvSeqAt(w, uint16_t(0x0C01 + so)), QvSeqAt(w, 0x0B04), &carry);
    const uint8_t size = (z >> 3) & 15;
    QvSeqPut(w, uint16_t(0x0702 + so), uint8_t(0x60 + size));
    QvSeqPut(w, uint16_t(0x0700 + so), QvSeqProject(x, z, 128, &carry));
    QvSeqPut(w, uint16_t(0x0703 + so), QvSeqAt(w, 0x582E) == 0x30 && size < 8 ? 50 : 2);
    QvSeqPut(w, uint16_t(0x0701 + so), QvSeqProject(y, z, 112, &carry));
    carry = 0;
  }
}

int16_t QvSeqSin(const QvSeqHost* host, uint16_t angle) {
  if (!host) return 0;
  const int16_t m = QvRomByte(host->rom, host->romSize, 0xF900 + (angle & 0x3FF));
  return angle & 0x200 ? m : int16_t(-m);
}

void QvSeqMultiply(QvWram* w, uint16_t r) {
  const uint32_t product = uint32_t(QvSeqWord(w, uint16_t(r + 0xF0))) * QvSeqWord(w, uint16_t(r + 0xF2));
  QvSeqPutWord(w, uint16_t(r + 0xF4), uint16_t(product));
  QvSeqPutWord(w, uint16_t(r + 0xF6), uint16_t(product >> 16));
}

int16_t QvSeqScale(QvWram* w, int16_t v) {
  const uint16_t magnitude = uint16_t(v < 0 ? -int32_t(v) : v);
  QvSeqPutWord(w, 0x0AF0, magnitude);
  QvSeqPutWord(w, 0x0AF2, QvSeqWord(w, 0x0A00));
  QvSeqMultiply(w, 0x0A00);
  // The word at $0AF5 straddles the two product words and so drops the low 8 bits: -100 with a
  // scale of $0080 gives 12800 / 256 = 50, then -50.
  const uint16_t mid = QvSeqWord(w, 0x0AF5);
  return int16_t(v < 0 ? uint16_t(-mid) : mid);
}

void QvSeqRotation(QvWram* w, const QvSeqHost* host) {
  const uint16_t angle = QvSeqWord(w, 0x0A0A);
  // A turn is 1024 steps, so 256 more is a quarter turn and gives the cosine.
  const int16_t c = QvSeqScale(w, QvSeqSin(host, uint16_t(angle + 256)));
  const int16_t s = QvSeqScale(w, QvSeqSin(host, angle));
  QvSeqPutWord(w, 0x0A14, uint16_t(c));
  QvSeqPutWord(w, 0x0A1A, uint16_t(c));
  QvSeqPutWord(w, 0x0A16, uint16_t(s));
  QvSeqPutWord(w, 0x0A18, uint16_t(-s));
}

uint16_t QvSeqDivide(uint32_t a, uint32_t b) { return b ? uint16_t(a / b) : 0xFFFF; }

uint8_t QvSeqProject(uint8_t c, uint8_t z, uint8_t centre, int* carry) {
  const int8_t sc = int8_t(c);
  const uint32_t magnitude = uint32_t(sc < 0 ? -int32_t(sc) : sc);
  // With the carry clear, c = 64 and z = 128 give a quotient of 128 and an offset of 64, so centre
  // 128 becomes 192, and 64 for c = -64.
  const int32_t off = (QvSeqDivide(magnitude * 256, z) / 2) & 0x7F;
  const int32_t sum = int32_t(centre) + (sc < 0 ? -off : off) + (*carry ? 1 : 0);
  *carry = sum > 0xFF;
  // A sum below zero wraps without a carry: 112 - 127 gives $F1.
  return uint8_t(sum);
}
