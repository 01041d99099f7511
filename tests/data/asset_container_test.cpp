/*
 * Exercises opening a binary asset container, finding payloads by type and index, walking the
 * record lists inside them, and checking a file's ROM data and stamp. Most tests describe a
 * container in memory, turn it into bytes with the support writer, save those bytes to a temporary
 * directory and open that file. A successful open fills a record holding the image, and payload
 * pointers point into that image until it is closed. The failure cases matter as much as the
 * successes: bad input must give 0 or a null pointer, and must not disturb the caller's record.
 */
#include "data/asset_container.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/le.h"
#include "support/container_writer.h"
#include "support/temp_files.h"

namespace {

// Opens bytes as a container through a file, as the program does.
int OpenBytes(QvAssetContainer* c, const QvTestDir& dir, const std::vector<uint8_t>& bytes) {
  // The temporary path string lives until the end of this full expression, so its c_str() stays
  // valid for the whole open call.
  return QvAssetOpen(c, QvTestWriteFile(dir.File("assets.dat"), bytes).c_str());
}

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

TEST(AssetOpen, EmptyDirectoryOfTwelveBytesOpensAndFindsNothing) {
  QvTestDir dir;
  QvTestContainer tc;
  tc.version = 7;
  std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
  // With no entries the file is the fixed header alone; the entry count sits at offset 8 and
  // 16-byte directory entries would start at offset 12.
  ASSERT_EQ(bytes.size(), 12u);
  QvAssetContainer c{};
  ASSERT_EQ(OpenBytes(&c, dir, bytes), 1);
  EXPECT_EQ(c.len, 12);
  EXPECT_EQ(c.version, 7u);
  EXPECT_EQ(c.count, 0u);
  EXPECT_EQ(QvAssetFind(&c, 1, 0, nullptr), nullptr);
  QvAssetClose(&c);
  EXPECT_EQ(c.image, nullptr);
}

TEST(AssetOpen, FindsPayloadsInPlaceWithTheirSizes) {
  QvTestDir dir;
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvAssetLocationHeader, 5, Bytes({1, 2, 3}));
  QvTestContainerAdd(tc, kQvAssetLocationHeader, 6, Bytes({9}));
  // An empty payload under a type that shares index 5 with another entry: lookups must match type
  // and index together, and must tell empty from absent.
  QvTestContainerAdd(tc, kQvAssetEventScript, 5, {});
  QvAssetContainer c{};
  ASSERT_EQ(OpenBytes(&c, dir, QvTestContainerBytes(tc)), 1);
  uint32_t size = 99;
  const uint8_t* p = QvAssetFind(&c, kQvAssetLocationHeader, 6, &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(p[0], 9);
  // The payload must lie within the loaded image rather than in a separate copy, so callers have
  // nothing of their own to free.
  EXPECT_GE(p, c.image);
  EXPECT_LT(p, c.image + c.len);
  p = QvAssetFind(&c, kQvAssetEventScript, 5, &size);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(size, 0u);
  // The previous lookup left 0 here, so a nonzero value is put back to prove that a miss writes 0
  // itself.
  size = 99;
  EXPECT_EQ(QvAssetFind(&c, kQvAssetEventScript, 6, &size), nullptr);
  EXPECT_EQ(size, 0u);
  QvAssetClose(&c);
}

TEST(AssetOpen, FirstOfTwoEntriesWithTheSameKeyWins) {
  QvTestDir dir;
  QvTestContainer tc;
  QvTestContainerAdd(tc, 20, 0, Bytes({0xAA}));
  // The duplicate differs in both length and content, so the size and the first byte each show
  // which entry was returned.
  QvTestContainerAdd(tc, 20, 0, Bytes({0xBB, 0xBB}));
  QvAssetContainer c{};
  ASSERT_EQ(OpenBytes(&c, dir, QvTestContainerBytes(tc)), 1);
  uint32_t size = 0;
  const uint8_t* p = QvAssetFind(&c, 20, 0, &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(p[0], 0xAA);
  QvAssetClose(&c);
}

// Each case breaks a valid two-entry container in one way; the open must fail
// and leave the record as it was.
struct BrokenCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*breakit)(std::vector<uint8_t>& b);
};

