/*
 * Checks how a world is loaded: worldInit on containers built in memory, the reloads of its tables
 * and video image, and the graphics loads that unpack compressed packets from a test ROM. Blob
 * blocks are filled with seeded patterns, so a check can compute the bytes it expects at a
 * destination. WorldRig adopts a container and holds the world record beside it. The work RAM and
 * the ROM slot are shared by the whole process, so the rig resets the first when built and empties
 * the second when destroyed. A case with ROM data puts its image up before worldInit, which reads
 * tables and scripts from it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/le.h"
#include "data/asset_container.h"
#include "data/lz.h"
#include "data/rom_image.h"
#include "field/wram.h"
#include "support/container_writer.h"
#include "support/lz_writer.h"
#include "support/synthetic_rom.h"
#include "support/world_blob_writer.h"
#include "support/world_load_rom.h"
#include "world/world.h"
#include "world/world_hooks.h"

namespace {

// A container opened from the assets given, and a world record beside it.
struct WorldRig {
  QvAssetContainer c{};
  QvWorld world{};
  explicit WorldRig(const QvTestContainer& tc) {
    QvWramInit(QvWramGet());  // each case on the power-on image
    const std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
    // The image has to outlive this constructor, because the world's variant maps point straight
    // into the blobs. It is allocated on its own and handed over; the rig closes the container and
    // does not free the image itself.
    uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
    memcpy(image, bytes.data(), bytes.size());
    EXPECT_EQ(QvAssetAdopt(&c, image, int32_t(bytes.size())), 1);
  }
  // The world goes before the container, since its variant maps point into the container's image.
  // Emptying the ROM slot matters too: a case's ROM is a local object declared before the rig, so
  // it dies right after it and must not stay registered.
  ~WorldRig() {
    QvWorldFree(&world);
    QvAssetClose(&c);
    QvWorldSetRom(nullptr, 0);
    QvRomTestReset();
  }
  QvWram* w() const { return QvWramGet(); }
  uint8_t at(uint32_t addr) const { return QvWramRead8(QvWramGet(), addr); }
};

// The index is the world number that worldInit has to be given to find this blob.
QvTestContainer OneBlob(const std::vector<uint8_t>& blob, uint32_t index = 0) {
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvWorldBlobKind, index, blob);
  return tc;
}

// Works on raw bytes, so for a whole record the padding counts as well as the fields. A length of
// 0 passes.
bool AllZero(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; i++)
    if (b[i]) return false;
  return true;
}

// True when n bytes of the work RAM from addr hold the block's pattern.
::testing::AssertionResult WramHolds(uint32_t addr, size_t n, uint8_t seed, size_t from = 0) {
  for (size_t i = 0; i < n; i++) {
    const uint8_t got = QvWramRead8(QvWramGet(), addr + uint32_t(i));
    // The from argument shifts the place in the pattern, for a stretch that begins inside a block:
    // with from = 16 the byte at addr is compared with pattern byte 16.
    const uint8_t want = QvTestWorldPattern(seed, uint32_t(from + i));
    if (got != want)
      return ::testing::AssertionFailure() << "byte " << i << " at $" << std::hex << addr + i << " is " << int(got)
                                           << ", wanted " << int(want);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult BytesHold(const uint8_t* p, size_t n, uint8_t seed) {
  // The same check for memory outside the work RAM, such as the video image and the object table.
  for (size_t i = 0; i < n; i++)
    if (p[i] != QvTestWorldPattern(seed, uint32_t(i)))
      return ::testing::AssertionFailure() << "byte " << i << " is " << int(p[i]);
  return ::testing::AssertionSuccess();
}

struct SizeCase {
  int exits;
};

class WorldInitSize : public ::testing::TestWithParam<SizeCase> {};

// The least blob is the fixed part, the exits and the tile graphics.
TEST_P(WorldInitSize, LoadsAtItsLeastSizeAndRefusesOneByteFewer) {
  QvTestWorldBlob b;
  b.format = 1;
  // Each exit record takes 7 bytes, so the least size grows by 7 per exit.
  b.exits.assign(size_t(GetParam().exits), {0x81, 2, 0, 0xF5, 0x01, 3, 4});
  std::vector<uint8_t> blob = QvTestWorldBlobBytes(b);
  ASSERT_EQ(blob.size(), QvTestWorldBlobMinSize(b.exits.size()));
  {
    WorldRig rig(OneBlob(blob));
    ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
    EXPECT_EQ(rig.world.loaded, 1u);
    ASSERT_NE(rig.world.vram, nullptr);
    // The tile graphics are the last block of the least blob and land at $4000 of the video image;
    // 28672 bytes fill it up to $AFFF.
    EXPECT_TRUE(BytesHold(rig.world.vram + 0x4000, 28672, b.seedGfx));
  }
  // The missing byte is the last of the tile graphics. Such a blob is refused as a whole, not
  // loaded in part, and the record comes back all zero.
  blob.pop_back();
  {
    WorldRig rig(OneBlob(blob));
    rig.world.loaded = 7;  // a previous record goes
    EXPECT_EQ(worldInit(&rig.c, &rig.world, 0), 0);
    EXPECT_TRUE(AllZero(&rig.world, sizeof rig.world));
  }
}

// No exits, a few, and 255, which put 255 * 7 = 1785 bytes in front of the graphics.
INSTANTIATE_TEST_SUITE_P(Exits, WorldInitSize, ::testing::Values(SizeCase{0}, SizeCase{3}, SizeCase{255}));

TEST(WorldInit, RefusesABlobWithoutItsExitCountAndAMissingBlob) {
  // The header's 6 bytes, two maps of 6144, two tables of 2048, the palette's 512, the attributes'
  // 512, the regions' 3072 and the songs' 16 add up to 20502, so this blob ends just where its
  // exit count would stand.
  std::vector<uint8_t> blob(20502, 0);
  blob[0] = 1;
  {
    WorldRig rig(OneBlob(blob));
    EXPECT_EQ(worldInit(&rig.c, &rig.world, 0), 0);
    EXPECT_EQ(worldInit(&rig.c, &rig.world, 1), 0);  // no such index
    EXPECT_TRUE(AllZero(&rig.world, sizeof rig.world));
  }
}

TEST(WorldInit, CopiesTheFixedPartIntoTheWorkRam) {
  QvTestWorldBlob b;
  b.id = 2;
  b.exits = {{0x81, 0x02, 0x00, 0xF5, 0x01, 0x10, 0x20}, {0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B}};
  // The blob's own id and its index in the container agree here, as both are 2.
  WorldRig rig(OneBlob(QvTestWorldBlobBytes(b), 2));
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 2), 1);
  EXPECT_EQ(rig.world.wram, QvWramGet());
  EXPECT_TRUE(WramHolds(0x7E4000, 6144, b.seedMapA));
  EXPECT_TRUE(WramHolds(0x7E5800, 6144, b.seedMapB));
  EXPECT_TRUE(WramHolds(0x7E3000, 2048, b.seedMetaA));
  EXPECT_TRUE(WramHolds(0x7E3800, 2048, b.seedMetaB));
  EXPECT_TRUE(WramHolds(0x7F8C00, 512, b.seedPalette));
  EXPECT_TRUE(WramHolds(0x7E7000, 512, b.seedAttrs));
  EXPECT_TRUE(WramHolds(0x7E7200, 3072, b.seedRegions));
  EXPECT_TRUE(WramHolds(0x7E1B9B, 16, b.seedSongs));
  EXPECT_EQ(rig.at(0x7E1B38), 2);
  // The records lie end to end from $7E00: i = 9 is record 1, byte 2, which is 0x07.
  for (uint32_t i = 0; i < 14; i++) EXPECT_EQ(rig.at(0x7E7E00 + i), b.exits[i / 7][i % 7]) << i;
  EXPECT_EQ(rig.world.worldId, 2);
  // These fields have starting values other than zero, so clearing the record is not enough. The
  // -1 stands for no exit under the leader.
  EXPECT_EQ(rig.world.exitUnderLeader, -1);
  EXPECT_EQ(rig.world.leaderFacing, 1);
  EXPECT_EQ(rig.world.lastWalkState, 1);
  // The scripts' far routine is the field's iris builder.
  EXPECT_EQ(QvWorldFarHook(), &QvWorldFarIris);
  // The palette as words, and each 5-bit channel v as (v << 3) | (v >> 2).
  for (int i = 0; i < 256; i++) {
    // Colours are stored low byte first.
    const uint16_t c = uint16_t(QvTestWorldPattern(b.seedPalette, uint32_t(2 * i)) |
                                QvTestWorldPattern(b.seedPalette, uint32_t(2 * i + 1)) << 8);
    ASSERT_EQ(rig.world.palette[i], c) << i;
    for (int ch = 0; ch < 3; ch++) {
      // Channel 0 is the lowest five bits. Repeating the top bits at the bottom makes the range
      // reach both ends: 0 stays 0, 16 becomes 128 | 4 = 132 and 31 becomes 248 | 7 = 255.
      const int v = (c >> (5 * ch)) & 31;
      ASSERT_EQ(rig.world.paletteRgb[3 * i + ch], (v << 3) | (v >> 2)) << i << " " << ch;
    }
  }
}

// The formats only add blocks: 2 brings the objects and the script, 3 the $E000 and $E100 blocks,
// 4 the high video memory, 5 the entry values. Each flag says whether the format should load that
// group.
struct FormatCase {
  uint8_t format;
  bool objects, e000, vram, entry;
};

class WorldInitFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(WorldInitFormat, ReadsTheBlocksItsFormatAdmits) {
  const FormatCase& fc = GetParam();
  QvTestWorldBlob b;
  b.format = fc.format;
  std::vector<uint8_t> blob = QvTestWorldBlobBytes(b);
  // Every block present in the bytes: the format alone decides.
  QvTestWorldBlob all;
  all.format = 5;
  std::vector<uint8_t> full = QvTestWorldBlobBytes(all);
  // The format is the blob's first byte, so changing it alone leaves the blocks of format 5 in
  // place behind it.
  full[0] = fc.format;
  WorldRig rig(OneBlob(full));
  QvWram* w = QvWramGet();
  // The destinations get a filler first, so that a skipped block shows as missing. The 384 bytes
  // cover $7F:E000 and $7F:E100 (256 + 128), and the 5632 at offset 0x10400 are the script area at
  // $7F:0400.
  memset(QvWramBytes(w) + 0x1E000, 0x3C, 384);
  memset(QvWramBytes(w) + 0x10400, 0x3C, 5632);
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
  // The results are compared as truth values, so a block that the format does not admit has to be
  // absent, not merely unchecked.
  EXPECT_EQ(bool(BytesHold(rig.world.objects, 4096, b.seedObjects)), fc.objects);
  EXPECT_EQ(bool(WramHolds(0x7F0400, 5632, b.seedScript)), fc.objects);
  EXPECT_EQ(bool(WramHolds(0x7FE000, 256, b.seedE000)), fc.e000);
  EXPECT_EQ(bool(WramHolds(0x7FE100, 128, b.seedE100)), fc.e000);
  EXPECT_EQ(rig.world.highVramPresent, fc.vram ? 1u : 0u);
  EXPECT_EQ(bool(BytesHold(rig.world.vram + 0xE000, 8192, b.seedVram)), fc.vram);
  EXPECT_EQ(rig.world.entryPresent, fc.entry ? 1u : 0u);
  EXPECT_EQ(rig.world.entryWord, fc.entry ? b.entryWord : 0u);
  EXPECT_EQ(rig.world.entryByte, fc.entry ? b.entryByte : 0);
  if (!fc.objects) {
    EXPECT_TRUE(AllZero(rig.world.objects, sizeof rig.world.objects));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WorldInitFormat,
                         ::testing::Values(FormatCase{1, false, false, false, false},
                                           FormatCase{2, true, false, false, false},
                                           FormatCase{3, true, true, false, false},
                                           FormatCase{4, true, true, true, false},
                                           FormatCase{5, true, true, true, true}));

TEST(WorldInit, AFormatFiveBlobOneByteShortLoadsAllButTheEntryValues) {
  QvTestWorldBlob b;
  std::vector<uint8_t> blob = QvTestWorldBlobBytes(b);
  // The entry values end the blob. Cutting into them drops the group as a whole, and what stands
  // before it still loads.
  blob.pop_back();
  WorldRig rig(OneBlob(blob));
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
  EXPECT_TRUE(BytesHold(rig.world.objects, 4096, b.seedObjects));
  EXPECT_TRUE(WramHolds(0x7FE000, 256, b.seedE000));
  EXPECT_EQ(rig.world.highVramPresent, 1u);
  EXPECT_EQ(rig.world.entryPresent, 0u);
  EXPECT_EQ(rig.world.entryWord, 0u);
}

// A block that does not fit is skipped and the next is looked for where it
// would have begun.
TEST(WorldInit, AShortBlockIsSkippedAndTheNextReadInItsPlace) {
  QvTestWorldBlob b;
  b.format = 3;
  b.exits = {{1, 2, 3, 4, 5, 6, 7}};
  std::vector<uint8_t> blob = QvTestWorldBlobBytes(b);
  const size_t tail = QvTestWorldBlobTail(1);
  // The 4096 bytes of objects and the 5632 of script both fail to fit in 384, and neither moves
  // the read position. The next block then finds exactly its 256 + 128 bytes at the same tail.
  blob.resize(tail + 384);  // room for the $E000 block only
  for (size_t i = 0; i < 384; i++) blob[tail + i] = uint8_t(0xF0 ^ i);
  WorldRig rig(OneBlob(blob));
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
  EXPECT_TRUE(AllZero(rig.world.objects, sizeof rig.world.objects));
  for (uint32_t i = 0; i < 256; i++) ASSERT_EQ(rig.at(0x7FE000 + i), uint8_t(0xF0 ^ i)) << i;
  for (uint32_t i = 0; i < 128; i++) ASSERT_EQ(rig.at(0x7FE100 + i), uint8_t(0xF0 ^ (256 + i))) << i;
}

TEST(WorldInit, TheDebugSwitchPrintsTheWorldsCounts) {
  QvTestWorldBlob b;
  b.id = 3;
  // Three slots are filled while the printed line counts two ambient objects, so a filled slot
  // alone does not make one.
  b.slotClasses = {{2, 0x0F63}, {9, 0x0F63}, {10, 0x3404}};
  QvTestContainer tc = OneBlob(QvTestWorldBlobBytes(b), 3);
  QvTestContainerAdd(tc, kQvWorldSpriteKind, 1, QvTestWorldSpriteSet(1, {QvTestWorldSpriteMake(0, 1, 1, 1)}));
  WorldRig rig(tc);
  setenv("WORLD_DBG", "1", 1);
  // The reset follows each change of the variable, so that the loader looks at it afresh and the
  // cases after this one run without the output.
  QvWorldLoadTestReset();
  testing::internal::CaptureStdout();
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 3), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  unsetenv("WORLD_DBG");
  QvWorldLoadTestReset();
  EXPECT_EQ(out, "worldInit: world 3 fmt 5, sprN=0 birdN=1 boatN=0 balloonN=0, ambient objs=2\n");
}

TEST(WorldInit, AttachesTheExtraOnlyWhole) {
  // One byte short of 4096 is enough for the extra to be ignored.
  for (size_t size : {size_t(4096), size_t(4095)}) {
    QvTestWorldBlob b;
    QvTestContainer tc = OneBlob(QvTestWorldBlobBytes(b));
    QvTestContainerAdd(tc, kQvWorldExtraKind, 0, QvTestWorldExtra(0x3B, size));
    WorldRig rig(tc);
    ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
    EXPECT_EQ(rig.world.extraPresent, size == 4096 ? 1u : 0u) << size;
    if (size == 4096) {
      EXPECT_TRUE(BytesHold(rig.world.extraObjects, 4096, 0x3B));
      // With an extra present, the restore copies its objects over the slots and also sets
      // $001C-$001D to the word 0x0300 and $1BF6 to 1.
      QvWorldObjectsRestore(&rig.world);
      EXPECT_TRUE(WramHolds(kQvWorldSlotBase, 4096, 0x3B));
      EXPECT_EQ(rig.at(0x7E001C), 0);
      EXPECT_EQ(rig.at(0x7E001D), 3);
      EXPECT_EQ(rig.at(0x7E1BF6), 1);
    } else {
      // The 9 is a marker: without an extra the restore must leave the work RAM alone, so it is
      // still there afterwards.
      QvWramWrite8(QvWramGet(), 0x7E1BF6, 9);
      QvWorldObjectsRestore(&rig.world);
      EXPECT_EQ(rig.at(0x7E1BF6), 9);
    }
  }
}

TEST(WorldInit, WorldSevenTakesTheMapsOfWorldsWhoseIdMatchesTheirIndex) {
  QvTestContainer tc;
  for (uint8_t v = 0; v < 8; v++) {
    if (v == 4) continue;  // no blob
    QvTestWorldBlob b;
    b.id = v == 2 ? 5 : v;  // index 2 holds another world
    b.format = 1;
    std::vector<uint8_t> blob = QvTestWorldBlobBytes(b);
    // The maps end at 6 + 6144 + 6144 = 12294, so this blob lacks the last byte of the second one.
    if (v == 6) blob.resize(12293);  // too short to hold both maps
    QvTestContainerAdd(tc, kQvWorldBlobKind, v, blob);
  }
  WorldRig rig(tc);
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 7), 1);
  // This is a flag and not a count: four worlds (0, 1, 3 and 5) supply maps and it is still 1.
  EXPECT_EQ(rig.world.variantMaps, 1u);
  for (uint32_t v = 0; v < 8; v++) {
    // World 7's own blob is valid, but it is not listed as a variant of itself.
    const bool used = v != 2 && v != 4 && v != 6 && v != 7;
    uint32_t size = 0;
    const uint8_t* blob = QvAssetFind(&rig.c, kQvWorldBlobKind, v, &size);
    // The pointers lead into the container's blob, not to copies, so they hold only while the
    // container is open. The first map begins at 6 and the second at 6 + 6144 = 6150.
    EXPECT_EQ(rig.world.variant[v].mapA, used ? blob + 6 : nullptr) << v;
    EXPECT_EQ(rig.world.variant[v].mapB, used ? blob + 6150 : nullptr) << v;
  }
}

TEST(WorldInit, AnotherWorldTakesNoVariants) {
  QvTestContainer tc;
  for (uint8_t v = 0; v < 2; v++) {
    QvTestWorldBlob b;
    b.id = v;
    QvTestContainerAdd(tc, kQvWorldBlobKind, v, QvTestWorldBlobBytes(b));
  }
  WorldRig rig(tc);
  // World 0 here would qualify as a variant, but the maps are gathered for world 7 alone.
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 1), 1);
  EXPECT_EQ(rig.world.variantMaps, 0u);
  EXPECT_EQ(rig.world.variant[0].mapA, nullptr);
}

// Each set stores its own header bytes; a record that overruns its payload
// ends the set, and a set stops at its limit.
TEST(WorldSprites, SetsStoreTheirHeaderBytesAndStopAtAnOverrunOrTheirLimit) {
  QvTestContainer tc = OneBlob(QvTestWorldBlobBytes(QvTestWorldBlob{}));
  std::vector<QvTestWorldSprite> five;
  // Each sprite is 2 by 3 pixels of 4 bytes, so its picture has 24 bytes, all equal to i. The
  // differing first argument gives every sprite its own header bytes.
  for (uint8_t i = 0; i < 5; i++) five.push_back(QvTestWorldSpriteMake(uint8_t(0x10 * i), 2, 3, i));
  QvTestContainerAdd(tc, kQvWorldSpriteKind, 0, QvTestWorldSpriteSet(5, five));  // sprites, limit 16
  QvTestContainerAdd(tc, kQvWorldSpriteKind, 1, QvTestWorldSpriteSet(5, five));  // birds, limit 4
  std::vector<QvTestWorldSprite> overrun = {five[0], five[1]};
  // The second boat now has 23 of its 24 picture bytes. The set announces two records, but reading
  // stops there and keeps the first.
  overrun[1].rgba.pop_back();
  QvTestContainerAdd(tc, kQvWorldSpriteKind, 2, QvTestWorldSpriteSet(2, overrun));  // boats
  QvTestContainerAdd(tc, kQvWorldSpriteKind, 3, {9});                               // one byte: ignored
  WorldRig rig(tc);
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
  // Five records fit under the sprites' limit of 16, while the birds' limit of 4 drops the fifth.
  EXPECT_EQ(rig.world.spriteCount, 5);
  EXPECT_EQ(rig.world.birdCount, 4);
  EXPECT_EQ(rig.world.boatCount, 1);
  EXPECT_EQ(rig.world.balloonCount, 0);
  for (int i = 0; i < 5; i++) {
    const QvWorldSprite& s = rig.world.sprites[i];
    for (int b = 0; b < 7; b++) EXPECT_EQ(s.header[b], five[size_t(i)].header[size_t(b)]) << i << " " << b;
    ASSERT_NE(s.pixels, nullptr);
    EXPECT_EQ(s.pixels[0], i);
    // Byte 23 is the last of the 24, so the picture is there to its end.
    EXPECT_EQ(s.pixels[23], i);
  }
  const QvWorldSprite& bird = rig.world.birds[1];
  // Birds keep only header bytes 3 to 6, at the same places. The first three stay 0 although the
  // record's header starts at 0x10.
  for (int b = 0; b < 3; b++) EXPECT_EQ(bird.header[b], 0) << b;
  for (int b = 3; b < 7; b++) EXPECT_EQ(bird.header[b], five[1].header[size_t(b)]) << b;
}

TEST(WorldSprites, BalloonsStoreHeaderBytesOneToSix) {
  QvTestContainer tc = OneBlob(QvTestWorldBlobBytes(QvTestWorldBlob{}));
  // The header counts up from 0x41, so byte 1 is 0x42 and byte 6 is 0x47; byte 0 is not stored and
  // reads 0.
  QvTestContainerAdd(tc, kQvWorldSpriteKind, 3, QvTestWorldSpriteSet(1, {QvTestWorldSpriteMake(0x41, 1, 1, 7)}));
  WorldRig rig(tc);
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
  ASSERT_EQ(rig.world.balloonCount, 1);
  EXPECT_EQ(rig.world.balloons[0].header[0], 0);
  EXPECT_EQ(rig.world.balloons[0].header[1], 0x42);
  EXPECT_EQ(rig.world.balloons[0].header[6], 0x47);
}

TEST(WorldReload, PutsTheBlobsTablesBackAndClearsTheRefillArea) {
  QvTestWorldBlob b;
  WorldRig rig(OneBlob(QvTestWorldBlobBytes(b)));
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
  QvWram* w = QvWramGet();
  // One fill of 0x1000 bytes spoils both tables, 2048 bytes each, so the checks below pass only if
  // the reload copies them again.
  memset(QvWramBytes(w) + 0x3000, 0x11, 0x1000);
  memset(QvWramBytes(w) + 0x7000, 0x11, 0x200);
  // The fill runs from $8620 to $8E21, one byte further on each side than the 0x800 bytes that the
  // reload clears. Both outer bytes must keep 0x77.
  memset(QvWramBytes(w) + 0x8620, 0x77, 0x802);
  QvWorldReload(&rig.c, &rig.world);
  EXPECT_TRUE(WramHolds(0x7E3000, 2048, b.seedMetaA));
  EXPECT_TRUE(WramHolds(0x7E3800, 2048, b.seedMetaB));
  EXPECT_TRUE(WramHolds(0x7E7000, 512, b.seedAttrs));
  EXPECT_EQ(rig.at(0x7E8620), 0x77);
  EXPECT_TRUE(AllZero(QvWramBytes(w) + 0x8621, 0x800));
  EXPECT_EQ(rig.at(0x7E8E21), 0x77);
  EXPECT_EQ(rig.at(0x7EA916), 0x25);
  EXPECT_EQ(rig.at(0x7EA917), 0xA9);
}

TEST(WorldReload, TheVideoImageIsRebuiltFromTheBlob) {
  QvTestWorldBlob b;
  // Format 4 is the first to carry the block for $E000 of the video image.
  b.format = 4;
  WorldRig rig(OneBlob(QvTestWorldBlobBytes(b)));
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
  // Spoiling the whole image shows that the gaps are cleared too. The result is zeros to $3FFF,
  // graphics from $4000 to $AFFF, zeros from $B000 to $DFFF and the high block from $E000.
  memset(rig.world.vram, 0x99, kQvWorldVramSize);
  QvWorldVramReload(&rig.c, &rig.world);
  EXPECT_TRUE(AllZero(rig.world.vram, 0x4000));
  EXPECT_TRUE(BytesHold(rig.world.vram + 0x4000, 28672, b.seedGfx));
  EXPECT_TRUE(AllZero(rig.world.vram + 0xB000, 0x3000));
  EXPECT_TRUE(BytesHold(rig.world.vram + 0xE000, 8192, b.seedVram));
}

// ---- The ROM's packets ----

TEST(WorldPacketFetch, ReadsTheTableEntryOnlyInsideTheRom) {
  QvTestRom rom = QvTestRomMake();
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<uint8_t> packet = QvTestLzCompress(data);
  QvTestRomPutBlock(rom, 0x100000, packet);
  // Table entries are 3-byte pointers, so entry 2 lies 6 bytes in. Address $D0:0000 is offset
  // 0x100000 in the ROM, where the packet was put.
  QvTestRomPutPtr(rom, QvTestRomAt(0xC6FF00) + 3 * 2, 0xD00000);
  uint8_t dst[64] = {};
  // Starting at -1 shows that the fetch writes the length itself; a failed fetch sets it to 0.
  int32_t len = -1;
  EXPECT_EQ(QvWorldPacketFetch(rom.data(), int32_t(rom.size()), 0xC6FF00, 2, dst, 64, &len), dst);
  EXPECT_EQ(len, 9);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 9), data);
  // The entry's third byte one past the ROM's end.
  const int32_t cut = QvTestRomAt(0xC6FF00) + 3 * 2 + 2;
  // Only the length passed in shrinks, while the buffer keeps its size, so the entry's bytes are
  // still there and the bound alone causes the refusal.
  EXPECT_EQ(QvWorldPacketFetch(rom.data(), cut, 0xC6FF00, 2, dst, 64, &len), nullptr);
  EXPECT_EQ(len, 0);
  // An entry naming an empty packet.
  QvTestRomPutBlock(rom, 0x100100, QvTestLzEmptyPacket());
  QvTestRomPutPtr(rom, QvTestRomAt(0xC6FF00) + 3 * 3, 0xD00100);
  EXPECT_EQ(QvWorldPacketFetch(rom.data(), int32_t(rom.size()), 0xC6FF00, 3, dst, 64, &len), nullptr);
}

// A world of the test ROM: header bytes of the records given, the packets
// compressed behind them.
struct RomWorld {
  QvTestRom rom = QvTestRomMake();
  QvTestWorld tw;
  QvTestWorldPlaced placed{};
  RomWorld() {
    tw.world = 0;
    // The header starts as 0xFF throughout, and a case overwrites just the bytes that belong to
    // the packets it supplies.
    tw.header.fill(0xFF);
  }
  // Call this once the header and packets are filled in and before worldInit. The registered image
  // is this rom's own memory, so bytes changed in it afterwards are seen too; placed keeps the
  // offsets of the packets.
  void Put() {
    placed = QvTestWorldPut(rom, tw);
    QvRomTestImageSet(rom.data(), int32_t(rom.size()));
  }
};

// Record numbers of the world-load fixture's table.
constexpr int kRecTables0 = 17, kRecLists = 21, kRecScript = 22, kRecPalette = 14, kRecC000 = 23;

TEST(WorldInitRom, TakesTheTablesAndTheObjectScriptFromTheRom) {
  RomWorld rw;
  rw.tw.header[16] = 0;
  // These 300 bytes are fewer than the 2048 of the blob's table, so the rest of the table shows
  // which source was written first.
  rw.tw.packets[kRecTables0] = std::vector<uint8_t>(300, 0x5C);
  rw.tw.header[22] = 1;
  rw.tw.packets[kRecScript] = std::vector<uint8_t>(40, 0x6D);
  rw.Put();
  QvTestWorldBlob b;
  b.format = 2;
  WorldRig rig(OneBlob(QvTestWorldBlobBytes(b)));
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
  for (uint32_t i = 0; i < 300; i++) ASSERT_EQ(rig.at(0x7E3000 + i), 0x5C) << i;
  // The ROM's packet goes over the blob's copy: bytes 0 to 299 are its own and byte 300 is still
  // the blob's.
  EXPECT_EQ(rig.at(0x7E3000 + 300), QvTestWorldPattern(b.seedMetaA, 300));
  // The ROM's script stands; the blob's script block is not copied over it.
  for (uint32_t i = 0; i < 40; i++) ASSERT_EQ(rig.at(0x7F0400 + i), 0x6D) << i;
  // Even behind the 40 bytes of the packet nothing comes from the blob, so its script block is
  // left out entirely. The objects of the same format are still taken.
  EXPECT_NE(rig.at(0x7F0400 + 40), QvTestWorldPattern(b.seedScript, 40));
  EXPECT_TRUE(BytesHold(rig.world.objects, 4096, b.seedObjects));
  int32_t len = 0;
  // The slot holds the registered image itself, not a copy.
  EXPECT_EQ(QvWorldRom(&len), rw.rom.data());
  EXPECT_EQ(len, int32_t(rw.rom.size()));
}

// A count of 0 stands for 65,536 records: list 1 runs all around bank $7E,
// its reads all around the 64 KB scratch.
TEST(WorldInitRom, AListCountOfZeroCopies65536RecordsWithWrappingAddresses) {
  RomWorld rw;
  // 65,536 records of any size make whole trips round 64 KB, so after list 1 the reading is back
  // at index 9, where that list's records began. The 1 found there serves as list 2's count,
  // followed by its three bytes.
  std::vector<uint8_t> lists = {1, 0, 0, 0, 0, 0, 0, 0, /* list 1 */ 0,
                                /* read again as list 2's count */ 1, 0xA1, 0xA2, 0xA3,
                                /* list 3 */ 1, 0xB1, 0xB2};
  for (int i = 0; i < 40; i++) lists.push_back(uint8_t(0xC0 + i));
  rw.tw.header[21] = 0;
  rw.tw.packets[kRecLists] = lists;
  rw.Put();
  QvTestWorldBlob b;
  b.format = 1;  // no script block to go over the packet at $7F:0400
  WorldRig rig(OneBlob(QvTestWorldBlobBytes(b)));
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
  QvWram* w = QvWramGet();
  // A model of the scratch: the packet, then zeros. Byte t of the last pass goes to $8300 + t
  // inside bank $7E: t = 0x7CFF is $FFFF, 0x7D00 wraps to $0000 and 0xFDFF ends at $80FF. The
  // places tested keep clear of what lists 2 and 3 write.
  std::vector<uint8_t> scratch(0x10000, 0);
  std::copy(lists.begin(), lists.end(), scratch.begin());
  EXPECT_EQ(QvWramRead8(w, 0x7E1B3A), 1);
  // Lists 2 and 3 are copied after list 1 has gone over the whole bank, so their bytes at $8180
  // and $8400 stand.
  EXPECT_EQ(QvWramRead8(w, 0x7E8180), 0xA1);
  EXPECT_EQ(QvWramRead8(w, 0x7E8182), 0xA3);
  EXPECT_EQ(QvWramRead8(w, 0x7E8400), 0xB1);
  EXPECT_EQ(QvWramRead8(w, 0x7E8401), 0xB2);
  // List 1's last pass: the address $8300 + t holds scratch byte 9 + t.
  for (uint32_t t : {0u, 16u, 30u, 0x7CFFu, 0x7D00u, 0xFDFFu})
    EXPECT_EQ(QvWramRead8(w, 0x7E0000 + uint16_t(0x8300 + t)), scratch[(9 + t) & 0xFFFF]) << t;
  // The packet itself is unharmed in bank $7F, because list 1's addresses wrap within $7E.
  for (uint32_t i = 0; i < lists.size(); i++) ASSERT_EQ(QvWramRead8(w, 0x7F0400 + i), lists[i]) << i;
}

