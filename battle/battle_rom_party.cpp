// The party characters' sheets, pose records, pose and ladder tables, and the
// slots' graphics tiles, read from the program-wide ROM image.
#include "battle/battle_rom_party.h"

#include "battle/battle_rom_enemy.h"
#include "battle/battle_rom_tables.h"
#include "field/wram.h"

namespace {

// Added to the 16-bit offsets of the pose and ladder tables, which count from the start of bank
// $24, to make them file offsets.
constexpr int32_t kBank24 = 0x240000;

// The two kinds of address differ: frames and sheet are 24-bit console pointers that must pass
// through QvBattleRomPtrOffset, while poseTable and ladderTable need kBank24 added.
struct PcTables {
  uint32_t frames, sheet;
  uint16_t poseTable, ladderTable;
  int32_t stride;
};

// One range check covers all four tables: the second animation table lies highest, so an image
// that holds its seven entries also holds the lower entries read here.
int Load(const QvBattleRomView& v, int32_t c, PcTables* t) {
  // Character 6's stride reads the next entry, table 1's last.
  if (c < 0 || c > 6 || !QvBattleRomHolds(v, kQvBattleAnimTable2, 2 * 7)) return 0;
  t->frames = QvBattleRomAt24(v, kQvBattleFramePtrs + 3 * c);
  t->sheet = QvBattleRomAt24(v, kQvBattleGfxPtrs + 3 * c);
  t->poseTable = QvBattleRomAt16(v, kQvBattleAnimTable1 + 2 * c);
  t->ladderTable = QvBattleRomAt16(v, kQvBattleAnimTable2 + 2 * c);
  // The distance to the next entry spans four facings, so a quarter of it is one facing's stride:
  // entries $1000 and $1040 give $40 >> 2 = 16 bytes. The cast keeps the difference modulo 65536
  // before the shift.
  t->stride = uint16_t(QvBattleRomAt16(v, kQvBattleAnimTable1 + 2 * c + 2) - t->poseTable) >> 2;
  return 1;
}

// The byte at a file offset, -1 outside the image.
int32_t ByteAt(const QvBattleRomView& v, int64_t off) {
  // The offset is checked as 64 bits before it is narrowed, so a huge sum cannot wrap round into
  // the image.
  return QvBattleRomHolds(v, off, 1) ? QvBattleRomAt8(v, int32_t(off)) : -1;
}

}  // namespace

int QvBattleRomPcTables(int32_t character, uint32_t* frames, uint32_t* sheet, uint16_t* poseTable,
                        uint16_t* ladderTable, int32_t* stride) {
  QvBattleRomView v;
  PcTables t;
  if (!QvBattleRomViewGet(&v) || !Load(v, character, &t)) return 0;
  // Each output may be null, and a failed load leaves them all unwritten.
  if (frames) *frames = t.frames;
  if (sheet) *sheet = t.sheet;
  if (poseTable) *poseTable = t.poseTable;
  if (ladderTable) *ladderTable = t.ladderTable;
  if (stride) *stride = t.stride;
  return 1;
}

const uint8_t* QvBattleRomPcTile(int32_t character, int32_t tile) {
  QvBattleRomView v;
  PcTables t;
  if (tile <= 0 || !QvBattleRomViewGet(&v) || !Load(v, character, &t)) return nullptr;
  const int32_t base = QvBattleRomPtrOffset(t.sheet);
  const int64_t at = int64_t(base) + 32 * int64_t(tile);
  // The base needs its own test: with base -1, tile 1 would give offset 31, which the range check
  // alone would accept.
  if (base < 0 || !QvBattleRomHolds(v, at, 32)) return nullptr;
  return QvRomBlock(v.bytes, v.len, int32_t(at), 32);
}

