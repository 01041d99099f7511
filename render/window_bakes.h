// The frame's windows and colour maths, decoded from the game's shadow
// registers in the work RAM, and the caption plane (BG3 drawn straight from
// the video-memory image).
//
// The scene composes the background without the console's windows and with
// colour maths applied everywhere; each field frame the bakes here add what
// the game set up: window 1 clipping BG1/BG2, window 1 clipping BG3, the
// colour window limiting colour maths, colour maths on sprites and the fixed
// colour. Only the set-ups the game uses are drawn; any other is reported
// once per run on standard error and drawn as if off.
//
// Shadow registers: $0128 HDMA set-up (bit 5 window tables, bit 6 colour
// table), $0153 bit 0 live HDMA buffer, $0BD9 W12SEL, $0BDA W34SEL, $0BDB
// WOBJSEL, $0BDE CGWSEL, $0BE0 CGADSUB, $0121 COLDATA, $7F:1520-$1523 TM,
// TS, TMW, TSW, $7F:14F2 BG3SC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/render_plot.h"

struct QvWram;
struct QvScene;
struct QvMotionRecord;

// The frame's window and caption snapshot for the motion engine (two
// alternate with the motion records).
struct QvFrameWindows {
  int32_t margin;
  int32_t bgOn;
  int16_t bgLeft[kQvFrameLines];
  int16_t bgRight[kQvFrameLines];
  int32_t colourOn;
  int32_t designation;  // CGADSUB in force
  int32_t half;
  uint8_t fixed[3];     // 5-bit
  int16_t colourLeft[kQvFrameLines];
  int16_t colourRight[kQvFrameLines];
  int32_t captionOn;
  int32_t captionWidth, captionHeight;  // 256 or 512 each
  const uint8_t* captionCanvas[2];       // RGB, low and high priority
  const uint8_t* captionMask[2];
};
static_assert(offsetof(QvFrameWindows, bgLeft) == 8);
static_assert(offsetof(QvFrameWindows, colourOn) == 904);
static_assert(offsetof(QvFrameWindows, fixed) == 916);
static_assert(offsetof(QvFrameWindows, colourLeft) == 920);
static_assert(offsetof(QvFrameWindows, captionOn) == 1816);
static_assert(offsetof(QvFrameWindows, captionCanvas) == 1832);
static_assert(sizeof(QvFrameWindows) == 1864);

// The frame's window state (program-wide, rebuilt every frame).
struct QvWindowBake {
  int32_t bgOn, bgMode;  // mode = TMW AND 3: 1 BG1, 2 BG2, 3 both
  int16_t bgLeft[256], bgRight[256];
  // The BG window picture kept for the frame (modes 1 and 2): the scene's
  // picture without the windowed layers and its two planes.
  uint8_t* bgPicture;
  uint8_t* bgPlane;
  uint8_t* bgForeground;
  int32_t bgPictureWidth, bgPictureHeight;
  int32_t windowPlaneOn;
  uint8_t windowPlane[kQvFramePixels];  // the window picture's plane where it replaced the pixel
  int32_t bg3On;
  uint8_t bg3Mask[kQvFramePixels];      // 1 where BG3 is clipped
  uint8_t* bg3Picture;
  uint8_t* bg3Plane;
  uint8_t* bg3Foreground;
  int32_t bg3PictureWidth, bg3PictureHeight;
  int32_t colourOn;
  int16_t colourLeft[256], colourRight[256];
  int32_t fixedOn, subOn, spriteOn, half, prevent, subIsSprites, designation;
  uint8_t fixed[3];  // 5-bit
};

QvWindowBake* QvWindowBakeGet();

// Window 1's live HDMA table ($7F:1133, or $7F:13EB with $0153 bit 0) as a
// left and right column per line.
void QvRenderWindowSpans(const QvWram* w, int16_t left[256], int16_t right[256]);
// The fill_bottom_lines view: an off pair after the first entry continues the
// first entry's shape on lines 212 and below.
void QvRenderWindowFillView(int on);

// Each first clears its flag; null clears only.
void QvRenderBgWindowBake(const QvWram* w);
void QvRenderBg3WindowBake(const QvWram* w, int32_t frame_width, int32_t lines);
void QvRenderColourWindowBake(const QvWram* w);

// Moves lines 0 ... 255 - n to n ... 255 and repeats the old line 0 above
// them, for 1-223 lines; other values do nothing.
void QvRenderWindowSpansShift(int16_t left[256], int16_t right[256], int32_t lines);

// Inside the BG window (line 223 at most, left <= column - margin <= right),
// else inside the BG3 window's mask; else 0.
int QvRenderWindowInside(int32_t column, int32_t line);
// Inside the BG window while no BG window picture is kept.
int QvRenderWindowInsideBare(int32_t column, int32_t line);
// Inside the BG window while a BG window picture of width x height is kept.
int QvRenderWindowInsidePicture(int32_t column, int32_t line, int32_t width, int32_t height);

// The BG window's picture (after the BG window bake): mode 3 composes the
// scene without BG1 and BG2, modes 1 and 2 without that layer (kept for the
// frame with its planes). When it has the base picture's size, each line's
// window columns take its pixel at the wrapped camera position, the window
// plane its first plane's byte and the motion id 6.
void QvRenderBgWindowPicture(uint8_t* frame, const QvScene* s, int32_t base_width, int32_t base_height,
                             int32_t camera_x, int32_t camera_y);
// The BG3 window's picture (after the BG3 window bake): the scene without BG3;
// at the base picture's size it replaces the pixels inside the mask and stays
// for the frame, otherwise the BG3 window is off for the frame.
void QvRenderBg3WindowPicture(uint8_t* frame, const QvScene* s, int32_t base_width, int32_t base_height,
                              int32_t camera_x, int32_t camera_y, int32_t lines);
// Frees the pictures kept for the frame.
void QvRenderWindowPicturesRelease();

// The fixed colour in force (5-bit, from $0121 and the live colour table) and
// the colour-maths designation byte in force.
int32_t QvFieldColorMathGet(const QvWram* w, uint8_t* r, uint8_t* g, uint8_t* b);
// Applies one COLDATA byte to rgb (5-bit channels): bits 0-4 the value,
// written to red for bit 5, green for bit 6, blue for bit 7. The value.
int32_t QvRenderColdataApply(uint8_t rgb[3], uint8_t coldata);

// The colour window, sprite maths and fixed-colour maths over the frame.
void QvRenderColourMath(uint8_t* frame, int32_t frame_width, int32_t lines, const uint8_t* math_mask,
                        const uint8_t* main_plane, int32_t plane_width, int32_t plane_height, int32_t camera_x,
                        int32_t camera_y, const QvScene* s);

// One line of the caption plane over the 256 view's columns: BG3 from the
// video-memory image at the source line and map x = x offset + frame column
// (the scroll of the frame's column 0, as for the mask), only the map entries of
// the given priority, skipping columns whose mask byte (mask offset + column,
// mod mask width) is set; ids 1 (priority 0) and 4 (priority 1).
void QvRenderBg3Line(uint8_t* frame, int32_t line, int32_t source_line, int32_t x_offset, int32_t priority,
                     const QvWram* w, const uint8_t* mask_row, int32_t mask_width, int32_t mask_offset);
// The whole BG3 map decoded into the low and high priority canvases and masks
// that the frame windows point to; failure clears their caption flag.
void QvRenderBg3CanvasBake(const QvWram* w, QvFrameWindows* fw);

// Test-only: clears the bake, frees its pictures and canvases and re-arms
// the once-only messages.
void QvWindowBakesTestReset();
