#include "run/field_picture_run.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/le.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "host/frame_sink.h"
#include "host/options.h"
#include "host/video_geometry.h"
#include "render/band_shift.h"
#include "render/field_picture.h"
#include "render/frame_hooks.h"
#include "render/motion_record.h"
#include "render/text_box_step.h"
#include "render/text_font.h"
#include "run/debug_switches.h"
#include "run/frame_loop.h"
#include "run/run_record.h"
#include "support/field_frame.h"
#include "support/oam_fixture.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

Rgb Standard(int i) {
  std::array<uint8_t, 3> c = QvTestStandardColour(i);
  return {c[0], c[1], c[2]};
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};

// The picture's location with one flat colour a layer: BG1 colour 1 on cell
// rows 0-1, BG2 colour 17 but on cell columns 12-15, BG3 colour 5 everywhere.
QvTestFieldLocation LayeredLocation() {
  QvTestFieldLocation loc = QvTestFieldFrameLocation();
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      const size_t at = size_t(y) * 16 + size_t(x);
      if (x >= 12) loc.map.layers[1][at] = 0;
      loc.map.layers[2][at] = 1;
      if (y < 14) {
        if (x >= 12) QvTestSceneCell(loc.scene, 1, x, y, 0);
        QvTestSceneCell(loc.scene, 2, x, y, 1);
      }
    }
  return loc;
}

struct CountingSink {
  int presents = 0;
  int between = 1;
  static void Present(void* u, const uint8_t*, int32_t, int) { static_cast<CountingSink*>(u)->presents++; }
  static int Between(void* u) { return static_cast<CountingSink*>(u)->between; }
};

class FieldPictureRun : public ::testing::Test {
 protected:
  void Open(const QvTestFieldLocation& loc) {
    ff = QvTestFieldFrameOpen(loc);
    ASSERT_TRUE(ff);
    ASSERT_EQ(ff->world->loaded, 1);
    QvRunFieldPictureTestReset();
    QvFrameLoopTestReset();
    w = ff->Wram();
    oam = QvTestOamOf(w);
    QvTestSpriteTileSolid(0, 1, 1);
    QvTestSpriteColour(w, 0, 1, QvTestBgr(31, 0, 0));
    run = std::make_unique<QvRun>();
    // The run borrows the world's location record; TearDown hands it back
    // (a re-bake may have replaced its pictures).
    run->scene = ff->world->record;
    run->field = run->scene.state;
    run->drawScene = &run->scene;
    run->brightness = 15;
    run->frameSink = &sink;
    run->trans.noLeadLocation = -1;
    run->field->brightness = 15;
  }
  void SetUp() override { Open(QvTestFieldFrameLocation()); }
  void TearDown() override {
    QvRunFieldPictureTestReset();
    if (ff && run) ff->world->record = run->scene;
    run.reset();
    ff.reset();
    QvTestRenderReset();
    QvHostInteractiveSet(0);
    QvVideoGeometryTestReset();
  }
  // The bottom lines' settings: a run in a window or headless, the fill
  // option, and bit 7 of $010F (the game keeps its bottom lines).
  void BottomLines(int interactive, int fill, int keep010F = 0) {
    QvHostInteractiveSet(interactive);
    QvOptionsGet()->fill_bottom_lines = fill;
    if (keep010F) QvWramWrite8(w, 0x7E010F, 0x80);
  }
  int Compose() {
    int r = QvRunFieldPicture(run.get(), &loop);
    run->frame++;
    return r;
  }
  Rgb Pixel(int32_t x, int32_t y) const {
    const uint8_t* px = nullptr;
    int32_t width = 0;
    int motion = 0;
    if (!QvRunFieldPictureOut(&px, &width, &motion) || x < 0 || x >= width || y < 0 || y >= 224) return kBlack;
    const uint8_t* c = px + 3 * (size_t(y) * size_t(width) + size_t(x));
    return {c[0], c[1], c[2]};
  }
  uint32_t Hash() const {
    const uint8_t* px = nullptr;
    int32_t width = 0;
    int motion = 0;
    if (!QvRunFieldPictureOut(&px, &width, &motion)) return 0;
    return QvFnv1a32(px, size_t(width) * 224 * 3);  // the test lines' frame hash
  }

  CountingSink counter;
  QvFrameSink sink{&counter, CountingSink::Present, CountingSink::Between};
  std::unique_ptr<QvTestFieldFrame> ff;
  std::unique_ptr<QvRun> run;
  QvFrameLoop loop{};
  QvWram* w = nullptr;
  uint8_t* oam = nullptr;
};

TEST_F(FieldPictureRun, NothingIsPicturedBeforeTheFirstCompose) {
  const uint8_t* px = reinterpret_cast<const uint8_t*>(1);
  int32_t width = 9;
  int motion = 9;
  EXPECT_EQ(QvRunFieldPictureOut(&px, &width, &motion), 0);
  EXPECT_EQ(px, nullptr);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(motion, 0);
  EXPECT_EQ(QvRunFieldPictureGet(), nullptr);
  EXPECT_EQ(QvRunFieldPicture(nullptr, &loop), 0);
}

