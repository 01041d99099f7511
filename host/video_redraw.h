// The redraws of the pictures between game frames belong to the renderers
// above the host (the field's motion engine, the overworld, the title, the
// picture unit) and the touch pad is drawn over the picture: the present
// reaches all of them through this table. A null slot takes the neutral
// fallback: no redraw (the game frame is shown, scaled), no title, no
// picture unit, no touch pad, no motion check.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvPresenter;
// The field's motion record; opaque here, read through the slots.
struct QvMotionRecord;

// The picture unit's between record: two alternate frame by frame; the
// picture unit fills the current one while it renders a frame and draws its
// in-between pictures from both. The host reads the valid flag and the wide
// margin (the picture is 256 + 2 x margin columns wide); the tail is the
// picture unit's own (its video, colour and sprite memory and registers).
inline constexpr int32_t kQvPicBetweenTail = 0x11000;
struct QvPicBetweenRecord {
  uint32_t valid;
  int32_t margin;
  uint8_t state[kQvPicBetweenTail];
};

// What the native checks print of a motion record: its scene, the camera
// and layer offsets, the layer set's screens and canvases, and its window
// record (which of the windows were on).
struct QvVideoMotionFacts {
  uint32_t scene;  // $0100 + 256 x $0101
  int32_t cameraX, cameraY;
  int32_t bg2X, bg2Y, bg3X, bg3Y;
  int32_t mainLayers, subLayers, mathsLayers, subtract, half;
  int32_t canvasWidth[6], canvasHeight[6];
  int32_t windows;  // 1 when the record has a window record
  int32_t iris, colour, caption;
};

// One entry of a record's sprite-pixel list.
struct QvVideoSpritePixel {
  int32_t index;  // its place in the list
  uint8_t own;    // the source id it plots as
  uint8_t hole;   // 1: pushed without colour (the sprite leaves a hole)
  uint8_t r, g, b;
};

struct QvVideoRedrawHooks {
  void* user;
  // The motion record pair: the current and the previous record, the flip,
  // the fields the present reads (valid flag, width, object count) and the
  // invalidation of a record that does not belong to the frame.
  QvMotionRecord* (*motionCurrent)(void* user);
  QvMotionRecord* (*motionPrevious)(void* user);
  void (*motionFlip)(void* user);
  int (*motionValid)(void* user, const QvMotionRecord* m);
  int32_t (*motionWidth)(void* user, const QvMotionRecord* m);
  void (*motionInvalidate)(void* user, QvMotionRecord* m);
  // QvMotionFit.
  void (*motionFit)(void* user, QvMotionRecord* m);
  // QvMotionInterpolate, QvMotionInterpolateParallel and the overworld's
  // QvWorldRenderBetween: (newest, previous, the game frame, width, phase
  // 0-256, scale, output of scale x width by scale x 224). The last two
  // return 0 when they refuse.
  int (*motionInterpolate)(void* user, const QvMotionRecord* newest, const QvMotionRecord* previous,
                           const uint8_t* picture, int32_t width, int32_t phase, int32_t scale, uint8_t* out);
  int (*motionInterpolateParallel)(void* user, const QvMotionRecord* newest, const QvMotionRecord* previous,
                                   const uint8_t* picture, int32_t width, int32_t phase, int32_t scale,
                                   uint8_t* out);
  int (*worldRenderBetween)(void* user, const QvMotionRecord* newest, const QvMotionRecord* previous,
                            const uint8_t* picture, int32_t width, int32_t phase, int32_t scale, uint8_t* out);
  // The title scene: whether it runs, and QvTitleRenderParallel (phase,
  // output of frame width x scale by 224 x scale, frame width, wide margin
  // (frame width - 256) / 2, scale).
  int (*titleRunning)(void* user);
  void (*titleRenderParallel)(void* user, int32_t phase, uint8_t* out, int32_t frame_width, int32_t margin,
                              int32_t scale);
  // The picture unit: whether it exists, QvPicRenderBetween (current and
  // previous record, phase, output of 256 + 2 x margin by 224; 0 when it
  // cannot), and the record it fills from now on (null: it records nothing).
  int (*picExists)(void* user);
  int (*picRenderBetween)(void* user, const QvPicBetweenRecord* current, const QvPicBetweenRecord* previous,
                          int32_t phase, uint8_t* out);
  void (*picBetweenPublish)(void* user, QvPicBetweenRecord* current);
  // The touch pad over the picture, unless the options overlay is open.
  int (*touchActive)(void* user);
  int (*overlayOpen)(void* user);
  void (*touchSetViewSize)(void* user, int32_t width, int32_t height);
  void (*touchDrawPrepare)(void* user);
  void (*touchDraw)(void* user, QvPresenter* p);
  // QvDebugMotionCheck (newest, previous, the frame, width, present number).
  void (*motionCheck)(void* user, QvMotionRecord* newest, QvMotionRecord* previous, const uint8_t* picture,
                      int32_t width, int32_t frame);
  // For the native checks' lines (null: zeros): the record's facts, the
  // source id of pixel (x, y) (0 outside), and the first sprite-pixel entry
  // at (x, y) whose index is from or more (its index, or -1 when none is).
  void (*motionFacts)(void* user, const QvMotionRecord* m, QvVideoMotionFacts* out);
  int (*motionOwn)(void* user, const QvMotionRecord* m, int32_t x, int32_t y);
  int32_t (*motionSpritePixel)(void* user, const QvMotionRecord* m, int32_t x, int32_t y, int32_t from,
                               QvVideoSpritePixel* out);
};

// Copies the table in (null: every slot empty).
void QvVideoRedrawHooksSet(const QvVideoRedrawHooks* hooks);
const QvVideoRedrawHooks* QvVideoRedrawHooksGet();

// What the present and its native checks share.
// A scratch buffer that only grows and is kept for the run.
struct QvVideoScratch {
  uint8_t* data;
  size_t size;
};
// At least size bytes, or null when they cannot be had (the old buffer stays).
uint8_t* QvVideoScratchGrow(QvVideoScratch* s, size_t size);
void QvVideoScratchRelease(QvVideoScratch* s);
// The motion records through the slots: the current and previous record
// (null without their slots), and whether a record is valid.
QvMotionRecord* QvVideoMotionCurrent();
QvMotionRecord* QvVideoMotionPrevious();
int QvVideoMotionValid(const QvMotionRecord* m);
// A P6 picture ("P6\n%d %d\n255\n") of width x 224 RGB pixels; nothing when
// the file cannot be made.
void QvVideoPpmWrite(const char* path, const uint8_t* pixels, int32_t width);
