/*
 * Checks which files may fill the video memory image through QV_SEED_VRAM, and what the seed does
 * to the marks. A raw dump is copied from its start, a state file gives up the video memory inside
 * it, and a damaged state gives nothing. Each case resets the modules and dirties the image before
 * the seed runs, in that order, so that untouched words stay recognisable. Counting as seeded and
 * setting marks have separate size limits, which the table probes from both sides.
 */
#include "render/vram_seed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/sprite_renderer.h"
#include "render/vram_image.h"
#include "support/temp_files.h"
#include "support/vram_seed_file.h"

namespace {

class VramSeed : public ::testing::Test {
 protected:
  QvTestDir dir;
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    QvVramImageTestReset();
    QvVramSeedTestReset();
    QvSpriteRendererTestReset();
  }
  // Every word $EEEE and every mark 1, so that what the seed leaves shows.
  static void Dirty() {
    uint16_t* words = QvVramImageGet()->words;
    for (uint32_t k = 0; k < kQvVramWords; k++) words[k] = 0xEEEE;
    // The map marks are left as Reset made them, so map marks of 1 after a seed come from the seed
    // itself.
    memset(QvRenderTileMarks(), 1, kQvVramTileMarkCount);
  }
  static bool AllMarks(const uint8_t* marks, int32_t n, uint8_t v) {
    for (int32_t k = 0; k < n; k++)
      if (marks[k] != v) return false;
    return true;
  }
};

// One file and what it should leave behind. source is borrowed from vectors that must outlive the
// table, and is null where nothing is copied. result serves for both the seed's return value and
// QvVramSeeded.
struct SeedCase {
  const char* name;
  std::vector<uint8_t> file;
  const char* known;          // QV_SEED_VRAM_KNOWN, or null
  size_t seeded;              // bytes that reach the image
  const uint8_t* source;      // where they come from
  int result;
  uint8_t tileMarks, mapMarks;
};

