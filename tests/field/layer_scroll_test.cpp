/*
 * Checks the per-frame scroll of the three background layers and the calls around it: latched
 * scrolls, offsets between layers, origin resets and tilemap uploads. QvFieldLayerScrollStep turns
 * steps in sixteenths of a pixel into whole pixels, moves scroll words, fine positions and tile
 * counters, raises edge flags at tile crossings, and has the edge routines build and send new rows
 * and columns. The tests set bytes through a scroll rig, call the routine and compare, some of
 * them over the whole image. Remainders stay in the image between steps, so tests of several
 * frames depend on the order of calls.
 */
#include "field/layer_scroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "field/field_camera.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/tilemap_edges.h"
#include "field/wram.h"
#include "support/scroll_rig.h"
#include "support/temp_files.h"
#include "support/vram_sink_recorder.h"

namespace {

using Changes = std::map<uint32_t, uint8_t>;

// The image a routine should leave: before with the changes the routine
// makes itself, then what the tilemap routines it calls make of that.
std::vector<uint8_t> Expected(const std::vector<uint8_t>& before, const Changes& changes, void (*then)(QvWram*)) {
  QvWram* w = QvWramCreate();
  std::copy(before.begin(), before.end(), QvWramBytes(w));
  for (const auto& [addr, v] : changes) QvWramWrite8(w, addr, v);
  if (then) then(w);
  std::vector<uint8_t> out(QvWramBytes(w), QvWramBytes(w) + kQvWramSize);
  QvWramFree(w);
  return out;
}

void EdgesBuiltAndSent(QvWram* w) {
  // The build must run before the upload, which sends what the build prepared and clears the
  // pending transfer flags.
  QvFieldEdgeBuild(w);
  QvFieldEdgeUpload(w);
}

class LayerScroll : public testing::Test {
 protected:
  QvTestNotes notes;
};

// ---- BG1 ----

struct CameraStepCase {
  const char* name;
  // Signed sixteenths of a pixel: 0x30 is +3 pixels, 0xD0 is -3, and 0x0F is less than one.
  uint8_t step;     // $1D2E or $1D30
  // Runs 0 to 15 over two 8-pixel tiles, so crossings lie between 7 and 8 and between 15 and 0.
  uint8_t fine;     // before
  uint16_t view;    // near view counter before ($1D0A or $1D0E)
  int16_t pixels;   // change of the scroll word
  uint8_t fineAfter;
  uint16_t viewAfter;
  uint8_t forward;  // edge flag right or down
  uint8_t back;     // left or up
  // What is left under a whole pixel: 0x7F is 127 sixteenths, 7 pixels and 0x0F kept for the next
  // step.
  uint8_t rest;     // the accumulator after
};

class CameraStep : public LayerScroll, public testing::WithParamInterface<CameraStepCase> {};

TEST_P(CameraStep, MovesTheScrollTheFinePositionAndTheViewCounters) {
  const CameraStepCase& c = GetParam();
  // One table serves both axes, since they differ in addresses and in the view span alone: 32
  // tiles across, 28 down.
  for (int axis = 0; axis < 2; axis++) {
    SCOPED_TRACE(axis ? "Y" : "X");
    QvTestScrollRig rig;
    ASSERT_TRUE(rig.s);
    const uint32_t step = axis ? 0x7E1D30 : 0x7E1D2E, scroll = axis ? 0x7E1D89 : 0x7E1D87;
    const uint32_t fine = axis ? 0x7E1D96 : 0x7E1D93, near = axis ? 0x7E1D0E : 0x7E1D0A;
    const uint32_t far = axis ? 0x7E1D10 : 0x7E1D0C, span = axis ? 28 : 32;
    const uint32_t fwd = axis ? 0x7E1D74 : 0x7E1D76, bck = axis ? 0x7E1D75 : 0x7E1D77;
    const uint32_t acc = axis ? 0x7E1D3C : 0x7E1D3B;
    rig.Set(0x7E1D36, 6);  // BG2 and BG3 stay where they are
    rig.Set(acc, 0);
    rig.Set(step, c.step);
    rig.Set(fine, c.fine);
    rig.Set16(scroll, 0x0200);
    rig.Set16(near, c.view);
    rig.Set16(far, uint16_t(c.view + span));
    for (uint32_t a = 0x7E1D74; a <= 0x7E1D77; a++) rig.Set(a, 0);
    const std::vector<uint8_t> before = rig.Image();
    QvFieldLayerScrollStep(rig.w);

    Changes want;
    auto put = [&](uint32_t a, uint8_t v) {
      if (before[a - kQvWramBase] != v) want[a] = v;
    };
    const uint16_t s = uint16_t(0x0200 + c.pixels);
    put(scroll, uint8_t(s));
    put(scroll + 1, uint8_t(s >> 8));
    put(fine, c.fineAfter);
    put(near, uint8_t(c.viewAfter));
    put(near + 1, uint8_t(c.viewAfter >> 8));
    // The high byte comes from the far counter before the step and the low byte from the new near
    // counter plus the span. With near 0x0100 going back, far 0x0120 becomes 0x011F; near itself
    // wraps its low byte from 0x00 to 0xFF and reads 0x01FF.
    const uint16_t farAfter = uint16_t((c.view + span) & 0xFF00) | uint8_t(c.viewAfter + span);
    put(far, uint8_t(farAfter));
    put(far + 1, uint8_t(farAfter >> 8));
    put(fwd, c.forward);
    put(bck, c.back);
    put(acc, c.rest);
    // Comparing complete images also catches a write to a byte that the case does not name.
    EXPECT_EQ(QvTestScrollRig::Changes(Expected(before, want, EdgesBuiltAndSent), rig.Image()), Changes{});
  }
}

// Three from 14 passes 15 and 0 to end at 1: one crossing, so the view goes from 21 to 22 and the
// forward flag is set. Three back from 9 passes from 8 to 7 and ends at 6, view 21 to 20. Eight
// back from 0 crosses at once into 15 and stops at 8, short of a second crossing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraStep,
    testing::Values(
        CameraStepCase{"ThreeFrom14CrossesTheTile", 0x30, 14, 21, 3, 1, 22, 1, 0, 0},
        CameraStepCase{"ThreeFrom6CrossesTheHalfTile", 0x30, 6, 20, 3, 9, 21, 1, 0, 0},
        CameraStepCase{"ThreeFrom0CrossesNothing", 0x30, 0, 20, 3, 3, 20, 0, 0, 0},
        CameraStepCase{"SubPixelStepIsKept", 0x0F, 7, 20, 0, 7, 20, 0, 0, 0x0F},
        CameraStepCase{"ThreeBackFrom1CrossesTheTile", 0xD0, 1, 20, -3, 14, 19, 0, 1, 0},
        CameraStepCase{"ThreeBackFrom9CrossesTheHalfTile", 0xD0, 9, 21, -3, 6, 20, 0, 1, 0},
        CameraStepCase{"EightBackFrom0", 0x80, 0, 20, -8, 8, 19, 0, 1, 0},
        CameraStepCase{"SevenForwardFrom8", 0x7F, 8, 21, 7, 15, 21, 0, 0, 0x0F},
        // The view counters move as bytes: the high byte stays.
        CameraStepCase{"CountersWrapBackAsBytes", 0xF0, 0, 0x0100, -1, 15, 0x01FF, 0, 1, 0},
        CameraStepCase{"CountersWrapForwardAsBytes", 0x10, 15, 0x00FF, 1, 0, 0x0000, 1, 0, 0}),
    [](const testing::TestParamInfo<CameraStepCase>& i) { return std::string(i.param.name); });

