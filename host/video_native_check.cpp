/*
 * Prints totals from up to three diagnostics of one presented frame. The check, the census and the
 * bench each try the field's redraw first and the overworld's when the field's refuses, then judge
 * the result: differing pixels, the kind of redraw that accepted, or the time taken. The hook
 * table behind both redraws may lack entries, and a missing one counts as a refusal. Totals, the
 * open census run and the scratch buffers are file statics that carry over from present to
 * present. The motion records must still be those of the frame passed in, so the caller flips them
 * afterwards.
 */
#include "host/video_native_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/env_switch.h"
#include "host/pacing.h"
#include "host/video_geometry.h"
#include "host/video_redraw.h"

namespace {

// Frames checked, of them those that differ, and the differing pixels.
struct CheckCounts {
  long frames, differ, px;
};

// The values index kKindNames, and the first four also index CensusScene::counts, so names and
// order must change together. kSequence has no slot in counts.
enum CensusKind { kField, kOverworld, kReprojected, kStill, kSequence, kKinds };

struct CensusScene {
  uint32_t scene;
  int32_t counts[4];  // field, overworld, reprojected, still (sequence included)
};

}  // namespace

static constexpr int32_t kPixelLines = 4;
// A run must last at least this many presents to be printed; shorter ones end silently.
static constexpr int32_t kCensusRun = 8;
// Once the table is full, presents of a further scene go uncounted, though they still take part in
// the runs.
static constexpr int32_t kCensusScenes = 64;
static constexpr int32_t kBenchScale = 4;

static const char* const kKindNames[kKinds] = {"field", "overworld", "reprojected", "still", "sequence"};

static QvVideoScratch g_mine, g_census, g_bench;
// g_fx holds a subset of g_field: a field frame whose record has windows is counted in both.
static CheckCounts g_field{}, g_fx{}, g_world{};
static int g_field_dumped = 0, g_world_dumped = 0;

// -1 means no run has begun, which keeps CensusRunEnd from printing before the first present.
static int g_run_kind = -1;
static int32_t g_run_first = 0, g_run_last = 0;
static long g_run_length = 0;
static CensusScene g_scenes[kCensusScenes];
static int32_t g_scene_count = 0;
static long g_census_presents = 0;

static long g_bench_draws = 0;
static double g_bench_ms = 0;

static QvEnvSwitch g_sw_check{"QV_NATIVECHECK"};
static QvEnvSwitch g_sw_dump_scene{"QV_NATIVEDUMP_SCENE"};
static QvEnvSwitch g_sw_census{"QV_NATIVE_CENSUS"};
static QvEnvSwitch g_sw_bench{"QV_NATIVE_BENCH"};

static const QvVideoRedrawHooks* Hooks() { return QvVideoRedrawHooksGet(); }

// Without a record or the hook the facts stay all zero, so such a frame is filed under scene 0.
static QvVideoMotionFacts Facts(const QvMotionRecord* m) {
  QvVideoMotionFacts f{};
  const QvVideoRedrawHooks* h = Hooks();
  if (m && h->motionFacts) h->motionFacts(h->user, m, &f);
  return f;
}

// The field's native redraw of a valid record; 0 when it refuses.
static int FieldRedraw(const uint8_t* frame, int32_t width, int32_t phase, int32_t scale, uint8_t* out) {
  const QvVideoRedrawHooks* h = Hooks();
  QvMotionRecord* cur = QvVideoMotionCurrent();
  // An invalid current record is refused here, before the hook is called; the previous record is
  // passed on without a test.
  if (!h->motionInterpolateParallel || !QvVideoMotionValid(cur)) return 0;
  return h->motionInterpolateParallel(h->user, cur, QvVideoMotionPrevious(), frame, width, phase, scale, out) ? 1 : 0;
}

// The overworld's native redraw; 0 when it refuses or is not there.
static int WorldRedraw(const uint8_t* frame, int32_t width, int32_t phase, int32_t scale, uint8_t* out) {
  const QvVideoRedrawHooks* h = Hooks();
  if (!h->worldRenderBetween) return 0;
  return h->worldRenderBetween(h->user, QvVideoMotionCurrent(), QvVideoMotionPrevious(), frame, width, phase, scale, out) ? 1 : 0;
}

