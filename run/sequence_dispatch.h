// The field frame's answer to the game leaving the field (after the text box
// host, before doors and chests): the reboots of the load screen and of the
// location-change ops (JML C0:0000), the native jump of op $FF $96, the fade
// before an op $FF request, the gate warp's set-up, and the dispatch of a
// scene request to the native cut-scene stage that plays it (JML $C3:0000)
// or to the title scene machine, with the black frames its opening costs.
// A reboot becomes a location or world load through the transition machine.
//
// The stages, the title scene machine, the menus' new-game set-up and the
// sound host's timeline are reached through QvSeqStageHooks. An empty slot
// takes the fallback named beside it: the entry tests and the setup costs are
// built here as the game has them; the host record, the work-RAM reset and
// the sound settle are the sequence glue's; an empty opener declines, so that
// the dispatch goes on to the next candidate; the title's empty slots play
// on the program-wide title scene (QvTitleSceneGet).
//
// Lines ("sequence:", "reboot:", "gatewarp:", "loader:", "stage-handoff:")
// go to standard output.
#pragma once

#include <cstdint>

struct QvFrameLoop;
struct QvRun;
struct QvWram;

// The native stages in the order the dispatch tries them.
enum QvSeqStageId : int32_t {
  kQvSeqRace,    // entries 0 and 9
  kQvSeqEnding,  // entries 10, 11, 14 and 15
  kQvSeqEntry3,  // the story's panorama
  kQvSeqEntry4,
  kQvSeqEntry5,  // taken from the field engine as $85
  kQvSeqEntry7,  // ends through the dispatch with a reset
  kQvSeqEntry6,
  kQvSeqStageCount
};

struct QvSeqStageHooks {
  void* user;
  // ---- The native stages, by QvSeqStageId ----
  // The entry test on the scene byte (null: the game's own test).
  int (*handles[kQvSeqStageCount])(void* user, int32_t e);
  // The opening's setup master cycles (null: the game's figures).
  int64_t (*cost[kQvSeqStageCount])(void* user, int32_t e);
  // The opener: 0 when the stage opened, nonzero when it declined (null:
  // declines, "[run] NOT PORTED: the cut-scene stage %d (declined)" once).
  int (*open[kQvSeqStageCount])(void* user, QvWram* w, int32_t e, void* host);
  // The master cycles the race opener's own sound posts spent (null: the
  // glue's priced total, qvSeqOpenCycles).
  int64_t (*raceSongCycles)(void* user);
  // Entry 7's close when its stage has stepped (null: nothing).
  void (*entry7Close)(void* user, QvWram* w, void* host);
  // The ending's picture is drawn for this entry (null: 0).
  int (*endingPicHandles)(void* user, int32_t e);
  // ---- The stage picture and the sequence host ----
  // The host record of a stage's open, step or close (null: QvSeqHostInit on
  // the image, a record the dispatch keeps).
  void* (*hostInit)(void* user, QvWram* w);
  // The stage picture's opening and presets (null: QvSeqPicOpen and
  // QvSeqPicPresets, for a stage that has an opener).
  void (*picOpen)(void* user);
  void (*picPresets)(void* user, QvWram* w);
  void (*picFromFrame)(void* user, const uint8_t* frame);  // entry 5 keeps the field's last frame (null: QvSeqFieldFrameKeep)
  void (*wramReset)(void* user, QvWram* w, int32_t e);     // null: QvSeqWramReset
  // The sound side's settle before an opening (null: the built settle).
  void (*soundSettle)(void* user, void* audioHost, int32_t e);
  // ---- The title scene machine (null: the program-wide title scene's) ----
  void (*titleInit)(void* user);                    // null: QvTitleInit
  int (*titleStart)(void* user, int32_t entry);     // null: QvTitleStart
  void (*titleSongStop)(void* user, int32_t e);     // null: QvTitleSongStop
  void (*titleSongStart)(void* user);               // null: QvTitleSongStart
  void (*titleSetPad)(void* user, uint16_t pad);    // null: QvTitleSetPad
  int64_t (*titleCost)(void* user, int32_t entry);  // null: QvTitleCost
  // The title hooks' sound accounting: cleared, its posts' master cycles,
  // its answer wait's frames (null: the glue's qvTitle* counters).
  void (*titlePostsClear)(void* user);
  int64_t (*titlePostCycles)(void* user);
  int32_t (*titleWaitFrames)(void* user);
  int32_t (*titleStartFlag)(void* user);            // null: the scene's start byte
  int32_t (*titleScene)(void* user);                // its scene byte
  int32_t (*titleFrameCount)(void* user);
  // ---- The menus' new game on a blank cartridge (null: QvPartyNewGameInit of qvCharBase) ----
  void (*partyNewGameInit)(void* user, QvWram* w);
  // ---- The sound side; called only with an audio host (null: the host's own) ----
  void (*audioRunMaster)(void* user, void* host, int64_t master);
  void (*audioSetNmiOff)(void* user, void* host, int flag);
  void (*audioSetCallMode)(void* user, void* host, int mode);
  // The audio output service holds a song-load wait for the title (null:
  // QvAudioHeldScene), and its clear (null: nothing; the service recomputes
  // it every frame).
  int (*songWaitPending)(void* user);
  void (*songWaitClear)(void* user);
};

