// The battery save's slots: the sum, validity, the write and the load with
// the regions in their order, the summary, the save option's gate and the
// boot scan, over images made by the fixture.
#include "menu/save_slot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/le.h"
#include "field/wram.h"
#include "menu/menu_context.h"
#include "menu/menu_services.h"
#include "tests/support/sram_image.h"
#include "tests/support/temp_files.h"

namespace {

// Gives each test a fresh work RAM and a fresh image. The menu services are reset on both sides of
// a test, because a test can install a local table whose lambdas must not answer the calls of the
// next one.
struct SaveSlots : testing::Test {
  QvWram* w = QvWramCreate();
  std::vector<uint8_t> image = QvTestSramImage();
  void SetUp() override { QvMenuServicesTestReset(); }
  void TearDown() override {
    QvMenuServicesTestReset();
    QvWramFree(w);
  }
  // Every byte of the work RAM different from its neighbours.
  void Pattern(QvWram* ram, uint8_t seed) {
    // Offsets 256 apart would get the same byte from off * 7 alone, since 256 * 7 is 0 modulo 256.
    // The off >> 8 term sets them one apart, so a copy that lands a whole page off still shows.
    for (uint32_t off = 0; off < kQvWramSize; off++) ram->bytes[off] = uint8_t(off * 7 + (off >> 8) + seed);
  }
  // The context holds a raw pointer into image, so take it after any assignment to image, which
  // may move the buffer. The length sets only the size field: Context(8191) describes a short
  // image while all 8,192 bytes stay readable.
  QvMenuContext Context(int32_t length = 8192) {
    QvMenuContext c{};
    QvMenuContextInit(&c, w, nullptr, 0, image.data());
    c.sramSize = length;
    return c;
  }
  // Slots are 2,560 bytes apart, at $0000, $0A00 and $1400, and the third ends at $1E00. The
  // pointer goes stale when image is reassigned.
  uint8_t* Slot(int32_t n) { return image.data() + 0x0A00 * n; }
};

// ---- The sum ----

TEST(SaveChecksum, AddsTheWordsFromTheLastDownWithTheCarryOfEachAddition) {
  struct Word {
    int32_t at;
    uint16_t value;
  };
  // "Two full words" traced: $FFFF, then $FFFF + $FFFF gives $FFFE with a carry, and the zero word
  // below takes that carry in, which makes $FFFF. In the dropped case the carry comes out of the
  // word at offset 0, and no further word is left to add it.
  const struct {
    const char* name;
    std::vector<Word> words;
    uint16_t sum;
  } cases[] = {
      {"all zeros", {}, 0x0000},
      {"one word", {{0x000, 0x1234}}, 0x1234},
      // $FFFF, then $0002 + $FFFF gives $0001 with a carry that the next word adds.
      {"the carry goes into the next word", {{0x9FE, 0xFFFF}, {0x9FC, 0x0002}}, 0x0002},
      {"two full words", {{0x9FE, 0xFFFF}, {0x9FC, 0xFFFF}}, 0xFFFF},
      {"the last carry is dropped", {{0x002, 0xFFFF}, {0x000, 0x0001}}, 0x0000},
      {"bytes past the written 2,100 count", {{0x900, 0x0102}}, 0x0102},
  };
  for (const auto& c : cases) {
    // Everything but the listed words is zero, so zero words pass the running sum on unchanged
    // except for a carry they take in.
    std::vector<uint8_t> slot(2560, 0);
    for (const Word& word : c.words) QvPutLe16(slot.data() + word.at, word.value);
    EXPECT_EQ(QvSaveChecksum(slot.data()), c.sum) << c.name;
  }
}

TEST_F(SaveSlots, TheSumOfASlotIsTakenOverItsOwn2560Bytes) {
  // Three different seeds give the slots different contents, so a sum taken over the wrong slot
  // does not match.
  QvTestSramSlotPut(&image, 0, {.seed = 1});
  QvTestSramSlotPut(&image, 1, {.seed = 90});
  QvTestSramSlotPut(&image, 2, {.seed = 200});
  for (int32_t n = 0; n < 3; n++) {
    // The sum is checked twice: against the fixture's own calculation, and against the
    // little-endian word stored for the slot at $1FF0, $1FF2 or $1FF4.
    EXPECT_EQ(QvSaveSlotSum(image.data(), n), QvTestSramSum(Slot(n))) << n;
    EXPECT_EQ(QvSaveSlotSum(image.data(), n), QvLe16(image.data() + 0x1FF0 + 2 * n)) << n;
  }
  EXPECT_NE(QvSaveSlotSum(image.data(), 0), QvSaveSlotSum(image.data(), 1));
  // A refused call returns 0, which is also the sum of an all-zero slot, so a caller cannot tell
  // the two apart by the result.
  EXPECT_EQ(QvSaveSlotSum(image.data(), 3), 0);
  EXPECT_EQ(QvSaveSlotSum(image.data(), -1), 0);
  EXPECT_EQ(QvSaveSlotSum(nullptr, 0), 0);
}

TEST(SaveLayout, SumsAndMarkersSitAtTheImagesEnd) {
  // The expected offsets are spelled out as numbers, because they are the saved file's layout:
  // slot 2 has its sum at $1FF4 and its marker at $1FFC.
  for (int32_t n = 0; n < 3; n++) {
    EXPECT_EQ(QvSaveSumOffset(n), 0x1FF0 + 2 * n);
    EXPECT_EQ(QvSaveMarkerOffset(n), 0x1FF8 + 2 * n);
  }
}

TEST(SaveLayout, TheRegionsFollowEachOtherTo2100Bytes) {
  // Each region must start where the one before it ended. A new, resized or reordered entry
  // therefore moves the slot offsets of those after it, and saves already written would no longer
  // load correctly.
  int32_t at = 0;
  for (const QvSaveRegion& r : kQvSaveRegionTable) {
    EXPECT_EQ(r.slotOffset, at) << std::hex << r.address;
    at += r.length;
  }
  EXPECT_EQ(at, kQvSaveSlotWritten);
}

// ---- Validity ----

TEST_F(SaveSlots, ValidityNeedsTheMarkerAndTheStoredSum) {
  const struct {
    const char* name;
    // Each spoiler damages slot 1 in one way. Its marker is the bytes $1B, $E4 at $1FFA, and the
    // two marker cases change one byte each by one, so both bytes have to be compared.
    void (*spoil)(std::vector<uint8_t>* image);
    int valid;
  } cases[] = {
      {"as written", [](std::vector<uint8_t>*) {}, 1},
      {"a bad sum", [](std::vector<uint8_t>* i) { QvTestSramSumBreak(i, 1); }, 0},
      {"a byte changed past the 2,100", [](std::vector<uint8_t>* i) { QvTestSramTailChange(i, 1); }, 0},
      {"the marker's high byte", [](std::vector<uint8_t>* i) { (*i)[0x1FFB] = 0xE5; }, 0},
      {"the marker's low byte", [](std::vector<uint8_t>* i) { (*i)[0x1FFA] = 0x1A; }, 0},
  };
  for (const auto& c : cases) {
    // The image is rebuilt for each case so that the damage of one does not reach the next.
    image = QvTestSramImage();
    QvTestSramSlotPut(&image, 1);
    c.spoil(&image);
    EXPECT_EQ(QvSaveSlotValid(image.data(), 8192, 1), c.valid) << c.name;
    // Slots 0 and 2 were never filled, so they stay invalid whatever slot 1 holds.
    EXPECT_EQ(QvSaveSlotValid(image.data(), 8192, 0), 0) << c.name;
    EXPECT_EQ(QvSaveSlotValid(image.data(), 8192, 2), 0) << c.name;
  }
}

TEST_F(SaveSlots, AFreshFileHoldsNoSaveAndBadInputIsRefused) {
  for (int32_t n = 0; n < 3; n++) EXPECT_EQ(QvSaveSlotValid(image.data(), 8192, n), 0);
  QvTestSramSlotPut(&image, 2);
  EXPECT_EQ(QvSaveSlotValid(image.data(), 8192, 2), 1);
  // The same good slot is refused when the stated length is one byte short, although the buffer
  // itself is whole.
  EXPECT_EQ(QvSaveSlotValid(image.data(), 8191, 2), 0);
  EXPECT_EQ(QvSaveSlotValid(image.data(), 8192, 3), 0);
  EXPECT_EQ(QvSaveSlotValid(image.data(), 8192, -1), 0);
  EXPECT_EQ(QvSaveSlotValid(nullptr, 8192, 2), 0);
}

TEST_F(SaveSlots, AFilledSlotTakesTheCallWithoutANote) {
  QvMenuServices s{};
  // Slot 0 of the fresh image holds no save, so the 1 below can only come from this service.
  s.saveSlotValid = [](void*, const uint8_t*, int32_t, int32_t slot) { return slot == 0 ? 1 : 0; };
  QvMenuServicesSet(&s);
  QvTestNotes notes;
  EXPECT_EQ(QvSaveSlotValid(image.data(), 8192, 0), 1);
  EXPECT_EQ(notes.text, "");
}

// ---- The write ----

TEST_F(SaveSlots, AWriteCopiesTheRegionsInOrderAndKeepsTheRestOfTheSlot) {
  // The pattern goes in first, since it would overwrite the save count set on the next line.
  Pattern(w, 3);
  QvWramWrite16(w, 0x7E299C, 41);
  const std::vector<uint8_t> before = image;
  // The filler makes the 460 bytes from 2,100 to 2,559 recognisable, so a write that clears or
  // runs over them shows.
  memset(Slot(1), 0x3C, 2560);
  ASSERT_EQ(QvSaveSlotWrite(image.data(), 8192, 1, w), 2100);
  const uint8_t* s = Slot(1);
  // The slot is compared with the work RAM as it stands after the write. This holds only if the
  // write makes its own changes, such as raising the count from 41 to 42, before it copies the
  // regions.
  for (const QvSaveRegion& r : kQvSaveRegionTable)
    for (int32_t k = 0; k < r.length; k++)
      ASSERT_EQ(s[r.slotOffset + k], QvWramRead8(w, r.address + uint32_t(k)))
          << std::hex << r.address << " + " << std::dec << k;
  for (int32_t k = 2100; k < 2560; k++) ASSERT_EQ(s[k], 0x3C) << k;
  // The raised save count is what the slot holds.
  EXPECT_EQ(QvWramRead16(w, 0x7E299C), 42);
  EXPECT_EQ(QvLe16(s + 0x59C), 42);
  EXPECT_EQ(QvWramRead8(w, 0x7E0414), 1);
  // The stored sum covers all 2,560 bytes, so it includes the $3C filler the write left in place.
  // It has to be taken after the regions are copied.
  EXPECT_EQ(QvLe16(image.data() + 0x1FF2), QvTestSramSum(s));
  EXPECT_EQ(image[0x1FFA], 0x1B);
  EXPECT_EQ(image[0x1FFB], 0xE4);
  // This byte takes the number of the slot written: 1 here, and 2 in the generation test below.
  EXPECT_EQ(image[0x1FE0], 1);
  EXPECT_EQ(QvSaveSlotValid(image.data(), 8192, 1), 1);
  // Slots 0 and 2 and the other words of the tail are as they were.
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x0A00, before.begin()));
  EXPECT_TRUE(std::equal(image.begin() + 0x1400, image.begin() + 0x1FE0, before.begin() + 0x1400));
  // These are the sums and markers of slots 0 and 2 and the image's last two bytes. Slot 1's own
  // words at $1FF2 and $1FFA are left out because the write changes them.
  for (int32_t at : {0x1FF0, 0x1FF1, 0x1FF4, 0x1FF5, 0x1FF8, 0x1FF9, 0x1FFC, 0x1FFD, 0x1FFE, 0x1FFF})
    EXPECT_EQ(image[at], before[at]) << std::hex << at;
}

