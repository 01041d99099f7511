/*
 * Serves, once a frame, the field's requests that leave normal play: reboots into another
 * location, jumps into the native program, gate warps, cut-scene stages and the title screen.
 * QvRunSequences runs the steps in a fixed order, and a reboot claimed by an early step holds back
 * the later ones until Reboot performs it at the end of the same call. The steps share the
 * dispatch record g_d and the sequence record, whose frames word is 0 with no stage, positive with
 * one open and -1 while a request is held. Opening a stage also works out how many black frames
 * the console would have shown, from cycle costs. QvRunStageEntryTimer must run after
 * QvRunSequences in a frame, because it overwrites a loop word cleared there. Hooks can replace
 * most of the outside calls one by one.
 */
#include "run/sequence_dispatch.h"

#include <cstdio>
#include <cstring>

#include "audio/audio_host.h"
#include "audio/audio_output.h"
#include "audio/cpu_timeline.h"
#include "base/env_switch.h"
#include "data/lz.h"
#include "data/rom_view.h"
#include "data/table_registry.h"
#include "field/exit_commit.h"
#include "field/field_state.h"
#include "field/gate_warp.h"
#include "field/host_requests.h"
#include "field/pal_anim_run.h"
#include "field/vm_requests.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "host/options.h"
#include "menu/party_data.h"
#include "render/vram_image.h"
#include "sequence/seq_frame.h"
#include "sequence/seq_glue.h"
#include "sequence/seq_host.h"
#include "sequence/title_scene.h"
#include "run/field_finish.h"
#include "run/frame_loop.h"
#include "run/not_ported.h"
#include "run/reboot.h"
#include "run/run_flags.h"
#include "run/run_record.h"
#include "run/soft_reset.h"
#include "field/stage_list.h"

namespace {

// The frame without the memory refresh, and with it.
constexpr int64_t kFrameNoRefresh = 346888;
// In master cycles: 262 lines of 1364 make 357368. The refresh takes 40 cycles of each line, which
// leaves 262 * 1324 = 346888.
constexpr int64_t kFrameMaster = 357368;
// The DMA of C3:0000's opening, ahead of the stage's own setup.
constexpr int64_t kOpeningDma = 49152;

// The first two switches hold the paths of files to write; the third only counts as set or not
// set.
QvEnvSwitch g_swHandoffWram{"QV_STAGE_HANDOFF_WRAM"};
QvEnvSwitch g_swHandoffVram{"QV_STAGE_HANDOFF_VRAM"};
QvEnvSwitch g_swLockstep{"QV_AUDIO_LOCKSTEP"};

// One flag for each stage, at kSaidOpen plus the stage's id, so that every stage without an opener
// is noted once on its own.
enum Said {
  kSaidOpen,  // one a stage
  kSaidCount = kSaidOpen + kQvSeqStageCount
};

QvSeqStageHooks g_hooks{};
uint8_t g_said[kSaidCount];

// The words where 0 would be a valid value start at -1: entry 0, location 0 and slot 0 all exist
// as real answers. With lastReported at -1 the first location is reported too.
QvRunSeqDispatch Fresh() {
  QvRunSeqDispatch d{};
  d.entry = -1;
  d.lastReported = -1;
  d.rebootSlot = -1;
  return d;
}
QvRunSeqDispatch g_d = Fresh();

}  // namespace

// A new set of hooks also clears the notes, so a stage that is still without an opener is reported
// again.
void QvSeqStageHooksSet(const QvSeqStageHooks* hooks) {
  g_hooks = hooks ? *hooks : QvSeqStageHooks{};
  memset(g_said, 0, sizeof g_said);
}

QvRunSeqDispatch* QvRunSeqDispatchGet() { return &g_d; }

void QvRunSequencesTestReset() {
  QvSeqStageHooksSet(nullptr);
  g_d = Fresh();
  QvEnvForget(&g_swHandoffWram);
  QvEnvForget(&g_swHandoffVram);
  QvEnvForget(&g_swLockstep);
  QvStageListTestReset();
}

// The fade state goes from 0 (idle) to 1 (fading), 2 (just reached black) and 3 (may go on).
// OpFFFade is where it changes.
int32_t QvRunSeqPreFade(void*, const QvRun*) { return g_d.fadeState; }
// Both words are cleared at the start of QvRunSequences, so the answer describes the latest call
// only.
int32_t QvRunSeqRebootRecorded(void*, const QvRun*) { return g_d.rebootHold || g_d.openedThisFrame ? 1 : 0; }
int QvRunSeqFromSave(void*, const QvRun*) { return g_d.fromSave; }

void QvRunSeqSaveStartFlags(void*, QvRun* run) {
  if (!run) return;
  // A loaded save wins over a new game chosen on the load screen. With neither, the run keeps the
  // flags it already had.
  if (g_d.fromSave) {
    run->newGame = 0;
    run->newGameHandled = 1;
  } else if (g_d.loaderNewGame) {
    run->newGame = 1;
  }
}

// ---- The stages' entry tests and setup costs, as the game has them ----

