#include "render/ring_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <vector>

#include "render/scene_compose.h"
#include "render/scene_map_edits.h"
#include "support/synthetic_scene.h"

namespace {

using Rgb = std::array<uint8_t, 3>;
Rgb Colour(int i) { return QvTestStandardColour(i); }

// A console tilemap entry: BG1/BG2 scene tile t is character t + 256.
constexpr uint16_t Entry(int character, int palette, int flags = 0) {
  return uint16_t(character | (palette << 10) | ((flags & 4) << 11) | ((flags & 1) << 14) | ((flags & 2) << 14));
}

// The renderer's video memory with its marks, and the ring inputs.
struct Rig {
  std::vector<uint16_t> vram = std::vector<uint16_t>(0x8000, 0);
  std::vector<uint8_t> marks = std::vector<uint8_t>(0x1800, 0);
  std::vector<uint8_t> tile_marks = std::vector<uint8_t>(0x1000, 0);
  int32_t bases[3] = {0x6000, 0x6800, 0x7000};
  int32_t scrolls[6] = {0, 0, 0, 0, 0, 0};

  static int32_t Word(int32_t base, int k) { return base + 32 * (k / 64) + (k & 31) + ((k & 32) ? 1024 : 0); }
  // Ring cell (column, row) of a layer's tilemap.
  void Put(int layer, int column, int row, uint16_t entry, bool mark = true) {
    int32_t w = Word(bases[layer], row * 64 + column);
    vram[size_t(w)] = entry;
    marks[size_t(w - 0x6000)] = mark ? 1 : 0;
  }
  // Video-memory character c with every pixel value v; all 16 words marked.
  void Char(int c, uint8_t v, bool mark_all = true) {
    for (int r = 0; r < 8; r++) {
      uint16_t lo = uint16_t(((v & 1) ? 0xFF : 0) | ((v & 2) ? 0xFF00 : 0));
      uint16_t hi = uint16_t(((v & 4) ? 0xFF : 0) | ((v & 8) ? 0xFF00 : 0));
      vram[size_t(0x1000 + 16 * c + r)] = lo;
      vram[size_t(0x1000 + 16 * c + r + 8)] = hi;
    }
    for (int i = 0; i < 16; i++) tile_marks[size_t(16 * c + i)] = 1;
    if (!mark_all) tile_marks[size_t(16 * c + 15)] = 0;
  }
  int Update(QvScene* s, int32_t cx = 0, int32_t cy = 0, int on = 1, int32_t margin = -1, int32_t left = -1,
             int32_t right = -1) {
    return QvSceneRingUpdate(s, vram.data(), marks.data(), tile_marks.data(), bases, scrolls, cx, cy, on, margin, left,
                             right);
  }
};

Rgb PixelOf(const QvScene* s, int x, int y) {
  int32_t w, h;
  QvTestBuffer pic(QvSceneCompose(s, 0, 0, &w, &h, nullptr, nullptr));
  return QvTestPixel(pic.get(), w, x, y);
}

QvTestScenePtr SolidL1(int record = 1) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, uint16_t(record));
  return QvTestScenePtr(QvTestSceneMake(d));
}

TEST(SceneRingUpdate, EntryEqualToTheScenesQuadrantIsNotRecordedButAPaletteChangeIs) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  rig.Put(0, 0, 0, Entry(257, 0));
  EXPECT_EQ(rig.Update(s.get()), 0);
  EXPECT_EQ(QvSceneRingActive(s.get(), nullptr), 0);
  rig.Put(0, 0, 0, Entry(257, 1));
  EXPECT_EQ(rig.Update(s.get()), 1);
  int32_t counts[3];
  EXPECT_EQ(QvSceneRingActive(s.get(), counts), 1);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(PixelOf(s.get(), 0, 0), Colour(17));
  EXPECT_EQ(PixelOf(s.get(), 7, 7), Colour(17));
  EXPECT_EQ(PixelOf(s.get(), 8, 0), Colour(1));
  EXPECT_EQ(rig.Update(s.get()), 0);  // nothing new
}

