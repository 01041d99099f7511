// The save at a frame, the save-poison-load round trip and the work-RAM pokes
// with their bad input; cut state files and cut "VRAM" chunks are refused
// without touching the image.
#include "run/state_round_trip.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/state_file.h"
#include "field/wram.h"
#include "render/vram_image.h"
#include "run/debug_keys.h"
#include "run/run_record.h"
#include "support/debug_state_rig.h"
#include "support/temp_files.h"

namespace {

TEST(StateRoundTrip, ARoundTripAtItsFrameReportsTheImageEqualAndEndsTheRun) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  QvTestEnv env("QV_STATEROUNDTRIP", "5");
  // One frame early nothing may happen: the run goes on, and the save and the report wait for the
  // exact frame.
  rig.run->frame = 4;
  QvRunStateFrames(rig.run.get());
  EXPECT_EQ(rig.run->running, 1);
  rig.run->frame = 5;
  testing::internal::CaptureStdout();
  QvRunStateFrames(rig.run.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "stateroundtrip: f5 save=ok poisoned=yes load=2 image=MATCH player=(40,56)\n");
  EXPECT_EQ(rig.run->running, 0);
  // The round trip removes its own file when done, so opening it must fail. The fclose matters
  // only when that check has failed.
  FILE* f = fopen(kQvRoundTripFile, "rb");
  EXPECT_EQ(f, nullptr);
  if (f) fclose(f);
}

// The poisoning does not wait for a good save. With nothing to load back, the image stays poisoned
// and is reported as DIFFER, the player reads (0,0), and the run still ends.
TEST(StateRoundTrip, AFailedSaveStillPoisonsAndReportsTheImageDiffering) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  QvTestEnv env("QV_STATEROUNDTRIP", "0");
  // A folder where the file would go: nothing can be written or read there.
  ASSERT_EQ(mkdir(kQvRoundTripFile, 0700), 0);
  testing::internal::CaptureStdout();
  QvRunStateFrames(rig.run.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "stateroundtrip: f0 save=FAIL poisoned=yes load=0 image=DIFFER player=(0,0)\n");
  EXPECT_EQ(rig.run->running, 0);
}

// The missing field is checked before anything else: no report is printed and running stays 1,
// although the frame matches.
TEST(StateRoundTrip, WithoutALocationTheRoundTripDoesNothing) {
  QvTestDebugStateRig rig;
  QvTestEnv env("QV_STATEROUNDTRIP", "0");
  rig.run->field = nullptr;
  testing::internal::CaptureStdout();
  QvRunStateFrames(rig.run.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(rig.run->running, 1);
}

TEST(StateRoundTrip, TheSaveAtAFrameWritesTheNamedFileAndSaysSo) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  QvTestEnv at("QV_SAVESTATE_AT", "9");
  QvTestEnv path("QV_SAVESTATE", "mine.state");
  rig.run->frame = 9;
  QvTestNotes notes;
  QvRunStateFrames(rig.run.get());
  EXPECT_EQ(notes.Count("[savestate] frame 9 -> mine.state: ok\n"), 1);
  EXPECT_EQ(QvTestReadFile("mine.state").size(), size_t(kQvStateFileVramLength));
  // Unlike the round trip, a plain save lets the run go on.
  EXPECT_EQ(rig.run->running, 1);
}

