// The run's fields of the sprite-sheet drawing of the field's objects: the
// draw list, its counters, the buffers the field picture points at and the
// host-driven lead. A plain record that the run driver's record embeds; the
// drawing reads the field state and frame counter of the run's words before
// it.
#pragma once

#include <cstdint>

#include "field/run_words.h"
#include "field/sprite_host_anim.h"

struct QvFieldScene;
struct QvAssetContainer;
struct QvMotionRecord;
struct QvSpriteView;

// Field objects drawn from their sprite sheets, in the order of the list.
inline constexpr int kQvRunDrawListMax = 80;
inline constexpr int kQvRunDrawObjects = 64;
inline constexpr int kQvRunDrawCanvas = 272;  // the sheet decoder's canvas side

struct QvRunDrawEntry {
  int32_t object;   // -1: the lead, drawn by the host
  int32_t sortKey;  // foot y in pixels (or the priority-list order)
  int32_t layer;    // 0-2, from the priority byte
  int32_t stencil;  // 1: registers the object's pixels in the motion record
};

struct QvFieldDraw : QvFieldRunWords {
  // ---- Sprite-sheet drawing of the field's objects ----
  const QvAssetContainer* assets;  // sheets (kind 15) and animation blobs (kind 13)
  QvFieldScene* drawScene;         // location picture, collision map, field state
  uint8_t* drawFrame;              // the game frame being composed (RGB)
  int32_t drawFrameWidth, drawFrameHeight;
  uint8_t* drawCoverage;          // frame-sized: 1 where a priority-3 sprite pixel lies
  const uint8_t* drawLayerPlane;  // location-picture-sized layer bits of each background pixel
  QvMotionRecord* drawMotion;
  const QvSpriteView* drawView;   // background seen by ordinary entries, or null
  uint8_t* drawMarks;             // frame-sized, set under every object pixel drawn; or null
  int32_t drawCameraX, drawCameraY;
  uint8_t drawCanvas[kQvRunDrawCanvas * kQvRunDrawCanvas];
  uint8_t drawPalette[48];  // 16 colours of R, G, B
  QvRunDrawEntry drawList[kQvRunDrawListMax];
  int32_t drawCount;
  int32_t drawObjects;                   // field objects to list
  int32_t objFrame[kQvRunDrawObjects];   // frame chosen for each object, -1 none
  int32_t drawOff;            // the whole pass is off
  int32_t stencilPixelsOff;   // stencil entries register nothing
  int32_t occlusion;          // occlusion mode: stencil entries are drawn too, clipped by the BG window
  int32_t stencilCount;       // stencil entries listed
  int32_t stencilDrawn;       // stencil pixels restored
  int32_t stencilHidden;      // stencil pixels under the BG window in occlusion mode
  int32_t stencilEntryPixels; // pixels drawn by stencil entries
  int32_t leadObject;         // the lead's object number, -1 none
  int32_t leadSprite;         // the lead's sprite without a field state
  double leadX, leadY;        // host lead position, pixels
  int32_t hostWalking, hostWalkingAlt;  // the host's two walking flags
  int32_t hostRunning, hostRunVariant;  // running; the variant picks animation 23 over 6
  int32_t hostIdle;
  QvFieldSpriteAnim leadAnim;
  int32_t leadLastAnim;   // last animation chosen without a field state
  int32_t leadLastFrame;  // last frame drawn
  int32_t frameHold;      // the host holds the lead's frame
  int32_t heldFrame;
  int32_t holdFirstStep;  // first step result seen while holding, -1 none
  QvFieldSpriteAnim objAnim[kQvRunDrawObjects];   // each object's host animation
  QvFieldSpriteAnim sideAnim[kQvRunDrawObjects];  // the same for its margin sprite
  uint8_t sideDrawn[kQvRunDrawObjects];           // drawn in a side margin last frame
  uint8_t sideLatch[kQvRunDrawObjects];           // sideDrawn as the margin pass read it this frame
  int32_t drawAnimsReady;  // the two animation tables have been reset once
  int32_t drawBrightness;  // the transition brightness (0-15) of this frame, for QV_WIDEPOP
  // QV_WIDEPOP's memory of the last wide frame: each object drawn (by the
  // game or in a margin), drawn in a margin, and its place; and the frame,
  // location and brightness it was taken at.
  uint8_t popDrawn[kQvRunDrawObjects];
  uint8_t popSide[kQvRunDrawObjects];
  int32_t popX[kQvRunDrawObjects], popY[kQvRunDrawObjects];  // location pixels
  int32_t popSx[kQvRunDrawObjects];                          // frame column
  int32_t popHeld;  // the fields below hold a frame
  uint32_t popFrame;
  int32_t popLocation;
  int32_t popBrightness;
};
