/*
 * Ends a field frame: it chooses the picture, lets a gate warp or a sequence draw over it, runs
 * the shot tools, builds the canvas and presents it. QvRunFieldFinish calls the steps in a fixed
 * order, and they pass their results on through the sequence words and the finish state kept here.
 * A hook that is set takes the place of the engine's own routine for its step. Endings are handled
 * after the present, so the last picture is still shown before the reboot is requested.
 */
#include "run/field_finish.h"

#include <cstdio>
#include <cstring>

#include "field/exit_commit.h"
#include "field/field_state.h"
#include "field/gate_warp.h"
#include "field/host_requests.h"
#include "field/wram.h"
#include "battle_draw/battle_compose.h"
#include "host/frame_sink.h"
#include "render/field_picture.h"
#include "render/motion_record.h"
#include "render/vram_image.h"
#include "render/wide_compose.h"
#include "run/debug_shots.h"
#include "run/debug_switches.h"
#include "run/field_picture_run.h"
#include "run/frame_loop.h"
#include "run/not_ported.h"
#include "run/reboot.h"
#include "run/run_main.h"
#include "run/run_record.h"
#include "run/run_flags.h"
#include "run/sequence_dispatch.h"
#include "sequence/seq_engine.h"
#include "sequence/seq_frame.h"
#include "sequence/seq_glue.h"
#include "sequence/seq_host.h"
#include "sequence/title_scene.h"

static QvFieldFinishHooks g_hooks{};
// frames is 0 while no sequence runs; TitleEnd and StageEnd set it back to 0.
static QvRunSequence g_seq;
static QvRunFinishState g_state;

enum FinishStandIn {
  kSiWarpStep,
  kSiWarpWram,
  kSiPicVram,
  kSiCount
};
static uint8_t g_said[kSiCount];

static void NotPorted(FinishStandIn step, const char* what) { QvRunNotPorted(&g_said[step], what); }

void QvFieldFinishHooksSet(const QvFieldFinishHooks* hooks) {
  g_hooks = hooks ? *hooks : QvFieldFinishHooks{};
  memset(g_said, 0, sizeof g_said);
}

void QvRunDebugShots(const uint8_t* frame, int32_t width, int32_t height, uint32_t frameNumber, int32_t location,
                     const char* tag, const QvWram* memory) {
  // A set hook replaces the built-in tools completely, and then nothing here ends the run.
  if (g_hooks.debugShots && frame) {
    g_hooks.debugShots(g_hooks.user, frame, width, height, frameNumber, location, tag, memory);
  } else if (!g_hooks.debugShots && frame &&
             QvDebugShots(frame, width, height, int32_t(frameNumber), location, tag, memory)) {
    QvFrameLoopEndAfterFrame(QvRunGet(), 0);
  }
}

QvRunSequence* QvRunSequenceGet() { return &g_seq; }
QvRunFinishState* QvRunFinishStateGet() { return &g_state; }

void QvRunFieldFinishTestReset() {
  QvFieldFinishHooksSet(nullptr);
  g_seq = QvRunSequence{};
  memset(&g_state, 0, sizeof g_state);
}

void QvFieldFinishPictureFrom(const QvFieldPicture* p, QvFieldFinishPicture* out) {
  if (!out) return;
  *out = QvFieldFinishPicture{};
  if (!p) return;
  out->frame = p->gameFrame;
  out->width = p->width;
  out->wideCanvas = p->wideCanvas;
  out->margin = p->margin;
  out->centre = p->centre;
  out->brightness = p->brightness;
  out->blankBottom = p->blankBottom;
  out->motion = p->motion;
  out->motionSource = p->previous;
  out->motionValid = p->motionValid;
  // The composed output counts as finished only when it is wide, separate from the game frame and
  // exactly as wide as the picture. With any other output width, Canvas builds the picture from
  // the wide canvas instead.
  if (p->out && p->out != p->gameFrame && p->width > 256 && p->outWidth == p->width) out->finished = p->out;
}

static QvWram* RunImage(const QvRun* run) { return run->field && run->field->wram ? run->field->wram : QvWramGet(); }