// The directory cases sit on exact limits. Cutting at entry 1 plus 15 leaves it one byte short of
// its 16. A count of 0x10000000 times 16 is 2^32, which wraps to 0 in 32 bits, so the directory
// would seem to end at byte 12 and fit any file.
const BrokenCase kBroken[] = {
    {"bad magic", [](std::vector<uint8_t>& b) { b[3] = 'T'; }},
    {"entry one byte past the end",
     [](std::vector<uint8_t>& b) {
       uint8_t* e = &b[QvTestContainerEntryAt(1)];
       QvPutLe32(e + 12, QvLe32(e + 12) + 1);
     }},
    {"offset one past the end with size 0",
     [](std::vector<uint8_t>& b) {
       // A size of 0 does not excuse the offset: it must still not lie beyond the end of the file.
       uint8_t* e = &b[QvTestContainerEntryAt(0)];
       QvPutLe32(e + 8, uint32_t(b.size()) + 1);
       QvPutLe32(e + 12, 0);
     }},
    {"offset + size wraps 32 bits",
     [](std::vector<uint8_t>& b) {
       // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which looks like an end inside the file, so a
       // bounds check on the wrapped sum would accept it.
       uint8_t* e = &b[QvTestContainerEntryAt(0)];
       QvPutLe32(e + 8, 0xFFFFFFF0u);
       QvPutLe32(e + 12, 0x20);
     }},
    {"truncated directory", [](std::vector<uint8_t>& b) { b.resize(QvTestContainerEntryAt(1) + 15); }},
    {"count that wraps 12 + 16n in 32 bits", [](std::vector<uint8_t>& b) { QvPutLe32(&b[8], 0x10000000u); }},
    {"eleven bytes", [](std::vector<uint8_t>& b) { b.resize(11); }},
    {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }},
};

TEST(AssetOpen, RefusesBrokenContainersAndLeavesTheRecordUntouched) {
  for (const BrokenCase& bc : kBroken) {
    SCOPED_TRACE(bc.name);
    QvTestDir dir;
    QvTestContainer tc;
    QvTestContainerAdd(tc, 1, 0, Bytes({1, 2, 3, 4}));
    QvTestContainerAdd(tc, 2, 0, Bytes({5, 6}));
    std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
    bc.breakit(bytes);
    // Recognisable dummy values show any write by the failed open. The pointer is not a real
    // allocation, so it is only compared, and the record is not closed.
    QvAssetContainer c{reinterpret_cast<uint8_t*>(0x1), 77, 5, 6};
    EXPECT_EQ(OpenBytes(&c, dir, bytes), 0);
    EXPECT_EQ(c.image, reinterpret_cast<uint8_t*>(0x1));
    EXPECT_EQ(c.len, 77);
    EXPECT_EQ(c.version, 5u);
    EXPECT_EQ(c.count, 6u);
  }
}

// The accepted side of the limit: an end equal to the file length is valid, while one byte more is
// refused above.
TEST(AssetOpen, AcceptsAnEntryEndingExactlyAtTheEnd) {
  QvTestDir dir;
  QvTestContainer tc;
  QvTestContainerAdd(tc, 1, 0, Bytes({1, 2, 3, 4}));
  QvAssetContainer c{};
  ASSERT_EQ(OpenBytes(&c, dir, QvTestContainerBytes(tc)), 1);
  QvAssetClose(&c);
}

TEST(AssetOpen, MissingFileFails) {
  QvTestDir dir;
  QvAssetContainer c{};
  EXPECT_EQ(QvAssetOpen(&c, dir.File("absent.dat").c_str()), 0);
  EXPECT_EQ(QvAssetOpen(&c, nullptr), 0);
  EXPECT_EQ(c.image, nullptr);
}

