// One sequence frame with test stages and a test title machine plugged in:
// the opening's black frames and the flush of the held posts, the step drawn
// by the picture unit, the end result kept, the side columns by stage kind,
// the ending without its picture, the title's captures and the line of a
// frame with nothing to draw.
#include "sequence/seq_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_host.h"
#include "field/wram.h"
#include "host/options.h"
#include "sequence/pic_state.h"
#include "sequence/seq_glue.h"
#include "sequence/seq_host.h"
#include "sequence/title_render.h"
#include "sequence/title_scene.h"
#include "sequence/title_snapshot.h"
#include "support/temp_files.h"
#include "support/title_picture.h"

namespace {

// What the hooks saw during a frame, and what they are to answer: result is the next step's return
// value and titleCount the title's frame number.
struct Calls {
  std::vector<std::string> log;
  std::vector<uint32_t> posted;
  int result = 0;
  uint16_t pad = 0;
  QvPicState* pic = nullptr;
  QvPicSideColumns side{};
  int32_t titleCount = 0;
};
// Most hooks here ignore their user pointer and use this instead. It is valid from SetUp to
// TearDown.
Calls* g;

int Post(void*, uint8_t* wram) {
  // Packs the command in the low byte and its first parameter above it, so command $10 with $2A is
  // recorded as $2A10.
  g->posted.push_back(uint32_t(wram[0x1E00]) | uint32_t(wram[0x1E01]) << 8);
  return 1;
}

// A stage whose picture is a red backdrop at full brightness.
int StageStep(void*, QvWram*, uint16_t pad, QvSeqHost* host) {
  g->log.push_back("step");
  g->pad = pad;
  g->pic = host->pic;
  // The side columns are taken from inside the step, since they are withdrawn before the frame
  // call returns.
  g->side = QvSeqPicStateGet()->side;
  // The host has no picture when the ending runs without its own, so the step must not touch it
  // unasked. Colour $001F is full red, with red in the low 5 bits.
  if (host->pic) {
    host->pic->regs[0x00] = 0x0F;
    host->pic->cgram[0] = 0x001F;
  }
  return g->result;
}

int32_t Width(void* user, int32_t* width, int32_t* lines) {
  *width = *static_cast<int32_t*>(user);
  *lines = 224;
  return 1;
}

class SeqFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    g = &calls;
    // The modules keep state from one call to the next, such as lines printed once and posts held
    // back, so each test starts and ends with these resets.
    QvSeqFrameTestReset();
    QvSeqGlueTestReset();
    QvSeqHostTestReset();
    QvSeqGlueHooks gh{};
    gh.soundPost = Post;
    QvSeqGlueHooksSet(&gh);
    QvSeqFrameHooks h{};
    h.raceStep = StageStep;
    // Every kind gets the same step, the ending included, but endingPicHandles stays empty. The
    // test of the ending without its picture relies on that.
    for (auto& s : h.stageStep) s = StageStep;
    h.titleUpdate = [](void*) { g->log.push_back("update"); };
    h.titleRender = [](void*, uint8_t* f) {
      g->log.push_back("render");
      f[0] = 9;
    };
    h.titleSnapshotKeep = [](void*) { g->log.push_back("keep"); };
    h.titleFrameCount = [](void*) { return g->titleCount; };
    QvSeqFrameHooksSet(&h);
    QvPicReset(QvSeqPicStateGet());
    memset(QvWramGet()->bytes, 0, sizeof(QvWram));
    // Starting from $77, a pixel of 0 shows that the frame was cleared rather than left alone.
    frame.assign(kQvSeqFrameBytes, 0x77);
  }
  void TearDown() override {
    // The width callback was given the address of a local in the test body, which is gone by now,
    // so it has to be unhooked.
    QvHostDisplayFillSet(nullptr, nullptr);
    QvSeqFrameTestReset();
    QvSeqGlueTestReset();
    QvSeqHostTestReset();
    g = nullptr;
  }
  QvSeqFrameRun Stage(int32_t kind, int32_t black = 0) {
    QvSeqFrameRun r{};
    r.flags = 4;
    r.active = 5;
    r.kind = kind;
    r.blackFrames = black;
    r.pad = 0x8000;
    return r;
  }
  Calls calls;
  std::vector<uint8_t> frame;
};

