// The field state: everything the engine keeps about the loaded location
// beside the work RAM, in one record whose layout the field state files store
// raw (so every offset below is part of that format); its creation from a
// location's event script; and the engine-wide settings kept beside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "field/field_sound_hooks.h"

struct QvWram;

inline constexpr int kQvFieldObjectMax = 64;
// The script copy is at least this long, whatever the script's length.
inline constexpr int32_t kQvFieldScriptMinBuffer = 6030;
// Built-in regroup scripts at fixed offsets of the script copy.
inline constexpr int32_t kQvRegroupReturnAt = 0x1700;
inline constexpr int32_t kQvRegroupD9At = 0x1720;  // three copies, 32 bytes apart
inline constexpr int32_t kQvRegroupTailAt = 0x1780;
inline constexpr int32_t kQvRegroupStubBytes = 0x86;  // $1700-$1785
// Where the game keeps its copy of the script.
inline constexpr uint32_t kQvScriptWram = 0x7F2000;

// One field object (element n of `objects`).
struct QvFieldObject {
  int32_t spriteId;       // -1 none; 0-6 the party's sprites
  int32_t pixelX;         // the x word >> 4
  int32_t pixelY;
  int32_t facing;         // 0 up, 1 down, 2 left, 3 right
  int32_t drawState;      // 0 drawn, 1 not drawn, 2 hidden
  int32_t removed;
  int32_t active;         // set by the init run
  int32_t placed;
  int32_t choiceResult;   // $0166 of the object's last choice box
  int32_t animMode;       // $1780+2n
  int32_t animNumber;     // $1680+2n (-1 for $FF)
  int32_t secondaryAnim;  // $1781+2n
  int32_t animLoops;      // $7F:0B01+2n while 2 or more
  int32_t animFrame;      // $1301+2n
  int32_t animChanges;
  int32_t animLooping;
  uint8_t reserved64[8];
  int32_t frameIndex;      // $1681+2n
  int32_t priorityMirror;  // $0F80+2n (0 unset)
  int32_t moveAnim;        // period in frames
  int32_t speed;
  int32_t modeInit;        // party mode the init run chose (128 none)
  int32_t solid;
  int32_t gateOn;
  int32_t probeOn;
  int32_t scriptOff;       // the object's script does not run
  int32_t moveMode;        // $1C81+2n at creation
  int32_t palCycleOn;
  int32_t fixX;            // x word (1/16 pixel) from a coordinate op, -1 none
  int32_t fixY;
  int32_t stencil;         // a gate-vortex object
};
static_assert(sizeof(QvFieldObject) == 128);
static_assert(offsetof(QvFieldObject, animLooping) == 60);
static_assert(offsetof(QvFieldObject, frameIndex) == 72);
static_assert(offsetof(QvFieldObject, moveAnim) == 80);
static_assert(offsetof(QvFieldObject, scriptOff) == 104);
static_assert(offsetof(QvFieldObject, stencil) == 124);

// One object's interpreter record (element n of `vm`).
struct QvVmObject {
  int32_t ip;             // code offset of the next op, -1 none
  int32_t savedIp[8];     // where to resume each level 0-7; 0 none
  int32_t level;          // running level, 0 most urgent; 7 main loop and idle
  int32_t countdown;      // mirror of $1001+2n
  int32_t busy;           // waits for a text box it requested
  int32_t pauseCount;     // frames counted by the wait ops
  int32_t callTarget;     // object a call-and-wait targets, -1 none
  int32_t callLevel;
  int32_t requestIssued;  // an op $C8 request is outstanding
  int32_t callOpAt;       // code offset of the call op it is parked on, -1 none
};
static_assert(sizeof(QvVmObject) == 68);
static_assert(offsetof(QvVmObject, level) == 36);
static_assert(offsetof(QvVmObject, callOpAt) == 64);

// Palette-cycle timer set by op $88.
struct QvFieldPalCycle {
  int32_t active;
  int32_t first;
  int32_t framesMinusOne;
  int32_t period;
  int32_t counter;
  int32_t frame;
};
static_assert(sizeof(QvFieldPalCycle) == 24);

// Colours set by op $88 sub-ops $80-$8F.
struct QvFieldPalColours {
  int32_t first;
  int32_t count;  // at most 16 minus first
  uint16_t colours[16];
};
static_assert(sizeof(QvFieldPalColours) == 40);

// A queued tile-block copy for the renderer.
struct QvFieldTileCopy {
  int32_t params[7];
  int32_t zero;
};
static_assert(sizeof(QvFieldTileCopy) == 32);
inline constexpr int kQvFieldTileCopyMax = 16;

