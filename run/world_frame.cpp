#include "run/world_frame.h"

#include <cstdio>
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
#include "run/run_record.h"
#include "run/soft_reset.h"
#include "world/world.h"
#include "world/world_frame.h"
#include "world/world_hooks.h"

static QvRunWorldSlots g_slots{};

void QvRunWorldSlotsSet(const QvRunWorldSlots* slots) { g_slots = slots ? *slots : QvRunWorldSlots{}; }

void QvRunWorldFrameTestReset() { QvRunWorldSlotsSet(nullptr); }

void QvRunWorldFrameEntered(QvRun* run, int32_t intro) {
  if (!run) return;
  QvWorldFrameEntered(&run->worldFrame, intro, QvWorldSeedBoot());
  QvWorldSetInputHook(QvWorldHookLeader, QvWorldHookContextGet());
}

// The built world frame over the run record's world: logic, picture, fade.
// A world that is not loaded only draws (its backdrop, at full brightness).
static void BuiltWorld(QvRun* run, QvFrameLoop* loop, QvWram* w) {
  QvWorldFrameIo io{};
  io.words = run;
  io.state = &run->worldFrame;
  io.transition = &run->transition;
  io.brightnessCap = &run->brightness;
  io.menuState = run->menu.state;
  io.menuFade = run->menu.fade;
  io.headless = run->cl.headless;
  io.worldTest = run->cl.worldTest;
  io.stopFrame = run->stopFrame;
  io.pad = loop ? loop->pad : 0;  // the host's layout: up bit 4, down 5, left 6, right 7
  // A walk script or a play script drives the leader through its stick.
  io.scripted = loop && (run->cl.walkScript || run->cl.playPath);
  io.stickX = loop ? loop->walkDx : 0;
  io.stickY = loop ? loop->walkDy : 0;
  io.width = 256;
  QvWorldFrame(&io, &run->world, run->frameRgb, run->world.loaded ? w : nullptr);
}

// A test's world in the slots, and its picture; black without a picture slot.
static void SlotWorld(QvRun* run, QvWram* w) {
  const QvRunWorldSlots* h = &g_slots;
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
// 15th frame and closes the menu there. The built world frame has faded its
// own picture already (dim false).
static void MenuFade(QvRun* run, QvFrameLoop* loop, int dim) {
  QvMenuShellState& m = run->menu;
  if (m.state == kQvMenuFadingOut) {
    const int32_t n = ++m.fade;
    if (dim) Dim(run->frameRgb, 15 - n);
    if (n >= 16) QvMenuShellEnter(run);
  } else if (m.state == kQvMenuFadingIn) {
    const int32_t n = ++m.fade;
    if (dim) Dim(run->frameRgb, n);
    if (n >= 15) QvRunMenuClose(run, loop);
  }
}

// C2/851B: L + R + Select + Start on the world map jumps to the reset vector;
// the reset step runs the cold init and the reboot's location load. Dropped
// in the black frames and while a reset runs.
static void WorldReset(QvRun* run, QvFrameLoop* loop) {
  if (!loop || !QvInputSoftResetRequested()) return;
  QvInputSoftResetClear();
  if (loop->resetPending || loop->resetInProgress || run->transition == 3) return;
  loop->resetPending = 1;
  snprintf(loop->resetReason, sizeof loop->resetReason, "%s", "C2/851B L+R+Select+Start JML C0:FF00");
  QvRunSoftResetStep(run, loop);
}

void QvRunWorldFrame(QvRun* run, QvFrameLoop* loop) {
  if (!run) return;
  QvWram* w = QvRunMenuWram(run);
  QvFrameLoopPadToGame(run, loop, w);
  const int slots = g_slots.frame || g_slots.render256;
  if (slots) SlotWorld(run, w);
  else BuiltWorld(run, loop, w);
  MenuFade(run, loop, slots);
  WorldReset(run, loop);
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
  // The world test's stages are not followed here yet: a headless one stops
  // at its frame limit.
  if (!g_slots.frame && run->cl.worldTest && run->cl.headless && int32_t(run->frame) >= run->stopFrame)
    run->running = 0;
}
