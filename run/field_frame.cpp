/*
 * Runs the field's share of one frame as a fixed series of steps on the run record.
 * QvRunFieldFrame spends the frame on a post-battle hold or on a field tick, not both, then
 * advances the game's counter and takes the lead's position and the dialogue state from what the
 * engine left behind, so those steps follow the tick. Battle and reset steps come next, through a
 * hook or the built function, and only then a latched exit and the traces. State that lasts
 * between frames sits in run->fieldFrame, while the hooks and the ticked flag are process-wide.
 */
#include "run/field_frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio_host.h"
#include "base/env_switch.h"
#include "base/note.h"
#include "field/exit_commit.h"
#include "field/field_camera.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_field.h"
#include "field/host_notes.h"
#include "field/host_objects.h"
#include "field/host_requests.h"
#include "field/object_access.h"
#include "field/tile_probes.h"
#include "field/vm_port_state.h"
#include "field/wram.h"
#include "host/input.h"
#include "oracle/timing_rules.h"
#include "battle_draw/battle_return.h"
#include "run/battle_host.h"
#include "run/battle_loop.h"
#include "run/debug_switches.h"
#include "run/frame_dumps.h"
#include "run/frame_loop.h"
#include "run/run_record.h"
#include "run/sequence_dispatch.h"
#include "run/soft_reset.h"

static QvRunFieldFrameHooks g_hooks{};
static int g_ticked;

void QvRunFieldFrameHooksSet(const QvRunFieldFrameHooks* hooks) { g_hooks = hooks ? *hooks : QvRunFieldFrameHooks{}; }

int QvRunFieldTicked() { return g_ticked; }
void QvRunFieldTickedClear() { g_ticked = 0; }

void QvRunFieldFrameTestReset() {
  QvRunFieldFrameHooksSet(nullptr);
  g_ticked = 0;
}

static int32_t FrameOf(const QvRun* run) { return int32_t(run->frame); }

// The words of a zeroed record made idle once.
static void StateReady(QvRunFieldFrameState* ff) {
  // Zero is a meaningful value for returnPass (a return about to start) and for a line start (the
  // first character), so a zeroed record has to get -1 in both before the first step reads it.
  if (ff->ready) return;
  ff->ready = 1;
  ff->returnPass = -1;
  for (int k = 0; k < kQvRunTextSlots; k++) {
    ff->lineStart[k] = -1;
    ff->visibleCount[k] = 0;
  }
  QvRunDialogueTypingReset(&ff->dialogue);
}

static int32_t PreSequenceFade(const QvRun* run) {
  if (g_hooks.preSequenceFade) return g_hooks.preSequenceFade(g_hooks.user, run);
  return QvRunSeqPreFade(nullptr, run);
}

static int32_t RebootRecorded(const QvRun* run) {
  if (g_hooks.rebootRecorded) return g_hooks.rebootRecorded(g_hooks.user, run);
  return QvRunSeqRebootRecorded(nullptr, run);
}

// Step 1: every condition that lets the field engine tick.
static int TickAllowed(QvRun* run, const QvFrameLoop* loop) {
  // The requests read as negative when there is none, so 0 already blocks the tick. A field that
  // is blocked here still goes through the later steps of the frame, with g_ticked left at 0.
  const QvFieldState* s = run->field;
  if (loop->battle || run->overworld || !s || loop->fadeInStarted || run->transition == 3) return 0;
  if (loop->resetInProgress || loop->menuFadeHold || run->fieldFrame.gameOver) return 0;
  if (QvFieldSceneRequest(s) >= 0) return 0;
  if (RebootRecorded(run)) return 0;
  const int32_t fade = PreSequenceFade(run);
  return fade != 1 && fade != 2;
}

