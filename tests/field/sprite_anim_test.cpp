/*
 * Checks how field objects animate, using bare working memory and a synthetic ROM. A tick counts
 * the frame timer down, steps the index and queues the object for upload; the frame lookup turns
 * mode, facing, animation and index into a frame number; the object step picks facing and
 * animation from the movement bytes. Tests plant tables and state, call one of these and read
 * memory back. A queued object does not advance, so the queue has to be emptied between steps.
 * Screen positions are checked at the end.
 */
#include "field/sprite_anim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "field/wram.h"
#include "support/synthetic_rom.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

// Object tables have two-byte entries, so the offset is twice the object number, even and below
// 128. Added to an odd base such as $1601, it reaches the second byte of the entry.
constexpr int kObj = 6;  // object 3
constexpr uint16_t kDurations = 0x8000;
constexpr uint16_t kFrames = 0x9000;
// Distance between the frame tables of two facings. At four bytes an animation a block holds
// numbers 0 to 7; a higher one would run into the next facing.
constexpr uint16_t kFacingBlock = 0x0020;

class SpriteAnim : public testing::Test {
 protected:
  std::unique_ptr<QvWram, WramFree> wram{QvWramCreate()};
  // Initialized from wram, which owns the memory and therefore has to be declared first.
  QvWram* w = wram.get();
  QvTestRom rom = QvTestRomMake();

  void SetUp() override {
    memset(w->bytes, 0, sizeof w->bytes);
    QueueEmpty();
    QvWramWrite8(w, 0x7E1100 + kObj, 4);  // an ordinary object
    QvWramWrite16(w, 0x7E1580 + kObj, kDurations);
    QvWramWrite16(w, 0x7E1500 + kObj, kFrames);
    QvWramWrite16(w, 0x7E1480 + kObj, kFacingBlock);
    QvWramWrite8(w, 0x7E1600 + kObj, 1);
  }
  uint8_t At(uint32_t a) const { return QvWramRead8(w, a); }
  void Put(uint32_t a, uint8_t v) { QvWramWrite8(w, a, v); }
  // The frame upload of every queued object is done.
  void QueueEmpty() {
    // $80 stands for no object in the head, the tail and the links. It cannot clash with a real
    // one, as offsets stay below 128.
    Put(0x7E0176, 0x80);
    Put(0x7E0177, 0x80);
    for (uint32_t o = 0; o < 128; o += 2) Put(0x7E1081 + o, 0x80);
  }
  void Durations(int anim, std::initializer_list<uint8_t> d) {
    // A list ends with 0 and has four bytes, the 0 included, before the next animation begins.
    QvTestRomPutBlock(rom, QvTestRomAt(0x240000 + kDurations + 4 * anim), d);
  }
  void Frames(int facing, int anim, std::initializer_list<uint8_t> f) {
    // Frame lists end with $FF and not with 0, because 0 is a valid frame.
    QvTestRomPutBlock(rom, QvTestRomAt(0x240000 + kFrames + facing * kFacingBlock + 4 * anim), f);
  }
  void Tick() { QvFieldAnimTick(w, rom.data(), int32_t(rom.size()), kObj); }
  int Frame() { return QvFieldAnimFrame(w, rom.data(), int32_t(rom.size()), kObj); }
  // Arms of C0/9F6F: the word for a direction class at C0/9FF7.
  void Arm(int dirClass, uint16_t m) { QvTestRomPut16(rom, 0x9FF7 + dirClass, m); }
  void Step() { QvFieldObjAnimStep(w, rom.data(), int32_t(rom.size()), kObj); }
};

// ---- The frame timer ----

