/*
 * Draws one party member's status page into an in-memory frame and checks the text, the icons and
 * the portrait that come out. StatusRig plants a record, item names, icon tiles and a palette
 * before the draw. The tests then read text back by row and column, or single pixels. The text
 * checks run Calls() between the draw and their first lookup. The icon tiles and palette are
 * globals, so the rig zeroes them before filling them and one test's edits do not reach the next.
 */
#include "menu/menu_status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/table_registry.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "support/menu_main_rig.h"

namespace {

constexpr uint32_t kNames = 0x0C0B5E;  // the item names of 11 bytes

// An item's 11-byte name in the table pack's excerpt of the names: its first
// byte (the icon byte when 0x20-0x29), then letters in the game's codes.
void ItemName(int32_t id, uint8_t first, const char* letters) {
  uint8_t* p = qvRomCC + 11 * id;
  // Unwritten positions keep 0xEF, so a short name such as SABRE reads back with nothing after it.
  memset(p, 0xEF, 11);
  p[0] = first;
  // Stops after ten letters to stay inside the 11-byte record. Only capitals A to Z map properly:
  // S is 18 past A, so it becomes 0xB2.
  for (int32_t k = 0; letters[k] && k < 10; k++) p[1 + k] = uint8_t(0xA0 + (letters[k] - 'A'));
}

struct StatusRig : QvTestMainRig {
  // The context keeps a raw pointer into this vector, so it must not be resized, nor the rig
  // copied, once the constructor has run.
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x400000, 0);
  StatusRig() {
    c.rom = rom.data();
    c.romSize = int32_t(rom.size());
    for (int32_t kind = 0; kind < 8; kind++) rom[size_t(0x3FCF33 + kind)] = 255;  // the count caps
    QVROMCC_BASE = kNames;
    memset(gen_opt0_icon_tiles, 0, sizeof gen_opt0_icon_tiles);
    memset(gen_opt0_pal0, 0, sizeof gen_opt0_pal0);
    for (int32_t i = 0; i < 64; i++) gen_opt0_icon_tiles[64 * 1 + i] = 1;  // icon 1: index 1 throughout
    const uint8_t lit[4] = {0x10, 0x20, 0x30, 0xFF};
    // Colours take four bytes, so this is colour 1. Pixel returns it as 0x102030, red first.
    memcpy(gen_opt0_pal0 + 4, lit, 4);
    // Records are 80 bytes long, which puts member 3's at 0x7E26F0.
    const uint32_t r = 0x7E2600 + 80 * 3;
    QvWramWrite8(w, r + 18, 42);
    // The record's order is not the screen's: +41 feeds the row at y 80 and +40 the row at y 104.
    // Slot 1, at y 92, gets no item.
    QvWramWrite8(w, r + 41, 5);  // slot 0: an item with an icon
    QvWramWrite8(w, r + 40, 7);  // slot 2: one whose name has no icon byte
    ItemName(5, 0x21, "SABRE");
    // 0xA2 is the letter C and not an icon byte, so the whole name reads CAPE.
    ItemName(7, 0xA0 + ('C' - 'A'), "APE");
    // The page shuffles these: +54 is P.WR, +55 STAM, +56 SPD, +57 MAG, +58 HIT, +59 EVD and +60
    // MDEF. Distinct values make a swapped pair show up.
    const uint8_t stats[7] = {12, 34, 56, 78, 90, 11, 22};  // +54-+60
    for (uint32_t k = 0; k < 7; k++) QvWramWrite8(w, r + 54 + k, stats[k]);
    // Three bytes with the low one first, making 0x012345.
    QvWramWrite8(w, r + 19, 0x45);
    QvWramWrite8(w, r + 20, 0x23);
    QvWramWrite8(w, r + 21, 0x01);  // 74,565
    QvWramWrite16(w, r + 43, 1234);
  }
};

