/*
 * Keeps three views of the party in step: the slot bytes in work memory, the per-object arrays of
 * the state and the lead index. Work memory names an object by its offset 2n while the arrays are
 * indexed by n, so NamedObject converts and Valid guards the index. QvFieldObjReinit writes the
 * slot bytes and the lead index; the resume and the placement reset read those slot bytes, and
 * QvFieldPartySlotSet takes its fallback position from the lead.
 */
#include "field/host_party.h"

#include <climits>
#include <initializer_list>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/vm_ops.h"
#include "field/wram.h"

static bool Valid(const QvFieldState* s, int n) {
  return s && s->wram && n >= 0 && n < s->objectCount && n < kQvFieldObjectMax;
}

static uint8_t Ram(const QvFieldState* s, uint32_t addr) { return QvWramRead8(s->wram, addr); }

// The object a slot byte names (its offset 2n), or -1 for an empty slot,
// an odd offset or an object the location does not have.
static int NamedObject(const QvFieldState* s, uint8_t off) {
  // One mask tests both bit 7 and bit 0: $06 gives object 3, while $86 and $07 give -1.
  if (off & 0x81) return -1;
  const int n = off / 2;
  return Valid(s, n) ? n : -1;
}

// Rounds toward zero, so 12.9 gives 12 and -12.9 gives -12. The test is written negated so that a
// NaN fails it too and becomes 0, as does a value the cast could not hold.
static int32_t Trunc(double v) {
  if (!(v > double(INT32_MIN) && v < double(INT32_MAX))) return 0;
  return int32_t(v);
}

void QvFieldPartySlots(const QvFieldState* s, int32_t* slot0, int32_t* slot1, int32_t* slot2) {
  const bool have = s && s->wram;
  if (slot0) *slot0 = have ? Ram(s, 0x7E2980) : -1;
  if (slot1) *slot1 = have ? Ram(s, 0x7E2981) : -1;
  if (slot2) *slot2 = have ? Ram(s, 0x7E2982) : -1;
}

void QvFieldPartySlotSet(QvFieldState* s, int n, int slot, int32_t member) {
  // The slot number doubles as the object's mode, so slot 0, the lead's mode, is refused.
  if (!Valid(s, n) || (slot != 1 && slot != 2)) return;
  QvWramWrite8(s->wram, 0x7E2980 + uint32_t(slot), uint32_t(member));
  QvFieldObject& o = s->objects[n];
  s->mode[n] = slot;
  o.modeInit = slot;
  s->vm[n].ip = -1;
  s->moveCycles[n] = 0;
  s->moveTask[n] = 0;
  s->slideActive[n] = 0;
  o.drawState = 0;
  o.active = 1;
  const int lead = s->leadIndex;
  if (!o.placed && Valid(s, lead) && s->objects[lead].placed)
    QvFieldObjPlace(s, n, Trunc(s->posX[lead]), Trunc(s->posY[lead]));
  // Set even when there was no placed lead to copy from; while it stands, a later call leaves the
  // position alone.
  o.placed = 1;
}

int QvFieldPartyReinit(QvFieldState* s) {
  if (!s || !s->wram) return 0;
  static const uint32_t kNamed[7] = {0x7E018D, 0x7E018E, 0x7E018F, 0x7E0191, 0x7E0190, 0x7E0192, 0x7E0193};
  int ran = 0;
  for (uint32_t addr : kNamed) {
    // Two bytes naming the same object run its init twice and count twice.
    const int n = NamedObject(s, Ram(s, addr));
    if (n < 0) continue;
    QvFieldObjReinit(s, n);
    ran++;
  }
  return ran;
}

