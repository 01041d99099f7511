/*
 * Checks how a full-width band of a 256 x 224 RGB frame is moved down by up to 13 lines.
 * QvRenderBandLower moves the picture up by a shift and returns it, the caller draws the band at
 * its usual rows, and QvRenderBandRestore, given the same shift, moves everything down again, so
 * the band ends lower and the rest is unchanged. The fill and crop settings live in a global text
 * draw state, which also holds the shift while a band is lowered; the fixture resets it around
 * each test.
 */
#include "render/band_shift.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "field/wram.h"
#include "render/text_font.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

class BandShift : public ::testing::Test {
 protected:
  void SetUp() override {
    QvTextDrawStateTestReset();
    frame.resize(256 * 224 * 3);
    // Each row carries its own number, each column its own.
    for (int32_t y = 0; y < 224; y++)
      for (int32_t x = 0; x < 256; x++) {
        uint8_t* px = &frame[3 * (size_t(y) * 256 + size_t(x))];
        px[0] = uint8_t(y);
        px[1] = uint8_t(x);
        px[2] = uint8_t(255 - y);
      }
    original = frame;
  }
  void TearDown() override { QvTextDrawStateTestReset(); }
  void Fill(int32_t on, int32_t crop) {
    QvTextDrawStateGet()->fillBottom = on;
    QvTextDrawStateGet()->cropHidden = crop;
  }
  // Row y of the frame equals row `source` of the original.
  bool RowIs(int32_t y, int32_t source) const {
    // A row is 768 bytes, 256 pixels of three. In a frame lowered by a shift, row y holds original
    // row y + shift, so source has to stay below 224.
    return memcmp(&frame[size_t(y) * 768], &original[size_t(source) * 768], 768) == 0;
  }
  std::vector<uint8_t> frame, original;
};

struct ShiftCase {
  const char* name;
  int32_t fill, crop, top, height;
  int32_t shift;
};

TEST_F(BandShift, ShiftScalesWithTheBandsPlaceWithinTheRoom) {
  // The expected values agree with top * room / (211 - height), rounded and held to the room,
  // where the room is 13 less the crop. Top 8 with height 80 gives 8 * 13 / 131 = 0.79, so 1; top
  // 210 with height 10 gives 13.6, held to 13. Height 211 would divide by zero and expects 0.
  const ShiftCase cases[] = {
      {"box at the bottom moves the full room", 1, 0, 131, 80, 13},
      {"box at the top moves one line", 1, 0, 8, 80, 1},
      {"band at line 0", 1, 0, 0, 80, 0},
      {"no fill", 0, 0, 131, 80, 0},
      {"crop takes three lines of the room", 1, 3, 131, 80, 10},
      {"crop hides the whole room", 1, 13, 131, 80, 0},
      {"crop beyond the room", 1, 20, 131, 80, 0},
      {"band above the screen", 1, 0, -1, 80, 0},
      {"band as high as the room", 1, 0, 0, 211, 0},
      {"band past the bottom is capped", 1, 0, 210, 10, 13},
      {"HUD panel low", 1, 0, 160, 48, 13},
      {"message strip high", 1, 0, 8, 24, 1},
  };
  for (const ShiftCase& c : cases) {
    Fill(c.fill, c.crop);
    EXPECT_EQ(QvRenderBandShift(c.top, c.height), c.shift) << c.name;
  }
}

TEST_F(BandShift, LowerMovesRowsUpAndRestoreBringsThemBackExactly) {
  Fill(1, 0);
  int32_t shift = QvRenderBandLower(frame.data(), 131, 80);
  ASSERT_EQ(shift, 13);
  EXPECT_EQ(QvTextDrawStateGet()->bandShift, 13);
  // Row 210 is the last one with a source: 210 + 13 is row 223.
  for (int32_t y : {0, 100, 131, 210}) EXPECT_TRUE(RowIs(y, y + 13)) << y;
  QvRenderBandRestore(frame.data(), shift);
  EXPECT_EQ(QvTextDrawStateGet()->bandShift, 0);
  EXPECT_EQ(frame, original);
}

