// Start-up to the first field frame on the synthetic container, in process,
// beside the location load alone on the same container: the ratio shows what
// start-up adds around the load (table pack, container, records, ROM-free
// image, SDL on the dummy driver, buffers).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/note.h"
#include "data/asset_container.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/field_scene.h"
#include "field/location_load.h"
#include "render/field_scene_ops.h"
#include "run/run_main.h"
#include "run/start_hooks.h"
#include "support/start_up_data.h"
#include "support/temp_files.h"

static void Quiet(void*, const char*) {}

static int StopAtFirstFrame(void*, QvRun*) { return 0; }

static const std::string& ContainerPath() {
  static QvTestDir dir;
  static std::string path = QvTestWriteFile(dir.File("assets.dat"), QvTestStartContainer(QvTestStartData{}));
  return path;
}

static void BM_StartUpToFirstFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("QV_NOPACE", "1", 1);
  QvNoteSinkSet(Quiet, nullptr);
  QvStartHooks hooks{};
  hooks.frameLoop = StopAtFirstFrame;
  QvStartHooksSet(&hooks);
  std::string path = ContainerPath();
  for (auto _ : state) {
    QvRunMainTestReset();
    std::vector<std::string> texts = {"orrindale", "--assets", path, "--scene", "33"};
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    int code = QvRunMain(int(texts.size()), argv.data());
    if (code != 0) {
      state.SkipWithError("start-up failed");
      break;
    }
  }
  QvRunMainTestReset();
  QvStartHooksSet(nullptr);
  QvNoteSinkSet(nullptr, nullptr);
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond);

// The reference: the start scene's load alone, on the same ROM-free image.
static void BM_LocationLoadAlone(benchmark::State& state) {
  QvNoteSinkSet(Quiet, nullptr);
  QvAssetContainer c{};
  if (!QvAssetOpen(&c, ContainerPath().c_str()) || !QvRomBlank()) {
    state.SkipWithError("no container");
    return;
  }
  QvRomExcerptsLoad(&c);
  QvRenderFieldSceneOpsInstall();
  QvFieldScene record{};
  for (auto _ : state) {
    QvFieldSceneFree(&record);
    QvFieldStartSpotRequest(1);
    benchmark::DoNotOptimize(QvFieldLocationLoad(&c, &record, 33, nullptr));
  }
  QvFieldSceneFree(&record);
  QvAssetClose(&c);
  QvNoteSinkSet(nullptr, nullptr);
}
BENCHMARK(BM_LocationLoadAlone)->Unit(benchmark::kMillisecond);