TEST(AssetRecord, WalksRecordListsAndRefusesEveryOutOfRangeRequest) {
  QvTestDir dir;
  QvTestContainer tc;
  // A record list is a 16-bit little-endian count, then a 16-bit length and the bytes of each
  // record. Here record 0 has its header at offset 2, record 1 at 6 and record 2 at 8, so reaching
  // record 2 means stepping over a filled record and an empty one.
  QvTestContainerAdd(tc, kQvAssetDialogue, 0x1234, QvTestRecordList({{1, 2}, {}, {3, 4, 5, 6, 7}}));
  QvAssetContainer c{};
  ASSERT_EQ(OpenBytes(&c, dir, QvTestContainerBytes(tc)), 1);
  uint32_t len = 99;
  const uint8_t* r = QvAssetRecord(&c, kQvAssetDialogue, 0x1234, 2, &len);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(len, 5u);
  EXPECT_EQ(memcmp(r, "\x03\x04\x05\x06\x07", 5), 0);
  r = QvAssetRecord(&c, kQvAssetDialogue, 0x1234, 1, &len);
  EXPECT_NE(r, nullptr);
  EXPECT_EQ(len, 0u);
  r = QvAssetRecord(&c, kQvAssetDialogue, 0x1234, 0, &len);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(len, 2u);
  EXPECT_EQ(r[1], 2);
  // Reset so that the 0 expected after the refused index must come from the call.
  len = 99;
  EXPECT_EQ(QvAssetRecord(&c, kQvAssetDialogue, 0x1234, 3, &len), nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(QvAssetRecord(&c, kQvAssetDialogue, 0x1234, -1, &len), nullptr);
  EXPECT_EQ(QvAssetRecord(&c, kQvAssetDialogue, 0x1235, 0, &len), nullptr);
  QvAssetClose(&c);
}

TEST(AssetRecord, RecordsThatPassThePayloadsEndAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    int n;
  };
  // Each payload fails at a different read. In the last, record 0 claims 9 bytes where 3 remain,
  // so stepping over it would land at offset 2 + 2 + 9 = 13 of a 7-byte payload; lengths must be
  // checked on skipped records too.
  const Case cases[] = {
      {"payload of one byte", {1}, 0},
      {"count says 2, one record present", {2, 0, 1, 0, 0xAA}, 1},
      {"second header cut in half", {2, 0, 1, 0, 0xAA, 1}, 1},
      {"record longer than the payload", {1, 0, 4, 0, 1, 2, 3}, 0},
      {"skipped record longer than the payload", {2, 0, 9, 0, 1, 2, 3}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QvTestDir dir;
    QvTestContainer tc;
    // A trailing entry keeps bytes after the payload, so a read past its end
    // would not fault: only the bounds check can catch it.
    QvTestContainerAdd(tc, kQvAssetDialogue, 0, k.payload);
    QvTestContainerAdd(tc, 99, 0, std::vector<uint8_t>(16, 0x7F));
    QvAssetContainer c{};
    ASSERT_EQ(OpenBytes(&c, dir, QvTestContainerBytes(tc)), 1);
    EXPECT_EQ(QvAssetRecord(&c, kQvAssetDialogue, 0, k.n, nullptr), nullptr);
    QvAssetClose(&c);
  }
}

TEST(AssetRomData, ReportsWhetherAnyRomExcerptIsPresent) {
  QvTestDir dir;
  QvTestContainer without;
  QvTestContainerAdd(without, kQvAssetLzPacket, 0x1000, Bytes({1}));
  // Copying first makes the ROM excerpt entry the only difference between the two files.
  QvTestContainer with = without;
  QvTestContainerAdd(with, kQvAssetRomExcerpt, 0x2000, Bytes({1}));
  std::string a = QvTestWriteFile(dir.File("a.dat"), QvTestContainerBytes(without));
  std::string b = QvTestWriteFile(dir.File("b.dat"), QvTestContainerBytes(with));
  EXPECT_EQ(QvAssetFileHasRomData(a.c_str()), 0);
  EXPECT_EQ(QvAssetFileHasRomData(b.c_str()), 1);
  EXPECT_EQ(QvAssetFileHasRomData(dir.File("absent.dat").c_str()), 0);
  EXPECT_EQ(QvAssetHasRomData(nullptr), 0);
}

TEST(AssetStamp, OnlyAnEightByteStampEqualToTheBuildsPasses) {
  const uint64_t stamp = 0x0123456789ABCDEFull;
  // Sets the expected stamp to a known value before any check, so the cases do not depend on the
  // one built in.
  QvAssetTestStampSet(stamp);
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    uint32_t index;
    int expect;
  };
  // The size must be exactly eight: comparing only the first eight bytes would pass the nine-byte
  // case. Flipping the lowest bit gives the nearest wrong value, and a correct stamp at index 1
  // does not count.
  std::vector<uint8_t> good = QvTestStampBytes(stamp);
  std::vector<uint8_t> seven(good.begin(), good.begin() + 7);
  std::vector<uint8_t> nine = good;
  nine.push_back(0);
  const Case cases[] = {
      {"exact", good, 0, 1},
      {"seven bytes", seven, 0, 0},
      {"nine bytes with a matching start", nine, 0, 0},
      {"another value", QvTestStampBytes(stamp ^ 1), 0, 0},
      {"at index 1", good, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QvTestDir dir;
    QvTestContainer tc;
    QvTestContainerAdd(tc, kQvAssetDataStamp, k.index, k.payload);
    std::string path = QvTestWriteFile(dir.File("s.dat"), QvTestContainerBytes(tc));
    EXPECT_EQ(QvAssetFileStampCheck(path.c_str()), k.expect);
  }
  QvTestDir dir;
  EXPECT_EQ(QvAssetFileStampCheck(dir.File("absent.dat").c_str()), 0);
}

}  // namespace
