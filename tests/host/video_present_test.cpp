#include "host/video_present.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/pacing.h"
#include "host/presenter.h"
#include "host/presenter_sdl.h"
#include "host/video_geometry.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kLines = 224;

// The renderers' side of the present: a motion record that is only a valid
// flag and a width, redraws that record their phase and scale and fill the
// picture with the phase, and a picture unit whose pictures are the frame.
struct FakeRecord {
  int valid;
  int32_t width;
};

struct Fake {
  FakeRecord records[2] = {{1, 256}, {1, 256}};
  int current = 0;
  int flips = 0, fits = 0, invalidated = 0, checks = 0;
  int parallelAnswer = 1;
  std::vector<int32_t> phases, scales;
  std::vector<int32_t> checkFrames;
  int picExists = 0;
  std::vector<uint8_t> picPicture;  // what the picture unit draws at every phase
  QvPicBetweenRecord* published = nullptr;
  int publishes = 0;
};

Fake* F(void* user) { return static_cast<Fake*>(user); }
FakeRecord* R(QvMotionRecord* m) { return reinterpret_cast<FakeRecord*>(m); }
const FakeRecord* R(const QvMotionRecord* m) { return reinterpret_cast<const FakeRecord*>(m); }

QvVideoRedrawHooks FakeHooks(Fake* f) {
  QvVideoRedrawHooks h{};
  h.user = f;
  h.motionCurrent = [](void* u) { return reinterpret_cast<QvMotionRecord*>(&F(u)->records[F(u)->current]); };
  h.motionPrevious = [](void* u) { return reinterpret_cast<QvMotionRecord*>(&F(u)->records[F(u)->current ^ 1]); };
  h.motionFlip = [](void* u) {
    F(u)->current ^= 1;
    F(u)->flips++;
  };
  h.motionValid = [](void*, const QvMotionRecord* m) { return R(m)->valid; };
  h.motionWidth = [](void*, const QvMotionRecord* m) { return R(m)->width; };
  h.motionInvalidate = [](void* u, QvMotionRecord* m) {
    R(m)->valid = 0;
    F(u)->invalidated++;
  };
  h.motionFit = [](void* u, QvMotionRecord*) { F(u)->fits++; };
  h.motionInterpolateParallel = [](void* u, const QvMotionRecord*, const QvMotionRecord*, const uint8_t*,
                                   int32_t w, int32_t b, int32_t d, uint8_t* out) {
    F(u)->phases.push_back(b);
    F(u)->scales.push_back(d);
    if (!F(u)->parallelAnswer) return 0;
    memset(out, b & 0xFF, size_t(w) * d * kLines * d * 3);
    return 1;
  };
  h.motionCheck = [](void* u, QvMotionRecord*, QvMotionRecord*, const uint8_t*, int32_t, int32_t frame) {
    F(u)->checks++;
    F(u)->checkFrames.push_back(frame);
  };
  h.picExists = [](void* u) { return F(u)->picExists; };
  h.picRenderBetween = [](void* u, const QvPicBetweenRecord*, const QvPicBetweenRecord*, int32_t, uint8_t* out) {
    if (F(u)->picPicture.empty()) return 0;
    memcpy(out, F(u)->picPicture.data(), F(u)->picPicture.size());
    return 1;
  };
  h.picBetweenPublish = [](void* u, QvPicBetweenRecord* r) {
    F(u)->published = r;
    F(u)->publishes++;
  };
  return h;
}

class Present : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    QvOptionsTestReset();
    QvVideoPresentTestReset();
    QvHostPaceTestReset();
    QvVideoRedrawHooksSet(nullptr);
  }
  // A run with a window, interpolation on, vsync on.
  void Interactive(Fake* f) {
    QvHostInteractiveSet(1);
    QvOptionsGet()->interpolation = 1;
    QvOptionsGet()->vsync = 1;
    QvVideoRedrawHooks h = FakeHooks(f);
    QvVideoRedrawHooksSet(&h);
  }
  std::vector<uint8_t> frame = std::vector<uint8_t>(256 * kLines * 3, 0x40);
};

