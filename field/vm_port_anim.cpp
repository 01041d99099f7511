// The sprite animation ops ($AA-$AC, $AE, $B3, $B4, $B7), the speed ops $89
// and $8A, the timed arc move $7A and the small step routines that the
// movement code shares.
#include <cstdlib>

#include "data/rom_view.h"
#include "field/move_tables.h"
#include "field/object_steps.h"
#include "field/vm_ops.h"
#include "field/wram.h"

// ---- Animation ----

// An object's animation bytes: mode A, second number B, number N, frame F,
// frame counter G, run-out count R, fixed frame K.
struct AnimBytes {
  uint32_t a, b, n, f, g, r, k;
};

static AnimBytes AnimAt(uint32_t o) {
  return AnimBytes{0x7E1780 + o, 0x7E1781 + o, 0x7E1680 + o, 0x7E1681 + o, 0x7E1601 + o, 0x7F0B01 + o, 0x7E1301 + o};
}

// C0/2E67-C0/2F71: $AA loops animation b1; $AB plays b1 once and $B7 b2
// times, waiting until the animation has run out; $AC shows fixed frame b1;
// $AE stops the animation, $B3 and $B4 loop animation 0 and 1.
int QvVmPortAnimOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  uint32_t len;
  switch (op) {
    case 0xAA:
    case 0xAB:
    case 0xAC: len = 2; break;
    case 0xB7: len = 3; break;
    case 0xAE:
    case 0xB3:
    case 0xB4: len = 1; break;
    default: return 0;
  }
  if (!c->wram) return 0;
  QvWram* w = c->wram;
  const AnimBytes x = AnimAt(c->self);
  const uint8_t b1 = QvVmPortByte(c, uint32_t(c->at) + 1), b2 = QvVmPortByte(c, uint32_t(c->at) + 2);
  const uint8_t mode = QvWramRead8(w, x.a);
  out->next = uint32_t(c->at + len) & 0xFFFF;
  out->cont = 1;
  out->modelled = 1;
  switch (op) {
    case 0xAA:
      QvWramWrite8(w, x.n, b1);
      QvWramWrite8(w, x.a, 1);
      QvWramWrite8(w, x.g, 0);
      QvWramWrite8(w, x.r, 0);
      QvWramWrite8(w, x.f, 0);
      break;
    case 0xAB:
    case 0xB7: {
      const uint8_t runs = QvWramRead8(w, x.r);
      if (runs == 1) {
        // Run out: back to the looping animation, or to none when the
        // played one replaced no number.
        const bool none = QvWramRead8(w, x.n) == 0xFF;
        QvWramWrite8(w, x.r, 0);
        QvWramWrite8(w, x.g, 0);
        QvWramWrite8(w, x.f, 0);
        if (none) QvWramWrite8(w, x.n, 0);
        QvWramWrite8(w, x.a, none ? 0 : 1);
        break;
      }
      if (runs <= 1 || b1 != QvWramRead8(w, x.b)) {
        QvWramWrite8(w, x.b, b1);
        QvWramWrite8(w, x.f, 0);
        QvWramWrite8(w, x.g, 0);
        if (mode == 0) QvWramWrite8(w, x.n, 0xFF);
        QvWramWrite8(w, x.a, 2);
        QvWramWrite8(w, x.r, op == 0xB7 ? uint8_t(b2 + 1) : 2);
      }
      out->next = c->at;
      out->cont = 0;
      break;
    }
    case 0xAC:
      QvWramWrite8(w, x.k, b1);
      QvWramWrite8(w, x.f, 0);
      QvWramWrite8(w, x.g, 0);
      if (mode == 0) QvWramWrite8(w, x.n, 0xFF);
      QvWramWrite8(w, x.a, 3);
      out->cont = 0;
      break;
    default:
      QvWramWrite8(w, x.a, op == 0xAE ? 0 : 1);
      QvWramWrite16(w, x.n, op == 0xB4 ? 1 : 0);
      QvWramWrite8(w, x.g, 0);
      QvWramWrite8(w, x.r, 0);
      break;
  }
  return 1;
}

static void AnimRead(const QvWram* w, uint32_t o, uint8_t bytes[7]) {
  const AnimBytes x = AnimAt(o);
  const uint32_t at[7] = {x.a, x.b, x.n, x.f, x.g, x.k, x.r};
  for (int i = 0; i < 7; i++) bytes[i] = QvWramRead8(w, at[i]);
}

