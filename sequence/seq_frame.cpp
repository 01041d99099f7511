/*
 * Every call starts from a black picture and takes one of three routes: flags 2 goes to the title
 * machine, an active race or stage kind goes to StageFrame, and an active run with neither goes to
 * the title machine once its black frames are spent. StageFrame sets the side columns, then either
 * counts a black frame or steps the stage, and renders the picture only after a step that returned
 * 0. The run record carries the countdown and the end result from frame to frame, so the caller
 * has to pass the same one each time. Entries of g_hooks stand in for the stage steps and the
 * title functions.
 */
#include "sequence/seq_frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "base/env_switch.h"
#include "base/hash.h"
#include "base/le.h"
#include "base/note.h"
#include "field/wram.h"
#include "sequence/pic_state.h"
#include "sequence/seq_glue.h"
#include "sequence/seq_host.h"
#include "sequence/title_render.h"
#include "sequence/title_scene.h"
#include "sequence/title_snapshot.h"

namespace {

// The title's frames: its swing ends after 1,990.
constexpr int32_t kTitleFrames = 1990;

QvEnvSwitch g_swStagePic{"QV_STAGEPIC_TRACE"};
QvEnvSwitch g_swBright{"QV_SEQBRITRACE"};
QvEnvSwitch g_swShot{"QV_INTROSHOT"};
QvEnvSwitch g_swShotAt{"QV_INTROSHOT_AT"};

// Indexes g_said: the race is 0, the stage kinds start at 1 and, with 7 kinds, the drawn line is 8
// and the array has 9 entries. A new stage kind moves the later values by itself.
enum Said { kSaidRace, kSaidStage, kSaidDrawn = kSaidStage + kQvSeqKindCount, kSaidCount };

QvSeqFrameHooks g_hooks{};
uint8_t g_said[kSaidCount];
uint8_t g_kept[kQvSeqFrameBytes];
int g_haveKept;
int32_t g_lastBright = -1;
int32_t g_lastCount = -1;

void NotPorted(Said at, const char* what) {
  if (g_said[at]) return;
  g_said[at] = 1;
  QvNote("[seq] NOT PORTED: %s\n", what);
}

// The race and the ending draw on a plain picture; the others beside art.
void SideColumns(const QvSeqFrameRun* r) {
  if (r->race) {
    QvSeqSideColumns(0, 0, nullptr);
    return;
  }
  switch (r->kind) {
    // The margin callbacks are fetched from the glue's own record because QvSeqSideColumns
    // recognises them by comparing pointers; a different function with the same effect would be
    // dropped.
    case kQvSeqKindEntry3: QvSeqSideColumns(1, 0, QvSeqMarginHooksGet()->mode7); break;
    case kQvSeqKindEntry6: QvSeqSideColumns(0, 0, QvSeqMarginHooksGet()->image); break;
    case kQvSeqKindEntry7: QvSeqSideColumns(17, 0, nullptr); break;
    case kQvSeqKindEnding: QvSeqSideColumns(3, 16, nullptr); break;
    default: QvSeqSideColumns(0, 0, nullptr); break;
  }
}

int Step(const QvSeqFrameRun* r, QvWram* w, QvSeqHost* host) {
  if (r->race) {
    if (g_hooks.raceStep) return g_hooks.raceStep(g_hooks.user, w, r->pad, host);
    NotPorted(kSaidRace, "the race stage's step (it ends at once)");
    return 1;
  }
  // A kind outside the enum falls back to 0, which keeps both the hook table and g_said in bounds.
  // All such kinds share one message slot, so only the first is reported, with its raw number.
  const int32_t kind = r->kind > 0 && r->kind < kQvSeqKindCount ? r->kind : 0;
  if (kind && g_hooks.stageStep[kind]) return g_hooks.stageStep[kind](g_hooks.user, w, r->pad, host);
  char what[64];
  snprintf(what, sizeof what, "the step of stage kind %d (it ends at once)", int(r->kind));
  NotPorted(Said(kSaidStage + kind), what);
  return 1;
}

// The picture's HDMA load, which the sound side's timeline charges.
void HdmaAnnounce(QvAudioHost* audio, const QvPicState* pic) {
  uint8_t modes[8], banks[8];
  uint16_t tables[8];
  for (int c = 0; c < 8; c++) {
    modes[c] = pic->hdma[c].control;
    tables[c] = pic->hdma[c].table;
    banks[c] = pic->hdma[c].tableBank;
  }
  QvAudioSetHdmaRegs(&audio->call, QvWramGet()->bytes, pic->hdmaEnable, modes, tables, banks);
}

// The countdown of the opening's black frames; 1 while one was counted.
int BlackFrame(QvSeqFrameRun* r, QvWram* w) {
  // With 2 black frames left, the first call leaves 1, the second leaves 0 and flushes the held
  // posts, and both return 1; the third returns 0 and the stage may step.
  if (r->blackFrames <= 0) return 0;
  if (--r->blackFrames == 0) QvSeqPostFlush(w);
  return 1;
}

long FrameSum(const uint8_t* frame) {
  long sum = 0;
  for (int32_t k = 0; k < kQvSeqFrameBytes; k++) sum += frame[k];
  return sum;
}

void StageFrame(QvSeqFrameRun* r, uint8_t* frame) {
  QvWram* w = QvWramGet();
  SideColumns(r);
  if (BlackFrame(r, w)) {
    // Other kinds leave the cleared frame black here, and so does entry 5 when no field frame was
    // kept.
    if (r->kind == kQvSeqKindEntry5 && g_haveKept) memcpy(frame, g_kept, kQvSeqFrameBytes);
  } else if (!r->endResult) {
    // An opening with no black frames never reaches the flush in BlackFrame, so held posts go out
    // here, before the step can post anything newer. With an empty queue this does nothing.
    QvSeqPostFlush(w);
    QvSeqHost host;
    QvSeqHostInit(&host, w);
    QvPicState* pic = QvSeqPicStateGet();
    const int drawsPic = r->race || r->kind != kQvSeqKindEnding ||
                         (g_hooks.endingPicHandles && g_hooks.endingPicHandles(g_hooks.user, r->flags));
    // A null picture tells the code below not to render: an ending whose flags the hook does not
    // claim gets no picture-unit output.
    host.pic = drawsPic ? pic : nullptr;
    const int timed = r->race && r->frameTiming && r->audioHost;
    if (timed) HdmaAnnounce(r->audioHost, pic);
    const int result = Step(r, w, &host);
    // Withdraws the HDMA set as soon as the step returns, so the announcement spans the step
    // alone.
    if (timed) QvAudioSetHdma(&r->audioHost->call, nullptr, 0, 0, 0, -1);
    if (result != 0) {
      // The kept result stops any further steps. This frame and the later ones stay black, though
      // they still count as drawn.
      r->endResult = result;
    } else if (host.pic) {
      QvPicRender(host.pic, w, frame);
      if (r->kind == kQvSeqKindEntry5 && g_hooks.entry5After) g_hooks.entry5After(g_hooks.user, frame);
    } else {
      QvSeqWideWidthClear();
    }
    if (!r->race && QvEnvOn(&g_swStagePic))
      fprintf(stderr, "stagepic: f%d end=%d st=%d INIDISP=%02X TM=%02X hdmaen=%02X sum=%ld cg1=%04X\n", int(r->frame),
              int(r->kind), result, unsigned(pic->regs[0x00]), unsigned(pic->regs[0x2C]), unsigned(pic->hdmaEnable),
              FrameSum(frame), unsigned(pic->cgram[1]));
  }
  // The side settings live in the program-wide picture state, so they are cleared after each stage
  // frame, even one that ended or was black.
  QvSeqSideColumnsOff();
}

// Prints only when the byte changes. The starting value of -1 matches no byte, so the first
// reading is printed too.
void BrightnessTrace(const QvSeqFrameRun* r) {
  if (!QvEnvOn(&g_swBright)) return;
  const int32_t b = QvWramRead8(QvWramGet(), 0x7E038D);
  if (b == g_lastBright) return;
  g_lastBright = b;
  printf("seqbri: f%d $038D=%02X\n", int(r->frame), unsigned(b));
}

// The captures of the title's swing: its hash at four frames of a headless
// run, and a raw picture of one frame (or of every frame).
void TitleCaptures(QvSeqFrameRun* r, const uint8_t* frame) {
  const int32_t count =
      g_hooks.titleFrameCount ? g_hooks.titleFrameCount(g_hooks.user) : QvTitleSceneGet()->frameCount;
  // The count can stand still between calls, so it is compared with the last one to print each
  // hash once per arrival at frame 0, 100, 400 or 1989.
  if (r->headless && count != g_lastCount &&
      (count == 0 || count == 100 || count == 400 || count == kTitleFrames - 1))
    printf("title-intro: swing frame %d drawn %dx%d fnv32=%08X\n", int(count), 256, 224,
           unsigned(QvFnv1a32(frame, kQvSeqFrameBytes)));
  g_lastCount = count;
  const char* path = QvEnvValue(&g_swShot);
  if (!path || !*path) return;
  const char* at = QvEnvValue(&g_swShotAt);
  // Without a frame number the file is rewritten on every call and ends up holding the latest
  // picture. It is 172,040 bytes: width and height as two little-endian words, then the RGB rows.
  if (at && count != atoi(at)) return;
  if (FILE* f = fopen(path, "wb")) {
    uint8_t size[8];
    QvPutLe32(size, 256);
    QvPutLe32(size + 4, 224);
    fwrite(size, 1, sizeof size, f);
    fwrite(frame, 1, kQvSeqFrameBytes, f);
    fclose(f);
  }
  printf("introshot: swing frame %d -> %s\n", int(count), path);
  if (at) r->stopRun = 1;
}

// The update runs before the render so the picture shows the new state, and the snapshot is taken
// from that same state. Each of the three falls back separately when its hook is null.
void TitleFrame(QvSeqFrameRun* r, uint8_t* frame, int captures) {
  QvSeqFrameTick();
  if (g_hooks.titleUpdate) g_hooks.titleUpdate(g_hooks.user);
  else QvTitleUpdate(QvTitleSceneGet());
  if (g_hooks.titleRender) g_hooks.titleRender(g_hooks.user, frame);
  else QvTitleRender(QvTitleSceneGet(), frame, 256, 224);
  if (g_hooks.titleSnapshotKeep) g_hooks.titleSnapshotKeep(g_hooks.user);
  else QvTitleSnapshotKeep(QvTitleSceneGet());
  BrightnessTrace(r);
  if (captures) TitleCaptures(r, frame);
}

}  // namespace

