#include "host/audio_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace {

// SDL's audio drivers that need no sound card; "disk" writes what it plays
// into a file of the test's folder.
TEST(AudioDevice, OpensAtFortyEightKilohertzAndQueuesAWholeBlock) {
  QvTestDir dir;
  const std::string file = dir.File("played.raw");
  QvTestEnv diskFile("SDL_DISKAUDIOFILE", file.c_str());
  uint32_t device = 0;
  int32_t rate = -1;
  const char* opened = nullptr;
  for (const char* driver : {"dummy", "disk"}) {
    QvTestEnv env("SDL_AUDIODRIVER", driver);
    if (!QvHostAudioStart()) continue;
    device = QvHostAudioOpen(nullptr, &rate);
    if (device) {
      opened = driver;
      break;
    }
    QvHostAudioStop();
  }
  if (!device) GTEST_SKIP() << "neither SDL's dummy nor its disk audio driver opens a device here";

  // SDL converts whatever the driver wants: the device reports the rate asked.
  EXPECT_EQ(rate, 48000) << opened;
  // A game frame's block: 800 stereo frames of 16 bits, 3,200 bytes. A new
  // device starts paused, so the whole block waits in the queue.
  std::vector<int16_t> block(1600, 0x0123);
  EXPECT_EQ(QvHostAudioQueued(nullptr, device), 0u);
  EXPECT_EQ(QvHostAudioQueue(nullptr, device, block.data(), 3200), 1);
  EXPECT_EQ(QvHostAudioQueued(nullptr, device), 3200u);
  EXPECT_EQ(QvHostAudioQueue(nullptr, device, block.data(), 3200), 1);
  EXPECT_EQ(QvHostAudioQueued(nullptr, device), 6400u);
  QvHostAudioPause(nullptr, device, 1);
  QvHostAudioClose(nullptr, device);
  QvHostAudioStop();
}

}  // namespace