static int GameHandles(int32_t id, int32_t e) {
  // The low five bits are the entry and bit 6 selects a variant. $49 is entry 9 with the variant
  // bit, which the race accepts; $4A is entry 10 with it, which the ending refuses.
  const int32_t entry = e & 0x1F;
  const int plain = !(e & 0x40);
  switch (id) {
    case kQvSeqRace: return entry == 0 || entry == 9;
    case kQvSeqEnding: return plain && (entry == 10 || entry == 11 || entry == 14 || entry == 15);
    case kQvSeqEntry3: return entry == 3;
    case kQvSeqEntry4: return plain && entry == 4;
    case kQvSeqEntry5: return plain && entry == 5;
    case kQvSeqEntry7: return plain && entry == 7;
    case kQvSeqEntry6: return plain && entry == 6;
    default: return 0;
  }
}

// The costs are cycles and assume that the entry test has passed. Bit 6 changes the price only for
// the race and entry 3, the stages that accept it.
static int64_t GameCost(int32_t id, int32_t e) {
  const int32_t entry = e & 0x1F;
  switch (id) {
    case kQvSeqRace: return (e & 0x40) ? 10205558 : 9521394;
    case kQvSeqEnding:
      if (entry == 10) return 9736808;
      if (entry == 11) return 10986252;
      return entry == 14 || entry == 15 ? 12460664 : 0;
    case kQvSeqEntry3: return (e & 0x40) ? 114098 : 113324;
    case kQvSeqEntry4: return 1938002;
    case kQvSeqEntry5: return 732452;
    case kQvSeqEntry7: return 2534972;
    case kQvSeqEntry6: return 5216178;
    default: return 0;
  }
}

// The test and the cost of a stage have separate slots, so a hook may replace one and leave the
// game's own figure for the other.
static int Handles(int32_t id, int32_t e) {
  if (g_hooks.handles[id]) return g_hooks.handles[id](g_hooks.user, e) ? 1 : 0;
  return GameHandles(id, e);
}

static int64_t Cost(int32_t id, int32_t e) {
  return g_hooks.cost[id] ? g_hooks.cost[id](g_hooks.user, e) : GameCost(id, e);
}

static int64_t TitleCost(int32_t entry) {
  if (g_hooks.titleCost) return g_hooks.titleCost(g_hooks.user, entry);
  return QvTitleCost(entry);
}

// ---- The sound side ----

static QvAudioCallSettings* CallOf(void* host) { return &static_cast<QvAudioHost*>(host)->call; }

// A run without an audio host skips the call altogether, the hook included. The next two wrappers
// keep the same rule.
static void AudioRunMaster(void* host, int64_t master) {
  if (!host) return;
  if (g_hooks.audioRunMaster) g_hooks.audioRunMaster(g_hooks.user, host, master);
  else QvAudioRunMaster(static_cast<QvAudioHost*>(host), master);
}

static void AudioNmiOff(void* host, int flag) {
  if (!host) return;
  if (g_hooks.audioSetNmiOff) g_hooks.audioSetNmiOff(g_hooks.user, host, flag);
  else QvAudioSetNmiOff(CallOf(host), flag);
}

static void AudioCallMode(void* host, int mode) {
  if (!host) return;
  if (g_hooks.audioSetCallMode) g_hooks.audioSetCallMode(g_hooks.user, host, mode);
  else QvAudioSetCallMode(CallOf(host), mode);
}

// The console runs its sound side this long between the request and a
// stage's opening, unless the entry skips the song's settle.
static void SoundSettle(void* host, int32_t e) {
  // Unlike the wrappers above, this slot is called even without an audio host, so it must cope
  // with null.
  if (g_hooks.soundSettle) {
    g_hooks.soundSettle(g_hooks.user, host, e);
    return;
  }
  if (QvSeqSoundSettleDue(static_cast<QvAudioHost*>(host), e, QvRunFrameTiming()))
    AudioRunMaster(host, kQvSeqSettleMaster);
}

// ---- The stage picture and host records, the title ----

// The record a stage's open, step or close receives; picture: the stage draws
// through the program-wide picture state.
static void* HostInit(QvWram* w, int picture) {
  // The built-in record is static and filled afresh on each call: a pointer from an earlier call
  // then refers to the new contents. The hook is not told whether the stage draws through the
  // picture state.
  if (g_hooks.hostInit) return g_hooks.hostInit(g_hooks.user, w);
  static QvSeqHost host;
  QvSeqHostInit(&host, w);
  host.pic = picture ? QvSeqPicStateGet() : nullptr;
  return &host;
}

// Nonzero means declined. A stage without an opener declines too, which lets the title scene
// machine take the entry instead.
static int Open(int32_t id, QvWram* w, int32_t e, void* host) {
  if (g_hooks.open[id]) return g_hooks.open[id](g_hooks.user, w, e, host);
  char what[64];
  snprintf(what, sizeof what, "the cut-scene stage %d (declined)", int(e & 0x1F));
  QvRunNotPorted(&g_said[kSaidOpen + id], what);
  return 1;
}

static int TitleStart(int32_t entry) {
  if (g_hooks.titleStart) return g_hooks.titleStart(g_hooks.user, entry);
  return QvTitleStart(QvTitleSceneGet(), entry);
}

static void TitleSongStop(int32_t e) {
  if (g_hooks.titleSongStop) g_hooks.titleSongStop(g_hooks.user, e);
  else QvTitleSongStop(QvTitleSceneGet(), e);
}

