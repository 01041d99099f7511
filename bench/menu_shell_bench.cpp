// The menu shell's own share of two menu frames, each beside a copy of the
// 256 x 224 RGB frame it makes (the counter "copies" is the frame's time in
// those copies):
// - a frame of the field fading out (state 1) without a field state: the
//   saved field picture scaled into the frame, the clocks and counters;
// - an open menu's frame (state 2) at half brightness with the field stash:
//   the stash of $0920-$1DFF taken, the screen's picture (an empty slot, so
//   only the shell is timed) scaled by the brightness.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "field/wram.h"
#include "frame_copy_ratio.h"
#include "menu/menu_shell_steps.h"
#include "run/menu_frame.h"
#include "run/menu_shell.h"
#include "run/run_record.h"

namespace {

struct ShellRig {
  std::unique_ptr<QvRun> run{new QvRun{}};
  std::vector<uint8_t> field = std::vector<uint8_t>(size_t(kQvMenuPictureBytes)),
                       menu = std::vector<uint8_t>(size_t(kQvMenuPictureBytes)),
                       frame = std::vector<uint8_t>(size_t(kQvMenuPictureBytes) + 64);
  ShellRig() {
    QvMenuShellReset(&run->menu, field.data(), menu.data());
    for (size_t i = 0; i < field.size(); i++) field[i] = uint8_t(i * 7 + 3);
    run->frameRgb = frame.data() + 64;  // away from the saved pictures' page offsets
    static const QvMenuFrameHooks none{nullptr, [](void*, QvRun*, uint8_t*) {}};
    QvMenuFrameHooksSet(&none);
  }
  ~ShellRig() { QvMenuFrameHooksSet(nullptr); }
};

void BM_MenuFadeOutFrame(benchmark::State& state) {
  ShellRig rig;
  QvMenuShellState& m = rig.run->menu;
  QvBenchPerFrameCopy(state, "copies", [&] {
    m.state = kQvMenuFadingOut;
    m.fade = 6;  // level 8 on this frame
    QvRunMenuFrame(rig.run.get(), nullptr);
    benchmark::DoNotOptimize(rig.run->frameRgb);
  });
}
BENCHMARK(BM_MenuFadeOutFrame);

void BM_MenuOpenFrameWithStash(benchmark::State& state) {
  ShellRig rig;
  QvMenuShellState& m = rig.run->menu;
  QvWram* w = QvWramGet();
  m.screen = 99;  // a screen without a step: nothing but the shell runs
  QvBenchPerFrameCopy(state, "copies", [&] {
    QvMenuStashTake(&m, w, kQvMenuStashField);
    m.state = kQvMenuOpen;
    m.openFrame = 18;
    m.openCounter = 40;
    m.fadeFlag = 0;
    m.brightness = 7;
    QvRunMenuFrame(rig.run.get(), nullptr);
    benchmark::DoNotOptimize(rig.run->frameRgb);
  });
}
BENCHMARK(BM_MenuOpenFrameWithStash);

}  // namespace
