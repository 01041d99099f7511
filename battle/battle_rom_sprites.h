// The battle's fixed sprite tables in the ROM: the slots' video sheet bases
// and sheet pairs, the shadow's palette and tiles, the effect sprite tiles,
// the fixed OBJ tiles (brackets and hands), the status icons and the status
// looks.
#pragma once

#include <cstdint>

struct QvWram;

// 0/1: the slot's (0-10) sheet base (0x0EF17C + 2 slot) and the group's
// (0x0EF156 + 2 (group AND 7)); needs an image of at least 0xEF1A0 bytes.
int QvBattleRomVramBases(int32_t slot, int32_t group, uint16_t* out, uint16_t* out2);
// 0/1: the sheet group's (0-7) pair (0x0CF967 + 2 g, 0x0CF977 + 2 g); needs
// an image of at least 0xCF987 bytes.
int QvBattleRomSheetPair(int32_t group, uint16_t* out, uint16_t* out2);
// 0/1: colours 13-15 from 0x3F9E0A, the others zero; needs an image of at
// least 0x3F9E10 bytes.
int QvBattleRomShadowPalette(uint16_t out[16]);
// The 16 x 16 shadow's tile 0-3 (2 and 3 blank), or null.
const uint8_t* QvBattleRomShadowTile(int32_t tile);
// The effect sprite tile for indexes above 415, else null.
const uint8_t* QvBattleRomFxTile(int32_t index);
// The fixed OBJ tile of that number (0-3, 6-7, 16-19, 22-23), null for others.
const uint8_t* QvBattleRomObjTile(int32_t tile);
// 0/1: the slot's (0-10) status icon part while $A48E + slot is set and its
// state $A4DB + slot is 0-3: position, tile (OR $100) and palette bits.
int QvBattleRomStatusIcon(const QvWram* w, int32_t slot, int32_t* x, int32_t* y, int32_t* tile, int32_t* palette);
// The combatant's (0-10) status look: the first look record whose mask meets
// its status byte gives the class ($FF: 3) and tint (-1 for bit 7); with none
// class 3 and tint -1, and for a combatant with record byte +$02 bit 0 and
// $A09B + slot 0 the flag and class 18. Class 3, tint -1, flag 0 when
// nothing can be read.
void QvBattleRomStatusLook(const QvWram* w, int32_t slot, int32_t* cls, int32_t* tint, int32_t* flag);
// The same without the flag's case.
void QvBattleRomStatusLookPc(const QvWram* w, int32_t slot, int32_t* cls, int32_t* tint);
