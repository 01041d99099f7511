// The field's picture: every field frame, after the field engine has ticked,
// these steps run in a fixed order and make one RGB game frame (256 x 224, or
// wider with the widescreen option) from the game's state where the console
// keeps it: the work RAM, the video-memory image, the palette copy, the field
// state and the location scene. Only the tile service, the tile-copy
// application and the re-bake change game state, as the game's interrupt
// would.
//
// Order: map and tile sync, run-ahead, scroll sync, palette, tile service,
// scene registers, camera, bottom fill, width and margin, wide layers, ring
// feed, re-bake, target, motion record, base picture, sprite planes,
// object-off lines, ids, caption (low), windows, sprites, foreground, caption
// (high), BG3 window picture, colour maths, wide compose, motion snapshot,
// text box, wipe mask, brightness, battle, bottom lines, sequence pictures,
// finish and present.
#pragma once

#include <cstdint>

#include "render/scene.h"
#include "render/window_bakes.h"

struct QvFieldScene;
struct QvFieldState;
struct QvWram;
struct QvMotionRecord;
struct QvFrameSink;
struct QvFieldPicture;
struct QvTextBoxPage;
struct QvFieldDraw;

// What the run driver tells the picture about this frame (its run record).
struct QvFieldPictureFrame {
  QvFieldScene* fs;   // the loaded location (scene, state, base picture), or null
  QvWram* wram;       // the field's work RAM; null takes the state's, else the program's
  uint32_t frame;     // game frame counter ("f%d")
  int32_t overworld, battle, battleStaging, battleTest, menu;
  int32_t sequence;        // a sequence or gate-warp picture is shown
  int32_t fullScreen;     // a menu screen or another full-screen mode is up
  int32_t suspended;       // the sequence, exit or other suspensions of the tile service
  int32_t transitionState;       // 3: a load's black frames
  int32_t transitionBrightness;  // 0-15
  int32_t pendingLoad;
  int32_t fadeBlackFrame;  // the black frame ending a fade-out before a pending load
  int32_t fadeOut, fadeIn; // steps done of a menu fade (0 none; fadeOut wins)
  int32_t fieldHeld, fieldHeldBefore;
  int32_t parityFlip;       // after a return from battle
  int32_t rebake;            // the field frame asked for a re-bake
  int32_t interactive;
  int32_t dialogueShown;
  const QvTextBoxPage* dialogue;  // the visible page of the box, or null for the window alone
  int32_t showPriority;     // --showprio: foreground pixels painted red
  const QvFrameSink* sink;  // where the finished frame goes
  QvFieldDraw* run;  // the objects drawn from their sprite sheets; null: the OAM alone
};

// Steps that belong to other families: each slot may be null, and the picture
// then takes the family's own routine or the fallback named beside it.
struct QvFieldPictureSteps {
  void* user;
  // Run-ahead of the next tick (null: the field's own run-ahead).
  void (*runAhead)(void* user, QvFieldPicture* p, const QvFieldPictureFrame* f);
  // Scroll sync: hands the layer offsets and per-line tables to the scene;
  // 1 when they changed (null: the renderer's scroll sync).
  int (*scrollSync)(void* user, QvFieldPicture* p, const QvFieldPictureFrame* f);
  // The field state's BG3 offsets relative to the camera, for the caption
  // (fallback: the scene's baked BG3 offsets).
  void (*bg3Offsets)(void* user, const QvFieldPictureFrame* f, int32_t* x, int32_t* y);
  // The margin of the 256 view in a wide frame (null: the widescreen margin).
  int32_t (*wideMargin)(void* user, const QvFieldScene* fs, int32_t width, int32_t cameraX);
  // The wide layers handed to the scene; 1 when the scene changed (null:
  // the widescreen extension's layers).
  int (*wideLayers)(void* user, QvFieldPicture* p, const QvFieldPictureFrame* f);
  // The ring feed; 1 when the ring changed (null: the renderer's ring feed).
  int (*ringUpdate)(void* user, QvFieldPicture* p, const QvFieldPictureFrame* f);
  // The text box's window lines (null: the box's own line tables).
  void (*textBoxBg3)(void* user, QvWram* w);
  // The field objects' own sprites: preparation, stencil pass and the
  // objects in the side margins (null: the frame's run record draws them).
  void (*objectsDraw)(void* user, QvFieldPicture* p, const QvFieldPictureFrame* f, uint8_t* target);
  // Builds the game's OAM before it is drawn (fallback: the OAM as the tick
  // left it).
  void (*oamBuild)(void* user, QvWram* w);
  // The band shift of the fill_bottom_lines view (null: the dialogue box's
  // shift at the text-box top).
  int32_t (*bandShift)(void* user);
  // The side fill of a wide frame (null: the widescreen compose).
  void (*wideCompose)(void* user, QvFieldPicture* p, const QvFieldPictureFrame* f);
  // The dialogue box over the game frame (null: the box of the frame's page).
  void (*textBoxDraw)(void* user, QvFieldPicture* p, const QvFieldPictureFrame* f, uint8_t* frame);
  // The wipe mask over the game frame (null: the scripted wipe's mask).
  void (*wipeMask)(void* user, QvWram* w, uint8_t* frame);
  // The wide finish into the presented frame (null: the widescreen finish).
  void (*frameFinish)(void* user, QvFieldPicture* p, uint8_t* out);
  // The shot hooks see the game frame after the battle over the field and
  // before the bottom lines are blanked (fallback: none).
  void (*debugShots)(void* user, const uint8_t* frame, int32_t width, int32_t height, uint32_t frame_number,
                      int32_t location, const char* tag);
};
void QvFieldPictureStepsSet(const QvFieldPictureSteps* steps);

