#include "support/demo_location.h"
#include "support/demo_sound.h"

#include <array>
#include <set>
#include <string>
#include <utility>

#include "battle/combatant_records.h"
#include "data/asset_container.h"
#include "data/location_tables.h"
#include "support/chest_rom.h"
#include "support/demo_battle.h"
#include "support/demo_chrome.h"
#include "support/demo_font.h"
#include "support/demo_menu_font.h"
#include "support/demo_party.h"
#include "support/demo_save.h"
#include "support/demo_title.h"
#include "support/demo_world.h"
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
// The meadow: 32 x 28 cells (the map packet's first two layers 32 x 32, BG3
// 16 x 16), larger than the screen both ways.
constexpr int kMeadowCols = 32, kMeadowRows = 28;
constexpr int32_t kMeadowData = 0x300000;  // the meadow's packets in the ROM image

// Collision: plane A 1 and plane B 0 stop walkers (plane B's low bits are
// the walk level of both halves of a cell); a floor cell is plane A 0 with
// level 1 on both halves.
constexpr uint8_t kFloorLevel1 = 0x09;
void CollisionSet(QvTestFieldLocation& loc, int x, int y, bool blocked) {
  const size_t i = size_t(y * loc.collision_width + x);
  loc.plane_a[i] = blocked ? 1 : 0;
  loc.plane_b[i] = blocked ? 0 : kFloorLevel1;
  loc.plane_c[i] = 0;
}

// The gate across the yard's road: the game's door tile 230 on row 11, which
// opens to 231 and raises the tile above it (the gate's upper half on row
// 10, 232 to 233), under a hedge post on row 9. Only row 10 goes through;
// the walk takes the door's trigger on the row below the one it walks, so
// the gate opens as the lead walks into it.
constexpr int kGateX = kQvTestDemoGateX;
constexpr uint16_t kGateDoor = 230, kGateTop = 232;
constexpr uint8_t kDoorTrigger = 0x20;  // plane B bit 5: the walk's door trigger

// The chest: BG1 tile 254 of the upper tile set (record 510) closed, 255
// (record 511) open; the game's chest tiles, which the opening turns from
// one to the other and a load turns for a chest opened before.
constexpr int kChestX = kQvTestDemoChestX, kChestY = kQvTestDemoChestY;
constexpr uint16_t kChestClosed = 256 + 254;

// The yard: BG2 is grass (record 2) with a road of record 7 along rows 9-11;
// BG1 holds a wall along the top (record 1), a hedge of stripes (record 3)
// on row 2, flower beds of triangles (record 5), a planter of beds round the
// bordered tile (high) in the middle and the checker (high); BG3 a few
// stripes over the road's edge. The planter keeps the lead's start, the free
// cell nearest the middle, below the box at the top.
uint16_t YardCell(int layer, int x, int y) {
  if (layer == 1) return (y >= 9 && y <= 11) ? 7 : 2;
  if (layer == 2) return (y == 12 && x % 3 == 0) ? 2 : 0;
  if (y < 2) return 1;
  if (y == 2) return 3;
  if ((x == 1 || x == 14) && y >= 4 && y <= 7) return 5;
  if (x == 11 && y == 5) return 4;
  if (x == 7 && y == 6) return 6;
  if (x >= 6 && x <= 8 && y >= 5 && y <= 6) return 5;
  if (x == kGateX && y == 9) return 3;
  if (x == kGateX && y == 10) return kGateTop;
  if (x == kGateX && y == 11) return kGateDoor;
  if (x == kChestX && y == kChestY) return kChestClosed;
  return 0;
}

// The meadow: BG2 grass with a road (record 7) along rows 13-15 from its
// west edge to column 24; BG1 a wall along the top two rows (record 1),
// hedges of stripes (record 3) round the other edges, broken where the road
// leaves to the west, flower beds (record 5) and checker stones (record 4,
// high) scattered over the grass; no BG3.
uint16_t MeadowCell(int layer, int x, int y) {
  const bool road = y >= 13 && y <= 15 && x <= 24;
  if (layer == 1) return road ? 7 : 2;
  if (layer == 2) return 0;
  if (x >= kMeadowCols || y >= kMeadowRows) return 0;
  if (y < 2) return 1;
  if (road) return 0;
  if (x == 0 || x == kMeadowCols - 1 || y == kMeadowRows - 1) return 3;
  if ((x % 7 == 3 && y % 6 == 4) || (x == 20 && y >= 18 && y <= 23)) return 5;
  if (x % 9 == 6 && y % 8 == 7) return 4;
  return 0;
}

