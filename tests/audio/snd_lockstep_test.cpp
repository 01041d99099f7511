/*
 * Checks the lockstep checker, which compares a reference sound processor running an uploaded toy
 * driver with a sound machine running the driver's native mirror. The Rig owns both sides; tests
 * either play whole spans through it or feed the checker's hooks made-up accesses, RAM images and
 * samples. They then read the shared counters, the captured output and the checker's own record.
 * Hook slots, counters and environment settings are process-wide, so the Rig resets the modules
 * when it is built, and environment overrides are declared ahead of it so that they are in force
 * before the checker opens.
 */
#include "audio/snd_lockstep.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/snd_lockstep_coverage.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/snes_spc.h"
#include "audio/sound_driver_entry.h"
#include "audio/sound_machine.h"
#include "support/apu_upload.h"
#include "support/lockstep_loop.h"
#include "support/temp_files.h"

namespace {

// Clears process-wide state left by an earlier test. Anything put into the hook slots before this
// call is lost, so a test that needs its own hooks has to set them after its Rig has been built.
void ResetAll() {
  QvSnesApuHooksTestReset();
  QvSndLockstepTestReset();
  QvSoundMachineTestReset();
  QvSnesDspTestReset();
  QvSndDrvEntryTestReset();
}

// The search resumes one character past each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The reference sound processor with the toy driver uploaded, a sound
// machine with the driver's native mirror, and the host's part of a lockstep
// run: the reference first over a span, then the machine to the same count.
struct Rig {
  // The machine is created with a pointer to this table, and a test raises an entry afterwards and
  // expects the machine to charge it. Change entries in place; resizing the vector could move the
  // storage that pointer refers to.
  std::vector<QvSndtCost> costs = QvTestLsCosts();
  QvTestLsMirror mirror;
  QvSnesApu* apu = nullptr;
  QvSoundMachine* m = nullptr;
  // Ring position up to which the reference's samples have been handed over or deliberately
  // skipped. Span starts reading here.
  uint16_t ringTaken = 0;

  // The reset comes first because it would otherwise wipe the mirror's entry hooks set just below
  // it. The mirror is registered before the machine exists, so the machine finds it whenever it
  // first enters the driver.
  Rig() {
    ResetAll();
    QvSndDrvEntryHooks h{&mirror, nullptr, QvTestLsMirrorLoop};
    QvSndDrvEntryHooksSet(&h);
    apu = QvSnesApuCreate(nullptr);
    QvSnesApuReset(apu);
    m = QvSoundMachineCreate(costs.data());
  }
  // The checker goes first, since its record ties the APU and the machine together and its hooks
  // sit on the machine. The two sides can then be freed without a record still pointing at them.
  ~Rig() {
    QvSndLockstepTestReset();
    QvSoundMachineFree(m);
    QvSnesApuFree(apu);
    QvSndDrvEntryTestReset();
    QvSnesApuHooksTestReset();
  }
  bool Upload() {
    const bool ok = QvTestApuUpload(apu, {{kQvTestLsEntry, QvTestLsBlock()}}, kQvTestLsEntry, nullptr) == 1;
    // Samples made during the upload are skipped, so the first span hands over just what it
    // produced itself.
    ringTaken = apu->dsp->ringPosition;
    return ok;
  }
  // Runs the reference one instruction at a time until it stands at the
  // main-loop head.
  void ReferenceToHead() {
    // A pending reset means the program counter does not yet describe the running driver, so a
    // matching address alone is not enough. The bound of 100000 steps keeps a driver that misses
    // the head from hanging the test.
    for (int i = 0; i < 100000 && !(apu->processor->pc == kQvTestLsHead && !apu->processor->resetPending); i++)
      QvSnesApuRun(apu, 1);
    ringTaken = apu->dsp->ringPosition;
  }
  // With active 0 the checker waits and joins later, when the reference passes a suitable point;
  // with 1 it compares at once, so both sides must already agree if the test goes on to play
  // spans.
  void Open(int active) {
    QvSndLockstepOpen(apu, m, active);
    ringTaken = apu->dsp->ringPosition;
  }
  // Both sides need the same input byte before a span begins, or the first port read in it would
  // differ.
  void Port0(uint8_t v) {
    apu->inputs[0] = v;
    QvSoundMachineWritePort(m, 0, v);
  }
  // One span of the host: the reference, its new samples, then the machine
  // while the checker is active, then the end-of-run checks.
  void Span(int n) {
    // Arming has to precede the run. A run that was not armed is judged by leftover events and the
    // stopping cycle, without comparing the two run lengths.
    QvSndLockstepArmRunLength(apu);
    const uint32_t before = apu->cycles;
    const int32_t ran = QvSnesApuRun(apu, n);
    // The cast keeps the difference right when the 16-bit position wraps: from 0xFFF0 to 0x0010
    // gives 32 new frames. The ring holds 1024 frames, so a span must stay below about 32768
    // cycles or older frames are overwritten before they are read here.
    const int count = uint16_t(apu->dsp->ringPosition - ringTaken);
    std::vector<int16_t> frames(size_t(2 * count));
    for (int i = 0; i < count; i++) {
      const int slot = (ringTaken + i) & 0x3FF;
      frames[size_t(2 * i)] = apu->dsp->ring[slot][0];
      frames[size_t(2 * i + 1)] = apu->dsp->ring[slot][1];
    }
    ringTaken = apu->dsp->ringPosition;
    // The last argument is the index of the first frame handed over. One sample falls on each
    // multiple of 32 cycles, starting at 0, so by cycle 3000 there are (3000 + 31) / 32 = 94; if
    // 94 of them are new, the first has index 0.
    QvSndLockstepRefSamples(apu, frames.data(), count, (uint64_t(apu->cycles) + 31) / 32 - uint64_t(count));
    // Asked after the reference has run because a waiting checker can join during that run, and
    // then the machine must catch up within this same span.
    if (!QvSndLockstepActive(apu)) return;
    // The machine is sent to a common target, not given a fixed length. If the span starts at 0
    // with n = 3000 and the machine joined at cycle 400, it is due 2600 cycles. A machine already
    // at or past the target is not run and reports 0.
    const int64_t due = int64_t(before) + n - int64_t(QvSoundMachineCycles(m));
    const int64_t machineRan = due > 0 ? int64_t(QvSoundMachineRun(m, due)) : 0;
    QvSndLockstepRun(apu, ran, machineRan);
  }
  // Each span gets its own port value, 0x11, 0x22 and so on, so a stale read shows up as a wrong
  // byte. The value is cut to eight bits, so span 16 sends 0x10. A second call starts again at
  // 0x11.
  void Play(int spans, int n) {
    for (int i = 0; i < spans; i++) {
      Port0(uint8_t(0x11 * (i + 1)));
      Span(n);
    }
  }
  QvSndLockstep* Checker() { return QvSndLockstepFind(apu); }
  int Cycles(uint16_t address) { return costs[address].cycles; }
};

const QvSndLockstepCounters& Counters() { return *QvSndLockstepCountersGet(); }

// ---- Both sides of the toy driver ----

TEST(SndLockstep, TheNativeMirrorRunsInLockstepWithTheUploadedDriver) {
  // The baseline: one join in the first span, then no difference over six spans. The lower bounds
  // further down assume a loop pass of about 40 cycles, giving 18000 / 40 = 450 passes, and are
  // halved to leave room for the start-up before the join.
  Rig r;
  ASSERT_TRUE(r.Upload());
  r.Open(0);
  testing::internal::CaptureStdout();
  r.Play(6, 3000);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("MISMATCH"), std::string::npos) << out;
  EXPECT_EQ(Counters().mismatches, 0);
  EXPECT_EQ(Counters().joins, 1);
  EXPECT_EQ(Counters().runs, 6);
  // Every pass of the loop: 8 instructions and 6 compared accesses (port
  // read, DSP write, port write, RAM store, timer read, control write).
  EXPECT_GT(Counters().instructions, 6 * 3000 / 40 * 8 / 2);
  EXPECT_GT(Counters().accesses, 6 * 3000 / 40 * 6 / 2);
  // 18000 cycles hold 562 samples; up to 64 may be lost before the join, so more than 498 must
  // have been compared.
  EXPECT_GT(Counters().samples, 6 * 3000 / 32 - 64);
  // Up to eight snapshots a span are taken at $0299 entered from $0296.
  EXPECT_EQ(Counters().ramChecks, 6 * 8);
  EXPECT_EQ(r.Checker()->active, 1);
  EXPECT_EQ(r.mirror.starts, 1);
  // Equal counts show that both sides stopped on the same instruction boundary, with no overshoot
  // carried into a next span.
  EXPECT_EQ(r.m->cycles, r.apu->cycles);
  EXPECT_EQ(r.m->ram[kQvTestLsData], r.apu->ram[kQvTestLsData]);
  // The driver copies port 0 to port 1, so the sixth value, 0x11 * 6, must have travelled through
  // the machine.
  EXPECT_EQ(r.m->portsOut[1], 0x66);
}

