#include "support/demo_location.h"
#include "support/demo_sound.h"

#include <array>
#include <string>

#include "data/asset_container.h"
#include "support/field_frame.h"
#include "support/object_location.h"
#include "support/pad_config_rom.h"
#include "support/sprite_tables_rom.h"
#include "support/start_up_data.h"
#include "support/synthetic_font.h"
#include "support/synthetic_scene.h"
#include "support/synthetic_script.h"
#include "support/synthetic_sheet.h"
#include "support/table_pack_writer.h"

namespace {

constexpr int kCols = 16, kRows = 14;  // the scene's cells; the map packet has 16 x 16

// The yard: BG2 is grass (record 2) with a road of record 7 along rows 9-11;
// BG1 holds a wall along the top (record 1), a hedge of stripes (record 3)
// on row 2, flower beds of triangles (record 5) and two front tiles (the
// checker and the bordered tile, both high); BG3 a few stripes over the
// road's edge.
uint16_t YardCell(int layer, int x, int y) {
  if (layer == 1) return (y >= 9 && y <= 11) ? 7 : 2;
  if (layer == 2) return (y == 12 && x % 3 == 0) ? 2 : 0;
  if (y < 2) return 1;
  if (y == 2) return 3;
  if ((x == 1 || x == 14) && y >= 4 && y <= 7) return 5;
  if (x == 11 && y == 5) return 4;
  if (x == 7 && y == 6) return 6;
  return 0;
}

// A person 16 x 32 from the foot, as 8 x 8 tiles of its left half (the
// right half is their mirror): head top and bottom, body, legs standing and
// in mid-step. Colours: 1 outline, 2 skin, 3 hair, 4 shirt, 5 trousers,
// 6 eyes.
using Art = std::array<const char*, 8>;
using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kOutline = {24, 20, 28}, kSkin = {240, 200, 160}, kEyes = {255, 255, 255};
constexpr std::array<Rgb, 3> kHair = {{{120, 60, 20}, {230, 200, 60}, {40, 40, 48}}};
constexpr std::array<Rgb, 3> kShirt = {{{200, 40, 40}, {40, 120, 220}, {60, 170, 80}}};
constexpr std::array<Rgb, 3> kTrousers = {{{50, 60, 120}, {90, 60, 40}, {110, 110, 120}}};
constexpr Art kHeadTop = {"....1111", "..113333", ".1333333", ".1333333",
                          "13333333", "13322222", "13222222", "13221622"};
constexpr Art kHeadLow = {"13221122", "1.222222", ".1222222", ".1222222",
                          "..122211", "...11111", "....1444", "...14444"};
constexpr Art kBody = {"..144444", ".1444444", "12144444", "12144444",
                       "12144444", ".1144444", "..155555", "..155555"};
constexpr Art kLegsStand = {"..155555", "..155555", "..155515", "..155515",
                            "..155515", "..155515", "..111.11", ".1111.11"};
constexpr Art kLegsStep = {"..155555", "..155555", ".155551.", ".155551.",
                           "1555.1..", "1551....", "1111....", "111....."};
constexpr const Art* kArt[5] = {&kHeadTop, &kHeadLow, &kBody, &kLegsStand, &kLegsStep};

int Pixel(const Art& a, int x, int y, bool mirror) {
  const char ch = a[size_t(y)][mirror ? 7 - x : x];
  return ch >= '1' && ch <= '9' ? ch - '0' : 0;
}

// The sheet of one person: frame 0 standing, frame 1 in mid-step.
std::vector<uint8_t> PersonSheet(const std::array<uint8_t, 3>& hair, const std::array<uint8_t, 3>& shirt,
                                 const std::array<uint8_t, 3>& trousers) {
  QvTestSheetBuilder b(0);
  b.Colour(1, kOutline[0], kOutline[1], kOutline[2]).Colour(2, kSkin[0], kSkin[1], kSkin[2]);
  b.Colour(6, kEyes[0], kEyes[1], kEyes[2]).Colour(3, hair[0], hair[1], hair[2]).Colour(4, shirt[0], shirt[1], shirt[2]);
  b.Colour(5, trousers[0], trousers[1], trousers[2]);
  int32_t tiles[5];
  for (int k = 0; k < 5; k++) tiles[k] = b.Tile({(*kArt[k])[0], (*kArt[k])[1], (*kArt[k])[2], (*kArt[k])[3],
                                                 (*kArt[k])[4], (*kArt[k])[5], (*kArt[k])[6], (*kArt[k])[7]});
  for (int legs : {3, 4}) {
    const int32_t f = b.Frame();
    b.Cell(f, 0, tiles[0]).Cell(f, 1, tiles[0], kQvTestSheetFlipX);
    b.Cell(f, 2, tiles[1]).Cell(f, 3, tiles[1], kQvTestSheetFlipX);
    b.Group(f, 0, -8, -32);
    b.Cell(f, 4, tiles[2]).Cell(f, 5, tiles[2], kQvTestSheetFlipX);
    b.Cell(f, 6, tiles[legs]).Cell(f, 7, tiles[3], kQvTestSheetFlipX);
    b.Group(f, 1, -8, -16);
  }
  return b.Bytes();
}

// The same person for the game's own sprite path in the ROM image: graphics
// set 0 holds tile 0 empty, then the five halves and their mirrors (4 bits a
// pixel, planar); the assembly entries of frames 0-7 put them into the four
// 16 x 16 pieces around the foot, the odd frames in mid-step.
void PersonRomPut(QvTestRom& rom) {
  const int32_t gfx = QvTestRomAt(kQvTestObjGfx);
  for (int i = 0; i < 32; i++) QvTestRomPut8(rom, gfx + i, 0);
  for (int k = 0; k < 10; k++) {
    const Art& a = *kArt[k % 5];
    const bool mirror = k >= 5;
    const int32_t tile = gfx + 32 * (1 + k);
    for (int y = 0; y < 8; y++) {
      uint8_t planes[4] = {0, 0, 0, 0};
      for (int x = 0; x < 8; x++)
        for (int b = 0; b < 4; b++)
          if ((Pixel(a, x, y, mirror) >> b) & 1) planes[b] |= uint8_t(0x80 >> x);
      QvTestRomPut8(rom, tile + 2 * y, planes[0]);
      QvTestRomPut8(rom, tile + 2 * y + 1, planes[1]);
      QvTestRomPut8(rom, tile + 16 + 2 * y, planes[2]);
      QvTestRomPut8(rom, tile + 17 + 2 * y, planes[3]);
    }
  }
  auto left = [](int part) { return uint16_t(1 + part); };
  auto right = [](int part) { return uint16_t(6 + part); };
  const int32_t asmAt = QvTestRomAt(kQvTestObjAsm);
  for (int f = 0; f < 8; f++) {
    const int legs = (f & 1) ? 4 : 3;
    // Staging tiles: 0-7 the upper row of 8 x 8 tiles, 8-15 the lower;
    // piece i takes 2i and 2i + 1 of both rows.
    uint16_t t[16] = {};
    t[1] = left(0), t[2] = right(0), t[9] = left(1), t[10] = right(1);
    t[5] = left(2), t[6] = right(2), t[13] = left(legs), t[14] = right(3);
    for (int i = 0; i < 16; i++) QvTestRomPut16(rom, asmAt + 40 * f + 2 * i, t[i]);
  }
}

// Every animation the same: the two frames in turn, slowly.
std::vector<uint8_t> PersonAnims() {
  const std::vector<QvTestAnimRecord> steps = {{0, 0, 0, 0, 16}, {1, 1, 1, 1, 16}};
  return QvTestAnimBlob(std::vector<std::vector<QvTestAnimRecord>>(16, steps));
}

// C0/67D7 (op $4A): one byte at a 24-bit address.
void Poke(QvTestScript& sc, uint32_t addr, uint8_t v) {
  sc.Ops({0x4A, uint8_t(addr), uint8_t(addr >> 8), uint8_t(addr >> 16), v});
}

// An object that loads sprite `sprite`, stands on (x, y) and is shown.
void Person(QvTestScript& sc, int object, uint8_t sprite, uint8_t x, uint8_t y) {
  sc.Func(object, 0);
  sc.Ops({0x81, sprite});  // C0/4476: load the sprite record
  sc.Ops({0x8B, x, y});    // C0/4B74: stand on the tile
  sc.Ops({0x90});          // C0/4CD5: show
  sc.Ops({0x00});
}

// Object 0 runs the yard: its init writes the background's 128 colours into
// the palette copy (op $2E $80), puts BG1-BG3 and the sprites on the main
// screen ($0BD7, $7F:1520), sets the view that the objects are drawn in
// ($1D0A-$1D10: the whole yard) and lights the screen at once (op $F0); its
// run waits 40 frames, stages string table 0 and opens the box with string
// 0, and halts. Objects 1 and 3 stand; object 2 walks the road from (3, 10)
// to (12, 10) and back for good.
std::vector<uint8_t> YardScript() {
  QvTestScript sc(4);
  sc.Func(0, 0);
  const uint16_t n = 2 + 2 * 128;
  sc.Ops({0x2E, 0x80, 0x00, uint8_t(n & 0xFF), uint8_t(n >> 8)});
  for (int i = 0; i < 128; i++) {
    const std::array<uint8_t, 3> c = QvTestStandardColour5(i);
    const uint16_t bgr = uint16_t(c[0] | (c[1] << 5) | (c[2] << 10));
    sc.Ops({uint8_t(bgr & 0xFF), uint8_t(bgr >> 8)});
  }
  Poke(sc, 0x7E0BD7, 0x17);
  Poke(sc, 0x7F1520, 0x17);
  Poke(sc, 0x7F1521, 0x00);
  Poke(sc, 0x7E1D0C, 32);
  Poke(sc, 0x7E1D10, 28);
  sc.Ops({0xF0, 0xF0});  // brightness 15 at once
  sc.Ops({0x00});
  sc.Ops({0xAD, 40});                // wait 40 frames
  sc.Ops({0xB8, 0x00, 0x00, 0xC0});  // string table 0
  sc.Ops({0xC1, 0x00});              // box at the top, string 0
  sc.Ops({0xB2});

  Person(sc, 1, kQvTestDemoSprites[0], 4, 5);
  sc.Ops({0xB2});
  Person(sc, 2, kQvTestDemoSprites[1], 3, 10);
  const int32_t loop = sc.Ops({0x96, 12, 10});  // walk to (12, 10)
  sc.Ops({0x96, 3, 10});                        // and back
  const int32_t jump = sc.Ops({0x11, 0x00});
  sc.code[size_t(jump + 1)] = uint8_t(jump + 1 - loop);  // C0/62CB: back to the loop
  Person(sc, 3, kQvTestDemoSprites[2], 9, 6);
  sc.Ops({0xB2});
  return sc.Bytes();
}

}  // namespace