TEST_F(SpriteAnim, ALoopingAnimationStepsByItsDurationsAndWrapsToFrameZero) {
  Put(0x7E1780 + kObj, 1);
  Put(0x7E1680 + kObj, 2);
  Durations(2, {3, 2, 4, 0});
  Frames(1, 2, {10, 11, 12, 0xFF});
  struct Want {
    uint8_t index, timer;
    int frame;
  };
  // The index moves on before its duration is read, so from index 0 and timer 0 the first tick
  // goes straight to index 1 with timer 2. Index 3 finds the closing 0, and the animation wraps to
  // index 0 with timer 3.
  const Want want[] = {{1, 2, 11}, {1, 1, 11}, {2, 4, 12}, {2, 3, 12}, {2, 2, 12}, {2, 1, 12},
                       {0, 3, 10}, {0, 2, 10}, {0, 1, 10}, {1, 2, 11}, {1, 1, 11}, {2, 4, 12}};
  for (size_t t = 0; t < std::size(want); t++) {
    Tick();
    // Otherwise the object would still be queued at the next step, and its animation would wait
    // instead of advancing.
    QueueEmpty();
    EXPECT_EQ(At(0x7E1681 + kObj), want[t].index) << "tick " << t + 1;
    EXPECT_EQ(At(0x7E1601 + kObj), want[t].timer) << "tick " << t + 1;
    EXPECT_EQ(Frame(), want[t].frame) << "tick " << t + 1;
  }
  EXPECT_EQ(QvWramRead16(w, 0x7E01C1), kDurations + 8);  // the duration entry of animation 2
}

TEST_F(SpriteAnim, TheTimerRunsOutOnlyFromOneAndNewFramesQueueTheObject) {
  Put(0x7E1780 + kObj, 0);
  Put(0x7E1680 + kObj, 1);
  Durations(1, {5, 6, 0});
  Put(0x7E1601 + kObj, 2);
  Tick();
  EXPECT_EQ(At(0x7E1601 + kObj), 1);
  EXPECT_EQ(At(0x7E1681 + kObj), 0);
  EXPECT_EQ(At(0x7E0176), 0x80);  // nothing queued while counting down
  Tick();
  EXPECT_EQ(At(0x7E1681 + kObj), 1);
  EXPECT_EQ(At(0x7E1601 + kObj), 6);
  EXPECT_EQ(At(0x7E0176), kObj);
  EXPECT_EQ(At(0x7E0177), kObj);
  EXPECT_EQ(At(0x7E1081 + kObj), 0x80);
}

// A counted animation (mode 2) of three frames: the repeat count decides
// how often it restarts before it holds its last frame.
struct CountCase {
  uint8_t count;
  int restarts;
};

class CountedAnim : public SpriteAnim, public testing::WithParamInterface<CountCase> {};

TEST_P(CountedAnim, RestartsByTheRepeatCountThenHoldsTheLastFrame) {
  const CountCase& c = GetParam();
  Put(0x7E1780 + kObj, 2);
  Put(0x7E1680 + kObj, 0xFF);
  Put(0x7E1781 + kObj, 1);  // the secondary animation is the one played
  Durations(1, {2, 2, 2, 0});
  Durations(0xFF, {9, 0});  // would be read if the primary number were used
  Put(0x7F0B01 + kObj, c.count);
  int restarts = 0;
  for (int t = 0; t < 40; t++) {
    const uint8_t before = At(0x7E1681 + kObj);
    Tick();
    QueueEmpty();
    // The start at index 0 is not counted, nor is the hold, which keeps the index at 2.
    if (before != 0 && At(0x7E1681 + kObj) == 0) restarts++;
  }
  EXPECT_EQ(restarts, c.restarts);
  EXPECT_EQ(At(0x7F0B01 + kObj), 1);
  // Held: the index sits on the last frame and the timer reloads from the
  // first duration whenever the list ends again.
  EXPECT_EQ(At(0x7E1681 + kObj), 2);
  EXPECT_EQ(QvWramRead16(w, 0x7E01C1), kDurations + 4);
}

// The end of a pass lowers the count; if that gives 1, or it was 1 already, the last frame is
// held. Otherwise the count drops once more and the animation restarts. So 5 goes to 3 and then 1
// with two restarts, 4 goes to 2 with one and then holds, and 2 holds at once.
INSTANTIATE_TEST_SUITE_P(Counts, CountedAnim,
                         testing::Values(CountCase{1, 0}, CountCase{2, 0}, CountCase{3, 1}, CountCase{4, 1},
                                         CountCase{5, 2}));

TEST_F(SpriteAnim, ACountedAnimationAtItsEndStepsBackAndTakesTheFirstDuration) {
  Put(0x7E1780 + kObj, 2);
  Put(0x7E1781 + kObj, 0);
  Durations(0, {7, 3, 0});
  Put(0x7F0B01 + kObj, 2);
  Put(0x7E1681 + kObj, 1);
  // Index 2 is the closing 0 and the count falls from 2 to 1, so the index returns to 1. The timer
  // takes 7, not the 3 that belongs to index 1.
  Tick();
  EXPECT_EQ(At(0x7E1681 + kObj), 1);
  EXPECT_EQ(At(0x7E1601 + kObj), 7);
  EXPECT_EQ(At(0x7F0B01 + kObj), 1);
}

