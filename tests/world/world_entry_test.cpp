/*
 * Checks what entering the overworld leaves behind: camera and walk position, cleared and seeded
 * work RAM, sprite lists, object slots and the song posted. Most tests build an EntryRig, which
 * resets the entry state, loads a world from a synthetic blob and shares the work RAM behind
 * QvWramGet; they then prepare bytes, call the entry and read the bytes back. Environment switches
 * are set before the rig, and its destructor removes the QV_OW ones. The parameterised suites and
 * the tests of single helpers need no rig and initialise the work RAM themselves when they read
 * it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <vector>

#include "base/hash.h"
#include "base/le.h"
#include "data/asset_container.h"
#include "data/rom_image.h"
#include "field/wram.h"
#include "support/container_writer.h"
#include "support/world_blob_writer.h"
#include "world/world.h"
#include "world/world_hooks.h"

namespace {

// A world built from one blob, ready to enter.
struct EntryRig {
  QvAssetContainer c{};
  QvWorld world{};
  QvTestWorldBlob blob;
  // The reset and the cleared work RAM come first, because both are shared by the whole process
  // and the tests before this one have written to them. worldInit then reads the blob back out of
  // the adopted container, so the container has to stay open as long as the world is in use.
  explicit EntryRig(QvTestWorldBlob b = {}) : blob(b) {
    QvWorldEntryTestReset();
    QvWramInit(QvWramGet());
    QvTestContainer tc;
    QvTestContainerAdd(tc, kQvWorldBlobKind, 0, QvTestWorldBlobBytes(blob));
    const std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
    // The image is a malloc copy since it has to outlive the local vector. The rig hands it to
    // QvAssetAdopt and never frees it itself.
    uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
    memcpy(image, bytes.data(), bytes.size());
    EXPECT_EQ(QvAssetAdopt(&c, image, int32_t(bytes.size())), 1);
    EXPECT_EQ(worldInit(&c, &world, 0), 1);
  }
  // Takes things down in the opposite order of the constructor, world before container, then
  // clears the process-wide state. Removing the switches here lets one test build several rigs in
  // separate blocks without the first block's switch reaching the second.
  ~EntryRig() {
    QvWorldFree(&world);
    QvAssetClose(&c);
    QvWorldSetRom(nullptr, 0);
    QvWorldEntryTestReset();
    unsetenv("QV_OWAT");
    unsetenv("QV_OWSNAP");
    unsetenv("QV_OWSEEDBOOT");
    unsetenv("QV_OWDIRTY");
  }
  QvWram* w() const { return QvWramGet(); }
  uint8_t at(uint32_t addr) const { return QvWramRead8(QvWramGet(), addr); }
  uint16_t word(uint32_t addr) const { return QvWramRead16(QvWramGet(), addr); }
};

// Tiles are 8 pixels wide and the camera is in pixels. Half a screen is 128 x 112 and the map 1536
// x 1024: tile 100 gives 800 - 128 = 672, while tile 0 gives -128, which wraps to 1408.
struct PlaceCase {
  int32_t tileX, tileY;
  int16_t camX, camY;
};

class WorldCameraPlace : public ::testing::TestWithParam<PlaceCase> {};

// The map wraps: near the left or top edge the camera stands on the far side.
TEST_P(WorldCameraPlace, PutsTheCameraAHalfScreenBackWrappingAtTheEdges) {
  const PlaceCase& pc = GetParam();
  QvWorldCamera cam{};
  // The pan, step, moving and state fields start with values that differ from the expected ones,
  // so the checks below fail if the placement leaves one of them alone.
  cam.panX = 5;
  cam.panY = -5;
  QvWorldWalk walk{};
  walk.stepX = 1;
  walk.moving = 0x80;
  walk.state = 2;
  QvWorldCameraPlace(&cam, &walk, pc.tileX, pc.tileY);
  EXPECT_EQ(cam.bg1x, pc.camX);
  EXPECT_EQ(cam.bg2x, pc.camX);
  EXPECT_EQ(cam.bg1y, pc.camY);
  EXPECT_EQ(cam.bg2y, pc.camY);
  EXPECT_EQ(cam.panX, 0);
  EXPECT_EQ(cam.panY, 0);
  EXPECT_EQ(walk.x, 8 * pc.tileX);
  EXPECT_EQ(walk.targetX, 8 * pc.tileX);
  EXPECT_EQ(walk.y, 8 * pc.tileY);
  EXPECT_EQ(walk.targetY, 8 * pc.tileY);
  EXPECT_EQ(walk.stepX, 0);
  EXPECT_EQ(walk.state, 1);
  EXPECT_EQ(walk.moving, 0);
}

// Tiles (15, 13) and (16, 14) lie on either side of the wrap: 120 - 128 = -8 becomes 1528 and 104
// - 112 = -8 becomes 1016, while one tile further gives exactly 0 on both axes. Tile (191, 127) is
// the last one of the map.
INSTANTIATE_TEST_SUITE_P(Tiles, WorldCameraPlace,
                         ::testing::Values(PlaceCase{0, 0, 1408, 912}, PlaceCase{15, 13, 1408 + 120, 912 + 104},
                                           PlaceCase{16, 14, 0, 0}, PlaceCase{100, 50, 672, 288},
                                           PlaceCase{191, 127, 1400, 904}));

// The entry takes pixels, not tiles. Only x wraps here: 40 - 128 + 1536 = 1448, which is tile 181,
// and 400 - 112 = 288, which is tile 36.
TEST(WorldEnter, AnEntryLeftOfX128PutsTheCameraAtXPlus1408) {
  EntryRig rig;
  QvWorldEnter(&rig.world, 40, 400);
  EXPECT_EQ(rig.world.camera.bg1x, 40 + 1408);
  EXPECT_EQ(rig.world.camera.bg2x, 40 + 1408);
  EXPECT_EQ(rig.world.camera.bg1y, 400 - 112);
  EXPECT_EQ(rig.world.walk.x, 40);
  EXPECT_EQ(rig.world.walk.y, 400);
  // The camera's 8-pixel tiles as the game keeps them.
  EXPECT_EQ(rig.word(0x7E00E3), (40 + 1408) / 8);
  EXPECT_EQ(rig.word(0x7E00E5), (40 + 1408) / 8);
  EXPECT_EQ(rig.word(0x7E00E7), (400 - 112) / 8);
  EXPECT_EQ(rig.word(0x7E00E9), (400 - 112) / 8);
  EXPECT_EQ(rig.world.exitUnderLeader, -1);
}

TEST(WorldEnter, TheTileSwitchReplacesTheEntryAndAnUnparsedOneIsIgnored) {
  {
    // The switch counts in 8-pixel tiles, so 20,30 becomes pixel (160, 240) and overrides the 400,
    // 400 passed in.
    setenv("QV_OWAT", "20,30", 1);
    EntryRig rig;
    QvWorldEnter(&rig.world, 400, 400);
    EXPECT_EQ(rig.world.walk.x, 160);
    EXPECT_EQ(rig.world.walk.y, 240);
  }
  {
    setenv("QV_OWAT", "twenty", 1);
    EntryRig rig;
    QvWorldEnter(&rig.world, 400, 400);
    EXPECT_EQ(rig.world.walk.x, 400);
    EXPECT_EQ(rig.world.walk.y, 400);
  }
}

TEST(WorldEnter, TheMailTraceCountsTheEntriesAndHashesTheSecondMap) {
  setenv("QV_MAILTRACE", "1", 1);
  EntryRig rig;
  // Hashed after the rig has loaded the world but before the entry, so the expected line holds
  // only if the entry traces the map before changing these $1800 bytes.
  const uint32_t hash = QvFnv1a32(QvWramBytes(rig.w()) + 0x5800, 0x1800);
  char want[128];
  snprintf(want, sizeof want, "mailtrace   ENTRY#1 tilemap $5800..6FFF fnv=%08X\n", unsigned(hash));
  testing::internal::CaptureStderr();
  QvWorldEnter(&rig.world, 800, 600);
  const std::string err = testing::internal::GetCapturedStderr();
  // The rig's destructor does not remove this switch, so the test does it, and before the checks.
  unsetenv("QV_MAILTRACE");
  EXPECT_EQ(err.substr(0, err.find('\n') + 1), want);
  EXPECT_NE(err.find("mailtrace   ENTRY#1 "), std::string::npos);
}

TEST(WorldEnter, ResetsTheWorldsWorkRamAndLaysOutTheSpriteLists) {
  EntryRig rig;
  QvWram* w = rig.w();
  // Filler that the entry has to clear. The checks below look at the edges of the two upper
  // ranges: $0920 and $0B2F, then $8621 and $8E20. In the lowest range several bytes get new
  // values instead of zero.
  memset(QvWramBytes(w), 0x66, 0xEF);
  memset(QvWramBytes(w) + 0x920, 0x66, 0x210);
  memset(QvWramBytes(w) + 0x8621, 0x66, 0x800);
  QvWramWrite8(w, 0x7E003B, 0x66);  // cleared before it counts up
  // Sixteen distinct values, so that a copy to $1BA7 that is shifted or in the wrong order shows
  // up. The byte at $7F0000 has to arrive just below them, at $1BA6.
  for (uint32_t i = 0; i < 16; i++) QvWramWrite8(w, 0x7F01F0 + i, uint8_t(0x30 + i));
  QvWramWrite8(w, 0x7F0000, 0x4D);
  QvWorldEnter(&rig.world, 800, 600);
  EXPECT_EQ(rig.at(0x7E001C), 0x80);
  EXPECT_EQ(rig.at(0x7E001E), 9);
  EXPECT_EQ(rig.at(0x7E002D), 1);
  EXPECT_EQ(rig.at(0x7E0033), 1);
  EXPECT_EQ(rig.at(0x7E003B), 1);
  EXPECT_EQ(rig.at(0x7E003D), 1);
  EXPECT_EQ(rig.at(0x7E00E1), 0xF0);
  EXPECT_EQ(rig.at(0x7E00E2), 0x7E);
  EXPECT_EQ(rig.at(0x7E0041), 23);
  EXPECT_EQ(rig.at(0x7E0042), 19);
  EXPECT_EQ(rig.at(0x7E00D0), 0);
  EXPECT_EQ(rig.at(0x7E00EE), 0);
  EXPECT_EQ(rig.at(0x7E0920), 0);
  EXPECT_EQ(rig.at(0x7E0B2F), 0);
  EXPECT_EQ(rig.at(0x7E8621), 0);
  EXPECT_EQ(rig.at(0x7E8E20), 0);
  for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(rig.at(0x7E1BA7 + i), 0x30 + i) << i;
  EXPECT_EQ(rig.at(0x7E1BA6), 0x4D);
  // The empty display list and the free list of all 64 nodes.
  EXPECT_EQ(rig.word(0x7EB500), 0xB500);
  EXPECT_EQ(rig.word(0x7EB502), 0xB500);
  EXPECT_EQ(rig.word(0x7EB504), 0xB3F0);
  EXPECT_EQ(rig.word(0x7EB506), 0xB000);
  EXPECT_EQ(rig.word(0x7E0008), 0);
}

// The links are the addresses of 16-byte nodes from $B000 on, so node 1 is $B010. $B504 is the
// free list's head and closes the ring at both ends.
struct LinkCase {
  uint32_t node;
  uint16_t prev, next;
};

class WorldSpriteList : public ::testing::TestWithParam<LinkCase> {};

// The same links are checked in two layouts: QvWorldSpriteListInit writes them as 4-byte entries
// from $B400, QvWorldSpriteTablesInit into the 16-byte nodes themselves. The second call must also
// zero the per-slot arrays, which is why slot 5 gets nonzero values in between.
TEST_P(WorldSpriteList, LinksEachNodeToItsNeighboursAndTheEndsToTheFreeSentinel) {
  const LinkCase& lc = GetParam();
  QvWramInit(QvWramGet());
  QvWram* w = QvWramGet();
  QvWorldSpriteListInit(w);
  EXPECT_EQ(QvWramRead16(w, 0x7EB400 + 4 * lc.node), lc.prev);
  EXPECT_EQ(QvWramRead16(w, 0x7EB402 + 4 * lc.node), lc.next);
  QvWorldSlotShownFlags()[5] = 1;
  QvWorldSlotDisplayWords()[5] = 9;
  QvWorldSpriteTablesInit(w);
  EXPECT_EQ(QvWramRead16(w, 0x7EB000 + 16 * lc.node), lc.prev);
  EXPECT_EQ(QvWramRead16(w, 0x7EB002 + 16 * lc.node), lc.next);
  EXPECT_EQ(QvWorldSlotShownFlags()[5], 0);
  EXPECT_EQ(QvWorldSlotDisplayWords()[5], 0);
}

INSTANTIATE_TEST_SUITE_P(Nodes, WorldSpriteList,
                         ::testing::Values(LinkCase{0, 0xB504, 0xB010}, LinkCase{1, 0xB000, 0xB020},
                                           LinkCase{62, 0xB3D0, 0xB3F0}, LinkCase{63, 0xB3E0, 0xB504}));

// There is nothing to compare here; the test passes when both calls return on a null pointer.
TEST(WorldSpriteList, NothingHappensWithoutAWorkRam) {
  QvWorldSpriteListInit(nullptr);
  QvWorldSpriteTablesInit(nullptr);
}

TEST(WorldEnter, ASeededStartLeavesSlotFourTheOnlyObjectRunningTheLoaderScript) {
  QvTestWorldBlob b;
  b.slotClasses = {{0, 0x1234}, {7, 0x3404}};
  EntryRig rig(b);
  QvWram* w = rig.w();
  // Every slot gets a class word that must disappear, including slots 0 and 7, whose classes in
  // the blob a seeded start must not restore.
  for (uint32_t s = 0; s < 64; s++) QvWramWrite16(w, kQvWorldSlotBase + 64 * s, 0x7777);
  // These offsets are bytes 5 to 63 of slot 0, not slot numbers. The same values are expected in
  // slot 4 below, which shows that slot 0's contents move there.
  for (uint32_t k = 5; k < 64; k++) QvWramWrite8(w, kQvWorldSlotBase + k, uint8_t(k));
  QvWramWrite8(w, 0x7E0294, 0xFF);
  QvWramWrite8(w, 0x7E027C, 5);
  ASSERT_EQ(QvWorldSeedBoot(), 1);
  QvWorldEnter(&rig.world, 800, 600);
  for (uint32_t s = 0; s < 64; s++)
    EXPECT_EQ(rig.word(kQvWorldSlotBase + 64 * s), s == 4 ? 0x0F63 : 0) << s;
  const uint32_t slot4 = kQvWorldSlotBase + 256;
  EXPECT_EQ(rig.at(slot4 + 2), 0);
  EXPECT_EQ(rig.at(slot4 + 4), 0);
  EXPECT_EQ(rig.at(slot4 + 5), 5);
  EXPECT_EQ(rig.at(slot4 + 6), 6);
  // Bytes 7 to 9 hold the script's address low byte first, $7F0400. They replace the 7, 8 and 9
  // brought over from slot 0, while bytes 5, 6 and 11 keep theirs.
  EXPECT_EQ(rig.at(slot4 + 7), 0x00);
  EXPECT_EQ(rig.at(slot4 + 8), 0x04);
  EXPECT_EQ(rig.at(slot4 + 9), 0x7F);
  EXPECT_EQ(rig.at(slot4 + 10), 0x00);
  EXPECT_EQ(rig.at(slot4 + 11), 11);
  EXPECT_EQ(rig.word(0x7E004E), 0x0B30);
  EXPECT_EQ(rig.at(0x7E027C), 0);
  // Only bit 2 is cleared: $FF becomes $FB.
  EXPECT_EQ(rig.at(0x7E0294), 0xFB);
  for (uint32_t a = 0x1B32; a <= 0x1B37; a++) EXPECT_EQ(rig.at(0x7E0000 + a), 0xFF) << a;
}

TEST(WorldEnter, ASnapshotStartRestoresAllSlotsFromTheBlob) {
  QvTestWorldBlob b;
  b.slotClasses = {{0, 0x1234}, {7, 0x3404}};
  EntryRig rig(b);
  // Marking the entry as coming from a capture turns the seeded start off; without it a plain rig
  // is seeded, as TheSwitchesChooseTheStart shows.
  QvWorldCaptureEntrySet(1);
  ASSERT_EQ(QvWorldSeedBoot(), 0);
  QvWram* w = rig.w();
  QvWramWrite8(w, 0x7E1BEC, 1);  // kept over a rebuild from a capture
  QvWorldEnter(&rig.world, 800, 600);
  // 64 slots of 64 bytes. ASSERT ends the test at the first difference instead of reporting up to
  // 4096 of them.
  for (uint32_t i = 0; i < 4096; i++)
    ASSERT_EQ(rig.at(kQvWorldSlotBase + i), rig.world.objects[i]) << i;
  EXPECT_EQ(rig.word(kQvWorldSlotBase), 0x1234);
  EXPECT_EQ(rig.word(kQvWorldSlotBase + 7 * 64), 0x3404);
  EXPECT_EQ(rig.at(0x7E1BEC), 1);
}

// Pins the order of precedence: QV_OWSNAP beats QV_OWSEEDBOOT, QV_OWSEEDBOOT beats the capture
// mark, and with no switch the start is seeded until the snapshot mark is set. Each block needs
// its own rig, since the destructor removes the switches for the next one.
TEST(WorldEnter, TheSwitchesChooseTheStart) {
  {
    setenv("QV_OWSNAP", "1", 1);
    setenv("QV_OWSEEDBOOT", "1", 1);
    EntryRig rig;
    EXPECT_EQ(QvWorldSeedBoot(), 0);
  }
  {
    setenv("QV_OWSEEDBOOT", "1", 1);
    EntryRig rig;
    QvWorldCaptureEntrySet(1);
    EXPECT_EQ(QvWorldSeedBoot(), 1);
  }
  {
    EntryRig rig;
    EXPECT_EQ(QvWorldSeedBoot(), 1);
    QvWorldSnapshotMarkSet(1);  // a run started from an overworld capture
    EXPECT_EQ(QvWorldSeedBoot(), 0);
  }
}

TEST(WorldEnter, StoresTheFormatFiveEntryValues) {
  QvTestWorldBlob b;
  b.entryWord = 0xA1B2C3D4;
  b.entryByte = 0xE5;
  EntryRig rig(b);
  QvWorldEnter(&rig.world, 800, 600);
  // The four-byte value lies low byte first at $0045 to $0048, with the single byte right behind
  // it.
  EXPECT_EQ(QvLe32(QvWramBytes(rig.w()) + 0x45), 0xA1B2C3D4u);
  EXPECT_EQ(rig.at(0x7E0049), 0xE5);
}

// ---- Songs ----

// The loader script's chain: a test of $0300 bit 1 that jumps to $0480, where
// op $3D plays the song.
void LoaderScript(QvWram* w, uint8_t jumpOp, uint8_t playOp) {
  // Wipes what an earlier call left, so each call yields a whole valid chain apart from the two
  // ops passed in. Offset $1040C is $7F040C, where the chain begins. $0310 is 0, so the first test
  // fails; $0300 is 2, so the second holds and its jump applies. The play op sits one byte past
  // the jump target, at $0481, followed by the song number.
  memset(QvWramBytes(w) + 0x10400, 0, 0x100);
  const uint8_t chain[] = {0x27, 0x10, 0x03, 0x01, 0x00,  // $0310 bit 0: clear below
                           0x27, 0x00, 0x03, 0x02, 0x00,  // $0300 bit 1
                           jumpOp, 0x80, 0x04};
  memcpy(QvWramBytes(w) + 0x1040C, chain, sizeof chain);
  QvWramWrite8(w, 0x7F0481, playOp);
  QvWramWrite8(w, 0x7F0482, 0x2A);
  QvWramWrite8(w, 0x7E0300, 0x02);
  QvWramWrite8(w, 0x7E0310, 0x00);
}

TEST(WorldLoaderSong, FindsTheSongBehindTheFirstTestThatHolds) {
  QvWramInit(QvWramGet());
  QvWram* w = QvWramGet();
  LoaderScript(w, 0x1A, 0x3D);
  uint8_t song = 0;
  ASSERT_EQ(QvWorldLoaderSong(w, &song), 1);
  EXPECT_EQ(song, 0x2A);
}

// Each case spoils one thing in an otherwise good chain: the jump op, the play op, the flag that
// makes a test hold, the chain's first op, and last the work RAM pointer. Writing the script again
// in between undoes the previous damage.
TEST(WorldLoaderSong, AMalformedChainGivesNoSong) {
  QvWramInit(QvWramGet());
  QvWram* w = QvWramGet();
  uint8_t song = 0;
  LoaderScript(w, 0x1B, 0x3D);
  EXPECT_EQ(QvWorldLoaderSong(w, &song), 0);
  LoaderScript(w, 0x1A, 0x3E);
  EXPECT_EQ(QvWorldLoaderSong(w, &song), 0);
  LoaderScript(w, 0x1A, 0x3D);
  QvWramWrite8(w, 0x7E0300, 0x00);  // no test holds
  EXPECT_EQ(QvWorldLoaderSong(w, &song), 0);
  LoaderScript(w, 0x1A, 0x3D);
  QvWramWrite8(w, 0x7F040C, 0x28);  // the chain does not begin
  EXPECT_EQ(QvWorldLoaderSong(w, &song), 0);
  EXPECT_EQ(QvWorldLoaderSong(nullptr, &song), 0);
}

TEST(WorldEntrySong, ASeededStartPostsNoSong) {
  EntryRig rig;
  QvWram* w = rig.w();
  // Filler in the mailbox shows that nothing is posted. The song number at $29AE must still arrive
  // at $02AE.
  memset(QvWramBytes(w) + 0x1E00, 0x11, 4);
  QvWramWrite8(w, 0x7E29AE, 0x07);
  QvWorldEntrySong(&rig.world, 100, 50);
  EXPECT_EQ(rig.at(0x7E1E00), 0x11);
  EXPECT_EQ(rig.at(0x7E1E01), 0x11);
  EXPECT_EQ(rig.at(0x7E02AE), 0x07);
}

struct SongCase {
  bool hold;
  uint8_t want;  // the song staged at $1E01 and kept at $02AE
};

class WorldEntrySongStaged : public ::testing::TestWithParam<SongCase> {};

// Without a loader song a snapshot start stages the region's song, or with
// the music held the song that was playing.
TEST_P(WorldEntrySongStaged, ASnapshotStartStagesTheRegionsSongOrTheHeldOne) {
  EntryRig rig;
  QvWorldCaptureEntrySet(1);
  QvWram* w = rig.w();
  memset(QvWramBytes(w) + 0x10400, 0, 0x100);  // no loader chain
  QvWramWrite8(w, 0x7E1B9B + 5, 0x33);         // the song of region 5
  // The region map packs two cells into a byte, 48 bytes to a row. Tile (100, 50) is cell (50,
  // 25), hence byte 25 of row 25. The low nibble is F, so reading the wrong half would look up
  // region 15 instead of 5.
  QvWramWrite8(w, 0x7E7200 + 48 * 25 + 25, 0x5F);  // cell (50, 25): region 5 in the high nibble
  QvWramWrite8(w, 0x7E29AE, 0x07);
  QvWramWrite8(w, 0x7F01ED, GetParam().hold ? 1 : 0);
  QvWorldEntrySong(&rig.world, 100, 50);
  EXPECT_EQ(rig.at(0x7E1E00), 0x10);
  EXPECT_EQ(rig.at(0x7E1E01), GetParam().want);
  EXPECT_EQ(rig.at(0x7E1E02), 0xFF);
  EXPECT_EQ(rig.at(0x7E1E03), 0x80);
  EXPECT_EQ(rig.at(0x7E02AE), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Hold, WorldEntrySongStaged, ::testing::Values(SongCase{false, 0x33}, SongCase{true, 0x07}));

TEST(WorldDirtyFill, FillsTheRefillAreaUnlessTheSwitchBeginsWithZero) {
  // The value 1 fills the area; 0 and the empty string do not. The reset follows each setenv so
  // that no state from the previous value carries over.
  for (const char* v : {"1", "0", ""}) {
    setenv("QV_OWDIRTY", v, 1);
    QvWorldEntryTestReset();
    QvWramInit(QvWramGet());
    QvWram* w = QvWramGet();
    QvWorldDirtyFill();
    const bool on = v[0] == '1';
    EXPECT_EQ(QvWramRead8(w, 0x7E5E2D) == 0xA5, on) << v;
    // The area is 1408 bytes long, $5E2D to $63AC. The bytes on either side of it must stay
    // untouched in every case.
    EXPECT_EQ(QvWramRead8(w, 0x7E5E2D + 1407) == 0xA5, on) << v;
    EXPECT_NE(QvWramRead8(w, 0x7E5E2D + 1408), 0xA5) << v;
    EXPECT_NE(QvWramRead8(w, 0x7E5E2C), 0xA5) << v;
  }
  unsetenv("QV_OWDIRTY");
  QvWorldEntryTestReset();
}

}  // namespace
