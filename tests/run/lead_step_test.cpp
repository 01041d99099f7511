/*
 * Drives the lead's per-frame step and its idle counter from prepared states and checks what they
 * leave behind. The step tests build a rig with the lead on tile (3, 6), adjust the run, field
 * state or RAM, set the pad with rig.Pad and call QvRunLeadStep; results are read back from the
 * run, the object's position and RAM, and the engine's notes. Those notes belong to an engine
 * shared by the whole process, so the fixture resets around each test. The idle tests need no rig:
 * they call QvRunLeadIdle on a fresh run and mostly choose its generator seed, so the rolls are
 * known beforehand.
 */
#include "run/lead_step.h"

#include <gtest/gtest.h>

#include <iterator>

#include "field/field_state.h"
#include "field/pad_word.h"
#include "field/wram.h"
#include "run/text_box_host.h"
#include "support/lead_walk_rig.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

// ---- The direction table ----

struct DirCase {
  uint8_t bits;
  int32_t dx, dy;
};

// An opposed pair on one axis also stops the other axis. Bits 7 is Right, Left and Down together,
// and the table wants (0, 0) for it, not (0, 1); 11, 13 and 14 follow the same rule.
class PadDirection : public testing::TestWithParam<DirCase> {};

TEST_P(PadDirection, TheLowFourBitsOfF9GiveTheWalksSigns) {
  const DirCase c = GetParam();
  // 7 is no possible sign, so a case that expects 0 passes only if the function really writes both
  // outputs, even when there is no direction.
  int32_t dx = 7, dy = 7;
  QvRunPadDirection(c.bits, &dx, &dy);
  EXPECT_EQ(dx, c.dx);
  EXPECT_EQ(dy, c.dy);
  // The high bits of the byte are the game's other buttons: they change nothing.
  QvRunPadDirection(uint8_t(c.bits | 0xF0), &dx, &dy);
  EXPECT_EQ(dx, c.dx);
  EXPECT_EQ(dy, c.dy);
}

// Bit 0 Right, 1 Left, 2 Down, 3 Up; opposite directions together walk nowhere.
INSTANTIATE_TEST_SUITE_P(AllSixteen, PadDirection,
                         testing::Values(DirCase{0, 0, 0}, DirCase{1, 1, 0}, DirCase{2, -1, 0}, DirCase{3, 0, 0},
                                         DirCase{4, 0, 1}, DirCase{5, 1, 1}, DirCase{6, -1, 1}, DirCase{7, 0, 0},
                                         DirCase{8, 0, -1}, DirCase{9, 1, -1}, DirCase{10, -1, -1},
                                         DirCase{11, 0, 0}, DirCase{12, 0, 0}, DirCase{13, 0, 0},
                                         DirCase{14, 0, 0}, DirCase{15, 0, 0}));

// ---- The walk ----

class LeadStep : public testing::Test {
 protected:
  // Reset on both sides: a test must neither start from an earlier test's notes nor leave its own
  // to the next one.
  void SetUp() override { QvTestLeadWalkReset(); }
  void TearDown() override { QvTestLeadWalkReset(); }
};

// $FD has every bit but bit 1 set and must still read as no run, which rules out a test for any
// nonzero byte.
TEST_F(LeadStep, TheRunFlagIsBitOneOfF8) {
  struct {
    uint8_t f8;
    int32_t run;
  } cases[] = {{0x00, 0}, {0x02, 1}, {0x01, 0}, {0xFD, 0}, {0xFF, 1}};
  for (const auto& c : cases) {
    // A new rig for each case keeps the run flag of the case before from standing in for this
    // one's.
    QvTestLeadWalkRig rig(3, 6);
    rig.Pad(kQvWalkRight, c.f8);
    QvRunLeadStep(rig.run.get(), &rig.loop);
    EXPECT_EQ(rig.run->lead.padRun, c.run) << "f8=" << int(c.f8);
    EXPECT_EQ(rig.run->lead.walkRun, c.run) << "f8=" << int(c.f8);
  }
}