TEST_F(SpriteAnim, ARepeatCountOfZeroWrapsAsEightBits) {
  Put(0x7E1780 + kObj, 2);
  Durations(0, {4, 0});
  Put(0x7F0B01 + kObj, 0);
  Put(0x7E1681 + kObj, 0);
  Tick();
  // Two are taken from 0, so zero does not mean no repeats. In a one-frame list the index is 0
  // after a restart and a hold alike, and only the count tells them apart.
  EXPECT_EQ(At(0x7F0B01 + kObj), 0xFE);
  EXPECT_EQ(At(0x7E1681 + kObj), 0);
  EXPECT_EQ(At(0x7E1601 + kObj), 4);
}

// ---- The upload queue ----

struct QueueCase {
  const char* name;
  uint8_t cls, flag178, head, tail, link, lastLink;  // lastLink: $1081 of the old tail
  bool advances;
  uint8_t wantHead, wantTail, wantLink, wantLastLink, wantFlag178;
};

class UploadQueue : public SpriteAnim, public testing::WithParamInterface<QueueCase> {};

TEST_P(UploadQueue, PushesAtTheHeadOrAppendsAndWaitsWhileQueued) {
  const QueueCase& c = GetParam();
  constexpr int kOther = 20;
  Put(0x7E1100 + kObj, c.cls);
  Put(0x7E0178, c.flag178);
  Put(0x7E0176, c.head);
  Put(0x7E0177, c.tail);
  Put(0x7E1081 + kObj, c.link);
  Put(0x7E1081 + kOther, c.lastLink);
  // The timer is 0, so a free object reaches index 1 on this one tick, and an index of 0 means
  // that it had to wait.
  Durations(0, {5, 5, 0});
  Tick();
  EXPECT_EQ(At(0x7E1681 + kObj), c.advances ? 1 : 0);
  EXPECT_EQ(At(0x7E0176), c.wantHead);
  EXPECT_EQ(At(0x7E0177), c.wantTail);
  EXPECT_EQ(At(0x7E1081 + kObj), c.wantLink);
  EXPECT_EQ(At(0x7E1081 + kOther), c.wantLastLink);
  EXPECT_EQ(At(0x7E0178), c.wantFlag178);
}

// An append stores the object in the old tail's link and moves the tail, so 20 gets link 6. A push
// links the object to the old head and leaves the tail at 20. The link alone cannot tell whether
// an object is queued, because the tail's link is $80 as well; TailAlready covers that.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadQueue,
    testing::Values(
        // An ordinary object goes to the tail of an empty queue and of a queue.
        QueueCase{"TailEmpty", 4, 0, 0x80, 0x80, 0x80, 0x80, true, kObj, kObj, 0x80, 0x80, 0},
        QueueCase{"TailAppend", 4, 0, 20, 20, 0x80, 0x80, true, 20, kObj, 0x80, kObj, 0},
        // Already the tail, or linked in the queue: the animation waits.
        QueueCase{"TailAlready", 4, 0, 20, kObj, 0x80, kObj, false, 20, kObj, 0x80, kObj, 0},
        QueueCase{"TailLinked", 4, 0, kObj, 20, 20, 0x80, false, kObj, 20, 20, 0x80, 0},
        // The lead is pushed at the head, also before another object.
        QueueCase{"HeadEmpty", 0, 0, 0x80, 0x80, 0x80, 0x80, true, kObj, kObj, 0x80, 0x80, 0},
        QueueCase{"HeadPush", 0, 0, 20, 20, 0x80, 0x80, true, kObj, 20, 20, 0x80, 0},
        QueueCase{"HeadAlready", 0, 0, kObj, kObj, 0x80, 0x80, false, kObj, kObj, 0x80, 0x80, 0},
        // A party slot 1 or 2 object goes to the head once while $0178 is 2.
        QueueCase{"SlotFlagged", 1, 2, 20, 20, 0x80, 0x80, true, kObj, 20, 20, 0x80, 0},
        QueueCase{"SlotPlain", 2, 1, 20, 20, 0x80, 0x80, true, 20, kObj, 0x80, kObj, 1},
        // An object that is off is not queued and does not animate.
        QueueCase{"Off", 0x84, 0, 0x80, 0x80, 0x80, 0x80, false, 0x80, 0x80, 0x80, 0x80, 0}),
    [](const testing::TestParamInfo<QueueCase>& i) { return std::string(i.param.name); });

