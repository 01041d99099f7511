/*
 * Checks the arithmetic that turns cycle counts into frames, the environment's bias on such
 * counts, and the signature line printed from the work RAM. Counts come on two scales, with
 * 346,888 CPU cycles equal to 357,368 loader cycles. The bias and signature switches are
 * environment variables, so their tests reset the stored state after changing them.
 */
#include "oracle/cost/cost_frames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "audio/cpu_timeline.h"
#include "base/hash.h"
#include "field/wram.h"
#include "oracle/cost/cost_sig.h"

namespace {

TEST(CostModelFrames, TheVblankSlackDecidesTheLastFrame) {
  struct Case {
    int64_t cpu, loader;
    int32_t frames;
  };
  // The expected counts fit floor((total - 48,970) / 346,886), so a total of 0 gives -1. In the
  // loader rows 48,968 + 346,888 is exactly 346,886 + 48,970, which gives 1, and one cycle less
  // gives 0.
  const Case cases[] = {
      {346886LL * 3 + 48969, 0, 2}, {346886LL * 3 + 48970, 0, 3}, {346886LL * 1 + 48969, 0, 0},
      {346886LL * 1 + 48970, 0, 1}, {0, 0, -1},
      // 357,368 loader cycles are 346,888 CPU cycles: two over the step.
      {48968, 357368, 1},           {48967, 357368, 0},
  };
  for (const Case& c : cases) {
    int64_t total = -1;
    EXPECT_EQ(QvCostModelFrames(c.cpu, c.loader, &total), c.frames) << c.cpu << " + " << c.loader;
    EXPECT_EQ(total, c.cpu + QvCostLoaderToCpu(c.loader));
  }
}

TEST(CostModelFrames, LoaderCyclesAreTruncatedOnTheCpuScale) {
  EXPECT_EQ(QvCostLoaderToCpu(357368), 346888);
  EXPECT_EQ(QvCostLoaderToCpu(1000), 970);  // 970.67
  EXPECT_EQ(QvCostLoaderToCpu(0), 0);
}

TEST(CostPacketFrames, OneCycleOverAFrameIsAWholeFrameMore) {
  EXPECT_EQ(QvCostPacketFrames(0, 0, 0), 0);
  EXPECT_EQ(QvCostPacketFrames(346888, 0, 0), 1);
  EXPECT_EQ(QvCostPacketFrames(346888, 1, 0), 2);
  EXPECT_EQ(QvCostPacketFrames(346000, 888, 0), 1);
  EXPECT_EQ(QvCostPacketFrames(0, 0, 357368), 1);
  // The loader part must not be truncated to CPU cycles first: 357,369 would become 346,888 and
  // count as one frame.
  EXPECT_EQ(QvCostPacketFrames(0, 0, 357369), 2);
  EXPECT_EQ(QvCostPacketFrames(173444, 0, 178684), 1);  // two halves
}

TEST(CostLineCycles, WaitPositionsFromLineTwelveOfTheFirstFrame) {
  struct Case {
    int32_t position, cycles;
  };
  const Case cases[] = {
      {100, 88 * 1364},               // 120,032
      {1 << 10 | 225, 213 * 1364},    // 290,532
      {225, 0},                       // past the vblank without crossing it
      {12, 0},                        // the load's own start
      {2 << 10 | 12, 2 * 262 * 1364}, // two frames on
      {500 << 10 | 100, 0},           // beyond 400 frames
  };
  for (const Case& c : cases) EXPECT_EQ(QvCostLineCycles(c.position), c.cycles) << std::hex << c.position;
  EXPECT_EQ(QvCostLineCycles(100), 120032);
}

class CostBiasTest : public ::testing::Test {
 protected:
  void Bias(const char* value) {
    if (value) setenv("QV_COSTBIAS", value, 1);
    else unsetenv("QV_COSTBIAS");
    // The reset comes after the change so that the next call works from the new value.
    QvAudioTimelineTestReset();
  }
  void TearDown() override { Bias(nullptr); }
};

TEST_F(CostBiasTest, ABiasMovesTheCountAndSaysSoNeverBelowTheMinimum) {
  // Names match whole, so "load" takes -5 and not the -9 of "reload". 3 - 5 stops at the minimum
  // 0, and 3 - 9 at the minimum 1.
  Bias("menu:2,load:-5,reload:-9");
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvCostBias("load", 40, 7, 0), 2);
  EXPECT_EQ(QvCostBias("load", 41, 3, 0), 0);
  EXPECT_EQ(QvCostBias("reload", 42, 3, 1), 1);
  EXPECT_EQ(QvCostBias("menu", 43, 3, 1), 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "costbias: load f40 7 -> 2\ncostbias: load f41 3 -> 0\ncostbias: reload f42 3 -> 1\n"
            "costbias: menu f43 3 -> 5\n");
}

TEST_F(CostBiasTest, ACountWithoutABiasIsLeftAsGivenEvenBelowTheMinimum) {
  Bias("menu:2");
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvCostBias("stage", 1, 0, 1), 0);
  EXPECT_EQ(QvCostBias("load", 1, -1, 0), -1);
  Bias(nullptr);
  EXPECT_EQ(QvCostBias("menu", 1, 4, 1), 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(CostSig, TheLineHoldsTheClockTheRandomByteAndTheBlockHashes) {
  QvWram* w = QvWramCreate();
  uint8_t* b = QvWramBytes(w);
  // The clock is little-endian, so the bytes 04 03 02 01 print as 01020304.
  b[0x0400] = 0x04, b[0x0401] = 0x03, b[0x0402] = 0x02, b[0x0403] = 0x01, b[0x01F8] = 0x9C;
  b[0x2400] = 0x11, b[0x2400 + 2303] = 0x22, b[0x2400 + 2304] = 0x33;  // the last byte is outside
  b[0x10000] = 0x44;
  const uint32_t party = QvFnv1a32(b + 0x2400, 2304), story = QvFnv1a32(b + 0x10000, 1024);
  char want[160];
  snprintf(want, sizeof want, "costsig: load 1A3 f77 clock=01020304 rng=9C party=%08X story=%08X\n",
           unsigned(party), unsigned(story));
  testing::internal::CaptureStdout();
  QvCostSigPrintFrom(w, "load", 77, 0x1A3);
  // A null work RAM prints nothing, so the captured text is still the one line.
  QvCostSigPrintFrom(nullptr, "load", 77, 0x1A3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
  b[0x2400 + 2304] = 0x55;
  EXPECT_EQ(QvFnv1a32(b + 0x2400, 2304), party);
  QvWramFree(w);
}

TEST(CostSig, NothingIsPrintedWithoutTheSwitch) {
  unsetenv("QV_COSTSIG");
  QvCostSigTestReset();
  testing::internal::CaptureStdout();
  QvCostSigPrint("end", 1, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