// A state file cut anywhere, in the field state or in the "VRAM" chunk, is
// refused whole: the image stays as it is.
TEST(StateRoundTrip, ACutStateOrVideoChunkLoadsNothing) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  const QvDebugCallerBlock block = QvDebugCallerOf(rig.run.get());
  ASSERT_EQ(QvDebugStateWrite(rig.state, "whole.state", &block), 1);
  const std::vector<uint8_t> whole = QvTestReadFile("whole.state");
  ASSERT_EQ(whole.size(), size_t(kQvStateFileVramLength));
  // The first three cuts fall inside the field state, the last three inside the "VRAM" chunk, down
  // to a single missing byte. No cut falls exactly on kQvStateFileLength, where the field state
  // ends.
  const size_t cuts[] = {3, 100, size_t(kQvStateFileLength) - 1, size_t(kQvStateFileLength) + 4,
                         size_t(kQvStateFileLength) + 8, whole.size() - 1};
  QvWram* w = rig.state->wram;
  for (size_t cut : cuts) {
    QvTestWriteFile("cut.state", std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
    // The saved file holds 0x00 at this address, so a load that copied even part of the state
    // before refusing could replace the 0x77.
    QvWramWrite8(w, 0x7E0400, 0x77);
    QvDebugCallerBlock out{};
    EXPECT_EQ(QvDebugStateRead(rig.state, "cut.state", &out), 0) << cut;
    EXPECT_EQ(QvWramRead8(w, 0x7E0400), 0x77) << cut;
    EXPECT_EQ(out.leadX, 0.0) << cut;
  }
  // A chunk whose tag is wrong is refused as well.
  std::vector<uint8_t> bad = whole;
  // The chunk starts right after the field state, so this spoils the first letter of its tag and
  // leaves the length intact.
  bad[size_t(kQvStateFileLength)] = 'X';
  QvTestWriteFile("bad.state", bad);
  EXPECT_EQ(QvDebugStateRead(rig.state, "bad.state", nullptr), 0);
  // The uncut file loads with 2, state and chunk both, and puts 0x00 back over the marker. This
  // proves that the marker would have shown a load in the loop above.
  EXPECT_EQ(QvDebugStateRead(rig.state, "whole.state", nullptr), 2);
  EXPECT_EQ(QvWramRead8(w, 0x7E0400), 0x00);
}

// A write that stops anywhere, in the state or in its "VRAM" chunk, keeps
// the file that was there: it still loads, and no temporary is left.
TEST(StateRoundTrip, AFailedStateWriteKeepsTheOldFile) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  const QvDebugCallerBlock block = QvDebugCallerOf(rig.run.get());
  ASSERT_EQ(QvDebugStateWrite(rig.state, "kept.state", &block), 1);
  const std::vector<uint8_t> good = QvTestReadFile("kept.state");
  ASSERT_EQ(good.size(), size_t(kQvStateFileVramLength));
  QvWramWrite8(rig.state->wram, 0x7E0400, 0x5A);  // a write that went through would differ
  // The video words are changed as well, so the chunk of a new file would differ from the old one,
  // not just the field state.
  QvVramImageGet()->words[7] ^= 0x1234;
  // The first limit stops the write within the field state, the second within the chunk, and the
  // third at the very last byte.
  const rlim_t limits[] = {1000, rlim_t(kQvStateFileLength) + 100, rlim_t(kQvStateFileVramLength) - 1};
  for (const rlim_t limit : limits) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write fails with an error instead, and that is the path under test.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
    // again after the write.
    small.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int written = QvDebugStateWrite(rig.state, "kept.state", &block);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(written, 0) << limit;
    EXPECT_TRUE(QvTestReadFile("kept.state") == good) << limit;
  }
  size_t files = 0;
  // Counts whatever is in the current folder besides kept.state, so the test needs a folder that
  // was empty at the start.
  for (const auto& e : std::filesystem::directory_iterator(".")) files += e.path().filename() != "kept.state";
  EXPECT_EQ(files, 0u);
  EXPECT_EQ(QvDebugStateRead(rig.state, "kept.state", nullptr), 2);
  EXPECT_EQ(QvWramRead8(rig.state->wram, 0x7E0400), 0x00);
}

struct PokeCase {
  const char* text;
  int32_t written;
  // Not looked at when written is 0, so the refused cases simply give 0 here.
  uint32_t offset;  // where the last good pair wrote (when written)
  uint8_t value;
};

class PokePairs : public testing::TestWithParam<PokeCase> {};