// Host collision test: nonzero for a blocked cell.
typedef int (*QvFieldCollisionFn)(void* context, int tileX, int tileY);

struct QvFieldState {
  uint8_t* script;      // owned copy, max(length + 16, 6,030) bytes, zero past the script
  int32_t scriptLen;
  int32_t objectCount;  // script byte 0, at most 64
  uint32_t tableSize;   // script byte 0 x 32
  int32_t codeLen;      // bytes of code the interpreters may read
  uint8_t* code;        // script + tableSize + 1 (script when the script is shorter than its table)
  QvWram* wram;
  uint32_t ownsWram;
  QvFieldObject objects[kQvFieldObjectMax];
  QvVmObject vm[kQvFieldObjectMax];
  uint8_t reserved12588[4];
  double posX[kQvFieldObjectMax];  // pixels; the x word $1800+2n is posX x 16
  double posY[kQvFieldObjectMax];
  double velX[kQvFieldObjectMax];
  double velY[kQvFieldObjectMax];
  int32_t moveSpeed[kQvFieldObjectMax];
  int32_t gateFlag[kQvFieldObjectMax];
  int32_t probeFlag[kQvFieldObjectMax];
  int32_t arrivalOptions[kQvFieldObjectMax];  // $1C81+2n
  int32_t touchTarget;                        // -1 none
  uint8_t reserved15668[4];
  QvFieldCollisionFn collisionHook;
  void* collisionHookCtx;
  int32_t moveCycles[kQvFieldObjectMax];
  int32_t moveTask[kQvFieldObjectMax];
  int32_t cameraHost[5];
  int32_t autoScrollWarned;
  uint8_t pcWait[kQvFieldObjectMax];
  int32_t mode[kQvFieldObjectMax];  // copy of $1100+2n; bit 7 off
  int32_t moveStop[kQvFieldObjectMax];
  int32_t slideActive[kQvFieldObjectMax];
  int32_t moveHeading[kQvFieldObjectMax];
  int32_t leadWord[2];
  int32_t leadWordValid;
  int32_t trailMoved[kQvFieldObjectMax];
  int32_t followerSnap[kQvFieldObjectMax];
  uint8_t reserved17836[4];
  QvFieldPalCycle palCycle[kQvFieldObjectMax];
  QvFieldPalColours palColours[kQvFieldObjectMax];
  int32_t transitionRequest;
  int32_t dialogueUp;
  int32_t dialogueClosedByHost;
  int32_t dialogueAdvancedByHost;
  int32_t choiceAnswer;
  int32_t stringTable;
  int32_t dialogueString;
  int32_t dialogueTable;
  int32_t dialogueHasChoice;
  int32_t dialogueObject;
  int32_t dialogueOp;
  int32_t choiceLines;
  int32_t namingPending;
  int32_t namingMember;
  int32_t loadScreenPending;
  int32_t loadScreenCode;
  int32_t specialPending;
  int32_t specialCode;
  int32_t sceneSpecial;
  int32_t sceneLit;
  int32_t exitRequest;  // 0 none, 1 asked, 2 taken by the host, 3 native jump
  int32_t sceneNumber;
  int32_t scenePending;
  QvFieldTileCopy tileCopyQueue[kQvFieldTileCopyMax];
  int32_t tileCopyCount;
  int32_t soundHoldFrames;
  int32_t soundResumeIndex;
  int32_t soundPosted;
  int32_t soundNmis;
  int32_t soundLine;
  int32_t soundSavedLine;
  int32_t frameHeld;
  int32_t freezeLatched;
  uint8_t freezeByte;
  uint8_t freezeByteReserved[3];
  int32_t exitLatched;
  uint8_t resumeEligible[kQvFieldObjectMax];
  uint8_t resumeOrder[kQvFieldObjectMax];
  int32_t resumeCount;
  int32_t resumeObject;
  int32_t lateLineHold;
  int32_t soundOpAt;
  int32_t resumeIp;
  int32_t phaseState;
  int32_t xferStyle;
  int32_t xferStep;
  int32_t xferParams[7];
  int32_t holdClearPending;
  int32_t layerBase[4];
  int32_t controlFlag;
  int32_t choiceActive;
  uint16_t padHeld;
  uint16_t padPrevious;
  int32_t brightness;
  int32_t initBrightness;
  int32_t suspended;
  int32_t exitPending;
  int32_t exitLocation;
  int32_t exitTileX;
  int32_t exitTileY;
  int32_t exitFacing;
  int32_t exitStyle;
  int32_t leadFound;
  int32_t leadIndex;
  int32_t partyResumeAt;  // code offset of the regroup-return stub, -1 none
  int32_t regroupAt;      // code offset of the first regroup stub, -1 none
};

