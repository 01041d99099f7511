/*
 * Takes each game frame to the screen and, when the options and display allow, fills the time
 * until the next one with pictures redrawn between it and the previous frame. QvVideoFramePresent
 * drives it: diagnostics run first, then the decision whether to draw between, then one or more
 * rounds of submit and present, and the record flips come last. QvVideoFrameSubmit picks the
 * redraw that makes the picture, and QvVideoUpload pads it, remembers it and hands it to the
 * presenter. Records, statistics, buffers and remembered options are file statics without locking,
 * so the calls belong on one thread.
 */
#include "host/video_present.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"
#include "host/options.h"
#include "host/pacing.h"
#include "host/presenter.h"
#include "host/presenter_sdl.h"
#include "host/video_geometry.h"
#include "host/video_native_check.h"

namespace {

// Totals of QvVideoSeqBetweenCheck. The first four count frames; the lines counts split the rows
// of the moved frames three ways.
struct SeqCounts {
  long stageFrames, differ, moved, back, linesStill, linesMoved, linesPast;
};

}  // namespace

// Each stage has its own buffer because one stage reads what the stage before it wrote: a centred
// frame in g_wide is scaled into g_scaled and padded into g_padded.
static QvVideoScratch g_scaled, g_wide, g_padded, g_pic, g_seq_work, g_seq_prev;
// Width of the frame kept in g_seq_prev; 0 until one has been kept, which matches no real frame.
static int32_t g_seq_prev_width = 0;
static int32_t g_present = 0;
static QvVideoPresentStats g_stats{};
// Borrowed, not owned: it points at the caller's frame or into a scratch buffer, so it holds good
// only while that memory does.
static const uint8_t* g_uploaded = nullptr;
static int32_t g_uploaded_w = 0, g_uploaded_h = 0;

// The current and previous records trade places through the index and are not copied.
static QvPicBetweenRecord g_between[2];
static int32_t g_between_index = 0;
// Set by QvVideoSeqBetweenCheck for the frame at hand and read by QvVideoFramePresent and
// QvVideoFrameSubmit, so the check has to run before them.
static int g_seq_usable = 0;
static SeqCounts g_seq{};
static bool g_seq_summary_registered = false;

static int g_apply_done = 0;  // an apply has run (in a window or in fullscreen)
static int g_apply_remembered = 0;
static int32_t g_apply_scale = 0, g_apply_aspect = 0, g_apply_wide = 0;

// Each missing redraw is noted once, not at every picture.
static uint8_t g_said_world = 0, g_said_title = 0;

// Frames-between statistics for QV_INTERP_TRACE.
static long g_interp_frames = 0, g_interp_presents = 0;
static double g_interp_redraw_ms = 0;

static QvEnvSwitch g_sw_wide{"QV_WIDESHOTS"};
static QvEnvSwitch g_sw_wide_every{"QV_WIDESHOTS_EVERY"};
static QvEnvSwitch g_sw_wide_from{"QV_WIDESHOTS_FROM"};
static QvEnvSwitch g_sw_trace{"QV_PRESENTTRACE"};
static QvEnvSwitch g_sw_native_off{"QV_NATIVE_OFF"};
static QvEnvSwitch g_sw_interp{"QV_INTERP_TRACE"};
static QvEnvSwitch g_sw_seq{"QV_SEQBETWEENCHECK"};
static QvEnvSwitch g_sw_seq_dump{"QV_SEQBETWEEN_DUMP"};
static QvEnvSwitch g_sw_nopace{"QV_NOPACE"};
static QvEnvSwitch g_sw_overlay_shot{"QV_OVERLAY_SHOT"};

// The test reset forgets the switches listed here, so a new one must be added or its cached value
// survives from test to test.
static QvEnvSwitch* const kSwitches[] = {&g_sw_wide,     &g_sw_wide_every, &g_sw_wide_from,  &g_sw_trace,
                                         &g_sw_native_off, &g_sw_interp,   &g_sw_seq,        &g_sw_seq_dump,
                                         &g_sw_nopace,   &g_sw_overlay_shot};

