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

inline constexpr int32_t kQvBattleContextSize = 28672;
// The staging clears the context from here on.
inline constexpr size_t kQvBattleContextHeader = 32;
// The bytes in use before the spare tail.
inline constexpr int32_t kQvBattleContextUsed = 24560;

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
  // The closing action's targets, kept for the hit reactions after the message.
  int32_t cmdMsgTargetCount;
  int32_t cmdMsgTargets[8];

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

  // The tech and item effects: the MP healed per entry of targets, the last
  // item's MP and whether it healed MP alone; the demo battle's queued techs
  // (seat, enemy slot or -1, tech, then 0, -1, 0), their count and the two
  // frame marks of the last one.
  int32_t targetMpHeal[8];
  int32_t itemMpTotal, itemMpOnly;
  int32_t demoTechQueue[3][6];
  int32_t demoTechCount;
  int32_t demoTechMarks[2];
  // The animation scripts' arming and interpreter: the armed selector, the
  // sixteen tracks, the hops, homes and poses, the per-frame latches and the
  // coverage facts the arming clears.
  int32_t ascSelector;
  int32_t ascTrackRole[16], ascTrackRunning[16], ascTrackIp[16], ascTrackReturn[16];
  int32_t ascTrackWait[16], ascTrackSpeed[16], ascTrackRate[16], ascTrackRateLeft[16];
  int32_t ascTrackSlideLeft[16], ascSlideStepX[16], ascSlideStepY[16];
  int32_t ascSlideAccX[16], ascSlideAccY[16], ascSlideFromX[16], ascSlideFromY[16];
  int32_t ascTrackMoveWait[16], ascTrackMoveDone[16], ascTrackStepped[16], ascTrackPendLen[16];
  int32_t ascTrackX[16], ascTrackY[16], ascTrackHeading[16];
  int32_t ascFwdActive[16], ascFwdCount[16], ascFwdAcc[16], ascFwdEnded[16], ascFwdOp[16];
  int32_t ascFwdOriginX[16], ascFwdOriginY[16];
  int32_t ascTrackWalking[16];
  int32_t ascHopActive[16], ascHopKind[16], ascHopDir[16], ascHopStep[16];
  int32_t ascHopReload[16], ascHopValue[16], ascHopHeight[16], ascHopFalling[16];
  int32_t ascHopKindDefault;
  int32_t ascTrackHopKind[16];  // -1 none
  int32_t ascCmbHop[11];        // mirrored at $A4AF+c
  int32_t ascCmbFx[11];
  int32_t ascHomeX[3], ascHomeY[3];
  int32_t ascFootSeen[11];      // X * 256 + Y, -1 none
  int32_t ascStopFlag;          // a track stopped on an op without a length or a walk without a combatant
  int32_t ascTraceOnce;         // bits of the once-an-action lines
  int32_t ascPoseMode[11], ascPoseDwell[11], ascPoseFrame[11], ascPoseHold[11];
  int32_t ascPosePlay3[11], ascPoseAnim[11];
  int32_t ascPoseNext, ascSheetState;
  uint8_t ascBgSlide[16];       // op 12's slide runs without holding its track
  // First-change latches of this frame: the values from before the frame's moves.
  uint16_t ascLatchCmbMask;     // bit c: combatant c latched
  uint16_t ascLatchHopMask;
  uint8_t ascLatchCmbX[11], ascLatchCmbY[11];
  uint8_t ascLatchObjMask;      // bit k: effect object k latched
  uint8_t ascLatchHopX[11];     // $A4A4+c
  uint8_t ascPad0[2];
  uint16_t ascLatchObjX[8], ascLatchObjY[8];
  int32_t ascLatchHop[11];      // ascCmbHop[c]
  int32_t ascLatchFrame;        // the frame the masks belong to
  int32_t walkPlainAttack;      // the action walk's plain attack (read by the arming)
  // The coverage facts of the chosen action besides the runner's three.
  int32_t scriptPauseTotal, scriptPlayCount, scriptFwdArg, scriptOffset;
  // Death, charm, drain and status infliction; the enemy death timers.
  int32_t rewardXp, rewardGold, rewardTp;  // the fallen enemies' rewards
  int32_t charmDrops[16];     // drop items equal to the charm item, for the results
  int32_t charmDropCount;
  uint8_t charmTaken[11];     // bit 0 the charm item, bit 1 the drop item taken
  uint8_t deathPalette[8];    // the slot's death palette is in
  uint8_t deathDebug[11];     // fell with the debug bit ($2989 bit 5) set
  uint8_t pad4[2];
  int32_t enemyStanding[8], enemyStandingSince[8];  // felled but left on the field
  int32_t deathStep[8];       // the dissolve's step, from minus the lead-in
  int32_t deathFrames[8];     // frames within the step
  int32_t deathSpecial[8];    // the slot's death routine is pending
  int32_t deathCountdown[8];  // the death timer
  int32_t deathHold[8];       // the effect to run after the dissolve, 0 none
  int32_t dissolveSlot;       // the slot whose death routine runs, -1 none
  struct {
    int32_t slot, effect, stage, lead, state;  // state 1 running, 2 done
  } dissolvePending;          // the death effect being loaded or run
  int32_t deathPose[11];      // $9907 + c as the enemy fell
  int32_t deathHeldFrame;     // the dissolve holds the battle in this frame too, -1 none
  int32_t deathResumeFrame;   // the frame the early-death scan resumed the loop, -1 none
  // The counterattacks' reaction state, armed by the hit reactions and saved
  // by the early-death scan.
  int32_t counterState[8], counterAttacker[8], counterOrder[8], counterDelay[8];
  int32_t counterMsgTimer;
  // The vertical blank: the effect teardown, the shown twins of the video
  // latch and the video fields it fills from the work RAM, and the video
  // memory the uploads write.
  int32_t fxTeardownStep;     // 0 none, else the next step (1 first)
  int32_t fxTeardownFull;     // the full path (the short one leaves the video settings)
  int32_t fxTeardownCount;    // teardowns entered
  int32_t shownDeathStep[8];  // the dissolve's step and the frames within it
  int32_t shownDeathFrames[8];  // as the vertical blank put them on screen
  QvBattleVideoLatch shown;   // the latch as the vertical blank put it on screen
  uint8_t shownWin[5];        // $C861-$C865: windows and colour maths
  uint8_t msgTilesFlag;       // the message tiles wait for the renderer
  uint16_t colWinBase;        // the colour-window table: $C9CF or $C9A2
  uint8_t spriteCopy[64];     // $0710-$074F
  uint32_t word0901;          // $0901-$0904
  uint8_t objVram[2048];      // video memory 0xF800-0xFFFF: the effect blocks
  uint8_t msgTiles[1024];     // the HUD message tiles, two halves by $CE14's parity
  // Per 16-colour row: the slot and mode of the location's palette
  // animation that covers it (mode 0 for no slot).
  int16_t palAnimRowSlot[16];
  int16_t palAnimRowMode[16];
  // The battle composition over the field: the white flash over the whole
  // picture (level 0 or less: none; scale 0 or less reads as 15).
  int32_t whiteFlashLevel, whiteFlashScale;
  // The enemy AI: the executed action's targets and wait, and what the
  // decision left for the movement code.
  int32_t aiTargetCount;      // targets of the executed attack or tech (1-8)
  int32_t aiTargets[8];       // combatant numbers
  int32_t aiWait;             // wait frames the executed action asked for
  int32_t aiHeaderStarted;    // the turn started an effect header
  int32_t aiSlotWaiting[8];   // a done action carried a wait (outside counters)
  int32_t aiAttackInPlace[8]; // the armed attack has movement byte 0
  // The end paths and the results.
  int32_t hudCloseArmed, demoEnded, demoEndedAfter;
  int32_t loopStepDeferred;   // a dissolve held the loop step
  int32_t rewardsApplied;
  int32_t levelUps[3];
  int32_t dropItems[6], dropCount;
  int32_t resultKinds[48], resultValues[48];
  int32_t resultCount, resultLine, resultState, resultDwell, resultsDone;

  // Status effects over time: the staged can't-act attack, the revive's
  // continuation and held think, the message dwell's close.
  int32_t cantActActor, cantActTarget;  // -1 none
  int32_t cantActDamage;
  int32_t lifelineCont;
  int32_t msgCloseAt;         // -1 open
  int32_t lifelineThinkSlot;  // -1 none

  // Counterattacks, the name box and the command message; the enemy turn's
  // pending action; and what the enemy AI leaves for them to read.
  int32_t counterTarget, counterTech;  // the prepared counterattack's target and tech flag
  int32_t counterStepFrame;   // frame of the last counter decision, -1 none
  int32_t counterMsgSlot, counterMsgKind, counterMsgTarget;  // the counter's message box
  int32_t msgBoxStep;         // the name box's own step, -1 idle
  int32_t cmdMsgDwell, cmdMsgActor, cmdMsgItem;
  int32_t cmdMsgCloseAt;      // the dwell's close, -1 open
  int32_t enemyPendingTarget, enemyPendingTech, enemyPendingCount;
  int32_t enemyPendingTargets[8];
  int32_t enemyPendingOp;     // $AEE3 of the pending action
  int32_t enemyActed[8];      // the slot's AI action was taken this turn
  int32_t aiMsgId;            // the enemy message the AI left for its turn, 0 none

  // Combatant movement: each combatant's facing 0-3.
  int32_t cmbFacing[11];
  // The party pose ladders: per seat the window into the character's ladder
  // (-1 none, 0 excluded), the entry (-1 before the first step, 8 ended),
  // the dwell in steps of two frames (256 holds), the facing and the pose
  // last published (-1 none); the phase, the forced set-up; the lead's
  // attack pose (mode 5 while driven, else -1), its kind, the ladder window
  // and entry the renderer uses for it (-1 and 0 none), its offset and the
  // critical flag of a non-walking attack.
  int32_t ladderWindow[3], ladderEntry[3], ladderDwell[3], ladderFace[3], ladderPose[3];
  int32_t ladderPhase, ladderForce;
  int32_t leadPoseMode, leadPose, leadLadderWindow, leadLadderEntry;
  int32_t leadOffset[2];
  uint8_t leadCritFlag;
  uint8_t pad5[3];
  // The action walk's seat-0 pose ladder, which the lead's attack pose shows:
  // the entry (-1 before the first) and the frames left on it.
  int32_t walkLadderIndex, walkLadderDwell;

  // The combatant sprites: per OBJ palette row 8-15 the tint level (-1 off)
  // and flags; per enemy the dissolve (active, level, tile-group count) and
  // the dissolve's pose override (255 none); per combatant the afterimage
  // trail (flag and four positions, the fourth oldest) and the shake offset;
  // the lead's attack: the facing override (-1 none), the move's start and
  // end points and the critical table's two arguments.
  int32_t palTintLevel[8], palTintFlags[8];
  int32_t dissolveOn[8], dissolveLevel[8], dissolveGroups[8];
  int32_t dissolvePose[8];
  uint8_t trailOn[11];
  uint8_t pad6[1];
  int16_t trailX[11][4], trailY[11][4];
  int16_t shakeX[11], shakeY[11];
  int32_t leadFaceOverride;
  int32_t leadMoveFrom[2], leadMoveTo[2];
  int32_t leadCritArg[2];

  // The shadows and the clouds: per combatant whether its ground shadow
  // shows; whether the cloud sprites (entries 4-19 of spriteCopy, their high
  // bits in word0901) show, and the flag as the previous frame left it.
  int32_t shadowOn[11];
  uint32_t cloudOn, cloudPrev;

  // The action walks: the route grid and its follower (armed flag, walker,
  // cell, track, step counter from 7 down, excluded direction and facing,
  // -1 none), then seat 0's own walk: its flags, the start, arrival and home
  // points, the dash's steps and 8.8 accumulators, and the way back's.
  uint8_t walkGrid[256];
  int32_t walkRouted, walkWalker, walkCell, walkTrack, walkStepCount, walkLastDir, walkFacing;
  int32_t walkActive, walkArrived, walkReturning, walkStraight;
  int32_t walkStartX, walkStartY, walkArriveX, walkArriveY, walkHomeX, walkHomeY;
  int32_t walkSteps, walkFrame, walkStepX, walkStepY, walkAccX, walkAccY, walkBearing;
  int32_t walkHold, walkReturnSteps, walkBackStepX, walkBackStepY, walkBackAccX, walkBackAccY, walkSettle;
  // The effect programs: set when a program inserted its sixteen sprites
  // (entries 4-19 of the sprite table at $0700) this frame.
  uint32_t fxSpriteInsert;
  // The effect sprites: the object-graphics image (video-memory bytes
  // 0x1800-0x2FFF, OBJ tiles 192-383) that the object loads copy their built
  // pieces into, and whether one has since the staging.
  uint8_t objGfx[6144];
  int32_t objGfxLoaded;
  // The animation movers: per enemy the pose changes the pose ticker made;
  // per combatant the afterimage ring as it stood when its trail had been
  // drawn in the frame before.
  int32_t ascPoseChanges[8];
  int16_t trailRingX[11][4], trailRingY[11][4];
  // Combatant movement: the AI's idle think waits for a death routine (the
  // death step runs it again); the slots whose mode found no combatant to
  // head for and that have said so (bit j: slot j).
  int32_t aiThinkBusy;
  int32_t moveNoTargetSaid;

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
