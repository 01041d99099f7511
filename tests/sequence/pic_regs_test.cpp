// The picture unit's register model, its DMA and its VRAM ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/note.h"
#include "sequence/pic_internal.h"
#include "support/pic_rig.h"

namespace {

// The sink keeps a raw pointer to this object, so a capture has to stay where it was built until
// its destructor takes the sink away again. Copying or moving one would leave lines going to the
// first address.
struct NoteCapture {
  std::vector<std::string> lines;
  NoteCapture() {
    // Notes come once per kind, so the record of earlier notes is cleared first. Otherwise a kind
    // already noted by an earlier test would be missing from the lines.
    QvPicNotesTestReset();
    QvNoteSinkSet([](void* u, const char* t) { static_cast<NoteCapture*>(u)->lines.emplace_back(t); }, this);
  }
  ~NoteCapture() { QvNoteSinkSet(nullptr, nullptr); }
};

TEST(PicScroll, TwoWritesToBg1HorizontalGiveTheScrollAndTheModeSevenOffset) {
  QvPicRig r;
  // The first byte waits in the latches and the second supplies the high part, giving $1234 for
  // the mode 7 offset. The background scroll keeps 10 bits of that, $234.
  r.Reg(0x210D, 0x34);
  r.Reg(0x210D, 0x12);
  EXPECT_EQ(r.pic->bgH[0], 0x234);
  EXPECT_EQ(r.pic->m7H, 0x1234);
}

// Worked through for BG2 H: $07 leaves its low 3 bits (7), the vertical write $F0 replaces the
// shared latch, and the last byte $02 gives the high bits. $200 + $F0 + $07 is $2F7.
TEST(PicScroll, TheLatchesAreSharedAsTheConsoleSharesThem) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint8_t>> writes;
    int bg;
    int vertical;
    uint16_t want;
  };
  const Case cases[] = {
      // The vertical scroll takes the shared latch whole.
      {"BG1 V", {{0x210E, 0xAB}, {0x210E, 0x01}}, 0, 1, 0x1AB},
      // A horizontal scroll keeps the low 3 bits of the last horizontal byte
      // and the upper 5 of the last scroll byte of any kind.
      {"BG2 H after a V write", {{0x210F, 0x07}, {0x2110, 0xF0}, {0x210F, 0x02}}, 1, 0, 0x2F7},
      {"BG4 H", {{0x2113, 0xFF}, {0x2113, 0x03}}, 3, 0, 0x3FF},
      {"BG3 V", {{0x2112, 0x10}, {0x2112, 0x00}}, 2, 1, 0x010},
  };
  for (const Case& c : cases) {
    // A new rig for each case, since latches left by the case before would enter the low bits of
    // this one.
    QvPicRig r;
    for (const auto& [reg, v] : c.writes) r.Reg(reg, v);
    EXPECT_EQ(c.vertical ? r.pic->bgV[c.bg] : r.pic->bgH[c.bg], c.want) << c.name;
  }
}

TEST(PicModeSeven, MatrixAndCentreTakeTheLatchedLowByte) {
  QvPicRig r;
  // Each register takes its low byte first. The matrix entries are signed 16-bit, so $FF00 reads
  // as -256, while the centre keeps its 13 bits without sign extension: $3F80 AND $1FFF stays
  // $1F80, not -128.
  r.Regs({{0x211B, 0x00}, {0x211B, 0x01}, {0x211C, 0x00}, {0x211C, 0xFF}, {0x211F, 0x80}, {0x211F, 0x3F},
          {0x2120, 0x10}, {0x2120, 0x00}});
  EXPECT_EQ(r.pic->m7[0], 0x0100);
  EXPECT_EQ(r.pic->m7[1], -256);
  EXPECT_EQ(r.pic->m7X, 0x1F80);  // 13 bits of $3F80
  EXPECT_EQ(r.pic->m7Y, 0x0010);
}

