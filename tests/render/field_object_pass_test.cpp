#include "render/field_object_pass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "field/field_state.h"
#include "field/host_objects.h"
#include "field/object_access.h"
#include "field/oam_build.h"
#include "field/wram.h"
#include "render/field_sprites.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "run/run_record.h"
#include "support/sheet_objects.h"
#include "support/synthetic_sheet.h"
#include "support/temp_files.h"

namespace {

using Rgb = QvTestSheetObjects::Rgb;
constexpr int32_t kSprite = 3;        // four frames, with a blob
constexpr int32_t kSpriteNoBlob = 5;  // the same frames, no blob
constexpr int32_t kSpriteRun = 6;     // the same frames, a blob with a run cycle

// Frame k draws an 8 x 8 block of colour k + 1 whose lower-left corner is
// one column left of and eight lines above the foot: (x - 8 .. x - 1,
// y - 15 .. y - 8).
Rgb FrameColour(int32_t k) { return Rgb{uint8_t(40 * (k + 1)), 0, uint8_t(200 - 40 * k)}; }

std::vector<uint8_t> Sheet() {
  return QvTestSheetBlocks({FrameColour(0), FrameColour(1), FrameColour(2), FrameColour(3)}, 1, -8, -16);
}

// Animation 0 (standing): frames 1 then 2, two game frames each; animation 1
// (walking): frames 3 then 0. The first step leaves the first record at once.
std::vector<uint8_t> Blob() {
  return QvTestAnimBlob({{{1, 1, 1, 1, 2}, {2, 2, 2, 2, 2}}, {{3, 3, 3, 3, 2}, {0, 0, 0, 0, 2}}});
}

// One record per animation: standing frame 1, walking frame 3, running
// (animation 6) frame 2.
std::vector<uint8_t> RunBlob() {
  std::vector<std::vector<QvTestAnimRecord>> a(7, {{0, 0, 0, 0, 4}});
  a[0] = {{1, 1, 1, 1, 4}};
  a[1] = {{3, 3, 3, 3, 4}};
  a[6] = {{2, 2, 2, 2, 4}};
  return QvTestAnimBlob(a);
}

class ObjectPass : public ::testing::Test, public QvTestSheetObjects {
 protected:
  void SetUp() override {
    QvTestContainer c;
    QvTestContainerAdd(c, kQvTestKindSpriteSheet, kSprite, Sheet());
    QvTestContainerAdd(c, kQvTestKindSpriteSheet, kSpriteNoBlob, Sheet());
    QvTestContainerAdd(c, kQvTestKindSpriteSheet, kSpriteRun, Sheet());
    QvTestContainerAdd(c, kQvTestKindSpriteAnim, kSprite, Blob());
    QvTestContainerAdd(c, kQvTestKindSpriteAnim, kSpriteRun, RunBlob());
    ASSERT_TRUE(Open(c));
    QvFieldOamOwnersReset();
    // Every priority list empty.
    for (uint32_t a = 0x7E0E00; a <= 0x7E0EFF; a++) QvWramWrite8(w, a, 0x80);
  }
  void TearDown() override {
    QvFieldRomSet(nullptr, 0);
    QvFieldOamOwnersReset();
  }
  // Frame-legs needs a ROM image; the pass reads nothing of it.
  void LegsOn() { QvFieldRomSet(rom.data(), int32_t(rom.size())); }
  void Entry(int32_t l, int32_t object, int32_t key, int32_t layer, int32_t stencil) {
    run->drawList[l] = QvRunDrawEntry{object, key, layer, stencil};
    if (l >= run->drawCount) run->drawCount = l + 1;
  }
  std::vector<int32_t> Order() const {
    std::vector<int32_t> v;
    for (int32_t l = 0; l < run->drawCount; l++) v.push_back(run->drawList[l].object);
    return v;
  }
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x1000, 0);
};

// ---- Frames ----

struct UploadCase {
  const char* name;
  uint8_t sizeClass, pieces, frame;  // $1201, $1B00, $0F01 + 2n
  int32_t last;                      // frame of the last upload, 255 none
  uint8_t animMode;                  // $1780 + 2n
  int32_t want;                      // -2: the host step's frame (2)
};

