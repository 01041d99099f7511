/*
 * Exercises animated tiles driven by two tables in work RAM: twelve 5-byte entries and twelve
 * 32-byte slots. The load fills both from the set a location names in the ROM image. Each tick
 * then raises a step counter, moves one half of the entries by the increment of their current
 * frame and reports every upload through a callback. The probe works backwards from an accumulator
 * to the frame uploaded last. Tests either load a synthetic image or write entries directly, then
 * compare RAM and the recorded uploads.
 */
#include "field/tile_anim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/rom_image.h"
#include "field/field_state.h"
#include "field/palette_anim.h"
#include "field/wram.h"
#include "support/anim_tables_rom.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using WramPtr = std::unique_ptr<QvWram, WramFree>;

struct Upload {
  uint32_t dest;
  uint8_t bank;
  uint16_t source;
  int32_t length;
  bool operator==(const Upload&) const = default;
};
void PrintTo(const Upload& u, std::ostream* os) {
  *os << std::hex << "{" << u.dest << ", " << int(u.bank) << ", " << u.source << ", " << std::dec << u.length << "}";
}

// The user pointer must be a vector of Upload, so a tick given Record has to be given &uploads as
// well.
void Record(void* user, uint32_t word_addr, uint8_t bank, uint16_t source, int32_t length) {
  static_cast<std::vector<Upload>*>(user)->push_back({word_addr, bank, source, length});
}

class TileAnim : public ::testing::Test {
 protected:
  // Zeroed RAM also puts the step counter at 0, so the first tick makes it 1 and moves entries
  // 6-11. Tests that want entries 0-5 at once write 1 or 0xFF to the counter first.
  void SetUp() override {
    QvFieldTileAnimTestReset();
    w.reset(QvWramCreate());
    memset(w->bytes, 0, sizeof w->bytes);
    // Every entry off unless a test turns it on.
    for (int n = 0; n < 12; n++) QvWramWrite16(w.get(), EntryAt(n) + 2, 0x8000);
    rom = QvTestRomMake();
  }
  void TearDown() override { QvFieldTileAnimTestReset(); }
  // An entry holds the accumulator at +0, the destination word at +2 and the source bank at +4.
  // Bit 15 of the destination turns it off.
  static uint32_t EntryAt(int n) { return kQvTileAnimEntries + 5 * uint32_t(n); }
  // A slot holds eight increment words, then eight source words from +16.
  static uint32_t SlotAt(int n) { return kQvTileAnimSlots + 32 * uint32_t(n); }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(w.get(), a); }
  uint16_t Ram16(uint32_t a) const { return QvWramRead16(w.get(), a); }
  // An entry that is on, with its slot's eight increments and sources.
  void Entry(int n, uint16_t acc, uint16_t dest, const uint16_t inc[8], const uint16_t src[8], uint8_t bank = 0x7F) {
    QvWramWrite16(w.get(), EntryAt(n), acc);
    QvWramWrite16(w.get(), EntryAt(n) + 2, dest);
    QvWramWrite8(w.get(), EntryAt(n) + 4, bank);
    for (uint32_t k = 0; k < 8; k++) {
      QvWramWrite16(w.get(), SlotAt(n) + 2 * k, inc[k]);
      QvWramWrite16(w.get(), SlotAt(n) + 16 + 2 * k, src[k]);
    }
  }
  void Load(int32_t location) { QvFieldTileAnimLoad(w.get(), rom.data(), int32_t(rom.size()), location); }
  WramPtr w;
  QvTestRom rom;
  std::vector<Upload> uploads;
};

// The sources are 0x80 apart, the 128 bytes of one upload, so a recorded source tells its frame:
// 0x8100 is frame 2.
constexpr uint16_t kSources[8] = {0x8000, 0x8080, 0x8100, 0x8180, 0x8200, 0x8280, 0x8300, 0x8380};

// ---- load ----------------------------------------------------------------------