TEST_F(LeadStep, APadWalkMovesTheLeadAndPlacesItsObject) {
  QvTestLeadWalkRig rig(3, 6);
  QvFieldState* s = rig.State();
  const double x0 = rig.run->leadX, y0 = rig.run->leadY;
  rig.Pad(kQvWalkRight);
  QvRunLeadStep(rig.run.get(), &rig.loop);
  const QvRunLeadState& l = rig.run->lead;
  EXPECT_EQ(l.walkDx, 1);
  EXPECT_EQ(l.walkDy, 0);
  EXPECT_EQ(l.stepResult, 1);
  EXPECT_GT(rig.run->leadX, x0);
  // Exact equality is meant: with a vertical sign of 0 the walk may not touch Y at all, not even
  // by a rounding error.
  EXPECT_EQ(rig.run->leadY, y0);
  EXPECT_EQ(l.beforeX, x0);
  // The object stands where the lead does, and the walk's bytes reached the field.
  EXPECT_EQ(s->posX[0], rig.run->leadX);
  EXPECT_EQ(s->posY[0], rig.run->leadY);
  EXPECT_EQ(QvWramRead8(QvFieldLeadStepImage(), 0x7E1D32), rig.Ram(0x7E1D32));
  // Without this the comparison above would also pass on two zero bytes, that is, on a walk that
  // wrote nothing.
  EXPECT_NE(rig.Ram(0x7E1D32), 0);
  // The placement the tick applies is the old position, the ordinary kind.
  const QvFieldLeadNotes& n = QvFieldEngineGet()->notes;
  EXPECT_EQ(n.placePending, 1);
  EXPECT_EQ(n.placeAlways, 0);
  EXPECT_EQ(n.placeX, x0);
  EXPECT_EQ(n.walkNoted, 1);
}

// Cancelled directions must count as no step at all, so stepResult is 0 as well as the position
// unchanged.
TEST_F(LeadStep, UpAndDownTogetherLeaveTheLeadWhereItIs) {
  QvTestLeadWalkRig rig(3, 6);
  const double x0 = rig.run->leadX, y0 = rig.run->leadY;
  rig.Pad(kQvWalkUp | kQvWalkDown);
  QvRunLeadStep(rig.run.get(), &rig.loop);
  EXPECT_EQ(rig.run->leadX, x0);
  EXPECT_EQ(rig.run->leadY, y0);
  EXPECT_EQ(rig.run->lead.stepResult, 0);
  // The same rig walks on to show that the cancelled frame left nothing that blocks the next. Y
  // grows downward, so Up makes leadY smaller.
  rig.Pad(kQvWalkUp | kQvWalkRight);
  QvRunLeadStep(rig.run.get(), &rig.loop);
  EXPECT_GT(rig.run->leadX, x0);
  EXPECT_LT(rig.run->leadY, y0);
}

TEST_F(LeadStep, ABusyLeadWalksOnCopiesAndNotesTheMove) {
  QvTestLeadWalkRig rig(3, 6);
  QvFieldState* s = rig.State();
  // An ip of 0 counts as running code here, so together with level 1 it makes the lead busy.
  s->vm[0].ip = 0;  // the player object runs one of its functions
  s->vm[0].level = 1;
  const double x0 = rig.run->leadX;
  rig.Pad(kQvWalkRight);
  QvRunLeadStep(rig.run.get(), &rig.loop);
  EXPECT_EQ(rig.run->lead.leadBusy, 1);
  EXPECT_EQ(rig.run->lead.leadHeld, 1);
  EXPECT_EQ(rig.run->leadX, x0);  // the engine moves it, a tick later
  const QvFieldLeadNotes& n = QvFieldEngineGet()->notes;
  EXPECT_EQ(n.moveNoted, 1);
  // The copy has walked even though the lead has not: the noted X is past x0 while leadX still
  // equals it. No placement may be pending beside it, or the tick would have two answers for one
  // frame.
  EXPECT_GT(n.moveX, x0);
  EXPECT_EQ(n.placePending, 0);
}

static int GameOver(void*, const QvRun*) { return 1; }

// Which of the walks the frame took, told by its traces: the pad walk moves
// the lead and leaves an ordinary placement, the busy walk moves a copy and
// notes the move, the scripted walk takes the lead from its object words.
enum class Walked { kNone, kPad, kBusy, kScripted };