QvTestFieldLocation QvTestDemoLocationMake() {
  QvTestFieldLocation loc = QvTestFieldFrameLocation();
  loc.location = kQvTestDemoLocation;
  loc.rom.location = uint32_t(kQvTestDemoLocation);
  for (int layer = 0; layer < 3; layer++) {
    std::vector<uint8_t>& cells = loc.map.layers[size_t(layer)];
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) cells[size_t(16 * y + x)] = uint8_t(YardCell(layer, x, y));
    for (int y = 0; y < kRows; y++)
      for (int x = 0; x < kCols; x++) QvTestSceneCell(loc.scene, layer, x, y, YardCell(layer, x, y));
  }
  loc.script = YardScript();
  loc.move_tables.clear();
  // The wall and the hedge stop walkers; the road stays clear.
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < kCols; x++) loc.plane_a[size_t(y * loc.collision_width + x)] = 1;
  for (int y = 9; y <= 11; y++)
    for (int x = 1; x < kCols - 1; x++) loc.plane_a[size_t(y * loc.collision_width + x)] = 0;
  return loc;
}

QvTestRom QvTestDemoRom(const QvTestFieldLocation& loc, QvTestLocationPlaced* placed) {
  QvTestRom rom = QvTestFieldLocationRom(loc, placed);
  QvTestObjSpritesPut(rom);
  PersonRomPut(rom);
  QvTestPadConfigPut(rom);  // no pad function held while no button is down
  // One record a person, each with its own 12 colours at $24:0000 + 24 p.
  for (uint8_t p = 0; p < 3; p++) {
    QvTestSpriteRecordPut(rom, kQvTestDemoSprites[p], {0, 0, p, 0, 0});
    const std::array<uint8_t, 3>* c[6] = {&kOutline, &kSkin, &kHair[p], &kShirt[p], &kTrousers[p], &kEyes};
    for (int k = 0; k < 6; k++)
      QvTestRomPut16(rom, 0x240000 + 24 * p + 2 * k,
                     uint16_t(((*c[k])[0] >> 3) | (((*c[k])[1] >> 3) << 5) | (((*c[k])[2] >> 3) << 10)));
  }
  return rom;
}

