// The demo's sound as scripts/run.sh's headless branch asks for it: the real
// program on the made-up demo container, no sound device, the raw PCM capture
// beside the shot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/sound_captures.h"
#include "base/le.h"
#include "support/child_process.h"
#include "support/demo_location.h"
#include "support/temp_files.h"

namespace {

constexpr size_t kFrameBytes = size_t(kQvPcmFrameOut) * 4;  // one game frame of stereo 16-bit samples

// RMS of both channels over game frames [first, last) of a capture.
double Rms(const std::vector<uint8_t>& pcm, int first, int last) {
  double sum = 0;
  size_t n = 0;
  for (size_t at = size_t(first) * kFrameBytes; at + 2 <= size_t(last) * kFrameBytes && at + 2 <= pcm.size(); at += 2) {
    const double s = int16_t(QvLe16(pcm.data() + at));
    sum += s * s;
    n++;
  }
  return n ? std::sqrt(sum / double(n)) : 0.0;
}

TEST(DemoSoundRun, AHeadlessRunPlaysTheSongIntoTheCaptureBesideTheShot) {
  QvTestDir dir;
  const std::string assets = QvTestWriteFile(dir.File("qv_assets.dat"), QvTestDemoContainer());
  const std::string shot = dir.File("shot.raw"), sound = dir.File("sound.raw");
  std::vector<std::string> env = {"HOME=" + dir.path, "QV_AUDIO_PCM=" + sound};
  const char* asan = getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && asan[0] ? ":" : "") + "detect_leaks=0");
  const QvTestChild c = QvTestChildRun(
      QV_ORRINDALE_PATH, {"--assets", assets, "--selftest", shot, "--frames", "300"}, env, dir.path);
  ASSERT_FALSE(c.timedOut);
  EXPECT_EQ(c.exitCode, 0) << c.out << c.err;
  EXPECT_NE(c.err.find("[audio] SPC700 up: driver in ARAM, 48000 Hz, 0 samples/frame, the sound's data from the "
                       "asset container\n"),
            std::string::npos)
      << c.err;
  EXPECT_EQ(c.err.find("silent"), std::string::npos) << c.err;
  EXPECT_EQ(QvTestReadFile(shot).size(), 8 + size_t(256) * 224 * 3);
  // Every game frame gives the capture its 534 stereo frames, with no device
  // to play them; the song sounds from its first notes to the end.
  const std::vector<uint8_t> pcm = QvTestReadFile(sound);
  ASSERT_EQ(pcm.size(), 300 * kFrameBytes);
  EXPECT_GT(Rms(pcm, 10, 60), 1500.0);
  EXPECT_GT(Rms(pcm, 250, 300), 1500.0);
}

}  // namespace
