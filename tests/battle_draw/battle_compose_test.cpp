// The battle composed over a field picture: the line offset, the white flash,
// the transition-only frame, the battle's wide canvas, the foreground tiles
// put back over the battle's objects and the presented wide frame. The field
// is a made-up picture with a pattern that tells every pixel apart; the
// battle's objects are pixels a test slot plots.
#include "battle_draw/battle_compose.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_context.h"
#include "battle/battle_module.h"
#include "battle/render_snapshot.h"
#include "battle_draw/battle_saved.h"
#include "battle_draw/effect_layer.h"
#include "battle_draw/sprite_line_limit.h"
#include "field/field_scene.h"
#include "field/wram.h"
#include "render/render_plot.h"
#include "render/scene.h"
#include "render/scene_compose.h"
#include "render/vram_image.h"
#include "render/wide_margins.h"
#include "battle/battle_wram.h"
#include "support/battle_objects_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/enemy_sprite_rom.h"
#include "support/synthetic_rom.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kW = 256, kH = 224;

// The field picture's pixel: every column and line gives another colour.
void FieldPixel(int32_t x, int32_t y, uint8_t* rgb) {
  rgb[0] = uint8_t(x);
  rgb[1] = uint8_t(y);
  rgb[2] = uint8_t(0x40 + (x ^ y) % 64);
}

// One battle object pixel at battle coordinates.
struct Dot {
  int32_t x, y, priority;
};
constexpr uint8_t kDot[3] = {250, 10, 20};

struct Seen {
  std::vector<Dot> dots;
  int objects = 0, clouds = 0, bracket = 0, hands = 0, lines = 0, msgBox = 0;
  int recorded = 0;  // sprite layers drawn in the line limit's record pass
  const QvBattleContext* ctx = nullptr;
  uint8_t wramByte = 0;  // $7E:0200 as the drawing saw it
};
Seen g_seen;

// The drawing's own count, or the record pass's while the sprites are only
// being noted.
int& Tally(int& drawn) { return QvRenderSpriteLineRecording() ? g_seen.recorded : drawn; }

void DrawDots(void*, uint8_t* frame, const QvWram*, const QvBattleContext* ctx) {
  if (QvRenderSpriteLineRecording()) {
    g_seen.recorded++;
    return;
  }
  g_seen.objects++;
  g_seen.ctx = ctx;
  g_seen.wramByte = ctx && ctx->wram ? QvWramRead8(ctx->wram, 0x7E0200) : 0;
  QvPlotState* p = QvRenderPlotState();
  for (const Dot& d : g_seen.dots) {
    p->priority = d.priority;
    p->palette = 2;
    QvRenderPlot(frame, d.x, d.y, kDot[0], kDot[1], kDot[2]);
  }
  p->priority = p->palette = -1;
}

class BattleCompose : public ::testing::Test {
 protected:
  QvFieldScene fs{};
  Bytes picture, foreground, frame;
  QvBattleContext* ctx = nullptr;
  QvWram* wram = nullptr;
  QvBattleComposeRun run{};

  void SetUp() override {
    QvBattleComposeTestReset();
    QvBattleHostSavedTestReset();
    QvRenderPlotReset();
    g_seen = Seen{};
    picture.assign(size_t(kW) * kH * 3, 0);
    foreground.assign(size_t(kW) * kH, 0);
    for (int32_t y = 0; y < kH; y++)
      for (int32_t x = 0; x < kW; x++) FieldPixel(x, y, &picture[3 * (size_t(y) * kW + size_t(x))]);
    fs.picture = picture.data();
    fs.pictureAux = foreground.data();
    fs.pictureWidth = kW;
    fs.pictureHeight = kH;
    fs.boundsRight = kW;
    fs.boundsBottom = kH;
    frame = picture;  // the field picture at camera (0, 0)
    ctx = static_cast<QvBattleContext*>(calloc(1, sizeof(QvBattleContext)));
    wram = static_cast<QvWram*>(calloc(1, sizeof(QvWram)));
    ctx->wram = wram;
    // A new context may sit where an earlier test's did: the snapshot that
    // test committed is no longer this battle's.
    QvBattleSnapOwnerSet(nullptr);
    run.battleActive = 1;
    run.frameWidth = 256;
    run.ctx = ctx;
    QvBattleComposeHooks h{};
    h.drawObjects = DrawDots;
    h.drawClouds = [](void*, uint8_t*, const QvWram*, const QvBattleContext*) { Tally(g_seen.clouds)++; };
    h.drawBracket = [](void*, uint8_t*, const QvWram*, const QvBattleContext*) { Tally(g_seen.bracket)++; };
    h.drawHands = [](void*, uint8_t*, const QvWram*, const QvBattleContext*) { Tally(g_seen.hands)++; };
    h.linesRaster = [](void*, uint8_t*, int32_t, int32_t, const uint8_t*, const QvWram*, QvBattleContext*) {
      g_seen.lines++;
    };
    h.drawMsgBox = [](void*, uint8_t*, QvBattleContext*, const void*, const uint8_t*) { g_seen.msgBox++; };
    QvBattleComposeHooksSet(&h);
  }
  void TearDown() override {
    QvBattleComposeTestReset();
    QvRenderPlotReset();
    free(ctx);
    free(wram);
  }
  void Compose() { QvBattleHostCompose(&run, &fs, frame.data(), kW, kH); }
  const uint8_t* At(int32_t x, int32_t y) const { return &frame[3 * (size_t(y) * kW + size_t(x))]; }
  const uint8_t* Field(int32_t x, int32_t y) const { return &picture[3 * (size_t(y) * kW + size_t(x))]; }
  static bool Is(const uint8_t* px, const uint8_t* want) { return !memcmp(px, want, 3); }
};

