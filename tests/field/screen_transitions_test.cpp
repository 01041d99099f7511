// The transition modes of $0139: the iris, the colour iris, the spotlights,
// the polygon wipe and the location-change iris, frame by frame.
#include "field/screen_transitions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/scripted_wipe.h"
#include "field/vm.h"
#include "field/window_shapes.h"
#include "field/wram.h"
#include "support/object_hooks.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"
#include "support/transition_fixture.h"
#include "support/vram_sink_recorder.h"

namespace {

using State = QvTestState;


// Each table holds a left and a right edge byte per line, so 224 lines take 448 of the 0x300 bytes
// between the two addresses.
constexpr uint32_t kTableA = 0x7F17C8;  // $0153 non-zero
constexpr uint32_t kTableB = 0x7F1AC8;  // $0153 zero
using Edges = std::pair<int, int>;
// Left edge 1 beyond right edge 0 is a window that covers no pixel, which is how a line outside
// the shape reads.
const Edges kEmpty{1, 0};

class Transitions : public QvTestTransitionFixture {
 protected:
  Edges Line(uint32_t table, int line) const {
    return {Ram(table + 2 * uint32_t(line)), Ram(table + 2 * uint32_t(line) + 1)};
  }
  // Both shape buffers full of a byte no builder writes.
  void Scribble() const {
    // The range runs past both tables and over the polygon wipe's count, positions and first
    // velocities from $7F:1CE8 on, so a test has to scribble before it sets those. Bytes that
    // still read $EE afterwards were not drawn.
    for (uint32_t a = 0x7F1700; a < 0x7F1D00; a++) Set(a, 0xEE);
  }
  // The mode is read back from $0139 each time, so a mode that a step changes or clears decides
  // what the next frame does.
  void Frame() const { QvFieldTransitionStep(s.get(), Ram(0x7E0139)); }
  void ExpectBytes(uint32_t a, const std::vector<uint8_t>& want) const {
    for (size_t k = 0; k < want.size(); k++) EXPECT_EQ(Ram(a + uint32_t(k)), want[k]) << std::hex << a + k;
  }
};

// ---- Iris (modes 1 and 2) ----

TEST_F(Transitions, IrisOpensOneStepAFrameAndTheFrameThatReachesTheTargetEndsIt) {
  // Opening draws the radius in $013C first and raises it afterwards. With the target 3 in $013D
  // the frames draw 0, 1 and 2; the fourth finds 3 already reached, draws nothing new and clears
  // the mode, leaving radius 2 on screen and the windows on.
  Scribble();
  Set(0x7E0139, 1);
  Set(0x7E013A, 100);
  Set(0x7E013B, 80);
  Set(0x7E013C, 0);
  Set(0x7E013D, 3);
  Set(0x7E0153, 1);
  // Bit 0 is set beforehand so that the $21 expected below shows bit 5 being added without losing
  // the other bits.
  Set(0x7E0128, 0x01);
  // Per frame: the radius drawn, $013C and $0139 after it.
  const struct {
    int drawn, radius, mode;
  } frames[] = {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {2, 3, 0}};
  for (const auto& f : frames) {
    SCOPED_TRACE(f.drawn);
    Frame();
    EXPECT_EQ(Ram(0x7E013C), f.radius);
    EXPECT_EQ(Ram(0x7E0139), f.mode);
    EXPECT_EQ(s->transitionRequest, f.mode);
    EXPECT_EQ(QvDpRead8(w, 0x54), f.drawn);
    ExpectBytes(0x7E0350, {100, 0, 80, 0});
    // The low, high and bank bytes of table A's address, $7F:17C8, chosen because $0153 is
    // non-zero.
    ExpectBytes(0x7E0356, {0xC8, 0x17, 0x7F});
    EXPECT_EQ(Ram(0x7F1522), 0x17);
    EXPECT_EQ(Ram(0x7F1523), 0x17);
    ExpectBytes(0x7E0BD9, {0x22, 0, 0});
    EXPECT_EQ(Ram(0x7E0128), 0x21);
    if (f.drawn == 0) {
      for (int line = 0; line < 224; line++) EXPECT_EQ(Line(kTableA, line), kEmpty) << line;
    } else {
      // Radius 2's line above the centre carries the builder's carry: one
      // pixel more on the right.
      EXPECT_EQ(Line(kTableA, 79), f.drawn == 1 ? Edges(99, 101) : Edges(98, 103));
      EXPECT_EQ(Line(kTableA, 78), f.drawn == 1 ? kEmpty : Edges(98, 102));
      EXPECT_EQ(Line(kTableA, 80), Line(kTableA, 79));
      EXPECT_EQ(Line(kTableA, 81), Line(kTableA, 78));
      EXPECT_EQ(Line(kTableA, 0), kEmpty);
      EXPECT_EQ(Line(kTableA, 76 - f.drawn), kEmpty);
      EXPECT_EQ(Line(kTableA, 223), kEmpty);
    }
  }
  EXPECT_EQ(Ram(kTableB), 0xEE);  // the other buffer is not touched
}

// Closing works the other way round from opening: the radius is lowered before it is drawn. From 2
// the first frame draws 1 and the second draws 0, an empty table with the windows still on. A
// third frame is needed to switch the windows off and clear the mode.
TEST_F(Transitions, IrisClosesToZeroAndTheNextFrameSwitchesTheWindowsOff) {
  Scribble();
  Set(0x7E0139, 2);
  Set(0x7E013A, 100);
  Set(0x7E013B, 80);
  Set(0x7E013C, 2);
  Set(0x7E0153, 0);
  Frame();
  EXPECT_EQ(Ram(0x7E013C), 1);
  EXPECT_EQ(Line(kTableB, 79), Edges(99, 101));
  EXPECT_EQ(s->transitionRequest, 2);
  Frame();
  EXPECT_EQ(Ram(0x7E013C), 0);
  EXPECT_EQ(Line(kTableB, 79), kEmpty);
  EXPECT_EQ(Ram(0x7E0139), 2);
  EXPECT_EQ(Ram(0x7E0128) & 0x20, 0x20);

  // Bank $7F starts at offset 0x10000 of the image. The copy spans both tables, to show that the
  // closing frame changes registers and mode but redraws neither table.
  std::vector<uint8_t> table(w->bytes + 0x17C8 + 0x10000, w->bytes + 0x1D00 + 0x10000);
  Frame();
  EXPECT_EQ(Ram(0x7E0139), 0);
  EXPECT_EQ(s->transitionRequest, 0);
  EXPECT_EQ(Ram(0x7F1522), 0);
  EXPECT_EQ(Ram(0x7F1523), 0);
  ExpectBytes(0x7E0BD9, {0, 0, 0});
  EXPECT_EQ(Ram(0x7E0128) & 0x20, 0);
  EXPECT_EQ(std::vector<uint8_t>(w->bytes + 0x17C8 + 0x10000, w->bytes + 0x1D00 + 0x10000), table);
}

// ---- Colour-window iris (modes 4, 5, 14) ----

TEST_F(Transitions, ColourIrisDrawsItsLowerHalfAtHalfHeight) {
  Scribble();
  Set(0x7E0139, 4);
  Set(0x7E013A, 100);
  Set(0x7E013B, 80);
  Set(0x7E013C, 4);
  Set(0x7E013D, 6);
  Set(0x7E0153, 1);
  Frame();
  EXPECT_EQ(Ram(0x7E0139), 4);
  // The radius 4 was drawn before this step to 5, in the same order as the plain iris.
  EXPECT_EQ(Ram(0x7E013C), 5);
  EXPECT_EQ(Ram(0x7F1522), 0x17);
  EXPECT_EQ(Ram(0x7F1523), 0x17);
  // The window setting goes to the third of these bytes here, where the plain iris puts $22 in the
  // first.
  ExpectBytes(0x7E0BD9, {0, 0, 0x20});
  EXPECT_EQ(Ram(0x7E0BDE), 0x12);
  EXPECT_EQ(Ram(0x7E0128) & 0x20, 0x20);
  EXPECT_EQ(Line(kTableA, 79), Edges(96, 104));
  EXPECT_EQ(Line(kTableA, 80), Line(kTableA, 78));
  EXPECT_EQ(Line(kTableA, 81), Line(kTableA, 76));
  EXPECT_EQ(Line(kTableA, 82), kEmpty);
  EXPECT_EQ(Line(kTableA, 223), kEmpty);
}

TEST_F(Transitions, ColourIrisEndsAtRadiusZeroAndInModeFourteen) {
  // The first pass leaves the end values behind, so the whole starting state is written again for
  // the second mode; otherwise that pass could succeed without the step doing anything.
  for (const int mode : {5, 14}) {
    SCOPED_TRACE(mode);
    Set(0x7E0139, uint32_t(mode));
    Set(0x7E013C, 0);
    Set(0x7F1522, 0x17);
    Set(0x7F1523, 0x17);
    for (uint32_t a = 0x7E0BD9; a <= 0x7E0BDB; a++) Set(a, 0x55);
    Set(0x7E0BDE, 0x12);
    Set(0x7E0121, 3);
    Set(0x7E0122, 4);
    Set(0x7E0128, 0xFF);
    Frame();
    EXPECT_EQ(Ram(0x7E0139), 0);
    EXPECT_EQ(Ram(0x7F1522), 0);
    EXPECT_EQ(Ram(0x7F1523), 0);
    ExpectBytes(0x7E0BD9, {0, 0, 0});
    // Just bit 4 goes from $12, and below just bit 5 from $FF; the other bits of both bytes have
    // to survive.
    EXPECT_EQ(Ram(0x7E0BDE), 2);
    EXPECT_EQ(Ram(0x7E0121), 0xE0);
    EXPECT_EQ(Ram(0x7E0122), 0xE0);
    EXPECT_EQ(Ram(0x7E0128), 0xDF);
  }
}

// ---- Spotlights (modes 7-10) ----

struct SpotCase {
  int mode;
  int radius;
  std::vector<std::pair<uint32_t, uint8_t>> bytes;  // written by the mode
  // These addresses are filled with $99 before the run and must still hold it after both frames.
  std::vector<uint32_t> kept;                       // left as they were
};

class Spotlight : public Transitions, public testing::WithParamInterface<SpotCase> {};

// A spotlight lasts two frames: the first moves the mode on by one, the second clears it. Starting
// at 7 and 9 therefore also runs 8 and 10, and both frames of a pair must leave the same bytes and
// the same shape.
TEST_P(Spotlight, RunsTwoFramesWithItsShadowsAndThenClearsTheMode) {
  const SpotCase& c = GetParam();
  Scribble();
  // The $99 filler tells a byte the mode writes as 0 from one it leaves alone.
  for (uint32_t a = 0x7E0BD7; a <= 0x7E0BE0; a++) Set(a, 0x99);
  for (uint32_t a : {0x7F1520u, 0x7F1521u, 0x7F1523u}) Set(a, 0x99);
  for (uint32_t a = 0x7E1D8D; a <= 0x7E1D92; a++) Set(a, 0x99);
  Set(0x7E0139, uint32_t(c.mode));
  Set(0x7E0153, 1);
  for (int frame = 0; frame < 2; frame++) {
    SCOPED_TRACE(frame);
    Frame();
    EXPECT_EQ(Ram(0x7E0139), frame == 0 ? c.mode + 1 : 0);
    EXPECT_EQ(Ram(0x7F1522), 0x17);
    EXPECT_EQ(Ram(0x7F1523), 0);
    for (const auto& [a, v] : c.bytes) EXPECT_EQ(Ram(a), v) << std::hex << a;
    for (uint32_t a : c.kept) EXPECT_EQ(Ram(a), 0x99) << std::hex << a;
    // Three 16-bit values, centre x 124, centre y 6 and the radius, followed by the 24-bit address
    // of table A.
    ExpectBytes(0x7E0350, {0x7C, 0, 6, 0, uint8_t(c.radius), 0, 0xC8, 0x17, 0x7F});
    EXPECT_EQ(Ram(0x7E0128) & 0x20, 0x20);
    // Centre line 6 lies within the radius of the top: no fill above.
    EXPECT_EQ(Line(kTableA, 5), Edges(124 - c.radius, 124 + c.radius));
    EXPECT_EQ(Line(kTableA, 6), Line(kTableA, 5));
    EXPECT_EQ(Line(kTableA, 6 + c.radius), kEmpty);
    EXPECT_EQ(Line(kTableA, 223), kEmpty);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Spotlight,
    testing::Values(SpotCase{7,
                             41,
                             {{0x7E0BD9, 0}, {0x7E0BDB, 0}, {0x7E0BDA, 3}, {0x7E0BDE, 0x22}, {0x7E1D8D, 0x00},
                              {0x7E1D8E, 0x01}, {0x7E1D8F, 0x1D}, {0x7E1D90, 0xF0}, {0x7E1D91, 0xC0},
                              {0x7E1D92, 0x01}},
                             {0x7E0BD7, 0x7E0BD8, 0x7E0BDC, 0x7E0BDD, 0x7E0BDF, 0x7E0BE0, 0x7F1520, 0x7F1521}},
                    SpotCase{9,
                             39,
                             {{0x7E0BD9, 0x20}, {0x7E0BDB, 0}, {0x7E0BDA, 2}, {0x7E0BDE, 0x22}, {0x7E0BDF, 4},
                              {0x7E0BE0, 4}, {0x7E0BD7, 4}, {0x7F1520, 4}, {0x7E0BD8, 0x13}, {0x7F1521, 0x13},
                              {0x7E1D8D, 0x00}, {0x7E1D8E, 0x01}},
                             {0x7E0BDC, 0x7E0BDD, 0x7E1D8F, 0x7E1D90, 0x7E1D91, 0x7E1D92}}),
    [](const testing::TestParamInfo<SpotCase>& i) { return "Mode" + std::to_string(i.param.mode); });

// ---- Polygon wipe (mode 6) ----

TEST_F(Transitions, PolygonWipeCountsDownMovesItsVerticesAndStopsTheXVelocitiesAtTheEnd) {
  // This must come before the setup below, since the scribbled range includes the count at
  // $7F:1CE8 and the positions.
  Scribble();
  Set(0x7E0139, 6);
  Set(0x7E0153, 0);
  // A count of 1 gives one ordinary frame, which takes it to 0, and then the frame that ends the
  // wipe.
  Set(0x7F1CE8, 1);
  // Four corners in 8.8 (x0, y0, ..., x3, y3); x0 wraps past 255.
  const uint16_t start[8] = {0xFF80, 0x1440, 0xC800, 0x1E00, 0xB410, 0x9600, 0x1E00, 0x8C00};
  // Velocities are 8.8 as well and act as signed through 16-bit wrapping: $FF00 moves a corner
  // back one pixel a frame, $FFC0 a quarter of one.
  const uint16_t speed[8] = {0x0100, 0x0040, 0xFF00, 0x0180, 0x0020, 0xFFC0, 0x0300, 0x0001};
  for (uint32_t k = 0; k < 8; k++) {
    Set16(0x7F1CE9 + 2 * k, start[k]);
    Set16(0x7F1CF9 + 2 * k, speed[k]);
  }
  Set(0x7E0128, 0x00);
  Frame();
  EXPECT_EQ(Ram(0x7F1CE8), 0);
  EXPECT_EQ(Ram(0x7E0139), 6);
  for (uint32_t k = 0; k < 8; k++) {
    // The corners drawn are the whole pixels of the position before this frame's move. The second
    // value, $1440, is drawn as $14 and then stored as $1480.
    EXPECT_EQ(Ram(0x7E0360 + k), start[k] >> 8) << k;
    EXPECT_EQ(Ram16(0x7F1CE9 + 2 * k), uint16_t(start[k] + speed[k])) << k;
    EXPECT_EQ(Ram16(0x7F1CF9 + 2 * k), speed[k]) << k;
  }
  EXPECT_EQ(Ram16(0x7F1CE9), 0x0080);
  EXPECT_EQ(Ram(0x7F1522), 0x17);
  EXPECT_EQ(Ram(0x7F1523), 0x17);
  ExpectBytes(0x7E0BD9, {0, 0, 0x20});
  EXPECT_EQ(Ram(0x7E0BDE), 0x12);
  EXPECT_EQ(Ram(0x7E0128), 0x20);
  // The mask accepts either column of table B's first line, the left edge at $1AC8 or the right
  // edge at $1AC9.
  EXPECT_EQ(QvDpRead16(w, 0x50) & 0xFFFE, 0x1AC8);  // the column the builder ended on
  EXPECT_EQ(Ram(0x7E0352), 0x7F);
  EXPECT_EQ(Line(kTableB, 0), kEmpty);
  EXPECT_EQ(Ram(kTableA), 0xEE);

  // The last frame still draws; the x velocities are cleared before the move.
  Frame();
  EXPECT_EQ(Ram(0x7E0139), 0);
  EXPECT_EQ(Ram(0x7F1CE8), 0);
  for (uint32_t k = 0; k < 8; k++) {
    const uint16_t moved = uint16_t(start[k] + speed[k]);
    // Even entries are x and odd ones y. On the ending frame x stays put while y still takes one
    // more step, so the first corner remains at x $0080 but goes from y $1480 to $14C0.
    const uint16_t v = k % 2 == 0 ? 0 : speed[k];
    EXPECT_EQ(Ram(0x7E0360 + k), moved >> 8) << k;
    EXPECT_EQ(Ram16(0x7F1CF9 + 2 * k), v) << k;
    EXPECT_EQ(Ram16(0x7F1CE9 + 2 * k), uint16_t(moved + v)) << k;
  }
}

TEST_F(Transitions, DispatchLeavesOtherModesToTheWipeStepWhichActsOnlyInModeThree) {
  for (const int mode : {0, 11, 12, 13, 15, 0xFF}) {
    SCOPED_TRACE(mode);
    Set(0x7E0139, uint32_t(mode));
    Set(0x7E0350, 1);
    // The whole work RAM image is compared, so a stray write anywhere in it fails the test, not
    // just one to the window bytes.
    const std::vector<uint8_t> before(w->bytes, w->bytes + kQvWramSize);
    QvFieldTransitionStep(s.get(), mode);
    EXPECT_TRUE(std::vector<uint8_t>(w->bytes, w->bytes + kQvWramSize) == before);
  }
  // A null state must be accepted; the check is that the call returns.
  QvFieldTransitionStep(nullptr, 1);
}

// ---- Location-change iris (mode 12) ----

class ChangeIris : public Transitions {
 protected:
  // Distinct values are planted so that each result can be traced to its source: $1D7E's high byte
  // $68 turns up in $7F:14F1, and the 5 and 7 in the layer bases. The filler bytes show what the
  // start resets.
  void Prepare() const {
    Set(0x7E0139, 12);
    Set(0x7E0153, 0);
    Set16(0x7E1D7C, 0x6000);
    Set16(0x7E1D7E, 0x6805);
    Set(0x7E1D85, 0x40);
    Set16(0x7E1D87, 5);
    Set16(0x7E1D89, 7);
    for (uint32_t a = 0x7E1D8B; a <= 0x7E1D92; a++) Set(a, 0x33);
    Set16(0x7E1D9B, 0x4444);
    Set16(0x7E1D9D, 0x5555);
    for (uint32_t a = 0x7EC800; a < 0x7ED000; a++) Set(a, 0xEE);
    Set(0x7F14F0, 0x99);
    Set(0x7E0128, 0x01);
  }
  // Bytes of the tilemap buffer $7E:C800 that a rebuild wrote.
  int BufferChanged() const {
    int n = 0;
    // A rebuilt byte that happens to be $EE is not counted, so the result is a lower bound, good
    // for telling none from some.
    for (uint32_t a = 0x7EC800; a < 0x7ED000; a++) n += Ram(a) != 0xEE;
    return n;
  }
};

TEST_F(ChangeIris, StartRebuildsResetsUploadsAndSetsTheIrisUp) {
  QvTestVramRecorder vram;
  Prepare();
  QvFieldChangeIrisStart(s.get());
  EXPECT_EQ(QvFieldIrisStateGet(), 1);
  EXPECT_EQ(Ram(0x7E0146), 2);
  EXPECT_EQ(Ram(0x7F1520), 0x13);
  EXPECT_EQ(Ram(0x7F1522), 0x11);
  EXPECT_EQ(Ram(0x7E1DFD), 0x11);
  EXPECT_EQ(Ram(0x7F14F1), 0x68);
  EXPECT_EQ(Ram(0x7F1523), 0x68);
  EXPECT_EQ(Ram(0x7E1DFF), 32);
  EXPECT_EQ(Ram(0x7F14F0), 0x61);
  EXPECT_EQ(s->holdClearPending, 1);
  // BG1 rebuilt in the tilemap buffer, BG2 and BG3 back to the camera's
  // origin.
  EXPECT_GT(BufferChanged(), 0);
  // The bases are x and y pairs, each set from $1D87 and $1D89.
  EXPECT_EQ(s->layerBase[0], 5);
  EXPECT_EQ(s->layerBase[1], 7);
  EXPECT_EQ(s->layerBase[2], 5);
  EXPECT_EQ(s->layerBase[3], 7);
  ExpectBytes(0x7E1D8B, {0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Ram16(0x7E1D9B), 0);
  EXPECT_EQ(Ram16(0x7E1D9D), 0);
  // BG2's tilemap went to the address in $1D7E.
  ASSERT_FALSE(vram.writes.empty());
  EXPECT_EQ(vram.writes[0].word, 0x6805u);
  size_t sent = 0;
  for (const auto& wr : vram.writes) sent += wr.bytes.size();
  // The sizes are summed because the upload may arrive in several writes; together they must make
  // the 2048 bytes of $7E:C800-$7E:CFFF.
  EXPECT_EQ(sent, 2048u);
  EXPECT_EQ(vram.writes[0].bytes[0], Ram(0x7EC800));
  // One window-table flip and one palette step.
  EXPECT_EQ(Ram(0x7E0153), 1);
  EXPECT_EQ(QvFieldTickValuesGet()->palAnimSteps, 1u);
}

// With runAhead set, the start still sets the iris state, the countdown and several window bytes,
// but leaves out whatever reaches the tilemap buffer, the layer bases, video memory, the table
// flip or the palette count.
TEST_F(ChangeIris, StartDuringAPredictionSkipsTheRebuildTheUploadAndTheFrame) {
  QvTestVramRecorder vram;
  Prepare();
  int32_t base[4];
  memcpy(base, s->layerBase, sizeof base);
  QvFieldEngineGet()->runAhead = 1;
  QvFieldChangeIrisStart(s.get());
  EXPECT_EQ(QvFieldIrisStateGet(), 1);
  EXPECT_EQ(Ram(0x7E0146), 2);
  EXPECT_EQ(Ram(0x7F1520), 0x13);
  EXPECT_EQ(Ram(0x7F1522), 0x11);
  EXPECT_EQ(Ram(0x7E1DFF), 32);
  EXPECT_EQ(Ram(0x7F14F1), 0x68);
  EXPECT_EQ(Ram(0x7F14F0), 0x99);
  EXPECT_EQ(s->holdClearPending, 0);
  EXPECT_EQ(BufferChanged(), 0);
  for (int k = 0; k < 4; k++) EXPECT_EQ(s->layerBase[k], base[k]) << k;
  EXPECT_EQ(Ram(0x7E1D8B), 0x33);
  EXPECT_EQ(Ram16(0x7E1D9B), 0x4444);
  EXPECT_TRUE(vram.writes.empty());
  EXPECT_EQ(Ram(0x7E0153), 0);
  EXPECT_EQ(QvFieldTickValuesGet()->palAnimSteps, 0u);
  // Its steps skip the frame too.
  EXPECT_EQ(QvFieldChangeIrisStep(s.get()), 0);
  EXPECT_EQ(QvFieldIrisStateGet(), 2);
  EXPECT_EQ(Ram(0x7E0153), 0);
  EXPECT_EQ(QvFieldTickValuesGet()->palAnimSteps, 0u);
}

TEST_F(ChangeIris, RunsItsSixStatesForTheirCountedFramesAndEndsInModeThirteen) {
  Prepare();
  Scribble();
  // This is the high byte of the word at $1D7E. Together with the $40 in $1D85 it accounts for the
  // $45 expected in $7F:14F1 at the end.
  Set(0x7E1D7F, 0x05);
  QvFieldChangeIrisStart(s.get());
  // Taken after the start, which makes a palette step of its own. The 106 calls then add 105,
  // because the last one has no frame.
  const uint32_t palSteps = QvFieldTickValuesGet()->palAnimSteps;
  std::vector<std::pair<int, int>> runs;  // state, frames spent in it
  std::vector<int> radii;                 // $013C after each frame
  int frames = 0, ended = 0;
  // The bound keeps a sequence that never ends from hanging the test.
  while (frames < 400) {
    const int state = QvFieldIrisStateGet();
    // Read before the step, which draws into the table this value selects and then flips it. Read
    // afterwards, it would point the circle checks at the other table.
    const uint8_t buffer = Ram(0x7E0153);
    const uint8_t flipped = buffer ^ 1;
    const int r = QvFieldChangeIrisStep(s.get());
    frames++;
    // The state was also read before the step, so the frame that finishes a state counts towards
    // that state and not the next.
    if (runs.empty() || runs.back().first != state) runs.push_back({state, 0});
    runs.back().second++;
    radii.push_back(Ram(0x7E013C));
    if (r) {
      ended = frames;
      EXPECT_EQ(Ram(0x7E0153), buffer);  // the last step has no frame
      break;
    }
    EXPECT_EQ(Ram(0x7E0153), flipped) << frames;
    // The circle of the radius drawn this frame, around (120, 32).
    const uint32_t table = buffer ? kTableA : kTableB;
    // Each sample shows the radius left by the frame before. Frame 33 draws 1 (119 to 121), frame
    // 53 draws 41 (79 to 161), and frame 104 draws 3 (117 to 123) while leaving 1 in $013C.
    if (frames == 33) {
      EXPECT_EQ(Line(table, 31), Edges(119, 121));
    } else if (frames == 53) {
      EXPECT_EQ(Line(table, 31), Edges(79, 161));
    } else if (frames == 104) {
      EXPECT_EQ(Line(table, 31), Edges(117, 123));
    }
  }
  EXPECT_EQ(ended, 106);
  EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{1, 1}, {2, 32}, {3, 20}, {4, 32}, {5, 20}, {6, 1}}));
  EXPECT_EQ(QvFieldTickValuesGet()->palAnimSteps - palSteps, 105u);
  // $013C: 1 drawn then 3 on the frame state 2 ends, +2 a frame up to 41,
  // held, then -2 a frame down to 1.
  std::vector<int> want;
  for (int f = 1; f <= 106; f++) {
    int r = 0;
    // Frame 33 gives 3 and frame 52 gives 3 + 2 * 19 = 41; on the way down frame 85 gives 39 and
    // frame 104 reaches 1, where it stays.
    if (f >= 33 && f <= 52) r = 3 + 2 * (f - 33);
    else if (f >= 53 && f <= 84) r = 41;
    else if (f >= 85) r = f >= 104 ? 1 : 39 - 2 * (f - 85);
    want.push_back(r);
  }
  // The frames before state 2 ends leave $013C as it was (0).
  EXPECT_EQ(radii, want);
  EXPECT_EQ(QvDpRead8(w, 0x50), 0x78);
  EXPECT_EQ(QvDpRead8(w, 0x52), 0x20);
  // The bytes the end leaves.
  EXPECT_EQ(Ram(0x7E0139), 13);
  EXPECT_EQ(Ram(0x7E1DFD), 0);
  EXPECT_EQ(Ram(0x7F1522), 0);
  EXPECT_EQ(Ram(0x7F1523), 0);
  ExpectBytes(0x7E0BD9, {0, 0, 0});
  // Bit 5 is off again and the bit 0 set in Prepare is still there.
  EXPECT_EQ(Ram(0x7E0128), 0x01);
  EXPECT_EQ(Ram(0x7F14F1), 0x45);
  EXPECT_EQ(QvFieldIrisStateGet(), 0);
}

