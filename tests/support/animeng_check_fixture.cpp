#include "support/animeng_check_fixture.h"

#include <cstring>
#include <vector>

#include "support/battle_rom_fixture.h"
#include "support/lz_writer.h"

namespace {

constexpr size_t kKeyFrame = 32 * 160;

uint8_t Reversed(uint8_t b) {
  uint8_t r = 0;
  for (int k = 0; k < 8; k++) r = uint8_t(r << 1 | ((b >> k) & 1));
  return r;
}

// 32 bytes of a tile that no other tile number shares.
void TileBytes(int32_t seed, uint8_t out[32]) {
  for (int k = 0; k < 32; k++) out[k] = uint8_t(seed * 7 + k * 13 + 1);
}

// Tile bytes into dst, mirrored with bit 14 of the word.
void PutTile(uint8_t* dst, const uint8_t src[32], uint16_t word) {
  for (int k = 0; k < 32; k++) dst[k] = (word & 0x4000) ? Reversed(src[k]) : src[k];
}

uint8_t* Data(QvTestTablePack& p, const char* name) { return QvTestPackTableFind(p, name)->data.data(); }

// The training enemy's pose: word i names sheet tile 1 + (13 pose + i) mod
// 351, every fifth mirrored; the key frame gets the tiles at the row bases.
void BruxPose(QvTestTablePack& p, int32_t pose, uint8_t* keyFrame) {
  static const int32_t kRowBase[6] = {104, 120, 128, 144, 136, 152};
  uint8_t* words = Data(p, "qvAnimengE3Brux") + 120 * pose + 24;
  const uint8_t* sheet = Data(p, "qvAnimengSheetBrux");
  for (int32_t i = 0; i < 48; i++) {
    const uint16_t word = uint16_t((1 + (13 * pose + i) % 351) | (i % 5 == 0 ? 0x4000 : 0));
    words[2 * i] = uint8_t(word);
    words[2 * i + 1] = uint8_t(word >> 8);
    PutTile(keyFrame + 32 * (kRowBase[i / 8] + (i & 7)), sheet + 32 * (word & 0x7FF), word);
  }
}

// Engine record r of a table: id, the four cells' offsets, 16 tile words
// (first tile + i, word 3 mirrored; count words, the others empty).
void Record(uint8_t* table, int32_t r, int32_t id, const int8_t off[8], int32_t first, int32_t count) {
  uint8_t* rec = table + 42 * r;
  rec[0] = uint8_t(id);
  for (int k = 0; k < 8; k++) rec[1 + k] = uint8_t(off[k]);
  for (int32_t i = 0; i < count; i++) {
    const uint16_t word = uint16_t((first + i) | (i == 3 ? 0x4000 : 0));
    rec[10 + 2 * i] = uint8_t(word);
    rec[11 + 2 * i] = uint8_t(word >> 8);
  }
}

// Sheet entries e.. of tile numbers first.. with bytes seeded by seed + tile.
void Sheet(uint8_t* table, int32_t e, int32_t first, int32_t count, int32_t seed) {
  for (int32_t i = 0; i < count; i++) {
    uint8_t* entry = table + 34 * (e + i);
    entry[0] = uint8_t(first + i);
    entry[1] = uint8_t((first + i) >> 8);
    TileBytes(seed + first + i, entry + 2);
  }
}

// The record's 16 tiles as the gather lays them from slot `slot` into ref.
void StanceTiles(uint8_t* ref, int32_t slot, int32_t first, int32_t seed) {
  for (int32_t i = 0; i < 16; i++) {
    uint8_t src[32];
    TileBytes(seed + first + i, src);
    PutTile(ref + 32 * ((i & 7) + (i >> 3) * 16 + slot), src, i == 3 ? 0x4000 : 0);
  }
}

void StanceObjects(uint8_t* obj, int32_t entry, int32_t firstTile, int32_t footX, int32_t footY, const int8_t off[8]) {
  for (int32_t k = 0; k < 4; k++) {
    uint8_t* o = obj + 12 * (entry + k);
    const int32_t x = footX + off[2 * k], y = footY + off[2 * k + 1], tile = firstTile + 2 * k;
    o[2] = uint8_t(x);
    o[3] = uint8_t(x >> 8);
    o[4] = uint8_t(y);
    o[6] = uint8_t(tile);
    o[7] = uint8_t(tile >> 8);
  }
}

void Define(QvTestTablePack& p, const char* name, int64_t v) { QvTestPackDefineFind(p, name)->value = v; }

}  // namespace

