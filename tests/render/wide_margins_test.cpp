#include "render/wide_margins.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "data/wide_data.h"
#include "field/field_scene.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/field_picture.h"
#include "render/motion_record.h"
#include "render/scene.h"
#include "render/scene_compose.h"
#include "render/wide_compose.h"
#include "render/wipe_mask.h"
#include "support/field_frame.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"
#include "support/wide_data_writer.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

Rgb Standard(int i) {
  std::array<uint8_t, 3> c = QvTestStandardColour(i);
  return {c[0], c[1], c[2]};
}
constexpr Rgb kBlack{0, 0, 0};

void ResetAll() {
  QvWideMarginsTestReset();
  QvWideComposeTestReset();
  QvWideDataTestReset();
  QvOptionsTestReset();
  QvOptionsGet()->steam_margins = 0;
  QvMotionTestReset();
}

// A field scene record over a scene: bounds in pixels, a base picture of
// the given width (only its pointer and width are looked at here).
QvFieldScene Record(QvScene* s, int32_t location, int32_t x0, int32_t x1, int32_t picture_width) {
  QvFieldScene fs{};
  fs.scene = s;
  fs.location = location;
  fs.boundsLeft = x0;
  fs.boundsTop = 0;
  fs.boundsRight = x1;
  fs.boundsBottom = 224;
  fs.pictureWidth = picture_width;
  fs.pictureHeight = 224;
  return fs;
}

// ---- Margin ----------------------------------------------------------------

struct MarginCase {
  int32_t width, location, x0, x1, pictureWidth, cameraX, margin;
};

class WideMarginTable : public ::testing::TestWithParam<MarginCase> {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
};

TEST_P(WideMarginTable, WideCameraGivesTheMargin) {
  const MarginCase& c = GetParam();
  QvFieldScene fs = Record(nullptr, c.location, c.x0, c.x1, c.pictureWidth);
  EXPECT_EQ(QvWideMargin(&fs, c.width, c.cameraX), c.margin);
  EXPECT_EQ(QvWideMarginStep(nullptr, &fs, c.width, c.cameraX), c.margin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideMarginTable,
    ::testing::Values(MarginCase{256, 7, 0, 1000, 1000, 300, 0},        // 256 columns: no margin
                      MarginCase{428, 7, 0, 1000, 1000, 0, 0},          // frame starts at the left edge
                      MarginCase{428, 0x06C, 0, 1000, 1000, 0, 86},     // the view held inside the bounds
                      MarginCase{428, 0x106, 0, 1000, 1000, 0, 86},
                      MarginCase{428, 0x107, 0, 1000, 1000, 0, 86},
                      MarginCase{428, 0x15B, 0, 1000, 1000, 0, 86},
                      MarginCase{428, 7, 0, 600, 600, 300, 128},        // lo 86, hi 258
                      MarginCase{428, 7, 0, 600, 600, 400, 172},        // clamped to width - 256
                      MarginCase{544, 7, 0, 1000, 256, 50, 144},        // no limits: centred
                      MarginCase{544, 7, 0, 600, 600, 0, 0},            // lo 144, hi 200
                      MarginCase{544, 7, 0, 400, 400, 50, 122},         // hi < lo: (144 + 0) >> 1 = 72
                      MarginCase{428, 0x1EE, 0, 2000, 2000, 1100, 76},  // lo = $400 + 86
                      MarginCase{428, 0x1A7, 0, 1000, 1000, 10, 96}));  // R taken as 256: hi -86, wide 0

TEST(WideMargin, WithoutARecordTheViewIsCentred) {
  EXPECT_EQ(QvWideMargin(nullptr, 544, 1234), 144);
  EXPECT_EQ(QvWideMargin(nullptr, 200, 0), 0);
}

TEST(WideScrollBounds, NarrowPictureWrapsWithoutLimits) {
  QvFieldScene fs = Record(nullptr, 7, 16, 528, 511);
  int32_t l = 0, r = 0;
  QvWideScrollBounds(&fs, 428, &l, &r);
  EXPECT_EQ(l, -0x40000000);
  EXPECT_EQ(r, 0x40000000);
  fs.pictureWidth = 512;
  QvWideScrollBounds(&fs, 428, &l, &r);
  EXPECT_EQ(l, 16);
  EXPECT_EQ(r, 528);
  QvWideScrollBounds(nullptr, 428, &l, &r);
  EXPECT_EQ(l, -0x40000000);
}

// ---- Layers ----------------------------------------------------------------

TEST(WideExtLayersPick, EachLayerNeedsItsBitAndFourZeroBytes) {
  struct Case {
    uint8_t on;
    uint32_t nonzero;  // 0 none
    int32_t layers;
  };
  const Case cases[] = {
      {0x06, 0, 6},        {0x02, 0, 2},        {0x04, 0, 4},        {0x00, 0, 0},        {0x06, 0x7E1D37, 4},
      {0x06, 0x7E1D38, 4}, {0x06, 0x7E1D26, 4}, {0x06, 0x7E1D27, 4}, {0x06, 0x7E1D39, 2}, {0x06, 0x7E1D3A, 2},
      {0x06, 0x7E1D28, 2}, {0x06, 0x7E1D29, 2}, {0x01, 0, 0},
  };
  static QvWram w;
  for (const Case& c : cases) {
    memset(&w, 0, sizeof w);
    QvWramWrite8(&w, 0x7E1D36, c.on);
    if (c.nonzero) QvWramWrite8(&w, c.nonzero, 1);
    EXPECT_EQ(QvWideExtLayersPick(&w), c.layers) << std::hex << int(c.on) << " " << c.nonzero;
  }
  EXPECT_EQ(QvWideExtLayersPick(nullptr), 0);
}

TEST(WideMirrorX, MirroredLayersReflectEvery256Columns) {
  QvWideMarginsTestReset();
  QvWideFrameLayersSet(6, 2, 0, 40);
  EXPECT_EQ(QvWideMirrorX(2, 300), 211 + 40);  // e = 300
  EXPECT_EQ(QvWideMirrorX(2, 10), 10 + 40);
  EXPECT_EQ(QvWideMirrorX(2, -1), 0 + 40);     // e = 511
  EXPECT_EQ(QvWideMirrorX(2, 512), 0 + 40);
  EXPECT_EQ(QvWideMirrorX(4, 300), 300);       // not mirrored
  QvWideFrameLayersSet(6, 4, 100, 0);
  EXPECT_EQ(QvWideMirrorX(4, 99), 0);          // e = 511
  EXPECT_EQ(QvWideMirrorX(4, 355), 255);
  EXPECT_EQ(QvWideMirrorX(4, 356), 255);       // e = 256
  QvWideMarginsTestReset();
}

TEST(WideSideRules, TableEntries) {
  EXPECT_EQ(QvWideSideRules(0x008), 3);
  EXPECT_EQ(QvWideSideRules(0x1EF), 3);
  EXPECT_EQ(QvWideSideRules(0x0DD), 2);
  EXPECT_EQ(QvWideSideRules(0x16D), 2);
  EXPECT_EQ(QvWideSideRules(0x009), 0);
  EXPECT_EQ(QvWideSideRules(-1), 0);
  EXPECT_EQ(QvWideSideRules(0x10008), 0);
}

class WideScene : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    d = QvTestSceneStandard();
  }
  void TearDown() override { ResetAll(); }
  void Make() {
    s.reset(QvTestSceneMake(d));
    ASSERT_TRUE(s);
  }
  QvTestSceneDesc d;
  QvTestScenePtr s;
};