// The title machine's words the dispatch reads (an empty slot: the
// program-wide title scene's).
static int32_t TitleStartAsked(void*) { return QvTitleSceneGet()->startAsked; }
static int32_t TitleSceneByte(void*) { return QvTitleSceneGet()->scene; }
static int32_t TitleFrameCount(void*) { return QvTitleSceneGet()->frameCount; }

static void WramReset(QvWram* w, int32_t e) {
  if (g_hooks.wramReset) g_hooks.wramReset(g_hooks.user, w, e);
  else QvSeqWramReset(w, e);
}

// The fallbacks ignore their argument, so they get null; only a slot is given the hooks' user
// pointer.
static int32_t TitleWord(int32_t (*slot)(void*), int32_t (*fallback)(void*)) {
  return slot ? slot(g_hooks.user) : fallback(nullptr);
}

// ---- The engine data packet's decompression ----

// C3:0000 decompresses the packet that $C3:0003 points at; known is 0 when
// the ROM is too short to hold the pointer. 0 cycles: a packet that cannot
// be costed.
static int64_t PacketCost(int* known) {
  const QvFieldEngine* fe = QvFieldEngineGet();
  *known = fe->rom && fe->romLen > 0x3E0005;
  if (!*known) return 0;
  const uint32_t addr =
      uint32_t(QvRomByte(fe->rom, fe->romLen, 0x3E0003)) | uint32_t(QvRomByte(fe->rom, fe->romLen, 0x3E0004)) << 8;
  // The pointer holds just the low 16 bits, low byte first, and the bank C3 is added: the bytes 57
  // 05 give $C30557.
  return QvLzCost(fe->rom, fe->romLen, QvRomOffset(0xC30000u | addr), 0);
}

// ---- Steps ----

static QvWram* FieldWram(const QvRun* run) { return run->field->wram ? run->field->wram : QvWramGet(); }

// Read afresh at each use, because a stage can open or be held partway through a step.
static int32_t Stage() { return QvRunSequenceGet()->frames; }

// C2/956E: a blank cartridge starts a new game where the lead (or the object
// $0197 names) stands.
static void NewGameSetUp(QvRun* run, QvWram* w) {
  uint8_t tileX, tileY, facing;
  // Bit 7 of $0197 says that $0198 names an object, whose tile and facing bytes are then used
  // instead of the lead's.
  if (QvWramRead8(w, 0x7E0197) & 0x80) {
    const uint32_t at = QvWramRead8(w, 0x7E0198);
    tileX = QvWramRead8(w, 0x7E1801 + at);
    tileY = QvWramRead8(w, 0x7E1881 + at);
    facing = QvWramRead8(w, 0x7E1600 + at);
  } else {
    // Pixels to tiles of 16: a lead at x = 200 stands in tile column 12.
    tileX = uint8_t(int32_t(run->leadX) / 16);
    tileY = uint8_t(int32_t(run->leadY) / 16);
    facing = uint8_t(run->leadStepFacing);
  }
  QvWramWrite8(w, 0x7E0102, tileX);
  QvWramWrite8(w, 0x7E0103, tileY);
  QvWramWrite8(w, 0x7E0104, facing);
  if (g_hooks.partyNewGameInit) g_hooks.partyNewGameInit(g_hooks.user, w);
  else QvPartyNewGameInit(w, qvCharBase, int32_t(sizeof qvCharBase));
  QvWramWrite8(w, 0x7F0061, 1);
  if (uint8_t* sram = QvSramGet()) sram[0x1FE1] = sram[0x1FE2] = 0;
  if (run->cl.headless) printf("loader: blank cart -> C2/956E wipe, $7F0061=1, reboot (C2/832F)\n");
}

// Step 1: the load screen's choice reboots (C2/832F).
static void LoadScreenReboot(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  // Once the request is gone the screen is no longer active, which lets a later one take a choice
  // again.
  if (QvFieldLoadScreenRequest(run->field) < 0) {
    m.loadActive = 0;
    return;
  }
  int32_t slot = m.loadResult;
  // -2 means no choice yet. While the screen is still active its result is not taken.
  if (slot == -2 || m.loadActive) return;
  // -3 is the blank cartridge: the start position is prepared and the reboot goes on as slot -1, a
  // new game.
  if (slot == -3) {
    NewGameSetUp(run, w);
    slot = -1;
  }
  g_d.rebootHold = 1;
  g_d.rebootFromLoader = 1;
  g_d.rebootSlot = slot;
  // Setting the result back to -2 and the active flag to 1 keeps the same choice from causing a
  // second reboot while the request still stands.
  m.loadResult = -2;
  m.loadActive = 1;
  m.loadRow = -1;
}

// Step 2: ops $DF and $E1 reboot into the destination at the vblank.
static void LocationChangeReboot(QvRun* run, QvWram* w) {
  if (!QvFieldExitRequested(run->field) || g_d.rebootHold) return;
  // The order matters: the five bytes of the present location are kept at $0105 first, then the
  // destination at $0112 replaces them. The other way round, the destination would be stored as
  // the place left behind.
  for (uint32_t k = 0; k < 5; k++) QvWramWrite8(w, 0x7E0105 + k, QvWramRead8(w, 0x7E0100 + k));
  for (uint32_t k = 0; k < 5; k++) QvWramWrite8(w, 0x7E0100 + k, QvWramRead8(w, 0x7E0112 + k));
  QvFieldRequestAck(run->field);
  g_d.rebootHold = 1;
  g_d.rebootOp = 1;
  printf("reboot: op 0xDF/0xE1 at the vblank -> $0100=%03X, $0105=%03X\n", unsigned(QvWramRead16(w, 0x7E0100)),
         unsigned(QvWramRead16(w, 0x7E0105)));
}

