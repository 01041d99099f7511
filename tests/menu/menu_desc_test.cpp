#include "menu/menu_desc.h"

#include <gtest/gtest.h>

#include <vector>

#include "field/wram.h"
#include "menu/menu_services.h"

namespace {

struct MenuDesc : testing::Test {
  QvWram* w = QvWramCreate();
  QvMenuDescReveal d{};
  static inline int32_t length = 12;
  static inline std::vector<std::pair<int32_t, int32_t>> asked;  // (kind, id) of each length asked
  void SetUp() override {
    asked.clear();
    QvMenuServices s{};
    s.descLength = [](void*, int32_t kind, int32_t id) {
      asked.emplace_back(kind, id);
      return length;
    };
    QvMenuServicesSet(&s);
  }
  void TearDown() override {
    QvMenuServicesTestReset();
    QvWramFree(w);
  }
};

}  // namespace

// The id already shown starts nothing unless $0D78 bit 7 forces it; a new
// id or a forced one takes $0D77, clears $0D78 and starts from nothing.
TEST_F(MenuDesc, AStartTakesANewIdOrAForcedOneAndKeepsTheShownOneOtherwise) {
  struct Case {
    uint8_t shown, force;
    int32_t id;
    int starts;
  };
  const Case cases[] = {
      {5, 0x00, 5, 0}, {5, 0x7F, 5, 0}, {5, 0x80, 5, 1}, {5, 0x00, 6, 1}, {5, 0x00, 0x105, 0},  // the id as a byte
  };
  for (const Case& c : cases) {
    QvWramWrite8(w, 0x7E0D77, c.shown);
    QvWramWrite8(w, 0x7E0D78, c.force);
    d = QvMenuDescReveal{0, 9, 9, 9, 7, 3};
    QvMenuDescStart(w, &d, c.id, 1, 96, 10);
    EXPECT_EQ(d.on, c.starts) << c.id << " " << int(c.force);
    if (c.starts) {
      EXPECT_EQ(QvWramRead8(w, 0x7E0D77), uint8_t(c.id));
      EXPECT_EQ(QvWramRead8(w, 0x7E0D78), 0);
      EXPECT_EQ(d.kind, 1);
      EXPECT_EQ(d.width, 96);
      EXPECT_EQ(d.speed, 10);
      EXPECT_EQ(d.shown, 0);
      EXPECT_EQ(d.delay, 0);
    } else {
      EXPECT_EQ(QvWramRead8(w, 0x7E0D78), c.force);
      EXPECT_EQ(d.shown, 7);
    }
  }
}

// A delay holds the count; then the letters grow by the speed and stop at
// the length of the description shown, which ends the reveal.
TEST_F(MenuDesc, AStepWaitsOutTheDelayThenGrowsBySpeedUpToTheLength) {
  QvWramWrite8(w, 0x7E0D77, 0);
  QvMenuDescStart(w, &d, 40, 1, 24, 5);
  d.delay = 1;
  const int32_t shownAfter[] = {0, 5, 10, 12, 12};
  const int32_t onAfter[] = {1, 1, 1, 0, 0};
  for (int i = 0; i < 5; i++) {
    QvMenuDescStep(&d, w);
    EXPECT_EQ(d.shown, shownAfter[i]) << i;
    EXPECT_EQ(d.on, onAfter[i]) << i;
  }
  EXPECT_EQ(d.delay, 0);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), std::make_pair(1, 40));
}

TEST_F(MenuDesc, NoImageOrStateChangesNothing) {
  QvMenuDescStart(nullptr, &d, 3, 0, 24, 1);
  QvMenuDescStart(w, nullptr, 3, 0, 24, 1);
  EXPECT_EQ(d.on, 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D77), 0);
  d.on = 1;
  QvMenuDescStep(&d, nullptr);
  QvMenuDescStep(nullptr, w);
  EXPECT_EQ(d.shown, 0);
  EXPECT_TRUE(asked.empty());
}
