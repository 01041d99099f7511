/*
 * Draws small hand-made sprite scenes through QvRenderOam or QvRenderSpriteBlit and checks chosen
 * pixels, pixel counts and the motion record. Entries go into the OAM bytes inside a WRAM image,
 * Draw reaches them through the field state, and the results land in the fixture's frame and
 * coverage buffers. Plot state, sprite planes, window bake and the video memory image are shared
 * between tests, so they are reset around a test and must be set up before the draw that depends
 * on them. A last test, outside the fixture, checks the environment switch.
 */
#include "render/sprite_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "field/field_state.h"
#include "field/wram.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/scene_builder.h"
#include "render/vram_image.h"
#include "render/window_bakes.h"
#include "support/oam_fixture.h"
#include "support/temp_files.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

// Channels are 5-bit here and 8-bit in the frame, so a full 31 is read back as 255.
constexpr uint16_t kColour1 = QvTestBgr(31, 0, 0);   // palette 0, colour 1
constexpr uint16_t kColour2 = QvTestBgr(0, 31, 0);   // palette 0, colour 2
constexpr uint16_t kColour3 = QvTestBgr(0, 0, 31);
constexpr uint16_t kColour4 = QvTestBgr(31, 31, 0);
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0}, kBlack{0, 0, 0};

class SpriteRenderer : public ::testing::Test {
 protected:
  // The state only borrows the WRAM that w owns, and oam points into that same image, so w must
  // outlive both.
  void SetUp() override {
    QvVramImageTestReset();
    QvSpriteRendererTestReset();
    QvWindowBakesTestReset();
    QvMotionTestReset();
    QvRenderPlotReset();
    w.reset(QvWramCreate());
    memset(w->bytes, 0, sizeof w->bytes);
    state = static_cast<QvFieldState*>(calloc(1, sizeof(QvFieldState)));
    state->wram = w.get();
    oam = QvTestOamOf(w.get());
    QvTestOamClear(oam);
    frame.assign(3 * kQvFramePixels, 0);
    coverage.assign(kQvFramePixels, 0);
    // Tile t is filled with colour t, so the tile number in an OAM entry tells which colour to
    // expect: 1 red, 2 green, 3 blue, 4 yellow.
    for (int t = 1; t <= 4; t++) QvTestSpriteTileSolid(0, t, uint8_t(t));
    QvTestSpriteColour(nullptr, 0, 1, kColour1);
    QvTestSpriteColour(nullptr, 0, 2, kColour2);
    QvTestSpriteColour(nullptr, 0, 3, kColour3);
    QvTestSpriteColour(nullptr, 0, 4, kColour4);
  }
  // The owner hooks are cleared because a test registers a struct on its own stack, which is gone
  // when the next test draws.
  void TearDown() override {
    free(state);
    QvRenderPlotReset();
    QvSpriteRendererTestReset();
    QvWindowBakesTestReset();
    QvRenderSpriteOwnerHooksSet(nullptr);
  }
  // Call before Draw and At: At computes its row stride from this same field.
  void Width(int32_t width) { QvRenderPlotState()->frameWidth = width; }
  // Returns the number of sprite pixels drawn, 64 for a fully visible small sprite. The x_offset
  // is added to the OAM x to give the frame column, 144 for the margin of a 544-column frame.
  int32_t Draw(int32_t x_offset = 0, const QvSpriteView* view = nullptr, int clip = 0, QvMotionRecord* m = nullptr) {
    return QvRenderOam(state, frame.data(), coverage.data(), x_offset, -1, clip, view, m);
  }
  Rgb At(int32_t x, int32_t y) const {
    size_t i = 3 * (size_t(y) * size_t(QvRenderPlotState()->frameWidth) + size_t(x));
    return {frame[i], frame[i + 1], frame[i + 2]};
  }
  std::unique_ptr<QvWram, WramFree> w;
  QvFieldState* state = nullptr;
  uint8_t* oam = nullptr;
  std::vector<uint8_t> frame, coverage;
};

