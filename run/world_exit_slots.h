// The field's exits onto the world map: the slots of the field's exit hooks
// that load the world into the run's own record.
#pragma once

struct QvRun;

// Fills the world slots of the field's exit hooks (the stale-memory fill,
// the world load and the seeded-start question) with the world's routines
// on this run's record, keeping the other slots; the hooks' user is the run.
void QvRunWorldExitSlotsInstall(QvRun* run);
