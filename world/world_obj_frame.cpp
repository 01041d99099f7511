/*
 * Follows a slot's animation pointer to its current op and from there to the frame record whose
 * pieces make up the picture. Nothing is kept between calls, so asking for each piece walks the
 * chain again.
 */
#include "world/world_obj_frame.h"

#include "field/wram.h"
#include "world/world.h"
#include "world/world_services.h"

int32_t QvWorldSlotShown(uint32_t slot) {
  const uint32_t base = kQvWorldSlotBase & 0xFFFF;
  // With the base at $0B30, $0B70 is slot 1, while $0B71 falls inside that slot and gives 0.
  if (slot < base || (slot - base) % kQvWorldSlotSize) return 0;
  const uint32_t k = (slot - base) / kQvWorldSlotSize;
  return k < uint32_t(kQvWorldSlots) ? QvWorldSlotShownFlags()[k] : 0;
}

int32_t QvWorldObjFrameAddr(const QvWram* w, uint32_t slot) {
  if (!w) return -1;
  const uint32_t a = 0x7E0000 | (slot & 0xFFFF);
  const uint16_t address = QvWramRead16(w, a + 11);
  const uint8_t* op = QvWorldAnimBytes(QvWramRead8(w, a + 13), address);
  if (!op || op[0] != 4) return -1;
  return op[1] | op[2] << 8;
}

int32_t QvWorldObjPiece(const QvWram* w, uint32_t slot, int32_t i, int32_t* dx, int32_t* dy, uint16_t* tile,
                        uint8_t* flip) {
  if (dx) *dx = 0;
  if (dy) *dy = 0;
  if (tile) *tile = 0;
  if (flip) *flip = 0;
  const int32_t frame = QvWorldObjFrameAddr(w, slot);
  if (frame < 0) return 0;
  const uint8_t bank = QvWramRead8(w, 0x7E0000 | ((slot + 13) & 0xFFFF));
  const uint8_t* head = QvWorldAnimBytes(bank, uint16_t(frame));
  if (!head) return 0;
  const int32_t count = head[0];
  // An index outside the record still returns the count with zeroed outputs, so a caller can ask
  // for the count first.
  if (i < 0 || i >= count) return count;
  const uint8_t* p = QvWorldAnimBytes(bank, uint16_t(frame + 1 + 4 * i));
  if (!p) return count;
  const uint16_t word = uint16_t(p[2] | p[3] << 8);
  if (dx) *dx = int8_t(p[0]);
  if (dy) *dy = int8_t(p[1]);
  // A word of $4123 gives tile $123 and flip 1.
  if (tile) *tile = word & 0x1FF;
  if (flip) *flip = uint8_t((word >> 8) >> 6);
  return count;
}