// Step 3: op $FF $96 jumps into the native program; the reset step performs it.
static void NativeJump(QvRun* run, QvFrameLoop* loop) {
  // With a reboot due in this frame or a reset already pending, the request is left unacknowledged
  // and this step does nothing.
  if (!QvFieldNativeJumpRequested(run->field) || g_d.rebootHold || loop->resetPending) return;
  QvFieldRequestAck(run->field);
  QvRunResetRaise(loop, kQvResetNativeJump);
}

// Step 4: a request made on a lit screen first fades $0119 down.
static void OpFFFade(QvRun* run, QvWram* w) {
  QvFieldState* s = run->field;
  // Ready unless a fade is under way: the gate warp and the dispatch read this word later in the
  // same frame.
  g_d.ready = 1;
  const int32_t special = QvFieldOpFFSpecial(s);
  // A warp needs the fade only before it runs (phase 0 or 1), and a scene only before its stage
  // has opened.
  const int specialDue = special >= 0x80 && special <= 0x8F && (run->gate.phase.state == 0 || run->gate.phase.state == 1);
  const int sceneDue = QvFieldSceneRequest(s) >= 0 && Stage() == 0;
  if (g_d.rebootHold || !(sceneDue || specialDue)) {
    g_d.fadeState = 0;
    return;
  }
  // With $0119 at 2 on a lit screen, the first frame lowers it to 1, the second to 0, the third
  // finds 0 and sets state 2, and the fourth moves on to 3. A dark screen goes from 0 straight to
  // 3.
  if (g_d.fadeState == 2) g_d.fadeState = 3;
  else if (g_d.fadeState == 0) g_d.fadeState = QvFieldOpFFLit(s) ? 1 : 3;
  if (g_d.fadeState != 1) return;
  // Read as signed, so a value of $80 or more counts as dark and is not stepped down.
  const int8_t level = int8_t(QvWramRead8(w, 0x7E0119));
  if (level > 0) {
    const uint8_t lower = uint8_t(level - 1);
    QvWramWrite8(w, 0x7E0119, lower);
    QvFieldVmBrightnessLoad(s);
    QvFieldPalAnimRun(w);
    run->brightness = lower;
  } else {
    run->brightness = 0;
    g_d.fadeState = 2;
  }
  run->transition = 0;
  // In the frame that reaches state 2 a warp may already go ahead, while a scene waits for state 3
  // in the next one.
  g_d.ready = g_d.fadeState == 2 && specialDue ? 1 : 0;
}

// Step 5: op $FF $80-$8F warps through a gate: FD/DA00 and its siblings.
static void GateWarp(QvRun* run, QvWram* w, QvFrameLoop* loop) {
  QvRunGateWarp& g = run->gate;
  const int32_t sub = QvFieldOpFFSpecial(run->field);
  // The warp is set up as soon as it is asked for, even if the screen still has to fade; the
  // enable word below holds it back.
  if (sub >= 0 && g.phase.state == 0) {
    g.phase = QvRunGatePhase{1, 0};
    g.scene = sub;
    g.setupFrames = 0;
    // The length depends on the operand: 255 loop frames for $81, 159 for $82 and 767 for the
    // others.
    g.loopFrames = sub == 0x81 ? 255 : sub == 0x82 ? 159 : 767;
    g.enable = 0;
    g.rebootRequest = g.rebootPending = 0;
    const char* at = sub == 0x80 ? "DA00" : sub == 0x81 ? "DA5F" : sub == 0x82 ? "DABE" : "DB1D";
    printf("gatewarp: op-0xFF %02X -> FD/%s, $0119=%02X + %d setup + %d loop, then reboot into loc %03X\n",
           unsigned(sub) & 0xFF, at, unsigned(QvWramRead8(w, 0x7E0119)), int(g.setupFrames), int(g.loopFrames),
           unsigned(QvWramRead16(w, 0x7E0100)));
  }
  if (g.phase.state == 0 || g_d.rebootHold) return;
  // Passes the fade's verdict on to the warp step, so this has to be set before the call below.
  g.enable = g_d.ready;
  run->transition = 0;
  QvFieldGateWarp(run);
  if (!g.rebootRequest) return;
  // The counted warp has ended: the reboot below enters the location now.
  g.rebootRequest = g.rebootPending = 0;
  g_d.rebootHold = 1;
  // Raised for this frame only; the next QvRunSequences call clears it.
  loop->warpEnded = 1;
}