TEST(WorldGfxLoad, ThePaletteCopyWritesOneByteBeyondAndTheRomBytesOverwriteIt) {
  RomWorld rw;
  std::vector<uint8_t> palette(512);
  for (size_t i = 0; i < 512; i++) palette[i] = uint8_t(i * 3 + 1);
  rw.tw.header[10] = 2;
  rw.tw.packets[kRecPalette] = palette;
  rw.Put();
  // These bytes are put in after Put, which works because the slot points at this same image.
  for (int i = 0; i < 33; i++) QvTestRomPut8(rw.rom, QvTestRomAt(0xC6F620) + i, uint8_t(0xE0 + i));
  WorldRig rig(OneBlob(QvTestWorldBlobBytes(QvTestWorldBlob{})));
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
  QvWram* w = QvWramGet();
  QvWramWrite8(w, 0x7E2980, 0x80);  // no member in the first place: its colours come from far in the bank
  QvWorldGfxLoad(&rig.world);
  // The greys of $8D00-$8D07 go over the packet's colours.
  static const uint8_t kGreys[8] = {0x00, 0x00, 0xA5, 0x14, 0x4A, 0x29, 0x5A, 0x6B};
  // Beyond the greys, the copy is compared with $7F:8C00 as the load left it and not with the
  // packet, since the load may change colours there before copying. Offset 0x100 is $8D00.
  for (uint32_t i = 0; i < 0x1E0; i++) {
    const uint8_t want = i >= 0x100 && i < 0x108 ? kGreys[i - 0x100] : QvWramRead8(w, 0x7F8C00 + i);
    ASSERT_EQ(QvWramRead8(w, 0x7E0920 + i), want) << i;
  }
  // The copy ends at $0920 + 0x1E0 = $0B00, where its one extra byte falls. The 33 ROM bytes start
  // at that address, so they have to be written after the copy.
  for (uint32_t i = 0; i < 33; i++) ASSERT_EQ(QvWramRead8(w, 0x7E0B00 + i), uint8_t(0xE0 + i)) << i;
  EXPECT_EQ(rig.world.palette[0], uint16_t(palette[0] | palette[1] << 8));
  EXPECT_EQ(rig.world.palette[0x80], 0x0000);  // the first grey
  // Colour 0x81 is the grey table's bytes 2 and 3, 0xA5 and 0x14, low byte first.
  EXPECT_EQ(rig.world.palette[0x81], 0x14A5);
  EXPECT_EQ(QvWramRead8(w, 0x7E004C) & 3, 3);
}

