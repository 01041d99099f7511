/*
 * Draws the demo menu's pictures straight into the tables of a pack the caller has already built.
 * One pass makes the 8 x 8 tiles, then the palettes, then the tile maps, whose entries number
 * those tiles from 768. The layout functions lay a backdrop first and put windows over it, since a
 * later entry replaces an earlier one. A table the pack lacks is skipped, and the rest are still
 * filled.
 */
#include "support/demo_chrome.h"

#include <algorithm>
#include <cstring>

#include "base/le.h"
#include "support/table_pack_writer.h"

namespace {
constexpr int kTile0 = 768;
constexpr int kBackdrop = 800;  // outside the window tiles: never shaded
// A multiple of 4, as is kWindow + 8: Window makes the right corner with first | 3, so 988 gives
// 991 and 996 gives 999.
constexpr int kWindow = 988;    // corner, two top edges, corner, the sides, the bottom, the fill
constexpr int kFill = kWindow + 12;
constexpr int kCols = 32, kRows = 28;

enum Side { kTop = 1, kBottom = 2, kLeft = 4, kRight = 8 };

// One byte a pixel, 64 a tile. The tile must be kTile0 or later, because the offset is taken from
// there without a check.
void TileMake(uint8_t* tiles, int tile, int sides) {
  uint8_t* t = tiles + 64 * (tile - kTile0);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      // Distance to the nearest drawn side. A side that is not drawn counts as 9, more than any
      // real distance (0-7), so it never wins; with no sides every pixel is body.
      const int edge = std::min({sides & kTop ? y : 9, sides & kBottom ? 7 - y : 9, sides & kLeft ? x : 9,
                                 sides & kRight ? 7 - x : 9});
      uint8_t v = edge == 0 ? 15 : edge == 1 ? 14 : 9;  // white edge, grey line, blue body
      if ((sides & (kTop | kBottom)) && (sides & (kLeft | kRight)) && edge == 0 &&
          ((sides & kTop ? y : 7 - y) + (sides & kLeft ? x : 7 - x)) == 0)
        v = 1;  // a rounded corner shows the backdrop
      t[8 * y + x] = v;
    }
}

void Colour(uint8_t* pal, int row, int index, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = pal + 3 * (16 * row + index);
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

// Rows 0-7 of a palette: row 0 the windows' own colours, row 4 the same dimmed,
// rows 1-3 tinted for the save slots.
void PaletteMake(uint8_t* pal) {
  for (int row = 0; row < 8; row++) {
    const int dim = row >= 4 ? 2 : 1;
    // Rows 5-7 repeat the tints of rows 1-3 before halving: the body's red is 72 in row 0, 96 in
    // row 1, 36 in row 4 and 48 in row 5.
    const uint8_t tint = uint8_t(row & 3) * 24;
    Colour(pal, row, 0, 12, 16, 40);
    Colour(pal, row, 1, 12, 16, 40);
    Colour(pal, row, 2, 20, 28, 64);
    Colour(pal, row, 9, uint8_t((72 + tint) / dim), uint8_t(104 / dim), uint8_t(200 / dim));
    Colour(pal, row, 14, uint8_t(150 / dim), uint8_t(150 / dim), uint8_t(176 / dim));
    Colour(pal, row, 15, uint8_t(236 / dim), uint8_t(236 / dim), uint8_t(244 / dim));
  }
}

struct Map {
  uint8_t* bytes;  // 32 x rows entries
  int rows;
  // Entries outside the map are dropped, so a window may overhang its edge. The tile has the low
  // 10 bits, which the highest one used, 1000, still fits; the palette row starts at bit 10.
  void Put(int col, int row, int tile, int palRow) {
    if (col < 0 || col >= kCols || row < 0 || row >= rows) return;
    QvPutLe16(bytes + 2 * (row * kCols + col), uint16_t(tile | palRow << 10));
  }
  void Backdrop() {
    for (int row = 0; row < rows; row++)
      for (int col = 0; col < kCols; col++) Put(col, row, kBackdrop, 0);
  }
  // A window in the window descriptor's tile order.
  void Window(int col, int row, int w, int h, int palRow = 0) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        int tile = kFill;
        const bool top = y == 0, bottom = y == h - 1, left = x == 0, right = x == w - 1;
        if (top || bottom) {
          const int first = top ? kWindow : kWindow + 8;
          // Odd columns take the first edge tile and even ones the second, counted from the
          // window's own left side; the side tiles alternate by row in the same way.
          tile = left ? first : right ? (first | 3) : first + ((x & 1) ? 1 : 2);
        } else if (left || right) {
          tile = kWindow + ((y & 1) ? 4 : 6) + (right ? 1 : 0);
        }
        Put(col + x, row + y, tile, palRow);
      }
  }
};