TEST_F(ObjectPass, WithFrameLegsTheGamesUploadNamesTheFrame) {
  const UploadCase cases[] = {
      {"size class 3", 3, 0x00, 9, 255, 0, 0},
      {"pieces not valid", 0, 0x00, 9, 255, 0, -1},
      {"the frame byte", 0, 0x80, 5, 4, 0, 5},
      {"class 1 one pass done: last complete", 1, 0x81, 5, 2, 0, 2},
      {"class 1 one pass done, anim mode 3", 1, 0x81, 5, 2, 3, 5},
      {"class 1 no pass yet", 1, 0x80, 5, 2, 0, 5},
      {"class 2 two passes done", 2, 0x82, 5, 2, 0, 2},
      {"class 2 three passes done", 2, 0x83, 5, 2, 0, 5},
      {"class 1 one pass, no upload yet", 1, 0x81, 5, 255, 0, 5},
      {"$FF: the last upload", 0, 0x80, 0xFF, 6, 0, 6},
      {"$FF and no upload: host step", 0, 0x80, 0xFF, 255, 0, -2},
      {"class byte $07: class 3", 7, 0x00, 9, 255, 0, 0},
      {"class byte $05 one pass done", 5, 0x81, 5, 2, 0, 2},
      {"class 1 two passes done", 1, 0x82, 5, 2, 0, 5},
      {"class 2 one pass done", 2, 0x81, 5, 2, 0, 2},
      {"class 2 one pass done, anim mode 3", 2, 0x81, 5, 2, 3, 5},
      {"class 0 one pass done", 0, 0x81, 5, 2, 0, 5},
      {"passes are bits 0-6: $C1", 1, 0xC1, 5, 2, 0, 5},
      {"$FF with pieces not valid", 0, 0x00, 0xFF, 6, 0, -1},
  };
  LegsOn();
  const int32_t count = int32_t(sizeof cases / sizeof cases[0]);
  s->objectCount = count;
  for (int32_t n = 0; n < count; n++) {
    const UploadCase& c = cases[n];
    Object(n, kSprite, 50, 60, 0x20, 0x20);
    uint32_t k = 2 * uint32_t(n);
    QvWramWrite8(w, 0x7E1201 + k, c.sizeClass);
    QvWramWrite8(w, 0x7E1B00 + k, c.pieces);
    QvWramWrite8(w, 0x7E0F01 + k, c.frame);
    QvWramWrite8(w, 0x7E1780 + k, c.animMode);
    if (c.last != 255) QvFieldObjDrawnRecord(n, c.last, 0, 0);
  }
  QvFieldObjectFramesChoose(run.get());
  ASSERT_EQ(run->drawObjects, count);
  for (int32_t n = 0; n < count; n++) {
    EXPECT_EQ(run->objFrame[n], cases[n].want == -2 ? 2 : cases[n].want) << cases[n].name;
    EXPECT_EQ(QvWramRead8(w, 0x7E0F01 + 2 * uint32_t(n)), cases[n].frame) << cases[n].name << ": not written";
  }
  EXPECT_EQ(run->objFrame[count], -1);
}

// QV_POSALL names every object's place, tile, mode, move task, script
// position and animation each frame; unset, nothing.
TEST_F(ObjectPass, PositionTraceNamesEveryObjectEachFrame) {
  Object(0, kSprite, 50, 60, 0x20, 0x20);
  Object(1, kSprite, 100, 37, 0x20, 0x20);
  s->moveTask[1] = 1;
  s->objectCount = 2;
  run->frame = 7;
  {
    QvTestEnv unset("QV_POSALL", nullptr);
    QvFieldObjectPassTestReset();
    QvTestNotes quiet;
    QvFieldObjectFramesChoose(run.get());
    EXPECT_EQ(quiet.text, "");
  }
  QvTestEnv on("QV_POSALL", "");
  QvFieldObjectPassTestReset();
  QvTestNotes notes;
  QvFieldObjectFramesChoose(run.get());
  QvFieldObjectPassTestReset();
  int visible = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  QvFieldObjDrawInfo(s, 0, &visible, nullptr, &x0, &y0, nullptr);
  QvFieldObjDrawInfo(s, 1, &visible, nullptr, &x1, &y1, nullptr);
  char want[256];
  snprintf(want, sizeof want,
           "POS f7 obj0 at(%d,%d) tile(%d,%d) mode=%02X moving=0 ip=%04X anim=0/0\n"
           "POS f7 obj1 at(%d,%d) tile(%d,%d) mode=%02X moving=1 ip=%04X anim=0/0\n",
           x0, y0, x0 / 16, y0 / 16, unsigned(QvFieldObjMode(s, 0) & 0xFF), unsigned(QvFieldObjScriptPos(s, 0, nullptr)),
           x1, y1, x1 / 16, y1 / 16, unsigned(QvFieldObjMode(s, 1) & 0xFF), unsigned(QvFieldObjScriptPos(s, 1, nullptr)));
  EXPECT_EQ(notes.text, want);
  EXPECT_NE(notes.text.find("at(100,37) tile(6,2)"), std::string::npos) << notes.text;
}

TEST_F(ObjectPass, TheLeadAndRunsWithoutFrameLegsTakeTheHostStep) {
  Object(0, kSprite, 50, 60, 0x20, 0x20);
  Object(1, kSprite, 50, 60, 0x20, 0x20);
  Object(2, kSpriteNoBlob, 50, 60, 0x20, 0x20);
  s->moveTask[1] = 1;  // walking: animation 1
  s->objectCount = 3;
  for (int n = 0; n < 3; n++) QvWramWrite8(w, 0x7E0F01 + 2 * uint32_t(n), 9);
  QvFieldObjectFramesChoose(run.get());
  EXPECT_EQ(run->objFrame[0], 2);
  EXPECT_EQ(run->objFrame[1], 0);
  EXPECT_EQ(run->objFrame[2], 0);  // no blob: frame 0
  EXPECT_EQ(QvWramRead8(w, 0x7E0F01), 2);
  EXPECT_EQ(QvWramRead8(w, 0x7E0F03), 0);
  // Two frames later the standing animation is back on its first record.
  QvFieldObjectFramesChoose(run.get());
  QvFieldObjectFramesChoose(run.get());
  EXPECT_EQ(run->objFrame[0], 1);

  // With frame-legs the lead still animates itself; $0F01 stays the game's.
  LegsOn();
  s->leadFound = 1;
  s->leadIndex = 0;
  QvWramWrite8(w, 0x7E1B00, 0x80);
  QvWramWrite8(w, 0x7E0F01, 3);
  QvFieldObjectFramesChoose(run.get());
  EXPECT_EQ(run->leadObject, 0);
  EXPECT_EQ(run->objFrame[0], 1);  // the host's record goes on: not the game's 3
  EXPECT_EQ(QvWramRead8(w, 0x7E0F01), 3);
}

