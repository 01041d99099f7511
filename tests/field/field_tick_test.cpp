#include "field/field_tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/hash.h"
#include "data/vram_sink.h"
#include "field/block_upload.h"
#include "field/exit_latch.h"
#include "field/field_state.h"
#include "field/object_box.h"
#include "field/vm.h"
#include "field/vm_ops.h"
#include "field/wram.h"
#include "support/synthetic_location.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

uint8_t Ram(const QvFieldState* s, uint32_t addr) { return QvWramRead8(s->wram, addr); }
void Poke(QvFieldState* s, uint32_t addr, uint32_t v) { QvWramWrite8(s->wram, addr, v); }

void Ticks(QvFieldState* s, int n) {
  for (int i = 0; i < n; i++) QvFieldTick(s);
}

// The work RAM, video memory and the state record without its pointers.
uint64_t Fingerprint(const QvFieldState* s) {
  // The hash is chained: each block starts from the result of the one before, so a change in work
  // RAM, video memory or the record alters the final value.
  uint64_t h = QvFnv1a64(kQvFnvBasis, s->wram->bytes, sizeof s->wram->bytes);
  h = QvFnv1a64(h, QvVramPlainGet()->bytes, sizeof QvVramPlainGet()->bytes);
  QvFieldState copy;
  // memcpy takes padding bytes along too, so the hash sees the record as it lies in memory. The
  // pointers are then cleared because two loads may put the same data at different addresses.
  memcpy(&copy, s, sizeof copy);
  copy.script = nullptr;
  copy.code = nullptr;
  copy.wram = nullptr;
  copy.collisionHook = nullptr;
  copy.collisionHookCtx = nullptr;
  return QvFnv1a64(h, reinterpret_cast<const uint8_t*>(&copy), sizeof copy);
}

// Objects that each count their runs in the pause counter of a long wait;
// the object `poster` posts a sound command first (op $1B, routed below).
std::vector<uint8_t> CountingScript(int objects, int poster) {
  // A poster of -1 matches no object, so nobody posts. The wait's operand FF outlasts the longest
  // use here, 12 ticks, so pauseCount still equals the number of runs when it is read.
  QvTestScript sc(objects);
  for (int n = 0; n < objects; n++) {
    sc.Func(n, 0);
    sc.Ops({0x00});
    // The sound op stands before the wait, and SoundOp lets the run go on, so a poster still
    // counts its run in the tick in which it posts.
    if (n == poster) sc.Ops({0x1B});
    sc.Ops({0xAD, 0xFF});
  }
  return sc.Bytes();
}

// These keep their values from one test to the next in the same process. A test that depends on
// the blanks or the line sets them before it ticks.
int g_postNmis = 0;
int g_postLine = 100;

// A stand-in for the sound op: the post crosses g_postNmis blanks and ends on
// line g_postLine.
int SoundOp(QvFieldState* s, int n, int32_t at, int32_t len) {
  s->soundPosted = 1;
  // Blanks are added up, not replaced, so several posts within one frame would sum. The op's own
  // position goes to soundOpAt, while ip moves past the op so that the run can continue.
  s->soundNmis += g_postNmis;
  s->soundOpAt = at;
  s->soundLine = g_postLine;
  s->vm[n].ip = at + len;
  return kQvVmGoOn;
}

class FieldTick : public testing::Test {
 protected:
  QvTestNotes notes;
  // Load() builds the world from this member, so a test that wants another script assigns
  // loc.script first.
  QvTestFieldLocation loc = QvTestFieldLocationStandard();

  std::unique_ptr<QvTestFieldWorld> Load() {
    auto world = QvTestFieldWorldLoad(loc);
    // EXPECT is used because the fatal ASSERT forms need a function that returns void, and this
    // one returns the world.
    EXPECT_EQ(world->loaded, 1);
    EXPECT_NE(world->State(), nullptr);
    return world;
  }
  // Reads the pause counters, which equal run counts only for objects built by CountingScript.
  static std::vector<int32_t> Runs(const QvFieldState* s, int objects) {
    std::vector<int32_t> out;
    for (int n = 0; n < objects; n++) out.push_back(s->vm[n].pauseCount);
    return out;
  }
  static void EveryFrame(QvFieldState* s) {
    // A moveAnim of 1 makes an object run on each tick. Without it the loaded objects run on one
    // tick in four, and the run counts would no longer match the tick counts.
    for (int n = 0; n < s->objectCount; n++) s->objects[n].moveAnim = 1;
  }
};

// ---- The synthetic location over time ----

TEST_F(FieldTick, SixHundredFramesGiveTheSameBytesTwice) {
  uint64_t first = 0;
  // Both runs share one process, so anything left over from the first 600 frames would show up in
  // the second fingerprint. The tick count of 600 in both runs also shows that a load starts the
  // counter again.
  for (int run = 0; run < 2; run++) {
    auto world = Load();
    Ticks(world->State(), 600);
    const uint64_t f = Fingerprint(world->State());
    if (run == 0) first = f;
    else EXPECT_EQ(f, first);
    EXPECT_EQ(QvFieldEngineGet()->tick, 600u);
  }
}

TEST_F(FieldTick, TheScriptsRunInTheirOrderAndCadence) {
  // Every object runs on one frame in four (moveAnim 4): frames 1, 5, 9, ...
  auto world = Load();
  QvFieldState* s = world->State();
  // Locals lie two bytes apart, so local k is at kQvTestLocLocal0 + 2k.
  auto local = [&](int k) { return Ram(s, kQvTestLocLocal0 + 2 * uint32_t(k)); };
  std::vector<std::vector<uint8_t>> seen;
  for (int t = 1; t <= 40; t++) {
    QvFieldTick(s);
    // The columns of seen are locals 2, 3 and 4, so column 0 in the checks below means local 2.
    seen.push_back({local(2), local(3), local(4)});
  }
  // Gives the first frame, counted from 1, on which a column holds the value, or -1 if it never
  // does. Frames 13, 17 and 37 are the fourth, tenth and fifth-run kind of number 4k + 1: runs
  // four, five and ten of the cadence.
  auto first = [&](int k, uint8_t v) {
    for (size_t t = 0; t < seen.size(); t++)
      if (seen[t][size_t(k)] == v) return int(t) + 1;
    return -1;
  };
  EXPECT_EQ(first(0, 0x33), 13);  // object 0's call runs object 1's function 1 in the same frame
  EXPECT_EQ(first(2, 0x55), 17);  // object 2 after its wait of 4 runs
  EXPECT_EQ(first(1, 0x44), 37);  // object 0 after the call and a wait of 5 runs
  EXPECT_EQ(local(0), 0x11);
  EXPECT_EQ(local(1), 0x22);
  EXPECT_EQ(s->vm[0].ip, -1);                // returned at its idle level
  EXPECT_EQ(s->vm[1].level, kQvVmIdleLevel);  // back at its halt
  EXPECT_EQ(s->code[s->vm[1].ip], 0xB2);
  // Work RAM holds the script position with the table size added, while ip indexes s->code
  // directly. The word of object n is at $7E:1180 + 2n, hence 1182 for object 1.
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E1182), uint32_t(s->vm[1].ip) + s->tableSize);
}

