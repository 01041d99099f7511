// One whole headless field frame as a run takes it: the frame loop's steps,
// the field tick, the field picture and its finish into the headless
// presenter, on the demo yard (three people, one of them walking the road,
// and the script's text box open), at the console's 256 columns and at the
// widest 544 (an interactive run in the display mode). Beside each, a memcpy
// of one presented frame of the same size, so the figure reads as a ratio.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/note.h"
#include "data/asset_container.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "host/options.h"
#include "run/field_finish.h"
#include "run/field_picture_run.h"
#include "run/frame_loop.h"
#include "run/run_record.h"
#include "support/container_writer.h"
#include "support/demo_location.h"
#include "support/field_frame.h"
#include "support/synthetic_font.h"
#include "support/synthetic_location.h"
#include "support/synthetic_scene.h"

namespace {

constexpr int32_t kLines = 224;
constexpr int32_t kWarmUp = 200;  // past the first bake and the script's wait: the box is open

void Quiet(void*, const char*) {}

int32_t Widest(void*, int32_t* width, int32_t* lines) {
  *width = 544;
  *lines = kLines;
  return 1;
}

int Summary(void*, QvRun*) { return 0; }

// The demo yard loaded into the field frame's world, with the people's sprite
// graphics in the ROM and the box's line in the container, and a run record
// over it as start-up leaves a headless run.
struct Yard {
  std::unique_ptr<QvTestFieldFrame> ff;
  QvTestRom rom;
  std::vector<uint8_t> font;
  std::unique_ptr<QvRun> run;

  bool Open() {
    const QvTestFieldLocation loc = QvTestDemoLocationMake();
    ff = QvTestFieldFrameOpen(loc);
    if (!ff || !ff->world->loaded) return false;
    QvTestFieldWorld& world = *ff->world;
    QvFieldSceneFree(&world.record);
    QvAssetClose(&world.container);
    QvTestContainer c = QvTestFieldLocationContainer(loc);
    const std::string line = kQvTestDemoLine;
    QvTestContainerAdd(c, kQvAssetDialogue, 0, QvTestRecordList({std::vector<uint8_t>(line.begin(), line.end())}));
    world.container = QvTestSceneOpen(c);
    rom = QvTestDemoRom(loc);
    QvFieldRomSet(rom.data(), int32_t(rom.size()));
    if (!QvTestFieldWorldReload(world, loc.location)) return false;
    font = QvTestFontBuilder(8).Bytes();

    QvRunFieldPictureTestReset();
    QvRunFieldFinishTestReset();
    QvFrameLoopTestReset();
    QvFrameLoopHooks h{};
    h.selftestSummary = Summary;
    QvFrameLoopHooksSet(&h);
    run = std::make_unique<QvRun>();
    QvRun* r = run.get();
    // The run borrows the world's location record; Close hands it back.
    r->scene = world.record;
    r->field = r->scene.state;
    r->drawScene = &r->scene;
    r->assets = &world.container;
    r->textFont = font.data();
    r->textFontSize = uint32_t(font.size());
    r->frameSink = &ff->sink;
    r->brightness = 15;
    r->trans.noLeadLocation = -1;
    r->trans.currentLocation = loc.location;
    r->cl.headless = 1;
    r->cl.reenterLocation = -1;
    r->cl.startX = r->cl.startY = -1;
    return r->field != nullptr;
  }

  // Runs `frames` frames through the loop; its result.
  int Frames(int32_t frames) {
    run->stopFrame = int32_t(run->frame) + frames;
    run->running = 1;
    return QvFrameLoopRun(run.get());
  }

  void Close() {
    QvRunFieldPictureTestReset();
    QvRunFieldFinishTestReset();
    QvFrameLoopTestReset();
    if (ff && run) ff->world->record = run->scene;
    run.reset();
    ff.reset();
    QvFieldRomSet(nullptr, 0);
    QvTestRenderReset();
  }
};

// The frame width the options give: an interactive run in the display mode
// for the wide frame, the plain headless run for 256.
void WidthSet(int32_t width) {
  if (width <= 256) return;
  QvHostInteractiveSet(1);
  QvOptionsGet()->widescreen = 4;
  QvHostDisplayFillSet(Widest, nullptr);
}

void BM_FieldFrameWhole(benchmark::State& state) {
  QvNoteSinkSet(Quiet, nullptr);
  const int32_t width = int32_t(state.range(0));
  Yard yard;
  if (!yard.Open()) {
    state.SkipWithError("the demo yard did not load");
    yard.Close();
    return;
  }
  WidthSet(width);
  if (QvHostFrameWidth() != width) {
    state.SkipWithError("the options give another frame width");
    yard.Close();
    return;
  }
  yard.Frames(kWarmUp);
  const uint64_t presentedBefore = yard.ff->headless.frames;
  int32_t ticks = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(yard.Frames(1));
    benchmark::DoNotOptimize(yard.ff->headless.last[0]);
    ticks += QvFrameLoopGet()->fieldTicks;
  }
  const QvPresenterHeadless& shown = yard.ff->headless;
  if (shown.last_width != width)
    state.SkipWithError("the frame came out at another width");
  else if (shown.frames - presentedBefore != uint64_t(state.iterations()))
    state.SkipWithError("not every frame was presented");
  else if (ticks != int32_t(state.iterations()))
    state.SkipWithError("not every frame ticked the field");
  else if (!yard.run->textBox.open)
    state.SkipWithError("the script's box is not open");
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::to_string(width) + " x 224, 3 people, box open");
  yard.Close();
  QvNoteSinkSet(nullptr, nullptr);
}
BENCHMARK(BM_FieldFrameWhole)->Arg(256)->Arg(544)->Unit(benchmark::kMicrosecond);

// The reference: one presented frame of the same size copied once.
void BM_FrameMemcpy(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * kLines * 3;
  // The copy's target sits 64 bytes in, off the source's offset in its page
  // (a copy between buffers at the same page offset runs many times slower).
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes + 64);
  for (auto _ : state) {
    memcpy(to.data() + 64, from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.SetLabel(std::to_string(state.range(0)) + " x 224 RGB");
}
BENCHMARK(BM_FrameMemcpy)->Arg(256)->Arg(544)->Unit(benchmark::kMicrosecond);

}  // namespace