TEST(PicColourData, ChannelBitsChooseWhichFixedColoursChange) {
  QvPicRig r;
  // Bits 5 to 7 choose the channels and the low 5 bits are the level. $3F has bit 5 alone, so
  // fixed[0] becomes 31; $DF has bits 6 and 7, so the other two follow; $E0 picks all three with
  // level 0.
  r.Reg(0x2132, 0x3F);
  EXPECT_EQ(r.pic->fixed[0], 31);
  EXPECT_EQ(r.pic->fixed[1], 0);
  EXPECT_EQ(r.pic->fixed[2], 0);
  r.Reg(0x2132, 0xDF);
  EXPECT_EQ(r.pic->fixed[1], 31);
  EXPECT_EQ(r.pic->fixed[2], 31);
  r.Reg(0x2132, 0xE0);
  EXPECT_EQ(r.pic->fixed[0], 0);
  EXPECT_EQ(r.pic->fixed[1], 0);
  EXPECT_EQ(r.pic->fixed[2], 0);
  EXPECT_EQ(r.pic->regs[0x32], 0) << "COLDATA's byte is not stored";
}

TEST(PicRegisters, OtherWritesStoreTheirByteAndMosaicKeepsItsLine) {
  QvPicRig r;
  QvPicWriteReg(r.pic.get(), 0x212C, 0x13, 0);
  // The last argument is the current line. A mosaic write records it in mosaicStart beside the
  // stored byte.
  QvPicWriteReg(r.pic.get(), 0x2106, 0x31, 57);
  QvPicWriteReg(r.pic.get(), 0x2170, 0x44, 0);  // $2130 by the low 6 bits
  EXPECT_EQ(r.pic->regs[0x2C], 0x13);
  EXPECT_EQ(r.pic->regs[0x06], 0x31);
  EXPECT_EQ(r.pic->mosaicStart, 57);
  EXPECT_EQ(r.pic->regs[0x30], 0x44);
}

TEST(PicOam, TheDataPortFillsBothTablesAndReadsThemBack) {
  QvPicRig r;
  r.Reg(0x2102, 0x05);  // word 5: sprite 2's tile and attributes
  r.Reg(0x2103, 0x00);
  r.Reg(0x2104, 0x11);
  EXPECT_EQ(r.pic->oamLow[10], 0) << "the low byte waits for its pair";
  r.Reg(0x2104, 0x22);
  EXPECT_EQ(r.pic->oamLow[10], 0x11);
  EXPECT_EQ(r.pic->oamLow[11], 0x22);
  // The address counts words and steps once a pair is complete, so word 5 fills bytes 10 and 11
  // and leaves 6.
  EXPECT_EQ(r.pic->oamAddr, 6);
  // The high table: bytes by (address AND 15) x 2 + toggle.
  r.Reg(0x2102, 0x03);
  // Bit 0 of $2103 selects the high table. With address 3 the two bytes go to 3 x 2 + 0 = 6 and 3
  // x 2 + 1 = 7.
  r.Reg(0x2103, 0x01);
  r.Reg(0x2104, 0xAA);
  r.Reg(0x2104, 0xBB);
  EXPECT_EQ(r.pic->oamHigh[6], 0xAA);
  EXPECT_EQ(r.pic->oamHigh[7], 0xBB);
  // Read back through $2138 from word 5.
  r.Reg(0x2102, 0x05);
  r.Reg(0x2103, 0x00);
  EXPECT_EQ(QvPicReadReg(r.pic.get(), 0x2138), 0x11);
  EXPECT_EQ(QvPicReadReg(r.pic.get(), 0x2138), 0x22);
  EXPECT_EQ(r.pic->oamAddr, 6);
}

TEST(PicOam, TheLowTableWrapsIntoTheHighTable) {
  QvPicRig r;
  // Word $FF is the last of the low table's 256 words. Completing its pair wraps the address to 0
  // and raises the high-table select.
  r.Reg(0x2102, 0xFF);
  r.Reg(0x2103, 0x00);
  r.Reg(0x2104, 0x01);
  r.Reg(0x2104, 0x02);
  EXPECT_EQ(r.pic->oamAddr, 0);
  EXPECT_EQ(r.pic->oamHighSelect, 1);
  // A single byte is enough here: the high table takes each byte at once, where the low table
  // holds the first back for its pair.
  r.Reg(0x2104, 0x77);
  EXPECT_EQ(r.pic->oamHigh[0], 0x77);
}

TEST(PicStatus, Stat77CarriesTheSpriteFlagsAndTheVersion) {
  QvPicRig r;
  // Bit 4 of the status comes from the last value read. $91 is time over $80 + that $10 + version
  // 1, and $51 has range over $40 in place of the $80.
  r.pic->lastRead = 0x10;
  r.pic->timeOver = 1;
  EXPECT_EQ(QvPicReadReg(r.pic.get(), 0x213E), 0x91);
  r.pic->timeOver = 0;
  r.pic->rangeOver = 1;
  EXPECT_EQ(QvPicReadReg(r.pic.get(), 0x213E), 0x51);
}

