// "--walktest" with a direction letter: in place of SDL and the frame loop,
// the lead walks the start scene in one direction ('r' right, 'l' left, 'd'
// down, 'u' up; any other letter stands still) for up to 900 steps, stopping
// at the first step that does not move it, and one line tells where it got:
// "walktest: scene %d dir %c: (%.1f,%.1f) -> (%.1f,%.1f) subtile=(%d,%d)/256 %d steps %s"
// with the positions in tiles, the end's place within its tile, and
// "BLOCKED" or "open". QV_RUN makes the steps running ones.
#pragma once

struct QvRun;

// The walk, then the start scene and the asset container freed; 0.
int QvRunWalkTest(QvRun* run);
// The walk and its line alone, on the run's scene, field state and lead
// position; the steps taken.
int QvRunWalkTestSteps(QvRun* run);

// Test-only: the QV_RUN switch is read again.
void QvRunWalkTestReset();
