// The battle shot's callback: it answers no buttons, shoots its frame once
// (a frame number, or K frames after an event's N-th occurrence), writes the
// picture whole or says it cannot, and hashes the frames of its range.
#include "battle_draw/battle_shot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/hash.h"
#include "battle/battle_context.h"
#include "battle_draw/battle_stage.h"
#include "field/wram.h"
#include "support/temp_files.h"

namespace {

class Shot : public testing::Test {
 protected:
  std::unique_ptr<QvWram> wram = std::make_unique<QvWram>();
  std::unique_ptr<QvBattleContext> ctx = std::make_unique<QvBattleContext>();
  QvTestDir dir;
  QvBattleShotRequest r{};
  std::string path = dir.File("shot.raw");

  void SetUp() override {
    memset(static_cast<void*>(ctx.get()), 0, sizeof *ctx);
    ctx->wram = wram.get();
    r.ctx = ctx.get();
    r.path = path.c_str();
    r.frame = -1;
    r.count = 1;
    r.firedFrame = -1;
    QvBattleShotTestReset();
  }
  void TearDown() override { QvBattleShotTestReset(); }

  // Runs the callback over frames from .. to; its standard output.
  std::string Frames(int32_t from, int32_t to) {
    testing::internal::CaptureStdout();
    for (int32_t f = from; f <= to; f++) {
      ctx->frame = f;
      EXPECT_EQ(QvBattleShotInput(&r), 0);
    }
    return testing::internal::GetCapturedStdout();
  }
};

// The shot's own lines of a captured stream (stand-ins may speak beside them).
std::string ShotLines(const std::string& err) {
  std::string kept;
  for (size_t at = 0; at < err.size();) {
    const size_t end = err.find('\n', at);
    const std::string line = err.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    if (line.rfind("battleshot", 0) == 0) kept += line;
    at = end == std::string::npos ? err.size() : end + 1;
  }
  return kept;
}

std::string FnvLine(const char* prefix, int32_t frame, const std::string& picture) {
  char line[64];
  snprintf(line, sizeof line, "%s: f%d fnv=%08X\n", prefix, int(frame),
           unsigned(QvFnv1a32(reinterpret_cast<const uint8_t*>(picture.data()), picture.size())));
  return line;
}

// The file holds u32 256, u32 224 and the picture; the line hashes the
// picture, which is drawn from the context (its white flash shows).
TEST_F(Shot, ShootsItsFrameOnceAndWritesThePictureWhole) {
  r.frame = 5;
  ctx->whiteFlashLevel = 30;
  ctx->whiteFlashScale = 15;
  const std::string out = Frames(3, 8);
  const std::vector<uint8_t> bytes = QvTestReadFile(path);
  const std::string file(bytes.begin(), bytes.end());
  ASSERT_EQ(file.size(), size_t(8 + 256 * 224 * 3));
  EXPECT_EQ(file.substr(0, 8), std::string("\x00\x01\x00\x00\xE0\x00\x00\x00", 8));
  const std::string picture = file.substr(8);
  EXPECT_NE(picture[0], 0);  // the flash over the zeroed picture
  EXPECT_EQ(out, FnvLine("battleshot", 5, picture));
  EXPECT_EQ(r.done, 1);
}

// The anchor's N-th occurrence at frame 12, K = 3: shot at frame 15, with
// its fired line and both hash lines.
TEST_F(Shot, AnAnchorShootsKFramesAfterItsOccurrence) {
  strcpy(r.anchor, "hit");
  r.count = 2;
  r.offset = 3;
  ctx->shotAnchorHits = 1;
  ctx->shotAnchorFrame = 10;
  testing::internal::CaptureStderr();
  std::string out = Frames(10, 11);
  ctx->shotAnchorHits = 2;
  ctx->shotAnchorFrame = 12;
  out += Frames(12, 20);
  const std::string err = ShotLines(testing::internal::GetCapturedStderr());
  EXPECT_EQ(err, "battleshot: anchor 'hit'#2 fired f12, shooting f15 (+3)\n");
  const std::vector<uint8_t> bytes = QvTestReadFile(path);
  ASSERT_EQ(bytes.size(), size_t(8 + 256 * 224 * 3));
  const std::string picture(bytes.begin() + 8, bytes.end());
  std::string fnv = FnvLine("battleshot", 15, picture);
  EXPECT_EQ(out, fnv + "battleshot: on hit#2+3 fnv=" + fnv.substr(fnv.find('=') + 1));
}

// QV_BATTLESHOT_RANGE "a" hashes one frame, "a:b" each frame from a to b;
// no file is written for a range.
TEST_F(Shot, TheRangeHashesItsFramesWithoutAFile) {
  struct Case {
    const char* range;
    int32_t lines;
  };
  for (const Case c : {Case{"100", 1}, Case{"100:102", 3}, Case{"", 0}}) {
    SCOPED_TRACE(c.range);
    QvTestEnv range("QV_BATTLESHOT_RANGE", c.range);
    QvBattleShotTestReset();
    const std::string out = Frames(95, 110);
    int32_t lines = 0;
    for (size_t at = out.find("battleshotrange: f"); at != std::string::npos; at = out.find("battleshotrange: f", at + 1))
      lines++;
    EXPECT_EQ(lines, c.lines) << out;
    if (c.lines) {
      EXPECT_EQ(out.rfind("battleshotrange: f100 fnv=", 0), 0u) << out;
    }
  }
  EXPECT_TRUE(QvTestReadFile(path).empty());
}

// A picture that cannot be written is said so, on standard error, and no
// hash line claims it; a file already there is left as it was.
TEST_F(Shot, AnUnwritablePictureIsReportedNotHashed) {
  const std::string bad = dir.File("no-such-dir/shot.raw");
  r.path = bad.c_str();
  r.frame = 2;
  testing::internal::CaptureStderr();
  const std::string out = Frames(1, 3);
  EXPECT_EQ(ShotLines(testing::internal::GetCapturedStderr()), "battleshot: cannot write '" + bad + "'\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(r.done, 1);
}

}  // namespace