TEST_F(TileAnim, LoadFillsEntriesAndSlotsAndRepeatsShortLists) {
  // 0xC2 without its top two bits is 2, the set written below.
  QvTestAnimLocationPut(rom, 9, 0xC2, 0);  // bits 6-7 are not part of the set
  std::vector<std::vector<uint8_t>> records = {
      QvTestTileAnimRecord(2, 0x2100, {1, 2}, {0x8000, 0x8080}),
      QvTestTileAnimRecord(4, 0x2200, {3, 4, 5, 6}, {0x9000, 0x9080, 0x9100, 0x9180}),
      QvTestTileAnimRecord(8, 0x2300, {10, 11, 12, 13, 14, 15, 16, 255},
                           {0xA000, 0xA080, 0xA100, 0xA180, 0xA200, 0xA280, 0xA300, 0xA380}),
      QvTestTileAnimRecord(5, 0x2400, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 5, 6, 7, 8}),  // 8 frames
  };
  for (int n = 4; n < 12; n++) records.push_back(QvTestTileAnimOff());
  QvTestTileAnimSetPut(rom, 2, 0x0040, QvTestAnimJoin(records));
  // The 0xEE fill makes bytes the load leaves alone tell apart from zeros it writes.
  memset(w->bytes + 0x05B0, 0xEE, 60);
  memset(w->bytes + 0x10400, 0xEE, 12 * 32);
  Load(9);

  const uint16_t dest[4] = {0x2100, 0x2200, 0x2300, 0x2400};
  for (int n = 0; n < 4; n++) {
    EXPECT_EQ(Ram16(EntryAt(n)), 0) << n;
    EXPECT_EQ(Ram16(EntryAt(n) + 2), dest[n]) << n;
    EXPECT_EQ(Ram(EntryAt(n) + 4), 0x7F) << n;
  }
  // The image holds increments as bytes and the load multiplies them by 4. The 255 becomes 1020,
  // which would not fit a byte.
  const uint16_t inc[4][8] = {{4, 8, 4, 8, 4, 8, 4, 8},
                              {12, 16, 20, 24, 12, 16, 20, 24},
                              {40, 44, 48, 52, 56, 60, 64, 1020},
                              {4, 4, 4, 4, 4, 4, 4, 4}};
  // Lists of two or four frames are repeated to fill all eight places, so a frame number of 0-7
  // finds a valid source whatever the list's length.
  const uint16_t src[4][8] = {{0x8000, 0x8080, 0x8000, 0x8080, 0x8000, 0x8080, 0x8000, 0x8080},
                              {0x9000, 0x9080, 0x9100, 0x9180, 0x9000, 0x9080, 0x9100, 0x9180},
                              {0xA000, 0xA080, 0xA100, 0xA180, 0xA200, 0xA280, 0xA300, 0xA380},
                              {1, 2, 3, 4, 5, 6, 7, 8}};
  for (int n = 0; n < 4; n++) {
    for (uint32_t k = 0; k < 8; k++) {
      EXPECT_EQ(Ram16(SlotAt(n) + 2 * k), inc[n][k]) << n << " " << k;
      EXPECT_EQ(Ram16(SlotAt(n) + 16 + 2 * k), src[n][k]) << n << " " << k;
    }
  }
  // Entries off: byte 3 only; their slots are not used.
  for (int n = 4; n < 12; n++) {
    for (uint32_t k = 0; k < 5; k++) EXPECT_EQ(Ram(EntryAt(n) + k), k == 3 ? 0x80 : 0xEE) << n << " " << k;
  }
  for (uint32_t a = SlotAt(4); a < SlotAt(12); a++) ASSERT_EQ(Ram(a), 0xEE) << std::hex << a;
}

TEST_F(TileAnim, AnEntryOffFirstLeavesTheNextEntrysDataInSlot0WhileItsStepReadsSlot1) {
  QvTestAnimLocationPut(rom, 3, 1, 0);
  std::vector<std::vector<uint8_t>> records = {
      QvTestTileAnimOff(),
      QvTestTileAnimRecord(2, 0x2100, {1, 2}, {0x8000, 0x8080}),
      QvTestTileAnimRecord(4, 0x2200, {3, 4, 5, 6}, {0x9000, 0x9080, 0x9100, 0x9180}),
  };
  for (int n = 3; n < 12; n++) records.push_back(QvTestTileAnimOff());
  QvTestTileAnimSetPut(rom, 1, 0x0000, QvTestAnimJoin(records));
  Load(3);
  // The load moves on to the next slot only after an entry that is on, while the tick picks the
  // slot by entry number. With entry 0 off, entry 1's list lands in slot 0, but entry 1 plays slot
  // 1, which holds entry 2's list.
  EXPECT_EQ(Ram16(SlotAt(0) + 16), 0x8000);  // entry 1's data
  EXPECT_EQ(Ram16(SlotAt(1) + 16), 0x9000);  // entry 2's data
  EXPECT_EQ(Ram16(SlotAt(2) + 16), 0x0000);

  QvWramWrite8(w.get(), kQvTileAnimSteps, 0xFF);  // the step makes it $00: entries 0-5
  QvFieldTileAnimTick(w.get(), Record, &uploads);
  // Entry 2 reads slot 2, which no record filled, so its source is 0 and its accumulator gets an
  // increment of 0.
  EXPECT_EQ(uploads, (std::vector<Upload>{{0x2100, 0x7F, 0x9000, 128}, {0x2200, 0x7F, 0x0000, 128}}));
  EXPECT_EQ(Ram16(EntryAt(1)), 12);  // slot 1's first increment, 3 x 4
  EXPECT_EQ(Ram16(EntryAt(2)), 0);
}

