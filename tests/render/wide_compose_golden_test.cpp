// The wide side fill, byte for byte: a table of wide frames (widths 258-544,
// the view off centre, mirrored layers, bounded and unbounded locations, an
// extension picture or none, the BG3 blend, columns past the limits), each
// hashed over the canvas, the game frame, the motion ids and kinds and what
// the fill reports. The hashes were taken from the per-pixel fill; any faster
// fill must give the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "data/wide_data.h"
#include "field/field_scene.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/field_picture.h"
#include "render/motion_record.h"
#include "render/scene.h"
#include "render/wide_compose.h"
#include "render/wide_margins.h"
#include "support/field_frame.h"
#include "support/oam_fixture.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"
#include "support/wide_fill_fixture.h"

namespace {

// One table row. The rows below fill it by position, so a field added, removed or moved here needs
// the same change in each row.
struct GoldenCase {
  const char* name;
  // Canvas column c shows world column cameraX + c, so the view begins at world cameraX + margin:
  // -86 + 86 = 0 in the first row.
  int32_t width, margin, cameraX, cameraY;
  // x0 and x1 become the location's left and right bounds. A picture too narrow for them leaves
  // the location without limits, as with bounds 0 to 1000 and a 256-wide picture.
  int32_t location, x0, x1, pictureWidth;
  // ext and mirrored are layer masks: 2 is BG2, 4 is BG3 and 6 is both. Mirroring folds (x -
  // origin) modulo 512 back into 0-255, then adds mirrorCamera: with both 0, column 300 reads 511
  // - 300 = 211.
  int32_t ext, mirrored, origin, mirrorCamera;
  // uniformRoom is read only when room is set.
  bool room, uniformRoom;
  int32_t bg2x, bg2y, bg3x, bg3y;
  uint8_t designation, maths;
  bool bg3Shift, idsOn;
  uint64_t hash;
};

// The modules keep their state between tests, so this runs both before and after each case.
// steam_margins is cleared after the options reset, which could otherwise overwrite it.
void ResetAll() {
  QvWideMarginsTestReset();
  QvWideComposeTestReset();
  QvWideDataTestReset();
  QvOptionsTestReset();
  QvOptionsGet()->steam_margins = 0;
  QvMotionTestReset();
}

class WideComposeGolden : public ::testing::TestWithParam<GoldenCase> {
 protected:
  void SetUp() override {
    ResetAll();
    // A failure here skips the test body, but TearDown still runs and frees p, which is why p
    // starts zeroed.
    ASSERT_TRUE(QvFieldPictureInit(&p));
  }
  void TearDown() override {
    QvFieldPictureFree(&p);
    ResetAll();
  }
  QvFieldPicture p{};
  QvTestDir dir;
};

// Folds the four bytes of v into h in memory order, so the result depends on the host's byte
// order.
uint64_t Hash32(uint64_t h, int32_t v) {
  uint8_t b[4];
  memcpy(b, &v, 4);
  return QvFnv1a64(h, b, 4);
}

// Builds the scene, the field record and a patterned picture from the row, runs the fill once,
// then chains all the outputs into a single hash.
TEST_P(WideComposeGolden, TheFillGivesTheRecordedBytes) {
  const GoldenCase& c = GetParam();
  std::string file;
  // Declared outside the block so that the environment setting lasts until the fill has run.
  std::unique_ptr<QvTestEnv> env;
  if (c.room) {
    // The width is in 16-pixel cells, with 8 more than the bounds need: x1 = 256 gives 16 + 8 = 24
    // cells, which is 64 extra pixels on each side.
    file = QvTestWriteFile(dir.File("wide.dat"), QvTestWideFillRoomFile(c.location, c.x1 / 16 + 8, c.uniformRoom));
    env = std::make_unique<QvTestEnv>("QV_WIDE_DAT", file.c_str());
    // The reset comes after the variable is set, so that the data is looked up again under the new
    // path.
    QvWideDataTestReset();
    // Without this option QvWideExtGet returns null even when the file holds the room.
    QvOptionsGet()->steam_margins = 1;
  }
  QvTestScenePtr s(QvTestSceneMake(QvTestWideFillScene(c.designation, c.maths)));
  ASSERT_TRUE(s);
  QvSceneSetLayerOffsets(s.get(), c.bg2x, c.bg2y, c.bg3x, c.bg3y, 0);
  if (c.bg3Shift) {
    int16_t shifts[40];
    // The shifts run from -14 to 14 and jump from line to line: -14, -1, 12, -4 and so on.
    for (int i = 0; i < 40; i++) shifts[i] = int16_t((i * 13) % 29 - 14);
    ASSERT_TRUE(QvSceneSetBg3LineShift(s.get(), shifts, 40, 30));
  }
  QvFieldScene fs{};
  fs.scene = s.get();
  fs.location = c.location;
  fs.boundsLeft = c.x0;
  fs.boundsTop = 0;
  fs.boundsRight = c.x1;
  fs.boundsBottom = 224;
  fs.pictureWidth = c.pictureWidth;
  fs.pictureHeight = 224;
  if (c.room) {
    // Stops here if the room was not picked up; otherwise the row would run without its picture
    // and show only a hash mismatch.
    ASSERT_NE(QvWideExtGet(&fs), nullptr);
  }

  p.width = c.width;
  p.margin = c.margin;
  p.centre = (c.width - 256) / 2;
  p.cameraX = c.cameraX;
  p.cameraY = c.cameraY;
  QvMotionRecord* m = QvMotionCurrent();
  // With idsOn false the record is begun at 256 columns, which does not match the wider frame. The
  // ids and kinds are still seeded and hashed over the whole frame, so any change to them shows.
  QvMotionBegin(m, c.idsOn ? c.width : 256);
  p.motion = m;
  const size_t pixels = size_t(c.width) * 224;
  // i * 7 alone repeats every 256 bytes; the added i >> 9 changes the pattern every 512, so bytes
  // taken from the wrong place are likely to alter the hash.
  for (size_t i = 0; i < 3 * pixels; i++) p.wideCanvas[i] = uint8_t(i * 7 + (i >> 9));
  for (size_t i = 0; i < pixels; i++) {
    // Spreads the ids over the whole byte range, because the fill treats objects below and above
    // the high layers differently: pixel 8 gets 37, pixel 28 gets 129.
    m->ids[i] = uint8_t((i * 37) >> 3);
    m->kinds[i] = uint8_t(i % 3);
  }
  // The fill copies the view into the game frame, so a constant beforehand makes pixels it misses
  // stand out.
  memset(p.gameFrame, 0x5C, 256 * 224 * 3);
  // This is per-frame state that QvWideCompose reads, so it must be set before the call.
  QvWideFrameLayersSet(c.ext, c.mirrored, c.origin, c.mirrorCamera);
  QvFieldPictureFrame f{};
  f.fs = &fs;
  QvWideCompose(&p, &f);

  // The order of the chained parts is part of the recorded value; reordering them changes every
  // hash in the table.
  uint64_t h = QvFnv1a64(kQvFnvBasis, p.wideCanvas, 3 * pixels);
  h = QvFnv1a64(h, p.gameFrame, 256 * 224 * 3);
  h = QvFnv1a64(h, m->ids, pixels);
  h = QvFnv1a64(h, m->kinds, pixels);
  h = Hash32(h, m->extensionLow);
  h = Hash32(h, m->extensionHigh);
  // Zeroed so that a field the call leaves alone adds a fixed value to the hash.
  QvSceneLayerSet set{};
  QvWideLayerSetFill(&set);
  // sideLayers carries the left side's layers in its low byte and the right side's in the next, so
  // BG2 on both sides is 2 | 2 << 8.
  for (int32_t v : {set.sideLayers, set.mirroredLayers, set.limitBits, set.leftLimit, set.rightLimit}) h = Hash32(h, v);
  // On a mismatch the message prints the row's name and the computed hash in hex, the form the
  // table uses.
  EXPECT_EQ(h, c.hash) << c.name << std::hex << " 0x" << h;
}

// name, width, margin, cameraX, cameraY, location, x0, x1, pictureWidth,
// ext, mirrored, origin, mirrorCamera, room, uniformRoom, bg2 x/y, bg3 x/y,
// designation, maths, bg3Shift, idsOn, hash.
// clang-format off
const GoldenCase kCases[] = {
    {"LayersMirroredCentred", 428, 86, -86, 0, 7, 0, 256, 256, 6, 6, 0, 0, false, false,
     0, 0, 0, 0, 0x17, 0, false, true, 0xd122996208fe3a1ULL},
    {"Bg2OnlyOffCentre544", 544, 40, -40, 17, 7, 0, 256, 256, 2, 0, 0, 0, false, false,
     5, -3, 0, 0, 0x17, 0, false, true, 0x98ad7339c681546bULL},
    {"MirroredOffsetsFarCamera", 544, 250, 1000, -30, 7, 0, 2048, 2048, 6, 6, 1107, 1250, false, false,
     -700, 900, 33, -1000, 0x17, 0, false, true, 0xe050941ad6476d62ULL},
    {"MirroredBg3OnlyNegativeWorld", 300, 10, -5000, 5, 7, -4096, 256, 5000, 4, 4, -4900, -5000, false, false,
     3, 3, 511, 7, 0x17, 0, false, true, 0xf8965e6439ceb384ULL},
    {"Width258", 258, 1, -1, 0, 7, 0, 256, 256, 6, 2, 0, 0, false, false,
     0, 0, 0, 0, 0x17, 0, false, true, 0x67e7396c0eb23744ULL},
    {"RightRuleNoPicture", 428, 120, -20, 0, 0x0DD, 0, 256, 256, 2, 2, 0, 0, false, false,
     0, 0, 0, 0, 0x17, 0, false, true, 0x653cde8ccba91be7ULL},
    {"BothRulesNoPicture", 500, 122, -122, 0, 8, 0, 256, 256, 6, 0, 0, 0, false, false,
     1, 2, 3, 4, 0x17, 0, false, true, 0xb97e100dd63d0c47ULL},
    {"Unbounded", 544, 144, 300, 9, 7, 0, 1000, 256, 6, 6, 0, 0, false, false,
     0, 0, 0, 0, 0x17, 0, false, true, 0xb2ee7f996f1cf15eULL},
    {"NoLayersBlackSides", 428, 86, -86, 0, 7, 0, 256, 256, 0, 0, 0, 0, false, false,
     0, 0, 0, 0, 0x17, 0, false, true, 0x1fcf9c7f7f0715cfULL},
    {"PictureNoLayers", 428, 86, -86, 0, 7, 0, 256, 256, 0, 0, 0, 0, true, false,
     0, 0, 0, 0, 0x17, 0, false, true, 0x72370565fcfb5e8bULL},
    {"PictureBg2Mirrored", 544, 144, -144, 3, 7, 0, 256, 256, 2, 2, 0, 0, true, false,
     7, 11, 0, 0, 0x17, 0, false, true, 0xb4da69b8e8fbba68ULL},
    {"PictureBg3Blend", 544, 100, -120, 0, 7, 0, 256, 256, 4, 4, 20, -120, true, false,
     0, 0, 9, 2, 0x47, 0x46, true, true, 0xfacc0db9026cc2b2ULL},
    {"PictureBlendSubtract", 460, 60, -60, 40, 7, 0, 256, 256, 6, 0, 0, 0, true, false,
     3, -5, -7, 6, 0x57, 0x87, false, true, 0x7641625cba4d85f3ULL},
    {"PictureRulesBeyondLimits", 544, 10, -200, 0, 8, 0, 256, 256, 2, 2, -60, -200, true, false,
     0, 0, 0, 0, 0x17, 0, false, true, 0xc3ff199326e448ecULL},
    {"PictureRulesRightBeyond", 544, 280, 40, 0, 8, 0, 256, 256, 6, 2, 0, 0, true, false,
     0, 0, 0, 0, 0x47, 0x44, false, true, 0xd4100e777c9cd39bULL},
    {"PictureRightRuleOnly", 520, 200, -180, 0, 0x0DD, 0, 256, 256, 2, 0, 0, 0, true, false,
     0, 0, 0, 0, 0x17, 0, false, true, 0x52d1333e496f0800ULL},
    {"PictureUnbounded", 544, 144, -100, 0, 7, 0, 512, 256, 6, 2, 0, 0, true, false,
     0, 0, 0, 0, 0x17, 0, false, true, 0x5cdc14e49445cae9ULL},
    {"UniformPictureUnbounded", 544, 144, -100, 0, 7, 0, 512, 256, 2, 0, 0, 0, true, true,
     0, 0, 0, 0, 0x17, 0, false, true, 0xd2a5bd2d057fa4d8ULL},
    {"UniformPictureBounded", 400, 72, -72, 0, 7, 0, 256, 256, 2, 2, 0, 0, true, true,
     0, 0, 0, 0, 0x17, 0, false, true, 0x521858655b060765ULL},
    {"PictureIdsOff", 544, 144, -144, 0, 7, 0, 256, 256, 6, 6, 0, 0, true, false,
     0, 0, 0, 0, 0x47, 0x46, true, false, 0x474b17dedcf7b1ddULL},
    {"MarginClamped", 428, 900, -172, 0, 7, 0, 256, 256, 6, 6, 0, 0, false, false,
     0, 0, 0, 0, 0x17, 0, false, true, 0xf2fe93b9e925e919ULL},
    {"NegativeMarginClamped", 300, -9, 0, 0, 7, 0, 256, 256, 2, 2, 0, 0, true, false,
     0, 0, 0, 0, 0x17, 0, false, true, 0xc5332c84dbdf3a85ULL},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, WideComposeGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// The whole still frame of the synthetic location with 64 sprites, at the
// console's 256 columns and at 544: the presented frame and the motion ids
// and kinds, recorded from the per-pixel fill and sprite blit; the first
// frame (which bakes) and the second (still) give the same bytes.
int32_t Widest(void*, int32_t* width, int32_t* lines) {
  *width = 544;
  *lines = 224;
  return 1;
}

// Each width opens a fresh field frame, so the bakes and sprites of one width do not carry into
// the other.
TEST(WideFieldFrameGolden, StillFrameWithSixtyFourSpritesGivesTheRecordedBytes) {
  const std::pair<int32_t, uint64_t> kFrames[] = {{256, 0x3dfe6dfe1853d285ULL}, {544, 0x1841c02407b8ce05ULL}};
  for (const auto& [width, expect] : kFrames) {
    auto ff = QvTestFieldFrameOpen(QvTestFieldFrameLocation());
    ASSERT_TRUE(ff && ff->world->loaded);
    // At 256 no display hook is installed and the frame keeps its default width, which the check
    // on last_width confirms.
    if (width > 256) QvHostDisplayFillSet(Widest, nullptr);
    QvWram* w = ff->Wram();
    uint8_t* oam = QvTestOamOf(w);
    const uint8_t colours[4] = {1, 2, 3, 4};
    QvTestSpriteLargeTiles(0, 0x20, colours);
    for (int c = 1; c <= 4; c++) QvTestSpriteColour(w, c & 7, c, QvTestBgr(8 * c, 31 - 6 * c, 4 * c));
    for (int n = 0; n < 64; n++)
      QvTestOamPut(oam, n,
                   {.x = (n % 16) * 16, .y = uint8_t(8 + (n / 16) * 48), .tile = 0x20, .palette = uint8_t(n & 7),
                    .priority = uint8_t(n & 3), .large = true, .hflip = (n & 4) != 0});
    for (int k = 0; k < 2; k++) {  // the first frame bakes, the second is a still frame
      QvTestFieldFrameCompose(*ff);
      // This has to hold before hashing, since the hash reads width * 224 * 3 bytes of the
      // presented frame.
      ASSERT_EQ(ff->headless.last_width, width);
      const QvMotionRecord* m = QvMotionCurrent();
      uint64_t h = QvFnv1a64(kQvFnvBasis, ff->headless.last, size_t(width) * 224 * 3);
      h = QvFnv1a64(h, m->ids, size_t(width) * 224);
      h = QvFnv1a64(h, m->kinds, size_t(width) * 224);
      EXPECT_EQ(h, expect) << width << " frame " << k << std::hex << " 0x" << h;
    }
    // The display hook is global; left in place, it would widen later frames too.
    QvHostDisplayFillSet(nullptr, nullptr);
    QvTestRenderReset();
  }
}

}  // namespace
