// The engine work-RAM image: the console's 128 KB of work RAM, flat, at the
// game's own addresses (offset = console address - $7E:0000).
#pragma once

#include <cstdint>

#include "oracle/census_mask.h"

inline constexpr uint32_t kQvWramSize = 0x20000;
inline constexpr uint32_t kQvWramBase = 0x7E0000;
inline constexpr uint32_t kQvWramEnd = 0x800000;  // one past $7F:FFFF

struct QvWram {
  uint8_t bytes[kQvWramSize];
};
static_assert(sizeof(QvWram) == 131072);

// The process-wide image, made with QvWramCreate on first use.
QvWram* QvWramGet();
// A new image with the power-on values (page-aligned when QV_WATCH is set).
QvWram* QvWramCreate();
void QvWramFree(QvWram* w);
inline uint8_t* QvWramBytes(QvWram* w) { return w->bytes; }

// Addresses are 24-bit console addresses ($7E:1E00 is 0x7E1E00). Reads outside
// $7E:0000-$7F:FFFF answer 0 and writes there are dropped. The accessors are
// inline: the game code calls them for nearly every byte it touches, and a call
// apiece was a third of a busy field tick.
inline uint8_t QvWramRead8(const QvWram* w, uint32_t addr) {
  const uint32_t off = addr - kQvWramBase;
  return off < kQvWramSize ? w->bytes[off] : 0;
}

inline uint16_t QvWramRead16(const QvWram* w, uint32_t addr) {
  return uint16_t(QvWramRead8(w, addr + 1) << 8 | QvWramRead8(w, addr));
}

// Notes a write in the census mask while the census harness watches.
void QvWramCensusNote(uint32_t addr);

inline void QvWramWrite8(QvWram* w, uint32_t addr, uint32_t value) {
  const uint32_t off = addr - kQvWramBase;
  if (off < kQvWramSize) w->bytes[off] = uint8_t(value);
  if (qvCensusWriteMask.on) QvWramCensusNote(addr);
}

// For writers that store a run of bytes through QvWramBytes: notes the n
// bytes from addr as QvWramWrite8 would have.
inline void QvWramWritten(uint32_t addr, int n) {
  if (qvCensusWriteMask.on)
    for (int i = 0; i < n; i++) QvWramCensusNote(addr + uint32_t(i));
}

inline void QvWramWrite16(QvWram* w, uint32_t addr, uint32_t value) {
  QvWramWrite8(w, addr, value & 0xFF);
  QvWramWrite8(w, addr + 1, (value >> 8) & 0xFF);
}

// C0/0000 power-on start values.
void QvWramInit(QvWram* w);
// C0/0BA2: the reset of every location load.
void QvWramLocationInit(QvWram* w);
// C0/0C70: the location-load variable pass.
void QvWramLocationVars(QvWram* w);
void QvWramLocationInitTraced(QvWram* w);
// Power-on values, the location reset, then the 512 event-flag bytes if given.
void QvWramFieldReset(QvWram* w, const uint8_t* flags);
