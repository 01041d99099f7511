// The menu frame: one frame of the menu shell through its states (the field
// picture fading out, the opening frames, the open menu with one screen's
// input, the closing fade, the reload's black frames, the field fading back
// in), the entering of a screen, the screens' dispatcher, the close at the
// end of the fade-in, and the headless limit of a menu frame.
#include <cstdio>
#include <cstring>

#include "audio/sound_mailbox.h"
#include "base/env_switch.h"
#include "base/le.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_requests.h"
#include "field/joypad.h"
#include "field/pal_anim_run.h"
#include "field/vm_requests.h"
#include "field/wram.h"
#include "host/frame_sink.h"
#include "host/input.h"
#include "host/options.h"
#include "menu/menu_rules.h"
#include "menu/menu_desc.h"
#include "menu/menu_services.h"
#include "menu/menu_shell_steps.h"
#include "render/tile_service.h"
#include "run/field_finish.h"
#include "run/frame_loop.h"
#include "run/menu_frame.h"
#include "run/menu_picture.h"
#include "run/menu_screens2.h"
#include "run/menu_shell.h"
#include "run/menu_switches.h"
#include "run/menu_test.h"
#include "run/raw_picture.h"
#include "run/not_ported.h"
#include "run/run_record.h"
#include "run/run_tapes.h"

// Shared by the whole process; an empty picture hook means the built-in menu picture is drawn.
static QvMenuFrameHooks g_hooks{};


// The struct is copied, so the caller's may go away, but whatever its user pointer refers to must
// outlive the hooks. Null brings back the built-in picture.
void QvMenuFrameHooksSet(const QvMenuFrameHooks* hooks) {
  g_hooks = hooks ? *hooks : QvMenuFrameHooks{};
}

void QvRunMenuFrameTestReset() {
  QvMenuFrameHooksSet(nullptr);
  QvMenuSwitchesTestReset();
}

static int32_t FrameOf(const QvRun* run) { return int32_t(run->frame); }

// Every channel of from at level/15 (integer division) into to.
static void Scaled(uint8_t* to, const uint8_t* from, int32_t level) { QvMenuPictureScale(to, from, level); }

// The saved field picture at a fade level; the frame stays without one.
static void FieldAtLevel(QvRun* run, int32_t level) {
  // Each fade frame is scaled afresh from the saved picture, not from the frame before, so the
  // rounding of the integer division does not add up over the fade.
  if (run->frameRgb && run->menu.savedField) Scaled(run->frameRgb, run->menu.savedField, level);
}

// ---- Steps 1-7 ----


// 3-5. The open state's counters, the counted frames and the play time.
static void Clocks(QvRun* run, QvWram* w) {
  // openCounter is raised here, before the state switch reads it, so the opening steps and the
  // input frames see the new value in the same frame.
  QvMenuShellState& m = run->menu;
  if (m.state == kQvMenuOpen) {
    m.openCounter++;
    // The end of the opening's NMI-off stretch lets the play time run again.
    if (m.openCounter == m.readyFrame - 1 && !run->overworld) QvWramWrite8(w, 0x7E0407, 0);
    if (!run->overworld && (m.screen == kQvScreenConfig || (m.screen == kQvScreenRibbon && m.ribbonOption == 3)))
      QvMenuVramClear(0x6E00, 0x6FFF, 0);
  }
  // Counted frames begin at readyFrame, one frame after $0407 was cleared above.
  const int clocked = m.state == kQvMenuOpen && m.openCounter >= m.readyFrame;
  if (clocked || m.state == kQvMenuClosing) {
    m.frameByte = uint8_t(m.frameByte + 1);
    QvWramWrite8(w, 0x7E0D00, m.frameByte);
  }
  // Play time stands still through the black frames and the opening before readyFrame, and ticks
  // in the other states.
  if (m.state != kQvMenuBlack && (m.state != kQvMenuOpen || clocked)) QvPlayTimeTick(w);
}

