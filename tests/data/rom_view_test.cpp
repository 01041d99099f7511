/*
 * Checks the guarded ROM readers, which look for an offset first in excerpts loaded from an asset
 * container, then in a flat image, and otherwise answer zero or null. The fixture builds a
 * container in memory, adopts it and loads its excerpts, which point into the container's
 * payloads, so the excerpts must be dropped before the container is closed. Reads that no excerpt
 * serves can be written to a miss log, whose lines the tests parse back. The log switch and the
 * excerpt table are process-wide state, so both are reset around each test. The last tests run a
 * patch function over the excerpts.
 */
#include "data/rom_view.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/asset_container.h"
#include "platform/code_site.h"
#include "support/container_writer.h"
#include "support/own_function.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

// 0x400000, so 0x3FFFFF is the last offset inside the image.
constexpr int32_t kRomLen = 4194304;

std::vector<uint8_t> Fill(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

// A 4 MB image whose every byte differs from the excerpts' fill values.
QvTestRom PatternRom() {
  QvTestRom rom = QvTestRomMake();
  // The low nibble of the offset shows in the value: offset 0x1100 holds 0x40 and 0x1101 holds
  // 0x41, so neighbouring bytes can be told apart.
  for (size_t i = 0; i < rom.size(); i++) rom[i] = uint8_t(0x40 | (i & 0x0F));
  return rom;
}

// One parsed miss-log line.
struct MissLine {
  // The offset of the miss with its low 12 bits cleared, not a page number.
  unsigned long page;
  unsigned long long caller;
  std::string kind, base;
};

std::vector<MissLine> ReadMissLog(const std::string& path) {
  std::vector<uint8_t> raw = QvTestReadFile(path);
  std::string text(raw.begin(), raw.end());
  std::vector<MissLine> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    // EXPECT records the failure but does not leave the function. Without the break below, npos +
    // 1 would wrap to 0 and the loop would start over for ever.
    EXPECT_NE(nl, std::string::npos) << "unterminated line";
    if (nl == std::string::npos) break;
    std::string line = text.substr(at, nl - at);
    at = nl + 1;
    MissLine m{};
    // The widths 15 and 79 in the format leave one byte in each buffer for the terminator.
    char kind[16] = {}, base[80] = {};
    int got = sscanf(line.c_str(), "%lX %llX %15s %79s", &m.page, &m.caller, kind, base);
    EXPECT_EQ(got, 4) << line;
    // The page is written with at least six upper-case digits.
    EXPECT_GE(line.find(' '), 6u) << line;
    m.kind = kind;
    m.base = base;
    out.push_back(m);
  }
  return out;
}

// Stores to a volatile cannot be dropped, so neither the reads nor the differing tags can be
// optimised away.
volatile uint8_t sink, siteTag;

// Two calling sites that neither inline nor fold into one another: each call
// of one of them reads from its one site, and their bodies differ.
QV_TEST_OWN_FUNCTION void ReadAtSiteA(const uint8_t* image, int32_t len, int32_t off) {
  siteTag = 'A';
  // The result is stored after the call returns. That rules out a tail call, so the return address
  // the log sees lies inside this function.
  sink = QvRomByte(image, len, off);
}
QV_TEST_OWN_FUNCTION void ReadAtSiteB(const uint8_t* image, int32_t len, int32_t off) {
  siteTag = 'B';
  sink = QvRomByte(image, len, off);
}

// The code offset of a return address inside fn, as the log writes it.
bool CallerInside(unsigned long long caller, void (*fn)(const uint8_t*, int32_t, int32_t)) {
  // A return address follows a call instruction, so it is strictly above the start. The 512-byte
  // bound holds as long as the reader functions stay that small; code added to them could break
  // it.
  uint64_t start = QvCodeOffset(reinterpret_cast<const void*>(fn));
  return caller > start && caller < start + 512;
}

