/*
 * Checks the sound machine's DSP model against the reference DSP, sample by sample and field by
 * field, and then its own setters and frame arithmetic. A rig holds both models, each with its own
 * RAM, and feeds them the same register writes. Seeded random songs supply the writes, so a
 * failing run can be repeated. The RAM has to be copied across before the models are stepped
 * together, because voices read samples from it and the echo writes into it. Later tests drive the
 * copy alone to check masking, rendering without output and register order.
 */
#include "audio/snd_dsp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "audio/snes_apu.h"
#include "support/dsp_fixture.h"

namespace {

// Every field the two models share, compared one by one (not through the
// conversion, so a field it forgot still shows).
void ExpectSameFields(const QvSnesDsp* r, const QvSndDsp* c, int at) {
  // The ASSERTs stop this helper at the first difference but do not stop the calling test. The
  // argument at is used just to label the message.
  ASSERT_EQ(memcmp(r->registers, c->registers, 128), 0) << "registers at " << at;
  for (int v = 0; v < 8; v++) {
    // Both models use the same voice type, so the whole struct is compared as bytes, including its
    // padding.
    ASSERT_EQ(memcmp(&r->voices[v], &c->voices[v], sizeof(QvSnesDspVoice)), 0) << "voice " << v << " at " << at;
  }
  ASSERT_EQ(r->counter, c->counter) << at;
  ASSERT_EQ(r->directory, c->directory) << at;
  ASSERT_EQ(r->even, c->even) << at;
  ASSERT_EQ(r->mute, c->mute) << at;
  ASSERT_EQ(r->reset, c->reset) << at;
  ASSERT_EQ(r->mainVolumeL, c->mainVolumeL) << at;
  ASSERT_EQ(r->mainVolumeR, c->mainVolumeR) << at;
  ASSERT_EQ(r->outputL, c->outputL) << at;
  ASSERT_EQ(r->outputR, c->outputR) << at;
  ASSERT_EQ(r->echoInputL, c->echoInputL) << at;
  ASSERT_EQ(r->echoInputR, c->echoInputR) << at;
  ASSERT_EQ(r->noise, c->noise) << at;
  ASSERT_EQ(r->noiseRate, c->noiseRate) << at;
  ASSERT_EQ(r->echoWrites, c->echoWrites) << at;
  ASSERT_EQ(r->echoVolumeL, c->echoVolumeL) << at;
  ASSERT_EQ(r->echoVolumeR, c->echoVolumeR) << at;
  ASSERT_EQ(r->feedback, c->feedback) << at;
  ASSERT_EQ(r->echoBuffer, c->echoBuffer) << at;
  ASSERT_EQ(r->echoDelay, c->echoDelay) << at;
  ASSERT_EQ(r->echoLength, c->echoLength) << at;
  ASSERT_EQ(r->echoPosition, c->echoPosition) << at;
  ASSERT_EQ(r->firPosition, c->firPosition) << at;
  ASSERT_EQ(memcmp(r->firCoefficients, c->firCoefficients, 8), 0) << at;
  ASSERT_EQ(memcmp(r->firRingL, c->firRingL, sizeof r->firRingL), 0) << at;
  ASSERT_EQ(memcmp(r->firRingR, c->firRingR, sizeof r->firRingR), 0) << at;
}

// Random BRR data at $2000-$9FFF, a directory of 256 random starts and loops
// at $0100, and a song of random register writes: a key-on now and then, FLG
// mostly without its reset bit, echo at $A000.
struct RandomSong {
  // All the song's choices come from this one generator, so the same seed gives the same song only
  // if the methods are called in the same order, with Before taken for rising sample numbers.
  std::mt19937 rng;
  explicit RandomSong(uint32_t seed) : rng(seed) {}
  int Below(int n) { return int(rng() % uint32_t(n)); }

