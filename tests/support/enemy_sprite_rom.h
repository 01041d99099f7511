// Enemies for the combatant sprite tests in a synthetic 4 MB image: each
// enemy's header, its graphics as a literal-only LZ packet, its 12 colours
// and its frames; the cell layout rows shared by every slot (with the sheet
// constants 0, a slot's origin is its video base), each slot's video base and
// OBJ tile list; and the tables-pack guard of the sprite tables.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "support/synthetic_rom.h"
#include "support/table_pack_writer.h"

// A 16 x 16 cell of a frame: the cell words of its top-left, top-right,
// bottom-left and bottom-right tiles (bits 0-10 the graphics tile, bit 14
// mirrored; 0 none) and its signed offset from the foot.
struct QvTestSpriteCell {
  uint16_t words[4];
  int8_t dx, dy;
};

// Layout row `kind` (rows 2 and 5 for kind 2) for frames of `cells` cells:
// two runs of 2 x cells tiles, the second 16 tiles below; frames of that
// kind are 10 x cells bytes.
void QvTestSpriteLayout(QvTestRom& rom, int32_t kind, int32_t cells);
// Slot (0-10): video base 32 x first, so its cells lie on OBJ tiles first,
// first + 2, ... (tile list entries 4 slot on).
void QvTestSpriteSlot(QvTestRom& rom, int32_t slot, int32_t first, int32_t cells);

struct QvTestSpriteEnemy {
  int32_t id;          // also its graphics, frame and palette index
  int32_t gfxOff;      // file offset of the packet
  int32_t framesOff;   // file offset of its frame table
  std::vector<uint8_t> gfx;  // the unpacked graphics, 32 bytes a tile
  uint16_t colours[12];      // colours 1-12
};
void QvTestSpriteEnemyRom(QvTestRom& rom, const QvTestSpriteEnemy& e);
// Frame `frame` of the frame table at framesOff for kind (frames of
// cells.size() cells, as the layout row of that kind says).
void QvTestSpriteFrame(QvTestRom& rom, int32_t framesOff, int32_t kind, int32_t frame,
                       std::span<const QvTestSpriteCell> cells);

// 32 bytes of a tile whose pixels are all colour ci; with column0 only its
// leftmost column is.
std::vector<uint8_t> QvTestSpriteTile(int32_t ci, bool column0 = false);

// A table pack of zeros but what fill writes, loaded while the guard lives;
// every table reads as zeros again afterwards.
class QvTestSpritePack {
 public:
  explicit QvTestSpritePack(const std::function<void(QvTestTablePack&)>& fill);
  ~QvTestSpritePack();
  QvTestSpritePack(const QvTestSpritePack&) = delete;
  QvTestSpritePack& operator=(const QvTestSpritePack&) = delete;
  int Loaded() const { return loaded_; }

 private:
  int loaded_ = 0;
};