TEST_F(SaveSlots, WritingSlotOneTwiceRaisesTheCountTwiceAndLeavesTheOtherSlots) {
  QvTestSramSlotPut(&image, 0);
  QvTestSramSlotPut(&image, 2, {.seed = 9});
  const std::vector<uint8_t> before = image;
  QvWramWrite16(w, 0x7E299C, 7);
  EXPECT_EQ(QvSaveSlotWrite(image.data(), 8192, 1, w), 2100);
  // The second write starts from the count the first one left in the work RAM, so 7 becomes 8 and
  // then 9.
  EXPECT_EQ(QvSaveSlotWrite(image.data(), 8192, 1, w), 2100);
  EXPECT_EQ(QvWramRead16(w, 0x7E299C), 9);
  EXPECT_EQ(QvLe16(Slot(1) + 0x59C), 9);
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x0A00, before.begin()));
  EXPECT_TRUE(std::equal(image.begin() + 0x1400, image.begin() + 0x1E00, before.begin() + 0x1400));
  for (int32_t n = 0; n < 3; n++) EXPECT_EQ(QvSaveSlotValid(image.data(), 8192, n), 1) << n;
}

TEST_F(SaveSlots, ASaveCountOfFFFFStaysAndTheSummaryShows999) {
  // The count stops at $FFFF; wrapping to 0 would make a much used save look new. The slot keeps
  // the full value, and the cap of 999 is applied only when the summary is read.
  QvWramWrite16(w, 0x7E299C, 0xFFFF);
  QvWramWrite8(w, 0x7E2980, 0);
  EXPECT_EQ(QvSaveSlotWrite(image.data(), 8192, 0, w), 2100);
  EXPECT_EQ(QvWramRead16(w, 0x7E299C), 0xFFFF);
  EXPECT_EQ(QvLe16(Slot(0) + 0x59C), 0xFFFF);
  const QvMenuContext c = Context();
  QvSaveSlotSummary out{};
  EXPECT_EQ(QvSaveSlotSummaryRead(&c, 0, &out), 1);
  EXPECT_EQ(out.saveCount, 999);
}

