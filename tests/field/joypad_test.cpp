/*
 * Checks how a pad word becomes the button bytes at $F0 to $FF, and how the play clock at $0400
 * ticks. One QvFieldPadUpdate call per frame keeps last frame's held pair, splits the pad word
 * into a new held pair, works out the new presses and the repeats, and writes remapped copies six
 * bytes higher. The result depends on the frames before it, so the order of the calls inside a
 * test matters. The clock tests reuse the same image and fixture.
 */
#include "field/joypad.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

#include "field/wram.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using Wram = std::unique_ptr<QvWram, WramFree>;

// Masks of remapped bits 7 .. 0 at their configured addresses.
constexpr std::array<uint16_t, 8> kMaskAt = {0x2993, 0x2995, 0x299A, 0x2999, 0x2994, 0x2997, 0x2996, 0x2998};

class Joypad : public testing::Test {
 protected:
  void SetUp() override {
    w.reset(QvWramCreate());
    memset(w->bytes, 0, sizeof w->bytes);
    // Every button onto itself.
    for (int k = 0; k < 8; k++) Mask(7 - k, uint8_t(0x80 >> k));
  }
  // The table runs from bit 7 down, so bit b sits at index 7 - b: bit 7 at $2993, bit 0 at $2998.
  void Mask(int bit, uint8_t mask) { QvWramWrite8(w.get(), 0x7E0000 + kMaskAt[7 - bit], mask); }
  uint8_t B(uint32_t a) const { return QvWramRead8(w.get(), 0x7E0000 + a); }
  std::array<uint8_t, 16> Block() const {
    std::array<uint8_t, 16> b{};
    for (uint32_t k = 0; k < 16; k++) b[k] = B(0xF0 + k);
    return b;
  }
  Wram w;
};

struct ButtonCase {
  const char* name;
  uint16_t pad;
  // The low byte takes A, X, L and R from pad bits 7 to 4 and B, Y, Select and Start from bits 15
  // to 12 moved down; the high byte takes the directions. B, 0x8000, becomes 0x08.
  uint8_t low, high;
};

class JoypadLayout : public testing::TestWithParam<ButtonCase> {};

TEST_P(JoypadLayout, PutsEachButtonInItsHeldBit) {
  const ButtonCase& c = GetParam();
  Wram w(QvWramCreate());
  memset(w->bytes, 0, sizeof w->bytes);
  EXPECT_EQ(QvFieldPadUpdate(w.get(), c.pad), 0);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E00F2), c.low) << c.name;
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E00F3), c.high) << c.name;
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E00F0), c.low) << c.name;  // all new
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E00F1), c.high) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, JoypadLayout,
    testing::Values(ButtonCase{"B", 0x8000, 0x08, 0x00}, ButtonCase{"Y", 0x4000, 0x04, 0x00},
                    ButtonCase{"Select", 0x2000, 0x02, 0x00}, ButtonCase{"Start", 0x1000, 0x01, 0x00},
                    ButtonCase{"Up", 0x0800, 0x00, 0x08}, ButtonCase{"Down", 0x0400, 0x00, 0x04},
                    ButtonCase{"Left", 0x0200, 0x00, 0x02}, ButtonCase{"Right", 0x0100, 0x00, 0x01},
                    ButtonCase{"A", 0x0080, 0x80, 0x00}, ButtonCase{"X", 0x0040, 0x40, 0x00},
                    ButtonCase{"L", 0x0020, 0x20, 0x00}, ButtonCase{"R", 0x0010, 0x10, 0x00},
                    ButtonCase{"no button bits", 0x000F, 0x00, 0x00}));

TEST_F(Joypad, NewPressesAreTheHeldButtonsThatWereUpLastFrame) {
  QvFieldPadUpdate(w.get(), 0x0180);  // Right + A
  EXPECT_EQ(B(0xF0), 0x80);
  EXPECT_EQ(B(0xF1), 0x01);
  EXPECT_EQ(B(0xFE), 0x00);
  EXPECT_EQ(B(0xFF), 0x00);
  QvFieldPadUpdate(w.get(), 0x8180);  // B as well
  EXPECT_EQ(B(0xF2), 0x88);
  EXPECT_EQ(B(0xF3), 0x01);
  EXPECT_EQ(B(0xF0), 0x08);
  EXPECT_EQ(B(0xF1), 0x00);
  EXPECT_EQ(B(0xFE), 0x80);
  EXPECT_EQ(B(0xFF), 0x01);
  QvFieldPadUpdate(w.get(), 0x0800);  // all released but Up, newly pressed
  EXPECT_EQ(B(0xF0), 0x00);
  EXPECT_EQ(B(0xF1), 0x08);
  EXPECT_EQ(B(0xF2), 0x00);
  EXPECT_EQ(B(0xF3), 0x08);
  // The remapped copies follow, high bytes as they are.
  EXPECT_EQ(B(0xF6), 0x00);
  // The new, held and repeat pairs at $F0, $F2 and $F4 are copied to $F6, $F8 and $FA. Remapping
  // changes just the low byte of a pair.
  EXPECT_EQ(B(0xF7), 0x08);
  EXPECT_EQ(B(0xF9), 0x08);
  EXPECT_EQ(B(0xFB), 0x08);
}

