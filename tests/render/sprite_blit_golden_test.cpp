// The sprite blit, byte for byte, over random sprites in every form the
// callers use: with and without a priority map and a second coverage, under
// a sliver mask, with a recorded priority and the priority map of a
// 256-column frame, over sprite planes that blend, with the bare window and
// its clip, on lines with sprites off, behind a view's priority plane, at 256
// and 544 columns. Each case hashes the frame, the coverages, the colour-maths
// mask, the priority map, the planes' blend, the motion ids and pixel list and
// the pixels drawn. The hashes were taken from the per-pixel blit and plot;
// any faster path must give the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/hash.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/sprite_renderer.h"
#include "render/window_bakes.h"
#include "support/golden_cases.h"

namespace {

enum : uint32_t {
  kMap = 1,         // a priority map and a second priority
  kSecond = 2,      // a second coverage
  kSlivers = 4,     // the battle's sliver mask
  kRecorded = 8,    // a recorded priority (and the priority map at 256 columns)
  kPlanes = 16,     // sprite planes
  kWindow = 32,     // the bare window, and its clip on some sprites
  kOffLines = 64,   // lines with sprites off
  kView = 128,      // a view with a picture and a priority plane
};

class SpriteBlitGolden : public ::testing::TestWithParam<QvTestGoldenCase> {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    QvRenderPlotReset();
    QvSpriteRendererTestReset();
    QvWindowBakesTestReset();
    QvMotionTestReset();
    QvSpritePlanes* sp = QvRenderSpritePlanes();
    if (sp) sp->on = 0;
  }
};

