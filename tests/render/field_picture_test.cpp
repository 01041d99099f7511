#include "render/field_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <string>
#include <cstring>
#include <vector>

#include "field/field_state.h"
#include "field/run_ahead.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/frame_hooks.h"
#include "render/motion_record.h"
#include "render/scene.h"
#include "render/sprite_renderer.h"
#include "render/vram_image.h"
#include "support/field_frame.h"
#include "support/oam_fixture.h"
#include "support/ppm.h"
#include "support/temp_files.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

Rgb Standard(int i) {
  std::array<uint8_t, 3> c = QvTestStandardColour(i);
  return {c[0], c[1], c[2]};
}

constexpr Rgb kBlack{0, 0, 0};
constexpr uint16_t kSpriteRed = QvTestBgr(31, 0, 0);

class FieldPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ff = QvTestFieldFrameOpen(QvTestFieldFrameLocation());
    ASSERT_TRUE(ff);
    ASSERT_EQ(ff->world->loaded, 1);
    w = ff->Wram();
    oam = QvTestOamOf(w);
    QvTestSpriteTileSolid(0, 1, 1);
    QvTestSpriteColour(w, 0, 1, kSpriteRed);
  }
  void TearDown() override {
    ff.reset();
    QvTestRenderReset();
  }
  Rgb Pixel(int32_t x, int32_t y) const {
    uint8_t c[3];
    QvTestFieldFramePixel(*ff, x, y, c);
    return {c[0], c[1], c[2]};
  }
  int Compose() { return QvTestFieldFrameCompose(*ff); }
  QvFieldPictureFrame Inputs() const { return QvTestFieldFrameInputs(*ff); }
  std::unique_ptr<QvTestFieldFrame> ff;
  QvWram* w = nullptr;
  uint8_t* oam = nullptr;
};

// The camera sits at the map's corner and shows scroll line + 1 on line 0.
TEST_F(FieldPicture, ComposesTheLoadedLocationFromTheCamera) {
  ASSERT_EQ(Compose(), 1);
  EXPECT_EQ(ff->headless.frames, 1u);
  EXPECT_EQ(ff->headless.last_width, 256);
  EXPECT_EQ(ff->picture.cameraY, 1);
  EXPECT_EQ(Pixel(0, 0), Standard(1));     // BG1 on cell rows 0-1 (world lines 0-31)
  EXPECT_EQ(Pixel(255, 30), Standard(1));
  EXPECT_EQ(Pixel(0, 31), Standard(17));   // BG2 below
  EXPECT_EQ(Pixel(64, 79), Standard(51));  // the checker front tile at world (64, 80)
  EXPECT_EQ(Pixel(65, 79), Standard(52));
  EXPECT_EQ(Pixel(128, 127), Standard(70));  // the border of the tile at cell (8, 8)
  EXPECT_EQ(Pixel(130, 130), Standard(17));  // inside the border: BG2
}

TEST_F(FieldPicture, MotionIdsNameTheLayerOfEachPixel) {
  Compose();
  const QvMotionRecord* m = QvMotionCurrent();
  EXPECT_EQ(m->width, 256);
  EXPECT_EQ(m->ids[0], 2);              // BG1
  EXPECT_EQ(m->ids[40 * 256], 5);       // BG2
  EXPECT_EQ(m->ids[79 * 256 + 64], 3);  // a front tile of BG1
  EXPECT_EQ(m->valid, 1u);
  EXPECT_EQ(ff->headless.last_motion_valid, 1);
}

TEST_F(FieldPicture, ANarrowRunNeverTouchesTheWideCanvas) {
  memset(ff->picture.wideCanvas, 0xAB, 544 * 224 * 3);
  Compose();
  EXPECT_EQ(ff->picture.margin, 0);
  EXPECT_EQ(ff->picture.width, 256);
  for (size_t i = 0; i < 544 * 224 * 3; i += 997) ASSERT_EQ(ff->picture.wideCanvas[i], 0xAB) << i;
}

