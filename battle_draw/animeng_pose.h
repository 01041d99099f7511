// The animation engine's party poses: a pose's four 16 x 16 cells drawn
// from the engine's tables or the ROM, the stance cell, the critical pose
// codes.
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
