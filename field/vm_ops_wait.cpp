// The wait ops: $AD waits b1 frames, $B9, $BA, $BC and $BD 4, 8, 16 and 32.
#include "field/vm_ops.h"

// C0/2F96 and the fixed waits: the object stays on the op for N frames and
// goes on in the frame after; a wait of 0 goes on at once.
int QvVmOpWaitRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  const uint8_t op = s->code[at];
  int32_t frames = 32;
  switch (op) {
    case 0xAD: frames = s->code[at + 1]; break;
    case 0xB9: frames = 4; break;
    case 0xBA: frames = 8; break;
    case 0xBC: frames = 16; break;
    default: break;
  }
  QvVmObject& v = s->vm[n];
  if (v.pauseCount > frames) v.pauseCount = 0;
  if (v.pauseCount == frames) {
    v.ip = at + len;
    v.pauseCount = 0;
    return kQvVmGoOn;
  }
  v.pauseCount++;
  v.ip = at;
  return kQvVmYield;
}