// The picture is composed but not presented: the run's sink is only asked
// whether pictures between frames are drawn, and the finish gets the frame.
TEST_F(FieldPictureRun, TheFrameIsHandedOutNotPresented) {
  ASSERT_EQ(Compose(), 1);
  EXPECT_EQ(counter.presents, 0);
  const uint8_t* px = nullptr;
  int32_t width = 0;
  int motion = 0;
  ASSERT_EQ(QvRunFieldPictureOut(&px, &width, &motion), 1);
  EXPECT_EQ(width, 256);
  EXPECT_EQ(motion, 1);
  EXPECT_EQ(px, QvRunFieldPictureGet()->gameFrame);
  // Pictures between frames are on at the run's sink: the record carries the
  // layer set; off, it does not.
  EXPECT_NE(QvMotionCurrent()->layerSet, nullptr);
  counter.between = 0;
  Compose();
  EXPECT_EQ(QvMotionCurrent()->layerSet, nullptr);
  EXPECT_EQ(counter.presents, 0);
}

// One flat colour a layer: BG1 over BG2 over BG3, a priority-2 sprite over
// BG1, a priority-1 sprite over BG3 alone.
TEST_F(FieldPictureRun, LayersStackBg1OverBg2OverBg3WithSpritesBetween) {
  TearDown();
  Open(LayeredLocation());
  QvTestOamPut(oam, 0, {.x = 100, .y = 9, .tile = 1, .priority = 2});
  QvTestOamPut(oam, 1, {.x = 220, .y = 149, .tile = 1, .priority = 1});
  ASSERT_EQ(Compose(), 1);
  EXPECT_EQ(Pixel(10, 10), Standard(1));    // BG1 over BG2 and BG3
  EXPECT_EQ(Pixel(10, 100), Standard(17));  // BG2 over BG3
  EXPECT_EQ(Pixel(200, 100), Standard(5));  // BG3 alone
  EXPECT_EQ(Pixel(100, 10), kRed);          // the sprite over BG1
  EXPECT_EQ(Pixel(220, 150), kRed);         // a priority-1 sprite over BG3
  EXPECT_EQ(Pixel(199, 10), Standard(1));   // BG1 over the uncovered BG3 too
}

struct BrightnessCase {
  const char* name;
  int32_t transition;  // the transition's brightness
  int32_t vm;          // the script's
  int32_t menuState;
  int32_t menuFade;
  int32_t expect;
};

class FieldPictureRunBrightness : public FieldPictureRun, public ::testing::WithParamInterface<BrightnessCase> {};

// A known pixel (BG2's colour 17) scaled to byte x b / 15.
TEST_P(FieldPictureRunBrightness, ScalesTheKnownPixel) {
  const BrightnessCase& c = GetParam();
  run->brightness = c.transition;
  run->field->brightness = c.vm;
  run->menu.state = c.menuState;
  run->menu.fade = c.menuFade;
  loop.menuFadeHold = c.menuState == 1 || c.menuState == 3;
  ASSERT_EQ(Compose(), 1);
  EXPECT_EQ(QvRunFieldPictureGet()->brightness, c.expect);
  const Rgb full = Standard(17);
  const Rgb want{uint8_t(full[0] * c.expect / 15), uint8_t(full[1] * c.expect / 15),
                 uint8_t(full[2] * c.expect / 15)};
  EXPECT_EQ(Pixel(0, 100), want);
}

INSTANTIATE_TEST_SUITE_P(
    Ramp, FieldPictureRunBrightness,
    ::testing::Values(BrightnessCase{"Full", 15, 15, 0, 0, 15}, BrightnessCase{"Black", 0, 15, 0, 0, 0},
                      BrightnessCase{"One", 1, 15, 0, 0, 1}, BrightnessCase{"Seven", 7, 15, 0, 0, 7},
                      BrightnessCase{"Fourteen", 14, 15, 0, 0, 14},
                      BrightnessCase{"TheScriptsIsSmaller", 15, 4, 0, 0, 4},
                      BrightnessCase{"MenuFadeOutCounts15Down", 15, 15, 1, 5, 10},
                      BrightnessCase{"MenuFadeOutStartsFull", 0, 0, 1, 0, 15},
                      BrightnessCase{"MenuFadeInCountsUp", 15, 15, 3, 6, 6},
                      BrightnessCase{"MenuFadeInStartsBlack", 15, 15, 3, 0, 0}),
    [](const ::testing::TestParamInfo<BrightnessCase>& i) { return std::string(i.param.name); });

struct BottomCase {
  const char* name;
  int interactive, fill, keep010F;
  bool black;
};

class FieldPictureRunBottom : public FieldPictureRun, public ::testing::WithParamInterface<BottomCase> {};

