// The per-frame motion record: where each thing on the composed game frame
// came from (the camera, the layer offsets, the objects, and a source id for
// every pixel), from which pictures between two game frames can be drawn. Two
// records alternate; the field picture fills the current one and flips the
// pair every frame. The fit and the in-between drawing read them later.
//
// Pixel ids: 0 never moves; 1 and 4 the caption; 2 BG1 low (or backdrop),
// 3 BG1 high; 5 BG2 low, 7 BG2 high; 6 BG3; 8 + slot an object (slots 0-95).
// Bit 7 on an object id: it lies above the high-priority layers.
#pragma once

#include <cstdint>

struct QvWram;
struct QvSceneLayerSet;
struct QvFrameWindows;

inline constexpr int32_t kQvMotionMaxWidth = 544;
inline constexpr int32_t kQvMotionLines = 224;
inline constexpr int32_t kQvMotionObjects = 96;
inline constexpr int32_t kQvMotionPixelMax = 65536;
inline constexpr int32_t kQvMotionFirstObjectId = 8;

// One entry of the pixel list.
struct QvMotionPixel {
  int16_t x, y;
  uint8_t r, g, b;
  uint8_t id;
  uint8_t kind;     // 0 a sprite pixel plotted with its colour, 1 an object pixel pushed without colour
  uint8_t palette;  // 255, or the sprite's palette 0-7
};
static_assert(sizeof(QvMotionPixel) == 10);

struct QvMotionRecord {
  uint32_t valid;
  int32_t width;
  uint32_t sceneId;  // $0100 + 256 x $0101
  uint8_t ids[kQvMotionMaxWidth * kQvMotionLines];    // rows of `width` bytes
  uint8_t kinds[kQvMotionMaxWidth * kQvMotionLines];  // margin kind: 0 none, 1 camera, 2 BG2 offset
  int32_t cameraX, cameraY;
  int32_t bg2X, bg2Y;
  int32_t bg3X, bg3Y;
  int32_t captionX, captionY;
  int32_t fitted;
  double fitBg2X, fitBg2Y, fitBg3X, fitBg3Y, fitCaptionX, fitCaptionY, fitCameraX, fitCameraY;
  double fitObjectX[kQvMotionObjects];
  double fitObjectY[kQvMotionObjects];
  int32_t objectCount;
  int32_t objectIds[kQvMotionObjects];
  int32_t objectX[kQvMotionObjects];
  int32_t objectY[kQvMotionObjects];
  int32_t attached;
  int32_t attachCameraX, attachCameraY;
  int32_t attachSubX, attachSubY;  // sixteenths of a pixel
  const QvWram* wram;
  uint32_t objectSubX[kQvMotionObjects];
  uint32_t objectSubY[kQvMotionObjects];
  uint32_t brightness;
  const uint8_t* picture;
  int32_t pictureWidth, pictureHeight;
  int32_t pictureCameraX, pictureCameraY;
  int32_t extensionLow, extensionHigh;
  int32_t pixelCount;
  QvMotionPixel pixels[kQvMotionPixelMax];
  const QvSceneLayerSet* layerSet;
  const QvFrameWindows* frameWindows;
  void* spare;
};

// The pair, the current record and the flip to the other one.
QvMotionRecord* QvMotionRecordAt(int32_t index);
QvMotionRecord* QvMotionCurrent();
QvMotionRecord* QvMotionPrevious();
void QvMotionFlip();

// Starts a frame's record: width clamped to 1-544, valid 0, no objects, no
// pixels, the pointers cleared, the positions 0, no extension limits,
// brightness 15, both per-pixel planes zeroed (their width x 224 bytes).
void QvMotionBegin(QvMotionRecord* m, int32_t width);
// Records the work RAM and the camera (whole and in sixteenths from $1D3B and
// $1D3C) unless QV_MOTENGINE is "0" (read once).
void QvMotionAttach(QvMotionRecord* m, const QvWram* w, int32_t camera_x, int32_t camera_y);
// Appends an object; its pixel id (slot + 8), or 0 when 96 are held.
int32_t QvMotionObjectPush(QvMotionRecord* m, int32_t object_id, int32_t x, int32_t y);
// Appends a colourless (kind 1, palette 255) or a coloured (kind 0) entry,
// unless the list is full or the id's low 7 bits are below 8.
void QvMotionPixelPush(QvMotionRecord* m, int32_t x, int32_t y, int32_t id);
void QvMotionPixelPushRgb(QvMotionRecord* m, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, int32_t id);
// The entry in full (the plotting routine's append), under the same rule;
// inline, as the sprite blit appends one a pixel.
inline void QvMotionPixelAppend(QvMotionRecord* m, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, int32_t id,
                                uint8_t kind, uint8_t palette) {
  if (!m || m->pixelCount >= kQvMotionPixelMax || (id & 0x7F) < kQvMotionFirstObjectId) return;
  m->pixels[m->pixelCount++] = {int16_t(x), int16_t(y), r, g, b, uint8_t(id), kind, palette};
}
// Stores the brightness (0-15) and gives id 0 (kind 0) to every pixel whose final
// colour differs from the earlier copy scaled by it (x b / 15).
void QvMotionBrightnessCheck(QvMotionRecord* m, const uint8_t* before, const uint8_t* final_frame, int32_t brightness);

// The precedence of a layer id when two sources land on one pixel: 4 for
// the high BG1 and BG2 ids (3, 7), 3 for BG1 low (2), 2 for BG2 low (5), 1
// for the other layers.
int32_t QvMotionPrecedence(int32_t id);
// 1 when source id a takes a pixel now owned by id b (254: empty): the
// never-moving id and the caption take it first, then objects over layers
// unless the layer is a high one and the object lacks bit 7, later object
// slots over earlier ones, layers by precedence.
int QvMotionSourceWins(int32_t a, int32_t b);
inline constexpr int32_t kQvMotionEmptyId = 254;

// Test-only: both records begun at 256 columns, the first current, the
// cached switch forgotten.
void QvMotionTestReset();