TEST_F(SaveSlots, TheGenerationRisesOnlyWhenItEqualsTheGamesCopy) {
  // The image's byte at $1FE1 is compared with the work RAM's copy at $7E299E. 5 and 5 give 6, 5
  // and 4 leave 5, and $FF with $FF wraps to $00. The last row also ends at $00, but because
  // nothing was raised.
  const struct {
    uint8_t generation, gameCopy, after;
  } cases[] = {{5, 5, 6}, {5, 4, 5}, {0xFF, 0xFF, 0x00}, {0x00, 0xFF, 0x00}};
  for (const auto& c : cases) {
    image = QvTestSramImage();
    image[0x1FE1] = c.generation;
    QvWramWrite8(w, 0x7E299E, c.gameCopy);
    EXPECT_EQ(QvSaveSlotWrite(image.data(), 8192, 2, w), 2100);
    EXPECT_EQ(image[0x1FE1], c.after) << int(c.generation) << " / " << int(c.gameCopy);
    EXPECT_EQ(image[0x1FE0], 2);
  }
}

TEST_F(SaveSlots, ARefusedWriteChangesNeitherTheImageNorTheWorkRam) {
  // The count must still be 3 at the end, so the arguments have to be checked before the write
  // raises it.
  QvWramWrite16(w, 0x7E299C, 3);
  const std::vector<uint8_t> before = image;
  EXPECT_EQ(QvSaveSlotWrite(image.data(), 8191, 0, w), 0);
  EXPECT_EQ(QvSaveSlotWrite(image.data(), 8192, 3, w), 0);
  EXPECT_EQ(QvSaveSlotWrite(image.data(), 8192, -1, w), 0);
  EXPECT_EQ(QvSaveSlotWrite(image.data(), 8192, 0, nullptr), 0);
  EXPECT_EQ(QvSaveSlotWrite(nullptr, 8192, 0, w), 0);
  EXPECT_EQ(image, before);
  EXPECT_EQ(QvWramRead16(w, 0x7E299C), 3);
}