// Each setter changes a free-walking rig in one respect or a few, and Right is pressed in every
// case, so a result of kNone comes from the conditions and not from a missing direction.
TEST_F(LeadStep, EachKindOfStepRunsOnlyUnderItsConditions) {
  struct {
    const char* what;
    // A plain function pointer is enough because the setters capture nothing; all they change is
    // reached through the rig or through global calls.
    void (*set)(QvTestLeadWalkRig&);
    Walked walked;
  } cases[] = {
      {"free", [](QvTestLeadWalkRig&) {}, Walked::kPad},
      {"choice box", [](QvTestLeadWalkRig& r) { r.run->textBox.open = r.run->textBox.choice = 1; }, Walked::kNone},
      {"plain box", [](QvTestLeadWalkRig& r) { r.run->textBox.open = 1; }, Walked::kPad},
      {"game over",
       [](QvTestLeadWalkRig&) {
         const QvRunTextBoxHooks h{nullptr, GameOver};
         QvRunTextBoxHooksSet(&h);
       },
       Walked::kNone},
      {"lead input withdrawn", [](QvTestLeadWalkRig& r) { r.run->lead.leadInputAllowed = 0; }, Walked::kNone},
      {"withdrawn, keeps moving",
       [](QvTestLeadWalkRig& r) {
         // Withdrawn input alone stops the walk, as the case above shows. With keepMoving the lead
         // still walks, but by way of the noted move, not directly.
         r.run->lead.leadInputAllowed = 0;
         r.run->lead.keepMoving = 1;
       },
       Walked::kBusy},
      {"busy", [](QvTestLeadWalkRig& r) { r.State()->vm[0].ip = 0, r.State()->vm[0].level = 1; }, Walked::kBusy},
      {"busy, menu fade hold",
       [](QvTestLeadWalkRig& r) {
         // The same busy state as in the case before, so the fade hold alone accounts for the
         // missing move.
         r.State()->vm[0].ip = 0, r.State()->vm[0].level = 1;
         r.loop.menuFadeHold = 1;
       },
       Walked::kNone},
      {"scripted", [](QvTestLeadWalkRig& r) { r.State()->controlFlag = 0, r.Poke(0x7E0120, 1); }, Walked::kScripted},
      {"scripted, lead input withdrawn",
       [](QvTestLeadWalkRig& r) {
         // These two settings are what makes a scripted walk. The cases here add one obstacle
         // each, and the lead must then stay at x0 although its object words hold another
         // position.
         r.State()->controlFlag = 0, r.Poke(0x7E0120, 1);
         r.run->lead.leadInputAllowed = 0;
       },
       Walked::kNone},
      {"scripted, choice box",
       [](QvTestLeadWalkRig& r) {
         r.State()->controlFlag = 0, r.Poke(0x7E0120, 1);
         r.run->textBox.open = r.run->textBox.choice = 1;
       },
       Walked::kNone},
  };
  for (const auto& c : cases) {
    QvTestLeadWalkReset();
    QvTestLeadWalkRig rig(3, 6);
    // Object words count sixteenths of a pixel: $0A80 is 2688, and 2688 / 16 = 168; $0680 is 1664,
    // and 1664 / 16 = 104. They are set in every case, so a walk that wrongly reads them is
    // caught.
    QvWramWrite16(rig.State()->wram, 0x7E1800, 0x0A80);  // (168, 104) pixels
    QvWramWrite16(rig.State()->wram, 0x7E1880, 0x0680);
    const double x0 = rig.run->leadX;
    c.set(rig);
    rig.Pad(kQvWalkRight);
    QvRunLeadStep(rig.run.get(), &rig.loop);
    const QvFieldLeadNotes& n = QvFieldEngineGet()->notes;
    // The scripted test has to come first. The lead starts at X 56, so 168 is also greater than x0
    // and could pass for a pad walk if a placement were pending.
    const Walked walked = rig.run->leadX == 168.0                 ? Walked::kScripted
                          : rig.run->leadX > x0 && n.placePending ? Walked::kPad
                          : rig.run->leadX == x0 && n.moveNoted   ? Walked::kBusy
                                                                  : Walked::kNone;
    EXPECT_EQ(int(walked), int(c.walked)) << c.what;
    // kNone is also what falls through when no trace fits, for instance a lead that moved without
    // leaving a placement. This check tells a real standstill from that.
    if (c.walked == Walked::kNone) {
      EXPECT_EQ(rig.run->leadX, x0) << c.what;
    }
    if (c.walked == Walked::kBusy) {
      EXPECT_GT(n.moveX, x0) << c.what;
    }
  }
  // The hooks are set without naming a run or rig, so the game-over answer is taken out by hand
  // before other tests walk.
  QvRunTextBoxHooksSet(nullptr);
}