TEST_P(FieldPictureRunBottom, Lines211To223AreBlackUnlessFilledOrKept) {
  const BottomCase& c = GetParam();
  BottomLines(c.interactive, c.fill, c.keep010F);
  ASSERT_EQ(Compose(), 1);
  EXPECT_EQ(QvRunFieldPictureGet()->blankBottom, c.black ? 1 : 0);
  // With bit 7 of $010F the game keeps the bottom lines; the bit also stops
  // the tile service, which changes this picture: only black or not is
  // asserted there.
  if (!c.keep010F) {
    EXPECT_EQ(Pixel(0, 210), Standard(17));
  }
  for (int32_t y : {211, 217, 223}) {
    if (c.black) {
      EXPECT_EQ(Pixel(5, y), kBlack) << y;
    } else if (!c.keep010F) {
      EXPECT_EQ(Pixel(5, y), Standard(17)) << y;
    } else {
      EXPECT_NE(Pixel(5, y), kBlack) << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Options, FieldPictureRunBottom,
                         ::testing::Values(BottomCase{"Off", 1, 0, 0, true}, BottomCase{"On", 1, 1, 0, false},
                                           BottomCase{"OnButNotInteractive", 0, 1, 0, true},
                                           BottomCase{"OffButTheGameKeepsThem", 1, 0, 1, false}),
                         [](const ::testing::TestParamInfo<BottomCase>& i) { return std::string(i.param.name); });

// The shot hooks see the frame before its bottom lines are blanked.
TEST_F(FieldPictureRun, TheShotHooksSeeTheBottomLinesBeforeTheyAreBlanked) {
  struct Seen {
    int calls = 0;
    uint8_t bottom[3] = {};
  } seen;
  QvRunFieldPictureHooks hooks{};
  hooks.user = &seen;
  hooks.shots = [](void* user, QvRun*, const uint8_t* frame, int32_t width, int32_t height) {
    auto* s = static_cast<Seen*>(user);
    s->calls++;
    if (width == 256 && height == 224) memcpy(s->bottom, frame + 3 * (217 * 256 + 5), 3);
  };
  QvRunFieldPictureHooksSet(&hooks);
  BottomLines(1, 0);
  ASSERT_EQ(Compose(), 1);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ((Rgb{seen.bottom[0], seen.bottom[1], seen.bottom[2]}), Standard(17));
  EXPECT_EQ(Pixel(5, 217), kBlack);
  QvRunFieldPictureHooksSet(nullptr);
}

// The same location, the same frame: the same picture, run after run.
TEST_F(FieldPictureRun, ThePictureHashIsStableFromRunToRun) {
  QvTestOamPut(oam, 0, {.x = 100, .y = 99, .tile = 1, .priority = 2});
  ASSERT_EQ(Compose(), 1);
  const uint32_t first = Hash();
  EXPECT_EQ(first, 0x47F80AA5u);  // fnv=47F80AA5
  TearDown();
  SetUp();
  QvTestOamPut(oam, 0, {.x = 100, .y = 99, .tile = 1, .priority = 2});
  ASSERT_EQ(Compose(), 1);
  EXPECT_EQ(Hash(), first);
}

// The battle is composed over the field; with no objects, flash, line
// offset or open HUD window the field shows through.
TEST_F(FieldPictureRun, ABattleIsComposedOverTheFieldWithItsHudPanel) {
  QvTestNotes notes;
  loop.battle = 1;
  ASSERT_EQ(Compose(), 1);
  ASSERT_EQ(Compose(), 1);
  EXPECT_EQ(notes.Count("[run] NOT PORTED: the battle's HUD panel"), 0);
  // The objects are drawn by the depth order: none is present here.
  EXPECT_EQ(notes.Count("[compose] NOT PORTED: the battle's objects"), 0);
  EXPECT_EQ(QvBattleFrameHooksGet()->compose, nullptr);  // the table is the battle family's again
  EXPECT_EQ(Pixel(0, 100), Standard(17));
}

// From the battle's first frame the field's scene takes the battle's colours
// through the battle's video upkeep, which stands in the tile service's place.
TEST_F(FieldPictureRun, ABattlesFramesHandTheBattlesColoursToTheFieldScene) {
  QvTestNotes notes;
  loop.battle = 1;
  QvBattleContext* ctx = &run->battle.context;
  ctx->wram = w;
  for (int32_t i = 0; i < 256; i++) QvPutLe16(ctx->palette + 2 * i, QvWramRead16(w, 0x7E2200 + 2 * uint32_t(i)));
  QvPutLe16(ctx->palette + 2 * 17, 0x001F);
  const uint8_t* colour17 = run->scene.scene->palette + 3 * 17;
  ASSERT_EQ(Compose(), 1);
  EXPECT_EQ((Rgb{colour17[0], colour17[1], colour17[2]}), Standard(17));  // not yet: no battle frame ran
  ctx->frame = 1;
  ASSERT_EQ(Compose(), 1);
  EXPECT_EQ((Rgb{colour17[0], colour17[1], colour17[2]}), kRed);
  EXPECT_EQ(run->scene.scene->overrideOn, 1);  // the battle's screen registers
  EXPECT_EQ(QvBattleFrameHooksGet()->tileService, nullptr);  // borrowed for the compose only
}

struct BattleSeen {
  int calls = 0;
  int32_t width = 0, lines = 0;
  Rgb pixel{};
  QvRun* run = nullptr;
};

// The battle is drawn after the field's brightness and before the bottom
// lines are blanked.
TEST_F(FieldPictureRun, TheBattleSlotDrawsOverTheDimmedField) {
  BattleSeen seen;
  QvRunFieldPictureHooks h{};
  h.user = &seen;
  h.battleOverField = [](void* u, QvRun* r, QvFrameLoop*, uint8_t* frame, int32_t width, int32_t lines) {
    BattleSeen* s = static_cast<BattleSeen*>(u);
    s->calls++;
    s->width = width;
    s->lines = lines;
    s->run = r;
    memcpy(s->pixel.data(), frame + 3 * (100 * 256 + 0), 3);
    memset(frame + 3 * (220 * 256), 200, 3 * 256);  // a bottom line
    memset(frame, 99, 3);
  };
  QvRunFieldPictureHooksSet(&h);
  loop.battle = 1;
  run->brightness = 5;
  ASSERT_EQ(Compose(), 1);
  ASSERT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.run, run.get());
  EXPECT_EQ(seen.width, 256);
  EXPECT_EQ(seen.lines, 224);
  const Rgb full = Standard(17);
  EXPECT_EQ(seen.pixel, (Rgb{uint8_t(full[0] * 5 / 15), uint8_t(full[1] * 5 / 15), uint8_t(full[2] * 5 / 15)}));
  EXPECT_EQ(Pixel(0, 0), (Rgb{99, 99, 99}));
  EXPECT_EQ(Pixel(0, 220), kBlack);
}

TEST_F(FieldPictureRun, TheMenuReturnsToTheFieldOnlyPastFadeIn14) {
  QvTestNotes notes;
  QvWramWrite8(w, 0x7E0407, 1);
  run->menu.state = 3;
  loop.menuFadeHold = 1;
  run->menu.fade = 14;
  Compose();
  EXPECT_EQ(run->menu.state, 3);
  EXPECT_EQ(QvWramRead8(w, 0x7E0407), 1);
  run->menu.fade = 15;
  Compose();
  EXPECT_EQ(run->menu.state, 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0407), 0);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuBufReset\n"), 1);
}

