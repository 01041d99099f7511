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

#include <cstddef>
#include <cstdint>

#include "render/colour_maths.h"
#include "render/motion_record.h"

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
  int32_t lineLimitMode;   // the battle's sprite line limit: 0 off, 1 record, 2 replay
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

// The plotting routine over the given state (QvRenderPlot is this over the
// program's): inline for the sprite blit, which plots every pixel with it.
[[gnu::always_inline]] inline void QvRenderPlotWith(const QvPlotState& p, uint8_t* target, int32_t x, int32_t y,
                                                     uint8_t r, uint8_t g, uint8_t b) {
  if (p.sliverMask) {
    int32_t dx = x - p.sliverLeft, dy = y - p.sliverTop;
    if (dx >= 0 && dx < 16 && dy >= 0 && dy < 16 && !(p.sliverMask[dy] & (1 << (dx >> 3)))) return;
  }
  if (!target || x < 0 || x >= p.frameWidth || y < 0 || y >= kQvFrameLines) return;
  size_t at = size_t(y) * size_t(p.frameWidth) + size_t(x);
  bool blended = false;
  QvSpritePlanes* sp = p.planes;
  if (p.priority >= 0 && p.priority <= 3 && sp && sp->on && sp->width == p.frameWidth) {
    sp->blended[at] = 0;
    if (p.priority >= sp->subPriority[at] && p.priority < sp->mainPriority[at]) {
      const uint8_t* c = sp->colour + 3 * at;
      r = QvColourMaths(c[0], r, sp->subtract, sp->half);
      g = QvColourMaths(c[1], g, sp->subtract, sp->half);
      b = QvColourMaths(c[2], b, sp->subtract, sp->half);
      sp->blended[at] = 1;
      sp->blendedHit = 1;
      blended = true;
    }
  }
  uint8_t* px = target + 3 * at;
  px[0] = r;
  px[1] = g;
  px[2] = b;
  if (p.priorityMap && p.frameWidth == 256 && p.priority >= 0 && p.priority <= 3)
    p.priorityMap[at] = uint8_t(p.priority);
  if (p.mathMask) p.mathMask[at] = uint8_t(p.palette < 0 || blended ? 255 : p.palette);
  if (QvMotionRecord* m = p.motion) {
    if (x < m->width) m->ids[size_t(y) * size_t(m->width) + size_t(x)] = uint8_t(p.pixelId);
    QvMotionPixelAppend(m, x, y, r, g, b, p.pixelId, 0, uint8_t(p.palette >= 0 && p.palette <= 7 ? p.palette : 255));
  }
}