void QvTestAnimengCheckPack(QvTestTablePack& p) {
  // 1-2. The training enemy.
  uint8_t* sheet = Data(p, "qvAnimengSheetBrux");
  for (int32_t t = 0; t < 352; t++) TileBytes(1000 + t, sheet + 32 * t);
  uint8_t* anim = Data(p, "qvBattleAnimTiles");
  BruxPose(p, 0, anim + 6 * kKeyFrame);
  BruxPose(p, 5, anim + 7 * kKeyFrame);
  BruxPose(p, 17, Data(p, "qvBruxAtkTiles0"));
  BruxPose(p, 21, Data(p, "qvBruxSwipeTiles"));
  const uint8_t ladder[8] = {4, 90, 5, 30, 6, 0, 7, 0};
  memcpy(Data(p, "qvAnimengWinBrux") + 8, ladder, 8);
  // 3. The stances and Tavin's strike.
  Define(p, "QV_ANIMENG_TAVIN_STANCE", kQvTestTavinStance);
  Define(p, "QV_ANIMENG_YSOLT_STANCE", kQvTestYsoltStance);
  Define(p, "QV_ANIMENG_PENNA_STANCE", kQvTestPennaStance);
  Define(p, "QV_ANIMENG_TOBB_STANCE", kQvTestTobbStance);
  Define(p, "QV_ANIMENG_TAVIN_FOOT_X", 100);
  Define(p, "QV_ANIMENG_TAVIN_FOOT_Y", 120);
  Define(p, "QV_ANIMENG_YSOLT_FOOT_X", 60);
  Define(p, "QV_ANIMENG_YSOLT_FOOT_Y", 130);
  const int8_t tavinOff[8] = {-8, -32, 8, -32, -8, -16, 8, -16};
  const int8_t ysoltOff[8] = {-16, -24, 0, -24, -16, -8, 0, -8};
  Record(Data(p, "qvAnimengE3Tavin"), 4, kQvTestTavinStance, tavinOff, 1, 16);
  Record(Data(p, "qvAnimengE3Tavin"), 7, kQvTestTavinStrike, tavinOff, 17, 16);
  Sheet(Data(p, "qvAnimengSheetTavin"), 10, 1, 32, 0);
  Data(p, "qvAnimengTavinAtkByPose")[3] = uint8_t(kQvTestTavinStrike);
  Record(Data(p, "qvAnimengE3Ysolt"), 2, kQvTestYsoltStance, ysoltOff, 1, 16);
  Sheet(Data(p, "qvAnimengSheetYsolt"), 0, 1, 16, 500);
  uint8_t* stance = Data(p, "qvBattleStanceObjTiles");
  StanceTiles(stance, 8, 1, 0);
  StanceTiles(stance, 32, 1, 500);
  StanceTiles(anim + 3 * kKeyFrame, 8, 17, 0);
  uint8_t* obj = Data(p, "qvBattleStanceObj");
  StanceObjects(obj, 0, 8, 100, 120, tavinOff);
  StanceObjects(obj, 16, 32, 60, 130, ysoltOff);
  // 4. The idle records, all their tiles in their sheets, and Penna's ladder.
  const int8_t none[8] = {};
  Record(Data(p, "qvAnimengE3Penna"), 3, kQvTestPennaStance, none, 1, 8);
  Sheet(Data(p, "qvAnimengSheetPenna"), 40, 1, 8, 700);
  Record(Data(p, "qvAnimengE3Tobb"), 0, kQvTestTobbStance, none, 1, 9);
  Sheet(Data(p, "qvAnimengSheetTobb"), 0, 1, 9, 800);
  const uint8_t pennaLadder[8] = {0xEC, 0x3D, 0x05, 0x23, 0x2A, 0xA8, 0xA9, 0xAA};
  memcpy(Data(p, "qvAnimengPennaAtkLadder"), pennaLadder, 8);
}

