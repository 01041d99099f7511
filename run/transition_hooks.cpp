/*
 * Sends the transition machine's calls to the load cost model, the overworld, the menu window
 * style and the audio host through one table of replaceable slots. Each wrapper looks for its slot
 * in g_hooks: a filled slot gets the table's user pointer and does the whole job, an empty one
 * falls to the built module, or to a noted 0 for the opcode base cost. The table is state shared
 * by the whole program, so it has to be set before the machine runs a load that should see it.
 */
#include "run/transition_hooks.h"

#include <cstring>

#include "audio/audio_host.h"
#include "audio/audio_output.h"
#include "audio/cpu_timeline.h"
#include "audio/sound_mailbox.h"
#include "menu/window_style.h"
#include "data/rom_image.h"
#include "field/wram.h"
#include "oracle/cost/cost_frames.h"
#include "oracle/cost/location_load_cost.h"
#include "run/frame_loop.h"
#include "run/load_frames.h"
#include "run/not_ported.h"
#include "run/run_record.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/world_stream.h"
#include "run/world_frame.h"

namespace {

// kSaidCount sizes g_said, so new entries go above it.
enum Said {
  kSaidOpBase,
  kSaidCount
};

QvRunTransitionHooks g_hooks{};
// One byte per Said entry, passed by address to QvRunNotPorted; zeroing it lets the message be
// given again.
uint8_t g_said[kSaidCount];

void NotPorted(Said which, const char* what) { QvRunNotPorted(&g_said[which], what); }

}  // namespace

// The table is copied, so the caller's struct may go away afterwards, but whatever its user
// pointer names must live as long as the slots are in use.
void QvRunTransitionHooksSet(const QvRunTransitionHooks* hooks) {
  g_hooks = hooks ? *hooks : QvRunTransitionHooks{};
  memset(g_said, 0, sizeof g_said);
}

// Points at the live table, not at a copy: a later Set changes what the caller reads through it.
const QvRunTransitionHooks* QvRunTransitionHooksGet() { return &g_hooks; }

void QvRunTransitionHooksTestReset() { QvRunTransitionHooksSet(nullptr); }

void QvRunLoadUnblanked(QvRun* run, QvFrameLoop* loop, int world) {
  if (world) {
    run->transition = 0;
    run->brightness = 15;
    return;
  }
  run->transition = 2;
  if (loop) {
    loop->fadeInFromGame = 1;
    loop->fadeInStarted = 1;
  }
}

// Zeroes the budget words so that nothing is left to count down, then picks the next state by
// run->overworld.
void QvRunCostLoadFramesNone(QvRun* run, QvFrameLoop* loop) {
  if (!run) return;
  QvRunTransition& t = run->trans;
  t.blackFrames = 0;
  t.loadBudget = 0;
  t.budgetFrames = 0;
  t.skipRamp = 0;
  t.fadeInStartFrame = int32_t(run->frame);
  QvRunLoadUnblanked(run, loop, run->overworld);
  run->pending.kind = 0;
  run->loadRequest = 0;
}

void QvRunCostLoadFrames(QvRun* run, QvFrameLoop* loop) {
  // A filled slot owns the whole step: nothing here sets the next state or clears the load request
  // after it returns.
  if (g_hooks.costLoadFrames) {
    g_hooks.costLoadFrames(g_hooks.user, run, loop);
    return;
  }
  QvRunLoadFrames(run, loop);
}

int32_t QvRunCostLocLoad(const uint8_t* rom, int32_t len, QvWram* w, int32_t location, QvRunLocCostParts* parts,
                         QvCostParts* model) {
  // Cleared before the slot is tried, since the slot has no model argument and the caller would
  // otherwise read an older load's breakdown.
  if (model) *model = QvCostParts{};
  if (g_hooks.costLocLoad) return g_hooks.costLocLoad(g_hooks.user, rom, len, w, location, parts);
  QvCostParts p{};
  // The ROM-free runtime's zero-filled image has no load to price.
  const QvRomImage* record = QvRomImageRecord();
  // Both tests are needed: a caller that passes another ROM buffer still gets its load priced
  // while the blank image is in place.
  const int blank = record && record->blank && rom == QvRomImageGet(nullptr);
  // A null w, a negative location or the blank image gives -1 without the model being called.
  const int32_t total =
      w && location >= 0 && !blank ? QvCostLocLoad(rom, len, w->bytes, uint32_t(location), &p) : -1;
  if (parts && total >= 0) {
    // The deferred sound posts of the init run land before the party and pass
    // terms; a load the model could not walk keeps no fixed parts.
    parts->fixedA = p.party;
    parts->fixedB = p.pass;
    // The three parts add up to the total again: a total of 1000 with party 200 and pass 100
    // leaves a rest of 700.
    parts->rest = p.total - p.party - p.pass;
  }
  if (model) *model = p;
  return total;
}

int32_t QvRunCostOpBase(int32_t opcode, int32_t flag, int32_t argument) {
  if (g_hooks.costOpBase) return g_hooks.costOpBase(g_hooks.user, opcode, flag, argument);
  NotPorted(kSaidOpBase, "the opcode base cost of the place probe (taken as 0)");
  return 0;
}

int32_t QvRunCostLineCycles(int32_t position) {
  if (g_hooks.costLineCycles) return g_hooks.costLineCycles(g_hooks.user, position);
  return QvCostLineCycles(position);
}

int32_t QvRunWorldInit(QvRun* run, const QvAssetContainer* c, int32_t world) {
  if (g_hooks.worldInit) return g_hooks.worldInit(g_hooks.user, c, world);
  return run ? worldInit(c, &run->world, world) : 0;
}

