// The state of one battle beside the work-RAM image. All of the game's own
// battle state lives in the image at the game's addresses; the context holds
// only what the native engine adds: frame counting, the end machinery, the
// video latch the renderer reads, and each routine family's own fields.
//
// A plain record, a member of the run driver's record; nothing in it is
// allocated or freed. The staging clears everything after the four header
// pointers, so every field below starts at 0 and each family's start-up sets
// its "none" values (-1) itself.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvWram;

inline constexpr int32_t kQvBattleContextSize = 22312;
// The staging clears the context from here on.
inline constexpr size_t kQvBattleContextHeader = 32;
// The bytes in use before the spare tail.
inline constexpr int32_t kQvBattleContextUsed = 9224;

// The battle HUD's picture of the window area: 15 rows of 32 tile words.
// Rows 0-8 are the text layer (row 0 from $81BD, rows 1-6 the window tilemap,
// rows 7-8 blank), rows 9-14 the window frame layer ($0B40-$0CBF).
struct QvBattleHudSnap {
  uint16_t words[480];
};
static_assert(sizeof(QvBattleHudSnap) == 960);

// One effect object as the frame machine latches it for the renderer.
struct QvBattleFxObjLatch {
  uint8_t shown;    // $A1D8+j and $A1B0+j both non-zero
  uint8_t tile;     // $A2C0+j AND $3F
  uint8_t attr;     // $AB5F+j
  uint8_t pad;
  int16_t x, y;     // $A240+2j + $A260+2j, $A250+2j + $A270+2j
  int16_t offX, offY;  // $A260+2j, $A270+2j
};
static_assert(sizeof(QvBattleFxObjLatch) == 12);

// The per-frame copies the renderer reads through the snapshot, refreshed
// once a frame while $A028 is 0.
struct QvBattleVideoLatch {
  uint8_t cmbA[11];      // $993C-$9946
  uint8_t palSelect;     // $A5E3 OR $9F46
  uint8_t cmbB[11];      // $A5CD-$A5D7
  uint8_t present[11];   // $96F5-$96FF
  QvBattleFxObjLatch fxObj[8];
  uint8_t fxBlock[88];   // $A3DF-$A436
  uint8_t lineMode;      // bit 0, bit 1: see the frame machine
  uint8_t pad[3];
};

// A damage-number slot: started by the damage show, aged by the runner.
struct QvBattleDmgSlot {
  int32_t active;
  int32_t amount;
  int32_t x, y;               // screen position
  int32_t age;
  int32_t miss;
  int32_t kind;
  int32_t rise;               // rise offset for the age
};
static_assert(sizeof(QvBattleDmgSlot) == 32);

struct QvBattleContext {
  // ---- Header (fixed order; the staging writes it) ----
  QvWram* wram;      // the 128 KB image: bank $7E at 0, bank $7F at 0x10000
  uint8_t* wram7f;   // the same image's bank-$7F half; the result byte is wram7f[$01EC]
  int32_t (*inputFn)(void* arg);  // the one-call run's per-frame end request, or null
  void* inputArg;
  int32_t debugEndFrame;  // an unresolved battle ends here (-1 never)
  int32_t frameCap;       // hard cap, 0 or negative none
  int32_t frame;          // 0 after staging, first frame 1

  // ---- The interface and the frame machine ----
  int32_t liveTick;       // idle frames of the wait loop
  int32_t frameAdvanced;  // a waiting frame advanced the game's loop
  int32_t endKind;        // 1 victory, 2 defeat, 3 flight, 4 demo end, 0 unresolved
  char eventName[16];
  int32_t eventCount, eventFrame;
  char shotAnchorName[16];
  int32_t shotAnchorHits, shotAnchorFrame;
  int32_t victoryFrames;
  int32_t tornDown;
  int32_t moduleTailRan;
  int32_t fleeTriggered;
  uint16_t padMirror;     // $00F8, every frame
  uint16_t battlePad;     // the console-layout pad word the host stores before each frame
  int32_t stallFrames;
  int32_t ladderArmed;
  int32_t prevEntryHold;  // $CA1F of the previous frame
  int32_t enemyTurnReady;
  uint8_t snapHeld;       // $A028 before the video latch
  uint8_t liveLatch;
  uint8_t pad0[2];
  QvBattleVideoLatch latch;