// After a run-phase animation op the sprite is drawn afresh and the record
// counts the change; a waiting $AB or $B7 that changed nothing does neither.
int QvVmOpAnimRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  const uint8_t op = s->code[at];
  const uint32_t o2 = 2 * uint32_t(n);
  uint8_t before[7], after[7];
  AnimRead(s->wram, o2, before);
  const QvVmPortCall call = QvVmPortCallMake(s, n, at);
  QvVmPortResult r{};
  if (!QvVmPortAnimOps(&call, &r)) return kQvVmUnrouted;
  s->vm[n].ip = r.next == call.at ? at : at + len;
  AnimRead(s->wram, o2, after);
  bool changed = false;
  for (int i = 0; i < 7; i++) changed |= before[i] != after[i];
  if ((op != 0xAB && op != 0xB7) || changed) {
    const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
    if (h.spriteRefresh) h.spriteRefresh(h.user, s, n);
    s->objects[n].animChanges++;
  }
  return r.cont ? kQvVmGoOn : kQvVmYield;
}

// The init phase sets the animation up and goes on: it waits for nothing, so
// $AB and $B7 pass at once.
int QvVmOpAnimInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  const QvVmPortCall call = QvVmPortCallMake(s, n, at);
  QvVmPortResult r{};
  if (!QvVmPortAnimOps(&call, &r)) return 0;
  *next = at + len;
  return 1;
}

// ---- Speed ----

// C0/4B49, C0/4B58: the speed byte $1A00+2n from b1 ($89) or from the
// local variable b1 ($8A).
int QvVmPortSpeedOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if ((op != 0x89 && op != 0x8A) || !c->wram) return 0;
  const uint8_t b1 = QvVmPortByte(c, uint32_t(c->at) + 1);
  const uint8_t speed = op == 0x89 ? b1 : QvWramRead8(c->wram, 0x7F0200 + 2 * uint32_t(b1));
  QvWramWrite8(c->wram, 0x7E1A00 + uint32_t(c->self), speed);
  out->next = uint32_t(c->at + 2) & 0xFFFF;
  out->cont = 1;
  out->modelled = 1;
  return 1;
}

// ---- The arc move ----

// The direction $01EE and the speed words $1900/$1980+2n of the move from
// the tiles in $01F0-$01F3 and the speed $1A00+2n.
static void ArcMoveSetup(QvWram* w, int n) {
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  if (h.arcMoveSetup) h.arcMoveSetup(h.user, w, n);
  else QvFieldArcMoveSetup(w, n);
}

// Frames to cover |d| tiles at |v| 1/256 tile a frame, as the game's 8-bit
// count keeps it.
static uint8_t ArcSteps(int8_t d, int8_t v) {
  const uint32_t dist = uint32_t(std::abs(int(d))), speed = uint32_t(std::abs(int(v)));
  return uint8_t(uint16_t(dist * 256) / speed);
}

// C0/4D06: a timed move to tile (b1, b2) along an arc of height b3. The
// first call sets the move up and waits; while it runs ($1A80+2n set) the op
// waits for the step count $1A01+2n to reach 0.
int QvVmPortArcMoveOp(const QvVmPortCall* c, QvVmPortResult* out) {
  if (QvVmPortByte(c, c->at) != 0x7A || !c->wram) return 0;
  QvWram* w = c->wram;
  const uint32_t o = c->self;
  const uint8_t b1 = QvVmPortByte(c, uint32_t(c->at) + 1), b2 = QvVmPortByte(c, uint32_t(c->at) + 2),
                b3 = QvVmPortByte(c, uint32_t(c->at) + 3);
  out->modelled = 1;
  out->next = c->at;
  out->cont = 0;
  if (QvWramRead8(w, 0x7E1A80 + o)) {
    if (QvWramRead8(w, 0x7E1A01 + o) == 0) {
      QvWramWrite8(w, 0x7E1A80 + o, 0);
      QvWramWrite8(w, 0x7E1B80 + o, 0);
      out->next = uint32_t(c->at + 4) & 0xFFFF;
      out->cont = 1;
    }
    return 1;
  }
  const uint8_t x = QvWramRead8(w, 0x7E1801 + o), y = QvWramRead8(w, 0x7E1881 + o);
  QvWramWrite16(w, 0x7E01C7, c->at);
  QvWramWrite8(w, 0x7E01F2, b1);
  QvWramWrite8(w, 0x7E01F3, b2);
  QvWramWrite8(w, 0x7E01C1, b3);
  QvWramWrite8(w, 0x7E01F0, x);
  QvWramWrite8(w, 0x7E01F1, y);
  ArcMoveSetup(w, int(o >> 1));
  const int8_t dx = int8_t(uint8_t(b1 - x)), dy = int8_t(uint8_t(b2 - y));
  const int8_t vx = int8_t(QvWramRead8(w, 0x7E1900 + o)), vy = int8_t(QvWramRead8(w, 0x7E1980 + o));
  uint8_t steps;
  if (dx != 0 && vx != 0) {
    steps = ArcSteps(dx, vx);
  } else {
    steps = b3;
    if (dy != 0 && vy != 0) steps = ArcSteps(dy, vy);
  }
  QvWramWrite8(w, 0x7E1B81 + o, b3);
  QvWramWrite8(w, 0x7E1A01 + o, steps);
  QvWramWrite8(w, 0x7E1A80 + o, 1);
  // The y speed starts b3 x steps / 2 lower and gains b3 a frame ($1B81+2n):
  // the object rises and comes down on the straight line again.
  const uint16_t rise = uint16_t((uint32_t(b3) * steps) / 2);
  QvWramWrite16(w, 0x7E1980 + o, uint16_t(QvWramRead16(w, 0x7E1980 + o) - rise));
  QvWramWrite8(w, 0x7E1B80 + o, 1);
  return 1;
}

