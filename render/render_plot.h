// The one pixel writer of every renderer that draws into an RGB frame (the
// field, the text box, the menus, the battle, the overworld). Besides the
// pixel it keeps the frame's side planes in step: the colour-maths mask (the
// sprite palette that drew each pixel), the priority map, the motion record's
// source ids and pixel list, and the blend of a sprite that falls behind a
// translucent layer (the sprite planes).
//
// Frames are 3 bytes a pixel (R, G, B), rows of the current frame width, 224
// rows. Colour maths works on 5-bit channels (8-bit value >> 3), clamps to
// 0-31 and widens back as (v << 3) | (v >> 2).
#pragma once

#include <cstdint>

#include "render/colour_maths.h"

struct QvMotionRecord;

inline constexpr int32_t kQvFrameLines = 224;
inline constexpr int32_t kQvFrameMaxWidth = 544;
inline constexpr int32_t kQvFramePixels = kQvFrameMaxWidth * kQvFrameLines;

// The sprite planes of a frame: for each frame pixel whose background layer
// takes colour maths, the main and sub tile priorities and the colour before
// maths. A sprite of priority e with sub <= e < main is mixed with that
// colour instead of being drawn plain.
struct QvSpritePlanes {
  int32_t on;
  int32_t width;  // of the frame they were built for
  int32_t subtract, half;
  int32_t blendedHit;  // a sprite pixel fell into a blended region this frame
  uint8_t mainPriority[kQvFramePixels];
  uint8_t subPriority[kQvFramePixels];
  uint8_t blended[kQvFramePixels];
  uint8_t colour[kQvFramePixels * 3];
};

// The state the plotting routine reads (program-wide). The sprite routines
// set the current-sprite fields around each sprite and reset them after it.
struct QvPlotState {
  int32_t frameWidth;   // 256 unless a wide step runs
  int32_t margin;        // first column of the 256 view
  const uint8_t* sliverMask;  // 16 rows: bit 0 left 8 pixels survive, bit 1 right 8; or null
  int32_t sliverLeft, sliverTop;
  int32_t priority;      // recorded sprite priority 0-3, -1 none
  int32_t palette;       // sprite palette 0-7, -1 none
  int32_t pixelId;      // source id written into the motion record
  uint8_t* mathMask;    // frame-sized, or null when colour maths records nothing this frame
  uint8_t* priorityMap; // 256-wide frames only, or null
  QvMotionRecord* motion;
  QvSpritePlanes* planes;  // null or off: no sprite planes
};

QvPlotState* QvRenderPlotState();
// The frame's geometry and side planes back to none (width 256, margin 0).
void QvRenderPlotReset();
// The battle renderer's line-limit pass: a sprite's 16-row sliver mask with
// its left column and top line; null removes it.
void QvRenderPlotSliverSet(const uint8_t* mask, int32_t left, int32_t top);
// The program-wide sprite planes buffer (made on first use; null when memory
// runs out).
QvSpritePlanes* QvRenderSpritePlanes();

// Writes one pixel of the target frame and its side planes.
void QvRenderPlot(uint8_t* target, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