  // ---- Buffers the renderer and the dumps read ----
  uint8_t palette[512];        // the colour copy ($2200 at the leave)
  uint8_t fxLayerMap[2048];    // the effect layer's tile map
  uint8_t fxLayerTiles[4096];  // the effect layer's tile data
  QvBattleHudSnap hudSnap;

  // ---- The routine families' own fields ----
  // Each family adds its fields here as it is built and moves
  // kQvBattleContextUsed on; the spare tail keeps the record at its size, so
  // a dump of it keeps its length. A field naming a combatant, slot, seat,
  // frame or index holds -1 for "none" once the start-up has run.

  // The action runner's live action.
  int32_t actionLive;         // an action is running
  int32_t actor, target;      // acting combatant and primary target
  int32_t targetCount;
  int32_t targets[8];
  int32_t targetDamage[8];
  int32_t actionStart;        // opening frame
  int32_t actionSpan;         // closing rel, 0x7FFF while the script runs
  int32_t strikeDone, damageShown;
  int32_t actionIsTech, criticalAnim;
  int32_t weaponSfxState;     // weapon sound progress 0, 1, 2
  int32_t actionHasScript;    // an animation script is armed for this kind
  int32_t enemyPreHit;        // an enemy action is before its hurt end
  int32_t scriptFlashMask, flashTarget, flashColour, flashTimer;
  int32_t hurtTarget;
  int32_t actionBare;         // no staging and no script (run-off, empty area)
  int32_t scriptEndRel, scriptArmed, endWait;
  int32_t statusAction;
  int32_t pcActions, enemyActions;  // closed actions of each side
  int32_t damageShowOff;      // no damage numbers from the runner
  int32_t critFlash[2], critFlash2Done;
  int32_t weaponSfxRel;       // rel of the first weapon sound
  // Set when an enemy's script is armed.
  int32_t actionScripted, scriptStrikeFlash, scriptLeavesDamage;
  int32_t hurtPoseTimer, hurtPoseTarget;  // an enemy's 15-frame hurt pose
  int32_t aftermathDone;
  int32_t statusActionKind, emptyArea, counterAction, actionMark;
  int32_t pcMisses, missLogged, missPopup;
  QvBattleDmgSlot dmgSlots[11];
  int32_t stageNext, stageStart;  // effect staging of the live action
  uint8_t tintBusy;           // $CCEA as the runner found it this frame
  uint8_t pad3[3];
  // The damage formula's critical flag and the last single attack's miss.
  int32_t criticalHit;
  int32_t attackMissed;
  // The action walk.
  int32_t walkSet, walkArriveFrame, walkHomeFrame;

  // The command scheduler.
  int32_t cmdQueueCount;      // entries queued, 0-3
  int32_t schedDelay;
  int32_t demoBattle;
  int32_t schedWipeFrame, schedDueFrame;
  int32_t pcActPending, pcActSeat, pcActTarget, pcActTech, pcActItem;
  int32_t actionTechId, actionItemId;
  int32_t actionAmount;       // amount of the primary target
  int32_t targetHit[8];       // per entry of targets: the hit landed
  int32_t cursorRepeatDir, cursorRepeatWait;  // the held command cursor
  int32_t ladderWipeSkip;     // the next action start does not wipe the pose ladders

  // The active-time gauges.
  int32_t scanDeferred;       // 1 + the combatant the last scan held, 0 none
  int32_t scanResume;
  int32_t dispatchWait;       // frames the next party dispatch waits
  int32_t turnEntries;        // entries of the turn list
  int32_t settleArg;          // the argument the turn settle kept for a revival

  // Counterattacks and command messages.
  int32_t counterSlot;
  int32_t cmdMsgStep;         // -1 idle

