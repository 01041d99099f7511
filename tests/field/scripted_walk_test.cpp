#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "field/chest_records.h"
#include "field/field_camera.h"
#include "field/field_state.h"
#include "field/host_field.h"
#include "field/walk_script.h"
#include "field/wram.h"
#include "support/chest_rom.h"
#include "support/scripted_walk.h"
#include "support/temp_files.h"
#include "support/vram_sink_recorder.h"

namespace {

// The lead's position words and the camera after one frame.
struct Sample {
  uint16_t x, y;
  int32_t cameraX, cameraY;
};

class ScriptedWalk : public testing::Test {
 protected:
  QvTestNotes notes;
  QvTestFieldLocation loc = QvTestScriptedWalkLocation();

  // Runs the script to its end (at most limit frames), sampling every frame;
  // the script's lines in *out.
  static std::vector<Sample> Run(QvTestScriptedWalk& walk, int32_t limit, std::string* out) {
    std::vector<Sample> samples;
    testing::internal::CaptureStdout();
    for (int32_t i = 0; i < limit && !QvFieldPlayFinished(); i++) {
      walk.Frame();
      Sample s{walk.LeadWordX(), walk.LeadWordY(), 0, 0};
      QvFieldScrollPixels(walk.State(), &s.cameraX, &s.cameraY);
      samples.push_back(s);
    }
    fflush(stdout);
    *out = testing::internal::GetCapturedStdout();
    return samples;
  }
};

TEST_F(ScriptedWalk, AGotoWalksTheLeadsWordsOntoTheTileAPixelAFrameAndFinishes) {
  QvTestScriptedWalk walk(loc, 3, 6);
  ASSERT_EQ(walk.world->loaded, 1);
  walk.script = "g:12,6";
  std::string out;
  const std::vector<Sample> s = Run(walk, 400, &out);
  ASSERT_TRUE(QvFieldPlayFinished());
  // From the middle of tile 3 (x = 56 px) to the left edge of tile 12 (192 px):
  // 136 frames of one pixel ($10 in the word), then the OK frame and the end.
  ASSERT_EQ(s.size(), 138u);
  for (size_t f = 0; f < s.size(); f++) {
    const uint16_t expect = uint16_t(0x0380 + 0x10 * std::min<size_t>(f + 1, 136));
    EXPECT_EQ(s[f].x, expect) << "frame " << f + 1;
    EXPECT_EQ(s[f].y, 0x06FF) << "frame " << f + 1;
  }
  EXPECT_EQ(s.back().x >> 8, 12);
  EXPECT_EQ(s.back().y >> 8, 6);
  EXPECT_EQ(out,
            "play: f1 goto (12,6) from (3,6)\n"
            "play: f137 goto (12,6) OK in 137f\n"
            "play: script complete at f138\n");
}

TEST_F(ScriptedWalk, TheCameraFollowsPastTheScreensMiddleAndStopsAtTheScrollLimit) {
  QvTestScriptedWalk walk(loc, 3, 6);
  ASSERT_EQ(walk.world->loaded, 1);
  walk.script = "g:28,6";
  std::string out;
  const std::vector<Sample> s = Run(walk, 600, &out);
  ASSERT_TRUE(QvFieldPlayFinished());
  ASSERT_EQ(s.back().x >> 8, 28);
  // The view's left edge stays 128 pixels behind the lead once the lead is
  // past the middle, from 0 up to the last view of a 32-tile location: left
  // tile 15 at fine position 15.
  int32_t moving = 0;
  for (size_t f = 0; f < s.size(); f++) {
    const int32_t lead = s[f].x >> 4;
    EXPECT_EQ(s[f].cameraX, std::clamp(lead - 128, 0, 255)) << "frame " << f + 1;
    EXPECT_EQ(s[f].cameraY, 0) << "frame " << f + 1;
    if (f > 0 && s[f].cameraX != s[f - 1].cameraX) moving++;
  }
  EXPECT_EQ(moving, 255);
  QvWram* w = walk.State()->wram;
  EXPECT_EQ(walk.ViewX(), 31);
  EXPECT_EQ(QvWramRead16(w, 0x7E1D0C), 63);
  EXPECT_EQ(walk.ViewY(), 0);
  EXPECT_EQ(QvWramRead16(w, 0x7E1D87), 255);  // BG1's scroll word counts every pixel
  EXPECT_EQ(QvWramRead8(w, 0x7E1D93), 15);
}

TEST_F(ScriptedWalk, CrossingATileColumnSendsTheNewRightColumnOfBg1) {
  QvTestScriptedWalk walk(loc, 3, 6);
  ASSERT_EQ(walk.world->loaded, 1);
  walk.script = "r:200";
  QvWram* w = walk.State()->wram;
  ASSERT_EQ(QvWramRead8(w, 0x7E1D99), 0);
  QvTestVramRecorder rec;
  testing::internal::CaptureStdout();
  // Up to the frame on which the view reaches 8 pixels: its first new column.
  int32_t frames = 0;
  while (frames < 200 && walk.ViewX() == 0) {
    rec.writes.clear();
    walk.Frame();
    frames++;
  }
  fflush(stdout);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(walk.ViewX(), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E1D99), 1);  // the ring's left column moved on
  // The new right edge is 8-pixel column 33: the right half of cell column 16.
  ASSERT_EQ(QvWramRead16(w, 0x7E1D0C), 33);
  // In the ring, column 33 lies in the second 32-column block, column 1.
  const uint16_t map = QvWramRead16(w, 0x7E1D7C);
  std::vector<int> seen(32, 0);
  for (const QvTestVramWrite& wr : rec.writes) {
    if (wr.word < map || wr.word >= uint32_t(map) + 2048u) continue;  // not BG1's tilemap
    ASSERT_EQ(wr.bytes.size(), 2u);
    const int32_t d = int32_t(wr.word) - int32_t(map + 1024 + 1);
    ASSERT_TRUE(d >= 0 && d % 32 == 0 && d / 32 < 32) << std::hex << wr.word;
    const int32_t row = d / 32;
    seen[size_t(row)]++;
    if (row >= 30) continue;  // rows the screen does not show
    const int32_t cell = QvTestWalkCell(16, row / 2);
    const uint16_t expect = QvTestWalkAsmWord(8 * cell + 2 + 4 * (row & 1));
    EXPECT_EQ(wr.bytes[0] | wr.bytes[1] << 8, expect) << "ring row " << row;
  }
  for (int row = 0; row < 32; row++) EXPECT_EQ(seen[size_t(row)], 1) << "ring row " << row;
  // A few words spelled out: cell (16, 0) = 17, (16, 1) = 19, (16, 7) = 31.
  auto at = [&](int row) {
    for (const QvTestVramWrite& wr : rec.writes)
      if (wr.word == uint32_t(map + 1025 + 32 * row)) return uint16_t(wr.bytes[0] | wr.bytes[1] << 8);
    return uint16_t(0);
  };
  EXPECT_EQ(at(0), 0x2000 | (8 * 17 + 2) / 2);
  EXPECT_EQ(at(1), 0x2000 | (8 * 17 + 6) / 2);
  EXPECT_EQ(at(2), 0x2000 | (8 * 19 + 2) / 2);
  EXPECT_EQ(at(15), 0x2000 | (8 * 31 + 6) / 2);
}

