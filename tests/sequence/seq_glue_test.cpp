// The glue's steps around a stage: the black frames of an opening, the
// engine's work-RAM reset for the title machine's sequences, the sound
// settle's conditions, the stage picture's opening and the side columns.
#include "sequence/seq_glue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "audio/cpu_timeline.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/vram_image.h"
#include "render/wide_margin_fill.h"
#include "sequence/seq_host.h"
#include "support/temp_files.h"

namespace {

// ---- The opening's black frames ----

TEST(SeqStageFrames, FollowTheFormulaAndTheStageBias) {
  // The bias string comes from the environment, so a reset stands at the start, after each block
  // sets its variable, and at the end, to keep one setting from leaking into the next count.
  QvAudioTimelineTestReset();
  struct Case {
    int64_t a, b;
    int32_t frames;
  };
  // The expected counts fit a x 1364 / 1324 + b + 60126, divided by 357368 and rounded down, plus
  // one. For the second row that is 10302114 + 1938002 + 60126 = 12300242, which holds 357368 34
  // times, so 35. The third and fourth rows sit on both sides of a boundary: a = 1324 scales to
  // exactly 1364, so the sums are 357367 and 357368, giving 1 and 2.
  const Case cases[] = {
      {0, 0, 1},
      {10000000, 1938002, 35},
      {1324, 357368 - 60126 - 1364 - 1, 1},
      {1324, 357368 - 60126 - 1364, 2},
      {0, 10 * 357368, 11},
  };
  for (const Case& c : cases) EXPECT_EQ(QvSeqStageFrames(c.a, c.b), c.frames) << c.a << " " << c.b;
  {
    QvTestEnv bias("QV_COSTBIAS", "snd:4,stage:-20");
    QvAudioTimelineTestReset();
    // Unbiased this is 11 frames; 11 - 20 would be negative, so the result stops at 1. The snd
    // entry ahead of it in the string must not disturb the stage entry.
    EXPECT_EQ(QvSeqStageFrames(0, 10 * 357368), 1);
    QvAudioTimelineTestReset();
  }
  {
    QvTestEnv bias("QV_COSTBIAS", "stage:3");
    QvAudioTimelineTestReset();
    // The bias is added after the formula: 1 + 3.
    EXPECT_EQ(QvSeqStageFrames(0, 0), 4);
  }
  QvAudioTimelineTestReset();
}

// ---- The work-RAM reset ----

struct Free {
  // The images come from malloc and calloc, so they must go back through free; the default deleter
  // of unique_ptr would use delete.
  void operator()(void* p) const { free(p); }
};

// What must survive a reset under the given flags. Bit $80 keeps both the data and the song byte,
// bit $20 the song byte alone, which is why $81 expects songKept although $20 is clear.
struct ResetCase {
  int32_t flags;
  bool dataKept, songKept;
};

TEST(SeqWramReset, ClearsWhatTheFlagsLeaveToTheSequence) {
  const ResetCase cases[] = {{0x01, false, false}, {0x21, false, true}, {0x81, true, true}};
  for (const ResetCase& c : cases) {
    std::unique_ptr<QvWram, Free> w(static_cast<QvWram*>(malloc(sizeof(QvWram))));
    // A fill that is neither 0 nor one of the values the reset writes, so a cleared byte, a
    // written byte and an untouched byte can be told apart.
    memset(w->bytes, 0xAA, sizeof w->bytes);
    QvSeqWramReset(w.get(), c.flags);
    const QvWram* m = w.get();
    EXPECT_EQ(QvWramRead8(m, 0x7E038E), 4) << c.flags;
    EXPECT_EQ(QvWramRead8(m, 0x7E038F), 4);
    for (uint32_t a = 0x7E0390; a <= 0x7E0396; a++) EXPECT_EQ(QvWramRead8(m, a), 0) << std::hex << a;
    EXPECT_EQ(QvWramRead8(m, 0x7E0388), 0);
    EXPECT_EQ(QvWramRead8(m, 0x7E0366), 0);
    EXPECT_EQ(QvWramRead8(m, 0x7E0384), 0xAA);  // the flags are the open's
    EXPECT_EQ(QvWramRead8(m, 0x7E0010), 0);
    EXPECT_EQ(QvWramRead8(m, 0x7E0920), 0);
    // The cleared range ends at $1DFF; the sound mailbox starts at the next byte and must keep its
    // contents.
    EXPECT_EQ(QvWramRead8(m, 0x7E1DFF), 0);
    EXPECT_EQ(QvWramRead8(m, 0x7E1E00), 0xAA);
    EXPECT_EQ(QvWramRead8(m, 0x7E0900), c.dataKept ? 0xAA : 0) << c.flags;
    // This area is filled with $E0, not 0, when the data is not kept, so it needs its own
    // expectation beside $0900.
    EXPECT_EQ(QvWramRead8(m, 0x7E0700), c.dataKept ? 0xAA : 0xE0) << c.flags;
    // The word is written in both cases: $0900 after a full clear, 0 when the data stays. The old
    // $AAAA never survives.
    EXPECT_EQ(QvWramRead16(m, 0x7E0013), c.dataKept ? 0 : 0x0900) << c.flags;
    EXPECT_EQ(QvWramRead8(m, 0x7E038A), c.songKept ? 0xAA : 0) << c.flags;
  }
  // A null image has to be accepted; the check is simply that the call returns.
  QvSeqWramReset(nullptr, 0);
}

// ---- The sound settle ----

TEST(SeqSoundSettle, RunsOnlyUnderFrameTimingWithTheSongLeftToSettle) {
  // A non-null address with no host behind it. The answer has to come from the pointer being set,
  // because reading through it would crash.
  QvAudioHost* host = reinterpret_cast<QvAudioHost*>(uintptr_t(0x1000));
  struct Case {
    const char* name;
    int host, timing, instant, sync;
    int32_t flags;
    int due;
  };
  // The first row meets the conditions and is due; each later row changes just one thing from it,
  // so a failure names the condition that was lost. $24 and $84 are the first row's $04 with one
  // more bit.
  const Case cases[] = {
      {"timed", 1, 1, 0, 0, 0x04, 1},   {"no timing rule", 1, 0, 0, 0, 0x04, 0},
      {"no host", 0, 1, 0, 0, 0x04, 0}, {"flag $20", 1, 1, 0, 0, 0x24, 0},
      {"flag $80", 1, 1, 0, 0, 0x84, 0}, {"instant uploads", 1, 1, 1, 0, 0x04, 0},
      {"free sync", 1, 1, 0, 1, 0x04, 0},
  };
  QvHostInteractiveSet(1);
  for (const Case& c : cases) {
    QvOptionsGet()->instant_sound_uploads = c.instant;
    QvOptionsGet()->sync = c.sync;
    EXPECT_EQ(QvSeqSoundSettleDue(c.host ? host : nullptr, c.flags, c.timing), c.due) << c.name;
  }
  // Options and the interactive flag are global, so they are put back for the tests that follow.
  QvOptionsDefaults(QvOptionsGet());
  QvHostInteractiveSet(0);
}

// ---- The stage picture ----

TEST(SeqPicOpen, TakesTheFieldsVideoMemoryIntoAFreshPictureState) {
  QvVramImageTestReset();
  QvSeqGlueTestReset();
  QvVramImage* v = QvVramImageGet();
  // Multiplying by an odd number and cutting to 16 bits gives 32768 different words, so a copy
  // that is shifted or repeats a block fails the comparison.
  for (uint32_t k = 0; k < 32768; k++) v->words[k] = uint16_t(k * 3 + 1);
  QvPicState* pic = QvSeqPicStateGet();
  // Leftovers from an earlier picture; the checks after the open would pass by accident if these
  // fields were already 0.
  pic->regs[0x01] = 0x55;
  pic->hdmaEnable = 0x12;
  EXPECT_EQ(QvSeqPicSourceGet(), nullptr);
  QvSeqPicOpen();
  EXPECT_EQ(QvSeqPicSourceGet(), pic);
  EXPECT_EQ(memcmp(pic->vram, v->words, sizeof pic->vram), 0);
  EXPECT_EQ(pic->regs[0x00], 0x80);
  EXPECT_EQ(pic->regs[0x01], 0);
  EXPECT_EQ(pic->mosaicStart, 1);
  EXPECT_EQ(pic->hdmaEnable, 0);  // the whole state is cleared
  QvVramImageTestReset();
}

TEST(SeqPicPresets, TakeTheFieldsTilemapAddressesAndFixedColour) {
  QvSeqGlueTestReset();
  std::unique_ptr<QvWram, Free> w(static_cast<QvWram*>(calloc(1, sizeof(QvWram))));
  const uint8_t maps[4] = {0x60, 0x68, 0x70, 0x78};
  for (uint32_t k = 0; k < 4; k++) QvWramWrite8(w.get(), 0x7F14F0 + k, maps[k]);
  // The low five bits hold the level, $5A and $1F = 26, and bit $40 directs it to green, so
  // fixed[1] alone ends up set.
  QvWramWrite8(w.get(), 0x7E0121, 0x5A);  // green 26
  QvPicState* pic = QvSeqPicStateGet();
  QvPicReset(pic);
  // Stale red and a stale register 1, so that the zeros expected below prove a write.
  pic->fixed[0] = 9;
  pic->regs[0x01] = 0x63;
  QvSeqPicPresets(w.get());
  EXPECT_EQ(pic->regs[0x05], 0x09);
  EXPECT_EQ(pic->regs[0x0B], 0x11);
  EXPECT_EQ(pic->regs[0x0C], 0x05);
  EXPECT_EQ(pic->regs[0x01], 0x00);
  EXPECT_EQ(pic->regs[0x33], 0x00);
  for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(pic->regs[0x07 + k], maps[k]) << k;
  EXPECT_EQ(pic->fixed[0], 0);  // $E0 clears all three first
  EXPECT_EQ(pic->fixed[1], 26);
  EXPECT_EQ(pic->fixed[2], 0);
}

TEST(SeqPicOpen, UnderItsTraceDumpsAndCountsTheFieldsVideoMemory) {
  QvVramImageTestReset();
  QvSeqGlueTestReset();
  QvTestDir dir;
  const std::string path = dir.File("vram.bin");
  QvTestEnv trace("QV_STAGEPIC_TRACE", "1");
  QvTestEnv dump("QV_STAGEPIC_VRAMDUMP", path.c_str());
  QvVramImage* v = QvVramImageGet();
  // Three nonzero words: two at addresses the trace line prints and one at the very end that shows
  // up in the count only. The third printed address, $6800, stays 0.
  v->words[0x1000] = 0x1234;
  v->words[0x6140] = 0x00AB;
  v->words[0x7FFF] = 0xFFFF;
  testing::internal::CaptureStderr();
  QvSeqPicOpen();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("stagepic: open, the field VRAM has 3 nonzero words (1000: 1234 6140: 00AB 6800: 0000)\n"),
            std::string::npos)
      << err;
  const std::vector<uint8_t> bytes = QvTestReadFile(path);
  // Asserted, not just expected, because the indexing below would run past a shorter file.
  ASSERT_EQ(bytes.size(), 65536u);
  // Words go out low byte first, so word $1000 lies at bytes $2000 and $2001, and the last word
  // ends the file at $FFFF.
  EXPECT_EQ(bytes[0x2000], 0x34);
  EXPECT_EQ(bytes[0x2001], 0x12);
  EXPECT_EQ(bytes[0xFFFF], 0xFF);
  QvSeqGlueTestReset();
  QvVramImageTestReset();
}

