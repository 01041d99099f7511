/*
 * Measures how much of the change between successive pictures the motion engine's reprojection
 * accounts for, and can write one frame's pictures to disk. QvDebugMotionCheck depends on being
 * called in presentation order: it compares the given picture with the one an earlier call left in
 * g_previous, then stores the new one there. The buffers and counters are static, so they serve a
 * single stream of frames. Counts gather in g_totals, which the summary turns into averages, while
 * Dump reads the same buffers before the next picture replaces them.
 */
#include "run/motion_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/env_switch.h"
#include "render/between_frames.h"
#include "render/motion_record.h"

static constexpr int32_t kLines = kQvMotionLines;
// At the full width of 544 this is 544 x 224 x 3 = 365568 bytes. Narrower frames use only the
// front of a buffer, with rows packed at their own width.
static constexpr size_t kMaxBytes = size_t(kQvMotionMaxWidth) * kLines * 3;
static constexpr int32_t kSeriesScale = 4;

static QvEnvSwitch g_swLevel{"QV_MOTCHECK"};
static QvEnvSwitch g_swDump{"QV_MOTDUMP"};
static QvEnvSwitch g_swStep{"QV_MOTDUMP_STEP"};

static QvMotionCheckHooks g_hooks{};
static int32_t g_level = -1;  // -1 not read yet
// Survives the test reset, so turning the check on again does not add a second handler and print
// the summary twice.
static int g_registered = 0;
static int g_running = 0;
static uint8_t g_previous[kMaxBytes];
// The rows in g_previous are packed at this width, so they can only be compared byte for byte with
// a picture equally wide.
static int32_t g_previousWidth = 0;
static int g_havePrevious = 0;
static uint8_t g_back[kMaxBytes];  // the newest frame reprojected to the previous positions
static uint8_t g_own[kMaxBytes];   // the newest record's ids as colours
static QvMotionCheckTotals g_totals{};

void QvMotionCheckHooksSet(const QvMotionCheckHooks* hooks) { g_hooks = hooks ? *hooks : QvMotionCheckHooks{}; }

int QvDebugMotionCheckRunning() { return g_running; }

QvMotionCheckTotals QvDebugMotionTotals() { return g_totals; }

void QvDebugMotionTotalsTestSet(const QvMotionCheckTotals& totals) { g_totals = totals; }

// The switch's value as a decimal number (a leading zero is no octal prefix);
// fallback when unset, empty or not a number.
static long Decimal(QvEnvSwitch* sw, long fallback) {
  const char* v = QvEnvValue(sw);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const long n = strtol(v, &end, 10);
  // Text after the digits is ignored: "12x" gives 12, while "x12" gives the fallback.
  return end == v ? fallback : n;
}

void QvDebugMotionCheckTestReset() {
  g_hooks = QvMotionCheckHooks{};
  g_level = -1;
  g_running = 0;
  g_previousWidth = 0;
  g_havePrevious = 0;
  g_totals = QvMotionCheckTotals{};
  QvEnvForget(&g_swLevel);
  QvEnvForget(&g_swDump);
  QvEnvForget(&g_swStep);
}

void QvDebugMotionSummary() {
  if (g_totals.frames == 0) {
    printf("motion: no frame moved\n");
  } else {
    const long long frames = g_totals.frames;
    // Without the guard, frames that moved but left no plain difference would divide by zero. For
    // example, plain 1000 and reprojected 250 over 2 frames print 500, 125 and 25.0%.
    const double share = g_totals.plain ? double(g_totals.reprojected) * 100.0 / double(g_totals.plain) : 0.0;
    printf(
        "motion: %lld frames moved; pixels off the previous frame: plain %lld/frame, reprojected %lld/frame "
        "(%.1f%%)\n",
        frames, (long long)g_totals.plain / frames, (long long)g_totals.reprojected / frames, share);
  }
  fflush(stdout);
}

static void Summary() { QvDebugMotionSummary(); }

// The colour of a pixel id in the "own" picture.
static void IdColour(uint8_t id, uint8_t* o) {
  if (id == 0) {
    o[0] = 255, o[1] = 0, o[2] = 0;
    return;
  }
  const uint8_t low = id & 0x7F;
  o[0] = (id & 0x80) ? 255 : 0;
  // Green compares the whole id, not the low bits, so an id with the top bit set gets none. Id
  // 0x89 becomes 255, 0, 152, the blue being 9 * 8 + 80.
  o[1] = id == 2 ? 90 : id == 5 ? 150 : id == 6 ? 220 : (id == 3 || id == 7) ? 255 : 0;
  o[2] = low >= 8 ? uint8_t(low * 8 + 80) : (id == 1 || id == 4) ? 255 : 0;
}

static void WritePpm(const char* path, const uint8_t* rgb, int32_t width, int32_t height) {
  FILE* f = fopen(path, "wb");
  // fopen creates no directories, so without an existing "build" directory the dump quietly writes
  // nothing.
  if (!f) return;
  fprintf(f, "P6\n%d %d\n255\n", width, height);
  fwrite(rgb, 1, size_t(width) * size_t(height) * 3, f);
  fclose(f);
}

