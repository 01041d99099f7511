/*
 * Prices the pending load and turns the price into black frames. QvRunLoadFrames gathers the cost
 * terms left in the run record, the field loader, the audio side and the world camera into one
 * QvCostLoadTerms, has the cost model count the frames, then clears the request and moves the
 * transition on. It has to run after the load itself, since it reads what the load left behind.
 * With QV_LOADCOST set, the same terms are also printed.
 */
#include "run/load_frames.h"

#include <cstdio>
#include <cstdlib>

#include "data/load_cost.h"
#include "data/rom_image.h"
#include "data/world_load_cost.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "host/options.h"
#include "oracle/cost/cost_frames.h"
#include "oracle/cost/cost_sig.h"
#include "oracle/cost/load_frames.h"
#include "oracle/load_cycles.h"
#include "oracle/timing_rules.h"
#include "run/frame_loop.h"
#include "run/run_record.h"
#include "run/sound_startup.h"
#include "run/transition_hooks.h"
#include "world/world.h"

// The trace switch is looked up at each load: a check run sets it between
// loads of one process.
static int Traced() {
  // Any non-empty value switches the trace on, "0" included.
  const char* v = getenv("QV_LOADCOST");
  return v && *v;
}

void QvRunLoadFrames(QvRun* run, QvFrameLoop* loop) {
  if (!run) return;
  QvRunTransition& t = run->trans;
  const QvRunPendingLoad& p = run->pending;
  // Kind 2 is a world load and kinds 1 and 3 are location loads; any other kind is priced as no
  // load at all.
  const int world = p.kind == 2;
  const int location = p.kind == 1 || p.kind == 3;
  int32_t romLen = 0;
  const uint8_t* rom = QvRomImageGet(&romLen);
  // The ROM-free runtime's zero-filled image has no load to price.
  const QvRomImage* record = QvRomImageRecord();
  if (record && record->blank) rom = nullptr;
  QvRunAudio* audio = QvRunAudioGet();

  QvCostLoadTerms in{};
  in.kind = world ? kQvCostLoadWorld : location ? kQvCostLoadLocation : kQvCostLoadNone;
  in.hasRom = rom != nullptr;
  // A negative result means the location model gave no price. It is passed on as -1, and the
  // packet cost below is then worked out in its place.
  in.modelTotal = t.locCostResult >= 0 ? t.locCostResult : -1;
  in.tileTerm = t.opBase;
  if (location && rom && in.modelTotal < 0)
    in.packetCpu = QvPacketLocCost(rom, romLen, uint32_t(p.location), &in.packetDma, nullptr);
  if (location) {
    in.fieldLoader = QvLoadCyclesTake();
    t.inLoadCharge = int32_t(in.fieldLoader);
  }
  // The power-on's terms belong to the first load alone.
  in.powerCpu = audio->resetBaseCost;
  in.powerLoader = audio->resetUploadEnd;
  audio->resetBaseCost = 0;
  audio->resetUploadEnd = 0;
  // -1 stands for no sound wait: a world load, or a location load without a field.
  in.soundWait = location && run->field ? QvFieldLoadSoundCost() : -1;
  // -1 when no world is loaded. The pricing calls below then use world 0, while the signature and
  // the traces still show the -1.
  const int32_t worldNumber = run->world.loaded ? p.world : -1;
  if (world && rom) {
    // The camera positions are divided by 8 to give the cells the walk starts from: a bg1x of 264
    // becomes cell 33.
    const QvWorldCamera& c = run->world.camera;
    const char* reason = nullptr;
    int packets = 0;
    in.worldWalk = QvPacketWorldLoadCost(rom, romLen, uint32_t(worldNumber < 0 ? 0 : worldNumber),
                                         uint16_t(c.bg1x / 8), uint16_t(c.bg2x / 8), uint16_t(c.bg1y / 8),
                                         uint16_t(c.bg2y / 8), &packets, &reason);
    in.worldSpecial = QvWorldSpecialGfx(&run->world);
    // The plain packet cost is a fallback, worked out only when the walk returned a negative count
    // and left its reason.
    if (in.worldWalk < 0) in.worldPackets = QvPacketWorldCost(rom, romLen, uint32_t(worldNumber < 0 ? 0 : worldNumber), nullptr);
    in.nmiHold = QvTimingNmiHold();
    if (Traced()) {
      if (in.worldWalk >= 0)
        printf("loadwalk: world %d -- %ld cycles, %d packet(s), cells %02X/%02X %02X/%02X\n", int(worldNumber),
               long(in.worldWalk), packets, unsigned(c.bg1x / 8) & 0xFF, unsigned(c.bg2x / 8) & 0xFF,
               unsigned(c.bg1y / 8) & 0xFF, unsigned(c.bg2y / 8) & 0xFF);
      else
        printf("loadwalk: world %d -- NOT WALKED: %s\n", int(worldNumber), reason ? reason : "?");
      if (in.worldSpecial) printf("loadwalk: world %d -- C2/2D91 %ld cycles\n", int(worldNumber), long(in.worldSpecial));
    }
  }
  const QvCostLoadFrames r = QvCostLoadFramesOf(in);
  if (world && rom && in.worldWalk >= 0 && Traced())
    printf("loadwalk: world NMI at C2/23CC %s (%ld into its frame)\n",
           r.nmiAtOnce ? "taken at once" : "at the next vblank", long(r.remainder));

  // A budget that ends in the first frame's vblank counts no frame at all.
  int32_t frames = r.frames > 0 ? r.frames : 0;
  // Only a load priced through the model path leaves a budget; any other one zeroes both fields so
  // that no earlier load's budget lingers.
  if (r.modelPath) {
    t.loadBudget = int32_t(r.total);
    t.budgetFrames = r.unadjusted;
  } else {
    t.loadBudget = 0;
    t.budgetFrames = 0;
  }
  t.fadeInStartFrame = int32_t(run->frame);
  t.skipRamp = QvWramRead8(QvWramGet(), 0x7E011E) != 0;
  // p refers to this same record, so world and location had to be taken from kind at the top. Only
  // kind is cleared: p.location is still read below.
  run->pending.kind = 0;
  run->loadRequest = 0;
  // Sync-free runs drop the black frames but keep the budget stored above. The bias comes after
  // this, so its return value is the one that counts.
  if (QvOptionsSyncFree()) frames = 0;
  frames = QvCostBias("load", run->frame, frames, 0);
  t.blackFrames = frames;
  // With at least one black frame the transition enters state 3; with none that state is skipped
  // and the unblanking is done at once.
  if (frames >= 1)
    run->transition = 3;
  else
    QvRunLoadUnblanked(run, loop, world);
  // Called before the trace test, so the signature does not depend on QV_LOADCOST.
  QvCostSigPrint(world ? "world" : "load", run->frame, uint32_t(world ? worldNumber : p.location));
  if (!Traced()) return;
  if (location) {
    int32_t ops = 0;
    const int64_t opCycles = QvFieldInitOpCost(&ops);
    const char* note = QvFieldInitCostNote();
    const QvCostParts& c = t.locParts;
    printf("loadwalk: scene %d -- packets %ld anim %ld objects %ld party %ld pass %ld 9dc3 %ld vm %ld (ops %ld x%d)%s%s%s%s\n",
           int(p.location), long(c.mapBuild), long(c.romRecords), long(c.slots), long(c.party), long(c.pass),
           long(in.tileTerm), long(in.fieldLoader), long(opCycles), int(ops), r.modelPath ? "" : " -- NOT WALKED: ",
           r.modelPath ? "" : (c.reason ? c.reason : "?"), note && *note ? " -- op: " : "", note && *note ? note : "");
  }
  const int32_t number = world ? worldNumber : p.location;
  // The loader clock gets its own term in the line only when it contributed something.
  if (r.loader != 0)
    printf("loadcost: %s %d -- %ld cycles + %ld DMA + %ld on the loader clock = %d black frame(s) at f%d\n",
           world ? "world" : "scene", int(number), long(world ? r.worldCycles : r.cpu), long(in.packetDma),
           long(r.loader), int(frames), int(run->frame));
  else
    printf("loadcost: %s %d -- %ld cycles + %ld DMA = %d black frame(s) at f%d\n", world ? "world" : "scene",
           int(number), long(world ? r.worldCycles : r.cpu), long(in.packetDma), int(frames), int(run->frame));
}
