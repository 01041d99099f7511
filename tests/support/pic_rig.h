// A picture unit on a zeroed work RAM, and the register and DMA lists that
// put known tiles, maps, colours and sprites into it: the bytes of each
// transfer are placed in the work RAM and sent with QvPicDma, as a stage does.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "field/wram.h"
#include "sequence/pic_state.h"

struct QvPicRig {
  std::unique_ptr<QvWram> wram;
  std::unique_ptr<QvPicState> pic;
  std::vector<uint8_t> frame;  // 256 x 224 RGB
  // Where the next transfer's bytes are placed in the work RAM.
  uint32_t scratch = 0x18000;

  // A reset unit with the display on at full brightness.
  QvPicRig();

  void Reg(uint32_t reg, uint8_t value);
  void Regs(std::initializer_list<std::pair<uint32_t, uint8_t>> writes);
  // The bytes placed in the work RAM and sent by one DMA of the pattern.
  void Dma(uint8_t control, uint8_t reg, const std::vector<uint8_t>& bytes);
  // VRAM words from address on (VMAIN $80, pattern 1 to $2118).
  void VramWords(uint16_t address, const std::vector<uint16_t>& words);
  // A tile of bpp bits per pixel at the VRAM word address, every pixel of
  // it the value; or pixel (x, y) = pixels[y * 8 + x].
  void SolidTile(uint16_t address, int bpp, uint8_t value);
  void TileOf(uint16_t address, int bpp, const std::array<uint8_t, 64>& pixels);
  // CGRAM words from index on, through the port and a DMA to $2122.
  void Colours(uint8_t index, const std::vector<uint16_t>& colours);
  // Sprite i through the OAM port: x (9 bits), y, tile, attributes, size bit.
  void Sprite(int i, int32_t x, uint8_t y, uint8_t tile, uint8_t attr, int large);
  // An HDMA channel's table in the work RAM at address (bank $7E).
  void HdmaChannel(int c, uint8_t control, uint8_t reg, uint16_t address, const std::vector<uint8_t>& table);

  void Render();
  std::array<uint8_t, 3> Pixel(int32_t x, int32_t y) const;
};