// A timing error in one instruction must be noticed at the first event whose cycle it shifts, and
// the checker must recover by joining again in the next span.
TEST(SndLockstep, AOneCycleErrorIsReportedFirstThenRejoinedAndOnlyFourArePrinted) {
  Rig r;
  // The mirror charges the port write one cycle too many.
  r.costs[kQvTestLsPortWrite].cycles++;
  r.costs[kQvTestLsPortWrite].cyclesTaken++;
  ASSERT_TRUE(r.Upload());
  r.Open(0);
  testing::internal::CaptureStdout();
  r.Play(1, 3000);
  // Read after a single span, because each later join overwrites joinCycle while the expected text
  // describes the first.
  const uint64_t join = r.Checker()->joinCycle;
  r.Play(7, 3000);
  const std::string out = testing::internal::GetCapturedStdout();

  // The late event is the instruction after the port write, which starts once the head, the DSP
  // write and the port write have been paid for. The table already holds the extra cycle, so 1 is
  // taken off to get the reference's time; the machine is then at one more.
  const uint32_t at = uint32_t(join) + uint32_t(r.Cycles(kQvTestLsHead) + r.Cycles(kQvTestLsDspWrite) +
                                                r.Cycles(kQvTestLsPortWrite) - 1);
  char first[256];
  snprintf(first, sizeof first,
           "snddrv-lockstep: MISMATCH a different cycle: original 029F@%u, machine 029F@%u (machine joined at %llu; "
           "err 0 at 0000->0000)\n",
           at, at + 1, (unsigned long long)join);
  // Searching backwards from position 0 can match only at the very start, so this asserts a
  // prefix. The same idiom is used in the later tests and proves that nothing was printed before
  // the report.
  ASSERT_EQ(out.rfind(first, 0), 0u) << out;
  const size_t history = strlen(first);
  char pairs[128];
  // The history begins with the event at the join, where both sides have the same cycle by
  // construction, and goes on to the read of port 0 holding 0x11.
  snprintf(pairs, sizeof pairs, "  before it (original | machine): 0299@%u|0299@%u p00=11@", unsigned(join),
           unsigned(join));
  EXPECT_EQ(out.compare(history, strlen(pairs), pairs), 0) << out.substr(history, 200);
  snprintf(pairs, sizeof pairs, " 029F@%u|029F@%u\n", at, at + 1);
  // The failing pair must close the history line. The expected piece includes the newline, so its
  // start is one past the line end minus its length.
  const size_t lineEnd = out.find('\n', history);
  EXPECT_EQ(out.compare(lineEnd + 1 - strlen(pairs), strlen(pairs), pairs), 0);

  // Every span joins again and fails again at the same place.
  EXPECT_EQ(Counters().joins, 8);
  EXPECT_EQ(Counters().mismatches, 8);
  EXPECT_EQ(CountOf(out, "MISMATCH"), 4);
  EXPECT_EQ(CountOf(out, "  before it (original | machine):"), 4);
  // Every join starts the mirror afresh, so starts keep pace with joins even though printing stops
  // after four reports.
  EXPECT_EQ(r.mirror.starts, 8);
}

// A wrong value in one pass must cost just the rest of that span: the checker goes inactive,
// waits, adopts the reference again and finds no further difference.
TEST(SndLockstep, ADifferentDspValueIsReportedAndTheNextJoinComparesCleanly) {
  Rig r;
  // On its fifth pass the mirror writes 0x51 where the reference writes 0x11. The fault is tied to
  // one pass, so it does not come back after the new join.
  r.mirror.dspFaultPass = 5;
  ASSERT_TRUE(r.Upload());
  r.Open(0);
  testing::internal::CaptureStdout();
  r.Play(1, 3000);
  EXPECT_EQ(r.Checker()->active, 0);
  EXPECT_EQ(r.Checker()->joinPending, 1);
  const uint64_t join = r.Checker()->joinCycle;
  r.Play(4, 3000);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string head = "snddrv-lockstep: MISMATCH a different value: original D0C=11@";
  ASSERT_EQ(out.rfind(head, 0), 0u) << out;
  EXPECT_NE(out.find(", machine D0C=51@"), std::string::npos) << out;
  EXPECT_NE(out.find("(machine joined at " + std::to_string(join) + "; err 0 at 0000->0000)\n"), std::string::npos);
  EXPECT_EQ(CountOf(out, "MISMATCH"), 1);
  EXPECT_EQ(Counters().mismatches, 1);
  EXPECT_EQ(Counters().joins, 2);
  // The span of the mismatch ended inactive and is not a checked run.
  EXPECT_EQ(Counters().runs, 4);
  EXPECT_EQ(r.Checker()->active, 1);
  // Joining copied the reference's RAM over, so the wrong pass leaves no trace. The comparison
  // starts at 0x0200 to leave out the direct page and the stack, where the two sides may differ.
  EXPECT_EQ(memcmp(r.m->ram + 0x0200, r.apu->ram + 0x0200, 0x10000 - 0x0200), 0);
}

// The first join plus one after 100 runs and one after 200 gives 3; the 50 runs left over do not
// reach another. The forced joins must not cost a run, hence 250 runs for 250 spans.
TEST(SndLockstep, ARejoinEveryHundredRunsCountsAJoinEachTime) {
  QvTestEnv rejoin("QV_SNDLS_REJOIN", "100");
  Rig r;
  ASSERT_TRUE(r.Upload());
  r.Open(0);
  r.Play(250, 200);
  EXPECT_EQ(Counters().runs, 250);
  EXPECT_EQ(Counters().joins, 3);
  EXPECT_EQ(Counters().mismatches, 0);
}

// The mirror writes 0x55 to $0040 on its third pass. A store there raises no event, so the
// difference surfaces at the next RAM snapshot instead. The report's M00 holds the high byte of
// the address, not the whole of it.
TEST(SndLockstep, AStoredByteThatNoEventShowsIsFoundByTheRamCompare) {
  Rig r;
  r.mirror.ramPokePass = 3;
  r.mirror.ramPokeAddress = 0x0040;
  ASSERT_TRUE(r.Upload());
  r.Open(0);
  testing::internal::CaptureStdout();
  r.Play(1, 3000);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("snddrv-lockstep: MISMATCH the RAM at $0040: original M00=00@", 0), 0u) << out;
  EXPECT_NE(out.find(", machine M00=55@"), std::string::npos);
  EXPECT_EQ(Counters().mismatches, 1);
}

