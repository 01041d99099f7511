// Location changes asked by a script ($DD-$E2) and the player-control lock
// $E3. The ops only write the game's exit bytes and the field state's request
// words; the host and the frame tick perform the change.
//
// Operands of the location ops: b1 the location's low byte; b2 bit 0 the
// location's bit 8, bits 1-4 facing and style, bit 7 a flag; b3, b4 the tile.
#include <cstdio>
#include <cstdlib>

#include "field/vm_ops.h"
#include "field/wram.h"

static uint8_t Operand(const QvFieldState* s, int32_t at, int k) {
  const int64_t p = int64_t(at) + k;
  return p >= 0 && p < s->codeLen ? s->code[p] : 0;
}

// The facing and style byte the game keeps beside a destination.
static uint8_t FacingStyle(uint8_t b2) { return uint8_t(((b2 >> 1) & 0x0F) | (b2 & 0x80)); }

// The destination bytes at `to` ($0100 current, $0112 staged).
static void Destination(QvWram* w, uint32_t to, uint8_t b1, uint8_t b2, uint8_t x, uint8_t y) {
  QvWramWrite8(w, to + 0, b1);
  QvWramWrite8(w, to + 1, b2 & 1);
  QvWramWrite8(w, to + 2, x);
  QvWramWrite8(w, to + 3, y);
  QvWramWrite8(w, to + 4, FacingStyle(b2));
}

// C0/3B9E: the destination from four local variables; the exit fade
// ($0117 bit 7) starts from full brightness.
int QvVmPortChangeLocVars(const QvVmPortCall* c, QvVmPortResult* out) {
  if (!c->wram || QvVmPortByte(c, c->at) != 0xE2) return 0;
  QvWram* w = c->wram;
  out->next = c->at;
  out->cont = 0;
  out->modelled = 1;
  const uint8_t flags = QvWramRead8(w, 0x7E0117);
  if (flags & 0x80) return 1;  // a change is already under way
  auto local = [&](int k) { return QvWramRead16(w, 0x7F0200 + 2 * uint32_t(QvVmPortByte(c, c->at + k))); };
  QvWramWrite16(w, 0x7E01C7, c->at);
  const uint16_t loc = local(1);
  QvWramWrite8(w, 0x7E0112, loc);
  QvWramWrite8(w, 0x7E0113, loc >> 8);
  QvWramWrite8(w, 0x7E0114, local(2));
  QvWramWrite8(w, 0x7E0115, local(3));
  QvWramWrite8(w, 0x7E0116, local(4));
  QvWramWrite8(w, 0x7E0117, flags | 0x80u);
  QvWramWrite8(w, 0x7E0119, 15);
  return 1;
}

static void LocTrace(uint8_t op, uint8_t b1, uint8_t b2, uint8_t x, uint8_t y) {
  // Looked up at each change, so a run can switch it on between locations.
  const char* on = getenv("QV_LOCTRACE");
  if (!on || !*on) return;
  printf("loctrace: -> loc %03X tile(%d,%d) facing=%d style=%d\n", unsigned((b1 | b2 << 8) & 0x1FF), x, y,
         (b2 >> 1) & 3, op == 0xDE ? 1 : 0);
}

// C0/3B1B ($DD), C0/3B45 ($DE), C0/3AB7 ($E0), and the staged exits $DF and
// $E1 that the host takes at the next vertical blank.
int QvVmOpLocChangeRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  QvWram* w = s->wram;
  QvVmObject& v = s->vm[n];
  const uint8_t op = s->code[at];
  const uint8_t b1 = Operand(s, at, 1), b2 = Operand(s, at, 2), x = Operand(s, at, 3), y = Operand(s, at, 4);
  switch (op) {
    case 0xDD:
    case 0xDE:
      QvWramWrite8(w, 0x7E01D9, b1);
      QvWramWrite8(w, 0x7E01DA, b2);
      Destination(w, 0x7E0100, b1, b2, x, y);
      if (op == 0xDE) QvWramWrite8(w, 0x7E011E, 1);
      LocTrace(op, b1, b2, x, y);
      v.ip = at + len;
      return kQvVmGoOn;
    case 0xDF:
    case 0xE1:
      v.ip = at;  // the object stays here until the location is left
      if (s->exitRequest) return kQvVmYield;
      if (op == 0xDF) QvWramWrite8(w, 0x7E011E, 1);
      QvWramWrite8(w, 0x7E01D9, b1);
      QvWramWrite8(w, 0x7E01DA, b2);
      Destination(w, 0x7E0112, b1, b2, x, y);
      s->exitRequest = 1;
      return kQvVmYield;
    case 0xE0: {
      v.ip = at;
      const uint8_t flags = QvWramRead8(w, 0x7E0117);
      if (flags & 0x80) return kQvVmYield;
      Destination(w, 0x7E0112, b1, b2, x, y);
      QvWramWrite8(w, 0x7E0117, flags | 0x80u);
      QvWramWrite8(w, 0x7E0119, 15);
      s->brightness = 15;
      s->exitLocation = (b1 | b2 << 8) & 0x1FF;
      s->exitTileX = x;
      s->exitTileY = y;
      s->exitFacing = (b2 >> 1) & 3;
      s->exitStyle = 0;
      return kQvVmYield;
    }
    case 0xE2: {
      const bool staging = !(QvWramRead8(w, 0x7E0117) & 0x80);
      QvVmPortResult r{};
      const QvVmPortCall call = QvVmPortCallMake(s, n, at);
      if (!QvVmPortChangeLocVars(&call, &r)) return kQvVmUnrouted;
      if (staging) s->brightness = 15;
      v.ip = int32_t(r.next & 0xFFFF) - int32_t(s->tableSize);
      return r.cont ? kQvVmGoOn : kQvVmYield;
    }
    default:
      return kQvVmUnrouted;
  }
}

// C0/3C05: $011F and the field's copy of it gate the host's player control.
static void ControlLock(QvFieldState* s, int32_t at) {
  const uint8_t b1 = Operand(s, at, 1);
  s->controlFlag = b1 != 0 ? 1 : 0;
  QvWramWrite8(s->wram, 0x7E011F, b1);
}

int QvVmOpControlLockRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  ControlLock(s, at);
  s->vm[n].ip = at + len;
  return kQvVmGoOn;
}

int QvVmOpControlLockInit(QvFieldState* s, int, int32_t at, int32_t len, int32_t* next) {
  ControlLock(s, at);
  *next = at + len;
  return 1;
}