static void Tick(QvRun* run, QvFrameLoop* loop) {
  // The ports are refreshed before the tick so that scripts peeking at them in this tick see the
  // current values. Without an audio host nothing is written here.
  if (run->audioHost) {
    if (g_hooks.audioReadPorts) {
      g_hooks.audioReadPorts(g_hooks.user, run);
    } else {
      // The game's copy of the four output ports, as the peek ops read them.
      uint8_t ports[4];
      QvAudioReadPorts(static_cast<QvAudioHost*>(run->audioHost), nullptr, ports);
      QvVmSoundPortsSet(ports);
    }
  }
  QvFieldTick(run->field);
  loop->fieldTicks++;
  g_ticked = 1;
}

// Step 2: one frame of the hold after a battle; under the NMI-hold rule the
// battle host's return runs its passes in it.
static void ReturnHold(QvRun* run, QvFrameLoop* loop) {
  // holdCount covers the passes still to run plus the frames those passes ask for. With holdCount
  // 2 and returnPass 0, the first frame leaves 1 and runs pass 1; if that returns 3, holdCount
  // becomes 4 and subWait 3. Three frames then count both down, the view is refreshed when subWait
  // reaches 0, and the fifth frame runs pass 2 with holdCount at 0.
  QvRunFieldFrameState& ff = run->fieldFrame;
  QvFieldState* s = run->field;
  ff.holdCount--;
  if (QvTimingNmiHold() && s && ff.returnPass >= 0) {
    if (ff.subWait > 0) {
      ff.subWait--;
      if (ff.subWait == 0) QvFieldViewRefresh(s);
    } else {
      ff.returnPass++;
      int32_t n = 0;
      if (g_hooks.battleReturn) n = g_hooks.battleReturn(g_hooks.user, run, ff.returnPass);
      else n = QvBattleHostReturn(s, &run->battle.context, ff.returnPass);
      if (!QvTimingIfast() && ff.returnPass <= 2) loop->returnHeld = 1;
      if (n > 0) {
        // Added rather than assigned, so the passes that were still due keep their frames after
        // the wait.
        ff.holdCount += n;
        ff.subWait = n;
      } else {
        QvFieldViewRefresh(s);
      }
    }
  }
  // Ends the return, so a later hold that sets no pass number of its own only counts down.
  if (ff.holdCount == 0) ff.returnPass = -1;
}

// Step 3: the game's NMI frame counter; bits 10-14 never set, bit 15 kept.
static void FrameCounter(QvRun* run, const QvFrameLoop* loop) {
  const QvFieldState* s = run->field;
  if (!s || loop->battle || run->overworld || run->menu.state != 0 || run->transition == 3) return;
  // A hold stops the counter unless a transition is active at the same time.
  if (QvFieldHoldActive(s) && !QvFieldTransitionActive(s)) return;
  QvWram* w = s->wram;
  const uint16_t count = uint16_t(QvWramRead16(w, 0x7E0158) + 1u);
  // The low ten bits wrap on their own: $03FF + 1 is $0400, masked to $0000, and $83FF + 1 is
  // $8400, masked to $8000.
  QvWramWrite16(w, 0x7E0158, uint16_t(count & 0x83FFu));
}

// The lead's position words are in 1/16 pixels.
static void LeadFromWords(QvRun* run, const QvWram* w, int32_t lead) {
  // The position tables hold one 16-bit word per object, hence two bytes a step. A word of $0128
  // (296) gives 18.5 pixels.
  const uint32_t o = 2u * uint32_t(lead);
  run->leadX = QvWramRead16(w, 0x7E1800 + o) / 16.0;
  run->leadY = QvWramRead16(w, 0x7E1880 + o) / 16.0;
}

// Step 4.
static void LeadPosition(QvRun* run, const QvFrameLoop* loop) {
  const QvFieldState* s = run->field;
  if (!s || loop->battle) return;
  const int32_t lead = loop->playerObject;
  // The tick applies the host's placement only when the lead's script did
  // not take player control: the game held the lead, and the host follows.
  if (QvFieldLeadNoteApplied()) LeadFromWords(run, s->wram, lead);
  // This second path follows a lead that is held, whether or not the tick applied a placement. An
  // invisible lead leaves the last position and facing as they were.
  if (!run->lead.leadHeld || QvFieldObjCount(s) <= 1) return;
  int visible = 0;
  int32_t facing = 0;
  QvFieldObjDrawInfo(s, lead, &visible, nullptr, nullptr, nullptr, &facing);
  if (!visible) return;
  LeadFromWords(run, s->wram, lead);
  run->leadStepFacing = facing & 3;
}

