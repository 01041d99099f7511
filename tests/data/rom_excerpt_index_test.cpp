// The excerpt lookup through the page index must give the answers of the
// plain rule (the last four excerpts starting at or before the offset, the
// latest start that holds it wins) at every page edge, for excerpts straddling
// pages, sharing pages or overlapping, and outside the 4 MB image, where the
// whole list is searched.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "base/le.h"
#include "data/asset_container.h"
#include "data/rom_view.h"
#include "support/container_writer.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kRomLen = 4194304;

struct Excerpt {
  int32_t offset;
  int32_t len;
};

// Excerpt k's byte i: differs with the position, so a read from the right
// excerpt at the wrong place shows.
uint8_t ExcerptByte(int k, int32_t i) { return uint8_t(0x80 + k * 0x1D + i * 7); }

// A 4 MB image whose bytes differ from the excerpts' nearby ones.
QvTestRom PatternRom() {
  QvTestRom rom = QvTestRomMake();
  for (size_t i = 0; i < rom.size(); i++) rom[i] = uint8_t(0x40 | (i & 0x0F));
  return rom;
}

class RomExcerptIndex : public ::testing::Test {
 protected:
  void SetUp() override { QvRomViewTestReset(); }
  void TearDown() override { Unload(); }
  void Unload() {
    QvRomExcerptsLoad(nullptr);
    QvAssetClose(&container);
    QvRomViewTestReset();
    list.clear();
  }
  // Loads the excerpts in directory order.
  void Load(const std::vector<Excerpt>& l) {
    Unload();
    list = l;
    QvTestContainer tc;
    for (size_t k = 0; k < l.size(); k++) {
      std::vector<uint8_t> bytes(size_t(l[k].len));
      for (int32_t i = 0; i < l[k].len; i++) bytes[size_t(i)] = ExcerptByte(int(k), i);
      QvTestContainerAdd(tc, kQvAssetRomExcerpt, uint32_t(l[k].offset), bytes);
    }
    std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
    uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
    ASSERT_NE(image, nullptr);
    memcpy(image, bytes.data(), bytes.size());
    ASSERT_EQ(QvAssetAdopt(&container, image, int32_t(bytes.size())), 1);
    QvRomExcerptsLoad(&container);
    ASSERT_EQ(QvRomExcerptCount(), int(l.size()));
  }
  // Where excerpt k (directory order) keeps the byte at off.
  const uint8_t* ByteIn(int k, int32_t off) {
    const uint8_t* entry = container.image + QvTestContainerEntryAt(size_t(k));
    return container.image + QvLe32(entry + 8) + (uint32_t(off) - uint32_t(list[size_t(k)].offset));
  }
  // Every reader at off agrees that excerpt k (-1: none) answers it.
  void ExpectAnswer(const QvTestRom& rom, int32_t off, int k) {
    SCOPED_TRACE(testing::Message() << "offset " << std::hex << off);
    const bool inImage = off >= 0 && off < kRomLen;
    const uint8_t image = inImage ? rom[size_t(off)] : 0;
    const QvRomExcerpt* e = QvRomExcerptFind(off);
    if (k < 0) {
      EXPECT_EQ(e, nullptr);
      EXPECT_EQ(QvRomCovered(off), 0);
      EXPECT_EQ(QvRomByte(rom.data(), kRomLen, off), image);
      EXPECT_EQ(QvRomByte(nullptr, 0, off), 0);
      EXPECT_EQ(QvRomBlock(rom.data(), kRomLen, off, 1), inImage ? rom.data() + off : nullptr);
      return;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->offset, list[size_t(k)].offset);
    EXPECT_EQ(e->bytes + (uint32_t(off) - uint32_t(e->offset)), ByteIn(k, off));
    EXPECT_EQ(QvRomCovered(off), 1);
    const uint8_t want = ExcerptByte(k, int32_t(uint32_t(off) - uint32_t(list[size_t(k)].offset)));
    EXPECT_EQ(QvRomByte(rom.data(), kRomLen, off), want);
    EXPECT_EQ(QvRomByte(nullptr, 0, off), want);
    EXPECT_EQ(QvRomBlock(rom.data(), kRomLen, off, 1), ByteIn(k, off));
  }

  QvAssetContainer container{};
  std::vector<Excerpt> list;
};

struct Probe {
  int32_t off;
  int excerpt;  // directory position, -1 for none
};