// ---- The load ----

TEST_F(SaveSlots, ALoadPutsTheRegionsBackAndLeavesWhatTheGamesLoadLeaves) {
  QvTestSramSlotPut(&image, 2, {.seed = 4});
  QvTestSramSumBreak(&image, 2);  // validity plays no part
  Pattern(w, 0x55);
  ASSERT_EQ(QvSaveSlotLoad(image.data(), 8192, 2, w), 2100);
  const uint8_t* s = Slot(2);
  for (const QvSaveRegion& r : kQvSaveRegionTable) {
    // The load leaves its own values over these two regions, so they differ from the slot's bytes
    // and are checked separately below.
    if (r.address == 0x7E0000 || r.address == 0x7E007B) continue;
    for (int32_t k = 0; k < r.length; k++)
      ASSERT_EQ(QvWramRead8(w, r.address + uint32_t(k)), s[r.slotOffset + k])
          << std::hex << r.address << " + " << std::dec << k;
  }
  EXPECT_EQ(QvWramRead16(w, 0x7E0000), 0x2C7C);
  // The value follows the slot: $6000 + 2 * $0A00 is $7400 for slot 2. The round trip below loads
  // slot 0 and finds $6000.
  EXPECT_EQ(QvWramRead16(w, 0x7E007B), 0x7400);
  EXPECT_EQ(QvWramRead8(w, 0x7E9690), 0x54);
  EXPECT_EQ(QvWramRead8(w, 0x7E9691), 0x7E);
  EXPECT_EQ(QvWramRead16(w, 0x7E9692), 0x6B30);
  const uint8_t table[40] = {0x00, 0x24, 0x7E, 0xB0, 0x05, 0x23, 0x2C, 0x7E, 0x33, 0x00, 0x00, 0x04, 0x7E, 0x10,
                             0x00, 0x00, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x7F, 0x00, 0x02, 0x7E, 0x02, 0x00,
                             0x02, 0x00, 0x90, 0x02, 0x00, 0x11, 0x00, 0x7C, 0x2C, 0x7E, 0x1E, 0x00};
  // The 40 bytes end at $7E98B7; the list below checks that $7E98B8, the next one, is untouched.
  for (int32_t k = 0; k < 40; k++) EXPECT_EQ(QvWramRead8(w, 0x7E9890 + uint32_t(k)), table[k]) << k;
  // Outside the regions and the leftovers the work RAM is as it was.
  QvWram* fresh = QvWramCreate();
  // The same seed rebuilds the work RAM as it was before the load. Several of the addresses lie
  // right beside a changed range, such as $7E007A and $7E007D around the word at $7E007B.
  Pattern(fresh, 0x55);
  for (uint32_t a : {0x7E0002u, 0x7E007Au, 0x7E007Du, 0x7E0410u, 0x7E02A1u, 0x7E29B0u, 0x7E2C22u, 0x7E2C9Au,
                     0x7E9694u, 0x7E98B8u, 0x7F0200u})
    EXPECT_EQ(QvWramRead8(w, a), QvWramRead8(fresh, a)) << std::hex << a;
  QvWramFree(fresh);
}