class RomView : public ::testing::Test {
 protected:
  // The log switch is remembered after the first miss, so without a reset a test would go on using
  // the log setting of the one before.
  void SetUp() override { QvRomViewTestReset(); }
  void TearDown() override {
    // Excerpts hold addresses inside the container, so they are unloaded before it is closed.
    QvRomExcerptsLoad(nullptr);
    QvAssetClose(&container);
    QvRomViewTestReset();
  }
  // Adopts the container's bytes and loads its excerpts.
  void Load(const QvTestContainer& tc) {
    std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
    // The block comes from malloc and is handed over with the adoption: nothing in the fixture
    // frees it, and TearDown just closes the container.
    uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
    ASSERT_NE(image, nullptr);
    memcpy(image, bytes.data(), bytes.size());
    ASSERT_EQ(QvAssetAdopt(&container, image, int32_t(bytes.size())), 1);
    QvRomExcerptsLoad(&container);
  }
  // The list order becomes the directory order, which lets a test hand over excerpts unsorted. The
  // same offset later serves as the index for Payload.
  void LoadExcerpts(std::initializer_list<std::pair<uint32_t, std::vector<uint8_t>>> list) {
    QvTestContainer tc;
    for (const auto& [off, bytes] : list) QvTestContainerAdd(tc, kQvAssetRomExcerpt, off, bytes);
    Load(tc);
  }
  // The payload of the container's first entry with that index.
  const uint8_t* Payload(uint32_t index) { return QvAssetFind(&container, kQvAssetRomExcerpt, index, nullptr); }

  // Zeroed from the start, because TearDown closes it even in tests that never load anything.
  QvAssetContainer container{};
  QvTestDir dir;
};

// The fold keeps the low 22 bits: 0x7E1234 & 0x3FFFFF is 0x3E1234. The checks run at compile time,
// so a wrong fold stops the build rather than failing the test.
TEST(RomOffset, FoldsEveryBankOntoTheFourMegabyteImage) {
  static_assert(QvRomOffset(0xC00000) == 0);
  static_assert(QvRomOffset(0xFFFFFF) == 0x3FFFFF);
  static_assert(QvRomOffset(0xC1BD6F) == 0x01BD6F);
  static_assert(QvRomOffset(0x7E1234) == 0x3E1234);
  static_assert(QvRomOffset(0x401234) == 0x001234);
  static_assert(QvRomOffset(0xFFC00000u) == 0);
}

TEST_F(RomView, WithoutExcerptsReadsOutsideTheImageGiveZeroOrNull) {
  QvTestRom rom = PatternRom();
  const uint8_t* img = rom.data();
  EXPECT_EQ(QvRomByte(img, kRomLen, -1), 0);
  EXPECT_EQ(QvRomByte(img, kRomLen, kRomLen), 0);
  EXPECT_EQ(QvRomByte(img, kRomLen, INT32_MIN), 0);
  EXPECT_EQ(QvRomByte(img, kRomLen, kRomLen - 1), rom[kRomLen - 1]);
  EXPECT_EQ(QvRomByte(nullptr, kRomLen, 0), 0);

  // 4194300 + 8 is 4 past the end, so there is no block. The next line ends exactly at 4194304,
  // which still counts as inside.
  EXPECT_EQ(QvRomBlock(img, kRomLen, 4194300, 8), nullptr);
  EXPECT_EQ(QvRomBlock(img, kRomLen, 4194296, 8), img + 4194296);
  EXPECT_EQ(QvRomBlock(img, kRomLen, -1, 2), nullptr);
  EXPECT_EQ(QvRomBlock(img, kRomLen, 0, -1), nullptr);
  EXPECT_EQ(QvRomBlock(nullptr, kRomLen, 0, 1), nullptr);
  // offset + count beyond INT32_MAX must not wrap back into the image.
  EXPECT_EQ(QvRomBlock(img, kRomLen, 16, INT32_MAX), nullptr);
  // The length is merely claimed; nothing is read, since the answer is null. INT32_MAX - 2 + 8
  // would turn negative in 32 bits and pass a naive end check.
  EXPECT_EQ(QvRomBlock(img, INT32_MAX, INT32_MAX - 2, 8), nullptr);

  uint8_t out[4] = {9, 9, 9, 9};
  QvRomCopy(out, img, kRomLen, kRomLen - 2, 4);
  EXPECT_EQ(out[0], rom[kRomLen - 2]);
  EXPECT_EQ(out[1], rom[kRomLen - 1]);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
  uint8_t keep[2] = {9, 9};
  // A negative count copies nothing and leaves the destination as it was, rather than being taken
  // as a huge size.
  QvRomCopy(keep, img, kRomLen, 0, -5);
  EXPECT_EQ(keep[0], 9);
  QvRomCopy(out, img, kRomLen, INT32_MAX - 1, 4);  // past INT32_MAX: zeros, no wrap to 0
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
}