TEST(WorldGfxLoad, AFailedPacketLeavesItsDestinationAndAGoodOneIsClipped) {
  for (bool broken : {true, false}) {
    RomWorld rw;
    rw.tw.header[11] = 4;
    // The packet unpacks to 0x100 bytes more than the 0x4000 between $C000 and the end of the
    // bank.
    rw.tw.packets[kRecC000] = std::vector<uint8_t>(0x4100, 0x3E);
    rw.Put();
    if (broken) {
      const std::vector<uint8_t> bad = QvTestLzRefBeforeStart();
      // The packet is replaced where Put placed it, so the table still leads to it. Its reference
      // reaches back before the start of the output, and unpacking fails.
      QvTestRomPutBlock(rw.rom, rw.placed.packet[kRecC000], bad);
    }
    WorldRig rig(OneBlob(QvTestWorldBlobBytes(QvTestWorldBlob{})));
    ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
    QvWram* w = QvWramGet();
    // The filler goes in after worldInit, right before the load under test. A failed packet must
    // leave it whole from $C000 to $FFFF.
    memset(QvWramBytes(w) + 0xC000, 0x5A, 0x4000);
    QvWramWrite8(w, 0x7F0000, 0x00);
    QvWorldGfxLoad(&rig.world);
    EXPECT_EQ(QvWramRead8(w, 0x7EC000), broken ? 0x5A : 0x3E) << broken;
    EXPECT_EQ(QvWramRead8(w, 0x7EFFFF), broken ? 0x5A : 0x3E) << broken;
    EXPECT_EQ(QvWramRead8(w, 0x7F0000), 0x00) << broken;  // the clip: nothing beyond $4000 bytes
  }
}

