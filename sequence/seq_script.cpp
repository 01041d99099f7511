/*
 * Runs a task's byte code for one frame and searches the slot lists that the byte code changes.
 * The script pointer is read from the record at the start, moves in a local while ops run, and is
 * stored again when the run yields, ends or uses up its steps. Ops below $80 work on variables,
 * $80-$9F are loops, and from $A0 on the low four bits alone choose the action.
 */
#include "sequence/seq_script.h"

#include <cstdio>

#include "field/wram.h"
#include "sequence/pic_state.h"
#include "sequence/seq_host.h"

namespace {

constexpr uint32_t kBank = 0x7E0000;
constexpr uint16_t kTaskSlots = 0x0920;
constexpr uint16_t kHookSlots = 0x0940;
constexpr int32_t kSearchWords = 2048;

// Script bytes and operand words come from the work RAM's 128 KB.
uint8_t Byte(const QvWram* w, uint32_t a) { return QvWramRead8(w, kBank + (a & 0x1FFFF)); }
uint16_t Word(const QvWram* w, uint32_t a) { return uint16_t(Byte(w, a) | Byte(w, a + 1) << 8); }
void PutWord(QvWram* w, uint32_t a, uint16_t v) {
  QvWramWrite8(w, kBank + (a & 0x1FFFF), v & 0xFF);
  QvWramWrite8(w, kBank + ((a + 1) & 0x1FFFF), v >> 8);
}

// Changes the first match only, and writes nothing when no word matches. An add does not look for
// the routine first, so one added twice holds two slots and needs two kills.
void Replace(QvWram* w, uint16_t first, uint16_t from, uint16_t to) {
  for (int32_t k = 0; k < kSearchWords; k++) {
    const uint32_t a = first + 2u * uint32_t(k);
    if (Word(w, a) == from) {
      PutWord(w, a, to);
      return;
    }
  }
}

}  // namespace

void QvSeqTaskAdd(QvWram* w, uint16_t routine) { Replace(w, kTaskSlots, 0, routine); }
void QvSeqTaskKill(QvWram* w, uint16_t routine) { Replace(w, kTaskSlots, routine, 0); }
void QvSeqHookAdd(QvWram* w, uint16_t routine) { Replace(w, kHookSlots, 0, routine); }
void QvSeqHookKill(QvWram* w, uint16_t routine) { Replace(w, kHookSlots, routine, 0); }