// The battle's camera lies N lines below the field's: its objects land N
// lines lower and the top N lines keep the field picture.
TEST_F(BattleCompose, TheLineOffsetKeepsTheFieldsTopLinesAndLowersTheBattle) {
  for (int32_t n : {0, 1, 13}) {
    SCOPED_TRACE(n);
    frame = picture;
    run.lineOffset = n;
    g_seen.dots = {{40, 0, 2}, {41, 223 - n, 2}};
    Compose();
    for (int32_t y = 0; y < n; y++)
      EXPECT_EQ(memcmp(&frame[size_t(y) * kW * 3], &picture[size_t(y) * kW * 3], size_t(kW) * 3), 0) << y;
    EXPECT_TRUE(Is(At(40, n), kDot));
    EXPECT_TRUE(Is(At(41, 223), kDot));
    // Everything else is the field, in place.
    int32_t differ = 0;
    for (int32_t y = 0; y < kH; y++)
      for (int32_t x = 0; x < kW; x++)
        if (!Is(At(x, y), Field(x, y))) differ++;
    EXPECT_EQ(differ, 2);
  }
}

TEST_F(BattleCompose, AnOffsetPastThirteenLinesIsHeldAtThirteen) {
  run.lineOffset = 40;
  g_seen.dots = {{8, 0, 2}};
  Compose();
  EXPECT_TRUE(Is(At(8, 13), kDot));
  EXPECT_TRUE(Is(At(8, 12), Field(8, 12)));
}

TEST(BattleFlash, EachChannelMovesTowardWhiteByLevelOverScale) {
  struct Case {
    int32_t level, scale;
    uint8_t in, want;
  };
  const Case cases[] = {
      {0, 15, 100, 100},   // no flash
      {-3, 15, 100, 100},
      {15, 15, 0, 71},     // 255 x 420 / 1500
      {15, 15, 200, 215},  // 200 + 55 x 420 / 1500
      {15, 0, 0, 71},      // scale 0 reads as 15
      {15, -2, 0, 71},
      {5, 10, 0, 35},      // 255 x 140 / 1000
      {100, 15, 0, 255},   // capped
      {60, 15, 255, 255},
  };
  for (const Case& c : cases) {
    uint8_t px[3] = {c.in, c.in, c.in};
    QvBattleFlash(px, 1, 1, c.level, c.scale);
    EXPECT_EQ(px[0], c.want) << c.level << " " << c.scale << " " << int(c.in);
    EXPECT_EQ(px[2], c.want);
  }
}

// Every channel value under many levels and scales: the fast path and the
// table agree with the formula.
TEST(BattleFlash, EveryValueFollowsTheFormulaAtManyLevelsAndScales) {
  uint8_t values[256 * 3];
  int32_t wrong = 0;
  for (int32_t level = 1; level <= 70; level++)
    for (int32_t scale : {1, 2, 3, 7, 15, 16, 31, 100, 1000, 65535}) {
      for (int32_t v = 0; v < 256; v++) values[3 * v] = values[3 * v + 1] = values[3 * v + 2] = uint8_t(v);
      QvBattleFlash(values, 256, 1, level, scale);
      for (int32_t v = 0; v < 256; v++) {
        const int64_t c = v + int64_t(255 - v) * level * 28 / (int64_t(scale) * 100);
        wrong += values[3 * v + 1] != uint8_t(c > 255 ? 255 : c);
      }
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(BattleCompose, TheFlashBrightensTheWholeFrameButNotTheFieldItPutsBack) {
  ctx->whiteFlashLevel = 15;
  ctx->whiteFlashScale = 15;
  Compose();
  uint8_t want[3];
  memcpy(want, Field(0, 0), 3);
  QvBattleFlash(want, 1, 1, 15, 15);
  EXPECT_TRUE(Is(At(0, 0), want));
  memcpy(want, Field(200, 150), 3);
  QvBattleFlash(want, 1, 1, 15, 15);
  EXPECT_TRUE(Is(At(200, 150), want));
  // The field under the battle is the flashed one.
  EXPECT_TRUE(Is(&QvBattleComposedGet()->under[3 * (150 * kW + 200)], want));
}

// A transition asks only for the picture rules: no line effects, flash,
// overlays or message window; the planes are still reset.
TEST_F(BattleCompose, TransitionOnlySkipsTheEffectsFlashOverlaysAndMessageWindow) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestScenePtr scene(QvTestSceneMake(d));
  ASSERT_TRUE(scene);
  free(QvSceneBakeMain(scene.get(), nullptr, nullptr, nullptr));
  fs.scene = scene.get();
  ctx->whiteFlashLevel = 30;
  QvBattleComposed* c = QvBattleComposedGet();
  ASSERT_NE(c, nullptr);
  memset(c->objectPlane, 1, sizeof c->objectPlane);
  memset(c->maskPlane, 1, sizeof c->maskPlane);
  run.transitionOnly = 1;
  Compose();
  EXPECT_EQ(g_seen.lines, 0);
  EXPECT_EQ(g_seen.clouds + g_seen.bracket + g_seen.hands + g_seen.msgBox, 0);
  EXPECT_EQ(g_seen.objects, 1);
  EXPECT_EQ(g_seen.recorded, 1);  // the objects alone are noted for the line limit
  EXPECT_EQ(c->effectLinesRan, 0);
  EXPECT_TRUE(Is(At(3, 3), Field(3, 3)));
  int32_t unset = 0;
  for (size_t i = 0; i < sizeof c->objectPlane; i++) unset += c->objectPlane[i] != 0xFF || c->maskPlane[i] != 0xFF;
  EXPECT_EQ(unset, 0);
  fs.scene = nullptr;
}

// The line limit over the composed frame: of 20 sprites of size 16 on one
// line the first 17 drawn keep their pixels there, the last 3 lose them.
TEST_F(BattleCompose, TheSpriteLineLimitDropsTheSliversPastTheLinesBudget) {
  QvBattleComposeHooks h{};
  h.drawObjects = [](void*, uint8_t* frame, const QvWram*, const QvBattleContext*) {
    for (int32_t k = 0; k < 20; k++) {
      const int32_t x = 12 * k;
      if (QvRenderSpriteLineNote(x, 100, 16)) {
        QvRenderPlotState()->priority = 2;
        QvRenderPlot(frame, x + 10, 100, kDot[0], kDot[1], kDot[2]);
        QvRenderPlotState()->priority = -1;
      }
      QvRenderSpriteLineEnd();
    }
  };
  QvBattleComposeHooksSet(&h);
  Compose();
  for (int32_t k = 0; k < 20; k++) EXPECT_EQ(Is(At(12 * k + 10, 100), kDot), k < 17) << k;
  EXPECT_EQ(QvRenderPlotState()->lineLimitMode, 0);
}

TEST_F(BattleCompose, AFullFrameRunsTheLineEffectsOverlaysAndMessageWindow) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestScenePtr scene(QvTestSceneMake(d));
  ASSERT_TRUE(scene);
  free(QvSceneBakeMain(scene.get(), nullptr, nullptr, nullptr));
  fs.scene = scene.get();
  Compose();
  EXPECT_EQ(g_seen.lines, 1);
  EXPECT_EQ(g_seen.clouds, 1);
  EXPECT_EQ(g_seen.bracket, 1);
  EXPECT_EQ(g_seen.hands, 1);
  EXPECT_EQ(g_seen.msgBox, 1);
  EXPECT_EQ(g_seen.recorded, 4);  // objects, clouds, bracket and hands noted first
  EXPECT_EQ(QvBattleComposedGet()->effectLinesRan, 1);
  // Without a published snapshot the objects are drawn from the live context.
  EXPECT_EQ(g_seen.ctx, ctx);
  fs.scene = nullptr;
}

