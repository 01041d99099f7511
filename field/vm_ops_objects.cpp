// The object ops: switching objects off and their scripts on and off
// ($0A-$0C), the set-up bytes of the running object ($0D, $0E, $84, $87, $89,
// $8A), showing and hiding ($7C-$7E, $90, $91) and the sprite loads of the
// party and of other objects ($57-$6D, $80-$83).
#include <cstdio>
#include <cstdlib>

#include "field/object_sprites.h"
#include "field/party_load.h"
#include "field/vm_ops.h"
#include "field/wram.h"

// The object an offset operand names lies inside the location's objects.
static bool ObjectIn(const QvFieldState* s, uint32_t offset) { return offset / 2 < uint32_t(s->objectCount); }

// ---- Switches ----

// C0/6254, C0/6269, C0/6282: $0A switches object b1 off, $0B stops its
// script and $0C lets it run again; b1 is the target's offset.
int QvVmPortObjSwitchOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (op < 0x0A || op > 0x0C || !c->wram) return 0;
  QvWram* w = c->wram;
  const uint8_t b1 = QvVmPortByte(c, uint32_t(c->at) + 1);
  out->cont = 1;
  switch (op) {
    case 0x0A: {
      QvWramWrite8(w, 0x7E1100 + uint32_t(b1), 0x80);
      QvWramWrite8(w, 0x7E1A81 + uint32_t(b1), 0x00);
      // Looked up at each op: the claim trace is switched on for one stretch
      // of a long run.
      const char* claims = getenv("PORTRUN_CLAIMS");
      if (claims && *claims) printf("  OP0A  self=%02X tgt=%02X\n", unsigned(c->self), unsigned(b1));
      break;
    }
    case 0x0B:
      QvWramWrite8(w, 0x7E1000 + uint32_t(b1), QvWramRead8(w, 0x7E1000 + uint32_t(b1)) | 0x80);
      // An object that stops its own script ends its frame with it.
      if (b1 == c->self) out->cont = 0;
      break;
    default:
      QvWramWrite8(w, 0x7E1000 + uint32_t(b1), QvWramRead8(w, 0x7E1000 + uint32_t(b1)) & 0x7F);
      break;
  }
  out->next = uint32_t(c->at + 2) & 0xFFFF;
  out->modelled = 1;
  return 1;
}

// The switch op and its target's record; false when b1 names no object of
// the location (then nothing is written).
static bool Switch(QvFieldState* s, int n, int32_t at, QvVmPortResult* r) {
  const uint8_t b1 = s->code[at + 1];
  if (!ObjectIn(s, b1)) return false;
  const QvVmPortCall call = QvVmPortCallMake(s, n, at);
  if (!QvVmPortObjSwitchOps(&call, r)) return false;
  const int t = b1 >> 1;
  QvFieldObject& o = s->objects[t];
  if (s->code[at] == 0x0A) {
    o.removed = 1;
    o.drawState = 1;
    o.modeInit = 128;
    s->mode[t] = 128;
  } else {
    o.scriptOff = (QvWramRead8(s->wram, 0x7E1000 + uint32_t(b1)) & 0x80) ? 1 : 0;
  }
  return true;
}

int QvVmOpObjSwitchRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  QvVmPortResult r{};
  const bool done = Switch(s, n, at, &r);
  s->vm[n].ip = at + len;
  return done && !r.cont ? kQvVmYield : kQvVmGoOn;
}

int QvVmOpObjSwitchInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  QvVmPortResult r{};
  Switch(s, n, at, &r);
  *next = at + len;
  return 1;
}

// ---- Set-up bytes ----

