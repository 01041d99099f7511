/*
 * Draws pictures, icons and ROM graphics into a caller's RGB buffer, one QvMenuPixelPut call a
 * pixel. The RGBA entries share BlitRows, while the keyed, indexed and ROM entries decode their
 * own formats and skip their own transparent values. The ROM routines check the image size before
 * they read, then convert the BGR555 colours once, ahead of the pixel loops. Missing buffers draw
 * nothing.
 */
#include "menu/menu_prim_blit.h"

#include "data/rom_view.h"
#include "data/table_registry.h"
#include "menu/menu_context.h"
#include "menu/menu_prim_text.h"

static constexpr int32_t kDigitTiles = 0x3F9390;   // ten 2-plane digit tiles
static constexpr int32_t kDigitShifts = 0x290F8;   // signed lead of a number by its digit count
// The end of the digit tiles: 0x3F9390 plus ten tiles of 16 bytes is 0x3F9430. The shift table
// lies lower, so this one size check covers both.
static constexpr int32_t kDigitRomMin = 0x3F9430;  // the ROM the digits need

static void BlitRows(uint8_t* frame, const uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                     bool flip) {
  if (!frame || !pixels || width <= 0 || height <= 0) return;
  for (int32_t i = 0; i < height; i++) {
    // Flipping only changes which source row is read: at height 16, screen row 0 takes row 15. The
    // 64-bit product keeps the byte offset from overflowing.
    const uint8_t* row = pixels + 4 * int64_t(width) * (flip ? height - 1 - i : i);
    for (int32_t j = 0; j < width; j++) {
      const uint8_t* p = row + 4 * j;
      if (p[3]) QvMenuPixelPut(frame, x + j, y + i, p[0], p[1], p[2]);
    }
  }
}

void QvMenuPictureBlit(uint8_t* frame, const uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y) {
  BlitRows(frame, pixels, width, height, x, y, false);
}

void QvMenuPictureBlitFlipV(uint8_t* frame, const uint8_t* pixels, int32_t width, int32_t height, int32_t x,
                            int32_t y) {
  BlitRows(frame, pixels, width, height, x, y, true);
}

void QvMenuIconBlit(uint8_t* frame, const uint8_t* pixels, int32_t x, int32_t y) {
  BlitRows(frame, pixels, 16, 16, x, y, false);
}