TEST_F(ScriptedWalk, AWallAcrossTheWayStopsTheLeadAndTheGotoFails) {
  for (int row = 0; row < kQvTestWalkHeight; row++) QvTestScriptedWalkWall(loc, 10, row);
  QvTestScriptedWalk walk(loc, 3, 6);
  ASSERT_EQ(walk.world->loaded, 1);
  walk.script = "g:12,6";
  std::string out;
  const std::vector<Sample> s = Run(walk, 600, &out);
  ASSERT_TRUE(QvFieldPlayFinished());
  uint16_t most = 0;
  for (const Sample& x : s) most = std::max(most, x.x);
  EXPECT_LT(most, 0x0A00);  // never onto the wall's tile
  EXPECT_EQ(walk.LeadTileX(), 9);
  EXPECT_EQ(walk.LeadTileY(), 6);  // the rows are walled too: the other axis gains nothing
  EXPECT_EQ(s.back().x, most);
  EXPECT_NE(out.find("play: f1 goto (12,6) from (3,6)\n"), std::string::npos);
  EXPECT_NE(out.find("goto (12,6) FAILED -- stuck at (9,6), 3 tiles away, 91f with no progress."), std::string::npos)
      << out;
  EXPECT_EQ(out.find("OK in"), std::string::npos);
}

TEST_F(ScriptedWalk, AnUnknownStepStopsTheScriptBeforeTheLeadMoves) {
  QvTestScriptedWalk walk(loc, 3, 6);
  ASSERT_EQ(walk.world->loaded, 1);
  walk.script = "z:4,r:20";
  const uint16_t x0 = walk.LeadWordX(), y0 = walk.LeadWordY();
  testing::internal::CaptureStdout();
  for (int i = 0; i < 30; i++) walk.Frame();
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "play: f1 UNKNOWN step 'z' -- script stopped\n");
  EXPECT_TRUE(QvFieldPlayFinished());
  EXPECT_EQ(walk.LeadWordX(), x0);
  EXPECT_EQ(walk.LeadWordY(), y0);
  EXPECT_EQ(walk.ViewX(), 0);
}

// A load leaves the chest map $70C0 0, which the walk takes as a chest on
// every tile; the marking after the load ($80 but for the location's chests,
// from the ROM's chest table) lets the lead walk, up to the one chest on its
// row.
TEST_F(ScriptedWalk, TheLeadWalksOnALocationJustLoaded) {
  QvTestScriptedWalk walk(loc, 3, 6, false);
  ASSERT_EQ(walk.world->loaded, 1);
  QvWram* w = walk.State()->wram;
  QvTestChestTablePut(walk.world->rom, {{loc.location, {{0x0606, 0x0012}}}});  // a chest on tile (6, 6)
  QvFieldChestsMark(w, QvWramBank7F(w), loc.location);
  walk.script = "r:60";
  const uint16_t x0 = walk.LeadWordX();
  testing::internal::CaptureStdout();
  for (int i = 0; i < 10; i++) walk.Frame();
  const uint16_t x10 = walk.LeadWordX();
  for (int i = 10; i < 50; i++) walk.Frame();
  const uint16_t x50 = walk.LeadWordX();
  for (int i = 50; i < 60; i++) walk.Frame();
  fflush(stdout);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(x10, x0 + 10 * 0x10);
  // Stopped on tile 5, short of the chest, where 60 free frames would reach tile 7.
  EXPECT_EQ(walk.LeadTileX(), 5);
  EXPECT_EQ(walk.LeadWordX(), x50);
  EXPECT_EQ(walk.LeadTileY(), 6);
  EXPECT_EQ(QvWramRead8(w, 0x7E70C0 + 0x0606), 0);     // the chest's record
  EXPECT_EQ(QvWramRead8(w, 0x7E70C0 + 0x0605), 0x80);  // no chest
}

}  // namespace
