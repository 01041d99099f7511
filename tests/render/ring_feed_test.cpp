#include "render/ring_feed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/location_load.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/field_picture.h"
#include "render/frame_hooks.h"
#include "render/ring_layers.h"
#include "render/scene.h"
#include "render/scroll_sync.h"
#include "render/vram_image.h"
#include "support/scroll_sync_rig.h"
#include "support/temp_files.h"

namespace {

// A console tilemap entry of a BG1/BG2 scene tile (character = tile + 256).
constexpr uint16_t Entry(int tile, int palette) { return uint16_t((tile + 256) | (palette << 10)); }

class RingFeed : public ::testing::Test {
 protected:
  void SetUp() override {
    rig = std::make_unique<QvTestScrollSyncRig>();
    ASSERT_TRUE(rig->ff);
    ASSERT_NE(rig->st, nullptr);
    ASSERT_NE(rig->s, nullptr);
    s = rig->s;
    p = &rig->ff->picture;
    for (uint32_t a = 0x7E1D87; a < 0x7E1D93; a++) rig->Set8(a, 0);
    rig->Set8(0x7E0153, 0x80);
    rig->Set16(0x7E1D7C, 0x6000);
    rig->Set16(0x7E1D7E, 0x6800);
    rig->Set16(0x7E1D80, 0x7000);
    p->width = 256;
    p->cameraX = 0;
    p->cameraY = 1;
    // Only the words the tests stream count.
    QvRenderMapMarksClear();
    rig->Ring();
    ASSERT_EQ(QvSceneRingActive(s, nullptr), 0);
  }
  void TearDown() override {
    QvFieldTickValuesGet()->windowTablesBuilt = 0;
    rig.reset();
  }
  // A tilemap word of ring cell (column, row) of the map at base, as the
  // game's DMA stores it.
  static void Put(uint32_t base, int column, int row, uint16_t entry) {
    const uint32_t word = base + 32 * uint32_t(row) + uint32_t(column & 31) + ((column & 32) ? 1024 : 0);
    const uint8_t bytes[2] = {uint8_t(entry), uint8_t(entry >> 8)};
    QvRenderVramSink(word, bytes, 2);
  }
  std::string Traced(const QvFieldPictureFrame& f, int* result = nullptr) {
    testing::internal::CaptureStdout();
    const int r = rig->Ring(f);
    fflush(stdout);
    if (result) *result = r;
    return testing::internal::GetCapturedStdout();
  }
  std::string RingIn(int on, int battle, const int32_t sc[6], int32_t margin) const {
    char line[256];
    const QvFieldScene& fs = rig->ff->world->record;
    snprintf(line, sizeof line, "ringin: f%d on %d battle %d scroll %d,%d %d,%d %d,%d cam %d,%d margin %d canvas %dx%d\n",
             int(rig->ff->frame), on, battle, sc[0], sc[1], sc[2], sc[3], sc[4], sc[5], p->cameraX, p->cameraY,
             margin, fs.pictureWidth, fs.pictureHeight);
    return line;
  }
  std::unique_ptr<QvTestScrollSyncRig> rig;
  QvScene* s = nullptr;
  QvFieldPicture* p = nullptr;
};

TEST_F(RingFeed, AStreamedCellIsFedAndFollowsTheScroll) {
  rig->Set16(0x7E1D7C, 0x6400);  // the game's BG1 map base
  Put(0x6000, 2, 3, Entry(3, 2));  // not BG1's map now
  Put(0x6400, 2, 3, Entry(2, 3));
  EXPECT_EQ(rig->Ring(), 1);
  int32_t counts[3];
  EXPECT_EQ(QvSceneRingActive(s, counts), 1);
  EXPECT_EQ(counts[0], 1);
  int32_t column = -1, row = -1;
  uint16_t entry = 0;
  ASSERT_EQ(QvSceneRingCell(s, 0, 0, &column, &row, &entry), 1);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(entry, Entry(2, 3));
  EXPECT_EQ(s->ring[0].scrollX, 0);
  EXPECT_EQ(s->ring[0].scrollY, 1);  // the console shows scroll line + 1 first
  EXPECT_EQ(rig->Ring(), 0);

  rig->Set16(0x7E1D87, 8);
  rig->Set16(0x7E1D89, 4);
  p->cameraX = 8;
  p->cameraY = 5;
  EXPECT_EQ(rig->Ring(), 1);
  EXPECT_EQ(s->ring[0].scrollX, 8);
  EXPECT_EQ(s->ring[0].scrollY, 5);
  EXPECT_EQ(rig->Ring(), 0);
}

struct ScrollCase {
  const char* name;
  int tables;          // the native window tables are built
  uint8_t gate2, gate3;  // $1DFD, $1DF9
  int32_t want[6];
};

// Scroll words (BG1 $20,$10; BG2 $28,$0C; BG3 $48,$1C), parity deltas 2 and
// -1, bottom shift 3; the native buffer 1 holds BG2 $55,$66 and BG3 $77,$88.
TEST_F(RingFeed, EachLayersScrollIsItsWordsLessTheParityOrTheNativeBuffer) {
  const ScrollCase cases[] = {
      {"words", 0, 0, 0, {30, 15, 38, 11, 70, 27}},
      {"native buffer", 1, 0, 0, {30, 15, 0x55, 0x66 - 2, 0x77, 0x88 - 2}},
      {"BG2 gated", 1, 1, 0, {30, 15, 38, 11, 0x77, 0x88 - 2}},
  };
  const uint16_t words[6] = {0x20, 0x10, 0x28, 0x0C, 0x48, 0x1C};
  for (uint32_t k = 0; k < 6; k++) rig->Set16(0x7E1D87 + 2 * k, words[k]);
  rig->Set8(0x7E0153, 0x01);
  rig->Set16(0x7F1514, 0x55);
  rig->Set16(0x7F1516, 0x66);
  rig->Set16(0x7F151C, 0x77);
  rig->Set16(0x7F151E, 0x88);
  p->parityDx = 2;
  p->parityDy = -1;
  p->bottomShift = 3;
  QvTestEnv env("QV_RINGDBG", "4");
  QvWideRingTestReset();
  for (const ScrollCase& c : cases) {
    QvFieldTickValuesGet()->windowTablesBuilt = c.tables;
    rig->Set8(0x7E1DFD, c.gate2);
    rig->Set8(0x7E1DF9, c.gate3);
    EXPECT_EQ(Traced(rig->Frame()), RingIn(1, 0, c.want, -1)) << c.name;
  }
}

// A battle: BG2 and BG3 take the battle offsets of the scroll sync, never
// the native buffer, and the margin is the largest flagged line displacement.
TEST_F(RingFeed, ABattleAddsItsOffsetsAndItsLargestLineDisplacement) {
  struct Battle {
    QvFieldState* state;
    static const QvFieldState* State(void* user) { return static_cast<Battle*>(user)->state; }
    static int Base(void*, uint16_t out[4]) {
      const uint16_t b[4] = {0x0003, 0x0000, 0xFFFE, 0x0010};
      for (int k = 0; k < 4; k++) out[k] = b[k];
      return 1;
    }
    static void Lines(void*, const QvWram*, int32_t lines, int16_t (*o)[4], uint8_t* kinds) {
      ASSERT_EQ(lines, 224);
      o[10][0] = 6;
      kinds[10] = 1;
      o[20][2] = -3;
      kinds[20] = 2;
      o[30][0] = 50;  // not flagged
      o[40][1] = -9;
      kinds[40] = 3;
    }
  };
  // The battle's state is the field's own (its image is the field's).
  Battle b{rig->st};
  QvScrollSyncBattleHooks sh{&b, Battle::State, Battle::Base};
  QvScrollSyncBattleHooksSet(&sh);
  QvBattleFrameHooks bh{};
  bh.user = &b;
  bh.hdmaLines = Battle::Lines;
  QvBattleFrameHooksSet(&bh);
  QvFieldTickValuesGet()->windowTablesBuilt = 1;
  rig->Set8(0x7E0153, 0x01);
  rig->Set16(0x7E1D8B, 0x28);
  rig->Set16(0x7E1D8F, 0x48);
  QvFieldPictureFrame f = rig->Frame();
  f.battle = 1;
  rig->Sync(f);  // base record less $2C74-$2C7A (all 0)
  Put(0x6000, 2, 3, Entry(2, 3));
  QvTestEnv env("QV_RINGDBG", "4");
  QvWideRingTestReset();
  const int32_t want[6] = {0, 1, 0x28 + 3, 1, 0x48 - 2, 1 + 0x10};
  int r = 0;
  char over[160];
  snprintf(over, sizeof over,
           "ringov: f%d cells BG1 1 BG2 0 BG3 0 scroll 0,1 %d,1 %d,%d cam 0,1\nringov:   BG1 2,3=%04X\n",
           int(rig->ff->frame), want[2], want[4], want[5], Entry(2, 3));
  EXPECT_EQ(Traced(f, &r), RingIn(1, 1, want, 9) + over);
  EXPECT_EQ(r, 1);
  // Margin 9 doubles the wrap; a 256-wide host frame keeps the margin on
  // both sides.
  EXPECT_EQ(s->ring[0].splitMargin, 9);
  EXPECT_EQ(s->ring[0].leftExtent, 9);
  EXPECT_EQ(s->ring[0].rightExtent, 9);
  // A wide host frame takes the largest left and right displacements.
  QvHostInteractiveSet(1);
  QvOptionsGet()->widescreen = 1;
  Traced(f);
  EXPECT_EQ(s->ring[0].splitMargin, 6);
  EXPECT_EQ(s->ring[0].leftExtent, 3);
  EXPECT_EQ(s->ring[0].rightExtent, 6);
}

TEST_F(RingFeed, ABattleWithoutLineTablesGetsNoMarginAndSaysSoOnce) {
  QvTestNotes notes;
  QvTestEnv env("QV_RINGDBG", "4");
  QvWideRingTestReset();
  QvFieldPictureFrame f = rig->Frame();
  f.battle = 1;
  const int32_t want[6] = {0, 1, 0, 1, 0, 1};
  EXPECT_EQ(Traced(f), RingIn(1, 1, want, -1));
  Traced(f);
  EXPECT_EQ(notes.Count("[render] battle line tables NOT PORTED: the ring gets no line displacement\n"), 1);
}

TEST_F(RingFeed, TheRingIsOffInAWideFrameAMenuAStagedBattleAndTheOverworld) {
  struct Case {
    const char* name;
    int32_t width;
    int menu, staging, overworld;
  };
  const Case cases[] = {
      {"428 wide", 428, 0, 0, 0},
      {"menu", 256, 1, 0, 0},
      {"staged battle", 256, 0, 1, 0},
      {"overworld", 256, 0, 0, 1},
  };
  for (const Case& c : cases) {
    p->width = 256;
    Put(0x6000, 2, 3, Entry(2, 3));
    rig->Ring();
    ASSERT_EQ(QvSceneRingActive(s, nullptr), 1) << c.name;
    p->width = c.width;
    QvFieldPictureFrame f = rig->Frame();
    f.menu = c.menu;
    f.battleStaging = c.staging;
    f.overworld = c.overworld;
    EXPECT_EQ(rig->Ring(f), 1) << c.name;
    EXPECT_EQ(QvSceneRingActive(s, nullptr), 0) << c.name;
    EXPECT_EQ(rig->Ring(f), 0) << c.name;
  }
}

TEST_F(RingFeed, TheOverworldClearsEveryMarkAndTheNextSetUpClearsTheMapMarksOnce) {
  QvRenderMapMarks()[5] = 1;
  QvRenderMapMarks()[kQvVramMapMarkCount - 1] = 1;
  QvRenderTileMarks()[7] = 1;
  QvFieldMapLoadMarks()[9] = 1;
  QvWideRingMapMarksClearAsked(nullptr);  // not asked yet
  EXPECT_EQ(QvRenderMapMarks()[5], 1);

  QvFieldPictureFrame f = rig->Frame();
  f.overworld = 1;
  f.fs = nullptr;  // no location: the marks are cleared all the same
  EXPECT_EQ(rig->Ring(f), 0);
  EXPECT_EQ(QvRenderMapMarks()[5], 0);
  EXPECT_EQ(QvRenderMapMarks()[kQvVramMapMarkCount - 1], 0);
  EXPECT_EQ(QvRenderTileMarks()[7], 0);
  EXPECT_EQ(QvFieldMapLoadMarks()[9], 0);

  QvRenderMapMarks()[5] = 1;  // the overworld's own writes
  QvWideRingMapMarksClearAsked(nullptr);
  EXPECT_EQ(QvRenderMapMarks()[5], 0);
  QvRenderMapMarks()[5] = 1;
  QvWideRingMapMarksClearAsked(nullptr);
  EXPECT_EQ(QvRenderMapMarks()[5], 1);
}

TEST_F(RingFeed, AChangeIsTracedWithTheCellsOfEachLayer) {
  Put(0x6000, 2, 3, Entry(2, 3));
  Put(0x6000, 5, 3, Entry(2, 1));
  Put(0x6800, 1, 4, Entry(3, 2));
  QvTestEnv env("QV_RINGDBG", "2");
  QvWideRingTestReset();
  const std::string out = Traced(rig->Frame());
  char want[256];
  snprintf(want, sizeof want,
           "ringov: f%d cells BG1 2 BG2 1 BG3 0 scroll 0,1 0,1 0,1 cam 0,1\n"
           "ringov:   BG1 2,3=%04X BG1 5,3=%04X BG2 1,4=%04X\n",
           int(rig->ff->frame), Entry(2, 3), Entry(2, 1), Entry(3, 2));
  EXPECT_EQ(out, want);
  EXPECT_EQ(Traced(rig->Frame()), "");  // no change, no line
}

TEST_F(RingFeed, MissingRecordsDoNothing) {
  Put(0x6000, 2, 3, Entry(2, 3));
  QvFieldPictureFrame f = rig->Frame();
  EXPECT_EQ(QvWideRingUpdate(nullptr, nullptr, &f), 0);
  EXPECT_EQ(QvWideRingUpdate(nullptr, p, nullptr), 0);
  for (const QvFieldPictureFrame& none : rig->FramesWithoutALocation()) EXPECT_EQ(rig->Ring(none), 0);
  EXPECT_EQ(QvSceneRingActive(s, nullptr), 0);
}

// With its scroll and ring slots empty the picture runs both routines of its
// own: nothing is said, the scene has the frame's offsets and the streamed
// cell is drawn. Every other slot is empty too: the field's own run-ahead
// runs before them.
TEST_F(RingFeed, ThePictureRunsBothRoutinesOfItsOwn) {
  QvTestNotes notes;
  QvFieldPictureStepsSet(nullptr);
  rig->Set16(0x7E1D8B, 0x0010);  // BG2 16 right of BG1
  rig->Set8(0x7E1D35, 0);
  rig->Set8(0x7E0BC9, 0);
  Put(0x6000, 2, 3, Entry(2, 3));
  ASSERT_EQ(QvTestFieldFrameCompose(*rig->ff), 1);
  EXPECT_EQ(notes.text.find("NOT PORTED"), std::string::npos);
  EXPECT_EQ(s->l2OffsetX, 0x10);
  EXPECT_EQ(QvSceneRingActive(s, nullptr), 1);
  EXPECT_GE(p->bakes, 1);
}

}  // namespace