TEST_F(SeqFrame, TheTitleScreenCountsItsBlackFramesThenTicksUpdatesAndDraws) {
  QvSeqFrameRun r{};
  r.flags = 2;
  r.active = 3;
  r.blackFrames = 2;
  // The count goes 2, 1, 0 over two cleared frames in which no hook runs. The third call is the
  // first to tick, which is why the frame counter at $0008 ends at 1.
  EXPECT_EQ(QvSeqFrame(&r, frame.data()), 1);
  EXPECT_EQ(r.blackFrames, 1);
  EXPECT_EQ(frame[0], 0);  // cleared first
  EXPECT_TRUE(calls.log.empty());
  QvSeqFrame(&r, frame.data());
  EXPECT_TRUE(calls.log.empty());
  EXPECT_EQ(QvSeqFrame(&r, frame.data()), 1);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"update", "render", "keep"}));
  EXPECT_EQ(frame[0], 9);
  EXPECT_EQ(QvWramRead16(QvWramGet(), 0x7E0008), 1);
}

// With the title's slots empty the title renderer draws the frame and the
// title announces itself to the presenter.
TEST_F(SeqFrame, TheTitleFrameIsTheTitleRenderersPictureAndAnnouncesTheTitle) {
  QvSeqFrameHooks h{};
  h.titleUpdate = [](void*) { g->log.push_back("update"); };
  QvSeqFrameHooksSet(&h);
  QvTitleSnapshotTestReset();
  QvTitleScene* title = QvTitleSceneGet();
  QvTitlePictureSceneInit(title);
  QvTitleTileSolid(title->vram, 0x1000 + 16, 3);
  for (uint32_t k = 0; k < 1024; k++) QvTitleVramWord(title->vram, k, 1);
  QvSeqFrameRun r{};
  r.flags = 2;
  r.active = 3;
  EXPECT_EQ(QvTitleAnnounced(), 0);
  EXPECT_EQ(QvSeqFrame(&r, frame.data()), 1);
  std::vector<uint8_t> expect(kQvSeqFrameBytes);
  // The same scene is rendered a second time, directly, and must match byte for byte. The check
  // against an all-zero frame below keeps two black pictures from passing as a match.
  QvTitleRender(title, expect.data(), 256, 224);
  EXPECT_EQ(frame, expect);
  EXPECT_NE(frame, std::vector<uint8_t>(kQvSeqFrameBytes, 0));
  EXPECT_EQ(QvTitleAnnounced(), 1);
  // The scene and the announcement outlive the fixture, so they are cleared by hand for the tests
  // that follow.
  QvTitleSnapshotTestReset();
  memset(title, 0, sizeof *title);
}

TEST_F(SeqFrame, TheLastBlackFrameFlushesThePostsTheOpenHeldBack) {
  QvWram* w = QvWramGet();
  QvSeqHost host;
  QvSeqHostInit(&host, w);
  // While this is set, a post is kept instead of reaching the sound hook. It is lowered again
  // before the frames run, yet the held post still waits until the black frames have counted down
  // to 0.
  qvSeqPostsDeferred = 1;
  QvWramWrite8(w, 0x7E1E00, 0x10);
  QvWramWrite8(w, 0x7E1E01, 0x2A);
  host.post(w);
  qvSeqPostsDeferred = 0;
  QvSeqFrameRun r = Stage(kQvSeqKindEntry4, 2);
  QvSeqFrame(&r, frame.data());
  EXPECT_TRUE(calls.posted.empty());
  QvSeqFrame(&r, frame.data());
  EXPECT_EQ(calls.posted, (std::vector<uint32_t>{0x2A10}));
  EXPECT_EQ(r.blackFrames, 0);
  EXPECT_TRUE(calls.log.empty());  // the stage steps from the next frame on
  QvSeqFrame(&r, frame.data());
  EXPECT_EQ(calls.log, (std::vector<std::string>{"step"}));
}

