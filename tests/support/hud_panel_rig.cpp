/*
 * Gives window-drawing code a battle to work on and a background to compare its result with. The
 * constructor points the context at the rig's own work RAM, computes the picture once and copies
 * it into the frame. A test then writes colours and tables, which go through Put8 and Put16 into
 * that same RAM, draws on the frame, and asks LineIsPicture whether a line was left alone.
 */
#include "support/hud_panel_rig.h"

#include <cstring>

#include "battle/battle_wram.h"

// Planes 0 and 1 alternate in the first 16 bytes and planes 2 and 3 in the second 16, so row 3
// uses bytes 6, 7, 22 and 23. Bits are cleared as well as set, so a pixel can be written again.
void QvTestTile4Set(uint8_t* tile, int32_t x, int32_t y, uint8_t v) {
  const uint8_t bit = uint8_t(0x80 >> x);
  const int32_t at[4] = {2 * y, 2 * y + 1, 16 + 2 * y, 17 + 2 * y};
  for (int32_t p = 0; p < 4; p++) tile[at[p]] = uint8_t((v >> p & 1) ? tile[at[p]] | bit : tile[at[p]] & ~bit);
}

void QvTestTile2Set(uint8_t* tile, int32_t x, int32_t y, uint8_t v) {
  const uint8_t bit = uint8_t(0x80 >> x);
  for (int32_t p = 0; p < 2; p++)
    tile[2 * y + p] = uint8_t((v >> p & 1) ? tile[2 * y + p] | bit : tile[2 * y + p] & ~bit);
}

QvTestHudRig::QvTestHudRig() {
  ctx->wram = wram.get();
  ctx->wram7f = wram->bytes + 0x10000;
  picture.resize(size_t(256) * 224 * 3);
  for (int32_t y = 0; y < 224; y++)
    for (int32_t x = 0; x < 256; x++) PicturePixel(x, y, picture.data() + 3 * (size_t(y) * 256 + size_t(x)));
  FrameReset();
}

void QvTestHudRig::PicturePixel(int32_t x, int32_t y, uint8_t rgb[3]) {
  rgb[0] = uint8_t(x);
  rgb[1] = uint8_t(y);
  // Red and green alone identify the pixel; blue stays between 65 and 125.
  rgb[2] = uint8_t(0x41 + (x ^ y) % 61);
}

void QvTestHudRig::FrameReset() { frame = picture; }

bool QvTestHudRig::LineIsPicture(int32_t y) const {
  return memcmp(frame.data() + 768 * size_t(y), picture.data() + 768 * size_t(y), 768) == 0;
}

void QvTestHudRig::Colour(int32_t i, uint16_t bgr555) { Put16(0x2200 + 2 * uint32_t(i), bgr555); }

void QvTestHudRig::WindowTable(std::initializer_list<std::pair<uint8_t, uint16_t>> entries) {
  uint32_t at = 0xC867;
  for (const auto& e : entries) {
    Put8(at, e.first);
    Put16(at + 1, e.second);
    at += 3;
  }
  Put8(at, 0);
}

void QvTestHudRig::MathTable(std::initializer_list<std::pair<uint8_t, uint16_t>> entries) {
  uint32_t at = 0xC948;
  for (const auto& e : entries) {
    Put8(at, e.first);
    Put16(at + 1, e.second);
    at += 3;
  }
  Put8(at, 0);
}

void QvTestHudRig::Put8(uint32_t off, uint8_t v) { QvBattleWr8(wram.get(), off, v); }
void QvTestHudRig::Put16(uint32_t off, uint16_t v) { QvBattleWr16(wram.get(), off, v); }

void QvTestBgr555(uint16_t c, uint8_t rgb[3]) {
  const int32_t ch[3] = {c & 31, (c >> 5) & 31, (c >> 10) & 31};
  // The top three bits are repeated at the bottom, so 31 becomes 255 and 16 becomes 132.
  for (int32_t k = 0; k < 3; k++) rgb[k] = uint8_t(ch[k] << 3 | ch[k] >> 2);
}
