/*
 * Builds the table through which the host redraws pictures between game frames, tying it to the
 * motion records, the interpolation, the title's redraw and the motion check. The small adapters
 * drop the table's user pointer, and those that read a record themselves accept a null one.
 * QvRunVideoRedrawInstall starts from an empty table, sets the motion and title slots, lets the
 * touch pad and the overlay add theirs, and hands the result over last.
 */
#include "run/video_redraw.h"

#include "host/options_overlay.h"
#include "host/touch_pad.h"
#include "host/video_redraw.h"
#include "render/between_frames.h"
#include "render/motion_fit.h"
#include "render/motion_record.h"
#include "render/scene.h"
#include "render/window_bakes.h"
#include "run/motion_check.h"
#include "sequence/title_snapshot.h"

static QvMotionRecord* Current(void*) { return QvMotionCurrent(); }
static QvMotionRecord* Previous(void*) { return QvMotionPrevious(); }
static int Valid(void*, const QvMotionRecord* m) { return m && m->valid ? 1 : 0; }
static int32_t Width(void*, const QvMotionRecord* m) { return m ? m->width : 0; }
// Only the flag drops; the record's size, ids and pixels stay in place.
static void Invalidate(void*, QvMotionRecord* m) {
  if (m) m->valid = 0;
}
static void Fit(void*, QvMotionRecord* m) { QvMotionFit(m); }

static int Interpolate(void*, const QvMotionRecord* newest, const QvMotionRecord* previous, const uint8_t* picture,
                       int32_t width, int32_t phase, int32_t scale, uint8_t* out) {
  return QvMotionInterpolate(newest, previous, picture, width, phase, scale, out);
}

static int InterpolateParallel(void*, const QvMotionRecord* newest, const QvMotionRecord* previous,
                               const uint8_t* picture, int32_t width, int32_t phase, int32_t scale, uint8_t* out) {
  return QvMotionInterpolateParallel(newest, previous, picture, width, phase, scale, out);
}

static void Facts(void*, const QvMotionRecord* m, QvVideoMotionFacts* out) {
  *out = {};
  // The out struct is already zeroed here, so a null record reads as no scene, no layers and no
  // windows.
  if (!m) return;
  out->scene = m->sceneId;
  out->cameraX = m->cameraX;
  out->cameraY = m->cameraY;
  out->bg2X = m->bg2X;
  out->bg2Y = m->bg2Y;
  out->bg3X = m->bg3X;
  out->bg3Y = m->bg3Y;
  // The layer set and the windows are optional parts of a record; when one is absent its fields
  // keep their zeros.
  if (const QvSceneLayerSet* l = m->layerSet) {
    out->mainLayers = l->mainLayers;
    out->subLayers = l->subLayers;
    out->mathsLayers = l->mathsLayers;
    out->subtract = l->subtract;
    out->half = l->half;
    for (int32_t i = 0; i < 6; i++) {
      out->canvasWidth[i] = l->width[i];
      out->canvasHeight[i] = l->height[i];
    }
  }
  if (const QvFrameWindows* fw = m->frameWindows) {
    out->windows = 1;
    out->iris = fw->bgOn ? 1 : 0;
    out->colour = fw->colourOn ? 1 : 0;
    out->caption = fw->captionOn ? 1 : 0;
  }
}

static int Own(void*, const QvMotionRecord* m, int32_t x, int32_t y) {
  // Anything outside the picture, or a record wider than the limit, answers 0 instead of indexing
  // the ids.
  if (!m || x < 0 || y < 0 || x >= m->width || y >= kQvMotionLines || m->width > kQvMotionMaxWidth) return 0;
  // Rows are packed at the record's own width: at width 256, x 3 and y 2 read entry 515.
  return m->ids[size_t(y) * size_t(m->width) + size_t(x)];
}

// Searches the pixel list in order from index from and returns the index of the match, or -1.
// Passing the last result plus 1 finds the next sprite pixel at the same spot.
static int32_t SpritePixel(void*, const QvMotionRecord* m, int32_t x, int32_t y, int32_t from,
                           QvVideoSpritePixel* out) {
  if (!m) return -1;
  // The count is capped at the limit kQvMotionPixelMax, so a larger one cannot carry the search
  // past it.
  int32_t n = m->pixelCount < kQvMotionPixelMax ? m->pixelCount : kQvMotionPixelMax;
  for (int32_t i = from < 0 ? 0 : from; i < n; i++) {
    const QvMotionPixel& e = m->pixels[i];
    if (e.x != x || e.y != y) continue;
    *out = {i, e.id, uint8_t(e.kind == 1 ? 1 : 0), e.r, e.g, e.b};
    return i;
  }
  return -1;
}

static int TitleRunning(void*) { return QvTitleAnnounced(); }
static void TitleRenderParallel(void*, int32_t phase, uint8_t* out, int32_t frame_width, int32_t margin,
                                int32_t scale) {
  QvTitleRedraw(phase, out, frame_width, margin, scale);
}

static void MotionCheck(void*, QvMotionRecord* newest, QvMotionRecord* previous, const uint8_t* picture,
                        int32_t width, int32_t frame) {
  QvDebugMotionCheck(newest, previous, picture, width, frame);
}

void QvRunVideoRedrawInstall() {
  QvVideoRedrawHooks h{};
  h.motionCurrent = Current;
  h.motionPrevious = Previous;
  // The field picture flips the pair itself before it composes a frame (so
  // the record it fills is current when its frame is presented); a second
  // flip here would leave the present one record behind.
  h.motionFlip = nullptr;
  h.motionValid = Valid;
  h.motionWidth = Width;
  h.motionInvalidate = Invalidate;
  h.motionFit = Fit;
  h.motionInterpolate = Interpolate;
  h.motionInterpolateParallel = InterpolateParallel;
  h.motionFacts = Facts;
  h.motionOwn = Own;
  h.motionSpritePixel = SpritePixel;
  h.motionCheck = MotionCheck;
  h.titleRunning = TitleRunning;
  h.titleRenderParallel = TitleRenderParallel;
  // The touch pad is drawn over the game, except while the overlay is open.
  QvTouchRedrawHooksFill(&h);
  // Runs on a table that already holds the touch pad's slots, so the order of these two calls
  // matters.
  QvOverlayRedrawHooksFill(&h);
  QvVideoRedrawHooksSet(&h);
}