TEST_F(RomView, WithoutExcerptsNothingIsLogged) {
  std::string log = dir.File("miss.log");
  QvTestEnv env("QV_ROMVIEW_MISSLOG", log.c_str());
  QvTestRom rom = QvTestRomMake();
  // Both reads would miss any excerpt, but the log concerns images that have excerpts. With none
  // loaded, the switch is not even consulted and no file appears.
  QvRomByte(rom.data(), kRomLen, 0x1234);
  QvRomBlock(rom.data(), kRomLen, 0x1234, 4);
  EXPECT_EQ(access(log.c_str(), F_OK), -1) << "the log switch is read at the first miss only";
}

TEST_F(RomView, ExcerptAnswersBeforeTheImage) {
  QvTestRom rom = PatternRom();
  LoadExcerpts({{0x1000, Fill(0x100, 0xE1)}});
  ASSERT_EQ(QvRomExcerptCount(), 1);
  const uint8_t* img = rom.data();
  EXPECT_EQ(QvRomByte(img, kRomLen, 0x0FFF), rom[0x0FFF]);
  EXPECT_EQ(QvRomByte(img, kRomLen, 0x1000), 0xE1);
  EXPECT_EQ(QvRomByte(img, kRomLen, 0x10FF), 0xE1);
  EXPECT_EQ(QvRomByte(img, kRomLen, 0x1100), rom[0x1100]);
  // The excerpt serves a caller without an image, too.
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x1080), 0xE1);
  // A block may span the whole excerpt, 0x1000 up to but not including 0x1100. The address is
  // compared, not the content, so this also shows that no copy is made.
  EXPECT_EQ(QvRomBlock(nullptr, 0, 0x1000, 0x100), Payload(0x1000));
  EXPECT_EQ(QvRomBlock(img, kRomLen, 0x1010, 0x10), Payload(0x1000) + 0x10);
  EXPECT_EQ(QvRomCovered(0x10FF), 1);
  EXPECT_EQ(QvRomCovered(0x1100), 0);
  EXPECT_EQ(QvRomExcerptFind(0x0FFF), nullptr);

  // One copy mixes excerpt bytes, image bytes and zeros beyond a short image.
  uint8_t out[4];
  // The image is cut to 0x1102 bytes. Offset 0x10FF comes from the excerpt, 0x1100 and 0x1101 from
  // the image, and 0x1102 is beyond both, so each byte of a copy is looked up by itself.
  QvRomCopy(out, img, 0x1102, 0x10FF, 4);
  EXPECT_EQ(out[0], 0xE1);
  EXPECT_EQ(out[1], rom[0x1100]);
  EXPECT_EQ(out[2], rom[0x1101]);
  EXPECT_EQ(out[3], 0);
}

TEST_F(RomView, BlockPassingAnExcerptsEndFallsThroughToTheImageAndLogsAPtrMiss) {
  std::string log = dir.File("miss.log");
  QvTestEnv env("QV_ROMVIEW_MISSLOG", log.c_str());
  QvTestRom rom = PatternRom();
  LoadExcerpts({{0x1000, Fill(0x100, 0xE1)}});
  // 0x10F0 + 32 is 0x1110, past the excerpt's end at 0x1100. The block must be contiguous, so it
  // cannot be pieced together from both sources and comes wholly from the image.
  EXPECT_EQ(QvRomBlock(rom.data(), kRomLen, 0x10F0, 32), rom.data() + 0x10F0);
  // The log is read back while it is still in use, so a line has to reach the file at the time of
  // the miss.
  std::vector<MissLine> lines = ReadMissLog(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].page, 0x001000u);
  EXPECT_EQ(lines[0].kind, "ptr");
  EXPECT_EQ(lines[0].base, QvProgramBaseName());
  EXPECT_EQ(QvTestReadFile(log)[0], '0') << "the page is zero-padded to six digits";
}

