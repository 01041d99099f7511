// The song load: the game's CPU routine that brings a song's samples, its
// directory, instrument tables, sequence and percussion into audio RAM unit
// by unit, with the master cycles of each step charged to the CPU timeline.
#include "audio/song_load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/snes_apu.h"
#include "audio/sound_machine.h"
#include "audio/sound_post.h"
#include "support/song_load_rig.h"
#include "support/temp_files.h"

namespace {

// One transfer unit answered on its first poll: 38 + 24 + 24 + 102.
constexpr int64_t kUnit = 188;
// The acknowledgement of a block open that port 1 answers: 60 + unit + 56 + 18.
constexpr int64_t kAck = 60 + kUnit + 56 + 18;

QvTestContainer EmptySongs() { return QvTestSongContainer({QvTestSongRecord({}, 0, 0)}); }

}  // namespace

TEST(SongLoadUnits, ATransferUnitSendsTheCounterAndWrapsItAt0x80) {
  QvTestSongHost rig(EmptySongs());
  rig.Start();
  EXPECT_EQ(QvAudioTransferUnit(rig.host, 0x7F), 0x00);
  EXPECT_EQ(QvAudioTransferUnit(rig.host, 0x11), 0x12);
  EXPECT_EQ(rig.Cpu(), 2 * kUnit);
  const QvAudioLoadCounters* n = QvAudioLoadCountersGet();
  EXPECT_EQ(n->units, 2);
  EXPECT_EQ(n->polls[0], 2);  // both answered without a miss
}

TEST(SongLoadUnits, BlockOpensChargeTheirLeadInsAndOneAcknowledgement) {
  QvTestSongHost rig(EmptySongs());
  rig.Start();
  rig.wram[0x1E84] = 0x11;
  ASSERT_EQ(QvAudioBlockOpen(rig.host, rig.Wram(), 0x3000, 3), 1);
  EXPECT_EQ(rig.Cpu(), 20 + 448 + 50 + 50 + 36 + kAck);
  EXPECT_EQ(rig.Byte(0x7E1E84), 0x12);
  const int64_t before = rig.Cpu();
  ASSERT_EQ(QvAudioBlockOpenAt(rig.host, rig.Wram(), 0x1E80, 2, 18), 1);
  EXPECT_EQ(rig.Cpu() - before, 18 + 36 + 36 + 36 + kAck);
  EXPECT_EQ(QvAudioLoadCountersGet()->blocks, 2);
}

TEST(SongLoadUnits, AnUnansweredBlockOpenResynchronisesOnEachOfItsEightTries) {
  QvTestSongHost rig(EmptySongs());
  rig.port1 = 0x00;  // never the command
  rig.Start();
  rig.wram[0x1E84] = 0x11;
  EXPECT_EQ(QvAudioBlockOpen(rig.host, rig.Wram(), 0x3000, 3), 0);
  // Each try: the lead-in, the unit, the miss, the resync (82, its poll 24,
  // 110) and 18.
  const int64_t miss = 60 + kUnit + 56 + 52 + (82 + 24 + 110) + 18;
  EXPECT_EQ(rig.Cpu(), 20 + 8 * (448 + 50 + 50 + 36 + miss));
  EXPECT_EQ(rig.Byte(0x7E1E84), 0xE0);
  EXPECT_EQ(QvAudioLoadCountersGet()->blocks, 1);
  EXPECT_EQ(QvAudioLoadCountersGet()->units, 8);
}

TEST(SongLoadUnits, ASilentDriverCostsAUnitItsWholeWaitAndTheCapEndsTheNext) {
  QvTestSongHost rig(EmptySongs());
  rig.port0 = 0x55;  // never the counter
  rig.Start();
  QvAudioTransferUnit(rig.host, 0x11);
  // 2,097,152 polls of 24 + 18.
  EXPECT_EQ(rig.Cpu(), 38 + 24 + 2097152LL * 42 + 102);
  EXPECT_EQ(QvAudioLoadCountersGet()->polls[64], 1);
  EXPECT_EQ(QvAudioTimelineGet()->polls, 2097152);
  QvAudioTransferUnit(rig.host, 0x12);
  const QvAudioTimeline* t = QvAudioTimelineGet();
  EXPECT_GT(t->clock, kQvTimelineCap);
  EXPECT_LT(t->polls, 2 * 2097152);  // the side stood still past the cap
  EXPECT_EQ(QvAudioLoadCountersGet()->units, 2);
  // A wait cut short because nothing can answer is one that runs out.
  EXPECT_EQ(QvAudioLoadCountersGet()->polls[64], 2);
}

TEST(SongLoadUnits, AUnitOutsideACallIsFiledAsAWaitThatRanOut) {
  QvTestSongHost rig(EmptySongs());
  rig.host->reference->outputs[0] = 0x55;  // never the counter, and no side runs
  EXPECT_EQ(QvAudioTransferUnit(rig.host, 0x11), 0x12);
  const QvAudioLoadCounters* n = QvAudioLoadCountersGet();
  EXPECT_EQ(n->units, 1);
  EXPECT_EQ(n->polls[64], 1);
  EXPECT_EQ(n->polls[1], 0);
}

struct StreamCase {
  const char* name;
  int kind;  // 0 sample, 1 sequence
  uint16_t source;
  uint32_t length;
  int64_t cpu;
  long units;
  uint8_t effectAgain;  // $1EF3 afterwards
};

class SongLoadStream : public testing::TestWithParam<StreamCase> {};

