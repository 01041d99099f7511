/*
 * Checks the wipe step, which roughens a table of 224 line values a little further on each call. A
 * step advances the counter, runs the seed step, draws run lengths and increments from a ROM
 * random table, changes the working table and copies it to one of two displayed tables. Mode,
 * counter and table pointer sit in work RAM at $7E0350 to $7E0354, so the steps of one wipe depend
 * on what the last one left there. Later tests cover the set-up call that starts a wipe from a
 * record, the seed step alone, its memory map and its trace.
 */
#include "field/wipe_routines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "field/wram.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

// Frees the image through QvWramFree, matching QvWramCreate.
struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

// Fresh work RAM and ROM for each test, plus helpers that start a wipe and describe its result.
// The tables lie 224 bytes apart from $17C8: displayed at $17C8 and $18A8, working at $1988 after
// both.
class WipeRoutines : public testing::Test {
 protected:
  std::unique_ptr<QvWram, WramFree> wram{QvWramCreate()};
  QvWram* w = wram.get();
  QvTestRom rom = QvTestRomMake();
  int32_t len = int32_t(rom.size());

  void SetUp() override {
    memset(w->bytes, 0, sizeof w->bytes);
    QvRenderWipeTestReset();
  }
  // The wipe code keeps state outside the work RAM, so it is reset after each test as well as
  // before.
  void TearDown() override { QvRenderWipeTestReset(); }

  void Set(uint32_t addr, uint8_t v) { QvWramWrite8(w, addr, v); }
  uint8_t At(uint32_t addr) { return QvWramRead8(w, addr); }

  // A random table whose draws cycle $20 -> $41 -> $62 -> $83 -> $20 from
  // any other start: runs of 3 lines of +9 and of 5 lines of +11.
  void CycleTable() {
    // Every entry leads to $20, then four are replaced to close the ring. Whatever the seed step
    // yields outside the ring, the first draw is $20. A run takes two draws, so two runs, or 8
    // lines, go once round.
    for (uint32_t i = 0; i < 256; i++) QvTestRomPut8(rom, QvTestRomAt(0xC0FE00 + i), 0x20);
    QvTestRomPut8(rom, QvTestRomAt(0xC0FE20), 0x41);
    QvTestRomPut8(rom, QvTestRomAt(0xC0FE41), 0x62);
    QvTestRomPut8(rom, QvTestRomAt(0xC0FE62), 0x83);
    QvTestRomPut8(rom, QvTestRomAt(0xC0FE83), 0x20);
  }
  // A wipe in progress over the table at $7F:17C8.
  void Wipe(uint8_t mode, uint8_t counter, uint8_t bank = 0x7F) {
    Set(0x7E0350, mode);
    Set(0x7E0351, counter);
    Set(0x7E0352, 0xC8);
    Set(0x7E0353, 0x17);
    Set(0x7E0354, bank);
  }
  void FillWorking(uint32_t bank, uint8_t v) {
    // 224 bytes from $1988, which end just before $1A68.
    for (uint32_t i = 0; i < 224; i++) Set(bank << 16 | (0x1988 + i), v);
  }
  std::vector<uint8_t> Lines(uint32_t addr) {
    std::vector<uint8_t> out(224);
    for (uint32_t i = 0; i < 224; i++) out[i] = At(addr + i);
    return out;
  }
  // The cycle's runs from line `from` on: 3 lines of base + 9, 5 of base + 11.
  static void Cycle(std::vector<uint8_t>& v, int from, uint8_t base) {
    for (int i = from; i < 224; i++) v[size_t(i)] = uint8_t(base + ((i - from) % 8 < 3 ? 9 : 11));
  }
};

