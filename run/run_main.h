// The program's entry: the start-up steps in their fixed order, then the
// frame loop. Start-up failures print a "FAIL: " line on standard output and
// end with 2 (table pack, asset container, test capture), 3 (start scene) or
// 4 (SDL, window); the launcher gate ends with 1.
#pragma once

struct QvRun;

// The process exit code.
int QvRunMain(int argc, char** argv);

// The run record start-up fills (process-wide).
QvRun* QvRunGet();

// Test-only: frees what the last start-up left (container, start scene,
// buffers, capture, pictures, presenter), clears the run record and lets every
// "NOT PORTED" note and switch be read again, so QvRunMain can run again.
void QvRunMainTestReset();