TEST(WorldGfxLoad, DoesNothingWithoutARom) {
  WorldRig rig(OneBlob(QvTestWorldBlobBytes(QvTestWorldBlob{})));
  ASSERT_EQ(worldInit(&rig.c, &rig.world, 0), 1);
  // The slot is emptied after worldInit, so the load is tested on a loaded world that has just
  // lost its ROM. Both the marker and $004C must stay as they were.
  QvWorldSetRom(nullptr, 0);
  QvWram* w = QvWramGet();
  QvWramWrite8(w, 0x7E0920, 0x42);
  QvWorldGfxLoad(&rig.world);
  EXPECT_EQ(QvWramRead8(w, 0x7E0920), 0x42);
  EXPECT_EQ(QvWramRead8(w, 0x7E004C), 0);
}

// The packet count is 3 or 2 where the graphics apply, depending on the location.
struct SpecialCase {
  uint16_t location;
  uint8_t story;
  int packets;  // 0: the graphics do not apply
};

class WorldSpecialGfx : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(WorldSpecialGfx, PricesEachPacketPlus18AndTheBase) {
  const SpecialCase& sc = GetParam();
  QvTestRom rom = QvTestRomMake();
  const std::vector<uint8_t> p3 = QvTestLzCompress(std::vector<uint8_t>(2048, 0x21));
  const std::vector<uint8_t> q3 = QvTestLzCompress(std::vector<uint8_t>(32, 0x22));
  const std::vector<uint8_t> q18 = QvTestLzCompress(std::vector<uint8_t>(64, 0x23));
  QvTestRomPutBlock(rom, 0x100000, p3);
  QvTestRomPutBlock(rom, 0x101000, q3);
  QvTestRomPutBlock(rom, 0x102000, q18);
  // At 3 bytes an entry, offset 9 is entry 3 of either table and offset 54 is entry 18 of the
  // second.
  QvTestRomPutPtr(rom, QvTestRomAt(0xC6FDF0) + 9, 0xD00000);
  QvTestRomPutPtr(rom, QvTestRomAt(0xC6FEA0) + 9, 0xD01000);
  QvTestRomPutPtr(rom, QvTestRomAt(0xC6FEA0) + 54, 0xD02000);
  QvWorld world{};
  world.wram = QvWramGet();
  // This case has no rig to supply a video image. The static buffer is shared by all the
  // parameters, so it is cleared on each run.
  static uint8_t vram[kQvWorldVramSize];
  memset(vram, 0, sizeof vram);
  world.vram = vram;
  // The two destinations are cleared by hand, at $7F:9000 and $7E:C600, because no rig resets the
  // work RAM here and an earlier parameter may have filled them.
  memset(QvWramBytes(world.wram) + 0x19000, 0, 2048);
  memset(QvWramBytes(world.wram) + 0xC600, 0, 64);
  QvWramWrite16(world.wram, 0x7E0100, sc.location);
  QvWramWrite8(world.wram, 0x7F0000, sc.story);
  QvWorldSetRom(rom.data(), int32_t(rom.size()));
  const int32_t len = int32_t(rom.size());
  int64_t want = 0;
  if (sc.packets) {
    // The price is a base of 18036 plus, for each packet, its unpacking cost and 18. The packet at
    // 0x101000 is added only for the location with three.
    want = 18036 + QvLzCost(rom.data(), len, 0x100000, 1) + 18 + QvLzCost(rom.data(), len, 0x102000, 0) + 18;
    if (sc.packets == 3) want += QvLzCost(rom.data(), len, 0x101000, 0) + 18;
  }
  EXPECT_EQ(QvWorldSpecialGfx(&world), want);
  EXPECT_EQ(QvWramRead8(world.wram, 0x7F9000), 0);  // pricing loads nothing
  // The load takes the image as an argument, whereas the pricing above reads it from the slot.
  QvWorldSpecialGfxLoad(&world, rom.data(), len, nullptr);
  EXPECT_EQ(QvWramRead8(world.wram, 0x7F9000), sc.packets ? 0x21 : 0);
  EXPECT_EQ(QvWramRead8(world.wram, 0x7EC600), sc.packets ? 0x23 : 0);
  // The same 2048 bytes go to the start of the video image for location 0x1F6 and to $1800 for the
  // others.
  const uint32_t vat = sc.location == 0x1F6 ? 0 : 0x1800;
  EXPECT_EQ(vram[vat], sc.packets ? 0x21 : 0);
  EXPECT_EQ(vram[vat + 2047], sc.packets ? 0x21 : 0);
  // The ROM is local to this case, so the slot must be emptied before it goes.
  QvWorldSetRom(nullptr, 0);
}

