#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/motion_record.h"

namespace {

class MotionFullBrightness : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override { QvMotionTestReset(); }
  void TearDown() override { QvMotionTestReset(); }
};

// At full brightness a line left as it was keeps every id; on a line with a
// change only the changed pixels lose theirs, wherever the change lies on
// the line (first column, last column, an id-less pixel).
TEST_P(MotionFullBrightness, OnlyTheChangedPixelsLoseTheirIds) {
  const int32_t width = GetParam();
  QvMotionRecord* m = QvMotionCurrent();
  QvMotionBegin(m, width);
  ASSERT_EQ(m->width, width);
  const size_t n = size_t(width) * kQvMotionLines;
  std::vector<uint8_t> before(3 * n), after;
  for (size_t i = 0; i < 3 * n; i++) before[i] = uint8_t(i * 7 + 3);
  after = before;
  for (size_t i = 0; i < n; i++) {
    m->ids[i] = uint8_t(2 + i % 5);
    m->kinds[i] = 1;
  }
  const size_t first = size_t(10) * size_t(width);         // line 10, column 0
  const size_t last = size_t(11) * size_t(width) - 1;      // line 10, last column
  const size_t blue = size_t(100) * size_t(width) + 17;     // line 100: its blue only
  const size_t bare = size_t(200) * size_t(width) + 3;      // line 200: no id
  after[3 * first] ^= 1;
  after[3 * last + 1] ^= 0x80;
  after[3 * blue + 2] ^= 0x10;
  after[3 * bare] ^= 0xFF;
  m->ids[bare] = 0;
  m->kinds[bare] = 0;
  for (int32_t brightness : {15, 40}) {
    std::vector<uint8_t> ids(m->ids, m->ids + n);
    QvMotionBrightnessCheck(m, before.data(), after.data(), brightness);
    EXPECT_EQ(m->brightness, 15u);
    for (size_t i = 0; i < n; i++) {
      bool changed = i == first || i == last || i == blue;
      ASSERT_EQ(m->ids[i], changed ? 0 : ids[i]) << "pixel " << i << " brightness " << brightness;
      ASSERT_EQ(m->kinds[i], changed || i == bare ? 0 : 1) << "pixel " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, MotionFullBrightness, ::testing::Values(256, 544, 1));

}  // namespace
