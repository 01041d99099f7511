/*
 * Holds the game to one frame per kQvFrameMs, by a grid of deadlines or by the display's own
 * refresh. QvHostSwapMeasure presents and times a picture; QvHostPaceFrame then offers the frame
 * to QvHostScreenClockStep, and if that declines, QvHostPaceGrid waits for the deadline. Frames
 * that fall behind set a skip flag, which the caller reads through QvHostPaceSkipPending before
 * presenting. Both clocks share the one PaceState, including the anchor and the frame count, so
 * either can take over from the other. Time comes from a test's functions, a simulated clock or
 * SDL's counter, in that order.
 */
#include "host/pacing.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/env_switch.h"
#include "base/note.h"
#include "host/options.h"
#include "host/presenter.h"
#include "host/presenter_sdl.h"

// A switch added here also belongs in the list of QvHostPaceTestReset, which makes the switches be
// read afresh.
static QvEnvSwitch g_sw_trace{"QV_HOST_TRACE"};
static QvEnvSwitch g_sw_trace_ms{"QV_HOST_TRACE_MS"};
static QvEnvSwitch g_sw_timer_ms{"QV_HOST_TIMER_MS"};
static QvEnvSwitch g_sw_fake_vsync{"QV_FAKE_VSYNC_HZ"};
static QvEnvSwitch g_sw_pace_sim{"QV_PACE_SIM"};
static QvEnvSwitch g_sw_pace_log{"QV_PACE_LOG"};

// The good band of a present interval: a display of 59.25-60.75 Hz.
static constexpr double kGoodLow = 1000.0 / 60.75;
// The band runs from about 16.46 to 16.88 ms, both ends included.
static constexpr double kGoodHigh = 1000.0 / 59.25;
// Beyond this, time is given up instead of caught up, on the grid as well as on the screen's
// clock.
static constexpr double kStallMs = 250.0;
// Good intervals needed in a row before the screen's refresh may take the clock.
static constexpr long kGoodToTake = 45;
static constexpr double kBlockMs = 5000.0;
// From this many give-ups on, RuleApplies refuses the screen's clock until the state is reset.
static constexpr long kGiveUpsForGood = 2;
// A debt that reaches this many refreshes is dropped, so at most six are carried.
static constexpr int kCatchUpDropped = 7;

// The module's whole state except the switches, kept in one struct so that a test can reset it by
// a single assignment.
struct PaceState {
  // The grid.
  int anchored = 0;
  // The time, in ms, at which slot 0 ended: slot n ends at anchor + n * kQvFrameMs.
  double anchor = -1.0;
  long count = 0;
  int skip = 0;
  double lastLate = 0.0;
  long reanchors = 0;
  double reanchoredMs = 0.0;
  long skippedPresents = 0;
  // The last present, and the end of the last pacing.
  double presentTime = 0.0;
  // Set by a present and cleared by the next QvHostScreenClockStep, so 0 there means that the
  // frame had no present.
  int presentMeasured = 0;
  // The time from the end of the last pacing to the start of the swap, not from one present to the
  // next.
  double presentInterval = 0.0;
  double swapMs = 0.0;
  int32_t presentHz = 60;
  int paceEndKnown = 0;
  double paceEnd = 0.0;
  // The display-sync rule.
  int previousKnown = 0;
  double previousPresent = 0.0;
  long good = 0;
  double averagePeriod = kQvFrameMs;
  int screenClock = 0;
  int catchUp = 0;
  long fast = 0;
  long giveUps = 0;
  // Minus infinity, so that the first takeover isn't held back.
  double blockUntil = -std::numeric_limits<double>::infinity();
  int expectedKnown = 0;
  double expected = 0.0;
  // The screen's clock itself asked for the next present to be skipped, so a step without one is
  // expected.
  int pending = 0;
  // What the audio output last recorded.
  long audioBytes = 0;
  double audioRatio = 1.0;
  // The simulated clock and the fake vertical sync's first wait.
  double simNow = 0.0;
  int fakeBaseKnown = 0;
  double fakeBase = 0.0;
  // The display's rate, asked again after every 120 calls.
  int32_t hzCached = 60;
  long hzCalls = 0;
  // The switches, parsed once.
  int switchesRead = 0;
  double simHz = 0.0;
  int simLock = 0;
  double fakeHz = 0.0;
  long timerMs = 0;
  long traceLevel = 0;
  double traceMs = 8.0;
  int logOpened = 0;
  FILE* log = nullptr;
  // The test's clock.
  QvHostPaceNowFn testNow = nullptr;
  QvHostPaceSleepFn testSleep = nullptr;
  void* testUser = nullptr;
};

