/*
 * Builds enemies for sprite tests and loads the tables they need. Layout row, slot entries, enemy
 * and frames are written separately, and they fit together only when the caller gives layout, slot
 * and frames the same cell count, and enemy and frames the same frame-table offset. The pack guard
 * works on process-wide tables instead: it zeroes them, loads its pack, and zeroes them again when
 * it goes.
 */
#include "support/enemy_sprite_rom.h"

#include <cstring>

#include "battle/battle_rom_enemy.h"
#include "data/table_pack.h"
#include "data/table_registry.h"
#include "support/battle_rom_fixture.h"
#include "support/lz_writer.h"

void QvTestSpriteLayout(QvTestRom& rom, int32_t kind, int32_t cells) {
  for (int32_t row : {kind, kind == 2 ? 5 : kind}) {
    const int32_t at = 0x0CF3B6 + 14 * row;
    QvTestRomPut16(rom, at + 0, 0x0000);
    QvTestRomPut16(rom, at + 2, 0x0200);
    QvTestRomPut8(rom, at + 12, uint8_t(2 * cells));
    QvTestRomPut8(rom, at + 13, 2);
  }
  QvTestRomPut16(rom, 0x0CF40A + 2 * kind, uint16_t(10 * cells));
  QvTestRomPut16(rom, 0x0CF967, 0);
  QvTestRomPut16(rom, 0x0CF957, 0);
}

void QvTestSpriteSlot(QvTestRom& rom, int32_t slot, int32_t first, int32_t cells) {
  QvTestRomPut16(rom, 0x0CF941 + 2 * slot, uint16_t(32 * first));
  QvTestRomPut16(rom, 0x0CF865 + 2 * slot, uint16_t(0x11B0 + 4 * 4 * slot));
  // Entries are two bytes apart and four belong to a slot, so a fifth cell would fall into the
  // next slot's list. Slot 1 with first 32 and two cells sets entries 4 and 5 to 32 and 34.
  for (int32_t j = 0; j < cells; j++) QvTestRomPut8(rom, 0x0CFAF3 + 2 * (4 * slot + j), uint8_t(first + 2 * j));
}

void QvTestSpriteEnemyRom(QvTestRom& rom, const QvTestSpriteEnemy& e) {
  const uint8_t n = uint8_t(e.id);
  QvTestBattleEnemy h{.gfxIndex = n, .frameIndex = n, .paletteIndex = n, .animIndex = n, .flags = 0,
                      .halfWidth = 8, .height = 16, .gfxPtr = uint32_t(0xC00000 + e.gfxOff),
                      .framePtr = uint32_t(0xC00000 + e.framesOff), .poseTable = 0, .nextPoseTable = 0,
                      .secondTable = 0};
  QvTestBattleRomEnemy(rom, e.id, h);
  std::vector<QvTestLzItem> items;
  for (uint8_t b : e.gfx) items.push_back(QvTestLzLit(b));
  QvTestRomPutBlock(rom, e.gfxOff, QvTestLzEncode(items));
  for (int32_t k = 0; k < 12; k++) QvTestRomPut16(rom, 0x240000 + 24 * n + 2 * k, e.colours[k]);
}

void QvTestSpriteFrame(QvTestRom& rom, int32_t framesOff, int32_t kind, int32_t frame,
                       std::span<const QvTestSpriteCell> cells) {
  (void)kind;
  const int32_t n = int32_t(cells.size());
  // Ten bytes a cell: the top tile words of all cells, then the bottom ones, then the dx, dy
  // pairs. With two cells, frame 1 starts 20 bytes in and its offsets 16 bytes later.
  const int32_t at = framesOff + frame * 10 * n;
  for (int32_t j = 0; j < n; j++) {
    const QvTestSpriteCell& c = cells[size_t(j)];
    QvTestRomPut16(rom, at + 2 * (2 * j), c.words[0]);
    QvTestRomPut16(rom, at + 2 * (2 * j + 1), c.words[1]);
    QvTestRomPut16(rom, at + 2 * (2 * n + 2 * j), c.words[2]);
    QvTestRomPut16(rom, at + 2 * (2 * n + 2 * j + 1), c.words[3]);
    QvTestRomPut8(rom, at + 8 * n + 2 * j, uint8_t(c.dx));
    QvTestRomPut8(rom, at + 8 * n + 2 * j + 1, uint8_t(c.dy));
  }
}

std::vector<uint8_t> QvTestSpriteTile(int32_t ci, bool column0) {
  std::vector<uint8_t> t(32, 0);
  const uint8_t bits = column0 ? 0x80 : 0xFF;
  // Planes 0 and 1 alternate in the first 16 bytes, planes 2 and 3 in the last 16, so ci = 5 fills
  // the even bytes of both halves.
  for (int32_t r = 0; r < 8; r++) {
    if (ci & 1) t[size_t(2 * r)] = bits;
    if (ci & 2) t[size_t(2 * r + 1)] = bits;
    if (ci & 4) t[size_t(16 + 2 * r)] = bits;
    if (ci & 8) t[size_t(17 + 2 * r)] = bits;
  }
  return t;
}

static void ZeroAll() {
  for (const QvTableDesc& d : qvTableDescs) memset(d.dest, 0, d.size);
  QvTableTestReset();
}

QvTestSpritePack::QvTestSpritePack(const std::function<void(QvTestTablePack&)>& fill) {
  QvTestTablePack p = QvTestTablePackMake();
  for (QvTestPackTable& t : p.tables) std::fill(t.data.begin(), t.data.end(), uint8_t(0));
  // Defines that the registry holds as constants keep the value the pack was made with; unknown
  // names and other types become 0.
  for (QvTestPackDefine& d : p.defines)
    if (!QvTableDefineFind(d.name) || QvTableDefineFind(d.name)->type != kQvDefineConstant) d.value = 0;
  fill(p);
  // Comes after fill, so anything fill wrote into a pointer field is replaced by all ones.
  for (QvTestPackTable& t : p.tables)
    for (uint32_t off : t.pointers) QvTestPackTableSet64(t, off, ~uint64_t(0));
  const std::vector<uint8_t> file = QvTestTablePackFile(p);
  char err[256];
  ZeroAll();
  loaded_ = QvTablePackLoadImage("sprites-test-pack", file.data(), file.size(), err, sizeof err);
}

QvTestSpritePack::~QvTestSpritePack() { ZeroAll(); }
