// The animation-script ops that move: poses, speeds, slides and hops, homing,
// route walks, placing, forward moves, orbits, hop-slides, move waits,
// shakes and afterimages.
#include "battle/asc_ops.h"

const QvAscOpRow kQvAscMotionOps[] = {
    {0, 0, nullptr},
};