TEST_F(FieldPicture, BottomLinesAreBlackUnlessTheGameKeepsThem) {
  Compose();
  EXPECT_EQ(Pixel(10, 210), Standard(17));
  for (int y = 211; y < 224; y++) EXPECT_EQ(Pixel(10, y), kBlack) << y;
  EXPECT_EQ(QvMotionCurrent()->ids[215 * 256 + 10], 0);
  QvWramWrite8(w, 0x7E010F, 0x80);
  Compose();
  EXPECT_EQ(Pixel(10, 211), Standard(17));
  EXPECT_EQ(Pixel(10, 222), Standard(17));
  EXPECT_EQ(Pixel(10, 223), Standard(1));  // world line 224 wraps to the map's first
  EXPECT_EQ(ff->picture.blankBottom, 0);
}

TEST_F(FieldPicture, FillBottomLinesMovesTheViewUpToTheBottomBound) {
  QvHostInteractiveSet(1);
  QvOptionsGet()->fill_bottom_lines = 1;
  ff->world->record.boundsTop = 0;
  ff->world->record.boundsBottom = 224;  // 223 lines below the camera
  QvTestOamPut(oam, 0, {.x = 0, .y = 99, .tile = 1, .priority = 2});
  QvFieldPictureFrame f = Inputs();
  f.interactive = 1;
  QvTestFieldFrameCompose(*ff, f);
  EXPECT_EQ(ff->picture.bottomShift, 1);
  EXPECT_EQ(ff->picture.cameraY, 0);
  EXPECT_EQ(Pixel(0, 31), Standard(1));  // world line 31 is now on line 31
  EXPECT_EQ(Pixel(0, 100), (Rgb{255, 0, 0}));  // the sprite moved down with the view
  EXPECT_EQ(Pixel(0, 99), Standard(17));
  EXPECT_EQ(Pixel(10, 220), Standard(17));  // no black bottom lines
  ff->world->record.boundsBottom = 211;  // 210 lines below: nothing moves
  QvTestFieldFrameCompose(*ff, f);
  EXPECT_EQ(ff->picture.bottomShift, 0);
  EXPECT_EQ(Pixel(0, 99), (Rgb{255, 0, 0}));
}

TEST_F(FieldPicture, AHoldCodeOfTwoKeepsLastFramesPalette) {
  Compose();
  QvWramWrite16(w, 0x7E2200 + 2 * 17, QvTestBgr(31, 31, 31));
  QvWramWrite8(w, 0x7E0146, 2);
  Compose();
  EXPECT_EQ(Pixel(0, 40), Standard(17));
  QvWramWrite8(w, 0x7E0146, 0);
  Compose();
  EXPECT_EQ(Pixel(0, 40), (Rgb{255, 255, 255}));
}

TEST_F(FieldPicture, PriorityThreeStaysOverAFrontTilePriorityTwoDoesNot) {
  QvTestOamPut(oam, 0, {.x = 64, .y = 79, .tile = 1, .priority = 3});
  QvTestOamPut(oam, 1, {.x = 72, .y = 79, .tile = 1, .priority = 2});
  QvTestOamPut(oam, 2, {.x = 100, .y = 79, .tile = 1, .priority = 2});
  QvTestOamPut(oam, 3, {.x = 120, .y = 79, .tile = 1, .priority = 1});
  Compose();
  EXPECT_EQ(Pixel(64, 79), (Rgb{255, 0, 0}));
  EXPECT_EQ(Pixel(72, 79), Standard(51));  // the front tile covers priority 2
  EXPECT_EQ(Pixel(100, 79), (Rgb{255, 0, 0}));
  EXPECT_EQ(Pixel(120, 79), Standard(17));  // priority 1 is behind BG2's tiles
  EXPECT_EQ(QvMotionCurrent()->ids[79 * 256 + 64] & 0x80, 0x80);
}

