/*
 * Writes the nine masks and leaves the three settings bytes before them alone.
 */
#include "support/pad_config_rom.h"

void QvTestPadConfigPut(QvTestRom& rom) {
  for (int32_t k = 0; k < 9; k++) QvTestRomPut8(rom, kQvTestPadConfigRom + k, kQvTestPadMasks[k]);
}
