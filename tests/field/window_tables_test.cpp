/*
 * Checks QvRenderWindowShapeStep, which writes one of two buffers of HDMA-style tables into bank
 * $7F, picked from the state at $7E0126 and the flags at $7E0153. A test prepares the work RAM,
 * sets the input bytes, builds, and compares the table bytes with written-out entries. The
 * synthetic ROM supplies the wave words, while box size, scroll and colour come from work RAM. A
 * successful build also flips bit 0 of the flags, so with states 0 to 2 two builds in a row fill
 * both buffers. The last test goes through the field's own flip, whose ROM and in-use mark live
 * outside the fixture.
 */
#include "field/window_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/wram.h"
#include "support/synthetic_rom.h"

namespace {

// Lets unique_ptr hand the image back through QvWramFree, the partner of QvWramCreate, instead of
// delete.
struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

// One table entry in readable form. In an HDMA table the low seven bits of the count are the
// lines, and bit 7 asks for fresh data on each of them, so 0x87 and 7 both cover 7 lines. The
// source is the 16-bit address of the data.
struct Ent {
  uint8_t count;
  uint16_t source;
};

// The bytes of a table: the entries, then the ending 0.
std::vector<uint8_t> Encode(const std::vector<Ent>& entries) {
  std::vector<uint8_t> out;
  for (const Ent& e : entries) {
    out.push_back(e.count);
    // Low byte first: {7, 0x14F0} becomes 07 F0 14.
    out.push_back(uint8_t(e.source));
    out.push_back(uint8_t(e.source >> 8));
  }
  // Added even after an entry whose own count is 0, so {0, 0x14F0} at the end of a list is
  // expected as 00 F0 14 00.
  out.push_back(0);
  return out;
}

// Distance from a buffer 0 table to the same table in buffer 1. It is 696 bytes, so the two
// buffers together span 0x570 bytes, $7F:0F80 up to but not including $7F:14F0.
constexpr uint16_t kBuffer1 = 0x02B8;

// Gives each test its own zeroed work RAM and synthetic ROM. gtest makes one fixture per TEST_F,
// not per case, so tests that loop over cases must clear the RAM again themselves.
class WindowTables : public testing::Test {
 protected:
  std::unique_ptr<QvWram, WramFree> wram{QvWramCreate()};
  // Members are initialised in declaration order, so wram has to stay above this line.
  QvWram* w = wram.get();
  QvTestRom rom = QvTestRomMake();
  void SetUp() override { memset(w->bytes, 0, sizeof w->bytes); }

