// The animation engine's party poses: the pose record (the engine's tables,
// else the ROM's), the tile gather with its mirrored rows, the four-cell
// draw, the stance cell and the critical attack's pose codes.
#include "battle_draw/animeng_pose.h"

#include <cstring>

#include "battle/battle_geometry.h"
#include "battle/battle_rom_party.h"
#include "battle_draw/object_blits.h"
#include "data/table_registry.h"

namespace {

// {base kind, offset, code}: base 0 absolute, 1 relative to b, 2 to c.
struct CritStep {
  int32_t base, offset, code;
};
// The steps stand in playing order because QvBattlePcCritCode stops at the first one not yet
// reached; a step out of order would hide those after it.
constexpr CritStep kCritSteps[10] = {{0, 0, 199},  {0, 23, 213}, {1, 4, 80},  {1, 19, 81}, {1, 32, 82},
                                     {1, 44, 83},  {1, 59, 84},  {1, 90, 139}, {2, 2, 71}, {2, 19, 198}};

}  // namespace

// Only the low three bits of cid count, so 9 gets the tables of 1. Ids 3, 5, 6 and 7 get null
// tables, which both finders answer with null, so their poses and tiles come from the ROM.
QvBattleAnimengTables QvBattleAnimengTablesOf(int32_t cid) {
  switch (cid & 7) {
    case 0:
      return {qvAnimengE3Tavin, QV_ANIMENG_E3_TAVIN_N, qvAnimengSheetTavin, QV_ANIMENG_SHEET_TAVIN_N, 8};
    case 1:
      return {qvAnimengE3Ysolt, QV_ANIMENG_E3_YSOLT_N, qvAnimengSheetYsolt, QV_ANIMENG_SHEET_YSOLT_N, 32};
    case 2:
      return {qvAnimengE3Penna, QV_ANIMENG_E3_PENNA_N, qvAnimengSheetPenna, QV_ANIMENG_SHEET_PENNA_N, 8};
    case 4:
      return {qvAnimengE3Tobb, QV_ANIMENG_E3_TOBB_N, qvAnimengSheetTobb, QV_ANIMENG_SHEET_TOBB_N, 32};
    default:
      return {nullptr, 0, nullptr, 0, 8};
  }
}

const uint8_t* QvBattleAnimengFindPose(const QvBattleAnimengTables* t, int32_t pose) {
  if (!t || !t->records) return nullptr;
  for (int32_t r = 0; r < t->recordCount; r++) {
    const uint8_t* rec = t->records + kQvAnimengRecordBytes * r;
    if (rec[0] == pose) return rec;
  }
  return nullptr;
}

const uint8_t* QvBattleAnimengFindTile(const QvBattleAnimengTables* t, int32_t tile) {
  if (!t || !t->sheet) return nullptr;
  for (int32_t e = 0; e < t->sheetCount; e++) {
    const uint8_t* entry = t->sheet + kQvAnimengSheetBytes * e;
    // The number is stored low byte first with the tile's bytes right behind it. The pointer
    // returned lies inside the sheet, so the caller must not free it.
    if ((entry[0] | entry[1] << 8) == tile) return entry + 2;
  }
  return nullptr;
}

int32_t QvBattleAnimengPoseRecord(const QvBattleAnimengTables* t, int32_t cid, int32_t pose,
                                  uint8_t out[kQvAnimengRecordBytes]) {
  // A record keeps its id in one byte, so a pose outside this range can match none.
  if (pose < 0 || pose > 255) return 0;
  if (const uint8_t* rec = QvBattleAnimengFindPose(t, pose)) {
    memcpy(out, rec, kQvAnimengRecordBytes);
    return 1;
  }
  uint16_t words[16];
  uint8_t offsets[8];
  if (!QvBattleRomPcPose(cid, pose, words, offsets)) return 0;
  // Neither the offsets (bytes 1-8) nor the words (10-41) fill byte 9, so the record is cleared
  // first. Until the ROM lookup succeeds, out stays untouched.
  memset(out, 0, kQvAnimengRecordBytes);
  out[0] = uint8_t(pose);
  memcpy(out + 1, offsets, 8);
  for (int32_t i = 0; i < 16; i++) {
    out[10 + 2 * i] = uint8_t(words[i]);
    out[11 + 2 * i] = uint8_t(words[i] >> 8);
  }
  return 1;
}

