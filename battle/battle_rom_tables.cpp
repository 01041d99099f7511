// The shared view of the program-wide ROM image for the battle's readers.
#include "battle/battle_rom_tables.h"

#include "data/rom_image.h"

int QvBattleRomViewGet(QvBattleRomView* v) {
  v->len = 0;
  v->bytes = QvRomImageGet(&v->len);
  if (!v->bytes) v->len = 0;
  return v->bytes != nullptr;
}

int32_t QvBattleRomWord(int32_t off) {
  QvBattleRomView v;
  return QvBattleRomViewGet(&v) ? QvBattleRomAt16(v, off) : 0;
}

int32_t QvBattleRomLong(int32_t off) {
  QvBattleRomView v;
  return QvBattleRomViewGet(&v) ? int32_t(QvBattleRomAt24(v, off)) : 0;
}
