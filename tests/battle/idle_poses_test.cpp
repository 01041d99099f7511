#include "battle/idle_poses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/battle_context.h"
#include "battle/battle_geometry.h"
#include "battle/battle_module.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_geometry_pack.h"
#include "support/battle_rom_fixture.h"
#include "support/pose_ladder_rom.h"
#include "support/temp_files.h"

namespace {

// The status look list: an end marker at its start, so every seat stands
// (class 3) without walking a zeroed image.
constexpr int32_t kLookList = 0x0CF77F;

// Three seats and eight enemy slots, all present; the graphics kinds 0; the
// image installed by Install() once a test has put its bytes.
struct Idle : testing::Test {
  QvTestRom rom = QvTestRomMake();
  QvBattleFrameRig rig{3, 8};
  QvBattleContext* ctx = rig.ctx.get();
  std::unique_ptr<QvTestBattleRomInstall> install;

  void SetUp() override {
    QvTestRomPut8(rom, kLookList, 0x80);
    QvTestPcLadderLayout(rom);
    for (uint32_t c = 0; c < 11; c++) rig.Set(0x96F5 + c, 1);
  }
  void Install(int32_t len = -1) { install = std::make_unique<QvTestBattleRomInstall>(rom, len); }
  uint8_t Get(uint32_t off) const { return rig.Get(off); }
  void Set(uint32_t off, uint8_t v) { rig.Set(off, v); }
  // Slot s's pose sequence (frames and durations, up to 8 each), its mode
  // already committed.
  void Sequence(int32_t s, std::vector<uint8_t> frames, std::vector<uint8_t> durations) {
    const uint32_t us = uint32_t(s);
    for (uint32_t k = 0; k < 8; k++) {
      Set(0x97D9 + 8 * us + k, k < frames.size() ? frames[k] : 0);
      Set(0x9799 + 8 * us + k, k < durations.size() ? durations[k] : 0);
    }
    Set(0x974A + us, 5);
    Set(0x5E0D + us, 5);
  }
  void Group(int32_t g) {
    Set(0x00A4, uint8_t(g));
    QvBattleIdleSchedule(ctx);
  }
};

// ---- The enemy pass ----

struct OrderCase {
  int32_t group, deferredSlot;  // -1: no flag set
  int32_t order[3];
};

TEST_F(Idle, TheEnemyPassStartsAtTheDeferredSlotAndGroupThreeHoldsTwo) {
  const OrderCase cases[] = {
      {1, -1, {0, 1, 2}}, {1, 2, {2, 0, 1}}, {2, 4, {4, 5, 3}}, {3, -1, {6, 7, -1}}, {3, 7, {7, 6, -1}},
  };
  for (const OrderCase& k : cases) {
    for (uint32_t s = 0; s < 8; s++) Set(0x9925 + s, 0);
    for (uint32_t s = 0; s < 8; s++) Set(0x9694 + s, 9);  // nobody due
    if (k.deferredSlot >= 0) Set(0x9925 + uint32_t(k.deferredSlot), 1);
    Group(k.group);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(int8_t(Get(0x992D + i)), k.order[i]) << k.group << " " << i;
    if (k.deferredSlot >= 0) {
      EXPECT_EQ(Get(0x9925 + uint32_t(k.deferredSlot)), 0) << k.group;
    }
    EXPECT_EQ(Get(0x00A4), k.group);  // the schedule leaves the group as it was
    EXPECT_EQ(Get(0x9841), 3);
  }
}

TEST_F(Idle, GroupValuesOutsideZeroToThreeDoNothing) {
  Set(0x00A4, 4);
  Set(0x9694, 1);
  EXPECT_EQ(QvBattleIdlePass(ctx), 4);
  EXPECT_EQ(Get(0x9694), 1);
  EXPECT_EQ(Get(0x9841), 0);
}

// Durations 5, 5, 0: the first two poses take turns, five passes each.
TEST_F(Idle, ASequenceEndedByAZeroDurationCyclesItsFirstPoses) {
  Install();
  Sequence(0, {0x10, 0x11, 0x12}, {5, 5, 0});
  Set(0x9694, 1);
  std::string shown;
  for (int32_t pass = 0; pass < 16; pass++) {
    Group(1);
    shown += std::to_string(Get(0x990A) - 0x10);
  }
  EXPECT_EQ(shown, "0000011111000001");
  EXPECT_EQ(Get(0x969C), 0);
}

TEST_F(Idle, AFirstDurationOfZeroRestartsAtIndexZeroOnEveryStep) {
  Install();
  Sequence(0, {0x20, 0x21, 0x22}, {0});
  Set(0x969C, 2);
  Set(0x9694, 1);
  Group(1);
  EXPECT_EQ(Get(0x967B), 0x20);
  EXPECT_EQ(Get(0x969C), 0);
  EXPECT_EQ(Get(0x9694), 0);
}

// A new request loads the sequence of the mode at the movement facing; a
// mode of pose type 1 restarts the arrival count.
TEST_F(Idle, ACommittedRequestLoadsItsPoseSequenceFromTheImage) {
  QvTestBattleEnemy e{};
  e.animIndex = 10;
  e.poseTable = 0x1000;
  e.nextPoseTable = 0x1040;
  e.secondTable = 0x3000;
  QvTestBattleRomEnemy(rom, 5, e);
  QvTestRomPut8(rom, 0x0CFB91 + 1, 1);  // mode 1: pose type 1, its frames 4 bytes on
  for (int32_t k = 0; k < 8; k++) {
    QvTestRomPut8(rom, 0x241000 + 0x10 + 4 + k, uint8_t(0x60 + k));  // facing 1 (stride 0x10)
    QvTestRomPut8(rom, 0x243000 + 4 + k, uint8_t(k + 1));
  }
  for (int32_t code = 0; code < 256; code++) QvTestRomPut8(rom, 0x0CFBCE + code, uint8_t(3 * code));
  Install();
  Set(QvBattleCmbOffset(3), 5);
  Set(0x974A, 0xFF);
  Set(0x5E0D, 1);
  Set(0x96DE, 1);
  Set(0x9829, 4);
  Set(0x9694, 9);
  Group(1);
  EXPECT_EQ(Get(0x974A), 1);
  EXPECT_EQ(Get(0x96E9), 1);
  for (uint32_t k = 0; k < 8; k++) {
    EXPECT_EQ(Get(0x97D9 + k), 0x60 + k) << k;
    EXPECT_EQ(Get(0x9799 + k), 3 * (k + 1)) << k;
  }
  EXPECT_EQ(Get(0x9829), 0);
}

TEST_F(Idle, WithoutAnImageTheModeCommitsAndTheSequenceStays) {
  Sequence(0, {0x31, 0x32}, {4, 4});
  Set(0x5E0D, 6);
  Set(0x9694, 9);
  Group(1);
  EXPECT_EQ(Get(0x974A), 6);
  EXPECT_EQ(Get(0x97D9), 0x31);
  EXPECT_EQ(Get(0x9799 + 1), 4);
}

// Group 1 is combatants 3, 4 and 5: the first uploads, 4 may take the
// second upload, 5 may not and goes first next time.
TEST_F(Idle, AThirdSlotDueInOnePassDefersAndLeadsTheNextPass) {
  Install();
  for (int32_t s = 0; s < 3; s++) {
    Sequence(s, {uint8_t(0x40 + s)}, {6});
    Set(0x9694 + uint32_t(s), 1);
    Set(0x990A + uint32_t(s), 0xFF);
  }
  Group(1);
  EXPECT_EQ(Get(0x990A), 0x40);
  EXPECT_EQ(Get(0x990A + 1), 0x41);
  EXPECT_EQ(Get(0x990A + 2), 0xFF);
  EXPECT_EQ(Get(0x9912), 2);
  EXPECT_EQ(Get(0x9925 + 2), 1);
  EXPECT_EQ(Get(0x9694 + 2), 1);  // retried on the next pass
  Group(1);
  EXPECT_EQ(Get(0x992D), 2);
  EXPECT_EQ(Get(0x990A + 2), 0x42);
  EXPECT_EQ(Get(0x9925 + 2), 0);
}

TEST_F(Idle, AStaticGraphicsKindStepsItsSequenceWithoutUploading) {
  Install();
  Sequence(0, {0x50, 0x51}, {2, 2});
  Set(0x967C + 3, 3);
  Set(0x9694, 1);
  Set(0x990A, 0xFF);
  Group(1);
  EXPECT_EQ(Get(0x990A), 0xFF);
  EXPECT_EQ(Get(0x969C), 1);
  EXPECT_EQ(Get(0x9912), 0);
}

// The walk trace names each pass, commit, step and deferral.
TEST_F(Idle, TheWalkTraceNamesThePassTheCommitTheStepAndTheDeferral) {
  Install();
  for (int32_t s = 0; s < 3; s++) {
    Sequence(s, {uint8_t(0x40 + s)}, {6});
    Set(0x9694 + uint32_t(s), 1);
    Set(0x990A + uint32_t(s), 0xFF);
  }
  Set(0x5E0D, 7);  // slot 0 commits mode 7: enemy 0 of a zeroed image has an empty sequence
  ctx->frame = 33;
  std::string out;
  {
    QvTestEnv trace("QV_BATTLE_WALKTRACE", "1");
    QvBattleIdleTraceTestReset();
    testing::internal::CaptureStderr();
    Group(1);
    out = testing::internal::GetCapturedStderr();
  }
  QvBattleIdleTraceTestReset();
  EXPECT_EQ(out,
            "idlewalk f33 grp=1 order=0,1,2\n"
            "idlecommit f33 slot=0 mode=05->07 fac=0 cur=0 tmr=1\n"
            "idletick f33 slot=0 pose=00 chg=1 cur=0 tmr=0 up=1\n"
            "idletick f33 slot=1 pose=41 chg=1 cur=0 tmr=6 up=2\n"
            "idledefer f33 slot=2 pose=42 up=2\n");
}

// ---- The party walk ----

// Character c's ladder at the class's window (4 x class) and its poses at
// facing 0.
void PcClass(QvTestRom& rom, int32_t c, int32_t cls, std::vector<uint8_t> dwells, std::vector<uint8_t> poses) {
  QvTestPcLadderPut(rom, c, 4 * cls, dwells);
  QvTestPcPosesPut(rom, c, 0, 4 * cls, poses);
}

TEST_F(Idle, WithTwoSeatsDueTheSecondDefersAndGoesFirstNextTime) {
  PcClass(rom, 0, 3, {10, 10}, {0x70, 0x71});
  PcClass(rom, 1, 3, {10, 10}, {0x74, 0x75});
  Install();
  for (uint32_t s = 0; s < 3; s++) {
    Set(0x9907 + s, 0xFF);
    Set(0x968C + s, 0xFF);
  }
  Set(0x9689, 1);
  Set(0x9689 + 1, 1);
  Set(0x9689 + 2, 9);
  Group(0);
  EXPECT_EQ(Get(0x9907), 0x70);
  EXPECT_EQ(Get(0x9689), 2);  // dwell 10 / 5
  EXPECT_EQ(Get(0x9907 + 1), 0xFF);
  EXPECT_EQ(Get(0x9922 + 1), 1);
  EXPECT_EQ(Get(0x9689 + 1), 1);  // not counted down
  Group(0);
  EXPECT_EQ(Get(0x992D), 1);
  EXPECT_EQ(Get(0x9907 + 1), 0x74);
  EXPECT_EQ(Get(0x968C + 1), 0);
  EXPECT_EQ(Get(0x92), 3);
}

TEST_F(Idle, TheLadderRunsOnUntilAZeroDwellAndStartsAgain) {
  PcClass(rom, 0, 3, {10, 7, 0}, {0x70, 0x71, 0x72});
  Install();
  Set(0x968C, 0xFF);
  Set(0x9907, 0xFF);
  Set(0x95D5, 0);  // the seat's menu is drawn: the standing class uploads
  std::string seen;
  for (int32_t n = 0; n < 4; n++) {
    Set(0x9689, 1);
    Group(0);
    seen += std::to_string(Get(0x968C)) + ":" + std::to_string(Get(0x967B) - 0x70) + " ";
  }
  EXPECT_EQ(seen, "0:0 1:1 0:0 1:1 ");
  EXPECT_EQ(Get(0x9689), 1);  // a dwell of 7 counts 1 pass
  EXPECT_EQ(Get(0xB7), 2);
}

// The renderer shows a ladder's published pose first: a new pose the walk
// uploads takes over from it; one the upload did not take (no graphics
// banks in the image) leaves it.
TEST_F(Idle, ANewPoseTheWalkUploadsTakesOverFromTheLaddersPose) {
  PcClass(rom, 0, 3, {10}, {0x70});
  for (const int32_t len : {-1, 0x10FFFF}) {
    Install(len);
    Set(0x9907, 0xFF);
    Set(0xA103, 0);
    Set(0x968C, 0xFF);
    Set(0x9689, 1);
    ctx->ladderPose[0] = 0x55;
    Group(0);
    EXPECT_EQ(ctx->ladderPose[0], len < 0 ? -1 : 0x55) << len;
    EXPECT_EQ(Get(0x9907), len < 0 ? 0x70 : 0xFF) << len;
  }
}

TEST_F(Idle, DuringTheFleeHoldTheStandingClassShowsItsOwnAndRestartsItsLadder) {
  PcClass(rom, 0, 0x2B, {15, 15}, {0x7A, 0x7B});
  Install();
  Set(0x99CF, 1);
  Set(0x968C, 1);
  Set(0x9689, 1);
  Set(0x9907, 0xFF);
  Group(0);
  EXPECT_EQ(Get(0xA440), 0x2B);
  EXPECT_EQ(Get(0x968C), 0);
  EXPECT_EQ(Get(0x967B), 0x7A);
  EXPECT_EQ(Get(0xA103), 0x2B);
  EXPECT_EQ(Get(0x9907), 0x7A);
  EXPECT_EQ(Get(0x9689), 3);
}

// The facing token names seat 0: unplaced, it turns toward the nearest
// enemy by the layout record. A token naming another seat passes to the
// seat walked, pending.
TEST_F(Idle, TheSeatTheTokenNamesTurnsTowardTheNearestEnemy) {
  QvTestGeometryPack pack;
  ASSERT_TRUE(pack.Loaded());
  PcClass(rom, 0, 3, {10}, {0x70});
  Install();
  Set(0x29B0, 8);  // seat 0 at (128, 96)
  Set(0x29B1, 6);
  for (uint32_t k = 0; k < 8; k++) Set(0x29BF + 12 * k + 6, 0x80);
  Set(0x29BF + 6, 0);  // enemy 0 at (48, 96): to the left
  Set(0x29BF, 3);
  Set(0x29BF + 1, 6);
  Set(0x96DB, 1);
  Set(0xA098, 0);
  Set(0x9689, 1);
  Set(0x9689 + 1, 5);
  Group(0);
  EXPECT_EQ(Get(0x96DB), QvTestFaceCode(QvBattleBearing(128, 96, 48, 96)));
  EXPECT_NE(Get(0x96DB), 1);
  EXPECT_EQ(Get(0xA098), 0);
  // A token naming seat 2 passes to seat 0, pending, and turns nobody.
  Set(0xA098, 2);
  Set(0x96DB, 1);
  Set(0x9689, 1);
  Group(0);
  EXPECT_EQ(Get(0xA098), 0x80);
  EXPECT_EQ(Get(0x96DB), 1);
}

// ---- The pose upload ----

// Combatant 4 of graphics kind 1: a pose is four tile entries (two rows of
// two) and two cell bytes in bank $E5 from $8000, the tiles in bank $7F at
// $4000; it lands at $6000 (rows $200 apart) and its cells at $9F57.
struct Upload : Idle {
  static constexpr int32_t kData = 0x258000;
  void SetUp() override {
    Idle::SetUp();
    QvTestRomPut16(rom, 0x0CF40A + 2, 10);  // pose size of kind 1
    QvTestRomPut8(rom, 0x0CF92D + 4, 12);   // combatant 4's pointer entry
    QvTestRomPut8(rom, 0x0CF3C2 + 14, 2);   // class 1: 2 tiles a row
    QvTestRomPut8(rom, 0x0CF3C3 + 14, 2);   // 2 rows
    QvTestRomPut16(rom, 0x0CF3B6 + 14, 0x0000);
    QvTestRomPut16(rom, 0x0CF3B6 + 14 + 2, 0x0200);
    QvTestRomPut16(rom, 0x0CF941 + 8, 0x6000);
    QvTestRomPut8(rom, 0x0CF4FC + 1, 2);
    QvTestRomPut16(rom, 0x0CF917 + 8, 0x0010);
    for (int32_t b = 0; b < 256; b++) QvTestRomPut8(rom, 0x00FD00 + b, uint8_t(b ^ 0xFF));
    // Pose 1: tile 1, an empty entry, tile 2 flipped, tile 1; cells 5, -5.
    QvTestRomPutBlock(rom, kData + 10, {0x01, 0x00, 0x00, 0x08, 0x02, 0x40, 0x01, 0x00, 0x05, 0xFB});
    QvBattleWr16(rig.w, 0x1C78 + 12, 0x8000);
    Set(0x1C7A + 12, 0xE5);
    QvBattleWr16(rig.w, 0x1C57 + 12, 0x4000);
    Set(0x1C59 + 12, 0x7F);
    for (uint32_t b = 0; b < 32; b++) {
      rig.w->bytes[0x10000 + 0x4000 + 32 + b] = uint8_t(0x10 + b);
      rig.w->bytes[0x10000 + 0x4000 + 64 + b] = uint8_t(0x80 + b);
    }
    Set(0x967C + 4, 1);
    Set(0x9907 + 4, 0xFF);
    Set(0x9922 + 4, 1);
    Set(0x967B, 1);
    for (uint32_t b = 0; b < 0x240; b++) Set(0x6000 + b, 0xEE);
  }
};

TEST_F(Upload, ThePoseCopiesItsTilesFlipsAndBlanksAndItsCellWords) {
  Install();
  const uint32_t gen = QvBattleSheetGen(4);
  QvBattlePoseUpload(rig.w, 4);
  for (uint32_t b = 0; b < 32; b++) {
    EXPECT_EQ(Get(0x6000 + b), 0x10 + b) << b;
    EXPECT_EQ(Get(0x6020 + b), 0) << b;
    EXPECT_EQ(Get(0x6200 + b), (0x80 + b) ^ 0xFF) << b;
    EXPECT_EQ(Get(0x6220 + b), 0x10 + b) << b;
  }
  EXPECT_EQ(Get(0x6040), 0xEE);  // nothing past the row
  EXPECT_EQ(QvBattleRd16(rig.w, 0x9F57), 0x0005);
  EXPECT_EQ(QvBattleRd16(rig.w, 0x9F59), 0xFFFB);
  EXPECT_EQ(Get(0x9907 + 4), 1);
  EXPECT_EQ(Get(0x9922 + 4), 0);
  EXPECT_EQ(Get(0x9912), 1);
  EXPECT_EQ(Get(0x88), 4);
  EXPECT_EQ(QvBattleSheetGen(4), gen + 1);
}

struct NoUploadCase {
  const char* what;
  int32_t imageLen;  // -1 whole
  uint8_t kind, shown;
};

TEST_F(Upload, NoTilesMoveForTheSamePoseAStaticKindOrAShortImage) {
  const NoUploadCase cases[] = {
      {"same pose", -1, 1, 1},
      {"static kind", -1, 3, 0xFF},
      {"image of 0x10FFFF bytes", 0x10FFFF, 1, 0xFF},
      {"no image", 0, 1, 0xFF},
  };
  for (const NoUploadCase& k : cases) {
    Install(k.imageLen);
    Set(0x967C + 4, k.kind);
    Set(0x9907 + 4, k.shown);
    Set(0x9912, 0);
    const uint32_t gen = QvBattleSheetGen(4);
    QvBattlePoseUpload(rig.w, 4);
    EXPECT_EQ(Get(0x6000), 0xEE) << k.what;
    EXPECT_EQ(Get(0x9912), 0) << k.what;
    EXPECT_EQ(Get(0x9907 + 4), k.shown) << k.what;
    EXPECT_EQ(QvBattleSheetGen(4), gen) << k.what;
  }
}

struct BusCase {
  int32_t bank, address;
  uint8_t want;
};

TEST_F(Idle, TheBusReadsWorkRamItsLowMirrorOrTheImage) {
  QvTestRomPut8(rom, 0x002000, 0xA1);
  QvTestRomPut8(rom, 0x010005, 0xA2);
  QvTestRomPut8(rom, 0x010100, 0xA3);
  QvTestRomPut8(rom, 0x3FFFFF, 0xA4);
  Install();
  Set(0x1234, 0xB1);
  rig.w->bytes[0x10010] = 0xB2;
  Set(0x1FFF, 0xB3);
  Set(0x0100, 0xB4);
  const BusCase cases[] = {
      {0x7E, 0x1234, 0xB1}, {0x7F, 0x0010, 0xB2}, {0x00, 0x1FFF, 0xB3}, {0x80, 0x0100, 0xB4},
      {0xBF, 0x1FFF, 0xB3}, {0x00, 0x2000, 0xA1}, {0xC1, 0x0005, 0xA2}, {0x41, 0x0100, 0xA3},
      {0xFF, 0xFFFF, 0xA4},
  };
  for (const BusCase& k : cases)
    EXPECT_EQ(QvBattleBusByte(rig.w, k.bank, k.address), k.want) << std::hex << k.bank << ":" << k.address;
  install.reset();
  EXPECT_EQ(QvBattleBusByte(rig.w, 0xC1, 0x0005), 0);
}

// ---- The exit write-back ----

struct ExitCase {
  uint8_t cmdFlag, techFlag;
  uint8_t cmd, tech, item;  // $2C7C + 4 x 2, $2C7D + 4 x 2, $2C98 after
};

TEST_F(Idle, TheExitWritesPositionsPosesAndTheCursorsItsFlagsAllow) {
  const ExitCase cases[] = {
      {0, 0, 0xC0, 0xC1, 0xC2}, {1, 0, 0x31, 0xC1, 0xC2}, {0, 1, 0xC0, 0x32, 0x33}, {1, 1, 0x31, 0x32, 0x33},
  };
  for (const ExitCase& k : cases) {
    ctx->cmbPlaced = 1;
    Set(0x2980, 2);     // seat 0 holds character 2
    Set(0x2981, 0x80);  // seat 1 is empty
    Set(0x2C7C + 8, 0xC0);
    Set(0x2C7D + 8, 0xC1);
    Set(0x2C98, 0xC2);
    Set(0x2C7C, 0xD0);  // character 0's: no seat writes them
    Set(0x9916, 0x31);
    Set(0xA866, 0x32);
    Set(0x95E6, 0x33);
    Set(0xA0D4, k.cmdFlag);
    Set(0xA0D5, k.techFlag);
    Set(0x1D0C, 0x9A);
    Set(0x1D23, 0x57);
    Set(0x9907, 0x44);
    Set(0x1D0C + 5, 0x31);  // enemy 2
    Set(0x1D23 + 5, 0x8F);
    Set(0x990A + 2, 0x12);
    QvBattleExitSave(ctx);
    EXPECT_EQ(Get(0x29B0), 0x9);
    EXPECT_EQ(Get(0x29B1), 0x5);
    EXPECT_EQ(Get(0x29B2), 0xA);
    EXPECT_EQ(Get(0x29B3), 0x7);
    EXPECT_EQ(Get(0x29B4), 0x44);
    const uint32_t e = 0x29BF + 24;
    EXPECT_EQ(Get(e), 0x3);
    EXPECT_EQ(Get(e + 1), 0x8);
    EXPECT_EQ(Get(e + 2), 0x1);
    EXPECT_EQ(Get(e + 3), 0xF);
    EXPECT_EQ(Get(e + 4), 0x12);
    EXPECT_EQ(Get(0x2C7C + 8), k.cmd);
    EXPECT_EQ(Get(0x2C7D + 8), k.tech);
    EXPECT_EQ(Get(0x2C98), k.item);
    EXPECT_EQ(Get(0x2C7C), 0xD0);
  }
}

TEST_F(Idle, BeforeThePlacementTheExitLeavesTheLayoutAsTheFieldLeftIt) {
  ctx->cmbPlaced = 0;
  Set(0x29B0, 0x0C);
  Set(0x1D0C, 0x9A);
  Set(0xA0D4, 1);
  Set(0x9916, 0x31);
  QvBattleExitSave(ctx);
  EXPECT_EQ(Get(0x29B0), 0x0C);
  EXPECT_EQ(Get(0x2C7C), 0);
}

// ---- The render sweeps' seeding ----

TEST_F(Idle, TheIdleSeedTakesTheCapturesPoseBookkeeping) {
  std::vector<uint8_t> cap(kQvWramSize, 0);
  cap[0x00A4] = 6;
  cap[0xA098] = 0x82;
  cap[0x00E5] = 0;
  cap[0x974A + 7] = 0x11;
  cap[0x5E0D + 7] = 0x12;
  cap[0x97D9 + 8 * 7 + 7] = 0x13;
  cap[0x9799 + 8 * 7 + 7] = 0x14;
  cap[0x9925 + 7] = 1;
  cap[0xA103 + 2] = 0x15;
  cap[0x96DB + 2] = 3;
  ctx->enemyTurnReady = 1;
  const uint32_t gen = QvBattleSheetGen(10), seatGen = QvBattleSheetGen(2);
  QvBattleWalkSeedIdle(ctx, cap.data());
  EXPECT_EQ(Get(0x00A4), 2);
  EXPECT_EQ(Get(0xA098), 0x82);
  EXPECT_EQ(ctx->liveTick, 1);
  EXPECT_EQ(ctx->enemyTurnReady, 0);
  EXPECT_EQ(Get(0x974A + 7), 0x11);
  EXPECT_EQ(Get(0x5E0D + 7), 0x12);
  EXPECT_EQ(Get(0x97D9 + 8 * 7 + 7), 0x13);
  EXPECT_EQ(Get(0x9799 + 8 * 7 + 7), 0x14);
  EXPECT_EQ(Get(0x9925 + 7), 1);
  EXPECT_EQ(Get(0xA103 + 2), 0x15);
  EXPECT_EQ(Get(0x96DB + 2), 3);
  EXPECT_EQ(ctx->dissolvePose[7], 255);
  EXPECT_EQ(QvBattleSheetGen(10), gen + 1);
  EXPECT_EQ(QvBattleSheetGen(2), seatGen);
}

// Every second sweep frame runs a pass, the groups in turn: each group has
// its pass every eighth frame.
TEST_F(Idle, TheIdleSweepGivesEachGroupItsPassEveryEighthFrame) {
  std::vector<uint8_t> cap(kQvWramSize, 0);
  for (uint32_t s = 0; s < 8; s++) cap[0x9694 + s] = 200;
  for (uint32_t s = 0; s < 3; s++) cap[0x9689 + s] = 200;
  QvBattleWalkSeedIdle(ctx, cap.data());
  std::string groups;
  for (int32_t n = 1; n <= 16; n++) {
    if (QvBattleWalkIdleStep(ctx)) groups += std::to_string(n) + ":" + std::to_string(Get(0x993B)) + " ";
  }
  EXPECT_EQ(groups, "2:1 4:2 6:3 8:0 10:1 12:2 14:3 16:0 ");
}

TEST_F(Idle, TheIdleSweepWaitsWhileTheEffectTeardownRuns) {
  std::vector<uint8_t> cap(kQvWramSize, 0);
  QvBattleWalkSeedIdle(ctx, cap.data());
  ctx->fxTeardownStep = 2;
  ctx->enemyTurnReady = 1;
  const int32_t tick = ctx->liveTick;
  EXPECT_EQ(QvBattleWalkIdleStep(ctx), 0);
  EXPECT_EQ(ctx->enemyTurnReady, 0);
  EXPECT_EQ(ctx->liveTick, tick);
}

TEST_F(Idle, TheMoveSeedTakesPositionsAndTheMovementTableAndPlacesTheCombatants) {
  std::vector<uint8_t> cap(kQvWramSize, 0);
  cap[0x1D0C + 9] = 0x70;
  cap[0xA050 + 9] = 0x61;
  cap[0x9897 + 6] = 0x21;
  cap[0x989F + 6] = 0x22;
  cap[0x9839 + 6] = 0x23;
  cap[0x9829 + 6] = 9;
  cap[0x96DE + 6] = 6;
  ctx->enemyPendingActor = 5;
  ctx->enemyPendingTech = 1;
  Set(0x971E + 9, 0x33);
  QvBattleMoveSeed(ctx, cap.data());
  EXPECT_EQ(Get(0x1D0C + 9), 0x70);
  EXPECT_EQ(Get(0xA050 + 9), 0x61);
  EXPECT_EQ(Get(0x971E + 9), 8);  // no headers: 8
  EXPECT_EQ(Get(0x9897 + 6), 0x21);
  EXPECT_EQ(Get(0x989F + 6), 0x22);
  EXPECT_EQ(Get(0x9839 + 6), 0x23);
  EXPECT_EQ(Get(0x9829 + 6), 1);
  EXPECT_EQ(ctx->cmbFacing[9], 2);
  EXPECT_EQ(ctx->enemyPendingActor, -1);
  EXPECT_EQ(ctx->enemyPendingTarget, -1);
  EXPECT_EQ(ctx->enemyPendingTech, 0);
  EXPECT_EQ(ctx->cmbPlaced, 1);
}

}  // namespace