TEST_F(WideScene, CoveredLayersFollowTheFrontLayersAndTheCache) {
  QvTestSceneFill(d, 0, 1);  // BG1 solid everywhere
  QvTestSceneFill(d, 1, 2);
  QvTestSceneCell(d, 0, 3, 2, 511);  // one hole in BG1
  Make();
  QvFieldScene fs = Record(s.get(), 7, 0, 256, 256);
  uint8_t pic_a = 0, pic_b = 0;
  fs.picture = &pic_a;
  // BG2 shows through the hole; BG3 is covered by BG2 there.
  EXPECT_EQ(QvWideCoveredLayers(&fs, 6), 4);
  // The hole filled: same key and picture, the cached result.
  s->map[0][2 * 16 + 3] = 1;
  s->canvasesStale = 1;
  EXPECT_EQ(QvWideCoveredLayers(&fs, 6), 4);
  // Only the picture changed: the remembered point is covered now, a full scan.
  fs.picture = &pic_b;
  EXPECT_EQ(QvWideCoveredLayers(&fs, 6), 6);
  // A new hole with only the picture changed: covered layers stay covered ...
  s->map[0][5 * 16 + 9] = 511;
  s->canvasesStale = 1;
  for (int i = 2; i < 64; i++) {
    fs.picture = i % 2 ? &pic_b : &pic_a;
    EXPECT_EQ(QvWideCoveredLayers(&fs, 6), 6) << i;
  }
  // ... until the 64th such call scans again.
  fs.picture = &pic_a;
  EXPECT_EQ(QvWideCoveredLayers(&fs, 6), 4);
  // Another change of the key scans fully at once.
  s->map[0][5 * 16 + 9] = 1;
  s->canvasesStale = 1;
  fs.boundsBottom = 200;
  EXPECT_EQ(QvWideCoveredLayers(&fs, 6), 6);
}

TEST_F(WideScene, CoveredLayersBadInput) {
  Make();
  QvFieldScene fs = Record(s.get(), 7, 0, 0, 256);  // empty range
  EXPECT_EQ(QvWideCoveredLayers(&fs, 6), 0);
  EXPECT_EQ(QvWideCoveredLayers(nullptr, 6), 0);
  fs = Record(nullptr, 7, 0, 256, 256);
  EXPECT_EQ(QvWideCoveredLayers(&fs, 6), 0);
  fs = Record(s.get(), 7, 0, 256, 256);
  EXPECT_EQ(QvWideCoveredLayers(&fs, 1), 0);  // BG1 is never asked about
}