struct CadenceCase {
  int32_t moveAnim;
  int32_t runs;  // in 12 frames
};

class FieldTickCadence : public FieldTick, public testing::WithParamInterface<CadenceCase> {};

TEST_P(FieldTickCadence, AnObjectRunsOnOneFrameInItsPeriod) {
  loc.script = CountingScript(1, -1);
  auto world = Load();
  QvFieldState* s = world->State();
  s->objects[0].moveAnim = GetParam().moveAnim;
  Ticks(s, 12);
  EXPECT_EQ(s->vm[0].pauseCount, GetParam().runs);
}

// A period of 4 gives runs on frames 1, 5 and 9, so 3 in 12 frames, and a period of 2 gives 6.
// Zero and negative values behave like 1 and run on all 12.
INSTANTIATE_TEST_SUITE_P(Periods, FieldTickCadence,
                         testing::Values(CadenceCase{4, 3}, CadenceCase{2, 6}, CadenceCase{1, 12}, CadenceCase{0, 12},
                                         CadenceCase{-3, 12}));

TEST_F(FieldTick, ScriptOffAndOffObjectsDoNotRun) {
  loc.script = CountingScript(3, -1);
  auto world = Load();
  QvFieldState* s = world->State();
  EveryFrame(s);
  s->objects[1].scriptOff = 1;
  // Bit 80 of the mode switches an object off and the rest of the byte is its ordinary mode, so 84
  // is mode 4 switched off. Object 1 is stopped by scriptOff instead, which leaves object 0 as the
  // one that counts.
  s->mode[2] = 0x84;
  Ticks(s, 3);
  EXPECT_EQ(Runs(s, 3), (std::vector<int32_t>{3, 0, 0}));
}

TEST_F(FieldTick, LeadSlotObjectsRunFirstInDescendingOrder) {
  // Object 2 posts a sound that holds the field: the objects that ran before
  // it show the order.
  loc.script = CountingScript(4, 2);
  auto world = Load();
  QvFieldState* s = world->State();
  QvVmRoutesGet()->run[0x1B] = SoundOp;
  g_postNmis = 1;
  EveryFrame(s);
  // Mode 0 puts objects 3 and 1 into the leading group, which runs from the highest index down.
  // The others follow in ascending order.
  s->mode[3] = 0;
  s->mode[1] = 0;  // order: 3, 1, then 0, 2
  QvFieldTick(s);
  EXPECT_EQ(Runs(s, 4), (std::vector<int32_t>{1, 1, 1, 1}));
  // The poster comes fourth in this order, so all four have run when the hold begins, and a resume
  // index of 4 means nobody is left for the resumed frame.
  EXPECT_EQ(s->soundResumeIndex, 4);
  EXPECT_EQ(std::vector<uint8_t>(s->resumeOrder, s->resumeOrder + 4), (std::vector<uint8_t>{3, 1, 0, 2}));
}

// ---- Sound holds ----

