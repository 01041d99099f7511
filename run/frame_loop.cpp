#include "run/frame_loop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/sound_mailbox.h"
#include "base/note.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_field.h"
#include "field/joypad.h"
#include "field/pad_word.h"
#include "field/wram.h"
#include "host/event_pump.h"
#include "host/input.h"
#include "host/options.h"
#include "host/options_overlay.h"
#include "host/pacing.h"
#include "host/touch_pad.h"
#include "battle_draw/battle_return.h"
#include "run/battle_host.h"
#include "run/debug_keys.h"
#include "run/debug_switches.h"
#include "run/doors_chests.h"
#include "run/field_finish.h"
#include "run/field_picture_run.h"
#include "run/field_frame.h"
#include "run/headless_hooks.h"
#include "run/input_gates.h"
#include "run/lead_step.h"
#include "run/menu_shell.h"
#include "run/text_box_host.h"
#include "run/transition.h"
#include "run/world_frame.h"
#include "run/not_ported.h"
#include "run/run_record.h"
#include "run/selftest_summary.h"
#include "run/sequence_dispatch.h"
#include "run/scripted_input.h"
#include "run/sound_startup.h"
#include "run/soft_reset.h"
#include "run/state_round_trip.h"
#include "sequence/title_snapshot.h"

static QvFrameLoopHooks g_hooks{};
static QvFrameLoop g_loop;

// Steps other families build: each stand-in says once that it is skipped.
enum LoopStandIn {
  kSiPump,
  kSiDebugKeys,
  kSiStateFrames,
  kSiOracle,
  kSiIrqLine,
  kSiLockFrame,
  kSiByteWatch,
  kSiCount
};
static uint8_t g_said[kSiCount];

static void NotPorted(LoopStandIn step, const char* what) { QvRunNotPorted(&g_said[step], what); }

void QvFrameLoopHooksSet(const QvFrameLoopHooks* hooks) {
  g_hooks = hooks ? *hooks : QvFrameLoopHooks{};
  memset(g_said, 0, sizeof g_said);
}
const QvFrameLoopHooks* QvFrameLoopHooksGet() { return &g_hooks; }
QvFrameLoop* QvFrameLoopGet() { return &g_loop; }

void QvFrameLoopEndAfterFrame(QvRun* run, int code) {
  g_loop.shotsDone = 1;
  if (code) g_loop.exitCode = code;
  if (run) run->running = 0;
}

void QvFrameLoopTestReset() {
  g_loop = QvFrameLoop{};
  QvFrameLoopHooksSet(nullptr);
  // The sequence words the loop's field frame reads and writes.
  QvRunSequencesTestReset();
  QvRunFieldFinishTestReset();
}

static int32_t FrameOf(const QvRun* run) { return int32_t(run->frame); }
static int LocationLoaded(const QvRun* run) { return run->field != nullptr; }

void QvOverlayShotParse(const char* value, QvOverlayShotTarget* out) {
  snprintf(out->path, sizeof out->path, "%s", value ? value : "");
  out->frame = 60;
  out->tab = 0;
  // A colon in the first two characters is a drive prefix and stays.
  char* colon = strrchr(out->path, ':');
  if (colon && colon - out->path >= 2) {
    out->tab = int32_t(atoi(colon + 1));
    *colon = 0;
  }
  char* at = strrchr(out->path, '@');
  if (at) {
    out->frame = int32_t(atoi(at + 1));
    *at = 0;
  }
}

// Step 1: the words that live for one frame.
static void FrameResets(QvRun* run, QvFrameLoop* loop) {
  loop->resetPending = 0;
  loop->resetReason[0] = 0;
  loop->edges = QvFrameEdges{};
  loop->worldOneFrame = 0;
  loop->fadeInStarted = 0;
  loop->overlayRequest = 0;
  loop->returnHeld = 0;
  loop->pictureLoadLatch = 0;
  loop->blackAtTop = run->transition == 3;
}

// Steps 4 and 5: bits newly set against the last reading.
static void DirectionEdges(QvFrameLoop* loop, uint16_t fresh) {
  if (fresh & 0x10) loop->edges.up = 1;
  if (fresh & 0x20) loop->edges.down = 1;
  if (fresh & 0x40) loop->edges.left = 1;
  if (fresh & 0x80) loop->edges.right = 1;
}