// C0/6295, C0/62A4, C0/4867, C0/4876 and the speed ops: the running object's
// collision gate, arrival options, solidity, period and speed. The run
// phase also keeps the field state's copies of them.
static void Setup(QvFieldState* s, int n, int32_t at, bool run) {
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  QvFieldObject& o = s->objects[n];
  const uint8_t op = s->code[at], b1 = s->code[at + 1];
  switch (op) {
    case 0x0D:
      o.gateOn = (b1 >> 1) & 1;
      o.probeOn = b1 & 1;
      if (run) {
        s->gateFlag[n] = o.gateOn;
        s->probeFlag[n] = o.probeOn;
      }
      QvWramWrite8(w, 0x7E1C80 + o2, b1);
      break;
    case 0x0E:
      if (run) s->arrivalOptions[n] = b1;
      else o.moveMode = b1;
      QvWramWrite8(w, 0x7E1C81 + o2, b1);
      break;
    case 0x84:
      o.solid = b1 & 1;
      QvWramWrite8(w, 0x7E1B01 + o2, b1);
      break;
    case 0x87: {
      // The period keeps the stopped bit; the 8-bit sum may set it too.
      const uint8_t period = uint8_t((QvWramRead8(w, 0x7E1000 + o2) & 0x80) | uint8_t(b1 + 1));
      QvWramWrite8(w, 0x7E1000 + o2, period);
      if (run) QvVmSkipSet(s, n, period);
      else QvWramWrite8(w, 0x7E1001 + o2, period);
      o.moveAnim = int32_t(b1) + 1;
      break;
    }
    default: {
      const QvVmPortCall call = QvVmPortCallMake(s, n, at);
      QvVmPortResult r{};
      if (!QvVmPortSpeedOps(&call, &r)) return;
      o.speed = QvWramRead8(w, 0x7E1A00 + o2);
      if (run) s->moveSpeed[n] = o.speed;
      break;
    }
  }
}

int QvVmOpSetupRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  Setup(s, n, at, true);
  s->vm[n].ip = at + len;
  return kQvVmGoOn;
}

int QvVmOpSetupInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  Setup(s, n, at, false);
  *next = at + len;
  return 1;
}

// ---- Show and hide ----

// C0/4CEC, C0/4CF9, C0/4CE6, C0/4CD5, C0/4CE0: the draw state of object b1
// ($7C, $7D) or of the running object ($7E, $90, $91). The init phase sets
// the record only; the creation writes $1A81+2n from it.
static void Show(QvFieldState* s, int n, int32_t at, bool run) {
  const uint8_t op = s->code[at];
  int t = n;
  if (op == 0x7C || op == 0x7D) {
    const uint8_t b1 = s->code[at + 1];
    if (!ObjectIn(s, b1)) return;
    t = b1 >> 1;
  }
  int state = 0;
  uint8_t draw = 0x01;
  if (op == 0x7D || op == 0x91) {
    state = 1;
    draw = 0x00;
  } else if (op == 0x7E) {
    state = 2;
    draw = 0x80;
  }
  s->objects[t].drawState = state;
  if (run) QvWramWrite8(s->wram, 0x7E1A81 + 2 * uint32_t(t), draw);
}

int QvVmOpShowRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  Show(s, n, at, true);
  s->vm[n].ip = at + len;
  return kQvVmYield;
}

int QvVmOpShowInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  Show(s, n, at, false);
  *next = at + len;
  return 1;
}

// ---- Sprite loads ----

static void PartySpriteLoad(QvFieldState* s, int n, int member) {
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  if (h.partySpriteLoad) h.partySpriteLoad(h.user, s->wram, n, member);
  else QvFieldPartySpriteLoad(s->wram, n, member);
}

static void NpcSpriteLoad(QvFieldState* s, int n, int sprite, int kind) {
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  if (h.npcSpriteLoad) h.npcSpriteLoad(h.user, s->wram, n, sprite, kind);
  else QvFieldNpcSpriteLoad(s->wram, n, sprite, kind);
}

static void EnemySpriteLoad(QvFieldState* s, int n, int id, int flags) {
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  if (h.enemySpriteLoad) h.enemySpriteLoad(h.user, s->wram, n, id, flags);
  else QvFieldEnemySpriteLoad(s->wram, n, id, flags);
}

static void LeadSetup(QvFieldState* s, int n, bool run) {
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  if (h.leadSetup) h.leadSetup(h.user, s, n, run ? 0 : 1);
  else QvFieldLeadSetupHook(nullptr, s, n, run ? 0 : 1);
}