TEST(SceneRingUpdate, FlipsAndPriorityAreComparedToo) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  rig.Put(0, 1, 0, Entry(257, 0, kQvTestHFlip));
  rig.Put(0, 2, 0, Entry(257, 0, kQvTestHigh));
  rig.Put(0, 3, 0, Entry(260, 0));  // another tile (the triangle)
  rig.Update(s.get());
  EXPECT_EQ(QvSceneRingActive(s.get(), nullptr), 3);
}

TEST(SceneRingUpdate, WordNeverWrittenIsNeverRecorded) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  rig.Put(0, 4, 2, Entry(258, 3), false);
  EXPECT_EQ(rig.Update(s.get()), 0);
  EXPECT_EQ(QvSceneRingActive(s.get(), nullptr), 0);
}

TEST(SceneRingUpdate, BaseOutsideTheMarkedMapAreaTakesNothing) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  rig.bases[0] = 0x7C00;  // every word of it lies past $77FF
  rig.vram[0x7C00] = Entry(258, 3);
  EXPECT_EQ(rig.Update(s.get()), 0);
  std::fill(rig.marks.begin(), rig.marks.end(), 1);
  for (int32_t base : {INT32_MAX, INT32_MIN, -0x400}) {
    rig.bases[0] = base;
    EXPECT_EQ(rig.Update(s.get()), 0) << base;
  }
}

TEST(SceneRingUpdate, VramCharacterCountsOnlyWhenAllSixteenWordsAreMarked) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  rig.Char(5, 9, false);  // one word unmarked, pixels set
  rig.Put(0, 0, 0, Entry(5, 0));
  EXPECT_EQ(rig.Update(s.get()), 0);
  EXPECT_EQ(QvSceneRingActive(s.get(), nullptr), 0);
  rig.Char(5, 9);
  EXPECT_EQ(rig.Update(s.get()), 1);
  EXPECT_EQ(QvSceneRingActive(s.get(), nullptr), 1);
  EXPECT_EQ(s->ring[0].charCacheUsed, 1);
  EXPECT_EQ(PixelOf(s.get(), 3, 3), Colour(9));
  EXPECT_EQ(PixelOf(s.get(), 9, 3), Colour(1));
}

TEST(SceneRingUpdate, BlankVramCharacterOverAnEmptySceneCellIsSkipped) {
  QvTestScenePtr s = SolidL1(511);  // the scene shows nothing
  Rig rig;
  rig.Char(6, 0);
  rig.Put(0, 0, 0, Entry(6, 0));
  rig.Put(0, 1, 0, Entry(300, 0));  // a scene tile that is not present: shows nothing either
  EXPECT_EQ(rig.Update(s.get()), 0);
  rig.Put(0, 2, 0, Entry(257, 0));
  EXPECT_EQ(rig.Update(s.get()), 1);
  EXPECT_EQ(QvSceneRingActive(s.get(), nullptr), 1);
}

TEST(SceneRingUpdate, CameraAndScrollPlaceCellsOnTheWholeMap) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, 1);
  QvTestSceneCell(d, 0, 3, 2, 2);  // colour 17 at whole-map cell (3, 2)
  QvTestScenePtr s(QvTestSceneMake(d));
  Rig rig;
  rig.scrolls[0] = 8;   // the tilemap's column 1 is the screen's left edge
  rig.scrolls[1] = 16;  // and its row 2 the top
  // Camera (40, 16): screen (8, 16) is whole-map (48, 32) = cell (3, 2).
  rig.Put(0, 2, 4, Entry(257, 1));  // screen x 8, y 16: matches the scene there
  rig.Put(0, 3, 4, Entry(257, 0));  // screen x 16: the scene has colour 17 there, the tilemap colour 1
  rig.Update(s.get(), 40, 16);
  ASSERT_EQ(QvSceneRingActive(s.get(), nullptr), 1);
  int32_t col, row;
  ASSERT_EQ(QvSceneRingCell(s.get(), 0, 0, &col, &row, nullptr), 1);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(PixelOf(s.get(), 56, 32), Colour(1));  // drawn at camera + screen position
  EXPECT_EQ(PixelOf(s.get(), 48, 32), Colour(17));
}