// The foreground pass counts what it redraws and the foreground pixels a
// priority-3 sprite covers (it only counts those); the two add up to the
// foreground of the view, with or without sprites.
TEST_F(FieldPicture, TheForegroundPassCountsRedrawnAndCoveredPixels) {
  Compose();
  const int32_t all = ff->picture.foregroundPixels;
  EXPECT_GT(all, 0);
  EXPECT_EQ(ff->picture.foregroundSkipped, 0);
  QvTestOamPut(oam, 0, {.x = 64, .y = 79, .tile = 1, .priority = 3});
  QvTestOamPut(oam, 1, {.x = 72, .y = 79, .tile = 1, .priority = 2});
  Compose();
  EXPECT_GT(ff->picture.foregroundSkipped, 0);
  EXPECT_LE(ff->picture.foregroundSkipped, 64);  // at most the 8 x 8 sprite
  EXPECT_EQ(ff->picture.foregroundPixels + ff->picture.foregroundSkipped, all);
}

TEST_F(FieldPicture, SpritesAreOffOnLinesWithoutThemOnTheMainScreen) {
  QvTestOamPut(oam, 0, {.x = 100, .y = 79, .tile = 1, .priority = 2});
  QvWramWrite8(w, 0x7F1520, 0x07);
  Compose();
  EXPECT_EQ(Pixel(100, 79), Standard(17));
}

TEST_F(FieldPicture, OamRenderSwitchLeavesTheFieldWithoutOamSprites) {
  QvTestEnv env("QV_OAMRENDER", "0");
  QvSpriteRendererTestReset();
  QvTestOamPut(oam, 0, {.x = 100, .y = 79, .tile = 1, .priority = 2});
  Compose();
  EXPECT_EQ(Pixel(100, 79), Standard(17));
}

TEST_F(FieldPicture, BrightnessScalesEveryByte) {
  Compose();
  std::vector<uint8_t> full(ff->headless.last, ff->headless.last + 256 * 224 * 3);
  QvFieldPictureFrame f = Inputs();
  f.transitionBrightness = 7;
  QvTestFieldFrameCompose(*ff, f);
  EXPECT_EQ(ff->picture.brightness, 7);
  for (size_t i = 0; i < full.size(); i += 13) ASSERT_EQ(ff->headless.last[i], full[i] * 7 / 15) << i;
  f.transitionBrightness = 0;
  QvTestFieldFrameCompose(*ff, f);
  EXPECT_EQ(Pixel(0, 0), kBlack);
  f.transitionBrightness = 15;
  f.fadeOut = 3;  // a menu fade: 15 - 3
  QvTestFieldFrameCompose(*ff, f);
  EXPECT_EQ(ff->picture.brightness, 12);
}

TEST_F(FieldPicture, WideFrameCentresTheViewAndFillsTheSidesFromTheMap) {
  Compose();
  std::vector<uint8_t> narrow(ff->headless.last, ff->headless.last + 256 * 224 * 3);
  QvHostInteractiveSet(1);
  QvOptionsGet()->widescreen = 1;
  QvTestOamPut(oam, 0, {.x = 0, .y = 99, .tile = 1, .priority = 2});
  Compose();
  ASSERT_EQ(ff->headless.last_width, 398);
  EXPECT_EQ(ff->picture.margin, 71);
  EXPECT_EQ(ff->picture.cameraX, 0);  // given back after the wide steps
  for (int y : {0, 31, 79, 150})
    for (int x : {1, 64, 65, 128, 255}) {
      size_t i = 3 * size_t(y * 256 + x);
      EXPECT_EQ(Pixel(71 + x, y), (Rgb{narrow[i], narrow[i + 1], narrow[i + 2]})) << x << "," << y;
    }
  EXPECT_EQ(Pixel(71, 100), (Rgb{255, 0, 0}));  // the sprite at the view's column 0
  EXPECT_EQ(Pixel(0, 79), Standard(17));        // world column -71 wraps to 185
  // Left of the map only the extension layers (BG2, BG3) go on: BG1's row 0
  // does not reach into the side.
  EXPECT_EQ(Pixel(70, 0), Standard(17));
  EXPECT_EQ(Pixel(397, 220), kBlack);           // the bottom lines across the whole width
}

