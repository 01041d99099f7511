// The battle's readers of the game's graphics and name tables in the ROM, and
// the view of the program-wide image they share. Every reader reads by file
// offset (bank C0 at 0; a 24-bit console pointer less $C00000) through the
// guarded readers, and fails quietly (0, -1 or null) when no image is
// registered, an argument is out of range, or a byte it needs lies past the
// image's end; callers then draw nothing for that element.
#pragma once

#include <cstdint>

#include "battle/battle_rom_enemy.h"
#include "battle/battle_rom_party.h"
#include "battle/battle_rom_sprites.h"
#include "data/rom_view.h"

// The program-wide image as the readers see it.
struct QvBattleRomView {
  const uint8_t* bytes;
  int32_t len;
};

// 0 when no image is registered.
int QvBattleRomViewGet(QvBattleRomView* v);

// 1 when the count bytes from off lie inside the image.
inline int QvBattleRomHolds(const QvBattleRomView& v, int64_t off, int64_t count) {
  return off >= 0 && count >= 0 && off + count <= v.len;
}
// Inline, so that the ROM miss log names each reader's own site.
inline uint8_t QvBattleRomAt8(const QvBattleRomView& v, int32_t off) { return QvRomByte(v.bytes, v.len, off); }
inline uint16_t QvBattleRomAt16(const QvBattleRomView& v, int32_t off) {
  return uint16_t(QvBattleRomAt8(v, off) | QvBattleRomAt8(v, off + 1) << 8);
}
inline uint32_t QvBattleRomAt24(const QvBattleRomView& v, int32_t off) {
  return uint32_t(QvBattleRomAt16(v, off)) | uint32_t(QvBattleRomAt8(v, off + 2)) << 16;
}
// The file offset of a 24-bit console pointer, -1 below bank $C0.
inline int32_t QvBattleRomPtrOffset(uint32_t ptr) { return ptr >= 0xC00000 ? int32_t(ptr - 0xC00000) : -1; }

// The 16-bit and 24-bit little-endian values at a file offset (0 without an
// image; bytes past its end read 0).
int32_t QvBattleRomWord(int32_t off);
int32_t QvBattleRomLong(int32_t off);
