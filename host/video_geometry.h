// Where the game's picture sits in the window: the windowed size, the
// "display" mode that sizes the picture from the display itself, and the
// destination rectangle of every fill mode (fit, integer, stretch, overscan,
// with square or 4:3 pixels). The pure forms take every input explicitly; the
// wrappers read the presenter and the options. Nothing is cached but the view
// size (the drawable's last size, which the "display" mode reads) and the
// overscan's bottom crop.
#pragma once

#include <cstdint>

#include "host/presenter.h"

struct QvOptions;

inline constexpr int32_t kQvVideoLines = 224;
inline constexpr int32_t kQvVideoMinWidth = 256;
inline constexpr int32_t kQvVideoMaxWidth = 544;
// The overscan crops at most this many lines at the bottom and 8 at the top.
inline constexpr int32_t kQvOverscanBottomMax = 13;
inline constexpr int32_t kQvOverscanTopMax = 8;

// The pixel aspect factor: 7/6 with 4:3 pixels (aspect 1), else 1.
double QvVideoPixelAspect(const QvOptions* o);

// Window size for a frame width: s x 224 lines and round(s x width x a)
// columns, s = window_scale (at least 1).
void QvHostWindowSizeFor(const QvOptions* o, int32_t frame_width, int32_t* width, int32_t* height);
// The same within max_width x max_height (a bound of 0 or below: none): s
// steps down to the largest scale whose window fits, never below 1.
void QvHostWindowSizeFitFor(const QvOptions* o, int32_t frame_width, int32_t max_width, int32_t max_height,
                            int32_t* width, int32_t* height);
// The "display" mode for a view of view_w x view_h: only interactive, with
// widescreen 4 and a view of at least 256 x 224. Returns the whole factor n
// (0 when off) and the picture's columns (even, at most 544) and lines.
int32_t QvHostDisplayFillFor(const QvOptions* o, int interactive, int32_t view_w, int32_t view_h, int32_t* width,
                             int32_t* lines);

// Everything the destination rectangle depends on.
struct QvVideoGeometryIn {
  int32_t drawW, drawH;  // the drawable
  int32_t frameWidth;    // f
  int32_t scale;         // 0 fit, 1 integer, 2 stretch, 3 overscan
  int32_t aspect;        // 1: 4:3 pixels
  int32_t displayN;      // the "display" mode's factor, 0 when off
  int32_t displayWidth, displayLines;
};
// The rectangle; *overscan_bottom (may be null) takes the lines cropped at
// the bottom (0 in every mode but overscan).
QvVideoRect QvVideoDestRectFor(const QvVideoGeometryIn* in, int32_t* overscan_bottom);

// The wrappers over the process's options, the interactive flag and the
// stored view size.
// QvHostWindowSize fits the window to the first display's usable area,
// QvHostWindowSizeOn to the given display's (none known: not bounded).
void QvHostWindowSize(int32_t* width, int32_t* height);
void QvHostWindowSizeOn(int display, int32_t* width, int32_t* height);
int32_t QvHostDisplayFill(int32_t* width, int32_t* lines);
// The display mode's lines, or 224 when it is off.
int32_t QvHostDisplayLines();
// Stores the drawable (256 x 224 when the presenter cannot tell) as the view
// size, then computes the rectangle for the current options.
void QvVideoDestRect(const QvPresenter* p, QvVideoRect* out);
// The bottom lines the last rectangle's overscan crops (0-13).
int32_t QvVideoOverscanBottom();
// The view size last stored (0 x 0 before the first rectangle).
void QvVideoViewSize(int32_t* width, int32_t* height);
void QvVideoViewSizeSet(int32_t width, int32_t height);

// Test-only: no view size, no overscan crop.
void QvVideoGeometryTestReset();
// Test-only: the overscan crop a rectangle would have left (0-13).
void QvVideoOverscanBottomTestSet(int32_t lines);
