// The reference sound processor's SPC700: instruction-level, with every bus
// cycle one call to one of its owner's three callbacks (read, write, idle).
// The owner gives a cycle its cost and the addresses their meaning; the
// processor holds no memory and no cycle counter.
#pragma once

#include <cstdint>

struct QvStateBuf;

using QvSnesSpcRead = uint8_t (*)(void* owner, uint16_t address);
using QvSnesSpcWrite = void (*)(void* owner, uint16_t address, uint8_t value);
// waiting is 0 for an ordinary internal cycle, 1 for a cycle spent stopped.
using QvSnesSpcIdle = void (*)(void* owner, int waiting);

struct QvSnesSpc {
  void* owner;
  QvSnesSpcRead read;
  QvSnesSpcWrite write;
  QvSnesSpcIdle idle;
  uint8_t a, x, y;
  uint8_t sp;  // the stack is $0100 + sp
  uint16_t pc;
  // Flags, one byte each, 0 or 1. p selects the direct page ($0000 / $0100).
  uint8_t c, z, v, n, i, h, p, b;
  uint8_t stopped;       // SLEEP and STOP; cleared only by a reset
  uint8_t resetPending;  // the next step runs the reset sequence
};

// The owner resets the processor before its first step.
QvSnesSpc* QvSnesSpcCreate(void* owner, QvSnesSpcRead read, QvSnesSpcWrite write, QvSnesSpcIdle idle);
void QvSnesSpcFree(QvSnesSpc* spc);
// Clears stopped and schedules the reset sequence; hard also clears the
// registers and every flag.
void QvSnesSpcReset(QvSnesSpc* spc, int hard);
// The reset sequence when pending, else one stopped cycle when stopped, else
// one whole instruction.
void QvSnesSpcStep(QvSnesSpc* spc);
// 16 bytes: the ten flags, A, X, Y, SP, then PC.
void QvSnesSpcState(QvSnesSpc* spc, QvStateBuf* b);

// The status byte of PUSH PSW and BRK: N V P B H I Z C from bit 7 down.
inline uint8_t QvSnesSpcPsw(const QvSnesSpc* s) {
  return uint8_t(s->n << 7 | s->v << 6 | s->p << 5 | s->b << 4 | s->h << 3 | s->i << 2 | s->z << 1 | s->c);
}
inline void QvSnesSpcSetPsw(QvSnesSpc* s, uint8_t psw) {
  s->n = (psw >> 7) & 1;
  s->v = (psw >> 6) & 1;
  s->p = (psw >> 5) & 1;
  s->b = (psw >> 4) & 1;
  s->h = (psw >> 3) & 1;
  s->i = (psw >> 2) & 1;
  s->z = (psw >> 1) & 1;
  s->c = psw & 1;
}