TEST_F(WideScene, LayerPixelFrontToBackWithMirrorAndOffsets) {
  QvTestSceneFill(d, 1, 2);          // BG2 colour 17
  QvTestSceneCell(d, 1, 0, 0, 7);    // BG2 cell (0, 0) colour 81
  QvTestSceneCell(d, 2, 1, 0, 1);    // BG3 cell (1, 0) colour 5 (low)
  Make();
  QvSceneLayerSet set;
  ASSERT_TRUE(QvSceneLayerSetGet(s.get(), &set));
  QvWideFrameSceneSet(s.get());
  uint8_t rgb[3];
  QvWideFrameLayersSet(6, 0, 0, 0);
  EXPECT_EQ(QvWideLayerPixel(&set, 2, 3, 3, 0, 0, 0, 0, rgb), 2);
  EXPECT_EQ(Rgb({rgb[0], rgb[1], rgb[2]}), Standard(81));
  // BG2 before BG3 low in the front-to-back order.
  EXPECT_EQ(QvWideLayerPixel(&set, 6, 20, 3, 0, 0, 0, 0, rgb), 2);
  EXPECT_EQ(QvWideLayerPixel(&set, 4, 20, 3, 0, 0, 0, 0, rgb), 4);
  EXPECT_EQ(Rgb({rgb[0], rgb[1], rgb[2]}), Standard(5));
  // Offsets and wrap: world -1 with BG2 offset 1 is canvas column 0.
  EXPECT_EQ(QvWideLayerPixel(&set, 2, -1, 0, 1, 0, 0, 0, rgb), 2);
  EXPECT_EQ(Rgb({rgb[0], rgb[1], rgb[2]}), Standard(81));
  EXPECT_EQ(QvWideLayerPixel(&set, 2, -1, 0, 0, 0, 0, 0, rgb), 2);
  EXPECT_EQ(Rgb({rgb[0], rgb[1], rgb[2]}), Standard(17));
  // Mirrored: world -1 reflects to column 0.
  QvWideFrameLayersSet(6, 2, 0, 0);
  EXPECT_EQ(QvWideLayerPixel(&set, 2, -1, 0, 0, 0, 0, 0, rgb), 2);
  EXPECT_EQ(Rgb({rgb[0], rgb[1], rgb[2]}), Standard(81));
  // Not a main layer, or nothing drawn: the backdrop and 0.
  set.mainLayers = 1;
  EXPECT_EQ(QvWideLayerPixel(&set, 6, 3, 3, 0, 0, 0, 0, rgb), 0);
  EXPECT_EQ(Rgb({rgb[0], rgb[1], rgb[2]}), Standard(0));
  EXPECT_EQ(QvWideLayerPixel(nullptr, 6, 3, 3, 0, 0, 0, 0, rgb), 0);
  EXPECT_EQ(Rgb({rgb[0], rgb[1], rgb[2]}), Standard(0));
}

TEST_F(WideScene, Bg3BlendMainSubAndMaths) {
  QvTestSceneCell(d, 2, 0, 0, 1);  // BG3 low colour 5 at cell (0, 0)
  QvTestSceneCell(d, 2, 1, 0, 2);  // BG3 high (stripes, colour 10) at cell (1, 0)
  Make();
  QvSceneLayerSet set;
  ASSERT_TRUE(QvSceneLayerSetGet(s.get(), &set));
  QvWideFrameSceneSet(s.get());
  QvWideFrameLayersSet(0, 0, 0, 0);
  const Rgb in{80, 160, 240};
  auto blend = [&](int32_t x, int32_t bg3x) {
    uint8_t rgb[3] = {in[0], in[1], in[2]};
    QvWideBg3Blend(&set, x, 0, bg3x, 0, rgb);
    return Rgb({rgb[0], rgb[1], rgb[2]});
  };
  set.mainLayers = 7;
  set.subLayers = 0;
  EXPECT_EQ(blend(16, 0), Standard(10));  // BG3 high over everything
  EXPECT_EQ(blend(3, 0), in);             // BG1/BG2 main: the incoming pixel over BG3 low
  set.mainLayers = 4;
  EXPECT_EQ(blend(3, 0), Standard(5));    // BG3 low when only BG3 is main
  EXPECT_EQ(blend(0, 16), Standard(10));  // the BG3 offset moves the sample onto BG3 high
  EXPECT_EQ(blend(100, 0), in);           // nothing: the pixel stays
  // Sub screen BG3 low under the incoming main pixel, added and halved.
  set.mainLayers = 2;
  set.subLayers = 4;
  set.mathsLayers = 2;
  set.subtract = 0;
  set.half = 1;
  Rgb expect;
  Rgb five = Standard(5);
  for (int i = 0; i < 3; i++) expect[i] = QvTestWiden(((in[i] >> 3) + (five[i] >> 3)) >> 1 > 31 ? 31 : ((in[i] >> 3) + (five[i] >> 3)) >> 1);
  EXPECT_EQ(blend(3, 0), expect);
  set.mathsLayers = 0;
  EXPECT_EQ(blend(3, 0), in);  // main not in the maths layers
  set.mainLayers = 0;
  EXPECT_EQ(blend(3, 0), five);  // no main pixel: the sub pixel
  uint8_t rgb[3] = {1, 2, 3};
  QvWideBg3Blend(nullptr, 3, 0, 0, 0, rgb);
  EXPECT_EQ(rgb[0], 1);
}

TEST_F(WideScene, Bg3BlendTakesThePerLineShiftFromItsFirstRow) {
  QvTestSceneCell(d, 2, 0, 0, 1);  // BG3 low colour 5 at cell (0, 0)
  QvTestSceneCell(d, 2, 1, 0, 2);  // BG3 high colour 10 at cell (1, 0)
  Make();
  QvSceneLayerSet set;
  ASSERT_TRUE(QvSceneLayerSetGet(s.get(), &set));
  QvWideFrameSceneSet(s.get());
  QvWideFrameLayersSet(0, 0, 0, 0);
  set.mainLayers = 4;
  set.subLayers = 0;
  auto blend = [&](int32_t y) {
    uint8_t rgb[3] = {80, 160, 240};
    QvWideBg3Blend(&set, 0, y, 0, 0, rgb);
    return Rgb({rgb[0], rgb[1], rgb[2]});
  };
  const int16_t shifts[2] = {0, 16};
  ASSERT_TRUE(QvSceneSetBg3LineShift(s.get(), shifts, 2, 2));
  EXPECT_EQ(blend(2), Standard(5));   // row 0 of the table: no shift
  EXPECT_EQ(blend(3), Standard(10));  // row 1: 16 columns on, BG3 high
  EXPECT_EQ(blend(1), Standard(5));   // before the table
  EXPECT_EQ(blend(4), Standard(5));   // past it
  QvWideFrameSceneSet(nullptr);
}

// ---- Extension picture and compose ------------------------------------------

