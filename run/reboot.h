// The game's reboot (JML C0:0000) as the run driver takes it: a load of the
// location that the work RAM names ($0100 location word, $0102/$0103 tile,
// $0104 bits), or of the overworld for locations 496 and above, through the
// transition machine's fade-out.
#pragma once

#include <cstdint>

struct QvRun;
struct QvWram;

inline constexpr int32_t kQvRebootWorldFirst = 0x1F0;  // 496: world n - 496

// Services the reboot asks of families not built yet. A null slot takes the
// fallback named beside it.
struct QvRunRebootHooks {
  void* user;
  // The run started from a save slot (the line ends " [from a save]"); null:
  // the sequence dispatch's mark (QvRunSeqFromSave).
  int (*fromSave)(void* user, const QvRun* run);
};
void QvRunRebootHooksSet(const QvRunRebootHooks* hooks);

// Requests the reboot's load from w and prints the "reboot:" line. The
// overworld is reached only when worldAllowed and not fromReset (the soft
// reset always reboots into a location); a world whose worldInit fails
// requests nothing. 1 when a load was requested, 0 otherwise (also for a
// null run or work RAM, which print nothing).
int QvRunRebootRequest(QvRun* run, QvWram* w, int worldAllowed, int fromReset);

// Test-only: clears the slots and lets the fallback speak again.
void QvRunRebootTestReset();
