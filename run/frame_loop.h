// The frame loop: one game frame an iteration, in a fixed order of steps,
// until the run ends. The loop owns the order and the stop rules; each step's
// content is one call through QvFrameLoopHooks. A null slot calls the built
// step (the transition machine, the input gates, the text box host, doors
// and chests, the lead's step, the pacing) or, for a family not built yet,
// takes the least stand-in: a neutral result, "[run] NOT PORTED: ..." said
// once. The pad word (QvFieldPadWord), the field's suspension, the play-time
// clock and the field tick on the run's field state are the loop's own.
#pragma once

#include <cstdint>

struct QvRun;
struct QvPresenter;
struct QvWram;

// The one-frame edge flags, cleared at the top of every frame.
struct QvFrameEdges {
  int32_t a, confirm, up, down, left, right, b, start, f8;
};

// The loop's own words beside the run record.
struct QvFrameLoop {
  QvFrameEdges edges;
  int32_t overlayRequest;    // F1: the options overlay runs in this frame
  int32_t worldOneFrame;     // one-frame flag of the overworld frame
  int32_t fadeInStarted;     // the transition machine started a fade-in in this frame
  int32_t fadeInFromGame;    // the fade-in is driven by the game's brightness
  int32_t returnHeld;        // the return was held by the timing rule
  int32_t pictureLoadLatch;  // the field picture's load latch
  int32_t blackAtTop;        // the transition state was 3 at the top of the frame
  int32_t resetPending;
  char resetReason[64];      // the game routine that reset ("" none)
  int32_t resetInProgress;
  int32_t battle;            // a battle runs
  int32_t stage;             // sequence stage: 0 none, above 0 a native stage runs
  int32_t stageTimer;        // the running stage has its entry timer
  int32_t warpEnded;         // the gate warp ended in this frame
  int32_t touchActive;
  int32_t controllerInUse;
  int32_t touchResetDone;    // the first stick use reset the touch pad
  uint16_t stickLast, touchLast;  // last frame's readings
  int32_t inputFrozen;
  int32_t menuFadeInHold, menuFadeOutHold, menuFadeHold;
  // The walk's input, cleared before the walk readers run.
  int32_t walkDx, walkDy, walkHeldA, walkB, walkStart, walkX;
  uint16_t walkHeld;
  uint16_t pad;     // the frame's composed pad word (console layout)
  uint16_t rawPad;  // the host's own pad, for the menu button
  int32_t leadTileX, leadTileY;
  int32_t playerObject;
  int32_t irqLine;  // the field's screen IRQ line: 211, or -1 none
  int32_t shotsDone;    // a shot or test switch ended the run after its frame
  int32_t summaryRan;   // the self-test summary ran for real
  int32_t fieldTicks;   // field ticks taken by this loop
  int32_t exitCode;     // what the loop returns
};

