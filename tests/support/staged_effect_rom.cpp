/*
 * Chains the shared writers on one ROM image: fx ties the tech's record to the header and layout,
 * and 5 ties the header to its palette, so each number has to match across its calls.
 */
#include "support/staged_effect_rom.h"

#include "support/action_rom.h"
#include "support/effect_stage_rom.h"

QvTestRom QvTestStagedEffectRom(int32_t tech, int32_t fx, uint8_t prog0, uint8_t prog1) {
  QvTestRom rom = QvTestRomMake();
  QvTestActionRomRecord(rom, kQvTestActionTech, tech, 3, uint8_t(fx));
  QvTestFxHeader(rom, fx, prog0, prog1, 5, 0xFF);
  const uint8_t layout[6] = {1, 0, 0, 0, 0x21, 1};
  QvTestFxLayout(rom, fx, layout);
  const uint8_t pal[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  QvTestFxPalette(rom, 5, pal);
  const uint8_t bitmap[2] = {0x80, 0};
  const uint8_t tiles[1] = {0x03};
  QvTestFxMapRecord(rom, 0, 0x8000, 1, bitmap, tiles);
  QvTestFxColumnsPlain(rom);
  return rom;
}