// The step hook answers -1 when idle, 0 while running and 1 for the ending step. With state 5 and
// a count of 2, one call counts, the next ends the state and already writes mode 13, and a third
// is needed before the iris is idle.
TEST_F(ChangeIris, TickHooksReportIdleRunningAndTheEndingStep) {
  EXPECT_EQ(QvFieldChangeIrisTick(nullptr, s.get()), -1);
  EXPECT_EQ(QvFieldTransitionRunning(nullptr, s.get()), 0);
  QvFieldIrisStateSet(5);
  Set(0x7E1DFF, 2);
  EXPECT_EQ(QvFieldTransitionRunning(nullptr, s.get()), 1);
  EXPECT_EQ(QvFieldChangeIrisTick(nullptr, s.get()), 0);  // counting
  EXPECT_EQ(QvFieldChangeIrisTick(nullptr, s.get()), 0);  // the end of state 5
  EXPECT_EQ(Ram(0x7E0139), 13);
  EXPECT_EQ(QvFieldChangeIrisTick(nullptr, s.get()), 1);
  EXPECT_EQ(QvFieldChangeIrisTick(nullptr, s.get()), -1);
  EXPECT_EQ(QvFieldTransitionRunning(nullptr, s.get()), 0);
}

TEST_F(ChangeIris, TheFrameTickStartsItHoldsItsFramesAndGoesOnAfterTheEnd) {
  QvFieldTickHooks h{};
  h.transitionActive = QvFieldTransitionRunning;
  h.changeIrisStep = QvFieldChangeIrisTick;
  h.changeIrisStart = QvFieldChangeIrisStartHook;
  h.transitionStep = QvFieldTransitionStepHook;
  QvFieldTickHooksSet(&h);
  Prepare();
  int ticks = 0;
  QvFieldTick(s.get());
  ticks++;
  EXPECT_EQ(QvFieldIrisStateGet(), 1);
  EXPECT_EQ(s->frameHeld, 1);
  while (QvFieldIrisStateGet() != 0 && ticks < 400) {
    QvFieldTick(s.get());
    ticks++;
    if (QvFieldIrisStateGet() != 0) {
      EXPECT_EQ(s->frameHeld, 1) << ticks;
    }
  }
  // One tick starts the iris and 106 step it. The tick of the last step no longer holds the frame.
  EXPECT_EQ(ticks, 107);
  EXPECT_EQ(s->frameHeld, 0);
  EXPECT_EQ(Ram(0x7E0139), 13);
  // A further tick in mode 13 must not start the iris again.
  QvFieldTick(s.get());
  EXPECT_EQ(Ram(0x7E0139), 13);
  EXPECT_EQ(QvFieldIrisStateGet(), 0);
  QvFieldTickHooksSet(nullptr);
}

