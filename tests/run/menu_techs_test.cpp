// The tech screen after its member choice: the list's moves and A's
// refusals, the target cursor, the 10-frame cast countdown, the heal
// count-up over the ROM table and the MP spent only after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/rom_image.h"
#include "field/party_routines.h"
#include "field/wram.h"
#include "run/menu_shell.h"
#include "tests/support/menu_rig.h"
#include "tests/support/tech_menu_fake.h"

using Sounds = std::vector<std::string>;

namespace {

// Byte offset in the ROM image at which the tests install the count-up table. Index 0 begins the
// HP part and index 42 the MP part, which is why the MP-only test installs its bytes at this
// offset plus 42.
constexpr int32_t kCountTable = 0x3FCEBB;
constexpr int32_t kCaster = 2;

// Member 2's list is open on tab 0 (sub-state 1), from list position 0 of
// three listed members.
struct TechRig {
  // The rig has to be declared before w and m: members are initialised in declaration order, and
  // both of them reach into it.
  QvTestMenuRig rig;
  QvTestTechMenuFake fake;
  QvWram* w;
  QvMenuShellState& m;

  TechRig() : w(rig.w), m(rig.run->menu) {
    fake.Install();
    rig.Party({0, 1, kCaster});
    m.screen = kQvScreenTechs;
    m.subState = 1;
    m.chosenMember = kCaster;
    m.techTab = 0;
    m.scrollBar = 1;
    // 0x7E0073 holds the number of listed members and 0x7E0071 the list position. A is refused
    // once the position is not below the number, so 3 of 3 is already too far.
    QvWramWrite8(w, 0x7E0073, 3);
    QvWramWrite8(w, 0x7E0071, 0);
    QvWramWrite8(w, QvCharRecordAddr(kCaster) + 0x07, 5);     // MP
    // The value comes back in decimal as acc=156 in the mpCost call, which shows that the
    // accessory byte is handed on.
    QvWramWrite8(w, QvCharRecordAddr(kCaster) + 0x2A, 0x9C);  // accessory
    // Opening the target choice copies this byte to 0x7E0DBF. A refused A leaves 0 there.
    QvWramWrite8(w, QvCharRecordAddr(kCaster) + 0x39, 0x21);
  }
  // Runs one frame of the tech step with the pad given and returns the sounds it asked for; an
  // empty result means a frame without sound requests.
  Sounds Press(uint16_t pad) { return QvTestMenuPress(rig, QvMenuTechStep, pad); }
  uint8_t At(uint32_t addr) const { return QvWramRead8(w, addr); }
  // Opens the target choice on the row's tech and runs its set-up frame.
  void OpenTarget() {
    // A failed ASSERT leaves only this helper, not the test that called it. Clearing the call log
    // at the end lets later checks count from the first choosing frame.
    ASSERT_EQ(Press(kQvPadA), Sounds{"tech-target-open 18:00 posted"});
    ASSERT_EQ(m.subState, 2);
    ASSERT_TRUE(Press(0).empty());
    fake.calls.clear();
  }
};

// Ids run on from 0x40, so the tech under the cursor is 0x40 + first + row, and the fakes' call
// lines show it in decimal: row 1 of an unscrolled list is t=65.
std::vector<int32_t> Ids(int n) {
  std::vector<int32_t> ids;
  for (int i = 0; i < n; i++) ids.push_back(0x40 + i);
  return ids;
}

// The row counts within the window of eight and first is the list index shown at its top, so the
// chosen entry is their sum.
struct RowCase {
  int n;
  int32_t row, first;
  uint16_t pad;
  int32_t rowAfter, firstAfter;
  const char* sound;
};

}  // namespace