static PaceState g;

// Gives the fallback for an unset, empty or non-numeric value. Text after a number is ignored:
// "8ms" reads as 8.
static double ParseDouble(QvEnvSwitch* sw, double fallback) {
  const char* v = QvEnvValue(sw);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  double d = strtod(v, &end);
  return end == v ? fallback : d;
}

static void ReadSwitches() {
  if (g.switchesRead) return;
  g.switchesRead = 1;
  const char* sim = QvEnvValue(&g_sw_pace_sim);
  if (sim && *sim) {
    char* end = nullptr;
    double r = strtod(sim, &end);
    // "60,lock" gives a 60 Hz simulation that may also use the screen's clock, "60" one that may
    // not. Rates below 1 leave the simulation off.
    if (end != sim && r >= 1.0) {
      g.simHz = r;
      g.simLock = strcmp(end, ",lock") == 0 ? 1 : 0;
    }
  }
  double f = ParseDouble(&g_sw_fake_vsync, 0.0);
  g.fakeHz = f >= 1.0 ? f : 0.0;
  g.timerMs = QvEnvLong(&g_sw_timer_ms, 0);
  g.traceLevel = QvEnvOn(&g_sw_trace) ? QvEnvLong(&g_sw_trace, 1) : 0;
  g.traceMs = ParseDouble(&g_sw_trace_ms, 8.0);
}

double QvHostPaceSim(int* lock) {
  ReadSwitches();
  if (lock) *lock = g.simLock;
  return g.simHz;
}

double QvHostFakeVsyncHz() {
  ReadSwitches();
  return g.fakeHz;
}

int QvHostTraceOn() { return QvEnvOn(&g_sw_trace); }

double QvHostClockMs() {
  if (g.testNow) return g.testNow(g.testUser);
  if (QvHostPaceSim(nullptr) > 0) return g.simNow;
  return double(SDL_GetPerformanceCounter()) * 1000.0 / double(SDL_GetPerformanceFrequency());
}

// Sleeps ms exactly (the rounding is the caller's); 0 is a yield.
static void Sleep(double ms) {
  // With a test clock that has no sleep function nothing moves here, so its time has to advance by
  // itself or the grid's wait wouldn't end.
  if (g.testNow) {
    if (g.testSleep) g.testSleep(g.testUser, ms);
    return;
  }
  if (QvHostPaceSim(nullptr) > 0) {
    // A yield still moves the simulated clock a little. The grid asks for 0 ms near its deadline
    // and would otherwise loop forever.
    g.simNow += ms > 0 ? ms : 0.05;
    return;
  }
  SDL_Delay(ms > 0 ? Uint32(ms) : 0);
}

void QvHostDelay(double ms) {
  ReadSwitches();
  // Imitates a coarse system timer by rounding up: with timerMs 15, a wait of 3 ms becomes 15. A
  // yield stays a yield.
  if (ms > 0 && g.timerMs > 0) ms = std::ceil(ms / double(g.timerMs)) * double(g.timerMs);
  Sleep(ms);
}

// Moves the clock on to at least t: the simulated clock jumps, a test's clock
// sleeps the difference, the real one is busy-waited as a blocking swap would.
static void WaitUntil(double t) {
  double now = QvHostClockMs();
  if (now >= t) return;
  if (g.testNow) {
    if (g.testSleep) g.testSleep(g.testUser, t - now);
    return;
  }
  if (QvHostPaceSim(nullptr) > 0) {
    g.simNow = t;
    return;
  }
  while (QvHostClockMs() < t) {
  }
}