// The objects are drawn from the context and work RAM the vertical blank
// committed to the render snapshot, not from the live ones.
TEST_F(BattleCompose, ObjectsAreDrawnFromTheSnapshotTheVerticalBlankCommitted) {
  QvBattleSnapOwnerSet(ctx);
  ctx->frame = 5;
  QvWramWrite8(wram, 0x7E0200, 0x11);
  QvBattleSnapTake(ctx);
  QvBattleSnapCommit(ctx);
  ctx->frame = 9;
  QvWramWrite8(wram, 0x7E0200, 0x22);
  Compose();
  ASSERT_NE(g_seen.ctx, nullptr);
  EXPECT_NE(g_seen.ctx, ctx);
  EXPECT_EQ(g_seen.ctx->frame, 5);
  EXPECT_EQ(g_seen.wramByte, 0x11);
}

TEST_F(BattleCompose, EmptySlotsSayNotPortedOnceEach) {
  QvTestNotes notes;
  QvBattleComposeHooksSet(nullptr);
  Compose();
  Compose();
  // The objects, clouds, bracket and hands are the built routines': with
  // nothing present, shown or enabled they leave the picture alone.
  EXPECT_EQ(notes.Count("[compose] NOT PORTED: the battle's objects"), 0);
  EXPECT_EQ(notes.Count("[compose] NOT PORTED: the target bracket"), 0);
  // The message window is the built one's: no box is open here.
  EXPECT_EQ(notes.Count("[compose] NOT PORTED: the battle's message window"), 0);
  EXPECT_EQ(notes.Count("[compose] NOT PORTED: the battle's clouds"), 0);
  EXPECT_EQ(notes.Count("[compose] NOT PORTED: the battle's hands"), 0);
  EXPECT_EQ(memcmp(frame.data(), picture.data(), frame.size()), 0);
}

// With no line-effect slots the built line effects and effect layer run: a
// frame whose effect adds white to every layer turns the picture white, and
// nothing says it is missing.
TEST_F(BattleCompose, EmptyLineSlotsRunTheBuiltLineEffects) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestScenePtr scene(QvTestSceneMake(d));
  ASSERT_TRUE(scene);
  free(QvSceneBakeMain(scene.get(), nullptr, nullptr, nullptr));
  fs.scene = scene.get();
  auto table = [&](uint16_t at, uint16_t data) {
    for (uint16_t e = 0; e < 2; e++) {
      QvWramWrite8(wram, 0x7E0000u + at + 3u * e, 0x70);
      QvWramWrite16(wram, 0x7E0000u + at + 3u * e + 1, data);
    }
  };
  table(0xC91B, 0xBE8D);
  table(0xC948, 0xBE95);
  QvWramWrite8(wram, 0x7EBE8D, 0x13);  // TM
  QvWramWrite8(wram, 0x7EBE96, 0x3F);  // CGADSUB: every layer
  QvWramWrite8(wram, 0x7EBE97, 0xFF);  // COLDATA: white
  ctx->colWinBase = 0xC9A2;
  QvTestNotes notes;
  QvBattleComposeHooks h{};
  h.drawMsgBox = [](void*, uint8_t*, QvBattleContext*, const void*, const uint8_t*) {};
  QvBattleComposeHooksSet(&h);
  Compose();
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
  const uint8_t white[3] = {255, 255, 255};
  EXPECT_TRUE(Is(At(100, 100), white));
  EXPECT_TRUE(Is(At(0, 223), white));
  fs.scene = nullptr;
}