// The field picture composed in this frame (or the slot's); without one, the
// run's 256 frame at full brightness.
static void ThePicture(QvRun* run, QvFieldFinishPicture* pic) {
  *pic = QvFieldFinishPicture{};
  // When the picture hook is set, the composed field picture is not tried; a hook that declines
  // leads straight to the run's own frame.
  if (g_hooks.picture) {
    if (g_hooks.picture(g_hooks.user, run, pic) && pic->frame) return;
  } else if (const QvFieldPicture* composed = QvRunFieldPictureGet(); composed && composed->out) {
    QvFieldFinishPictureFrom(composed, pic);
    if (pic->frame) return;
  }
  *pic = QvFieldFinishPicture{};
  // The record was emptied again just above, since a hook that declined may have filled part of
  // it.
  pic->frame = run->frameRgb;
  pic->width = 256;
  pic->brightness = 15;
}

// The picture state's video memory replaces the renderer's image; held: the
// picture state the ending program ran on, when the run holds it.
static void VramFromPicState(const uint8_t* held) {
  const uint8_t* vram = nullptr;
  if (g_hooks.picStateVram) vram = g_hooks.picStateVram(g_hooks.user);
  else if (held) vram = held;
  else NotPorted(kSiPicVram, "the picture state's video memory (the image keeps its own)");
  // Copies the whole image, so the source has to hold sizeof(QvVramImage) bytes; a null result
  // leaves the image as it is.
  if (vram) memcpy(QvVramImageGet()->words, vram, sizeof(QvVramImage));
}

static void MapMarksReload() {
  QvRenderMapMarksClear();
  // Raised here for both stage and warp ends; no step of this frame lowers it.
  g_state.pictureReload = 1;
  QvRenderMapLoadMarksReset();
}

static void SaveStartFlags(QvRun* run) {
  if (g_hooks.saveStartFlags) g_hooks.saveStartFlags(g_hooks.user, run);
  else QvRunSeqSaveStartFlags(nullptr, run);
}

// Steps 1 and 2: 1 when a warp program runs (its picture is the frame).
static int WarpPicture(QvRun* run, uint8_t* frame) {
  if (!run->gate.host) return 0;
  // A finished program is not stepped again. WarpEnd clears the mark later in the same frame,
  // ready for the next warp.
  if (!g_state.warpDone) {
    if (g_hooks.gateWarpStep) {
      g_state.warpDone = g_hooks.gateWarpStep(g_hooks.user, run, g_state.warpPicture) ? 1 : 0;
    } else {
      NotPorted(kSiWarpStep, "the gate warp's native program (it ends at once)");
      // The warp still counts one frame and passes through WarpEnd, so its reboot follows as
      // usual.
      g_state.warpDone = 1;
    }
    g_state.warpFrames++;
  }
  // Copies a fixed size, so frame has to be the 256-pixel picture and not a wide canvas.
  if (frame) memcpy(frame, g_state.warpPicture, kQvFinishFrameBytes);
  return 1;
}

// The title machine's words the end reads: its done byte and, for the
// credit pages, its frame count at the end (the title screen's count is the
// dispatch's); the start and length of the title screen's fade-out ($34C2);
// its sound. The done mark stays until the end has been taken.
static void TitleWords() {
  // The title's frame count at which the fade was first seen, kept between frames; -1 while there
  // is none.
  static int32_t fadeFrom = -1;
  const QvTitleScene* t = QvTitleSceneGet();
  if (t->end) {
    g_seq.titleDone = 1;
    if (g_seq.entry != 2) g_seq.titleFrames = t->frameCount;
  }
  // A count of 0 means the scene is at its start, so a fade remembered from an earlier showing is
  // dropped.
  if (t->frameCount <= 0) fadeFrom = -1;
  int fading = t->end;
  // The fade has begun when any task slot holds $34C2, or at the latest when the scene has ended.
  for (uint16_t task : t->task) fading |= task == 0x34C2;
  if (fading && fadeFrom < 0) {
    fadeFrom = t->frameCount;
    g_seq.fadeStart = t->brightness;
  }
  // A fade first seen at count 300 has lasted 32 frames at count 332.
  g_seq.fadeFrames = fadeFrom < 0 ? 0 : t->frameCount - fadeFrom;
  g_seq.titlePosts = qvTitlePostCount;
  g_seq.titleWaitFrames = qvTitleWaitFrames;
}