// Small sprites 0-31 overlap across columns 0-224 of lines 9-16, sprite 32
// stands alone at column 240: it is the 33rd on those lines.
TEST_F(SpriteRenderer, TheThirtyThirdSpriteOnALineIsDropped) {
  for (int n = 0; n < 32; n++) QvTestOamPut(oam, n, {.x = 7 * n, .y = 9, .tile = 1});
  QvTestOamPut(oam, 32, {.x = 240, .y = 9, .tile = 2});
  Draw();
  EXPECT_EQ(At(217, 9), kRed);    // sprite 31
  EXPECT_EQ(At(240, 9), kBlack);  // sprite 32 lost the line
  EXPECT_EQ(At(240, 16), kBlack);
}

// Starting at index 1 leaves 31 sprites here and one at index 32, exactly 32 on the line, so the
// last one now shows down to its far corner (247, 16).
TEST_F(SpriteRenderer, ThirtyTwoSpritesOnALineAllShow) {
  for (int n = 1; n < 32; n++) QvTestOamPut(oam, n, {.x = 7 * n, .y = 9, .tile = 1});
  QvTestOamPut(oam, 32, {.x = 240, .y = 9, .tile = 2});
  Draw();
  EXPECT_EQ(At(240, 9), kGreen);
  EXPECT_EQ(At(247, 16), kGreen);
}

// Eighteen large sprites on one line are 36 slivers: walking the line's list
// from its end, sprites 17 ... 1 take the 34 and sprite 0 loses both.
TEST_F(SpriteRenderer, EighteenLargeSpritesLoseTheLowestIndexSlivers) {
  for (int n = 0; n < 18; n++)
    QvTestOamPut(oam, n, {.x = 14 * n, .y = 50, .tile = uint8_t(n == 0 ? 0x20 : 0x40), .large = true});
  const uint8_t green[4] = {2, 2, 2, 2}, red[4] = {1, 1, 1, 1};
  QvTestSpriteLargeTiles(0, 0x20, green);
  QvTestSpriteLargeTiles(0, 0x40, red);
  Draw();
  // Sprite 1 starts at column 14, so columns 0-13 belong to sprite 0 alone and stay black when it
  // loses its slivers.
  EXPECT_EQ(At(0, 50), kBlack);
  EXPECT_EQ(At(13, 65), kBlack);
  EXPECT_EQ(At(14, 50), kRed);
  // The mask has one bit for each 8-pixel half of a large sprite: 0 means both halves were
  // dropped, 3 means both were kept.
  EXPECT_EQ(QvRenderSliverMasks(0)[0], 0);
  EXPECT_EQ(QvRenderSliverMasks(1)[0], 3);
}

// 17 sprites of two slivers make exactly 34, the most a line can hold, so sprite 0 keeps both of
// its halves.
TEST_F(SpriteRenderer, SeventeenLargeSpritesKeepEverySliver) {
  for (int n = 0; n < 17; n++)
    QvTestOamPut(oam, n, {.x = 14 * n, .y = 50, .tile = uint8_t(n == 0 ? 0x20 : 0x40), .large = true});
  const uint8_t green[4] = {2, 2, 2, 2}, red[4] = {1, 1, 1, 1};
  QvTestSpriteLargeTiles(0, 0x20, green);
  QvTestSpriteLargeTiles(0, 0x40, red);
  Draw();
  EXPECT_EQ(At(0, 50), kGreen);
  EXPECT_EQ(At(13, 65), kGreen);
}

TEST_F(SpriteRenderer, SpritesInTheWideMarginsHaveNoLineLimit) {
  Width(544);
  // The last sprite starts at -144 + 7 * 17 = -25 and ends at -10, so the whole row lies left of
  // the 256-column view. It holds 36 slivers, yet sprite 0 still shows in frame columns 0-15, in
  // front of sprites 1 and 2.
  for (int n = 0; n < 18; n++)
    QvTestOamPut(oam, n, {.x = -144 + 7 * n, .y = 50, .tile = uint8_t(n == 0 ? 0x20 : 0x40), .large = true});
  const uint8_t green[4] = {2, 2, 2, 2}, red[4] = {1, 1, 1, 1};
  QvTestSpriteLargeTiles(0, 0x20, green);
  QvTestSpriteLargeTiles(0, 0x40, red);
  Draw(144);
  EXPECT_EQ(At(0, 50), kGreen);
  EXPECT_EQ(At(15, 65), kGreen);
  EXPECT_EQ(At(16, 50), kRed);
}

