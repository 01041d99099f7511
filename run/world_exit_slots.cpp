/*
 * Puts the world's routines behind three field exit slots, so an exit onto the map builds the
 * world in this run's record and leaves the result in trans.worldBuilt.
 */
#include "run/world_exit_slots.h"

#include "field/exit_commit.h"
#include "run/run_record.h"
#include "world/world.h"

void QvRunWorldExitSlotsInstall(QvRun* run) {
  if (!run) return;
  // Starts from the present table so other slots survive.
  QvFieldExitHooks h = *QvFieldExitHooksGet();
  h.user = run;
  h.worldDirtyFill = [](void*) { QvWorldDirtyFill(); };
  h.worldInit = [](void* user, QvFieldRunWords*, int32_t world) {
    QvRun* r = static_cast<QvRun*>(user);
    const QvAssetContainer* c = r->assets ? r->assets : &r->container;
    const int built = worldInit(c, &r->world, world);
    r->trans.worldBuilt = built;
    return built;
  };
  h.worldSeedBoot = [](void*) { return QvWorldSeedBoot(); };
  QvFieldExitHooksSet(&h);
}
