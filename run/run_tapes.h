// The frame tapes recorded from the console (QV_LITTAPE, QV_CLKTAPE): text
// files of decimal frame numbers in any order, each read once on first use
// and kept apart from the other. An unset, empty or unreadable switch gives
// an empty tape.
#pragma once

#include <cstdint>

// The first entry of the named switch's tape, in file order, that is greater
// than frame (signed), or -1. The name is kept: pass a literal.
int32_t QvRunTapeNext(const char* name, int32_t frame);
int32_t QvRunClkTapeNext(int32_t frame);
int32_t QvRunLitTapeNext(int32_t frame);

// Test-only: forgets every tape read, so the next use reads its switch again.
void QvRunTapesTestReset();
