/*
 * Turns a restart request into a cleared work RAM and a reboot request. A request is a pending
 * flag plus a reason text in the frame loop, both set through QvRunResetRaise; the pad and the
 * game-over fade raise theirs here. QvRunSoftResetStep acts on it by running the cold init and
 * then marking the reset as in progress, which makes it drop further pad requests. The cold init's
 * charges and the fade's level are kept in one static record between frames.
 */
#include "run/soft_reset.h"

#include <cstdio>
#include <cstring>

#include "audio/driver_upload.h"
#include "audio/sound_mailbox.h"
#include "data/table_registry.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "host/input.h"
#include "menu/save_slot.h"
#include "run/frame_loop.h"
#include "run/reboot.h"
#include "run/run_record.h"

static QvRunSoftResetHooks g_hooks{};
static QvRunSoftReset g_reset;

// Each names the game routine that jumps into the cold init.
static const char* const kReasons[kQvResetCauses] = {
    "C2/851B L+R+Select+Start JML C0:FF00",
    "C0/02CA BRL ->000E",
    "C0/4181 op FF 96 JML FD:C000",
    "7E:63FA JML 00:FF00",
    "CF/E702 JML C0:FF00",
};

const char* QvRunResetReason(int32_t cause) {
  return cause >= 0 && cause < kQvResetCauses ? kReasons[cause] : "";
}

static void ReasonSet(QvFrameLoop* loop, const char* reason) {
  snprintf(loop->resetReason, sizeof loop->resetReason, "%s", reason);
}

// A second raise before the reset step replaces the first one's reason, so the last cause is the
// one reported.
void QvRunResetRaise(QvFrameLoop* loop, int32_t cause) {
  if (!loop) return;
  loop->resetPending = 1;
  ReasonSet(loop, QvRunResetReason(cause));
}

void QvRunSoftResetHooksSet(const QvRunSoftResetHooks* hooks) {
  g_hooks = hooks ? *hooks : QvRunSoftResetHooks{};
}

QvRunSoftReset* QvRunSoftResetGet() { return &g_reset; }

void QvRunSoftResetTestReset() {
  QvRunSoftResetHooksSet(nullptr);
  g_reset = QvRunSoftReset{};
}

// C2/8D6A: the menus' scan of the battery save.
static int32_t BootScan(QvWram* w) {
  if (g_hooks.bootScan) return g_hooks.bootScan(g_hooks.user, QvSramGet(), kQvSramBytes, w);
  return QvSaveBootScan(QvSramGet(), kQvSramBytes, w, qvCharBase, int32_t(sizeof qvCharBase));
}

static void Clear(QvWram* w, uint32_t first, uint32_t last) {
  // Both ends are inclusive, hence the + 1: $7F:5080 to $7F:A0FF clears $5080 bytes.
  memset(QvWramBytes(w) + (first - kQvWramBase), 0, size_t(last - first + 1));
}

// C0/000E: the cold init.
QvWram* QvRunColdReset(QvAudioHost* host, QvWram* w, const char* reason, int32_t frame, int32_t* resetCharge,
                       int32_t* reuploadCharge) {
  if (!w) w = QvWramGet();
  if (!w) return nullptr;  // no image to clear: nothing to reset
  if (!reason) reason = "";
  // $0500-$06FF, $F000-$FFFF, $7F:0000-$507F and $7F:A100-$FFFF survive.
  Clear(w, 0x7E0000, 0x7E04FF);
  Clear(w, 0x7E0700, 0x7EEFFF);
  Clear(w, 0x7F5080, 0x7FA0FF);
  if (resetCharge) *resetCharge = kQvResetCharge;
  if (host) {
    uint64_t cycles = 0;
    // The charge is written only on success, so after a failed upload the caller's earlier value
    // stays.
    int32_t nmis = 0;
    // C0/0053: the driver goes up again over the running sound side.
    if (QvAudioUploadTimed(host, &cycles, &nmis) && reuploadCharge) *reuploadCharge = int32_t(uint32_t(cycles));
    // Must follow the clears, which would wipe seeded bytes in their ranges; it runs even when the
    // upload failed.
    QvAudioSeedWram(host, QvWramBytes(w));
    printf("reset: C0/0053 JSL C7:0000 re-uploaded the driver on the running SPC: %lld master cycles, %d frame(s)\n",
           static_cast<long long>(cycles), int(nmis));
  }
  const int32_t scan = BootScan(w);
  // $7F:0061 lies in a range that survives the clears, so the old scan result stays until this
  // write.
  QvWramWrite8(w, 0x7F0061, uint32_t(scan) & 0xFFu);
  // Only the text reaches this function, so the battle cause is recognised by comparing strings.
  const char* tail = strcmp(reason, kReasons[kQvResetBattle]) == 0 ? " ($BB00 reached 0)" : "";
  printf("reset: %s -> C0/000E cold init at f%d%s: WRAM cleared, $7F0061=%d, reboot into loc %03X\n", reason,
         int(frame), tail, int(scan & 0xFF), unsigned(QvWramRead16(w, 0x7E0100)));
  return w;
}