// The field state files rely on every one of these.
static_assert(sizeof(QvFieldState) == 22856);
static_assert(offsetof(QvFieldState, scriptLen) == 8);
static_assert(offsetof(QvFieldState, objectCount) == 12);
static_assert(offsetof(QvFieldState, tableSize) == 16);
static_assert(offsetof(QvFieldState, codeLen) == 20);
static_assert(offsetof(QvFieldState, code) == 24);
static_assert(offsetof(QvFieldState, wram) == 32);
static_assert(offsetof(QvFieldState, ownsWram) == 40);
static_assert(offsetof(QvFieldState, objects) == 44);
static_assert(offsetof(QvFieldState, vm) == 8236);
static_assert(offsetof(QvFieldState, reserved12588) == 12588);
static_assert(offsetof(QvFieldState, posX) == 12592);
static_assert(offsetof(QvFieldState, posY) == 13104);
static_assert(offsetof(QvFieldState, velX) == 13616);
static_assert(offsetof(QvFieldState, velY) == 14128);
static_assert(offsetof(QvFieldState, moveSpeed) == 14640);
static_assert(offsetof(QvFieldState, gateFlag) == 14896);
static_assert(offsetof(QvFieldState, probeFlag) == 15152);
static_assert(offsetof(QvFieldState, arrivalOptions) == 15408);
static_assert(offsetof(QvFieldState, touchTarget) == 15664);
static_assert(offsetof(QvFieldState, collisionHook) == 15672);
static_assert(offsetof(QvFieldState, collisionHookCtx) == 15680);
static_assert(offsetof(QvFieldState, moveCycles) == 15688);
static_assert(offsetof(QvFieldState, moveTask) == 15944);
static_assert(offsetof(QvFieldState, cameraHost) == 16200);
static_assert(offsetof(QvFieldState, autoScrollWarned) == 16220);
static_assert(offsetof(QvFieldState, pcWait) == 16224);
static_assert(offsetof(QvFieldState, mode) == 16288);
static_assert(offsetof(QvFieldState, moveStop) == 16544);
static_assert(offsetof(QvFieldState, slideActive) == 16800);
static_assert(offsetof(QvFieldState, moveHeading) == 17056);
static_assert(offsetof(QvFieldState, leadWord) == 17312);
static_assert(offsetof(QvFieldState, leadWordValid) == 17320);
static_assert(offsetof(QvFieldState, trailMoved) == 17324);
static_assert(offsetof(QvFieldState, followerSnap) == 17580);
static_assert(offsetof(QvFieldState, palCycle) == 17840);
static_assert(offsetof(QvFieldState, palColours) == 19376);
static_assert(offsetof(QvFieldState, transitionRequest) == 21936);
static_assert(offsetof(QvFieldState, choiceAnswer) == 21952);
static_assert(offsetof(QvFieldState, stringTable) == 21956);
static_assert(offsetof(QvFieldState, choiceLines) == 21980);
static_assert(offsetof(QvFieldState, namingPending) == 21984);
static_assert(offsetof(QvFieldState, specialCode) == 22004);
static_assert(offsetof(QvFieldState, sceneSpecial) == 22008);
static_assert(offsetof(QvFieldState, exitRequest) == 22016);
static_assert(offsetof(QvFieldState, scenePending) == 22024);
static_assert(offsetof(QvFieldState, tileCopyQueue) == 22028);
static_assert(offsetof(QvFieldState, tileCopyCount) == 22540);
static_assert(offsetof(QvFieldState, soundHoldFrames) == 22544);
static_assert(offsetof(QvFieldState, soundLine) == 22560);
static_assert(offsetof(QvFieldState, frameHeld) == 22568);
static_assert(offsetof(QvFieldState, freezeByte) == 22576);
static_assert(offsetof(QvFieldState, exitLatched) == 22580);
static_assert(offsetof(QvFieldState, resumeEligible) == 22584);
static_assert(offsetof(QvFieldState, resumeOrder) == 22648);
static_assert(offsetof(QvFieldState, resumeCount) == 22712);
static_assert(offsetof(QvFieldState, resumeIp) == 22728);
static_assert(offsetof(QvFieldState, phaseState) == 22732);
static_assert(offsetof(QvFieldState, xferParams) == 22744);
static_assert(offsetof(QvFieldState, holdClearPending) == 22772);
static_assert(offsetof(QvFieldState, layerBase) == 22776);
static_assert(offsetof(QvFieldState, controlFlag) == 22792);
static_assert(offsetof(QvFieldState, padHeld) == 22800);
static_assert(offsetof(QvFieldState, padPrevious) == 22802);
static_assert(offsetof(QvFieldState, brightness) == 22804);
static_assert(offsetof(QvFieldState, suspended) == 22812);
static_assert(offsetof(QvFieldState, exitPending) == 22816);
static_assert(offsetof(QvFieldState, exitStyle) == 22836);
static_assert(offsetof(QvFieldState, leadFound) == 22840);
static_assert(offsetof(QvFieldState, leadIndex) == 22844);
static_assert(offsetof(QvFieldState, partyResumeAt) == 22848);
static_assert(offsetof(QvFieldState, regroupAt) == 22852);

