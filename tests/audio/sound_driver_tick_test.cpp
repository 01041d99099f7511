#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/driver_cost.h"
#include "audio/sound_driver.h"
#include "audio/sound_machine.h"
#include "support/sound_driver_main_rig.h"
#include "support/sound_track_data.h"

namespace {

// A two-track song as the song load leaves it: tempo $80 (the tracks step on
// every second tick), the DSP table writing KON from $22 and KOF from $23.
void TwoTrackSong(QvSndMainRig& rig) {
  QvSoundMachine* m = rig.m;
  QvSndTrackTables(m);
  for (int i = 1; i <= 17; i++) {
    m->ram[0x16FF + i] = 0x2D;  // PMON from $8B, harmless here
    m->ram[0x1710 + i] = 0x8B;
  }
  m->ram[0x1700] = 0x5C;  // i = 1: KOF from $23
  m->ram[0x1711] = 0x23;
  m->ram[0x1701] = 0x4C;  // i = 2: KON from $22
  m->ram[0x1712] = 0x22;
  // Track 0: semitone 0 for 4 ticks, semitone 2 for 2, end.
  QvSndTrackBytes(m, 0x3000, {0x03, 0x1D, 0xFE});
  // Track 1: a rest of 1, semitone 4 for 4, end.
  QvSndTrackBytes(m, 0x3100, {0xB6, 0x3B, 0xFE});
  for (uint8_t x : {0, 2}) {
    QvSndTrackStart(m, x, x == 0 ? 0x3000 : 0x3100);
    m->ram[0xF200 + x] = 48;
    m->ram[0xF361 + x] = 10;
    m->ram[0xF220 + x] = 0xFF;
    m->ram[0xF241 + x] = 100;
  }
  m->ram[0xF281 + 2] = 0xFF;  // track 1 on the right
  m->ram[0x0053] = 0x03;
  m->ram[0x0047] = 0x80;
  m->ram[0x0048] = 0x80;
  m->ram[0x004D] = 0xFF;
  m->ram[0xF161] = 0xFF;  // fade 0
  m->ram[0x00BD] = 7;
  m->ram[0x0088] = 0x80;  // level report: keeps the port lines out of the way
  m->ram[0x00D8] = 2;
}

TEST(SndDrvTick, TwoTracksGiveTheirKeyOnsReleasesPitchesAndVolumes) {
  QvSndMainRig rig;
  TwoTrackSong(rig);
  std::vector<std::string> seen;
  for (int tick = 0; tick < 14; tick++) {
    rig.Clear();
    QvSndDrvTick(rig.m);
    for (const std::string& line : rig.Lines("D ")) {
      const std::string reg = line.substr(2, 2);
      if (reg == "2D") continue;
      if ((reg == "4C" || reg == "5C") && line.substr(5) == "00") continue;
      seen.push_back("t" + std::to_string(tick) + " " + line);
    }
  }
  // Key-on takes effect on the next tick's table write; each note is released
  // two ticks before it ends; an ended track keys nothing off.
  const std::vector<std::string> expected = {
      "t0 D 04 00", "t0 D 05 00", "t0 D 06 00", "t0 D 00 60", "t0 D 01 00", "t0 D 02 00", "t0 D 03 10",
      "t1 D 4C 01", "t2 D 14 00", "t2 D 15 00", "t2 D 16 00", "t2 D 10 00", "t2 D 11 60", "t2 D 12 00",
      "t2 D 13 14", "t3 D 4C 02", "t5 D 5C 01", "t7 D 5C 02", "t8 D 04 00", "t8 D 05 00", "t8 D 06 00",
      "t8 D 00 60", "t8 D 01 00", "t8 D 02 00", "t8 D 03 12", "t9 D 4C 01"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(rig.m->ram[0x0053], 0);
  EXPECT_EQ(rig.m->ram[0x0080], 0xFF);
}

TEST(SndDrvTick, BitFlipWalksBothSoundBlocksAndSkipsTheHeader) {
  QvSndMainRig rig;
  QvSoundMachine* m = rig.m;
  m->ram[0x00D8] = 2;
  std::vector<std::string> writes;
  for (int i = 0; i < 36; i++) QvSndDrvBitFlip(m);
  const std::vector<std::string> lines = rig.Lines("W ");
  ASSERT_FALSE(lines.empty());
  for (const std::string& l : lines) EXPECT_NE(l.substr(2, 4), "1DD4");
  EXPECT_EQ(lines.front(), "W 1DCC 70");
  EXPECT_EQ(lines[1], "W 1DCC 77");
}

TEST(SndDrvTempoScale, ScalesFasterAndSlower) {
  QvSndMainRig rig;
  struct Case {
    uint8_t tempo, scale, result;
  };
  const Case cases[] = {{100, 0x00, 100}, {100, 0x40, 150}, {200, 0x40, 255}, {100, 0x80, 50}, {1, 0x80, 1}};
  for (const Case& c : cases) {
    rig.m->ram[0x0047] = c.tempo;
    rig.m->ram[0x00AA] = c.scale;
    EXPECT_EQ(QvSndDrvTempoScale(rig.m, 0x037A), c.result) << int(c.tempo) << " " << int(c.scale);
  }
}

TEST(SndDrvMusicStep, EffectTracksStepOn129Of256Ticks) {
  QvSndMainRig rig;
  QvSoundMachine* m = rig.m;
  QvSndTrackTables(m);
  QvSndTrackBytes(m, 0x3000, {0xB6 + 0});  // rests of one tick
  for (uint16_t a = 0x3000; a < 0x3200; a++) m->ram[a] = 0xB6;
  QvSndTrackStart(m, 24, 0x3000);
  m->ram[0x0086] = 0x10;
  m->ram[0x0047] = 0;
  for (int i = 0; i < 256; i++) QvSndDrvMusicStep(m);
  EXPECT_EQ(rig.Word(0x0002 + 24), 0x3000 + 129);
  m->ram[0x0088] = 0x20;  // fast forward: every tick
  for (int i = 0; i < 10; i++) QvSndDrvMusicStep(m);
  EXPECT_EQ(rig.Word(0x0002 + 24), 0x3000 + 139);
}

TEST(SndDrvTrackLoop, TheUploadLoopRunsFromItsOwnHeadNotTheTicksLoop) {
  for (int upload = 0; upload < 2; upload++) {
    QvSndMainRig rig;
    QvSoundMachine* m = rig.m;
    QvSndCostTrace trace;
    trace.Attach(m);
    m->ram[0x0026] = 5;  // track 0 counts down without reading
    m->ram[0x00A3] = 1;
    m->ram[0x0091] = 1;
    if (upload)
      QvSndDrvUploadTrackLoop(m);
    else
      QvSndDrvTrackLoop(m, 1, 0);
    QvSndDrvCostStep(m, 0);
    EXPECT_EQ(trace.Saw(0x03E7), upload == 0) << upload;
    EXPECT_EQ(trace.Saw(0x04BD), upload == 1) << upload;
    EXPECT_TRUE(trace.Saw(0x03A3)) << upload;
    EXPECT_TRUE(trace.Saw(0x07AF)) << upload;
    EXPECT_EQ(m->ram[0x0026], 4);
  }
}

}  // namespace