TEST_F(SpriteRenderer, NineBitXOf300LandsRightOfTheViewInAWideFrame) {
  const uint8_t red[4] = {1, 1, 1, 1};
  QvTestSpriteLargeTiles(0, 0x40, red);
  QvTestOamPut(oam, 0, {.x = 300, .y = 20, .tile = 0x40, .large = true});
  EXPECT_EQ(Draw(), 0);  // 256 columns: off the screen
  Width(544);
  // 300 + 144 puts the sprite in columns 444-459, and 16 by 16 pixels give the 256. The checks at
  // 443 and 460 pin both edges.
  EXPECT_EQ(Draw(144), 256);
  EXPECT_EQ(At(444, 20), kRed);
  EXPECT_EQ(At(459, 35), kRed);
  EXPECT_EQ(At(460, 20), kBlack);
  EXPECT_EQ(At(443, 20), kBlack);
}

// Sprite 5 covers columns 30-37 and sprite 6 covers 34-41. Column 34 is shared and shows the lower
// index; column 38 belongs to sprite 6 alone.
TEST_F(SpriteRenderer, LowerOamIndexIsInFront) {
  QvTestOamPut(oam, 5, {.x = 30, .y = 30, .tile = 2});
  QvTestOamPut(oam, 6, {.x = 34, .y = 30, .tile = 1});
  Draw();
  EXPECT_EQ(At(34, 30), kGreen);
  EXPECT_EQ(At(38, 30), kRed);
}

// The right neighbour of tile $0F is $00, not $10: the column wraps inside its row of 16. A flip
// of a large sprite swaps the four tiles as well as mirroring the pixels in them.
TEST_F(SpriteRenderer, LargeSpriteTilesWrapWithinTheRowAndFlip) {
  const uint8_t quads[4] = {1, 2, 3, 4};  // tiles $0F, $00, $1F, $10
  QvTestSpriteLargeTiles(0, 0x0F, quads);
  QvTestOamPut(oam, 0, {.x = 0, .y = 0, .tile = 0x0F, .large = true});
  QvTestOamPut(oam, 1, {.x = 40, .y = 0, .tile = 0x0F, .large = true, .hflip = true, .vflip = true});
  Draw();
  EXPECT_EQ(At(0, 1), kRed);
  EXPECT_EQ(At(8, 1), kGreen);
  EXPECT_EQ(At(0, 9), kBlue);
  EXPECT_EQ(At(15, 15), kYellow);
  EXPECT_EQ(At(40, 1), kYellow);  // both flips: bottom-right in the top-left
  EXPECT_EQ(At(55, 15), kRed);
}

TEST_F(SpriteRenderer, FlipsReverseThePixelsInsideATile) {
  uint8_t px[64];
  memset(px, 1, sizeof px);
  px[0] = 2;  // top-left pixel green
  QvTestSpriteTilePut(0, 5, px);
  QvTestOamPut(oam, 0, {.x = 0, .y = 99, .tile = 5});
  QvTestOamPut(oam, 1, {.x = 20, .y = 99, .tile = 5, .hflip = true});
  QvTestOamPut(oam, 2, {.x = 40, .y = 99, .tile = 5, .vflip = true});
  Draw();
  EXPECT_EQ(At(0, 99), kGreen);
  EXPECT_EQ(At(27, 99), kGreen);
  EXPECT_EQ(At(40, 106), kGreen);
  EXPECT_EQ(At(20, 99), kRed);
  EXPECT_EQ(At(0, 100), kRed);
}