static const QvVideoRedrawHooks* Hooks() { return QvVideoRedrawHooksGet(); }

static int TitleRunning() {
  const QvVideoRedrawHooks* h = Hooks();
  return h->titleRunning && h->titleRunning(h->user) ? 1 : 0;
}

static int PicExists() {
  const QvVideoRedrawHooks* h = Hooks();
  return h->picExists && h->picExists(h->user) ? 1 : 0;
}

// Each game pixel becomes scale x scale output pixels: the game frame shown
// as it is when nothing redraws it.
static void ScaleCopy(const uint8_t* picture, int32_t width, int32_t scale, uint8_t* out) {
  size_t out_row = size_t(width) * scale * 3;
  for (int32_t y = 0; y < kQvVideoLines; y++) {
    const uint8_t* src = picture + size_t(y) * width * 3;
    uint8_t* dst = out + size_t(y) * scale * out_row;
    for (int32_t x = 0; x < width; x++)
      for (int32_t k = 0; k < scale; k++) memcpy(dst + (size_t(x) * scale + k) * 3, src + size_t(x) * 3, 3);
    for (int32_t k = 1; k < scale; k++) memcpy(dst + k * out_row, dst, out_row);
  }
}

// The motion engine's reprojection, or the frame scaled when there is none.
static void Reproject(const uint8_t* frame, int32_t width, int32_t phase, int32_t scale, uint8_t* out) {
  const QvVideoRedrawHooks* h = Hooks();
  if (h->motionInterpolate)
    h->motionInterpolate(h->user, QvVideoMotionCurrent(), QvVideoMotionPrevious(), frame, width, phase, scale, out);
  else
    ScaleCopy(frame, width, scale, out);
}

void QvVideoFrameBiasSet(int32_t bias) { g_present = bias; }
int32_t QvVideoPresentNumber() { return g_present; }

int QvVideoCentreFrame(const uint8_t* picture, int32_t width, int32_t frame_width, uint8_t* out) {
  // A picture already as wide as the frame is turned down and out is left untouched, so the caller
  // goes on with its own picture.
  if (!picture || !out || width <= 0 || width >= frame_width) return 0;
  // 256 in a frame of 400 leaves 72 black columns on each side; with an odd difference the extra
  // column falls on the right.
  int32_t left = (frame_width - width) / 2;
  size_t row = size_t(frame_width) * 3;
  for (int32_t y = 0; y < kQvVideoLines; y++) {
    uint8_t* dst = out + y * row;
    memset(dst, 0, row);
    memcpy(dst + size_t(left) * 3, picture + size_t(y) * width * 3, size_t(width) * 3);
  }
  return 1;
}

int32_t QvVideoPadLines(const uint8_t* picture, int32_t width, int32_t height, int32_t lines, uint8_t* out) {
  // The height must be a whole multiple of the game's lines, as the scale is worked out from it.
  // On 0 nothing has been written.
  if (!picture || !out || width <= 0 || lines <= kQvVideoLines || height <= 0 || height % kQvVideoLines) return 0;
  int32_t e = height / kQvVideoLines;
  // For a height of 896 and 240 lines, e is 4, rows is 960 and top is 32. Halving before
  // multiplying keeps top a whole number of game lines. The buffer must hold width x rows x 3
  // bytes.
  int32_t rows = lines * e, top = (lines - kQvVideoLines) / 2 * e;
  size_t row = size_t(width) * 3;
  memset(out, 0, row * rows);
  memcpy(out + row * top, picture, row * height);
  return rows;
}

void QvVideoUpload(QvPresenter* p, const uint8_t* picture, int32_t width, int32_t height) {
  if (!picture || width <= 0 || height <= 0) return;
  int32_t lines = QvHostDisplayLines();
  if (lines > kQvVideoLines && height % kQvVideoLines == 0) {
    int32_t e = height / kQvVideoLines;
    uint8_t* out = QvVideoScratchGrow(&g_padded, size_t(width) * lines * e * 3);
    // If the buffer can't be had, the picture goes up without the padding.
    if (out) {
      height = QvVideoPadLines(picture, width, height, lines, out);
      picture = out;
    }
  }
  // Remembered before the presenter is looked at, so QvVideoUploaded works without one too. After
  // padding these are the padded picture and its height.
  g_uploaded = picture;
  g_uploaded_w = width;
  g_uploaded_h = height;
  if (!p) return;
  // The presenter's frame size must match before the upload, which passes only a pointer.
  if (QvPresenterFrameWidth(p) != width || QvPresenterFrameHeight(p) != height)
    QvPresenterSetFrameSize(p, width, height);
  QvPresenterUpload(p, picture);
}