  // Gives 0 when a buffer was built and -1 when the step declined. Tests that go on to read tables
  // assert on the 0 first.
  int Build() { return QvRenderWindowShapeStep(w, rom.data(), int32_t(rom.size())); }
  void Set(uint32_t addr, uint8_t v) { QvWramWrite8(w, addr, v); }
  // The table at $7F:addr, as many bytes as want holds.
  std::vector<uint8_t> Bytes(uint16_t addr, size_t n) {
    std::vector<uint8_t> out(n);
    // The sum is cut to 16 bits, so a read running past $FFFF would wrap inside bank $7F rather
    // than leave it.
    for (size_t i = 0; i < n; i++) out[i] = QvWramRead8(w, 0x7F0000 | uint16_t(addr + i));
    return out;
  }
  void ExpectTable(uint16_t addr, const std::vector<Ent>& entries, const char* what) {
    // The ending 0 is compared too, so a table that carries on with another run of lines fails at
    // that byte.
    const std::vector<uint8_t> want = Encode(entries);
    EXPECT_EQ(Bytes(addr, want.size()), want) << what << " at $7F:" << std::hex << addr;
  }
};

// State 1 puts the box in the upper part. With size 40 the runs are a fixed 7 lines, 41 - 40 = 1
// above the box, 80 box lines split 10 + 60 + 10, the 1-line run again, 100 - 40 = 60 below, and a
// fixed 30.
TEST_F(WindowTables, TopBoxAtFullSizeGivesTheDesignationRuns) {
  Set(0x7E0126, 1);
  Set(0x7E0127, 40);
  ASSERT_EQ(Build(), 0);
  // Bit 0 was clear: buffer 1 was built and becomes live.
  EXPECT_EQ(QvWramRead8(w, 0x7E0153), 1);
  ExpectTable(kQvWindowTableT5 + kBuffer1,
              {{7, 0x1520}, {1, 0x1520}, {10, 0x1528}, {60, 0x1524}, {10, 0x1528}, {1, 0x1520}, {60, 0x1520},
               {30, 0x1520}},
              "T5");
  // Buffer 0 was not touched.
  EXPECT_EQ(Bytes(kQvWindowTableT5, 4), std::vector<uint8_t>(4, 0));
}

// Inputs and expected outcome of one buffer choice. A result of -1 goes with unchanged flags and
// no buffer written.
struct SelectCase {
  uint8_t state, flags;
  int result;
  uint8_t flagsAfter;
  int buffer;  // the buffer whose T1 was written, -1 none
};

// States 0 to 2 build the buffer that bit 0 does not name and flip the bit: clear builds buffer 1,
// set builds buffer 0. States 3 to 5 build buffer 1 only while the bit is set, then clear it, and
// decline when it is clear. States 6 and 255 decline even with the bit set. Bit 7 comes through
// unchanged, as 0x81 to 0x80 shows.
const SelectCase kSelect[] = {
    {0, 0x00, 0, 0x01, 1},    {0, 0x01, 0, 0x00, 0},    {2, 0x81, 0, 0x80, 0},  {3, 0x01, 0, 0x00, 1},
    {5, 0x01, 0, 0x00, 1},    {3, 0x00, -1, 0x00, -1},  {4, 0x00, -1, 0x00, -1}, {5, 0x80, -1, 0x80, -1},
    {6, 0x01, -1, 0x01, -1},  {255, 0x01, -1, 0x01, -1},
};

TEST_F(WindowTables, BufferChoiceFollowsTheLiveBitAndTheState) {
  for (const SelectCase& c : kSelect) {
    memset(w->bytes, 0, sizeof w->bytes);
    Set(0x7E0126, c.state);
    Set(0x7E0153, c.flags);
    // Taken after the inputs are set, so the comparison below sees only what the build itself
    // changed.
    std::vector<uint8_t> before(w->bytes, w->bytes + sizeof w->bytes);
    EXPECT_EQ(Build(), c.result) << int(c.state) << "/" << int(c.flags);
    EXPECT_EQ(QvWramRead8(w, 0x7E0153), c.flagsAfter) << int(c.state) << "/" << int(c.flags);
    for (int b = 0; b < 2; b++) {
      // A built T1 starts with a line count other than 0, and the RAM was cleared for this case,
      // so the first byte alone tells whether the buffer was written.
      const uint8_t first = QvWramRead8(w, 0x7F0000 | (kQvWindowTableT1 + (b ? kBuffer1 : 0)));
      EXPECT_EQ(first != 0, b == c.buffer) << int(c.state) << "/" << int(c.flags) << " buffer " << b;
    }
    if (c.result < 0) {
      EXPECT_EQ(memcmp(before.data(), w->bytes, sizeof w->bytes), 0) << "nothing is written";
    }
  }
}

TEST_F(WindowTables, MissingImagesBuildNothing) {
  // State 1 with clear flags would build buffer 1, so the refusals below come from the missing
  // images and not from the state.
  Set(0x7E0126, 1);
  std::vector<uint8_t> before(w->bytes, w->bytes + sizeof w->bytes);
  EXPECT_EQ(QvRenderWindowShapeStep(nullptr, rom.data(), int32_t(rom.size())), -1);
  EXPECT_EQ(QvRenderWindowShapeStep(w, nullptr, 0), -1);
  EXPECT_EQ(QvRenderWindowShapeStep(w, rom.data(), 0), -1);
  EXPECT_EQ(memcmp(before.data(), w->bytes, sizeof w->bytes), 0);
}

// Expected bytes written out in full, so this check does not lean on Encode.
struct RawCase {
  uint16_t table;
  std::vector<uint8_t> bytes;
};

// With no box each table is two runs, 100 lines (0x64) and 112 lines (0x70); T6 and T8 have bit 7
// set as well, giving 0xE4 and 0xF0. T6 moves on two bytes a line: 0x17C8 + 2 * 100 = 0x1890. T1
// and T5 use the same sources in both buffers, while the other tables have sources of their own
// per buffer.
TEST_F(WindowTables, NoBoxTablesByteForByteInBothBuffers) {
  const RawCase buffer0[] = {
      {kQvWindowTableT1, {0x64, 0xF0, 0x14, 0x70, 0xF0, 0x14, 0x00}},
      {kQvWindowTableT2, {0x64, 0x08, 0x15, 0x70, 0x08, 0x15, 0x00}},
      {kQvWindowTableT3, {0x64, 0x10, 0x15, 0x70, 0x10, 0x15, 0x00}},
      {kQvWindowTableT4, {0x64, 0x18, 0x15, 0x70, 0x18, 0x15, 0x00}},
      {kQvWindowTableT5, {0x64, 0x20, 0x15, 0x70, 0x20, 0x15, 0x00}},
      {kQvWindowTableT6, {0xE4, 0xC8, 0x17, 0xF0, 0x90, 0x18, 0x00}},
      {kQvWindowTableT7, {0x64, 0x2C, 0x15, 0x70, 0x2C, 0x15, 0x00}},
      {kQvWindowTableT8, {0xE4, 0xA8, 0x18, 0xF0, 0xEC, 0x18, 0x00}},
  };
  const RawCase buffer1[] = {
      {kQvWindowTableT1 + kBuffer1, {0x64, 0xF0, 0x14, 0x70, 0xF0, 0x14, 0x00}},
      {kQvWindowTableT2 + kBuffer1, {0x64, 0x0C, 0x15, 0x70, 0x0C, 0x15, 0x00}},
      {kQvWindowTableT3 + kBuffer1, {0x64, 0x14, 0x15, 0x70, 0x14, 0x15, 0x00}},
      {kQvWindowTableT4 + kBuffer1, {0x64, 0x1C, 0x15, 0x70, 0x1C, 0x15, 0x00}},
      {kQvWindowTableT5 + kBuffer1, {0x64, 0x20, 0x15, 0x70, 0x20, 0x15, 0x00}},
      {kQvWindowTableT6 + kBuffer1, {0xE4, 0xC8, 0x1A, 0xF0, 0x90, 0x1B, 0x00}},
      {kQvWindowTableT7 + kBuffer1, {0x64, 0x2E, 0x15, 0x70, 0x2E, 0x15, 0x00}},
      {kQvWindowTableT8 + kBuffer1, {0xE4, 0xC8, 0x17, 0xF0, 0x2C, 0x18, 0x00}},
  };
  // State 0, and the box states with no box open, give the same tables.
  for (uint8_t state : {0, 1, 2}) {
    memset(w->bytes, 0, sizeof w->bytes);
    Set(0x7E0126, state);
    // Starting with the bit set builds buffer 0 first. That build clears the bit, which is what
    // sends the second call to buffer 1 without touching the inputs again.
    Set(0x7E0153, 1);
    ASSERT_EQ(Build(), 0);
    for (const RawCase& c : buffer0)
      EXPECT_EQ(Bytes(c.table, c.bytes.size()), c.bytes) << "state " << int(state) << " $7F:" << std::hex << c.table;
    ASSERT_EQ(Build(), 0);  // bit 0 now clear: buffer 1
    for (const RawCase& c : buffer1)
      EXPECT_EQ(Bytes(c.table, c.bytes.size()), c.bytes) << "state " << int(state) << " $7F:" << std::hex << c.table;
  }
}

// One box build. The member a is the size byte for $7E0127, and offset is 0 or kBuffer1, whichever
// buffer the state and flags lead to.
struct BoxCase {
  uint8_t state, a, flags;
  uint16_t offset;
  std::vector<Ent> t1, t2, t4, t5, t6, t7;
};

// The box is 2a lines high, so a = 5 gives 10. State 1 has 41 - a lines above it and 100 - a
// below: 36 and 95. State 2 has 42 - a and 40 - a: 37 and 35. T6 sources count every line passed,
// the box included: 0x17D6 + 2 * (36 + 10) = 0x1832. T7 splits the box into 2a - 1 lines of
// per-line data and one closing line, and in buffer 0 its data starts at 0x1538 + 2 * (40 - a),
// which is 0x157E for a = 5.
TEST_F(WindowTables, BoxTablesForSmallAndLargeOpenings) {
  const BoxCase cases[] = {
      {1, 5, 0x01, 0,
       {{7, 0x14F0}, {36, 0x14F0}, {10, 0x14F4}, {95, 0x14F0}, {30, 0x14F0}},
       {{7, 0x1508}, {36, 0x1508}, {10, 0x14F8}, {95, 0x1508}, {30, 0x1508}},
       {{7, 0x1518}, {36, 0x1518}, {10, 0x14FC}, {95, 0x1518}, {30, 0x1518}},
       {{7, 0x1520}, {36, 0x1520}, {4, 0x1528}, {2, 0x1524}, {4, 0x1528}, {36, 0x1520}, {95, 0x1520}, {30, 0x1520}},
       {{0x87, 0x17C8}, {0xA4, 0x17D6}, {10, 0x1534}, {0xDF, 0x1832}, {0xC7, 0x18F0}},
       {{7, 0x152C}, {36, 0x152C}, {0x89, 0x157E}, {1, 0x1530}, {95, 0x152C}, {30, 0x152C}}},
      {1, 40, 0x01, 0,
       {{7, 0x14F0}, {1, 0x14F0}, {80, 0x14F4}, {60, 0x14F0}, {30, 0x14F0}},
       {{7, 0x1508}, {1, 0x1508}, {80, 0x14F8}, {60, 0x1508}, {30, 0x1508}},
       {{7, 0x1518}, {1, 0x1518}, {80, 0x14FC}, {60, 0x1518}, {30, 0x1518}},
       {{7, 0x1520}, {1, 0x1520}, {10, 0x1528}, {60, 0x1524}, {10, 0x1528}, {1, 0x1520}, {60, 0x1520}, {30, 0x1520}},
       {{0x87, 0x17C8}, {0x81, 0x17D6}, {80, 0x1534}, {0xBC, 0x1878}, {0xC7, 0x18F0}},
       {{7, 0x152C}, {1, 0x152C}, {0xCF, 0x1538}, {1, 0x1530}, {60, 0x152C}, {30, 0x152C}}},
      {2, 5, 0x00, kBuffer1,
       {{100, 0x14F0}, {29, 0x14F0}, {37, 0x14F0}, {10, 0x14F4}, {35, 0x14F0}},
       {{100, 0x150C}, {29, 0x150C}, {37, 0x150C}, {10, 0x1500}, {35, 0x150C}},
       {{100, 0x151C}, {29, 0x151C}, {37, 0x151C}, {10, 0x1504}, {35, 0x151C}},
       {{100, 0x1520}, {29, 0x1520}, {37, 0x1520}, {4, 0x1528}, {2, 0x1524}, {4, 0x1528}, {35, 0x1520}},
       {{0xE4, 0x1AC8}, {0x9D, 0x1B90}, {0xA5, 0x1BCA}, {10, 0x1536}, {0xA3, 0x1C28}},
       {{100, 0x152E}, {29, 0x152E}, {37, 0x152E}, {0x89, 0x1646}, {1, 0x1532}, {35, 0x152E}}},
      // The full box leaves 0 lines below it: the game's table ends there.
      {2, 40, 0x01, 0,
       {{100, 0x14F0}, {29, 0x14F0}, {2, 0x14F0}, {80, 0x14F4}, {0, 0x14F0}},
       {{100, 0x1508}, {29, 0x1508}, {2, 0x1508}, {80, 0x1500}, {0, 0x1508}},
       {{100, 0x1518}, {29, 0x1518}, {2, 0x1518}, {80, 0x1504}, {0, 0x1518}},
       {{100, 0x1520}, {29, 0x1520}, {2, 0x1520}, {10, 0x1528}, {60, 0x1524}, {10, 0x1528}, {0, 0x1520}},
       {{0xE4, 0x17C8}, {0x9D, 0x1890}, {0x82, 0x18CA}, {80, 0x1534}, {0x80, 0x196E}},
       {{100, 0x152C}, {29, 0x152C}, {2, 0x152C}, {0xCF, 0x1538}, {1, 0x1530}, {0, 0x152C}}},
      // States 3-5 fill buffer 1 with the box of state - 3.
      {4, 5, 0x01, kBuffer1,
       {{7, 0x14F0}, {36, 0x14F0}, {10, 0x14F4}, {95, 0x14F0}, {30, 0x14F0}},
       {{7, 0x150C}, {36, 0x150C}, {10, 0x14F8}, {95, 0x150C}, {30, 0x150C}},
       {{7, 0x151C}, {36, 0x151C}, {10, 0x14FC}, {95, 0x151C}, {30, 0x151C}},
       {{7, 0x1520}, {36, 0x1520}, {4, 0x1528}, {2, 0x1524}, {4, 0x1528}, {36, 0x1520}, {95, 0x1520}, {30, 0x1520}},
       {{0x87, 0x1AC8}, {0xA4, 0x1AD6}, {10, 0x1536}, {0xDF, 0x1B32}, {0xC7, 0x1BF0}},
       {{7, 0x152E}, {36, 0x152E}, {0x89, 0x1646}, {1, 0x1532}, {95, 0x152E}, {30, 0x152E}}},
  };
  for (const BoxCase& c : cases) {
    memset(w->bytes, 0, sizeof w->bytes);
    Set(0x7E0126, c.state);
    Set(0x7E0127, c.a);
    Set(0x7E0153, c.flags);
    ASSERT_EQ(Build(), 0);
    // Names the case in failures, since the same table checks run for each one.
    SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " a=" << int(c.a));
    ExpectTable(kQvWindowTableT1 + c.offset, c.t1, "T1");
    ExpectTable(kQvWindowTableT2 + c.offset, c.t2, "T2");
    ExpectTable(kQvWindowTableT4 + c.offset, c.t4, "T4");
    ExpectTable(kQvWindowTableT5 + c.offset, c.t5, "T5");
    ExpectTable(kQvWindowTableT6 + c.offset, c.t6, "T6");
    ExpectTable(kQvWindowTableT7 + c.offset, c.t7, "T7");
    // T3 keeps the no-box BG2 runs.
    const uint16_t bg2 = c.offset ? 0x1514 : 0x1510;
    ExpectTable(kQvWindowTableT3 + c.offset, {{100, bg2}, {112, bg2}}, "T3");
  }
}