void QvFieldObjReinit(QvFieldState* s, int n) {
  if (!Valid(s, n)) return;
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  // The init run works on the state itself, so the brightness words and the
  // control flag it changes stay changed.
  QvVmObjectInit(s, n);

  // Read after the init run, so a speed or flag which that run changes in the record reaches the
  // working arrays below.
  const QvFieldObject& r = s->objects[n];
  s->moveCycles[n] = 0;
  s->moveTask[n] = 0;
  s->moveSpeed[n] = r.speed;
  s->gateFlag[n] = r.gateOn;
  s->probeFlag[n] = r.probeOn;
  s->arrivalOptions[n] = r.moveMode;
  s->moveStop[n] = 0;
  s->moveHeading[n] = -1;
  s->followerSnap[n] = 1;
  // Removed wins over active: a removed object gets 128 even if active, an inactive one 7, and
  // otherwise the record's own init mode applies.
  s->mode[n] = r.removed ? 128 : r.active ? r.modeInit : 7;
  QvWramWrite8(w, 0x7E1100 + o2, uint32_t(s->mode[n]));
  const int32_t mode = s->mode[n];
  // Object 5 in mode 2 stores 10 at $019B. Modes such as 7 and 128 leave the slot bytes as they
  // were.
  if (mode >= 0 && mode <= 2) QvWramWrite8(w, 0x7E0197 + 2 * uint32_t(mode), o2);
  if (mode == 0) {
    s->leadIndex = n;
    s->leadFound = 1;
  }
}

void QvFieldPartyResume(QvFieldState* s) {
  if (!s || !s->wram || s->partyResumeAt < 0) return;
  QvWram* w = s->wram;
  int members[2], count = 0;
  for (uint32_t addr : {0x7E0199u, 0x7E019Bu}) {
    const uint8_t off = Ram(s, addr);
    // An empty slot 1 ends the scan, so slot 2 is not looked at; an odd or unknown offset is
    // merely passed over.
    if (off & 0x80) break;
    const int t = NamedObject(s, off);
    if (t >= 0) members[count++] = t;
  }
  if (count == 0) {
    s->controlFlag = 1;
    QvWramWrite8(w, 0x7E011F, 1);
    QvWramWrite16(w, 0x7F03FE, 3);
    return;
  }
  // Starts at 1 for two members and at 2 for one, so that one step per member reaches 3, the value
  // stored at once when there are none.
  QvWramWrite16(w, 0x7F03FE, uint32_t(3 - count));
  for (int k = 0; k < count; k++) {
    const int t = members[k];
    if (s->vm[t].level > 0) QvVmRegroupDispatch(s, t, s->partyResumeAt);
  }
  const uint8_t head = Ram(s, 0x7E01AB);
  QvWramWrite8(w, 0x7E01AC, head);
  QvWramWrite8(w, 0x7E01AD, head);
}

void QvFieldPartyPlaceReset(QvFieldState* s, int set, int32_t value, int32_t first, int32_t second) {
  if (!s || !s->wram) return;
  QvWram* w = s->wram;
  for (uint32_t addr : {0x7E01ABu, 0x7E01ACu, 0x7E01ADu, 0x7F0C00u, 0x7F0C80u, 0x7F0D00u, 0x7F0D80u})
    QvWramWrite8(w, addr, 0);
  if (!set) return;
  const uint8_t low = uint8_t(value);
  // Only the low byte decides: a value of $0100 stores 1.
  QvWramWrite8(w, 0x7E0155, low ? low : 1u);
  const uint32_t slots[3] = {0x7E0197, 0x7E0199, 0x7E019B};
  for (int i = 0; i < 3; i++) {
    const uint8_t k = Ram(s, slots[i]);
    if (NamedObject(s, k) < 0) continue;
    // k is already the offset 2n, so each object owns a byte pair: object 3 has $0C06 and $0C07.
    QvWramWrite8(w, 0x7E0C00 + k, uint32_t(i == 0 ? first : second));
    QvWramWrite8(w, 0x7E0C01 + k, uint32_t(second));
  }
}

void QvFieldAtbModeSet(QvFieldState* s, int on) {
  if (!s || !s->wram) return;
  const uint8_t b = Ram(s, 0x7E2990);
  QvWramWrite8(s->wram, 0x7E2990, on ? b | 0x40u : b & ~0x40u);
}
