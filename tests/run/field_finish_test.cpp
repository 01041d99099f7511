// The field frame's end on a run record built by hand: what reaches the
// frame sink (width, pixels, motion flag), the wide canvas through the
// renderer's finish, a warp program's picture and its end with the reboot,
// the stage ends' lines, the frame counter, pacing and the headless limit
// with the summary's frame hash.
#include "run/field_finish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/hash.h"
#include "battle_draw/battle_compose.h"
#include "field/exit_commit.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/gate_warp.h"
#include "field/wram.h"
#include "host/frame_sink.h"
#include "render/field_picture.h"
#include "render/motion_record.h"
#include "render/vram_image.h"
#include "render/wide_compose.h"
#include "run/frame_loop.h"
#include "run/reboot.h"
#include "run/run_record.h"
#include "run/transition_hooks.h"
#include "sequence/seq_glue.h"
#include "support/temp_files.h"

namespace {

// Keeps what the last present call delivered. The motion flag starts at -1 because 0 and 1 are
// both real values, and count tells one presentation from several.
struct Presented {
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int motion = -1;
  int count = 0;
};

struct Rig {
  Presented sink;
  std::vector<int32_t> lockFrames, copyFrames;
  int paces = 0;
  int summaries = 0;
  // The picture handed over.
  QvFieldFinishPicture pic{};
  // The warp program.
  int warpEndsAfter = 1;
  int warpSteps = 0;
  QvWram warpWram{};
};
// The sink and the frame-loop hooks are set without a user pointer, so their callbacks reach the
// current rig through this one. SetUp must aim it at the new rig before a frame ends.
Rig* g_rig;

QvFrameSink RecordingSink() {
  QvFrameSink s{};
  s.present = [](void*, const uint8_t* pixels, int32_t width, int motion) {
    // Each of the 224 lines has three bytes per pixel, so the size follows from the width: 256
    // gives 172032 bytes. The copy stays valid when the frame buffer is written again.
    g_rig->sink.pixels.assign(pixels, pixels + size_t(width) * 224 * 3);
    g_rig->sink.width = width;
    g_rig->sink.motion = motion;
    g_rig->sink.count++;
  };
  return s;
}

// A test sets up the run, the loop and the picture, ends a frame through Finished, and checks the
// sink, the printed lines and the run's state. Hooks and finish state are global, so they are
// reset before and after each test; hooks left behind would point into a rig that is gone.
class Finish : public ::testing::Test {
 protected:
  void SetUp() override {
    QvRunFieldFinishTestReset();
    QvFrameLoopTestReset();
    QvRunRebootTestReset();
    QvRunTransitionHooksTestReset();
    // This work RAM is shared by the tests. A location left at $0100 by an earlier one would show
    // up in the reboot lines.
    memset(QvWramGet(), 0, sizeof(QvWram));
    g_rig = rig.get();
    frame.assign(256 * 224 * 3, 0);
    // The run only borrows this buffer, so the vector must not be resized while the run uses the
    // pointer.
    run->frameRgb = frame.data();
    sink = RecordingSink();
    run->frameSink = &sink;
    run->running = 1;
    run->cl.headless = 1;
    // The limit lies above the frame numbers these tests use, so a headless frame end prints no
    // summary unless a test lowers it.
    run->stopFrame = 1000;
    QvFrameLoopHooks lh{};
    lh.pace = [](void*) { g_rig->paces++; };
    lh.oracleLockFrame = [](void*, int32_t f) { g_rig->lockFrames.push_back(f); };
    lh.frameCopies = [](void*, QvRun*, int32_t f) { g_rig->copyFrames.push_back(f); };
    QvFrameLoopHooksSet(&lh);
  }
  void TearDown() override {
    QvRunFieldFinishTestReset();
    QvFrameLoopTestReset();
    QvRunRebootTestReset();
    QvRunTransitionHooksTestReset();
  }
  // Makes the finish take rig->pic. The hook reads it when the frame ends, not now, so a test may
  // still change the picture between frames.
  void HandOver() {
    QvFieldFinishHooks h{};
    h.user = rig.get();
    h.picture = [](void* u, QvRun*, QvFieldFinishPicture* out) {
      *out = static_cast<Rig*>(u)->pic;
      return 1;
    };
    QvFieldFinishHooksSet(&h);
  }
  // The field frame's end as the frame loop runs it: the finish, then the
  // pacing, the count and the headless limit.
  std::string Finished() {
    // With the output captured, a test can demand an empty string and so prove that no stage end,
    // reboot or summary was reported.
    testing::internal::CaptureStdout();
    QvFrameLoopFrameEnd(run.get(), &loop, 1);
    return testing::internal::GetCapturedStdout();
  }
  static void Fill(uint8_t* px, size_t n, uint8_t r, uint8_t g, uint8_t b) {
    for (size_t i = 0; i + 2 < n; i += 3) px[i] = r, px[i + 1] = g, px[i + 2] = b;
  }
  std::unique_ptr<Rig> rig{new Rig{}};
  std::unique_ptr<QvRun> run{new QvRun{}};
  QvFrameLoop loop{};
  QvFrameSink sink{};
  std::vector<uint8_t> frame;
};

TEST_F(Finish, PlainFrameReachesTheSinkAt256WithoutMotion) {
  // The first and last bytes are marked so that a short or shifted copy fails the comparison.
  frame[0] = 0x11;
  frame[frame.size() - 1] = 0x22;
  Finished();
  ASSERT_EQ(rig->sink.count, 1);
  EXPECT_EQ(rig->sink.width, 256);
  EXPECT_EQ(rig->sink.motion, 0);
  EXPECT_EQ(rig->sink.pixels, frame);
}

TEST_F(Finish, ValidMotionRecordIsFlaggedAndCheckedAtThePresentBrightness) {
  std::unique_ptr<QvMotionRecord> m(new QvMotionRecord{});
  QvMotionBegin(m.get(), 256);
  m->valid = 1;
  // Brightness 9 differs from the 15 of the other pictures, so finding it in the record shows that
  // the check used this picture's own value.
  rig->pic = QvFieldFinishPicture{frame.data(), 256, nullptr, 0, 0, 9, 0, m.get(), frame.data(), 1, nullptr};
  HandOver();
  Finished();
  EXPECT_EQ(rig->sink.width, 256);
  EXPECT_EQ(rig->sink.motion, 1);
  EXPECT_EQ(m->brightness, 9u);
}

TEST_F(Finish, WideFieldFrameGoesThroughTheRenderersFinish) {
  // 32 + 256 + 32 = 320 columns: left side, view, right side. The two fill colours tell which
  // buffer a presented pixel came from.
  constexpr int32_t kW = 320, kMargin = 32;
  std::vector<uint8_t> wide(size_t(kW) * 224 * 3);
  Fill(wide.data(), wide.size(), 200, 100, 50);
  Fill(frame.data(), frame.size(), 10, 20, 30);
  rig->pic =
      QvFieldFinishPicture{frame.data(), kW, wide.data(), kMargin, kMargin, 15, 1, nullptr, nullptr, 0, nullptr};
  HandOver();
  Finished();
  ASSERT_EQ(rig->sink.width, kW);
  std::vector<uint8_t> expect(size_t(kW) * 224 * 3);
  // The expected picture comes from the renderer's own finish with the same values. The single
  // pixels checked below pin the layout as well, so an error common to both sides would still
  // show.
  QvRenderFrameFinish(expect.data(), wide.data(), frame.data(), kW, kMargin, kMargin, 15, 1, nullptr);
  EXPECT_EQ(rig->sink.pixels, expect);
  const uint8_t* p = rig->sink.pixels.data();
  EXPECT_EQ(p[0], 200);                              // side: the wide canvas
  EXPECT_EQ(p[3 * kMargin], 10);                     // view: the game frame
  EXPECT_EQ(p[3 * (kMargin + 256)], 200);            // the right side
  EXPECT_EQ(p[3 * (size_t(kW) * 215 + 100)], 0);     // blank bottom line
}

// The renderer has finished and checked a wide frame with its view off centre
// and an overlay: finishing it again would find the overlay's ids cleared and
// move field pixels to the centred columns.
TEST_F(Finish, WideFrameTheRendererFinishedIsPresentedAsItMadeIt) {
  // The view starts at column 16, while a centred one would start at (320 - 256) / 2 = 32. Only
  // with two different starts can a second finish be noticed.
  constexpr int32_t kW = 320, kMargin = 16, kCentre = 32;
  QvFieldPicture p{};
  ASSERT_EQ(QvFieldPictureInit(&p), 1);
  std::unique_ptr<QvMotionRecord> m(new QvMotionRecord{});
  QvMotionBegin(m.get(), kW);
  m->valid = 1;
  memset(m->ids, 2, size_t(kW) * 224);
  for (int32_t y = 0; y < 224; y++) {
    for (int32_t x = 0; x < kW; x++) {
      uint8_t* px = p.wideCanvas + 3 * (size_t(y) * kW + x);
      // Each pixel names its own place: red and green hold the low and high byte of the column,
      // blue the line. Column 300 gives red 44 and green 1.
      px[0] = uint8_t(x), px[1] = uint8_t(x >> 8), px[2] = uint8_t(y);
    }
    for (int32_t c = 0; c < 256; c++) {
      uint8_t* g = p.gameFrame + 3 * (size_t(y) * 256 + c);
      // View columns 100 to 109 differ from the canvas and so stand for an overlay. The other
      // columns repeat canvas column 16 + c exactly.
      if (c >= 100 && c < 110) g[0] = 250, g[1] = 0, g[2] = 250;  // an overlay
      else memcpy(g, p.wideCanvas + 3 * (size_t(y) * kW + kMargin + c), 3);
    }
  }
  memcpy(p.previous, p.wideCanvas, size_t(kW) * 224 * 3);
  p.width = kW, p.margin = kMargin, p.centre = kCentre, p.brightness = 15, p.motion = m.get(), p.motionValid = 1;
  // The renderer's own finish and check, as its pipeline ends.
  QvRenderFrameFinishStep(nullptr, &p, p.presented);
  QvMotionBrightnessCheck(m.get(), p.previous, p.presented, 15);
  p.out = p.presented, p.outWidth = kW;
  // Both copies are taken after the renderer's finish and before the frame end, so they reveal a
  // later change to the pixels or the ids.
  const std::vector<uint8_t> made(p.presented, p.presented + size_t(kW) * 224 * 3);
  const std::vector<uint8_t> ids(m->ids, m->ids + size_t(kW) * 224);

  QvFieldFinishHooks h{};
  h.user = &p;
  h.picture = [](void* u, QvRun*, QvFieldFinishPicture* out) {
    QvFieldFinishPictureFrom(static_cast<QvFieldPicture*>(u), out);
    return 1;
  };
  QvFieldFinishHooksSet(&h);
  Finished();
  ASSERT_EQ(rig->sink.width, kW);
  EXPECT_EQ(rig->sink.motion, 1);
  EXPECT_TRUE(rig->sink.pixels == made);
  const uint8_t* at148 = rig->sink.pixels.data() + 3 * 148;  // field column 132 of the view
  // View column 132 lies at 16 + 132 = 148 and must still carry red 148. With the view moved to
  // column 32, this place would show view column 116, whose red is 132.
  EXPECT_EQ(at148[0], 148);
  EXPECT_TRUE(std::vector<uint8_t>(m->ids, m->ids + size_t(kW) * 224) == ids);
  // The hook still points at p, so its buffers may be freed only after the last frame end of the
  // test.
  QvFieldPictureFree(&p);
}

// The summary reads the run's current frame: the frame the finish presented
// at 256, not a buffer left from start-up.
TEST_F(Finish, SummaryHashesTheFrameThisFrameMade) {
  std::vector<uint8_t> own(256 * 224 * 3);
  for (size_t i = 0; i < own.size(); i++) own[i] = uint8_t(i * 13 + 1);
  rig->pic = QvFieldFinishPicture{own.data(), 256, nullptr, 0, 0, 15, 0, nullptr, nullptr, 0, nullptr};
  HandOver();
  // Frame 0 counts up to 1 and meets this limit at once, so the summary runs in the same frame end
  // as the finish.
  run->stopFrame = 1;
  const std::string out = Finished();
  // The picture was handed over in a separate buffer, so equal contents prove that the finish
  // copied it into the run's own frame.
  EXPECT_TRUE(frame == own);
  EXPECT_NE(out.find("selftest: irqblank rows211-223=DRAWN row210=drawn\n"), std::string::npos) << out;
  char hash[32];
  snprintf(hash, sizeof hash, "fnv32=%08X\n", unsigned(QvFnv1a32(own.data(), own.size())));
  EXPECT_NE(out.find(hash), std::string::npos) << out;
}

TEST_F(Finish, WideFrameWithoutItsCanvasIsPresentedAt256) {
  // The picture claims 320 columns but its canvas is null, so there is nothing to fill the sides
  // with and the finish falls back to the game frame's 256.
  rig->pic = QvFieldFinishPicture{frame.data(), 320, nullptr, 32, 32, 15, 0, nullptr, nullptr, 0, nullptr};
  HandOver();
  Finished();
  EXPECT_EQ(rig->sink.width, 256);
}

// A battle composed with its own wide canvas is presented at the canvas's
// width with the battle frame at the view margin; without one at 256.
TEST_F(Finish, AWideBattleIsPresentedAtItsCanvasWidth) {
  std::vector<uint8_t> picture(256 * 224 * 3, 0x33);
  QvFieldScene fs{};
  fs.picture = picture.data();
  fs.pictureWidth = 256;
  fs.pictureHeight = 224;
  fs.boundsRight = 256;
  fs.boundsBottom = 224;
  QvBattleComposeRun in{};
  in.battleActive = 1;
  in.frameWidth = 544;
  Fill(frame.data(), frame.size(), 0x10, 0x20, 0x30);
  QvTestNotes notes;  // the battle's own drawing stands in
  QvBattleHostCompose(&in, &fs, frame.data(), 256, 224);
  // This picture says 256 and has no canvas, so a presented width of 544 can come only from the
  // composed battle.
  rig->pic = QvFieldFinishPicture{frame.data(), 256, nullptr, 0, 0, 15, 0, nullptr, nullptr, 0, nullptr};
  HandOver();
  loop.battle = 1;
  Finished();
  ASSERT_EQ(rig->sink.width, 544);
  // The battle frame sits in the middle: (544 - 256) / 2 = 144 columns on each side. The view
  // therefore covers columns 144 to 399, and column 143 is already outside the location.
  const int32_t m = QvBattleComposedGet()->canvasMargin;
  EXPECT_EQ(m, 144);
  const uint8_t* line = &rig->sink.pixels[3 * 100 * 544];
  EXPECT_EQ(line[3 * m], 0x10);
  EXPECT_EQ(line[3 * (m + 255) + 2], 0x30);
  EXPECT_EQ(line[3 * (m - 1)], 0);  // beside the location: black
  // Composing again at 256 leaves the battle without a wide canvas. The loop still reports a
  // battle, so the width depends on the canvas and not on the battle flag.
  in.frameWidth = 256;
  QvBattleHostCompose(&in, &fs, frame.data(), 256, 224);
  Finished();
  EXPECT_EQ(rig->sink.width, 256);
  // The fixture does not call this reset, so the test clears the composed battle itself.
  QvBattleComposeTestReset();
}

TEST_F(Finish, WarpProgramPictureReplacesTheFrameAndItsEndReboots) {
  int token = 0;
  run->gate.host = &token;
  run->gate.scene = 0x81;
  run->gate.phase = QvRunGatePhase{3, 4};
  run->brightness = 15;
  rig->warpEndsAfter = 2;
  // Only the program's own copy holds location 5 and tile (2,3), while the game's work RAM is
  // zero. The reboot line can show these values only if the copy is taken over first.
  QvWramWrite16(&rig->warpWram, 0x7E0100, 0x0005);
  QvWramWrite8(&rig->warpWram, 0x7E0102, 2);
  QvWramWrite8(&rig->warpWram, 0x7E0103, 3);
  std::unique_ptr<QvMotionRecord> m(new QvMotionRecord{});
  m->valid = 1;
  rig->pic = QvFieldFinishPicture{frame.data(), 256, nullptr, 0, 0, 15, 0, m.get(), nullptr, 1, nullptr};
  QvFieldFinishHooks h{};
  h.user = rig.get();
  h.picture = [](void* u, QvRun*, QvFieldFinishPicture* out) {
    *out = static_cast<Rig*>(u)->pic;
    return 1;
  };
  h.gateWarpStep = [](void* u, QvRun*, uint8_t* picture) {
    Rig* r = static_cast<Rig*>(u);
    r->warpSteps++;
    // Each step paints a new shade, 0x41 and then 0x42, so the sink shows which step's picture it
    // was given.
    memset(picture, 0x40 + r->warpSteps, 256 * 224 * 3);
    return r->warpSteps >= r->warpEndsAfter ? 1 : 0;
  };
  h.gateWarpWram = [](void* u, QvRun*) { return &static_cast<Rig*>(u)->warpWram; };
  QvFieldFinishHooksSet(&h);

  // The first step leaves the program running. Its picture replaces the field's, so the motion
  // record, which belongs to the field picture, must be made invalid and not be flagged to the
  // sink.
  EXPECT_EQ(Finished(), "");
  EXPECT_EQ(rig->sink.pixels[0], 0x41);
  EXPECT_EQ(rig->sink.motion, 0);
  EXPECT_EQ(m->valid, 0u);
  EXPECT_EQ(run->gate.host, &token);

  const std::string out = Finished();
  // The last step's picture is still presented, although the same frame end closes the program,
  // clears the host and the phase, and queues the reboot into location 5.
  EXPECT_EQ(rig->sink.pixels[0], 0x42);
  EXPECT_EQ(out,
            "gatewarp: op-0xFF 81 ran 2 frames -> JML C0:0000\n"
            "reboot: JML C0:0000 -> loc 005 tile(2,3) bits00\n");
  EXPECT_EQ(run->gate.host, nullptr);
  EXPECT_EQ(run->gate.phase.state, 0);
  EXPECT_EQ(run->brightness, 0);
  EXPECT_EQ(QvRunFinishStateGet()->loadSoundKind, 3);
  EXPECT_EQ(QvRunFinishStateGet()->pictureReload, 1);
  EXPECT_EQ(QvWramRead16(QvWramGet(), 0x7E0100), 0x0005);  // the copy became the game's
  EXPECT_EQ(run->pending.kind, 1);
  EXPECT_EQ(run->pending.location, 5);
  EXPECT_EQ(run->transition, 1);
  EXPECT_EQ(rig->warpSteps, 2);
}

// Without stand-ins the warp's end takes what the native program ran on: the
// picture state's video memory and the program's work-RAM copy.
TEST_F(Finish, WarpEndTakesThePictureStateAndTheCopyTheNativeProgramRanOn) {
  // Static because the hook that returns it is a plain function pointer and its lambda can capture
  // nothing.
  static std::vector<uint8_t> picture;
  picture.assign(size_t(kQvSeqPicCgram) + 512, 0);
  for (size_t i = 0; i < 65536; i += 2) {
    // Word k is stored low byte first as 0x8000 | k. For word 0x1234 the bytes at 0x2468 and
    // 0x2469 are 0x34 and 0x92, which read back as 0x9234.
    picture[i] = uint8_t(i >> 1);
    picture[i + 1] = uint8_t(i >> 9) | 0x80;
  }
  static int host = 0;
  QvFieldExitHooks eh{};
  eh.seqPicOpen = [](void*) { return picture.data(); };
  eh.gateWarpInit = [](void*, void** h, uint8_t* copy, int32_t, uint8_t*, const uint8_t*, int32_t) {
    copy[0x0100] = 0x05;  // the program leaves location 5 in its own work RAM
    copy[0x0101] = 0x00;
    *h = &host;
    return 0;
  };
  QvFieldExitHooksSet(&eh);
  std::vector<uint8_t> rom(0x1000, 0);
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  QvFieldGateWarpTestReset();
  // With this phase, scene and enable value QvFieldGateWarp starts a program through the exit
  // hooks. The end then has to find the work-RAM copy and the picture memory that were really
  // handed to that program.
  run->gate.phase = QvRunGatePhase{1, 0};
  run->gate.scene = 0x81;
  run->gate.enable = 1;
  testing::internal::CaptureStdout();
  QvFieldGateWarp(run.get());
  testing::internal::GetCapturedStdout();
  // Without a host no program would be running, and the frame end below would have nothing to
  // close.
  ASSERT_EQ(run->gate.host, &host);
  HandOver();  // no warp step, copy or picture-state slots: the program ends at once

  const std::string out = Finished();
  EXPECT_NE(out.find("reboot: JML C0:0000 -> loc 005"), std::string::npos) << out;
  EXPECT_EQ(QvWramRead16(QvWramGet(), 0x7E0100), 0x0005);  // the copy became the game's
  const QvVramImage* v = QvVramImageGet();
  EXPECT_EQ(v->words[0], 0x8000);
  EXPECT_EQ(v->words[0x1234], 0x8000 | 0x1234);
  EXPECT_EQ(v->words[0x7FFF], 0xFFFF);
  // The exit hooks and the ROM pointer are global, and the ROM vector is local, so both are
  // withdrawn before the test returns.
  QvFieldExitHooksSet(nullptr);
  QvFieldRomSet(nullptr, 0);
  QvFieldGateWarpTestReset();
}

// The race has its own pair of flags, while the other stages share kind and kindEnd. The fall ends
// with kindEnd 2, and its line reports a soft reset instead of a value in $7E:0000.
struct StageCase {
  int32_t race, raceEnd, kind, kindEnd;
  const char* line;
};

TEST_F(Finish, NativeStageEndsNameTheStageAndReboot) {
  const StageCase cases[] = {
      {1, 1, 0, 0, "sequence: the race ended ($7E:0000=1) -> reboot into loc 00A\n"},
      {0, 0, 2, 1, "sequence: the panorama ended ($7E:0000=1) -> reboot into loc 00A\n"},
      {0, 0, 3, 2, "sequence: the fall ended (soft reset) -> reboot into loc 00A\n"},
      {0, 0, 5, 1, "sequence: the Vanta's dive ended ($7E:0000=1) -> reboot into loc 00A\n"},
      {0, 0, 7, 1, "sequence: the ending ended ($7E:0000=1) -> reboot into loc 00A\n"},
  };
  QvWramWrite16(QvWramGet(), 0x7E0100, 0x000A);
  QvWramWrite8(QvWramGet(), 0x7E0384, 0x23);
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.line);
    // The record is global, so it is cleared for each case; a flag left from the previous stage
    // could select the wrong line.
    QvRunSequence* s = QvRunSequenceGet();
    *s = QvRunSequence{};
    s->frames = 4;
    s->entry = 3;
    s->race = c.race;
    s->raceEnd = c.raceEnd;
    s->kind = c.kind;
    s->kindEnd = c.kindEnd;
    s->startFrame = 100;
    // Both the first and the last frame count: 109 - 100 + 1 = 10. The number is set again for
    // each case because the frame end advances it.
    run->frame = 109;
    // Cleared so that the 1 checked below comes from this case's end and not from the one before.
    run->loadRequest = 0;
    const std::string out = Finished();
    EXPECT_EQ(out, std::string("sequence: entry 3 (native) ended after 10 frames from C3:0000\n") + c.line +
                       "reboot: JML C0:0000 -> loc 00A tile(0,0) bits00\n");
    EXPECT_EQ(s->frames, 0);
    EXPECT_EQ(s->race | s->raceEnd | s->kind | s->kindEnd, 0);
    EXPECT_EQ(run->loadRequest, 1);
  }
}