TEST_F(WipeRoutines, LaterStepRunsLengthAndIncrementFromTheRandomTable) {
  CycleTable();
  Wipe(3, 5);
  // A flat start makes the runs visible: 0x10 becomes 0x19 for 3 lines, then 0x1B for 5.
  FillWorking(0x7F, 0x10);
  // Random step: A=$FE C=0 X=$0004 with $0351=6 gives $05, and rnd[$05] = $20.
  ASSERT_EQ(QvRenderWipeStep(rom.data(), len, w, 0x0004, 0x7E), 0);
  EXPECT_EQ(At(0x7E0351), 6);
  EXPECT_EQ(At(0x7E0350), 3);
  EXPECT_EQ(At(0x7E0386), 0x05);
  // With the byte at $7E0355 these form the pointer $C0FExx into the random table. The low byte is
  // the latest draw, so following the chain means rewriting just that byte.
  EXPECT_EQ(At(0x7E0356), 0xFE);
  EXPECT_EQ(At(0x7E0357), 0xC0);
  // The end of the working table, 0x1988 + 224.
  EXPECT_EQ(QvWramRead16(w, 0x7E03F4), 0x1A68);
  // 224 lines are 28 cycles; the last run drawn is a +11 one.
  EXPECT_EQ(At(0x7E0355), 0x83);
  EXPECT_EQ(At(0x7E03F2), 11);
  std::vector<uint8_t> want(224);
  Cycle(want, 0, 0x10);
  EXPECT_EQ(Lines(0x7F1988), want);
  // An even step shows the table 224 bytes on.
  EXPECT_EQ(Lines(0x7F18A8), want);
  EXPECT_EQ(Lines(0x7F17C8), std::vector<uint8_t>(224, 0));
}

// An add that passes 255 stores 255 and keeps its carry. Inside a run the carry goes into the next
// line's value; on the last line of a run it makes the next run one line longer instead.
TEST_F(WipeRoutines, ACarryClampsTo255AndFeedsTheNextLineAndRun) {
  CycleTable();
  Wipe(3, 6);  // odd step: shown at the table itself
  FillWorking(0x7F, 0x10);
  Set(0x7F1989, 0xFA);  // line 1: $FA + 9 carries
  Set(0x7F1992, 0xF8);  // line 10, the last of the third run: $F8 + 9 carries
  ASSERT_EQ(QvRenderWipeStep(rom.data(), len, w, 0x0004, 0x7E), 0);
  std::vector<uint8_t> want(224);
  want[0] = 0x19;
  want[1] = 0xFF;
  want[2] = 0x1A;  // $10 + 9 + the carry
  for (int i = 3; i < 8; i++) want[size_t(i)] = 0x1B;
  want[8] = want[9] = 0x19;
  want[10] = 0xFF;
  for (int i = 11; i < 17; i++) want[size_t(i)] = 0x1B;  // the carry makes this run 6 lines
  // Three runs of 3, 5 and 3 lines and the stretched one of 6 make 17, so the regular pattern
  // resumes there.
  Cycle(want, 17, 0x10);
  EXPECT_EQ(Lines(0x7F1988), want);
  EXPECT_EQ(Lines(0x7F17C8), want);
  EXPECT_EQ(Lines(0x7F18A8), std::vector<uint8_t>(224, 0));
}

// Mode 2 takes the increment away: 0x50 - 9 = 0x47, one less where a borrow comes in. Once a line
// is floored at 0 no further run is drawn, so the increment 9 holds for all remaining lines.
TEST_F(WipeRoutines, ModeTwoSubtractsWithBorrowAndFloorsTheRestOfTheTable) {
  CycleTable();
  Wipe(2, 5);
  FillWorking(0x7F, 0x50);
  Set(0x7F1989, 0x03);
  ASSERT_EQ(QvRenderWipeStep(rom.data(), len, w, 0x0004, 0x7E), 0);
  std::vector<uint8_t> want(224, 0x47);
  want[0] = 0x46;  // the run's first line also takes the borrow
  want[1] = 0x00;  // $03 - 9: floored, the run lasts to the end
  want[2] = 0x46;  // the floor's borrow
  EXPECT_EQ(Lines(0x7F1988), want);
  EXPECT_EQ(Lines(0x7F18A8), want);
  // Two draws from the start, $20 and $41, are all that one run uses.
  EXPECT_EQ(At(0x7E0355), 0x41) << "one run drawn";
  EXPECT_EQ(At(0x7E03F2), 9);
}

// The fill that the first step is expected to give the working table, by mode and bank.
struct FirstCase {
  uint8_t mode, bank;
  uint8_t fill;
};

