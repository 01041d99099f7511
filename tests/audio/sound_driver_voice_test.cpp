/*
 * Checks the sound driver's per-voice arithmetic one routine at a time: pitch, volume mix, vibrato
 * steps and key-on registers. A test puts driver variables straight into the rig's sound RAM,
 * calls the routine, then compares its return value, the RAM it leaves or the DSP writes, which
 * the rig logs as lines starting with "D ". The per-voice arrays from $F200 up are indexed by
 * twice the track number, so x = 4 is track 2. Bytes such as $91, $D0 and $D1 hold one bit per
 * voice instead, so index and bit must be changed together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/driver_cost.h"
#include "audio/sound_driver.h"
#include "audio/sound_machine.h"
#include "support/sound_driver_main_rig.h"
#include "support/sound_track_data.h"

namespace {

// The key splits into octave (key / 12) and semitone (key % 12); octave 4 leaves the table pitch
// as it is. Multiplier and tuning are added as bytes before scaling: $F0 + $20 wraps to $10, and
// $1000 raised by $10/256 is $1100.
struct PitchCase {
  uint8_t key, multiplier, tuning, fine;
  uint16_t pitch;
};

// Semitone n's table pitch is $1000 + n x $100.
const PitchCase kPitchCases[] = {
    {48, 0x00, 0x00, 0x00, 0x1000},  // octave 4: the table pitch itself
    {0, 0x00, 0x00, 0x00, 0x0100},   // octave 0: right by 4
    {12, 0x00, 0x00, 0x00, 0x0200},  // octave 1: right by 3
    {72, 0x00, 0x00, 0x00, 0x4000},  // octave 6: left by 2
    {61, 0x00, 0x00, 0x00, 0x2200},  // octave 5, semitone 1
    {50, 0x40, 0x10, 0x00, 0x17A0},  // $50 raises by $50/256: $12 x $50 + $1200
    {50, 0x40, 0x10, 0x80, 0x17A2},  // the fine factor adds (r hi x fine) / 256
    {50, 0xC0, 0x00, 0x00, 0x0D80},  // $C0 lowers to $C0/256
    {48, 0xF0, 0x20, 0x00, 0x1100},  // multiplier + tuning wraps to $10
    {59, 0x00, 0x00, 0x00, 0x1B00},  // octave 4, semitone 11
};

TEST(SndDrvKeyPitch, KeysAcrossOctavesWithTuningGiveTheHandComputedPitch) {
  QvSndMainRig rig;
  QvSndTrackTables(rig.m);
  for (const PitchCase& c : kPitchCases) {
    // One rig serves the whole loop, so all three bytes of the voice are written for each case; a
    // value left from the case before would change the pitch.
    rig.m->ram[0xF380 + 4] = c.multiplier;
    rig.m->ram[0xF381 + 4] = c.fine;
    rig.m->ram[0xF3A0 + 4] = c.tuning;
    EXPECT_EQ(QvSndDrvKeyPitch(rig.m, 4, c.key), c.pitch) << "key " << int(c.key);
  }
}

TEST(SndDrvKeyPitch, EachOctaveShiftRunsItsTwoBlocks) {
  struct Case {
    uint8_t key;
    std::vector<uint16_t> blocks;  // after the routine's head
  };
  // An octave away from 4 costs one pair of blocks. Key 72 is octave 6 and runs the left-shift
  // pair $070E/$0713 twice; key 5 is octave 0 and runs the right-shift pair $0717/$071C four
  // times.
  const Case cases[] = {
      {48, {0x0708}},
      {72, {0x0708, 0x070E, 0x0713, 0x070E, 0x0713}},
      {36, {0x0708, 0x0717, 0x071C}},
      {5, {0x0708, 0x0717, 0x071C, 0x0717, 0x071C, 0x0717, 0x071C, 0x0717, 0x071C}},
  };
  for (const Case& c : cases) {
    QvSndMainRig rig;
    QvSndTrackTables(rig.m);
    QvSndCostTrace trace;
    trace.Attach(rig.m);
    rig.m->pc = 0x1000;
    QvSndDrvKeyPitch(rig.m, 0, c.key);
    // A cost step charges the block being left, not the one being entered. This closing step
    // therefore gets the routine's last block into the trace, and the list starts with $1000, the
    // address set before the call.
    QvSndDrvCostStep(rig.m, 0x1000);
    std::vector<uint16_t> expected = {0x1000, 0x06BD};
    expected.insert(expected.end(), c.blocks.begin(), c.blocks.end());
    EXPECT_EQ(trace.charged, expected) << "key " << int(c.key);
  }
}

struct MixCase {
  const char* name;
  uint8_t x, pan, sweep, volume, tremolo, fade, channel, expression, muted, flags;
  uint8_t left, right;
};

// Full volume ends at 123 because four factors of 255/256 each round down: 127, 126, 125, 124,
// 123. The sound effect skips two of them and ends at 125. In the long row 100 goes through 50 and
// 39 to 19, and the sweep $F0 is -16, so pan $40 becomes 48: right 19 x 48 / 256 = 3. Tremolo $C0
// is -64 and takes half of 100 away, leaving 50, then 46 after the four roundings.
const MixCase kMixCases[] = {
    {"full left", 0, 0x00, 0x00, 127, 0x00, 255, 255, 255, 0, 0, 123, 0},
    {"full right", 0, 0xFF, 0x00, 127, 0x00, 255, 255, 255, 0, 0, 0, 123},
    {"mono", 0, 0x00, 0x00, 127, 0x00, 255, 255, 255, 0, 0x01, 62, 61},
    {"muted", 0, 0x00, 0x00, 127, 0x00, 255, 255, 255, 1, 0, 0, 0},
    {"sweep, fade, channel, expression", 0, 0x40, 0xF0, 100, 0x00, 128, 200, 128, 0, 0, 15, 3},
    {"sweep clamps at 255", 0, 0xFA, 0x14, 127, 0x00, 255, 255, 255, 0, 0, 0, 123},
    {"tremolo lowers", 0, 0x00, 0x00, 100, 0xC0, 255, 255, 255, 0, 0, 46, 0},
    {"tremolo raises", 0, 0x00, 0x00, 100, 0x20, 255, 255, 255, 0, 0, 121, 0},
    {"sound effect ignores mute and expression", 16, 0x00, 0x00, 127, 0x00, 255, 0, 0, 1, 0, 125, 0},
};

TEST(SndDrvVoiceOut, MixesPanFadesMuteExpressionAndMono) {
  for (const MixCase& c : kMixCases) {
    QvSndMainRig rig;
    QvSoundMachine* m = rig.m;
    // Both bytes name voice 0: $91 holds the voice bit and $D0 its volume change, without which no
    // volume is written. Index 16 is track 8, which plays on voice 0 too, so the expected
    // registers stay $00 and $01.
    m->ram[0x0091] = 1;
    m->ram[0x00D0] = 1;
    m->ram[0xF281 + c.x] = c.pan;
    m->ram[0xF4C1 + c.x] = c.sweep;
    m->ram[0xF241 + c.x] = c.volume;
    m->ram[0xF4A1 + c.x] = c.tremolo;
    m->ram[0x00A8] = c.fade;
    m->ram[0xF220 + c.x] = c.channel;
    m->ram[0x004D] = c.expression;
    m->ram[0x00A7] = c.muted;
    m->ram[0x0087] = c.flags;
    QvSndDrvVoiceOut(m, c.x);
    char l[16], r[16];
    snprintf(l, sizeof l, "D 00 %02X", c.left);
    snprintf(r, sizeof r, "D 01 %02X", c.right);
    EXPECT_EQ(rig.Lines("D "), (std::vector<std::string>{l, r})) << c.name;
    EXPECT_EQ(m->ram[0x00BE], c.left) << c.name;
    EXPECT_EQ(m->ram[0x00BF], c.right) << c.name;
  }
}

TEST(SndDrvVoiceOut, WritesNothingWithoutChangesAndOnlyThePitchForAPitchChange) {
  QvSndMainRig rig;
  QvSoundMachine* m = rig.m;
  m->ram[0x0091] = 0x04;  // voice 2
  m->ram[0xF520 + 4] = 0x34;
  m->ram[0xF521 + 4] = 0x12;
  QvSndDrvVoiceOut(m, 4);
  EXPECT_TRUE(rig.Lines("D ").empty());
  m->ram[0x00D1] = 0x04;
  m->ram[0x00D0] = 0x01;  // another voice's volume
  QvSndDrvVoiceOut(m, 4);
  EXPECT_EQ(rig.Lines("D "), (std::vector<std::string>{"D 22 34", "D 23 12"}));
}

// A scale below $80 raises the pitch by scale/128, one from $80 up lowers it to scale/256. With d
// = 4080, $40 adds 2040 and gives 6120 ($17E8), while $C0 gives 3060 ($0BF4).
struct ScaleCase {
  uint8_t x, scale, effectScale;
  uint16_t written;
};

// d = $1000 + vibrato offset -16 = $0FF0.
const ScaleCase kScaleCases[] = {
    {0, 0x00, 0x00, 0x0FF0},   // no scale
    {0, 0x40, 0x00, 0x17E8},   // raised by half
    {0, 0xC0, 0x00, 0x0BF4},   // $C0: three quarters
    {30, 0x40, 0x00, 0x0FF0},  // the music's scale leaves sound effects alone
    {30, 0x00, 0x40, 0x17E8},  // track 15 takes $B1
    {28, 0x00, 0x40, 0x17E8},  // track 14 takes $B1
    {26, 0x00, 0x40, 0x0FF0},  // track 13 does not
};

TEST(SndDrvWritePitch, AddsTheVibratoOffsetAndScalesByTrackGroup) {
  for (const ScaleCase& c : kScaleCases) {
    QvSndMainRig rig;
    QvSoundMachine* m = rig.m;
    rig.PutWord(uint16_t(0xF520 + c.x), 0x1000);
    rig.PutWord(uint16_t(0xF500 + c.x), 0xFFF0);
    m->ram[0x00AF] = c.scale;
    m->ram[0x00B1] = c.effectScale;
    QvSndDrvWritePitch(m, c.x);
    // Tracks 8 to 15 share the eight voices with tracks 0 to 7. Index 30 is track 15, voice 7, so
    // its pitch goes to registers $72 and $73.
    const uint8_t v = uint8_t(((c.x >> 1) & 7) << 4);
    char lo[16], hi[16];
    snprintf(lo, sizeof lo, "D %02X %02X", v + 2, c.written & 0xFF);
    snprintf(hi, sizeof hi, "D %02X %02X", v + 3, c.written >> 8);
    EXPECT_EQ(rig.Lines("D "), (std::vector<std::string>{lo, hi})) << int(c.x) << " " << int(c.scale);
  }
}

TEST(SndDrvAddClamp, ClampsAtBothEnds) {
  QvSndMainRig rig;
  struct Case {
    uint8_t u;
    int8_t s;
    uint8_t sum;
  };
  // The pairs sit on both sides of each limit: 10 - 10 reaches 0 exactly and 10 - 11 is held
  // there; 200 + 55 reaches 255 and 200 + 56 is held there.
  const Case cases[] = {{0, -1, 0},     {10, -10, 0},  {10, -11, 0},     {128, -128, 0}, {255, -128, 127},
                        {255, 1, 255},  {200, 55, 255}, {200, 56, 255},  {127, 127, 254}, {0, 127, 127}};
  for (const Case& c : cases) EXPECT_EQ(QvSndDrvAddClamp(rig.m, c.u, c.s), c.sum) << int(c.u) << " " << int(c.s);
}

TEST(SndDrvModBaseStep, ScalesDepthByRateInQuarterUnits) {
  QvSndMainRig rig;
  EXPECT_EQ(QvSndDrvModBaseStep(rig.m, 0x0F, 4), 0x0400);
  // The step is (depth + 1) x 256 / rate, cut down to a multiple of four: 64 x 256 / 3 = 5461, a
  // quarter is 1365, and four quarters are $1554. A rate of 0 divides by 256.
  EXPECT_EQ(QvSndDrvModBaseStep(rig.m, 0x3F, 3), 0x1554);
  EXPECT_EQ(QvSndDrvModBaseStep(rig.m, 0x02, 0), 0x0004);  // 3 is below 4: one quarter
  EXPECT_EQ(QvSndDrvModBaseStep(rig.m, 0xC5, 0), 0x0004);  // only the low six bits count
}

// A turn flips the sign of the step and, while the ramp is above 0, may add a quarter to its size:
// $0020 becomes -$30, which is $FFD0. Depth $C0 grows on both turns, $80 only when leaving a
// positive step, $00 only when leaving a negative one. The ramp counts down on a turn without
// growth too, and stops at 0.
struct TurnCase {
  uint8_t depth, ramp;
  uint16_t current, next;
  uint8_t rampAfter;
};

// Base step $40: a quarter is $10.
const TurnCase kTurnCases[] = {
    {0xC0, 2, 0x0020, 0xFFD0, 1}, {0xC0, 2, 0xFFE0, 0x0030, 1}, {0xC0, 0, 0x0020, 0xFFE0, 0},
    {0xC0, 1, 0x0000, 0xFFF0, 0}, {0x80, 1, 0x0020, 0xFFD0, 0}, {0x80, 1, 0xFFE0, 0x0020, 0},
    {0x00, 1, 0xFFE0, 0x0030, 0}, {0x00, 1, 0x0020, 0xFFE0, 0}, {0x00, 0, 0xFFE0, 0x0020, 0},
};

TEST(SndDrvModStep, ReversesAndGrowsOnTheTurnsTheDepthSelects) {
  QvSndMainRig rig;
  for (const TurnCase& c : kTurnCases) {
    rig.m->ram[0x00A5] = c.depth;
    uint8_t ramp = c.ramp;
    EXPECT_EQ(QvSndDrvModStep(rig.m, &ramp, 0x0040, c.current), c.next)
        << std::hex << int(c.depth) << " " << int(c.ramp) << " " << c.current;
    EXPECT_EQ(ramp, c.rampAfter);
  }
}

TEST(SndDrvKeyOnPrep, WritesSourceThenEnvelopeUnlessAnEffectHoldsTheVoice) {
  QvSndMainRig rig;
  QvSoundMachine* m = rig.m;
  // Instrument entries are two bytes apart, so instrument 3 is at offset 6. The byte at $1F00
  // becomes the voice's pitch multiplier; the two from $1F80 go to the envelope registers $15 and
  // $16.
  m->ram[0x1F00 + 6] = 0x12;
  m->ram[0x1F80 + 6] = 0x8E;
  m->ram[0x1F81 + 6] = 0xE3;
  m->ram[0x0091] = 0x02;
  QvSndDrvSetInstrument(m, 2, 3);
  EXPECT_EQ(m->ram[0xF201 + 2], 3);
  EXPECT_EQ(m->ram[0xF380 + 2], 0x12);
  QvSndDrvKeyOnPrep(m, 2);
  EXPECT_EQ(rig.Lines("D "), (std::vector<std::string>{"D 14 03", "D 15 8E", "D 16 E3"}));
  rig.Clear();
  // Bit 1 marks voice 1 as held by an effect. The source is still written, but the envelope is
  // left alone.
  m->ram[0x0086] = 0x02;
  QvSndDrvKeyOnPrep(m, 2);
  EXPECT_EQ(rig.Lines("D "), (std::vector<std::string>{"D 14 03"}));
}

TEST(SndDrvModulate, VibratoOffsetFollowsThePhaseAndTurnsAtTheRate) {
  QvSndMainRig rig;
  QvSoundMachine* m = rig.m;
  const uint8_t x = 0;
  m->ram[0x0091] = 1;
  m->ram[0x0151] = 0x0F;                   // depth
  rig.PutWord(0xF300, 0x0200);             // amplitude
  rig.PutWord(0xF420, 0x0100);             // current step
  rig.PutWord(0xF400, 0x0400);             // base step
  m->ram[0xF2E0] = 2;                      // rate
  m->ram[0xF2E1] = 2;
  QvSndDrvModulate(m, x);
  // e = $0100: g = 2, h = 2 x 2 = 4.
  EXPECT_EQ(rig.Word(0xF480), 0x0100);
  EXPECT_EQ(rig.Word(0xF500), 0x0004);
  // The routine only marks voice 0's pitch as changed; this is the bit QvSndDrvVoiceOut looks at
  // before it writes the pitch registers.
  EXPECT_EQ(m->ram[0x00D1], 1);
  EXPECT_EQ(m->ram[0xF2E1], 1);
  QvSndDrvModulate(m, x);
  // e = $0200, then the rate counter turns the step.
  EXPECT_EQ(rig.Word(0xF500), 0x0008);
  EXPECT_EQ(rig.Word(0xF420), 0xFF00);
  EXPECT_EQ(m->ram[0xF2E1], 2);
}

}  // namespace
