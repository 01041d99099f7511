/*
 * Steps the objects' event scripts in two phases that share one op table and one route table.
 * QvVmObjectInit runs function 0 through QvVmInitRun and leaves a record in s->vm, which QvVmTurn
 * later advances through QvVmStep. Apart from the ops handled directly, both phases offer an op to
 * the ported handlers first, then to its route for that phase, and otherwise step over it by its
 * length. Records hold offsets into the code area, while ported handlers use script pointers
 * larger by tableSize, so results must be converted on the way back.
 */
#include "field/vm.h"
#include "field/vm_ops.h"

#include <cstdio>
#include <cstdlib>

#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"
#include "field/wram.h"
#include "oracle/load_cycles.h"

// Takes a 64-bit offset so that callers can add to a 32-bit one without overflow; a byte outside
// the code reads as 0.
static uint32_t CodeByte(const uint8_t* code, int32_t codeLen, int64_t at) {
  return at >= 0 && at < codeLen ? code[at] : 0;
}

// The script copy's size, from the script length as the creation chose it.
static int64_t ScriptBufferSize(const QvFieldState* s) {
  const int64_t len = int64_t(s->scriptLen) + 16;
  return len > kQvFieldScriptMinBuffer ? len : kQvFieldScriptMinBuffer;
}

int32_t QvVmFuncStart(const QvFieldState* s, int object, int f) {
  if (!s || !s->script || object < 0 || object >= s->objectCount || f < 0 || f >= kQvVmFunctions) return -1;
  // The pointer table starts after one leading byte, with 32 bytes an object and 2 a function:
  // object 2, function 3 lies at 1 + 64 + 6 = 71. The stored pointer minus tableSize can still
  // fall outside the code, so callers check the result.
  const int64_t at = 1 + 32 * int64_t(object) + 2 * f;
  if (at + 2 > ScriptBufferSize(s)) return -1;
  return int32_t(QvLe16(s->script + at)) - int32_t(s->tableSize);
}

// ---- Route table ----

QvVmRoutes* QvVmRoutesGet() {
  static QvVmRoutes routes;
  static bool made = false;
  // The defaults are filled in only once, so changes a caller makes through the returned pointer
  // last for the process.
  if (!made) {
    QvVmRoutesDefaults(&routes);
    made = true;
  }
  return &routes;
}

void QvVmRoutesDefaults(QvVmRoutes* r) {
  *r = QvVmRoutes{};
  for (int op = 0; op < 256; op++) {
    const QvVmOpInfo* row = QvVmOpInfoGet(uint8_t(op));
    r->run[op] = row->run;
    r->init[op] = row->init;
  }
}

int QvVmPortAdd(QvVmRoutes* r, QvVmPortFn fn) {
  if (!r || !fn || r->portCount >= kQvVmPortMax) return 0;
  r->port[r->portCount++] = fn;
  return 1;
}

// Turns a code offset into a script pointer by adding the table size, cut to 16 bits: with base
// $80, offset $10 becomes $90, and object 3 gets self 6.
static QvVmPortCall PortCall(QvWram* w, const uint8_t* code, int32_t codeLen, uint32_t base, int32_t offset,
                             int object) {
  const QvFieldEngine* e = QvFieldEngineGet();
  // The code area lies base + 1 bytes into the script copy, so code - base
  // is still inside it: script pointers index it directly.
  return QvVmPortCall{w,
                      e->rom,
                      e->romLen,
                      code - base,
                      base + uint32_t(codeLen),
                      base,
                      uint16_t(uint32_t(offset) + base),
                      uint16_t(2 * object)};
}

QvVmPortCall QvVmPortCallMake(const QvFieldState* s, int n, int32_t at) {
  return PortCall(s->wram, s->code, s->codeLen, s->tableSize, at, n);
}

