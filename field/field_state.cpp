/*
 * Builds the record of a loaded location from its event script and keeps the process-wide settings
 * that steer the build. The setters write into one static engine record that QvFieldStateCreate
 * reads, so ROM, song, hooks and the deferral and cost switches have to be set before a creation.
 * Creation copies the script into a buffer and the work RAM image, splits it into object table and
 * code, posts the music, runs the objects' init code and then settles party modes, lead and vortex
 * marks. Sound cost, op count and cycles go back into the engine record for the getters.
 */
#include "field/field_state.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"
#include "data/table_registry.h"
#include "field/object_sprites.h"
#include "field/party_ops.h"
#include "field/screen_transitions.h"
#include "field/sprite_slots.h"
#include "field/vm.h"
#include "field/wram.h"

static constexpr uint32_t kBank7F = 0x10000;  // image offset of $7F:0000
// Counted from $7F:2000 this ends exactly at the end of the bank, so the copy in the image cannot
// run past it.
static constexpr uint32_t kScriptWramMax = 0xE000;

// ---- Engine-wide record ----

static const char* const kPartyNameDefaults[8] = {"Tavin", "Ysolt", "Penna", "Kesh", "Tobb", "Ruen", "Sorvo", "Vanta"};

// Clears the whole record, so ROM, tables and hooks must be registered again after a reset. The -1
// values mean "none", because 0 would be a valid song or cost.
static void EngineStart(QvFieldEngine* e) {
  *e = QvFieldEngine{};
  e->songByte = -1;
  e->loadSoundCost = -1;
  e->slot1Cycles = -1;
  for (int i = 0; i < 8; i++) strncpy(e->partyNames[i], kPartyNameDefaults[i], sizeof e->partyNames[i] - 1);
}

// A reset rewrites this same static record in place, so pointers from QvFieldEngineGet stay valid.
static QvFieldEngine* Engine() {
  static QvFieldEngine engine;
  static bool started = false;
  if (!started) {
    EngineStart(&engine);
    started = true;
  }
  return &engine;
}

QvFieldEngine* QvFieldEngineGet() { return Engine(); }
void QvFieldEngineReset() { EngineStart(Engine()); }
void QvFieldEngineHooksSet(const QvFieldEngineHooks* hooks) { Engine()->hooks = hooks ? *hooks : QvFieldEngineHooks{}; }

// Only the pointer is kept, so the bytes must outlive their use here. Null or a length of 0 or
// less clears both fields, and creation then skips the party finish.
void QvFieldRomSet(const uint8_t* rom, int32_t len) {
  Engine()->rom = rom && len > 0 ? rom : nullptr;
  Engine()->romLen = rom && len > 0 ? len : 0;
}

void QvFieldSpriteTableSet(const uint8_t* table, int32_t len) {
  Engine()->spriteTable = table && len > 0 ? table : nullptr;
  Engine()->spriteTableLen = table && len > 0 ? len : 0;
}

void QvFieldMoveTableSet(const uint8_t* table, int32_t len) {
  // A table that is too short is ignored and the previous one stays, while the two setters above
  // clear theirs.
  if (!table || len < 1600) return;
  Engine()->moveTable = table;
  Engine()->moveTableLen = len;
}

// A creation does not use the value up; it stays until set again or reset. 0x123 is stored as
// 0x23.
void QvFieldLocationSongSet(int32_t song) { Engine()->songByte = song < 0 ? -1 : song & 0xFF; }
void QvFieldInitSoundDefer(int on) { Engine()->deferArmed = on ? 1 : 0; }
void QvFieldInitCostEnable(int on) { Engine()->costArmed = on ? 1 : 0; }
int32_t QvFieldLoadSoundCost() { return Engine()->loadSoundCost; }

int64_t QvFieldInitOpCost(int32_t* count) {
  if (count) *count = Engine()->initOps;
  return Engine()->initCycles;
}

const char* QvFieldInitCostNote() { return Engine()->costNote; }

const char* QvFieldPartyName(int n) { return n >= 0 && n < 8 ? Engine()->partyNames[n] : ""; }