// A start position of -1 means none is given. With -1 the new placement brings the lead to (168,
// 104); with 3 the placement is passed over and the run keeps its own position.
TEST_F(LeadStep, AScriptPlacementIsTakenFromTheObjectWordsUnlessAStartPositionIsGiven) {
  for (int32_t at : {-1, 3}) {
    QvTestLeadWalkReset();
    QvTestLeadWalkRig rig(3, 6);
    rig.run->cl.startX = rig.run->cl.startY = at;
    QvWramWrite16(rig.State()->wram, 0x7E1800, 0x0A80);  // (168, 104) pixels
    QvWramWrite16(rig.State()->wram, 0x7E1880, 0x0680);
    const double x0 = rig.run->leadX, y0 = rig.run->leadY;
    // Unchanged count: the run's own position stands.
    QvRunLeadStep(rig.run.get(), &rig.loop);
    EXPECT_EQ(rig.run->leadX, x0) << at;
    // The step notices a placement by the count differing from the one it saw last, so the first
    // step above is needed to settle that count.
    QvFieldEngineGet()->notes.placements++;
    QvRunLeadStep(rig.run.get(), &rig.loop);
    EXPECT_EQ(rig.run->leadX, at < 0 ? 168.0 : x0) << at;
    EXPECT_EQ(rig.run->leadY, at < 0 ? 104.0 : y0) << at;
  }
}

// Right is held at all four stages. At 0 and 2 the world test overrides it with Down, giving (0,
// 1); at 1 and 3 the pad's (1, 0) comes through.
TEST_F(LeadStep, TheWorldTestWalksDownAtStagesZeroAndTwo) {
  for (int32_t stage : {0, 1, 2, 3}) {
    QvTestLeadWalkReset();
    QvTestLeadWalkRig rig(3, 6);
    rig.run->cl.worldTest = 1;
    rig.run->trans.worldTestStage = stage;
    rig.Pad(kQvWalkRight);
    QvRunLeadStep(rig.run.get(), &rig.loop);
    const bool down = stage == 0 || stage == 2;
    EXPECT_EQ(rig.run->lead.walkDx, down ? 0 : 1) << stage;
    EXPECT_EQ(rig.run->lead.walkDy, down ? 1 : 0) << stage;
  }
}

TEST_F(LeadStep, AScriptedWalkTakesTheLeadFromItsObjectWordsOnlyWhileF120IsSet) {
  for (uint8_t f120 : {uint8_t(0), uint8_t(1)}) {
    QvTestLeadWalkRig rig(3, 6);
    QvFieldState* s = rig.State();
    s->controlFlag = 0;
    // The control flag is 0 in both rounds, so this byte alone decides whether the object words
    // are taken. With 0 the lead neither follows them nor obeys the pad.
    rig.Poke(0x7E0120, f120);
    QvWramWrite16(s->wram, 0x7E1800, 0x0A80);  // (168, 104) pixels
    QvWramWrite16(s->wram, 0x7E1880, 0x0680);
    const double x0 = rig.run->leadX;
    rig.Pad(kQvWalkRight);
    QvRunLeadStep(rig.run.get(), &rig.loop);
    EXPECT_EQ(rig.run->lead.padDx, 0) << "no pad direction while the script has the lead";
    if (f120) {
      EXPECT_EQ(rig.run->leadX, 168.0);
      EXPECT_EQ(rig.run->leadY, 104.0);
    } else {
      EXPECT_EQ(rig.run->leadX, x0);
    }
  }
}

