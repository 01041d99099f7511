// One shown frame per backend: upload, draw into the whole window and present,
// at 256 and 544 columns x 224 and at scale 1 and 4, on SDL_Renderer's
// software renderer and on OpenGL (Mesa's software renderer), under a private
// X server. The yardstick beside each: a plain copy of the frame's bytes into
// a buffer of the same size.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/presenter.h"
#include "support/xvfb_display.h"

namespace {

// The X server and SDL's video over it, for the whole program.
struct BenchDisplay {
  QvTestXvfb xvfb;
  bool ok = false;
  std::string why;
  BenchDisplay() {
    if (xvfb.Start() != kQvXvfbOk) {
      why = "no private X server: " + xvfb.Why();
      return;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      why = std::string("SDL video does not start: ") + SDL_GetError();
      return;
    }
    ok = true;
  }
  ~BenchDisplay() {
    if (ok) SDL_Quit();
  }
};

BenchDisplay* Display() {
  static BenchDisplay display;
  return &display;
}

std::vector<uint8_t> Frame(int32_t w) {
  std::vector<uint8_t> px((size_t)w * 224 * 3);
  for (size_t i = 0; i < px.size(); i++) px[i] = (uint8_t)(i * 7 + (i >> 9));
  return px;
}

const char* BackendName(int64_t b) { return b == 0 ? "SDL_Renderer software" : "OpenGL"; }

// range(0): 0 SDL_Renderer software, 1 OpenGL; range(1): columns; range(2): scale.
void Present(benchmark::State& state) {
  BenchDisplay* d = Display();
  if (!d->ok) {
    state.SkipWithError(d->why.c_str());
    return;
  }
  const int64_t backend = state.range(0);
  const int32_t w = (int32_t)state.range(1), scale = (int32_t)state.range(2);
  QvVideoConfig cfg;
  QvVideoConfigDefaults(&cfg);
  cfg.backend = backend == 0 ? kQvBackendSdlRenderer : kQvBackendOpenGl;
  cfg.softwareRenderer = backend == 0 ? 1 : 0;
  cfg.vsync = 0;
  cfg.frameWidth = w;
  cfg.windowWidth = w * scale;
  cfg.windowHeight = 224 * scale;
  QvPresenter* p = QvPresenterCreate(&cfg);
  if (!p || QvPresenterBackend(p) != cfg.backend) {
    QvPresenterDestroy(p);
    state.SkipWithError("the backend could not be made");
    return;
  }
  std::vector<uint8_t> px = Frame(w);
  // The first frame builds the driver's pipelines; it is not what is measured.
  QvPresenterUpload(p, px.data());
  QvPresenterDraw(p, nullptr, 0);
  QvPresenterSwap(p);
  for (auto _ : state) {
    QvPresenterUpload(p, px.data());
    QvPresenterDraw(p, nullptr, 0);
    QvPresenterSwap(p);
  }
  state.SetLabel(std::string(BackendName(backend)) + " " + std::to_string(w) + " x 224, scale " +
                 std::to_string(scale) + ": " + QvPresenterName(p));
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)px.size());
  QvPresenterDestroy(p);
}

// The yardstick: the same bytes copied into a buffer of the same size.
void CopyReference(benchmark::State& state) {
  const int32_t w = (int32_t)state.range(1);
  // The copy's target sits 64 bytes in, off the source's offset in its page
  // (a copy between buffers at the same page offset runs many times slower).
  std::vector<uint8_t> px = Frame(w), out(px.size() + 64);
  for (auto _ : state) {
    memcpy(out.data() + 64, px.data(), px.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("memcpy of " + std::to_string(w) + " x 224 x 3 bytes (beside " + BackendName(state.range(0)) +
                 ", scale " + std::to_string(state.range(2)) + ")");
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)px.size());
}

// Each backend's row followed by its yardstick, so that the pair reads as a ratio.
int Register() {
  for (int64_t backend : {0, 1})
    for (int64_t w : {256, 544})
      for (int64_t scale : {1, 4}) {
        benchmark::RegisterBenchmark("Present", Present)
            ->Args({backend, w, scale})
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("CopyReference", CopyReference)
            ->Args({backend, w, scale})
            ->Unit(benchmark::kMicrosecond);
      }
  return 0;
}

const int registered = Register();

}  // namespace