// ---- Side columns ----

int32_t Width(void* user, int32_t* width, int32_t* lines) {
  *width = *static_cast<int32_t*>(user);
  *lines = 224;
  return 1;
}
int32_t Margin7(QvPicState*, int32_t, int32_t*, int32_t, int32_t) { return -1; }
int32_t MarginImage(QvPicState*, int32_t, int32_t*, int32_t, int32_t) { return -1; }
int32_t MarginOther(QvPicState*, int32_t, int32_t*, int32_t, int32_t) { return -1; }
// One number records both setup hooks: Setup7 adds 1 and SelectImage adds 10, so 1, 10 and 0 tell
// which of them ran.
int g_setups;
void Setup7(int32_t, int32_t) { g_setups++; }
void SelectImage(int32_t) { g_setups += 10; }

class SeqSideColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    QvSeqGlueTestReset();
    QvOptionsTestReset();
    QvOptionsDefaults(QvOptionsGet());
    QvHostDisplayFillSet(Width, &width);
    QvSeqMarginHooks m{Margin7, MarginImage, Setup7, SelectImage};
    QvSeqMarginHooksSet(&m);
    g_setups = 0;
  }
  void TearDown() override {
    // The width callback holds the address of a fixture member, so it must be unplugged before the
    // fixture is destroyed.
    QvHostDisplayFillSet(nullptr, nullptr);
    QvOptionsTestReset();
    QvSeqGlueTestReset();
  }
  // Read through the callback's user pointer: assigning it in a test changes the size the next
  // QvSeqSideColumns call sees.
  int32_t width = 256;
};

