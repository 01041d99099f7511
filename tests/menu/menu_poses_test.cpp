/*
 * Checks which pose the menu asks for each party member, standing or weak, from the HP and
 * threshold in WRAM. The fixture fills the spriteWant slot with a recorder, so the order of
 * requests is tested as well.
 */
#include "menu/menu_poses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/wram.h"
#include "menu/menu_draw.h"
#include "menu/menu_services.h"

namespace {

struct MenuPoses : testing::Test {
  QvWram* w = QvWramCreate();
  std::vector<std::pair<int32_t, int32_t>> wants;
  void SetUp() override {
    QvMenuServicesTestReset();
    QvMenuDraw d{};
    // The slot gets this pointer back as its first argument. TearDown empties the slots so that
    // none keeps pointing at a destroyed fixture.
    d.user = this;
    d.spriteWant = [](void* u, int32_t member, int32_t sequence) {
      static_cast<MenuPoses*>(u)->wants.emplace_back(member, sequence);
    };
    QvMenuDrawSet(&d);
  }
  void TearDown() override {
    QvMenuDrawTestReset();
    QvWramFree(w);
  }
  // Member m in party entry e with hp of max (the threshold a tenth of max).
  void Member(int e, int m, uint16_t hp, uint16_t max) {
    QvWramWrite8(w, 0x7E0D5F + uint32_t(e), uint32_t(m));
    QvWramWrite16(w, 0x7E2600 + 80 * uint32_t(m) + 3, hp);
    QvWramWrite16(w, 0x7E0D38 + 2 * uint32_t(m), max / 10);
  }
};

// A maximum of 999 gives the threshold 99, so 99 HP is weak and 100 stands.
TEST_F(MenuPoses, ATenthOfMaximumHpOrLessIsWeak) {
  Member(0, 2, 99, 999);
  Member(1, 5, 100, 999);
  Member(2, 0, 0, 120);
  QvMenuPartyPosesSet(w);
  using P = std::pair<int32_t, int32_t>;
  EXPECT_EQ(wants, (std::vector<P>{{2, kQvMenuPoseWeak}, {5, kQvMenuPoseStand}, {0, kQvMenuPoseWeak}}));
  wants.clear();
  QvMenuPartyPosesSetBySlot(w);
  EXPECT_EQ(wants, (std::vector<P>{{2, kQvMenuPoseWeak}, {5, kQvMenuPoseStand}, {0, kQvMenuPoseWeak}}));
}

TEST_F(MenuPoses, AnEmptyEntryEndsTheParty) {
  Member(0, 3, 50, 200);
  QvWramWrite8(w, 0x7E0D60, 0x80);
  // With 1 HP against a threshold of 20 this member would be weak, so a scan running past the
  // empty entry would show up in wants.
  Member(2, 4, 1, 200);
  QvMenuPartyPosesSet(w);
  EXPECT_EQ(wants, (std::vector<std::pair<int32_t, int32_t>>{{3, kQvMenuPoseStand}}));
  QvMenuPartyPosesSet(nullptr);
  EXPECT_EQ(wants.size(), 1u);
}

}  // namespace