int32_t QvHostDisplayHz(QvPresenter* p) {
  // Asks SDL on the first call and then on every 120th. Without a window or a usable rate the
  // answer is 60.
  if (g.hzCalls % 120 == 0) {
    int32_t hz = 60;
    SDL_Window* win = p ? QvPresenterWindow(p) : nullptr;
    if (win) {
      int index = SDL_GetWindowDisplayIndex(win);
      SDL_DisplayMode mode;
      if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
    }
    g.hzCached = hz;
  }
  g.hzCalls++;
  return g.hzCached;
}

void QvHostSwapMeasure(QvPresenter* p) {
  int lock = 0;
  const double simHz = QvHostPaceSim(&lock);
  if (simHz > 0) {
    // A simulated display: the present lands on the first refresh after the
    // frame's last 3 ms.
    const double period = 1000.0 / simHz;
    const double now = QvHostClockMs();
    g.presentInterval = 3.0;
    g.swapMs = 0.0;
    // At 60 Hz a frame at 10 ms makes the refresh at 16.67, but one at 15 ms is ready at 18 and
    // lands on 33.33.
    const double at = (std::trunc((now + 3.0) / period) + 1.0) * period;
    WaitUntil(at);
    g.presentTime = at;
    g.presentHz = int32_t(std::lround(simHz));
  } else {
    const double start = QvHostClockMs();
    g.presentInterval = g.paceEndKnown ? start - g.paceEnd : 0.0;
    if (p) QvPresenterSwap(p);
    const double fakeHz = QvHostFakeVsyncHz();
    if (fakeHz > 0) {
      // Block to the next refresh of the fake display, as vertical sync would.
      const double period = 1000.0 / fakeHz;
      const double now = QvHostClockMs();
      // The first wait fixes the phase of the fake refreshes; later ones are counted from it.
      if (!g.fakeBaseKnown) {
        g.fakeBaseKnown = 1;
        g.fakeBase = now;
      }
      // Takes the next refresh strictly after now: at 50 Hz with base 100, a swap done at 130
      // waits until 140, and one done at exactly 140 until 160.
      WaitUntil(g.fakeBase + (std::floor((now - g.fakeBase) / period) + 1.0) * period);
    }
    const double end = QvHostClockMs();
    g.swapMs = end - start;
    g.presentTime = end;
    g.presentHz = fakeHz > 0 ? int32_t(std::lround(fakeHz)) : QvHostDisplayHz(p);
  }
  g.presentMeasured = 1;
}

int QvHostScreenClock() { return g.screenClock; }
int QvHostPaceSkipPending() { return g.skip; }
int QvHostPaceAnchored() { return g.anchored; }
// The end of the last counted slot, which is where the next one begins.
double QvHostPaceSlotStart() { return g.anchor + double(g.count) * kQvFrameMs; }
void QvHostPaceSkipCount() { g.skippedPresents++; }

// Clears just the grid; the next QvHostPaceGrid anchors it at its own time. The skip flag, the
// screen's clock and the other statistics stay.
void QvHostPaceReset() {
  g.anchored = 0;
  g.anchor = -1.0;
  g.count = 0;
}

void QvHostPaceAudioNote(long queuedBytes, double rateRatio) {
  g.audioBytes = queuedBytes;
  g.audioRatio = rateRatio;
}

// Opens the log on the first call and doesn't try again if that fails. Each line is flushed, so
// the file is complete up to the last frame.
void QvHostPaceLog(double t, int presentMeasured) {
  if (!g.logOpened) {
    g.logOpened = 1;
    const char* path = QvEnvValue(&g_sw_pace_log);
    if (path && *path) g.log = fopen(path, "w");
  }
  if (!g.log) return;
  fprintf(g.log, "%ld %.3f %d %d %ld %.6f %.2f %.2f\n", g.count, t, presentMeasured ? 1 : 0, g.screenClock,
          g.audioBytes, g.audioRatio, presentMeasured ? g.presentInterval : 0.0, presentMeasured ? g.swapMs : 0.0);
  fflush(g.log);
}

// Tells whether the screen's refresh may be the clock at all. A real window needs the option and a
// blocking present; a simulation needs its lock. The rate is a whole number here, so 59, 60 and 61
// pass.
static int RuleApplies() {
  const QvOptions* o = QvOptionsGet();
  int lock = 0;
  const double simHz = QvHostPaceSim(&lock);
  const int window = QvHostInteractive() && o->display_sync && (o->vsync || QvHostFakeVsyncHz() > 0);
  const int sim = simHz > 0 && lock;
  return (window || sim) && g.presentHz >= 59 && g.presentHz <= 61 && g.giveUps < kGiveUpsForGood;
}

