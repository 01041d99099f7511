// The host's whole-field sprite operations on a field state's image: the
// palette and visibility sweep, the sprite reset that goes with it, and the
// first four OAM entries moved off screen. Nothing for a null state or image.
#pragma once

struct QvFieldState;

// The admit sweep of object_palettes.h; returns the objects admitted.
int QvFieldPalSweep(QvFieldState* s);
// Frees the eight palette slots ($0B80-$0B87 = $80), resets the sprite lists,
// sweeps, then QvFieldOamHide4.
void QvFieldSpritesReset(QvFieldState* s);
// OAM shadow entries 0-3 ($0700-$070F) get Y = 224 (no line).
void QvFieldOamHide4(QvFieldState* s);