static int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The typing's words from the text box view: a box newly open or another
// string starts the typing over with the string's text and timed waits; a
// new page starts its count over, past the waits of the pages before it.
// The current page is entry 0 of the page tables; how it ends is the kind of
// the line after it.
static void DialogueFromTextBox(QvRun* run) {
  const QvRunTextBox& tb = run->textBox;
  QvRunFieldFrameState& ff = run->fieldFrame;
  QvRunDialogue& d = ff.dialogue;
  // Closing only drops the open mark. That is enough to make the next opening start over, even
  // with the same table and index.
  if (!tb.open) {
    ff.dialogueOpen = 0;
    return;
  }
  if (!ff.dialogueOpen || tb.preparedTable != ff.dialogueTable || tb.preparedIndex != ff.dialogueIndex) {
    ff.dialogueOpen = 1;
    ff.dialogueTable = tb.preparedTable;
    ff.dialogueIndex = tb.preparedIndex;
    // The length is bounded by the smaller of the source and target buffers, since the memcpy
    // below relies on it. A null text counts as length 0 and is not copied from.
    const int32_t length = tb.text ? Clamp(tb.length, 0, kQvDialogueTextMax < kQvRunTextBuffer ? kQvDialogueTextMax
                                                                                                  : kQvRunTextBuffer)
                                   : 0;
    if (length > 0) memcpy(d.text, tb.text, size_t(length));
    d.length = length;
    d.waitCount = Clamp(tb.controlCount, 0, kQvDialogueWaitsMax < kQvRunTextControlsMax ? kQvDialogueWaitsMax
                                                                                          : kQvRunTextControlsMax);
    for (int32_t k = 0; k < d.waitCount; k++) {
      d.waitAt[k] = tb.controlPositions[k];
      d.waitSeconds[k] = tb.controlValues[k];
    }
    d.autoClose = tb.controlEnd ? 1 : 0;
    QvRunDialogueTypingReset(&d);
    // No page starts at -1, so the page test below is sure to fire for a new string, even if its
    // page start equals the one remembered from the last string.
    ff.dialoguePageStart = -1;  // its first page, wherever the box stands
  }
  // Switching between choice and plain text restarts the count as well, even at the same page
  // start. waitNext only moves forward here: with waits at 5, 40 and 70 and a page start of 32 it
  // stops at index 1, and a wait exactly at the page start is kept.
  if (tb.choice != ff.dialogueChoice || tb.pageStart != ff.dialoguePageStart) {
    ff.dialogueChoice = tb.choice;
    ff.dialoguePageStart = tb.pageStart;
    d.typed = 0;
    d.breakPending = 0;
    d.breakAt = -1;
    d.cursorAt = -1;
    d.cursorCount = 0;
    while (d.waitNext < d.waitCount && d.waitAt[d.waitNext] < tb.pageStart) d.waitNext++;
  }
  d.choice = tb.choice ? 1 : 0;
  d.page = d.choicePage = 0;
  d.pageStart[0] = d.choicePageStart[0] = tb.pageStart;
  d.pageEnd = d.choicePageEnd = tb.pageEnd;
  d.pageChars = tb.pageChars;
  d.morePages = tb.morePages ? 1 : 0;
  const int32_t lines = Clamp(tb.lineCount, 0, kQvRunTextLinesMax < kQvDialogueKindsMax ? kQvRunTextLinesMax
                                                                                        : kQvDialogueKindsMax);
  // Entries past the line count are zeroed, so kinds of an earlier, longer text cannot be read as
  // this one's.
  for (int32_t k = 0; k < kQvDialogueKindsMax; k++) d.pageKinds[k] = k < lines ? uint8_t(tb.lineKinds[k]) : 0;
  // A page whose last line is 2 takes its ending from kind 3. If no line follows, that entry was
  // zeroed above; the clamp keeps the index inside the table.
  d.pageKind = Clamp(tb.pageLast + 1, 0, kQvDialogueKindsMax - 1);
}