TEST_F(Present, CentresANarrowFrameBetweenBlackColumns) {
  std::vector<uint8_t> pic(256 * kLines * 3, 0x77);
  std::vector<uint8_t> out(398 * kLines * 3, 0xEE);
  ASSERT_EQ(QvVideoCentreFrame(pic.data(), 256, 398, out.data()), 1);
  for (int32_t y : {0, 111, 223}) {
    const uint8_t* row = out.data() + size_t(y) * 398 * 3;
    for (int32_t x = 0; x < 398; x++) {
      uint8_t want = x >= 71 && x < 327 ? 0x77 : 0;
      ASSERT_EQ(row[x * 3], want) << x << "," << y;
      ASSERT_EQ(row[x * 3 + 2], want) << x << "," << y;
    }
  }
  EXPECT_EQ(QvVideoCentreFrame(pic.data(), 256, 256, out.data()), 0);
  EXPECT_EQ(QvVideoCentreFrame(pic.data(), 300, 256, out.data()), 0);
}

TEST_F(Present, PadLinesPutsTheScaledPictureBetweenBlackBands) {
  // Two columns at scale 2 into 270 lines: 46 black rows, 448 picture rows,
  // 46 black rows.
  std::vector<uint8_t> pic(2 * 448 * 3, 0x55);
  std::vector<uint8_t> out(2 * 540 * 3, 0xEE);
  ASSERT_EQ(QvVideoPadLines(pic.data(), 2, 448, 270, out.data()), 540);
  for (int32_t y = 0; y < 540; y++) {
    uint8_t want = y >= 46 && y < 494 ? 0x55 : 0;
    ASSERT_EQ(out[size_t(y) * 6], want) << y;
    ASSERT_EQ(out[size_t(y) * 6 + 5], want) << y;
  }
  EXPECT_EQ(QvVideoPadLines(pic.data(), 2, 448, 224, out.data()), 0);
  EXPECT_EQ(QvVideoPadLines(pic.data(), 2, 447, 270, out.data()), 0);
}

TEST_F(Present, BetweenOnNeedsAWindowPacingInterpolationAndAFastOrFreeDisplay) {
  QvOptions* o = QvOptionsGet();
  o->vsync = 0;
  EXPECT_EQ(QvVideoBetweenOn(nullptr), 0);  // not interactive
  QvHostInteractiveSet(1);
  EXPECT_EQ(QvVideoBetweenOn(nullptr), 0);  // interpolation off
  o->interpolation = 1;
  EXPECT_EQ(QvVideoBetweenOn(nullptr), 1);  // vsync off
  {
    QvTestEnv nopace("QV_NOPACE", "");
    QvVideoPresentTestReset();
    EXPECT_EQ(QvVideoBetweenOn(nullptr), 0);
  }
  {
    QvTestEnv shot("QV_OVERLAY_SHOT", "out/x.bmp@2:9");
    QvVideoPresentTestReset();
    EXPECT_EQ(QvVideoBetweenOn(nullptr), 0);
  }
  QvVideoPresentTestReset();
  EXPECT_EQ(QvVideoBetweenOn(nullptr), 1);
  // With vsync the display must be above 61 Hz; without a window it counts as 60.
  o->vsync = 1;
  EXPECT_EQ(QvVideoBetweenOn(nullptr), 0);
}

// The simulated display does not report its rate as the display's, so the
// run goes without vsync (frames-between on by that rule).
TEST_F(Present, At144HzEachGameFrameGetsTwoOrThreePresentsWithRisingPhases) {
  QvTestEnv sim("QV_PACE_SIM", "144");
  Fake f;
  Interactive(&f);
  QvOptionsGet()->vsync = 0;
  QvHostPaceFrame();  // anchors the grid
  ASSERT_TRUE(QvHostPaceAnchored());
  long before = 0;
  for (int i = 0; i < 12; i++) {
    size_t first = f.phases.size();
    f.records[f.current] = {1, 256};
    QvVideoFramePresent(nullptr, frame.data(), 256, 1);
    QvVideoPresentStats s;
    QvVideoPresentStatsGet(&s);
    long made = s.presents - before;
    before = s.presents;
    // One when the first present ended too late in the slot for another.
    EXPECT_GE(made, 1) << "frame " << i;
    EXPECT_LE(made, 3) << "frame " << i;
    ASSERT_EQ(f.phases.size() - first, size_t(made));
    for (size_t k = first; k < f.phases.size(); k++) {
      EXPECT_LT(f.phases[k], 256);
      EXPECT_EQ(f.scales[k], 4);  // between pictures at four times the resolution
      if (k > first) {
        EXPECT_GT(f.phases[k], f.phases[k - 1]) << "frame " << i;
      }
    }
    QvHostPaceFrame();
  }
  QvVideoPresentStats s;
  QvVideoPresentStatsGet(&s);
  EXPECT_EQ(s.gameFrames, 12);
  EXPECT_GE(s.presents, 18);  // two or more for most game frames
  EXPECT_EQ(s.betweenPictures, s.presents);
  EXPECT_EQ(s.skipped, 0);
  EXPECT_EQ(f.flips, 12);
  EXPECT_EQ(f.fits, 12);
}