struct AccCase {
  const char* name;
  // All four are added in one signed byte before the division by 16, so a large sum changes
  // direction.
  uint8_t acc, step, autoStep, speed;  // $1D3B, $1D2E, $1D4E, $1D24
  int32_t pixels;
  uint8_t rest;
};

class Accumulator : public LayerScroll, public testing::WithParamInterface<AccCase> {};

TEST_P(Accumulator, SumsAsSignedBytesAndKeepsTheRemainderTowardZero) {
  const AccCase& c = GetParam();
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set(0x7E1D36, 6);
  rig.Set16(0x7E1D87, 0x0400);
  rig.Set(0x7E1D93, 0);
  rig.Set(0x7E1D3B, c.acc);
  rig.Set(0x7E1D2E, c.step);
  rig.Set(0x7E1D4E, c.autoStep);
  rig.Set(0x7E1D24, c.speed);
  QvFieldLayerScrollStep(rig.w);
  EXPECT_EQ(int32_t(rig.Ram16(0x7E1D87)) - 0x0400, c.pixels);
  EXPECT_EQ(rig.Ram(0x7E1D3B), c.rest);
}

// 0x70 + 0x70 is 0xE0, which as a signed byte is -32, so two pixels left. 0xEC is -20: dividing
// toward zero gives -1 and leaves -4, stored as 0xFC. 0xF1 is -15, too little for a pixel, and
// stays whole in the accumulator.
INSTANTIATE_TEST_SUITE_P(Cases, Accumulator,
                         testing::Values(AccCase{"MinusTwentyIsOneLeftKeepingMinusFour", 0xEC, 0, 0, 0, -1, 0xFC},
                                         AccCase{"TwentyIsOneRightKeepingFour", 0x14, 0, 0, 0, 1, 0x04},
                                         AccCase{"StepAutoAndSpeedAddUp", 0x02, 0x10, 0x20, 0x05, 3, 0x07},
                                         AccCase{"ByteWrapTurnsTwoRightStepsLeft", 0x00, 0x70, 0x70, 0, -2, 0x00},
                                         AccCase{"WrapIntoTheMostNegative", 0x7F, 0x01, 0, 0, -8, 0x00},
                                         AccCase{"FifteenSixteenthsStay", 0xF1, 0, 0, 0, 0, 0xF1}),
                         [](const testing::TestParamInfo<AccCase>& i) { return std::string(i.param.name); });

// ---- BG2 and BG3 ----