// 6. The equipment and item screens hide the bag's ids while $0D7E asks for it.
static void BagStash(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  const int onBagScreen = m.state == kQvMenuOpen && (m.screen == kQvScreenEquip || m.screen == kQvScreenItems);
  // bagStashed makes this happen once per visit; a second pass would copy the emptied ids over the
  // saved ones.
  if (onBagScreen && QvWramRead8(w, 0x7E0D7E) != 0 && !m.bagStashed) {
    for (uint32_t i = 0; i < 512; i++) QvWramWrite8(w, 0x7E9B96 + i, QvWramRead8(w, 0x7E2400 + i));
    // All 512 bytes are saved, but just the first 256 are cleared; the second half stays readable.
    for (uint32_t i = 0; i < 256; i++) QvWramWrite8(w, 0x7E2400 + i, 0);
    m.bagStashed = 1;
  } else if (!onBagScreen && m.bagStashed) {
    // Leaving the two screens copies the whole block back, so whatever was written to $2400-$25FF
    // in the meantime is replaced by the saved bytes.
    for (uint32_t i = 0; i < 512; i++) QvWramWrite8(w, 0x7E2400 + i, QvWramRead8(w, 0x7E9B96 + i));
    m.bagStashed = 0;
  }
}

// 7. The exchange screen's background wave steps every second frame.
static void ExchangeWave(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  if (!m.exchangeKind || (m.state != kQvMenuOpen && m.state != kQvMenuClosing)) return;
  // Frames are counted from exchangeWaveStart, where a negative value means no wave. With a start
  // of 100 the wave steps at 102, 104 and so on, not at 100 itself.
  const int64_t start = m.exchangeWaveStart, now = FrameOf(run);
  if (start < 0 || start >= now || ((now - start) & 1) != 0) return;
  if (m.exchangeSongPhase == 2 || m.exchangeCloseCountdown != 0) return;
  // Dark and waiting for the exchange song to leave the driver: the wave rests.
  if (m.state == kQvMenuClosing && m.brightness == 0 && m.exchangeSongPhase == 1 && !QvSoundDriverBusy()) return;
  const QvFieldEngine* e = QvFieldEngineGet();
  QvMenuExchangeWaveStep(w, e->rom, e->romLen);
}

// ---- Step 8: the states ----

static int PaletteModes(const QvMenuShellState& m) {
  // The modes whose fade-out runs the palette animation in place of the HDMA flip.
  return m.shop || m.savePoint || m.naming || m.loadScreen || m.exchangeKind == 2;
}

// The field's brightness at a fade level (not on the overworld).
static void FieldBrightness(QvRun* run, QvWram* w, int32_t level) {
  // The level goes into $0119 first, because the field takes its brightness over from there.
  QvWramWrite8(w, 0x7E0119, uint8_t(level));
  if (run->field) QvFieldVmBrightnessLoad(run->field);
}

// The field keeps ticking for 15 frames while its saved picture darkens: frame 1 shows level 14
// and frame 15 level 0. Frame 16 stays at 0 and enters the menu shell.
static void FadingOut(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  const int32_t n = ++m.fade;
  if (run->field && n >= 1 && n <= 15) {
    if (PaletteModes(m)) QvFieldPalAnimRun(w);
    else QvFieldHdmaFlip(w);
    QvRenderTileService(run->scene.scene, w, run->frame);
    if (!run->overworld) QvNmiCounterTick(w);
  }
  int32_t level = 15 - n;
  if (level < 0) level = 0;
  if (level > 15) level = 15;
  if (!run->overworld && n >= 1) FieldBrightness(run, w, level);
  FieldAtLevel(run, level);
  if (n >= 16) QvMenuShellEnter(run);
}

// The black frames' end may follow the frame tape when it lies within three
// frames of the computed end.
static int TapeFits(QvMenuShellState& m, int32_t tape, int32_t now) {
  // d is the distance to the tape's frame, left the black frames still to come. With 10 of 20
  // frames done and a tape entry 12 frames ahead, d is 12 and left is 10; the difference of 2 is
  // accepted and blackFrames becomes 22. A missing entry, one that is not ahead, or one more than
  // 3 frames off changes nothing.
  const int32_t d = tape - now, left = m.blackFrames - m.blackCounter;
  if (tape < 0 || d < 1 || d - left > 3 || left - d > 3) return 0;
  m.blackFrames = m.blackCounter + d;
  return 1;
}