TEST_F(Present, At60HzWithVsyncOnePresentOfTheFrameItself) {
  QvTestEnv sim("QV_PACE_SIM", "60");
  Fake f;
  Interactive(&f);
  QvHostPaceFrame();
  for (int i = 0; i < 5; i++) {
    f.records[f.current] = {1, 256};
    QvVideoFramePresent(nullptr, frame.data(), 256, 1);
    QvHostPaceFrame();
  }
  QvVideoPresentStats s;
  QvVideoPresentStatsGet(&s);
  EXPECT_EQ(s.presents, 5);
  EXPECT_EQ(s.betweenPictures, 0);
  EXPECT_EQ(s.lastPhase, 256);
  EXPECT_EQ(s.lastScale, 1);
  EXPECT_TRUE(f.phases.empty());  // no native redraw at render scale 1
  const uint8_t* up = nullptr;
  int32_t w = 0, h = 0;
  QvVideoUploaded(&up, &w, &h);
  EXPECT_EQ(up, frame.data());
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 224);
}

TEST_F(Present, WithoutAValidRecordFramesBetweenFallsBackToOnePresent) {
  QvTestEnv sim("QV_PACE_SIM", "144");
  Fake f;
  Interactive(&f);
  QvOptionsGet()->vsync = 0;
  QvHostPaceFrame();
  QvVideoFramePresent(nullptr, frame.data(), 256, 0);  // the record is not this frame's
  QvVideoPresentStats s;
  QvVideoPresentStatsGet(&s);
  EXPECT_EQ(s.presents, 1);
  EXPECT_EQ(s.betweenPictures, 0);
  EXPECT_EQ(f.invalidated, 1);
  // Phase 256 with the between flag on: the native redraw of the frame itself at 4x.
  ASSERT_EQ(f.phases.size(), 1u);
  EXPECT_EQ(f.phases[0], 256);
  EXPECT_EQ(s.lastScale, 4);
}

TEST_F(Present, ARecordOfAnotherWidthIsMarkedInvalid) {
  Fake f;
  Interactive(&f);
  f.records[0] = {1, 398};
  QvVideoFramePresent(nullptr, frame.data(), 256, 1);
  EXPECT_EQ(f.invalidated, 1);
  EXPECT_EQ(f.records[0].valid, 0);
  f.records[1] = {1, 256};
  QvVideoFramePresent(nullptr, frame.data(), 256, 1);
  EXPECT_EQ(f.invalidated, 1);
  EXPECT_EQ(f.records[1].valid, 1);
}

TEST_F(Present, ASkippedPresentUploadsTheFrameButShowsNothing) {
  QvTestEnv sim("QV_PACE_SIM", "144");
  Fake f;
  Interactive(&f);
  QvHostPaceFrame();
  QvHostDelay(40.0);  // the frame runs late: pacing asks to skip the next present
  QvHostPaceFrame();
  ASSERT_TRUE(QvHostPaceSkipPending());
  QvVideoFramePresent(nullptr, frame.data(), 256, 1);
  QvVideoPresentStats s;
  QvVideoPresentStatsGet(&s);
  EXPECT_EQ(s.presents, 0);
  EXPECT_EQ(s.skipped, 1);
  EXPECT_EQ(s.lastPhase, 256);
  QvHostPaceStats ps;
  QvHostPaceStatsGet(&ps);
  EXPECT_EQ(ps.skippedPresents, 1);
  const uint8_t* up = nullptr;
  QvVideoUploaded(&up, nullptr, nullptr);
  EXPECT_NE(up, nullptr);
}

