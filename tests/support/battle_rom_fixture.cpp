#include "support/battle_rom_fixture.h"

#include <algorithm>

#include "battle/battle_random.h"
#include "battle/battle_rom_enemy.h"
#include "data/rom_image.h"

void QvTestBattleRomRandTable(QvTestRom& rom, std::span<const uint8_t> bytes) {
  QvTestRomPutBlock(rom, kQvBattleRandTable, bytes.first(std::min<size_t>(bytes.size(), 256)));
}

void QvTestBattleRomEnemy(QvTestRom& rom, int32_t id, const QvTestBattleEnemy& e) {
  const int32_t h = kQvBattleEnemyHeaders + kQvBattleEnemyHeaderBytes * id;
  QvTestRomPutBlock(rom, h, {e.gfxIndex, e.frameIndex, e.paletteIndex, e.animIndex, e.flags, 0, 0, e.halfWidth,
                             e.height, 0});
  QvTestRomPutPtr(rom, kQvBattleGfxPtrs + 3 * e.gfxIndex, e.gfxPtr);
  QvTestRomPutPtr(rom, kQvBattleFramePtrs + 3 * e.frameIndex, e.framePtr);
  QvTestRomPut16(rom, kQvBattleAnimTable1 + 2 * e.animIndex, e.poseTable);
  QvTestRomPut16(rom, kQvBattleAnimTable1 + 2 * e.animIndex + 2, e.nextPoseTable);
  QvTestRomPut16(rom, kQvBattleAnimTable2 + 2 * e.animIndex, e.secondTable);
}

void QvTestBattleRomPc(QvTestRom& rom, int32_t c, const QvTestBattlePc& p) {
  QvTestRomPutPtr(rom, kQvBattleGfxPtrs + 3 * c, p.sheetPtr);
  QvTestRomPutPtr(rom, kQvBattleFramePtrs + 3 * c, p.framePtr);
  QvTestRomPut16(rom, kQvBattleAnimTable1 + 2 * c, p.poseTable);
  QvTestRomPut16(rom, kQvBattleAnimTable1 + 2 * c + 2, p.nextPoseTable);
  QvTestRomPut16(rom, kQvBattleAnimTable2 + 2 * c, p.ladderTable);
}

QvTestBattleRomInstall::QvTestBattleRomInstall(const QvTestRom& rom, int32_t len) {
  const size_t n = len < 0 ? rom.size() : std::min(rom.size(), size_t(len));
  bytes_.assign(rom.begin(), rom.begin() + ptrdiff_t(n));
  QvRomTestReset();
  QvRomTestImageSet(n ? bytes_.data() : nullptr, int32_t(n));
}

QvTestBattleRomInstall::~QvTestBattleRomInstall() { QvRomTestReset(); }
