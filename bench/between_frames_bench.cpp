// One picture between two game frames at the widest 544 x 224, scale 1: the
// native redraw on 1 and on 8 threads, the pixel shift, and as the yardstick
// a plain copy of the same bytes.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/between_frames.h"
#include "render/motion_record.h"
#include "support/motion_pair.h"

namespace {

void Pattern(int32_t column, int32_t row, uint8_t rgb[3]) {
  rgb[0] = uint8_t(column * 5);
  rgb[1] = uint8_t(row * 3);
  rgb[2] = uint8_t((column ^ row) & 0xF8);
}

// A panning frame with all six canvases, colour maths, and 64 moving 16 x 16 sprites.
void Prepare(QvTestMotionPair* pair) {
  QvTestMotionPairBegin(pair, 544);
  for (int i = 0; i < 6; i++) QvTestMotionPairCanvas(pair, i, 512, 256, Pattern);
  for (int i = 0; i < 6; i++)
    for (size_t k = 0; k < pair->coverage[i].size(); k++) pair->coverage[i][k] = ((k >> (i + 2)) & 1) != 0;
  pair->layers.mainLayers = 3;
  pair->layers.subLayers = 4;
  pair->layers.mathsLayers = 3;
  pair->layers.half = 1;
  pair->previous->cameraX = 100;
  pair->newest->cameraX = 102;
  pair->previous->cameraY = 40;
  pair->newest->cameraY = 41;
  for (int n = 0; n < 64; n++) {
    int32_t x = (n % 16) * 32 + 8, y = (n / 16) * 48 + 8;
    int32_t slot = QvMotionObjectPush(pair->newest, n, x, y);
    QvMotionObjectPush(pair->previous, n, x - 2, y - 1);
    QvTestMotionPairBlock(pair->newest, x, y, 16, slot, uint8_t(4 * n), 200, 40);
  }
  QvTestMotionPairPicture(pair);
}

void NativeRedraw(benchmark::State& state) {
  static QvTestMotionPair pair;
  Prepare(&pair);
  std::vector<uint8_t> out(pair.picture.size());
  const int threads = int(state.range(0));
  const int was = omp_get_max_threads();
  omp_set_num_threads(threads);
  for (auto _ : state) {
    int r = QvMotionInterpolateParallel(pair.newest, pair.previous, pair.picture.data(), 544, 128, 1, out.data());
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out[0]);
  }
  omp_set_num_threads(was);
  state.SetLabel("544 x 224, " + std::to_string(threads) + " thread(s)");
}

void PixelShift(benchmark::State& state) {
  static QvTestMotionPair pair;
  Prepare(&pair);
  std::vector<uint8_t> out(pair.picture.size());
  for (auto _ : state) {
    int r = QvMotionInterpolate(pair.newest, pair.previous, pair.picture.data(), 544, 128, 1, out.data());
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out[0]);
  }
  state.SetLabel("544 x 224");
}

// The yardstick: copying the frame's bytes once.
void PlainCopy(benchmark::State& state) {
  // The copy's target sits 64 bytes in, off the source's offset in its page
  // (a copy between buffers at the same page offset runs many times slower).
  std::vector<uint8_t> in(3 * 544 * 224, 7), out(in.size() + 64);
  for (auto _ : state) {
    memcpy(out.data() + 64, in.data(), in.size());
    benchmark::DoNotOptimize(out[0]);
    benchmark::ClobberMemory();
  }
  state.SetLabel("544 x 224 RGB");
}

BENCHMARK(PlainCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(NativeRedraw)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PixelShift)->Unit(benchmark::kMicrosecond);

}  // namespace