// The lit tape goes first; the clock tape is asked only when the lit one does not fit.
static void TapeEnd(QvRun* run) {
  const int32_t now = FrameOf(run);
  if (!TapeFits(run->menu, QvRunLitTapeNext(now), now)) TapeFits(run->menu, QvRunClkTapeNext(now), now);
}

// One black frame of the reload. The tape is consulted before the counter moves, so an accepted
// entry makes the first fade-in frame fall on the tape's own frame.
static void Black(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  if (run->frameRgb) memset(run->frameRgb, 0, size_t(kQvMenuPictureBytes));
  if (!run->overworld) TapeEnd(run);
  m.blackCounter++;
  // A sync-free run leaves after its first black frame, whatever was computed.
  if (m.blackCounter >= m.blackFrames || QvOptionsSyncFree()) {
    m.state = kQvMenuFadingIn;
    m.fade = 0;
    if (!run->overworld) {
      // The last black frame already flips the HDMA tables and ticks the NMI counter, ahead of the
      // fade-in's first frame.
      QvFieldHdmaFlip(w);
      QvNmiCounterTick(w);
    }
  }
}

// The mirror of FadingOut: frame 1 shows level 1 and frame 15 level 15, and that same frame closes
// the menu. Here the HDMA flip and the palette animation both run, in whichever mode the menu was
// opened.
static void FadingIn(QvRun* run, QvFrameLoop* loop, QvWram* w) {
  QvMenuShellState& m = run->menu;
  const int32_t n = ++m.fade;
  if (run->field && n >= 1 && n <= 15) {
    QvFieldHdmaFlip(w);
    QvFieldPalAnimRun(w);
    QvRenderTileService(run->scene.scene, w, run->frame);
    if (!run->overworld) QvNmiCounterTick(w);
  }
  int32_t level = n > 15 ? 15 : n;
  if (level < 0) level = 0;
  if (!run->overworld) FieldBrightness(run, w, level);
  FieldAtLevel(run, level);
  if (n >= 15) QvRunMenuClose(run, loop);
}

// ---- Step 9: the input frame ----

// The menu's pad word: the host's pad with a walk script's or --play input.
static uint16_t MenuPadWord(const QvRun* run, const QvFrameLoop* loop) {
  // Without a frame loop the host's pad is read directly, with no scripted input added.
  if (!loop) return QvInputPadRead();
  uint16_t pad = loop->rawPad;
  // Scripted input is ORed into the raw pad, so real buttons still count beside it. Directions
  // take bits $10 to $80, A is $100 and B is $01.
  if (run->cl.walkScript || run->cl.playPath) {
    if (loop->walkDy < 0) pad |= 0x10;
    if (loop->walkDy > 0) pad |= 0x20;
    if (loop->walkDx < 0) pad |= 0x40;
    if (loop->walkDx > 0) pad |= 0x80;
    if (loop->edges.a || loop->walkHeldA) pad |= 0x100;
    if (loop->walkB) pad |= 0x01;
  }
  return pad;
}

// (value AND mask) - 1 at addr; 1 when it went below 0 (it is then $FF).
void QvMenuDescStart(QvRun* run, int32_t id, int32_t kind, int32_t width, int32_t speed) {
  if (!run) return;
  QvMenuDescStart(QvRunMenuWram(run), &run->menu.desc, id, kind, width, speed);
}

// Only the equipment, item and tech screens show a description.
void QvMenuDescAdvance(QvRun* run) {
  if (!run) return;
  const QvMenuShellState& m = run->menu;
  // The range test relies on the equipment, item and tech screens having neighbouring numbers.
  if (m.screen < kQvScreenEquip || m.screen > kQvScreenTechs) return;
  QvMenuDescStep(&run->menu.desc, QvRunMenuWram(run));
}