// Probes both sides of each boundary of the skipped ranges: $00EF is compared and $00F0 is not,
// $018F is compared and $0190 is not. Single direct-page bytes are tested the same way through
// their neighbours.
TEST(SndLockstep, TheRamCompareSkipsTheIoPageTheUpperStackAndTheDriversOwnBytes) {
  struct Case {
    std::vector<uint16_t> differ;
    int reported;  // -1: none
  };
  const Case cases[] = {
      {{0x00F0, 0x00FF, 0x0190, 0x01FF, 0x0092, 0x0096, 0x009B, 0x00A2, 0x00A4, 0x00B5, 0x00B8, 0x00BA}, -1},
      {{0x00EF}, 0x00EF},
      {{0x0100}, 0x0100},
      {{0x018F}, 0x018F},
      {{0x0091}, 0x0091},
      {{0x0097}, 0x0097},
      {{0x00A3}, 0x00A3},
      {{0x00B9}, 0x00B9},
      {{0x00BB}, 0x00BB},
      {{0x0000}, 0x0000},
      {{0xFFFF}, 0xFFFF},
      {{0x00F5, 0x0300, 0x0200}, 0x0200},  // the lowest compared address
  };
  for (const Case& k : cases) {
    Rig r;
    r.Open(1);
    std::vector<uint8_t> copy(r.m->ram, r.m->ram + 65536);
    // An exclusive or with a non-zero constant changes the byte whatever it held, so each listed
    // address really differs.
    for (uint16_t a : k.differ) copy[a] = uint8_t(r.m->ram[a] ^ 0x5A);
    // The altered copy plays the reference's snapshot, which is why its byte is printed as the
    // original.
    const QvSndLockstepSnapshot s{77, copy.data()};
    testing::internal::CaptureStdout();
    QvSndLockstepCompareRam(r.Checker(), &s, 77);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Counters().ramChecks, 1);
    if (k.reported < 0) {
      EXPECT_EQ(out, "");
      EXPECT_EQ(Counters().mismatches, 0);
      EXPECT_EQ(r.Checker()->active, 1);
      continue;
    }
    const unsigned a = unsigned(k.reported);
    char first[160];
    snprintf(first, sizeof first,
             "snddrv-lockstep: MISMATCH the RAM at $%04X: original M%02X=%02X@77, machine M%02X=%02X@77 (", a, a >> 8,
             copy[a], a >> 8, r.m->ram[a]);
    EXPECT_EQ(out.rfind(first, 0), 0u) << out;
    EXPECT_EQ(Counters().mismatches, 1);
    EXPECT_EQ(r.Checker()->active, 0);
  }
}

// A snapshot needs two things in a row: the previous instruction at one of five fixed addresses
// and the current one at 0x0299. Neighbours such as 0x0295 and 0x0297 must not trigger it.
TEST(SndLockstep, RamSnapshotsAreTakenAtTheHeadFromTheFixedPointsOnlyAndAtMostEight) {
  const uint16_t previous[] = {0x0296, 0x02E2, 0x02F5, 0x0374, 0x0CF3, 0x0297, 0x0295, 0x0298, 0x0000};
  const int taken[] = {1, 1, 1, 1, 1, 0, 0, 0, 0};
  for (size_t i = 0; i < std::size(previous); i++) {
    Rig r;
    r.Open(1);
    r.apu->cycles = 1000;
    r.apu->ram[0x1234] = 0x42;
    QvSndLockstepOnOpcode(r.apu, previous[i]);
    QvSndLockstepOnOpcode(r.apu, 0x0299);
    const QvSndLockstep* c = r.Checker();
    ASSERT_EQ(c->snapshotCount, taken[i]) << std::hex << previous[i];
    if (taken[i]) {
      EXPECT_EQ(c->snapshots[0].cycle, 1000u);
      EXPECT_EQ(c->snapshots[0].ram[0x1234], 0x42);
    }
  }
  Rig r;
  r.Open(1);
  // The machine does not run here, so no snapshot is used up and the limit shows: twelve chances
  // leave eight stored.
  for (int i = 0; i < 12; i++) {
    QvSndLockstepOnOpcode(r.apu, 0x0296);
    QvSndLockstepOnOpcode(r.apu, 0x0299);
  }
  EXPECT_EQ(r.Checker()->snapshotCount, 8);
}

// ---- Adoption ----

TEST(SndLockstep, TheMachineAdoptsTheReferenceAndRunsIdentically) {
  // Adoption has to carry over enough state for the machine to continue on its own. The copied
  // fields are checked first, then both sides run on without a checker between them.
  Rig r;
  ASSERT_TRUE(r.Upload());
  r.ReferenceToHead();
  // The ring position names the slot to be written next, so the newest frame is one before it. The
  // marked sample must come out last of the 1024 recent frames.
  r.apu->dsp->ring[(r.apu->dsp->ringPosition - 1) & 0x3FF][0] = 1234;  // the newest frame
  QvSoundMachineAdoptApu(r.m, r.apu);
  EXPECT_EQ(r.m->cycles, r.apu->cycles);
  EXPECT_EQ(r.m->samplesMade, (uint64_t(r.apu->cycles) + 31) / 32);
  EXPECT_EQ(r.m->pc, kQvTestLsHead);
  EXPECT_EQ(r.m->iplRom, r.apu->romMapped);
  EXPECT_EQ(r.m->timers[0].enabled, 1);
  EXPECT_EQ(r.m->timers[0].target, 0x20);
  // The reference counts down to its next tick while the machine keeps an absolute cycle, so the
  // two agree only after the current cycle is added.
  EXPECT_EQ(r.m->timers[0].nextTick, r.apu->cycles + r.apu->timers[0].countdown);
  EXPECT_EQ(memcmp(r.m->dsp.registers, r.apu->dsp->registers, 128), 0);
  // The DSP must read the machine's own RAM; a pointer copied from the reference would make it
  // play from the other side's memory.
  EXPECT_EQ(r.m->dsp.ram, r.m->ram);
  EXPECT_EQ(r.m->ringIndex, 1024u);
  int16_t recent[2048];
  QvSoundMachineRecentSamples(r.m, recent, 1024);
  EXPECT_EQ(recent[2 * 1023], 1234);
  for (int i = 0; i < 1024; i++) {
    // Starting at the write position walks the ring from oldest to newest, the order in which the
    // recent samples are returned.
    const int slot = (r.apu->dsp->ringPosition + i) & 0x3FF;
    ASSERT_EQ(recent[2 * i], r.apu->dsp->ring[slot][0]) << i;
    ASSERT_EQ(recent[2 * i + 1], r.apu->dsp->ring[slot][1]) << i;
  }
  for (int span = 0; span < 8; span++) {
    r.Port0(uint8_t(0x21 + span));
    // The lengths grow by 37 cycles, from 1000 to 1259, so the spans end at varied places in the
    // loop. The target is fixed before either side moves, so both head for the same cycle.
    const uint32_t target = r.apu->cycles + 1000 + 37 * uint32_t(span);
    QvSnesApuRun(r.apu, int32_t(target - r.apu->cycles));
    QvSoundMachineRun(r.m, int64_t(target) - int64_t(r.m->cycles));
    ASSERT_EQ(r.m->cycles, r.apu->cycles) << span;
    EXPECT_EQ(memcmp(r.m->ram + 0x0200, r.apu->ram + 0x0200, 0x10000 - 0x0200), 0) << span;
    EXPECT_EQ(memcmp(r.m->portsOut, r.apu->outputs, 4), 0) << span;
    EXPECT_EQ(r.m->timers[0].output, r.apu->timers[0].counter) << span;
  }
  // The last span wrote 0x21 + 7 to port 0, and the driver has passed it on.
  EXPECT_EQ(r.m->portsOut[1], 0x28);
}