TEST(MenuStatusPage, ShowsNameLevelStatisticsAndExperienceAtTheirPlaces) {
  StatusRig r;
  QvMenuStatusPageDraw(&r.c, r.frame.data(), 3, -1);
  r.Calls();
  EXPECT_EQ(r.Word(48, 176), QvFieldPartyName(3));
  EXPECT_EQ(r.Line(64, 176), "176:L 184:E 192:V 200:E 208:L 216:4 224:2");
  EXPECT_EQ(r.Line(132), "120:P 128:W 136:R 144:. 152:1 160:2 176:S 184:P 192:D 200:. 216:5 224:6");
  EXPECT_EQ(r.Line(144), "120:H 128:I 136:T 152:9 160:0 176:E 184:V 192:. 216:1 224:1");
  EXPECT_EQ(r.Line(156), "120:M 128:A 136:G 144:. 152:7 160:8 176:S 184:T 192:A 200:M 208:. 216:3 224:4");
  EXPECT_EQ(r.Line(168), "120:M 136:D 144:E 152:F 160:. 216:2 224:2");
  EXPECT_EQ(r.Word(184, 120), "EXP74565");
  // Numbers are right-aligned to end at x 224: five digits start at 192, four at 200.
  EXPECT_EQ(r.Line(184, 192), "192:7 200:4 208:5 216:6 224:5");
  EXPECT_EQ(r.Word(192, 120), "NEXT1234");
  EXPECT_EQ(r.Line(192, 200), "200:1 208:2 216:3 224:4");
}

TEST(MenuStatusPage, EquipmentRowsShowIconAndNameAndAnEmptySlotShowsNeither) {
  StatusRig r;
  QvMenuStatusPageDraw(&r.c, r.frame.data(), 3, -1);
  r.Calls();
  EXPECT_EQ(r.Word(80, 144), "SABRE");
  EXPECT_EQ(r.Pixel(136, 80), 0x102030u);  // icon 1 in gen_opt0_pal0
  EXPECT_EQ(r.Line(92), "");                // slot 1 is empty
  // y 94 falls inside the empty slot's row, so a stray icon or letter would light a pixel here.
  for (int32_t x = 136; x < 256; x++) EXPECT_EQ(r.Pixel(x, 94), 0u) << x;
  EXPECT_EQ(r.Word(104, 144), "CAPE");      // no icon byte: the name alone
  EXPECT_EQ(r.Pixel(136, 104), 0u);
}

// The last argument is the lit slot, with -1 for none. Slot 2 is the row at 80 + 12 x 2 = 104, and
// a d: prefix marks a greyed glyph in the others.
TEST(MenuStatusPage, ALitSlotLeavesTheOtherRowsGreyedWithTheGreyIconPalette) {
  StatusRig r;
  QvMenuStatusPageDraw(&r.c, r.frame.data(), 3, 2);
  r.Calls();
  EXPECT_EQ(r.Line(80, 144, 152), "d:144:S d:152:A");
  EXPECT_EQ(r.Line(104, 144, 152), "144:C 152:A");
  EXPECT_EQ(r.Pixel(136, 80), 0x31424Au);  // qvMenuIconGreyPal[1]
}

TEST(MenuItemIcon, OnlyANameBeginningWith20To29HasAnIcon) {
  StatusRig r;
  struct Case {
    uint8_t first;
    int32_t icon;  // -1 none
  };
  // The cases sit on both sides of each limit. 0x29 gives icon 9, whose tile starts at byte 576.
  for (const Case& k : {Case{0x1F, -1}, Case{0x20, 0}, Case{0x29, 9}, Case{0x2A, -1}, Case{0xA0, -1}}) {
    qvRomCC[11 * 9] = k.first;
    EXPECT_EQ(QvMenuItemIcon(9), k.icon < 0 ? nullptr : gen_opt0_icon_tiles + 64 * k.icon) << int(k.first);
  }
}

