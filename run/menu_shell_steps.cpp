#include "run/menu_shell_steps.h"

#include <cstdio>
#include <cstring>

#include "audio/cpu_timeline.h"
#include "audio/sound_mailbox.h"
#include "base/env_switch.h"
#include "data/rom_image.h"
#include "field/host_objects.h"
#include "field/vm.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_rules.h"
#include "menu/menu_services.h"
#include "oracle/timing_rules.h"
#include "run/menu_screens2.h"
#include "run/menu_shell.h"
#include "run/menu_switches.h"
#include "run/not_ported.h"
#include "run/run_record.h"

static QvMenuShellHooks g_hooks;

// Each empty slot says so once.
static uint8_t g_saidCharge, g_saidSetup, g_saidReconcile, g_saidReload, g_saidRedraw;

void QvMenuShellHooksSet(const QvMenuShellHooks* hooks) {
  g_hooks = hooks ? *hooks : QvMenuShellHooks{};
}

void QvMenuShellStepsTestReset() {
  g_hooks = QvMenuShellHooks{};
  g_saidCharge = g_saidSetup = g_saidReconcile = g_saidReload = g_saidRedraw = 0;
}

static int64_t OpenCharge(QvRun* run) {
  if (g_hooks.openCharge) return g_hooks.openCharge(g_hooks.user, run);
  QvRunNotPorted(&g_saidCharge, "the menu cost model's charge of the opening (0 cycles)");
  return 0;
}

static void OpenSetup(QvRun* run, int32_t n) {
  if (g_hooks.openSetup) {
    g_hooks.openSetup(g_hooks.user, run, n);
    return;
  }
  QvRunNotPorted(&g_saidSetup, "the screens' set-up programs of the menu opening");
}

static void Reconcile(QvRun* run) {
  if (g_hooks.reconcile) {
    g_hooks.reconcile(g_hooks.user, run);
    return;
  }
  QvRunNotPorted(&g_saidReconcile, "the party objects' reconciliation after a menu");
}

// The reload's estimate without its cost: the world's return, or a
// location's fixed passes, over a frame of 346,888 master cycles.
static int32_t ReloadEstimate(const QvRun* run) {
  const int64_t cycles = run->overworld ? 2105982 : 259160;
  return int32_t((cycles + 346887) / 346888);
}

static int32_t Reload(QvRun* run) {
  if (g_hooks.reload) return g_hooks.reload(g_hooks.user, run);
  QvRunNotPorted(&g_saidReload, "the reload of the location or the world after a menu (the estimate's black frames)");
  return ReloadEstimate(run);
}

static void ExchangeRedraw(QvRun* run, uint8_t* picture) {
  if (g_hooks.exchangeRedraw) {
    g_hooks.exchangeRedraw(g_hooks.user, run, picture);
    return;
  }
  QvRunNotPorted(&g_saidRedraw, "the exchange's redraw during its closing fade");
}

static void FrameBlack(QvRun* run) {
  if (run->frameRgb) memset(run->frameRgb, 0, size_t(kQvMenuPictureBytes));
}

// The frame the screen goes live, by the mode, from the end of the stretch.
static int32_t OpenFrameOf(const QvMenuShellState* m, QvWram* w) {
  const int32_t s0 = m->readyFrame;
  if (m->shop) return QvTimingNmiHoldRead() ? s0 : s0 + 4;
  if (m->savePoint || m->exchangeKind != 0) return s0 + 2;
  if (m->naming) {
    const int named = (w && QvWramRead8(w, 0x7E299F) != 0) || m->namingMember != 0;
    return named ? s0 + QvMenuNmiHoldExtra() : s0;
  }
  if (m->loadScreen) return QvTimingNmiHoldRead() ? s0 : s0 + 1;
  return s0 + (m->ribbonOption == 2 || m->ribbonOption == 3 ? 1 : 2);
}

static const char* PreludeLabel(const QvMenuShellState* m) {
  if (m->naming) return "naming";
  if (m->loadScreen) return "loader";
  return "menu";
}