// Called before any stage opens, so the files show what the field left behind. The two dumps are
// independent, and a path that cannot be opened is passed over without a message.
static void HandoffDumps(QvWram* w) {
  const char* wramPath = QvEnvValue(&g_swHandoffWram);
  if (wramPath && *wramPath) {
    if (FILE* f = fopen(wramPath, "wb")) {
      fwrite(w->bytes, 1, sizeof w->bytes, f);
      fclose(f);
    }
  }
  const char* vramPath = QvEnvValue(&g_swHandoffVram);
  if (!vramPath || !*vramPath) return;
  FILE* f = fopen(vramPath, "wb");
  if (!f) return;
  const QvVramImage* v = QvVramImageGet();
  // Each word is split low byte first, so the file is the same on hosts of either byte order.
  static uint8_t bytes[2 * kQvVramWords];
  for (uint32_t k = 0; k < kQvVramWords; k++) {
    bytes[2 * k] = uint8_t(v->words[k]);
    bytes[2 * k + 1] = uint8_t(v->words[k] >> 8);
  }
  fwrite(bytes, 1, sizeof bytes, f);
  uint8_t palette[512];
  // The palette comes from the work-RAM copy at $2200 and is appended after the VRAM, as the last
  // 512 bytes of the file.
  for (uint32_t k = 0; k < 512; k++) palette[k] = QvWramRead8(w, 0x7E2200 + k);
  fwrite(palette, 1, sizeof palette, f);
  fclose(f);
  printf("stage-handoff: vram+cgram of loc %03X -> %s\n", unsigned(QvWramRead16(w, 0x7E0100)), vramPath);
}

// C3:0000 with $0384 = 2: the title screen ($7E:5978).
static void TitleOpen(QvRun* run, QvWram* w, int32_t e) {
  QvRunSequence* seq = QvRunSequenceGet();
  void* host = run->audioHost;
  if (g_hooks.titleInit) g_hooks.titleInit(g_hooks.user);
  else QvTitleInit(QvTitleSceneGet());
  // Entry 2 plus 1, the same numbering the other stages use.
  seq->frames = 3;
  seq->entry = e;
  g_d.openedThisFrame = 1;
  // Makes TitleFrame take the scene it meets next as the first one of this opening.
  g_d.titleSceneSeen = 0;
  WramReset(w, e);
  if (host) {
    // The audio NMI is off and, with frame timing, the call mode is 2 while the old song stops and
    // the new one starts. Both are set back below, before the last timed wait.
    AudioNmiOff(host, 1);
    if (QvRunFrameTiming()) AudioCallMode(host, 2);
  }
  if (g_hooks.titlePostsClear) {
    // The counters must be cleared before the song stop and start, since the black-frame figure
    // below is taken from them.
    g_hooks.titlePostsClear(g_hooks.user);
  } else {
    qvTitleSoundCycles = 0;
    qvTitlePostCount = 0;
  }
  // A song load the output service is still waiting on: the stop lands
  // inside the console's own wait.
  const int timed = host && (g_hooks.songWaitPending ? g_hooks.songWaitPending(g_hooks.user) : QvAudioHeldScene());
  if (timed) {
    // The song stop falls between two waits and a third follows the start: 5954650 + 5669358 +
    // 302722 = 11926730 cycles, the constant used for the black frames below. Changing one wait
    // means changing that sum.
    AudioRunMaster(host, 5954650);
    TitleSongStop(e);
    AudioRunMaster(host, 5669358);
  } else {
    TitleSongStop(e);
  }
  if (g_hooks.titleSongStart) g_hooks.titleSongStart(g_hooks.user);
  else QvTitleSongStart(QvTitleSceneGet());
  // The figure that stays when none of the cases at the end applies, such as a run without an
  // audio host.
  g_d.blackFrames = 43;
  if (host) {
    AudioNmiOff(host, 0);
    if (QvRunFrameTiming()) AudioCallMode(host, 0);
  }
  if (timed) AudioRunMaster(host, 302722);
  if (g_hooks.songWaitClear) g_hooks.songWaitClear(g_hooks.user);
  // Instant sound comes first and drops the black frames even when the timed waits have run.
  if (host && QvOptionsSoundInstant()) {
    g_d.blackFrames = 0;
  } else if (timed) {
    const int64_t posts = g_hooks.titlePostCycles ? g_hooks.titlePostCycles(g_hooks.user) : qvTitleSoundCycles;
    // The three waits plus the cycles of the posts, in whole frames with the refresh: with no
    // posts, 11926730 / 357368 gives 33.
    g_d.blackFrames = int32_t((posts + 11926730) / kFrameMaster);
  } else if (host && (QvEnvSet(&g_swLockstep) || QvRunPaced() || QvRunFrameTiming())) {
    g_d.blackFrames = g_hooks.titleWaitFrames ? g_hooks.titleWaitFrames(g_hooks.user) : qvTitleWaitFrames;
  }
}

// The opening formats must match the arguments in StageOpened: the race's takes four cycle
// figures, the others three. The kind is not the stage's id (entry 5 has kind 6), and Entry7End
// tests for kind 4.
struct StageRow {
  int32_t kind;  // 0: the race flag
  const char* opening;
  const char* declined;
};