TEST_F(FieldPictureRun, AHeadlessRunNotesALocationWithoutItsLeadOnce) {
  QvTestNotes notes;
  run->cl.headless = 1;
  run->field->leadFound = 0;
  Compose();
  Compose();
  const std::string line =
      "nopc: visit 1 scene " + std::to_string(run->scene.location) +
      " ($0197 = 80 sentinel) draws no player, 57344 non-black px\n";
  EXPECT_EQ(notes.Count(line), 1) << notes.text;
  run->field->leadFound = 1;
  run->trans.noLeadLocation = -1;
  Compose();
  EXPECT_EQ(notes.Count("nopc:"), 1);
}

// The camera of the frame (after the first-line correction and the bottom
// fill, before the wide margin) with the scroll words it came from.
TEST_F(FieldPictureRun, CamInfoPrintsTheCameraAndItsScrollWordsEachFrame) {
  QvTestEnv env("QV_CAMINFO", "1");
  QvRunDebugEnvTestReset();
  QvRunDebugEnvRead();  // start-up reads the switches
  QvTestNotes notes;
  QvWramWrite8(w, 0x7E0153, 0x80);  // no first-line correction
  const uint8_t words[][3] = {{0x0A, 0x02, 0x00}, {0x0E, 0x01, 0x00}, {0x87, 0x34, 0x12}, {0x89, 0x78, 0x56},
                              {0x8B, 0xBC, 0x9A}, {0x8D, 0xF0, 0xDE}, {0x8F, 0x11, 0x22}, {0x91, 0x33, 0x44}};
  for (const auto& e : words) {
    QvWramWrite8(w, 0x7E1D00 + e[0], e[1]);
    QvWramWrite8(w, 0x7E1D01 + e[0], e[2]);
  }
  QvWramWrite8(w, 0x7E1D93, 0x0B);  // fine x 3
  QvWramWrite8(w, 0x7E1D96, 0x02);  // fine y 2
  QvWramWrite8(w, 0x7E1D35, 0x02);
  QvWramWrite8(w, 0x7E1D36, 0x04);
  run->frame = 7;
  ASSERT_EQ(Compose(), 1);
  char first[160], second[320];
  snprintf(first, sizeof first, "CAMINFO W=%d H=%d mask[%d,%d]x[%d,%d] camx=19 camy=11\n", run->scene.pictureWidth,
           run->scene.pictureHeight, run->scene.boundsLeft, run->scene.boundsRight, run->scene.boundsTop,
           run->scene.boundsBottom);
  snprintf(second, sizeof second, "%s",
           "CAMINFO f7 $1D0A=0002 $1D0E=0001 $1D93=0B $1D96=02 $1D87=1234 $1D89=5678 $1D8B=9ABC $1D8D=DEF0 "
           "$1D8F=2211 $1D91=4433 $1D35=02 $1D36=04\n");
  EXPECT_EQ(notes.Count(first), 1) << notes.text;
  EXPECT_EQ(notes.Count(second), 1) << notes.text;
  EXPECT_LT(notes.text.find(first), notes.text.find(second));
  // Without a field state only the first line is printed.
  QvFieldState* st = run->scene.state;
  run->scene.state = nullptr;
  run->field = nullptr;
  ASSERT_EQ(Compose(), 1);
  run->scene.state = st;
  run->field = st;
  EXPECT_EQ(notes.Count("CAMINFO W="), 2);
  EXPECT_EQ(notes.Count("CAMINFO f"), 1);
  QvRunDebugEnvTestReset();
}

