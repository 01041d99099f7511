/*
 * Checks what QvMenuContextInit leaves in a context. Called with the context alone, it takes the
 * current images, the text callbacks and the installed menu pictures; called with explicit images,
 * it records those instead. The fixture resets the drawing table around each test, because the
 * call itself goes through that table and a filled slot replaces the built-in filling.
 */
#include "menu/menu_context.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/rom_image.h"
#include "field/host_field.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_draw.h"
#include "render/text_font.h"

namespace {

struct MenuContextInit : testing::Test {
  void SetUp() override { QvMenuDrawTestReset(); }
  // The installed assets point at arrays local to a test, so they are cleared before a later test
  // could read them.
  void TearDown() override {
    QvMenuAssetsSet(nullptr);
    QvMenuDrawTestReset();
  }
};

TEST_F(MenuContextInit, FillsTheProgramsImagesAndCallbacksAndLeavesTheRunsPartsEmpty) {
  const uint8_t first[6] = {1, 1, 9, 9, 9, 1}, second[6] = {1, 1, 7, 7, 7, 1}, font[4] = {};
  const QvMenuAssets assets{first, second, font};
  QvMenuAssetsSet(&assets);
  QvMenuContext c;
  // A pattern that is not zero makes a field the init skips show up; over a zeroed record the null
  // checks below would pass by luck.
  memset(&c, 0xA5, sizeof c);
  QvMenuContextInit(&c);
  EXPECT_EQ(c.wram, QvWramGet());
  EXPECT_EQ(c.wram7f, QvWramBank7F(QvWramGet()));
  EXPECT_EQ(c.tileWhite, &QvTextTileWhite);
  EXPECT_EQ(c.tileGrey, &QvTextTileGrey);
  EXPECT_EQ(c.tileDim, &QvTextTileDim);
  EXPECT_EQ(c.tileYellow, &QvTextTileYellow);
  EXPECT_EQ(c.tileCyan, &QvTextTileCyan);
  EXPECT_EQ(c.tileLight, &QvTextTileLight);
  EXPECT_EQ(c.textWidth, &QvTextStringWidth);
  EXPECT_EQ(c.textDraw, &QvTextStringDraw);
  EXPECT_EQ(c.menuPicture1, first);
  EXPECT_EQ(c.menuPicture2, second);
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  EXPECT_EQ(c.rom, rom);
  // Holds with or without a ROM loaded: no image must give size 0.
  EXPECT_EQ(c.romSize, rom ? len : 0);
  EXPECT_EQ(c.sram, QvSramGet());
  EXPECT_EQ(c.sramSize, 8192);
  // What the run driver fills: zero, not the bytes the record held before.
  EXPECT_EQ(c.spare0, nullptr);
  EXPECT_EQ(c.spare1, nullptr);
  for (int k = 0; k < kQvMenuContextMembers; k++) {
    EXPECT_EQ(c.memberPictures[k], nullptr);
    EXPECT_EQ(c.memberSheets[k], nullptr);
    EXPECT_EQ(c.memberSheetSizes[k], 0u);
  }
  EXPECT_EQ(c.partyFrame, nullptr);
  EXPECT_EQ(c.sheetFrame, nullptr);
  EXPECT_EQ(c.sram2, nullptr);
  EXPECT_EQ(c.menuFont, nullptr);
}

TEST_F(MenuContextInit, OverGivenImagesANullSaveHasNoLength) {
  QvWram* w = QvWramCreate();
  const uint8_t rom[16] = {};
  QvMenuContext c;
  QvMenuContextInit(&c, w, rom, 16, nullptr);
  EXPECT_EQ(c.wram, w);
  // Bank 7F follows the 64 KB of bank 7E, hence the offset 0x10000.
  EXPECT_EQ(c.wram7f, QvWramBytes(w) + 0x10000);
  EXPECT_EQ(c.rom, rom);
  EXPECT_EQ(c.romSize, 16);
  EXPECT_EQ(c.sram, nullptr);
  EXPECT_EQ(c.sramSize, 0);
  // A length without an image is dropped: 99 becomes 0.
  QvMenuContextInit(&c, nullptr, nullptr, 99, nullptr);
  EXPECT_EQ(c.wram7f, nullptr);
  EXPECT_EQ(c.romSize, 0);
  QvMenuContextInit(nullptr);
  QvWramFree(w);
}

TEST_F(MenuContextInit, ATestsDrawingTableTakesTheCall) {
  int calls = 0;
  QvMenuDraw d{};
  d.user = &calls;
  d.contextInit = [](void* u, QvMenuContext*) { ++*static_cast<int*>(u); };
  QvMenuDrawSet(&d);
  QvMenuContext c{};
  QvMenuContextInit(&c);
  EXPECT_EQ(calls, 1);
  // The slot only counted the call, so the zeroed context is still zeroed.
  EXPECT_EQ(c.wram, nullptr);
}

}  // namespace