TEST_F(SeqSideColumns, APlainPictureGetsNone) {
  for (int32_t wd : {256, 200}) {
    width = wd;
    QvSeqSideColumns(3, 16, nullptr);
    const QvPicSideColumns& s = QvSeqPicStateGet()->side;
    EXPECT_EQ(s.perSide, 0) << wd;
    EXPECT_EQ(s.buffer, nullptr) << wd;
    EXPECT_EQ(QvSeqWideWidth(), 0) << wd;
  }
}

TEST_F(SeqSideColumns, AWidePictureGetsHalfTheExtraOnEachSide) {
  width = 398;
  QvSeqSideColumns(3, 16, nullptr);
  const QvPicSideColumns& s = QvSeqPicStateGet()->side;
  // (398 - 256) / 2 = 71.
  EXPECT_EQ(s.perSide, 71);
  EXPECT_NE(s.buffer, nullptr);
  EXPECT_EQ(s.marginMode, 3);
  EXPECT_EQ(s.marginValue, 16);
  EXPECT_EQ(QvSeqWideWidth(), 398);
  QvSeqSideColumnsOff();
  EXPECT_EQ(s.perSide, 0);
  EXPECT_EQ(s.buffer, nullptr);
  EXPECT_EQ(s.marginMode, 0);
  EXPECT_EQ(QvSeqWideWidth(), 398);  // the presenter keeps the announced width
}