TEST_P(SongLoadStream, ChargesAndUnitsFollowTheLengthAndTheBankCrossing) {
  const StreamCase& c = GetParam();
  QvTestSongHost rig(EmptySongs());
  rig.Start();
  std::vector<uint8_t> bytes(c.length, 0x5A);
  QvAudioSoundData d{bytes.data(), c.length, c.source, {1, 2, 3}};
  QvAudioStream(rig.host, rig.Wram(), &d, c.kind);
  EXPECT_EQ(rig.Cpu(), c.cpu);
  EXPECT_EQ(QvAudioLoadCountersGet()->units, c.units);
  EXPECT_EQ(QvAudioLoadCountersGet()->bytes, 3 * c.units);
  EXPECT_EQ(rig.Byte(0x7E1EF3), c.effectAgain);
  EXPECT_EQ(rig.Byte(0x7E1E84), 0xE0);
}

// A fast unit: three bytes at 66 + 12, 60, the unit, then 74 (68 the last).
INSTANTIATE_TEST_SUITE_P(
    Cases, SongLoadStream,
    testing::Values(
        // 302 + 184; 556 + 556 + 550; 50 + 66 - 18.
        StreamCase{"NineByteSampleIsThreeUnits", 0, 0x1000, 9, 486 + 1662 + 98, 3, 0},
        // From $FFF0 the bytes cross at $FFFF (the 14th byte pays 58): 296 +
        // 184; nine units of 610 and one of 604, 28 more at $FFFF; 50 + 66.
        StreamCase{"SampleAcrossTheBankPaysThirtyAndFiftyEight", 0, 0xFFF0, 30, 480 + 6094 + 28 + 116, 10, 0},
        // A length word at $FFFE: 28 more at the start, no byte at $FFFF.
        StreamCase{"SampleWhoseLengthWordEndsTheBank", 0, 0xFFFE, 6, 296 + 212 + 1214 + 116, 2, 0},
        // 184 + 198 - 28; 1,001 units; 50 - 18.
        StreamCase{"SequenceOf3000BytesIs1001Units", 1, 0x2000, 3000, 354 + 556 * 1000 + 550 + 32, 1001, 0},
        // 3,840 bytes reach the effect set: no 28 off, and $1EF3 counts.
        StreamCase{"SequenceOf3840BytesMarksTheEffectSet", 1, 0x2000, 3840, 382 + 556 * 1280 + 550 + 32, 1281, 1}),
    [](const testing::TestParamInfo<StreamCase>& i) { return std::string(i.param.name); });

TEST(SongLoadUnits, TheTwoByteAndTableAndPercussionStreamsCountTheirUnits) {
  QvTestSongHost rig(EmptySongs());
  rig.Start();
  uint8_t bytes[64] = {};
  QvAudioStream2(rig.host, rig.Wram(), bytes, 64);
  EXPECT_EQ(rig.Cpu(), 18 + 32 * (56 + 56 + 60 + kUnit + 80) - 6 + 32);
  EXPECT_EQ(QvAudioLoadCountersGet()->units, 32);
  int64_t at = rig.Cpu();
  QvAudioStreamParams(rig.host, rig.Wram(), bytes);
  EXPECT_EQ(rig.Cpu() - at, 18 + 16 * (172 + 42 + 60 + kUnit + 80) - 6 + 32);
  at = rig.Cpu();
  QvAudioStreamPercussion(rig.host, rig.Wram(), bytes);
  EXPECT_EQ(rig.Cpu() - at, (374 + 36 + 36 + 36 + kAck) + 18 + 12 * (3 * 78 + 60 + kUnit + 50) - 6 + 18);
  EXPECT_EQ(QvAudioLoadCountersGet()->units, 32 + 16 + 1 + 12);
}

TEST(SongLoadUnits, TheEffectSwapSendsTheWantedSetWithItsCommand) {
  QvTestContainer c = EmptySongs();
  QvTestContainerAdd(c, 33, 0, std::vector<uint8_t>(6, 0x30));
  QvTestContainerAdd(c, 33, 1, std::vector<uint8_t>(9, 0x31));
  {
    QvTestSongHost rig(c);
    rig.Start();
    rig.wram[0x1E00] = 0x70;  // the stereo/mono switch: command 5, 74
    rig.wram[0x1E10] = 1;
    rig.wram[0x1EF3] = 1;
    QvAudioEffectSwap(rig.host, rig.Wram());
    EXPECT_EQ(rig.Cpu(), (54 + 36 + 74 + 24 + 80 + kUnit + 64 + 18) + 280 + (556 + 556 + 550) + 92);
    EXPECT_EQ(rig.Byte(0x7E1EF3), 0);
    EXPECT_EQ(rig.Byte(0x7E1E84), 0xE0);
    EXPECT_EQ(rig.host->reference->inputs[1], 0x31);  // the last unit's bytes
  }
  {
    QvTestSongHost rig(c);
    rig.Start();
    rig.wram[0x1E00] = 0x10;
    QvAudioEffectSwap(rig.host, rig.Wram());
    EXPECT_EQ(rig.Cpu(), (54 + 36 + 62 + 24 + 80 + kUnit + 64 + 18) + 274 + (556 + 550) + 92);
    EXPECT_EQ(rig.host->reference->inputs[1], 0x30);
  }
}

TEST(SongLoadTrim, AFirstAttributeStepDropsSamplesReachingThePageLimit) {
  QvTestSongHost rig(EmptySongs());
  rig.Start();
  // Slot 0 ends at $4000; slot 1 ends at $E100, the page limit of attribute 2.
  rig.SetWord(0x7E1E20, 5);
  rig.SetWord(0x7E1E22, 6);
  rig.SetWord(0x7E1E40, 0x1000);
  rig.SetWord(0x7E1E42, 0xA100);
  rig.SetWord(0x7E1E60, 0x3000);
  rig.SetWord(0x7E1E62, 0x4000);
  rig.SetWord(0x7E1E64, 0xE100);
  rig.wram[0x1EF2] = 0xE1;
  QvAudioSampleListTrim(rig.Wram());
  EXPECT_EQ(rig.Word(0x7E1E20), 5);
  EXPECT_EQ(rig.Word(0x7E1E22), 0);
  EXPECT_EQ(rig.Word(0x7E1E42), 0);
  EXPECT_EQ(rig.Word(0x7E1E62), 0x4000);
  EXPECT_EQ(rig.Word(0x7E1E64), 0);
  // 56; slot 0: 26 + 32 + 72; slot 1: 26 + 32 + 30, 29 x 126 + 120, 66.
  EXPECT_EQ(rig.Cpu(), 56 + 130 + 26 + 32 + 30 + 29 * 126 + 120 + 66);
}

