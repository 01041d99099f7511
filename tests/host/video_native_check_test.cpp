/*
 * Runs the native checks through the present path and compares the lines they print and the
 * pictures they write with exact expected text and bytes. A test sets an environment switch,
 * installs hooks that answer from a local Fake, then presents the same frame as often as needed.
 * The hooks reach the Fake through their user pointer, so a test can change its answers between
 * presents and read back which phases and scales were asked for. Switches and counters last from
 * one present to the next, so the fixture resets them around each test.
 */
#include "host/video_native_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/pacing.h"
#include "host/video_present.h"
#include "host/video_redraw.h"
#include "support/ppm.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kW = 256;
constexpr int32_t kLines = 224;
// 256 x 224 x 3 = 172,032 bytes. The 57,344 px in the expected lines below is 256 x 224: every
// pixel differs.
constexpr size_t kFrameBytes = size_t(kW) * kLines * 3;

// A sprite-pixel entry of the fake record at (x, y).
struct FakeSprite {
  int32_t x, y;
  // Filled in the order index, own, hole, r, g, b: {2, 0x0A, 0, 1, 2, 3} prints as "#2 own 0A hole
  // 0 1,2,3".
  QvVideoSpritePixel entry;
};

// The renderers' side: a record that is only its facts, a field redraw that
// draws `mine` (empty: the frame itself) at scale 1, an overworld redraw
// that is there only when `world` is 0 or 1, and a reprojection that
// answers `reproject`. Redraws at scale 4 advance the test's clock.
struct Fake {
  int valid = 1;
  int field = 1;
  // The sign is looked at once, when the hooks are built, so leaving -1 later needs another
  // Install. The other answers are read at each call.
  int world = -1;
  int reproject = 0;
  int title = 0;
  QvVideoMotionFacts facts{};
  std::vector<uint8_t> mine;
  std::vector<uint8_t> ids = std::vector<uint8_t>(size_t(kW) * kLines, 0);
  std::vector<FakeSprite> sprites;
  std::vector<int32_t> fieldPhases, fieldScales;
  double clock = 0, drawMs = 2.5;
  // Only its address matters: current and previous are both this address, and the hooks ignore the
  // record they are passed and answer from the Fake.
  int record = 0;  // the record the slots hand out
};

Fake* F(void* user) { return static_cast<Fake*>(user); }

// Returns 1 for a drawn picture. At scale 1 it copies w x 224 x 3 bytes, so a `mine` that is not
// empty must hold a whole frame.
int Redraw(Fake* f, const uint8_t* picture, int32_t w, int32_t b, int32_t d, uint8_t* out) {
  if (d == 1) {
    memcpy(out, f->mine.empty() ? picture : f->mine.data(), size_t(w) * kLines * 3);
  } else {
    // Larger pictures are a flat fill with the low byte of the phase; at 256 wide and scale 4 that
    // is 1024 x 896 pixels.
    memset(out, b & 0xFF, size_t(w) * d * kLines * d * 3);
    f->clock += f->drawMs;
  }
  return 1;
}

