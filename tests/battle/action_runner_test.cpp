// The action runner over a live action opened by hand: its moments on the
// action's own clock, the weapon sounds, the script's end and the close.
#include <gtest/gtest.h>

#include <string>

#include "battle/action_runner.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "data/table_registry.h"
#include "support/action_rom.h"
#include "support/battle_frame_rig.h"
#include "support/battle_ops_recorder.h"
#include "support/battle_rom_fixture.h"
#include "support/temp_files.h"

namespace {

// Frames are kStart + rel, which is how the expected trace lines get their numbers: f124 is rel 24
// and f140 is rel 40.
constexpr int32_t kStart = 100;

// The runner's test state is reset both before and after a test, so nothing left by one case
// reaches the next. The constructor resets after the context has its none values.
struct RunRig {
  QvBattleFrameRig rig{3, 3};
  QvTestNotes quiet;  // the stand-ins' notes
  // Borrowed from rig.ctx, which owns the context, so it is valid only while this struct lives.
  QvBattleContext* c;
  RunRig() {
    c = rig.ctx.get();
    QvBattleNoneValues(c);
    QvBattleActionRunTestReset();
  }
  ~RunRig() { QvBattleActionRunTestReset(); }
  // A plain attack of actor on target, closing at span.
  void Open(int32_t actor, int32_t target, int32_t span) {
    // Writes the live action straight into the context, without the game's opener. Flags it does
    // not touch, such as criticalHit, attackMissed or actionIsTech, must be set by the test, and
    // whatever this method clears must be set after the call.
    c->actionLive = 1;
    c->actor = actor;
    c->target = c->targets[0] = target;
    c->targetCount = 1;
    c->actionStart = kStart;
    c->actionSpan = span;
    // Clearing the moments lets one rig open several actions in a row, as the miss test does.
    c->strikeDone = c->damageShown = c->weaponSfxState = 0;
    c->walkSet = 0;
    // -1 stands for a frame that has not come. Rel 0 is a real frame, so 0 could not say that.
    c->walkArriveFrame = c->walkHomeFrame = -1;
    // The close test expects this byte back at 0 once the action has ended.
    rig.Set(0xA013, 1);
  }
  // One call is one runner step at the given rel. The frame is set and not counted up, so a test
  // can skip frames or run the same rel twice.
  void Run(int32_t rel) {
    c->frame = kStart + rel;
    QvBattleActionRun(c);
  }
  // Runs rel from..to and gives the first rel at which done() held, -1 never.
  template <class F>
  int32_t FirstRel(int32_t from, int32_t to, F done) {
    // The condition is read after the run, and the loop stops on that very frame. State can then
    // be checked as it stood at the moment, and a follow-up search starts at the result + 1. A
    // condition that is always false simply runs the whole range, both ends included.
    for (int32_t rel = from; rel <= to; rel++) {
      Run(rel);
      if (done()) return rel;
    }
    return -1;
  }
};

// One expected strike moment. The field cid is written only for actors 0 to 2, and strike is a
// rel, not a frame number.
struct StrikeCase {
  const char* what;
  int32_t actor;
  uint8_t cid;
  int32_t crit;
  int32_t strike;
};

class ActionStrike : public testing::TestWithParam<StrikeCase> {};

TEST_P(ActionStrike, ComesAtItsMomentAndFlashesTheTarget) {
  const StrikeCase& k = GetParam();
  RunRig r;
  if (k.actor <= 2) r.rig.Set(0x2980 + uint32_t(k.actor), k.cid);
  // The target is on the other side: enemy 4 for a party actor, seat 1 for an enemy.
  const int32_t target = k.actor <= 2 ? 4 : 1;
  r.Open(k.actor, target, 300);
  r.c->criticalHit = k.crit;
  // The search ends on the strike's own frame, so the flash timer checked below is still at its
  // full 9.
  EXPECT_EQ(r.FirstRel(0, 120, [&] { return r.c->strikeDone != 0; }), k.strike) << k.what;
  EXPECT_EQ(r.c->flashTarget, target);
  // The colour follows the side that is hit: 6 on the party, 1 on an enemy.
  EXPECT_EQ(r.c->flashColour, target == 1 ? 6 : 1);
  EXPECT_EQ(r.c->flashTimer, 9);
  EXPECT_EQ(r.c->hurtTarget, target);
  EXPECT_STREQ(r.c->eventName, "strike");
  // An enemy struck without a script shows its hurt pose for 15 frames.
  EXPECT_EQ(r.c->hurtPoseTarget, target >= 3 ? target : -1);
}

// The cid decides the moment, not the seat: actors 0 and 1 both strike at 67 with cid 1, critical
// or not, while actor 0 with cid 0 and a critical hit strikes at 20.
INSTANTIATE_TEST_SUITE_P(Moments, ActionStrike,
                         testing::Values(StrikeCase{"character 1 strikes late", 0, 1, 0, 67},
                                         StrikeCase{"character 1 late even critical", 1, 1, 1, 67},
                                         StrikeCase{"another character", 2, 2, 0, 29},
                                         StrikeCase{"another character's critical hit", 0, 0, 1, 20},
                                         StrikeCase{"an enemy", 5, 0, 0, 27}));

TEST(ActionStrike, WithAWalkComesAfterTheArrivalAndNeverBefore) {
  RunRig r;
  r.rig.Set(0x2980, 0);
  r.Open(0, 3, 300);
  // Set after Open, which clears it. With no arrival yet, the strike that would otherwise come at
  // 29 is held back through rel 60.
  r.c->walkSet = 1;
  EXPECT_EQ(r.FirstRel(0, 60, [&] { return r.c->strikeDone != 0; }), -1);
  // While the walk has not arrived the span counts as never: no close either.
  r.c->actionSpan = 10;
  // Rel 61 is far past the span of 10, yet the action has to stay live.
  r.Run(61);
  EXPECT_EQ(r.c->actionLive, 1);
  r.c->actionSpan = 300;
  // The arrival is given as a rel like the span, not as a frame number with kStart in it.
  r.c->walkArriveFrame = 62;
  r.c->criticalHit = 1;
  // The critical moment of 20 now counts from the arrival instead of the action's start: 62 + 20 =
  // 82.
  EXPECT_EQ(r.FirstRel(62, 120, [&] { return r.c->strikeDone != 0; }), 62 + 20);
}

TEST(ActionStrike, AMissOrAnItemStrikesWithoutFlashOrHurt) {
  for (int item : {0, 1}) {
    RunRig r;
    r.Open(0, 4, 300);
    // The first pass is a miss without an item, the second an item that did not miss.
    r.c->attackMissed = !item;
    r.c->actionItemId = item ? 9 : 0;
    // Stops at rel 21, the lead, so that ascArmed can be raised before rel 22. An armed script
    // found there without a track has its span cut to two frames on.
    r.FirstRel(0, 21, [] { return false; });
    r.c->ascArmed = item;  // an item's script runs on
    r.FirstRel(22, 40, [] { return false; });
    EXPECT_EQ(r.c->strikeDone, 1);
    EXPECT_EQ(r.c->flashTarget, -1);
    EXPECT_EQ(r.c->hurtTarget, -1);
  }
}

TEST(ActionStrike, HurtEndsAtRel79ForTheParty49ForAnEnemy) {
  for (int32_t actor : {0, 4}) {
    RunRig r;
    r.Open(actor, actor ? 1 : 3, 300);
    // hurtTarget is also negative before the strike, so strikeDone has to be part of the condition
    // or the search would end at rel 0.
    const int32_t end = r.FirstRel(0, 100, [&] { return r.c->strikeDone && r.c->hurtTarget < 0; });
    // The acting side sets the length: 49 when enemy 4 hits seat 1, 79 when seat 0 hits enemy 3.
    EXPECT_EQ(end, actor ? 49 : 79);
    EXPECT_EQ(r.c->enemyPreHit, 0);
  }
}

TEST(ActionStrike, EnemyIsBeforeItsHitUntilTheHurtEnd) {
  RunRig r;
  r.Open(6, 2, 300);
  r.Run(0);
  EXPECT_EQ(r.c->enemyPreHit, 1);
  // An enemy's strike moment is rel 27, but the flag outlasts it and falls only with the hurt end
  // at 49.
  r.Run(48);
  EXPECT_EQ(r.c->enemyPreHit, 1);
  r.Run(49);
  EXPECT_EQ(r.c->enemyPreHit, 0);
}

TEST(ActionFlash, SelectorFiftyTwoFlashesItsPartyTargetEverySixteenFrames) {
  RunRig r;
  r.Open(5, 1, 300);
  r.rig.Set(0x9877, 52);
  std::vector<int32_t> flashes;
  int32_t timer = 0, colour = 0;
  for (int32_t rel = 0; rel <= 130; rel++) {
    r.Run(rel);
    // A flash is seen as a rise of the timer over the frame before, since it otherwise counts
    // down. That is how the strike's 9 at rel 27 still shows up right behind the flash at 26.
    if (r.c->flashTimer > timer) flashes.push_back(rel);
    timer = r.c->flashTimer;
    if (rel == 106) colour = r.c->flashColour;
  }
  // The strike's own flash (9 frames) comes at rel 27.
  EXPECT_EQ(flashes, (std::vector<int32_t>{26, 27, 42, 58, 74, 90, 106}));
  EXPECT_EQ(colour, 6);
  EXPECT_EQ(timer, 0);
}

TEST(ActionFlash, CriticalAnimationFlashesAtTheStrikeAndAgainAfterTheArrival) {
  RunRig r;
  r.rig.Set(0x2980, 0);
  r.Open(0, 3, 300);
  r.c->criticalHit = r.c->criticalAnim = 1;
  r.c->walkSet = 1;
  r.c->walkArriveFrame = 10;
  // Arrival at 10 plus the critical moment of 20 gives 30.
  EXPECT_EQ(r.FirstRel(0, 40, [&] { return r.c->strikeDone != 0; }), 30);
  EXPECT_EQ(r.c->critFlash[0], 7);
  EXPECT_EQ(r.c->critFlash[1], 7);
  // The second flash comes 39 frames after the strike, 59 after the arrival. It starts the first
  // counter at 15, where the strike started both at 7.
  EXPECT_EQ(r.FirstRel(31, 100, [&] { return r.c->critFlash2Done != 0; }), 69);
  EXPECT_EQ(r.c->critFlash[0], 15);
  EXPECT_EQ(r.c->flashTimer, 9);
  EXPECT_STREQ(r.c->eventName, "crit-flash2");
}

TEST(ActionWeaponSound, PostsTheWeaponsSoundsAtTheActorsPan) {
  QvTestRom rom = QvTestRomMake();
  QvTestActionRomWeaponSfx(rom, 6, 0x31, 0x32);
  QvTestBattleRomInstall guard(rom);
  for (int crit : {0, 1}) {
    RunRig r;
    // Made anew in each pass, so the counts of the second pass do not include the posts of the
    // first.
    QvBattleOpsRecorder rec(0);
    // The weapon bytes lie five apart by seat, so seat 2's is at + 10. Its value 6 picks the entry
    // put into the ROM above.
    r.rig.Set(0x1C48 + 5 * 2, 6);
    // This is the seat's x position, which the sound takes over as its pan.
    r.rig.Set(0x1D0C + 2, 0x70);
    r.rig.Set(0x9877, 1);
    r.Open(2, 4, 300);
    r.c->criticalHit = crit;
    r.FirstRel(0, 23, [] { return false; });
    EXPECT_EQ(rec.Count(0x18, 0x31), 0);
    r.Run(24);
    ASSERT_EQ(rec.Count(0x18, 0x31), 1);
    EXPECT_EQ(rec.posts.back().block[2], 0x70);
    EXPECT_EQ(r.c->weaponSfxRel, 24);
    r.FirstRel(25, 64, [] { return false; });
    EXPECT_EQ(rec.Count(0x18, 0x32), 0);
    r.Run(65);
    // The second sound belongs to a critical hit of selector 1.
    EXPECT_EQ(rec.Count(0x18, 0x32), crit);
    // The state ends at 2 with or without the second sound, so a plain hit does not leave it
    // waiting.
    EXPECT_EQ(r.c->weaponSfxState, 2);
  }
}

TEST(ActionWeaponSound, WithoutTheTableIsSilent) {
  QvTestRom rom = QvTestRomMake();
  // An image of this length holds the table's entries 0 to 5, and weapon 6 would read the first
  // byte past its end.
  QvTestBattleRomInstall guard(rom, 0xD6D4C + 6);  // the weapon's byte just outside
  RunRig r;
  QvBattleOpsRecorder rec(0);
  r.rig.Set(0x1C48, 6);
  r.Open(0, 4, 300);
  r.FirstRel(0, 30, [] { return false; });
  // The state still moves on to 2, and no sound 0 is posted in place of the missing one.
  EXPECT_EQ(r.c->weaponSfxState, 2);
  EXPECT_EQ(rec.Count(0x18, 0x00), 0);
}

TEST(ActionClose, AtTheSpanHandsTheTurnBackAndResetsTheAction) {
  RunRig r;
  QvBattleOpsRecorder rec(0);
  r.Open(1, 3, 125);
  r.c->actionMark = 1;
  r.c->emptyArea = 0;
  const int32_t shown = r.FirstRel(0, 200, [&] { return r.c->damageShown != 0; });
  // A party action shows its numbers 63 frames before the span: 125 - 63 = 62.
  EXPECT_EQ(shown, 125 - 63);
  const int32_t closed = r.FirstRel(shown + 1, 200, [&] { return r.c->actionLive == 0; });
  EXPECT_EQ(closed, 125);
  EXPECT_EQ(r.rig.Get(0xA013), 0);
  EXPECT_EQ(r.c->actor, -1);
  EXPECT_EQ(r.c->target, -1);
  EXPECT_EQ(r.c->targets[0], -1);
  // The count goes back to 1, not 0, although the target itself is -1.
  EXPECT_EQ(r.c->targetCount, 1);
  EXPECT_EQ(r.c->hurtTarget, -1);
  EXPECT_EQ(r.c->pcActions, 1);
  EXPECT_EQ(r.c->enemyActions, 0);
  EXPECT_EQ(r.rig.Get(0xAF23), 1);
  EXPECT_EQ(r.c->actionMark, 0);
  EXPECT_STREQ(r.c->eventName, "act-end");
  // A plain action ends with the action-end sound, without a pan.
  EXPECT_EQ(rec.Count(0x18, 0xFF), 1);
  // Nothing more happens once closed.
  r.Run(126);
  EXPECT_EQ(r.c->pcActions, 1);
}

TEST(ActionClose, EnemyShowsItsNumbersAtSpanMinus65AndCountsAsEnemy) {
  RunRig r;
  r.Open(3, 0, 100);
  // An enemy's numbers come 65 frames before the span, two earlier than the party's: 100 - 65 =
  // 35.
  EXPECT_EQ(r.FirstRel(0, 200, [&] { return r.c->damageShown != 0; }), 35);
  EXPECT_EQ(r.FirstRel(36, 200, [&] { return r.c->actionLive == 0; }), 100);
  EXPECT_EQ(r.c->enemyActions, 1);
  EXPECT_EQ(r.c->pcActions, 0);
}

TEST(ActionClose, TheMissLineIsPrintedOnceABattle) {
  RunRig r;
  testing::internal::CaptureStdout();
  for (int n = 0; n < 2; n++) {
    r.Open(0, 4, 40);
    // Open leaves both flags alone, so they are set for each of the two actions.
    r.c->attackMissed = 1;
    r.c->missPopup = 1;
    r.FirstRel(0, 40, [&] { return r.c->actionLive == 0; });
  }
  // A bare action of an enemy counts as well, but the line is out already.
  r.Open(5, 1, 10);
  r.c->actionBare = 1;
  r.FirstRel(0, 10, [&] { return r.c->actionLive == 0; });
  const std::string out = testing::internal::GetCapturedStdout();
  // Printed on the first close, at 100 + 40. The second miss and the bare action add no line.
  EXPECT_EQ(out, "battlemiss: f140 pc=0 tgt=4 tgtHP=0(dmg0,flat) missPopup=1 hurtPose=-1 flash=-1 span=40\n");
  EXPECT_EQ(r.c->missLogged, 1);
  // Both misses are counted though only one was printed, and neither goes into pcActions.
  EXPECT_EQ(r.c->pcMisses, 2);
  EXPECT_EQ(r.c->pcActions, 0);
  EXPECT_EQ(r.c->actionBare, 0);
}

// A party tech: armed at the lead, closed by the script's own end.
struct ScriptRig : RunRig {
  // Open clears strikeDone, so it is raised afterwards. With the strike marked as done, its flash
  // and hurt do not mix into what the script tests check.
  void OpenTech(int32_t target) {
    Open(0, target, 125);
    c->actionIsTech = 1;
    c->actionTechId = 7;
    c->strikeDone = 1;
  }
};

TEST(ActionScript, IsArmedAtTheLeadAndEndsTheActionFromItsEnd) {
  ScriptRig r;
  QvBattleOpsRecorder rec(0);
  r.OpenTech(4);
  r.FirstRel(0, 20, [] { return false; });
  EXPECT_EQ(r.c->scriptArmed, 0);
  EXPECT_EQ(r.c->actionSpan, 125);
  r.Run(21);  // the lead without an effect id
  EXPECT_EQ(r.c->scriptArmed, 1);
  EXPECT_EQ(r.c->actionHasScript, 1);
  // Arming replaces the opener's 125 with a span out of reach, so only the script's end can set
  // the closing frame.
  EXPECT_EQ(r.c->actionSpan, 0x7FFF);
  r.c->ascArmed = 1;  // as a script with running tracks leaves it
  // Runs well beyond the old span of 125 to show that it no longer closes the action.
  r.FirstRel(22, 300, [] { return false; });
  EXPECT_EQ(r.c->actionLive, 1);
  r.c->scriptEndRel = 301;  // the script's op 01
  r.Run(301);
  EXPECT_EQ(rec.Count(0x18, 0xFF), 1);
  // The end at 301 plus two frames gives 303, and the action-end sound is already out at 301.
  EXPECT_EQ(r.c->actionSpan, 303);  // an enemy target: two frames
  r.Run(302);
  EXPECT_EQ(r.c->aftermathDone, 0);
  // A nonzero byte put here makes it visible that the step at E + 1 clears it.
  r.rig.Set(0xA1A8, 9);
  r.Run(302);  // E + 1 again: the step repeats while no program runs
  EXPECT_EQ(r.rig.Get(0xA1A8), 0);
  r.Run(303);
  EXPECT_EQ(r.c->actionLive, 0);
  // The script ended the action: no second action-end sound at the close.
  EXPECT_EQ(rec.Count(0x18, 0xFF), 1);
  EXPECT_EQ(r.c->scriptArmed, 0);
  EXPECT_EQ(r.c->scriptEndRel, 0);
}

TEST(ActionScript, ARunningEffectProgramDelaysTheCloseFrameByFrame) {
  ScriptRig r;
  r.OpenTech(1);  // a party target: five frames
  r.FirstRel(0, 21, [] { return false; });
  r.c->ascArmed = 1;
  r.FirstRel(22, 50, [] { return false; });
  r.c->scriptEndRel = 50;
  r.Run(50);
  // 50 + 5 = 55, three frames more than for an enemy target.
  EXPECT_EQ(r.c->actionSpan, 55);
  r.rig.Set(0x5D9B, 1);
  r.rig.Set(0xA1A8, 9);
  // Ten frames, 51 to 60, run while the program is on. Each moves the close by one, from 55 to 65,
  // and the step that would clear 0xA1A8 waits as well.
  r.FirstRel(51, 60, [] { return false; });
  EXPECT_EQ(r.c->endWait, 10);
  EXPECT_EQ(r.c->actionSpan, 65);
  EXPECT_EQ(r.c->actionLive, 1);
  EXPECT_EQ(r.rig.Get(0xA1A8), 9);
  r.rig.Set(0x5D9B, 0);
  const int32_t closed = r.FirstRel(61, 100, [&] { return r.c->actionLive == 0; });
  // The frames already waited stay in the span, so the close is at 65 and not back at 55.
  EXPECT_EQ(closed, 65);
  EXPECT_EQ(r.rig.Get(0xA1A8), 0);
}

TEST(ActionScript, AftermathMarksTheFelledSeatsAndSetsTheirFallenPoses) {
  ScriptRig r;
  r.c->actor = 4;
  r.Open(4, 0, 300);
  r.c->actionScripted = 1;
  r.c->actionIsTech = 1;
  r.c->strikeDone = 1;
  // Taken as shown already, so the numbers' own moment plays no part here.
  r.c->damageShown = 1;
  // Seat 0 has 30 HP and the amount due is 30 too, which brings it exactly to 0 and fells it.
  QvBattleWr16(r.rig.w, QvBattleCmbOffset(0) + 3, 30);
  QvBattleWr16(r.rig.w, 0xAD9C, 30);
  QvBattleWr8(r.rig.w, 0xAD9E, 3);
  r.FirstRel(0, 21, [] { return false; });
  r.c->ascArmed = 1;
  r.FirstRel(22, 40, [] { return false; });
  r.c->scriptEndRel = 40;
  r.Run(40);
  EXPECT_EQ(r.c->actionSpan, 45);
  r.Run(41);
  r.Run(42);  // E + 2: the aftermath
  EXPECT_EQ(r.c->aftermathDone, 1);
  EXPECT_EQ(r.c->liveLatch, 1);
  EXPECT_EQ(r.rig.Get(0xA119), 1);
  EXPECT_EQ(r.rig.Get(0xA11A), 0);
  r.Run(43);  // E + 3: the fallen poses
  // The mark set at E + 2 lasts one frame: the pose step takes it back and leaves its own value at
  // 0xA118.
  EXPECT_EQ(r.rig.Get(0xA119), 0);
  EXPECT_EQ(r.rig.Get(0xA118), 2);
  r.Run(44);
  r.Run(45);
  EXPECT_EQ(r.c->actionLive, 0);
  EXPECT_EQ(r.c->aftermathDone, 0);
}

TEST(ActionScript, AScriptThatArmsNothingClosesTwoFramesOn) {
  for (int32_t span : {125, 0x7FFF}) {
    ScriptRig r;
    r.OpenTech(4);
    // Two different spans, one of them equal to the armed value, must give the same close at 22 +
    // 2 = 24.
    r.c->actionSpan = span;  // the opener's span does not matter once a script is armed
    r.FirstRel(0, 21, [] { return false; });
    EXPECT_EQ(r.c->actionSpan, 0x7FFF);
    r.Run(22);  // the script armed no track
    EXPECT_EQ(r.c->actionSpan, 24);
    r.Run(23);
    EXPECT_EQ(r.c->actionLive, 1);
    r.Run(24);
    EXPECT_EQ(r.c->actionLive, 0);
  }
}

TEST(ActionScript, AScriptWhoseTracksEndedWithoutItsEndClosesTwoFramesOn) {
  ScriptRig r;
  r.OpenTech(4);
  r.FirstRel(0, 21, [] { return false; });
  r.c->ascArmed = 1;
  r.FirstRel(22, 80, [] { return false; });
  EXPECT_EQ(r.c->actionSpan, 0x7FFF);
  r.c->ascArmed = 0;  // every track ended, no end op
  r.Run(81);
  // Counted from the frame on which the tracks are found ended: 81 + 2 = 83.
  EXPECT_EQ(r.c->actionSpan, 83);
  EXPECT_EQ(r.FirstRel(82, 90, [&] { return r.c->actionLive == 0; }), 83);
}

TEST(ActionScript, ScriptPaletteFlashFollowsTheFirstFlashingCombatant) {
  ScriptRig r;
  r.OpenTech(4);
  r.rig.Set(0x993C + 6, 8);
  r.rig.Set(0x993C + 9, 8);
  r.rig.Set(0x9888 + 6, 0x0B);
  r.Run(0);
  // One bit for each flashing combatant, here 0x40 and 0x200. The lowest one, 6, becomes the flash
  // target.
  EXPECT_EQ(r.c->scriptFlashMask, (1 << 6) | (1 << 9));
  EXPECT_EQ(r.c->flashTarget, 6);
  EXPECT_EQ(r.c->flashColour, 5);
  EXPECT_EQ(r.c->flashTimer, 1);
  r.rig.Set(0x993C + 6, 0);
  r.rig.Set(0x993C + 9, 0);
  r.Run(1);
  EXPECT_EQ(r.c->scriptFlashMask, 0);
  EXPECT_EQ(r.c->flashTarget, -1);
  EXPECT_EQ(r.c->flashTimer, 0);
}

TEST(ActionStaging, ASkippedFrameStillGetsItsStagingStep) {
  RunRig r;
  r.Open(0, 4, 300);
  r.c->stageStart = 7;  // left from an earlier action
  r.c->stageNext = 15;
  r.Run(0);
  // A stageStart other than the action's start makes the steps begin again at 0. The stale 15
  // would otherwise pass for steps already done.
  EXPECT_EQ(r.c->stageStart, kStart);
  EXPECT_EQ(r.c->stageNext, 1);
  r.Run(5);  // rel 1-4 skipped
  // Steps 1 to 5 are made up in this single run, so the next one due is 6.
  EXPECT_EQ(r.c->stageNext, 6);
  r.Run(21);
  EXPECT_EQ(r.c->stageNext, 22);
  r.Run(22);  // past the lead: no step
  EXPECT_EQ(r.c->stageNext, 22);
}

TEST(ActionTint, LeadTintComesTwentyFramesAndTheExtraBeforeTheLead) {
  QvTestRom rom = QvTestRomMake();
  // The record number 7 has to match the actionTechId that OpenTech sets.
  QvTestActionRomRecord(rom, kQvTestActionTech, 7, 4, 50);
  const uint8_t plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  QvTestActionRomTint(rom, plain, plain, 0x20);
  QvTestBattleRomInstall guard(rom);
  ScriptRig r;
  r.rig.Set(0x2A21, 1);  // 31 extra frames, lead 60
  r.OpenTech(4);
  const int32_t at = r.FirstRel(0, 70, [&] { return (r.rig.Get(0xCCE5) & 0x80) != 0; });
  // Lead 60 less 20 and less the 31 extra frames gives rel 9.
  EXPECT_EQ(at, 60 - 20 - 31);
  r.FirstRel(at + 1, 60, [&] { return r.c->scriptArmed != 0; });
  EXPECT_EQ(r.c->scriptArmed, 1);
  EXPECT_EQ(r.c->frame - kStart, 60);
}

TEST(ActionTrace, NamesTheWeaponSoundsAndTheActionEnd) {
  QvTestRom rom = QvTestRomMake();
  QvTestActionRomWeaponSfx(rom, 6, 0x31, 0x32);
  QvTestBattleRomInstall guard(rom);
  // Declared before the rig, so the variable is already set when the rig's constructor resets the
  // runner.
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  RunRig r;
  r.rig.Set(0x1C48, 6);
  r.rig.Set(0x1D0C, 0x70);
  r.Open(0, 4, 30);
  testing::internal::CaptureStderr();
  r.FirstRel(0, 30, [] { return false; });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("battlesfx f124 rel=24 op7C slot=0 wpn=06 id=31 pan=70\n"), std::string::npos) << err;
  EXPECT_NE(err.find("battlesfx f130 act-end id=FF (C1/40D3, no pan)\n"), std::string::npos) << err;
}

