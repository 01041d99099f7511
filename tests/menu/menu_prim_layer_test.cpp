/*
 * Checks the two off-screen layers, the overlay and the panel layer, and how their rows are copied
 * to the frame. Both are reached without a context and outlive a test, so SetUp clears them first.
 * A cleared layer holds a key colour that composing skips.
 */
#include "menu/menu_prim_layer.h"

#include <gtest/gtest.h>

#include <vector>

#include "menu/menu_prim_text.h"
#include "support/menu_prim_fixture.h"

namespace {

struct MenuLayer : testing::Test {
  QvTestPrimRig rig;
  void SetUp() override {
    QvMenuOverlayClear();
    QvMenuPanelLayerClear();
  }
  // Every pixel of layer row y a colour (x, y, 200).
  static void PaintRow(uint8_t* layer, int32_t y) {
    // The colour names the source column and row, and the constant 200 keeps each pixel lit, even
    // at x = 0.
    for (int32_t x = 0; x < 256; x++) QvMenuPixelPut(layer, x, y, uint8_t(x), uint8_t(y), 200);
  }
  int32_t LitInRow(int32_t y) const {
    int32_t n = 0;
    for (int32_t x = 0; x < 256; x++) n += rig.Pixel(x, y) != 0;
    return n;
  }
};

TEST_F(MenuLayer, AClearedLayerComposesToNothing) {
  const uint8_t* o = QvMenuOverlay();
  EXPECT_EQ(o[0], 1);
  EXPECT_EQ(o[1], 2);
  EXPECT_EQ(o[3 * (256 * 224) - 1], 3);
  QvMenuOverlayCompose(rig.frame.data(), 0, 224, 0);
  QvMenuPanelLayerCompose(rig.frame.data(), 0, 0, 224);
  EXPECT_EQ(rig.Lit(), 0);
}

TEST_F(MenuLayer, TheOverlayComposesShiftedRowsAndSkipsItsKey) {
  PaintRow(QvMenuOverlay(), 50);
  QvMenuPixelPut(QvMenuOverlay(), 7, 50, 1, 2, 3);  // a key pixel stays out
  // Frame row y shows layer row y + 10, and the negative start is cut at the frame's top.
  QvMenuOverlayCompose(rig.frame.data(), -10, 224, 10);  // row 40 shows row 50
  EXPECT_EQ(LitInRow(40), 255);
  EXPECT_EQ(rig.Pixel(9, 40), uint32_t(9 << 16 | 50 << 8 | 200));
  EXPECT_EQ(rig.Lit(), 255);
  rig.frame.assign(rig.frame.size(), 0);
  QvMenuOverlayCompose(rig.frame.data(), 0, 40, 10);  // row 40 is the end, not drawn
  QvMenuOverlayCompose(rig.frame.data(), 200, 300, 10);
  QvMenuOverlayCompose(rig.frame.data(), 0, 224, -300);  // source rows off the layer
  EXPECT_EQ(rig.Lit(), 0);
}

TEST_F(MenuLayer, ThePanelLayerComposesItsPanelColumnsOrARectangle) {
  PaintRow(QvMenuPanelLayer(), 100);
  QvMenuPanelLayerCompose(rig.frame.data(), 0, 100, 101);
  // The panel takes columns 16 to 127, which makes 112.
  EXPECT_EQ(LitInRow(100), 112);
  EXPECT_EQ(rig.Pixel(15, 100), 0u);
  EXPECT_NE(rig.Pixel(16, 100), 0u);
  EXPECT_NE(rig.Pixel(127, 100), 0u);
  EXPECT_EQ(rig.Pixel(128, 100), 0u);
  rig.frame.assign(rig.frame.size(), 0);
  // Row 102 less 2 is the painted row 100. Columns -5 up to but not including 4 are cut to 0 to 3,
  // and 250 to 999 below to 250 to 255.
  QvMenuPanelLayerComposeRect(rig.frame.data(), -2, 102, 103, -5, 4);
  QvMenuPanelLayerComposeRect(rig.frame.data(), -3, 103, 104, 250, 999);
  EXPECT_EQ(LitInRow(102), 4);  // columns 0-3
  EXPECT_EQ(LitInRow(103), 6);
  QvMenuPanelLayerCompose(nullptr, 0, 0, 224);
}

}  // namespace
