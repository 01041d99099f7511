/*
 * Drives the script ops that pose, move and place combatants and objects, and checks what each
 * leaves in work RAM and in the context. Most tests run one op at a time: the first call arms a
 * pose or mover and holds, the test then sets the done flag or clears the mode that a ticker
 * would, and a later call advances. What an op remembers between calls lives in the context and
 * work RAM, not in the op record, so call order matters. A few tests run whole scripts frame by
 * frame to show how holds, pending lengths and background slides move a track's script pointer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "battle/asc_arm.h"
#include "battle/asc_latches.h"
#include "battle/asc_movers.h"
#include "battle/asc_ops.h"
#include "battle/asc_run.h"
#include "battle/battle_geometry.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "support/asc_script_rom.h"
#include "support/battle_geometry_pack.h"
#include "support/battle_rom_fixture.h"

namespace {

// The script address given to single ops. Traces print its low 16 bits (ip=3000), and an op with a
// fourth operand reads it from the installed image at kIp + 4.
constexpr int32_t kIp = 0x0E3000;

// A context over zeroed work RAM with the made-up bearing tables (facing =
// bearing >> 6); ops run one at a time through the dispatch.
struct OpsFixture {
  // The image is built here but not installed: an op sees it only while a test keeps a
  // QvTestBattleRomInstall alive. Tests without one cover what an op does when there is no ROM.
  QvTestRom rom = QvTestRomMake();
  QvTestAscRig rig;
  QvTestGeometryPack geo;
  QvBattleContext& C() { return *rig.ctx; }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(rig.w.get(), off); }
  void Set16(uint32_t off, uint16_t v) { QvBattleWr16(rig.w.get(), off, v); }
  // The target list $A018.. for track 4, FF-ended.
  void List(std::initializer_list<uint8_t> cmbs) {
    // The list must name at least one combatant, because the first entry also becomes track 4's
    // role.
    uint32_t at = 0xA018;
    for (uint8_t c : cmbs) rig.Set(at++, c);
    rig.Set(at, 0xFF);
    C().ascTrackRole[4] = *cmbs.begin();
  }
  // chain starts at 1, so a test can tell an op that clears it from one that leaves it alone. rel
  // = 4 is the value the expected trace lines show.
  static QvAscOp Op(int32_t t, int32_t op, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t length = 3) {
    QvAscOp o{};
    o.t = t;
    o.op = op;
    o.a1 = a1;
    o.a2 = a2;
    o.a3 = a3;
    o.length = length;
    o.ip = kIp;
    o.rel = 4;
    o.chain = 1;
    return o;
  }
  int32_t Exec(QvAscOp& o) { return QvAscOpExec(rig.ctx.get(), &o); }
  // Builds a fresh record for each call, so changes an op makes to chain are lost here. Tests that
  // look at chain, or need another length, keep their own QvAscOp and pass that.
  int32_t Exec(int32_t t, int32_t op, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0) {
    QvAscOp o = Op(t, op, a1, a2, a3);
    return Exec(o);
  }
  // Runs with the trace on; what it printed.
  std::string Traced(QvAscOp& o, int32_t* outcome = nullptr) {
    // The record keeps trace on after the call, which matters where a test goes on using it.
    o.trace = 1;
    testing::internal::CaptureStderr();
    const int32_t r = Exec(o);
    if (outcome) *outcome = r;
    return WithoutNotes(testing::internal::GetCapturedStderr());
  }
  static std::string WithoutNotes(const std::string& s) { return QvTestWithoutNotes(s); }
};

// ---- poses ----

struct PlayCase {
  int32_t op, n, flag;  // the flag's value: the frame the pose ticker shows is flag - 1
};

TEST(AscPoseOps, PlayArmsOnceHoldsForOnePosePassAndShowsItsFrame) {
  // Ops 03 to 06 ignore n and raise their flag to 1 even with n = 9; op 26 stores n itself, here
  // 3.
  const PlayCase cases[] = {{0x03, 9, 1}, {0x04, 9, 1}, {0x05, 9, 1}, {0x06, 9, 1}, {0x26, 3, 3}};
  for (const PlayCase& pc : cases) {
    OpsFixture f;
    f.C().ascTrackRole[0] = 5;
    f.C().ascPoseFrame[5] = 7;
    // Op 03 keeps its started flag in an array of its own, apart from the one the other four ops
    // share. The check at the end of the loop makes sure those four leave it alone.
    int32_t& flag = pc.op == 0x03 ? f.C().ascPosePlay3[5] : f.C().ascPoseHold[5];
    EXPECT_EQ(f.Exec(0, pc.op, 0x12, pc.n), kQvAscHold) << std::hex << pc.op;
    EXPECT_EQ(flag, pc.flag) << std::hex << pc.op;
    EXPECT_EQ(f.C().ascPoseAnim[5], 0x12);
    EXPECT_EQ(f.C().ascPoseMode[5], 1);  // once
    EXPECT_EQ(f.C().ascPoseFrame[5], 255);
    EXPECT_EQ(f.Exec(0, pc.op, 0x12, pc.n), kQvAscHold);  // the pose has not run yet
    // No ticker runs in this test, so clearing the mode by hand plays its part. Clearing the
    // animation too makes a second arming visible: it would bring 0x12 back.
    f.C().ascPoseAnim[5] = 0;
    f.C().ascPoseMode[5] = 0;  // the pose ticker's pass
    EXPECT_EQ(f.Exec(0, pc.op, 0x12, pc.n), kQvAscAdvance);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(f.C().ascPoseAnim[5], 0);  // not armed again
    if (pc.op != 0x03) {
      EXPECT_EQ(f.C().ascPosePlay3[5], 0);
    }
  }
}

TEST(AscPoseOps, TrackFourWaitsForItsWholeListOnlyWithOps03And26) {
  for (int32_t op : {0x03, 0x04, 0x26}) {
    OpsFixture f;
    f.List({4, 6});
    EXPECT_EQ(f.Exec(4, op, 0x0A, 2), kQvAscHold);
    EXPECT_EQ(f.C().ascPoseMode[4], 1);
    EXPECT_EQ(f.C().ascPoseMode[6], 1);  // the whole list plays
    // Combatant 4, the first of the list, has finished and 6 has not. Op 04 goes by the first one
    // and advances, while 03 and 26 go on holding for 6.
    f.C().ascPoseMode[4] = 0;
    EXPECT_EQ(f.Exec(4, op, 0x0A, 2), op == 0x04 ? kQvAscAdvance : kQvAscHold) << std::hex << op;
  }
}

TEST(AscPoseOps, NoRoleAdvancesAtOnce) {
  OpsFixture f;
  // Track 1 has been given no combatant, so there is no pose to wait for and no flag may be
  // raised.
  EXPECT_EQ(f.Exec(1, 0x04, 0x0A), kQvAscAdvance);
  EXPECT_EQ(f.C().ascPoseHold[0], 0);
}

TEST(AscPoseOps, ObjectTracksHoldOnTheirAnimationsFlags) {
  OpsFixture f;
  // Op 03 on track 9 (object 1): the started flag $A1B8 + t and the counter $A1D0 + t.
  EXPECT_EQ(f.Exec(9, 0x03, 2), kQvAscHold);
  EXPECT_EQ(f.rig.Get(0xA1B8 + 9), 1);
  EXPECT_EQ(f.rig.Get(0xA1D0 + 9), 1);
  EXPECT_EQ(f.rig.Get(0xA1A8 + 1), 1);  // object 1 plays once
  EXPECT_EQ(f.Exec(9, 0x03, 2), kQvAscHold);
  // The second call finds the started flag set, so it neither arms the object again nor raises the
  // counter to 2.
  EXPECT_EQ(f.rig.Get(0xA1D0 + 9), 1);  // counted once
  f.rig.Set(0xA1A8 + 1, 0);             // the animation ran
  EXPECT_EQ(f.Exec(9, 0x03, 2), kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0xA1B8 + 9), 0);
  // Op 26 loops its object with the flag $A1C0 + t := n.
  EXPECT_EQ(f.Exec(9, 0x26, 2, 5), kQvAscHold);
  EXPECT_EQ(f.rig.Get(0xA1C0 + 9), 5);
  EXPECT_EQ(f.rig.Get(0xA1A8 + 1), 2);
}

TEST(AscPoseOps, LoopPlaysOnTracksFourToFifteenAndObjectsChain) {
  OpsFixture f;
  // Op 02 on track 4 plays the list and then the combatants of the tracks after it, up to the
  // first role of -1. Track 6 ends that walk, so combatant 9 on track 7 keeps mode 0.
  f.List({3});
  f.C().ascTrackRole[5] = 8;
  f.C().ascTrackRole[6] = -1;
  f.C().ascTrackRole[7] = 9;  // past the first track without a combatant
  EXPECT_EQ(f.Exec(4, 0x02, 0x33), kQvAscAdvance);
  EXPECT_EQ(f.C().ascPoseMode[3], 2);
  EXPECT_EQ(f.C().ascPoseMode[8], 2);
  EXPECT_EQ(f.C().ascPoseMode[9], 0);
  QvAscOp o = OpsFixture::Op(12, 0x02, 1);
  // The handler's answer is passed in as no chaining, and the op overrides it with 1 on an object
  // track.
  o.chain = 0;
  EXPECT_EQ(f.Exec(o), kQvAscAdvance);
  EXPECT_EQ(o.chain, 1);
  EXPECT_EQ(f.rig.Get(0xA1A8 + 4), 2);
}

// ---- speeds ----

TEST(AscSpeedOps, SpeedFromTheCombatantIsTwoForTheParty) {
  OpsFixture f;
  // Combatant 1 is in the party and gets the fixed speed 2 and rate 1. Combatant 6 is not, and
  // takes both from its own bytes, 5 at $98BF + 6 and 3 at $973F + 6.
  f.C().ascTrackRole[0] = 1;
  f.C().ascTrackRole[3] = 6;
  f.rig.Set(0x98BF + 6, 5);
  f.rig.Set(0x973F + 6, 3);
  EXPECT_EQ(f.Exec(0, 0x07), kQvAscAdvance);
  EXPECT_EQ(f.C().ascTrackSpeed[0], 2);
  EXPECT_EQ(f.C().ascTrackRate[0], 1);
  EXPECT_EQ(f.rig.Get(0xA324 + 1), 2);
  EXPECT_EQ(f.rig.Get(0xA2FE + 1), 1);
  f.Exec(3, 0x07);
  EXPECT_EQ(f.C().ascTrackSpeed[3], 5);
  EXPECT_EQ(f.C().ascTrackRate[3], 3);
  EXPECT_EQ(f.rig.Get(0xA324 + 6), 5);
  EXPECT_EQ(f.rig.Get(0xA2FE + 6), 3);
}

TEST(AscSpeedOps, APresetOfZeroMovesTheTrackAtOneAndTheMoversAtZero) {
  OpsFixture f;
  // Two tables indexed by the op number hold the speed and the rate. A rate of 0 is raised to 1
  // for the track itself, but the mover slot gets the 0 as it stands.
  QvTestRomPut8(f.rom, 0x0CF4B4 + 0x0A, 4);
  QvTestRomPut8(f.rom, 0x0CF5B4 + 0x0A, 0);
  QvTestBattleRomInstall image(f.rom);
  f.C().ascTrackRole[2] = 7;
  EXPECT_EQ(f.Exec(2, 0x0A), kQvAscAdvance);
  EXPECT_EQ(f.C().ascTrackSpeed[2], 4);
  EXPECT_EQ(f.C().ascTrackRate[2], 1);
  EXPECT_EQ(f.rig.Get(0xA324 + 7), 4);
  EXPECT_EQ(f.rig.Get(0xA2FE + 7), 0);
  // Object tracks start at 8 and their mover slots at 11, so the slot is t + 3. That is why later
  // checks use bases three higher with the track number: $A33A + t is the same byte as $A337 +
  // slot.
  f.Exec(10, 0x0A);  // object 2: mover slot 13
  EXPECT_EQ(f.rig.Get(0xA324 + 13), 4);
  EXPECT_EQ(f.rig.Get(0xA2FE + 13), 0);
}

TEST(AscSpeedOps, WithoutAnImageThePresetIsOne) {
  OpsFixture f;
  f.C().ascTrackRole[0] = 0;
  // The 9 is there to be overwritten; with no image to read a preset from, the op still sets a
  // speed of 1.
  f.C().ascTrackSpeed[0] = 9;
  f.Exec(0, 0x08);
  EXPECT_EQ(f.C().ascTrackSpeed[0], 1);
  EXPECT_EQ(f.rig.Get(0xA324), 1);
}

// ---- slides ----

TEST(AscSlideOps, SlideToAPointKeepsItAndWaitsForTheMove) {
  OpsFixture f;
  f.C().ascTrackRole[0] = 2;
  // A hop kind left from an earlier op must not carry over: a plain slide resets it to -1 and
  // starts no hop.
  f.C().ascTrackHopKind[0] = 4;
  f.C().ascTrackSpeed[0] = 3;
  f.rig.Place(2, 40, 50);
  QvAscOp o = OpsFixture::Op(0, 0x10, 90, 100);
  int32_t outcome = -1;
  const std::string out = f.Traced(o, &outcome);
  EXPECT_EQ(outcome, kQvAscMoveWait);
  EXPECT_EQ(f.rig.Get(0xA2B0), 90);
  EXPECT_EQ(f.rig.Get(0xA2B2), 100);
  EXPECT_EQ(f.C().ascTrackHopKind[0], -1);
  EXPECT_EQ(f.C().ascHopActive[0], 0);
  // 50 rows at 3 a frame: 16 frames of the slide.
  EXPECT_EQ(out, "asc f1 rel=4 t0 SLIDE-XY (40,50)->(90,100) speed=3 n=16\n");
}

TEST(AscSlideOps, AnObjectSlideTakesItsBearingAsHeading) {
  OpsFixture f;
  f.C().ascTrackX[11] = 10;
  f.C().ascTrackY[11] = 10;
  // $5D9E and $5D9F hold the stored point, X then Y, which op 11 slides to. The start is the
  // object track's own position, so no combatant is needed.
  f.rig.Set(0x5D9E, 10);
  f.rig.Set(0x5D9F, 60);
  QvAscOp o = OpsFixture::Op(11, 0x11);
  int32_t outcome = -1;
  EXPECT_EQ(f.Traced(o, &outcome), "asc f1 rel=4 t11 SLIDE-STORED (10,10)->(10,60) speed=0 n=0\n");
  EXPECT_EQ(outcome, kQvAscMoveWait);
  const uint8_t b = QvBattleBearing(10, 10, 10, 60);
  EXPECT_EQ(f.C().ascTrackHeading[11], b);
  EXPECT_EQ(f.rig.Get(0xA5AD + 11), b);
  EXPECT_EQ(f.rig.Get(0xA2B0), 10);
  EXPECT_EQ(f.rig.Get(0xA2B2), 60);
}

TEST(AscSlideOps, HopSlidesSetTheKindAndLayTheHopDownOrUp) {
  OpsFixture f;
  f.C().ascTrackRole[1] = 4;
  f.rig.Place(4, 20, 20);
  f.C().ascHopKindDefault = 6;
  QvAscOp o = OpsFixture::Op(1, 0x9A, 2, 0x18);  // kind 2 toward (128, 128), down
  int32_t outcome = -1;
  const std::string out = f.Traced(o, &outcome);
  EXPECT_EQ(outcome, kQvAscMoveWait);
  EXPECT_EQ(out, "asc f1 rel=4 t1 SLIDE (20,20)->(128,128) speed=0 n=0\n");
  EXPECT_EQ(f.C().ascTrackHopKind[1], 2);
  EXPECT_EQ(f.C().ascHopKindDefault, 2);
  EXPECT_EQ(f.C().ascHopActive[1], 1);
  EXPECT_EQ(f.C().ascHopKind[1], 2);
  EXPECT_EQ(f.C().ascHopDir[1], 1);
  // The hop's step is 32767 divided by half the distance. From 20 to 128 is 108, half is 54, and
  // the step is 606.
  EXPECT_EQ(f.C().ascHopStep[1], 32767 / 54);
  EXPECT_EQ(f.rig.Get(0xA2B0), 128);
  // 9D goes a quarter of the way to the stored point with the default kind, up.
  f.rig.Set(0x5D9E, 60);
  f.rig.Set(0x5D9F, 20);
  EXPECT_EQ(f.Exec(1, 0x9D), kQvAscMoveWait);
  EXPECT_EQ(f.C().ascHopKind[1], 2);
  EXPECT_EQ(f.C().ascHopDir[1], 0);
  // A quarter of the way from 20 to 60 is 10, so X ends at 30. Half of that distance is 5, which
  // makes the step 6553.
  EXPECT_EQ(f.C().ascHopStep[1], 32767 / 5);  // to (30, 20)
  EXPECT_EQ(f.C().ascTrackHopKind[1], -1);
}

TEST(AscSlideOps, AnUnresolvedCodeAdvancesWithoutMoving) {
  OpsFixture f;
  f.C().ascTrackRole[0] = 0;
  // A marker: had the op stored a target before finding out that the code names nobody, the 33
  // would be gone.
  f.rig.Set(0xA2B0, 33);
  EXPECT_EQ(f.Exec(0, 0x12, 0x05), kQvAscAdvance);  // role 5 is nobody
  EXPECT_EQ(f.rig.Get(0xA2B0), 33);
  EXPECT_EQ(f.C().ascBgSlide[0], 0);
}

// A party script of tracks 0 and 4 over the test op set and the moving
// ops 12, A8, 04 and D4.
struct ScriptRun {
  OpsFixture f;
  // The start addresses match those Track() writes to, 0x2000 + 0x100 * t, and exist for tracks 0
  // and 4 alone. Script bytes written for another track would not be run.
  ScriptRun() {
    QvTestAscOpSet(f.rom);
    // The lengths given here are what the script pointer moves by, so they must agree with the
    // operand bytes in the tests' tracks. None of these ops chains, so a track that advances past
    // one stops there until the next frame.
    QvTestAscOp(f.rom, 0x12, 0x9100, 2, false);
    QvTestAscOp(f.rom, 0xA8, 0x9110, 2, false);
    QvTestAscOp(f.rom, 0x04, 0x9120, 2, false);
    QvTestAscOp(f.rom, 0xD4, 0x9130, 1, false);
    const uint16_t starts[] = {0x2000, 0x2400};
    QvTestAscScript(f.rom, kQvTestAscPartyTechs, 5, kQvTestAscPartyBank, 0x1000, 0x8800, 0, starts);
  }
  static int32_t Ip(int32_t t, int32_t at) { return kQvTestAscPartyBank + 0x2000 + 0x100 * t + at; }
  void Track(int32_t t, std::initializer_list<uint8_t> ops) {
    QvTestAscTrack(f.rom, kQvTestAscPartyBank, uint16_t(0x2000 + 0x100 * t), ops);
  }
  void Arm() {
    // The script is armed first and the target list written afterwards, so the list and track 4's
    // role are the test's own when the first frame runs.
    QvAscArm(f.rig.ctx.get(), 5, 1, 1);
    ASSERT_EQ(f.C().ascArmed, 1);
    f.List({4});
  }
  void Frame(int32_t rel) {
    testing::internal::CaptureStderr();
    // One frame is the script pass followed by the frame counter's step. What the pass prints is
    // captured and dropped.
    QvAscRun(f.rig.ctx.get(), rel);
    testing::internal::GetCapturedStderr();
    f.C().frame++;
  }
};

TEST(AscSlideOps, OpTwelveOnTrackFourGoesOnWhileAnotherTrackWaitsForItsSlide) {
  ScriptRun r;
  r.Track(0, {0x12, 0x18, kQvTestOpStep, 0, kQvTestOpEnd});
  // Both tracks hold the same bytes, so any difference in how they advance comes from the track
  // number.
  r.Track(4, {0x12, 0x18, kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(r.f.rom);
  r.Arm();
  QvBattleContext& c = r.f.C();
  r.Frame(0);
  EXPECT_EQ(c.ascTrackIp[4], ScriptRun::Ip(4, 2));  // advanced in the frame it started
  EXPECT_EQ(c.ascBgSlide[4], 1);
  EXPECT_EQ(c.ascTrackIp[0], ScriptRun::Ip(0, 0));
  EXPECT_EQ(c.ascTrackMoveWait[0], 1);
  // Track 0 stays on its op, and the op's length is put by as a pending length, to be added once
  // the slide is over.
  EXPECT_EQ(c.ascTrackPendLen[0], 2);
  // Both slides have steps to go.
  c.ascTrackSlideLeft[0] = c.ascTrackSlideLeft[4] = 5;
  c.ascTrackMoveDone[0] = 0;
  r.Frame(1);
  EXPECT_EQ(c.ascTrackIp[4], ScriptRun::Ip(4, 4));
  EXPECT_EQ(c.ascBgSlide[4], 1);
  r.Frame(2);
  EXPECT_EQ(c.ascTrackRunning[4], 0);
  EXPECT_EQ(c.ascTrackIp[0], ScriptRun::Ip(0, 0));
  // The slide's last step.
  c.ascTrackSlideLeft[0] = 0;
  c.ascTrackMoveDone[0] = 1;
  // The pass sees the finished move and adds the pending 2 to track 0's pointer. The step op
  // follows in frame 4 and the end op in frame 5, which disarms the script since track 4 ended
  // earlier.
  r.Frame(3);
  EXPECT_EQ(c.ascTrackIp[0], ScriptRun::Ip(0, 2));
  r.Frame(4);
  EXPECT_EQ(c.ascTrackIp[0], ScriptRun::Ip(0, 4));
  r.Frame(5);
  EXPECT_EQ(c.ascArmed, 0);
}

TEST(AscForwardOps, AForwardMoveHandsItsLengthToTheTracksWait) {
  ScriptRun r;
  r.Track(0, {0xA8, 6, kQvTestOpStep, 0, kQvTestOpEnd});
  r.Track(4, {kQvTestOpEnd});
  QvTestBattleRomInstall image(r.f.rom);
  r.Arm();
  QvBattleContext& c = r.f.C();
  r.f.rig.Place(0, 0x80, 0x80);  // clear of the screen's edge, where a forward move ends at once
  r.Frame(0);
  EXPECT_EQ(c.ascFwdActive[0], 1);
  EXPECT_EQ(c.ascFwdCount[0], 6);
  EXPECT_EQ(c.ascTrackIp[0], ScriptRun::Ip(0, 0));
  r.Frame(1);
  EXPECT_EQ(c.ascTrackIp[0], ScriptRun::Ip(0, 0));  // running
  // The test reports the end of the move itself. The next pass turns the move off and advances by
  // the pending length 2, without running op A8 a second time.
  c.ascFwdEnded[0] = 1;
  r.Frame(2);
  EXPECT_EQ(c.ascFwdActive[0], 0);
  EXPECT_EQ(c.ascTrackIp[0], ScriptRun::Ip(0, 2));
  r.Frame(3);
  EXPECT_EQ(c.ascTrackIp[0], ScriptRun::Ip(0, 4));
}

TEST(AscPoseOps, APoseHoldAndACountDownKeepTheTrackOnTheirOpAcrossFrames) {
  ScriptRun r;
  r.Track(0, {0x04, 0x21, 0xD4, kQvTestOpStep, 0, kQvTestOpEnd});
  r.Track(4, {kQvTestOpEnd});
  QvTestBattleRomInstall image(r.f.rom);
  r.Arm();
  QvBattleContext& c = r.f.C();
  // The pose ticker waits for the sheets: the pose stays armed until the
  // test plays its pass.
  c.ascSheetState = 2;
  // The count that op D4 takes down. It can be set this early because the pose op ahead of it
  // leaves it alone.
  r.f.Set16(0xAAFC, 2);
  r.Frame(0);
  r.Frame(1);
  EXPECT_EQ(c.ascTrackIp[0], ScriptRun::Ip(0, 0));
  EXPECT_EQ(c.ascPoseHold[0], 1);
  c.ascPoseMode[0] = 0;  // the pose ticker's pass
  r.Frame(2);
  EXPECT_EQ(c.ascTrackIp[0], ScriptRun::Ip(0, 2));
  // D4 takes the count from 2 to 0 in frames 3 and 4 and holds in both, including the one that
  // reaches 0. Frame 5 finds nothing left and moves on by D4's length of 1, to offset 3.
  r.Frame(3);
  r.Frame(4);
  EXPECT_EQ(c.ascTrackIp[0], ScriptRun::Ip(0, 2));
  EXPECT_EQ(r.f.Get16(0xAAFC), 0);
  r.Frame(5);
  EXPECT_EQ(c.ascTrackIp[0], ScriptRun::Ip(0, 3));
  r.Frame(6);
  r.Frame(7);
  EXPECT_EQ(c.ascArmed, 0);
}

// ---- homing ----

TEST(AscHomingOps, ArmsEachCombatantThenHoldsUntilAllAreDone) {
  OpsFixture f;
  f.List({4, 6});
  f.rig.Place(4, 40, 40);
  f.rig.Place(6, 200, 40);
  f.rig.Set(0xA5AA + 4, 0x30);
  f.rig.Set(0xA324 + 4, 3);
  // A done value left by an earlier move. Arming has to clear it, or the next call would take the
  // homing for finished.
  f.rig.Set(0xA19D + 4, 9);
  QvAscOp o = OpsFixture::Op(4, 0x15, 0xFF, 0x18);  // the current heading, toward (128, 128)
  int32_t outcome = -1;
  const std::string out = f.Traced(o, &outcome);
  EXPECT_EQ(outcome, kQvAscHold);
  const uint8_t b = QvBattleBearing(40, 40, 128, 128);
  char want[128];
  snprintf(want, sizeof want,
           "asc f1 rel=4 t4 HOMING cmb4 from=(40,40) to=(128,128) head=30 bear=%02X dir=%d speed=3\n", b,
           QvAscTurnDir(0x30, b));
  // Both listed combatants are armed in this one call, so only the first line, combatant 4's, is
  // compared.
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), want);
  EXPECT_EQ(f.rig.Get(0xAC11 + 4), 0x30);
  EXPECT_EQ(f.rig.Get(0xAC37 + 4), QvAscTurnDir(0x30, b));
  EXPECT_EQ(f.rig.Get(0xA383 + 4), 128);
  EXPECT_EQ(f.rig.Get(0xA396 + 4), 128);
  EXPECT_EQ(f.rig.Get(0xA86D + 4), 7);
  EXPECT_EQ(f.rig.Get(0xA2EB + 4), 1);
  EXPECT_EQ(f.rig.Get(0xA19D + 4), 0);
  EXPECT_EQ(f.rig.Get(0xA337 + 4), 1);
  EXPECT_EQ(f.rig.Get(0xA337 + 6), 1);
  EXPECT_EQ(f.rig.Get(0xA2B0), 128);  // the last resolved point
  EXPECT_EQ(f.Exec(4, 0x15, 0xFF, 0x18), kQvAscHold);
  // A finished combatant has its mover turned off at once, while the op goes on holding for the
  // others. It advances in the call that finds the last one done.
  f.rig.Set(0xA19D + 4, 1);
  EXPECT_EQ(f.Exec(4, 0x15, 0xFF, 0x18), kQvAscHold);  // combatant 6 still homes
  EXPECT_EQ(f.rig.Get(0xA337 + 4), 0);
  EXPECT_EQ(f.rig.Get(0xA337 + 6), 1);
  f.rig.Set(0xA19D + 6, 1);
  EXPECT_EQ(f.Exec(4, 0x15, 0xFF, 0x18), kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0xA337 + 6), 0);
}

TEST(AscHomingOps, AnObjectHomesFromItsPositionAndEndsOnItsDoneFlag) {
  OpsFixture f;
  QvBattleWr16(f.rig.w.get(), 0xA240 + 6, 0x0150);  // object 3 at (0x150, 0x120)
  QvBattleWr16(f.rig.w.get(), 0xA250 + 6, 0x0120);
  // A stale done flag again, this time the object's: $A1D8 + t is $A1E0 + object. Without the
  // clearing, the second call would advance at once.
  f.rig.Set(0xA1D8 + 11, 1);
  QvAscOp o = OpsFixture::Op(11, 0x15, 0x40, 0x18);
  int32_t outcome = -1;
  std::string out = f.Traced(o, &outcome);
  EXPECT_EQ(outcome, kQvAscHold);
  EXPECT_EQ(f.Get16(0xA240 + 6), 0x50);  // high bytes cleared
  EXPECT_EQ(f.Get16(0xA250 + 6), 0x20);
  EXPECT_EQ(f.C().ascTrackX[11], 0x50);
  EXPECT_EQ(f.C().ascTrackY[11], 0x20);
  EXPECT_EQ(f.rig.Get(0xAC14 + 11), 0x40);
  EXPECT_EQ(f.rig.Get(0xA386 + 11), 128);
  EXPECT_EQ(f.rig.Get(0xA870 + 11), 7);
  EXPECT_EQ(f.rig.Get(0xA1D8 + 11), 0);
  EXPECT_EQ(f.rig.Get(0xA33A + 11), 1);
  // rfind with position 0 tests for a prefix; the bearing that follows depends on the bearing
  // tables and is left open.
  EXPECT_EQ(out.rfind("asc f1 rel=4 t11 HOMING from=(80,32) to=(128,128) head=40 bear=", 0), 0u) << out;
  EXPECT_EQ(f.Exec(11, 0x15, 0x40, 0x18), kQvAscHold);
  f.rig.Set(0xA1D8 + 11, 1);
  out = f.Traced(o, &outcome);
  EXPECT_EQ(outcome, kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0xA33A + 11), 0);
  EXPECT_EQ(out, "asc f1 rel=4 t11 HOMING-end at=(80,32)\n");
}

TEST(AscHomingOps, AnUnresolvedCodeIsInert) {
  OpsFixture f;
  f.C().ascTrackRole[0] = 0;
  QvAscOp o = OpsFixture::Op(0, 0x15, 0x10, 0x07);
  int32_t outcome = -1;
  EXPECT_EQ(f.Traced(o, &outcome), "asc f1 rel=4 t0 op 15 tt=07 unresolved -- inert\n");
  EXPECT_EQ(outcome, kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0xA337), 0);
}

// ---- walks ----

TEST(AscWalkOps, AWalkWithoutACombatantStopsTheTrack) {
  // Track 1 has no role and track 9 is an object's. Neither has a combatant to walk, and the op
  // clears the track's running flag and raises the stop flag.
  for (int32_t t : {1, 9}) {
    OpsFixture f;
    QvAscOp o = OpsFixture::Op(t, 0x16, 30, 40);
    f.C().ascTrackRunning[t] = 1;
    EXPECT_EQ(f.Traced(o), "asc f1 rel=4 t" + std::to_string(t) + " WALK on no combatant -- stopped\n");
    EXPECT_EQ(f.C().ascTrackRunning[t], 0);
    EXPECT_EQ(f.C().ascStopFlag, 1);
  }
}

// Slides and homing advance past a code that names nobody. A walk does not: it stops its track and
// raises the stop flag.
TEST(AscWalkOps, AWalkToAnUnresolvedCodeStopsTheTrack) {
  OpsFixture f;
  f.C().ascTrackRole[0] = 0;
  f.C().ascTrackRunning[0] = 1;
  f.Exec(0, 0x18, 0x06);
  EXPECT_EQ(f.C().ascTrackRunning[0], 0);
  EXPECT_EQ(f.C().ascStopFlag, 1);
  EXPECT_EQ(f.C().ascTrackWalking[0], 0);
}

TEST(AscWalkOps, AWalkHoldsUntilTheRouteEnds) {
  OpsFixture f;
  f.C().ascTrackRole[2] = 1;
  f.rig.Place(1, 16, 100);
  f.rig.Set(0x5D9E, 90);
  f.rig.Set(0x5D9F, 80);
  QvAscOp o = OpsFixture::Op(2, 0x17);
  int32_t outcome = -1;
  EXPECT_EQ(f.Traced(o, &outcome), "asc f1 rel=4 t2 WALK cmb1 from=(16,100) to=(90,80)\n");
  // The first call sets the walk up, marks it in ascTrackWalking and holds. With the mark set, the
  // next call asks whether the route is over and does not start again.
  EXPECT_EQ(outcome, kQvAscHold);
  EXPECT_EQ(f.C().ascTrackWalking[2], 1);
  // The route follower has no route to walk yet: the walk is over.
  EXPECT_EQ(f.Traced(o, &outcome), "asc f1 rel=4 t2 WALK-end at=(16,100)\n");
  EXPECT_EQ(outcome, kQvAscAdvance);
  EXPECT_EQ(f.C().ascTrackWalking[2], 0);
}

// ---- placing ----

TEST(AscPlaceOps, PlacingAnObjectClearsItsHighBytesAndNeverChains) {
  OpsFixture f;
  QvBattleWr16(f.rig.w.get(), 0xA240 + 2, 0x0133);
  QvBattleWr16(f.rig.w.get(), 0xA250 + 2, 0x0144);
  f.C().frame = 7;
  QvAscOp o = OpsFixture::Op(9, 0x19, 0x20, 0x30);
  EXPECT_EQ(f.Exec(o), kQvAscAdvance);
  EXPECT_EQ(o.chain, 0);
  EXPECT_EQ(f.Get16(0xA240 + 2), 0x20);
  EXPECT_EQ(f.Get16(0xA250 + 2), 0x30);
  EXPECT_EQ(f.C().ascTrackX[9], 0x20);
  int32_t x = 0, y = 0;
  // The latch has to be filled before the new position is written, so it still gives the old
  // point, high bytes included: 0x133 and 0x144, not 0x20 and 0x30.
  ASSERT_TRUE(QvAscLatchedObj(f.rig.ctx.get(), 1, &x, &y));
  EXPECT_EQ(x, 0x133);
  EXPECT_EQ(y, 0x144);
  // 1A places at the stored point and chains as its handler says.
  f.rig.Set(0x5D9E, 9);
  f.rig.Set(0x5D9F, 8);
  f.C().ascTrackRole[0] = 2;
  QvAscOp s = OpsFixture::Op(0, 0x1A);
  EXPECT_EQ(f.Exec(s), kQvAscAdvance);
  EXPECT_EQ(s.chain, 1);
  EXPECT_EQ(f.rig.Get(0x1D0C + 2), 9);
  EXPECT_EQ(f.rig.Get(0x1D23 + 2), 8);
}

TEST(AscPlaceOps, TrackFourPlacesItsListAndAnUnresolvedCodePlacesNothing) {
  OpsFixture f;
  f.List({3, 5});
  // One op places the whole list; the checks take X from the first combatant and Y from the
  // second.
  f.Exec(4, 0x19, 70, 80);
  EXPECT_EQ(f.rig.Get(0x1D0C + 3), 70);
  EXPECT_EQ(f.rig.Get(0x1D23 + 5), 80);
  f.C().ascTrackRole[0] = 0;
  f.rig.Place(0, 1, 2);
  QvAscOp o = OpsFixture::Op(0, 0x1B, 0x05);
  EXPECT_EQ(f.Exec(o), kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0x1D0C), 1);
  // Chaining is turned off even when nothing was placed.
  EXPECT_EQ(o.chain, 0);
}

// ---- hop offsets ----

TEST(AscHopOps, HopOffsetsStepTowardTheirValueAndClear) {
  OpsFixture f;
  f.C().ascTrackRole[0] = 2;
  // 0xFA is -6 as a signed byte, so the calls give -8, -10 and -12. The call that reaches the
  // value still holds; the next one finds it there and advances. ascCmbHop carries the same offset
  // as a signed number.
  f.rig.Set(0xA4AF + 2, 0xFA);
  QvAscOp o = OpsFixture::Op(0, 0xC4, 0xF4, 0xFE);  // toward -12 by -2
  EXPECT_EQ(f.Exec(o), kQvAscHold);
  EXPECT_EQ(o.chain, 0);
  EXPECT_EQ(f.rig.Get(0xA4AF + 2), 0xF8);
  EXPECT_EQ(f.C().ascCmbHop[2], -8);
  f.Exec(0, 0xC4, 0xF4, 0xFE);
  EXPECT_EQ(f.Exec(0, 0xC4, 0xF4, 0xFE), kQvAscHold);
  EXPECT_EQ(f.C().ascCmbHop[2], -12);
  EXPECT_EQ(f.Exec(0, 0xC4, 0xF4, 0xFE), kQvAscAdvance);  // already there
  EXPECT_EQ(f.Exec(0, 0xC5, 6), kQvAscHold);              // back toward 0 by 6
  EXPECT_EQ(f.C().ascCmbHop[2], -6);
  f.rig.Set(0xA4A4 + 2, 5);
  // Op 2B clears both display offsets and the context's copy in one call, without stepping.
  EXPECT_EQ(f.Exec(0, 0x2B), kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0xA4AF + 2), 0);
  EXPECT_EQ(f.rig.Get(0xA4A4 + 2), 0);
  EXPECT_EQ(f.C().ascCmbHop[2], 0);
}

TEST(AscHopOps, OnTrackFourTheFirstListedCombatantAtTheValueEndsTheOp) {
  OpsFixture f;
  // The list is walked in order. Combatant 3 steps from 0 to 2, combatant 4 is already at 8 and
  // ends the op, and combatant 5 is left as it was.
  f.List({3, 4, 5});
  f.rig.Set(0xA4AF + 4, 8);
  EXPECT_EQ(f.Exec(4, 0xC4, 8, 2), kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0xA4AF + 3), 2);  // stepped before the one at the value
  EXPECT_EQ(f.rig.Get(0xA4AF + 5), 0);  // not reached
}

// ---- hop-slides, the apex and the point along a line ----

TEST(AscHopSlideOps, ACombatantHopSlideArmsItsMoverAndAdvances) {
  OpsFixture f;
  f.C().ascTrackRole[0] = 1;
  f.C().ascTrackSpeed[0] = 2;
  f.C().ascTrackRate[0] = 3;
  f.rig.Place(1, 100, 140);
  f.rig.Set(0xA337 + 1, 0);
  // Running values left from an earlier hop. Arming must zero them, or the new hop would start
  // partway through. Combatant 1's entry lies 2 bytes in where entries are words and 4 bytes in
  // where they are four bytes wide.
  for (uint32_t at : {0xA8D4u + 2, 0xA96Cu + 4, 0xA9DEu + 2}) f.Set16(at, 0x1234);
  QvAscOp o = OpsFixture::Op(0, 0xD2, 0x18);
  int32_t outcome = -1;
  const std::string out = f.Traced(o, &outcome);
  EXPECT_EQ(outcome, kQvAscAdvance);
  EXPECT_EQ(out,
            "asc f1 rel=4 t0 HOPSLIDE cmb1 tt=18 from=(100,140) to=(128,128) mid=(114,70) step=00E0/FFA0 speed=2 "
            "AAFC=36\n");
  // The steps are four times the distance times the speed. Across, 128 - 100 = 28 gives 224, or
  // 0x00E0; down, 128 - 140 = -12 gives -96, stored as 0xFFA0.
  EXPECT_EQ(f.Get16(0xA888 + 2), 0x00E0);  // 4 * 28 * 2
  EXPECT_EQ(f.Get16(0xA8AE + 2), 0xFFA0);  // 4 * -12 * 2
  EXPECT_EQ(f.rig.Get(0xA35D + 1), 100);
  EXPECT_EQ(f.rig.Get(0xA370 + 1), 140);
  EXPECT_EQ(f.rig.Get(0xA2FE + 1), 3);
  EXPECT_EQ(f.rig.Get(0xA86D + 1), 4);
  EXPECT_EQ(f.Get16(0xA9B8 + 2), 0xFF);
  EXPECT_EQ(f.Get16(0xA920 + 4), 0x7FFF);
  EXPECT_EQ(f.Get16(0xAA3D + 2), 0x7FFF);
  for (uint32_t at : {0xA8D4u + 2, 0xA96Cu + 4, 0xA9DEu + 2}) EXPECT_EQ(f.Get16(at), 0);
  EXPECT_EQ(f.rig.Get(0xA337 + 1), 0);  // the move wait starts it
  EXPECT_EQ(f.Exec(4, 0xD2, 0x18), kQvAscAdvance);
}

TEST(AscHopSlideOps, AnObjectHopSlideArmsTheObjectsMoverSlot) {
  OpsFixture f;
  f.C().ascTrackX[10] = 40;  // object 2, mover slot 13
  f.C().ascTrackY[10] = 200;
  f.C().ascTrackSpeed[10] = 1;
  f.C().ascTrackRate[10] = 2;
  f.rig.Set(0xA1D8 + 10, 1);
  f.Set16(0xA8FA + 26, 0x5555);
  QvAscOp o = OpsFixture::Op(10, 0xD2, 0x18);
  int32_t outcome = -1;
  EXPECT_EQ(f.Traced(o, &outcome),
            "asc f1 rel=4 t10 HOPSLIDE tt=18 from=(40,200) to=(128,128) mid=(84,100) step=0160/FEE0 speed=1 AAFC=36\n");
  EXPECT_EQ(outcome, kQvAscAdvance);
  const uint8_t b = QvBattleBearing(40, 200, 128, 128);
  // An object's position is kept both in the track and in work RAM. Arming copies the track's (40,
  // 200) out, so that the mover starts from the same place as the track.
  EXPECT_EQ(f.rig.Get(0xA240 + 4), 40);
  EXPECT_EQ(f.rig.Get(0xA250 + 4), 200);
  EXPECT_EQ(f.rig.Get(0xA360 + 10), 40);
  EXPECT_EQ(f.rig.Get(0xA373 + 10), 200);
  EXPECT_EQ(f.rig.Get(0xA327 + 10), 1);
  EXPECT_EQ(f.rig.Get(0xA301 + 10), 2);
  EXPECT_EQ(f.rig.Get(0xA34D + 10), b);
  EXPECT_EQ(f.rig.Get(0xA228 + 10), QvTestFaceCode(b));
  EXPECT_EQ(f.rig.Get(0xA386 + 10), 128);
  EXPECT_EQ(f.rig.Get(0xA399 + 10), 128);
  EXPECT_EQ(f.rig.Get(0xA870 + 10), 4);
  EXPECT_EQ(f.rig.Get(0xA2EE + 10), 1);
  EXPECT_EQ(f.rig.Get(0xA1D8 + 10), 0);
  // Word tables are shifted by 6 for the track number: $A88E + 20 is $A888 + 26, slot 13. The
  // four-byte table is shifted by 12, so $A92C + 40 is $A920 + 52. The steps are 4 * 88 = 0x0160
  // and 4 * -72 = 0xFEE0 at speed 1.
  EXPECT_EQ(f.Get16(0xA88E + 20), 0x0160);
  EXPECT_EQ(f.Get16(0xA8B4 + 20), 0xFEE0);
  EXPECT_EQ(f.Get16(0xA92C + 40), 0x7FFF);
  EXPECT_EQ(f.Get16(0xA8FA + 26), 0);
  EXPECT_EQ(f.rig.Get(0xA33A + 10), 0);  // the move wait starts it
}

TEST(AscHopSlideOps, AnObjectSlidesToTheApexInItsOwnFrames) {
  OpsFixture f;
  f.C().ascTrackX[8] = 10;
  f.C().ascTrackY[8] = 100;
  f.C().ascTrackSpeed[8] = 4;
  // The apex and the frame count are what a hop-slide leaves behind in $AAF9, $AAFA and $AAFC.
  // They are set by hand here, so D3 can be tested without D2.
  f.rig.Set(0xAAF9, 50);
  f.rig.Set(0xAAFA, 80);
  f.Set16(0xAAFC, 36);
  f.Set16(0xA240, 0x0177);  // only the low byte is the track's
  QvAscOp o = OpsFixture::Op(8, 0xD3);
  int32_t outcome = -1;
  const std::string out = f.Traced(o, &outcome);
  EXPECT_EQ(outcome, kQvAscAdvance);
  // 40 across at speed 4: 10 frames; 36 > 10 leaves $AAFE = 26.
  EXPECT_EQ(out, "asc f1 rel=4 t8 SLIDE-MID to=(50,80) n=10 step=0400/FE00 AAFC=36 AAFE=26\n");
  EXPECT_EQ(f.rig.Get(0xABEE + 8), 10);
  // In 1/256 pixels, 40 across in 10 frames is 0x0400 a frame, and 20 up is -0x0200, stored as
  // 0xFE00. The longer distance sets the frame count, so both axes arrive together.
  EXPECT_EQ(f.Get16(0xA88E + 16), 0x0400);
  EXPECT_EQ(f.Get16(0xA8B4 + 16), 0xFE00);
  EXPECT_EQ(f.Get16(0xA240), 0x010A);
  EXPECT_EQ(f.rig.Get(0xA386 + 8), 50);
  EXPECT_EQ(f.rig.Get(0xA870 + 8), 0);
  EXPECT_EQ(f.rig.Get(0xA2B0), 50);
}

struct AlongCase {
  // n is the op's step count; x and y are the point it should store.
  int32_t n, x, y;
};

TEST(AscStoreAlongOps, StoresThePointNStepsAlongOrTheOriginPastTheEnd) {
  // From (10,10) to (50,30) the longer distance is 40, so a step is one pixel across and half a
  // pixel down. After 39 steps Y has gained 19.5, cut to 19. From 40 steps on, the stored point is
  // (0,0).
  const AlongCase cases[] = {
      {3, 13, 11},   // 0x0180 >> 8 = 1 down
      {39, 49, 29},  //
      {40, 0, 0},    // at the distance
      {200, 0, 0},   // past it
      {0, 10, 138},  // 256 steps: X wraps back, Y gains 128
  };
  for (const AlongCase& c : cases) {
    OpsFixture f;
    f.C().ascTrackRole[0] = 0;
    f.rig.Place(0, 10, 10);
    f.rig.Place(3, 50, 30);
    f.C().ascTrackRole[3] = 3;
    // Both bytes start out nonzero, so the (0,0) of the cases past the end has to have been
    // written by the op.
    f.rig.Set(0x5D9E, 0xEE);
    f.rig.Set(0x5D9F, 0xEE);
    QvAscOp o = OpsFixture::Op(0, 0xD7, c.n, 0x03);
    const std::string out = f.Traced(o);
    EXPECT_EQ(f.rig.Get(0x5D9E), c.x) << c.n;
    EXPECT_EQ(f.rig.Get(0x5D9F), c.y) << c.n;
    EXPECT_EQ(out, "asc f1 rel=4 t0 STORE-ALONG nn=" + std::to_string(c.n) + " tt=03 from=(10,10) to=(50,30) -> (" +
                       std::to_string(c.x) + "," + std::to_string(c.y) + ")\n");
  }
}

// ---- move waits ----

TEST(AscMoveWaitOps, CountDownsHoldTheirCountThenWaitForTheMover) {
  for (int32_t op : {0xD4, 0xD5}) {
    OpsFixture f;
    // The two ops differ in the counter they use: D4 takes $AAFC, set by a hop-slide, and D5 takes
    // $AAFE, the frames left over after the slide to the apex.
    const uint32_t counter = op == 0xD4 ? 0xAAFC : 0xAAFE;
    f.C().ascTrackRole[0] = 2;
    f.Set16(counter, 2);
    QvAscOp o = OpsFixture::Op(0, op);
    EXPECT_EQ(f.Exec(o), kQvAscHold);
    EXPECT_EQ(o.chain, 0);
    EXPECT_EQ(f.Exec(0, op), kQvAscHold);
    EXPECT_EQ(f.Get16(counter), 0);
    EXPECT_EQ(f.rig.Get(0xA337 + 2), 0);  // not yet at the mover
    // With the count at 0 this call goes on to the mover. The combatant has no slide steps left
    // and its mover is in mode 0, so there is nothing more to wait for.
    EXPECT_EQ(f.Exec(0, op), kQvAscAdvance);
  }
}

TEST(AscMoveWaitOps, ACombatantWaitsForItsSlideAndForADoneMover) {
  OpsFixture f;
  f.C().ascTrackRole[1] = 5;
  f.C().ascTrackSlideLeft[1] = 2;
  EXPECT_EQ(f.Exec(1, 0xD6), kQvAscHold);
  EXPECT_EQ(f.rig.Get(0xA337 + 5), 1);  // the mover starts
  f.C().ascTrackSlideLeft[1] = 0;
  // With the slide over, mode 4 still keeps the op waiting until the done flag is up. The op then
  // clears both the active and the done byte, so the next move starts fresh.
  f.rig.Set(0xA86D + 5, 4);
  EXPECT_EQ(f.Exec(1, 0xD6), kQvAscHold);
  f.rig.Set(0xA19D + 5, 1);
  EXPECT_EQ(f.Exec(1, 0xD6), kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0xA337 + 5), 0);
  EXPECT_EQ(f.rig.Get(0xA19D + 5), 0);
  // A line mover (mode 0) is not waited for.
  f.rig.Set(0xA86D + 5, 0);
  EXPECT_EQ(f.Exec(1, 0xD6), kQvAscAdvance);
  EXPECT_EQ(f.Exec(4, 0xD6), kQvAscAdvance);
}

TEST(AscMoveWaitOps, AnObjectWaitsForItsDoneFlag) {
  OpsFixture f;
  QvBattleWr16(f.rig.w.get(), 0xA240 + 4, 33);
  QvBattleWr16(f.rig.w.get(), 0xA250 + 4, 44);
  EXPECT_EQ(f.Exec(10, 0xD6), kQvAscHold);
  EXPECT_EQ(f.rig.Get(0xA33A + 10), 1);
  f.rig.Set(0xA1D8 + 10, 1);
  QvAscOp o = OpsFixture::Op(10, 0xD6);
  // The length is set only for the trace, which prints it. "slot 2" there is the object's number,
  // 10 - 8, not its mover slot 13.
  o.length = 1;
  int32_t outcome = -1;
  EXPECT_EQ(f.Traced(o, &outcome), "asc f1 rel=4 t10 WAIT-MOVE done (slot 2 at 33,44) op=D6 ip=3000 len=1\n");
  EXPECT_EQ(outcome, kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0xA33A + 10), 0);
  EXPECT_EQ(f.rig.Get(0xA1D8 + 10), 0);
}

// ---- orbits ----

TEST(AscOrbitOps, ACombatantOrbitArmsAboutItsTargetThenAdvancesWhenDone) {
  OpsFixture f;
  QvTestRomPut8(f.rom, kIp + 4, 0x20);  // C0's sweep, its fourth operand
  QvTestBattleRomInstall image(f.rom);
  f.C().ascTrackRole[0] = 1;
  f.rig.Place(1, 5, 6);
  f.rig.Set(0xA324 + 1, 2);
  QvAscOp o = OpsFixture::Op(0, 0xC0, 0x18, 0x85, 0x40, 5);
  int32_t outcome = -1;
  EXPECT_EQ(f.Traced(o, &outcome), "asc f1 rel=4 t0 ORBIT-CMB cmb1 mode=3 a=85 b=40 c=20 centre=(128,128)\n");
  EXPECT_EQ(outcome, kQvAscHold);
  EXPECT_EQ(f.rig.Get(0x1D0C + 1), 128);
  // The count is the sweep times 64 divided by the speed: 32 * 64 / 2 = 1024 steps.
  EXPECT_EQ(f.Get16(0xAAAD + 2), 0x20 * 64 / 2);
  // The stored angle lies one step of 2 from the start angle 0x40. With 0x85 as the second operand
  // it is 0x42, above the start; the object orbit in the next test, given 0x0C, is stored below
  // its start.
  EXPECT_EQ(f.rig.Get(0xAA9A + 1), 0x42);
  EXPECT_EQ(f.rig.Get(0xA337 + 1), 1);
  EXPECT_EQ(f.Exec(0, 0xC0, 0x18, 0x85, 0x40), kQvAscHold);
  f.rig.Set(0xA19D + 1, 1);
  EXPECT_EQ(f.Exec(0, 0xC0, 0x18, 0x85, 0x40), kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0xA337 + 1), 0);
}

TEST(AscOrbitOps, AnObjectOrbitCountsSweepStepsAndNeverEndsWithoutSpeed) {
  struct Case {
    int32_t speed, count;
  };
  // A sweep of 0x30 is 3072 in units of 1/64, which at speed 3 makes 1024 steps. Speed 0 cannot be
  // divided by, and the count is set to 0xFFFF.
  for (const Case& c : {Case{3, (0x30 << 6) / 3}, Case{0, 0xFFFF}}) {
    OpsFixture f;
    f.rig.Set(0x5D9E, 100);
    f.rig.Set(0x5D9F, 90);
    f.rig.Set(0xA5AD + 13, 0x10);
    f.C().ascTrackSpeed[13] = c.speed;
    f.C().ascTrackRate[13] = 2;
    // The 0xFF start angle means the track's current heading, 0x10 here. At speed 3 the stored
    // angle is 0x0D, one step back, so the first step lands on 0x10.
    QvAscOp o = OpsFixture::Op(13, 0xC3, 0x0C, 0xFF, 0x30, 4);  // ellipse about the stored point
    int32_t outcome = -1;
    const std::string out = f.Traced(o, &outcome);
    EXPECT_EQ(outcome, kQvAscHold);
    EXPECT_EQ(f.Get16(0xAAB3 + 26), c.count);
    EXPECT_EQ(f.rig.Get(0xAA77 + 13), 100);
    EXPECT_EQ(f.rig.Get(0xAA8A + 13), 90);
    EXPECT_EQ(f.rig.Get(0xAA9D + 13), uint8_t(0x10 - c.speed));
    EXPECT_EQ(f.rig.Get(0xAAD6 + 13), c.speed);
    EXPECT_EQ(f.rig.Get(0xAAE9 + 13), 0x0C);
    EXPECT_EQ(f.rig.Get(0xA870 + 13), 5);
    EXPECT_EQ(f.rig.Get(0xA327 + 13), c.speed);
    EXPECT_EQ(f.rig.Get(0xA301 + 13), 2);
    EXPECT_EQ(f.rig.Get(0xA33A + 13), 1);
    EXPECT_EQ(f.rig.Get(0xA2B0), 100);
    char want[200];
    snprintf(want, sizeof want,
             "asc f1 rel=4 t13 ORBIT op=C3 a=0C b=FF c=30 centre=(100,90) r=12 angle=%02X step=%02X count=%d speed=%d "
             "mode=5\n",
             uint8_t(0x10 - c.speed), c.speed, c.count, c.speed);
    EXPECT_EQ(out, want);
    EXPECT_EQ(f.Exec(13, 0xC3, 0x0C, 0xFF, 0x30), kQvAscHold);
    f.rig.Set(0xA1D8 + 13, 1);
    // Track 13 is object 5, whose position words lie 10 bytes into the two tables. The end trace
    // reports where the object is at that moment, not the orbit's centre.
    f.rig.Set(0xA240 + 10, 7);
    f.rig.Set(0xA250 + 10, 8);
    EXPECT_EQ(f.Traced(o, &outcome), "asc f1 rel=4 t13 ORBIT-end at=(7,8)\n");
    EXPECT_EQ(outcome, kQvAscAdvance);
    EXPECT_EQ(f.rig.Get(0xA33A + 13), 0);
  }
}

TEST(AscOrbitOps, TrackFourArmsItsListAndAdvancesWhenAllHaveFinished) {
  OpsFixture f;
  f.List({3, 6});
  // This point has to be set beforehand: unlike homing, an orbit whose code names nobody still
  // runs, about whatever point was resolved last.
  f.rig.Set(0xA2B0, 60);
  f.rig.Set(0xA2B2, 70);
  f.rig.Set(0xA324 + 3, 1);
  f.rig.Set(0xA324 + 6, 1);
  EXPECT_EQ(f.Exec(4, 0xC2, 0x07, 0x10, 0x00), kQvAscHold);  // code 07 names nobody: the last point stays
  EXPECT_EQ(f.rig.Get(0x1D0C + 3), 60);
  EXPECT_EQ(f.rig.Get(0x1D23 + 6), 70);
  EXPECT_EQ(f.rig.Get(0xA86D + 6), 5);
  f.rig.Set(0xA19D + 3, 1);
  EXPECT_EQ(f.Exec(4, 0xC2, 0x07, 0x10, 0x00), kQvAscHold);
  EXPECT_EQ(f.rig.Get(0xA337 + 3), 0);
  f.rig.Set(0xA19D + 6, 1);
  QvAscOp o = OpsFixture::Op(4, 0xC2, 0x07, 0x10, 0x00);
  EXPECT_EQ(f.Exec(o), kQvAscAdvance);
  EXPECT_EQ(o.chain, 0);
}

// ---- shakes, afterimages and forward moves ----

TEST(AscShakeOps, AShakeArmsModeSixOnEachCombatant) {
  OpsFixture f;
  f.List({5, 7});
  QvAscOp o = OpsFixture::Op(4, 0xD8, 6, 3, 0x0F, 4);
  EXPECT_EQ(f.Exec(o), kQvAscAdvance);
  EXPECT_EQ(o.chain, 0);
  for (uint32_t c : {5u, 7u}) {
    EXPECT_EQ(f.rig.Get(0xAB1E + c), 6);
    EXPECT_EQ(f.rig.Get(0xAB34 + c), 3);
    // The third operand gives the frames less one: 0x0F makes 16. The first two, 6 and 3, are
    // stored unchanged as amplitude and period.
    EXPECT_EQ(f.rig.Get(0xAB13 + c), 0x10);
    EXPECT_EQ(f.rig.Get(0xAB29 + c), 1);
    EXPECT_EQ(f.rig.Get(0xAB3F + c), 1);
    EXPECT_EQ(f.rig.Get(0xA2FE + c), 1);
    EXPECT_EQ(f.rig.Get(0xA2EB + c), 1);
    EXPECT_EQ(f.rig.Get(0xA86D + c), 6);
    EXPECT_EQ(f.rig.Get(0xA337 + c), 1);
  }
}

TEST(AscAfterimageOps, AfterimagesFillTheRingAndTurnOnAndOff) {
  OpsFixture f;
  // The op runs on track 6, which has no combatant, yet it reaches those of tracks 4 and 5. The -1
  // on track 6 ends the walk, so the trace counts n=2.
  f.C().ascTrackRole[4] = 3;
  f.C().ascTrackRole[5] = 4;
  f.C().ascTrackRole[6] = -1;
  f.rig.Place(3, 11, 12);
  f.rig.Place(4, 21, 22);
  setenv("QV_BATTLE_TRACE", "", 1);  // any value
  QvAscOp o = OpsFixture::Op(6, 0xA4, 2, 3);
  const std::string on = f.Traced(o);
  EXPECT_EQ(on, "asc f1 rel=4 t6 A4 afterimage rec=2 draw=3 n=2\n");
  EXPECT_EQ(f.rig.Get(0x0080), 2);
  EXPECT_EQ(f.rig.Get(0x0081), 3);
  // Four X and four Y tables lie interleaved, 11 bytes each with one byte per combatant. All start
  // at the present position, so the first images drawn do not come from an old place.
  for (uint32_t ring : {0xAB93u, 0xABA9u, 0xABBFu, 0xABD5u}) EXPECT_EQ(f.rig.Get(ring + 4), 21);
  for (uint32_t ring : {0xAB9Eu, 0xABB4u, 0xABCAu, 0xABE0u}) EXPECT_EQ(f.rig.Get(ring + 3), 12);
  EXPECT_EQ(f.rig.Get(0xAB67 + 3), 2);
  EXPECT_EQ(f.rig.Get(0xAB7D + 4), 3);
  EXPECT_EQ(f.rig.Get(0xAB72 + 3), 1);
  EXPECT_EQ(f.rig.Get(0xAB88 + 4), 1);
  EXPECT_EQ(f.rig.Get(0xA192 + 3), 3);
  EXPECT_EQ(f.rig.Get(0xA192 + 4), 3);
  // This op carries no operands, so rec=2 and draw=3 in its trace come from $0080 and $0081, where
  // A4 stored them.
  QvAscOp off = OpsFixture::Op(12, 0xA5);  // an object track has no combatants
  EXPECT_EQ(f.Traced(off), "asc f1 rel=4 t12 A5 afterimage rec=2 draw=3 n=0\n");
  EXPECT_EQ(f.rig.Get(0xA192 + 3), 3);
  off.t = 4;
  f.Traced(off);
  unsetenv("QV_BATTLE_TRACE");
  EXPECT_EQ(f.rig.Get(0xA192 + 3), 0);
  EXPECT_EQ(f.rig.Get(0xA192 + 4), 0);
}

TEST(AscForwardOps, ACombatantForwardMoveFacesItsHeadingAndWaits) {
  OpsFixture f;
  f.C().ascTrackRole[0] = 1;
  f.rig.Place(1, 70, 80);
  f.C().ascTrackHeading[0] = 0x90;
  f.C().ascTrackSpeed[0] = 3;
  // Whatever was left of the old rate wait is cut to 1, so the new move does not sit out the 5
  // ticks of the previous one.
  f.C().ascTrackRateLeft[0] = 5;
  QvAscOp o = OpsFixture::Op(0, 0xA8, 12, 0, 0, 2);
  int32_t outcome = -1;
  EXPECT_EQ(f.Traced(o, &outcome), "asc f1 rel=4 t0 FWD n=12 speed=3 rate=0 head=90 from=(70,80)\n");
  EXPECT_EQ(outcome, kQvAscHold);
  EXPECT_EQ(f.C().ascFwdActive[0], 1);
  // The op's length is left for the wait, which adds it to the script pointer when the move ends.
  EXPECT_EQ(f.C().ascTrackPendLen[0], 2);
  EXPECT_EQ(f.C().ascFwdCount[0], 12);
  EXPECT_EQ(f.C().ascFwdOp[0], 0xA8);
  EXPECT_EQ(f.C().ascFwdOriginX[0], 70);
  EXPECT_EQ(f.C().ascFwdOriginY[0], 80);
  EXPECT_EQ(f.C().ascTrackRateLeft[0], 1);
  EXPECT_EQ(f.rig.Get(0xA34A + 1), 0x90);
  EXPECT_EQ(f.rig.Get(0x96DB + 1), QvTestFaceCode(0x90));
  // No steps: the op is over at once.
  f.C().ascFwdActive[0] = 0;
  // With a count of 0 no move is set up. Holding here would wait for the end of a move that never
  // began.
  EXPECT_EQ(f.Exec(0, 0xA9, 0), kQvAscAdvance);
  EXPECT_EQ(f.C().ascFwdActive[0], 0);
}

TEST(AscForwardOps, AnObjectForwardMoveSetsUpItsMoverSlot) {
  OpsFixture f;
  QvBattleWr16(f.rig.w.get(), 0xA240 + 2, 0x0130);
  QvBattleWr16(f.rig.w.get(), 0xA250 + 2, 0x0040);
  f.C().ascTrackX[9] = 0x30;
  f.C().ascTrackY[9] = 0x40;
  f.C().ascTrackHeading[9] = 0x48;
  f.rig.Set(0xA1D8 + 9, 1);
  QvAscOp o = OpsFixture::Op(9, 0xA2, 0, 0, 0, 1);
  int32_t outcome = -1;
  EXPECT_EQ(f.Traced(o, &outcome), "asc f1 rel=4 t9 FWD-A2 n=255 speed=0 rate=0 head=48 from=(48,64)\n");
  EXPECT_EQ(outcome, kQvAscHold);
  EXPECT_EQ(f.rig.Get(0xA34D + 9), 0x48);
  EXPECT_EQ(f.rig.Get(0xA228 + 9), QvTestFaceCode(0x48));
  EXPECT_EQ(f.rig.Get(0xA63C + 9), 255);
  EXPECT_EQ(f.rig.Get(0xA2EE + 9), 1);
  // Mode 2 is driven by the track and not by the object mover tick, so the slot needs no step
  // values. The count of 255 is kept in work RAM and in ascFwdCount.
  EXPECT_EQ(f.rig.Get(0xA870 + 9), 2);
  EXPECT_EQ(f.rig.Get(0xA1D8 + 9), 0);
  EXPECT_EQ(f.rig.Get(0xA360 + 9), 0x30);
  EXPECT_EQ(f.rig.Get(0xA373 + 9), 0x40);
  EXPECT_EQ(f.rig.Get(0xA33A + 9), 1);
  EXPECT_EQ(f.C().ascFwdCount[9], 255);
}

TEST(AscForwardOps, OpA2OnTrackFourIsReportedAndSkipped) {
  OpsFixture f;
  f.List({3});
  setenv("QV_BATTLE_TRACE", "1", 1);
  // The trace state is reset once the variable is set and again after it is removed, so an earlier
  // test cannot affect this report and the setting does not carry over to later ones.
  QvBattleTraceTestReset();
  QvAscOp o = OpsFixture::Op(4, 0xA2, 0, 0, 0, 1);
  int32_t outcome = -1;
  const std::string out = f.Traced(o, &outcome);
  unsetenv("QV_BATTLE_TRACE");
  QvBattleTraceTestReset();
  EXPECT_EQ(outcome, kQvAscAdvance);
  EXPECT_NE(out.find("ai-unknown-anim-op-A2-track4 op=A2"), std::string::npos) << out;
  // The op is skipped whole: no move is active and no count is left that a wait could pick up.
  EXPECT_EQ(f.C().ascFwdActive[4], 0);
  EXPECT_EQ(f.C().ascFwdCount[4], 0);
}

}  // namespace
