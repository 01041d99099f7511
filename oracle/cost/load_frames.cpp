/*
 * Turns the gathered terms into a frame count. A location load takes the model path when its total
 * is there and the packet path otherwise, then gets the power-on adjustment; a world load with a
 * ROM is priced by its own branch at the end.
 */
#include "oracle/cost/load_frames.h"

#include "oracle/cost/cost_frames.h"

QvCostLoadFrames QvCostLoadFramesOf(const QvCostLoadTerms& t) {
  QvCostLoadFrames r{};
  const int location = t.kind == kQvCostLoadLocation;
  int64_t dma = 0;
  if (location && t.hasRom && t.modelTotal >= 0) {
    r.cpu = t.modelTotal + t.tileTerm;
    r.modelPath = 1;
  } else if (location && t.hasRom) {
    r.cpu = t.packetCpu;
    dma = t.packetDma;
  }
  if (location) r.cpu += t.fieldLoader;
  r.cpu += t.powerCpu;
  r.loader = t.powerLoader;
  if (location) {
    r.loader += t.soundPosts;
    if (t.soundWait >= 0) r.loader += QvCostLineCycles(t.soundWait);
  }
  if (r.modelPath) {
    r.frames = QvCostModelFrames(r.cpu, r.loader, &r.total);
    r.unadjusted = r.frames;
  } else {
    r.frames = QvCostPacketFrames(r.cpu, dma, r.loader);
  }
  // The first load gains a frame; a later one with power-on CPU cycles loses one, but not below 0.
  if (t.firstLoad) r.frames++;
  else if (t.powerCpu != 0 && r.frames > 0) r.frames--;

  // This branch sets frames afresh, so the power-on adjustment above has no effect on it.
  if (t.kind == kQvCostLoadWorld && t.hasRom) {
    if (t.worldWalk >= 0) {
      r.worldCycles = t.worldWalk + t.worldSpecial + QvCostLoaderToCpu(t.soundPosts);
      r.remainder = r.worldCycles % kQvCostFrameStep;
      r.frames = int32_t(r.worldCycles / kQvCostFrameStep);
      r.nmiAtOnce = r.remainder < kQvCostNmiSlack;
      if (r.nmiAtOnce) r.frames--;
    } else {
      r.worldCycles = t.worldPackets + t.worldSpecial + kQvCostWorldRefusedExtra;
      // Rounds up: 346,889 cycles make 2 frames.
      r.frames = int32_t((r.worldCycles + kQvCostFrameCpu - 1) / kQvCostFrameCpu);
      if (t.nmiHold && r.frames > 0) r.frames--;
    }
    r.total = r.worldCycles;
  }
  return r;
}