struct FollowCase {
  const char* name;
  // Bit 1 keeps BG2 and bit 2 keeps BG3 from taking the camera's step, so 6 holds both.
  uint8_t apart;                  // $1D36
  uint8_t drift2x, drift3y;       // $1D37, $1D3A
  uint8_t speed2y, speed3x;       // $1D27, $1D28
  int32_t bg2x, bg2y, bg3x, bg3y; // pixel changes after two frames
};

class LayerFollow : public LayerScroll, public testing::WithParamInterface<FollowCase> {};

// The camera steps two pixels right and one down a frame for two frames.
TEST_P(LayerFollow, OtherLayersTakeTheCameraStepUnlessApartPlusTheirDriftAndSpeed) {
  const FollowCase& c = GetParam();
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set(0x7E1D36, c.apart);
  rig.Set(0x7E1D37, c.drift2x);
  rig.Set(0x7E1D3A, c.drift3y);
  rig.Set(0x7E1D27, c.speed2y);
  rig.Set(0x7E1D28, c.speed3x);
  for (uint32_t a : {0x7E1D8Bu, 0x7E1D8Du, 0x7E1D8Fu, 0x7E1D91u}) rig.Set16(a, 0x1000);
  for (int f = 0; f < 2; f++) {
    rig.Set(0x7E1D2E, 0x20);
    rig.Set(0x7E1D30, 0x10);
    QvFieldLayerScrollStep(rig.w);
  }
  EXPECT_EQ(int32_t(rig.Ram16(0x7E1D8B)) - 0x1000, c.bg2x);
  EXPECT_EQ(int32_t(rig.Ram16(0x7E1D8D)) - 0x1000, c.bg2y);
  EXPECT_EQ(int32_t(rig.Ram16(0x7E1D8F)) - 0x1000, c.bg3x);
  EXPECT_EQ(int32_t(rig.Ram16(0x7E1D91)) - 0x1000, c.bg3y);
}

// Per frame the camera gives 2 and 1 pixels. In the last case BG2 adds a drift of 1 across and a
// speed of 1 down, (2 + 1) x 2 = 6 and (1 + 1) x 2 = 4, while BG3's -2 and -1 cancel the camera. A
// drift of 0x08 is half a pixel: the first frame only fills the remainder and the second moves one
// pixel.
INSTANTIATE_TEST_SUITE_P(Cases, LayerFollow,
                         testing::Values(FollowCase{"BothFollow", 0, 0, 0, 0, 0, 4, 2, 4, 2},
                                         FollowCase{"BG2Apart", 2, 0, 0, 0, 0, 0, 0, 4, 2},
                                         FollowCase{"BG3Apart", 4, 0, 0, 0, 0, 4, 2, 0, 0},
                                         FollowCase{"ApartWithDrifts", 6, 0x08, 0xF8, 0, 0, 1, 0, 0, -1},
                                         FollowCase{"FollowWithDriftAndSpeed", 0, 0x10, 0xF0, 0x10, 0xE0, 6, 4, 0, 0}),
                         [](const testing::TestParamInfo<FollowCase>& i) { return std::string(i.param.name); });

struct EdgeCase {
  const char* name;
  uint8_t detached;           // $1D35
  uint8_t fine;               // of BG1, BG2 and BG3 on both axes
  uint8_t step;               // camera step on both axes
  // In order down, up, right, left; in each, bits 0, 1 and 2 stand for BG1, BG2 and BG3.
  uint8_t flags[4];           // $1D74-$1D77 after
};

class LayerEdges : public LayerScroll, public testing::WithParamInterface<EdgeCase> {};

// The edges are built at once: each flagged layer's ring counter moves (the
// column by one of 64, the row by one of 32) and the pending transfer flags
// are cleared by the upload.
TEST_P(LayerEdges, EachLayerRaisesItsBitUnlessDetachedAndItsEdgeIsBuilt) {
  const EdgeCase& c = GetParam();
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set(0x7E1D35, c.detached);
  for (uint32_t a = 0x7E1D93; a <= 0x7E1D98; a++) rig.Set(a, c.fine);
  rig.Set(0x7E1D2E, c.step);
  rig.Set(0x7E1D30, c.step);
  for (uint32_t a = 0x7E1D74; a <= 0x7E1D77; a++) rig.Set(a, 0xF0);  // cleared first
  for (uint32_t k = 0; k < 3; k++) {
    // Start values at the ends of the rings: a column step forward takes 0x3F to 0, and a row step
    // back takes 0 to 0x1F.
    rig.Set(0x7E1D99 + 2 * k, 0x3F);
    rig.Set(0x7E1D9A + 2 * k, 0x00);
  }
  QvFieldLayerScrollStep(rig.w);
  for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(rig.Ram(0x7E1D74 + i), c.flags[i]) << i;
  for (uint32_t k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    // +1 for a forward flag, -1 for a back flag, 0 for neither, taken from this layer's bit. A
    // detached BG2 turns 7 into 5, so its counters must stay put.
    const int across = (c.flags[2] >> k & 1) - (c.flags[3] >> k & 1);
    const int down = (c.flags[0] >> k & 1) - (c.flags[1] >> k & 1);
    EXPECT_EQ(rig.Ram(0x7E1D99 + 2 * k), (0x3F + across) & 0x3F);
    EXPECT_EQ(rig.Ram(0x7E1D9A + 2 * k), (0x00 + down) & 0x1F);
  }
  for (uint32_t a = 0x7E1D78; a <= 0x7E1D7B; a++) EXPECT_EQ(rig.Ram(a), 0) << std::hex << a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerEdges,
    testing::Values(EdgeCase{"AllForwardAtSeven", 0, 7, 0x10, {7, 0, 7, 0}},
                    EdgeCase{"AllForwardAtFifteen", 0, 15, 0x10, {7, 0, 7, 0}},
                    EdgeCase{"AllBackAtEight", 0, 8, 0xF0, {0, 7, 0, 7}},
                    EdgeCase{"AllBackAtZero", 0, 0, 0xF0, {0, 7, 0, 7}},
                    EdgeCase{"NoCrossing", 0, 3, 0x10, {0, 0, 0, 0}},
                    EdgeCase{"BG2Detached", 2, 7, 0x10, {5, 0, 5, 0}},
                    EdgeCase{"BothDetached", 6, 0, 0xF0, {0, 1, 0, 1}}),
    [](const testing::TestParamInfo<EdgeCase>& i) { return std::string(i.param.name); });

