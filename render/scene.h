// The scene: the renderer's model of one location's backgrounds. Tiles are
// decoded to one byte a pixel, the three layer maps (L1, L2, L3, drawn as BG1,
// BG2, BG3) are of 16 x 16-pixel cells built from four 8 x 8 tiles by the
// assembly records, and the pictures that the last bake left stay beside the
// live screen settings that each frame feeds in through the setters below.
//
// Pictures are 3 bytes a pixel (R, G, B), rows top to bottom; every plane is
// one byte a pixel with the same size and order as its picture. Buffers are
// malloc'd; a picture or plane handed to a caller is freed with free().
// Layer bits: 1 = BG1, 2 = BG2, 4 = BG3.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvAssetContainer;

inline constexpr int32_t kQvSceneTiles = 768;
inline constexpr int32_t kQvSceneRecords = 512;
inline constexpr int32_t kQvSceneBg3Records = 256;
inline constexpr int32_t kQvSceneColours = 128;
inline constexpr int32_t kQvSceneBg3ShiftLines = 240;
inline constexpr int32_t kQvSceneScreenLines = 224;
inline constexpr int32_t kQvRingCells = 2048;  // 64 x 32 console tilemap entries
inline constexpr int32_t kQvRingChars = 256;   // video-memory characters 0-255

// One 8 x 8 quadrant of an assembly record, unpacked.
struct QvSceneQuad {
  uint16_t tile;     // 0-767 (BG3: into the BG3 tiles)
  uint8_t palette;   // palette base: palette number x 16 (BG3: x 4)
  uint8_t hflip;
  uint8_t vflip;
  uint8_t priority;  // 0 or 1
};
static_assert(sizeof(QvSceneQuad) == 6);

// Top-left, top-right, bottom-left, bottom-right.
struct QvSceneRecord {
  QvSceneQuad quad[4];
};
static_assert(sizeof(QvSceneRecord) == 24);

// One ring layer: the visible cells of the console's 64 x 32-entry tilemap that
// differ from what the scene's map shows there (ring_layers.h).
struct QvSceneRingBlock {
  uint16_t entries[kQvRingCells];  // cell = row x 64 + column; columns 32-63 are the second screen
  uint8_t set[kQvRingCells];
  int32_t active;                  // set cells; 0 = the ring layer is off
  int32_t scrollX, scrollY;
  int32_t splitMargin;            // 0-16
  int32_t verticalMargin;         // 0-16
  int32_t leftExtent, rightExtent;
  int32_t tall;                    // second screen below the first
  int32_t lineMode;               // BG2 drawn line by line from the line tables
  int32_t oneScreen;
  int16_t lineX[kQvSceneScreenLines];
  int16_t lineY[kQvSceneScreenLines];
  int32_t charCacheUsed;
  uint8_t charCache[kQvRingChars * 64];
};
static_assert(sizeof(QvSceneRingBlock) == 23468);
static_assert(alignof(QvSceneRingBlock) == 4);

struct QvSceneCells {
  int32_t width, height;
};

// The six layer passes, back to front, index into the canvas arrays.
enum QvScenePass : int32_t {
  kQvPassBg3Low = 0,
  kQvPassBg2Low = 1,
  kQvPassBg1Low = 2,
  kQvPassBg2High = 3,
  kQvPassBg1High = 4,
  kQvPassBg3High = 5,
};