// Counter 0 makes the step fill the working table before changing it, so the 0xAA left there must
// not survive. Mode 1 starts from 0 and shows the plain runs; modes 3 and 4 start from 255, where
// each add overflows and is held at 255.
TEST_F(WipeRoutines, FirstStepFillsTheWorkingTableThenSteps) {
  const FirstCase cases[] = {{1, 0x7F, 0x00}, {1, 0x7E, 0x00}, {3, 0x7F, 0xFF}, {4, 0x7E, 0xFF}};
  for (const FirstCase& c : cases) {
    memset(w->bytes, 0, sizeof w->bytes);
    CycleTable();
    Wipe(c.mode, 0, c.bank);
    FillWorking(c.bank, 0xAA);
    ASSERT_EQ(QvRenderWipeStep(rom.data(), len, w, 0x1234, 0x7E), 0);
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " bank " << std::hex << int(c.bank));
    EXPECT_EQ(At(0x7E03F0), c.fill);
    EXPECT_EQ(At(0x7E0351), 1);
    // X became the working table's end ($1A68): the random step gives $65.
    EXPECT_EQ(At(0x7E0386), 0x65);
    std::vector<uint8_t> want(224, 0xFF);
    if (c.fill == 0) Cycle(want, 0, 0);
    EXPECT_EQ(Lines(uint32_t(c.bank) << 16 | 0x1988), want);
    EXPECT_EQ(Lines(uint32_t(c.bank) << 16 | 0x17C8), want);
  }
}

// Here ran tells whether the tables and the random pointer were touched, not just whether the call
// returned 0.
struct CounterCase {
  uint8_t mode, counter;
  int ran;
  uint8_t modeAfter, counterAfter;
};

// The counter goes up first and the step runs only while it stays below 32. Counter 31 or more
// ends the wipe by clearing mode and counter, and mode 0 clears a leftover counter; the call
// returns 0 in each case.
TEST_F(WipeRoutines, CounterEndsTheWipeOnTheCallAfter31) {
  const CounterCase cases[] = {
      {0, 7, 0, 0, 0}, {0, 0, 0, 0, 0}, {3, 30, 1, 3, 31}, {3, 31, 0, 0, 0}, {2, 200, 0, 0, 0},
  };
  for (const CounterCase& c : cases) {
    memset(w->bytes, 0, sizeof w->bytes);
    CycleTable();
    Wipe(c.mode, c.counter);
    FillWorking(0x7F, 0x10);
    ASSERT_EQ(QvRenderWipeStep(rom.data(), len, w, 0x0004, 0x7E), 0);
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " counter " << int(c.counter));
    EXPECT_EQ(At(0x7E0350), c.modeAfter);
    EXPECT_EQ(At(0x7E0351), c.counterAfter);
    EXPECT_EQ(At(0x7F1988) != 0x10, c.ran == 1);
    EXPECT_EQ(At(0x7E0356) == 0xFE, c.ran == 1);
  }
  // In sequence: 30 -> 31 runs, the next call ends it.
  memset(w->bytes, 0, sizeof w->bytes);
  // Mode and counter are not set again between the two calls, so the second one works from the 31
  // that the first stored.
  Wipe(1, 30);
  ASSERT_EQ(QvRenderWipeStep(rom.data(), len, w, 0, 0x7E), 0);
  EXPECT_EQ(At(0x7E0351), 31);
  ASSERT_EQ(QvRenderWipeStep(rom.data(), len, w, 0, 0x7E), 0);
  EXPECT_EQ(At(0x7E0350), 0);
  EXPECT_EQ(At(0x7E0351), 0);
}

// The bank is checked late. A refusal still leaves the counter advanced and the seed and pointer
// written, so -1 here does not mean that nothing changed; only the tables stay as they were.
TEST_F(WipeRoutines, BankOutsideTheWorkRamRefusesAfterTheRandomStep) {
  for (uint8_t bank : {0x00, 0x7D, 0x80, 0xFF, 0xC0}) {
    memset(w->bytes, 0, sizeof w->bytes);
    CycleTable();
    Wipe(3, 5, bank);
    FillWorking(0x7F, 0x10);
    FillWorking(0x7E, 0x10);
    EXPECT_EQ(QvRenderWipeStep(rom.data(), len, w, 0x0004, 0x7E), -1) << int(bank);
    // Still the seed result and not $20, so no draw was made.
    EXPECT_EQ(At(0x7E0355), 0x05) << "the random step ran";
    EXPECT_EQ(At(0x7E0386), 0x05);
    EXPECT_EQ(At(0x7E0357), 0xC0);
    EXPECT_EQ(At(0x7E0351), 6);
    EXPECT_EQ(Lines(0x7F1988), std::vector<uint8_t>(224, 0x10));
    EXPECT_EQ(Lines(0x7E1988), std::vector<uint8_t>(224, 0x10));
  }
}