TEST(SceneRingUpdate, ChangedCellsAtTheSameViewMoveTheMask) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  rig.Put(0, 0, 0, Entry(258, 0));  // stripes over the solid tile
  ASSERT_EQ(rig.Update(s.get()), 1);
  EXPECT_EQ(PixelOf(s.get(), 1, 0), Colour(0));  // the stripes' gap shows the backdrop, not the map
  rig.Put(0, 0, 0, Entry(257, 0));  // back to the scene's look
  rig.Put(0, 4, 0, Entry(258, 0));  // another cell differs
  ASSERT_EQ(rig.Update(s.get()), 1);
  EXPECT_EQ(QvSceneRingActive(s.get(), nullptr), 1);
  EXPECT_EQ(PixelOf(s.get(), 1, 0), Colour(1));   // the map shows again at the old cell
  EXPECT_EQ(PixelOf(s.get(), 33, 0), Colour(0));  // and the new cell is masked
  EXPECT_EQ(PixelOf(s.get(), 32, 0), Colour(2));
}

TEST(SceneRingUpdate, SwitchingOffEmptiesTheBlocks) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  rig.Put(0, 0, 0, Entry(258, 0));
  ASSERT_EQ(rig.Update(s.get()), 1);
  EXPECT_EQ(rig.Update(s.get(), 0, 0, 0), 1);
  EXPECT_EQ(QvSceneRingActive(s.get(), nullptr), 0);
  EXPECT_EQ(PixelOf(s.get(), 1, 0), Colour(1));
  EXPECT_EQ(rig.Update(s.get(), 0, 0, 0), 0);
  EXPECT_EQ(QvSceneRingUpdate(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 1, 0, -1, -1), 0);
}

TEST(SceneRingUpdate, MarginZeroKeepsWrapDoublingAndBelowZeroClearsIt) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  EXPECT_EQ(rig.Update(s.get(), 0, 0, 1, 1), 1);  // the picture doubles: a change
  EXPECT_EQ(s->wrapDoubling, 1);
  EXPECT_EQ(rig.Update(s.get(), 0, 0, 1, 0), 0);
  EXPECT_EQ(s->wrapDoubling, 1);
  EXPECT_EQ(rig.Update(s.get(), 0, 0, 1, -1), 1);
  EXPECT_EQ(s->wrapDoubling, 0);
}

TEST(SceneRingUpdate, MarginsAndExtentsFollowThePictureSize) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  rig.Put(0, 0, 0, Entry(258, 0));
  rig.Update(s.get(), 0, 0, 1, 0);  // 256 x 224: no margins
  EXPECT_EQ(s->ring[0].splitMargin, 0);
  EXPECT_EQ(s->ring[0].verticalMargin, 0);
  rig.Update(s.get(), 0, 0, 1, 20);  // doubled to 512 x 448: margins up to 16
  EXPECT_EQ(s->ring[0].splitMargin, 16);
  EXPECT_EQ(s->ring[0].verticalMargin, 16);
  EXPECT_EQ(s->ring[0].leftExtent, 16);
  EXPECT_EQ(s->ring[0].rightExtent, 16);
  rig.Update(s.get(), 0, 0, 1, 6, 4, 30);  // both extents given: each at most 16, the split their larger
  EXPECT_EQ(s->ring[0].leftExtent, 4);
  EXPECT_EQ(s->ring[0].rightExtent, 16);
  EXPECT_EQ(s->ring[0].splitMargin, 16);
  EXPECT_EQ(s->ring[0].verticalMargin, 6);
  rig.Update(s.get(), 0, 0, 1, 6, 4, -1);  // one extent missing: both take the margin
  EXPECT_EQ(s->ring[0].leftExtent, 6);
  EXPECT_EQ(s->ring[0].rightExtent, 6);
}

