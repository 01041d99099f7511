/*
 * Fills the menu chrome's global tables in place with small made-up graphics. A QvTestChromeTables
 * object should be alive around the writers: its constructor clears the tables and sets the tile
 * base, and its destructor clears them again so nothing reaches the next test. The writers do
 * plain offset arithmetic and, but for the run list's length, check no ranges.
 */
#include "support/menu_chrome_tables.h"

#include <cstring>

#include "base/le.h"
#include "data/table_registry.h"
#include "menu/menu_chrome_state.h"
#include "menu/menu_screen_switches.h"

// Each sizeof covers a whole table only while the name is declared as an array; through a pointer
// it would clear just a few bytes.
static void Clear() {
  memset(qvMenuChromeEnteredTM, 0, sizeof qvMenuChromeEnteredTM);
  memset(qvMenuChromeEquipListTM, 0, sizeof qvMenuChromeEquipListTM);
  memset(qvMenuChromeEquipTM, 0, sizeof qvMenuChromeEquipTM);
  memset(qvMenuChromeExchTM, 0, sizeof qvMenuChromeExchTM);
  memset(qvMenuChromeLoaderPal, 0, sizeof qvMenuChromeLoaderPal);
  memset(qvMenuChromeLoaderTM, 0, sizeof qvMenuChromeLoaderTM);
  memset(qvMenuChromePal, 0, sizeof qvMenuChromePal);
  memset(qvMenuChromeRibbonTM, 0, sizeof qvMenuChromeRibbonTM);
  memset(qvMenuChromeSavePal, 0, sizeof qvMenuChromeSavePal);
  memset(qvMenuChromeShopEquipTM, 0, sizeof qvMenuChromeShopEquipTM);
  memset(qvMenuChromeShopTM, 0, sizeof qvMenuChromeShopTM);
  memset(qvMenuChromeTile, 0, sizeof qvMenuChromeTile);
  memset(qvMenuLoaderBand, 0, sizeof qvMenuLoaderBand);
  memset(qvMenuWinList, 0, sizeof qvMenuWinList);
  QvMenuChromeTestReset();
  QvMenuScreenSwitchesTestReset();
}

QvTestChromeTables::QvTestChromeTables() {
  Clear();
  QV_MENU_CHROME_TILE0 = 768;
}

QvTestChromeTables::~QvTestChromeTables() {
  Clear();
  // The base goes back to 0, not to a value saved earlier, so nested objects would disturb each
  // other.
  QV_MENU_CHROME_TILE0 = 0;
}

void QvTestChromeTileSolid(int32_t tile, uint8_t index) {
  // A tile is 64 bytes, one per pixel, and tile 768 is at offset 0, so tile 770 starts at byte
  // 128.
  memset(qvMenuChromeTile + 64 * (tile - 768), index, 64);
}

void QvTestChromeTilePixel(int32_t tile, int32_t x, int32_t y, uint8_t index) {
  qvMenuChromeTile[64 * (tile - 768) + 8 * y + x] = index;
}

void QvTestChromePalColour(uint8_t* palette, int32_t row, int32_t index, uint8_t r, uint8_t g, uint8_t b) {
  // Rows hold 16 colours of three bytes: row 2, index 5 starts at byte 111.
  uint8_t* p = palette + 3 * (16 * row + index);
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

void QvTestChromeMapPut(uint8_t* table, int32_t which, int32_t col, int32_t row, uint16_t entry) {
  // A map is 896 two-byte entries, so map 1, row 2, column 3 is at byte 1926.
  QvPutLe16(table + 2 * (which * 32 * 28 + row * 32 + col), entry);
}

void QvTestChromeMapFill(uint8_t* table, int32_t which, int32_t firstRow, int32_t lastRow, int32_t firstCol,
                         int32_t lastCol, uint16_t entry) {
  for (int32_t row = firstRow; row <= lastRow; row++)
    for (int32_t col = firstCol; col <= lastCol; col++) QvTestChromeMapPut(table, which, col, row, entry);
}

void QvTestChromeRuns(int32_t style, std::initializer_list<uint8_t> runs) {
  uint8_t* list = qvMenuWinList + 16 * style;
  // Cleared first so a shorter list leaves no old runs behind; bytes past 16 are dropped, which
  // protects the next style's list.
  memset(list, 0, 16);
  int32_t i = 0;
  for (uint8_t b : runs)
    if (i < 16) list[i++] = b;
}

void QvTestChromeBand(int32_t band, int16_t first, int16_t last, int16_t scroll) {
  uint8_t* b = qvMenuLoaderBand + 6 * band;
  // Signed values are stored as two's complement, so a scroll of -1 becomes FF FF.
  QvPutLe16(b, uint16_t(first));
  QvPutLe16(b + 2, uint16_t(last));
  QvPutLe16(b + 4, uint16_t(scroll));
}