void QvFieldPartyNameSet(int n, const char* text) {
  if (n < 0 || n >= 8 || !text) return;
  char* name = Engine()->partyNames[n];
  int i = 0;
  for (; i < 5 && text[i]; i++) name[i] = text[i];
  // Zeroing the rest removes the tail of a longer old name; five characters leave three zero bytes
  // of the eight.
  memset(name + i, 0, sizeof Engine()->partyNames[n] - size_t(i));
}

// ---- The state ----

void QvFieldStateFree(QvFieldState* s) {
  if (!s) return;
  // A caller's image is left alone. The record comes from calloc, so this also works on a
  // half-built state whose script is still null.
  if (s->ownsWram) QvWramFree(s->wram);
  free(s->script);
  free(s);
}

void QvFieldCollisionHookSet(QvFieldState* s, QvFieldCollisionFn fn, void* context) {
  if (!s) return;
  s->collisionHook = fn;
  s->collisionHookCtx = context;
}

int QvFieldPhase(const QvFieldState* s) {
  // The order of the tests is the priority: suspension hides everything, and a running phaseState
  // hides the two work RAM bytes.
  if (s->suspended) return 0;
  if (s->phaseState == 2) return 3;
  if (s->phaseState == 3) return 4;
  if (s->phaseState == 1) return 2;
  if ((QvWramRead8(s->wram, 0x7E0117) & 0xE0) == 0x20) return 1;
  if (QvWramRead8(s->wram, 0x7E0138)) return 2;
  return 0;
}

// The first object whose function 0 loads party member 0 or runs the
// lead's load becomes the lead.
static void LeadFind(QvFieldState* s) {
  for (int n = 0; n < s->objectCount; n++) {
    int32_t at = QvVmFuncStart(s, n, 0);
    // Looks at no more than 32 ops per object and stops at op $00. If no object matches, the
    // caller's defaults stay: index 1, not found.
    for (int k = 0; k < 32 && at >= 0 && at < s->codeLen; k++) {
      const uint8_t op = s->code[at];
      if (op == 0x00) break;
      const uint8_t b1 = at + 1 < s->codeLen ? s->code[at + 1] : 0;
      if (op == 0x57 || (op == 0x80 && b1 == 0)) {
        s->leadIndex = n;
        s->leadFound = 1;
        return;
      }
      at += QvVmOpLength(s->code, s->codeLen, at);
    }
  }
}

// The location's music. The current song stays when $7F:01ED is set;
// otherwise the driver is quietened and the location's song posted.
static void MusicPost(QvFieldState* s) {
  QvWram* w = s->wram;
  QvFieldEngine* e = Engine();
  int32_t line = 12, nmis = 0;
  int any = 0;
  if (QvWramRead8(w, 0x7F01ED)) {
    // The parameters are written before the command byte, and each post starts on the line where
    // the previous one ended.
    QvWramWrite8(w, 0x7E1E01, QvWramRead8(w, 0x7E29AE));
    QvWramWrite8(w, 0x7E1E00, 0x10);
    any |= QvVmSoundPost(w, s->codeLen, &line, &nmis);
  } else {
    QvWramWrite8(w, 0x7E1E01, 0x00);
    QvWramWrite8(w, 0x7E1E02, 0xFF);
    QvWramWrite8(w, 0x7E1E03, 0xFF);
    QvWramWrite8(w, 0x7E1E00, 0x81);
    any |= QvVmSoundPost(w, s->codeLen, &line, &nmis);
    if (e->songByte >= 0) {
      QvWramWrite8(w, 0x7E29AE, uint32_t(e->songByte));
      QvWramWrite8(w, 0x7E1E01, uint32_t(e->songByte));
      QvWramWrite8(w, 0x7E1E00, 0x10);
      any |= QvVmSoundPost(w, s->codeLen, &line, &nmis);
    }
  }
  e->loadSoundCost = any ? nmis * 1024 + line : -1;
}

// Gives every object of the state its start values.
static void ObjectsStart(QvFieldState* s) {
  // All 64 slots are reset, not just the used ones; only the script's objects get their bytes at
  // $1C80.
  for (int n = 0; n < kQvFieldObjectMax; n++) {
    QvFieldObject& o = s->objects[n];
    o = QvFieldObject{};
    o.spriteId = -1;
    o.fixX = -1;
    o.fixY = -1;
    o.facing = 1;
    o.frameIndex = -1;
    o.moveAnim = 4;
    o.speed = 16;
    o.modeInit = 128;
    o.gateOn = 1;
    o.probeOn = 1;
  }
  for (int n = 0; n < s->objectCount; n++) {
    const QvFieldObject& o = s->objects[n];
    QvWramWrite8(s->wram, 0x7E1C80 + 2 * uint32_t(n), uint32_t(o.gateOn * 2 | o.probeOn));
    QvWramWrite8(s->wram, 0x7E1C81 + 2 * uint32_t(n), uint32_t(o.moveMode));
  }
}