TEST(SceneRingUpdate, Bg3IsLeftOutWhileHiddenOrShifted) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 2, 1);
  QvTestScenePtr s(QvTestSceneMake(d));
  Rig rig;
  rig.Put(2, 0, 0, Entry(2, 1));  // BG3 character 2 where the scene has 1
  rig.Update(s.get());
  int32_t counts[3];
  QvSceneRingActive(s.get(), counts);
  EXPECT_EQ(counts[2], 1);
  int16_t shift = 1;
  QvSceneSetBg3LineShift(s.get(), &shift, 1, 0);
  EXPECT_EQ(rig.Update(s.get()), 1);
  QvSceneRingActive(s.get(), counts);
  EXPECT_EQ(counts[2], 0);
  QvSceneSetBg3LineShift(s.get(), nullptr, 0, 0);
  rig.Update(s.get());
  QvSceneSetLayerMask(s.get(), 4);
  rig.Update(s.get());
  QvSceneRingActive(s.get(), counts);
  EXPECT_EQ(counts[2], 0);
}

TEST(SceneRingUpdate, Bg2LineModeNeedsAPictureOfAtLeast256By224) {
  std::vector<int16_t> x(224, 0), y(224, 0);
  for (int narrow = 0; narrow < 2; narrow++) {
    QvTestSceneDesc d = QvTestSceneStandard();
    for (int i = 0; i < 3; i++) {
      d.width[i] = narrow ? 15 : 16;
      QvTestSceneFill(d, i, 511);
    }
    QvTestSceneFill(d, 1, 1);
    QvTestScenePtr s(QvTestSceneMake(d));
    QvSceneSetBg2Lines(s.get(), x.data(), y.data(), 1);
    Rig rig;
    rig.Put(1, 0, 0, Entry(257, 0));  // equal to the scene: recorded only line by line
    rig.Update(s.get());
    int32_t counts[3];
    QvSceneRingActive(s.get(), counts);
    EXPECT_EQ(s->ring[1].lineMode, narrow ? 0 : 1) << narrow;
    EXPECT_EQ(counts[1], narrow ? 0 : 1) << narrow;
  }
}

TEST(SceneRingDraw, LineModeDrawsEachScreenLineWithItsScroll) {
  QvTestScenePtr s = SolidL1(511);
  std::vector<int16_t> x(224, 0), y(224, 0);
  x[1] = 8;  // line 1 scrolled one cell to the left
  QvSceneSetBg2Lines(s.get(), x.data(), y.data(), 0);
  Rig rig;
  rig.Put(1, 1, 0, Entry(258, 0));  // stripes at tilemap column 1
  ASSERT_EQ(rig.Update(s.get()), 1);
  EXPECT_EQ(PixelOf(s.get(), 8, 0), Colour(2));
  EXPECT_EQ(PixelOf(s.get(), 0, 1), Colour(2));
  EXPECT_EQ(PixelOf(s.get(), 8, 1), Colour(0));
}

TEST(SceneRingUpdate, SecondScreenCellsComeFromTheWords1024Further) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  rig.scrolls[0] = 256;  // the second screen's column 32 is the screen's left edge
  rig.Put(0, 32, 0, Entry(258, 0));
  ASSERT_EQ(rig.vram[0x6000 + 1024], Entry(258, 0));
  EXPECT_EQ(rig.Update(s.get()), 1);
  int32_t col, row;
  ASSERT_EQ(QvSceneRingCell(s.get(), 0, 0, &col, &row, nullptr), 1);
  EXPECT_EQ(col, 32);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(PixelOf(s.get(), 0, 0), Colour(2));
  EXPECT_EQ(PixelOf(s.get(), 1, 0), Colour(0));
}

TEST(SceneRingUpdate, CellsAreComparedWithTheCachedLookOfAChangedCell) {
  QvTestScenePtr s = SolidL1();
  ASSERT_EQ(QvSceneCellCacheFill(s.get(), 0, 0, 0, 0, 0, nullptr, 63, 63), 4);
  s->map[0][0] = 3;  // the map now holds stripes; the console still shows the old tile
  Rig rig;
  rig.Put(0, 0, 0, Entry(257, 0));
  EXPECT_EQ(rig.Update(s.get()), 0);
  EXPECT_EQ(QvSceneRingActive(s.get(), nullptr), 0);
}