static QvWram* RunWram(QvRun* run) {
  QvFieldState* s = run->field;
  return s && s->wram ? s->wram : QvWramGet();
}

void QvRunSoftResetStep(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return;
  if (QvInputSoftResetRequested()) {
    // The request is used up before the tests below, so a dropped one can't fire later. With a
    // reset already pending, that reset keeps its own reason.
    QvInputSoftResetClear();
    if (!loop->resetPending) {
      // Dropped, not deferred: the black frames and a reset under way own the screen.
      if (loop->resetInProgress || run->transition == 3 || loop->blackAtTop) return;
      loop->battle = 0;
      QvRunResetRaise(loop, kQvResetPad);
    }
  } else if (!loop->resetPending) {
    return;
  }
  QvRunSoftReset& r = g_reset;
  QvWram* w = QvRunColdReset(static_cast<QvAudioHost*>(run->audioHost), RunWram(run), loop->resetReason,
                             int32_t(run->frame), &r.resetCharge, &r.reuploadCharge);
  // Without a work RAM image nothing is marked in progress and no reboot is requested.
  if (!w) return;
  loop->resetInProgress = 1;
  run->brightness = 0;
  run->trans.resetChargePending = 1;
  // JML C0:0000: always a location, whatever $0100 names.
  QvRunRebootRequest(run, w, 0, 1);
  // Ends the game-over state, or the fade would raise its reset again in the next frame.
  run->fieldFrame.gameOver = 0;
  run->fieldFrame.gameOverStage = 0;
}

// C0/02A0: the game-over screen waits for a button, then fades out.
void QvRunGameOverFade(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop || !run->fieldFrame.gameOver) return;
  QvRunFieldFrameState& ff = run->fieldFrame;
  QvWram* w = run->field ? run->field->wram : nullptr;
  if (ff.gameOverStage == 0) {
    // The starting level is taken once; from then on the fade counts its own copy down and
    // overwrites the run's brightness with it.
    g_reset.gameOverLevel = run->brightness;
    ff.gameOverStage = 1;
  }
  if (ff.gameOverStage == 1) {
    const int pressed = w && (QvWramRead8(w, 0x7E00F0) != 0 || QvWramRead8(w, 0x7E00F6) != 0);
    if (!pressed) return;
    ff.gameOverStage = 2;
  }
  // The press falls through to here, so the first step down comes in the same frame. From level
  // 15, fifteen frames reach 0 and the sixteenth raises the reset.
  if (ff.gameOverStage != 2) return;
  if (g_reset.gameOverLevel < 1) {
    printf("battle: GAME OVER -- screen faded (C0/02A0 (a)+(b)), C0/02C3 quiesce, BRL ->000E\n");
    QvRunResetRaise(loop, kQvResetGameOver);
    return;
  }
  g_reset.gameOverLevel--;
  run->brightness = g_reset.gameOverLevel;
  if (w) QvWramWrite8(w, 0x7E0119, uint32_t(g_reset.gameOverLevel));
}