// $7A in the run phase: the movement code counts the move's frames in
// `moveCycles`; the op waits for them and then passes. Without a ROM image
// the game's tables are missing and the op is passed.
int QvVmOpArcMoveRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  QvVmObject& v = s->vm[n];
  if (s->moveTask[n]) {
    if (s->moveCycles[n] > 0) {
      v.ip = at;
      return kQvVmYield;
    }
    s->moveTask[n] = 0;
    QvWramWrite8(w, 0x7E1A80 + o2, 0);
    QvWramWrite8(w, 0x7E1B80 + o2, 0);
    v.ip = at + len;
    return kQvVmGoOn;
  }
  const QvFieldEngine* e = QvFieldEngineGet();
  if (!e->rom || e->romLen <= 0) {
    v.ip = at + len;
    return kQvVmGoOn;
  }
  QvWramWrite8(w, 0x7E1A00 + o2, uint32_t(s->moveSpeed[n]) & 0xFF);
  QvWramWrite8(w, 0x7E1A80 + o2, 0);
  QvWramWrite8(w, 0x7E1A01 + o2, 0);
  const QvVmPortCall call = QvVmPortCallMake(s, n, at);
  QvVmPortResult r{};
  QvVmPortArcMoveOp(&call, &r);
  s->moveTask[n] = 1;
  s->moveCycles[n] = QvWramRead8(w, 0x7E1A01 + o2);
  s->velX[n] = 0;
  s->velY[n] = 0;
  s->slideActive[n] = 0;
  v.ip = at;
  return kQvVmYield;
}

// ---- Shared steps ----

int QvFieldObjStepToward(QvWram* w, int o) {
  if (!w || o < 0 || o >= 2 * kQvFieldObjectMax) return 0;
  const uint32_t me = uint32_t(o), t = QvWramRead16(w, 0x7E01E9);
  QvWramWrite8(w, 0x7E1900 + me, 0);
  QvWramWrite8(w, 0x7E1980 + me, 0);
  bool moved = false;
  // Each axis: whole pixels only (the low four bits are the fraction).
  const uint32_t axes[2][2] = {{0x7E1800, 0x7E1900}, {0x7E1880, 0x7E1980}};
  for (const auto& axis : axes) {
    const uint16_t mine = QvWramRead16(w, axis[0] + me), theirs = QvWramRead16(w, axis[0] + t);
    QvWramWrite8(w, 0x7E01D9, mine & 0xF0);
    QvWramWrite8(w, 0x7E01DA, mine >> 8);
    if ((mine & 0xFFF0) != (theirs & 0xFFF0)) {
      QvWramWrite8(w, axis[1] + me, (theirs & 0xFFF0) < (mine & 0xFFF0) ? 0xF0 : 0x10);
      moved = true;
    }
  }
  if (!moved) return 0;
  QvWramWrite8(w, 0x7F0B00 + me, 1);
  QvWramWrite8(w, 0x7E1A01 + me, 1);
  return 1;
}

uint16_t QvFieldRomWord(int32_t offset) {
  const QvFieldEngine* e = QvFieldEngineGet();
  if (offset < 0 || offset == INT32_MAX) return 0;
  return uint16_t(QvRomByte(e->rom, e->romLen, offset) | QvRomByte(e->rom, e->romLen, offset + 1) << 8);
}
