#include "field/field_camera.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/layer_scroll.h"
#include "field/wram.h"
#include "support/scroll_rig.h"
#include "support/temp_files.h"

namespace {

using Changes = std::map<uint32_t, uint8_t>;

class Camera : public testing::Test {
 protected:
  QvTestNotes notes;
};

// ---- Centring on a tile ----

struct CentreCase {
  const char* name;
  uint8_t l, r, t, b;  // limits $1D1A-$1D1D
  int32_t x, y;        // tile
  uint16_t left, top;  // $1D0A and $1D0E
};

class CameraCentre : public Camera, public testing::WithParamInterface<CentreCase> {};

TEST_P(CameraCentre, PutsTheViewRectangleInsideTheLimits) {
  const CentreCase& c = GetParam();
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Limits(c.l, c.r, c.t, c.b);
  for (uint32_t a = 0x7E1D0A; a <= 0x7E1D11; a++) rig.Set(a, 0xEE);
  const std::vector<uint8_t> before = rig.Image();
  QvFieldCameraCentre(rig.w, c.x, c.y);
  const uint16_t right = uint16_t(c.left + 32), bottom = uint16_t(c.top + 28);
  const Changes want = {{0x7E1D0A, uint8_t(c.left)}, {0x7E1D0B, uint8_t(c.left >> 8)},
                        {0x7E1D0C, uint8_t(right)},  {0x7E1D0D, uint8_t(right >> 8)},
                        {0x7E1D0E, uint8_t(c.top)},  {0x7E1D0F, uint8_t(c.top >> 8)},
                        {0x7E1D10, uint8_t(bottom)}, {0x7E1D11, uint8_t(bottom >> 8)}};
  EXPECT_EQ(QvTestScrollRig::Changes(before, rig.Image()), want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraCentre,
    testing::Values(
        // A 64 x 64 location.
        CentreCase{"NearTheTopLeft", 0, 63, 0, 63, 3, 4, 0, 0},
        CentreCase{"EightTilesInKeepsTheLimit", 0, 63, 0, 63, 8, 8, 0, 0},
        CentreCase{"NineTilesInLeavesTheLimit", 0, 63, 0, 63, 9, 9, 2, 2},
        CentreCase{"Middle", 0, 63, 0, 63, 30, 30, 44, 44},
        CentreCase{"LastColumnBeforeTheRightClamp", 0, 63, 0, 63, 55, 57, 94, 98},
        CentreCase{"RightAndBottomClamp", 0, 63, 0, 63, 56, 58, 96, 100},
        CentreCase{"OnTheLastTile", 0, 63, 0, 63, 63, 63, 96, 100},
        // Limits away from the map's origin.
        CentreCase{"OffsetLimitsAtTheLeftAndTop", 10, 40, 5, 30, 10, 13, 20, 10},
        CentreCase{"OffsetLimitsOneIn", 10, 40, 5, 30, 19, 14, 22, 12},
        CentreCase{"OffsetLimitsAtTheRightAndBottom", 10, 40, 5, 30, 33, 25, 50, 34},
        // A location exactly the screen's size.
        CentreCase{"ScreenSizedLocation", 0, 15, 0, 13, 12, 11, 0, 0},
        // Bad input: a location smaller than the screen and a lead outside
        // the map.
        CentreCase{"LocationSmallerThanTheScreenKeepsItsLeftAndTopLimit", 0, 9, 0, 7, 9, 9, 0, 0},
        CentreCase{"SmallLocationAwayFromTheOrigin", 20, 25, 12, 16, 29, 21, 40, 24},
        CentreCase{"LeadPastTheRightAndBottomEdge", 0, 63, 0, 63, 200, 300, 96, 100},
        CentreCase{"LeadBeforeTheLeftAndTopEdge", 0, 63, 0, 63, -100, -1, 0, 0}),
    [](const testing::TestParamInfo<CentreCase>& i) { return std::string(i.param.name); });

// ---- Reset ----

TEST_F(Camera, ResetCentresAndClearsEveryScrollMotionButTheOtherLayersFinePositions) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Limits(0, 63, 0, 63);
  for (uint32_t a = 0x7E1D00; a <= 0x7E1DA0; a++) rig.Set(a, 0x5A);
  rig.Limits(0, 63, 0, 63);
  rig.Set(0x7E0138, 2);
  for (int32_t& b : rig.s->layerBase) b = 77;
  const std::vector<uint8_t> before = rig.Image();
  QvFieldCameraResetAt(rig.s, 30, 20);

  Changes want;
  auto zero = [&](uint32_t first, uint32_t last) {
    for (uint32_t a = first; a <= last; a++) want[a] = 0;
  };
  zero(0x7E1D93, 0x7E1D93);
  zero(0x7E1D96, 0x7E1D96);
  zero(0x7E1D87, 0x7E1D8A);
  zero(0x7E1D3B, 0x7E1D3C);
  zero(0x7E1D00, 0x7E1D01);
  zero(0x7E1D4E, 0x7E1D4F);
  zero(0x7E1D24, 0x7E1D29);
  zero(0x7E1D3D, 0x7E1D40);
  zero(0x7E1D35, 0x7E1D3A);
  zero(0x7E1D8B, 0x7E1D92);
  want[0x7E0138] = 0;
  want[0x7E1D0A] = 44;
  want[0x7E1D0B] = 0;
  want[0x7E1D0C] = 76;
  want[0x7E1D0D] = 0;
  want[0x7E1D0E] = 24;
  want[0x7E1D0F] = 0;
  want[0x7E1D10] = 52;
  want[0x7E1D11] = 0;
  EXPECT_EQ(QvTestScrollRig::Changes(before, rig.Image()), want);
  for (int32_t b : rig.s->layerBase) EXPECT_EQ(b, 0);
  // The fine positions of BG2 and BG3 and the target bytes stay.
  EXPECT_EQ(rig.Ram(0x7E1D94), 0x5A);
  EXPECT_EQ(rig.Ram(0x7E1D02), 0x5A);
}

TEST_F(Camera, HostCentreKeepsTheScrollAndClearsTheAlignModeAndOrigins) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Limits(0, 63, 0, 63);
  rig.Set(0x7E0138, 1);
  rig.Set(0x7E1D93, 5);
  rig.Set16(0x7E1D87, 0x1234);
  for (int32_t& b : rig.s->layerBase) b = -9;
  for (uint32_t a = 0x7E1D0A; a <= 0x7E1D11; a++) rig.Set(a, 0);
  const std::vector<uint8_t> before = rig.Image();
  QvFieldCameraCenter(rig.s, 20, 60);
  const Changes want = {{0x7E0138, 0}, {0x7E1D0A, 24}, {0x7E1D0C, 56}, {0x7E1D0E, 100}, {0x7E1D10, 128}};
  EXPECT_EQ(QvTestScrollRig::Changes(before, rig.Image()), want);
  for (int32_t b : rig.s->layerBase) EXPECT_EQ(b, 0);
}

