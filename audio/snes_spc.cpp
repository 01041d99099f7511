/*
 * Keeps the processor's state in one heap block and runs it step by step, wrapping the owner's
 * three callbacks in a bus that the shared instruction template calls.
 */
#include "audio/snes_spc.h"

#include <cstdlib>

#include "audio/snes_spc_exec.h"
#include "audio/state_buf.h"

QvSnesSpc* QvSnesSpcCreate(void* owner, QvSnesSpcRead read, QvSnesSpcWrite write, QvSnesSpcIdle idle) {
  // Zeroed memory leaves resetPending at 0 too, so a first step without QvSnesSpcReset would fetch
  // from address 0.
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
  // SP 0 is not the final value: the pending reset sequence lowers it three times, to $FD.
  s->a = s->x = s->y = s->sp = 0;
  s->pc = 0;
  s->c = s->z = s->v = s->n = s->i = s->h = s->p = s->b = 0;
}

void QvSnesSpcState(QvSnesSpc* s, QvStateBuf* b) {
  // The order of these calls fixes the saved layout.
  QvStateBufBools(b, &s->c, &s->z, &s->v, &s->n, &s->i, &s->h, &s->p, &s->b, &s->stopped, &s->resetPending,
                  static_cast<uint8_t*>(nullptr));
  QvStateBufBytes(b, &s->a, &s->x, &s->y, &s->sp, static_cast<uint8_t*>(nullptr));
  QvStateBufWords(b, &s->pc, static_cast<uint16_t*>(nullptr));
}

// The owner's three callbacks as the bus.
struct CallbackBus {
  QvSnesSpc* s;
  QV_SPC_INLINE uint8_t Read(uint16_t a) { return s->read(s->owner, a); }
  QV_SPC_INLINE void Write(uint16_t a, uint8_t v) { s->write(s->owner, a, v); }
  QV_SPC_INLINE void Idle(int waiting) { s->idle(s->owner, waiting); }
  QV_SPC_INLINE void Idles(int n) {
    for (int k = 0; k < n; ++k) s->idle(s->owner, 0);
  }
};

void QvSnesSpcStep(QvSnesSpc* s) {
  CallbackBus bus{s};
  QvSpcExec<CallbackBus>{s, bus}.Step();
}
