// The song load against the reference sound processor: a small SPC700 driver
// of our own is uploaded through the boot program, takes the load's units on
// the ports as the game's driver does and keys voice 0 on at the song's
// start, so the load's whole byte stream, its handshakes and the sound that
// follows can be seen on the reference side.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "audio/apu_tape.h"
#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/driver_upload.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/song_load.h"
#include "audio/sound_mailbox.h"
#include "audio/sound_post.h"
#include "field/field_sound_hooks.h"
#include "field/wram.h"
#include "support/driver_blocks.h"
#include "support/song_load_rig.h"
#include "support/spc_song_driver.h"
#include "support/temp_files.h"

namespace {

struct DspWrite {
  uint8_t reg, value;
  bool operator==(const DspWrite&) const = default;
};
std::vector<DspWrite> g_dspWrites;

void RecordDspWrite(QvSnesApu*, uint8_t reg, uint8_t value) { g_dspWrites.push_back({reg, value}); }

void ResetAll() {
  QvAudioHostTestReset();
  QvAudioTimelineTestReset();
  QvApuTapeTestReset();
  QvAudioUploadTestReset();
  QvSoundPostTestReset();
  QvAudioSongLoadTestReset();
  QvSoundMailboxTestReset();
  QvSnesApuHooksTestReset();
  QvSnesDspTestReset();
  QvFieldSoundHooksSet(nullptr);
}

int Off(void*) { return 0; }

// Song 0: sample 1, one looping BRR block of 9 bytes (header $B3: range 11,
// filter 0, loop and end; then $B4-$BB); its instrument words (loop offset 0,
// $0041, $0081); a sequence of `sequenceLength` bytes ($05 + index) whose
// record carries $A1-$A3 after it; the percussion table $11 + index.
QvTestContainer Song(uint32_t sequenceLength) {
  QvTestContainer c = QvTestSongContainer({QvTestSongRecord({1}, 0, 0x40)});
  QvTestContainerAdd(c, 30, 1, QvTestSoundRecord(0x1000, 9, 0xB3));
  QvTestContainerAdd(c, 31, 1, {0x00, 0x00, 0x41, 0x00, 0x81, 0x00});
  QvTestContainerAdd(c, 29, 0, QvTestSoundRecord(0x2000, sequenceLength, 0x05, {0xA1, 0xA2, 0xA3}));
  return c;
}

class SongLoadReference : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    g_dspWrites.clear();
    wram_.assign(0x20000, 0);
  }
  void TearDown() override {
    if (host_) QvAudioFree(host_);
    held_.reset();
    ResetAll();
  }

  // A reference-side host with the driver uploaded through the boot program.
  QvAudioHost* Make(QvTestContainer c) {
    QvTestAddDriverBlocks(c, QvTestSongDriverBlocks());
    held_ = std::make_unique<QvTestHeldContainer>(c);
    host_ = QvAudioCreateUpload(nullptr, 0, &held_->c);
    QvSnesApuHooksGet()->dspWrite = RecordDspWrite;
    return host_;
  }
  // The heap starts at $3000 below the page limit $F1; the driver is idle.
  void Fresh() {
    wram_[0x1E60] = 0x00;
    wram_[0x1E61] = 0x30;
    wram_[0x1EF2] = 0xF1;
    wram_[0x1E05] = 0xE0;
  }
  // A sound call around the load, as the post makes it.
  int Load(int32_t song, uint8_t command) {
    QvAudioTimelineStart(host_->call.callMode, host_->call.startLine);
    const int r = QvAudioSongLoad(host_, wram_.data(), song, command);
    QvAudioTimelineEnd(&host_->call, &host_->carry, nullptr, 0);
    return r;
  }
  uint8_t Aram(uint16_t a) { return QvAudioAram(host_)[a]; }
  // Non-zero sample values among the frames in the FIFO.
  int Loud() const {
    int n = 0;
    for (uint32_t i = 0; i < host_->fifoFill; i++) {
      const int16_t* f = host_->fifo[(uint32_t(host_->fifoRead) + i) % kQvAudioFifoFrames];
      n += (f[0] != 0) + (f[1] != 0);
    }
    return n;
  }
  int KeyOns() const {
    int n = 0;
    for (const DspWrite& d : g_dspWrites) n += d.reg == 0x4C && d.value == 0x01;
    return n;
  }

  QvTestEnv side_{"QV_AUDIO_SPC", "ref"};
  std::unique_ptr<QvTestHeldContainer> held_;
  QvAudioHost* host_ = nullptr;
  std::vector<uint8_t> wram_;
};

const std::vector<DspWrite> kSongStart = {{0x6C, 0x20}, {0x5D, 0x1E}, {0x0C, 0x7F}, {0x1C, 0x7F}, {0x00, 0x7F},
                                          {0x01, 0x7F}, {0x02, 0x00}, {0x03, 0x10}, {0x04, 0x20}, {0x05, 0x00},
                                          {0x07, 0x7F}, {0x5C, 0x00}, {0x4C, 0x01}};

}  // namespace

