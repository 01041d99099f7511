// The census write mask: which bytes of $7E:0000-$7F:03FF the engine's byte
// writer stored to while the lockstep and census harnesses watch.
#pragma once

#include <cstdint>

inline constexpr int kQvCensusEntries = 66560;

struct QvCensusWriteMask {
  uint8_t mask[kQvCensusEntries];  // $FF for every byte stored while on
  int on;
  uint32_t outside;                // writes beyond $7E:0000-$7F:FFFF while on
};

extern QvCensusWriteMask qvCensusWriteMask;

// address - $7E:0000 for $7E:0000-$7F:03FF, else -1.
constexpr int QvCensusIndex(uint32_t addr) {
  return addr >= 0x7E0000 && addr < 0x7E0000 + kQvCensusEntries ? int(addr - 0x7E0000) : -1;
}