// The frame-composition state and the buffers of a field frame (kept by the
// run driver for the run).
struct QvFieldPicture {
  uint8_t* gameFrame;   // 256 x 224 x 3
  uint8_t* wideCanvas;  // 544 x 224 x 3
  uint8_t* presented;    // 544 x 224 x 3
  uint8_t* coverage;     // 544 x 224: 1 where a priority-3 sprite pixel was drawn
  uint8_t* spare;        // 544 x 224
  uint8_t* mathMask;    // 544 x 224: 255 background, else the sprite's palette
  uint8_t* previous;     // 544 x 224 x 3: the picture before the text box and brightness
  int32_t width, margin, centre;
  int32_t cameraX, cameraY;
  int32_t viewCameraX, viewCameraY;
  int32_t parityDx, parityDy;
  int32_t bottomShift;
  int32_t rebake, scrollChanged, fieldActive;
  int32_t foregroundPixels, foregroundSkipped;  // the foreground pass: pixels redrawn, covered ones counted
  int16_t lineOffsets[kQvSceneScreenLines][4];  // BG1 dx, dy, BG2 dx, dy
  uint8_t lineKinds[kQvSceneScreenLines];
  // The lines the battle HUD bands move down into the filled bottom lines
  // (QvRenderBandLines, marked by the run driver each field frame), for the
  // battle's composition over the field.
  uint8_t bandLines[kQvSceneScreenLines];
  QvMotionRecord* motion;
  QvFrameWindows windows[2];
  int32_t windowsIndex;
  QvSceneLayerSet layerSet;
  int32_t textBoxTop;  // 8 or 131
  int32_t brightness;    // 0-15, as applied
  int32_t captionOn;
  int32_t captionX, captionY;
  int32_t blankBottom;
  int32_t motionValid;
  int32_t bakes;         // base pictures baked, for tests and traces
  uint16_t previousCgram[256];
  const uint8_t* out;    // the picture presented this frame
  int32_t outWidth;
};

// 1 when every buffer could be allocated (the record is zeroed first; on
// failure nothing stays allocated).
int QvFieldPictureInit(QvFieldPicture* p);
void QvFieldPictureFree(QvFieldPicture* p);

// The field frame's picture, handed to the frame's sink; 1 when
// a picture was made (always, but for a missing record or buffers).
int QvFieldPictureCompose(QvFieldPicture* p, const QvFieldPictureFrame* f);

// The base picture of the field scene record baked again from its scene; 1
// when it was replaced (a failed bake keeps the old picture).
int QvFieldPictureBake(QvFieldScene* fs);

// Test-only: forgets the steps, the once-only messages and the cached
// switches.
void QvFieldPictureTestReset();
