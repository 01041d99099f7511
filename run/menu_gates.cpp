// The gates that open a menu from the frame loop: X for the main menu (field
// and overworld), Y and the overworld's own request for the party exchange,
// the script's op $C8 requests (shop, save point, exchange, load screen) and
// the naming screen; then the end of the load screen and the two fade holds
// that keep the field moving while its picture fades under a menu.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "field/field_camera.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_field.h"
#include "field/host_requests.h"
#include "field/joypad.h"
#include "field/pal_anim_run.h"
#include "field/vm_requests.h"
#include "field/wram.h"
#include "menu/menu_rules.h"
#include "menu/menu_services.h"
#include "run/debug_switches.h"
#include "run/frame_loop.h"
#include "run/menu_gates.h"
#include "run/menu_shell.h"
#include "run/menu_switches.h"
#include "run/run_record.h"
#include "run/text_box_host.h"

static QvEnvSwitch g_menuGateSw{"QV_MENUGATE"};

void QvRunMenuGatesTestReset() {
  QvEnvForget(&g_menuGateSw);
  QvMenuSwitchesTestReset();
}

static constexpr uint16_t kPadY = 0x0002;  // console layout, bit 1
static constexpr uint16_t kPadX = 0x0200;  // console layout, bit 9

static int32_t FrameOf(const QvRun* run) { return int32_t(run->frame); }
static uint8_t Ram(const QvWram* w, uint32_t addr) { return QvWramRead8(w, addr); }

// The conditions every gate shares: nothing else owns the screen.
static int ScreenFree(const QvRun* run, const QvFrameLoop* loop) {
  return run->menu.state == kQvMenuClosed && !loop->battle && !QvRunGameOverPending(run) &&
         run->menu.savedField != nullptr;
}
static int TransitionIdle(const QvRun* run) { return run->transition == 0 && !run->loadRequest; }

// The field's own readiness for a menu: the script has handed control to
// the player and asks nothing of the host.
static int FieldReady(const QvRun* run, const QvWram* w) {
  const QvFieldState* s = run->field;
  return s && QvFieldControlFlag(s) && Ram(w, 0x7E0162) == 0 && Ram(w, 0x7E0110) == 0 &&
         !QvFieldHostRequestPending(s);
}

// Every opening: state 1 with its first fade counter, and off the overworld
// the current game frame kept as the menu's field picture.
static void OpenCommon(QvRun* run, const QvFieldState* fadeState) {
  QvMenuShellState& m = run->menu;
  m.state = kQvMenuFadingOut;
  m.fade = QvMenuFadeStart(run->cl.menuTest ? nullptr : fadeState, run->overworld);
  if (!run->overworld && run->frameRgb && m.savedField) memcpy(m.savedField, run->frameRgb, kQvMenuPictureBytes);
}

// The play-time clock counts the frame a field menu opens in, unless this
// frame is not an ordinary field frame.
static void OpeningClock(QvRun* run, const QvFrameLoop* loop, QvWram* w) {
  if (loop->battle || loop->resetInProgress || loop->stage > 0 || run->gate.phase.state == 3 || loop->fadeInStarted)
    return;
  QvPlayTimeTick(w);
}

