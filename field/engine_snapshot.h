// One copy of every engine-wide value the field tick changes, so that a tick
// run on copies of the state and the work RAM can be undone without a trace:
// the engine record's values (the deferred sound queue with its cursor and
// switches, the init cost sums, the music byte and cost, the lead notes with
// the placement count, the tick counter, the per-object control-op bytes),
// the tick's values (lead control state, newly-at-$B0, follower and
// forced-move bytes, the op-FF-dim flag, the palette animation step count,
// the native window-table mark), the location-change iris state, the
// dialogue continued flags, the movement gate counts, the followers' frame
// bookkeeping, the OAM owner tables, the load cycle totals, and what was
// said once a run (the wipe's fallback message, the QV_SLOTTRACE lookups).
#pragma once

#include <cstdint>

// The room the run-ahead keeps for the snapshot.
inline constexpr int32_t kQvFieldEngineSnapshotMax = 4096;

// With a null buffer the snapshot's size in bytes; else saves the values into
// the buffer (save nonzero) or restores them from it, and returns the size.
// A restore keeps the engine's settings as they are now: the registered ROM
// and tables, the sound hooks and the engine hooks.
int32_t QvFieldEngineSnapshot(void* buffer, int save);