// Step 5.
static void DialogueTyping(QvRun* run) {
  QvFieldState* s = run->field;
  QvRunDialogue& d = run->fieldFrame.dialogue;
  // Synchronised ahead of the guards, so that a closed box or a new page is noticed even in frames
  // where nothing may be typed. The typing step still runs when typed equals pageChars and stops
  // once typed is beyond it.
  DialogueFromTextBox(run);
  if (!run->textBox.open || !s || d.length <= 0 || d.typed > d.pageChars || !QvFieldControlFlag(s)) return;
  QvFieldDialogueTypeStep(s, &d);
}

// Step 6: the printed line of the current text slot for the box drawing.
static void TextSlot(QvRun* run) {
  const QvFieldState* s = run->field;
  if (!s) return;
  QvWram* w = s->wram;
  const uint8_t printing = QvWramRead8(w, 0x7E0136);
  // Returning here during a hold leaves $0136 untouched, so a pending print is still there when
  // the hold ends.
  if (printing == 0 || QvFieldHoldCodeTest(QvWramRead8(w, 0x7E0146))) return;
  // Bit 7 marks a print taken once: the byte is cleared and the slot filled in this same frame. A
  // nonzero value without bit 7 stays and refreshes the slot in each frame that gets this far.
  if (printing & 0x80) QvWramWrite8(w, 0x7E0136, 0);
  QvRunFieldFrameState& ff = run->fieldFrame;
  const uint32_t slot = QvWramRead8(w, 0x7E0131) & 3u;
  ff.lineStart[slot] = ff.dialogue.cursorAt;
  ff.visibleCount[slot] = ff.dialogue.cursorCount;
}

// Steps 7-10: the families that are reached through the hooks.
static void OtherFamilies(QvRun* run, QvFrameLoop* loop) {
  if (QvRunFrameDumpsAsked()) {
    if (g_hooks.dumps) g_hooks.dumps(g_hooks.user, run);
    else QvRunFrameDumps(run);
  }
  if (run->field) {
    int asked = 0;
    // A running battle is stepped without asking again; the request is looked at only when none is
    // active.
    if (!loop->battle) {
      if (g_hooks.battleRequested) asked = g_hooks.battleRequested(g_hooks.user, run) != 0;
      else asked = QvBattleHostRequested(run->field) != 0;
    }
    if (loop->battle || asked) {
      if (g_hooks.battle) g_hooks.battle(g_hooks.user, run, loop);
      else QvRunBattleStep(run, loop);
    }
  }
  // Tested after the battle step, so a reset that the battle raises on the loop is performed in
  // the same frame.
  if (loop->resetPending || loop->resetReason[0] || QvInputSoftResetRequested()) {
    if (g_hooks.reset) g_hooks.reset(g_hooks.user, run, loop);
    else QvRunSoftResetStep(run, loop);
  }
  if (run->cl.battleTest) {
    if (g_hooks.battleTest) g_hooks.battleTest(g_hooks.user, run, loop);
    else QvRunBattleTest(run, loop);
  }
}

// Step 11: an exit the tick latched is committed while the screen is idle or
// dark and no other request of the script waits.
static void Exits(QvRun* run) {
  QvFieldState* s = run->field;
  // Passes when no transition runs, or when one runs but brightness has reached 0.
  if (!s || (run->transition != 0 && run->brightness >= 1)) return;
  // These tests come before the fetch, so an exit that must wait is not taken from the field yet.
  if (QvFieldLoadScreenRequest(s) >= 0 || QvFieldSceneRequest(s) >= 0 || QvFieldOpFFSpecial(s) >= 0) return;
  int32_t location = 0, tileX = 0, tileY = 0, facing = 0, style = 0;
  if (!QvFieldExitFetch(s, &location, &tileX, &tileY, &facing, &style)) return;
  run->fieldFrame.exitCommitted = QvFieldExitCommit(run, location, tileX, tileY, facing, style) ? 1 : 0;
}

