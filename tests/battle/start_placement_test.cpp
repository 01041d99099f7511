/*
 * Checks how a battle's start placement turns layout records and ROM tables into per-combatant
 * state. The fixture tests write layout records into the rig's memory, run the placement once and
 * read the resulting bytes back; where ROM data matters, it is put into a test image that is
 * installed beforehand. Combatants 0 to 2 are seats and 3 to 10 are enemy slots, so some tables
 * are indexed by slot k and others by 3 + k. The last two tests go through the rig's full set-up
 * instead of calling the placement directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "battle/battle_module.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "battle/placement_write_back.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/placement_fixture.h"
#include "support/temp_files.h"

namespace {

// The think period table's entry for a header byte 9 of 0x41.
constexpr int32_t kIndex41 = 8;

// A party of one and eight empty slots, placed straight from the layout
// record; the image has the enemy headers and the think periods.
struct Placement : testing::Test {
  QvTestRom rom = QvTestRomMake();
  std::unique_ptr<QvBattleFrameRig> rig = std::make_unique<QvBattleFrameRig>(1, 0);

  void SetUp() override {
    // Entry i holds 0x40 + i, so a period read back names the entry it came from: 0x48 is entry 8.
    // No entry equals the default of 32 either.
    for (int32_t i = 0; i < 32; i++) QvTestThinkPeriodPut(rom, i, uint8_t(0x40 + i));
  }
  uint8_t Get(uint32_t off) const { return rig->Get(off); }
  void Enemy(int32_t k, uint8_t id, uint8_t x, uint8_t y, uint8_t pose = 2) {
    // The fifth value is the stage byte, where 0x80 leaves the slot empty, and the sixth is the
    // layout's byte 7. Tests that need either one call QvTestLayoutEnemy themselves.
    QvTestLayoutEnemy(rig->w, k, {x, y, pose, id, 0, 0});
  }
  void Place() { QvBattlePlacementInit(rig->ctx.get()); }
};

TEST_F(Placement, AnEmptySlotKeepsPositionZeroBodyEightNoPoseAndTheDefaultThinkPeriod) {
  QvTestEnemyPlaceHeaderPut(rom, 0x10, {0, 0, 0, 20, 30, 0x41});
  QvTestBattleRomInstall install(rom);
  Enemy(0, 0x10, 100, 80);  // slot 0 placed beside it, slot 1 left empty
  QvTestLayoutEnemy(rig->w, 1, {120, 90, 3, 0x10, 0x80, 0});
  // A stale value, so the zero expected below must have been written by the placement and not
  // merely left over.
  rig->Set(0x1D0C + 4, 0x55);
  Place();
  EXPECT_EQ(Get(0x1D0C + 4), 0);
  EXPECT_EQ(Get(0x1D23 + 4), 0);
  EXPECT_EQ(Get(0x971E + 4), 8);
  EXPECT_EQ(Get(0x9729 + 4), 8);
  // This table, like the think bytes below, is indexed by enemy slot, hence + 1 where the position
  // tables use + 4 for the same enemy.
  EXPECT_EQ(Get(0x990A + 1), 0xFF);
  EXPECT_EQ(Get(0x989F + 1), 32);
  EXPECT_EQ(Get(0x9897 + 1), 32);
  EXPECT_EQ(rig->ctx->cmbFacing[4], 1);
  // The placed slot beside it takes its layout's.
  EXPECT_EQ(Get(0x1D0C + 3), 100);
  EXPECT_EQ(Get(0x971E + 3), 20);
  EXPECT_EQ(Get(0x9729 + 3), 30);
  EXPECT_EQ(Get(0x990A), 2);
  EXPECT_EQ(rig->ctx->cmbFacing[3], 1);
  EXPECT_EQ(rig->ctx->cmbPlaced, 1);
}

// Header byte 9 of 0x41, and no header table (which reads as 0x41): phase
// step 1, cadence 4 and the think period of entry 8.
TEST_F(Placement, CadenceByte41AndNoHeaderTableGiveStepOneCadenceFourAndEntryEight) {
  QvTestEnemyPlaceHeaderPut(rom, 0x22, {0, 0, 0, 8, 8, 0x41});
  // A length of -1 installs the whole image; 0x200000 cuts off the enemy headers but still leaves
  // the think periods readable, as entry 8 is expected both times.
  for (int32_t len : {-1, 0x200000}) {
    QvTestBattleRomInstall install(rom, len);
    // A fresh rig for each length keeps the first pass's results from satisfying the second.
    rig = std::make_unique<QvBattleFrameRig>(1, 0);
    Enemy(0, 0x22, 100, 80);
    Place();
    EXPECT_EQ(Get(0x98C2), 1) << len;
    EXPECT_EQ(Get(0x9742), 4) << len;
    EXPECT_EQ(Get(0x9819), 4) << len;
    EXPECT_EQ(Get(0x989F), 0x40 + kIndex41) << len;
  }
}

TEST_F(Placement, ThinkPeriodIndexTakesTheEvenCadenceTwiceAndHalfTheStep) {
  QvTestEnemyPlaceHeaderPut(rom, 0x22, {0, 0, 0, 8, 8, 0x75});  // cadence 7, step 5
  QvTestBattleRomInstall install(rom);
  Enemy(0, 0x22, 100, 80);
  Place();
  EXPECT_EQ(Get(0x98C2), 5);
  EXPECT_EQ(Get(0x9742), 7);
  // Cadence 7 is rounded down to 6 and doubled to 12, then step 5 halved adds 2, giving entry 14
  // and a period of 0x4E.
  EXPECT_EQ(Get(0x989F), 0x40 + 6 * 2 + 2);
}

TEST_F(Placement, TwoSlotsOfOnePeriodStartTheirThinkOneFrameApart) {
  // Cadence 5 becomes 4 and doubles to 8, and step 2 halved adds 1, which makes entry 9.
  QvTestEnemyPlaceHeaderPut(rom, 0x10, {0, 0, 0, 8, 8, 0x52});  // entry 9
  QvTestBattleRomInstall install(rom);
  Enemy(0, 0x10, 100, 80);
  Enemy(1, 0x10, 140, 80);
  Place();
  EXPECT_EQ(Get(0x989F), 0x49);
  EXPECT_EQ(Get(0x989F + 1), 0x49);
  EXPECT_EQ(Get(0x9897), 0x49);
  // The period stays the same for both slots; only the second slot's starting count is one higher,
  // so the two do not come due on the same frame.
  EXPECT_EQ(Get(0x9897 + 1), 0x4A);
}

TEST_F(Placement, ThreeEnemiesStandOnePixelLowerThanTheirLayout) {
  QvTestBattleRomInstall install(rom);
  // The first three ids get the extra pixel. 0x93 is the control and must keep its layout's 100.
  const uint8_t ids[] = {0x94, 0xAD, 0xD8, 0x93};
  for (int32_t k = 0; k < 4; k++) Enemy(k, ids[k], uint8_t(40 + 30 * k), 100);
  Place();
  for (int32_t k = 0; k < 4; k++) {
    const int32_t want = k < 3 ? 101 : 100;
    EXPECT_EQ(Get(0x1D23 + 3 + k), want) << k;
    // The position is stored twice, and the shift has to reach both copies or they would disagree
    // from the first frame.
    EXPECT_EQ(Get(0xA050 + 3 + k), want) << k;
    EXPECT_EQ(Get(0x1D0C + 3 + k), 40 + 30 * k) << k;
    EXPECT_EQ(Get(0xA039 + 3 + k), 40 + 30 * k) << k;
  }
}

TEST_F(Placement, HeaderFlagsPlaceTheOffsetsTheBodyExclusionAndTheAnchor) {
  QvTestEnemyPlaceHeaderPut(rom, 0x30, {0x80 | 0x20 | 0x08 | 0x04, 5, 250, 8, 8, 0x41});
  // This header has offsets of 9 but no flags, so the zeros expected for slot 0 show that offsets
  // count only when the flags ask for them.
  QvTestEnemyPlaceHeaderPut(rom, 0x31, {0x00, 9, 9, 8, 8, 0x41});
  QvTestBattleRomInstall install(rom);
  Enemy(0, 0x31, 60, 70);
  Enemy(1, 0x30, 100, 80);
  QvTestLayoutEnemy(rig->w, 2, {90, 120, 0, 0x31, 0, 0x80});
  for (uint32_t j = 0; j < 3; j++) rig->Set(0x96F5 + 3 + j, 1);
  Place();
  EXPECT_EQ(Get(0x96FD + 4), 0xAC);
  EXPECT_EQ(Get(0xA5C2 + 4), 0x80);
  EXPECT_EQ(Get(0xA5CD + 4), 0x80);
  EXPECT_EQ(Get(0xA003 + 4), 1);
  EXPECT_EQ(Get(0x9708 + 4), 5);
  EXPECT_EQ(Get(0x9713 + 4), 250);
  EXPECT_EQ(Get(0xA08C + 4), 4);
  // The flagged enemy in slot 1 becomes the anchor. Slot 0 comes before it in slot order, so the
  // offsets below must also be right for an object whose anchor has a higher slot number.
  EXPECT_EQ(Get(0xAA63), 1);
  EXPECT_EQ(Get(0xA002), 1);
  // Slot 0 carries none of them; slot 2's layout byte 7 keeps it out of body tests.
  EXPECT_EQ(Get(0xA003 + 3), 0);
  EXPECT_EQ(Get(0x9708 + 3), 0);
  EXPECT_EQ(Get(0xA5CD + 3), 0);
  EXPECT_EQ(Get(0x9FF7 + 5), 0x80);
  EXPECT_EQ(Get(0x9FF7 + 3), 0);
  // The attached objects' offsets from the anchor (slot 1), as bytes.
  EXPECT_EQ(Get(0xAA64 + 0), uint8_t(60 - 100));
  EXPECT_EQ(Get(0xAA6C + 0), uint8_t(70 - 80));
  EXPECT_EQ(Get(0xAA64 + 1), 0);
  EXPECT_EQ(Get(0xAA64 + 2), uint8_t(90 - 100));
  EXPECT_EQ(Get(0xAA6C + 2), uint8_t(120 - 80));
}

TEST_F(Placement, WithoutTheHeaderTableFlagsAndColourBytesAreZero) {
  QvTestEnemyPlaceHeaderPut(rom, 0x30, {0xFF, 5, 5, 20, 20, 0x41});
  QvTestBattleRomInstall install(rom, 0x24FFFF);
  Enemy(0, 0x30, 100, 80);
  // Both bytes start out non-zero, so the test fails if the placement skips them when there is no
  // header to read.
  rig->Set(0x96FD + 3, 0x33);
  rig->Set(0xA08C + 3, 0x33);
  Place();
  EXPECT_EQ(Get(0x96FD + 3), 0);
  EXPECT_EQ(Get(0xA08C + 3), 0);
  EXPECT_EQ(Get(0xA003 + 3), 0);
  EXPECT_EQ(Get(0x971E + 3), 8);
  EXPECT_EQ(Get(0x9729 + 3), 8);
}

TEST(BodySizes, EnemiesTakeHeaderBytesSevenAndEightSeatsAndNoHeadersEight) {
  QvTestRom rom = QvTestRomMake();
  QvTestEnemyPlaceHeaderPut(rom, 0x40, {0, 0, 0, 24, 40, 0x41});
  {
    // The inner scope ends this installation before the short image is installed. Combatant 5 is
    // an enemy and 1 a seat, and the same id is passed for both to show that a seat ignores the
    // header.
    QvTestBattleRomInstall install(rom);
    EXPECT_EQ(QvBattleBodyHalfWidth(5, 0x40), 24);
    EXPECT_EQ(QvBattleBodyHeight(5, 0x40), 40);
    EXPECT_EQ(QvBattleBodyHalfWidth(1, 0x40), 8);
    EXPECT_EQ(QvBattleBodyHeight(1, 0x40), 8);
  }
  QvTestBattleRomInstall shortImage(rom, 0x24FFFF);
  EXPECT_EQ(QvBattleBodyHalfWidth(5, 0x40), 8);
  EXPECT_EQ(QvBattleBodyHeight(5, 0x40), 8);
}

// The forms table is read only from an image longer than 0x21DF00 bytes.
struct FormsCase {
  const char* name;
  // Installed image length in bytes, or -1 for the whole image.
  int32_t len;
  bool read;
};
class PlacementForms : public Placement, public testing::WithParamInterface<FormsCase> {};

TEST_P(PlacementForms, ApplyOnlyFromAnImageLongEnough) {
  // Each entry is an id, a stage and a value. Id 0x13 appears twice, and its stage 0 entry with
  // 0x0777 is there to be picked wrongly if the stage were ignored.
  QvTestEnemyFormsPut(rom, {{0x11, 0, 3}, {0x12, 0, 4}, {0x13, 2, 0x1234}, {0x13, 0, 0x0777}});
  QvTestBattleRomInstall install(rom, GetParam().len);
  Enemy(0, 0x11, 40, 80);
  Enemy(1, 0x12, 80, 80);
  QvTestLayoutEnemy(rig->w, 2, {120, 80, 0, 0x13, 2, 0});
  // Tells the two outcomes apart: an unread table leaves 0x77 in place, while a table that is read
  // replaces it with 4.
  rig->Set(0xA113, 0x77);
  Place();
  const bool read = GetParam().read;
  EXPECT_EQ(Get(0xA0A7) & 1, read ? 1 : 0);
  EXPECT_EQ(Get(0xA113), read ? 4 : 0x77);
  // The 16-bit value 0x1234 is split with its low byte here and its high byte in the next address.
  EXPECT_EQ(Get(0x99D2), read ? 0x34 : 0);  // the stage byte has to match too
  EXPECT_EQ(Get(0x99D3), read ? 0x12 : 0);
}

// The bound is strict, so exactly 0x21DF00 bytes is still too short and one more byte is enough.
// The names become test names, for which googletest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lengths, PlacementForms,
                         testing::Values(FormsCase{"exactly0x21DF00", 0x21DF00, false},
                                         FormsCase{"oneByteLonger", kQvTestFormsImageLen, true},
                                         FormsCase{"whole", -1, true}),
                         [](const testing::TestParamInfo<FormsCase>& i) { return std::string(i.param.name); });

TEST_F(Placement, FormsTableReadWithoutAMatchClearsTheSharedShake) {
  QvTestEnemyFormsPut(rom, {{0x50, 0, 4}});
  QvTestBattleRomInstall install(rom);
  Enemy(0, 0x11, 40, 80);
  // Unlike the case where the table cannot be read, a readable table without a matching entry must
  // overwrite the old value with zero.
  rig->Set(0xA113, 4);
  Place();
  EXPECT_EQ(Get(0xA113), 0);
}

TEST_F(Placement, TheGridTakesBothWindowsAndClosesItsBorder) {
  // A cell's index is row * 16 + column. Bit 7 of the first window becomes 0x80 in the grid and
  // bit 7 of the second becomes 0x40.
  rig->Set(0x2A23 + 0x55, 0x80);  // row 5, column 5
  rig->Set(0x2B23 + 0x56, 0x80);
  rig->Set(0x2B23 + 0x57, 0x7F);  // only bit 7 counts
  rig->Set(0x2A23 + 0x11, 0x80);
  Place();
  EXPECT_EQ(Get(0x7BFD + 0x55), 0x80);
  EXPECT_EQ(Get(0x7BFD + 0x56), 0x40);
  EXPECT_EQ(Get(0x7BFD + 0x57), 0x00);
  // Border cells have both bits set whatever the windows hold. The samples sit just outside the
  // open area of rows 2 to 12 and columns 2 to 13, whose four corners are checked next.
  for (uint32_t cell : {0x00u, 0x12u, 0x1Du, 0x21u, 0x2Eu, 0xCEu, 0xD5u, 0xFFu}) EXPECT_EQ(Get(0x7BFD + cell), 0xC0) << cell;
  for (uint32_t cell : {0x22u, 0x2Du, 0xC2u, 0xCDu}) EXPECT_EQ(Get(0x7BFD + cell), 0x00) << cell;
}

TEST_F(Placement, SeatsTakeTheirLayoutWhetherPresentOrNotAndWindowBuffersAreBlank) {
  QvTestLayoutSeat(rig->w, 0, 0x9C, 0x7A);
  QvTestLayoutSeat(rig->w, 2, 0xB4, 0x60);  // seat 2 is empty
  Place();
  EXPECT_EQ(Get(0x1D0C), 0x9C);
  EXPECT_EQ(Get(0x1D23), 0x7A);
  EXPECT_EQ(Get(0x1D0C + 2), 0xB4);
  EXPECT_EQ(Get(0x1D23 + 2), 0x60);
  // The first and last words of three buffers of 640, 192 and 608 words. A blank word is 0x2900,
  // stored low byte first.
  for (uint32_t a : {0x99E3u, 0x99E3u + 2 * 639, 0xA6E1u, 0xA6E1u + 2 * 191, 0x0CC0u, 0x0CC0u + 2 * 607}) {
    EXPECT_EQ(Get(a), 0x00) << a;
    EXPECT_EQ(Get(a + 1), 0x29) << a;
  }
  // The word just past the third buffer must be untouched, which catches a fill that runs one too
  // far.
  EXPECT_EQ(Get(0x0CC0 + 2 * 608 + 1), 0x00);
}

TEST_F(Placement, TheFaceTraceNamesTheStartFacingsAndPositions) {
  QvTestEnv env("QV_BATTLE_FACETRACE", "1");
  QvBattlePlacementTestReset();
  QvTestLayoutSeat(rig->w, 0, 0x9C, 0x7A);
  Enemy(0, 0x10, 0x40, 0x50);
  rig->ctx->frame = 3;
  testing::internal::CaptureStderr();
  Place();
  std::string out = testing::internal::GetCapturedStderr();
  QvBattlePlacementTestReset();
  // If the trace never appears, find returns npos and substr would throw; the min turns that into
  // an empty string and an ordinary failed comparison.
  out = out.substr(std::min(out.find("pcface"), out.size()));  // past the stand-ins' notes
  // The facings are read back from memory, so only their place in the line is checked, while the
  // positions are fixed: 0x9C, 0x7A is (156,122).
  const std::string want = "pcface ENTRY f3 fac=" + std::to_string(Get(0x96DB)) + "," + std::to_string(Get(0x96DC)) +
                           "," + std::to_string(Get(0x96DD)) + " tavin=(156,122) e0=(64,80)\n";
  EXPECT_EQ(out, want);
}

// Before the placement a combatant's HUD position comes from the layout
// record, afterwards from its live position and its header's offsets.
TEST(CmbScreenPos, FromTheLayoutBeforeThePlacementAndTheLivePositionAfter) {
  QvTestRom rom = QvTestRomMake();
  QvTestEnemyPlaceHeaderPut(rom, 0x30, {0x20, 6, 250, 8, 8, 0x41});
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig{1, 3};
  QvTestLayoutSeat(rig.w, 0, 0x9C, 0x7A);
  QvTestLayoutEnemy(rig.w, 0, {0x40, 0x50, 0, 0x30, 0, 0});
  QvTestLayoutEnemy(rig.w, 1, {0x60, 0x50, 0, 0x31, 0, 0});
  QvTestLayoutEnemy(rig.w, 2, {0x80, 0x50, 0, 0x31, 1, 0});  // a later form
  struct Case {
    int32_t i, x, y;
  };
  auto expect = [&](std::initializer_list<Case> cases, const char* when) {
    for (const Case& c : cases) {
      // Starting from -1 exposes a call that leaves its outputs unwritten.
      int32_t x = -1, y = -1;
      QvBattleCmbScreenPos(rig.ctx.get(), c.i, &x, &y);
      EXPECT_EQ(x, c.x) << when << " " << c.i;
      EXPECT_EQ(y, c.y) << when << " " << c.i;
    }
  };
  // The y is 15 above the layout's. Combatant 5, in a later form, and index 11 both get (136,96),
  // while -1 gets (134,129). The header offsets of combatant 3 are not applied yet.
  expect({{0, 0x9C, 0x7A - 15}, {3, 0x40, 0x50 - 15}, {4, 0x60, 0x50 - 15}, {5, 136, 96}, {-1, 134, 129}, {11, 136, 96}},
         "before");
  rig.Init();
  ASSERT_EQ(rig.ctx->cmbPlaced, 1);
  rig.Set(0x1D0C, 0xA0);  // moved since
  rig.Set(0x1D0C + 4, 0x70);
  // Offsets are added as bytes, so 250 acts as -6: 0x50 + 250 wraps to 74, and 15 less gives 59.
  expect({{0, 0xA0, 0x7A - 15}, {3, (0x40 + 6) & 0xFF, ((0x50 + 250) & 0xFF) - 15}, {4, 0x70, 0x50 - 15}, {5, 136, 96},
          {-1, 134, 129}, {11, 136, 96}},
         "after");
}

TEST(BattleSetUp, PlacesTheCombatantsOnceAndCountsEachEnemySheetUp) {
  QvBattleFrameRig rig{1, 2};
  QvTestLayoutEnemy(rig.w, 0, {0x40, 0x50, 1, 0x10, 0, 0});
  QvTestLayoutEnemy(rig.w, 1, {0x60, 0x58, 2, 0x11, 0, 0});
  uint32_t gen[11];
  // The counters outlive a rig, so they are read before the set-up and only the change is
  // compared.
  for (int32_t c = 0; c < 11; c++) gen[c] = QvBattleSheetGen(c);
  rig.Init();
  EXPECT_EQ(rig.ctx->cmbPlaced, 1);
  EXPECT_EQ(rig.Get(0x1D0C + 4), 0x60);
  EXPECT_EQ(rig.Get(0x1D23 + 4), 0x58);
  // The six empty enemy slots count up as well, not just the two that are filled; seats stay as
  // they were.
  for (int32_t c = 3; c < 11; c++) EXPECT_EQ(QvBattleSheetGen(c), gen[c] + 1) << c;
  for (int32_t c = 0; c < 3; c++) EXPECT_EQ(QvBattleSheetGen(c), gen[c]) << c;
}

}  // namespace