// ---- BG2 at half speed ----

TEST_F(LayerScroll, HalfSpeedBG2Moves16PixelsAndTwoTilesIn32Steps) {
  for (int axis = 0; axis < 2; axis++) {
    SCOPED_TRACE(axis ? "Y" : "X");
    QvTestScrollRig rig;
    ASSERT_TRUE(rig.s);
    // 0x80 in $0BC9 turns on half speed for BG2, and its fine position then runs 0 to 31 with one
    // step for half a pixel.
    rig.Set(0x7E0BC9, 0x80);
    rig.Set(0x7E1D35, 2);  // half speed ignores the detached bit
    rig.Set(0x7E1D36, 6);
    const uint32_t speed = axis ? 0x7E1D27 : 0x7E1D26, scroll = axis ? 0x7E1D8D : 0x7E1D8B;
    const uint32_t fine = axis ? 0x7E1D97 : 0x7E1D94;
    const uint32_t ca = axis ? 0x7E1D16 : 0x7E1D12, cb = axis ? 0x7E1D18 : 0x7E1D14;
    const uint32_t fwd = axis ? 0x7E1D74 : 0x7E1D76, bck = axis ? 0x7E1D75 : 0x7E1D77;
    rig.Set16(scroll, 0x0100);
    rig.Set(fine, 0);
    rig.Set(ca, 0x10);
    rig.Set(cb, 0x30);
    // One step per frame: 32 steps make 16 pixels, and the crossings at 16 and at the wrap to 0
    // move both tile counters by 2 in all.
    rig.Set(speed, 0x10);
    int raised = 0;
    for (int i = 0; i < 32; i++) {
      QvFieldLayerScrollStep(rig.w);
      if (rig.Ram(fwd) == 2) raised++;
      else EXPECT_EQ(rig.Ram(fwd), 0);
    }
    EXPECT_EQ(rig.Ram16(scroll), 0x0110);
    EXPECT_EQ(rig.Ram(fine), 0);
    EXPECT_EQ(rig.Ram(ca), 0x12);
    EXPECT_EQ(rig.Ram(cb), 0x32);
    EXPECT_EQ(raised, 2);
    // Back the same way; the step at each crossing leaves the scroll word.
    rig.Set(speed, 0xF0);
    raised = 0;
    // Going back, the scroll word moves when the position reaches an even number: 31 to 30 moves
    // it, 30 to 29 does not. The full path is kept because the end value alone would not show in
    // which steps the pixels fell.
    std::vector<uint16_t> path;
    for (int i = 0; i < 32; i++) {
      QvFieldLayerScrollStep(rig.w);
      path.push_back(rig.Ram16(scroll));
      if (rig.Ram(bck) == 2) raised++;
    }
    EXPECT_EQ(rig.Ram16(scroll), 0x0100);
    EXPECT_EQ(rig.Ram(fine), 0);
    EXPECT_EQ(rig.Ram(ca), 0x10);
    EXPECT_EQ(rig.Ram(cb), 0x30);
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(path[0], 0x0110);  // 0 -> 31: tile crossing, no pixel
    EXPECT_EQ(path[1], 0x010F);  // 31 -> 30
    EXPECT_EQ(path[2], 0x010F);  // 30 -> 29
    EXPECT_EQ(path[16], 0x0108); // 16 -> 15
  }
}

TEST_F(LayerScroll, HalfSpeedTakesSeveralStepsInOneFrame) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set(0x7E0BC9, 0x80);
  rig.Set(0x7E1D36, 6);
  rig.Set(0x7E1D94, 13);
  rig.Set16(0x7E1D8B, 0x0040);
  rig.Set(0x7E1D26, 0x50);  // five steps: 14, 15, 16 (crossing), 17, 18
  QvFieldLayerScrollStep(rig.w);
  EXPECT_EQ(rig.Ram(0x7E1D94), 18);
  EXPECT_EQ(rig.Ram16(0x7E1D8B), 0x0043);  // 14, the crossing and 18
  EXPECT_EQ(rig.Ram(0x7E1D76), 2);
  EXPECT_EQ(rig.Ram(0x7E1D12), 1);
}

