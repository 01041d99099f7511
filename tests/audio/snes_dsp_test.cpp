#include "audio/snes_dsp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/snes_apu.h"
#include "audio/state_buf.h"
#include "oracle/snes.h"
#include "support/dsp_fixture.h"
#include "support/temp_files.h"

namespace {

constexpr uint16_t kBlock = 0x1000;
constexpr uint8_t kDirPage = 0x02;

// Voice 0 plays the block at kBlock (its own loop) with attack rate 31.
void PlaceLoopingVoice0(QvTestDspRig& rig, uint8_t header, uint16_t pitch) {
  const int8_t sevens[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  QvTestBrrBlock(rig.Ram(), kBlock, header, sevens);
  QvTestDspDirEntry(rig.Ram(), kDirPage, 0, kBlock, kBlock);
  rig.Write(QvTestDspUnmute());
  rig.Write({{0x5D, kDirPage},
             {0x00, 127},
             {0x01, 127},
             {0x02, uint8_t(pitch)},
             {0x03, uint8_t(pitch >> 8)},
             {0x04, 0},
             {0x05, 0x8F},
             {0x06, 0xE0}});
}

// Voice 0 as a steady source: noise (rate 0 keeps it at $4000, so x = -32768)
// at direct gain $7F0, volume 127, echo on. From its second sample its output
// is -32512 and its mix share -32258 on each side. (A reset leaves every
// voice on ADSR with rate 0, so GAIN is chosen by writing ADSR1.)
void PlaceNoiseVoice0(QvTestDspRig& rig) {
  rig.Write({{0x3D, 0x01}, {0x05, 0x00}, {0x07, 0x7F}, {0x00, 127}, {0x01, 127}, {0x4D, 0x01}});
}

TEST(SnesDsp, ResetHoldsTheChipSilentWithEndFlagsSet) {
  QvTestDspRig rig;
  EXPECT_EQ(QvSnesDspRead(rig.ref, 0x7C), 0xFF);
  EXPECT_EQ(rig.ref->even, 1);
  EXPECT_EQ(rig.ref->mute, 1);
  EXPECT_EQ(rig.ref->reset, 1);
  EXPECT_EQ(rig.ref->noise, 0x4000);
  EXPECT_EQ(rig.ref->counter, 0);
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(rig.ref->counter, 30719);  // 0 reloads, then counts down
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(rig.ref->counter, 30718);
}

TEST(SnesDsp, KeyOnCountsFiveSamplesOfStartDelayThenAttacksAtRate31) {
  QvTestDspRig rig;
  PlaceLoopingVoice0(rig, QvTestBrrHeader(12, 0, true, true), 0x1000);
  rig.Write(0x4C, 0x01);
  QvSnesDspVoice& v = rig.ref->voices[0];
  QvSnesDspStep(rig.ref);  // even: the key-on is taken
  EXPECT_EQ(v.startDelay, 5);
  EXPECT_EQ(v.keyOn, 0);
  EXPECT_EQ(QvSnesDspRead(rig.ref, 0x7C), 0xFF);
  QvSnesDspStep(rig.ref);  // the block address is loaded, ENDX bit 0 cleared
  EXPECT_EQ(v.blockAddress, kBlock);
  EXPECT_EQ(v.blockOffset, 1);
  EXPECT_EQ(QvSnesDspRead(rig.ref, 0x7C), 0xFE);
  const uint8_t ringOffsets[3] = {4, 8, 0};
  const uint8_t blockOffsets[3] = {3, 5, 7};
  for (int i = 0; i < 3; i++) {  // three decodes
    QvSnesDspStep(rig.ref);
    EXPECT_EQ(v.ringOffset, ringOffsets[i]) << i;
    EXPECT_EQ(v.blockOffset, blockOffsets[i]) << i;
    EXPECT_EQ(v.envelope, 0);
    EXPECT_EQ(rig.ref->outputL, 0);
  }
  for (int i = 0; i < 12; i++) EXPECT_EQ(v.decodeRing[i], 28672) << i;  // (7 << 12) >> 1, doubled
  QvSnesDspStep(rig.ref);  // the delay ends: attack from 0 adds 1,024
  EXPECT_EQ(v.startDelay, 0);
  EXPECT_EQ(v.envelope, 1024);
  EXPECT_EQ(rig.ref->outputL, 0);
  QvSnesDspStep(rig.ref);  // 2,048 clamps to $7FF and the attack turns to decay
  EXPECT_EQ(v.envelope, 0x7FF);
  EXPECT_EQ(v.envState, 1);
  // x = 28686 from the taps 370, 1305, 374, 0; y = (x * 1024) >> 11 = 14342;
  // voice volume 127 gives 14229, main volume 127 gives 14117.
  EXPECT_EQ(v.output, 14342);
  EXPECT_EQ(rig.ref->outputL, 14117);
  EXPECT_EQ(rig.ref->outputR, 14117);
  EXPECT_EQ(QvSnesDspRead(rig.ref, 0x08), 0x7F);  // ENVX: $7FF >> 4
  EXPECT_EQ(QvSnesDspRead(rig.ref, 0x09), 14342 >> 8);
}

TEST(SnesDsp, AKeyOffIsTakenOnAnEvenSampleAndReleasesByEightASample) {
  QvTestDspRig rig;
  PlaceLoopingVoice0(rig, QvTestBrrHeader(12, 0, true, true), 0x1000);
  rig.Write(0x4C, 0x01);
  for (int i = 0; i < 7; i++) QvSnesDspStep(rig.ref);
  QvSnesDspVoice& v = rig.ref->voices[0];
  ASSERT_EQ(v.envelope, 0x7FF);
  rig.Write(0x5C, 0x01);
  // Sample 7 is odd: the decay step's value ($7F7) is at sustain level 7, so
  // the state moves on, but rate 16 is not due and the envelope stays.
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(v.envState, 2);
  EXPECT_EQ(v.envelope, 0x7FF);
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(v.envState, 3);
  EXPECT_EQ(v.envelope, 0x7F7);
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(v.envelope, 0x7EF);
}

TEST(SnesDsp, AKeyOnWrittenOnAnOddSampleWaitsForTheNextEvenOne) {
  QvTestDspRig rig;
  PlaceLoopingVoice0(rig, QvTestBrrHeader(12, 0, true, true), 0x1000);
  QvSnesDspStep(rig.ref);  // even now clear
  rig.Write(0x4C, 0x01);
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(rig.ref->voices[0].startDelay, 0);
  EXPECT_EQ(rig.ref->voices[0].keyOn, 1);
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(rig.ref->voices[0].startDelay, 5);
}

TEST(SnesDsp, AZeroKonBitWithdrawsAKeyOnNotYetTaken) {
  QvTestDspRig rig;
  PlaceLoopingVoice0(rig, QvTestBrrHeader(12, 0, true, true), 0x1000);
  QvSnesDspStep(rig.ref);
  rig.Write(0x4C, 0x01);
  rig.Write(0x4C, 0x00);
  QvSnesDspStep(rig.ref);
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(rig.ref->voices[0].startDelay, 0);
}

TEST(SnesDsp, EndWithoutLoopSilencesTheVoiceAndSetsEndxOnItsLastPair) {
  QvTestDspRig rig;
  PlaceLoopingVoice0(rig, QvTestBrrHeader(12, 0, false, true), 0x3FFF);
  rig.Write(0x4C, 0x01);
  QvSnesDspVoice& v = rig.ref->voices[0];
  for (int i = 0; i < 8; i++) {
    QvSnesDspStep(rig.ref);
    EXPECT_EQ(v.envelope, 0) << i;
    if (i >= 2) {
      EXPECT_EQ(v.envState, 3) << i;
    }
    EXPECT_EQ(QvSnesDspRead(rig.ref, 0x7C) & 1, i == 0 ? 1 : 0) << i;
  }
  // Samples 2-4 decode pairs 1, 3, 5; the pitch counter reaches $4000 again
  // on sample 8, which decodes pair 7 and takes the end.
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(QvSnesDspRead(rig.ref, 0x7C) & 1, 1);
  EXPECT_EQ(v.envelope, 0);
  EXPECT_EQ(rig.ref->outputL, 0);
}

TEST(SnesDsp, WritingEndxStoresZeroWhateverTheValue) {
  for (uint8_t value : {uint8_t(0xFF), uint8_t(0x5A), uint8_t(0x00)}) {
    QvTestDspRig rig;
    QvSnesDspWrite(rig.ref, 0x7C, value);
    EXPECT_EQ(QvSnesDspRead(rig.ref, 0x7C), 0) << int(value);
  }
}

struct EnvelopeCase {
  const char* name;
  uint8_t gainInUse, directGain, gainMode, envState;
  uint8_t rate;  // for the state's slot (ADSR) or the gain slot
  uint16_t envelope, unclamped;
  uint8_t sustainLevel;
  uint16_t wantEnvelope, wantUnclamped;
  uint8_t wantState;
};

class SnesDspEnvelope : public ::testing::TestWithParam<EnvelopeCase> {};

// One sample from a reset (counter 0, so every rate but 0 is due) with the
// voice's envelope fields set by hand.
TEST_P(SnesDspEnvelope, OneSampleGivesTheExpectedEnvelope) {
  const EnvelopeCase& c = GetParam();
  QvTestDspRig rig;
  rig.Write(QvTestDspUnmute());
  QvSnesDspVoice& v = rig.ref->voices[0];
  v.gainInUse = c.gainInUse;
  v.directGain = c.directGain;
  v.gainMode = c.gainMode;
  v.envState = c.envState;
  v.rates[c.gainInUse ? 3 : (c.envState < 3 ? c.envState : 0)] = c.rate;
  v.envelope = c.envelope;
  v.unclampedEnvelope = c.unclamped;
  v.sustainLevel = v.gainSustainLevel = c.sustainLevel;
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(v.envelope, c.wantEnvelope);
  EXPECT_EQ(v.unclampedEnvelope, c.wantUnclamped);
  EXPECT_EQ(v.envState, c.wantState);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnesDspEnvelope,
    ::testing::Values(
        EnvelopeCase{"ReleaseBelowZeroClampsToZero", 0, 0, 0, 3, 0, 4, 4, 0, 0, 0xFFFC, 3},
        EnvelopeCase{"LinearDecreaseBelowZeroClampsToZero", 1, 0, 0, 2, 31, 16, 16, 0, 0, 0xFFF0, 2},
        EnvelopeCase{"BentIncreaseBelow600AddsThirtyTwo", 1, 0, 3, 2, 31, 0x5F0, 0x5FF, 0, 0x610, 0x610, 2},
        EnvelopeCase{"BentIncreaseAt600AddsEight", 1, 0, 3, 2, 31, 0x600, 0x600, 0, 0x608, 0x608, 2},
        EnvelopeCase{"LinearIncreaseClampsAndEndsTheAttack", 1, 0, 2, 0, 31, 0x7F0, 0x7F0, 0, 0x7FF, 0x810, 1},
        EnvelopeCase{"ExponentialDecrease", 1, 0, 1, 2, 31, 0x400, 0x400, 0, 0x3FC, 0x3FC, 2},
        EnvelopeCase{"RateZeroNeverFires", 1, 0, 2, 2, 0, 0x100, 0x100, 0, 0x100, 0x120, 2},
        EnvelopeCase{"AdsrAttackRateZeroStays", 0, 0, 0, 0, 0, 0x100, 0x100, 0, 0x100, 0x120, 0},
        EnvelopeCase{"DirectGainSetsTheValue", 1, 1, 0, 2, 0, 0x100, 0x100, 0, 0, 0, 2},
        EnvelopeCase{"DecayReachingTheSustainLevelTurnsToSustain", 0, 0, 0, 1, 31, 0x500, 0x500, 4, 0x4FB, 0x4FB,
                     2}),
    [](const ::testing::TestParamInfo<EnvelopeCase>& i) { return std::string(i.param.name); });

struct BrrCase {
  const char* name;
  int shift, filter;
  int8_t nibbles[4];
  int16_t older2, old2;  // the two samples before, as stored (doubled)
  int16_t want[4];
};

class SnesDspBrr : public ::testing::TestWithParam<BrrCase> {};

// Hand-computed: filter 0 shift 4 is n x 8; filter 1 from old 100 is
// 100 - 7 = 93, 93 - 6 = 87 ...; filter 2 from old 100, older 50 is
// 200 - 10 - 50 + 3 = 143 ...; filter 3 is 200 - 21 - 50 + 9 = 138 ...;
// shift 13 and above keep only the sign (-4,096); a sum past 32,767 clamps
// and doubling it wraps to -2.
TEST_P(SnesDspBrr, DecodesTheFirstFourSamples) {
  const BrrCase& c = GetParam();
  QvTestDspRig rig;
  int8_t nibbles[16] = {};
  memcpy(nibbles, c.nibbles, 4);
  QvTestBrrBlock(rig.Ram(), kBlock, QvTestBrrHeader(c.shift, c.filter, true, true), nibbles);
  QvTestDspDirEntry(rig.Ram(), kDirPage, 0, kBlock, kBlock);
  rig.Write(QvTestDspUnmute());
  rig.Write(0x5D, kDirPage);
  rig.Write(0x4C, 0x01);
  QvSnesDspStep(rig.ref);
  QvSnesDspStep(rig.ref);
  QvSnesDspVoice& v = rig.ref->voices[0];
  v.decodeRing[10] = c.older2;
  v.decodeRing[11] = c.old2;
  QvSnesDspStep(rig.ref);
  for (int i = 0; i < 4; i++) EXPECT_EQ(v.decodeRing[i], c.want[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnesDspBrr,
    ::testing::Values(BrrCase{"Filter0", 4, 0, {7, -8, 1, -1}, 0, 0, {112, -128, 16, -16}},
                      BrrCase{"Filter1", 0, 1, {0, 0, 0, 0}, 0, 200, {186, 174, 162, 150}},
                      BrrCase{"Filter2", 0, 2, {0, 0, 0, 0}, 100, 200, {286, 356, 408, 442}},
                      BrrCase{"Filter3", 0, 3, {0, 0, 0, 0}, 100, 200, {276, 330, 366, 386}},
                      BrrCase{"Shift13KeepsOnlyTheSign", 13, 0, {7, -8, -1, 0}, 0, 0, {0, -8192, -8192, 0}},
                      BrrCase{"Shift15KeepsOnlyTheSign", 15, 1, {-1, 0, 0, 0}, 0, 0, {-8192, -7680, -7200, -6750}},
                      BrrCase{"Shift12Negative", 12, 0, {-8, 7, 0, 0}, 0, 0, {-32768, 28672, 0, 0}},
                      BrrCase{"OverflowClampsThenDoublingWraps", 12, 2, {7, 0, 0, 0}, 0, 32766, {-2, -30724, 6968, -23452}}),
    [](const ::testing::TestParamInfo<BrrCase>& i) { return std::string(i.param.name); });

TEST(SnesDsp, EchoDelayZeroUsesAFourByteBufferAtEsa) {
  QvTestDspRig rig;
  rig.Write(QvTestDspUnmute(0x00));  // echo writes on
  rig.Write({{0x6D, 0x40}, {0x7D, 0x00}});
  PlaceNoiseVoice0(rig);
  rig.Write(0x01, 64);  // the right side's share: (64 x -32512) >> 7 = -16256
  for (int i = 0; i < 4; i++) {
    QvSnesDspStep(rig.ref);
    EXPECT_EQ(rig.ref->echoPosition, 0) << i;
  }
  // The echo inputs -32258 and -16256 (no FIR, no feedback) are $81FE, $C080.
  const uint8_t want[8] = {0xFE, 0x81, 0x80, 0xC0, 0, 0, 0, 0};
  for (int i = 0; i < 8; i++) EXPECT_EQ(rig.Ram()[0x4000 + i], want[i]) << i;
  EXPECT_EQ(rig.Ram()[0x3FFF], 0);
}

TEST(SnesDsp, ANewEchoDelayTakesEffectOnlyWhenThePositionReturnsToZero) {
  QvTestDspRig rig;
  rig.Write(QvTestDspUnmute());
  rig.Write({{0x6D, 0x40}, {0x7D, 0x01}});  // 512 bytes of delay: a 2,048-byte buffer
  for (int i = 0; i < 10; i++) QvSnesDspStep(rig.ref);
  EXPECT_EQ(rig.ref->echoLength, 2048);
  EXPECT_EQ(rig.ref->echoPosition, 40);
  rig.Write(0x7D, 0x00);
  for (int i = 10; i < 511; i++) QvSnesDspStep(rig.ref);
  EXPECT_EQ(rig.ref->echoLength, 2048);
  EXPECT_EQ(rig.ref->echoPosition, 2044);
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(rig.ref->echoPosition, 0);
  QvSnesDspStep(rig.ref);  // at position 0 the new length (0) is taken
  EXPECT_EQ(rig.ref->echoLength, 0);
  EXPECT_EQ(rig.ref->echoPosition, 0);
}

TEST(SnesDsp, MuteZeroesTheRingButTheEchoBufferIsStillWritten) {
  QvTestDspRig rig;
  rig.Write(QvTestDspUnmute(0x40));  // mute, echo writes on
  rig.Write({{0x6D, 0x40}, {0x7D, 0x00}});
  PlaceNoiseVoice0(rig);
  for (int i = 0; i < 3; i++) QvSnesDspStep(rig.ref);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(rig.ref->ring[i][0], 0);
    EXPECT_EQ(rig.ref->ring[i][1], 0);
  }
  EXPECT_EQ(rig.ref->echoInputL, -32258);
  EXPECT_EQ(rig.Ram()[0x4000], 0xFE);
  EXPECT_EQ(rig.Ram()[0x4001], 0x81);
}

TEST(SnesDsp, AnAudibleVoiceReachesTheRingAndTheSampleHook) {
  static std::vector<int16_t> heard;
  static QvSnesDsp* heardFrom = nullptr;
  heard.clear();
  QvSnesApuHooksTestReset();
  QvSnesApuHooksGet()->sample = [](QvSnesDsp* dsp, int16_t l, int16_t r) {
    heardFrom = dsp;
    heard.push_back(l);
    heard.push_back(r);
  };
  QvTestDspRig rig;
  rig.Write(QvTestDspUnmute());
  PlaceNoiseVoice0(rig);
  for (int i = 0; i < 3; i++) QvSnesDspStep(rig.ref);
  // -32258 through main volume 127: -32006.
  EXPECT_EQ(heard, (std::vector<int16_t>{0, 0, -32006, -32006, -32006, -32006}));
  EXPECT_EQ(heardFrom, rig.ref);
  EXPECT_EQ(rig.ref->ring[1][0], -32006);
  EXPECT_EQ(rig.ref->ringPosition, 3);
  QvSnesApuHooksTestReset();
}

struct MaskCase {
  const char* value;  // null: unset
  int16_t wantOutput;
};

class SnesDspVoiceMask : public ::testing::TestWithParam<MaskCase> {};

// Voice 0 is the noise source; voice 1 follows it by pitch modulation. A
// masked voice 0 is still stepped: ENVX, OUTX and voice 1's pitch move.
TEST_P(SnesDspVoiceMask, MasksOnlyTheMix) {
  QvTestEnv env("QV_DSP_VOICEMASK", GetParam().value);
  QvSnesDspTestReset();
  QvTestDspRig rig;
  rig.Write(QvTestDspUnmute());
  PlaceNoiseVoice0(rig);
  rig.Write({{0x12, 0x00}, {0x13, 0x10}, {0x2D, 0x02}});  // voice 1: pitch $1000, modulated
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(rig.ref->voices[1].pitchCounter, 0x1000);  // voice 0's output was 0
  QvSnesDspStep(rig.ref);
  // p = $1000 + ((-32512 >> 5) x $1000) >> 10 = 4096 - 4064 = 32.
  EXPECT_EQ(rig.ref->voices[1].pitchCounter, 0x1020);
  EXPECT_EQ(QvSnesDspRead(rig.ref, 0x08), 0x7F);
  EXPECT_EQ(QvSnesDspRead(rig.ref, 0x09), 0x81);
  EXPECT_EQ(rig.ref->outputL, GetParam().wantOutput);
  QvSnesDspTestReset();
}

INSTANTIATE_TEST_SUITE_P(Cases, SnesDspVoiceMask,
                         ::testing::Values(MaskCase{nullptr, -32006}, MaskCase{"FE", 0}, MaskCase{"fe", 0},
                                           MaskCase{"1", -32006}, MaskCase{"-2", -32006},
                                           MaskCase{"", -32006}));

TEST(SnesDsp, KeyOnTraceNamesTheSampleCountAndEachVoiceSource) {
  QvTestEnv env("QV_DSP_KONTRACE", "1");
  QvSnesDspTestReset();
  QvTestNotes notes;
  QvTestDspRig rig;
  rig.Write(0x14, 0x2A);
  rig.Write(0x74, 0x07);
  for (int i = 0; i < 1070; i++) QvSnesDspStep(rig.ref);
  QvSnesDspWrite(rig.ref, 0x4C, 0x82);
  QvSnesDspWrite(rig.ref, 0x4C, 0x00);  // a zero write is not traced
  QvSnesDspWrite(rig.ref, 0x5C, 0x82);
  EXPECT_EQ(notes.text, "dspkon s=1070 f=2 val=82 v1:srcn=2A v7:srcn=07\n");
  QvSnesDspTestReset();
}

TEST(SnesDsp, NoKeyOnTraceWithoutTheSwitch) {
  QvTestEnv env("QV_DSP_KONTRACE", nullptr);
  QvSnesDspTestReset();
  QvTestNotes notes;
  QvTestDspRig rig;
  QvSnesDspWrite(rig.ref, 0x4C, 0xFF);
  EXPECT_EQ(notes.text, "");
}

TEST(SnesDsp, RawPcmAppendsEachFrameLittleEndian) {
  QvTestDir dir;
  std::string path = dir.File("pcm.raw");
  QvTestEnv env("QV_DSP_RAWPCM", path.c_str());
  QvSnesDspTestReset();
  QvSnesDspRawPcm(0x1234, -2);
  QvSnesDspRawPcm(1, 0);
  QvSnesDspTestReset();  // closes the file
  EXPECT_EQ(QvTestReadFile(path), (std::vector<uint8_t>{0x34, 0x12, 0xFE, 0xFF, 0x01, 0x00, 0x00, 0x00}));
}

// Plain samples take a short path once the switches are looked up; a hook
// installed later is still called, and a file switched on (with the test
// reset) still takes the samples of a module's unwatched run.
TEST(SnesDsp, AHookOrRawPcmTurnedOnAfterPlainSamplesIsStillServed) {
  static int hookCalls = 0;
  hookCalls = 0;
  QvTestDir dir;
  std::string path = dir.File("pcm.raw");
  QvSnesApuHooksTestReset();
  {
    QvTestEnv off("QV_DSP_RAWPCM", nullptr);
    QvSnesDspTestReset();
    QvTestDspRig rig;
    rig.Write(QvTestDspUnmute());
    PlaceNoiseVoice0(rig);
    for (int i = 0; i < 3; i++) QvSnesDspStep(rig.ref);
    QvSnesApuHooksGet()->sample = [](QvSnesDsp*, int16_t, int16_t) { hookCalls++; };
    QvSnesDspStep(rig.ref);
    QvSnesDspStep(rig.ref);
    EXPECT_EQ(hookCalls, 2);
    QvSnesApuHooksTestReset();
  }
  QvTestEnv on("QV_DSP_RAWPCM", path.c_str());
  QvSnesDspTestReset();
  QvSnesApu* apu = QvSnesApuCreate(nullptr);
  ASSERT_NE(apu, nullptr);
  QvSnesApuReset(apu);
  std::vector<QvTestDspWrite> writes = QvTestDspUnmute();
  writes.insert(writes.end(), {{0x3D, 0x01}, {0x05, 0x00}, {0x07, 0x7F}, {0x00, 127}, {0x01, 127}, {0x4D, 0x01}});
  for (const QvTestDspWrite& w : writes) QvSnesDspWrite(apu->dsp, w.reg, w.value);
  QvSnesApuRun(apu, 96);  // the boot program; a sample every 32 cycles from cycle 0
  const uint32_t samples = (apu->cycles + 31) / 32;
  QvSnesApuFree(apu);
  QvSnesDspTestReset();  // closes the file
  std::vector<uint8_t> want{0, 0, 0, 0};
  for (uint32_t i = 1; i < samples; i++) want.insert(want.end(), {0xFA, 0x82, 0xFA, 0x82});  // -32006
  EXPECT_GE(samples, 3u);
  EXPECT_EQ(QvTestReadFile(path), want);
  EXPECT_EQ(hookCalls, 2);
}

class SnesDspSamples : public ::testing::Test {
 protected:
  QvTestDspRig rig;
  QvSnes console{};
  void FillRing(uint16_t position) {
    for (int i = 0; i < 1024; i++) {
      rig.ref->ring[i][0] = int16_t(i);
      rig.ref->ring[i][1] = int16_t(-i);
    }
    rig.ref->ringPosition = position;
    rig.apu->owner = &console;
  }
};

TEST_F(SnesDspSamples, AFrameOf534CopiesTheLast534Samples) {
  FillRing(1000);
  std::vector<int16_t> out(2 * 534);
  QvSnesDspSamples(rig.ref, out.data(), 534);
  for (int i = 0; i < 534; i++) {
    ASSERT_EQ(out[2 * i], 466 + i) << i;
    ASSERT_EQ(out[2 * i + 1], -(466 + i)) << i;
  }
}

TEST_F(SnesDspSamples, EightHundredFramesRepeatByNearestPosition) {
  FillRing(1000);
  std::vector<int16_t> out(2 * 800);
  QvSnesDspSamples(rig.ref, out.data(), 800);
  // step = 534 / 800 = 0.6675: 466, 466.67, 467.34, 468.0, 468.67 ...
  const int16_t firstFive[5] = {466, 466, 467, 468, 468};
  for (int i = 0; i < 5; i++) EXPECT_EQ(out[2 * i], firstFive[i]) << i;
  EXPECT_EQ(out[2 * 799], 999);
  int repeats = 0;
  for (int i = 1; i < 800; i++) {
    int d = out[2 * i] - out[2 * (i - 1)];
    ASSERT_TRUE(d == 0 || d == 1) << i;
    repeats += d == 0;
  }
  EXPECT_EQ(repeats, 800 - 534);
}

TEST_F(SnesDspSamples, TheRingWrapsBelowPositionZero) {
  FillRing(0);
  std::vector<int16_t> out(2 * 534);
  QvSnesDspSamples(rig.ref, out.data(), 534);
  EXPECT_EQ(out[0], 490);
  EXPECT_EQ(out[2 * 533], 1023);
}

TEST_F(SnesDspSamples, ThePalFrameIs641Samples) {
  FillRing(1000);
  console.regionPal = 1;
  std::vector<int16_t> out(2 * 641);
  QvSnesDspSamples(rig.ref, out.data(), 641);
  EXPECT_EQ(out[0], 1000 - 641);
  EXPECT_EQ(out[2 * 640], 999);
}

TEST_F(SnesDspSamples, NoOwnerCountsAsNtsc) {
  FillRing(1000);
  rig.apu->owner = nullptr;
  std::vector<int16_t> out(2 * 534);
  QvSnesDspSamples(rig.ref, out.data(), 534);
  EXPECT_EQ(out[0], 466);
}

TEST(SnesDsp, RegisterWritesSetTheirFields) {
  QvTestDspRig rig;
  QvSnesDsp* d = rig.ref;
  QvSnesDspWrite(d, 0x32, 0xCD);
  QvSnesDspWrite(d, 0x33, 0xFF);  // only 6 bits of P(H)
  EXPECT_EQ(d->voices[3].pitch, 0x3FCD);
  QvSnesDspWrite(d, 0x35, 0x7A);
  EXPECT_EQ(d->voices[3].rates[0], 2 * 0xA + 1);
  EXPECT_EQ(d->voices[3].rates[1], 2 * 7 + 16);
  EXPECT_EQ(d->voices[3].gainInUse, 1);
  QvSnesDspWrite(d, 0x36, 0xB3);
  EXPECT_EQ(d->voices[3].rates[2], 0x13);
  EXPECT_EQ(d->voices[3].sustainLevel, 5);
  QvSnesDspWrite(d, 0x37, 0xC5);
  EXPECT_EQ(d->voices[3].directGain, 0);
  EXPECT_EQ(d->voices[3].gainMode, 2);
  EXPECT_EQ(d->voices[3].rates[3], 5);
  EXPECT_EQ(d->voices[3].gainSustainLevel, 6);
  EXPECT_EQ(d->voices[3].directGainValue, 0x45 * 16);
  QvSnesDspWrite(d, 0x6F, 0x80);
  EXPECT_EQ(d->firCoefficients[6], -128);
  QvSnesDspWrite(d, 0x6C, 0xBF);
  EXPECT_EQ(d->reset, 1);
  EXPECT_EQ(d->mute, 0);
  EXPECT_EQ(d->echoWrites, 0);
  EXPECT_EQ(d->noiseRate, 0x1F);
  QvSnesDspWrite(d, 0x7D, 0xF3);
  EXPECT_EQ(d->echoDelay, 3 * 512);
  QvSnesDspWrite(d, 0x5D, 0x12);
  EXPECT_EQ(d->directory, 0x1200);
  QvSnesDspWrite(d, 0x5C, 0xA5);
  for (int v = 0; v < 8; v++) EXPECT_EQ(d->voices[v].keyOff, (0xA5 >> v) & 1) << v;
  EXPECT_EQ(QvSnesDspRead(d, 0x5C), 0xA5);
  EXPECT_EQ(QvSnesDspRead(d, 0x7D), 0xF3);
}

TEST(SnesDsp, StateSavesLoadsAndSavesTheSame681Bytes) {
  QvTestDspRig rig;
  PlaceLoopingVoice0(rig, QvTestBrrHeader(11, 1, true, true), 0x1234);
  PlaceNoiseVoice0(rig);
  rig.Write({{0x6D, 0x40}, {0x7D, 0x02}, {0x0D, 0x50}, {0x7F, 0x40}, {0x4C, 0x01}, {0x17, 0xDF}});
  for (int i = 0; i < 700; i++) QvSnesDspStep(rig.ref);
  QvStateBuf* save = QvStateBufNew(1, nullptr, 0);
  QvSnesDspState(rig.ref, save);
  ASSERT_EQ(save->position, 681);

  QvTestDspRig other;
  QvStateBuf* load = QvStateBufNew(0, save->bytes, save->position);
  QvSnesDspState(other.ref, load);
  EXPECT_EQ(load->position, 681);
  EXPECT_EQ(other.ref->apu, other.apu);
  EXPECT_EQ(memcmp(other.ref->voices, rig.ref->voices, sizeof rig.ref->voices), 0);
  EXPECT_EQ(memcmp(other.ref->registers, rig.ref->registers, 128), 0);
  QvStateBuf* again = QvStateBufNew(1, nullptr, 0);
  QvSnesDspState(other.ref, again);
  ASSERT_EQ(again->position, 681);
  EXPECT_EQ(memcmp(again->bytes, save->bytes, 681), 0);
  // The layout begins with the four flags, then noise rate and FIR position.
  EXPECT_EQ(save->bytes[0], rig.ref->even);
  EXPECT_EQ(save->bytes[4], rig.ref->noiseRate);
  QvStateBufFree(save);
  QvStateBufFree(load);
  QvStateBufFree(again);
}

}  // namespace

namespace {

struct RateCase {
  int rate;
  uint16_t counter;  // before the sample
  bool due;
};

class SnesDspRate : public ::testing::TestWithParam<RateCase> {};

// A linear increase from 0 moves the envelope only when its rate is due for
// the counter as it stands before the sample's decrement.
TEST_P(SnesDspRate, TheEnvelopeMovesOnlyWhenTheRateIsDue) {
  const RateCase& c = GetParam();
  QvTestDspRig rig;
  rig.Write(QvTestDspUnmute());
  rig.Write({{0x05, 0x00}, {0x07, uint8_t(0xC0 | c.rate)}});
  rig.ref->counter = c.counter;
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(rig.ref->voices[0].envelope, c.due ? 32 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SnesDspRate,
                         ::testing::Values(RateCase{1, 0, true}, RateCase{1, 2048, true}, RateCase{1, 2047, false},
                                           RateCase{2, 496, true}, RateCase{2, 497, false},
                                           RateCase{3, 744, true}, RateCase{3, 1280, false},
                                           RateCase{4, 1024, true}, RateCase{5, 496, true}, RateCase{5, 497, false},
                                           RateCase{30, 2, true}, RateCase{30, 3, false},
                                           RateCase{31, 12345, true}, RateCase{0, 0, false}));

TEST(SnesDspNoise, TheGeneratorShiftsOnceEachTimeItsRateIsDue) {
  const uint16_t from[4] = {0x4000, 0x0001, 0x0003, 0x0002};
  const uint16_t to[4] = {0x2000, 0x4000, 0x0001, 0x4001};
  for (int i = 0; i < 4; i++) {
    QvTestDspRig rig;
    rig.Write(0x6C, 0x3F);  // noise rate 31: every sample
    rig.ref->noise = int16_t(from[i]);
    QvSnesDspStep(rig.ref);
    EXPECT_EQ(uint16_t(rig.ref->noise), to[i]) << i;
  }
}

// Rate 1 fires on counters that are multiples of 2,048; the noise tests the
// counter after the sample's decrement (30,719 on sample 0, 28,672 on sample
// 2,047), where an envelope would test it before (0 on sample 0, 28,672 on
// sample 2,048).
TEST(SnesDspNoise, TheNoiseTestsTheCounterAfterItsDecrement) {
  QvTestDspRig rig;
  rig.Write(0x6C, 0x21);
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(uint16_t(rig.ref->noise), 0x4000);
  for (int i = 1; i < 2047; i++) QvSnesDspStep(rig.ref);
  EXPECT_EQ(uint16_t(rig.ref->noise), 0x4000);
  QvSnesDspStep(rig.ref);
  EXPECT_EQ(uint16_t(rig.ref->noise), 0x2000);
}

}  // namespace

namespace {

struct FirCase {
  int tap;  // the one coefficient set to 64
  int16_t wantL, wantR;
  uint8_t wantWritten[4];
};

class SnesDspFir : public ::testing::TestWithParam<FirCase> {};

// The echo buffer holds 1000 x (i + 1) + 4 on the left and its negative on
// the right for samples 0-7. After eight samples the FIR ring holds them
// halved; C0 weighs the oldest (502), C7 the newest (4002). Echo volume 127
// gives (127 x 502) >> 7 = 498 and (127 x 4002) >> 7 = 3970 (-499 and -3971 on
// the right); feedback 64 writes f / 2 back at the eighth sample's place.
TEST_P(SnesDspFir, OneTapPicksItsSample) {
  const FirCase& c = GetParam();
  QvTestDspRig rig;
  for (int i = 0; i < 8; i++) {
    uint16_t a = uint16_t(0x4000 + 4 * i);
    int16_t l = int16_t(1000 * (i + 1) + 4), r = int16_t(-l);
    rig.Ram()[a] = uint8_t(l);
    rig.Ram()[a + 1] = uint8_t(uint16_t(l) >> 8);
    rig.Ram()[a + 2] = uint8_t(r);
    rig.Ram()[a + 3] = uint8_t(uint16_t(r) >> 8);
  }
  rig.Write(QvTestDspUnmute(0x00));
  rig.Write({{0x6D, 0x40}, {0x7D, 0x01}, {0x2C, 127}, {0x3C, 127}, {0x0D, 64}, {uint8_t(c.tap * 16 + 0x0F), 64}});
  for (int i = 0; i < 8; i++) QvSnesDspStep(rig.ref);
  EXPECT_EQ(rig.ref->outputL, c.wantL);
  EXPECT_EQ(rig.ref->outputR, c.wantR);
  for (int i = 0; i < 4; i++) EXPECT_EQ(rig.Ram()[0x4000 + 28 + i], c.wantWritten[i]) << i;
}

// 251 = $00FB, -251 = $FF05, 2001 = $07D1, -2001 = $F82F, each with bit 0 cleared.
INSTANTIATE_TEST_SUITE_P(Cases, SnesDspFir,
                         ::testing::Values(FirCase{0, 498, -499, {0xFA, 0x00, 0x04, 0xFF}},
                                           FirCase{7, 3970, -3971, {0xD0, 0x07, 0x2E, 0xF8}}));

}  // namespace

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "audio/dsp_steps.h"

namespace {

// The chip's table as published beside the checkout, in ../shared/data/
// (decimal, '#' comment lines); QV_TEST_GAUSS_TABLE names another copy.
TEST(SnesDspGauss, TheTableEqualsThePublishedOneEntryForEntry) {
  const char* env = getenv("QV_TEST_GAUSS_TABLE");  // a test-only override, read here
  std::string path = env && *env ? env : QV_SOURCE_DIR "/../shared/data/sound-gaussian-table.txt";
  std::ifstream in(path);
  if (!in) GTEST_SKIP() << "no published table at " << path;
  std::vector<int> want;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    for (char& ch : line) {
      if (ch == ',') ch = ' ';
    }
    std::istringstream words(line);
    int v;
    while (words >> v) want.push_back(v);
  }
  ASSERT_EQ(want.size(), 512u);
  for (int i = 0; i < 512; i++) EXPECT_EQ(QvDspGaussTable[i], want[i]) << "entry " << i;
}

struct InterpolateCase {
  const char* name;
  uint8_t ringOffset;
  uint16_t pitchCounter;
  int16_t ring[12];
  int16_t want;
};

class SnesDspInterpolate : public ::testing::TestWithParam<InterpolateCase> {};

// Each product is shifted on its own, the first three are summed and cut to
// 16 bits, and only then the fourth is added and the result clamped: three
// near-full taps wrap to a negative sum (a clamp of the whole would give
// 32,766), and three full negative ones wrap to a positive one.
TEST_P(SnesDspInterpolate, SumsThreeTapsCutsThemTo16BitsThenAddsTheFourth) {
  const InterpolateCase& c = GetParam();
  QvSnesDspVoice v{};
  v.ringOffset = c.ringOffset;
  v.pitchCounter = c.pitchCounter;
  memcpy(v.decodeRing, c.ring, sizeof v.decodeRing);
  EXPECT_EQ(QvDspInterpolate(&v), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnesDspInterpolate,
    ::testing::Values(
        InterpolateCase{"ThreeFullTapsWrapNegative",
                        0,
                        0x0000,
                        {32766, 32766, 32766, 32766, 32766, 32766, 32766, 32766, 32766, 32766, 32766, 32766},
                        -32756},
        InterpolateCase{"ThreeFullNegativeTapsWrapPositive",
                        0,
                        0x0000,
                        {-32768, -32768, -32768, -32768, 0, 0, 0, 0, 0, 0, 0, 0},
                        32752},
        InterpolateCase{"TheTapsWrapRoundTheTwelveEntryRing",
                        8,
                        0x7100,
                        {0, 0, 0, 32766, 32766, 32766, -20000, 0, 0, 0, 0, 0},
                        32754},
        InterpolateCase{"EachProductIsShiftedOnItsOwn",
                        4,
                        0x2A50,
                        {-15000, -12269, -9538, -6807, -4076, -1345, 1386, 4117, 6848, 9579, 12310, -14959},
                        5886}),
    [](const ::testing::TestParamInfo<InterpolateCase>& i) { return std::string(i.param.name); });

// Every field at a distinct value, saved, and compared with the layout
// written out byte by byte: a field saved out of its place shows here even
// when a load would put it back.
TEST(SnesDsp, StateBytesFollowTheFixedFieldOrder) {
  QvTestDspRig rig;
  QvSnesDsp* d = rig.ref;
  uint8_t n = 1;
  auto next = [&]() { return n++; };
  d->even = 1, d->mute = 0, d->reset = 1, d->echoWrites = 1;
  d->noiseRate = next(), d->firPosition = next();
  d->mainVolumeL = int8_t(next()), d->mainVolumeR = int8_t(next()), d->echoVolumeL = int8_t(next());
  d->echoVolumeR = int8_t(next()), d->feedback = int8_t(next());
  for (int8_t& c : d->firCoefficients) c = int8_t(next());
  uint16_t w = 0x0101;
  auto word = [&]() { return w = uint16_t(w + 0x0203); };
  d->counter = word(), d->directory = word(), d->echoBuffer = word(), d->echoDelay = word();
  d->echoLength = word(), d->echoPosition = word();
  d->outputL = int16_t(word()), d->outputR = int16_t(word()), d->echoInputL = int16_t(word());
  d->echoInputR = int16_t(word()), d->noise = int16_t(word());
  for (int16_t& r : d->firRingL) r = int16_t(word());
  for (int16_t& r : d->firRingR) r = int16_t(word());
  for (int v = 0; v < 8; v++) {
    QvSnesDspVoice& x = d->voices[v];
    x.pitchMod = 1, x.noise = 0, x.gainInUse = 1, x.directGain = 1, x.keyOn = 0, x.keyOff = 1, x.echo = uint8_t(v & 1);
    x.ringOffset = next(), x.source = next(), x.blockOffset = next(), x.brrHeader = next(), x.startDelay = next();
    for (uint8_t& r : x.rates) r = next();
    x.envState = next(), x.sustainLevel = next(), x.gainSustainLevel = next(), x.gainMode = next();
    x.volumeL = int8_t(next()), x.volumeR = int8_t(next());
    x.pitch = word(), x.pitchCounter = word(), x.blockAddress = word(), x.directGainValue = word();
    x.unclampedEnvelope = word(), x.envelope = word();
    for (int16_t& r : x.decodeRing) r = int16_t(word());
    x.output = int16_t(word());
  }
  for (int i = 0; i < 128; i++) d->registers[i] = uint8_t(0x80 + i);

  std::vector<uint8_t> want;
  auto u8 = [&](int v) { want.push_back(uint8_t(v)); };
  auto u16 = [&](int v) {
    want.push_back(uint8_t(v));
    want.push_back(uint8_t(uint16_t(v) >> 8));
  };
  u8(d->even), u8(d->mute), u8(d->reset), u8(d->echoWrites);
  u8(d->noiseRate), u8(d->firPosition);
  u8(d->mainVolumeL), u8(d->mainVolumeR), u8(d->echoVolumeL), u8(d->echoVolumeR), u8(d->feedback);
  for (int8_t c : d->firCoefficients) u8(c);
  u16(d->counter), u16(d->directory), u16(d->echoBuffer), u16(d->echoDelay), u16(d->echoLength);
  u16(d->echoPosition);
  u16(d->outputL), u16(d->outputR), u16(d->echoInputL), u16(d->echoInputR), u16(d->noise);
  for (int16_t r : d->firRingL) u16(r);
  for (int16_t r : d->firRingR) u16(r);
  for (const QvSnesDspVoice& x : d->voices) {
    u8(x.pitchMod), u8(x.noise), u8(x.gainInUse), u8(x.directGain), u8(x.keyOn), u8(x.keyOff), u8(x.echo);
    u8(x.ringOffset), u8(x.source), u8(x.blockOffset), u8(x.brrHeader), u8(x.startDelay);
    for (uint8_t r : x.rates) u8(r);
    u8(x.envState), u8(x.sustainLevel), u8(x.gainSustainLevel), u8(x.gainMode);
    u8(x.volumeL), u8(x.volumeR);
    u16(x.pitch), u16(x.pitchCounter), u16(x.blockAddress), u16(x.directGainValue), u16(x.unclampedEnvelope);
    u16(x.envelope);
    for (int16_t r : x.decodeRing) u16(r);
    u16(x.output);
  }
  for (uint8_t r : d->registers) u8(r);
  ASSERT_EQ(want.size(), 681u);

  QvStateBuf* save = QvStateBufNew(1, nullptr, 0);
  QvSnesDspState(d, save);
  ASSERT_EQ(save->position, 681);
  EXPECT_EQ(std::vector<uint8_t>(save->bytes, save->bytes + 681), want);
  QvStateBufFree(save);
}

// A state loaded from a damaged file may hold an envelope state past release
// (the record keeps it in a byte). The envelope then behaves as in sustain:
// its rate is the sustain rate (here 0, so it holds), never a byte read past
// the four rates.
TEST(SnesDsp, AnEnvelopeStatePastReleaseActsAsSustain) {
  for (uint8_t state : {uint8_t(4), uint8_t(7), uint8_t(200)}) {
    QvTestDspRig rig;
    rig.Write(QvTestDspUnmute());
    QvSnesDspVoice& v = rig.ref->voices[0];
    v.envState = state;
    v.rates[0] = v.rates[1] = 31;
    v.rates[2] = 0;  // sustain never fires
    v.sustainLevel = v.gainSustainLevel = 31;
    v.envelope = 0x400;
    QvSnesDspStep(rig.ref);  // counter 0: every rate above 0 is due
    EXPECT_EQ(v.envelope, 0x400) << int(state);
    EXPECT_EQ(v.unclampedEnvelope, 0x3FC) << int(state);
    EXPECT_EQ(v.envState, state);
  }
}

}  // namespace