TEST_F(BandShift, BandDrawnAtItsPlaceLandsShiftLinesLower) {
  Fill(1, 0);
  int32_t shift = QvRenderBandLower(frame.data(), 8, 80);
  ASSERT_EQ(shift, 1);
  // With the picture one line up, rows 8 to 87 hold original rows 9 to 88, so the paint covers
  // just the rows where the band lands.
  for (int32_t y = 8; y < 88; y++) memset(&frame[size_t(y) * 768], 0xEE, 768);
  QvRenderBandRestore(frame.data(), shift);
  for (int32_t y = 0; y < 9; y++) EXPECT_TRUE(RowIs(y, y)) << y;
  for (int32_t y = 9; y < 89; y++) EXPECT_EQ(frame[size_t(y) * 768 + 5], 0xEE) << y;
  for (int32_t y = 89; y < 224; y++) EXPECT_TRUE(RowIs(y, y)) << y;
}

TEST_F(BandShift, LowerWithoutFillOrFrameDoesNothing) {
  Fill(0, 0);
  EXPECT_EQ(QvRenderBandLower(frame.data(), 131, 80), 0);
  EXPECT_EQ(frame, original);
  EXPECT_EQ(QvTextDrawStateGet()->bandShift, 0);
  Fill(1, 0);
  EXPECT_EQ(QvRenderBandLower(nullptr, 131, 80), 0);
  EXPECT_EQ(QvTextDrawStateGet()->bandShift, 0);
  QvRenderBandRestore(frame.data(), 0);
  QvRenderBandRestore(frame.data(), 224);
  EXPECT_EQ(frame, original);
}

struct LinesCase {
  const char* name;
  int32_t fill;
  bool image;
  uint8_t ca22;
  // In ascending order, as the test collects lines from top to bottom.
  std::vector<int32_t> marked;
};

TEST_F(BandShift, BandLinesMarkTheHudPanelAndMessageStrip) {
  std::unique_ptr<QvWram, WramFree> w(QvWramCreate());
  memset(w->bytes, 0, sizeof w->bytes);
  std::vector<int32_t> low_hud{8};  // message strip at 8 moves one line
  for (int32_t y = 160; y < 173; y++) low_hud.push_back(y);
  std::vector<int32_t> high_hud{8};  // HUD panel at 8 moves one line
  for (int32_t y = 184; y < 197; y++) high_hud.push_back(y);
  const LinesCase cases[] = {
      {"$CA22 bit 0 set", 1, true, 0x01, low_hud},
      {"$CA22 bit 0 clear", 1, true, 0xFE, high_hud},
      {"no fill", 0, true, 0x01, {}},
      {"no battle image", 1, false, 0x01, {}},
  };
  for (const LinesCase& c : cases) {
    Fill(c.fill, 0);
    QvWramWrite8(w.get(), 0x7ECA22, c.ca22);
    uint8_t mask[224];
    // The filler is neither 0 nor 1, so a line that was not written fails the check.
    memset(mask, 0xFF, sizeof mask);
    QvRenderBandLines(c.image ? w.get() : nullptr, mask);
    std::vector<int32_t> marked;
    for (int32_t y = 0; y < 224; y++) {
      if (mask[y] == 1) marked.push_back(y);
      else EXPECT_EQ(mask[y], 0) << c.name << " line " << y;
    }
    EXPECT_EQ(marked, c.marked) << c.name;
  }
  // 160 * 3 / 163 rounds to 3 and 8 * 3 / 187 rounds to 0.
  Fill(1, 10);  // three lines of room
  QvWramWrite8(w.get(), 0x7ECA22, 0x01);
  uint8_t mask[224];
  QvRenderBandLines(w.get(), mask);
  int32_t n = 0;
  for (uint8_t m : mask) n += m;
  EXPECT_EQ(n, 3);  // the panel moves 3, the strip at 8 none
  EXPECT_EQ(mask[160] + mask[161] + mask[162], 3);
}

}  // namespace