struct QvFrameLoopHooks {
  void* user;
  // Input (host): the touch pad's enable test and mask, the event pump (nonzero:
  // quit: the window closed, a quit event or Escape), the cursor, the stick
  // and touch readings (pad-word bits), the raw pad for the menu button, the
  // game's pad written for the field (bit-reversed into the joypad block).
  int (*touchEnabled)(void* user, int controllerInUse);
  void (*touchMaskClear)(void* user);
  int (*eventsPump)(void* user, QvRun* run, QvFrameLoop* loop);
  void (*cursorAutoHide)(void* user, QvPresenter* presenter);
  uint16_t (*stickRead)(void* user);
  void (*touchReset)(void* user);
  uint16_t (*touchRead)(void* user);
  uint16_t (*padRead)(void* user);
  void (*padToGame)(void* user, QvRun* run, uint16_t pad);
  // The options overlay: nonzero when the user quit.
  int (*overlayModalRun)(void* user, QvRun* run);
  // QV_OVERLAY_SHOT: ready to shoot; the shot itself (1 and the drawable
  // size when the picture was saved).
  int (*overlayReady)(void* user);
  int (*overlayShot)(void* user, QvRun* run, const char* path, int tab, int* width, int* height);
  void (*titleSourceClear)(void* user);
  // Sound, transitions, scripted input, menu gates, debug keys.
  void (*audioServiceFrame)(void* user, QvRun* run);
  void (*reentryLoad)(void* user, QvRun* run, int32_t location);
  void (*transitionStep)(void* user, QvRun* run, QvFrameLoop* loop);
  void (*scriptedInput)(void* user, QvRun* run, QvFrameLoop* loop);
  void (*menuGates)(void* user, QvRun* run, QvFrameLoop* loop);
  void (*debugKeysField)(void* user, QvRun* run);
  void (*debugKeysWorld)(void* user, QvRun* run);
  // The overworld frame: presents, paces and counts its own frame.
  void (*worldFrame)(void* user, QvRun* run);
  // Common field and menu steps.
  void (*stateFrames)(void* user, QvRun* run);
  void (*loadScreenEnd)(void* user, QvRun* run);
  void (*menuFadeStep)(void* user, QvRun* run, QvFrameLoop* loop);
  // The menu frame (its picture, its own headless limit: nonzero when it
  // handled the limit itself).
  int (*menuFrame)(void* user, QvRun* run, QvFrameLoop* loop);
  // The field frame's steps before the tick, in the loop's order.
  void (*pokes)(void* user, QvRun* run);
  void (*oracleStep)(void* user, QvRun* run);
  void (*fieldGates)(void* user, QvRun* run, QvFrameLoop* loop);
  void (*textBox)(void* user, QvRun* run, QvFrameLoop* loop);
  void (*sequences)(void* user, QvRun* run, QvFrameLoop* loop);
  void (*doorsChests)(void* user, QvRun* run, QvFrameLoop* loop);
  void (*leadStep)(void* user, QvRun* run, QvFrameLoop* loop);
  void (*audioCallMode)(void* user, QvRun* run, int battle);
  void (*irqLineSet)(void* user, int32_t line);
  void (*reloadFlush)(void* user, QvRun* run);
  // Everything after the field tick: picture, dumps, sequence ends.
  void (*afterTick)(void* user, QvRun* run, QvFrameLoop* loop);
  // Frame end: present, pacing, the oracle's lock frame, the byte watch, the
  // frame counter's two copies, the headless run's summary (its exit code;
  // it clears the running flag).
  void (*present)(void* user, QvRun* run);
  void (*pace)(void* user);
  void (*oracleLockFrame)(void* user, int32_t frame);
  void (*byteWatch)(void* user, QvRun* run, int32_t frame);
  void (*frameCopies)(void* user, QvRun* run, int32_t frame);
  int (*selftestSummary)(void* user, QvRun* run);
};

// Copies the slots (null clears them all) and lets each stand-in speak again.
void QvFrameLoopHooksSet(const QvFrameLoopHooks* hooks);
const QvFrameLoopHooks* QvFrameLoopHooksGet();

// The loop's words of the current (or last) run.
QvFrameLoop* QvFrameLoopGet();

// Runs frames while the running flag is set; the exit code: 0 for a run that
// ended normally, the summary's code for a headless run at its limit, 1 when
// a headless run's summary did not run.
int QvFrameLoopRun(QvRun* run);

// A switch that ends the run after this frame (QV_SHOTS_EXIT past its list,
// QV_FIELDSHOT_AT, QV_BATTLESHOT_FIELD_AT, QV_RETURN_PROBE_AT, a state round
// trip) ends it as finished: the loop returns code (0, or 1 for a check that
// failed), headless or not.
void QvFrameLoopEndAfterFrame(QvRun* run, int code);

// The game's joypad routine takes this frame's pad word (the loop's pad slot,
// else the joypad block of w); the field, menu and overworld frames all hand
// it over this way. Nothing without w and no slot.
void QvFrameLoopPadToGame(QvRun* run, const QvFrameLoop* loop, QvWram* w);

// The end of a field (field 1) or menu frame: its present (the field's
// finish), pacing, the lock frame, the byte watch, the frame count and its
// copies, and the headless limit with the summary.
void QvFrameLoopFrameEnd(QvRun* run, QvFrameLoop* loop, int field);

// QV_OVERLAY_SHOT's value: the path (at most 511 characters, suffixes cut),
// the frame after the last '@' (60 by default) and the tab after the last
// ':' when that colon is the third character or later (else 0).
struct QvOverlayShotTarget {
  char path[512];
  int32_t frame;
  int32_t tab;
};
void QvOverlayShotParse(const char* value, QvOverlayShotTarget* out);

// Test-only: clears the loop's words and the hooks, lets every stand-in
// speak again.
void QvFrameLoopTestReset();
