#include "host/audio_device.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Only drivers with a server or a card to talk to are tried: a sound client
// without a server makes "pulse-*" folders in /tmp, and the sound library
// prints its failures for a machine without a card.
TEST(AudioDevice, DriversPresentAreThoseWithAServerOrACard) {
  QvTestDir dir;
  mkdir(dir.File("pulse").c_str(), 0700);
  const std::string card = access("/dev/snd", F_OK) == 0 ? "alsa" : "";
  auto with = [&](const std::string& first) {
    std::string all = first;
    for (const std::string& more : {card, std::string(access("/dev/dsp", F_OK) == 0 ? "dsp" : "")})
      if (!more.empty()) all += (all.empty() ? "" : ",") + more;
    return all;
  };
  const bool systemServer = access("/run/pulse/native", F_OK) == 0;
  struct Case {
    const char* runtime;  // XDG_RUNTIME_DIR, null unset
    const char* server;   // PULSE_SERVER, null unset
    const char* socket;   // a file made in the runtime folder, or null
    std::string want;
  } cases[] = {
      {nullptr, nullptr, nullptr, with(systemServer ? "pulseaudio" : "")},
      {dir.path.c_str(), nullptr, nullptr, with(systemServer ? "pulseaudio" : "")},
      {dir.path.c_str(), nullptr, "pulse/native", with("pulseaudio")},
      {dir.path.c_str(), nullptr, "pipewire-0", with(systemServer ? "pulseaudio,pipewire" : "pipewire")},
      {nullptr, "tcp:localhost", nullptr, with("pulseaudio")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.runtime ? "runtime " : "") + (k.server ? k.server : "") + (k.socket ? k.socket : ""));
    if (k.socket) QvTestWriteFile(dir.File(k.socket), std::vector<uint8_t>{});
    QvTestEnv runtime("XDG_RUNTIME_DIR", k.runtime);
    QvTestEnv server("PULSE_SERVER", k.server);
    char list[64] = "?";
    QvHostAudioDriversPresent(list, sizeof list);
    EXPECT_EQ(std::string(list), k.want);
    if (k.socket) unlink(dir.File(k.socket).c_str());
  }
}

// With nothing to talk to the subsystem is not started and nothing is left in
// the temporary folder; a driver the player names is still tried.
TEST(AudioDevice, NothingToTalkToStartsNothing) {
  if (access("/dev/snd", F_OK) == 0 || access("/dev/dsp", F_OK) == 0 || access("/run/pulse/native", F_OK) == 0)
    GTEST_SKIP() << "this machine has a sound card or a system sound server";
  QvTestDir dir;
  QvTestEnv tmp("TMPDIR", dir.path.c_str());
  QvTestEnv runtime("XDG_RUNTIME_DIR", nullptr);
  QvTestEnv server("PULSE_SERVER", nullptr);
  QvTestEnv named("SDL_AUDIODRIVER", nullptr);
  EXPECT_EQ(QvHostAudioStart(), 0);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  QvHostAudioStop();
  QvTestEnv dummy("SDL_AUDIODRIVER", "dummy");
  EXPECT_EQ(QvHostAudioStart(), 1);
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
  QvHostAudioStop();
}

}  // namespace