// A countdown kept in the low bits. With mask 3 the byte runs $FF, 2, 1, 0 and back to $FF, so it
// reports 1 every fourth call; mask 7 makes that every eighth.
static int BlinkStep(QvWram* w, uint32_t addr, uint8_t mask) {
  const int32_t v = int32_t(QvWramRead8(w, addr) & mask) - 1;
  QvWramWrite8(w, addr, uint8_t(v < 0 ? 0xFF : v));
  return v < 0;
}

static void FlipBit(QvWram* w, uint32_t addr, uint8_t bit) { QvWramWrite8(w, addr, QvWramRead8(w, addr) ^ bit); }

// Runs after the screen's step, so a screen left in this frame already loses its pick blinks here.
static void Blinks(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  if (m.screen != kQvScreenItems) m.pickBlink = 0;
  if (m.screen != kQvScreenForm && m.screen != kQvScreenExchange) m.formPickBlink = 0;
  // While an item's target is being chosen, each of the three party entries has its own countdown
  // at $0DA3 and its own bit in $0DA0.
  if (m.screen == kQvScreenItems && m.itemTarget >= 0 && m.partyBlink) {
    for (uint32_t i = 0; i < 3; i++)
      if (BlinkStep(w, 0x7E0DA3 + i, 3)) FlipBit(w, 0x7E0DA0, uint8_t(1u << i));
    QvWramWrite8(w, 0x7E0D9B, 32);  // the item cursor stays hidden
  }
  if (m.pickBlink || m.formPickBlink) {
    if (BlinkStep(w, 0x7E0DA3, 3)) FlipBit(w, 0x7E0DA0, 1);
  }
  if (m.screen == kQvScreenRibbon) m.scrollBar = 0;
  if (m.scrollBar == 1) {
    // The scroll bar's blink is slower than the picks': bit 0 of $0D97 flips every 8 frames
    // against their 4.
    if (BlinkStep(w, 0x7E0D96, 7)) FlipBit(w, 0x7E0D97, 1);
  }
}

static void Picture(QvRun* run) {
  // An installed hook replaces the built-in drawing altogether: with a hook but no frame buffer
  // nothing is drawn. The menu test steps in either case and is told whether there was a picture.
  if (g_hooks.picture && run->frameRgb) g_hooks.picture(g_hooks.user, run, run->frameRgb);
  else if (!g_hooks.picture) QvMenuPictureDraw(run, run->frameRgb);
  QvRunMenuTestStep(run, run->frameRgb != nullptr);
}

