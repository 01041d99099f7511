/*
 * Checks the field code that moves bank $7F of a work RAM image to video RAM, together with the
 * caption line set-up, the staging blank, the effect slot search and the unsigned divide. The
 * fixture tests start from zeroed work RAM and a reset port state, poke their inputs, call the
 * function and read back what it left. Block copies end in one of two places: a plain image when
 * one is passed, otherwise the sink. The sink recorder is never passed in, so it has to be alive
 * before the call whose writes it collects.
 */
#include "field/vram_transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "data/vram_sink.h"
#include "field/staging_track.h"
#include "field/vm_port_state.h"
#include "field/wram.h"
#include "support/synthetic_rom.h"
#include "support/vram_sink_recorder.h"

namespace {

// Pairs QvWramCreate with QvWramFree, so the image is released even when an ASSERT leaves a test
// early.
struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

class VramTransfer : public testing::Test {
 protected:
  std::unique_ptr<QvWram, WramFree> wram{QvWramCreate()};
  // Borrowed from wram and initialised from it, so it has to stay declared after it.
  QvWram* w = wram.get();

  void SetUp() override {
    memset(w->bytes, 0, sizeof w->bytes);
    QvVmPortStateTestReset();
  }
  // $7F:from on gets 1, 2, 3, ... (wrapping inside the bank).
  void FillBank7F(uint16_t from, int n) {
    // The cast keeps the offset in 16 bits: from $FFF8, i = 8 lands on $7F:0000 and stores 9.
    for (int i = 0; i < n; i++) QvWramWrite8(w, 0x7F0000 + uint16_t(from + i), uint8_t(i + 1));
  }
  static std::vector<uint8_t> Counting(int first, int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; i++) v.push_back(uint8_t(first + i));
    return v;
  }
};

// ---- Block copy ----

TEST_F(VramTransfer, ABlockCrossingTheBankEndReachesTheSinkInTwoParts) {
  QvTestVramRecorder rec;
  FillBank7F(0xFFF8, 16);
  // Eight bytes remain before the bank ends, which is 4 words, so the second part goes to $7FFE +
  // 4 = $8002, masked to $0002.
  EXPECT_EQ(QvFieldVramBlockCopy(w, nullptr, 0x7FFE, 0xFFF8, 16), 16);
  ASSERT_EQ(rec.writes.size(), 2u);
  EXPECT_EQ(rec.writes[0].word, 0x7FFEu);
  EXPECT_EQ(rec.writes[0].bytes, Counting(1, 8));
  EXPECT_EQ(rec.writes[1].word, 0x0002u);  // (w + 8 / 2) AND $7FFF
  EXPECT_EQ(rec.writes[1].bytes, Counting(9, 8));
}

TEST_F(VramTransfer, ABlockInsideTheBankIsOneTransferAndZeroMeansTheWholeBank) {
  QvTestVramRecorder rec;
  FillBank7F(0xFFF0, 16);
  QvFieldVramBlockCopy(w, nullptr, 0x1234, 0xFFF0, 16);  // ends exactly at the bank's end
  ASSERT_EQ(rec.writes.size(), 1u);
  EXPECT_EQ(rec.writes[0].word, 0x1234u);
  EXPECT_EQ(rec.writes[0].bytes, Counting(1, 16));

  rec.writes.clear();
  // A count of 0 stands for 65536 bytes. From $8000 the first part is $8000 bytes, or $4000 words,
  // which puts the second at $0100 + $4000 = $4100.
  EXPECT_EQ(QvFieldVramBlockCopy(w, nullptr, 0x0100, 0x8000, 0), 65536);
  ASSERT_EQ(rec.writes.size(), 2u);
  EXPECT_EQ(rec.writes[0].bytes.size(), 0x8000u);
  EXPECT_EQ(rec.writes[1].word, 0x4100u);
  EXPECT_EQ(rec.writes[1].bytes.size(), 0x8000u);
}