TEST_P(PokePairs, WriteWhatParsesAndSkipTheRest) {
  const PokeCase& c = GetParam();
  // Static to keep the whole work RAM image off the stack. It is therefore shared by all cases and
  // must be cleared for each.
  static QvWram w;
  w = QvWram{};
  EXPECT_EQ(QvRunPokePairs(&w, c.text, 0), c.written) << c.text;
  int32_t nonzero = 0;
  // Counting bytes that are not zero catches stray writes anywhere. It equals the number of writes
  // only while a case writes nonzero values to separate addresses, so new cases must keep to that.
  for (uint32_t i = 0; i < kQvWramSize; i++) nonzero += w.bytes[i] != 0;
  EXPECT_EQ(nonzero, c.written) << c.text;
  if (c.written) {
    EXPECT_EQ(w.bytes[c.offset], c.value) << c.text;
  }
}

// Full addresses and plain offsets both work: 7E0100 and 0100 reach 0x100, and 7F0001 reaches
// 0x10001. 1FFFF is the last offset and 20000 the first one refused. Of a longer value the low
// byte is kept, so 3344 writes 0x44.
INSTANTIATE_TEST_SUITE_P(
    StateRoundTrip, PokePairs,
    testing::Values(PokeCase{"0100=AB", 1, 0x100, 0xAB}, PokeCase{"7E0100=CD", 1, 0x100, 0xCD},
                    PokeCase{"7F0001=5", 1, 0x10001, 0x05}, PokeCase{"1FFFF=3344", 1, 0x1FFFF, 0x44},
                    PokeCase{"800000=11", 0, 0, 0}, PokeCase{"20000=11", 0, 0, 0},
                    PokeCase{"01G0=22", 0, 0, 0},          // a digit that is not hexadecimal
                    PokeCase{"0200,0300=", 0, 0, 0},       // no '=', no value
                    PokeCase{"=5,,0104=9", 1, 0x104, 0x09},  // no address, an empty pair
                    PokeCase{"000000000100=7", 1, 0x100, 0x07},
                    PokeCase{"FFFFFFFFF0100=7", 0, 0, 0},  // too long for any address
                    PokeCase{"0105=1;0106=2", 1, 0x105, 0x01}));

TEST(StateRoundTrip, ThePokeListWritesOnlyTheItemsOfItsFrame) {
  static QvWram w;
  w = QvWram{};
  // Frame 5 gets two writes from the second item and one from the last, 3 in all. The first item
  // belongs to frame 3, "x" is no frame number, and "5 0103=08" lacks the colon.
  const char* list = "3:0100=01;5:0100=05,0101=06;x:0102=07;5 0103=08;5:7E0104=09";
  EXPECT_EQ(QvRunPokeList(&w, list, 5), 3);
  EXPECT_EQ(w.bytes[0x100], 0x05);
  EXPECT_EQ(w.bytes[0x101], 0x06);
  EXPECT_EQ(w.bytes[0x102], 0x00);
  EXPECT_EQ(w.bytes[0x103], 0x00);
  EXPECT_EQ(w.bytes[0x104], 0x09);
  EXPECT_EQ(QvRunPokeList(&w, "", 5), 0);
  EXPECT_EQ(QvRunPokeList(&w, nullptr, 5), 0);
}

TEST(StateRoundTrip, APokeWithoutItsFrameSwitchPokesAtFrameOneAndPrintsEachWrite) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  // Only the first pair is good, and 1AB is cut to AB. zz is no address and 900000 lies outside
  // work RAM.
  QvTestEnv poke("QV_POKEWRAM", "7E0150=1AB,zz=1,900000=3");
  QvTestEnv list("QV_POKEWRAM_LIST", "2:0151=44");
  QvWram* w = rig.state->wram;
  std::string out;
  // Frame 2 shows that the single poke is not repeated after frame 1. It is also the list's frame:
  // that write reaches memory but prints nothing.
  for (uint32_t f = 0; f < 3; f++) {
    rig.run->frame = f;
    testing::internal::CaptureStdout();
    QvRunPokes(rig.run.get());
    out += testing::internal::GetCapturedStdout();
    if (f == 0) {
      EXPECT_EQ(QvWramRead8(w, 0x7E0150), 0x00);
    }
  }
  EXPECT_EQ(out, "pokewram: 00150 = AB\n");
  EXPECT_EQ(QvWramRead8(w, 0x7E0150), 0xAB);
  EXPECT_EQ(QvWramRead8(w, 0x7E0151), 0x44);
}

}  // namespace
