// The main menu's page with a full active party (three members with their
// gear, the clock and the gold, the status page of the lead, the ribbon),
// drawn into the 256 x 224 RGB frame beside a copy of that frame (the
// counter "copies" is the page's time in those copies); and the same page
// without its chrome. The demo's made-up
// chrome, icons, font and party are loaded; the menu font's glyphs go through
// the program's tile drawing as the run's callbacks do.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "field/wram.h"
#include "frame_copy_ratio.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"
#include "menu/menu_screen_switches.h"
#include "render/text_font.h"
#include "support/demo_menu_font.h"
#include "support/demo_party.h"

namespace {

std::vector<uint8_t> g_font;

template <int R, int G, int B>
void Glyph(uint8_t* frame, int32_t tile, int32_t x, int32_t y) {
  static const uint8_t kPal[12] = {0, 0, 0, 24, 33, 41, uint8_t(R / 2), uint8_t(G / 2), uint8_t(B / 2), R, G, B};
  QvTextTileDraw(g_font.data(), frame, tile, x, y, kPal);
}

// The page of the main menu over the demo's full party; `chrome` 0 leaves
// the chrome out (a chrome slot that draws nothing), to show the page's own
// share.
void MainMenu(benchmark::State& state, int chrome) {
  g_font = QvTestDemoMenuFont();
  QvTestDemoPartyTablesLoad();
  QvWram* w = QvWramCreate();
  memset(w->bytes, 0, sizeof w->bytes);
  QvTestDemoPartyWramPut(w);
  std::vector<uint8_t> rom(0x400000, 0);
  for (int32_t kind = 0; kind < 8; kind++) rom[size_t(0x3FCF33 + kind)] = 100;
  QvMenuContext c{};
  c.wram = w;
  c.wram7f = w->bytes + 0x10000;
  c.rom = rom.data();
  c.romSize = int32_t(rom.size());
  c.menuFont = g_font.data();
  c.tileWhite = Glyph<255, 255, 255>;
  c.tileGrey = Glyph<123, 123, 123>;
  c.tileDim = Glyph<140, 148, 148>;
  QvMenuChromeMemberSet(0);
  QvMenuDraw none{};
  none.chromeDraw = [](void*, uint8_t*, int32_t, int32_t, int32_t) {};
  QvMenuDrawSet(chrome ? nullptr : &none);
  std::vector<uint8_t> buffer(size_t(kQvBenchFrameBytes) + 64);
  uint8_t* frame = buffer.data() + 64;
  QvBenchPerFrameCopy(state, "copies", [&] {
    QvMenuMainDraw(&c, frame, 0);
    benchmark::DoNotOptimize(frame);
  });
  QvMenuDrawSet(nullptr);
  QvWramFree(w);
}

void BM_MainMenuFullParty(benchmark::State& state) { MainMenu(state, 1); }
BENCHMARK(BM_MainMenuFullParty);

void BM_MainMenuFullPartyWithoutChrome(benchmark::State& state) { MainMenu(state, 0); }
BENCHMARK(BM_MainMenuFullPartyWithoutChrome);

}  // namespace