TEST_F(FieldTick, ASoundPostCrossingTwoBlanksHoldsAndResumesAfterThePoster) {
  loc.script = CountingScript(4, 2);
  auto world = Load();
  QvFieldState* s = world->State();
  QvVmRoutesGet()->run[0x1B] = SoundOp;
  g_postNmis = 2;
  g_postLine = 100;
  EveryFrame(s);
  // Taken before the first tick, because the post moves ip. The load has already brought the
  // object past its opening 00, so ip stands on the 1B here.
  const int32_t soundAt = s->vm[2].ip;

  QvFieldTick(s);  // objects 0, 1, 2 run; 2 posts and the frame ends
  EXPECT_EQ(Runs(s, 4), (std::vector<int32_t>{1, 1, 1, 0}));
  EXPECT_EQ(s->frameHeld, 1);
  // Two crossed blanks give a count of 2: the second tick runs nobody, and the third finishes the
  // objects the first one left out. With one blank the very next tick would be the resuming one.
  EXPECT_EQ(s->soundHoldFrames, 2);
  EXPECT_EQ(s->vm[2].ip, soundAt);  // parked on its sound op
  // Work RAM shows the parked position as well, in the word of object 2 at $7E:1184, again with
  // the table size added.
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E1184), uint32_t(soundAt) + s->tableSize);

  QvFieldTick(s);  // held
  EXPECT_EQ(Runs(s, 4), (std::vector<int32_t>{1, 1, 1, 0}));
  EXPECT_EQ(s->frameHeld, 1);

  QvFieldTick(s);  // resumes at the fourth object, the poster back at its place
  EXPECT_EQ(Runs(s, 4), (std::vector<int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(s->vm[2].ip, soundAt + 1);
  EXPECT_EQ(s->frameHeld, 0);

  QvFieldTick(s);  // a fresh frame: everyone runs once, nobody posts again
  EXPECT_EQ(Runs(s, 4), (std::vector<int32_t>{2, 2, 2, 2}));
  // The post had left 100 in soundLine, so the 12 shows that a fresh frame sets the line anew.
  EXPECT_EQ(s->soundLine, 12);
}

// Leaves a pattern in the stack below the caller's frame, where the locals of
// the caller's next call lie.
__attribute__((noinline)) void StackPaint(uint8_t v) {
  // The array has to be in a frame of its own, which is why inlining is forbidden: inlined, it
  // would become part of the caller's frame. volatile keeps the compiler from dropping writes that
  // nobody reads.
  volatile uint8_t junk[32768];
  for (size_t i = 0; i < sizeof junk; i++) junk[i] = v;
}

TEST_F(FieldTick, AHoldKeepsTheSameOrderBytesWhateverTheStackHeld) {
  std::vector<uint8_t> kept[2];
  for (int run = 0; run < 2; run++) {
    loc.script = CountingScript(4, 2);
    auto world = Load();
    QvFieldState* s = world->State();
    QvVmRoutesGet()->run[0x1B] = SoundOp;
    g_postNmis = 1;
    EveryFrame(s);
    // The two patterns differ in all eight bits, so any order byte taken from uninitialised stack
    // would differ between the runs. The painting comes directly before the tick so that no other
    // call overwrites it.
    StackPaint(run ? 0xA5 : 0x5A);
    QvFieldTick(s);
    // These two stop the test if no hold was recorded, since comparing order bytes that were never
    // saved would prove nothing.
    ASSERT_EQ(s->soundHoldFrames, 1);
    ASSERT_EQ(s->resumeCount, 4);
    kept[run].assign(s->resumeOrder, s->resumeOrder + kQvFieldObjectMax);
    // The first four entries are the saved order. The other 60 of the 64 have to be zero, not
    // merely equal between the runs.
    EXPECT_EQ(std::vector<uint8_t>(kept[run].begin() + 4, kept[run].end()), std::vector<uint8_t>(60, 0)) << run;
  }
  EXPECT_EQ(kept[0], kept[1]);
}

TEST_F(FieldTick, ALateLinePostHoldsExactlyTheNextFrameWithTheNmiHoldOff) {
  for (int hold : {0, 1}) {
    loc.script = CountingScript(2, 0);
    auto world = Load();
    QvFieldState* s = world->State();
    QvVmRoutesGet()->run[0x1B] = SoundOp;
    QvFieldNmiHoldSet(hold);
    g_postNmis = 0;
    g_postLine = 170;
    EveryFrame(s);
    QvFieldTick(s);
    EXPECT_EQ(s->lateLineHold, hold ? 0 : 1);
    QvFieldTick(s);
    EXPECT_EQ(Runs(s, 2), hold ? (std::vector<int32_t>{2, 2}) : (std::vector<int32_t>{1, 1})) << hold;
    QvFieldTick(s);
    EXPECT_EQ(Runs(s, 2), hold ? (std::vector<int32_t>{3, 3}) : (std::vector<int32_t>{2, 2})) << hold;
  }
}

// ---- Fades and the exit ----

TEST_F(FieldTick, AnExitFadeCountsDownAndLatchesTheExit) {
  auto world = Load();
  QvFieldState* s = world->State();
  // The five bytes are the exit record: the location with its low byte first (34, 01 is 0x134),
  // tile x, tile y, and a byte whose 82 comes out as facing 2.
  for (uint32_t k = 0; k < 5; k++) Poke(s, 0x7E0112 + k, std::vector<uint32_t>{0x34, 0x01, 5, 6, 0x82}[k]);
  Poke(s, 0x7E0100, 0x21);  // the location the run driver loaded
  Poke(s, 0x7E0117, 0x80);
  // Brightness 3 needs three ticks to reach 0. The latch comes on the fourth tick, which finds it
  // already at 0, so exitLatched must still be 0 inside the loop.
  Poke(s, 0x7E0119, 3);
  std::vector<uint8_t> bright;
  for (int t = 0; t < 3; t++) {
    QvFieldTick(s);
    bright.push_back(Ram(s, 0x7E0119));
    EXPECT_EQ(s->exitLatched, 0);
  }
  EXPECT_EQ(bright, (std::vector<uint8_t>{2, 1, 0}));
  EXPECT_EQ(s->brightness, 0);
  QvFieldTick(s);
  EXPECT_EQ(s->exitLatched, 1);
  EXPECT_EQ(s->exitPending, 1);
  EXPECT_EQ(s->exitLocation, 0x134);
  EXPECT_EQ(s->exitTileX, 5);
  EXPECT_EQ(s->exitTileY, 6);
  EXPECT_EQ(s->exitFacing, 2);
  EXPECT_EQ(Ram(s, 0x7E0100), 0x34);
  EXPECT_EQ(Ram(s, 0x7E0105), 0x21);  // the return spot: the location we left

  // The tick counter belongs to the engine and not to the state record, so the fingerprint can
  // stay equal while the counter goes up.
  const uint64_t before = Fingerprint(s);
  const uint32_t tick = QvFieldEngineGet()->tick;
  QvFieldTick(s);  // a latched exit only counts the tick
  EXPECT_EQ(QvFieldEngineGet()->tick, tick + 1);
  EXPECT_EQ(Fingerprint(s), before);
}

TEST_F(FieldTick, AnExitRequestStopsTheTickEntirely) {
  auto world = Load();
  QvFieldState* s = world->State();
  s->exitRequest = 1;
  const uint64_t before = Fingerprint(s);
  QvFieldTick(s);
  // A request returns before the counter moves, unlike a latched exit, which still counts its
  // tick.
  EXPECT_EQ(QvFieldEngineGet()->tick, 0u);
  EXPECT_EQ(Fingerprint(s), before);
}

TEST_F(FieldTick, TheBrightnessFadeStepsEveryOtherFrameToItsTarget) {
  auto world = Load();
  QvFieldState* s = world->State();
  // Bit 02 starts the fade and is cleared once the target is reached. The brightness at $7E:0119
  // goes from 15 towards the 12 at $7E:011B, stepping on ticks 1, 3 and 5.
  Poke(s, 0x7E0118, 0x02);
  Poke(s, 0x7E0119, 15);
  Poke(s, 0x7E011B, 12);
  Poke(s, 0x7E011C, 1);
  Poke(s, 0x7E011D, 0);
  std::vector<uint8_t> seen;
  for (int t = 0; t < 6; t++) {
    QvFieldTick(s);
    seen.push_back(Ram(s, 0x7E0119));
  }
  EXPECT_EQ(seen, (std::vector<uint8_t>{14, 14, 13, 13, 12, 12}));
  EXPECT_EQ(Ram(s, 0x7E0118) & 0x02, 0);
  EXPECT_EQ(s->brightness, 12);
}

TEST_F(FieldTick, TheColourFadeMovesOneStepAFrame) {
  auto world = Load();
  QvFieldState* s = world->State();
  // Bit 08 starts this fade. The byte at $7E:0121 falls from 12 to 10 hex, the value placed at
  // $7E:0122, then stays there, and the bit is cleared.
  Poke(s, 0x7E0118, 0x08);
  Poke(s, 0x7E0121, 0x12);
  Poke(s, 0x7E0122, 0x10);
  std::vector<uint8_t> seen;
  for (int t = 0; t < 3; t++) {
    QvFieldTick(s);
    seen.push_back(Ram(s, 0x7E0121));
  }
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x11, 0x10, 0x10}));
  EXPECT_EQ(Ram(s, 0x7E0118) & 0x08, 0);
}

// ---- Movement ----

struct MoveCase {
  const char* name;
  double x, y, vx, vy;
  // stop decides what happens at a tile border: 0 blocks the crossing, a positive value allows it
  // once and is cleared, and the negative value tried here allows it and stays.
  int32_t stop, mode;
  double wantX, wantY;
  int32_t wantCycles, wantStop;
};

class FieldTickMove : public FieldTick, public testing::WithParamInterface<MoveCase> {};