// One T4 build with the BG3 wave on. The box run keeps its fixed source; the runs around it point
// into the wave data.
struct WaveCase {
  uint8_t state, a, flags;
  uint16_t offset;
  std::vector<Ent> t4;
};

TEST_F(WindowTables, Bg3WaveRunsTakeTheirPhaseFromTheLinesWritten) {
  const WaveCase cases[] = {
      {1, 5, 0x01, 0,
       {{0x87, 0x1D27}, {0x90, 0x1D43}, {0x90, 0x1D43}, {0x84, 0x1D43}, {10, 0x14FC}, {0x90, 0x1D3B},
        {0x90, 0x1D3B}, {0x90, 0x1D3B}, {0x90, 0x1D3B}, {0x90, 0x1D3B}, {0x90, 0x1D3B}, {0x90, 0x1D3B},
        {0x8D, 0x1D3B}, {0x90, 0x1D2F}, {0x8E, 0x1D2F}}},
      {1, 40, 0x00, kBuffer1,
       {{0x87, 0x1DA7}, {0x81, 0x1DC3}, {80, 0x14FC}, {0x90, 0x1DC7}, {0x90, 0x1DC7}, {0x90, 0x1DC7},
        {0x90, 0x1DC7}, {0x90, 0x1DC7}, {0x8A, 0x1DC7}, {0x90, 0x1DAF}, {0x8E, 0x1DAF}}},
      {2, 5, 0x01, 0,
       {{0x90, 0x1D27}, {0x90, 0x1D27}, {0x90, 0x1D27}, {0x90, 0x1D27}, {0x90, 0x1D27}, {0x88, 0x1D27},
        {0x90, 0x1D47}, {0x90, 0x1D47}, {0x89, 0x1D47}, {0x90, 0x1D2B}, {0x90, 0x1D2B}, {0x85, 0x1D2B},
        {10, 0x1504}, {0x90, 0x1D27}, {0x90, 0x1D27}, {0x83, 0x1D27}}},
      {0, 0, 0x01, 0,
       {{0x90, 0x1D27}, {0x90, 0x1D27}, {0x90, 0x1D27}, {0x90, 0x1D27}, {0x90, 0x1D27}, {0x90, 0x1D27},
        {0x90, 0x1D27}, {0x90, 0x1D27}, {0x90, 0x1D27}, {0x90, 0x1D27}, {0x90, 0x1D27}, {0x90, 0x1D27},
        {0x90, 0x1D27}}},
  };
  for (const WaveCase& c : cases) {
    memset(w->bytes, 0, sizeof w->bytes);
    Set(0x7E0126, c.state);
    Set(0x7E0127, c.a);
    Set(0x7E0153, c.flags);
    Set(0x7E1DFA, 1);  // the high byte alone turns the wave on
    ASSERT_EQ(Build(), 0);
    SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " a=" << int(c.a));
    ExpectTable(kQvWindowTableT4 + c.offset, c.t4, "T4");
    const uint16_t bg2 = c.offset ? 0x1514 : 0x1510;
    ExpectTable(kQvWindowTableT3 + c.offset, {{100, bg2}, {112, bg2}}, "T3 without its wave");
  }
}