TEST_F(WipeRoutines, MissingImagesRefuseWithNothingWritten) {
  Wipe(3, 5);
  std::vector<uint8_t> before(w->bytes, w->bytes + sizeof w->bytes);
  EXPECT_EQ(QvRenderWipeStep(nullptr, 0, w, 4, 0x7E), -1);
  EXPECT_EQ(QvRenderWipeStep(rom.data(), 0, w, 4, 0x7E), -1);
  EXPECT_EQ(QvRenderWipeStepTraced(nullptr, 0, w, 4, 0x7E), -1);
  EXPECT_EQ(QvRenderWipeStep(rom.data(), len, nullptr, 4, 0x7E), -1);
  EXPECT_EQ(QvRenderWipeCall(nullptr, 0, w, 0xC6E241), -1);
  EXPECT_EQ(QvRenderWipeCall(rom.data(), len, nullptr, 0xC6E241), -1);
  EXPECT_EQ(memcmp(before.data(), w->bytes, sizeof w->bytes), 0);
}

// The word at $7E004E is the address P of a record in bank $7E. The call copies mode and table
// address from it, restarts the counter and does step one at once, giving the same table as a
// first step in mode 1.
TEST_F(WipeRoutines, SetUpTakesTheRecordAndRunsTheFirstStep) {
  CycleTable();
  QvWramWrite16(w, 0x7E004E, 0x2000);
  Set(0x7E004A, 0x01);
  Set(0x7E2022, 1);     // P + 34: mode
  Set(0x7E2024, 0xC8);  // P + 36/37: the table at $17C8
  Set(0x7E2025, 0x17);
  Set(0x7E8A48, 0x55);
  Set(0x7E0351, 9);
  Set(0x7E0354, 0x7F);
  ASSERT_EQ(QvRenderWipeCall(rom.data(), len, w, 0xC6E241), 0);
  EXPECT_EQ(At(0x7E004A), 0x05);
  EXPECT_EQ(At(0x7E8A42), 240);
  EXPECT_EQ(At(0x7E8A45), 240);
  EXPECT_EQ(At(0x7E8A48), 0);
  EXPECT_EQ(At(0x7E0350), 1);
  EXPECT_EQ(At(0x7E0351), 1) << "set to 0, then the first step";
  EXPECT_EQ(QvWramRead16(w, 0x7E0352), 0x17C8);
  // Forced to $7E, over the $7F placed there above.
  EXPECT_EQ(At(0x7E0354), 0x7E);
  EXPECT_EQ(At(0x7E03F0), 0x00);
  EXPECT_EQ(At(0x7E0386), 0x65);
  std::vector<uint8_t> want(224);
  Cycle(want, 0, 0);
  EXPECT_EQ(Lines(0x7E1988), want);
  EXPECT_EQ(Lines(0x7E17C8), want);
  // Odd step: the displayed table is the record's own.
  EXPECT_EQ(QvWramRead16(w, 0x7E8A25), 0x17C8);
  // The second pointer lies 112 lines, half the table, after the first: 0x17C8 + 0x70 = 0x1838.
  EXPECT_EQ(QvWramRead16(w, 0x7E8A27), 0x1838);

  // C6/E27E: the next step (even) shows the table 224 bytes on.
  ASSERT_EQ(QvRenderWipeCall(rom.data(), len, w, 0xC6E27E), 0);
  EXPECT_EQ(At(0x7E0351), 2);
  EXPECT_EQ(QvWramRead16(w, 0x7E8A25), 0x18A8);
  EXPECT_EQ(QvWramRead16(w, 0x7E8A27), 0x1918);
  // Odd and even steps take turns between the two displayed tables, so the one shown before is not
  // overwritten by this copy.
  EXPECT_EQ(Lines(0x7E18A8), Lines(0x7E1988));
}

// Only the two exact 24-bit addresses used above are expected to work. Neighbours, and the same
// offset in banks $C3 and $86, must return -1 before the record is read into the wipe's state.
TEST_F(WipeRoutines, OtherRoutinesAreRefused) {
  QvWramWrite16(w, 0x7E004E, 0x2000);
  Set(0x7E2022, 1);
  std::vector<uint8_t> before(w->bytes, w->bytes + sizeof w->bytes);
  for (uint32_t r : {0xC6E240u, 0xC3E241u, 0x86E241u, 0xC301E4u, 0u})
    EXPECT_EQ(QvRenderWipeCall(rom.data(), len, w, r), -1) << std::hex << r;
  EXPECT_EQ(memcmp(before.data(), w->bytes, sizeof w->bytes), 0);
}