// The main menu's opening settings: the remembered cursors, the ribbon
// option and the member under the cursor.
static void MainMenuOpen(QvRun* run, const QvFrameLoop* loop, QvWram* w) {
  QvMenuShellState& m = run->menu;
  OpenCommon(run, run->field);
  m.savedDetailSlot = -1;
  const uint8_t settings = Ram(w, 0x7E2990);
  const int keepCursors = (settings & 0x20) != 0;
  if (!keepCursors) {
    QvWramWrite8(w, 0x7E041A, 0);
    QvWramWrite8(w, 0x7E0413, 0);
    QvWramWrite8(w, 0x7E0412, 0);
    QvWramWrite8(w, 0x7E0411, 0);
  }
  const uint8_t option = Ram(w, 0x7E0411);
  m.ribbonOption = option >= 6 ? 0 : option;
  QvMenuOptOverride(&m.ribbonOption);
  if (keepCursors) {
    m.memberCursor = (int32_t(Ram(w, 0x7E0412)) + int32_t(Ram(w, 0x7E0413))) % 3;
  } else {
    m.memberCursor = 0;
    for (uint32_t i = 0; i < 3; i++) {
      if (!(Ram(w, 0x7E2980 + i) & 0x80)) {
        m.memberCursor = int32_t(i);
        break;
      }
    }
  }
  m.screen = kQvScreenRibbon;
  if (run->overworld) {
    QvWramWrite8(w, 0x7E027C, 5);
    return;
  }
  OpeningClock(run, loop, w);
  QvWramWrite8(w, 0x7E0407, 0xFF);  // stops the play-time clock
  if (run->cl.menuTest)
    QvMenuFieldSnapshot(run->field, run->leadX, run->leadY, run->leadFacing, run->leadStepFacing, &m.openSnap);
}

// X: the main menu. Off the overworld it acts on the press; on the
// overworld while held, and the world may ask for it itself.
static void MainMenuGate(QvRun* run, QvFrameLoop* loop, QvWram* w) {
  QvMenuShellState& m = run->menu;
  const QvFieldState* s = run->field;
  int held = (loop->rawPad & kPadX) || loop->walkX;
  if (run->cl.headless && run->cl.menuTest && FrameOf(run) == 0) held = 1;
  const int pressed = held && !m.xLatch;
  m.xLatch = held ? 1 : 0;

  int acts = run->overworld ? held : pressed;
  int worldAsks = 0;
  if (run->overworld && Ram(w, 0x7E027E) != 0) {
    worldAsks = Ram(w, 0x7E027C) == 5;
    acts = 0;  // a held button alone does not count while the world is busy
  }
  const int ready = run->overworld ? Ram(w, 0x7E027C) == 1 : FieldReady(run, w);
  const int idle = ScreenFree(run, loop) && TransitionIdle(run);

  if (pressed && m.state == kQvMenuClosed && QvEnvOn(&g_menuGateSw)) {
    printf("menugate-x: f%d ow=%d offloop=%d (seq=%d shell=%d name=%d) explore=%d $0162=%02X $0110=%02X fade=%d "
           "battle=%d -> %s\n",
           FrameOf(run), run->overworld, QvFieldHostRequestPending(s), QvFieldSceneRequest(s),
           QvFieldLoadScreenRequest(s), QvFieldNamingRequest(s), QvFieldControlFlag(s), Ram(w, 0x7E0162),
           Ram(w, 0x7E0110), run->transition, loop->battle, idle && acts && ready ? "OPEN" : "refused");
  }
  if (idle && (acts || worldAsks) && (ready || worldAsks)) MainMenuOpen(run, loop, w);
}

static void ExchangeSettings(QvMenuShellState& m, int32_t kind) {
  m.screen = kQvScreenExchange;
  m.exchangeKind = kind;
  m.exchangeSub = 0;
}

// The overworld asks for the exchange with $027C = 9.
static void WorldExchangeGate(QvRun* run, QvFrameLoop* loop, QvWram* w) {
  if (!run->overworld || Ram(w, 0x7E027C) != 9 || !ScreenFree(run, loop) || !TransitionIdle(run)) return;
  OpenCommon(run, nullptr);
  ExchangeSettings(run->menu, 3);
  if (QvMenuShopTrace()) printf("exchange: f%d overworld Y ($027C = 9) -> mode 5, screen $07\n", FrameOf(run));
}

// Y on the field: the exchange, once the story allows it ($7F:0000 >= 73).
static void FieldExchangeGate(QvRun* run, QvFrameLoop* loop, QvWram* w) {
  QvMenuShellState& m = run->menu;
  const int held = (loop->pad & kPadY) != 0;
  const int pressed = held && !m.yLatch;
  m.yLatch = held ? 1 : 0;
  if (!pressed || run->overworld || !run->field || !ScreenFree(run, loop) || !TransitionIdle(run)) return;
  if (Ram(w, 0x7E0126) != 0 || Ram(w, 0x7F0000) < 73 || !FieldReady(run, w)) return;
  OpenCommon(run, run->field);
  ExchangeSettings(m, 1);
  OpeningClock(run, loop, w);
  QvWramWrite8(w, 0x7E0407, 0xFF);
  if (QvMenuShopTrace()) printf("exchange: f%d Y -> mode 5, screen $07\n", FrameOf(run));
}