// The end of the field's fade-out: the field stashed, the opening's hold
// priced, the open frame chosen, the menu prelude posted.
void QvMenuShellEnter(QvRun* run) {
  if (!run) return;
  QvMenuShellState* m = &run->menu;
  QvWram* w = QvRunMenuWram(run);

  // The field as the menu found it: $0920-$1DFF, the lead, the party objects.
  if (w) memcpy(m->wramStash, QvWramBytes(w) + (kQvMenuStashFirst - 0x7E0000), size_t(kQvMenuStashBytes));
  m->leadStash[0] = run->leadX;
  m->leadStash[1] = run->leadY;
  for (int k = 0; k < kQvMenuPartyObjects; k++) {
    m->objectStashed[k] = -1;
    m->objectStash[k][0] = m->objectStash[k][1] = 0.0;
    const uint8_t offset = w ? QvWramRead8(w, 0x7E0197 + 2 * uint32_t(k)) : 0x80;  // object offset 2n, bit 7: none
    if (offset & 0x80) continue;
    const int n = offset >> 1;
    if (QvFieldObjPosGet(run->field, n, &m->objectStash[k][0], &m->objectStash[k][1])) m->objectStashed[k] = n;
  }
  m->stashed = 1;

  // The NMI-off stretch of the opening, then the clocks run; an opening the
  // cost model cannot price takes the game's 16 frames.
  const int64_t cycles = OpenCharge(run);
  const int64_t whole = cycles / kQvMenuOpenFrameCycles;
  const int32_t frames = cycles <= 0 ? 16 : whole > 0x3FFFFFFF ? 0x3FFFFFFF : int32_t(whole);
  const int32_t ready = frames + QvCostBiasLookup("menu");
  m->readyFrame = ready < 1 ? 1 : ready;
  m->openFrame = OpenFrameOf(m, w);

  // Buttons and directions held from the field do not count.
  m->pad.aLatch = m->pad.bLatch = 1;
  m->pad.leftSuppressed = m->pad.rightSuppressed = 1;
  m->brightness = 0;
  m->frameByte = 0;
  m->openCounter = 0;
  m->state = kQvMenuOpen;
  m->fade = 0;

  if (w) QvSoundMenuPrelude(QvWramBytes(w), PreludeLabel(m));
}

static int MainMenuMode(const QvMenuShellState* m) {
  return !m->shop && !m->savePoint && !m->exchangeKind && !m->naming && !m->loadScreen;
}

static void Post3(QvWram* w, uint8_t command, uint8_t p1, uint8_t p2) {
  QvWramWrite8(w, 0x7E1E00, command);
  QvWramWrite8(w, 0x7E1E01, p1);
  QvWramWrite8(w, 0x7E1E02, p2);
  QvSoundPost(QvWramBytes(w));
}

// The song the exchange replaces: kept in $0F0E for the close, and the
// exchange's own asked for unless it already plays.
static void ExchangeSongTake(QvMenuShellState* m, QvWram* w) {
  if (QvWramRead8(w, 0x7F01CF) & 0x40) return;
  const uint8_t song = QvWramRead8(w, QvWramRead8(w, 0x7E0D32) ? 0x7E29AE : 0x7E02AE);
  QvWramWrite8(w, 0x7E0F0E, song);
  if (song == 0x3E) return;
  QvWramWrite8(w, 0x7E0F0F, 1);
  m->exchangeSongPhase = 3;
  Post3(w, 0x81, 0x08, 0x01);
}

// C2/CBBF: the exchange song, once the driver has taken the last command.
static void ExchangeSongChange(QvRun* run, QvWram* w, int32_t n) {
  QvMenuShellState* m = &run->menu;
  if (QvSoundDriverBusy()) {
    if (m->openFrame < n + 3) m->openFrame = n + 3;
    return;
  }
  Post3(w, 0x14, 0x3E, 0x80);
  Post3(w, 0x81, 0x01, 0xFF);
  const int32_t wait = 0;  // the posts' NMIs are not counted here
  m->exchangeSongPhase = 1;
  m->openFrame = (n + wait > m->openFrame - 2 ? n + wait : m->openFrame - 2) + 2;
  if (QvMenuSfxTrace()) {
    printf("menusfx-menu: f%d exchange song 14 3E, 81 01 FF (C2/CBBF) -- %d + %d frame(s)\n", int32_t(run->frame),
           wait, 0);
    fflush(stdout);
  }
}

// The load screen opens on the first slot that holds a valid save, else on
// "New Game" (row 3, which always qualifies).
static int32_t FirstValidRow(QvWram* w) {
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  QvMenuContext c{};
  QvMenuContextInit(&c, w, rom, len, QvSramGet());
  return QvMenuLoaderRowValid(&c, 0, 0);
}

