// Puts one object back on the field at a battle's end: its map position in
// pixels, then its screen tile position, facing and sprite from the battle's
// 5-byte placement record (x tile, y tile, x fine, y fine, facing). Slots are
// the game's object offsets 2n.
#pragma once

#include <cstdint>

struct QvWram;

// $1800/$1801 + slot := x x 16 (low byte first), $1880/$1881 + slot := y x 16.
void QvBattleObjPixelPos(QvWram* w, int32_t slot, int32_t x, int32_t y);
// $0A00/$0A80 + slot := tile << 4 | fine, $0F01 + slot := the facing,
// $1601 + slot := 0; then the object is linked into its priority list, its
// frame drawn into the OAM shadow and its tiles uploaded (the ROM image's
// readers take a missing image as empty).
void QvBattleObjRestore(QvWram* w, int32_t slot, const uint8_t record[5]);
