// The enemies' graphics and names in the ROM: the 10-byte graphics headers at
// 0x24F600, the pointer tables at 0x242000 (graphics), 0x242300 (frames),
// 0x242600 and 0x242800 (the two animation tables, offsets in bank $24), the
// palettes at 0x240000, the frame records with their cell layouts, and the
// names at 0x0C6500.
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr int32_t kQvBattleEnemyHeaders = 0x24F600;
inline constexpr int32_t kQvBattleEnemyHeaderBytes = 10;
inline constexpr int32_t kQvBattleGfxPtrs = 0x242000;
inline constexpr int32_t kQvBattleFramePtrs = 0x242300;
inline constexpr int32_t kQvBattleAnimTable1 = 0x242600;
inline constexpr int32_t kQvBattleAnimTable2 = 0x242800;
inline constexpr int32_t kQvBattleEnemyNames = 0x0C6500;
inline constexpr int32_t kQvBattleEnemyNameLen = 11;
inline constexpr int32_t kQvBattleFrameCellsMax = 24;

// One enemy's header and what its indexes point at.
struct QvBattleEnemyRomHeader {
  uint8_t animIndex;     // [3]: its entries of the two animation tables
  uint8_t frameIndex;    // [1]: its frame-table pointer
  uint8_t paletteIndex;  // [2]
  uint8_t flags;         // [4]
  uint32_t poseTable;    // animation table 1's entry OR $E40000
  uint32_t secondTable;  // animation table 2's entry (the durations) OR $E40000
  uint32_t frames;       // 24-bit pointer to the frame table
  uint32_t gfx;          // 24-bit pointer to the packed graphics (by header [0])
  int32_t stride;        // bytes between the four facings of the pose table
};

// One cell of a frame as the slot's OBJ tiles place it.
struct QvBattleEnemyCellRec {
  uint8_t x, y;       // the cell's position bytes
  uint8_t tile;       // the slot tile list's OBJ tile number
  uint8_t pad;
  uint16_t words[4];  // the cell words of tiles t, t + 1, t + 16, t + 17 (0: none)
};
static_assert(sizeof(QvBattleEnemyCellRec) == 12);

// The 256 headers (2,560 bytes), or null.
const uint8_t* QvBattleRomEnemyHeaders();
// 0/1; needs an image larger than 0x24FFFF.
int QvBattleRomEnemyHeader(int32_t id, QvBattleEnemyRomHeader* out);
// The file offset of the packed graphics, -1 for a pointer below bank $C0.
int32_t QvBattleRomEnemyGfxOffset(int32_t id);
// The packed graphics decompressed (into a 128 KB scratch), at most length
// bytes of them copied to dst: the bytes copied, 0 on failure.
int32_t QvBattleRomGfxUnpack(int32_t id, uint8_t* dst, int32_t length);
// 0/1: colours 1-12 of the enemy's palette, 0 and 13-15 zero.
int QvBattleRomEnemyPalette(int32_t id, uint16_t out[16]);
// The frame index byte of the pose (0-255) at the facing (0-3), -1 on failure.
int32_t QvBattleRomEnemyFrame(int32_t id, int32_t pose, int32_t facing);
// 0/1: the pose's 8 frame bytes and their durations.
int QvBattleRomEnemyAnim(int32_t id, int32_t pose, int32_t facing, uint8_t frames[8], uint8_t durations[8]);
// The frame's cells (0 on failure, at most 24): 4 cell words a cell into
// words (room for 96), then 2 position bytes a cell into bytes (room for 48).
int32_t QvBattleRomEnemyFrameCells(int32_t id, int32_t frame, int32_t facing, uint16_t* words, uint8_t* bytes);
// The frame's cells placed on the slot's (0-10) OBJ tiles: records written.
int32_t QvBattleRomEnemyCellMap(int32_t slot, int32_t id, int32_t frame, int32_t facing, QvBattleEnemyCellRec* out,
                                int32_t max);
// The same layout walk as (OBJ tile, cell word) pairs: pairs written.
int32_t QvBattleRomEnemyCellMapAlt(int32_t slot, int32_t id, int32_t frame, int32_t facing, uint8_t* tiles,
                                   uint16_t* words, int32_t max);
// How many non-empty cell words of the pose's frame (cells 1-16 a frame)
// point inside the unpacked graphics, -1 on failure; *count the non-empty.
int32_t QvBattleRomEnemyCellCheck(int32_t id, int32_t pose, int32_t facing, int32_t cells, int32_t* count);
// The name as ASCII (at most 11 characters and size - 1), trailing blanks
// cut, terminated: its length.
int32_t QvBattleRomEnemyName(int32_t id, char* buf, int32_t size);
// A text code as ASCII: $A0-$B9 'A'-'Z', $BA-$D3 'a'-'z', $D4-$DD '0'-'9',
// $EF and $FF a blank, '?' for every other code.
char QvBattleTextToAscii(uint8_t code);