// ---- Parameters and the pixel position ----

TEST_F(Camera, ParamsAreKeptAndTheOffsetsClearDropsOnlyTheSteps) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  QvFieldCameraParams(rig.s, 0x20, -0x10, 300, 400, 1);
  EXPECT_EQ(rig.s->cameraHost[0], 0x20);
  EXPECT_EQ(rig.s->cameraHost[1], -0x10);
  EXPECT_EQ(rig.s->cameraHost[2], 300);
  EXPECT_EQ(rig.s->cameraHost[3], 400);
  EXPECT_EQ(rig.s->cameraHost[4], 1);
  QvFieldCameraOffsetsClear(rig.s);
  EXPECT_EQ(rig.s->cameraHost[0], 0);
  EXPECT_EQ(rig.s->cameraHost[1], 0);
  EXPECT_EQ(rig.s->cameraHost[2], 300);
  EXPECT_EQ(rig.s->cameraHost[4], 1);
}

TEST_F(Camera, ScrollPixelsAreTheColumnTimesEightPlusTheLowFineBits) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set16(0x7E1D0A, 0x0023);  // column 35: past the 8-pixel half of tile 17
  rig.Set(0x7E1D93, 11);
  rig.Set16(0x7E1D0E, 0x0104);  // the word counts, high byte too
  rig.Set(0x7E1D96, 0x0F);
  int32_t x = -1, y = -1;
  QvFieldScrollPixels(rig.s, &x, &y);
  EXPECT_EQ(x, 35 * 8 + 3);
  EXPECT_EQ(y, 0x104 * 8 + 7);
  QvFieldScrollPixels(rig.s, nullptr, &y);  // either out may be null
  x = y = -1;
  QvFieldScrollPixels(nullptr, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// ---- Follow clamp ----

struct ClampCase {
  const char* name;
  uint8_t step;  // $1D2E and $1D30
  uint8_t low;   // $1D0A and $1D0E
  uint8_t fine;  // $1D93 and $1D96
  int8_t screen; // the screen point less the centre
  bool kept;
};

class FollowClamp : public Camera, public testing::WithParamInterface<ClampCase> {};

// Limits left and top 4, right 30 and bottom 28, so that with the right
// column $1D0C the left one + 32 and the bottom row $1D10 the top one + 28
// both axes meet their far limit at the same near counter.
TEST_P(FollowClamp, KeepsTheStepOnlyTowardAFollowPointPastTheCentreAndInsideTheLimits) {
  const ClampCase& c = GetParam();
  for (int axis = 0; axis < 2; axis++) {
    SCOPED_TRACE(axis ? "Y" : "X");
    QvTestScrollRig rig;
    ASSERT_TRUE(rig.s);
    rig.Limits(4, axis ? 40 : 30, 4, axis ? 28 : 40);
    const uint32_t step = axis ? 0x7E1D30 : 0x7E1D2E, other = axis ? 0x7E1D2E : 0x7E1D30;
    const uint8_t span = axis ? 28 : 32;
    rig.Set16(axis ? 0x7E1D0E : 0x7E1D0A, c.low);
    rig.Set16(axis ? 0x7E1D10 : 0x7E1D0C, uint16_t(c.low + span));
    rig.Set(axis ? 0x7E1D96 : 0x7E1D93, c.fine);
    rig.Set(step, c.step);
    rig.Set(other, 0);
    const uint8_t centre = axis ? kQvCameraCentreY : kQvCameraCentreX;
    const uint8_t sp = uint8_t(centre + c.screen);
    const std::vector<uint8_t> before = rig.Image();
    QvFieldCameraFollowClamp(rig.w, axis ? centre : sp, axis ? sp : centre);
    const Changes changes = QvTestScrollRig::Changes(before, rig.Image());
    if (c.kept) {
      EXPECT_TRUE(changes.empty());
    } else {
      EXPECT_EQ(changes, (Changes{{step, 0}}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowClamp,
    testing::Values(
        // Right or down, inside: the follow point must be past the centre.
        ClampCase{"ForwardPastTheCentre", 0x10, 20, 0, 1, true},
        ClampCase{"ForwardAtTheCentre", 0x10, 20, 0, 0, false},
        ClampCase{"ForwardBeforeTheCentre", 0x30, 20, 0, -20, false},
        // Right or down at the limit tile: only while the fine position has
        // room, whatever the follow point.
        ClampCase{"ForwardAtTheLimitWithRoom", 0x30, 28, 12, -50, true},
        ClampCase{"ForwardAtTheLimitReaching16", 0x30, 28, 13, 50, false},
        ClampCase{"ForwardAtTheLimitFine15", 0x10, 28, 15, 50, false},
        ClampCase{"ForwardPastTheLimit", 0x10, 30, 0, 50, false},
        // Left or up, inside: the follow point must be before the centre.
        ClampCase{"BackBeforeTheCentre", 0xF0, 20, 0, -1, true},
        ClampCase{"BackAtTheCentre", 0xF0, 20, 0, 0, false},
        ClampCase{"BackPastTheCentre", 0xE0, 20, 0, 5, false},
        // Left or up at the limit tile.
        ClampCase{"BackAtTheLimitWithRoom", 0xD0, 8, 3, 50, true},
        ClampCase{"BackAtTheLimitBelowZero", 0xD0, 8, 2, -50, false},
        ClampCase{"BackAtTheLimitFine0", 0xF0, 9, 0, -50, false},
        ClampCase{"BackBeforeTheLimit", 0xF0, 6, 0, -50, false},
        // The step's size counts in whole pixels: $0F is none, $80 is eight.
        ClampCase{"SubPixelStepAtTheLimitFine15", 0x0F, 28, 15, 50, true},
        ClampCase{"MostNegativeStepAtTheLimit", 0x80, 8, 8, -50, true},
        ClampCase{"MostNegativeStepAtTheLimitShort", 0x80, 8, 7, -50, false},
        ClampCase{"NoStepNothingHappens", 0x00, 30, 15, 0, true}),
    [](const testing::TestParamInfo<ClampCase>& i) { return std::string(i.param.name); });

// ---- The per-frame update following the lead ----

// The lead walks a pixel a frame right across a 40 x 30 location and back,
// inside the map; the camera keeps it 128 pixels from the view's left edge
// until a limit stops it, and its view rectangle, fine position, scroll word
// and edge flags agree at every frame.
TEST_F(Camera, FollowsTheLeadStepByStepBetweenTheLimits) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Limits(0, 39, 0, 29);
  QvFieldCameraResetAt(rig.s, 8, 8);
  ASSERT_EQ(rig.CameraX(), 0);
  const int32_t maxX = 23 * 16 + 15;  // the right column on tile 39 with the fine position at 15
  int32_t lead = 128, cam = 0;
  for (int frame = 0; frame < 1080; frame++) {
    const int dir = frame < 480 ? 1 : -1;
    lead += dir;
    QvFieldCameraParams(rig.s, dir > 0 ? 0x10 : 0xF0, 0, lead, 7 * 16 + 8, 1);
    QvFieldCameraUpdate(rig.s);
    const int32_t want = lead - 128 < 0 ? 0 : lead - 128 > maxX ? maxX : lead - 128;
    const bool crossed = cam / 8 != want / 8;
    cam = want;
    ASSERT_EQ(rig.CameraX(), want) << "frame " << frame;
    ASSERT_EQ(rig.Ram16(0x7E1D87), uint16_t(want));
    ASSERT_EQ(rig.Ram(0x7E1D93), want % 16);
    ASSERT_EQ(rig.Ram16(0x7E1D0A), want / 8);
    ASSERT_EQ(rig.Ram16(0x7E1D0C), want / 8 + 32);
    // BG2 and BG3 follow the camera too and cross with it.
    ASSERT_EQ(rig.Ram(dir > 0 ? 0x7E1D76 : 0x7E1D77), crossed ? 7 : 0) << "frame " << frame;
    ASSERT_EQ(rig.CameraY(), 0);
  }
  EXPECT_EQ(lead, 8);
  EXPECT_EQ(cam, 0);
}

TEST_F(Camera, FollowsTheLeadDownToTheBottomLimit) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Limits(0, 15, 0, 29);
  QvFieldCameraResetAt(rig.s, 8, 8);
  // The bottom row $1D10 reaches tile 29 with the top tile 15; two pixels a
  // frame then survive up to the fine position 14.
  const int32_t maxY = 15 * 16 + 14;
  int32_t lead = kQvCameraCentreY;
  for (int frame = 0; frame < 170; frame++) {
    lead += 2;
    QvFieldCameraParams(rig.s, 0, 0x20, 100, lead, 1);
    QvFieldCameraUpdate(rig.s);
    const int32_t want = lead - kQvCameraCentreY > maxY ? maxY : lead - kQvCameraCentreY;
    ASSERT_EQ(rig.CameraY(), want) << "frame " << frame;
    ASSERT_EQ(rig.Ram16(0x7E1D10), rig.Ram16(0x7E1D0E) + 28);
  }
  EXPECT_EQ(rig.CameraY(), maxY);
  EXPECT_EQ(rig.CameraX(), 0);
}

TEST_F(Camera, WithoutFollowAStepMovesOnlyAtTheLimitTile) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Limits(0, 39, 0, 29);
  QvFieldCameraResetAt(rig.s, 20, 8);  // left tile 12, inside the limits
  QvFieldCameraParams(rig.s, 0x10, 0, 0, 0, 0);
  QvFieldCameraUpdate(rig.s);
  EXPECT_EQ(rig.CameraX(), 12 * 16);  // the centre point is not past the centre
  QvFieldCameraResetAt(rig.s, 4, 8);  // at the left limit, on the grid
  QvFieldCameraParams(rig.s, 0xF0, 0, 0, 0, 0);
  QvFieldCameraUpdate(rig.s);
  EXPECT_EQ(rig.CameraX(), 0);
  rig.Set(0x7E1D93, 4);  // at the left limit, 4 pixels into the tile
  rig.Set16(0x7E1D87, 4);
  QvFieldCameraUpdate(rig.s);
  EXPECT_EQ(rig.CameraX(), 3);
}

TEST_F(Camera, TheFollowPointOnTheScreenIsAByte) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Limits(0, 63, 0, 63);
  QvFieldCameraResetAt(rig.s, 0, 0);
  // 300 pixels right of the view is 44 on the screen's byte: not past the
  // centre, so the camera does not move.
  QvFieldCameraParams(rig.s, 0x10, 0, 300, 0x88, 1);
  QvFieldCameraUpdate(rig.s);
  EXPECT_EQ(rig.CameraX(), 0);
  QvFieldCameraParams(rig.s, 0x10, 0, 200, 0x88, 1);
  QvFieldCameraUpdate(rig.s);
  EXPECT_EQ(rig.CameraX(), 1);
}

TEST_F(Camera, UpdateWritesTheHostStepsAsBytes) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Limits(0, 63, 0, 63);
  QvFieldCameraResetAt(rig.s, 30, 30);
  QvFieldCameraParams(rig.s, 0x1E0, -0x10, 0, 0, 0);  // $E0 and $F0
  QvFieldCameraUpdate(rig.s);
  EXPECT_EQ(rig.Ram(0x7E1D2E), 0);  // stopped: the centre point is not before the centre
  EXPECT_EQ(rig.Ram(0x7E1D30), 0);
  QvFieldCameraParams(rig.s, 0x1E0, -0x10, 22 * 16 + 100, 22 * 16 + 100, 1);
  QvFieldCameraUpdate(rig.s);
  EXPECT_EQ(rig.Ram(0x7E1D2E), 0xE0);
  EXPECT_EQ(rig.Ram(0x7E1D30), 0xF0);
  EXPECT_EQ(rig.CameraX(), 22 * 16 - 2);
  EXPECT_EQ(rig.CameraY(), 22 * 16 - 1);
}

