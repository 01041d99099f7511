/*
 * Checks how script movement ops walk, slide, nudge and align an object, and how the step they
 * issue is probed, gated and run. Some tests drive whole scripts through QvFieldTick, others call
 * one op directly through the Ops helper, and the last group calls the C0 routines on a bare WRAM
 * image. An op issues a step by setting velocity and a cycle count, yields while the step lasts,
 * and lets the script go on once the target is reached. Positions exist twice, as pixels in the
 * record and as words in WRAM, so setup has to fill both.
 */
#include "field/object_move.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/move_tables.h"
#include "field/object_move_c0.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/synthetic_rom.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

uint8_t Ram(const QvFieldState* s, uint32_t a) { return QvWramRead8(s->wram, a); }
uint16_t Ram16(const QvFieldState* s, uint32_t a) { return QvWramRead16(s->wram, a); }
void Poke(QvFieldState* s, uint32_t a, uint32_t v) { QvWramWrite8(s->wram, a, v); }
void Poke16(QvFieldState* s, uint32_t a, uint32_t v) { QvWramWrite16(s->wram, a, v); }

// Object n stands at the game's words (x, y), with the record's pixels.
void Put(QvFieldState* s, int n, uint16_t x, uint16_t y) {
  // A word counts sixteenths of a pixel and 256 of them make a tile, so the high byte is the tile:
  // 0x0280 is tile 2 at pixel 40.0, and 0x03FF is tile 3 at pixel 63.9375.
  Poke16(s, 0x7E1800 + 2 * uint32_t(n), x);
  Poke16(s, 0x7E1880 + 2 * uint32_t(n), y);
  s->posX[n] = x / 16.0;
  s->posY[n] = y / 16.0;
  s->objects[n].placed = 1;
}

// The tile-blocked callback: blocks the listed tiles and keeps every tile it
// was asked about.
struct Blocker {
  std::vector<std::pair<int, int>> blocked;
  std::vector<std::pair<int, int>> asked;
  // Static so that it fits a plain function pointer; ctx carries the Blocker, which must stay
  // alive while the hook is set.
  static int Ask(void* ctx, int x, int y) {
    Blocker* b = static_cast<Blocker*>(ctx);
    b->asked.emplace_back(x, y);
    for (const auto& t : b->blocked)
      if (t.first == x && t.second == y) return 1;
    return 0;
  }
};

class ObjectMove : public testing::Test {
 protected:
  QvTestNotes notes;

  void SetUp() override {
    // Routes, trace, tick and move settings live outside the state, so they are put back before a
    // test or the previous one would leak in.
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvFieldTickTestReset();
    QvFieldMoveTestReset();
  }
  void TearDown() override {
    QvFieldEngineReset();
    QvFieldMoveTestReset();
  }
};

// ---- Walking through the frame tick ----

// Object 1 is a mode-4 sprite on tile (2, 3) that runs every frame at speed
// 64 and walks with `walk`, then halts; object 0 rests. `extra` goes into its
// init run.
std::vector<uint8_t> WalkerScript(std::initializer_list<uint8_t> walk, std::initializer_list<uint8_t> extra = {},
                                  int32_t* walkAt = nullptr) {
  QvTestScript sc(2);
  sc.Func(0, 0);
  sc.Ops({0x00, 0xB2});
  sc.Func(1, 0);
  // 0x8B places the object on tile (2, 3) and 0x89 sets the speed to 0x40 = 64, the values the
  // first tick test asserts before it walks.
  sc.Ops({0x82, 0x00, 0x8B, 0x02, 0x03, 0x87, 0x00, 0x89, 0x40});
  sc.code.insert(sc.code.end(), extra.begin(), extra.end());
  sc.Ops({0x00});
  // Taken after the 0x00 that ends the init run, so it is the code offset of the first walk byte,
  // which tests compare with the object's ip.
  if (walkAt) *walkAt = sc.Here();
  sc.code.insert(sc.code.end(), walk.begin(), walk.end());
  sc.Ops({0xB2});
  return sc.Bytes();
}

// An ASSERT leaves the test early, so ownership goes through a deleter and the state is released
// on that path too.
struct StateFree {
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using State = std::unique_ptr<QvFieldState, StateFree>;

State Make(const std::vector<uint8_t>& b) {
  return State(QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr));
}

TEST_F(ObjectMove, WalkToATileFrameByFrameThroughTheTick) {
  int32_t at = 0;
  State s = Make(WalkerScript({0x96, 0x05, 0x03}, {}, &at));
  ASSERT_TRUE(s);
  ASSERT_EQ(s->mode[1], 4);
  ASSERT_EQ(s->moveSpeed[1], 64);
  ASSERT_EQ(Ram16(s.get(), 0x7E1802), 0x0280);
  // 0x0280 + 21 x 31 = 640 + 651 = 1291 = 0x050B, the first position inside tile 5. The op looks
  // for arrival before it issues a step, so the end shows one tick later.
  for (int k = 1; k <= 21; k++) {
    QvFieldTick(s.get());
    // 64 x 127 / 256 = 31 sixteenths of a pixel a frame, east.
    ASSERT_EQ(Ram16(s.get(), 0x7E1802), 0x0280 + 31 * k) << "tick " << k;
    ASSERT_EQ(Ram16(s.get(), 0x7E1882), 0x03FF) << "tick " << k;
    ASSERT_EQ(s->vm[1].ip, at) << "tick " << k;
    ASSERT_EQ(Ram(s.get(), 0x7E1902), 31);
    ASSERT_EQ(Ram(s.get(), 0x7E1982), 0);
    // Object 1's step count, at 0x7E1A01 + 2. A tick both issues the one-frame step and runs it,
    // so it is back at 0 here.
    ASSERT_EQ(Ram(s.get(), 0x7E1A03), 0) << "the one-frame step has run";
    ASSERT_EQ(Ram(s.get(), 0x7E1682), 1) << "walking";
  }
  EXPECT_EQ(Ram(s.get(), 0x7E1602), 3);
  EXPECT_EQ(s->objects[1].facing, 3);
  EXPECT_EQ(s->moveHeading[1], 0);
  // Tile 5 reached ($050B): the op ends, the walk stops and the halt follows.
  QvFieldTick(s.get());
  EXPECT_EQ(Ram16(s.get(), 0x7E1802), 0x050B);
  EXPECT_EQ(s->vm[1].ip, at + 3);
  EXPECT_EQ(s->moveTask[1], 0);
  EXPECT_EQ(Ram(s.get(), 0x7E1682), 0);
  EXPECT_EQ(s->objects[1].animNumber, 0);
  QvFieldTick(s.get());
  EXPECT_EQ(Ram16(s.get(), 0x7E1802), 0x050B);
}

TEST_F(ObjectMove, ArrivalAlignsOnPixelEightOneFrameAtATime) {
  int32_t at = 0;
  State s = Make(WalkerScript({0x96, 0x05, 0x03}, {0x0E, 0x01}, &at));
  ASSERT_TRUE(s);
  ASSERT_EQ(s->arrivalOptions[1], 1);
  // The walk itself is the same 21 frames as without the option; the alignment starts after it.
  for (int k = 1; k <= 21; k++) QvFieldTick(s.get());
  ASSERT_EQ(Ram16(s.get(), 0x7E1802), 0x050B);
  // 0x050B is pixel 0 of tile 5, so eight steps of 16 sixteenths reach 0x058B, pixel 8. y already
  // stands on pixel 15 and stays put.
  for (int k = 1; k <= 8; k++) {
    QvFieldTick(s.get());
    ASSERT_EQ(Ram16(s.get(), 0x7E1802), 0x050B + 16 * k) << "align " << k;
    ASSERT_EQ(Ram(s.get(), 0x7E1902), 16);
    ASSERT_EQ(s->vm[1].ip, at);
  }
  QvFieldTick(s.get());
  EXPECT_EQ(Ram16(s.get(), 0x7E1802), 0x058B);
  EXPECT_EQ(Ram(s.get(), 0x7E1902), 0);
  EXPECT_EQ(Ram(s.get(), 0x7E1982), 0);
  EXPECT_EQ(s->vm[1].ip, at + 3);
}

