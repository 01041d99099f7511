// The animation engine's party poses: a pose's four 16 x 16 cells drawn
// from the engine's tables or the ROM, the stance cell, the critical pose
// codes; and the engine's gathers of the training enemy's tiles.
#pragma once

#include <cstdint>

// Draws pose of character cid with its foot at (x, y) in the 16 colours
// pal; the result of the last cell drawn, 0 when no table holds the pose.
int32_t QvBattleAnimengPoseDraw(uint8_t* frame, int32_t cid, int32_t pose, int32_t x, int32_t y,
                                const uint16_t pal[16]);
// As above with the tiles of pose a and the cell offsets of pose b.
int32_t QvBattleAnimengPoseDrawCells(uint8_t* frame, int32_t cid, int32_t a, int32_t b, int32_t x, int32_t y,
                                     const uint16_t pal[16]);
// The stance pose of character cid for a facing 0-3, -1 none.
int32_t QvBattlePcPoseCell(int32_t cid, int32_t facing);
// The pose code of a critical attack elapsed frames in, with the table's
// two arguments.
int32_t QvBattlePcCritCode(int32_t elapsed, int32_t b, int32_t c);

inline constexpr int32_t kQvAnimengRecordBytes = 42;  // +0 id, +1..+8 (dx, dy) x 4, +10 16 tile words
inline constexpr int32_t kQvAnimengSheetBytes = 34;   // u16 tile number, 32 tile bytes
inline constexpr int32_t kQvAnimengPoseTiles = 64;    // the pose buffer: 4 rows of 16 tiles
inline constexpr int32_t kQvAnimengBruxTiles = 160;   // the training enemy's gather buffer
inline constexpr int32_t kQvAnimengBruxRecordBytes = 120;
inline constexpr int32_t kQvAnimengBruxPoses = 32;
inline constexpr int32_t kQvAnimengBruxSheetTiles = 352;

// A character's engine tables (by cid AND 7): pose records, sheet entries
// and the buffer slot its first tile goes to.
struct QvBattleAnimengTables {
  const uint8_t* records;
  int32_t recordCount;
  const uint8_t* sheet;
  int32_t sheetCount;
  int32_t firstSlot;
};
QvBattleAnimengTables QvBattleAnimengTablesOf(int32_t cid);

// The first engine record with that pose id, or null.
const uint8_t* QvBattleAnimengFindPose(const QvBattleAnimengTables* t, int32_t pose);
// The 32 bytes of the sheet entry with that tile number, or null.
const uint8_t* QvBattleAnimengFindTile(const QvBattleAnimengTables* t, int32_t tile);
// 1 with the pose's 42-byte record in out: the engine's, else one built from
// the ROM's pose record of character cid; 0 when neither holds it.
int32_t QvBattleAnimengPoseRecord(const QvBattleAnimengTables* t, int32_t cid, int32_t pose,
                                  uint8_t out[kQvAnimengRecordBytes]);
// The record's 16 tiles into the cleared 64-tile buffer (2,048 bytes) from
// the first tile slot on: tile word i at slot (i AND 7) + 16 (i >> 3) + first,
// from the sheet, else the ROM, mirrored with bit 14.
void QvBattleAnimengPoseGather(const QvBattleAnimengTables* t, int32_t cid, const uint8_t rec[kQvAnimengRecordBytes],
                               uint8_t buf[32 * kQvAnimengPoseTiles]);
// The eight bits in reverse order (a tile row mirrored).
uint8_t QvBattleTileFlipByte(uint8_t b);

// The training enemy's source tiles (352 tiles): its ROM graphics (id 146)
// when they unpack to exactly 11,264 bytes, else the pack's sheet; made once.
const uint8_t* QvBattleAnimengBruxTiles();
// The buffer slot of tile word i (0-47) of a training-enemy pose.
int32_t QvBattleAnimengBruxSlot(int32_t i);
// Pose a's tiles into the cleared 160-tile buffer (5,120 bytes); a pose
// outside 0-31 leaves it clear.
void QvBattleAnimengBruxGather(int32_t a, uint8_t buf[32 * kQvAnimengBruxTiles]);
// The pose of idle ladder index (1 above 3) at a battle frame.
int32_t QvBattleAnimengBruxIdlePose(int32_t index, int32_t frame);
// Test-only: forgets the training enemy's tiles, so the next use makes them.
void QvBattleAnimengTestReset();