// One object's init run and the interpreter record it leaves.
static void ObjectInit(QvFieldState* s, int n) {
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  QvWramWrite16(w, 0x7E1B01 + o2, 0);
  QvWramWrite16(w, 0x7E1B80 + o2, 0);
  QvVmObjectInit(s, n);

  QvFieldObject& r = s->objects[n];
  // Has to follow the init run, which sets these fields. A coordinate word of 296 gives 18.5
  // pixels. Without one, y sits 1/16 pixel higher: pixelY 32 becomes 31.9375, a y word of 511.
  s->posX[n] = r.fixX >= 0 ? r.fixX / 16.0 : double(r.pixelX);
  s->posY[n] = r.fixY >= 0 ? r.fixY / 16.0 : r.pixelY - 1.0 / 16.0;
  s->moveSpeed[n] = r.speed;
  s->gateFlag[n] = r.gateOn;
  s->probeFlag[n] = r.probeOn;
  s->arrivalOptions[n] = r.moveMode;
  s->moveCycles[n] = 0;
  s->moveTask[n] = 0;
  s->moveStop[n] = 0;
  s->moveHeading[n] = -1;
  s->followerSnap[n] = 1;
  s->mode[n] = r.removed ? 128 : r.active ? r.modeInit : 7;
}

// True when one of the object's functions holds op $88 with a sub-op of
// $80-$8F (the palette block of a gate vortex).
static bool HasVortexOp(const QvFieldState* s, int n) {
  for (int f = 0; f < kQvVmFunctions; f++) {
    int32_t at = QvVmFuncStart(s, n, f);
    for (int k = 0; k < 512 && at >= 0 && at < s->codeLen; k++) {
      const int32_t len = QvVmOpLength(s->code, s->codeLen, at);
      // An op whose operands would cross the end of the code ends the scan of this function.
      if (at + len > s->codeLen) break;
      if (s->code[at] == 0x88 && len >= 2 && s->code[at + 1] >= 0x80 && s->code[at + 1] < 0x90) return true;
      at += len;
    }
  }
  return false;
}

static bool VortexCandidate(const QvFieldState* s, int n) {
  const QvFieldObject& o = s->objects[n];
  // Sprite numbers above 6 leave out the party's sprites and the -1 of an object without one.
  return o.active && o.placed && o.spriteId > 6;
}

static void VortexMark(QvFieldState* s) {
  for (int n = 0; n < s->objectCount; n++) {
    if (!VortexCandidate(s, n) || !HasVortexOp(s, n)) continue;
    s->objects[n].stencil = 1;
    const int tx = int(s->posX[n] / 16), ty = int(s->posY[n] / 16);
    // Other candidates on the same 16-pixel tile are marked too, even without the op themselves.
    // Positions 40 and 47.9 both fall on tile 2.
    for (int m = 0; m < s->objectCount; m++) {
      if (m == n || !VortexCandidate(s, m)) continue;
      if (int(s->posX[m] / 16) == tx && int(s->posY[m] / 16) == ty) s->objects[m].stencil = 1;
    }
  }
}

// Under QV_SHOWVORTEX: each vortex whose function 3 begins with op $88 runs
// it once, so its colours are set before the first frame.
static void VortexShow(QvFieldState* s) {
  static QvEnvSwitch sw{"QV_SHOWVORTEX"};
  if (!QvEnvOn(&sw)) return;
  for (int n = 0; n < s->objectCount; n++) {
    if (!s->objects[n].stencil) continue;
    const int32_t f3 = QvVmFuncStart(s, n, 3);
    if (f3 < 0 || f3 >= s->codeLen || s->code[f3] != 0x88) continue;
    QvVmObject& v = s->vm[n];
    // Borrows the object's interpreter record for at most 200 steps, then restores the offset and
    // the idle level so that its normal script goes on where it was.
    const int32_t ip = v.ip;
    v.ip = f3;
    v.level = 0;
    QvVmSkipSet(s, n, 1);
    for (int k = 0; k < 200 && v.ip >= 0; k++) {
      if (QvVmStep(s, n)) break;
    }
    v.ip = ip;
    v.level = kQvVmIdleLevel;
    QvVmSkipSet(s, n, 1);
  }
}