TEST_F(ObjectMove, BlockedTileAndBlockedRandomDirectionLeaveTheObjectStanding) {
  State s = Make(WalkerScript({0x96, 0x05, 0x03}));
  ASSERT_TRUE(s);
  Blocker b;
  b.blocked = {{3, 3}};
  QvFieldCollisionHookSet(s.get(), Blocker::Ask, &b);
  for (int k = 1; k <= 10; k++) QvFieldTick(s.get());
  // Four steps reach pixel 47.75; every later step would enter tile 3, and
  // the random direction (no ROM: 0, east again) is blocked as well.
  EXPECT_EQ(Ram16(s.get(), 0x7E1802), 0x02FC);
  EXPECT_EQ(Ram16(s.get(), 0x7E1882), 0x03FF);
  EXPECT_EQ(Ram(s.get(), 0x7E01F8), 6) << "one random draw a blocked step";
  EXPECT_EQ(Ram(s.get(), 0x7E1902), 0);
  EXPECT_EQ(Ram(s.get(), 0x7E1682), 0) << "standing";
  EXPECT_EQ(s->moveTask[1], 1);
  // The four free steps ask once, and a blocked step asks twice: for the wanted tile and again for
  // the random direction. Entries 4 and 5 therefore belong to the fifth tick.
  ASSERT_GE(b.asked.size(), 6u);
  EXPECT_EQ(b.asked[0], std::make_pair(2, 3));
  EXPECT_EQ(b.asked[4], std::make_pair(3, 3));
  EXPECT_EQ(b.asked[5], std::make_pair(3, 3));
}

TEST_F(ObjectMove, BlockedTileTakesTheRandomDirectionWithoutTurning) {
  QvTestRom rom = QvTestRomMake();
  // The counter at 0x7E01F8 goes up before the lookup, so the first draw reads entry 1 of the
  // table at 0xFE00.
  QvTestRomPut8(rom, 0xFE01, 64);  // south
  State s = Make(WalkerScript({0x96, 0x05, 0x03}));
  ASSERT_TRUE(s);
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  Blocker b;
  b.blocked = {{3, 3}};
  QvFieldCollisionHookSet(s.get(), Blocker::Ask, &b);
  for (int k = 1; k <= 5; k++) QvFieldTick(s.get());
  EXPECT_EQ(Ram16(s.get(), 0x7E1802), 0x02FC);
  // 0x03FF + 31 = 0x041E, which lies in tile 4, hence the last question for (2, 4).
  EXPECT_EQ(Ram16(s.get(), 0x7E1882), 0x03FF + 31);
  EXPECT_EQ(Ram(s.get(), 0x7E1902), 0);
  EXPECT_EQ(Ram(s.get(), 0x7E1982), 31);
  EXPECT_EQ(Ram(s.get(), 0x7E1602), 3) << "still facing the target";
  EXPECT_EQ(s->moveHeading[1], 0);
  ASSERT_EQ(b.asked.size(), 6u);
  EXPECT_EQ(b.asked[5], std::make_pair(2, 4));
}

// ---- The op's steps, called directly ----

// Three objects; objects 0 and 2 rest on a halt, object 1's main loop is
// the given ops (its function 0 stops at once).
struct Ops {
  QvFieldState* s = nullptr;
  int32_t at = 0;  // code offset of the first op
  explicit Ops(std::initializer_list<uint8_t> ops) {
    QvTestScript sc(3);
    // The two resting objects are written first; object 1 comes last so that its ops end the code
    // and can be appended as given.
    for (int n : {0, 2}) {
      sc.Func(n, 0);
      sc.Ops({0x00, 0xB2});
    }
    sc.Func(1, 0);
    sc.Ops({0x00});
    at = sc.Here();
    sc.code.insert(sc.code.end(), ops.begin(), ops.end());
    const std::vector<uint8_t> b = sc.Bytes();
    s = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
  }
  ~Ops() { QvFieldStateFree(s); }
  // The destructor frees s, so a copy would free the same state twice.
  Ops(const Ops&) = delete;
  Ops& operator=(const Ops&) = delete;
  int32_t Ip() const { return s->vm[1].ip; }
  // Runs only the op, not the tick: the object does not move and its cycles do not count down.
  // Tests set moveCycles to 0 to stand for a finished step.
  int Run() const { return QvFieldMoveRun(s, 1, at, QvVmOpLength(s->code, s->codeLen, at)); }
};

struct HeadingCase {
  std::vector<uint8_t> op;
  int vx, vy, cycles, facing, slide, anim;
};

TEST_F(ObjectMove, HeadingOpsSetUpOneStepAndEndWhenItIsDone) {
  // Directions go from 0 to 255 with 0 east, 64 south, 128 west and 192 north; facings are 0 up, 1
  // down, 2 left, 3 right. At speed 16 an axis step is 16 x 127 / 256 = 7. A facing of -1 means
  // unchanged.
  const HeadingCase cases[] = {
      {{0x92, 64, 5}, 0, 7, 5, 1, 0, 1},        // south for 5 frames, turning and walking
      {{0x92, 128, 0}, -7, 0, 1, 2, 0, 1},      // west; 0 frames last one
      {{0x9C, 0, 3}, 7, 0, 3, -1, 1, 0},        // slide east: no turn, no walk
      {{0x9D, 2, 3}, 0, -7, 9, -1, 1, 0},       // from the variables: north for 9
  };
  for (const HeadingCase& c : cases) {
    Ops o({c.op[0], c.op[1], c.op[2], 0xB2});
    QvFieldState* s = o.s;
    // 0x9D takes variable numbers: operand 2 reads 0x7F0200 + 2 x 2 and operand 3 reads 0x7F0206,
    // giving direction 192 and 9 frames.
    Poke(s, 0x7F0204, 192);
    Poke(s, 0x7F0206, 9);
    Put(s, 1, 0x0280, 0x03FF);
    const int facingBefore = s->objects[1].facing;
    SCOPED_TRACE(int(c.op[0]));
    EXPECT_EQ(o.Run(), kQvVmYield);
    EXPECT_EQ(o.Ip(), o.at);
    // The record keeps pixels a frame and WRAM keeps sixteenths in a signed byte, so -7 is -0.4375
    // in one and 0xF9 in the other.
    EXPECT_EQ(s->velX[1] * 16, c.vx);
    EXPECT_EQ(s->velY[1] * 16, c.vy);
    EXPECT_EQ(Ram(s, 0x7E1902), uint8_t(c.vx));
    EXPECT_EQ(Ram(s, 0x7E1982), uint8_t(c.vy));
    EXPECT_EQ(s->moveCycles[1], c.cycles);
    EXPECT_EQ(Ram(s, 0x7E1A03), c.cycles);
    EXPECT_EQ(s->objects[1].facing, c.facing < 0 ? facingBefore : c.facing);
    EXPECT_EQ(s->moveStop[1], -128);
    EXPECT_EQ(s->slideActive[1], c.slide);
    EXPECT_EQ(s->moveTask[1], 1);
    EXPECT_EQ(Ram(s, 0x7E1682), c.anim);
    // While the step runs the op waits; once it is done the op ends.
    EXPECT_EQ(o.Run(), kQvVmYield);
    s->moveCycles[1] = 0;
    EXPECT_EQ(o.Run(), kQvVmGoOn);
    EXPECT_EQ(o.Ip(), o.at + 3);
    EXPECT_EQ(s->moveTask[1], 0);
    EXPECT_EQ(s->slideActive[1], 0);
    EXPECT_EQ(Ram(s, 0x7E1682), 0);
  }
}

TEST_F(ObjectMove, OneStepOpsTakeTheirFramesAndEndAfterTheStep) {
  {
    // Object operands are doubled, so 0x04 names object 2.
    Ops o({0x98, 0x04, 0x06, 0xB2});  // toward object 2 for 6 frames
    QvFieldState* s = o.s;
    Put(s, 1, 0x0280, 0x03FF);
    Put(s, 2, 0x0980, 0x03FF);
    EXPECT_EQ(o.Run(), kQvVmYield);
    EXPECT_EQ(s->moveCycles[1], 6);
    EXPECT_EQ(s->moveStop[1], 6);
    EXPECT_EQ(Ram(s, 0x7E1682), 1);
    s->moveCycles[1] = 0;
    EXPECT_EQ(o.Run(), kQvVmGoOn);
    EXPECT_EQ(s->moveTask[1], 0);
    EXPECT_EQ(Ram(s, 0x7E1682), 1) << "$98 leaves the walk on";
  }
  {
    Ops o({0x99, 0x00, 0x07, 0xB2});  // toward party slot 0 for 7 frames
    QvFieldState* s = o.s;
    // The party slot also holds a doubled number: 4 stands for object 2, which is straight south,
    // so the heading becomes 64.
    Poke(s, 0x7E0197, 4);
    Put(s, 1, 0x0280, 0x03FF);
    Put(s, 2, 0x0280, 0x09FF);
    EXPECT_EQ(o.Run(), kQvVmYield);
    EXPECT_EQ(s->moveCycles[1], 7);
    EXPECT_EQ(s->moveHeading[1], 64);
  }
  {
    Ops o({0x9A, 0x08, 0x03, 0x0A, 0xB2});  // toward tile (8, 3) for 10 frames
    QvFieldState* s = o.s;
    Put(s, 1, 0x0280, 0x03FF);
    EXPECT_EQ(o.Run(), kQvVmYield);
    EXPECT_EQ(s->moveCycles[1], 10);
    EXPECT_EQ(Ram(s, 0x7E1602), 3);
    s->moveCycles[1] = 0;
    EXPECT_EQ(o.Run(), kQvVmGoOn);
    EXPECT_EQ(o.Ip(), o.at + 4);
    EXPECT_EQ(Ram(s, 0x7E1682), 0) << "$9A stops the walk";
  }
}

