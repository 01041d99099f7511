// The per-layer glue of the tilemap streaming: which edges of which layer are
// built after a camera step, the layers' ring counters, the transfers of the
// built edges into video memory and the whole-layer builds of a location
// load. The strips themselves are built by field/tilemap_strips.h.
//
// Flags, bit k for layer k (0 BG1, 1 BG2, 2 BG3): the camera's edge flags
// $1D74 (new bottom row), $1D75 (top row), $1D76 (right column), $1D77 (left
// column); the strips' transfer flags $1D78-$1D7B in the same order. Ring
// counters $1D99 + 2k (column 0-63) and $1D9A + 2k (row 0-31); tilemap word
// addresses $1D7C + 2k.
#pragma once

#include <cstdint>

#include "field/tilemap_strips.h"

struct QvWram;

// After a camera step: the edges named by $1D74-$1D77 built (rows before
// columns, BG1 to BG3), the ring counters moved, the descriptors recomputed.
void QvFieldEdgeBuild(QvWram* w);
// The edges named by $1D78-$1D7B sent to video memory (when a sink is
// installed); the flags are cleared either way.
void QvFieldEdgeUpload(QvWram* w);
// The transfer descriptors of the three layers from their counters and
// tilemap addresses.
void QvFieldEdgeDescs(QvWram* w);
// The location load's fill: BG1, BG2 and (when present: $0BCA bit 0 set,
// $01BB 0) BG3 built and sent whole, then QvFieldLayersRefresh.
void QvFieldLayersFill(QvWram* w);
// The right columns of BG1 and of the scrolling BG2 and BG3 built, then the
// descriptors.
void QvFieldLayersRefresh(QvWram* w);
// count staging bytes from $C800 sent to a video word address (when a sink
// is installed).
void QvFieldTilemapSend(QvWram* w, uint16_t address, uint16_t count);
