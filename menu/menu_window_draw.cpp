/*
 * Turns a 6-byte window descriptor into tile entries, handed one at a time to a callback from the
 * top row down. The expander works out the style's first tile and derives the frame and the inside
 * from it. The tile-map variant gives the expander a callback of its own, which places each entry
 * in the map.
 */
#include "menu/menu_window_draw.h"

#include "data/rom_view.h"
#include "menu/menu_chrome.h"
#include "menu/menu_context.h"

// An edge row: first, then the middle alternating +1 (odd columns) and +2
// (even columns), then first | 3 at the last column.
static void EdgeRow(QvMenuWindowTileFn fn, void* user, int32_t row, int32_t width, uint16_t first) {
  fn(user, 0, row, first);
  for (int32_t col = 1; col < width - 1; col++) fn(user, col, row, uint16_t(first + ((col & 1) ? 1 : 2)));
  fn(user, width - 1, row, uint16_t(first | 3));
}

// The window expander over the 6-byte descriptor.
int QvMenuWindowDraw(const uint8_t* rom, int32_t len, const uint8_t desc[6], int32_t style, QvMenuWindowTileFn fn,
                     void* user) {
  if (!rom || !desc || !fn || len < kQvMenuWindowRomMin) return 0;
  const int32_t width = desc[4] & 0x1F, height = desc[5] & 0x3F;
  if (width < 3 || height < 3) return 0;
  const int32_t s = (desc[0] & 0x80) ? (desc[0] & 0x3F) : (style & 7);
  const int32_t s4 = 4 * s;
  const uint8_t low = uint8_t(s4 + ((s4 >> 6) & 1) + 4 * (s4 & 0x3F));  // 20 s for styles 0-7
  const uint16_t base = uint16_t(desc[1] << 8 | low);

  EdgeRow(fn, user, 0, width, base);
  // In styles 0-7 the low byte is a multiple of 4, so this is base + 4. Style 1 starts at 20: its
  // edges use 24/25 and 26/27 in turn.
  uint16_t t = uint16_t((base | 3) + 1);
  for (int32_t row = 1; row < height - 1; row++) {
    fn(user, 0, row, t);
    for (int32_t col = 1; col < width - 1; col++) {
      const uint8_t fill = QvRomByte(rom, len, kQvMenuWindowFillRom + 4 * ((row - 1) & 3) + ((col - 1) & 3));
      // The sum wraps within the low byte, so a fill value cannot carry into the descriptor's high
      // byte.
      fn(user, col, row, uint16_t((base & 0xFF00) | uint8_t(low + fill)));
    }
    fn(user, width - 1, row, uint16_t(t + 1));
    t = uint16_t((t + 1) ^ 3);  // the edges alternate +4/+5 and +6/+7
  }
  // Whichever edge pair is due next, t | 3 is base + 7 in styles 0-7, so the bottom row starts at
  // base + 8 for any height.
  EdgeRow(fn, user, height - 1, width, uint16_t((t | 3) + 1));
  return 1;
}

namespace {
struct MapAt {
  uint16_t* map;
  int32_t col, row;
};
}  // namespace

int QvMenuWindowToTilemap(const QvMenuContext* c, uint16_t* map, const uint8_t desc[6], int32_t style) {
  if (!c || !map || !desc) return 0;
  MapAt at{map, desc[2], desc[3]};
  return QvMenuWindowDraw(
      c->rom, c->romSize, desc, style,
      [](void* user, int32_t col, int32_t row, uint16_t entry) {
        const MapAt* a = static_cast<const MapAt*>(user);
        const int32_t x = a->col + col, y = a->row + row;
        // A 4-wide window at column 30 keeps columns 30 and 31; without the test, column 32 would
        // land on the next row's column 0.
        if (x >= 0 && x < kQvMenuChromeCols && y >= 0 && y < kQvMenuChromeRows) a->map[y * kQvMenuChromeCols + x] = entry;
      },
      &at);
}