// One frame of the open menu, in a fixed order: brightness, pad, the screen's step, description,
// blinks, picture, and only then a close request and the dimming.
static void InputFrame(QvRun* run, QvFrameLoop* loop, QvWram* w) {
  QvMenuShellState& m = run->menu;
  m.fade++;
  // The ramp starts on the second input frame and moves by 2. Rising from 0 it gives 2, 4 and so
  // on up to 14, then 16 held to 15, which ends it after eight frames.
  if (m.openCounter >= m.openFrame + 2 && m.fadeFlag) {
    m.brightness += m.fadeDirection == 0 ? 2 : -2;
    if (m.brightness >= 15) {
      m.brightness = 15;
      m.fadeFlag = 0;
    } else if (m.brightness <= 0) {
      m.brightness = 0;
      m.fadeFlag = 0;
    }
  }
  QvMenuSfxThrottleTick(w);
  // The third argument is true on the first input frame alone, the one right after the opening
  // steps.
  QvMenuPadFill(&m.pad, MenuPadWord(run, loop), m.openCounter == m.openFrame + 1, &m.confirmSuppress);
  // $0D9B is read and then cleared, so a request to hide the cursor lasts one frame. Blinks writes
  // it again further down for as long as the cursor must stay hidden.
  m.itemCursorVisible = QvWramRead8(w, 0x7E0D9B) == 0;
  QvWramWrite8(w, 0x7E0D9B, 0);
  // Opening a screen uses up the frame; its first input step comes on the next one.
  if (m.pendingScreen != 0) QvMenuScreenOpen(run);
  else QvMenuScreenStep(run);
  QvMenuPadLatch(&m.pad);
  QvMenuDescAdvance(run);
  Blinks(run, w);
  Picture(run);
  if (m.closeRequest) {
    m.closeRequest = 0;
    // The picture is saved before the dimming below, so the copy is at full brightness and can be
    // scaled for the closing fade.
    if (run->frameRgb && m.savedMenu) memcpy(m.savedMenu, run->frameRgb, size_t(kQvMenuPictureBytes));
    m.state = kQvMenuClosing;
    m.fade = 0;
    // The closing begins one step darker, 15 becoming 13, and does not go below 0.
    m.brightness = m.brightness >= 2 ? m.brightness - 2 : 0;
  }
  // This works in place on the finished picture, so it has to be the last change made to it in the
  // frame.
  if (run->frameRgb && m.brightness < 15) {
    if (m.brightness <= 0) memset(run->frameRgb, 0, size_t(kQvMenuPictureBytes));
    else Scaled(run->frameRgb, run->frameRgb, m.brightness);
  }
  // $0D10 mirrors the brightness after a close request has lowered it.
  QvWramWrite8(w, 0x7E0D10, uint8_t(m.brightness));
}

// ---- The headless limit ----


void QvMenuSoundCountLines(const QvRun* run, int menuLine) {
  const QvSoundPostStats* st = QvSoundPostStatsGet();
  printf("menusfx-count: %d post(s) from %d row change(s)\n", int(st->rowPosts), int(st->rowEvents));
  if (st->nameAny)
    printf("namesfx-count: %d post(s) from %d event(s), %d silent\n", int(st->namePosts), int(st->nameEvents),
           int(st->nameSilent));
  const QvMenuShellState& m = run->menu;
  if (m.naming && m.state == kQvMenuOpen) {
    // The name is read from the field's party data, so it is the committed one and not letters
    // still being entered.
    const char* name = QvFieldPartyName(m.namingMember);
    printf("namesfx-open: screen STILL OPEN at the last frame, committed name '%s'\n", name ? name : "");
  }
  if (menuLine && st->menuAny)
    printf("menusfx-menu-count: %d post(s) from %d event(s), %d silent\n", int(st->menuPosts), int(st->menuEvents),
           int(st->menuSilent));
}

// Ends a headless run that reaches its stop frame inside the menu, and returns 1 when it did. A
// menu test still running by then counts as a timeout; otherwise the self-test picture is written,
// and a nonzero result from that sets exit code 1.
int QvRunMenuLimit(QvRun* run, QvFrameLoop* loop) {
  if (!run || !run->cl.headless || int64_t(FrameOf(run)) < int64_t(run->stopFrame)) return 0;
  QvMenuShellState& m = run->menu;
  if (run->cl.menuTest)
    printf("menutest: FAIL (timeout in menuPhase %d)\n", m.state);
  else if (QvRunSelftestPictureWrite(run->cl.selftestPath, run->frameRgb) && loop)
    loop->exitCode = 1;
  if (m.naming && QvMenuSfxCount()) QvMenuSoundCountLines(run, 0);
  if (QvMenuSfxCount()) QvMenuShellTrace(run);
  run->running = 0;
  // The limit ends the run normally; a menu test's timeout line is its finished report.
  if (loop) loop->summaryRan = 1;
  return 1;
}