// Copies the slots (null clears them) and lets each fallback speak again.
void QvSeqStageHooksSet(const QvSeqStageHooks* hooks);

// The dispatch's words of the run.
struct QvRunSeqDispatch {
  int32_t entry;             // this frame's scene request, -1 none
  int32_t blackFrames;       // the stage opening's black frames (43 for the title before its count)
  int32_t stageStep;         // the stage's step counter, 0 at its opening
  int32_t entryTimer;        // entry 5: frames until $010F and $0384 are written
  int32_t entryTimerByte;    // the byte written to $0384
  int32_t lastReported;      // the location the op $FF line last named, -1 none
  int32_t fadeState;         // 0 none, 1 fading, 2 faded this frame, 3 done
  int32_t ready;             // the op $FF request may be acted on in this frame
  int32_t rebootHold;        // a reboot is performed in this frame
  int32_t rebootSlot;        // the load screen's slot for it, -1 none or a new game
  int32_t rebootFromLoader;  // the reboot comes from the load screen
  int32_t openedThisFrame;   // a stage or the title opened in this frame
  int32_t rebootOp;          // the game rebooted at the vblank (for the audio output service; it clears it)
  int32_t fromSave;          // the run continues from a save slot
  int32_t loaderNewGame;     // the load screen started a new game
  int32_t titleSceneSeen;    // the title's first scene byte is known
  int32_t titleFirstScene;
  uint16_t titlePad;         // the title's pad word of this frame
};
QvRunSeqDispatch* QvRunSeqDispatchGet();

// The frame loop's sequences step: the load-screen and location-change
// reboots, the native jump, the op $FF fade, the gate warp, the sequence
// dispatch and the reboot; only with a location loaded.
void QvRunSequences(QvRun* run, QvFrameLoop* loop);

// The stage-entry timer (after the lead's step): counts entry 5's timer
// down and, at 0, writes $80 to $010F and the kept byte to $0384. The loop's
// stageTimer says whether the timer ran in this frame (the play-time clock
// keeps ticking in those frames, the last one included).
void QvRunStageEntryTimer(QvRun* run, QvFrameLoop* loop);

// Answers for the slots of other families, in their slot shapes: the field
// frame's pre-sequence fade and reboot-or-start flags, the reboot's
// from-a-save mark, and the save-start flags of a sequence's end.
int32_t QvRunSeqPreFade(void* user, const QvRun* run);
int32_t QvRunSeqRebootRecorded(void* user, const QvRun* run);
int QvRunSeqFromSave(void* user, const QvRun* run);
void QvRunSeqSaveStartFlags(void* user, QvRun* run);

// Test-only: clears the words and the slots, forgets the switches read and
// lets every fallback speak again.
void QvRunSequencesTestReset();
