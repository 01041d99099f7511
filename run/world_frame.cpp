#include "run/world_frame.h"

#include <cstring>

#include "field/joypad.h"
#include "field/wram.h"
#include "host/frame_sink.h"
#include "host/input.h"
#include "host/pacing.h"
#include "run/debug_switches.h"
#include "run/field_finish.h"
#include "run/frame_loop.h"
#include "run/menu_shell.h"
#include "run/not_ported.h"
#include "run/run_record.h"

static QvWorldHooks g_hooks{};
static uint8_t g_said = 0;

void QvWorldHooksSet(const QvWorldHooks* hooks) {
  g_hooks = hooks ? *hooks : QvWorldHooks{};
  g_said = 0;
}

void QvRunWorldFrameTestReset() { QvWorldHooksSet(nullptr); }


// The world's logic, snapshot and picture; a black frame without them.
static void World(QvRun* run, QvWram* w) {
  const QvWorldHooks* h = &g_hooks;
  if (!h->frame || !h->snapshot || !h->render256) QvRunNotPorted(&g_said, "the overworld (a black frame a frame)");
  if (h->frame) h->frame(h->user, run, w);
  if (h->snapshot) h->snapshot(h->user, run);
  if (!run->frameRgb) return;
  if (h->render256)
    h->render256(h->user, run, run->frameRgb);
  else
    memset(run->frameRgb, 0, size_t(kQvMenuPictureBytes));
}

// The world picture at a fade level (0-15): every channel x level / 15.
static void Dim(uint8_t* frame, int32_t level) {
  if (!frame || level >= 15) return;
  if (level < 0) level = 0;
  for (int32_t i = 0; i < kQvMenuPictureBytes; i++) frame[i] = uint8_t(int32_t(frame[i]) * level / 15);
}

// The menu's fades over the world picture: the fade-out enters the open
// menu on its 16th frame (black since the 15th), the fade-in is whole on its
// 15th frame and closes the menu there.
static void MenuFade(QvRun* run, QvFrameLoop* loop) {
  QvMenuShellState& m = run->menu;
  if (m.state == kQvMenuFadingOut) {
    const int32_t n = ++m.fade;
    Dim(run->frameRgb, 15 - n);
    if (n >= 16) QvMenuShellEnter(run);
  } else if (m.state == kQvMenuFadingIn) {
    const int32_t n = ++m.fade;
    Dim(run->frameRgb, n);
    if (n >= 15) QvRunMenuClose(run, loop);
  }
}

void QvRunWorldFrame(QvRun* run, QvFrameLoop* loop) {
  if (!run) return;
  QvWram* w = QvRunMenuWram(run);
  QvFrameLoopPadToGame(run, loop, w);
  World(run, w);
  MenuFade(run, loop);
  const QvWram* program = QvWramGet();
  QvRunDebugShots(run->frameRgb, 256, 224, run->frame, int32_t(QvWramRead16(program, 0x7E0100)), "ow", program);
  QvFrameSinkPresent(run->frameSink, run->frameRgb, 256, 0);
  const QvFrameLoopHooks* h = QvFrameLoopHooksGet();
  if (!run->cl.headless && !QvRunDebugEnvGet()->noPace) {
    if (h->pace) h->pace(h->user);
    else QvHostPaceFrame();
  }
  if (h->byteWatch) h->byteWatch(h->user, run, int32_t(run->frame));
  run->frame++;
  if (h->frameCopies) h->frameCopies(h->user, run, int32_t(run->frame));
  // A world test ends when the world says so; without the world it could
  // never end, so a headless one stops at its frame limit.
  if (!g_hooks.frame && run->cl.worldTest && run->cl.headless && int32_t(run->frame) >= run->stopFrame)
    run->running = 0;
}
