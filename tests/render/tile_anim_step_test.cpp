/*
 * Drives the tile animation's step and seed against a zeroed work RAM and checks what lands in the
 * video memory image. The tests switch on table entries whose frames have patterns of their own,
 * set the step counter, run a step or a seed, and compare the words at the destination. A step
 * picks the frame from the accumulator, uploads it and adds that frame's increment; the seed works
 * backwards from an accumulator that has already moved on.
 */
#include "render/tile_anim_step.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "field/tile_anim.h"
#include "field/wram.h"
#include "render/scene.h"
#include "render/tile_service.h"
#include "render/vram_image.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using WramPtr = std::unique_ptr<QvWram, WramFree>;

class TileAnimStep : public ::testing::Test {
 protected:
  void SetUp() override {
    QvVramImageTestReset();
    QvTileServiceTestReset();
    QvRenderTileAnimStepTestReset();
    w.reset(QvWramCreate());
    memset(w->bytes, 0, sizeof w->bytes);
    for (int n = 0; n < 12; n++) QvWramWrite16(w.get(), EntryAt(n) + 2, 0x8000);  // all off
  }
  void TearDown() override {
    QvVramImageTestReset();
    QvTileServiceTestReset();
    QvRenderTileAnimStepTestReset();
  }
  // Entries are 5 bytes apart: a 16-bit accumulator, a 16-bit destination word and the source
  // bank.
  static uint32_t EntryAt(int n) { return kQvTileAnimEntries + 5 * uint32_t(n); }
  // Slots are 32 bytes apart: eight 16-bit increments, then eight 16-bit source addresses from
  // byte 16 on.
  static uint32_t SlotAt(int n) { return kQvTileAnimSlots + 32 * uint32_t(n); }
  // Entry n on at dest, its frames' sources in bank $7F 128 bytes apart from
  // base, each frame's 128 bytes filled with a pattern of its own.
  void Entry(int n, uint16_t acc, uint16_t dest, const uint16_t inc[8], uint16_t base) {
    QvWramWrite16(w.get(), EntryAt(n), acc);
    QvWramWrite16(w.get(), EntryAt(n) + 2, dest);
    QvWramWrite8(w.get(), EntryAt(n) + 4, 0x7F);
    for (uint32_t k = 0; k < 8; k++) {
      const uint16_t source = uint16_t(base + 128 * k);
      QvWramWrite16(w.get(), SlotAt(n) + 2 * k, inc[k]);
      QvWramWrite16(w.get(), SlotAt(n) + 16 + 2 * k, source);
      // Bank $7F begins at offset $10000 of the byte array. Eight frames take 8 x 128 = 1,024
      // bytes, so two entries need bases at least $400 apart to keep their patterns.
      for (uint32_t i = 0; i < 128; i++) w->bytes[0x10000 + source + i] = Pattern(n, int(k), i);
    }
  }
  static uint8_t Pattern(int n, int frame, uint32_t i) { return uint8_t(n * 37 + frame * 11 + i * 3 + 1); }
  static uint16_t Vram(uint32_t word) { return QvVramImageGet()->words[word & 0x7FFF]; }
  // The 64 words at dest hold frame k of entry n.
  static bool Holds(uint32_t dest, int n, int frame) {
    for (uint32_t i = 0; i < 64; i++) {
      const uint16_t want = uint16_t(Pattern(n, frame, 2 * i) | Pattern(n, frame, 2 * i + 1) << 8);
      if (Vram(dest + i) != want) return false;
    }
    return true;
  }
  WramPtr w;
};

constexpr uint16_t kStep[8] = {0x0200, 0x0200, 0x0200, 0x0200, 0x0200, 0x0200, 0x0200, 0x0200};

TEST_F(TileAnimStep, StepUploadsTheCurrentFrameIntoVideoMemory) {
  Entry(0, 0x0000, 0x2040, kStep, 0x8000);
  Entry(6, 0x0400, 0x3000, kStep, 0x9000);
  // The step raises the counter before its parity is used: $FF becomes $00, and the next step's
  // $01 brings entry 6 in. The frame numbers passed, 3, 5 and 7, are all odd and so play no part
  // in the choice.
  QvWramWrite8(w.get(), kQvTileAnimSteps, 0xFF);  // this step is $00: entries 0-5
  EXPECT_EQ(QvRenderTileAnimStep(nullptr, w.get(), 3), 0);
  EXPECT_TRUE(Holds(0x2040, 0, 0));
  EXPECT_EQ(Vram(0x3000), 0);  // entry 6 waits for the odd step
  EXPECT_EQ(QvRenderTileAnimStep(nullptr, w.get(), 5), 0);
  EXPECT_TRUE(Holds(0x3000, 6, 2));
  EXPECT_EQ(QvRenderTileAnimStep(nullptr, w.get(), 7), 0);
  EXPECT_TRUE(Holds(0x2040, 0, 1));
  EXPECT_EQ(QvWramRead16(w.get(), EntryAt(0)), 0x0400);
}

