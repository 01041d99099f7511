/*
 * Exercises the pair of motion records that the render code keeps as global state, which is why
 * both the fixture's setup and its teardown reset them. A record is begun with a width, optionally
 * attached to a QvWram, and then filled with objects and pixels; a flip makes the other record
 * current. The brightness check then compares the picture before and after scaling and clears the
 * ids of pixels that do not match. Two table-driven tests at the end fix the layer precedence and
 * which of two ids takes a pixel.
 */
#include "render/motion_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "field/wram.h"
#include "support/temp_files.h"

namespace {

class MotionRecord : public ::testing::Test {
 protected:
  void SetUp() override { QvMotionTestReset(); }
  void TearDown() override { QvMotionTestReset(); }
};

// A flip only swaps the two roles: the object pushed into a and its valid mark survive the flip
// and a Begin on b. The second flip brings a back, and index 2 gives a again.
TEST_F(MotionRecord, TwoRecordsAlternateAndBeginTouchesOnlyTheCurrent) {
  QvMotionRecord* a = QvMotionCurrent();
  QvMotionRecord* b = QvMotionPrevious();
  ASSERT_NE(a, b);
  EXPECT_EQ(a, QvMotionRecordAt(0));
  EXPECT_EQ(b, QvMotionRecordAt(1));
  QvMotionObjectPush(a, 1, 2, 3);
  a->valid = 1;
  QvMotionFlip();
  EXPECT_EQ(QvMotionCurrent(), b);
  EXPECT_EQ(QvMotionPrevious(), a);
  QvMotionBegin(QvMotionCurrent(), 300);
  EXPECT_EQ(a->objectCount, 1);
  EXPECT_EQ(a->valid, 1u);
  QvMotionFlip();
  EXPECT_EQ(QvMotionCurrent(), a);
  EXPECT_EQ(QvMotionRecordAt(2), a);
}

TEST_F(MotionRecord, BeginClearsTheScalarsAndBothPlanes) {
  QvMotionRecord* m = QvMotionCurrent();
  // The planes hold bytes, so sizeof is also their element count and the fill reaches the whole
  // plane, not just the part a width uses.
  std::fill(m->ids, m->ids + sizeof m->ids, 9);
  std::fill(m->kinds, m->kinds + sizeof m->kinds, 2);
  m->valid = 1;
  m->pixelCount = 5;
  m->attached = 1;
  m->cameraX = m->bg3Y = m->captionX = 7;
  m->brightness = 3;
  m->spare = m;
  m->fitted = 1;
  m->pictureCameraX = 12;
  // Widths are clamped to 1 through 544, so 0 and -4 become 1 while 545 and 100000 become 544.
  const int32_t widths[][2] = {{0, 1}, {-4, 1}, {1, 1}, {256, 256}, {544, 544}, {545, 544}, {100000, 544}};
  for (const auto& w : widths) {
    QvMotionBegin(m, w[0]);
    EXPECT_EQ(m->width, w[1]) << w[0];
  }
  EXPECT_EQ(m->valid, 0u);
  EXPECT_EQ(m->objectCount, 0);
  EXPECT_EQ(m->pixelCount, 0);
  EXPECT_EQ(m->attached, 0);
  EXPECT_EQ(m->cameraX, 0);
  EXPECT_EQ(m->bg3Y, 0);
  EXPECT_EQ(m->fitted, 0);  // last frame's fit reaches no frame drawn between
  EXPECT_EQ(m->pictureCameraX, 0);
  EXPECT_EQ(m->captionX, 0);
  EXPECT_EQ(m->brightness, 15u);
  // As a signed value 0xC0000000 is -0x40000000, so the two extension limits start out symmetric
  // about zero instead of being cleared like their neighbours.
  EXPECT_EQ(m->extensionLow, int32_t(0xC0000000u));
  EXPECT_EQ(m->extensionHigh, 0x40000000);
  EXPECT_EQ(m->spare, nullptr);
  EXPECT_EQ(m->picture, nullptr);
  EXPECT_EQ(std::count(m->ids, m->ids + sizeof m->ids, 0), ptrdiff_t(sizeof m->ids));
  EXPECT_EQ(std::count(m->kinds, m->kinds + sizeof m->kinds, 0), ptrdiff_t(sizeof m->kinds));
  QvMotionBegin(nullptr, 256);
}

TEST_F(MotionRecord, The97thObjectGetsTheStillId) {
  QvMotionRecord* m = QvMotionCurrent();
  // Objects get ids from 8 upwards, so the 96 slots use 8 to 103. A full record returns 0 and
  // stores nothing.
  for (int i = 0; i < kQvMotionObjects; i++) EXPECT_EQ(QvMotionObjectPush(m, i, i, -i), i + 8);
  EXPECT_EQ(QvMotionObjectPush(m, 5, 1, 1), 0);
  EXPECT_EQ(m->objectCount, kQvMotionObjects);
  EXPECT_EQ(m->objectIds[95], 95);
  EXPECT_EQ(m->objectY[95], -95);
  EXPECT_EQ(QvMotionObjectPush(nullptr, 1, 1, 1), 0);
}

TEST_F(MotionRecord, The65537thPixelIsDropped) {
  QvMotionRecord* m = QvMotionCurrent();
  // The index is split into column and row, so the last pixel, 65535, is (255, 255). Finding it
  // unchanged afterwards shows that the extra push did not overwrite the final slot.
  for (int i = 0; i < kQvMotionPixelMax; i++) QvMotionPixelPush(m, i & 255, i >> 8, 8);
  EXPECT_EQ(m->pixelCount, kQvMotionPixelMax);
  QvMotionPixelPushRgb(m, 1, 1, 1, 2, 3, 9);
  EXPECT_EQ(m->pixelCount, kQvMotionPixelMax);
  EXPECT_EQ(m->pixels[kQvMotionPixelMax - 1].x, 255);
  EXPECT_EQ(m->pixels[kQvMotionPixelMax - 1].y, 255);
  EXPECT_EQ(m->pixels[kQvMotionPixelMax - 1].id, 8);
}

TEST_F(MotionRecord, AttachReadsTheSubPixelCameraAndObjectWords) {
  QvWram* w = QvWramCreate();
  QvWramWrite8(w, 0x7E1D3B, 0x0B);
  QvWramWrite8(w, 0x7E1D3C, 0x0F);
  // Each object slot owns one 16-bit word per axis, two bytes apart. Slot 63 is the last one read;
  // slot 64 gets a word here too, to show that it is ignored.
  QvWramWrite16(w, 0x7E1800 + 2 * 63, 0x1234);
  QvWramWrite16(w, 0x7E1880 + 2 * 63, 0x0567);
  QvWramWrite16(w, 0x7E1800 + 2 * 64, 0x1111);
  QvMotionRecord* m = QvMotionCurrent();
  QvMotionObjectPush(m, 63, 0, 0);  // before the attach: no words
  QvMotionAttach(m, w, 20, -3);
  EXPECT_EQ(m->attached, 1);
  EXPECT_EQ(m->attachCameraX, 20);
  EXPECT_EQ(m->attachCameraY, -3);
  // The camera counts in sixteenths with the byte added: 20 gives 331, and -3 gives -48 + 15 =
  // -33.
  EXPECT_EQ(m->attachSubX, 20 * 16 + 0x0B);
  EXPECT_EQ(m->attachSubY, -3 * 16 + 0x0F);
  QvMotionObjectPush(m, 63, 0, 0);
  QvMotionObjectPush(m, 64, 0, 0);
  QvMotionObjectPush(m, -1, 0, 0);
  // All 32 bits set means that no word was read, a value no 16-bit word can equal.
  EXPECT_EQ(m->objectSubX[0], 0xFFFFFFFFu);
  EXPECT_EQ(m->objectSubX[1], 0x1234u);
  EXPECT_EQ(m->objectSubY[1], 0x0567u);
  EXPECT_EQ(m->objectSubX[2], 0xFFFFFFFFu);
  EXPECT_EQ(m->objectSubY[2], 0xFFFFFFFFu);
  EXPECT_EQ(m->objectSubX[3], 0xFFFFFFFFu);
  // Attaching to null leaves the earlier attach as it was.
  QvMotionAttach(m, nullptr, 1, 1);
  EXPECT_EQ(m->attachCameraX, 20);
  QvWramFree(w);
}

TEST_F(MotionRecord, AttachOffWithMotEngineZero) {
  QvTestEnv env("QV_MOTENGINE", "0");
  // The setup's reset ran before the variable was set, so the records are reset again under the
  // new setting.
  QvMotionTestReset();
  QvWram* w = QvWramCreate();
  QvMotionRecord* m = QvMotionCurrent();
  QvMotionAttach(m, w, 5, 5);
  EXPECT_EQ(m->attached, 0);
  EXPECT_EQ(m->wram, nullptr);
  QvWramFree(w);
}

TEST_F(MotionRecord, BrightnessCheckStillsWhatWasPaintedOver) {
  QvMotionRecord* m = QvMotionCurrent();
  QvMotionBegin(m, 2);
  std::vector<uint8_t> before(2 * kQvMotionLines * 3, 0), after(before.size(), 0);
  before[0] = 150;  // pixel 0: 150 at brightness 10 is 100
  after[0] = 100;
  before[3] = 150;  // pixel 1: painted over
  after[3] = 101;
  before[6] = 30;   // pixel 2 (line 1): id 0, left alone
  after[6] = 99;
  m->ids[0] = 5;
  m->ids[1] = 9;
  m->kinds[1] = 1;
  m->ids[2] = 0;
  QvMotionBrightnessCheck(m, before.data(), after.data(), 10);
  EXPECT_EQ(m->brightness, 10u);
  EXPECT_EQ(m->ids[0], 5);
  EXPECT_EQ(m->ids[1], 0);
  EXPECT_EQ(m->kinds[1], 0);
  m->ids[1] = 9;
  // At 0 the expected colour is black, so 100 and 101 both count as painted over.
  QvMotionBrightnessCheck(m, before.data(), after.data(), 0);  // black: both differ
  EXPECT_EQ(m->brightness, 0u);
  EXPECT_EQ(m->ids[0], 0);
  EXPECT_EQ(m->ids[1], 0);
  // Without a picture nothing is compared, but the brightness is still stored, clamped from 40 to
  // 15.
  QvMotionBrightnessCheck(m, nullptr, after.data(), 40);
  EXPECT_EQ(m->brightness, 15u);
  // Below 0: stored as 0 and scaled to black like 0 (pixel 0 is black, so
  // its id stays; pixel 1 differs).
  m->ids[0] = 5;
  m->ids[1] = 9;
  after[0] = 0;
  QvMotionBrightnessCheck(m, before.data(), after.data(), -7);
  EXPECT_EQ(m->brightness, 0u);
  EXPECT_EQ(m->ids[0], 5);
  EXPECT_EQ(m->ids[1], 0);
  QvMotionBrightnessCheck(nullptr, before.data(), after.data(), 15);
}

TEST_F(MotionRecord, PrecedenceOfTheLayerIds) {
  const int32_t want[] = {1, 1, 3, 4, 1, 2, 1, 4};
  for (int32_t id = 0; id < 8; id++) EXPECT_EQ(QvMotionPrecedence(id), want[id]) << id;
}

// Id a is the source and b the one already at the pixel; wins is 1 when a takes it.
struct WinCase {
  int32_t a, b;
  int wins;
};

class MotionWins : public ::testing::TestWithParam<WinCase> {};

TEST_P(MotionWins, SourceTakesThePixelOrNot) {
  const WinCase& c = GetParam();
  EXPECT_EQ(QvMotionSourceWins(c.a, c.b), c.wins) << c.a << " over " << c.b;
}

// Between object ids the higher or equal one wins: 10 over 9 and 9 over 9, but not 9 over 10. Bit
// 0x80 lifts an object above layer 3, so 9 loses to 3 while 9 | 0x80 beats it, yet it does not
// reorder objects: 9 | 0x80 still loses to 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, MotionWins,
    ::testing::Values(WinCase{2, 254, 1}, WinCase{0, 3, 1}, WinCase{0x80, 9, 1}, WinCase{9, 0, 0},
                      WinCase{4, 9, 1}, WinCase{9, 4, 0}, WinCase{1, 4, 0}, WinCase{10, 9, 1}, WinCase{9, 9, 1},
                      WinCase{9, 10, 0}, WinCase{9 | 0x80, 10, 0}, WinCase{9, 2, 1}, WinCase{9, 3, 0},
                      WinCase{9 | 0x80, 3, 1}, WinCase{9, 7, 0}, WinCase{2, 5, 1}, WinCase{5, 2, 0},
                      WinCase{5, 6, 1}, WinCase{6, 1, 1}, WinCase{3, 7, 1}, WinCase{3, 9, 1},
                      WinCase{3, 9 | 0x80, 0}, WinCase{2, 9, 0}, WinCase{7, 12, 1}));

}  // namespace
