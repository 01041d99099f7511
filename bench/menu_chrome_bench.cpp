// The menus' chrome beside a copy of the 256 x 224 RGB frame it paints (the
// counter "copies" is the chrome's time in those copies):
// - the main menu's chrome: the demo's made-up maps, every tile a window or
//   backdrop tile, the member patch lighting one of three panels;
// - the same map painted with no window tiles (nothing shaded), the
//   renderer's own share without the gradient.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "data/table_registry.h"
#include "field/wram.h"
#include "frame_copy_ratio.h"
#include "menu/menu_chrome.h"
#include "menu/menu_draw.h"
#include "menu/menu_screen_switches.h"
#include "support/demo_chrome.h"
#include "support/menu_chrome_tables.h"
#include "support/table_pack_writer.h"

namespace {

// The demo's chrome tables copied into the program's tables.
struct ChromeRig {
  QvTestChromeTables tables;
  std::unique_ptr<QvWram> w{new QvWram{}};
  std::vector<uint8_t> frame = std::vector<uint8_t>(kQvBenchFrameBytes + 64);
  ChromeRig() {
    QvTestTablePack pack = QvTestTablePackMake();
    QvTestDemoChromeSet(pack);
    for (const char* name : {"qvMenuChromeTile", "qvMenuChromePal", "qvMenuChromeSavePal", "qvMenuChromeRibbonTM",
                             "qvMenuChromeEnteredTM", "qvMenuWinList"}) {
      const QvTestPackTable* t = QvTestPackTableFind(pack, name);
      const QvTableDesc* d = QvTableDescFind(name);
      if (t && d) memcpy(d->dest, t->data.data(), d->size);
    }
    for (uint32_t i = 0; i < 9; i++) QvWramWrite8(w.get(), 0x7E2980 + i, i < 3 ? uint8_t(i) : 0x80);
    QvMenuChromePartySet(w.get());
    QvMenuChromeMemberSet(1);
  }
  ~ChromeRig() { QvMenuChromePartySet(nullptr); }
  uint8_t* Frame() { return frame.data() + 64; }
};

void BM_MenuMainChrome(benchmark::State& state) {
  ChromeRig rig;
  QvBenchPerFrameCopy(state, "copies", [&] {
    QvMenuChromeDraw(rig.Frame(), 0, 0, 0);
    benchmark::DoNotOptimize(rig.Frame());
  });
}
BENCHMARK(BM_MenuMainChrome);

void BM_MenuChromeWithoutWindowTiles(benchmark::State& state) {
  ChromeRig rig;
  std::vector<uint16_t> map(32 * 28, uint16_t(800));
  QvBenchPerFrameCopy(state, "copies", [&] {
    QvMenuTilemapDraw(rig.Frame(), map.data(), 0, qvMenuChromePal);
    benchmark::DoNotOptimize(rig.Frame());
  });
}
BENCHMARK(BM_MenuChromeWithoutWindowTiles);

}  // namespace
