/*
 * Writes battle data into a synthetic ROM image one kind at a time and makes an image visible to
 * code that looks the ROM up globally. The put functions only change the caller's image, and the
 * installer copies it, so tables must be filled in before the install. The expectation helper uses
 * the installer to run each case against three lengths of the same image.
 */
#include "support/battle_rom_fixture.h"

#include <algorithm>

#include <gtest/gtest.h>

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
  // This is also the own entry of animIndex + 1, so two enemies with neighbouring animation
  // indexes overwrite each other here and the later call wins.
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
  // The installed pointer refers to bytes_, which this object owns. The data() of an empty vector
  // need not be null, so length 0 passes an explicit null.
  QvRomTestImageSet(n ? bytes_.data() : nullptr, int32_t(n));
}

QvTestBattleRomInstall::~QvTestBattleRomInstall() { QvRomTestReset(); }

void QvTestBattleRomItem(QvTestRom& rom, int32_t id, uint8_t flags, uint8_t area) {
  QvTestRomPut8(rom, 0x0C0888 + 3 * id, flags);
  QvTestRomPut8(rom, 0x0C1AF9 + id, area);
}

void QvTestBattleRomTech(QvTestRom& rom, int32_t tech, uint8_t area, uint8_t flags) {
  QvTestRomPut8(rom, 0x0C1ACB + 2 * tech, area);
  QvTestRomPut8(rom, 0x0C1ACC + 2 * tech, flags);
}

void QvTestBattleRomTechParty(QvTestRom& rom, int32_t tech, int32_t n, const uint8_t chars[3],
                              const uint8_t costs[3]) {
  QvTestRomPut8(rom, 0x0C1BEB + 11 * tech, uint8_t(n));
  for (int32_t k = 0; k < 3; k++) {
    QvTestRomPut8(rom, 0x0C249F + 3 * n + k, chars[k]);
    // The slot wraps at 128: tech 42 with k = 2 gives 128 AND 127 = 0, the slot of tech 0's first
    // cost, so techs that far apart share costs.
    const int32_t slot = (3 * tech + k) & 0x7F;
    QvTestRomPut8(rom, 0x0C1BF0 + 11 * tech + k, uint8_t(slot));
    QvTestRomPut8(rom, 0x0C253B + slot, costs[k]);
  }
}

void QvTestBattleRomCharTechs(QvTestRom& rom, int32_t c, uint8_t first, uint8_t next) {
  QvTestRomPut8(rom, 0x3DA89D + c, first);
  // Character c's end is character c + 1's start, the same byte. Filling several characters in
  // rising order leaves the later call's first in place.
  QvTestRomPut8(rom, 0x3DA89E + c, next);
}

void QvTestBattleRomTechBases(QvTestRom& rom, const uint8_t listBase[3], const uint16_t recordOffset[3]) {
  for (int32_t s = 0; s < 3; s++) {
    QvTestRomPut8(rom, 0x0CF38C + s, listBase[s]);
    QvTestRomPut16(rom, 0x0CF395 + 2 * s, recordOffset[s]);
  }
}

void QvTestExpectRomNeeds(const QvTestRom& rom, std::span<const QvTestRomNeed> cases) {
  for (const QvTestRomNeed& c : cases) {
    SCOPED_TRACE(c.what);
    {
      QvTestBattleRomInstall image(rom, c.need);
      EXPECT_TRUE(c.ok());
    }
    {
      // Each image has its own block because a guard's destructor forgets the installed image,
      // whichever guard set it.
      QvTestBattleRomInstall image(rom, c.need - 1);
      EXPECT_FALSE(c.ok());
    }
    QvTestBattleRomInstall none(rom, 0);
    EXPECT_FALSE(c.ok());
  }
}
