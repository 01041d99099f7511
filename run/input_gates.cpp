#include "run/input_gates.h"

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_requests.h"
#include "run/frame_loop.h"
#include "run/run_record.h"

static QvRunInputGatesHooks g_hooks{};
void QvRunInputGatesHooksSet(const QvRunInputGatesHooks* hooks) { g_hooks = hooks ? *hooks : QvRunInputGatesHooks{}; }

void QvRunInputGatesTestReset() { QvRunInputGatesHooksSet(nullptr); }

// The battle's return holds the field's tick for its frames.
static int BattleReturnWaiting(const QvRun* run) {
  if (g_hooks.battleReturnWaiting) return g_hooks.battleReturnWaiting(g_hooks.user, run);
  return run->fieldFrame.holdCount > 0;
}

// The field fades out under a screen the script asked for, not the player's
// menu: its request stays pending until that screen is done.
static int ScriptScreenPending(const QvFieldState* s) {
  if (!s) return 0;
  return QvFieldSpecialRequest(s) >= 0 || QvFieldNamingRequest(s) >= 0 || QvFieldLoadScreenRequest(s) >= 0 ||
         QvFieldSavePointRequest(s) >= 0 || QvFieldExchangeRequest(s);
}

void QvRunInputGates(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return;
  QvRunLeadState& l = run->lead;
  const QvFieldState* s = run->field;
  const int phase = s ? QvFieldPhase(s) : 0;
  l.fieldPhase = phase;
  l.fieldInputAllowed = (phase == 0 || phase == 1) ? 1 : 0;
  l.leadInputAllowed = (phase == 0 || phase == 4) ? 1 : 0;
  if (QvFieldHoldActive(s) || run->transition == 3 || BattleReturnWaiting(run) || loop->menuFadeHold) {
    l.fieldInputAllowed = 0;
    l.leadInputAllowed = 0;
  }
  l.keepMoving = (loop->menuFadeInHold || (loop->menuFadeOutHold && ScriptScreenPending(s))) ? 1 : 0;
}
