// The made-up demo's sound on the sound machine: the host uploads the demo's
// driver blocks from its container, the start location's song loads and
// plays, and a door's or a chest's effect post starts the effect's track on
// the voices the driver gives effects, with the effect's own instrument.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/audio_host.h"
#include "audio/audio_output.h"
#include "audio/sound_machine.h"
#include "audio/sound_mailbox.h"
#include "audio/sound_post.h"
#include "data/asset_container.h"
#include "support/audio_host_rig.h"
#include "support/demo_location.h"
#include "support/demo_sound.h"
#include "support/temp_files.h"

namespace {

struct DemoSide {
  QvTestEnv side{"QV_AUDIO_SPC", "machine"};
  QvAssetContainer container{};
  QvAudioHost* host = nullptr;
  std::vector<uint8_t> wram = std::vector<uint8_t>(0x20000, 0);
  std::vector<int16_t> pcm;  // every frame's 534 stereo frames

  DemoSide() {
    QvTestAudioReset();
    QvTestContainer c;
    QvTestDemoSoundAdd(c);
    const std::vector<uint8_t> bytes = QvTestContainerBytes(c);
    auto* image = static_cast<uint8_t*>(malloc(bytes.size()));
    memcpy(image, bytes.data(), bytes.size());
    QvAssetAdopt(&container, image, int32_t(bytes.size()));
    host = QvAudioCreateUpload(nullptr, 0, &container);
    QvSoundHostSet(host);  // as start-up does: the game's posts reach it
  }
  ~DemoSide() {
    QvSoundHostSet(nullptr);
    QvAudioFree(host);
    QvAssetClose(&container);
    QvTestAudioReset();
  }
  void Post(uint8_t command, uint8_t p1, uint8_t p2 = 0, uint8_t p3 = 0) {
    wram[0x1E00] = command;
    wram[0x1E01] = p1;
    wram[0x1E02] = p2;
    wram[0x1E03] = p3;
    QvAudioPost(host, wram.data());
  }
  // What start-up does for a cold driver: the mailbox seeded, $81 0,$FF,$FF,
  // then $10 with the location's song.
  void StartSong() {
    QvAudioSeedWram(host, wram.data());
    Post(0x81, 0x00, 0xFF, 0xFF);
    wram[0x29AE] = kQvTestDemoSong;
    Post(0x10, kQvTestDemoSong);
  }
  void Frames(int n) {
    for (int i = 0; i < n; i++) {
      QvAudioRunFrame(host);
      int16_t block[2 * kQvAudioSideFrames];
      QvAudioPcmOut(host, block, kQvAudioSideFrames);
      pcm.insert(pcm.end(), block, block + 2 * kQvAudioSideFrames);
    }
  }
  double Rms(int firstFrame, int lastFrame) const {
    double sum = 0;
    const size_t a = size_t(firstFrame) * 2 * kQvAudioSideFrames, b = size_t(lastFrame) * 2 * kQvAudioSideFrames;
    for (size_t i = a; i < b; i++) sum += double(pcm[i]) * pcm[i];
    return std::sqrt(sum / double(b - a));
  }
  const uint8_t* Ram() const { return host->machine->ram; }
  const QvSndDsp& Dsp() const { return host->machine->dsp; }
};

TEST(DemoSound, TheLocationsNameTheDemosSong) {
  EXPECT_EQ(QvTestDemoLocationMake().song, kQvTestDemoSong);
}

TEST(DemoSound, TheDriverUploadsAndTheSongPlaysFromItsFirstNotes) {
  DemoSide d;
  ASSERT_NE(d.host, nullptr);
  ASSERT_EQ(d.host->sideMode, 1);  // the translated driver, not the reference core
  ASSERT_TRUE(QvAudioIsUploaded(d.host));
  d.StartSong();
  d.Frames(180);
  EXPECT_EQ(d.Ram()[0x80], kQvTestDemoSong);  // the driver's song
  EXPECT_EQ(d.Ram()[0x53], 0x03);              // the lead and the bass play
  // Sounding within the first half second and still three seconds in, at a
  // level well above the driver's rounding, well below clipping.
  EXPECT_GT(d.Rms(10, 30), 1500.0);
  EXPECT_GT(d.Rms(150, 180), 1500.0);
  int16_t peak = 0;
  for (int16_t s : d.pcm) peak = std::max<int16_t>(peak, int16_t(std::abs(s)));
  EXPECT_LT(peak, 30000);
  // The pitch table's C4 for waveforms of 32 samples a cycle, and the two
  // tracks' voices on their instruments.
  const uint16_t c4 = uint16_t(d.Ram()[0x1D6D] | d.Ram()[0x1D6E] << 8);
  EXPECT_EQ(c4, 1072);  // 261.6 Hz x 4.096
  EXPECT_EQ(d.Dsp().registers[0x04], 32);
  EXPECT_EQ(d.Dsp().registers[0x14], 33);
}

TEST(DemoSound, ADoorsAndAChestsEffectStartOnTheEffectVoices) {
  struct Case {
    uint32_t idAddress;
    const char* name;
    uint8_t effect;
    uint8_t instrument;
  } cases[] = {{0x7E01FC, "door", kQvTestDemoDoorEffect, 33}, {0x7E01FB, "chest", kQvTestDemoChestEffect, 32}};
  for (const Case& c : cases) {
    DemoSide d;
    d.StartSong();
    d.Frames(60);
    EXPECT_EQ(d.Ram()[0x86] & 0x30, 0) << c.name;  // no effect yet
    // The per-load pass's effect ids, and the lead's pan byte.
    d.wram[0x01FB] = kQvTestDemoChestEffect;
    d.wram[0x01FC] = kQvTestDemoDoorEffect;
    d.wram[0x0197] = 0;
    d.wram[0x0A00] = 0x40;
    QvSoundFieldEffect(d.wram.data(), c.idAddress, c.name);
    d.Frames(6);
    // The driver took voice 5 for the effect's track and keyed it with the
    // effect's instrument, the music going on.
    EXPECT_EQ(d.Ram()[0x8E], c.effect) << c.name;
    EXPECT_EQ(d.Ram()[0x86] & 0x20, 0x20) << c.name;
    EXPECT_EQ(d.Dsp().registers[0x54], c.instrument) << c.name;
    EXPECT_GT(d.Dsp().voices[5].envelope, 0) << c.name;
    EXPECT_EQ(d.Ram()[0x53], 0x03) << c.name;
    // And the effect ends by itself, giving the voice back.
    d.Frames(120);
    EXPECT_EQ(d.Ram()[0x86] & 0x30, 0) << c.name;
  }
}

TEST(DemoSound, TheInstrumentsSurviveTheirBrrEncoding) {
  std::vector<int16_t> wave(32);
  for (int i = 0; i < 32; i++) wave[size_t(i)] = int16_t(std::lround(9000 * std::sin(2 * 3.14159265 * i / 32)));
  const std::vector<uint8_t> brr = QvTestBrrEncode(wave, true);
  ASSERT_EQ(brr.size(), 18u);
  EXPECT_EQ(brr[0] & 3, 0);     // the first block neither ends nor loops
  EXPECT_EQ(brr[9] & 3, 3);     // the last ends and loops
  EXPECT_LE(brr[0] >> 4, 12);   // shifts the processor plays as written
  const std::vector<int16_t> back = QvTestBrrDecode(brr);
  ASSERT_EQ(back.size(), 32u);
  // Within half a step of the block's shift (512 at shift 11, 9000 / 8 a step).
  for (size_t i = 0; i < 32; i++) EXPECT_LE(std::abs(back[i] - wave[i]), 1 << ((brr[i < 16 ? 0 : 9] >> 4) - 1)) << i;
}

}  // namespace