TEST_F(TileAnim, LoadDoesNothingAboveLocation511OrWithoutAnImage) {
  // Location 512 gets a valid set, so unchanged RAM shows that the limit stopped the load, not a
  // lack of data.
  QvTestAnimLocationPut(rom, 512, 1, 0);
  QvTestTileAnimSetPut(rom, 1, 0x0000, QvTestTileAnimRecord(2, 0x2100, {1, 2}, {0x8000, 0x8080}));
  memset(w->bytes + 0x05B0, 0xEE, 60);
  std::vector<uint8_t> before(w->bytes, w->bytes + kQvWramSize);
  for (int32_t location : {512, 1000, -1}) Load(location);
  QvFieldTileAnimLoad(w.get(), nullptr, 0, 0);
  QvFieldTileAnimLoad(nullptr, rom.data(), int32_t(rom.size()), 0);
  EXPECT_EQ(memcmp(before.data(), w->bytes, kQvWramSize), 0);
}

TEST_F(TileAnim, LoadPastTheEndOfTheImageGivesEightFrameEntriesAtWord0) {
  memset(w->bytes + 0x05B0, 0xEE, 60);
  memset(w->bytes + 0x10400, 0xEE, 12 * 32);
  // The length claims only 0x1000 bytes, so the tables lie past the end and read as 0. A
  // destination of 0 has bit 15 clear, which leaves the entries on, and a frame count of 0 is
  // taken as eight.
  QvFieldTileAnimLoad(w.get(), rom.data(), 0x1000, 4);
  for (int n = 0; n < 12; n++) {
    EXPECT_EQ(Ram16(EntryAt(n)), 0) << n;
    EXPECT_EQ(Ram16(EntryAt(n) + 2), 0) << n;
    EXPECT_EQ(Ram(EntryAt(n) + 4), 0x7F) << n;
  }
  for (uint32_t a = SlotAt(0); a < SlotAt(12); a++) ASSERT_EQ(Ram(a), 0) << std::hex << a;
}

// ---- tick -----------------------------------------------------------------------

TEST_F(TileAnim, OddStepsMoveEntries6To11AndEvenStepsEntries0To5) {
  const uint16_t inc[8] = {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10};
  // Destinations 0x40 apart identify the entry behind each upload: entry 6 has 0x2180.
  for (int n = 0; n < 12; n++) Entry(n, 0, uint16_t(0x2000 + 0x40 * n), inc, kSources);
  QvFieldTileAnimTick(w.get(), Record, &uploads);  // $051D: 0 -> 1
  EXPECT_EQ(Ram(kQvTileAnimSteps), 1);
  ASSERT_EQ(uploads.size(), 6u);
  for (int i = 0; i < 6; i++) EXPECT_EQ(uploads[size_t(i)].dest, 0x2000u + 0x40 * uint32_t(6 + i));
  for (int n = 0; n < 12; n++) EXPECT_EQ(Ram16(EntryAt(n)), n < 6 ? 0 : 0x10) << n;
  uploads.clear();
  QvFieldTileAnimTick(w.get(), Record, &uploads);
  EXPECT_EQ(Ram(kQvTileAnimSteps), 2);
  ASSERT_EQ(uploads.size(), 6u);
  EXPECT_EQ(uploads[0].dest, 0x2000u);
  for (int n = 0; n < 12; n++) EXPECT_EQ(Ram16(EntryAt(n)), 0x10) << n;
}

TEST_F(TileAnim, EveryStepUploadsEvenWhenTheFrameStays) {
  // Only frame 0 has an increment. The counter runs from 1 to 8 and entry 0 moves on 2, 4, 6 and
  // 8, adding 4 x 0x40 = 0x0100.
  const uint16_t inc[8] = {0x40, 0, 0, 0, 0, 0, 0, 0};
  Entry(0, 0, 0x2800, inc, kSources);
  for (int t = 0; t < 8; t++) QvFieldTileAnimTick(w.get(), Record, &uploads);
  // Four even steps, all in frame 0 ($0100 after them is still below $0200).
  EXPECT_EQ(uploads, (std::vector<Upload>(4, Upload{0x2800, 0x7F, 0x8000, 128})));
  EXPECT_EQ(Ram16(EntryAt(0)), 0x0100);
}

