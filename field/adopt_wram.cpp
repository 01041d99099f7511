/*
 * Rebuilds a field state from a captured work RAM image. The image is first copied into the
 * state's own QvWram, and nearly everything after that is read from the copy by console address.
 * Script bytes come first, then the dialogue, the screen values and one pass per object, and the
 * lead last. Script addresses in the object arrays count from $7F:2001 and become code offsets by
 * subtracting the table size.
 */
#include "field/adopt_wram.h"

#include <cstring>

#include "field/field_state.h"
#include "field/object_move_c0.h"
#include "field/run_ahead.h"
#include "field/vm.h"
#include "field/wram.h"

static constexpr uint32_t kBank7F = 0x10000;  // image offset of $7F:0000

// The code byte at the offset, 0 outside the code.
static uint8_t CodeByte(const QvFieldState* s, int32_t at) {
  // The 0 for an offset outside the code matches neither call op, so CallTargetOf answers -1
  // there.
  return s->code && at >= 0 && at < s->codeLen ? s->code[at] : 0;
}

// The object a call-and-wait op at the offset waits on, -1 none: op $04
// names it (operand >> 1), op $07 through the party slot byte $0197 +
// operand.
static int CallTargetOf(const QvFieldState* s, const QvWram* w, int32_t at) {
  const uint8_t op = CodeByte(s, at), operand = CodeByte(s, at + 1);
  int target;
  // Object numbers are stored doubled. For op $07 with operand 2, a byte of $06 at $7E:0199 means
  // object 3; the mask drops bit 7, so $86 gives 3 as well.
  if (op == 0x04) target = operand >> 1;
  else if (op == 0x07) target = (QvWramRead8(w, 0x7E0197 + uint32_t(operand)) >> 1) & 0x3F;
  else return -1;
  return target < s->objectCount ? target : -1;
}

// The game's script copy at $7F:2000 replaces the state's when it is the
// same script (same table); the regroup stubs are always the game's.
static void ScriptTake(QvFieldState* s, const uint8_t* image) {
  if (!s->script || s->partyResumeAt < 0) return;
  // The state's buffer size, worked out again here so that the comparison below cannot run past
  // its end.
  const int64_t bufSize = s->scriptLen + 16 > kQvFieldScriptMinBuffer ? int64_t(s->scriptLen) + 16 : kQvFieldScriptMinBuffer;
  const uint8_t* copy = image + kBank7F + 0x2000;
  memcpy(s->script + kQvRegroupReturnAt, copy + kQvRegroupReturnAt, kQvRegroupStubBytes);
  // The byte at $7F:2000 comes before the table, hence the one extra byte compared.
  const int64_t table = int64_t(s->tableSize) + 1;
  if (table <= bufSize && memcmp(copy, s->script, size_t(table)) == 0) memcpy(s->script, copy, kQvRegroupReturnAt);
}

static void DialogueTake(QvFieldState* s, const QvWram* w, int* busyObject) {
  const uint8_t bank = QvWramRead8(w, 0x7E012D);
  const uint8_t table = QvWramRead8(w, 0x7E0129);
  if (bank) {
    // Turns a console address into an offset from $C0:0000: bank $CC with address $1234 gives
    // 0x0C1234.
    const int32_t at = int32_t((uint32_t(bank) << 16) | QvWramRead16(w, 0x7E012B)) - 0xC00000;
    s->stringTable = at;
    if (table) s->dialogueTable = at;
  }
  if (!table) return;
  const int n = (QvWramRead8(w, 0x7E012E) >> 1) & 0x7F;
  // The dialogue is taken as open only if its object exists and has a non-zero entry at $7F:0A00;
  // otherwise only the tables set above are kept.
  if (n >= s->objectCount || !QvWramRead8(w, 0x7F0A00 + 2 * uint32_t(n))) return;
  const uint8_t kind = QvWramRead8(w, 0x7E0130);
  s->dialogueUp = 1;
  s->dialogueObject = n;
  s->dialogueString = QvWramRead8(w, 0x7E012A);
  s->dialogueHasChoice = 0;
  s->choiceLines = -1;
  s->dialogueOp = kind == 1 ? 0xC1 : kind == 2 ? 0xC2 : 0xBB;
  *busyObject = n;
}

