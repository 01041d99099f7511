/*
 * Copies default settings byte by byte from the ROM image into work RAM.
 */
#include "field/menu_config.h"

#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/wram.h"

static constexpr int32_t kConfigRom = 0x2FCA6;   // $2990-$299B
// Lies 3 bytes into the 12-byte run above and ends with it at 0x2FCB1, so $0408 + k gets the same
// byte as $2993 + k.
static constexpr int32_t kPadMasksRom = 0x2FCA9;  // $0408-$0410: the custom pad's masks

void QvMenuConfigDefaults(QvWram* w) {
  if (!w) return;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  for (int32_t k = 0; k < 12; k++) QvWramWrite8(w, 0x7E2990 + uint32_t(k), QvRomByte(rom, len, kConfigRom + k));
  for (int32_t k = 0; k < 9; k++) QvWramWrite8(w, 0x7E0408 + uint32_t(k), QvRomByte(rom, len, kPadMasksRom + k));
}
