/*
 * Runs small battle scripts through the frame runner and checks where the tracks' instruction
 * pointers stand, when the script disarms and what trace text comes out. A test writes tracks into
 * the fixture's ROM, installs it, arms the script and calls Frame with the frame number since the
 * start; the image has to stay installed while frames run. Script takes a mask in which track t is
 * bit 15 - t, so 0xC000 is tracks 0 and 1, and 0x0080 is track 8. Several tests set the context's
 * per-track fields by hand to enter a wait or a move directly. The last one drives the whole
 * action runner.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "battle/action_runner.h"
#include "battle/asc_arm.h"
#include "battle/asc_latches.h"
#include "battle/asc_run.h"
#include "battle/battle_wram.h"
#include "support/asc_script_rom.h"
#include "support/battle_rom_fixture.h"

namespace {

// A party tech script (selector 5) whose tracks start at $2000 + $100 t.
struct RunFixture : QvTestAscRun {
  // Hides the base Arm to check its result. A failed ASSERT here returns from this helper alone,
  // so the calling test is marked as failed but goes on.
  void Arm() { ASSERT_EQ(QvTestAscRun::Arm(), 1); }
  static std::string WithoutNotes(const std::string& s) { return QvTestWithoutNotes(s); }
};

// The trace switches for one test.
struct TraceOn {
  // The reset has to follow the change of the environment, here and in the destructor, so that the
  // runner looks at the new value and later tests start without the trace.
  explicit TraceOn(const char* name, const char* value = "1") : name_(name) {
    setenv(name, value, 1);
    QvAscRunTraceTestReset();
  }
  ~TraceOn() {
    unsetenv(name_);
    QvAscRunTraceTestReset();
  }
  // A borrowed pointer that the destructor still needs; the tests pass string literals.
  const char* name_;
};

int Has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// A plain step takes two bytes and one frame. Track 1 meets its end on frame 1 and track 0 on
// frame 2, which is the rel=2 of the end line. Disarming also sets the shown poses back to -1, and
// an ordinary end leaves the stop flag at 0.
TEST(AscRun, TwoTracksEndingApartEndTheScriptAtTheLaterEnd) {
  RunFixture f;
  f.Script(0xC000);
  f.Track(0, {kQvTestOpStep, 0, kQvTestOpStep, 0, kQvTestOpEnd});
  f.Track(1, {kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  TraceOn trace("QV_BATTLE_ASCTRACE", "");  // the end line shows even with an empty value
  QvBattleContext& c = *f.rig.ctx;
  EXPECT_FALSE(Has(f.Frame(0), "asc off"));
  EXPECT_EQ(c.ascTrackIp[0], RunFixture::Ip(0, 2));
  EXPECT_EQ(c.ascTrackIp[1], RunFixture::Ip(1, 2));
  f.Frame(1);
  EXPECT_EQ(c.ascTrackRunning[1], 0);
  EXPECT_EQ(c.ascTrackRunning[0], 1);
  EXPECT_EQ(c.ascArmed, 1);
  c.ascPoseShown[4] = 7;
  const int32_t frame = c.frame;
  const std::string end = f.Frame(2);
  EXPECT_EQ(c.ascArmed, 0);
  EXPECT_EQ(c.ascPoseShown[4], -1);
  EXPECT_TRUE(Has(end, "asc off f" + std::to_string(frame) + " rel=2 (every track ended)\n")) << end;
  EXPECT_EQ(c.ascStopFlag, 0);
  EXPECT_EQ(f.Frame(3), "");  // unarmed: nothing more
}

// The pointer stays on the unknown op, at offset 2, and the stop flag is set, while track 1 steps
// on to its end on frame 3. The STOP line is expected here without any trace switch.
TEST(AscRun, AnOpOfUnknownLengthStopsOnlyItsTrack) {
  RunFixture f;
  f.Script(0xC000);
  f.Track(0, {kQvTestOpStep, 0, kQvTestOpUnknown, kQvTestOpEnd});
  f.Track(1, {kQvTestOpStep, 0, kQvTestOpStep, 0, kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  QvBattleContext& c = *f.rig.ctx;
  f.Frame(0);
  const int32_t frame = c.frame;
  const std::string stop = f.Frame(1);
  EXPECT_EQ(stop, "asc f" + std::to_string(frame) + " rel=1 t0 STOP unknown op 4D\n");
  EXPECT_EQ(c.ascTrackRunning[0], 0);
  EXPECT_EQ(c.ascStopFlag, 1);
  EXPECT_EQ(c.ascTrackIp[0], RunFixture::Ip(0, 2));
  EXPECT_EQ(c.ascTrackRunning[1], 1);
  f.Frame(2);
  EXPECT_EQ(c.ascArmed, 1);
  EXPECT_EQ(c.ascTrackIp[1], RunFixture::Ip(1, 6));
  f.Frame(3);
  EXPECT_EQ(c.ascArmed, 0);
}

// A length of 0 would leave the pointer on the same op for good. As this is the sole track,
// stopping it disarms the script in the same frame.
TEST(AscRun, AnOpOfLengthZeroStopsItsTrackInsteadOfRunningForEver) {
  RunFixture f;
  QvTestAscOp(f.rom, 0x4F, 0x9040, 0, false);
  f.Script(0x8000);
  f.Track(0, {0x4F, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  EXPECT_TRUE(Has(f.Frame(0), "t0 STOP unknown op 4F"));
  EXPECT_EQ(f.rig.ctx->ascStopFlag, 1);
  EXPECT_EQ(f.rig.ctx->ascArmed, 0);
}

TEST(AscRun, AnIpLeavingTheImageStopsItsTrackSilently) {
  RunFixture f;
  f.Script(0xC000);
  f.Track(0, {kQvTestOpStep, 0, kQvTestOpStep});
  f.Track(1, {kQvTestOpStep, 0, kQvTestOpEnd});
  // The second argument cuts the image off after offset Ip(1, 2), so reads beyond that byte must
  // be refused.
  QvTestBattleRomInstall image(f.rom, RunFixture::Ip(1, 3));  // the second op of track 0 has no next byte
  ASSERT_GT(RunFixture::Ip(1, 3), RunFixture::Ip(0, 3));
  f.Arm();
  f.rig.ctx->ascTrackIp[0] = RunFixture::Ip(1, 2);  // the last byte of the image
  // No STOP line and no stop flag, unlike an op of unknown length.
  EXPECT_EQ(f.Frame(0), "");
  EXPECT_EQ(f.rig.ctx->ascTrackRunning[0], 0);
  EXPECT_EQ(f.rig.ctx->ascStopFlag, 0);
}

// The limit keeps a long chain from filling one frame without end. Of 70 one-byte ops, frame 0
// runs 64 and leaves the pointer on the 65th; frame 1 runs the other 6 and the end.
TEST(AscRun, SixtyFourChainedOpsEndTheTracksFrame) {
  RunFixture f;
  f.Script(0x8000);
  std::vector<uint8_t> ops(70, kQvTestOpChain);
  ops.push_back(kQvTestOpEnd);
  QvTestRomPutBlock(f.rom, RunFixture::Ip(0, 0), ops);
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  f.Frame(0);
  EXPECT_EQ(f.rig.ctx->ascTrackIp[0], RunFixture::Ip(0, kQvAscChainMax));
  EXPECT_EQ(f.rig.ctx->ascArmed, 1);
  f.Frame(1);
  EXPECT_EQ(f.rig.ctx->ascArmed, 0);
}

TEST(AscRun, ChainingOpsRunOnUntilOneThatDoesNot) {
  RunFixture f;
  f.Script(0x8000);
  f.Track(0, {kQvTestOpChain, kQvTestOpChain, kQvTestOpStep3, 1, 2, kQvTestOpChain, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  f.Frame(0);
  // Two chaining ops of one byte and a step of three: 1 + 1 + 3 = 5.
  EXPECT_EQ(f.rig.ctx->ascTrackIp[0], RunFixture::Ip(0, 5));
  f.Frame(1);
  EXPECT_EQ(f.rig.ctx->ascArmed, 0);  // the chaining op runs on into the end
}

// Tracks 5 to 7 do not keep a script armed by themselves, so it ends on frame 0 with track 5 still
// at its first op.
TEST(AscRun, TracksFiveToSevenAloneEndInTheFirstFrame) {
  RunFixture f;
  f.Script(0x0700);
  f.Track(5, {kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.rig.Set(0xAE9A, 0xFF);  // a full list: tracks 5-7 have roles
  f.Arm();
  TraceOn trace("QV_BATTLE_ASCTRACE");
  EXPECT_TRUE(Has(f.Frame(0), "(every track ended)"));
  EXPECT_EQ(f.rig.ctx->ascTrackIp[5], RunFixture::Ip(5, 0));
  EXPECT_EQ(f.rig.ctx->ascArmed, 0);
}

// Without a list, track 4 gets role -1 at arming. The note must appear once over two frames, and
// the script ends with track 0 although track 4 never moved.
TEST(AscRun, TrackFourWithoutAListIsSkippedOnceAndKeepsNothingAlive) {
  RunFixture f;
  f.Script(0x8800);
  f.Track(0, {kQvTestOpStep, 0, kQvTestOpStep, 0, kQvTestOpEnd});
  f.Track(4, {kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  ASSERT_EQ(f.rig.ctx->ascTrackRole[4], -1);
  TraceOn trace("QV_BATTLE_ASCTRACE");
  const std::string first = f.Frame(0) + f.Frame(1);
  size_t n = 0;
  for (size_t at = first.find("t4 not run (no $A018 list)"); at != std::string::npos;
       at = first.find("t4 not run", at + 1))
    n++;
  EXPECT_EQ(n, 1u) << first;
  EXPECT_EQ(f.rig.ctx->ascTrackIp[4], RunFixture::Ip(4, 0));
  EXPECT_TRUE(Has(f.Frame(2), "asc off"));
}

// Tracks from 8 on drive objects, track 8 being object 0. A nonzero $A3D1 holds them on their op,
// and they step again in the first frame after it clears.
TEST(AscRun, ObjectTracksWaitWhileTheDamageShowsAndCombatantTracksGoOn) {
  RunFixture f;
  f.Script(0x8080);
  f.Track(0, {kQvTestOpStep, 0, kQvTestOpEnd});
  f.Track(8, {kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  f.rig.Set(0xA3D1, 2);
  TraceOn trace("QV_BATTLE_ASCTRACE");
  const std::string out = f.Frame(0);
  EXPECT_TRUE(Has(out, "t8 waits (ShowDamage $A3D1=2)")) << out;
  EXPECT_EQ(f.rig.ctx->ascTrackIp[0], RunFixture::Ip(0, 2));
  EXPECT_EQ(f.rig.ctx->ascTrackIp[8], RunFixture::Ip(8, 0));
  f.rig.Set(0xA3D1, 0);
  f.Frame(1);
  EXPECT_EQ(f.rig.ctx->ascTrackIp[8], RunFixture::Ip(8, 2));
}

// While the damage shows, the op is tried again each frame without counting. Once $A3D1 is 0 it
// raises $9876 from 0 to 1, stores the current frame number, 8, as the script's end and ends the
// track.
TEST(AscRun, TheActionEndCountsAndMarksTheScriptEndButWaitsForTheDamage) {
  RunFixture f;
  f.Script(0x8000);
  f.Track(0, {kQvTestOpActionEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  QvBattleContext& c = *f.rig.ctx;
  c.scriptArmed = 1;
  c.scriptEndRel = 0;
  f.rig.Set(0xA3D1, 1);
  TraceOn trace("QV_BATTLE_ASCTRACE");
  const std::string held = f.Frame(6) + f.Frame(7);
  EXPECT_TRUE(Has(held, "t0 end-action waits (ShowDamage $A3D1=1)")) << held;
  EXPECT_EQ(c.ascTrackRunning[0], 1);
  EXPECT_EQ(f.rig.Get(0x9876), 0);
  f.rig.Set(0xA3D1, 0);
  EXPECT_TRUE(Has(f.Frame(8), "rel=8 t0 end-action\n"));
  EXPECT_EQ(f.rig.Get(0x9876), 1);
  EXPECT_EQ(c.scriptEndRel, 8);
  EXPECT_EQ(c.ascArmed, 0);
}

TEST(AscRun, NothingRunsWhenUnarmedOrWithoutARom) {
  RunFixture f;
  f.Script(0x8000);
  f.Track(0, {kQvTestOpStep, 0, kQvTestOpEnd});
  {
    QvTestBattleRomInstall image(f.rom);
    f.Arm();
  }
  // The image went out of scope above, so the script is armed but has no ROM to read.
  f.Frame(0);
  EXPECT_EQ(f.rig.ctx->ascTrackIp[0], RunFixture::Ip(0, 0));
  QvTestBattleRomInstall image(f.rom);
  f.rig.ctx->ascArmed = 0;
  f.Frame(0);
  EXPECT_EQ(f.rig.ctx->ascTrackIp[0], RunFixture::Ip(0, 0));
}

// A wait of 1 costs track 0 exactly one frame: it reaches 0 on frame 0 and the op runs on frame 1.
// Track 1 stays on its op until the move is done, then skips the pending 3 bytes and leaves the
// end op for a later frame.
TEST(AscRun, ASleepingTrackCountsDownAndAWaitingMoveHoldsItsOp) {
  RunFixture f;
  f.Script(0xC000);
  f.Track(0, {kQvTestOpStep, 0, kQvTestOpEnd});
  f.Track(1, {kQvTestOpStep3, 0, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  QvBattleContext& c = *f.rig.ctx;
  c.ascTrackWait[0] = 1;
  c.ascTrackMoveWait[1] = 1;
  c.ascTrackPendLen[1] = 3;
  c.ascTrackRateLeft[1] = 100;  // the move's own ticker does not end it here
  f.Frame(0);
  EXPECT_EQ(c.ascTrackWait[0], 0);
  EXPECT_EQ(c.ascTrackIp[0], RunFixture::Ip(0, 0));
  EXPECT_EQ(c.ascTrackIp[1], RunFixture::Ip(1, 0));
  c.ascTrackMoveDone[1] = 1;
  f.Frame(1);
  EXPECT_EQ(c.ascTrackMoveWait[1], 0);
  EXPECT_EQ(c.ascTrackIp[1], RunFixture::Ip(1, 3));  // the waiting op's length, nothing run
  EXPECT_EQ(c.ascTrackIp[0], RunFixture::Ip(0, 2));
}

// Pointers print in hex and positions in decimal: 0x2000 + 2 shows as 2002, and (0x30, 0x40) as
// (48,64). Track 1 sleeps, so it gets no line.
TEST(AscRun, TheIpTraceNamesEveryMovedTrackAndEveryMovedCombatant) {
  RunFixture f;
  f.Script(0xC000);
  f.Track(0, {kQvTestOpStep, 0, kQvTestOpEnd});
  f.Track(1, {kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.rig.Place(0, 0x30, 0x40);
  f.Arm();
  f.rig.ctx->ascTrackWait[1] = 5;
  TraceOn trace("QV_BATTLE_ASCIP");
  const int32_t frame = f.rig.ctx->frame;
  const std::string out = f.Frame(3);
  const std::string fr = std::to_string(frame);
  EXPECT_TRUE(Has(out, "ascip f" + fr + " rel=3 t0 2002\n")) << out;
  EXPECT_FALSE(Has(out, " t1 "));
  EXPECT_TRUE(Has(out, "ascfoot f" + fr + " rel=3 cmb0 (48,64)\n")) << out;
  EXPECT_FALSE(Has(f.Frame(4), "ascfoot"));
}

TEST(AscRun, BoundPointsFollowTheirTargetCodes) {
  RunFixture f;
  f.Script(0x8000);
  f.Track(0, {kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  // Codes are stored one higher than their value. Point i has its X and Y at 0x5DA0 + 2 i, so
  // entry 2 fills 0x5DA4 and 0x5DA5.
  f.rig.Set(0xA4E8 + 2, 0x18 + 1);  // (128, 128)
  f.rig.Set(0xA4E8 + 3, 0x48 + 1);  // names nothing: left as it is
  f.rig.Set(0x5DA6, 9);
  f.Frame(0);
  EXPECT_EQ(f.rig.Get(0x5DA4), 128);
  EXPECT_EQ(f.rig.Get(0x5DA5), 128);
  EXPECT_EQ(f.rig.Get(0x5DA6), 9);
}

// Object 3 follows object 0 to the position latched before the move, 0x0110, not to 0x0150. Each
// record is position plus offset: 0x0110 + 2 is 0x0112, and 0x0020 - 1 is 0x001F. Track 11 belongs
// to object 3 and keeps the low byte, 0x10.
TEST(AscRun, ObjectsTakeTheirLatchedPositionsAndFollowALatchedObject) {
  RunFixture f;
  f.Script(0x8000);
  f.Track(0, {kQvTestOpStep, 0, kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  QvBattleContext& c = *f.rig.ctx;
  QvWram* w = f.rig.w.get();
  QvBattleWr16(w, 0xA240, 0x0110);  // object 0 before its move
  QvBattleWr16(w, 0xA250, 0x0020);
  QvAscLatchObjIndex(&c, 0);
  QvBattleWr16(w, 0xA240, 0x0150);  // and after
  QvBattleWr16(w, 0xA246, 0x0090);  // object 3, attached to object 0
  QvBattleWr16(w, 0xA256, 0x0091);
  QvBattleWr16(w, 0xA242, 0x0033);  // object 1, on its own
  f.rig.Set(0xA437 + 3, 0x40);
  f.rig.Set(0xA437 + 1, 0xFF);
  c.latch.fxObj[0].offX = 2;
  c.latch.fxObj[3].offY = -1;
  c.latch.fxObj[1].offX = 1;
  f.Frame(0);
  EXPECT_EQ(QvBattleRd16(w, 0xA246), 0x0110);
  EXPECT_EQ(QvBattleRd16(w, 0xA256), 0x0020);
  EXPECT_EQ(c.ascTrackX[11], 0x10);
  EXPECT_EQ(c.latch.fxObj[0].x, 0x0112);  // the latched X, not the moved one
  EXPECT_EQ(c.latch.fxObj[3].x, 0x0110);
  EXPECT_EQ(c.latch.fxObj[3].y, 0x001F);
  EXPECT_EQ(c.latch.fxObj[1].x, 0x0034);
  // The latch serves one frame and is then cleared.
  EXPECT_EQ(c.ascLatchObjMask, 0);
  c.snapHeld = 1;
  c.latch.fxObj[1].x = 0;
  f.Frame(1);
  EXPECT_EQ(c.latch.fxObj[1].x, 0);  // a held snapshot keeps the records
}

TEST(AscRun, OpLengthsAreReadFromTheHandlersAtEveryOp) {
  RunFixture f;
  f.Script(0x8000);
  f.Track(0, {kQvTestOpStep, 0, kQvTestOpStep, 0, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  f.Frame(0);
  EXPECT_EQ(f.rig.ctx->ascTrackIp[0], RunFixture::Ip(0, 2));
  // The same op's handler now loads 3: the next step takes it.
  const_cast<uint8_t*>(image.Bytes())[0x019000 + 1] = 3;
  f.Frame(1);
  EXPECT_EQ(f.rig.ctx->ascTrackIp[0], RunFixture::Ip(0, 5));
  f.Frame(2);
  EXPECT_EQ(f.rig.ctx->ascArmed, 0);
}

// The fields are set as if an op had started the move. Its end skips the 3 pending bytes and
// clears the move's state, including the byte at $A33A + 8, so that the next op starts afresh.
TEST(AscRun, AForwardMoveHoldsItsTrackUntilItEnds) {
  RunFixture f;
  f.Script(0x0080);
  f.Track(8, {kQvTestOpStep3, 0, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  QvBattleContext& c = *f.rig.ctx;
  c.ascFwdActive[8] = 1;
  c.ascFwdOp[8] = 0xA8;
  c.ascFwdCount[8] = 4;
  c.ascTrackPendLen[8] = 3;
  f.rig.Set(0xA33A + 8, 1);
  // Object 0 away from the screen's edge, where the move would end at once.
  f.rig.Set(0xA240, 0x80);
  f.rig.Set(0xA250, 0x80);
  c.ascFwdOriginX[8] = c.ascFwdOriginY[8] = 0x80;
  f.Frame(0);
  EXPECT_EQ(c.ascTrackIp[8], RunFixture::Ip(8, 0));
  c.ascFwdEnded[8] = 1;
  f.Frame(1);
  EXPECT_EQ(c.ascTrackIp[8], RunFixture::Ip(8, 3));  // the move's op stepped over, nothing run
  EXPECT_EQ(c.ascFwdActive[8], 0);
  EXPECT_EQ(c.ascFwdCount[8], 0);
  EXPECT_EQ(f.rig.Get(0xA33A + 8), 0);
  EXPECT_EQ(c.ascTrackPendLen[8], 0);
}

// Both tracks have 5 slide frames left, but ascBgSlide lets track 0 run on while track 1 is held.
// When track 0's count is 0, the next frame clears the flag.
TEST(AscRun, ABackgroundSlideLetsItsTrackGoOnAndEndsWithTheSlide) {
  RunFixture f;
  f.Script(0xC000);
  f.Track(0, {kQvTestOpStep, 0, kQvTestOpStep, 0, kQvTestOpEnd});
  f.Track(1, {kQvTestOpStep, 0, kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  QvBattleContext& c = *f.rig.ctx;
  c.ascBgSlide[0] = 1;
  c.ascTrackSlideLeft[0] = 5;
  c.ascTrackSlideLeft[1] = 5;  // a slide that holds its track
  c.ascTrackHopKind[1] = 3;
  f.Frame(0);
  EXPECT_EQ(c.ascTrackIp[0], RunFixture::Ip(0, 2));
  EXPECT_EQ(c.ascTrackIp[1], RunFixture::Ip(1, 0));
  EXPECT_EQ(c.ascHopKindDefault, 3);  // the held track's hop kind
  EXPECT_EQ(c.ascBgSlide[0], 1);
  c.ascTrackSlideLeft[0] = 0;
  f.Frame(1);
  EXPECT_EQ(c.ascBgSlide[0], 0);
  EXPECT_EQ(c.ascTrackIp[0], RunFixture::Ip(0, 4));
}

// A two-track script closes the action at the later track's end: track 1
// ends two frames before track 0, and the close follows track 0's end.
TEST(AscRunAction, ATwoTrackScriptClosesItsActionAtTheLaterEnd) {
  RunFixture f;
  f.Script(0xC000);
  f.Track(0, {kQvTestOpStep, 0, kQvTestOpStep, 0, kQvTestOpStep, 0, kQvTestOpEnd});
  f.Track(1, {kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestRomPut8(f.rom, 0x0D45A6 + 7 * 3, 5);  // tech 3: selector 5
  QvTestBattleRomInstall image(f.rom);
  QvBattleContext& c = *f.rig.ctx;
  c.actionLive = 1;
  c.actor = 0;
  c.actionTechId = 3;
  c.actionStart = c.frame;
  c.actionSpan = QvAscActionArm(&c, 0, 1);
  int32_t ended = -1, closed = -1;
  // The test advances the frame itself, and the bound of 400 stops the loop if the action does not
  // close.
  for (int32_t i = 0; i < 400 && c.actionLive; i++) {
    QvBattleActionRun(&c);
    // The test of scriptArmed keeps an ascArmed of 0 from being taken for an end while no script
    // is armed; ended < 0 keeps the first such frame.
    if (c.scriptArmed && !c.ascArmed && ended < 0) ended = c.frame - c.actionStart;
    if (!c.actionLive) closed = c.frame - c.actionStart;  // the close's own rel
    c.frame++;
  }
  ASSERT_GE(ended, 0);
  EXPECT_EQ(c.actionLive, 0);
  EXPECT_GT(closed, ended);
  EXPECT_LE(closed - ended, 3);
}

}  // namespace