// The host's events of this frame: their edges join the loop's; 1 when they
// ask the run to end (window closed, Escape).
static int PumpEvents(QvRun* run, QvFrameLoop* loop) {
  QvHostEvents ev{};
  int32_t running = run->running;
  ev.running = &running;
  QvHostEventsPump(&ev);
  QvFrameEdges& e = loop->edges;
  e.a |= ev.edgeA;
  e.confirm |= ev.edgeConfirm;
  e.up |= ev.edgeUp;
  e.down |= ev.edgeDown;
  e.left |= ev.edgeLeft;
  e.right |= ev.edgeRight;
  e.b |= ev.edgeB;
  e.start |= ev.edgeStart;
  e.f8 |= ev.edgeF8;
  loop->overlayRequest |= ev.overlayRequest;
  return running == 0;
}

static void HostInput(QvRun* run, QvFrameLoop* loop, const QvFrameLoopHooks* h) {
  // 2. Touch.
  if (h->touchEnabled) {
    loop->touchActive = QvHostInteractive() ? h->touchEnabled(h->user, loop->controllerInUse) : 0;
    if (h->touchMaskClear) h->touchMaskClear(h->user);
  } else {
    // The pump reads the host's flag: a finger down may take the pad back within this frame.
    loop->touchActive = QvHostInteractive() ? QvTouchEnabled(loop->controllerInUse || QvInputControllerInUse()) : 0;
    QvInputTouchActiveSet(loop->touchActive);
    QvTouchMaskClear();
  }
  // 3. Events: a quit request lets the rest of this frame run.
  if (h->eventsPump) {
    if (h->eventsPump(h->user, run, loop)) run->running = 0;
  } else if (PumpEvents(run, loop)) {
    run->running = 0;
  }
  if (!run->cl.headless && !run->windowShown) {
    // No window to close and no frame limit: nothing could end the run.
    NotPorted(kSiPump, "the window (a run without one ends after this frame)");
    run->running = 0;
  }
  if (h->cursorAutoHide)
    h->cursorAutoHide(h->user, run->presenter);
  else
    QvHostCursorAutoHide(run->presenter);
  // 4. Stick.
  {
    uint16_t stick = h->stickRead ? h->stickRead(h->user) : QvInputStickRead();
    uint16_t fresh = uint16_t(stick & ~loop->stickLast);
    loop->stickLast = stick;
    if (fresh) {
      if (!loop->touchResetDone) {
        if (h->touchReset)
          h->touchReset(h->user);
        else
          QvTouchReset();
      }
      loop->touchResetDone = 1;
      loop->controllerInUse = 1;
      DirectionEdges(loop, fresh);
    }
  }
  // 5. Touch pad.
  {
    uint16_t touch = h->touchRead ? h->touchRead(h->user)
                     : QvInputTouchActive() ? QvInputTouchToPad(uint16_t(QvTouchMask() & 0x0FFF))
                                            : uint16_t(0);
    uint16_t fresh = uint16_t(touch & ~loop->touchLast);
    loop->touchLast = touch;
    if (fresh & 0x100) loop->edges.a = loop->edges.confirm = 1;
    DirectionEdges(loop, fresh);
    if (fresh & 0x08) loop->edges.start = 1;
    if (fresh & 0x01) loop->edges.b = 1;
  }
}

// Step 7: QV_OVERLAY_SHOT photographs the overlay at its frame and ends the run.
static void OverlayShot(QvRun* run, const QvFrameLoopHooks* h) {
  // Looked up every frame, not held for the run like the other switches.
  const char* value = getenv("QV_OVERLAY_SHOT");
  if (!value) return;
  if (!(h->overlayReady ? h->overlayReady(h->user) : QvOverlayReady())) return;
  QvOverlayShotTarget shot;
  QvOverlayShotParse(value, &shot);
  if (FrameOf(run) != shot.frame) return;
  int width = 0, height = 0;
  int saved = h->overlayShot ? h->overlayShot(h->user, run, shot.path, shot.tab, &width, &height)
                             : QvOverlayShot(run->presenter, shot.path, shot.tab, &width, &height);
  if (saved)
    printf("overlay-shot: f%d tab %d -> %s (%dx%d)\n", FrameOf(run), shot.tab, shot.path, width, height);
  run->running = 0;
}