namespace {

// Song 0 lists samples 1 and 2, song 1 samples 1, 3 and 4, song 2 samples 1
// and 3; the heap starts at $3000. Lengths 9, 18, 27, 36.
QvTestContainer FourSamples() {
  QvTestContainer c = QvTestSongContainer(
      {QvTestSongRecord({1, 2}, 0, 0x40), QvTestSongRecord({1, 2, 3}, 0, 0x40), QvTestSongRecord({1, 3, 4}, 0, 0x40)},
      {2});
  for (uint32_t id = 1; id <= 4; id++) {
    QvTestContainerAdd(c, 30, id, QvTestSoundRecord(uint16_t(0x1000 * id), 9 * id, uint8_t(0x10 * id)));
    QvTestContainerAdd(c, 31, id, {uint8_t(3 * id), 0, uint8_t(0x40 + id), 0, uint8_t(0x80 + id), 0});
  }
  for (uint32_t song = 0; song < 3; song++)
    QvTestContainerAdd(c, 29, song, QvTestSoundRecord(0x2000, 30, 0xA0, {0xE1, 0xE2, 0xE3}));
  return c;
}

// The bookkeeping as the game leaves it before a first load: the heap at
// $3000, the page limit of the first attribute 0, the driver idle.
void Fresh(QvTestSongHost& rig) {
  rig.SetWord(0x7E1E60, 0x3000);
  rig.wram[0x1EF2] = 0xF1;
  rig.wram[0x1E05] = 0xE0;
}

int Load(QvTestSongHost& rig, int song, uint8_t command = 0x10) {
  rig.Start();
  return QvAudioSongLoad(rig.host, rig.Wram(), song, command);
}

}  // namespace

TEST(SongLoad, AFirstLoadUploadsEverySampleAndBuildsTheDirectory) {
  QvTestSongHost rig(FourSamples());
  Fresh(rig);
  ASSERT_EQ(Load(rig, 0), 1);
  EXPECT_EQ(rig.Word(0x7E1E20), 1);
  EXPECT_EQ(rig.Word(0x7E1E22), 2);
  EXPECT_EQ(rig.Word(0x7E1E40), 9);
  EXPECT_EQ(rig.Word(0x7E1E42), 18);
  EXPECT_EQ(rig.Word(0x7E1E62), 0x3009);
  EXPECT_EQ(rig.Word(0x7E1E64), 0x301B);
  EXPECT_EQ(rig.Word(0x7E1EF6), 0x301B);
  // Directory: start and start + instrument word 0.
  EXPECT_EQ(rig.Word(0x7E1F80), 0x3000);
  EXPECT_EQ(rig.Word(0x7E1F82), 0x3003);
  EXPECT_EQ(rig.Word(0x7E1F84), 0x3009);
  EXPECT_EQ(rig.Word(0x7E1F86), 0x300F);
  EXPECT_EQ(rig.Word(0x7E1EFC), 0);  // the first sample sits in slot 0
  EXPECT_EQ(rig.Byte(0x7E1E05), 0xE0);
  EXPECT_EQ(rig.Byte(0x7E1E00), 0);
  EXPECT_EQ(rig.Byte(0x7E1E02), 0x40);
  // Song 0 is not on the list: bit 2 stays clear in what the driver got.
  const QvAudioLoadCounters* n = QvAudioLoadCountersGet();
  // Two samples, the directory, two tables, the sequence, the percussion.
  EXPECT_EQ(n->blocks, 7);
  // One unit per block, 3 + 6 sample units, 32 + 16 + 16, 30 / 3 + 1, 12.
  EXPECT_EQ(n->units, 7 + 9 + 64 + 11 + 12);
  EXPECT_EQ(n->defragBytes, 0);
}

TEST(SongLoad, LoadingTheLoadedSongAgainUploadsNoSampleButStartsIt) {
  QvTestSongHost rig(FourSamples());
  Fresh(rig);
  ASSERT_EQ(Load(rig, 0), 1);
  ASSERT_EQ(Load(rig, 0), 1);
  const QvAudioLoadCounters* n = QvAudioLoadCountersGet();
  EXPECT_EQ(n->blocks, 5);
  EXPECT_EQ(n->units, 5 + 64 + 11 + 12);
  EXPECT_EQ(rig.Word(0x7E1E64), 0x301B);
  // Every step's CPU work: 120; song 0 not listed (list length 1): 70 + 182;
  // the same attributes: 382; the command and its echo: 194 + 42; 68; 2,106;
  // top slot 1: 1,562; the list of two found ids: 436 + 348 + 48; 64; the
  // directory: 82 + 680 + 792 + 58; its block and the two tables: 448 +
  // 14,124 + 2 x (448 + 8,716); the first sample's slot: 1,358; the effect
  // set kept: 162; the sequence: 448 + 392 + 6,496; the percussion: 7,218;
  // the start: 54 + 24 + 42 + 60 and the trim of two slots: 426.
  EXPECT_EQ(rig.Cpu(), 120 + 252 + 382 + 236 + 68 + 2106 + 1562 + 832 + 64 + 1612 + 32900 + 1358 + 162 + 7336 +
                           7218 + 180 + 426);
}