TEST(PicUnmodelled, EachKindLogsOneLineARunAndChangesNothing) {
  // Declared before the rig, so it already listens while the rig is built and is destroyed after
  // it.
  NoteCapture notes;
  QvPicRig r;
  // Kinds are wider than registers: $2139 and $213A share one line, as do $2118 and $2122 below,
  // and the line names whichever came first.
  EXPECT_EQ(QvPicReadReg(r.pic.get(), 0x2139), 0);
  EXPECT_EQ(QvPicReadReg(r.pic.get(), 0x213A), 0);
  r.Reg(0x2118, 0x55);
  r.Reg(0x2122, 0x55);
  r.Dma(0x00, 0x40, {1, 2, 3});
  r.Dma(0x00, 0x40, {1});
  r.pic->vmain = 0x84;
  QvPicVramWrite(r.pic.get(), 1, 9);
  QvPicVramWrite(r.pic.get(), 1, 9);
  r.Reg(0x2133, 0x09);
  QvPicLine line;
  QvPicLineDecode(r.pic.get(), &line, 1);
  QvPicLineDecode(r.pic.get(), &line, 2);
  const std::vector<std::string> want = {
      "seqpic: a read of $2139 -- not modelled\n",
      "seqpic: a write to the data port $2118 -- not modelled\n",
      "seqpic: a DMA to $2140 -- not modelled\n",
      "seqpic: VMAIN $84 remaps the VRAM address -- not modelled\n",
      "seqpic: SETINI $09 asks for hires / interlace -- drawn as the plain picture\n",
  };
  EXPECT_EQ(notes.lines, want);
  EXPECT_EQ(r.pic->vram[0], 0x0900) << "the remapped write goes on without remapping";
}