// The BG2 wave replaces T3 with 13 runs of 16 lines, 208 in all. Each starts at the wave start,
// because 16 lines bring the phase back to 0, and the open box leaves no gap in them.
TEST_F(WindowTables, Bg2WaveReadsTheWaveStartOnly) {
  Set(0x7E0126, 1);
  Set(0x7E0127, 20);
  // Only the high byte of this switch is set, and the BG3 switch stays 0, so T4 must come out
  // without wave runs.
  Set(0x7E1DFD, 0x11);
  ASSERT_EQ(Build(), 0);  // buffer 1
  ExpectTable(kQvWindowTableT3 + kBuffer1, std::vector<Ent>(13, Ent{0x90, 0x1DA7}), "T3");
  // T4 keeps the BG3 words.
  ExpectTable(kQvWindowTableT4 + kBuffer1, {{7, 0x151C}, {21, 0x151C}, {40, 0x14FC}, {80, 0x151C}, {30, 0x151C}},
              "T4");
}

// Each of the 16 wave lines is the scroll word plus a ROM word plus the carry left by the line
// before. The sum starts again from the scroll word on each line; only the carry travels.
TEST_F(WindowTables, WaveLinesCarryFromLineToLineAndRepeat) {
  // Decoy words everywhere in the wave table, so a wrong phase shows.
  for (uint16_t j = 0; j < 64; j++) QvTestRomPut16(rom, QvTestRomAt(0xC0FF30 + 2 * j), uint16_t(0x0100 + j));
  // Phase $20 -> $21, read at $21 AND $3E = $20 + 4k.
  const uint16_t words[6] = {0x0800, 0x1000, 0x0001, 0x0FFF, 0x1001, 0x0000};
  // Chosen to hit both sides of the overflow: 0x0FFF stops at FFFF without a carry, while 0x1000
  // and 0x1001 go over and add 1 to the following line.
  for (int k = 0; k < 6; k++) QvTestRomPut16(rom, QvTestRomAt(0xC0FF50 + 4 * k), words[k]);
  QvWramWrite16(w, 0x7E1D87, 0x1111);
  QvWramWrite16(w, 0x7E1D89, 0x2222);
  QvWramWrite16(w, 0x7E1D8B, 0x3333);
  QvWramWrite16(w, 0x7E1D8D, 0x4444);
  // The horizontal base for the wave lines. The word after it, 0x1234, is copied to each line
  // unchanged.
  QvWramWrite16(w, 0x7E1D8F, 0xF000);
  QvWramWrite16(w, 0x7E1D91, 0x1234);
  // The build steps this phase by one before using it.
  Set(0x7E1DFB, 0x20);
  Set(0x7E1DF9, 1);
  Set(0x7E0121, 0xE5);
  Set(0x7E0BE0, 0x42);
  Set(0x7E0153, 1);  // buffer 0
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E1DFB), 0x21);
  //  F000+0800 = F800; F000+1000 = 10000 (carry); F000+0001+1 = F002;
  //  F000+0FFF = FFFF; F000+1001 = 10001 (carry); F000+0000+1 = F001.
  const uint16_t wantX[6] = {0xF800, 0x0000, 0xF002, 0xFFFF, 0x0001, 0xF001};
  for (uint32_t k = 0; k < 16; k++) {
    const uint16_t x = QvWramRead16(w, 0x7F1D27 + 4 * k);
    const uint16_t want = k < 6 ? wantX[k] : uint16_t(0xF000 + 0x0100 + 16 + 2 * k);
    EXPECT_EQ(x, want) << "line " << k;
    EXPECT_EQ(QvWramRead16(w, 0x7F1D29 + 4 * k), 0x1234) << "line " << k;
  }
  // The 64 bytes are stored twice in a row, so a 16-line run can start at any phase without
  // running off the end of the data.
  for (uint32_t j = 0; j < 64; j++)
    EXPECT_EQ(QvWramRead8(w, 0x7F1D67 + j), QvWramRead8(w, 0x7F1D27 + j)) << "byte " << j;
  EXPECT_EQ(QvWramRead8(w, 0x7F1DA7), 0) << "buffer 1's wave stays";
  EXPECT_EQ(QvWramRead16(w, 0x7F1508), 0x1111);
  EXPECT_EQ(QvWramRead16(w, 0x7F150A), 0x2222);
  EXPECT_EQ(QvWramRead16(w, 0x7F1510), 0x3333);
  EXPECT_EQ(QvWramRead16(w, 0x7F1512), 0x4444);
  EXPECT_EQ(QvWramRead16(w, 0x7F1518), 0) << "with a wave the BG3 words are not written";
  EXPECT_EQ(QvWramRead8(w, 0x7F152C), 0x42);
  EXPECT_EQ(QvWramRead8(w, 0x7F152D), 0xE5);
  EXPECT_EQ(QvWramRead8(w, 0x7F1530), 0x42);
  EXPECT_EQ(QvWramRead8(w, 0x7F1531), 0);
}