  void FillRam(uint8_t* ram) {
    for (int a = 0x2000; a < 0xA000; a++) ram[a] = uint8_t(rng());
    for (int s = 0; s < 256; s++) {
      // Starts and loops fall on 9-byte BRR block borders. The highest is $2000 + 9 * 3499 =
      // $9B03, so its block still ends below $A000.
      QvTestDspDirEntry(ram, 0x01, uint8_t(s), uint16_t(0x2000 + 9 * Below(3500)),
                        uint16_t(0x2000 + 9 * Below(3500)));
    }
  }
  std::vector<QvTestDspWrite> Start() {
    // Delay 3 makes an echo buffer of 3 * 2048 bytes, $A000 to $B7FF, so the opening settings keep
    // the echo clear of the sample data.
    std::vector<QvTestDspWrite> w = {{0x5D, 0x01}, {0x6C, 0x00}, {0x0C, 0x60}, {0x1C, 0xA0}, {0x2C, 0x40},
                                     {0x3C, 0xC0}, {0x0D, 0x50}, {0x6D, 0xA0}, {0x7D, 0x03}, {0x4D, 0x5A}};
    for (int v = 0; v < 8; v++) {
      uint8_t x = uint8_t(v * 16);
      w.push_back({x, uint8_t(rng())});
      w.push_back({uint8_t(x + 1), uint8_t(rng())});
      w.push_back({uint8_t(x + 2), uint8_t(rng())});
      // The high pitch byte stays below 0x40 because a pitch has 14 bits.
      w.push_back({uint8_t(x + 3), uint8_t(Below(0x40))});
      w.push_back({uint8_t(x + 4), uint8_t(rng())});
      w.push_back({uint8_t(x + 5), uint8_t(rng())});
      w.push_back({uint8_t(x + 6), uint8_t(rng())});
      w.push_back({uint8_t(x + 7), uint8_t(rng())});
      w.push_back({uint8_t(x + 15), uint8_t(Below(64) - 32)});
    }
    // The key-on comes last, when all eight voices have their settings.
    w.push_back({0x4C, 0xFF});
    return w;
  }
  // The writes before sample i.
  std::vector<QvTestDspWrite> Before(int i) {
    std::vector<QvTestDspWrite> w;
    if (i % 7 == 0) {
      int n = 1 + Below(3);
      for (int k = 0; k < n; k++) {
        uint8_t reg = uint8_t(Below(128));
        uint8_t value = uint8_t(rng());
        if (reg == 0x6C && Below(8) != 0) value &= 0x7F;  // mostly out of reset
        // Moving the directory would send the voices to addresses that FillRam never set up as a
        // table.
        if (reg == 0x5D) value = 0x01;                    // the directory stays
        w.push_back({reg, value});
      }
    }
    if (i % 97 == 0) w.push_back({0x4C, uint8_t(rng())});
    // Two random bytes ANDed leave a bit set one time in four, so a key-off usually spares most
    // voices. At sample 0 all three conditions hold, and the key-off follows the key-on.
    if (i % 131 == 0) w.push_back({0x5C, uint8_t(rng() & rng())});
    return w;
  }
};

TEST(SndDsp, ResetMatchesTheReferenceResetAndLeavesPaddingZero) {
  std::vector<uint8_t> ram(65536);
  QvSndDsp d;
  // A byte that the reset leaves alone keeps 0xA5 and shows up below, padding included.
  memset(static_cast<void*>(&d), 0xA5, sizeof d);
  QvSndDspReset(&d, ram.data());
  EXPECT_EQ(d.ram, ram.data());
  EXPECT_EQ(d.voiceMask, 0xFF);
  EXPECT_EQ(d.registers[0x7C], 0xFF);
  EXPECT_EQ(d.noise, 0x4000);
  EXPECT_EQ(d.even + d.mute + d.reset, 3);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&d);
  // Offsets into the 712-byte record. Voices start at 136, after the 8-byte RAM link and 128
  // registers, and are 62 bytes long, so voice 1's first padding byte is at 136 + 62 + 5 = 203.
  const int pads[] = {639, 657, 675, 709, 710, 711};
  for (int p : pads) EXPECT_EQ(bytes[p], 0) << p;
  for (int v = 0; v < 8; v++) {
    EXPECT_EQ(bytes[136 + 62 * v + 5], 0);
    EXPECT_EQ(bytes[136 + 62 * v + 61], 0);
  }
  QvTestDspRig rig;
  ExpectSameFields(rig.ref, &d, 0);
}

TEST(SndDsp, RandomSongsGiveTheSameSamplesAndFieldsOnBothModels) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    QvTestDspRig rig;
    RandomSong song(seed);
    song.FillRam(rig.Ram());
    rig.SyncRam();
    rig.Write(song.Start());
    int audible = 0;
    for (int i = 0; i < 4000; i++) {
      rig.Write(song.Before(i));
      int16_t a[2], b[2];
      rig.Step(a, b);
      ASSERT_EQ(a[0], b[0]) << "sample " << i;
      ASSERT_EQ(a[1], b[1]) << "sample " << i;
      audible += a[0] != 0;
      // The outputs are compared after each sample, the full fields only after samples 499, 999
      // and so on. A difference that is not yet audible is thus caught within 500 samples.
      if (i % 500 == 499) ExpectSameFields(rig.ref, &rig.copy, i);
    }
    ExpectSameFields(rig.ref, &rig.copy, 4000);
    // The echo writes into RAM, so equal samples and fields alone would not show a frame written
    // to the wrong place.
    EXPECT_EQ(memcmp(rig.Ram(), rig.CopyRam(), 65536), 0);
    EXPECT_GT(audible, 500);  // the song is heard, not just silence compared
  }
}