// Returns 1 when the frame was counted on the screen's clock and the caller must not wait, 0 when
// the grid has to pace it. It uses up the measured present, so it may run once per frame.
int QvHostScreenClockStep(double now) {
  const int measured = g.presentMeasured;
  g.presentMeasured = 0;
  double interval = -1.0;
  if (measured) {
    if (g.previousKnown) interval = g.presentTime - g.previousPresent;
    g.previousKnown = 1;
    g.previousPresent = g.presentTime;
  } else {
    // A frame without a present breaks the chain; otherwise the next interval would span two
    // frames and look like a missed refresh.
    g.previousKnown = 0;
  }

  if (!RuleApplies()) {
    g.pending = 0;
    g.screenClock = 0;
    g.catchUp = 0;
    g.fast = 0;
    g.good = 0;
    return 0;
  }

  const int wasPending = g.pending;
  g.pending = 0;

  if (interval >= kGoodLow && interval <= kGoodHigh) {
    g.good++;
    // The average follows quickly, by a tenth of the difference, while the run is short, and by a
    // hundredth from the 45th good interval on.
    const double k = g.good < kGoodToTake ? 0.1 : 0.01;
    g.averagePeriod += k * (interval - g.averagePeriod);
  } else if (interval >= 0) {
    // One interval outside the band ends the run. If the screen's clock already rules, it keeps
    // it, and the code below deals with the odd interval.
    g.good = 0;
    if (!g.screenClock) {
      g.averagePeriod = kQvFrameMs;
      return 0;
    }
  }

  if (!g.screenClock) {
    if (g.good < kGoodToTake || now < g.blockUntil) return 0;
    g.screenClock = 1;
    g.catchUp = 0;
    g.fast = 0;
    if (QvHostTraceOn()) QvNote("host: frame %ld -- the screen's refresh takes the clock\n", g.count + 1);
  }

  // Three short intervals in a row mean that presents don't block at the expected rate, so the
  // grid takes over again. The screen's clock may return after kBlockMs at the earliest.
  if (interval >= 0 && interval < kGoodLow) {
    g.fast++;
    if (g.fast >= 3) {
      g.giveUps++;
      g.screenClock = 0;
      g.good = 0;
      g.blockUntil = now + kBlockMs;
      if (QvHostTraceOn()) QvNote("host: frame %ld -- presents %.1f ms apart, the own clock again\n", g.count + 1, interval);
      return 0;
    }
  } else {
    g.fast = 0;
  }

  if (measured) {
    // After a gap of unknown length or a stall there is nothing sensible to compare with, so the
    // expectation restarts at this present and no refreshes are counted as missed.
    if (!g.expectedKnown || interval < 0 || interval > kStallMs) {
      g.expectedKnown = 1;
      g.expected = g.presentTime;
    } else {
      g.expected += g.averagePeriod;
      // The 0.25 makes a present count as a refresh late from three quarters of a period: 0.8
      // periods late gives floor(1.05) = 1, while 0.7 gives 0.
      const double missed = std::floor((g.presentTime - g.expected) / g.averagePeriod + 0.25);
      if (missed > 0) {
        g.catchUp += int(missed);
        if (g.catchUp >= kCatchUpDropped) g.catchUp = 0;
        g.expected += missed * g.averagePeriod;
      }
    }
    // Drawn a tenth of the way to the real present, so that small errors in the average period
    // don't build up.
    g.expected += 0.1 * (g.presentTime - g.expected);
  } else if (!wasPending) {
    // No present was made and none was to be skipped on this clock's behalf, so the grid paces
    // this frame.
    return 0;
  }

  g.count++;
  // The skip flag follows the catch-up: once the debt is paid the next
  // frame presents again.
  g.skip = 0;
  // Each missed refresh is repaid by one frame that runs without a present and so doesn't block on
  // the display. With pending set, the next step accepts that frame.
  if (g.catchUp > 0) {
    g.pending = 1;
    g.skip = 1;
    g.catchUp--;
  }
  // This frame's slot ends now, so that handing the clock back is seamless.
  g.anchor = now - double(g.count) * kQvFrameMs;
  return 1;
}

