/*
 * Runs the program's self checks on made-up data and compares their exit codes and printed
 * reports. First each check must pass on its fixture; then single bytes are changed, and the
 * report must name the part that was hit. The ROM image, the loaded tables and QV_ROM outlive a
 * single check, so they are reset between tests and between the cases of a loop.
 */
#include "battle_draw/self_checks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "battle_draw/animeng_pose.h"
#include "data/rom_image.h"
#include "support/animeng_check_fixture.h"
#include "support/enemy_sprite_rom.h"
#include "support/temp_files.h"

namespace {

// The checks as the run driver starts them: the pack loaded, no ROM in
// place, QV_ROM naming the fixture's dump (trusted as the supported one).
struct SelfChecks : ::testing::Test {
  QvTestDir dir;
  QvTestRom rom = QvTestRomMake();

  void SetUp() override {
    QvTestAnimengCheckRom(rom);
    Reset();
  }
  void TearDown() override {
    unsetenv("QV_ROM");
    Reset();
    QvRomTestDigestSet(nullptr);
  }
  // Needed before each new dump: a check uses an image already in place and doesn't load the file,
  // so a later case would otherwise be judged on an earlier case's bytes.
  static void Reset() {
    QvRomTestReset();
    QvBattleSelfChecksTestReset();
    QvBattleAnimengTestReset();
  }
  // Both steps take rom as it stands at the call, so a changed byte must be in place before this
  // runs, or the file won't hold it.
  void RomFile() {
    QvTestRomTrust(rom);
    setenv("QV_ROM", QvTestWriteFile(dir.File("dump.sfc"), rom).c_str(), 1);
  }
  // The check's exit code and standard output.
  static std::pair<int32_t, std::string> Run(int32_t (*check)()) {
    testing::internal::CaptureStdout();
    const int32_t code = check();
    return {code, testing::internal::GetCapturedStdout()};
  }
};

TEST_F(SelfChecks, TheAnimationCheckIsByteExactOnItsFixture) {
  QvTestSpritePack pack(QvTestAnimengCheckPack);
  ASSERT_TRUE(pack.Loaded());
  RomFile();
  const auto [code, out] = Run(QvBattleAnimengCheck);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(out,
            "animengcheck: gather idx00-vs-kf6=56/56 idx05-vs-kf7=56/56 idle-period=120 idle-rest=0x04 "
            "idle-swap=0x05 -> BYTE-EXACT\n"
            "animengcheck-atk: gather idx11-vs-atkUp=56/56 idx15-vs-swipeGS1=56/56 -> BYTE-EXACT\n"
            "animengcheck-pc: tavin-stance gather=16/16 pos=4/4  ysolt-stance gather=16/16 pos=4/4  "
            "tavin-strike gather=16/16 -> BYTE-EXACT\n"
            "animengcheck-pc2: penna-idle(0x31) gather=8/8  tobb-idle(0x3B) gather=9/9  penna-ladder=OK -> "
            "BYTE-EXACT\n"
            "animengcheck-ysoltmelee: f0=[1C 2D 90 91 6F ] f2=[24 35 94 95 75 ] -> BYTE-EXACT\n"
            "animengcheck-ysoltbow: f0=[2F 88 89 D3 ] f2=[37 8C 8D D9 ] -> BYTE-EXACT\n");
}

// Each case changes one byte, in the pack or in the ROM. Offsets are built from 32-byte tiles,
// 5120 bytes or 160 tiles to a key frame: 6 * 5120 + 32 * 130 + 5 is byte 5 of tile 130 in key
// frame 6, which costs one match of 56.
TEST_F(SelfChecks, OneChangedByteMakesTheAnimationCheckFail) {
  struct Case {
    const char* what;
    std::function<void(QvTestTablePack&)> pack;
    int32_t romAt;  // a ROM byte changed, -1 none
    const char* line;
  } cases[] = {
      {"a key frame byte", [](QvTestTablePack& p) { QvTestPackTableFind(p, "qvBattleAnimTiles")->data[6 * 5120 + 32 * 130 + 5] ^= 1; },
       -1, "idx00-vs-kf6=55/56"},
      {"a swipe byte", [](QvTestTablePack& p) { QvTestPackTableFind(p, "qvBruxSwipeTiles")->data[32 * 159] ^= 0x80; }, -1,
       "idx15-vs-swipeGS1=55/56"},
      {"a stance object's X", [](QvTestTablePack& p) { QvTestPackTableFind(p, "qvBattleStanceObj")->data[12 * 17 + 2]++; },
       -1, "ysolt-stance gather=16/16 pos=3/4"},
      {"a stance tile", [](QvTestTablePack& p) { QvTestPackTableFind(p, "qvBattleStanceObjTiles")->data[32 * 27]++; }, -1,
       "tavin-stance gather=15/16"},
      {"Penna's ladder", [](QvTestTablePack& p) { QvTestPackTableFind(p, "qvAnimengPennaAtkLadder")->data[7] = 0; }, -1,
       "penna-ladder=BAD -> MISMATCH"},
      {"a Tobb sheet number", [](QvTestTablePack& p) { QvTestPackTableFind(p, "qvAnimengSheetTobb")->data[34 * 8] = 99; },
       -1, "tobb-idle(0x3B) gather=8/9"},
      {"a ladder dwell", [](QvTestTablePack& p) { QvTestPackTableFind(p, "qvAnimengWinBrux")->data[9]++; }, -1,
       "idle-period=121"},
      {"a melee pose byte", [](QvTestTablePack&) {}, 0x243000 + 512 + 202, "f2=[24 35 94 96 75 ] -> MISMATCH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    QvTestRom changed = rom;
    if (c.romAt >= 0) changed[size_t(c.romAt)]++;
    // RomFile works on the member, so the changed copy is swapped in just for that call; the next
    // case then starts from the unchanged dump.
    std::swap(rom, changed);
    RomFile();
    std::swap(rom, changed);
    // The fixture fills the tables first, because the case's change looks up a table by name and
    // writes into it directly.
    QvTestSpritePack pack([&](QvTestTablePack& p) {
      QvTestAnimengCheckPack(p);
      c.pack(p);
    });
    const auto [code, out] = Run(QvBattleAnimengCheck);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    // Equal first and last positions mean the word occurs no more than once.
    EXPECT_EQ(out.find("MISMATCH"), out.rfind("MISMATCH")) << out;  // that part alone
  }
}

// Missing data counts as a failure here, with code 1, unlike the enemy check, which skips. Pose
// bytes that can't be read are printed as FF and the idle figures as 0.
TEST_F(SelfChecks, WithoutItsTablesOrARomTheAnimationCheckFails) {
  QvTestSpritePack pack([](QvTestTablePack&) {});
  setenv("QV_ROM", dir.File("missing.sfc").c_str(), 1);
  const auto [code, out] = Run(QvBattleAnimengCheck);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("animengcheck-ysoltbow: f0=[FF FF FF FF ] f2=[FF FF FF FF ] -> MISMATCH\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("penna-ladder=BAD -> MISMATCH\n"), std::string::npos) << out;
  EXPECT_NE(out.find("idle-period=0 idle-rest=0x00 idle-swap=0x00 -> MISMATCH\n"), std::string::npos) << out;
}

TEST_F(SelfChecks, TheEnemyCheckIsByteExactOnItsFixture) {
  RomFile();
  const auto [code, out] = Run(QvBattleEnemyStageCheck);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(out,
            "enemystagecheck: brux=OK wyrmel=OK mossel=OK vexmire=OK -> BYTE-EXACT\n"
            "enemystagecheck-idle: brux=0x03 wyrmel=0x17(16/16) vexmire=0x00(10/10) -> BYTE-EXACT\n");
}

// The byte is changed in the member itself and put back once the file is written. Filling the
// empty vexmire cell raises both numbers, from 10/10 to 11/11, and must still fail: the check
// holds the cell count to a fixed value, not just the matches to the cells.
TEST_F(SelfChecks, OneChangedByteMakesTheEnemyCheckFail) {
  struct Case {
    const char* what;
    int32_t at;
    uint8_t value;
    const char* line;
  } cases[] = {
      {"mossel's stride", 0x242600 + 2 * 0x31, 0x74, "mossel=BAD vexmire=OK -> MISMATCH\n"},
      {"brux's idle frame", 0x2472C0 + 40 + 12, 4, "brux=0x04 "},
      {"a wyrmel cell past its graphics", 0x1D4628 + 920 + 30, 0x40, "wyrmel=0x17(15/16)"},
      {"an empty vexmire cell", 0x1D7E68 + 20, 0x01, "vexmire=0x00(11/11) -> MISMATCH\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    const uint8_t was = rom[size_t(c.at)];
    rom[size_t(c.at)] = c.value;
    RomFile();
    rom[size_t(c.at)] = was;
    const auto [code, out] = Run(QvBattleEnemyStageCheck);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
  }
}

TEST_F(SelfChecks, WithoutARomTheEnemyCheckSkipsRatherThanPasses) {
  setenv("QV_ROM", dir.File("missing.sfc").c_str(), 1);
  const auto [code, out] = Run(QvBattleEnemyStageCheck);
  EXPECT_EQ(code, kQvSelfCheckSkip);
  // The literal pins the number, so changing the constant alone fails here.
  EXPECT_EQ(code, 77);
  EXPECT_EQ(out, "enemystagecheck: NO ROM (set QV_ROM) -> SKIP\n");
}

TEST_F(SelfChecks, AnImageInPlaceIsUsedWithoutLoading) {
  QvRomTestImageSet(rom.data(), int32_t(rom.size()));
  // QV_ROM names a file that doesn't exist, so a result of 0 can come only from the image set
  // above; falling back to the file would give the skip code.
  setenv("QV_ROM", dir.File("missing.sfc").c_str(), 1);
  const auto [code, out] = Run(QvBattleEnemyStageCheck);
  EXPECT_EQ(code, 0) << out;
}

}  // namespace