int QvBattleRomPcPose(int32_t character, int32_t pose, uint16_t words[16], uint8_t offsets[8]) {
  QvBattleRomView v;
  PcTables t;
  if (!words || !offsets || pose < 0 || !QvBattleRomViewGet(&v) || !Load(v, character, &t)) return 0;
  const int32_t base = QvBattleRomPtrOffset(t.frames);
  const int64_t at = int64_t(base) + kQvBattlePcPoseBytes * int64_t(pose);
  if (base < 0 || !QvBattleRomHolds(v, at, kQvBattlePcPoseBytes)) return 0;
  uint8_t rec[kQvBattlePcPoseBytes];
  QvRomCopy(rec, v.bytes, v.len, int32_t(at), kQvBattlePcPoseBytes);
  // The words are stored low byte first: bytes $34 $12 become $1234.
  for (int k = 0; k < 16; k++) words[k] = uint16_t(rec[2 * k] | rec[2 * k + 1] << 8);
  for (int k = 0; k < 8; k++) offsets[k] = rec[32 + k];
  return 1;
}

int QvBattleRomPcAnim(int32_t character, int32_t facing, uint8_t frames[4], uint8_t durations[4]) {
  QvBattleRomView v;
  PcTables t;
  if (!frames || !durations || facing < 0 || facing > 3 || !QvBattleRomViewGet(&v) || !Load(v, character, &t))
    return 0;
  // With a stride of 16, facing 2 reads from 2 * 16 + 12 = 44 bytes past the start of the pose
  // table.
  const int32_t at = kBank24 + t.poseTable + facing * t.stride + 12;
  if (!QvBattleRomHolds(v, at, 4)) return 0;
  for (int k = 0; k < 4; k++) {
    frames[k] = QvBattleRomAt8(v, at + k);
    durations[k] = 0;
  }
  return 1;
}

int32_t QvBattleRomPcPoseByte(int32_t character, int32_t window, int32_t entry, int32_t facing) {
  QvBattleRomView v;
  PcTables t;
  if (window < 0 || entry < 0 || facing < 0 || facing > 3 || !QvBattleRomViewGet(&v) || !Load(v, character, &t))
    return -1;
  // Window and entry are plain byte offsets added together, in 64 bits so that two large arguments
  // cannot overflow.
  const int32_t b = ByteAt(v, int64_t(kBank24) + t.poseTable + facing * t.stride + int64_t(window) + entry);
  return b == 0xFF ? -1 : b;
}

int32_t QvBattleRomLadderByte(int32_t character, int32_t window, int32_t entry) {
  QvBattleRomView v;
  PcTables t;
  if (window < 0 || entry < 0 || !QvBattleRomViewGet(&v) || !Load(v, character, &t)) return -1;
  // Unlike the pose byte, $FF is returned here as 255, so -1 means only failure.
  return ByteAt(v, int64_t(kBank24) + t.ladderTable + int64_t(window) + entry);
}

int QvBattleRomGfxPtrValid(const QvWram* w, int32_t slot) {
  if (!w || slot < 0 || slot > 10) return 0;
  // Only the pointer's third byte, the bank, is tested; for slot 2 it is at $1C59 + 6 = $1C5F.
  return QvWramRead8(w, kQvWramBase + 0x1C59 + 3 * uint32_t(slot)) >= 0xC0;
}

const uint8_t* QvBattleRomGfxTile(const QvWram* w, int32_t slot, int32_t tile) {
  QvBattleRomView v;
  if (tile <= 0 || !QvBattleRomGfxPtrValid(w, slot) || !QvBattleRomViewGet(&v)) return nullptr;
  const uint32_t at = kQvWramBase + 0x1C57 + 3 * uint32_t(slot);
  const uint32_t ptr = QvWramRead16(w, at) | uint32_t(QvWramRead8(w, at + 2)) << 16;
  // The bank has already been found to be $C0 or above, so the pointer conversion cannot give -1
  // and needs no test of its own.
  const int64_t off = int64_t(QvBattleRomPtrOffset(ptr)) + 32 * int64_t(tile);
  if (!QvBattleRomHolds(v, off, 32)) return nullptr;
  return QvRomBlock(v.bytes, v.len, int32_t(off), 32);
}