int QvVmPortDispatch(QvWram* w, const uint8_t* code, int32_t codeLen, uint32_t base, int32_t offset, int object,
                     QvVmPortResult* out) {
  if (!code || !out || codeLen <= 0 || offset < 0 || offset >= codeLen) return 0;
  const QvVmOpInfo* row = QvVmOpInfoGet(code[offset]);
  const QvVmRoutes* r = QvVmRoutesGet();
  // The op's own handler counts only when its row has both the port phase and a function; with no
  // added handlers either, the call is not even built.
  const bool ported = (row->phases & kQvVmPhasePort) && row->port;
  if (!ported && r->portCount == 0) return 0;
  const QvVmPortCall call = PortCall(w, code, codeLen, base, offset, object);
  if (ported && row->port(&call, out)) return 1;
  for (int i = 0; i < r->portCount; i++) {
    if (r->port[i](&call, out)) return 1;
  }
  return 0;
}

// Run route that calls the row's own handler directly, without the added ones. The handler's
// pointer is masked to 16 bits before the table size comes off, so one below tableSize gives a
// negative ip, which the next step turns into a stop.
int QvVmRunPorted(QvFieldState* s, int n, int32_t at, int32_t) {
  const QvVmOpInfo* row = QvVmOpInfoGet(s->code[at]);
  QvVmPortResult r{};
  const QvVmPortCall call = QvVmPortCallMake(s, n, at);
  if (!row->port || !row->port(&call, &r)) return kQvVmUnrouted;
  s->vm[n].ip = int32_t(r.next & 0xFFFF) - int32_t(s->tableSize);
  return r.cont ? kQvVmGoOn : kQvVmYield;
}

// Init counterpart of QvVmRunPorted: cont is ignored, since the init phase has no passes to yield,
// and the record's ip is left alone.
int QvVmInitPorted(QvFieldState* s, int n, int32_t at, int32_t, int32_t* next) {
  const QvVmOpInfo* row = QvVmOpInfoGet(s->code[at]);
  QvVmPortResult r{};
  const QvVmPortCall call = QvVmPortCallMake(s, n, at);
  if (!row->port || !row->port(&call, &r)) return 0;
  *next = int32_t(r.next & 0xFFFF) - int32_t(s->tableSize);
  return 1;
}

// ---- Object records ----

static inline bool Parked(const QvVmObject* o) {
  // A waiting caller already stands 3 bytes past its call op: one at $40 is parked while ip is
  // $43. Once ip moves elsewhere the wait no longer counts. The resume position is then $40 rather
  // than $43, so an interrupted caller meets its call op again.
  return o->callTarget >= 0 && o->callOpAt >= 0 && o->ip == o->callOpAt + 3;
}

int QvVmObjParked(const QvVmObject* o) { return Parked(o); }

int32_t QvVmObjResumePos(const QvVmObject* o) { return QvVmObjParked(o) ? o->callOpAt : o->ip; }

int QvVmTargetBusy(const QvFieldState* s, int target, int level) {
  if (!s || target < 0 || target >= s->objectCount) return 0;
  const uint32_t t2 = 2 * uint32_t(target);
  if (QvWramRead8(s->wram, 0x7E1100 + t2) & 0x80) return 0;
  if (QvWramRead8(s->wram, 0x7E1000 + t2) & 0x80) return 0;
  // Lower levels are more urgent. For a wait at level 3, a target at level 2 or 3 is busy, while
  // one at 4 or idle at 7 is not.
  return s->vm[target].level <= level;
}

void QvVmSkipSet(QvFieldState* s, int n, int32_t value) {
  if (!s || n < 0 || n >= s->objectCount) return;
  s->vm[n].countdown = value;
  QvWramWrite8(s->wram, 0x7E1001 + 2 * uint32_t(n), uint32_t(value));
}

void QvVmMoveReset(QvFieldState* s, int n) {
  if (!s || n < 0 || n >= s->objectCount) return;
  s->moveTask[n] = 0;
  s->moveCycles[n] = 0;
  QvWramWrite8(s->wram, 0x7E1A01 + 2 * uint32_t(n), 0);
  // Only the lead object has control notes, so resetting another object must leave them untouched.
  if (n == s->leadIndex) {
    QvFieldLeadNotes& notes = QvFieldEngineGet()->notes;
    notes.atControl = 0;
    notes.redirected = 1;
  }
}