TEST_F(VramSeed, ARawDumpOrAStatesVideoMemoryGoesInWordByWord) {
  const std::vector<uint8_t> raw = QvTestVramBytes(100000, 3);
  const std::vector<uint8_t> vram = QvTestVramBytes(65536, 90);
  const std::vector<uint8_t> state = QvTestOracleState(197073, vram);
  std::vector<uint8_t> shortState = QvTestOracleState(197072, vram);
  std::vector<uint8_t> badCrc = QvTestOracleState(197073, vram, 1, 0x12345678);
  std::vector<uint8_t> version2 = QvTestOracleState(197073, vram, 2);
  // Cut after the file was built, so its length no longer agrees with its contents. The refused
  // states are all longer than 65,536 bytes; reporting 0 bytes shows that they are not taken as
  // raw dumps instead.
  const std::vector<uint8_t> truncated(state.begin(), state.end() - 1);
  std::vector<uint8_t> longer = state;
  longer.push_back(0);
  // 8,192 bytes are enough to count as seeded. 16,384 bytes are 8,192 words and so reach $1FFF,
  // the last character word, which sets the tile marks. The map marks need the known setting and,
  // among these sizes, the full 65,536 bytes.
  const std::vector<SeedCase> cases = {
      {"a whole dump", std::vector<uint8_t>(raw.begin(), raw.begin() + 65536), nullptr, 65536, raw.data(), 1, 1, 0},
      {"a whole dump taken as known", std::vector<uint8_t>(raw.begin(), raw.begin() + 65536), "1", 65536, raw.data(), 1,
       1, 1},
      {"known 0 is not known", std::vector<uint8_t>(raw.begin(), raw.begin() + 65536), "0", 65536, raw.data(), 1, 1, 0},
      {"a longer file gives its first 65,536", raw, "1", 65536, raw.data(), 1, 1, 1},
      {"16,384 bytes reach the characters", std::vector<uint8_t>(raw.begin(), raw.begin() + 16384), "1", 16384,
       raw.data(), 1, 1, 0},
      {"short of the characters", std::vector<uint8_t>(raw.begin(), raw.begin() + 16383), nullptr, 16383, raw.data(), 1,
       0, 0},
      {"8,192 bytes count as seeded", std::vector<uint8_t>(raw.begin(), raw.begin() + 8192), nullptr, 8192, raw.data(), 1,
       0, 0},
      {"8,191 do not", std::vector<uint8_t>(raw.begin(), raw.begin() + 8191), nullptr, 8191, raw.data(), 0, 0, 0},
      {"a state", state, "1", 65536, vram.data(), 1, 1, 1},
      {"a state's payload too short for its video memory", shortState, nullptr, 0, nullptr, 0, 0, 0},
      {"a state with a wrong CRC", badCrc, nullptr, 0, nullptr, 0, 0, 0},
      {"a state of another version", version2, nullptr, 0, nullptr, 0, 0, 0},
      {"a state one byte short", truncated, nullptr, 0, nullptr, 0, 0, 0},
      {"a state one byte long", longer, nullptr, 0, nullptr, 0, 0, 0},
  };
  for (const SeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Dirty();
    const std::string path = QvTestWriteFile(dir.File("seed.bin"), c.file);
    QvTestEnv seed("QV_SEED_VRAM", path.c_str());
    QvTestEnv known("QV_SEED_VRAM_KNOWN", c.known);
    QvTestNotes notes;
    EXPECT_EQ(QvVramSeedFromState("loadwram"), c.result);
    EXPECT_EQ(QvVramSeeded(), c.result);
    EXPECT_EQ(notes.text, "[loadwram] VRAM seeded from " + path + " (" + std::to_string(c.seeded) + " bytes)\n");
    // Words viewed as bytes match the file's order on a little-endian host, so an odd size can be
    // checked too: 8,191 bytes end halfway through a word, whose other byte must still be $EE.
    const uint8_t* image = reinterpret_cast<const uint8_t*>(QvVramImageGet()->words);
    if (c.seeded) {
      EXPECT_EQ(memcmp(image, c.source, c.seeded), 0);
    }
    // Past the seeded bytes the image keeps what it held.
    for (size_t k = c.seeded; k < 65536; k++) ASSERT_EQ(image[k], 0xEE) << k;
    EXPECT_TRUE(AllMarks(QvRenderTileMarks(), kQvVramTileMarkCount, c.tileMarks));
    EXPECT_TRUE(AllMarks(QvRenderMapMarks(), kQvVramMapMarkCount, c.mapMarks));
  }
}

// Without the native sprite renderer or a readable file nothing is seeded or
// said, and the character marks are cleared.
TEST_F(VramSeed, WithoutTheRendererOrTheFileOnlyTheCharacterMarksClear) {
  const std::string path = QvTestWriteFile(dir.File("seed.bin"), QvTestVramBytes(65536, 1));
  struct Case {
    const char* name;
    const char* seed;
    const char* oam;
  };
  // Kept in a named string because the table holds just the pointer from c_str().
  const std::string missing = dir.File("missing.bin");
  const Case cases[] = {
      {"unset", nullptr, nullptr},
      {"empty", "", nullptr},
      {"missing", missing.c_str(), nullptr},
      {"renderer off", path.c_str(), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Dirty();
    QvTestEnv seed("QV_SEED_VRAM", c.seed);
    QvTestEnv oam("QV_OAMRENDER", c.oam);
    QvTestNotes notes;
    EXPECT_EQ(QvVramSeedFromState("battletest"), 0);
    EXPECT_EQ(QvVramSeeded(), 0);
    EXPECT_EQ(notes.text, "");
    EXPECT_EQ(QvVramImageGet()->words[0], 0xEEEE);
    // Dirty set these to 1, so zeros prove that the clearing happens even when no byte is copied.
    EXPECT_TRUE(AllMarks(QvRenderTileMarks(), kQvVramTileMarkCount, 0));
  }
}

}  // namespace