TEST(SceneRingUpdate, Bg2CellsAreComparedAtTheLayerOffset) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 1, 1, 0, 2);  // tile 1, palette 16 at L2 cell (1, 0)
  QvTestScenePtr s(QvTestSceneMake(d));
  QvSceneSetLayerOffsets(s.get(), 16, 0, 0, 0, 0);
  Rig rig;
  rig.Put(1, 0, 0, Entry(257, 1));  // screen x 0 is L2 x 16: the same tile there
  rig.Put(1, 0, 2, Entry(257, 1));  // screen y 16 is L2 cell (1, 1): empty in the map
  rig.Update(s.get());
  int32_t counts[3];
  QvSceneRingActive(s.get(), counts);
  EXPECT_EQ(counts[1], 1);
  int32_t col, row;
  ASSERT_EQ(QvSceneRingCell(s.get(), 1, 0, &col, &row, nullptr), 1);
  EXPECT_EQ(row, 2);
}

TEST(SceneRingUpdate, LineModeTakesFullCharactersAndOnlyTheFirstScreenOfAOneScreenMap) {
  QvTestScenePtr s = SolidL1(511);
  std::vector<int16_t> x(224, 0), y(224, 0);
  x[0] = 256;  // one screen: the line wraps at 256 and shows column 1 at x 8
  QvSceneSetBg2Lines(s.get(), x.data(), y.data(), 1);
  Rig rig;
  rig.Put(1, 1, 0, Entry(258, 0));
  rig.Put(1, 33, 0, Entry(258, 0));  // second screen: not part of a one-screen map
  rig.Char(5, 9, false);
  rig.Put(1, 2, 0, Entry(5, 0));     // a video-memory character with one word unwritten
  ASSERT_EQ(rig.Update(s.get()), 1);
  ASSERT_EQ(s->ring[1].lineMode, 1);
  int32_t counts[3];
  QvSceneRingActive(s.get(), counts);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(PixelOf(s.get(), 8, 0), Colour(2));
  EXPECT_EQ(PixelOf(s.get(), 8, 1), Colour(2));  // line 1 unscrolled: column 1 at x 8 too
  EXPECT_EQ(PixelOf(s.get(), 16, 0), Colour(0));
}

TEST(SceneRingDraw, RowsBelowTheSeenLinesAreNotDrawn) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  rig.scrolls[1] = 4;               // row 28 of the tilemap starts at screen line 220
  rig.Put(0, 0, 28, Entry(258, 0));  // stripes over the solid tile
  ASSERT_EQ(rig.Update(s.get()), 1);
  EXPECT_EQ(PixelOf(s.get(), 0, 220), Colour(2));
  EXPECT_EQ(PixelOf(s.get(), 1, 223), Colour(0));
  // Its lines 224-227 are below the screen; they never wrap to the top.
  EXPECT_EQ(PixelOf(s.get(), 0, 0), Colour(1));
  EXPECT_EQ(PixelOf(s.get(), 1, 3), Colour(1));
}

TEST(SceneRingUpdate, ANewCharacterPictureAloneIsAChange) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  rig.Char(5, 9);
  rig.Put(0, 0, 0, Entry(5, 0));
  ASSERT_EQ(rig.Update(s.get()), 1);
  EXPECT_EQ(rig.Update(s.get()), 0);
  rig.Char(5, 10);  // the same cell, the character redrawn
  EXPECT_EQ(rig.Update(s.get()), 1);
  EXPECT_EQ(PixelOf(s.get(), 3, 3), Colour(10));
}

