// The screen position of a field object from its map words and the camera,
// in 9 bits.
#include "oracle/screen_pos.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
  const char* name;
  int32_t offset;
  uint16_t mapX, mapY;    // $1800+offset, $1880+offset (pixels x 16)
  uint16_t camX, camY;    // $1D0A, $1D0E (8-pixel steps)
  uint8_t fineX, fineY;   // $1D87, $1D89 (low 3 bits count)
  uint32_t x, y;
};

// The first row traced: x is 136 - 8 x 8 - (0x0B & 7) = 136 - 64 - 3 = 69, and y is 152 - 48 - 5 =
// 99. Left of the screen, 10 - 32 = -22 becomes 490 in 9 bits; far right, 4000 becomes 416.
const Case kCases[] = {
    {"OnScreen", 6, 136 * 16, 152 * 16, 8, 6, 0x0B, 0x05, 69, 99},
    {"HighFineBitsIgnored", 6, 136 * 16, 152 * 16, 8, 6, 0xF8, 0xF8, 72, 104},
    {"LeftOfTheScreenSetsBit8", 0, 10 * 16, 20 * 16, 4, 4, 0, 0, (10 - 32) & 0x1FF, (20 - 32) & 0x1FF},
    {"SubPixelsDropped", 2, 100 * 16 + 15, 50 * 16 + 9, 0, 0, 0, 0, 100, 50},
    {"FarRightWrapsToNineBits", 0x7E, 4000 * 16 + 0, 600 * 16, 0, 0, 0, 0, 4000 & 0x1FF, 600 & 0x1FF},
};

class ScreenPos : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenPos, IsTheMapPositionLessTheCameraInNineBits) {
  const Case& c = GetParam();
  std::vector<uint8_t> w(0x20000, 0);
  // Words are stored low byte first, as the work RAM holds them.
  auto put16 = [&](uint32_t at, uint16_t v) {
    w[at] = uint8_t(v);
    w[at + 1] = uint8_t(v >> 8);
  };
  put16(0x1800 + uint32_t(c.offset), c.mapX);
  put16(0x1880 + uint32_t(c.offset), c.mapY);
  put16(0x1D0A, c.camX);
  put16(0x1D0E, c.camY);
  w[0x1D87] = c.fineX;
  w[0x1D89] = c.fineY;
  // Values no 9-bit result can equal, so an output left unwritten fails the checks.
  uint32_t x = 0xDEAD, y = 0xBEEF;
  QvObjScreenPos(w.data(), c.offset, &x, &y);
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, c.y);
  const std::vector<uint8_t> before = w;
  // Both outputs may be null, and the call must leave the image as it was.
  QvObjScreenPos(w.data(), c.offset, nullptr, nullptr);
  EXPECT_EQ(w, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenPos, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(ScreenPosBadInput, ANullImageOrAnOffsetOutsideTheObjectsGivesZero) {
  std::vector<uint8_t> w(0x20000, 0x11);
  // Offsets run from 0 to 0x7F; 0x80 would reach from the x words at $1800 into the y words at
  // $1880.
  for (const int32_t offset : {-1, 0x80, 0x7FFFFFFF}) {
    uint32_t x = 5, y = 5;
    QvObjScreenPos(w.data(), offset, &x, &y);
    EXPECT_EQ(x, 0u) << offset;
    EXPECT_EQ(y, 0u) << offset;
  }
  uint32_t x = 5, y = 5;
  QvObjScreenPos(nullptr, 0, &x, &y);
  EXPECT_EQ(x + y, 0u);
}

}  // namespace