TEST_F(SongLoadReference, TheStreamedSongLandsAtItsDestinationsAndItsStartMakesSound) {
  ASSERT_NE(Make(Song(30)), nullptr);
  ASSERT_EQ(host_->uploaded, 1);
  ASSERT_EQ(host_->sideMode, 0);
  for (int i = 0; i < kQvTestSongDriverDspWrites; i++) {  // the table where the code reads it
    EXPECT_EQ(Aram(uint16_t(kQvTestSongDriverDspTable + 2 * i)), kSongStart[size_t(i)].reg) << i;
    EXPECT_EQ(Aram(uint16_t(kQvTestSongDriverDspTable + 2 * i + 1)), kSongStart[size_t(i)].value) << i;
  }
  Fresh();
  // Before the load the driver has keyed nothing: a frame is silent.
  QvAudioRunFrame(host_);
  EXPECT_GT(host_->fifoFill, 500u);
  EXPECT_EQ(Loud(), 0);

  ASSERT_EQ(Load(0, 0x10), 1);
  for (int i = 0; i < 9; i++) EXPECT_EQ(Aram(uint16_t(0x3000 + i)), 0xB3 + i) << i;  // the sample at its slot
  // Directory entry 0 (start $3000, loop $3000); the other 15 are empty.
  const uint8_t entry[4] = {0x00, 0x30, 0x00, 0x30};
  for (int i = 0; i < 64; i++) EXPECT_EQ(Aram(uint16_t(0x1E80 + i)), i < 4 ? entry[i] : 0) << i;
  EXPECT_EQ(Aram(0x1F40), 0x41);  // instrument table 1, word 0
  EXPECT_EQ(Aram(0x1F41), 0x00);
  EXPECT_EQ(Aram(0x1FC0), 0x81);  // instrument table 2
  for (int i = 0; i < 30; i++) EXPECT_EQ(Aram(uint16_t(0x2000 + i)), 0x05 + i) << i;
  // The sequence's extra unit carries the record's three bytes after it.
  EXPECT_EQ(Aram(0x201E), 0xA1);
  EXPECT_EQ(Aram(0x2020), 0xA3);
  for (int i = 0; i < 36; i++) EXPECT_EQ(Aram(uint16_t(0xF120 + i)), 0x11 + i) << i;
  EXPECT_EQ(Aram(kQvTestSongDriverCommand), 0x10);
  EXPECT_EQ(Aram(kQvTestSongDriverSongs), 1);
  EXPECT_EQ(Aram(kQvTestSongDriverHandshake), 0xE0);  // the start's handshake
  EXPECT_EQ(QvAudioLoadCountersGet()->polls[64], 0);

  // The driver answers the start before it keys on: its S-DSP writes, KON
  // last, come in the frames that follow the call (the load ran part of the
  // next frame's cycles ahead, so two frames make a whole one of output).
  EXPECT_TRUE(g_dspWrites.empty());
  QvAudioFifoReset(host_);
  QvAudioRunFrame(host_);
  QvAudioRunFrame(host_);
  EXPECT_EQ(g_dspWrites, kSongStart);
  EXPECT_EQ(QvAudioVoiceCount(host_), 1);
  EXPECT_GT(host_->fifoFill, 500u);
  EXPECT_GT(Loud(), 500);
}

// After the sequence's header (answered on $E0) its units count from $61; its
// 213 units take the counter through $7F -> 0 twice, and the driver takes
// the units from 0 on: every byte lands and no unit waits out its whole wait.
TEST_F(SongLoadReference, TheTransferCounterWrapsThroughZeroWithoutAStall) {
  ASSERT_NE(Make(Song(636)), nullptr);
  ASSERT_EQ(host_->uploaded, 1);
  Fresh();
  ASSERT_EQ(Load(0, 0x10), 1);
  const QvAudioLoadCounters* n = QvAudioLoadCountersGet();
  // Six acknowledgements; 3 sample, 32 directory, 2 x 16 table, 213
  // sequence and 12 percussion units.
  EXPECT_EQ(n->units, 6 + 3 + 32 + 32 + 213 + 12);
  EXPECT_EQ(n->blocks, 6);
  EXPECT_EQ(n->polls[64], 0);
  for (int i = 0; i < 636; i++) ASSERT_EQ(Aram(uint16_t(0x2000 + i)), uint8_t(0x05 + i)) << i;
  EXPECT_EQ(Aram(0x2000 + 636), 0xA1);
  EXPECT_EQ(Aram(0x2000 + 638), 0xA3);
  // The percussion after the wrap, and the start.
  for (int i = 0; i < 36; i++) EXPECT_EQ(Aram(uint16_t(0xF120 + i)), 0x11 + i) << i;
  EXPECT_EQ(wram_[0x1E05], 0xE0);
  EXPECT_EQ(wram_[0x1E00], 0x00);
  // The load ran the side about a frame ahead; the key-on follows within the
  // frames that pay for it.
  for (int f = 0; f < 3; f++) QvAudioRunFrame(host_);
  EXPECT_EQ(Aram(kQvTestSongDriverSongs), 1);
  EXPECT_EQ(KeyOns(), 1);
}