// Here the test adopts by hand before opening, so the checker can compare from the first event.
// Opening active counts as a join, which is why joins is 1 although the checker never waited.
TEST(SndLockstep, AStartActiveCheckerComparesAMachineAlreadyAdopted) {
  Rig r;
  ASSERT_TRUE(r.Upload());
  r.ReferenceToHead();
  QvSoundMachineAdoptApu(r.m, r.apu);
  r.Open(1);
  EXPECT_EQ(Counters().joins, 1);
  EXPECT_EQ(r.m->singleSample, 1u);
  r.Play(3, 2000);
  EXPECT_EQ(Counters().mismatches, 0);
  EXPECT_EQ(Counters().runs, 3);
  EXPECT_GT(Counters().instructions, 0);
}

// ---- The reference's events ----

struct RefCase {
  // The letters say which hook the step calls. For 'D' the address is a DSP register number, not a
  // memory address.
  char op;  // 'r' read, 'w' write, 'D' DSP write
  uint16_t address;
  uint8_t value;
};
// Steps are given to the hooks in order; queued lists what must remain afterwards, without the
// opcode event that comes first in each case. Event fields run kind, a, b, address, cycle.
struct QueueCase {
  const char* name;
  std::vector<RefCase> steps;
  std::vector<QvSndLockstepEvent> queued;
};

class SndLockstepQueue : public testing::TestWithParam<QueueCase> {};

// The opcode is stamped with cycle 500 and each step advances the clock before its hook, so step k
// carries 500 + k. A gap in the expected cycles therefore shows which step left no event.
TEST_P(SndLockstepQueue, TheReferenceQueuesOneEventPerComparedAccess) {
  Rig r;
  r.apu->dspAddress = 0x8C;  // register $0C through its mirror
  r.apu->cycles = 500;
  r.Open(1);
  QvSndLockstepOnOpcode(r.apu, 0x0400);
  for (const RefCase& s : GetParam().steps) {
    r.apu->cycles++;
    if (s.op == 'r') QvSndLockstepOnRead(r.apu, s.address, s.value);
    if (s.op == 'w') QvSndLockstepOnWrite(r.apu, s.address, s.value);
    if (s.op == 'D') QvSndLockstepOnDspWrite(r.apu, uint8_t(s.address), s.value);
  }
  const QvSndLockstep* c = r.Checker();
  const auto& want = GetParam().queued;
  ASSERT_EQ(c->eventCount, int(want.size() + 1));
  EXPECT_EQ(c->events[c->eventStart].kind, 'O');
  EXPECT_EQ(c->events[c->eventStart].address, 0x0400);
  EXPECT_EQ(c->events[c->eventStart].cycle, 500u);
  // Expected entries are shifted by one because the opcode event holds the first place in the
  // queue.
  for (size_t i = 0; i < want.size(); i++) {
    const QvSndLockstepEvent& e = c->events[c->eventStart + 1 + int(i)];
    EXPECT_EQ(e.kind, want[i].kind) << i;
    EXPECT_EQ(e.a, want[i].a) << i;
    EXPECT_EQ(e.b, want[i].b) << i;
    EXPECT_EQ(e.address, want[i].address) << i;
    EXPECT_EQ(e.cycle, want[i].cycle) << i;
  }
}

// For ports and timers, a is an index: $F6 gives port 2 and $FF gives timer 2. For controls it is
// the register's low byte. Most events carry the PC 0x0400, but a RAM store carries the address
// stored to. RAM stores are queued from $1E00 to $F15E inclusive, and RAM reads are not queued. A
// read is withdrawn when a store to the same register follows, since a store on this processor
// reads its target first.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SndLockstepQueue,
    testing::Values(
        // The store to $F3 reads it first; only the DSP write remains.
        QueueCase{"DspStore", {{'r', 0xF3, 0x77}, {'w', 0xF3, 0x40}, {'D', 0x0C, 0x40}}, {{'D', 0x0C, 0x40, 0x0400, 503}}},
        QueueCase{"DspRead", {{'r', 0xF3, 0x77}}, {{'d', 0x0C, 0x77, 0x0400, 501}}},
        // The port store's dummy read goes; the store stays.
        QueueCase{"PortStore", {{'r', 0xF6, 0x09}, {'w', 0xF6, 0x3C}}, {{'P', 2, 0x3C, 0x0400, 502}}},
        QueueCase{"PortRead", {{'r', 0xF4, 0x09}}, {{'p', 0, 0x09, 0x0400, 501}}},
        QueueCase{"ADummyReadOfAnotherPortStays",
                  {{'r', 0xF5, 0x01}, {'w', 0xF6, 0x3C}},
                  {{'p', 1, 0x01, 0x0400, 501}, {'P', 2, 0x3C, 0x0400, 502}}},
        QueueCase{"Timers", {{'r', 0xFD, 1}, {'r', 0xFF, 2}}, {{'t', 0, 1, 0x0400, 501}, {'t', 2, 2, 0x0400, 502}}},
        QueueCase{"Controls",
                  {{'w', 0xF1, 0x81}, {'w', 0xFA, 0x10}, {'w', 0xFC, 0x20}},
                  {{'C', 0xF1, 0x81, 0x0400, 501}, {'C', 0xFA, 0x10, 0x0400, 502}, {'C', 0xFC, 0x20, 0x0400, 503}}},
        QueueCase{"DataRamEdges",
                  {{'w', 0x1DFF, 1}, {'w', 0x1E00, 2}, {'w', 0xF15E, 3}, {'w', 0xF15F, 4}},
                  {{'R', 0, 2, 0x1E00, 502}, {'R', 0, 3, 0xF15E, 503}}},
        QueueCase{"NotCompared", {{'r', 0xF2, 0}, {'w', 0xF2, 0x0C}, {'r', 0xF8, 0}, {'w', 0x00F0, 0}, {'r', 0x2000, 5}}, {}}),
    [](const testing::TestParamInfo<QueueCase>& i) { return std::string(i.param.name); });

// A waiting checker has no machine events to match against, so a queue would just grow. The
// program counter is still tracked because recognising the place to join depends on it.
TEST(SndLockstep, NothingIsQueuedWhileTheCheckerWaitsToJoin) {
  Rig r;
  r.Open(0);
  QvSndLockstepOnOpcode(r.apu, 0x0400);
  QvSndLockstepOnRead(r.apu, 0xF4, 1);
  QvSndLockstepOnWrite(r.apu, 0x2000, 1);
  QvSndLockstepOnDspWrite(r.apu, 0x0C, 1);
  EXPECT_EQ(r.Checker()->eventCount, 0);
  EXPECT_EQ(r.Checker()->currentPc, 0x0400);  // followed even while waiting
}

// ---- Matching ----

struct MatchCase {
  // The message is the phrase expected right after MISMATCH.
  QvSndLockstepEvent ref, machine;
  const char* message;  // null: equal
};

