// The whole field picture, byte for byte, over random sprite tables: sprites
// of both sizes and name tables, flipped, in every priority, off the left and
// right edges and past the bottom line, crowded onto lines past the line
// limits, with queued sprite-tile transfers, a moved camera, the BG window
// (bare and with its picture), fixed colour maths and the sprite planes of a
// translucent layer, the BG3 window, and planes of the baked scene poked
// with random foreground, layer and priority bytes, at 256, 288 and 544
// columns. Each case hashes, for a
// first frame, a still frame and a frame with a new table, the presented
// frame, the motion ids, kinds, pixel list and objects, the coverage, the
// colour-maths mask, the sprite planes' blend and the foreground counts. The
// hashes were taken from the per-pixel picture and sprite blit; any faster
// path must give the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/hash.h"
#include "field/field_scene.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/field_picture.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/scene.h"
#include "render/sprite_renderer.h"
#include "support/field_frame.h"
#include "support/golden_cases.h"
#include "support/oam_fixture.h"

namespace {

enum : uint32_t {
  kWindow = 1,         // the BG window over BG1 and BG2
  kWindowBare = 2,     // ... on the main screen's window mask only
  kFixedMaths = 4,     // fixed colour added to BG2
  kPlanes = 8,         // colour maths on BG1 with sprites on the sub screen
  kUploads = 16,       // a queued sprite-tile transfer
  kCamera = 32,        // the camera away from the map's corner
  kCrowded = 64,       // every sprite within 24 lines
  kBg3Window = 128,    // the BG3 window
  kPoked = 256,        // after the bake, random foreground, layer ids and BG3 high pixels
};

int32_t g_width = 256;
int32_t FillWidth(void*, int32_t* width, int32_t* lines) {
  *width = g_width;
  *lines = 224;
  return 1;
}

void RandomTiles(QvTestLcg& r) {
  uint8_t px[64];
  for (int table = 0; table < 2; table++)
    for (int tile = table ? 0x00 : 0x20; tile < (table ? 0x40 : 0x60); tile++) {
      for (int i = 0; i < 64; i++) px[i] = r.In(0, 2) == 0 ? 0 : uint8_t(r.In(1, 15));
      QvTestSpriteTilePut(table, tile, px);
    }
}

void RandomTable(QvTestLcg& r, uint8_t* oam, bool crowded) {
  QvTestOamClear(oam);
  const int32_t top = r.In(0, 200);
  for (int n = 0; n < 128; n++) {
    if (r.In(0, 9) == 0) continue;  // parked
    QvTestSprite s;
    s.large = r.In(0, 1) != 0;
    s.table1 = r.In(0, 3) == 0;
    s.tile = uint8_t(s.table1 ? r.In(0x00, 0x2F) : r.In(0x20, 0x4F));
    s.x = r.In(0, 7) == 0 ? r.In(-256, 255) : r.In(-20, 270);
    if (s.x > 255) s.x -= 512;
    s.y = uint8_t(crowded ? top + r.In(0, 23) : r.In(0, 255));
    s.palette = uint8_t(r.In(0, 7));
    s.priority = uint8_t(r.In(0, 3));
    s.hflip = r.In(0, 1) != 0;
    s.vflip = r.In(0, 1) != 0;
    QvTestOamPut(oam, n, s);
  }
}

// The window of BG1 and BG2 (mode 1 keeps its picture, mode 3 none) or of
// BG3.
void Window(QvWram* w, QvTestLcg& r, uint8_t tmw) {
  QvWramWrite8(w, 0x7E0128, uint8_t(QvWramRead8(w, 0x7E0128) | 0x20));
  QvWramWrite8(w, 0x7E0BD9, tmw & 3 ? 0x22 : 0x00);
  QvWramWrite8(w, 0x7E0BDA, tmw & 4 ? 0x02 : 0x00);
  QvWramWrite8(w, 0x7F1522, tmw);
  // Repeat entries of 100 and 124 lines, a pair a line.
  const uint32_t table = 0x7F1133;
  QvWramWrite8(w, table, 0xE4);
  QvWramWrite16(w, table + 1, 0x3000);
  QvWramWrite8(w, table + 3, 0xFC);
  QvWramWrite16(w, table + 4, 0x3000 + 200);
  QvWramWrite8(w, table + 6, 0x00);
  for (int y = 0; y < 224; y++) {
    int32_t l = r.In(0, 200), rr = l + r.In(-10, 80);
    QvWramWrite8(w, 0x7F3000 + 2 * uint32_t(y), uint8_t(l));
    QvWramWrite8(w, 0x7F3000 + 2 * uint32_t(y) + 1, uint8_t(rr < 0 ? 0 : rr > 255 ? 255 : rr));
  }
}

void Uploads(QvWram* w, QvTestLcg& r) {
  // One transfer of 256 bytes from $7F:4000 to the words of table 0's tile $30.
  QvWramWrite8(w, 0x7E09A0, 1);
  QvWramWrite16(w, 0x7E0940, 0x4000);
  QvWramWrite16(w, 0x7E0950, uint16_t((0x30 / 16) * 256 + (0x30 % 16) * 16));
  QvWramWrite16(w, 0x7E0980, 256);
  QvWramWrite16(w, 0x7E0960, 0x4100);
  QvWramWrite16(w, 0x7E0970, uint16_t(4096 + 0x10 * 16));
  QvWramWrite16(w, 0x7E0990, 128);
  for (uint32_t k = 0; k < 512; k++) QvWramWrite8(w, 0x7F4000 + k, uint8_t(r.Next()));
}

// Random bytes into the baked planes the still frame reads: the foreground,
// the layer plane, BG3 high pixels in the main priority plane and the sub
// priority plane.
void Poke(QvFieldScene* fs, QvTestLcg& r) {
  QvScene* s = fs->scene;
  const size_t n = size_t(fs->pictureWidth) * size_t(fs->pictureHeight);
  for (size_t i = 0; i < n; i++) {
    if (fs->pictureAux && r.In(0, 3) == 0) fs->pictureAux[i] = uint8_t(r.In(0, 2));
    if (s->mergedPlane && r.In(0, 2) == 0) s->mergedPlane[i] = uint8_t(r.In(0, 7));
    if (s->mainLevel && r.In(0, 7) == 0) s->mainLevel[i] = uint8_t(r.In(0, 4));
    if (s->subLevel && r.In(0, 7) == 0) s->subLevel[i] = uint8_t(r.In(0, 4));
  }
}

uint64_t FrameHash(const QvTestFieldFrame& ff, int32_t width) {
  const QvMotionRecord* m = QvMotionCurrent();
  const size_t n = size_t(width) * 224;
  uint64_t h = QvFnv1a64(kQvFnvBasis, ff.headless.last, 3 * n);
  h = QvFnv1a64(h, m->ids, n);
  h = QvFnv1a64(h, m->kinds, n);
  h = QvTestHash32(h, m->pixelCount);
  h = QvFnv1a64(h, reinterpret_cast<const uint8_t*>(m->pixels), sizeof(QvMotionPixel) * size_t(m->pixelCount));
  h = QvTestHash32(h, m->objectCount);
  for (int32_t i = 0; i < m->objectCount; i++) {
    h = QvTestHash32(h, m->objectIds[i]);
    h = QvTestHash32(h, m->objectX[i]);
    h = QvTestHash32(h, m->objectY[i]);
  }
  h = QvFnv1a64(h, ff.picture.coverage, n);
  h = QvFnv1a64(h, ff.picture.mathMask, n);
  const QvSpritePlanes* sp = QvRenderSpritePlanes();
  h = QvTestHash32(h, sp->on);
  if (sp->on) {
    h = QvTestHash32(h, sp->blendedHit);
    h = QvFnv1a64(h, sp->blended, n);
  }
  h = QvTestHash32(h, ff.picture.foregroundPixels);
  h = QvTestHash32(h, ff.picture.foregroundSkipped);
  return h;
}

class FieldPictureGolden : public ::testing::TestWithParam<QvTestGoldenCase> {
 protected:
  void TearDown() override {
    QvHostDisplayFillSet(nullptr, nullptr);
    QvTestRenderReset();
  }
};

TEST_P(FieldPictureGolden, RandomSpriteTablesGiveTheRecordedBytes) {
  const QvTestGoldenCase& c = GetParam();
  auto ff = QvTestFieldFrameOpen(QvTestFieldFrameLocation());
  ASSERT_TRUE(ff && ff->world->loaded);
  g_width = c.width;
  if (c.width > 256) QvHostDisplayFillSet(FillWidth, nullptr);
  QvWram* w = ff->Wram();
  uint8_t* oam = QvTestOamOf(w);
  QvTestLcg r{c.seed};
  RandomTiles(r);
  for (int p = 0; p < 8; p++) {
    for (int k = 1; k < 16; k++) {
      // Drawn one at a time: the order of a call's arguments is the
      // compiler's, and the recorded frames take blue, green, then red.
      const int blue = r.In(0, 31), green = r.In(0, 31), red = r.In(0, 31);
      QvTestSpriteColour(w, p, k, QvTestBgr(red, green, blue));
    }
  }
  if (c.flags & kFixedMaths) {
    QvWramWrite8(w, 0x7E0128, 0x00);
    QvWramWrite8(w, 0x7E0BDE, 0x00);
    QvWramWrite8(w, 0x7E0121, 0x9F);
    QvWramWrite8(w, 0x7E0BE0, 0x02);
  }
  if (c.flags & kPlanes) {
    QvWramWrite8(w, 0x7E0128, 0x00);
    QvWramWrite8(w, 0x7E0BE0, 0x01);
    QvWramWrite8(w, 0x7F1521, 0x10);
  }
  if (c.flags & kWindow) Window(w, r, 0x01);
  if (c.flags & kWindowBare) Window(w, r, 0x03);
  if (c.flags & kBg3Window) Window(w, r, 0x04);
  if (c.flags & kUploads) Uploads(w, r);
  if (c.flags & kCamera) {
    QvWramWrite8(w, 0x7E1D0A, uint8_t(r.In(1, 12)));
    QvWramWrite8(w, 0x7E1D93, uint8_t(r.In(0, 7)));
    QvWramWrite8(w, 0x7E1D0E, uint8_t(r.In(1, 12)));
    QvWramWrite8(w, 0x7E1D96, uint8_t(r.In(0, 7)));
  }
  RandomTable(r, oam, (c.flags & kCrowded) != 0);
  uint64_t h = kQvFnvBasis;
  for (int k = 0; k < 3; k++) {  // the first frame bakes, the second is still, the third has a new table
    if (k == 1 && (c.flags & kPoked)) Poke(&ff->world->record, r);
    if (k == 2) {
      RandomTable(r, oam, (c.flags & kCrowded) != 0);
      if (c.flags & kCamera) QvWramWrite8(w, 0x7E1D93, uint8_t(r.In(0, 7)));
    }
    QvTestFieldFrameCompose(*ff);
    ASSERT_EQ(ff->headless.last_width, c.width);
    const uint64_t frame = FrameHash(*ff, c.width);
    h = QvTestHash32(QvTestHash32(h, int32_t(frame >> 32)), int32_t(frame));
  }
  EXPECT_EQ(h, c.hash) << std::hex << " 0x" << h;
}

const QvTestGoldenCase kCases[] = {
    {"Plain256", 1, 256, 0, 0x60c618d767a26034ULL},
    {"Plain544", 2, 544, 0, 0x888218c33531959ULL},
    {"Plain288", 3, 288, kCamera, 0x750b92afae669a2aULL},
    {"Crowded256", 4, 256, kCrowded, 0xd9665aef7a13aa8eULL},
    {"Crowded544", 5, 544, kCrowded | kCamera, 0x604eb2d64392645aULL},
    {"Window256", 6, 256, kWindow, 0xdd47cd0178271cf1ULL},
    {"WindowBare544", 7, 544, kWindowBare | kCamera, 0xc0a330f0ac2a037aULL},
    {"WindowBare256", 8, 256, kWindowBare | kCrowded, 0x4ec8ecb405542251ULL},
    {"FixedMaths256", 9, 256, kFixedMaths | kCamera, 0x9fab3d6e65d4434aULL},
    {"FixedMaths544", 10, 544, kFixedMaths, 0x6aafea24899d6033ULL},
    {"Planes256", 11, 256, kPlanes | kCamera, 0x902119efc6ffd9e8ULL},
    {"Planes544", 12, 544, kPlanes | kCrowded, 0x1629ec9de369e03ULL},
    {"Uploads256", 13, 256, kUploads, 0xd19d7e2653314bfeULL},
    {"Uploads544", 14, 544, kUploads | kWindow, 0x4781a4a3ce5cb21ULL},
    {"Everything288", 15, 288, kPlanes | kWindow | kUploads | kCamera | kCrowded, 0xce9b617faa2755faULL},
    {"Bg3Window256", 16, 256, kBg3Window | kPoked, 0xfc04f95e17766218ULL},
    {"Bg3Window544", 17, 544, kBg3Window | kCamera, 0xf891c774ba6e7cbbULL},
    {"Poked256", 18, 256, kPoked | kCamera, 0x8caa040413c67393ULL},
    {"Poked544", 19, 544, kPoked | kCrowded, 0xc727f9854b9b037ULL},
    {"PokedWindow256", 20, 256, kPoked | kWindow, 0xe814f4a6a32beccdULL},
    {"PokedWindowBare544", 21, 544, kPoked | kWindowBare | kCamera, 0x6de21742003d6d6bULL},
    {"PokedPlanes288", 22, 288, kPoked | kPlanes, 0x504cc2b530aeeecaULL},
    {"PokedPlanes544", 23, 544, kPoked | kPlanes | kCamera, 0xbf8fd078a169f99bULL},
    {"PokedMaths544", 24, 544, kPoked | kFixedMaths | kWindow, 0x356149e012112906ULL},
};

INSTANTIATE_TEST_SUITE_P(Cases, FieldPictureGolden, ::testing::ValuesIn(kCases), QvTestGoldenCaseName);

}  // namespace