// For example, 0x13 (00010011) becomes 0xC8 (11001000).
uint8_t QvBattleTileFlipByte(uint8_t b) {
  uint8_t r = 0;
  for (int32_t k = 0; k < 8; k++)
    if (b & (1 << k)) r |= uint8_t(0x80 >> k);
  return r;
}

void QvBattleAnimengPoseGather(const QvBattleAnimengTables* t, int32_t cid, const uint8_t rec[kQvAnimengRecordBytes],
                               uint8_t buf[32 * kQvAnimengPoseTiles]) {
  memset(buf, 0, 32 * kQvAnimengPoseTiles);
  const int32_t first = t ? t->firstSlot : 8;
  for (int32_t i = 0; i < 16; i++) {
    const uint16_t word = uint16_t(rec[10 + 2 * i] | rec[11 + 2 * i] << 8);
    const int32_t tile = word & 0x7FF;
    // Words 0-7 fill one row of the buffer and words 8-15 the row below it, 16 slots on: with
    // first 8, word 9 goes to 1 + 16 + 8 = 25.
    const int32_t slot = (i & 7) + (i >> 3) * 16 + first;
    // Tile 0 is an empty place; like a tile found in neither source, it leaves its slot at the
    // zeros set above.
    if (!tile || slot >= kQvAnimengPoseTiles) continue;
    const uint8_t* src = QvBattleAnimengFindTile(t, tile);
    if (!src) src = QvBattleRomPcTile(cid, tile);
    if (!src) continue;
    uint8_t* dst = buf + 32 * slot;
    for (int32_t k = 0; k < 32; k++) dst[k] = (word & 0x4000) ? QvBattleTileFlipByte(src[k]) : src[k];
  }
}

int32_t QvBattleAnimengPoseDrawCells(uint8_t* frame, int32_t cid, int32_t a, int32_t b, int32_t x, int32_t y,
                                     const uint16_t pal[16]) {
  const QvBattleAnimengTables t = QvBattleAnimengTablesOf(cid);
  uint8_t recA[kQvAnimengRecordBytes], recB[kQvAnimengRecordBytes];
  if (!frame || !pal || !QvBattleAnimengPoseRecord(&t, cid, a, recA)) return 0;
  const uint8_t* offsets = recA + 1;
  // A missing record for b is no failure: the cells then keep the offsets of a.
  if (b != a && QvBattleAnimengPoseRecord(&t, cid, b, recB)) offsets = recB + 1;
  uint8_t buf[32 * kQvAnimengPoseTiles];
  QvBattleAnimengPoseGather(&t, cid, recA, buf);
  // The game puts cell 0 first in the sprite table, so it covers the others.
  for (int32_t k = 3; k >= 0; k--)
    QvBattleBlitSheet16(frame, buf, kQvAnimengPoseTiles, t.firstSlot + 2 * k, x + QvBattleSignByte(offsets[2 * k]),
                        y + QvBattleSignByte(offsets[2 * k + 1]), pal, 0, 0);
  return 1;
}

int32_t QvBattleAnimengPoseDraw(uint8_t* frame, int32_t cid, int32_t pose, int32_t x, int32_t y,
                                const uint16_t pal[16]) {
  return QvBattleAnimengPoseDrawCells(frame, cid, pose, pose, x, y, pal);
}

int32_t QvBattlePcPoseCell(int32_t cid, int32_t facing) {
  uint8_t frames[4], durations[4];
  // Character 0 stands in the first frame of the ROM's animation, the others in the second.
  // Without that animation the fixed stances below serve, whatever the facing.
  if (QvBattleRomPcAnim(cid, facing, frames, durations)) return frames[cid == 0 ? 0 : 1];
  switch (cid) {
    case 0:
      return QV_ANIMENG_TAVIN_STANCE;
    case 1:
      return QV_ANIMENG_YSOLT_STANCE;
    case 2:
      return QV_ANIMENG_PENNA_STANCE;
    case 4:
      return QV_ANIMENG_TOBB_STANCE;
    default:
      return -1;
  }
}

int32_t QvBattlePcCritCode(int32_t elapsed, int32_t b, int32_t c) {
  int32_t code = 199;
  for (const CritStep& s : kCritSteps) {
    const int32_t base = s.base == 0 ? 0 : s.base == 1 ? b : c;
    // A negative b or c ends the walk, so the code reached before its steps is held. With b = 30
    // and elapsed 50, 30 + 19 = 49 is reached and 30 + 32 = 62 is not, which gives 81.
    if (base < 0 || elapsed < base + s.offset) break;
    code = s.code;
  }
  return code;
}