// ---- the text box view turned into the drawn page ----

class TextBoxPageFrom : public FieldPictureRun {
 protected:
  // One page of three lines, starting at 0, second and third of the text.
  void Text(const uint8_t* text, int32_t length, int32_t second, int32_t third) {
    QvRunTextBox& tb = run->textBox;
    tb.text = text;
    tb.length = length;
    tb.lineStarts[0] = 0;
    tb.lineStarts[1] = second;
    tb.lineStarts[2] = third;
    tb.lineCount = 3;
    tb.pageFirst = 0;
    tb.pageLast = 2;
    tb.pageStart = 0;
    tb.pageEnd = tb.length;
    tb.segmentCount = 1;
  }
  void Text() {
    static const uint8_t kText[] = {'A', 'B', 10, 'C', 2, 'D', 10, 'E', 'F', 'G'};
    Text(kText, int32_t(sizeof kText), 3, 7);
  }
  // The box's text prepared as text 3/9 and the dialogue window printing
  // it ($0129 = 6) from the page's start: the frame state a typing record of
  // that text goes in.
  QvRunFieldFrameState& Printing() {
    run->textBox.preparedTable = 3;
    run->textBox.preparedIndex = 9;
    QvRunFieldFrameState& ff = run->fieldFrame;
    ff.dialogueOpen = 1;
    ff.dialogueTable = 3;
    ff.dialogueIndex = 9;
    ff.dialoguePageStart = 0;
    QvWramWrite8(w, 0x7E0129, 6);
    return ff;
  }
};

TEST_F(TextBoxPageFrom, NoBoxWithoutAnOpenOrClosingDialogue) {
  Text();
  QvTextBoxPage page{};
  EXPECT_EQ(QvRunTextBoxPageFrom(&run->textBox, run->field, &page), 0);
  run->textBox.drawChoice = 1;  // a choice left over does not draw either
  EXPECT_EQ(QvRunTextBoxPageFrom(&run->textBox, run->field, &page), 0);
}

TEST_F(TextBoxPageFrom, AnOpenBoxIsTheWindowWithThePagesLines) {
  Text();
  run->textBox.drawOpen = 1;
  run->textBox.pageFirst = 1;
  QvTextBoxPage page{};
  ASSERT_EQ(QvRunTextBoxPageFrom(&run->textBox, run->field, &page), 1);
  EXPECT_EQ(page.choice, 0);
  EXPECT_EQ(page.paged, 0);
  EXPECT_EQ(page.lines.start[0], 3);
  EXPECT_EQ(page.lines.visible[0], 2);  // "C", code 2 not counted, "D"
  EXPECT_EQ(page.lines.start[1], 7);
  EXPECT_EQ(page.lines.visible[1], 3);
  EXPECT_EQ(page.lines.start[2], -1);
  EXPECT_EQ(page.cursor, -1);
}

TEST_F(TextBoxPageFrom, AClosingChoiceBoxIsDrawnWholeWithTheHandOnTheCursorLine) {
  Text();
  QvRunTextBox& tb = run->textBox;
  tb.closing = 1;
  tb.drawChoice = 1;
  run->field->dialogueUp = 1;
  run->field->dialogueHasChoice = 1;
  run->field->choiceLines = (1 << 2) | 2;  // options on lines 1-2
  QvWramWrite8(w, 0x7E0163, 2);
  QvTextBoxPage page{};
  ASSERT_EQ(QvRunTextBoxPageFrom(&tb, run->field, &page), 1);
  EXPECT_EQ(page.choice, 1);
  EXPECT_EQ(page.firstOption, 1);
  EXPECT_EQ(page.cursor, 1);
  EXPECT_EQ(page.lines.start[0], 0);
  // A cursor line with bit 7 set shows no hand; nor does a segment before
  // the last.
  QvWramWrite8(w, 0x7E0163, 0x80);
  ASSERT_EQ(QvRunTextBoxPageFrom(&tb, run->field, &page), 1);
  EXPECT_EQ(page.cursor, -1);
  QvWramWrite8(w, 0x7E0163, 2);
  tb.segmentCount = 2;
  ASSERT_EQ(QvRunTextBoxPageFrom(&tb, run->field, &page), 1);
  EXPECT_EQ(page.firstOption, -1);
  EXPECT_EQ(page.cursor, -1);
}