TEST_F(ObjectPass, AMovingObjectWalksAndTheLeadsFrameByteIsLeftToItsEntry) {
  // Without frame-legs: object 0 moves (walk, never the run cycle), object 1
  // is the lead, whose $0F01 byte only its own entry writes.
  Object(0, kSpriteRun, 50, 60, 0x20, 0x20);
  Object(1, kSpriteRun, 50, 60, 0x20, 0x20);
  s->objectCount = 2;
  s->moveTask[0] = 1;
  s->leadFound = 1;
  s->leadIndex = 1;
  QvWramWrite8(w, 0x7E0F01, 9);
  QvWramWrite8(w, 0x7E0F03, 9);
  QvFieldObjectFramesChoose(run.get());
  EXPECT_EQ(run->objFrame[0], 3);
  EXPECT_EQ(QvWramRead8(w, 0x7E0F01), 3);
  EXPECT_EQ(run->objFrame[1], 1);  // standing
  EXPECT_EQ(QvWramRead8(w, 0x7E0F03), 9);
}

TEST_F(ObjectPass, AFinishedCountedAnimationEndsTheWalk) {
  Object(0, kSprite, 50, 60, 0x20, 0x20);
  s->objectCount = 1;
  QvFieldObject& o = s->objects[0];
  o.animMode = 2;
  o.secondaryAnim = 0;
  o.animLoops = 1;  // ends at the first end
  o.animLooping = 1;
  o.frameIndex = 1;
  for (int f = 0; f < 8 && o.frameIndex != -1; f++) QvFieldObjectFramesChoose(run.get());
  EXPECT_EQ(o.frameIndex, -1);
  EXPECT_EQ(o.animLooping, 0);
}

// ---- The lead's entry ----

TEST_F(ObjectPass, TheLeadIsListedWhenTheHostDrawsIt) {
  struct Case {
    const char* name;
    bool state;
    int32_t found, objects, shown;
    bool listed;
    int32_t key, layer;
  } cases[] = {
      {"no field state", false, 0, 0, 0, true, 77, 1},
      {"lead not found", true, 0, 3, 0, false, 0, 0},
      {"one object", true, 1, 1, 1, true, 90, 1},
      {"shown among three", true, 1, 3, 1, false, 0, 0},
      {"shown among two", true, 1, 2, 1, false, 0, 0},
      {"not shown among two", true, 1, 2, 0, true, 90, 2},
      {"not shown among three", true, 1, 3, 0, true, 90, 2},
  };
  for (const Case& c : cases) {
    run->field = c.state ? s : nullptr;
    run->drawCount = 0;
    run->leadY = 77.9;
    s->objectCount = c.objects;
    s->leadFound = c.found;
    s->leadIndex = 0;
    Object(0, kSprite, 50, 90, 0x20, 0x20, 0x08);
    QvWramWrite16(w, 0x7E1880, 90 * 16 + 7);
    s->objects[0].drawState = c.shown;
    QvFieldDrawListLeadAppend(run.get());
    ASSERT_EQ(run->drawCount, c.listed ? 1 : 0) << c.name;
    if (!c.listed) continue;
    EXPECT_EQ(run->drawList[0].object, -1) << c.name;
    EXPECT_EQ(run->drawList[0].sortKey, c.key) << c.name;
    EXPECT_EQ(run->drawList[0].layer, c.layer) << c.name;
    EXPECT_EQ(run->drawList[0].stencil, 0) << c.name;
  }
}

TEST_F(ObjectPass, TheHostLeadIsDrawnAtItsPosition) {
  // No field state: the lead's sprite from the run, standing, at (60, 100).
  run->field = nullptr;
  run->leadSprite = kSprite;
  run->leadX = 60;
  run->leadY = 100;
  QvFieldObjectPass(run.get(), 256, 0, 0, 0);
  ASSERT_EQ(run->drawCount, 1);
  EXPECT_EQ(At(52, 85), FrameColour(2));
  EXPECT_EQ(At(59, 92), FrameColour(2));
  EXPECT_EQ(At(60, 92), (Rgb{1, 1, 1}));
  EXPECT_EQ(At(52, 93), (Rgb{1, 1, 1}));
}

TEST_F(ObjectPass, ABadListCountTakesTheLeadAsTheFirstEntry) {
  run->field = nullptr;
  run->leadY = 40;
  memset(run->drawPalette, 0x5A, sizeof run->drawPalette);
  run->drawCount = -1;
  QvFieldDrawListLeadAppend(run.get());
  for (uint8_t b : run->drawPalette) ASSERT_EQ(b, 0x5A);  // nothing written before the list
  ASSERT_EQ(run->drawCount, 1);
  EXPECT_EQ(run->drawList[0].object, -1);
  EXPECT_EQ(run->drawList[0].sortKey, 40);
  // A full list takes nothing more.
  run->drawCount = kQvRunDrawListMax;
  QvFieldDrawListLeadAppend(run.get());
  EXPECT_EQ(run->drawCount, kQvRunDrawListMax);
}