TEST(ActionTrace, ScriptFlashLinesFollowTheMaskAndTheScriptGoesOffWithTheAction) {
  QvTestEnv asc("QV_BATTLE_ASCTRACE", "1");
  RunRig r;
  r.Open(0, 4, 300);
  r.c->actionIsTech = 1;
  r.c->strikeDone = 1;
  testing::internal::CaptureStderr();
  r.Run(0);  // mask 0, as last printed: nothing
  r.rig.Set(0x993C + 4, 8);
  r.Run(1);
  r.Run(2);  // unchanged: nothing
  r.rig.Set(0x993C + 4, 0);
  r.Run(3);
  r.c->actionLive = 0;
  r.c->ascArmed = 1;
  r.Run(4);
  const std::string err = testing::internal::GetCapturedStderr();
  // Lines appear only when the mask changes: combatant 4 gives bit 0x010 at rel 1, rel 2 is
  // silent, and rel 3 reports it gone. At rel 4 the script left armed without an action is
  // switched off.
  EXPECT_EQ(err, "scriptflash f101 mask=010\nscriptflash f103 mask=000\nasc off f104 (no action live)\n");
}

TEST(ActionTrace, AnActionOnSeveralTargetsListsThemAtTheClose) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  RunRig r;
  r.Open(4, 0, 10);
  r.c->targetCount = 2;
  r.c->targets[1] = 2;
  r.c->targetDamage[0] = 12;
  r.c->targetDamage[1] = 7;
  QvBattleWr16(r.rig.w, QvBattleCmbOffset(2) + 3, 55);
  // The close applies the pending amounts to everyone: the standing have HP.
  QvBattleWr16(r.rig.w, QvBattleCmbOffset(2) + 5, 99);
  // Gives the three enemies 1 HP each so that they count as standing when the amounts are applied.
  for (int32_t c = 3; c < 6; c++) QvBattleWr16(r.rig.w, QvBattleCmbOffset(c) + 3, 1);
  r.rig.Set(0xAE92, 2);
  testing::internal::CaptureStdout();
  r.FirstRel(0, 10, [&] { return r.c->actionLive == 0; });
  const std::string out = testing::internal::GetCapturedStdout();
  // The HP printed is the word at + 3 of each target: 55 for combatant 2, 0 for combatant 0, which
  // was given none.
  EXPECT_EQ(out, "battle-multi f110 atk=4 group=02 n=2 [cmb0 dmg12 hp0] [cmb2 dmg7 hp55] af02=101112FF\n");
}