static void TrigTrace(const QvRun* run, const QvFrameLoop* loop) {
  const QvFieldState* s = run->field;
  const QvWram* w = s->wram;
  QvNote("camcells $1D0A=%02X $1D0C=%02X $1D0E=%02X $1D10=%02X\n", unsigned(QvWramRead8(w, 0x7E1D0A)),
         unsigned(QvWramRead8(w, 0x7E1D0C)), unsigned(QvWramRead8(w, 0x7E1D0E)), unsigned(QvWramRead8(w, 0x7E1D10)));
  QvNote("playerObj(lead PC) = obj%d\n", int(loop->playerObject));
  const int32_t count = QvFieldObjCount(s);
  for (int n = 0; n < count; n++) {
    int visible = 0;
    int32_t x = 0, y = 0;
    QvFieldObjDrawInfo(s, n, &visible, nullptr, &x, &y, nullptr);
    QvNote("obj%-2d at(%3d,%3d) placed=%d touchable=%d activatable=%d solid=%d\n", n, int(x), int(y), visible,
           QvFieldObjCanTouch(s, n), QvFieldObjCanTalk(s, n), int(QvFieldObjSolid(s, n)));
  }
}

// QV_CHANGELOC: a location load of the switch's location and tile.
static void ChangeLoc(QvRun* run, const char* value) {
  const QvRunChangeLoc c = QvRunChangeLocParse(value);
  QvRunPendingLoad& p = run->pending;
  p.kind = 1;
  p.location = c.location;
  p.tileX = c.tileX;
  p.tileY = c.tileY;
  p.facing = c.facing;
  p.fromExit = 0;
  // The arrival point is the middle of the tile across and its last 1/16 pixel down. Tile (10,10)
  // gives x 168.0 and y 175.9375; y 176 would already belong to row 11.
  p.arrivalX = double(c.tileX) * 16.0 + 8.0;
  p.arrivalY = (double(c.tileY) * 256.0 + 255.0) / 16.0;
  QvFieldFlagsSave(run->field, p.flags);
  run->loadRequest = 1;
  run->transition = 1;
  if (run->cl.headless)
    printf("QV_CHANGELOC: -> loc %d tile(%d,%d) fac%d\n", int(c.location), int(c.tileX), int(c.tileY),
           int(c.facing));
  QvWram* w = run->field->wram;
  // Only the two facing bits are replaced: $57 with facing 2 becomes $56.
  QvWramWrite8(w, 0x7E0104, uint8_t((QvWramRead8(w, 0x7E0104) & 0xFCu) | (uint32_t(c.facing) & 3u)));
}

static void CatTrace(const QvRun* run, int32_t n) {
  const QvFieldState* s = run->field;
  int32_t x = 0, y = 0, facing = 0;
  QvFieldObjDrawInfo(s, n, nullptr, nullptr, &x, &y, &facing);
  const int32_t tx = x / 16, ty = y / 16;
  // Prints 1 on a tile that is not walkable, 0 on a walkable one and -1 when the scene has no
  // collision data.
  const int onSolid = run->scene.collision ? (QvFieldCollWalkable(&run->scene, tx, ty) ? 0 : 1) : -1;
  const char letter = facing >= 0 && facing < 4 ? "UDLR"[facing] : '?';
  QvNote("f%3d obj%d(%3d,%3d) t(%2d,%2d) onSolid=%d face=%d(%c)  player(%3d,%3d)\n", FrameOf(run), int(n), int(x),
         int(y), int(tx), int(ty), onSolid, int(facing), letter, int(run->leadX), int(run->leadY));
}