// A room for location 7: 24 x 14 cells (4 cells each side of the 256 view),
// bank slot 1 with cell 0 index 9 and cell 1 index 12. Room layer 0 (front)
// holds cell 257 in grid columns 0-3, room layer 3 (wrap) cell 258 in
// columns 20-23.
std::vector<uint8_t> RoomFile(int32_t location = 7) {
  QvTestWideFile f;
  std::vector<uint8_t> bank(65536, 0);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 32; x++) bank[size_t(y * 256 + x)] = x < 16 ? 9 : 12;
  f.BankBytes(bank);
  QvTestWideRoomRecord r;
  r.number = uint16_t(location);
  r.width = 24;
  r.height = 14;
  r.cells.assign(5 * 24 * 14, 0);
  for (int y = 0; y < 14; y++) {
    for (int x = 0; x < 4; x++) r.cells[size_t(y * 24 + x)] = 257;
    for (int x = 20; x < 24; x++) r.cells[size_t(3 * 24 * 14 + y * 24 + x)] = 258;
  }
  r.banks.push_back({1, 0});
  f.Room(r);
  return f.Bytes();
}

class WideCompose : public WideScene {
 protected:
  void SetUp() override {
    WideScene::SetUp();
    ASSERT_TRUE(QvFieldPictureInit(&p));
  }
  void TearDown() override {
    QvFieldPictureFree(&p);
    WideScene::TearDown();
  }
  void WithRoom(int32_t location = 7) {
    file = QvTestWriteFile(dir.File("wide.dat"), RoomFile(location));
    env = std::make_unique<QvTestEnv>("QV_WIDE_DAT", file.c_str());
    QvWideDataTestReset();
    QvOptionsGet()->steam_margins = 1;
  }
  // A 428-wide frame with the view at world 0 (margin 86).
  void Frame(int32_t width = 428, int32_t margin = 86) {
    p.width = width;
    p.margin = margin;
    p.centre = (width - 256) / 2;
    p.cameraX = -margin;
    p.cameraY = 0;
    m = QvMotionCurrent();
    QvMotionBegin(m, width);
    p.motion = m;
    for (size_t i = 0; i < size_t(width) * 224 * 3; i++) p.wideCanvas[i] = 0xAB;
    memset(m->ids, 2, size_t(width) * 224);
  }
  void Run(QvFieldScene* fs) {
    QvFieldPictureFrame f{};
    f.fs = fs;
    QvWideCompose(&p, &f);
  }
  Rgb At(int32_t x, int32_t y) const {
    const uint8_t* c = p.wideCanvas + 3 * (size_t(y) * size_t(p.width) + size_t(x));
    return {c[0], c[1], c[2]};
  }
  int Id(int32_t x, int32_t y) const { return m->ids[size_t(y) * size_t(m->width) + size_t(x)]; }
  int Kind(int32_t x, int32_t y) const { return m->kinds[size_t(y) * size_t(m->width) + size_t(x)]; }
  QvFieldPicture p{};
  QvMotionRecord* m = nullptr;
  QvTestDir dir;
  std::string file;
  std::unique_ptr<QvTestEnv> env;
};

TEST_F(WideCompose, WithoutPictureTheSidesShowTheExtensionLayers) {
  QvTestSceneFill(d, 1, 2);        // BG2 colour 17
  QvTestSceneCell(d, 1, 0, 0, 7);  // cell (0, 0) colour 81
  Make();
  QvFieldScene fs = Record(s.get(), 7, 0, 256, 256);
  Frame();
  QvWideFrameLayersSet(2, 2, 0, 0);  // BG2 extends and is mirrored (origin 0, camera 0)
  Run(&fs);
  EXPECT_EQ(At(85, 0), Standard(81));  // world -1 reflects to column 0
  EXPECT_EQ(Id(85, 0), 5);
  EXPECT_EQ(At(0, 100), Standard(17));
  EXPECT_EQ(At(342, 0), Standard(17));  // world 256: e = 256 reflects to column 255
  EXPECT_EQ(Id(427, 223), 5);
  EXPECT_EQ(At(100, 0), Rgb({0xAB, 0xAB, 0xAB}));  // the view is left alone
  EXPECT_EQ(Id(100, 0), 2);
  // The view went to the game frame.
  EXPECT_EQ(p.gameFrame[0], 0xAB);
  EXPECT_EQ(m->extensionLow, 0);
  EXPECT_EQ(m->extensionHigh, 256);
  QvSceneLayerSet set{};
  QvWideLayerSetFill(&set);
  EXPECT_EQ(set.sideLayers, 2 | 2 << 8);
  EXPECT_EQ(set.mirroredLayers, 2);
  EXPECT_EQ(set.limitBits, 0);
}

TEST_F(WideCompose, RightSideRuleWithoutPictureIsBlack) {
  QvTestSceneFill(d, 1, 2);
  Make();
  QvFieldScene fs = Record(s.get(), 0x0DD, 0, 256, 256);
  Frame();
  QvWideFrameLayersSet(2, 2, 0, 0);
  Run(&fs);
  EXPECT_EQ(At(10, 50), Standard(17));
  EXPECT_EQ(Id(10, 50), 5);
  EXPECT_EQ(At(342, 50), kBlack);
  EXPECT_EQ(Id(342, 50), 2);
  QvSceneLayerSet set{};
  QvWideLayerSetFill(&set);
  EXPECT_EQ(set.sideLayers, 2);
}

TEST_F(WideCompose, UnboundedLocationKeepsTheMap) {
  QvTestSceneFill(d, 1, 2);
  Make();
  QvFieldScene fs = Record(s.get(), 7, 0, 1000, 256);
  Frame();
  QvWideFrameLayersSet(2, 0, 0, 0);
  Run(&fs);
  EXPECT_EQ(At(0, 0), Rgb({0xAB, 0xAB, 0xAB}));
  EXPECT_EQ(At(427, 0), Rgb({0xAB, 0xAB, 0xAB}));
  EXPECT_EQ(m->extensionLow, -0x40000000);
  EXPECT_EQ(m->extensionHigh, 0x40000000);
}

