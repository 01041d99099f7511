/*
 * Checks the run's frame counter against the frame that each debug switch names, and makes the
 * matching talk, touch, call or party-seat change in the field engine. Both entry points share one
 * guard and parse the switch text again on each call, so nothing is remembered here from frame to
 * frame.
 */
#include "run/headless_hooks.h"

#include <cstdint>

#include "field/host_objects.h"
#include "field/host_party.h"
#include "field/vm.h"
#include "run/arg_number.h"
#include "run/debug_switches.h"
#include "run/run_record.h"

static int Acts(const QvRun* run) { return run && run->cl.headless && run->field; }

void QvRunTalkAt(QvRun* run) {
  if (!Acts(run) || run->cl.talkObject < 0) return;
  const int32_t at = QvRunNumber(QvRunDebugEnvGet()->talkAt, 10);
  // The match is exact, so a talk whose frame goes by while Acts fails is dropped, not made later.
  if (int64_t(run->frame) == at) QvFieldObjTalk(run->field, run->cl.talkObject);
}

void QvRunHeadlessHooks(QvRun* run) {
  if (!Acts(run)) return;
  const QvRunDebugEnv* env = QvRunDebugEnvGet();
  QvFieldState* s = run->field;
  const int64_t frame = run->frame;
  if (env->touchAt) {
    const QvRunTouchAt t = QvRunTouchAtParse(env->touchAt);
    if (t.valid && frame == t.frame) QvFieldObjTouch(s, t.object);
  }
  if (env->activate) {
    const QvRunActivateList list = QvRunActivateParse(env->activate);
    // Entries that share a frame all fire, in list order.
    for (int32_t i = 0; i < list.count; i++)
      if (frame == list.entries[i].frame) QvFieldObjTalk(s, list.entries[i].object);
  }
  if (env->callFn) {
    const QvRunCallFnList list = QvRunCallFnParse(env->callFn);
    for (int32_t i = 0; i < list.count; i++) {
      const QvRunCallFnEntry& e = list.entries[i];
      if (frame == e.frame) QvFieldObjCall(s, e.object, e.function & 0xFF, e.priority);
    }
  }
  if (env->testFollow && frame == 1) {
    const QvRunTestFollow f = QvRunTestFollowParse(env->testFollow);
    if (f.valid) QvFieldPartySlotSet(s, f.object, f.slot, f.member);
  }
}
