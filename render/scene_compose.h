// Scene composition: every layer drawn at its offset over the whole map, the
// main and the sub screen combined by the console's colour maths, the backdrop
// filled in. A screen is six passes, back to front: BG3 low, BG2 low, BG1 low,
// BG2 high, BG1 high, BG3 high; a later pass overwrites an earlier one.
//
// Planes a composition can give (one byte a pixel, picture-sized):
//   coverage   the layer bit that drew the pixel, 0 = backdrop;
//   level      1 BG3 low, 2 BG1/BG2 low, 3 BG1/BG2 high, 4 BG3 high, 0 nothing;
//   foreground 1 where a BG1 or BG2 high pass drew, on either screen.
// Pictures and planes handed out are malloc'd; the caller frees them.
#pragma once

#include <cstdint>

#include "render/scene.h"

struct QvAssetContainer;

enum QvSceneRestrict : int32_t {
  kQvSceneAllLayers = 0,
  kQvSceneOnlyLayers = 1,    // the given layers on the main screen, no sub screen, no colour maths
  kQvSceneExceptLayers = 2,  // every layer but the given ones
};

// The RGB picture of the whole map (width and height in pixels), with the
// foreground and main coverage planes when asked for (null to skip them).
uint8_t* QvSceneCompose(const QvScene* s, int32_t restriction, int32_t layers, int32_t* width, int32_t* height,
                        uint8_t** foreground, uint8_t** main_coverage);
// Composes with every layer, keeps the side pictures in the scene (main
// coverage, merged layer plane, pre-maths picture, level planes, sub picture
// and its coverage with the maths settings), records the baked layer offsets
// and marks the canvases stale. Null on failure, the kept pictures untouched.
uint8_t* QvSceneBakeMain(QvScene* s, int32_t* width, int32_t* height, uint8_t** foreground);
// The given layers (bits 0-2) alone on the main screen; null when none is set.
uint8_t* QvSceneComposeOnly(const QvScene* s, int32_t layers, int32_t* width, int32_t* height, uint8_t** foreground,
                            uint8_t** main_coverage);
uint8_t* QvSceneComposeExcept(const QvScene* s, int32_t layers, int32_t* width, int32_t* height);
uint8_t* QvSceneComposeExceptPlane(const QvScene* s, int32_t layers, int32_t* width, int32_t* height,
                                   uint8_t** main_coverage);
uint8_t* QvSceneComposeExceptPlanes(const QvScene* s, int32_t layers, int32_t* width, int32_t* height,
                                    uint8_t** main_coverage, uint8_t** foreground);

// Re-bakes the six single-layer canvases when stale and fills the set; 0
// without a scene or when a canvas cannot be allocated (they stay stale).
int QvSceneLayerSetGet(QvScene* s, QvSceneLayerSet* out);

// The picture of a temporary scene built with the animations applied at the
// given time. A location without a map gives a one-pixel black picture with
// width and height 0 and no plane; null only when memory runs out.
uint8_t* QvScenePictureBuild(const QvAssetContainer* c, int32_t location, int32_t time, int32_t* width,
                             int32_t* height, uint8_t** foreground);

// Picture size in cells: the largest layer width and height (L3 only with L3);
// with wrap doubling a width of 17 cells or less and a height of 15 or less
// (above 0) are doubled. 0 without a scene.
int QvScenePictureCells(const QvScene* s, int32_t* width, int32_t* height);

// The console-tilemap period of a layer w x h cells: 256 x 256 for 16 x 16,
// 256 x 512 for other 16-wide layers, else 512 x 256.
void QvSceneConsoleWrap(int32_t w, int32_t h, int32_t* period_x, int32_t* period_y);
// The map cell that the console shows at absolute cell (column, row); always
// inside the map (a map smaller than the console scheme wraps again).
void QvSceneConsoleCell(int32_t column, int32_t row, int32_t w, int32_t h, int32_t* map_column, int32_t* map_row);
// The console tilemap's second screen lies below the first: a 16-wide layer
// that is not 16 tall.
int QvSceneConsoleTall(int32_t w, int32_t h);
// The picture column that column i of a wide picture takes for a whole-map
// extension layer: 256 columns from the centre offset show the layer from the
// camera on, beyond them the layer is mirrored.
int32_t QvSceneWideColumn(int32_t i, int32_t camera_x, int32_t centre, int32_t width);

// One layer pass at one tile priority.
struct QvSceneLayerPass {
  uint8_t* picture;            // width x height x 3
  uint8_t* coverage;           // receives layerBit
  int32_t width, height;
  const uint16_t* map;
  int32_t mapWidth, mapHeight;
  const QvSceneRecord* records;
  int32_t recordCount;
  const uint8_t* tiles;
  const uint8_t* present;
  int32_t tileCount;
  const uint8_t* palette;      // 128 x RGB; colour index = palette base + pixel
  int32_t priority;            // 0 or 1
  uint8_t layerBit;           // 1, 2 or 4 (4 = a BG3 pass)
  uint8_t* level;              // or null
  uint8_t* foreground;         // or null
  int32_t offsetX, offsetY;
  int32_t consoleWrap;
  const uint16_t* cellCache;  // or null: (2 mapWidth) x (2 mapHeight) quadrant entries
  const uint8_t* skipMask;    // or null: marked pixels are left alone
  const int16_t* lineShifts;  // or null: per picture line from shiftFirst a shift to the left
  int32_t shiftCount, shiftFirst;
};
void QvSceneLayerDraw(const QvSceneLayerPass* pass);

// Test-only: forgets the cached debug switches.
void QvSceneComposeTestReset();
