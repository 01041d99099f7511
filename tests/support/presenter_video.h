// SDL video for the presenter's tests: a display (SDL's dummy driver or a
// private X server) with SDL's video over it, a frame whose every pixel is
// distinct, and a screenshot read back as RGB24 rows.
//
//   QV_TEST_OPEN_VIDEO(video, QvTestDisplay::Xvfb);  // skips without an X server
//   std::vector<uint8_t> px = QvTestFramePattern(256, 224);
//   QvTestShot s = QvTestDrawAndShoot(p, px, nullptr, dir.File("shot.bmp"));
//   ASSERT_EQ(s.written, 1);
//   EXPECT_EQ(QvTestShotDiffer(s, px), 0u);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/presenter.h"
#include "support/temp_files.h"
#include "support/xvfb_display.h"

enum class QvTestDisplay { Dummy, Xvfb };

// The display a test needs and SDL's video over it, shut down in reverse
// order when it ends.
struct QvTestVideo {
  QvTestXvfb xvfb;
  QvTestEnv* driver = nullptr;
  bool sdl = false;
  std::string why;  // what kept Open from starting the video
  QvTestVideo() = default;
  ~QvTestVideo();
  QvTestVideo(const QvTestVideo&) = delete;
  QvTestVideo& operator=(const QvTestVideo&) = delete;
  bool Open(QvTestDisplay d);
};

// Opens the video in a test body: a display that is not there skips the
// test under an X server and fails it on the dummy driver.
#define QV_TEST_OPEN_VIDEO(scope, display)                              \
  QvTestVideo scope;                                                    \
  if (!scope.Open(display)) {                                           \
    if ((display) == QvTestDisplay::Xvfb) GTEST_SKIP() << scope.why;    \
    FAIL() << scope.why;                                                \
  }

// RGB24 rows with every pixel distinct: R = x, G = y, B = x ^ y (columns
// past 255 shifted, so they stay distinct).
std::vector<uint8_t> QvTestFramePattern(int32_t w, int32_t h);

// A BMP read back through SDL as RGB24 rows; empty when it cannot be read.
struct QvTestShot {
  int written = 0;  // QvTestDrawAndShoot: what the presenter's screenshot gave
  int32_t w = 0, h = 0, bits = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int32_t x, int32_t y) const { return &rgb[((size_t)y * (size_t)w + (size_t)x) * 3]; }
};

QvTestShot QvTestShotLoad(const std::string& path);

// A frame uploaded, drawn at rect (null: over the whole drawable, unfiltered),
// then the presenter's screenshot written to path and read back (empty when
// it was not written).
QvTestShot QvTestDrawAndShoot(QvPresenter* p, const std::vector<uint8_t>& px, const QvVideoRect* rect,
                              const std::string& path);

// Pixels of a shot that differ from a frame drawn at 1x; SIZE_MAX when the
// sizes differ.
size_t QvTestShotDiffer(const QvTestShot& s, const std::vector<uint8_t>& px);