// Empty cloud and hand slots draw the built layers over the objects: an
// enabled hand shows with its priority in the object plane.
TEST_F(BattleCompose, EmptyCloudAndHandSlotsDrawTheBuiltLayers) {
  QvBattleComposeHooks h{};
  h.drawObjects = DrawDots;
  h.drawMsgBox = [](void*, uint8_t*, QvBattleContext*, const void*, const uint8_t*) {};
  QvBattleComposeHooksSet(&h);
  QvTestRom rom = QvTestRomMake();
  const std::vector<uint8_t> t = QvTestSpriteTile(1);
  QvTestRomPutBlock(rom, 0x3F9CF0, t);  // object tiles 0 and 1
  QvTestRomPutBlock(rom, 0x3F9CF0 + 32, t);
  QvTestBattleRomInstall install(rom);
  ctx->palette[2 * (128 + 16 + 1)] = 0xFF;  // row 1 colour 1: white
  ctx->palette[2 * (128 + 16 + 1) + 1] = 0x7F;
  const uint8_t hand[4] = {30, 40, 3, 0x32};
  memcpy(ctx->hands[0], hand, sizeof hand);
  ctx->handMask = 1;
  Compose();
  const uint8_t white[3] = {255, 255, 255};
  EXPECT_TRUE(Is(At(30, 40), white));
  EXPECT_TRUE(Is(At(45, 47), white));
  EXPECT_TRUE(Is(At(30, 48), Field(30, 48)));
  EXPECT_EQ(QvBattleComposedGet()->objectPlane[40 * kW + 30], 3);
}

// An empty objects slot draws through the depth order, which is told
// whether the frame is transition-only (a due popup is left out then).
TEST_F(BattleCompose, AnEmptyObjectsSlotDrawsTheDepthOrder) {
  for (int32_t transitionOnly : {0, 1}) {
    SCOPED_TRACE(transitionOnly);
    QvTestObjectsRig recorder;
    recorder.Record();
    QvBattleComposeHooks h{};
    QvBattleComposeHooksSet(&h);
    ctx->latch.present[4] = 1;
    QvBattleWr8(wram, 0x1D23 + 4, 90);
    ctx->dmgSlots[4].active = 1;
    run.transitionOnly = transitionOnly;
    Compose();
    std::vector<std::string> seen;
    for (const QvTestObjCall& k : QvTestObjectsRig::Calls())
      if (k.c == 4) seen.push_back(k.what);
    const std::vector<std::string> body = {"trail", "shadow", "body", "dissolve", "icon", "lead", "ally"};
    std::vector<std::string> want = body;
    if (!transitionOnly) want.push_back("popup");
    // Noted for the line limit, then drawn: the same order twice.
    std::vector<std::string> twice = want;
    twice.insert(twice.end(), want.begin(), want.end());
    EXPECT_EQ(seen, twice);
  }
}

// Once the intro reaches the reveal, the battle tilemap ($2D00-$38FF) goes
// into both video-memory images at word $1800 with its tile marks, once per
// battle.
TEST_F(BattleCompose, TheRevealUploadsTheBattleTilemapOncePerBattle) {
  QvBattleHostSaved* saved = QvBattleHostSavedGet();
  saved->imagesValid = 1;
  for (uint32_t i = 0; i < 1536; i++) QvWramWrite16(wram, 0x7E2D00 + 2 * i, uint16_t(0x4000 + i));
  memset(QvRenderTileMarks(), 0, kQvVramTileMarkCount);
  memset(QvVramImageGet()->words + 0x1800, 0, 2 * 1536);
  ctx->frame = QvBattleIntroRevealFrame(ctx) - 2;
  Compose();
  EXPECT_EQ(saved->revealUploaded, 0);
  EXPECT_EQ(QvVramImageGet()->words[0x1800], 0);
  ctx->frame = QvBattleIntroRevealFrame(ctx) - 1;
  Compose();
  EXPECT_EQ(saved->revealUploaded, 1);
  EXPECT_EQ(QvVramImageGet()->words[0x1800], 0x4000);
  EXPECT_EQ(QvVramImageGet()->words[0x1DFF], 0x4000 + 1535);
  EXPECT_EQ(saved->vram[2 * 0x1801], 0x01);
  EXPECT_EQ(saved->vram[2 * 0x1801 + 1], 0x40);
  EXPECT_EQ(QvRenderTileMarks()[0x1DFF - 0x1000], 1);
  QvWramWrite16(wram, 0x7E2D00, 0x1234);
  Compose();  // not again in this battle
  EXPECT_EQ(QvVramImageGet()->words[0x1800], 0x4000);
  memset(QvVramImageGet()->words + 0x1800, 0, 2 * 1536);
  memset(QvRenderTileMarks(), 0, kQvVramTileMarkCount);
}

// ---- The wide canvas ----

struct WideCase {
  int32_t width, active, want;
};

TEST_F(BattleCompose, AWideCanvasIsBuiltOnlyForWidths257To544InABattle) {
  const WideCase cases[] = {{256, 1, 0}, {257, 1, 257}, {288, 1, 288}, {544, 1, 544},
                            {546, 1, 0}, {544, 0, 0},   {0, 1, 0}};
  for (const WideCase& c : cases) {
    run.frameWidth = c.width;
    run.battleActive = c.active;
    Compose();
    EXPECT_EQ(QvBattleComposedGet()->canvasWidth, c.want) << c.width << " " << c.active;
  }
}

