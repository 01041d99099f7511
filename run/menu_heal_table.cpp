#include "data/rom_image.h"
#include "data/rom_view.h"
#include "run/menu_shell.h"

static constexpr int32_t kHealTable = 0x3FCEBB;  // the count-up's steps; a byte of $80 or more ends it

int QvMenuHealStepGoes(int32_t index) {
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  const int32_t at = kHealTable + index;
  if (!rom || index < 0 || at < 0 || at >= len) return 0;
  const QvRomImage* image = QvRomImageRecord();
  if (image && image->blank && image->bytes == rom && !QvRomCovered(at)) return 0;
  return QvRomByte(rom, len, at) < 0x80;
}
