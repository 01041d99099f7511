// The field camera: BG1's scroll, which follows a point the host supplies
// within the location's scroll limits, can be sent to a target tile by the
// scripts (the target $1D02/$1D03, arrival in $1D00) or aligned to the
// 16-pixel tile grid, and sets up the other layers' scroll modes from the
// location header. The per-frame layer movement itself is in layer_scroll.h.
//
// A tile here is 16 pixels; the view rectangle $1D0A-$1D10 counts 8-pixel
// tilemap columns and rows (16 x 14 tiles on screen). Every routine does
// nothing for a null field state or image.
#pragma once

#include <cstdint>

struct QvFieldScene;
struct QvFieldState;
struct QvWram;

// The screen point that the follow clamp compares with: the centre of the
// view (the lead stands 8 pixels below the middle line).
inline constexpr uint8_t kQvCameraCentreX = 0x80;
inline constexpr uint8_t kQvCameraCentreY = 0x88;

// Centres the camera on a tile and clears all scroll motion: fine positions,
// scroll words, accumulators, speeds, drifts, the target, the align mode and
// the state's layer origins. The host runs QvFieldScrollSetup after it.
void QvFieldCameraResetAt(QvFieldState* s, int32_t tileX, int32_t tileY);
// The host's inputs of the next updates: the step bytes for $1D2E/$1D30 (in
// 1/16 pixel), the follow point in pixels and the follow switch.
void QvFieldCameraParams(QvFieldState* s, int32_t stepX, int32_t stepY, int32_t followX, int32_t followY,
                         int32_t followOn);
void QvFieldCameraOffsetsClear(QvFieldState* s);
// BG1's pixel position ($1D0A x 8 + fine, $1D0E x 8 + fine); outs may be
// null, 0 for a null state or image.
void QvFieldScrollPixels(const QvFieldState* s, int32_t* x, int32_t* y);
void QvFieldScrollPixelsOf(const QvWram* w, int32_t* x, int32_t* y);

// The per-frame camera update: the align mode while $0138 is set, else the
// host's step through the follow clamp, the target step and the layer step.
void QvFieldCameraUpdate(QvFieldState* s);
// Sets the view rectangle $1D0A-$1D10 around a tile, inside the limits
// $1D1A-$1D1D.
void QvFieldCameraCentre(QvWram* w, int32_t tileX, int32_t tileY);
// One frame of the align mode $0138 (1 start, 2 running) toward the tile
// grid on the side of the screen point.
void QvFieldCameraAlign(QvFieldState* s, uint8_t screenX, uint8_t screenY);
// Stops this frame's step $1D2E/$1D30 at the scroll limits, or while the
// screen point has not passed the screen centre in the step's direction.
void QvFieldCameraFollowClamp(QvWram* w, uint8_t screenX, uint8_t screenY);
// Steps toward the script's camera target ($1D00-$1D03) and sets the armed
// auto-scroll step $1D4E/$1D4F.
void QvFieldCameraTargetStep(QvFieldState* s);

// A location's scroll set-up from the header's mode byte and the BG2 and BG3
// drift bytes: the mode and drift bits, BG2's half-speed tile counters, and
// BG2's and BG3's fine positions cleared.
void QvFieldScrollSetup(QvFieldState* s, uint8_t mode, uint8_t bg2, uint8_t bg3);
void QvFieldScrollFlagsSet(QvWram* w, uint8_t mode, uint8_t bg2, uint8_t bg3);
// BG2's tile counters $1D12-$1D18 from the view, in half-speed mode only.
void QvFieldParallaxTiles(QvWram* w);
// The limits $1D1A-$1D1D in tiles from the scene record's pixel bounds.
void QvFieldScrollLimitsSet(const QvFieldScene* scene, QvWram* w);

// Host operations: the camera update followed by the palette animation step;
// the same with the window-table flip between them; the camera centred on a
// tile with the align mode and the layer origins cleared.
void QvFieldCameraAndSprites(QvFieldState* s);
void QvFieldViewRefresh(QvFieldState* s);
void QvFieldCameraCenter(QvFieldState* s, int32_t tileX, int32_t tileY);
