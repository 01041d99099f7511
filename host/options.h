// The player's options: one process-wide record of 66 signed 32-bit words,
// made on first use with its defaults, read by every part of the program
// through QvOptionsGet (nothing keeps a copy, so a change takes effect at the
// next read). The settings file and the options overlay fill and edit it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kQvButtons = 12;  // Up, Down, Left, Right, A, B, X, Y, L, R, Select, Start

struct QvOptions {
  int32_t fullscreen;         // 0
  int32_t window_scale;       // 1: 1-8
  int32_t scale;              // 2: 0 fit, 1 integer, 2 stretch, 3 overscan
  int32_t aspect;             // 3: 0 square pixels, 1 4:3
  int32_t filter;             // 4: 0 nearest, 1 linear
  int32_t render_scale;       // 5: 1-4
  int32_t interpolation;      // 6: frames between game frames
  int32_t widescreen;         // 7: 0 off, 1 16:9, 2 16:10, 3 21:9, 4 display
  int32_t steam_margins;      // 8
  int32_t fill_bottom_lines;  // 9
  int32_t scene_adjustments;  // 10
  int32_t vsync;              // 11
  int32_t display_sync;       // 12
  int32_t backend;            // 13: 0 sdl, 1 opengl, 2 vulkan
  char render_driver[32];     // 14-21: empty = automatic
  int32_t volume;             // 22: 0-100
  int32_t mute;               // 23
  int32_t keys[kQvButtons][2];  // 24 + 2i, 25 + 2i: SDL scancodes, 0 none
  int32_t pad[kQvButtons];      // 48 + i: SDL game-controller buttons, -1 none
  int32_t pad_stick;          // 60
  int32_t virtual_pad;        // 61
  int32_t opacity;            // 62: 10-100
  int32_t size;               // 63: 50-150
  int32_t sync;               // 64: 0 frame_perfect, 1 free
  int32_t instant_sound_uploads;  // 65
};
static_assert(sizeof(QvOptions) == 66 * 4);
static_assert(offsetof(QvOptions, steam_margins) == 8 * 4);
static_assert(offsetof(QvOptions, fill_bottom_lines) == 9 * 4);
static_assert(offsetof(QvOptions, scene_adjustments) == 10 * 4);
static_assert(offsetof(QvOptions, render_driver) == 14 * 4);
static_assert(offsetof(QvOptions, volume) == 22 * 4);
static_assert(offsetof(QvOptions, keys) == 24 * 4);
static_assert(offsetof(QvOptions, pad) == 48 * 4);
static_assert(offsetof(QvOptions, pad_stick) == 60 * 4);
static_assert(offsetof(QvOptions, instant_sound_uploads) == 65 * 4);

// The buttons' words in the settings file ("up" ... "start") and their
// display names ("Up" ... "Start"), in the buttons' order.
extern const char* const qvButtonIniNames[kQvButtons];
extern const char* const qvButtonNames[kQvButtons];
// The display name of button i; "?" outside 0-11.
const char* QvOptionsButtonName(int i);
// value held to low-high.
int32_t QvOptionsClamp(int32_t value, int32_t low, int32_t high);

// The record, with its defaults on first use.
QvOptions* QvOptionsGet();
// Fills a record with the defaults.
void QvOptionsDefaults(QvOptions* o);

// The interactive-run flag: a run with a window (not headless, not unpaced,
// not on SDL's "dummy" video driver). Start-up sets it once; 0 until then.
int QvHostInteractive();
void QvHostInteractiveSet(int on);

// 1 in an interactive run with the "free" sync; 1 in an interactive run with
// the free sync or instant sound uploads.
int QvOptionsSyncFree();
int QvOptionsSoundInstant();

// The "display" mode: the picture's width and lines for the display and the
// whole factor on the screen (0 when the mode does not apply). Without an
// installed function the video geometry's QvHostDisplayFill (the view size
// the last destination rectangle stored) decides; a function set here takes
// its place (tests and benchmarks fix the mode with it).
typedef int32_t (*QvHostDisplayFillFn)(void* user, int32_t* width, int32_t* lines);
void QvHostDisplayFillSet(QvHostDisplayFillFn fn, void* user);

// The game frame's width in pixels, 256-544 and even: the display mode's
// width when it applies; 256 for a run that is not interactive; for
// widescreen 16:9, 16:10 or 21:9 round(224 x ratio / a) with the low bit
// cleared (a = 7/6 with 4:3 pixels, else 1), 254 or less giving 256 and more
// than 544 giving 544; else 256.
int32_t QvHostFrameWidth();
// The same rule for a given record and interactive flag (no display mode).
int32_t QvHostFrameWidthFor(const QvOptions* o, int interactive);

// Test-only: the defaults back, not interactive, no display mode.
void QvOptionsTestReset();
