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

// One 4-bit planar tile from 8 rows of 8 hexadecimal colour digits.
static std::array<uint8_t, 32> Tile4(const std::array<const char*, 8>& rows) {
  std::array<uint8_t, 32> t{};
  for (int32_t y = 0; y < 8; y++)
    for (int32_t x = 0; x < 8; x++) {
      const char ch = rows[size_t(y)][x];
      const int32_t v = ch >= 'a' ? ch - 'a' + 10 : ch - '0';
      for (int32_t b = 0; b < 4; b++)
        if ((v >> b) & 1) t[size_t((b < 2 ? 0 : 16) + 2 * y + (b & 1))] |= uint8_t(0x80 >> x);
    }
  return t;
}

void QvTestDemoHudRomPut(QvTestRom& rom) {
  // Line tables: the even sets (the HUD panel at the top, $CA22 bit 0
  // clear) at base 0, the odd ones (the panel at the bottom) at base $20;
  // row k's data at $0E:F600 + 32 k of its layout (the alternate third row
  // shares the third's). Row 0 is the window table: the panel's 48 lines.
  constexpr int32_t kRowsAt = 0x0EF600;
  for (int32_t set = 0; set < 256; set++) QvTestRomPut16(rom, 0x0EF24E + 2 * set, uint16_t(set & 1 ? 0x20 : 0));
  for (int32_t layout = 0; layout < 2; layout++) {
    const int32_t base = 0x20 * layout, rows = kRowsAt + 0x200 * layout;
    for (int32_t k = 0; k < 9; k++) QvTestRomPut16(rom, 0x0EF58E + base + 2 * k, uint16_t((rows & 0xFFFF) + 32 * k));
    QvTestRomPut16(rom, 0x0EF5A0 + base, uint16_t((rows & 0xFFFF) + 32 * 2));
  }
  // No message is opened in the demo's battle: the message window keeps no
  // lines of its own (a window entry there would show an empty strip).
  const uint8_t top[] = {8, 0x97, 0xBE, 48, 0x9B, 0xBE, 127, 0x97, 0xBE, 1, 0x97, 0xBE, 40, 0x97, 0xBE, 0};
  const uint8_t bottom[] = {8, 0x97, 0xBE, 24, 0x97, 0xBE, 127, 0x97, 0xBE, 1, 0x97, 0xBE,
                            48, 0x9B, 0xBE, 16, 0x97, 0xBE, 0};
  QvTestRomPutBlock(rom, kRowsAt, top);
  QvTestRomPutBlock(rom, kRowsAt + 0x200, bottom);
  // The frame rows (6 rows of 32 tile words): corners, edges and the
  // inside's checker of border tiles, palette 0 with priority.
  auto rowOf = [](int32_t r, int32_t col) -> uint16_t {
    const bool left = col == 0, right = col == 31, odd = col % 2 == 1;
    if (r == 0) return left ? 0x20F0 : right ? 0x20F3 : odd ? 0x20F1 : 0x20F2;
    if (r == 5) return left ? 0x20F8 : right ? 0x20FB : odd ? 0x20F9 : 0x20FA;
    const bool upper = r % 2 == 1;
    if (left) return upper ? 0x20F4 : 0x20F6;
    if (right) return upper ? 0x20F5 : 0x20F7;
    const bool swap = ((col - 1) / 2) % 2 == 1;
    const uint16_t base = uint16_t((upper ? 0xFC : 0xFE) + (odd ? 0 : 1));
    return uint16_t((swap ? 0x2300 : 0x2000) | base);
  };
  for (int32_t r = 0; r < 6; r++)
    for (int32_t col = 0; col < 32; col++) QvTestRomPut16(rom, 0x115800 + 64 * r + 2 * col, rowOf(r, col));
  // A seat window's frame pieces (7 words a row): its left edge and six
  // inside words; one beside a shown window starts a word further on.
  for (int32_t r = 0; r < 6; r++)
    for (int32_t i = 0; i < 7; i++) QvTestRomPut16(rom, 0x1159FC + 14 * r + 2 * i, rowOf(r, i));
  QvTestRomPut16(rom, 0x1159FC + 14 * 6, rowOf(5, 7));
  // The border tiles: 0 top left, 1-2 top, 3 top right, 4 and 6 left, 5
  // and 7 right, 8 bottom left, 9-10 bottom, 11 bottom right, 12-19 inside.
  const auto edgeTop = Tile4({"99999999", "99999999", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb",
                              "bbbbbbbb"});
  const auto edgeBottom = Tile4({"bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "99999999",
                                 "99999999"});
  const auto edgeLeft = Tile4({"99bbbbbb", "99bbbbbb", "99bbbbbb", "99bbbbbb", "99bbbbbb", "99bbbbbb", "99bbbbbb",
                               "99bbbbbb"});
  const auto edgeRight = Tile4({"bbbbbb99", "bbbbbb99", "bbbbbb99", "bbbbbb99", "bbbbbb99", "bbbbbb99", "bbbbbb99",
                                "bbbbbb99"});
  const auto topLeft = Tile4({"b9999999", "99999999", "99bbbbbb", "99bbbbbb", "99bbbbbb", "99bbbbbb", "99bbbbbb",
                              "99bbbbbb"});
  const auto topRight = Tile4({"9999999b", "99999999", "bbbbbb99", "bbbbbb99", "bbbbbb99", "bbbbbb99", "bbbbbb99",
                               "bbbbbb99"});
  const auto bottomLeft = Tile4({"99bbbbbb", "99bbbbbb", "99bbbbbb", "99bbbbbb", "99bbbbbb", "99bbbbbb", "99999999",
                                 "b9999999"});
  const auto bottomRight = Tile4({"bbbbbb99", "bbbbbb99", "bbbbbb99", "bbbbbb99", "bbbbbb99", "bbbbbb99",
                                  "99999999", "9999999b"});
  const auto inside = Tile4({"bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb",
                             "bbbbbbbb"});
  const std::array<uint8_t, 32>* tiles[20] = {&topLeft,  &edgeTop,    &edgeTop,    &topRight,   &edgeLeft,
                                              &edgeRight, &edgeLeft,   &edgeRight,  &bottomLeft, &edgeBottom,
                                              &edgeBottom, &bottomRight, &inside,     &inside,     &inside,
                                              &inside,    &inside,     &inside,     &inside,     &inside};
  for (int32_t style = 0; style < 8; style++)
    for (int32_t b = 0; b < 20; b++) QvTestRomPutBlock(rom, 0x3F9E10 + 640 * style + 32 * b, *tiles[b]);
  // Background colours 8-15, which the battle's reveal puts in: the
  // window's white edge (9), a light grey (10) and its dark blue inside
  // (11), the text's colours (palette 2: 9-11), and the highlighted and
  // warning colours of palette 3 (yellow, orange, red).
  const uint16_t colours[8] = {0x0000, 0x7FFF, 0x5294, 0x38C4, 0x0000, 0x239F, 0x0E7F, 0x001F};
  for (int32_t i = 0; i < 8; i++) QvTestRomPut16(rom, 0x3F9C68 + 2 * i, colours[i]);
  // The digits' tiles: the demo font's 0-9 (text codes $D4-$DD).
  for (int32_t d = 0; d < 10; d++) QvTestRomPut8(rom, 0x0CF903 + d, uint8_t(0xD4 + d));
  // Where the party window's rolling update puts a seat's HP (byte offsets
  // into its buffer, two rows a seat): the columns the full draw uses, 20
  // in layout 0, 13 in layout 1 and 19 in layout 2, of the seat's lower row;
  // the seats' name texts 10 bytes apart and their records 128 bytes apart.
  const int32_t hpColumn[3] = {20, 13, 19};
  for (int32_t seat = 0; seat < 3; seat++) {
    for (int32_t layout = 0; layout < 3; layout++)
      QvTestRomPut16(rom, 0x0CFA2F + 6 * layout + 2 * seat, uint16_t(128 * seat + 64 + 2 * hpColumn[layout]));
    QvTestRomPut8(rom, 0x0CF837 + seat, uint8_t(10 * seat));
    QvTestRomPut8(rom, 0x0CF83F + seat, uint8_t(5 * seat));
  }
  for (int32_t c = 0; c < 11; c++) QvTestRomPut16(rom, 0x0CF8ED + 2 * c, uint16_t(128 * c));
}

void QvTestDemoBattlePacketsAdd(QvTestContainer& c, const QvTestRom& rom) {
  std::vector<uint8_t> out(65536);
  for (int32_t off : {kGfx}) {
    const int32_t n = QvLzDecompress(rom.data(), int32_t(rom.size()), out.data(), int32_t(out.size()), off);
    if (n > 0) QvTestContainerAdd(c, kQvAssetLzPacket, uint32_t(off), QvTestLzCacheEntry({out.data(), size_t(n)}, 0, 0));
  }
}