TEST_F(ObjectMove, StepLengthFollowsThePeriodAndTheHiddenFlag) {
  Ops o({0x96, 0x09, 0x03, 0xB2});
  QvFieldState* s = o.s;
  Put(s, 1, 0x0280, 0x03FF);
  // A period of 0 still yields one frame, so a step cannot end up with no cycles.
  s->objects[1].moveAnim = 0;
  EXPECT_EQ(o.Run(), kQvVmYield);
  EXPECT_EQ(s->moveCycles[1], 1);
  EXPECT_EQ(s->moveStop[1], 1);
  s->moveCycles[1] = 0;
  s->objects[1].moveAnim = 1;
  // The hidden flag raises the period of 1 to 129 frames. moveStop keeps that as a signed byte:
  // 129 - 256 = -127.
  s->objects[1].scriptOff = 1;
  EXPECT_EQ(o.Run(), kQvVmYield);
  EXPECT_EQ(s->moveCycles[1], 129);
  EXPECT_EQ(Ram(s, 0x7E1A03), 129);
  EXPECT_EQ(s->moveStop[1], -127) << "the frame count as a signed byte";
}

TEST_F(ObjectMove, FixedFrameGivesWayInTheRecordExceptForSlidesAndSilentOps) {
  for (uint8_t op : {uint8_t(0x96), uint8_t(0x9C), uint8_t(0xA0)}) {
    Ops o({op, 0x09, 0x03, 0xB2});
    QvFieldState* s = o.s;
    Put(s, 1, 0x0280, 0x03FF);
    s->objects[1].animMode = 3;
    // With -1 no animation lies under the fixed frame, so giving way drops the record to mode 0
    // and counts one change.
    s->objects[1].animNumber = -1;
    s->objects[1].animChanges = 0;
    o.Run();
    const bool gives = op == 0x96;
    EXPECT_EQ(s->objects[1].animMode, gives ? 0 : 3) << int(op);
    EXPECT_EQ(s->objects[1].animChanges, gives ? 1 : 0) << int(op);
  }
}

// ---- Arrival ----

struct ArrivalCase {
  uint8_t op;
  uint16_t mx, my, tx, ty;  // the mover's and the target's words
  bool steps;
};

TEST_F(ObjectMove, TargetOpsEndWhenAdjacentInEightBitTiles) {
  // Adjacent means that neither axis differs by more than 1, counted in 8 bits: tile 0 minus tile
  // 255 is 1, so the opposite map edges touch. In the last row y goes from tile 3 to 5, which is
  // two apart.
  const ArrivalCase cases[] = {
      {0x94, 0x0280, 0x03FF, 0x0380, 0x04FF, false},  // diagonal neighbour
      {0x94, 0x0080, 0x03FF, 0xFF80, 0x03FF, false},  // tiles 0 and 255
      {0x94, 0x0280, 0x03FF, 0x0280, 0x03FF, false},  // the same tile
      {0x94, 0x0280, 0x03FF, 0x0480, 0x03FF, true},   // two apart
      {0x9E, 0x0280, 0x03FF, 0x0380, 0x02FF, false},
      {0x9E, 0x0280, 0x03FF, 0x0280, 0x05FF, true},
  };
  for (const ArrivalCase& c : cases) {
    Ops o({c.op, 0x04, 0xB2});
    QvFieldState* s = o.s;
    Put(s, 1, c.mx, c.my);
    Put(s, 2, c.tx, c.ty);
    // Switched on beforehand so that a stopped walk can be told from one left alone.
    Poke(s, 0x7E1682, 1);
    SCOPED_TRACE(testing::Message() << std::hex << int(c.op) << " " << c.tx);
    EXPECT_EQ(o.Run(), c.steps ? kQvVmYield : kQvVmGoOn);
    EXPECT_EQ(s->moveTask[1], c.steps ? 1 : 0);
    if (!c.steps) {
      EXPECT_EQ(s->velX[1], 0.0);
      // $94 stops the walk; the silent $9E leaves the animation alone.
      EXPECT_EQ(Ram(s, 0x7E1682), c.op == 0x94 ? 0 : 1);
    }
  }
}

TEST_F(ObjectMove, AdjacentObjectIsNudgedOnePixelWhenAllowed) {
  Ops o({0x94, 0x04, 0xB2});
  QvFieldState* s = o.s;
  // In whole pixels x is 40 against 56 and y is 63 for both, since 0x03FF and 0x03F5 differ only
  // in their last digit. The nudge therefore goes one pixel right and none down.
  Put(s, 1, 0x0280, 0x03FF);
  Put(s, 2, 0x0380, 0x03F5);
  s->arrivalOptions[1] = 2;
  EXPECT_EQ(o.Run(), kQvVmYield);
  // The target is stored as its doubled number, 4 for object 2.
  EXPECT_EQ(Ram16(s, 0x7E01E9), 4);
  EXPECT_EQ(Ram(s, 0x7E1902), 0x10);
  EXPECT_EQ(Ram(s, 0x7E1982), 0x00) << "the same whole pixel on y";
  EXPECT_EQ(s->velX[1], 1.0);
  EXPECT_EQ(s->velY[1], 0.0);
  EXPECT_EQ(s->moveCycles[1], 1);
  EXPECT_EQ(s->moveStop[1], 1);
  // The tile-crossing marker of object 1. Without it the frame step holds the object back at a
  // tile edge, and a nudge may have to cross one.
  EXPECT_EQ(Ram(s, 0x7F0B02), 1);
  EXPECT_EQ(Ram(s, 0x7E1A03), 1);
  EXPECT_EQ(s->moveTask[1], 1);
  EXPECT_EQ(Ram(s, 0x7E1682), 1) << "the nudge walks";
  // On the same whole pixel there is nothing to nudge: the op ends.
  s->moveCycles[1] = 0;
  // 0x0385 and the target's 0x0380 are both pixel 56, and both y words are pixel 63.
  Put(s, 1, 0x0385, 0x03F0);
  EXPECT_EQ(o.Run(), kQvVmGoOn);
  EXPECT_EQ(s->moveTask[1], 0);
}

TEST_F(ObjectMove, NudgeRefusesObjectsOutsideTheLocation) {
  Ops o({0xB2});
  Put(o.s, 1, 0x0280, 0x03FF);
  // Three objects exist, so targets -1 and 3 and mover 3 are out of range. The target word staying
  // 0 shows that the refusal comes before anything is stored.
  EXPECT_EQ(QvFieldMoveNudge(o.s, 1, -1, 1), 0);
  EXPECT_EQ(QvFieldMoveNudge(o.s, 1, 3, 1), 0);
  EXPECT_EQ(QvFieldMoveNudge(o.s, 3, 1, 1), 0);
  EXPECT_EQ(Ram16(o.s, 0x7E01E9), 0);
}

TEST_F(ObjectMove, WalkToTheLeadEndsInsideTheView) {
  struct Case {
    uint8_t left, top;
    bool steps;
  };
  // The lead is ten tiles away, so adjacency cannot end the op and the view position decides. With
  // the mover in column 10 a left edge of 12 still counts as inside, while 18 does not.
  const Case cases[] = {{12, 12, false}, {40, 12, true}, {12, 40, true}, {0, 0, false}, {18, 12, true}};
  for (const Case& c : cases) {
    Ops o({0x8F, 0x00, 0xB2});
    QvFieldState* s = o.s;
    Poke(s, 0x7E0197, 4);
    Put(s, 1, 0x0A80, 0x0AFF);  // tile (10, 10)
    Put(s, 2, 0x1480, 0x14FF);  // tile (20, 20)
    Poke(s, 0x7E1D0A, c.left);
    Poke(s, 0x7E1D0E, c.top);
    EXPECT_EQ(o.Run(), c.steps ? kQvVmYield : kQvVmGoOn) << int(c.left) << "," << int(c.top);
  }
}

