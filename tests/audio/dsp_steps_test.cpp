// The fast per-sample steps against the plain model: from states a song
// reaches and from records of random bytes (what a damaged saved state can
// hold: counters past the turn, rates past 31, ring offsets past 11, flags
// other than 0 and 1), every record byte and every RAM byte must come out the
// same after every sample, with register writes in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "audio/dsp_steps.h"
#include "audio/snd_dsp.h"
#include "audio/snes_dsp.h"
#include "support/dsp_fixture.h"
#include "support/dsp_plain_steps.h"

namespace {

// The bytes of a record the steps may change: all but the RAM or APU link at
// its start (the same link in both).
template <class D>
bool SameRecord(const D& a, const D& b) {
  constexpr size_t kLink = sizeof(void*);
  return memcmp(reinterpret_cast<const uint8_t*>(&a) + kLink, reinterpret_cast<const uint8_t*>(&b) + kLink,
                sizeof(D) - kLink) == 0;
}

// Where the first difference lies, for the failure message.
template <class D>
size_t FirstDifference(const D& a, const D& b) {
  const uint8_t* x = reinterpret_cast<const uint8_t*>(&a);
  const uint8_t* y = reinterpret_cast<const uint8_t*>(&b);
  for (size_t i = sizeof(void*); i < sizeof(D); i++) {
    if (x[i] != y[i]) return i;
  }
  return sizeof(D);
}

enum class Start { kSong, kRandomBytes };

struct Run {
  Start start;
  uint32_t seed;
  int samples;
};

void PrintTo(const Run& r, std::ostream* os) {
  *os << (r.start == Start::kSong ? "song" : "random bytes") << ", seed " << r.seed << ", " << r.samples << " samples";
}

// A register write now and then: a key-on or key-off, FLG mostly out of
// reset, any other register with any byte.
QvTestDspWrite RandomWrite(std::mt19937& rng) {
  uint8_t reg = uint8_t(rng() % 128), value = uint8_t(rng());
  if (rng() % 4 == 0) reg = rng() % 2 ? 0x4C : 0x5C;
  if (reg == 0x6C && rng() % 8 != 0) value &= 0x7F;
  return {reg, value};
}

// A song's start: BRR blocks of every shift and filter, a directory at
// $0100, echo at $C000, eight voices keyed on with random settings.
void SongStart(std::mt19937& rng, std::vector<QvTestDspWrite>& w, uint8_t* ram) {
  for (int a = 0x1000; a < 0xC000; a++) ram[a] = uint8_t(rng());
  for (int s = 0; s < 256; s++) {
    uint16_t start = uint16_t(0x1000 + 9 * (rng() % 4000)), loop = uint16_t(0x1000 + 9 * (rng() % 4000));
    ram[0x100 + 4 * s] = uint8_t(start);
    ram[0x101 + 4 * s] = uint8_t(start >> 8);
    ram[0x102 + 4 * s] = uint8_t(loop);
    ram[0x103 + 4 * s] = uint8_t(loop >> 8);
  }
  w = {{0x6C, uint8_t(rng() % 32)}, {0x5D, 0x01}, {0x6D, 0xC0}, {0x7D, uint8_t(rng() % 16)}, {0x0C, 0x7F},
       {0x1C, 0x80},           {0x2C, 0x40}, {0x3C, 0xC0}, {0x0D, uint8_t(rng())},       {0x4D, uint8_t(rng())},
       {0x3D, uint8_t(rng() & rng())}, {0x2D, uint8_t(rng())}};
  for (int reg = 0; reg < 0x80; reg++) {
    if ((reg & 0xF) < 8 || (reg & 0xF) == 0xF) w.push_back({uint8_t(reg), uint8_t(rng())});
  }
  w.push_back({0x4C, 0xFF});
}

// Every byte random, but mostly small, so that flags, states and rates take
// their usual values as often as their damaged ones.
template <class D>
void Randomize(D* d, std::mt19937& rng) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(d);
  static constexpr uint32_t kBelow[5] = {1, 2, 4, 32, 256};
  for (size_t i = sizeof(void*); i < sizeof(D); i++) bytes[i] = uint8_t(rng() % kBelow[rng() % 5]);
}

