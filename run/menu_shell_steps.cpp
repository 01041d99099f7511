#include "run/menu_shell_steps.h"

#include <cstdio>

#include "audio/sound_mailbox.h"
#include "data/rom_image.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_shell_steps.h"
#include "oracle/cost/menu_open_cost.h"
#include "run/menu_screens2.h"
#include "run/menu_shell.h"
#include "run/menu_switches.h"
#include "run/not_ported.h"
#include "run/run_record.h"
#include "world/world.h"

static QvMenuShellHooks g_hooks;

// Each empty slot says so once.
static uint8_t g_saidSetup, g_saidReload, g_saidRedraw;

void QvMenuShellHooksSet(const QvMenuShellHooks* hooks) {
  g_hooks = hooks ? *hooks : QvMenuShellHooks{};
}

void QvMenuShellStepsTestReset() {
  g_hooks = QvMenuShellHooks{};
  g_saidSetup = g_saidReload = g_saidRedraw = 0;
}

// The menu mode and variant the cost model prices for the opened mode.
static QvCostMenuMode OpenedMode(const QvMenuShellState* m) {
  if (m->loadScreen) return kQvCostMenuLoader;
  if (m->naming) return kQvCostMenuNaming;
  if (m->shop) return kQvCostMenuShop;
  if (m->savePoint) return kQvCostMenuSavePoint;
  if (m->exchangeKind == 2) return kQvCostMenuScriptExchange;
  if (m->exchangeKind) return kQvCostMenuFieldExchange;  // field Y and the world's
  return kQvCostMenuMain;
}

// The opening's price from the cost model over the ROM, the menus' work RAM
// and the battery save; -1 (the shell's 16 frames) without a ROM to price.
static int64_t OpenCharge(QvRun* run) {
  if (g_hooks.openCharge) return g_hooks.openCharge(g_hooks.user, run);
  int32_t romLen = 0;
  const uint8_t* rom = QvRomImageGet(&romLen);
  const QvRomImage* record = QvRomImageRecord();
  if (record && record->blank) rom = nullptr;  // the ROM-free runtime's zeros price nothing
  QvWram* w = QvRunMenuWram(run);
  const QvCostMenuMode mode = OpenedMode(&run->menu);
  return QvCostMenuOpen(rom, romLen, w ? QvWramBytes(w) : nullptr, QvSramGet(), mode.mode, mode.variant);
}

static void OpenSetup(QvRun* run, int32_t n) {
  if (g_hooks.openSetup) {
    g_hooks.openSetup(g_hooks.user, run, n);
    return;
  }
  QvRunNotPorted(&g_saidSetup, "the screens' set-up programs of the menu opening");
}

// The shell has reloaded a location itself; the world's tables come back
// here, where the world is held. The cost is the slot's.
static int32_t Reload(QvRun* run) {
  if (run->overworld && run->world.loaded) QvWorldReload(run->assets ? run->assets : &run->container, &run->world);
  if (g_hooks.reload) return g_hooks.reload(g_hooks.user, run);
  QvRunNotPorted(&g_saidReload, "the reload's cost walk after a menu (the estimate's black frames)");
  return -1;
}

static void ExchangeRedraw(QvRun* run, uint8_t* picture) {
  if (g_hooks.exchangeRedraw) {
    g_hooks.exchangeRedraw(g_hooks.user, run, picture);
    return;
  }
  QvRunNotPorted(&g_saidRedraw, "the exchange's redraw during its closing fade");
}

// The naming screen's set-up: the name being edited from the member's entry
// and the page to start on: the battle-mode page on the game's first naming
// (member 0 with $299F still 0), else the letter grid; after the battle-mode
// page has faded, the grid.
static void NamingSetUp(QvRun* run) {
  QvMenuShellState* m = &run->menu;
  QvWram* w = QvRunMenuWram(run);
  if (m->namingSub == kQvNamingModeLeave) {
    m->namingSub = kQvNamingGrid;  // the edit goes on where the page left it
    return;
  }
  QvMenuNamingLoad(&m->namingEdit, w, m->namingMember);
  const int first = w && QvWramRead8(w, 0x7E299F) == 0 && m->namingMember == 0;
  m->namingSub = first ? kQvNamingModePage : kQvNamingGrid;
}

// The slots the shell's steps call, each through the run's hook or its note.
static int64_t EnvOpenCharge(void* user) { return OpenCharge(static_cast<QvRun*>(user)); }
static void EnvOpenSetup(void* user, int32_t n) { OpenSetup(static_cast<QvRun*>(user), n); }
static void EnvNamingSetUp(void* user) { NamingSetUp(static_cast<QvRun*>(user)); }
static int32_t EnvReload(void* user) { return Reload(static_cast<QvRun*>(user)); }
static void EnvExchangeRedraw(void* user, uint8_t* picture) { ExchangeRedraw(static_cast<QvRun*>(user), picture); }

// What the run lends the shell for one step.
static QvMenuShellEnv EnvOf(QvRun* run) {
  QvMenuShellEnv e{};
  e.field = run->field;
  e.scene = run->field ? &run->scene : nullptr;
  e.wram = QvRunMenuWram(run);
  e.frame = run->frameRgb;
  e.frameNumber = int64_t(run->frame);
  e.overworld = run->overworld;
  e.menuTest = run->cl.menuTest;
  e.leadX = run->leadX;
  e.leadY = run->leadY;
  e.leadFacing = run->leadFacing;
  e.leadStepFacing = run->leadStepFacing;
  e.leadLocation = e.wram ? int32_t(QvWramRead16(e.wram, 0x7E0100) & 0x1FF) : 0;
  e.user = run;
  e.openCharge = EnvOpenCharge;
  e.openSetup = EnvOpenSetup;
  e.namingSetUp = EnvNamingSetUp;
  e.reload = EnvReload;
  e.exchangeRedraw = EnvExchangeRedraw;
  return e;
}

void QvMenuShellEnter(QvRun* run) {
  if (!run) return;
  QvMenuShellEnv e = EnvOf(run);
  QvMenuShellEnter(&run->menu, &e);
}

void QvMenuShellOpenStep(QvRun* run) {
  if (!run) return;
  QvMenuShellEnv e = EnvOf(run);
  QvMenuShellOpenStep(&run->menu, &e);
}

void QvMenuShellCloseStep(QvRun* run) {
  if (!run) return;
  QvMenuShellEnv e = EnvOf(run);
  QvMenuShellCloseStep(&run->menu, &e);
  run->leadX = e.leadX;
  run->leadY = e.leadY;
  run->leadFacing = e.leadFacing;
}

void QvMenuShellTrace(QvRun* run) {
  if (!run || !QvMenuSfxCount()) return;
  const QvMenuShellState* m = &run->menu;
  const QvSoundPostStats* st = QvSoundPostStatsGet();
  printf("menusfx-menu: phase=%d screen=%d opt=%d sub=%d itemrow=%d label=%d pick=%d\n", m->state, m->screen,
         m->ribbonOption, m->subState, m->itemRow, m->labelsRow, m->pickedSlot);
  printf("menusfx-menu: f%d open %d/%d ready %d bright %d black %d/%d\n", int32_t(run->frame), m->openCounter,
         m->openFrame, m->readyFrame, m->brightness, m->blackCounter, m->blackFrames);
  printf("menusfx-menu-count: %ld post(s) from %ld event(s), %ld silent\n", st->menuPosts, st->menuEvents,
         st->menuSilent);
  fflush(stdout);
}