// The lambdas capture nothing, since they must convert to plain function pointers; all state comes
// through `user`. The Fake must therefore outlive every present made with these hooks.
QvVideoRedrawHooks FakeHooks(Fake* f) {
  QvVideoRedrawHooks h{};
  h.user = f;
  h.motionCurrent = [](void* u) { return reinterpret_cast<QvMotionRecord*>(&F(u)->record); };
  h.motionPrevious = [](void* u) { return reinterpret_cast<QvMotionRecord*>(&F(u)->record); };
  h.motionValid = [](void* u, const QvMotionRecord*) { return F(u)->valid; };
  h.motionWidth = [](void*, const QvMotionRecord*) { return kW; };
  h.motionInterpolateParallel = [](void* u, const QvMotionRecord*, const QvMotionRecord*, const uint8_t* picture,
                                   int32_t w, int32_t b, int32_t d, uint8_t* out) {
    // Noted before the answer is chosen, so a refused redraw is in the lists too. An empty list
    // then proves that the hook was not called at all.
    F(u)->fieldPhases.push_back(b);
    F(u)->fieldScales.push_back(d);
    return F(u)->field ? Redraw(F(u), picture, w, b, d, out) : 0;
  };
  if (f->world >= 0)
    h.worldRenderBetween = [](void* u, const QvMotionRecord*, const QvMotionRecord*, const uint8_t* picture,
                              int32_t w, int32_t b, int32_t d, uint8_t* out) {
      return F(u)->world ? Redraw(F(u), picture, w, b, d, out) : 0;
    };
  h.motionInterpolate = [](void* u, const QvMotionRecord*, const QvMotionRecord*, const uint8_t*, int32_t, int32_t,
                           int32_t, uint8_t*) { return F(u)->reproject; };
  h.titleRunning = [](void* u) { return F(u)->title; };
  h.motionFacts = [](void* u, const QvMotionRecord*, QvVideoMotionFacts* out) { *out = F(u)->facts; };
  h.motionOwn = [](void* u, const QvMotionRecord*, int32_t x, int32_t y) {
    return int(F(u)->ids[size_t(y) * kW + size_t(x)]);
  };
  // Finds the first listed entry at the pixel whose index is at least `from`, or -1. With indices
  // 2 and 5 at (10,3), from 0 gives 2, from 3 gives 5 and from 6 gives -1. List the entries of a
  // pixel in rising index, or such a walk passes over some.
  h.motionSpritePixel = [](void* u, const QvMotionRecord*, int32_t x, int32_t y, int32_t from,
                           QvVideoSpritePixel* out) {
    for (const FakeSprite& s : F(u)->sprites)
      if (s.x == x && s.y == y && s.entry.index >= from) {
        *out = s.entry;
        return s.entry.index;
      }
    return int32_t(-1);
  };
  return h;
}

// The test's own working folder with a "build" folder in it, the process's
// working folder while it lives.
struct WorkFolder {
  QvTestDir dir;
  std::string old;
  WorkFolder() {
    old = std::filesystem::current_path().string();
    std::filesystem::create_directory(dir.path + "/build");
    std::filesystem::current_path(dir.path);
  }
  // The body of a destructor runs before the members are destroyed, so the process has left the
  // folder before `dir` goes.
  ~WorkFolder() { std::filesystem::current_path(old); }
  bool Has(const char* name) const { return std::filesystem::exists(dir.path + "/build/" + name); }
  std::vector<uint8_t> Picture(const char* name) const {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px = QvTestPpmRead(dir.path + "/build/" + name, &w, &h);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kLines);
    return px;
  }
};

void SetPixel(std::vector<uint8_t>* pic, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = pic->data() + (size_t(y) * kW + size_t(x)) * 3;
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

class NativeCheck : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Also called inside tests that need a second fresh start. It removes the hooks, so Install must
  // follow before the next present that needs them.
  static void Reset() {
    QvOptionsTestReset();
    QvVideoPresentTestReset();
    QvVideoNativeCheckTestReset();
    QvHostPaceTestReset();
    QvVideoRedrawHooksSet(nullptr);
  }
  void Install(Fake* f) {
    QvVideoRedrawHooks h = FakeHooks(f);
    QvVideoRedrawHooksSet(&h);
  }
  // n presents of the frame through the present; what they printed.
  std::string Present(int n) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < n; i++) QvVideoFramePresent(nullptr, frame.data(), kW, 1);
    return testing::internal::GetCapturedStdout();
  }
  // 0x40 is the 64,64,64 that the "fb" part of the pixel lines shows.
  std::vector<uint8_t> frame = std::vector<uint8_t>(kFrameBytes, 0x40);
};

// Counts `start` only at the beginning of a line, so the same words further along a line do not
// count. `start` must not be empty, because the search moves on by its length.
int Lines(const std::string& text, const std::string& start) {
  int n = 0;
  for (size_t at = 0; (at = text.find(start, at)) != std::string::npos; at += start.size())
    if (at == 0 || text[at - 1] == '\n') n++;
  return n;
}

TEST_F(NativeCheck, AFrameEqualToItsRedrawCountsNoDifference) {
  WorkFolder work;
  QvTestEnv on("QV_NATIVECHECK", "2");
  Fake f;
  Install(&f);
  EXPECT_EQ(Present(500), "nativecheck: 500 frames, 0 differ, 0 px\n");
  EXPECT_FALSE(work.Has("_native_mine.ppm"));
  EXPECT_FALSE(work.Has("_native_fb.ppm"));
  // The game frame itself is redrawn: phase 256, scale 1.
  ASSERT_EQ(f.fieldPhases.size(), 500u);
  EXPECT_EQ(f.fieldPhases[0], 256);
  EXPECT_EQ(f.fieldScales[0], 1);
}

