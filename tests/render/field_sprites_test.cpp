/*
 * Checks how field objects become pixels in two steps. QvFieldStencilDraw walks the objects and
 * fills the run's draw list with an object number, sort key, layer and stencil flag for each
 * entry, and QvFieldSpritesDraw then turns that list into frame pixels, so the listing has to come
 * first unless a test writes the list by hand. Ordinary entries paint their sheet pixels, while
 * stencil entries put the location picture back and record motion ids. The tests share the run,
 * field state, work RAM, frame and coverage buffers of the fixture, whose untouched frame bytes
 * are 1.
 */
#include "render/field_sprites.h"

#include <gtest/gtest.h>

#include <climits>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "data/asset_container.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/sprite_renderer.h"
#include "render/vram_image.h"
#include "render/window_bakes.h"
#include "run/run_record.h"
#include "support/container_writer.h"
#include "support/sheet_objects.h"
#include "support/synthetic_sheet.h"
#include "support/temp_files.h"

namespace {

using Rgb = QvTestSheetObjects::Rgb;
// All three differ from the untouched frame colour (1, 1, 1), so a test can tell a drawn pixel
// from one left alone.
const Rgb kC1{200, 10, 10}, kC2{10, 200, 10}, kC3{10, 10, 200};
constexpr int32_t kSprite = 3;      // mode 0 sheet
constexpr int32_t kSpriteMode3 = 4;  // mode 3 sheet

// Sheet frame 0: one tile "123" over "1" in group 0 at (-8, -16), so drawn
// at foot (x, y) its pixels land at (x - 8 .. x - 6, y - 15) and (x - 8, y - 14).
std::vector<uint8_t> Sheet(int32_t mode) {
  QvTestSheetBuilder b(mode);
  b.Colour(1, kC1[0], kC1[1], kC1[2]).Colour(2, kC2[0], kC2[1], kC2[2]).Colour(3, kC3[0], kC3[1], kC3[2]);
  // The digits are palette indices. Positions with no digit are transparent, so the whole frame
  // draws exactly four pixels, the number the draw calls return.
  int32_t t = b.Tile({"123", "1"});
  int32_t f = b.Frame();
  b.Cell(f, 0, t).Group(f, 0, -8, -16);
  return b.Bytes();
}

class FieldSprites : public ::testing::Test, public QvTestSheetObjects {
 protected:
  void SetUp() override {
    QvTestContainer c;
    QvTestContainerAdd(c, kQvAssetSpriteSheet, kSprite, Sheet(0));
    QvTestContainerAdd(c, kQvAssetSpriteSheet, kSpriteMode3, Sheet(3));
    ASSERT_TRUE(Open(c));
  }
  // Draws frame 0 of the mode 0 sheet with its foot at (x, y) and returns the number of pixels
  // drawn. A cFirst of -1 asks for no cycling; otherwise cLenM1 is one less than the number of
  // colours that turn, so 1 and 2 mean colours 1 to 3. The overrides replace oCount colours
  // starting at oFirst.
  int32_t Draw(int32_t x, int32_t y, int32_t cFirst, int32_t cLenM1, int32_t cStep, int32_t oFirst, int32_t oCount,
               const uint16_t* overrides, const uint16_t* slot) {
    return QvFieldSpriteDraw(&assets, frame.data(), run->drawCanvas, run->drawPalette, kSprite, 0, x, y, nullptr, 2,
                             2, cFirst, cLenM1, cStep, oFirst, oCount, overrides, 0, nullptr, slot, nullptr);
  }
};

// Bit 2 is tested first and wins over bit 3: 0x0C has both and gives layer 0, as 0x04 does. With
// neither bit set the layer is 1, whatever the other bits hold, as 0xF3 shows.
TEST(FieldPrioLayer, BitTwoThenBitThree) {
  struct Case {
    int32_t prio, layer;
  } cases[] = {{0x00, 1}, {0x04, 0}, {0x0C, 0}, {0x08, 2}, {0xF3, 1}, {0x30, 1}};
  for (const Case& c : cases) EXPECT_EQ(QvFieldPrioLayer(c.prio), c.layer) << c.prio;
}

TEST_F(FieldSprites, SheetFrameDrawsItsPixelsWithTheSheetPalette) {
  // The foot (50, 60) puts the tile's top left pixel at (50 - 8, 60 - 15) = (42, 45).
  EXPECT_EQ(Draw(50, 60, -1, 0, 0, 0, 0, nullptr, nullptr), 4);
  EXPECT_EQ(At(42, 45), kC1);
  EXPECT_EQ(At(43, 45), kC2);
  EXPECT_EQ(At(44, 45), kC3);
  EXPECT_EQ(At(42, 46), kC1);
  // This position is inside the tile but has no digit, so the background must show through; the
  // next two lie just right and left of the top row.
  EXPECT_EQ(At(43, 46), (Rgb{1, 1, 1}));
  EXPECT_EQ(At(45, 45), (Rgb{1, 1, 1}));
  EXPECT_EQ(At(41, 45), (Rgb{1, 1, 1}));
}

TEST_F(FieldSprites, OverrideThenCycleTurnTheSheetPalette) {
  // Fifteen-bit colour with blue in the top five bits: 0x7C00 is 31 << 10, and a full 31 widens to
  // 255.
  const uint16_t blue = 0x7C00;
  // Colour 2 becomes blue, then colours 1-3 turn by one: 1 <- 2, 2 <- 3, 3 <- 1.
  EXPECT_EQ(Draw(50, 60, 1, 2, 1, 2, 1, &blue, nullptr), 4);
  // The order matters: after the override the palette is kC1, blue, kC3, and the turn makes it
  // blue, kC3, kC1. Cycling first would put the blue on a different pixel.
  EXPECT_EQ(At(42, 45), (Rgb{0, 0, 255}));
  EXPECT_EQ(At(43, 45), kC3);
  EXPECT_EQ(At(44, 45), kC1);
  EXPECT_EQ(At(42, 46), (Rgb{0, 0, 255}));
}

TEST_F(FieldSprites, CycleOutsideTheSixteenColoursIsLeftOut) {
  // 14 + 3 > 16; the others would overflow a sum (values a loaded state can
  // hold), which the sanitizer builds report.
  const int32_t cases[][2] = {{14, 2}, {INT32_MAX - 1, 1}, {1, INT32_MAX}, {INT32_MAX, INT32_MAX}};
  // The frame is not cleared between cases, but each draw covers the same four pixels, so a case
  // that did cycle would show its own colours. Leaving out the cycle must not leave out the
  // sprite, hence the count of 4.
  for (const auto& c : cases) {
    EXPECT_EQ(Draw(50, 60, c[0], c[1], 1, 0, 0, nullptr, nullptr), 4) << c[0] << " " << c[1];
    EXPECT_EQ(At(42, 45), kC1);
    EXPECT_EQ(At(43, 45), kC2);
  }
}

TEST_F(FieldSprites, SlotPaletteTakesEveryColourAndSkipsOverridesAndCycling) {
  // Indexed by the sheet's colour number: the pixels of colour 1 take slot[1], which is full red
  // in the low five bits, then come green and blue.
  uint16_t slot[16] = {0, 0x001F, 0x03E0, 0x7C00, 0x1084};
  const uint16_t over[3] = {0x1111, 0x2222, 0x3333};
  // The overrides and the cycle both cover colours 1 to 3 here, so if either were applied the
  // three pure colours below would change or move.
  EXPECT_EQ(Draw(50, 60, 1, 2, 1, 1, 3, over, slot), 4);
  EXPECT_EQ(At(42, 45), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(43, 45), (Rgb{0, 255, 0}));
  EXPECT_EQ(At(44, 45), (Rgb{0, 0, 255}));
}

TEST_F(FieldSprites, NothingForANegativeSpriteAMissingSheetOrWhileBlocked) {
  EXPECT_EQ(QvFieldSpriteDraw(&assets, frame.data(), run->drawCanvas, run->drawPalette, -1, 0, 50, 60, nullptr, 2,
                              2, -1, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(QvFieldSpriteDraw(&assets, frame.data(), run->drawCanvas, run->drawPalette, 9, 0, 50, 60, nullptr, 2, 2,
                              -1, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr),
            0);
  // The sheet exists but holds only frame 0, so asking for frame 5 draws nothing.
  EXPECT_EQ(QvFieldSpriteDraw(&assets, frame.data(), run->drawCanvas, run->drawPalette, kSprite, 5, 50, 60, nullptr,
                              2, 2, -1, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr),
            0);
  // The block stays set from one call to the next, so it is taken back before the test ends.
  QvFieldSheetDrawBlock(1);
  EXPECT_EQ(Draw(50, 60, -1, 0, 0, 0, 0, nullptr, nullptr), 0);
  QvFieldSheetDrawBlock(0);
  // The frame has not been cleared since the start, so this one check covers all the refused draws
  // above.
  EXPECT_EQ(At(42, 45), (Rgb{1, 1, 1}));
}

// An object becomes a stencil entry only when both priority halves are below 0x20 and its sheet is
// not mode 3. One half at 0x20 or more is enough to make it ordinary.
TEST_F(FieldSprites, LowPriorityHalvesMakeStencilEntries) {
  Object(0, kSprite, 50, 60, 0x10, 0x10, 0x08);  // both halves below $20: stencil
  Object(1, kSprite, 70, 61, 0x10, 0x20, 0x04);  // top half $20: ordinary
  Object(2, kSprite, 90, 62, 0x30, 0x00);        // bottom half $30: ordinary
  Object(3, kSpriteMode3, 20, 63, 0x00, 0x00);   // mode 3 sheet: ordinary
  Object(4, kSprite, 30, 64, 0x00, 0x00);
  run->objFrame[4] = -1;  // no frame: not listed
  QvFieldStencilDraw(run.get());
  ASSERT_EQ(run->drawCount, 4);
  EXPECT_EQ(run->stencilCount, 1);
  struct Expect {
    // The key is the foot y. The layer follows the bit rule applied to the last argument of
    // Object: 0x08 gives 2 and 0x04 gives 0.
    int32_t object, key, layer, stencil;
  } expect[] = {{0, 60, 2, 1}, {1, 61, 0, 0}, {2, 62, 1, 0}, {3, 63, 1, 0}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(run->drawList[i].object, expect[i].object);
    EXPECT_EQ(run->drawList[i].sortKey, expect[i].key);
    EXPECT_EQ(run->drawList[i].layer, expect[i].layer);
    EXPECT_EQ(run->drawList[i].stencil, expect[i].stencil) << i;
  }
}

TEST_F(FieldSprites, StencilListingSkipsTheLeadTheHiddenAndTheInvisible) {
  QvTestEnv hide("QV_HIDEOBJ", "2");
  QvTestEnv dbg("QV_STENDBG", "1");
  // Comes after both variables are set, so nothing kept from an earlier test stands in for them.
  QvFieldSpritesTestReset();
  QvTestNotes notes;
  for (int n = 0; n < 5; n++) Object(n, kSprite, 10 + n, 20 + n, 0, 0, 0);
  run->leadObject = 1;
  QvWramWrite8(w, 0x7E0F06, 0);  // object 3 not shown
  s->objects[4].removed = 1;
  QvFieldStencilDraw(run.get());
  // Four of the five objects drop out, each for a different reason: 1 is the lead, 2 is named by
  // QV_HIDEOBJ, 3 is not shown and 4 is removed.
  ASSERT_EQ(run->drawCount, 1);
  EXPECT_EQ(run->drawList[0].object, 0);
  EXPECT_EQ(notes.Count("[sten] obj0 spr=3 at(10,20) prio=00 layer=1\n"), 1);
  // Out of objects of the state: the count of the run is clamped to it.
  run->drawObjects = 64;
  s->objectCount = 1;
  QvFieldStencilDraw(run.get());
  // Still 1 and not 2: each call builds the list afresh instead of adding to the previous one.
  EXPECT_EQ(run->drawCount, 1);
}

TEST_F(FieldSprites, NoObjectsWithNoNpc) {
  QvTestEnv off("QV_NONPC", "1");
  QvFieldSpritesTestReset();
  Object(0, kSprite, 50, 60, 0, 0);
  // A stale count, so that the 0 below shows the call resets the list even when it lists no
  // objects.
  run->drawCount = 7;
  QvFieldStencilDraw(run.get());
  EXPECT_EQ(run->drawCount, 0);
}

// Ties in layer and sort key must keep the list's order, since the later entry covers the earlier
// one. Both objects share a foot, so the pixel colour tells which was drawn last.
TEST_F(FieldSprites, SameLayerAndFootYDrawInListOrder) {
  Object(0, kSprite, 50, 60, 0x20, 0x20);
  Object(1, kSprite, 50, 60, 0x20, 0x20);
  s->palColours[1] = QvFieldPalColours{1, 1, {0x03E0}};  // object 1's colour 1 is green
  s->objectCount = 2;
  run->drawObjects = 2;
  QvFieldStencilDraw(run.get());
  ASSERT_EQ(run->drawCount, 2);
  EXPECT_EQ(run->drawList[0].sortKey, run->drawList[1].sortKey);
  QvFieldSpritesDraw(run.get());
  EXPECT_EQ(At(42, 45), (Rgb{0, 255, 0}));  // object 1, later in the list, on top
  std::swap(run->drawList[0], run->drawList[1]);
  // Draws over the same frame without clearing it: object 0 is now last, and its kC1 has to cover
  // the green.
  QvFieldSpritesDraw(run.get());
  EXPECT_EQ(At(42, 45), kC1);
  EXPECT_EQ(run->stencilEntryPixels, 0);
}

TEST_F(FieldSprites, DrawingOffDrawsNothing) {
  Object(0, kSprite, 50, 60, 0x20, 0x20);
  QvFieldStencilDraw(run.get());
  // Set after the listing, so an entry is waiting and only the drawing step can be what holds it
  // back.
  run->drawOff = 1;
  QvFieldSpritesDraw(run.get());
  EXPECT_EQ(At(42, 45), (Rgb{1, 1, 1}));
}

TEST_F(FieldSprites, StencilEntryRestoresTheBackgroundAndWritesTheMotionIds) {
  // A 64 x 64 location picture whose pixel (x, y) is (x, y, 77).
  std::vector<uint8_t> picture(3 * 64 * 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      // Each picture pixel carries its own coordinates, so a restored frame pixel shows exactly
      // where in the picture it was read.
      uint8_t* p = &picture[3 * (y * 64 + x)];
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 77;
    }
  QvFieldScene fs{};
  fs.picture = picture.data();
  fs.pictureWidth = fs.pictureHeight = 64;
  fs.state = s;
  run->drawScene = &fs;
  QvMotionRecord* m = QvMotionCurrent();
  run->drawMotion = m;
  run->drawCameraX = 10;
  run->drawCameraY = 20;
  Object(0, kSprite, 50, 60, 0x10, 0x00);
  s->objectCount = 1;
  QvFieldStencilDraw(run.get());
  ASSERT_EQ(run->drawCount, 1);
  ASSERT_EQ(run->drawList[0].stencil, 1);
  QvFieldSpritesDraw(run.get());
  // Canvas (120 + c, 112 + r) -> frame (50 + 120 + c - 10 - 128, 60 + 112 + r - 20 - 128 + 1) = (32 + c, 25 + r),
  // background ((10 + 32 + c) mod 64, (20 + 25 + r) mod 64).
  struct Px {
    int32_t c, r;
  } drawn[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}};
  // For the first pixel the frame position is (32, 25); adding the camera (10, 20) gives picture
  // pixel (42, 45). Its coverage drops from 1 to 0. Coverage rows are 256 wide here, while the id
  // rows use the record's own width.
  for (const Px& p : drawn) {
    int32_t fx = 32 + p.c, fy = 25 + p.r;
    EXPECT_EQ(At(fx, fy), (Rgb{uint8_t(42 + p.c), uint8_t(45 + p.r), 77})) << p.c << "," << p.r;
    EXPECT_EQ(coverage[size_t(fy) * 256 + size_t(fx)], 0);
    EXPECT_EQ(m->ids[size_t(fy) * size_t(m->width) + size_t(fx)], 8);
  }
  // Column 1 of row 1 is a transparent sheet pixel, so it is neither restored nor taken out of the
  // coverage.
  EXPECT_EQ(At(33, 26), (Rgb{1, 1, 1}));
  EXPECT_EQ(coverage[26 * 256 + 33], 1);
  EXPECT_EQ(run->stencilDrawn, 4);
  EXPECT_EQ(run->stencilHidden, 0);
  ASSERT_EQ(m->objectCount, 1);
  // Object 0 holds slot 0 of the record. Pixel ids count up from the first object id, so slot 0 is
  // written as 8.
  EXPECT_EQ(m->objectIds[0], 0);
  ASSERT_EQ(m->pixelCount, 4);
  EXPECT_EQ(m->pixels[0].x, 32);
  EXPECT_EQ(m->pixels[0].y, 25);
  EXPECT_EQ(m->pixels[0].id, 8);
  // Outside occlusion mode the object itself is not drawn.
  EXPECT_EQ(run->stencilEntryPixels, 0);
}

// The entry is still listed as a stencil; the switch acts when the list is drawn, so the frame,
// the record and the counter all stay as they were.
TEST_F(FieldSprites, StencilPixelsOffRegisterNothing) {
  QvMotionRecord* m = QvMotionCurrent();
  run->drawMotion = m;
  run->stencilPixelsOff = 1;
  Object(0, kSprite, 50, 60, 0x10, 0x00);
  QvFieldStencilDraw(run.get());
  QvFieldSpritesDraw(run.get());
  EXPECT_EQ(m->pixelCount, 0);
  EXPECT_EQ(run->stencilDrawn, 0);
  EXPECT_EQ(At(42, 46), (Rgb{1, 1, 1}));
}

TEST_F(FieldSprites, EntriesNamingNoObjectAreLeftOut) {
  // The list is written by hand because the listing step would not produce such entries. The draw
  // must check the object number before using it, for ordinary and stencil entries alike.
  run->drawCount = 3;
  run->drawList[0] = QvRunDrawEntry{-7, 0, 1, 0};
  run->drawList[1] = QvRunDrawEntry{64, 0, 1, 1};
  run->drawList[2] = QvRunDrawEntry{5, 0, 1, 0};
  QvFieldSpritesDraw(run.get());
  // Counts bytes, not pixels: every byte of the frame must still hold its starting 1.
  EXPECT_EQ(std::count(frame.begin(), frame.end(), 1), ptrdiff_t(frame.size()));
}


TEST_F(FieldSprites, StencilPixelsBelowTheRecordsLinesWriteNoMotionIds) {
  // A wide frame taller than the record's 224 lines: pixels on lines 224 and
  // later are restored but their ids have no row to go to.
  constexpr int32_t kW = 544, kH = 240;
  std::vector<uint8_t> tall(3 * kW * kH, 1), tallCoverage(kW * kH, 1);
  // The run borrows these local buffers, so its width, height and coverage have to change together
  // with the frame pointer.
  run->drawFrame = tall.data();
  run->drawFrameWidth = kW;
  run->drawFrameHeight = kH;
  run->drawCoverage = tallCoverage.data();
  QvMotionRecord* m = QvMotionCurrent();
  QvMotionBegin(m, kW);
  run->drawMotion = m;
  // Canvas row 112 lands on frame line 245 + 112 - 128 + 1 - 0 = 230.
  Object(0, kSprite, 50, 245, 0x10, 0x00);
  s->objectCount = 1;
  QvFieldStencilDraw(run.get());
  ASSERT_EQ(run->drawCount, 1);
  QvFieldSpritesDraw(run.get());
  // All four pixels are still restored and counted; only the ids are left out.
  EXPECT_EQ(run->stencilDrawn, 4);
  EXPECT_EQ(tallCoverage[size_t(230) * kW + 42], 0);
  // The record has 544 x 224 = 121856 places, while frame pixel (42, 230) would be index 230 * 544
  // + 42 = 125162, past its last line. No kind inside the record may change either.
  EXPECT_EQ(std::count(m->kinds, m->kinds + kW * kQvMotionLines, 0), ptrdiff_t(kW) * kQvMotionLines);
}

}  // namespace