// ---- The scripted scroll of op $E7 ----

// The op names tile (10, 5); the camera goes a pixel a frame from the
// location's corner until its left column and top row are the target's and
// the scroll is on the tile grid, then reports the arrival in $1D00 and the
// op goes on.
TEST_F(Camera, ScriptedScrollReachesItsTargetAndTheOpGoesOn) {
  QvTestScrollRig rig({0xE7, 10, 5, 0xB2});
  ASSERT_TRUE(rig.s);
  rig.Limits(0, 63, 0, 63);
  QvFieldCameraResetAt(rig.s, 0, 0);
  ASSERT_EQ(rig.run.Step(), 1);
  ASSERT_EQ(rig.Ram(0x7E1D02), 20);
  ASSERT_EQ(rig.Ram(0x7E1D03), 10);
  int frames = 0;
  for (; frames < 1000; frames++) {
    QvFieldCameraParams(rig.s, 0, 0, 0, 0, 0);
    QvFieldCameraUpdate(rig.s);
    if (rig.Ram(0x7E1D00) == 2) break;
    ASSERT_EQ(rig.run.Step(), 1);
    ASSERT_EQ(rig.run.Ip(), rig.run.at);
  }
  // 160 pixels across (the last 80 frames with the vertical axis at rest),
  // then the frame that finds both axes there.
  EXPECT_EQ(frames, 160);
  EXPECT_EQ(rig.Ram16(0x7E1D00), 2);
  EXPECT_EQ(rig.Ram16(0x7E1D87), 160);
  EXPECT_EQ(rig.Ram16(0x7E1D89), 80);
  EXPECT_EQ(rig.Ram16(0x7E1D0A), 20);
  EXPECT_EQ(rig.Ram16(0x7E1D0E), 10);
  EXPECT_EQ(rig.run.Step(), 0);
  EXPECT_EQ(rig.run.Ip(), rig.run.at + 3);
  EXPECT_EQ(rig.Ram(0x7E1D00), 0);
  // With the target gone the camera stays.
  QvFieldCameraUpdate(rig.s);
  EXPECT_EQ(rig.Ram16(0x7E1D87), 160);
}