// By QvSeqStageId.
static const StageRow kStages[kQvSeqStageCount] = {
    {0, "sequence: entry %d (the race) opening at f%d -- %ld + %ld + %ld + the song's %ld cycles = %d black frame(s)\n",
     "sequence: entry %d -- the native race declined (QvRaceStageOpen)\n"},
    {1, "sequence: entry %d (the ending) opening at f%d -- %ld + %ld + %ld cycles = %d black frame(s)\n",
     "sequence: entry %d -- the native ending declined (QvEndingStageOpen)\n"},
    {2, "sequence: entry %d (the story's panorama) opening at f%d -- %ld + %ld + %ld cycles = %d black frame(s)\n",
     "sequence: entry %d -- the native entry 3 declined (QvEntry3StageOpen)\n"},
    {3, "sequence: entry %d (Qorun falls) opening at f%d -- %ld + %ld + %ld cycles = %d black frame(s)\n",
     "sequence: entry %d -- the native entry 4 declined (QvEntry4StageOpen)\n"},
    {6, "sequence: entry %d (the vortex after Sorvo) opening at f%d -- %ld + %ld + %ld cycles = %d black frame(s)\n",
     "sequence: entry %d -- the native entry 5 declined (QvEntry5StageOpen)\n"},
    {4, "sequence: entry %d (the Day of Qorun) opening at f%d -- %ld + %ld + %ld cycles = %d black frame(s)\n",
     "sequence: entry %d -- the native entry 7 declined (QvEntry7StageOpen)\n"},
    {5, "sequence: entry %d (the Vanta into Qorun) opening at f%d -- %ld + %ld + %ld cycles = %d black frame(s)\n",
     "sequence: entry %d -- the native entry 6 declined (QvEntry6StageOpen)\n"},
};

// The opening's black frames and its line.
static void StageOpened(QvRun* run, int32_t id, int32_t e, int32_t listed) {
  const int32_t entry = e & 0x1F;
  int known = 0;
  const int64_t packet = PacketCost(&known);
  const int64_t cost = Cost(id, e);
  // If the packet's pointer lies beyond the ROM or the packet cannot be costed, the black-frame
  // count keeps its earlier value.
  const int counted = known && packet != 0;
  const int32_t frame = int32_t(run->frame);
  if (id == kQvSeqRace) {
    const int64_t song = g_hooks.raceSongCycles ? g_hooks.raceSongCycles(g_hooks.user) : qvSeqOpenCycles;
    // The division drops the remainder: with a song of 0, a packet of 1000000 and a cost of
    // 9521394, the sum with the DMA is 10570546, which gives 30 frames.
    if (counted) g_d.blackFrames = int32_t((song + cost + packet + kOpeningDma) / kFrameNoRefresh);
    if (known)
      printf(kStages[id].opening, int(entry), frame, long(packet), long(kOpeningDma), long(cost), long(song),
             int(g_d.blackFrames));
    return;
  }
  if (id == kQvSeqEntry5) {
    // Entry 5 has fixed counts instead of a computed one, each a frame shorter when the stage list
    // is not empty.
    if (counted) g_d.blackFrames = listed ? 4 : 5;
    if (known) {
      g_d.entryTimer = listed ? 2 : 3;
      // Keeps the request byte for QvRunStageEntryTimer, which writes it to $0384 when the timer
      // runs out.
      g_d.entryTimerByte = e;
    }
  } else if (counted) {
    g_d.blackFrames = QvSeqStageFrames(packet, cost);
  }
  if (known) printf(kStages[id].opening, int(entry), frame, long(packet), long(kOpeningDma), long(cost), int(g_d.blackFrames));
}

// Step 6.7: the native stages, each while none has opened.
static void NativeStages(QvRun* run, QvWram* w, int32_t e) {
  QvRunSequence* seq = QvRunSequenceGet();
  // The loop ends with the first stage that opens. One that declines leaves the frames word at 0,
  // so the later stages are still asked.
  for (int32_t id = 0; id < kQvSeqStageCount && Stage() == 0; id++) {
    if (!Handles(id, e)) continue;
    // The ending gets the picture state only if its hook claims the entry; the other stages get it
    // in any case.
    const int picture = id != kQvSeqEnding || (g_hooks.endingPicHandles && g_hooks.endingPicHandles(g_hooks.user, e));
    void* host = HostInit(w, picture);
    // A stage without an opener declines: its picture is not opened over
    // the field's marks.
    const int opens = g_hooks.open[id] != nullptr;
    if (picture) {
      if (g_hooks.picOpen) g_hooks.picOpen(g_hooks.user);
      else if (opens) QvSeqPicOpen();
    }
    int32_t listed = 0;
    // Entry 5 is opened over the field's own picture, so the presets, the current frame and the
    // stage list are taken from the field before its opener runs.
    if (id == kQvSeqEntry5) {
      if (g_hooks.picPresets) g_hooks.picPresets(g_hooks.user, w);
      else if (opens) QvSeqPicPresets(w);
      if (g_hooks.picFromFrame) {
        if (run->frameRgb) g_hooks.picFromFrame(g_hooks.user, run->frameRgb);
      } else if (opens) {
        QvSeqFieldFrameKeep(run->frameRgb);
      }
      uint8_t list[kQvStageListMax];
      listed = QvStageListBuild(run->field, list);
    }
    g_d.stageStep = 0;
    // Posts left from earlier are dropped, so the queue holds only what comes after this point.
    QvSeqPostQueueGet()->count = 0;
    SoundSettle(run->audioHost, e);
    // Entry 5 must leave $0384 as it was until its timer ends, so the byte is put back after the
    // opener.
    const uint8_t kept0384 = QvWramRead8(w, 0x7E0384);
    // The race's opening is priced by the sound posts it makes.
    if (id == kQvSeqRace) {
      qvSeqOpenCostOn = 1;
      qvSeqOpenCycles = 0;
    }
    const int declined = Open(id, w, e, host) != 0;
    // Switched off whether the stage opened or declined, so later posts are not priced as part of
    // an opening.
    qvSeqOpenCostOn = 0;
    if (declined) {
      printf(kStages[id].declined, int(e & 0x1F));
      continue;
    }
    if (id == kQvSeqEntry5) QvWramWrite8(w, 0x7E0384, kept0384);
    // The race is marked by its own flag, and the kind word is left alone.
    if (id == kQvSeqRace) seq->race = 1;
    else seq->kind = kStages[id].kind;
    // One is added so that entry 0 is not mistaken for no stage.
    seq->frames = (e & 0x1F) + 1;
    seq->entry = e;
    g_d.stageStep = 0;
    StageOpened(run, id, e, listed);
  }
}

