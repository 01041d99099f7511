#include "support/demo_battle.h"

#include <cstring>
#include <span>

#include "battle/battle_rom_enemy.h"
#include "battle/battle_rom_party.h"
#include "data/asset_container.h"
#include "data/lz.h"
#include "support/battle_rom_fixture.h"
#include "support/enemy_sprite_rom.h"
#include "support/lz_writer.h"

namespace {

// Where the enemy's battle data lie in the image: free of the demo's
// locations, sprite tables and text.
constexpr int32_t kGfx = kQvTestDemoEnemyGfx;  // the LZ packet of its tiles
constexpr int32_t kFrames = 0x261000;   // its frame table
constexpr uint16_t kPoses = 0x4000;     // its pose table in bank $24
constexpr int32_t kPoseStride = 32;     // bytes a facing (the pose kinds start at 4, 12 and 24)
constexpr int32_t kCells = 2;           // 16 x 16 cells a frame
constexpr int32_t kFirstObjTile = 8;    // enemy slot 0's OBJ tiles (combatant 3)

// Character 0's battle data.
constexpr int32_t kPcSheet = 0x272000;     // raw tiles
constexpr int32_t kPcPoses = 0x273000;     // 40-byte pose records
constexpr uint16_t kPcPoseTable = 0x5000;  // in bank $24
constexpr int32_t kPcStride = 256;         // pose-table bytes a facing
constexpr uint16_t kPcLadders = 0x5800;    // in bank $24

}  // namespace

void QvTestDemoBattleRomPut(QvTestRom& rom, uint8_t id, uint8_t palette, const QvTestDemoFigureTiles& tiles) {
  QvTestBattleEnemy h{.gfxIndex = id, .frameIndex = id, .paletteIndex = palette, .animIndex = id, .flags = 0,
                      .halfWidth = 8, .height = 32, .gfxPtr = uint32_t(0xC00000 + kGfx),
                      .framePtr = uint32_t(0xC00000 + kFrames), .poseTable = kPoses,
                      .nextPoseTable = uint16_t(kPoses + 4 * kPoseStride), .secondTable = 0};
  QvTestBattleRomEnemy(rom, id, h);
  std::vector<QvTestLzItem> items;
  for (uint8_t b : tiles) items.push_back(QvTestLzLit(b));
  QvTestRomPutBlock(rom, kGfx, QvTestLzEncode(items));
  // Even frames stand, odd ones step; every pose of every facing shows
  // frame 0 and then 1. The drawing takes the animation engine's pose as
  // the frame, so all 256 frames are the figure.
  for (int32_t f = 0; f < 256; f++) {
    const uint16_t legs = uint16_t(f % 2 == 0 ? 4 : 5);
    const QvTestSpriteCell cells[kCells] = {{{1, 0x4000 | 1, 2, 0x4000 | 2}, -8, -32},
                                            {{3, 0x4000 | 3, legs, 0x4000 | 4}, -8, -16}};
    QvTestSpriteFrame(rom, kFrames, 0, f, cells);
  }
  for (int32_t i = 0; i < 4 * kPoseStride; i++) QvTestRomPut8(rom, 0x240000 + kPoses + i, uint8_t(i & 1));
  // The cell layout and frame size of every facing.
  for (int32_t facing = 0; facing < 4; facing++) QvTestSpriteLayout(rom, facing, kCells);
  // The name in the battle's text codes (A-Z from $A0, a-z from $BA, $FF a
  // space), padded with spaces.
  const size_t len = strlen(kQvTestDemoEnemyName);
  for (int32_t k = 0; k < kQvBattleEnemyNameLen; k++) {
    const char ch = size_t(k) < len ? kQvTestDemoEnemyName[k] : ' ';
    uint8_t code = 0xFF;
    if (ch >= 'A' && ch <= 'Z') code = uint8_t(0xA0 + (ch - 'A'));
    if (ch >= 'a' && ch <= 'z') code = uint8_t(0xBA + (ch - 'a'));
    QvTestRomPut8(rom, kQvBattleEnemyNames + kQvBattleEnemyNameLen * id + k, code);
  }
  QvTestSpriteSlot(rom, 3, kFirstObjTile, kCells);
}

void QvTestDemoPartyRomPut(QvTestRom& rom, const QvTestDemoFigureTiles& tiles) {
  QvTestRomPutPtr(rom, kQvBattleGfxPtrs, uint32_t(0xC00000 + kPcSheet));
  QvTestRomPutPtr(rom, kQvBattleFramePtrs, uint32_t(0xC00000 + kPcPoses));
  QvTestRomPut16(rom, kQvBattleAnimTable1, kPcPoseTable);
  QvTestRomPut16(rom, kQvBattleAnimTable1 + 2, uint16_t(kPcPoseTable + 4 * kPcStride));
  QvTestRomPut16(rom, kQvBattleAnimTable2, kPcLadders);
  QvTestRomPutBlock(rom, kPcSheet, tiles);
  // Cell 0 the head (tile words 0, 1, 8, 9), cell 1 the body and legs
  // (2, 3, 10, 11), both 16 x 16 above the foot; cells 2 and 3 empty.
  for (int32_t pose = 0; pose < 256; pose++) {
    const int32_t at = kPcPoses + kQvBattlePcPoseBytes * pose;
    const uint16_t legs = uint16_t(pose % 2 == 0 ? 4 : 5);
    const uint16_t words[16] = {1, 0x4001, 3, 0x4003, 0, 0, 0, 0, 2, 0x4002, legs, 0x4004, 0, 0, 0, 0};
    for (int32_t i = 0; i < 16; i++) QvTestRomPut16(rom, at + 2 * i, words[i]);
    const int8_t offsets[8] = {-8, -32, -8, -16, 0, 0, 0, 0};
    for (int32_t i = 0; i < 8; i++) QvTestRomPut8(rom, at + 32 + i, uint8_t(offsets[i]));
  }
  for (int32_t i = 0; i < 4 * kPcStride; i++) QvTestRomPut8(rom, 0x240000 + kPcPoseTable + i, uint8_t(2 + (i & 1)));
  for (int32_t i = 0; i < 256; i++) QvTestRomPut8(rom, 0x240000 + kPcLadders + i, 16);
}

void QvTestDemoBattlePacketsAdd(QvTestContainer& c, const QvTestRom& rom) {
  std::vector<uint8_t> out(65536);
  for (int32_t off : {kGfx}) {
    const int32_t n = QvLzDecompress(rom.data(), int32_t(rom.size()), out.data(), int32_t(out.size()), off);
    if (n > 0) QvTestContainerAdd(c, kQvAssetLzPacket, uint32_t(off), QvTestLzCacheEntry({out.data(), size_t(n)}, 0, 0));
  }
}