TEST_F(Finish, AnEndedStageClosesThroughTheEngineAndHandsItsVideoMemoryBack) {
  QvWram* w = QvWramGet();
  QvWramWrite16(w, 0x7E0100, 0x000A);
  QvWramWrite8(w, 0x7E0384, 0x03);
  // The mailbox starts at zero, so the 0x81 and 0xFF read afterwards must have been written while
  // the stage closed.
  memset(w->bytes + 0x1E00, 0, 4);
  QvPicState* pic = QvSeqPicStateGet();
  // The words run from 0x5000 to 0xCFFF without wrapping and are all different, so the comparison
  // catches a shifted or partial copy.
  for (uint32_t k = 0; k < 32768; k++) pic->vram[k] = uint16_t(0x5000 + k);
  QvRunSequence* s = QvRunSequenceGet();
  *s = QvRunSequence{};
  s->frames = 4;
  s->entry = 3;
  s->kind = 2;
  s->kindEnd = 1;
  Finished();
  // The song stop leaves its last command in the mailbox.
  EXPECT_EQ(QvWramRead8(w, 0x7E1E00), 0x81);
  EXPECT_EQ(QvWramRead8(w, 0x7E1E02), 0xFF);
  EXPECT_EQ(memcmp(QvVramImageGet()->words, pic->vram, sizeof pic->vram), 0);
}