// One frame of the menu, whatever its state. The pad, clocks, bag and wave come before the switch,
// so the state's own step sees their results. The return value is 0 in every case.
int QvRunMenuFrame(QvRun* run, QvFrameLoop* loop) {
  if (!run) return 0;
  QvMenuShellState& m = run->menu;
  QvWram* w = QvRunMenuWram(run);
  // 1. The menu buffer's queued regions reach the video memory first.
  if (QvMenuBufOn()) QvMenuBufReplay();
  QvMenuBufDump(run->frame);
  QvFrameLoopPadToGame(run, loop, w);
  Clocks(run, w);
  BagStash(run, w);
  ExchangeWave(run, w);
  switch (m.state) {
    case kQvMenuFadingOut:
      FadingOut(run, w);
      break;
    case kQvMenuOpen:
      // openCounter up to openFrame belongs to the opening steps; input starts at openFrame + 1.
      if (m.openCounter <= m.openFrame) QvMenuShellOpenStep(run);
      else InputFrame(run, loop, w);
      break;
    case kQvMenuClosing:
      QvMenuShellCloseStep(run);
      break;
    case kQvMenuBlack:
      Black(run, w);
      break;
    case kQvMenuFadingIn:
      FadingIn(run, loop, w);
      break;
    default:
      break;
  }
  return 0;
}

void QvRunMenuPresent(QvRun* run) {
  if (!run) return;
  const QvWram* program = QvWramGet();
  // The picture is 256 by 224. The location number shown with a debug shot comes from $0100 of the
  // program's own work RAM.
  QvRunDebugShots(run->frameRgb, 256, 224, run->frame, int32_t(QvWramRead16(program, 0x7E0100)), "menu", program);
  QvFrameSinkPresent(run->frameSink, run->frameRgb, 256, 0);
}

// ---- Entering a screen ----

static void ScreenSfx(QvWram* w, uint8_t id, const char* tag) { QvSoundMenuScreenSfx(QvWramBytes(w), id, tag); }

static void OpenTechs(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  m.techRow = m.techFirst = 0;
  m.scrollBar = 1;
  const uint8_t tab = QvWramRead8(w, 0x7E0418);
  // A remembered tab above 2 falls back to tab 0.
  m.techTab = tab > 2 ? 0 : tab;
  QvWramWrite8(w, 0x7E0D9A, 0);
  QvMenuTechMemberScrollInit(w);
  m.desc.on = 0;
  // The list position is the first visible row plus the row on screen, and the party entry is then
  // looked up from it in $0D68.
  const uint8_t position = uint8_t(QvWramRead8(w, 0x7E041A) + QvWramRead8(w, 0x7E0419));
  QvWramWrite8(w, 0x7E0071, position);  // the list position of the member cursor
  m.memberCursor = QvWramRead8(w, 0x7E0D68 + position);
  QvWramWrite8(w, 0x7E0D78, 0xFF);  // the next description starts again
  m.memberRowShown = QvWramRead8(w, 0x7E0419);
  m.techEntryFlag = 1;
}

static void OpenEquip(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  const uint8_t count = QvWramRead8(w, 0x7E0085);
  // Three members fit on screen, so 5 members allow a first row of at most 2, and 3 or fewer allow
  // no scrolling.
  const uint8_t limit = count > 3 ? uint8_t(count - 3) : 0;
  QvWramWrite8(w, 0x7E0FC4, limit);  // the member list's scroll limit
  if (QvWramRead8(w, 0x7E0413) > limit) QvWramWrite8(w, 0x7E0413, limit);
  const uint8_t listed = QvWramRead8(w, 0x7E0073);
  // The remembered row is brought back inside the listed members. With 3 listed, a row of 3
  // becomes 2; with a first row of 2 the position is then 4. An empty list gives row 0.
  if (listed == 0) QvWramWrite8(w, 0x7E0412, 0);
  else if (QvWramRead8(w, 0x7E0412) >= listed) QvWramWrite8(w, 0x7E0412, uint8_t(listed - 1));
  const uint8_t position = uint8_t(QvWramRead8(w, 0x7E0412) + QvWramRead8(w, 0x7E0413));
  QvWramWrite8(w, 0x7E0071, position);
  m.memberCursor = QvWramRead8(w, 0x7E0D68 + position);
  int32_t shown = 0;
  QvMenuMemberScrollInit(w, &shown);
  m.scrollBar = shown ? 1 : 0;
}

