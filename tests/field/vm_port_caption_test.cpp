/*
 * Tests the caption pipeline stage by stage over work RAM, a synthetic ROM and a recorder of VRAM
 * writes. Op $29 unpacks the tile graphics and puts a caption's list offset in $0BE1, $2F places
 * its line, and further ops set request bits in $0154. QvFieldCaptionStep turns those requests
 * into staging data at $C800 or $D800 and sets upload bits in $0146, from which QvFieldBlockUpload
 * sends one block a call. The palette op $33 shares the fixture, and the last test runs step and
 * upload through the field tick.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "field/block_upload.h"
#include "field/caption_step.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/staging_track.h"
#include "field/vm.h"
#include "field/vm_ops.h"
#include "field/vm_port_state.h"
#include "field/wram.h"
#include "support/lz_writer.h"
#include "support/synthetic_rom.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"
#include "support/vram_sink_recorder.h"

namespace {

struct StateFree {
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using State = std::unique_ptr<QvFieldState, StateFree>;

// Caption offsets in $0BE1 count from this ROM position.
constexpr int32_t kList = 0x3DA000;
// SetUp puts $B0-$CF here; blanked staging repeats these 32 bytes.
constexpr int32_t kBlank = 0x120000;

class CaptionOps : public testing::Test {
 protected:
  QvTestNotes notes;
  QvTestRom rom = QvTestRomMake();
  State s;
  int32_t at = 0;  // code offset of the op under test

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvVmPortStateTestReset();
    QvFieldTickTestReset();
    for (int i = 0; i < 32; i++) QvTestRomPut8(rom, kBlank + i, uint8_t(0xB0 + i));
  }
  // The engine reads the ROM from this fixture's buffer, so it is told to let go before the buffer
  // is freed.
  void TearDown() override { QvFieldRomSet(nullptr, 0); }

  // Object `runner` of `objects` runs `ops` as its main loop, then halts.
  void Make(std::initializer_list<uint8_t> ops, int objects = 1, int runner = 0) {
    QvTestScript sc(objects);
    for (int o = 0; o < objects; o++) {
      sc.Func(o, 0);
      sc.Ops({0x00});
      if (o == runner) at = sc.Ops(ops);
      sc.Ops({0xB2});
    }
    const std::vector<uint8_t> b = sc.Bytes();
    s = State(QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr));
    ASSERT_TRUE(s);
    // Make installs the ROM last, so a test that wants none or a shorter one sets that after Make.
    QvFieldRomSet(rom.data(), int32_t(rom.size()));
  }
  uint32_t Ptr() const { return uint32_t(at) + s->tableSize; }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(s->wram, a); }
  uint16_t Ram16(uint32_t a) const { return QvWramRead16(s->wram, a); }
  void Set(uint32_t a, uint8_t v) { QvWramWrite8(s->wram, a, v); }
  void Set16(uint32_t a, uint16_t v) { QvWramWrite16(s->wram, a, v); }
  void List(int32_t off, const std::string& text) {
    for (size_t i = 0; i < text.size(); i++) QvTestRomPut8(rom, kList + off + int32_t(i), uint8_t(text[i]));
  }
  // A null w stands for the fixture's own RAM, so the null-RAM check has to call
  // QvFieldCaptionStep itself.
  int Step(QvWram* w = nullptr) { return QvFieldCaptionStep(w ? w : s->wram, rom.data(), int32_t(rom.size())); }
};

// ---- $29: the caption graphics ----

std::vector<uint8_t> Gfx(int n) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  // i x 7 alone repeats every 256 bytes; mixing in i >> 8 makes the pages differ, so a copy off by
  // a whole page fails.
  for (int i = 0; i < n; i++) v[size_t(i)] = uint8_t((i * 7) ^ (i >> 8));
  return v;
}

TEST_F(CaptionOps, LoadDecompressesTheTilesSendsTheFirstKilobyteAndBlanksTheStaging) {
  const std::vector<uint8_t> gfx = Gfx(2000);
  const std::vector<uint8_t> packet = QvTestLzCompress(gfx);
  ASSERT_FALSE(packet.empty());
  QvTestRomPutBlock(rom, 0x3D0000, packet);
  Make({0x29, 0x00});
  Set(0x7E1D35, 0x81);
  Set(0x7E1D36, 0x10);
  Set16(0x7E1D39, 0xFFFF);
  Set(0x7F5080 + 2000, 0x5A);  // past the packet's bytes
  // There is one flag per word from $C800 on, so entry 1024 is $C800 + 2048 = $D000. Blanking
  // $C800-$CFFF must leave that entry set.
  QvVramTrackMark(0xC800, 0xE000, 1);
  QvTestVramRecorder rec;
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);  // it goes on
  EXPECT_EQ(s->vm[0].ip, at + 2);

  for (int i = 0; i < 2000; i++) ASSERT_EQ(Ram(0x7F5080 + uint32_t(i)), gfx[size_t(i)]) << i;
  EXPECT_EQ(Ram(0x7F5080 + 2000), 0x5A);
  EXPECT_EQ(Ram16(0x7E0306), 2000);
  ASSERT_EQ(rec.writes.size(), 1u);
  EXPECT_EQ(rec.writes[0].word, 0x5000u);
  EXPECT_EQ(rec.writes[0].bytes, std::vector<uint8_t>(gfx.begin(), gfx.begin() + 1024));

  EXPECT_EQ(Ram(0x7E1D35), 0x85);
  EXPECT_EQ(Ram(0x7E1D36), 0x14);
  EXPECT_EQ(Ram16(0x7E1D39), 0);
  // The arguments stay in RAM low byte first: source $FD:0000, where the packet at ROM $3D0000 is
  // mapped, and target $7F:5080.
  const uint8_t lzArgs[6] = {0x00, 0x00, 0xFD, 0x80, 0x50, 0x7F};
  for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(Ram(0x7E0300 + i), lzArgs[i]) << i;
  // VRAM word $5000 comes first; source $7F:5080 and length $0400 = 1024 bytes close the block.
  const uint8_t dmaArgs[8] = {0x00, 0x50, 0x01, 0x80, 0x50, 0x7F, 0x00, 0x04};
  for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(Ram(0x7E0148 + i), dmaArgs[i]) << i;
  for (uint32_t i = 0; i < 0x800; i++) ASSERT_EQ(Ram(0x7EC800 + i), 0xB0 + (i & 31)) << i;
  EXPECT_EQ(QvVmPortStateGet()->trackFlags[0], 0);  // $C800-$CFFF unflagged
  EXPECT_EQ(QvVmPortStateGet()->trackFlags[1024], 1);  // $D000 on kept
  EXPECT_EQ(Ram16(0x7E01C7), uint16_t(Ptr() + 1));
}

// The buffer runs from $7F:5080 to $7F:FFFF, $AF80 = 44928 bytes, so the last byte kept is number
// 44927. The rest is dropped and doesn't spill into $7E:0000, while $0306 still gets the full
// 50000.
TEST_F(CaptionOps, LoadKeepsOnlyWhatFitsBeforeTheEndOfBank7F) {
  const std::vector<uint8_t> gfx = Gfx(50000);
  const std::vector<uint8_t> packet = QvTestLzCompress(gfx);
  ASSERT_FALSE(packet.empty());
  QvTestRomPutBlock(rom, 0x3D0000, packet);
  Make({0x29, 0x00});
  Set(0x7F507F, 0x66);
  Set(0x7E0000, 0x77);
  QvVmStep(s.get(), 0);
  EXPECT_EQ(Ram16(0x7E0306), 50000);  // the packet's whole length
  EXPECT_EQ(Ram(0x7F5080), gfx[0]);
  EXPECT_EQ(Ram(0x7FFFFF), gfx[44927]);
  EXPECT_EQ(Ram(0x7F507F), 0x66);
  EXPECT_EQ(Ram(0x7E0000), 0x77);
}

// With no ROM the packet length is 0 and the buffer keeps its bytes, yet the upload goes ahead
// with what is there. The blank pattern reads as zeros, so the $33 in the staging becomes 0.
TEST_F(CaptionOps, LoadWithoutARomStillSendsTheKilobyteAtThe7FBuffer) {
  Make({0x29, 0x00});
  QvFieldRomSet(nullptr, 0);
  Set(0x7F5080, 0x42);
  Set16(0x7E0306, 0x1234);
  memset(s->wram->bytes + 0xC800, 0x33, 0x800);
  QvTestVramRecorder rec;
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(Ram16(0x7E0306), 0);
  EXPECT_EQ(Ram(0x7F5080), 0x42);
  ASSERT_EQ(rec.writes.size(), 1u);
  EXPECT_EQ(rec.writes[0].bytes.size(), 1024u);
  EXPECT_EQ(rec.writes[0].bytes[0], 0x42);
  EXPECT_EQ(Ram(0x7EC800), 0);
  EXPECT_EQ(Ram(0x7ECFFF), 0);
}

struct PickCase {
  uint8_t b1;
  uint16_t offset;  // $0BE1
  uint8_t twice;    // $0BE9
};

class CaptionPick : public CaptionOps, public testing::WithParamInterface<PickCase> {};

// The end bytes $C1, $80, $80 and $FF lie at offsets 0, 3, 5 and 8, so the walk can stop at 1, 4,
// 6 or 9. The low seven bits of b1 count the end bytes to pass: $0A is 4 + 4 + 2, which stops at
// 4. Bit 7 makes $0BE9 2 instead of 1.
TEST_P(CaptionPick, WalksPastOneEndByteACaption) {
  const PickCase& k = GetParam();
  // The literal is split because a hex escape would swallow the B, D or E that follows as further
  // digits.
  List(0, std::string("\xC1" "BC\x80" "D\x80" "EF\xFF", 9));  // a first caption of one byte: its end byte
  Make({0x29, k.b1});
  Set(0x7E01DD, 0x99);
  Set16(0x7E0BE1, 0x5555);
  QvVmStep(s.get(), 0);
  EXPECT_EQ(Ram16(0x7E0BE1), k.offset);
  EXPECT_EQ(Ram(0x7E0BE9), k.twice);
  EXPECT_EQ(Ram(0x7E01D9), k.b1 & 0x7F);
  EXPECT_EQ(Ram(0x7E01DD), 0);
}

INSTANTIATE_TEST_SUITE_P(Captions, CaptionPick,
                         testing::Values(PickCase{0x00, 0, 1},     // the first, without a walk
                                         PickCase{0x80, 0, 2},     //
                                         PickCase{0x81, 1, 2},     // past the first end byte
                                         PickCase{0x02, 4, 1},     //
                                         PickCase{0x03, 6, 1},     //
                                         PickCase{0x08, 9, 1},     // two rounds, after the last end byte
                                         PickCase{0x0A, 4, 1},     // round the 64 KB window again
                                         PickCase{0x7F, 6, 1}));   // 31 rounds of four, then three

// The search has to give up after the whole window, or a list like this would keep it going round
// for ever. The object still moves past the op.
TEST_F(CaptionOps, AListWithoutAnyEndByteLeavesTheFirstCaption) {
  Make({0x29, 0x05});  // the list is all zero bytes
  Set16(0x7E0BE1, 0x5555);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 2);
  EXPECT_EQ(Ram16(0x7E0BE1), 0);
  EXPECT_EQ(Ram(0x7E01D9), 5);
}

// ---- $2A, $2B, $32, $2C, $2F ----

struct RequestCase {
  uint8_t op, bit;
};

class CaptionRequest : public CaptionOps, public testing::WithParamInterface<RequestCase> {};

// The bit is added to what $0154 holds, so requests already waiting aren't lost: $41 with $04
// becomes $45.
TEST_P(CaptionRequest, SetsItsBitOf0154AndEndsTheFrame) {
  Make({GetParam().op, 0xB2});
  Set(0x7E0154, 0x41);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at + 1);
  EXPECT_EQ(Ram(0x7E0154), 0x41 | GetParam().bit);
}

INSTANTIATE_TEST_SUITE_P(Ops, CaptionRequest,
                         testing::Values(RequestCase{0x2A, 0x04}, RequestCase{0x2B, 0x08}, RequestCase{0x32, 0x10}));

// Operands count as unsigned: $E3 x 8 is $0718, where a signed byte would give $FF18.
TEST_F(CaptionOps, ScrollSetTurnsTileCountsIntoPixelWordsAndEndsTheFrame) {
  Make({0x2C, 0x25, 0xE3});
  Set16(0x7E1D3F, 0xFFFF);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at + 3);
  EXPECT_EQ(Ram16(0x7E1D8F), 0x0128);  // $25 x 8
  EXPECT_EQ(Ram16(0x7E1D91), 0x0718);  // $E3 x 8
  EXPECT_EQ(Ram16(0x7E1D3F), 0);
}

TEST_F(CaptionOps, LinePlaceSetsColumnAndRowAndGoesOn) {
  Make({0x2F, 0x03, 0x11});
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 3);
  EXPECT_EQ(Ram(0x7E0BE3), 0x03);
  EXPECT_EQ(Ram(0x7E0BE4), 0x11);
}

// $2C needs three bytes and two are left, so QvVmStep ends the object and $1D8F keeps its value.
// The next test calls the handler directly, where a missing operand reads as 0 instead.
TEST_F(CaptionOps, AnOpCutShortByTheEndOfTheCodeEndsTheObjectWithoutWriting) {
  Make({0xB2});
  const int32_t end = s->codeLen;
  s->code[end - 2] = 0x2C;  // one operand short of its three bytes
  s->code[end - 1] = 0x25;
  s->vm[0].ip = end - 2;
  Set(0x7E1D8F, 0x99);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, -1);
  EXPECT_EQ(Ram(0x7E1D8F), 0x99);
}

TEST_F(CaptionOps, OperandsPastTheCodeReadAsZero) {
  Make({0x2F, 0x07, 0x09});
  QvVmPortCall c = QvVmPortCallMake(s.get(), 0, at);
  c.scriptEnd = c.at + 2u;  // b2 lies outside
  QvVmPortResult r{};
  ASSERT_EQ(QvVmPortCaptionOps(&c, &r), 1);
  EXPECT_EQ(Ram(0x7E0BE3), 0x07);
  EXPECT_EQ(Ram(0x7E0BE4), 0x00);
  EXPECT_EQ(r.next, uint32_t(c.at + 3u));
  EXPECT_EQ(r.cont, 1);
  EXPECT_EQ(r.modelled, 1);
}

TEST_F(CaptionOps, TheHandlerLeavesOtherOpsAlone) {
  Make({0x2D, 0x00});
  const QvVmPortCall c = QvVmPortCallMake(s.get(), 0, at);
  QvVmPortResult r{};
  EXPECT_EQ(QvVmPortCaptionOps(&c, &r), 0);
  EXPECT_EQ(QvVmPortPaletteUpload(&c, &r), 0);
}

// ---- $33: the object palette upload ----

TEST_F(CaptionOps, PaletteUploadCopiesTwentyFourBytesIntoBothBuffersOfTheSlot) {
  for (int i = 0; i < 26; i++) QvTestRomPut8(rom, 0x240000 + 0x1230 + i, uint8_t(0x10 + i));
  Make({0x33, 0x0B}, 2, 1);
  Set16(0x7E1402, 0x1230);  // object 1's palette in bank $24
  Set(0x7E0154, 0x01);
  Set(0x7E2101 + 96, 0xEE);
  Set(0x7E211A + 96, 0xEE);
  EXPECT_EQ(QvVmStep(s.get(), 1), 0);
  EXPECT_EQ(s->vm[1].ip, at + 2);
  for (uint32_t i = 0; i < 24; i++) {
    EXPECT_EQ(Ram(0x7E2102 + 96 + i), 0x10 + i) << i;  // slot $0B AND 7 = 3
    EXPECT_EQ(Ram(0x7E2302 + 96 + i), 0x10 + i) << i;
  }
  EXPECT_EQ(Ram(0x7E2101 + 96), 0xEE);
  EXPECT_EQ(Ram(0x7E211A + 96), 0xEE);
  EXPECT_EQ(Ram(0x7E0F83), 6);
  EXPECT_EQ(Ram(0x7E0154), 0x81);
  EXPECT_EQ(Ram16(0x7E01C7), uint16_t(Ptr() + 2));
}

// The length passed to QvFieldRomSet sets the end, though the buffer goes on: $240100 - $2400F8 =
// 8 bytes are read. The $EE fill shows that the other sixteen are written as 0, not left alone.
TEST_F(CaptionOps, PaletteUploadPastTheRomEndGivesZeros) {
  Make({0x33, 0x00});
  QvFieldRomSet(rom.data(), 0x240100);
  Set16(0x7E1400, 0x00F8);  // eight bytes inside, sixteen past the end
  for (int i = 0; i < 8; i++) QvTestRomPut8(rom, 0x2400F8 + i, 0x70);
  for (uint32_t i = 0; i < 24; i++) Set(0x7E2102 + i, 0xEE);
  QvVmStep(s.get(), 0);
  EXPECT_EQ(Ram(0x7E2102 + 7), 0x70);
  EXPECT_EQ(Ram(0x7E2102 + 8), 0);
  EXPECT_EQ(Ram(0x7E2102 + 23), 0);
}

// ---- The caption step ----

TEST_F(CaptionOps, TheStepDoesNothingWithoutARequest) {
  Make({0xB2});
  Set(0x7E0154, 0xC3);
  Set(0x7E0129, 5);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Ram(0x7E0129), 5);
  EXPECT_EQ(Ram(0x7E0146), 0);
  EXPECT_EQ(QvFieldCaptionStep(nullptr, rom.data(), int32_t(rom.size())), 0);
}

// A "/" ends the line and this frame's work, and bit 4 of $0154 stays set so that the next step
// goes on from $0BE1. The end byte clears the bit. A letter becomes $2C00 + code - $40, so A ($41)
// gives $2C01.
TEST_F(CaptionOps, ACaptionWithASlashIsWrittenInTwoFrames) {
  List(0x10, std::string("AB/C.D\x80", 7));
  Make({0xB2});
  QvWram* w = s->wram;
  Set16(0x7E0BE1, 0x10);
  Set(0x7E0BE3, 2);
  Set(0x7E0BE4, 5);
  Set(0x7E0154, 0x90);
  Set(0x7E0146, 0x00);
  Set(0x7ED840, 0x99);
  QvVramTrackMark(0xC800, 0xE000, 1);
  QvTestVramRecorder rec;

  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(Ram16(0x7ED800), 0x2C01);
  EXPECT_EQ(Ram16(0x7ED802), 0x2C02);
  for (uint32_t i = 4; i < 64; i++) ASSERT_EQ(Ram(0x7ED800 + i), 0xB0 + (i & 31)) << i;
  EXPECT_EQ(Ram(0x7ED840), 0x99);
  EXPECT_EQ(Ram16(0x7E0BE1), 0x13);  // after the "/"
  EXPECT_EQ(Ram16(0x7E0BE5), 0x70A2);
  EXPECT_EQ(Ram16(0x7E0BE7), 60);
  // $7000 + row 5 x 32 + column 2 = $70A2. The row is then raised, so the second line goes 32
  // words further, to $70C2.
  EXPECT_EQ(Ram(0x7E0BE4), 6);
  EXPECT_EQ(Ram(0x7E0146), 0x20);
  EXPECT_EQ(Ram(0x7E0154), 0x90);  // more to come
  // Flags are cleared up to $DFFF, though just the first 64 bytes of the area were written.
  const uint8_t* flags = QvVmPortStateGet()->trackFlags;
  EXPECT_EQ(flags[(0xD7FE - 0xC800) / 2], 1);
  EXPECT_EQ(flags[(0xD800 - 0xC800) / 2], 0);
  EXPECT_EQ(flags[(0xDFFE - 0xC800) / 2], 0);

  // The first line has to be uploaded before the next step, which builds the second line over it
  // in the same staging.
  EXPECT_EQ(QvFieldBlockUpload(w), 32);
  ASSERT_EQ(rec.writes.size(), 1u);
  EXPECT_EQ(rec.writes[0].word, 0x70A2u);
  ASSERT_EQ(rec.writes[0].bytes.size(), 60u);
  EXPECT_EQ(rec.writes[0].bytes[0], 0x01);
  EXPECT_EQ(rec.writes[0].bytes[1], 0x2C);

  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(Ram16(0x7ED800), 0x2C03);
  EXPECT_EQ(Ram16(0x7ED802), 0x2C1B);  // "." is glyph 27
  EXPECT_EQ(Ram16(0x7ED804), 0x2C04);
  EXPECT_EQ(Ram(0x7ED806), 0xB6);  // the rest of the line is blank again
  EXPECT_EQ(Ram16(0x7E0BE1), 0x17);  // after the end byte: the next caption
  EXPECT_EQ(Ram16(0x7E0BE5), 0x70C2);
  EXPECT_EQ(Ram(0x7E0BE4), 7);
  EXPECT_EQ(Ram(0x7E0154), 0x80);

  EXPECT_EQ(Step(), 0);  // done
}

TEST_F(CaptionOps, ASpaceIsGlyphZero) {
  List(0, std::string("A Z\xFF", 4));
  Make({0xB2});
  Set(0x7E0154, 0x10);
  Step();
  EXPECT_EQ(Ram16(0x7ED800), 0x2C01);
  EXPECT_EQ(Ram16(0x7ED802), 0x2C00);
  EXPECT_EQ(Ram16(0x7ED804), 0x2C1A);
  EXPECT_EQ(Ram16(0x7E0BE1), 4);
}

// A zero byte gives glyph ($00 - $40) AND $FF = $C0. The staging from $D800 to $DFFF holds 1024
// tile words, so the line stops there and the list offset grows by $0400 to $0500. The request is
// cleared as if an end byte had been found.
TEST_F(CaptionOps, ALineWithoutAnEndStopsAtTheEndOfTheStagingArea) {
  Make({0xB2});  // the list is all zero bytes: no "/" and no end byte
  Set16(0x7E0BE1, 0x0100);
  Set(0x7E0154, 0x10);
  Set(0x7EE000, 0x99);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(Ram16(0x7ED800), 0x2CC0);
  EXPECT_EQ(Ram16(0x7EDFFE), 0x2CC0);
  EXPECT_EQ(Ram(0x7EE000), 0x99);
  EXPECT_EQ(Ram(0x7E0154), 0x00);
  EXPECT_EQ(Ram16(0x7E0BE1), 0x0500);
  EXPECT_EQ(Ram(0x7E0146), 0x20);
}

struct BlankCase {
  uint8_t request;  // $0154
  uint8_t hold;     // $0146 after, from 1
};

class CaptionBlank : public CaptionOps, public testing::WithParamInterface<BlankCase> {};

// A request bit moves up by one on its way to $0146: $04 asks for $08 and $08 for $10, added to
// the $01 already there. Bits 5 and 7 of $0154 stay.
TEST_P(CaptionBlank, BlanksTheStagingAndAsksForItsUpload) {
  Make({0xB2});
  Set(0x7E0154, GetParam().request | 0xA0);
  Set(0x7E0146, 0x01);
  memset(s->wram->bytes + 0xC800, 0x33, 0x1000);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(Ram(0x7E0146), GetParam().hold);
  EXPECT_EQ(Ram(0x7E0154), 0xA0);
  EXPECT_EQ(Ram(0x7EC800), 0xB0);
  EXPECT_EQ(Ram(0x7ECFFF), 0xCF);
  EXPECT_EQ(Ram(0x7ED000), 0x33);
}

INSTANTIATE_TEST_SUITE_P(Requests, CaptionBlank,
                         testing::Values(BlankCase{0x04, 0x09}, BlankCase{0x08, 0x11}, BlankCase{0x0C, 0x19}));

// A step that writes a line leaves the blank requests for the next one, which serves both: $20 +
// $08 + $10 = $38.
TEST_F(CaptionOps, ACaptionLineComesBeforeTheBlanks) {
  List(0, std::string("A\x80", 2));
  Make({0xB2});
  Set(0x7E0154, 0x1C);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(Ram(0x7E0154), 0x0C);
  EXPECT_EQ(Ram(0x7E0146), 0x20);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(Ram(0x7E0154), 0x00);
  EXPECT_EQ(Ram(0x7E0146), 0x38);
}

struct BoxCase {
  uint8_t x, y;
  bool shown;
};

class CaptionBox : public CaptionOps, public testing::WithParamInterface<BoxCase> {};

// The view words count half tiles, rounded down: 11 gives 5 and 37 gives 18. The low edge is
// outside and the high edge inside. Bit 5 of $0154 stays set, so the next step tests the position
// again.
TEST_P(CaptionBox, ClosesTheBoxOnceItsPositionLeavesTheView) {
  Make({0xB2});
  Set(0x7E0154, 0x20);
  Set(0x7E0129, 1);
  Set(0x7E1D0A, 11);  // columns 5 < x <= 21
  Set(0x7E1D0C, 42);
  Set(0x7E1D0E, 8);   // rows 4 < y <= 18
  Set(0x7E1D10, 37);
  Set(0x7E015D, GetParam().x);
  Set(0x7E015E, GetParam().y);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(Ram(0x7E0129), GetParam().shown ? 1 : 13);
  EXPECT_EQ(Ram(0x7E0154), 0x20);
}

INSTANTIATE_TEST_SUITE_P(Positions, CaptionBox,
                         testing::Values(BoxCase{6, 5, true}, BoxCase{21, 18, true}, BoxCase{5, 10, false},
                                         BoxCase{22, 10, false}, BoxCase{10, 4, false}, BoxCase{10, 19, false}));

// ---- The block upload ----

struct UploadCase {
  uint8_t hold;    // $0146 before
  int served;      // the bit returned
  uint8_t after;   // $0146 after
  uint32_t word;   // where the one transfer goes (none for 0)
  size_t bytes;
  uint8_t first;   // its first byte
};

class BlockUpload : public CaptionOps, public testing::WithParamInterface<UploadCase> {};

// Bits 3, 4 and 5 are served in that order and only the served bit is cleared, so $38 takes three
// calls. Bits 3 and 4 send the same 2048 bytes from $C800 to different targets; bit 5 sends from
// $D800, with target and length from $0BE5 and $0BE7. The first byte tells which source was used.
TEST_P(BlockUpload, ServesOneRequestAFrameInBitOrder) {
  const UploadCase& k = GetParam();
  Make({0xB2});
  Set(0x7EC800, 0xC8);
  Set(0x7ED800, 0xD8);
  Set16(0x7E0BE5, 0x7123);
  Set16(0x7E0BE7, 10);
  Set(0x7E0146, k.hold);
  QvTestVramRecorder rec;
  EXPECT_EQ(QvFieldBlockUpload(s->wram), k.served);
  EXPECT_EQ(Ram(0x7E0146), k.after);
  if (!k.served) {
    EXPECT_TRUE(rec.writes.empty());
    return;
  }
  ASSERT_EQ(rec.writes.size(), 1u);
  EXPECT_EQ(rec.writes[0].word, k.word);
  ASSERT_EQ(rec.writes[0].bytes.size(), k.bytes);
  EXPECT_EQ(rec.writes[0].bytes[0], k.first);
}

INSTANTIATE_TEST_SUITE_P(Requests, BlockUpload,
                         testing::Values(UploadCase{0x04, 0, 0x04, 0, 0, 0},  // at most 4: nothing
                                         UploadCase{0x07, 0, 0x07, 0, 0, 0},  // none of bits 3-5
                                         UploadCase{0xC0, 0, 0xC0, 0, 0, 0},  //
                                         UploadCase{0x38, 8, 0x30, 0x7000, 2048, 0xC8},
                                         UploadCase{0x31, 16, 0x21, 0x7400, 2048, 0xC8},
                                         UploadCase{0xA2, 32, 0x82, 0x7123, 10, 0xD8}));

// A DMA length of 0 means 65536 bytes. From $D800 the source reaches the end of the bank after
// $2800 bytes, goes on at $7E:0000 and ends at $D7FF.
TEST_F(CaptionOps, ALineCountOfZeroSendsTheWholeBankFromD800Round) {
  Make({0xB2});
  Set(0x7EFFFF, 0x11);
  Set(0x7E0000, 0x22);
  Set(0x7ED7FF, 0x33);
  Set16(0x7E0BE5, 0x7000);
  Set16(0x7E0BE7, 0);
  Set(0x7E0146, 0x20);
  QvTestVramRecorder rec;
  EXPECT_EQ(QvFieldBlockUpload(s->wram), 32);
  ASSERT_EQ(rec.writes.size(), 1u);
  const std::vector<uint8_t>& b = rec.writes[0].bytes;
  ASSERT_EQ(b.size(), 65536u);
  EXPECT_EQ(b[0xFFFF - 0xD800], 0x11);
  EXPECT_EQ(b[0x10000 - 0xD800], 0x22);  // the source wraps inside bank $7E
  EXPECT_EQ(b[65535], 0x33);
}

// The tick uploads before it runs the step, so bit 3 of $0146 is still set after the first tick
// and the blank goes out in the second.
TEST_F(CaptionOps, TheFieldTickRunsTheStepAndUploadsTheBlankInTheNextTick) {
  Make({0xB2});
  Set(0x7E0154, 0x04);
  QvTestVramRecorder rec;
  QvFieldTick(s.get());
  EXPECT_EQ(Ram(0x7E0154), 0x00);
  EXPECT_EQ(Ram(0x7E0146) & 0x08, 0x08);
  EXPECT_EQ(Ram(0x7EC800), 0xB0);
  rec.writes.clear();
  QvFieldTick(s.get());
  EXPECT_EQ(Ram(0x7E0146) & 0x08, 0);
  bool sent = false;
  // The tick may send other blocks too, so the blank is searched for by target and size.
  for (const QvTestVramWrite& x : rec.writes) sent = sent || (x.word == 0x7000 && x.bytes.size() == 2048);
  EXPECT_TRUE(sent);
  EXPECT_EQ(notes.text.find("caption step NOT PORTED"), std::string::npos);
}

}  // namespace