TEST_F(NativeCheck, TheFirstMismatchWritesBothPicturesOnceWithItsPixelAndCameraLines) {
  WorkFolder work;
  QvTestEnv on("QV_NATIVECHECK", "2");
  Fake f;
  f.facts.scene = 0x1A3;
  f.facts.cameraX = 12;
  f.facts.cameraY = -4;
  f.facts.bg2X = 3;
  f.facts.bg2Y = 5;
  f.facts.bg3X = 0;
  f.facts.bg3Y = 1;
  f.facts.mainLayers = 0x13;
  f.facts.subLayers = 0x04;
  f.facts.mathsLayers = 0x11;
  f.facts.subtract = 1;
  f.facts.half = 0;
  f.facts.canvasWidth[0] = 512, f.facts.canvasHeight[0] = 512;
  f.facts.canvasWidth[1] = 256, f.facts.canvasHeight[1] = 1024;
  f.ids[size_t(3) * kW + 10] = 0x8B;
  f.ids[5] = 0x02;
  // The entry at (11,3) lies on a pixel that does not differ, so it must not appear in the output.
  // The two at (10,3) must both appear, in index order.
  f.sprites = {{10, 3, {2, 0x0A, 0, 1, 2, 3}}, {10, 3, {5, 0x8B, 1, 0, 0, 0}}, {11, 3, {6, 0x0C, 0, 9, 9, 9}}};
  // Five pixels differ; the first four in row order get a line.
  f.mine = frame;
  SetPixel(&f.mine, 5, 0, 1, 2, 3);
  SetPixel(&f.mine, 10, 3, 200, 100, 50);
  // One step in one channel is enough to count as a differing pixel.
  SetPixel(&f.mine, 7, 7, 0x40, 0x40, 0x41);
  SetPixel(&f.mine, 0, 100, 0, 0, 0);
  // The fifth in row order: it is in the count of 5 px but gets no line of its own.
  SetPixel(&f.mine, 255, 223, 9, 9, 9);
  Install(&f);
  std::string first = Present(1);
  EXPECT_EQ(first,
            "nativediff: f0 scene 1A3 px 5\n"
            "nativecheck: first mismatch at present 0 scene 1A3: 5 px\n"
            "nativecheck:   px (5,0) own 02 mine 1,2,3 fb 64,64,64; its sprite pixels:\n"
            "nativecheck:   px (10,3) own 8B mine 200,100,50 fb 64,64,64; its sprite pixels: [#2 own 0A hole 0 "
            "1,2,3] [#5 own 8B hole 1 0,0,0]\n"
            "nativecheck:   px (7,7) own 00 mine 64,64,65 fb 64,64,64; its sprite pixels:\n"
            "nativecheck:   px (0,100) own 00 mine 0,0,0 fb 64,64,64; its sprite pixels:\n"
            "nativecheck:   cam 12,-4 o2 3,5 o3 0,1 main 13 sub 4 blend 11 subop 1 half 0 sizes 512x512 256x1024 "
            "0x0 0x0 0x0 0x0\n");
  EXPECT_EQ(work.Picture("_native_mine.ppm"), f.mine);
  EXPECT_EQ(work.Picture("_native_fb.ppm"), frame);

  // Later mismatches: a line each at level 2, the pictures stay the first's.
  const std::vector<uint8_t> first_frame = frame;
  // `mine` has 0x41 in only one channel of one pixel, so now all 57,344 pixels differ.
  frame.assign(kFrameBytes, 0x41);
  EXPECT_EQ(Present(2), "nativediff: f1 scene 1A3 px 57344\nnativediff: f2 scene 1A3 px 57344\n");
  EXPECT_EQ(work.Picture("_native_fb.ppm"), first_frame);
}

