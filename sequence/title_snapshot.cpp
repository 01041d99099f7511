/*
 * Keeps copies of the title's last two display blocks and decides whether the older one may serve
 * for blending. A frame runs as clear, then keep if the title was drawn, then any number of
 * redraws, which read the pair without changing it. Keep also runs the three switch-driven
 * diagnostics, which draw into buffers of their own and report through printf. The clear count
 * links these steps: it tells keep how many frame starts have passed since the last title frame.
 */
#include "sequence/title_snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/env_switch.h"
#include "host/pacing.h"
#include "sequence/title_render.h"
#include "sequence/title_scene.h"

namespace {

constexpr int32_t kFrameBytes = 256 * 224 * 3;
// The trace's and the bench's wide picture: 398 columns, 71 left of the 256.
constexpr int32_t kWide = 398;
// 71 + 256 + 71 = 398, so both sides gain the same width.
constexpr int32_t kWideMargin = 71;
constexpr size_t kWideBytes = size_t(kWide) * 224 * 3;        // 267,456
constexpr size_t kBenchBytes = size_t(kWide) * 4 * 224 * 4 * 3;  // 4,279,296

QvEnvSwitch g_swCheck{"QV_TITLEEX_CHECK"};
QvEnvSwitch g_swTrace{"QV_TITLEEX_TRACE"};
QvEnvSwitch g_swBench{"QV_TITLEEX_BENCH"};

struct Snapshot {
  QvTitleDisplay display;
  uint8_t bgMode;
  int held;
};
Snapshot g_current, g_previous;
int g_previousCounts;
int g_announced;
int32_t g_clearsSinceKeep;

QvTitleCheckCounts g_check;
int32_t g_traceCount;
int g_haveTraceNow;
double g_benchMs[8];
int32_t g_benchRenders[8];

// Allocates on first use and then returns the same block, so a slot must be asked for one size
// only. A failed allocation leaves the slot null: the caller skips its work and the next call
// tries again.
uint8_t* Buffer(uint8_t** slot, size_t bytes) {
  if (!*slot) *slot = static_cast<uint8_t*>(malloc(bytes));
  return *slot;
}
uint8_t* g_serial;
uint8_t* g_parallel;
uint8_t* g_traceNow;
uint8_t* g_tracePrev;
uint8_t* g_traceBetween;
uint8_t* g_bench;

const QvTitleDisplay* Previous() { return g_previousCounts ? &g_previous.display : nullptr; }

void Check(const QvTitleScene* s) {
  uint8_t* a = Buffer(&g_serial, kFrameBytes);
  uint8_t* b = Buffer(&g_parallel, kFrameBytes);
  if (!a || !b) return;
  QvTitleRender(s, a, 256, 224);
  QvTitleRenderParallel(s, nullptr, 256, b, 256, 0, 1);
  long px = 0;
  // Steps by whole RGB pixels, so a pixel differing in several channels counts once.
  for (int32_t k = 0; k < kFrameBytes; k += 3)
    if (memcmp(a + k, b + k, 3)) px++;
  g_check.frames++;
  if (px) g_check.differ++;
  g_check.pixels += px;
  if (g_check.frames % 200 == 0)
    printf("titleex: %ld frames, %ld differ (%ld px), mode %d\n", g_check.frames, g_check.differ, g_check.pixels,
           int(s->bgMode));
}

void Trace(const QvTitleScene* s) {
  uint8_t* now = Buffer(&g_traceNow, kWideBytes);
  uint8_t* before = Buffer(&g_tracePrev, kWideBytes);
  uint8_t* between = Buffer(&g_traceBetween, kWideBytes);
  if (!now || !before || !between) return;
  memcpy(before, now, kWideBytes);
  // Taken before the flag is set below: on the first trace the older buffer holds no picture, so
  // it must stay out of both comparisons.
  const int hadBefore = g_haveTraceNow;
  QvTitleRenderParallel(s, nullptr, 256, now, kWide, kWideMargin, 1);
  g_haveTraceNow = 1;
  QvTitleRenderParallel(s, Previous(), 128, between, kWide, kWideMargin, 1);
  long moved = 0, halfOdd = 0;
  for (size_t k = 0; k < kWideBytes; k += 3) {
    const int differs = hadBefore && memcmp(now + k, before + k, 3);
    if (differs) moved++;
    // Counts in-between pixels that match neither neighbouring frame, which are those the blend
    // made anew.
    if (memcmp(between + k, now + k, 3) && (!hadBefore || memcmp(between + k, before + k, 3))) halfOdd++;
  }
  printf("titletrace: %d mode %d bg1h %d bg1v %d tm %02X moved %ld half-odd %ld\n", int(g_traceCount++),
         int(s->bgMode), int(s->display.bg1h), int(s->display.bg1v), unsigned(s->tm), moved, halfOdd);
}

void Bench(const QvTitleScene* s) {
  uint8_t* out = Buffer(&g_bench, kBenchBytes);
  if (!out) return;
  const double t0 = QvHostClockMs();
  QvTitleRenderParallel(s, Previous(), 128, out, kWide, kWideMargin, 4);
  // The mask keeps the index within the eight-entry tables.
  const int mode = s->bgMode & 7;
  g_benchMs[mode] += QvHostClockMs() - t0;
  if (++g_benchRenders[mode] % 200 == 0)
    printf("titleex-bench: mode %d %.2f ms/render (%d renders)\n", mode, g_benchMs[mode] / g_benchRenders[mode],
           int(g_benchRenders[mode]));
}

}  // namespace