struct TargetCase {
  const char* name;
  uint8_t target;
  uint16_t view, scroll;
  uint8_t step;    // $1D2E after, from $77
  uint8_t reached; // $1D01 after, from 0
};

class TargetStep : public Camera, public testing::WithParamInterface<TargetCase> {};

TEST_P(TargetStep, StepsAPixelTowardTheTargetThenToTheGrid) {
  const TargetCase& c = GetParam();
  for (int axis = 0; axis < 2; axis++) {
    SCOPED_TRACE(axis ? "Y" : "X");
    QvTestScrollRig rig;
    ASSERT_TRUE(rig.s);
    rig.Set16(0x7E1D00, 1);
    rig.Set(0x7E1D02, axis ? 0 : c.target);
    rig.Set(0x7E1D03, axis ? c.target : 0);
    rig.Set16(axis ? 0x7E1D0E : 0x7E1D0A, c.view);
    rig.Set16(axis ? 0x7E1D89 : 0x7E1D87, c.scroll);
    rig.Set16(axis ? 0x7E1D0A : 0x7E1D0E, 0);
    rig.Set16(axis ? 0x7E1D87 : 0x7E1D89, 0);
    rig.Set(0x7E1D2E, 0x77);
    rig.Set(0x7E1D30, 0x77);
    QvFieldCameraTargetStep(rig.s);
    // The other axis is at 0 and on the grid: reached.
    EXPECT_EQ(rig.Ram(axis ? 0x7E1D30 : 0x7E1D2E), c.step);
    EXPECT_EQ(rig.Ram(axis ? 0x7E1D2E : 0x7E1D30), 0x77);
    const uint8_t bits = uint8_t(axis ? (c.reached << 1) | 1 : c.reached | 2);
    if (bits == 3) {
      EXPECT_EQ(rig.Ram16(0x7E1D00), 2);
    } else {
      EXPECT_EQ(rig.Ram(0x7E1D00), 1);
      EXPECT_EQ(rig.Ram(0x7E1D01), bits);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetStep,
    testing::Values(TargetCase{"TargetRight", 20, 4, 32, 0x10, 0}, TargetCase{"TargetLeft", 4, 20, 160, 0xF0, 0},
                    TargetCase{"ComparedUnsigned", 0x90, 0x10, 0x80, 0x10, 0},
                    TargetCase{"OnTheColumnOffTheGrid", 20, 20, 161, 0xF0, 0},
                    TargetCase{"OnTheColumnOnTheGrid", 20, 20, 160, 0x77, 1},
                    TargetCase{"OnlyTheLowBytesOfTheViewAndScrollCount", 4, 0x0104, 0x0130, 0x77, 1}),
    [](const testing::TestParamInfo<TargetCase>& i) { return std::string(i.param.name); });

TEST_F(Camera, WithoutATargetTheStepIsLeftAlone) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set(0x7E1D02, 40);
  rig.Set(0x7E1D2E, 0x30);
  const std::vector<uint8_t> before = rig.Image();
  QvFieldCameraTargetStep(rig.s);
  EXPECT_TRUE(QvTestScrollRig::Changes(before, rig.Image()).empty());
}

// ---- Armed auto-scroll ----

struct AutoCase {
  const char* name;
  uint8_t dir;  // $0400
  uint16_t left, top;
  uint8_t x, y;  // $1D4E, $1D4F
};

class AutoScroll : public Camera, public testing::WithParamInterface<AutoCase> {};

TEST_P(AutoScroll, TakesItsStepFromTheDirectionBitsAndWarnsOnce) {
  const AutoCase& c = GetParam();
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set(0x7E01BC, 0x81);
  rig.Set(0x7E0400, c.dir);
  rig.Set16(0x7E1D0A, c.left);
  rig.Set16(0x7E1D0E, c.top);
  rig.Set16(0x7E1D4E, 0x5555);
  QvFieldCameraTargetStep(rig.s);
  EXPECT_EQ(rig.Ram(0x7E1D4E), c.x);
  EXPECT_EQ(rig.Ram(0x7E1D4F), c.y);
  QvFieldCameraTargetStep(rig.s);
  char line[96];
  snprintf(line, sizeof line, "[camera] WARNING: $01BC=81 auto-scroll armed (dossier OPEN; $0400=%02X)\n", c.dir);
  EXPECT_EQ(notes.Count(line), 1);
  EXPECT_EQ(rig.s->autoScrollWarned, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoScroll,
                         testing::Values(AutoCase{"RightAndDown", 0x06, 8, 8, 0x10, 0x10},
                                         AutoCase{"Left", 0x05, 8, 8, 0xF0, 0x00},
                                         AutoCase{"Up", 0x03, 8, 8, 0x00, 0xF0},
                                         AutoCase{"NoAxis", 0xF9, 8, 8, 0x00, 0x00},
                                         AutoCase{"AtTheLeftColumn", 0x06, 0, 8, 0x00, 0x10},
                                         AutoCase{"AtTheTopRow", 0x07, 8, 0x100, 0xF0, 0x00}),
                         [](const testing::TestParamInfo<AutoCase>& i) { return std::string(i.param.name); });

TEST_F(Camera, DisarmedAutoScrollKeepsItsStepAndSaysNothing) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set16(0x7E1D4E, 0x2010);
  rig.Set(0x7E0400, 0x07);
  QvFieldCameraTargetStep(rig.s);
  EXPECT_EQ(rig.Ram16(0x7E1D4E), 0x2010);
  EXPECT_EQ(notes.text.find("[camera]"), std::string::npos);
}

// ---- Align mode ----

struct AlignCase {
  const char* name;
  uint8_t fineX, fineY;
  uint8_t screenX, screenY;
  int frames;  // update frames until $0138 is back to 0
  int32_t dx, dy;
};

class Align : public Camera, public testing::WithParamInterface<AlignCase> {};

TEST_P(Align, MovesToTheTileGridOnTheSideOfTheScreenPointThenEnds) {
  const AlignCase& c = GetParam();
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Limits(0, 63, 0, 63);
  QvFieldCameraResetAt(rig.s, 30, 30);
  rig.Set(0x7E1D93, c.fineX);
  rig.Set(0x7E1D96, c.fineY);
  rig.Set16(0x7E1D87, uint16_t(22 * 16 + c.fineX));
  rig.Set16(0x7E1D89, uint16_t(22 * 16 + c.fineY));
  // Past the middle of the tile the view counters are one further.
  if (c.fineX >= 8) {
    rig.Set16(0x7E1D0A, uint16_t(rig.Ram16(0x7E1D0A) + 1));
    rig.Set16(0x7E1D0C, uint16_t(rig.Ram16(0x7E1D0C) + 1));
  }
  if (c.fineY >= 8) {
    rig.Set16(0x7E1D0E, uint16_t(rig.Ram16(0x7E1D0E) + 1));
    rig.Set16(0x7E1D10, uint16_t(rig.Ram16(0x7E1D10) + 1));
  }
  const int32_t x0 = rig.CameraX(), y0 = rig.CameraY();
  rig.Set(0x7E0138, 1);
  rig.Set16(0x7E1D32, 0x1234);
  // The follow point puts the screen point where the case says.
  QvFieldCameraParams(rig.s, 0x40, 0x40, 0, 0, 1);
  int frames = 0;
  while (rig.Ram(0x7E0138) != 0 && frames < 40) {
    rig.s->cameraHost[2] = rig.CameraX() + c.screenX;
    rig.s->cameraHost[3] = rig.CameraY() + c.screenY;
    QvFieldCameraUpdate(rig.s);
    EXPECT_EQ(rig.Ram16(0x7E1D32), 0);
    frames++;
  }
  EXPECT_EQ(frames, c.frames);
  EXPECT_EQ(rig.Ram(0x7E1D93), 0);
  EXPECT_EQ(rig.Ram(0x7E1D96), 0);
  EXPECT_EQ(rig.CameraX() - x0, c.dx);
  EXPECT_EQ(rig.CameraY() - y0, c.dy);
  EXPECT_EQ(rig.Ram(0x7E1D2E), 0);
  EXPECT_EQ(rig.Ram(0x7E1D30), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Align,
    testing::Values(
        // Already on the grid: the first frame ends the mode.
        AlignCase{"OnTheGrid", 0, 0, 0x80, 0x88, 1, 0, 0},
        // Right from 5 takes 11 pixels; the frame after them ends the mode.
        AlignCase{"RightOfTheCentre", 5, 0, 0x80, 0x88, 12, 11, 0},
        AlignCase{"LeftOfTheCentre", 5, 0, 0x7F, 0x88, 6, -5, 0},
        AlignCase{"DownAndUp", 9, 3, 0x90, 0x10, 8, 7, -3},
        AlignCase{"UpFromFifteen", 0, 15, 0x80, 0x87, 16, 0, -15}),
    [](const testing::TestParamInfo<AlignCase>& i) { return std::string(i.param.name); });

TEST_F(Camera, AlignModeWithAnUnknownValueEnds) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set(0x7E0138, 7);
  rig.Set16(0x7E1D32, 0x1234);
  rig.Set(0x7E1D93, 4);
  const std::vector<uint8_t> before = rig.Image();
  QvFieldCameraUpdate(rig.s);
  EXPECT_EQ(QvTestScrollRig::Changes(before, rig.Image()), (Changes{{0x7E0138, 0}}));
}

// ---- Scroll set-up ----

struct FlagsCase {
  const char* name;
  uint8_t mode, bg2, bg3;
  uint8_t bcA, bc9, d35, d36, d37, d38, d39, d3a;  // after, from $EE drift bytes
};

class ScrollFlags : public Camera, public testing::WithParamInterface<FlagsCase> {};

TEST_P(ScrollFlags, SetTheModeAndDriftBytesFromTheHeader) {
  const FlagsCase& c = GetParam();
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  for (uint32_t a = 0x7E1D35; a <= 0x7E1D3A; a++) rig.Set(a, 0xEE);
  rig.Set(0x7E0BC9, 0xEE);
  rig.Set(0x7E0BCA, 0xEE);
  const std::vector<uint8_t> before = rig.Image();
  QvFieldScrollFlagsSet(rig.w, c.mode, c.bg2, c.bg3);
  const Changes want = [&] {
    Changes m;
    const uint32_t addr[8] = {0x7E0BCA, 0x7E0BC9, 0x7E1D35, 0x7E1D36, 0x7E1D37, 0x7E1D38, 0x7E1D39, 0x7E1D3A};
    const uint8_t val[8] = {c.bcA, c.bc9, c.d35, c.d36, c.d37, c.d38, c.d39, c.d3a};
    for (int i = 0; i < 8; i++)
      if (val[i] != 0xEE) m[addr[i]] = val[i];
    return m;
  }();
  EXPECT_EQ(QvTestScrollRig::Changes(before, rig.Image()), want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollFlags,
    testing::Values(FlagsCase{"Plain", 0x00, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE},
                    FlagsCase{"HalfSpeedFromBit6", 0x40, 0, 0, 0, 0x80, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE},
                    FlagsCase{"Bit7AloneLeavesBit7OfBC9Clear", 0x80, 0, 0, 1, 0x00, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE},
                    FlagsCase{"DetachedLayers", 0x30, 0, 0, 0, 0, 6, 6, 0xEE, 0xEE, 0xEE, 0xEE},
                    FlagsCase{"BG2DriftsXOnly", 0x20, 0x03, 0, 0, 0, 6, 4, 0x04, 0xEE, 0xEE, 0xEE},
                    FlagsCase{"BG2DriftsNegative", 0xF0, 0x9B, 0, 1, 0x80, 6, 6, 0xFC, 0xFF, 0xEE, 0xEE},
                    FlagsCase{"BG3DriftsYOnlyAtTheMost", 0x00, 0, 0xF0, 0, 0, 4, 0, 0xEE, 0xEE, 0xEE, 0xC0},
                    FlagsCase{"BothWithSignBitsOnly", 0x00, 0x08, 0x80, 0, 0, 6, 0, 0xEE, 0xEE, 0xEE, 0xEE},
                    FlagsCase{"BG3BothAxes", 0x10, 0, 0x71, 0, 0, 6, 2, 0xEE, 0xEE, 0x01, 0x40}),
    [](const testing::TestParamInfo<FlagsCase>& i) { return std::string(i.param.name); });

TEST_F(Camera, ParallaxTilesFollowTheViewInHalfSpeedModeOnly) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set16(0x7E1D0A, 0x2B);
  rig.Set16(0x7E1D0E, 0xFE);
  std::vector<uint8_t> before = rig.Image();
  QvFieldParallaxTiles(rig.w);
  EXPECT_TRUE(QvTestScrollRig::Changes(before, rig.Image()).empty());
  rig.Set(0x7E0BC9, 0x80);
  before = rig.Image();
  QvFieldParallaxTiles(rig.w);
  EXPECT_EQ(QvTestScrollRig::Changes(before, rig.Image()),
            (Changes{{0x7E1D12, 0x14}, {0x7E1D14, 0x34}, {0x7E1D16, 0x7F}, {0x7E1D18, 0x9B}}));
}

// The view counters are words: the top row's high byte reaches BG2's top
// counter, while the left column's is masked off by $7E.
TEST_F(Camera, ParallaxTilesTakeTheViewCountersAsWords) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set(0x7E0BC9, 0x80);
  rig.Set16(0x7E1D0A, 0x012B);
  rig.Set16(0x7E1D0E, 0x0130);
  const std::vector<uint8_t> before = rig.Image();
  QvFieldParallaxTiles(rig.w);
  EXPECT_EQ(QvTestScrollRig::Changes(before, rig.Image()),
            (Changes{{0x7E1D12, 0x14}, {0x7E1D14, 0x34}, {0x7E1D16, 0x98}, {0x7E1D18, 0xB4}}));
}