TEST_F(WideCompose, NoLayersNoPictureGivesBlackSides) {
  Make();
  QvFieldScene fs = Record(s.get(), 7, 0, 256, 256);
  Frame();
  QvWideFrameLayersSet(0, 0, 0, 0);
  Run(&fs);
  EXPECT_EQ(At(0, 0), kBlack);
  EXPECT_EQ(Id(0, 0), 2);
  EXPECT_EQ(At(427, 223), kBlack);
}

TEST_F(WideCompose, ExtensionPictureFromTheRoom) {
  WithRoom();
  Make();
  QvFieldScene fs = Record(s.get(), 7, 0, 256, 256);
  const QvWideExtPicture* pic = QvWideExtGet(&fs);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->gridWidth, 24);
  EXPECT_EQ(pic->side, 4);
  EXPECT_EQ(pic->uniform, 0);
  int32_t l = 0, r = 0;
  EXPECT_EQ(QvWideExtRange(&fs, &l, &r), 1);
  EXPECT_EQ(l, -64);
  EXPECT_EQ(r, 320);
  EXPECT_TRUE(QvWideExtInside(pic, -64));
  EXPECT_FALSE(QvWideExtInside(pic, -65));
  EXPECT_FALSE(QvWideExtInside(pic, 320));
  uint8_t rgb[3];
  EXPECT_EQ(QvWideExtSample(pic, -64, 0, 0, 0, 1, rgb), 2);  // room layer 0: level 2
  EXPECT_EQ(Rgb({rgb[0], rgb[1], rgb[2]}), Standard(9));
  EXPECT_EQ(QvWideExtSample(pic, 300, 5, 0, 0, 1, rgb), 8);  // the wrap picture
  EXPECT_EQ(Rgb({rgb[0], rgb[1], rgb[2]}), Standard(12));
  EXPECT_EQ(QvWideExtSample(pic, 300, 5, 0, 0, 0, rgb), 0);  // no wrap flag
  EXPECT_EQ(QvWideExtSample(pic, 300, 5, 100, 0, 1, rgb), 0);  // shifted past the picture
  EXPECT_EQ(QvWideExtSample(pic, -65, 0, 0, 0, 1, rgb), 0);
  EXPECT_EQ(QvWideExtSample(pic, 100, 300, 0, 0, 1, rgb), 0);
  // The band widens the bounds to -64 .. 320: lo 22, hi -22, wide camera 0.
  EXPECT_EQ(QvWideMargin(&fs, 428, 0), 86);
  EXPECT_EQ(QvWideMargin(&fs, 428, 30), 116);

  Frame();
  QvWideFrameLayersSet(0, 0, 0, 0);
  m->ids[size_t(5) * 428 + 30] = 8;     // an object under a front sample: replaced
  m->ids[size_t(5) * 428 + 31] = 0x88;  // an object above the high layers: kept
  m->ids[size_t(5) * 428 + 400] = 8;    // an object under a wrap sample: kept
  Run(&fs);
  EXPECT_EQ(At(22, 0), Standard(9));  // world -64
  EXPECT_EQ(Id(22, 0), 0);
  EXPECT_EQ(Kind(22, 0), 1);
  EXPECT_EQ(At(21, 0), kBlack);  // world -65: past the band
  EXPECT_EQ(Id(21, 0), 2);
  EXPECT_EQ(At(30, 5), Standard(9));
  EXPECT_EQ(At(31, 5), Rgb({0xAB, 0xAB, 0xAB}));
  EXPECT_EQ(Id(31, 5), 0x88);
  EXPECT_EQ(At(342, 0), Standard(12));  // world 256: wrap picture
  EXPECT_EQ(Kind(342, 0), 2);
  EXPECT_EQ(At(400, 5), Rgb({0xAB, 0xAB, 0xAB}));
  EXPECT_EQ(At(406, 0), kBlack);  // world 320
  EXPECT_EQ(m->extensionLow, 0);
  EXPECT_EQ(m->extensionHigh, 256);
}

TEST_F(WideCompose, SideRulesWithPictureStopTheLayersAtTheBand) {
  WithRoom(8);
  QvTestSceneFill(d, 1, 2);  // BG2 colour 17
  Make();
  QvFieldScene fs = Record(s.get(), 8, 0, 256, 256);  // both sides ruled
  Frame();
  QvWideFrameLayersSet(2, 0, 0, 0);
  Run(&fs);
  EXPECT_EQ(At(22, 0), Standard(17));  // a front sample: the layer pixel first
  EXPECT_EQ(Id(22, 0), 5);
  EXPECT_EQ(At(21, 0), kBlack);        // beyond the left limit
  EXPECT_EQ(Id(21, 0), 2);
  EXPECT_EQ(At(342, 0), Standard(17)); // no wrap sample with BG2 extending: BG2 itself
  EXPECT_EQ(Id(342, 0), 5);
  EXPECT_EQ(At(406, 0), kBlack);       // beyond the right limit
  QvSceneLayerSet set{};
  QvWideLayerSetFill(&set);
  EXPECT_EQ(set.sideLayers, 2 | 2 << 8);
  EXPECT_EQ(set.limitBits, 3);
  EXPECT_EQ(set.leftLimit, -64);
  EXPECT_EQ(set.rightLimit, 320);
}