TEST(TechList, RowMovesWrapUpToEightAndScrollAtTheEdgeBeyond) {
  const RowCase cases[] = {
      // The list fits the window: it wraps.
      {5, 4, 0, kQvPadDown, 0, 0, "tech-row 18:00 posted"},
      {5, 0, 0, kQvPadUp, 4, 0, "tech-row 18:00 posted"},
      {8, 7, 0, kQvPadDown, 0, 0, "tech-row 18:00 posted"},
      {8, 0, 0, kQvPadUp, 7, 0, "tech-row 18:00 posted"},
      {1, 0, 0, kQvPadDown, 0, 0, "tech-row-edge silent"},
      // Longer lists move the first row at the window's edge and stop at the ends.
      {12, 7, 0, kQvPadDown, 7, 1, "tech-row 18:00 posted"},
      {12, 7, 4, kQvPadDown, 7, 4, "tech-row-edge silent"},
      {12, 0, 0, kQvPadUp, 0, 0, "tech-row-edge silent"},
      {12, 0, 3, kQvPadUp, 0, 2, "tech-row 18:00 posted"},
      {12, 3, 2, kQvPadDown, 4, 2, "tech-row 18:00 posted"},
      {9, 7, 0, kQvPadDown, 7, 1, "tech-row 18:00 posted"},
      {9, 7, 1, kQvPadDown, 7, 1, "tech-row-edge silent"},
  };
  // With 12 techs the window can start at 12 - 8 = 4 at most. Down on row 7 with first 0 keeps the
  // row and moves first to 1, so the description byte becomes 0x40 + 1 + 7 = 0x48; with first 4
  // nothing moves and the edge sound stays silent.
  for (const RowCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " techs, row " << c.row << " first " << c.first << " pad " << c.pad);
    TechRig r;
    r.fake.techIds = Ids(c.n);
    r.m.techRow = c.row;
    r.m.techFirst = c.first;
    EXPECT_EQ(r.Press(c.pad), Sounds{c.sound});
    EXPECT_EQ(r.m.techRow, c.rowAfter);
    EXPECT_EQ(r.m.techFirst, c.firstAfter);
    // These checks hold for the silent edge cases too: a move that goes nowhere still leaves the
    // description on the current tech.
    EXPECT_EQ(r.m.techPanelValue, 1);
    EXPECT_EQ(r.m.subState, 1);
    // The description follows the tech under the row.
    EXPECT_EQ(r.At(0x7E0D77), 0x40 + c.firstAfter + c.rowAfter);
    EXPECT_EQ(r.m.desc.kind, 1);
    EXPECT_EQ(r.m.desc.width, 24);
    EXPECT_EQ(r.m.desc.speed, 1);
    EXPECT_EQ(r.fake.Calls("techList"), Sounds{"techList m=2 tab=0"});
  }
}

