// The visible map windows of the field's layers: the part of each layer's
// map that the console's tilemap holds around the camera, as the game keeps
// it in the work RAM, and the trim of the scene's cell caches to it.
#pragma once

#include <cstdint>

#include "render/scene_map_edits.h"

struct QvScene;
struct QvWram;

// The map window of layer 0-2 (quadrant units) and its wrap masks
// (2 x $1D1E+2n + 1 across, 2 x $1D1F+2n + 1 down). 0 when the layer follows
// its own scroll ($1D35 bit 1 for BG2, bit 2 for BG3) and has no window; the
// wrap masks are given either way.
int QvRenderLayerWindow(const QvWram* w, int32_t layer, QvSceneWindow* out, int32_t* wrap_x, int32_t* wrap_y);
// Trims each layer's cell cache to its window; the number of cells dropped.
int32_t QvRenderLayerMapsSync(QvScene* s, const QvWram* w);