static long DifferingPixels(const uint8_t* a, const uint8_t* b, int32_t width) {
  long n = 0;
  const size_t pixels = size_t(width) * kQvVideoLines;
  // A pixel counts once, however many of its three bytes differ.
  for (size_t i = 0; i < pixels; i++)
    if (memcmp(a + 3 * i, b + 3 * i, 3)) n++;
  return n;
}

// QV_NATIVEDUMP_SCENE (hex) keeps the first-mismatch pictures for its scene.
static bool DumpWanted(uint32_t scene) {
  const char* v = QvEnvValue(&g_sw_dump_scene);
  // Unset or empty accepts every scene. The value is read in base 16, so "1F" selects scene 31.
  if (!v || !*v) return true;
  return strtoul(v, nullptr, 16) == scene;
}

// The first differing pixels with what the record says drew them, then the
// record's camera and layer set.
static void FirstMismatchLines(const uint8_t* mine, const uint8_t* frame, int32_t width, const QvMotionRecord* m,
                               const QvVideoMotionFacts& f) {
  const QvVideoRedrawHooks* h = Hooks();
  int32_t shown = 0;
  const size_t pixels = size_t(width) * kQvVideoLines;
  for (size_t i = 0; i < pixels && shown < kPixelLines; i++) {
    const uint8_t* a = mine + 3 * i;
    const uint8_t* b = frame + 3 * i;
    if (!memcmp(a, b, 3)) continue;
    shown++;
    // The index runs along the rows: at width 256, pixel 600 is x 88, y 2.
    int32_t x = int32_t(i % size_t(width)), y = int32_t(i / size_t(width));
    int own = h->motionOwn ? h->motionOwn(h->user, m, x, y) : 0;
    printf("nativecheck:   px (%d,%d) own %02X mine %d,%d,%d fb %d,%d,%d; its sprite pixels:", x, y, own & 0xFF,
           a[0], a[1], a[2], b[0], b[1], b[2]);
    // The hook returns the index of a sprite at or after from, and anything lower ends the list.
    // An answer of 3 makes the next search start at 4; without the hook the loop never runs.
    for (int32_t from = 0; h->motionSpritePixel;) {
      QvVideoSpritePixel e{};
      int32_t at = h->motionSpritePixel(h->user, m, x, y, from, &e);
      if (at < from) break;
      printf(" [#%d own %02X hole %d %d,%d,%d]", at, e.own, e.hole, e.r, e.g, e.b);
      from = at + 1;
    }
    printf("\n");
  }
  printf("nativecheck:   cam %d,%d o2 %d,%d o3 %d,%d main %X sub %X blend %X subop %d half %d sizes", f.cameraX,
         f.cameraY, f.bg2X, f.bg2Y, f.bg3X, f.bg3Y, f.mainLayers, f.subLayers, f.mathsLayers, f.subtract, f.half);
  for (int32_t i = 0; i < 6; i++) printf(" %dx%d", f.canvasWidth[i], f.canvasHeight[i]);
  printf("\n");
}

