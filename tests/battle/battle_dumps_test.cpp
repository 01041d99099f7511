/*
 * Drives three debug outputs of the battle through environment variables and context fields, then
 * compares the text on stderr, the notes or the written file. One output dumps memory to a file on
 * a chosen frame, one prints watched memory ranges when they change, and one prints the
 * combatants' positions and poses. The tests set ctx->frame by hand instead of running the battle,
 * so the order of frame changes and calls matters.
 */
#include "battle/battle_dumps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/battle_frame_rig.h"
#include "support/temp_files.h"

namespace {

// gtest allows one stderr capture at a time, so fn must not start another.
std::string Captured(void (*fn)(const QvBattleContext*), const QvBattleContext* ctx) {
  testing::internal::CaptureStderr();
  fn(ctx);
  return testing::internal::GetCapturedStderr();
}

// The setting is a path and a frame number split by a comma. The file holds 65,536 bytes of
// memory, 2,048 of layer map and 4,096 of layer tiles, and one marked byte in each part proves
// their order.
TEST(FxDump, WritesBankAndEffectLayerThenSaysSo) {
  QvTestDir dir;
  const std::string path = dir.File("fx.bin");
  QvTestEnv env("QV_BATTLE_FXDUMP", (path + ",3").c_str());
  QvBattleFrameRig rig;
  rig.Set(0x1234, 0x5A);
  rig.ctx->fxLayerMap[7] = 0x11;
  rig.ctx->fxLayerTiles[4095] = 0x22;
  rig.ctx->frame = 2;
  EXPECT_EQ(Captured(QvBattleFxDump, rig.ctx.get()), "");
  rig.ctx->frame = 3;
  EXPECT_EQ(Captured(QvBattleFxDump, rig.ctx.get()), "fxdump f3 -> " + path + "\n");
  const std::vector<uint8_t> got = QvTestReadFile(path);
  ASSERT_EQ(got.size(), 0x10000u + 2048 + 4096);
  EXPECT_EQ(got[0x1234], 0x5A);
  EXPECT_EQ(got[0x10000 + 7], 0x11);
  EXPECT_EQ(got.back(), 0x22);
}

// The path comes to 601 characters, and two calls on the chosen frame must share a single note.
TEST(FxDump, RefusesAPathLongerThan511AndSaysSoOnce) {
  QvTestDir dir;
  const std::string path = dir.path + "/" + std::string(600 - dir.path.size(), 'a');
  QvTestEnv env("QV_BATTLE_FXDUMP", (path + ",1").c_str());
  QvBattleFrameRig rig;
  rig.ctx->frame = 1;
  QvTestNotes notes;
  EXPECT_EQ(Captured(QvBattleFxDump, rig.ctx.get()), "");
  EXPECT_EQ(Captured(QvBattleFxDump, rig.ctx.get()), "");
  EXPECT_EQ(notes.Count("[battle] QV_BATTLE_FXDUMP: the path is longer than 511 characters, no dump\n"), 1);
  EXPECT_TRUE(QvTestReadFile(path.substr(0, 511)).empty());
}

TEST(FxDump, PathOf511IsTaken) {
  QvTestDir dir;
  // Folders of 100 characters, as no name of a path may be longer than 255.
  std::string folder = dir.path;
  while (511 - folder.size() > 101) folder += "/" + std::string(100, 'd');
  // Opening a file does not create its folders, so they must exist first.
  std::filesystem::create_directories(folder);
  // The name fills what is left after the slash: a 20-character start grows by four folders to
  // 424, which leaves 86 for the name.
  const std::string path = folder + "/" + std::string(511 - folder.size() - 1, 'b');
  ASSERT_EQ(path.size(), 511u);
  QvTestEnv env("QV_BATTLE_FXDUMP", (path + ",1").c_str());
  QvBattleFrameRig rig;
  rig.ctx->frame = 1;
  EXPECT_EQ(Captured(QvBattleFxDump, rig.ctx.get()), "fxdump f1 -> " + path + "\n");
}

// The name becomes the test's suffix, and the note is text that must occur somewhere in the notes.
struct FailCase {
  const char* name;
  const char* path;
  const char* note;
};

class FxDumpFails : public testing::TestWithParam<FailCase> {};

TEST_P(FxDumpFails, ReportsTheFailureAndNeverTheDumpLine) {
  QvTestEnv env("QV_BATTLE_FXDUMP", (std::string(GetParam().path) + ",1").c_str());
  QvBattleFrameRig rig;
  rig.ctx->frame = 1;
  QvTestNotes notes;
  const std::string err = Captured(QvBattleFxDump, rig.ctx.get());
  EXPECT_EQ(err.find("fxdump f1 ->"), std::string::npos);
  EXPECT_NE(notes.text.find(GetParam().note), std::string::npos) << notes.text;
}

// On Linux /dev/full opens normally but fails each write for lack of space, which reaches the
// write error without filling a disk.
INSTANTIATE_TEST_SUITE_P(Cases, FxDumpFails,
                         testing::Values(FailCase{"open", "/nonexistent-folder/fx.bin", "[battle] fxdump f1: cannot open"},
                                         FailCase{"write", "/dev/full", "[battle] fxdump f1: the write to /dev/full failed"}),
                         [](const testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

TEST(MemMon, WholeBankItemStaysInsideTheLine) {
  QvTestEnv env("QV_BATTLE_MEMMON", "0000:FFFF,1000");
  QvBattleFrameRig rig;
  rig.ctx->frame = 1;
  const std::string line = Captured(QvBattleMemMon, rig.ctx.get());
  ASSERT_FALSE(line.empty());
  EXPECT_LE(line.size(), size_t(kQvMemMonLineMax));
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  // Searching backwards from position 0 can match only at the start of the line.
  EXPECT_EQ(line.rfind("memmon f1 rel=-1  0000=0000", 0), 0u);
  EXPECT_EQ(line.find("1000="), std::string::npos);  // no room left for the second item
}

TEST(MemMon, PrintsTheFirstFrameThenOnlyChangesMarkedWithAStar) {
  // Items are hex addresses with an optional hex length, 1 by default. The last two, no hex number
  // and an address past $FFFF, are left out of the output.
  QvTestEnv env("QV_BATTLE_MEMMON", "A013,99CD:3,zz,10000");
  QvBattleFrameRig rig;
  rig.ctx->frame = 1;
  EXPECT_EQ(Captured(QvBattleMemMon, rig.ctx.get()), "memmon f1 rel=-1  A013=00  99CD=000000\n");
  rig.ctx->frame = 2;
  EXPECT_EQ(Captured(QvBattleMemMon, rig.ctx.get()), "");
  // This is the second byte of the 99CD item, so the star follows 7F and not the whole item; the
  // unchanged A013 is printed again too.
  rig.Set(0x99CE, 0x7F);
  rig.ctx->frame = 3;
  // While an action is live, rel counts frames from its start, here 3 - 1 = 2; otherwise it is -1.
  rig.ctx->actionLive = 1;
  rig.ctx->actionStart = 1;
  EXPECT_EQ(Captured(QvBattleMemMon, rig.ctx.get()), "memmon f3 rel=2  A013=00  99CD=007F*00\n");
}

TEST(MemMon, ItemsPastTheItemColumnAreNotStarted) {
  // The first item's 2,016 bytes end at column 4,055, inside the line but
  // past the column where items may start: the second never starts.
  QvTestEnv env("QV_BATTLE_MEMMON", "2000:7E0,0010");
  QvBattleFrameRig rig;
  rig.ctx->frame = 1;
  const std::string line = Captured(QvBattleMemMon, rig.ctx.get());
  EXPECT_LE(line.size(), size_t(kQvMemMonLineMax));
  // The head takes 16 columns, two spaces with the address and equals sign 7, and the digits
  // 4,032, which makes 4,055 before the newline.
  EXPECT_EQ(line.size(), 4055u + 1);
  EXPECT_EQ(line.find("0010="), std::string::npos);
}

TEST(PosTrace, SilentUntilTheCombatantsArePlaced) {
  QvBattleFrameRig rig;
  EXPECT_EQ(Captured(QvBattlePosTrace, rig.ctx.get()), "");
}

}  // namespace

namespace {

TEST(PosTrace, PlacedCombatantsPrintTheirPositionsAndPublishedPoses) {
  QvTestEnv env("QV_BATTLE_POSTRACE", "1");
  QvBattleFrameRig rig;
  rig.ctx->cmbPlaced = 1;
  rig.ctx->frame = 77;
  // Byte i of both tables is joined into one group, so i = 10 prints as 1A8A.
  for (uint32_t i = 0; i < 11; i++) {
    rig.Set(0x1D0C + i, uint8_t(0x10 + i));
    rig.Set(0x1D23 + i, uint8_t(0x80 + i));
  }
  // A pose of -1 prints as FF.
  for (int32_t c = 0; c < 11; c++) rig.ctx->ascPoseShown[c] = -1;
  // The pose pairs start at combatant 3 and run to 10, memory byte first and shown pose second, so
  // this is the 21 of the first pair and ascPoseShown[4] the 05 of the second.
  rig.Set(0x9907 + 3, 0x21);
  rig.ctx->ascArmed = 1;
  rig.ctx->ascPoseShown[4] = 0x05;
  EXPECT_EQ(Captured(QvBattlePosTrace, rig.ctx.get()),
            "bpos f77 1080 1181 1282 1383 1484 1585 1686 1787 1888 1989 1A8A pose 21/FF 00/05 00/FF 00/FF 00/FF "
            "00/FF 00/FF 00/FF\n");
}

}  // namespace
