/*
 * Checks the tape of sound port stores, a text file with the port, byte and APU cycle of one store
 * per line. The cases write a tape, name it in QV_APUTAPE and load it, then either feed stores
 * straight to the check or send them through a real host and timeline. Results are read from the
 * shared tape state behind QvApuTapeGet and from captured notes. The load's outcome is kept, so
 * the variable has to be set before the load and a reset has to stand between two tapes.
 */
#include "audio/apu_tape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/sound_post.h"
#include "support/driver_blocks.h"
#include "support/temp_files.h"

namespace {

// One line of a tape before it is written out. Only the tape uses the cycle: Play hands on just
// the port and the byte.
struct Store {
  int port;
  uint8_t byte;
  uint32_t cycle;
};

// A command group: ports 3, 2, 1, 0 with the given bytes, 10 cycles apart.
std::vector<Store> Group(uint8_t b3, uint8_t b2, uint8_t b1, uint8_t b0, uint32_t at) {
  // Port 0 closes the group, 30 cycles after its start: Group(5, 6, 7, 8, 200) ends with port 0 =
  // 8 at 230.
  return {{3, b3, at}, {2, b2, at + 10}, {1, b1, at + 20}, {0, b0, at + 30}};
}

std::vector<Store> Cat(std::initializer_list<std::vector<Store>> parts) {
  std::vector<Store> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class ApuTape : public ::testing::Test {
 protected:
  // The tape, timeline and sound post state outlive a single test, so they are cleared both before
  // and after it.
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    QvApuTapeTestReset();
    QvAudioTimelineTestReset();
    QvSoundPostTestReset();
  }
  // Writes the tape and points QV_APUTAPE at it.
  void Tape(const std::vector<Store>& stores) {
    std::string text;
    char line[64];
    for (const Store& s : stores) {
      // The port and the cycle are decimal, the byte is hexadecimal without a prefix: {3, 0x81,
      // 1000} becomes "3 81 1000".
      snprintf(line, sizeof line, "%u %x %u\n", unsigned(s.port), unsigned(s.byte), unsigned(s.cycle));
      text += line;
    }
    path_ = dir_.File("tape.txt");
    QvTestWriteFile(path_, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    // make_unique builds the new guard before the assignment destroys the old one. Without this
    // line the old guard's restore would come last and undo the new value.
    env_.reset();  // restores the old value first
    env_ = std::make_unique<QvTestEnv>("QV_APUTAPE", path_.c_str());
  }
  static void Play(const std::vector<Store>& stores) {
    // No host is passed, so there is no APU time to compare with and the reports show 0 late.
    for (const Store& s : stores) QvAudioTapeCheck(nullptr, s.port, s.byte);
  }
  static std::string Report() {
    // A capture of its own, so the returned text holds the report alone.
    QvTestNotes notes;
    QvApuTapeReport();
    return notes.text;
  }
  // Declared before env_, so it outlives it: the variable is restored before the directory object
  // goes.
  QvTestDir dir_;
  std::string path_;
  std::unique_ptr<QvTestEnv> env_;
};

TEST_F(ApuTape, LoadsEveryParsedLineAndSaysHowMany) {
  Tape(Cat({Group(1, 2, 3, 4, 100), Group(5, 6, 7, 8, 200)}));
  QvTestNotes notes;
  EXPECT_EQ(QvApuTapeLoad(), 1);
  EXPECT_EQ(notes.text, "aputape: 8 store(s) from " + path_ + "\n");
  const QvApuTape* t = QvApuTapeGet();
  ASSERT_EQ(t->count, 8);
  EXPECT_EQ(t->entries[7].port, 0);
  EXPECT_EQ(t->entries[7].byte, 8);
  EXPECT_EQ(t->entries[7].apuCycle, 230u);
  // Read once: a second call neither reads nor speaks again.
  EXPECT_EQ(QvApuTapeLoad(), 1);
  EXPECT_EQ(notes.Count("aputape: 8 store(s)"), 1);
}

TEST_F(ApuTape, AnEmptyTapeSaysNoneAndStaysOffAMissingOneSaysNothing) {
  Tape({});
  {
    QvTestNotes notes;
    EXPECT_EQ(QvApuTapeLoad(), 0);
    EXPECT_EQ(notes.text, "aputape: 0 store(s) from " + path_ + "\n");
  }
  // Without the reset the second load would give the first one's kept answer and not look at the
  // new path.
  Reset();
  QvTestEnv missing("QV_APUTAPE", dir_.File("none.txt").c_str());
  QvTestNotes notes;
  EXPECT_EQ(QvApuTapeLoad(), 0);
  EXPECT_EQ(notes.text, "");
}

TEST_F(ApuTape, TheConsoleResentAGroupTheNativeSideDidNot) {
  Tape(Cat({Group(0x81, 1, 2, 0x10, 1000), Group(0x81, 1, 2, 0x10, 1500), Group(0x82, 3, 4, 0x11, 9000),
            Group(0x83, 5, 6, 0x12, 20000)}));
  ASSERT_EQ(QvApuTapeLoad(), 1);
  QvTestNotes notes;
  // Twelve stores are played against sixteen entries. After the first group the port sends 82
  // while entry 4 still holds the repeated 81; stepping over entries 4 to 7 finds 82 at entry 8,
  // so `next` ends at 16.
  Play(Cat({Group(0x81, 1, 2, 0x10, 0), Group(0x82, 3, 4, 0x11, 0), Group(0x83, 5, 6, 0x12, 0)}));
  EXPECT_EQ(notes.text, "");
  EXPECT_EQ(QvApuTapeGet()->resendCartridge, 1);
  EXPECT_EQ(QvApuTapeGet()->next, 16);
  EXPECT_EQ(Report(),
            "aputape: 16 of 16 store(s) made, 0 late (max 0, mean 0.0 APU cycles), a counted poll's resend on one "
            "side only: the cartridge 1, the port 0\n");
}

TEST_F(ApuTape, TheConsoleResendingTwiceIsFoundMidGroup) {
  // The next command begins like the resent one, so the resends only show at
  // port 1; each pass looks where the current group began.
  Tape(Cat({Group(0x81, 1, 2, 0x10, 1000), Group(0x81, 1, 2, 0x10, 1100), Group(0x81, 1, 2, 0x10, 1200),
            Group(0x81, 1, 9, 0x11, 9000), Group(0x83, 5, 6, 0x12, 20000)}));
  ASSERT_EQ(QvApuTapeLoad(), 1);
  QvTestNotes notes;
  // The second played group agrees with entries 4 and 5 and parts from entry 6, byte 9 against 2.
  // From the group's beginning the search steps over entries 4 to 7, then 8 to 11, until 81, 1, 9
  // fits at 12 to 14.
  Play(Cat({Group(0x81, 1, 2, 0x10, 0), Group(0x81, 1, 9, 0x11, 0), Group(0x83, 5, 6, 0x12, 0)}));
  EXPECT_EQ(notes.text, "");
  EXPECT_EQ(QvApuTapeGet()->resendCartridge, 2);
  EXPECT_EQ(QvApuTapeGet()->resendPort, 0);
  EXPECT_EQ(QvApuTapeGet()->next, 20);
}

TEST_F(ApuTape, ARepeatTooLongAfterItsGroupIsNoResend) {
  // 4,000 cycles after the group's last store: a new command, not a resend.
  Tape(Cat({Group(0x81, 1, 2, 0x10, 1000), Group(0x81, 1, 2, 0x10, 1030 + 4000), Group(0x82, 3, 4, 0x11, 9000),
            Group(0x83, 5, 6, 0x12, 20000)}));
  ASSERT_EQ(QvApuTapeLoad(), 1);
  QvTestNotes notes;
  // The repeat begins at 5030 and has to be matched as a command of its own, so the port's 82 is
  // held against the 81 of entry 4.
  Play(Cat({Group(0x81, 1, 2, 0x10, 0), Group(0x82, 3, 4, 0x11, 0)}));
  EXPECT_EQ(notes.Count("aputape: MISMATCH at store 4 of 16: the cartridge's $2143 = 81, the port's $2143 = 82"), 1);
  EXPECT_EQ(QvApuTapeGet()->resendCartridge, 0);
}

TEST_F(ApuTape, TheNativeSideResentAWholeGroup) {
  Tape(Cat({Group(0x81, 1, 2, 0x10, 1000), Group(0x82, 3, 4, 0x11, 9000), Group(0x83, 5, 6, 0x12, 20000)}));
  ASSERT_EQ(QvApuTapeLoad(), 1);
  QvTestNotes notes;
  // Sixteen stores against twelve entries: the second 81 group fits the group just passed, so it
  // uses up no entries and 82 still meets entry 4.
  Play(Cat({Group(0x81, 1, 2, 0x10, 0), Group(0x81, 1, 2, 0x10, 0), Group(0x82, 3, 4, 0x11, 0),
            Group(0x83, 5, 6, 0x12, 0)}));
  EXPECT_EQ(notes.text, "");
  EXPECT_EQ(QvApuTapeGet()->resendPort, 1);
  EXPECT_EQ(QvApuTapeGet()->next, 12);
}

TEST_F(ApuTape, TheNativeSideResendingThePreviousGroupIsFoundMidGroup) {
  // The next command begins with the same two bytes, so the resend only shows
  // at port 1.
  Tape(Cat({Group(0x81, 1, 2, 0x10, 1000), Group(0x81, 1, 9, 0x11, 9000), Group(0x83, 5, 6, 0x12, 20000)}));
  ASSERT_EQ(QvApuTapeLoad(), 1);
  QvTestNotes notes;
  // The extra group first takes entries 4 and 5, then brings 2 where entry 6 holds 9. Those two
  // entries have to be given back, so that the real second group can match from entry 4.
  Play(Cat({Group(0x81, 1, 2, 0x10, 0), Group(0x81, 1, 2, 0x10, 0), Group(0x81, 1, 9, 0x11, 0),
            Group(0x83, 5, 6, 0x12, 0)}));
  EXPECT_EQ(notes.text, "");
  EXPECT_EQ(QvApuTapeGet()->resendPort, 1);
  EXPECT_EQ(QvApuTapeGet()->next, 12);
}

TEST_F(ApuTape, AMismatchTurnsTheTapeOffWithTheMessage) {
  Tape(Group(0xAA, 0xBB, 0xCC, 0xDD, 100));
  ASSERT_EQ(QvApuTapeLoad(), 1);
  QvTestNotes notes;
  QvAudioTapeCheck(nullptr, 3, 0xAA);
  // Stores are numbered from 0, so this is store 1. A mismatched store is not counted, which
  // leaves `next` at 1.
  QvAudioTapeCheck(nullptr, 2, 0x5A);
  EXPECT_EQ(notes.text,
            "aputape: MISMATCH at store 1 of 4: the cartridge's $2142 = BB, the port's $2142 = 5A -- the tape is off "
            "from here\n");
  EXPECT_EQ(QvApuTapeLoad(), 0);
  QvAudioTapeCheck(nullptr, 1, 0xCC);  // off for good: nothing is checked
  EXPECT_EQ(QvApuTapeGet()->next, 1);
  EXPECT_EQ(Report(),
            "aputape: 1 of 4 store(s) made, 0 late (max 0, mean 0.0 APU cycles), a counted poll's resend on one side "
            "only: the cartridge 0, the port 0 -- OFF after a mismatch\n");
}

TEST_F(ApuTape, TheByteToleranceAcceptsAnotherByteButNotAnotherPort) {
  Tape(Group(0xAA, 0xBB, 0xCC, 0xDD, 100));
  ASSERT_EQ(QvApuTapeLoad(), 1);
  QvTestNotes notes;
  QvApuTapeByteTolerance(1);
  // 01 passes where the tape has AA, and the entry is used up: the mismatch below is at store 1,
  // not 0.
  QvAudioTapeCheck(nullptr, 3, 0x01);
  EXPECT_EQ(notes.text, "");
  // The byte equals the taped one, so only the port, 1 instead of 2, can raise the mismatch.
  QvAudioTapeCheck(nullptr, 1, 0xBB);
  QvApuTapeByteTolerance(0);
  EXPECT_EQ(notes.Count("aputape: MISMATCH at store 1 of 4: the cartridge's $2142 = BB, the port's $2141 = BB"), 1);
}

TEST_F(ApuTape, TheBendCutsARunShortOfTheNextStore) {
  Tape({{0, 0x10, 1000}, {0, 0x11, 2000}});
  ASSERT_EQ(QvApuTapeLoad(), 1);
  // Without a host the side's cycle count is 0: the next store is 1000 - 16 away.
  struct Case {
    int64_t asked;
    int64_t ran;
  } cases[] = {
      {500, 500},        // ends before the store
      {984, 984},        // exactly at it
      {5000, 984},       // cut
      {35000, 984},      // 34,016 over: still cut
      {35385, 35385},    // 34,401 over: left whole
  };
  // What is asked beyond 984 decides: 34,016 is still cut and 34,401 is not, so the limit lies
  // between them. The bend uses up no entry, so one load serves the whole table.
  for (const Case& c : cases) EXPECT_EQ(QvApuTapeBend(nullptr, c.asked), c.ran) << c.asked;
  QvAudioTimelineWaitEnter();  // a port wait in progress: no bend
  EXPECT_EQ(QvApuTapeBend(nullptr, 5000), 5000);
  QvAudioTimelineWaitLeave();
}

TEST_F(ApuTape, TheBendNeverGoesBelowZeroAndWatchModeLeavesRunsAlone) {
  Tape({{0, 0x10, 10}});
  ASSERT_EQ(QvApuTapeLoad(), 1);
  // 10 - 16 is -6, which is held at 0.
  EXPECT_EQ(QvApuTapeBend(nullptr, 100), 0);
  Reset();
  QvTestEnv watch("QV_APUTAPE_WATCH", "1");
  Tape({{0, 0x10, 10}});
  ASSERT_EQ(QvApuTapeLoad(), 1);
  EXPECT_EQ(QvApuTapeBend(nullptr, 100), 100);
}

// A reference-side host with the echo driver uploaded at creation.
class ApuTapeTimed : public ApuTape {
 protected:
  void SetUp() override {
    // The order follows the data: the blocks go into the container, the container is held, and the
    // host is created from what is held.
    ApuTape::SetUp();
    QvAudioHostTestReset();
    QvTestAddDriverBlocks(tc_, QvTestEchoDriver());
    held_ = std::make_unique<QvTestHeldContainer>(tc_);
    host_ = QvAudioCreateUpload(nullptr, 0, &held_->c);
    ASSERT_NE(host_, nullptr);
    ASSERT_EQ(host_->uploaded, 1);
  }
  void TearDown() override {
    // The host is freed while the container it was created from is still held.
    QvAudioFree(host_);
    held_.reset();
    QvAudioHostTestReset();
    ApuTape::TearDown();
  }
  // A member, so the variable is set when the fixture is built, before SetUp creates the host.
  QvTestEnv side_{"QV_AUDIO_SPC", "ref"};
  QvTestContainer tc_;
  std::unique_ptr<QvTestHeldContainer> held_;
  QvAudioHost* host_ = nullptr;
};

TEST_F(ApuTapeTimed, AStoreTwentyThousandCyclesEarlyMakesTheCpuWait) {
  // Tape cycles are absolute and the upload may already have run the APU, so the entry is placed
  // relative to the current count.
  uint64_t now = QvAudioApuCycles(host_);
  Tape({{0, 0x42, uint32_t(now + 20000)}});
  ASSERT_EQ(QvApuTapeLoad(), 1);
  QvAudioTimelineStart(2, 0);
  QvAudioPortWriteTimed(host_, 0, 0x42);
  const QvAudioTimeline* tl = QvAudioTimelineGet();
  const int64_t wait = std::llround(20000 / kQvApuPerMaster);
  EXPECT_EQ(tl->clock, wait);
  EXPECT_EQ(tl->cpuCycles, 0);
  // The one cycle less allows for turning the wait into whole master cycles and back.
  EXPECT_GE(QvAudioApuCycles(host_), now + 20000 - 1);
  EXPECT_EQ(QvApuTapeGet()->waitedMaster, wait);
  // The first store's wait is the tape's: its NMIs go to the tape.
  EXPECT_EQ(QvApuTapeGet()->tapeNmis, tl->nmis);
  EXPECT_EQ(QvApuTapeGet()->tapeMaster, wait);
  EXPECT_EQ(QvApuTapeGet()->lateCount, 0);
  QvAudioTimelineEnd(nullptr, nullptr, nullptr, 0);
}

int32_t Frame77(void*) { return 77; }

TEST_F(ApuTapeTimed, WatchModeOnlyNotesTheLeadAndTheTraceNamesAnEarlyStore) {
  struct Case {
    const char* sw;
    const char* lines;
    bool waits;
  } cases[] = {
      {"QV_APUTAPE_WATCH", "aputape: f77 watch $2140 = 42 lead 20000 APU\n", false},
      {"QV_APUTAPE_TRACE",
       "aputape: f77 first store $2140 = 42 lead 20000 APU (line 0 h 0)\n"
       "aputape: f77 store 0 $2140 = 42 EARLY by 20000 APU cycles (line 0)\n",
       true},
  };
  for (const Case& c : cases) {
    Reset();
    QvSoundPostHooks hooks{Frame77, nullptr, nullptr};
    QvSoundPostHooksSet(&hooks);
    // Lives for one pass, so the watch switch is gone again when the trace case runs.
    QvTestEnv sw(c.sw, "1");
    // Both passes share one host, so its count is read afresh in each.
    const uint64_t now = QvAudioApuCycles(host_);
    Tape({{0, 0x42, uint32_t(now + 20000)}, {0, 0x43, uint32_t(now + 900000)}});
    ASSERT_EQ(QvApuTapeLoad(), 1);
    QvAudioTimelineStart(2, 0);
    QvTestNotes notes;
    QvAudioPortWriteTimed(host_, 0, 0x42);
    EXPECT_EQ(notes.text, c.lines) << c.sw;
    EXPECT_EQ(QvAudioTimelineGet()->clock, c.waits ? std::llround(20000 / kQvApuPerMaster) : 0) << c.sw;
    QvAudioTimelineEnd(nullptr, nullptr, nullptr, 0);
    QvSoundPostHooksSet(nullptr);
  }
}

TEST_F(ApuTapeTimed, ALateStoreIsCountedAndLetsTheCpuMoveTheClock) {
  uint64_t now = QvAudioApuCycles(host_);
  // The count must be at least 500 here, or the subtraction would wrap. The second entry leaves a
  // store ahead on the tape after the late one.
  Tape({{0, 0x42, uint32_t(now - 500)}, {0, 0x43, uint32_t(now + 100000)}});
  ASSERT_EQ(QvApuTapeLoad(), 1);
  QvAudioTimelineStart(2, 0);
  QvAudioPortWriteTimed(host_, 0, 0x42);
  const QvApuTape* t = QvApuTapeGet();
  EXPECT_EQ(t->lateCount, 1);
  EXPECT_EQ(t->lateMax, 500);
  // Cut down to whole master cycles, where the wait for an early store is rounded.
  EXPECT_EQ(t->creditedMaster, int64_t(500 / kQvApuPerMaster));
  EXPECT_EQ(QvAudioTimelineGet()->tapeLate, 1);
  // Outside a wait the tape drives: the charge moves the clock without CPU work.
  QvAudioTimelineAdvance(1000);
  EXPECT_EQ(QvAudioTimelineGet()->clock, 1000);
  EXPECT_EQ(QvAudioTimelineGet()->cpuCycles, 0);
  QvAudioTimelineEnd(nullptr, nullptr, nullptr, 0);
}

}  // namespace
