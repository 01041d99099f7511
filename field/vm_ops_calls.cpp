// Starting functions on objects: the call ops $02-$07 and the start rule
// that the host's talk, touch and call requests share.
#include <cstdio>
#include <cstring>

#include "field/vm_ops.h"
#include "field/wram.h"

static uint8_t Byte(const QvFieldState* s, uint32_t addr) { return QvWramRead8(s->wram, addr); }

void QvVmCall(QvFieldState* s, int n, int f, int level) {
  if (!s || n < 0 || n >= s->objectCount || f < 0 || f >= kQvVmFunctions || level < 0 || level >= kQvVmLevels) return;
  const uint32_t o2 = 2 * uint32_t(n);
  if (Byte(s, 0x7E1C01 + o2)) return;
  if ((s->mode[n] & 0x80) || s->objects[n].scriptOff) return;
  QvVmObject& v = s->vm[n];
  if (level == v.level) return;
  const int32_t start = QvVmFuncStart(s, n, f);
  if (v.ip >= 0) {
    if (v.level < level) {
      // More urgent work runs: the function waits for its level, once.
      if (v.savedIp[level] == 0) v.savedIp[level] = start;
      return;
    }
    if (v.level >= 0 && v.level < kQvVmLevels) v.savedIp[v.level] = QvVmObjResumePos(&v);
  }
  v.ip = start;
  v.level = level;
  QvWramWrite16(s->wram, 0x7E1180 + o2, (uint32_t(start) + s->tableSize) & 0xFFFF);
  QvVmMoveReset(s, n);
}

// C0/5FB6 and its kin leave the target's slot offset and level row here.
void QvVmCallScratch(QvFieldState* s, uint8_t op, int t, int level) {
  if (!s || t < 0 || t >= s->objectCount) return;
  const uint32_t t2 = 2 * uint32_t(t);
  if (Byte(s, 0x7E1C01 + t2)) return;
  if ((s->mode[t] & 0x80) || s->objects[t].scriptOff) return;
  const int tl = s->vm[t].level;
  if (level == tl) return;
  const bool plain = op == 0x02 || op == 0x05;
  if (!plain && level > tl) return;
  const int32_t d = int32_t(t2) + 128 * (level > tl ? level : tl);
  QvWramWrite8(s->wram, 0x7E01E1, uint32_t(d) & 0xFF);
  QvWramWrite8(s->wram, 0x7E01E2, (uint32_t(d) >> 8) & 0xFF);
  if (level > tl && QvWramRead16(s->wram, 0x7F0580 + uint32_t(d)) != 0) return;
  QvWramWrite8(s->wram, 0x7E01E3, (t2 * 16) & 0xFF);
  QvWramWrite8(s->wram, 0x7E01E4, (uint32_t(t) / 8) & 0x0F);
}

// The QV_SLOTTRACE lines: each distinct lookup once, at most 64 in a run.
namespace {
struct SlotTraceSeen {
  uint64_t keys[64];
  int32_t count;
};
}  // namespace
static SlotTraceSeen g_slotSeen{};

static bool TraceFirst(uint64_t key) {
  for (int i = 0; i < g_slotSeen.count; i++) {
    if (g_slotSeen.keys[i] == key) return false;
  }
  if (g_slotSeen.count >= 64) return false;
  g_slotSeen.keys[g_slotSeen.count++] = key;
  return true;
}

int32_t QvVmSlotTraceStateBlock(void* buffer, int save) {
  constexpr int32_t size = int32_t(sizeof g_slotSeen);
  if (!buffer) return size;
  if (save) memcpy(buffer, &g_slotSeen, sizeof g_slotSeen);
  else memcpy(&g_slotSeen, buffer, sizeof g_slotSeen);
  return size;
}

uint8_t QvVmSlotObject(QvFieldState* s, uint8_t op, uint8_t k) {
  if (!s) return 0x80;
  const uint32_t addr = 0x0197 + uint32_t(k);
  const uint8_t v = QvWramRead8(s->wram, 0x7E0000 + addr);
  if (QvVmTraceInit()->slotTrace && TraceFirst(uint64_t(1) << 62 | uint64_t(op) << 16 | uint64_t(k) << 8 | v)) {
    printf("slotop: op=%02X n=%02X -> $%04X=%02X obj=%d\n", op, k, unsigned(addr), v, v & 0x80 ? -1 : v >> 1);
  }
  return v;
}

void QvVmGateTrace(uint8_t op, uint8_t arg, int32_t ipFrom, int32_t ipTo, int carry) {
  if (!QvVmTraceInit()->slotTrace) return;
  const uint64_t key = uint64_t(2) << 62 | uint64_t(op) | uint64_t(arg) << 8 | uint64_t(uint16_t(ipFrom)) << 16 |
                       uint64_t(uint16_t(ipTo)) << 32 | uint64_t(carry ? 1 : 0) << 48;
  if (TraceFirst(key)) {
    printf("gateop: op=%02X arg=%02X ip %04X->%04X carry=%d\n", op, arg, unsigned(ipFrom) & 0xFFFF,
           unsigned(ipTo) & 0xFFFF, carry ? 1 : 0);
  }
}

// $02 call2, $03 call3, $04 callwait; $05-$07 the same on a party slot.
// Byte 1 names the target, byte 2 the level (high nibble) and function.
int QvVmOpCallRun(QvFieldState* s, int n, int32_t at, int32_t) {
  const uint8_t op = s->code[at], b1 = s->code[at + 1], b2 = s->code[at + 2];
  QvVmObject& v = s->vm[n];
  int t;
  if (op <= 0x04) {
    t = b1 >> 1;
  } else {
    const uint8_t slot = QvVmSlotObject(s, op, b1);
    if (slot & 0x80) {
      v.ip = at + 3;
      return kQvVmGoOn;
    }
    t = slot >> 1;
  }
  const int level = b2 >> 4, f = b2 & 0x0F;
  const bool waits = op == 0x04 || op == 0x07;
  if (waits && v.callTarget >= 0) {
    // Resumed at a call-and-wait whose call was made before the object was
    // interrupted: wait again, without calling a second time.
    v.callTarget = t;
    v.callLevel = level;
    v.callOpAt = at;
    v.ip = at + 3;
    if (QvVmTargetBusy(s, t, level)) return kQvVmYield;
    v.callTarget = -1;
    return kQvVmGoOn;
  }
  QvVmCallScratch(s, op, t, level);
  const bool valid = t >= 0 && t < s->objectCount;
  if (op != 0x02 && op != 0x05 && valid) {
    if (Byte(s, 0x7E1C01 + 2 * uint32_t(t))) {
      v.ip = at;
      return kQvVmYield;
    }
    if ((s->mode[t] & 0x80) || s->objects[t].scriptOff) {
      v.ip = at + 3;
      return kQvVmGoOn;
    }
    if (s->vm[t].level <= level) {
      v.ip = at;
      return kQvVmYield;
    }
  }
  v.ip = at + 3;
  QvVmCall(s, t, f, level);
  if (waits && valid) {
    v.callTarget = t;
    v.callLevel = level;
    v.callOpAt = at;
    return kQvVmYield;
  }
  return kQvVmGoOn;
}

// C0/6240, C0/624B: $08 makes the object refuse new functions, $09 lets it
// take them again.
int QvVmOpBusyRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  QvWramWrite8(s->wram, 0x7E1C01 + 2 * uint32_t(n), s->code[at] == 0x08 ? 1 : 0);
  s->vm[n].ip = at + len;
  return kQvVmGoOn;
}