void QvVmStartAt(QvFieldState* s, int n, int32_t at) {
  if (!s || n < 0 || n >= s->objectCount) return;
  QvVmObject& v = s->vm[n];
  // The old position is kept under its own level before ip and level are replaced; OpReturn finds
  // it there. An object interrupted at level 5 with ip $120 gets savedIp[5] = $120 and resumes
  // when the new code ends, unless a more urgent level is saved.
  if (v.ip >= 0 && v.level >= 0 && v.level < kQvVmLevels) v.savedIp[v.level] = QvVmObjResumePos(&v);
  v.ip = at;
  v.level = 0;
}

// ---- Traces ----

static QvVmTraceSettings g_trace;
static bool g_traceRead = false;

void QvVmTraceTestReset() { g_traceRead = false; }

const QvVmTraceSettings* QvVmTraceInit() {
  QvVmTraceSettings& t = g_trace;
  if (!g_traceRead) {
    g_traceRead = true;
    t = QvVmTraceSettings{};
    QvEnvSwitch vm{"QV_VMTRACE"}, all{"QV_VMTRACE_ALL"}, init{"QV_INITDBG"}, slot{"QV_SLOTTRACE"}, race{"QV_RACEMV"};
    t.vmTrace = QvEnvOn(&vm);
    t.vmTraceObject = t.vmTrace ? int32_t(QvEnvLong(&vm, -1)) : -1;
    // Any negative value folds to -1, which matches no object number.
    if (t.vmTraceObject < 0) t.vmTraceObject = -1;
    t.runTrace = QvEnvOn(&all);
    t.runTraceObject = t.runTrace ? int32_t(QvEnvLong(&all, -1)) : -1;
    const long io = QvEnvLong(&init, -1);
    // Unlike the other object switches, this one needs a non-negative number; being set alone does
    // not turn it on.
    t.initTrace = QvEnvOn(&init) && io >= 0;
    t.initTraceObject = t.initTrace ? int32_t(io) : -1;
    t.slotTrace = QvEnvOn(&slot);
    t.raceMv = QvEnvOn(&race);
  }
  return &t;
}

static bool VmTraceOp(uint8_t op, int n) {
  // A row value of 1 traces the op for every object, 2 only for object 1.
  const uint8_t traced = QvVmOpInfoGet(op)->traced;
  return traced == 1 || (traced == 2 && n == 1);
}

static void StepTrace(const QvFieldState* s, int n, int32_t at, uint8_t op, int32_t len) {
  const QvVmTraceSettings* t = QvVmTraceInit();
  if (!t->vmTrace && !t->runTrace) return;
  const int tick = int(QvFieldEngineGet()->tick);
  if (t->vmTrace && VmTraceOp(op, n)) {
    printf("[vm f%d] obj%d %04X:", tick, n, unsigned(at));
    // The trace comes before the check that the op fits the code, so missing operand bytes print
    // as 00.
    for (int32_t k = 0; k < len && k < 8; k++) printf(" %02X", CodeByte(s->code, s->codeLen, int64_t(at) + k));
    printf("\n");
  }
  if (t->runTrace && (t->runTraceObject < 0 || t->runTraceObject == n)) {
    printf("  [run obj%d] t%d @%04X op=%02X p%d\n", n, tick, unsigned(at), op, s->vm[n].level);
  }
}

// ---- Run phase ----