TEST(PicDma, PatternOneToTheDataPortFillsTwoWords) {
  QvPicRig r;
  // Bit 7 of VMAIN makes the port step after the high byte. Pattern 1 alternates $2118 and $2119,
  // so $11 and $22 form $2211 before the step, and two words move the port by 2.
  r.pic->vmain = 0x80;
  r.pic->vramPort = 0x1000;
  r.Dma(0x01, 0x18, {0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(r.pic->vram[0x1000], 0x2211);
  EXPECT_EQ(r.pic->vram[0x1001], 0x4433);
  EXPECT_EQ(r.pic->vramPort, 0x1002);
}

TEST(PicDma, PortStepsFollowVmain) {
  struct Case {
    uint8_t vmain;
    uint16_t step;
  };
  for (const Case c : {Case{0x80, 1}, Case{0x81, 32}, Case{0x82, 128}, Case{0x83, 128}}) {
    QvPicRig r;
    r.pic->vmain = c.vmain;
    r.pic->vramPort = 0x7FFF;
    r.Dma(0x01, 0x18, {0x01, 0x02, 0x03, 0x04});
    EXPECT_EQ(r.pic->vram[0x7FFF], 0x0201) << int(c.vmain);
    // For step 32 the second word lands at ($7FFF + 32) AND $7FFF = $1F. Steps 2 and 3 of VMAIN
    // both give 128.
    EXPECT_EQ(r.pic->vram[(0x7FFF + c.step) & 0x7FFF], 0x0403) << "the word address wraps at $7FFF";
  }
  // Stepping on the low byte: a high-byte DMA leaves the address alone.
  QvPicRig r;
  // With bit 7 clear no step follows a high byte, so $BB overwrites $AA in the same word and $BB00
  // remains.
  r.pic->vmain = 0x00;
  r.pic->vramPort = 0x0010;
  r.Dma(0x00, 0x19, {0xAA, 0xBB});
  EXPECT_EQ(r.pic->vram[0x0010], 0xBB00);
  EXPECT_EQ(r.pic->vramPort, 0x0010);
}

TEST(PicDma, ColoursPairUpAndTheSourceStepsWithinItsBank) {
  QvPicRig r;
  r.pic->cgramPort = 0xFF;
  r.Dma(0x00, 0x22, {0x34, 0x12, 0x78, 0x56});
  EXPECT_EQ(r.pic->cgram[0xFF], 0x1234);
  EXPECT_EQ(r.pic->cgram[0x00], 0x5678) << "the colour address wraps at 8 bits";
  // A decrementing source from $7E:0001 wraps to $7E:FFFF, not into bank $7F's end.
  r.wram->bytes[0x0001] = 0x01;
  r.wram->bytes[0x0000] = 0x02;
  r.wram->bytes[0xFFFF] = 0x03;
  // A decoy: a source offset borrowing from 0 across the whole 128 KB array would land here and
  // deliver $0F instead of the $03 at $FFFF.
  r.wram->bytes[0x1FFFF] = 0x0F;
  r.pic->vmain = 0x00;
  r.pic->vramPort = 0x0200;
  QvPicDma(r.pic.get(), r.wram.get(), 0x10, 0x18, 0x7E0001, 3);
  EXPECT_EQ(r.pic->vram[0x0200] & 0xFF, 0x01);
  EXPECT_EQ(r.pic->vram[0x0201] & 0xFF, 0x02);
  EXPECT_EQ(r.pic->vram[0x0202] & 0xFF, 0x03);
  // A fixed source sends one byte over and over.
  r.pic->vramPort = 0x0300;
  QvPicDma(r.pic.get(), r.wram.get(), 0x08, 0x18, 0x7F0000, 2);
  EXPECT_EQ(r.pic->vram[0x0300] & 0xFF, r.wram->bytes[0x10000]);
  EXPECT_EQ(r.pic->vram[0x0301] & 0xFF, r.wram->bytes[0x10000]);
}

TEST(PicDma, OamDataGoesThroughThePort) {
  QvPicRig r;
  r.Reg(0x2102, 0x00);
  r.Reg(0x2103, 0x00);
  r.Dma(0x00, 0x04, {10, 20, 30, 40});
  EXPECT_EQ(r.pic->oamLow[0], 10);
  EXPECT_EQ(r.pic->oamLow[3], 40);
}

TEST(PicVramRead, ByteReadsDeliverTheFirstWordTwice) {
  QvPicRig r;
  r.pic->vram[0x40] = 0x1111;
  r.pic->vram[0x41] = 0x2222;
  r.pic->vram[0x42] = 0x3333;
  r.pic->vmain = 0x00;
  r.pic->vramPort = 0x40;
  // Each read hands out the prefetched word, reloads from the current address and then steps. The
  // prefetch holds word $40, the first reload takes $40 again and the second takes $41, hence $11,
  // $11, $22, with three steps to $43.
  QvPicVramRead(r.pic.get(), r.wram.get(), 0x7E1000, 3);
  EXPECT_EQ(r.wram->bytes[0x1000], 0x11);
  EXPECT_EQ(r.wram->bytes[0x1001], 0x11);
  EXPECT_EQ(r.wram->bytes[0x1002], 0x22);
  EXPECT_EQ(r.pic->vramPort, 0x43);
}

TEST(PicVramRead, WordReadsAlternateLowAndHigh) {
  QvPicRig r;
  r.pic->vram[0x40] = 0xA1B2;
  // Prefetched by the second reload but not delivered: four bytes use up the prefetch of word $40
  // and its repeat.
  r.pic->vram[0x41] = 0xC3D4;
  r.pic->vmain = 0x80;
  r.pic->vramPort = 0x40;
  QvPicVramReadWords(r.pic.get(), r.wram.get(), 0x7FFFFE, 4);  // wraps to $7E:0000
  EXPECT_EQ(r.wram->bytes[0x1FFFE], 0xB2);
  EXPECT_EQ(r.wram->bytes[0x1FFFF], 0xA1);
  EXPECT_EQ(r.wram->bytes[0x00000], 0xB2);  // the prefetch reloads before the step
  EXPECT_EQ(r.wram->bytes[0x00001], 0xA1);
  EXPECT_EQ(r.pic->vramPort, 0x42);
}

TEST(PicReset, ClearsTheCoreAndBlanksTheDisplay) {
  QvPicRig r;
  r.pic->vram[5] = 1;
  r.pic->hdmaEnable = 3;
  r.pic->timeOver = 1;
  QvPicReset(r.pic.get());
  EXPECT_EQ(r.pic->vram[5], 0);
  EXPECT_EQ(r.pic->timeOver, 0);
  EXPECT_EQ(r.pic->regs[0x00], 0x80);
  EXPECT_EQ(r.pic->mosaicStart, 1);
  // A caller that wants HDMA off has to clear the enable mask itself; the reset leaves it as it
  // was.
  EXPECT_EQ(r.pic->hdmaEnable, 3) << "the HDMA channels are behind the core";
}

}  // namespace