void QvRunWorldEnter(QvRun* run, int32_t x, int32_t y) {
  // The slot is called whether or not the run's world is loaded; only the fallback needs a loaded
  // record.
  if (g_hooks.worldEnter) g_hooks.worldEnter(g_hooks.user, x, y);
  else if (run && run->world.loaded) QvWorldEnter(&run->world, x, y);
}

void QvRunWorldSetRom(const uint8_t* rom, int32_t len) {
  if (g_hooks.worldSetRom) g_hooks.worldSetRom(g_hooks.user, rom, len);
  else QvWorldSetRom(rom, len);
}

void QvRunWorldSetFarHook() {
  if (g_hooks.worldSetFarHook) g_hooks.worldSetFarHook(g_hooks.user);
  else QvWorldSetFarHook(QvWorldFarIris);
}

int32_t QvRunWorldSeedBoot() {
  if (g_hooks.worldSeedBoot) return g_hooks.worldSeedBoot(g_hooks.user);
  return QvWorldSeedBoot();
}

void QvRunWorldObjectsRestore(QvRun* run) {
  if (g_hooks.worldObjectsRestore) g_hooks.worldObjectsRestore(g_hooks.user);
  else if (run) QvWorldObjectsRestore(&run->world);
}

void QvRunWorldTilemapBuild(QvRun* run) {
  if (g_hooks.worldTilemapBuild) g_hooks.worldTilemapBuild(g_hooks.user);
  else if (run && run->world.loaded) QvWorldTilemapBuild(&run->world.stream, run->world.wram, &run->world.camera);
}

// The streaming state's tile counters: layer 1 and 2 x, then y, 16 bits each.
int32_t QvRunWorldRingBytes(QvRun* run, uint8_t out[8]) {
  if (g_hooks.worldRingBytes) return g_hooks.worldRingBytes(g_hooks.user, out);
  // On 0 the out bytes are left as they were, so the caller must test the result before using
  // them.
  if (!run || !run->world.loaded || !out) return 0;
  const QvWorldStream& s = run->world.stream;
  const uint16_t words[4] = {s.tileX[0], s.tileX[1], s.tileY[0], s.tileY[1]};
  for (int i = 0; i < 4; i++) {
    // Low byte first, as the game's memory holds words: a tileX[0] of 0x0123 gives out[0] = 0x23
    // and out[1] = 0x01.
    out[2 * i] = uint8_t(words[i]);
    out[2 * i + 1] = uint8_t(words[i] >> 8);
  }
  return 1;
}

void QvRunWorldEntered(QvRun* run, int32_t intro) {
  if (g_hooks.worldEntered) g_hooks.worldEntered(g_hooks.user, run, intro);
  else QvRunWorldFrameEntered(run, intro);
}

void QvRunMenuWindowStyleLoad(QvWram* w) {
  if (g_hooks.menuWindowStyleLoad) g_hooks.menuWindowStyleLoad(g_hooks.user, w);
  else QvMenuWindowStyleLoad(w);
}

// The slots carry the host as void*, so a test may pass its own object; with an empty slot the
// pointer must really be a QvAudioHost.
static QvAudioHost* Host(void* host) { return static_cast<QvAudioHost*>(host); }

uint32_t QvRunAudioApuCycles(void* host) {
  if (!host) return 0;
  if (g_hooks.audioApuCycles) return g_hooks.audioApuCycles(g_hooks.user, host);
  // Keeps the low 32 bits of the clock, the same scale QvRunAudioRunTo takes its target on.
  return uint32_t(QvAudioApuCycles(Host(host)));
}

void QvRunAudioRunMaster(void* host, int32_t cycles) {
  if (!host) return;
  if (g_hooks.audioRunMaster) g_hooks.audioRunMaster(g_hooks.user, host, cycles);
  else QvAudioRunMaster(Host(host), cycles);
}

void QvRunAudioRunTo(void* host, uint32_t apuCycle) {
  if (!host) return;
  if (g_hooks.audioRunTo) {
    g_hooks.audioRunTo(g_hooks.user, host, apuCycle);
    return;
  }
  // The load counts APU cycles in 32 bits, as the game's own sums wrap; the
  // side's clock is 64-bit, so the target is taken as the nearest ahead of it.
  const uint64_t now = QvAudioApuCycles(Host(host));
  // The signed difference survives a wrap: with the clock's low half at 0xFFFFFFF0 and a target of
  // 0x10 it is 32 cycles ahead. A target already passed comes out negative and runs nothing. This
  // holds while the two are less than 2^31 cycles apart.
  const int32_t ahead = int32_t(apuCycle - uint32_t(now));
  if (ahead > 0) QvAudioRunTo(Host(host), now + uint64_t(ahead));
}

void QvRunAudioSetCallMode(void* host, int32_t mode) {
  if (!host) return;
  if (g_hooks.audioSetCallMode) g_hooks.audioSetCallMode(g_hooks.user, host, mode);
  else QvAudioSetCallMode(&Host(host)->call, mode);
}

int32_t QvRunAudioLastCallCycles(void* host) {
  if (!host) return 0;
  if (g_hooks.audioLastCallCycles) return g_hooks.audioLastCallCycles(g_hooks.user, host);
  return int32_t(QvAudioLastCallCycles(&Host(host)->call));
}

int32_t QvRunAudioHeldKind() { return g_hooks.audioHeldKind ? g_hooks.audioHeldKind(g_hooks.user) : QvAudioHeldKind(); }

void QvRunAudioHeldKindClear() {
  if (g_hooks.audioHeldKindClear) g_hooks.audioHeldKindClear(g_hooks.user);
  else QvAudioHeldKindClear();
}

void QvRunAudioPostLineSet(int32_t line) {
  if (g_hooks.audioPostLineSet) g_hooks.audioPostLineSet(g_hooks.user, line);
  else QvSoundCatchUpLineSet(line);
}