TEST_F(Present, SubmitScalesOnlyInAnInteractiveRun) {
  QvOptionsGet()->render_scale = 3;
  QvVideoFrameSubmit(nullptr, frame.data(), 256, 256, 0);
  int32_t w = 0, h = 0;
  QvVideoUploaded(nullptr, &w, &h);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 224);
  QvHostInteractiveSet(1);
  QvVideoFrameSubmit(nullptr, frame.data(), 256, 256, 0);
  const uint8_t* up = nullptr;
  QvVideoUploaded(&up, &w, &h);
  EXPECT_EQ(w, 768);
  EXPECT_EQ(h, 672);
  // Without a motion engine the frame is shown scaled.
  EXPECT_EQ(up[0], 0x40);
  EXPECT_EQ(up[size_t(671) * 768 * 3 + 767 * 3 + 2], 0x40);
}

TEST_F(Present, ANarrowFrameIsCentredInAWideRun) {
  QvHostInteractiveSet(1);
  QvOptionsGet()->widescreen = 1;
  QvVideoFrameSubmit256(nullptr, frame.data());
  const uint8_t* up = nullptr;
  int32_t w = 0, h = 0;
  QvVideoUploaded(&up, &w, &h);
  ASSERT_EQ(w, 398);
  EXPECT_EQ(h, 224);
  EXPECT_EQ(up[70 * 3], 0);
  EXPECT_EQ(up[71 * 3], 0x40);
  EXPECT_EQ(up[326 * 3], 0x40);
  EXPECT_EQ(up[327 * 3], 0);
}

TEST_F(Present, TheDisplayModeUploadsBlackBandsAboveAndBelow) {
  QvHostInteractiveSet(1);
  QvOptionsGet()->widescreen = 4;
  QvVideoViewSizeSet(1920, 1080);  // 480 x 270
  std::vector<uint8_t> wide(480 * kLines * 3, 0x66);
  QvVideoFrameSubmit(nullptr, wide.data(), 480, 256, 0);
  const uint8_t* up = nullptr;
  int32_t w = 0, h = 0;
  QvVideoUploaded(&up, &w, &h);
  ASSERT_EQ(w, 480);
  ASSERT_EQ(h, 270);
  EXPECT_EQ(up[size_t(22) * 480 * 3], 0);
  EXPECT_EQ(up[size_t(23) * 480 * 3], 0x66);
  EXPECT_EQ(up[size_t(246) * 480 * 3], 0x66);
  EXPECT_EQ(up[size_t(247) * 480 * 3], 0);
}

TEST_F(Present, AMissingOverworldRedrawIsSaidOnceWhenABetweenPictureIsAsked) {
  Fake f;
  Interactive(&f);
  f.parallelAnswer = 0;
  QvTestNotes notes;
  for (int i = 0; i < 3; i++) QvVideoFrameSubmit(nullptr, frame.data(), 256, 100, 1);
  EXPECT_EQ(notes.Count("[video] NOT PORTED: the overworld's redraw between frames\n"), 1);
  EXPECT_EQ(notes.Count("[video] NOT PORTED: the title's redraw between frames\n"), 1);
  QvVideoPresentTestReset();
  QvTestNotes quiet;
  QvVideoFrameSubmit(nullptr, frame.data(), 256, 256, 0);
  EXPECT_EQ(quiet.text, "");
}

TEST_F(Present, ThePresentNumberStartsAtTheFrameBias) {
  Fake f;
  Interactive(&f);
  QvTestEnv trace("QV_PRESENTTRACE", "1");
  QvVideoFrameBiasSet(-91);
  testing::internal::CaptureStdout();
  QvVideoFramePresent(nullptr, frame.data(), 256, 1);
  QvVideoFramePresent(nullptr, frame.data(), 256, 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "present: f-91 w256 motion 1 title 0\npresent: f-90 w256 motion 0 title 0\n");
  EXPECT_EQ(QvVideoPresentNumber(), -89);
  EXPECT_EQ(f.checkFrames, (std::vector<int32_t>{-91, -90}));
}

