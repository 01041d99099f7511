// The run-and-exit checks: one routine each, run in place of the game from the
// option parse, with the argument count, the argument list and the index of
// the check's option; the result is the process exit code. Each check sits in
// a slot that its subsystem fills; an empty slot runs the stand-in, which says
// that the check does not run and ends with 1, so that it never passes.
#pragma once

enum QvRunCheck : int {
  kQvRunCheckMenuCost,     // "--menucost"
  kQvRunCheckPassCost,     // "--passcost"
  kQvRunCheckReloadCost,   // "--reloadcost"
  kQvRunCheckAscCensus,    // "--asccensus"
  kQvRunCheckSram,         // "--sramcheck"
  kQvRunCheckLoad,         // "--loadcheck"
  kQvRunCheckSeqStage,     // "--seqstage"
  kQvRunCheckOwOp05,       // "--owop05"
  kQvRunCheckWipeCall,     // "--wipecall"
  kQvRunCheckOwWinCall,    // "--owwincall"
  kQvRunCheckOwWinMask,    // "--owwinmask"
  kQvRunCheckWipeMask,     // "--wipemask"
  kQvRunCheckSeqHdma,      // "--seqhdma"
  kQvRunCheckSeqTimeline,  // "--seqtimeline"
  kQvRunCheckWinGrad,      // "--wingradtest"
  kQvRunCheckTech,         // "--techtest"
  kQvRunCheckEquip,        // "--equiptest"
  kQvRunCheckItem,         // "--itemtest"
  kQvRunCheckCount
};

typedef int (*QvRunCheckFn)(void* user, int argc, char** argv, int index);

// Fills a slot (a null fn gives it back to the stand-in). A check outside the
// table is ignored.
void QvRunCheckSet(int check, QvRunCheckFn fn, void* user);
// Every slot back to the stand-in.
void QvRunChecksReset();
// The option that starts a check ("--menucost"), or null outside the table.
const char* QvRunCheckOption(int check);
// Runs a check; its result is the exit code. A check outside the table ends
// with 1 as well.
int QvRunCheckRun(int check, int argc, char** argv, int index);