struct LayoutCase {
  const char* name;
  std::vector<Excerpt> excerpts;  // directory order
  std::vector<Probe> probes;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class RomExcerptIndexLayout : public RomExcerptIndex, public testing::WithParamInterface<LayoutCase> {};

const LayoutCase kLayouts[] = {
    {"EndingExactlyAtAPageBoundary",
     {{0x1000, 0x100}, {0x1280, 0x80}},
     {{0x0FFF, -1}, {0x1000, 0}, {0x10FF, 0}, {0x1100, -1}, {0x127F, -1}, {0x1280, 1}, {0x12FF, 1}, {0x1300, -1}}},
    {"TwoInOnePage",
     {{0x2010, 0x10}, {0x2040, 0x20}},
     {{0x2000, -1}, {0x200F, -1}, {0x2010, 0}, {0x201F, 0}, {0x2020, -1}, {0x203F, -1}, {0x2040, 1}, {0x205F, 1},
      {0x2060, -1}, {0x20FF, -1}, {0x2100, -1}}},
    // A short excerpt inside a long one, straddling a page edge.
    {"OverlapTheLaterStartWinsAcrossAPageEdge",
     {{0x3180, 0x100}, {0x3000, 0x400}},
     {{0x3000, 1}, {0x317F, 1}, {0x3180, 0}, {0x31FF, 0}, {0x3200, 0}, {0x327F, 0}, {0x3280, 1}, {0x32FF, 1},
      {0x3300, 1}, {0x33FF, 1}, {0x3400, -1}}},
    // Equal starts keep directory order; the later one is tried first.
    {"EqualStartsTheLaterEntryWins",
     {{0x3800, 0x100}, {0x3800, 0x80}},
     {{0x3800, 1}, {0x387F, 1}, {0x3880, 0}, {0x38FF, 0}, {0x3900, -1}}},
    // Four one-byte excerpts inside a long one hide it wherever all four
    // start at or before the offset, pages after the last start included.
    {"LookBackOfFourHidesALongExcerptOnLaterPages",
     {{0x4000, 0x1000}, {0x4100, 1}, {0x4200, 1}, {0x4300, 1}, {0x4400, 1}},
     {{0x4050, 0}, {0x4100, 1}, {0x4101, 0}, {0x4350, 0}, {0x4400, 4}, {0x4401, -1}, {0x4800, -1}, {0x4FFF, -1},
      {0x5000, -1}}},
    {"OneSpanningManyPages",
     {{0x10080, 0x5000}},
     {{0x1007F, -1}, {0x10080, 0}, {0x100FF, 0}, {0x10100, 0}, {0x12345, 0}, {0x14FFF, 0}, {0x15000, 0},
      {0x1507F, 0}, {0x15080, -1}}},
    {"TheLastPage",
     {{0x3FFF00, 0x100}},
     {{0x3FFEFF, -1}, {0x3FFF00, 0}, {0x3FFFFF, 0}, {0x400000, -1}}},
    // Past the image's end the whole list answers, as before.
    {"RunningPastTheImageEnd",
     {{0x3FFF80, 0x100}},
     {{0x3FFF7F, -1}, {0x3FFF80, 0}, {0x3FFFFF, 0}, {0x400000, 0}, {0x40007F, 0}, {0x400080, -1}}},
    {"NegativeStartReachingIntoTheImage",
     {{-0x10, 0x300}},
     {{-0x11, -1}, {-0x10, 0}, {-1, 0}, {0, 0}, {0xFF, 0}, {0x100, 0}, {0x2EF, 0}, {0x2F0, -1}}},
    {"OutsideTheImage",
     {{0x1000, 0x100}, {0x7FFFFFF0, 16}, {0x400000, 16}, {-0x100, 0x10}},
     {{-1, -1}, {-0x100, 3}, {-0xF1, 3}, {-0xF0, -1}, {0x3FFFFF, -1}, {0x400000, 2}, {0x40000F, 2},
      {0x400010, -1}, {0x7FFFFFEF, -1}, {0x7FFFFFF0, 1}, {INT32_MAX, 1}, {INT32_MIN, -1}, {0x1000, 0}}},
    {"NoneAtTheEdges",
     {{0x1000, 0x100}},
     {{-1, -1}, {0, -1}, {kRomLen - 1, -1}, {kRomLen, -1}, {INT32_MAX, -1}, {INT32_MIN, -1}}},
    {"EmptyExcerptsHoldNothing",
     {{0x6000, 0}, {0x6100, 0x100}, {0x6100, 0}},
     {{0x6000, -1}, {0x60FF, -1}, {0x6100, 1}, {0x61FF, 1}, {0x6200, -1}}},
};

TEST_P(RomExcerptIndexLayout, EveryReaderGivesTheRulesAnswer) {
  const LayoutCase& c = GetParam();
  Load(c.excerpts);
  QvTestRom rom = PatternRom();
  for (const Probe& p : c.probes) ExpectAnswer(rom, p.off, p.excerpt);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RomExcerptIndexLayout, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

// The rule itself, over the list as loaded: sorted by offset, equal offsets
// in directory order.
int RuleAnswer(const std::vector<Excerpt>& l, int32_t off) {
  std::vector<int> order(l.size());
  for (size_t k = 0; k < l.size(); k++) order[k] = int(k);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return l[size_t(a)].offset < l[size_t(b)].offset; });
  int last = -1;
  for (size_t i = 0; i < order.size(); i++)
    if (l[size_t(order[i])].offset <= off) last = int(i);
  for (int i = last; i >= 0 && i > last - 4; i--) {
    const Excerpt& e = l[size_t(order[size_t(i)])];
    if (int64_t(off) - e.offset < e.len) return order[size_t(i)];
  }
  return -1;
}