TEST_F(Present, TheBetweenRecordsAlternateAndTheNewOneIsCleared) {
  Fake f;
  Interactive(&f);
  QvPicBetweenRecord* first = QvVideoBetweenCurrent();
  first->valid = 1;
  QvVideoBetweenFlip(1);
  EXPECT_EQ(QvVideoBetweenPrev(), first);
  EXPECT_EQ(QvVideoBetweenPrev()->valid, 1u);
  EXPECT_NE(QvVideoBetweenCurrent(), first);
  EXPECT_EQ(QvVideoBetweenCurrent()->valid, 0u);
  EXPECT_EQ(f.published, QvVideoBetweenCurrent());
  QvVideoBetweenCurrent()->valid = 1;
  QvVideoBetweenFlip(0);  // between off, no check: the picture unit records nothing
  EXPECT_EQ(QvVideoBetweenCurrent(), first);
  EXPECT_EQ(first->valid, 0u);
  EXPECT_EQ(f.published, nullptr);
  EXPECT_EQ(f.publishes, 2);
}

TEST_F(Present, PictureUnitPicturesAreUsableOnlyWhenTheirFrameMatches) {
  Fake f;
  Interactive(&f);
  f.picExists = 1;
  f.records[0].valid = 0;
  f.picPicture = frame;
  QvPicBetweenRecord* cur = QvVideoBetweenCurrent();
  cur->valid = 1;
  cur->margin = 0;
  EXPECT_EQ(QvVideoSeqBetweenCheck(frame.data(), 256, 1, 0), 1);
  EXPECT_EQ(QvVideoSeqBetweenCheck(frame.data(), 256, 0, 0), 0);  // between off, no check
  f.picPicture[1000] ^= 1;
  EXPECT_EQ(QvVideoSeqBetweenCheck(frame.data(), 256, 1, 0), 0);  // differs at t=256
  f.picPicture = frame;
  cur->margin = 71;
  EXPECT_EQ(QvVideoSeqBetweenCheck(frame.data(), 256, 1, 0), 0);  // 398 wide
  cur->margin = 0;
  f.records[0].valid = 1;
  EXPECT_EQ(QvVideoSeqBetweenCheck(frame.data(), 256, 1, 0), 0);  // the field's record is valid
  f.records[0].valid = 0;
  cur->valid = 0;
  EXPECT_EQ(QvVideoSeqBetweenCheck(frame.data(), 256, 1, 0), 0);
}

TEST_F(Present, TheSequenceCheckCountsStageFramesAndMismatches) {
  QvTestEnv check("QV_SEQBETWEENCHECK", "2");
  Fake f;
  Interactive(&f);
  f.picExists = 1;
  f.records[0].valid = 0;
  f.picPicture = frame;
  f.picPicture[7] ^= 1;
  QvVideoBetweenCurrent()->valid = 1;
  testing::internal::CaptureStdout();
  QvVideoSeqBetweenCheck(frame.data(), 256, 0, 12);
  f.picPicture = frame;
  QvVideoSeqBetweenCheck(frame.data(), 256, 0, 13);
  QvVideoSeqBetweenSummary();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "seqbetween: f12 differs at t=256\n"
            "seqbetween: 2 stage frames, 1 differ at t=256; 0 moved between (0 of them back on the previous frame "
            "at t=0); lines still 0, moved 0, past the reach 0\n");
}

TEST_F(Present, WideShotsWriteEveryNthPresentFromTheFirst) {
  QvTestDir dir;
  std::string prefix = dir.File("shot");
  QvTestEnv shots("QV_WIDESHOTS", prefix.c_str());
  QvTestEnv every("QV_WIDESHOTS_EVERY", "2");
  QvTestEnv from("QV_WIDESHOTS_FROM", "1");
  for (int i = 0; i < 4; i++) QvVideoFramePresent(nullptr, frame.data(), 256, 0);
  EXPECT_TRUE(QvTestReadFile(prefix + "_f0.raw").empty());
  EXPECT_TRUE(QvTestReadFile(prefix + "_f2.raw").empty());
  std::vector<uint8_t> shot = QvTestReadFile(prefix + "_f3.raw");
  ASSERT_EQ(shot.size(), 8u + 256 * 224 * 3);
  EXPECT_EQ(shot[0], 0x00);
  EXPECT_EQ(shot[1], 0x01);  // 256
  EXPECT_EQ(shot[4], 224);
  EXPECT_EQ(shot[8], 0x40);
  EXPECT_EQ(QvTestReadFile(prefix + "_f1.raw").size(), shot.size());
}