// The count is lowered first and then tested, in 8 bits: 1 finishes at once, while 0 wraps to $FF
// and would take 256 calls to finish. A null image gives 0, the same answer as a finished count.
TEST_F(ChangeIris, CountdownFromZeroWrapsAndCountsOn) {
  Set(0x7E1DFF, 1);
  EXPECT_EQ(QvFieldChangeIrisCountdown(w), 0);
  EXPECT_EQ(Ram(0x7E1DFF), 0);
  EXPECT_NE(QvFieldChangeIrisCountdown(w), 0);
  EXPECT_EQ(Ram(0x7E1DFF), 0xFF);
  EXPECT_EQ(QvFieldChangeIrisCountdown(nullptr), 0);
}

// The iris state is not part of a field state, so one left at 4 would carry over into a newly
// created state if the transitionClear hook did not reset it during creation.
TEST_F(ChangeIris, ANewFieldStateClearsTheIris) {
  QvFieldEngineHooks h{};
  h.transitionClear = QvFieldTransitionClear;
  QvFieldEngineHooksSet(&h);
  QvFieldIrisStateSet(4);
  State other = QvTestStateHalting();
  ASSERT_TRUE(other);
  EXPECT_EQ(QvFieldIrisStateGet(), 0);
}

}  // namespace