TEST_F(SpriteRenderer, SecondNameTableAndPalettesFromTheUpperHalf) {
  QvTestSpriteTileSolid(1, 7, 9);
  QvTestSpriteColour(nullptr, 3, 9, QvTestBgr(10, 20, 30));
  QvTestOamPut(oam, 0, {.x = 100, .y = 99, .tile = 7, .palette = 3, .table1 = true});
  Draw();
  uint8_t expect[3];
  QvColourToRgb(QvTestBgr(10, 20, 30), expect);
  EXPECT_EQ(At(100, 100), (Rgb{expect[0], expect[1], expect[2]}));
  // Sprite palettes start at entry 128 and take 16 entries each, so colour 9 of palette 3 is 128 +
  // 48 + 9 = 185.
  EXPECT_EQ(QvCgramCopy()[128 + 48 + 9], QvTestBgr(10, 20, 30));
}

// A view of a 256 x 224 picture whose every pixel covers sprites of
// priority 0 and 1 (priority value 2).
struct View {
  // v points into these two vectors, so a copied View would still refer to the buffers of the
  // first one.
  std::vector<uint8_t> picture, priority;
  QvSpriteView v{};
  explicit View(uint8_t level) : picture(3 * 256 * 224), priority(256 * 224, level) {
    // The pattern keeps background pixels distinct from the sprite colours: pixel (12, 10) starts
    // at byte 7716, and 7716 % 251 = 186 gives 186, 187, 188.
    for (size_t i = 0; i < picture.size(); i++) picture[i] = uint8_t(i % 251);
    v = {picture.data(), 256, 224, 0, 0, 256, 224, priority.data()};
  }
  Rgb Pixel(int32_t x, int32_t y) const {
    size_t i = 3 * (size_t(y) * 256 + size_t(x));
    return {picture[i], picture[i + 1], picture[i + 2]};
  }
};

TEST_F(SpriteRenderer, PriorityOneBehindABackgroundOfTwoShowsTheBackground) {
  View view(2);
  QvTestOamPut(oam, 0, {.x = 10, .y = 9, .tile = 1, .priority = 1});
  QvTestOamPut(oam, 1, {.x = 30, .y = 9, .tile = 1, .priority = 2});
  // Coverage is set beforehand to show that a hidden sprite pixel clears it. The picture is
  // painted there too, and the pixel is not counted, so the 64 comes from the second sprite alone.
  coverage[10 * 256 + 12] = 1;
  EXPECT_EQ(Draw(0, &view.v), 64);
  EXPECT_EQ(At(12, 10), view.Pixel(12, 10));
  EXPECT_EQ(coverage[10 * 256 + 12], 0);
  EXPECT_EQ(At(30, 10), kRed);
}

TEST_F(SpriteRenderer, WithoutAPriorityPlaneLowSpritesAreBehind) {
  View view(0);
  // With a null plane the sprite's own priority decides: 0 gives way to the picture, 3 stays in
  // front.
  view.v.priority = nullptr;
  QvTestOamPut(oam, 0, {.x = 10, .y = 9, .tile = 1, .priority = 0});
  QvTestOamPut(oam, 1, {.x = 30, .y = 9, .tile = 1, .priority = 3});
  Draw(0, &view.v);
  EXPECT_EQ(At(10, 10), view.Pixel(10, 10));
  EXPECT_EQ(At(30, 10), kRed);
}

TEST_F(SpriteRenderer, PriorityThreeMarksCoverageAndTheMotionIdsBit7) {
  QvMotionRecord* m = QvMotionCurrent();
  QvRenderPlotState()->motion = m;
  QvTestOamPut(oam, 4, {.x = 10, .y = 9, .tile = 1, .priority = 3});
  QvTestOamPut(oam, 5, {.x = 30, .y = 9, .tile = 1, .priority = 2});
  Draw(0, nullptr, 0, m);
  ASSERT_EQ(m->objectCount, 2);
  EXPECT_EQ(m->objectIds[0], 65536 + 5);  // drawn from the last entry down
  EXPECT_EQ(m->objectIds[1], 65536 + 4);
  // Ids are 8 plus the position in objectIds: sprite 5 is drawn first and gets 8, sprite 4 gets 9.
  // Priority 3 adds 0x80, which makes 0x89, and the pixel list ends with it because sprite 4 is
  // drawn last.
  EXPECT_EQ(m->ids[10 * 256 + 10], 0x89);
  EXPECT_EQ(m->ids[10 * 256 + 30], 0x08);
  EXPECT_EQ(coverage[10 * 256 + 10], 1);
  EXPECT_EQ(coverage[10 * 256 + 30], 0);
  EXPECT_EQ(m->pixels[m->pixelCount - 1].id, 0x89);
}

