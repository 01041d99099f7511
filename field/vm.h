// The event-script interpreter: one byte-code program per object, sixteen
// functions each, run over the work-RAM image with the game's own ops and
// function pointers. The init phase runs an object's function 0 once when the
// field state is made; the run phase steps an object one op at a time, at most
// five times a frame.
//
// An op reaches one of three routes: a ported handler (offered first, through
// QvVmPortDispatch), the interpreter's own case for the op or the run phase's
// shared handler, or nothing, in which case it is stepped over by its length.
// The op table (vm_ops.h) names each op's routes; the process-wide route
// table (QvVmRoutesGet) starts from it and may be changed by a caller.
#pragma once

#include <cstdint>

#include "field/field_state.h"

struct QvWram;

inline constexpr int kQvVmLevels = 8;
inline constexpr int kQvVmIdleLevel = 7;
inline constexpr int kQvVmFunctions = 16;
inline constexpr int kQvVmPassesPerFrame = 5;
inline constexpr int kQvVmInitOpLimit = 6000;
inline constexpr int kQvVmScanOpLimit = 256;

// Run-phase step results.
inline constexpr int kQvVmGoOn = 0;       // the object may take another pass this frame
inline constexpr int kQvVmYield = 1;      // the object stops for this frame
inline constexpr int kQvVmUnrouted = -1;  // the route does not take the op

// Result of a ported handler.
struct QvVmPortResult {
  uint32_t next;     // script pointer (code offset + table size, 16 bits)
  int32_t cont;      // 1 the object runs its next op in this pass, 0 it stops
  int32_t modelled;  // 0 where the handler declined the operand (next stays on the op)
};
static_assert(sizeof(QvVmPortResult) == 12);

// What a ported handler is given. Script pointers index scriptBase directly;
// QvVmPortByte reads an operand with the game's 16-bit wrap and gives 0 for
// a pointer outside the script copy's code area.
struct QvVmPortCall {
  QvWram* wram;
  const uint8_t* rom;
  int32_t romLen;
  const uint8_t* scriptBase;  // code area minus the table size
  uint32_t scriptEnd;         // one past the last script pointer of the code area
  uint32_t base;              // the table size
  uint16_t at;                // the op's script pointer
  uint16_t self;              // the running object's offset, 2n
};

inline uint8_t QvVmPortByte(const QvVmPortCall* c, uint32_t ptr) {
  ptr &= 0xFFFF;
  return ptr < c->scriptEnd ? c->scriptBase[ptr] : 0;
}
// A handler's claim of its op: on at `next` (16 bits), `cont` as its row
// says, modelled. Returns 1.
int QvVmPortClaim(QvVmPortResult* out, uint32_t next, int cont);
// The test ops' skip tail: $01D9 := the skip byte at script pointer `at`,
// $01DA := 0; the script goes on from that byte by its value.
uint32_t QvVmPortSkip(const QvVmPortCall* c, uint32_t at);

// Claims the op (returns 1 and fills the result) or leaves it (0).
typedef int (*QvVmPortFn)(const QvVmPortCall* call, QvVmPortResult* out);
// A run-phase route for the op at `at` (its len bytes lie inside the code):
// kQvVmGoOn or kQvVmYield with the object's ip moved as the op says, or
// kQvVmUnrouted to have it stepped over.
typedef int (*QvVmRunOpFn)(QvFieldState* s, int n, int32_t at, int32_t len);
// An init-phase route: 1 and the next code offset (negative ends the phase),
// or 0 to have the op stepped over.
typedef int (*QvVmInitOpFn)(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);

inline constexpr int kQvVmPortMax = 32;

struct QvVmRoutes {
  QvVmPortFn port[kQvVmPortMax];  // offered in order
  int32_t portCount;
  QvVmRunOpFn run[256];
  QvVmInitOpFn init[256];
};

// The process-wide table, with the interpreter's own ops on first use.
QvVmRoutes* QvVmRoutesGet();
// Empties a table and takes every op's routes from the op table.
void QvVmRoutesDefaults(QvVmRoutes* r);
// Appends a ported handler, offered after the op table's own; 0 when the
// list is full.
int QvVmPortAdd(QvVmRoutes* r, QvVmPortFn fn);

// Length in bytes of the op at the offset (fixed or computed from its
// operands; operand bytes at or past codeLen read as 0); 0 when the offset
// lies outside the code.
int32_t QvVmOpLength(const uint8_t* code, int32_t codeLen, int32_t offset);
// Code offset of function f (0-15) of the object, or -1 when either is out of
// range. Offsets outside 0 .. codeLen-1 are not runnable.
int32_t QvVmFuncStart(const QvFieldState* s, int object, int f);

