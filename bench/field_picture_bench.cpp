// The whole field picture of the synthetic location with 64 sprites on the
// screen: the steps a still field frame runs every game frame (no re-bake),
// at the console's 256 columns and at the widest 544. Beside it the wide
// side fill alone, with the extension layers only and with the location's
// extension picture and the BG3 blend.
//
// Each picture frame is timed beside a copy of the frame it presented; the
// counter "copies" is the picture's time in those copies. Both are timed on
// the thread's own clock, so that a loaded machine's preemptions count in
// neither, the copies four at a time against the clock's cost. Both copies
// keep the
// destination at the source's offset within a page: with the destination 1
// to 31 bytes past the source modulo 4,096 the processor's string copy
// stalls on every line (some 15 times slower here), which is where two
// heap blocks of 172,032 bytes, one header apart, used to put it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "data/wide_data.h"
#include "field/field_scene.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/field_picture.h"
#include "render/motion_record.h"
#include "render/scene.h"
#include "render/wide_compose.h"
#include "render/wide_margins.h"
#include "support/field_frame.h"
#include "support/oam_fixture.h"
#include "support/temp_files.h"
#include "support/wide_fill_fixture.h"

namespace {

// A buffer of n bytes whose first byte sits at the given offset within a page.
struct PageBuffer {
  uint8_t* block = nullptr;
  uint8_t* bytes = nullptr;
  PageBuffer(size_t n, uintptr_t offset) {
    block = static_cast<uint8_t*>(aligned_alloc(4096, (n + 2 * 4096) / 4096 * 4096));
    if (block) {
      bytes = block + (offset & 4095);
      memset(bytes, 0, n);
    }
  }
  ~PageBuffer() { free(block); }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
};

// The thread's processor time in seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

int32_t Widest(void*, int32_t* width, int32_t* lines) {
  *width = 544;
  *lines = 224;
  return 1;
}

void FieldPicture(benchmark::State& state) {
  auto ff = QvTestFieldFrameOpen(QvTestFieldFrameLocation());
  if (!ff || !ff->world->loaded) {
    state.SkipWithError("the synthetic location did not load");
    return;
  }
  const int32_t width = int32_t(state.range(0));
  if (width > 256) QvHostDisplayFillSet(Widest, nullptr);
  QvWram* w = ff->Wram();
  uint8_t* oam = QvTestOamOf(w);
  const uint8_t colours[4] = {1, 2, 3, 4};
  QvTestSpriteLargeTiles(0, 0x20, colours);
  for (int c = 1; c <= 4; c++) QvTestSpriteColour(w, c & 7, c, QvTestBgr(8 * c, 31 - 6 * c, 4 * c));
  for (int n = 0; n < 64; n++)
    QvTestOamPut(oam, n,
                 {.x = (n % 16) * 16, .y = uint8_t(8 + (n / 16) * 48), .tile = 0x20, .palette = uint8_t(n & 7),
                  .priority = uint8_t(n & 3), .large = true, .hflip = (n & 4) != 0});
  QvTestFieldFrameCompose(*ff);  // the first frame bakes
  // Each frame is timed beside a copy of the frame it presented.
  const size_t bytes = size_t(width) * 224 * 3;
  const uint8_t* frame = ff->headless.last;
  PageBuffer copy(bytes, reinterpret_cast<uintptr_t>(frame));
  if (!copy.bytes) {
    state.SkipWithError("no memory for the reference copy");
    QvHostDisplayFillSet(nullptr, nullptr);
    QvTestRenderReset();
    return;
  }
  double composing = 0, copying = 0;
  constexpr int kCopies = 4;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    QvTestFieldFrameCompose(*ff);
    benchmark::DoNotOptimize(ff->headless.last[0]);
    const double composed = ThreadSeconds();
    // After a first copy, which is not timed, the copies are of warm bytes,
    // not of the cache lines the picture's own buffers pushed out.
    memcpy(copy.bytes, frame, bytes);
    benchmark::ClobberMemory();
    const double warm = ThreadSeconds();
    for (int k = 0; k < kCopies; k++) {
      memcpy(copy.bytes, frame, bytes);
      benchmark::DoNotOptimize(copy.bytes);
      benchmark::ClobberMemory();
    }
    const double copied = ThreadSeconds();
    composing += composed - start;
    copying += (copied - warm) / kCopies;
    state.SetIterationTime(composed - start);
  }
  if (ff->headless.last_width != width) state.SkipWithError("the frame came out at another width");
  state.counters["bakes"] = ff->picture.bakes;
  state.counters["copy_us"] = copying > 0 ? 1e6 * copying / double(state.iterations()) : 0;
  state.counters["copies"] = copying > 0 ? composing / copying : 0;
  state.SetLabel(std::to_string(width) + " x 224, 64 sprites");
  QvHostDisplayFillSet(nullptr, nullptr);
  QvTestRenderReset();
}

// The side fill of a frame of range(0) columns with the view centred over a
// 256-wide location: BG2 and BG3 extending and mirrored, and with range(1)
// the location's extension picture with BG3 blended over it.
void WideSideFill(benchmark::State& state) {
  const int32_t width = int32_t(state.range(0));
  const bool with_picture = state.range(1) != 0;
  QvTestDir dir;
  const std::string file = QvTestWriteFile(dir.File("wide.dat"), QvTestWideFillRoomFile(7, 24, false));
  QvTestEnv env("QV_WIDE_DAT", file.c_str());
  QvWideDataTestReset();
  QvOptionsGet()->steam_margins = with_picture ? 1 : 0;
  QvTestScenePtr s(QvTestSceneMake(QvTestWideFillScene(0x47, 0x46)));
  QvFieldPicture p{};
  if (!s || !QvFieldPictureInit(&p)) {
    state.SkipWithError("the scene or the picture did not build");
    return;
  }
  QvFieldScene fs{};
  fs.scene = s.get();
  fs.location = 7;
  fs.boundsRight = 256;
  fs.boundsBottom = 224;
  fs.pictureWidth = 256;
  fs.pictureHeight = 224;
  p.width = width;
  p.margin = p.centre = (width - 256) / 2;
  p.cameraX = -p.margin;
  p.motion = QvMotionCurrent();
  QvMotionBegin(p.motion, width);
  QvWideFrameLayersSet(6, 6, 0, 0);
  QvFieldPictureFrame f{};
  f.fs = &fs;
  QvWideCompose(&p, &f);  // the first frame draws the canvases and the picture
  for (auto _ : state) {
    QvWideCompose(&p, &f);
    benchmark::DoNotOptimize(p.wideCanvas[0]);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(width) + (with_picture ? " columns, picture and BG3 blend" : " columns, layers"));
  QvFieldPictureFree(&p);
  QvTestRenderReset();
}

// The reference alone: one copy of a frame of the same size (3 bytes a
// pixel), source and destination page-aligned.
void FrameCopy(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * 224 * 3;
  PageBuffer from(bytes, 0), to(bytes, 0);
  if (!from.bytes || !to.bytes) {
    state.SkipWithError("no memory for the copy");
    return;
  }
  memset(from.bytes, 0x5A, bytes);
  for (auto _ : state) {
    memcpy(to.bytes, from.bytes, bytes);
    benchmark::DoNotOptimize(to.bytes);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(state.range(0)) + " x 224 x 3 bytes");
}

BENCHMARK(FieldPicture)->Arg(256)->Arg(544)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(WideSideFill)->Args({544, 0})->Args({544, 1})->Args({288, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameCopy)->Arg(256)->Arg(544)->Unit(benchmark::kMicrosecond);

}  // namespace
