/*
 * Checks how a sprite's animation state steps through a packed table of animations. Blob packs
 * lists of records, four frames by facing and then a duration, into the bytes that the finder and
 * the stepper read, and Fresh supplies a reset state. A step changes that state, so the frame
 * expected from one call depends on the calls before it. A reset state has no time left on record
 * 0, so the first step already moves on to the next record.
 */
#include "field/sprite_host_anim.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/synthetic_sheet.h"

namespace {

using Rec = QvTestAnimRecord;  // frames for facings 0-3, duration

std::vector<uint8_t> Blob(const std::vector<std::vector<Rec>>& anims) { return QvTestAnimBlob(anims); }

QvFieldSpriteAnim Fresh() {
  QvFieldSpriteAnim st;
  QvFieldSpriteAnimReset(&st);
  return st;
}

TEST(AnimBlobFind, OutOfRangeAnimationGivesAnimationZero) {
  // The two animations differ in length, one record against two, so the count n alone tells which
  // of them was found.
  auto b = Blob({{{1, 2, 3, 4, 5}}, {{6, 7, 8, 9, 1}, {10, 11, 12, 13, 1}}});
  int32_t n = -1;
  const uint8_t* r = QvFieldAnimBlobFind(b.data(), b.size(), 1, &n);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(r[0], 6);
  // 2 is one past the last animation. The result points at the first record, so its first byte is
  // the frame for facing 0: 1 for animation 0, against 6 for animation 1.
  for (int32_t a : {2, -1, 200}) {
    r = QvFieldAnimBlobFind(b.data(), b.size(), a, &n);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(r[0], 1);
  }
}

TEST(AnimBlobFind, ShortOrTruncatedBlobsGiveNothing) {
  auto b = Blob({{{1, 2, 3, 4, 5}}, {{6, 7, 8, 9, 1}, {10, 11, 12, 13, 1}}});
  int32_t n = -1;
  EXPECT_EQ(QvFieldAnimBlobFind(b.data(), 1, 0, &n), nullptr);
  // A failed search also overwrites the count, so a caller that loops over n records does nothing.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(QvFieldAnimBlobFind(nullptr, 10, 0, &n), nullptr);
  // Animation 1's second record is cut by one byte.
  n = -1;
  EXPECT_EQ(QvFieldAnimBlobFind(b.data(), b.size() - 1, 1, &n), nullptr);
  EXPECT_EQ(n, 0);
  // The size check concerns the requested animation: the missing byte belongs to animation 1, so
  // animation 0 is still found in the same short blob.
  EXPECT_NE(QvFieldAnimBlobFind(b.data(), b.size() - 1, 0, &n), nullptr);
  // Falling back to animation 0 doesn't help when the blob holds no animation at all.
  uint8_t empty[2] = {0, 0};
  EXPECT_EQ(QvFieldAnimBlobFind(empty, 2, 0, &n), nullptr);
}

TEST(SpriteAnimStep, RunningWithoutAnimationSixWalks) {
  // Animations 0 (stand, frame 1) and 1 (walk, frames 20 and 21); no 6.
  auto b = Blob({{{1, 1, 1, 1, 9}}, {{20, 20, 20, 20, 1}, {21, 21, 21, 21, 1}}});
  QvFieldSpriteAnim st = Fresh();
  int32_t f = QvFieldSpriteAnimStep(&st, b.data(), b.size(), kQvAnimModeWalk, 0, 0, 0, 0, 1, 1, 1, 0, nullptr);
  EXPECT_EQ(st.anim, 1);
  // The first step leaves frame 20 at once and shows 21; the next one wraps round to 20.
  EXPECT_EQ(f, 21);
  EXPECT_EQ(QvFieldSpriteAnimStep(&st, b.data(), b.size(), kQvAnimModeWalk, 0, 0, 0, 0, 1, 1, 1, 0, nullptr), 20);
}

TEST(SpriteAnimStep, RunningUsesAnimationSixWhenTheBlobHasIt) {
  // Seven animations make 6 the last valid number, the smallest table in which running has its own
  // animation.
  std::vector<std::vector<Rec>> anims(7, std::vector<Rec>{{1, 1, 1, 1, 5}});
  anims[6] = {{60, 60, 60, 60, 5}, {61, 61, 61, 61, 5}};
  auto b = Blob(anims);
  QvFieldSpriteAnim st = Fresh();
  QvFieldSpriteAnimStep(&st, b.data(), b.size(), kQvAnimModeWalk, 0, 0, 0, 0, 1, 1, 1, 0, nullptr);
  EXPECT_EQ(st.anim, 6);
}

// Each restart takes two off the loop count, so the plays are half the count rounded up: 5 goes to
// 3 and then 1, which is three plays, and 4 goes to 2, which is two.
struct LoopCase {
  int32_t loops;
  int plays;
};
class CountedLoops : public ::testing::TestWithParam<LoopCase> {};

// Frames 10, 11, 12 of one game frame each: a play ends when 12 shows.
TEST_P(CountedLoops, PlaysThenHoldsTheLastFrame) {
  auto b = Blob({{{0, 0, 0, 0, 1}}, {{10, 0, 0, 0, 1}, {11, 0, 0, 0, 1}, {12, 0, 0, 0, 1}}});
  QvFieldSpriteAnim st = Fresh();
  int plays = 0, done = 0, steps = 0;
  // With a count of 1 the steps show 11, 12 and then 12 again with done set. The step that sets
  // done repeats the last frame, so it isn't counted as a play. The limit of 100 ends the loop if
  // done is never set.
  while (!done && steps < 100) {
    int32_t f = QvFieldSpriteAnimStep(&st, b.data(), b.size(), kQvAnimModeCounted, 0, 1, GetParam().loops, 0, 7, 0,
                                      0, 0, &done);
    steps++;
    if (f == 12 && !done) plays++;
    if (done) {
      EXPECT_EQ(f, 12);
    }
  }
  ASSERT_EQ(done, 1);
  EXPECT_EQ(plays, GetParam().plays);
  // The hold leaves the count at 1 for even starting counts too, although 4 and 2 don't reach 1 by
  // steps of two.
  EXPECT_EQ(st.loops, 1);
  EXPECT_EQ(st.position, 2);
  EXPECT_EQ(st.timer, 0);
  // It keeps holding with done set.
  for (int i = 0; i < 3; i++) {
    // Clearing done first shows that each holding step sets it again, not just the step that ended
    // the last play.
    done = 0;
    EXPECT_EQ(QvFieldSpriteAnimStep(&st, b.data(), b.size(), kQvAnimModeCounted, 0, 1, GetParam().loops, 0, 7, 0, 0,
                                    0, &done),
              12);
    EXPECT_EQ(done, 1);
  }
}
INSTANTIATE_TEST_SUITE_P(SpriteAnimStep, CountedLoops,
                         ::testing::Values(LoopCase{4, 2}, LoopCase{5, 3}, LoopCase{1, 1}, LoopCase{2, 1}));

TEST(SpriteAnimStep, LoopCountFourDropsToTwoAtTheRestart) {
  // Frame 0 lasts 4 and frame 1 lasts 1, so the second step wraps, and the timer it loads can only
  // be frame 0's.
  auto b = Blob({{{0, 0, 0, 0, 1}}, {{10, 0, 0, 0, 4}, {11, 0, 0, 0, 1}}});
  QvFieldSpriteAnim st = Fresh();
  int done = 0;
  QvFieldSpriteAnimStep(&st, b.data(), b.size(), kQvAnimModeCounted, 0, 1, 4, 0, 3, 0, 0, 0, &done);
  EXPECT_EQ(st.position, 1);
  EXPECT_EQ(QvFieldSpriteAnimStep(&st, b.data(), b.size(), kQvAnimModeCounted, 0, 1, 4, 0, 3, 0, 0, 0, &done), 10);
  EXPECT_EQ(st.loops, 2);
  EXPECT_EQ(st.timer, 4);  // frame 0's duration
  EXPECT_EQ(done, 0);
}

TEST(SpriteAnimStep, UncountedAnimationLoopsForever) {
  auto b = Blob({{{0, 0, 0, 0, 1}}, {{10, 0, 0, 0, 1}, {11, 0, 0, 0, 1}}});
  QvFieldSpriteAnim st = Fresh();
  int done = 0;
  std::vector<int32_t> seen;
  for (int i = 0; i < 6; i++)
    seen.push_back(QvFieldSpriteAnimStep(&st, b.data(), b.size(), kQvAnimModeCounted, 0, 1, 0, 0, 3, 0, 0, 0, &done));
  // A loop count of 0 means no limit: the two frames alternate and done stays clear.
  EXPECT_EQ(seen, (std::vector<int32_t>{11, 10, 11, 10, 11, 10}));
  EXPECT_EQ(done, 0);
}

TEST(SpriteAnimStep, DurationCountsDownBeforeTheNextFrame) {
  auto b = Blob({{{10, 0, 0, 0, 1}, {11, 0, 0, 0, 3}, {12, 0, 0, 0, 1}}});
  QvFieldSpriteAnim st = Fresh();
  std::vector<int32_t> seen;
  for (int i = 0; i < 5; i++)
    seen.push_back(QvFieldSpriteAnimStep(&st, b.data(), b.size(), kQvAnimModeNumber, 0, 0, 0, 0, 1, 0, 0, 0, nullptr));
  // Frame 11 is loaded with duration 3 and so fills three steps; 12 and 10 follow after one step
  // each.
  EXPECT_EQ(seen, (std::vector<int32_t>{11, 11, 11, 12, 10}));
}

TEST(SpriteAnimStep, FacingPicksTheColumnAndAboveThreeCountsAsDown) {
  // A single record wraps onto itself, so the position stays 0 and the result depends on the
  // facing column alone. Both 4 and -1 fall back to column 1, frame 41.
  auto b = Blob({{{40, 41, 42, 43, 9}}});
  for (auto [facing, expect] : std::vector<std::pair<int32_t, int32_t>>{{0, 40}, {1, 41}, {2, 42}, {3, 43}, {4, 41},
                                                                          {-1, 41}}) {
    QvFieldSpriteAnim st = Fresh();
    EXPECT_EQ(QvFieldSpriteAnimStep(&st, b.data(), b.size(), kQvAnimModeNumber, 0, 0, 0, 0, 1, 0, 0, facing, nullptr),
              expect)
        << facing;
  }
}

TEST(SpriteAnimStep, FrameModeReturnsTheFrameAndTakesTheKey) {
  QvFieldSpriteAnim st = Fresh();
  // The frame number is passed straight through, so this mode works without any blob.
  EXPECT_EQ(QvFieldSpriteAnimStep(&st, nullptr, 0, kQvAnimModeFrame, 0, 0, 0, 37, 5, 0, 0, 0, nullptr), 37);
  EXPECT_EQ(st.key, 5);
}

TEST(SpriteAnimStep, CountedAnimationWithoutFramesIsDone) {
  QvFieldSpriteAnim st = Fresh();
  int done = 0;
  // With nothing to play, counted mode reports done at once, so a caller waiting for the end isn't
  // stuck. Number mode also returns frame 0 but leaves done clear.
  uint8_t blob[1] = {0};
  EXPECT_EQ(QvFieldSpriteAnimStep(&st, blob, 1, kQvAnimModeCounted, 0, 3, 4, 0, 1, 0, 0, 0, &done), 0);
  EXPECT_EQ(done, 1);
  done = 0;
  EXPECT_EQ(QvFieldSpriteAnimStep(&st, blob, 1, kQvAnimModeNumber, 3, 0, 0, 0, 1, 0, 0, 0, &done), 0);
  EXPECT_EQ(done, 0);
}

TEST(SpriteAnimStep, CountedStartFrameSurvivesTheAnimationChange) {
  auto b = Blob({{{0, 0, 0, 0, 1}}, {{10, 0, 0, 0, 1}, {11, 0, 0, 0, 1}, {12, 0, 0, 0, 1}}});
  QvFieldSpriteAnim st = Fresh();
  // Start frame 1: position 1 kept, timer 0, so the first step shows frame 2.
  EXPECT_EQ(QvFieldSpriteAnimStep(&st, b.data(), b.size(), kQvAnimModeCounted, 0, 1, 0, 1, 9, 0, 0, 0, nullptr), 12);
}

}  // namespace