// Both sides' opening state: the run's start (a song's set-up or random
// bytes) on the fast record and its RAM, copied to the plain side; returns
// the run's mix mask.
template <class D>
uint8_t StartPair(const Run& run, std::mt19937& rng, void (*reset)(D*), D* fast, D* plain, std::vector<uint8_t>& fastRam,
                  std::vector<uint8_t>& plainRam) {
  reset(fast);
  std::vector<QvTestDspWrite> writes;
  if (run.start == Start::kSong) {
    SongStart(rng, writes, fastRam.data());
  } else {
    Randomize(fast, rng);
    for (uint8_t& b : fastRam) b = uint8_t(rng());
  }
  for (const QvTestDspWrite& w : writes) QvDspApplyWrite(fast, w.reg, w.value);
  memcpy(static_cast<void*>(plain), fast, sizeof(D));
  plainRam = fastRam;
  return rng() % 2 ? 0xFF : uint8_t(rng());
}

// Runs the fast step (the one-sample step or its lanes form) and the plain
// step side by side over their own RAM copies.
template <class D>
void ExpectSameAsPlain(const Run& run, void (*reset)(D*),
                       void (*step)(D*, uint8_t*, uint8_t) = QvDspStepSample<D>) {
  std::mt19937 rng(run.seed);
  auto fast = std::make_unique<D>(), plain = std::make_unique<D>();
  std::vector<uint8_t> fastRam(65536), plainRam(65536);
  const uint8_t mixMask = StartPair(run, rng, reset, fast.get(), plain.get(), fastRam, plainRam);
  for (int i = 0; i < run.samples; i++) {
    if (rng() % 16 == 0) {
      QvTestDspWrite w = RandomWrite(rng);
      QvDspApplyWrite(fast.get(), w.reg, w.value);
      QvDspApplyWrite(plain.get(), w.reg, w.value);
    }
    step(fast.get(), fastRam.data(), mixMask);
    qv_plain_dsp::StepSample(plain.get(), plainRam.data(), mixMask);
    ASSERT_TRUE(SameRecord(*fast, *plain))
        << "seed " << run.seed << " sample " << i << ": byte " << FirstDifference(*fast, *plain);
    if (i % 64 == 63 || i + 1 == run.samples) {
      ASSERT_EQ(fastRam, plainRam) << "seed " << run.seed << " sample " << i;
    }
  }
}

// The run form over runs of 1 to 300 samples, register writes only between
// runs (as its callers make them), against the plain model sample by sample:
// the same frames, and the same record and RAM after every run.
template <class D>
void ExpectRunsSameAsPlain(const Run& run, void (*reset)(D*)) {
  std::mt19937 rng(run.seed ^ 0x5EED);
  auto fast = std::make_unique<D>(), plain = std::make_unique<D>();
  std::vector<uint8_t> fastRam(65536), plainRam(65536);
  const uint8_t mixMask = StartPair(run, rng, reset, fast.get(), plain.get(), fastRam, plainRam);
  std::vector<int16_t> fastOut(600), plainOut(600);
  for (int done = 0; done < run.samples;) {
    for (int k = int(rng() % 3); k > 0; k--) {
      QvTestDspWrite w = RandomWrite(rng);
      QvDspApplyWrite(fast.get(), w.reg, w.value);
      QvDspApplyWrite(plain.get(), w.reg, w.value);
    }
    const int n = rng() % 4 == 0 ? 1 + int(rng() % 3) : 1 + int(rng() % 300);
    QvDspRenderRun(fast.get(), fastRam.data(), mixMask, fastOut.data(), n);
    for (int i = 0; i < n; i++) {
      qv_plain_dsp::StepSample(plain.get(), plainRam.data(), mixMask);
      plainOut[2 * i] = plain->outputL;
      plainOut[2 * i + 1] = plain->outputR;
    }
    ASSERT_TRUE(std::equal(fastOut.begin(), fastOut.begin() + 2 * n, plainOut.begin()))
        << "seed " << run.seed << " run from sample " << done;
    ASSERT_TRUE(SameRecord(*fast, *plain))
        << "seed " << run.seed << " run from sample " << done << ": byte " << FirstDifference(*fast, *plain);
    ASSERT_EQ(fastRam, plainRam) << "seed " << run.seed << " run from sample " << done;
    done += n;
  }
}