TEST_F(Camera, ScrollSetupSetsTheFlagsTheParallaxTilesAndClearsTheOtherLayersFinePositions) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set16(0x7E1D0A, 0x20);
  rig.Set16(0x7E1D0E, 0x10);
  for (uint32_t a = 0x7E1D93; a <= 0x7E1D98; a++) rig.Set(a, 9);
  QvFieldScrollSetup(rig.s, 0x40, 0x01, 0x00);
  EXPECT_EQ(rig.Ram(0x7E0BC9), 0x80);
  EXPECT_EQ(rig.Ram(0x7E1D35), 2);
  EXPECT_EQ(rig.Ram(0x7E1D37), 1);
  EXPECT_EQ(rig.Ram(0x7E1D12), 0x10);
  EXPECT_EQ(rig.Ram(0x7E1D18), 0x08 + 0x1C);
  EXPECT_EQ(rig.Ram(0x7E1D93), 9);  // BG1's stay
  EXPECT_EQ(rig.Ram(0x7E1D96), 9);
  for (uint32_t a : {0x7E1D94u, 0x7E1D95u, 0x7E1D97u, 0x7E1D98u}) EXPECT_EQ(rig.Ram(a), 0) << std::hex << a;
}

struct LimitsCase {
  const char* name;
  int32_t left, top, right, bottom;
  uint8_t l, r, t, b;
};