TEST(SongLoad, NewSamplesBehindTheUsedSlotsNeedNoDefrag) {
  QvTestSongHost rig(FourSamples());
  Fresh(rig);
  ASSERT_EQ(Load(rig, 0), 1);
  ASSERT_EQ(Load(rig, 1), 1);  // 1, 2 loaded; 3 goes behind them
  EXPECT_EQ(QvAudioLoadCountersGet()->defragBytes, 0);
  EXPECT_EQ(rig.Word(0x7E1E24), 3);
  EXPECT_EQ(rig.Word(0x7E1E66), 0x301B + 27);
}

TEST(SongLoad, UnloadingAMiddleSampleMovesTheLaterOnesDown) {
  QvTestSongHost rig(FourSamples());
  Fresh(rig);
  ASSERT_EQ(Load(rig, 1), 1);  // slots: 1, 2, 3
  ASSERT_EQ(Load(rig, 2), 1);  // 2 goes: 3 moves to slot 1, 4 follows it
  const QvAudioLoadCounters* n = QvAudioLoadCountersGet();
  EXPECT_EQ(n->defragBytes, 27);
  EXPECT_EQ(rig.Word(0x7E1E20), 1);
  EXPECT_EQ(rig.Word(0x7E1E22), 3);
  EXPECT_EQ(rig.Word(0x7E1E24), 4);
  EXPECT_EQ(rig.Word(0x7E1E42), 27);
  EXPECT_EQ(rig.Word(0x7E1E44), 36);
  EXPECT_EQ(rig.Word(0x7E1E62), 0x3009);
  EXPECT_EQ(rig.Word(0x7E1E64), 0x3009 + 27);
  EXPECT_EQ(rig.Word(0x7E1E66), 0x3009 + 27 + 36);
  // One sample block and five; the move's header, destination and length
  // are three units; sample 4 is 12 units.
  EXPECT_EQ(n->blocks, 6);
  EXPECT_EQ(n->units, 6 + 3 + 12 + 64 + 11 + 12);
}

TEST(SongLoad, ARefusedDefragRebuildsTheListsAndAbandonsTheLoad) {
  QvTestSongHost rig(FourSamples());
  Fresh(rig);
  ASSERT_EQ(Load(rig, 1), 1);
  rig.refuseDefrag = true;
  QvTestNotes notes;
  EXPECT_EQ(Load(rig, 2), 0);
  EXPECT_EQ(notes.text, "[audio] song $02: the driver refused command $07; tables rebuilt, load abandoned\n");
  EXPECT_EQ(rig.Byte(0x7E1E05), 0xE0);
  EXPECT_EQ(rig.Byte(0x7E1E00), 0);
  EXPECT_EQ(rig.Word(0x7E1F20), 1);  // song 2's list again
  EXPECT_EQ(rig.Word(0x7E1F22), 3);
  for (uint32_t s = 0; s < 16; s++) EXPECT_EQ(rig.Word(0x7E1E20 + 2 * s), 0) << s;
  EXPECT_EQ(rig.Word(0x7E1E62), 0);
}

TEST(SongLoad, ABusyDriverAbandonsTheLoadAndLeavesTheSongByte) {
  QvTestSongHost rig(FourSamples());
  rig.port1 = 0xFF;
  rig.wram[0x1E05] = 0xE0;
  EXPECT_EQ(Load(rig, 0), 0);
  EXPECT_EQ(rig.Byte(0x7E1E00), 0);
  EXPECT_EQ(rig.Byte(0x7E1E05), 0xE0);
  EXPECT_EQ(QvAudioLoadCountersGet()->blocks, 0);
}