// With both wave switches at 0 the scroll words go straight into buffer 1's BG3 block. The phase
// byte must not move, and neither buffer's wave data may be written.
TEST_F(WindowTables, WithoutAWaveBg3WordsTakeTheCameraAndThePhaseStays) {
  QvWramWrite16(w, 0x7E1D8F, 0xABCD);
  QvWramWrite16(w, 0x7E1D91, 0x0123);
  Set(0x7E1DFB, 0x33);
  Set(0x7E0121, 0xE5);
  Set(0x7E0BE0, 0x42);
  ASSERT_EQ(Build(), 0);  // buffer 1
  EXPECT_EQ(QvWramRead16(w, 0x7F151C), 0xABCD);
  EXPECT_EQ(QvWramRead16(w, 0x7F151E), 0x0123);
  EXPECT_EQ(QvWramRead8(w, 0x7E1DFB), 0x33);
  EXPECT_EQ(QvWramRead8(w, 0x7F152E), 0x42);
  EXPECT_EQ(QvWramRead8(w, 0x7F152F), 0xE5);
  EXPECT_EQ(QvWramRead8(w, 0x7F1532), 0x42);
  EXPECT_EQ(QvWramRead8(w, 0x7F152C), 0) << "buffer 0's colour block stays";
  EXPECT_EQ(QvWramRead16(w, 0x7F1D27), 0);
  EXPECT_EQ(QvWramRead16(w, 0x7F1DA7), 0);
}