TEST_F(WideCompose, ExtensionPictureNeedsOptionSceneAndRoom) {
  WithRoom(8);  // no room for location 7
  Make();
  QvFieldScene fs = Record(s.get(), 7, 0, 256, 256);
  EXPECT_EQ(QvWideExtGet(&fs), nullptr);
  EXPECT_EQ(QvWideExtGet(nullptr), nullptr);
  fs.location = 8;
  EXPECT_NE(QvWideExtGet(&fs), nullptr);
  QvOptionsGet()->steam_margins = 0;
  EXPECT_EQ(QvWideExtGet(&fs), nullptr);
  QvFieldScene none = Record(nullptr, 8, 0, 256, 256);
  QvOptionsGet()->steam_margins = 1;
  EXPECT_EQ(QvWideExtGet(&none), nullptr);
  int32_t l = 0, r = 0;
  EXPECT_EQ(QvWideExtRange(&none, &l, &r), 0);
  EXPECT_EQ(l, -0x40000000);
  uint8_t rgb[3];
  EXPECT_EQ(QvWideExtSample(nullptr, 0, 0, 0, 0, 1, rgb), 0);
}

TEST_F(WideCompose, ExtensionOffsetsShiftTheBand) {
  QvTestEnv dx("QV_WIDE_EXT_DX", "3");
  QvTestEnv dxl("QV_WIDE_EXT_DXL", "-2");
  QvTestEnv dxr("QV_WIDE_EXT_DXR", "5");
  QvWideMarginsTestReset();
  WithRoom();
  Make();
  QvFieldScene fs = Record(s.get(), 7, 0, 256, 256);
  int32_t l = 0, r = 0;
  EXPECT_EQ(QvWideExtRange(&fs, &l, &r), 1);
  EXPECT_EQ(l, 0 - 2 + 3 - 64);
  EXPECT_EQ(r, 256 + 64 + 5 + 3);
  QvWideMarginsTestReset();
}

TEST_F(WideCompose, ExtensionOffsetsShiftTheSamples) {
  QvTestEnv dx("QV_WIDE_EXT_DX", "3");
  QvTestEnv dxl("QV_WIDE_EXT_DXL", "-2");
  QvTestEnv dxr("QV_WIDE_EXT_DXR", "5");
  QvTestEnv dy("QV_WIDE_EXT_DY", "4");
  QvWideMarginsTestReset();
  WithRoom();
  Make();
  QvFieldScene fs = Record(s.get(), 7, 0, 256, 256);
  const QvWideExtPicture* pic = QvWideExtGet(&fs);
  ASSERT_NE(pic, nullptr);
  uint8_t rgb[3];
  // Left of x0: px = x + 64 + 2 - 3; the front picture covers px 0-63.
  EXPECT_EQ(QvWideExtSample(pic, -63, 10, 0, 0, 1, rgb), 2);  // px 0
  EXPECT_EQ(Rgb({rgb[0], rgb[1], rgb[2]}), Standard(9));
  EXPECT_EQ(QvWideExtSample(pic, -64, 10, 0, 0, 1, rgb), 0);  // past the band
  // Right of x0: px = x + 64 - 5 - 3; the wrap picture covers px 320-383.
  EXPECT_EQ(QvWideExtSample(pic, 263, 10, 0, 0, 1, rgb), 0);  // px 319
  EXPECT_EQ(QvWideExtSample(pic, 264, 10, 0, 0, 1, rgb), 8);  // px 320
  EXPECT_EQ(Rgb({rgb[0], rgb[1], rgb[2]}), Standard(12));
  EXPECT_EQ(QvWideExtSample(pic, 327, 10, 0, 0, 1, rgb), 8);  // px 383
  // py = y - 4: the front picture starts at line 4 and reaches line 227.
  EXPECT_EQ(QvWideExtSample(pic, -63, 3, 0, 0, 1, rgb), 0);
  EXPECT_EQ(QvWideExtSample(pic, -63, 4, 0, 0, 1, rgb), 2);
  EXPECT_EQ(QvWideExtSample(pic, -63, 227, 0, 0, 1, rgb), 2);
  EXPECT_EQ(QvWideExtSample(pic, -63, 228, 0, 0, 1, rgb), 0);
  // The wrap picture repeats vertically.
  EXPECT_EQ(QvWideExtSample(pic, 264, 3, 0, 0, 1, rgb), 8);
  EXPECT_EQ(QvWideExtSample(pic, 264, 3, 0, -1000, 1, rgb), 8);
  QvWideMarginsTestReset();
}

TEST_F(WideCompose, BadInputDoesNothing) {
  Make();
  QvFieldScene fs = Record(s.get(), 7, 0, 256, 256);
  Frame();
  p.width = 256;
  Run(&fs);
  EXPECT_EQ(At(0, 0), Rgb({0xAB, 0xAB, 0xAB}));
  p.width = 600;
  Run(&fs);
  QvWideCompose(nullptr, nullptr);
  // No scene: the sides are left, the view still goes back.
  Frame();
  memset(p.gameFrame, 0, 256 * 224 * 3);
  Run(nullptr);
  EXPECT_EQ(At(0, 0), Rgb({0xAB, 0xAB, 0xAB}));
  EXPECT_EQ(p.gameFrame[3 * 255], 0xAB);
  // A margin out of range is clamped.
  Frame(428, 500);
  memset(p.gameFrame, 0, 256 * 224 * 3);
  p.wideCanvas[3 * 172] = 0x11;
  Run(&fs);
  EXPECT_EQ(At(172, 0), Rgb({0x11, 0xAB, 0xAB}));
  EXPECT_EQ(p.gameFrame[0], 0x11);
}

// ---- Frame finish -------------------------------------------------------------

