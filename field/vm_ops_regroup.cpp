// The party regroup ops: $D9 sends the three party objects to three tiles
// through the built-in regroup scripts, $DA gathers party slots 1 and 2 with
// the regroup-return script; both wait for the members to arrive.
#include "field/vm_ops.h"
#include "field/wram.h"

// The follower trail starts again at its head.
void QvFieldTrailReset(QvWram* w, int object) {
  QvFieldTrailNote& note = QvFieldEngineGet()->trail;
  const uint32_t h = QvWramRead8(w, 0x7E01AB);
  if (!note.set) {
    note.set = 1;
    note.object = object;
    note.before[0] = QvWramRead8(w, 0x7E01AC);
    note.before[1] = QvWramRead8(w, 0x7E01AD);
    note.before[2] = QvWramRead8(w, 0x7F0C00 + h);
    note.before[3] = QvWramRead8(w, 0x7F0D00 + h);
    note.before[4] = QvWramRead8(w, 0x7F0F00 + h);
  }
  QvWramWrite8(w, 0x7E01AC, h);
  QvWramWrite8(w, 0x7E01AD, h);
  QvWramWrite8(w, 0x7F0C00 + h, 0);
  QvWramWrite8(w, 0x7F0D00 + h, 0);
  QvWramWrite8(w, 0x7F0F00 + h, 0);
}

// The object offset in party slot i: a word for slot 0, a byte for the others.
static uint32_t SlotOffset(const QvFieldState* s, int i) {
  return i == 0 ? QvWramRead16(s->wram, 0x7E0197) : QvWramRead8(s->wram, 0x7E0197 + 2 * uint32_t(i));
}

// The object a slot offset names, or -1.
static int SlotObject(const QvFieldState* s, uint32_t off) {
  if (off & 0x81) return -1;
  const uint32_t t = off / 2;
  return t < uint32_t(s->objectCount) ? int(t) : -1;
}

// A party object sent to a built-in script: its interrupted work is kept
// for when the script returns, its counters and movement start afresh.
void QvVmRegroupDispatch(QvFieldState* s, int t, int32_t at) {
  QvVmStartAt(s, t, at);
  QvVmSkipSet(s, t, 0);
  s->vm[t].pauseCount = 0;
  s->vm[t].requestIssued = 0;
  QvVmMoveReset(s, t);
  s->velX[t] = 0;
  s->velY[t] = 0;
  s->slideActive[t] = 0;
}

// C0/326C: the counter $7F:03FC starts at 1 (short by the missing members)
// and each regroup script adds one when its member arrives.
int QvVmOpScatter3Run(QvFieldState* s, int n, int32_t at, int32_t len) {
  QvWram* w = s->wram;
  const uint16_t counter = QvWramRead16(w, 0x7F03FC);
  if (counter == 0) {
    QvWramWrite8(w, 0x7E011F, 0);
    s->controlFlag = 0;
    for (int i = 0; i < 3; i++) {
      const uint32_t off = SlotOffset(s, i);
      if (i > 0 && (off & 0x80)) {
        QvWramWrite16(w, 0x7F03FC, uint32_t(4 - i));
        return kQvVmYield;
      }
      const int t = SlotObject(s, off);
      if (t < 0 || s->regroupAt < 0) continue;
      const int32_t start = s->regroupAt + 32 * i;
      QvVmRegroupDispatch(s, t, start);
      QvWramWrite16(w, 0x7E1180 + 2 * uint32_t(t), (uint32_t(start) + s->tableSize) & 0xFFFF);
      s->followerSnap[t] = 0;
      // The member's copy of the regroup script takes its tile.
      const uint8_t x = s->code[at + 1 + 2 * i], y = s->code[at + 2 + 2 * i];
      uint8_t* copy = s->script + kQvRegroupD9At + 32 * i;
      copy[8] = x & 0x7F;
      copy[9] = y & 0x7F;
      copy[11] = uint8_t((x >> 7) * 2 + (y >> 7));
    }
    QvWramWrite16(w, 0x7F03FC, 1);
    return kQvVmYield;
  }
  if (counter <= 3) return kQvVmYield;
  QvFieldTrailReset(w, n);
  for (int i = 0; i < 3; i++) {
    const int t = SlotObject(s, SlotOffset(s, i));
    if (t >= 0 && s->vm[t].level == 0) return kQvVmYield;
  }
  QvWramWrite16(w, 0x7F03FC, 0);
  s->vm[n].ip = at + len;
  return kQvVmYield;
}

// C0/345A: slots 1 and 2 run the regroup-return script; $7F:03FE counts
// them in up to 3.
int QvVmOpScatter2Run(QvFieldState* s, int n, int32_t at, int32_t len) {
  QvWram* w = s->wram;
  int members[2], count = 0;
  for (int i = 1; i <= 2; i++) {
    const uint32_t off = SlotOffset(s, i);
    if (off & 0x80) break;
    const int t = SlotObject(s, off);
    if (t >= 0) members[count++] = t;
  }
  QvVmObject& v = s->vm[n];
  if (count == 0) {
    v.ip = at + len;
    return kQvVmYield;
  }
  const uint8_t flags = QvWramRead8(w, 0x7E0154);
  if (!(flags & 1)) {
    if (s->partyResumeAt < 0) {
      v.ip = at + len;
      return kQvVmGoOn;
    }
    for (int k = 0; k < count; k++) QvVmRegroupDispatch(s, members[k], s->partyResumeAt);
    QvWramWrite16(w, 0x7F03FE, uint32_t(3 - count));
    QvWramWrite8(w, 0x7E0154, flags | 1);
    return kQvVmYield;
  }
  if (QvWramRead16(w, 0x7F03FE) < 3) return kQvVmYield;
  QvWramWrite8(w, 0x7E0154, flags & 0xFE);
  QvFieldTrailReset(w, n);
  v.ip = at + len;
  return kQvVmGoOn;
}
