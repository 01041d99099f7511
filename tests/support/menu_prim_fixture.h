// A menu context for the drawing primitives' tests: six glyph callbacks that
// log each call ("white A0 8,16") and paint an 8 x 8 block in their own
// colour, a made-up menu font, and the table pack's menu tables zeroed. Nothing
// in it comes from the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "menu/menu_context.h"

inline constexpr int32_t kQvTestFrameBytes = 256 * 224 * 3;

struct QvTestPrimRig {
  QvMenuContext c{};
  std::vector<uint8_t> frame = std::vector<uint8_t>(kQvTestFrameBytes, 0);
  std::vector<uint8_t> font = std::vector<uint8_t>(4096, 0);

  // Installs the logging callbacks and the font; clears the primitives'
  // settings, the log, and the menu tables of the pack.
  QvTestPrimRig();
  ~QvTestPrimRig();

  // Every glyph call since the last Take, each "name glyph x,y" with the glyph
  // in upper-case hex; the log is emptied.
  std::vector<std::string> Take();
  // The colour a callback paints with (its block of 8 x 8 pixels).
  static void Colour(const char* name, uint8_t rgb[3]);

  // Font glyph g's row r from 8 characters '0'-'3' (pixel values).
  void FontRow(int32_t glyph, int32_t row, const char* pattern);
  // Pixel (x, y) of the frame as 0xRRGGBB.
  uint32_t Pixel(int32_t x, int32_t y) const;
  // Pixels that are not black.
  int32_t Lit() const;
};