// QvSeqFrame over the run's sequence words and the dispatch's black frames.
static void SeqFrame(QvRun* run, uint8_t* frame) {
  QvRunSeqDispatch* d = QvRunSeqDispatchGet();
  // Built afresh for each frame, so whatever QvSeqFrame changes has to be copied back below: the
  // black frames and the end result.
  QvSeqFrameRun r{};
  r.flags = g_seq.entry;
  r.active = g_seq.frames;
  r.race = g_seq.race;
  r.kind = g_seq.kind;
  // A race takes precedence over a kind, and the result is written back by the same rule; the two
  // tests have to agree.
  r.endResult = g_seq.race ? g_seq.raceEnd : g_seq.kindEnd;
  r.blackFrames = d->blackFrames;
  r.pad = QvFrameLoopGet()->pad;
  r.frame = uint32_t(run->frame);
  r.audioHost = static_cast<QvAudioHost*>(run->audioHost);
  r.frameTiming = QvRunFrameTiming();
  r.headless = !run->windowShown;
  QvSeqFrame(&r, frame);
  d->blackFrames = r.blackFrames;
  if (g_seq.race) g_seq.raceEnd = r.endResult;
  else g_seq.kindEnd = r.endResult;
  // Without a race or a kind the title machine is what ran, so only then are its words taken.
  if (!g_seq.race && !g_seq.kind) TitleWords();
  // Taken after the frame was drawn and before Canvas, which uses both in this same frame.
  g_seq.wideWidth = QvSeqWideWidth();
  g_seq.wideLines = QvSeqSideBuffer();
  if (r.stopRun) QvFrameLoopEndAfterFrame(run, 0);
}

static int SequencePicture(QvRun* run, uint8_t* frame) {
  // A negative entry or a zero frame count means that no sequence draws, and the field picture
  // stays.
  if (g_seq.entry < 0 || g_seq.frames == 0) return 0;
  if (g_hooks.seqFrame) g_hooks.seqFrame(g_hooks.user, run, frame);
  else SeqFrame(run, frame);
  return 1;
}

// May return null: the shots then read the run's own image, and WarpEnd copies nothing.
static QvWram* WarpWram(QvRun* run) {
  if (g_hooks.gateWarpWram) return g_hooks.gateWarpWram(g_hooks.user, run);
  if (QvWram* copy = QvFieldGateWarpCopy()) return copy;
  NotPorted(kSiWarpWram, "the gate warp's work-RAM copy (the work-RAM image stands in)");
  return nullptr;
}

// Step 5, the wide cut-scene: the stage's wide line with the frame centred.
static int32_t WideStage(const uint8_t* frame, uint8_t* out) {
  const int32_t s = g_seq.wideWidth;
  // For a 400-pixel line the frame starts at column 72 and covers columns 72 to 327. Canvas has
  // already checked that the line is wider than 256 and fits the buffer.
  const int32_t at = (s - 256) / 2;
  for (int32_t y = 0; y < kQvFinishLines; y++) {
    uint8_t* row = out + 3 * size_t(y) * size_t(s);
    memcpy(row, g_seq.wideLines + 3 * size_t(y) * size_t(s), 3 * size_t(s));
    memcpy(row + 3 * at, frame + 3 * size_t(y) * 256, 3 * 256);
  }
  return s;
}

// Step 5: the canvas that is presented; its width, *out the pixels.
static int32_t Canvas(QvRun* run, QvFrameLoop* loop, const QvFieldFinishPicture* pic, int warp, int drawn,
                      const uint8_t** out) {
  *out = pic->frame;
  // Warps and sequences draw only 256 pixels, so even a wide field picture cannot be used with
  // them.
  if (pic->width <= 256 || warp || drawn) {
    // Zero for the title, which is therefore shown at 256.
    const int stage = g_seq.race || g_seq.kind;
    // A stage wider than the canvas is shown at 256.
    if (drawn && stage && g_seq.wideWidth > 256 && g_seq.wideWidth <= kQvFinishMaxWidth && g_seq.wideLines) {
      *out = g_state.canvas;
      return WideStage(pic->frame, g_state.canvas);
    }
    if (loop && loop->battle && !warp && !drawn) {
      int32_t b = 0;
      if (g_hooks.wideBattle) b = g_hooks.wideBattle(g_hooks.user, run, pic, g_state.canvas);
      else b = QvBattleWideFrame(g_state.canvas, pic->frame, run->brightness, pic->blankBottom);
      // A battle width of 256 or less, or one too large for the canvas, falls back to the plain
      // frame.
      if (b > 256 && b <= kQvFinishMaxWidth) {
        *out = g_state.canvas;
        return b;
      }
    }
    return 256;
  }
  if (pic->width > kQvFinishMaxWidth) return 256;
  // Already complete, so it is handed on without a copy.
  if (pic->finished) {
    *out = pic->finished;
    return pic->width;
  }
  // Without a wide canvas there is nothing to fill the sides with, so the 256-pixel frame is shown
  // alone.
  if (!pic->wideCanvas) return 256;
  QvRenderFrameFinish(g_state.canvas, pic->wideCanvas, pic->frame, pic->width, pic->margin, pic->centre,
                      pic->brightness, pic->blankBottom, pic->motion);
  *out = g_state.canvas;
  return pic->width;
}