void QvMenuKeyedIconBlit(uint8_t* frame, const uint32_t* pixels, int32_t x, int32_t y) {
  if (!frame || !pixels) return;
  for (int32_t i = 0; i < 16; i++)
    for (int32_t j = 0; j < 16; j++) {
      const uint32_t v = pixels[16 * i + j];
      if (v != QV_LOADER_ICON_TRANSPARENT)
        QvMenuPixelPut(frame, x + j, y + i, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
    }
}

void QvMenuIndexedBlit(uint8_t* frame, const uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                       const uint32_t palette[16]) {
  if (!frame || !pixels || !palette || width <= 0 || height <= 0) return;
  for (int32_t i = 0; i < height; i++) {
    if (!QvMenuLineDrawable(y + i)) continue;
    const uint8_t* row = pixels + int64_t(width) * i;
    for (int32_t j = 0; j < width; j++) {
      const uint32_t e = palette[row[j] & 15];
      // Above 0xFFFFFF means that the top byte, alpha, is not 0. Red is the low byte here, unlike
      // in the keyed icon's words.
      if (e > 0xFFFFFF) QvMenuPixelPut(frame, x + j, y + i, uint8_t(e), uint8_t(e >> 8), uint8_t(e >> 16));
    }
  }
}

void QvMenuRomTilesBlit(const QvMenuContext* c, uint8_t* frame, int32_t tileOff, int32_t widthTiles,
                        int32_t heightTiles, int32_t x, int32_t y, int32_t palOff) {
  if (!c || !frame || !c->rom || tileOff < 0 || palOff < 0 || widthTiles <= 0 || heightTiles <= 0) return;
  const int64_t tiles = int64_t(widthTiles) * heightTiles;
  // The sums are 64-bit, so an offset near the 32-bit limit fails the test instead of wrapping
  // past it.
  if (int64_t(tileOff) + 32 * tiles > c->romSize || int64_t(palOff) + 32 > c->romSize) return;
  const uint8_t* pal = QvRomBlock(c->rom, c->romSize, palOff, 32);
  const uint8_t* src = QvRomBlock(c->rom, c->romSize, tileOff, int32_t(32 * tiles));
  if (!pal || !src) return;
  uint8_t colours[16][3];
  for (int32_t k = 0; k < 16; k++) QvMenuColourBgr555(uint16_t(pal[2 * k] | pal[2 * k + 1] << 8), colours[k]);
  for (int64_t t = 0; t < tiles; t++) {
    const uint8_t* tile = src + 32 * t;
    // Tiles run left to right, then down: with widthTiles 4, tile 5 lands at x + 8, y + 8.
    const int32_t left = x + 8 * int32_t(t % widthTiles), top = y + 8 * int32_t(t / widthTiles);
    for (int32_t r = 0; r < 8; r++) {
      if (!QvMenuLineDrawable(top + r)) continue;
      // Bytes 0-15 of a tile interleave planes 0 and 1 by row, bytes 16-31 planes 2 and 3. Bit 7
      // is the leftmost pixel, and plane 3 gives the index its top bit.
      const uint8_t b0 = tile[2 * r], b1 = tile[2 * r + 1], b2 = tile[16 + 2 * r], b3 = tile[17 + 2 * r];
      for (int32_t k = 0; k < 8; k++) {
        const int32_t bit = 7 - k;
        const int32_t p = (b0 >> bit & 1) | (b1 >> bit & 1) << 1 | (b2 >> bit & 1) << 2 | (b3 >> bit & 1) << 3;
        if (p) QvMenuPixelPut(frame, left + k, top + r, colours[p][0], colours[p][1], colours[p][2]);
      }
    }
  }
}

void QvMenuRomDigitsDraw(const QvMenuContext* c, uint8_t* frame, int32_t value, int32_t digitsMinus1, int32_t x,
                         int32_t y, int32_t palOff) {
  if (!c || !frame || !c->rom || c->romSize < kDigitRomMin || palOff < 0 || int64_t(palOff) + 8 > c->romSize) return;
  if (digitsMinus1 < 0) digitsMinus1 = 0;
  if (digitsMinus1 > 3) digitsMinus1 = 3;
  uint8_t colours[4][3] = {};
  for (int32_t k = 1; k <= 3; k++) {
    const int32_t at = palOff + 2 * k;
    QvMenuColourBgr555(uint16_t(QvRomByte(c->rom, c->romSize, at) | QvRomByte(c->rom, c->romSize, at + 1) << 8),
                       colours[k]);
  }
  const uint32_t v = value < 0 ? 0 : uint32_t(value);
  const int32_t digits[4] = {int32_t(v % 10), int32_t(v / 10 % 10), int32_t(v / 100 % 10), int32_t(v / 1000 % 10)};
  bool started = false;
  int32_t at = x;
  // digits[k] counts the 10^k place, so the loop draws from the left. Places above digitsMinus1
  // are dropped: 1234 with digitsMinus1 at 1 draws 34.
  for (int32_t k = digitsMinus1; k >= 0; k--) {
    if (!started) {
      // The k > 0 test spares the last place, so a value of 0 still draws one digit.
      if (digits[k] == 0 && k > 0) continue;
      started = true;
      // At the first drawn digit k is the digit count less one, which selects the signed shift. It
      // applies once; later digits follow 8 px apart.
      at = x + int8_t(QvRomByte(c->rom, c->romSize, kDigitShifts + k));
    }
    const int32_t tile = kDigitTiles + 16 * digits[k];
    for (int32_t r = 0; r < 8; r++) {
      const uint8_t p0 = QvRomByte(c->rom, c->romSize, tile + 2 * r),
                    p1 = QvRomByte(c->rom, c->romSize, tile + 2 * r + 1);
      for (int32_t b = 0; b < 8; b++) {
        const int32_t bit = 7 - b;
        const int32_t p = (p1 >> bit & 1) << 1 | (p0 >> bit & 1);
        if (p) QvMenuPixelPut(frame, at + b, y + r, colours[p][0], colours[p][1], colours[p][2]);
      }
    }
    at += 8;
  }
}
