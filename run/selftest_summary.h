// The summary a headless run prints when it reaches its frame limit: the
// bottom lines' state, the iris window, the scene line with the frame's hash
// (32-bit FNV-1a over the 256 x 224 frame), the lead's animation bytes, the
// party's ring and followers, the object, bag and party dumps asked for and,
// with a "--selftest" path, the frame itself as a raw picture (8-byte header:
// i32 width, i32 height). It clears the running flag: the frame loop ends.
#pragma once

#include <cstdint>

struct QvRun;

// Lines whose sources belong to other families. An empty slot takes the
// routine named beside it; without one it says "[run] NOT PORTED" once and
// prints nothing (the family-op counts: 0).
struct QvRunSelftestHooks {
  void* user;
  // Under QV_MENUSFX_COUNT: the menus' and the naming screen's sound-count
  // lines, printed by the slot (null: QvMenuSoundCountLines).
  void (*menuSoundCounts)(void* user, const QvRun* run);
  // Under QV_COSTSIG: the load-cost signature line "end" for the frame and
  // the location, printed by the slot.
  void (*costSignature)(void* user, const char* tag, int32_t frame, int32_t location);
  // The item-and-gold and party op counts of the run.
  void (*familyOpCounts)(void* user, int32_t* itemOps, int32_t* partyOps);
};
void QvRunSelftestHooksSet(const QvRunSelftestHooks* hooks);

// The exit code of the run: 0, or 1 when the "--selftest" picture could not
// be written.
int QvRunSelftestSummary(QvRun* run);

// Test-only: forgets the hooks, the once-only notes and the cached switches.
void QvRunSelftestSummaryTestReset();
