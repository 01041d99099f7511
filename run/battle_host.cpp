/*
 * Runs one frame of an active battle and hands the outcome back to the run. Step packs the pads,
 * edges and run flags into a QvBattleHostFrame, lets QvBattleHostStep work on it with the record
 * kept in run->battle, then copies the results out. The frame that reports the end also clears
 * loop->battle, which is what stops further stepping. An installed step hook replaces Step
 * entirely.
 */
#include "run/battle_host.h"

#include <cstdio>
#include <cstring>

#include "audio/sound_mailbox.h"
#include "battle_draw/battle_host_step.h"
#include "battle_draw/battle_saved.h"
#include "battle_draw/battle_stage.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "host/input.h"
#include "run/frame_loop.h"
#include "run/run_flags.h"
#include "run/run_record.h"

static QvBattleHostHooks g_hooks{};

// The -1 matters because QvRunBattleStep takes a musicFrame of 0 or more as a post that is due; a
// zeroed record would look as if music were waiting. The ready flag keeps later calls from wiping
// a frame already scheduled.
void QvRunBattleReady(QvRunBattle* b) {
  if (!b || b->ready) return;
  b->ready = 1;
  b->musicFrame = -1;
}

QvBattleHostOps QvBattleHostOpsFromSound(const QvSoundBattleHooks& sound) {
  QvBattleHostOps ops{};
  ops.cookie = sound.context;
  ops.postBlock = sound.post;
  ops.voiceCount = sound.voices;
  ops.postAtLine = sound.postAt;
  ops.frameRun = sound.runFrame;
  ops.portRead = sound.readPort;
  return ops;
}

void QvBattleHostHooksSet(const QvBattleHostHooks* hooks) { g_hooks = hooks ? *hooks : QvBattleHostHooks{}; }

void QvBattleHostTestReset() {
  QvBattleHostHooksSet(nullptr);
  QvBattleHostOpsSet(nullptr);
  QvBattleStageTestReset();
  QvBattleHostSavedTestReset();
  QvBattleHostStepTestReset();
}

// The script's $D8 posts the battle through $0117 bit 0.
int32_t QvBattleHostRequested(const QvFieldState* s) {
  return s && s->wram && (QvWramRead8(s->wram, 0x7E0117) & 0x01) ? 1 : 0;
}

// One battle frame; in the frame the battle ends the field takes over again.
static void Step(QvRun* run, QvFrameLoop* loop) {
  QvFieldState* s = run->field;
  if (!s || !s->wram) return;
  QvRunBattle& b = run->battle;
  QvRunBattleReady(&b);
  QvBattleHostFrame io{};
  io.field = s;
  io.ctx = &b.context;
  io.audio = static_cast<QvAudioHost*>(run->audioHost);
  // The scripted word and the host's own pad.
  io.pad = uint16_t(loop->pad | loop->rawPad);
  io.gamePrevious = QvInputGamePrevious();
  io.gameCurrent = QvInputGameCurrent();
  io.endRequest = loop->edges.f8 ? 1 : 0;
  io.walkScript = run->cl.walkScript ? 1 : 0;
  io.frameTiming = QvRunFrameTiming();
  io.testRun = run->cl.headless;
  io.gameFrame = int32_t(run->frame);
  io.leadObject = run->leadObject;
  io.gameOver = &run->fieldFrame.gameOver;
  QvBattleHostStep(&b.host, &io);
  // The screen's brightness byte: bit 7 blanks the screen.
  if (io.brightness >= 0) run->brightness = io.brightness & 0x80 ? 0 : io.brightness & 0x0F;
  // Until the end is reported only the brightness is copied back; the lead's place, the hold and
  // the return marks are taken over in the ending frame alone.
  if (!io.ended) return;
  loop->battle = 0;
  if (io.leadPlaced) {
    run->leadX = io.leadX;
    run->leadY = io.leadY;
  }
  // A negative facing leaves the lead turned as it was.
  if (io.leadFacing >= 0) run->leadFacing = io.leadFacing & 3;
  QvRunFieldFrameState& ff = run->fieldFrame;
  ff.holdCount = io.holdFrames;
  if (io.transStep == 0) {
    // The staged return's passes 1-4 run in the hold's frames.
    ff.returnPass = 0;
    ff.subWait = 0;
    loop->returnHeld = io.instant;
  }
  b.returned = 1;
  b.returnFrame = int32_t(run->frame);
}

void QvRunBattleHostStep(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return;
  if (g_hooks.step) g_hooks.step(g_hooks.user, run, loop);
  else Step(run, loop);
}
