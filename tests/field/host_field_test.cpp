/*
 * Checks the calls through which a host reads and steers a field state: suspend and input freeze,
 * the tile copy queue, the window edges, pointers into work RAM, and the copy of the script into
 * bank $7F. Each test sets fields of the state or bytes of its image, makes the call, and compares
 * the answer. The window edges also depend on tick values shared by the whole process, which is
 * why the tick is reset around each test. A null state or a state without an image must give a
 * neutral answer.
 */
#include "field/host_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/object_hooks.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

// Gives each test a fresh state, with w as a shortcut to that state's own image.
class HostField : public testing::Test {
 protected:
  void SetUp() override {
    // The engine, routes, trace and tick are reset before the state is made, so nothing set by an
    // earlier test reaches it.
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvFieldTickTestReset();
    s = QvTestStateHalting();
    ASSERT_TRUE(s);
    w = s->wram;
  }
  // Tests change windowTablesBuilt in the shared tick values, so it must not outlast them.
  void TearDown() override { QvFieldTickTestReset(); }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(w, a); }
  void Poke(uint32_t a, uint8_t v) { QvWramWrite8(w, a, v); }

  QvTestNotes notes;
  QvTestState s;
  QvWram* w = nullptr;
};

TEST_F(HostField, NullStateAnswersNeutralValues) {
  QvFieldSuspendSet(nullptr, 1);
  QvFieldFreezeLatch(nullptr);
  EXPECT_EQ(QvFieldInputFrozen(nullptr), 0);
  int32_t out[7] = {1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(QvFieldTileCopyPop(nullptr, out), 0);
  // Starts at 9 to show that a refused call still writes the edge, as 0.
  uint16_t edge = 9;
  EXPECT_EQ(QvFieldWindowEdge(nullptr, w, 1, 0, &edge), 0);
  EXPECT_EQ(edge, 0);
  EXPECT_EQ(QvFieldWram(nullptr), nullptr);
  EXPECT_EQ(QvFieldWram7F(nullptr), nullptr);
  EXPECT_EQ(QvFieldStoryMemory(nullptr), nullptr);
  EXPECT_EQ(QvWramBank7F(nullptr), nullptr);
  EXPECT_EQ(QvFieldScriptToWram(nullptr), 0);
  EXPECT_EQ(QvFieldControlFlag(nullptr), 0);
  EXPECT_EQ(QvFieldLeadIndex(nullptr), 0);
  EXPECT_EQ(QvFieldLeadFound(nullptr), 0);
}

TEST_F(HostField, WithoutAnImageTheImageReadersAnswerNeutralValues) {
  // These values would give a frozen input if the image were there, so the 0 below comes from the
  // missing image alone.
  Poke(0x7E0117, 0x80);
  Poke(0x7E0119, 0x00);
  QvFieldTickValuesGet()->windowTablesBuilt = 1;
  // A latched byte with bit 7 set does not help either: without an image the answer is 0.
  s->freezeLatched = 1;
  s->freezeByte = 0x80;
  s->wram = nullptr;
  EXPECT_EQ(QvFieldInputFrozen(s.get()), 0);
  s->freezeLatched = 0;
  QvFieldFreezeLatch(s.get());
  EXPECT_EQ(s->freezeLatched, 0);
  uint16_t edge = 9;
  EXPECT_EQ(QvFieldWindowEdge(s.get(), w, 1, 0, &edge), 0) << "not the state's image";
  // Here the image passed and the state's image are both null. Being equal is not enough.
  EXPECT_EQ(QvFieldWindowEdge(s.get(), nullptr, 1, 0, &edge), 0);
  EXPECT_EQ(edge, 0);
  EXPECT_EQ(QvFieldWram(s.get()), nullptr);
  EXPECT_EQ(QvFieldWram7F(s.get()), nullptr);
  EXPECT_EQ(QvFieldStoryMemory(s.get()), nullptr);
  EXPECT_EQ(QvFieldScriptToWram(s.get()), 0);
  // Put back so that the state is released holding the image it was made with.
  s->wram = w;
}

TEST_F(HostField, SuspendSetStoresZeroOrOne) {
  // Any non-zero request is stored as 1.
  QvFieldSuspendSet(s.get(), 7);
  EXPECT_EQ(s->suspended, 1);
  QvFieldSuspendSet(s.get(), 0);
  EXPECT_EQ(s->suspended, 0);
}

TEST_F(HostField, InputFrozenNeedsBitSevenOfTheFreezeByteAndADarkOrFadingScreen) {
  struct Case {
    uint8_t b0117, b0119, latched, latchedByte;
    int32_t held, suspended;
    int frozen;
  };
  // The screen counts as dark or fading when $0119 is 0 or has bit 7 set. The two latched rows
  // give $0117 the opposite value, so reading the wrong byte would turn the answer round. In the
  // last two rows everything else asks for a freeze, and the held or suspended flag alone prevents
  // it.
  const Case cases[] = {
      {0x80, 0x00, 0, 0, 0, 0, 1},  // exit staged, screen black
      {0x80, 0x81, 0, 0, 0, 0, 1},  // fading (bit 7)
      {0x80, 0x0F, 0, 0, 0, 0, 0},  // full brightness
      {0x7F, 0x00, 0, 0, 0, 0, 0},  // bit 7 clear
      {0x00, 0x00, 1, 0x80, 0, 0, 1},  // the latched byte is read, not $0117
      {0x80, 0x00, 1, 0x00, 0, 0, 0},
      {0x80, 0x00, 0, 0, 1, 0, 0},  // a held frame
      {0x80, 0x00, 0, 0, 0, 1, 0},  // suspended
  };
  for (const Case& c : cases) {
    Poke(0x7E0117, c.b0117);
    Poke(0x7E0119, c.b0119);
    s->freezeLatched = c.latched;
    s->freezeByte = c.latchedByte;
    s->frameHeld = c.held;
    s->suspended = c.suspended;
    EXPECT_EQ(QvFieldInputFrozen(s.get()), c.frozen)
        << std::hex << int(c.b0117) << " " << int(c.b0119) << " latched " << c.latched;
  }
}

TEST_F(HostField, FreezeLatchTakesTheCurrentByte) {
  Poke(0x7E0117, 0xA5);
  QvFieldFreezeLatch(s.get());
  EXPECT_EQ(s->freezeByte, 0xA5);
  EXPECT_EQ(s->freezeLatched, 1);
  // The latch keeps a copy, so a later change of $0117 does not reach it.
  Poke(0x7E0117, 0x00);
  EXPECT_EQ(s->freezeByte, 0xA5);
}

TEST_F(HostField, TileCopyPopTakesTheOldestFirst) {
  for (int k = 0; k < 3; k++)
    for (int i = 0; i < 7; i++) s->tileCopyQueue[k].params[i] = 10 * (k + 1) + i;
  s->tileCopyCount = 3;
  int32_t out[7] = {};
  for (int k = 0; k < 3; k++) {
    // A pop takes record 0 and the rest must move up: the first gives 10 to 16, the next 20 to 26,
    // while the count goes 2, 1, 0.
    ASSERT_EQ(QvFieldTileCopyPop(s.get(), out), 1);
    for (int i = 0; i < 7; i++) EXPECT_EQ(out[i], 10 * (k + 1) + i);
    EXPECT_EQ(s->tileCopyCount, 2 - k);
  }
  EXPECT_EQ(QvFieldTileCopyPop(s.get(), out), 0);
  // A full queue pops its last record; a count the queue cannot hold is
  // taken as a full queue, a negative one as empty.
  for (int k = 0; k < kQvFieldTileCopyMax; k++) s->tileCopyQueue[k].params[0] = k;
  // More than the queue can hold. Exactly kQvFieldTileCopyMax pops succeed, in order, and then the
  // queue is empty.
  s->tileCopyCount = 40;
  for (int k = 0; k < kQvFieldTileCopyMax; k++) {
    ASSERT_EQ(QvFieldTileCopyPop(s.get(), out), 1);
    EXPECT_EQ(out[0], k);
  }
  EXPECT_EQ(QvFieldTileCopyPop(s.get(), nullptr), 0);
  s->tileCopyCount = -3;
  EXPECT_EQ(QvFieldTileCopyPop(s.get(), out), 0);
  // The failed pop also sets the negative count to 0.
  EXPECT_EQ(s->tileCopyCount, 0);
}

TEST_F(HostField, WindowEdgeReadsTheCurrentTableOnlyWhenItIsLatched) {
  QvFieldTickValuesGet()->windowTablesBuilt = 1;
  // Each word carries its own index, so the value returned tells which slot was read.
  for (uint32_t k = 0; k < 16; k++) QvWramWrite16(w, 0x7F1510 + 2 * k, 0x0100 + k);
  struct Case {
    int window, right;
    uint8_t sel;
    uint16_t word;
  };
  // The index is 4 for window 2, plus 2 when the low nibble of $0153 is not 0, plus 1 for the
  // right edge. Window 2, right, with $0153 = 1 gives 4 + 2 + 1 = 7, so the word is 0x0107.
  const Case cases[] = {
      {1, 0, 0x00, 0x0100}, {1, 1, 0x00, 0x0101}, {1, 0, 0x01, 0x0102}, {1, 1, 0x0F, 0x0103},
      {2, 0, 0x00, 0x0104}, {2, 1, 0x00, 0x0105}, {2, 0, 0x02, 0x0106}, {2, 1, 0x01, 0x0107},
  };
  for (const Case& c : cases) {
    Poke(0x7E0153, c.sel);
    uint16_t edge = 0;
    EXPECT_EQ(QvFieldWindowEdge(s.get(), w, c.window, c.right, &edge), 1) << c.window << c.right << int(c.sel);
    EXPECT_EQ(edge, c.word) << c.window << c.right << int(c.sel);
  }
  Poke(0x7E0153, 0x10);  // the high nibble picks no buffer
  uint16_t edge = 0;
  EXPECT_EQ(QvFieldWindowEdge(s.get(), w, 2, 0, &edge), 1);
  EXPECT_EQ(edge, 0x0104);

  // Each condition alone refuses.
  Poke(0x7E0153, 0x80);
  edge = 7;
  EXPECT_EQ(QvFieldWindowEdge(s.get(), w, 1, 0, &edge), 0);
  EXPECT_EQ(edge, 0);
  Poke(0x7E0153, 0);
  // A non-zero byte at $1DFD refuses window 1, and one at $1DF9 refuses window 2.
  Poke(0x7E1DFD, 1);
  EXPECT_EQ(QvFieldWindowEdge(s.get(), w, 1, 0, &edge), 0);
  EXPECT_EQ(QvFieldWindowEdge(s.get(), w, 2, 0, &edge), 1) << "window 2 has its own enable byte";
  Poke(0x7E1DF9, 1);
  EXPECT_EQ(QvFieldWindowEdge(s.get(), w, 2, 0, &edge), 0);
  Poke(0x7E1DFD, 0);
  Poke(0x7E1DF9, 0);
  for (int bad : {0, 3, -1}) EXPECT_EQ(QvFieldWindowEdge(s.get(), w, bad, 0, &edge), 0) << bad;
  // A valid image of its own, but not the one the state holds.
  QvWram* other = QvWramCreate();
  EXPECT_EQ(QvFieldWindowEdge(s.get(), other, 1, 0, &edge), 0);
  QvWramFree(other);
  QvFieldTickValuesGet()->windowTablesBuilt = 0;
  EXPECT_EQ(QvFieldWindowEdge(s.get(), w, 1, 0, &edge), 0);
}

TEST_F(HostField, WindowEdgeIsRefusedWithTheFrameLegsModeOff) {
  QvTestEnv off("QV_FRAMELEGS", "0");
  // The reset follows the change of the variable, and windowTablesBuilt is set after the reset, so
  // the mode is the only thing left that can refuse.
  QvFieldTickTestReset();
  QvFieldTickValuesGet()->windowTablesBuilt = 1;
  uint16_t edge = 0;
  EXPECT_EQ(QvFieldWindowEdge(s.get(), w, 1, 0, &edge), 0);
}

TEST_F(HostField, WramAccessorsPointIntoTheStatesImage) {
  EXPECT_EQ(QvFieldWram(s.get()), w);
  // The image starts at $7E:0000, so bank $7F begins at offset 0x10000 and the story memory, at
  // $7F:0200, lies at 0x10200.
  EXPECT_EQ(QvFieldWram7F(s.get()), w->bytes + 0x10000);
  EXPECT_EQ(QvFieldStoryMemory(s.get()), w->bytes + 0x10200);
  EXPECT_EQ(QvWramBank7F(w), w->bytes + 0x10000);
}

TEST_F(HostField, ScriptToWramCopiesAtMostE000Bytes) {
  // Marks 64 bytes so that the one just after the script shows an overrun. This needs a script
  // shorter than 64 bytes.
  for (uint32_t a = 0x7F2000; a < 0x7F2000 + 64; a++) Poke(a, 0xEE);
  const int32_t n = QvFieldScriptToWram(s.get());
  EXPECT_EQ(n, s->scriptLen);
  for (int32_t i = 0; i < n; i++) EXPECT_EQ(Ram(0x7F2000 + uint32_t(i)), s->script[i]) << i;
  EXPECT_EQ(Ram(0x7F2000 + uint32_t(n)), 0xEE) << "nothing past the script";

  // A script longer than the bank's room fills it to $7F:FFFF and no further.
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00, 0xB2});
  // The fill alone is 0xE000 bytes, the whole room from $7F:2000 to $7F:FFFF, so with the code
  // before it the script is too long.
  sc.Fill(0x5A, 0xE000);
  QvTestState big = QvTestStateMake(sc);
  ASSERT_TRUE(big);
  // Offset 0x12000 is $7F:2000. Zeroed first, so the 0x5A in the last byte can only come from the
  // copy.
  memset(big->wram->bytes + 0x12000, 0, 0xE000);
  EXPECT_EQ(QvFieldScriptToWram(big.get()), 0xE000);
  EXPECT_EQ(QvWramRead8(big->wram, 0x7FFFFF), 0x5A);
  EXPECT_EQ(QvWramRead8(big->wram, 0x7F2000), big->script[0]);
}

TEST_F(HostField, ControlFlagAndLead) {
  s->controlFlag = 0;
  // Not 0, the answer for a null state, so the value must come from the field.
  s->leadIndex = 3;
  s->leadFound = 1;
  EXPECT_EQ(QvFieldControlFlag(s.get()), 0);
  EXPECT_EQ(QvFieldLeadIndex(s.get()), 3);
  EXPECT_EQ(QvFieldLeadFound(s.get()), 1);
}

}  // namespace