TEST_F(RomView, OverlappingExcerptsTheLaterStartWins) {
  QvTestRom rom = PatternRom();
  // Given in descending order, so the lookup also depends on the loader sorting by start.
  LoadExcerpts({{0x1080, Fill(0x10, 0xBB)}, {0x1000, Fill(0x100, 0xAA)}});
  const uint8_t* img = rom.data();
  EXPECT_EQ(QvRomByte(img, kRomLen, 0x107F), 0xAA);
  EXPECT_EQ(QvRomByte(img, kRomLen, 0x1080), 0xBB);
  EXPECT_EQ(QvRomByte(img, kRomLen, 0x108F), 0xBB);
  EXPECT_EQ(QvRomByte(img, kRomLen, 0x1090), 0xAA);
  // A block is served by the excerpt that holds its first byte, and only
  // when the block ends inside that excerpt.
  EXPECT_EQ(QvRomBlock(img, kRomLen, 0x1070, 0x20), Payload(0x1000) + 0x70);
  EXPECT_EQ(QvRomBlock(img, kRomLen, 0x1088, 8), Payload(0x1080) + 8);
  // 0x1088 + 9 passes the inner excerpt's end at 0x1090. The outer excerpt covers the whole block
  // but is not tried again; the image answers.
  EXPECT_EQ(QvRomBlock(img, kRomLen, 0x1088, 9), img + 0x1088);
}

TEST_F(RomView, LookupTriesOnlyTheLastFourExcerptsStartingAtOrBefore) {
  // A long excerpt, then short ones starting inside it but ending early.
  struct Case {
    int shorts;
    bool long_found;
  };
  for (Case k : {Case{2, true}, Case{3, true}, Case{4, false}}) {
    SCOPED_TRACE(k.shorts);
    QvTestContainer tc;
    QvTestContainerAdd(tc, kQvAssetRomExcerpt, 0x1000, Fill(0x1000, 0xAA));
    // Each short excerpt is one byte long, so none reaches 0x1800. With three of them the long one
    // is the fourth looked at and is found; with four it is the fifth and is missed.
    for (int i = 0; i < k.shorts; i++) QvTestContainerAdd(tc, kQvAssetRomExcerpt, 0x1100 + 0x100 * i, {0xBB});
    Load(tc);
    QvTestRom rom = PatternRom();
    EXPECT_EQ(QvRomByte(rom.data(), kRomLen, 0x1800), k.long_found ? 0xAA : rom[0x1800]);
    EXPECT_EQ(QvRomCovered(0x1800), k.long_found ? 1 : 0);
    // Called by hand because the next round loads into the same container. The framework calls it
    // once more after the last round, so it has to bear being repeated.
    TearDown();
  }
}

TEST_F(RomView, LoadTakesTheFirst16384ExcerptsInDirectoryOrderAndSortsThem) {
  // Directory order runs down from the top; the last entry (offset 0) is one
  // too many. Other kinds are not excerpts.
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvAssetLzPacket, 2, {0x55});
  // The bound is inclusive, giving 16385 excerpts. Entry k starts at 2 * (16384 - k) and is one
  // byte long, so odd offsets are gaps.
  for (int k = 0; k <= kQvRomExcerptMax; k++)
    QvTestContainerAdd(tc, kQvAssetRomExcerpt, uint32_t(2 * (kQvRomExcerptMax - k)), {uint8_t(k)});
  Load(tc);
  ASSERT_EQ(QvRomExcerptCount(), kQvRomExcerptMax);
  EXPECT_EQ(QvRomCovered(0), 0);
  EXPECT_EQ(QvRomCovered(1), 0);
  for (int off : {2, 4, 1000, 2 * kQvRomExcerptMax}) {
    SCOPED_TRACE(off);
    const QvRomExcerpt* e = QvRomExcerptFind(off);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->offset, off);
    EXPECT_EQ(e->len, 1);
    // Turns the offset back into k: 1000 gives k = 16384 - 500 = 15884, whose low byte is 12. A
    // sort that moved offsets without their bytes would fail here.
    EXPECT_EQ(QvRomByte(nullptr, 0, off), uint8_t(kQvRomExcerptMax - off / 2));
  }

  QvRomExcerptsLoad(nullptr);
  EXPECT_EQ(QvRomExcerptCount(), 0);
  EXPECT_EQ(QvRomByte(nullptr, 0, 4), 0);
}