TEST_F(SeqFrame, AStepThatRunsOnIsDrawnByThePictureUnit) {
  QvSeqFrameRun r = Stage(kQvSeqKindEntry4);
  EXPECT_EQ(QvSeqFrame(&r, frame.data()), 1);
  EXPECT_EQ(calls.pic, QvSeqPicStateGet());
  EXPECT_EQ(calls.pad, 0x8000);
  EXPECT_EQ(r.endResult, 0);
  EXPECT_GT(frame[0], 0);  // the red backdrop
  EXPECT_EQ(frame[1], 0);
  EXPECT_EQ(frame[223 * 768 + 3 * 255], frame[0]);  // and the last pixel
}

TEST_F(SeqFrame, AnEndResultIsKeptAndTheStageStepsNoMore) {
  QvSeqFrameRun r = Stage(kQvSeqKindEntry7);
  calls.result = 1;
  QvSeqFrame(&r, frame.data());
  EXPECT_EQ(r.endResult, 1);
  EXPECT_EQ(frame[0], 0);  // not drawn
  // The step would now report that it runs on, but it is not asked: once endResult is set, the
  // frame still returns 1 without calling the stage, and the log stays at one entry.
  calls.result = 0;
  EXPECT_EQ(QvSeqFrame(&r, frame.data()), 1);
  EXPECT_EQ(calls.log.size(), 1u);
}

TEST_F(SeqFrame, EntryFiveShowsTheFieldsFrameWhileItsBlackFramesRun) {
  std::vector<uint8_t> field(kQvSeqFrameBytes, 0x33);
  QvSeqFieldFrameKeep(field.data());
  QvSeqFrameRun r = Stage(kQvSeqKindEntry5, 1);
  QvSeqFrame(&r, frame.data());
  EXPECT_EQ(frame, field);
  // The kept field frame is still there, but another kind gets a cleared frame, so the choice
  // depends on the kind and not on whether a frame was kept.
  QvSeqFrameRun other = Stage(kQvSeqKindEntry4, 1);
  QvSeqFrame(&other, frame.data());
  EXPECT_EQ(frame[0], 0);
}

TEST_F(SeqFrame, TheEndingWithoutItsPictureDrawsNothingAndDropsTheWideWidth) {
  int32_t width = 398;
  QvHostDisplayFillSet(Width, &width);
  QvSeqFrameRun r = Stage(kQvSeqKindEnding);
  // The step itself still runs and finds no picture. The wide width reads 0 although the display
  // offers 398, so the frame is shown at its plain width.
  QvSeqFrame(&r, frame.data());
  EXPECT_EQ(calls.pic, nullptr);
  EXPECT_EQ(frame[0], 0);
  EXPECT_EQ(QvSeqWideWidth(), 0);
  // With its picture it draws, and the wide width is the frame's.
  QvSeqFrameHooks h{};
  h.stageStep[kQvSeqKindEnding] = StageStep;
  // This answer alone gives the ending a picture; the step is the same one as before.
  h.endingPicHandles = [](void*, int32_t) { return 1; };
  QvSeqFrameHooksSet(&h);
  QvSeqFrame(&r, frame.data());
  EXPECT_EQ(calls.pic, QvSeqPicStateGet());
  EXPECT_GT(frame[0], 0);
  EXPECT_EQ(QvSeqWideWidth(), 398);
}

TEST_F(SeqFrame, EachStageKindSetsItsSideColumnsForTheFrameOnly) {
  int32_t width = 398;
  QvHostDisplayFillSet(Width, &width);
  struct Case {
    int32_t kind;
    int race;
    uint8_t mode, value;
  };
  const Case cases[] = {{kQvSeqKindNone, 1, 0, 0},        {kQvSeqKindEnding, 0, 3, 16}, {kQvSeqKindEntry3, 0, 1, 0},
                        {kQvSeqKindEntry4, 0, 0, 0},      {kQvSeqKindEntry7, 0, 17, 0}, {kQvSeqKindEntry6, 0, 0, 0},
                        {kQvSeqKindEntry5, 0, 0, 0}};
  QvSeqFrameHooks h{};
  h.raceStep = StageStep;
  for (auto& s : h.stageStep) s = StageStep;
  h.endingPicHandles = [](void*, int32_t) { return 1; };
  QvSeqFrameHooksSet(&h);
  for (const Case& c : cases) {
    QvSeqFrameRun r = Stage(c.kind);
    r.race = c.race;
    QvSeqFrame(&r, frame.data());
    // A width of 398 leaves 398 - 256 = 142 columns beyond the picture, 71 on each side. The
    // margin mode and value depend on the stage kind, and the checks after them show that the
    // columns are withdrawn once the frame is done.
    EXPECT_EQ(calls.side.perSide, 71) << c.kind;
    EXPECT_EQ(calls.side.marginMode, c.mode) << c.kind;
    EXPECT_EQ(calls.side.marginValue, c.value) << c.kind;
    EXPECT_EQ(QvSeqPicStateGet()->side.perSide, 0) << c.kind;
    EXPECT_EQ(QvSeqPicStateGet()->side.buffer, nullptr) << c.kind;
  }
}