// One frame of a task record's script.
int QvSeqScriptRun(QvWram* w, uint16_t r, QvSeqHost* host, QvSeqNativeFn native) {
  if (!w) return 0;
  const uint32_t ptrAt = uint32_t(r) + kQvSeqScriptPointer;
  const uint32_t lastAt = uint32_t(r) + kQvSeqScriptLast;
  uint16_t p = Word(w, ptrAt);
  for (int32_t step = 0; step < kQvSeqScriptSteps; step++) {
    const uint16_t opWord = Word(w, p);
    const uint8_t op = opWord & 0xFF;
    const uint16_t at = p;
    const uint16_t e = uint16_t(p + 1);
    if (op < 0x80) {
      const uint32_t v = uint32_t(r) + 2u * (op & 15);
      PutWord(w, lastAt, uint16_t(v));
      // Bit 5 picks the operand, bits 4 and 6 pick set or add: $03 sets variable 3 to the next
      // word, $13 adds that word, $23 copies another variable and $33 adds it.
      const int byteOperand = (op & 0x20) != 0;
      if (!byteOperand) {
        const uint16_t n = Word(w, e);
        PutWord(w, v, (op & 0x70) == 0 ? n : uint16_t(Word(w, v) + n));
        p = uint16_t(e + 2);
      } else {
        const uint16_t src = Word(w, uint32_t(r) + (Byte(w, e) & 0x1E));
        PutWord(w, v, (op & 0x50) == 0 ? src : uint16_t(Word(w, v) + src));
        p = uint16_t(e + 1);
      }
      continue;
    }
    PutWord(w, lastAt, opWord);
    if (op < 0xA0) {
      const uint32_t counter = uint32_t(r) + kQvSeqScriptCounters + 2u * (op & 15);
      const uint16_t count = Word(w, e);
      const uint16_t c = Word(w, counter);
      // A count of 3 jumps while the counter is 0, 1 and 2, then clears it and falls through,
      // ready for the next use. The test for 0 makes a count of 0 jump once.
      if (c == 0 || int16_t(uint16_t(c - count)) < 0) {
        PutWord(w, counter, uint16_t(c + 1));
        p = Word(w, e + 2);
      } else {
        PutWord(w, counter, 0);
        p = uint16_t(e + 4);
      }
      if (op >= 0x90) {
        PutWord(w, ptrAt, p);
        return 0;
      }
      continue;
    }
    const uint16_t a = Word(w, e);
    switch (op & 15) {
      case 0: {
        PutWord(w, 0x00F0, a);
        // The routine finds the pointer on the operand and may replace it; one that stores T makes
        // the script go on at T + 2.
        PutWord(w, ptrAt, e);
        if (!native || native(w, r, a, host) < 0) {
          fprintf(stderr, "seqscript: call $%04X is not ported\n", unsigned(a));
          return -1;
        }
        p = uint16_t(Word(w, ptrAt) + 2);
        break;
      }
      case 1:
        QvWramWrite8(w, kBank + (a & 0x1FFF), Byte(w, e + 2));
        p = uint16_t(e + 3);
        break;
      case 2:
        PutWord(w, a & 0x1FFF, Word(w, e + 2));
        p = uint16_t(e + 4);
        break;
      case 3:
        // There is one return word, so a second call, or a loop on counter 7, before the return
        // loses this address.
        PutWord(w, uint32_t(r) + kQvSeqScriptReturn, uint16_t(e + 2));
        p = a;
        break;
      case 4:
        p = Word(w, uint32_t(r) + kQvSeqScriptReturn);
        break;
      case 5: {
        // The sound driver's answer on port 2; without a port read the
        // script waits for ever.
        const int8_t need = int8_t(Byte(w, e));
        const int ready = host && host->portRead &&
                          int8_t(uint8_t((host->portRead(w, 2) & 0x0F) - uint8_t(need))) >= 0;
        // When 3 is needed, an answer of 2 waits and 4 goes on. The pointer stays on the op, so
        // the next frame asks again.
        if (!ready) {
          PutWord(w, ptrAt, at);
          return 0;
        }
        p = uint16_t(e + 1);
        break;
      }
      case 6:
        PutWord(w, 0x1E00, a);
        PutWord(w, 0x1E02, Word(w, e + 2));
        p = uint16_t(e + 4);
        if (!Byte(w, 0x0388) && host && host->post) host->post(w);
        break;
      case 7:
        QvSeqHookKill(w, a);
        p = uint16_t(e + 2);
        break;
      case 8:
        QvSeqHookAdd(w, a);
        p = uint16_t(e + 2);
        break;
      case 9:
        QvSeqTaskKill(w, a);
        p = uint16_t(e + 2);
        break;
      case 10:
        QvSeqTaskAdd(w, a);
        p = uint16_t(e + 2);
        break;
      case 11: {
        const uint8_t value = Byte(w, e);
        const uint16_t reg = uint16_t(0x2100 | Byte(w, e + 1));
        if (host && host->regObserver) host->regObserver(w, reg, value);
        if (host && host->pic) QvPicWriteReg(host->pic, reg, value, 0);
        p = uint16_t(e + 2);
        break;
      }
      case 12:
        PutWord(w, ptrAt, e);
        return 0;
      case 13:
        // Yields like op 12, but the next frame starts at a, whereas op 14 jumps there within the
        // same run.
        PutWord(w, ptrAt, a);
        return 0;
      case 14:
        p = a;
        break;
      default:
        // The end: the pointer stays on the op, so the script stays ended.
        PutWord(w, ptrAt, at);
        PutWord(w, 0x0000, 1);
        return 0;
    }
  }
  // A script that has not yielded within the step limit stops here and goes on from this op at the
  // next call, so an endless loop cannot hang the frame.
  PutWord(w, ptrAt, p);
  return 0;
}
