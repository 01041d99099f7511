// One field frame in the game's order: fades, transitions, the dialogue
// window, every object's script, the followers, the movement integration, the
// on-screen tests, palette cycling, the window table, the palette animation,
// the sprite lists and the OAM, the tile transfer. Everything it does is on a
// field state and its work-RAM image; it draws nothing.
//
// The steps of the other routine families go through a table of hooks
// (QvFieldTickHooks); a null slot takes the family's own routine.
#pragma once

#include <cstdint>

#include "field/field_state.h"

struct QvWram;

// Objects are passed as their index n (the game's object offset is 2n).
struct QvFieldTickHooks {
  void* user;
  // Screen transitions and window shapes (null: the transition family's own).
  int (*transitionActive)(void* user, const QvFieldState* s);
  // The location-change iris: -1 when it does not run, 0 when it runs on, 1
  // when it ended on this step.
  int (*changeIrisStep)(void* user, QvFieldState* s);
  void (*changeIrisStart)(void* user, QvFieldState* s);
  void (*transitionStep)(void* user, QvFieldState* s, int mode);
  // Camera and layers (null: the camera and layer families' own).
  void (*cameraUpdate)(void* user, QvFieldState* s);
  void (*layerRebuild)(void* user, QvWram* w, int layer);
  void (*layerOriginReset)(void* user, QvFieldState* s, int layer);
  void (*tilemapUpload)(void* user, QvWram* w, uint32_t addressWord);
  // The dialogue window's state machine (null: the dialogue window's own).
  void (*dialogueStep)(void* user, QvFieldState* s);
  // Tile transfers (null: the block transfer and its layer refresh).
  void (*tileTransferStep)(void* user, QvFieldState* s);
  void (*layerRefreshStep)(void* user, QvFieldState* s);
  // Followers (null: the party family's own).
  void (*followReset)(void* user, QvFieldState* s);
  void (*followStep)(void* user, QvFieldState* s, int n);
  void (*followFrame)(void* user, QvFieldState* s);
  // The palette animation tick (null: the location's palette animation).
  void (*palAnimTick)(void* user, QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t step, int enabled,
                      const char* label);
  // The native window table of the window mode $0126; 1 when it built one
  // (and flipped $0153 bit 0 itself) (null: the window-table builder).
  int (*hdmaTableBuild)(void* user, QvWram* w, const uint8_t* rom, int32_t romLen);
  // Sprite slots, palettes, priority lists, frame uploads and the OAM of the
  // frame-legs mode. The sprite and palette families' own routines fill the
  // slots left null.
  int (*vramQueueFlush)(void* user, QvWram* w);
  int (*palAssign)(void* user, QvWram* w, int n);
  void (*palRelease)(void* user, QvWram* w, int n);
  int (*slotAssign)(void* user, QvWram* w, int n);
  int (*slotFree)(void* user, QvWram* w, int n);
  int (*prioLink)(void* user, QvWram* w, int n);
  int (*prioUnlink)(void* user, QvWram* w, int n);
  void (*animTick)(void* user, QvWram* w, const uint8_t* rom, int32_t romLen, int n);
  void (*screenPos)(void* user, QvWram* w, int n);
  void (*stagingReleaseAll)(void* user, QvWram* w, int n);
  int (*uploadRun)(void* user, QvWram* w, const uint8_t* rom, int32_t romLen, int line);
  int (*oamBuild)(void* user, QvWram* w, int* errors);
};
// Copies the slots (null clears them; the sprite family fills its own).
void QvFieldTickHooksSet(const QvFieldTickHooks* hooks);

// The tick's engine-wide values beside QvFieldEngine (one set per process;
// the run-ahead saves and restores them with the engine record).
struct QvFieldTickValues {
  int32_t leadControl;                     // -1 fresh, 1 at player control, 0 redirected
  uint8_t newlyAtB0[kQvFieldObjectMax];    // sits at op $B0 without a control op this frame
  uint8_t followerFlags[kQvFieldObjectMax];
  uint8_t forcedMove[kQvFieldObjectMax];   // a walk op moved an object that is not placed
  int32_t opFFDim;                         // op $FF dimmed the screen this tick
  uint32_t palAnimSteps;                   // palette-animation steps taken
  int32_t windowTablesBuilt;               // the native window tables were built once
  int32_t raceMvLast[4];                   // QV_RACEMV: speeds of objects 8-11 last printed
  int32_t raceMvPrinted[4];
};
QvFieldTickValues* QvFieldTickValuesGet();

void QvFieldTick(QvFieldState* s);

// The low byte of the game's $0146 holds the field: nonzero and either at most
// 4 or with bit 3 or 4 set.
int QvFieldHoldCodeTest(uint32_t code);
// On unless QV_FRAMELEGS begins with "0" (read once).
int QvFieldFrameLegs();
// The frame-legs mode is on and a ROM is registered.
int QvFieldFrameLegsOn();
// On unless QV_ORACLE_NMION_HOLD or QV_ORACLE_IFAST begins with "0" (read
// once); QvFieldNmiHoldSet overrides it. Off enables the late-line hold.
int QvFieldNmiHold();
void QvFieldNmiHoldSet(int on);
// A hold is active: a late-line hold is pending, sound frames are held, or a
// transition runs (0 for null).
int QvFieldHoldActive(const QvFieldState* s);
int QvFieldTransitionActive(const QvFieldState* s);

// The location's palette animation step on the state's image.
void QvFieldPalAnimStep(QvFieldState* s);
// Applies the host's placement note of the lead before (0) or after (1) the
// followers' frame.
void QvFieldLeadNoteApply(QvFieldState* s, int afterFollowers);
// Builds the next window table for the window mode $0126 (which flips $0153
// bit 0); without a ROM, or when the mode has none, flips the bit itself.
void QvFieldHdmaFlip(QvWram* w);
// 1 once the native window tables have been built.
int QvFieldWindowTablesInUse();
// The game's frame counter $0158-$0159 as the vertical-blank handler
// advances it.
void QvNmiCounterTick(QvWram* w);

// Test-only: reads the switches again and forgets the values above.
void QvFieldTickTestReset();