// Bit 7 of the flags selects this variant. Twelve saved bytes at $7F3467 fill the three scroll
// blocks in order, and the colour comes from $7F22C0 instead of $7E0BE0.
TEST_F(WindowTables, CameraOffTakesTheSavedScrollWordsAndColour) {
  // Twelve different bytes, so a swapped pair or a wrong block shows: A0 and A1 must read back as
  // the word A1A0.
  for (uint32_t i = 0; i < 12; i++) Set(0x7F3467 + i, uint8_t(0xA0 + i));
  Set(0x7F22C0, 0x5A);
  Set(0x7E0121, 0xE5);
  Set(0x7E0BE0, 0x42);  // not used in this variant
  Set(0x7E1DF9, 1);     // nor the wave
  Set(0x7E1DFB, 0x10);
  Set(0x7E0153, 0x81);
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0153), 0x80);
  EXPECT_EQ(QvWramRead16(w, 0x7F1508), 0xA1A0);
  EXPECT_EQ(QvWramRead16(w, 0x7F150A), 0xA3A2);
  EXPECT_EQ(QvWramRead16(w, 0x7F1510), 0xA5A4);
  EXPECT_EQ(QvWramRead16(w, 0x7F1512), 0xA7A6);
  EXPECT_EQ(QvWramRead16(w, 0x7F1518), 0xA9A8);
  EXPECT_EQ(QvWramRead16(w, 0x7F151A), 0xABAA);
  EXPECT_EQ(QvWramRead8(w, 0x7F152C), 0x5A);
  EXPECT_EQ(QvWramRead8(w, 0x7F152D), 0xE5);
  EXPECT_EQ(QvWramRead8(w, 0x7F1530), 0x5A);
  EXPECT_EQ(QvWramRead8(w, 0x7E1DFB), 0x10);
  EXPECT_EQ(QvWramRead16(w, 0x7F1D27), 0);
  // The tables are built as usual (the BG3 wave's runs included).
  ExpectTable(kQvWindowTableT4, std::vector<Ent>(13, Ent{0x90, 0x1D27}), "T4");
}