// The call an object waits on: the op at ip itself, or the one a less
// urgent level is parked on.
static void CallTake(QvFieldState* s, const QvWram* w, int n) {
  QvVmObject& v = s->vm[n];
  // Needs the level, ip and saved ips of this object, so ObjectTake calls it after filling them.
  if (!QvWramRead8(w, 0x7F0980 + 2 * uint32_t(n)) || v.ip < 0 || v.ip >= s->codeLen) return;
  const uint8_t op = CodeByte(s, v.ip);
  if (op == 0x04 || op == 0x07) {
    const int32_t at = v.ip;
    v.callOpAt = at;
    // The object resumes after the call, while callOpAt remembers where the call itself stands.
    v.ip = at + QvVmOpLength(s->code, s->codeLen, at);
    const int target = CallTargetOf(s, w, at);
    if (target >= 0) {
      v.callTarget = target;
      // The level is the high half of the op's third byte: $35 means level 3.
      v.callLevel = CodeByte(s, at + 2) >> 4;
    }
    return;
  }
  // Higher numbers are less urgent. Empty levels are skipped and the first one with a saved ip
  // decides, whether or not it stands on a call.
  for (int k = v.level + 1; k < 8; k++) {
    const int32_t at = v.savedIp[k];
    if (!at) continue;
    if (at > 0) {
      const int target = CallTargetOf(s, w, at);
      if (target >= 0) {
        v.callTarget = target;
        v.callLevel = CodeByte(s, at + 2) >> 4;
        v.callOpAt = at;
      }
    }
    return;
  }
}

