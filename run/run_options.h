// The option parse: fills the command-line block from the arguments, or ends
// the program with a run-and-exit check's code.
#pragma once

#include "run/command_line.h"

// The largest walk file read whole; a larger one is refused like an unreadable one.
inline constexpr long kQvRunWalkFileMax = 16L << 20;

// Walks argv[1..argc-1] over a block already reset (QvRunCommandLineReset).
// Returns 0 to go on, or 1 when the program ends now with *exitCode: a
// run-and-exit check ran (its result), or "--walkfile" could not be read (1).
// Paths stay pointers into argv; the walk file's text is the block's own.
int QvRunOptionsParse(QvRunCommandLine* cl, int argc, char** argv, int* exitCode);

// "--at" counts as a start position only with an x of 0 or more.
inline int QvRunStartPositionGiven(const QvRunCommandLine* cl) { return cl && cl->startX >= 0; }