TEST_F(Finish, StageStillRunningOrKindFourDoesNotEnd) {
  QvRunSequence* s = QvRunSequenceGet();
  s->frames = 2;
  // Kind 4 does not end here even with its end flag set, and kind 3 does not end while its flag is
  // 0. Both leave the stage's frames at 2 and request no load.
  s->kind = 4;
  s->kindEnd = 1;
  EXPECT_EQ(Finished(), "");
  s->kind = 3;
  s->kindEnd = 0;
  EXPECT_EQ(Finished(), "");
  EXPECT_EQ(s->frames, 2);
  EXPECT_EQ(run->loadRequest, 0);
}

TEST_F(Finish, TitleEndsWithItsEntrysLine) {
  QvRunSequence* s = QvRunSequenceGet();
  s->frames = 8;
  // Entry 0x27 is printed as 7, without its bit 0x20; that bit shows in the sound kind checked
  // below. The line reports one frame more than titleFrames, so 59 becomes 60.
  s->entry = 0x27;
  s->titleDone = 1;
  s->titleFrames = 59;
  const std::string out = Finished();
  EXPECT_EQ(out,
            "sequence: entry 7 done ($7E:34E3 -> $7E:0000=1) after 60 frames -> reboot\n"
            "reboot: JML C0:0000 -> loc 000 tile(0,0) bits00\n");
  EXPECT_EQ(s->frames, 0);
  EXPECT_EQ(QvRunFinishStateGet()->loadSoundKind, 1);  // bit 5 of the entry
}