TEST_F(TileAnim, TheFrameIsBits9To11AndTheAccumulatorWraps) {
  const uint16_t inc[8] = {0x0200, 0x0200, 0x0200, 0x0200, 0x0200, 0x0200, 0x0200, 0x0300};
  // Bits 9-11 of 0xFF00 give frame 7, the one frame with an increment of 0x0300. The sum 0x10200
  // keeps its low 16 bits, 0x0200, which is frame 1.
  Entry(0, 0xFF00, 0x2800, inc, kSources, 0x7E);
  // The tick raises the counter before it picks a half, so 1 becomes 2 and entry 0 moves.
  QvWramWrite8(w.get(), kQvTileAnimSteps, 1);
  QvFieldTileAnimTick(w.get(), Record, &uploads);  // frame 7: + $0300 wraps to $0200
  EXPECT_EQ(Ram16(EntryAt(0)), 0x0200);
  QvWramWrite8(w.get(), kQvTileAnimSteps, 1);
  QvFieldTileAnimTick(w.get(), Record, &uploads);  // frame 1
  EXPECT_EQ(Ram16(EntryAt(0)), 0x0400);
  // The sources belong to frames 7 and 1, the frames before each addition: the upload uses the old
  // accumulator.
  EXPECT_EQ(uploads, (std::vector<Upload>{{0x2800, 0x7E, 0x8380, 128}, {0x2800, 0x7E, 0x8080, 128}}));
}

TEST_F(TileAnim, EntriesOffStandStillAndWithoutAnUploadOnlyAccumulatorsMove) {
  const uint16_t inc[8] = {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10};
  Entry(0, 0x0004, 0x8000, inc, kSources);  // bit 15: off
  Entry(1, 0x0004, 0x2000, inc, kSources);
  QvWramWrite8(w.get(), kQvTileAnimSteps, 1);
  QvFieldTileAnimTick(w.get(), Record, &uploads);
  EXPECT_EQ(Ram16(EntryAt(0)), 0x0004);
  EXPECT_EQ(uploads, (std::vector<Upload>{{0x2000, 0x7F, 0x8000, 128}}));
  QvWramWrite8(w.get(), kQvTileAnimSteps, 1);
  QvFieldTileAnimTick(w.get(), nullptr, nullptr);
  // Both ticks counted, the one without a callback too: 0x0004 + 2 x 0x10 = 0x0024.
  EXPECT_EQ(Ram16(EntryAt(1)), 0x0024);
  QvFieldTileAnimTick(nullptr, Record, &uploads);
  EXPECT_EQ(uploads.size(), 1u);
}

// ---- probe ----------------------------------------------------------------------

