// The party-regroup run: object 0's function 1 stepped to its end in one go
// (C0/56C8 when a field state is made, C0/0206 after a battle's reload).
#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "field/vm.h"
#include "field/wram.h"

// Bounds a script that loops; at the limit the end reason stays "guard".
static constexpr int kSlot1StepLimit = 600;
// Each trace item takes 8 characters, so 62 ops fit; later ones still run but go unlisted.
static constexpr size_t kSlot1ListMax = 496;

// Ops that may leave the position unchanged without ending the run: the loop steps them again
// until they move on or the limit is hit.
static bool UnhonouredWait(uint8_t op) {
  return op == 0xAD || op == 0xB9 || op == 0xBA || op == 0xBC || op == 0xBD;
}

int QvFieldSlot1Run(QvFieldState* s, const char* label) {
  QvFieldEngine* e = QvFieldEngineGet();
  // Cleared before the early returns, so that a call which runs nothing cannot leave an earlier
  // run's result behind.
  e->slot1Cycles = -1;
  e->slot1Note = nullptr;
  if (!s || s->objectCount <= 0) return 0;
  const int32_t f1 = QvVmFuncStart(s, 0, 1);
  if (f1 < 0 || f1 >= s->codeLen) return 0;

  QvVmObject& v = s->vm[0];
  // The run borrows object 0's own script state; this copy puts it back afterwards, while other
  // effects of the steps stay.
  const QvVmObject saved = v;
  v.ip = f1;
  v.level = 0;
  v.callTarget = -1;
  v.requestIssued = 0;
  const int32_t nmisBefore = s->soundNmis;
  const bool rom = e->rom != nullptr;
  // The sum starts at 116, each op adds 204 plus its hook cost, and 90 closes it: three ops
  // costing 0 give 116 + 612 + 90 = 818.
  int64_t sum = 116;
  const char* note = nullptr;
  char list[kSlot1ListMax + 1] = "";
  size_t used = 0;
  const char* end = "guard";
  int32_t stopAt = v.ip;
  for (int steps = 0; steps < kSlot1StepLimit; steps++) {
    const int32_t at = v.ip;
    stopAt = at;
    if (at < 0 || at >= s->codeLen) {
      end = "off";
      break;
    }
    const uint8_t op = s->code[at];
    if (op == 0x00) {
      end = "end";
      break;
    }
    QvVmOpCostCount(s, at, 0);
    if (rom) {
      int64_t cycles = 0;
      if (e->hooks.eventOpCost) {
        cycles = e->hooks.eventOpCost(e->hooks.user, e->rom, e->romLen, s->wram, s->code, s->codeLen, at, 0, &note);
      }
      sum += cycles + 204;
    }
    char item[16];
    const int k = snprintf(item, sizeof item, " %02X@%04X", op, unsigned(at) & 0xFFFF);
    if (k > 0 && used + size_t(k) <= kSlot1ListMax) {
      memcpy(list + used, item, size_t(k) + 1);
      used += size_t(k);
    }
    QvVmStep(s, 0);
    if (v.ip == at && !UnhonouredWait(op)) {
      end = "parked";
      break;
    }
    stopAt = v.ip;
  }
  // v refers to the live object, so these values must be read before the restore overwrites them.
  const int32_t newIp = v.ip, newLevel = v.level;
  const int32_t pause = v.pauseCount;
  v = saved;
  v.countdown = QvWramRead8(s->wram, 0x7E1001);
  v.pauseCount = pause;

  if (rom) {
    // A run cut short still stores its partial sum; the note marks it. Without a ROM the result
    // stays -1.
    e->slot1Cycles = sum + 90;
    e->slot1Note = strcmp(end, "end") == 0 ? note : "slot-1 run did not reach its terminator";
  }
  const int frames = s->soundNmis > nmisBefore ? s->soundNmis - nmisBefore : 0;
  static QvEnvSwitch trace{"QV_SLOT1TRACE"};
  if (QvEnvOn(&trace)) {
    printf("slot1: %s ops", label ? label : "");
    printf("%s %s@%04X obj0 @%04X p%d -> @%04X p%d\n", list, end, unsigned(stopAt) & 0xFFFF,
           unsigned(QvVmObjResumePos(&saved)) & 0xFFFF, saved.level, unsigned(newIp) & 0xFFFF, newLevel);
    if (frames > 0) printf("slot1: %s sound posts %d frame(s)\n", label ? label : "", frames);
  }
  return frames;
}

int64_t QvFieldSlot1Result(const char** note) {
  const QvFieldEngine* e = QvFieldEngineGet();
  if (note) *note = e->slot1Note;
  return e->slot1Cycles;
}
