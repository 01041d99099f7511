// The motion check: how well the in-between frame engine explains the change
// from one presented frame to the next. The newest frame is reprojected back
// to the previous frame's positions, and the pixels that still differ from
// the previous frame are counted against those that differ without the
// reprojection. QV_MOTCHECK (a decimal level, read once; unset, empty or 0:
// off for the run) turns it on; levels above 1, 2 and 3 add trace lines.
// QV_MOTDUMP (a presenter frame number) dumps the pictures of that frame and
// a series of in-between frames at four times the size (QV_MOTDUMP_STEP).
#pragma once

#include <cstdint>

struct QvMotionRecord;

// The overworld's in-between frames (QvWorldRenderBetween), tried when the
// field's native redraw refuses; null or 0: it refuses as well.
struct QvMotionCheckHooks {
  void* user;
  int (*worldRenderBetween)(void* user, const QvMotionRecord* newest, const QvMotionRecord* previous,
                            const uint8_t* picture, int32_t width, int32_t phase, int32_t scale, uint8_t* out);
};
void QvMotionCheckHooksSet(const QvMotionCheckHooks* hooks);

// One presented frame (width x 224 RGB, width 1-544) with the two
// alternating motion records (either may be null) and the presenter's frame
// number. Counts only when the previous frame has this width and both
// records are valid; the picture then becomes the previous one in any case.
void QvDebugMotionCheck(const QvMotionRecord* newest, const QvMotionRecord* previous, const uint8_t* picture,
                        int32_t width, int32_t frame);

// The totals' line ("motion: ..."); registered to run at exit the first time
// the check turns on.
void QvDebugMotionSummary();

// Set while the check calls the motion engine.
int QvDebugMotionCheckRunning();

// Wider than a frame's counts need: a long run of moving frames passes 2^31
// pixels within minutes at full width.
struct QvMotionCheckTotals {
  int64_t frames;
  int64_t plain, reprojected;  // pixels summed over the counted frames
};
QvMotionCheckTotals QvDebugMotionTotals();

// Test-only: the totals as given (a long run without running it).
void QvDebugMotionTotalsTestSet(const QvMotionCheckTotals& totals);

// Test-only: the level read again, no previous picture, the totals cleared,
// the hooks emptied (the at-exit handler stays registered).
void QvDebugMotionCheckTestReset();