// The rows isolate one field at a time. Kind is judged before value, and value before cycle; a DSP
// write ignores the PC, while for an opcode or RAM store the address is part of the value
// compared.
TEST(SndLockstep, EachKindComparesItsOwnFields) {
  const MatchCase cases[] = {
      {{'O', 0, 0, 0x0299, 10}, {'O', 0, 0, 0x0299, 10}, nullptr},
      {{'O', 0, 0, 0x0299, 10}, {'O', 0, 0, 0x029B, 10}, "a different value"},
      {{'O', 0, 0, 0x0299, 10}, {'O', 0, 0, 0x0299, 11}, "a different cycle"},
      {{'R', 0, 5, 0x2000, 10}, {'R', 9, 5, 0x2000, 10}, nullptr},  // a is not compared
      {{'R', 0, 5, 0x2000, 10}, {'R', 0, 6, 0x2000, 10}, "a different value"},
      {{'R', 0, 5, 0x2000, 10}, {'R', 0, 5, 0x2001, 10}, "a different value"},
      {{'D', 0x0C, 5, 0x0400, 10}, {'D', 0x0C, 5, 0x0999, 10}, nullptr},  // the PC is only reported
      {{'D', 0x0C, 5, 0, 10}, {'D', 0x1C, 5, 0, 10}, "a different value"},
      {{'P', 1, 5, 0, 10}, {'P', 1, 5, 0, 12}, "a different cycle"},
      {{'P', 1, 5, 0, 10}, {'p', 1, 5, 0, 10}, "a different event"},
      {{'t', 0, 1, 0, 10}, {'t', 0, 0, 0, 10}, "a different value"},
  };
  for (const MatchCase& k : cases) {
    Rig r;
    r.Open(1);
    QvSndLockstep* c = r.Checker();
    // Builds a queue of exactly one reference event by hand, so the machine event passed to the
    // matcher meets it directly without going through the hooks.
    c->events = static_cast<QvSndLockstepEvent*>(malloc(sizeof(QvSndLockstepEvent)));
    c->eventCapacity = 1;
    c->events[0] = k.ref;
    c->eventCount = 1;
    testing::internal::CaptureStdout();
    QvSndLockstepMatch(c, &k.machine);
    const std::string out = testing::internal::GetCapturedStdout();
    if (!k.message) {
      EXPECT_EQ(Counters().mismatches, 0) << out;
      // Opcodes and accesses have separate counters; their sum is 1 for any kind that matched.
      EXPECT_EQ(Counters().instructions + Counters().accesses, 1);
      EXPECT_EQ(c->active, 1);
    } else {
      EXPECT_EQ(Counters().mismatches, 1);
      EXPECT_EQ(out.rfind(std::string("snddrv-lockstep: MISMATCH ") + k.message + ": ", 0), 0u) << out;
      EXPECT_EQ(c->active, 0);
      EXPECT_EQ(c->joinPending, 1);
      // After a mismatch the machine is detached from event checking and the checker waits to join
      // again.
      EXPECT_EQ(r.m->stepHook, nullptr);
      EXPECT_EQ(r.m->eventSink, nullptr);
      EXPECT_EQ(r.m->ramWriteHook, nullptr);
      EXPECT_NE(r.m->sampleSink, nullptr);  // stays; idle while inactive
    }
  }
}

// With an empty reference queue, the machine's event has no partner and the original side prints
// as a dash. The machine's path error, set by hand here, appears in the closing brackets, and the
// history has a heading but no pairs.
TEST(SndLockstep, EventsAreWrittenInTheirReportForms) {
  Rig r;
  r.Open(1);
  QvSndLockstep* c = r.Checker();
  r.m->pathError = 2;
  r.m->pathFrom = 0x029B;
  r.m->pathTo = 0x00F3;
  const QvSndLockstepEvent machine{'R', 0, 0xAB, 0x2000, 77};
  testing::internal::CaptureStdout();
  QvSndLockstepMatch(c, &machine);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "snddrv-lockstep: MISMATCH the machine made one more: original -, machine R2000=AB@77 (machine joined at "
            "0; err 2 at 029B->00F3)\n"
            "  before it (original | machine):\n");
}

// ---- End of a run ----

struct RunCase {
  // Each row describes the evidence available at the end of a run in which the reference did 100
  // cycles and the machine 96.
  const char* name;
  bool armed;
  bool queued;
  int64_t refCycles, machineCycles;
  uint32_t apuCycles;
  const char* first;
};

// The evidence is tried in order. An armed run is reported by its length even though an event is
// also queued; without arming, the leftover event at cycle 90 is named; with neither, the stopping
// cycles 100 and 0 are compared.
TEST(SndLockstep, AMachineRunThatEndsEarlyIsNamedByWhatShowsIt) {
  const RunCase cases[] = {
      {"armed", true, true, 100, 96, 100, "a different run length: original B00=00@100, machine B00=00@96"},
      {"queued", false, true, 100, 96, 100, "the machine stopped early: original 0400@90, machine -"},
      {"stop", false, false, 100, 96, 100, "a different stop: original B00=00@100, machine B00=00@0"},
  };
  for (const RunCase& k : cases) {
    Rig r;
    r.Open(1);
    QvSndLockstep* c = r.Checker();
    // The queued opcode takes its stamp from the clock, so it is set to 90 first and moved to the
    // end of the run afterwards.
    r.apu->cycles = 90;
    if (k.queued) QvSndLockstepOnOpcode(r.apu, 0x0400);
    r.apu->cycles = k.apuCycles;
    r.m->cycles = 0;
    c->runLengthArmed = k.armed;
    testing::internal::CaptureStdout();
    QvSndLockstepRun(r.apu, k.refCycles, k.machineCycles);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind(std::string("snddrv-lockstep: MISMATCH ") + k.first + " (", 0), 0u) << k.name << "\n" << out;
    EXPECT_EQ(out.find("sample"), std::string::npos) << k.name;
    EXPECT_EQ(Counters().runs, 1) << k.name;
  }
}

// The reference counts in 32 bits and the machine in 64. 0x100000010 and 0x10 share their low 32
// bits and must count as the same cycle, or long sessions would fail at the first wrap.
TEST(SndLockstep, TheSidesStillAgreeAfterTheReferencesCounterWraps) {
  Rig r;
  r.Open(1);
  r.apu->cycles = 0x10;
  r.m->cycles = 0x100000010ull;
  testing::internal::CaptureStdout();
  QvSndLockstepRun(r.apu, 500, 500);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Counters().mismatches, 0);
  EXPECT_EQ(r.Checker()->active, 1);
}

// Freeing goes further than a mismatch does: the sample sink is removed too, because no record
// remains for it to report to.
TEST(SndLockstep, FreeingACheckerTakesItsSinksOffTheMachine) {
  Rig r;
  r.Open(1);
  QvSndLockstepFree(r.apu);
  EXPECT_EQ(QvSndLockstepFind(r.apu), nullptr);
  EXPECT_EQ(r.m->stepHook, nullptr);
  EXPECT_EQ(r.m->eventSink, nullptr);
  EXPECT_EQ(r.m->ramWriteHook, nullptr);
  EXPECT_EQ(r.m->sampleSink, nullptr);
  EXPECT_EQ(QvSndLockstepActive(r.apu), 0);
}

// Cycles and run lengths agree, so the check reaches the ports. Output port 2 matches on both
// sides; the difference is input port 3, which was set on the reference alone.
TEST(SndLockstep, PortsAreComparedOutAndIn) {
  Rig r;
  r.Open(1);
  r.apu->cycles = 64;
  r.m->cycles = 64;
  r.apu->outputs[2] = 0x10;
  r.m->portsOut[2] = 0x10;
  r.apu->inputs[3] = 0x22;
  testing::internal::CaptureStdout();
  QvSndLockstepRun(r.apu, 64, 64);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("snddrv-lockstep: MISMATCH the ports (out, in): original Q03=00@64, machine Q03=00@64 (", 0), 0u)
      << out;
}