// The chest's colours, background colours 97-102 (palette 6, which no other
// record takes): outline, wood, the wood's light edge, the gold bands, the
// open chest's inside and the keyhole.
constexpr uint8_t kChestPalette = 96;
constexpr std::array<std::array<uint8_t, 3>, 6> kChestColours5 = {
    {{5, 3, 2}, {19, 10, 4}, {26, 16, 7}, {31, 25, 6}, {3, 2, 2}, {1, 1, 1}}};

// The chest's left halves, 8 x 8 tiles (the right halves are their mirror):
// closed, the lid over the body with its lock; open, the lid raised behind
// the dark inside.
constexpr std::array<const char*, 8> kChestClosedTop = {"........", "........", "...11111", "..133333",
                                                        ".1322222", ".1222222", ".1222222", ".1111114"};
constexpr std::array<const char*, 8> kChestClosedLow = {".1444446", ".1222224", ".1222224", ".1222222",
                                                        ".1222222", ".1444444", ".1111111", "........"};
constexpr std::array<const char*, 8> kChestOpenTop = {"..111111", ".1333333", ".1222222", ".1222222",
                                                      ".1111111", ".1555555", ".1554555", ".1111111"};
constexpr std::array<const char*, 8> kChestOpenLow = {".1444444", ".1222222", ".1222222", ".1222222",
                                                      ".1222222", ".1444444", ".1111111", "........"};

// The chest's tiles (16-19 of the tile set) and its two records, put in the
// scene and, as the other records are, in the ROM's assembly records; the
// map packet's byte is the tile, its cell property the set.
void ChestPut(QvTestFieldLocation& loc) {
  const std::array<const char*, 8>* art[4] = {&kChestClosedTop, &kChestClosedLow, &kChestOpenTop, &kChestOpenLow};
  for (int k = 0; k < 4; k++) {
    QvTestTile t{};
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) {
        const char ch = (*art[k])[size_t(y)][x];
        t[size_t(8 * y + x)] = ch >= '1' && ch <= '9' ? uint8_t(ch - '0') : 0;
      }
    loc.scene.tiles[16 + k] = t;
  }
  for (uint16_t open = 0; open < 2; open++) {
    const uint16_t top = uint16_t(16 + 2 * open), low = uint16_t(top + 1);
    const QvTestRecord r = {QvTestQuad{top, kChestPalette, 0}, QvTestQuad{top, kChestPalette, kQvTestHFlip},
                            QvTestQuad{low, kChestPalette, 0}, QvTestQuad{low, kChestPalette, kQvTestHFlip}};
    loc.scene.records[kChestClosed + open] = r;
    for (size_t q = 0; q < 4; q++) {
      uint16_t e = uint16_t((256 + r[q].tile) | ((r[q].palette / 16) << 10));
      if (r[q].flags & kQvTestHFlip) e |= 0x4000;
      loc.rom.tile_asm[8 * size_t(kChestClosed + open) + 2 * q] = uint8_t(e);
      loc.rom.tile_asm[8 * size_t(kChestClosed + open) + 2 * q + 1] = uint8_t(e >> 8);
    }
  }
  for (size_t k = 0; k < kChestColours5.size(); k++)
    for (size_t c = 0; c < 3; c++)
      loc.scene.palette[3 * (kChestPalette + 1 + k) + c] = QvTestWiden(kChestColours5[k][c]);
  // Layer 1's cell properties: property 1 bit 0 (the upper tile set) on the
  // chest's cell alone, so a load shows an opened chest open.
  const int at = 16 * kChestY + kChestX;
  loc.map.properties = {0x80, 0x00, 0x00, uint8_t(at), 0x01, 0x00, 0x00, 0x80, 0x00, 0x00, uint8_t(255 - at)};
}

