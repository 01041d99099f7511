/*
 * Sets up a run for the transition machine and steps it: open once, place a request, then run
 * frames. The run borrows the container inside world, so both live in one object and go together.
 */
#include "support/transition_run.h"

#include "field/field_scene.h"
#include "run/run_tapes.h"
#include "run/transition.h"
#include "run/transition_hooks.h"
#include "world/world_hooks.h"

QvTestTransitionRun::~QvTestTransitionRun() {
  // This body runs before the members are destroyed, so world is still open here. An object made
  // without the open call has no run.
  if (run) QvFieldSceneFree(&run->scene);
  // A world load handed the world module the ROM that closes with the run.
  QvWorldSetRom(nullptr, 0);
}

std::unique_ptr<QvTestTransitionRun> QvTestTransitionRunOpen() {
  auto t = std::make_unique<QvTestTransitionRun>();
  t->world = QvTestFieldWorldOpen(QvTestFieldLocationStandard());
  t->run.reset(new QvRun{});
  QvRun* run = t->run.get();
  run->running = 1;
  run->cl.reenterLocation = -1;
  run->brightness = 15;
  run->assets = &t->world->container;
  run->trans.noLeadLocation = -1;
  QvRunTransitionHooksTestReset();
  QvRunTapesTestReset();
  QvRunTransitionTestReset();
  QvWorldSetRom(nullptr, 0);
  return t;
}

void QvTestTransitionRequest(QvRun* run, int32_t location, int32_t kind) {
  // Every position field is written, so none carries over from an earlier request.
  QvRunPendingLoad& p = run->pending;
  p.kind = kind;
  p.location = location;
  p.facing = 0;
  p.arrivalX = -1.0;
  p.arrivalY = -1.0;
  p.tileX = -1;
  p.tileY = -1;
  run->loadRequest = 1;
  run->transition = 1;
  run->brightness = 1;
}

void QvTestTransitionFrames(QvTestTransitionRun& t, int n) {
  for (int i = 0; i < n; i++) {
    // Cleared on each pass, so after the call the flag speaks for the last frame only.
    t.loop.fadeInStarted = 0;
    QvRunTransitionStep(t.run.get(), &t.loop);
    t.run->frame++;
  }
}