// Step 12: a load's black frames or its game-driven fade-in hold the field;
// so do the menu's fades.
static void InputFreeze(QvRun* run, QvFrameLoop* loop) {
  const int onField = !run->overworld && LocationLoaded(run);
  loop->inputFrozen =
      (run->transition == 3 || (run->transition == 2 && loop->fadeInFromGame)) && onField ? 1 : 0;
  loop->menuFadeInHold = onField && run->menu.state == 3;
  loop->menuFadeOutHold = onField && !loop->menuFadeInHold && run->menu.state == 1 && run->menu.fade < 15;
  loop->menuFadeHold = loop->menuFadeInHold || loop->menuFadeOutHold;
  if (QvRunDebugEnvGet()->fadeTrace && (run->transition != 0 || run->brightness < 15))
    QvNote("fade=%d bri=%2d inWorld=%d kind=%d f%d\n", run->transition, run->brightness, run->overworld,
           run->pending.kind, FrameOf(run));
}

// Step 13.
static void ScriptedInput(QvRun* run, QvFrameLoop* loop, const QvFrameLoopHooks* h) {
  loop->walkDx = loop->walkDy = 0;
  loop->walkB = loop->walkStart = loop->walkX = 0;
  loop->walkHeldA = 0;
  loop->walkHeld = 0;
  loop->leadTileX = int32_t(run->leadX) >> 4;
  loop->leadTileY = int32_t(run->leadY) >> 4;
  if (h->scriptedInput)
    h->scriptedInput(h->user, run, loop);
  else
    QvRunScriptedInput(run, loop);
  if (loop->inputFrozen || loop->menuFadeHold) {
    const int32_t f8 = loop->edges.f8;
    loop->edges = QvFrameEdges{};
    loop->edges.f8 = f8;
    loop->walkDx = loop->walkDy = 0;
    loop->walkB = loop->walkStart = loop->walkX = 0;
  }
}

// Step 14.
static void PadWord(QvRun* run, QvFrameLoop* loop, const QvFrameLoopHooks* h) {
  const int active = run->cl.walkScript != nullptr || run->cl.playPath != nullptr;
  loop->pad = uint16_t(QvFieldPadWord(active, loop->walkDx, loop->walkDy, loop->edges.a, loop->walkB,
                                      loop->walkStart, loop->walkX, int64_t(FrameOf(run))) |
                       loop->walkHeld);
  loop->rawPad = h->padRead ? h->padRead(h->user) : QvInputPadRead();
}

// Step 18's player object: the field's lead, 1 without one; QV_PLAYEROBJ wins.
static int32_t PlayerObject(const QvRun* run) {
  const char* named = QvRunDebugEnvGet()->playerObj;
  if (named) return int32_t(atoi(named));
  const QvFieldState* s = run->field;
  return s && QvFieldLeadFound(s) ? QvFieldLeadIndex(s) : 1;
}

// The play-time clock advances on ordinary field frames only.
static int PlayTimeRuns(const QvRun* run, const QvFrameLoop* loop) {
  if (loop->battle || !LocationLoaded(run) || run->transition == 3 || loop->resetInProgress) return 0;
  if (loop->stage > 0 && !loop->stageTimer) return 0;
  return !loop->fadeInStarted && !loop->warpEnded;
}

