#include "menu/window_frame.h"

#include <cstring>

#include "battle_draw/hud_tilemap.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/wram.h"
#include "render/text_font.h"

static constexpr int32_t kTileBytes = 32;
static constexpr int32_t kStyleTileBytes = 20 * kTileBytes;  // 640

static QvWindowFrame g_frame{{}, {}, -1, 0};

void QvMenuWindowFrameTestReset() {
  memset(&g_frame, 0, sizeof g_frame);
  g_frame.style = -1;
}

const QvWindowFrame* QvMenuWindowFrameGet() { return &g_frame; }

// The window frame map is the one the battle HUD puts back over its own.
void QvWindowFrameTilemap(uint16_t out[kQvWindowFrameMapWords]) {
  if (out) QvBattleHostHudTilemap(out);
}

// The style's tile (0-19) of a map word: numbers from 240 count from its
// first tile, numbers from 1,020 from its seventeenth; -1 outside the 20.
static int32_t StyleTile(uint16_t word) {
  const int32_t number = word & 0x3FF;
  int32_t t = -1;
  if (number >= 1020) t = number - 1004;
  else if (number >= 240) t = number - 240;
  return t >= 0 && t < 20 ? t : -1;
}

// Brightness added to each channel of row r: the top half lightens toward
// the top, the bottom half darkens toward the bottom, the last row is plain.
static int32_t RowOffset(int32_t r) {
  if (r < 40) return 8 - r / 5;
  if (r < 79) return -((r - 40) / 5);
  return 0;
}

static uint8_t Widen(int32_t c) {
  if (c < 0) c = 0;
  if (c > 31) c = 31;
  return uint8_t((c << 3) | (c >> 2));
}

int QvWindowFrameBuild(QvWindowFrame* f, const QvWram* w, const uint8_t* rom, int32_t len) {
  if (!f || !w) return 0;
  const int32_t style = QvWramRead8(w, 0x7E2991) & 7;
  if (style == f->style) return 0;
  if (!QvRomBlock(rom, len, kQvWindowFrameTilesRom, kQvWindowFrameTilesBytes) ||
      !QvRomBlock(rom, len, kQvWindowFrameColoursRom, kQvWindowFrameColoursBytes))
    return 0;
  uint8_t tiles[kStyleTileBytes];
  QvRomCopy(tiles, rom, len, kQvWindowFrameTilesRom + kStyleTileBytes * style, kStyleTileBytes);
  // The sets overlap: each style's 16 colours start 16 bytes after the last's
  // (the highest style's reach past the 128 bytes and read as the ROM holds them).
  uint8_t colourBytes[32];
  QvRomCopy(colourBytes, rom, len, kQvWindowFrameColoursRom + 16 * style, 32);
  uint16_t map[kQvWindowFrameMapWords];
  QvWindowFrameTilemap(map);

  for (int32_t r = 0; r < kQvWindowFrameRows; r++) {
    const int32_t offset = RowOffset(r);
    for (int32_t x = 0; x < kQvWindowFrameWidth; x++) {
      const uint16_t word = map[32 * (r / 8) + x / 8];
      const int32_t tile = StyleTile(word);
      const int32_t row = (word & 0x8000) ? 7 - (r & 7) : (r & 7);
      const int32_t bit = (word & 0x4000) ? (x & 7) : 7 - (x & 7);
      uint8_t index = 0;
      if (tile >= 0) {
        const uint8_t* t = tiles + kTileBytes * tile;
        index = uint8_t(((t[2 * row] >> bit) & 1) | (((t[2 * row + 1] >> bit) & 1) << 1) |
                        (((t[16 + 2 * row] >> bit) & 1) << 2) | (((t[17 + 2 * row] >> bit) & 1) << 3));
      }
      uint8_t* px = f->picture + 3 * (size_t(r) * kQvWindowFrameWidth + size_t(x));
      uint8_t* m = f->map + size_t(r) * kQvWindowFrameWidth + size_t(x);
      if (index == 0) {
        px[0] = px[1] = px[2] = 0;
        *m = 0;
        continue;
      }
      *m = uint8_t(((word >> 10) & 7) * 16 + index);
      const uint16_t c = uint16_t(colourBytes[2 * index] | (colourBytes[2 * index + 1] << 8));
      px[0] = Widen((c & 31) + offset);
      px[1] = Widen(((c >> 5) & 31) + offset);
      px[2] = Widen(((c >> 10) & 31) + offset);
    }
  }
  f->style = style;
  f->builds++;
  return 1;
}

const uint8_t* QvMenuWindowRom(int32_t* len) {
  int32_t n = 0;
  const uint8_t* rom = QvRomImageGet(&n);
  // The ROM-free runtime's zeros hold no window style: only the container's
  // ROM excerpts can give one there, and without them its own window
  // picture and colours stay.
  const QvRomImage* image = QvRomImageRecord();
  if (image && image->blank && image->bytes == rom) {
    rom = nullptr;
    n = 0;
  }
  if (len) *len = n;
  return rom;
}

void QvMenuWindowFrameBake(QvWram* w) {
  int32_t len = 0;
  const uint8_t* rom = QvMenuWindowRom(&len);
  if (QvWindowFrameBuild(&g_frame, w, rom, len)) QvTextWindowStyleSet(g_frame.picture, g_frame.map);
}