TEST_F(SeqSideColumns, MarginCallbacksNeedAnInteractiveRunAndTheirOptions) {
  width = 544;
  struct Case {
    const char* name;
    int interactive, steam, scene;
    QvPicMarginFn fn;
    bool kept;
    int setups;
    uint8_t mode;
  };
  // A refused callback leaves margin null, runs no setup and keeps the mode passed in, 1. An
  // accepted mode 7 callback sets the mode to 0, while the image callback keeps it. Either of the
  // two options is enough for mode 7; the image margin needs neither.
  const Case cases[] = {
      {"headless", 0, 1, 1, Margin7, false, 0, 1},
      {"mode 7 without its options", 1, 0, 0, Margin7, false, 0, 1},
      {"mode 7 with steam margins", 1, 1, 0, Margin7, true, 1, 0},
      {"mode 7 with scene adjustments", 1, 0, 1, Margin7, true, 1, 0},
      {"the image margin", 1, 0, 0, MarginImage, true, 10, 1},
      {"another callback", 1, 1, 1, MarginOther, false, 0, 1},
  };
  // The state is not reset between rows, so each call must replace what the last one left: the
  // final row has to drop the image margin kept by the row before it.
  for (const Case& c : cases) {
    g_setups = 0;
    QvHostInteractiveSet(c.interactive);
    QvOptionsGet()->steam_margins = c.steam;
    QvOptionsGet()->scene_adjustments = c.scene;
    QvSeqSideColumns(1, 0, c.fn);
    const QvPicSideColumns& s = QvSeqPicStateGet()->side;
    EXPECT_EQ(s.perSide, 144) << c.name;
    EXPECT_EQ(s.margin, c.kept ? c.fn : nullptr) << c.name;
    EXPECT_EQ(g_setups, c.setups) << c.name;
    EXPECT_EQ(s.marginMode, c.mode) << c.name;
  }
  QvHostInteractiveSet(0);
}

