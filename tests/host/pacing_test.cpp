#include "host/pacing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/options.h"
#include "support/temp_files.h"

namespace {

constexpr double kP = 1000.0 / 60.0;

// A clock the test drives: sleeps advance it by their length, a yield by 0.05 ms.
struct FakeClock {
  double now = 0;
  std::vector<double> slept;
};

double FakeNow(void* user) { return static_cast<FakeClock*>(user)->now; }
void FakeSleep(void* user, double ms) {
  FakeClock* c = static_cast<FakeClock*>(user);
  c->slept.push_back(ms);
  c->now += ms > 0 ? ms : 0.05;
}

class Pacing : public ::testing::Test {
 protected:
  FakeClock clock;
  void SetUp() override {
    QvHostPaceTestReset();
    QvOptionsTestReset();
  }
  void TearDown() override {
    QvHostPaceTestReset();
    QvOptionsTestReset();
  }
  void UseClock(double start) {
    clock.now = start;
    QvHostPaceClockSet(FakeNow, FakeSleep, &clock);
  }
  // The frame's work ends at t (never earlier than the clock), then pacing.
  void PaceAt(double t) {
    if (t > clock.now) clock.now = t;
    QvHostPaceFrame();
  }
  // One game frame as the frame presentation runs it: a present unless the
  // pacing asked to skip it, then the pacing. 1 when the present was skipped.
  static int Frame() {
    int skipped = QvHostPaceSkipPending();
    if (skipped)
      QvHostPaceSkipCount();
    else
      QvHostSwapMeasure(nullptr);
    QvHostPaceFrame();
    return skipped;
  }
  static void DisplaySync(int interactive, int vsync, int displaySync) {
    QvHostInteractiveSet(interactive);
    QvOptionsGet()->vsync = vsync;
    QvOptionsGet()->display_sync = displaySync;
  }
  static QvHostPaceStats Stats() {
    QvHostPaceStats s{};
    QvHostPaceStatsGet(&s);
    return s;
  }
};

// Frame 1 is paced at 0 (the anchor); each later frame ends `ends[i]` ms
// after its deadline, or as soon as it can (kAsap: a frame that ends when the
// previous one did, behind its deadline by what is still owed).
constexpr double kAsap = -1e9;

struct LateCase {
  const char* name;
  int frames;
  double ends[3];
  int skip[3];       // the skip flag after each
  long reanchors[3]; // the re-anchors after each
  double reanchoredMs;
  const char* lines;  // the trace's reports, in order
};

const LateCase kLateCases[] = {
    {"20 ms late skips the next present only: the frame after it owes 3.3 ms and presents", 3, {20, kAsap, -5},
     {1, 0, 0}, {0, 0, 0}, 0, "host: frame 2 late 20.0 ms -- next present skipped\n"},
    {"a second late frame later still re-anchors", 2, {20, 25}, {1, 0}, {0, 1}, 25,
     "host: frame 2 late 20.0 ms -- next present skipped\n"
     "host: frame 3 late 25.0 ms -- the skip did not catch up, re-anchored\n"},
    {"a second late frame that gained keeps the schedule and the skip", 2, {20, 19}, {1, 1}, {0, 0}, 0,
     "host: frame 2 late 20.0 ms -- next present skipped\n"
     "host: frame 3 late 19.0 ms -- next present skipped\n"},
    {"a stall re-anchors at once without a skip", 2, {300, -5}, {0, 0}, {1, 1}, 300,
     "host: frame 2 late 300.0 ms -- STALL, re-anchored\n"},
    {"250 ms is still caught up, a frame at a time", 3, {250, kAsap, kAsap}, {1, 1, 1}, {0, 0, 0}, 0,
     "host: frame 2 late 250.0 ms -- next present skipped\n"
     "host: frame 3 late 233.3 ms -- next present skipped\n"
     "host: frame 4 late 216.7 ms -- next present skipped\n"},
    {"10 ms late neither skips nor re-anchors", 2, {10, -5}, {0, 0}, {0, 0}, 0, ""},
    {"less than a whole frame late does not skip", 2, {16, -5}, {0, 0}, {0, 0}, 0, ""},
};

TEST_F(Pacing, LateFramesSkipOrReanchorAsTheirLatenessSays) {
  for (const LateCase& c : kLateCases) {
    SCOPED_TRACE(c.name);
    QvHostPaceTestReset();
    QvTestEnv trace("QV_HOST_TRACE", "1");
    QvTestNotes notes;
    UseClock(0);
    PaceAt(0);
    for (int i = 0; i < c.frames; i++) {
      SCOPED_TRACE(i);
      PaceAt(QvHostPaceSlotStart() + kP + c.ends[i]);
      EXPECT_EQ(QvHostPaceSkipPending(), c.skip[i]);
      EXPECT_EQ(Stats().reanchors, c.reanchors[i]);
    }
    QvHostPaceStats s = Stats();
    EXPECT_NEAR(s.reanchoredMs, c.reanchoredMs, 1e-6);
    EXPECT_EQ(s.gridFrames, c.frames + 1);
    EXPECT_EQ(notes.text, c.lines);
  }
}

TEST_F(Pacing, AFrameTenMsLateLeavesTheNextOneSixPointSevenMs) {
  UseClock(0);
  PaceAt(0);
  PaceAt(2 * kP + 10);
  const double before = clock.now;
  const size_t sleeps = clock.slept.size();
  EXPECT_NEAR(QvHostPaceSlotStart() + kP - before, kP - 10, 1e-9);
  QvHostPaceFrame();
  EXPECT_GE(clock.now - before, kP - 10);
  EXPECT_LT(clock.now - before, kP - 10 + 0.051);
  // The wait sleeps whole ms to 1 ms before the deadline, then yields.
  ASSERT_GT(clock.slept.size(), sleeps + 1);
  EXPECT_EQ(clock.slept[sleeps], 5.0);
  for (size_t i = sleeps + 1; i < clock.slept.size(); i++) EXPECT_EQ(clock.slept[i], 0.0);
}

TEST_F(Pacing, AStallReanchorsSoTheNextFrameHasAWholeSlot) {
  UseClock(0);
  PaceAt(0);
  PaceAt(2 * kP + 300);
  EXPECT_NEAR(QvHostPaceSlotStart(), clock.now, 1e-9);
  const double before = clock.now;
  QvHostPaceFrame();
  EXPECT_GE(clock.now - before, kP);
  EXPECT_LT(clock.now - before, kP + 0.051);
  EXPECT_EQ(QvHostPaceSkipPending(), 0);
}

TEST_F(Pacing, TheOverlaysResetDoesNotCatchUpTheTimeSpentInIt) {
  UseClock(0);
  for (int i = 0; i < 5; i++) QvHostPaceFrame();
  EXPECT_EQ(QvHostPaceAnchored(), 1);
  clock.now += 1000;
  QvHostPaceReset();
  EXPECT_EQ(QvHostPaceAnchored(), 0);
  const double before = clock.now;
  QvHostPaceFrame();
  QvHostPaceStats s = Stats();
  EXPECT_EQ(s.reanchors, 0);
  EXPECT_EQ(s.gridFrames, 1);
  EXPECT_EQ(QvHostPaceSkipPending(), 0);
  EXPECT_NEAR(QvHostPaceSlotStart(), before + kP, 1e-9);
}

// A simulated display and the display-sync rule's conditions.
struct SyncCase {
  const char* name;
  const char* sim;
  int interactive, vsync, displaySync;
  int takes;
};

const SyncCase kSyncCases[] = {
    {"59.94 Hz with vsync and display_sync", "59.94", 1, 1, 1, 1},
    {"vsync off", "59.94", 1, 0, 1, 0},
    {"display_sync off", "59.94", 1, 1, 0, 0},
    {"no window", "59.94", 0, 1, 1, 0},
    {"62 Hz", "62", 1, 1, 1, 0},
    {"58 Hz", "58", 1, 1, 1, 0},
    {"a locked simulation without a window", "60,lock", 0, 0, 0, 1},
    {"a simulation without the lock and without a window", "60", 0, 1, 1, 0},
};

TEST_F(Pacing, TheScreenTakesTheClockOnlyWhereTheRuleApplies) {
  for (const SyncCase& c : kSyncCases) {
    SCOPED_TRACE(c.name);
    QvHostPaceTestReset();
    QvTestEnv sim("QV_PACE_SIM", c.sim);
    QvTestEnv trace("QV_HOST_TRACE", "1");
    QvTestNotes notes;
    DisplaySync(c.interactive, c.vsync, c.displaySync);
    int lock = 0;
    const double hz = QvHostPaceSim(&lock);
    // Before its 45th good interval the screen never has the clock.
    long took = -1;
    for (long f = 1; f <= 60 && took < 0; f++) {
      Frame();
      if (QvHostScreenClock()) took = f;
    }
    if (!c.takes) {
      EXPECT_EQ(took, -1);
    } else {
      // The first interval (two refreshes) is not good; 45 good ones follow.
      EXPECT_EQ(took, 47);
      EXPECT_EQ(notes.Count("host: frame 47 -- the screen's refresh takes the clock\n"), 1);
    }
    // A simulated minute: frames follow the display while it has the clock,
    // the 60 Hz grid otherwise.
    const double start = QvHostClockMs();
    long frames = 0, lost = 0;
    while (QvHostClockMs() < start + 60000) {
      Frame();
      frames++;
      if (c.takes && !QvHostScreenClock()) lost++;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_NEAR(double(frames), c.takes ? 60 * hz : 3600.0, 1.0);
    QvHostPaceStats s = Stats();
    EXPECT_EQ(s.reanchors, 0);
    // A display slower than 60 Hz without the rule drops a present now and
    // then; with the clock nothing is dropped.
    if (c.takes) {
      EXPECT_EQ(s.skippedPresents, 0);
      EXPECT_NEAR(s.averagePeriod, 1000.0 / hz, 1e-3);
    }
  }
}

TEST_F(Pacing, AFakeVerticalSyncStandsInForVsyncAtItsOwnRate) {
  const struct {
    const char* hz;
    int takes;
  } cases[] = {{"60", 1}, {"50", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    QvHostPaceTestReset();
    QvTestEnv fake("QV_FAKE_VSYNC_HZ", c.hz);
    DisplaySync(1, 0, 1);
    UseClock(1000);
    // Each frame works 2 ms, so no present starts exactly on a refresh.
    for (int f = 0; f < 60; f++) {
      clock.now += 2;
      Frame();
    }
    EXPECT_EQ(QvHostScreenClock(), c.takes);
  }
}

// Presents on the grid's own 60 Hz slots until the screen takes the clock.
static void TakeTheClock() {
  for (int f = 0; f < 60 && !QvHostScreenClock(); f++) {
    QvHostSwapMeasure(nullptr);
    QvHostPaceFrame();
  }
}

TEST_F(Pacing, FastPresentsGiveTheClockBackBlockItFiveSecondsAndTwiceEndIt) {
  QvTestEnv trace("QV_HOST_TRACE", "1");
  QvTestNotes notes;
  DisplaySync(1, 1, 1);
  UseClock(1000);
  TakeTheClock();
  ASSERT_EQ(QvHostScreenClock(), 1);
  auto presentAt = [&](double t) {
    clock.now = t;
    QvHostSwapMeasure(nullptr);
    QvHostPaceFrame();
  };
  for (int i = 0; i < 3; i++) presentAt(clock.now + kP);
  // Two fast intervals keep it; the third in a row gives it back.
  presentAt(clock.now + 10);
  presentAt(clock.now + 10);
  EXPECT_EQ(QvHostScreenClock(), 1);
  presentAt(clock.now + 10);
  const double gaveUp = clock.now;
  EXPECT_EQ(QvHostScreenClock(), 0);
  EXPECT_EQ(Stats().giveUps, 1);
  EXPECT_EQ(notes.Count("-- presents 10.0 ms apart, the own clock again\n"), 1);
  // Steady presents again: the screen waits out the 5 s block.
  double took = -1;
  while (clock.now < gaveUp + 6000 && took < 0) {
    QvHostSwapMeasure(nullptr);
    QvHostPaceFrame();
    if (QvHostScreenClock()) took = clock.now;
  }
  EXPECT_GE(took, gaveUp + 5000);
  EXPECT_LT(took, gaveUp + 5000 + 2 * kP);
  for (int i = 0; i < 3; i++) presentAt(clock.now + 10);
  EXPECT_EQ(Stats().giveUps, 2);
  // After the second give-up display sync stays off.
  const double second = clock.now;
  while (clock.now < second + 20000) {
    QvHostSwapMeasure(nullptr);
    QvHostPaceFrame();
    ASSERT_EQ(QvHostScreenClock(), 0);
  }
  EXPECT_EQ(notes.Count("-- the screen's refresh takes the clock\n"), 2);
}

// A present `refreshesLate` refreshes after its expected one makes as many
// frames skip their presents; a debt of 7 or more is dropped.
TEST_F(Pacing, APresentRefreshesLateSkipsThatManyPresentsAndNoMoreThanSix) {
  const struct {
    double work;  // ms of extra work before the late present
    int skipped;
  } cases[] = {{0, 0}, {17, 1}, {50, 3}, {95, 5}, {110, 6}, {115, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.work);
    QvHostPaceTestReset();
    QvTestEnv sim("QV_PACE_SIM", "60,lock");
    for (int f = 0; f < 60 && !QvHostScreenClock(); f++) Frame();
    for (int f = 0; f < 10; f++) Frame();
    ASSERT_EQ(QvHostScreenClock(), 1);
    QvHostDelay(c.work);
    ASSERT_EQ(Frame(), 0);
    // The skipped frames come at once, right after the late one.
    std::string pattern;
    for (int f = 0; f < 10; f++) pattern += Frame() ? 'S' : 'P';
    EXPECT_EQ(pattern, std::string(size_t(c.skipped), 'S') + std::string(size_t(10 - c.skipped), 'P'));
    EXPECT_EQ(Stats().skippedPresents, c.skipped);
    EXPECT_EQ(Stats().catchUp, 0);
    EXPECT_EQ(QvHostScreenClock(), 1);
  }
}

struct SimCase {
  const char* value;
  double hz;
  int lock;
};

TEST_F(Pacing, PaceSimReadsTheRateAndTheLock) {
  const SimCase cases[] = {{"0.5", 0, 0},    {"0.5,lock", 0, 0},       {"60", 60, 0},  {"60,lock", 60, 1},
                           {"59.94,lock", 59.94, 1}, {"", 0, 0}, {"fast", 0, 0}, {"60,locked", 60, 0}};
  for (const SimCase& c : cases) {
    SCOPED_TRACE(c.value);
    QvHostPaceTestReset();
    QvTestEnv sim("QV_PACE_SIM", c.value);
    int lock = -1;
    EXPECT_DOUBLE_EQ(QvHostPaceSim(&lock), c.hz);
    EXPECT_EQ(lock, c.lock);
  }
}

TEST_F(Pacing, TheSimulatedClockMovesWithSleepsAndPresentsOnly) {
  QvTestEnv sim("QV_PACE_SIM", "60");
  EXPECT_EQ(QvHostClockMs(), 0.0);
  QvHostDelay(0);
  EXPECT_DOUBLE_EQ(QvHostClockMs(), 0.05);
  QvHostDelay(5);
  EXPECT_DOUBLE_EQ(QvHostClockMs(), 5.05);
  // The present lands on the first refresh after the frame's last 3 ms.
  QvHostSwapMeasure(nullptr);
  EXPECT_DOUBLE_EQ(QvHostClockMs(), kP);
  QvHostDelay(13.7);
  QvHostSwapMeasure(nullptr);
  EXPECT_DOUBLE_EQ(QvHostClockMs(), 3 * kP);
}

TEST_F(Pacing, TimerGranularityRoundsNonzeroSleepsUp) {
  const struct {
    const char* timer;
    double ms, slept;
  } cases[] = {{"4", 5, 8}, {"4", 8, 8}, {"4", 0.5, 4}, {"4", 0, 0.05}, {"0", 5, 5}, {"", 5.5, 5.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.timer) + " " + std::to_string(c.ms));
    QvHostPaceTestReset();
    QvTestEnv sim("QV_PACE_SIM", "60");
    QvTestEnv timer("QV_HOST_TIMER_MS", c.timer);
    QvHostDelay(c.ms);
    EXPECT_DOUBLE_EQ(QvHostClockMs(), c.slept);
  }
}

TEST_F(Pacing, ThePaceLogHasOneLinePerGridStep) {
  QvTestDir dir;
  const std::string path = dir.File("pace.log");
  {
    QvTestEnv sim("QV_PACE_SIM", "60,lock");
    QvTestEnv log("QV_PACE_LOG", path.c_str());
    QvHostPaceAudioNote(4096, 1.0025);
    Frame();
    Frame();
    QvHostPaceFrame();  // a frame without a present
    for (int f = 0; f < 60; f++) Frame();
    ASSERT_EQ(QvHostScreenClock(), 1);
  }
  std::vector<uint8_t> bytes = QvTestReadFile(path);
  std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  ASSERT_EQ(lines.size(), 63u);
  EXPECT_EQ(lines[0], "1 16.667 1 0 4096 1.002500 3.00 0.00");
  EXPECT_EQ(lines[1], "2 50.000 1 0 4096 1.002500 3.00 0.00");
  EXPECT_EQ(lines[2], "3 50.000 0 0 4096 1.002500 0.00 0.00");
  EXPECT_EQ(lines[62].substr(0, 3), "63 ");
  EXPECT_NE(lines[62].find(" 1 1 4096 1.002500 3.00 0.00"), std::string::npos) << lines[62];
}

TEST_F(Pacing, AHeadlessSwapMeasuresWithoutAPresenter) {
  QvTestDir dir;
  const std::string path = dir.File("pace.log");
  QvTestEnv log("QV_PACE_LOG", path.c_str());
  UseClock(100);
  QvHostPaceFrame();  // ends at 116.70: 15 ms asleep, then yields past 116.667
  clock.now = 120.5;
  QvHostSwapMeasure(nullptr);
  QvHostPaceFrame();
  QvHostPaceTestReset();  // closes the log
  std::vector<uint8_t> bytes = QvTestReadFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "1 100.000 0 0 0 1.000000 0.00 0.00\n"
            "2 120.500 1 0 0 1.000000 3.80 0.00\n");
}

TEST_F(Pacing, TheWorkReportNeedsTraceLevelTwoAndTheThreshold) {
  const struct {
    const char* trace;
    const char* ms;
    double work;
    int reported;
  } cases[] = {{"2", "5", 6, 1}, {"2", "5", 4, 0}, {"2", "", 9, 1}, {"2", "", 7.5, 0}, {"1", "5", 30, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.trace) + " " + c.ms + " " + std::to_string(c.work));
    QvHostPaceTestReset();
    QvTestEnv trace("QV_HOST_TRACE", c.trace);
    QvTestEnv ms("QV_HOST_TRACE_MS", c.ms);
    QvTestNotes notes;
    UseClock(0);
    const double end = QvHostPaceFrame();
    clock.now = end + c.work;
    QvHostPaceFrame();
    char line[64];
    snprintf(line, sizeof line, "host: frame 2 work %.1f ms\n", c.work);
    EXPECT_EQ(notes.Count(line), c.reported) << notes.text;
    EXPECT_EQ(notes.Count("work"), c.reported);
  }
}

