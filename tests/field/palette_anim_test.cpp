/*
 * Exercises the field palette animation: the tests build small ROM images and 12-byte records in a
 * work RAM, run the loader or the tick, and compare colours, record bytes, change reports and
 * trace text. The fixture holds the work RAM, the ROM and the list of reported changes, so most
 * tests write a record, tick, then read the record and the palettes back. What a record does on
 * its turn depends on the high four bits of its first byte, its kind. The last tests reach the
 * same tick through the field's hook and its step function, which bring their own ROM, enable flag
 * and trace label.
 */
#include "field/palette_anim.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/wram.h"
#include "support/anim_tables_rom.h"
#include "support/synthetic_rom.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

// Lets unique_ptr release the work RAM with QvWramFree, the counterpart of QvWramCreate, instead
// of delete.
struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using WramPtr = std::unique_ptr<QvWram, WramFree>;

using Record = std::array<uint8_t, 12>;

// Packs 5-bit channels with red lowest: Rgb(1, 2, 3) is 1 + 64 + 3072 = $0C41. Nothing is masked,
// so a channel above 31 would spill into the next one.
constexpr uint16_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return uint16_t(r | g << 5 | b << 10); }

// One report from the tick's callback. A level of -1 with flags 0 means that the base colours were
// restored; otherwise the level is the one just applied. The defaulted comparison is what lets
// EXPECT_EQ compare whole lists, order included.
struct Change {
  int32_t first, count, level, flags;
  bool operator==(const Change&) const = default;
};

// GoogleTest constructs a new fixture for each test, so records, ROM and reports never carry over.
// State held by the field engine lies outside it, which is why the last test resets the engine
// itself.
class PalAnim : public ::testing::Test {
 protected:
  void SetUp() override {
    w.reset(QvWramCreate());
    // With the RAM zeroed, a record that a test does not write has kind 0 and touches no colour,
    // so the effects seen come from the records written.
    memset(w->bytes, 0, sizeof w->bytes);
    rom = QvTestRomMake();
  }
  static uint32_t RecAt(int i) { return kQvPalAnimRecords + 12 * uint32_t(i); }
  // Bytes of a record: 0 kind and last frame index, 1 first colour, 2 count, 4 counter, 5 period.
  // Kinds 1 and 8 keep the frame index in byte 3 and the frame address in 6-7, and kind 8 an index
  // table pointer in 9-11. Kinds 4 and 5 use 3 as step, 6 as channel code, 7 as level and 8 as
  // target.
  void Rec(int i, const Record& r) {
    for (uint32_t k = 0; k < 12; k++) QvWramWrite8(w.get(), RecAt(i) + k, r[k]);
  }
  uint8_t RecByte(int i, uint32_t k) const { return QvWramRead8(w.get(), RecAt(i) + k); }
  // The base palette holds the source colours that kinds 4 and 5 compute from, so repeated steps
  // do not accumulate rounding.
  void Base(int colour, uint16_t v) { QvWramWrite16(w.get(), 0x7E2000 + 2 * uint32_t(colour), v); }
  // The working palette starts $200 bytes after the base one, room for 256 colours of two bytes;
  // colour 16 is at $7E:2220.
  void Work(int colour, uint16_t v) { QvWramWrite16(w.get(), 0x7E2200 + 2 * uint32_t(colour), v); }
  uint16_t BaseAt(int colour) const { return QvWramRead16(w.get(), 0x7E2000 + 2 * uint32_t(colour)); }
  uint16_t WorkAt(int colour) const { return QvWramRead16(w.get(), 0x7E2200 + 2 * uint32_t(colour)); }

  // The user pointer must be the address of a vector of Change, as Context passes it; the cast
  // cannot check that.
  static void OnChange(void* user, int32_t first, int32_t count, int32_t level, int32_t flags) {
    static_cast<std::vector<Change>*>(user)->push_back({first, count, level, flags});
  }
  // The context only borrows the fixture's memory. It is built afresh for each tick and must not
  // outlive the fixture.
  QvPalAnimContext Context(int enabled = 1, const char* tag = nullptr, uint32_t frame = 0) {
    return QvPalAnimContext{w.get(), enabled, tag, frame, OnChange, &changes, rom.data(), int32_t(rom.size())};
  }
  void Tick(int enabled = 1, const char* tag = nullptr, uint32_t frame = 0) {
    const QvPalAnimContext c = Context(enabled, tag, frame);
    QvFieldPalAnimTick(&c);
  }

  WramPtr w;
  QvTestRom rom;
  std::vector<Change> changes;
};

// ---- load ---------------------------------------------------------------------