TEST_P(FieldTickMove, IntegratesAsTheTilesAllow) {
  const MoveCase& c = GetParam();
  loc.script = QvTestFieldLocationBusyScript(2);
  auto world = Load();
  QvFieldState* s = world->State();
  // The mode is kept both in the state and in work RAM at $7E:1100 + 2n, so the test sets both to
  // the same value.
  s->mode[1] = c.mode;
  Poke(s, 0x7E1102, uint32_t(c.mode));
  QvFieldObjPlace(s, 1, c.x, c.y);
  s->velX[1] = c.vx;
  s->velY[1] = c.vy;
  s->moveTask[1] = 1;
  // Five cycles tell the outcomes apart: a normal step leaves 4, a blocked one drops to 0, and an
  // object that is not integrated keeps 5.
  s->moveCycles[1] = 5;
  s->moveStop[1] = c.stop;
  QvFieldTick(s);
  EXPECT_DOUBLE_EQ(s->posX[1], c.wantX);
  EXPECT_DOUBLE_EQ(s->posY[1], c.wantY);
  EXPECT_EQ(s->moveCycles[1], c.wantCycles);
  EXPECT_EQ(s->moveStop[1], c.wantStop);
  // The test sets moveCycles without touching this byte, so the two agree only after an integrated
  // step has written the count back. Mode 7 takes no such step.
  if (c.mode != 7) {
    EXPECT_EQ(Ram(s, 0x7E1A03), c.wantCycles);
  }
  // Work RAM stores positions in sixteenths: 112.5 becomes 1800. The words of object n are at 1800
  // + 2n for x and 1880 + 2n for y.
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E1802), uint16_t(int32_t(c.wantX * 16)));
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E1882), uint16_t(int32_t(c.wantY * 16)));
}

// Tiles are 16 units wide, so 111.5 plus 1 crosses the border at 112. A blocked axis keeps its old
// position while the other still moves: XCrossesATile stays at x 111.5 but goes to y 101, and its
// cycles end.
INSTANTIATE_TEST_SUITE_P(
    Steps, FieldTickMove,
    testing::Values(MoveCase{"InsideATile", 100, 100, 1, 0, 0, 4, 101, 100, 4, 0},
                    MoveCase{"XCrossesATile", 111.5, 100, 1, 1, 0, 4, 111.5, 101, 0, 0},
                    MoveCase{"YCrossesATile", 100, 111.5, 1, 1, 0, 4, 101, 111.5, 0, 0},
                    MoveCase{"DiagonalAcrossACorner", 111.5, 111.5, 1, 1, 0, 4, 111.5, 111.5, 0, 0},
                    MoveCase{"PositiveStopCrossesOnce", 111.5, 111.5, 1, 1, 3, 4, 112.5, 112.5, 4, 0},
                    MoveCase{"HeadingStopCrossesAlways", 111.5, 111.5, 1, 1, -128, 4, 112.5, 112.5, 4, -128},
                    MoveCase{"PartyObjectsIgnoreTiles", 111.5, 111.5, 1, 1, 0, 1, 112.5, 112.5, 4, 0},
                    MoveCase{"ModeSevenIsNotIntegrated", 111.5, 111.5, 1, 1, 0, 7, 111.5, 111.5, 5, 0}),
    [](const testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

TEST_F(FieldTick, AnArcMovesByItsSpeedWordsAndGainsItsStep) {
  loc.script = QvTestFieldLocationBusyScript(2);
  auto world = Load();
  QvFieldState* s = world->State();
  s->mode[1] = 4;
  QvFieldObjPlace(s, 1, 100, 50);
  s->moveTask[1] = 1;
  s->moveCycles[1] = 3;
  // This byte selects the arc. The motion then comes from the speed words below, in sixteenths,
  // which is why velX and velY are not set.
  Poke(s, 0x7E1B82, 1);
  QvWramWrite16(s->wram, 0x7E1902, 0x0020);
  QvWramWrite16(s->wram, 0x7E1982, 0xFFF0);
  Poke(s, 0x7E1B83, 4);
  QvFieldTick(s);
  EXPECT_EQ(s->moveCycles[1], 2);
  EXPECT_EQ(Ram(s, 0x7E1A03), 2);
  // The step is added to the vertical speed before the move: FFF0 is -16, plus 4 gives -12. So y
  // goes from 800 to 788, where the old speed would have given 784.
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E1982), 0xFFF4);
  EXPECT_DOUBLE_EQ(s->posX[1], (1600 + 0x20) / 16.0);
  EXPECT_DOUBLE_EQ(s->posY[1], (800 - 12) / 16.0);
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E1802), 1632);
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E1882), 788);
}

// ---- The view: on-screen tests, show and hide ----

void ViewSet(QvFieldState* s) {
  // The view in tiles: 0 to 32 across, then 0 to 28 down.
  Poke(s, 0x7E1D0A, 0);
  Poke(s, 0x7E1D0C, 32);
  Poke(s, 0x7E1D0E, 0);
  Poke(s, 0x7E1D10, 28);
}

TEST_F(FieldTick, OrdinaryObjectsAreTestedAgainstTheView) {
  auto world = Load();
  QvFieldState* s = world->State();
  ViewSet(s);
  QvFieldObjPlace(s, 0, 40, 40);   // object 0 is never tested
  QvFieldObjPlace(s, 1, 40, 40);   // tile 2
  QvFieldObjPlace(s, 2, 600, 40);  // tile 37: past the right edge
  QvFieldTick(s);
  // The shown byte of object n is at $7E:0F00 + 2n, and 80 means in view. Objects 0 and 1 stand on
  // the same spot, so the difference between them comes from the index alone.
  EXPECT_EQ(Ram(s, 0x7E0F00), 0x00);
  EXPECT_EQ(Ram(s, 0x7E0F02), 0x80);
  EXPECT_EQ(Ram(s, 0x7E0F04), 0x00);
}

struct SpriteLog {
  std::vector<std::string> calls;
};

// The hooks are lambdas without captures, so they reach the running test's log through this
// pointer. It is null outside the sprite tests, and Note dereferences it without a check.
SpriteLog* g_sprites = nullptr;

// Joins the name and the object number, as in "palAssign1". Hooks that serve the whole frame pass
// 0.
void Note(const char* what, int n) { g_sprites->calls.push_back(std::string(what) + std::to_string(n)); }