class ScrollLimits : public Camera, public testing::WithParamInterface<LimitsCase> {};

TEST_P(ScrollLimits, AreTheBoundsInTilesWithTheLastTileInclusive) {
  const LimitsCase& c = GetParam();
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  QvFieldScene scene{};
  scene.boundsLeft = c.left;
  scene.boundsTop = c.top;
  scene.boundsRight = c.right;
  scene.boundsBottom = c.bottom;
  const std::vector<uint8_t> before = rig.Image();
  QvFieldScrollLimitsSet(&scene, rig.w);
  Changes want;
  const uint32_t addr[4] = {0x7E1D1A, 0x7E1D1B, 0x7E1D1C, 0x7E1D1D};
  const uint8_t val[4] = {c.l, c.r, c.t, c.b};
  for (int i = 0; i < 4; i++)
    if (val[i] != before[addr[i] - kQvWramBase]) want[addr[i]] = val[i];
  EXPECT_EQ(QvTestScrollRig::Changes(before, rig.Image()), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollLimits,
                         testing::Values(LimitsCase{"WholeMap", 0, 0, 1024, 1024, 0, 63, 0, 63},
                                         LimitsCase{"Inner", 160, 80, 480, 320, 10, 29, 5, 19},
                                         LimitsCase{"PartTilesRoundDown", 31, 17, 500, 250, 1, 30, 1, 14},
                                         LimitsCase{"EmptyBoundsWrap", 0, 0, 0, 0, 0, 0xFF, 0, 0xFF},
                                         LimitsCase{"NegativeTowardZero", -17, -15, 8, 20, 0xFF, 0xFF, 0, 0}),
                         [](const testing::TestParamInfo<LimitsCase>& i) { return std::string(i.param.name); });

// ---- Host operations ----

TEST_F(Camera, ViewRefreshUpdatesTheCameraAndFlipsTheWindowTable) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Limits(0, 63, 0, 63);
  QvFieldCameraResetAt(rig.s, 30, 30);
  rig.Set(0x7E0153, 0x02);
  QvFieldCameraParams(rig.s, 0x10, 0, 22 * 16 + 200, 0x88, 1);
  QvFieldViewRefresh(rig.s);
  EXPECT_EQ(rig.CameraX(), 22 * 16 + 1);
  EXPECT_EQ(rig.Ram(0x7E0153), 0x03);
  QvFieldCameraAndSprites(rig.s);
  EXPECT_EQ(rig.CameraX(), 22 * 16 + 2);
  EXPECT_EQ(rig.Ram(0x7E0153), 0x03);
}

