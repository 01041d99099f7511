/*
 * Posts commands through QvAudioPost and checks the result, the driver's input ports and the exact
 * cycles charged. In these tests 1 means the command went out, 0 that nothing was sent and -1 that
 * it was refused. The charge is a price per command plus 434 and 304 for entry and exit, with
 * stores and echo polls in between. Make() first uploads a test driver, one that echoes port 0 or
 * a mute one. Cycle counts are mostly taken with the rule off, since under it a call the driver
 * would not see costs nothing.
 */
#include "audio/sound_post.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/apu_tape.h"
#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/driver_upload.h"
#include "audio/snes_apu.h"
#include "audio/song_load.h"
#include "support/driver_blocks.h"
#include "support/temp_files.h"

namespace {

void ResetAll() {
  QvAudioHostTestReset();
  QvAudioTimelineTestReset();
  QvApuTapeTestReset();
  QvAudioUploadTestReset();
  QvSoundPostTestReset();
  QvAudioSongLoadTestReset();
}

// A driver that answers on port 3 but never echoes port 0.
std::vector<QvTestApuBlock> MuteDriver() {
  std::vector<QvTestApuBlock> blocks = QvTestEchoDriver();
  // $F7 is port 3 as the sound CPU sees it. The branch then jumps to itself, so the program goes
  // no further and no command is answered.
  blocks[0].bytes = {0x8F, 0x01, 0xF7, 0x2F, 0xFE};  // mov $F7,#$01; bra $
  return blocks;
}

int32_t Frame77(void*) { return 77; }

class SoundPost : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    wram_.assign(0x20000, 0);
    // Marks the driver as ready. With 0 here a command is priced at 38 and not sent.
    wram_[0x1E05] = 0xE0;
  }
  void TearDown() override {
    if (host_) QvAudioFree(host_);
    // The host was created from the held container, so the container goes after it.
    held_.reset();
    ResetAll();
  }
  // A reference-side host with the driver uploaded; rom may hold the command
  // table.
  QvAudioHost* Make(const std::vector<QvTestApuBlock>& blocks, const std::vector<uint8_t>* rom = nullptr) {
    QvTestContainer tc;
    QvTestAddDriverBlocks(tc, blocks);
    // Held in a member so that the container lives as long as the host. A host is returned even
    // when the upload could not complete, so tests that depend on that look at host_->uploaded.
    held_ = std::make_unique<QvTestHeldContainer>(tc);
    host_ = rom ? QvAudioCreateUpload(rom->data(), int32_t(rom->size()), &held_->c)
                : QvAudioCreateUpload(nullptr, 0, &held_->c);
    return host_;
  }
  // Writes the four bytes together, so parameters from an earlier post cannot leak into the next
  // one.
  void Mail(uint8_t c, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0) {
    wram_[0x1E00] = c;
    wram_[0x1E01] = p1;
    wram_[0x1E02] = p2;
    wram_[0x1E03] = p3;
  }
  // The count starts afresh with each post, so this is the cost of the last one. Waits called
  // directly add up within the timeline the test started.
  static int64_t Cpu() { return QvAudioTimelineGet()->cpuCycles; }
  const uint8_t* Inputs() const { return host_->reference->inputs; }

  QvTestEnv side_{"QV_AUDIO_SPC", "ref"};
  std::unique_ptr<QvTestHeldContainer> held_;
  QvAudioHost* host_ = nullptr;
  std::vector<uint8_t> wram_;
};

TEST(SoundPostCost, FollowsTheReadyFlagAndTheCommand) {
  // Readiness is looked at first: 0x80 costs 38 when not ready and 100 when ready. The ranges
  // 01-0F, 10-17, 18-2F, 30-3F and 80-FF are tried at both ends, because a boundary off by one
  // would change the price.
  struct Case {
    int ready;
    uint8_t c;
    int32_t cost;
  } cases[] = {{0, 0x80, 38}, {1, 0x00, 70}, {1, 0x80, 100}, {1, 0xFF, 100}, {1, 0x01, 106}, {1, 0x0F, 106},
               {1, 0x10, 306}, {1, 0x17, 306}, {1, 0x18, 172}, {1, 0x2F, 172}, {1, 0x30, 202}, {1, 0x3F, 202},
               {1, 0x70, 232}, {1, 0x71, 262}, {1, 0x40, 250}, {1, 0x72, 250}};
  for (const Case& c : cases) EXPECT_EQ(QvAudioPostCost(c.ready, c.c), c.cost) << int(c.c);
}