TEST_F(ObjectMove, AlignedObjectEndsAndUnalignedOneSettles) {
  {
    // $A0 on its tile, on pixel 8 / 15 already: ends without stopping the walk.
    Ops o({0xA0, 0x02, 0x03, 0xB2});
    QvFieldState* s = o.s;
    // The second hex digit from the right is the pixel in the tile: 0x0288 is pixel 8 and 0x03F5
    // is pixel 15, the resting place on both axes.
    Put(s, 1, 0x0288, 0x03F5);
    s->arrivalOptions[1] = 1;
    Poke(s, 0x7E1682, 1);
    EXPECT_EQ(o.Run(), kQvVmGoOn);
    EXPECT_EQ(Ram(s, 0x7E1682), 1);
    EXPECT_EQ(Ram(s, 0x7E1902), 0);
    EXPECT_EQ(Ram(s, 0x7E1982), 0);
  }
  {
    // $A1 off pixel 8: a silent one-pixel step right, then down.
    Ops o({0xA1, 0x05, 0x06, 0xB2});
    QvFieldState* s = o.s;
    // Operands 5 and 6 name the variables at 0x7F020A and 0x7F020C, which give tile (2, 3), where
    // the object already stands. What is left to do is alignment: x is on pixel 4 and y on pixel
    // 10.
    Poke(s, 0x7F020A, 2);
    Poke(s, 0x7F020C, 3);
    Put(s, 1, 0x0240, 0x03A0);
    s->arrivalOptions[1] = 1;
    EXPECT_EQ(o.Run(), kQvVmYield);
    EXPECT_EQ(s->velX[1], 1.0);
    EXPECT_EQ(s->velY[1], 1.0);
    EXPECT_EQ(Ram(s, 0x7E1902), 16);
    EXPECT_EQ(Ram(s, 0x7E1982), 16);
    EXPECT_EQ(s->moveCycles[1], 1);
    EXPECT_EQ(Ram(s, 0x7E1682), 0) << "silent: no walk";
    // Above pixel 8: one pixel left.
    s->moveCycles[1] = 0;
    // Pixel 12 is right of 8 and y is on 15, so x goes back by 16 sixteenths, stored as 256 - 16 =
    // 240.
    Put(s, 1, 0x02C0, 0x03F0);
    EXPECT_EQ(o.Run(), kQvVmYield);
    EXPECT_EQ(s->velX[1], -1.0);
    EXPECT_EQ(s->velY[1], 0.0);
    EXPECT_EQ(Ram(s, 0x7E1902), 240);
  }
  {
    // $96 on its tile without the alignment option: ends and stops walking.
    Ops o({0x96, 0x02, 0x03, 0xB2});
    QvFieldState* s = o.s;
    // The same uneven position as above, but arrivalOptions is 0, so standing on the tile is
    // enough.
    Put(s, 1, 0x0240, 0x03A0);
    Poke(s, 0x7E1682, 1);
    EXPECT_EQ(o.Run(), kQvVmGoOn);
    EXPECT_EQ(Ram(s, 0x7E1682), 0);
  }
}

TEST_F(ObjectMove, FollowOpsNeverFinishAndKeepTheirAddress) {
  Ops o({0xB5, 0x04, 0xB2});
  QvFieldState* s = o.s;
  Put(s, 1, 0x0280, 0x03FF);
  Put(s, 2, 0x0380, 0x03FF);
  Poke(s, 0x7E1682, 1);
  EXPECT_EQ(o.Run(), kQvVmYield);
  EXPECT_EQ(o.Ip(), o.at);
  EXPECT_EQ(s->moveTask[1], 0);
  EXPECT_EQ(Ram(s, 0x7E1682), 0);
  // Code offsets start behind the script's table, so the table size is added to get the address in
  // the whole script, cut to 16 bits.
  EXPECT_EQ(Ram16(s, 0x7E01E3), (uint32_t(o.at) + s->tableSize) & 0xFFFF);
  // Far away it walks.
  Put(s, 2, 0x0880, 0x03FF);
  EXPECT_EQ(o.Run(), kQvVmYield);
  EXPECT_EQ(s->moveTask[1], 1);
  EXPECT_GT(s->velX[1], 0.0);
}

TEST_F(ObjectMove, UnplacedObjectEndsTheOpUnlessItFollows) {
  {
    Ops o({0x96, 0x09, 0x03, 0xB2});
    QvFieldState* s = o.s;
    // Put is not called for object 1 here, since it would mark the object as placed.
    ASSERT_EQ(s->objects[1].placed, 0);
    EXPECT_EQ(o.Run(), kQvVmGoOn);
    EXPECT_EQ(o.Ip(), o.at + 3);
    EXPECT_EQ(s->moveTask[1], 0);
    EXPECT_EQ(s->moveCycles[1], 0);
  }
  {
    Ops o({0xB6, 0x00, 0xB2});
    QvFieldState* s = o.s;
    Poke(s, 0x7E0197, 4);
    Put(s, 2, 0x0880, 0x03FF);
    // The words are written directly so that placed stays 0. The follow op has to fetch the
    // position itself: 0x0288 / 16 = 40.5 pixels.
    Poke16(s, 0x7E1802, 0x0288);
    Poke16(s, 0x7E1882, 0x03F4);
    EXPECT_EQ(o.Run(), kQvVmYield);
    EXPECT_EQ(s->posX[1], 0x0288 / 16.0);
    EXPECT_EQ(s->posY[1], 0x03F4 / 16.0);
    // Marks the unplaced object for movement in the tick values; the mark must go once the object
    // is placed, or it would outlive its reason.
    EXPECT_EQ(QvFieldTickValuesGet()->forcedMove[1], 1);
    EXPECT_EQ(s->moveTask[1], 1);
    // Placed, the next entry clears the flag.
    s->objects[1].placed = 1;
    o.Run();
    EXPECT_EQ(QvFieldTickValuesGet()->forcedMove[1], 0);
  }
}

// ---- Bad operands ----

TEST_F(ObjectMove, TargetsOutsideTheLocationOffOrUnplacedEndTheOpQuietly) {
  struct Case {
    std::vector<uint8_t> op;
    int setup;  // 0 none, 1 target off, 2 target unplaced, 3 empty slot, 4 off past the objects
    int result;
    bool stopsWalk;
  };
  // An off target stops the walk, except under the silent 0x9E; a target out of range or unplaced
  // leaves the walk on. The follow op yields at its own address in either case, the others go on.
  const Case cases[] = {
      {{0x94, 80}, 0, kQvVmGoOn, false},   // object 40 of 3
      {{0x94, 255}, 0, kQvVmGoOn, false},  // odd and far past the objects
      {{0xB5, 80}, 0, kQvVmYield, false},  // the follow op stays
      {{0x94, 80}, 4, kQvVmGoOn, true},    // past the objects, its mode byte says off
      {{0x94, 4}, 1, kQvVmGoOn, true},
      {{0x9E, 4}, 1, kQvVmGoOn, false},
      {{0xB5, 4}, 1, kQvVmYield, true},
      {{0x94, 4}, 2, kQvVmGoOn, false},
      {{0x95, 0}, 3, kQvVmGoOn, false},
  };
  for (const Case& c : cases) {
    Ops o({c.op[0], c.op[1], 0xB2});
    QvFieldState* s = o.s;
    Put(s, 1, 0x0280, 0x03FF);
    Put(s, 2, 0x0880, 0x03FF);
    Poke(s, 0x7E1682, 1);
    // As if a step were under way, so that the checks below prove the op clears the task.
    s->moveTask[1] = 1;
    // The mode byte the op reads for the offset decides before the count.
    Poke(s, 0x7E1100 + uint32_t(c.op[1]), 0x00);
    // Must come after the write above, which hits the same byte for operand 4 and would clear the
    // off bit again.
    if (c.setup == 1) Poke(s, 0x7E1104, 0x80);
    if (c.setup == 4) Poke(s, 0x7E1100 + uint32_t(c.op[1]), 0x80);
    if (c.setup == 2) s->objects[2].placed = 0;
    if (c.setup == 3) {
      // The slot value 0xC0 is a doubled 96, past the three objects. Its mode byte is cleared so
      // that the off test cannot end the op first.
      Poke(s, 0x7E0197, 0xC0);
      Poke(s, 0x7E11C0, 0x00);
    }
    SCOPED_TRACE(testing::Message() << std::hex << int(c.op[0]) << " " << int(c.op[1]) << " setup " << c.setup);
    EXPECT_EQ(o.Run(), c.result);
    EXPECT_EQ(o.Ip(), c.result == kQvVmYield ? o.at : o.at + 2);
    EXPECT_EQ(s->moveTask[1], 0);
    EXPECT_EQ(s->moveCycles[1], 0);
    EXPECT_EQ(s->velX[1], 0.0);
    EXPECT_EQ(Ram(s, 0x7E1682), c.stopsWalk ? 0 : 1);
  }
}