QvFieldTickHooks SpriteHooks() {
  // Value-initialised, so a hook that is not assigned below, such as hdmaTableBuild, stays null.
  QvFieldTickHooks h{};
  h.vramQueueFlush = [](void*, QvWram*) {
    Note("flush", 0);
    return 0;
  };
  h.palAssign = [](void*, QvWram*, int n) {
    Note("palAssign", n);
    return 1;
  };
  h.palRelease = [](void*, QvWram*, int n) { Note("palRelease", n); };
  h.slotAssign = [](void*, QvWram*, int n) {
    Note("slotAssign", n);
    return 1;
  };
  h.slotFree = [](void*, QvWram*, int n) {
    Note("slotFree", n);
    return 1;
  };
  h.prioLink = [](void*, QvWram*, int n) {
    Note("link", n);
    return 1;
  };
  h.prioUnlink = [](void*, QvWram*, int n) {
    Note("unlink", n);
    return 1;
  };
  h.animTick = [](void*, QvWram*, const uint8_t*, int32_t, int n) { Note("anim", n); };
  h.screenPos = [](void*, QvWram*, int n) { Note("pos", n); };
  h.stagingReleaseAll = [](void*, QvWram*, int n) { Note("staging", n); };
  h.uploadRun = [](void*, QvWram*, const uint8_t*, int32_t, int) {
    Note("uploads", 0);
    return 0;
  };
  h.oamBuild = [](void*, QvWram*, int*) {
    Note("oam", 0);
    return 0;
  };
  return h;
}

// Turns the literals into strings so that the comparison goes by text and not by pointer.
std::vector<std::string> Calls(std::initializer_list<const char*> c) { return std::vector<std::string>(c.begin(), c.end()); }

class FieldTickSprites : public FieldTick {
 protected:
  SpriteLog log;
  void SetUp() override { g_sprites = &log; }
  // The hooks are process-wide: a later test must not call into this log.
  void TearDown() override {
    QvFieldTickHooksSet(nullptr);
    g_sprites = nullptr;
  }
  // Object 1 is an ordinary sprite at tile (2, 2) with its draw byte set.
  QvFieldState* Prepare(QvTestFieldWorld& world) {
    QvFieldState* s = world.State();
    const QvFieldTickHooks hooks = SpriteHooks();
    QvFieldTickHooksSet(&hooks);
    ViewSet(s);
    s->mode[1] = 4;
    Poke(s, 0x7E1102, 4);
    Poke(s, 0x7E1A83, 1);
    // This is the high byte of the x word. A tile is 16 units of 16 sixteenths, or 256, so the
    // high byte is the tile number and 2 means tile 2.
    Poke(s, 0x7E1803, 2);
    Poke(s, 0x7E1883, 2);
    return s;
  }
};

TEST_F(FieldTickSprites, WithFrameLegsAnObjectComingIntoViewIsSetUpThenMoved) {
  loc.script = QvTestFieldLocationBusyScript(2);
  auto world = Load();
  QvFieldState* s = Prepare(*world);
  QvFieldTick(s);
  // The first four calls show the set-up on entering the view, the next four the ordinary update.
  // An update takes the object out of the priority list, gives it its screen position and links it
  // again. Uploads and the sprite table come last, after the objects.
  EXPECT_EQ(log.calls, Calls({"flush0", "palAssign1", "slotAssign1", "link1", "anim1", "unlink1", "pos1", "link1",
                              "uploads0", "oam0"}));
  EXPECT_EQ(Ram(s, 0x7E0F02), 0x80);
  EXPECT_EQ(Ram(s, 0x7E0F03), 0xFF);
  EXPECT_EQ(Ram(s, 0x7E0E82), 0x80);
  EXPECT_EQ(Ram(s, 0x7E0E83), 0x80);
  // The view written back is wider than the one set: 4 tiles more across (32 to 36) and 5 more
  // down (28 to 33).
  EXPECT_EQ((std::vector<uint8_t>{Ram(s, 0x7E01C3), Ram(s, 0x7E01C4), Ram(s, 0x7E01C5), Ram(s, 0x7E01C6)}),
            (std::vector<uint8_t>{0, 36, 0, 33}));

  log.calls.clear();
  QvFieldTick(s);
  EXPECT_EQ(log.calls, Calls({"flush0", "anim1", "unlink1", "pos1", "link1", "uploads0", "oam0"}));

  log.calls.clear();
  Poke(s, 0x7E1803, 0x40);  // out of view
  Poke(s, 0x7F0B03, 5);
  Poke(s, 0x7F0A02, 1);     // it speaks in the open box
  QvFieldTick(s);
  // Leaving the view releases the staging, palette and slot and takes the object off the list. No
  // animation or position call follows for it in that tick.
  EXPECT_EQ(log.calls, Calls({"flush0", "staging1", "palRelease1", "slotFree1", "unlink1", "uploads0", "oam0"}));
  EXPECT_EQ(Ram(s, 0x7E0F02), 0);
  EXPECT_EQ(Ram(s, 0x7F0B03), 2);
  EXPECT_EQ(Ram(s, 0x7E0129), 13);
}

TEST_F(FieldTickSprites, WithoutFrameLegsOnlyTheShownByteAndThePaletteChange) {
  // Declared before the world, so the setting is in force during the load and is destroyed after
  // the world is.
  QvTestEnv legs("QV_FRAMELEGS", "0");
  loc.script = QvTestFieldLocationBusyScript(2);
  auto world = Load();
  QvFieldState* s = Prepare(*world);
  QvFieldTick(s);
  QvFieldTick(s);
  Poke(s, 0x7E1803, 0x40);
  QvFieldTick(s);
  // Three ticks give just two calls: the palette is taken when the object enters the view and
  // released when it leaves, and the tick in between adds nothing.
  EXPECT_EQ(log.calls, Calls({"palAssign1", "palRelease1"}));
  EXPECT_EQ(Ram(s, 0x7E0F02), 0);
  EXPECT_EQ(Ram(s, 0x7E01C4), 0);  // the widened view is not written
}

TEST_F(FieldTickSprites, HiddenDrawBytesAndOffObjectsAreNotShown) {
  loc.script = QvTestFieldLocationBusyScript(3);
  auto world = Load();
  QvFieldState* s = Prepare(*world);
  Poke(s, 0x7E1A83, 0x80);  // hidden
  s->mode[2] = 4;
  // The state's mode of object 2 stays 4 while work RAM says 84. Its position is in view and its
  // draw byte is set, so the work-RAM mode is what keeps it hidden.
  Poke(s, 0x7E1104, 0x84);  // off
  Poke(s, 0x7E1A85, 1);
  Poke(s, 0x7E1805, 2);
  Poke(s, 0x7E1885, 2);
  QvFieldTick(s);
  EXPECT_EQ(Ram(s, 0x7E0F02), 0);
  EXPECT_EQ(Ram(s, 0x7E0F04), 0);
  EXPECT_EQ(log.calls, Calls({"flush0", "uploads0", "oam0"}));
}