TEST_F(BattleCompose, TheWideCanvasShowsTheFieldInsideItsBoundsAndBlackOutside) {
  for (int32_t width : {288, 544}) {
    SCOPED_TRACE(width);
    run.frameWidth = width;
    run.cameraX = 0;
    run.cameraY = 0;
    frame = picture;
    Compose();
    const QvBattleComposed* c = QvBattleComposedGet();
    ASSERT_EQ(c->canvasWidth, width);
    int32_t left = 0, right = 0;
    QvWideScrollBounds(&fs, width, &left, &right);
    ASSERT_GT(left, kQvWideNoLeft);  // a location as wide as the view: black beside it
    EXPECT_EQ(c->canvasMargin, QvWideMargin(&fs, width, 0));
    int32_t wrong = 0;
    for (int32_t y : {0, 100, 223})
      for (int32_t k = 0; k < width; k++) {
        const int32_t x = k - c->canvasMargin;
        uint8_t want[3] = {0, 0, 0};
        if (left <= kQvWideNoLeft || (x >= left && x < right)) memcpy(want, Field(QvSceneWrap(x, kW), y), 3);
        if (memcmp(&c->canvas[3 * (size_t(y) * size_t(width) + size_t(k))], want, 3)) wrong++;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(BattleCompose, WideLinesTakeTheScrollOfTheNearestClassThreeLineWhenAsked) {
  int16_t scroll[224][4] = {};
  uint8_t classes[224] = {};
  classes[7] = 3;
  classes[200] = 3;
  scroll[7][0] = 5;
  scroll[200][0] = -9;
  scroll[5][0] = 77;
  run.lineScroll = scroll;
  run.lineClass = classes;
  run.frameWidth = 544;
  run.wideLineSearch = 1;
  Compose();
  const QvBattleComposed* c = QvBattleComposedGet();
  EXPECT_EQ(c->lineBorrowed[5], 1);
  EXPECT_EQ(c->lineBg1[5][0], 5);  // line 7, below toward the centre
  EXPECT_EQ(c->lineBorrowed[7], 0);
  EXPECT_EQ(c->lineBg1[210][0], -9);  // line 200, above toward the centre
  run.wideLineSearch = 0;
  Compose();
  EXPECT_EQ(c->lineBorrowed[5], 0);
  EXPECT_EQ(c->lineBg1[5][0], 77);
}

TEST_F(BattleCompose, TheWideFrameIsTheCanvasWithTheBattleFrameAtItsViewMargin) {
  run.frameWidth = 544;
  g_seen.dots = {{0, 0, 2}};
  Compose();
  const QvBattleComposed* c = QvBattleComposedGet();
  ASSERT_EQ(c->canvasWidth, 544);
  ASSERT_EQ(c->canvasMargin, (544 - 256) / 2);  // a location as wide as the view sits centred
  Bytes out(size_t(544) * kH * 3, 0xEE);
  EXPECT_EQ(QvBattleWideFrame(out.data(), frame.data(), 15, 1), 544);
  const int32_t m = c->canvasMargin;
  EXPECT_EQ(memcmp(&out[3 * size_t(m)], kDot, 3), 0);
  EXPECT_EQ(memcmp(&out[3 * (100 * 544 + size_t(m) + 30)], Field(30, 100), 3), 0);
  EXPECT_EQ(memcmp(&out[3 * (100 * 544 + 3)], &c->canvas[3 * (100 * 544 + 3)], 3), 0);
  int32_t lit = 0;
  for (size_t i = 3 * 211 * 544; i < out.size(); i++) lit += out[i] != 0;
  EXPECT_EQ(lit, 0);  // the blank bottom lines
  EXPECT_EQ(QvBattleWideFrame(nullptr, frame.data(), 15, 0), 0);
  run.frameWidth = 256;
  Compose();
  EXPECT_EQ(QvBattleWideFrame(out.data(), frame.data(), 15, 0), 0);
}

// With the view pulled off centre (a location's left edge at the frame's
// left) the view columns take the final battle picture, and what was drawn
// over it afterwards (the message window) goes to the centred columns.
TEST_F(BattleCompose, OffCentreTheOverlaysGoToTheCentredColumns) {
  const int32_t pw = 1024;
  Bytes wide(size_t(pw) * kH * 3);
  for (int32_t y = 0; y < kH; y++)
    for (int32_t x = 0; x < pw; x++) FieldPixel(x, y, &wide[3 * (size_t(y) * pw + size_t(x))]);
  fs.picture = wide.data();
  fs.pictureWidth = pw;
  fs.boundsRight = pw;
  run.frameWidth = 544;
  Compose();
  const QvBattleComposed* c = QvBattleComposedGet();
  ASSERT_EQ(c->canvasWidth, 544);
  const int32_t m = c->canvasMargin, centre = (544 - 256) / 2;
  ASSERT_NE(m, centre);
  memset(&frame[3 * (size_t(200) * kW + 10)], 0xC8, 3);  // a window pixel drawn after the final picture
  Bytes out(size_t(544) * kH * 3);
  ASSERT_EQ(QvBattleWideFrame(out.data(), frame.data(), 15, 0), 544);
  auto px = [&](int32_t x, int32_t y) { return &out[3 * (size_t(y) * 544 + size_t(x))]; };
  EXPECT_TRUE(Is(px(m + 10, 200), &c->finalPicture[3 * (200 * kW + 10)]));
  const uint8_t window[3] = {0xC8, 0xC8, 0xC8};
  EXPECT_TRUE(Is(px(centre + 10, 200), window));
  EXPECT_TRUE(Is(px(m + 11, 200), Field(11, 200)));
  EXPECT_TRUE(Is(px(m + 300, 50), &c->canvas[3 * (50 * 544 + size_t(m) + 300)]));
}

// ---- The foreground over the objects ----

TEST_F(BattleCompose, AForegroundTileHidesObjectsBelowPriorityThreeAndCountsThem) {
  for (int32_t y = 50; y < 60; y++)
    for (int32_t x = 50; x < 60; x++) foreground[size_t(y) * kW + size_t(x)] = 1;
  g_seen.dots = {{52, 52, 3}, {53, 53, 1}, {54, 54, 0}, {70, 70, 1}};
  QvTestEnv trace("QV_BATTLE_PRIOTRACE", "1");
  QvTestNotes notes;
  ctx->frame = 77;
  QvWramWrite8(wram, 0x7EA5E3, 0x2C);
  Compose();
  const QvBattleComposed* c = QvBattleComposedGet();
  EXPECT_TRUE(Is(At(52, 52), kDot));  // priority 3 stays in front
  EXPECT_TRUE(Is(At(53, 53), Field(53, 53)));
  EXPECT_TRUE(Is(At(54, 54), Field(54, 54)));
  EXPECT_TRUE(Is(At(70, 70), kDot));  // no tile there
  EXPECT_EQ(c->inFront, 1);
  EXPECT_EQ(c->covered, 2);
  EXPECT_EQ(c->maskPlane[53 * kW + 53], 0xFF);
  EXPECT_EQ(c->maskPlane[52 * kW + 52], 2);
  EXPECT_EQ(notes.Count("battleprio f77 $A5E3=2C cells over priority tiles: 1 in front (OBJ 3), 2 covered\n"), 1);
}

TEST_F(BattleCompose, TheForegroundIsFoundThroughTheBattlesLineScrollAndOffset) {
  int16_t scroll[224][4] = {};
  for (int32_t y = 0; y < 224; y++) scroll[y][0] = 16;  // BG1 16 columns to the right
  run.lineScroll = scroll;
  run.lineOffset = 13;
  // The tile under battle pixel (10, 20) lies at scene (26, 33).
  foreground[33 * kW + 26] = 1;
  g_seen.dots = {{10, 20, 1}, {11, 20, 1}};
  Compose();
  EXPECT_EQ(QvBattleComposedGet()->covered, 1);
  EXPECT_TRUE(Is(At(10, 33), Field(10, 33)));
  EXPECT_TRUE(Is(At(11, 33), kDot));
}

TEST_F(BattleCompose, WithNoFgNothingIsPutBackAndNothingIsTraced) {
  for (int32_t y = 50; y < 60; y++)
    for (int32_t x = 50; x < 60; x++) foreground[size_t(y) * kW + size_t(x)] = 1;
  g_seen.dots = {{53, 53, 1}};
  QvTestEnv noFg("QV_NOFG", "1");
  QvTestEnv trace("QV_BATTLE_PRIOTRACE", "1");
  QvTestNotes notes;
  Compose();
  EXPECT_TRUE(Is(At(53, 53), kDot));
  EXPECT_EQ(notes.Count("battleprio"), 0);
}

// The second pass reads the scene's main plane; a plane of another size than
// the field picture is skipped.
TEST_F(BattleCompose, ObjectsUnderBg1AreCoveredOnlyWhenTheMainPlaneHasThePicturesSize) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 0, 2, 2, 1);  // BG1 cell (2, 2): pixels 32-47
  QvTestScenePtr scene(QvTestSceneMake(d));
  ASSERT_TRUE(scene);
  int32_t pw = 0, ph = 0;
  QvTestBuffer baked(QvSceneBakeMain(scene.get(), &pw, &ph, nullptr));
  ASSERT_TRUE(baked);
  ASSERT_EQ(pw, kW);
  ASSERT_EQ(ph, kH);
  fs.scene = scene.get();
  g_seen.dots = {{40, 40, 1}, {100, 100, 1}, {41, 41, 2}};
  Compose();
  EXPECT_TRUE(Is(At(40, 40), Field(40, 40)));  // behind BG1
  EXPECT_TRUE(Is(At(100, 100), kDot));          // over the backdrop
  EXPECT_TRUE(Is(At(41, 41), kDot));            // priority 2 is above
  EXPECT_EQ(QvBattleComposedGet()->objectPlane[40 * kW + 40], 0xFF);
  // The same scene under a field picture of half the size: no second pass.
  frame = picture;
  fs.pictureWidth = kW / 2;
  fs.pictureHeight = kH / 2;
  Compose();
  EXPECT_TRUE(Is(At(40, 40), kDot));
  fs.scene = nullptr;
}

// The game's mosaic channel ($C975): blocks of 4 on BG1 for lines 0-15, none
// below. Lines 0-2 repeat the line above the picture, 3-6 line 3, 7-10 line 7.
void MosaicTable(QvWram* w) {
  const uint8_t table[] = {0x10, 0x00, 0xB0, 0x70, 0x02, 0xB0, 0x00};
  for (uint32_t i = 0; i < sizeof table; i++) QvWramWrite8(w, 0x7EC975 + i, table[i]);
  QvWramWrite8(w, 0x7EB001, 0x31);
  QvWramWrite8(w, 0x7EB003, 0x00);
}

// Each mosaic line repeats its block's left pixel from its source row; the
// first lines take the field's line above the battle's view: the line the
// offset saved, else the field picture's, dimmed like the frame.
TEST_F(BattleCompose, TheMosaicRepeatsEachBlocksPixelFromItsSourceRow) {
  struct Case {
    int32_t offset, brightness;
  } cases[] = {{0, 15}, {0, 5}, {2, 15}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << k.offset << " brightness " << k.brightness);
    frame = picture;
    MosaicTable(wram);
    run.lineOffset = k.offset;
    run.brightness = k.brightness;
    Compose();
    EXPECT_EQ(QvBattleComposedGet()->mosaicLines, 16);
    const int32_t n = k.offset;
    // Battle line L shows field line L + n and sits on frame line L + n.
    EXPECT_TRUE(Is(At(6, n + 5), Field(4, n + 3)));
    EXPECT_TRUE(Is(At(9, n + 12), Field(8, n + 11)));
    EXPECT_TRUE(Is(At(6, n + 20), Field(6, n + 20)));  // below the mosaic
    uint8_t above[3];
    memcpy(above, Field(4, n > 0 ? n - 1 : kH - 1), 3);
    for (uint8_t& ch : above) ch = uint8_t(ch * k.brightness / 15);
    EXPECT_TRUE(Is(At(6, n + 0), above));
    EXPECT_TRUE(Is(At(7, n + 2), above));
    for (int32_t y = 0; y < n; y++) EXPECT_TRUE(Is(At(6, y), Field(6, y))) << y;
  }
}