TEST_F(FieldPicture, AnOpenedChestIsUploadedAndBakedOnAnEvenFrame) {
  QvScene* s = ff->world->record.scene;
  s->map[0][6 * 16 + 3] = 0xFE;
  QvWramWrite8(w, 0x7E0153, QvWramRead8(w, 0x7E0153) & ~1u);
  QvWramWrite8(w, 0x7E010F, 0);
  QvWramWrite8(w, 0x7E015F, 0x02);
  QvWramWrite16(w, 0x7E015D, 0x0603);
  QvWramWrite16(w, 0x7E1D7C, 0x6000);
  QvWramWrite16(w, 0x7EBFF8, 0x1234);
  QvWramWrite8(w, 0x7E015F, 0);
  Compose();  // settles the scene's registers
  QvWramWrite8(w, 0x7E0153, QvWramRead8(w, 0x7E0153) & ~1u);
  QvWramWrite8(w, 0x7E015F, 0x02);
  int bakes = ff->picture.bakes;
  Compose();
  EXPECT_EQ(s->map[0][6 * 16 + 3], 0xFF);
  EXPECT_EQ(QvWramRead8(w, 0x7E015F), 0);
  EXPECT_EQ(ff->picture.bakes, bakes + 1);
  EXPECT_GT(std::count(QvVramImageGet()->words, QvVramImageGet()->words + 0x8000, 0x1234), 0);
}

TEST_F(FieldPicture, FixedColourMathsOverTheDesignatedLayer) {
  QvWramWrite8(w, 0x7E0128, 0x00);
  QvWramWrite8(w, 0x7E0BDE, 0x00);
  QvWramWrite8(w, 0x7E0121, 0x9F);  // blue 31
  QvWramWrite8(w, 0x7E0BE0, 0x02);  // BG2, add
  QvTestOamPut(oam, 0, {.x = 100, .y = 79, .tile = 1, .priority = 2});
  Compose();
  std::array<uint8_t, 3> c = QvTestStandardColour5(17);
  EXPECT_EQ(Pixel(0, 40), (Rgb{QvTestWiden(c[0]), QvTestWiden(c[1]), 255}));
  EXPECT_EQ(Pixel(0, 0), Standard(1));          // BG1 is not designated
  EXPECT_EQ(Pixel(100, 79), (Rgb{255, 0, 0}));  // nor are sprites
  EXPECT_EQ(ff->headless.last_motion_valid, 1);
}

TEST_F(FieldPicture, WithoutAFieldStateThePictureIsBlackButPresented) {
  QvFieldPictureFrame f = Inputs();
  f.fs = nullptr;
  EXPECT_EQ(QvTestFieldFrameCompose(*ff, f), 1);
  EXPECT_EQ(Pixel(0, 0), kBlack);
  EXPECT_EQ(ff->headless.last_motion_valid, 0);
}

int g_replaced = 0;
int Replace(void*, uint8_t* frame, int32_t width) {
  g_replaced++;
  memset(frame, 0x40, size_t(width) * 224 * 3);
  return 1;
}

TEST_F(FieldPicture, ASequencePictureReplacesTheFrameAfterTheBrightness) {
  QvSequenceFrameHooks hooks{nullptr, Replace};
  QvSequenceFrameHooksSet(&hooks);
  QvFieldPictureFrame f = Inputs();
  f.transitionBrightness = 3;
  QvTestFieldFrameCompose(*ff, f);
  EXPECT_EQ(g_replaced, 1);
  EXPECT_EQ(Pixel(5, 5), (Rgb{0x40, 0x40, 0x40}));
}