std::vector<uint8_t> QvTestDemoContainer() {
  const QvTestFieldLocation loc = QvTestDemoLocationMake();
  QvTestContainer c = QvTestFieldLocationContainer(loc);
  for (size_t k = 0; k < 3; k++) {
    QvTestContainerAdd(c, kQvAssetSpriteSheet, kQvTestDemoSprites[k],
                       PersonSheet(kHair[k], kShirt[k], kTrousers[k]));
    QvTestContainerAdd(c, kQvAssetSpriteAnim, kQvTestDemoSprites[k], PersonAnims());
  }
  const std::string line = kQvTestDemoLine;
  QvTestContainerAdd(c, kQvAssetDialogue, 0, QvTestRecordList({std::vector<uint8_t>(line.begin(), line.end())}));
  QvTestFontBuilder font(8);
  for (int32_t g = 0; g < 84; g++) {
    // A plain made-up glyph for every character: a box with a bar whose
    // height tells the glyphs apart.
    font.Row(g, 1, "1111111").Row(g, 10, "1111111");
    for (int32_t r = 2; r < 10; r++) font.Pixel(g, 0, r, 1).Pixel(g, 6, r, 1);
    for (int32_t r = 9 - g % 8; r < 10; r++) font.Pixel(g, 3, r, 2);
  }
  QvTestContainerAdd(c, kQvTestKindTextFont, 0, font.Bytes());
  QvTestLocationPlaced placed{};
  const QvTestRom rom = QvTestDemoRom(loc, &placed);
  QvTestRomExcerptsAdd(c, rom);
  QvTestLzPacketsAdd(c, rom, placed);
  QvTestDemoSoundAdd(c);
  QvTestTablePackAddTo(c, QvTestTablePackMake());
  return QvTestContainerBytes(c);
}