TEST_F(LayerScroll, WithoutHalfSpeedBG2MovesAtTheCameraRate) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  // BG3 alone is apart, so BG2 takes the camera's five pixels. The fine position has the normal
  // range here, 13 + 5 = 18 wrapping to 2, and the counter at $1D12, which moves at half speed,
  // stays 0 despite the crossing.
  rig.Set(0x7E1D36, 4);
  rig.Set(0x7E1D94, 13);
  rig.Set16(0x7E1D8B, 0x0040);
  rig.Set(0x7E1D2E, 0x50);
  QvFieldLayerScrollStep(rig.w);
  EXPECT_EQ(rig.Ram(0x7E1D94), 2);
  EXPECT_EQ(rig.Ram16(0x7E1D8B), 0x0045);
  EXPECT_EQ(rig.Ram(0x7E1D12), 0);
}

// ---- The wave phase, timed speeds, the edge routines ----

struct WaveCase {
  const char* name;
  uint8_t speed3y;  // $1D29
  uint8_t before, after;
};

class WavePhase : public LayerScroll, public testing::WithParamInterface<WaveCase> {};

TEST_P(WavePhase, GrowsByFourForEachPixelBG3MovesDown) {
  const WaveCase& c = GetParam();
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set(0x7E1D36, 6);
  rig.Set(0x7E1DFB, c.before);
  rig.Set(0x7E1D29, c.speed3y);
  rig.Set(0x7E1D28, 0x30);  // BG3 across does not count
  QvFieldLayerScrollStep(rig.w);
  EXPECT_EQ(rig.Ram(0x7E1DFB), c.after);
}

// BG3 moving 2 pixels adds 8, so 0x10 becomes 0x18 and 0xFC wraps as a byte to 0x04. One pixel up
// takes 4 away, and 0x0F is under a pixel, so the phase stays.
INSTANTIATE_TEST_SUITE_P(Cases, WavePhase,
                         testing::Values(WaveCase{"TwoDown", 0x20, 0x10, 0x18}, WaveCase{"Wraps", 0x20, 0xFC, 0x04},
                                         WaveCase{"OneUp", 0xF0, 0x10, 0x0C}, WaveCase{"Still", 0x0F, 0x33, 0x33}),
                         [](const testing::TestParamInfo<WaveCase>& i) { return std::string(i.param.name); });

TEST_F(LayerScroll, TimedSpeedsStopWhenTheCountReachesZero) {
  struct Case {
    uint8_t count, countAfter;
    bool stopped;
  };
  // A count of 1 reaches 0 and clears the six speeds at $1D24 to $1D29, after they have moved this
  // frame. A count that is already 0 is left alone and its speeds keep running, so 0 means no time
  // limit.
  for (const Case& c : {Case{1, 0, true}, Case{3, 2, false}, Case{0, 0, false}}) {
    SCOPED_TRACE(int(c.count));
    QvTestScrollRig rig;
    ASSERT_TRUE(rig.s);
    rig.Set(0x7E1D4D, c.count);
    for (uint32_t a = 0x7E1D24; a <= 0x7E1D29; a++) rig.Set(a, uint8_t(0x10 + a - 0x7E1D24));
    const uint16_t x0 = rig.Ram16(0x7E1D87);
    QvFieldLayerScrollStep(rig.w);
    EXPECT_EQ(rig.Ram(0x7E1D4D), c.countAfter);
    for (uint32_t a = 0x7E1D24; a <= 0x7E1D29; a++)
      EXPECT_EQ(rig.Ram(a), c.stopped ? 0 : uint8_t(0x10 + a - 0x7E1D24)) << std::hex << a;
    EXPECT_EQ(rig.Ram16(0x7E1D87), uint16_t(x0 + 1));  // this frame still moved
  }
}

// ---- Latched scroll and layer offsets ----

struct LatchCase {
  const char* name;
  int tables;
  // The low nibble chooses the buffer, 0 for buffer 0 and otherwise buffer 1; bit 7 turns latching
  // off.
  uint8_t sel;   // $0153
  uint8_t gate;  // $1DFD
  bool otherImage;
  int32_t want;
};

class Latched : public LayerScroll, public testing::WithParamInterface<LatchCase> {};

TEST_P(Latched, TakesBG1LivePlusTheLatchedDistanceOnlyWhenEveryGateIsOpen) {
  const LatchCase& c = GetParam();
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Hooks(c.tables);
  rig.Set(0x7E0153, c.sel);
  rig.Set(0x7E1DFD, c.gate);
  // The numbers lie apart so that the result names its source: buffer 0 gives 50 + 30 - 10 = 70,
  // buffer 1 gives 50 - 256 + 300 = 94, and the live word read as signed gives -16.
  rig.Set16(0x7E1D8B, 0xFFF0);  // live BG2: -16
  rig.Set16(0x7E1D87, 50);      // live BG1
  rig.Set16(0x7F1510, 30);      // buffer 0: BG2 30, BG1 10
  rig.Set16(0x7F1508, 10);
  rig.Set16(0x7F1514, 0xFF00);  // buffer 1: BG2 -256, BG1 -300
  rig.Set16(0x7F150C, uint16_t(-300));
  QvWram* w = rig.w;
  QvWram* copy = nullptr;
  if (c.otherImage) {
    // The copy holds the same bytes, so only its being a different object can make the answer
    // live.
    copy = QvWramCreate();
    *copy = *rig.w;
    w = copy;
  }
  EXPECT_EQ(QvFieldLayerScrollLatched(rig.s, w, 0x7E1D8B, 0x7F1510, 0x7E1D87, 0x7E1DFD), c.want);
  if (copy) QvWramFree(copy);
}