TEST_F(FieldTickSprites, TheLastObjectsModeDecidesThePartyRelink) {
  loc.script = QvTestFieldLocationBusyScript(2);
  auto world = Load();
  QvFieldState* s = Prepare(*world);
  // A party slot holds twice the object number, so 2 names object 1.
  Poke(s, 0x7E0197, 2);  // object 1 in party slot 0
  QvFieldTick(s);
  // The first tick contains the set-up calls. Clearing the log leaves the steady sequence to
  // compare, in which the second unlink and link pair is the party relink.
  log.calls.clear();
  QvFieldTick(s);
  EXPECT_EQ(log.calls, Calls({"flush0", "anim1", "unlink1", "pos1", "link1", "unlink1", "link1", "uploads0", "oam0"}));
  log.calls.clear();
  Poke(s, 0x7E1102, 2);  // the last object's mode below 3: no relink
  s->mode[1] = 2;
  QvFieldTick(s);
  EXPECT_EQ(log.calls, Calls({"flush0", "anim1", "unlink1", "pos1", "link1", "uploads0", "oam0"}));
}

// ---- Palette cycles, lead notes ----

TEST_F(FieldTick, PaletteCyclesAdvanceAtTheirPeriodAndWrap) {
  auto world = Load();
  QvFieldState* s = world->State();
  // The third value is the last frame and the fourth the number of ticks per frame. With 2 and 3
  // the frame changes on ticks 3, 6 and 9, and the last change wraps from 2 to 0.
  s->palCycle[0] = QvFieldPalCycle{1, 0, 2, 3, 0, 0};
  s->palCycle[1] = QvFieldPalCycle{1, 0, -1, 0, 0, 0};  // no frames: stays at 0
  std::vector<int32_t> frames;
  for (int t = 0; t < 9; t++) {
    QvFieldTick(s);
    frames.push_back(s->palCycle[0].frame);
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 0, 1, 1, 1, 2, 2, 2, 0}));
  EXPECT_EQ(s->palCycle[1].frame, 0);
}

TEST_F(FieldTick, APlacementNoteOfThePreviousTickPlacesTheLead) {
  auto world = Load();
  QvFieldState* s = world->State();
  QvFieldLeadNotes& notes = QvFieldEngineGet()->notes;
  Ticks(s, 2);
  notes.placePending = 1;
  notes.placeAlways = 0;
  // The counter goes up during the next tick, so a note stamped with its present value is exactly
  // one tick old when that tick looks at it.
  notes.placeTick = QvFieldEngineGet()->tick;
  notes.placeX = 64;
  notes.placeY = 80;
  QvFieldTick(s);
  EXPECT_DOUBLE_EQ(s->posX[s->leadIndex], 64);
  EXPECT_DOUBLE_EQ(s->posY[s->leadIndex], 80);
  EXPECT_EQ(notes.appliedTick, QvFieldEngineGet()->tick);
  EXPECT_EQ(notes.placePending, 0);
}

TEST_F(FieldTick, OldOrAlwaysNotesAreNotAppliedBeforeTheFollowers) {
  auto world = Load();
  QvFieldState* s = world->State();
  QvFieldLeadNotes& notes = QvFieldEngineGet()->notes;
  Ticks(s, 3);
  notes.placePending = 1;
  // The counter is 3, so the stamp is 2 and the next tick is 4. Such a note is too old to apply.
  notes.placeTick = QvFieldEngineGet()->tick - 1;  // two ticks ago by the next tick
  notes.placeX = 64;
  QvFieldTick(s);
  EXPECT_EQ(s->objects[s->leadIndex].placed, 0);
  EXPECT_EQ(notes.placePending, 0);  // the note is dropped all the same

  notes.placePending = 1;
  notes.placeAlways = 1;
  notes.placeTick = QvFieldEngineGet()->tick;
  QvFieldTick(s);
  EXPECT_EQ(s->objects[s->leadIndex].placed, 0);
}

// ---- Steps of other families ----

TEST_F(FieldTick, TheHoldCodesBlockUploadGoesToVideoMemory) {
  auto world = Load();
  QvFieldState* s = world->State();
  for (uint32_t i = 0; i < 2048; i++) Poke(s, 0x7EC800 + i, uint8_t(i * 3));
  // 18 is two requests, 08 and 10, and a tick serves one of them, the lower first. That is why 10
  // remains after the first tick and 0 after the second.
  Poke(s, 0x7E0146, 0x18);
  QvFieldTick(s);
  const uint8_t* vram = QvVramPlainGet()->bytes;
  // Video memory is addressed in words and the array in bytes, hence the factor 2. Source byte 5
  // is 5 * 3 = 15. The second target lies 0x400 words on, which is the 2048 bytes of one block.
  EXPECT_EQ(vram[2 * 0x7000], 0);
  EXPECT_EQ(vram[2 * 0x7000 + 5], 15);
  EXPECT_EQ(Ram(s, 0x7E0146), 0x10);
  EXPECT_EQ(vram[2 * 0x7400 + 5], 0);
  QvFieldTick(s);
  EXPECT_EQ(vram[2 * 0x7400 + 5], 15);
  EXPECT_EQ(Ram(s, 0x7E0146), 0);
}

// ---- Bad input ----

TEST_F(FieldTick, AResumeWithItsRecordsOutOfRangeStaysInside) {
  auto world = Load();
  QvFieldState* s = world->State();
  s->soundHoldFrames = 1;
  s->soundResumeIndex = 2;
  // The count is beyond the order array, the order bytes are 255 and the object is 99, so each
  // record used as an index is out of range. There is no value to compare: the test passes when
  // the ticks return.
  s->resumeCount = 1000;
  memset(s->resumeOrder, 0xFF, sizeof s->resumeOrder);
  s->resumeObject = 99;
  s->resumeIp = 123456;
  Ticks(s, 3);
  SUCCEED();
}

TEST_F(FieldTick, AParkedPositionOutsideTheCodeEndsTheObject) {
  loc.script = CountingScript(2, 0);
  auto world = Load();
  QvFieldState* s = world->State();
  QvVmRoutesGet()->run[0x1B] = SoundOp;
  g_postNmis = 1;
  EveryFrame(s);
  QvFieldTick(s);  // object 0 parks on its sound op
  // Changed after the object has parked and before the resume reads it. A position past the end of
  // the code must end the object, shown by an ip of -1.
  s->resumeIp = s->codeLen + 100;
  Ticks(s, 3);
  EXPECT_EQ(s->vm[0].ip, -1);
}

TEST_F(FieldTick, StatesWithoutObjectsOrWithCutScriptsTick) {
  for (const std::vector<uint8_t>& script :
       {std::vector<uint8_t>{0}, std::vector<uint8_t>{2, 1, 2, 3}, QvTestFieldLocationBusyScript(64)}) {
    loc.script = script;
    auto world = Load();
    Ticks(world->State(), 20);
  }
  // A null state is accepted and the call simply returns.
  QvFieldTick(nullptr);
  QvTestScript sc(1);
  sc.Fill(0x01, 6100);  // ops of one byte that no route knows
  sc.Func(0, 0);
  sc.Ops({0x00, 0x13});  // a six-byte op cut by the end of the script
  loc.script = sc.Bytes();
  auto world = Load();
  Ticks(world->State(), 20);
  // The operands of the 13 would lie past the end of the script, so the object is ended instead of
  // reading them.
  EXPECT_EQ(world->State()->vm[0].ip, -1);
}