struct QvScene {
  uint8_t* tiles;                 // 768 x 64: 0 transparent, else the colour in the tile's palette
  uint8_t* tilePresent;          // 768: 1 = holds decoded pixels
  QvSceneRecord* records;         // 512
  uint8_t* bg3Tiles;             // bg3TileCount x 64 (pixels 0-3), or none
  uint8_t* bg3Present;
  QvSceneRecord* bg3Records;     // 256, or none
  int32_t bg3TileCount;
  uint8_t palette[kQvSceneColours * 3];  // live: colour = palette base + pixel
  uint16_t* map[3];               // L1, L2, L3: width x height cells, row-major
  uint8_t* priority;              // priority width x height, two bits a cell
  int32_t priorityWidth, priorityHeight;
  QvSceneCells layerSize[3];
  int32_t hasL3;
  int32_t designation;            // bits 0-2 main BG1-3, 3 main sprites, 4-6 sub BG1-3, 7 sub sprites
  int32_t maths;                  // bits 0-2 layers, 5 backdrop, 6 half, 7 subtract
  int32_t overrideOn;
  int32_t overrideWsel;          // bit 1: the sub screen is used
  int32_t overrideMaths;
  int32_t liveDesignation, liveDesignationSet;
  int32_t liveMaths, liveMathsSet;
  int32_t overrideMainLayers, overrideSubLayers;
  int32_t overrideMainSprites, overrideSubSprites;
  uint8_t trailer[3];
  int32_t trailerPresent;
  int32_t l2OffsetX, l2OffsetY, l3OffsetX, l3OffsetY;
  uint8_t consoleWrap;           // bit 1: L2 repeats at the console tilemap size; bit 2: L3
  uint8_t hiddenLayers;          // bits 0-2
  uint8_t extLayers;             // bits 1-2: columns beyond 256 through QvSceneWideColumn
  int32_t extCameraX, extCentre;
  int32_t boundLeft, boundTop, boundRight, boundBottom;  // cells, inclusive
  int32_t noBounds;
  uint8_t locationPalette[kQvSceneColours * 3];
  uint8_t* animTiles;
  int32_t animTileCount;
  uint8_t* animTable;
  int32_t animTableLen;
  uint8_t* palAnim;
  int32_t palAnimLen;
  uint8_t* baseTiles;            // the 768 tiles as built
  int32_t buildTime;
  uint8_t* premath;               // main screen of the last bake before colour maths
  uint8_t* mainLevel;            // 0 nothing, 1 BG3 low, 2 BG1/2 low, 3 BG1/2 high, 4 BG3 high
  uint8_t* subLevel;
  int16_t bg3Shifts[kQvSceneBg3ShiftLines];
  int32_t bg3ShiftCount, bg3ShiftFirst;
  int16_t bg2LineX[kQvSceneScreenLines];
  int16_t bg2LineY[kQvSceneScreenLines];
  int32_t bg2LinesOn, bg2OneScreen;
  uint8_t* keptSub;
  uint8_t* keptSubCoverage;
  int32_t keptMathsLayers, keptSubtract, keptHalf;
  uint8_t* mainCoverage;         // layer bit that drew each pixel, 0 = backdrop
  int32_t mainCoverageWidth, mainCoverageHeight;
  uint8_t* canvas[6];             // in QvScenePass order
  uint8_t* canvasCoverage[6];
  int32_t canvasWidth[6];
  int32_t canvasHeight[6];
  int32_t canvasesStale;
  int32_t bakedOffsets[4];       // L2 x, L2 y, L3 x, L3 y of the last bake
  uint8_t* mergedPlane;
  uint16_t* cellCache[3];        // (2 w) x (2 h) quadrant entries, 0xFFFF = none
  int32_t cellCacheCount[3];
  QvSceneRingBlock ring[3];
  int32_t ringOriginX, ringOriginY;
  uint8_t* ringMask[3];
  int32_t ringMaskWidth, ringMaskHeight;
  int32_t wrapDoubling;
};
static_assert(sizeof(QvScene) == 73192);
static_assert(offsetof(QvScene, palette) == 52);
static_assert(offsetof(QvScene, map) == 440);
static_assert(offsetof(QvScene, layerSize) == 480);
static_assert(offsetof(QvScene, trailer) == 560);
static_assert(offsetof(QvScene, consoleWrap) == 584);
static_assert(offsetof(QvScene, locationPalette) == 616);
static_assert(offsetof(QvScene, bg3Shifts) == 1088);
static_assert(offsetof(QvScene, canvas) == 2528);
static_assert(offsetof(QvScene, ring) == 2740);
static_assert(offsetof(QvScene, ringMask) == 73152);
static_assert(offsetof(QvScene, wrapDoubling) == 73184);