void QvVideoUploaded(const uint8_t** picture, int32_t* width, int32_t* height) {
  if (picture) *picture = g_uploaded;
  if (width) *width = g_uploaded_w;
  if (height) *height = g_uploaded_h;
}

// Phase runs from 0, the previous frame, to 256, this one. The chain is title, picture unit,
// centring, then the scaled redraws; a stage that refuses or gets no buffer leaves the frame to
// the next.
void QvVideoFrameSubmit(QvPresenter* p, const uint8_t* frame, int32_t width, int32_t phase, int between) {
  if (!frame || width <= 0 || width > kQvVideoMaxWidth) return;
  const QvOptions* o = QvOptionsGet();
  const QvVideoRedrawHooks* h = Hooks();
  // Outside interactive use the scale option is ignored, so the picture stays at the game's own
  // size unless between is set.
  int32_t e = QvHostInteractive() ? QvOptionsClamp(o->render_scale, 1, 4) : 1;
  if (e == 1 && between) e = 4;  // frames-between redraws at four times the resolution
  g_stats.lastPhase = phase;
  g_stats.lastScale = e;
  int32_t fw = QvHostFrameWidth();
  int asked_between = between || phase < 256;
  if (asked_between && !h->titleRunning && !g_said_title) {
    QvNote("[video] NOT PORTED: the title's redraw between frames\n");
    g_said_title = 1;
  }
  // The title draws the full output width itself, so it needs neither centring nor scaling
  // afterwards. Its third-last argument is the frame width and the next the left margin: 72 for a
  // width of 400.
  if (TitleRunning() && e > 1 && (fw > 256 || phase < 256) && h->titleRenderParallel) {
    uint8_t* out = QvVideoScratchGrow(&g_scaled, size_t(fw) * e * kQvVideoLines * e * 3);
    if (out) {
      h->titleRenderParallel(h->user, phase, out, fw, (fw - 256) / 2, e);
      QvVideoUpload(p, out, fw * e, kQvVideoLines * e);
      return;
    }
  }
  if (g_seq_usable && phase < 256 && h->picRenderBetween) {
    const QvPicBetweenRecord* cur = QvVideoBetweenCurrent();
    // Worked out in 64 bits so that a large margin can't wrap before the range test. A margin of
    // 72 gives 400.
    int64_t pw = 256 + 2 * int64_t(cur->margin);
    uint8_t* out = pw >= 256 && pw <= kQvVideoMaxWidth ? QvVideoScratchGrow(&g_pic, size_t(pw) * kQvVideoLines * 3) : nullptr;
    // The picture replaces the frame only when the redraw succeeds, and then goes through the
    // centring and scaling below like any frame.
    if (out && h->picRenderBetween(h->user, cur, QvVideoBetweenPrev(), phase, out)) {
      frame = out;
      width = int32_t(pw);
    }
  }
  if (width < fw) {
    uint8_t* out = QvVideoScratchGrow(&g_wide, size_t(fw) * kQvVideoLines * 3);
    if (out && QvVideoCentreFrame(frame, width, fw, out)) {
      frame = out;
      width = fw;
    }
  }
  uint8_t* out = e > 1 ? QvVideoScratchGrow(&g_scaled, size_t(width) * e * kQvVideoLines * e * 3) : nullptr;
  // Reached at scale 1 and also when the scaled buffer can't be had, hence the corrected scale in
  // the statistics.
  if (!out) {
    g_stats.lastScale = 1;
    QvVideoUpload(p, frame, width, kQvVideoLines);
    return;
  }
  // With between set, even a picture at phase 256 takes the native redraws, the same path as the
  // pictures between frames.
  if (phase >= 256 && !between) {
    Reproject(frame, width, 256, e, out);
  } else {
    QvMotionRecord* cur = QvVideoMotionCurrent();
    QvMotionRecord* prev = QvVideoMotionPrevious();
    int drawn = 0;
    // The field is asked first and the overworld only after its refusal. With the switch on
    // neither is asked and the reprojection draws everything.
    if (!QvEnvOn(&g_sw_native_off)) {
      if (h->motionInterpolateParallel)
        drawn = h->motionInterpolateParallel(h->user, cur, prev, frame, width, phase, e, out);
      if (!drawn && h->worldRenderBetween) drawn = h->worldRenderBetween(h->user, cur, prev, frame, width, phase, e, out);
      if (!drawn && !h->worldRenderBetween && !g_said_world) {
        QvNote("[video] NOT PORTED: the overworld's redraw between frames\n");
        g_said_world = 1;
      }
    }
    if (!drawn) Reproject(frame, width, phase, e, out);
  }
  QvVideoUpload(p, out, width * e, kQvVideoLines * e);
}