// A new state for a location's event script, or null for a length of 0 or
// less or when memory runs out (nothing is leaked). With a null image it
// makes and owns a 128 KB image of its own. flags: 512 event-flag bytes or
// null.
QvFieldState* QvFieldStateCreate(QvWram* w, const uint8_t* script, int32_t len, const uint8_t* flags);
// Frees the owned image, the script copy and the record; null is ignored.
void QvFieldStateFree(QvFieldState* s);
void QvFieldCollisionHookSet(QvFieldState* s, QvFieldCollisionFn fn, void* context);

// 0-4: 0 suspended; 3, 4, 2 for `phaseState` 2, 3, 1; else 1 when $0117 AND
// $E0 is $20, 2 while the scripted-scroll byte $0138 is nonzero, else 0.
int QvFieldPhase(const QvFieldState* s);

// ---- Engine-wide settings and values (one set per process) ----

// The host's notes about the lead, matched against the field tick counter:
// a note counts in the tick after the one it was made in.
struct QvFieldLeadNotes {
  uint32_t walkTick;
  int32_t walkNoted;
  uint32_t holdTick;
  int32_t holdNoted;
  uint32_t moveTick;
  int32_t moveNoted;
  double moveX, moveY;
  uint32_t controlTick;
  int32_t controlNoted;
  int32_t controlLock;
  uint32_t placeTick;
  int32_t placePending;
  int32_t placeAlways;
  double placeX, placeY;
  int32_t redirected;  // the lead's script left its player-control op
  int32_t atControl;   // the lead reached its player-control op
  int32_t placements;  // scripts placed the lead by coordinates
  uint32_t appliedTick;
};

// The first follower-trail reset of a frame, for the tick's trace.
struct QvFieldTrailNote {
  int32_t set;
  int32_t object;
  uint8_t before[5];  // $01AC, $01AD, $7F:0C00+h, $7F:0D00+h, $7F:0F00+h
};

// Routines of other field families that the state and the interpreter call.
// Every slot may be null; the caller then takes the fallback named here.
struct QvFieldEngineHooks {
  void* user;
  // Object arrays of a new state from the function-0 script addresses, and
  // the slot, staging, list and owner tables (null: the sprite family's own
  // resets).
  void (*objTableReset)(void* user, QvWram* w, const uint16_t* table, int count);
  void (*spriteListsReset)(void* user, QvWram* w, int count);
  // The screen-transition state of a new location (null: the transition
  // family's own reset).
  void (*transitionClear)(void* user, QvFieldState* s);
  // The party routine's end of a creation (null: the party family's own).
  void (*partyFinish)(void* user, QvFieldState* s, int lastOpLow, int slot1Low);
  // Master cycles of the op at offset; *note the cost model's note (fallback:
  // the op cost count is off).
  int64_t (*eventOpCost)(void* user, const uint8_t* rom, int32_t romLen, QvWram* w, const uint8_t* code,
                         int32_t codeLen, int32_t offset, int object, const char** note);
  // One step of an object's sprite animation at its player-control op (null:
  // the animation family's step), and the refresh of its sprite after a
  // change (null: none; the animation tick picks the change up).
  void (*objAnimStep)(void* user, QvFieldState* s, int n);
  void (*spriteRefresh)(void* user, QvFieldState* s, int n);