TEST_F(NativeCheck, EveryFiveHundredFramesTheTotalsAndAtLevelOneNoLineAFrame) {
  WorkFolder work;
  QvTestEnv on("QV_NATIVECHECK", "1");
  Fake f;
  f.mine = frame;
  SetPixel(&f.mine, 1, 1, 0, 0, 0);
  SetPixel(&f.mine, 2, 1, 0, 0, 0);
  Install(&f);
  std::string out = Present(499);
  EXPECT_EQ(Lines(out, "nativediff:"), 0);
  EXPECT_EQ(Lines(out, "nativecheck: first mismatch at present 0 scene 0: 2 px"), 1);
  EXPECT_EQ(Lines(out, "nativecheck: 499"), 0);
  // The total is then 499 differing frames of 2 px each, 998 px; the matching frame still counts
  // among the 500.
  f.mine = frame;  // the 500th frame matches
  EXPECT_EQ(Present(1), "nativecheck: 500 frames, 499 differ, 998 px\n");
  EXPECT_TRUE(work.Has("_native_mine.ppm"));
}

TEST_F(NativeCheck, TheDumpSceneRestrictsTheFirstMismatchToThatScene) {
  for (const char* value : {"1A4", "0x1a4"}) {
    // The second value needs the switches read again and the present number back at 0, as it also
    // expects its mismatch at present 1.
    Reset();
    WorkFolder work;
    QvTestEnv on("QV_NATIVECHECK", "1");
    QvTestEnv scene("QV_NATIVEDUMP_SCENE", value);
    Fake f;
    f.mine = frame;
    SetPixel(&f.mine, 0, 0, 0, 0, 0);
    f.facts.scene = 0x1A3;
    Install(&f);
    // This frame differs, but in another scene, so nothing is printed or written. It still uses up
    // present 0.
    EXPECT_EQ(Present(1), "") << value;
    EXPECT_FALSE(work.Has("_native_mine.ppm")) << value;
    f.facts.scene = 0x1A4;
    // A new colour shows that the saved picture is this present's. `mine` keeps the old one, so
    // every pixel differs.
    frame.assign(kFrameBytes, 0x22);
    std::string out = Present(1);
    EXPECT_EQ(Lines(out, "nativecheck: first mismatch at present 1 scene 1A4: 57344 px"), 1) << value;
    EXPECT_EQ(work.Picture("_native_fb.ppm"), frame) << value;
    // The next value copies `frame` into `mine`; left at 0x22, the two would differ in one pixel
    // only.
    frame.assign(kFrameBytes, 0x40);
  }
}

TEST_F(NativeCheck, FramesWithAWindowRecordAreCountedApartEveryHundred) {
  WorkFolder work;
  QvTestEnv on("QV_NATIVECHECK", "1");
  Fake f;
  Install(&f);
  EXPECT_EQ(Present(50), "");  // no window record: not counted
  f.facts.windows = 1;
  f.facts.colour = 1;
  f.mine = frame;
  SetPixel(&f.mine, 3, 3, 0, 0, 0);
  std::string out = Present(99);
  EXPECT_EQ(Lines(out, "nativecheck-fx:"), 0);
  // The flags printed are those of the 100th counted frame: colour was 1 for the 99 before it, yet
  // the line says 0.
  f.facts.iris = 1;
  f.facts.colour = 0;
  f.facts.caption = 1;
  out = Present(1);
  EXPECT_EQ(out, "nativecheck-fx: 100 frames (iris 1 colour 0 caption 1 now), 100 differ, 100 px\n");
}

TEST_F(NativeCheck, TheOverworldIsCheckedOnlyWhenItsRedrawIsThere) {
  WorkFolder work;
  QvTestEnv on("QV_NATIVECHECK", "2");
  Fake f;
  f.valid = 0;  // no field record: the field's redraw is not asked
  f.facts.scene = 0x1F0;
  f.mine = frame;
  SetPixel(&f.mine, 4, 4, 0, 0, 0);
  Install(&f);
  EXPECT_EQ(Present(100), "");
  EXPECT_TRUE(f.fieldPhases.empty());

  // The hooks are gone after this and `world` is read while they are built, so it is set before
  // Install. `valid` stays 0, which keeps the field's check silent.
  Reset();
  f.world = 1;
  Install(&f);
  std::string out = Present(100);
  EXPECT_EQ(Lines(out, "nativediff-ow: f0 scene 1F0 px 1"), 1);
  EXPECT_EQ(Lines(out, "nativediff-ow:"), 100);
  EXPECT_EQ(Lines(out, "nativecheck-ow: 100 frames, 100 differ, 100 px"), 1);
  EXPECT_EQ(Lines(out, "nativecheck:"), 0);
  EXPECT_EQ(work.Picture("_native_ow_mine.ppm"), f.mine);
  EXPECT_EQ(work.Picture("_native_ow_fb.ppm"), frame);
  EXPECT_FALSE(work.Has("_native_mine.ppm"));
}