TEST(ActionIdle, WithoutAnActionTheNumbersStillAgeAndExpire) {
  RunRig r;
  const int32_t lifetime = QV_FX_LIFETIME;
  // A global shared with other tests, so it is put back at the end. The checks between are EXPECT,
  // which go on after a failure; an ASSERT would return early and leave the 3 behind.
  QV_FX_LIFETIME = 3;
  r.c->dmgSlots[2].active = 1;
  r.c->dmgSlots[2].age = 0;
  r.c->flashTimer = 2;
  r.c->flashTarget = 4;
  r.c->flashColour = 1;
  r.c->hurtPoseTimer = 1;
  r.c->hurtPoseTarget = 4;
  r.c->critFlash[0] = 1;
  // Script state left over with no action live. The first run has to drop it together with the
  // flash it was driving.
  r.c->ascArmed = 1;
  r.c->actionHasScript = 1;
  r.c->scriptFlashMask = 0x40;
  r.Run(1);
  EXPECT_EQ(r.c->dmgSlots[2].age, 1);
  EXPECT_EQ(r.c->dmgSlots[2].active, 1);
  EXPECT_EQ(r.c->hurtPoseTarget, -1);
  EXPECT_EQ(r.c->critFlash[0], 0);
  EXPECT_EQ(r.c->ascArmed, 0);
  EXPECT_EQ(r.c->actionHasScript, 0);
  EXPECT_EQ(r.c->flashTarget, -1);  // a script's flash goes with it
  EXPECT_EQ(r.c->scriptFlashMask, 0);
  r.Run(2);
  EXPECT_EQ(r.c->dmgSlots[2].active, 1);
  EXPECT_EQ(r.c->flashTimer, 0);
  r.Run(3);
  // The age reaches the lifetime of 3 on the third run, and the slot goes inactive on that same
  // frame.
  EXPECT_EQ(r.c->dmgSlots[2].active, 0);
  EXPECT_EQ(r.c->dmgSlots[2].age, 3);
  QV_FX_LIFETIME = lifetime;
}