// The naming screen's set-up: the name being edited from the member's entry
// and the page to start on: the battle-mode page on the game's first naming
// (member 0 with $299F still 0), else the letter grid; after the battle-mode
// page has faded, the grid.
static void NamingSetUp(QvMenuShellState* m, QvWram* w) {
  if (m->namingSub == kQvNamingModeLeave) {
    m->namingSub = kQvNamingGrid;  // the edit goes on where the page left it
    return;
  }
  QvMenuNamingLoad(&m->namingEdit, w, m->namingMember);
  const int first = w && QvWramRead8(w, 0x7E299F) == 0 && m->namingMember == 0;
  m->namingSub = first ? kQvNamingModePage : kQvNamingGrid;
}

void QvMenuShellOpenStep(QvRun* run) {
  if (!run) return;
  QvMenuShellState* m = &run->menu;
  const int32_t n = m->openCounter;
  if (m->state != kQvMenuOpen || n > m->openFrame) return;
  QvWram* w = QvRunMenuWram(run);
  FrameBlack(run);

  // The opening's first frame is 1: a ready frame of 0 or 1 sets up on it.
  const int32_t beforeReady = m->readyFrame - 1 < 1 ? 1 : m->readyFrame - 1;
  const int32_t atReady = m->readyFrame < 1 ? 1 : m->readyFrame;
  const int32_t live = m->openFrame;  // the song change may move it
  // The battle-mode page has faded: the opening runs again and sets up the grid.
  if (m->naming && m->namingSub == kQvNamingModeLeave) NamingSetUp(m, w);
  if (n == live) {
    m->fadeFlag = 1;
    m->fadeDirection = 0;
  }
  if (n == 1) m->shownColourSet = -1;
  if (n == beforeReady && w) {
    m->chosenStyle = QvWramRead8(w, 0x7E2991) & 7;
    if (m->naming) QvWramWrite8(w, 0x7E0071, uint8_t(m->namingMember));
    if (m->exchangeKind != 0) QvWramWrite8(w, 0x7E0067, 7);
  }
  if (MainMenuMode(m) && m->screen >= 0 && m->screen <= 6 &&
      ((n == live && m->ribbonOption == 0) || (n == atReady && m->ribbonOption == 4)))
    m->shownColourSet = m->chosenStyle;
  if (n == atReady) {
    if (m->savePoint) {
      m->saveSlot = 0;
      m->savePrompt = 0;
    }
    if (m->loadScreen && m->loadRow < 0) m->loadRow = FirstValidRow(w);
    if (m->naming) NamingSetUp(m, w);
    if (m->shop) {
      m->shownColourSet = m->chosenStyle;
      if (w) QvWramWrite8(w, 0x7E0D75, 7);
    }
    if (m->exchangeKind != 0) {
      m->shownColourSet = m->chosenStyle;
      if (w) {
        QvWramWrite8(w, 0x7E0071, 0);
        QvWramWrite8(w, 0x7E0D36, 0);
        QvWramWrite8(w, 0x7E0D37, 0);
        ExchangeSongTake(m, w);
      }
    }
  }
  if (m->exchangeKind != 0 && m->exchangeSongPhase == 3 && n >= atReady && w) ExchangeSongChange(run, w, n);
  if (n == m->openFrame && m->exchangeKind != 0) {
    m->exchangeWaveStart = int32_t(run->frame);
    m->exchangePhase = 1;
    if (w) QvWramWrite8(w, 0x7E0D75, 2);
  }
  OpenSetup(run, n);
  if (n >= m->readyFrame && w) QvMenuSfxThrottleTick(w);
}