// Step 20; 0 when the field scene has no picture (no location): the loop ends.
static int FieldFrame(QvRun* run, QvFrameLoop* loop, const QvFrameLoopHooks* h) {
  if (!run->scene.picture) return 0;
  QvFieldState* s = run->field;
  QvWram* w = s ? s->wram : nullptr;
  if (h->pokes) {
    h->pokes(h->user, run);
  } else {
    QvRunTalkAt(run);
    QvRunPokes(run);
    QvRunHeadlessHooks(run);
  }
  if (h->oracleStep) h->oracleStep(h->user, run);
  if (loop->stage <= 0) {
    QvFrameLoopPadToGame(run, loop, w);
  }
  if (h->fieldGates) {
    h->fieldGates(h->user, run, loop);
  } else {
    QvRunInputGates(run, loop);
    QvRunGameOverFade(run, loop);
  }
  if (h->textBox) h->textBox(h->user, run, loop);
  else QvRunTextBoxFrame(run, loop);
  if (h->sequences) h->sequences(h->user, run, loop);
  else QvRunSequences(run, loop);
  if (h->doorsChests) h->doorsChests(h->user, run, loop);
  else QvRunDoorsChests(run, loop);
  if (h->leadStep) h->leadStep(h->user, run, loop);
  else QvRunLeadStep(run, loop);
  QvRunStageEntryTimer(run, loop);
  if (PlayTimeRuns(run, loop)) QvPlayTimeTick(w);
  if (h->audioCallMode) h->audioCallMode(h->user, run, loop->battle ? 1 : 0);
  else if (run->audioHost) QvAudioSetCallMode(&static_cast<QvAudioHost*>(run->audioHost)->call, loop->battle ? 1 : 0);
  // The scan line of the game's screen IRQ that the field's sound posts charge.
  const int irq = !run->overworld && !loop->battle && w && !(QvWramRead8(w, 0x7E010F) & 0x80);
  loop->irqLine = irq ? 211 : -1;
  if (h->irqLineSet) h->irqLineSet(h->user, loop->irqLine);
  else QvSoundFieldIrqLineSet(loop->irqLine);
  QvFieldSuspendSet(s, loop->inputFrozen);
  if (h->reloadFlush) h->reloadFlush(h->user, run);
  else QvBattleHostReloadFlush(run->field);
  QvRunFieldFrame(run, loop);
  if (h->afterTick) h->afterTick(h->user, run, loop);
  else QvRunFieldPicture(run, loop);
  return 1;
}

// The headless run's summary at its limit (the battle and menu tests report
// on their own modes before it, and reach it only when they did not).
static void Summary(QvRun* run, QvFrameLoop* loop, const QvFrameLoopHooks* h) {
  run->running = 0;
  loop->exitCode = h->selftestSummary ? h->selftestSummary(h->user, run) : QvRunSelftestSummary(run);
  loop->summaryRan = 1;
}

// Step 21: present, pace, count; menuLimit: the menu frame handled the limit.
static void FrameEnd(QvRun* run, QvFrameLoop* loop, const QvFrameLoopHooks* h, int menuLimit, int field) {
  if (h->present) h->present(h->user, run);
  else if (field) QvRunFieldFinish(run, loop);
  else QvRunMenuPresent(run);
  if (!run->cl.headless && !QvRunDebugEnvGet()->noPace) {
    if (h->pace) h->pace(h->user); else QvHostPaceFrame();
  }
  // The menu frame runs no oracle lockstep step.
  if (field && h->oracleLockFrame) h->oracleLockFrame(h->user, FrameOf(run));
  if (h->byteWatch) h->byteWatch(h->user, run, FrameOf(run));
  else QvDebugByteWatch(run->field && run->field->wram ? run->field->wram : QvWramGet(), FrameOf(run));
  run->frame++;
  // The sound posts read the run's frame counter itself and the sound side
  // flips its own frame parity, so by default no copy is kept.
  if (h->frameCopies) h->frameCopies(h->user, run, FrameOf(run));
  if (menuLimit) return;
  if (!field && !h->menuFrame) {
    QvRunMenuLimit(run, loop);
    return;
  }
  // A run that a test report or another stop rule ended in this frame has
  // said what it had to say.
  if (run->running && run->cl.headless && !run->cl.worldTest && FrameOf(run) >= run->stopFrame)
    Summary(run, loop, h);
}