static void Dump(const QvMotionRecord* newest, const QvMotionRecord* previous, const uint8_t* picture,
                 int32_t width) {
  const size_t pixels = size_t(width) * kLines;
  if (newest && newest->width == width)
    for (size_t i = 0; i < pixels; i++) IdColour(newest->ids[i], &g_own[3 * i]);
  else
    memset(g_own, 0, pixels * 3);
  WritePpm("build/_mot_prev.ppm", g_previous, width, kLines);
  WritePpm("build/_mot_cur.ppm", picture, width, kLines);
  WritePpm("build/_mot_back.ppm", g_back, width, kLines);
  WritePpm("build/_mot_own.ppm", g_own, width, kLines);

  long step = Decimal(&g_swStep, 64);
  if (step < 1) step = 64;
  const int32_t w4 = width * kSeriesScale, h4 = kLines * kSeriesScale;
  std::vector<uint8_t> work(size_t(w4) * size_t(h4) * 3, 0);
  // The last phase is clamped to 256, so the series ends there whatever the step: 100 gives 0,
  // 100, 200, 256.
  for (long t = 0;; t += step) {
    const int32_t at = t < 256 ? int32_t(t) : 256;
    uint8_t* out = work.data();
    g_running = 1;
    // The first renderer to return non-zero supplies the picture. The plain interpolation runs
    // only when the parallel one returned 0 and the hook is empty or did too.
    if (!QvMotionInterpolateParallel(newest, previous, picture, width, at, kSeriesScale, out) &&
        !(g_hooks.worldRenderBetween &&
          g_hooks.worldRenderBetween(g_hooks.user, newest, previous, picture, width, at, kSeriesScale, out)))
      QvMotionInterpolate(newest, previous, picture, width, at, kSeriesScale, out);
    g_running = 0;
    char path[64];
    snprintf(path, sizeof path, "build/_mot_t%03d.ppm", at);
    WritePpm(path, out, w4, h4);
    if (at == 256) break;
  }
}

static int Differs(const uint8_t* a, const uint8_t* b) { return a[0] != b[0] || a[1] != b[1] || a[2] != b[2]; }

void QvDebugMotionCheck(const QvMotionRecord* newest, const QvMotionRecord* previous, const uint8_t* picture,
                        int32_t width, int32_t frame) {
  if (g_level < 0) {
    // Any non-zero number turns the check on; only levels above 1 add lines.
    const long level = Decimal(&g_swLevel, 0);
    // Negative numbers become 1 because a negative g_level means "not read yet" and would have the
    // switch read on every call.
    g_level = level == 0 ? 0 : level < 0 ? 1 : level > 1000 ? 1000 : int32_t(level);
    if (g_level && !g_registered) {
      atexit(Summary);
      g_registered = 1;
    }
  }
  // The width limit keeps the copies and the reprojection within the static buffers. A call turned
  // away here leaves the stored previous picture untouched.
  if (g_level == 0 || !picture || width < 1 || width > kQvMotionMaxWidth) return;
  const size_t bytes = size_t(width) * kLines * 3;

  // Only a pair of valid records over a previous frame of this width is
  // compared: anything else would count against a stale reprojection.
  if (g_havePrevious && g_previousWidth == width && newest && previous && newest->valid && previous->valid) {
    g_running = 1;
    QvMotionInterpolate(newest, previous, picture, width, 0, 1, g_back);
    g_running = 0;
    // The switch must be set as well as match, otherwise the fallback of -1 would select a frame
    // numbered -1.
    const int dumpFrame = QvEnvSet(&g_swDump) && Decimal(&g_swDump, -1) == long(frame);
    // A reprojection identical to the newest picture means nothing was displaced, so the frame is
    // not counted, even if its pixels changed in place. The dump frame passes regardless and is
    // counted too.
    if (memcmp(g_back, picture, bytes) != 0 || dumpFrame) {
      int32_t plain = 0, reprojected = 0;
      for (size_t i = 0; i < bytes; i += 3) {
        // A pixel counts once however many of its channels differ, so a frame adds at most 544 x
        // 224 = 121856 and the 32-bit counters suffice.
        plain += Differs(picture + i, g_previous + i);
        reprojected += Differs(g_back + i, g_previous + i);
      }
      g_totals.frames++;
      g_totals.plain += plain;
      g_totals.reprojected += reprojected;
      if (dumpFrame) Dump(newest, previous, picture, width);
      if (g_level > 1)
        printf("motion: f%d cam (%d,%d) %d objects: plain %ld, reprojected %ld\n", frame,
               newest->cameraX - previous->cameraX, newest->cameraY - previous->cameraY, newest->objectCount,
               long(plain), long(reprojected));
      if (g_level > 2)
        printf("motion:   cam %d,%d -> %d,%d o2 %d,%d -> %d,%d o3 %d,%d -> %d,%d bg3 %d,%d -> %d,%d\n",
               previous->cameraX, previous->cameraY, newest->cameraX, newest->cameraY, previous->bg2X,
               previous->bg2Y, newest->bg2X, newest->bg2Y, previous->bg3X, previous->bg3Y, newest->bg3X,
               newest->bg3Y, previous->captionX, previous->captionY, newest->captionX, newest->captionY);
      if (g_level > 3) {
        printf("motion:   q cam %.3f,%.3f spr", newest->fitCameraX, newest->fitCameraY);
        // The trace line lists at most the first 12 objects.
        const int32_t n = newest->objectCount < 12 ? newest->objectCount : 12;
        for (int32_t i = 0; i < n; i++)
          printf(" %d@%d,%d(%.3f,%.3f)", newest->objectIds[i], newest->objectX[i], newest->objectY[i],
                 newest->fitObjectX[i], newest->fitObjectY[i]);
        printf("\n");
      }
      if (g_level > 1) fflush(stdout);
    }
  }
  // Must follow the comparison and the dump, which still need the old picture. It also runs when
  // the records were unusable, so the next call compares against the frame directly before it.
  memcpy(g_previous, picture, bytes);
  g_previousWidth = width;
  g_havePrevious = 1;
}