// The rates due at a counter, taken once a sample for all voices, agree
// with the test of one rate for every counter a record can hold and every
// rate byte (past 31 never).
TEST(DspStepsRates, TheSamplesMaskAgreesWithEachRatesOwnTest) {
  int mismatches = 0;
  for (uint32_t counter = 0; counter <= 0xFFFF; counter++) {
    const uint32_t due = QvDspRatesDue(uint16_t(counter));
    for (uint32_t rate = 0; rate < 256; rate++) {
      mismatches += QvDspRateIn(due, rate) != QvDspRateDue(uint16_t(counter), int(rate));
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// An echo frame at the last four bytes of the RAM or past them (its bytes
// wrap to $0000), read and written back as the plain model does, left
// channel first.
TEST(DspStepsEcho, AFrameAtTheEndOfTheRamWrapsToItsStart) {
  for (uint16_t at : {uint16_t(0xFFF8), uint16_t(0xFFFC), uint16_t(0xFFFD), uint16_t(0xFFFE), uint16_t(0xFFFF)}) {
    std::mt19937 rng(at);
    auto fast = std::make_unique<QvSnesDsp>(), plain = std::make_unique<QvSnesDsp>();
    memset(static_cast<void*>(fast.get()), 0, sizeof *fast);
    fast->echoBuffer = 0xFF00;
    fast->echoPosition = uint16_t(at - 0xFF00);
    fast->echoLength = 0xFFFF;
    fast->echoWrites = 1;
    fast->feedback = 0x50;
    fast->echoVolumeL = 0x40, fast->echoVolumeR = -0x40;
    for (int8_t& c : fast->firCoefficients) c = int8_t(rng());
    memcpy(static_cast<void*>(plain.get()), fast.get(), sizeof *fast);
    std::vector<uint8_t> fastRam(65536), plainRam(65536);
    for (uint8_t& b : fastRam) b = uint8_t(rng());
    plainRam = fastRam;
    const std::vector<uint8_t> before = fastRam;
    QvDspStepSample(fast.get(), fastRam.data(), 0xFF);
    qv_plain_dsp::StepSample(plain.get(), plainRam.data(), 0xFF);
    EXPECT_TRUE(SameRecord(*fast, *plain)) << "frame at " << at << ": byte " << FirstDifference(*fast, *plain);
    EXPECT_EQ(fastRam, plainRam) << "frame at " << at;
    int changed = 0;
    for (int i = 0; i < 4; i++) changed += fastRam[uint16_t(at + i)] != before[uint16_t(at + i)];
    EXPECT_GT(changed, 0) << "frame at " << at << " not written";
  }
}

void ResetSnes(QvSnesDsp* d) {
  memset(static_cast<void*>(d), 0, sizeof *d);
  QvDspSetResetValues(d);
}
void ResetSnd(QvSndDsp* d) { QvSndDspReset(d, nullptr); }

class DspStepsMatchThePlainModel : public ::testing::TestWithParam<Run> {};

TEST_P(DspStepsMatchThePlainModel, OnTheReferenceRecord) { ExpectSameAsPlain<QvSnesDsp>(GetParam(), ResetSnes); }

TEST_P(DspStepsMatchThePlainModel, OnTheSoundMachinesRecord) { ExpectSameAsPlain<QvSndDsp>(GetParam(), ResetSnd); }

TEST_P(DspStepsMatchThePlainModel, InLanesOnTheReferenceRecord) {
  ExpectSameAsPlain<QvSnesDsp>(GetParam(), ResetSnes, QvDspStepSampleLanes<QvSnesDsp>);
}

TEST_P(DspStepsMatchThePlainModel, InLanesOnTheSoundMachinesRecord) {
  ExpectSameAsPlain<QvSndDsp>(GetParam(), ResetSnd, QvDspStepSampleLanes<QvSndDsp>);
}

TEST_P(DspStepsMatchThePlainModel, InRunsOnTheReferenceRecord) {
  ExpectRunsSameAsPlain<QvSnesDsp>(GetParam(), ResetSnes);
}

TEST_P(DspStepsMatchThePlainModel, InRunsOnTheSoundMachinesRecord) {
  ExpectRunsSameAsPlain<QvSndDsp>(GetParam(), ResetSnd);
}

std::vector<Run> Runs() {
  std::vector<Run> runs;
  for (uint32_t s = 1; s <= 12; s++) runs.push_back({Start::kSong, s, 40000});
  for (uint32_t s = 101; s <= 400; s++) runs.push_back({Start::kRandomBytes, s, 3000});
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Runs, DspStepsMatchThePlainModel, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<Run>& info) {
                           return std::string(info.param.start == Start::kSong ? "Song" : "RandomBytes") +
                                  std::to_string(info.param.seed);
                         });

}  // namespace