TEST(ActionIdle, FlashTimerRunningOutClearsTheFlash) {
  RunRig r;
  r.c->flashTimer = 2;
  r.c->flashTarget = 4;
  r.c->flashColour = 1;
  r.Run(1);
  // The timer goes 2, 1, 0, and target and colour stay until it reaches 0. No script mask is set
  // here, so the flash is not dropped early as in the test above.
  EXPECT_EQ(r.c->flashTarget, 4);
  r.Run(2);
  EXPECT_EQ(r.c->flashTarget, -1);
  EXPECT_EQ(r.c->flashColour, -1);
}

// A closing party tech whose message is due keeps its targets for the hit
// reactions after the message.
TEST(ActionClose, ATechWithItsCommandMessageKeepsItsTargetsForIt) {
  ScriptRig r;
  r.OpenTech(3);
  r.c->targetCount = 2;
  r.c->targets[1] = 5;
  r.rig.Set(0xB3BF, 5);
  r.FirstRel(0, 21, [] { return false; });
  r.c->ascArmed = 1;
  r.FirstRel(22, 30, [] { return false; });
  r.c->scriptEndRel = 30;
  // An enemy target closes two frames after the end: 30 + 2 = 32.
  EXPECT_EQ(r.FirstRel(30, 40, [&] { return r.c->actionLive == 0; }), 32);
  // The close resets the action's own targets, so the message works from these copies.
  EXPECT_EQ(r.c->cmdMsgTargetCount, 2);
  EXPECT_EQ(r.c->cmdMsgTargets[0], 3);
  EXPECT_EQ(r.c->cmdMsgTargets[1], 5);
  EXPECT_EQ(r.c->cmdMsgStep, 0);
}

// Through the turn end: the close hands the turn back and the seat's gauge
// reloads from its base.
TEST(ActionClose, ThePartyAttacksCloseReloadsTheSeatsGauge) {
  RunRig r;
  r.rig.Set(0xB158 + 1, 40);    // seat 1's gauge base
  r.rig.Set(0xB03A + 1, 0x81);  // its gauge ran out
  r.rig.Set(0xAFAB + 1, 0);
  r.Open(1, 3, 60);
  EXPECT_EQ(r.FirstRel(0, 80, [&] { return r.c->actionLive == 0; }), 60);
  // The gauge goes from 0 to its base of 40, and the byte at 0xB03A + 1 loses its top bit: 0x81
  // becomes 1.
  EXPECT_EQ(r.rig.Get(0xAFAB + 1), 40);
  EXPECT_EQ(r.rig.Get(0xB03A + 1), 1);
}

}  // namespace
