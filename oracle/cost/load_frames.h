// The black frames of a pending load from the terms the run driver gathers:
// the location model's total or the packets' cost, the field loader's and the
// sound side's cycles, the power-on terms, and for a world load the world
// walk. A plain record in, a plain record out; the run driver applies it.
#pragma once

#include <cstdint>

enum QvCostLoadKind : int32_t { kQvCostLoadNone = 0, kQvCostLoadLocation = 1, kQvCostLoadWorld = 2 };

struct QvCostLoadTerms {
  int32_t kind;            // QvCostLoadKind
  int32_t hasRom;
  int64_t modelTotal;      // the location model's total, -1 when it failed or did not run
  int64_t tileTerm;        // the entry tile's base cost
  int64_t packetCpu;       // the packets' cost (when the model failed) and its DMA
  int64_t packetDma;
  int64_t fieldLoader;     // the field loader's cycles (init ops, sprite decompressions)
  int64_t powerCpu;        // the power-on's extra CPU cycles (P)
  int64_t powerLoader;     // the power-on's loader-clock cycles
  int64_t soundPosts;      // the overworld's sound-start posts, loader clock
  int32_t soundWait;       // the location's music wait position, -1 none
  int32_t firstLoad;       // the power-on's first load
  // A world load with a ROM: the walk's cycles (-1 refused), the special
  // graphics, the packets alone and the NMI-hold timing.
  int64_t worldWalk;
  int64_t worldSpecial;
  int64_t worldPackets;
  int32_t nmiHold;
};

struct QvCostLoadFrames {
  int32_t frames;       // before the sync and the bias
  int32_t modelPath;    // 1 model, 0 packets
  int64_t cpu;          // A: the CPU cycles counted
  int64_t loader;       // B: the loader-clock cycles counted
  int64_t total;        // F of the model path (or the world's cycles)
  int32_t unadjusted;   // the model path's frames before the power-on adjustment
  int32_t nmiAtOnce;    // a world load's NMI is taken in the frame the walk ends in
  int64_t worldCycles;  // a world load's priced cycles
  int64_t remainder;    // their remainder in the frame
};

// The world walk's extra cycles on a refused walk.
inline constexpr int64_t kQvCostWorldRefusedExtra = 3087224;

QvCostLoadFrames QvCostLoadFramesOf(const QvCostLoadTerms& t);