// What the script's requests need: a location, its field free to hand over.
static int ScriptGateFree(const QvRun* run, const QvFrameLoop* loop) {
  return ScreenFree(run, loop) && !run->overworld && run->field && !loop->inputFrozen;
}

// Op $C8's requests in their order; 1 when one opened.
static int ScriptRequestGates(QvRun* run, QvFrameLoop* loop, const QvWram* w) {
  if (!ScriptGateFree(run, loop)) return 0;
  QvMenuShellState& m = run->menu;
  QvFieldState* s = run->field;
  const int32_t special = QvFieldSpecialRequest(s);
  if (special >= 0 && (special & 0x80)) {
    OpenCommon(run, s);
    m.screen = kQvScreenShop;
    m.ribbonOption = 0;
    m.shop = 1;
    m.shopNumber = special & 0x3F;
    QvMenuShopNoOverride(&m.shopNumber);
    if (QvMenuShopTrace())
      printf("shop: f%d op C8 %02X -> shop %02X (mode 2, screen $0C)\n", FrameOf(run), unsigned(special),
             unsigned(m.shopNumber & 0xFF));
    return 1;
  }
  const int32_t savePoint = QvFieldSavePointRequest(s);
  if (savePoint >= 0) {
    OpenCommon(run, s);
    m.ribbonOption = 5;
    m.screen = kQvScreenSavePoint;
    m.savePoint = 1;
    m.saveSlot = 0;
    m.savePrompt = 0;
    m.saveAnswer = 0;
    if (QvMenuShopTrace())
      printf("savepoint: f%d op C8 %02X -> mode 6, screen $0B\n", FrameOf(run), unsigned(savePoint));
    return 1;
  }
  if (QvFieldExchangeRequest(s)) {
    OpenCommon(run, s);
    ExchangeSettings(m, 2);
    if (QvMenuShopTrace())
      printf("exchange: f%d op C8 00 -> mode 5, screen $07 (bright %d, $0119 %02X)\n", FrameOf(run),
             QvFieldVmBrightness(s), Ram(w, 0x7E0119));
    return 1;
  }
  const int32_t loader = QvFieldLoadScreenRequest(s);
  if (loader >= 0 && !m.loadActive && m.loadResult == -2) {
    OpenCommon(run, s);
    m.ribbonOption = 0;
    m.screen = kQvScreenLoader;
    m.loadScreen = 1;
    m.loadRow = -1;
    if (QvMenuNameTrace())
      printf("loader: f%d op C8 %02X -> mode 0, screen $0E\n", FrameOf(run), unsigned(loader));
    return 1;
  }
  return 0;
}

// A naming or load-screen request that has just arrived is reported once
// (it was made in the previous frame's field tick).
static void ParkedNotes(QvRun* run) {
  const QvFieldState* s = run->field;
  if (!s) return;
  QvMenuShellState& m = run->menu;
  const int naming = QvFieldNamingRequest(s) >= 0;
  const int loader = QvFieldLoadScreenRequest(s) >= 0;
  const int trace = QvMenuNameTrace();
  if (trace && naming && !m.namingWasPending) printf("naming: f%d op C8 parked\n", FrameOf(run) - 1);
  if (trace && loader && !m.loaderWasPending) printf("loader: f%d op C8 parked\n", FrameOf(run) - 1);
  m.namingWasPending = naming;
  m.loaderWasPending = loader;
}