int QvVmOpShared(QvFieldState* s, int n, int32_t at, uint8_t op) {
  if (!s || n < 0 || n >= s->objectCount || at < 0 || at >= s->codeLen) return kQvVmUnrouted;
  // An op without the shared phase is refused here even if its run route is set; QvVmStep calls
  // such a route itself.
  if (!(QvVmOpInfoGet(op)->phases & kQvVmPhaseShared)) return kQvVmUnrouted;
  const QvVmRunOpFn fn = QvVmRoutesGet()->run[op];
  if (!fn) return kQvVmUnrouted;
  const QvVmTraceSettings* t = QvVmTraceInit();
  if (t->vmTraceObject == n) {
    printf("  [vm obj%d blen=%d rawloc=%d story=%d] @%04X op=%02X (%02X %02X %02X)\n", n, s->codeLen,
           QvWramRead16(s->wram, 0x7E0100), QvWramRead8(s->wram, 0x7F0000), unsigned(at), op,
           CodeByte(s->code, s->codeLen, int64_t(at) + 1), CodeByte(s->code, s->codeLen, int64_t(at) + 2),
           CodeByte(s->code, s->codeLen, int64_t(at) + 3));
  }
  return fn(s, n, at, QvVmOpLength(s->code, s->codeLen, at));
}

// Op $00: the running function ends; the most urgent saved level resumes.
static int OpReturn(QvFieldState* s, int n) {
  QvVmObject& v = s->vm[n];
  const int level = v.level;
  // Clearing the finished level's slot keeps a later return from resuming it again. A slot of 0
  // counts as empty. The search goes upward from the next level: after level 2 ends with slots 4
  // and 7 filled, level 4 resumes first and 7 waits for its end.
  if (level >= 0 && level < kQvVmLevels) v.savedIp[level] = 0;
  v.ip = -1;
  if (level != kQvVmIdleLevel) {
    for (int i = level < 0 ? 0 : level + 1; i < kQvVmLevels; i++) {
      if (v.savedIp[i] != 0) {
        v.level = i;
        v.ip = v.savedIp[i];
        return kQvVmGoOn;
      }
    }
  }
  // Nothing is left to resume, so the object goes idle and its movement words are dropped; a
  // resumed function keeps them.
  v.level = kQvVmIdleLevel;
  s->moveTask[n] = 0;
  s->moveCycles[n] = 0;
  return kQvVmYield;
}

int QvVmStep(QvFieldState* s, int n) {
  if (!s || n < 0 || n >= s->objectCount) return kQvVmYield;
  // A scene change holds every object before its record is touched, so ip and any wait stay as
  // they were.
  if (s->scenePending || s->sceneSpecial) return kQvVmYield;
  QvVmObject& v = s->vm[n];
  // Must come before the fetch, or the caller would run on past its call while the target is still
  // busy. A released wait uses up one pass; the next step runs the op at ip.
  if (Parked(&v)) {
    if (QvVmTargetBusy(s, v.callTarget, v.callLevel)) return kQvVmYield;
    v.callTarget = -1;
    return kQvVmGoOn;
  }
  if (v.ip < 0 || v.ip >= s->codeLen) {
    v.ip = -1;
    return kQvVmYield;
  }
  const int32_t at = v.ip;
  const uint8_t op = s->code[at];
  const int32_t len = QvVmOpLength(s->code, s->codeLen, at);
  const bool control = op == 0xAF || op == 0xB0;
  // Rewritten at every executed op, so it tells whether the latest one was a control op, whereas
  // ranControlOp is only ever set here.
  s->pcWait[n] = control ? 1 : 0;
  if (control) QvFieldEngineGet()->ranControlOp[n] = 1;
  StepTrace(s, n, at, op, len);
  // An op whose operands run past the code is not run; the handlers can rely on all its bytes
  // being there.
  if (int64_t(at) + len > s->codeLen) {
    v.ip = -1;
    return kQvVmYield;
  }

  switch (op) {
    case 0x00:
      return OpReturn(s, n);
    case 0xAF:
    case 0xB0:
    case 0xB2:
      return QvVmPlayerControlOp(s, n, at, op);
    case 0xB1:
      // Moves on before yielding, so the next turn starts at the following op instead of yielding
      // here again.
      v.ip = at + 1;
      return kQvVmYield;
    default:
      break;
  }
  // The ports are asked only where one may take the op: most steps are of
  // ops no port takes, with no port added.
  const QvVmOpInfo* row = QvVmOpInfoGet(op);
  const QvVmRoutes* routes = QvVmRoutesGet();
  if (((row->phases & kQvVmPhasePort) && row->port) || routes->portCount > 0) {
    QvVmPortResult r{};
    if (QvVmPortDispatch(s->wram, s->code, s->codeLen, s->tableSize, at, n, &r)) {
      v.ip = int32_t(r.next & 0xFFFF) - int32_t(s->tableSize);
      return r.cont ? kQvVmGoOn : kQvVmYield;
    }
  }
  if (row->phases & kQvVmPhaseShared) {
    const int res = QvVmOpShared(s, n, at, op);
    // An unrouted result falls through to the step-over below, the same as having no route.
    if (res != kQvVmUnrouted) return res;
  } else if (QvVmRunOpFn fn = routes->run[op]) {
    const int res = fn(s, n, at, len);
    if (res != kQvVmUnrouted) return res;
  }
  // Looked up at each use, so a run can switch it on for one stretch.
  const char* unhandled = getenv("QV_VM_UNHANDLED");
  if (unhandled && *unhandled) QvNote("vm-unhandled: op %02X obj%d ip %04X\n", op, n, unsigned(at));
  v.ip = at + len;
  return kQvVmGoOn;
}