void QvMenuItemsOpen(QvRun* run, QvWram* w, int clampCursors) {
  QvMenuShellState& m = run->menu;
  m.scrollBar = 1;
  QvWramWrite8(w, 0x7E0D9A, 0);
  QvWramWrite8(w, 0x7E0D92, 232);  // the list's descriptor: last first row, width
  QvWramWrite8(w, 0x7E0D93, 80);
  QvWramWrite8(w, 0x7E0DDB, 0);
  QvMenuListScrollInit(w, 10, 242, 0x6800);
  QvWramWrite8(w, 0x7E0D95, QvWramRead8(w, 0x7E0416));
  const uint8_t row = QvWramRead8(w, 0x7E0415), first = QvWramRead8(w, 0x7E0416);
  // Ten rows are visible of 242, so the last row is 9 and the last first row 232, which together
  // reach entry 241. Without clampCursors the remembered values are taken as they are.
  m.itemRow = clampCursors && row > 9 ? 9 : row;
  m.itemFirst = clampCursors && first > 232 ? 232 : first;
  m.itemMode = 2;
  // The -1 values mean that no row is labelled, no slot picked and no target being chosen.
  m.labelsRow = -1;
  m.pickedSlot = -1;
  m.itemTarget = -1;
  m.rememberedMode = 255;
  m.organizeState = 0;
  m.desc.on = 0;
}

static void OpenConfig(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  m.configCell = 0;
  m.configPadState = 1;
  m.lineTable = 1;
  QvWramWrite8(w, 0x7E0417, 0);
  QvWramWrite8(w, 0x7E007F, 0);
  QvMenuConfigOpen(w);
}

// Enters the pending screen: the request is cleared first so that the next frame steps the screen
// instead of opening it again. A screen that refuses puts m.screen back to the ribbon, while s
// keeps the number asked for.
void QvMenuScreenOpen(QvRun* run) {
  if (!run) return;
  QvMenuShellState& m = run->menu;
  QvWram* w = QvRunMenuWram(run);
  const int32_t s = m.pendingScreen;
  m.pendingScreen = 0;
  m.timeFreeze = 1;
  m.screen = s;
  // Only the equipment screen runs a buffer program on entry; the others mark the buffer with the
  // reason "screen".
  if (s == kQvScreenEquip) QvMenuBufRunProgram(w, 0xFFBDCD);  // FF/BDCD: entering the equipment screen
  else QvMenuBufPoison("screen");
  switch (s) {
    case kQvScreenTechs:
      OpenTechs(run, w);
      break;
    case kQvScreenEquip:
      OpenEquip(run, w);
      break;
    case kQvScreenItems:
      QvMenuItemsOpen(run, w, 1);
      break;
    case kQvScreenConfig:
      OpenConfig(run, w);
      break;
    case kQvScreenSave:
      m.savePrompt = 0;
      m.writePending = 0;
      // The save and form screens can refuse, so each plays its own sound here, either the refusal
      // or the opening.
      if (!QvMenuSaveAllowed(w)) {
        m.screen = kQvScreenRibbon;
        ScreenSfx(w, 1, "save-refuse");
      } else {
        m.saveSlot = 0;
        ScreenSfx(w, 0, "screen-open");
      }
      break;
    case kQvScreenForm:
      m.formPick = -1;
      m.formSlot = QvMenuFormFirstSlot(w);
      m.shownColourSet = m.chosenStyle;
      m.spriteMark = 1;
      if (!QvMenuFormCanOpen(w)) {
        m.screen = kQvScreenRibbon;
        ScreenSfx(w, 1, "form-refuse");
      } else {
        ScreenSfx(w, 0, "screen-open");
      }
      break;
    default:
      break;
  }
  // Sub-state 0 is the member choice, which both of these screens begin with.
  if (s == kQvScreenEquip || s == kQvScreenTechs) m.subState = 0;
  // Covers the equipment to configuration range, which cannot refuse. Save and form lie outside it
  // and so do not sound twice.
  if (s >= kQvScreenEquip && s <= kQvScreenConfig) ScreenSfx(w, 0, "screen-open");
  m.confirmSuppress = 1;
}

