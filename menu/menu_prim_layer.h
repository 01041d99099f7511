// The two off-screen 256 x 224 RGB layers of the sliding windows: the list
// overlay and the panel layer. Screens draw into a layer by passing it in
// place of the frame; (1, 2, 3) is the layers' transparent key.
#pragma once

#include <cstdint>

inline constexpr uint8_t kQvMenuLayerKey[3] = {1, 2, 3};

uint8_t* QvMenuOverlay();
uint8_t* QvMenuPanelLayer();

// Fill the layer with the key.
void QvMenuOverlayClear();
void QvMenuPanelLayerClear();
// Frame rows max(first, 0) to end - 1 take the layer's row + shift (when it
// is 0-223), key pixels skipped: all columns; columns 16-127; columns
// max(firstCol, 0) to min(endCol, 256) - 1.
void QvMenuOverlayCompose(uint8_t* frame, int32_t first, int32_t end, int32_t shift);
void QvMenuPanelLayerCompose(uint8_t* frame, int32_t shift, int32_t first, int32_t end);
void QvMenuPanelLayerComposeRect(uint8_t* frame, int32_t shift, int32_t first, int32_t end, int32_t firstCol,
                                 int32_t endCol);