// Step 6.8: the title scene machine plays what no native stage took.
static void TitleMachine(QvRun* run, QvWram* w, int32_t e) {
  QvRunSequence* seq = QvRunSequenceGet();
  const int32_t entry = e & 0x1F;
  // The -1 set here differs from 0, so the dispatch does not try to open the entry again each
  // frame. The hold lasts until the request goes away.
  if (!TitleStart(entry)) {
    // Held with the request pending; nothing is drawn.
    seq->frames = -1;
    seq->entry = -1;
    return;
  }
  seq->frames = entry + 1;
  seq->entry = e;
  WramReset(w, e);
  TitleSongStop(e);
  int known = 0;
  const int64_t packet = PacketCost(&known);
  // Without a usable packet cost the stage still plays; only the black-frame count and its line
  // are left out.
  if (!known || packet < 1) return;
  const int64_t setup = TitleCost(entry);
  // Bit 7 of the request takes 256 cycles off the DMA: 49152 becomes 48896.
  const int64_t dma = (e & 0x80) ? kOpeningDma - 256 : kOpeningDma;
  g_d.blackFrames = int32_t((setup + dma + packet) / kFrameNoRefresh);
  printf("sequence: entry %d opening at f%d -- %ld cycles of C3/0557 + %ld DMA + %ld setup = %d black frame(s)\n",
         int(entry), int(run->frame), long(packet), long(dma), long(setup), int(g_d.blackFrames));
}

// Step 6.11: the title reads its pad and ends the field with START.
static void TitleFrame(QvWram* w, const QvFrameLoop* loop) {
  QvRunSequence* seq = QvRunSequenceGet();
  const int32_t scene = TitleWord(g_hooks.titleScene, TitleSceneByte);
  // The first scene after an opening is remembered, because the frame count below is passed on
  // only while that scene lasts.
  if (!g_d.titleSceneSeen) {
    g_d.titleSceneSeen = 1;
    g_d.titleFirstScene = scene;
  }
  // Real input and scripted input are merged: either Start edge gives $1000, and the host's A edge
  // or the walk's B edge gives $80.
  uint16_t pad = (loop->edges.start || loop->walkStart) ? 0x1000 : 0;
  if (loop->edges.a || loop->walkB) pad |= 0x80;
  g_d.titlePad = pad;
  if (g_hooks.titleSetPad) g_hooks.titleSetPad(g_hooks.user, pad);
  else QvTitleSetPad(QvTitleSceneGet(), pad);
  // The check of $7F0060 makes the write and the message happen once, even if the start flag stays
  // up.
  if (TitleWord(g_hooks.titleStartFlag, TitleStartAsked) && QvWramRead8(w, 0x7F0060) == 0) {
    QvWramWrite8(w, 0x7F0060, 1);
    printf("sequence: START -> $7F0060=1, reboot into loc %03X\n", unsigned(QvWramRead16(w, 0x7E0100)));
  }
  // After the first scene the sequence record keeps the last count it was given.
  if (scene == g_d.titleFirstScene) seq->titleFrames = TitleWord(g_hooks.titleFrameCount, TitleFrameCount);
}

// Step 6.12: entry 7's stage ends through the game's reset (7E:63FA).
static void Entry7End(QvRun* run, QvWram* w, QvFrameLoop* loop) {
  QvRunSequence* seq = QvRunSequenceGet();
  // Kind 4 is entry 7. A step of 0, the value set at its opening, means that the stage is still
  // playing.
  if (seq->kind != 4 || g_d.stageStep == 0) return;
  void* host = HostInit(w, 0);
  if (g_hooks.entry7Close) g_hooks.entry7Close(g_hooks.user, w, host);
  // The request has to go before the frames word returns to 0; otherwise the next frame would open
  // the stage again.
  QvFieldSceneRequestClear(run->field);
  QvRunResetRaise(loop, kQvResetStageEnd);
  printf("sequence: the Day of Qorun ended -> reset\n");
  seq->frames = 0;
  seq->kind = 0;
  g_d.stageStep = 0;
}