TEST_F(LeadStep, WithoutARomTheFacingHoldsAndTheNoteIsSaidOnce) {
  QvTestNotes notes;
  QvTestLeadWalkRig rig(3, 6);
  // Comes after the rig is built, because the rig carries a ROM image of its own.
  QvFieldRomSet(nullptr, 0);
  rig.run->leadStepFacing = 2;
  // The object starts with a facing other than the held one, so reading 2 afterwards proves that
  // the step wrote it.
  rig.Poke(0x7E1600, 1);
  for (uint8_t bits : {kQvWalkRight, kQvWalkDown, kQvWalkLeft}) {
    rig.Pad(bits);
    QvRunLeadStep(rig.run.get(), &rig.loop);
    EXPECT_EQ(rig.run->leadStepFacing, 2);
    EXPECT_EQ(rig.Ram(0x7E1600), 2);  // the object is turned to the held facing
  }
  // Three steps have run without a ROM by now, and the whole note must still be there just once.
  EXPECT_EQ(notes.Count("[lead] no ROM image: C0/9E84's facing arm cannot run -- the lead's facing will hold\n"), 1);
  // A new run says it again.
  rig.run->lead.noRomSaid = 0;
  QvRunLeadStep(rig.run.get(), &rig.loop);
  EXPECT_EQ(notes.Count("[lead] no ROM image: "), 2);
}

// C0/9F6F's arm table at C0/9FF7: every direction class takes a one-facing
// arm that faces `facing` and goes on to C0/A171 (animation 1, $0158 = 0).
static void PutFacingArm(QvTestRom& rom, uint8_t facing) {
  // Offsets are bank C0 addresses with the bank left off. The loop fills $80 bytes, 64 two-byte
  // entries, so whichever class the walk picks leads to the same arm.
  for (int32_t c = 0; c < 0x80; c += 2) QvTestRomPut16(rom, 0x9FF7 + c, 0xA079);
  QvTestRomPut8(rom, 0xA079 + 3, facing);
  // The operand is relative to the byte after it. It sits at $A079 + 8 and is two bytes long, so
  // the base is $A083, and $A171 - $A083 = $EE.
  QvTestRomPut16(rom, 0xA079 + 8, uint16_t(0xA171 - (0xA079 + 10)));
}

TEST_F(LeadStep, WithARomTheFacingIsTheArmsAndAPlayerControlOpKeepsItsAnimationBytes) {
  struct {
    const char* what;
    int32_t waiting;  // the lead waits at a player-control op
  } cases[] = {{"walking", 0}, {"at a player-control op", 1}};
  // The bytes that a waiting lead must keep. Among them are those the arm would otherwise write:
  // $7E1680 for the animation and $7E0158.
  const uint32_t kept[] = {0x7E1680, 0x7E1681, 0x7E1601, 0x7E0158, 0x7E0159, 0x7E01F8, 0x7E011F, 0x7E0162};
  for (const auto& c : cases) {
    QvTestLeadWalkReset();
    QvTestLeadWalkRig rig(3, 6);
    PutFacingArm(rig.walk.world->rom, 3);
    rig.State()->pcWait[0] = c.waiting;
    // Each byte gets its own value, $40 to $47, so that one overwritten or swapped with a
    // neighbour shows up.
    for (size_t k = 0; k < std::size(kept); k++) rig.Poke(kept[k], uint8_t(0x40 + k));
    // Has to follow the loop, which has just put $46 here; the check below makes the matching
    // exception for this address.
    rig.Poke(0x7E011F, 1);  // the control flag's mirror
    rig.Poke(0x7E1600, 1);
    rig.Pad(kQvWalkRight);
    QvRunLeadStep(rig.run.get(), &rig.loop);
    // The facing is turned in both cases. Waiting at the op protects the animation bytes, not the
    // direction.
    EXPECT_EQ(rig.run->leadStepFacing, 3) << c.what;
    EXPECT_EQ(rig.Ram(0x7E1600), 3) << c.what;
    const QvFieldLeadNotes& n = QvFieldEngineGet()->notes;
    if (c.waiting) {
      for (size_t k = 0; k < std::size(kept); k++)
        EXPECT_EQ(rig.Ram(kept[k]), kept[k] == 0x7E011F ? 1 : 0x40 + k) << c.what << " " << std::hex << kept[k];
      EXPECT_EQ(n.holdNoted, 1) << c.what;
    } else {
      EXPECT_EQ(rig.Ram(0x7E1680), 1) << c.what;  // the arm's animation
      EXPECT_EQ(rig.Ram(0x7E0158), 0) << c.what;
      EXPECT_EQ(rig.Ram(0x7E0159), 0) << c.what;
      EXPECT_EQ(n.holdNoted, 0) << c.what;
      EXPECT_EQ(n.walkNoted, 1) << c.what;
    }
  }
}

