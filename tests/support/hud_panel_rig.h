// A battle's HUD windows for the panel and message-window drawing: a zeroed
// work-RAM image and context, a zeroed ROM with the window style's border
// tiles, a made-up HUD font, a 256 x 224 picture that tells every pixel
// apart, and writers for the window and colour-maths tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "battle/battle_context.h"
#include "field/wram.h"
#include "support/synthetic_rom.h"

// Pixel (x, y) of a 4-bit tile (32 bytes) and a 2-bit tile (16 bytes).
void QvTestTile4Set(uint8_t* tile, int32_t x, int32_t y, uint8_t v);
void QvTestTile2Set(uint8_t* tile, int32_t x, int32_t y, uint8_t v);

struct QvTestHudRig {
  std::unique_ptr<QvWram> wram{new QvWram()};
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext()};
  QvTestRom rom = QvTestRomMake();
  std::vector<uint8_t> font = std::vector<uint8_t>(4096, 0);
  std::vector<uint8_t> frame, picture;

  QvTestHudRig();
  // The picture's pixel, and the frame reset to the picture.
  static void PicturePixel(int32_t x, int32_t y, uint8_t rgb[3]);
  void FrameReset();
  const uint8_t* At(int32_t x, int32_t y) const { return frame.data() + 3 * (size_t(y) * 256 + size_t(x)); }
  bool LineIsPicture(int32_t y) const;

  // Border tile b (0-19) of window style s in the ROM.
  uint8_t* BorderTile(int32_t b, int32_t s = 0) { return rom.data() + 0x3F9E10 + 640 * s + 32 * b; }
  uint8_t* FontTile(int32_t t) { return font.data() + 16 * t; }
  // Colour i of the colour buffer at $2200.
  void Colour(int32_t i, uint16_t bgr555);
  // The window table at $C867: {count, value} entries, then a count of 0.
  void WindowTable(std::initializer_list<std::pair<uint8_t, uint16_t>> entries);
  // The colour-maths table at $C948: {count, pointer} entries, then 0.
  void MathTable(std::initializer_list<std::pair<uint8_t, uint16_t>> entries);
  void Put8(uint32_t off, uint8_t v);
  void Put16(uint32_t off, uint16_t v);
};

// 8-bit RGB of a BGR555 colour, as the windows write it.
void QvTestBgr555(uint16_t c, uint8_t rgb[3]);
