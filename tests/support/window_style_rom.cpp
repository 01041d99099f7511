/*
 * Writes window-style tiles and colours at fixed ROM offsets. Fill goes through the solid-tile
 * writer, which goes through the row writer.
 */
#include "support/window_style_rom.h"

static constexpr int32_t kTiles = 0x3F9E10;
static constexpr int32_t kColours = 0x3FB210;

void QvTestWindowStyleTileRow(QvTestRom& rom, int32_t style, int32_t tile, int32_t row, uint8_t p0, uint8_t p1,
                              uint8_t p2, uint8_t p3) {
  const int32_t at = kTiles + 640 * style + 32 * tile;
  // Planes 0 and 1 alternate in the tile's first 16 bytes, planes 2 and 3 in the last 16.
  QvTestRomPut8(rom, at + 2 * row, p0);
  QvTestRomPut8(rom, at + 2 * row + 1, p1);
  QvTestRomPut8(rom, at + 16 + 2 * row, p2);
  QvTestRomPut8(rom, at + 17 + 2 * row, p3);
}

void QvTestWindowStyleTileSolid(QvTestRom& rom, int32_t style, int32_t tile, uint8_t index) {
  // Index 5 sets planes 0 and 2 to 0xFF and clears the others.
  auto plane = [index](int bit) { return uint8_t((index >> bit) & 1 ? 0xFF : 0x00); };
  for (int32_t r = 0; r < 8; r++) QvTestWindowStyleTileRow(rom, style, tile, r, plane(0), plane(1), plane(2), plane(3));
}

void QvTestWindowStyleColour(QvTestRom& rom, int32_t style, int32_t index, uint16_t bgr555) {
  // Styles are only 8 colours apart, so index 8 of one style is index 0 of the next and the later
  // write wins.
  QvTestRomPut16(rom, kColours + 16 * style + 2 * index, bgr555);
}

void QvTestWindowStyleFill(QvTestRom& rom, int32_t style, uint8_t r, uint8_t g, uint8_t b) {
  for (int32_t t = 0; t < 20; t++) QvTestWindowStyleTileSolid(rom, style, t, 1);
  QvTestWindowStyleColour(rom, style, 1, uint16_t((r & 31) | ((g & 31) << 5) | ((b & 31) << 10)));
}