TEST_F(RomExcerptIndex, DenseLayoutMatchesTheRuleAtEveryOffset) {
  // Many excerpts of every size crowding a few pages, in no order, some
  // sharing starts, one before the image and one past the last page.
  std::vector<Excerpt> l;
  uint32_t x = 0x9E3779B9u;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int k = 0; k < 160; k++) {
    int32_t off = int32_t(next() % 0x1800) - 0x40;
    if (k % 17 == 0 && !l.empty()) off = l.back().offset;
    const uint32_t r = next();
    int32_t len = r % 5 == 0 ? int32_t(r % 0x900) : int32_t(r % 0x40);
    l.push_back({off, len});
  }
  l.push_back({kRomLen - 0x180, 0x300});
  Load(l);
  QvTestRom rom = PatternRom();
  for (int32_t off = -0x80; off < 0x2200; off++) {
    const int k = RuleAnswer(l, off);
    const QvRomExcerpt* e = QvRomExcerptFind(off);
    ASSERT_EQ(e ? e->bytes + (uint32_t(off) - uint32_t(e->offset)) : nullptr, k < 0 ? nullptr : ByteIn(k, off))
        << std::hex << off;
    const uint8_t want = k < 0 ? (off >= 0 ? rom[size_t(off)] : 0) : ExcerptByte(k, off - l[size_t(k)].offset);
    ASSERT_EQ(QvRomByte(rom.data(), kRomLen, off), want) << std::hex << off;
  }
  for (int32_t off = kRomLen - 0x200; off < kRomLen + 0x200; off++) ExpectAnswer(rom, off, RuleAnswer(l, off));
}

TEST_F(RomExcerptIndex, BlocksAcrossPagesEndWithTheirExcerpt) {
  Load({{0x10080, 0x5000}, {0x20000, 0x100}, {0x20100, 0x100}});
  QvTestRom rom = PatternRom();
  const uint8_t* img = rom.data();
  EXPECT_EQ(QvRomBlock(img, kRomLen, 0x10080, 0x5000), ByteIn(0, 0x10080));
  EXPECT_EQ(QvRomBlock(img, kRomLen, 0x100F0, 0x4F90), ByteIn(0, 0x100F0));
  EXPECT_EQ(QvRomBlock(img, kRomLen, 0x100F0, 0x4F91), img + 0x100F0) << "one byte past its end";
  // Two excerpts meeting at a page edge never serve one block together.
  EXPECT_EQ(QvRomBlock(img, kRomLen, 0x200F0, 0x10), ByteIn(1, 0x200F0));
  EXPECT_EQ(QvRomBlock(img, kRomLen, 0x200F0, 0x11), img + 0x200F0);
  EXPECT_EQ(QvRomBlock(nullptr, 0, 0x200F0, 0x11), nullptr);
  uint8_t out[4];
  QvRomCopy(out, nullptr, 0, 0x200FE, 4);
  EXPECT_EQ(out[0], ExcerptByte(1, 0xFE));
  EXPECT_EQ(out[1], ExcerptByte(1, 0xFF));
  EXPECT_EQ(out[2], ExcerptByte(2, 0));
  EXPECT_EQ(out[3], ExcerptByte(2, 1));
}

TEST_F(RomExcerptIndex, ReloadingForgetsThePreviousList) {
  QvTestRom rom = PatternRom();
  Load({{0x1000, 0x1000}});
  ExpectAnswer(rom, 0x1800, 0);
  // The second container has no excerpt there: the old pages must not answer.
  Load({{0x8000, 0x100}});
  ExpectAnswer(rom, 0x1800, -1);
  ExpectAnswer(rom, 0x8000, 0);
  QvRomExcerptsLoad(nullptr);
  EXPECT_EQ(QvRomExcerptCount(), 0);
  EXPECT_EQ(QvRomByte(rom.data(), kRomLen, 0x8000), rom[0x8000]);
  EXPECT_EQ(QvRomExcerptFind(0x8000), nullptr);
}

// Stamps one byte inside a whole-page excerpt and one in a partial page.
int StampPatch(uint8_t* image, int32_t len) {
  if (len > 0x2008) {
    image[0x1234] = 0x5A;
    image[0x2008] = 0x5B;
  }
  return 2;
}

TEST_F(RomExcerptIndex, PatchedCopyAnswersWholePagesToo) {
  QvTestEnv env("QV_ROM_MEMPATCH", "1");
  Load({{0x1000, 0x1000}, {0x2000, 0x10}, {-0x100, 0x10}});
  const uint8_t* before = QvRomBlock(nullptr, 0, 0x1200, 0x100);
  ASSERT_EQ(before, ByteIn(0, 0x1200));
  QvRomExcerptsPatch(StampPatch);
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x1234), 0x5A);
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x1233), ExcerptByte(0, 0x233));
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x2008), 0x5B);
  const uint8_t* after = QvRomBlock(nullptr, 0, 0x1200, 0x100);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before) << "blocks come from the patched copy";
  EXPECT_EQ(after[0x34], 0x5A);
  EXPECT_EQ(*ByteIn(0, 0x1234), ExcerptByte(0, 0x234)) << "the container's bytes stay as they were";
  EXPECT_EQ(QvRomByte(nullptr, 0, -0x100), ExcerptByte(2, 0));
}

}  // namespace
