#include "oracle/cost/load_frames.h"

#include <gtest/gtest.h>

#include "oracle/cost/cost_frames.h"

namespace {

QvCostLoadTerms Location(int64_t model) {
  QvCostLoadTerms t{};
  t.kind = kQvCostLoadLocation;
  t.hasRom = 1;
  t.modelTotal = model;
  t.soundWait = -1;
  return t;
}

TEST(CostLoadFrames, TheModelPathTakesTheVblankSlack) {
  const int64_t k = 4;
  QvCostLoadTerms t = Location(346886 * k + 48969 - 500);
  t.tileTerm = 300;
  t.fieldLoader = 200;
  QvCostLoadFrames r = QvCostLoadFramesOf(t);
  EXPECT_EQ(r.modelPath, 1);
  EXPECT_EQ(r.total, 346886 * k + 48969);
  EXPECT_EQ(r.frames, k - 1);
  t.fieldLoader = 201;
  r = QvCostLoadFramesOf(t);
  EXPECT_EQ(r.frames, k);
  EXPECT_EQ(r.unadjusted, k);
}

TEST(CostLoadFrames, AFailedModelTakesThePacketsAndRoundsUp) {
  QvCostLoadTerms t = Location(-1);
  t.packetCpu = 346888 - 10;
  t.packetDma = 10;
  EXPECT_EQ(QvCostLoadFramesOf(t).frames, 1);
  EXPECT_EQ(QvCostLoadFramesOf(t).modelPath, 0);
  t.packetDma = 11;
  EXPECT_EQ(QvCostLoadFramesOf(t).frames, 2);
  // Without a ROM nothing but the accumulators count.
  t.hasRom = 0;
  EXPECT_EQ(QvCostLoadFramesOf(t).frames, 0);
  t.fieldLoader = 1;
  EXPECT_EQ(QvCostLoadFramesOf(t).frames, 1);
}

TEST(CostLoadFrames, TheMusicWaitAndThePowerOnTermsRunOnTheLoaderClock) {
  QvCostLoadTerms t = Location(346886 * 2);
  t.soundWait = 100;  // 120,032 loader cycles
  QvCostLoadFrames r = QvCostLoadFramesOf(t);
  EXPECT_EQ(r.loader, 120032);
  EXPECT_EQ(r.total, 346886 * 2 + QvCostLoaderToCpu(120032));
  EXPECT_EQ(r.frames, 2);
  // The power-on: a first load gains a frame, else its CPU term takes one.
  t.powerCpu = 102888;
  t.powerLoader = 1000;
  r = QvCostLoadFramesOf(t);
  EXPECT_EQ(r.loader, 121032);
  EXPECT_EQ(r.frames, 2 - 1);
  t.firstLoad = 1;
  EXPECT_EQ(QvCostLoadFramesOf(t).frames, 2 + 1);
}

TEST(CostLoadFrames, AWorldLoadCountsItsWalkOrItsPacketsRoundedUp) {
  QvCostLoadTerms t{};
  t.kind = kQvCostLoadWorld;
  t.hasRom = 1;
  t.soundWait = -1;
  t.worldWalk = 346886 * 3 + 48969;
  QvCostLoadFrames r = QvCostLoadFramesOf(t);
  EXPECT_EQ(r.frames, 2);
  EXPECT_EQ(r.nmiAtOnce, 1);
  t.worldSpecial = 1;
  r = QvCostLoadFramesOf(t);
  EXPECT_EQ(r.frames, 3);
  EXPECT_EQ(r.nmiAtOnce, 0);
  // A refused walk: the packets, the special graphics and the fixed rest,
  // one frame less under the NMI-hold timing, never below 0.
  t.worldWalk = -1;
  t.worldSpecial = 0;
  t.worldPackets = 346888 * 2 - kQvCostWorldRefusedExtra + 1;
  EXPECT_EQ(QvCostLoadFramesOf(t).frames, 3);
  t.nmiHold = 1;
  EXPECT_EQ(QvCostLoadFramesOf(t).frames, 2);
  t.worldPackets = -kQvCostWorldRefusedExtra;
  EXPECT_EQ(QvCostLoadFramesOf(t).frames, 0);
  // The location's accumulators are not the world's.
  t.fieldLoader = 999999;
  EXPECT_EQ(QvCostLoadFramesOf(t).cpu, 0);
}

}  // namespace