TEST_F(ObjectMove, RunningObjectsOutsideTheLocationAreRefused) {
  Ops o({0x96, 0x09, 0x03, 0xB2});
  QvFieldState* s = o.s;
  EXPECT_EQ(QvFieldMoveOp(s, 3, o.at, 0x96), 0);
  EXPECT_EQ(QvFieldMoveOp(s, -1, o.at, 0x96), 0);
  EXPECT_EQ(QvFieldMoveOp(s, 64, o.at, 0x96), 0);
  EXPECT_EQ(QvFieldMoveOp(nullptr, 1, o.at, 0x96), 0);
  // An object out of range yields, whereas a bad offset or an opcode that is no movement op comes
  // back as unrouted.
  EXPECT_EQ(QvFieldMoveRun(s, 64, o.at, 3), kQvVmYield);
  EXPECT_EQ(QvFieldMoveRun(s, 1, o.at + 3, 1), kQvVmUnrouted) << "$B2 is no movement op";
  EXPECT_EQ(QvFieldMoveRun(s, 1, -1, 3), kQvVmUnrouted);
  EXPECT_EQ(QvFieldMoveOp(s, 1, o.at, 0x93), 0);
  // These calls return nothing, so the check is that they come back without touching memory
  // outside the object arrays.
  QvFieldMoveIssue(s, 5, 0, 3, 1);
  QvFieldMoveCommit(s, 5, 1);
  QvFieldWalkStop(s, -2);
  EXPECT_EQ(QvFieldMoveAlign(s, 3, 1), 0);
  EXPECT_EQ(QvFieldMoveProbe(s, 70, 0.0), 0);
  // A refused gate hands the direction back unchanged, so a caller can use the result without a
  // test.
  EXPECT_EQ(QvFieldMoveGate(s, 3, 17), 17);
}

TEST_F(ObjectMove, OperandsPastTheEndOfTheCodeReadAsZero) {
  Ops o({0xB2});
  QvFieldState* s = o.s;
  Put(s, 1, 0x0280, 0x03FF);
  // The last byte of the code taken as a $9A: tile (0, 0), 0 frames.
  EXPECT_EQ(QvFieldMoveOp(s, 1, s->codeLen - 1, 0x9A), 1);
  // The 0 frames read past the end become 1, and the heading runs from tile (2, 3) to (0, 0), a
  // difference of -2 and -3.
  EXPECT_EQ(s->moveCycles[1], 1);
  EXPECT_EQ(s->moveHeading[1], QvFieldDirection(-2, -3));
}

TEST_F(ObjectMove, TargetFarOffTheMapStillStepsAndProbesInsideTheMasks) {
  // 0xC8 is 200 on both axes, far past the masks of 63. The step is still issued, and the tile
  // given to the callback stays within the map.
  Ops o({0x96, 0xC8, 0xC8, 0xB2});
  QvFieldState* s = o.s;
  Put(s, 1, 0x3F80, 0x3FFF);  // tile (63, 63) of a 64 x 64 map
  Poke(s, 0x7E1D1E, 63);
  Poke(s, 0x7E1D1F, 63);
  Blocker b;
  QvFieldCollisionHookSet(s, Blocker::Ask, &b);
  EXPECT_EQ(o.Run(), kQvVmYield);
  EXPECT_EQ(s->moveTask[1], 1);
  ASSERT_EQ(b.asked.size(), 1u);
  EXPECT_LE(b.asked[0].first, 63);
  EXPECT_LE(b.asked[0].second, 63);
}

// ---- Probe ----

TEST_F(ObjectMove, ProbeAsksForTheTileOfTheNextFrame) {
  Ops o({0xB2});
  QvFieldState* s = o.s;
  Blocker b;
  b.blocked = {{0, 5}};
  struct Case {
    double x, y, vx, vy, offset;
    uint8_t mx, my;
    int tx, ty, blocked;
  };
  // The tile is floor((position + velocity) / 16), then masked. 1020 + 8 = 1028 falls in column
  // 64, which the mask turns into 0; 2 - 4 = -2 falls in column -1, which becomes 63. With the
  // offset, 40 - 16 = 24 is column 1.
  const Case cases[] = {
      {40, 63.9375, 1.9375, 0, 0, 0, 0, 2, 3, 0},
      {1020, 80, 8, 0, 0, 63, 63, 0, 5, 1},     // past column 63: wrapped by the mask
      {2, 80, -4, 0, 0, 63, 63, 63, 5, 0},      // left of column 0
      {2, 80, -4, 0, 0, 0, 63, -1, 5, 0},       // masks apply only both together
      {40, 80, 0, 1, -16, 0, 0, 1, 5, 0},       // no x movement: the offset applies
      {40, 80, 0.5, 1, -16, 0, 0, 2, 5, 0},     // x movement: it does not
  };
  for (const Case& c : cases) {
    b.asked.clear();
    s->posX[1] = c.x;
    s->posY[1] = c.y;
    s->velX[1] = c.vx;
    s->velY[1] = c.vy;
    Poke(s, 0x7E1D1E, c.mx);
    Poke(s, 0x7E1D1F, c.my);
    EXPECT_EQ(QvFieldMoveProbe(s, 1, c.offset), 0) << "no callback";
    QvFieldCollisionHookSet(s, Blocker::Ask, &b);
    EXPECT_EQ(QvFieldMoveProbe(s, 1, c.offset), c.blocked) << c.x;
    ASSERT_EQ(b.asked.size(), 1u);
    EXPECT_EQ(b.asked[0], std::make_pair(c.tx, c.ty)) << c.x << " " << c.vx;
    // Taken off again so that the first probe of the next case really runs without a callback.
    QvFieldCollisionHookSet(s, nullptr, nullptr);
  }
  s->velX[1] = s->velY[1] = 0;
  QvFieldCollisionHookSet(s, Blocker::Ask, &b);
  b.asked.clear();
  EXPECT_EQ(QvFieldMoveProbe(s, 1, 0), 0);
  EXPECT_TRUE(b.asked.empty()) << "standing: nothing asked";
}

// ---- The object gate ----

class ObjectGate : public ObjectMove {
 protected:
  // Mover 1 a little into tile (2, 3), object 2 on tile (3, 3), both shown,
  // object 2 solid.
  void Stage(QvFieldState* s) {
    // 0x0290 is tile 2 at pixel 41 and object 2 is one tile east, so a step east points right at
    // it.
    Put(s, 1, 0x0290, 0x03FF);
    Put(s, 2, 0x0380, 0x03FF);
    Poke(s, 0x7E0F02, 0x80);
    Poke(s, 0x7E0F04, 0x80);
    Poke(s, 0x7E1B05, 0x01);
  }
};

TEST_F(ObjectGate, ObjectInTheWayTurnsTheStepBy48) {
  Ops o({0x96, 0x09, 0x03, 0xB2});
  QvFieldState* s = o.s;
  Stage(s);
  s->moveSpeed[1] = 64;
  // Bit 1 makes the gate apply to the mover; without this precondition the turn below could not
  // happen.
  ASSERT_EQ(Ram(s, 0x7E1C82) & 0x02, 0x02);
  EXPECT_EQ(o.Run(), kQvVmYield);
  EXPECT_EQ(s->moveHeading[1], 0) << "the heading stays the target's";
  // The step direction is 0 + 48. The x part uses the sine a quarter turn on, 48 + 64 = 112,
  // because that equals the cosine.
  EXPECT_EQ(Ram(s, 0x7E1902), 12);  // 64 x sin(112) / 256
  EXPECT_EQ(Ram(s, 0x7E1982), 29);  // 64 x sin(48) / 256
  // Direction 48 is nearer to south at 64 than to east at 0, so the facing is down although the
  // heading stays east.
  EXPECT_EQ(s->objects[1].facing, 1) << "the step's facing";
  int32_t checks = 0, skipped = 0, blocked = 0;
  QvFieldMoveGateCounts(&checks, &skipped, &blocked);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(skipped, 0);
  EXPECT_EQ(blocked, 1);
}

