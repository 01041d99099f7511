// The whole field picture of the synthetic location with 64 sprites on the
// screen: the steps a still field frame runs every game frame (no re-bake),
// at the console's 256 columns and at the widest 544.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "field/wram.h"
#include "host/options.h"
#include "render/field_picture.h"
#include "support/field_frame.h"
#include "support/oam_fixture.h"

namespace {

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
  for (auto _ : state) {
    QvTestFieldFrameCompose(*ff);
    benchmark::DoNotOptimize(ff->headless.last[0]);
  }
  if (ff->headless.last_width != width) state.SkipWithError("the frame came out at another width");
  state.counters["bakes"] = ff->picture.bakes;
  state.SetLabel(std::to_string(width) + " x 224, 64 sprites");
  QvHostDisplayFillSet(nullptr, nullptr);
  QvTestRenderReset();
}

// The reference: one copy of a frame of the same size (3 bytes a pixel).
void FrameCopy(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * 224 * 3;
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(state.range(0)) + " x 224 x 3 bytes");
}

BENCHMARK(FieldPicture)->Arg(256)->Arg(544)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameCopy)->Arg(256)->Arg(544)->Unit(benchmark::kMicrosecond);

}  // namespace