INSTANTIATE_TEST_SUITE_P(Cases, Latched,
                         testing::Values(LatchCase{"Buffer0", 1, 0x00, 0, false, 50 + 30 - 10},
                                         LatchCase{"Buffer1", 1, 0x01, 0, false, 50 - 256 + 300},
                                         LatchCase{"AnyLowNibbleBitPicksBuffer1", 1, 0x08, 0, false, 50 - 256 + 300},
                                         LatchCase{"NoNativeTablesIsLive", 0, 0x00, 0, false, -16},
                                         LatchCase{"Bit7IsLive", 1, 0x80, 0, false, -16},
                                         LatchCase{"WaveSwitchIsLive", 1, 0x00, 1, false, -16},
                                         LatchCase{"AnotherImageIsLive", 1, 0x00, 0, true, -16}),
                         [](const testing::TestParamInfo<LatchCase>& i) { return std::string(i.param.name); });

TEST_F(LayerScroll, LatchedScrollIsLiveWithFrameLegsOff) {
  QvTestEnv off("QV_FRAMELEGS", "0");
  QvTestScrollRig rig;  // reads the switch again
  ASSERT_TRUE(rig.s);
  rig.Hooks(1);
  rig.Set16(0x7E1D8B, 77);
  rig.Set16(0x7E1D87, 50);
  rig.Set16(0x7F1510, 30);
  EXPECT_EQ(QvFieldLayerScrollLatched(rig.s, rig.w, 0x7E1D8B, 0x7F1510, 0x7E1D87, 0x7E1DFD), 77);
}

struct OffsetCase {
  const char* name;
  uint8_t detached, mode;  // $1D35, $0BC9
  int32_t bg2x, bg2y, bg3x, bg3y;
};

class Offsets : public LayerScroll, public testing::WithParamInterface<OffsetCase> {};

// The camera at pixel (387, 257), BG1's scroll words (336, 200), the other
// layers' scroll words BG2 (40, -8) and BG3 (500, 7), origins (30, 40) and
// (-50, 60).
TEST_P(Offsets, PlaceTheOtherLayersRelativeToTheCamera) {
  const OffsetCase& c = GetParam();
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  // The camera's pixel is the view counter times 8 plus the low three bits of the fine position:
  // 48 x 8 + 3 = 387 across, and 32 x 8 + 1 = 257 down, as 9 leaves 1.
  rig.Set16(0x7E1D0A, 48);
  rig.Set(0x7E1D93, 3);
  rig.Set16(0x7E1D0E, 32);
  rig.Set(0x7E1D96, 9);
  rig.Set16(0x7E1D87, 336);
  rig.Set16(0x7E1D89, 200);
  rig.Set16(0x7E1D8B, 40);
  rig.Set16(0x7E1D8D, uint16_t(-8));
  rig.Set16(0x7E1D8F, 500);
  rig.Set16(0x7E1D91, 7);
  rig.s->layerBase[0] = 30;
  rig.s->layerBase[1] = 40;
  rig.s->layerBase[2] = -50;
  rig.s->layerBase[3] = 60;
  rig.Set(0x7E1D35, c.detached);
  rig.Set(0x7E0BC9, c.mode);
  int32_t o[4] = {-1, -1, -1, -1};
  QvFieldLayerOffsets(rig.s, rig.w, &o[0], &o[1], &o[2], &o[3]);
  EXPECT_EQ(o[0], c.bg2x);
  EXPECT_EQ(o[1], c.bg2y);
  EXPECT_EQ(o[2], c.bg3x);
  EXPECT_EQ(o[3], c.bg3y);
  int32_t g[4] = {-1, -1, -1, -1};
  // The getter hands back the offsets computed just before and accepts a null pointer for an
  // output the caller does not want; g[1] keeps its -1.
  QvFieldLayerOffsetsGet(rig.s, &g[0], nullptr, &g[2], &g[3]);
  EXPECT_EQ(g[0], c.bg2x);
  EXPECT_EQ(g[1], -1);
  EXPECT_EQ(g[3], c.bg3y);
}