// Step 6: JML $C3:0000 plays the request's entry.
static void Dispatch(QvRun* run, QvWram* w, QvFrameLoop* loop) {
  const int32_t e = QvFieldSceneRequest(run->field);
  g_d.entry = e;
  QvRunSequence* seq = QvRunSequenceGet();
  // A hold without a scene ends with its request.
  if (e < 0 && seq->frames < 0) seq->frames = 0;
  if (e < 0 || g_d.rebootHold) return;
  // Only an opening waits for the fade. A stage that is already open goes on whatever the ready
  // word says.
  if (Stage() == 0 && !g_d.ready) return;
  // A fade-in still running from the field is cancelled here, together with its transition.
  if (loop->fadeInFromGame) {
    loop->fadeInFromGame = 0;
    run->transition = 0;
  }
  // The stages read their request from $0384. Entry 5 is left out because its byte is written
  // later, by the entry timer.
  if (!Handles(kQvSeqEntry5, e)) QvWramWrite8(w, 0x7E0384, uint8_t(e));
  const int32_t entry = e & 0x1F;
  // The whole byte is compared: $42 is also entry 2 but takes the other path.
  if (e == 2) {
    if (Stage() == 0) TitleOpen(run, w, e);
  } else if (Stage() == 0) {
    HandoffDumps(w);
    NativeStages(run, w, e);
    if (Stage() == 0) TitleMachine(run, w, e);
    if (Stage() > 0) {
      g_d.openedThisFrame = 1;
      QvRunSequenceGet()->startFrame = run->frame;
      const char* wramPath = QvEnvValue(&g_swHandoffWram);
      if (wramPath && *wramPath)
        printf("stage-handoff: frame %d $0384=%02X -> %s\n", int(run->frame), unsigned(QvWramRead8(w, 0x7E0384)),
               wramPath);
    }
  }
  const int32_t location = run->trans.currentLocation;
  // One line for each change of location, not one a frame.
  if (location != g_d.lastReported) {
    g_d.lastReported = location;
    char tail[96];
    if (e == 2)
      snprintf(tail, sizeof tail, "%s", " = the TITLE screen ($7E:5978), and the overlay's machine plays it.");
    else if (Stage() <= 0)
      snprintf(tail, sizeof tail, "%s", " -- overlay not ported: holding.");
    else
      snprintf(tail, sizeof tail, " = sequence-table entry %d, and the overlay's machine plays it.", int(entry));
    printf("sequence: op-0xFF %02X -> JML $C3:0000 ($0384=%d)%s (at f%d)\n", unsigned(e), int(e), tail,
           int(run->frame));
  }
  if (e == 2) TitleFrame(w, loop);
  else if (Stage() > 0) Entry7End(run, w, loop);
}

// Step 8: JML C0:0000 boots the location the work RAM names.
static void Reboot(QvRun* run, QvWram* w) {
  run->brightness = 0;
  // Only a choice from the load screen touches the new-game and save flags. Reboots from a
  // location change or a gate warp leave them as they are.
  if (g_d.rebootFromLoader) {
    // The latest choice on the load screen is the one the run continues from.
    if (g_d.rebootSlot >= 0) {
      run->newGame = 0;
      run->newGameHandled = 1;
      g_d.fromSave = 1;
      // The two flags exclude each other, because QvRunSeqSaveStartFlags would let an older save
      // win over a newer choice.
      g_d.loaderNewGame = 0;
    } else {
      run->newGame = 1;
      g_d.loaderNewGame = 1;
      g_d.fromSave = 0;
    }
  }
  QvRunRebootRequest(run, w, 1, 0);
}

// The timer step after the lead's step says whether the timer ran.
static void LoopWords(QvFrameLoop* loop) {
  loop->stage = Stage();
  loop->stageTimer = 0;
}

void QvRunSequences(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return;
  // These words describe a single frame and are cleared even when no field exists, so a reboot or
  // an opening is not seen twice.
  g_d.rebootHold = 0;
  g_d.rebootSlot = -1;
  g_d.rebootFromLoader = 0;
  g_d.openedThisFrame = 0;
  loop->warpEnded = 0;
  if (!run->field) {
    g_d.entry = -1;
    LoopWords(loop);
    return;
  }
  QvWram* w = FieldWram(run);
  LoadScreenReboot(run, w);
  LocationChangeReboot(run, w);
  NativeJump(run, loop);
  // The fade has to come before the warp and the dispatch, since both act on the ready word it
  // sets.
  OpFFFade(run, w);
  GateWarp(run, w, loop);
  Dispatch(run, w, loop);
  // The reboot waits until the other steps are done, and happens once however the hold was raised.
  if (g_d.rebootHold) Reboot(run, w);
  LoopWords(loop);
}

void QvRunStageEntryTimer(QvRun* run, QvFrameLoop* loop) {
  if (!run || !run->field) return;
  // The frame in which the timer runs out is still one of its frames: the
  // play-time clock ticks in it too.
  int ran = 0;
  // The timer stands still while no stage is open.
  if (g_d.entryTimer > 0 && Stage() > 0) {
    ran = 1;
    QvWram* w = FieldWram(run);
    // Set to 2, the timer runs in two frames and the second one writes both bytes.
    if (--g_d.entryTimer == 0) {
      QvWramWrite8(w, 0x7E010F, 0x80);
      QvWramWrite8(w, 0x7E0384, uint8_t(g_d.entryTimerByte));
    }
  }
  // Replaces the 0 that QvRunSequences stored earlier in the frame; in the opposite order the
  // answer would be lost.
  if (loop) loop->stageTimer = ran;
}