// Presents 16.8 ms apart (a 59.5 Hz display, inside the good band), with one
// of 20 ms after the tenth: the average moves a tenth of the way while fewer
// than 45 good intervals are counted and a hundredth from the 45th on, the
// interval outside the band sends it back to 16.6667 and restarts the count.
TEST_F(Pacing, TheAverageMovesATenthThenAHundredthAndTheScreenTakesTheClockAtThe45th) {
  DisplaySync(1, 1, 1);
  UseClock(1000);
  double present = 1000;
  QvHostSwapMeasure(nullptr);
  QvHostPaceFrame();
  double model = kP;
  long good = 0;
  for (int i = 1; i <= 60; i++) {
    SCOPED_TRACE(i);
    const double interval = i == 11 ? 20.0 : 16.8;
    present += interval;
    ASSERT_GE(present, clock.now);
    clock.now = present;
    QvHostSwapMeasure(nullptr);
    QvHostPaceFrame();
    if (interval > 1000.0 / 59.25) {
      good = 0;
      model = kP;
    } else {
      good++;
      model += (good < 45 ? 0.1 : 0.01) * (interval - model);
    }
    EXPECT_NEAR(Stats().averagePeriod, model, 1e-9);
    EXPECT_EQ(QvHostScreenClock(), good >= 45 ? 1 : 0);
  }
  EXPECT_EQ(good, 49);
  EXPECT_EQ(Stats().skippedPresents, 0);
}

}  // namespace