// The limit is exclusive: $10000 bytes, exactly 64 KB, is treated as no ROM and holds the facing,
// while one byte more lets the arm run.
TEST_F(LeadStep, TheFacingArmNeedsARomOfMoreThan64KB) {
  for (int32_t len : {0x10000, 0x10001}) {
    QvTestLeadWalkReset();
    QvTestNotes notes;
    QvTestLeadWalkRig rig(3, 6);
    PutFacingArm(rig.walk.world->rom, 3);
    // The image is the same both times and holds the arm; only the length given differs, so the
    // length alone decides.
    QvFieldRomSet(rig.walk.world->rom.data(), len);
    rig.run->leadStepFacing = 2;
    rig.Pad(kQvWalkRight);
    QvRunLeadStep(rig.run.get(), &rig.loop);
    const bool runs = len > 0x10000;
    EXPECT_EQ(rig.run->leadStepFacing, runs ? 3 : 2) << len;
    EXPECT_EQ(notes.Count("[lead] no ROM image: "), runs ? 0 : 1) << len;
    // Gives the full length back before this round's rig goes away.
    QvFieldRomSet(rig.walk.world->rom.data(), int32_t(rig.walk.world->rom.size()));
  }
}

TEST_F(LeadStep, NoCommittedStepClearsTheTouchTarget) {
  QvTestLeadWalkRig rig(3, 6);
  QvFieldState* s = rig.State();
  // Starts at 0, which is not the cleared value, so the -1 below must have been written by the
  // step.
  s->touchTarget = 0;
  rig.Pad(0);
  QvRunLeadStep(rig.run.get(), &rig.loop);
  EXPECT_EQ(s->touchTarget, -1);
}

TEST_F(LeadStep, TheLocalTraceShowsTheStoryByteAndTheLeadsTile) {
  QvTestEnv env("QV_LOCALDBG", "1");
  QvTestNotes notes;
  QvTestLeadWalkRig rig(3, 6);
  // Frame 7 and the byte $5A are picked to be recognised in the expected line, as f7 and 5A.
  rig.run->frame = 7;
  rig.Poke(0x7F020C, 0x5A);
  QvWramWrite8(rig.State()->wram, 0x7E0F00, 1);
  QvRunLeadStep(rig.run.get(), &rig.loop);
  EXPECT_EQ(notes.Count("[local] f7    $7F020C=5A leadTile=03\n"), 1) << notes.text;
}

