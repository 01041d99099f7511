#include "field/party_ops.h"

#include "field/inventory.h"
#include "field/party_routines.h"
#include "field/vm_ops.h"
#include "field/wram.h"

static uint8_t Operand(const QvVmPortCall* c, uint32_t k) { return QvVmPortByte(c, uint32_t(c->at) + k); }

static uint8_t Ram(const QvWram* w, uint32_t a) { return QvWramRead8(w, a); }

// Every op of the family leaves the pointer after its operands here.
static uint32_t After(const QvVmPortCall* c, uint32_t len) {
  const uint32_t next = (uint32_t(c->at) + len) & 0xFFFF;
  QvWramWrite16(c->wram, 0x7E01C7, next);
  return next;
}

// The skip tail from the skip byte at op + k.
static uint32_t SkipBy(const QvVmPortCall* c, uint32_t k) { return QvVmPortSkip(c, uint32_t(c->at) + k); }

static uint16_t Party(const QvVmPortCall* c, int32_t kind, int32_t arg1, int32_t arg2, int32_t* refresh = nullptr) {
  return QvFieldPartyOp(c->wram, c->rom, c->romLen, kind, arg1, arg2, refresh);
}

// C0/3780-C0/3874: $C7 adds one of item L(b1), $CA adds one of b1, $CB
// removes one, $C9 skips when b1 is not in the bag, $CC skips when the gold
// is below b2:b1, $CD adds and $CE spends b2:b1.
int QvVmPortItemOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (!c->wram || op < 0xC7 || op > 0xCE || op == 0xC8) return 0;
  QvWram* w = c->wram;
  const uint8_t b1 = Operand(c, 1);
  const int32_t word = int32_t(b1) | int32_t(Operand(c, 2)) << 8;
  switch (op) {
    case 0xC7:  // C0/37C7
      QvFieldInventoryOp(w, kQvInventoryAdd, Ram(w, 0x7F0200 + 2 * uint32_t(b1)));
      return QvVmPortClaim(out, After(c, 2), 1);
    case 0xC9: {  // C0/3780
      const uint32_t next = After(c, 3);
      return QvVmPortClaim(out, QvFieldInventoryOp(w, kQvInventoryFind, b1) ? next : SkipBy(c, 2), 1);
    }
    case 0xCA:  // C0/37B1
      QvFieldInventoryOp(w, kQvInventoryAdd, b1);
      return QvVmPortClaim(out, After(c, 2), 1);
    case 0xCB:  // C0/37E3
      QvFieldInventoryOp(w, kQvInventoryRemove, b1);
      return QvVmPortClaim(out, After(c, 2), 1);
    case 0xCC: {  // C0/3827
      const uint32_t next = After(c, 4);
      return QvVmPortClaim(out, QvFieldInventoryOp(w, kQvInventoryGoldTest, word) ? next : SkipBy(c, 3), 1);
    }
    case 0xCD:  // C0/385B
      QvFieldInventoryOp(w, kQvInventoryGoldAdd, word);
      return QvVmPortClaim(out, After(c, 3), 1);
    default:  // C0/3874
      QvFieldInventoryOp(w, kQvInventoryGoldSpend, word);
      return QvVmPortClaim(out, After(c, 3), 1);
  }
}

namespace {

// The member byte comparisons of $D4 and $D6: the game's carry is that of
// the last one (member byte >= b1); none leaves it clear.
struct SlotCompare {
  QvWram* w;
  uint8_t member;
  int carry = 0;
  uint8_t last = 0x80;  // offset of the last object compared
  bool Holds(uint8_t o) {
    const uint8_t m = Ram(w, 0x7E1101 + uint32_t(o));
    carry = m >= member ? 1 : 0;
    last = o;
    return m == member;
  }
};

}  // namespace

static bool Valid(uint8_t offset) { return !(offset & 0x80); }

static void Mode(QvWram* w, uint8_t o, uint8_t mode) { QvWramWrite8(w, 0x7E1100 + uint32_t(o), mode); }

static void Copy32(QvWram* w, uint32_t to, uint32_t from) {
  for (uint32_t k = 0; k < 32; ++k) QvWramWrite8(w, to + k, Ram(w, from + k));
}

// Party slot 2's object and sprite palette move up into slot 1.
static void SlotTwoUp(QvWram* w) {
  QvWramWrite8(w, 0x7E0199, Ram(w, 0x7E019B));
  QvWramWrite8(w, 0x7E019B, 0x80);
  Copy32(w, 0x7E21C0, 0x7E21E0);
}

