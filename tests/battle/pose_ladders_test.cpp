#include "battle/pose_ladders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "battle/battle_context.h"
#include "battle/battle_geometry.h"
#include "battle/battle_module.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_geometry_pack.h"
#include "support/battle_rom_fixture.h"
#include "support/pose_ladder_rom.h"

namespace {

constexpr int32_t kWin = 0x30;

// Three seats holding characters 2, 0 and 1, their ladders in a synthetic
// bank $24, the combatants placed (facings from $96DB).
struct Ladders {
  QvTestRom rom = QvTestRomMake();
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();

  Ladders() {
    QvTestPcLadderLayout(rom);
    rig.Set(0x2980, 2);
    rig.Set(0x2981, 0);
    rig.Set(0x2982, 1);
    ctx->cmbPlaced = 1;
    QvBattlePcLadderPosesForget();
  }
  // Seat s's window: its ladder bytes and the poses of facing 1.
  void Ladder(int32_t s, int32_t window, std::vector<uint8_t> dwells, std::vector<uint8_t> poses) {
    const int32_t c = rig.Get(0x2980 + uint32_t(s)) & 7;
    QvTestPcLadderPut(rom, c, window, dwells);
    QvTestPcPosesPut(rom, c, 1, window, poses);
    rig.Set(0x96DB + uint32_t(s), 1);
  }
  // Steps the ladders n frames, counting the frame; $9907 + s after each.
  std::vector<int32_t> Run(int32_t n, int32_t s = 0) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; i++) {
      ctx->frame++;
      QvBattlePcLadderStep(ctx);
      out.push_back(rig.Get(0x9907 + uint32_t(s)));
    }
    return out;
  }
  // The frames (from 1) at which $9907 + s changed, with the new pose.
  std::map<int32_t, int32_t> Changes(int32_t n, int32_t s = 0) {
    std::map<int32_t, int32_t> out;
    int32_t last = rig.Get(0x9907 + uint32_t(s));
    const std::vector<int32_t> seen = Run(n, s);
    for (size_t i = 0; i < seen.size(); i++)
      if (seen[i] != last) out[int32_t(i) + 1] = last = seen[i];
    return out;
  }
};

// The trace switches for one test.
struct TraceOn {
  explicit TraceOn(const char* name) : name_(name) {
    setenv(name, "1", 1);
    QvBattleTraceTestReset();
    QvBattlePcLadderTraceTestReset();
  }
  ~TraceOn() {
    unsetenv(name_);
    QvBattleTraceTestReset();
    QvBattlePcLadderTraceTestReset();
  }
  const char* name_;
};

// The stand-ins' one-time notes are not the ladders'.
std::string Lines(const std::string& s) {
  std::string out;
  for (size_t at = 0; at < s.size();) {
    size_t end = s.find('\n', at);
    end = end == std::string::npos ? s.size() : end + 1;
    if (s.compare(at, 20, "[battle] NOT PORTED:") != 0) out += s.substr(at, end - at);
    at = end;
  }
  return out;
}

struct SetCase {
  const char* what;
  int32_t force;
  int32_t windows[3];
};

class LadderSet : public ::testing::TestWithParam<SetCase> {};