  // Op families of other routine sets, in the shape of the interpreter's
  // routes (run: 0 go on, 1 stop for the frame; init: 1 and *next). Fallback:
  // the op is stepped over by its length and ends the frame where its row
  // says it yields.
  // The party and inventory ops $C7, $C9-$D7, $F8-$FA.
  int (*partyRun)(void* user, QvFieldState* s, int n, int32_t at, int32_t len);
  int (*partyInit)(void* user, QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);
  // The sound ops $E8, $EA-$EE.
  int (*soundRun)(void* user, QvFieldState* s, int n, int32_t at, int32_t len);
  int (*soundInit)(void* user, QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);

  // Object routines the set-up ops call; null takes the sprite and movement
  // families' own. The sprite loads of a party member (0-6), a non-party
  // sprite (kind 3 or 4) and an enemy sprite with its flags byte.
  void (*partySpriteLoad)(void* user, QvWram* w, int n, int member);
  void (*npcSpriteLoad)(void* user, QvWram* w, int n, int sprite, int kind);
  void (*enemySpriteLoad)(void* user, QvWram* w, int n, int id, int flags);
  // The lead's set-up (run phase) or load (init phase), and a follower's
  // placement on entry (null: the party family's own).
  void (*leadSetup)(void* user, QvFieldState* s, int n, int initPhase);
  void (*followerLoad)(void* user, QvFieldState* s, int n);
  // Direction 0-255 of a vector.
  int (*direction)(void* user, int dx, int dy);
  // Op $7A's direction $01EE and speed words $1900/$1980+2n from the tiles
  // in $01F0-$01F3 and the speed $1A00+2n.
  void (*arcMoveSetup)(void* user, QvWram* w, int n);
  // The tile copy of the rectangle $013E-$0145 (null: the map's region copy).
  void (*regionCopy)(void* user, QvWram* w);
  // Op $FF's wipes $92-$95: 1 once the wipe has finished (null: the scripted
  // wipe).
  int (*wipeStep)(void* user, QvFieldState* s, int wipe);
};

struct QvFieldEngine {
  const uint8_t* rom;
  int32_t romLen;
  const uint8_t* spriteTable;  // 10-byte records
  int32_t spriteTableLen;
  const uint8_t* moveTable;    // registered when at least 1,600 bytes
  int32_t moveTableLen;
  int32_t songByte;            // the location's music for the next creation, -1 none
  int32_t deferArmed;          // deferral of sound posts for creations' init runs
  int32_t costArmed;           // op cost count for creations' init runs
  int32_t deferActive;         // while a creation's init runs go on
  int32_t costActive;
  int32_t initObjectsAfter;    // objects still to be initialised after the running one
  int64_t initCycles;          // master cycles of the costed init ops
  int32_t initOps;
  const char* costNote;
  int32_t lastInitOpAt;        // code offset of the last op an init run reached
  int32_t loadSoundCost;       // of the music post at creation, -1 none
  int64_t slot1Cycles;         // of the last slot-1 run, -1 none
  const char* slot1Note;
  QvFieldSoundHooks sound;
  QvFieldDeferredSound deferred[kQvFieldDeferredMax];
  int32_t deferredCount;
  int32_t deferredCursor;
  char partyNames[8][8];       // the seven party members and the time vehicle
  QvFieldLeadNotes notes;
  uint32_t tick;               // field tick counter
  uint8_t ranControlOp[kQvFieldObjectMax];  // started op $AF or $B0 this frame
  int32_t runAhead;            // a run-ahead tick is in progress
  int32_t runAheadPosted;      // it tried to post sound
  QvFieldTrailNote trail;
  QvFieldEngineHooks hooks;
};

// The process-wide record, with its start values on first use.
QvFieldEngine* QvFieldEngineGet();
// Back to the start values (tests; a soft reset).
void QvFieldEngineReset();
void QvFieldEngineHooksSet(const QvFieldEngineHooks* hooks);

void QvFieldRomSet(const uint8_t* rom, int32_t len);
void QvFieldSpriteTableSet(const uint8_t* table, int32_t len);
// Kept only when len is at least 1,600.
void QvFieldMoveTableSet(const uint8_t* table, int32_t len);
// The location's music byte for the next creation, or -1.
void QvFieldLocationSongSet(int32_t song);
void QvFieldInitSoundDefer(int on);
void QvFieldInitCostEnable(int on);

// Cost of the music post at the last creation, -1 none.
int32_t QvFieldLoadSoundCost();
// Master cycles of the last creation's costed init ops, and their number.
int64_t QvFieldInitOpCost(int32_t* count);
const char* QvFieldInitCostNote();

// Entry n (0-7) of the party-name table; "" for other n.
const char* QvFieldPartyName(int n);
// Up to five characters and a terminating zero.
void QvFieldPartyNameSet(int n, const char* text);
