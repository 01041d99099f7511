// Made-up pictures for the naming screen's tests: portraits (kind 22), the
// letter cursor and the arrow (kind 23), the background (kind 25) and the
// overlay (kind 26), and the letter grid placed in a synthetic ROM. Pixels
// follow QvTestNamingPixel unless a test sets them. Nothing in them comes from
// the game.
//
//   std::vector<uint8_t> p = QvTestNamingRgb8(2, 2, 0x22);     // a 2 x 2 portrait
//   QvTestNamingMark m(2, 1);                                    // cells not drawn
//   m.Cell(0, 0, {9, 8, 7});                                     // drawn cell
//   QvTestContainerAdd(tc, kQvTestKindNamingMarks, 0, m.Bytes());
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/container_writer.h"
#include "support/synthetic_rom.h"

inline constexpr uint32_t kQvTestKindNamingPortrait = 22;
inline constexpr uint32_t kQvTestKindNamingMarks = 23;  // 0 cursor, 1 arrow
inline constexpr uint32_t kQvTestKindNamingBackground = 25;
inline constexpr uint32_t kQvTestKindNamingOverlay = 26;

// R = column mod 256, G = row mod 256, B = tag.
std::array<uint8_t, 3> QvTestNamingPixel(int32_t column, int32_t row, uint8_t tag);

// u8 width, u8 height, then the pixels; extra bytes appended (negative cuts
// the record short).
std::vector<uint8_t> QvTestNamingRgb8(int32_t width, int32_t height, uint8_t tag, int32_t extra = 0);
// u16 width, u16 height (little-endian), then the pixels.
std::vector<uint8_t> QvTestNamingRgb16(int32_t width, int32_t height, uint8_t tag, int32_t extra = 0);
// u16 x, y, width, height, then the pixels.
std::vector<uint8_t> QvTestNamingOverlay(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t tag,
                                         int32_t extra = 0);

// A picture in the sheet-picture layout (u8 width, u8 height, cells of R, G,
// B and a drawn byte); every cell starts undrawn with the colour (1, 2, 3),
// so that a drawn undrawn cell shows.
struct QvTestNamingMark {
  QvTestNamingMark(int32_t width, int32_t height);
  QvTestNamingMark& Cell(int32_t column, int32_t row, std::array<uint8_t, 3> rgb, uint8_t drawn = 1);
  // Bytes appended (negative cuts the record short).
  QvTestNamingMark& Extra(int32_t count);
  std::vector<uint8_t> Bytes() const;

  int32_t width, height, extra = 0;
  std::vector<uint8_t> cells;
};

// The 80 codes of the letter grid (row-major) at $FF:C9AC.
void QvTestNamingGridPut(QvTestRom& rom, const std::array<uint8_t, 80>& codes);