// Both kinds of refusal are covered: location 0x1F1 with a story value of 0xD3, one below the 0xD4
// that suffices, and location 0x1F3, which does not apply even at 0xFF.
INSTANTIATE_TEST_SUITE_P(Locations, WorldSpecialGfx,
                         ::testing::Values(SpecialCase{0x1F0, 0xD4, 3}, SpecialCase{0x1F6, 0xD4, 2},
                                           SpecialCase{0x1F1, 0xD3, 0}, SpecialCase{0x1F3, 0xFF, 0}));

TEST(WorldSpecialGfx, TheSecondLocationTakesItsColoursByTheFlag) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPutBlock(rom, 0x101000, QvTestLzCompress(std::vector<uint8_t>(32, 0x22)));
  QvTestRomPutPtr(rom, QvTestRomAt(0xC6FEA0) + 9, 0xD01000);
  QvWorld world{};
  world.wram = QvWramGet();
  QvWramWrite16(world.wram, 0x7E0100, 0x1F1);
  QvWramWrite8(world.wram, 0x7F0000, 0xD4);
  for (uint8_t flag : {uint8_t(0x80), uint8_t(0x00)}) {
    // The range is cleared before each round, or the colours of the first flag would still be
    // there for the second.
    memset(QvWramBytes(world.wram) + 0x0A40, 0, 0x80);
    QvWramWrite8(world.wram, 0x7E1BA8, flag);
    QvWorldSpecialGfxLoad(&world, rom.data(), int32_t(rom.size()), nullptr);
    // The 32 bytes go to $0A60 when the flag is 0x80 and to $0A80 when it is 0. The other place
    // has to stay empty, as does $0A40 in front of them.
    EXPECT_EQ(QvWramRead8(world.wram, 0x7E0A60), flag ? 0x22 : 0) << int(flag);
    EXPECT_EQ(QvWramRead8(world.wram, 0x7E0A80), flag ? 0 : 0x22) << int(flag);
    EXPECT_EQ(QvWramRead8(world.wram, 0x7E0A40), 0) << int(flag);
  }
}

}  // namespace