// C0/394E: member b1 leaves; the objects of the party slots after it move
// up and take the lead and follower modes.
static int Leave(const QvVmPortCall* c, QvVmPortResult* out) {
  QvWram* w = c->wram;
  const uint8_t b1 = Operand(c, 1);
  QvWramWrite8(w, 0x7E01D9, b1);
  SlotCompare cmp{w, b1};
  bool moved = false;
  const uint8_t o0 = Ram(w, 0x7E0197);
  if (Valid(o0) && cmp.Holds(o0)) {
    Mode(w, o0, 3);
    const uint8_t o1 = Ram(w, 0x7E0199);
    if (Valid(o1)) {
      Mode(w, o1, 0);
      const uint8_t o2 = Ram(w, 0x7E019B);
      if (Valid(o2)) Mode(w, o2, 1);
    }
    QvWramWrite8(w, 0x7E0197, Ram(w, 0x7E0199));
    Copy32(w, 0x7E21A0, 0x7E21C0);
    SlotTwoUp(w);
    moved = true;
  } else {
    const uint8_t o1 = Ram(w, 0x7E0199);
    if (!Valid(o1) || cmp.Holds(o1)) {
      if (Valid(o1)) {
        Mode(w, o1, 3);
        const uint8_t o2 = Ram(w, 0x7E019B);
        if (Valid(o2)) Mode(w, o2, 1);
      }
      SlotTwoUp(w);
      moved = true;
    } else {
      const uint8_t o2 = Ram(w, 0x7E019B);
      if (Valid(o2) && cmp.Holds(o2)) {
        Mode(w, o2, 3);
        QvWramWrite8(w, 0x7E019B, o2 | 0x80);
      }
    }
  }
  Party(c, kQvPartyLeave, b1, moved ? 0 : cmp.last);
  return QvVmPortClaim(out, After(c, 2), cmp.carry);
}

// Member b1's object leaves the party slots without the others moving up.
static int Drop(const QvVmPortCall* c, QvVmPortResult* out) {
  QvWram* w = c->wram;
  const uint8_t b1 = Operand(c, 1);
  QvWramWrite8(w, 0x7E01D9, b1);
  SlotCompare cmp{w, b1};
  for (uint32_t slot = 0; slot < 3; ++slot) {
    const uint8_t o = Ram(w, 0x7E0197 + 2 * slot);
    if (!Valid(o) || !cmp.Holds(o)) continue;
    Mode(w, o, 3);
    QvWramWrite8(w, 0x7E0197 + 2 * slot, 0x80);
    QvWramWrite8(w, 0x7E2980 + slot, 0x80);
  }
  return QvVmPortClaim(out, After(c, 2), cmp.carry);
}

// C0/3919: member b1 joins; its object fills party slot 1, else slot 2.
static int Join(const QvVmPortCall* c, QvVmPortResult* out) {
  QvWram* w = c->wram;
  const uint8_t b1 = Operand(c, 1);
  QvWramWrite8(w, 0x7E01D9, b1);
  QvWramWrite8(w, 0x7E01DA, 0);
  Party(c, kQvPartyJoin, b1, 0);
  QvWramWrite8(w, 0x7E0178, 1);
  const uint8_t o = Ram(w, 0x7E018D + uint32_t(b1));
  if (Valid(o)) {
    QvWramWrite8(w, 0x7E01DB, o);
    QvWramWrite8(w, Valid(Ram(w, 0x7E0199)) ? 0x7E019B : 0x7E0199, o);
  }
  return QvVmPortClaim(out, After(c, 2), 0);
}

// C0/38E8: on when member b1 is in party slots 0-2, else skip by b2; then
// the party data refresh.
static int InParty(const QvVmPortCall* c, QvVmPortResult* out) {
  QvWram* w = c->wram;
  const uint8_t b1 = Operand(c, 1);
  const uint32_t next = After(c, 3);
  bool in = false;
  for (uint32_t slot = 0; slot < 3; ++slot) in = in || Ram(w, 0x7E2980 + slot) == b1;
  const uint32_t to = in ? next : SkipBy(c, 2);
  QvFieldPartyRefresh(w, c->rom, c->romLen);
  return QvVmPortClaim(out, to, 1);
}