void QvTitleSnapshotKeep(const QvTitleScene* s) {
  if (!s) return;
  g_previous = g_current;
  // Titles kept in frames 10 and 11 have one clear between them, so the pair counts; with frame 11
  // skipped, frame 12 finds two and it doesn't.
  g_previousCounts = g_previous.held && g_clearsSinceKeep <= 1 && g_previous.bgMode == s->bgMode;
  g_current.display = s->display;
  g_current.bgMode = s->bgMode;
  g_current.held = 1;
  g_clearsSinceKeep = 0;
  g_announced = 1;
  // The diagnostics come last because Trace and Bench call Previous(), which needs this frame's
  // decision.
  if (QvEnvOn(&g_swCheck)) Check(s);
  if (QvEnvOn(&g_swTrace)) Trace(s);
  if (QvEnvOn(&g_swBench)) Bench(s);
}

void QvTitleSourceClear() {
  g_announced = 0;
  // Stopping at 2 is enough for the test against 1 and keeps the count from overflowing while no
  // title runs.
  if (g_clearsSinceKeep < 2) g_clearsSinceKeep++;
}

int QvTitleAnnounced() { return g_announced; }

void QvTitleRedraw(int32_t phase, uint8_t* out, int32_t width, int32_t margin, int32_t scale) {
  // The current frame draws from the scene, whose display block the
  // current snapshot holds.
  QvTitleRenderParallel(QvTitleSceneGet(), Previous(), phase, out, width, margin, scale);
}

QvTitleCheckCounts QvTitleCheckCountsGet() { return g_check; }

// The picture buffers stay allocated; clearing g_haveTraceNow is what makes the old trace picture
// ignored.
void QvTitleSnapshotTestReset() {
  g_current = g_previous = Snapshot{};
  g_previousCounts = 0;
  g_announced = 0;
  g_clearsSinceKeep = 0;
  g_check = {};
  g_traceCount = 0;
  g_haveTraceNow = 0;
  memset(g_benchMs, 0, sizeof g_benchMs);
  memset(g_benchRenders, 0, sizeof g_benchRenders);
  for (QvEnvSwitch* sw : {&g_swCheck, &g_swTrace, &g_swBench}) QvEnvForget(sw);
}
