// The load screen's rows over images made by the fixture: which slots are
// valid, the row it opens on, the cursor's places, and the chapter titles and
// era names read from the table pack's text pointers.
#include "menu/save_slot_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/table_registry.h"
#include "menu/menu_context.h"
#include "menu/menu_services.h"
#include "tests/support/sram_image.h"

namespace {

struct LoaderRowsOverImages : testing::Test {
  std::vector<uint8_t> image = QvTestSramImage();
  void SetUp() override { QvMenuServicesTestReset(); }
  // Only the save image is supplied. The context points into the vector's storage, so make a new
  // one whenever the image is replaced.
  QvMenuContext Context() {
    QvMenuContext c{};
    QvMenuContextInit(&c, nullptr, nullptr, 0, image.data());
    return c;
  }
};

TEST_F(LoaderRowsOverImages, TheFlagsNameTheValidSlotsAndTheRowAboveAlwaysQualifies) {
  QvTestSramSlotPut(&image, 0);
  QvTestSramSlotPut(&image, 1);
  // Slot 1 has been written but its checksum no longer matches, so it must count as invalid.
  QvTestSramSumBreak(&image, 1);
  QvTestSramSlotPut(&image, 2);
  const QvMenuContext c = Context();
  // The 9s prove that each flag is written, including on the call with a null context.
  int32_t flags[4] = {9, 9, 9, 9};
  // The count covers the slots alone; row 3 qualifies with 0xFF but is not counted.
  EXPECT_EQ(QvMenuLoaderSlotsValid(&c, flags), 2);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(flags[2], 1);
  EXPECT_EQ(flags[3], 0xFF);
  EXPECT_EQ(QvMenuLoaderSlotsValid(nullptr, flags), 0);
  EXPECT_EQ(flags[0] | flags[1] | flags[2], 0);
  EXPECT_EQ(flags[3], 0xFF);
}

// The search starts at the last-written slot and moves up until a row is valid. Row 3 always is,
// so it stops there and never returns to slot 0: with only slot 0 filled and last 2, the answer is
// 3.
TEST_F(LoaderRowsOverImages, TheScreenOpensOnTheSlotWrittenLastOrTheNextValidRow) {
  const struct {
    const char* name;
    int valid[3];
    uint8_t last;
    int32_t row;
  } cases[] = {
      {"no save", {0, 0, 0}, 1, 3},
      {"the last written is valid", {1, 1, 1}, 1, 1},
      {"slots 0 and 2, last 1: the next valid row", {1, 0, 1}, 1, 2},
      {"slot 0 alone, last 2: round past New Game", {1, 0, 0}, 2, 3},
      {"a last-written byte above 3 reads as 0", {1, 0, 0}, 0xFF, 0},
      {"last 3 is New Game", {1, 1, 1}, 3, 3},
  };
  for (const auto& k : cases) {
    // A fresh image clears the previous case's slots.
    image = QvTestSramImage();
    for (int32_t n = 0; n < 3; n++)
      if (k.valid[n]) QvTestSramSlotPut(&image, n);
    image[0x1FE0] = k.last;
    const QvMenuContext c = Context();
    EXPECT_EQ(QvMenuLoaderFirstRow(&c), k.row) << k.name;
  }
  EXPECT_EQ(QvMenuLoaderFirstRow(nullptr), 3);
}

// The image is never read then; the row rules take a context without its
// image to "New Game".
TEST_F(LoaderRowsOverImages, AFilledSlotRuleOverAMissingImageReadsNoImage) {
  QvMenuServices s{};
  // Calls slot 1 valid without looking at the image, so an answer of 1 would mean the missing
  // image had been ignored.
  s.saveSlotValid = [](void*, const uint8_t*, int32_t, int32_t slot) { return slot == 1 ? 1 : 0; };
  QvMenuServicesSet(&s);
  QvMenuContext c = Context();
  c.sram = nullptr;
  c.sramSize = 0;
  EXPECT_EQ(QvMenuLoaderFirstRow(&c), 3);
  // Services are shared between tests, so this rule is removed before the test ends.
  QvMenuServicesTestReset();
}

// Row 3 is at the top, y 21, and rows 0 to 2 follow at 53 + 32 x row. Numbers outside 0 to 3 take
// row 0's place.
TEST(LoaderRowPos, EachRowHasItsCursorPlace) {
  const struct {
    int32_t row, x, y;
  } cases[] = {{0, 8, 53}, {1, 8, 85}, {2, 8, 117}, {3, 8, 21}, {4, 8, 53}, {-1, 8, 53}};
  for (const auto& c : cases) {
    int32_t x = -1, y = -1;
    QvMenuLoaderRowPos(c.row, &x, &y);
    EXPECT_EQ(x, c.x) << c.row;
    EXPECT_EQ(y, c.y) << c.row;
  }
  QvMenuLoaderRowPos(1, nullptr, nullptr);  // no outs: nothing written
}

// Puts text pointers into the pack's tables for one test and takes them out.
struct PackTexts : testing::Test {
  // Copies of the pack's tables, which are globals that other tests may read.
  uint8_t chapters[sizeof qvLoaderChapter], thresholds[sizeof qvLoaderChapThr];
  uint8_t eras[sizeof qvLoaderEra], eraOf[sizeof qvLoaderEraOf];
  std::vector<std::string> texts;
  void SetUp() override {
    memcpy(chapters, qvLoaderChapter, sizeof chapters);
    memcpy(thresholds, qvLoaderChapThr, sizeof thresholds);
    memcpy(eras, qvLoaderEra, sizeof eras);
    memcpy(eraOf, qvLoaderEraOf, sizeof eraOf);
    // The tables keep pointers to these strings' characters, and a growing vector would move the
    // strings. 27 + 8 = 35 texts fit in 64, so none moves.
    texts.reserve(64);
    // Entries 0 to 25 pair with the 26 thresholds; entry 26 is the text for an empty slot.
    for (int32_t k = 0; k < 27; k++) Point(qvLoaderChapter, k, "chapter " + std::to_string(k));
    for (int32_t k = 0; k < 8; k++) Point(qvLoaderEra, k, "era " + std::to_string(k));
    // The highest threshold is 250, which still fits in a byte.
    for (int32_t k = 0; k < 26; k++) qvLoaderChapThr[k] = uint8_t(10 * k);
  }
  void TearDown() override {
    memcpy(qvLoaderChapter, chapters, sizeof chapters);
    memcpy(qvLoaderChapThr, thresholds, sizeof thresholds);
    memcpy(qvLoaderEra, eras, sizeof eras);
    memcpy(qvLoaderEraOf, eraOf, sizeof eraOf);
  }
  void Point(uint8_t* table, int32_t k, const std::string& text) {
    texts.push_back(text);
    const char* p = texts.back().c_str();
    // Entries are eight bytes wide and the table is a byte array, so the pointer's own bytes are
    // copied in.
    memcpy(table + 8 * k, &p, sizeof p);
  }
};

// Reaching a threshold is enough: 249 is still chapter 24 and 250 is chapter 25. An invalid slot
// ignores its progress, so 120 gives entry 26.
TEST_F(PackTexts, TheChapterIsTheLastThresholdReachedAndAnEmptySlotHasItsOwnText) {
  const struct {
    int32_t progress, valid;
    const char* title;
  } cases[] = {{0, 1, "chapter 0"},   {9, 1, "chapter 0"},   {10, 1, "chapter 1"},  {11, 1, "chapter 1"},
               {249, 1, "chapter 24"}, {250, 1, "chapter 25"}, {255, 1, "chapter 25"}, {120, 0, "chapter 26"}};
  for (const auto& c : cases) EXPECT_STREQ(QvMenuLoaderChapter(c.progress, c.valid), c.title) << c.progress;
  // A threshold that equals an earlier one: the later chapter wins.
  qvLoaderChapThr[7] = 60;
  // Thresholds 6 and 7 are now both 60, and 65 passes both but not 80.
  EXPECT_STREQ(QvMenuLoaderChapter(65, 1), "chapter 7");
}

TEST_F(PackTexts, TheEraOfALocationIsItsTablesLowThreeBits) {
  // 0xFD & 7 is 5; the upper bits must not affect the era.
  qvLoaderEraOf[0x1A3] = 0xFD;  // era 5
  qvLoaderEraOf[0x003] = 2;
  EXPECT_STREQ(QvMenuLoaderEra(0x1A3), "era 5");
  // 0x3A3 & 0x1FF is 0x1A3, the same table entry as above.
  EXPECT_STREQ(QvMenuLoaderEra(0x3A3), "era 5");  // 9 bits of the location
  EXPECT_STREQ(QvMenuLoaderEra(0x003), "era 2");
}

TEST(LoaderTexts, AnEmptyPackGivesEmptyTexts) {
  uint8_t saved[sizeof qvLoaderChapter];
  memcpy(saved, qvLoaderChapter, sizeof saved);
  // Zero bytes make every entry a null pointer, which must come back as an empty string for both
  // filled and empty slots.
  memset(qvLoaderChapter, 0, sizeof qvLoaderChapter);
  EXPECT_STREQ(QvMenuLoaderChapter(0, 0), "");
  EXPECT_STREQ(QvMenuLoaderChapter(0, 1), "");
  // Only the chapter table was changed, so only it is put back.
  memcpy(qvLoaderChapter, saved, sizeof saved);
}

}  // namespace