// Step 8: the title, or a stage without native closers, has ended.
static void TitleEnd(QvRun* run, QvWram* w) {
  // The entry's low byte is passed on, so this has to run while the sequence words are still in
  // place.
  if (g_hooks.titleSongStop) g_hooks.titleSongStop(g_hooks.user, g_seq.entry & 0xFF);
  else QvTitleSongStop(QvTitleSceneGet(), g_seq.entry & 0xFF);
  QvFieldSceneRequestClear(run->field);
  if (g_seq.entry == 2) {
    printf("sequence: $7E:34C2 fade done ($038D %02X->00, %d frames) -> $7E:0000=1, reboot\n",
           unsigned(g_seq.fadeStart) & 0xFF, int(g_seq.fadeFrames));
    printf("title-sound: %d post(s), $2143 wait %d frame(s)\n", int(g_seq.titlePosts), int(g_seq.titleWaitFrames));
  } else {
    printf("sequence: entry %d done ($7E:34E3 -> $7E:0000=1) after %d frames -> reboot\n", int(g_seq.frames - 1),
           int(g_seq.titleFrames + 1));
  }
  // Bit $20 of the entry selects sound kind 1 over 2 for the coming load; WarpEnd uses 3.
  g_state.loadSoundKind = (g_seq.entry & 0x20) ? 1 : 2;
  // Cleared only after the lines above have printed it. If it stayed set, the next frame would end
  // the same sequence again.
  g_seq.frames = 0;
  g_seq.titleDone = 0;
  run->brightness = 0;
  SaveStartFlags(run);
  QvRunRebootRequest(run, w, 1, 0);
}

// Used for the log line only; kinds without a name of their own are reported as "ending".
static const char* StageName(int32_t race, int32_t kind) {
  if (race) return "race";
  switch (kind) {
    case 2: return "panorama";
    case 3: return "fall";
    case 5: return "Vanta's dive";
    default: return "ending";
  }
}

// Step 9: a native stage has ended (C3:0000's stages).
static void StageEnd(QvRun* run, QvWram* w) {
  const int32_t race = g_seq.race, kind = g_seq.kind;
  if (g_hooks.stageClose) {
    g_hooks.stageClose(g_hooks.user, run, w, race, kind);
  } else {
    // Every stage closes through the engine's close.
    QvSeqHost host;
    QvSeqStageClose(w, QvSeqHostInit(&host, w));
  }
  // An end value of 2 is reported as a soft reset, any other as the normal end; both reboot alike.
  const int32_t end = race ? g_seq.raceEnd : g_seq.kindEnd;
  QvFieldSceneRequestClear(run->field);
  const uint8_t entry = QvWramRead8(w, 0x7E0384);
  // Kind 1 takes over the picture state's video memory only if the hook accepts the entry; without
  // that hook the image keeps its own.
  const int ending = kind == 1 && g_hooks.endingPicHandles && g_hooks.endingPicHandles(g_hooks.user, entry);
  if (race || (kind >= 2 && kind <= 6) || ending) {
    VramFromPicState(reinterpret_cast<const uint8_t*>(QvSeqPicStateGet()->vram));
    QvRenderTileMark(0x1000, 4096, 1);
  }
  MapMarksReload();
  // Both the first and the last frame count: a stage from frame 100 to frame 159 ran 60 frames.
  printf("sequence: entry %d (native) ended after %d frames from C3:0000\n", int(entry & 0x1F),
         int(int32_t(run->frame - g_seq.startFrame) + 1));
  printf("sequence: the %s ended (%s) -> reboot into loc %03X\n", StageName(race, kind),
         end == 2 ? "soft reset" : "$7E:0000=1", unsigned(QvWramRead16(w, 0x7E0100)));
  // With all stage words at zero, neither the drawing step nor the end test picks this stage up
  // again.
  g_seq.frames = 0;
  g_seq.race = g_seq.raceEnd = g_seq.kind = g_seq.kindEnd = 0;
  run->brightness = 0;
  SaveStartFlags(run);
  QvRunRebootRequest(run, w, 1, 0);
}

