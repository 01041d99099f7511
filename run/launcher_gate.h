// The launcher gate of a plain start: finds the data folder and turns the
// start into "--assets <folder>/qv_assets.dat --boot". Until the setup window
// exists, a plain start without the data says which files it needs and ends.
#pragma once

// Acts only for a plain start (no argument beginning with '-', at most one
// argument, QV_NOPACE unset) and may replace both. 0: go on; 2: the user
// closed the launcher; else the run's exit code (1: no data folder).
int QvLauncherGate(int* argc, char*** argv);

// Test-only: forgets the replaced argument list.
void QvLauncherGateTestReset();