TEST_F(SoundPost, WithoutAHostOrImageNothingIsTouched) {
  Mail(0x80);
  EXPECT_EQ(QvAudioPost(nullptr, wram_.data()), 0);
  // With no host the command stays in the mailbox, unlike a refused post on a host, which clears
  // it.
  EXPECT_EQ(wram_[0x1E00], 0x80);
  ASSERT_NE(Make(QvTestEchoDriver()), nullptr);
  EXPECT_EQ(QvAudioPost(host_, nullptr), 0);
}

TEST_F(SoundPost, UnderTheRuleACallTheDriverWouldNotSeeCostsNothing) {
  ASSERT_NE(Make(QvTestEchoDriver()), nullptr);
  struct Case {
    uint8_t ready;
    uint8_t c;
    int result;
    int64_t cpuWithoutRule;
  } cases[] = {
      {0xE0, 0x05, 0, 106 + 434 + 304},
      {0x00, 0x80, 0, 38 + 434 + 304},
      {0xE0, 0x71, -1, 262 + 434 + 304},
      {0xE0, 0x35, -1, 202 + 434 + 304},  // no ROM table
  };
  for (const Case& c : cases) {
    wram_[0x1E05] = c.ready;
    // A stale price that the call must replace with 0.
    host_->call.lastPriced = 99;
    Mail(c.c);
    EXPECT_EQ(QvAudioPost(host_, wram_.data()), c.result) << int(c.c);
    EXPECT_EQ(wram_[0x1E00], 0);
    EXPECT_EQ(host_->call.lastPriced, 0u);
    EXPECT_EQ(QvAudioTimelineGet()->active, 0);
  }
  // The same calls give the same results with the rule off, but are now charged. Command 05 costs
  // 106 + 434 + 304 = 844.
  QvAudioSetRuleOff(&host_->call, 1);
  for (const Case& c : cases) {
    wram_[0x1E05] = c.ready;
    Mail(c.c);
    EXPECT_EQ(QvAudioPost(host_, wram_.data()), c.result) << int(c.c);
    EXPECT_EQ(Cpu(), c.cpuWithoutRule) << int(c.c);
    EXPECT_EQ(wram_[0x1E00], 0);
  }
}

TEST_F(SoundPost, APortCommandReachesTheDriverAndIsEchoed) {
  ASSERT_NE(Make(QvTestEchoDriver()), nullptr);
  QvAudioSetRuleOff(&host_->call, 1);
  Mail(0x81, 0x12, 0x34, 0x56);
  EXPECT_EQ(QvAudioPost(host_, wram_.data()), 1);
  EXPECT_EQ(Inputs()[0], 0x81);
  EXPECT_EQ(Inputs()[1], 0x12);
  EXPECT_EQ(Inputs()[2], 0x34);
  EXPECT_EQ(Inputs()[3], 0x56);
  EXPECT_EQ(QvAudioPortRead(host_, 0), 0x81);
  EXPECT_EQ(wram_[0x1E00], 0);
  // Entry, the four stores, the echo (24 a poll, 42 more a miss, 18), 80, exit.
  int32_t polls = host_->call.lastPolls;
  // lastPolls counts the misses: a miss costs 24 + 42 = 66 and the final hit 24. The fixed parts
  // come to 1172, so the total is 1172 + 66 * polls.
  EXPECT_EQ(Cpu(), 100 + 434 + (62 + 44 + 44 + 62) + 24 + 66 * polls + 18 + 80 + 304);
  EXPECT_EQ(host_->call.lastPriced, uint64_t(QvAudioTimelineGet()->clock));
}