TEST_F(RomView, OffsetsNearInt32MaxNeitherWrapNorReadOutside) {
  QvTestRom rom = QvTestRomMake();
  std::vector<uint8_t> top(16);
  for (int i = 0; i < 16; i++) top[i] = uint8_t(0xA0 + i);
  // Sixteen bytes from 0x7FFFFFF0 end at 0x80000000, which no int32_t can hold. The end of this
  // excerpt therefore cannot be computed in 32 signed bits.
  LoadExcerpts({{0x7FFFFFF0u, top}});
  EXPECT_EQ(QvRomByte(rom.data(), kRomLen, INT32_MAX), 0xAF);
  EXPECT_EQ(QvRomBlock(rom.data(), kRomLen, 0x7FFFFFF8, 8), Payload(0x7FFFFFF0u) + 8);
  // One byte more than the excerpt holds. The fallback fails too, since the offset is far outside
  // the 4 MB image.
  EXPECT_EQ(QvRomBlock(rom.data(), kRomLen, 0x7FFFFFF8, 9), nullptr);
  EXPECT_EQ(QvRomBlock(rom.data(), kRomLen, INT32_MAX, INT32_MAX), nullptr);
  uint8_t out[3];
  // The first two offsets are the excerpt's last bytes. The third would be INT32_MAX + 1 and must
  // give zero instead of wrapping to a negative offset.
  QvRomCopy(out, rom.data(), kRomLen, INT32_MAX - 1, 3);
  EXPECT_EQ(out[0], 0xAE);
  EXPECT_EQ(out[1], 0xAF);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(QvRomByte(rom.data(), kRomLen, INT32_MIN), 0);
}

TEST_F(RomView, BlankImageOffsetWithoutExcerptReadsZeroAndIsLogged) {
  std::string log = dir.File("miss.log");
  QvTestEnv env("QV_ROMVIEW_MISSLOG", log.c_str());
  QvTestRom blank = QvTestRomMake();
  LoadExcerpts({{0x1000, Fill(0x10, 0xE1)}});
  // Served by the excerpt, so it leaves no line; the single line expected below belongs to the
  // next read.
  EXPECT_EQ(QvRomByte(blank.data(), kRomLen, 0x1000), 0xE1);
  EXPECT_EQ(QvRomByte(blank.data(), kRomLen, 0x2ABCDE), 0);
  std::vector<MissLine> lines = ReadMissLog(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].page, 0x2AB000u);
  EXPECT_EQ(lines[0].kind, "byte");
}

TEST_F(RomView, MissLogWritesOneLinePerPageAndCallingSite) {
  std::string log = dir.File("miss.log");
  QvTestEnv env("QV_ROMVIEW_MISSLOG", log.c_str());
  QvTestRom rom = QvTestRomMake();
  LoadExcerpts({{0x1000, Fill(0x10, 0xE1)}});
  const uint8_t* img = rom.data();
  ReadAtSiteA(img, kRomLen, 0x20000);
  ReadAtSiteA(img, kRomLen, 0x20FFF);  // same page, same site
  ReadAtSiteB(img, kRomLen, 0x20010);  // same page, another site
  ReadAtSiteA(img, kRomLen, 0x21000);  // another page
  // Page 0x20000 from site B was logged two calls earlier, so this adds nothing. Five reads leave
  // three keys: 0x20000 from A, 0x20000 from B and 0x21000 from A.
  ReadAtSiteB(img, kRomLen, 0x20020);
  std::vector<MissLine> lines = ReadMissLog(log);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].page, 0x20000u);
  EXPECT_EQ(lines[1].page, 0x20000u);
  EXPECT_EQ(lines[2].page, 0x21000u);
  EXPECT_TRUE(CallerInside(lines[0].caller, ReadAtSiteA)) << std::hex << lines[0].caller;
  EXPECT_TRUE(CallerInside(lines[1].caller, ReadAtSiteB)) << std::hex << lines[1].caller;
  EXPECT_EQ(lines[2].caller, lines[0].caller);
}