// ---- Order ----

class ObjectOrder : public ObjectPass {
 protected:
  // Objects 0-2 and the lead (object 3) listed with keys 50, 40, 30, 10;
  // object 1 is a stencil entry.
  void List() {
    s->objectCount = 4;
    s->leadFound = 1;
    s->leadIndex = 3;
    run->drawCount = 0;
    Entry(0, 0, 50, 1, 0);
    Entry(1, 1, 40, 1, 1);
    Entry(2, 2, 30, 1, 0);
    Entry(3, -1, 10, 1, 0);
    run->stencilCount = 1;
  }
  // List 5 holds objects 2 then 0, list 2 the lead.
  void Chains() {
    QvWramWrite8(w, 0x7E0E0A, 4);
    QvWramWrite8(w, 0x7E0E81 + 4, 0);
    QvWramWrite8(w, 0x7E0E81 + 0, 0x80);
    QvWramWrite8(w, 0x7E0E04, 6);
    QvWramWrite8(w, 0x7E0E81 + 6, 0x80);
  }
};

TEST_F(ObjectOrder, ThePriorityListsOrderTheEntriesAndDropTheUnlisted) {
  QvTestEnv dbg("QV_DRAWLISTDBG", "1");
  QvFieldSpritesTestReset();
  QvTestNotes notes;
  LegsOn();
  List();
  Chains();
  QvWramWrite8(w, 0x7E1102, 4);
  run->frame = 12;
  QvFieldDrawListOrder(run.get(), 0x1A3);
  // Walked from list 63 down: object 2 (key 0), object 0 (-1), the lead (-2).
  EXPECT_EQ(Order(), (std::vector<int32_t>{-1, 0, 2}));
  EXPECT_EQ(run->drawList[0].sortKey, -2);
  EXPECT_EQ(run->stencilCount, 0);
  EXPECT_EQ(notes.Count("[drawlist] f12 loc=1A3 obj1 (lead 3) is not in $0E00's list: not drawn ($0E01=80 "
                        "$0F00=00 $1100=04)\n"),
            1);
}

TEST_F(ObjectOrder, WithoutAWalkTheListIsSortedByLayerThenKey) {
  struct Case {
    const char* name;
    bool legs;
    const char* drawList;
    bool malformed;
    int breakage;  // 0 none, 1 an odd node, 2 a node met twice, 3 a node of another list
  } cases[] = {
      {"frame-legs off", false, nullptr, false, 0},
      {"QV_DRAWLIST=0", true, "0", false, 0},
      {"an odd node", true, nullptr, true, 1},
      {"a node met twice", true, nullptr, true, 2},
      {"a node met in an earlier list", true, nullptr, true, 3},
  };
  for (const Case& c : cases) {
    QvTestEnv dl("QV_DRAWLIST", c.drawList);
    QvTestEnv dbg("QV_DRAWLISTDBG", "1");
    QvFieldSpritesTestReset();
    QvFieldRomSet(nullptr, 0);
    if (c.legs) LegsOn();
    for (uint32_t a = 0x7E0E00; a <= 0x7E0EFF; a++) QvWramWrite8(w, a, 0x80);
    Chains();
    if (c.breakage == 1) QvWramWrite8(w, 0x7E0E81 + 0, 3);
    if (c.breakage == 2) QvWramWrite8(w, 0x7E0E81 + 0, 4);
    if (c.breakage == 3) QvWramWrite8(w, 0x7E0E81 + 6, 4);  // list 2: the lead, then list 5's objects
    QvTestNotes notes;
    List();
    QvFieldDrawListOrder(run.get(), 7);
    EXPECT_EQ(Order(), (std::vector<int32_t>{-1, 2, 1, 0})) << c.name;
    EXPECT_EQ(run->stencilCount, 1) << c.name;
    EXPECT_EQ(notes.Count("[drawlist] f0 loc=007 the Y sort: $0E00's chain is malformed\n"), c.malformed ? 1 : 0)
        << c.name;
  }
}

TEST_F(ObjectOrder, LayersComeFirstAndTiesKeepTheirOrder) {
  run->drawCount = 0;
  Entry(0, 0, 10, 2, 0);
  Entry(1, 1, 50, 0, 0);
  Entry(2, 2, 30, 1, 0);
  Entry(3, 3, 30, 1, 0);
  Entry(4, 4, 20, 1, 0);
  QvFieldDrawListOrder(run.get(), 0);
  EXPECT_EQ(Order(), (std::vector<int32_t>{1, 4, 2, 3, 0}));
}

// ---- Margins ----