TEST_F(SeqFrame, AStageWithoutItsStepEndsAtOnce) {
  // With no hooks at all, a stage that has no step gets an end result of 1 and a line on stderr,
  // so a run cannot hang waiting for it to finish.
  QvSeqFrameHooksSet(nullptr);
  QvSeqFrameRun r = Stage(kQvSeqKindEntry6);
  testing::internal::CaptureStderr();
  EXPECT_EQ(QvSeqFrame(&r, frame.data()), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.endResult, 1);
  EXPECT_NE(err.find("NOT PORTED"), std::string::npos);
}

TEST_F(SeqFrame, AFrameWithNothingToDrawSaysSoOnce) {
  QvSeqFrameRun r{};
  // A stage flag with no active stage and no race leaves nothing to draw. The call returns 0 both
  // times, but the line is printed for the first frame alone.
  r.flags = 4;
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvSeqFrame(&r, frame.data()), 0);
  EXPECT_EQ(QvSeqFrame(&r, frame.data()), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "sequence: 4 drawn 256x224 fnv32=E5C51DC5\n");
}

TEST_F(SeqFrame, AHeadlessTitleHashesFourFramesOfItsSwing) {
  QvSeqFrameHooks h{};
  h.titleFrameCount = [](void*) { return g->titleCount; };
  QvSeqFrameHooksSet(&h);
  QvSeqFrameRun r{};
  r.flags = 2;
  r.active = 3;
  r.headless = 1;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // Frames 0, 100, 400 and 1989 are hashed. The repeated 0 prints once, and 1 and 1988 show that
  // neighbouring counts print nothing.
  for (int32_t count : {0, 0, 1, 100, 400, 1988, 1989}) {
    calls.titleCount = count;
    QvSeqFrame(&r, frame.data());
  }
  const std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  const std::string black = "drawn 256x224 fnv32=E5C51DC5\n";
  EXPECT_EQ(out, "title-intro: swing frame 0 " + black + "title-intro: swing frame 100 " + black +
                     "title-intro: swing frame 400 " + black + "title-intro: swing frame 1989 " + black);
}

TEST_F(SeqFrame, AnIntroShotDumpsTheTitleFrameItNamesAndStopsTheRun) {
  QvTestDir dir;
  const std::string path = dir.File("intro.raw");
  QvTestEnv shot("QV_INTROSHOT", path.c_str());
  // The shot waits for the title's own count to reach 5, so the frame at count 4 writes no file
  // and leaves stopRun at 0.
  QvTestEnv at("QV_INTROSHOT_AT", "5");
  QvSeqFrameRun r{};
  r.flags = 2;
  r.active = 3;
  testing::internal::CaptureStdout();
  calls.titleCount = 4;
  QvSeqFrame(&r, frame.data());
  EXPECT_EQ(r.stopRun, 0);
  calls.titleCount = 5;
  QvSeqFrame(&r, frame.data());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "introshot: swing frame 5 -> " + path + "\n");
  EXPECT_EQ(r.stopRun, 1);
  const std::vector<uint8_t> bytes = QvTestReadFile(path);
  ASSERT_EQ(bytes.size(), 8u + kQvSeqFrameBytes);
  // The dump starts with width and height as little-endian 32-bit numbers, 256 and 224, and the
  // pixels follow from byte 8.
  const uint8_t size[8] = {0, 1, 0, 0, 224, 0, 0, 0};
  EXPECT_EQ(memcmp(bytes.data(), size, 8), 0);
  EXPECT_EQ(bytes[8], 9);  // the title's own pixel
}