int QvVmTurn(QvFieldState* s, int n) {
  int steps = 0;
  while (steps < kQvVmPassesPerFrame) {
    steps++;
    // A yielding step counts too: two ops that go on and a third that yields return 3. The limit
    // ends the turn of a script that never yields.
    if (QvVmStep(s, n)) break;
  }
  return steps;
}

// ---- Init phase ----

void QvVmOpCostCount(QvFieldState* s, int32_t offset, int object) {
  QvFieldEngine* e = QvFieldEngineGet();
  if (!s || !e->costActive || !e->rom || !e->hooks.eventOpCost) return;
  const char* note = nullptr;
  // The hook gets work RAM, so QvVmInitRun calls this before the op runs and changes its operands'
  // values.
  const int64_t c = e->hooks.eventOpCost(e->hooks.user, e->rom, e->romLen, s->wram, s->code, s->codeLen, offset,
                                         object, &note) +
                    152;
  e->initOps++;
  e->initCycles += c;
  QvLoadCyclesAdd(c);
  e->costNote = note;
  // Looked up for each counted op: the trace is meant to be switched on for
  // one load in a long run.
  const char* trace = getenv("QV_OPCOST_TRACE");
  if (trace && *trace) {
    QvNote("opcost obj%d @%04X op %02X %ld\n", object, unsigned(offset), CodeByte(s->code, s->codeLen, offset),
           long(c));
  }
}

int QvVmInitRun(QvFieldState* s, int n, int32_t start, int32_t* stopAt, int32_t* stopOp) {
  if (stopAt) *stopAt = -1;
  if (stopOp) *stopOp = -1;
  if (!s || n < 0 || n >= s->objectCount) return 0;
  QvFieldEngine* e = QvFieldEngineGet();
  const QvVmRoutes* routes = QvVmRoutesGet();
  const QvVmTraceSettings* t = QvVmTraceInit();
  int32_t at = start;
  int ops = 0;
  // The op limit ends scripts that loop, since routes may send the offset backward; a negative
  // offset ends the phase as well.
  while (ops < kQvVmInitOpLimit && at >= 0 && at < s->codeLen) {
    const uint8_t op = s->code[at];
    if (op != 0x00) QvVmOpCostCount(s, at, n);
    if (t->initTrace && t->initTraceObject == n) {
      printf("[init obj%d] @%04X op=%02X (%02X %02X %02X)\n", n, unsigned(at), op,
             CodeByte(s->code, s->codeLen, int64_t(at) + 1), CodeByte(s->code, s->codeLen, int64_t(at) + 2),
             CodeByte(s->code, s->codeLen, int64_t(at) + 3));
    }
    const int32_t len = QvVmOpLength(s->code, s->codeLen, at);
    if (int64_t(at) + len > s->codeLen) break;
    // Set before the stop test, so it can also name the op the phase stopped at.
    e->lastInitOpAt = at;
    // The stop op is reported but neither run nor counted in ops. $B1 is not among them and goes
    // through the init routes like other ops.
    if (op == 0x00 || op == 0xAF || op == 0xB0 || op == 0xB2) {
      if (stopAt) *stopAt = at;
      if (stopOp) *stopOp = op;
      return ops;
    }
    ops++;
    QvVmPortResult r{};
    int32_t next = at + len;
    if (QvVmPortDispatch(s->wram, s->code, s->codeLen, s->tableSize, at, n, &r)) {
      next = int32_t(r.next & 0xFFFF) - int32_t(s->tableSize);
    } else if (QvVmInitOpFn fn = routes->init[op]) {
      // A route that declines may already have written next, so it is set again to the following
      // op.
      if (!fn(s, n, at, len, &next)) next = at + len;
    }
    at = next;
  }
  return ops;
}