// An excluded seat ($A09B + s) gets window 0 unless the set-up is forced;
// every seat starts before its first entry, one step after the seat before.
TEST_P(LadderSet, GivesEachSeatItsWindowAndOpensTheLatch) {
  const SetCase& c = GetParam();
  Ladders f;
  QvTestBattleRomInstall image(f.rom);
  f.rig.Set(0xA09B + 1, 1);
  f.rig.Set(0x00E5, 7);
  f.rig.Set(0x00A4, 3);
  for (int32_t s = 0; s < 3; s++) f.rig.Set(0x96DB + uint32_t(s), uint8_t(0xFC + s));
  QvBattlePcLadderSet(f.ctx, kWin, c.force);
  for (int32_t s = 0; s < 3; s++) {
    SCOPED_TRACE(s);
    EXPECT_EQ(f.ctx->ladderWindow[s], c.windows[s]);
    EXPECT_EQ(f.ctx->ladderEntry[s], -1);
    EXPECT_EQ(f.ctx->ladderDwell[s], s + 1);
    EXPECT_EQ(f.ctx->ladderPose[s], -1);
    EXPECT_EQ(f.ctx->ladderFace[s], s);  // $96DB AND 3 once placed
  }
  EXPECT_EQ(f.ctx->ladderLatch, 64);
  EXPECT_EQ(f.ctx->ladderPhase, 0);
  EXPECT_EQ(f.ctx->ladderForce, c.force);
  EXPECT_EQ(f.rig.Get(0x00E5), 0);
  EXPECT_EQ(f.rig.Get(0x00A4), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LadderSet,
                         ::testing::Values(SetCase{"excluded", 0, {kWin, 0, kWin}},
                                           SetCase{"forced", 1, {kWin, kWin, kWin}}),
                         [](const ::testing::TestParamInfo<SetCase>& i) { return std::string(i.param.what); });

// Only the second frame of each pair steps; a dwell byte of 2n holds its
// pose for n steps, 2n frames. Seat 0 starts on the first step.
TEST(LadderStep, EverySecondFrameStepsAndADwellOf2nHoldsNSteps) {
  Ladders f;
  f.Ladder(0, kWin, {6, 4, 2}, {0x11, 0x12, 0x13});
  QvTestBattleRomInstall image(f.rom);
  QvBattlePcLadderSet(f.ctx, kWin, 0);
  const std::map<int32_t, int32_t> want = {{2, 0x11}, {8, 0x12}, {12, 0x13}};
  EXPECT_EQ(f.Changes(20), want);
  EXPECT_EQ(f.ctx->ladderPose[0], 0x13);
  EXPECT_EQ(QvBattlePcLadderPose(f.ctx, 0), 0x13);
  EXPECT_EQ(QvBattlePcLadderPose(f.ctx, 3), -1);
  EXPECT_EQ(QvBattlePcLadderPose(nullptr, 0), -1);
}

// The seats start one step apart: seat 1 on the second step, seat 2 on the third.
TEST(LadderStep, TheSeatsStartOneStepApart) {
  for (int32_t s = 0; s < 3; s++) {
    Ladders f;
    for (int32_t t = 0; t < 3; t++) f.Ladder(t, kWin, {20}, {uint8_t(0x20 + t)});
    QvTestBattleRomInstall image(f.rom);
    QvBattlePcLadderSet(f.ctx, kWin, 0);
    const std::map<int32_t, int32_t> want = {{2 * (s + 1), 0x20 + s}};
    EXPECT_EQ(f.Changes(10, s), want) << "seat " << s;
  }
}

class LadderHold : public ::testing::TestWithParam<uint8_t> {};

// A ladder byte of 0 or $FF at the next entry keeps the pose for good.
TEST_P(LadderHold, ALadderByteOfZeroOrFFHoldsThePose) {
  Ladders f;
  f.Ladder(0, kWin, {4, GetParam(), 2}, {0x11, 0x12, 0x13});
  QvTestBattleRomInstall image(f.rom);
  QvBattlePcLadderSet(f.ctx, kWin, 0);
  const std::map<int32_t, int32_t> want = {{2, 0x11}};
  EXPECT_EQ(f.Changes(64), want);
  EXPECT_EQ(f.ctx->ladderEntry[0], 1);
  EXPECT_EQ(f.ctx->ladderDwell[0], 256 - 29);  // held since the third of 32 steps
  EXPECT_EQ(f.ctx->ladderLatch, 0);
}

INSTANTIATE_TEST_SUITE_P(Bytes, LadderHold, ::testing::Values(uint8_t(0x00), uint8_t(0xFF)));

// A ladder runs out after its eighth entry: the entry becomes 8 and the pose stays.
TEST(LadderStep, ALadderEndsAfterItsEighthEntry) {
  Ladders f;
  f.Ladder(0, kWin, {2, 2, 2, 2, 2, 2, 2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  QvTestBattleRomInstall image(f.rom);
  QvBattlePcLadderSet(f.ctx, kWin, 0);
  f.Run(20);
  EXPECT_EQ(f.ctx->ladderEntry[0], 8);
  EXPECT_EQ(f.rig.Get(0x9907), 8);
}

// Window 0 is a valid offset: an excluded seat still steps; a seat whose
// window is -1 never does.
TEST(LadderStep, WindowZeroStepsAndWindowMinusOneNever) {
  Ladders f;
  f.Ladder(1, 0, {20}, {0x31});
  f.Ladder(2, kWin, {20}, {0x32});
  QvTestBattleRomInstall image(f.rom);
  f.rig.Set(0xA09B + 1, 1);
  f.rig.Set(0x9907 + 2, 0x5A);
  QvBattlePcLadderSet(f.ctx, kWin, 0);
  ASSERT_EQ(f.ctx->ladderWindow[1], 0);
  f.ctx->ladderWindow[2] = -1;
  f.Run(10);
  EXPECT_EQ(f.rig.Get(0x9907 + 1), 0x31);
  EXPECT_EQ(f.ctx->ladderEntry[1], 0);
  EXPECT_EQ(f.rig.Get(0x9907 + 2), 0x5A);
  EXPECT_EQ(f.ctx->ladderEntry[2], -1);
  EXPECT_EQ(f.ctx->ladderDwell[2], 3);
}

// A fallen seat (record +$1D bit 7) and an absent one step only when the
// set-up was forced, and an absent one never.
TEST(LadderStep, FallenSeatsStepOnlyWhenForcedAndAbsentOnesNever) {
  for (int32_t force = 0; force < 2; force++) {
    SCOPED_TRACE(force);
    Ladders f;
    f.Ladder(0, kWin, {20}, {0x41});
    f.Ladder(1, kWin, {20}, {0x42});
    QvTestBattleRomInstall image(f.rom);
    f.rig.Set(QvBattleCmbOffset(0) + 0x1D, 0x80);
    f.rig.Set(0x2982, 0x81);
    QvBattlePcLadderSet(f.ctx, kWin, force);
    f.Run(10);
    EXPECT_EQ(f.rig.Get(0x9907), force ? 0x41 : 0);
    EXPECT_EQ(f.rig.Get(0x9907 + 1), 0x42);
    EXPECT_EQ(f.ctx->ladderEntry[2], -1);
  }
}

// The latch window: 64 frames, $00E5 counts the first frame of each pair and
// is cleared on the second; once it closes nothing steps.
TEST(LadderStep, TheLatchWindowCountsDownAndThenNothingSteps) {
  Ladders f;
  f.Ladder(0, kWin, {2, 2, 2, 2, 2, 2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8});
  QvTestBattleRomInstall image(f.rom);
  QvBattlePcLadderSet(f.ctx, kWin, 0);
  f.rig.Set(0x00A4, 2);
  f.Run(1);
  EXPECT_EQ(f.ctx->ladderLatch, 63);
  EXPECT_EQ(f.ctx->ladderPhase, 1);
  EXPECT_EQ(f.rig.Get(0x00E5), 1);
  EXPECT_EQ(f.rig.Get(0x00A4), 2);
  f.Run(1);
  EXPECT_EQ(f.ctx->ladderPhase, 0);
  EXPECT_EQ(f.rig.Get(0x00E5), 0);
  EXPECT_EQ(f.rig.Get(0x00A4), 0);
  f.Run(62);
  EXPECT_EQ(f.ctx->ladderLatch, 0);
  f.rig.Set(0x9907, 0x77);
  f.rig.Set(0x00E5, 9);
  f.Run(4);
  EXPECT_EQ(f.rig.Get(0x9907), 0x77);
  EXPECT_EQ(f.rig.Get(0x00E5), 9);
}

struct BeforeCase {
  const char* what;
  uint8_t shown;       // $9907 before the set-up
  int32_t firstDwell;  // seat 0's first dwell, -1 as the set-up leaves it
  uint8_t dwell0;
  uint8_t pose0, pose1;
  int32_t want;
};

void PrintTo(const BeforeCase& c, std::ostream* o) { *o << c.what; }

class PoseBefore : public ::testing::TestWithParam<BeforeCase> {};

// The pose a seat showed before its ladder changed it is kept only by a
// change on the step that closes the latch window; the earlier pose is the
// ladder's own, or $9907 when the ladder had published none; $FF and an
// unchanged pose are not kept.
TEST_P(PoseBefore, IsRecordedOnlyOnceTheLatchHasClosed) {
  const BeforeCase& c = GetParam();
  Ladders f;
  f.Ladder(0, kWin, {c.dwell0, 20}, {c.pose0, c.pose1});
  QvTestBattleRomInstall image(f.rom);
  f.rig.Set(0x9907, c.shown);
  f.rig.Set(0xA013, 1);  // an action runs: the sheet cycle forgets nothing meanwhile
  QvBattlePcLadderSet(f.ctx, kWin, 0);
  if (c.firstDwell >= 0) f.ctx->ladderDwell[0] = c.firstDwell;
  f.Run(63);
  EXPECT_EQ(QvBattlePcPosePublished(0), -1);
  f.Run(1);
  EXPECT_EQ(f.ctx->ladderLatch, 0);
  EXPECT_EQ(QvBattlePcPosePublished(0), c.want);
  EXPECT_EQ(QvBattlePcPosePublished(3), -1);
  QvBattlePcLadderPosesForget();
  EXPECT_EQ(QvBattlePcPosePublished(0), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoseBefore,
    ::testing::Values(
        // Entry 0 at frame 2 (latch open: not kept), entry 1 at frame 64.
        BeforeCase{"ladderPose", 0x21, -1, 62, 0x11, 0x12, 0x11},
        BeforeCase{"samePose", 0x21, -1, 62, 0x11, 0x11, -1},
        // The first entry on the closing step: the earlier pose is $9907's.
        BeforeCase{"shownByte", 0x21, 32, 62, 0x11, 0x12, 0x21},
        BeforeCase{"shownFF", 0xFF, 32, 62, 0x11, 0x12, -1},
        BeforeCase{"shownSame", 0x11, 32, 62, 0x11, 0x12, -1}),
    [](const ::testing::TestParamInfo<BeforeCase>& i) { return std::string(i.param.what); });

// The sheet cycle's reset (first frame of a pair, $00A4 and $A013 0) forgets
// the kept poses.
TEST(PoseBefore, TheSheetCycleResetForgetsThem) {
  Ladders f;
  f.Ladder(0, kWin, {62, 20}, {0x11, 0x12});
  QvTestBattleRomInstall image(f.rom);
  QvBattlePcLadderSet(f.ctx, kWin, 0);
  f.Run(64);
  ASSERT_EQ(QvBattlePcPosePublished(0), 0x11);
  QvBattlePcLadderSet(f.ctx, kWin, 0);
  f.rig.Set(0xA013, 1);
  f.Run(1);
  EXPECT_EQ(QvBattlePcPosePublished(0), 0x11);
  f.rig.Set(0xA013, 0);
  f.Run(2);
  EXPECT_EQ(QvBattlePcPosePublished(0), -1);
}

TEST(LadderTrace, SetUpAndPublishLinesGiveTheWindowPosesAndDwells) {
  Ladders f;
  f.Ladder(0, kWin, {6, 0xFF, 0, 1}, {0x11, 0xFF, 0x13});
  QvTestBattleRomInstall image(f.rom);
  f.rig.Set(0x2981, 0x80);
  f.rig.Set(0x2982, 0x80);
  f.ctx->frame = 41;
  TraceOn battle("QV_BATTLE_TRACE");
  TraceOn walk("QV_BATTLE_WALKTRACE");
  testing::internal::CaptureStderr();
  QvBattlePcLadderSet(f.ctx, kWin, 0);
  f.Run(2);
  const std::string out = Lines(testing::internal::GetCapturedStderr());
  EXPECT_EQ(out,
            "pcladder f41 seat=0 cid=2 win=$30 face=1 poses=11,FF,13,00,00,00,00,00 dwells=3,127,0,0,0,0,0,0\n"
            "pcladderpub f43 seat=0 win=30 cur=0 pose=11\n");
}

// The wipe clears every seat's ladder and the action's effect state.
TEST(LadderWipe, ClearsTheLaddersAndTheActionsEffectState) {
  Ladders f;
  QvTestBattleRomInstall image(f.rom);
  QvBattlePcLadderSet(f.ctx, kWin, 1);
  f.ctx->ladderPhase = 1;
  for (int32_t i = 0; i < 11; i++) f.ctx->ascCmbHop[i] = 0x100 + i;
  for (uint32_t a = 0; a < 0x10000; a++) f.rig.Set(a, 0x5A);
  QvBattlePcLadderWipe(f.ctx);
  for (int32_t s = 0; s < 3; s++) {
    EXPECT_EQ(f.ctx->ladderWindow[s], -1);
    EXPECT_EQ(f.ctx->ladderEntry[s], -1);
    EXPECT_EQ(f.ctx->ladderPose[s], -1);
    EXPECT_EQ(f.ctx->ladderDwell[s], 0);
  }
  EXPECT_EQ(f.ctx->ladderLatch, 0);
  EXPECT_EQ(f.ctx->ladderForce, 0);
  EXPECT_EQ(f.ctx->ladderPhase, 0);
  for (int32_t i = 0; i < 11; i++) EXPECT_EQ(f.ctx->ascCmbHop[i], 0);
  struct Range {
    uint32_t first, last;
    uint8_t value;
  };
  const Range ranges[] = {{0x5D80, 0x5E0C, 0},    {0xA240, 0xA27F, 0},    {0xA124, 0xA1E7, 0},
                          {0xA3B9, 0xA3C0, 0},    {0xA3DF, 0xA436, 0},    {0xA437, 0xA43E, 0xFF},
                          {0xA4A4, 0xA4B9, 0},    {0xA0DC, 0xA0E6, 0},    {0xA3D1, 0xA3D1, 0},
                          {0xAC5A, 0xAC5A, 0},    {0x9931, 0x9931, 0},    {0xA4E8, 0xA4E8, 0},
                          {0xA4EC, 0xA4EC, 0},    {0xA014, 0xA01E, 0xFF}, {0x9876, 0x9876, 0}};
  std::vector<uint8_t> want(0x10000, 0x5A);
  for (const Range& r : ranges)
    for (uint32_t a = r.first; a <= r.last; a++) want[a] = r.value;
  for (uint32_t a = 0; a < 0x10000; a++)
    if (f.rig.Get(a) != want[a]) ADD_FAILURE() << std::hex << "$" << a << " = " << int(f.rig.Get(a));
}

TEST(LadderTrace, TheWipeLineShowsOnlyWhileALadderIsSetOrTheLatchOpen) {
  Ladders f;
  QvTestBattleRomInstall image(f.rom);
  f.ctx->frame = 9;
  QvBattlePcLadderSet(f.ctx, kWin, 0);
  f.ctx->ladderWindow[1] = -1;
  f.ctx->ladderLatch = 5;
  TraceOn walk("QV_BATTLE_WALKTRACE");
  testing::internal::CaptureStderr();
  QvBattlePcLadderWipe(f.ctx);
  QvBattlePcLadderWipe(f.ctx);
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), "pcladderwipe f9 win=48,-1,48 loop=5\n");
}

// D1/5F42: a seat that falls shows its character's fallen pose for its facing.
TEST(FallenPose, TakesThePoseByCharacterAndFacingFromTheRom) {
  Ladders f;
  QvTestPcFallenPut(f.rom, 0, 3, 0x6B);
  QvTestPcFallenPut(f.rom, 0, 2, 0x6A);
  f.rig.Set(0x96DB + 1, 0x0F);  // facing 3
  f.ctx->ladderWindow[1] = kWin;
  f.ctx->frame = 12;
  {
    // No image: nothing.
    QvBattlePcFallenPose(f.ctx, 1);
    EXPECT_EQ(f.rig.Get(0x9907 + 1), 0);
    EXPECT_EQ(f.ctx->ladderWindow[1], kWin);
  }
  QvTestBattleRomInstall image(f.rom);
  TraceOn battle("QV_BATTLE_TRACE");
  testing::internal::CaptureStderr();
  QvBattlePcFallenPose(f.ctx, 1);
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), "pcfallen f12 seat=1 cid=0 face=3 pose=6B (D1/5F42)\n");
  EXPECT_EQ(f.rig.Get(0x9907 + 1), 0x6B);
  EXPECT_EQ(f.ctx->ladderPose[1], 0x6B);
  EXPECT_EQ(f.ctx->ladderWindow[1], -1);
  // An absent seat and a seat above 2 are left alone.
  f.rig.Set(0x2982, 0x80);
  f.ctx->ladderWindow[2] = kWin;
  QvBattlePcFallenPose(f.ctx, 2);
  QvBattlePcFallenPose(f.ctx, 3);
  EXPECT_EQ(f.ctx->ladderWindow[2], kWin);
  EXPECT_EQ(f.rig.Get(0x9907 + 2), 0);
}