// BG2 following gives 40 - 306 = -266 across. The origin matters only for a following or
// half-speed layer, and a detached BG2 stays detached even with half speed on, as the last case
// shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, Offsets,
    testing::Values(
        // Following: the layer's scroll less the camera's scroll since the origin.
        OffsetCase{"Following", 0, 0, 40 - (336 - 30), -8 - (200 - 40), 500 - (336 + 50), 7 - (200 - 60)},
        // Detached: the layer's scroll less the camera's pixel position.
        OffsetCase{"Detached", 6, 0, 40 - 387, -8 - 257, 500 - 387, 7 - 257},
        // Half speed: (30 - 336 + 387) >> 4 = 5, AND $FE = 4, x 8 = 32;
        // (40 - 200 + 257) >> 4 = 6, x 8 = 48.
        OffsetCase{"HalfSpeed", 0, 0x80, 32 - 387 + 40, 48 - 257 - 8, 500 - (336 + 50), 7 - (200 - 60)},
        OffsetCase{"HalfSpeedButDetached", 2, 0x80, 40 - 387, -8 - 257, 500 - (336 + 50), 7 - (200 - 60)}),
    [](const testing::TestParamInfo<OffsetCase>& i) { return std::string(i.param.name); });

// Each layer pair has its own wave switch: $1DFD gates BG2 and $1DF9 BG3,
// and the Y values take BG1's Y pair ($1D89, $7F:150A).
TEST_F(LayerScroll, OffsetsTakeEachLayersLatchedScrollUnderItsOwnSwitch) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Hooks(1);
  rig.Set(0x7E1D35, 6);  // detached: the offsets are the scrolls less the (zero) camera position
  rig.Set16(0x7E1D87, 336);
  rig.Set16(0x7E1D89, 200);
  rig.Set16(0x7E1D8B, 40);
  rig.Set16(0x7E1D8D, uint16_t(-8));
  rig.Set16(0x7E1D8F, 500);
  rig.Set16(0x7E1D91, 7);
  rig.Set16(0x7F1508, 20);
  rig.Set16(0x7F150A, 3);
  rig.Set16(0x7F1510, 55);
  rig.Set16(0x7F1512, 11);
  rig.Set16(0x7F1518, 100);
  rig.Set16(0x7F151A, uint16_t(-7));
  struct Case {
    uint8_t bg2Switch, bg3Switch;
    int32_t want[4];
  };
  // With its switch at 1 a layer keeps its live words, while the other takes BG1 live plus the
  // latched distance: BG3 gives 336 + 100 - 20 = 416 and 200 - 7 - 3 = 190 in the first case.
  const Case cases[] = {
      {1, 0, {40, -8, 336 + 100 - 20, 200 - 7 - 3}},
      {0, 1, {336 + 55 - 20, 200 + 11 - 3, 500, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.bg2Switch));
    rig.Set(0x7E1DFD, c.bg2Switch);
    rig.Set(0x7E1DF9, c.bg3Switch);
    int32_t o[4] = {-1, -1, -1, -1};
    QvFieldLayerOffsets(rig.s, rig.w, &o[0], &o[1], &o[2], &o[3]);
    for (int i = 0; i < 4; i++) EXPECT_EQ(o[i], c.want[i]) << i;
  }
}

// ---- Origin reset, rebuild, tilemap addresses and upload ----

TEST_F(LayerScroll, OriginResetMovesTheOriginsClearsTheLayersScrollAndRecomputesTheDescriptors) {
  struct Case {
    int layer;
    int32_t base[4];
    uint32_t cleared[3];  // the word at $1D99 + 2k and the two scroll words
  };
  // Layer 0 takes BG1's scroll, 336 and -16, out of both origins, so the difference a following
  // layer uses stays the same when that scroll becomes 0: 336 - 10 and 0 - (10 - 336) are both
  // 326. Layers 1 and 2 take BG1's current scroll as their own new origin.
  const Case cases[] = {
      {0, {10 - 336, 20 + 16, -5 - 336, 7 + 16}, {0x7E1D99, 0x7E1D87, 0x7E1D89}},
      {1, {336, -16, -5, 7}, {0x7E1D9B, 0x7E1D8B, 0x7E1D8D}},
      {2, {10, 20, 336, -16}, {0x7E1D9D, 0x7E1D8F, 0x7E1D91}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    QvTestScrollRig rig;
    ASSERT_TRUE(rig.s);
    rig.Set16(0x7E1D87, 336);
    rig.Set16(0x7E1D89, uint16_t(-16));
    // A nonzero fill, so the words the reset clears stand out and the neighbours show if too much
    // is cleared.
    for (uint32_t a = 0x7E1D8B; a <= 0x7E1D9E; a++) rig.Set(a, 0x44);
    rig.Set16(0x7E1D7C, 0x7000);
    rig.Set16(0x7E1D7E, 0x7800);
    rig.Set16(0x7E1D80, 0x6C00);
    const int32_t start[4] = {10, 20, -5, 7};
    for (int i = 0; i < 4; i++) rig.s->layerBase[i] = start[i];
    const std::vector<uint8_t> before = rig.Image();
    QvFieldLayerOriginReset(rig.s, c.layer);
    for (int i = 0; i < 4; i++) EXPECT_EQ(rig.s->layerBase[i], c.base[i]) << i;
    Changes want;
    for (uint32_t a : c.cleared) {
      want[a] = 0;
      want[a + 1] = 0;
    }
    const std::vector<uint8_t> expected = Expected(before, want, QvFieldEdgeDescs);
    EXPECT_EQ(QvTestScrollRig::Changes(expected, rig.Image()), Changes{});
    EXPECT_NE(expected, Expected(before, want, nullptr));  // the descriptors did change
  }
}

TEST_F(LayerScroll, OriginResetOfAnUnknownLayerDoesNothing) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set16(0x7E1D87, 336);
  rig.Set16(0x7E1D7C, 0x7000);
  for (int32_t& b : rig.s->layerBase) b = 9;
  const std::vector<uint8_t> before = rig.Image();
  for (int layer : {-1, 3, 1000}) QvFieldLayerOriginReset(rig.s, layer);
  EXPECT_TRUE(QvTestScrollRig::Changes(before, rig.Image()).empty());
  for (int32_t b : rig.s->layerBase) EXPECT_EQ(b, 9);
}

