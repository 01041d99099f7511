// The tile block transfer that an event script requests (op $E5 with $0117
// bit 5): the tile-table copy of the rectangle $013E-$0144 once the camera
// has aligned, the record the renderer redraws it from, and the layer
// refresh of one to four frames that rebuilds the visible layers after it.
//
// The frame tick drives both through the field state's `phaseState`: 1 a
// transfer was requested, 2 its layer refresh runs (`xferStep` counts the
// frames of the style `xferStyle`), 3 it has ended (0 at the next transfer
// step).
#pragma once

#include <cstdint>

struct QvFieldState;

// Flags OR-ed into the mask word of a queued record: only the tables' planes
// changed (the copy itself), or the whole picture is to be redrawn (after the
// refresh).
inline constexpr int32_t kQvTileCopyPlanes = 0x200;
inline constexpr int32_t kQvTileCopyPicture = 0x100;

// Appends a tile-copy record (the seven values and a zero word) to the
// state's queue; 1 when stored, 0 for a null state or a full queue, which
// drops the record.
int QvVmTileCopyQueue(QvFieldState* s, const int32_t params[7]);

// Frames of a refresh style's sequence (0: none) and the frame on which the
// whole-picture record goes out; 0 for a style outside 0-7.
int32_t QvFieldXferFrames(int32_t style);
int32_t QvFieldXferRequestFrame(int32_t style);

// C0/1790: one frame of the tile block transfer, by `phaseState`.
void QvFieldTileTransferStep(QvFieldState* s);
// One frame of the layer refresh while `phaseState` is 2.
void QvFieldLayerRefreshStep(QvFieldState* s);


// Test-only: reads QV_XFERTRACE again.
void QvFieldTileTransferTestReset();