class ObjectMargins : public ObjectPass {
 protected:
  static constexpr int32_t kWidth = 544, kMargin = 144;
  void SetUp() override {
    ObjectPass::SetUp();
    wide.assign(3 * kWidth * 224, 1);
    wideCoverage.assign(kWidth * 224, 0);
    run->drawFrame = wide.data();
    run->drawFrameWidth = kWidth;
    run->drawCoverage = wideCoverage.data();
    QvPlotState* plot = QvRenderPlotState();
    plot->frameWidth = kWidth;
    plot->margin = kMargin;
    motion = QvMotionCurrent();
    QvMotionBegin(motion, kWidth);
    run->drawMotion = motion;
    plot->motion = motion;
  }
  // Object n, left out of the game's view ($0F00+2n = 0), at frame column sx.
  void Outside(int n, int32_t sx, int32_t sprite = kSprite) {
    Object(n, sprite, sx, 100, 0x00, 0x00);
    QvWramWrite8(w, 0x7E0F00 + 2 * uint32_t(n), 0);
    QvWramWrite8(w, 0x7E1100 + 2 * uint32_t(n), 4);
    QvWramWrite8(w, 0x7E1A81 + 2 * uint32_t(n), 1);
  }
  Rgb WideAt(int32_t x, int32_t y) const {
    const uint8_t* p = &wide[3 * (size_t(y) * kWidth + size_t(x))];
    return Rgb{p[0], p[1], p[2]};
  }
  void Frame() {
    QvMotionBegin(motion, kWidth);
    QvFieldObjectFramesChoose(run.get());
    QvFieldStencilDraw(run.get());
    QvFieldMarginObjectsDraw(run.get(), kWidth, kMargin);
  }
  std::vector<uint8_t> wide, wideCoverage;
  QvMotionRecord* motion = nullptr;
};

TEST_F(ObjectMargins, ObjectsLeftOutOfTheViewAreDrawnInTheMargins) {
  struct Case {
    const char* name;
    int32_t sx;
    uint8_t mode, draw;  // $1100, $1A81
    bool drawn;
  } cases[] = {
      {"at margin - 24", kMargin - 24, 4, 1, true},
      {"at margin - 23", kMargin - 23, 4, 1, false},
      {"at margin + 280", kMargin + 280, 4, 1, true},
      {"mode 7", 40, 7, 1, false},
      {"mode 8", 40, 8, 1, false},
      {"mode with bit 7", 40, 0x80, 1, false},
      {"$1A81 0", 40, 4, 0, false},
      {"$1A81 128", 40, 4, 128, false},
      {"beyond the frame", -49, 4, 1, false},
      {"at margin + 279", kMargin + 279, 4, 1, false},
      {"$1A81 127", 40, 4, 127, true},
      {"mode 6", 40, 6, 1, true},
      {"mode $7F", 40, 0x7F, 1, true},
  };
  const int32_t count = int32_t(sizeof cases / sizeof cases[0]);
  s->objectCount = count;
  for (int32_t n = 0; n < count; n++) {
    Outside(n, cases[n].sx);
    QvWramWrite8(w, 0x7E1100 + 2 * uint32_t(n), cases[n].mode);
    QvWramWrite8(w, 0x7E1A81 + 2 * uint32_t(n), cases[n].draw);
    // One object a line band apart, so that each block is its own.
    s->posY[n] = 20 + 15 * n;
  }
  Frame();
  int32_t drawnCount = 0;
  for (int32_t n = 0; n < count; n++) {
    const Case& c = cases[n];
    EXPECT_EQ(run->sideDrawn[n], c.drawn ? 1 : 0) << c.name;
    if (c.drawn) {
      drawnCount++;
      // The standing animation's first step: frame 2, above every layer.
      EXPECT_EQ(WideAt(c.sx - 8, 20 + 15 * n - 15), FrameColour(2)) << c.name;
      EXPECT_EQ(wideCoverage[size_t(20 + 15 * n - 15) * kWidth + size_t(c.sx - 8)], 1) << c.name;
    }
  }
  ASSERT_EQ(motion->objectCount, drawnCount);
  EXPECT_EQ(motion->objectIds[0], 0);
  // Motion id 8 (the first object), marked +128 as a priority-3 sprite pixel.
  EXPECT_EQ(motion->ids[size_t(5) * kWidth + size_t(kMargin - 32)], 8 + 128);
}

TEST_F(ObjectMargins, TheMarginDrawStopsAtTheFramesEdges) {
  struct Case {
    const char* name;
    int32_t sx, sy;
    bool drawn;
  } cases[] = {
      {"sx -48", -48, 100, true},
      {"sx width + 47", kWidth + 47, 100, true},
      {"sx width + 48", kWidth + 48, 100, false},
      {"sy -16", 40, -16, true},
      {"sy -17", 40, -17, false},
      {"sy 287", 40, 287, true},
      {"sy 288", 40, 288, false},
  };
  const int32_t count = int32_t(sizeof cases / sizeof cases[0]);
  s->objectCount = count;
  for (int32_t n = 0; n < count; n++) {
    Outside(n, cases[n].sx);
    s->posY[n] = cases[n].sy;
  }
  Frame();
  for (int32_t n = 0; n < count; n++) EXPECT_EQ(run->sideDrawn[n], cases[n].drawn ? 1 : 0) << cases[n].name;
}

