/*
 * Drives one global audio timeline, which turns CPU work into beam movement and sound-processor
 * debt, and checks its counters against hand-worked figures. A test starts a call, either plain
 * with a mode and line or ruled from settings and a carry, then charges cycles and reads the
 * timeline back. As a charge crosses lines, the timeline adds refresh, HDMA, IRQ and NMI time to
 * the clock, and a bound side is run for the cycles this owes. Ending a call copies its totals
 * into the settings and updates the carry. Because the state outlives each test, the fixture
 * resets it before and after, and tests that change a switch set it before the code that reads it.
 */
#include "audio/cpu_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "data/asset_container.h"
#include "data/rom_view.h"
#include "support/container_writer.h"
#include "support/rom_excerpt_rig.h"
#include "support/temp_files.h"

namespace {

// Returns a reference to the live state, not a snapshot, so a value needed for a before and after
// comparison has to be copied out before the next charge.
const QvAudioTimeline& Tl() { return *QvAudioTimelineGet(); }

class CpuTimeline : public ::testing::Test {
 protected:
  // The timeline is shared by the whole process. A test such as WithoutABoundSideTheDebtOnlyGrows
  // relies on this reset to drop a side that an earlier test bound.
  void SetUp() override { QvAudioTimelineTestReset(); }
  void TearDown() override { QvAudioTimelineTestReset(); }
};

// A side that records what it was asked to run and runs that plus an overrun.
struct SideLog {
  std::vector<int64_t> asked;
  int64_t overrun = 0;
  // Receives the timeline's own tally of cycles run through loadRunCounter, so it can be compared
  // with the sum of what runApu returned.
  int64_t loadRun = 0;
  QvAudioSide side{};
  SideLog() {
    side.runApu = [](void* u, int64_t n) -> int64_t {
      SideLog* s = static_cast<SideLog*>(u);
      s->asked.push_back(n);
      // The return value is what really ran, which may exceed the request. The timeline must
      // settle its debt with this figure and not with n.
      return n + s->overrun;
    };
    // Each address yields a different byte, its low byte plus one, so a trace shows which address
    // was read and in what order.
    side.aramByte = [](void*, uint16_t a) -> uint8_t { return uint8_t(a + 1); };
    // The side points back into this object, so a SideLog must stay where it was built: a copy
    // would still log into the original.
    side.user = this;
    side.loadRunCounter = &loadRun;
  }
};

// The carry a side that has run lead master cycles into the frame leaves
// (half a cycle more, so the integer part is exact).
double CarryForLead(int64_t lead) { return -(double(lead) + 0.5) * kQvApuPerMaster; }

// Keeps only the lines that begin with prefix, because rfind from position 0 can match nowhere
// else. Other notes in the captured text are dropped.
std::vector<std::string> Lines(const std::string& text, const char* prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// A frame is 262 lines of 1,364 cycles, or 357,368. Refresh takes 40 a line, 10,480 in all, which
// leaves 346,888 for the CPU. Mode 2 adds no HDMA or NMI cost, so exactly that much work brings
// the beam back to where it began.
TEST_F(CpuTimeline, AFrameOfCpuWorkInModeTwoReturnsToLineZeroAfterOneNmiAndEveryRefresh) {
  QvAudioTimelineStart(2, 0);
  QvAudioTimelineAdvance(346888);
  EXPECT_EQ(Tl().clock, 357368);
  EXPECT_EQ(Tl().line, 0);
  EXPECT_EQ(Tl().h, 0);
  EXPECT_EQ(Tl().nmis, 1);
  EXPECT_EQ(Tl().cpuCycles, 346888);
  EXPECT_EQ(Tl().refreshCycles, 10480);
  EXPECT_EQ(Tl().hdmaCycles, 0);
}

// One plain start and a single charge. The clock is the charge plus whatever was stolen on the
// way, while line and h give the beam position that follows from it.
struct PlainCase {
  const char* name;
  int mode, startLine;
  int64_t charge;
  int64_t clock;
  int line, h, nmis;
};

class CpuTimelinePlain : public CpuTimeline, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(CpuTimelinePlain, MovesTheBeamByTheCpuWorkAndEverythingStolen) {
  const PlainCase& c = GetParam();
  QvAudioTimelineStart(c.mode, c.startLine);
  QvAudioTimelineAdvance(c.charge);
  EXPECT_EQ(Tl().clock, c.clock);
  EXPECT_EQ(Tl().line, c.line);
  EXPECT_EQ(Tl().h, c.h);
  EXPECT_EQ(Tl().nmis, c.nmis);
  EXPECT_EQ(Tl().cpuCycles, c.charge);
  // All stolen time must have been applied by the time Advance returns. What an NMI takes is
  // worked off within the same charge, including the refreshes it passes.
  EXPECT_EQ(Tl().stolen, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CpuTimelinePlain,
    ::testing::Values(
        // A visible line in mode 2: the refresh alone.
        PlainCase{"ModeTwoLineZero", 2, 0, 1324, 1364, 1, 0, 0},
        // Mode 0 adds the average HDMA (63 on the first line, .6 carried).
        PlainCase{"ModeZeroLineZero", 0, 0, 1324, 1427, 1, 63, 0},
        // Short of the vblank in mode 2: no NMI.
        PlainCase{"ModeTwoShortOfVblank", 2, 224, 1261, 1301, 224, 1301, 0},
        // Mode 0 reaches line 225 with that work: the NMI's 12,097 then pass
        // nine refreshes, which are applied in turn.
        PlainCase{"ModeZeroNmi", 0, 224, 1261, 13821, 234, 181, 1},
        // Mode 1: 79 on the line, then 33,034 for the NMI and 25 refreshes.
        PlainCase{"ModeOneNmi", 1, 224, 1245, 35398, 249, 1298, 1},
        // Lines 262 and above start at line 12, and so do negative ones.
        PlainCase{"LineTooHigh", 2, 262, 10, 10, 12, 10, 0},
        PlainCase{"LineNegative", 2, -1, 10, 10, 12, 10, 0},
        // Call modes above 2 are mode 0.
        PlainCase{"ModeTooHigh", 3, 0, 1324, 1427, 1, 63, 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(CpuTimeline, TheAverageHdmaStealsSixtyThreePointSixWithTheFractionCarried) {
  QvAudioTimelineStart(0, 0);
  std::vector<int64_t> perLine;
  int64_t before = 0;
  while (perLine.size() < 5) {  // 50 cycles hold at most one line's HDMA
    QvAudioTimelineAdvance(50);
    if (Tl().hdmaCycles != before) perLine.push_back(Tl().hdmaCycles - before);
    before = Tl().hdmaCycles;
  }
  // The running total is 63.6, 127.2, 190.8, 254.4, 318.0, and each line takes the whole cycles
  // not yet taken: 63, 64, 63, 64, 64. Rounding line by line would drift away from 318.
  EXPECT_EQ(perLine, (std::vector<int64_t>{63, 64, 63, 64, 64}));
  EXPECT_EQ(Tl().hdmaCycles, 318);
}

// A ruled start with no lead stands at the vblank, so the loop up to the next NMI passes the 225
// visible lines once. The expected total is 225 x (63.6 + 10) = 16,560.
TEST_F(CpuTimeline, ARuledCallSpreadsTheFramesExtraHdmaOverTheVisibleLines) {
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  QvAudioSetHdmaExtra(&s, 2250);  // 10 a line on top of mode 0's 63.6
  ASSERT_EQ(QvAudioTimelineStartRule(&s, 0.0), 1);
  while (Tl().nmis == 0) QvAudioTimelineAdvance(100);  // up to the next vblank
  EXPECT_NEAR(double(Tl().hdmaCycles), 73.6 * 225, 1);
}

// Covers both sides of a call: before Start and after End the charges and polls change nothing.
// The counters still read 100 and 1 after End, so the last call can be inspected until the next
// start or reset.
TEST_F(CpuTimeline, ChargesWhileInactiveAreIgnored) {
  QvAudioTimelineAdvance(5000);
  QvAudioTimelineStep(5000);
  QvAudioTimelinePoll();
  EXPECT_EQ(Tl().clock, 0);
  EXPECT_EQ(Tl().polls, 0);
  QvAudioTimelineStart(2, 0);
  QvAudioTimelineAdvance(100);
  QvAudioTimelinePoll();
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  // The carry, and the fill to trim, are optional. With null pointers End still records the price
  // and the polls.
  QvAudioTimelineEnd(&s, nullptr, nullptr, 0);
  QvAudioTimelineAdvance(5000);
  QvAudioTimelinePoll();
  EXPECT_EQ(Tl().clock, 100);
  EXPECT_EQ(Tl().polls, 1);
  EXPECT_EQ(s.lastPriced, 100u);
  EXPECT_EQ(s.lastPolls, 1);
}

// The limit is 400 x 357,368 = 142,947,200. It is tested before a charge is applied, not after, so
// a charge that starts exactly on it still goes through, and the following one is refused whole.
TEST_F(CpuTimeline, NoChargeOnceTheClockIsPastFourHundredFrames) {
  QvAudioTimelineStart(2, 0);
  QvAudioTimelineAdvance(int64_t(400) * 346888);
  EXPECT_EQ(Tl().clock, 142947200);
  EXPECT_EQ(Tl().nmis, 400);
  QvAudioTimelineAdvance(1);  // at the cap, not past it
  EXPECT_EQ(Tl().clock, 142947201);
  QvAudioTimelineAdvance(1000);
  EXPECT_EQ(Tl().clock, 142947201);
  EXPECT_EQ(Tl().cpuCycles, int64_t(400) * 346888 + 1);
}

// A negative carry means the side has already run ahead, and that lead sets how far past the
// vblank the beam starts. The clock is then the wait that remains until the call point.
struct RuleCase {
  const char* name;
  double carry;
  int line, h;        // where the beam starts
  int64_t clock;      // after the wait to the call point
  int actualStart;
};

class CpuTimelineRule : public CpuTimeline, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(CpuTimelineRule, StartsTheBeamAtTheLeadAndWaitsForTheCallPoint) {
  const RuleCase& c = GetParam();
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  ASSERT_EQ(QvAudioTimelineStartRule(&s, c.carry), 1);
  // The beam's start, recovered from the wait.
  int64_t start = (int64_t(c.line) * 1364 + c.h);
  // The end position is taken modulo a frame because line and h wrap, while the clock keeps
  // counting.
  int64_t end = (start + c.clock) % kQvFrameMaster;
  EXPECT_EQ(int64_t(Tl().line) * 1364 + Tl().h, end);
  EXPECT_EQ(Tl().clock, c.clock);
  EXPECT_EQ(Tl().clockAtCallPoint, c.clock);
  EXPECT_EQ(Tl().cpuAtCallPoint, 0);
  EXPECT_EQ(Tl().stolen, 0);
  EXPECT_EQ(Tl().rule, 1);
  EXPECT_EQ(s.actualStart, c.actualStart);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CpuTimelineRule,
    ::testing::Values(RuleCase{"NoLead", 0.0, 225, 0, 4224, 4224},
                      RuleCase{"PositiveCarry", 500.0, 225, 0, 4224, 4224},
                      RuleCase{"Lead2000", CarryForLead(2000), 226, 636, 2224, 4224},
                      RuleCase{"Lead5000", CarryForLead(5000), 228, 908, 0, 5000},
                      RuleCase{"LeadPastAFrame", CarryForLead(357368 + 2000), 226, 636, 2224, 4224}),
    [](const auto& i) { return std::string(i.param.name); });

// The cases above see the beam only after its wait. Moving the call point out of reach removes the
// wait, so the start position can be read directly.
TEST_F(CpuTimeline, ARuledStartAtLeadTwoThousandStandsOnLine226H636) {
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  QvAudioSetVblankTiming(&s, 400000, 4224);  // a call point past the frame: no wait
  ASSERT_EQ(QvAudioTimelineStartRule(&s, CarryForLead(2000)), 1);
  EXPECT_EQ(Tl().line, 226);
  EXPECT_EQ(Tl().h, 636);
  EXPECT_EQ(Tl().clock, 0);
  EXPECT_EQ(s.actualStart, 400000);
}

// Converting a double that is infinite, NaN or too large to an integer is undefined in C++, so the
// lead has to be bounded before it becomes a line and h. The checks ask only for a position on the
// frame, not for a particular one.
TEST_F(CpuTimeline, ACarryBeyondAnyLeadStillPutsTheBeamOnTheFrame) {
  const double carries[] = {-1e30, -std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::quiet_NaN()};
  for (double carry : carries) {
    QvAudioCallSettings s;
    QvAudioCallSettingsInit(&s);
    QvAudioSetVblankTiming(&s, 400000, 4224);  // no wait: the beam stays where it starts
    ASSERT_EQ(QvAudioTimelineStartRule(&s, carry), 1) << carry;
    EXPECT_GE(Tl().line, 0) << carry;
    EXPECT_LT(Tl().line, 262) << carry;
    EXPECT_GE(Tl().h, 0) << carry;
    EXPECT_LT(Tl().h, 1364) << carry;
    EXPECT_GE(s.actualStart, 400000) << carry;
  }
  // Without a usable lead the beam starts at the vblank.
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  // NaN fails every ordered comparison, so a range check alone could let it through. It must act
  // as no lead at all: start at the vblank and wait the full 4,224.
  ASSERT_EQ(QvAudioTimelineStartRule(&s, -std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(s.actualStart, 4224);
  EXPECT_EQ(Tl().clock, 4224);
}

// The NMI length comes from the settings in a ruled call and from the mode table in a plain one.
// The loop charges in small steps and keeps the figures of the last one, which is the step that
// crossed the vblank.
TEST_F(CpuTimeline, ARuledCallStealsTheHostsNmiLengthNotTheModesCost) {
  // Mode 1 would steal 33,034 at a plain call's NMI; the rule takes 5,000.
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  QvAudioSetCallMode(&s, 1);
  QvAudioSetVblankTiming(&s, 4224, 5000);
  ASSERT_EQ(QvAudioTimelineStartRule(&s, 0.0), 1);
  int64_t other = 0, delta = 0;
  while (Tl().nmis == 0) {
    int64_t clock = Tl().clock, refresh = Tl().refreshCycles, hdma = Tl().hdmaCycles;
    QvAudioTimelineAdvance(100);
    delta = Tl().clock - clock;
    // What the step would have cost without the NMI: its 100 cycles of work plus any refresh and
    // HDMA it passed. Whatever is left of delta is the handler's time.
    other = 100 + (Tl().refreshCycles - refresh) + (Tl().hdmaCycles - hdma);
  }
  // The charge that crossed the vblank: its work, what it passed, the NMI.
  EXPECT_EQ(delta - other, 5000);
}

// Each case gives one reason for the rule to stay out: a flag in the settings, call mode 2, or
// either environment switch set to a zero value.
struct NoRuleCase {
  const char* name;
  int ruleOff, nmiOff, mode;
  const char* nmiHoldSwitch;
  const char* ifastSwitch;
};

class CpuTimelineNoRule : public CpuTimeline, public ::testing::WithParamInterface<NoRuleCase> {};

TEST_P(CpuTimelineNoRule, LeavesTheTimelineAsItWas) {
  const NoRuleCase& c = GetParam();
  QvTestEnv hold("QV_ORACLE_NMION_HOLD", c.nmiHoldSwitch);
  QvTestEnv ifast("QV_ORACLE_IFAST", c.ifastSwitch);
  // SetUp ran before the switches were set, so the timeline is reset again under their new values.
  QvAudioTimelineTestReset();
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  s.ruleOff = c.ruleOff;
  s.nmiOff = c.nmiOff;
  s.callMode = c.mode;
  // A return of 0 tells the caller that no ruled call was started, and the timeline must then be
  // untouched and inactive.
  EXPECT_EQ(QvAudioTimelineStartRule(&s, 0.0), 0);
  EXPECT_EQ(Tl().active, 0);
  EXPECT_EQ(Tl().clock, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuTimelineNoRule,
                         ::testing::Values(NoRuleCase{"RuleOff", 1, 0, 0, nullptr, nullptr},
                                           NoRuleCase{"NmiOff", 0, 1, 0, nullptr, nullptr},
                                           NoRuleCase{"ModeTwo", 0, 0, 2, nullptr, nullptr},
                                           NoRuleCase{"NmiHoldZero", 0, 0, 0, "0", "1"},
                                           NoRuleCase{"IfastZero", 0, 0, 0, nullptr, "0x"}),
                         [](const auto& i) { return std::string(i.param.name); });

// Only a zero turns the rule off. An empty value counts as on, and so does a word without digits,
// which a plain numeric parse would have read as 0.
TEST_F(CpuTimeline, TheRuleIsOnForAnEmptyOrNonZeroSwitch) {
  QvTestEnv ifast("QV_ORACLE_IFAST", "");
  QvTestEnv hold("QV_ORACLE_NMION_HOLD", "yes");
  QvAudioTimelineTestReset();
  EXPECT_EQ(QvAudioRuleOn(), 1);
}

// The expected clock, time held by the IRQ, refresh time and beam position after the same charge,
// for different IRQ lines.
struct IrqCase {
  const char* name;
  int irqLine;
  int64_t clock, irq, refresh;
  int line, h;
};

class CpuTimelineIrq : public CpuTimeline, public ::testing::WithParamInterface<IrqCase> {};

// From line 228 h 132 (the default call point), 4,092 cycles of CPU work.
TEST_P(CpuTimelineIrq, HoldsTheCpuOnTheIrqLineUntilH1096WithoutARefresh) {
  const IrqCase& c = GetParam();
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  QvAudioSetIrqLine(&s, c.irqLine);
  ASSERT_EQ(QvAudioTimelineStartRule(&s, 0.0), 1);
  // Taken after the start so that whatever refresh the wait to the call point added stays out of
  // the check.
  int64_t refreshBefore = Tl().refreshCycles;
  QvAudioTimelineAdvance(4092);
  EXPECT_EQ(Tl().clock, c.clock);
  EXPECT_EQ(Tl().irqCycles, c.irq);
  EXPECT_EQ(Tl().refreshCycles - refreshBefore, c.refresh);
  EXPECT_EQ(Tl().line, c.line);
  EXPECT_EQ(Tl().h, c.h);
  EXPECT_EQ(Tl().inIrq, 0);
  EXPECT_EQ(Tl().irqPending, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuTimelineIrq,
                         ::testing::Values(IrqCase{"Line230", 230, 9532, 1096, 120, 231, 1348},
                                           IrqCase{"NoIrq", -1, 8436, 0, 120, 231, 252},
                                           // Line 262 is no line: no IRQ.
                                           IrqCase{"Line262", 262, 8436, 0, 120, 231, 252}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(CpuTimeline, AnIrqOvertakenByTheNmiHandlerPastH1095HoldsNothing) {
  // The NMI at line 225 steals 20,000 cycles; line 226's IRQ comes due while
  // they are applied, and is served on a later line.
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  QvAudioSetVblankTiming(&s, 4224, 20000);
  QvAudioSetIrqLine(&s, 226);
  ASSERT_EQ(QvAudioTimelineStartRule(&s, 0.0), 1);
  QvAudioTimelineAdvance(357368);
  EXPECT_EQ(Tl().nmis, 1);
  EXPECT_EQ(Tl().irqCycles, 0);
}

// The container's channel set: channel 0 direct, one byte a line, its table
// at $7F:2000 in repeat mode (127 lines, then 127 more).
struct BattleHdma {
  // The size is 128 KB, banks $7E and $7F in one run, so an address in bank $7F lies 0x10000
  // further on.
  std::vector<uint8_t> wram = std::vector<uint8_t>(131072);
  uint8_t entry[40] = {};
  BattleHdma() {
    // The set's channel enable mask, with only channel 0 on.
    // TheFrameExtraSumsTheCostsOverEightLessTheBaseline clears it to get a set that costs nothing.
    wram[0x0128] = 0x01;
    entry[0] = 0x00;
    entry[8] = 0x00;
    entry[9] = 0x20;
    // A header of 0xFF means repeat for 127 lines. With one data byte a line, the next header lies
    // 1 + 127 = 0x80 bytes on, at $2080. The two cover 254 lines, so the table outlasts the 225
    // visible ones.
    wram[0x10000 + 0x2000] = 0xFF;
    wram[0x10000 + 0x2080] = 0xFF;
    QvAudioHdmaSourceSet(entry, sizeof entry, nullptr, 0);
  }
};

struct HdmaLineTrace {
  int nmis, line;
  long cost;
  int on;
};

// A line that does not match the format fails the test but is still added, so the row numbers stay
// in step with the trace.
std::vector<HdmaLineTrace> ParseHdmaLines(const std::string& text) {
  std::vector<HdmaLineTrace> out;
  for (const std::string& l : Lines(text, "hdmaline ")) {
    HdmaLineTrace t{};
    EXPECT_EQ(sscanf(l.c_str(), "hdmaline nmi%d v=%d cost=%ld on=%d", &t.nmis, &t.line, &t.cost, &t.on), 4) << l;
    out.push_back(t);
  }
  return out;
}

TEST_F(CpuTimeline, TheBattleBlockStartsAtTheVblankAndStopsAtItsOffLine) {
  QvTestEnv lines("QV_AUDIO_HDMALINES", "");
  QvTestNotes notes;
  BattleHdma fx;
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  QvAudioSetHdma(&s, fx.wram.data(), 1, 0, 1, 211);
  ASSERT_EQ(QvAudioTimelineStartRule(&s, 0.0), 1);
  QvAudioTimelineAdvance(2 * 340000);
  std::vector<HdmaLineTrace> t = ParseHdmaLines(notes.text);
  ASSERT_GE(t.size(), 450u);
  for (int i = 0; i < 225; i++) {  // the call's frame: nothing yet
    EXPECT_EQ(t[i].nmis, 0);
    EXPECT_EQ(t[i].line, i);
    EXPECT_EQ(t[i].cost, 0);
    EXPECT_EQ(t[i].on, 0);
  }
  for (int i = 225; i < 450; i++) {  // after the vblank: lines 0-210 only
    int line = i - 225;
    EXPECT_EQ(t[i].nmis, 1);
    EXPECT_EQ(t[i].line, line);
    EXPECT_EQ(t[i].cost, line < 211 ? 32 : 0) << line;
    EXPECT_EQ(t[i].on, line < 211 ? 1 : 0) << line;
  }
  // 24 for the set-up, 32 for each of 211 lines.
  EXPECT_EQ(Tl().hdmaCycles, 24 + 211 * 32);
}

TEST_F(CpuTimeline, ABlockThatIsOffMakesTheVisibleLinesFree) {
  BattleHdma fx;
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  QvAudioSetHdma(&s, fx.wram.data(), 1, 0, 0, 300);
  // An off line outside 0 to 261 is stored as -1, meaning none.
  EXPECT_EQ(s.hdma.offLine, -1);
  ASSERT_EQ(QvAudioTimelineStartRule(&s, 0.0), 1);
  QvAudioTimelineAdvance(3 * 357368);
  EXPECT_GE(Tl().nmis, 2);
  EXPECT_EQ(Tl().hdmaCycles, 0);
}

// Setting up costs 16 plus 24 for each indirect channel, which has to fetch a data address as well
// as its counter. Both counters are 1, so the first line uses them up and loads the 0 that ends
// each channel.
TEST_F(CpuTimeline, AnIndirectChannelEndsOnTheLastChannelWithTheShortReload) {
  std::vector<uint8_t> wram(131072);
  wram[0x0100] = 1;  // channel 0: one line, then 0 at $0103
  wram[0x0200] = 1;  // channel 1 likewise at $0203
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  const uint8_t modes[8] = {0x40, 0x41};
  const uint16_t tables[8] = {0x0100, 0x0200};
  const uint8_t banks[8] = {0x7E, 0x7E};
  QvAudioSetHdmaRegs(&s, wram.data(), 0x03, modes, tables, banks);
  QvAudioHdmaBlock& b = s.hdma;
  EXPECT_EQ(QvAudioHdmaInit(&b), 24 + 24 + 16);
  // The set-up read a counter and a two-byte data address, so the table pointer moved three bytes,
  // from $0100 to $0103.
  EXPECT_EQ(b.channels[0].address, 0x0103);
  EXPECT_EQ(b.channels[1].size, 2);
  // 16, transfers 8 + 16, each channel 8, channel 0 reloads for 16 and
  // channel 1 (the last) for 8.
  EXPECT_EQ(QvAudioHdmaLine(&b), 16 + 8 + 16 + 8 + 16 + 8 + 8);
  // Channel 0 still reads a full entry after its closing 0 and moves three bytes. Channel 1, as
  // the last active channel, reads one address byte less, so it moves only two and pays 8 instead
  // of 16.
  EXPECT_EQ(b.channels[0].address, 0x0106);
  EXPECT_EQ(b.channels[1].address, 0x0205);
  EXPECT_EQ(b.channels[0].terminated, 1);
  EXPECT_EQ(b.channels[1].terminated, 1);
  EXPECT_EQ(QvAudioHdmaLine(&b), 16);  // still enabled, nothing to move
}

// A table outside work RAM reads as 0, and a first counter of 0 ends the channel at once. The cost
// of 16 + 8 is charged all the same.
TEST_F(CpuTimeline, AChannelWithACounterOfZeroEndsAtTheSetUp) {
  std::vector<uint8_t> wram(131072);
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  const uint8_t modes[8] = {0x01};
  const uint16_t tables[8] = {0x3000};
  const uint8_t banks[8] = {0x80};  // not work RAM: reads 0
  QvAudioSetHdmaRegs(&s, wram.data(), 0x01, modes, tables, banks);
  EXPECT_EQ(QvAudioHdmaInit(&s.hdma), 8 + 16);
  EXPECT_EQ(s.hdma.channels[0].terminated, 1);
}

TEST_F(CpuTimeline, TheHdmaSyncSwitchReplacesTheLineBaseWithARunningShare) {
  QvTestEnv sync("QV_AUDIO_HDMASYNC", "2.5");
  std::vector<uint8_t> wram(131072);
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  const uint8_t modes[8] = {};
  const uint16_t tables[8] = {};
  const uint8_t banks[8] = {};
  QvAudioSetHdmaRegs(&s, wram.data(), 0x01, modes, tables, banks);
  QvAudioHdmaInit(&s.hdma);  // the counter of 0 ends the channel
  // The value 2.5 gives 10.5 a line in place of the fixed 16. The totals 10.5, 21 and 31.5 are
  // taken in whole cycles, so the lines cost 10, 11 and 10.
  EXPECT_EQ(QvAudioHdmaLine(&s.hdma), 10);
  EXPECT_EQ(QvAudioHdmaLine(&s.hdma), 11);
  EXPECT_EQ(QvAudioHdmaLine(&s.hdma), 10);
}

TEST_F(CpuTimeline, TheFrameExtraSumsTheCostsOverEightLessTheBaseline) {
  BattleHdma fx;
  EXPECT_EQ(QvAudioHdmaFrameExtra(fx.wram.data()), 16 + 225 * 24 - 12664);
  fx.wram[0x0128] = 0;
  EXPECT_EQ(QvAudioHdmaFrameExtra(fx.wram.data()), 0);
  EXPECT_EQ(QvAudioHdmaFrameExtra(nullptr), 0);
}

// The 40-byte entry holds eight mode bytes, then two sets of eight little-endian table addresses
// at offsets 8 and 24. In the ROM the modes lie four bytes apart and the addresses five. Each
// value differs between the two sources, so the result shows which one was used.
TEST_F(CpuTimeline, TheChannelSetComesFromTheEntryOrElseFromTheRom) {
  std::vector<uint8_t> rom(0x400000);
  rom[0x3DC1F8 + 4 * 3] = 0x42;
  rom[0x3DC26E + 5 * 2] = 0x34;
  rom[0x3DC26E + 5 * 2 + 1] = 0x12;
  rom[0x3DC298 + 5 * 7] = 0x78;
  rom[0x3DC298 + 5 * 7 + 1] = 0x56;
  uint8_t entry[40] = {};
  entry[3] = 0x09;
  entry[8 + 4] = 0xCD;
  entry[8 + 5] = 0xAB;
  entry[24 + 14] = 0x11;
  entry[24 + 15] = 0x22;
  QvAudioHdmaSourceSet(entry, 39, rom.data(), int32_t(rom.size()));  // too short: the ROM
  EXPECT_EQ(QvAudioHdmaMode(3), 0x42);
  EXPECT_EQ(QvAudioHdmaTable(0, 2), 0x1234);
  EXPECT_EQ(QvAudioHdmaTable(1, 7), 0x5678);
  QvAudioHdmaSourceSet(entry, 40, rom.data(), int32_t(rom.size()));
  EXPECT_EQ(QvAudioHdmaMode(3), 0x09);
  EXPECT_EQ(QvAudioHdmaTable(0, 2), 0xABCD);
  EXPECT_EQ(QvAudioHdmaTable(1, 7), 0x2211);
  // The ROM ends just before channel 2's address, at 0x3DC26E + 5 x 2. Such a read must give 0 and
  // not run past the buffer.
  QvAudioHdmaSourceSet(nullptr, 0, rom.data(), 0x3DC26E + 10);  // the table's bytes past the end
  EXPECT_EQ(QvAudioHdmaTable(0, 2), 0);
}

// With neither entry nor ROM image, the lookup falls back to excerpts stored under the same ROM
// offsets. An offset that no excerpt covers, such as channel 1 in the first set, reads 0.
TEST_F(CpuTimeline, TheChannelSetIsReadFromTheContainersRomExcerptsWithoutAnImage) {
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvAssetRomExcerpt, 0x3DC1F8 + 4 * 5, {0x43});
  QvTestContainerAdd(tc, kQvAssetRomExcerpt, 0x3DC298 + 5 * 1, {0x21, 0x43});
  QvTestRomExcerpts excerpts(tc);
  ASSERT_EQ(excerpts.ok(), 1);
  QvAudioHdmaSourceSet(nullptr, 0, nullptr, 0);
  EXPECT_EQ(QvAudioHdmaMode(5), 0x43);
  EXPECT_EQ(QvAudioHdmaTable(1, 1), 0x4321);
  EXPECT_EQ(QvAudioHdmaTable(0, 1), 0);
}

// The three channels ask for the same address and differ only in bank, so the bank alone picks the
// byte. A bank outside work RAM and a missing RAM pointer both read 0.
TEST_F(CpuTimeline, HdmaBytesComeFromBanks7EAnd7FOnly) {
  std::vector<uint8_t> wram(131072);
  wram[0x1234] = 0xAA;
  wram[0x11234] = 0xBB;
  QvAudioHdmaBlock b{};
  b.wram = wram.data();
  b.channels[0].bank = 0x7E;
  b.channels[1].bank = 0x7F;
  b.channels[2].bank = 0x00;
  EXPECT_EQ(QvAudioHdmaByte(&b, 0, 0x1234), 0xAA);
  EXPECT_EQ(QvAudioHdmaByte(&b, 1, 0x1234), 0xBB);
  EXPECT_EQ(QvAudioHdmaByte(&b, 2, 0x1234), 0);
  b.wram = nullptr;
  EXPECT_EQ(QvAudioHdmaByte(&b, 0, 0x1234), 0);
}

// What the side is asked for after a series of charges, and the debt left once it has answered.
// The overrun is added to what the side reports for each request.
struct CatchUpCase {
  const char* name;
  int64_t overrun;
  std::vector<int64_t> charges;
  std::vector<int64_t> asked;
  double owed;
};

class CpuTimelineCatchUp : public CpuTimeline, public ::testing::WithParamInterface<CatchUpCase> {};

TEST_P(CpuTimelineCatchUp, RunsTheWholeApuCyclesOwedAndKeepsTheFraction) {
  const CatchUpCase& c = GetParam();
  SideLog side;
  side.overrun = c.overrun;
  QvAudioTimelineBindSide(&side.side);
  QvAudioTimelineStart(2, 100);
  for (int64_t n : c.charges) {
    QvAudioTimelineStep(n);
    QvAudioTimelineCatchUp();
  }
  EXPECT_EQ(side.asked, c.asked);
  int64_t ran = 0;
  for (int64_t n : side.asked) ran += n + c.overrun;
  // Three separate accounts must agree: the test's own sum, the timeline's total, and the counter
  // that the side lent it.
  EXPECT_EQ(Tl().apuRun, ran);
  EXPECT_EQ(side.loadRun, ran);
  EXPECT_NEAR(Tl().apuOwed, c.owed, 1e-9);
}

// In Overrun, 4.78 owed asks for 4 and the side runs 7, leaving -2.22. The next 4.78 makes 2.56,
// so 2 are asked and 5 run, 12 in all. In DeepOverrun the side runs 14, and the second charge
// still leaves the debt below zero, so it is not asked again.
INSTANTIATE_TEST_SUITE_P(
    Cases, CpuTimelineCatchUp,
    ::testing::Values(
        // 100 master cycles owe 4.78; the .78 waits for the next catch-up.
        CatchUpCase{"Fraction", 0, {100, 100}, {4, 5}, 200 * kQvApuPerMaster - 9},
        // Too little for a whole cycle: nothing runs.
        CatchUpCase{"UnderOne", 0, {20}, {}, 20 * kQvApuPerMaster},
        // An overrun leaves the debt negative; the next catch-up asks less.
        CatchUpCase{"Overrun", 3, {100, 100}, {4, 2}, 200 * kQvApuPerMaster - 12},
        CatchUpCase{"DeepOverrun", 10, {100, 100}, {4}, 200 * kQvApuPerMaster - 14}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(CpuTimeline, WithoutABoundSideTheDebtOnlyGrows) {
  QvAudioTimelineStart(2, 100);
  QvAudioTimelineStep(1000);
  QvAudioTimelineCatchUp();
  EXPECT_NEAR(Tl().apuOwed, 1000 * kQvApuPerMaster, 1e-9);
  // The mark moves even though nothing ran, so the same master cycles are not added to the debt
  // twice. Step added no refresh either: the mark is exactly the 1,000 charged.
  EXPECT_EQ(Tl().catchUpMark, 1000);
  EXPECT_EQ(Tl().apuRun, 0);
}

TEST_F(CpuTimeline, TheLoadFrameTraceNamesTheAudioRamAndZeroesTheCounters) {
  QvTestEnv ld("QV_AUDIO_LDFRAMES", "1");
  QvTestNotes notes;
  SideLog side;
  QvAudioTimelineBindSide(&side.side);
  QvAudioTimelineStart(2, 224);
  QvAudioTimelinePoll();
  QvAudioTimelinePoll();
  QvAudioTimelineAdvance(1364);
  EXPECT_EQ(notes.text, "ldframe nmi1 $83=84 $97=9998 clk=1364 cpu=1324 refresh=40 hdma=0 irq=0 polls=2\n");
  EXPECT_EQ(side.asked, (std::vector<int64_t>{65}));  // 1,364 x 0.0478...
  // The counters are cleared when the trace line is written at the NMI. What remains is the 1,364
  // - 1,324 = 40 cycles of work charged after it.
  EXPECT_EQ(Tl().cpuCycles, 40);
  EXPECT_EQ(Tl().refreshCycles, 0);
}

TEST_F(CpuTimeline, EachFrameOfTheTraceAddsUpToAWholeFrame) {
  QvTestEnv ld("QV_AUDIO_LDFRAMES", "");
  QvTestNotes notes;
  QvAudioTimelineStart(0, 225);
  QvAudioTimelineAdvance(3 * 330000);
  std::vector<std::string> lines = Lines(notes.text, "ldframe ");
  ASSERT_EQ(lines.size(), 3u);
  long long prevClk = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    int nmi = 0;
    unsigned a = 0, b = 0, c = 0;
    long long clk, cpu, refresh, hdma, irq;
    long polls;
    ASSERT_EQ(sscanf(lines[i].c_str(),
                     "ldframe nmi%d $83=%02X $97=%02X%02X clk=%lld cpu=%lld refresh=%lld hdma=%lld irq=%lld polls=%ld",
                     &nmi, &a, &b, &c, &clk, &cpu, &refresh, &hdma, &irq, &polls),
              10)
        << lines[i];
    EXPECT_EQ(nmi, int(i) + 1);
    EXPECT_EQ(a + b + c, 0u);  // no side: reads 0
    EXPECT_EQ(clk, 357368LL * (i + 1));
    EXPECT_EQ(refresh, 10480);
    EXPECT_EQ(irq, 0);
    if (i > 0) {
      // The frame between two NMIs: CPU, refresh, HDMA and the NMI handler.
      EXPECT_EQ(clk - prevClk, cpu + refresh + hdma + 12097);
      // 225 visible lines at 63.6 make 14,310. The carried fraction can move a frame's share by a
      // cycle.
      EXPECT_NEAR(double(hdma), 14310, 1);
    }
    prevClk = clk;
  }
}

// The tape's two flags, how many waits are open, and what a charge of 600 then does to the clock
// and the CPU count.
struct TapeCase {
  const char* name;
  int drives, late, waitDepth;
  int64_t clock, cpu;
};

class CpuTimelineTape : public CpuTimeline, public ::testing::WithParamInterface<TapeCase> {};

TEST_P(CpuTimelineTape, DecidesWhetherCpuWorkIsCharged) {
  const TapeCase& c = GetParam();
  QvAudioTimelineTapeSet(c.drives, c.late);
  QvAudioTimelineStart(2, 0);
  for (int i = 0; i < c.waitDepth; i++) QvAudioTimelineWaitEnter();
  QvAudioTimelineAdvance(600);
  EXPECT_EQ(Tl().clock, c.clock);
  EXPECT_EQ(Tl().cpuCycles, c.cpu);
  EXPECT_EQ(Tl().stolen, 0);
}

// A tape that drives and is on time absorbs the charge. When it is late the clock moves by 600,
// but neither CPU work nor refresh is counted. Inside a wait the charge counts as if there were no
// tape: 600 + 40 = 640.
INSTANTIATE_TEST_SUITE_P(Cases, CpuTimelineTape,
                         ::testing::Values(TapeCase{"NoTape", 0, 0, 0, 640, 600},
                                           TapeCase{"TapeOnTime", 1, 0, 0, 0, 0},
                                           // Late: the clock moves, the refresh it passed dropped.
                                           TapeCase{"TapeLate", 1, 1, 0, 600, 0},
                                           TapeCase{"TapeInsideAWait", 1, 0, 1, 640, 600}),
                         [](const auto& i) { return std::string(i.param.name); });

// A wait may be entered before the call that runs inside it, so Start clears the other counters
// but must keep this depth.
TEST_F(CpuTimeline, TheWaitDepthSurvivesACallStart) {
  QvAudioTimelineWaitEnter();
  QvAudioTimelineStart(0, 0);
  EXPECT_EQ(Tl().waitDepth, 1);
  QvAudioTimelineWaitLeave();
  // One leave more than there were enters: the depth stops at 0 instead of going negative.
  QvAudioTimelineWaitLeave();
  EXPECT_EQ(Tl().waitDepth, 0);
}

// The call trim takes effect only when three things hold together: it is set, the call passed an
// NMI, and the caller handed over a fill to trim.
struct EndCase {
  const char* name;
  int trim;
  int64_t charge;  // after the call point
  int askTrim;
  int trimmed;
};

class CpuTimelineEnd : public CpuTimeline, public ::testing::WithParamInterface<EndCase> {};

TEST_P(CpuTimelineEnd, RecordsTheCallAndChargesTheCarry) {
  const EndCase& c = GetParam();
  SideLog side;
  QvAudioTimelineBindSide(&side.side);
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  QvAudioSetCallTrim(&s, c.trim);
  ASSERT_EQ(QvAudioTimelineStartRule(&s, 0.0), 1);
  QvAudioTimelinePoll();
  QvAudioTimelineAdvance(c.charge);
  int64_t clock = Tl().clock;
  double carry = 0.0;
  uint32_t fill = 900;
  QvAudioTimelineEnd(&s, &carry, c.askTrim ? &fill : nullptr, 100);
  EXPECT_EQ(Tl().active, 0);
  EXPECT_EQ(Tl().rule, 0);
  EXPECT_EQ(s.lastPriced, uint64_t(clock));
  // The clock includes the wait from the vblank to the call point, 4,224 with no lead, so the
  // cycles from the call point are the clock less that.
  EXPECT_EQ(s.lastFromCallPoint, uint64_t(clock - 4224));
  EXPECT_EQ(s.lastReturnLine, uint32_t(Tl().line));
  EXPECT_EQ(s.lastPolls, 1);
  int32_t nmis = -1, polls = -1;
  uint32_t line = 999;
  EXPECT_EQ(QvAudioLastCost(&s, &nmis, &line, &polls), uint64_t(clock));
  EXPECT_EQ(nmis, Tl().nmis);
  EXPECT_EQ(line, s.lastReturnLine);
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(QvAudioLastCallCycles(&s), uint64_t(clock - 4224));
  if (c.trimmed) {
    EXPECT_EQ(fill, 100u);
    // After a trim the carry is the fixed share for 4,224 master cycles, whatever the side ran.
    // Without one it falls by the cycles the side really ran.
    EXPECT_DOUBLE_EQ(carry, -4224 * kQvApuPerMaster);
  } else {
    EXPECT_EQ(fill, 900u);
    EXPECT_DOUBLE_EQ(carry, -double(Tl().apuRun));
    EXPECT_GT(Tl().apuRun, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuTimelineEnd,
                         ::testing::Values(EndCase{"TrimAcrossAnNmi", 1, 400000, 1, 1},
                                           EndCase{"TrimWithoutAnNmi", 1, 1000, 1, 0},
                                           EndCase{"NoTrimSet", 0, 400000, 1, 0},
                                           EndCase{"TrimNotAsked", 1, 400000, 0, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// Goes through the setters' limits: a value out of range becomes a default or -1, flags become 0
// or 1, and null settings are ignored by the calls tried at the end.
TEST_F(CpuTimeline, TheSettersStoreTheirValuesInRange) {
  QvAudioCallSettings s;
  QvAudioCallSettingsInit(&s);
  EXPECT_EQ(s.startLine, 12);
  EXPECT_EQ(s.callPoint, 4224);
  EXPECT_EQ(s.nmiLength, 4224);
  EXPECT_EQ(s.irqLine, -1);
  const int irqLines[][2] = {{0, 0}, {261, 261}, {262, -1}, {-5, -1}};
  for (const auto& l : irqLines) {
    QvAudioSetIrqLine(&s, l[0]);
    EXPECT_EQ(s.irqLine, l[1]) << l[0];
  }
  const int modes[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
  for (const auto& m : modes) {
    QvAudioSetCallMode(&s, m[0]);
    EXPECT_EQ(s.callMode, m[1]) << m[0];
  }
  QvAudioSetNmiOff(&s, 7);
  QvAudioSetRuleOff(&s, -1);
  QvAudioSetCallTrim(&s, 0);
  EXPECT_EQ(s.nmiOff, 1);
  EXPECT_EQ(s.ruleOff, 1);
  EXPECT_EQ(s.callTrim, 0);
  uint8_t wram[16] = {};
  // A block cannot work without RAM to read, so the mode falls back to 0, yet the off line is
  // stored all the same.
  QvAudioSetHdma(&s, nullptr, 1, 1, 1, 5);
  EXPECT_EQ(s.hdma.mode, 0);
  EXPECT_EQ(s.hdma.offLine, 5);
  QvAudioSetHdma(&s, wram, 1, 1, 0, 262);
  EXPECT_EQ(s.hdma.mode, 1);
  EXPECT_EQ(s.hdma.offLine, -1);
  const uint8_t m8[8] = {1, 2, 3, 4, 5, 6, 7, 0};
  const uint16_t t8[8] = {0x100};
  const uint8_t b8[8] = {0x7F};
  // Without RAM the register form is refused as a whole: the enable mask stays 0 although 0xFF was
  // passed.
  QvAudioSetHdmaRegs(&s, nullptr, 0xFF, m8, t8, b8);
  EXPECT_EQ(s.hdma.mode, 0);
  EXPECT_EQ(s.hdma.on, 0);
  EXPECT_EQ(s.hdma.enableMask, 0);
  QvAudioSetHdmaRegs(&s, wram, 0x81, m8, t8, b8);
  EXPECT_EQ(s.hdma.mode, 2);
  EXPECT_EQ(s.hdma.on, 1);
  EXPECT_EQ(s.hdma.offLine, -1);
  EXPECT_EQ(s.hdma.enableMask, 0x81);
  EXPECT_EQ(s.hdma.transferModes[6], 7);
  EXPECT_EQ(s.hdma.tableAddresses[0], 0x100);
  // Nothing without settings.
  QvAudioSetCallMode(nullptr, 1);
  QvAudioSetHdma(nullptr, wram, 1, 1, 1, 1);
  EXPECT_EQ(QvAudioLastCost(nullptr, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(QvAudioLastCallCycles(nullptr), 0u);
  EXPECT_EQ(QvAudioTimelineStartRule(nullptr, 0.0), 0);
}

TEST_F(CpuTimeline, TheCallPointAndLineHelpersGiveTheirFigures) {
  EXPECT_EQ(QvAudioDefaultCallPoint(), 4224);
  EXPECT_EQ(QvAudioLineToMaster(0), 50468);
  EXPECT_EQ(QvAudioLineToMaster(1), 51832);
  EXPECT_EQ(QvAudioLineToMaster(261), 1364 * 261 + 50468);
}

TEST_F(CpuTimeline, TheCallModeTableHoldsItsConstants) {
  EXPECT_EQ(qvAudioCallModes.modes[0].nmiCost, 12097);
  EXPECT_EQ(qvAudioCallModes.modes[1].nmiCost, 33034);
  EXPECT_EQ(qvAudioCallModes.modes[2].nmiCost, 0);
  EXPECT_DOUBLE_EQ(qvAudioCallModes.modes[0].hdmaAverage, 63.6);
  EXPECT_DOUBLE_EQ(qvAudioCallModes.modes[1].hdmaAverage, 79.57333333333334);
  EXPECT_DOUBLE_EQ(qvAudioCallModes.modes[2].hdmaAverage, 0.0);
  // Bytes moved per line for each of the eight transfer patterns. HDMA line costs depend on them
  // at 8 cycles a byte.
  const uint8_t sizes[8] = {1, 2, 2, 4, 4, 4, 2, 4};
  for (int i = 0; i < 8; i++) EXPECT_EQ(qvAudioCallModes.hdmaSizes[i], sizes[i]) << i;
  EXPECT_EQ(qvAudioCallModes.instrumentTableOffsets[0], 0x70BA4);
  EXPECT_EQ(qvAudioCallModes.instrumentTableOffsets[1], 0x70C20);
  EXPECT_EQ(qvAudioCallModes.instrumentTableOffsets[2], 0x70C9C);
}

// A switch value, the name looked up in it, and the bias expected.
struct BiasCase {
  const char* value;
  const char* name;
  int32_t bias;
};

class CpuTimelineBias : public CpuTimeline, public ::testing::WithParamInterface<BiasCase> {};

// The value is a comma-separated list of name:number entries. The whole name must match, so
// neither snd2 nor xsnd answers for snd. An entry without a number is passed over, the first match
// wins, and a name that is not found gives 0.
TEST_P(CpuTimelineBias, TakesTheFirstEntryWhoseNameMatchesExactly) {
  const BiasCase& c = GetParam();
  QvTestEnv bias("QV_COSTBIAS", c.value);
  QvAudioTimelineTestReset();
  EXPECT_EQ(QvCostBiasLookup(c.name), c.bias);
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuTimelineBias,
                         ::testing::Values(BiasCase{"stage:3,snd:-2", "snd", -2}, BiasCase{"snd2:5", "snd", 0},
                                           BiasCase{nullptr, "snd", 0}, BiasCase{"", "snd", 0},
                                           BiasCase{"snd:7,snd:9", "snd", 7}, BiasCase{"xsnd:1,snd:4", "snd", 4},
                                           BiasCase{"snd,snd:6", "snd", 6}, BiasCase{"stage:3,snd:-2", "stage", 3}));

}  // namespace