TEST(SndDsp, ACopyTakenMidSongContinuesLikeTheReference) {
  QvTestDspRig rig;
  RandomSong song(7);
  song.FillRam(rig.Ram());
  rig.Write(song.Start());
  for (int i = 0; i < 3001; i++) {
    // These writes and steps go to the reference alone; the copy stays at its reset state until
    // the conversion.
    for (const QvTestDspWrite& w : song.Before(i)) QvSnesDspWrite(rig.ref, w.reg, w.value);
    QvSnesDspStep(rig.ref);
  }
  // The copy knew nothing of the song; it takes the reference whole.
  rig.copy.voiceMask = 0xFF;
  QvSndDspFromSnes(&rig.copy, rig.ref);
  EXPECT_EQ(rig.copy.ram, rig.CopyRam());
  // The conversion leaves the copy linked to its own RAM and does not fill it. The echo has
  // changed the reference's RAM by now, so it is copied over before the two go on together.
  rig.SyncRam();
  ExpectSameFields(rig.ref, &rig.copy, 3001);
  int audible = 0;
  // The sample number and the generator both carry on from the first loop, so the song continues
  // instead of starting again.
  for (int i = 3001; i < 3001 + 32000; i++) {
    rig.Write(song.Before(i));
    int16_t a[2], b[2];
    rig.Step(a, b);
    ASSERT_EQ(a[0], b[0]) << "sample " << i;
    ASSERT_EQ(a[1], b[1]) << "sample " << i;
    audible += a[1] != 0;
  }
  ExpectSameFields(rig.ref, &rig.copy, 35001);
  EXPECT_EQ(memcmp(rig.Ram(), rig.CopyRam(), 65536), 0);
  EXPECT_GT(audible, 1000);
}

TEST(SndDsp, TheConversionKeepsTheCopysRamLinkAndVoiceMask) {
  QvTestDspRig rig;
  // A mask other than the reset value 0xFF shows whether the conversion overwrites it.
  rig.copy.voiceMask = 0x3C;
  rig.ref->voices[4].envelope = 0x123;
  rig.ref->echoPosition = 44;
  QvSndDspFromSnes(&rig.copy, rig.ref);
  EXPECT_EQ(rig.copy.ram, rig.CopyRam());
  EXPECT_EQ(rig.copy.voiceMask, 0x3C);
  EXPECT_EQ(rig.copy.voices[4].envelope, 0x123);
  EXPECT_EQ(rig.copy.echoPosition, 44);
}

TEST(SndDsp, RegisterNumbersAreTakenModulo128) {
  std::vector<uint8_t> ram(65536);
  QvSndDsp d;
  QvSndDspReset(&d, ram.data());
  // 0xCC modulo 128 is 0x4C, the key-on register, and the call returns that reduced number. The
  // value 0x09 has bits 0 and 3 set, so voices 0 and 3 are keyed on.
  EXPECT_EQ(QvSndDspWrite(&d, 0xCC, 0x09), 0x4C);
  EXPECT_EQ(d.voices[0].keyOn, 1);
  EXPECT_EQ(d.voices[3].keyOn, 1);
  EXPECT_EQ(d.voices[1].keyOn, 0);
  EXPECT_EQ(QvSndDspRead(&d, 0x4C), 0x09);
  EXPECT_EQ(QvSndDspRead(&d, 0xCC), 0x09);
  // A write to ENDX clears it whatever the value, so 0x77 reads back as 0.
  EXPECT_EQ(QvSndDspWrite(&d, 0xFC, 0x77), 0x7C);  // ENDX
  EXPECT_EQ(QvSndDspRead(&d, 0x7C), 0);
}