TEST_F(ObjectMargins, TheDrawnObjectsMotionIdIsThePixelIdOnlyForItsDraw) {
  s->objectCount = 2;
  Outside(0, 40);
  Outside(1, 60);
  s->posY[1] = 150;
  QvPlotState* plot = QvRenderPlotState();
  plot->pixelId = 3;
  Frame();
  EXPECT_EQ(plot->pixelId, 3);
  ASSERT_EQ(motion->objectCount, 2);
  EXPECT_EQ(motion->objectIds[1], 1);
  EXPECT_EQ(motion->objectX[1], 60);
  EXPECT_EQ(motion->objectY[1], 150);
  // The second object's pixels carry the second id.
  EXPECT_EQ(motion->ids[size_t(150 - 15) * kWidth + size_t(60 - 8)], 9 + 128);
  EXPECT_EQ(motion->ids[size_t(100 - 15) * kWidth + size_t(40 - 8)], 8 + 128);
}

TEST_F(ObjectMargins, ASideRecordIsKeptWhenAConditionFailsAndClearedInTheView) {
  s->objectCount = 1;
  Outside(0, 40);
  Frame();
  ASSERT_EQ(run->sideDrawn[0], 1);
  const QvFieldSpriteAnim before = run->sideAnim[0];
  ASSERT_EQ(before.anim, 0);
  auto kept = [&](const char* why) {
    EXPECT_EQ(run->sideDrawn[0], 0) << why;
    EXPECT_EQ(run->sideAnim[0].anim, before.anim) << why;
    EXPECT_EQ(run->sideAnim[0].position, before.position) << why;
    EXPECT_EQ(run->sideAnim[0].timer, before.timer) << why;
    EXPECT_EQ(run->sideAnim[0].key, before.key) << why;
  };
  // Each failing condition leaves the record as it was: $1A81 cleared ...
  QvWramWrite8(w, 0x7E1A81, 0);
  Frame();
  kept("$1A81 0");
  // ... closer than 24 columns to the view without last frame's side draw ...
  QvWramWrite8(w, 0x7E1A81, 1);
  s->posX[0] = kMargin - 10;
  Frame();
  kept("near the view");
  // ... and past the frame's edge.
  s->posX[0] = -60;
  Frame();
  kept("past the edge");
  // Visible again at the view's last column, not listed and not side-drawn
  // last frame: the game's; the record is cleared.
  QvWramWrite8(w, 0x7E1A81, 1);
  QvWramWrite8(w, 0x7E0F00, 1);
  s->posX[0] = kMargin + 255;
  Frame();
  EXPECT_EQ(run->sideDrawn[0], 0);
  EXPECT_EQ(run->sideAnim[0].anim, -1);
}

TEST_F(ObjectMargins, AVisibleSideObjectThatLeftTheViewStaysInTheMargin) {
  struct Case {
    const char* name;
    int32_t sx;
    bool drawn;
  } cases[] = {
      {"view's first column", kMargin, false},
      {"view's last column", kMargin + 255, false},
      {"one left of the view", kMargin - 1, true},
      {"one right of the view", kMargin + 256, true},
  };
  for (const Case& c : cases) {
    s->objectCount = 1;
    Outside(0, kMargin - 30);
    Frame();
    ASSERT_EQ(run->sideDrawn[0], 1) << c.name;
    // Visible now but a stencil entry (not marked): only its column decides.
    QvWramWrite8(w, 0x7E0F00, 1);
    s->posX[0] = c.sx;
    Frame();
    ASSERT_EQ(run->drawCount, 1) << c.name;
    ASSERT_EQ(run->drawList[0].stencil, 1) << c.name;
    EXPECT_EQ(run->sideDrawn[0], c.drawn ? 1 : 0) << c.name;
    EXPECT_EQ(run->sideAnim[0].anim, c.drawn ? 0 : -1) << c.name;
  }
}

TEST_F(ObjectMargins, AMarginDrawDoesNotEndACountedAnimation) {
  s->objectCount = 1;
  Outside(0, 40);
  QvFieldObject& o = s->objects[0];
  o.animMode = 2;
  o.secondaryAnim = 0;
  o.animLoops = 1;
  o.animLooping = 1;
  o.frameIndex = 1;
  QvFieldObjectFramesChoose(run.get());
  o.animLooping = 1;
  o.frameIndex = 1;
  for (int f = 0; f < 8; f++) QvFieldMarginObjectsDraw(run.get(), kWidth, kMargin);
  EXPECT_EQ(run->sideDrawn[0], 1);
  EXPECT_EQ(o.frameIndex, 1);
  EXPECT_EQ(o.animLooping, 1);
}

TEST_F(ObjectMargins, WithoutABlobTheMarginDrawShowsTheChosenFrame) {
  LegsOn();
  s->objectCount = 2;
  // Object 0: the game's upload names frame 3; object 1's pieces are not
  // ready (no frame): frame 0.
  Outside(0, 40, kSpriteNoBlob);
  Outside(1, 60, kSpriteNoBlob);
  s->posY[1] = 150;
  QvWramWrite8(w, 0x7E1B00, 0x80);
  QvWramWrite8(w, 0x7E0F01, 3);
  Frame();
  ASSERT_EQ(run->objFrame[0], 3);
  ASSERT_EQ(run->objFrame[1], -1);
  EXPECT_EQ(WideAt(32, 85), FrameColour(3));
  EXPECT_EQ(WideAt(52, 135), FrameColour(0));
  EXPECT_EQ(run->sideDrawn[1], 1);
}