TEST_F(ObjectGate, GateLetsTheStepPassWhenNothingIsInTheWay) {
  Ops o({0xB2});
  QvFieldState* s = o.s;
  Stage(s);
  EXPECT_EQ(QvFieldMoveGate(s, 1, 0), 48);
  // 230 + 48 = 278, and 278 - 256 = 22.
  EXPECT_EQ(QvFieldMoveGate(s, 1, 230), 22) << "wraps at 256";
  EXPECT_EQ(QvFieldMoveGate(s, 1, 128), 128) << "facing away";
  Poke(s, 0x7E1B05, 0x00);
  EXPECT_EQ(QvFieldMoveGate(s, 1, 0), 0) << "not solid";
  Poke(s, 0x7E1B05, 0x01);
  Poke(s, 0x7E0F02, 0x00);
  EXPECT_EQ(QvFieldMoveGate(s, 1, 0), 0) << "mover not shown";
  Poke(s, 0x7E0F02, 0x80);
  Poke(s, 0x7E1C82, 0x01);
  EXPECT_EQ(QvFieldMoveGate(s, 1, 0), 0) << "mover not gated";
  int32_t checks = 0, skipped = 0, blocked = 0;
  // Six gate calls were made. The hidden and the ungated mover count as skipped, the first two
  // calls as blocked; facing away and a target that is not solid count as neither.
  QvFieldMoveGateCounts(&checks, &skipped, &blocked);
  EXPECT_EQ(checks, 6);
  EXPECT_EQ(skipped, 2);
  EXPECT_EQ(blocked, 2);
  QvFieldMoveGateCounts(nullptr, nullptr, nullptr);
}

TEST_F(ObjectGate, SilentOpsLookAheadByTheCurrentFacing) {
  Ops o({0xB2});
  QvFieldState* s = o.s;
  Stage(s);
  // The byte decides where to look, and the argument is only what gets turned: facing 3 finds
  // object 2 even for direction 128, giving 128 + 48 = 176.
  Poke(s, 0x7E1602, 0);  // facing up, away from object 2
  EXPECT_EQ(QvFieldMoveGateFacing(s, 1, 0), 0);
  Poke(s, 0x7E1602, 3);
  EXPECT_EQ(QvFieldMoveGateFacing(s, 1, 0), 48);
  EXPECT_EQ(QvFieldMoveGateFacing(s, 1, 128), 176) << "whatever the direction";
}

// ---- Trace ----

TEST_F(ObjectMove, TraceLinesOfTheNamedObject) {
  QvTestEnv env("QV_MVTRACE", "1");
  // The fixture's reset ran before the variable was set, so the move settings are reset again for
  // this one to count.
  QvFieldMoveTestReset();
  Ops o({0x96, 0x09, 0x03, 0xB2});
  QvFieldState* s = o.s;
  Put(s, 1, 0x0280, 0x03FF);
  Put(s, 2, 0x0880, 0x03FF);
  testing::internal::CaptureStdout();
  o.Run();
  // Object 2 runs the same op but is not the one named by the variable, so it must add no line to
  // the output.
  QvFieldMoveOp(s, 2, o.at, 0x96);
  const std::string out = testing::internal::GetCapturedStdout();
  char want[512];
  // The speed is printed in hex, 10 for 16. Velocity 7 / 16 = 0.4375 shows as 0.438, the 4 cycles
  // come from moveAnim, and the position is the same in both lines because issuing a step does not
  // move the object.
  snprintf(want, sizeof want,
           "mv[1] enter   op=96 @%04X cyc=0 task=0 mspd=10 mode=07 b00=0 pos=(40.00,63.94) v=(0.000,0.000) "
           "moveAnim=4 c1C81=00\n"
           "mv[1] issued  op=96 @%04X cyc=4 task=1 mspd=10 mode=07 b00=0 pos=(40.00,63.94) v=(0.438,0.000) "
           "moveAnim=4 c1C81=00\n",
           unsigned(o.at), unsigned(o.at));
  EXPECT_EQ(out, want);
  EXPECT_EQ(QvFieldMoveTrace(s, 2, 0x96, 0, "enter"), 1);
}

// ---- Walk animation and the record's copy ----

TEST_F(ObjectMove, WalkSelectPicksTheAnimationFromThePace) {
  struct Case {
    uint8_t mode, anim, vx, vy, kind;
    uint8_t modeAfter, animAfter;
    bool reset;  // $1681 and $1601 cleared
  };
  // The pace is |vx| + |vy| from signed bytes: two 0xF0 are 16 + 16 = 32, which runs with
  // animation 6 for kind 2 but walks with 1 for kind 4. 0x80 must count as 128, and a pace of 0
  // stands.
  const Case cases[] = {
      {1, 5, 0x10, 0, 4, 1, 5, false},     // a running animation stays
      {2, 5, 0x10, 0, 4, 2, 5, false},
      {3, 4, 0x10, 0, 4, 1, 4, false},     // a fixed frame over an animation
      {3, 0xFF, 0, 0, 4, 0, 0, true},      // a fixed frame without one
      {0, 0, 0x10, 0, 4, 0, 1, true},
      {0, 0, 0xF0, 0xF0, 2, 0, 6, true},   // 32: the party's run
      {0, 0, 0xF0, 0xF0, 4, 0, 1, true},
      {0, 0, 0x80, 0, 0, 0, 6, true},      // -128
      {0, 1, 0x1F, 0, 0, 0, 1, false},     // unchanged: nothing written
      {0, 1, 0, 0, 0, 0, 0, true},
      {5, 0, 0x08, 0x08, 0, 5, 1, true},
  };
  QvWram* w = QvWramCreate();
  ASSERT_NE(w, nullptr);
  for (const Case& c : cases) {
    const int n = 9;
    QvWramWrite8(w, 0x7E1780 + 18, c.mode);
    QvWramWrite8(w, 0x7E1680 + 18, c.anim);
    QvWramWrite8(w, 0x7E1900 + 18, c.vx);
    QvWramWrite8(w, 0x7E1980 + 18, c.vy);
    QvWramWrite8(w, 0x7E1100 + 18, c.kind);
    // Both bytes start at 3 so that a reset to 0 can be told from a selection that changed
    // nothing.
    QvWramWrite8(w, 0x7E1681 + 18, 3);
    QvWramWrite8(w, 0x7E1601 + 18, 3);
    QvFieldWalkSelect(w, n);
    SCOPED_TRACE(testing::Message() << int(c.mode) << " " << int(c.anim) << " " << int(c.vx));
    EXPECT_EQ(QvWramRead8(w, 0x7E1780 + 18), c.modeAfter);
    EXPECT_EQ(QvWramRead8(w, 0x7E1680 + 18), c.animAfter);
    EXPECT_EQ(QvWramRead8(w, 0x7E1681 + 18), c.reset ? 0 : 3);
    EXPECT_EQ(QvWramRead8(w, 0x7E1601 + 18), c.reset ? 0 : 3);
  }
  // Object 64 is the first one past the slots; it and a null image are ignored.
  QvFieldWalkSelect(w, 64);
  QvFieldWalkSelect(nullptr, 1);
  QvWramFree(w);
}

TEST_F(ObjectMove, AnimMirrorCopiesEachModesBytes) {
  QvWram* w = QvWramCreate();
  ASSERT_NE(w, nullptr);
  // A byte offset and not an object number: 6 belongs to object 3.
  const uint32_t o = 6;
  QvWramWrite8(w, 0x7E1680 + o, 0xFF);
  QvWramWrite8(w, 0x7E1681 + o, 2);
  QvWramWrite8(w, 0x7E1301 + o, 9);
  QvWramWrite8(w, 0x7E1781 + o, 4);
  QvWramWrite8(w, 0x7F0B01 + o, 3);
  QvFieldObject r{};
  // A value the mirror does not produce, so that the 0 expected in mode 3 proves a write.
  r.animLooping = 7;

  QvWramWrite8(w, 0x7E1780 + o, 3);
  EXPECT_EQ(QvFieldObjAnimMirror(&r, w, int(o)), 9);
  EXPECT_EQ(r.animMode, 3);
  EXPECT_EQ(r.animFrame, 9);
  EXPECT_EQ(r.animNumber, -1);
  EXPECT_EQ(r.animLooping, 0);

  QvWramWrite8(w, 0x7E1780 + o, 2);
  // In counted mode the result is the frame index at 0x7E1681, not the frame byte at 0x7E1301 that
  // mode 3 returns.
  EXPECT_EQ(QvFieldObjAnimMirror(&r, w, int(o)), 2);
  EXPECT_EQ(r.animMode, 2);
  EXPECT_EQ(r.secondaryAnim, 4);
  EXPECT_EQ(r.animNumber, -1);
  EXPECT_EQ(r.frameIndex, 2);
  EXPECT_EQ(r.animLoops, 3);
  EXPECT_EQ(r.animLooping, 1);
  // A loop byte of 1 is the last pass: looping ends, but animLoops keeps the 3 it had.
  // QvFieldObjAnimStop relies on the same value to end an animation.
  QvWramWrite8(w, 0x7F0B01 + o, 1);
  QvFieldObjAnimMirror(&r, w, int(o));
  EXPECT_EQ(r.animLooping, 0);
  EXPECT_EQ(r.animLoops, 3) << "kept from the last loop count";

  QvWramWrite8(w, 0x7E1780 + o, 1);
  QvWramWrite8(w, 0x7E1680 + o, 5);
  EXPECT_EQ(QvFieldObjAnimMirror(&r, w, int(o)), 2);
  EXPECT_EQ(r.animMode, 1);
  EXPECT_EQ(r.animNumber, 5);

  QvWramWrite8(w, 0x7E1780 + o, 7);
  QvWramWrite8(w, 0x7E1680 + o, 0xFF);
  // An unknown mode such as 7 is recorded as 0. Here 0xFF stays 255, whereas modes 2 and 3 turn it
  // into -1.
  EXPECT_EQ(QvFieldObjAnimMirror(&r, w, int(o)), 0xFF);
  EXPECT_EQ(r.animMode, 0);
  EXPECT_EQ(r.animNumber, 0xFF) << "mode 0 keeps the raw byte";

  // Offset 128 would be object 64, past the slots, so nothing is copied.
  EXPECT_EQ(QvFieldObjAnimMirror(&r, w, 128), 0);
  EXPECT_EQ(QvFieldObjAnimMirror(nullptr, w, 0), 0);
  QvWramFree(w);
}