TEST_F(SaveSlots, AWrittenSlotLoadsBackIntoAnotherWorkRam) {
  Pattern(w, 0x21);
  ASSERT_EQ(QvSaveSlotWrite(image.data(), 8192, 0, w), 2100);
  QvWram* other = QvWramCreate();
  ASSERT_EQ(QvSaveSlotLoad(image.data(), 8192, 0, other), 2100);
  // No region is skipped here, unlike in the load test: after the write, w must already hold at
  // $7E0000 and $7E007B what the load leaves in the other work RAM.
  for (const QvSaveRegion& r : kQvSaveRegionTable)
    for (int32_t k = 0; k < r.length; k++)
      ASSERT_EQ(QvWramRead8(other, r.address + uint32_t(k)), QvWramRead8(w, r.address + uint32_t(k)))
          << std::hex << r.address << " + " << std::dec << k;
  EXPECT_EQ(QvWramRead16(other, 0x7E007B), 0x6000);
  QvWramFree(other);
}

TEST_F(SaveSlots, ARefusedLoadCopiesNothing) {
  QvTestSramSlotPut(&image, 1);
  // Slot 1 is filled properly, so each refusal below comes from the one bad argument, and these
  // two words show whether anything was copied.
  QvWramWrite16(w, 0x7E0100, 0x0055);
  QvWramWrite16(w, 0x7E0000, 0x1111);
  EXPECT_EQ(QvSaveSlotLoad(image.data(), 8191, 1, w), 0);
  EXPECT_EQ(QvSaveSlotLoad(image.data(), 8192, 3, w), 0);
  EXPECT_EQ(QvSaveSlotLoad(nullptr, 8192, 1, w), 0);
  EXPECT_EQ(QvSaveSlotLoad(image.data(), 8192, 1, nullptr), 0);
  EXPECT_EQ(QvWramRead16(w, 0x7E0100), 0x0055);
  EXPECT_EQ(QvWramRead16(w, 0x7E0000), 0x1111);  // no leftovers either
}

// ---- The summary ----

