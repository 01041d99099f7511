// The margin fills of a cut-scene's wide picture. The picture unit renders
// the columns beside the console's 256 itself, asking a margin callback for
// each background pixel there: the cockpit fill answers BG1 from the named
// extension image of the widescreen data file, the planet fill answers the
// mode-7 scene from room 107.
//
// Both callbacks have the picture unit's callback shape (state, code, in/out
// value, y, priority): code -1 once a frame and -2 once a line (results
// ignored), code 0-3 a pixel of BG1-BG4 with its layer x in the value and its
// layer row in y. A result of 0 or more is the pixel, a colour index or, with
// bit 16 set, a 15-bit colour ($10000 alone is black); -1 leaves the pixel to
// the unit, at the layer x the callback may have rewritten.
//
// The unit's state belongs to the cut-scenes; what the fills read of it comes
// through QvWideMarginHooks, which the unit's owner installs.
#pragma once

#include <cstdint>

struct QvPicState;

inline constexpr int32_t kQvWideMarginBlack = 0x10000;
inline constexpr char kQvWideCockpitImage[] = "40_kokscr_ext.png";

struct QvWideMarginHooks {
  void* user;
  // The BG layer's (0-3) horizontal and vertical scroll in the state, 10 bits.
  void (*bgScroll)(void* user, const QvPicState* state, int32_t layer, int32_t* h, int32_t* v);
};
// Copies the slots (null clears them).
void QvWideMarginHooksSet(const QvWideMarginHooks* hooks);

// The cockpit fill's image: the widescreen data's "40_kokscr_ext.png" when
// steam margins is on, else none. Its pixels, or null.
const uint8_t* QvWideImageSelect(int32_t steamMargins);
int32_t QvWideImageMarginPixel(QvPicState* state, int32_t code, int32_t* value, int32_t y, int32_t priority);
// The cockpit rule on plain values: BG1 (code 0) outside the picture's 256
// columns answers the selected image on screen lines 145-224 and black
// elsewhere; other codes, and columns inside the picture, give -1.
int32_t QvWideImageMarginAt(int32_t code, int32_t layerX, int32_t layerRow, int32_t bg1H, int32_t bg1V);

// The planet fill: keeps room 107 (with steam margins) and the scene
// adjustments value for the pixels that follow.
void QvWideMode7Setup(int32_t steamMargins, int32_t sceneAdjustments);
int32_t QvWideMode7MarginPixel(QvPicState* state, int32_t code, int32_t* value, int32_t y, int32_t priority);

// Test-only: forgets the hooks, the selected image, the planet's set-up and
// lets the stand-ins speak again.
void QvWideMarginTestReset();