TEST_F(Finish, WideStageCentresTheFrameInItsLines) {
  // The frame starts at column (288 - 256) / 2 = 16. Columns 16 to 271 show it, and 0 to 15 and
  // 272 to 287 show the wide lines.
  constexpr int32_t kS = 288;
  std::vector<uint8_t> lines(size_t(kS) * 224 * 3);
  Fill(lines.data(), lines.size(), 90, 90, 90);
  QvRunSequence* s = QvRunSequenceGet();
  s->frames = 1;
  s->entry = 3;
  s->kind = 3;
  s->wideWidth = kS;
  s->wideLines = lines.data();
  QvFieldFinishHooks h{};
  // Fills the stage's 256-column frame with 7, which stands out against the 90 of the wide lines.
  h.seqFrame = [](void*, QvRun*, uint8_t* f) { memset(f, 7, 256 * 224 * 3); };
  QvFieldFinishHooksSet(&h);
  Finished();
  ASSERT_EQ(rig->sink.width, kS);
  EXPECT_EQ(rig->sink.pixels[0], 90);
  EXPECT_EQ(rig->sink.pixels[3 * 15], 90);
  EXPECT_EQ(rig->sink.pixels[3 * 16], 7);
  EXPECT_EQ(rig->sink.pixels[3 * (16 + 255)], 7);
  EXPECT_EQ(rig->sink.pixels[3 * (16 + 256)], 90);
}