TEST_F(SaveSlots, TheSummaryReadsTheLeadGoldCountPlaceAndPlayTime) {
  // The location keeps its low nine bits, $FFA3 & $1FF = $1A3, and the count of 1,234 is capped at
  // 999.
  QvTestSramSlotPut(&image, 1, {.lead = 0x03, .level = 51, .location = 0xFFA3, .gold = 9876543, .saveCount = 1234,
                                .hours = 12, .minutes = 34});
  const QvMenuContext c = Context();
  QvSaveSlotSummary out{};
  ASSERT_EQ(QvSaveSlotSummaryRead(&c, 1, &out), 1);
  EXPECT_EQ(out.used, 1);
  EXPECT_EQ(out.member, 3);
  EXPECT_EQ(out.level, 51);
  EXPECT_EQ(out.location, 0x1A3);
  EXPECT_EQ(out.gold, 9876543);
  EXPECT_EQ(out.saveCount, 999);
  EXPECT_EQ(out.hours, 12);
  EXPECT_EQ(out.minutes, 34);
  // Without an out structure the call still tells whether the slot is listed.
  EXPECT_EQ(QvSaveSlotSummaryRead(&c, 1, nullptr), 1);
}

TEST_F(SaveSlots, ABadSumIsListedButAnEmptyOrMemberlessSlotIsNot) {
  // Listing needs the marker and a lead member but not a matching sum, so a slot that
  // QvSaveSlotValid rejects can still have a summary.
  const struct {
    const char* name;
    void (*make)(std::vector<uint8_t>* image);
    int listed;
  } cases[] = {
      {"valid", [](std::vector<uint8_t>* i) { QvTestSramSlotPut(i, 0); }, 1},
      {"a bad sum", [](std::vector<uint8_t>* i) { QvTestSramSlotPut(i, 0), QvTestSramSumBreak(i, 0); }, 1},
      {"a changed tail", [](std::vector<uint8_t>* i) { QvTestSramSlotPut(i, 0), QvTestSramTailChange(i, 0); }, 1},
      {"no marker", [](std::vector<uint8_t>* i) { QvTestSramSlotPut(i, 0), (*i)[0x1FF9] = 0; }, 0},
      {"no lead member", [](std::vector<uint8_t>* i) { QvTestSramSlotPut(i, 0, {.lead = 0x82}); }, 0},
      {"a fresh file", [](std::vector<uint8_t>*) {}, 0},
  };
  for (const auto& k : cases) {
    image = QvTestSramImage();
    k.make(&image);
    const QvMenuContext c = Context();
    QvSaveSlotSummary out{};
    // A value no save would give, so the zeroing of an unlisted slot can be seen.
    out.gold = -7;
    EXPECT_EQ(QvSaveSlotSummaryRead(&c, 0, &out), k.listed) << k.name;
    EXPECT_EQ(out.used, k.listed) << k.name;
    if (!k.listed) {
      EXPECT_EQ(out.gold, 0) << k.name << ": zeroed";
    }
  }
}

TEST_F(SaveSlots, TheSummaryRefusesAShortImageAndSlotsOutsideTheThree) {
  QvTestSramSlotPut(&image, 0);
  QvSaveSlotSummary out{};
  out.level = 9;
  const QvMenuContext shortImage = Context(8191);
  EXPECT_EQ(QvSaveSlotSummaryRead(&shortImage, 0, &out), 0);
  EXPECT_EQ(out.level, 0);
  const QvMenuContext c = Context();
  EXPECT_EQ(QvSaveSlotSummaryRead(&c, 3, &out), 0);
  EXPECT_EQ(QvSaveSlotSummaryRead(&c, -1, &out), 0);
  EXPECT_EQ(QvSaveSlotSummaryRead(nullptr, 0, &out), 0);
  QvMenuContext none = c;
  none.sram = nullptr;
  EXPECT_EQ(QvSaveSlotSummaryRead(&none, 0, &out), 0);
}

// ---- The slots' window colours ----

TEST_F(SaveSlots, EachSlotsWindowsTakeItsSavedColoursOnlyWhenItIsValid) {
  QvTestSramSlotPut(&image, 0, {.style = 5});
  QvTestSramSlotPut(&image, 1, {.style = 3});
  QvTestSramSumBreak(&image, 1);
  const QvMenuContext c = Context();
  // The -1 entries show that each output is written, also for the slots that fall back to 0.
  int32_t sets[3] = {-1, -1, -1};
  QvSaveSlotStylesChoose(&c, nullptr, sets);
  EXPECT_EQ(sets[0], 5);
  EXPECT_EQ(sets[1], 0);  // a bad sum
  EXPECT_EQ(sets[2], 0);  // empty
  // Given sets replace the saved ones and do not depend on validity: slots 1 and 2 take theirs
  // although neither is valid. Only the low three bits count, so 9 becomes 1.
  const int32_t given[3] = {1, 9, 7};
  QvSaveSlotStylesChoose(&c, given, sets);
  EXPECT_EQ(sets[0], 1);
  EXPECT_EQ(sets[1], 1);
  EXPECT_EQ(sets[2], 7);
  QvSaveSlotStylesChoose(nullptr, nullptr, sets);
  EXPECT_EQ(sets[0] | sets[1] | sets[2], 0);
  QvSaveSlotStylesChoose(&c, nullptr, nullptr);  // no outs: nothing written
}