// Inputs are the registers a, carry and x and the memory bytes the step reads, each named after
// its address.
struct SeedCase {
  uint8_t a;
  int carry;
  uint16_t x;
  uint8_t m0386, m0008, m0351, m00F0, m00F2, m00F4;
  uint8_t want;
};

TEST_F(WipeRoutines, SeedStepMatchesHandComputedValues) {
  const SeedCase cases[] = {
      {0x00, 0, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE},  // borrows twice
      {0xFE, 0, 0x12A0, 0x40, 0x05, 0x03, 0x10, 0x55, 0x20, 0x7F},  // ROL's carry into $0386
      {0x80, 1, 0x00FF, 0xFF, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x01},  // a carry through every add
      {0x10, 0, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F},  // sum 32: no carry
      {0x10, 0, 0x0000, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x41},  // sum 33: carry
  };
  for (const SeedCase& c : cases) {
    memset(w->bytes, 0, sizeof w->bytes);
    Set(0x7E0386, c.m0386);
    Set(0x7E0008, c.m0008);
    Set(0x7E0351, c.m0351);
    Set(0x7E00F0, c.m00F0);
    Set(0x7E00F2, c.m00F2);
    Set(0x7E00F4, c.m00F4);
    QvSeedAccess m{w, rom.data(), len, 0};
    EXPECT_EQ(QvRenderSeedStep(&m, c.a, c.carry, c.x, 0x7E), c.want) << std::hex << int(c.a);
    // The result is also stored back at $0386, so it feeds the next call.
    EXPECT_EQ(At(0x7E0386), c.want);
  }
}

TEST_F(WipeRoutines, SeedStepAddressesTheGivenBank) {
  // Bank $C0 is the ROM: the store of $0386 is dropped and its reread gives
  // the ROM byte.
  QvTestRomPut8(rom, QvTestRomAt(0xC00386), 0x40);
  QvSeedAccess m{w, rom.data(), len, 0};
  EXPECT_EQ(QvRenderSeedStep(&m, 0, 0, 0, 0xC0), 0x80);
  // Still 0, so the dropped store was not sent to work RAM instead.
  EXPECT_EQ(At(0x7E0386), 0);
  EXPECT_EQ(rom[0x0386], 0x40);
  // Bank $00 is the low work RAM.
  Set(0x7E0386, 0x40);
  EXPECT_EQ(QvRenderSeedStep(&m, 0, 0, 0, 0x00), 0x80);
  EXPECT_EQ(At(0x7E0386), 0x80);
  // Bank $7F has its own $0386.
  memset(w->bytes, 0, sizeof w->bytes);
  Set(0x7F0386, 0x40);
  // A different value in bank $7E shows up any mix-up between the two banks.
  Set(0x7E0386, 0x99);
  EXPECT_EQ(QvRenderSeedStep(&m, 0, 0, 0, 0x7F), 0x80);
  EXPECT_EQ(At(0x7F0386), 0x80);
  EXPECT_EQ(At(0x7E0386), 0x99);
}