TEST_F(SeqFrame, TheBrightnessTraceNamesEachChangeOfTheTitlesBrightness) {
  QvTestEnv trace("QV_SEQBRITRACE", "1");
  QvSeqFrameRun r{};
  r.flags = 2;
  r.active = 3;
  testing::internal::CaptureStdout();
  // Frames 0 to 4. The first is traced even though it is 0, then only the changes are, at frames 2
  // and 4.
  const uint8_t levels[] = {0, 0, 4, 4, 15};
  for (uint8_t b : levels) {
    QvWramWrite8(QvWramGet(), 0x7E038D, b);
    QvSeqFrame(&r, frame.data());
    // The caller advances the frame number; the frame call reads it for the trace and leaves it
    // alone.
    r.frame++;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "seqbri: f0 $038D=00\nseqbri: f2 $038D=04\nseqbri: f4 $038D=0F\n");
}

TEST_F(SeqFrame, TheStagePictureTraceDescribesEachDrawnStageFrame) {
  QvTestEnv trace("QV_STAGEPIC_TRACE", "1");
  QvSeqFrameRun r = Stage(kQvSeqKindEntry4);
  r.frame = 12;
  QvSeqPicStateGet()->cgram[1] = 0x7C00;
  testing::internal::CaptureStderr();
  QvSeqFrame(&r, frame.data());
  const std::string err = testing::internal::GetCapturedStderr();
  // The sum is taken from the finished frame, so the expected line does not depend on how the red
  // is scaled to 8 bits.
  long sum = 0;
  for (uint8_t b : frame) sum += b;
  EXPECT_EQ(err, "stagepic: f12 end=3 st=0 INIDISP=0F TM=00 hdmaen=00 sum=" + std::to_string(sum) + " cg1=7C00\n");
}

// The race step is a lambda without captures, as a plain function pointer requires, so it reaches
// the audio host and leaves its findings through these globals.
QvAudioHost* g_audio;
int32_t g_hdmaSeen[2];

TEST_F(SeqFrame, UnderFrameTimingTheRaceAnnouncesThePicturesHdmaForItsStep) {
  std::unique_ptr<QvAudioHost, void (*)(void*)> audio(static_cast<QvAudioHost*>(calloc(1, sizeof(QvAudioHost))), free);
  g_audio = audio.get();
  QvSeqFrameHooks h{};
  h.raceStep = [](void*, QvWram*, uint16_t, QvSeqHost*) {
    g_hdmaSeen[0] = g_audio->call.hdma.mode;
    // Bit 2 of the mask is channel 2, so its table address is the one packed above the mask: $04
    // with $1234 above it.
    g_hdmaSeen[1] = g_audio->call.hdma.enableMask | g_audio->call.hdma.tableAddresses[2] << 8;
    return 0;
  };
  QvSeqFrameHooksSet(&h);
  QvPicState* pic = QvSeqPicStateGet();
  pic->hdmaEnable = 0x04;
  pic->hdma[2].table = 0x1234;
  for (int timing : {0, 1}) {
    // Set to -1 so that a step that did not run cannot pass for one that saw mode 0.
    g_hdmaSeen[0] = g_hdmaSeen[1] = -1;
    QvSeqFrameRun r{};
    r.flags = 0;
    r.active = 1;
    r.race = 1;
    r.audioHost = audio.get();
    r.frameTiming = timing;
    QvSeqFrame(&r, frame.data());
    EXPECT_EQ(g_hdmaSeen[0], timing ? 2 : 0) << timing;
    if (timing) {
      EXPECT_EQ(g_hdmaSeen[1], 0x04 | 0x1234 << 8);
    }
    // The announcement lasts for the step alone. With frame timing off the mode stays 0
    // throughout; with it on the step sees 2 and finds it back at 0 here.
    EXPECT_EQ(audio->call.hdma.mode, 0) << timing;  // withdrawn after the step
  }
  g_audio = nullptr;
}

}  // namespace