// Null when the pack has no such table. The size is not checked, so a table must already hold all
// that its caller writes.
uint8_t* Data(QvTestTablePack& pack, const char* name) {
  QvTestPackTable* t = QvTestPackTableFind(pack, name);
  return t ? t->data.data() : nullptr;
}

// The main menu: three member panels on the left, the ribbon's page on the
// right, the gold and the clock below.
void MainLayout(Map m) {
  m.Backdrop();
  for (int slot = 0; slot < 3; slot++) m.Window(2, 2 + 6 * slot, 12, 6);
  m.Window(15, 2, 15, 18);
  m.Window(2, 21, 28, 5);
}

void PageLayout(Map m) {
  m.Backdrop();
  m.Window(2, 1, 28, 4);
  m.Window(2, 6, 28, 20);
}

void FormLayout(Map m) {
  m.Backdrop();
  for (int slot = 0; slot < 3; slot++) m.Window(8, 2 + 6 * slot, 16, 6);
  m.Window(2, 21, 28, 5);
}
}  // namespace

void QvTestDemoChromeSet(QvTestTablePack& pack) {
  if (uint8_t* tiles = Data(pack, "qvMenuChromeTile")) {
    // Covers tiles 768-1007 with colour 1, so it has to come before the weave and the window
    // tiles.
    memset(tiles, 1, 240 * 64);
    for (int y = 0; y < 8; y++) tiles[64 * (kBackdrop - kTile0) + 8 * y + ((y * 3) & 7)] = 2;  // a faint weave
    // The order must match the numbers Window computes: top row 0-3, sides 4-7 as two left and
    // right pairs, bottom row 8-11.
    const int sides[12] = {kTop | kLeft, kTop,  kTop,  kTop | kRight,    kLeft,  kRight,
                           kLeft,        kRight, kBottom | kLeft, kBottom, kBottom, kBottom | kRight};
    for (int k = 0; k < 12; k++) TileMake(tiles, kWindow + k, sides[k]);
    TileMake(tiles, kFill, 0);
  }
  for (const char* name : {"qvMenuChromePal", "qvMenuChromeSavePal", "qvMenuChromeLoaderPal"})
    if (uint8_t* pal = Data(pack, name)) PaletteMake(pal);
  if (uint8_t* t = Data(pack, "qvMenuChromeRibbonTM"))
    for (int option = 0; option < 6; option++) MainLayout({t + option * kCols * kRows * 2, kRows});
  if (uint8_t* t = Data(pack, "qvMenuChromeEnteredTM"))
    for (int screen = 1; screen <= 6; screen++) {
      // Screens count from 1 but their maps from 0, each 32 x 28 x 2 = 1792 bytes, so screen 5
      // starts at byte 7168.
      Map m{t + (screen - 1) * kCols * kRows * 2, kRows};
      if (screen == 1) MainLayout(m);
      else if (screen == 5) FormLayout(m);
      else PageLayout(m);
    }
  if (uint8_t* t = Data(pack, "qvMenuChromeEquipTM")) MainLayout({t, kRows});
  for (const char* name : {"qvMenuChromeEquipListTM", "qvMenuChromeExchTM", "qvMenuChromeShopTM",
                           "qvMenuChromeShopEquipTM"})
    if (uint8_t* t = Data(pack, name)) PageLayout({t, kRows});
  if (uint8_t* t = Data(pack, "qvMenuChromeLoaderTM")) {
    // This map is 64 rows high, and Backdrop fills them all, also those below the windows.
    Map m{t, 64};
    m.Backdrop();
    m.Window(2, 1, 28, 4);  // "New Game"
    for (int slot = 0; slot < 3; slot++) m.Window(2, 5 + 4 * slot, 28, 4, 1 + slot);
    m.Window(2, 18, 28, 9);
  }
  if (uint8_t* runs = Data(pack, "qvMenuWinList")) {
    memset(runs, 0, 160);
    for (int style = 0; style < 10; style++) {
      uint8_t* r = runs + 16 * style;
      r[0] = 0, r[1] = 8, r[2] = 1, r[3] = 208, r[4] = 0x80;  // bright at the top, darker below
    }
  }
  if (uint8_t* band = Data(pack, "qvMenuLoaderBand")) {
    memset(band, 0, 18);
    for (int b = 0; b < 3; b++) {
      // The first band spans 0-223, the 224 lines of 28 tile rows; the other two start and end at
      // 300, past them.
      QvPutLe16(band + 6 * b, uint16_t(b == 0 ? 0 : 300));
      QvPutLe16(band + 6 * b + 2, uint16_t(b == 0 ? 223 : 300));
    }
  }
  // The same base TileMake subtracts, so the maps' tile numbers and the tile table agree.
  if (QvTestPackDefine* d = QvTestPackDefineFind(pack, "QV_MENU_CHROME_TILE0")) d->value = kTile0;
}
