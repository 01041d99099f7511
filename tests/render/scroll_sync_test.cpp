#include "render/scroll_sync.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/field_picture.h"
#include "render/scene.h"
#include "support/scroll_sync_rig.h"
#include "support/temp_files.h"

namespace {

class ScrollSync : public ::testing::Test {
 protected:
  void SetUp() override {
    rig = std::make_unique<QvTestScrollSyncRig>();
    ASSERT_TRUE(rig->ff);
    ASSERT_NE(rig->st, nullptr);
    ASSERT_NE(rig->s, nullptr);
    s = rig->s;
    // The camera layer and the two others; no parity correction, no tables.
    Scroll(0x0020, 0x0010, 0x0028, 0x000C, 0x0048, 0x001C);
    rig->Set8(0x7E1D35, 0);
    rig->Set8(0x7E0BC9, 0);
    rig->Set8(0x7E0128, 0);
    rig->Set8(0x7E0153, 0x80);
    rig->Set8(0x7F14F1, 0);
    rig->Set16(0x7E0100, 0x0007);
  }
  void TearDown() override { rig.reset(); }
  void Scroll(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t x3, uint16_t y3) const {
    rig->Set16(0x7E1D87, x1);
    rig->Set16(0x7E1D89, y1);
    rig->Set16(0x7E1D8B, x2);
    rig->Set16(0x7E1D8D, y2);
    rig->Set16(0x7E1D8F, x3);
    rig->Set16(0x7E1D91, y3);
  }
  void ExpectOffsets(int32_t l2x, int32_t l2y, int32_t l3x, int32_t l3y) const {
    EXPECT_EQ(s->l2OffsetX, l2x);
    EXPECT_EQ(s->l2OffsetY, l2y);
    EXPECT_EQ(s->l3OffsetX, l3x);
    EXPECT_EQ(s->l3OffsetY, l3y);
  }
  std::unique_ptr<QvTestScrollSyncRig> rig;
  QvScene* s = nullptr;
};

std::vector<QvTestScrollLine> Lines(uint16_t x, uint16_t y) {
  return std::vector<QvTestScrollLine>(kQvSceneScreenLines, QvTestScrollLine{x, y});
}

TEST_F(ScrollSync, ACameraMoveGivesTheSceneTheLayersAgainstBg1AndNothingNewGivesZero) {
  EXPECT_EQ(rig->Sync(), 1);
  ExpectOffsets(0x08, -0x04, 0x28, 0x0C);
  EXPECT_EQ(rig->ff->picture.scrollChanged, 1);
  EXPECT_EQ(rig->Sync(), 0);
  EXPECT_EQ(rig->ff->picture.scrollChanged, 0);

  // BG1 moves 16 right and 8 down, the others stay: they lag behind it.
  Scroll(0x0030, 0x0018, 0x0028, 0x000C, 0x0048, 0x001C);
  EXPECT_EQ(rig->Sync(), 1);
  ExpectOffsets(-0x08, -0x0C, 0x18, 0x04);
  EXPECT_EQ(s->consoleWrap, 0);
  EXPECT_EQ(s->bg3ShiftCount, 0);
  EXPECT_EQ(s->bg2LinesOn, 0);
  EXPECT_EQ(rig->Sync(), 0);
}

TEST_F(ScrollSync, TheWrapBitsAreThoseOfTheLayersThatFollowTheirOwnScroll) {
  rig->Set8(0x7E1D35, 0xF9);  // every bit but 1 and 2
  rig->Sync();
  EXPECT_EQ(s->consoleWrap, 0);
  ExpectOffsets(0x08, -0x04, 0x28, 0x0C);
  // BG2 on its own scroll: its offset counts from the camera's pixel position.
  rig->Set8(0x7E1D35, 0x02);
  rig->Set16(0x7E1D0A, 0x0003);
  rig->Set8(0x7E1D93, 0x05);
  rig->Set16(0x7E1D0E, 0x0001);
  rig->Set8(0x7E1D96, 0x02);
  EXPECT_EQ(rig->Sync(), 1);
  EXPECT_EQ(s->consoleWrap, 2);
  ExpectOffsets(0x28 - 29, 0x0C - 10, 0x28, 0x0C);
}

// The BG3 table of the first buffer: x waves, y changes on line 100.
TEST_F(ScrollSync, ABg3TableWhoseYChangesOnLine100ShiftsLines1To100Only) {
  rig->Set8(0x7E0128, 0x08);
  rig->Set8(0x7E0153, 0x00);
  rig->Set16(0x7F1508, 0x001E);  // BG1 buffered x: parity difference 2
  rig->Set16(0x7F150A, 0x0010);  // y: none
  std::vector<QvTestScrollLine> lines;
  for (int i = 0; i < kQvSceneScreenLines; i++)
    lines.push_back({uint16_t(0x40 + (i % 5)), uint16_t(i < 100 ? 0x18 : 0x30)});
  QvTestScrollLineTable(rig->w, 0x1085, 0x4000, lines);
  EXPECT_EQ(rig->Sync(), 1);
  // o = $1D8F - 0x28 - 2 = 0x1E, u = $1D91 - 0x0C = 0x10.
  ExpectOffsets(0x08, -0x04, 0x40 - 0x1E, 0x18 - 0x10);
  ASSERT_EQ(s->bg3ShiftCount, kQvSceneScreenLines);
  EXPECT_EQ(s->bg3ShiftFirst, 0x10);
  const QvBg3LineDeltas* d = QvRenderBg3LineDeltas();
  EXPECT_EQ(d->on, 1);
  EXPECT_EQ(d->firstRow, 0x10);
  for (int i = 0; i < kQvSceneScreenLines; i++) {
    const int want = i == 0 ? 0 : i <= 100 ? (i - 1) % 5 : 0;
    ASSERT_EQ(s->bg3Shifts[i], want) << i;
    ASSERT_EQ(d->delta[i], want) << i;
  }
  EXPECT_EQ(rig->Sync(), 0);
}

TEST_F(ScrollSync, TheSecondBufferTableIsReadAndBit7OfTheBufferByteDropsTheParity) {
  rig->Set8(0x7E0128, 0x08);
  rig->Set8(0x7E0153, 0x82);  // second buffer, no parity correction
  rig->Set16(0x7F1508, 0x0000);
  std::vector<QvTestScrollLine> lines = Lines(0x40, 0x18);
  lines[10][0] = 0x3F;  // line 11 is shifted one to the left
  QvTestScrollLineTable(rig->w, 0x133D, 0x4000, lines);
  QvTestScrollLineTable(rig->w, 0x1085, 0x5000, Lines(0x99, 0x99));
  rig->Sync();
  ExpectOffsets(0x08, -0x04, 0x40 - 0x20, 0x18 - 0x10);
  EXPECT_EQ(s->bg3ShiftFirst, 0x10);
  EXPECT_EQ(s->bg3Shifts[11], -1);
  EXPECT_EQ(s->bg3Shifts[10], 0);
  EXPECT_EQ(s->bg3Shifts[12], 0);
}

// Bit 0 of the buffer byte picks BG1's buffered scroll of parity buffer 1
// ($7F:150C/$7F:150E); its low nibble picks the second table.
TEST_F(ScrollSync, ParityBuffer1ReducesTheBg3TableByBg1sSecondBufferedScroll) {
  rig->Set8(0x7E0128, 0x08);
  rig->Set8(0x7E0153, 0x01);
  rig->Set16(0x7F1508, 0x0000);  // buffer 0: differences 0x20, 0x10 if read
  rig->Set16(0x7F150A, 0x0000);
  rig->Set16(0x7F150C, 0x001D);  // buffer 1: differences 3 and -2
  rig->Set16(0x7F150E, 0x0012);
  std::vector<QvTestScrollLine> lines = Lines(0x40, 0x18);
  lines[7][0] = 0x43;
  QvTestScrollLineTable(rig->w, 0x133D, 0x4000, lines);
  QvTestScrollLineTable(rig->w, 0x1085, 0x5000, Lines(0x99, 0x99));
  EXPECT_EQ(rig->Sync(), 1);
  // o = 0x48 - 0x28 - 3 = 0x1D, u = 0x1C - 0x0C + 2 = 0x12.
  ExpectOffsets(0x08, -0x04, 0x40 - 0x1D, 0x18 - 0x12);
  EXPECT_EQ(s->bg3ShiftFirst, 0x12);
  EXPECT_EQ(QvRenderBg3LineDeltas()->firstRow, 0x12);
  EXPECT_EQ(s->bg3Shifts[8], 3);
  EXPECT_EQ(s->bg3Shifts[7], 0);
}

// A table without a shift, an empty table, the table switched off or a
// battle: no deltas, the layer's own offsets.
TEST_F(ScrollSync, Bg3TablesThatShiftNothingLeaveTheLinesOff) {
  struct Case {
    const char* name;
    uint8_t hdma;
    bool empty, flat, battle;
  };
  const Case cases[] = {
      {"flat", 0x08, false, true, false},
      {"empty", 0x08, true, false, false},
      {"off", 0x00, false, false, false},
      {"battle", 0x08, false, false, true},
  };
  for (const Case& c : cases) {
    std::vector<QvTestScrollLine> lines = Lines(0x40, 0x18);
    if (!c.flat) lines[50][0] = 0x44;
    QvTestScrollLineTable(rig->w, 0x1085, 0x4000, lines);
    if (c.empty) rig->Set8(0x7F1085, 0);
    // A shift in force from the frame before.
    rig->Set8(0x7E0128, 0x08);
    std::vector<QvTestScrollLine> before = Lines(0x40, 0x18);
    before[3][0] = 0x41;
    QvTestScrollLineTable(rig->w, 0x1085, 0x5000, before);
    rig->Sync();
    ASSERT_EQ(s->bg3ShiftCount, kQvSceneScreenLines) << c.name;
    QvTestScrollLineTable(rig->w, 0x1085, 0x4000, lines);
    if (c.empty) rig->Set8(0x7F1085, 0);
    rig->Set8(0x7E0128, c.hdma);
    QvFieldPictureFrame f = rig->Frame();
    f.battle = c.battle;
    EXPECT_EQ(rig->Sync(f), 1) << c.name;
    EXPECT_EQ(s->bg3ShiftCount, 0) << c.name;
    EXPECT_EQ(QvRenderBg3LineDeltas()->on, 0) << c.name;
    EXPECT_EQ(s->l3OffsetX, 0x28) << c.name;
    EXPECT_EQ(s->l3OffsetY, 0x0C) << c.name;
  }
}

TEST_F(ScrollSync, AWavingBg2TableIsHandedOverLineByLineWithYPlusOne) {
  rig->Set8(0x7E0128, 0x04);
  rig->Set8(0x7E0153, 0x00);
  std::vector<QvTestScrollLine> lines;
  for (int i = 0; i < kQvSceneScreenLines; i++) lines.push_back({uint16_t(0x100 + (i & 3)), 0xFFFF});
  QvTestScrollLineTable(rig->w, 0x102E, 0x4000, lines);
  QvTestScrollLineTable(rig->w, 0x12E6, 0x5000, Lines(7, 7));
  EXPECT_EQ(rig->Sync(), 1);
  ASSERT_EQ(s->bg2LinesOn, 1);
  EXPECT_EQ(s->bg2OneScreen, 1);  // BG2SC 0: one screen
  for (int i = 0; i < kQvSceneScreenLines; i++) {
    ASSERT_EQ(s->bg2LineX[i], 0x100 + (i & 3)) << i;
    ASSERT_EQ(s->bg2LineY[i], 0) << i;  // $FFFF + 1 wraps
  }
  EXPECT_EQ(rig->Sync(), 0);
  rig->Set8(0x7F14F1, 0x01);  // a map two screens wide
  EXPECT_EQ(rig->Sync(), 1);
  EXPECT_EQ(s->bg2OneScreen, 0);
  // The same value on every line: one scroll for the layer.
  QvTestScrollLineTable(rig->w, 0x102E, 0x4000, Lines(0x100, 3));
  EXPECT_EQ(rig->Sync(), 1);
  EXPECT_EQ(s->bg2LinesOn, 0);
}

TEST_F(ScrollSync, ABg2TableOverAMap64RowsTallIsSaidOnceAndDrawnWithOneScroll) {
  QvTestNotes notes;
  rig->Set8(0x7E0128, 0x04);
  rig->Set8(0x7F14F1, 0x02);
  std::vector<QvTestScrollLine> lines = Lines(0x10, 0x20);
  lines[100][1] = 0x21;
  QvTestScrollLineTable(rig->w, 0x102E, 0x4000, lines);
  rig->Sync();
  rig->Sync();
  EXPECT_EQ(s->bg2LinesOn, 0);
  EXPECT_EQ(notes.Count("bg2lines: BG2SC=02 with a per-line BG2 scroll -- a tilemap 64 rows tall, drawn with one "
                        "scroll\n"),
            1);
}

struct AdjustCase {
  const char* name;
  int interactive, widescreen, adjustments;
  uint16_t location;
  int32_t dy;
};

TEST_F(ScrollSync, TheSceneAdjustmentLiftsBg2OnlyInAWideInteractiveFrameOfLocation0A5) {
  const AdjustCase cases[] = {
      {"wide interactive", 1, 1, 1, 0x00A5, 5},
      {"256 wide", 1, 0, 1, 0x00A5, 0},
      {"not interactive", 0, 1, 1, 0x00A5, 0},
      {"adjustments off", 1, 1, 0, 0x00A5, 0},
      {"another location", 1, 1, 1, 0x01A5, 0},
  };
  for (const AdjustCase& c : cases) {
    QvHostInteractiveSet(c.interactive);
    QvOptionsGet()->widescreen = c.widescreen;
    QvOptionsGet()->scene_adjustments = c.adjustments;
    rig->Set16(0x7E0100, c.location);
    EXPECT_EQ(QvRenderSceneAdjustDy(rig->w), c.dy) << c.name;
    rig->Sync();
    EXPECT_EQ(s->l2OffsetY, -0x04 + c.dy) << c.name;
    EXPECT_EQ(s->l3OffsetY, 0x0C) << c.name;
  }
  EXPECT_EQ(QvRenderSceneAdjustDy(nullptr), 0);
}

// A battle with its own image: the offsets come from it, plus the base
// record less $2C74-$2C7A; without a record the last values stay; outside a
// battle they are gone.
struct BattleRig {
  QvFieldState* state = nullptr;
  uint16_t base[4] = {0, 0, 0, 0};
  int has_base = 0;
  static const QvFieldState* State(void* user) { return static_cast<BattleRig*>(user)->state; }
  static int Base(void* user, uint16_t out[4]) {
    BattleRig* b = static_cast<BattleRig*>(user);
    for (int k = 0; k < 4; k++) out[k] = b->base[k];
    return b->has_base;
  }
};

// A battle's own state and image: BG1 at ($100, $80), BG2 at ($110, $88),
// BG3 at ($120, $70).
struct BattleImage {
  struct WramFree {
    void operator()(QvWram* w) const { QvWramFree(w); }
  };
  std::unique_ptr<QvFieldState> state{new QvFieldState{}};
  std::unique_ptr<QvWram, WramFree> wram{QvWramCreate()};
  BattleImage() {
    state->wram = wram.get();
    const uint16_t words[6] = {0x0100, 0x0080, 0x0110, 0x0088, 0x0120, 0x0070};
    for (uint32_t k = 0; k < 6; k++) QvWramWrite16(wram.get(), 0x7E1D87 + 2 * k, words[k]);
  }
};

TEST_F(ScrollSync, ABattleWithItsOwnImageAddsItsBaseRecordAndKeepsTheLastWithoutOne) {
  BattleImage image;
  QvFieldState* bs = image.state.get();
  QvWram* bwp = image.wram.get();
  QvWramWrite8(bwp, 0x7E1D35, 0);
  QvWramWrite8(bwp, 0x7E0BC9, 0);
  const uint16_t words[4] = {0x0010, 0x0020, 0x0005, 0xFFFF};
  for (uint32_t k = 0; k < 4; k++) QvWramWrite16(bwp, 0x7E2C74 + 2 * k, words[k]);
  BattleRig b{bs, {0x0013, 0x0010, 0x0005, 0x7FFF}, 1};
  QvScrollSyncBattleHooks hooks{&b, BattleRig::State, BattleRig::Base};
  QvScrollSyncBattleHooksSet(&hooks);
  // The scene adjustment would apply outside a battle.
  QvHostInteractiveSet(1);
  QvOptionsGet()->widescreen = 1;
  QvOptionsGet()->scene_adjustments = 1;
  rig->Set16(0x7E0100, 0x00A5);

  QvFieldPictureFrame f = rig->Frame();
  f.battle = 1;
  EXPECT_EQ(rig->Sync(f), 1);
  // 0x7FFF - 0xFFFF wraps to -0x8000 as a 16-bit difference.
  ExpectOffsets(0x10 + 3, 0x08 - 0x10, 0x20 + 0, -0x10 - 0x8000);
  int32_t o[4];
  QvRenderBattleScrollOffsets(o);
  EXPECT_EQ(o[0], 3);
  EXPECT_EQ(o[1], -0x10);
  EXPECT_EQ(o[2], 0);
  EXPECT_EQ(o[3], -0x8000);

  b.has_base = 0;
  b.base[0] = 0x7777;
  QvWramWrite16(bwp, 0x7E1D8B, 0x0111);
  EXPECT_EQ(rig->Sync(f), 1);
  ExpectOffsets(0x11 + 3, 0x08 - 0x10, 0x20, -0x10 - 0x8000);

  // Back on the field: the field's own offsets and the adjustment, and the
  // battle's offsets no longer count anywhere.
  f.battle = 0;
  EXPECT_EQ(rig->Sync(f), 1);
  ExpectOffsets(0x08, -0x04 + 5, 0x28, 0x0C);
  QvRenderBattleScrollOffsets(o);
  EXPECT_EQ(o[0], 0);
  EXPECT_EQ(o[3], 0);
}

// The offsets a battle's base record gave end with the battle: they count
// neither in the field's BG3 table after it (its o and u take no battle
// term) nor in a later battle whose first frames have no base record, even
// when the field frames between had no location to sync.
TEST_F(ScrollSync, TheBattleOffsetsEndWithTheBattle) {
  BattleImage image;
  BattleRig b{image.state.get(), {0x0000, 0x0000, 0x0005, 0xFFF9}, 1};
  QvScrollSyncBattleHooks hooks{&b, BattleRig::State, BattleRig::Base};
  QvScrollSyncBattleHooksSet(&hooks);
  QvFieldPictureFrame battle = rig->Frame();
  battle.battle = 1;
  rig->Sync(battle);
  ExpectOffsets(0x10, 0x08, 0x20 + 5, -0x10 - 7);

  // Back on the field with a BG3 table in force.
  rig->Set8(0x7E0128, 0x08);
  std::vector<QvTestScrollLine> lines = Lines(0x40, 0x18);
  lines[5][0] = 0x41;
  QvTestScrollLineTable(rig->w, 0x1085, 0x4000, lines);
  EXPECT_EQ(rig->Sync(), 1);
  // o = 0x48 - 0x28 = 0x20, u = 0x1C - 0x0C = 0x10.
  ExpectOffsets(0x08, -0x04, 0x40 - 0x20, 0x18 - 0x10);
  EXPECT_EQ(s->bg3ShiftFirst, 0x10);

  // Another battle, then a field frame without a scene, then a battle whose
  // first frame has no base record.
  rig->Sync(battle);
  QvFieldScene no_scene = rig->ff->world->record;
  no_scene.scene = nullptr;
  QvFieldPictureFrame bare = rig->Frame();
  bare.fs = &no_scene;
  EXPECT_EQ(rig->Sync(bare), 0);
  int32_t o[4];
  QvRenderBattleScrollOffsets(o);
  for (int k = 0; k < 4; k++) EXPECT_EQ(o[k], 0) << k;
  b.has_base = 0;
  rig->Sync(battle);
  ExpectOffsets(0x10, 0x08, 0x20, -0x10);
}

TEST_F(ScrollSync, ABattleWithoutTheBattleHookTakesTheFieldsImageAndSaysSoOnce) {
  QvTestNotes notes;
  QvFieldPictureFrame f = rig->Frame();
  f.battle = 1;
  rig->Set8(0x7E0128, 0x0C);
  QvTestScrollLineTable(rig->w, 0x102E, 0x4000, {{1, 1}, {2, 2}});
  EXPECT_EQ(rig->Sync(f), 1);
  rig->Sync(f);
  ExpectOffsets(0x08, -0x04, 0x28, 0x0C);
  EXPECT_EQ(s->bg2LinesOn, 0);
  EXPECT_EQ(notes.Count("[render] battle image NOT PORTED: a battle's layer offsets come from the field's image\n"), 1);
}

TEST_F(ScrollSync, MissingRecordsDoNothing) {
  QvSceneSetLayerOffsets(s, 1, 2, 3, 4, 0);
  QvFieldPictureFrame f = rig->Frame();
  EXPECT_EQ(QvRenderScrollSync(nullptr, nullptr, &f), 0);
  EXPECT_EQ(QvRenderScrollSync(nullptr, &rig->ff->picture, nullptr), 0);
  for (const QvFieldPictureFrame& none : rig->FramesWithoutALocation()) EXPECT_EQ(rig->Sync(none), 0);
  ExpectOffsets(1, 2, 3, 4);
}

}  // namespace
