// What the menus, the overworld and the cut-scenes rely on of the audio side:
// neutral answers without a host, the vertical-blank call point, and the
// cost biases their black frames look up by tag.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/cpu_timeline.h"
#include "audio/sound_mailbox.h"
#include "support/temp_files.h"

namespace {

TEST(AudioServices, WithoutAHostNothingIsPostedOrPriced) {
  QvSoundMailboxTestReset();
  uint8_t wram[0x20000] = {};
  wram[0x1E00] = 0x18, wram[0x1E01] = 0x21;
  EXPECT_EQ(QvSoundPost(wram), 0);
  EXPECT_EQ(wram[0x1E00], 0x18);  // the command stays for the driver
  EXPECT_EQ(QvSoundPost(nullptr), 0);
  int32_t nmis = 7, polls = 7;
  uint32_t line = 7;
  EXPECT_EQ(QvAudioLastCost(nullptr, &nmis, &line, &polls), 0u);
  EXPECT_EQ(nmis, 7);  // untouched without the settings
  EXPECT_EQ(QvAudioLastCost(nullptr, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(QvAudioLastCallCycles(nullptr), 0u);
  QvAudioSetHdma(nullptr, wram, 1, 0, 0, 0);
  QvAudioSetStartLine(nullptr, 12);
  EXPECT_EQ(QvAudioDefaultCallPoint(), 4224);
}

// The tags the later modes ask for; the first exact match wins, 0 otherwise.
TEST(AudioServices, CostBiasIsLookedUpByItsTag) {
  struct Case {
    const char* tag;
    int32_t bias;
  } cases[] = {{"menu", 2}, {"load", -3}, {"stage", 0}, {"men", 0}, {"menus", 0}, {"snd", 1}, {"", 0}};
  QvTestEnv env("QV_COSTBIAS", "menu:2,load:-3,menu:9,snd:1");
  QvAudioTimelineTestReset();
  for (const Case& c : cases) EXPECT_EQ(QvCostBiasLookup(c.tag), c.bias) << c.tag;
  EXPECT_EQ(QvCostBiasLookup(nullptr), 0);
  QvAudioTimelineTestReset();
}

}  // namespace
