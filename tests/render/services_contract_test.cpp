// What the menus, the overworld and the cut-scenes rely on of the scene
// rendering: the tile marks' range, the game-code to ASCII map the menus draw
// names with, the clipped plot into a 256 x 224 menu picture, the motion
// record's bounds, and the refusals of the wipe call and the map trailer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "field/wipe_routines.h"
#include "field/wram.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/scene.h"
#include "render/text_layout.h"
#include "render/vram_image.h"

namespace {

TEST(RenderServices, TileMarksTouchOnlyTheCharacterWords) {
  QvVramImageTestReset();
  // $0FFE-$1001: the two words below the range are not marked; the answer is
  // the number of marks stored, which no caller reads.
  EXPECT_EQ(QvRenderTileMark(0x0FFE, 4, 1), 2);
  const uint8_t* m = QvRenderTileMarks();
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(m[1], 1);
  EXPECT_EQ(m[2], 0);
  // The end of the range and the wrap at $8000.
  EXPECT_EQ(QvRenderTileMark(0x1FFF, 2, 1), 1);
  EXPECT_EQ(m[0xFFF], 1);
  EXPECT_EQ(QvRenderTileMark(0x9000, 1, 1), 1);  // $9000 AND $7FFF = $1000
  EXPECT_EQ(QvRenderTileMark(0x1000, 1, 0), 1);
  EXPECT_EQ(m[0], 0);
  QvVramImageTestReset();
}

TEST(RenderServices, GameTextCodesMapToAscii) {
  struct Case {
    int32_t code;
    char want;
  } cases[] = {{160, 'A'}, {185, 'Z'}, {186, 'a'}, {211, 'z'}, {212, '0'}, {221, '9'}, {222, '!'},
               {238, ' '}, {242, ' '}, {243, '#'}, {0, ' '}, {159, ' '}, {244, ' '}, {255, ' '}, {-1, ' '}};
  for (const Case& c : cases) EXPECT_EQ(char(QvTextCodeToAscii(c.code)), c.want) << c.code;
  for (int32_t code = 222; code <= 237; code++) {
    const char ch = char(QvTextCodeToAscii(code));
    EXPECT_TRUE(ch > ' ' && ch < 127 && !(ch >= 'A' && ch <= 'Z') && !(ch >= '0' && ch <= '9')) << code;
  }
}

// The menus plot into a 256 x 224 picture: nothing lands outside it.
TEST(RenderServices, PlotIsClippedToTheFrame) {
  QvRenderPlotReset();
  std::vector<uint8_t> frame(256 * 224 * 3 + 3 * 256, 0);
  for (auto [x, y] : {std::pair{-1, 0}, std::pair{256, 0}, std::pair{0, -1}, std::pair{0, 224}, std::pair{300, 500}})
    QvRenderPlot(frame.data(), x, y, 9, 9, 9);
  for (size_t i = 0; i < frame.size(); i++) ASSERT_EQ(frame[i], 0) << i;
  QvRenderPlot(frame.data(), 255, 223, 1, 2, 3);
  const size_t at = (223 * 256 + 255) * 3;
  EXPECT_EQ(frame[at], 1);
  EXPECT_EQ(frame[at + 1], 2);
  EXPECT_EQ(frame[at + 2], 3);
}

TEST(RenderServices, MotionRecordBoundsItsWidthAndObjects) {
  auto m = std::make_unique<QvMotionRecord>();
  for (auto [asked, kept] : {std::pair{0, 1}, std::pair{-5, 1}, std::pair{256, 256}, std::pair{544, 544},
                             std::pair{545, 544}}) {
    QvMotionBegin(m.get(), asked);
    EXPECT_EQ(m->width, kept) << asked;
  }
  QvMotionBegin(m.get(), 256);
  for (int32_t k = 0; k < 96; k++) EXPECT_EQ(QvMotionObjectPush(m.get(), k, k, k), k + 8);
  EXPECT_EQ(QvMotionObjectPush(m.get(), 1, 0, 0), 0);  // full
  QvMotionBegin(m.get(), 256);
  EXPECT_EQ(QvMotionObjectPush(m.get(), 3, 0, 0), 8);
  EXPECT_EQ(QvMotionObjectPush(nullptr, 3, 0, 0), 0);
}

TEST(RenderServices, WipeCallRefusesOtherRoutines) {
  std::vector<uint8_t> rom(4096, 0);
  QvWram* w = QvWramCreate();
  for (uint32_t a : {0xC6E240u, 0xC6E27Fu, 0u, 0xC0E241u}) EXPECT_EQ(QvRenderWipeCall(rom.data(), 4096, w, a), -1);
  EXPECT_EQ(QvRenderWipeCall(nullptr, 0, w, 0xC6E241), -1);
  EXPECT_EQ(QvRenderWipeCall(rom.data(), 4096, nullptr, 0xC6E241), -1);
  QvWramFree(w);
}

TEST(RenderServices, MapTrailerWithoutASceneIsZeros) {
  uint8_t a = 9, b = 9, c = 9;
  EXPECT_EQ(QvSceneMapTrailer(nullptr, &a, &b, &c), 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
}

}  // namespace