TEST_F(LeadStep, TheDriveTraceSpeaksWhenTheGateChangesOrADirectionIsRead) {
  QvTestEnv env("QV_DRIVEDBG", "1");
  QvRunLeadStepTestReset();
  QvTestNotes notes;
  QvTestLeadWalkRig rig(3, 6);
  rig.run->frame = 5;
  rig.Pad(kQvWalkRight);
  QvRunLeadStep(rig.run.get(), &rig.loop);
  // The rig's tile (3, 6) appears as pixel position (56, 112), and Right, ask=(1,0), makes (4, 6)
  // the tile tested for the step.
  const std::string walked =
      "drivedbg f5 gate=1 ask=(1,0) pObj=0 pos=(56,112) z=1 | battlePhase=0 ctlLocked=0 explore=1 leadBusy=0 tb=0 "
      "choice=0 name=-1 atb=0 over=0 | coll shp=1 cw=32 ch=14\n"
      "drivedbg      foot(3,6) shp=00 zb=09 -> step(4,6) shp=00 zb=09 mv=01 walkable=1\n";
  EXPECT_EQ(notes.Count(walked), 1) << notes.text;
  // The same gate without a direction says nothing; a held lead does.
  rig.Pad(0);
  rig.run->frame = 6;
  QvRunLeadStep(rig.run.get(), &rig.loop);
  EXPECT_EQ(notes.Count("drivedbg f6"), 0);
  // Locks control, which turns the gate from 1 to 0. That change is enough for a line although no
  // direction is asked.
  rig.State()->controlFlag = 0;
  rig.run->frame = 7;
  QvRunLeadStep(rig.run.get(), &rig.loop);
  EXPECT_EQ(notes.Count("drivedbg f7 gate=0 ask=(0,0) "), 1) << notes.text;
  // Counted over all the text so far: the first line said ctlLocked=0, so only the line for frame
  // 7 may match.
  EXPECT_EQ(notes.Count("ctlLocked=1"), 1);
}

// ---- The idle counter ----

// The generator state that the next advance turns into `next`.
static uint32_t SeedBefore(uint32_t next) {
  const uint32_t a = 1103515245u;
  // Inverts the multiplier modulo 2^32, which works because it is odd. An odd number is its own
  // inverse in the low 3 bits, and each pass doubles the correct bits: 6, 12, 24, 48. Five passes
  // are therefore more than enough for 32.
  uint32_t inv = a;
  for (int k = 0; k < 5; k++) inv *= 2u - a * inv;
  return (next - 12345u) * inv;
}

TEST(LeadIdle, ThePoseIsRolledFirstAt767ThenEvery128Frames) {
  std::unique_ptr<QvRun> run(new QvRun{});
  QvFrameLoop loop{};
  // Bits 16-23 of the generator: 3 rolls the pose, $FF does not.
  auto frame = [&](uint32_t bits) {
    // Seeding anew each frame fixes what a roll would give on any frame, so the frame on which the
    // pose changes shows when a roll took place.
    run->idleSeed = SeedBefore(bits << 16);
    QvRunLeadIdle(run.get(), &loop);
    return run->lead.idlePose;
  };
  int firstSet = -1;
  for (int f = 1; f <= 767 && firstSet < 0; f++)
    if (frame(3)) firstSet = f;
  // Rolls fall where the low seven bits are all ones: 767 = 6 * 128 - 1, then 895, 1023 and 1151.
  // Earlier such counts, from 127 to 639, must not roll, or the loop would have stopped sooner.
  EXPECT_EQ(firstSet, 767);
  EXPECT_EQ(run->lead.idleCounter, 767);
  EXPECT_EQ(run->hostIdle, 1);
  // A high roll at 895 clears it; nothing between changes it.
  int changedAt = -1;
  for (int f = 768; f <= 1000 && changedAt < 0; f++)
    if (!frame(0xFF)) changedAt = f;
  EXPECT_EQ(changedAt, 895);
  int setAgain = -1;
  // 7 is the largest value that still sets the pose; the 8 used further down is the smallest that
  // clears it.
  for (int f = 896; f <= 1100 && setAgain < 0; f++)
    if (frame(7)) setAgain = f;
  EXPECT_EQ(setAgain, 1023);
  // Bits of 8 are not below 8.
  for (int f = 1024; f <= 1151; f++) frame(8);
  EXPECT_EQ(run->lead.idlePose, 0);
}