TEST(SongLoad, ListedSongsAndStashingLoadsSetBitTwo) {
  QvTestSongHost rig(FourSamples());
  int32_t index = -1;
  EXPECT_EQ(QvAudioSongListed(rig.host, 2, &index), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(QvAudioSongListed(rig.host, 1, &index), 0);
  EXPECT_EQ(index, 1);  // the list's length
  // A busy driver shows what went out: the counter after the command.
  struct Case {
    int song;
    uint8_t command;
    uint8_t sent;
  };
  const Case cases[] = {{0, 0x10, 0x10}, {2, 0x10, 0x14}, {2, 0x11, 0x15}, {0, 0x14, 0x14}, {1, 0x15, 0x15}};
  rig.port1 = 0xFF;
  for (const Case& c : cases) {
    EXPECT_EQ(Load(rig, c.song, c.command), 0) << c.song;
    EXPECT_EQ(rig.host->reference->inputs[0], uint8_t(c.sent + 1)) << c.song << " " << int(c.command);
  }
}

TEST(SongLoad, ASongNumberAtTheCountIsRefusedAndChangesNothing) {
  QvTestSongHost rig(FourSamples());
  rig.Start();
  const std::vector<uint8_t> before = rig.wram;
  EXPECT_EQ(QvAudioSongLoad(rig.host, rig.Wram(), 3, 0x10), -1);
  EXPECT_EQ(QvAudioSongLoad(rig.host, rig.Wram(), -1, 0x10), -1);
  EXPECT_EQ(QvAudioSongLoad(nullptr, rig.Wram(), 0, 0x10), -1);
  EXPECT_EQ(rig.wram, before);
  EXPECT_EQ(rig.Cpu(), 0);
  rig.host->uploaded = 0;
  EXPECT_EQ(QvAudioSongLoad(rig.host, rig.Wram(), 0, 0x10), -1);
}

TEST(SongLoad, TheTracesNameEveryBlockAndStream) {
  QvTestEnv trace("QV_AUDIO_LOADTRACE", "1");
  QvTestSongHost rig(FourSamples());
  Fresh(rig);
  QvTestNotes notes;
  ASSERT_EQ(Load(rig, 0), 1);
  EXPECT_EQ(notes.Count("[loadtrace] stream 9 bytes -> 3 units (sample 06CD/06F9 BNE, fast loop)\n"), 1);
  EXPECT_EQ(notes.Count("[loadtrace] stream 30 bytes -> 11 units (sequence 054C/0578 BPL, fast loop)\n"), 1);
  EXPECT_EQ(notes.Count("[loadtrace] stream2 64 bytes -> 32 units\n"), 1);
  EXPECT_EQ(notes.Count("[loadtrace] param 32 bytes -> 16 units\n"), 2);
  EXPECT_EQ(notes.Count("[loadtrace] stream 36 bytes -> 12 units ($F120 05E3 DEX/BNE)\n"), 1);
  EXPECT_NE(notes.text.find("[loadtrace] block cmd=03 dst=$3000 (units so far 0) clock 0.0"), std::string::npos);
  EXPECT_NE(notes.text.find("[loadtrace] block cmd=03 dst=$3009 (units so far 4) clock "), std::string::npos);
  EXPECT_NE(notes.text.find("[loadmark] open $3000 clk="), std::string::npos);
  EXPECT_NE(notes.text.find("[loadmark] go $0000 clk="), std::string::npos);
  EXPECT_NE(notes.text.find("[loadtrace] GO, clock "), std::string::npos);
}

// ---- Sources ----

namespace {

constexpr int32_t kRomLen = 0x90000;

void Put(std::vector<uint8_t>& rom, int32_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) rom[size_t(at++)] = b;
}

// Two songs; song 1 lists samples 1 and 2; sample 1 at $C7:FFF0 across the
// bank, sample 2 at $C8:1000; song 1's sequence at $C8:2000.
std::vector<uint8_t> SoundRom() {
  std::vector<uint8_t> rom(kRomLen, 0);
  rom[0x70AE9] = 2;
  Put(rom, 0x70AD8, {1, 0x80});
  Put(rom, 0x7241D + 2, {0x13, 0x44});
  Put(rom, 0x70E11 + 32, {1, 0, 2, 0});
  for (int i = 0; i < 36; i++) rom[size_t(0x71871 + 36 + i)] = uint8_t(0x60 + i);
  Put(rom, 0x70AEA, {0xF0, 0xFF, 0xC7});
  Put(rom, 0x7FFF0, {30, 0});
  Put(rom, 0x70AEA + 3, {0x00, 0x10, 0xC8});
  Put(rom, 0x81000, {6, 0, 1, 2, 3, 4, 5, 6});
  Put(rom, 0x70D18 + 3, {0x00, 0x20, 0xC8});
  Put(rom, 0x82000, {4, 0, 9, 8, 7, 6, 0xAA, 0xBB, 0xCC});
  Put(rom, 0x70C20 + 2, {0x34, 0x12});  // instrument word 1 of sample 2
  Put(rom, 0x70BA4 + 0xFFFE, {0x78, 0x56});  // id 0 reads at table + $FFFE
  Put(rom, 0x75B0B, {3, 0, 7, 8, 9});
  return rom;
}

}  // namespace

TEST(SongLoadSources, TheRomTablesAreReadAtTheirFileOffsets) {
  QvTestSongHost rig(SoundRom());
  EXPECT_EQ(QvAudioSongCount(rig.host), 2);
  uint8_t first = 0, second = 0;
  ASSERT_EQ(QvAudioSongInfo(rig.host, 1, &first, &second), 1);
  EXPECT_EQ(first, 0x03);  // the low nibble
  EXPECT_EQ(second, 0x44);
  int32_t index = -1;
  EXPECT_EQ(QvAudioSongListed(rig.host, 1, &index), 1);
  EXPECT_EQ(index, 0);
  uint16_t ids[16];
  ASSERT_EQ(QvAudioSongSamples(rig.host, 1, ids), 1);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 2);
  uint8_t perc[36];
  ASSERT_EQ(QvAudioSongPercussion(rig.host, 1, perc), 1);
  EXPECT_EQ(perc[35], 0x60 + 35);
  QvAudioSoundData d;
  ASSERT_EQ(QvAudioSampleData(rig.host, 1, &d), 1);
  EXPECT_EQ(d.length, 30u);
  EXPECT_EQ(d.source, 0xFFF0);
  ASSERT_EQ(QvAudioSampleData(rig.host, 2, &d), 1);
  EXPECT_EQ(d.bytes[5], 6);
  EXPECT_EQ(d.source, 0x1000);
  ASSERT_EQ(QvAudioSequenceData(rig.host, 1, &d), 1);
  EXPECT_EQ(d.length, 4u);
  EXPECT_EQ(d.tail[1], 0xBB);  // what follows in the ROM rides on the last unit
  EXPECT_EQ(QvAudioSequenceData(rig.host, 0, &d), 0);  // bank 0: no pointer
  EXPECT_EQ(QvAudioInstrumentWord(rig.host, 2, 1), 0x1234);
  EXPECT_EQ(QvAudioInstrumentWord(rig.host, 0, 0), 0x5678);
  ASSERT_EQ(QvAudioEffectSet(rig.host, 1, &d), 1);
  EXPECT_EQ(d.length, 3u);
  EXPECT_EQ(d.bytes[2], 9);
  EXPECT_EQ(QvAudioSampleData(rig.host, 63, &d), 0);  // 62 samples
}

TEST(SongLoadSources, ASampleAcrossTheRomBankLoadsFromTheRom) {
  QvTestSongHost rig(SoundRom());
  Fresh(rig);
  ASSERT_EQ(Load(rig, 1), 1);
  EXPECT_EQ(rig.Word(0x7E1E40), 30);
  EXPECT_EQ(rig.Word(0x7E1E42), 6);
  EXPECT_EQ(rig.Word(0x7E1E64), 0x3024);
  EXPECT_EQ(rig.Byte(0x7E1E03), 0x03);
  EXPECT_EQ(rig.Byte(0x7E1EF0), 0x03);
  EXPECT_EQ(rig.Byte(0x7E1EF2), uint8_t(-8 * 3 - 15));
}