// ---- The screens' dispatcher ----

void QvMenuScreenStep(QvRun* run) {
  if (!run) return;
  QvMenuShellState& m = run->menu;
  switch (m.screen) {
    case kQvScreenRibbon:
      QvMenuRibbonStep(run);
      return;
    case kQvScreenEquip:
      // The equipment and tech screens share one member choice; their own steps take over once the
      // sub-state is no longer 0.
      if (m.subState == 0) QvMenuMemberChoiceStep(run);
      else QvMenuEquipStep(run);
      return;
    case kQvScreenItems:
      QvMenuItemStep(run);
      return;
    case kQvScreenTechs:
      if (m.subState == 0) QvMenuMemberChoiceStep(run);
      else QvMenuTechStep(run);
      return;
    case kQvScreenConfig:
      QvMenuConfigStep(run);
      return;
    case kQvScreenForm:
      QvMenuFormStep(run);
      return;
    case kQvScreenSave:
    case kQvScreenSavePoint:
      QvMenuSaveStep(run);
      return;
    case kQvScreenShop:
      QvMenuShopStep(run);
      return;
    case kQvScreenNaming:
      QvMenuNamingStep(run);
      return;
    case kQvScreenLoader:
      QvMenuLoaderStep(run);
      return;
    case kQvScreenExchange:
      // Without an exchange kind this number has no step of its own and falls through to the B
      // test at the end.
      if (m.exchangeKind) {
        QvMenuExchangeStep(run);
        return;
      }
      break;
    default:
      break;
  }
  // A screen without a page of its own: B goes back to the ribbon.
  if (QvMenuBPressed(&m.pad)) {
    m.screen = kQvScreenRibbon;
    ScreenSfx(QvRunMenuWram(run), 0, "back-to-ribbon");
  }
}

// ---- The close at the end of the fade-in ----

void QvRunMenuClose(QvRun* run, QvFrameLoop* loop) {
  if (!run) return;
  QvMenuShellState& m = run->menu;
  QvWram* w = QvRunMenuWram(run);
  m.state = kQvMenuClosed;
  QvMenuBufReset();
  QvWramWrite8(w, 0x7E0407, 0);  // the play time runs again
  if (m.shop || m.savePoint) {
    // The trace name is chosen before both flags are cleared on the next line.
    const char* what = m.shop ? "shop" : "savepoint";
    m.shop = m.savePoint = 0;
    m.screen = 0;
    if (run->field) QvFieldSpecialRequestClear(run->field);
    if (QvMenuShopTrace()) printf("%s: f%d closed, script resumes\n", what, FrameOf(run));
  }
  if (m.naming) {
    m.naming = 0;
    m.screen = 0;
    if (run->field) QvFieldNamingRequestClear(run->field);
    if (QvMenuNameTrace()) printf("naming: f%d closed, script resumes\n", FrameOf(run));
  }
  if (m.exchangeKind) {
    // Kind 2 alone holds a field request; the other exchange kinds have nothing to release.
    if (m.exchangeKind == 2 && run->field) QvFieldSpecialRequestClear(run->field);
    if (QvMenuShopTrace())
      printf("exchange: f%d closed, party %02X %02X %02X\n", FrameOf(run), unsigned(QvWramRead8(w, 0x7E2980)),
             unsigned(QvWramRead8(w, 0x7E2981)), unsigned(QvWramRead8(w, 0x7E2982)));
    m.exchangeKind = 0;
    m.exchangeSub = 0;
    m.exchangePhase = 0;
    m.exchangeSongPhase = 0;
    m.exchangeCloseCountdown = 0;
    // -1 keeps ExchangeWave idle until another exchange sets a start frame.
    m.exchangeWaveStart = -1;
    QvMenuExchangeSpriteSet(0);
    m.screen = 0;
  }
  if (run->cl.menuTest) QvRunMenuTestSummary(run, loop);
}