TEST_F(TileAnimStep, StepSaysWhenASceneTileChanged) {
  QvTestScenePtr s(QvTestSceneMake(QvTestSceneStandard()));
  const uint16_t still[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  Entry(0, 0x0000, 0x2000 + 16 * 40, still, 0x8000);
  QvWramWrite8(w.get(), kQvTileAnimSteps, 1);
  EXPECT_EQ(QvRenderTileAnimStep(s.get(), w.get(), 1), 1);
  EXPECT_TRUE(Holds(0x2000 + 16 * 40, 0, 0));
  EXPECT_EQ(s->tilePresent[40], 1);
  // The first step left the counter at 2; putting it back to 1 makes the next step even again, so
  // entry 0 takes part.
  QvWramWrite8(w.get(), kQvTileAnimSteps, 1);
  EXPECT_EQ(QvRenderTileAnimStep(s.get(), w.get(), 3), 0);  // the same frame again: uploaded, nothing changed
}

TEST_F(TileAnimStep, StepTracesTheEntries) {
  Entry(0, 0x0000, 0x2040, kStep, 0x8000);
  QvWramWrite8(w.get(), kQvTileAnimSteps, 0x0F);
  QvTestEnv trace("QV_TILEANIMTRACE", "1");
  testing::internal::CaptureStdout();
  QvRenderTileAnimStep(nullptr, w.get(), 12);
  // The trace prints raw bytes after the step: 00 02 is the accumulator $0200, low byte first, 40
  // 20 the destination $2040 and 7F the bank. An entry that is off shows its $8000 as 00 80.
  std::string expected = "tileanim f12 051D=10 05B0=000240207F";
  for (int n = 1; n < 12; n++) expected += "0000008000";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected + "\n");
}

TEST_F(TileAnimStep, SeedWritesTheOneFrameThatFitsAndLeavesAnUncertainOne) {
  QvTestScenePtr s(QvTestSceneMake(QvTestSceneStandard()));
  // Entry 0: accumulator $0600 after frame 2 (every step $0200): only frame 2 fits.
  Entry(0, 0x0600, 0x2000 + 16 * 40, kStep, 0x8000);
  // Entry 1: $0400 less $0200 is frame 1 and less 0 frame 2: two fit.
  const uint16_t two[8] = {0x0600, 0x0200, 0, 0x0600, 0x0600, 0x0600, 0x0600, 0x0200};
  // $0400 - $0200 = $0200 gives frame 1 and $0400 - 0 = $0400 gives frame 2, each the frame whose
  // increment was taken off. For frame 0, $0400 - $0600 wraps to $FE00 and does not lead back to
  // 0.
  Entry(1, 0x0400, 0x2000 + 16 * 60, two, 0x9000);
  QvVramImageGet()->words[0x2000 + 16 * 60] = 0x4321;
  QvTestNotes notes;
  EXPECT_EQ(QvRenderTileAnimSeed(s.get(), w.get()), 1);
  EXPECT_TRUE(Holds(0x2000 + 16 * 40, 0, 2));
  EXPECT_EQ(Vram(0x2000 + 16 * 60), 0x4321);
  EXPECT_EQ(Vram(0x2000 + 16 * 60 + 1), 0);
  EXPECT_EQ(notes.text, "[seed] tile animation 1: more than one frame fits $0400 -- left as loaded\n");
  EXPECT_EQ(QvWramRead16(w.get(), EntryAt(0)), 0x0600);  // the seed steps nothing
  EXPECT_EQ(QvWramRead8(w.get(), kQvTileAnimSteps), 0);
  EXPECT_EQ(QvRenderTileAnimSeed(s.get(), w.get()), 0);  // already there
}

TEST_F(TileAnimStep, SeedWithoutEntriesOnDoesNothing) {
  QvTestNotes notes;
  EXPECT_EQ(QvRenderTileAnimSeed(nullptr, w.get()), 0);
  EXPECT_EQ(QvRenderTileAnimSeed(nullptr, nullptr), 0);
  EXPECT_EQ(QvRenderTileAnimStep(nullptr, nullptr, 0), 0);
  EXPECT_EQ(notes.text, "");
  for (uint32_t i = 0; i < 0x8000; i++) ASSERT_EQ(Vram(i), 0);
}

TEST_F(TileAnimStep, TheTileServiceRunsTheStepWithoutHooks) {
  QvRenderTileAnimHooksSet(nullptr);
  Entry(0, 0x0000, 0x2040, kStep, 0x8000);
  QvWramWrite8(w.get(), kQvTileAnimSteps, 0xFF);
  // An odd $0153 sends the service to its animation half; with no hooks set, the counter going
  // from $FF to $00 shows that the step itself ran.
  QvWramWrite8(w.get(), 0x7E0153, 1);
  QvTestNotes notes;
  QvRenderTileService(nullptr, w.get(), 1);
  EXPECT_EQ(QvWramRead8(w.get(), kQvTileAnimSteps), 0);
  EXPECT_TRUE(Holds(0x2040, 0, 0));
  EXPECT_EQ(notes.text, "");
}

}  // namespace