// ---- Sprite priority of a step ----

TEST_F(ObjectMove, StepPriorityComesFromTheDestinationTileOrThePriorityByte) {
  Ops o({0xB2});
  QvFieldState* s = o.s;
  Put(s, 1, 0x0280, 0x03FF);
  Poke(s, 0x7E1D1E, 63);
  Poke(s, 0x7E1D1F, 63);
  // Bit 7 tells the routine to take the priority from the map cell. Cells are found by row x 256 +
  // column, so 0x0302 is row 3, column 2, and the two planes at 0x7E7000 and 0x7E7040 lie side by
  // side in a row.
  Poke(s, 0x7E0F82, 0x80);
  Poke(s, 0x7E7040 + 0x0302, 0x40);
  Poke(s, 0x7E7000 + 0x0302, 0x00);
  QvFieldMovePrio(s, 1, 0x10, 0);
  // Bit 6 of a plane's cell selects 0x30 and its absence 0x20. The plane at 0x7E7040 feeds
  // 0x7E0C03 and the one at 0x7E7000 feeds 0x7E0C02.
  EXPECT_EQ(Ram(s, 0x7E0C03), 0x30);
  EXPECT_EQ(Ram(s, 0x7E0C02), 0x20);
  // Left of column 0: the 16-bit sum wraps and the mask keeps column 63.
  Put(s, 1, 0x0005, 0x03FF);
  Poke(s, 0x7E7000 + 0x033F, 0x40);
  // 0xF0 is -16, so 0x0005 - 16 = 0xFFF5; the high byte 0xFF masked with 63 is column 0x3F.
  QvFieldMovePrio(s, 1, 0xF0, 0);
  EXPECT_EQ(Ram(s, 0x7E0C03), 0x20);
  EXPECT_EQ(Ram(s, 0x7E0C02), 0x30);
  // Without bit 7 the priority byte itself.
  Poke(s, 0x7E0F82, 0x31);
  QvFieldMovePrio(s, 1, 0, 0x10);
  // The byte 0x31 is split: its 3 gives 0x30 here, and its 1 gives 0x10 in the byte below.
  EXPECT_EQ(Ram(s, 0x7E0C03), 0x30);
  EXPECT_EQ(Ram(s, 0x7E0C02), 0x10);
  Poke(s, 0x7E0C02, 0xAA);
  // 0x100 cut to a byte is 0, and with no movement on either axis the priority is not touched, so
  // the 0xAA survives.
  QvFieldMovePrio(s, 1, 0, 0x100);  // both 0 as bytes
  EXPECT_EQ(Ram(s, 0x7E0C02), 0xAA);
}

// ---- The game's C0 routines ----

class ObjectMoveC0 : public ObjectMove {
 protected:
  // A member and not a local, so the bytes outlive TearDown, where the engine reset ends their
  // use.
  QvTestRom rom = QvTestRomMake();
  QvWram* w = nullptr;
  const int n = 3;
  // The object's offset, 2 x n; the two constants have to change together.
  const uint32_t o2 = 6;
  void SetUp() override {
    ObjectMove::SetUp();
    w = QvWramCreate();
    // Sine entries for the four axes.
    QvTestRomPut8(rom, 0xF800 + 64, 127);
    QvTestRomPut8(rom, 0xF800 + 192, 0x81);
    QvFieldRomSet(rom.data(), int32_t(rom.size()));
    QvWramWrite8(w, 0x7E1D1E, 63);
    QvWramWrite8(w, 0x7E1D1F, 63);
  }
  void TearDown() override {
    QvWramFree(w);
    ObjectMove::TearDown();
  }
  uint8_t R(uint32_t a) const { return QvWramRead8(w, a); }
};

TEST_F(ObjectMoveC0, AlignStepsTowardTheTilesSettlingPixels) {
  struct Case {
    uint8_t x, y, vx, vy;
    int result;
  };
  // x rests on pixel 8, low bytes 0x80 to 0x8F, and y on pixel 15, 0xF0 to 0xFF. The last three
  // rows sit on the borders: 0x8F is settled, while 0x90 goes back by 16 and 0x7F goes forward.
  const Case cases[] = {
      {0x85, 0xF3, 0, 0, 0}, {0x20, 0xF3, 16, 0, 1}, {0x95, 0x10, 240, 16, 1},
      {0x8F, 0xEF, 0, 16, 1}, {0x90, 0xF0, 240, 0, 1}, {0x7F, 0xFF, 16, 0, 1},
  };
  for (const Case& c : cases) {
    QvWramWrite8(w, 0x7E1800 + o2, c.x);
    QvWramWrite8(w, 0x7E1880 + o2, c.y);
    QvWramWrite8(w, 0x7E1900 + o2, 0x55);
    QvWramWrite8(w, 0x7E1980 + o2, 0x55);
    // Stays 7 when nothing has to move and becomes 1 when a one-frame step is set up.
    QvWramWrite8(w, 0x7E1A01 + o2, 7);
    EXPECT_EQ(QvFieldC0Align(w, n), c.result) << int(c.x) << "," << int(c.y);
    EXPECT_EQ(R(0x7E1900 + o2), c.vx);
    EXPECT_EQ(R(0x7E1980 + o2), c.vy);
    EXPECT_EQ(R(0x7E1A01 + o2), c.result ? 1 : 7);
  }
}

TEST_F(ObjectMoveC0, VelocityRetriesABlockedDestinationOnce) {
  // Written after SetUp registered the buffer, which works because the routines read it in place;
  // the buffer must therefore not be replaced or resized.
  QvTestRomPut8(rom, 0xFE01, 64);  // south
  QvTestRomPut8(rom, 0xFE02, 64);
  QvWramWrite16(w, 0x7E1800 + o2, 0x0280);
  QvWramWrite16(w, 0x7E1880 + o2, 0x03FF);
  QvWramWrite8(w, 0x7E1A00 + o2, 64);
  QvWramWrite8(w, 0x7E0F80 + o2, 0x80);
  // Bit 0 turns probing on for this object.
  QvWramWrite8(w, 0x7E1C80 + o2, 0x01);

  // Free: east at 31, priority from the destination.
  QvWramWrite8(w, 0x7E01EE, 0);
  QvWramWrite8(w, 0x7E7000 + 0x0302, 0x40);
  QvFieldC0Velocity(w, n);
  EXPECT_EQ(R(0x7E1900 + o2), 31);
  EXPECT_EQ(R(0x7E1980 + o2), 0);
  EXPECT_EQ(R(0x7E0C00 + o2), 0x30);
  EXPECT_EQ(R(0x7E0C01 + o2), 0x20);

  // Blocked east: the random direction south, whose tile is free.
  QvWramWrite8(w, 0x7E7040 + 0x0302, 0x80);
  // 0x0280 + 31 is still in tile 2, so the cell that blocks is the mover's own. Going south,
  // 0x03FF + 31 = 0x041E reaches row 4, which is free until the next part blocks it.
  QvFieldC0Velocity(w, n);
  EXPECT_EQ(R(0x7E01F8), 1);
  EXPECT_EQ(R(0x7E01EE), 64);
  EXPECT_EQ(R(0x7E1900 + o2), 0);
  EXPECT_EQ(R(0x7E1980 + o2), 31);
  EXPECT_EQ(R(0x7E0C00 + o2), 0x20);

  // Both blocked: standing.
  QvWramWrite8(w, 0x7E01EE, 0);
  QvWramWrite8(w, 0x7E7040 + 0x0402, 0x80);
  QvFieldC0Velocity(w, n);
  // One draw for one retry: when that direction is blocked too, the velocity is cleared and no
  // third direction is tried.
  EXPECT_EQ(R(0x7E01F8), 2);
  EXPECT_EQ(R(0x7E1900 + o2), 0);
  EXPECT_EQ(R(0x7E1980 + o2), 0);

  // Not probing: the blocked destination is taken.
  QvWramWrite8(w, 0x7E01EE, 0);
  QvWramWrite8(w, 0x7E1C80 + o2, 0x02);
  QvFieldC0Velocity(w, n);
  // The counter stands still at 2, so without probing no random direction is drawn.
  EXPECT_EQ(R(0x7E01F8), 2);
  EXPECT_EQ(R(0x7E1900 + o2), 31);
}