// A person 16 x 32 from the foot, as 8 x 8 tiles of its left half (the
// right half is their mirror): head top and bottom, body, legs standing and
// in mid-step. Colours: 1 outline, 2 skin, 3 hair, 4 shirt, 5 trousers,
// 6 eyes.
using Art = std::array<const char*, 8>;
using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kOutline = {24, 20, 28}, kSkin = {240, 200, 160}, kEyes = {255, 255, 255};
// Persons 0-2 are the yard's; person 3 is the lead.
constexpr std::array<Rgb, 4> kHair = {{{120, 60, 20}, {230, 200, 60}, {40, 40, 48}, {200, 90, 30}}};
constexpr std::array<Rgb, 4> kShirt = {{{200, 40, 40}, {40, 120, 220}, {60, 170, 80}, {250, 250, 250}}};
constexpr std::array<Rgb, 4> kTrousers = {{{50, 60, 120}, {90, 60, 40}, {110, 110, 120}, {30, 30, 40}}};
// The made-up enemy: the same figure as a green-skinned imp in a purple
// hood and a black tunic, with red eyes.
constexpr Rgb kImpSkin = {90, 200, 70}, kImpHood = {130, 40, 160}, kImpTunic = {30, 24, 36},
              kImpLegs = {120, 30, 40}, kImpEyes = {255, 40, 40};