TEST_F(TileAnim, ProbeFindsTheFrameUploadedLast) {
  // Accumulator $0400. Exactly one: less increment 2 (0) it is frame 2;
  // every other frame lands on 1 or 7.
  const uint16_t one[8] = {0x0200, 0x0600, 0, 0x0200, 0x0200, 0x0200, 0x0200, 0x0200};
  // Two: less $0200 it is frame 1, less 0 frame 2.
  const uint16_t two_fit[8] = {0x0600, 0x0200, 0, 0x0600, 0x0600, 0x0600, 0x0600, 0x0200};
  // None: 0 less $0200 is frame 7, less 0 frame 0.
  const uint16_t none[8] = {0x0200, 0, 0, 0, 0, 0, 0, 0};
  // An upload is followed by adding its own frame's increment. The probe therefore takes each
  // frame's increment off the accumulator and keeps the frame if the result falls in that same
  // frame. For entry 0, 0x0400 less 0 is frame 2 and fits, while 0x0400 less 0x0600 wraps to
  // 0xFE00, frame 7, and does not fit frame 1.
  Entry(0, 0x0400, 0x2800, one, kSources, 0x7E);
  Entry(1, 0x0400, 0x2800, two_fit, kSources);
  Entry(2, 0x0000, 0x2800, none, kSources);
  Entry(3, 0x0400, 0x8000, one, kSources);
  uint16_t dest = 0xAAAA, source = 0xAAAA;
  uint8_t bank = 0xAA;
  // The result is 1 when exactly one frame fits, -1 when none or several do, and 0 for an entry
  // that is off, a bad index or no RAM.
  EXPECT_EQ(QvFieldTileAnimProbe(w.get(), 0, &dest, &bank, &source), 1);
  EXPECT_EQ(dest, 0x2800);
  EXPECT_EQ(bank, 0x7E);
  EXPECT_EQ(source, 0x8100);
  dest = 0xAAAA, source = 0xAAAA, bank = 0xAA;
  EXPECT_EQ(QvFieldTileAnimProbe(w.get(), 1, &dest, &bank, &source), -1);
  EXPECT_EQ(QvFieldTileAnimProbe(w.get(), 2, &dest, &bank, &source), -1);
  EXPECT_EQ(dest, 0xAAAA);  // nothing given when it is not certain
  EXPECT_EQ(source, 0xAAAA);
  EXPECT_EQ(QvFieldTileAnimProbe(w.get(), 3, &dest, &bank, &source), 0);
  for (int32_t bad : {-1, 12, 1000}) EXPECT_EQ(QvFieldTileAnimProbe(w.get(), bad, &dest, &bank, &source), 0);
  EXPECT_EQ(QvFieldTileAnimProbe(nullptr, 0, &dest, &bank, &source), 0);
  // The outputs are optional; a caller may ask for the result alone.
  EXPECT_EQ(QvFieldTileAnimProbe(w.get(), 0, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(dest, 0xAAAA);
}

// ---- the load of a location ---------------------------------------------------

class TileAnimRom : public TileAnim {
 protected:
  // Call this after the last change to rom: the image is loaded from a file written here, so later
  // edits do not reach it. The assertions only leave this helper, not the test that called it.
  void Register() {
    QvRomTestReset();
    QvTestRomTrust(rom);
    ASSERT_EQ(QvRomLoad(QvTestWriteFile(dir.File("r.sfc"), rom).c_str()), 1);
  }
  // The loaded image outlives the fixture, since QvRenderTileAnimLoad finds it without being
  // passed one. It has to be dropped here or the next test would start with it.
  void TearDown() override {
    QvRomTestReset();
    QvRomTestDigestSet(nullptr);
    TileAnim::TearDown();
  }
  QvTestDir dir;
  QvTestEnv noPatch{"QV_ROM_MEMPATCH", nullptr};
};

TEST_F(TileAnimRom, LocationLoadRunsBothLoadsFromTheRegisteredImageAndTraces) {
  // The location names tile set 1 and palette set 2, so one call must fill both tables.
  QvTestAnimLocationPut(rom, 0x1A, 1, 2);
  std::vector<std::vector<uint8_t>> tiles = {QvTestTileAnimOff(),
                                             QvTestTileAnimRecord(2, 0x2100, {1, 2}, {0x8000, 0x8080})};
  for (int n = 2; n < 12; n++) tiles.push_back(QvTestTileAnimOff());
  QvTestTileAnimSetPut(rom, 1, 0x0000, QvTestAnimJoin(tiles));
  QvTestPalAnimSetPut(rom, 2, 0x0010, QvTestPalAnimRecord(0x20, 1, 2, 3));
  Register();
  QvFieldEngineReset();
  // The tick, the step counter and $0153 get distinct values so that each field of the trace line
  // can be told apart.
  QvFieldEngineGet()->tick = 42;
  QvWramWrite8(w.get(), kQvTileAnimSteps, 0x05);
  QvWramWrite8(w.get(), 0x7E0153, 0x01);

  QvTestEnv trace("QV_TILEANIMTRACE", "1");
  testing::internal::CaptureStdout();
  QvRenderTileAnimLoad(w.get(), 0x1A);
  // The first dump is three entries of five bytes. Entry 1 reads 0000 0021 7F: accumulator 0,
  // destination 0x2100 low byte first, bank 0x7F. The second is slot 0's increments, 1 x 4 and 2 x
  // 4 repeated, stored there because entry 0 is off.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "tileanim load f42 loc 01A 051D=05 0153=01 05B0=0000008000000000217F0000008000"
            " 7F0400=04000800040008000400080004000800\n");
  EXPECT_EQ(Ram16(EntryAt(1) + 2), 0x2100);
  EXPECT_EQ(Ram(kQvPalAnimRecords), 0x20);
  EXPECT_EQ(Ram(kQvPalAnimRecords + 5), 3);
}

TEST_F(TileAnimRom, LocationLoadDoesNothingWithoutAnImage) {
  QvRomTestReset();
  memset(w->bytes + 0x05B0, 0xEE, 60);
  std::vector<uint8_t> before(w->bytes, w->bytes + kQvWramSize);
  // The trace is switched on to show that a load without an image prints nothing either.
  QvTestEnv trace("QV_TILEANIMTRACE", "1");
  testing::internal::CaptureStdout();
  QvRenderTileAnimLoad(w.get(), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(memcmp(before.data(), w->bytes, kQvWramSize), 0);
  // With an image registered, the null RAM is the only reason left to stop. The check is that the
  // call returns.
  Register();
  QvRenderTileAnimLoad(nullptr, 3);
}

}  // namespace
