// What the menus rely on of the battle presentation: the window frame map
// that their dialogue windows are drawn over.
#include <gtest/gtest.h>

#include "battle_draw/hud_tilemap.h"

namespace {

// Ten rows of 32 words, every one a border tile $0F0-$0FF or $3FC-$3FF with
// palette 0 and the priority bit, and every such tile used.
TEST(BattleDrawServices, WindowFrameMapHoldsOnlyTheBorderTiles) {
  uint16_t m[kQvBattleHudFrameWords];
  for (uint16_t& w : m) w = 0xFFFF;
  QvBattleHostHudTilemap(m);
  bool used[0x400] = {};
  for (int32_t i = 0; i < kQvBattleHudFrameWords; i++) {
    const uint16_t tile = m[i] & 0x3FF;
    EXPECT_EQ(m[i] & 0xFC00, 0x2000) << i;
    EXPECT_TRUE((tile >= 0x0F0 && tile <= 0x0FF) || (tile >= 0x3FC && tile <= 0x3FF)) << i;
    used[tile] = true;
  }
  for (uint16_t t = 0x0F0; t <= 0x0FF; t++) EXPECT_TRUE(used[t]) << std::hex << t;
  for (uint16_t t = 0x3FC; t <= 0x3FF; t++) EXPECT_TRUE(used[t]) << std::hex << t;
}

}  // namespace
