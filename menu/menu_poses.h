// The active members' menu sprite poses: a member at or below a tenth of
// their maximum HP (the threshold words at $0D38 + 2 x member that the stats
// refresh writes) slumps in the weak pose.
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr int32_t kQvMenuPoseWeak = 18;  // the weak pose's sprite sequence
inline constexpr int32_t kQvMenuPoseStand = 0;

// Asks each active member's menu sprite (the entries $0D5F-$0D61 up to the
// first empty one) for its pose. The run driver's fakes may take either
// through QvMenuServices; an empty slot runs the routine.
void QvMenuPartyPosesSet(QvWram* w);
// The same; the tech screen calls it after a heal.
void QvMenuPartyPosesSetBySlot(QvWram* w);
