/*
 * Runs the animation ops and the arc move one step at a time and compares the object's work RAM
 * bytes, the field state and the calls made to the hooks. A test builds a scene, pokes the bytes
 * the op starts from, steps, then plays the part of the animation or movement code by changing a
 * counter before it steps again. The arc move needs a ROM image set before its step, or the op is
 * passed over. The last tests call the step-toward helper and the ROM word reader directly,
 * without a script.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/object_steps.h"
#include "field/vm.h"
#include "field/vm_ops.h"
#include "field/wram.h"
#include "support/object_hooks.h"
#include "support/synthetic_rom.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

// Object n's animation bytes.
constexpr uint32_t kA = 0x7E1780, kB = 0x7E1781, kN = 0x7E1680, kF = 0x7E1681, kG = 0x7E1601, kR = 0x7F0B01,
                   kK = 0x7E1301;

// Per-object bytes lie two apart, so object 1 is reached at the address of object 0 plus 2. Make
// places the ops in the run phase when its last argument is true and in the init phase when it is
// false.
class AnimOps : public QvTestObjectOps {};

// ---- Animation ----

TEST_F(AnimOps, PlayOnceSetsUpWaitsAndRunsOutToNoAnimation) {
  QvTestHookRecorder hooks;
  Make(1, 0, {0xAB, 0x07}, true);
  Poke(kA, 0);
  Poke(kN, 5);
  Poke(kF, 3);
  Poke(kG, 2);
  Poke(kR, 0);
  Poke(kK, 0x44);

  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at);
  EXPECT_EQ(Ram(kB), 7);
  EXPECT_EQ(Ram(kF), 0);
  EXPECT_EQ(Ram(kG), 0);
  // Mode 0 means there is nothing to return to, so the number 5 is replaced by 0xFF as a mark for
  // the end of the play.
  EXPECT_EQ(Ram(kN), 0xFF);  // it had no animation
  EXPECT_EQ(Ram(kA), 2);
  // The count holds one more than the number of plays: one play starts at 2, and 1 means that it
  // has run out.
  EXPECT_EQ(Ram(kR), 2);
  EXPECT_EQ(s->objects[0].animChanges, 1);
  EXPECT_EQ(hooks.Count("spriteRefresh"), 1);

  // Still playing: nothing changes, nothing is refreshed or counted.
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at);
  EXPECT_EQ(Ram(kR), 2);
  EXPECT_EQ(s->objects[0].animChanges, 1);
  EXPECT_EQ(hooks.Count("spriteRefresh"), 1);

  Poke(kR, 1);  // the animation step ran it out
  Poke(kF, 6);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 2);
  EXPECT_EQ(Ram(kR), 0);
  EXPECT_EQ(Ram(kG), 0);
  EXPECT_EQ(Ram(kF), 0);
  // The 0xFF saved at the start leads back to number 0 and mode 0 instead of a loop.
  EXPECT_EQ(Ram(kN), 0);
  EXPECT_EQ(Ram(kA), 0);
  EXPECT_EQ(Ram(kK), 0x44);
  EXPECT_EQ(s->objects[0].animChanges, 2);
  const std::vector<QvTestHookCall> want(2, QvTestHookCall{"spriteRefresh", 0, 0, 0});
  EXPECT_EQ(hooks.calls, want);
}

// Over a loop the old number 5 is kept through the play, so the end can restore mode 1 with the
// same animation.
TEST_F(AnimOps, PlayOnceOverALoopingAnimationReturnsToIt) {
  Make(1, 0, {0xAB, 0x07}, true);
  Poke(kA, 1);
  Poke(kN, 5);
  Poke(kR, 0);
  QvVmStep(s.get(), 0);
  EXPECT_EQ(Ram(kN), 5);
  EXPECT_EQ(Ram(kA), 2);
  Poke(kR, 1);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(Ram(kN), 5);
  EXPECT_EQ(Ram(kA), 1);
}

// A play of 4 is under way when the op asks for 7. The differing number makes it set up again,
// with the count going from 5 back to 2, while the saved number 3 stays for the return.
TEST_F(AnimOps, PlayOnceOfAnotherAnimationStartsItAgain) {
  Make(1, 0, {0xAB, 0x07}, true);
  Poke(kA, 2);
  Poke(kB, 4);
  Poke(kN, 3);
  Poke(kR, 5);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(Ram(kB), 7);
  EXPECT_EQ(Ram(kR), 2);
  EXPECT_EQ(Ram(kN), 3);
  EXPECT_EQ(s->objects[0].animChanges, 1);
}

TEST_F(AnimOps, RepeatCountsOneMoreThanItsOperandInEightBits) {
  // Operand 2 gives a count of 3, by the same rule of one more than the plays.
  Make(2, 0, {0xB7, 0x04, 0x02}, true);
  Poke(kR, 0);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(Ram(kR), 3);

  Make(2, 1, {0xB7, 0x04, 0xFF}, true);
  Poke(kR + 2, 0);
  Poke(kA + 2, 0);
  EXPECT_EQ(QvVmStep(s.get(), 1), 1);
  EXPECT_EQ(Ram(kR + 2), 0);  // 255 + 1 wraps: the op sets up again next frame
  EXPECT_EQ(Ram(kA + 2), 2);
  EXPECT_EQ(s->objects[1].animChanges, 1);
  EXPECT_EQ(QvVmStep(s.get(), 1), 1);
  EXPECT_EQ(s->vm[1].ip, at);
  // Changes are counted by comparing the bytes, not by counting set-ups.
  EXPECT_EQ(s->objects[1].animChanges, 1);  // the same bytes again: no change
}

struct AnimCase {
  const char* name;
  std::vector<uint8_t> ops;
  // The first two values are poked before the step, the six after them are expected after it.
  uint8_t a0, n0;  // mode and number before
  uint8_t a, n, f, g, r, k;
  int step;
};

void PrintTo(const AnimCase& c, std::ostream* os) { *os << c.name; }

class AnimOp : public AnimOps, public testing::WithParamInterface<AnimCase> {};

TEST_P(AnimOp, LeavesTheAnimationBytesAndCountsTheChange) {
  const AnimCase& c = GetParam();
  QvTestHookRecorder hooks;
  Make(2, 1, c.ops, true);
  const uint32_t o = 2;
  Poke(kA + o, c.a0);
  Poke(kN + o, c.n0);
  Poke(kF + o, 4);
  Poke(kG + o, 2);
  Poke(kR + o, 3);
  Poke(kK + o, 0x44);
  Poke(kB + o, 0x55);
  EXPECT_EQ(QvVmStep(s.get(), 1), c.step);
  // The script of a row is a single op, so its size is also the distance the ip moves.
  EXPECT_EQ(s->vm[1].ip, at + int32_t(c.ops.size()));
  EXPECT_EQ(Ram(kA + o), c.a);
  EXPECT_EQ(Ram(kN + o), c.n);
  EXPECT_EQ(Ram(kF + o), c.f);
  EXPECT_EQ(Ram(kG + o), c.g);
  EXPECT_EQ(Ram(kR + o), c.r);
  EXPECT_EQ(Ram(kK + o), c.k);
  // These ops leave the play-once number alone; just $AB and $B7 write it.
  EXPECT_EQ(Ram(kB + o), 0x55);
  EXPECT_EQ(s->objects[1].animChanges, 1);
  const std::vector<QvTestHookCall> want{{"spriteRefresh", 1, 0, 0}};
  EXPECT_EQ(hooks.calls, want);
}

// The fixed frame keeps the count at its preset 3, stores its operand as the frame and ends the
// object's frame. The others clear the count and go on. $B3 and $B4 have no operand and loop
// animations 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Ops, AnimOp,
    testing::Values(AnimCase{"Loop", {0xAA, 0x09}, 3, 5, 1, 9, 0, 0, 0, 0x44, 0},
                    AnimCase{"FixedFrameWithoutAnimation", {0xAC, 0x09}, 0, 5, 3, 0xFF, 0, 0, 3, 0x09, 1},
                    AnimCase{"FixedFrameKeepsTheNumber", {0xAC, 0x09}, 1, 5, 3, 5, 0, 0, 3, 0x09, 1},
                    AnimCase{"Off", {0xAE}, 2, 5, 0, 0, 0, 0, 0, 0x44, 0},
                    AnimCase{"LoopZero", {0xB3}, 0, 5, 1, 0, 0, 0, 0, 0x44, 0},
                    AnimCase{"LoopOne", {0xB4}, 0, 5, 1, 1, 0, 0, 0, 0x44, 0}),
    [](const testing::TestParamInfo<AnimCase>& i) { return std::string(i.param.name); });

TEST_F(AnimOps, TheInitPhaseSetsAnAnimationUpWithoutWaiting) {
  QvTestHookRecorder hooks;
  Poke(kA, 0);
  Poke(kR, 0);
  // If $AB waited here, neither $B7 nor the $84 behind it would be reached. The second set-up
  // overwrites the first: number 3, count 1 + 1 = 2.
  Make(1, 0, {0xAB, 0x07, 0xB7, 0x03, 0x01, 0x84, 0x01}, false);
  EXPECT_EQ(Ram(kA), 2);
  EXPECT_EQ(Ram(kB), 3);  // the second op runs while the first still plays
  EXPECT_EQ(Ram(kR), 2);
  EXPECT_EQ(s->objects[0].solid, 1);  // and the phase went on past both
  // Set-ups in the init phase are not counted as changes and ask for no sprite refresh.
  EXPECT_EQ(s->objects[0].animChanges, 0);
  EXPECT_TRUE(hooks.calls.empty());
}

// ---- The arc move ----

struct ArcCase {
  const char* name;
  uint8_t x, y;          // the object's tile
  uint8_t b1, b2, b3;    // target tile and height
  uint16_t vx, vy;       // the speed words the set-up leaves
  uint8_t steps;
  uint16_t yWord;        // the y speed word after the lift
};

void PrintTo(const ArcCase& c, std::ostream* os) { *os << c.name; }

class ArcMove : public AnimOps, public testing::WithParamInterface<ArcCase> {
 protected:
  // Kept in the fixture so that the image handed to the engine lives through the whole test.
  QvTestRom rom = QvTestRomMake();
};

TEST_P(ArcMove, SetsUpTheMoveWithItsEightBitStepCountAndWaits) {
  const ArcCase& c = GetParam();
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  QvTestHookRecorder hooks;
  // The hook takes the place of the speed calculation and leaves these words, so the step count
  // can be worked out by hand.
  hooks.arcSpeedX = c.vx;
  hooks.arcSpeedY = c.vy;
  Make(2, 1, {0x7A, c.b1, c.b2, c.b3}, true);
  Poke(0x7E1803, c.x);
  Poke(0x7E1883, c.y);
  Poke(0x7E1A83, 0x01);  // the draw byte beside the move flag
  Poke(0x7E1A82, 0x5A);
  Poke(0x7E1A03, 0x5A);
  s->moveSpeed[1] = 0x123;
  // Leftovers of an earlier move: the set-up has to clear the velocities and the slide, or they
  // would act on top of the arc.
  s->velX[1] = 1.5;
  s->velY[1] = -2;
  s->slideActive[1] = 1;

  EXPECT_EQ(QvVmStep(s.get(), 1), 1);
  EXPECT_EQ(s->vm[1].ip, at);
  // Here the word points at the opcode itself, again with the table size added.
  EXPECT_EQ(QvWramRead16(w, 0x7E01C7), uint32_t(at) + s->tableSize);
  EXPECT_EQ(Ram(0x7E01F0), c.x);
  EXPECT_EQ(Ram(0x7E01F1), c.y);
  EXPECT_EQ(Ram(0x7E01F2), c.b1);
  EXPECT_EQ(Ram(0x7E01F3), c.b2);
  EXPECT_EQ(Ram(0x7E01C1), c.b3);
  // The speed in the field state is wider than the byte in work RAM: 0x123 arrives as 0x23.
  EXPECT_EQ(Ram(0x7E1A02), 0x23);  // the speed byte from the field state
  EXPECT_EQ(Ram(0x7E1B83), c.b3);
  EXPECT_EQ(Ram(0x7E1A03), c.steps);
  EXPECT_EQ(Ram(0x7E1A82), 1);
  EXPECT_EQ(Ram(0x7E1A83), 0x01);
  EXPECT_EQ(Ram(0x7E1B82), 1);
  EXPECT_EQ(QvWramRead16(w, 0x7E1902), c.vx);
  EXPECT_EQ(QvWramRead16(w, 0x7E1982), c.yWord);
  EXPECT_EQ(s->moveTask[1], 1);
  // The count is kept in work RAM and in the field state, and both have to start equal.
  EXPECT_EQ(s->moveCycles[1], c.steps);
  EXPECT_EQ(s->velX[1], 0);
  EXPECT_EQ(s->velY[1], 0);
  EXPECT_EQ(s->slideActive[1], 0);
  const std::vector<QvTestHookCall> want{{"arcMoveSetup", 1, 0, 0}};
  EXPECT_EQ(hooks.calls, want);
}

// Steps are the tile distance * 256 / the speed's magnitude, in eight bits: 4 * 256 / 32 = 32,
// while 5 * 256 / 3 = 426 wraps to 0xAA. X is tried first, then y; without a count from either,
// the height is used. The y word then loses height * steps / 2: 4 * 32 / 2 = 64 turns 0 into
// 0xFFC0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArcMove,
    testing::Values(ArcCase{"AlongX", 2, 3, 6, 3, 4, 0x0020, 0x0000, 32, 0xFFC0},
                    ArcCase{"StepsWrapAtEightBits", 2, 3, 7, 3, 2, 0x0003, 0x0000, 0xAA, 0xFF56},
                    ArcCase{"LeftwardsTakesTheMagnitude", 10, 3, 6, 3, 0, 0xFFE0, 0x0010, 32, 0x0010},
                    ArcCase{"FarTileIsASignedByteDifference", 0, 3, 0xC0, 3, 0, 0x0030, 0x0000, 0x55, 0x0000},
                    ArcCase{"NoXSpeedFallsToY", 2, 3, 6, 5, 1, 0x0000, 0x0010, 32, 0x0000},
                    ArcCase{"UpwardsTakesTheMagnitude", 2, 5, 2, 2, 2, 0x0000, 0xFFF0, 48, 0xFFC0},
                    ArcCase{"NeitherLegTakesTheHeight", 2, 3, 2, 3, 9, 0x0000, 0x0100, 9, 0x00D8},
                    ArcCase{"TheYWordWraps", 2, 3, 2, 3, 0xFF, 0x0000, 0x0010, 0xFF, 0x8110}),
    [](const testing::TestParamInfo<ArcCase>& i) { return std::string(i.param.name); });

TEST_F(AnimOps, TheArcMoveWaitsForItsFramesThenPasses) {
  QvTestRom rom = QvTestRomMake();
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  QvTestHookRecorder hooks;
  hooks.arcSpeedX = 0x10;
  Make(1, 0, {0x7A, 4, 0, 2}, true);
  Poke(0x7E1801, 0);
  Poke(0x7E1881, 0);
  Poke(0x7E1A81, 0x01);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  // Four tiles at speed 0x10 take 4 * 256 / 16 = 64 frames.
  ASSERT_EQ(s->moveCycles[0], 64);
  // The wait in the field step follows moveCycles, so setting it stands in for the movement code.
  s->moveCycles[0] = 5;  // the movement code counts it down
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at);
  EXPECT_EQ(Ram(0x7E1A80), 1);
  EXPECT_EQ(hooks.Count("arcMoveSetup"), 1);
  s->moveCycles[0] = 0;
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 4);
  EXPECT_EQ(s->moveTask[0], 0);
  // The end clears both move flags, but not the draw byte next to the first one.
  EXPECT_EQ(Ram(0x7E1A80), 0);
  EXPECT_EQ(Ram(0x7E1B80), 0);
  EXPECT_EQ(Ram(0x7E1A81), 0x01);
}

// Without an image the op is stepped over in the same frame before it writes a thing, so the
// script cannot hang on a move that does not start.
TEST_F(AnimOps, WithoutARomImageTheArcMoveIsPassed) {
  QvTestHookRecorder hooks;
  Make(1, 0, {0x7A, 4, 0, 2}, true);
  Poke(0x7E01F2, 0x5A);
  Poke(0x7E1A80, 0x00);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 4);
  EXPECT_EQ(Ram(0x7E01F2), 0x5A);
  EXPECT_EQ(Ram(0x7E1A80), 0x00);
  EXPECT_EQ(s->moveTask[0], 0);
  EXPECT_TRUE(hooks.calls.empty());
}

TEST_F(AnimOps, TheGamesArcMoveWaitsOnItsOwnStepCountWhileAMoveRuns) {
  Make(2, 1, {0x7A, 4, 0, 2}, true);
  // The handler is called directly, without the field's step around it, so the wait here depends
  // on $1A03 in work RAM rather than on moveCycles.
  const QvVmPortCall call = QvVmPortCallMake(s.get(), 1, at);
  Poke(0x7E1A82, 1);
  Poke(0x7E1B82, 1);
  Poke(0x7E1A03, 3);
  Poke(0x7E01F2, 0x5A);
  QvVmPortResult r{};
  ASSERT_EQ(QvVmPortArcMoveOp(&call, &r), 1);
  // While it waits, next is the op's own address and cont is 0; once the count is 0, next lies
  // four bytes on and cont is 1.
  EXPECT_EQ(r.next, call.at);
  EXPECT_EQ(r.cont, 0);
  EXPECT_EQ(r.modelled, 1);
  EXPECT_EQ(Ram(0x7E1A82), 1);
  EXPECT_EQ(Ram(0x7E01F2), 0x5A);  // no new set-up
  Poke(0x7E1A03, 0);
  ASSERT_EQ(QvVmPortArcMoveOp(&call, &r), 1);
  EXPECT_EQ(r.next, uint32_t(call.at) + 4);
  EXPECT_EQ(r.cont, 1);
  EXPECT_EQ(Ram(0x7E1A82), 0);
  EXPECT_EQ(Ram(0x7E1B82), 0);
  const QvVmPortCall other = QvVmPortCallMake(s.get(), 1, at + 4);  // the halt after it
  // The handler returns 0 for an opcode that is not its own.
  EXPECT_EQ(QvVmPortArcMoveOp(&other, &r), 0);
}

TEST_F(AnimOps, WithoutAnArcHookTheMovementSetUpGivesTheSpeedsTheStepsCountFrom) {
  QvTestRom rom = QvTestRomMake();
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  Make(2, 1, {0x7A, 4, 0, 2}, true);
  // Two objects are run so that the per-object offset of the speed and count bytes is tested as
  // well.
  s->vm[0].ip = at;  // object 0 runs the same op
  for (uint32_t a : {0x7E1801u, 0x7E1803u, 0x7E1881u, 0x7E1883u}) Poke(a, 0);
  Poke(0x7E1900, 0x40);
  Poke(0x7E1902, 0x40);
  QvVmStep(s.get(), 0);
  QvVmStep(s.get(), 1);
  // The set-up rewrote the preset speed; the step count follows what it left.
  for (uint32_t o : {0u, 2u}) {
    const int v = int8_t(Ram(0x7E1900 + o));
    // Repeats the op's own sum for a distance of four tiles: a speed byte of 0x20 or 0xE0 gives
    // 32. A speed of 0 falls back to the height, 2.
    const int steps = v != 0 ? (4 * 256 / (v < 0 ? -v : v)) & 0xFF : 2;
    EXPECT_EQ(Ram(0x7E1A01 + o), steps) << o;
  }
  EXPECT_EQ(notes.text.find("NOT PORTED"), std::string::npos);
}

// ---- Step toward ----

struct StepCase {
  const char* name;
  uint16_t tx, ty;  // the target's position words (the object stands at $0345, $0560)
  uint8_t vx, vy;
  int result;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class StepToward : public testing::TestWithParam<StepCase> {};

// Positions count sixteenths of a pixel, so 0x0345 and 0x034A are both pixel 0x34 and need no
// step. A speed of 0x10 is one pixel forwards and 0xF0 one pixel back.
TEST_P(StepToward, SetsAOnePixelStepOnEachAxisWhoseWholePixelsDiffer) {
  const StepCase& c = GetParam();
  QvWram* w = QvWramCreate();
  // The target is given as a byte offset, twice the object number; the mover at offset 4 is object
  // 2.
  QvWramWrite16(w, 0x7E01E9, 10);  // object 5
  QvWramWrite16(w, 0x7E1804, 0x0345);
  QvWramWrite16(w, 0x7E1884, 0x0560);
  QvWramWrite16(w, 0x7E180A, c.tx);
  QvWramWrite16(w, 0x7E188A, c.ty);
  // Markers that show that an axis without a difference is set to 0, not skipped.
  QvWramWrite8(w, 0x7E1904, 0x77);
  QvWramWrite8(w, 0x7E1984, 0x77);
  QvWramWrite8(w, 0x7F0B04, 0x5A);
  QvWramWrite8(w, 0x7E1A05, 0x5A);
  EXPECT_EQ(QvFieldObjStepToward(w, 4), c.result);
  EXPECT_EQ(QvWramRead8(w, 0x7E1904), c.vx);
  EXPECT_EQ(QvWramRead8(w, 0x7E1984), c.vy);
  EXPECT_EQ(QvWramRead8(w, 0x7E01D9), 0x60);  // the y word's, read last
  EXPECT_EQ(QvWramRead8(w, 0x7E01DA), 0x05);
  // The two count bytes are set to 1 for a single frame of movement, and stay as they were when
  // the target is already reached.
  EXPECT_EQ(QvWramRead8(w, 0x7F0B04), c.result ? 1 : 0x5A);
  EXPECT_EQ(QvWramRead8(w, 0x7E1A05), c.result ? 1 : 0x5A);
  QvWramFree(w);
}

INSTANTIATE_TEST_SUITE_P(Cases, StepToward,
                         testing::Values(StepCase{"SameWholePixel", 0x034A, 0x056F, 0, 0, 0},
                                         StepCase{"TargetAbove", 0x0348, 0x0530, 0, 0xF0, 1},
                                         StepCase{"TargetRightAndBelow", 0x0400, 0x0600, 0x10, 0x10, 1},
                                         StepCase{"TargetLeft", 0x0335, 0x0560, 0xF0, 0, 1}),
                         [](const testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

TEST(StepTowardBounds, OffsetsOutsideTheObjectArraysChangeNothing) {
  QvWram* w = QvWramCreate();
  // Offset 128 would put the x speed at $1900 + $80 = $1980, which is object 0's y speed, so the
  // marker there catches a write past the array.
  QvWramWrite8(w, 0x7E1980, 0x77);
  QvWramWrite8(w, 0x7E1900 + 128, 0x77);
  EXPECT_EQ(QvFieldObjStepToward(w, -2), 0);
  EXPECT_EQ(QvFieldObjStepToward(w, 128), 0);
  EXPECT_EQ(QvFieldObjStepToward(nullptr, 0), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E1980), 0x77);
  EXPECT_EQ(QvWramRead8(w, 0x7E1900 + 128), 0x77);
  QvWramFree(w);
}

// ---- ROM words ----

TEST(FieldRomWord, ReadsLittleEndianAndZeroPastTheImage) {
  QvFieldEngineReset();
  EXPECT_EQ(QvFieldRomWord(0), 0);
  const uint8_t rom[] = {0x12, 0x34, 0x56};
  QvFieldRomSet(rom, 3);
  EXPECT_EQ(QvFieldRomWord(0), 0x3412);
  EXPECT_EQ(QvFieldRomWord(1), 0x5634);
  // Just the low byte lies inside the image, so the high byte reads as 0 and the word is still
  // returned.
  EXPECT_EQ(QvFieldRomWord(2), 0x0056);
  EXPECT_EQ(QvFieldRomWord(3), 0);
  EXPECT_EQ(QvFieldRomWord(-1), 0);
  // Adding 1 to this offset for the high byte would overflow a 32-bit int, so the bounds check
  // must not be written that way.
  EXPECT_EQ(QvFieldRomWord(INT32_MAX), 0);
  // Takes the image out of the engine again before the local array goes out of scope.
  QvFieldRomSet(nullptr, 0);
}

}  // namespace