TEST_F(RomView, MissLogIgnoresImagesOfOneMegabyteOrLess) {
  std::string log = dir.File("miss.log");
  QvTestEnv env("QV_ROMVIEW_MISSLOG", log.c_str());
  QvTestRom rom = QvTestRomMake();
  LoadExcerpts({{0x1000, Fill(0x10, 0xE1)}});
  // The limit itself is not logged, one byte more is. The null image is skipped despite its
  // claimed 4 MB. Each read uses its own page, so the line left shows which one got through.
  QvRomByte(rom.data(), 1048576, 0x30000);
  QvRomByte(nullptr, kRomLen, 0x31000);
  QvRomByte(rom.data(), 1048577, 0x32000);
  std::vector<MissLine> lines = ReadMissLog(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].page, 0x32000u);
}

TEST_F(RomView, MissLogNameWithPercentDNamesTheProcessId) {
  QvTestEnv env("QV_ROMVIEW_MISSLOG", dir.File("miss_%d.log").c_str());
  QvTestRom rom = QvTestRomMake();
  LoadExcerpts({{0x1000, Fill(0x10, 0xE1)}});
  QvRomByte(rom.data(), kRomLen, 0x5000);
  // "%d" in the switch becomes the decimal process id.
  std::string name = dir.File(("miss_" + std::to_string(getpid()) + ".log").c_str());
  std::vector<MissLine> lines = ReadMissLog(name);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].page, 0x5000u);
}

TEST_F(RomView, MissLogThatCannotOpenStaysOff) {
  std::string log = dir.File("no-such-folder/miss.log");
  QvTestEnv env("QV_ROMVIEW_MISSLOG", log.c_str());
  QvTestRom rom = PatternRom();
  LoadExcerpts({{0x1000, Fill(0x10, 0xE1)}});
  // A log that fails to open must not disturb the read itself, which still answers from the image.
  EXPECT_EQ(QvRomByte(rom.data(), kRomLen, 0x5000), rom[0x5000]);
  QvRomMissLog(0x6000, 1, "byte");
  EXPECT_EQ(access(log.c_str(), F_OK), -1);
}

TEST_F(RomView, MissLogWithAFullKeyTableWritesNewKeysEveryTime) {
  std::string log = dir.File("miss.log");
  QvTestEnv env("QV_ROMVIEW_MISSLOG", log.c_str());
  // Fills the table with 8192 keys that share a caller and differ in page, the last page being
  // 8191 << 12.
  for (int32_t page = 0; page < 8192; page++) QvRomMissLog(page << 12, 0x1234, "byte");
  QvRomMissLog(0, 0x1234, "byte");                  // known: nothing
  QvRomMissLog(8192 << 12, 0x1234, "byte");         // new, table full: written ...
  QvRomMissLog((8192 << 12) + 5, 0x1234, "byte");   // ... every time
  std::vector<MissLine> lines = ReadMissLog(log);
  // 8192 first sightings, nothing for the known key, and two lines for the new page that could not
  // be remembered.
  ASSERT_EQ(lines.size(), 8194u);
  EXPECT_EQ(lines[8191].page, 8191ul << 12);
  EXPECT_EQ(lines[8192].page, 8192ul << 12);
  EXPECT_EQ(lines[8193].page, 8192ul << 12);
  EXPECT_EQ(lines[0].caller, 0x1234u);
}

// The patch the excerpts see: records what it was given and stamps a byte.
struct PatchSeen {
  int calls;
  int32_t len;
  std::vector<uint8_t> before;
};
// At namespace scope because the patch is passed as a plain function pointer and has no other way
// to hand back what it saw.
PatchSeen patchSeen;