TEST_F(SoundPost, ATableCommandPostsWhatItsEntrySays) {
  // The table starts at 0x70A98 with sixteen entries of four bytes, so it ends at 0x70AD8 and this
  // image is just long enough. The low digit of the command picks the entry: 0x35 reads entry 5 at
  // 0x70AAC.
  std::vector<uint8_t> rom = QvTestDriverRom(QvTestEchoDriver(), 0x70AD8);
  const uint8_t entry5[4] = {0x81, 0x12, 0x34, 0x56};
  for (int k = 0; k < 4; k++) rom[0x70A98 + 4 * 5 + k] = entry5[k];
  ASSERT_NE(Make(QvTestEchoDriver(), &rom), nullptr);
  QvAudioSetRuleOff(&host_->call, 1);
  Mail(0x35, 0xAA, 0xBB, 0xCC);
  EXPECT_EQ(QvAudioPost(host_, wram_.data()), 1);
  for (int k = 0; k < 4; k++) EXPECT_EQ(Inputs()[k], entry5[k]) << k;
  EXPECT_EQ(wram_[0x1E00], 0);
  // The entry replaces the mailbox parameters too, so the 0xAA that was posted is gone.
  EXPECT_EQ(wram_[0x1E01], 0x12);
  int32_t polls = host_->call.lastPolls;
  EXPECT_EQ(Cpu(), 202 + 434 + (236 + 100) + 212 + 24 + 66 * polls + 18 + 80 + 304);
}

TEST_F(SoundPost, AnImageOneByteShortOfTheTableHasNone) {
  std::vector<uint8_t> rom = QvTestDriverRom(QvTestEchoDriver(), 0x70AD7);
  // Entry 5 lies wholly inside the image, yet the command is refused: the whole table must fit,
  // not just the entry asked for.
  rom[0x70A98 + 4 * 5] = 0x81;
  ASSERT_NE(Make(QvTestEchoDriver(), &rom), nullptr);
  QvAudioSetRuleOff(&host_->call, 1);
  Mail(0x35);
  EXPECT_EQ(QvAudioPost(host_, wram_.data()), -1);
  EXPECT_EQ(Cpu(), 202 + 434 + 304);
}

TEST_F(SoundPost, SongLoadsSwitchedOffCostOnlyTheEntryAndExit) {
  QvTestEnv off("QV_AUDIO_SONGLOAD", "0");
  ASSERT_NE(Make(QvTestEchoDriver()), nullptr);
  QvAudioSetRuleOff(&host_->call, 1);
  Mail(0x14, 3);
  EXPECT_EQ(QvAudioPost(host_, wram_.data()), -1);
  // 306 is the price of commands 10 to 17. No store or poll is added, and the mailbox is still
  // cleared.
  EXPECT_EQ(Cpu(), 306 + 434 + 304);
  EXPECT_EQ(wram_[0x1E00], 0);
}

TEST_F(SoundPost, BeforeTheUploadOnlyTheRoutineIsCharged) {
  std::vector<QvTestApuBlock> blocks = QvTestEchoDriver();
  blocks.pop_back();  // five blocks: the upload cannot complete
  ASSERT_NE(Make(blocks), nullptr);
  ASSERT_EQ(host_->uploaded, 0);
  QvAudioSetRuleOff(&host_->call, 1);
  struct Case {
    uint8_t c;
    uint8_t p1;
    int result;
    int64_t cpu;
  } cases[] = {{0x81, 0, 0, 100 + 434 + 304}, {0x14, 0, -1, 306 + 434 + 304}, {0x70, 1, 0, 232 + 434 + 304}};
  // None of the three reaches the driver. The port command and the stereo switch return 0, the
  // song load returns -1, and the charge stops at entry and exit.
  for (const Case& c : cases) {
    Mail(c.c, c.p1);
    EXPECT_EQ(QvAudioPost(host_, wram_.data()), c.result) << int(c.c);
    EXPECT_EQ(Cpu(), c.cpu) << int(c.c);
  }
  EXPECT_EQ(wram_[0x1E11], 0);  // the stereo mode was not touched
}

TEST_F(SoundPost, TheStereoSwitchDoesNothingWhenTheModeIsAlreadySet) {
  ASSERT_NE(Make(QvTestEchoDriver()), nullptr);
  QvAudioSetRuleOff(&host_->call, 1);
  wram_[0x1E11] = 1;
  // The parameter 5 asks for the mode that $1E11 already holds as 1, so it is not compared as a
  // raw byte.
  Mail(0x70, 5);
  EXPECT_EQ(QvAudioPost(host_, wram_.data()), 0);
  // The check for an unchanged mode adds 106 + 36 to the bare 232 + 434 + 304.
  EXPECT_EQ(Cpu(), 232 + 434 + 106 + 36 + 304);
  EXPECT_EQ(wram_[0x1E10], 0);
}

