// The title machine's checks: "--seqstage" plays an entry and hashes its
// picture and sprites, "--seqtimeline" times its fade-in, hold and
// teardown, "--seqhdma" prints the runs of lines the title's HDMA makes
// from a memory image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "run/run_checks.h"
#include "support/arg_list.h"
#include "support/temp_files.h"

namespace {

struct Ran {
  int code;
  std::string out;
};
Ran RunCheck(int check, QvTestArgs& args) {
  testing::internal::CaptureStdout();
  const int code = QvRunCheckRun(check, args.argc(), args.argv(), 1);
  return Ran{code, testing::internal::GetCapturedStdout()};
}

TEST(TitleChecks, SeqStageOfAnEntryWithoutASetUpIsNotPorted) {
  QvTestArgs args{"--seqstage", "5"};
  const Ran r = RunCheck(kQvRunCheckSeqStage, args);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "seqstage: entry 5 is NOT ported (sequence_table.md section 5)\n");
}

TEST(TitleChecks, SeqStagePlaysTheEntryItsFramesAfterItsStarts) {
  QvTestDir dir;
  const std::string shot = dir.File("seq.raw");
  QvTestEnv env("QV_SEQSHOT", shot.c_str());
  QvTestArgs args{"--seqstage", "1", "10", "3"};
  const Ran r = RunCheck(kQvRunCheckSeqStage, args);
  EXPECT_EQ(r.code, 0);
  // The third start shows page 3; ten frames into its fade-in.
  EXPECT_EQ(r.out.rfind("seqstage: entry 1 page 3 frame 9 bri=0A tasks=347A,6BE5 done=0 fnv32=", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\nseqoam: entry 1 page 3 sprites=0 fnv32="), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("seqshot: -> " + shot + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(QvTestReadFile(shot).size(), 8u + 256 * 224 * 3);
  // The same run twice gives the same hashes.
  EXPECT_EQ(RunCheck(kQvRunCheckSeqStage, args).out, r.out);
}

TEST(TitleChecks, SeqTimelineTimesEachPageFromItsStartToItsEnd) {
  QvTestArgs args{"--seqtimeline", "1", "2"};
  const Ran r = RunCheck(kQvRunCheckSeqTimeline, args);
  EXPECT_EQ(r.code, 0);
  // A step of brightness a frame up to 15, 90 frames from the start the
  // fade-out, 15 frames down.
  EXPECT_EQ(r.out,
            "seqtimeline: entry 1 page 1 fadein=15 hold=90 teardown=15 total=105 bri=00\n"
            "seqtimeline: entry 1 page 2 fadein=15 hold=90 teardown=15 total=105 bri=00\n");
  QvTestArgs bad{"--seqtimeline", "4"};
  const Ran n = RunCheck(kQvRunCheckSeqTimeline, bad);
  EXPECT_EQ(n.code, 1);
  EXPECT_EQ(n.out, "seqtimeline: entry 4 is NOT ported (sequence_table.md section 5)\n");
}

TEST(TitleChecks, SeqHdmaPrintsTheRunsOfEqualLines) {
  QvTestDir dir;
  std::vector<uint8_t> memory(65536, 0);
  const uint8_t maths[] = {100, 0x41, 124, 0x82, 0};  // CGADSUB: BG1 halved, then BG2 subtracted
  const uint8_t fixed[] = {50, 0x20, 1, 0x3F, 0};      // the fixed colour's red: 0, then 31 from line 51
  const uint8_t screens[] = {0x81, 0x13, 0x10, 0};     // TM and TS, line 1 only (repeat)
  memcpy(&memory[0xF000], maths, sizeof maths);
  memcpy(&memory[0xF080], fixed, sizeof fixed);
  memcpy(&memory[0xF100], screens, sizeof screens);
  const std::string path = QvTestWriteFile(dir.File("hdma.bin"), memory);
  QvTestArgs args{"--seqhdma", path.c_str()};
  const Ran r = RunCheck(kQvRunCheckSeqHdma, args);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "seqhdma: lines   1.. 50 math=01 half=1 sub=0 fixed=( 0, 0, 0) TM=13 TS=10\n"
            "seqhdma: lines  51..100 math=01 half=1 sub=0 fixed=(31, 0, 0) TM=13 TS=10\n"
            "seqhdma: lines 101..224 math=02 half=0 sub=1 fixed=(31, 0, 0) TM=13 TS=10\n");
}

}  // namespace
