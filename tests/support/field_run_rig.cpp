/*
 * Builds a run record around a freshly made field state and takes the two apart again, with the
 * rig as owner of both: the run through a smart pointer, the state by hand through Free.
 */
#include "tests/support/field_run_rig.h"

#include <vector>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/vm.h"
#include "run/run_record.h"
#include "support/synthetic_script.h"

QvTestFieldRun::QvTestFieldRun() = default;

QvTestFieldRun::~QvTestFieldRun() { Free(); }

bool QvTestFieldRun::Make(int objects) {
  QvFieldEngineReset();
  QvVmRoutesDefaults(QvVmRoutesGet());
  QvFieldTickTestReset();
  QvTestScript sc(objects);
  for (int n = 0; n < objects; n++) sc.Func(n, 0);
  sc.Ops({0x00});
  sc.Ops({0xB2});
  const std::vector<uint8_t> b = sc.Bytes();
  s = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
  if (!s) return false;
  w = s->wram;
  run.reset(new QvRun{});
  run->field = s;
  run->scene.state = s;
  run->running = 1;
  run->brightness = 15;
  run->cl.reenterLocation = -1;
  return true;
}

void QvTestFieldRun::Free() {
  if (run) {
    run->scene.state = nullptr;
    run->scene.picture = nullptr;
    // A test may have put another state in the run, and that one is left alone.
    if (run->field == s) run->field = nullptr;
  }
  if (s) QvFieldStateFree(s);
  s = nullptr;
  w = nullptr;
}
