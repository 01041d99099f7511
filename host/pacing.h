// Pacing: the game runs on a 60.000 Hz grid of 16.6667 ms slots. After a
// frame's presents the frame loop calls QvHostPaceFrame, which waits for the
// end of the frame's slot; a late frame makes the next present be skipped, a
// stall re-anchors the grid, and with display_sync and vertical sync on a
// display of 59-61 Hz the display's refresh can take the clock over.
// Process-wide state, main thread only; times are milliseconds of
// QvHostClockMs, as doubles.
#pragma once

#include <cstdint>

struct QvPresenter;

inline constexpr double kQvFrameMs = 1000.0 / 60.0;

// SDL's performance counter in ms, or the simulated clock under QV_PACE_SIM.
double QvHostClockMs();
// Waits for the end of the current frame's slot; the clock after it.
double QvHostPaceFrame();
// The grid step inside it.
void QvHostPaceGrid();
// The display-sync rule for this frame: 1 when the display paced it.
int QvHostScreenClockStep(double now);
// Shows the back buffer (QvPresenterSwap) and measures the present; after
// every present of the game, between pictures included.
void QvHostSwapMeasure(QvPresenter* p);
// The refresh rate of the display that holds the window; 60 when SDL cannot
// tell. Asked again after every 120 calls.
int32_t QvHostDisplayHz(QvPresenter* p);
// The switches: QV_FAKE_VSYNC_HZ (0 off), QV_PACE_SIM's rate (0 off) and its
// ",lock"; sleeps rounded up to QV_HOST_TIMER_MS; QV_HOST_TRACE set.
double QvHostFakeVsyncHz();
double QvHostPaceSim(int* lock);
void QvHostDelay(double ms);
// The reports ("host: frame %ld ...") name a frame by its count on the grid
// once it is paced.
int QvHostTraceOn();
// One QV_PACE_LOG line (t: the present's time, or now without one).
void QvHostPaceLog(double t, int presentMeasured);

// Set while the display's refresh paces the game (the audio output reads it).
int QvHostScreenClock();
// The grid as the present reads it: whether pacing asked to skip the next
// present, whether the grid is anchored, and the start of the current
// frame's slot (anchor + 16.6667 ms x the grid's frame count).
int QvHostPaceSkipPending();
int QvHostPaceAnchored();
double QvHostPaceSlotStart();
// The overlay forgets the grid when it closes, so the time spent in it is
// not caught up.
void QvHostPaceReset();
// What the audio output last recorded for the pace log: the queue's size in
// bytes and its rate ratio.
void QvHostPaceAudioNote(long queuedBytes, double rateRatio);

// The pacing's counters, for tests and the summary.
struct QvHostPaceStats {
  long gridFrames;       // frames counted since the anchor
  long reanchors;
  double reanchoredMs;
  long skippedPresents;  // counted by the present (QvHostPaceSkipCount)
  long giveUps;          // the display handed the clock back
  double averagePeriod;  // the display-sync rule's average refresh period
  int catchUp;           // frames still to catch up
};
void QvHostPaceStatsGet(QvHostPaceStats* out);
// The present counts a skipped present here.
void QvHostPaceSkipCount();

// Test-only: forgets the grid, the display-sync rule and every cached switch.
void QvHostPaceTestReset();
// Test-only: a clock of the test's own in place of the real and the simulated
// one: now() answers QvHostClockMs, sleep() takes every sleep (after the
// QV_HOST_TIMER_MS rounding; 0 ms is a yield) and every wait for a refresh.
// A null now() restores the ordinary clock. QvHostPaceTestReset clears it.
typedef double (*QvHostPaceNowFn)(void* user);
typedef void (*QvHostPaceSleepFn)(void* user, double ms);
void QvHostPaceClockSet(QvHostPaceNowFn now, QvHostPaceSleepFn sleep, void* user);
