// The event-script ops as data: one row an op byte with its name, its length
// rule, the phases that give it a meaning, how it affects the object's frame,
// the game routine it reproduces and the routines that run it. The op
// lengths, the traces and both interpreters read this one table.
//
// The op families live one to a file; this header names every routine the
// table points at, so that a family is one file and one row set.
#pragma once

#include <cstdint>

#include "field/vm.h"

// Where an op has a meaning.
enum : uint8_t {
  kQvVmPhasePort = 1,    // a ported handler, offered first in both phases (QvVmPortDispatch)
  kQvVmPhaseInit = 2,    // the init phase
  kQvVmPhaseRun = 4,     // the run phase itself
  kQvVmPhaseShared = 8,  // the run phase's shared handler of the object set-up ops
};

// How the op affects the running object's frame in the run phase.
enum : uint8_t {
  kQvVmFrameCont,    // goes on with the next op in the same pass
  kQvVmFrameYield,   // runs and ends the object's frame
  kQvVmFrameWait,    // stays on the op until its condition holds
  kQvVmFrameMove,    // a movement op
  kQvVmFrameStop,    // ends the init phase
  kQvVmFrameVaries,  // goes on or ends the frame by its operands or result
};

// How the length is found.
enum : uint8_t {
  kQvVmLenFixed,
  kQvVmLenColourBlock,  // $2E: 6 with b1 bit 6, b4:b3 + 3 with bit 7, else 2
  kQvVmLenBlobCopy,     // $4E: b5:b4 + 4
  kQvVmLenColourFx,     // $88: by the sub-op b1
  kQvVmLenColourMath,   // $F1: 3 when b1 is nonzero, else 2
  kQvVmLenScreenMode,   // $FF: 5 for $90 and $97, else 2
};

struct QvVmOpInfo {
  const char* name;   // null: the op has no name
  uint16_t game;      // the bank-C0 routine it reproduces; 0 none
  uint8_t length;     // the fixed length (the rule decides for the computed ones)
  uint8_t rule;
  uint8_t phases;
  uint8_t frame;
  uint8_t traced;     // QV_VMTRACE prints it: 1 for every object, 2 for object 1 only
  QvVmPortFn port;    // its ported handler (offered by QvVmPortDispatch for kQvVmPhasePort)
  QvVmRunOpFn run;    // the run phase's route (the interpreter's case or the shared handler)
  QvVmInitOpFn init;  // the init phase's route
};

// The row of an op byte.
const QvVmOpInfo* QvVmOpInfoGet(uint8_t op);

// The handler arguments for the op at code offset `at` of object n.
QvVmPortCall QvVmPortCallMake(const QvFieldState* s, int n, int32_t at);
// The routes of the ops whose ported handler is all there is to them: the
// handler runs and the object goes on or stops as its result says.
int QvVmRunPorted(QvFieldState* s, int n, int32_t at, int32_t len);
int QvVmInitPorted(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);

// The run phase's handler of the object set-up ops (the rows marked
// kQvVmPhaseShared): the step result, or kQvVmUnrouted for other ops.
int QvVmOpShared(QvFieldState* s, int n, int32_t at, uint8_t op);