TEST_F(SoundPost, ABiasChangesTheNmisOfACallThatCrossedSomeButNeverBelowOne) {
  ASSERT_NE(Make(MuteDriver()), nullptr);
  QvAudioSetRuleOff(&host_->call, 1);
  QvSoundPostHooks hooks{Frame77, nullptr, nullptr};
  QvSoundPostHooksSet(&hooks);
  // 64 tries of 1,024 missed polls cross several vblanks.
  Mail(0x81);
  // A post still returns 1 when the echo does not come. The polls alone cost 64 * 1024 * 66 =
  // 4,325,376 cycles, about twelve frames of 262 * 1364.
  EXPECT_EQ(QvAudioPost(host_, wram_.data()), 1);
  const int32_t crossed = host_->call.lastNmis;
  ASSERT_GT(crossed, 2);
  // A large negative bias stops at 1. The snd entry is found behind another one in the list, and
  // snd2 is not taken for snd, so the last case changes nothing and prints no line.
  struct Case {
    const char* bias;
    int32_t nmis;
  } cases[] = {{"snd:-50", 1}, {"stage:3,snd:2", crossed + 2}, {"snd2:5", crossed}};
  for (const Case& c : cases) {
    QvAudioTimelineTestReset();  // forgets the cached switch
    QvTestEnv bias("QV_COSTBIAS", c.bias);
    testing::internal::CaptureStdout();
    Mail(0x81);
    QvAudioPost(host_, wram_.data());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(host_->call.lastNmis, c.nmis) << c.bias;
    std::string line = c.nmis == crossed ? std::string()
                                         : "costbias: snd f77 " + std::to_string(crossed) + " -> " +
                                               std::to_string(c.nmis) + "\n";
    EXPECT_EQ(out, line) << c.bias;
  }
}