// The counter byte is given in both banks, with differing parity, to show which one the build
// reads.
struct ParityCase {
  int buffer;
  uint8_t at7F0351, at7E0351;
  uint16_t first, second;
};

// The byte at $7F0351 decides, together with the buffer: equal parity of counter and buffer gives
// 0x18A8, unequal gives 0x17C8. So buffer 1 with counter 3 takes 0x18A8 and with counter 0 takes
// 0x17C8.
TEST_F(WindowTables, TableHFollowsTheBufferParity) {
  const ParityCase cases[] = {
      {0, 0, 1, 0x18A8, 0x18EC}, {0, 1, 0, 0x17C8, 0x182C}, {0, 2, 0, 0x18A8, 0x18EC},
      {1, 1, 0, 0x18A8, 0x18EC}, {1, 0, 1, 0x17C8, 0x182C}, {1, 3, 0, 0x18A8, 0x18EC},
  };
  for (const ParityCase& c : cases) {
    memset(w->bytes, 0, sizeof w->bytes);
    Set(0x7E0153, c.buffer ? 0 : 1);
    Set(0x7F0351, c.at7F0351);
    Set(0x7E0351, c.at7E0351);
    ASSERT_EQ(Build(), 0);
    ExpectTable(kQvWindowTableT8 + (c.buffer ? kBuffer1 : 0), {{0xE4, c.first}, {0xF0, c.second}}, "T8");
  }
}