void QvVideoFrameSubmit256(QvPresenter* p, const uint8_t* frame) { QvVideoFrameSubmit(p, frame, 256, 256, 0); }

void QvVideoPresent(QvPresenter* p) {
  if (!p) return;
  if (!QvHostInteractive()) {
    // Outside interactive use there is no destination rectangle and the filter option plays no
    // part.
    QvPresenterDraw(p, nullptr, 0);
  } else {
    QvVideoRect r{};
    QvVideoDestRect(p, &r);
    QvPresenterDraw(p, &r, QvOptionsGet()->filter);
  }
  const QvVideoRedrawHooks* h = Hooks();
  // Touch controls go over the picture just drawn, but not while the overlay is open. The view
  // size is passed before the preparation and the drawing.
  if (h->touchActive && h->touchActive(h->user) && !(h->overlayOpen && h->overlayOpen(h->user))) {
    int32_t w = 0, ht = 0;
    QvPresenterDrawableSize(p, &w, &ht);
    if (h->touchSetViewSize) h->touchSetViewSize(h->user, w, ht);
    if (h->touchDrawPrepare) h->touchDrawPrepare(h->user);
    if (h->touchDraw) h->touchDraw(h->user, p);
  }
}

int QvVideoBetweenOn(QvPresenter* p) {
  const QvOptions* o = QvOptionsGet();
  // Both switches count when set at all, an empty value too, as start-up reads them.
  if (!QvHostInteractive() || QvEnvSet(&g_sw_nopace) || !o->interpolation || QvEnvSet(&g_sw_overlay_shot)) return 0;
  // With vsync on, a display of 61 Hz or less gets no pictures between frames, while one of 120 Hz
  // does. With vsync off the rate does not matter.
  return !o->vsync || QvHostDisplayHz(p) > 61 ? 1 : 0;
}