  // The end paths.
  int32_t defeatFrames;
  int32_t exitState;          // 0 none, 1 run-off, 2 exit, 3 last form, 4 module exit
  int32_t exitFrame, exitStep, exitWait;

  // The enemy turn.
  int32_t enemyPendingActor;
  int32_t enemyPendingHeader, enemyPendingBegun;
  int32_t enemyApproach[8];
  int32_t enemyMsgTimer[8];
  int32_t enemyMsgThen[8];
  int32_t enemyMsgEndFrame;

  // Status effects over time.
  int32_t statusOpenFrame;
  int32_t statusSweepNext;
  int32_t cantActPending;
  int32_t lifelineSeat;
  int32_t msgDwellCount;      // -1 idle

  // Results and rewards.
  int32_t hpFloorState;

  // Combatant movement.
  int32_t cmbPlaced;          // the combatants stand at their battle positions

  // The animation scripts.
  int32_t ascArmed;
  int32_t ascPoseShown[11];

  // The party pose ladders: the latch window, 64 after a set-up and counted
  // down every frame; while positive the frame latches the snapshot early.
  int32_t ladderLatch;

  // The screen bits: cursor bracket, hands, L+R hold, line tables.
  uint8_t bracketShown;
  uint8_t bracketOam[16];     // four sprite entries x, y, tile, attributes
  uint8_t handMask;
  uint8_t hands[4][4];        // x, y, combatant, attribute
  uint8_t handFirst;
  uint8_t pad1[1];
  int32_t holdState, holdInject, holdInjectPrev, holdDone;
  int32_t bgLinesHeld;        // the line tables wait for a reload

  // The input code's window flags (the ready-switch blip reads them).
  int32_t techMenuOpen;       // the tech window is open
  int32_t itemMenuOpen;       // the item window is open

  // The message boxes.
  int32_t msgStepCount;       // typing steps of the current message
  uint8_t msgLastAction;      // $A0FD as the last frame saw it
  uint8_t pad2[3];

  // The battle input and command menus.
  int32_t techRowAbs;         // list index under the tech cursor
  int32_t techCount;          // length of the open seat's tech run
  int32_t techChosen;         // tech id chosen in the tech window, 0 none
  int32_t itemChosen;         // item id chosen in the item window, 0 none
  int32_t itemChosenIndex;    // its index in the battle item list, -1 none
  int32_t allyTargetSeat;     // seat under the party-target cursor
  int32_t holdPrev;           // held-button injection of the previous frame
  int32_t itemPendingSaid;    // seats whose pending item met a full list (bits 0-2)
  // The scheduler's queue the commit fills: seat, enemy index, tech id, item
  // id, party target, 0.
  int32_t cmdQueue[3][6];

  // The enemy AI: the executed action's targets and wait, and what the
  // decision left for the movement code.
  int32_t aiTargetCount;      // targets of the executed attack or tech (1-8)
  int32_t aiTargets[8];       // combatant numbers
  int32_t aiWait;             // wait frames the executed action asked for
  int32_t aiHeaderStarted;    // the turn started an effect header
  int32_t aiSlotWaiting[8];   // a done action carried a wait (outside counters)
  int32_t aiAttackInPlace[8]; // the armed attack has movement byte 0

  uint8_t spare[kQvBattleContextSize - kQvBattleContextUsed];
};

static_assert(offsetof(QvBattleContext, wram) == 0);
static_assert(offsetof(QvBattleContext, wram7f) == 8);
static_assert(offsetof(QvBattleContext, inputFn) == 16);
static_assert(offsetof(QvBattleContext, inputArg) == 24);
static_assert(offsetof(QvBattleContext, debugEndFrame) == kQvBattleContextHeader);
static_assert(offsetof(QvBattleContext, frameCap) == 36);
static_assert(offsetof(QvBattleContext, frame) == 40);
static_assert(offsetof(QvBattleContext, spare) == kQvBattleContextUsed);
static_assert(sizeof(QvBattleContext) == kQvBattleContextSize);