void QvHostPaceGrid() {
  double now = QvHostClockMs();
  if (!g.anchored) {
    g.anchored = 1;
    g.anchor = now;
  }
  // Read before QvHostScreenClockStep, which clears the flag.
  const int measured = g.presentMeasured;
  const double t = measured ? g.presentTime : now;
  if (QvHostScreenClockStep(now)) {
    QvHostPaceLog(t, measured);
    return;
  }
  g.count++;
  QvHostPaceLog(t, measured);
  // Reckoned from the anchor and not from the previous frame, so that errors of single sleeps
  // don't add up.
  const double deadline = g.anchor + double(g.count) * kQvFrameMs;
  if (now < deadline) {
    while (now < deadline) {
      const double d = deadline - now;
      // Sleeps whole milliseconds with one to spare, then yields: 9.6 ms left gives a sleep of 8,
      // and the last 1.6 are spent in yields.
      QvHostDelay(d > 2.0 ? std::trunc(d - 1.0) : 0.0);
      now = QvHostClockMs();
    }
    g.skip = 0;
    return;
  }
  const double late = now - deadline;
  // Lateness within the stall limit is kept as a debt, unless a present was already skipped and
  // the frame is no less late than before. In that case skipping doesn't help, and the grid is
  // moved below.
  if (late <= kStallMs && !(g.skip && late >= g.lastLate)) {
    g.lastLate = late;
    // Only a whole frame of lateness skips the next present; a frame that
    // owes less presents again, so one late frame costs one present.
    g.skip = late >= kQvFrameMs ? 1 : 0;
    if (g.skip && QvHostTraceOn()) QvNote("host: frame %ld late %.1f ms -- next present skipped\n", g.count, late);
    return;
  }
  if (QvHostTraceOn()) {
    if (late > kStallMs)
      QvNote("host: frame %ld late %.1f ms -- STALL, re-anchored\n", g.count, late);
    else
      QvNote("host: frame %ld late %.1f ms -- the skip did not catch up, re-anchored\n", g.count, late);
  }
  // Moves the deadline just missed to now, so the lost time is forgiven and the next frame has a
  // full slot.
  g.anchor += late;
  g.reanchors++;
  g.reanchoredMs += late;
  g.skip = 0;
}

// Paces one frame and returns the time at which that ended. The same time is the starting point
// for the next present interval and for the traced work time.
double QvHostPaceFrame() {
  ReadSwitches();
  const double now = QvHostClockMs();
  if (g.traceLevel >= 2 && g.paceEndKnown && now - g.paceEnd > g.traceMs)
    QvNote("host: frame %ld work %.1f ms\n", g.count + 1, now - g.paceEnd);
  QvHostPaceGrid();
  const double end = QvHostClockMs();
  g.paceEndKnown = 1;
  g.paceEnd = end;
  return end;
}

void QvHostPaceStatsGet(QvHostPaceStats* out) {
  if (!out) return;
  out->gridFrames = g.count;
  out->reanchors = g.reanchors;
  out->reanchoredMs = g.reanchoredMs;
  out->skippedPresents = g.skippedPresents;
  out->giveUps = g.giveUps;
  out->averagePeriod = g.averagePeriod;
  out->catchUp = g.catchUp;
}

// Without a now function the normal clocks return, and sleep and user are dropped too.
void QvHostPaceClockSet(QvHostPaceNowFn now, QvHostPaceSleepFn sleep, void* user) {
  g.testNow = now;
  g.testSleep = now ? sleep : nullptr;
  g.testUser = now ? user : nullptr;
}

// Also removes a test's clock, so QvHostPaceClockSet has to be called after this, not before. The
// log is closed first because the assignment would lose its handle.
void QvHostPaceTestReset() {
  if (g.log) fclose(g.log);
  g = PaceState{};
  QvEnvSwitch* switches[] = {&g_sw_trace, &g_sw_trace_ms, &g_sw_timer_ms, &g_sw_fake_vsync, &g_sw_pace_sim, &g_sw_pace_log};
  for (QvEnvSwitch* sw : switches) QvEnvForget(sw);
}