TEST_F(FieldPicture, TheFrameGoesOutAsAPpm) {
  Compose();
  QvTestDir dir;
  ASSERT_TRUE(QvTestFieldFrameWritePpm(*ff, dir.File("field.ppm")));
  int32_t width = 0, height = 0;
  std::vector<uint8_t> px = QvTestPpmDecode(QvTestReadFile(dir.File("field.ppm")), &width, &height);
  EXPECT_EQ(width, 256);
  EXPECT_EQ(height, 224);
  ASSERT_EQ(px.size(), size_t(256 * 224 * 3));
  EXPECT_EQ(memcmp(px.data(), ff->headless.last, px.size()), 0);
}

// Without a step of its own the picture runs the field's run-ahead: the
// prediction is held for this frame's image, and a step put in its place
// takes over.
TEST_F(FieldPicture, TheRunAheadStepPredictsWithTheFieldsOwnRoutine) {
  QvTestNotes notes;
  Compose();
  EXPECT_NE(QvFieldAheadPrediction(w), nullptr);
  EXPECT_EQ(notes.text.find("NOT PORTED"), std::string::npos);
  QvFieldRunAheadDrop();
  int calls = 0;
  QvFieldPictureSteps steps{};
  steps.user = &calls;
  steps.runAhead = [](void* user, QvFieldPicture*, const QvFieldPictureFrame*) { ++*static_cast<int*>(user); };
  QvFieldPictureStepsSet(&steps);
  Compose();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(QvFieldAheadPrediction(w), nullptr);
  QvFieldPictureStepsSet(nullptr);
}

// The motion engine's camera is the scroll; the picture's own camera y shows
// scroll line + 1 on line 0.
TEST_F(FieldPicture, TheMotionEngineGetsTheScrollWithoutTheFirstLineShift) {
  Compose();
  EXPECT_EQ(ff->picture.cameraY, 1);
  EXPECT_EQ(ff->picture.viewCameraY, 0);
  const QvMotionRecord* m = QvMotionCurrent();
  ASSERT_EQ(m->attached, 1);
  EXPECT_EQ(m->attachCameraX, 0);
  EXPECT_EQ(m->attachCameraY, 0);
}

int32_t g_staged_brightness_seen = -1;
void StagedCompose(void*, QvFieldScene*, uint8_t* frame, int32_t, int32_t) {
  g_staged_brightness_seen = frame[3 * (40 * 256)];  // a BG2 pixel of the field as the battle finds it
  frame[0] = frame[1] = frame[2] = 200;              // the battle's own picture
}

// A staged battle holds the brightness back for its own picture and then
// dims both; without the battle's composition the field is still dimmed.
TEST_F(FieldPicture, AStagedBattleIsDimmedAfterItsComposition) {
  QvFieldPictureFrame f = Inputs();
  f.battleStaging = 1;
  f.transitionBrightness = 7;
  QvTestFieldFrameCompose(*ff, f);
  Rgb bg1 = Standard(1);
  EXPECT_EQ(Pixel(0, 0), (Rgb{uint8_t(bg1[0] * 7 / 15), uint8_t(bg1[1] * 7 / 15), uint8_t(bg1[2] * 7 / 15)}));
  QvBattleFrameHooks hooks{};
  hooks.compose = StagedCompose;
  QvBattleFrameHooksSet(&hooks);
  QvTestFieldFrameCompose(*ff, f);
  EXPECT_EQ(g_staged_brightness_seen, Standard(17)[0]);  // undimmed under the battle
  EXPECT_EQ(Pixel(0, 0), (Rgb{93, 93, 93}));            // 200 x 7 / 15
  EXPECT_EQ(ff->picture.brightness, 7);
}