TEST_F(Finish, FrameEndCountsPacesOnlyWithAWindowAndCopiesTheNewFrame) {
  run->frame = 41;
  Finished();
  EXPECT_EQ(run->frame, 42u);
  EXPECT_EQ(rig->paces, 0);  // headless
  // The lock hook gets the number before the count, 41, and the copy hook the number after it, 42.
  // Moving either call across the increment would shift its number by one.
  EXPECT_EQ(rig->lockFrames, std::vector<int32_t>{41});
  EXPECT_EQ(rig->copyFrames, std::vector<int32_t>{42});
  // The same frame end now paces once, so headless alone decides about the pacing here.
  run->cl.headless = 0;
  Finished();
  EXPECT_EQ(rig->paces, 1);
  EXPECT_EQ(run->running, 1);
}

TEST_F(Finish, HeadlessRunReachesItsLimitWithAStableFrameHash) {
  // The hash expected below belongs to exactly this pattern over 172032 bytes; changing the
  // pattern or the frame size needs a new constant.
  for (size_t i = 0; i < frame.size(); i++) frame[i] = uint8_t(i * 7 + 3);
  run->stopFrame = 3;
  // The first end counts to 2, still below the limit of 3, and prints nothing. The second reaches
  // 3, stops the run and prints the summary.
  run->frame = 1;
  EXPECT_EQ(Finished(), "");
  EXPECT_EQ(run->running, 1);
  const std::string out = Finished();
  EXPECT_EQ(run->frame, 3u);
  EXPECT_EQ(run->running, 0);
  EXPECT_EQ(loop.summaryRan, 1);
  EXPECT_EQ(loop.exitCode, 0);
  EXPECT_NE(out.find("selftest: irqblank rows211-223=DRAWN row210=drawn\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" f3 "), std::string::npos) << out;
  EXPECT_NE(out.find("-> 256x224 fnv32=40D15DC5\n"), std::string::npos) << out;
}

TEST_F(Finish, SummaryReportsBlackBottomLines) {
  // Eleven lines from 200 end with row 210, and rows 211 to 223 keep the zeros from SetUp. The
  // summary must therefore call the bottom rows black and row 210 drawn.
  memset(frame.data() + 3 * 256 * 200, 0x30, 3 * 256 * 11);  // lines 200-210 drawn
  run->stopFrame = 1;
  const std::string out = Finished();
  EXPECT_NE(out.find("selftest: irqblank rows211-223=black row210=drawn\n"), std::string::npos) << out;
}

TEST_F(Finish, WorldTestAndWindowedRunsHaveNoLimit) {
  run->stopFrame = 1;
  // The headless flag stays 1 from SetUp, so it is worldTest that lifts the limit here: the frame
  // number reaches 1, equal to stopFrame, and the run goes on without a summary.
  run->cl.worldTest = 1;
  EXPECT_EQ(Finished(), "");
  EXPECT_EQ(run->running, 1);
  EXPECT_EQ(loop.summaryRan, 0);
}

}  // namespace