static void ObjectTake(QvFieldState* s, const QvWram* w, int n) {
  // The arrays hold two bytes per object; several keep one value in the even byte and another in
  // the odd one.
  const uint32_t o = 2 * uint32_t(n);
  const int32_t table = int32_t(s->tableSize);
  QvFieldObject& r = s->objects[n];
  QvVmObject& v = s->vm[n];

  for (uint32_t k = 0; k < 8; k++) {
    // Each level has its own block of $80 bytes: level 3 of object 5 is at $7F:070A. A stored 0
    // means nothing is parked there.
    const uint16_t at = QvWramRead16(w, 0x7F0580 + 0x80 * k + o);
    v.savedIp[k] = at ? int32_t(at) - table : 0;
  }
  const uint8_t anim = QvWramRead8(w, 0x7E1000 + o);
  r.moveAnim = anim & 0x7F;
  r.scriptOff = anim >> 7;

  v.busy = 0;
  v.callLevel = 0;
  v.requestIssued = 0;
  v.level = QvWramRead8(w, 0x7E1C00 + o) & 7;
  v.countdown = QvWramRead8(w, 0x7E1001 + o);
  v.pauseCount = QvWramRead8(w, 0x7F0A01 + o);
  v.callTarget = -1;
  v.callOpAt = -1;

  const uint16_t a = QvWramRead16(w, 0x7E1180 + o);
  // $2001 + $DFFE is $FFFF, so the limit keeps the read inside bank $7F.
  const uint8_t opAtA = a <= 0xDFFE ? QvWramRead8(w, 0x7F2001 + uint32_t(a)) : 0;
  const uint8_t cycles = QvWramRead8(w, 0x7E1A01 + o);
  // The ip becomes -1 only when all three hold: an idle level, no move cycles left and a zero op
  // at the address.
  v.ip = v.level < kQvVmIdleLevel || cycles || opAtA ? int32_t(a) - table : -1;
  CallTake(s, w, n);

  const uint16_t x = QvWramRead16(w, 0x7E1800 + o), y = QvWramRead16(w, 0x7E1880 + o);
  r.pixelX = x >> 4;
  r.pixelY = y >> 4;
  // Positions are stored in sixteenths of a pixel: $0808 gives pixel 128 and the exact position
  // 128.5.
  s->posX[n] = x / 16.0;
  s->posY[n] = y / 16.0;
  r.placed = 1;

  r.facing = QvWramRead8(w, 0x7E1600 + o);
  r.speed = s->moveSpeed[n] = QvWramRead8(w, 0x7E1A00 + o);
  const uint8_t mode = QvWramRead8(w, 0x7E1100 + o);
  s->mode[n] = mode;
  r.removed = mode >> 7;
  const int32_t sprite = QvWramRead8(w, 0x7E1101 + o);
  // The sprite byte counts from a different base in each mode; in modes other than 3 to 6 spriteId
  // is left as it was.
  if (mode == 3) r.spriteId = sprite;
  else if (mode == 4) r.spriteId = sprite + 7;
  else if (mode == 5 || mode == 6) r.spriteId = sprite + 256;
  r.solid = QvWramRead8(w, 0x7E1B01 + o) & 1;
  const uint8_t draw = QvWramRead8(w, 0x7E1A81 + o);
  // Bit 7 is tested first and gives 2; a zero byte gives 1 and other values give 0.
  r.drawState = draw & 0x80 ? 2 : draw == 0 ? 1 : 0;
  r.active = QvWramRead8(w, 0x7E0F00 + o) ? 1 : 0;
  s->moveStop[n] = int8_t(QvWramRead8(w, 0x7F0B00 + o));
  s->arrivalOptions[n] = QvWramRead8(w, 0x7E1C81 + o);
  const uint8_t probe = QvWramRead8(w, 0x7E1C80 + o);
  r.probeOn = s->probeFlag[n] = probe & 1;
  r.gateOn = s->gateFlag[n] = (probe >> 1) & 1;

  const uint8_t vx = QvWramRead8(w, 0x7E1900 + o), vy = QvWramRead8(w, 0x7E1980 + o);
  if ((vx || vy) && cycles) {
    // Velocity bytes are signed sixteenths of a pixel, so $F0 becomes -1.0.
    s->velX[n] = int8_t(vx) / 16.0;
    s->velY[n] = int8_t(vy) / 16.0;
    s->moveCycles[n] = cycles;
    s->moveTask[n] = 1;
  }

  QvFieldObjAnimMirror(&r, w, int(o));
}

int QvFieldAdoptWram(QvFieldState* s, const uint8_t* image) {
  if (!s || !image || !s->wram) return 0;
  QvWram* w = s->wram;
  // Must come before the steps below, which read the new values through w.
  memcpy(w->bytes, image, kQvWramSize);
  QvFieldRunAheadDrop();  // the prediction was of the image replaced here
  ScriptTake(s, image);

  int busyObject = -1;
  DialogueTake(s, w, &busyObject);
  const uint8_t transition = QvWramRead8(w, 0x7E0139);
  s->transitionRequest = transition == 1 || transition == 2 ? transition : 0;
  s->controlFlag = QvWramRead8(w, 0x7E011F) ? 1 : 0;
  s->choiceActive = QvWramRead8(w, 0x7E0162) ? 1 : 0;
  s->brightness = QvWramRead8(w, 0x7E0119) & 15;

  // The header's object count is held to the size of the object tables.
  const int count = s->objectCount < kQvFieldObjectMax ? s->objectCount : kQvFieldObjectMax;
  for (int n = 0; n < count; n++) ObjectTake(s, w, n);
  // The dialogue's object waits for its box; the per-object pass above
  // clears every busy flag, so this one is set after it.
  if (busyObject >= 0) s->vm[busyObject].busy = 1;

  const uint8_t lead = QvWramRead8(w, 0x7E0197);
  // Bit 7 marks an entry without an object. A byte of $06 makes object 3 the lead; an unusable one
  // leaves the lead fields as they were.
  if (!(lead & 0x80) && lead / 2 < s->objectCount) {
    s->leadIndex = lead / 2;
    s->leadFound = 1;
  }
  return 1;
}