// ---- Samples ----

void SetSharedVoices(QvSoundMachine* m) {
  // Puts each address the DSP would read or write inside the shared RAM, so a test can then move
  // one of them out and know what caused the result. Source 1 makes the directory entry start at
  // 0x0304, four bytes in.
  m->dsp.directory = 0x0300;
  for (QvSnesDspVoice& v : m->dsp.voices) {
    v.blockAddress = 0x0400;
    v.source = 1;
  }
  m->dsp.echoBuffer = 0x0600;
  m->dsp.echoLength = 0;
}

// The shared range is $0200 to $F15E, and the whole extent must fit. A sample block has 9 bytes,
// so one at $F156 ends exactly at $F15E and one at $F157 is out. An echo length of 0 still counts
// as 4 bytes: from $F15B it ends at $F15E, from $F15C at $F15F.
TEST(SndLockstep, TaintMarksVoicesAndEchoOutsideTheSharedRam) {
  struct Case {
    const char* name;
    void (*set)(QvSoundMachine*);
    int taint;
  };
  const Case cases[] = {
      {"shared", [](QvSoundMachine*) {}, 0},
      {"blockBelow", [](QvSoundMachine* m) { m->dsp.voices[2].blockAddress = 0x01FF; }, 1},
      {"blockEndAbove", [](QvSoundMachine* m) { m->dsp.voices[2].blockAddress = 0xF157; }, 1},
      {"blockEndAtTheTop", [](QvSoundMachine* m) { m->dsp.voices[2].blockAddress = 0xF156; }, 0},
      {"blockAtF200", [](QvSoundMachine* m) { m->dsp.voices[7].blockAddress = 0xF200; }, 1},
      {"directoryEntry", [](QvSoundMachine* m) { m->dsp.voices[0].source = 0x00, m->dsp.directory = 0x01FC; }, 1},
      {"echoLengthAtLeastFour", [](QvSoundMachine* m) { m->dsp.echoBuffer = 0xF15C; }, 1},
      {"echoInside", [](QvSoundMachine* m) { m->dsp.echoBuffer = 0xF15B; }, 0},
      {"echoLong", [](QvSoundMachine* m) { m->dsp.echoBuffer = 0xE000, m->dsp.echoLength = 0x2000; }, 1},
  };
  for (const Case& k : cases) {
    Rig r;
    SetSharedVoices(r.m);
    k.set(r.m);
    EXPECT_EQ(QvSndLockstepTaint(r.m), k.taint) << k.name;
  }
}

// The two sides may keep different bytes outside the shared RAM, so a voice playing from there can
// sound different without a driver error. Both rounds end the comparison and go inactive, but the
// tainted one is silent and has its own counter.
TEST(SndLockstep, ASampleDifferenceIsReportedUnlessAVoicePlaysTheDriversOwnRam) {
  for (int tainted = 0; tainted < 2; tainted++) {
    Rig r;
    r.Open(1);
    SetSharedVoices(r.m);
    if (tainted) r.m->dsp.voices[3].blockAddress = 0xF200;
    const int16_t ref[6] = {1, 2, 3, 4, 5, 6};
    const int16_t mine[6] = {1, 2, 3, 4, 5, -6};
    // The reference frames get indices 40 to 42. The third pair differs, so the report names
    // sample 42 and cycle 42 * 32 = 1344.
    QvSndLockstepRefSamples(r.apu, ref, 3, 40);
    r.m->samplesMade = 40;
    for (int i = 0; i < 3; i++) {
      // The sink takes the frame's index from samplesMade, so the count is raised after the call
      // and not before it.
      QvSndLockstepOnMachineSamples(r.Checker(), mine + 2 * i, 1);
      r.m->samplesMade++;
    }
    testing::internal::CaptureStdout();
    QvSndLockstepCompareSamples(r.Checker());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Counters().samples, 0) << tainted;  // counted only when a whole comparison agrees
    EXPECT_EQ(r.Checker()->active, 0);
    if (tainted) {
      EXPECT_EQ(out, "");
      EXPECT_EQ(Counters().taintedDifferences, 1);
      EXPECT_EQ(Counters().mismatches, 0);
    } else {
      EXPECT_EQ(out.rfind("  S-DSP now (original/machine):", 0), 0u) << out;
      EXPECT_NE(out.find("\nsnddrv-lockstep: MISMATCH sample 42 (5,6 vs 5,-6): original S00=00@1344, machine "
                         "S00=00@1344 ("),
                std::string::npos)
          << out;
      EXPECT_EQ(Counters().mismatches, 1);
    }
  }
}

// The reference has samples 100 to 109 and the machine 104 to 107. The four earlier reference
// frames are dropped, four are compared, and 108 and 109 wait for the machine's next ones.
TEST(SndLockstep, SamplesAreAlignedByTheirIndexBeforeTheyAreCompared) {
  Rig r;
  r.Open(1);
  SetSharedVoices(r.m);
  std::vector<int16_t> ref(20);
  for (int i = 0; i < 10; i++) ref[size_t(2 * i)] = ref[size_t(2 * i + 1)] = int16_t(100 + i);
  QvSndLockstepRefSamples(r.apu, ref.data(), 10, 100);  // 100..109
  r.m->samplesMade = 104;
  for (int i = 4; i < 8; i++) {
    QvSndLockstepOnMachineSamples(r.Checker(), &ref[size_t(2 * i)], 1);
    r.m->samplesMade++;
  }
  QvSndLockstepCompareSamples(r.Checker());
  EXPECT_EQ(Counters().samples, 4);
  EXPECT_EQ(Counters().mismatches, 0);
  EXPECT_EQ(r.Checker()->refSamples.count, 2);
  // This total is the index of the first frame still waiting, not a count of frames received.
  EXPECT_EQ(r.Checker()->refSamples.total, 108u);
  EXPECT_EQ(r.Checker()->machineSamples.count, 0);
}

// ---- Checkers and the report file ----

TEST(SndLockstep, ANinthApuRunsUnchecked) {
  // There is room for eight checkers. The Rig's own APU has none open here, so the first eight
  // created below fill the table and the ninth is left without a record.
  Rig r;
  std::vector<QvSnesApu*> apus;
  for (int i = 0; i < 9; i++) {
    apus.push_back(QvSnesApuCreate(nullptr));
    QvSndLockstepOpen(apus.back(), r.m, 1);
  }
  for (int i = 0; i < 8; i++) EXPECT_EQ(QvSndLockstepActive(apus[size_t(i)]), 1) << i;
  EXPECT_EQ(QvSndLockstepActive(apus[8]), 0);
  EXPECT_EQ(QvSndLockstepFind(apus[8]), nullptr);
  QvSndLockstepFree(apus[0]);
  QvSndLockstepOpen(apus[8], r.m, 1);  // a freed record is taken again
  EXPECT_EQ(QvSndLockstepActive(apus[8]), 1);
  for (QvSnesApu* a : apus) {
    // The checker is released before its APU, so no record keeps a pointer to a freed one.
    QvSndLockstepFree(a);
    QvSnesApuFree(a);
  }
}

// A missing side must leave neither a record nor an installed hook, so the reference runs on as if
// no checker had been asked for.
TEST(SndLockstep, OpenWithoutBothSidesDoesNothing) {
  Rig r;
  QvSndLockstepOpen(r.apu, nullptr, 1);
  QvSndLockstepOpen(nullptr, r.m, 1);
  EXPECT_EQ(QvSndLockstepFind(r.apu), nullptr);
  EXPECT_EQ(QvSnesApuHooksGet()->opcode, nullptr);
}