// Banks $00 to $3F and $80 to $BF show the low 8 KB of work RAM below $2000, registers above that,
// and ROM from $8000. Banks such as $40 and $C0 are ROM from offset 0.
TEST_F(WipeRoutines, ConsoleMapRoutesWorkRamRomAndNothing) {
  // Sits at the ROM offset matching $2000, so a register read that fell through to the ROM would
  // give 0x11 instead of 0.
  QvTestRomPut8(rom, 0x2000, 0x11);
  QvTestRomPut8(rom, 0x8000, 0x22);
  QvTestRomPut8(rom, 0xFE00, 0x33);
  QvTestRomPut8(rom, 0x001234, 0x44);
  Set(0x7E0123, 0x55);
  Set(0x7E1FFF, 0x66);
  Set(0x7F1234, 0x77);
  QvSeedAccess m{w, rom.data(), len, 0};
  EXPECT_EQ(QvSeedRead8(&m, 0x7F1234), 0x77);
  EXPECT_EQ(QvSeedRead8(&m, 0x000123), 0x55);
  EXPECT_EQ(QvSeedRead8(&m, 0x3F0123), 0x55);
  EXPECT_EQ(QvSeedRead8(&m, 0x801FFF), 0x66);
  EXPECT_EQ(QvSeedRead8(&m, 0x002000), 0x00) << "registers, not the ROM";
  EXPECT_EQ(QvSeedRead8(&m, 0x008000), 0x22);
  EXPECT_EQ(QvSeedRead8(&m, 0xC0FE00), 0x33);
  EXPECT_EQ(QvSeedRead8(&m, 0x401234), 0x44) << "bank $40 has no low work RAM";
  QvSeedWrite8(&m, 0x800100, 0xA1);
  EXPECT_EQ(At(0x7E0100), 0xA1);
  QvSeedWrite8(&m, 0x7F0010, 0xA2);
  EXPECT_EQ(At(0x7F0010), 0xA2);
  // Taken after the two writes that must land, so the next three, to ROM and registers, have to
  // leave it unchanged.
  std::vector<uint8_t> before(w->bytes, w->bytes + sizeof w->bytes);
  QvSeedWrite8(&m, 0xC00100, 0xA3);
  QvSeedWrite8(&m, 0x003000, 0xA4);
  QvSeedWrite8(&m, 0x400100, 0xA5);
  EXPECT_EQ(memcmp(before.data(), w->bytes, sizeof w->bytes), 0);
  EXPECT_EQ(rom[0x0100], 0);
  // With no images a read gives 0 and a write does nothing, so neither needs a check by the
  // caller.
  QvSeedAccess none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(QvSeedRead8(&none, 0x7E0000), 0);
  QvSeedWrite8(&none, 0x7E0000, 1);
}

TEST_F(WipeRoutines, SeedTracePrintsEachCallUnlessHeldOff) {
  // The variable is in place before the reset, and env restores nothing until the test ends, so it
  // has to stay in scope.
  QvTestEnv env("QV_XLAT_SEEDTRACE", "1");
  QvRenderWipeTestReset();
  Set(0x7E0386, 0x40);
  Set(0x7E0008, 0x05);
  Set(0x7E0351, 0x03);
  Set(0x7E00F0, 0x10);
  Set(0x7E00F2, 0x55);
  Set(0x7E00F4, 0x20);
  QvSeedAccess m{w, rom.data(), len, 0};
  testing::internal::CaptureStdout();
  QvRenderSeedStep(&m, 0xFE, 0, 0x12A0, 0x7E);
  // Only the first call is expected in the output. Its line shows the values going in: $0386 is
  // printed as 40, not as the 7F the step stores.
  m.quiet = 1;
  QvRenderSeedStep(&m, 0xFE, 1, 0x12A0, 0x7E);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "seedtrace call A=FE X=12A0 C=0 B=7E $0386=40 $0351=03 $0008=05 $00F0=10 $00F2=55 $00F4=20\n");

  // The traced wipe step holds the trace off; the plain one prints its call.
  Wipe(3, 5);
  // The direct calls above left their result and operands here. They are cleared so that the
  // wipe's trace line has known values.
  Set(0x7E0386, 0);
  Set(0x7E0008, 0);
  Set(0x7E00F0, 0);
  Set(0x7E00F2, 0);
  Set(0x7E00F4, 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(QvRenderWipeStepTraced(rom.data(), len, w, 0x0004, 0x7E), 0);
  Wipe(3, 5);
  // The traced step has stored its own result at $0386, so it is cleared again before the plain
  // step. The expected $0351=06 shows that the counter goes up before the seed step runs.
  Set(0x7E0386, 0);
  ASSERT_EQ(QvRenderWipeStep(rom.data(), len, w, 0x0004, 0x7E), 0);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "seedtrace call A=FE X=0004 C=0 B=7E $0386=00 $0351=06 $0008=00 $00F0=00 $00F2=00 $00F4=00\n");
}

// Same call with the variable removed and the access not marked quiet, so the silence comes from
// the switch alone.
TEST_F(WipeRoutines, SeedTraceIsSilentWhenTheSwitchIsUnset) {
  QvTestEnv env("QV_XLAT_SEEDTRACE", nullptr);
  QvRenderWipeTestReset();
  QvSeedAccess m{w, rom.data(), len, 0};
  testing::internal::CaptureStdout();
  QvRenderSeedStep(&m, 0xFE, 0, 0, 0x7E);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
