#include "menu/item_rules.h"

#include "field/wram.h"

int QvItemUse(QvWram* w, int32_t slot, int32_t entry) {
  (void)w, (void)slot, (void)entry;
  return 0;
}

void QvMenuEffectAmounts(int32_t power, int32_t flags, int32_t random, int32_t out[6]) {
  (void)power, (void)flags, (void)random;
  if (out)
    for (int k = 0; k < 6; k++) out[k] = 0;
}