class FrameFinish : public ::testing::Test {
 protected:
  static constexpr int32_t kW = 544;
  void SetUp() override {
    QvMotionTestReset();
    canvas.resize(size_t(kW) * 224 * 3);
    out.assign(size_t(kW) * 224 * 3, 0x55);
    game.resize(256 * 224 * 3);
    for (int y = 0; y < 224; y++)
      for (int x = 0; x < kW; x++) {
        uint8_t* c = &canvas[3 * size_t(y * kW + x)];
        c[0] = uint8_t(x);
        c[1] = uint8_t(y);
        c[2] = uint8_t(x >> 8 | 0x40);
      }
    m = QvMotionCurrent();
    QvMotionBegin(m, kW);
    memset(m->ids, 2, size_t(kW) * 224);
  }
  void TearDown() override {
    QvWipeMaskLines* wl = const_cast<QvWipeMaskLines*>(QvWipeMaskLinesGet());
    memset(wl->marked, 0, sizeof wl->marked);
    QvMotionTestReset();
  }
  // The game frame: the canvas's view at the margin, scaled by b.
  void Game(int32_t margin, int32_t b) {
    for (int y = 0; y < 224; y++)
      for (int x = 0; x < 256; x++)
        for (int i = 0; i < 3; i++)
          game[3 * size_t(y * 256 + x) + i] = uint8_t(canvas[3 * size_t(y * kW + margin + x) + i] * b / 15);
  }
  Rgb Out(int32_t x, int32_t y) const {
    const uint8_t* c = &out[3 * size_t(y * kW + x)];
    return {c[0], c[1], c[2]};
  }
  Rgb Canvas(int32_t x, int32_t y, int32_t b = 15) const {
    const uint8_t* c = &canvas[3 * size_t(y * kW + x)];
    return {uint8_t(c[0] * b / 15), uint8_t(c[1] * b / 15), uint8_t(c[2] * b / 15)};
  }
  void Finish(int32_t margin, int32_t centre, int32_t b, int32_t blank) {
    QvRenderFrameFinish(out.data(), canvas.data(), game.data(), kW, margin, centre, b, blank, m);
  }
  std::vector<uint8_t> canvas, out, game;
  QvMotionRecord* m = nullptr;
};