// At its cap the counter's low seven bits stay ones: rolling there would
// flicker the pose every frame instead of every 128.
TEST(LeadIdle, ACappedCounterKeepsItsLastRoll) {
  std::unique_ptr<QvRun> run(new QvRun{});
  QvFrameLoop loop{};
  run->lead.idleCounter = 32766;
  run->idleSeed = SeedBefore(3u << 16);
  QvRunLeadIdle(run.get(), &loop);
  EXPECT_EQ(run->lead.idleCounter, 32767);
  EXPECT_EQ(run->lead.idlePose, 1);  // reaching 32767 is a roll like any other
  // Even frames offer a 3 and odd ones $FF, so a roll at the cap would clear the pose by the
  // second pass.
  for (int f = 0; f < 300; f++) {
    run->idleSeed = SeedBefore((f & 1 ? 0xFFu : 3u) << 16);
    QvRunLeadIdle(run.get(), &loop);
    ASSERT_EQ(run->lead.idlePose, 1) << f;
  }
  // The opposite direction: the pose is cleared by hand and every seed would set it, so it stays 0
  // only if no roll happens.
  run->lead.idlePose = 0;
  for (int f = 0; f < 300; f++) {
    run->idleSeed = SeedBefore(3u << 16);
    QvRunLeadIdle(run.get(), &loop);
    ASSERT_EQ(run->lead.idlePose, 0) << f;
  }
  EXPECT_EQ(run->lead.idleCounter, 32767);
}

TEST(LeadIdle, TheCounterStopsAt32767AndWalkingOrATransitionResetsIt) {
  std::unique_ptr<QvRun> run(new QvRun{});
  QvFrameLoop loop{};
  run->lead.idleCounter = 32766;
  QvRunLeadIdle(run.get(), &loop);
  QvRunLeadIdle(run.get(), &loop);
  EXPECT_EQ(run->lead.idleCounter, 32767);
  // Two calls from a seed of 0 give 12345 and then 12345 * 1103515245 + 12345. The generator thus
  // advances on every call, including the second one, where the capped counter no longer rolls.
  const uint32_t seed = run->idleSeed;
  EXPECT_EQ(seed, (12345u * 1103515245u + 12345u));
  struct {
    const char* what;
    void (*set)(QvRun*, QvFrameLoop*);
  } resets[] = {
      {"walking", [](QvRun* r, QvFrameLoop*) { r->lead.walkDy = -1; }},
      {"transition", [](QvRun* r, QvFrameLoop*) { r->transition = 2; }},
      {"battle", [](QvRun*, QvFrameLoop* l) { l->battle = 1; }},
      {"held", [](QvRun* r, QvFrameLoop*) { r->lead.leadHeld = 1; }},
      {"box", [](QvRun* r, QvFrameLoop*) { r->textBox.open = 1; }},
  };
  for (const auto& c : resets) {
    std::unique_ptr<QvRun> r(new QvRun{});
    QvFrameLoop l{};
    // 900 is past the first roll and the next count, 901, is no roll frame, so a cleared pose can
    // only come from the reset.
    r->lead.idleCounter = 900;
    r->lead.idlePose = 1;
    c.set(r.get(), &l);
    QvRunLeadIdle(r.get(), &l);
    EXPECT_EQ(r->lead.idleCounter, 0) << c.what;
    EXPECT_EQ(r->lead.idlePose, 0) << c.what;
  }
}

// What the sprite drawing reads of the lead's walk: walking while the walk
// had a direction, running only while walking with the run flag.
TEST(LeadIdle, TheHostWalkingAndRunningFlagsFollowTheWalksDirectionAndRunFlag) {
  struct {
    int32_t dx, dy, run;
    int32_t walking, running;
  } cases[] = {
      {0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {1, 0, 0, 1, 0}, {0, -1, 1, 1, 1}, {-1, 1, 1, 1, 1},
  };
  // The case (-1, 1) guards against adding the signs, which would give 0 and look like standing.
  // The case (0, 0) with the run flag shows that the flag alone is not running.
  for (const auto& c : cases) {
    std::unique_ptr<QvRun> run(new QvRun{});
    QvFrameLoop loop{};
    run->hostWalking = run->hostRunning = 7;  // last frame's values go
    run->lead.walkDx = c.dx;
    run->lead.walkDy = c.dy;
    run->lead.walkRun = c.run;
    QvRunLeadIdle(run.get(), &loop);
    EXPECT_EQ(run->hostWalking, c.walking) << c.dx << "," << c.dy << " run " << c.run;
    EXPECT_EQ(run->hostRunning, c.running) << c.dx << "," << c.dy << " run " << c.run;
    EXPECT_EQ(run->hostIdle, 0);
  }
}

}  // namespace
