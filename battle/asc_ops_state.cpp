// The animation-script ops of the script state: calls and returns, waits,
// variables and the stored point, bindings, palettes, flashes, sounds,
// headings, draw orders and the per-combatant bytes the ops write.
#include "battle/asc_ops.h"

const QvAscOpRow kQvAscStateOps[] = {
    {0, 0, nullptr},
};