TEST_F(Camera, NullStatesAndImagesAreIgnored) {
  QvFieldCameraResetAt(nullptr, 1, 2);
  QvFieldCameraParams(nullptr, 1, 2, 3, 4, 5);
  QvFieldCameraOffsetsClear(nullptr);
  QvFieldCameraUpdate(nullptr);
  QvFieldCameraCentre(nullptr, 1, 2);
  QvFieldCameraAlign(nullptr, 0, 0);
  QvFieldCameraFollowClamp(nullptr, 0, 0);
  QvFieldCameraTargetStep(nullptr);
  QvFieldScrollSetup(nullptr, 0xFF, 0xFF, 0xFF);
  QvFieldScrollFlagsSet(nullptr, 0xFF, 0xFF, 0xFF);
  QvFieldParallaxTiles(nullptr);
  QvFieldScene scene{};
  QvFieldScrollLimitsSet(&scene, nullptr);
  QvFieldCameraAndSprites(nullptr);
  QvFieldViewRefresh(nullptr);
  QvFieldCameraCenter(nullptr, 1, 2);
  int32_t x = 5, y = 5;
  QvFieldScrollPixelsOf(nullptr, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  const std::vector<uint8_t> before = rig.Image();
  QvFieldScrollLimitsSet(nullptr, rig.w);
  EXPECT_TRUE(QvTestScrollRig::Changes(before, rig.Image()).empty());
}

}  // namespace