TEST_F(ObjectMargins, ASideDrawnObjectStaysUntilTheGameDrawsIt) {
  s->objectCount = 1;
  Outside(0, kMargin - 24);
  Frame();
  ASSERT_EQ(run->sideDrawn[0], 1);
  // Closer than 24 columns but drawn there last frame: still drawn.
  s->posX[0] = kMargin - 10;
  Frame();
  EXPECT_EQ(run->sideDrawn[0], 1);
  // Visible in the game's view: the game draws it; its side animation starts over.
  s->posX[0] = kMargin + 100;
  QvWramWrite8(w, 0x7E0F00, 1);
  Frame();
  EXPECT_EQ(run->sideDrawn[0], 0);
  EXPECT_EQ(run->sideAnim[0].anim, -1);
  // Listed and visible, but in the margin after being drawn there: the game
  // draws it in its list.
  s->posX[0] = kMargin - 24;
  QvWramWrite8(w, 0x7E0F00, 0);
  Frame();
  ASSERT_EQ(run->sideDrawn[0], 1);
  QvWramWrite8(w, 0x7E0F00, 1);
  QvWramWrite8(w, 0x7E0C00, 0x20);
  Frame();
  EXPECT_EQ(run->sideDrawn[0], 0);
}

TEST_F(ObjectMargins, NoMarginsAtTheGamesWidthOrInABattle) {
  s->objectCount = 1;
  Outside(0, 40);
  QvFieldObjectFramesChoose(run.get());
  QvFieldMarginObjectsDraw(run.get(), 256, 0);
  EXPECT_EQ(run->sideDrawn[0], 0);
  QvFieldObjectPass(run.get(), kWidth, kMargin, 1, 0);
  EXPECT_EQ(run->sideDrawn[0], 0);
  QvFieldObjectPass(run.get(), kWidth, kMargin, 0, 0);
  EXPECT_EQ(run->sideDrawn[0], 1);
  EXPECT_EQ(WideAt(32, 85), FrameColour(2));
}

// ---- The pop trace ----

class WidePop : public ObjectMargins {
 protected:
  static constexpr int32_t kLocation = 0x12;
  enum Kind { kNone, kMarginObj, kGameObj };
  void SetUp() override {
    ObjectMargins::SetUp();
    s->objectCount = 1;
    s->brightness = 15;
    run->drawBrightness = 15;
    QvFieldObjectPassTestReset();
  }
  void TearDown() override {
    QvFieldObjectPassTestReset();
    ObjectMargins::TearDown();
  }
  // Object 0 at frame column sx, line 100: drawn by nothing (left out of the
  // view and $1A81 = 0), in the margin (left out of the view), or by the game.
  void Place(Kind k, int32_t sx) {
    Outside(0, sx);
    if (k == kNone) QvWramWrite8(w, 0x7E1A81, 0);
    if (k == kGameObj) QvWramWrite8(w, 0x7E0F00, 1);
  }
  // One field frame's object pass; what it printed on standard output.
  std::string Pass(int battle = 0, int32_t width = kWidth, int32_t location = kLocation) {
    testing::internal::CaptureStdout();
    QvMotionBegin(motion, kWidth);
    QvFieldObjectPass(run.get(), width, width > 256 ? kMargin : 0, battle, location);
    return testing::internal::GetCapturedStdout();
  }
  std::string Line(const char* event, char side, int32_t x, int32_t fromX, int view, int rom, int onSide, int latch,
                   int draw) {
    char want[320];
    snprintf(want, sizeof want,
             "widepop: f%d loc=%03X obj0 %s %c at (%d,100) from (%d,100) spr=%02X ip=%04X | scr (%d,100) view %d rom "
             "%d side %d latch %02X $1A81 %02X $1100 04\n",
             int(run->frame), unsigned(kLocation), event, side, x, fromX, unsigned(kSprite),
             unsigned(QvFieldObjScriptPos(s, 0, nullptr)), x, view, rom, onSide, latch, draw);
    return want;
  }
};

