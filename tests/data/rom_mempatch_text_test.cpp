// The in-memory patch with its text given: the switch plays no part.
#include <gtest/gtest.h>

#include <vector>

#include "data/rom_image.h"
#include "support/temp_files.h"

namespace {

// The switch and the argument name different offsets, so the image shows which one was used: byte
// 1 must stay 0x5A although the switch asks for 0xAA there.
TEST(RomMemPatchText, TakesTheTextGivenAndNotTheSwitch) {
  QvTestNotes notes;
  QvTestEnv patch("QV_ROM_MEMPATCH", "1=AA");
  std::vector<uint8_t> image(16, 0x5A);
  EXPECT_EQ(QvRomMemPatchText(image.data(), 16, "2=BBCC,4|=01"), 3);
  std::vector<uint8_t> want(16, 0x5A);
  want[2] = 0xBB;
  want[3] = 0xCC;
  // "=" overwrites and "|=" ORs: 0x5A | 0x01 is 0x5B. Two bytes written and one ORed give the 3
  // returned above.
  want[4] = 0x5B;
  EXPECT_EQ(image, want);
  EXPECT_EQ(notes.text, "[rom] QV_ROM_MEMPATCH: 3 byte(s) instrumented in memory\n");
}

TEST(RomMemPatchText, NullOrEmptyTextChangesNothing) {
  QvTestEnv patch("QV_ROM_MEMPATCH", "1=AA");
  std::vector<uint8_t> image(16, 0x5A);
  EXPECT_EQ(QvRomMemPatchText(image.data(), 16, nullptr), 0);
  EXPECT_EQ(QvRomMemPatchText(image.data(), 16, ""), 0);
  EXPECT_EQ(QvRomMemPatchText(nullptr, 16, "0=00"), 0);
  EXPECT_EQ(image, std::vector<uint8_t>(16, 0x5A));
}

}  // namespace