TEST_F(VramTransfer, AnImageTakesTheBytesWrappingAtSixtyFourKilobytesAndNotTheSink) {
  QvTestVramRecorder rec;
  auto image = std::make_unique<QvVramPlain>();
  memset(image->bytes, 0xEE, sizeof image->bytes);
  FillBank7F(0xFFFE, 4);
  // Word $7FFF is byte $FFFE of the image, so source and destination wrap after the same two
  // bytes. The $EE fill shows that the neighbours on both sides stay untouched.
  EXPECT_EQ(QvFieldVramBlockCopy(w, image.get(), 0x7FFF, 0xFFFE, 4), 4);
  EXPECT_EQ(image->bytes[0xFFFE], 1);
  EXPECT_EQ(image->bytes[0xFFFF], 2);
  EXPECT_EQ(image->bytes[0x0000], 3);  // from $7F:0000
  EXPECT_EQ(image->bytes[0x0001], 4);
  EXPECT_EQ(image->bytes[0x0002], 0xEE);
  EXPECT_EQ(image->bytes[0xFFFD], 0xEE);
  EXPECT_TRUE(rec.writes.empty());
}

TEST_F(VramTransfer, WithoutAWorkRamImageNothingMoves) {
  QvTestVramRecorder rec;
  EXPECT_EQ(QvFieldVramBlockCopy(nullptr, nullptr, 0, 0, 16), 0);
  EXPECT_TRUE(rec.writes.empty());
}

TEST_F(VramTransfer, AnUploadGoesToTheInstalledSink) {
  QvTestVramRecorder rec;
  const uint8_t bytes[4] = {9, 8, 7, 6};
  QvFieldVramUpload(0x5000, bytes, 4);
  QvFieldVramUpload(0x5000, bytes, 0);  // nothing for an empty transfer
  ASSERT_EQ(rec.writes.size(), 1u);
  EXPECT_EQ(rec.writes[0].word, 0x5000u);
  EXPECT_EQ(rec.writes[0].bytes, std::vector<uint8_t>(bytes, bytes + 4));
}

// ---- Caption line ----

struct LineCase {
  uint8_t column, row;  // $0BE3, $0BE4
  uint16_t c;
  uint16_t word, count, next;  // $0BE5, $0BE7, $0BE1
  uint8_t nextRow;
};

class CaptionLine : public VramTransfer, public testing::WithParamInterface<LineCase> {};

TEST_P(CaptionLine, SetsUpTheRowsTransfer) {
  const LineCase& k = GetParam();
  QvWramWrite8(w, 0x7E0BE3, k.column);
  QvWramWrite8(w, 0x7E0BE4, k.row);
  QvWramWrite8(w, 0x7E0146, 0x41);
  QvWramWrite8(w, 0x7E01DA, 0x77);
  QvFieldCaptionLine(w, k.c);
  // The word is $7000 + (row AND 63) * 32 + (column AND 31), and the count is 64 - 2 * column
  // after the same mask. Column 5, row 3 gives $7000 + $60 + 5 = $7065 and 64 - 10 = 54.
  EXPECT_EQ(QvWramRead16(w, 0x7E0BE5), k.word);
  EXPECT_EQ(QvWramRead16(w, 0x7E0BE7), k.count);
  EXPECT_EQ(QvWramRead16(w, 0x7E0BE1), k.next);
  EXPECT_EQ(QvWramRead8(w, 0x7E0BE4), k.nextRow);
  EXPECT_EQ(QvWramRead8(w, 0x7E0BE3), k.column);  // the column stays for the next line
  EXPECT_EQ(QvWramRead8(w, 0x7E01D9), k.column & 0x1F);
  EXPECT_EQ(QvWramRead8(w, 0x7E01DA), 0);
  // Bit 5 is set and the other bits survive: $41 becomes $61.
  EXPECT_EQ(QvWramRead8(w, 0x7E0146), 0x61);
}

INSTANTIATE_TEST_SUITE_P(Rows, CaptionLine,
                         testing::Values(LineCase{0, 0, 10, 0x7000, 64, 11, 1},
                                         LineCase{5, 3, 0x0100, 0x7065, 54, 0x0101, 4},
                                         LineCase{0xE5, 63, 7, 0x77E5, 54, 8, 64},   // column bits 5-7 ignored
                                         LineCase{5, 64, 7, 0x7005, 54, 8, 65},      // row 64 wraps to row 0
                                         LineCase{31, 255, 0xFFFF, 0x77FF, 2, 0x0000, 0}));

// ---- Staging blank ----