TEST_F(FieldTick, ALeadOutOfRangeTakesNoPlacement) {
  auto world = Load();
  QvFieldState* s = world->State();
  s->leadIndex = 99;
  QvFieldLeadNotes& notes = QvFieldEngineGet()->notes;
  notes.placePending = 1;
  // The stamp alone would let the next tick apply the note, so the lead index of 99 is what has to
  // stop it.
  notes.placeTick = QvFieldEngineGet()->tick;
  QvFieldTick(s);
  SUCCEED();
}

// ---- Small routines of the tick ----

TEST(FieldHoldCode, HoldsForOneToFourAndTheBlockUploadBits) {
  // One to four is tested on the whole value and not on its low bits: 24 hex ends in 4 but does
  // not hold. The upload bits 08 and 10 are tested as bits, so 28 and 108 do hold.
  const std::vector<std::pair<uint32_t, int>> cases{{0, 0},    {1, 1},    {4, 1},    {5, 0},    {7, 0},   {8, 1},
                                                    {0x10, 1}, {0x20, 0}, {0x24, 0}, {0x28, 1}, {0x100, 0}, {0x108, 1}};
  for (const auto& [code, hold] : cases) EXPECT_EQ(QvFieldHoldCodeTest(code), hold) << code;
}

TEST(NmiCounter, AdvancesAsTheVerticalBlankHandlerDoes) {
  QvWram* w = QvWramCreate();
  ASSERT_NE(w, nullptr);
  const std::vector<std::pair<uint16_t, uint16_t>> cases{
      {0x0000, 0x0001}, {0x00FF, 0x0100}, {0x03FF, 0x0000}, {0x83FF, 0x8000}, {0x8100, 0x8101}, {0xFFFF, 0x0000}};
  for (const auto& [from, to] : cases) {
    // The cases fit adding 1 in 16 bits and keeping the bits of 83FF: 83FF becomes 8400 and then
    // 8000, so the top bit survives. FFFF overflows to 0, and there the top bit goes as well.
    QvWramWrite16(w, 0x7E0158, from);
    QvNmiCounterTick(w);
    EXPECT_EQ(QvWramRead16(w, 0x7E0158), to) << std::hex << from;
  }
  QvWramFree(w);
}

TEST(HdmaFlip, FlipsItselfUnlessTheNativeTableIsBuilt) {
  QvTestNotes notes;
  QvFieldTickHooksSet(nullptr);
  QvWram* w = QvWramCreate();
  ASSERT_NE(w, nullptr);
  QvFieldRomSet(nullptr, 0);
  QvFieldHdmaFlip(w);
  // The byte starts at 0, so the first flip gives 1. The second flip, with a ROM set but no
  // builder hook, takes it back to 0.
  EXPECT_EQ(QvWramRead8(w, 0x7E0153), 1);
  std::vector<uint8_t> rom(16, 0);
  QvFieldRomSet(rom.data(), 16);
  QvFieldHdmaFlip(w);
  EXPECT_EQ(QvWramRead8(w, 0x7E0153), 0);
  QvFieldTickHooks hooks{};
  // A builder that returns 1 has built the table, so the routine leaves the byte alone and it
  // stays 0 instead of flipping to 1.
  hooks.hdmaTableBuild = [](void*, QvWram*, const uint8_t*, int32_t) { return 1; };
  QvFieldTickHooksSet(&hooks);
  QvFieldHdmaFlip(w);
  EXPECT_EQ(QvWramRead8(w, 0x7E0153), 0);
  // Hooks and ROM are process-wide settings, so both are cleared before other tests run.
  QvFieldTickHooksSet(nullptr);
  QvFieldRomSet(nullptr, 0);
  QvWramFree(w);
}

TEST(BlockUpload, ServesOneBitAFrameAndWrapsInsideTheBank) {
  QvVramPlain* vram = QvVramPlainGet();
  QvVramSinkInstall(nullptr);
  QvWram* w = QvWramCreate();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(QvFieldBlockUpload(w), 0);
  // A code of 4 holds the field but is not an upload bit, so nothing is sent and the result is 0.
  QvWramWrite8(w, 0x7E0146, 4);
  EXPECT_EQ(QvFieldBlockUpload(w), 0);
  QvWramWrite8(w, 0x7E0146, 0x20);
  QvWramWrite16(w, 0x7E0BE5, 0x1234);
  QvWramWrite16(w, 0x7E0BE7, 4);
  for (uint32_t i = 0; i < 4; i++) QvWramWrite8(w, 0x7ED800 + i, 0xA0 + i);
  // The result is the bit that was served, 20 hex or 32, not the number of bytes copied.
  EXPECT_EQ(QvFieldBlockUpload(w), 32);
  EXPECT_EQ(QvWramRead8(w, 0x7E0146), 0);
  EXPECT_EQ(vram->bytes[2 * 0x1234 + 3], 0xA3);
  // A length of 0 is 65,536 bytes: past $FFFF the source wraps to $7E:0000.
  QvWramWrite8(w, 0x7E0146, 0x20);
  QvWramWrite16(w, 0x7E0BE7, 0);
  QvWramWrite16(w, 0x7E0BE5, 0);
  QvWramWrite8(w, 0x7E0000, 0x5A);
  EXPECT_EQ(QvFieldBlockUpload(w), 32);
  // From D800 to the end of the bank there are 0x2800 bytes, so the byte at that offset is the
  // first one read after the wrap.
  EXPECT_EQ(vram->bytes[0x10000 - 0xD800], 0x5A);
  QvWramFree(w);
}

struct BoxCase {
  uint16_t ax, ay, bx, by;
  // Directions, as the cases below use them, are 0 up, 1 down, 2 left and 3 right.
  int ahead, direction, hit, talk;
};

class BoxHit : public testing::TestWithParam<BoxCase> {};

TEST_P(BoxHit, FollowsTheGamesWindows) {
  const BoxCase& c = GetParam();
  EXPECT_EQ(QvFieldBoxHit(c.ax, c.ay, c.bx, c.by, c.ahead, c.direction), c.hit);
  EXPECT_EQ(QvFieldTalkBoxHit(c.ax, c.ay, c.bx, c.by, c.ahead, c.direction), c.talk);
}