// A transition-only frame runs no mosaic.
TEST_F(BattleCompose, ATransitionOnlyFrameRunsNoMosaic) {
  MosaicTable(wram);
  run.transitionOnly = 1;
  Compose();
  EXPECT_EQ(QvBattleComposedGet()->mosaicLines, 0);
  EXPECT_TRUE(Is(At(6, 5), Field(6, 5)));
}

// The foreground tiles are looked up where the mosaic took the pixel from.
TEST_F(BattleCompose, TheForegroundIsFoundThroughTheMosaicBlocks) {
  MosaicTable(wram);
  run.brightness = 15;
  foreground[3 * kW + 4] = 1;  // under the block of (4-7, 3-6)
  g_seen.dots = {{6, 5, 0}, {6, 20, 0}};
  Compose();
  EXPECT_EQ(QvBattleComposedGet()->covered, 1);
  EXPECT_TRUE(Is(At(6, 5), Field(4, 3)));  // put back: the mosaic's pixel
  EXPECT_TRUE(Is(At(6, 20), kDot));
}

// BG1 or BG2 alone on the sub screen, or the partner of a windowed layer on
// the main screen, is composed alone for the effect layer and registered;
// the others are not.
TEST_F(BattleCompose, LayerPicturesAreTakenForSubScreenAndWindowPartnerLayers) {
  struct Case {
    uint8_t designation, w12;
    bool bg1, bg2;
  } cases[] = {
      {0x12, 0x00, true, false},   // BG1 only on the sub screen
      {0x21, 0x00, false, true},   // BG2 only on the sub screen
      {0x30, 0x00, false, false},  // both on the sub screen count as none
      {0x03, 0x02, false, true},   // BG1 windowed: its partner BG2
      {0x03, 0x80, true, false},   // BG2 windowed: its partner BG1
      {0x03, 0x22, false, false},  // both windowed
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "designation " << int(k.designation) << " W12SEL " << int(k.w12));
    QvTestSceneDesc d = QvTestSceneStandard();
    d.designation = k.designation;
    QvTestSceneCell(d, 0, 2, 2, 1);  // BG1 cell (2, 2): pixels 32-47
    QvTestSceneCell(d, 1, 5, 5, 2);  // BG2 cell (5, 5): pixels 80-95
    QvTestScenePtr scene(QvTestSceneMake(d));
    ASSERT_TRUE(scene);
    int32_t pw = 0, ph = 0;
    QvTestBuffer baked(QvSceneBakeMain(scene.get(), &pw, &ph, nullptr));
    ASSERT_TRUE(baked);
    fs.scene = scene.get();
    ctx->shownWin[0] = k.w12;
    Compose();
    const QvBattleComposed* c = QvBattleComposedGet();
    EXPECT_EQ(QvBfxFrameBuffer(1), k.bg1 ? c->layerPictures[0] : nullptr);
    EXPECT_EQ(QvBfxFrameBuffer(2), k.bg2 ? c->layerPictures[1] : nullptr);
    fs.scene = nullptr;
  }
}