// ---- The title machine's frame counter and sound hooks ----

TEST(SeqTitleHooks, WriteTheMailboxAndCountThePostsWithoutAnAudioHost) {
  QvSeqGlueTestReset();
  QvWram* w = QvWramGet();
  memset(w->bytes + 0x1E00, 0, 4);
  QvTitleHookMailbox(nullptr, 0, 0x10);
  QvTitleHookMailbox(nullptr, 3, 0x7F);
  QvTitleHookMailbox(nullptr, 4, 0x55);  // outside the mailbox: nothing
  QvTitleHookMailbox(nullptr, -1, 0x55);
  EXPECT_EQ(QvWramRead8(w, 0x7E1E00), 0x10);
  EXPECT_EQ(QvWramRead8(w, 0x7E1E03), 0x7F);
  EXPECT_EQ(QvWramRead8(w, 0x7E1E04), 0);
  QvTestEnv trace("QV_MAILTRACE", "1");
  testing::internal::CaptureStdout();
  // Without an audio host nothing consumes the command, so $1E00 still reads $10 at the second
  // post and the two traces are identical.
  QvTitleHookPost(nullptr);
  QvTitleHookPost(nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(qvTitlePostCount, 2);
  EXPECT_EQ(qvTitleSoundCycles, 0);
  EXPECT_EQ(qvTitlePostVblanks, 0);
  const std::string one =
      "mailtrace   TITLE staged $1E00=10 00 00 7F\n"
      "mailtrace   TITLE posted -> $1E00=10 (00 = the driver consumed it) priced 0 cycles, 0 NMI(s)\n";
  EXPECT_EQ(out, one + one);
  qvTitleWaitFrames = 7;
  QvTitleHookWait(nullptr);
  EXPECT_EQ(qvTitleWaitFrames, 0);
  QvSeqGlueTestReset();
}

TEST(SeqFrameTick, RaisesTheEnginesFrameCounterOfTheProgramWideImage) {
  QvWram* w = QvWramGet();
  // Starting at $FFFF checks that the counter is a full word that wraps to 0 and goes on from
  // there.
  QvWramWrite16(w, 0x7E0008, 0xFFFF);
  QvSeqFrameTick();
  EXPECT_EQ(QvWramRead16(w, 0x7E0008), 0);
  QvSeqFrameTick();
  EXPECT_EQ(QvWramRead16(w, 0x7E0008), 1);
}

}  // namespace

TEST(SeqMarginHooks, TheRenderersFillsStandUntilATestPlugsInOthersAndComeBackOnANullRecord) {
  QvSeqGlueTestReset();
  EXPECT_EQ(QvSeqMarginHooksGet()->mode7, &QvWideMode7MarginPixel);
  EXPECT_EQ(QvSeqMarginHooksGet()->image, &QvWideImageMarginPixel);
  EXPECT_EQ(QvSeqMarginHooksGet()->mode7Setup, &QvWideMode7Setup);
  EXPECT_NE(QvSeqMarginHooksGet()->imageSelect, nullptr);
  QvSeqMarginHooks m{Margin7, MarginImage, Setup7, SelectImage};
  QvSeqMarginHooksSet(&m);
  EXPECT_EQ(QvSeqMarginHooksGet()->mode7, &Margin7);
  // A null record brings the renderer's own fills back; it does not leave the hooks empty.
  QvSeqMarginHooksSet(nullptr);
  EXPECT_EQ(QvSeqMarginHooksGet()->mode7, &QvWideMode7MarginPixel);
  QvSeqGlueTestReset();
}