// ---- The save option's gate ----

TEST_F(SaveSlots, TheSaveOptionOpensOnTheWorldOrAtASavePlaceWhenNothingHoldsIt) {
  // Locations $1F0 and $1F3 open the option by themselves; $1EF and $005 need bit 7 of the place
  // byte, so $80 opens there. Bit 6 in any of the three other bytes closes it in both situations,
  // while $BF, every bit but that one, does not.
  const struct {
    uint16_t location;
    uint8_t place, b294, b299, b29e;
    int allowed;
  } cases[] = {
      {0x1F0, 0x00, 0, 0, 0, 1},    {0x1EF, 0x00, 0, 0, 0, 0},    {0x1EF, 0x80, 0, 0, 0, 1},
      {0x1F3, 0x7F, 0, 0, 0, 1},    {0x1F0, 0x00, 0x40, 0, 0, 0}, {0x005, 0x80, 0, 0x40, 0, 0},
      {0x005, 0x80, 0, 0, 0x40, 0}, {0x005, 0x80, 0xBF, 0xBF, 0xBF, 1},
  };
  for (const auto& c : cases) {
    QvWramWrite16(w, 0x7E0100, c.location);
    QvWramWrite8(w, 0x7F01CF, c.place);
    QvWramWrite8(w, 0x7E0294, c.b294);
    QvWramWrite8(w, 0x7E0299, c.b299);
    QvWramWrite8(w, 0x7E029E, c.b29e);
    EXPECT_EQ(QvMenuSaveAllowed(w), c.allowed) << std::hex << c.location << " " << int(c.place);
  }
  EXPECT_EQ(QvMenuSaveAllowed(nullptr), 0);
}

// ---- The boot scan ----

struct NewGameSeen {
  // Counts the calls of the new-game service and keeps the last arguments, to show that the
  // records pass through unchanged.
  int calls = 0;
  const uint8_t* records = nullptr;
  int32_t length = 0;
};

TEST_F(SaveSlots, TheBootScanFindsAValidSlotOrSetsUpTheNewGame) {
  NewGameSeen seen;
  QvMenuServices s{};
  s.user = &seen;
  s.partyNewGameInit = [](void* user, QvWram*, const uint8_t* records, int32_t length) {
    NewGameSeen* z = static_cast<NewGameSeen*>(user);
    z->calls++;
    z->records = records;
    z->length = length;
  };
  QvMenuServicesSet(&s);
  const uint8_t records[640] = {};
  // A fresh file, a bad sum alone: a blank cart.
  EXPECT_EQ(QvSaveBootScan(image.data(), 8192, w, records, 640), 0);
  // The slot keeps its marker but not its sum: enough for a summary, not enough for the boot scan.
  QvTestSramSlotPut(&image, 2);
  QvTestSramSumBreak(&image, 2);
  EXPECT_EQ(QvSaveBootScan(image.data(), 8192, w, records, 640), 0);
  EXPECT_EQ(QvSaveBootScan(image.data(), 8191, w, records, 640), 0);
  EXPECT_EQ(seen.calls, 3);
  EXPECT_EQ(seen.records, records);
  EXPECT_EQ(seen.length, 640);
  // A valid slot: the reset of the flags, the clock and the configuration.
  QvTestSramSlotPut(&image, 2);
  // Non-zero values are planted so that the reset below can be seen.
  QvWramWrite8(w, 0x7F0010, 0x77);
  QvWramWrite8(w, 0x7E0401, 0x30);
  EXPECT_EQ(QvSaveBootScan(image.data(), 8192, w, records, 640), 2);
  // Still three calls: a valid slot keeps the new-game setup from running.
  EXPECT_EQ(seen.calls, 3);
  EXPECT_EQ(QvWramRead8(w, 0x7F0010), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0401), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E2990), 0x84);
}

}  // namespace