TEST(SndDsp, RenderWithoutOutputStillAdvancesVoicesEchoAndCounter) {
  QvTestDspRig plain, quiet;
  for (QvTestDspRig* r : {&plain, &quiet}) {
    // A fresh song with the same seed for each rig gives both the same RAM and the same writes.
    RandomSong song(11);
    song.FillRam(r->CopyRam());
    for (const QvTestDspWrite& w : song.Start()) QvSndDspWrite(&r->copy, w.reg, w.value);
  }
  std::vector<int16_t> out(2 * 300);
  QvSndDspRender(&plain.copy, out.data(), 300);
  QvSndDspRender(&quiet.copy, nullptr, 300);
  // Compares the record from the registers to its end. The first 8 bytes are the RAM link, which
  // differs between the rigs.
  EXPECT_EQ(memcmp(&plain.copy.registers, &quiet.copy.registers, 712 - 8), 0);
  EXPECT_EQ(memcmp(plain.CopyRam(), quiet.CopyRam(), 65536), 0);
  // The counter starts at 0 and the first sample wraps it to 30719; the other 299 count down,
  // which leaves 30420.
  EXPECT_EQ(quiet.copy.counter, 30719 - 299);
  // The echo moves on 4 bytes a sample, so 300 samples reach 1200, still inside the 6144-byte
  // buffer.
  EXPECT_EQ(quiet.copy.echoPosition, (300 * 4) % (3 * 2048));
  int sounding = 0;
  for (const QvSnesDspVoice& v : quiet.copy.voices) sounding += v.envelope != 0;
  EXPECT_GT(sounding, 0);
}

TEST(SndDsp, AVoiceMaskOfFELeavesVoice0OutButItKeepsItsRegisters) {
  QvTestDspRig rig;
  rig.copy.voiceMask = 0xFE;
  const int8_t loud[16] = {7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6, -7, -8};
  QvTestBrrBlock(rig.CopyRam(), 0x1000, QvTestBrrHeader(12, 0, true, true), loud);
  // Start and loop are the same block, so the voice repeats it for as long as it is keyed on. Each
  // pass through its end flag sets the ENDX bit again.
  QvTestDspDirEntry(rig.CopyRam(), 0x02, 0, 0x1000, 0x1000);
  QvSndDspSetDir(&rig.copy, 0x02);
  QvSndDspSetFlags(&rig.copy, 0x20);
  QvSndDspSetMainVolume(&rig.copy, 127, 127);
  QvSndDspSetVolume(&rig.copy, 0, 127, 127);
  QvSndDspVoiceStart(&rig.copy, 0, 0, 0x2000, 0x8F, 0xE0, 0);
  int16_t s[2];
  uint8_t lastEnvx = 0, lastOutx = 0;
  int envxChanges = 0, outxChanges = 0;
  bool endSeen = false;
  QvSndDspRender(&rig.copy, nullptr, 2);  // the key-on is taken; ENDX bit 0 cleared
  EXPECT_EQ(QvSndDspRead(&rig.copy, 0x7C) & 1, 0);
  for (int i = 0; i < 200; i++) {
    QvSndDspRender(&rig.copy, s, 1);
    EXPECT_EQ(s[0], 0) << i;
    EXPECT_EQ(s[1], 0) << i;
    // ENVX and OUTX must keep changing while the output is 0: the masked voice still runs and is
    // only left out of the mix.
    envxChanges += QvSndDspRead(&rig.copy, 0x08) != lastEnvx;
    outxChanges += QvSndDspRead(&rig.copy, 0x09) != lastOutx;
    lastEnvx = QvSndDspRead(&rig.copy, 0x08);
    lastOutx = QvSndDspRead(&rig.copy, 0x09);
    endSeen = endSeen || (QvSndDspRead(&rig.copy, 0x7C) & 1);
  }
  EXPECT_GT(envxChanges, 0);
  EXPECT_GT(outxChanges, 10);
  EXPECT_TRUE(endSeen);
  rig.copy.voiceMask = 0xFF;
  // The voice has been running all along, so it is heard in the very next sample without a new
  // key-on.
  QvSndDspRender(&rig.copy, s, 1);
  EXPECT_NE(s[0], 0);
}