TEST(MenuIconPalette, TheDimPaletteKeepsTheAlphaBytesWithRowFourOfTheChromePalette) {
  StatusRig r;
  // Byte 15, the alpha of colour 3. The dim palette must take its alpha from here and its colour
  // from the chrome palette.
  gen_opt0_pal0[4 * 3 + 3] = 0x80;
  const uint8_t rgb[3] = {1, 2, 3};
  memcpy(qvMenuChromePal + 3 * (4 * 16 + 3), rgb, 3);
  // The packed word holds alpha highest, then blue, green and red, so 1, 2, 3 under alpha 0x80
  // gives 0x80030201.
  EXPECT_EQ(QvMenuIconPaletteDim()[3], 0x80030201u);
  EXPECT_EQ(QvMenuIconPaletteDim()[1], 0xFF000000u);
}

TEST(MenuStatusPage, DrawsNothingWithoutItsWorkRamImageAndNoPortraitWithoutTheRom) {
  StatusRig r;
  // A copy of the context loses one pointer at a time, so each missing input is tested alone.
  QvMenuContext c = r.c;
  c.wram = nullptr;
  QvMenuStatusPageDraw(&c, r.frame.data(), 3, -1);
  QvMenuStatusPageDraw(nullptr, r.frame.data(), 3, -1);
  EXPECT_TRUE(r.Calls().empty());
  EXPECT_EQ(r.Lit(), 0);
  c = r.c;
  c.rom = nullptr;
  c.romSize = 0;
  QvMenuPortraitDraw(&c, r.frame.data(), 3);
  EXPECT_EQ(r.Lit(), 0);
}

}  // namespace

namespace {

// A ROM tile whose top-left pixel is palette index 1, and a palette whose
// colour 1 is the BGR555 word.
void RomTile(std::vector<uint8_t>& rom, int32_t tile, int32_t palette, uint16_t colour) {
  rom[size_t(tile)] = 0x80;  // plane 0, row 0, the leftmost pixel
  // Colours are two bytes, low first, so colour 1 begins at palette + 2. 0x03E0 is stored as E0
  // 03.
  rom[size_t(palette + 2)] = uint8_t(colour);
  rom[size_t(palette + 3)] = uint8_t(colour >> 8);
}

void Word(std::vector<uint8_t>& rom, int32_t at, uint16_t v) {
  rom[size_t(at)] = uint8_t(v);
  rom[size_t(at + 1)] = uint8_t(v >> 8);
}

// Each picture has a single lit pixel, so the lit count tells how many were drawn. A fresh rig for
// each value keeps the first frame's pixels out of the second.
TEST(MenuPortrait, TheMembersTilesGoAt120And24AndTheSecondPictureOnlyPastTile255) {
  for (uint16_t second : {uint16_t(0x0100), uint16_t(0x00FF)}) {
    StatusRig r;
    const int32_t m = 2;
    r.rom[size_t(0x3FCE70 + m)] = 3;  // the portrait's first tile: 0x3EFFE0 + 32 x 3
    Word(r.rom, 0x3FCE78 + 2 * m, 0x1000);
    RomTile(r.rom, 0x3EFFE0 + 32 * 3, 0x3F1000, 0x001F);  // red
    // This byte is an offset into the two word tables below, not an index: 4 reaches their third
    // word.
    r.rom[size_t(0x2A2C6 + m)] = 4;
    Word(r.rom, 0x3FCE88 + 4, uint16_t(0xFC00 | second));  // the top bits are not the tile's
    Word(r.rom, 0x3FCE92 + 4, 0x2000);
    // Only the low ten bits number the tile: 0xFD00 gives 256, found at 0x3FD5E4.
    RomTile(r.rom, 0x3FB5E4 + 32 * (second & 0x3FF), 0x3F2000, 0x03E0);  // green
    QvMenuPortraitDraw(&r.c, r.frame.data(), m);
    EXPECT_EQ(r.Pixel(120, 24), 0xFF0000u) << second;
    EXPECT_EQ(r.Pixel(176, 24), second > 255 ? 0x00FF00u : 0u) << second;
    EXPECT_EQ(r.Lit(), second > 255 ? 2 : 1) << second;
  }
}

}  // namespace
