/*
 * Writes a field object's state back into work RAM: one routine sets its 16-bit map position, the
 * other its screen position and facing before linking and redrawing it. Bad slots are ignored.
 */
#include "battle_draw/end_placement.h"

#include "data/rom_image.h"
#include "field/oam_build.h"
#include "field/sprite_slots.h"
#include "field/wram.h"

static bool SlotOk(int32_t slot) { return slot >= 0 && slot < 128 && !(slot & 1); }

// C0/5B6D: the map position with its four fraction bits.
void QvBattleObjPixelPos(QvWram* w, int32_t slot, int32_t x, int32_t y) {
  if (!w || !SlotOk(slot)) return;
  const uint32_t f = uint32_t(slot);
  // Shifting unsigned keeps negative positions defined, wrapping to 16 bits: 300 becomes $12C0,
  // stored as $C0 then $12.
  const uint16_t mx = uint16_t(uint32_t(x) << 4), my = uint16_t(uint32_t(y) << 4);
  QvWramWrite8(w, 0x7E1800 + f, mx & 0xFFu);
  QvWramWrite8(w, 0x7E1801 + f, mx >> 8);
  QvWramWrite8(w, 0x7E1880 + f, my & 0xFFu);
  QvWramWrite8(w, 0x7E1881 + f, my >> 8);
}

// C0/5B8F: the screen tile, the facing and the sprite of the object.
void QvBattleObjRestore(QvWram* w, int32_t slot, const uint8_t record[5]) {
  if (!w || !record || !SlotOk(slot)) return;
  const uint32_t f = uint32_t(slot);
  // Only the tile's low four bits survive the byte: tile 18, fine 5 gives $25.
  QvWramWrite8(w, 0x7E0A00 + f, uint8_t(record[0] << 4 | (record[2] & 0x0F)));
  QvWramWrite8(w, 0x7E0A80 + f, uint8_t(record[1] << 4 | (record[3] & 0x0F)));
  QvWramWrite8(w, 0x7E0F01 + f, record[4]);
  QvWramWrite8(w, 0x7E1601 + f, 0);
  QvFieldPrioLink(w, slot);
  int32_t romLen = 0;
  const uint8_t* rom = QvRomImageGet(&romLen);
  QvFieldObjFrameDraw(w, rom, romLen, slot);
  QvFieldObjSpriteUpload(w, rom, romLen, slot);
}