TEST_F(Joypad, HeldButtonsRepeatEveryPeriodAfterThePress) {
  // $FC is the period and $FD counts down to the next repeat. Frames 2 and 3 take it from 3 to 2
  // and 1; frame 4 reaches 0, gives the held buttons and reloads 3. Frame 6 adds B without
  // restarting the count, and frame 9, with all buttons up, loads 3 again.
  QvWramWrite8(w.get(), 0x7E00FC, 3);
  // Frame 1 presses A; the repeat byte then carries A on frames 4, 7 and 10.
  const struct {
    uint16_t pad;
    uint8_t repeat, countdown;
  } frames[] = {{0x0080, 0x80, 3}, {0x0080, 0x00, 2}, {0x0080, 0x00, 1}, {0x0080, 0x80, 3}, {0x0080, 0x00, 2},
                {0x8080, 0x08, 1},  // B newly pressed: only the new press this frame
                {0x8080, 0x88, 3},  // the repeat brings every held button
                {0x8080, 0x00, 2}, {0x0000, 0x00, 3}, {0x0080, 0x80, 3}};
  for (size_t f = 0; f < std::size(frames); f++) {
    QvFieldPadUpdate(w.get(), frames[f].pad);
    EXPECT_EQ(B(0xF4), frames[f].repeat) << "frame " << f + 1;
    EXPECT_EQ(B(0xFD), frames[f].countdown) << "frame " << f + 1;
    EXPECT_EQ(B(0xFA), frames[f].repeat) << "frame " << f + 1;
  }
}

TEST_F(Joypad, ACountdownOfZeroWrapsAsAByte) {
  QvWramWrite8(w.get(), 0x7E00FC, 0);
  QvFieldPadUpdate(w.get(), 0x0100);
  EXPECT_EQ(B(0xFD), 0);
  // With period 0 the press loads 0, and the next held frame counts on to 0xFF, which is not zero,
  // so no repeat comes.
  QvFieldPadUpdate(w.get(), 0x0100);
  EXPECT_EQ(B(0xFD), 0xFF);
  EXPECT_EQ(B(0xF5), 0x00);
}

TEST_F(Joypad, RemapSetsABitWhenAllButtonsOfItsMaskAreDown) {
  Mask(7, 0x88);  // bit 7: A and B together
  Mask(1, 0x08);  // bit 1: B (the walk's run bit)
  Mask(0, 0x00);  // bit 0: always set
  QvFieldPadUpdate(w.get(), 0x0080);  // A
  EXPECT_EQ(B(0xF8), 0x01);
  QvFieldPadUpdate(w.get(), 0x8080);  // A + B
  // Held 0x88 meets the masks of bits 7, 3 and 1. The new-press byte below is 0x08 alone, so the
  // two-button mask of bit 7 is not met there: a combination shows as new only if both buttons go
  // down in the same frame.
  EXPECT_EQ(B(0xF8), 0x80 | 0x08 | 0x02 | 0x01);
  EXPECT_EQ(B(0xF6), 0x08 | 0x02 | 0x01);  // B is the new press
  EXPECT_EQ(QvFieldPadRemap(w.get(), 0x8480), 0x0400 | 0x80 | 0x08 | 0x02 | 0x01);
  EXPECT_EQ(QvFieldPadRemap(w.get(), 0x000F), 0x0001);
}

TEST_F(Joypad, RemapByteWritesOnlyInsideTheBlock) {
  QvWramWrite8(w.get(), 0x7E00F4, 0x40);
  QvWramWrite8(w.get(), 0x7E00F5, 0x02);
  EXPECT_EQ(QvFieldPadRemapByte(w.get(), 4), 0x40);
  EXPECT_EQ(B(0xFA), 0x40);
  EXPECT_EQ(B(0xFB), 0x02);
  for (uint32_t a = 0xFC; a < 0x110; a++) QvWramWrite8(w.get(), 0x7E0000 + a, 0x55);
  const auto before = Block();
  // Offsets past 4 are refused: a pair taken from 5 would end its copy at $FC, the repeat period.
  for (int off : {-1, 5, 6, 10, 1000}) {
    EXPECT_EQ(QvFieldPadRemapByte(w.get(), off), 0) << off;
    EXPECT_EQ(Block(), before) << off;
    EXPECT_EQ(B(0x100), 0x55) << off;
  }
  EXPECT_EQ(QvFieldPadRemapByte(nullptr, 0), 0);
}

