/*
 * Drives a picture unit the way a program would, through register writes and DMA from work RAM,
 * and reads back the rendered frame. Tiles and colours are packed into bytes and go through Dma,
 * which places them in a moving scratch area and sends them from there. Sprites go through the OAM
 * port, except for their high bits, which are set directly. Pixel sees only what the last Render
 * drew.
 */
#include "support/pic_rig.h"

#include <cstring>

QvPicRig::QvPicRig() : wram(new QvWram{}), pic(new QvPicState{}), frame(256 * 224 * 3, 0) {
  QvPicReset(pic.get());
  Reg(0x2100, 0x0F);
}

void QvPicRig::Reg(uint32_t reg, uint8_t value) { QvPicWriteReg(pic.get(), reg, value, 0); }

void QvPicRig::Regs(std::initializer_list<std::pair<uint32_t, uint8_t>> writes) {
  for (const auto& [reg, value] : writes) Reg(reg, value);
}

void QvPicRig::Dma(uint8_t control, uint8_t reg, const std::vector<uint8_t>& bytes) {
  // Scratch is an offset into the work RAM. A transfer that would run past the end starts again at
  // 0x18000, over bytes whose DMA was already issued.
  if (scratch + bytes.size() > kQvWramSize) scratch = 0x18000;
  memcpy(wram->bytes + scratch, bytes.data(), bytes.size());
  QvPicDma(pic.get(), wram.get(), control, reg, kQvWramBase + scratch, uint32_t(bytes.size()));
  scratch += uint32_t(bytes.size());
}

void QvPicRig::VramWords(uint16_t address, const std::vector<uint16_t>& words) {
  // VMAIN $80 steps the address after the high byte, which matches pattern 1 writing $2118 and
  // $2119 in turn, low byte first.
  pic->vmain = 0x80;
  pic->vramPort = address;
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    bytes.push_back(uint8_t(w));
    bytes.push_back(uint8_t(w >> 8));
  }
  Dma(0x01, 0x18, bytes);
}

void QvPicRig::TileOf(uint16_t address, int bpp, const std::array<uint8_t, 64>& pixels) {
  // Each pair of planes takes eight words, one a row, with the even plane in the low byte and the
  // odd one in the high byte. Pixel 0 is bit 7. At 4 bpp, value 5 at (0, 0) sets bit 7 of words 0
  // and 8.
  std::vector<uint16_t> words(size_t(bpp) * 4, 0);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      for (int plane = 0; plane < bpp; plane++)
        if ((pixels[size_t(y * 8 + x)] >> plane) & 1)
          words[size_t((plane / 2) * 8 + y)] |= uint16_t(1 << ((7 - x) + (plane & 1) * 8));
  VramWords(address, words);
}

void QvPicRig::SolidTile(uint16_t address, int bpp, uint8_t value) {
  std::array<uint8_t, 64> pixels;
  pixels.fill(value);
  TileOf(address, bpp, pixels);
}

void QvPicRig::Colours(uint8_t index, const std::vector<uint16_t>& colours) {
  pic->cgramPort = index;
  std::vector<uint8_t> bytes;
  for (uint16_t c : colours) {
    bytes.push_back(uint8_t(c));
    bytes.push_back(uint8_t(c >> 8));
  }
  Dma(0x00, 0x22, bytes);
}

void QvPicRig::Sprite(int i, int32_t x, uint8_t y, uint8_t tile, uint8_t attr, int large) {
  Reg(0x2102, uint8_t(i * 2));
  Reg(0x2103, 0x00);
  Reg(0x2104, uint8_t(x));
  Reg(0x2104, y);
  Reg(0x2104, tile);
  Reg(0x2104, attr);
  // Four sprites share a high byte, two bits each: x bit 8, then size. A large sprite 5 at x = -8
  // puts 3 at shift 2 of byte 1, and its low x byte is $F8. The other three sprites keep their
  // bits.
  const int shift = 2 * (i & 3);
  uint8_t& high = pic->oamHigh[i / 4];
  high = uint8_t((high & ~(3 << shift)) | (((x >> 8) & 1) | (large ? 2 : 0)) << shift);
}

void QvPicRig::HdmaChannel(int c, uint8_t control, uint8_t reg, uint16_t address, const std::vector<uint8_t>& table) {
  // The table must stay in place until Render.
  memcpy(wram->bytes + address, table.data(), table.size());
  pic->hdma[c] = QvPicHdmaChannel{control, reg, address, 0x7E, 0x7E};
  pic->hdmaEnable |= uint8_t(1 << c);
}

void QvPicRig::Render() { QvPicRender(pic.get(), wram.get(), frame.data()); }

std::array<uint8_t, 3> QvPicRig::Pixel(int32_t x, int32_t y) const {
  // Coordinates are not checked: x must be 0-255 and y 0-223.
  const uint8_t* p = &frame[size_t(y * 256 + x) * 3];
  return {p[0], p[1], p[2]};
}
