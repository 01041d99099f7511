#include "menu/party_data.h"

#include "field/wram.h"

void QvSaveBootReset(QvWram* w) {
  if (!w) return;
  for (uint32_t a = 0x7F0000; a <= 0x7F01FF; a++) QvWramWrite8(w, a, 0);
  for (uint32_t a = 0x7E0400; a <= 0x7E04FF; a++) QvWramWrite8(w, a, 0);
  for (uint32_t a = 0x7E2990; a <= 0x7E29AF; a++) QvWramWrite8(w, a, 0);
  // The configuration's defaults.
  static const uint8_t kConfig[12] = {0x84, 0xA0, 0x01, 0x80, 0x08, 0x40, 0x08, 0x02, 0x04, 0x10, 0x20, 0x40};
  static const uint8_t kSwitches[9] = {0x80, 0x08, 0x40, 0x08, 0x02, 0x04, 0x10, 0x20, 0x40};
  for (uint32_t k = 0; k < 12; k++) QvWramWrite8(w, 0x7E2990 + k, kConfig[k]);
  for (uint32_t k = 0; k < 9; k++) QvWramWrite8(w, 0x7E0408 + k, kSwitches[k]);
}