TEST_F(WindowTables, WritesOnlyTheTablesAndTheirRegisterBlocks) {
  // A changing pattern instead of zeros, so a stray write of 0 shows at nearly every address. It
  // also leaves the wave switches nonzero; $7E1DF9 holds 0xD2.
  for (size_t i = 0; i < sizeof w->bytes; i++) w->bytes[i] = uint8_t(i * 7 + 3);
  for (uint16_t j = 0; j < 64; j++) QvTestRomPut16(rom, QvTestRomAt(0xC0FF30 + 2 * j), uint16_t(0x9000 + j));
  Set(0x7E0126, 2);
  Set(0x7E0127, 20);
  Set(0x7E0153, 0x01);
  std::vector<uint8_t> before(w->bytes, w->bytes + sizeof w->bytes);
  ASSERT_EQ(Build(), 0);
  // The allowed places are the flags, the wave phase, the tables of both buffers, the scroll and
  // colour blocks, and the two 128-byte wave areas. $7F14F0 to $7F1507 is left out on purpose: T1
  // and the box runs point there, but the build must not write it.
  auto inside = [](uint32_t a) {
    return a == 0x7E0153 || a == 0x7E1DFB || (a >= 0x7F0F80 && a < 0x7F14F0) || (a >= 0x7F1508 && a < 0x7F1538) ||
           (a >= 0x7F1D27 && a < 0x7F1E27);
  };
  int outside = 0;
  for (uint32_t i = 0; i < sizeof w->bytes; i++) {
    if (w->bytes[i] != before[i] && !inside(kQvWramBase + i)) {
      // Lists at most five addresses but keeps counting, so one bad loop does not flood the log.
      if (outside++ < 5) ADD_FAILURE() << "changed $" << std::hex << kQvWramBase + i;
    }
  }
  EXPECT_EQ(outside, 0);
}

// The field's flip builds with the field's ROM and marks the tables in use;
// a state the live buffer has no table for, or no ROM, flips the bit itself.
TEST_F(WindowTables, FieldFlipBuildsWithTheFieldRomOrFlipsItself) {
  // The flip takes only the work RAM, so its ROM, hooks and in-use mark are state kept elsewhere.
  // Clear them first, or an earlier test could decide the outcome.
  QvFieldEngineReset();
  QvFieldTickTestReset();
  QvFieldTickHooksSet(nullptr);
  QvFieldRomSet(nullptr, 0);
  Set(0x7E0126, 1);
  Set(0x7E0127, 5);
  Set(0x7E0153, 1);
  QvFieldHdmaFlip(w);  // no ROM: the bit alone
  EXPECT_EQ(QvWramRead8(w, 0x7E0153), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7F0000 | kQvWindowTableT1), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7F0000 | (kQvWindowTableT1 + kBuffer1)), 0);
  EXPECT_EQ(QvFieldWindowTablesInUse(), 0);

  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  // The flip without a ROM has just cleared bit 0, and state 4 cannot build from there. This call
  // therefore only sets the bit again, which prepares the build in the next one.
  Set(0x7E0126, 4);
  QvFieldHdmaFlip(w);  // state 4 with bit 0 clear: nothing to build
  EXPECT_EQ(QvWramRead8(w, 0x7E0153), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7F0000 | (kQvWindowTableT1 + kBuffer1)), 0);
  EXPECT_EQ(QvFieldWindowTablesInUse(), 0);

  QvFieldHdmaFlip(w);  // state 4 with bit 0 set: buffer 1 with the top box
  EXPECT_EQ(QvWramRead8(w, 0x7E0153), 0);
  ExpectTable(kQvWindowTableT1 + kBuffer1, {{7, 0x14F0}, {36, 0x14F0}, {10, 0x14F4}, {95, 0x14F0}, {30, 0x14F0}},
              "T1");
  EXPECT_EQ(QvFieldWindowTablesInUse(), 1);
  // Leaves no ROM set for the tests that follow; the image belongs to this fixture and goes away
  // with it.
  QvFieldRomSet(nullptr, 0);
}

}  // namespace