// Each earlier hook adds a different power of ten, so 1111 proves that each was called exactly
// once through the checker's replacement.
TEST(SndLockstep, TheHooksChainTheSlotsTheyFound) {
  ResetAll();
  static int calls;
  calls = 0;
  QvSnesApuHooks* h = QvSnesApuHooksGet();
  h->opcode = [](QvSnesApu*, uint16_t) { calls += 1; };
  h->read = [](QvSnesApu*, uint16_t, uint8_t) { calls += 10; };
  h->write = [](QvSnesApu*, uint16_t, uint8_t) { calls += 100; };
  h->dspWrite = [](QvSnesApu*, uint8_t, uint8_t) { calls += 1000; };
  Rig r;  // the rig's reset empties the slots: set them again
  h->opcode = [](QvSnesApu*, uint16_t) { calls += 1; };
  h->read = [](QvSnesApu*, uint16_t, uint8_t) { calls += 10; };
  h->write = [](QvSnesApu*, uint16_t, uint8_t) { calls += 100; };
  h->dspWrite = [](QvSnesApu*, uint8_t, uint8_t) { calls += 1000; };
  r.Open(1);
  EXPECT_EQ(h->opcode, QvSndLockstepOnOpcode);
  h->opcode(r.apu, 0x0400);
  h->read(r.apu, 0xF4, 0);
  h->write(r.apu, 0x2000, 0);
  h->dspWrite(r.apu, 0, 0);
  EXPECT_EQ(calls, 1111);
  // The chained calls must also do the checker's own work, one queued event for each of the four.
  EXPECT_EQ(r.Checker()->eventCount, 4);
}

// The earlier users see each step before the checker has queued anything
// for it, and freeing the checker leaves every slot filled.
TEST(SndLockstep, ThePreviousSlotsAreCalledFirstAndNeverEmptied) {
  // The RAM watch is switched on because the checker takes the sample slot for it; without a watch
  // that slot would not be chained.
  QvTestEnv ramWatch("QV_SNDLS_RAMWATCH", "10");
  Rig r;
  // Hook slots hold plain function pointers, which cannot carry captures, so the lambdas share
  // their data through statics. These outlive the test body and are reset by hand for that reason.
  static QvSnesApu* seenApu;
  static std::vector<int> queuedBefore;
  static int samples;
  seenApu = r.apu;
  queuedBefore.clear();
  samples = 0;
  QvSnesApuHooks* h = QvSnesApuHooksGet();
  auto queued = [] { return QvSndLockstepFind(seenApu)->eventCount; };
  h->opcode = [](QvSnesApu* a, uint16_t) { queuedBefore.push_back(QvSndLockstepFind(a)->eventCount); };
  h->read = [](QvSnesApu* a, uint16_t, uint8_t) { queuedBefore.push_back(QvSndLockstepFind(a)->eventCount); };
  h->write = [](QvSnesApu* a, uint16_t, uint8_t) { queuedBefore.push_back(QvSndLockstepFind(a)->eventCount); };
  h->dspWrite = [](QvSnesApu* a, uint8_t, uint8_t) { queuedBefore.push_back(QvSndLockstepFind(a)->eventCount); };
  h->sample = [](QvSnesDsp*, int16_t, int16_t) { samples++; };
  r.Open(1);
  EXPECT_EQ(h->sample, QvSndLockstepOnSample);
  h->opcode(r.apu, 0x0400);
  h->read(r.apu, 0xF4, 0);
  h->write(r.apu, 0x2000, 0);
  h->dspWrite(r.apu, 0, 0);
  h->sample(r.apu->dsp, 0, 0);
  // Each earlier hook sees the queue as it was before its own step: 0 before the opcode, then 1, 2
  // and 3. Had the checker queued first, the list would be 1 to 4.
  EXPECT_EQ(queuedBefore, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(queued(), 4);
  EXPECT_EQ(samples, 1);
  QvSndLockstepFree(r.apu);
  // The checker's functions stay in place after the free because other code may have chained onto
  // them; with no record for the APU they have nothing to compare.
  EXPECT_EQ(h->opcode, QvSndLockstepOnOpcode);
  EXPECT_EQ(h->read, QvSndLockstepOnRead);
  EXPECT_EQ(h->write, QvSndLockstepOnWrite);
  EXPECT_EQ(h->dspWrite, QvSndLockstepOnDspWrite);
  EXPECT_EQ(h->sample, QvSndLockstepOnSample);
}

// The pattern is treated as text and not as a printf format, so a second %d, a %s or a %n is
// copied unchanged and cannot read or write through missing arguments.
TEST(SndLockstep, TheReportFileNameTakesTheProcessIdForItsFirstPercentD) {
  char out[64];
  QvSndLockstepFileName("ls%d.txt", 4321, out, sizeof out);
  EXPECT_STREQ(out, "ls4321.txt");
  QvSndLockstepFileName("a%d%d%s", 7, out, sizeof out);
  EXPECT_STREQ(out, "a7%d%s");
  QvSndLockstepFileName("%s%n.log", 7, out, sizeof out);
  EXPECT_STREQ(out, "%s%n.log");
}

// The process id keeps parallel test processes from writing into one file.
TEST(SndLockstep, EachProcessAppendsToItsOwnReportFileAfterItsRunLine) {
  const std::string pid = std::to_string(getpid());
  struct Case {
    const char* pattern;
    std::string file;
  };
  // Only the first "%d" is the process id; every other % sequence is kept.
  const Case cases[] = {
      {"ls%d.txt", "ls" + pid + ".txt"},
      {"%s-ls%d%n%x%d.txt", "%s-ls" + pid + "%n%x%d.txt"},
  };
  for (const Case& k : cases) {
    QvTestDir dir;
    const std::string pattern = dir.File(k.pattern);
    QvTestEnv out("QV_SNDDRV_LOCKSTEP_OUT", pattern.c_str());
    Rig r;
    r.Open(1);
    // Printing also goes to standard output; capturing it keeps the line out of the test log.
    testing::internal::CaptureStdout();
    QvSndLockstepPrint("one line\n");
    testing::internal::GetCapturedStdout();
    // The file has to be closed before it is read back, or buffered text could be absent.
    QvSndLockstepCloseFile();
    const std::vector<uint8_t> bytes = QvTestReadFile(dir.File(k.file.c_str()));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("snddrv-lockstep: run ", 0), 0u) << k.pattern << ": " << text;
    EXPECT_NE(text.find("qv_audio_tests"), std::string::npos) << text;
    // The length is asserted first because the unsigned subtraction below would wrap for a shorter
    // text. The nine characters are "one line" and its newline.
    ASSERT_GE(text.size(), 9u) << k.pattern;
    EXPECT_EQ(text.substr(text.size() - 9), "one line\n");
    EXPECT_EQ(CountOf(text, "\n"), 2);
  }
}

// ---- Coverage, summary and traces ----