TEST_P(SpriteBlitGolden, RandomSpritesGiveTheRecordedBytes) {
  const QvTestGoldenCase& c = GetParam();
  QvTestLcg r{c.seed};
  const int32_t width = c.width;
  const size_t n = size_t(width) * 224;
  std::vector<uint8_t> frame(3 * n), coverage(n), second(n), maths(n, 255), priorities(n, 9);
  for (auto& b : frame) b = uint8_t(r.Next());
  QvMotionRecord* m = QvMotionCurrent();
  QvMotionBegin(m, width);
  QvPlotState* ps = QvRenderPlotState();
  ps->frameWidth = width;
  ps->margin = (width - 256) / 2;
  ps->motion = m;
  ps->mathMask = maths.data();
  if (c.flags & kRecorded) ps->priorityMap = priorities.data();
  uint8_t slivers[16];
  QvSpritePlanes* sp = QvRenderSpritePlanes();
  ASSERT_NE(sp, nullptr);
  if (c.flags & kPlanes) {
    sp->on = 1;
    sp->width = width;
    sp->subtract = r.In(0, 1);
    sp->half = r.In(0, 1);
    sp->blendedHit = 0;
    for (size_t i = 0; i < n; i++) {
      sp->mainPriority[i] = uint8_t(r.In(0, 4));
      sp->subPriority[i] = uint8_t(r.In(0, 3));
      sp->blended[i] = uint8_t(r.In(0, 1));
      for (int k = 0; k < 3; k++) sp->colour[3 * i + size_t(k)] = uint8_t(r.Next());
    }
    ps->planes = sp;
  }
  QvWindowBake* wb = QvWindowBakeGet();
  if (c.flags & kWindow) {
    wb->bgOn = 1;
    for (int y = 0; y < 256; y++) {
      wb->bgLeft[y] = int16_t(r.In(0, 200));
      wb->bgRight[y] = int16_t(wb->bgLeft[y] + r.In(-10, 90));
    }
  }
  uint8_t* off = QvRenderObjectOffLines();
  if (c.flags & kOffLines)
    for (int y = 0; y < 224; y++) off[y] = r.In(0, 5) == 0 ? 1 : 0;
  const int32_t pw = 300, ph = 260;
  std::vector<uint8_t> picture(3 * size_t(pw) * ph), plane(size_t(pw) * ph);
  for (auto& b : picture) b = uint8_t(r.Next());
  for (auto& b : plane) b = uint8_t(r.In(0, 4));
  const int32_t camera_x = r.In(-400, 400);
  const int32_t camera_y = r.In(-400, 400);
  const bool with_plane = r.In(0, 3) != 0;
  QvSpriteView view{picture.data(), pw, ph, camera_x, camera_y, width, 224, with_plane ? plane.data() : nullptr};
  std::vector<uint8_t> canvas(32 * kQvSpriteCanvasStride), map(32 * kQvSpriteCanvasStride);
  uint64_t h = kQvFnvBasis;
  for (int s = 0; s < 24; s++) {
    for (auto& b : canvas) b = r.In(0, 2) == 0 ? 0 : uint8_t(r.In(1, 15));
    for (auto& b : map) b = uint8_t(r.In(0, 2));
    uint8_t palette[48];
    for (auto& b : palette) b = uint8_t(r.Next());
    QvSpriteBox box{};
    box.x0 = r.In(-2, 4);
    box.y0 = r.In(-2, 4);
    box.x1 = r.In(4, 31);
    box.y1 = r.In(4, 31);
    const int32_t sx = r.In(-40, width + 8);
    const int32_t sy = r.In(-40, 230);
    // One draw a statement: the order of the draws must not hang on the
    // order in which a compiler evaluates arguments.
    const bool low_id = r.In(0, 3) == 0;
    const int32_t id = low_id ? r.In(0, 7) : r.In(8, 40);
    const bool above = r.In(0, 3) == 0;
    ps->pixelId = id | (!low_id && above ? 0x80 : 0);
    ps->palette = r.In(-1, 7);
    const bool recorded = (c.flags & kRecorded) && r.In(0, 2);
    ps->priority = recorded ? r.In(0, 3) : -1;
    if (c.flags & kSlivers) {
      for (auto& b : slivers) b = uint8_t(r.In(0, 3));
      const bool masked = r.In(0, 3) != 0;
      const int32_t left = sx + r.In(-4, 8);
      const int32_t top = sy + r.In(-4, 8);
      QvRenderPlotSliverSet(masked ? slivers : nullptr, left, top);
    }
    const bool with_map = (c.flags & kMap) && r.In(0, 2);
    const int32_t priority = r.In(0, 3);
    const int32_t second_priority = r.In(0, 3);
    const bool covered = r.In(0, 5) != 0;
    const bool clip = (c.flags & kWindow) && r.In(0, 1);
    const uint8_t* priority_map = with_map ? map.data() : nullptr;
    const int32_t drawn = QvRenderSpriteBlit(frame.data(), canvas.data(), &box, palette, priority_map, priority,
                                             second_priority, sx, sy, covered ? coverage.data() : nullptr, clip ? 1 : 0,
                                             (c.flags & kSecond) ? second.data() : nullptr,
                                             (c.flags & kView) ? &view : nullptr);
    h = QvTestHash32(h, drawn);
  }
  h = QvFnv1a64(h, frame.data(), frame.size());
  h = QvFnv1a64(h, coverage.data(), n);
  h = QvFnv1a64(h, second.data(), n);
  h = QvFnv1a64(h, maths.data(), n);
  h = QvFnv1a64(h, priorities.data(), n);
  if (c.flags & kPlanes) {
    h = QvFnv1a64(h, sp->blended, n);
    h = QvTestHash32(h, sp->blendedHit);
  }
  h = QvFnv1a64(h, m->ids, n);
  h = QvTestHash32(h, m->pixelCount);
  h = QvFnv1a64(h, reinterpret_cast<const uint8_t*>(m->pixels), sizeof(QvMotionPixel) * size_t(m->pixelCount));
  EXPECT_EQ(h, c.hash) << std::hex << " 0x" << h;
}

const QvTestGoldenCase kCases[] = {
    {"Plain256", 1, 256, kView, 0x2bad47a5e55985baULL},
    {"Plain544", 2, 544, kView | kWindow, 0x35147a148ed6331bULL},
    {"NoView256", 3, 256, kOffLines, 0x4acc8e9d6eb6d7c8ULL},
    {"Map256", 4, 256, kMap | kSecond | kView, 0xfc829dff466c8c4fULL},
    {"Map544", 5, 544, kMap | kSecond | kView | kWindow | kOffLines, 0xa8f8a5ff34128f9eULL},
    {"Slivers256", 6, 256, kSlivers | kView, 0x63316ad39e71ec78ULL},
    {"Recorded256", 7, 256, kRecorded | kPlanes | kView, 0x6f53dd761d2feed0ULL},
    {"Recorded544", 8, 544, kRecorded | kPlanes | kSlivers, 0x76ace9772e3a2b0cULL},
    {"Planes256", 9, 256, kPlanes | kView | kOffLines, 0x248f30bbc739e974ULL},
    {"Planes544", 10, 544, kPlanes | kMap | kWindow | kView, 0xb49b78222674090aULL},
    {"Everything256", 11, 256, 0xFF, 0x6f7ae328eaf24b66ULL},
    {"Everything544", 12, 544, 0xFF, 0x55f694d68b9be8b7ULL},
};

INSTANTIATE_TEST_SUITE_P(Cases, SpriteBlitGolden, ::testing::ValuesIn(kCases), QvTestGoldenCaseName);

}  // namespace