// A line the layout wrapped (no code 10 at its end) shows only its own
// characters, and the typing moves on to the next line after them; a line
// drawn to the page's end would run off the box and repeat the next line.
TEST_F(TextBoxPageFrom, AWrappedLineEndsWhereTheNextLineBegins) {
  static const uint8_t kText[] = {'A', 'B', ' ', 'C', 'D', 10, 'E'};
  Text(kText, int32_t(sizeof kText), 3, 6);  // "CD" wrapped by the layout
  QvRunTextBox& tb = run->textBox;
  tb.drawOpen = 1;
  QvTextBoxPage page{};
  ASSERT_EQ(QvRunTextBoxPageFrom(&tb, run->field, &page), 1);
  EXPECT_EQ(page.lines.visible[0], 3);  // "A", "B" and the blank
  EXPECT_EQ(page.lines.visible[1], 2);
  EXPECT_EQ(page.lines.visible[2], 1);
  // Typing: four characters are the first line and "C".
  QvRunFieldFrameState& ff = Printing();
  ff.dialogue.typed = 4;
  ASSERT_EQ(QvRunTextBoxPageFrom(&tb, run->field, &page, &ff), 1);
  EXPECT_EQ(page.lines.visible[0], 3);
  EXPECT_EQ(page.lines.visible[1], 1);
  EXPECT_EQ(page.lines.visible[2], 0);
}

// While the window prints, a plain box shows only what the typing record has
// typed of its page, line after line; once the window is past printing the
// whole page shows.
TEST_F(TextBoxPageFrom, APrintingWindowShowsOnlyWhatWasTypedOfItsPage) {
  Text();
  QvRunTextBox& tb = run->textBox;
  tb.drawOpen = 1;
  QvRunFieldFrameState& ff = Printing();
  struct Case {
    int32_t typed;
    int32_t visible[3];
  } cases[] = {{0, {0, 0, 0}}, {1, {1, 0, 0}}, {3, {2, 1, 0}}, {5, {2, 2, 1}}, {9, {2, 2, 3}}};
  for (const Case& c : cases) {
    ff.dialogue.typed = c.typed;
    QvTextBoxPage page{};
    ASSERT_EQ(QvRunTextBoxPageFrom(&tb, run->field, &page, &ff), 1);
    for (int k = 0; k < 3; k++) EXPECT_EQ(page.lines.visible[k], c.visible[k]) << c.typed << " line " << k;
    EXPECT_EQ(page.lines.start[2], 7);
  }
  // Past printing, or a typing record of another text, shows the page whole.
  ff.dialogue.typed = 1;
  QvWramWrite8(w, 0x7E0129, 7);
  QvTextBoxPage page{};
  ASSERT_EQ(QvRunTextBoxPageFrom(&tb, run->field, &page, &ff), 1);
  EXPECT_EQ(page.lines.visible[2], 3);
  QvWramWrite8(w, 0x7E0129, 6);
  ff.dialogueIndex = 10;
  ASSERT_EQ(QvRunTextBoxPageFrom(&tb, run->field, &page, &ff), 1);
  EXPECT_EQ(page.lines.visible[0], 2);
}

// The field is held still while the transition fades in after a load with
// the input frozen, unless a request, a stage or the game's own brightness
// needs its ticks; after the picture the suspension is the frozen input.
TEST_F(FieldPictureRun, TheFadeInAfterALoadSuspendsTheFieldUnlessARequestNeedsIt) {
  QvFieldState* st = run->scene.state;
  loop.inputFrozen = 1;
  loop.fadeInFromGame = 1;
  run->transition = 2;
  struct Case {
    int32_t scene, special, stage;
    uint8_t brightness0119;
    int32_t suspended;
  } cases[] = {{0, 0, 0, 3, 1}, {1, 0, 0, 3, 0}, {0, 0x81, 0, 3, 0}, {0, 0, 1, 3, 0}, {0, 0, 0, 15, 0}};
  for (const Case& c : cases) {
    st->scenePending = c.scene;
    st->sceneSpecial = c.special;
    loop.stage = c.stage;
    QvWramWrite8(w, 0x7E0119, c.brightness0119);
    EXPECT_EQ(QvRunFadeInSuspension(run.get(), &loop), c.suspended) << c.scene << c.special << c.stage;
    EXPECT_EQ(st->suspended, c.suspended);
    // After the picture the suspension is the frozen input again.
    ASSERT_EQ(Compose(), 1);
    EXPECT_EQ(st->suspended, 1);
  }
  // Outside the fade-in after a load the suspension is left alone.
  loop.fadeInFromGame = 0;
  st->suspended = 0;
  EXPECT_EQ(QvRunFadeInSuspension(run.get(), &loop), -1);
  EXPECT_EQ(st->suspended, 0);
  loop.inputFrozen = 0;
  ASSERT_EQ(Compose(), 1);
  EXPECT_EQ(st->suspended, 0);
}