static void FieldCheck(const uint8_t* mine, const uint8_t* frame, int32_t width, int32_t present, long level) {
  const QvMotionRecord* m = QvVideoMotionCurrent();
  const QvVideoMotionFacts f = Facts(m);
  const long px = DifferingPixels(mine, frame, width);
  g_field.frames++;
  if (px) {
    g_field.differ++;
    g_field.px += px;
    if (level >= 2) printf("nativediff: f%d scene %X px %ld\n", present, f.scene, px);
    // A mismatch in an unwanted scene leaves the flag clear, so the pictures are kept for the
    // first one in the wanted scene.
    if (!g_field_dumped && DumpWanted(f.scene)) {
      g_field_dumped = 1;
      QvVideoPpmWrite("build/_native_mine.ppm", mine, width);
      QvVideoPpmWrite("build/_native_fb.ppm", frame, width);
      printf("nativecheck: first mismatch at present %d scene %X: %ld px\n", present, f.scene, px);
      FirstMismatchLines(mine, frame, width, m, f);
    }
  }
  if (g_field.frames % 500 == 0)
    printf("nativecheck: %ld frames, %ld differ, %ld px\n", g_field.frames, g_field.differ, g_field.px);
  // From here on only frames with windows count, again with the px already found above.
  if (!f.windows) return;
  g_fx.frames++;
  if (px) {
    g_fx.differ++;
    g_fx.px += px;
  }
  if (g_fx.frames % 100 == 0)
    printf("nativecheck-fx: %ld frames (iris %d colour %d caption %d now), %ld differ, %ld px\n", g_fx.frames,
           f.iris, f.colour, f.caption, g_fx.differ, g_fx.px);
}

// Keeps the overworld's totals apart from the field's, with its own dump flag and picture names,
// so a mismatch in one does not use up the other's dump.
static void WorldCheck(const uint8_t* mine, const uint8_t* frame, int32_t width, int32_t present, long level) {
  const uint32_t scene = Facts(QvVideoMotionCurrent()).scene;
  const long px = DifferingPixels(mine, frame, width);
  g_world.frames++;
  if (px) {
    g_world.differ++;
    g_world.px += px;
    if (level >= 2) printf("nativediff-ow: f%d scene %X px %ld\n", present, scene, px);
    if (!g_world_dumped && DumpWanted(scene)) {
      g_world_dumped = 1;
      QvVideoPpmWrite("build/_native_ow_mine.ppm", mine, width);
      QvVideoPpmWrite("build/_native_ow_fb.ppm", frame, width);
    }
  }
  if (g_world.frames % 100 == 0)
    printf("nativecheck-ow: %ld frames, %ld differ, %ld px\n", g_world.frames, g_world.differ, g_world.px);
}

// QV_NATIVECHECK: the game frame drawn again at phase 256 and scale 1 must
// be the frame itself.
static void NativeCheck(const uint8_t* frame, int32_t width, int32_t present) {
  // The switch's number is the level: from 2 up, each differing frame gets a line of its own
  // besides the periodic totals.
  const long level = QvEnvLong(&g_sw_check, 1);
  uint8_t* mine = QvVideoScratchGrow(&g_mine, size_t(width) * kQvVideoLines * 3);
  if (!mine) return;
  // A frame that both redraws refuse enters no total, so the frame counts can lag behind the
  // presents.
  if (FieldRedraw(frame, width, 256, 1, mine)) FieldCheck(mine, frame, width, present, level);
  else if (WorldRedraw(frame, width, 256, 1, mine)) WorldCheck(mine, frame, width, present, level);
}

// What a picture between this frame and the previous one would be drawn by.
static int CensusKindOf(const uint8_t* frame, int32_t width) {
  const QvVideoRedrawHooks* h = Hooks();
  // The title is settled before any redraw is tried, so it is never filed under another kind.
  if (h->titleRunning && h->titleRunning(h->user)) return kSequence;
  uint8_t* out = QvVideoScratchGrow(&g_census, size_t(width) * kQvVideoLines * 3);
  if (!out) return kStill;
  // Only the answers matter here; the pictures drawn into the scratch buffer are not looked at.
  if (FieldRedraw(frame, width, 128, 1, out)) return kField;
  if (WorldRedraw(frame, width, 128, 1, out)) return kOverworld;
  if (h->motionInterpolate && h->motionInterpolate(h->user, QvVideoMotionCurrent(), QvVideoMotionPrevious(), frame, width, 128, 1, out))
    return kReprojected;
  return kStill;
}

static void CensusRunEnd() {
  if (g_run_kind >= 0 && g_run_length >= kCensusRun)
    printf("native-census-run: f%d-f%d %s\n", g_run_first, g_run_last, kKindNames[g_run_kind]);
}