// Names object 0 as the owner whatever it is asked, so the stencil flag of that one object decides
// whether sprites are clipped.
int OwnerIsObjectZero(void*, int32_t, int32_t* object) {
  *object = 0;
  return 1;
}

TEST_F(SpriteRenderer, WindowClipWithAKeptWindowPictureShowsNothing) {
  QvSpriteOwnerHooks hooks{nullptr, OwnerIsObjectZero};
  QvRenderSpriteOwnerHooksSet(&hooks);
  state->objectCount = 1;
  state->objects[0].stencil = 1;
  QvWindowBake* wb = QvWindowBakeGet();
  wb->bgOn = 1;
  wb->bgMode = 1;
  for (int i = 0; i < 256; i++) {
    wb->bgLeft[i] = 0;
    wb->bgRight[i] = 255;
  }
  // While a picture is kept in mode 1, the clipped sprite vanishes even though the spans cover the
  // full line.
  wb->bgPicture = static_cast<uint8_t*>(malloc(3));
  QvTestOamPut(oam, 0, {.x = 0, .y = 9, .tile = 1, .priority = 2});
  EXPECT_EQ(Draw(0, nullptr, 1), 0);
  QvRenderWindowPicturesRelease();
  for (int i = 0; i < 256; i++) {
    wb->bgLeft[i] = 3;
    wb->bgRight[i] = 5;
  }
  wb->bgMode = 3;
  // Both span ends are inside, so 3 to 5 is three columns, times eight lines.
  EXPECT_EQ(Draw(0, nullptr, 1), 24);  // columns 3-5 of eight lines
  EXPECT_EQ(At(2, 10), kBlack);
  EXPECT_EQ(At(3, 10), kRed);
  EXPECT_EQ(At(6, 10), kBlack);
}

TEST_F(SpriteRenderer, WindowClipNeedsAStencilledOwner) {
  QvWindowBake* wb = QvWindowBakeGet();
  wb->bgOn = 1;
  wb->bgMode = 3;  // spans all 0: only column 0 inside
  QvTestOamPut(oam, 0, {.x = 0, .y = 9, .tile = 1, .priority = 2});
  // A clip to column 0 would leave 8 pixels; 64 shows that the spans were not applied.
  EXPECT_EQ(Draw(0, nullptr, 1), 64);  // no owner: no clip
}

TEST_F(SpriteRenderer, ObjectOffLinesDropSpritePixels) {
  QvRenderObjectOffLines()[12] = 1;
  QvTestOamPut(oam, 0, {.x = 0, .y = 9, .tile = 1});
  EXPECT_EQ(Draw(), 56);
  EXPECT_EQ(At(0, 11), kRed);
  EXPECT_EQ(At(0, 12), kBlack);
}

TEST_F(SpriteRenderer, QueuedSpriteUploadsReachTheCopyButNotTheImage) {
  // Tile 3 (solid colour 3) sent from $7F:2000 into tile 6's words.
  const uint16_t* words = QvVramImageGet()->words;
  for (int i = 0; i < 16; i++) {
    // Tile 3 starts at word 3 * 16 = 48, and words are stored low byte first. Bank $7F begins at
    // 0x10000 in the image, hence 0x12000.
    w->bytes[0x12000 + 2 * i] = uint8_t(words[48 + i]);
    w->bytes[0x12000 + 2 * i + 1] = uint8_t(words[48 + i] >> 8);
  }
  // Queues one transfer: source offset in $0940, destination word 96 in $0950, and in $0980 a
  // length of 32 bytes, the 16 words of one tile.
  QvWramWrite8(w.get(), 0x7E09A0, 1);
  QvWramWrite16(w.get(), 0x7E0940, 0x2000);
  QvWramWrite16(w.get(), 0x7E0950, 6 * 16);
  QvWramWrite16(w.get(), 0x7E0980, 32);
  QvWramWrite16(w.get(), 0x7E0990, 1);  // a length of 1 sends nothing
  QvWramWrite16(w.get(), 0x7E0970, 0);
  QvTestOamPut(oam, 0, {.x = 0, .y = 9, .tile = 6});
  Draw();
  EXPECT_EQ(At(0, 10), kBlue);
  EXPECT_EQ(QvVramImageGet()->words[6 * 16], 0);
}