// ---- The frame lookup ----

TEST_F(SpriteAnim, TheFrameComesFromTheFacingBlock) {
  Put(0x7E1780 + kObj, 1);
  Put(0x7E1680 + kObj, 3);
  Put(0x7E1681 + kObj, 1);
  // The $FF at index 0 shows that the lookup reads just the byte at the current index and does not
  // scan the list for its end.
  for (int f = 0; f < 4; f++) Frames(f, 3, {0xFF, uint8_t(40 + f)});
  for (int f = 0; f < 4; f++) {
    Put(0x7E1600 + kObj, uint8_t(f));
    EXPECT_EQ(Frame(), 40 + f) << "facing " << f;
  }
}

TEST_F(SpriteAnim, TheOneFrameModeShowsItsFixedFrame) {
  Put(0x7E1780 + kObj, 3);
  Put(0x7E1301 + kObj, 0x2C);
  Frames(1, 0, {1, 2, 3});
  EXPECT_EQ(Frame(), 0x2C);
}

TEST_F(SpriteAnim, PastTheFrameTableALoopingAnimationTakesItsFirstFrame) {
  Put(0x7E1780 + kObj, 0);
  Put(0x7E1680 + kObj, 2);
  Put(0x7E1681 + kObj, 2);
  Frames(1, 2, {21, 22, 0xFF});
  EXPECT_EQ(Frame(), 21);
  EXPECT_EQ(At(0x7E1681 + kObj), 0xFF);  // the next step lands on frame 0
}

TEST_F(SpriteAnim, PastTheFrameTableACountedAnimationHasNoFrame) {
  Put(0x7E1780 + kObj, 2);
  Put(0x7E1781 + kObj, 1);
  Put(0x7E1681 + kObj, 1);
  Frames(1, 1, {30, 0xFF});
  Put(0x7F0B01 + kObj, 3);
  // The lookup itself lowers the repeat count at the end of the list, so calling it once more
  // changes state. It stops at 1, which keeps a held animation from starting over.
  EXPECT_EQ(Frame(), -1);
  EXPECT_EQ(At(0x7F0B01 + kObj), 2);
  EXPECT_EQ(At(0x7E1681 + kObj), 1);
  Put(0x7F0B01 + kObj, 1);
  EXPECT_EQ(Frame(), -1);
  EXPECT_EQ(At(0x7F0B01 + kObj), 1);
}