TEST_F(Present, TheFrameSinkPresentsThroughTheVideoPath) {
  QvFrameSink sink = QvVideoFrameSink(nullptr);
  QvFrameSinkPresent(&sink, frame.data(), 256, 0);
  QvVideoPresentStats s;
  QvVideoPresentStatsGet(&s);
  EXPECT_EQ(s.gameFrames, 1);
  EXPECT_EQ(QvFrameSinkBetweenOn(&sink), 0);
}

TEST_F(Present, NativeOffLeavesBetweenPicturesToTheReprojection) {
  QvTestEnv off("QV_NATIVE_OFF", "1");
  Fake f;
  Interactive(&f);
  int reprojected = 0;
  QvVideoRedrawHooks h = FakeHooks(&f);
  h.user = &reprojected;
  h.motionInterpolateParallel = nullptr;
  h.motionInterpolate = [](void* u, const QvMotionRecord*, const QvMotionRecord*, const uint8_t*, int32_t w,
                           int32_t b, int32_t d, uint8_t* out) {
    ++*static_cast<int*>(u);
    memset(out, b, size_t(w) * d * kLines * d * 3);
    return 1;
  };
  h.motionCurrent = nullptr;
  h.motionPrevious = nullptr;
  QvVideoRedrawHooksSet(&h);
  QvTestNotes notes;
  QvVideoFrameSubmit(nullptr, frame.data(), 256, 100, 1);
  EXPECT_EQ(reprojected, 1);
  EXPECT_EQ(notes.Count("[video] NOT PORTED: the overworld's redraw between frames\n"), 0);
  const uint8_t* up = nullptr;
  int32_t w = 0;
  QvVideoUploaded(&up, &w, nullptr);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(up[0], 100);
}

TEST_F(Present, TheTitleRedrawsItselfAtTheFrameWidthAndScale) {
  struct Title {
    int32_t phase = -1, width = 0, margin = 0, scale = 0;
  } title;
  QvVideoRedrawHooks h{};
  h.user = &title;
  h.titleRunning = [](void*) { return 1; };
  h.titleRenderParallel = [](void* u, int32_t phase, uint8_t* out, int32_t fw, int32_t margin, int32_t scale) {
    Title* t = static_cast<Title*>(u);
    *t = {phase, fw, margin, scale};
    memset(out, 0x21, size_t(fw) * scale * kLines * scale * 3);
  };
  QvVideoRedrawHooksSet(&h);
  QvHostInteractiveSet(1);
  QvOptionsGet()->widescreen = 1;
  QvVideoFrameSubmit(nullptr, frame.data(), 256, 64, 1);
  EXPECT_EQ(title.phase, 64);
  EXPECT_EQ(title.width, 398);
  EXPECT_EQ(title.margin, 71);
  EXPECT_EQ(title.scale, 4);
  const uint8_t* up = nullptr;
  int32_t w = 0, ht = 0;
  QvVideoUploaded(&up, &w, &ht);
  EXPECT_EQ(w, 1592);
  EXPECT_EQ(ht, 896);
  EXPECT_EQ(up[0], 0x21);
  // At scale 1 the title's own frame goes up as it is.
  title = {};
  QvVideoFrameSubmit(nullptr, frame.data(), 256, 256, 0);
  EXPECT_EQ(title.scale, 0);
}

// A clock the test sets: the present's only sleep (1 ms after each present
// with vsync off) moves it, a yield by 0.05 ms.
struct SetClock {
  double now = 0;
};

double SetClockNow(void* u) { return static_cast<SetClock*>(u)->now; }
void SetClockSleep(void* u, double ms) { static_cast<SetClock*>(u)->now += ms > 0 ? ms : 0.05; }

struct BetweenCase {
  const char* what;
  double into;                  // ms into the frame's slot when the present begins
  std::vector<int32_t> phases;  // what was drawn, in order
  long betweenPictures;
};