TEST_F(SpriteRenderer, BlitPriorityMapPicksTheSecondPriority) {
  View view(2);
  uint8_t canvas[16 * kQvSpriteCanvasStride] = {};
  uint8_t map[16 * kQvSpriteCanvasStride] = {};
  canvas[0] = canvas[1] = 1;
  map[1] = 1;
  const uint8_t palette[48] = {0, 0, 0, 255, 0, 0};
  // Box corners are inclusive, so this is two pixels on one line. Map value 0 takes priority 0,
  // behind the view's 2; map value 1 takes the second priority, 2, and is the one pixel counted.
  QvSpriteBox box{0, 0, 1, 0};
  EXPECT_EQ(QvRenderSpriteBlit(frame.data(), canvas, &box, palette, map, 0, 2, 50, 60, nullptr, 0, nullptr,
                               &view.v),
            1);
  EXPECT_EQ(At(50, 60), view.Pixel(50, 60));
  EXPECT_EQ(At(51, 60), kRed);
}

TEST_F(SpriteRenderer, BlitMixesASpriteBehindATranslucentLayer) {
  QvSpritePlanes* sp = QvRenderSpritePlanes();
  ASSERT_NE(sp, nullptr);
  // Zero in both planes lets the sprite win everywhere except at the one pixel raised to 4 below.
  memset(sp->mainPriority, 0, kQvFramePixels);
  memset(sp->subPriority, 0, kQvFramePixels);
  sp->on = 1;
  sp->width = 256;
  sp->subtract = 0;
  sp->half = 0;
  size_t at = 60 * 256 + 50;
  sp->mainPriority[at] = 4;
  sp->colour[3 * at] = 80;
  sp->colour[3 * at + 1] = 0;
  sp->colour[3 * at + 2] = 255;
  QvRenderPlotState()->planes = sp;
  uint8_t canvas[16 * kQvSpriteCanvasStride] = {};
  canvas[0] = canvas[1] = 1;
  const uint8_t palette[48] = {0, 0, 0, 80, 80, 80};
  QvSpriteBox box{0, 0, 1, 0};
  QvRenderSpriteBlit(frame.data(), canvas, &box, palette, nullptr, 2, 2, 50, 60, nullptr, 0, nullptr, nullptr);
  // The sum is made in 5 bits: 80 becomes 10 and 255 becomes 31. The results 20, 10 and 31 widen
  // to 165, 82 and 255.
  EXPECT_EQ(At(50, 60), (Rgb{165, 82, 255}));  // 10 + 10, 0 + 10, 31 + 10 clamped
  EXPECT_EQ(sp->blended[at], 1);
  EXPECT_EQ(At(51, 60), (Rgb{80, 80, 80}));
  // The planes are shared, so the test switches them off itself.
  sp->on = 0;
}

TEST(RenderOamEnabled, OnlyAValueBeginningWithZeroTurnsItOff) {
  for (auto [value, expect] : std::vector<std::pair<const char*, int>>{{"0", 0}, {"0x", 0}, {"1", 1}, {nullptr, 1}}) {
    // Reset before each value, so that an answer kept from the previous one cannot stand in for
    // it.
    QvSpriteRendererTestReset();
    QvTestEnv env("QV_OAMRENDER", value);
    EXPECT_EQ(QvRenderOamEnabled(), expect) << (value ? value : "unset");
  }
  QvSpriteRendererTestReset();
}

}  // namespace