// e is the distance ahead and g the distance across, each less one: 0x200 - 0x100 = 256 gives 255.
// The bump box ends at 255 both ways. The talk box reaches further ahead, with 256 inside and 448
// outside, but is narrower across, since 255 already misses.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxHit,
    testing::Values(BoxCase{0x100, 0x100, 0x100, 0x1F0, 1, 1, 1, 1},   // just below, facing down
                    BoxCase{0x100, 0x100, 0x100, 0x200, 0, 1, 1, 1},   // e = 255
                    BoxCase{0x100, 0x100, 0x100, 0x201, 0, 1, 0, 1},   // e = 256: only the talk box
                    BoxCase{0x100, 0x100, 0x100, 0x2C1, 0, 1, 0, 0},   // e = 448
                    BoxCase{0x100, 0x100, 0x100, 0x1F0, 1, 0, 0, 0},   // below, facing up
                    BoxCase{0x100, 0x100, 0x100, 0x010, 1, 0, 1, 1},   // above, facing up
                    BoxCase{0x100, 0x100, 0x200, 0x180, 1, 1, 1, 0},   // across g = 255
                    BoxCase{0x100, 0x100, 0x201, 0x180, 1, 1, 0, 0},   // across g = 256
                    BoxCase{0x100, 0x100, 0x001, 0x180, 1, 1, 1, 0},   // across -256 .. the mirror side
                    BoxCase{0x100, 0x100, 0x000, 0x180, 1, 1, 0, 0},   //
                    BoxCase{0x100, 0x100, 0x1F0, 0x100, 1, 3, 1, 1},   // right
                    BoxCase{0x100, 0x100, 0x010, 0x100, 1, 2, 1, 1}));  // left

TEST(BumpTest, NeedsAShownSolidObjectInTheMoversBox) {
  QvWram* w = QvWramCreate();
  ASSERT_NE(w, nullptr);
  // Places an object and marks it shown, since an object outside the view cannot be bumped.
  // Solidity is left unset so that it can be tested separately.
  auto put = [&](int n, uint16_t x, uint16_t y) {
    QvWramWrite16(w, 0x7E1800 + 2 * uint32_t(n), x);
    QvWramWrite16(w, 0x7E1880 + 2 * uint32_t(n), y);
    QvWramWrite8(w, 0x7E0F00 + 2 * uint32_t(n), 0x80);
  };
  put(1, 0x100, 0x100);
  put(2, 0x100, 0x1F0);
  QvWramWrite8(w, 0x7E1C82, 0x02);  // the mover may collide
  EXPECT_EQ(QvFieldBumpTest(w, 3, 1, 1, nullptr, nullptr), 0);  // object 2 is not solid
  // Bit 01 at $7E:1B01 + 2n makes object n solid, here object 2. The conditions are added or
  // removed one at a time, so each changed result has one cause.
  QvWramWrite8(w, 0x7E1B05, 0x01);
  EXPECT_EQ(QvFieldBumpTest(w, 3, 1, 1, nullptr, nullptr), 1);
  EXPECT_EQ(QvFieldBumpTest(w, 3, 1, 0, nullptr, nullptr), 0);  // facing away
  QvWramWrite8(w, 0x7E1104, 0x80);                              // off
  EXPECT_EQ(QvFieldBumpTest(w, 3, 1, 1, nullptr, nullptr), 0);
  EXPECT_EQ(QvFieldBumpTest(w, 3, 7, 1, nullptr, nullptr), 0);  // mover out of range
  QvWramFree(w);
}

// ---- The poke ops ----

struct PokeCase {
  const char* name;
  std::vector<uint8_t> op;        // the op and its operands
  std::vector<uint32_t> written;  // work-RAM addresses that get 0x11, 0x22 in turn
  // The neighbour that a wrong carry would hit: a word starting at $7E:FFFF must continue at
  // $7F:0000 and not wrap to $7E:0000.
  uint32_t untouched;             // an address the op must leave alone
};

class PokeOps : public testing::TestWithParam<PokeCase> {};

TEST_P(PokeOps, WritesTheConsoleAddressesOfTheOperand) {
  const PokeCase& c = GetParam();
  QvWram* w = QvWramCreate();
  ASSERT_NE(w, nullptr);
  // Local 3 holds the same bytes that the literal cases carry in their operands, so both kinds can
  // be checked against one pair of expected values.
  QvWramWrite8(w, 0x7F0200 + 2 * 3, 0x11);  // L(3)
  QvWramWrite8(w, 0x7F0200 + 2 * 3 + 1, 0x22);
  std::vector<uint8_t> script(0x40, 0);
  std::copy(c.op.begin(), c.op.end(), script.begin() + 0x20);
  QvVmPortCall call{w, nullptr, 0, script.data(), uint32_t(script.size()), 0, 0x20, 0};
  QvVmPortResult out{};
  ASSERT_EQ(QvVmPortPokeOps(&call, &out), 1);
  // 4B has the op byte, three address bytes and two value bytes. The others have a single byte
  // after the address, either a value or the number of a local.
  EXPECT_EQ(out.next, 0x20u + (c.op[0] == 0x4B ? 6u : 5u));
  const uint8_t want[2] = {0x11, 0x22};
  // A case may list one address although its op writes a word. The word at $00:1FFF has its high
  // byte at $00:2000, beyond the mirror, so just the low byte is looked up in work RAM.
  for (size_t i = 0; i < c.written.size(); i++)
    EXPECT_EQ(QvWramRead8(w, c.written[i]), want[i]) << std::hex << c.written[i];
  EXPECT_EQ(QvWramRead8(w, c.untouched), 0) << std::hex << c.untouched;
  QvWramFree(w);
}

// A word's high byte lies at the next 24-bit address, in the next bank when
// the low byte ends one; $80:0000 is the low mirror again.
INSTANTIATE_TEST_SUITE_P(
    Cases, PokeOps,
    testing::Values(PokeCase{"Byte", {0x4A, 0x34, 0x12, 0x7E, 0x11}, {0x7E1234}, 0x7E1235},
                    PokeCase{"WordInTheMirror", {0x4B, 0x00, 0x05, 0x80, 0x11, 0x22}, {0x7E0500, 0x7E0501}, 0x7E0502},
                    PokeCase{"WordAcrossBank7E", {0x4B, 0xFF, 0xFF, 0x7E, 0x11, 0x22}, {0x7EFFFF, 0x7F0000}, 0x7E0000},
                    PokeCase{"WordAcrossBank7F", {0x4B, 0xFF, 0xFF, 0x7F, 0x11, 0x22}, {0x7FFFFF, 0x7E0000}, 0x7F0000},
                    PokeCase{"LocalWordAcrossBank7E", {0x4D, 0xFF, 0xFF, 0x7E, 0x03}, {0x7EFFFF, 0x7F0000}, 0x7E0000},
                    PokeCase{"WordEndingTheMirror", {0x4B, 0xFF, 0x1F, 0x00, 0x11, 0x22}, {0x7E1FFF}, 0x7E2000}),
    [](const testing::TestParamInfo<PokeCase>& i) { return std::string(i.param.name); });

}  // namespace