TEST_F(SoundPost, ACallThatCrossedNoNmiKeepsNoneWhateverTheBias) {
  QvTestEnv bias("QV_COSTBIAS", "snd:-5");
  ASSERT_NE(Make(QvTestEchoDriver()), nullptr);
  QvAudioSetRuleOff(&host_->call, 1);
  testing::internal::CaptureStdout();
  Mail(0x81);
  EXPECT_EQ(QvAudioPost(host_, wram_.data()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // If the lower limit of 1 applied here too, the bias of -5 would turn no NMI into one.
  EXPECT_EQ(host_->call.lastNmis, 0);
}

TEST_F(SoundPost, AMissingEchoCostsAThousandAndTwentyFourPolls) {
  ASSERT_NE(Make(MuteDriver()), nullptr);
  // The wait charges the open timeline. QvAudioPost opens one for itself, but a direct call like
  // this needs the test to start and end it.
  QvAudioTimelineStart(2, 0);
  EXPECT_EQ(QvAudioEchoWait(host_, 0x42), 0);
  // No poll hits, so each of the 1024 costs the full 66, which makes 67,584.
  EXPECT_EQ(Cpu(), 1024 * 66);
  EXPECT_EQ(QvAudioTimelineGet()->polls, 1024);
  EXPECT_EQ(QvAudioTimelineGet()->waitDepth, 0);
  QvAudioTimelineEnd(nullptr, nullptr, nullptr, 0);
}

TEST_F(SoundPost, TheLongWaitEndsOnTheByteOrOnAnyOther) {
  ASSERT_NE(Make(MuteDriver()), nullptr);
  QvAudioTimelineStart(2, 0);
  uint8_t port3 = QvAudioPortRead(host_, 3);
  ASSERT_EQ(port3, 0x01);
  // The last argument picks the condition: 1 waits until the port equals the byte, 0 until it
  // differs. Port 3 holds 0x01, so both waits end on their first poll, and the second adds its 36
  // to the first.
  EXPECT_EQ(QvAudioPortWaitLong(host_, 3, 0x01, 1), 1);
  EXPECT_EQ(Cpu(), 24 + 12);
  EXPECT_EQ(QvAudioPortWaitLong(host_, 3, 0x02, 0), 1);
  EXPECT_EQ(Cpu(), 2 * (24 + 12));
  QvAudioTimelineEnd(nullptr, nullptr, nullptr, 0);
}

TEST_F(SoundPost, TheAnswerWaitChargesOnePollWhenTheDriverHasAnswered) {
  ASSERT_NE(Make(QvTestEchoDriver()), nullptr);
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int32_t nmis = -1;
  EXPECT_EQ(QvAudioWaitAnswer(host_, &nmis), 1);
  EXPECT_EQ(Cpu(), 36 + 12);
  EXPECT_EQ(nmis, 0);
  EXPECT_EQ(host_->call.lastPriced, uint64_t(QvAudioTimelineGet()->clock));
  EXPECT_EQ(QvAudioTimelineGet()->active, 0);
}

TEST_F(SoundPost, TheAnswerWaitRefusesWithoutAHostOrBeforeTheUpload) {
  int32_t nmis = -1;
  EXPECT_EQ(QvAudioWaitAnswer(nullptr, &nmis), 0);
  EXPECT_EQ(nmis, 0);
  std::vector<QvTestApuBlock> blocks = QvTestEchoDriver();
  blocks.pop_back();
  ASSERT_NE(Make(blocks), nullptr);
  nmis = -1;
  EXPECT_EQ(QvAudioWaitAnswer(host_, &nmis), 0);
  // The NMI count is set to 0 even when the wait is refused, so a caller can add it without
  // looking at the result.
  EXPECT_EQ(nmis, 0);
  EXPECT_EQ(Cpu(), 0);
}

TEST_F(SoundPost, TheTracesOfAPostAreTheSystemsOwn) {
  QvTestEnv posts("QV_SNDPOSTS", "1");
  QvTestEnv ports("QV_AUDIO_PORTTRACE", "1");
  ASSERT_NE(Make(QvTestEchoDriver()), nullptr);
  QvAudioSetRuleOff(&host_->call, 1);
  QvSoundPostHooks hooks{Frame77, nullptr, nullptr};
  QvSoundPostHooksSet(&hooks);
  Mail(0x81, 0x12, 0x34, 0x56);
  QvTestNotes notes;
  testing::internal::CaptureStdout();
  QvAudioPost(host_, wram_.data());
  // The post trace goes to standard output while the port trace goes to the notes, hence the two
  // ways of capturing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sndpost f77 cmd=81 p1=12 p2=34 p3=56\n");
  EXPECT_EQ(notes.Count("porttrace JSL cmd=81 12 mode=0 rule=1 off=1 nmioff=0\n"), 1);
  // Matched up to "apuc=" because the figure after it depends on timing.
  EXPECT_EQ(notes.Count("porttrace ECHO 81 seen apuc="), 1);
}

TEST_F(SoundPost, ThePollHistogramIsPrintedWholeAndThenCleared) {
  QvTestEnv ld("QV_AUDIO_LDTRACE", "1");
  ASSERT_NE(Make(QvTestEchoDriver()), nullptr);
  QvAudioSetRuleOff(&host_->call, 1);
  // Every bucket at its widest: the line is longer than a short buffer holds.
  QvAudioLoadCounters* lc = QvAudioLoadCountersGet();
  std::string want = "[ldtrace] polls per token:";
  for (int b = 0; b <= 64; b++) {
    // Bucket 7 is left at zero to show that empty buckets are skipped. The other 64 print 23 or 24
    // characters each, 1527 in all.
    lc->polls[b] = b == 7 ? 0 : -1000000000000000000L - b;
    if (lc->polls[b]) want += " " + std::to_string(b) + ":" + std::to_string(lc->polls[b]);
  }
  // Command 05 sends nothing, so the line can come only from the counts filled in above.
  Mail(0x05);
  QvTestNotes notes;
  EXPECT_EQ(QvAudioPost(host_, wram_.data()), 0);
  // The timeline keeps its figures after the post has ended, so the tail of the line can be built
  // from it here.
  const QvAudioTimeline* tl = QvAudioTimelineGet();
  want += "  | " + std::to_string(tl->clock) + " master, " + std::to_string(tl->nmis) + " NMIs, line " +
          std::to_string(tl->line) + "\n";
  EXPECT_EQ(notes.text, want);
  for (int b = 0; b <= 64; b++) EXPECT_EQ(lc->polls[b], 0) << b;
  // Nothing counted: nothing printed.
  QvTestNotes quiet;
  Mail(0x05);
  QvAudioPost(host_, wram_.data());
  EXPECT_EQ(quiet.text, "");
}

TEST_F(SoundPost, AnEmptyFrameSlotSaysItIsNotPortedOnce) {
  QvTestNotes notes;
  // No hooks are set in this test, so the frame number falls back to 0 both times, while the note
  // appears for the first call alone.
  EXPECT_EQ(QvSoundPostGameFrame(), 0);
  EXPECT_EQ(QvSoundPostGameFrame(), 0);
  EXPECT_EQ(notes.Count("[audio] NOT PORTED: "), 1);
}

}  // namespace