TEST(TechList, EachRefusalOfABuzzes) {
  struct Case {
    const char* what;
    void (*arrange)(TechRig&);
  } cases[] = {
      {"row outside the list", [](TechRig& r) { r.m.techRow = 3; }},
      {"unusable entry", [](TechRig& r) { r.fake.techUsable = {1, 0, 1}; r.m.techRow = 1; }},
      {"list position not below the listed members", [](TechRig& r) { QvWramWrite8(r.w, 0x7E0071, 3); }},
      {"not castable from the menu", [](TechRig& r) { r.fake.castable = 0; }},
      {"MP cost above the member's MP", [](TechRig& r) { r.fake.mpCost = 6; }},
      // The cost is compared with the MP word's low byte alone (5 of 261).
      {"MP cost above the low byte of the MP word",
       [](TechRig& r) { QvWramWrite8(r.w, QvCharRecordAddr(kCaster) + 0x08, 1); r.fake.mpCost = 6; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TechRig r;
    r.fake.techIds = Ids(3);
    // The arrangement comes after the defaults so that it can override them. Each case spoils one
    // condition and leaves the others good, so the refusal can only come from that one.
    c.arrange(r);
    EXPECT_EQ(r.Press(kQvPadA), Sounds{"tech-refused 18:01 posted"});
    EXPECT_EQ(r.m.subState, 1);
    EXPECT_EQ(r.m.scrollBar, 1);
    EXPECT_EQ(r.At(0x7E0DBF), 0);
  }
}

TEST(TechList, AnMpCostEqualToTheMembersMpOpensTheTarget) {
  TechRig r;
  r.fake.techIds = Ids(3);
  // The caster has exactly 5 MP. Only a cost above the MP is refused, so this is the highest cost
  // that still opens the target choice.
  r.fake.mpCost = 5;
  r.m.techRow = 1;
  // Leftovers of an earlier cast, put here so that the zeros checked below prove a reset.
  r.m.castCountdown = 4;
  r.m.techTarget = 2;
  EXPECT_EQ(r.Press(kQvPadA), Sounds{"tech-target-open 18:00 posted"});
  EXPECT_EQ(r.m.subState, 2);
  EXPECT_EQ(r.m.scrollBar, 2);
  EXPECT_EQ(r.m.techTarget, 0);
  EXPECT_EQ(r.m.castCountdown, 0);
  EXPECT_EQ(r.m.techHealIndex, -1);
  EXPECT_EQ(r.m.techSetupPending, 1);
  EXPECT_EQ(r.At(0x7E0DBF), 0x21);
  EXPECT_EQ(r.fake.Calls("castable"), Sounds{"castable m=2 t=65"});
  EXPECT_EQ(r.fake.Calls("mpCost"), Sounds{"mpCost m=2 t=65 tab=0 acc=156"});
}

TEST(TechList, BGoesBackToTheMembers) {
  TechRig r;
  r.fake.techIds = Ids(3);
  EXPECT_EQ(r.Press(kQvPadB), Sounds{"tech-back 18:00 posted"});
  EXPECT_EQ(r.m.subState, 0);
  EXPECT_EQ(r.fake.Calls("techMemberScrollInit"), Sounds{"techMemberScrollInit"});
}

TEST(TechTarget, TheSetUpFrameReadsNoInputAndNotesTheParty) {
  TechRig r;
  r.fake.techIds = Ids(3);
  QvWramWrite16(r.w, QvCharRecordAddr(1) + 0x03, 321);
  // The panel shows the MP words, high bytes and all.
  QvWramWrite16(r.w, QvCharRecordAddr(1) + 0x07, 0x0111);
  // HP reads as the whole word, 0x0207 = 519. For MP only the high byte is written here; with the
  // 5 from the rig the word is 0x0105 = 261.
  QvWramWrite16(r.w, QvCharRecordAddr(kCaster) + 0x03, 0x0207);
  QvWramWrite8(r.w, QvCharRecordAddr(kCaster) + 0x08, 1);
  QvWramWrite8(r.w, 0x7E2980, 0x80);  // slot 0 empty
  ASSERT_EQ(r.Press(kQvPadA), Sounds{"tech-target-open 18:00 posted"});
  // Down is pressed on the set-up frame and must be ignored. The same press a frame later moves
  // the cursor.
  EXPECT_TRUE(r.Press(kQvPadDown).empty());
  EXPECT_EQ(r.m.techTarget, 0);
  EXPECT_EQ(r.At(0x7E0D75), 3);
  EXPECT_EQ(r.m.techSetupPending, 0);
  // A slot whose party byte has bit 7 set is noted as -1, which keeps it apart from a member with
  // 0 HP or MP.
  EXPECT_EQ(r.m.notedHp[0], -1);
  EXPECT_EQ(r.m.notedMp[0], -1);
  EXPECT_EQ(r.m.notedHp[1], 321);
  EXPECT_EQ(r.m.notedMp[1], 0x0111);
  EXPECT_EQ(r.m.notedHp[2], 0x0207);
  EXPECT_EQ(r.m.notedMp[2], 0x0105);
  EXPECT_EQ(r.m.notedCasterHp, 0x0207);
  EXPECT_EQ(r.m.notedCasterMp, 0x0105);
  EXPECT_EQ(r.fake.Calls("posesBySlot"), Sounds{"posesBySlot"});
  // The next frame chooses.
  EXPECT_EQ(r.Press(kQvPadDown), Sounds{"tech-target-cursor 18:00 posted"});
  EXPECT_EQ(r.m.techTarget, 1);
  EXPECT_EQ(r.At(0x7E0D75), 2);
}

// The target counts active members, not party slots. In the party 2, empty, 1 there are two of
// them, so down from target 1 wraps to 0 rather than going on to slot 2. With one active member
// the cursor has nowhere to go and makes no sound.
TEST(TechTarget, TheCursorWrapsOverTheActiveMembers) {
  struct Case {
    std::vector<uint8_t> party;
    int32_t target;
    uint16_t pad;
    int32_t after;
    Sounds sounds;
  } cases[] = {
      {{0, 1, 2}, 0, kQvPadUp, 2, {"tech-target-cursor 18:00 posted"}},
      {{0, 1, 2}, 2, kQvPadDown, 0, {"tech-target-cursor 18:00 posted"}},
      {{0, 1, 2}, 1, kQvPadDown, 2, {"tech-target-cursor 18:00 posted"}},
      {{2, 0x80, 1}, 1, kQvPadDown, 0, {"tech-target-cursor 18:00 posted"}},
      {{2, 0x80, 0x80}, 0, kQvPadUp, 0, {}},
      {{2, 0x80, 0x80}, 0, kQvPadDown, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.party.size() << " " << c.target << " " << c.pad);
    TechRig r;
    r.fake.techIds = Ids(3);
    r.OpenTarget();
    // The party changes after the set-up frame, so the cursor has to follow the party bytes as
    // they are on the frame of the press.
    for (uint32_t i = 0; i < 3; i++) QvWramWrite8(r.w, 0x7E2980 + i, c.party[i]);
    r.m.techTarget = c.target;
    EXPECT_EQ(r.Press(c.pad), c.sounds);
    EXPECT_EQ(r.m.techTarget, c.after);
  }
}

TEST(TechTarget, AWithoutAHealableTargetBuzzes) {
  TechRig r;
  r.fake.techIds = Ids(3);
  // The fake answers that the tech would do nothing for the target, so A must not start the
  // countdown or put the caster in the cast pose.
  r.fake.useful = 0;
  r.OpenTarget();
  EXPECT_EQ(r.Press(kQvPadA), Sounds{"tech-target-invalid 18:01 posted"});
  EXPECT_EQ(r.m.castCountdown, 0);
  EXPECT_EQ(r.At(0x7E19D1), 0);
  EXPECT_EQ(r.fake.Calls("useful"), Sounds{"useful m=2 t=64 tab=0 tgt=0"});
  // A list that lost the row's tech: no tech, refused without asking.
  r.fake.techIds.clear();
  // Empties the log so that the check below sees only this press.
  r.fake.calls.clear();
  EXPECT_EQ(r.Press(kQvPadA), Sounds{"tech-target-invalid 18:01 posted"});
  EXPECT_TRUE(r.fake.Calls("useful").empty());
}

TEST(TechTarget, BGoesBackToTheList) {
  TechRig r;
  r.fake.techIds = Ids(3);
  r.OpenTarget();
  // 144 is what a cast writes here. Seeding it shows that B clears the byte and takes the pose
  // back with sprite 0 -1.
  QvWramWrite8(r.w, 0x7E19D1, 144);
  EXPECT_EQ(r.Press(kQvPadB), Sounds{"tech-target-back 18:00 posted"});
  EXPECT_EQ(r.m.subState, 1);
  EXPECT_EQ(r.m.scrollBar, 1);
  EXPECT_EQ(r.At(0x7E19D1), 0);
  EXPECT_EQ(r.fake.Calls("sprite"), Sounds{"sprite 0 -1"});
}

// The cast takes effect on the 10th frame after A, the HP numbers count up
// over the table until its first byte of $80 or above, and only then is the
// MP taken and the target set up again.
TEST(TechTarget, TheCastCountsDownTenFramesAndTheMpIsSpentAfterTheCountUp) {
  // Traced: the heal starts at index 0, three frames bring it to 3, and the fourth reads $80 there
  // and sets the index to -1.
  ASSERT_EQ(QvTestMenuRomInstall(kCountTable, {1, 2, 3, 0x80}), 1);
  TechRig r;
  r.fake.techIds = Ids(3);
  r.fake.castPose = 3;
  // Entries 0 to 2 are the HP amounts by target and entries 3 to 5 the MP amounts.
  r.fake.applyAmounts[1] = 20;  // HP for target 1
  r.OpenTarget();
  r.m.techTarget = 1;
  // This byte is what the cast passes on as its random value, seen as rng=37 in the apply call.
  r.m.frameByte = 0x37;
  EXPECT_TRUE(r.Press(kQvPadA).empty());
  // The frame of A only sets the countdown. Nine more bring it to 1, and the tenth applies the
  // tech.
  EXPECT_EQ(r.m.castCountdown, 10);
  EXPECT_EQ(r.At(0x7E19D1), 144);
  EXPECT_EQ(r.At(0x7E19E1), 3);
  EXPECT_EQ(r.fake.Calls("sprite"), Sounds{"sprite 144 3"});
  for (int f = 1; f <= 9; f++) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(r.Press(kQvPadDown).empty());  // no input while it counts
    EXPECT_EQ(r.m.castCountdown, 10 - f);
  }
  EXPECT_TRUE(r.fake.Calls("apply").empty());
  EXPECT_EQ(r.m.techTarget, 1);

  // This frame is stepped by hand because its whole output is searched, including the cast line,
  // which is not a sound. The pad is latched afterwards to finish the frame.
  r.rig.Pad(0);
  testing::internal::CaptureStdout();
  QvMenuTechStep(r.rig.run.get());
  const std::string out = testing::internal::GetCapturedStdout();
  QvMenuPadLatch(&r.m.pad);
  EXPECT_NE(out.find("menusfx-menu: tech-heal-hp -> cmd=19 id=06"), std::string::npos) << out;
  EXPECT_NE(out.find("menutechcast: tech=40 caster=2 tgt=1 rng=37 shown=[-1,20,-1]\n"), std::string::npos) << out;
  EXPECT_EQ(r.fake.Calls("apply"), Sounds{"apply m=2 t=64 tab=0 tgt=1 rng=37"});
  EXPECT_EQ(r.m.techHealPhase, 1);
  EXPECT_EQ(r.m.techHealIndex, 0);
  EXPECT_EQ(r.m.techAmounts[1], 20);

  for (int i = 1; i <= 3; i++) {
    EXPECT_TRUE(r.Press(0).empty());
    EXPECT_EQ(r.m.techHealIndex, i);
  }
  EXPECT_TRUE(r.Press(0).empty());  // the table's end
  EXPECT_EQ(r.m.techHealIndex, -1);
  // The end of the count only raises this flag. The MP is spent on the following frame, which
  // clears the flag and asks for a new set-up.
  EXPECT_EQ(r.m.techHealFinished, 1);
  EXPECT_TRUE(r.fake.Calls("mpSpend").empty());
  EXPECT_TRUE(r.Press(0).empty());
  EXPECT_EQ(r.fake.Calls("mpSpend"), Sounds{"mpSpend m=2 t=64 tab=0"});
  EXPECT_EQ(r.At(0x7E19D1), 0);
  EXPECT_EQ(r.fake.Calls("sprite"), (Sounds{"sprite 144 3", "sprite 0 -1"}));
  EXPECT_EQ(r.m.techHealFinished, 0);
  EXPECT_EQ(r.m.techSetupPending, 1);
  EXPECT_EQ(r.m.subState, 2);
  EXPECT_TRUE(r.Press(0).empty());
  EXPECT_EQ(r.At(0x7E0D75), 3);
}

TEST(TechTarget, AnHpCountUpWithAnMpAmountGoesOnToTheMpCount) {
  // 43 bytes reach just to index 42, the first of the MP part.
  std::vector<uint8_t> table(43, 0x00);
  table[1] = 0x80;   // the HP count ends at index 1
  table[42] = 0x80;  // the MP count at once
  ASSERT_EQ(QvTestMenuRomInstall(kCountTable, table), 1);
  TechRig r;
  r.fake.techIds = Ids(3);
  r.fake.applyAmounts[0] = 30;
  r.fake.applyAmounts[5] = 4;  // MP for target 2
  r.OpenTarget();
  r.Press(kQvPadA);
  for (int f = 1; f <= 9; f++) r.Press(0);
  EXPECT_EQ(r.Press(0), Sounds{"tech-heal-hp 19:06 posted"});
  EXPECT_TRUE(r.Press(0).empty());
  EXPECT_EQ(r.m.techHealIndex, 1);
  // The frame that reads the HP end marker starts the MP count itself, with its own sound, so no
  // frame passes between the two. The count is finished, and the MP spent, only after the second
  // part.
  EXPECT_EQ(r.Press(0), Sounds{"tech-heal-mp 19:07 posted"});
  EXPECT_EQ(r.m.techHealPhase, 2);
  EXPECT_EQ(r.m.techHealIndex, 42);
  EXPECT_TRUE(r.Press(0).empty());
  EXPECT_EQ(r.m.techHealFinished, 1);
  EXPECT_TRUE(r.fake.Calls("mpSpend").empty());
  r.Press(0);
  EXPECT_EQ(r.fake.Calls("mpSpend").size(), 1u);
}

TEST(TechTarget, AnMpOnlyCastCountsFromTheMpPartOfTheTable) {
  ASSERT_EQ(QvTestMenuRomInstall(kCountTable + 42, {0x10, 0x80}), 1);
  TechRig r;
  r.fake.techIds = Ids(3);
  r.fake.applyAmounts[3] = 12;
  r.OpenTarget();
  r.Press(kQvPadA);
  for (int f = 1; f <= 9; f++) r.Press(0);
  EXPECT_EQ(r.Press(0), Sounds{"tech-heal-mp 19:07 posted"});
  // The count starts at 42 without passing through the HP part. The byte there is below $80, so
  // one more frame reaches 43, where the marker ends it.
  EXPECT_EQ(r.m.techHealIndex, 42);
  r.Press(0);
  EXPECT_EQ(r.m.techHealIndex, 43);
  r.Press(0);
  EXPECT_EQ(r.m.techHealFinished, 1);
}

TEST(TechTarget, ACastWithoutAmountsSpendsTheMpAtOnce) {
  TechRig r;
  r.fake.techIds = Ids(3);
  r.OpenTarget();
  r.Press(kQvPadA);
  for (int f = 1; f <= 9; f++) r.Press(0);
  // With nothing to count up, the tenth frame applies the tech, spends the MP and asks for the
  // set-up in one go.
  EXPECT_TRUE(r.Press(0).empty());
  EXPECT_EQ(r.fake.Calls("mpSpend"), Sounds{"mpSpend m=2 t=64 tab=0"});
  EXPECT_EQ(r.fake.Calls("sprite").back(), "sprite 0 -1");
  EXPECT_EQ(r.m.techHealIndex, -1);
  EXPECT_EQ(r.m.techSetupPending, 1);
}

// Without a ROM the count-up table has no bytes: the heal ends on the next
// frame instead of counting on zeros.
TEST(TechTarget, WithoutARomTheCountUpEndsAtOnce) {
  // Earlier tests may have installed a ROM for the whole process, so it is dropped first and the
  // ASSERT below confirms that none is left.
  QvRomTestReset();
  TechRig r;
  int32_t len = -1;
  ASSERT_EQ(QvRomImageGet(&len), nullptr);
  r.fake.techIds = Ids(3);
  r.fake.applyAmounts[0] = 9;
  r.OpenTarget();
  r.Press(kQvPadA);
  for (int f = 1; f <= 10; f++) r.Press(0);
  // The heal still starts at index 0. The next frame finds no byte there and ends it, where a
  // table of zeros would have moved it to 1.
  EXPECT_EQ(r.m.techHealIndex, 0);
  r.Press(0);
  EXPECT_EQ(r.m.techHealIndex, -1);
  EXPECT_EQ(r.m.techHealFinished, 1);
  r.Press(0);
  EXPECT_EQ(r.fake.Calls("mpSpend").size(), 1u);
}
