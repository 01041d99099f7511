// Bank $7E of the work-RAM image as the cut-scene routines address it: a
// 16-bit offset into the bank, as the game's direct-bank loads and stores.
#pragma once

#include <cstdint>

#include "field/wram.h"

inline constexpr uint32_t kQvSeqBank = 0x7E0000;

inline uint8_t QvSeqAt(const QvWram* w, uint16_t a) { return QvWramRead8(w, kQvSeqBank + a); }
inline void QvSeqPut(QvWram* w, uint16_t a, uint8_t v) { QvWramWrite8(w, kQvSeqBank + a, v); }
inline uint16_t QvSeqWord(const QvWram* w, uint16_t a) { return QvWramRead16(w, kQvSeqBank + a); }
inline void QvSeqPutWord(QvWram* w, uint16_t a, uint16_t v) { QvWramWrite16(w, kQvSeqBank + a, v); }