TEST_F(VramTransfer, TheStagingBlankRepeatsTheBlockAndClearsOnlyItsOwnFlags) {
  QvTestRom rom = QvTestRomMake();
  for (int i = 0; i < 32; i++) QvTestRomPut8(rom, 0x120000 + i, uint8_t(0xA0 + i));
  QvTestRomPut8(rom, 0x120020, 0x55);  // past the block: never used
  QvWramWrite8(w, 0x7ED000, 0x99);
  // The flags are marked well past the blanked area first, because clearing too many would not
  // show if they were 0 already. The blank covers $800 bytes, so 1024 word flags must drop.
  QvVramTrackMark(0xC800, 0xE000, 1);
  // The result equals the last byte of the 32-byte block, $A0 + 31 = $BF.
  EXPECT_EQ(QvFieldStagingBlank(w, rom.data(), int32_t(rom.size())), 0xBF);
  for (uint32_t i = 0; i < 0x800; i++) ASSERT_EQ(QvWramRead8(w, 0x7EC800 + i), 0xA0 + (i & 31)) << i;
  EXPECT_EQ(QvWramRead8(w, 0x7ED000), 0x99);
  const uint8_t* flags = QvVmPortStateGet()->trackFlags;
  for (int i = 0; i < 1024; i++) ASSERT_EQ(flags[i], 0) << i;
  for (int i = 1024; i < kQvStagingWords; i++) ASSERT_EQ(flags[i], 1) << i;
}

TEST_F(VramTransfer, WithoutARomTheStagingBlankIsZero) {
  memset(w->bytes + 0xC800, 0x33, 0x800);
  EXPECT_EQ(QvFieldStagingBlank(w, nullptr, 0), 0);
  for (uint32_t i = 0; i < 0x800; i++) ASSERT_EQ(QvWramRead8(w, 0x7EC800 + i), 0) << i;
  QvTestRom shortRom(0x120010, 0x44);  // the block half past the image's end
  memset(w->bytes + 0xC800, 0x33, 0x800);
  // Bytes 0-15 come from the image and 16-31 read as 0, so the last byte, and with it the result,
  // is 0.
  EXPECT_EQ(QvFieldStagingBlank(w, shortRom.data(), int32_t(shortRom.size())), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7EC800 + 15), 0x44);
  EXPECT_EQ(QvWramRead8(w, 0x7EC800 + 16), 0);
}

// ---- Effect slots ----

TEST_F(VramTransfer, TheEffectSlotIsTheFirstOfEightWithAZeroModeByte) {
  EXPECT_EQ(QvVmPortEffectSlot(w), 0);
  QvWramWrite8(w, 0x7E0520, 0x40);
  QvWramWrite8(w, 0x7E0521 + 12, 0xFF);  // only byte 0 counts
  EXPECT_EQ(QvVmPortEffectSlot(w), 12);
  // Records are 12 bytes apart. Filling k = 0 to 6 leaves the eighth, at 7 * 12 = 84, as the last
  // one a script may get.
  for (uint32_t k = 0; k < 7; k++) QvWramWrite8(w, 0x7E0520 + 12 * k, 0x10);
  EXPECT_EQ(QvVmPortEffectSlot(w), 84);
  QvWramWrite8(w, 0x7E0520 + 84, 0x01);
  EXPECT_EQ(QvVmPortEffectSlot(w), -1);  // records 8-11 are not the scripts'
  EXPECT_EQ(QvVmPortEffectSlot(nullptr), -1);
}

// ---- Divide ----

TEST(C0Divide, GivesTheUnsignedQuotientAndAllOnesForZero) {
  struct Case {
    uint16_t dividend;
    uint8_t divisor;
    uint16_t quotient;
  };
  // The quotient is truncated, as 7 / 2 = 3 shows, and a zero divisor gives $FFFF even when the
  // dividend is 0 too.
  for (const Case& k : {Case{0x1F00, 4, 0x07C0}, Case{0xFF00, 1, 0xFF00}, Case{0xFFFF, 0xFF, 0x0101},
                        Case{7, 2, 3}, Case{1, 0xFF, 0}, Case{0x1F00, 0, 0xFFFF}, Case{0, 0, 0xFFFF}})
    EXPECT_EQ(QvFieldC0Divide(k.dividend, k.divisor), k.quotient) << k.dividend << " / " << int(k.divisor);
}

}  // namespace
