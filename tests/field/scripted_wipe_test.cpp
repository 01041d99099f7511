// The scripted wipe of op $FF $92-$95: the op's set-up, wait and completion,
// the per-frame step with a wipe routine that refuses, and the wipe window's
// edges on a line.
#include "field/scripted_wipe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "field/ahead_read.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/screen_transitions.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/synthetic_rom.h"
#include "support/object_hooks.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"
#include "support/transition_fixture.h"

namespace {

using State = QvTestState;
// Lets the unique_ptr release the image through QvWramFree, so a test that returns early on a
// failed ASSERT still gives it back.
struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using Wram = std::unique_ptr<QvWram, WramFree>;

// The image is zeroed by hand, so the tests rest on known contents whatever QvWramCreate leaves in
// it.
Wram Blank() {
  Wram w(QvWramCreate());
  memset(w->bytes, 0, sizeof w->bytes);
  return w;
}

class ScriptedWipe : public QvTestTransitionFixture {
 protected:
  // Copies the whole work RAM. Comparing a copy from before a call with one from after shows that
  // the call changed no byte, not merely none of the wipe's own.
  std::vector<uint8_t> Image() const { return std::vector<uint8_t>(w->bytes, w->bytes + kQvWramSize); }
  // The window shadows on, as a running wipe leaves them.
  void WindowsOn() const {
    Set(0x7F1522, 0x17);
    Set(0x7F1523, 0x17);
    for (uint32_t a = 0x7E0BD9; a <= 0x7E0BDB; a++) Set(a, 0x88);
    Set(0x7E0BDD, 0xFF);
    // $A5 has bit 7 set along with some lower bits, so a completion that clears only bit 7 shows
    // up as $25.
    Set(0x7E0128, 0xA5);
  }
};

// ---- The op ----

struct SetUpCase {
  // What the op must leave in $0350 (mode) and $013C (direction) for a given sub-operand.
  int sub;
  uint8_t mode, direction;
};

TEST_F(ScriptedWipe, OpSetsTheWipeUpAndWaits) {
  const SetUpCase cases[] = {{0x92, 1, 0}, {0x93, 2, 1}, {0x94, 1, 3}, {0x95, 2, 2}};
  for (const SetUpCase& c : cases) {
    SCOPED_TRACE(c.sub);
    Set(0x7E0139, 0);
    Set(0x7E0350, 0);
    // A stale count. Without a nonzero start the check for 0 below could not tell a reset from an
    // untouched byte.
    Set(0x7E0351, 0x44);
    // 0 means the script must wait and call the op again; 1 means it may go on.
    EXPECT_EQ(QvFieldWipeOp(s.get(), c.sub), 0);
    EXPECT_EQ(Ram(0x7E0350), c.mode);
    EXPECT_EQ(Ram(0x7E0351), 0);
    // $0352-$0354 hold a 24-bit pointer, low byte first: C8 17 7F is $7F:17C8, the start of the
    // wipe's tables.
    EXPECT_EQ(Ram(0x7E0352), 0xC8);
    EXPECT_EQ(Ram(0x7E0353), 0x17);
    EXPECT_EQ(Ram(0x7E0354), 0x7F);
    EXPECT_EQ(Ram(0x7E0139), 3);
    EXPECT_EQ(Ram(0x7E013C), c.direction);
  }
}

TEST_F(ScriptedWipe, OpWaitsOutAnEarlierWipeAndARunningOne) {
  // Mode 0 with a wipe still counting; mode 3 with the wipe running; another
  // mode entirely.
  const struct {
    uint8_t mode, wipe;
  } cases[] = {{0, 1}, {3, 2}, {5, 0}, {12, 1}};
  // Waiting must have no side effects. In the {5, 0} case no wipe is counting, yet the op still
  // waits because $0139 is neither 0 nor 3.
  for (const auto& c : cases) {
    for (int sub = 0x92; sub <= 0x95; sub++) {
      SCOPED_TRACE(testing::Message() << int(c.mode) << " " << sub);
      Set(0x7E0139, c.mode);
      Set(0x7E0350, c.wipe);
      const std::vector<uint8_t> before = Image();
      EXPECT_EQ(QvFieldWipeOp(s.get(), sub), 0);
      EXPECT_TRUE(Image() == before);
    }
  }
}

TEST_F(ScriptedWipe, CompletionOfNinetyFourAndNinetyFiveLeavesTheScreenDark) {
  for (int sub : {0x94, 0x95}) {
    SCOPED_TRACE(sub);
    WindowsOn();
    // $0139 still 3 with $0350 back at 0 is how a finished wipe looks to the op; this pair is what
    // makes it complete instead of wait.
    Set(0x7E0139, 3);
    Set(0x7E0350, 0);
    Set(0x7E0119, 15);
    // Brightness is held twice, in $0119 and in the state. Both start at full so that a completion
    // updating only one of them fails.
    s->brightness = 15;
    EXPECT_EQ(QvFieldWipeOp(s.get(), sub), 1);
    EXPECT_EQ(Ram(0x7E0119), 0);
    EXPECT_EQ(s->brightness, 0);
    EXPECT_EQ(Ram(0x7E0139), 0);
    // The windows stay as the wipe left them.
    EXPECT_EQ(Ram(0x7F1522), 0x17);
    EXPECT_EQ(Ram(0x7E0BD9), 0x88);
    EXPECT_EQ(Ram(0x7E0BDD), 0xFF);
    EXPECT_EQ(Ram(0x7E0128), 0xA5);
  }
}

TEST_F(ScriptedWipe, CompletionOfNinetyTwoAndNinetyThreeSwitchesTheWindowsOff) {
  for (int sub : {0x92, 0x93}) {
    SCOPED_TRACE(sub);
    WindowsOn();
    Set(0x7E0139, 3);
    Set(0x7E0350, 0);
    Set(0x7E0119, 15);
    s->brightness = 15;
    EXPECT_EQ(QvFieldWipeOp(s.get(), sub), 1);
    EXPECT_EQ(Ram(0x7E0139), 0);
    EXPECT_EQ(Ram(0x7F1522), 0);
    EXPECT_EQ(Ram(0x7F1523), 0);
    for (uint32_t a = 0x7E0BD9; a <= 0x7E0BDB; a++) EXPECT_EQ(Ram(a), 0) << std::hex << a;
    EXPECT_EQ(Ram(0x7E0BDD), 0);
    // $A5 with bit 7 cleared; the other bits survive.
    EXPECT_EQ(Ram(0x7E0128), 0x25);
    EXPECT_EQ(Ram(0x7E0119), 15);
    EXPECT_EQ(s->brightness, 15);
  }
}

TEST_F(ScriptedWipe, OtherSubOperandsAndMissingStatesAreNotWaitedFor) {
  // The neighbours of $92-$95 on both sides, and $192, whose low byte is $92: the operand is
  // compared whole, not cut down to a byte.
  for (int sub : {0x90, 0x91, 0x96, 0, 0xFF, -1, 0x192}) {
    Set(0x7E0139, 0);
    const std::vector<uint8_t> before = Image();
    EXPECT_EQ(QvFieldWipeOp(s.get(), sub), 1) << sub;
    EXPECT_TRUE(Image() == before);
  }
  // A missing state answers 1, so a script is never left waiting for a wipe that cannot run.
  EXPECT_EQ(QvFieldWipeOp(nullptr, 0x92), 1);
  EXPECT_EQ(QvFieldWipeOpHook(nullptr, nullptr, 0x92), 1);
}

TEST_F(ScriptedWipe, TraceLinesNameEachCallAndTheCompletion) {
  QvTestEnv env("QV_WIPETRACE", "1");
  QvFieldWipeTestReset();
  // The tick appears in the trace as t41, and frameHeld as frz=1.
  QvFieldEngineGet()->tick = 41;
  s->frameHeld = 1;
  Set(0x7E0139, 0);
  Set(0x7E0350, 0);
  Set(0x7E0351, 0);
  Set(0x7E0153, 0x81);
  EXPECT_EQ(QvFieldWipeOp(s.get(), 0x93), 0);
  // The first call left $0350 at 2 and $0139 at 3. Zeroing the mode stands in for the 32 steps, so
  // the second call completes.
  Set(0x7E0350, 0);
  // The completion line reports $0128 after bit 7 is cleared, hence $40, while $0119 keeps its 7.
  Set(0x7E0128, 0xC0);
  Set(0x7E0119, 7);
  EXPECT_EQ(QvFieldWipeOp(s.get(), 0x93), 1);
  EXPECT_EQ(notes.text,
            "wipe: t41 op FF 93 $0139=00 $0350=00 $0351=00 $0153=81 frz=1 ldf=0\n"
            "wipe: t41 op FF 93 $0139=03 $0350=00 $0351=00 $0153=81 frz=1 ldf=0\n"
            "wipe: t41 op FF 93 complete $0119=07 $0128=40\n");
}

TEST_F(ScriptedWipe, NoTraceWithoutTheSwitch) {
  QvTestEnv env("QV_WIPETRACE", "");
  QvFieldWipeTestReset();
  EXPECT_EQ(QvFieldWipeOp(s.get(), 0x92), 0);
  EXPECT_EQ(notes.text, "");
}

// ---- The step, with a wipe routine that refuses ----

constexpr char kNoRom[] =
    "wipe: C3/01E4 not run (no ROM image, r=-1) -- the count is kept, the tables are not stepped\n";

TEST_F(ScriptedWipe, WithoutARomTheWipeCountsThirtyTwoFramesOverAPlainTable) {
  for (int sub : {0x92, 0x93}) {
    SCOPED_TRACE(sub);
    // A filler that neither fill value matches, so the bytes just before and after the 224-byte
    // table show whether the fill overran.
    for (uint32_t a = 0x7F1900; a < 0x7F1B00; a++) Set(a, 0xAA);
    Set(0x7E0139, 0);
    Set(0x7E0350, 0);
    ASSERT_EQ(QvFieldWipeOp(s.get(), sub), 0);
    Set(0x7E0119, 3);
    s->brightness = 3;
    int frames = 0;
    // The cap turns a wipe that never ends into a failed frame count instead of a hang.
    while (Ram(0x7E0350) != 0 && frames < 100) {
      QvFieldTransitionStep(s.get(), Ram(0x7E0139));
      frames++;
      if (frames == 1) {
        // The working table ($7F:17C8 + $1C0) filled: 0 for mode 1, $FF else.
        const uint8_t fill = sub == 0x92 ? 0x00 : 0xFF;
        // $17C8 + $1C0 = $1988, so $1987 is the last byte before the working table.
        EXPECT_EQ(Ram(0x7F1987), 0xAA);
        for (uint32_t i = 0; i < 224; i++) EXPECT_EQ(Ram(0x7F1988 + i), fill) << i;
        EXPECT_EQ(Ram(0x7F1988 + 224), 0xAA);
      }
      // Holds for frames 1 to 31. The 32nd step clears the mode, the count and the windows
      // together, and is checked after the loop.
      if (Ram(0x7E0350) != 0) {
        EXPECT_EQ(Ram(0x7E0351), frames);
        EXPECT_EQ(Ram(0x7F1522), 0x17);
        EXPECT_EQ(Ram(0x7F1523), 0x17);
        for (uint32_t a = 0x7E0BD9; a <= 0x7E0BDB; a++) EXPECT_EQ(Ram(a), 0x88);
        EXPECT_EQ(Ram(0x7E0BDC), 0);
        EXPECT_EQ(Ram(0x7E0BDD), 0xFF);
      }
      EXPECT_EQ(Ram(0x7E0128) & 0x80, frames < 32 ? 0x80 : 0);
      // The step raises the brightness from 3 to 15 on its first frame, in both places.
      EXPECT_EQ(Ram(0x7E0119), 15);
      EXPECT_EQ(s->brightness, 15);
    }
    EXPECT_EQ(frames, 32);
    EXPECT_EQ(Ram(0x7E0351), 0);
    // These wipes end with the windows off in their last frame.
    EXPECT_EQ(Ram(0x7F1522), 0);
    EXPECT_EQ(Ram(0x7E0BD9), 0);
    EXPECT_EQ(Ram(0x7E0BDD), 0);
    EXPECT_EQ(QvFieldWipeOp(s.get(), sub), 1);
  }
  // Two wipes of 32 frames each were refused, yet the message appears once in all.
  EXPECT_EQ(notes.Count(kNoRom), 1);
}

TEST_F(ScriptedWipe, WipesThatGoDarkKeepTheirWindowsAfterTheCount) {
  Set(0x7E0139, 0);
  ASSERT_EQ(QvFieldWipeOp(s.get(), 0x94), 0);
  for (int f = 0; f < 32; f++) QvFieldWipeStep(s.get());
  EXPECT_EQ(Ram(0x7E0350), 0);
  EXPECT_EQ(Ram(0x7F1522), 0x17);
  EXPECT_EQ(Ram(0x7E0BD9), 0x88);
  // A step after the count has run out, with $0139 still 3, must not touch the windows. The
  // darkness comes from the op's completion, not from the step.
  QvFieldWipeStep(s.get());
  EXPECT_EQ(Ram(0x7F1522), 0x17);
  EXPECT_EQ(QvFieldWipeOp(s.get(), 0x94), 1);
  EXPECT_EQ(Ram(0x7E0119), 0);
  EXPECT_EQ(s->brightness, 0);
}

TEST_F(ScriptedWipe, ATableBankTheRoutineCannotAddressIsSaidOnceAndStillCountsThirtyTwoFrames) {
  QvTestRom rom = QvTestRomMake();
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  // The fields are set by hand because the op always points the table at bank $7F. Mode 2 and
  // direction 2 are those of sub-operand $95.
  Set(0x7E0139, 3);
  Set(0x7E0350, 2);
  Set(0x7E0351, 0);
  Set(0x7E0352, 0x00);
  Set(0x7E0353, 0x40);
  Set(0x7E0354, 0x20);  // neither $7E nor $7F
  Set(0x7E013C, 2);
  int frames = 0;
  while (Ram(0x7E0350) != 0 && frames < 100) {
    QvFieldWipeStep(s.get());
    frames++;
    // The routine's own first-step count does not shorten the wipe.
    if (Ram(0x7E0350) != 0) {
      EXPECT_EQ(Ram(0x7E0351), frames);
    }
  }
  EXPECT_EQ(frames, 32);
  EXPECT_EQ(notes.Count("wipe: C3/01E4 not run (a bank it cannot address, r=-1) -- the count is kept, the "
                        "tables are not stepped\n"),
            1);
  // The plain fill went to bank $7E + (bank AND 1).
  EXPECT_EQ(Ram(0x7E4000 + 0x1C0), 0xFF);
  // Bank $20 AND 1 is 0, which gives $7E. Mode 2 fills with $FF, and 223 is the last of the 224
  // bytes.
  EXPECT_EQ(Ram(0x7E4000 + 0x1C0 + 223), 0xFF);
  EXPECT_EQ(Ram(0x7E0119), 15);
}

TEST_F(ScriptedWipe, StepDoesNothingOutsideModeThree) {
  for (uint8_t mode : {0, 1, 2, 4, 12, 13}) {
    Set(0x7E0139, mode);
    // A wipe is marked as counting, so only the value of $0139 can hold the step back.
    Set(0x7E0350, 1);
    const std::vector<uint8_t> before = Image();
    QvFieldWipeStep(s.get());
    EXPECT_TRUE(Image() == before) << int(mode);
  }
  EXPECT_EQ(notes.text, "");
  QvFieldWipeStep(nullptr);
}

// ---- The wipe line ----

TEST(WipeLine, ReadsTheTableImageWithTheLineClampedAndTheSideByTheDirection) {
  // Two images: w supplies the window bits, direction and fixed edges, t supplies the table.
  Wram w = Blank(), t = Blank();
  QvWramWrite8(w.get(), 0x7F1522, 0x01);
  QvWramWrite8(w.get(), 0x7E0BD9, 0x80);
  QvWramWrite8(w.get(), 0x7E0BDC, 0x11);
  QvWramWrite8(w.get(), 0x7E0BDD, 0xEE);
  for (uint32_t i = 0; i < 224; i++) {
    // The two buffers lie back to back, $17C8 + 224 being $18A8. One rises and the other falls, so
    // a value read tells both the buffer and the index.
    QvWramWrite8(t.get(), 0x7F17C8 + i, i);
    QvWramWrite8(t.get(), 0x7F18A8 + i, 0xFF - i);
    QvWramWrite8(w.get(), 0x7F17C8 + i, 0x77);  // the live table is not the one read
    QvWramWrite8(w.get(), 0x7F18A8 + i, 0x77);
  }
  const struct {
    int line, index;
  } lines[] = {{-5, 0}, {0, 0}, {1, 0}, {2, 1}, {100, 99}, {212, 211}, {213, 211}, {224, 211}, {1000, 211}};
  for (int direction : {0, 1}) {
    // $02 and $03 differ only in bit 0, the bit that picks which side moves.
    QvWramWrite8(w.get(), 0x7E013C, direction ? 0x03 : 0x02);
    for (int buffer : {0, 1}) {
      for (const auto& c : lines) {
        SCOPED_TRACE(testing::Message() << direction << " " << buffer << " " << c.line);
        int32_t left = -7, right = -7;
        ASSERT_EQ(QvFieldWipeLine(w.get(), t.get(), buffer, c.line, &left, &right), 1);
        const int32_t v = buffer == 1 ? 0xFF - c.index : c.index;
        EXPECT_EQ(left, direction ? 0x11 : v);
        EXPECT_EQ(right, direction ? v : 0xEE);
      }
    }
  }
}

TEST(WipeLine, NoWindowUnlessBothTheDesignationAndTheWipeBitsAreSet) {
  Wram w = Blank();
  const struct {
    // One bit out of $17 in $1522 and one out of $88 in $0BD9 are enough. $E8 and $77 are the
    // complements of those masks, so they give no window.
    uint8_t b1522, bd9;
    int want;
  } cases[] = {{0x17, 0x88, 1}, {0x10, 0x08, 1}, {0x00, 0x88, 0}, {0xE8, 0x88, 0},
               {0x17, 0x00, 0}, {0x17, 0x77, 0}, {0x04, 0x80, 1}};
  for (const auto& c : cases) {
    QvWramWrite8(w.get(), 0x7F1522, c.b1522);
    QvWramWrite8(w.get(), 0x7E0BD9, c.bd9);
    int32_t left = -7, right = -7;
    EXPECT_EQ(QvFieldWipeLine(w.get(), w.get(), 0, 1, &left, &right), c.want) << int(c.b1522) << " " << int(c.bd9);
    if (!c.want) {
      // Without a window the caller's left edge is not written.
      EXPECT_EQ(left, -7);
    }
  }
  EXPECT_EQ(QvFieldWipeLine(nullptr, w.get(), 0, 1, nullptr, nullptr), 0);
  EXPECT_EQ(QvFieldWipeLine(w.get(), nullptr, 0, 1, nullptr, nullptr), 0);
  QvWramWrite8(w.get(), 0x7F1522, 0x17);
  QvWramWrite8(w.get(), 0x7E0BD9, 0x88);
  // The edges are optional: a caller may ask only whether there is a window.
  EXPECT_EQ(QvFieldWipeLine(w.get(), w.get(), 0, 1, nullptr, nullptr), 1);
}

TEST(AheadRead, GivesTheImagesOwnBankSevenFByte) {
  Wram w = Blank();
  QvWramWrite8(w.get(), 0x7F1522, 0x5A);
  QvWramWrite8(w.get(), 0x7F0000, 0x01);
  QvWramWrite8(w.get(), 0x7FFFFF, 0x02);
  EXPECT_EQ(QvFieldAhead7FRead(w.get(), 0x1522), 0x5A);
  EXPECT_EQ(QvFieldAhead7FRead(w.get(), 0x7F1522), 0x5A);  // only the low 16 bits count
  // $10000 wraps to offset 0 of the bank.
  EXPECT_EQ(QvFieldAhead7FRead(w.get(), 0x10000), 0x01);
  EXPECT_EQ(QvFieldAhead7FRead(w.get(), 0xFFFF), 0x02);
  EXPECT_EQ(QvFieldAhead7FRead(nullptr, 0x1522), 0);
}

}  // namespace
