/*
 * Feeds the debug output tools one frame at a time and compares the files and lines they produce
 * byte for byte. The tools are switched on by environment variables and keep state between calls,
 * such as an open thumbnail file and the last monitored values, so the fixture resets them around
 * each test. Run builds a picture from the frame number, passes it on and returns the captured
 * output, which lets a test rebuild the same picture and check its pixels.
 */
#include "run/debug_shots.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/hash.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "render/motion_record.h"
#include "render/vram_image.h"
#include "support/object_hooks.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kW = 256, kH = 224;

// Byte i is seed + 7 * i modulo 256. As 7 is odd, neighbouring bytes differ and the values repeat
// only after 256 bytes, so shifted or swapped pixels show up in a comparison.
std::vector<uint8_t> Picture(uint8_t seed) {
  std::vector<uint8_t> p(size_t(kW) * kH * 3);
  for (size_t i = 0; i < p.size(); i++) p[i] = uint8_t(seed + i * 7);
  return p;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class DebugShots : public ::testing::Test {
 protected:
  void SetUp() override {
    QvDebugShotsTestReset();
    wram = QvWramCreate();
  }
  void TearDown() override {
    QvDebugShotsTestReset();
    QvWramFree(wram);
  }
  // Runs the shot tools for one frame; their standard output and whether the run ends.
  std::string Run(int32_t frame, int* end = nullptr, const QvWram* memory = nullptr, int32_t w = kW,
                  int32_t h = kH) {
    // Seeded with the frame number, so the picture of frame 5 can be rebuilt later as Picture(5).
    std::vector<uint8_t> pic = Picture(uint8_t(frame));
    testing::internal::CaptureStdout();
    const int e = QvDebugShots(pic.data(), w, h, frame, 0x1A2, "field", memory);
    if (end) *end = e;
    return testing::internal::GetCapturedStdout();
  }
  QvTestDir dir;
  QvWram* wram = nullptr;
};

TEST_F(DebugShots, AListedFrameWritesARawPictureWithItsEightByteHeaderAndOthersWriteNothing) {
  const std::string prefix = dir.File("s");
  QvTestEnv shots("QV_SHOTS", prefix.c_str());
  QvTestEnv at("QV_SHOTS_AT", "5,10");
  EXPECT_EQ(Run(4), "");
  EXPECT_EQ(Run(5), "shots: f5 loc=1A2 field\n");
  EXPECT_FALSE(Exists(prefix + "_f4.raw"));
  const std::vector<uint8_t> raw = QvTestReadFile(prefix + "_f5.raw");
  ASSERT_EQ(raw.size(), 8u + size_t(kW) * kH * 3);
  // Width and height as 32-bit little-endian numbers: 256 is 00 01 00 00 and 224 is E0 00 00 00.
  const uint8_t head[8] = {0x00, 0x01, 0, 0, 0xE0, 0, 0, 0};
  EXPECT_EQ(memcmp(raw.data(), head, 8), 0);
  const std::vector<uint8_t> pic = Picture(5);
  EXPECT_EQ(memcmp(raw.data() + 8, pic.data(), pic.size()), 0);
}

TEST_F(DebugShots, TheVideoDumpsLandOnTheShotFrameOnly) {
  const std::string prefix = dir.File("d");
  QvTestEnv shots("QV_SHOTS", prefix.c_str());
  QvTestEnv at("QV_SHOTS_AT", "7");
  QvTestEnv vram("QV_SHOTS_VRAM", "1");
  QvTestEnv ring("QV_SHOTS_RING", "1");
  QvTestEnv pal("QV_SHOTS_PAL", "1");
  QvVramImageGet()->words[0] = 0x1234;
  // Word 0x6000 is where the ring dump starts, so this value must come first in that file.
  QvVramImageGet()->words[0x6000] = 0xBEEF;
  QvRenderMapMarks()[0] = 9;
  QvCgramCopy()[1] = 0x7C1F;
  // The palette dump covers 0x0920 to 0x0B1F, 512 bytes; these two writes mark its first and last
  // byte.
  QvWramWrite8(wram, 0x7E0920, 0x55);
  QvWramWrite8(wram, 0x7E0B1F, 0x66);
  QvWramWrite8(wram, 0x7E0003, 0x77);
  // Includes the frames on both sides of the listed one, to show that the dumps follow the shot
  // and not just their own switches.
  for (int32_t f : {6, 7, 8}) Run(f, nullptr, wram);
  for (const char* ext : {"vram", "wram", "cgram", "ring", "pal", "raw"}) {
    EXPECT_FALSE(Exists(prefix + "_f6." + ext)) << ext;
    EXPECT_FALSE(Exists(prefix + "_f8." + ext)) << ext;
  }
  const std::vector<uint8_t> v = QvTestReadFile(prefix + "_f7.vram");
  ASSERT_EQ(v.size(), 65536u);
  EXPECT_EQ(v[0], 0x34);
  EXPECT_EQ(v[1], 0x12);
  const std::vector<uint8_t> w = QvTestReadFile(prefix + "_f7.wram");
  ASSERT_EQ(w.size(), 131072u);
  EXPECT_EQ(w[3], 0x77);
  const std::vector<uint8_t> c = QvTestReadFile(prefix + "_f7.cgram");
  ASSERT_EQ(c.size(), 512u);
  // Colour 1 takes bytes 2 and 3, low byte first: 0x7C1F is stored as 1F 7C.
  EXPECT_EQ(c[2], 0x1F);
  EXPECT_EQ(c[3], 0x7C);
  const std::vector<uint8_t> r = QvTestReadFile(prefix + "_f7.ring");
  // 6,144 video words in 12,288 bytes, followed by one mark byte for each of them; the first mark
  // is therefore at offset 12288.
  ASSERT_EQ(r.size(), 12288u + 6144u);
  EXPECT_EQ(r[0], 0xEF);
  EXPECT_EQ(r[1], 0xBE);
  EXPECT_EQ(r[12288], 9);
  const std::vector<uint8_t> p = QvTestReadFile(prefix + "_f7.pal");
  ASSERT_EQ(p.size(), 512u);
  EXPECT_EQ(p[0], 0x55);
  EXPECT_EQ(p[511], 0x66);
}

TEST_F(DebugShots, WithoutAWorkRamThePaletteFileIsEmptyAndNoWorkRamDumpIsMade) {
  const std::string prefix = dir.File("n");
  QvTestEnv shots("QV_SHOTS", prefix.c_str());
  QvTestEnv at("QV_SHOTS_AT", "2");
  QvTestEnv vram("QV_SHOTS_VRAM", "1");
  QvTestEnv pal("QV_SHOTS_PAL", "1");
  Run(2);
  // The file is still created when there is no work RAM to read the palette from, unlike the
  // work-RAM dump, which is left out.
  ASSERT_TRUE(Exists(prefix + "_f2.pal"));
  EXPECT_TRUE(QvTestReadFile(prefix + "_f2.pal").empty());
  EXPECT_FALSE(Exists(prefix + "_f2.wram"));
  EXPECT_TRUE(Exists(prefix + "_f2.vram"));
}

TEST_F(DebugShots, AFrameBothDivisibleAndListedIsShotOnceAndAZeroPeriodUsesTheList) {
  const std::string prefix = dir.File("e");
  QvTestEnv shots("QV_SHOTS", prefix.c_str());
  QvTestEnv at("QV_SHOTS_AT", "3,6");
  {
    QvTestEnv every("QV_SHOTS_EVERY", "3");
    // Frame 6 is listed and also divisible by 3, yet gives one line. Frame 9 below is shot for the
    // period alone, and 10 meets neither condition.
    EXPECT_EQ(Run(6), "shots: f6 loc=1A2 field\n");
    EXPECT_EQ(Run(9), "shots: f9 loc=1A2 field\n");
    EXPECT_EQ(Run(10), "");
  }
  // Makes the next call take up the changed period; the earlier value of 3 would otherwise still
  // be able to shoot frame 9.
  QvDebugShotsTestReset();
  QvTestEnv every("QV_SHOTS_EVERY", "0");
  EXPECT_EQ(Run(9), "");
  EXPECT_EQ(Run(3), "shots: f3 loc=1A2 field\n");
}

TEST_F(DebugShots, ExitEndsTheRunAtTheLargestListedFrameNotTheFirst) {
  QvTestEnv shots("QV_SHOTS", dir.File("x").c_str());
  // Listed out of order, so that taking the last entry as the largest would end the run at 5.
  QvTestEnv at("QV_SHOTS_AT", "10,5");
  QvTestEnv exitSw("QV_SHOTS_EXIT", "1");
  int end = -1;
  Run(5, &end);
  EXPECT_EQ(end, 0);
  Run(9, &end);
  EXPECT_EQ(end, 0);
  Run(10, &end);
  EXPECT_EQ(end, 1);
  Run(11, &end);  // tested on every call, shot or not
  EXPECT_EQ(end, 1);
}

TEST_F(DebugShots, ThumbnailsAreBoxAveragedRecordsOfFullFramesOnEverySecondFrame) {
  const std::string path = dir.File("thumbs.bin");
  QvTestEnv thumbs("QV_SHOTS_THUMBS", path.c_str());
  // Only frames 0 and 4 are recorded: 1 is odd and 2 has the wrong width.
  Run(0);
  Run(1);
  Run(2, nullptr, nullptr, 320, 224);  // not a 256 x 224 picture
  Run(4);
  QvDebugShotsTestReset();  // closes the file
  const std::vector<uint8_t> f = QvTestReadFile(path);
  // A 6-byte header and a 128 x 112 picture of 3 bytes a pixel: 6 + 43,008.
  constexpr size_t kRecord = 43014;
  ASSERT_EQ(f.size(), 2 * kRecord);
  EXPECT_EQ(f[kRecord], 4);  // the second record is frame 4
  // The location follows the frame number at offset 4, low byte first: 0x1A2 is A2 01.
  EXPECT_EQ(f[4], 0xA2);
  EXPECT_EQ(f[5], 0x01);
  const std::vector<uint8_t> p = Picture(0);
  // Output pixel (1, 1), green: source pixels (2..3, 2..3).
  auto src = [&](int x, int y) { return int(p[(size_t(y) * kW + size_t(x)) * 3 + 1]); };
  const int want = (src(2, 2) + src(3, 2) + src(2, 3) + src(3, 3)) / 4;
  // Skips the header, one row of 128 pixels and one pixel, then the red byte. The average is
  // rounded down by the integer division.
  EXPECT_EQ(int(f[6 + (128 + 1) * 3 + 1]), want);
}

TEST_F(DebugShots, TheLumaLineIsTheMeanOfEveryByte) {
  QvTestEnv luma("QV_SHOTS_LUMA", "1");
  std::vector<uint8_t> pic(12, 0);
  pic[0] = 100;
  pic[5] = 21;  // 121 / 12 = 10
  testing::internal::CaptureStdout();
  QvDebugShots(pic.data(), 2, 2, 3, 0x5, "menu", nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shotluma: f3 loc=005 menu mean=10\n");
  testing::internal::CaptureStdout();
  // An empty picture has no bytes to divide by and must give a mean of 0.
  QvDebugShots(pic.data(), 0, 0, 4, 0x5, "ow", nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shotluma: f4 loc=005 ow mean=0\n");
}

TEST_F(DebugShots, TheMemoryMonitorPrintsOnTheFirstCallAndWhenAnItemChanged) {
  // The first item watches two bytes and the second is printed under the name F07800. The last two
  // items do not appear in the expected lines.
  QvTestEnv mon("QV_FIELD_MEMMON", "1D1E:2,V7800,20000,10");
  QvWramWrite8(wram, 0x7E1D1E, 0xAB);
  // The star marks a changed item; on the first call both count as changed.
  EXPECT_EQ(Run(1, nullptr, wram), "fmemmon f1 loc=1A2  1D1E=AB00*  F07800=00*\n");
  EXPECT_EQ(Run(2, nullptr, wram), "");
  QvWramWrite8(wram, 0x7E1D1F, 0x01);
  // One change prints the whole line again, but only the changed item carries the star.
  EXPECT_EQ(Run(3, nullptr, wram), "fmemmon f3 loc=1A2  1D1E=AB01*  F07800=00\n");
  EXPECT_EQ(Run(4, nullptr, nullptr), "");  // no source: nothing
}

TEST_F(DebugShots, TheNameDumpMatchesTheFrameWrittenInDecimalOnly) {
  // The entry "07" is not the way frame 7 is written, so it does not match; "8" does.
  QvTestEnv names("QV_NAMEDUMP_AT", "07,8");
  QvWramWrite8(wram, 0x7E2C23, 0x41);
  QvWramWrite8(wram, 0x7E2C55, 0x99);
  EXPECT_EQ(Run(7, nullptr, wram), "");
  const std::string line = Run(8, nullptr, wram);
  // Shows 48 bytes from 0x2C23 and 3 bytes from 0x2C53, where 0x2C55 is the third.
  EXPECT_EQ(line, "names: f8 loc=1A2 $2C23=41" + std::string(47 * 2, '0') + " $2C53=000099\n");
}

TEST_F(DebugShots, TheFieldShotAtItsFrameWritesTheFrameAndEndsTheRun) {
  const std::string path = dir.File("field.raw");
  QvTestEnv shot("QV_FIELDSHOT", path.c_str());
  QvTestEnv at("QV_FIELDSHOT_AT", "12");
  std::vector<uint8_t> pic(size_t(kW) * kH * 3, 0);
  testing::internal::CaptureStdout();
  // One frame early: no file, no line and the run goes on.
  EXPECT_EQ(QvDebugFieldShot(pic.data(), kW, kH, 11, 3, 4), 0);
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(QvDebugFieldShot(pic.data(), kW, kH, 12, 3, 4), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  // FNV-1a of 172,032 zero bytes.
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < pic.size(); i++) h = (h ^ 0u) * 16777619u;
  char want[80];
  snprintf(want, sizeof want, "fieldshot: f12 camx=3 camy=4 fnv=%08X\n", unsigned(h));
  EXPECT_EQ(out, want);
  EXPECT_EQ(QvTestReadFile(path).size(), 8u + pic.size());
}

// n frames after a battle's return: the objects shown, the enemies (modes
// 3-6) among them, the script's control flag and the frame's hash; the run
// ends after it.
TEST_F(DebugShots, TheReturnProbeCountsShownObjectsAndEnemiesAndEndsTheRun) {
  QvTestScript sc(6);
  for (int k = 0; k < 6; k++) {
    sc.Func(k, 0);
    sc.Ops({0x00, 0xB2});
  }
  QvTestState st = QvTestStateMake(sc);
  ASSERT_TRUE(st);
  // Modes 3 to 6 belong to objects 1, 2, 4 and 5. Object 5 is never placed, which leaves three
  // enemies among five placed objects.
  const int32_t modes[6] = {1, 3, 6, 7, 4, 5};
  for (int n = 0; n < 6; n++) {
    st->mode[n] = modes[n];
    if (n == 5) continue;  // object 5 is not on the map
    st->objects[n].placed = 1;
    st->objects[n].active = 1;
    QvWramWrite8(st->wram, 0x7E0F00 + 2 * uint32_t(n), 0x80);
  }
  st->controlFlag = 1;
  const std::vector<uint8_t> pic = Picture(9);
  auto probe = [&](int32_t frame, int32_t returnedAt, int* end) {
    testing::internal::CaptureStdout();
    *end = QvDebugReturnProbe(st.get(), frame, returnedAt, pic.data(), kW, kH);
    return testing::internal::GetCapturedStdout();
  };
  int end = 0;
  EXPECT_EQ(probe(40, 10, &end), "");  // the switch is not set
  // The switch is set only after a first probe, so the tools have to be reset before they take it
  // up.
  QvDebugShotsTestReset();
  QvTestEnv at("QV_RETURN_PROBE_AT", "3");
  EXPECT_EQ(probe(40, -1, &end), "");  // no return yet
  EXPECT_EQ(end, 0);
  EXPECT_EQ(probe(12, 10, &end), "");
  EXPECT_EQ(end, 0);
  char want[128];
  snprintf(want, sizeof want, "returnprobe: f13 explore=1 placed=5 placed_enemies=3 fieldfnv=%08X\n",
           unsigned(QvFnv1a32(pic.data(), pic.size())));
  // The probe fires exactly 3 frames after the return at frame 10; frame 12 was still too early.
  EXPECT_EQ(probe(13, 10, &end), want);
  EXPECT_EQ(end, 1);
}

TEST_F(DebugShots, TheStatePicturesUseTheSpacedHeaderAndLogBothMotionRecords) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The state pictures and the log go to fixed names in the working folder, so the test moves into
  // its own.
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  // Clears both motion records, which is why the second one is logged as zeros.
  QvMotionTestReset();
  QvMotionRecord* a = QvMotionRecordAt(0);
  a->valid = 1;
  a->sceneId = 0x1A2;
  a->cameraX = -3;
  a->cameraY = 40;
  a->ids[0] = 0x8A;
  std::vector<uint8_t> frame(size_t(320) * 224 * 3, 1), screen(size_t(10) * 6 * 3, 2);
  // The field frame is passed with its width only, and its picture header says 224 lines. The
  // screen brings both of its sizes.
  QvDebugStateView v{frame.data(), 320, screen.data(), 10, 6, {a, QvMotionRecordAt(1)}, 1, 2, 1};
  QvDebugStatePictures(3, &v);
  const std::vector<uint8_t> f = QvTestReadFile("qv_debug_003_frame.ppm");
  const std::string fh = "P6 320 224 255 ";
  ASSERT_EQ(f.size(), fh.size() + frame.size());
  EXPECT_EQ(std::string(f.begin(), f.begin() + long(fh.size())), fh);
  const std::vector<uint8_t> s = QvTestReadFile("qv_debug_003_screen.ppm");
  const std::string sh = "P6 10 6 255 ";
  ASSERT_EQ(s.size(), sh.size() + screen.size());
  EXPECT_EQ(std::string(s.begin(), s.begin() + long(sh.size())), sh);
  const std::vector<uint8_t> log = QvTestReadFile("qv_debug_log.txt");
  EXPECT_EQ(std::string(log.begin(), log.end()),
            "     motion[0] valid 1 scene 1A2 cam (-3,40) o2 (0,0) o3 (0,0) native 0 own[0] 8A\n"
            "     motion[1] (next) valid 0 scene 0 cam (0,0) o2 (0,0) o3 (0,0) native 0 own[0] 00\n"
            "     screen 10x6 settings: render_scale 2 interpolation 1\n");
  // Returns before the temporary folder's owner is destroyed, and so that later tests start from
  // the usual place.
  ASSERT_EQ(chdir(old), 0);
}

}  // namespace