// Placed: the live facing. Before the placement: toward the nearest staged
// enemy from the stage records' foot points; an unstaged one does not count.
TEST(PcFacing, PlacedReadsTheLiveFacingUnplacedFacesTheNearestStagedEnemy) {
  QvTestGeometryPack pack;
  ASSERT_TRUE(pack.Loaded());
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  for (int32_t k = 0; k < 8; k++) {
    rig.Set(0x29BF + 12 * uint32_t(k) + 6, 0xFF);
    rig.Set(0xAEFF + 3 + uint32_t(k), 0xFF);
  }
  // Seat 1 at foot (0x48, 0x50).
  rig.Set(0x29B5 + 0, 4);
  rig.Set(0x29B5 + 1, 5);
  rig.Set(0x29B5 + 2, 8);
  rig.Set(0x29B5 + 3, 0);
  auto stage = [&](int32_t k, uint8_t relX, uint8_t relY, uint8_t fineX, uint8_t fineY, uint8_t staged) {
    const uint32_t r = 0x29BF + 12 * uint32_t(k);
    rig.Set(r, relX);
    rig.Set(r + 1, relY);
    rig.Set(r + 2, fineX);
    rig.Set(r + 3, fineY);
    rig.Set(r + 6, staged);
    rig.Set(0xAEFF + 3 + uint32_t(k), 0x10);
  };
  // No enemy at all: 1.
  EXPECT_EQ(QvBattlePcFacing(rig.w, ctx, 1), 1);
  // Slot 0 far to the right, slot 1 close below but unstaged.
  const int32_t right = QvBattleFacingFromPoints(0x48, 0x50, 0xC8, 0x50);
  const int32_t below = QvBattleFacingFromPoints(0x48, 0x50, 0x48, 0x60);
  ASSERT_NE(right, below);
  stage(0, 12, 5, 8, 0, 0);
  stage(1, 4, 6, 8, 0, 0xFF);
  EXPECT_EQ(QvBattlePcFacing(rig.w, ctx, 1), right);
  EXPECT_EQ(QvBattlePcFacing(rig.w, nullptr, 1), right);
  stage(1, 4, 6, 8, 0, 0);
  EXPECT_EQ(QvBattlePcFacing(rig.w, ctx, 1), below);
  ctx->cmbPlaced = 1;
  rig.Set(0x96DB + 1, 0xFE);
  EXPECT_EQ(QvBattlePcFacing(rig.w, ctx, 1), 2);
  EXPECT_EQ(QvBattlePcFacing(rig.w, ctx, 3), 1);
  EXPECT_EQ(QvBattlePcFacing(rig.w, ctx, -1), 1);
  EXPECT_EQ(QvBattlePcFacing(nullptr, ctx, 1), 1);
}