QvFieldState* QvFieldStateCreate(QvWram* w, const uint8_t* script, int32_t len, const uint8_t* flags) {
  // The upper limit keeps len + 16 below from overflowing.
  if (!script || len <= 0 || len > INT32_MAX - 16) return nullptr;
  QvFieldEngine* e = Engine();
  const QvFieldEngineHooks& hooks = e->hooks;

  QvFieldState* s = static_cast<QvFieldState*>(calloc(1, sizeof(QvFieldState)));
  if (!s) return nullptr;
  if (!w) {
    w = QvWramCreate();
    if (!w) {
      free(s);
      return nullptr;
    }
    QvWramFieldReset(w, flags);
    // Set before the next allocation, so that QvFieldStateFree also releases the new image if that
    // one fails.
    s->ownsWram = 1;
  }
  s->wram = w;
  const int32_t bufSize = len + 16 > kQvFieldScriptMinBuffer ? len + 16 : kQvFieldScriptMinBuffer;
  uint8_t* buf = static_cast<uint8_t*>(calloc(size_t(bufSize), 1));
  if (!buf) {
    QvFieldStateFree(s);
    return nullptr;
  }

  s->choiceAnswer = -1;
  s->stringTable = -1;
  s->dialogueTable = -1;
  s->partyResumeAt = -1;
  s->regroupAt = -1;
  for (uint32_t n = 0; n < kQvFieldObjectMax; n++) {
    QvWramWrite8(w, 0x7E0F80 + 2 * n, 0x80);
    QvWramWrite8(w, 0x7E0F81 + 2 * n, 0x00);
  }

  // The script copy, with the built-in regroup scripts in its tail.
  memcpy(buf, script, size_t(len));
  memcpy(buf + kQvRegroupReturnAt, qvRegroupReturn, sizeof qvRegroupReturn);
  for (int i = 0; i < 3; i++) memcpy(buf + kQvRegroupD9At + 32 * i, qvRegroupD9, sizeof qvRegroupD9);
  memcpy(buf + kQvRegroupTailAt, qvRegroupTail, sizeof qvRegroupTail);
  s->script = buf;
  s->scriptLen = len;
  const uint32_t toWram = uint32_t(len) < kScriptWramMax ? uint32_t(len) : kScriptWramMax;
  memcpy(w->bytes + kBank7F + 0x2000, buf, toWram);
  // Copied separately because a shorter script's copy stops before the stubs.
  memcpy(w->bytes + kBank7F + 0x2000 + kQvRegroupReturnAt, buf + kQvRegroupReturnAt, kQvRegroupStubBytes);

  const uint32_t raw = buf[0];
  s->objectCount = raw < kQvFieldObjectMax ? int32_t(raw) : kQvFieldObjectMax;
  // Uses the unclamped count: a first byte of 70 gives 64 objects but a table of 2,240 bytes, and
  // the code starts behind all of it.
  s->tableSize = raw * 32;
  // This path returns before the music, the resets and the init runs.
  if (uint32_t(len) <= s->tableSize) {
    // No runnable objects: their records say so.
    s->code = s->script;
    s->codeLen = 0;
    for (QvVmObject& v : s->vm) v = QvVmObject{-1, {}, kQvVmIdleLevel, 0, 0, 0, -1, 0, 0, -1};
    return s;
  }
  s->code = buf + s->tableSize + 1;
  const int32_t table = int32_t(s->tableSize);
  // Turns a script offset into a code offset. With 10 objects the table is 320 bytes, so 5,888 - 1
  // - 320 = 5,567.
  s->partyResumeAt = kQvRegroupReturnAt - 1 - table >= 0 ? kQvRegroupReturnAt - 1 - table : -1;
  s->regroupAt = kQvRegroupD9At - 1 - table >= 0 ? kQvRegroupD9At - 1 - table : -1;
  // The code starts at table + 1, so this leaves the last 8 bytes of the buffer out. In the
  // smallest buffer it ends at 6,022, right behind the regroup stubs.
  s->codeLen = bufSize - table - 9;
  s->leadIndex = 1;
  s->leadFound = 0;
  LeadFind(s);

  // Must precede MusicPost, which reads $7F:01ED, one of these 512 bytes.
  if (flags) memcpy(w->bytes + kBank7F, flags, 512);

  // Object arrays and sprite lists.
  uint16_t starts[kQvFieldObjectMax] = {};
  for (int n = 0; n < s->objectCount; n++) starts[n] = QvLe16(buf + 1 + 32 * n);
  if (hooks.objTableReset) hooks.objTableReset(hooks.user, w, starts, s->objectCount);
  else QvFieldObjTableReset(w, starts, s->objectCount);
  if (hooks.spriteListsReset) hooks.spriteListsReset(hooks.user, w, s->objectCount);
  else QvFieldSpriteListsReset(w, s->objectCount);
  if (hooks.transitionClear) hooks.transitionClear(hooks.user, s);
  else QvFieldTransitionClear(nullptr, s);

  if (s->ownsWram) {
    QvWramWrite8(w, 0x7E2980, 0x00);
    for (uint32_t a = 0x7E2981; a <= 0x7E2988; a++) QvWramWrite8(w, a, 0x80);
  }
  MusicPost(s);
  s->brightness = 15;
  s->initBrightness = 15;
  s->controlFlag = 1;
  ObjectsStart(s);

  // The init runs.
  e->deferActive = e->deferArmed;
  e->costActive = e->costArmed;
  e->deferredCount = 0;
  e->deferredCursor = 0;
  QvWramWrite8(w, 0x7E0173, 0);
  e->costNote = nullptr;
  e->initOps = 0;
  e->initCycles = 0;
  e->lastInitOpAt = 0;
  for (int n = 0; n < s->objectCount; n++) {
    e->initObjectsAfter = s->objectCount - 1 - n;
    ObjectInit(s, n);
  }
  e->initObjectsAfter = 0;

  for (int n = 0; n < s->objectCount; n++) {
    // Checked again after all init runs, so a removal made by a later object's run counts too.
    if (s->objects[n].removed) s->mode[n] = 128;
    QvWramWrite8(w, 0x7E1100 + 2 * uint32_t(n), uint32_t(s->mode[n]));
    // Object 5 with mode 1 stores 10 at $0199. If two objects share a mode, the higher index wins.
    if (s->mode[n] >= 0 && s->mode[n] <= 2) QvWramWrite8(w, 0x7E0197 + 2 * uint32_t(s->mode[n]), 2 * uint32_t(n));
  }
  const uint8_t slot0 = QvWramRead8(w, 0x7E0197);
  // Bit 7 means an empty slot. Otherwise half the byte is the object index, which overrides what
  // LeadFind chose.
  if (!(slot0 & 0x80) && slot0 / 2 < s->objectCount) {
    s->leadIndex = slot0 / 2;
    s->leadFound = 1;
  }
  VortexMark(s);
  // Clears the hook, so QvFieldCollisionHookSet has to be called after creation.
  s->collisionHook = nullptr;
  s->collisionHookCtx = nullptr;
  s->touchTarget = -1;

  if (s->objectCount > 0) {
    QvFieldSlot1Run(s, "C0/56C8");
    s->vm[0].level = kQvVmIdleLevel;
  }
  if (e->rom) {
    const int32_t f1 = s->objectCount > 0 ? QvVmFuncStart(s, 0, 1) : 0;
    if (hooks.partyFinish) hooks.partyFinish(hooks.user, s, e->lastInitOpAt & 0xFF, f1 & 0xFF);
    else QvVmPortPartyFinish(nullptr, s, e->lastInitOpAt & 0xFF, f1 & 0xFF);
  }
  e->deferActive = 0;
  e->costActive = 0;

  VortexShow(s);
  QvVmDialogueTableFind(s);
  for (int n = 0; n < s->objectCount; n++) {
    const int d = s->objects[n].drawState;
    QvWramWrite8(w, 0x7E1A81 + 2 * uint32_t(n), d == 0 ? 0x01u : d == 2 ? 0x80u : 0x00u);
  }
  return s;
}