// ---- Ported handlers (C0 op routines on the work RAM) ----
int QvVmPortBranchOps(const QvVmPortCall* c, QvVmPortResult* out);      // $10-$16, $18
int QvVmPortResultOps(const QvVmPortCall* c, QvVmPortResult* out);      // $19, $1A, $1C
int QvVmPortReadOps(const QvVmPortCall* c, QvVmPortResult* out);        // $20, $23, $24
int QvVmPortSkipOps(const QvVmPortCall* c, QvVmPortResult* out);        // $27, $28
int QvVmPortInputOps(const QvVmPortCall* c, QvVmPortResult* out);       // $30-$44, $47
int QvVmPortCaptionOps(const QvVmPortCall* c, QvVmPortResult* out);     // $29, $2A, $2B, $2C, $2F, $32
int QvVmPortPaletteUpload(const QvVmPortCall* c, QvVmPortResult* out);  // $33
int QvVmPortRandomOp(const QvVmPortCall* c, QvVmPortResult* out);       // $7F
int QvVmPortScrollOps(const QvVmPortCall* c, QvVmPortResult* out);      // $E6, $F4
int QvVmPortObjSwitchOps(const QvVmPortCall* c, QvVmPortResult* out);   // $0A-$0C
int QvVmPortFacingOps(const QvVmPortCall* c, QvVmPortResult* out);      // $0F, $17, $1B, $1D-$1F, $25, $26, $A6, $A7
int QvVmPortColourBlockOp(const QvVmPortCall* c, QvVmPortResult* out);  // $2E
int QvVmPortColourFxOp(const QvVmPortCall* c, QvVmPortResult* out);     // $88
int QvVmPortPeekOps(const QvVmPortCall* c, QvVmPortResult* out);        // $48, $49
int QvVmPortPokeOps(const QvVmPortCall* c, QvVmPortResult* out);        // $4A-$4D
int QvVmPortAssignOps(const QvVmPortCall* c, QvVmPortResult* out);      // $50-$56, $58, $59
int QvVmPortArithOps(const QvVmPortCall* c, QvVmPortResult* out);       // $5B-$6F
int QvVmPortIncOps(const QvVmPortCall* c, QvVmPortResult* out);         // $71-$77
int QvVmPortArcMoveOp(const QvVmPortCall* c, QvVmPortResult* out);      // $7A
int QvVmPortSpeedOps(const QvVmPortCall* c, QvVmPortResult* out);       // $89, $8A
int QvVmPortAnimOps(const QvVmPortCall* c, QvVmPortResult* out);        // $AA-$AC, $AE, $B3, $B4, $B7
int QvVmPortChangeLocVars(const QvVmPortCall* c, QvVmPortResult* out);  // $E2
int QvVmPortTileCopyOp(const QvVmPortCall* c, QvVmPortResult* out);     // $E4
int QvVmPortCopyRequestOp(const QvVmPortCall* c, QvVmPortResult* out);  // $E5
int QvVmPortColourMathOps(const QvVmPortCall* c, QvVmPortResult* out);  // $F1, $FE

// ---- Interpreter routes (run: kQvVmGoOn / kQvVmYield; init: 1 and *next) ----
int QvVmOpCallRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $02-$07
int QvVmOpBusyRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $08, $09
int QvVmOpObjSwitchRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $0A-$0C
int QvVmOpObjSwitchInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpSetupRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $0D, $0E, $84, $87, $89, $8A
int QvVmOpSetupInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpFacingRun(QvFieldState* s, int n, int32_t at, int32_t len);  // facing ops, $A8, $A9
int QvVmOpFacingInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpTileReadRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $21, $22
int QvVmOpTileReadInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpSkipNoInputRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $2D
int QvVmOpColourBlockRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $2E
int QvVmOpColourBlockInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpBlobCopyRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $4E
int QvVmOpVarsRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $4F, $5A, $65, $66
int QvVmOpVarsInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpLoadRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $57, $5C, $62, $68, $6A, $6C, $6D, $80-$83
int QvVmOpLoadInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpArcMoveRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $7A
int QvVmOpShowRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $7C-$7E, $90, $91
int QvVmOpShowInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpColourFxRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $88
int QvVmOpColourFxInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpPlaceRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $8B-$8E
int QvVmOpPlaceInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpAnimRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $AA-$AC, $AE, $B3, $B4, $B7
int QvVmOpAnimInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpWaitRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $AD, $B9, $BA, $BC, $BD
int QvVmOpTextStageRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $B8
int QvVmOpTextStageInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpTextBoxRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $BB, $C0-$C4
int QvVmOpRequestRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $C8
int QvVmOpPartyRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $C7, $C9-$D7, $F8-$FA
int QvVmOpPartyInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpBattleRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $D8
// A party object sent to a built-in script at `at`: its interrupted work is
// kept for when the script returns, its counters and movement start afresh.
void QvVmRegroupDispatch(QvFieldState* s, int t, int32_t at);
int QvVmOpScatter3Run(QvFieldState* s, int n, int32_t at, int32_t len);  // $D9
int QvVmOpScatter2Run(QvFieldState* s, int n, int32_t at, int32_t len);  // $DA
int QvVmOpLocChangeRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $DD-$E2
int QvVmOpControlLockRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $E3
int QvVmOpControlLockInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpTileCopyRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $E4
int QvVmOpTileCopyInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpCopyRequestRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $E5
int QvVmOpScrollWaitRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $E7
int QvVmOpSoundRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $E8, $EA-$EE
int QvVmOpSoundInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpFadeRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $F0
int QvVmOpFadeInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
int QvVmOpFadeWaitRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $F2, $F3
int QvVmOpScreenModeRun(QvFieldState* s, int n, int32_t at, int32_t len);  // $FF
