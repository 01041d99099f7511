// The run-and-exit checks: one routine each, run in place of the game from the
// option parse, with the argument count, the argument list and the index of
// the check's option; the result is the process exit code. Each check sits in
// a slot that starts with the check built here (QvCheck...) where there is one;
// a slot without one runs the stand-in, which says that the check does not run
// and ends with 1, so that it never passes. A test may put its own in a slot.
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

// Fills a slot (a null fn gives it back to the built check or the stand-in).
// A check outside the table is ignored.
void QvRunCheckSet(int check, QvRunCheckFn fn, void* user);
// Every slot back to the built check or the stand-in.
void QvRunChecksReset();
// The option that starts a check ("--menucost"), or null outside the table.
const char* QvRunCheckOption(int check);
// Runs a check; its result is the exit code. A check outside the table ends
// with 1 as well.
int QvRunCheckRun(int check, int argc, char** argv, int index);

// The built checks, each called with (argument count, argument list, index of
// its option); the result is the exit code. Output goes to standard output,
// each line with the check's own tag.
int QvCheckMenuCost(int argc, char** argv, int index);     // SRAM file
int QvCheckPassCost(int argc, char** argv, int index);     // capture, location (hex)
int QvCheckReloadCost(int argc, char** argv, int index);   // capture, location (hex) [c8]
int QvCheckAscCensus(int argc, char** argv, int index);
int QvCheckSram(int argc, char** argv, int index);         // SRAM file
int QvCheckLoad(int argc, char** argv, int index);         // SRAM file
int QvCheckSeqStage(int argc, char** argv, int index);     // [entry [frames [starts]]]
int QvCheckOwOp05(int argc, char** argv, int index);
int QvCheckWipeCall(int argc, char** argv, int index);     // capture in, capture out
int QvCheckOwWinCall(int argc, char** argv, int index);    // capture in, routine (hex), capture out
int QvCheckOwWinMask(int argc, char** argv, int index);    // capture, a, b, c
int QvCheckWipeMask(int argc, char** argv, int index);     // capture
int QvCheckSeqHdma(int argc, char** argv, int index);      // [memory image]
int QvCheckSeqTimeline(int argc, char** argv, int index);  // [entry [count]]
int QvCheckWinGrad(int argc, char** argv, int index);
int QvCheckTech(int argc, char** argv, int index);
int QvCheckEquip(int argc, char** argv, int index);        // captures
int QvCheckItem(int argc, char** argv, int index);         // capture before, capture after

// The stand-in of a check whose routine is not built (also what a built check
// answers when the scene machine it drives is missing): names the option and
// ends with 1.
int QvRunCheckStandIn(int check, int argc, char** argv, int index);
