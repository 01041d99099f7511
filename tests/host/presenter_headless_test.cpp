/*
 * Feeds frames to a presenter that has no window, through its sink and directly, and checks its
 * count, the last frame it keeps and that frame's hash. Init comes first, and Free leaves the kept
 * pixels null.
 */
#include "host/presenter_headless.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/hash.h"

namespace {

TEST(PresenterHeadless, KeepsTheLastFrameAndCountsThem) {
  QvPresenterHeadless h;
  ASSERT_EQ(QvPresenterHeadlessInit(&h), 1);
  QvFrameSink p = QvPresenterHeadlessSink(&h);
  std::vector<uint8_t> a(256 * 224 * 3, 7), b(398 * 224 * 3, 9);
  QvFrameSinkPresent(&p, a.data(), 256, 1);
  QvFrameSinkPresent(&p, b.data(), 398, 0);
  EXPECT_EQ(h.frames, 2u);
  EXPECT_EQ(h.last_width, 398);
  EXPECT_EQ(h.last_motion_valid, 0);
  EXPECT_EQ(h.last[398 * 224 * 3 - 1], 9);
  EXPECT_EQ(QvPresenterHeadlessHash(&h), QvFnv1a64(kQvFnvBasis, b.data(), b.size()));
  EXPECT_EQ(QvFrameSinkBetweenOn(&p), 0);
  QvPresenterHeadlessFree(&h);
  EXPECT_EQ(h.last, nullptr);
}

TEST(PresenterHeadless, AWidthOutsideTheFrameIsCountedButNotKept) {
  QvPresenterHeadless h;
  ASSERT_EQ(QvPresenterHeadlessInit(&h), 1);
  std::vector<uint8_t> a(600 * 224 * 3, 1);
  QvPresenterHeadlessReceive(&h, a.data(), 600, 1);
  QvPresenterHeadlessReceive(&h, nullptr, 256, 1);
  // Two calls but one counted, and last_width still 0: neither the 600-wide frame nor the null one
  // was kept.
  EXPECT_EQ(h.frames, 1u);
  EXPECT_EQ(h.last_width, 0);
  QvFrameSinkPresent(nullptr, a.data(), 256, 1);
  QvPresenterHeadlessFree(&h);
}

}  // namespace