TEST_F(SongLoadReference, LoadingTheLoadedSongAgainSendsNoSampleButStartsItAgain) {
  ASSERT_NE(Make(Song(30)), nullptr);
  Fresh();
  ASSERT_EQ(Load(0, 0x10), 1);
  QvAudioRunFrame(host_);
  QvAudioAram(host_)[0x3000] = 0x00;  // a sample sent again would put $B3 back
  ASSERT_EQ(Load(0, 0x10), 1);
  const QvAudioLoadCounters* n = QvAudioLoadCountersGet();
  EXPECT_EQ(n->blocks, 5);
  EXPECT_EQ(n->units, 5 + 32 + 32 + 11 + 12);
  EXPECT_EQ(n->polls[64], 0);
  EXPECT_EQ(Aram(0x3000), 0x00);
  EXPECT_EQ(Aram(0x1E80), 0x00);
  EXPECT_EQ(Aram(0x1E81), 0x30);
  QvAudioRunFrame(host_);
  EXPECT_EQ(Aram(kQvTestSongDriverSongs), 2);
  EXPECT_EQ(KeyOns(), 2);
}

// A field post through the field engine's hooks goes through the host to the
// reference's ports: the driver takes the command from port 0 and echoes it,
// and the post's CPU work is charged on the timeline, which runs the side
// along and takes what it ran off the carry.
TEST_F(SongLoadReference, AFieldPostReachesTheDriverThroughTheHostWithItsCyclesCharged) {
  ASSERT_NE(Make(Song(30)), nullptr);
  ASSERT_EQ(host_->uploaded, 1);
  QvSoundMailboxHooks mh{};
  mh.frameTiming = Off;
  mh.paced = Off;
  mh.soundInstant = Off;
  mh.syncFree = Off;
  QvSoundMailboxHooksSet(&mh);
  const QvFieldSoundHooks fh = QvSoundFieldHooksMake(host_);
  QvFieldSoundHooksSet(&fh);
  auto w = std::make_unique<QvWram>();
  memset(w->bytes, 0, sizeof w->bytes);
  w->bytes[0x1E05] = 0xE0;

  // Two commands: the second's echo is not the first's, which still stands.
  const uint8_t commands[2] = {0x81, 0x82};
  for (int post = 1; post <= 2; post++) {
    const uint8_t c = commands[post - 1];
    w->bytes[0x1E00] = c;
    w->bytes[0x1E01] = 0x3C;
    const uint64_t apuBefore = QvAudioApuCycles(host_);
    const double carryBefore = host_->carry;
    const int32_t r = QvVmSoundSend(w.get(), 0, 40);
    EXPECT_EQ(r, host_->call.lastNmis * 1024 + int32_t(host_->call.lastReturnLine)) << post;
    EXPECT_EQ(w->bytes[0x1E00], 0) << post;
    // The driver saw the command once per post and echoed it.
    EXPECT_EQ(Aram(kQvTestSongDriverCommand), c) << post;
    EXPECT_EQ(Aram(kQvTestSongDriverCommands), post) << post;
    EXPECT_EQ(host_->reference->outputs[0], c) << post;
    // CPU work: entry 100 + 380 (+ 54 when the call does not start at the
    // call point); the port command 62 + 44 + 44 + 62, the echo's poll 24 +
    // 18 (42 more a missed poll), 80; then 304.
    const QvAudioTimeline* tl = QvAudioTimelineGet();
    EXPECT_EQ(tl->cpuCycles, 1118 + (QvAudioRuleOn() ? 0 : 54) + 66 * int64_t(tl->polls)) << post;
    EXPECT_GT(tl->polls, 0) << post;  // the driver takes a few instructions to answer
    EXPECT_LT(tl->polls, 16) << post;
    EXPECT_GE(host_->call.lastPriced, uint64_t(tl->cpuCycles)) << post;
    // The side ran along with the clock, and the carry paid for it.
    EXPECT_EQ(int64_t(QvAudioApuCycles(host_) - apuBefore), tl->apuRun) << post;
    EXPECT_NEAR(double(tl->apuRun), double(tl->clock) * kQvApuPerMaster, 12.0) << post;
    EXPECT_DOUBLE_EQ(host_->carry, carryBefore - double(tl->apuRun)) << post;
  }
  EXPECT_EQ(Aram(kQvTestSongDriverSongs), 0);
  EXPECT_TRUE(g_dspWrites.empty());
}
