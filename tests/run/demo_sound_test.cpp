// The demo's sound as scripts/run.sh's headless branch asks for it: the real
// program on the made-up demo container, no sound device, the raw PCM capture
// beside the shot.
#include <gtest/gtest.h>

#include <algorithm>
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

// A headless run of `frames` frames with the walk script `play`, its sound
// captured; the door list's and the A button's traces on.
struct SoundRun {
  QvTestChild child;
  std::vector<uint8_t> pcm;
};
SoundRun RunWithSound(const QvTestDir& dir, const std::string& assets, const std::string& name,
                      const std::string& play, int frames) {
  const std::string sound = dir.File((name + ".pcm").c_str());
  std::vector<std::string> env = {"HOME=" + dir.path, "QV_AUDIO_PCM=" + sound, "QV_DOORLIST=1", "QV_ACTDBG=1"};
  const char* asan = getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && asan[0] ? ":" : "") + "detect_leaks=0");
  SoundRun r;
  r.child = QvTestChildRun(QV_ORRINDALE_PATH,
                           {"--assets", assets, "--selftest", dir.File((name + ".raw").c_str()), "--frames",
                            std::to_string(frames), "--play", play},
                           env, dir.path);
  r.pcm = QvTestReadFile(sound);
  return r;
}

// The frame of the first trace line that starts with `head` and holds
// `tail` ("doorlist: f150 C0/28C0 ..."; "[act f96] A pressed..."); -1 when none.
int FrameOf(const std::string& text, const std::string& head, const std::string& tail) {
  for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    const std::string line = text.substr(at, text.find('\n', at) - at);
    if (line.find(tail) != std::string::npos) return atoi(line.c_str() + head.size());
  }
  return -1;
}

// RMS of the difference of two captures over game frames [first, last).
double DiffRms(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int first, int last) {
  double sum = 0;
  size_t n = 0;
  for (size_t at = size_t(first) * kFrameBytes; at + 2 <= size_t(last) * kFrameBytes && at + 2 <= a.size() &&
                                                 at + 2 <= b.size();
       at += 2) {
    const double d = double(int16_t(QvLe16(a.data() + at))) - double(int16_t(QvLe16(b.data() + at)));
    sum += d * d;
    n++;
  }
  return n ? std::sqrt(sum / double(n)) : 0.0;
}

// The real program walks the lead through the gate, or to the chest and
// presses A; a second run walks the same way short of it. Their sound is the
// same sample for sample up to the frame the door opens or A is pressed
// (the song is the same in both), then the effect sounds over the song from
// within a few frames, and once it has ended and given its voice back the
// song goes on exactly as in the run without it.
TEST(DemoSoundRun, TheGateAndTheChestPlayTheirEffectsAsTheyOpen) {
  QvTestDir dir;
  const std::string assets = QvTestWriteFile(dir.File("qv_assets.dat"), QvTestDemoContainer());
  struct Case {
    const char* name;
    const char* with;
    const char* without;
    const char* head;
    const char* tail;
  } cases[] = {{"door", "g:6,10 d:12 g:14,10", "g:6,10 d:12 r:40", "doorlist: f", " C0/28C0 "},
               {"chest", "d:16 r:80 a", "d:16 r:80", "[act f", "] A pressed"}};
  constexpr int kFrames = 300;
  for (const Case& c : cases) {
    const SoundRun with = RunWithSound(dir, assets, std::string(c.name) + "_with", c.with, kFrames);
    const SoundRun without = RunWithSound(dir, assets, std::string(c.name) + "_without", c.without, kFrames);
    ASSERT_EQ(with.child.exitCode, 0) << c.name << with.child.err;
    ASSERT_EQ(without.child.exitCode, 0) << c.name << without.child.err;
    ASSERT_EQ(with.pcm.size(), size_t(kFrames) * kFrameBytes) << c.name;
    ASSERT_EQ(without.pcm.size(), size_t(kFrames) * kFrameBytes) << c.name;
    const int f = FrameOf(with.child.out + with.child.err, c.head, c.tail);
    ASSERT_GT(f, 30) << c.name << with.child.out << with.child.err;
    ASSERT_LT(f + 120, kFrames) << c.name;
    EXPECT_EQ(FrameOf(without.child.out + without.child.err, c.head, c.tail), -1) << c.name;
    EXPECT_TRUE(std::equal(with.pcm.begin(), with.pcm.begin() + long(size_t(f) * kFrameBytes), without.pcm.begin()))
        << c.name << " sounds before frame " << f;
    EXPECT_GT(DiffRms(with.pcm, without.pcm, f, f + 4), 500.0) << c.name << " at frame " << f;
    EXPECT_GT(DiffRms(with.pcm, without.pcm, f, f + 30), 1500.0) << c.name;
    EXPECT_EQ(DiffRms(with.pcm, without.pcm, f + 120, kFrames), 0.0) << c.name;
  }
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
