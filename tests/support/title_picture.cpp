/*
 * Writes synthetic title graphics straight into memory images and globals. The tile builders turn
 * colours into bit planes and store them through QvTitleVramWord, which wraps word addresses at
 * 0x8000. The scene and mode-7 builders clear their target first, so nothing from an earlier test
 * shows through.
 */
#include "support/title_picture.h"

#include <cstring>

#include "data/table_registry.h"
#include "sequence/title_scene.h"

void QvTitleVramWord(uint8_t* vram, uint32_t word, uint16_t value) {
  const uint32_t a = (word & 0x7FFF) * 2;
  vram[a] = uint8_t(value);
  vram[a + 1] = uint8_t(value >> 8);
}

void QvTitleTile4(uint8_t* vram, uint32_t word, uint8_t (*colour)(int x, int y)) {
  for (int y = 0; y < 8; y++) {
    uint8_t planes[4] = {};
    for (int x = 0; x < 8; x++) {
      const uint8_t c = colour(x, y);
      // Each colour bit goes to its own plane, with the leftmost pixel in the top bit: colour 5 at
      // x 0 sets 0x80 in planes 0 and 2.
      for (int p = 0; p < 4; p++)
        if ((c >> p) & 1) planes[p] |= uint8_t(0x80 >> x);
    }
    QvTitleVramWord(vram, word + uint32_t(y), uint16_t(planes[0] | planes[1] << 8));
    // Planes 2 and 3 follow 8 words after planes 0 and 1, so a 4-bit tile takes 16 words.
    QvTitleVramWord(vram, word + 8 + uint32_t(y), uint16_t(planes[2] | planes[3] << 8));
  }
}

void QvTitleTileSolid(uint8_t* vram, uint32_t word, uint8_t colour, int twoBits) {
  const uint8_t p[4] = {uint8_t(colour & 1 ? 0xFF : 0), uint8_t(colour & 2 ? 0xFF : 0),
                        uint8_t(colour & 4 ? 0xFF : 0), uint8_t(colour & 8 ? 0xFF : 0)};
  for (uint32_t y = 0; y < 8; y++) {
    QvTitleVramWord(vram, word + y, uint16_t(p[0] | p[1] << 8));
    // A 2-bit tile is only 8 words long; writing on would overwrite the tile after it. Colour 6 in
    // 4 bits gives rows of 0xFF00, then 0x00FF.
    if (!twoBits) QvTitleVramWord(vram, word + 8 + y, uint16_t(p[2] | p[3] << 8));
  }
}

void QvTitlePictureSceneInit(QvTitleScene* s) {
  memset(s, 0, sizeof *s);
  s->bgMode = 1;
  s->tm = 0x01;
  s->bg1sc = 0x00;
  s->bg2sc = 0x04;      // BG2's map at word $0400
  s->bg12nba = 0x11;    // both layers' characters at word $1000
  s->obsel = 0x02;      // sprites at word $4000
  s->display.inidisp = 0x0F;
  for (int k = 0; k < 256; k++) {
    // Red and green together tell every colour apart.
    const int r = k & 31, g = ((k >> 5) * 3 + 1) & 31, b = (k * 11 + 3) & 31;
    // Colour 33 has red 1, green 4 and blue 14, which packs to 0x3881.
    s->display.palette[k] = uint16_t(r | g << 5 | b << 10);
  }
  memset(s->display.oam, 0xE0, 512);  // every sprite below the picture
}

void QvTitleMode7TablesWipe() {
  memset(qvTitleM7Map, 0, sizeof qvTitleM7Map);
  memset(qvTitleM7Chr, 0, sizeof qvTitleM7Chr);
  QV_TITLE_M7_TILES = QV_TITLE_M7_MAP_R0 = QV_TITLE_M7_MAP_C0 = QV_TITLE_M7_MAP_W = QV_TITLE_M7_MAP_H = 0;
  QV_TITLE_M7_X = QV_TITLE_M7_Y = 0;
}

void QvTitleMode7TablesFill() {
  QvTitleMode7TablesWipe();
  QV_TITLE_M7_MAP_R0 = 2;
  QV_TITLE_M7_MAP_C0 = 2;
  QV_TITLE_M7_MAP_W = 4;
  QV_TITLE_M7_MAP_H = 4;
  // The map uses tiles 1 to 16, and tile 0 counts as well.
  QV_TITLE_M7_TILES = 17;
  for (int k = 0; k < 16; k++) qvTitleM7Map[k] = uint8_t(k + 1);
  // Map row 3, column 4 is entry 6, which holds tile 7, so its pixels are all 23.
  for (int t = 0; t < 17; t++) memset(qvTitleM7Chr + 64 * t, t ? t + 16 : 5, 64);
}
