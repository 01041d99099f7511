/*
 * Converts master cycles into black frames for two pricing paths, turns a wait position back into
 * cycles, and applies a named bias to a finished frame count.
 */
#include "oracle/cost/cost_frames.h"

#include <cstdio>

#include "audio/cpu_timeline.h"

int64_t QvCostLoaderToCpu(int64_t loaderCycles) {
  return int64_t(double(loaderCycles) * double(kQvCostFrameCpu) / double(kQvCostFrameLoader));
}

int32_t QvCostModelFrames(int64_t cpu, int64_t loader, int64_t* total) {
  const int64_t f = cpu + QvCostLoaderToCpu(loader);
  if (total) *total = f;
  const int64_t q = f / kQvCostFrameStep, r = f % kQvCostFrameStep;
  // A total of 694,772 gives q = 2 and r = 1,000; that is below the slack, so it counts as 1
  // frame.
  return int32_t(r < kQvCostNmiSlack ? q - 1 : q);
}

int32_t QvCostPacketFrames(int64_t cpu, int64_t dma, int64_t loader) {
  const double x = double(cpu + dma) / double(kQvCostFrameCpu) + double(loader) / double(kQvCostFrameLoader);
  const int64_t whole = int64_t(x);
  return int32_t(x > double(whole) ? whole + 1 : whole);
}

int32_t QvCostLineCycles(int32_t position) {
  const int32_t line = position & 0x3FF, vblanks = position >> 10;
  for (int32_t k = 0; k < 400; k++) {
    const int32_t off = line - 12 + 262 * k;
    if (off < 0) continue;
    const int32_t crossed = off + 12 < 225 ? 0 : (off - 213) / 262 + 1;
    if (crossed == vblanks) return off * kQvCostLineMaster;
  }
  return 0;
}

int32_t QvCostBias(const char* tag, uint32_t frame, int32_t frames, int32_t minimum) {
  const int32_t bias = QvCostBiasLookup(tag);
  if (bias == 0) return frames;
  int32_t after = frames + bias;
  if (after < minimum) after = minimum;
  printf("costbias: %s f%d %d -> %d\n", tag, int(frame), int(frames), int(after));
  return after;
}
