// The combatants' body sizes: the half-width and height the body tests of
// the movement work with.
#include "battle/battle_rom_enemy.h"
#include "battle/combatant_movement.h"

// A party seat, and any body without the enemies' header table, is 8 by 8.
static uint8_t HeaderByte(int32_t c, int32_t id, int32_t at) {
  if (c >= 0 && c < 3) return 8;
  const uint8_t* headers = QvBattleRomEnemyHeaders();
  if (!headers) return 8;
  return headers[kQvBattleEnemyHeaderBytes * (id & 0xFF) + at];
}

uint8_t QvBattleBodyHalfWidth(int32_t c, int32_t id) { return HeaderByte(c, id, 7); }

uint8_t QvBattleBodyHeight(int32_t c, int32_t id) { return HeaderByte(c, id, 8); }
