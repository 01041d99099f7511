// What the battle glue relies on of the host platform: the pad word's layout
// that the input bits read, the hand-over's two kept console words that
// become the battle's pad word, the F8 edge that ends a battle, and the frame
// width the battle picture is composed at.
#include <gtest/gtest.h>

#include <SDL.h>

#include "battle_draw/battle_host_step.h"
#include "battle_draw/module_link.h"
#include "field/pad_word.h"
#include "host/event_pump.h"
#include "host/input.h"
#include "host/options.h"
#include "support/battle_module_standin.h"

namespace {

class HostContract : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    QvOptionsTestReset();
    QvInputTestReset();
    QvHostEventsTestReset();
  }
  void TearDown() override {
    QvInputTestReset();
    SDL_Quit();
    QvOptionsTestReset();
  }
  void Key(Uint32 type, SDL_Scancode sc, int repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = Uint8(repeat);
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
};

// The host pad word has the layout the input bits are read in: B bit 0, Up
// 4, Down 5, Left 6, Right 7, A 8, L 10, R 11; nothing above bit 11.
TEST_F(HostContract, ThePadWordsButtonsSitWhereTheInputBitsReadThem) {
  struct Case {
    int button;  // the options' button order: up, down, left, right, a, b, x, y, l, r, select, start
    uint16_t bit;
  };
  const Case cases[] = {{0, kQvPadUp}, {1, kQvPadDown}, {2, kQvPadLeft}, {3, kQvPadRight},
                        {4, kQvPadA},  {5, kQvPadB},    {8, kQvPadL},    {9, kQvPadR}};
  for (const Case& c : cases) EXPECT_EQ(qvPadButtonBits[c.button], c.bit) << c.button;
  EXPECT_EQ(QvInputPadRead() & 0xF000, 0);
}

// The hand-over keeps the previous call's console word and this call's; the
// battle's pad word is the previous one.
TEST_F(HostContract, TheHandOverKeepsThePreviousWordForTheBattle) {
  EXPECT_EQ(QvInputPadToGame(kQvPadA), 0x0080);
  EXPECT_EQ(QvInputPadToGame(uint16_t(kQvPadB | kQvPadUp)), 0x8800);
  EXPECT_EQ(QvInputGamePrevious(), 0x0080);
  EXPECT_EQ(QvInputGameCurrent(), 0x8800);
  QvTestBattleModuleInstall();
  QvBattleHostRecord rec{};
  QvBattleContext ctx{};
  QvBattleHostFrame io{};
  io.ctx = &ctx;
  io.leadObject = -1;
  io.gamePrevious = QvInputGamePrevious();
  io.gameCurrent = QvInputGameCurrent();
  QvBattleHostStep(&rec, &io);
  QvBattleModuleSet(nullptr);
  EXPECT_EQ(ctx.battlePad, 0x0080);
}

// F8 going down sets the end request once; its repeat and its release do not.
TEST_F(HostContract, F8DownSetsTheEndRequestOnce) {
  int32_t running = 1;
  QvHostEvents ev{};
  ev.running = &running;
  Key(SDL_KEYDOWN, SDL_SCANCODE_F8);
  QvHostEventsPump(&ev);
  EXPECT_EQ(ev.edgeF8, 1);
  ev.edgeF8 = 0;
  Key(SDL_KEYDOWN, SDL_SCANCODE_F8, 1);
  Key(SDL_KEYUP, SDL_SCANCODE_F8);
  QvHostEventsPump(&ev);
  EXPECT_EQ(ev.edgeF8, 0);
  EXPECT_EQ(running, 1);
}

// 256 without a window; an even width of 256-544 for every widescreen mode.
TEST_F(HostContract, TheFrameWidthIs256WithoutAWindowAndEvenUpTo544) {
  EXPECT_EQ(QvHostFrameWidth(), 256);
  QvOptions o = *QvOptionsGet();
  for (int wide = 0; wide <= 3; wide++)
    for (int aspect = 0; aspect <= 1; aspect++) {
      o.widescreen = wide;
      o.aspect = aspect;
      const int32_t w = QvHostFrameWidthFor(&o, 1);
      EXPECT_EQ(w % 2, 0) << wide << " " << aspect;
      EXPECT_GE(w, 256);
      EXPECT_LE(w, 544);
      EXPECT_EQ(QvHostFrameWidthFor(&o, 0), 256);
    }
}

}  // namespace
