/*
 * Runs the script VM's colour ops, $2E, $88, $F1 and $FE, in small synthetic scripts and compares
 * the work RAM and field state they leave. Make builds the script, notes the op's offset in at and
 * creates a fresh state, so it must come before a test touches s. The test then sets RAM, steps
 * the VM and checks the instruction pointer, effect slots and scratch bytes. A step gives 0 where
 * the object may carry on and 1 where its frame ends. Init-phase ops have already run when Make
 * returns, so their tests check without stepping.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/vm_ops.h"
#include "field/wram.h"
#include "support/synthetic_rom.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

// Lets the unique_ptr release a state through QvFieldStateFree, also when Make replaces s inside a
// loop.
struct StateFree {
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using State = std::unique_ptr<QvFieldState, StateFree>;

// Effect slots are records of 12 bytes with the mode in byte 0, so slot k starts at kSlots + 12 *
// k. A mode of 0 marks the slot free.
constexpr uint32_t kSlots = 0x7E0520;

class ColourOps : public testing::Test {
 protected:
  QvTestNotes notes;
  QvTestRom rom = QvTestRomMake();
  State s;
  int32_t at = 0;  // code offset of the op under test

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
  }
  // Runs before the members are destroyed, so the ROM is unset while rom still holds its bytes.
  void TearDown() override { QvFieldRomSet(nullptr, 0); }

  // Object `runner` of `objects` runs `ops` as its main loop (or, with
  // init, in its init phase), then halts. For the main loop the effect slots
  // start free.
  void Make(std::initializer_list<uint8_t> ops, int objects = 1, int runner = 0, bool init = false) {
    // Each object's code is its init ops, $00, its main ops and $B2. Only the runner gets the ops
    // under test, on one side of the $00 or the other.
    QvTestScript sc(objects);
    for (int o = 0; o < objects; o++) {
      sc.Func(o, 0);
      if (o == runner && init) at = sc.Ops(ops);
      sc.Ops({0x00});
      if (o == runner && !init) at = sc.Ops(ops);
      sc.Ops({0xB2});
    }
    const std::vector<uint8_t> b = sc.Bytes();
    s = State(QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr));
    ASSERT_TRUE(s);
    // Creating the state has already run the init phase, so clearing the slots after an init op
    // would wipe the very result the test looks for.
    if (!init)
      for (uint32_t i = 0; i < 12 * 12; i++) Set(kSlots + i, 0);
    QvFieldRomSet(rom.data(), int32_t(rom.size()));
  }
  // The op's place as the pointer scratch records it: at counts from the start of the code, the
  // pointer also counts the table in front. Tests cut it to 16 bits because $01C7 holds a word.
  uint32_t Ptr() const { return uint32_t(at) + s->tableSize; }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(s->wram, a); }
  uint16_t Ram16(uint32_t a) const { return QvWramRead16(s->wram, a); }
  void Set(uint32_t a, uint8_t v) { QvWramWrite8(s->wram, a, v); }
  void Set16(uint32_t a, uint16_t v) { QvWramWrite16(s->wram, a, v); }
  // k is a byte offset, not a slot number: Slot(24) reads the third record.
  std::vector<uint8_t> Slot(uint32_t k) const {
    std::vector<uint8_t> v;
    for (uint32_t i = 0; i < 12; i++) v.push_back(Ram(kSlots + k + i));
    return v;
  }
  void AllSlotsBusy() {
    for (uint32_t k = 0; k < 8; k++) Set(kSlots + 12 * k, 0x10);
  }
};

// ---- $2E ----

TEST_F(ColourOps, BlockOpStartsALevelEffectInTheFirstFreeSlot) {
  Make({0x2E, 0x45, 0x10, 0x05, 0x3C, 0x02});
  Set(kSlots, 0x20);  // slot 0 busy
  for (uint32_t i = 1; i < 12; i++) Set(kSlots + 12 + i, 0x77);  // free: only its mode byte is 0
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 6);
  // b1 $45 splits into mode $40 and the $05 at +6. b4 $3C has each nibble doubled into $33 and $CC
  // at +7 and +8. The last three bytes are not written and keep their $77.
  EXPECT_EQ(Slot(12), (std::vector<uint8_t>{0x40, 0x10, 0x05, 0x08, 0x00, 0x02, 0x05, 0x33, 0xCC, 0x77, 0x77, 0x77}));
  EXPECT_EQ(Ram(0x7E01DD), 0x3C);
  EXPECT_EQ(Ram(0x7E01D9), 0xC0);  // b4 << 4, last
  EXPECT_EQ(Ram16(0x7E01C7), uint16_t(Ptr()));
}

TEST_F(ColourOps, WithoutAFreeSlotTheOpIsConsumedAndEndsTheFrame) {
  Make({0x2E, 0x45, 0x10, 0x05, 0x3C, 0x02});
  AllSlotsBusy();
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at + 6);
  EXPECT_EQ(Slot(96), std::vector<uint8_t>(12, 0));  // record 8 is not the scripts'
  EXPECT_EQ(Ram(kSlots), 0x10);
  // $01D9 still holds b1, so the shifted b4 of a started effect was not stored.
  EXPECT_EQ(Ram(0x7E01D9), 0x45);
  EXPECT_EQ(Ram16(0x7E01C7), uint16_t(Ptr()));
}

TEST_F(ColourOps, BlockOpCopiesTheColourBlockIntoBothBuffers) {
  Make({0x2E, 0x80, 0x03, 0x06, 0x00, 0x11, 0x22, 0x33, 0x44});
  Set(0x7E220A, 0xEE);
  Set(0x7E2005, 0xEE);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 9);
  // The count word, 6, includes its own two bytes, so 4 data bytes are copied. Colour 3 doubles to
  // byte offset 6, which gives $2206 and $2006, and the op is 6 + 3 = 9 bytes long.
  for (uint32_t base : {0x7E2206u, 0x7E2006u}) {
    EXPECT_EQ(Ram(base + 0), 0x11);
    EXPECT_EQ(Ram(base + 1), 0x22);
    EXPECT_EQ(Ram(base + 2), 0x33);
    EXPECT_EQ(Ram(base + 3), 0x44);
  }
  EXPECT_EQ(Ram(0x7E220A), 0xEE);
  EXPECT_EQ(Ram(0x7E2005), 0xEE);
  EXPECT_EQ(Ram16(0x7E01DD), 6);
  EXPECT_EQ(Ram16(0x7E01C1), 3);
  // The data starts at b5, and the pointer left here is one past that. Its high byte is taken
  // after $2000 is added.
  EXPECT_EQ(Ram(0x7E01DB), uint8_t(Ptr() + 6));
  EXPECT_EQ(Ram(0x7E01DC), uint8_t((Ptr() + 6 + 0x2000) >> 8));
  EXPECT_EQ(Ram(0x7E01D9), 0x80);
}

TEST_F(ColourOps, ABlockCountOfTwoOrLessCopiesNothing) {
  for (uint8_t n : {0, 1, 2}) {
    Make({0x2E, 0x80, 0x00, n, 0x00, 0x11, 0x22});
    Set(0x7E2200, 0xEE);
    Set(0x7E2000, 0xEE);
    Set(0x7E3000, 0xEE);
    EXPECT_EQ(QvVmStep(s.get(), 0), 0) << int(n);
    EXPECT_EQ(s->vm[0].ip, at + n + 3) << int(n);
    // The count less 3 wraps to $FFFD, $FFFE and $FFFF here. The length is still n + 3, so with n
    // = 0 the next op is read from the count's own low byte.
    EXPECT_EQ(Ram16(0x7E01C1), uint16_t(n - 3)) << int(n);
    EXPECT_EQ(Ram(0x7E2200), 0xEE) << int(n);
    EXPECT_EQ(Ram(0x7E2000), 0xEE) << int(n);
    EXPECT_EQ(Ram(0x7E3000), 0xEE) << int(n);
  }
  Make({0x2E, 0x80, 0x00, 0x03, 0x00, 0x11, 0x22});  // three: one byte
  Set(0x7E2201, 0xEE);
  QvVmStep(s.get(), 0);
  EXPECT_EQ(Ram(0x7E2200), 0x11);
  EXPECT_EQ(Ram(0x7E2201), 0xEE);
}

TEST_F(ColourOps, OtherSubOpsOfTheBlockOpStepTwoBytes) {
  // None of these has the high nibble of a level effect ($4x, $5x) or a block ($8x), so only the
  // op byte and b1 are consumed.
  for (uint8_t b1 : {0x00, 0x10, 0x3F, 0x90}) {
    Make({0x2E, b1, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(QvVmStep(s.get(), 0), 0) << int(b1);
    EXPECT_EQ(s->vm[0].ip, at + 2) << int(b1);
    EXPECT_EQ(Slot(0), std::vector<uint8_t>(12, 0)) << int(b1);
  }
}

TEST_F(ColourOps, TheInitPhaseRunsTheBlockOpToo) {
  Make({0x2E, 0x51, 0x20, 0x03, 0x0F, 0x81}, 1, 0, true);
  // Same layout as in the run phase: $51 gives mode $50 and $01, and $0F spreads to $00 and $FF.
  EXPECT_EQ(Slot(0), (std::vector<uint8_t>{0x50, 0x20, 0x03, 0x08, 0x00, 0x81, 0x01, 0x00, 0xFF, 0, 0, 0}));
}

// ---- $88 ----

TEST_F(ColourOps, ARotationIsCountedFromTheObjectsPaletteAndKeptForTheTick) {
  Make({0x88, 0x20, 0x35, 0x07}, 2, 1);
  // The byte sits at $0F81 plus twice the object's number and holds the palette number doubled.
  // Palette 2 starts at colour 128 + 2 * 16 = 160.
  Set(0x7E0F83, 4);  // object 1 uses sprite palette 2: colours from 160 ($A0)
  Set(kSlots, 0x40);
  Set(kSlots + 12, 0x40);
  for (uint32_t i = 1; i < 12; i++) Set(kSlots + 24 + i, 0x77);
  EXPECT_EQ(QvVmStep(s.get(), 1), 0);
  EXPECT_EQ(s->vm[1].ip, at + 4);
  // The rotation leaves the level bytes +3 and +6 to +8 alone.
  EXPECT_EQ(Slot(24), (std::vector<uint8_t>{0x20, 0xA3, 0x05, 0x77, 0, 0x07, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}));
  // The object's effect word, at $0B80 plus twice its number, keeps the slot's byte offset; the
  // end op finds the slot through it.
  EXPECT_EQ(Ram16(0x7F0B82), 24);
  EXPECT_EQ(Ram(0x7E01DB), 0xA0);
  EXPECT_EQ(Ram(0x7E01D9), 0x35);
  EXPECT_EQ(Ram16(0x7E01C7), uint16_t(Ptr()));
  // The state keeps the colour relative to the object's palette: $35 gives first 3 and 5 here,
  // while the slot holds $A0 + 3 = $A3.
  const QvFieldPalCycle& c = s->palCycle[1];
  EXPECT_EQ(c.active, 1);
  EXPECT_EQ(c.first, 3);
  EXPECT_EQ(c.framesMinusOne, 5);
  EXPECT_EQ(c.period, 7);
  EXPECT_EQ(c.counter, 0);
  EXPECT_EQ(c.frame, 0);
  EXPECT_EQ(s->palCycle[0].active, 0);
}

TEST_F(ColourOps, ARotationWithoutAFreeSlotIsConsumedAndKeepsNothing) {
  Make({0x88, 0x30, 0x35, 0x07});
  AllSlotsBusy();
  Set16(0x7F0B80, 0xFFFF);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at + 4);
  EXPECT_EQ(Ram16(0x7F0B80), 0xFFFF);
  EXPECT_EQ(s->palCycle[0].active, 0);
}

TEST_F(ColourOps, TheInitPhaseTurnsPaletteCyclingOnForARotation) {
  Make({0x88, 0x30, 0x12, 0x04}, 1, 0, true);
  EXPECT_EQ(s->objects[0].palCycleOn, 1);
  EXPECT_EQ(Ram(kSlots), 0x30);
}

TEST_F(ColourOps, TheEndOfTheEffectFreesItsSlotAndReloadsThePalette) {
  // The palette is read from $240000 plus the object's word at $1400 + 2 * object, here $0400.
  for (int i = 0; i < 24; i++) QvTestRomPut8(rom, 0x240000 + 0x0400 + i, uint8_t(0x60 + i));
  Make({0x88, 0x00}, 2, 1);
  s->palCycle[1] = QvFieldPalCycle{1, 2, 3, 4, 1, 2};
  s->palColours[1].count = 2;
  Set(0x7E0F83, 6);  // sprite palette 3
  Set16(0x7E1402, 0x0400);
  Set16(0x7F0B82, 12);
  // Filling slot 1, at byte offset 12, shows which of its bytes the end op clears.
  for (uint32_t i = 0; i < 12; i++) Set(kSlots + 12 + i, 0x44);
  EXPECT_EQ(QvVmStep(s.get(), 1), 0);
  EXPECT_EQ(s->vm[1].ip, at + 2);
  EXPECT_EQ(Ram(kSlots + 12), 0);
  EXPECT_EQ(Ram(kSlots + 13), 0x44);  // only the mode byte
  EXPECT_EQ(Ram16(0x7F0B82), 0xFFFF);
  // Twelve colours of two bytes are reloaded into both buffers. Palette 3 starts 3 * 32 = 96 bytes
  // into the sprite colours, and the extra 2 skip its colour 0.
  for (uint32_t i = 0; i < 24; i++) {
    EXPECT_EQ(Ram(0x7E2102 + 96 + i), 0x60 + i) << i;
    EXPECT_EQ(Ram(0x7E2302 + 96 + i), 0x60 + i) << i;
  }
  EXPECT_EQ(s->palCycle[1].active, 0);
  EXPECT_EQ(s->palColours[1].count, 0);
}

TEST_F(ColourOps, TheEndWithoutAnEffectOnlyReloadsThePaletteAndTurnsCyclingOff) {
  for (int i = 0; i < 24; i++) QvTestRomPut8(rom, 0x240000 + 0x0200 + i, uint8_t(0x60 + i));
  Make({0x88, 0x00});
  Set16(0x7F0B80, 0x8000);  // bit 7 of the high byte: no effect runs
  Set16(0x7E1400, 0x0200);
  Set(0x7E0F81, 0);
  Set(kSlots, 0x44);
  s->objects[0].palCycleOn = 1;
  int32_t next = -1;
  // The init handler is called directly on an op that has not been stepped, so the cycling flag
  // and effect word can be set beforehand.
  ASSERT_EQ(QvVmOpColourFxInit(s.get(), 0, at, 2, &next), 1);
  EXPECT_EQ(next, at + 2);
  EXPECT_EQ(s->objects[0].palCycleOn, 0);
  // A word with its top bit set is not taken as a slot offset, so slot 0 keeps its mode.
  EXPECT_EQ(Ram(kSlots), 0x44);
  EXPECT_EQ(Ram16(0x7F0B80), 0x8000);
  EXPECT_EQ(Ram(0x7E2102), 0x60);
  EXPECT_EQ(Ram(0x7E2302 + 23), 0x60 + 23);
}

TEST_F(ColourOps, ALevelEffectTakesItsColoursFromTheObjectsPalette) {
  Make({0x88, 0x52, 0x24, 0xF0, 0x03});
  Set(0x7E0F81, 2);  // palette 1: colours from 144 ($90)
  Set16(0x7F0B80, 0xFFFF);
  for (uint32_t i = 1; i < 12; i++) Set(kSlots + i, 0x77);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 5);
  // b2 $24 gives colour $90 + 2 = $92 and count 4; b3 $F0 spreads to $FF and $00.
  EXPECT_EQ(Slot(0), (std::vector<uint8_t>{0x50, 0x92, 0x04, 0x08, 0x00, 0x03, 0x02, 0xFF, 0x00, 0x77, 0x77, 0x77}));
  EXPECT_EQ(Ram16(0x7F0B80), 0xFFFF);  // the object's effect word is not set
  EXPECT_EQ(Ram(0x7E01DD), 0xF0);
  EXPECT_EQ(Ram(0x7E01D9), 0x00);
}

TEST_F(ColourOps, AColourBlockLandsInThePaletteAndIsKept) {
  Make({0x88, 0x83, 0x06, 0x00, 0x1F, 0x00, 0xE0, 0x03});
  Set(0x7E0F81, 2);  // palette 1: colour $93 is $2326
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 8);
  // The low nibble of $83 picks colour 3 of the palette: $93 doubled is $126, added to $2200 and
  // $2000. A count of 6 means 4 data bytes, and the op is 6 + 2 = 8 bytes long.
  EXPECT_EQ(Ram16(0x7E2326), 0x001F);
  EXPECT_EQ(Ram16(0x7E2328), 0x03E0);
  EXPECT_EQ(Ram16(0x7E2126), 0x001F);
  EXPECT_EQ(Ram16(0x7E01DD), 0x0126);
  EXPECT_EQ(Ram16(0x7E01C1), 3);
  EXPECT_EQ(Ram(0x7E01DB), uint8_t(Ptr() + 5));
  const QvFieldPalColours& p = s->palColours[0];
  EXPECT_EQ(p.first, 3);
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(p.colours[0], 0x001F);
  EXPECT_EQ(p.colours[1], 0x03E0);
}

TEST_F(ColourOps, TheKeptColoursStopAtTheEndOfTheObjectsPalette) {
  Make({0x88, 0x8F, 0x0A, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00});
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  // A count of 10 means 8 data bytes, four colours. All are stepped over, but from colour 15 only
  // one still fits the palette of 16, so one is kept.
  EXPECT_EQ(s->vm[0].ip, at + 12);
  EXPECT_EQ(s->palColours[0].first, 15);
  EXPECT_EQ(s->palColours[0].count, 1);
  EXPECT_EQ(s->palColours[0].colours[0], 1);
  EXPECT_EQ(s->palColours[0].colours[1], 0);
}

// ---- $F1 ----

struct MathCase {
  // Each r field is named after the address it is read from; r123 stands for $0124 as well. A cont
  // of 0 marks a case that ends the frame.
  uint8_t b1, b2;
  uint8_t r121, r122, r123, rBE0, r118, r1D9;  // after; $0121 starts $15, $0123 $77, $0118 $01, $0BDF $42,
                                              // $01D9 $5A
  int len, cont;
};

class ColourMath : public ColourOps, public testing::WithParamInterface<MathCase> {};

TEST_P(ColourMath, SetsTheColourMathsBytes) {
  const MathCase& k = GetParam();
  Make({0xF1, k.b1, k.b2});
  Set(0x7E0121, 0x15);
  Set(0x7E0123, 0x77);
  Set(0x7E0124, 0x77);
  Set(0x7E0118, 0x01);
  Set(0x7E0BDF, 0x42);
  Set(0x7E01D9, 0x5A);
  EXPECT_EQ(QvVmStep(s.get(), 0), k.cont ? 0 : 1);
  EXPECT_EQ(s->vm[0].ip, at + k.len);
  // A fade keeps the old low five bits of $0121 under b1's top three and puts the goal in $0122:
  // $43 over $15 gives $55 and $43. With no frames to wait, both get b1 at once.
  EXPECT_EQ(Ram(0x7E0121), k.r121);
  EXPECT_EQ(Ram(0x7E0122), k.r122);
  EXPECT_EQ(Ram(0x7E0123), k.r123);
  EXPECT_EQ(Ram(0x7E0124), k.r123);
  // 23, or 151 when bit 7 of b2 is set. The off case copies $0BDF, hence $42.
  EXPECT_EQ(Ram(0x7E0BE0), k.rBE0);
  EXPECT_EQ(Ram(0x7E0118), k.r118);
  EXPECT_EQ(Ram(0x7E01D9), k.r1D9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourMath,
    testing::Values(MathCase{0x00, 0x99, 0xE0, 0xE0, 0x77, 0x42, 0x01, 0x5A, 2, 1},  // off: b2 is the next op
                    MathCase{0xA3, 0x00, 0xA3, 0xA3, 0x77, 23, 0x01, 0xA0, 3, 1},    // at once
                    MathCase{0xA3, 0x80, 0xA3, 0xA3, 0x77, 151, 0x01, 0xA0, 3, 1},   //
                    MathCase{0xA3, 0x05, 0xB5, 0xA3, 0x05, 23, 0x19, 0xA0, 3, 0},    // over 5 frames
                    MathCase{0x43, 0x85, 0x55, 0x43, 0x05, 151, 0x19, 0x40, 3, 0},   //
                    MathCase{0xE1, 0xFF, 0xF5, 0xE1, 0x7F, 151, 0x19, 0xE0, 3, 0}));

// ---- $FE ----

TEST_F(ColourOps, InterpolationStepsEachChannelTowardItsTarget) {
  // After the frame count, 4, come eight pairs of start and target, one per channel.
  Make({0xFE, 0x04, 0x00, 0x1F, 0x1F, 0x00, 0x0A, 0x0A, 0x00, 0xFF, 0xFF, 0x00, 0x10, 0x11, 0x11, 0x10, 0x05,
        0x09});
  Set16(0x7E01F6, 0xFFFF);
  Set(0x7E01F0, 0x55);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at + 18);
  // Steps are signed 8.8 fixed point: ($1F - $00) * 256 / 4 = $07C0, and the same way down is its
  // negative, $F840.
  const uint16_t steps[8] = {0x07C0, 0xF840, 0x0000, 0x3FC0, 0xC040, 0x0040, 0xFFC0, 0x0100};
  const uint8_t now[8] = {0x00, 0x1F, 0x0A, 0x00, 0xFF, 0x10, 0x11, 0x05};
  for (uint32_t i = 0; i < 8; i++) {
    EXPECT_EQ(Ram16(0x7F1CF9 + 2 * i), steps[i]) << i;
    // The running value is 8.8 too, with a zero fraction below the start value.
    EXPECT_EQ(Ram(0x7F1CE9 + 2 * i), 0) << i;
    EXPECT_EQ(Ram(0x7F1CEA + 2 * i), now[i]) << i;
  }
  EXPECT_EQ(Ram(0x7F1CE8), 4);
  EXPECT_EQ(Ram(0x7E01F4), 4);
  EXPECT_EQ(Ram16(0x7E01F6), 0);
  EXPECT_EQ(Ram(0x7E01F0), 0);
  EXPECT_EQ(Ram(0x7E01EE), 0);
  EXPECT_EQ(Ram(0x7E0139), 6);
  EXPECT_EQ(Ram16(0x7E01C7), uint16_t(Ptr() + 17));
}

TEST_F(ColourOps, InterpolationOverZeroFramesGivesTheAllOnesQuotient) {
  Make({0xFE, 0x00, 0x00, 0x1F, 0x1F, 0x00, 0x0A, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  QvVmStep(s.get(), 0);
  EXPECT_EQ(Ram16(0x7F1CF9), 0xFFFF);  // rising
  EXPECT_EQ(Ram16(0x7F1CFB), 0x0001);  // falling: the quotient negated
  EXPECT_EQ(Ram16(0x7F1CFD), 0x0000);  // level
}

TEST_F(ColourOps, TheHandlersLeaveOtherOpsAlone) {
  Make({0x2D, 0x00});
  // The handlers are called without the VM's dispatch, so a return of 0 shows that each one
  // declines $2D itself.
  const QvVmPortCall c = QvVmPortCallMake(s.get(), 0, at);
  QvVmPortResult r{};
  EXPECT_EQ(QvVmPortColourBlockOp(&c, &r), 0);
  EXPECT_EQ(QvVmPortColourFxOp(&c, &r), 0);
  EXPECT_EQ(QvVmPortColourMathOps(&c, &r), 0);
}

TEST_F(ColourOps, AColourBlockCutShortByTheEndOfTheCodeEndsTheObject) {
  Make({0xB2});
  const int32_t end = s->codeLen;
  const uint8_t tail[5] = {0x88, 0x80, 0x10, 0x00, 0x11};  // sixteen bytes long, five left
  // The tail is written over the end of the finished code, because Make puts $B2 after its ops and
  // the block would not be the last thing there.
  for (int i = 0; i < 5; i++) s->code[end - 5 + i] = tail[i];
  s->vm[0].ip = end - 5;
  Set(0x7E2380, 0xEE);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  // An ip of -1 marks the object as ended. The checks below show that not even the one data byte
  // present was copied.
  EXPECT_EQ(s->vm[0].ip, -1);
  EXPECT_EQ(Ram(0x7E2380), 0xEE);
  EXPECT_EQ(s->palColours[0].count, 0);
}

}  // namespace