static void FollowerLoad(QvFieldState* s, int n) {
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  if (h.followerLoad) h.followerLoad(h.user, s, n);
  else QvFieldFollowerLoadHook(nullptr, s, n);
}

// The member a party load names: the fixed members of $57-$6D, b1 of $80.
static uint8_t PartyMember(uint8_t op, uint8_t b1) {
  const int member = QvFieldPartyOpMember(op);
  return member >= 0 ? uint8_t(member) : b1;
}

// C0/41E4-C0/421E: party member m becomes the running object. Its mode is
// the party slot that holds it (128, off, when none does); a member in the
// party is bound to the object, gets its sprite and is set up as the lead
// or a follower.
static void PartyLoad(QvFieldState* s, int n, uint8_t member, bool run) {
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  QvFieldObject& o = s->objects[n];
  o.spriteId = member;
  o.active = 1;
  if (!run) o.solid = 1;
  int mode = 128;
  for (uint32_t slot = 0; slot < 3; slot++) {
    if (QvWramRead8(w, 0x7E2980 + slot) == member) {
      mode = int(slot);
      break;
    }
  }
  o.modeInit = mode;
  if (run) s->mode[n] = mode;
  QvWramWrite8(w, 0x7E1100 + o2, uint32_t(mode));
  if (mode == 128) return;
  QvWramWrite8(w, 0x7E0197 + 2 * uint32_t(mode), o2);
  if (run) {
    o.gateOn = 0;
    o.probeOn = 0;
    s->gateFlag[n] = 0;
    s->probeFlag[n] = 0;
    QvWramWrite8(w, 0x7E1C80 + o2, 0);
  }
  o.drawState = 0;
  o.removed = 0;
  if (!run) o.moveAnim = 1;
  QvFieldPartyMemberBind(w, n, member);
  PartySpriteLoad(s, n, member);
  if (mode == 0) LeadSetup(s, n, run);
  else FollowerLoad(s, n);
  if (run) {
    if (o.fixX >= 0) s->posX[n] = o.fixX / 16.0;
    if (o.fixY >= 0) s->posY[n] = o.fixY / 16.0;
  }
}

// C0/4476, C0/4590, C0/46DF: a sprite of another kind for the running
// object: $81 a party member's sprite outside the party (mode 3), $82 an
// ordinary sprite (mode 4), $83 an enemy sprite (mode 5, or 6 with b2 bit 7).
static void OtherLoad(QvFieldState* s, int n, int32_t at, bool run) {
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  QvFieldObject& o = s->objects[n];
  const uint8_t op = s->code[at], b1 = s->code[at + 1];
  int mode;
  switch (op) {
    case 0x81:
      o.spriteId = b1;
      mode = 3;
      break;
    case 0x82:
      o.spriteId = int32_t(b1) + 7;
      mode = 4;
      break;
    default:
      o.spriteId = int32_t(b1) + 256;
      mode = 5 + (s->code[at + 2] >> 7);
      break;
  }
  o.modeInit = mode;
  if (run) {
    s->mode[n] = mode;
  } else {
    QvWramWrite8(w, 0x7E1100 + o2, uint32_t(mode));
    o.solid = 1;
    // The count of ordinary objects of the location.
    if (op == 0x82) QvWramWrite8(w, 0x7E0173, uint8_t(QvWramRead8(w, 0x7E0173) + 1));
  }
  o.active = 1;
  o.removed = 0;
  o.facing = 1;
  if (op == 0x83) EnemySpriteLoad(s, n, b1, s->code[at + 2]);
  else NpcSpriteLoad(s, n, o.spriteId, mode);
}

static void Load(QvFieldState* s, int n, int32_t at, bool run) {
  const uint8_t op = s->code[at];
  if (op >= 0x81 && op <= 0x83) OtherLoad(s, n, at, run);
  else PartyLoad(s, n, PartyMember(op, op == 0x80 ? s->code[at + 1] : 0), run);
}

int QvVmOpLoadRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  Load(s, n, at, true);
  s->vm[n].ip = at + len;
  return kQvVmGoOn;
}

int QvVmOpLoadInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  Load(s, n, at, false);
  *next = at + len;
  return 1;
}
