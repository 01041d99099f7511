/*
 * Steps one warp through the phase in the run's gate record. State 1 with the enable word set
 * becomes state 2, and the native start may turn that into state 3, where this code does nothing
 * more. Otherwise the event flags are saved and state 2 counts frames, beginning in the same call.
 * When the count has passed the set-up and loop lengths, the flags go back, the phase returns to 0
 * and a reboot is requested.
 */
#include "field/gate_warp.h"

#include <cstdio>

#include "base/env_switch.h"
#include "field/exit_commit.h"
#include "field/field_state.h"
#include "field/host_requests.h"
#include "field/wram.h"

static QvEnvSwitch g_flowOnly{"QV_GWARP_FLOWONLY"};

// The copy the native program runs on; it lives until the next set-up.
static QvWram g_copy;
// Also the sign that a take-over succeeded: the work-RAM copy is handed out only while this is
// set.
static const uint8_t* g_picture = nullptr;  // the picture state, while the native program holds it

const uint8_t* QvFieldGateWarpPicture() { return g_picture; }
QvWram* QvFieldGateWarpCopy() { return g_picture ? &g_copy : nullptr; }

void QvFieldGateWarpTestReset() {
  QvEnvForget(&g_flowOnly);
  g_picture = nullptr;
}

// May still be null when neither the field nor the engine has an image, so callers test the
// result.
static QvWram* RunImage(const QvFieldRunWords* run) {
  return run->field && run->field->wram ? run->field->wram : QvWramGet();
}

// Where the native program enters bank $FD for each scene.
static unsigned Entry(int32_t scene) {
  // The address serves the log line only; scenes outside $80-$82 share the last one.
  switch (scene) {
    case 0x80: return 0xFFF1;
    case 0x81: return 0xFFEB;
    case 0x82: return 0xFFE8;
    default: return 0xFFE5;
  }
}

static void FlagsCopy(QvWram* w, uint32_t from, uint32_t to) {
  for (uint32_t k = 0; k < uint32_t(kQvRunFlagBlock); k++) QvWramWrite8(w, to + k, QvWramRead8(w, from + k));
}

// 1 when the native program took the frames over.
static int NativeStart(QvFieldRunWords* run, QvWram* w, const uint8_t* rom, int32_t romLen) {
  const QvFieldExitHooks* h = QvFieldExitHooksGet();
  if (!h->seqPicOpen || !h->gateWarpInit) {
    QvFieldExitNotPorted(kQvExitSaidGateProgram,
                         "[field] gate-warp native program NOT PORTED: the warp counts its frames\n");
    return 0;
  }
  // Cleared before the copy is overwritten and set again only after the init hook succeeds, so a
  // failed start leaves both accessors answering null.
  g_picture = nullptr;
  g_copy = *w;
  uint8_t* picture = h->seqPicOpen(h->user);
  if (!picture) return 0;
  for (uint32_t k = 0; k < 512; k++) picture[kQvSeqPicCgram + k] = QvWramRead8(w, 0x7E2200 + k);
  void* host = nullptr;
  // The program gets the copy's bytes, not the live image. Any result but 0 refuses the take-over,
  // and the caller then counts frames instead.
  if (h->gateWarpInit(h->user, &host, g_copy.bytes, run->gate.scene, picture, rom, romLen) != 0) return 0;
  g_picture = picture;
  printf("gatewarp: the native program takes over at f%d (JML $FD:%04X)\n", int(run->frame), Entry(run->gate.scene));
  run->gate.host = host;
  run->gate.takeoverFrame = run->frame;
  run->gate.cleared = 0;
  run->gate.phase = QvRunGatePhase{3, run->gate.phase.frames};
  return 1;
}

void QvFieldGateWarp(QvFieldRunWords* run) {
  if (!run) return;
  QvRunGateWarp& g = run->gate;
  g.handover = 0;
  QvWram* w = RunImage(run);

  if (g.phase.state == 1 && g.enable) {
    // Set before the start is tried: success overwrites it with state 3, while failure leaves
    // state 2 for the counting below.
    g.phase = QvRunGatePhase{2, 0};
    const QvFieldEngine* e = QvFieldEngineGet();
    const bool started = e->rom && w && !QvEnvOn(&g_flowOnly) && NativeStart(run, w, e->rom, e->romLen);
    if (!started && w) FlagsCopy(w, 0x7F0000, kQvGateFlagsSave);
  }
  // State 3: the native program runs the frames; 0 and a waiting 1: nothing.
  if (g.phase.state != 2) return;

  const int32_t frames = g.phase.frames + 1;
  g.phase = QvRunGatePhase{2, frames};
  // With 10 set-up frames and a loop of 100, frames 1-9 return below, frame 10 writes 0 to $051B,
  // and frame 110 writes 100 and ends the warp.
  const int32_t c = frames - g.setupFrames;
  if (c < 0) return;
  if (w) QvWramWrite16(w, 0x7E051B, uint32_t(c) & 0xFFFF);
  if (c < g.loopFrames) return;
  if (w) FlagsCopy(w, kQvGateFlagsSave, 0x7F0000);
  const QvFieldExitHooks* h = QvFieldExitHooksGet();
  if (h->opFFSpecialClear) h->opFFSpecialClear(h->user, run);
  else if (run) QvFieldOpFFSpecialClear(run->field);
  g.phase = QvRunGatePhase{0, 0};
  g.rebootRequest = 1;
  g.rebootPending = 1;
  printf("gatewarp: op-0xFF %02X ran %d frames -> JML C0:0000\n", unsigned(g.scene) & 0xFF, int(frames));
}