// The box's top follows $0126 only for 1 and 2; other values keep it.
TEST_F(FieldPictureRun, TheBoxTopMovesOnlyForSides1And2) {
  static const uint8_t kText[] = {'A'};
  QvRunTextBox& tb = run->textBox;
  tb.text = kText;
  tb.length = 1;
  tb.lineCount = 1;
  tb.drawOpen = 1;
  tb.top = kQvRunBoxTopLow;
  struct Step {
    uint8_t side;
    int32_t top;
  } steps[] = {{1, 8}, {0, 8}, {3, 8}, {2, 131}, {7, 131}, {1, 8}};
  for (const Step& s : steps) {
    QvWramWrite8(w, 0x7E0126, s.side);
    Compose();
    EXPECT_EQ(tb.top, s.top) << int(s.side);
    EXPECT_EQ(QvRunFieldPictureGet()->textBoxTop, s.top) << int(s.side);
  }
}

TEST_F(FieldPictureRun, AnOpenBoxIsDrawnOverTheFieldAtItsTop) {
  ASSERT_EQ(Compose(), 1);
  ASSERT_EQ(Pixel(128, 170), Standard(17));
  static const uint8_t kText[] = {'A'};
  QvRunTextBox& tb = run->textBox;
  tb.text = kText;
  tb.length = 1;
  tb.lineCount = 1;
  tb.drawOpen = 1;
  tb.top = kQvRunBoxTopLow;
  QvWramWrite8(w, 0x7E0127, 40);  // fully open
  Compose();
  EXPECT_NE(Pixel(128, 170), Standard(17));  // inside the box at line 131
  EXPECT_EQ(Pixel(128, 60), Standard(17));
  QvWramWrite8(w, 0x7E0126, 1);
  Compose();
  EXPECT_NE(Pixel(128, 40), Standard(17));  // inside the box at line 8
  EXPECT_EQ(Pixel(128, 170), Standard(17));
}

// A fade-out that reaches 0 with a load pending holds the tile service and
// sets the loop's load latch.
TEST_F(FieldPictureRun, AFadeOutAtZeroWithALoadPendingSetsTheLoadLatch) {
  run->transition = 1;
  run->brightness = 0;
  Compose();
  EXPECT_EQ(loop.pictureLoadLatch, 0);
  run->loadRequest = 1;
  Compose();
  EXPECT_EQ(loop.pictureLoadLatch, 1);
}

// ---- The bottom-line fill ----

struct FillCase {
  const char* name;
  int interactive, option, overworld, keep010F;
  int32_t fill;
};