// A base picture of another size than the scene's planes: the planes count
// as missing, so a priority-0 sprite stays behind the picture, whatever the
// planes say.
TEST_F(FieldPicture, PriorityPlanesOfAnotherSizeThanTheBasePictureAreNotUsed) {
  Compose();
  Compose();
  QvFieldScene& fs = ff->world->record;
  QvScene* s = fs.scene;
  ASSERT_NE(s->mainLevel, nullptr);
  memset(s->mainLevel, 0, size_t(s->mainCoverageWidth) * size_t(s->mainCoverageHeight));  // covers nothing
  free(fs.picture);
  free(fs.pictureAux);
  fs.pictureAux = nullptr;
  fs.pictureWidth = 128;
  fs.pictureHeight = 112;
  fs.picture = static_cast<uint8_t*>(malloc(128 * 112 * 3));
  ASSERT_NE(fs.picture, nullptr);
  memset(fs.picture, 0x33, 128 * 112 * 3);
  QvTestOamPut(oam, 0, {.x = 10, .y = 9, .tile = 1, .priority = 0});
  int bakes = ff->picture.bakes;
  Compose();
  ASSERT_EQ(ff->picture.bakes, bakes);
  EXPECT_EQ(Pixel(12, 12), (Rgb{0x33, 0x33, 0x33}));
}

void ShiftBg1Right64(void*, const QvWram*, int32_t lines, int16_t (*offsets)[4], uint8_t* kinds) {
  for (int32_t y = 0; y < lines; y++) {
    offsets[y][0] = offsets[y][2] = 64;
    offsets[y][1] = offsets[y][3] = 0;
    kinds[y] = 1;
  }
}

// In a battle the lines carry BG1 offsets: the front tiles are redrawn from
// where the line took its pixels, not from the unshifted picture.
TEST_F(FieldPicture, TheForegroundFollowsTheLinesBg1Offsets) {
  QvBattleFrameHooks hooks{};
  hooks.hdmaLines = ShiftBg1Right64;
  QvBattleFrameHooksSet(&hooks);
  QvFieldPictureFrame f = Inputs();
  f.battle = 1;
  QvTestFieldFrameCompose(*ff, f);
  EXPECT_EQ(Pixel(0, 79), Standard(51));   // the checker front tile at world (64, 80)
  EXPECT_EQ(Pixel(1, 79), Standard(52));
  EXPECT_EQ(Pixel(64, 79), Standard(17));  // world (128, 80): BG2
  EXPECT_EQ(Pixel(65, 79), Standard(17));
}

// The sprite planes describe the pixel each line shows: at its BG1 offsets.
TEST_F(FieldPicture, TheSpritePlanesFollowTheLinesBg1Offsets) {
  QvWramWrite8(w, 0x7E0128, 0x00);  // no colour-maths line table
  QvWramWrite8(w, 0x7E0BE0, 0x01);  // colour maths on BG1
  QvWramWrite8(w, 0x7F1521, 0x10);  // sprites on the sub screen
  Compose();
  const QvSpritePlanes* sp = QvRenderSpritePlanes();
  ASSERT_EQ(sp->on, 1);
  EXPECT_EQ(sp->mainPriority[79 * 256 + 64], 3);  // the high checker tile of BG1 at world (64, 80)
  EXPECT_EQ(sp->mainPriority[79 * 256 + 0], 0);
  QvBattleFrameHooks hooks{};
  hooks.hdmaLines = ShiftBg1Right64;
  QvBattleFrameHooksSet(&hooks);
  QvFieldPictureFrame f = Inputs();
  f.battle = 1;
  QvTestFieldFrameCompose(*ff, f);
  ASSERT_EQ(sp->on, 1);
  EXPECT_EQ(sp->mainPriority[79 * 256 + 0], 3);
  EXPECT_EQ(sp->mainPriority[79 * 256 + 64], 0);
}

