// The excerpt patch's flat copy spans the 4 MB image only: excerpts at or past
// its end, whatever their offset field says, never size the copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

#include "data/asset_container.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "support/container_writer.h"
#include "support/temp_files.h"

namespace {

// What the patch was handed; it writes nothing, so a huge copy costs only its
// allocation.
struct Seen {
  // Stays 0 when no flat copy is handed over, which is what the empty excerpt case expects.
  int calls;
  int32_t len;
};
// At file scope because the patch callback is a plain function with no context argument. SetUp
// zeroes it, so one case's counts do not reach the next.
Seen seen;

int RecordPatch(uint8_t*, int32_t len) {
  seen.calls++;
  seen.len = len;
  return 0;
}

struct Excerpt {
  uint32_t offset;
  uint32_t size;
};

struct PatchCase {
  const char* name;
  std::vector<Excerpt> excerpts;
  int calls;
  // The end of the furthest excerpt that starts inside the image, cut at 0x400000: an excerpt at
  // 0x3FFFF8 of 16 bytes would end at 0x400008, so the copy is 0x400000 long.
  int32_t len;  // of the flat copy
};
void PrintTo(const PatchCase& c, std::ostream* os) { *os << c.name; }

class RomExcerptPatch : public testing::TestWithParam<PatchCase> {
 protected:
  void SetUp() override {
    QvRomViewTestReset();
    seen = {};
  }
  void TearDown() override {
    // The list goes before the container is closed, because its entries can point straight into
    // the container's bytes.
    QvRomExcerptsLoad(nullptr);
    QvAssetClose(&container);
    QvRomViewTestReset();
  }
  void Load(const std::vector<Excerpt>& list) {
    QvTestContainer tc;
    uint8_t fill = 0xB0;
    // Each excerpt is filled with one value of its own, 0xB0 for the first and 0xB1 for the
    // second, so a byte read back tells which excerpt answered.
    for (const Excerpt& e : list) QvTestContainerAdd(tc, kQvAssetRomExcerpt, e.offset, std::vector<uint8_t>(e.size, fill++));
    std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
    uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
    ASSERT_NE(image, nullptr);
    memcpy(image, bytes.data(), bytes.size());
    ASSERT_EQ(QvAssetAdopt(&container, image, int32_t(bytes.size())), 1);
    QvRomExcerptsLoad(&container);
  }
  // Load stores the offset as the entry's index, so index here is an excerpt's offset and not its
  // position in the list.
  const uint8_t* Payload(uint32_t index) { return QvAssetFind(&container, kQvAssetRomExcerpt, index, nullptr); }

  // Both numbers are hexadecimal: 0x77 goes to 0x1004, the fifth byte of an excerpt at 0x1000.
  // Only the tests that pass QvRomMemPatch see the write; RecordPatch changes nothing.
  QvTestEnv patchOn{"QV_ROM_MEMPATCH", "1004=77"};
  QvAssetContainer container{};
};

const PatchCase kCases[] = {
    // The 28-byte container: one empty excerpt near INT32_MAX.
    {"EmptyExcerptNearInt32Max", {{0x7FFFFFF0u, 0}}, 0, 0},
    {"ExcerptNearInt32MaxBesideARealOne", {{0x7FFFFFF0u, 16}, {0x1000, 16}}, 1, 0x1010},
    {"ExcerptAtTheImageEnd", {{0x400000, 16}, {0x1000, 16}}, 1, 0x1010},
    {"ExcerptRunningPastTheEnd", {{0x3FFFF8, 16}}, 1, 0x400000},
    {"ExcerptEndingAtTheEnd", {{0x3FFFF0, 16}}, 1, 0x400000},
};

TEST_P(RomExcerptPatch, FlatCopyNeverPassesTheImageEnd) {
  const PatchCase& c = GetParam();
  Load(c.excerpts);
  QvRomExcerptsPatch(RecordPatch);
  EXPECT_EQ(seen.calls, c.calls);
  EXPECT_EQ(seen.len, c.len);
  EXPECT_EQ(QvRomExcerptCount(), int(c.excerpts.size())) << "the list keeps every excerpt";
}

INSTANTIATE_TEST_SUITE_P(Cases, RomExcerptPatch, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PatchCase>& i) { return std::string(i.param.name); });

// The excerpt at the image's end keeps pointing at the container's payload, while the one at
// 0x1000 shows the patch: 0x1004 reads 0x77 and its neighbour still reads the fill 0xB1.
TEST_F(RomExcerptPatch, ExcerptPastTheEndStaysInPlaceAndReadable) {
  Load({{0x400000, 16}, {0x1000, 16}});
  QvRomExcerptsPatch(QvRomMemPatch);
  const QvRomExcerpt* e = QvRomExcerptFind(0x400004);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->bytes, Payload(0x400000));
  EXPECT_EQ(e->len, 16);
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x40000F), 0xB0);
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x1004), 0x77);
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x1005), 0xB1);
}

// Of the 16 bytes from 0x3FFFF8, 8 lie below 0x400000, so the length drops from 16 to 8 and offset
// 0x400000 is answered by no excerpt.
TEST_F(RomExcerptPatch, ExcerptRunningPastTheEndIsCutThere) {
  Load({{0x3FFFF8, 16}});
  QvRomExcerptsPatch(QvRomMemPatch);
  const QvRomExcerpt* e = QvRomExcerptFind(0x3FFFFF);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->len, 8);
  EXPECT_NE(e->bytes, Payload(0x3FFFF8)) << "it reads from the patched copy";
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x3FFFF8), 0xB0);
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x3FFFFF), 0xB0);
  EXPECT_EQ(QvRomByte(nullptr, 0, 0x400000), 0) << "nothing past the image's end";
  EXPECT_EQ(QvRomExcerptFind(0x400000), nullptr);
}

}  // namespace