class FieldPictureRunFill : public FieldPictureRun, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FieldPictureRunFill, TheFlagFollowsTheRunTheOptionAndTheGame) {
  const FillCase& c = GetParam();
  BottomLines(c.interactive, c.option, c.keep010F);
  QvTextDrawStateGet()->fillBottom = 1 - c.fill;  // what an earlier frame left
  QvFieldPictureFrame f{};
  QvRunFieldPictureInputs(run.get(), &loop, &f);
  f.overworld = c.overworld;
  QvRunBottomFill(&f, nullptr);
  EXPECT_EQ(QvTextDrawStateGet()->fillBottom, c.fill);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldPictureRunFill,
                         ::testing::Values(FillCase{"On", 1, 1, 0, 0, 1}, FillCase{"OptionOff", 1, 0, 0, 0, 0},
                                           FillCase{"Headless", 0, 1, 0, 0, 0},
                                           FillCase{"Overworld", 1, 1, 1, 0, 0},
                                           FillCase{"TheGameKeepsItsBottomLines", 1, 1, 0, 1, 0}),
                         [](const ::testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

// Each field frame sets the flag anew and takes the presenter's crop.
TEST_F(FieldPictureRun, EachFrameSetsTheFillAndTheCropForTheBandShift) {
  BottomLines(1, 1);
  QvVideoOverscanBottomTestSet(8);
  ASSERT_EQ(Compose(), 1);
  EXPECT_EQ(QvTextDrawStateGet()->fillBottom, 1);
  EXPECT_EQ(QvTextDrawStateGet()->cropHidden, 8);
  EXPECT_EQ(QvRenderBandShift(kQvRunBoxTopLow, kQvTextBoxLines), 5);
  QvOptionsGet()->fill_bottom_lines = 0;
  QvVideoOverscanBottomTestSet(0);
  ASSERT_EQ(Compose(), 1);
  EXPECT_EQ(QvTextDrawStateGet()->fillBottom, 0);
  EXPECT_EQ(QvTextDrawStateGet()->cropHidden, 0);
  EXPECT_EQ(QvRenderBandShift(kQvRunBoxTopLow, kQvTextBoxLines), 0);
}

struct BoxFillCase {
  const char* name;
  int fill;
  int32_t crop;
  uint8_t side;   // $0126
  int32_t shift;  // lines the box is drawn lower
};

class FieldPictureRunBoxFill : public FieldPictureRun, public ::testing::WithParamInterface<BoxFillCase> {
 protected:
  // The first and last lines that the open box changes in the frame.
  void BoxLines(int32_t* first, int32_t* last) {
    static const uint8_t kText[] = {'A'};
    QvRunTextBox& tb = run->textBox;
    tb.drawOpen = 0;
    ASSERT_EQ(Compose(), 1);
    const uint8_t* px = nullptr;
    int32_t width = 0;
    int motion = 0;
    ASSERT_TRUE(QvRunFieldPictureOut(&px, &width, &motion));
    ASSERT_EQ(width, 256);
    const std::vector<uint8_t> without(px, px + 256 * 224 * 3);
    tb.text = kText;
    tb.length = 1;
    tb.lineCount = 1;
    tb.drawOpen = 1;
    ASSERT_EQ(Compose(), 1);
    ASSERT_TRUE(QvRunFieldPictureOut(&px, &width, &motion));
    *first = *last = -1;
    for (int32_t y = 0; y < 224; y++) {
      if (memcmp(px + 768 * size_t(y), without.data() + 768 * size_t(y), 768) == 0) continue;
      if (*first < 0) *first = y;
      *last = y;
    }
  }
};

// The box moves down into the filled bottom lines by 13 less the lines the
// crop hides: a box at the bottom by the whole room, one at the top by a
// line; nothing moves without the fill.
TEST_P(FieldPictureRunBoxFill, TheBoxIsDrawnLowerByTheBandShift) {
  const BoxFillCase& c = GetParam();
  QvHostInteractiveSet(1);
  QvWramWrite8(w, 0x7E0126, c.side);
  QvWramWrite8(w, 0x7E0127, 40);  // fully open
  int32_t plainFirst = 0, plainLast = 0;
  QvOptionsGet()->fill_bottom_lines = 0;
  BoxLines(&plainFirst, &plainLast);
  ASSERT_GE(plainFirst, c.side == 1 ? 8 : 131);
  QvOptionsGet()->fill_bottom_lines = c.fill;
  QvVideoOverscanBottomTestSet(c.crop);
  int32_t first = 0, last = 0;
  BoxLines(&first, &last);
  EXPECT_EQ(first - plainFirst, c.shift);
  if (c.fill && c.side == 2) {
    EXPECT_EQ(last, 210 + c.shift);  // the bottom lines are kept, not blanked
  }
  EXPECT_EQ(QvTextDrawStateGet()->bandShift, 0);  // restored after the box
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldPictureRunBoxFill,
                         ::testing::Values(BoxFillCase{"BottomBox", 1, 0, 2, 13},
                                           BoxFillCase{"BottomBoxUnderACropOf8", 1, 8, 2, 5},
                                           BoxFillCase{"BottomBoxWhenTheCropHidesAll13", 1, 13, 2, 0},
                                           BoxFillCase{"TopBox", 1, 0, 1, 1},
                                           BoxFillCase{"NoFill", 0, 0, 2, 0}),
                         [](const ::testing::TestParamInfo<BoxFillCase>& i) { return std::string(i.param.name); });

// A battle frame marks the first band-shift lines of the HUD panel and of the
// message strip, where $CA22 bit 0 puts them; a field frame marks none.
TEST_F(FieldPictureRun, ABattleFrameMarksTheHudBandLinesTheFillMoves) {
  QvTestNotes notes;  // the battle over the field is not ported here
  BottomLines(1, 1);
  auto marked = [] {
    std::vector<int32_t> lines;
    const QvFieldPicture* p = QvRunFieldPictureGet();
    for (int32_t y = 0; y < 224; y++)
      if (p->bandLines[y]) lines.push_back(y);
    return lines;
  };
  auto span = [](int32_t from, int32_t n) {
    std::vector<int32_t> v;
    for (int32_t k = 0; k < n; k++) v.push_back(from + k);
    return v;
  };
  loop.battle = 1;
  QvWramWrite8(w, 0x7ECA22, 0x01);  // panel at 160, strip at 8
  ASSERT_EQ(Compose(), 1);
  std::vector<int32_t> want = span(8, 1);
  for (int32_t y : span(160, 13)) want.push_back(y);
  EXPECT_EQ(marked(), want);
  QvWramWrite8(w, 0x7ECA22, 0x00);  // panel at 8, strip at 184
  ASSERT_EQ(Compose(), 1);
  want = span(8, 1);
  for (int32_t y : span(184, 13)) want.push_back(y);
  EXPECT_EQ(marked(), want);
  loop.battle = 0;
  ASSERT_EQ(Compose(), 1);
  EXPECT_TRUE(marked().empty());
}

}  // namespace
