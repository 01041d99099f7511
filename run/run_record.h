// The run driver's record: the words the field's exit commit and gate warp
// read and write. A plain record, so that the field can fill it without
// knowing the driver; the driver acts on it between field frames.
#pragma once

#include <cstdint>

#include "data/asset_container.h"
#include "field/field_scene.h"
#include "field/sprite_host_anim.h"
#include "run/battle_host.h"
#include "run/command_line.h"
#include "run/field_frame_state.h"
#include "run/lead_state.h"
#include "run/menu_shell.h"
#include "run/text_box_view.h"
#include "run/transition_state.h"

struct QvFieldState;
struct QvFieldScene;
struct QvAssetContainer;
struct QvMotionRecord;
struct QvSpriteView;
struct QvPresenter;
struct QvFrameSink;
struct QvSheetPicture;

inline constexpr int kQvRunFlagBlock = 512;  // $7F:0000-$7F:01FF

// The load that the transition machine performs on its black frames.
struct QvRunPendingLoad {
  int32_t kind;      // 0 none, 1 a location, 2 the overworld, 3 a location from the overworld
  int32_t location;  // location change: the destination
  int32_t tileX;     // the camera's tile; negative: from the arrival
  int32_t tileY;
  int32_t facing;
  int32_t fromExit;  // 1: the load comes from an exit (arrival below)
  double arrivalX;   // pixels: where the lead stands in the new location (negative: its start)
  double arrivalY;
  uint8_t flags[kQvRunFlagBlock];  // event flags handed to the next location
  int32_t worldX;                  // overworld entry, pixels
  int32_t worldY;
  int32_t ngIntro;      // the new-game intro plays on this overworld entry
  int32_t ngIntroMark;  // a second word the driver keeps beside it, set with it
  int32_t buildWorld;   // overworld entry: worldInit builds `world` first
  int32_t world;        // 0-7
};

// Gate state and frame count: always stored together.
struct QvRunGatePhase {
  int32_t state;   // 0 none, 1 setting up, 2 counting, 3 the native program runs
  int32_t frames;  // frames counted since the set-up
};

// An op $FF special scene $80-$8F.
struct QvRunGateWarp {
  QvRunGatePhase phase;
  int32_t scene;        // $80-$8F
  int32_t setupFrames;  // frames before $051B counts
  int32_t loopFrames;   // 255 for $81, 159 for $82, else 767 (the driver sets it)
  int32_t handover;     // cleared on every step
  int32_t enable;       // the set-up waits for it
  void* host;           // the native program's host record, null until it takes over
  uint32_t takeoverFrame;
  int32_t cleared;        // set to 0 when the native program takes over
  int32_t rebootRequest;  // both set when the counted warp ends: boot the
  int32_t rebootPending;  // location again as after a reset
};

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

inline constexpr int kQvRunPartyMembers = 7;
inline constexpr int kQvRunNamingPictures = 8;

struct QvRun {
  QvRunCommandLine cl;  // what the command line asked for (first, always)
  QvFieldState* field;  // the location's field state; null between locations
  uint32_t frame;       // game frame ("f%d")
  int32_t testMode;     // the driver's test modes: commits print their lines
  int32_t newGame;      // the run was started with "--newgame"
  int32_t newGameHandled;  // one-shot: the new-game skip or intro has been taken
  QvRunPendingLoad pending;
  int32_t loadRequest;  // starts the transition's fade-out; the driver clears it
  uint8_t worldFlags[kQvRunFlagBlock];  // the world record's event flags
  int32_t worldHoldsFlags;              // the world record holds the flags
  QvRunGateWarp gate;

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
  int32_t drawAnimsReady;  // the two animation tables have been reset once

  // ---- Start-up: what the steps before the first frame leave ----
  uint8_t startFlags[kQvRunFlagBlock];  // event flags for the first load (when cl.flagsValid)
  uint8_t flagCopy[kQvRunFlagBlock];    // the run's copy of the event flags, from the start block
  QvAssetContainer container;           // opened from cl.assetPath; `assets` points here
  const uint8_t* textFont;              // kind 14 (at least 4,116 bytes), or null
  uint32_t textFontSize;
  const uint8_t* windowFrames;  // kind 19: windowFrameCount records of 768 bytes
  int32_t windowFrameCount;
  const uint8_t* namingPictures[kQvRunNamingPictures];  // kind 22, 0-7: w, h, RGB rows
  const uint8_t* cellPictures[2];                       // kind 23, 0-1: w, h, 4-byte cells
  const uint8_t* namingRecordA;                         // kind 25 (at least 4 bytes)
  const uint8_t* namingRecordB;                         // kind 26 (at least 8 bytes)
  uint8_t* menuFont;  // kind 24's first 4,096 bytes with the glyph patch (owned)
  const uint8_t* partySheet[kQvRunPartyMembers];  // kind 15, with kind 13 beside it
  uint32_t partySheetSize[kQvRunPartyMembers];
  const uint8_t* partyAnim[kQvRunPartyMembers];  // kind 13
  uint32_t partyAnimSize[kQvRunPartyMembers];
  QvSheetPicture* partyPicture[kQvRunPartyMembers];  // for the menus (owned), or null
  QvFieldScene scene;      // the start scene; `field` and `drawScene` point into it
  int32_t leadFacing;      // 0-3
  int32_t leadStepFacing;  // 0-3
  int32_t worldData;       // kind 17, index 0 holds more than 5 bytes
  int32_t worldCaptured;   // the work-RAM capture is an overworld one
  int32_t overworld;       // the overworld is active
  void* audioHost;         // null: a silent run
  QvPresenter* presenter;  // the window and its backend, or null
  QvFrameSink* frameSink;  // where finished frames go, or null
  int32_t windowShown;     // the presenter shows a window (not the headless one)
  uint8_t* frameRgb;       // current frame, 256 x 224 RGB (owned)
  uint8_t* workMap[2];     // per-pixel work maps, 544 x 224 (owned)
  uint8_t* menuSavedPicture;  // the menu shell's saved field picture (owned)
  uint8_t* menuPicture;       // the menu shell's saved menu picture (owned)
  uint8_t* menuWork;          // the menu shell's work block (owned)
  uint8_t* secondPicture;     // a second frame-size picture of the frame loop (owned)
  int32_t running;
  int32_t transition;  // 0 idle, 1 fade-out, 3 black, 2 fade-in
  int32_t brightness;  // 0-15
  uint32_t idleSeed;   // x = x * 1103515245 + 12345 once a field frame
  int32_t stopFrame;   // headless runs stop after this many frames
  QvRunLeadState lead;       // the input gates and the lead's step
  QvRunTextBox textBox;      // the text box view
  QvRunTransition trans;     // the transition machine
  QvRunFieldFrameState fieldFrame;  // the field frame's hold, text slots and traces
  QvMenuShellState menu;     // the menu shell (its state 0: closed)

  // ---- The battle over the field: its context, deferred music, input
  // latches and the battle test's words (battle-active is the loop's) ----
  QvRunBattle battle;
};