void QvSeqFrameHooksSet(const QvSeqFrameHooks* hooks) {
  g_hooks = hooks ? *hooks : QvSeqFrameHooks{};
  // New hooks may leave different slots empty, so each message may be printed once more.
  memset(g_said, 0, sizeof g_said);
}

void QvSeqFieldFrameKeep(const uint8_t* frame) {
  g_haveKept = frame != nullptr;
  if (frame) memcpy(g_kept, frame, kQvSeqFrameBytes);
}

int QvSeqFrame(QvSeqFrameRun* r, uint8_t* frame) {
  if (!r || !frame) return 0;
  memset(frame, 0, kQvSeqFrameBytes);
  int drawn = 0;
  if (r->flags == 2) {
    if (r->blackFrames > 0) r->blackFrames--;
    else TitleFrame(r, frame, 1);
    // Black frames count as drawn as well.
    drawn = 1;
  } else if (r->active > 0) {
    if (r->race || r->kind) StageFrame(r, frame);
    else if (!BlackFrame(r, QvWramGet())) TitleFrame(r, frame, 0);
    drawn = 1;
  }
  if (!drawn && !g_said[kSaidDrawn]) {
    g_said[kSaidDrawn] = 1;
    printf("sequence: %d drawn %dx%d fnv32=%08X\n", int(r->flags), 256, 224,
           unsigned(QvFnv1a32(frame, kQvSeqFrameBytes)));
  }
  return drawn;
}

void QvSeqFrameTestReset() {
  QvSeqFrameHooksSet(nullptr);
  g_haveKept = 0;
  g_lastBright = -1;
  g_lastCount = -1;
  for (QvEnvSwitch* sw : {&g_swStagePic, &g_swBright, &g_swShot, &g_swShotAt}) QvEnvForget(sw);
}