// ---- Scans ----

static bool TextStageAt(const uint8_t* code, int32_t codeLen, int32_t offset, int32_t* rom) {
  // Walks the ops in storage order by length and follows no jumps, so it finds the first $B8 laid
  // out before a $00, whether or not the script would reach it.
  int32_t at = offset;
  for (int k = 0; k < kQvVmScanOpLimit && at >= 0 && at < codeLen; k++) {
    const uint8_t op = code[at];
    if (op == 0x00) return false;
    const int32_t len = QvVmOpLength(code, codeLen, at);
    if (int64_t(at) + len > codeLen) return false;
    // The operand is a 24-bit address based at $C00000: $C12345 gives ROM offset $012345.
    if (op == 0xB8) {
      *rom = int32_t(QvLe24(code + at + 1)) - 0xC00000;
      return true;
    }
    at += len;
  }
  return false;
}

int32_t QvVmTextStageScan(const uint8_t* code, int32_t codeLen, int32_t offset) {
  int32_t rom = -1;
  return code && TextStageAt(code, codeLen, offset, &rom) ? rom : -1;
}

void QvVmDialogueTableFind(QvFieldState* s) {
  if (!s || s->codeLen <= 0) return;
  for (int n = 0; n < s->objectCount; n++) {
    for (int f = 0; f < kQvVmFunctions; f++) {
      const int32_t start = QvVmFuncStart(s, n, f);
      int32_t rom = -1;
      // The first hit ends the search; with none, stringTable keeps its value.
      if (start >= 0 && TextStageAt(s->code, s->codeLen, start, &rom)) {
        s->stringTable = rom;
        return;
      }
    }
  }
}

void QvVmObjectInit(QvFieldState* s, int n) {
  if (!s || n < 0 || n >= s->objectCount || n >= kQvFieldObjectMax) return;
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  int32_t ip = -1;
  const int32_t start = QvVmFuncStart(s, n, 0);
  if (start >= 0 && start < s->codeLen) {
    int32_t stopAt = -1, stopOp = -1;
    QvVmInitRun(s, n, start, &stopAt, &stopOp);
    // After a $00 the script resumes one byte on, while a control op is kept so that the run phase
    // executes it: a stop at $20 gives ip $21 or $20. Without a stop op ip stays -1 and the object
    // has nothing to run.
    if (stopOp == 0x00) ip = stopAt + 1;
    else if (stopOp >= 0xAF && stopOp <= 0xB2) ip = stopAt;
  }
  QvVmObject& v = s->vm[n];
  // The record is reset only after the init ops have run, so whatever they left in it is
  // discarded. The countdown is read back from work RAM, where their changes survive.
  v = QvVmObject{};
  v.ip = ip;
  v.level = kQvVmIdleLevel;
  v.countdown = QvWramRead8(w, 0x7E1001 + o2);
  v.callTarget = -1;
  v.callOpAt = -1;
  // Work RAM holds the script pointer, not the code offset: ip $21 with a table size of $80 is
  // stored as $A1.
  if (ip >= 0) QvWramWrite16(w, 0x7E1180 + o2, (uint32_t(ip) + s->tableSize) & 0xFFFF);
}
