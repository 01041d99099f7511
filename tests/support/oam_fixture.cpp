/*
 * Writes sprites in the console's own layouts: table entries, 4-bit tiles and palette colours. A
 * sprite shows a test's colour only when its entry, its tile and its palette agree. Tiles and
 * colours go to program-wide images, while entries go to the table the caller passes.
 */
#include "support/oam_fixture.h"

#include <cstring>

#include "field/wram.h"
#include "render/vram_image.h"

uint8_t* QvTestOamOf(QvWram* w) { return w ? w->bytes + 0x0700 : nullptr; }

void QvTestOamClear(uint8_t* oam) {
  if (!oam) return;
  // 544 bytes are 128 entries of four bytes plus 32 bytes holding two more bits per sprite.
  memset(oam, 0, 544);
  for (int n = 0; n < 128; n++) oam[4 * n + 1] = 240;
}

void QvTestOamPut(uint8_t* oam, int n, const QvTestSprite& s) {
  if (!oam || n < 0 || n > 127) return;
  oam[4 * n] = uint8_t(s.x & 0xFF);
  oam[4 * n + 1] = s.y;
  oam[4 * n + 2] = s.tile;
  oam[4 * n + 3] = uint8_t((s.table1 ? 1 : 0) | ((s.palette & 7) << 1) | ((s.priority & 3) << 4) |
                           (s.hflip ? 0x40 : 0) | (s.vflip ? 0x80 : 0));
  uint8_t& hi = oam[512 + n / 4];
  int shift = 2 * (n & 3);
  hi = uint8_t(hi & ~(3 << shift));
  // The pair is bit 8 of x, then the size. Sprite 5 at x = -1 stores 0xFF in its entry and sets
  // bit 2 of byte 513; its three neighbours in that byte keep their bits.
  hi = uint8_t(hi | ((((s.x >> 8) & 1) | (s.large ? 2 : 0)) << shift));
}

void QvTestSpriteTilePut(int table, int tile, const uint8_t pixels[64]) {
  uint16_t* words = QvVramImageGet()->words;
  uint32_t byte = (table ? 8192u : 0u) + uint32_t(tile / 16) * 512 + uint32_t(tile % 16) * 32;
  for (int r = 0; r < 8; r++) {
    uint16_t w01 = 0, w23 = 0;
    for (int c = 0; c < 8; c++) {
      uint8_t v = pixels[8 * r + c];
      int bit = 7 - c;
      // Each row splits over four bit planes, leftmost pixel in the highest bit: colour 5 sets
      // planes 0 and 2.
      w01 = uint16_t(w01 | ((v & 1) << bit) | (((v >> 1) & 1) << (8 + bit)));
      w23 = uint16_t(w23 | (((v >> 2) & 1) << bit) | (((v >> 3) & 1) << (8 + bit)));
    }
    words[(byte / 2 + uint32_t(r)) & 0x7FFF] = w01;
    words[(byte / 2 + 8 + uint32_t(r)) & 0x7FFF] = w23;
  }
}

void QvTestSpriteTileSolid(int table, int tile, uint8_t colour) {
  uint8_t px[64];
  memset(px, colour, sizeof px);
  QvTestSpriteTilePut(table, tile, px);
}

void QvTestSpriteLargeTiles(int table, int tile, const uint8_t colours[4]) {
  // The right-hand tiles wrap within their row of 16: tile 15 uses 15, 0, 31 and 16.
  const int at[4] = {tile, (tile & 0xF0) | ((tile + 1) & 15), ((tile + 16) & 0xFF), ((tile + 16) & 0xF0) | ((tile + 1) & 15)};
  for (int k = 0; k < 4; k++) QvTestSpriteTileSolid(table, at[k], colours[k]);
}

void QvTestSpriteColour(QvWram* w, int palette, int colour, uint16_t bgr555) {
  // Sprite palettes fill the upper half of the 256 colours: palette 2, colour 3 is index 163.
  int index = 128 + 16 * (palette & 7) + (colour & 15);
  QvCgramCopy()[index] = bgr555;
  if (w) QvWramWrite16(w, 0x7E2200 + 2 * uint32_t(index), bgr555);
}