TEST_F(SpriteAnim, AnEmptyFrameTableHasNoFrame) {
  Put(0x7E1780 + kObj, 1);
  Put(0x7E1680 + kObj, 0);
  Frames(1, 0, {0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(Frame(), -1);
}

TEST_F(SpriteAnim, WithoutARomTheTimerRestartsAndNothingIsRead) {
  Put(0x7E1780 + kObj, 1);
  Put(0x7E1681 + kObj, 4);
  // Missing ROM bytes count as zero. A zero duration ends the list, so index 4 wraps to 0 and the
  // timer gets a first duration of 0.
  QvFieldAnimTick(w, nullptr, 0, kObj);
  EXPECT_EQ(At(0x7E1681 + kObj), 0);
  EXPECT_EQ(At(0x7E1601 + kObj), 0);
  EXPECT_EQ(QvFieldAnimFrame(w, nullptr, 0, kObj), 0);  // a zero frame table gives frame 0
}

TEST_F(SpriteAnim, BadObjectsChangeNothing) {
  Durations(0, {5, 5, 0});
  std::vector<uint8_t> before(w->bytes, w->bytes + sizeof w->bytes);
  // Negative, odd or past the 128 bytes of a table: an odd offset would mix up the two bytes of an
  // entry, and 128 would land in the next table.
  for (int obj : {-2, 1, 7, 128, 200}) {
    QvFieldAnimTick(w, rom.data(), int32_t(rom.size()), obj);
    EXPECT_EQ(QvFieldAnimFrame(w, rom.data(), int32_t(rom.size()), obj), -1);
    EXPECT_EQ(QvFieldAnimSet(w, obj, 5), 0);
    QvFieldObjAnimStep(w, rom.data(), int32_t(rom.size()), obj);
    QvFieldAnimArm(w, rom.data(), int32_t(rom.size()), obj, 0);
    QvFieldScreenPos(w, obj);
  }
  QvFieldAnimArm(w, rom.data(), int32_t(rom.size()), kObj, 256);
  QvFieldAnimArm(w, rom.data(), int32_t(rom.size()), kObj, -2);
  EXPECT_EQ(0, memcmp(before.data(), w->bytes, before.size()));
}

TEST_F(SpriteAnim, SettingTheSameAnimationKeepsItsFrameAndTimer) {
  Put(0x7E1680 + kObj, 6);
  Put(0x7E1681 + kObj, 3);
  Put(0x7E1601 + kObj, 9);
  // Were index and timer cleared here too, an animation requested on every frame would never get
  // past its start. The return value tells whether the number changed.
  EXPECT_EQ(QvFieldAnimSet(w, kObj, 6), 0);
  EXPECT_EQ(At(0x7E1681 + kObj), 3);
  EXPECT_EQ(At(0x7E1601 + kObj), 9);
  EXPECT_EQ(QvFieldAnimSet(w, kObj, 7), 1);
  EXPECT_EQ(At(0x7E1680 + kObj), 7);
  EXPECT_EQ(At(0x7E1681 + kObj), 0);
  EXPECT_EQ(At(0x7E1601 + kObj), 0);
}

// ---- The lead's facing and animation ----

TEST_F(SpriteAnim, TheStepBytesFoldIntoTheDirectionClass) {
  // x = -8 folds to 40 (class 40 >> 3 = 5), y = 6: ((5 | 6) AND $7E) = 6.
  Put(0x7E1D2C, 0xF8);
  Put(0x7E1D2D, 0x06);
  // The class is a byte offset into a table of words, hence the cleared lowest bit.
  Arm(6, 0xA171);
  Arm(4, 0xA18C);  // the class without the fold
  Put(0x7E1680 + kObj, 9);
  QvWramWrite16(w, 0x7E0158, 0x1234);
  Step();
  EXPECT_EQ(At(0x7E01DB), 5);
  EXPECT_EQ(At(0x7E1680 + kObj), 1);
  EXPECT_EQ(QvWramRead16(w, 0x7E0158), 0);
  EXPECT_EQ(At(0x7E01E5), 0);
}

TEST_F(SpriteAnim, AFacingArmSetsTheFacingAndContinuesToTheWalk) {
  // The arm at $A080: facing at +3, continuation word at +8.
  Arm(0, 0xA080);
  QvTestRomPut8(rom, 0xA083, 2);
  // The continuation counts from the end of its own word, ten bytes into the arm: $A080 + 10 + 258
  // = $A18C.
  QvTestRomPut16(rom, 0xA088, 0xA18C - 0xA080 - 10);
  QvWramWrite16(w, 0x7E0158, 0x0100);
  Put(0x7E0197, kObj);  // the lead, standing still: 23
  Step();
  EXPECT_EQ(At(0x7E1600 + kObj), 2);
  EXPECT_EQ(At(0x7E1680 + kObj), 23);
  EXPECT_EQ(QvWramRead16(w, 0x7E0158), 0);
}

struct DiagonalCase {
  uint8_t facing, want;
};

class DiagonalArm : public SpriteAnim, public testing::WithParamInterface<DiagonalCase> {};

TEST_P(DiagonalArm, KeepsEitherOfItsFacingsElseTakesThePreferredOne) {
  Arm(2, 0xA100);
  QvTestRomPut8(rom, 0xA106, 0);   // up
  QvTestRomPut8(rom, 0xA10A, 3);   // right
  QvTestRomPut8(rom, 0xA10E, 3);   // otherwise right
  // This word ends 21 bytes into the arm, so 92 leads from $A115 to $A171.
  QvTestRomPut16(rom, 0xA113, 0xA171 - 0xA100 - 21);
  Put(0x7E1D2D, 2);
  Put(0x7E1600 + kObj, GetParam().facing);
  Step();
  EXPECT_EQ(At(0x7E1600 + kObj), GetParam().want);
  EXPECT_EQ(At(0x7E1680 + kObj), 1);
}

INSTANTIATE_TEST_SUITE_P(Facings, DiagonalArm,
                         testing::Values(DiagonalCase{0, 0}, DiagonalCase{3, 3}, DiagonalCase{1, 3},
                                         DiagonalCase{2, 3}));

struct WalkCase {
  const char* name;
  uint8_t vx, vy;
  bool lead;
  uint8_t shape;
  uint8_t want;
};

class WalkArm : public SpriteAnim, public testing::WithParamInterface<WalkCase> {};

TEST_P(WalkArm, WalksUnlessItIsTheLeadStandingWithoutAMotionShape) {
  const WalkCase& c = GetParam();
  Arm(0, 0xA18C);
  Put(0x7E1D32, c.vx);
  Put(0x7E1D33, c.vy);
  Put(0x7E1D34, c.shape);
  Put(0x7E0197, c.lead ? kObj : 2);
  Step();
  EXPECT_EQ(At(0x7E1680 + kObj), c.want);
  EXPECT_EQ(At(0x7E01E5), c.shape ? 1 : 0);
}

// Animation 23 needs all three at once: the lead, no movement and no shape. The $FF is a movement
// of -1, so the check has to be for nonzero and not for greater than zero.
INSTANTIATE_TEST_SUITE_P(Cases, WalkArm,
                         testing::Values(WalkCase{"LeadStill", 0, 0, true, 0, 23},
                                         WalkCase{"LeadMovingX", 1, 0, true, 0, 6},
                                         WalkCase{"LeadMovingY", 0, 0xFF, true, 0, 6},
                                         WalkCase{"LeadShaped", 0, 0, true, 0x01, 6},
                                         WalkCase{"OtherStill", 0, 0, false, 0, 6}),
                         [](const testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

TEST_F(SpriteAnim, AMotionShapeWithBitTwoPicksTheClimbOrStops) {
  Arm(0, 0xA171);
  Put(0x7E1D34, 0x04);
  Put(0x7E1D2D, 3);
  Put(0x7E1681 + kObj, 2);
  Step();
  EXPECT_EQ(At(0x7E1680 + kObj), 27);
  EXPECT_EQ(At(0x7E1681 + kObj), 0);

  Put(0x7E1D2D, 0);
  Put(0x7E1680 + kObj, 27);
  // Setting animation 27 again would keep index and timer, so the zeros below come from the stop
  // itself. Without the shape, class 0 would lead to $A171 and animation 1.
  Put(0x7E1681 + kObj, 2);
  Put(0x7E1601 + kObj, 5);
  Step();
  EXPECT_EQ(At(0x7E1680 + kObj), 27);  // the animation stays, stopped on frame 0
  EXPECT_EQ(At(0x7E1681 + kObj), 0);
  EXPECT_EQ(At(0x7E1601 + kObj), 0);
  EXPECT_EQ(At(0x7E01E5), 0);
}

struct IdleCase {
  const char* name;
  uint16_t timer;
  uint8_t control, box, roll;
  bool lead;
  uint8_t want;          // animation afterwards (starting from 9)
  uint16_t wantTimer;
  uint8_t wantRolls;     // $01F8 afterwards (from 4)
};

class IdleArm : public SpriteAnim, public testing::WithParamInterface<IdleCase> {};

TEST_P(IdleArm, StandsOrRollsTheIdleAnimationByTheIdleTimer) {
  const IdleCase& c = GetParam();
  Arm(0, 0x9FF2);
  QvWramWrite16(w, 0x7E0158, c.timer);
  Put(0x7E011F, c.control);
  Put(0x7E0162, c.box);
  Put(0x7E0197, c.lead ? kObj : 2);
  Put(0x7E01F8, 4);
  // The roll counter goes from 4 to 5 with a roll, and the byte planted here is the one for 5.
  QvTestRomPut8(rom, 0xFE05, c.roll);
  Put(0x7E1680 + kObj, 9);
  Step();
  EXPECT_EQ(At(0x7E1680 + kObj), c.want);
  EXPECT_EQ(QvWramRead16(w, 0x7E0158), c.wantTimer);
  EXPECT_EQ(At(0x7E01F8), c.wantRolls);
}

// Below $02FF the object just stands. At $02FF the first roll is made and bit 15 records it,
// giving $82FF; from then on $8340 leaves the animation alone and $837F rolls again. A roll of 7
// starts animation 33, while 8 makes it stand. With a box open or without control, neither timer
// nor counter changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdleArm,
    testing::Values(IdleCase{"BoxLead", 0x0100, 1, 2, 0, true, 25, 0x0100, 4},
                    IdleCase{"BoxOther", 0x0100, 1, 2, 0, false, 0, 0x0100, 4},
                    IdleCase{"NoControl", 0x0400, 0, 0, 0, true, 0, 0x0400, 4},
                    IdleCase{"Young", 0x02FE, 1, 0, 0, true, 0, 0x02FE, 4},
                    IdleCase{"FirstRollHit", 0x02FF, 1, 0, 7, true, 33, 0x82FF, 5},
                    IdleCase{"FirstRollMiss", 0x02FF, 1, 0, 8, true, 0, 0x82FF, 5},
                    IdleCase{"Between", 0x8340, 1, 0, 0, true, 9, 0x8340, 4},
                    IdleCase{"NextRoll", 0x837F, 1, 0, 0, true, 33, 0x837F, 5}),
    [](const testing::TestParamInfo<IdleCase>& i) { return std::string(i.param.name); });

TEST_F(SpriteAnim, AnUnknownArmChangesNothing) {
  Arm(0, 0x1234);
  Put(0x7E1680 + kObj, 9);
  Put(0x7E1600 + kObj, 2);
  QvWramWrite16(w, 0x7E0158, 0x0042);
  Step();
  EXPECT_EQ(At(0x7E1680 + kObj), 9);
  EXPECT_EQ(At(0x7E1600 + kObj), 2);
  EXPECT_EQ(QvWramRead16(w, 0x7E0158), 0x0042);
}

// ---- Screen positions ----

struct PosCase {
  // World positions count sixteenths of a pixel, while col and row count eight pixels each.
  uint16_t worldX, worldY;
  uint8_t col, row, fineX, fineY;
  uint16_t wantX, wantY;
};

class ScreenPos : public SpriteAnim, public testing::WithParamInterface<PosCase> {};

TEST_P(ScreenPos, IsTheWorldPixelLessTheCameraInNineBits) {
  const PosCase& c = GetParam();
  QvWramWrite16(w, 0x7E1800 + kObj, c.worldX);
  QvWramWrite16(w, 0x7E1880 + kObj, c.worldY);
  Put(0x7E1D0A, c.col);
  Put(0x7E1D0E, c.row);
  Put(0x7E1D87, c.fineX);
  Put(0x7E1D89, c.fineY);
  QvFieldScreenPos(w, kObj);
  EXPECT_EQ(QvWramRead16(w, 0x7E0A00 + kObj), c.wantX);
  EXPECT_EQ(QvWramRead16(w, 0x7E0A80 + kObj), c.wantY);
  EXPECT_EQ(QvWramRead16(w, 0x7E01D9), c.fineX & 7);
  // The object step writes $01DB too, with its x class, so the value lasts only until the other
  // call.
  EXPECT_EQ(QvWramRead16(w, 0x7E01DB), c.fineY & 7);
  EXPECT_EQ(QvWramRead16(w, 0x7E01DD), c.col * 8 + (c.fineX & 7));
  EXPECT_EQ(QvWramRead16(w, 0x7E01DF), c.row * 8 + (c.fineY & 7));
}

// $0A00 is 2,560 sixteenths, or pixel 160. In the second case the camera is at 2 * 8 + 3 = 19 and
// 1 * 8 + 2 = 10, which leaves 141 and 118. In the third, 16 - 32 = -16 becomes 496 in nine bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenPos,
    testing::Values(PosCase{0x0A00, 0x0800, 0, 0, 0, 0, 160, 128},
                    // Only the low three bits of the fine scroll count.
                    PosCase{0x0A00, 0x0800, 2, 1, 0xFB, 0x0A, 160 - 16 - 3, 128 - 8 - 2},
                    // Left of and above the camera: modulo 512.
                    PosCase{0x0100, 0x0080, 4, 4, 0, 0, 512 - 16, 512 - 24},
                    // Far to the right wraps as well.
                    PosCase{0x2800, 0x0000, 0, 0, 0, 0, 640 - 512, 0}));

}  // namespace