int StampPatch(uint8_t* image, int32_t len) {
  patchSeen.calls++;
  patchSeen.len = len;
  // Taken before stamping, so it shows the image as the patch received it.
  patchSeen.before.assign(image, image + len);
  const struct {
    int32_t at;
    uint8_t v;
  } stamps[] = {{0x1004, 0x77}, {0x2001, 0x78}};
  int changed = 0;
  for (const auto& s : stamps) {
    // The copy ends with the last excerpt, so a stamp may lie beyond it: with len 0x1010, 0x1004
    // is stamped and 0x2001 is skipped.
    if (s.at >= len) continue;
    image[s.at] = s.v;
    changed++;
  }
  return changed;
}

TEST_F(RomView, ExcerptsPatchRunsOverAFlatCopyAtTheExcerptOffsets) {
  QvTestEnv env("QV_ROM_MEMPATCH", "1004=77");
  patchSeen = {};
  LoadExcerpts({{0x2000, Fill(0x20, 0xB2)}, {0x1000, Fill(0x10, 0xB1)}});
  QvRomExcerptsPatch(StampPatch);
  ASSERT_EQ(patchSeen.calls, 1);
  // The copy reaches from offset 0 to the highest excerpt end, 0x2000 + 0x20. Gaps between
  // excerpts are zero, as the checks at 0x0FFF and 0x1010 show.
  EXPECT_EQ(patchSeen.len, 0x2020);
  EXPECT_EQ(patchSeen.before[0x0FFF], 0);
  EXPECT_EQ(patchSeen.before[0x1000], 0xB1);
  EXPECT_EQ(patchSeen.before[0x1010], 0);
  EXPECT_EQ(patchSeen.before[0x201F], 0xB2);
  // Reads after the patch see the stamped bytes, so the excerpts now lead to patched memory and no
  // longer to the container.
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x1004), 0x77);
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x1005), 0xB1);
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x2001), 0x78);
  EXPECT_EQ(Payload(0x1000)[4], 0xB1) << "the container's own bytes stay as they were";
}

TEST_F(RomView, ExcerptsPatchNeedsTheSwitch) {
  // The cast gives both list items one type; nullptr and "" alone would not deduce. Unset and
  // empty both count as off.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    QvTestEnv env("QV_ROM_MEMPATCH", value);
    QvRomViewTestReset();
    patchSeen = {};
    LoadExcerpts({{0x1000, Fill(0x10, 0xB1)}});
    QvRomExcerptsPatch(StampPatch);
    EXPECT_EQ(patchSeen.calls, 0);
    EXPECT_EQ(QvRomByte(nullptr, 0, 0x1004), 0xB1);
    TearDown();
  }
  QvTestEnv env("QV_ROM_MEMPATCH", "1004=77");
  // The switch is on this time, but TearDown has dropped the excerpts, so there is nothing to
  // build a copy from.
  QvRomExcerptsPatch(StampPatch);  // no excerpts loaded
  EXPECT_EQ(patchSeen.calls, 0);
}

TEST_F(RomView, ExcerptsPatchLeavesAnExcerptAtANegativeOffsetInPlace) {
  QvTestEnv env("QV_ROM_MEMPATCH", "1004=77");
  patchSeen = {};
  // As an int32_t, 0xFFFFFF00 is -0x100, which has no place in a copy that starts at offset 0.
  LoadExcerpts({{0xFFFFFF00u, Fill(0x10, 0xC1)}, {0x1000, Fill(0x10, 0xB1)}});
  QvRomExcerptsPatch(StampPatch);
  ASSERT_EQ(patchSeen.calls, 1);
  EXPECT_EQ(patchSeen.len, 0x1010);
  // The same address as in the container shows that this excerpt was not moved into the copy,
  // while its neighbour below was patched.
  EXPECT_EQ(QvRomExcerptFind(-0x100)->bytes, Payload(0xFFFFFF00u));
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x1004), 0x77);
}

}  // namespace