// C2/CC33: the field's song back after the exchange's own.
static void ExchangeClosePosts(QvWram* w) {
  const uint8_t song = QvWramRead8(w, 0x7E0F0E);
  const uint8_t level = QvWramRead8(w, 0x7E04FB);
  const uint8_t v = level ? level : 0xFF;
  QvWramWrite8(w, 0x7E1E00, 0x11);
  QvWramWrite8(w, 0x7E1E01, song);
  QvWramWrite8(w, 0x7E1E02, 0x80);
  QvWramWrite8(w, 0x7E1E03, 0x80);
  QvSoundPost(QvWramBytes(w));
  QvWramWrite8(w, 0x7E1E00, 0x81);
  QvWramWrite8(w, 0x7E1E01, 0x10);
  QvWramWrite8(w, 0x7E1E02, v);
  QvWramWrite8(w, 0x7E1E03, v);
  QvSoundPost(QvWramBytes(w));
  if (QvMenuSfxTrace()) {
    printf("menusfx-menu: exchange close 11 %02X, 81 10 %02X (C2/CC33) -- %d frame(s)\n", song, v, 0);
    fflush(stdout);
  }
}

static void StashRestore(QvRun* run, QvWram* w) {
  QvMenuShellState* m = &run->menu;
  if (!m->stashed) return;
  if (w) memcpy(QvWramBytes(w) + (kQvMenuStashFirst - 0x7E0000), m->wramStash, size_t(kQvMenuStashBytes));
  run->leadX = m->leadStash[0];
  run->leadY = m->leadStash[1];
  for (int k = 0; k < kQvMenuPartyObjects; k++) {
    const int n = m->objectStashed[k];
    if (n < 0) continue;
    double x = 0.0, y = 0.0;
    const int placed = QvFieldObjPosGet(run->field, n, &x, &y);
    if (!placed || x != m->objectStash[k][0] || y != m->objectStash[k][1])
      QvFieldObjPlace(run->field, n, m->objectStash[k][0], m->objectStash[k][1]);
  }
  m->stashed = 0;
}

static int SnapsEqual(const QvMenuFieldSnap& a, const QvMenuFieldSnap& b) {
  return a.location == b.location && a.x == b.x && a.y == b.y && a.facing == b.facing &&
         a.objectFacing == b.objectFacing && a.hash == b.hash;
}

static void CloseFrame(QvRun* run, QvWram* w) {
  QvMenuShellState* m = &run->menu;
  // The menu picture fades out by 2 a frame.
  if (m->brightness > 0) {
    m->brightness = m->brightness - 2 < 0 ? 0 : m->brightness - 2;
    if (m->loadScreen) m->loadFadeOutFrames++;
    if (m->exchangeKind != 0 && m->exchangeWaveStart >= 0 && m->savedMenu) ExchangeRedraw(run, m->savedMenu);
    if (run->frameRgb) {
      if (m->savedMenu) {
        for (int32_t i = 0; i < kQvMenuPictureBytes; i++)
          run->frameRgb[i] = uint8_t(int32_t(m->savedMenu[i]) * m->brightness / 15);
      } else {
        FrameBlack(run);
      }
    }
    return;
  }

  FrameBlack(run);
  // Dark: the exchange's song gives way to the field's first, once the
  // driver has taken the last command.
  if (m->exchangeKind != 0 && m->exchangeSongPhase == 1) {
    if (QvSoundDriverBusy()) return;
    if (w) ExchangeClosePosts(w);
    m->exchangeSongPhase = 2;
    m->exchangeCloseCountdown = 0;  // the posts' NMIs are not counted here
    return;
  }
  if (m->exchangeCloseCountdown > 0) {
    m->exchangeCloseCountdown--;
    return;
  }
  // An exchange that kept the field's song still holds one dark frame.
  if (m->exchangeKind != 0 && m->exchangeSongPhase == 0) {
    m->exchangeSongPhase = 2;
    return;
  }

  StashRestore(run, w);
  Reconcile(run);
  const int32_t black = Reload(run);
  m->blackFrames = black < 0 ? 0 : black;
  m->blackCounter = 0;
  m->state = kQvMenuBlack;

  if (run->cl.menuTest) {
    QvMenuFieldSnap after{};
    QvMenuFieldSnapshot(run->field, run->leadX, run->leadY, run->leadFacing, run->leadStepFacing, &after);
    m->menuTestResume = SnapsEqual(after, m->openSnap) ? 1 : 0;
  }
}

void QvMenuShellCloseStep(QvRun* run) {
  if (!run) return;
  QvMenuShellState* m = &run->menu;
  if (m->state != kQvMenuClosing) return;
  QvWram* w = QvRunMenuWram(run);
  CloseFrame(run, w);
  if (m->state == kQvMenuClosing && w) QvWramWrite8(w, 0x7E0D10, uint8_t(m->brightness));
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