// Starts function f of object n at level L (queues it behind more urgent work).
void QvVmCall(QvFieldState* s, int n, int f, int level);
// One run-phase step: 1 when the object stops for this frame, 0 when it may
// take another pass. 1 for an object outside the count.
int QvVmStep(QvFieldState* s, int n);
// An object's turn of a frame: QvVmStep until it stops, at most five times.
// Returns the steps taken.
int QvVmTurn(QvFieldState* s, int n);
// The init phase of object n from a code offset. *stopAt and *stopOp get the
// offset and op it stopped at ($00, $AF, $B0, $B2), or -1 and -1 when it ran
// off the code, out of ops or to a negative offset. Returns the ops run.
int QvVmInitRun(QvFieldState* s, int n, int32_t start, int32_t* stopAt, int32_t* stopOp);
// Object n's function 0 run in the init phase, and the interpreter record it
// leaves: idle, resuming after the $00 it stopped at or on its control op,
// the countdown from $1001+2n, the resume address in $1180+2n.
void QvVmObjectInit(QvFieldState* s, int n);
// Offers the op at offset to the ported handlers; 1 when one claimed it.
int QvVmPortDispatch(QvWram* w, const uint8_t* code, int32_t codeLen, uint32_t base, int32_t offset, int object,
                     QvVmPortResult* out);

// The target exists (in range, $1100+2t and $1000+2t bit 7 clear) and runs a
// function at a level numerically at most `level`.
int QvVmTargetBusy(const QvFieldState* s, int target, int level);
int QvVmObjParked(const QvVmObject* o);
int32_t QvVmObjResumePos(const QvVmObject* o);
// Sets `countdown` and $1001+2n.
void QvVmSkipSet(QvFieldState* s, int n, int32_t value);
// Clears the movement words and $1A01+2n; for the lead, notes it redirected.
void QvVmMoveReset(QvFieldState* s, int n);
// Starts the code offset on object n at level 0, saving its interrupted work.
void QvVmStartAt(QvFieldState* s, int n, int32_t at);
// The object offset byte of party slot operand k ($0197 + k), traced under
// QV_SLOTTRACE.
uint8_t QvVmSlotObject(QvFieldState* s, uint8_t op, uint8_t k);
// The game's call routine's scratch bytes $01E1-$01E4.
void QvVmCallScratch(QvFieldState* s, uint8_t op, int target, int level);
// The QV_SLOTTRACE line of a party op.
void QvVmGateTrace(uint8_t op, uint8_t arg, int32_t ipFrom, int32_t ipTo, int carry);
// With a null buffer the byte size of the lookups the QV_SLOTTRACE lines have
// shown; else copies them into the buffer (save) or back (restore), for the
// run-ahead.
int32_t QvVmSlotTraceStateBlock(void* buffer, int save);

// ROM offset of the first op $B8's operand from the offset (24-bit operand -
// $C00000), walking at most 256 ops and stopping at op $00 or an op that runs
// past the end; -1 when none.
int32_t QvVmTextStageScan(const uint8_t* code, int32_t codeLen, int32_t offset);
// Object 0's functions, then every other object's: the first hit becomes the
// state's dialogue string table.
void QvVmDialogueTableFind(QvFieldState* s);

// Object 0's function 1 run to its end; returns the frames its sound posts
// crossed.
int QvFieldSlot1Run(QvFieldState* s, const char* label);
// Cycles of the last slot-1 run + 90 (-1 without a ROM), and its note.
int64_t QvFieldSlot1Result(const char** note);

// Counts an init op's master cycles while counting is on.
void QvVmOpCostCount(QvFieldState* s, int32_t offset, int object);

// Player control and touches.
void QvFieldObjPlace(QvFieldState* s, int n, double x, double y);
// n is not negative and, with an image, $1C01+2n, $1100+2n bit 7 and $1000+2n
// bit 7 are clear; and the level (as a byte) is at least the minimum.
int QvFieldObjEnabled(const QvWram* w, int n, int level, int minimum);
void QvFieldObjTouch(QvFieldState* s, int n);
void QvFieldObjPush(QvFieldState* s, int n);
void QvFieldTrailReset(QvWram* w, int object);
int QvVmPlayerControlOp(QvFieldState* s, int n, int32_t at, uint8_t op);

// The trace switches, read once.
struct QvVmTraceSettings {
  int32_t vmTrace;         // QV_VMTRACE set
  int32_t vmTraceObject;   // its value as an object number, -1 when not one
  int32_t runTrace;        // QV_VMTRACE_ALL set
  int32_t runTraceObject;  // negative: every object
  int32_t initTrace;       // QV_INITDBG set
  int32_t initTraceObject;
  int32_t slotTrace;       // QV_SLOTTRACE
  int32_t raceMv;          // QV_RACEMV
};
const QvVmTraceSettings* QvVmTraceInit();
// Test-only: the next use reads the switches again.
void QvVmTraceTestReset();