TEST_F(PalAnim, LoadReadsRecordsOfFourSevenAndEightPlusNBytes) {
  const uint16_t pointer = 0x0100;
  QvTestAnimLocationPut(rom, 5, 0, 0x83);  // bit 7 of the set byte is not part of the set
  QvTestPalAnimSetPut(rom, 3, pointer,
                      QvTestAnimJoin({{0x05},                                                    // 1 byte: off
                                      QvTestPalAnimRecord(0x23, 16, 4, 2),                       // 4 bytes
                                      QvTestPalAnimRecord(0x13, 32, 2, 6, {0x00, 0x40, 0x99}),   // 7 bytes
                                      QvTestPalAnimRecord(0x82, 48, 3, 1, {0x00, 0x50, 0x77}, {9, 8, 7}),  // 10
                                      QvTestPalAnimRecord(0x40, 64, 5, 3),
                                      QvTestPalAnimRecord(0xA0, 80, 2, 1)}));
  // The $EE fill separates the bytes that the loader writes from those it leaves alone.
  memset(w->bytes + 0x0520, 0xEE, 12 * 12);
  QvFieldPalAnimLoad(w.get(), rom.data(), int32_t(rom.size()), 5);

  // The frame indexes of record 3 start 1 + 4 + 7 + 7 bytes into the set.
  const uint32_t indexes = uint32_t(kQvTestPalAnimRecords + pointer + 19);
  // Each loaded record gets bytes 3 and 4 cleared, even the off one, whose $05 becomes $00. Kind 8
  // does not copy its frame indexes: bytes 9-11 receive their address, low byte first, in bank
  // $FD. Bytes that a short record does not supply keep the fill.
  const Record expected[6] = {
      {0x00, 0xEE, 0xEE, 0x00, 0x00, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
      {0x23, 16, 4, 0x00, 0x00, 2, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
      {0x13, 32, 2, 0x00, 0x00, 6, 0x00, 0x40, 0x99, 0xEE, 0xEE, 0xEE},
      {0x82, 48, 3, 0x00, 0x00, 1, 0x00, 0x50, 0x77, uint8_t(indexes), uint8_t(indexes >> 8), 0xFD},
      {0x40, 64, 5, 0x00, 0x00, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
      {0xA0, 80, 2, 0x00, 0x00, 1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
  };
  for (int i = 0; i < 6; i++)
    for (uint32_t k = 0; k < 12; k++) EXPECT_EQ(RecByte(i, k), expected[i][k]) << "record " << i << " byte " << k;
  // Records beyond the end of the set are only switched off through byte 0; their index and
  // counter stay as they were.
  for (int i = 6; i < 12; i++) {
    EXPECT_EQ(RecByte(i, 0), 0) << "record " << i;
    for (uint32_t k = 1; k < 12; k++) EXPECT_EQ(RecByte(i, k), 0xEE) << "record " << i << " byte " << k;
  }
}

TEST_F(PalAnim, LoadDoesNothingAboveLocation511OrWithoutAnImage) {
  QvTestAnimLocationPut(rom, 512, 0, 1);
  QvTestAnimLocationPut(rom, 0, 0, 1);
  QvTestPalAnimSetPut(rom, 1, 0x0010, QvTestPalAnimRecord(0x20, 1, 2, 3));
  memset(w->bytes + 0x0520, 0xEE, 12 * 12);
  std::vector<uint8_t> before(w->bytes, w->bytes + kQvWramSize);
  for (int32_t location : {512, 0x7FFFFFFF, -1})
    QvFieldPalAnimLoad(w.get(), rom.data(), int32_t(rom.size()), location);
  QvFieldPalAnimLoad(w.get(), nullptr, 0, 0);
  QvFieldPalAnimLoad(nullptr, rom.data(), int32_t(rom.size()), 0);
  EXPECT_EQ(memcmp(before.data(), w->bytes, kQvWramSize), 0);
  // This load succeeds from the same tables, which shows that the calls above left the RAM alone
  // because of their arguments and not because there was nothing to load.
  QvFieldPalAnimLoad(w.get(), rom.data(), int32_t(rom.size()), 0);  // location 0 loads
  EXPECT_EQ(RecByte(0, 0), 0x20);
}

TEST_F(PalAnim, LoadPastTheEndOfTheImageGivesRecordsOff) {
  QvTestAnimLocationPut(rom, 2, 0, 1);
  QvTestPalAnimSetPut(rom, 1, 0x0010, QvTestPalAnimRecord(0x20, 1, 2, 3));
  memset(w->bytes + 0x0520, 0xEE, 12 * 12);
  // Only the size passed in is cut. The buffer still contains a valid set, so a read beyond the
  // stated size would switch record 0 on and fail the test.
  QvFieldPalAnimLoad(w.get(), rom.data(), 0x100000, 2);  // the tables lie beyond the image
  for (int i = 0; i < 12; i++) EXPECT_EQ(RecByte(i, 0), 0) << i;
}

// ---- kinds 1 and 8 -----------------------------------------------------------

TEST_F(PalAnim, Kind1CyclesThroughItsFramesAndWrapsToFrame0) {
  // Four frames of two colours at $F6:2000, each frame 4 bytes on.
  std::vector<uint16_t> frames;
  for (uint16_t f = 0; f < 4; f++) frames.insert(frames.end(), {uint16_t(0x0100 + f), uint16_t(0x0200 + f)});
  QvTestPalFramesPut(rom, 0x2000, frames);
  // The low four bits, 3, are the last index, so four frames take turns. The index advances before
  // the copy: the first tick shows frame 1, and frame 0 appears only after the wrap.
  Rec(0, {0x13, 16, 2, 0, 0, 1, 0x00, 0x20, 0, 0, 0, 0});
  Work(15, 0x7777);
  Work(18, 0x6666);
  const int shown[8] = {1, 2, 3, 0, 1, 2, 3, 0};
  for (int t = 0; t < 8; t++) {
    Tick();
    EXPECT_EQ(WorkAt(16), 0x0100 + shown[t]) << "tick " << t;
    EXPECT_EQ(WorkAt(17), 0x0200 + shown[t]) << "tick " << t;
    EXPECT_EQ(RecByte(0, 3), shown[t]);
    EXPECT_EQ(RecByte(0, 4), 0);
  }
  EXPECT_EQ(WorkAt(15), 0x7777);
  EXPECT_EQ(WorkAt(18), 0x6666);
  EXPECT_EQ(BaseAt(16), 0);  // the base palette is not touched
}

TEST_F(PalAnim, TheRecordActsWhenItsCounterReachesThePeriod) {
  QvTestPalFramesPut(rom, 0x2000, {0x1111, 0x2222});
  // With period 3 the counter goes 1, 2, and on the third tick returns to 0 as the record acts.
  // Until then neither the index nor the colours move.
  Rec(0, {0x11, 0, 1, 0, 0, 3, 0x00, 0x20, 0, 0, 0, 0});
  Tick();
  Tick();
  EXPECT_EQ(RecByte(0, 4), 2);
  EXPECT_EQ(WorkAt(0), 0);
  EXPECT_EQ(RecByte(0, 3), 0);
  Tick();
  EXPECT_EQ(RecByte(0, 4), 0);
  EXPECT_EQ(RecByte(0, 3), 1);
  EXPECT_EQ(WorkAt(0), 0x2222);
}

TEST_F(PalAnim, Kind1StrideDropsBit7OfTheCountButTheCopyTakesTheWholeByte) {
  // Count $82: frames are 2 colours apart, yet 130 colours are copied.
  std::vector<uint16_t> colours(140);
  for (size_t j = 0; j < colours.size(); j++) colours[j] = uint16_t(0x1000 + j);
  QvTestPalFramesPut(rom, 0x4000, colours);
  // The stride is ($82 & $7F) x 2 = 4 bytes, so frame 1 starts at the third colour, $1002. The
  // copy uses all of $82 and runs to colour 129, which leaves colour 130 as the guard.
  Rec(0, {0x11, 0, 0x82, 0, 0, 1, 0x00, 0x40, 0, 0, 0, 0});
  Work(130, 0x5555);
  Tick();  // frame 1: $4000 + 2 x 2 x 1
  EXPECT_EQ(WorkAt(0), 0x1002);
  EXPECT_EQ(WorkAt(129), 0x1002 + 129);
  EXPECT_EQ(WorkAt(130), 0x5555);
}

TEST_F(PalAnim, Kind1SourceAddressWrapsInBankF6) {
  QvTestPalFramesPut(rom, 0xFFFE, {0x1234, 0x4321});  // the second at $F6:0000
  Rec(0, {0x10, 4, 2, 0, 0, 1, 0xFE, 0xFF, 0, 0, 0, 0});
  Tick();
  EXPECT_EQ(RecByte(0, 3), 0);  // last index 0: it stays on frame 0
  EXPECT_EQ(WorkAt(4), 0x1234);
  EXPECT_EQ(WorkAt(5), 0x4321);
}

TEST_F(PalAnim, ACountOf0CopiesAllOfBank7EAndNothingElse) {
  // 65,536 colours from $F6:0000 over the working palette: the destination
  // wraps in bank $7E, so every word of it ends up with its source word and
  // bank $7F stays as it was. Record 11 acts last, so no record reads what
  // the copy left.
  for (uint32_t o = 0; o < 0x10000; o += 2) QvTestRomPut16(rom, 0x360000 + int32_t(o), uint16_t(o * 7 + 3));
  memset(w->bytes + 0x10000, 0x5A, 0x10000);
  Rec(11, {0x10, 0, 0, 0, 0, 1, 0x00, 0x00, 0, 0, 0, 0});
  Tick();
  int wrong = 0;
  for (uint32_t a = 0; a < 0x10000; a += 2) {
    // Undoes the destination offset: $7E:2200 takes source word 0 and $7E:0000 takes the one at
    // $DE00. The source values come from an odd multiplier, so no two words are alike and a
    // shifted copy cannot match.
    const uint32_t source = (a - 0x2200) & 0xFFFF;
    if (QvWramRead16(w.get(), 0x7E0000 + a) != uint16_t(source * 7 + 3)) wrong++;
  }
  EXPECT_EQ(wrong, 0);
  int touched = 0;
  for (uint32_t a = 0x10000; a < 0x20000; a++) touched += w->bytes[a] != 0x5A;
  EXPECT_EQ(touched, 0);
}

TEST_F(PalAnim, Kind8TakesItsFramesFromTheIndexTable) {
  // Index table [5, 0, 3] at $FD:8000; frames 2 colours (4 bytes) apart from
  // $F6:FFF0, so frame 5 wraps to $F6:0004.
  QvTestRomPutBlock(rom, QvTestRomAt(0xFD8000), {5, 0, 3});
  for (uint16_t a : {0, 3, 5})
    QvTestPalFramesPut(rom, uint16_t(0xFFF0 + 4 * a), {uint16_t(0x0A00 + a), uint16_t(0x0B00 + a)});
  // The last index is 2. The index goes 1, 2, 0, 1 and the table turns that into frames 0, 3, 5,
  // 0; it is the position in the table that advances, not the frame number.
  Rec(2, {0x82, 40, 2, 0, 0, 1, 0xF0, 0xFF, 0, 0x00, 0x80, 0xFD});
  const int index[4] = {1, 2, 0, 1};
  const uint16_t frame[4] = {0, 3, 5, 0};
  for (int t = 0; t < 4; t++) {
    Tick();
    EXPECT_EQ(RecByte(2, 3), index[t]) << t;
    EXPECT_EQ(WorkAt(40), 0x0A00 + frame[t]) << t;
    EXPECT_EQ(WorkAt(41), 0x0B00 + frame[t]) << t;
  }
}

TEST_F(PalAnim, Kind8ReadsAnIndexTableInBank7FFromTheWorkRam) {
  // A script's record may point at a table in the work RAM: bank $7F there is
  // not the ROM's bank $3F.
  QvWramWrite8(w.get(), 0x7F1000, 2);
  // A decoy: reading the table from the ROM would select frame 1 and give $0002, while the work
  // RAM's 2 selects frame 2 and gives $0003.
  QvTestRomPut8(rom, 0x3F1000, 1);
  QvTestPalFramesPut(rom, 0x2000, {0x0001, 0x0002, 0x0003});
  Rec(7, {0x80, 0, 1, 0, 0, 1, 0x00, 0x20, 0, 0x00, 0x10, 0x7F});
  Tick();
  EXPECT_EQ(WorkAt(0), 0x0003);
}

TEST_F(PalAnim, Kinds9To15UseTheIndexTableWithoutAdvancing) {
  QvTestRomPutBlock(rom, QvTestRomAt(0xFD8000), {5, 0, 3});
  QvTestPalFramesPut(rom, uint16_t(0x2000 + 4 * 5), {0x0A05, 0x0B05});
  // The index stays at 0 although the low four bits allow up to 2, so each tick shows frame
  // table[0] = 5, at $2000 + 4 x 5.
  for (uint8_t mode : {0x92, 0xA2, 0xF2}) {
    Rec(2, {mode, 40, 2, 0, 0, 1, 0x00, 0x20, 0, 0x00, 0x80, 0xFD});
    // Cleared so that the colour left by the previous mode cannot pass for this one's.
    Work(40, 0);
    Tick();
    Tick();
    EXPECT_EQ(RecByte(2, 3), 0) << int(mode);
    EXPECT_EQ(WorkAt(40), 0x0A05) << int(mode);
    EXPECT_EQ(WorkAt(41), 0x0B05) << int(mode);
  }
}

// ---- kinds 2 and 3 -----------------------------------------------------------

struct RotateCase {
  uint8_t mode, count;
  int from[4];  // colours 16-19 take the old colours named here
};

TEST_F(PalAnim, RotationsMoveColoursInBothPalettes) {
  // A count of 3 rotates four colours, one more than the count. Kind 2 moves each colour one place
  // down and the first to the end; kind 3 goes the other way.
  const RotateCase cases[] = {
      {0x20, 3, {17, 18, 19, 16}},
      {0x20, 0x83, {17, 18, 19, 16}},  // bit 7 of the count is not part of it
      {0x30, 3, {19, 16, 17, 18}},
  };
  for (const RotateCase& c : cases) {
    // The different offsets, $1000 and $2000, show that each palette rotates its own colours and
    // neither is copied from the other. Two colours on either side serve as guards.
    for (int i = 14; i < 22; i++) {
      Base(i, uint16_t(0x1000 + i));
      Work(i, uint16_t(0x2000 + i));
    }
    Rec(0, {c.mode, 16, c.count, 0, 0, 1, 0, 0, 0, 0, 0, 0});
    Tick();
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(BaseAt(16 + k), 0x1000 + c.from[k]) << int(c.mode) << " colour " << 16 + k;
      EXPECT_EQ(WorkAt(16 + k), 0x2000 + c.from[k]) << int(c.mode) << " colour " << 16 + k;
    }
    for (int i : {14, 15, 20, 21}) {
      EXPECT_EQ(BaseAt(i), 0x1000 + i);
      EXPECT_EQ(WorkAt(i), 0x2000 + i);
    }
  }
}

// ---- kind 4 --------------------------------------------------------------------

TEST_F(PalAnim, Kind4StepsTowardItsTargetAndStopsThere) {
  Base(16, Rgb(1, 2, 3));
  Rec(0, {0x40, 16, 1, 16, 0, 1, 0, 0, 64, 0, 0, 0});
  // The values fit base + (31 - base) x level / 256, rounded down for each channel. For red 1 at
  // level 32 that is 1 + 30 x 32 / 256 = 4.
  const uint16_t colour[4] = {Rgb(2, 3, 4), Rgb(4, 5, 6), Rgb(6, 7, 8), Rgb(8, 9, 10)};
  for (int t = 0; t < 4; t++) {
    Tick();
    EXPECT_EQ(RecByte(0, 7), 16 * (t + 1)) << t;
    EXPECT_EQ(WorkAt(16), colour[t]) << t;
    EXPECT_EQ(RecByte(0, 0), t < 3 ? 0x40 : 0x00) << t;
  }
  // Reaching the target set the mode to 0, so a further tick neither moves the level nor adds a
  // report.
  Tick();
  EXPECT_EQ(RecByte(0, 7), 64);
  EXPECT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes.back(), (Change{16, 1, 64, 1}));
}

// The sum has to be compared before it is cut to a byte: $140 would otherwise become $40, below
// the target, and the record would go on.
TEST_F(PalAnim, Kind4UpwardPast255StopsAtTheTarget) {
  Base(0, Rgb(0, 0, 0));
  Rec(0, {0x40, 0, 1, 0x80, 0, 1, 0, 0xC0, 0xF0, 0, 0, 0});
  Tick();  // $C0 + $80 = $140
  EXPECT_EQ(RecByte(0, 7), 0xF0);
  EXPECT_EQ(RecByte(0, 0), 0);
  EXPECT_EQ(changes, (std::vector<Change>{{0, 1, 0xF0, 1}}));
}

// The direction follows from the level being above the target, and the step is then subtracted.
// Going below 0 differs from passing the target: level 0 of this kind is the base colour itself,
// so the base is copied back.
TEST_F(PalAnim, Kind4DownwardStopsBelowItsTargetAndRestoresBelow0) {
  Base(3, Rgb(1, 2, 3));
  Base(4, Rgb(5, 6, 7));
  // 40 toward 20 by 16: 24, then 8 is below the target and stops at 20.
  Rec(0, {0x40, 3, 2, 16, 0, 1, 0, 40, 20, 0, 0, 0});
  Tick();
  EXPECT_EQ(RecByte(0, 7), 24);
  EXPECT_EQ(RecByte(0, 0), 0x40);
  Tick();
  EXPECT_EQ(RecByte(0, 7), 20);
  EXPECT_EQ(RecByte(0, 0), 0x00);
  // 32 toward 0 by 48: below 0, the base colours come back.
  Work(3, 0x7FFF);
  Work(4, 0x7FFF);
  Work(5, 0x7FFF);
  changes.clear();
  // 32 - 48 is -16, stored in the level byte as $F0, while the report carries -1 and not that
  // byte.
  Rec(0, {0x40, 3, 2, 48, 0, 1, 0, 32, 0, 0, 0, 0});
  Tick();
  EXPECT_EQ(WorkAt(3), Rgb(1, 2, 3));
  EXPECT_EQ(WorkAt(4), Rgb(5, 6, 7));
  EXPECT_EQ(WorkAt(5), 0x7FFF);
  EXPECT_EQ(RecByte(0, 0), 0);
  EXPECT_EQ(RecByte(0, 7), 0xF0);
  EXPECT_EQ(changes, (std::vector<Change>{{3, 2, -1, 0}}));
}

// One channel code with the colour and flags it should give. Where the flags contain $10 or $20,
// their low three bits name the channels: 1 red, 2 green, 4 blue. So $25 is kind 4 on red and
// blue, and $16 is kind 5 on green and blue.
struct ChannelCase {
  uint8_t code;
  uint16_t colour;
  int32_t flags;
};

// Left-out channels are not treated alike. Codes 3 and 6 set theirs to 0, while codes 1, 2, 4 and
// 5 keep the base value. Code 9 gives the same result as 6.
TEST_F(PalAnim, Kind4ChannelCodesMoveTheirChannelsOnly) {
  // Base (10, 20, 10) at level 128.
  const ChannelCase cases[] = {
      {0, Rgb(20, 25, 20), 1},    {1, Rgb(20, 20, 10), 0x21}, {2, Rgb(10, 25, 10), 0x22},
      {3, Rgb(20, 25, 0), 0x23},  {4, Rgb(10, 20, 20), 0x24}, {5, Rgb(20, 20, 20), 0x25},
      {6, Rgb(0, 25, 20), 0x26},  {9, Rgb(0, 25, 20), 0x26},
  };
  Base(7, Rgb(10, 20, 10));
  for (const ChannelCase& c : cases) {
    changes.clear();
    Rec(0, {0x40, 7, 1, 128, 0, 1, c.code, 0, 255, 0, 0, 0});
    Tick();
    EXPECT_EQ(WorkAt(7), c.colour) << "code " << int(c.code);
    EXPECT_EQ(changes, (std::vector<Change>{{7, 1, 128, c.flags}})) << "code " << int(c.code);
  }
}

TEST_F(PalAnim, Kind4WithAFixedLevelKeepsTheRecordOn) {
  Base(2, Rgb(1, 2, 3));
  // The counter starts at $BF so that one tick reaches the period $C0. The level applied is also
  // $C0; the stored level $33, the step and the target play no part, and the record never
  // finishes.
  Rec(0, {0x40, 2, 1, 16, 0xBF, 0xC0, 0, 0x33, 0x40, 0, 0, 0});
  Tick();
  EXPECT_EQ(WorkAt(2), Rgb(23, 23, 24));
  EXPECT_EQ(RecByte(0, 0), 0x40);
  EXPECT_EQ(RecByte(0, 7), 0x33);
  EXPECT_EQ(changes, (std::vector<Change>{{2, 1, 0xC0, 1}}));
}

TEST_F(PalAnim, Kind4And5TakeTheCountWithoutBit7) {
  Base(0, Rgb(31, 31, 31));
  for (int i = 0; i < 5; i++) Work(i, 0x1234);
  // Step, level and target are all 0, so the first turn already ends at black. $83 without bit 7
  // is 3, which is also the count reported.
  Rec(0, {0x50, 0, 0x83, 0, 0, 1, 0, 0, 0, 0, 0, 0});  // fades to level 0
  Tick();
  for (int i = 0; i < 3; i++) EXPECT_EQ(WorkAt(i), 0) << i;
  EXPECT_EQ(WorkAt(3), 0x1234);
  EXPECT_EQ(changes, (std::vector<Change>{{0, 3, 0, 0}}));
}

// ---- kind 5 --------------------------------------------------------------------

TEST_F(PalAnim, Kind5FadesInOnItsChannelsAndRestoresPast255) {
  Base(9, Rgb(20, 10, 30));
  // This kind scales the base by level / 256, so green 10 at level 128 becomes 5. 128 + 128 passes
  // 255, where full brightness equals the base: the base is restored and the level byte wraps to
  // 0.
  Rec(0, {0x50, 9, 1, 128, 0, 1, 1, 0, 255, 0, 0, 0});  // code 1: green and blue
  Tick();
  EXPECT_EQ(WorkAt(9), Rgb(20, 5, 15));
  EXPECT_EQ(RecByte(0, 7), 128);
  Tick();  // 256: the base colours come back
  EXPECT_EQ(WorkAt(9), Rgb(20, 10, 30));
  EXPECT_EQ(RecByte(0, 0), 0);
  EXPECT_EQ(RecByte(0, 7), 0x00);
  EXPECT_EQ(changes, (std::vector<Change>{{9, 1, 128, 0x16}, {9, 1, -1, 0}}));
}

// The last step, 55 - 100, falls below 0 but stops at the target with level 0. This mirrors kind
// 4, which restores below 0 and stops at its target above 255.
TEST_F(PalAnim, Kind5FadesOutOnEveryChannelAndStopsAtItsTarget) {
  Base(9, Rgb(20, 10, 30));
  Rec(0, {0x50, 9, 1, 100, 0, 1, 0, 255, 0, 0, 0, 0});
  const uint16_t colour[3] = {Rgb(12, 6, 18), Rgb(4, 2, 6), Rgb(0, 0, 0)};
  const int32_t level[3] = {155, 55, 0};
  for (int t = 0; t < 3; t++) {
    Tick();
    EXPECT_EQ(WorkAt(9), colour[t]) << t;
    EXPECT_EQ(RecByte(0, 7), level[t]) << t;
    EXPECT_EQ(RecByte(0, 0), t < 2 ? 0x50 : 0x00) << t;
  }
  Tick();
  EXPECT_EQ(changes, (std::vector<Change>{{9, 1, 155, 0}, {9, 1, 55, 0}, {9, 1, 0, 0}}));
}

TEST_F(PalAnim, Kind5ChannelCodesSelectFromTheTable) {
  // Base (20, 10, 30) at level 128: code 3 is blue only, 8 (as 6) red only.
  const ChannelCase cases[] = {
      {2, Rgb(10, 10, 15), 0x15},  // red and blue
      {3, Rgb(20, 10, 15), 0x14},
      {4, Rgb(10, 5, 30), 0x13},
      {8, Rgb(10, 10, 30), 0x11},
  };
  Base(9, Rgb(20, 10, 30));
  for (const ChannelCase& c : cases) {
    changes.clear();
    Rec(0, {0x50, 9, 1, 128, 0, 1, c.code, 0, 255, 0, 0, 0});
    Tick();
    EXPECT_EQ(WorkAt(9), c.colour) << "code " << int(c.code);
    EXPECT_EQ(changes, (std::vector<Change>{{9, 1, 128, c.flags}})) << "code " << int(c.code);
  }
}

// ---- the context ----------------------------------------------------------------

TEST_F(PalAnim, ADisabledContextRunsOnlyKinds4And5) {
  QvTestPalFramesPut(rom, 0x2000, {0x0101, 0x0202, 0x0303, 0x0404});
  // Both entries select frame 1, so kinds 8 and 9 show $0202 whatever their index is.
  QvTestRomPutBlock(rom, QvTestRomAt(0xFD8000), {1, 1});
  for (int i = 0; i < 80; i++) {
    Base(i, Rgb(31, 31, 31) - uint16_t(i));
    Work(i, uint16_t(0x0800 + i));
  }
  Rec(0, {0x11, 0, 1, 0, 0, 1, 0x00, 0x20, 0, 0, 0, 0});         // kind 1
  Rec(1, {0x20, 10, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0});               // kind 2
  Rec(2, {0x30, 20, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0});               // kind 3
  Rec(3, {0x81, 30, 1, 0, 0, 1, 0x00, 0x20, 0, 0x00, 0x80, 0xFD});  // kind 8
  Rec(4, {0x91, 40, 1, 0, 0, 1, 0x00, 0x20, 0, 0x00, 0x80, 0xFD});  // kind 9
  Rec(5, {0x40, 50, 1, 64, 0, 1, 0, 0, 255, 0, 0, 0});            // kind 4
  Rec(6, {0x50, 60, 1, 64, 0, 1, 0, 0, 255, 0, 0, 0});            // kind 5
  // Disabled, the picture kinds still count and advance their index; only their colour writes are
  // held back. Kinds 4 and 5 write and report as usual.
  Tick(0);
  for (int i : {0, 10, 11, 12, 20, 21, 22, 30, 40}) {
    EXPECT_EQ(WorkAt(i), 0x0800 + i) << i;
    EXPECT_EQ(BaseAt(i), Rgb(31, 31, 31) - i) << i;
  }
  EXPECT_NE(WorkAt(50), 0x0800 + 50);
  EXPECT_NE(WorkAt(60), 0x0800 + 60);
  EXPECT_EQ(changes.size(), 2u);
  for (int i = 0; i < 7; i++) EXPECT_EQ(RecByte(i, 4), 0) << i;  // every counter went round
  EXPECT_EQ(RecByte(0, 3), 1);                                     // and the frame indexes moved
  EXPECT_EQ(RecByte(3, 3), 1);
  // Record 0 went to frame 1 unseen, so it now returns to frame 0. The rotations skipped above are
  // not made up for: each palette moves by one place only.
  Tick(1);
  EXPECT_EQ(WorkAt(0), 0x0101);  // frame 0 again
  EXPECT_EQ(WorkAt(10), 0x0800 + 11);
  EXPECT_EQ(WorkAt(20), 0x0800 + 22);
  EXPECT_EQ(WorkAt(30), 0x0202);
  EXPECT_EQ(WorkAt(40), 0x0202);
}

// The records cover both line forms: a step of each kind, a restore below 0, a restore past 255
// and a target reached. The trace prints the level after the step but the raw count and code,
// hence cnt=81 and k=9.
TEST_F(PalAnim, TraceLinesNameTheRecordAndTheLevel) {
  Rec(1, {0x40, 0x10, 2, 0x10, 0, 1, 0, 0x00, 0x40, 0, 0, 0});
  Rec(2, {0x50, 0x20, 1, 0x80, 0, 1, 2, 0x00, 0xFF, 0, 0, 0});
  Rec(3, {0x40, 0x30, 1, 0x30, 0, 1, 0, 0x20, 0x00, 0, 0, 0});
  Rec(4, {0x50, 0x40, 1, 0x80, 0, 1, 0, 0xC0, 0xFF, 0, 0, 0});
  Rec(5, {0x41, 0x50, 0x81, 0x10, 0, 1, 9, 0x00, 0x10, 0, 0, 0});
  std::vector<uint8_t> start(w->bytes, w->bytes + kQvWramSize);
  {
    QvTestNotes notes;
    Tick(1, "objslot", 7);
    EXPECT_EQ(notes.text,
              "objslot f7 rec=$052C mode=40 dst=10 cnt=02 step=10 acc=10 lim=40 k=0 (white)\n"
              "objslot f7 rec=$0538 mode=50 dst=20 cnt=01 step=80 acc=80 lim=FF k=2\n"
              "objslot f7 rec=$0544 mode4 restore dst=30 cnt=01 acc=F0\n"
              "objslot f7 rec=$0550 restore dst=40 cnt=01 acc=40\n"
              "objslot f7 rec=$055C mode=41 dst=50 cnt=81 step=10 acc=10 lim=10 k=9 (white)\n");
  }
  // The first tick moved levels and switched records off. Without this copy the second tick would
  // have less to trace, and its silence would prove little about the missing tag.
  memcpy(w->bytes, start.data(), kQvWramSize);
  QvTestNotes quiet;
  Tick(1, nullptr, 7);
  EXPECT_EQ(quiet.text, "");
}

TEST_F(PalAnim, TheFieldHookTicksWithItsImageRomAndLabel) {
  QvTestPalFramesPut(rom, 0x2000, {0x0101, 0x0202});
  Rec(0, {0x11, 0, 1, 0, 0, 1, 0x00, 0x20, 0, 0, 0, 0});
  Rec(1, {0x40, 0x10, 1, 0x10, 0, 1, 0, 0x00, 0x40, 0, 0, 0});
  QvTestNotes notes;
  QvFieldPalAnimTickHook(nullptr, w.get(), rom.data(), int32_t(rom.size()), 3, 0, nullptr);
  EXPECT_EQ(WorkAt(0), 0);  // disabled: kind 1 stands still
  EXPECT_EQ(notes.text, "");
  // The disabled call already advanced both records, so kind 1 wraps to frame 0 here and the level
  // goes from $10 to $20.
  QvFieldPalAnimTickHook(nullptr, w.get(), rom.data(), int32_t(rom.size()), 4, 1, "objslot");
  EXPECT_EQ(WorkAt(0), 0x0101);
  EXPECT_EQ(notes.Count("objslot f4 rec=$052C mode=40 dst=10 cnt=01 step=10 acc=20 lim=40 k=0 (white)\n"), 1);
  // With no work RAM or no context the calls must simply return.
  QvFieldPalAnimTickHook(nullptr, nullptr, rom.data(), int32_t(rom.size()), 5, 1, nullptr);
  QvFieldPalAnimTick(nullptr);
}

TEST_F(PalAnim, ModesWithoutAnActionOnlyCount) {
  for (uint8_t mode : {0x00, 0x0F, 0x60, 0x7F}) {
    Rec(0, {mode, 0, 4, 0, 0, 2, 0, 0, 0, 0, 0, 0});
    Base(0, 0x1111);
    Base(1, 0x2222);
    std::vector<uint8_t> before(w->bytes, w->bytes + kQvWramSize);
    Tick();
    EXPECT_EQ(RecByte(0, 4), 1);
    Tick();
    EXPECT_EQ(RecByte(0, 4), 0);  // the record's turn: nothing to do
    // Only the counters (every record's) moved.
    for (uint32_t i = 0; i < 12; i++) before[0x0520 + 12 * i + 4] = w->bytes[0x0520 + 12 * i + 4];
    // The counters were copied into the snapshot first, so the comparison covers the rest of the
    // work RAM, both palettes included.
    EXPECT_EQ(memcmp(before.data(), w->bytes, kQvWramSize), 0) << int(mode);
    EXPECT_TRUE(changes.empty());
  }
}

// The field tick's caller: every kind runs (the context is enabled), the
// colour frames come from the ROM registered with the field, the trace counts
// the field's palette steps and is tagged "objslot" only while the switch is on.
TEST_F(PalAnim, TheFieldsStepRunsEveryKindFromTheFieldsRomAndTagsItsTraceObjslot) {
  QvTestNotes notes;
  QvFieldEngineReset();
  QvFieldTickHooksSet(nullptr);
  QvFieldTickTestReset();
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  const std::vector<uint8_t> bytes = sc.Bytes();
  QvFieldState* s = QvFieldStateCreate(nullptr, bytes.data(), int32_t(bytes.size()), nullptr);
  ASSERT_NE(s, nullptr);
  QvTestPalFramesPut(rom, 0x2000, {0x0101, 0x0202});
  // Clears the twelve records in the field's own work RAM, which is separate from the fixture's
  // and is not covered by SetUp.
  for (uint32_t k = 0; k < 12 * 12; k++) QvWramWrite8(s->wram, kQvPalAnimRecords + k, 0);
  const Record kind1 = {0x11, 0, 1, 0, 0, 1, 0x00, 0x20, 0, 0, 0, 0};
  const Record kind4 = {0x40, 0x10, 1, 0x10, 0, 1, 0, 0x00, 0x40, 0, 0, 0};
  for (uint32_t k = 0; k < 12; k++) {
    QvWramWrite8(s->wram, kQvPalAnimRecords + k, kind1[k]);
    QvWramWrite8(s->wram, kQvPalAnimRecords + 12 + k, kind4[k]);
  }
  {
    // Set explicitly so that a value in the surrounding environment cannot turn the trace on for
    // this step.
    QvTestEnv off("QV_OBJSLOTTRACE", nullptr);
    QvFieldPalAnimStep(s);
  }
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E2200), 0x0202);  // kind 1, frame 1
  EXPECT_EQ(QvWramRead8(s->wram, kQvPalAnimRecords + 12 + 7), 0x10);
  EXPECT_EQ(notes.Count("rec=$"), 0);
  // Puts the step count back, so the traced step below reports f0 although it is the second one;
  // the records keep their progress, as acc=20 shows.
  QvFieldTickTestReset();
  {
    QvTestEnv on("QV_OBJSLOTTRACE", "1");
    QvFieldPalAnimStep(s);
  }
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E2200), 0x0101);
  EXPECT_EQ(notes.Count("objslot f0 rec=$052C mode=40 dst=10 cnt=01 step=10 acc=20 lim=40 k=0 (white)\n"), 1);
  QvFieldPalAnimStep(nullptr);
  QvFieldStateFree(s);
  QvFieldEngineReset();
}

}  // namespace