// What the battle's slots saw, in order: 'I' swap in, 'L' line offsets,
// 'C' the composition, 'O' swap back.
std::string g_battle_calls;
void RecordSwap(void*, int flag) { g_battle_calls += flag ? 'I' : 'O'; }
void RecordLines(void* user, const QvWram* w, int32_t lines, int16_t (*offsets)[4], uint8_t* kinds) {
  g_battle_calls += 'L';
  ShiftBg1Right64(user, w, lines, offsets, kinds);
}
void RecordCompose(void*, QvFieldScene*, uint8_t*, int32_t, int32_t) { g_battle_calls += 'C'; }

// A battle frame reads its line offsets with the tables kept from before a
// reload swapped in, and puts the current ones back once the battle is
// composed over it; outside a battle the tables are left alone.
TEST_F(FieldPicture, ABattleFrameSwapsTheKeptLineTablesInAroundItsComposition) {
  QvBattleFrameHooks hooks{};
  hooks.lineStateSwap = RecordSwap;
  hooks.hdmaLines = RecordLines;
  hooks.compose = RecordCompose;
  QvBattleFrameHooksSet(&hooks);
  g_battle_calls.clear();
  Compose();
  EXPECT_EQ(g_battle_calls, "");
  QvFieldPictureFrame f = Inputs();
  f.battle = 1;
  QvTestFieldFrameCompose(*ff, f);
  // The ring feed reads the current tables earlier in the frame.
  const size_t in = g_battle_calls.find('I');
  ASSERT_NE(in, std::string::npos) << g_battle_calls;
  EXPECT_EQ(g_battle_calls.substr(in), "ILCO");
  f.battle = 0;
  f.battleStaging = 1;  // staged, not yet running: its lines are not read
  g_battle_calls.clear();
  QvTestFieldFrameCompose(*ff, f);
  EXPECT_EQ(g_battle_calls, "C");
}

// The caption plane's scroll counts from the frame's column 0, like the
// camera in the motion record; the caption stays where the view has it.
TEST_F(FieldPicture, TheCaptionScrollOfAWideFrameCountsFromItsColumnZero) {
  QvWramWrite8(w, 0x7E1D81, 0x70);  // the BG3 map at $7000
  QvWramWrite8(w, 0x7F14F2, 0x70);
  uint16_t* v = QvVramImageGet()->words;
  for (int r = 0; r < 8; r++) v[0x5000 + 8 + r] = 0x00FF;  // tile 1: colour 1
  const uint8_t entry[2] = {0x01, 0x28};                    // tile 1, palette 2, priority 1
  QvRenderVramSink(0x7000, entry, 2);
  ASSERT_EQ(QvRenderCaptionFlag(), 1);
  Compose();
  ASSERT_EQ(ff->picture.captionOn, 1);
  EXPECT_EQ(Pixel(0, 0), Standard(9));
  EXPECT_EQ(Pixel(8, 0), Standard(1));
  QvHostInteractiveSet(1);
  QvOptionsGet()->widescreen = 1;
  Compose();
  ASSERT_EQ(ff->headless.last_width, 398);
  const QvMotionRecord* m = QvMotionCurrent();
  EXPECT_EQ(m->cameraX, -71);
  EXPECT_EQ(m->captionX, m->cameraX);  // the BG3 offset is 0
  EXPECT_EQ(Pixel(71, 0), Standard(9));
  EXPECT_EQ(Pixel(79, 0), Standard(1));
  EXPECT_EQ(Pixel(70, 0), Standard(17));  // the side: no caption, no BG1
}

TEST(Ppm, RejectsATruncatedPicture) {
  std::vector<uint8_t> rgb(4 * 2 * 3, 9);
  std::vector<uint8_t> bytes = QvTestPpmEncode(rgb.data(), 4, 2);
  int32_t w = 0, h = 0;
  EXPECT_EQ(QvTestPpmDecode(bytes, &w, &h), rgb);
  bytes.pop_back();
  EXPECT_TRUE(QvTestPpmDecode(bytes, &w, &h).empty());
  EXPECT_EQ(w, 0);
}

}  // namespace