TEST_F(Present, FramesBetweenDrawsFromTheSlotsPhaseUntilAnotherPresentWouldNotFit) {
  const double slot = 1000.0 / 60.0;
  const BetweenCase cases[] = {
      // 5 ms in: t = 0.3, then a picture each ms; the present at 15 ms ends
      // at 16 ms, and another would end past 16.67 ms.
      {"from 5 ms", 5.0, {76, 92, 107, 122, 138, 153, 168, 184, 199, 215, 230}, 11},
      // Before the slot's start the phase is 0.
      {"from 3 ms early", -3.0, {0, 0, 0, 0, 15, 30, 46, 61, 76, 92, 107, 122, 138, 153, 168, 184, 199, 215, 230}, 19},
      // The slot is over: nothing between, the frame itself once at phase 256.
      {"after the slot", slot + 1.0, {256}, 0},
  };
  for (const BetweenCase& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Fake f;
    Interactive(&f);
    QvOptionsGet()->vsync = 0;
    SetClock clock;
    QvHostPaceClockSet(SetClockNow, SetClockSleep, &clock);
    QvHostPaceFrame();  // anchors the grid at 0 and waits out the first slot
    clock.now = QvHostPaceSlotStart() + c.into;
    QvVideoFramePresent(nullptr, frame.data(), 256, 1);
    EXPECT_EQ(f.phases, c.phases);
    for (int32_t scale : f.scales) EXPECT_EQ(scale, 4);
    QvVideoPresentStats s;
    QvVideoPresentStatsGet(&s);
    EXPECT_EQ(s.presents, long(c.phases.size()));
    EXPECT_EQ(s.betweenPictures, c.betweenPictures);
    EXPECT_EQ(s.skipped, 0);
  }
}

TEST_F(Present, AnEmptyOverlayShotStillTurnsFramesBetweenOff) {
  QvHostInteractiveSet(1);
  QvOptionsGet()->interpolation = 1;
  QvOptionsGet()->vsync = 0;
  QvTestEnv shot("QV_OVERLAY_SHOT", "");
  EXPECT_EQ(QvVideoBetweenOn(nullptr), 0);
}

// The window options over SDL's dummy video driver: the size is resized only
// when window_scale, aspect or widescreen changed since the last apply and it
// is not the first apply, also when the first one was made in fullscreen.
TEST_F(Present, OptionsApplyResizesTheWindowOnlyForAChangeAfterTheFirstApply) {
  QvTestEnv driver("SDL_VIDEODRIVER", "dummy");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  QvVideoConfig cfg;
  QvVideoConfigDefaults(&cfg);
  cfg.softwareRenderer = 1;
  cfg.vsync = 0;
  QvPresenter* p = QvPresenterCreate(&cfg);
  ASSERT_NE(p, nullptr) << SDL_GetError();
  SDL_Window* win = QvPresenterWindow(p);
  QvHostInteractiveSet(1);
  QvOptions* o = QvOptionsGet();
  auto size = [&] {
    int w = 0, h = 0;
    SDL_GetWindowSize(win, &w, &h);
    return std::to_string(w) + "x" + std::to_string(h);
  };
  // The first apply keeps the window's size although scale 3 wants 768 x 672.
  o->window_scale = 3;
  o->fullscreen = 0;
  QvVideoOptionsApply(p);
  EXPECT_EQ(size(), "512x448");
  // Nothing changed: a window of another size stays as it is.
  QvVideoOptionsApply(p);
  EXPECT_EQ(size(), "512x448");
  o->window_scale = 2;
  QvVideoOptionsApply(p);
  EXPECT_EQ(size(), "512x448");  // already the size scale 2 wants
  o->aspect = 1;
  QvVideoOptionsApply(p);
  EXPECT_EQ(size(), "597x448");
  QvPresenterDestroy(p);

  // A run that starts in fullscreen: its first windowed apply is not the first.
  QvVideoPresentTestReset();
  o->aspect = 0;
  o->window_scale = 2;
  p = QvPresenterCreate(&cfg);
  ASSERT_NE(p, nullptr) << SDL_GetError();
  win = QvPresenterWindow(p);
  o->fullscreen = 1;
  QvVideoOptionsApply(p);
  EXPECT_NE(SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  o->fullscreen = 0;
  o->window_scale = 3;
  QvVideoOptionsApply(p);
  EXPECT_EQ(SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  EXPECT_EQ(size(), "768x672");
  QvPresenterDestroy(p);
  SDL_Quit();
}

}  // namespace
