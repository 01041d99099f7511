// The run driver's record. It begins with the records the lower folders
// fill and read (the field's run words, then the sprite-sheet drawing's
// fields), which they define as plain records of their own; the driver acts
// on them between field frames.
#pragma once

#include <cstdint>

#include "data/asset_container.h"
#include "field/field_scene.h"
#include "field/run_words.h"
#include "field/sprite_host_anim.h"
#include "render/field_draw.h"
#include "run/battle_host.h"
#include "run/command_line.h"
#include "run/field_frame_state.h"
#include "run/lead_state.h"
#include "run/menu_shell.h"
#include "run/text_box_view.h"
#include "run/transition_state.h"
#include "world/world.h"
#include "world/world_frame.h"

struct QvFieldState;
struct QvFieldScene;
struct QvAssetContainer;
struct QvMotionRecord;
struct QvSpriteView;
struct QvPresenter;
struct QvFrameSink;
struct QvSheetPicture;

inline constexpr int kQvRunPartyMembers = 7;
inline constexpr int kQvRunNamingPictures = 8;

// The command-line block stays at the head of the run record.
struct QvRunHead {
  QvRunCommandLine cl;  // what the command line asked for (first, always)
};

struct QvRun : QvRunHead, QvFieldDraw {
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
  QvWorld world;             // the overworld's record (worldInit builds it)
  QvWorldFrameState worldFrame;  // the overworld frame's words

  // ---- The battle over the field: its context, deferred music, input
  // latches and the battle test's words (battle-active is the loop's) ----
  QvRunBattle battle;
};
