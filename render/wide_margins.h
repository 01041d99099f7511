// The widescreen margins: where the console's 256-column view sits inside a
// wider field frame (the wide camera), which background layers extend past
// it and how they are sampled there, and the extension picture that a
// location's room in the widescreen data file gives beyond its edges.
//
// World coordinates are the location's pixels (BG1's). Layer bits: 2 = BG2,
// 4 = BG3. A location whose base picture is narrower than its horizontal
// scroll range wraps and has no horizontal limits: kQvWideNoLeft and
// kQvWideNoRight stand for them.
#pragma once

#include <cstdint>

struct QvFieldScene;
struct QvFieldPicture;
struct QvFieldPictureFrame;
struct QvScene;
struct QvSceneLayerSet;
struct QvWram;

inline constexpr int32_t kQvWideNoLeft = -0x40000000;
inline constexpr int32_t kQvWideNoRight = 0x40000000;
inline constexpr int32_t kQvWideBg2 = 2;
inline constexpr int32_t kQvWideBg3 = 4;
inline constexpr int32_t kQvWideSideLeft = 1;   // side-rule bit: the left side has its own fill
inline constexpr int32_t kQvWideSideRight = 2;  // the right side

// The location's extension picture, built from its room for one scene and
// location. Both pictures are gridWidth x 16 by gridHeight x 16 pixels,
// 3 bytes a pixel with the colour index in the first byte, each with a mask
// of one byte a pixel (0 = nothing drawn).
struct QvWideExtPicture {
  QvScene* scene;
  int32_t location;
  int32_t gridWidth, gridHeight;  // 16-pixel cells
  int32_t side;                     // cells beside the location on each side
  int32_t x0, x1;                   // the location's horizontal bounds it was built for
  int32_t uniform;                  // every non-zero cell word of the room is the same
  uint8_t* front;                   // room layers 0, 1, 2 and 4
  uint8_t* frontMask;
  uint8_t* wrap;                    // room layer 3, repeated with BG2
  uint8_t* wrapMask;
};

// The horizontal scroll bounds (x0 and x1), or kQvWideNoLeft / kQvWideNoRight
// when the base picture's width is below x1 - x0; the no-limit values
// without a record.
void QvWideScrollBounds(const QvFieldScene* fs, int32_t width, int32_t* left, int32_t* right);

// The margin of the 256 view in a frame of `width` columns for the camera x of
// the view: 0 .. width - 256 (0 at 256 columns or less, centred without a
// record).
int32_t QvWideMargin(const QvFieldScene* fs, int32_t width, int32_t camera_x);

// The layers among `layers` (BG2, BG3) that the layers in front of them cover
// at every probed point of the location. Cached for the run (see the .cpp).
int32_t QvWideCoveredLayers(const QvFieldScene* fs, int32_t layers);

// The layers the game scrolls as backgrounds that are mirrored past the view.
int32_t QvWideExtLayersPick(const QvWram* w);
// This frame's extension layers and the mirror's origin and camera, as the
// wide-layers step left them.
int32_t QvWideExtLayers();
int32_t QvWideMirroredLayers();
// Sets the frame's extension layers and mirror (what the wide-layers step
// does; tests and the battle's own composition call it directly).
void QvWideFrameLayersSet(int32_t ext_layers, int32_t mirrored_layers, int32_t origin, int32_t camera_x);

// The wide-layers step of a wide field frame: the extension layers from the
// work RAM less the covered ones, the mirrored layers, and the scene told the
// mirrored layers, camera x and origin; 1 when the scene changed. Has the
// picture's wideLayers slot signature.
int QvWideLayersStep(void* user, QvFieldPicture* p, const QvFieldPictureFrame* f);
// The picture's wideMargin slot: QvWideMargin.
int32_t QvWideMarginStep(void* user, const QvFieldScene* fs, int32_t width, int32_t camera_x);

// The x at which a layer's canvas is sampled for world column x.
int32_t QvWideMirrorX(int32_t layer, int32_t x);

// The pixel of the main and sub screens' results (0 none, else the layer
// bit each shows), with the set's colour maths where the main layer takes it.
void QvWideScreensCombine(const QvSceneLayerSet* set, int32_t main, const uint8_t main_rgb[3], int32_t sub,
                          const uint8_t sub_rgb[3], uint8_t rgb[3]);
// The front-most pixel of the requested layers (among the set's main layers)
// at world (x, y): its layer bit and colour, or 0 and the backdrop colour.
int32_t QvWideLayerPixel(const QvSceneLayerSet* set, int32_t layers, int32_t x, int32_t y, int32_t bg2_x,
                         int32_t bg2_y, int32_t bg3_x, int32_t bg3_y, uint8_t rgb[3]);
// BG3 over (or under) the incoming pixel at world (x, y), with the set's
// colour maths.
void QvWideBg3Blend(const QvSceneLayerSet* set, int32_t x, int32_t y, int32_t bg3_x, int32_t bg3_y, uint8_t rgb[3]);
// Palette entry 0 of the frame's scene (black without one).
void QvWideBackdropPixel(uint8_t rgb[3]);
// The scene whose palette and BG3 line table the pixels above use (the
// compose sets it for its frame).
void QvWideFrameSceneSet(const QvScene* s);
const QvScene* QvWideFrameScene();

// The extension picture of the location, or null (option off, no scene, no
// room, or a failed render: retried only when the scene or location change).
const QvWideExtPicture* QvWideExtGet(const QvFieldScene* fs);
// The band the picture covers in world columns: left <= x < right.
void QvWideExtBounds(const QvWideExtPicture* pic, int32_t* left, int32_t* right);
int QvWideExtInside(const QvWideExtPicture* pic, int32_t x);
// The picture's shifts from the environment (QV_WIDE_EXT_DX, _DXL, _DXR, _DY),
// 0 when unset.
void QvWideExtShifts(int32_t* dx, int32_t* dxl, int32_t* dxr, int32_t* dy);
// The picture at world (x, y): the mask value (1, 2, 4 from the front
// picture, 8 from the wrap picture) and its colour, or 0.
int32_t QvWideExtSample(const QvWideExtPicture* pic, int32_t x, int32_t y, int32_t bg2_x, int32_t bg2_y,
                        int32_t wrap, uint8_t rgb[3]);
// The band of the location's picture; 0 (and the no-limit values) without one.
int QvWideExtRange(const QvFieldScene* fs, int32_t* left, int32_t* right);

// Which sides of a location have their own fill (kQvWideSideLeft / Right).
int32_t QvWideSideRules(int32_t location);

// Test-only: forgets the extension picture, the covered-layer cache, the
// frame's layers and the offset switches.
void QvWideMarginsTestReset();