// The naming screen; a headless run with QV_NAMEAS names the member itself.
static void NamingGate(QvRun* run, QvFrameLoop* loop) {
  if (!ScriptGateFree(run, loop)) return;
  QvFieldState* s = run->field;
  const int32_t request = QvFieldNamingRequest(s);
  if (request < 0) return;
  const char* nameAs = QvRunDebugEnvGet()->nameAs;
  if (run->cl.headless && nameAs && nameAs[0]) return;
  QvMenuShellState& m = run->menu;
  OpenCommon(run, s);
  m.ribbonOption = 0;
  m.screen = kQvScreenNaming;
  m.naming = 1;
  m.namingMember = request & 0x3F;
  m.namingSub = 0;
  m.namingFlag = 0;
  if (QvMenuNameTrace())
    printf("naming: f%d op C8 %02X -> mode 3, screen $0D, $0A01 = %02X\n", FrameOf(run), unsigned(request | 0xC0),
           unsigned(m.namingMember));
}

void QvRunMenuGates(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return;
  QvRunDebugEnvRead();
  QvWram* w = QvRunMenuWram(run);
  MainMenuGate(run, loop, w);
  WorldExchangeGate(run, loop, w);
  FieldExchangeGate(run, loop, w);
  ScriptRequestGates(run, loop, w);
  ParkedNotes(run);
  NamingGate(run, loop);
  // A menu opened in this frame fades the field from this frame on.
  QvMenuShellState& m = run->menu;
  if (!loop->menuFadeOutHold && m.state == kQvMenuFadingOut && m.fade < 15 && !run->overworld && run->field) {
    loop->menuFadeOutHold = 1;
    loop->menuFadeHold = 1;
  }
}

void QvRunLoadScreenEnd(QvRun* run, QvFrameLoop*) {
  if (!run) return;
  QvMenuShellState& m = run->menu;
  if (!m.loadScreen) return;
  const QvWram* w = QvRunMenuWram(run);
  // A blank cartridge has nothing to load: the screen ends once the field
  // has faded out.
  const int blank = m.state == kQvMenuFadingOut && m.fade == 15 && Ram(w, 0x7F0061) == 0;
  const int closed = m.state == kQvMenuClosing && m.loadClosingWait <= 0;
  if (!blank && !closed) return;
  if (blank) {
    m.loadResult = -3;
  } else {
    m.loadResult = m.loadChosen;
    if (run->cl.headless)
      printf("loader: fade-out %d frames (C2/83CA, -2 per frame) -> blank\n", m.loadFadeOutFrames);
  }
  m.state = kQvMenuClosed;
  m.loadChosen = -1;
  m.loadCursor[0] = m.loadCursor[1] = -1;
  m.loadScreen = 0;
  m.screen = kQvScreenRibbon;
  QvMenuBufReset();
}

// The field keeps its camera, windows, palette cycle and frame counter
// running while its picture fades under a menu.
void QvRunMenuFadeHold(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return;
  QvMenuShellState& m = run->menu;
  QvFieldState* s = run->field;
  QvWram* w = QvRunMenuWram(run);
  if (loop->menuFadeInHold) {
    m.fade++;
    const int32_t level = m.fade > 15 ? 15 : (m.fade < 0 ? 0 : m.fade);
    QvWramWrite8(w, 0x7E0119, uint8_t(level));
    QvFieldVmBrightnessLoad(s);
    if (m.fade >= 1 && m.fade <= 15) {
      QvFieldCameraOffsetsClear(s);
      QvFieldCameraUpdate(s);
      QvFieldHdmaFlip(w);
      QvFieldPalAnimRun(w);
      QvNmiCounterTick(w);
    }
    return;
  }
  if (!loop->menuFadeOutHold) return;
  m.fade++;
  if (m.shop || m.naming || m.loadScreen || m.savePoint || m.exchangeKind == 2) {
    QvFieldCameraOffsetsClear(s);
    QvFieldCameraUpdate(s);
    QvFieldPalAnimRun(w);
  } else {
    QvFieldHdmaFlip(w);
  }
  QvNmiCounterTick(w);
  int32_t level = 15 - m.fade;
  level = level < 0 ? 0 : (level > 15 ? 15 : level);
  QvWramWrite8(w, 0x7E0119, uint8_t(level));
  QvFieldVmBrightnessLoad(s);
}
