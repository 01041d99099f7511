// The party characters' battle graphics in the ROM: their sprite sheets
// (0x242000 + 3 c), 40-byte pose records (0x242300 + 3 c), pose tables and
// ladder tables (0x242600 + 2 c, 0x242800 + 2 c, offsets in bank $24), and
// the tiles a combatant slot's graphics pointer ($1C57 + 3 slot) names.
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr int32_t kQvBattlePcPoseBytes = 40;

// 0/1 for characters 0-6: the 24-bit pose-record and sheet pointers, the
// pose-table and ladder-table offsets in bank $24, and the facing stride.
int QvBattleRomPcTables(int32_t character, uint32_t* frames, uint32_t* sheet, uint16_t* poseTable,
                        uint16_t* ladderTable, int32_t* stride);
// The 32 bytes of the sheet's tile (above 0), or null.
const uint8_t* QvBattleRomPcTile(int32_t character, int32_t tile);
// 0/1: the pose's 16 tile words, then the x and y offsets of its four
// 16 x 16 cells.
int QvBattleRomPcPose(int32_t character, int32_t pose, uint16_t words[16], uint8_t offsets[8]);
// 0/1: the facing's (0-3) 4 frame bytes, 12 on in the pose table; durations 0.
int QvBattleRomPcAnim(int32_t character, int32_t facing, uint8_t frames[4], uint8_t durations[4]);
// The pose table's byte at window + entry of the facing (0-3); -1 for $FF
// (no pose) or on failure.
int32_t QvBattleRomPcPoseByte(int32_t character, int32_t window, int32_t entry, int32_t facing);
// The ladder table's byte at window + entry; -1 on failure.
int32_t QvBattleRomLadderByte(int32_t character, int32_t window, int32_t entry);
// The 32 bytes of the tile (above 0) at the slot's graphics source, or null
// unless QvBattleRomGfxPtrValid.
const uint8_t* QvBattleRomGfxTile(const QvWram* w, int32_t slot, int32_t tile);
// 1 when the slot is 0-10 and its graphics pointer's bank ($1C59 + 3 slot) is
// $C0 or above.
int QvBattleRomGfxPtrValid(const QvWram* w, int32_t slot);