TEST_F(FrameFinish, CentredViewTakesTheGameFrame) {
  Game(144, 15);
  for (int x = 0; x < 10; x++) memset(&game[3 * size_t(7 * 256 + x)], 0xEE, 3);
  Finish(144, 144, 15, 0);
  EXPECT_EQ(Out(0, 7), Canvas(0, 7));
  EXPECT_EQ(Out(144, 7), Rgb({0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(Out(154, 7), Canvas(154, 7));
  EXPECT_EQ(Out(543, 223), Canvas(543, 223));
}

TEST_F(FrameFinish, OffCentreTextBoxGoesToTheCentre) {
  const int32_t margin = 100, centre = 144;
  Game(margin, 15);
  // A text box over the whole view width on line 150, and a few pixels of it
  // on line 20.
  for (int x = 0; x < 256; x++) memset(&game[3 * size_t(150 * 256 + x)], 0xF0, 3);
  for (int x = 10; x < 20; x++) memset(&game[3 * size_t(20 * 256 + x)], 0xF0, 3);
  // A field pixel with motion id 0 counts as an overlay.
  m->ids[size_t(30) * kW + margin + 5] = 0;
  Finish(margin, centre, 15, 0);
  for (int x = 144; x < 400; x++) EXPECT_EQ(Out(x, 150), Rgb({0xF0, 0xF0, 0xF0})) << x;
  EXPECT_EQ(Out(100, 150), Canvas(100, 150));  // the field under it at 100-143
  EXPECT_EQ(Out(143, 150), Canvas(143, 150));
  EXPECT_EQ(Out(400, 150), Canvas(400, 150));
  EXPECT_EQ(m->ids[size_t(150) * kW + 200], 0);
  EXPECT_EQ(m->ids[size_t(150) * kW + 120], 2);
  // Line 20: the box pixels land at 154-163; the field under them stays at 110-119.
  EXPECT_EQ(Out(154, 20), Rgb({0xF0, 0xF0, 0xF0}));
  EXPECT_EQ(Out(163, 20), Rgb({0xF0, 0xF0, 0xF0}));
  EXPECT_EQ(Out(110, 20), Canvas(110, 20));
  EXPECT_EQ(Out(164, 20), Canvas(164, 20));
  EXPECT_EQ(m->ids[size_t(20) * kW + 154], 0);
  EXPECT_EQ(m->ids[size_t(30) * kW + centre + 5], 0);
}

TEST_F(FrameFinish, BrightnessAndBlankBottom) {
  Game(144, 7);
  Finish(144, 144, 7, 1);
  EXPECT_EQ(Out(10, 10), Canvas(10, 10, 7));
  EXPECT_EQ(Out(500, 210), Canvas(500, 210, 7));
  EXPECT_EQ(Out(10, 211), kBlack);
  EXPECT_EQ(Out(300, 223), kBlack);
  Finish(144, 144, 0, 0);
  EXPECT_EQ(Out(10, 10), kBlack);
  EXPECT_EQ(Out(543, 0), kBlack);
  // Brightness out of range is clamped.
  Game(144, 15);
  Finish(144, 144, 99, 0);
  EXPECT_EQ(Out(10, 10), Canvas(10, 10));
}

TEST_F(FrameFinish, WipeSpansAreStretchedToTheFrame) {
  Game(144, 5);
  QvWipeMaskLines* wl = const_cast<QvWipeMaskLines*>(QvWipeMaskLinesGet());
  wl->marked[3] = 1;
  wl->left[3] = 64;
  wl->right[3] = 191;
  wl->rgb[3][0] = 30;
  wl->rgb[3][1] = 60;
  wl->rgb[3][2] = 90;
  wl->marked[4] = 1;
  wl->left[4] = -5;
  wl->right[4] = 300;
  memcpy(wl->rgb[4], wl->rgb[3], 3);
  Finish(144, 144, 5, 0);
  // s(64) = (64 x 543 + 127) / 255 = 136, s(191) = 407.
  const Rgb fill{10, 20, 30};
  EXPECT_EQ(Out(135, 3), Canvas(135, 3, 5));
  EXPECT_EQ(Out(136, 3), fill);
  EXPECT_EQ(Out(407, 3), fill);
  EXPECT_EQ(Out(408, 3), Canvas(408, 3, 5));
  EXPECT_EQ(m->ids[size_t(3) * kW + 136], 0);
  EXPECT_EQ(m->ids[size_t(3) * kW + 135], 2);
  // View columns outside 64-191 take the game frame.
  EXPECT_EQ(Out(144, 3), Canvas(144, 3, 5));
  EXPECT_EQ(Out(144 + 63, 3), Canvas(144 + 63, 3, 5));
  EXPECT_EQ(Out(144 + 64, 3), fill);
  // Edges past the 256 columns: the whole line.
  EXPECT_EQ(Out(0, 4), fill);
  EXPECT_EQ(Out(543, 4), fill);
}

TEST_F(FrameFinish, BadInputWritesNothing) {
  Game(144, 15);
  QvRenderFrameFinish(nullptr, canvas.data(), game.data(), kW, 144, 144, 15, 0, m);
  QvRenderFrameFinish(out.data(), nullptr, game.data(), kW, 144, 144, 15, 0, m);
  QvRenderFrameFinish(out.data(), canvas.data(), nullptr, kW, 144, 144, 15, 0, m);
  QvRenderFrameFinish(out.data(), canvas.data(), game.data(), 545, 144, 144, 15, 0, m);
  QvRenderFrameFinish(out.data(), canvas.data(), game.data(), 100, 144, 144, 15, 0, m);
  EXPECT_EQ(out[0], 0x55);
  // Margins out of range are clamped; a record of another width is not touched.
  QvMotionBegin(m, 256);
  Finish(-40, 9999, 15, 0);
  EXPECT_EQ(Out(0, 0), Canvas(0, 0));
  EXPECT_EQ(m->ids[0], 0);
  QvRenderFrameFinishStep(nullptr, nullptr, out.data());
}

// ---- The field picture with the widescreen steps ----------------------------

int32_t g_display_width = 0;
int32_t DisplayFill(void*, int32_t* width, int32_t* lines) {
  *width = g_display_width;
  *lines = 224;
  return 1;
}

class WideFieldFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    ff = QvTestFieldFrameOpen(QvTestFieldFrameLocation());
    ASSERT_TRUE(ff);
    ASSERT_EQ(ff->world->loaded, 1);
  }
  void TearDown() override {
    ff.reset();
    QvTestRenderReset();
    ResetAll();
  }
  void Steps() {
    QvFieldPictureSteps st{};
    st.wideMargin = QvWideMarginStep;
    st.wideLayers = QvWideLayersStep;
    st.wideCompose = QvWideComposeStep;
    st.frameFinish = QvRenderFrameFinishStep;
    QvFieldPictureStepsSet(&st);
  }
  void Width(int32_t w) {
    g_display_width = w;
    QvHostDisplayFillSet(w > 256 ? DisplayFill : nullptr, nullptr);
  }
  Rgb Pixel(int32_t x, int32_t y) const {
    uint8_t c[3];
    QvTestFieldFramePixel(*ff, x, y, c);
    return {c[0], c[1], c[2]};
  }
  std::unique_ptr<QvTestFieldFrame> ff;
};

TEST_F(WideFieldFrame, At256TheWideCanvasIsNeverTouched) {
  Steps();
  Width(256);
  memset(ff->picture.wideCanvas, 0xAB, 544 * 224 * 3);
  ASSERT_EQ(QvTestFieldFrameCompose(*ff), 1);
  EXPECT_EQ(ff->picture.width, 256);
  EXPECT_EQ(ff->picture.margin, 0);
  for (size_t i = 0; i < 544 * 224 * 3; i++) ASSERT_EQ(ff->picture.wideCanvas[i], 0xAB) << i;
  EXPECT_EQ(ff->headless.last_width, 256);
}

TEST_F(WideFieldFrame, WideFramesPlaceTheViewAtTheMargin) {
  Steps();
  const QvFieldScene& fs = ff->world->record;
  QvWram* w = ff->Wram();
  for (int32_t width : {428, 544}) {
    QvWramWrite8(w, 0x7E1D35, 0);
    QvWramWrite8(w, 0x7E1D36, 0);
    Width(width);
    ASSERT_EQ(QvTestFieldFrameCompose(*ff), 1);
    const int32_t margin = QvWideMargin(&fs, width, ff->picture.viewCameraX - ff->picture.parityDx);
    EXPECT_EQ(ff->picture.width, width);
    EXPECT_EQ(ff->picture.margin, margin);
    EXPECT_EQ(ff->headless.last_width, width);
    // The view shows the map (BG2 colour 17 on line 100); past the bounds
    // there are no extension layers here: black.
    EXPECT_EQ(Pixel(margin + 20, 100), Standard(17)) << width;
    if (margin > 0) {
      EXPECT_EQ(Pixel(0, 100), kBlack) << width;
    }
    EXPECT_EQ(Pixel(width - 1, 100), kBlack) << width;
    // BG2 as an extension layer fills the sides with the map's BG2.
    QvWramWrite8(w, 0x7E1D35, 0x02);
    ASSERT_EQ(QvTestFieldFrameCompose(*ff), 1);
    EXPECT_EQ(Pixel(width - 1, 100), Standard(17)) << width;
    EXPECT_EQ(QvWideExtLayers(), 2);
  }
}

}  // namespace