TEST_F(NativeCheck, TheCensusPrintsRunsOfAtLeastEightPresentsOfOneKind) {
  QvTestEnv on("QV_NATIVE_CENSUS", "1");
  Fake f;
  Install(&f);
  // A run is printed when the kind changes, so these eight appear only with the next present.
  std::string out = Present(8);  // field, f0-f7
  f.field = 0;
  out += Present(7);  // still, f8-f14: too short
  f.reproject = 1;
  out += Present(1);  // reprojected, f15
  f.title = 1;
  // `reproject` is still 1 here: a running title takes precedence over it.
  out += Present(8);  // sequence, f16-f23
  f.title = 0;
  f.field = 1;
  // This present, f24, closes the sequence run. Its own run stays open and is not printed.
  out += Present(1);
  EXPECT_EQ(out, "native-census-run: f0-f7 field\nnative-census-run: f16-f23 sequence\n");
  EXPECT_EQ(f.fieldPhases.front(), 128);
}

TEST_F(NativeCheck, EveryThousandPresentsTheCensusCountsEachScene) {
  QvTestEnv on("QV_NATIVE_CENSUS", "1");
  Fake f;
  f.facts.scene = 0x10;
  Install(&f);
  std::string out = Present(600);
  f.facts.scene = 0x20;
  f.field = 0;
  out += Present(100);
  f.reproject = 1;
  // 600 + 100 + 299 = 999 presents, f0 to f998. The reprojected run is still open, so only the two
  // before it are printed.
  out += Present(299);
  EXPECT_EQ(out, "native-census-run: f0-f599 field\nnative-census-run: f600-f699 still\n");
  // The thousandth present is counted before the totals are printed: 299 + 1 = 300 reprojected.
  EXPECT_EQ(Present(1),
            "native-census: f999 scene 10 field 600 overworld 0 reprojected 0 still 0\n"
            "native-census: f999 scene 20 field 0 overworld 0 reprojected 300 still 100\n");
}

double FakeNow(void* user) { return F(user)->clock; }
// Sleeping moves nothing, so only the redraws at scale 4 advance the clock and the measured times
// are exact.
void FakeSleep(void*, double) {}

TEST_F(NativeCheck, TheBenchAveragesItsDrawsEveryTwoHundred) {
  QvTestEnv on("QV_NATIVE_BENCH", "1");
  Fake f;
  Install(&f);
  QvHostPaceClockSet(FakeNow, FakeSleep, &f);
  f.field = 0;
  EXPECT_EQ(Present(50), "");  // a refused redraw is no draw
  f.field = 1;
  EXPECT_EQ(Present(199), "");
  f.drawMs = 4.5;
  // (199 x 2.5 + 4.5) / 200 = 502 / 200 = 2.51 ms. Had the 50 refused redraws counted, the line
  // would have come 50 presents earlier.
  EXPECT_EQ(Present(1), "native-bench: field 256 wide, 2.51 ms a draw (200 draws)\n");
  EXPECT_EQ(f.fieldPhases.back(), 128);
  EXPECT_EQ(f.fieldScales.back(), 4);
}

TEST_F(NativeCheck, WithoutASwitchOrWithABadFrameNothingIsRedrawn) {
  Fake f;
  Install(&f);
  EXPECT_EQ(Present(10), "");
  EXPECT_TRUE(f.fieldPhases.empty());
  QvTestEnv on("QV_NATIVECHECK", "2");
  QvTestEnv census("QV_NATIVE_CENSUS", "1");
  QvTestEnv bench("QV_NATIVE_BENCH", "1");
  QvVideoNativeCheckTestReset();  // the switches were read unset above
  testing::internal::CaptureStdout();
  // Called directly to pass one bad argument at a time: no picture, no width, then 546 columns,
  // just above the 544 at which the display mode caps a frame.
  QvVideoNativeChecks(nullptr, kW, 0);
  QvVideoNativeChecks(frame.data(), 0, 0);
  QvVideoNativeChecks(frame.data(), 546, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(f.fieldPhases.empty());
}

}  // namespace