// Between two steady wide frames an object that starts, stops or moves far
// being drawn beside the view is named, with the side it is on; the picture
// not being steady (sprites hidden, dimmed now or last frame, a new
// location, a skipped frame) or a frame of the game's width names nothing.
TEST_F(WidePop, ObjectsThatPopBesideTheViewAreNamedOnASteadyPicture) {
  enum Tweak { kPlain, kHidden, kScriptDim, kRunDim, kDimBefore, kNewLocation, kSkip, kNarrow, kSwitchZero };
  struct Case {
    const char* name;
    Kind before;
    int32_t beforeSx;
    Kind after;
    int32_t afterSx;
    Tweak tweak;
    const char* event;  // null: nothing printed
    char side;
    int view, rom, onSide, latch, draw;
  } cases[] = {
      {"appears in the left margin", kNone, 60, kMarginObj, 40, kPlain, "appear", 'L', 0, 0, 1, 0, 1},
      {"the game draws it far right", kNone, 60, kGameObj, kMargin + 268, kPlain, "appear", 'R', 0, 1, 0, 0, 1},
      {"12 px right of the view: no pop", kNone, 60, kGameObj, kMargin + 267, kPlain, nullptr, ' ', 0, 0, 0, 0, 0},
      {"12 px left of the view: no pop", kNone, 60, kGameObj, kMargin - 12, kPlain, nullptr, ' ', 0, 0, 0, 0, 0},
      {"at the frame's left edge - 3", kNone, 60, kMarginObj, -3, kPlain, "appear", 'L', 0, 0, 1, 0, 1},
      {"past the frame's left edge", kNone, 60, kMarginObj, -4, kPlain, nullptr, ' ', 0, 0, 0, 0, 0},
      {"jumps 20 px in the margin", kMarginObj, 40, kMarginObj, 20, kPlain, "jump", 'L', 0, 0, 1, 1, 1},
      {"moves 16 px: no jump", kMarginObj, 40, kMarginObj, 24, kPlain, nullptr, ' ', 0, 0, 0, 0, 0},
      {"vanishes from the left margin", kMarginObj, 40, kNone, 40, kPlain, "vanish", 'L', 0, 0, 0, 1, 0},
      {"vanishes from the right margin", kMarginObj, kMargin + 300, kNone, kMargin + 300, kPlain, "vanish", 'R', 0,
       0, 0, 1, 0},
      {"stays in the margin", kMarginObj, 40, kMarginObj, 40, kPlain, nullptr, ' ', 0, 0, 0, 0, 0},
      {"sprites hidden", kNone, 60, kMarginObj, 40, kHidden, nullptr, ' ', 0, 0, 0, 0, 0},
      {"script brightness 14", kNone, 60, kMarginObj, 40, kScriptDim, nullptr, ' ', 0, 0, 0, 0, 0},
      {"transition brightness 14", kNone, 60, kMarginObj, 40, kRunDim, nullptr, ' ', 0, 0, 0, 0, 0},
      {"brightness 14 last frame", kNone, 60, kMarginObj, 40, kDimBefore, nullptr, ' ', 0, 0, 0, 0, 0},
      {"another location", kNone, 60, kMarginObj, 40, kNewLocation, nullptr, ' ', 0, 0, 0, 0, 0},
      {"a frame skipped", kNone, 60, kMarginObj, 40, kSkip, nullptr, ' ', 0, 0, 0, 0, 0},
      {"width 256", kNone, 60, kMarginObj, 40, kNarrow, nullptr, ' ', 0, 0, 0, 0, 0},
      {"switch 0", kNone, 60, kMarginObj, 40, kSwitchZero, nullptr, ' ', 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    QvTestEnv on("QV_WIDEPOP", c.tweak == kSwitchZero ? "0" : "1");
    QvFieldObjectPassTestReset();
    memset(run->sideDrawn, 0, sizeof run->sideDrawn);
    s->brightness = c.tweak == kDimBefore ? 14 : 15;
    run->drawBrightness = 15;
    run->frame = 1000;
    Place(c.before, c.beforeSx);
    Pass();
    Pass();  // the first frame traced is never live
    Place(c.after, c.afterSx);
    s->brightness = c.tweak == kScriptDim ? 14 : 15;
    run->drawBrightness = c.tweak == kRunDim ? 14 : 15;
    run->frame += c.tweak == kSkip ? 2 : 1;
    std::string out = Pass(c.tweak == kHidden, c.tweak == kNarrow ? 256 : kWidth,
                           c.tweak == kNewLocation ? kLocation + 1 : kLocation);
    std::string want = c.event ? Line(c.event, c.side, c.afterSx, c.beforeSx, c.view, c.rom, c.onSide, c.latch,
                                      c.draw)
                               : std::string();
    EXPECT_EQ(out, want) << c.name;
  }
}

// A hidden frame in between leaves the next one not live: the frame traced
// last is no longer the one before.
TEST_F(WidePop, AfterHiddenSpritesThePictureIsNotSteady) {
  QvTestEnv on("QV_WIDEPOP", "1");
  QvFieldObjectPassTestReset();
  run->frame = 10;
  Place(kNone, 60);
  Pass();
  run->frame++;
  Pass(1);
  run->frame++;
  Place(kMarginObj, 40);
  EXPECT_EQ(Pass(), "");
  run->frame++;
  Place(kNone, 40);
  EXPECT_EQ(Pass(), Line("vanish", 'L', 40, 40, 0, 0, 0, 1, 0));
}

// With "2", every 60th frame names each object in a margin, live or not;
// with "1", never.
TEST_F(WidePop, ValueTwoNamesTheSideObjectsEverySixtiethFrame) {
  for (const char* value : {"1", "2"}) {
    QvTestEnv on("QV_WIDEPOP", value);
    QvFieldObjectPassTestReset();
    Place(kMarginObj, 40);
    std::string out;
    for (uint32_t f = 58; f <= 121; f++) {
      if (f == 119) continue;  // frame 120 does not follow the last one traced
      run->frame = f;
      out += Pass();
    }
    std::string want = value[0] == '2' ? "widepop: f60 loc=012 obj0 side-only L at (40,100) live=1\n"
                                         "widepop: f120 loc=012 obj0 side-only L at (40,100) live=0\n"
                                       : "";
    EXPECT_EQ(out, want) << value;
  }
}

}  // namespace