TEST(SceneRingUpdate, ACameraAndOffsetsAtTheEndsOfTheIntRangeWrapAtThePicture) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, 1);
  QvTestSceneFill(d, 1, 1);
  QvTestScenePtr s(QvTestSceneMake(d));
  QvSceneSetLayerOffsets(s.get(), INT32_MAX, INT32_MIN, 0, 0, 0);
  Rig rig;
  rig.Put(0, 0, 0, Entry(258, 0));
  rig.Put(1, 0, 0, Entry(258, 0));
  const int32_t camera_x = INT32_MAX - 3, camera_y = INT32_MIN + 5;
  ASSERT_EQ(rig.Update(s.get(), camera_x, camera_y), 1);
  EXPECT_EQ(QvSceneRingActive(s.get(), nullptr), 2);
  // The screen's top-left lies at (camera mod 256, camera mod 224).
  const int32_t x0 = int32_t(int64_t(camera_x) % 256), y0 = int32_t((int64_t(camera_y) % 224 + 224) % 224);
  EXPECT_EQ(PixelOf(s.get(), x0, y0), Colour(2));
  EXPECT_EQ(PixelOf(s.get(), (x0 + 1) % 256, y0), Colour(0));
}

TEST(SceneCompose, RingMasksOfAnotherPictureSizeAreNotUsed) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  rig.Put(0, 0, 0, Entry(258, 0));
  ASSERT_EQ(rig.Update(s.get(), 0, 0, 1, 1), 1);  // masks for the doubled 512 x 448 picture
  ASSERT_EQ(s->ringMaskWidth, 512);
  EXPECT_EQ(PixelOf(s.get(), 1, 0), Colour(0));
  s->wrapDoubling = 0;  // a 256 x 224 composition: the ring layer sits out
  EXPECT_EQ(PixelOf(s.get(), 1, 0), Colour(1));
  EXPECT_EQ(PixelOf(s.get(), 0, 0), Colour(1));
}

TEST(SceneRingCellPos, VerticalMarginKeepsLinesBelowTheScreen) {
  QvSceneRingBlock b{};
  b.verticalMargin = 16;
  int32_t x, y;
  EXPECT_EQ(QvSceneRingCellPos(&b, 29 * 64, &x, &y), 1);  // row 29: y = 232, inside 224 + 16
  EXPECT_EQ(y, 232);
  EXPECT_EQ(QvSceneRingCellPos(&b, 30 * 64, &x, &y), 1);  // row 30: y = 240 is taken as -16, above the screen
  EXPECT_EQ(y, -16);
  EXPECT_EQ(QvSceneRingCellPos(&b, 29 * 64 + 63, &x, &y), 0);  // column 63: x = 504 -> -8, not seen
  EXPECT_EQ(x, -8);
}

TEST(SceneRingCellPos, AnyScrollAnIntHoldsWrapsAtTheTilemap) {
  QvSceneRingBlock b{};
  int32_t x, y;
  b.scrollX = INT32_MIN + 8;  // the same as 8 on a 512-wide tilemap
  b.scrollY = INT32_MAX;      // the same as -1 on a 256-tall one
  EXPECT_EQ(QvSceneRingCellPos(&b, 1, &x, &y), 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 1);
  b.tall = 1;
  EXPECT_EQ(QvSceneRingCellPos(&b, 1, &x, &y), 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 1);
}

TEST(SceneRingCellPos, TallLayersAndTheSplitMargin) {
  QvSceneRingBlock b{};
  int32_t x, y;
  b.tall = 1;
  b.scrollX = 8;  // column 0: 8 x 0 - 8 = -8
  EXPECT_EQ(QvSceneRingCellPos(&b, 0, &x, &y), 1);
  EXPECT_EQ(x, 248);
  b.tall = 0;
  b.scrollX = 0;
  b.splitMargin = 16;
  b.rightExtent = 16;
  EXPECT_EQ(QvSceneRingCellPos(&b, 0 * 64 + 270 / 8, &x, &y), 1);  // column 33: x = 264
  EXPECT_EQ(x, 264);
  b.scrollX = -6;  // column 33 at x = 270
  EXPECT_EQ(QvSceneRingCellPos(&b, 33, &x, &y), 1);
  EXPECT_EQ(x, 270);
  b.scrollX = -8;  // column 33 at x = 272: taken as -240
  EXPECT_EQ(QvSceneRingCellPos(&b, 33, &x, &y), 0);
  EXPECT_EQ(x, -240);
  b = QvSceneRingBlock{};
  EXPECT_EQ(QvSceneRingCellPos(&b, 28 * 64, &x, &y), 0);  // row 28: y = 224 -> -32
  EXPECT_EQ(y, -32);
  b.tall = 1;
  EXPECT_EQ(QvSceneRingCellPos(&b, 32, &x, &y), 0);  // second screen of a tall map lies 256 lower
  EXPECT_EQ(y, 256 - 512);
}