static void StoryTrace(QvRun* run, const char* objText) {
  const QvFieldState* s = run->field;
  const QvWram* w = s->wram;
  QvRunFieldFrameState& ff = run->fieldFrame;
  const int32_t story = QvWramRead8(w, 0x7F0000);
  const int32_t b54 = QvWramRead8(w, 0x7F0054);
  const int32_t explore = QvFieldControlFlag(s);
  int32_t ip = -1, prio = -1;
  if (objText) ip = QvFieldObjScriptPos(s, int(strtol(objText, nullptr, 10)), &prio);
  // Prints on change only, with storySeen forcing the first line. The priority is not compared, so
  // a change in it alone prints nothing.
  if (ff.storySeen && story == ff.storyLine && b54 == ff.story54 && explore == ff.storyExplore && ip == ff.storyIp)
    return;
  ff.storySeen = 1;
  ff.storyLine = story;
  ff.story54 = b54;
  ff.storyExplore = explore;
  ff.storyIp = ip;
  QvNote("f%-3d storyline=%d $54=%02X explore=%d%s", FrameOf(run), int(story), unsigned(b54), int(explore),
         objText ? "" : "\n");
  if (objText) QvNote(" obj%s ip=%04X prio=%d\n", objText, unsigned(ip), int(prio));
}

static void DumpAll(const QvRun* run) {
  const QvFieldState* s = run->field;
  char line[1024];
  int at = snprintf(line, sizeof line, "f%-3d", FrameOf(run));
  const int32_t count = QvFieldObjCount(s) < 24 ? QvFieldObjCount(s) : 24;
  for (int n = 0; n < count; n++) {
    int visible = 0;
    int32_t x = 0, y = 0;
    QvFieldObjDrawInfo(s, n, &visible, nullptr, &x, &y, nullptr);
    // snprintf returns the length it wanted, so at can pass the buffer's end after a cut-off
    // entry. This test then stops further appends, which would otherwise compute a wrapped, huge
    // remaining size.
    if (visible && at >= 0 && at < int(sizeof line))
      at += snprintf(line + at, sizeof line - size_t(at), " %d:(%d,%d)", n, int(x), int(y));
  }
  QvNote("%s\n", line);
}

// Step 12.
static void Traces(QvRun* run, const QvFrameLoop* loop) {
  // The trace helpers below use the field without checking it and rely on this test.
  if (!run->field) return;
  const QvRunDebugEnv* env = QvRunDebugEnvGet();
  if (env->trigDbg && FrameOf(run) == 1) TrigTrace(run, loop);
  if (env->changeLoc && FrameOf(run) == 3 && run->transition == 0) ChangeLoc(run, env->changeLoc);
  if (env->catTrace) CatTrace(run, int32_t(strtol(env->catTrace, nullptr, 10)));
  if (env->storyDbg) StoryTrace(run, env->storyObj);
  if (env->dumpAll && FrameOf(run) % 20 == 0) DumpAll(run);
}

void QvRunFieldFrame(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return;
  QvRunFieldFrameState& ff = run->fieldFrame;
  StateReady(&ff);
  ff.exitCommitted = 0;
  // Cleared before the hold or tick is chosen, so the flag speaks for this frame alone.
  g_ticked = 0;
  QvFieldState* s = run->field;

  // 1-2. Tick, or hold.
  if (ff.holdCount >= 1) ReturnHold(run, loop);
  else if (TickAllowed(run, loop)) Tick(run, loop);
  // In a game over the tick is blocked, so the view has to be brought up to date here instead.
  // Stage 2 updates the camera and sprites; other stages refresh the view.
  if (!g_ticked && ff.gameOver && !loop->battle && s) {
    if (ff.gameOverStage == 2) QvFieldCameraAndSprites(s);
    else QvFieldViewRefresh(s);
  }
  FrameCounter(run, loop);
  LeadPosition(run, loop);
  DialogueTyping(run);
  TextSlot(run);
  OtherFamilies(run, loop);
  Exits(run);
  Traces(run, loop);
}