// C0/388D-C0/394E, C0/37F9, C0/3E5C-C0/3E75: the roster test, reserve and availability,
// joining and leaving, equipment, the item count and the heals.
int QvVmPortPartyOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (!c->wram) return 0;
  if (!((op >= 0xCF && op <= 0xD7 && op != 0xD2) || (op >= 0xF8 && op <= 0xFA))) return 0;
  QvWram* w = c->wram;
  const uint8_t b1 = Operand(c, 1), b2 = Operand(c, 2);
  const uint32_t after1 = (uint32_t(c->at) + 1) & 0xFFFF;
  switch (op) {
    case 0xCF: {  // C0/388D
      const uint32_t next = After(c, 3);
      return QvVmPortClaim(out, Party(c, kQvPartyFindRoster, b1, 0) == 0 ? next : SkipBy(c, 2), 1);
    }
    case 0xD0:  // C0/38BE
      Party(c, kQvPartyAddReserve, b1, 0);
      return QvVmPortClaim(out, After(c, 2), 0);
    case 0xD1:  // C0/38D3
      Party(c, kQvPartyUnavailable, b1, 0);
      return QvVmPortClaim(out, After(c, 2), 0);
    case 0xD3:
      return Join(c, out);
    case 0xD4:
      return Leave(c, out);
    case 0xD5:
      Party(c, kQvPartyEquip, b1, b2);
      return QvVmPortClaim(out, After(c, 3), 0);
    case 0xD6:
      return Drop(c, out);
    case 0xD7: {  // C0/37F9
      const uint8_t count = uint8_t(Party(c, kQvPartyItemCount, c->at, b1));
      QvWramWrite8(w, 0x7E01D9, count);
      QvWramWrite8(w, 0x7F0200 + 2 * uint32_t(b2), count);
      return QvVmPortClaim(out, After(c, 3), 1);
    }
    case 0xF8: {  // C0/3E5C
      int32_t refresh = 0;
      Party(c, kQvPartyHealHp, int32_t(after1), 2 * op, &refresh);
      Party(c, kQvPartyHealMp, refresh, 48);
      return QvVmPortClaim(out, After(c, 1), 0);
    }
    case 0xF9:  // C0/3E6E
      Party(c, kQvPartyHealHp, int32_t(after1), 2 * op);
      return QvVmPortClaim(out, After(c, 1), 0);
    default:  // C0/3E75
      Party(c, kQvPartyHealMp, int32_t(after1), 2 * op);
      return QvVmPortClaim(out, After(c, 1), 0);
  }
}

// Both phases: the family's handlers, $D2 beside them.
static int Dispatch(QvFieldState* s, int n, int32_t at, QvVmPortResult* r) {
  if (!s || !s->wram || n < 0 || n >= s->objectCount || at < 0 || at >= s->codeLen) return 0;
  const QvVmPortCall call = QvVmPortCallMake(s, n, at);
  const uint8_t op = s->code[at];
  int claimed = 0;
  if (op == 0xD2) claimed = InParty(&call, r);
  else claimed = QvVmPortItemOps(&call, r) || QvVmPortPartyOps(&call, r);
  if (claimed && op >= 0xCF) {
    const int carry = (op == 0xD4 || op == 0xD6) ? r->cont : 0;
    QvVmGateTrace(op, QvVmPortByte(&call, uint32_t(call.at) + 1), call.at, int32_t(r->next), carry);
  }
  return claimed;
}

int QvFieldPartyOpRun(void*, QvFieldState* s, int n, int32_t at, int32_t) {
  uint8_t before[kQvFieldObjectMax] = {};
  const int count = s && s->objectCount <= kQvFieldObjectMax ? s->objectCount : 0;
  for (int k = 0; k < count; ++k) before[k] = QvWramRead8(s->wram, 0x7E1100 + 2 * uint32_t(k));
  QvVmPortResult r{};
  if (!Dispatch(s, n, at, &r)) return kQvVmUnrouted;
  s->vm[n].ip = int32_t(r.next & 0xFFFF) - int32_t(s->tableSize);
  for (int k = 0; k < count; ++k) {
    const uint8_t mode = QvWramRead8(s->wram, 0x7E1100 + 2 * uint32_t(k));
    if (mode == before[k]) continue;
    s->mode[k] = mode;
    s->objects[k].modeInit = mode;
  }
  return r.cont ? kQvVmGoOn : kQvVmYield;
}

int QvFieldPartyOpInit(void*, QvFieldState* s, int n, int32_t at, int32_t, int32_t* next) {
  QvVmPortResult r{};
  if (!next || !Dispatch(s, n, at, &r)) return 0;
  *next = int32_t(r.next & 0xFFFF) - int32_t(s->tableSize);
  return 1;
}

void QvVmPortPartyFinish(void*, QvFieldState* s, int lastOpLow, int slot1Low) {
  if (!s || !s->wram) return;
  const QvFieldEngine* e = QvFieldEngineGet();
  QvFieldPartyOp(s->wram, e->rom, e->romLen, kQvPartyCreationFinish, lastOpLow, slot1Low, nullptr);
}
