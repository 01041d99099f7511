#include <gtest/gtest.h>

#include <memory>

#include "battle/battle_wram.h"
#include "battle/effect_sprites.h"
#include "battle_draw/object_depth.h"
#include "support/battle_objects_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/synthetic_battle.h"

namespace {

// The effect's graphics and sprite packet as the ROM holds them: piece 3's
// tile 0 is the 2bpp tile 0x40 in colour 1 (a plain tile, choice 0, masks 0),
// loaded into slot 0 (video word $0C00: OBJ tile 192); the packet's one
// entry makes one sprite of tile 192 at column 0, row 0 (offset 0, 0).
QvTestRom EffectRom() {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut16(rom, 0x0D1308, 0x0C00);
  QvTestRomPut16(rom, 0x0FA000 + 2 * (32 * 3), 0x2040);
  for (int32_t r = 0; r < 8; r++) QvTestRomPut8(rom, 0x100000 + 8 * 0x40 + 2 * r, 0xFF);
  QvTestRomPutBlock(rom, 0x110000 + 0x4000, QvTestLzLiteralsOnly(std::vector<uint8_t>{0x01, 0x80, 0xC0, 0x02,
                                                                                         0xEE, 0xEE, 0x00}));
  QvTestRomPut16(rom, 0x0CF7C0, 0x0100);
  return rom;
}

// What the effect loads build is what an attached sprite draws: the
// combatant's item shows the piece's 8 x 8 tile in its palette row's colour 1.
TEST(AttachedSprites, DrawTheEffectsLoadedGraphicsFromTheObjectImage) {
  QvTestObjectsRig rig;
  QvBattleObjectCallsSet(nullptr);
  QvTestRom rom = EffectRom();
  class QvTestBattleRomInstall install(rom);  // the class, not the function
  QvBattleContext* ctx = rig.ctx.get();
  QvBattleWr8(rig.wram.get(), 0x987A, 3);
  QvBattleWr16(rig.wram.get(), 0x987F, 0x4000);
  ctx->palette[2 * (128 + 16 + 1)] = 0x1F;  // OBJ row 1 colour 1: red
  QvBattleFxObjLatch& item = ctx->latch.fxObj[1];
  item.shown = 1;
  item.tile = 0;  // the packet's entry 0
  item.x = 100;
  item.y = 100;
  ctx->latch.fxBlock[11 * 2 + 4] = 0x81;
  ctx->latch.lineMode = 1;

  QvBattleDrawAttached(rig.frame.data(), ctx, 4, 1);
  int32_t red = 0;
  for (size_t i = 0; i < rig.frame.size(); i += 3) red += rig.frame[i] == 255;
  EXPECT_EQ(red, 0);  // nothing loaded yet: nothing to draw from

  QvBfxObjLoadAll(ctx);
  QvBfxSpriteUnpackAll(ctx);
  QvBattleDrawAttached(rig.frame.data(), ctx, 4, 1);
  for (size_t i = 0; i < rig.frame.size(); i += 3) red += rig.frame[i] == 255;
  EXPECT_EQ(red, 64);
  const auto at = [&](int32_t x, int32_t y) { return rig.frame[size_t(3 * (256 * y + x))]; };
  EXPECT_EQ(at(100, 100), 255);
  EXPECT_EQ(at(107, 107), 255);
  EXPECT_EQ(at(108, 100), 0);
  EXPECT_EQ(at(100, 108), 0);
}

}  // namespace