TEST_F(Joypad, TheResetCombinationLeavesTheBlockButTheHeldPairs) {
  for (uint32_t k = 0; k < 16; k++) QvWramWrite8(w.get(), 0x7E00F0 + k, 0xA0 + k);
  EXPECT_EQ(QvFieldPadUpdate(w.get(), 0x3030), 1);
  // Only the held pair and its copy from last frame change; new presses, repeats and remapped
  // bytes keep their earlier values, so nothing acts on the combination as ordinary buttons.
  for (uint32_t k = 0; k < 16; k++) {
    uint8_t want = uint8_t(0xA0 + k);
    if (k == 2) want = 0x33;  // Select, Start, L, R
    if (k == 3) want = 0x00;
    if (k == 14) want = 0xA2;  // last frame's held pair
    if (k == 15) want = 0xA3;
    EXPECT_EQ(B(0xF0 + k), want) << "$" << std::hex << 0xF0 + k;
  }
  // Any other button with them is no reset.
  EXPECT_EQ(QvFieldPadUpdate(w.get(), 0x3031), 0);
  // The whole pad word must equal 0x3030: the bit added in 0x3031 belongs to no button and still
  // prevents the reset, as does Right in 0x3130.
  EXPECT_EQ(QvFieldPadUpdate(w.get(), 0x3130), 0);
  EXPECT_EQ(QvFieldPadUpdate(nullptr, 0x3030), 0);
}

// ---- Play time ----

class PlayTime : public Joypad {
 protected:
  // The bytes are frames, seconds, minutes as ones and tens, hours as ones and tens, a flag set
  // when the clock wraps, and the stop byte.
  void Clock(std::array<uint8_t, 8> v) {
    for (uint32_t k = 0; k < 8; k++) QvWramWrite8(w.get(), 0x7E0400 + k, v[k]);
  }
  std::array<uint8_t, 8> Clock() const {
    std::array<uint8_t, 8> v{};
    for (uint32_t k = 0; k < 8; k++) v[k] = B(0x400 + k);
    return v;
  }
};

TEST_F(PlayTime, CarriesFramesIntoSecondsMinutesAndHours) {
  using C = std::array<uint8_t, 8>;
  const struct {
    C before, after;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {{58, 0, 0, 0, 0, 0, 0, 0}, {59, 0, 0, 0, 0, 0, 0, 0}},
      {{59, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
      {{59, 59, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0}},
      {{59, 59, 9, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0}},
      {{59, 59, 9, 5, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0}},
      {{59, 59, 9, 5, 9, 0, 0, 0}, {0, 0, 0, 0, 0, 1, 0, 0}},
      {{59, 59, 9, 5, 9, 8, 0, 0}, {0, 0, 0, 0, 0, 9, 0, 0}},
      // 99:59:59 and 59 frames wraps to zero and says so.
      {{59, 59, 9, 5, 9, 9, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 0}},
      {{59, 59, 9, 5, 9, 9, 1, 0}, {0, 0, 0, 0, 0, 0, 1, 0}},
      // Counters past their limit carry; a byte at $FF wraps to 0 and stops.
      {{200, 3, 0, 0, 0, 0, 0, 0}, {0, 4, 0, 0, 0, 0, 0, 0}},
      {{0xFF, 3, 0, 0, 0, 0, 0, 0}, {0, 3, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Clock(c.before);
    QvPlayTimeTick(w.get());
    EXPECT_EQ(Clock(), c.after) << int(c.before[0]) << " " << int(c.before[1]) << " " << int(c.before[5]);
  }
}

TEST_F(PlayTime, AMinuteIsThirtySixHundredFrames) {
  for (int f = 0; f < 3599; f++) QvPlayTimeTick(w.get());
  EXPECT_EQ(Clock(), (std::array<uint8_t, 8>{59, 59, 0, 0, 0, 0, 0, 0}));
  QvPlayTimeTick(w.get());
  EXPECT_EQ(Clock(), (std::array<uint8_t, 8>{0, 0, 1, 0, 0, 0, 0, 0}));
}

TEST_F(PlayTime, StandsStillWhileStopped) {
  // Each digit stands at its limit, so a single tick would carry through all of them and could not
  // go unnoticed.
  Clock({59, 59, 9, 5, 9, 9, 0, 2});
  QvPlayTimeTick(w.get());
  EXPECT_EQ(Clock(), (std::array<uint8_t, 8>{59, 59, 9, 5, 9, 9, 0, 2}));
  QvPlayTimeTick(nullptr);
}

}  // namespace