void QvVideoOptionsApply(QvPresenter* p) {
  SDL_Window* win = p ? QvPresenterWindow(p) : nullptr;
  const QvOptions* o = QvOptionsGet();
  if (win) {
    // The desktop fullscreen flag is made of more than one bit and shares one with plain
    // fullscreen, so the whole mask is compared.
    int full = (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP ? 1 : 0;
    if ((o->fullscreen != 0) != (full != 0)) SDL_SetWindowFullscreen(win, o->fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!o->fullscreen) {
      int changed = !g_apply_remembered || o->window_scale != g_apply_scale || o->aspect != g_apply_aspect ||
                    o->widescreen != g_apply_wide;
      // The first apply only remembers the options and leaves the window's size alone. If that
      // apply was in fullscreen, nothing is remembered yet, so the first one back in a window
      // counts as changed and sizes it.
      if (g_apply_done && changed) {
        int32_t want_w = 0, want_h = 0;
        int cur_w = 0, cur_h = 0;
        QvHostWindowSizeOn(SDL_GetWindowDisplayIndex(win), &want_w, &want_h);
        SDL_GetWindowSize(win, &cur_w, &cur_h);
        if (cur_w != want_w || cur_h != want_h) SDL_SetWindowSize(win, want_w, want_h);
      }
      // Remembered only while windowed, so size options changed in fullscreen still take effect on
      // the return to a window.
      g_apply_remembered = 1;
      g_apply_scale = o->window_scale;
      g_apply_aspect = o->aspect;
      g_apply_wide = o->widescreen;
    }
    g_apply_done = 1;
  }
  // Vsync is set on each apply, even when the presenter has no window.
  if (p) QvPresenterSetVsync(p, o->vsync);
}

static void SeqBetweenSummaryAtExit() { QvVideoSeqBetweenSummary(); }

void QvVideoSeqBetweenSummary() {
  printf("seqbetween: %ld stage frames, %ld differ at t=256; %ld moved between (%ld of them back on the previous "
         "frame at t=0); lines still %ld, moved %ld, past the reach %ld\n",
         g_seq.stageFrames, g_seq.differ, g_seq.moved, g_seq.back, g_seq.linesStill, g_seq.linesMoved,
         g_seq.linesPast);
  fflush(stdout);
}

// QV_SEQBETWEEN_DUMP "path@present": the picture unit's pictures at t = 0,
// 128 and 256 (the frame itself) at that present.
static void SeqBetweenDump(const uint8_t* frame, int32_t width, int32_t present, uint8_t* work) {
  const char* v = QvEnvValue(&g_sw_seq_dump);
  // Splits at the last @, so the path may contain others. "out/a@120" writes out/a_t0.ppm,
  // out/a_t128.ppm and out/a_t256.ppm at present 120.
  const char* at = v ? strrchr(v, '@') : nullptr;
  if (!at || atoi(at + 1) != present) return;
  const QvVideoRedrawHooks* h = Hooks();
  char path[1024];
  const int32_t phases[3] = {0, 128, 256};
  for (int32_t t : phases) {
    const uint8_t* pic = frame;
    if (t < 256) {
      // A refused phase is skipped and the others are still written. Phase 256 needs no redraw, as
      // the frame stands for it.
      if (!h->picRenderBetween(h->user, QvVideoBetweenCurrent(), QvVideoBetweenPrev(), t, work)) continue;
      pic = work;
    }
    snprintf(path, sizeof path, "%.*s_t%d.ppm", int(at - v), v, t);
    QvVideoPpmWrite(path, pic, width);
  }
}

// The moved frame's lines at t=128: still (equal to the frame), moved (every
// byte between the previous frame's and the frame's) or past the reach.
static void SeqLines(const uint8_t* mid, const uint8_t* frame, const uint8_t* prev, int32_t width) {
  size_t row = size_t(width) * 3;
  for (int32_t y = 0; y < kQvVideoLines; y++) {
    const uint8_t* m = mid + y * row;
    const uint8_t* b = frame + y * row;
    if (!memcmp(m, b, row)) {
      g_seq.linesStill++;
      continue;
    }
    // Without a previous frame there is nothing to measure against, so a changed line counts as
    // past the reach.
    bool within = prev != nullptr;
    for (size_t i = 0; within && i < row; i++) {
      uint8_t a = prev[y * row + i];
      // The bounds are ordered first because a byte may rise or fall: between 200 and 100 a value
      // of 150 passes and 90 does not. One byte outside fails the line.
      uint8_t lo = a < b[i] ? a : b[i], hi = a < b[i] ? b[i] : a;
      within = m[i] >= lo && m[i] <= hi;
    }
    if (within) g_seq.linesMoved++; else g_seq.linesPast++;
  }
}

int QvVideoSeqBetweenCheck(const uint8_t* frame, int32_t width, int between, int32_t present) {
  // Cleared before anything else, so a frame that fails the conditions can't inherit the last
  // frame's answer.
  g_seq_usable = 0;
  const int check = QvEnvOn(&g_sw_seq);
  if (check && !g_seq_summary_registered) {
    atexit(SeqBetweenSummaryAtExit);
    g_seq_summary_registered = true;
  }
  const QvVideoRedrawHooks* h = Hooks();
  const QvPicBetweenRecord* cur = QvVideoBetweenCurrent();
  size_t size = size_t(width) * kQvVideoLines * 3;
  // The picture unit is tried only when the motion record is not valid and the title is not
  // running, and when its record gives exactly this frame's width. That makes the byte comparison
  // below cover equal sizes.
  bool can = frame && width > 0 && width <= kQvVideoMaxWidth && (between || check) &&
             !QvVideoMotionValid(QvVideoMotionCurrent()) && !TitleRunning() && PicExists() && h->picRenderBetween && cur->valid &&
             256 + 2 * int64_t(cur->margin) == width;
  uint8_t* work = can ? QvVideoScratchGrow(&g_seq_work, size) : nullptr;
  if (work) {
    SeqBetweenDump(frame, width, present, work);
    // The proof that the unit may draw between frames: its picture at phase 256 must equal the
    // frame byte for byte. One differing byte rules it out for this frame.
    int same = h->picRenderBetween(h->user, cur, QvVideoBetweenPrev(), 256, work) && !memcmp(work, frame, size);
    g_seq_usable = same;
    if (check) {
      long level = QvEnvLong(&g_sw_seq, 1);
      g_seq.stageFrames++;
      if (!same) {
        g_seq.differ++;
        if (level >= 2) printf("seqbetween: f%d differs at t=256\n", present);
      } else if (h->picRenderBetween(h->user, cur, QvVideoBetweenPrev(), 128, work) && memcmp(work, frame, size)) {
        // A kept frame of another width can't be compared row by row, so it is treated as missing.
        const uint8_t* prev = g_seq_prev_width == width ? g_seq_prev.data : nullptr;
        g_seq.moved++;
        SeqLines(work, frame, prev, width);
        // This overwrites work, so SeqLines has to have read the picture at 128 by now.
        int back = prev && h->picRenderBetween(h->user, cur, QvVideoBetweenPrev(), 0, work) && !memcmp(work, prev, size);
        if (back) g_seq.back++;
        if (level >= 2) printf("seqbetween: f%d moved between%s\n", present, back ? ", t=0 is the previous frame" : "");
      }
    }
  }
  if (check && frame && width > 0 && width <= kQvVideoMaxWidth) {
    // Sized for the widest frame, and filled only after the comparisons above, which need the
    // older one. Frames that the unit can't draw are kept too, so the next check sees the frame
    // directly before it.
    if (uint8_t* keep = QvVideoScratchGrow(&g_seq_prev, size_t(kQvVideoMaxWidth) * kQvVideoLines * 3)) {
      memcpy(keep, frame, size);
      g_seq_prev_width = width;
    }
  }
  return g_seq_usable;
}

QvPicBetweenRecord* QvVideoBetweenCurrent() { return &g_between[g_between_index]; }
QvPicBetweenRecord* QvVideoBetweenPrev() { return &g_between[g_between_index ^ 1]; }

void QvVideoBetweenFlip(int between) {
  // What was current becomes previous, and the older record is taken over as the new current one.
  // It is marked invalid until it is filled again.
  g_between_index ^= 1;
  QvPicBetweenRecord* cur = &g_between[g_between_index];
  cur->valid = 0;
  const QvVideoRedrawHooks* h = Hooks();
  // Null is published when neither the pictures between frames nor the check needs a record.
  if (h->picBetweenPublish) h->picBetweenPublish(h->user, between || QvEnvOn(&g_sw_seq) ? cur : nullptr);
}

// QV_WIDESHOTS: "%s_f%d.raw", u32 width and height, then the picture padded
// to the display lines.
static void WideShot(const uint8_t* frame, int32_t width, int32_t number) {
  if (!QvEnvOn(&g_sw_wide)) return;
  long every = QvEnvLong(&g_sw_wide_every, 60);
  long from = QvEnvLong(&g_sw_wide_from, 0);
  if (every < 1) every = 60;
  // The count starts at from: with from 100 and every 60, shots are taken at 100, 160 and 220.
  if (number < from || (number - from) % every) return;
  const uint8_t* pic = frame;
  int32_t height = kQvVideoLines;
  int32_t lines = QvHostDisplayLines();
  // With no padding needed or no memory, the picture is written at its own height, and the header
  // carries whichever height was used.
  uint8_t* padded = lines > kQvVideoLines ? static_cast<uint8_t*>(malloc(size_t(width) * lines * 3)) : nullptr;
  if (padded) {
    height = QvVideoPadLines(frame, width, kQvVideoLines, lines, padded);
    pic = padded;
  }
  char path[1024];
  snprintf(path, sizeof path, "%s_f%d.raw", QvEnvValue(&g_sw_wide), number);
  if (FILE* f = fopen(path, "wb")) {
    uint8_t head[8];
    QvPutLe32(head, uint32_t(width));
    QvPutLe32(head + 4, uint32_t(height));
    fwrite(head, 1, sizeof head, f);
    fwrite(pic, 1, size_t(width) * height * 3, f);
    fclose(f);
  }
  free(padded);
}

// Presents between two game frames until the next one is due; 0 when the
// slot was already over and nothing was drawn.
static int PresentBetween(QvPresenter* p, const uint8_t* frame, int32_t width, int32_t number, int valid) {
  const double v = QvHostPaceSlotStart();
  const double now = QvHostClockMs();
  // The elapsed share of the slot: 0 at its start, 1 when the next frame is due.
  double t = (now - v) / kQvFrameMs;
  long level = QvEnvLong(&g_sw_interp, 0);
  if (level > 1) QvNote("interp: f%d valid %d t0 %.0f slot+%.1f ms\n", number, valid, t * 256, now - v);
  if (t >= 1) return 0;
  const QvOptions* o = QvOptionsGet();
  int32_t hz = QvHostDisplayHz(p);
  if (hz <= 0) hz = 60;
  for (;;) {
    double start = QvHostClockMs();
    // t is below 1 here, so the phase stays at 255 or less; halfway through the slot it is 128. A
    // slot start still ahead of the clock gives phase 0.
    QvVideoFrameSubmit(p, frame, width, t <= 0 ? 0 : int32_t(t * 256), 1);
    g_interp_redraw_ms += QvHostClockMs() - start;
    QvVideoPresent(p);
    QvHostSwapMeasure(p);
    if (!o->vsync) QvHostDelay(1);
    g_stats.presents++;
    g_stats.betweenPictures++;
    g_interp_presents++;
    double end = QvHostClockMs();
    // Taken from the clock after the present, so the next picture shows the moment really reached
    // and a slow redraw skips phases instead of lagging.
    t = (end - v) / kQvFrameMs;
    if (t >= 1) break;
    // 60 / hz is one refresh as a share of the slot: at 120 Hz another picture fits only up to t
    // 0.5, and at 60 Hz only up to 0. Without vsync this limit does not apply.
    int room = t <= 1.0 - 60.0 / hz || !o->vsync;
    // Assumes the next round costs as much as this one and stops if that would run past the end of
    // the slot.
    if (!room || end + (end - start) > v + kQvFrameMs) break;
  }
  return 1;
}

static void InterpTrace(QvPresenter* p, int between) {
  long level = QvEnvLong(&g_sw_interp, 0);
  if (level < 1) return;
  g_interp_frames++;
  // Reports once every 300 frames and then clears the sums, so each line covers its own stretch
  // only.
  if (g_interp_frames < 300) return;
  QvNote("interp: %.2f presents/frame, redraw %.2f ms/present (%d Hz, interp %d)\n",
         double(g_interp_presents) / g_interp_frames,
         g_interp_presents ? g_interp_redraw_ms / g_interp_presents : 0.0, QvHostDisplayHz(p), between);
  g_interp_frames = g_interp_presents = 0;
  g_interp_redraw_ms = 0;
}

void QvVideoFramePresent(QvPresenter* p, const uint8_t* frame, int32_t width, int motion) {
  if (!frame || width <= 0 || width > kQvVideoMaxWidth) return;
  const QvVideoRedrawHooks* h = Hooks();
  // Taken before the counter moves on, so that all diagnostics of this frame carry the same
  // number.
  const int32_t number = g_present;
  WideShot(frame, width, number);
  if (QvEnvOn(&g_sw_trace)) printf("present: f%d w%d motion %d title %d\n", number, width, motion ? 1 : 0, TitleRunning());

  QvMotionRecord* cur = QvVideoMotionCurrent();
  if (cur) {
    // The motion record describes this frame only if the caller says so and the widths agree;
    // otherwise it is invalidated before any redraw can use it.
    bool other = !motion || (h->motionWidth && h->motionWidth(h->user, cur) != width);
    if (other && h->motionInvalidate) h->motionInvalidate(h->user, cur);
    if (h->motionFit) h->motionFit(h->user, cur);
  }
  QvVideoNativeChecks(frame, width, number);

  g_present++;
  g_stats.gameFrames++;
  if (h->motionCheck) h->motionCheck(h->user, cur, QvVideoMotionPrevious(), frame, width, number);

  const int between = QvVideoBetweenOn(p);
  // Has to come before the drawing, because it decides g_seq_usable for this frame.
  QvVideoSeqBetweenCheck(frame, width, between, number);

  if (QvHostPaceSkipPending()) {
    // The texture stays current for the dumps and the overlay; nothing shows.
    QvVideoFrameSubmit(p, frame, width, 256, 0);
    QvHostPaceSkipCount();
    g_stats.skipped++;
  } else {
    const int valid = QvVideoMotionValid(cur);
    int drew = 0;
    // Pictures between frames need a source to redraw from (motion record, title or picture unit)
    // and an anchored pace clock to measure the slot by.
    if (between && (valid || TitleRunning() || g_seq_usable) && QvHostPaceAnchored())
      drew = PresentBetween(p, frame, width, number, valid);
    // Also reached when the slot was already over, so a frame that is not skipped is shown at
    // least once.
    if (!drew) {
      double start = QvHostClockMs();
      QvVideoFrameSubmit(p, frame, width, 256, between);
      g_interp_redraw_ms += QvHostClockMs() - start;
      QvVideoPresent(p);
      QvHostSwapMeasure(p);
      g_stats.presents++;
      g_interp_presents++;
    }
  }
  InterpTrace(p, between);

  // The flips come last: everything above reads the current and previous records as this frame's
  // pair.
  if (h->motionFlip) h->motionFlip(h->user);
  QvVideoBetweenFlip(between);
}

static void SinkPresent(void* user, const uint8_t* pixels, int32_t width, int motion_valid) {
  QvVideoFramePresent(static_cast<QvPresenter*>(user), pixels, width, motion_valid);
}

static int SinkBetweenOn(void* user) { return QvVideoBetweenOn(static_cast<QvPresenter*>(user)); }

// The sink carries the bare presenter pointer back to both callbacks, so the presenter must
// outlive the sink.
QvFrameSink QvVideoFrameSink(QvPresenter* p) { return {p, SinkPresent, SinkBetweenOn}; }

void QvVideoPresentStatsGet(QvVideoPresentStats* out) {
  if (out) *out = g_stats;
}

// g_seq_summary_registered is left as it is, because the exit handler stays registered and a
// second one would print the summary twice.
void QvVideoPresentTestReset() {
  for (QvVideoScratch* s : {&g_scaled, &g_wide, &g_padded, &g_pic, &g_seq_work, &g_seq_prev}) QvVideoScratchRelease(s);
  g_seq_prev_width = 0;
  g_present = 0;
  g_stats = {};
  // Cleared together with the buffers, since it may point into one of those just released.
  g_uploaded = nullptr;
  g_uploaded_w = g_uploaded_h = 0;
  memset(g_between, 0, sizeof g_between);
  g_between_index = 0;
  g_seq_usable = 0;
  g_seq = {};
  g_apply_done = g_apply_remembered = 0;
  g_apply_scale = g_apply_aspect = g_apply_wide = 0;
  g_said_world = g_said_title = 0;
  g_interp_frames = g_interp_presents = 0;
  g_interp_redraw_ms = 0;
  for (QvEnvSwitch* sw : kSwitches) QvEnvForget(sw);
}