// With the built line effects, a frame none of whose lines takes an effect
// takes no layer picture and runs neither the wide pass nor the effect
// layer; its pixels are those of the same frame after an effect frame.
TEST_F(BattleCompose, AFrameWithoutEffectLinesTakesNoLayerPictureAndLeavesNothingOfAnEffectFrame) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.designation = 0x12;  // BG1 only on the sub screen: its picture is taken for the effect layer
  QvTestSceneCell(d, 0, 2, 2, 1);
  QvTestScenePtr scene(QvTestSceneMake(d));
  ASSERT_TRUE(scene);
  QvTestBuffer baked(QvSceneBakeMain(scene.get(), nullptr, nullptr, nullptr));
  ASSERT_TRUE(baked);
  fs.scene = scene.get();
  QvBattleComposeHooks h{};
  h.drawObjects = DrawDots;
  h.drawMsgBox = [](void*, uint8_t*, QvBattleContext*, const void*, const uint8_t*) {};
  QvBattleComposeHooksSet(&h);
  g_seen.dots = {{100, 100, 0}, {40, 40, 2}};
  ctx->colWinBase = 0xC9A2;
  auto table = [&](uint16_t at, uint16_t data) {
    for (uint16_t e = 0; e < 2; e++) {
      QvWramWrite8(wram, 0x7E0000u + at + 3u * e, data ? 0x70 : 0);
      QvWramWrite16(wram, 0x7E0000u + at + 3u * e + 1, data);
    }
  };
  QvWramWrite8(wram, 0x7EBE8D, 0x13);  // TM
  QvWramWrite8(wram, 0x7EBE96, 0x3F);  // CGADSUB: every layer
  QvWramWrite8(wram, 0x7EBE97, 0xFF);  // COLDATA: white
  const QvBattleComposed* c = QvBattleComposedGet();
  ASSERT_NE(c, nullptr);

  Compose();
  EXPECT_EQ(c->effectLinesRan, 1);
  EXPECT_EQ(c->effectLinesShown, 0);
  EXPECT_EQ(QvBfxFrameBuffer(1), nullptr);
  const Bytes plain = frame;

  table(0xC91B, 0xBE8D);
  table(0xC948, 0xBE95);
  frame = picture;
  Compose();
  EXPECT_EQ(c->effectLinesShown, 224);
  EXPECT_EQ(QvBfxFrameBuffer(1), c->layerPictures[0]);
  EXPECT_FALSE(frame == plain);

  table(0xC91B, 0);
  table(0xC948, 0);
  frame = picture;
  Compose();
  EXPECT_EQ(c->effectLinesShown, 0);
  EXPECT_EQ(QvBfxFrameBuffer(1), nullptr);
  EXPECT_TRUE(frame == plain);
  fs.scene = nullptr;
}