// Step 10: the gate warp's program has ended: its work RAM becomes the game's.
static void WarpEnd(QvRun* run, QvWram* w, QvWram* copy) {
  // copy is null when no warp memory was found. The second test avoids a memcpy of the image onto
  // itself, which is undefined.
  if (copy && copy != w) memcpy(w->bytes, copy->bytes, sizeof w->bytes);
  VramFromPicState(QvFieldGateWarpPicture());
  MapMarksReload();
  QvRenderTileMark(0x1000, 4096, 1);
  printf("gatewarp: op-0xFF %02X ran %d frames -> JML C0:0000\n", unsigned(run->gate.scene) & 0xFF,
         int(g_state.warpFrames));
  // A null host is what marks the warp as gone; left set, the next frame would run it again.
  run->gate.host = nullptr;
  g_state.warpDone = 0;
  g_state.warpFrames = 0;
  const QvFieldExitHooks* h = QvFieldExitHooksGet();
  if (h->opFFSpecialClear) h->opFFSpecialClear(h->user, run);
  else QvFieldOpFFSpecialClear(run->field);
  run->gate.phase = QvRunGatePhase{0, 0};
  run->brightness = 0;
  g_state.loadSoundKind = 3;
  SaveStartFlags(run);
  QvRunRebootRequest(run, w, 1, 0);
}

// loop may be null, which only rules out the wide battle picture; run is required.
void QvRunFieldFinish(QvRun* run, QvFrameLoop* loop) {
  if (!run) return;
  QvWram* w = RunImage(run);
  QvFieldFinishPicture pic;
  ThePicture(run, &pic);

  // 1-2. A warp program or a drawn sequence replaces the picture.
  const int warp = WarpPicture(run, pic.frame);
  const int drawn = !warp && pic.frame && SequencePicture(run, pic.frame);
  // Fetched once and used twice: the shots read it as the frame's memory, and WarpEnd copies it
  // into the game's.
  QvWram* copy = warp ? WarpWram(run) : nullptr;
  // The frame of this frame is the run's current frame (the summary's).
  if (run->frameRgb && pic.frame && pic.frame != run->frameRgb) memcpy(run->frameRgb, pic.frame, kQvFinishFrameBytes);

  // 3. Shots.
  if (g_hooks.debugShots && pic.frame) {
    // The location comes from the run's own image even during a warp, while the memory handed over
    // is the warp's copy.
    g_hooks.debugShots(g_hooks.user, pic.frame, 256, kQvFinishLines, run->frame, int32_t(QvWramRead16(w, 0x7E0100)),
                       "field", copy ? copy : w);
  } else if (!g_hooks.debugShots && pic.frame &&
             QvDebugShots(pic.frame, 256, kQvFinishLines, int32_t(run->frame), int32_t(QvWramRead16(w, 0x7E0100)),
                          "field", copy ? copy : w)) {
    // The run ends only after this frame, so the present and the endings below still take place.
    QvFrameLoopEndAfterFrame(run, 0);
  }

  // 4. Their pictures carry no motion of the field.
  if (warp || drawn) {
    // The local mark stops this frame's motion check and present flag; clearing the record's own
    // mark also stops later users of the record.
    pic.motionValid = 0;
    if (pic.motion) pic.motion->valid = 0;
  }

  // 5-7. The presented canvas, its motion check and the present.
  const uint8_t* out = nullptr;
  // Without a frame, out stays null: the width is recorded as 0 and nothing is presented.
  const int32_t width = pic.frame ? Canvas(run, loop, &pic, warp, drawn, &out) : 0;
  g_state.canvasWidth = out ? width : 0;
  // Finished pictures are left out; the check covers canvases built in this step and the plain
  // frame.
  if (out && out != pic.finished && pic.motionValid && pic.motion)
    QvMotionBrightnessCheck(pic.motion, pic.motionSource, out, pic.brightness);
  if (out) QvFrameSinkPresent(run->frameSink, out, width, pic.motionValid && pic.motion ? 1 : 0);

  // 8-10. Sequences and warps that ended in this frame reboot.
  if (g_seq.frames > 0 && !g_seq.race && g_seq.kind == 0 && g_seq.titleDone) {
    TitleEnd(run, w);
  } else if (g_seq.frames > 0 &&
             ((g_seq.race && g_seq.raceEnd) || (g_seq.kind != 0 && g_seq.kind != 4 && g_seq.kindEnd))) {
    StageEnd(run, w);
  }
  // Runs last because it clears the host and the warp counters that the steps above depend on.
  if (run->gate.host && g_state.warpDone) WarpEnd(run, w, copy);
}