TEST(SceneRingTile, PriorityAndCharacterRules) {
  QvSceneRingBlock b{};
  std::vector<uint8_t> tiles(4 * 64, 1), present = {0, 1, 1, 1};
  EXPECT_NE(QvSceneRingTile(&b, Entry(2, 0), 1, tiles.data(), present.data(), 4, 0, nullptr), nullptr);
  EXPECT_EQ(QvSceneRingTile(&b, Entry(0, 0), 1, tiles.data(), present.data(), 4, 0, nullptr), nullptr);
  EXPECT_EQ(QvSceneRingTile(&b, Entry(2, 0, kQvTestHigh), 1, tiles.data(), present.data(), 4, 0, nullptr), nullptr);
  EXPECT_EQ(QvSceneRingTile(&b, Entry(4, 0), 1, tiles.data(), present.data(), 4, 0, nullptr), nullptr);
  EXPECT_EQ(QvSceneRingTile(&b, Entry(7, 0), 0, tiles.data(), present.data(), 4, 0, nullptr), nullptr);
  b.charCacheUsed = 1;
  EXPECT_EQ(QvSceneRingTile(&b, Entry(7, 0), 0, tiles.data(), present.data(), 4, 0, nullptr), b.charCache + 7 * 64);
  QvSceneQuad q;
  EXPECT_EQ(QvSceneRingTile(&b, Entry(259, 5, 3), 0, tiles.data(), present.data(), 4, 0, &q), tiles.data() + 3 * 64);
  EXPECT_EQ(q.palette, 80);
  EXPECT_EQ(q.hflip + q.vflip, 2);
  EXPECT_EQ(QvSceneEntryUnpack(Entry(3, 2), 1, &q), 1);
  EXPECT_EQ(q.palette, 8);
}

TEST(SceneRingTileDecode, ReadsFourPlanesFromTheCharacterWords) {
  std::vector<uint16_t> vram(0x8000, 0);
  std::vector<uint8_t> marks(0x1000, 1), cache(256 * 64), full(256);
  vram[0x1000 + 16 * 3] = 0x8001;      // row 0: plane 0 pixel 7, plane 1 pixel 0
  vram[0x1000 + 16 * 3 + 8] = 0x0180;  // row 0: plane 2 pixel 0, plane 3 pixel 7
  EXPECT_EQ(QvSceneRingTileDecode(vram.data(), marks.data(), cache.data(), full.data()), 1);
  EXPECT_EQ(cache[3 * 64 + 0], 2 | 4);
  EXPECT_EQ(cache[3 * 64 + 7], 1 | 8);
  EXPECT_EQ(full[3], 1);
  marks[16 * 3 + 4] = 0;
  EXPECT_EQ(QvSceneRingTileDecode(vram.data(), marks.data(), cache.data(), full.data()), 0);
  EXPECT_EQ(full[3], 0);
  EXPECT_EQ(QvSceneRingTileDecode(vram.data(), nullptr, cache.data(), full.data()), 0);
}

TEST(SceneRingCell, CountsSetCellsFromCellZero) {
  QvTestScenePtr s = SolidL1();
  Rig rig;
  rig.Put(0, 5, 1, Entry(258, 0));
  rig.Put(0, 2, 3, Entry(258, 0));
  rig.Update(s.get());
  int32_t col, row;
  uint16_t e;
  ASSERT_EQ(QvSceneRingCell(s.get(), 0, 0, &col, &row, &e), 1);
  EXPECT_EQ(col, 5);
  EXPECT_EQ(row, 1);
  ASSERT_EQ(QvSceneRingCell(s.get(), 0, 1, &col, &row, &e), 1);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(QvSceneRingCell(s.get(), 0, 2, &col, &row, &e), 0);
  EXPECT_EQ(QvSceneRingCell(s.get(), 3, 0, &col, &row, &e), 0);
}

}  // namespace