// Background colours 9-11 (BGR555), which the text box's letters take: white
// and two greys.
constexpr uint16_t kTextColours[3] = {0x7FFF, 0x5294, 0x2108};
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
                                 const std::array<uint8_t, 3>& trousers, const Rgb& skin = kSkin,
                                 const Rgb& eyes = kEyes) {
  QvTestSheetBuilder b(0);
  b.Colour(1, kOutline[0], kOutline[1], kOutline[2]).Colour(2, skin[0], skin[1], skin[2]);
  b.Colour(6, eyes[0], eyes[1], eyes[2]).Colour(3, hair[0], hair[1], hair[2]).Colour(4, shirt[0], shirt[1], shirt[2]);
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

// The made-up enemy's sheet: the figure in the imp's colours.
std::vector<uint8_t> ImpSheet() {
  return PersonSheet(kImpHood, kImpTunic, kImpLegs, kImpSkin, kImpEyes);
}

// The figure's tiles for the game's own sprite paths: tile 0 empty, then
// the five halves and their mirrors (4 bits a pixel, planar).
// The same person for the game's own sprite path in the ROM image: graphics
// set 0 holds the figure's tiles; the assembly entries of frames 0-7 put them into the four
// 16 x 16 pieces around the foot, the odd frames in mid-step.
QvTestDemoFigureTiles FigureTiles() {
  QvTestDemoFigureTiles t(32 * 11, 0);
  for (int k = 0; k < 10; k++) {
    const Art& a = *kArt[k % 5];
    const bool mirror = k >= 5;
    uint8_t* tile = t.data() + 32 * (1 + k);
    for (int y = 0; y < 8; y++) {
      uint8_t planes[4] = {0, 0, 0, 0};
      for (int x = 0; x < 8; x++)
        for (int b = 0; b < 4; b++)
          if ((Pixel(a, x, y, mirror) >> b) & 1) planes[b] |= uint8_t(0x80 >> x);
      tile[2 * y] = planes[0];
      tile[2 * y + 1] = planes[1];
      tile[16 + 2 * y] = planes[2];
      tile[17 + 2 * y] = planes[3];
    }
  }
  return t;
}

void PersonRomPut(QvTestRom& rom) {
  QvTestRomPutBlock(rom, QvTestRomAt(kQvTestObjGfx), FigureTiles());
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

// C0/9F6F's arm table at C0/9FF7, by the walk's direction class (its
// folded horizontal step in bits 1-3, 2 (walking) or 4 (running) east and 6
// or 8 west, its folded vertical step in bits 4-6, $10 or $20 south and $30
// or $40 north): one-facing arms
// (facing 0 north, 1 south, 2 west, 3 east; a diagonal faces along its
// horizontal step) that go on to C0/A171's walking animation.
void FacingArmsPut(QvTestRom& rom) {
  for (uint8_t facing = 0; facing < 4; facing++) {
    const uint16_t arm = uint16_t(0xA079 + 10 * facing);
    QvTestRomPut8(rom, arm + 3, facing);
    QvTestRomPut16(rom, arm + 8, uint16_t(0xA171 - (arm + 10)));
  }
  for (int c = 2; c < 0x80; c += 2) {
    const int h = c & 0x0E, v = c & 0x70;
    int facing = -1;
    if (v == 0x10 || v == 0x20) facing = 1;
    if (v == 0x30 || v == 0x40) facing = 0;
    if (h == 2 || h == 4) facing = 3;
    if (h == 6 || h == 8) facing = 2;
    if (facing >= 0) QvTestRomPut16(rom, 0x9FF7 + c, uint16_t(0xA079 + 10 * facing));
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

// The lead: party member 0 (in party slot 0 from the start) becomes the
// object, stands where the location is entered and waits at player control.
void Lead(QvTestScript& sc, int object) {
  sc.Func(object, 0);
  sc.Ops({0x57});  // C0/41E4: party member 0
  sc.Ops({0x00});
  sc.Ops({0xB0});
}

// What an object says when the lead talks to it (function 1): string
// `line` of table 0 in a box at the bottom.
void TalkLine(QvTestScript& sc, int object, uint8_t line) {
  sc.Func(object, 1);
  sc.Ops({0xB8, 0x00, 0x00, 0xC0});  // string table 0
  sc.Ops({0xC2, line});              // box at the bottom
  sc.Ops({0x00});
}

// Object 0's init of both locations: the background's 128 colours into the
// palette copy (op $2E $80), BG1-BG3 and the sprites on the main screen
// ($0BD7, $7F:1520), the view the objects are drawn in ($1D0C, $1D10: the
// screen) and the screen lit at once (op $F0).
void Director(QvTestScript& sc) {
  sc.Func(0, 0);
  const uint16_t n = 2 + 2 * 128;
  sc.Ops({0x2E, 0x80, 0x00, uint8_t(n & 0xFF), uint8_t(n >> 8)});
  for (int i = 0; i < 128; i++) {
    const std::array<uint8_t, 3> c = QvTestStandardColour5(i);
    uint16_t bgr = uint16_t(c[0] | (c[1] << 5) | (c[2] << 10));
    if (i >= 9 && i <= 11) bgr = kTextColours[i - 9];  // the text box's letters
    if (i > kChestPalette && i <= kChestPalette + int(kChestColours5.size())) {
      const std::array<uint8_t, 3>& k = kChestColours5[size_t(i - kChestPalette - 1)];
      bgr = uint16_t(k[0] | (k[1] << 5) | (k[2] << 10));
    }
    sc.Ops({uint8_t(bgr & 0xFF), uint8_t(bgr >> 8)});
  }
  Poke(sc, 0x7E0BD7, 0x17);
  Poke(sc, 0x7F1520, 0x17);
  Poke(sc, 0x7F1521, 0x00);
  Poke(sc, 0x7E1D0C, 32);
  Poke(sc, 0x7E1D10, 28);
  sc.Ops({0xF0, 0xF0});  // brightness 15 at once
  sc.Ops({0x00});
}

// The yard's made-up enemy: an enemy sprite (op $83, slot 0 of the battle's
// enemies) standing on its tile; walking into it (function 2, the touch)
// sets bit 0 of $0117, the field's request for a battle, which stages the
// objects on screen as the battle's combatants.
void Enemy(QvTestScript& sc, int object) {
  sc.Func(object, 0);
  sc.Ops({0x83, kQvTestDemoEnemyId, kQvTestDemoEnemyFlags});  // C0/46DF: enemy sprite, mode 5
  sc.Ops({0x8B, uint8_t(kQvTestDemoEnemyX), uint8_t(kQvTestDemoEnemyY)});
  sc.Ops({0x90});
  sc.Ops({0x00});
  sc.Ops({0xB2});
  sc.Func(object, 2);
  Poke(sc, 0x7E0117, 0x01);
  sc.Ops({0x00});
}

// The yard's objects: 0 runs it (its run waits 40 frames and, the first
// time the yard is entered, marks the story byte $7F:0000 that the box was
// shown, stages string table 0 and opens the box with string 0; then it
// halts); 1
// and 3 stand (1 says line 1 when talked to); 2 walks the road from (3, 10)
// to (12, 10) and back for good; 4 is the lead; 5 the made-up enemy.
std::vector<uint8_t> YardScript() {
  QvTestScript sc(6);
  Director(sc);
  sc.Ops({0xAD, 40});                        // wait 40 frames
  const int32_t test = sc.Ops({0x18, 0x01, 0x00});  // C0/6442: on while the story byte is below 1
  Poke(sc, 0x7F0000, 0x01);
  sc.Ops({0xB8, 0x00, 0x00, 0xC0});          // string table 0
  sc.Ops({0xC1, 0x00});                      // box at the top, string 0
  const int32_t halt = sc.Ops({0xB2});
  sc.code[size_t(test + 2)] = uint8_t(halt - (test + 2));  // else on to the halt

  Person(sc, 1, kQvTestDemoSprites[0], 4, 5);
  sc.Ops({0xB2});
  TalkLine(sc, 1, 1);
  Person(sc, 2, kQvTestDemoSprites[1], 3, 10);
  const int32_t loop = sc.Ops({0x96, 12, 10});  // walk to (12, 10)
  sc.Ops({0x96, 3, 10});                        // and back
  const int32_t jump = sc.Ops({0x11, 0x00});
  sc.code[size_t(jump + 1)] = uint8_t(jump + 1 - loop);  // C0/62CB: back to the loop
  Person(sc, 3, kQvTestDemoSprites[2], 9, 6);
  QvTestDemoPartyPokes(sc);  // the party the main menu shows, beside the box's run
  sc.Ops({0xB2});
  Lead(sc, 4);
  Enemy(sc, 5);
  return sc.Bytes();
}

// The meadow's objects: 0 runs it and halts, 1 stands by the road and says
// line 2, 2 is the lead.
std::vector<uint8_t> MeadowScript() {
  QvTestScript sc(3);
  Director(sc);
  sc.Ops({0xB2});
  Person(sc, 1, kQvTestDemoSprites[2], 12, 11);
  sc.Ops({0xB2});
  TalkLine(sc, 1, 2);
  Lead(sc, 2);
  return sc.Bytes();
}

// The layers of a location into both its map packet and its scene records;
// the scene's layers are `cols` x `rows` cells (BG3 16 x 14).
template <typename Cell>
void LayersPut(QvTestFieldLocation& loc, int cols, int rows, Cell cell) {
  for (int layer = 0; layer < 3; layer++) {
    const int w = layer == 2 ? 16 : (cols > 16 ? 32 : 16), h = layer == 2 ? 16 : (rows > 16 ? 32 : 16);
    std::vector<uint8_t>& cells = loc.map.layers[size_t(layer)];
    cells.assign(size_t(w * h), 0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) cells[size_t(w * y + x)] = uint8_t(cell(layer, x, y));
    const int sw = layer == 2 ? 16 : cols, sh = layer == 2 ? 14 : rows;
    loc.scene.width[layer] = sw;
    loc.scene.height[layer] = sh;
    QvTestSceneFill(loc.scene, layer, 0);
    for (int y = 0; y < sh; y++)
      for (int x = 0; x < sw; x++) QvTestSceneCell(loc.scene, layer, x, y, cell(layer, x, y));
  }
}

}  // namespace

QvTestFieldLocation QvTestDemoLocationMake() {
  QvTestFieldLocation loc = QvTestFieldFrameLocation();
  loc.location = kQvTestDemoLocation;
  loc.rom.location = uint32_t(kQvTestDemoLocation);
  LayersPut(loc, kCols, kRows, YardCell);
  loc.script = YardScript();
  loc.move_tables.clear();
  // Walls, hedges, beds and the front tiles stop walkers; the road stays
  // clear, and its east end is the way to the meadow.
  for (int y = 0; y < kRows; y++)
    for (int x = 0; x < kCols; x++) CollisionSet(loc, x, y, YardCell(0, x, y) != 0 && YardCell(0, x, y) != kGateTop);
  loc.plane_b[size_t(11 * loc.collision_width + kGateX)] |= kDoorTrigger;
  // The gate's pictures: brown bars (the stripes in colour 82) closed, a
  // pale frame (the border in colour 22) open, and their assembly records in
  // the ROM as the other records' (character 256 + tile, palette base / 16).
  const QvTestRecord bars = {QvTestQuad{2, 80, 0}, QvTestQuad{2, 80, 0}, QvTestQuad{2, 80, 0}, QvTestQuad{2, 80, 0}};
  const QvTestRecord frame = {QvTestQuad{5, 16, 0}, QvTestQuad{5, 16, 0}, QvTestQuad{5, 16, 0}, QvTestQuad{5, 16, 0}};
  for (uint16_t r : {kGateDoor, kGateTop}) {
    loc.scene.records[r] = bars;
    loc.scene.records[r + 1] = frame;
  }
  for (uint16_t r = kGateDoor; r < kGateDoor + 4; r++)
    for (size_t q = 0; q < 4; q++) {
      const QvTestQuad& quad = loc.scene.records[r][q];
      const uint16_t e = uint16_t((256 + quad.tile) | ((quad.palette / 16) << 10));
      loc.rom.tile_asm[8 * size_t(r) + 2 * q] = uint8_t(e);
      loc.rom.tile_asm[8 * size_t(r) + 2 * q + 1] = uint8_t(e >> 8);
    }
  ChestPut(loc);
  loc.rom.zones = {{uint8_t(kQvTestDemoYardExitX), 9, 0x82, uint8_t(kQvTestDemoMeadow), 0x02,
                    uint8_t(kQvTestDemoMeadowArrivalX), uint8_t(kQvTestDemoMeadowArrivalY)}};
  return loc;
}

QvTestFieldLocation QvTestDemoMeadowMake() {
  QvTestFieldLocation loc = QvTestFieldFrameLocation();
  QvTestFieldLocationSecondRecords(loc, kQvTestDemoMeadow);
  loc.bounds = {0, 0, uint8_t(kMeadowCols - 1), uint8_t(kMeadowRows - 1)};
  // Map bytes 0 and 1: BG1 and BG2 32 x 32 cells, BG3 16 x 16.
  loc.map.settings[0] = 0x55;
  loc.map.settings[1] = 0x80;
  // Four runs of 256 cells of BG1 with property bytes 0.
  loc.map.properties.clear();
  for (int k = 0; k < 4; k++) loc.map.properties.insert(loc.map.properties.end(), {0x80, 0x00, 0x00, 0x00});
  loc.scene.priority.assign(size_t(kMeadowCols * kMeadowRows), 0);
  // Every layer scrolls with the camera.
  loc.scene.trailer[0] = loc.scene.trailer[1] = loc.scene.trailer[2] = 0;
  LayersPut(loc, kMeadowCols, kMeadowRows, MeadowCell);
  loc.script = MeadowScript();
  loc.move_tables.clear();
  loc.collision_width = kMeadowCols;
  loc.collision_height = kMeadowRows;
  const size_t cells = size_t(kMeadowCols * kMeadowRows);
  loc.plane_a.assign(cells, 0);
  loc.plane_b.assign(cells, 0);
  loc.plane_c.assign(cells, 0);
  for (int y = 0; y < kMeadowRows; y++)
    for (int x = 0; x < kMeadowCols; x++) CollisionSet(loc, x, y, MeadowCell(0, x, y) != 0 && MeadowCell(0, x, y) != 4);
  // The road's west end leads back to the yard, facing west (style 3).
  loc.rom.zones = {{0, 13, 0x82, uint8_t(kQvTestDemoLocation), 0x06, uint8_t(kQvTestDemoYardArrivalX),
                    uint8_t(kQvTestDemoYardArrivalY)}};
  QvTestDemoWorldExitAdd(loc);
  return loc;
}
QvTestRom QvTestDemoRom(const QvTestFieldLocation& loc, QvTestLocationPlaced* placed) {
  QvTestRom rom = QvTestFieldLocationRom(loc, placed);
  QvTestObjSpritesPut(rom);
  PersonRomPut(rom);
  QvTestPadConfigPut(rom);  // no pad function held while no button is down
  // One record a person, each with its own 12 colours at $24:0000 + 24 p;
  // the lead's is party member 0's record.
  for (uint8_t p = 0; p < 4; p++) {
    QvTestSpriteRecordPut(rom, p < 3 ? kQvTestDemoSprites[p] : 0, {0, 0, p, 0, 0});
    const std::array<uint8_t, 3>* c[6] = {&kOutline, &kSkin, &kHair[p], &kShirt[p], &kTrousers[p], &kEyes};
    for (int k = 0; k < 6; k++)
      QvTestRomPut16(rom, 0x240000 + 24 * p + 2 * k,
                     uint16_t(((*c[k])[0] >> 3) | (((*c[k])[1] >> 3) << 5) | (((*c[k])[2] >> 3) << 10)));
  }
  // The enemy's record among the enemies' 10-byte ones (the battle's
  // header of it too) and its battle graphics, with its colours after the
  // people's.
  QvTestDemoBattleRomPut(rom, kQvTestDemoEnemyId, 4, FigureTiles());
  QvTestDemoPartyRomPut(rom, FigureTiles());
  QvTestDemoHudRomPut(rom);
  // The field reads the same record's first bytes as its graphics, assembly
  // and frame sets: those sets 4 are the people's.
  const QvTestSpriteTables sets;
  QvTestSpriteGfxPut(rom, sets, 4, kQvTestObjGfx);
  QvTestSpriteAsmPut(rom, sets, 4, kQvTestObjAsm);
  QvTestSpriteFramesPut(rom, sets, 4, kQvTestObjFrames, kQvTestObjFrames + 256, kQvTestObjDurations);
  const std::array<uint8_t, 3>* imp[6] = {&kOutline, &kImpSkin, &kImpHood, &kImpTunic, &kImpLegs, &kImpEyes};
  for (int k = 0; k < 6; k++)
    QvTestRomPut16(rom, 0x240000 + 24 * 4 + 2 * k,
                   uint16_t(((*imp[k])[0] >> 3) | (((*imp[k])[1] >> 3) << 5) | (((*imp[k])[2] >> 3) << 10)));
  // The yard's one chest (the standard location's two would stand in it
  // unseen) with its gold, and the messages of the three kinds in the text
  // codes (the item's names none, as no chest gives an item).
  QvTestChestTablePut(rom, {{kQvTestDemoLocation, {{uint16_t(kChestY << 8 | kChestX),
                                                     uint16_t(0x8000 | kQvTestDemoChestGold / 2)}}}});
  QvTestChestMessagePut(rom, 0, 0x1000, QvTestChestText("Found @!"));
  QvTestChestMessagePut(rom, 1, 0x1100, QvTestChestText("Found # gold coins in the chest!"));
  QvTestChestMessagePut(rom, 2, 0x1200, QvTestChestText(kQvTestDemoChestEmpty));
  FacingArmsPut(rom);
  QvTestDemoFontRomPut(rom);
  QvTestDemoMenuRomPut(rom);
  return rom;
}

// The meadow's packets, header and exit into the yard's ROM image: both puts
// start their zone records at the same place, so the yard's records are laid
// out there and the meadow's follow them.
static QvTestLocationPlaced MeadowRomPut(QvTestRom& rom, const QvTestFieldLocation& yard,
                                         const QvTestFieldLocation& meadow) {
  const QvTestLocationPlaced placed = QvTestLocationPut(rom, QvTestFieldLocationRecord(meadow), kMeadowData);
  const uint16_t start = uint16_t(kQvTestZoneRecordsAt);
  const uint16_t mid = uint16_t(start + kQvZoneRecordSize * yard.rom.zones.size());
  const uint16_t end = uint16_t(mid + kQvZoneRecordSize * meadow.rom.zones.size());
  QvTestRomPut16(rom, kQvZoneTable + 2 * yard.location, start);
  QvTestRomPut16(rom, kQvZoneTable + 2 * meadow.location, mid);
  for (int32_t l = meadow.location + 1; l < 512; l++) QvTestRomPut16(rom, kQvZoneTable + 2 * l, end);
  for (size_t k = 0; k < yard.rom.zones.size(); k++)
    QvTestRomPutBlock(rom, kQvZoneTable + start + kQvZoneRecordSize * int32_t(k), yard.rom.zones[k]);
  for (size_t k = 0; k < meadow.rom.zones.size(); k++)
    QvTestRomPutBlock(rom, kQvZoneTable + mid + kQvZoneRecordSize * int32_t(k), meadow.rom.zones[k]);
  return placed;
}

std::vector<uint8_t> QvTestDemoContainer(uint16_t enemyHp) {
  const QvTestFieldLocation loc = QvTestDemoLocationMake();
  QvTestContainer c = QvTestFieldLocationContainer(loc);
  // The meadow's records beside the yard's (what both share is the yard's).
  const QvTestFieldLocation meadow = QvTestDemoMeadowMake();
  std::set<std::pair<uint32_t, uint32_t>> have;
  for (const QvTestAsset& e : c.assets) have.insert({e.kind, e.index});
  for (QvTestAsset& e : QvTestFieldLocationContainer(meadow).assets)
    if (have.insert({e.kind, e.index}).second) c.assets.push_back(std::move(e));
  for (size_t k = 0; k < 3; k++) {
    QvTestContainerAdd(c, kQvAssetSpriteSheet, kQvTestDemoSprites[k],
                       PersonSheet(kHair[k], kShirt[k], kTrousers[k]));
    QvTestContainerAdd(c, kQvAssetSpriteAnim, kQvTestDemoSprites[k], PersonAnims());
  }
  // The enemy's sheet, by its sprite number (enemy sprites follow the 256
  // others).
  QvTestContainerAdd(c, kQvAssetSpriteSheet, 256 + kQvTestDemoEnemyId, ImpSheet());
  QvTestContainerAdd(c, kQvAssetSpriteAnim, 256 + kQvTestDemoEnemyId, PersonAnims());
  // The lead: party member 0's sheet.
  QvTestContainerAdd(c, kQvAssetSpriteSheet, 0, PersonSheet(kHair[3], kShirt[3], kTrousers[3]));
  QvTestContainerAdd(c, kQvAssetSpriteAnim, 0, PersonAnims());
  std::vector<std::vector<uint8_t>> lines;
  for (const char* line : kQvTestDemoLines) lines.emplace_back(line, line + std::string(line).size());
  QvTestContainerAdd(c, kQvAssetDialogue, 0, QvTestRecordList(lines));
  QvTestContainerAdd(c, kQvTestKindTextFont, 0, QvTestDemoFontRecord());
  QvTestContainerAdd(c, kQvTestKindTileFont, 0, QvTestDemoMenuFont());
  QvTestLocationPlaced placed{};
  QvTestRom rom = QvTestDemoRom(loc, &placed);
  if (enemyHp) QvTestRomPut16(rom, kQvBattleEnemyStats + 23 * kQvTestDemoEnemyId, enemyHp);
  const QvTestLocationPlaced titlePlaced = QvTestDemoTitleRomPut(rom, loc);
  const QvTestLocationPlaced meadowPlaced = MeadowRomPut(rom, loc, meadow);
  QvTestRomExcerptsAdd(c, rom);
  QvTestLzPacketsAdd(c, rom, placed);
  QvTestLzPacketsAdd(c, rom, meadowPlaced);
  QvTestDemoTitleAdd(c, rom, loc, titlePlaced);
  QvTestDemoBattlePacketsAdd(c, rom);
  QvTestDemoSoundAdd(c);
  QvTestDemoWorldAdd(c);
  QvTestTablePack pack = QvTestTablePackMake();
  QvTestDemoTitlePack(pack);
  QvTestDemoChromeSet(pack);
  QvTestDemoPartyPackPut(pack);
  QvTestDemoSavePackPut(pack);
  QvTestTablePackAddTo(c, pack);
  return QvTestContainerBytes(c);
}