TEST(SongLoadSources, TheContainerRecordsCarryTheirSourceAddresses) {
  QvTestSongHost rig(FourSamples());
  EXPECT_EQ(QvAudioSongCount(rig.host), 3);
  QvAudioSoundData d;
  ASSERT_EQ(QvAudioSampleData(rig.host, 3, &d), 1);
  EXPECT_EQ(d.source, 0x3000);
  EXPECT_EQ(d.length, 27u);
  EXPECT_EQ(d.bytes[0], 0x30);
  ASSERT_EQ(QvAudioSequenceData(rig.host, 0, &d), 1);
  EXPECT_EQ(d.length, 30u);
  EXPECT_EQ(d.tail[2], 0xE3);
  EXPECT_EQ(QvAudioInstrumentWord(rig.host, 4, 2), 0x84);
  EXPECT_EQ(QvAudioSampleData(rig.host, 5, &d), 0);  // past the sample count
}

struct BadCase {
  const char* name;
  uint32_t kind;
  uint32_t index;
  std::vector<uint8_t> bytes;
};

class SongLoadBadRecord : public testing::TestWithParam<BadCase> {};

// Each bad record is the container's last payload, so a read past it would
// leave the file.
TEST_P(SongLoadBadRecord, IsRefusedWithoutReadingPastIt) {
  const BadCase& b = GetParam();
  QvTestContainer c;
  QvTestContainerAdd(c, 34, 0, {1, 0xFF});
  if (b.kind != 32) QvTestContainerAdd(c, 32, 0, QvTestSongRecord({1}, 0, 0));
  QvTestContainerAdd(c, b.kind, b.index, b.bytes);
  QvTestSongHost rig(c);
  QvAudioSoundData d;
  uint8_t first, second;
  switch (b.kind) {
    case 29: EXPECT_EQ(QvAudioSequenceData(rig.host, 0, &d), 0); break;
    case 30: EXPECT_EQ(QvAudioSampleData(rig.host, 1, &d), 0); break;
    case 31: EXPECT_EQ(QvAudioInstrumentWord(rig.host, 1, 2), 0); break;
    case 32:
      EXPECT_EQ(QvAudioSongInfo(rig.host, 0, &first, &second), 0);
      rig.Start();
      EXPECT_EQ(QvAudioSongLoad(rig.host, rig.Wram(), 0, 0x10), -1);
      break;
    case 33: EXPECT_EQ(QvAudioEffectSet(rig.host, 0, &d), 0); break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SongLoadBadRecord,
    testing::Values(BadCase{"SequenceOfFourBytes", 29, 0, {0, 0x20, 1, 2}},
                    BadCase{"SampleOfOneByte", 30, 1, {0}},
                    BadCase{"SampleNotAMultipleOfThree", 30, 1, {0, 0x10, 1, 2, 3, 4}},
                    BadCase{"EmptySample", 30, 1, {0, 0x10}},
                    BadCase{"InstrumentOfFiveBytes", 31, 1, {1, 2, 3, 4, 5}},
                    BadCase{"SongOf69Bytes", 32, 0, std::vector<uint8_t>(69, 0)},
                    BadCase{"EffectSetNotAMultipleOfThree", 33, 0, {1, 2, 3, 4}}),
    [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST(SongLoadSources, RomRecordsRunningPastTheImageAreRefused) {
  std::vector<uint8_t> rom = SoundRom();
  Put(rom, 0x70AEA + 6, {0xF8, 0xFF, 0xC8});  // sample 3: $8FFF8, 30 bytes
  Put(rom, 0x8FFF8, {30, 0});
  Put(rom, 0x70AEA + 9, {0x00, 0x10, 0xBF});  // sample 4: bank below $C0
  QvTestSongHost rig(std::move(rom));
  QvAudioSoundData d;
  EXPECT_EQ(QvAudioSampleData(rig.host, 3, &d), 0);
  EXPECT_EQ(QvAudioSampleData(rig.host, 4, &d), 0);
  EXPECT_EQ(QvAudioSongInfo(rig.host, 0x30000, nullptr, nullptr), 0);
}

// A song number near the top of its type must not wrap a table offset back
// into the image (2 x $7FFFFFFF lands just before the attribute table).
TEST(SongLoadSources, HugeSongNumbersReadNothingFromTheRom) {
  QvTestSongHost rig(SoundRom());
  const int32_t songs[] = {0x7FFFFFFF, 0x40000000, 0x10000};
  for (int32_t song : songs) {
    uint8_t first = 0, second = 0, perc[36];
    uint16_t ids[16];
    QvAudioSoundData d;
    EXPECT_EQ(QvAudioSongInfo(rig.host, song, &first, &second), 0) << song;
    EXPECT_EQ(QvAudioSongSamples(rig.host, song, ids), 0) << song;
    EXPECT_EQ(QvAudioSongPercussion(rig.host, song, perc), 0) << song;
    EXPECT_EQ(QvAudioSequenceData(rig.host, song, &d), 0) << song;
  }
}

// ---- Through the host into the sound machine's driver ----

namespace {

// One song of one 9-byte sample whose sequence is a song header (its own
// base $2000, unused tracks $FFFF, track 0 of both sets at $2024) and the
// given number of notes.
QvTestContainer MachineSong(int notes = 12) {
  QvTestContainer c = QvTestSongContainer({QvTestSongRecord({1}, 0, 0x40)});
  QvTestContainerAdd(c, 30, 1, QvTestSoundRecord(0x1000, 9, 0x90));
  QvTestContainerAdd(c, 31, 1, {3, 0, 0x41, 0, 0x81, 0});
  std::vector<uint8_t> seq = {0x00, 0x20, 0xFF, 0xFF};
  for (int set = 0; set < 2; set++) {
    seq.push_back(0x24);
    seq.push_back(0x20);
    for (int t = 1; t < 8; t++) {
      seq.push_back(0xFF);
      seq.push_back(0xFF);
    }
  }
  for (int i = 0; i < notes; i++) seq.push_back(0x2A);
  std::vector<uint8_t> record = {0x00, 0x30};
  record.insert(record.end(), seq.begin(), seq.end());
  record.insert(record.end(), {0x2A, 0x2A, 0x2A});
  QvTestContainerAdd(c, 29, 0, record);
  return c;
}

}  // namespace

TEST(SongLoadMachine, TheDriverReceivesTheSongAndStartsItsTrack) {
  QvTestSongMachine rig(MachineSong());
  ASSERT_EQ(rig.booted, 1);
  rig.wram[0x1E60] = 0x00;
  rig.wram[0x1E61] = 0x30;
  rig.wram[0x1EF2] = 0xF1;
  rig.wram[0x1E05] = 0xE0;
  ASSERT_EQ(rig.Call(QvAudioSongLoad, 0, 0x10), 1);
  const uint8_t* aram = rig.Aram();
  for (int i = 0; i < 9; i++) EXPECT_EQ(aram[0x3000 + i], 0x90 + i) << i;  // the sample at its slot
  EXPECT_EQ(aram[0x1E80], 0x00);  // directory entry 0: start $3000, loop $3003
  EXPECT_EQ(aram[0x1E81], 0x30);
  EXPECT_EQ(aram[0x1E82], 0x03);
  EXPECT_EQ(aram[0x1F40], 0x41);  // instrument table 1
  EXPECT_EQ(aram[0x1FC0], 0x81);  // instrument table 2
  EXPECT_EQ(aram[0x2004], 0x24);  // the sequence's header
  EXPECT_EQ(aram[0x2024], 0x2A);
  EXPECT_EQ(aram[0xF120], 0x11);  // the percussion table
  EXPECT_EQ(aram[0xF143], 0x11 + 35);
  EXPECT_EQ(aram[0x80], 0x00);    // the song in audio RAM
  EXPECT_EQ(aram[0x53] & 1, 1);   // track 0 plays
  const uint16_t start = uint16_t(aram[0x02] | (aram[0x03] << 8));
  for (int f = 0; f < 20; f++) QvAudioRunFrame(rig.host);
  const uint16_t now = uint16_t(aram[0x02] | (aram[0x03] << 8));
  EXPECT_GT(now, start);  // the driver has read its notes
}

// The counter starts at $11 after the command; a 636-byte sequence (213
// units) takes the transfer through $7F -> 0, and the driver goes on taking
// units from 0 up: every byte lands and no unit waits out its whole wait.
TEST(SongLoadMachine, TheTransferCounterWrapsThroughZeroWithoutAStall) {
  QvTestSongMachine rig(MachineSong(600));
  ASSERT_EQ(rig.booted, 1);
  rig.wram[0x1E60] = 0x00;
  rig.wram[0x1E61] = 0x30;
  rig.wram[0x1EF2] = 0xF1;
  rig.wram[0x1E05] = 0xE0;
  ASSERT_EQ(rig.Call(QvAudioSongLoad, 0, 0x10), 1);
  const QvAudioLoadCounters* n = QvAudioLoadCountersGet();
  EXPECT_GT(n->units, 0x80 - 0x11);  // the counter went round
  EXPECT_EQ(n->polls[64], 0);
  const uint8_t* aram = rig.Aram();
  EXPECT_EQ(aram[0x2004], 0x24);
  for (int i = 0; i < 600; i++) ASSERT_EQ(aram[0x2024 + i], 0x2A) << i;
  EXPECT_EQ(aram[0xF120], 0x11);  // the percussion table after the wrap
  EXPECT_EQ(aram[0xF143], 0x11 + 35);
  EXPECT_EQ(aram[0x53] & 1, 1);
}

// Command $70 sends the effect set with the counter at $7F for its block, so
// the set's first unit is counter 0 and the first unit after the header: both
// carry data that must land at $2F00.
TEST(SongLoadMachine, TheStereoCommandsEffectSetLandsFromItsFirstUnit) {
  QvTestContainer c = MachineSong();
  std::vector<uint8_t> set;
  for (int i = 0; i < 12; i++) set.push_back(uint8_t(0xC0 + i));
  QvTestContainerAdd(c, 33, 0, std::vector<uint8_t>(12, 0x55));
  QvTestContainerAdd(c, 33, 1, set);
  QvTestSongMachine rig(c);
  ASSERT_EQ(rig.booted, 1);
  rig.wram[0x1E00] = 0x70;
  rig.wram[0x1E01] = 1;  // stereo: effect set 1
  auto stereo = [](QvAudioHost* h, uint8_t* w, int32_t, uint8_t) { return QvAudioStereoCommand(h, w); };
  ASSERT_EQ(rig.Call(stereo, 0, 0x70), 1);
  const uint8_t* aram = rig.Aram();
  for (int i = 0; i < 12; i++) EXPECT_EQ(aram[0x2F00 + i], 0xC0 + i) << i;
  EXPECT_EQ(QvAudioLoadCountersGet()->polls[64], 0);
  EXPECT_EQ(rig.Byte(0x7E1E84), 0xE0);
  EXPECT_EQ(rig.Byte(0x7E1E11), 1);
}

// The move of command $07: its header carries the first source, and the
// destination comes with the first unit after it. Slot 0 (id 5) is no longer
// listed, so id 7 moves down from $3009 to $3000 and sample 1 follows it.
TEST(SongLoadMachine, TheDefragsFirstMoveTakesItsDestinationFromTheFirstUnit) {
  QvTestContainer c = QvTestSongContainer({QvTestSongRecord({7, 1}, 0, 0x40)});
  QvTestContainerAdd(c, 30, 1, QvTestSoundRecord(0x1000, 9, 0x90));
  QvTestSongMachine rig(c);
  ASSERT_EQ(rig.booted, 1);
  const uint16_t slots[3][3] = {{5, 9, 0x3000}, {7, 6, 0x3009}, {0, 0, 0x300F}};
  for (int s = 0; s < 3; s++) {
    for (int k = 0; k < 3; k++) {
      rig.wram[0x1E20 + 0x20 * k + 2 * s] = uint8_t(slots[s][k]);
      rig.wram[0x1E21 + 0x20 * k + 2 * s] = uint8_t(slots[s][k] >> 8);
    }
  }
  rig.wram[0x1EF2] = 0xF1;
  rig.wram[0x1E05] = 0xE0;
  uint8_t* aram = rig.Aram();
  for (int i = 0; i < 6; i++) aram[0x3009 + i] = uint8_t(0x70 + i);
  ASSERT_EQ(rig.Call(QvAudioSongLoad, 0, 0x10), 1);
  for (int i = 0; i < 6; i++) EXPECT_EQ(aram[0x3000 + i], 0x70 + i) << i;  // moved down
  for (int i = 0; i < 9; i++) EXPECT_EQ(aram[0x3006 + i], 0x90 + i) << i;  // behind it
  EXPECT_EQ(QvAudioLoadCountersGet()->defragBytes, 6);
  EXPECT_EQ(QvAudioLoadCountersGet()->polls[64], 0);
  EXPECT_EQ(rig.Byte(0x7E1E20), 7);
  EXPECT_EQ(rig.Byte(0x7E1E22), 1);
  EXPECT_EQ(rig.Byte(0x7E1E64) | (rig.Byte(0x7E1E65) << 8), 0x300F);
}

TEST(SongLoadMachine, TheDriverAnswersASongItHoldsAsBusyAndTheLoadStops) {
  QvTestSongMachine rig(MachineSong());
  ASSERT_EQ(rig.booted, 1);
  rig.Aram()[0x80] = 0x00;  // song 0 is in the sound RAM already
  rig.wram[0x1E05] = 0xE0;
  EXPECT_EQ(rig.Call(QvAudioSongLoad, 0, 0x10), 0);
  EXPECT_EQ(rig.Byte(0x7E1E00), 0);
  EXPECT_EQ(rig.Byte(0x7E1E05), 0xE0);
  EXPECT_EQ(rig.Byte(0x7E1E84), 0x11);
  EXPECT_EQ(QvAudioLoadCountersGet()->blocks, 0);
  // The driver took the counter as the CPU's answer and went back to its
  // main loop: the next frames leave the ports to its status report.
  for (int f = 0; f < 3; f++) QvAudioRunFrame(rig.host);
  uint8_t out[4];
  QvAudioReadPorts(rig.host, nullptr, out);
  EXPECT_EQ(out[0], 0);
}

// The driver's idle passes made at once end exactly where the same song run
// pass by pass (a step hook watches every instruction) ends: the same events
// on the same cycles, the same clock, timers, sound RAM and samples.
struct MachineEvent {
  int kind;
  uint8_t reg, value;
  uint64_t cycle;
  bool operator==(const MachineEvent&) const = default;
};

void RecordEvent(void* ctx, int kind, uint8_t reg, uint8_t value, uint64_t cycle) {
  static_cast<std::vector<MachineEvent>*>(ctx)->push_back({kind, reg, value, cycle});
}

TEST(SongLoadMachine, IdlePassesMadeAtOnceEndAsTheSamePassesRunOneByOne) {
  QvTestSongMachine once(MachineSong(40)), byOne(MachineSong(40));
  std::vector<MachineEvent> onceEvents, byOneEvents;
  for (QvTestSongMachine* rig : {&once, &byOne}) {
    ASSERT_EQ(rig->booted, 1);
    rig->wram[0x1E60] = 0x00;
    rig->wram[0x1E61] = 0x30;
    rig->wram[0x1EF2] = 0xF1;
    rig->wram[0x1E05] = 0xE0;
    ASSERT_EQ(rig->Call(QvAudioSongLoad, 0, 0x10), 1);
    QvSoundMachineSetSampleSink(rig->host->machine, nullptr, nullptr);
  }
  QvSoundMachine* a = once.host->machine;
  QvSoundMachine* b = byOne.host->machine;
  ASSERT_EQ(a->cycles, b->cycles);
  QvSoundMachineSetEventSink(a, RecordEvent, &onceEvents);
  QvSoundMachineSetEventSink(b, RecordEvent, &byOneEvents);
  QvSoundMachineSetStepHook(b, [](void*, uint16_t, uint64_t) {}, nullptr);
  for (int f = 0; f < 300; f++) {
    // Runs of uneven lengths, so that budgets fall inside passes too.
    const int64_t n = 17088 + (f % 7) * 333;
    QvSoundMachineRun(a, n);
    QvSoundMachineRun(b, n);
    ASSERT_EQ(a->cycles, b->cycles) << "run " << f;
  }
  EXPECT_EQ(onceEvents.size(), byOneEvents.size());
  EXPECT_TRUE(onceEvents == byOneEvents);
  EXPECT_EQ(memcmp(a->timers, b->timers, sizeof a->timers), 0);
  EXPECT_EQ(memcmp(a->ram, b->ram, sizeof a->ram), 0);
  EXPECT_EQ(a->samplesMade, b->samplesMade);
  EXPECT_EQ(memcmp(a->ring, b->ring, sizeof a->ring), 0);
  EXPECT_EQ(a->accessCycle, b->accessCycle);
  EXPECT_EQ(a->instrStart, b->instrStart);
  EXPECT_EQ(a->pc, b->pc);
}