void QvTestAnimengCheckRom(QvTestRom& rom) {
  // 5-6. Ysolt's pose table: bank $24 offset 0x3000, 256 bytes a facing.
  QvTestBattleRomPc(rom, 1, {0xE80000, 0xE90000, 0x3000, 0x3400, 0x3800});
  const struct {
    int32_t row;
    uint8_t f0, f2;
  } poses[] = {{24, 0x1C, 0x24},   {42, 0x2D, 0x35},   {201, 0x90, 0x94}, {202, 0x91, 0x95}, {56, 0x6F, 0x75},
               {196, 0x2F, 0x37},  {197, 0x88, 0x8C},  {198, 0x89, 0x8D}, {12, 0xD3, 0xD9}};
  for (const auto& q : poses) {
    QvTestRomPut8(rom, 0x243000 + q.row, q.f0);
    QvTestRomPut8(rom, 0x243000 + 2 * 256 + q.row, q.f2);
  }
  // The enemies: headers, pose tables (kind 0: frames 12 on), frame records
  // and packed graphics of 64 tiles.
  const struct {
    int32_t id;
    uint8_t index;
    uint16_t pose, second;
    uint32_t frames, gfx;
    int32_t stride;
  } enemies[] = {{146, 0x57, 0x72C0, 0xBF09, 0xE30000, 0xDF0000, 40},
                 {30, 0x2A, 0x5F50, 0xBA24, 0xDD4628, 0xD6C77E, 36},
                 {94, 0x30, 0x62F0, 0xBB0C, 0xDD8610, 0xD72AD8, 32},
                 {72, 0x26, 0x5CE0, 0xB988, 0xDD7E68, 0xD70D18, 40}};
  uint8_t n = 0x40;
  for (const auto& e : enemies) {
    QvTestBattleEnemy h{};
    h.gfxIndex = h.frameIndex = h.paletteIndex = n++;
    h.animIndex = e.index;
    h.gfxPtr = e.gfx;
    h.framePtr = e.frames;
    h.poseTable = e.pose;
    h.nextPoseTable = uint16_t(e.pose + 4 * e.stride);
    h.secondTable = e.second;
    QvTestBattleRomEnemy(rom, e.id, h);
  }
  QvTestRomPut8(rom, 0x2472C0 + 1 * 40 + 12, 3);     // brux pose 1 facing 1
  QvTestRomPut8(rom, 0x245F50 + 12, 0x17);          // wyrmel pose 4 facing 0
  QvTestRomPut8(rom, 0x245CE0 + 12, 0x00);          // vexmire pose 1 facing 0
  const std::vector<uint8_t> gfx(32 * 64, 0x11);
  const std::vector<uint8_t> packed = QvTestLzCompress(gfx);
  QvTestRomPutBlock(rom, QvTestRomAt(0xD6C77E), packed);
  QvTestRomPutBlock(rom, QvTestRomAt(0xD70D18), packed);
  // Frame records of 4 cells (40 bytes): wyrmel's frame $17 with 16 tiles,
  // vexmire's frame 0 with 10.
  for (int32_t k = 0; k < 16; k++) QvTestRomPut16(rom, QvTestRomAt(0xDD4628) + 4 * 0x17 * 10 + 2 * k, uint16_t(1 + k));
  for (int32_t k = 0; k < 10; k++) QvTestRomPut16(rom, QvTestRomAt(0xDD7E68) + 2 * k, uint16_t(0x4000 | (20 + k)));
}