// QV_NATIVE_CENSUS: runs of one kind, and every 1,000 presents the counts
// of each scene.
static void Census(const uint8_t* frame, int32_t width, int32_t present) {
  const int kind = CensusKindOf(frame, width);
  // A run needs consecutive present numbers as well as one kind: field at f10 to f19 and again at
  // f21 makes two runs. The open run is printed only when a later present breaks it.
  if (kind == g_run_kind && present == g_run_last + 1) {
    g_run_last = present;
    g_run_length++;
  } else {
    CensusRunEnd();
    g_run_kind = kind;
    g_run_first = g_run_last = present;
    g_run_length = 1;
  }
  const uint32_t scene = Facts(QvVideoMotionCurrent()).scene;
  CensusScene* at = nullptr;
  for (int32_t i = 0; i < g_scene_count && !at; i++)
    if (g_scenes[i].scene == scene) at = &g_scenes[i];
  if (!at && g_scene_count < kCensusScenes) {
    at = &g_scenes[g_scene_count++];
    *at = {scene, {}};
  }
  // kSequence is 4, one past the end of counts, so it is folded into still.
  if (at) at->counts[kind == kSequence ? kStill : kind]++;
  if (++g_census_presents % 1000) return;
  for (int32_t i = 0; i < g_scene_count; i++) {
    const CensusScene& s = g_scenes[i];
    printf("native-census: f%d scene %X field %d overworld %d reprojected %d still %d\n", present, s.scene,
           s.counts[kField], s.counts[kOverworld], s.counts[kReprojected], s.counts[kStill]);
  }
}

// QV_NATIVE_BENCH: one native redraw at phase 128 and scale 4 a present.
static void Bench(const uint8_t* frame, int32_t width) {
  uint8_t* out = QvVideoScratchGrow(&g_bench, size_t(width) * kBenchScale * kQvVideoLines * kBenchScale * 3);
  if (!out) return;
  // The clock starts before the field is tried, so an overworld draw includes the time of the
  // field's refusal.
  const double start = QvHostClockMs();
  const char* kind = nullptr;
  if (FieldRedraw(frame, width, 128, kBenchScale, out)) kind = kKindNames[kField];
  else if (WorldRedraw(frame, width, 128, kBenchScale, out)) kind = kKindNames[kOverworld];
  if (!kind) return;
  g_bench_ms += QvHostClockMs() - start;
  // The time is never cleared between lines, so each line gives the mean over all draws so far,
  // not over the last 200.
  if (++g_bench_draws % 200) return;
  printf("native-bench: %s %d wide, %.2f ms a draw (%ld draws)\n", kind, width, g_bench_ms / double(g_bench_draws),
         g_bench_draws);
}

void QvVideoNativeChecks(const uint8_t* frame, int32_t width, int32_t present) {
  // The width is bounded before any buffer size is computed from it.
  if (!frame || width <= 0 || width > kQvVideoMaxWidth) return;
  const int check = QvEnvOn(&g_sw_check), census = QvEnvOn(&g_sw_census), bench = QvEnvOn(&g_sw_bench);
  if (!check && !census && !bench) return;
  if (check) NativeCheck(frame, width, present);
  if (census) Census(frame, width, present);
  if (bench) Bench(frame, width);
  fflush(stdout);
}

void QvVideoNativeCheckTestReset() {
  for (QvVideoScratch* s : {&g_mine, &g_census, &g_bench}) {
    // The buffer is freed before its struct is cleared, since clearing first would lose the
    // pointer.
    free(s->data);
    *s = {};
  }
  g_field = g_fx = g_world = {};
  g_field_dumped = g_world_dumped = 0;
  g_run_kind = -1;
  g_run_first = g_run_last = 0;
  g_run_length = 0;
  memset(g_scenes, 0, sizeof g_scenes);
  g_scene_count = 0;
  g_census_presents = 0;
  g_bench_draws = 0;
  g_bench_ms = 0;
  for (QvEnvSwitch* sw : {&g_sw_check, &g_sw_dump_scene, &g_sw_census, &g_sw_bench}) QvEnvForget(sw);
}