TEST_F(LayerScroll, RebuildReturnsTheLayersByteCount) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set(0x7E1D35, 2);  // BG2 fixed
  // A fixed BG2 gives twice the byte count of the other two layers, which are not fixed here.
  EXPECT_EQ(QvFieldLayerRebuild(rig.w, 1), 4096);
  EXPECT_EQ(QvFieldLayerRebuild(rig.w, 2), 2048);
  EXPECT_EQ(QvFieldLayerRebuild(rig.w, 0), 2048);
  const std::vector<uint8_t> before = rig.Image();
  EXPECT_EQ(QvFieldLayerRebuild(rig.w, 3), 0);
  EXPECT_EQ(QvFieldLayerRebuild(rig.w, -1), 0);
  EXPECT_TRUE(QvTestScrollRig::Changes(before, rig.Image()).empty());
}

TEST_F(LayerScroll, TilemapAddressesSwap) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set16(0x7E1D7C, 0x7000);
  rig.Set16(0x7E1D82, 0x7400);
  const std::vector<uint8_t> before = rig.Image();
  QvFieldTilemapAddrSwap(rig.w);
  // Both low bytes are 0, so swapping $7000 and $7400 changes the high bytes alone; a second swap
  // brings the image back.
  EXPECT_EQ(QvTestScrollRig::Changes(before, rig.Image()), (Changes{{0x7E1D7D, 0x74}, {0x7E1D83, 0x70}}));
  QvFieldTilemapAddrSwap(rig.w);
  EXPECT_EQ(QvTestScrollRig::Changes(before, rig.Image()), Changes{});
}

TEST_F(LayerScroll, TilemapUploadSendsTheBufferToTheAddressInTheNamedWord) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  rig.Set16(0x7E1D7E, 0x6800);
  // The fill runs 16 bytes past the buffer, and the size check below shows that these are not
  // sent. Since 7 is odd, the values repeat only after 256 bytes, so a copy shifted by a few bytes
  // fails too.
  for (uint32_t i = 0; i < 2048 + 16; i++) rig.Set(0x7EC800 + i, uint8_t(i * 7 + 3));
  QvFieldTilemapUpload(rig.w, 0x7E1D7E);  // no sink: nothing goes out
  QvTestVramRecorder vram;
  QvFieldTilemapUpload(rig.w, 0x7E1D7E);
  ASSERT_FALSE(vram.writes.empty());
  EXPECT_EQ(vram.writes[0].word, 0x6800u);
  std::vector<uint8_t> sent;
  uint32_t next = 0x6800;
  for (const QvTestVramWrite& wr : vram.writes) {
    EXPECT_EQ(wr.word, next);
    // VRAM addresses count words of two bytes, so a write of n bytes moves the next expected
    // address by n / 2. The upload may be split into several writes as long as they join without a
    // gap.
    next += uint32_t(wr.bytes.size() / 2);
    sent.insert(sent.end(), wr.bytes.begin(), wr.bytes.end());
  }
  ASSERT_EQ(sent.size(), 2048u);
  for (uint32_t i = 0; i < 2048; i++) ASSERT_EQ(sent[i], uint8_t(i * 7 + 3)) << i;
}

TEST_F(LayerScroll, NullStatesAndImagesAreIgnored) {
  QvFieldLayerScrollStep(nullptr);
  QvFieldLayerOriginReset(nullptr, 0);
  EXPECT_EQ(QvFieldLayerRebuild(nullptr, 0), 0);
  QvFieldTilemapAddrSwap(nullptr);
  QvFieldTilemapUpload(nullptr, 0x7E1D7C);
  // Filled with 5, so the zeros must come from the call: with no state the offsets are set to 0
  // rather than left alone.
  int32_t o[4] = {5, 5, 5, 5};
  QvFieldLayerOffsets(nullptr, nullptr, &o[0], &o[1], &o[2], &o[3]);
  for (int32_t v : o) EXPECT_EQ(v, 0);
  QvFieldLayerOffsetsGet(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(QvFieldLayerScrollLatched(nullptr, nullptr, 0x7E1D8B, 0x7F1510, 0x7E1D87, 0x7E1DFD), 0);
  EXPECT_EQ(QvFieldRd16(nullptr, 0x7E1D87), 0);
  // The low byte alone counts: 0x1F0 becomes 0xF0, which is -16.
  EXPECT_EQ(QvFieldSByte(0x1F0), -16);
}

}  // namespace