TEST(SndDsp, TheSettersWriteTheirRegistersInOrder) {
  std::vector<uint8_t> ram(65536);
  QvSndDsp d;
  QvSndDspReset(&d, ram.data());
  // The pitch is cut to 14 bits: 0xFFAB becomes 0x3FAB, with 0xAB in the low register and 0x3F in
  // the high one.
  QvSndDspSetPitch(&d, 2, 0xFFAB);
  EXPECT_EQ(QvSndDspRead(&d, 0x22), 0xAB);
  EXPECT_EQ(QvSndDspRead(&d, 0x23), 0x3F);
  EXPECT_EQ(d.voices[2].pitch, 0x3FAB);
  const int8_t c[8] = {127, -1, 2, -3, 4, -5, 6, -128};
  // The delay uses the low four bits of 0x1F, so 15 * 512 = 7680, while the register reads back
  // the full 0x1F. The eighth coefficient, -128, reads back as 0x80.
  QvSndDspSetEcho(&d, 0xC0, 0x1F, -10, 20, -30, c, 0x81);
  EXPECT_EQ(d.echoBuffer, 0xC000);
  EXPECT_EQ(d.echoDelay, 15 * 512);
  EXPECT_EQ(QvSndDspRead(&d, 0x7D), 0x1F);
  EXPECT_EQ(d.echoVolumeL, -10);
  EXPECT_EQ(d.echoVolumeR, 20);
  EXPECT_EQ(d.feedback, -30);
  EXPECT_EQ(memcmp(d.firCoefficients, c, 8), 0);
  EXPECT_EQ(QvSndDspRead(&d, 0x7F), 0x80);
  EXPECT_EQ(QvSndDspRead(&d, 0x4D), 0x81);
  QvSndDspSetEcho(&d, 0xC0, 0, 0, 0, 0, nullptr, 0);  // no coefficients: they stay
  EXPECT_EQ(memcmp(d.firCoefficients, c, 8), 0);
  QvSndDspVoiceStart(&d, 5, 0x33, 0x1234, 0x9F, 0x1F, 0x40);
  // Starting voice 5 writes the whole key-on register, so the flags of the other voices must be 0.
  for (int v = 0; v < 8; v++) EXPECT_EQ(d.voices[v].keyOn, v == 5 ? 1 : 0) << v;
  EXPECT_EQ(d.voices[5].source, 0x33);
  EXPECT_EQ(QvSndDspRead(&d, 0x57), 0x40);
  // The next three calls take masks with one bit per voice: 0x20 is voice 5, 0x03 voices 0 and 1,
  // 0x04 voice 2.
  QvSndDspKeyOff(&d, 0x20);
  QvSndDspSetNoise(&d, 0x03);
  QvSndDspSetPitchMod(&d, 0x04);
  EXPECT_EQ(d.voices[5].keyOff, 1);
  EXPECT_EQ(d.voices[1].noise, 1);
  EXPECT_EQ(d.voices[2].pitchMod, 1);
}

TEST(SndDsp, FrameSamplesFollowTheMasterCycleTotal) {
  uint64_t total = 0;
  // 178,684 master cycles hold 267 samples, so a frame of 357,368 is 534 samples exactly. A
  // frame's count is the whole samples up to the new total less those up to the old one: 1,067 -
  // 534 = 533 for the short second frame.
  EXPECT_EQ(QvSndDspFrameSamples(&total, 0), 534);
  EXPECT_EQ(total, 357368u);
  EXPECT_EQ(QvSndDspFrameSamples(&total, 1), 533);  // 1,067.99 after 2 frames
  EXPECT_EQ(total, 714732u);
  EXPECT_EQ(QvSndDspFrameSamples(&total, 0), 534);  // the short frame's 4 cycles stay lost
  uint64_t sum = 0;
  total = 0;
  for (int i = 0; i < 600; i++) sum += uint64_t(QvSndDspFrameSamples(&total, 0));
  EXPECT_EQ(sum, 600u * 534u);
}

}  // namespace

namespace {

// The running total is kept for the whole run; the samples of a frame stay
// exact when total x 267 no longer fits in 64 bits.
TEST(SndDsp, FrameSamplesStayExactForAVeryLargeTotal) {
  // The first two frames carry total x 267 past 2^64 and 2 x 2^64.
  const uint64_t starts[] = {~uint64_t(0) / 267 - 100, ~uint64_t(0) / 267 * 2 - 100,
                             uint64_t(178684) * 100000000000000u};
  for (uint64_t start : starts) {
    uint64_t total = start;
    int sum = 0;
    for (int i = 0; i < 2; i++) sum += QvSndDspFrameSamples(&total, 0);
    EXPECT_EQ(total, start + 2 * 357368u);
    // Two frames hold 1,068 samples, and one either way is allowed because a start may fall inside
    // a sample. A product that wrapped at 64 bits would miss this range by far.
    EXPECT_GE(sum, 2 * 534 - 1) << start;
    EXPECT_LE(sum, 2 * 534 + 1) << start;
  }
  // This start falls on a sample border, so the frame must give 534 with no rounding allowance.
  uint64_t total = uint64_t(178684) * 100000000000000u;  // a whole number of 267-sample stretches
  EXPECT_EQ(QvSndDspFrameSamples(&total, 0), 534);
}

}  // namespace
