// The battle code's reads and writes of the work-RAM image by bank-$7E offset,
// as the game's variables are written ($A013 is 0xA013). They go through the
// image's accessors, so the census write mask sees every battle write.
#pragma once

#include <cstdint>

#include "field/wram.h"

inline uint8_t QvBattleRd8(const QvWram* w, uint32_t off) { return QvWramRead8(w, kQvWramBase + off); }
inline uint16_t QvBattleRd16(const QvWram* w, uint32_t off) { return QvWramRead16(w, kQvWramBase + off); }
inline void QvBattleWr8(QvWram* w, uint32_t off, uint32_t v) { QvWramWrite8(w, kQvWramBase + off, v); }
inline void QvBattleWr16(QvWram* w, uint32_t off, uint32_t v) { QvWramWrite16(w, kQvWramBase + off, v); }
inline void QvBattleFill(QvWram* w, uint32_t off, uint32_t n, uint8_t v) {
  for (uint32_t i = 0; i < n; i++) QvWramWrite8(w, kQvWramBase + off + i, v);
}
inline void QvBattleCopy(QvWram* w, uint32_t dst, uint32_t src, uint32_t n) {
  for (uint32_t i = 0; i < n; i++) QvWramWrite8(w, kQvWramBase + dst + i, QvWramRead8(w, kQvWramBase + src + i));
}

// The game's 128-byte combatant record of combatant c (0-10).
inline constexpr uint32_t QvBattleCmbOffset(int32_t c) { return 0x5E2D + 128u * uint32_t(c); }