// The start-up forgets the kept poses.
TEST(PoseBefore, TheStartUpForgetsThem) {
  Ladders f;
  f.Ladder(0, kWin, {62, 20}, {0x11, 0x12});
  QvTestBattleRomInstall image(f.rom);
  QvBattlePcLadderSet(f.ctx, kWin, 0);
  f.Run(64);
  ASSERT_EQ(QvBattlePcPosePublished(0), 0x11);
  f.rig.Init();
  EXPECT_EQ(QvBattlePcPosePublished(0), -1);
}

// The frame machine sets the ladders up with window $30 when the entry
// pause ($CA1F) ends, and steps them from the next frame on.
TEST(LadderFrames, TheEndOfTheEntryPauseSetsUpTheLaddersAndTheFramesStepThem) {
  QvTestRom rom = QvTestRomMake();
  QvTestPcLadderLayout(rom);
  for (int32_t c = 0; c < 3; c++) {
    QvTestPcLadderPut(rom, c, 0x30, std::initializer_list<uint8_t>{40});
    for (int32_t face = 0; face < 4; face++)
      QvTestPcPosesPut(rom, c, face, 0x30, std::initializer_list<uint8_t>{uint8_t(0x50 + c)});
  }
  QvTestBattleRomInstall image(rom);
  QvBattleFrameRig rig;
  rig.Init();
  QvBattleContext* ctx = rig.ctx.get();
  // The entry slide ($CA1F, 23 steps two a frame) runs from the intro frame.
  rig.StepTo(QvBattleIntroFrames(ctx) + 2);
  ASSERT_NE(rig.Get(0xCA1F), 0);
  EXPECT_EQ(ctx->ladderArmed, 0);
  for (int32_t s = 0; s < 3; s++) rig.Set(0x9907 + uint32_t(s), 0);
  rig.Set(0xCA1F, 0);
  rig.Step();
  ASSERT_EQ(ctx->ladderArmed, 1);
  EXPECT_EQ(ctx->ladderWindow[0], 0x30);
  EXPECT_EQ(ctx->ladderLatch, 64);
  const int32_t armed = ctx->frame;
  rig.StepTo(armed + 6);
  for (int32_t s = 0; s < 3; s++) {
    EXPECT_EQ(rig.Get(0x9907 + uint32_t(s)), 0x50 + s) << "seat " << s;
    EXPECT_EQ(QvBattlePcLadderPose(ctx, s), 0x50 + s);
  }
  EXPECT_EQ(ctx->ladderLatch, 58);
}

}  // namespace