// Stands in for the look-ahead result; the callback ignores its arguments, so a test sets this
// before the call.
int g_aheadHits = 0;
int Ahead(void*, const QvWram*, int) { return g_aheadHits; }

TEST_F(ObjectMoveC0, StepTowardSetsUpATileStepOrEndsAtTheTile) {
  // The direction table is indexed by the tile difference, and (1, 0) is entry 1.
  QvTestRomPut8(rom, 0xF300 + 1, 0);  // (1, 0): east
  QvWramWrite16(w, 0x7E1800 + o2, 0x0280);
  QvWramWrite16(w, 0x7E1880 + o2, 0x03FF);
  QvWramWrite8(w, 0x7E1A00 + o2, 64);
  QvWramWrite8(w, 0x7E1000 + o2, 5);

  QvWramWrite8(w, 0x7E1A01 + o2, 2);
  EXPECT_EQ(QvFieldC0StepToward(w, n, 3, 3, Ahead, nullptr), 1) << "a step runs";
  // The target byte is still 0, so a running step returns before anything new is computed.
  EXPECT_EQ(R(0x7E01F2), 0);

  QvWramWrite8(w, 0x7E1A01 + o2, 0);
  g_aheadHits = 0;
  EXPECT_EQ(QvFieldC0StepToward(w, n, 3, 3, Ahead, nullptr), 1);
  // The working bytes hold the mover's tile, (2, 3), followed by the target's, (3, 3).
  EXPECT_EQ(R(0x7E01F0), 2);
  EXPECT_EQ(R(0x7E01F1), 3);
  EXPECT_EQ(R(0x7E01F2), 3);
  EXPECT_EQ(R(0x7E01F3), 3);
  EXPECT_EQ(R(0x7E01EE), 0);
  EXPECT_EQ(R(0x7E1A01 + o2), 5);
  // The crossing marker receives the same nonzero count as the step, which allows the step to
  // enter the next tile.
  EXPECT_EQ(R(0x7F0B00 + o2), 5);
  EXPECT_EQ(R(0x7E1900 + o2), 31);

  QvWramWrite8(w, 0x7E1A01 + o2, 0);
  g_aheadHits = 1;
  EXPECT_EQ(QvFieldC0StepToward(w, n, 3, 3, Ahead, nullptr), 1);
  // A hit ahead turns the direction by the same 48 as the object gate.
  EXPECT_EQ(R(0x7E01EE), 48);

  // At the tile: the end, or one alignment step with bit 0 of $1C81.
  QvWramWrite8(w, 0x7E1A01 + o2, 0);
  EXPECT_EQ(QvFieldC0StepToward(w, n, 2, 3, nullptr, nullptr), 0);
  QvWramWrite8(w, 0x7E1C81 + o2, 1);
  // 0x20 is pixel 2, left of pixel 8, so the alignment step goes right by 16 and the call reports
  // 1 instead of the end.
  QvWramWrite8(w, 0x7E1800 + o2, 0x20);
  EXPECT_EQ(QvFieldC0StepToward(w, n, 2, 3, nullptr, nullptr), 1);
  EXPECT_EQ(R(0x7E1900 + o2), 16);
  EXPECT_EQ(QvFieldC0StepToward(w, 64, 2, 3, nullptr, nullptr), 0);
}

TEST_F(ObjectMoveC0, FrameStepCrossesATileOnlyWithTheMarker) {
  struct Case {
    uint16_t x, y;
    uint8_t vx, vy, marker, steps;
    uint16_t xAfter, yAfter;
    uint8_t markerAfter, stepsAfter;
  };
  // A crossing is a change of the high byte: 0x02F8 + 0x10 = 0x0308 goes from tile 2 to 3. Each
  // axis is judged alone, so y still moves when x is held. A marker of 1 or 2 is cleared by the
  // crossing, and one with bit 7 stays.
  const Case cases[] = {
      {0x02F8, 0x0310, 0x10, 0x10, 0, 3, 0x02F8, 0x0320, 0, 0},      // x would cross: x stays, the step ends
      {0x02F8, 0x0310, 0x10, 0x10, 1, 3, 0x0308, 0x0320, 0, 2},      // one crossing frame
      {0x02F8, 0x0310, 0x10, 0x10, 0x80, 3, 0x0308, 0x0320, 0x80, 2},  // for good
      {0x0305, 0x0310, 0xF0, 0x00, 0, 3, 0x0305, 0x0310, 0, 0},      // a borrow crosses too
      {0x0305, 0x0310, 0xF0, 0x00, 2, 3, 0x02F5, 0x0310, 0, 2},
      {0x0340, 0x0310, 0x10, 0xF0, 0, 1, 0x0350, 0x0300, 0, 0},      // last frame
      {0x0340, 0x0310, 0x10, 0x10, 0, 0, 0x0340, 0x0310, 0, 0},      // no step running
  };
  for (const Case& c : cases) {
    QvWramWrite16(w, 0x7E1800 + o2, c.x);
    QvWramWrite16(w, 0x7E1880 + o2, c.y);
    QvWramWrite8(w, 0x7E1900 + o2, c.vx);
    QvWramWrite8(w, 0x7E1980 + o2, c.vy);
    QvWramWrite8(w, 0x7F0B00 + o2, c.marker);
    QvWramWrite8(w, 0x7E1A01 + o2, c.steps);
    QvFieldC0MoveFrame(w, n);
    SCOPED_TRACE(testing::Message() << std::hex << c.x << " " << int(c.vx) << " marker " << int(c.marker));
    EXPECT_EQ(QvWramRead16(w, 0x7E1800 + o2), c.xAfter);
    EXPECT_EQ(QvWramRead16(w, 0x7E1880 + o2), c.yAfter);
    EXPECT_EQ(R(0x7F0B00 + o2), c.markerAfter);
    EXPECT_EQ(R(0x7E1A01 + o2), c.stepsAfter);
  }
}

TEST_F(ObjectMoveC0, FrameStepOfAnArcAddsTheArcsStepToTheRise) {
  QvWramWrite8(w, 0x7E1B80 + o2, 1);
  // The arc's step, added to the y velocity, which is read as a 16-bit word in this mode.
  QvWramWrite8(w, 0x7E1B81 + o2, 0x20);
  QvWramWrite16(w, 0x7E1800 + o2, 0xFFF0);
  QvWramWrite16(w, 0x7E1880 + o2, 0x0400);
  QvWramWrite16(w, 0x7E1900 + o2, 0x0018);
  QvWramWrite16(w, 0x7E1980 + o2, 0xFFF0);  // rising 16
  QvWramWrite8(w, 0x7E1A01 + o2, 4);
  QvFieldC0MoveFrame(w, n);
  EXPECT_EQ(QvWramRead16(w, 0x7E1800 + o2), 0x0008) << "16-bit wrap";
  // 0xFFF0 + 0x20 wraps to 0x0010, turning a rise of 16 into a fall of 16. The sum comes before
  // the move, so y goes from 0x0400 to 0x0410 in this same frame.
  EXPECT_EQ(QvWramRead16(w, 0x7E1980 + o2), 0x0010);
  EXPECT_EQ(QvWramRead16(w, 0x7E1880 + o2), 0x0410);
  EXPECT_EQ(R(0x7E1A01 + o2), 3);
}

}  // namespace