// One iteration; 0 when the loop must leave at once (a field frame without a location).
static int FrameOnce(QvRun* run, QvFrameLoop* loop, const QvFrameLoopHooks* h) {
  FrameResets(run, loop);
  HostInput(run, loop, h);
  // 6. Options overlay.
  if (loop->overlayRequest) {
    int quit = h->overlayModalRun ? h->overlayModalRun(h->user, run)
                                  : QvOverlayModalRun(run->presenter, QvRunAudioGet()->device);
    if (quit) run->running = 0;
  }
  OverlayShot(run, h);
  // The title announces itself to the presenter again when it draws.
  if (h->titleSourceClear) h->titleSourceClear(h->user);
  else QvTitleSourceClear();
  // 9. Sound.
  if (run->audioHost) {
    if (h->audioServiceFrame) h->audioServiceFrame(h->user, run);
    else QvRunAudioServiceFrame(run);
  }
  // 10. Re-entry test at frame 3.
  if (run->cl.reenterLocation >= 0 && FrameOf(run) == 3 && run->transition == 0 && !run->loadRequest) {
    if (h->reentryLoad) h->reentryLoad(h->user, run, run->cl.reenterLocation);
    else QvRunReentryLoad(run, run->cl.reenterLocation);
  }
  if (h->transitionStep) h->transitionStep(h->user, run, loop);
  else QvRunTransitionStep(run, loop);
  InputFreeze(run, loop);
  ScriptedInput(run, loop, h);
  PadWord(run, loop, h);
  if (h->menuGates) h->menuGates(h->user, run, loop);
  else QvRunMenuGates(run, loop);
  // 16. Debug keys, never headless.
  if (!run->cl.headless) {
    if (LocationLoaded(run)) {
      if (h->debugKeysField) h->debugKeysField(h->user, run); else QvDebugKeysField(run);
    }
    if (!LocationLoaded(run)) {
      if (h->debugKeysWorld) h->debugKeysWorld(h->user, run); else QvDebugKeysWorld(run);
    }
  }
  // 17. The overworld frame counts its own frame.
  if (run->overworld && run->menu.state != 2 && run->menu.state != 4 && run->menu.state != 5) {
    if (h->worldFrame) {
      h->worldFrame(h->user, run);
    } else {
      QvRunWorldFrame(run, loop);
      // A headless run on the overworld still ends at its frame limit.
      if (run->running && run->cl.headless && !run->cl.worldTest && FrameOf(run) >= run->stopFrame)
        Summary(run, loop, h);
    }
    return 1;
  }
  // 18. Common field and menu steps.
  loop->playerObject = PlayerObject(run);
  if (h->stateFrames) h->stateFrames(h->user, run);
  else QvRunStateFrames(run);
  if (h->loadScreenEnd) h->loadScreenEnd(h->user, run);
  else QvRunLoadScreenEnd(run, loop);
  if (loop->menuFadeHold) {
    if (h->menuFadeStep) h->menuFadeStep(h->user, run, loop);
    else QvRunMenuFadeHold(run, loop);
  }
  // 19. The field frame, or the menu frame.
  if (run->menu.state == 0 || loop->menuFadeHold) {
    if (!FieldFrame(run, loop, h)) return 0;
    FrameEnd(run, loop, h, 0, 1);
    return 1;
  }
  int menuLimit = 0;
  if (h->menuFrame) menuLimit = h->menuFrame(h->user, run, loop);
  else menuLimit = QvRunMenuFrame(run, loop);
  FrameEnd(run, loop, h, menuLimit, 0);
  return 1;
}

int QvFrameLoopRun(QvRun* run) {
  QvFrameLoop* loop = &g_loop;
  *loop = QvFrameLoop{};
  loop->irqLine = -1;
  const QvFrameLoopHooks* h = &g_hooks;
  QvRunDebugEnvRead();
  while (run->running) {
    if (loop->shotsDone) break;
    if (!FrameOnce(run, loop, h)) break;
  }
  fflush(stdout);
  // A headless test that ended before its summary ran has not passed, unless
  // a switch ended it after the frame it asked for.
  if (run->cl.headless && !loop->summaryRan && !loop->shotsDone) return 1;
  return loop->exitCode;
}

void QvFrameLoopPadToGame(QvRun* run, const QvFrameLoop* loop, QvWram* w) {
  const uint16_t pad = loop ? loop->pad : 0;
  if (g_hooks.padToGame)
    g_hooks.padToGame(g_hooks.user, run, pad);
  else if (w)
    QvFieldPadUpdate(w, QvInputPadToGame(pad));
}

void QvFrameLoopFrameEnd(QvRun* run, QvFrameLoop* loop, int field) {
  if (run && loop) FrameEnd(run, loop, &g_hooks, 0, field);
}
