/*
 * Fills a location with generated bytes, places it in a fresh synthetic ROM and pairs it with a
 * zeroed work RAM that holds only the party. The contents depend solely on the two arguments, so
 * repeated calls give equal fixtures.
 */
#include "support/cost_location.h"

#include "field/wram.h"

namespace {

std::vector<uint8_t> Ramp(size_t n, uint8_t seed) {
  std::vector<uint8_t> out(n);
  // The steps are uneven, 0, 1, 2, 4, 5, 7 from the seed, and wrap at 256.
  for (size_t i = 0; i < n; i++) out[i] = uint8_t(seed + (i * 7) / 5);
  return out;
}

}  // namespace

QvTestCostLocation QvTestCostLocationMake(int objects, bool graphics) {
  QvTestCostLocation t;
  t.rom = QvTestRomMake();
  QvTestLocation& l = t.loc;
  if (graphics) {
    for (size_t i = 0; i < 8; i++) l.gfx[i] = Ramp(4096, uint8_t(0x10 * i));
    l.bg3_gfx = Ramp(4096, 0xB3);
    l.tile_asm = Ramp(2048, 0xA1);
    l.bg3_asm = Ramp(1024, 0xA3);
  } else {
    l.tileset = 0xFF;
    l.bg3_set = 0xFF;
  }
  QvTestMap m;
  m.settings = {0x00, 0x00, 0x01, 0x02, 0x03, 0x00};  // layers 1 and 2 of 16 x 16
  m.layers[0] = Ramp(256, 0x20);
  m.layers[1] = Ramp(256, 0x40);
  m.properties = {0x81, 0x01, 0x02, 0xFF, 0x81, 0x03, 0x04, 0xFF};  // 512 cells in two runs
  l.map_packet = QvTestMapBytes(m);
  l.script_packet = Ramp(64 + 16 * size_t(objects), 0x5C);
  // Replaces the ramp's first byte, the seed, with the count; it must fit a byte, as 256 would be
  // stored as 0.
  l.script_packet[0] = uint8_t(objects);
  l.palettes = Ramp(210, 0x77);
  t.placed = QvTestLocationPut(t.rom, l);
  t.wram.assign(kQvWramSize, 0);
  const uint8_t party[9] = {0x00, 0x01, 0x02, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  for (int i = 0; i < 9; i++) t.wram[0x2980 + size_t(i)] = party[i];
  return t;
}