// The six single-layer canvases of a scene with the screen settings in force
// (scene_compose.h fills it). The pointers stay owned by the scene.
struct QvSceneLayerSet {
  const uint8_t* canvas[6];
  const uint8_t* coverage[6];
  int32_t width[6];
  int32_t height[6];
  int32_t mainLayers, subLayers;  // hidden layers removed
  int32_t mathsLayers, subtract, half, backdrop;
  int32_t spritesMain;
  uint8_t backdropRgb[3];          // palette colour 0
  // Filled by the frame pipeline for the widescreen extension.
  int32_t sideLayers;              // left layers | right layers << 8
  int32_t mirroredLayers;
  int32_t margin;
  int32_t limitBits;               // bit 0 left, bit 1 right
  int32_t leftLimit, rightLimit;
};
static_assert(sizeof(QvSceneLayerSet) == 200);

// a reduced into 0 .. n - 1 (n > 0).
constexpr int32_t QvSceneWrap(int32_t a, int32_t n) {
  if (a >= 0 && a < n) return a;  // most calls: no division
  int32_t r = a % n;
  return r < 0 ? r + n : r;
}

// Lifecycle. QvSceneNew builds from the container with animations not
// applied; null when the record cannot be allocated or the location has no map.
QvScene* QvSceneNew(const QvAssetContainer* c, int32_t location, int32_t time);
void QvSceneFree(QvScene* s);
// Frees every buffer the record owns and leaves none; the record stays.
void QvSceneTeardown(QvScene* s);

// Accessors; each gives 0 or null (and zero outputs) without a scene. Any
// output pointer may be null.
int QvSceneMapSize(const QvScene* s, int32_t* width, int32_t* height);
const uint8_t* QvScenePalette(const QvScene* s);
const uint16_t* QvSceneLayerMap(const QvScene* s, int32_t layer, int32_t* width, int32_t* height);
const uint8_t* QvSceneMainPlane(const QvScene* s, int32_t* width, int32_t* height);
const uint8_t* QvSceneLayerPlane(const QvScene* s);
int QvScenePriorityPlanes(const QvScene* s, const uint8_t** main_plane, const uint8_t** sub_plane);
int QvSceneLayerOffsets(const QvScene* s, int32_t* l2x, int32_t* l2y, int32_t* l3x, int32_t* l3y);
const uint8_t* QvScenePreMathPicture(const QvScene* s, int32_t* maths_layers, int32_t* subtract, int32_t* half);
const uint8_t* QvSceneMathPicture(const QvScene* s, int32_t* maths_layers, int32_t* subtract, int32_t* half,
                                  int32_t* with_planes);
const uint8_t* QvSceneSubPicture(const QvScene* s, const uint8_t** sub_coverage, const uint8_t** premath,
                                 int32_t* maths_layers, int32_t* subtract, int32_t* half);
int QvSceneLayerSets(const QvScene* s, int32_t* main_layers, int32_t* sub_layers, int32_t* maths_layers);
int32_t QvSceneEffect(const QvScene* s);
int QvSceneMapTrailer(const QvScene* s, uint8_t* a, uint8_t* b, uint8_t* c);
int32_t QvSceneMathByte(const QvScene* s);
int32_t QvSceneDesignationByte(const QvScene* s);

// Setters: 1 when the value in force changed (a new bake is due), else 0.
int QvSceneSetPalette(QvScene* s, const uint16_t colours[kQvSceneColours]);
int QvSceneSetEffect(QvScene* s, int32_t maths_byte);
int QvSceneSetDesignation(QvScene* s, int32_t main_reg, int32_t sub_reg);
int QvSceneSetScreenRegs(QvScene* s, int on, int32_t wsel, int32_t maths_byte, int32_t main_reg, int32_t sub_reg);
int QvSceneSetLayerMask(QvScene* s, int32_t hidden_bits);
int QvSceneSetWideExt(QvScene* s, int32_t layers, int32_t camera_x, int32_t centre);
int QvSceneSetLayerOffsets(QvScene* s, int32_t l2x, int32_t l2y, int32_t l3x, int32_t l3y, int32_t wrap);
int QvSceneSetBg3LineShift(QvScene* s, const int16_t* shifts, int32_t count, int32_t first_line);
int QvSceneSetBg2Lines(QvScene* s, const int16_t* x_table, const int16_t* y_table, int32_t one_screen);