// A layer picture follows its own line scroll; its flags say where the layer
// drew, that it is BG1's, and where the main screen shows BG1 or BG2.
TEST_F(BattleCompose, ALayerPictureFollowsItsLineScrollAndFlagsItsPixels) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.designation = 0x12;            // BG2 on the main screen, BG1 on the sub screen
  QvTestSceneCell(d, 0, 2, 2, 1);  // BG1 cell (2, 2): pixels 32-47
  QvTestSceneCell(d, 1, 2, 2, 2);  // BG2 cell (2, 2) on the main screen
  QvTestScenePtr scene(QvTestSceneMake(d));
  ASSERT_TRUE(scene);
  int32_t pw = 0, ph = 0;
  QvTestBuffer baked(QvSceneBakeMain(scene.get(), &pw, &ph, nullptr));
  ASSERT_TRUE(baked);
  fs.scene = scene.get();
  int32_t lw = 0, lh = 0;
  QvTestBuffer alone(QvSceneComposeOnly(scene.get(), 1, &lw, &lh, nullptr, nullptr));
  ASSERT_TRUE(alone);
  static int16_t scroll[kH][4];
  for (auto& row : scroll) row[0] = 8, row[1] = 0, row[2] = row[3] = 0;
  run.lineScroll = scroll;
  Compose();
  const uint8_t* pic = QvBfxFrameBuffer(1);
  ASSERT_NE(pic, nullptr);
  const uint8_t* in = pic + 4 * (40 * kW + 32);  // scene (40, 40): BG1 drew
  EXPECT_EQ(memcmp(in, alone.get() + 3 * (40 * kW + 40), 3), 0);
  EXPECT_TRUE(in[3] & kQvBfxLayerDrew);
  EXPECT_TRUE(in[3] & kQvBfxLayerIsBg1);
  EXPECT_TRUE(in[3] & kQvBfxLayerMainBg);         // BG2 shows there
  EXPECT_FALSE(pic[4 * (40 * kW + 44) + 3] & kQvBfxLayerDrew);  // scene (52, 40)
  EXPECT_FALSE(pic[4 * (100 * kW + 100) + 3] & kQvBfxLayerMainBg);
  fs.scene = nullptr;
  run.lineScroll = nullptr;
}

// The wide canvas goes through the same mosaic with its blocks lined up with
// the view's column 0 (the margin).
TEST_F(BattleCompose, TheWideCanvasMosaicAlignsItsBlocksToTheViewMargin) {
  MosaicTable(wram);
  run.frameWidth = 544;
  Compose();
  const QvBattleComposed* c = QvBattleComposedGet();
  ASSERT_EQ(c->canvasWidth, 544);
  const int32_t m = c->canvasMargin;
  ASSERT_GT(m, 3);
  auto canvas = [c](int32_t k, int32_t y) { return &c->canvas[3 * (size_t(y) * 544 + size_t(k))]; };
  // A column of the view's block 4-7 on line 5 repeats the block's first
  // column on line 3; the block left of the view ends at the margin.
  uint8_t want[3];
  memcpy(want, canvas(m + 4, 3), 3);
  EXPECT_TRUE(Is(canvas(m + 6, 5), want));
  memcpy(want, canvas(m - 4, 3), 3);
  EXPECT_TRUE(Is(canvas(m - 1, 5), want));
  EXPECT_TRUE(Is(canvas(m + 6, 5), At(6, 5)));
}

// Under colour maths the pre-maths colours and the tile priorities the
// sprites blend against are taken again through the mosaic's blocks: a
// mosaic line is cleared, then filled where its block's pixel lies on a
// maths layer.
TEST_F(BattleCompose, TheSpriteBlendPlanesFollowTheMosaicBlocks) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.designation = 0x81;            // BG1 on the main screen, sprites on the sub screen
  d.maths = 0x01;                  // colour maths on BG1
  QvTestSceneCell(d, 0, 0, 0, 1);  // BG1 cell (0, 0): pixels 0-15
  QvTestScenePtr scene(QvTestSceneMake(d));
  ASSERT_TRUE(scene);
  int32_t pw = 0, ph = 0;
  QvTestBuffer baked(QvSceneBakeMain(scene.get(), &pw, &ph, nullptr));
  ASSERT_TRUE(baked);
  int32_t layers = 0, sub = 0, half = 0, withPlanes = 0;
  const uint8_t* premath = QvSceneMathPicture(scene.get(), &layers, &sub, &half, &withPlanes);
  ASSERT_NE(premath, nullptr);
  ASSERT_EQ(withPlanes, 0);
  fs.scene = scene.get();
  QvSpritePlanes* sp = QvRenderSpritePlanes();
  ASSERT_NE(sp, nullptr);
  sp->on = 1;
  sp->width = kW;
  memset(sp->mainPriority, 9, size_t(kW) * kH);
  memset(sp->subPriority, 9, size_t(kW) * kH);
  MosaicTable(wram);
  run.brightness = 15;
  Compose();
  const size_t at = 5 * kW + 6;
  EXPECT_EQ(sp->mainPriority[at], 4);
  EXPECT_EQ(sp->subPriority[at], 0);
  EXPECT_EQ(memcmp(sp->colour + 3 * at, premath + 3 * (3 * kW + 4), 3), 0);
  EXPECT_EQ(sp->mainPriority[5 * kW + 20], 0);   // its block's pixel lies off BG1
  EXPECT_EQ(sp->mainPriority[20 * kW + 6], 9);   // not a mosaic line
  sp->on = 0;
  fs.scene = nullptr;
}

}  // namespace