TEST(SndLockstep, TheSummaryListsWhatWasNeverRun) {
  // With nothing run, each list must be complete. Events cover 0xC4 to 0xFF, which is 60 codes, so
  // their list is generated; the others have gaps or an order of their own and are written out.
  Rig r;
  testing::internal::CaptureStdout();
  QvSndLockstepSummary();
  const std::string out = testing::internal::GetCapturedStdout();
  std::string events;
  for (int e = 0xC4; e <= 0xFF; e++) {
    char b[4];
    snprintf(b, sizeof b, " %02X", e);
    events += b;
  }
  EXPECT_EQ(out,
            "snddrv-lockstep: 0 instructions, 0 accesses, 0 samples, 0 runs, 0 RAM checks compared; 0 joins; 0 "
            "mismatches; 0 sample differences while a voice played the driver's own RAM\n"
            "snddrv-lockstep: events run 0/60, not run:" +
                events +
                "\n"
                "snddrv-lockstep: commands run 0/29, not run: 10 11 14 15 18 19 80 81 82 83 85 86 87 88 89 8E F0 F1 "
                "F2 F3 F4 F5 F6 F8 F9 FC FD FE FF\n"
                "snddrv-lockstep: upload kinds run 0/8, not run: 0 1 2 3 4 5 6 7\n"
                "snddrv-lockstep: look-ahead handlers run 0/7, not run: DC/E4-E7 E9 EA F6 F5 E3 FA\n");
}

// Each dispatch point finds its code in a different place: A at 0x073D, RAM $8D at 0x0BAC, and A
// with Y at 0x1035. A handler address counts only when reached from 0x0793. No checker is opened,
// so coverage does not depend on one.
TEST(SndLockstep, CoverageCountsTheDriversDispatchPoints) {
  Rig r;
  QvSnesSpc* p = r.apu->processor;
  struct Step {
    uint16_t pc, previous;
    uint8_t a, y, ram8d;
  };
  // The rows include near misses: event 0xC3 lies just below the range, and 0x1BD9 is reached from
  // 0x0794, so handler 1 stays at 0.
  const Step steps[] = {
      {0x073D, 0, 0xC4, 0, 0},    {0x073D, 0, 0xC3, 0, 0},    {0x073D, 0, 0xFF, 0, 0},  // events
      {0x0BAC, 0, 0, 0, 0x10},    {0x0BAC, 0, 0, 0, 0x8E},                               // commands
      {0x1035, 0, 0x0D, 0x1D, 0}, {0x1035, 0, 0x0D, 0x1E, 0}, {0x1035, 0, 0xE0, 0x40, 0},  // uploads
      {0x1B86, 0x0793, 0, 0, 0},  {0x1D2A, 0x0793, 0, 0, 0},  {0x1BD9, 0x0794, 0, 0, 0},  // handlers
  };
  for (const Step& s : steps) {
    p->a = s.a;
    p->y = s.y;
    r.apu->ram[0x8D] = s.ram8d;
    QvSndLockstepCoverageStep(r.apu, s.pc, s.previous);
  }
  EXPECT_EQ(QvSndLockstepEventRuns(0xC4), 1);
  EXPECT_EQ(QvSndLockstepEventRuns(0xC3), 0);
  EXPECT_EQ(QvSndLockstepEventRuns(0xFF), 1);
  EXPECT_EQ(QvSndLockstepCommandRuns(0x10), 1);
  EXPECT_EQ(QvSndLockstepCommandRuns(0x8E), 1);
  EXPECT_EQ(QvSndLockstepUploadRuns(0), 1);
  EXPECT_EQ(QvSndLockstepUploadRuns(5), 1);
  EXPECT_EQ(QvSndLockstepUploadRuns(0) + QvSndLockstepUploadRuns(5), 2);  // $E0 is not an upload
  EXPECT_EQ(QvSndLockstepHandlerRuns(0), 1);
  EXPECT_EQ(QvSndLockstepHandlerRuns(6), 1);
  EXPECT_EQ(QvSndLockstepHandlerRuns(1), 0);
  testing::internal::CaptureStdout();
  QvSndLockstepSummary();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("snddrv-lockstep: events run 2/60, not run: C5 "), std::string::npos) << out;
  EXPECT_NE(out.find(" FE\n"), std::string::npos);
  EXPECT_NE(out.find("snddrv-lockstep: commands run 2/29, not run: 11 14 "), std::string::npos);
  EXPECT_NE(out.find("snddrv-lockstep: upload kinds run 2/8, not run: 1 2 3 4 6 7\n"), std::string::npos);
  EXPECT_NE(out.find("snddrv-lockstep: look-ahead handlers run 2/7, not run: E9 EA F6 F5 E3\n"), std::string::npos);
}

// The setting is a hexadecimal start and a length, so F2:2 covers $F2 and $F3 and the neighbours
// $F1 and $F4 must stay silent. The first line comes from 0x0200, before the driver has reached
// its loop, when the checker is still waiting.
TEST(SndLockstep, TheStoreWatchPrintsTheDspStoresAlsoBeforeTheJoin) {
  QvTestEnv watch("QV_SNDLS_WATCH", "F2:2");
  Rig r;
  r.Open(0);
  ASSERT_TRUE(r.Upload());
  testing::internal::CaptureStdout();
  r.Play(1, 200);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("watch 00F2=0C pc 0200 cyc ", 0), 0u) << out;
  EXPECT_NE(out.find("\nwatch 00F3=11 pc 029B cyc "), std::string::npos) << out;
  EXPECT_EQ(out.find("watch 00F4"), std::string::npos);
  EXPECT_EQ(out.find("watch 00F1"), std::string::npos);
}

// The setting names the first sample and the number of lines, here samples 1000 to 1002. Four
// spans of 12000 cycles make 1500 samples, enough to pass them, while each span's 375 frames still
// fit in the ring.
TEST(SndLockstep, TheSampleDumpPrintsOneLinePerSampleInItsRange) {
  QvTestEnv dump("QV_SNDLS_SAMPDUMP", "1000:3");
  Rig r;
  ASSERT_TRUE(r.Upload());
  r.Open(0);
  testing::internal::CaptureStdout();
  r.Play(4, 12000);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(CountOf(out, "samp "), 3) << out;
  // The voices are untouched, so their block address is 0000, below the shared RAM, and the line
  // shows taint 1.
  EXPECT_NE(out.find("samp 1000 0,0 taint 1 dir 0000 echo 0000: v0 e0 k0 b0000 s00 o0 v1 e0"), std::string::npos)
      << out;
  EXPECT_NE(out.find("samp 1002 "), std::string::npos);
  EXPECT_EQ(Counters().mismatches, 0);
}

// The watch compares four bytes from its address and prints them as one little-endian word. Byte
// $0001 is 0x02 on the reference and 0x55 after the poke, giving 00000200 against 00005500.
TEST(SndLockstep, TheRamWatchPrintsOnlyDifferences) {
  QvTestEnv ramWatch("QV_SNDLS_RAMWATCH", "0");
  Rig r;
  r.mirror.ramPokePass = 4;
  ASSERT_TRUE(r.Upload());
  r.Open(0);
  EXPECT_EQ(QvSnesApuHooksGet()->sample, QvSndLockstepOnSample);
  testing::internal::CaptureStdout();
  r.Play(1, 3000);
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t first = out.find("ramwatch: sample ");
  ASSERT_NE(first, std::string::npos) << out;
  // The watch looks at each sample and so reports before the RAM comparison, which waits for the
  // next snapshot.
  EXPECT_EQ(first, 0u) << out;
  EXPECT_NE(out.find(" $0000 original 00000200 machine 00005500\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("voice"), std::string::npos);
  // The poke is also the first RAM difference at the next fixed point.
  EXPECT_NE(out.find("MISMATCH the RAM at $0001"), std::string::npos) << out;
}

// Address 0 is a valid one to watch, so a negative number is what turns the watch off, and the
// sample slot then stays empty.
TEST(SndLockstep, TheRamWatchIsOffForANegativeAddress) {
  QvTestEnv ramWatch("QV_SNDLS_RAMWATCH", "-1");
  Rig r;
  r.Open(0);
  EXPECT_EQ(QvSnesApuHooksGet()->sample, nullptr);
}

}  // namespace
