/*
 * Checks the battle's animation tickers against small hand-made ROM images: combatant poses, the
 * hand-over of pose changes to the sheet hook, object animations and palette cycles. A test writes
 * tables into a ROM, installs it for the length of a scope, arms an animation or sets its work RAM
 * bytes, ticks, and reads back context fields and RAM. Pose ticks and the hook share
 * ascSheetState, which a pose change sets to 2 and later frames count down to 0. Tests either
 * clear it between ticks or let that handshake run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/anim_movers.h"
#include "battle/asc_movers.h"
#include "battle/battle_wram.h"
#include "battle/object_sheet_hook.h"
#include "support/asc_script_rom.h"
#include "support/battle_rom_fixture.h"
#include "support/pose_ladder_rom.h"

namespace {

struct HookCall {
  int32_t kind, value;
};
// Global because the hook is a plain function with no user pointer; HookGuard empties it when a
// test begins.
std::vector<HookCall> g_calls;
void Hook(QvWram*, int32_t kind, int32_t value) { g_calls.push_back({kind, value}); }

// The destructor takes the hook out even when a failed ASSERT returns early, so a later test does
// not record by accident.
struct HookGuard {
  HookGuard() {
    g_calls.clear();
    QvBattleObjSheetHookSet(Hook);
  }
  ~HookGuard() { QvBattleObjSheetHookSet(nullptr); }
};

// Enemy graphics id 5 with its pose animations at made-up bank-$24 tables:
// animation a, facing f, frame n's pose at 0x245000 + 4 a + 4 f + n (four
// facings 4 bytes apart), its dwell at 0x246000 + 4 a + n.
constexpr int32_t kEnemyGfx = 5;
// The pointers are little-endian words: bytes 00 50 give 0x5000, which is 0x245000 in bank 24, and
// 00 60 give 0x6000 for the dwells. Poses are written for facing 0. A list of more than four
// entries would run into the next animation, since animation 1 starts at 0x245004 and animation 2
// at 0x245008.
void EnemyAnim(QvTestRom& rom, int32_t anim, std::initializer_list<uint8_t> poses,
               std::initializer_list<uint8_t> dwells) {
  QvTestRomPut8(rom, 0x24F600 + 10 * kEnemyGfx + 3, 1);
  QvTestRomPut8(rom, 0x242600 + 2, 0x00);
  QvTestRomPut8(rom, 0x242600 + 3, 0x50);
  QvTestRomPut8(rom, 0x242600 + 4, 0x10);
  QvTestRomPut8(rom, 0x242600 + 5, 0x50);
  QvTestRomPut8(rom, 0x242800 + 2, 0x00);
  QvTestRomPut8(rom, 0x242800 + 3, 0x60);
  int32_t n = 0;
  for (uint8_t p : poses) QvTestRomPut8(rom, 0x245000 + 4 * anim + n++, p);
  n = 0;
  for (uint8_t d : dwells) QvTestRomPut8(rom, 0x246000 + 4 * anim + n++, d);
}

// Pose ticks of enemy combatant 3 in mode; the poses shown, the sheets'
// handshake skipped.
std::vector<int32_t> EnemyPoses(QvTestAscRig& rig, int32_t mode, int32_t ticks) {
  QvBattleContext& c = *rig.ctx;
  rig.Set(QvBattleCmbOffset(3), kEnemyGfx);
  QvAscPoseArm(&c, 3, 1, mode);
  std::vector<int32_t> shown;
  for (int32_t i = 0; i < ticks; i++) {
    // With the handshake cleared, a change is not held back by the one before it.
    c.ascSheetState = 0;
    QvAscPoseTick(&c);
    shown.push_back(c.ascPoseShown[3]);
  }
  return shown;
}

// Mode 1 plays once and mode 2 loops. With dwells 2, 1, 0 the first frame fills ticks 1 and 2 and
// the second fills tick 3. The dwell of 0 is the end, so pose 0x23 appears in neither list.
TEST(AscPoseTick, AnEnemyAnimationOnceStopsAtItsFirstEndAndALoopStartsAgain) {
  QvTestRom rom = QvTestRomMake();
  EnemyAnim(rom, 1, {0x21, 0x22, 0x23}, {2, 1, 0});
  QvTestBattleRomInstall image(rom);
  {
    QvTestAscRig rig;
    const std::vector<int32_t> want = {0x21, 0x21, 0x22, 0x22, 0x22, 0x22};
    EXPECT_EQ(EnemyPoses(rig, 1, 6), want);
    EXPECT_EQ(rig.ctx->ascPoseMode[3], 0);
    EXPECT_EQ(rig.Get(0x9907 + 3), 0x22);
    // Two changes, to 0x21 and to 0x22; ticks that repeat a pose do not count.
    EXPECT_EQ(rig.ctx->ascPoseChanges[0], 2);
    EXPECT_EQ(rig.Get(0x9679), 3);
  }
  {
    QvTestAscRig rig;
    // The end takes no tick of its own: tick 4 meets it and shows 0x21 again at once.
    const std::vector<int32_t> want = {0x21, 0x21, 0x22, 0x21, 0x21, 0x22};
    EXPECT_EQ(EnemyPoses(rig, 2, 6), want);
    EXPECT_EQ(rig.ctx->ascPoseMode[3], 2);
  }
  {
    QvTestAscRig rig;
    rig.Set(0x967C + 3, 3);  // its pose bytes are not the ticker's
    EnemyPoses(rig, 1, 1);
    EXPECT_EQ(rig.ctx->ascPoseShown[3], 0x21);
    EXPECT_EQ(rig.Get(0x9907 + 3), 0);
  }
}

// Frame 0 is itself an end, so each restart meets another one within the same tick, which must
// give up rather than spin. The mode stays 2, and no handshake starts because no pose changed.
TEST(AscPoseTick, ALoopOfNothingButEndsGivesUpAfterThirtyTwoTries) {
  QvTestRom rom = QvTestRomMake();
  EnemyAnim(rom, 1, {0x21}, {0});
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  const std::vector<int32_t> none = {-1, -1};
  EXPECT_EQ(EnemyPoses(rig, 2, 2), none);
  EXPECT_EQ(rig.ctx->ascPoseMode[3], 2);
  EXPECT_EQ(rig.ctx->ascSheetState, 0);
}

TEST(AscPoseTick, AHoldShowsItsFrameOnceAndAnUnplacedEnemyShowsNothing) {
  QvTestRom rom = QvTestRomMake();
  EnemyAnim(rom, 1, {0x21, 0x22, 0x23}, {2, 1, 4});
  QvTestBattleRomInstall image(rom);
  {
    QvTestAscRig rig;
    rig.Set(QvBattleCmbOffset(3), kEnemyGfx);
    QvAscPoseArm(rig.ctx.get(), 3, 1, 2);
    // The hold counts from 1: 3 picks frame index 2, pose 0x23, and then even a looping mode is
    // dropped.
    rig.ctx->ascPoseHold[3] = 3;
    QvAscPoseTick(rig.ctx.get());
    EXPECT_EQ(rig.ctx->ascPoseShown[3], 0x23);
    EXPECT_EQ(rig.ctx->ascPoseMode[3], 0);
  }
  {
    QvTestAscRig rig;
    rig.Set(0x29A1 + 12 * 3, 1);
    EnemyPoses(rig, 2, 1);
    EXPECT_EQ(rig.ctx->ascPoseMode[3], 0);
    EXPECT_EQ(rig.ctx->ascPoseShown[3], -1);
  }
}

// Three party seats animated: one served a frame, each waiting for the
// sheets' handshake, which calls the hook one or two frames after a change.
TEST(AscPoseTick, ThePartyTakesTurnsAndEachChangeReachesTheSheetsLater) {
  // Animation 2 starts at ladder entry 8, four entries to an animation. The high digit of a pose
  // is its seat, so 0x12 is seat 1's second frame.
  QvTestRom rom = QvTestRomMake();
  QvTestPcLadderLayout(rom);
  const uint8_t dwells[] = {1, 1, 1, 1};
  for (int32_t ch = 0; ch < 3; ch++) {
    const uint8_t poses[] = {uint8_t(0x10 * ch + 1), uint8_t(0x10 * ch + 2), uint8_t(0x10 * ch + 3),
                             uint8_t(0x10 * ch + 4)};
    QvTestPcLadderPut(rom, ch, 8, dwells);
    QvTestPcPosesPut(rom, ch, 0, 8, poses);
  }
  QvTestBattleRomInstall image(rom);
  HookGuard hook;
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  rig.Set(0xA013, 1);
  for (uint32_t s = 0; s < 3; s++) {
    rig.Set(0x2980 + s, uint8_t(s));
    rig.Set(0x9922 + s, 9);
    QvAscPoseArm(&c, int32_t(s), 2, 2);
  }
  std::vector<int32_t> served;
  // Frame 1 serves seat 0 and sets the handshake to 2, frame 2 brings it to 1, and frame 3
  // finishes it and serves seat 1. The turn thus moves on every second frame and is back at seat 0
  // on frame 7.
  for (int32_t f = 1; f <= 8; f++) {
    c.frame = f;
    const int32_t before[3] = {c.ascPoseShown[0], c.ascPoseShown[1], c.ascPoseShown[2]};
    QvAscPoseTick(&c);
    for (int32_t s = 0; s < 3; s++)
      if (c.ascPoseShown[s] != before[s]) served.push_back(f * 100 + c.ascPoseShown[s]);
  }
  // Entries are the frame times 100 plus the pose. Poses here stay below 100, so the two parts
  // cannot mix.
  const std::vector<int32_t> want = {100 + 0x01, 300 + 0x11, 500 + 0x21, 700 + 0x02};
  EXPECT_EQ(served, want);
  // Four changes but three calls: the handshake begun on frame 7 is still open after frame 8.
  ASSERT_EQ(g_calls.size(), 3u);
  for (int32_t i = 0; i < 3; i++) {
    EXPECT_EQ(g_calls[size_t(i)].kind, -1);
    EXPECT_EQ(g_calls[size_t(i)].value, i);
  }
  EXPECT_EQ(rig.Get(0x9907), 0x02);
  EXPECT_EQ(rig.Get(0x9922), 0);
}

// The hook is called on the step from 1 to 0. A missing action or a held snapshot leaves the state
// at 2, so the change is delayed and not lost.
TEST(AscSheetHookKick, ThePoseChangeWaitsForAnActionAndAnUnheldSnapshot) {
  HookGuard hook;
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  rig.Set(0x9679, 4);
  c.ascSheetState = 2;
  QvBattleSheetHookKick(&c);  // no action runs
  EXPECT_EQ(c.ascSheetState, 2);
  rig.Set(0xA013, 1);
  c.snapHeld = 1;
  QvBattleSheetHookKick(&c);
  EXPECT_EQ(c.ascSheetState, 2);
  c.snapHeld = 0;
  QvBattleSheetHookKick(&c);
  EXPECT_EQ(c.ascSheetState, 1);
  EXPECT_TRUE(g_calls.empty());
  QvBattleSheetHookKick(&c);
  EXPECT_EQ(c.ascSheetState, 0);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].value, 4);
  // A combatant whose sheets are not the renderer's, or none at all.
  for (uint8_t who : {uint8_t(4), uint8_t(11)}) {
    rig.Set(0x967C + 4, 3);
    rig.Set(0x9679, who);
    c.ascSheetState = 1;
    QvBattleSheetHookKick(&c);
    // The state falls to 0 without a call, or a skipped combatant would hold up later pose
    // changes.
    EXPECT_EQ(c.ascSheetState, 0);
  }
  EXPECT_EQ(g_calls.size(), 1u);
}

// Bank-CE animation records from offset 0x3000: two frames and a direction
// end, a frame and an animation end; an empty animation; two frames and an
// end.
QvTestRom ObjAnimRom() {
  // A record holds flags and cell, X offset, Y offset, and a timer whose bit 7 belongs to the
  // cell. In byte 0, bit 6 ends a direction and bits 7 and 5 end an animation. The first animation
  // has five records, 20 bytes, so the second starts at 0x3014.
  QvTestRom rom = QvTestRomMake();
  const uint8_t recs[][4] = {
      {0x03, 0x02, 0xFE, 0x02}, {0x04, 0x01, 0x00, 0x81}, {0x45, 0x00, 0x00, 0x01},
      {0x06, 0x00, 0x00, 0x01}, {0x80, 0x00, 0x00, 0x00}, {0x20, 0x00, 0x00, 0x00},
      {0x07, 0x05, 0x06, 0x03}, {0x08, 0xFB, 0xFA, 0x00}, {0x29, 0x00, 0x00, 0x02},
  };
  int32_t at = 0x0E3000;
  for (const auto& r : recs)
    for (uint8_t b : r) QvTestRomPut8(rom, at++, b);
  return rom;
}

TEST(AscObjAnimIndex, CountsEachAnimationsFramesAndWhereItStarts) {
  QvTestRom rom = ObjAnimRom();
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  QvBattleWr16(rig.w.get(), 0x9885, 0x3000);
  QvAscObjAnimIndex(rig.ctx.get());
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA280), 0x3000);
  EXPECT_EQ(rig.Get(0xA2A0), 3);  // two frames and the direction's end
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA282), 0x3014);
  EXPECT_EQ(rig.Get(0xA2A1), 0);  // bit 5 alone: empty
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA284), 0x3018);
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA286), 0x3024);
}

TEST(AscObjAnimTick, FramesSetTheTimerOffsetsAndCellUntilTheEnd) {
  QvTestRom rom = ObjAnimRom();
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  QvBattleWr16(rig.w.get(), 0x9885, 0x3000);
  QvAscObjAnimIndex(rig.ctx.get());
  QvAscObjAnimArm(rig.ctx.get(), 2, 2, 1);  // records 6-8, once
  QvAscObjAnimTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA1B8 + 2), 0);
  EXPECT_EQ(rig.Get(0xA1B0 + 2), 3);
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA260 + 4), 5);
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA270 + 4), 6);
  EXPECT_EQ(rig.Get(0xA2C0 + 2), 0x07);
  for (int32_t i = 0; i < 3; i++) QvAscObjAnimTick(rig.ctx.get());  // the timer runs out on the third
  EXPECT_EQ(rig.Get(0xA1B8 + 2), 1);
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA260 + 4), 0xFFFB);  // sign-extended
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA270 + 4), 0xFFFA);
  QvAscObjAnimTick(rig.ctx.get());  // a timer of 0 steps again at once
  EXPECT_EQ(rig.Get(0xA1A8 + 2), 0);
  // The low five bits of 0x29 are 9, and the end adds bit 7: 0x89.
  EXPECT_EQ(rig.Get(0xA2C0 + 2), 0x89);  // the end marks the cell
  // A loop starts again after its end record.
  QvAscObjAnimArm(rig.ctx.get(), 0, 0, 2);
  QvBattleWr8(rig.w.get(), 0xA230, 0);
  // The bound of 8 keeps the test from hanging if frame 1 is not reached.
  for (int32_t i = 0; i < 8 && rig.Get(0xA1B8) != 1; i++) QvAscObjAnimTick(rig.ctx.get());
  ASSERT_EQ(rig.Get(0xA1B8), 1);
  EXPECT_EQ(rig.Get(0xA2C0), 0x24);  // bit 7 of byte 3: 0x20
  QvAscObjAnimTick(rig.ctx.get());  // the direction's end record
  // 0xFF stands just before frame 0, as the next step adds one and wraps. A loop's end leaves the
  // cell unmarked: 0x45 & 0x1F is 0x05.
  EXPECT_EQ(rig.Get(0xA1B8), 0xFF);
  EXPECT_EQ(rig.Get(0xA1A8), 2);
  EXPECT_EQ(rig.Get(0xA2C0), 0x05);
  QvAscObjAnimTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA1B8), 0);
}

TEST(AscObjAnimTick, AFacingPicksItsRowOfFramesAndNothingStepsWithoutARom) {
  QvTestRom rom = ObjAnimRom();
  {
    QvTestAscRig rig;
    rig.Set(0xA1A8 + 1, 1);
    rig.Set(0xA1B8 + 1, 0xFF);
    QvAscObjAnimTick(rig.ctx.get());
    EXPECT_EQ(rig.Get(0xA1B8 + 1), 0xFF);
  }
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  QvBattleWr16(rig.w.get(), 0xA220 + 2, 0x3000);
  rig.Set(0xA238 + 1, 0x40 | 2);  // two frames a facing (bit 6 not counted)
  rig.Set(0xA230 + 1, 3);         // facing 3: records 6 on
  rig.Set(0xA1A8 + 1, 1);
  rig.Set(0xA1B8 + 1, 0xFF);
  // Facing 3 times two frames is record 6, at 0x3000 + 24 = 0x3018.
  QvAscObjAnimTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA2C0 + 1), 0x07);
}

TEST(AscPalCycleTick, TheIndexWrapsPastItsLimitAndLoadsTheEntrysColours) {
  QvTestRom rom = QvTestRomMake();
  // Descriptors from bank CD offset 0x7000: entry 5 colour set 3 (6 bytes)
  // into row 1, entry 4 set 1 (14 bytes) into row 2.
  QvTestRomPut8(rom, 0x0D7000 + 10, 3);
  QvTestRomPut8(rom, 0x0D7000 + 11, 0x01);
  QvTestRomPut8(rom, 0x0D7000 + 8, 1);
  QvTestRomPut8(rom, 0x0D7000 + 9, 0x82);
  // Short sets lie 6 bytes apart, so set 3 starts at 18; long sets lie 14 apart in their own
  // table. Bit 7 of a descriptor's second byte picks the long kind, and 0x82 without it is row 2.
  for (int32_t b = 0; b < 6; b++) QvTestRomPut8(rom, 0x114100 + 18 + b, uint8_t(0xA0 + b));
  for (int32_t b = 0; b < 14; b++) QvTestRomPut8(rom, 0x114400 + 14 + b, uint8_t(0xC0 + b));
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  QvBattleWr16(rig.w.get(), 0x9882, 0x7000);
  // The countdown of 1 makes the first tick act at once; the reload is 2, the base entry 4 and the
  // limit entry 5. Index 1 gives entry 5, still within the limit.
  rig.Set(0xA3B9, 1);
  rig.Set(0xA3C1, 1);
  rig.Set(0xA3C5, 2);
  rig.Set(0xA3C9, 4);
  rig.Set(0xA3CD, 5);
  QvAscPalCycleTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA3BD), 1);
  for (uint32_t b = 0; b < 6; b++) EXPECT_EQ(rig.Get(0x230A + b), 0xA0 + b);
  EXPECT_EQ(rig.Get(0x230A + 6), 0);
  QvAscPalCycleTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0x2312), 0);  // the countdown of 2
  QvAscPalCycleTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA3BD), 0);  // 2 + 4 is past the limit: back to the base
  for (uint32_t b = 0; b < 14; b++) EXPECT_EQ(rig.Get(0x2312 + b), 0xC0 + b);
  rig.Set(0xA3B9, 0);
  rig.Set(0xA3C1, 1);
  QvAscPalCycleTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA3C1), 1);  // stopped
}

}  // namespace

namespace {

// A character is passed as its complement, an enemy graphics id as it is. Pose 0xFF must come back
// as 255, because -1 means that no pose is shown.
TEST(AscPoseFrameLookup, APartyPoseOfFFIsPose255AndAMissingLadderIsNoEntry) {
  QvTestRom rom = QvTestRomMake();
  QvTestPcLadderLayout(rom);
  const uint8_t dwells[] = {3, 5};
  const uint8_t poses[] = {0xFF, 0x44};
  QvTestPcLadderPut(rom, 2, 12, dwells);
  QvTestPcPosesPut(rom, 2, 1, 12, poses);
  int32_t pose = -7, dwell = -7;
  EXPECT_EQ(QvAscPoseFrameLookup(~2, 3, 1, 0, &pose, &dwell), 0);  // no ROM image
  QvTestBattleRomInstall image(rom);
  ASSERT_EQ(QvAscPoseFrameLookup(~2, 3, 1, 0, &pose, &dwell), 1);
  EXPECT_EQ(pose, 255);
  EXPECT_EQ(dwell, 3);
  ASSERT_EQ(QvAscPoseFrameLookup(~2, 3, 5, 1, &pose, &dwell), 1);  // the facing counts by its low bits
  EXPECT_EQ(pose, 0x44);
  EXPECT_EQ(dwell, 5);
  EXPECT_EQ(QvAscPoseFrameLookup(~9, 3, 1, 0, &pose, &dwell), 0);  // no such character
  EXPECT_EQ(QvAscPoseFrameLookup(0x100, 0, 0, 0, &pose, &dwell), 0);  // no such enemy graphics
}

TEST(AscPoseTick, ThePoseLineNamesTheFrameThePoseAndItsDwell) {
  QvTestRom rom = QvTestRomMake();
  EnemyAnim(rom, 2, {0x30, 0x31}, {6, 2});
  QvTestBattleRomInstall image(rom);
  setenv("QV_BATTLE_ASCTRACE", "", 1);  // any value
  QvAscPosesTraceTestReset();
  QvTestAscRig rig;
  rig.ctx->frame = 12;
  rig.Set(QvBattleCmbOffset(5), kEnemyGfx);
  rig.ctx->ascPoseAnim[5] = 2;
  rig.ctx->ascPoseMode[5] = 1;
  // Set by hand instead of arming. The tick steps from frame 0 to 1 before it reads, hence pose 31
  // and dwell 2 in the line.
  rig.ctx->ascPoseFrame[5] = 0;
  testing::internal::CaptureStderr();
  QvAscPoseTick(rig.ctx.get());
  const std::string out = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_ASCTRACE");
  QvAscPosesTraceTestReset();
  EXPECT_EQ(out, "ascpose f12 cmb5 anim=02 cur=1 pose=31 dwell=2\n");
  EXPECT_EQ(rig.ctx->ascSheetState, 2);
  EXPECT_EQ(rig.ctx->ascPoseNext, 6);
}

}  // namespace
