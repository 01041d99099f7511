#include "menu/menu_sprites.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "field/wram.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"
#include "menu/menu_services.h"
#include "render/sheet_pictures.h"
#include "support/menu_draw_recorder.h"
#include "support/temp_files.h"

namespace {

using Entry = std::pair<uint8_t, uint8_t>;  // pose, duration

// A sheet record: the sequence count, then per sequence its entry count and
// 5-byte entries (byte 1 the pose, byte 4 the duration).
std::vector<uint8_t> Sheet(const std::vector<std::vector<Entry>>& sequences) {
  std::vector<uint8_t> out{uint8_t(sequences.size())};
  for (const auto& s : sequences) {
    out.push_back(uint8_t(s.size()));
    for (const Entry& e : s) out.insert(out.end(), {0, e.first, 0, 0, e.second});
  }
  return out;
}

struct MenuSprites : testing::Test {
  QvMenuContext c{};
  std::vector<uint8_t> sheets[kQvMenuSpriteMembers];
  void SetUp() override {
    QvMenuSpritesTestReset();
    QvMenuDrawTestReset();
  }
  void TearDown() override {
    if (c.wram) QvWramFree(c.wram);
    QvMenuSpritesTestReset();
    QvMenuDrawTestReset();
  }
  void Give(int32_t member, std::vector<uint8_t> sheet) {
    sheets[member] = std::move(sheet);
    c.memberSheets[member] = sheets[member].data();
    c.memberSheetSizes[member] = uint32_t(sheets[member].size());
  }
  void Budget(uint8_t changes) {
    if (!c.wram) c.wram = QvWramCreate();
    QvWramWrite8(c.wram, 0x7E0D75, changes);
  }
  const QvMenuSpriteRecord& R(int32_t i) const { return QvMenuSpriteStateGet()->records[i]; }
  // The member's pose after each of n frames.
  std::vector<int32_t> Play(int32_t member, int32_t n) {
    std::vector<int32_t> poses;
    for (int32_t i = 0; i < n; i++) {
      QvMenuSpritesAnimate(&c);
      poses.push_back(QvMenuSpriteFrame(&c, member));
    }
    return poses;
  }
};

TEST_F(MenuSprites, InitStandsEachMemberInItsFirstPoseOnItsOwnSheet) {
  Give(0, Sheet({{{7, 3}, {8, 3}}}));
  Give(2, Sheet({{{0x21, 0}}}));       // a first entry of duration 0 still gives its pose
  Give(4, {1});                        // shorter than 2 bytes: no sequence
  QvMenuSpritesInit(&c);
  EXPECT_EQ(QvMenuSpriteFrame(&c, 0), 7);
  EXPECT_EQ(QvMenuSpriteShownFrame(0), 7);
  EXPECT_EQ(QvMenuSpriteFrame(&c, 2), 0x21);
  EXPECT_EQ(QvMenuSpriteFrame(&c, 1), 0);  // no sheet: pose 0
  EXPECT_EQ(QvMenuSpriteFrame(&c, 4), 0);
  for (int32_t m = 0; m < kQvMenuSpriteMembers; m++) EXPECT_EQ(R(m).sheet, m);
  EXPECT_EQ(R(kQvMenuSpritePointer).sheet, 0);
  EXPECT_EQ(QvMenuTechCaster(), -1);
  EXPECT_EQ(QvMenuSpriteFrame(&c, 7), 0);  // not a member
  EXPECT_EQ(QvMenuSpriteShownFrame(-1), 0);
  // Standing never advances.
  EXPECT_EQ(Play(0, 5), (std::vector<int32_t>{7, 7, 7, 7, 7}));
}

TEST_F(MenuSprites, ASequencePlaysItsDurationsAndRepeatsFromItsFirstEntry) {
  Give(1, Sheet({{{1, 1}}, {{5, 2}, {6, 1}, {9, 0}}}));  // sequence 1 ends at its third entry
  QvMenuSpritesInit(&c);
  QvMenuSpriteWant(1, 1);
  EXPECT_EQ(Play(1, 7), (std::vector<int32_t>{5, 5, 6, 5, 5, 6, 5}));
  // Wanting the sequence already playing does not restart it.
  QvMenuSpriteWant(1, 1);
  EXPECT_EQ(Play(1, 2), (std::vector<int32_t>{5, 6}));
  QvMenuSpriteWant(1, 0);
  EXPECT_EQ(Play(1, 2), (std::vector<int32_t>{1, 1}));
}

TEST_F(MenuSprites, ALoopingSequenceGoesBackToItsRestartEntry) {
  std::vector<std::vector<Entry>> seqs(3, std::vector<Entry>{{1, 1}});
  seqs[2] = {{3, 1}, {4, 1}, {5, 1}};
  Give(0, Sheet(seqs));
  QvMenuSpritesInit(&c);
  QvMenuSpriteWant(0, 0x82);  // sequence 2, looping
  QvMenuSpritesAnimate(&c);
  QvMenuSpriteStateGet()->records[0].restart = 1;
  EXPECT_EQ(Play(0, 6), (std::vector<int32_t>{4, 5, 4, 5, 4, 5}));
}

TEST_F(MenuSprites, ASequenceWhoseFirstEntryHasDurationZeroStopsAtOnce) {
  Give(3, Sheet({{{2, 1}}, {{9, 0}, {8, 4}}}));
  QvMenuSpritesInit(&c);
  QvMenuSpriteWant(3, 1);
  EXPECT_EQ(Play(3, 3), (std::vector<int32_t>{2, 2, 2}));
  EXPECT_EQ(R(3).entry, kQvMenuSpriteStopped);
  EXPECT_EQ(R(3).current, 1);
}

TEST_F(MenuSprites, AMissingSequenceLeavesThePose) {
  // Sequence 1's entry would run past the record's end; sequence 5 is past the count.
  std::vector<uint8_t> cut = Sheet({{{2, 1}}, {{6, 1}, {7, 1}}});
  cut.pop_back();
  Give(0, cut);
  Give(1, Sheet({{{3, 1}}}));
  QvMenuSpritesInit(&c);
  QvMenuSpriteWant(0, 1);
  QvMenuSpriteWant(1, 5);
  EXPECT_EQ(Play(0, 2), (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(QvMenuSpriteFrame(&c, 1), 3);
  EXPECT_EQ(R(0).entry, kQvMenuSpriteStopped);
}

TEST_F(MenuSprites, TheBudgetOfPoseChangesHoldsBackTheLaterRecords) {
  for (int32_t m = 0; m < 3; m++) Give(m, Sheet({{{1, 1}}, {{uint8_t(0x10 + m), 1}, {uint8_t(0x20 + m), 1}}}));
  QvMenuSpritesInit(&c);
  for (int32_t m = 0; m < 3; m++) QvMenuSpriteWant(m, 1);
  // Without a work-RAM image one change a frame: the first record moves, the others wait.
  QvMenuSpritesAnimate(&c);
  EXPECT_EQ((std::vector<int32_t>{QvMenuSpriteFrame(&c, 0), QvMenuSpriteFrame(&c, 1), QvMenuSpriteFrame(&c, 2)}),
            (std::vector<int32_t>{0x10, 1, 1}));
  QvMenuSpritesAnimate(&c);  // record 0 changes again and takes the frame's one change
  EXPECT_EQ((std::vector<int32_t>{QvMenuSpriteFrame(&c, 0), QvMenuSpriteFrame(&c, 1), QvMenuSpriteFrame(&c, 2)}),
            (std::vector<int32_t>{0x20, 1, 1}));
  // $0D75 = 3: everyone moves in one frame.
  Budget(3);
  QvMenuSpritesAnimate(&c);
  EXPECT_EQ((std::vector<int32_t>{QvMenuSpriteFrame(&c, 0), QvMenuSpriteFrame(&c, 1), QvMenuSpriteFrame(&c, 2)}),
            (std::vector<int32_t>{0x10, 0x11, 0x12}));
  EXPECT_EQ(QvMenuSpriteShownFrame(2), 0x12);
}

TEST_F(MenuSprites, TheCursorAndThePickedEntryMarkTheirMembers) {
  for (int32_t m = 0; m < kQvMenuSpriteMembers; m++) Give(m, Sheet({{{1, 1}}}));
  Budget(7);
  const uint8_t order[9] = {4, 0x80, 2, 6, 0x80, 0x80, 0x80, 0x80, 1};
  for (uint32_t i = 0; i < 9; i++) QvWramWrite8(c.wram, 0x7E2980 + i, order[i]);
  QvMenuSpritesInit(&c);
  for (int32_t m = 0; m < kQvMenuSpriteMembers; m++) QvMenuSpriteWant(m, 18);
  QvMenuPartySpritesMark(&c, 2, 8);
  std::vector<int32_t> wanted;
  for (int32_t m = 0; m < kQvMenuSpriteMembers; m++) wanted.push_back(R(m).wanted);
  EXPECT_EQ(wanted, (std::vector<int32_t>{18, 11, 1, 18, 0, 18, 0}));  // 0, 3, 5 are in no entry
  QvMenuPartySpritesMark(&c, 1, -1);  // an empty cursor entry marks nobody
  EXPECT_EQ(R(2).wanted, 0);
  EXPECT_EQ(R(1).wanted, 0);
  QvMenuPartySpritesMark(nullptr, 0, 0);  // no image: nothing
  EXPECT_EQ(R(4).wanted, 0);
}

TEST_F(MenuSprites, TheTechCasterTakesItsStandingPoseAndClearsThePointer) {
  Give(0, Sheet({{{1, 1}}, {{2, 1}}}));
  Give(5, Sheet({{{0x35, 2}}}));
  QvMenuSpritesInit(&c);
  QvMenuTargetSpriteSet(0x81, 2);
  QvMenuSpritesAnimate(&c);
  EXPECT_EQ(R(kQvMenuSpritePointer).pose, 2);
  EXPECT_EQ(QvMenuSpriteStateGet()->pointerMember, 2);
  QvMenuTechCasterSet(&c, 5);
  EXPECT_EQ(QvMenuTechCaster(), 5);
  EXPECT_EQ(QvMenuTechCasterPose(), 0x35);
  EXPECT_EQ(R(kQvMenuSpritePointer).pose, 0);
  EXPECT_EQ(R(kQvMenuSpritePointer).current, 0);
  EXPECT_EQ(R(kQvMenuSpritePointer).sheet, 0);  // still plays on sheet 0
  // The same caster again changes nothing.
  QvMenuTargetSpriteSet(0x81, 2);
  QvMenuSpritesAnimate(&c);
  QvMenuTechCasterSet(&c, 5);
  EXPECT_EQ(R(kQvMenuSpritePointer).pose, 2);
  QvMenuTechCasterSet(&c, 7);  // not a member
  EXPECT_EQ(QvMenuTechCaster(), 5);
}

TEST_F(MenuSprites, FormPosePinsThePoseOfAMemberPlayingASequence) {
  QvTestEnv env("QV_FORMPOSE", "42");
  QvMenuSpritesTestReset();  // reads the switch again
  Give(0, Sheet({{{1, 1}}, {{2, 1}}}));
  Give(1, Sheet({{{3, 1}}}));
  QvMenuSpritesInit(&c);
  QvMenuSpriteWant(0, 1);
  QvMenuSpritesAnimate(&c);
  EXPECT_EQ(QvMenuSpriteFrame(&c, 0), 42);
  EXPECT_EQ(QvMenuSpriteShownFrame(0), 42);
  EXPECT_EQ(QvMenuSpriteFrame(&c, 1), 3);  // standing: its own pose
}

TEST_F(MenuSprites, TheDebugSwitchPrintsTheRecordsThatPlay) {
  QvTestEnv env("QV_SPRDBG", "1");
  QvMenuSpritesTestReset();
  Give(0, Sheet({{{1, 1}}, {{2, 3}}}));
  QvMenuSpritesInit(&c);
  QvMenuSpriteWant(0, 1);
  testing::internal::CaptureStdout();
  QvMenuSpritesAnimate(&c);
  QvMenuSpritesAnimate(&c);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "[mspr] c0 want=01 cur=00 frame=0 count=0 pose=01\n"
                 "[mspr] c0 want=01 cur=01 frame=0 count=2 pose=02\n");
}

TEST_F(MenuSprites, WeaponColoursAreReadThroughTheWeaponsColourRow) {
  Budget(1);
  QvWramWrite8(c.wram, 0x7E2600 + 80 * 2 + 0x29, 5);  // member 2 holds weapon 5
  std::vector<uint8_t> rom(4u << 20, 0);
  rom[0x0D6CEC + 5] = 3;  // weapon 5's colours are row 3
  const uint8_t row[6] = {0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C};
  for (int k = 0; k < 6; k++) rom[0x114B00 + 18 + k] = row[k];
  c.rom = rom.data();
  c.romSize = int32_t(rom.size());
  uint16_t out[3] = {1, 1, 1};
  QvMenuWeaponColorsLoad(&c, 1);
  ASSERT_EQ(QvMenuWeaponColours(2, out), 1);
  EXPECT_EQ((std::vector<uint16_t>{out[0], out[1], out[2]}), (std::vector<uint16_t>{0x001F, 0x03E0, 0x7C00}));
  ASSERT_EQ(QvMenuWeaponColours(0, out), 1);  // weapon 0, row 0: black
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(QvMenuWeaponColours(7, out), 0);
  QvMenuWeaponColorsLoad(&c, 0);  // off forgets them
  EXPECT_EQ(QvMenuWeaponColours(2, out), 0);
  // A ROM that ends before the colours: loaded, words past the end 0.
  c.romSize = 880109;
  QvMenuWeaponColorsLoad(&c, 1);
  ASSERT_EQ(QvMenuWeaponColours(2, out), 1);
  EXPECT_EQ(out[2], 0);
  c.romSize = 880108;  // too short for the weapons' rows: not loaded
  QvMenuWeaponColorsLoad(&c, 1);
  EXPECT_EQ(QvMenuWeaponColours(2, out), 0);
  c.romSize = int32_t(rom.size());
  QvWram* w = c.wram;
  c.wram = nullptr;  // no image: not loaded
  QvMenuWeaponColorsLoad(&c, 1);
  EXPECT_EQ(QvMenuWeaponColours(2, out), 0);
  c.wram = w;
}

TEST_F(MenuSprites, BoundsPlaceThePicturesOpaqueBoxAtTheAnchor) {
  std::vector<uint8_t> cells(4 * 10 * 8, 0);
  cells[4 * (10 * 2 + 3) + 3] = 1;  // (3, 2)
  cells[4 * (10 * 5 + 6) + 3] = 1;  // (6, 5)
  QvSheetPicture p{10, 8, cells.data()};
  c.memberPictures[4] = &p;
  int32_t l = 0, r = 0, t = 0, b = 0;
  ASSERT_EQ(QvMenuSpriteBounds(&c, 4, 100, 50, &l, &r, &t, &b), 1);
  // Column 0 at 100 - (3 + 6 + 1) / 2 = 95, row 0 at 50 - 5 - 1 = 44.
  EXPECT_EQ((std::vector<int32_t>{l, r, t, b}), (std::vector<int32_t>{98, 101, 46, 49}));
  EXPECT_EQ(QvMenuSpriteBounds(&c, 3, 100, 50, &l, &r, &t, &b), 0);  // no picture
  EXPECT_EQ(QvMenuSpriteBounds(&c, 7, 100, 50, &l, &r, &t, &b), 0);
  EXPECT_EQ(QvMenuSpriteBounds(nullptr, 4, 100, 50, &l, &r, &t, &b), 0);
}

TEST_F(MenuSprites, AFilledSlotTakesTheCallInstead) {
  QvTestMenuDrawRecorder rec;
  QvMenuDraw d = rec.Table();
  QvMenuDrawSet(&d);
  Give(0, Sheet({{{7, 1}}}));
  QvMenuSpritesInit(&c);
  QvMenuSpriteWant(0, 1);
  QvMenuPartySpritesMark(&c, 0, -1);
  QvMenuSpritesAnimate(&c);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"spritesInit()", "spriteWant(0,1)", "partySpritesMark(0,-1)",
                                                 "spritesAnimate()"}));
  EXPECT_EQ(R(0).sheet, -1);  // the state was left alone
}

}  // namespace
