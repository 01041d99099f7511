// The close's reload of the location the menu was opened over: the field's
// graphics, scroll settings and objects as the game's return from a menu
// rebuilds them over the restored work RAM.
#pragma once

#include <cstdint>

#include "menu/menu_shell_steps.h"

// C2/8A2B's first half, before the party's objects agree again: the window
// tables flipped, $1D00-$1DFF cleared, the location's graphics loaded, the
// scene's tiles decoded again from video-memory words $2000-$4FFF, the scroll
// flags from the map trailer and the limits from the scene record, $1DF9 from
// $7F:1D26, then the lead object's function 1 (its cycles and note into
// env->slot1Cycles / env->slot1Note). Nothing without work RAM or a field.
void QvMenuFieldReloadBefore(QvMenuShellState* m, QvMenuShellEnv* env);

// The second half, after them: the even bytes of $1B00.. cleared for the
// entries counted at $7F:2000 (256 for 0), $0BC0-$0BC7 = $80, the lead's
// location and facing from the entry, the doors reopened, the opened chests
// marked, the camera on the tile at $0102/$0103, the tile maps refilled, the
// sprite slots and sprites reset and the window colours loaded.
void QvMenuFieldReloadAfter(QvMenuShellState* m, QvMenuShellEnv* env);
