// The picture unit's frame: HDMA over the lines, the frame record, the OAM
// address at the frame's end, and the row workers.
#include <gtest/gtest.h>
#include <omp.h>

#include <memory>
#include <vector>

#include "sequence/pic_internal.h"
#include "support/pic_rig.h"

namespace {

// The fixed colour's red on lines 1-224, as the frame record kept them.
std::vector<int> RedPerLine(QvPicRig& r) {
  auto rec = std::make_unique<QvPicFrameRecord>();
  r.pic->record = rec.get();
  r.Render();
  r.pic->record = nullptr;
  std::vector<int> red;
  for (const QvPicLineSnapshot& l : rec->lines) red.push_back(l.fixed[0]);
  return red;
}

TEST(PicHdma, ATableWhoseFirstCountIsZeroNeverWrites) {
  QvPicRig r;
  r.HdmaChannel(0, 0x00, 0x32, 0x1000, {0x00, 0x3F, 0x05, 0x3E});
  for (int red : RedPerLine(r)) ASSERT_EQ(red, 0);
}

TEST(PicHdma, RepeatCountsWriteOnEveryLineOfTheirRunOthersOnItsFirst) {
  QvPicRig r;
  // $83: three lines, a write on each; $02: two lines, one write; then the end.
  r.HdmaChannel(0, 0x00, 0x32, 0x1000, {0x83, 0x21, 0x22, 0x23, 0x02, 0x3F, 0x00});
  const std::vector<int> red = RedPerLine(r);
  EXPECT_EQ(red[0], 1);  // line 1 takes the write before the first line
  EXPECT_EQ(red[1], 2);
  EXPECT_EQ(red[2], 3);
  EXPECT_EQ(red[3], 31);
  EXPECT_EQ(red[223], 31);
  EXPECT_EQ(r.pic->fixed[0], 31) << "the state keeps what the frame's HDMA left";
  EXPECT_EQ(r.pic->hdma[0].table, 0x1000) << "the channel's own bytes are not changed";
}

TEST(PicHdma, IndirectTablesReadTheirBytesFromTheIndirectAddress) {
  QvPicRig r;
  r.wram->bytes[0x2000] = 0x2A;
  r.wram->bytes[0x2001] = 0x2B;
  r.HdmaChannel(2, 0x40, 0x32, 0x1000, {0x81, 0x00, 0x20, 0x81, 0x01, 0x20, 0x00});
  const std::vector<int> red = RedPerLine(r);
  EXPECT_EQ(red[0], 0x0A);
  EXPECT_EQ(red[1], 0x0B);
  EXPECT_EQ(red[5], 0x0B);
}

TEST(PicHdma, PatternsSpreadTheirBytesOverTheRegistersAndMosaicTakesItsLine) {
  QvPicRig r;
  auto rec = std::make_unique<QvPicFrameRecord>();
  // Pattern 2 (two bytes, one register) to BG1 H: $34 then $12 on each write.
  r.HdmaChannel(0, 0x02, 0x0D, 0x1000, {0x05, 0x34, 0x12, 0x00});
  // MOSAIC written after line 9.
  r.HdmaChannel(1, 0x00, 0x06, 0x1100, {0x0A, 0x00, 0x01, 0x11, 0x00});
  r.pic->record = rec.get();
  r.Render();
  EXPECT_EQ(rec->lines[0].bgH[0], 0x234);
  EXPECT_EQ(rec->lines[0].m7H, 0x1234);
  EXPECT_EQ(rec->lines[9].regs[0x06], 0x00);
  EXPECT_EQ(rec->lines[10].regs[0x06], 0x11);
  EXPECT_EQ(rec->lines[10].mosaicStart, 10);
  EXPECT_EQ(rec->lines[0].mosaicStart, 0) << "the write before the first line is the write of line 0";
}

TEST(PicHdma, WritesToRegistersFromFortyUpAreDropped) {
  QvPicRig r;
  // Pattern 1 to $213F: its second byte would land on $2140.
  r.HdmaChannel(0, 0x01, 0x3F, 0x1000, {0x01, 0x77, 0x66, 0x00});
  r.Render();
  EXPECT_EQ(r.pic->regs[0x3F], 0x77);
  EXPECT_EQ(r.pic->regs[0x00], 0x0F) << "nothing wrapped round to INIDISP";
}

TEST(PicFrame, TheOamAddressReloadsAtTheEndUnlessTheDisplayIsBlanked) {
  for (uint8_t inidisp : {0x0F, 0x8F}) {
    QvPicRig r;
    r.Reg(0x2100, inidisp);
    r.Reg(0x2102, 0x10);
    r.Reg(0x2103, 0x01);
    r.Reg(0x2104, 0xAA);
    r.Reg(0x2104, 0xBB);
    ASSERT_EQ(r.pic->oamAddr, 0x11);
    r.Render();
    EXPECT_EQ(r.pic->oamAddr, inidisp & 0x80 ? 0x11 : 0x10) << int(inidisp);
    EXPECT_EQ(r.pic->oamHighSelect, 1);
  }
}

TEST(PicFrame, TheRecordKeepsTheFrameAndItsSideColumns) {
  QvPicRig r;
  std::vector<uint8_t> side(size_t(256 + 2 * 20) * 224 * 3);
  r.pic->side = QvPicSideColumns{20, 0x11, 0x02, nullptr, side.data()};
  r.pic->oamLow[7] = 0x5C;
  auto rec = std::make_unique<QvPicFrameRecord>();
  r.pic->record = rec.get();
  r.Render();
  EXPECT_EQ(rec->drawn, 1);
  EXPECT_EQ(rec->perSide, 20);
  EXPECT_EQ(rec->marginMode, 0x11);
  EXPECT_EQ(rec->marginValue, 0x02);
  EXPECT_EQ(rec->marginActive, 0);
  EXPECT_EQ(rec->oamLow[7], 0x5C);
  QvPicRenderFrame(r.pic.get(), nullptr, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(rec->drawn, 0);
}

// A frame with tiles, sprites, a window and colour maths over the side
// columns of a 400-column picture, drawn on the row workers.
struct Scene {
  QvPicRig r;
  std::vector<uint8_t> side = std::vector<uint8_t>(size_t(400) * 224 * 3, 0);
  Scene() {
    r.Regs({{0x2105, 0x01}, {0x2107, 0x04}, {0x2108, 0x0C}, {0x210B, 0x21}, {0x2101, 0x03}, {0x212C, 0x13},
            {0x212D, 0x02}, {0x2130, 0x02}, {0x2131, 0x41}, {0x2126, 30}, {0x2127, 180}, {0x2123, 0x02},
            {0x212E, 0x01}});
    for (int t = 0; t < 4; t++) {
      std::array<uint8_t, 64> px;
      for (int k = 0; k < 64; k++) px[size_t(k)] = uint8_t((k * 5 + t) % 16);
      r.TileOf(uint16_t(0x1000 + t * 16), 4, px);
      r.TileOf(uint16_t(0x2000 + t * 16), 4, px);
      r.TileOf(uint16_t(0x6000 + t * 16), 4, px);
    }
    std::vector<uint16_t> map(1024);
    for (int k = 0; k < 1024; k++) map[size_t(k)] = uint16_t((k % 4) | (k % 5) << 10 | ((k % 7) ? 0 : 0x2000));
    r.VramWords(0x0400, map);
    r.VramWords(0x0C00, map);
    std::vector<uint16_t> colours(256);
    for (int k = 0; k < 256; k++) colours[size_t(k)] = uint16_t(k * 0x0123);
    r.Colours(0, colours);
    for (int i = 0; i < 128; i++) r.Sprite(i, (i * 41) % 300, uint8_t((i * 29) % 224), uint8_t(i % 4), 0x32, 0);
    r.HdmaChannel(0, 0x02, 0x0D, 0x1000, {0xF0, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00});
    r.pic->side = QvPicSideColumns{72, 0, 0, nullptr, side.data()};
  }
};

TEST(PicRows, ADmaSentPictureRendersTheSameOnOneAndEightWorkers) {
  const int was = omp_get_max_threads();
  Scene one, eight;
  omp_set_num_threads(1);
  one.r.Render();
  omp_set_num_threads(8);
  eight.r.Render();
  omp_set_num_threads(was);
  EXPECT_EQ(one.r.frame, eight.r.frame);
  EXPECT_EQ(one.side, eight.side);
  // The picture is not empty: several colours show in both halves.
  int changes = 0;
  for (size_t k = 3; k < one.r.frame.size(); k += 3) changes += one.r.frame[k] != one.r.frame[k - 3];
  EXPECT_GT(changes, 1000);
  EXPECT_EQ(std::vector<uint8_t>(one.r.pic->regs, one.r.pic->regs + 64),
            std::vector<uint8_t>(eight.r.pic->regs, eight.r.pic->regs + 64));
  EXPECT_EQ(one.r.pic->bgH[0], eight.r.pic->bgH[0]);
}

TEST(PicRows, TheWorkersDrawTheCoreAsTheLineByLinePathDoes) {
  Scene wide, plain;
  // The window is set to lie well inside the picture, where both paths test it alike.
  plain.r.pic->side = QvPicSideColumns{};
  wide.r.Render();
  plain.r.Render();
  EXPECT_EQ(wide.r.frame, plain.r.frame);
}

}  // namespace

namespace {

TEST(PicRows, WithoutAWorkerCopyTheCallingThreadDrawsTheSameAndKeepsTheState) {
  Scene workers, none;
  // A write after the last line (127 + 97 lines on): only the HDMA step
  // behind line 224 makes red 3.
  for (Scene* sc : {&workers, &none}) sc->r.HdmaChannel(3, 0x00, 0x32, 0x1200, {0x7F, 0x21, 0x61, 0x22, 0x01, 0x23, 0x00});
  workers.r.Render();
  QvPicRowsTestCopyLimit(0);
  none.r.Render();
  QvPicRowsTestCopyLimit(64);
  EXPECT_EQ(workers.r.frame, none.r.frame);
  EXPECT_EQ(workers.side, none.side);
  // What the frame's HDMA left, not what the last line was drawn with.
  EXPECT_EQ(none.r.pic->fixed[0], 3);
  EXPECT_EQ(workers.r.pic->fixed[0], 3);
  EXPECT_EQ(none.r.pic->bgH[0], workers.r.pic->bgH[0]);
  EXPECT_EQ(std::vector<uint8_t>(none.r.pic->regs, none.r.pic->regs + 64),
            std::vector<uint8_t>(workers.r.pic->regs, workers.r.pic->regs + 64));
}

}  // namespace

namespace {

// Every BG mode (and the internal modes 8 and 9) over video memory of
// mixed bytes: the same picture on 1 and 8 workers, and the same core as
// the line-by-line path when no window depends on the side columns.
TEST(PicRows, EveryModeDrawsTheSameOnOneAndEightWorkersAndLineByLine) {
  struct Mode {
    uint8_t bgmode, setini;
  };
  const Mode modes[] = {{0x00, 0}, {0x01, 0}, {0x09, 0}, {0x02, 0}, {0x03, 0}, {0x04, 0},
                        {0xF5, 0}, {0x06, 0}, {0x07, 0}, {0x07, 0x40}};
  const int was = omp_get_max_threads();
  for (const Mode m : modes) {
    auto make = [&](int32_t cols, std::vector<uint8_t>* side) {
      auto r = std::make_unique<QvPicRig>();
      uint32_t seed = 12345;
      for (uint16_t& w : r->pic->vram) {
        seed = seed * 1103515245u + 12345u;
        w = uint16_t(seed >> 11);
      }
      for (uint16_t& c : r->pic->cgram) {
        seed = seed * 1103515245u + 12345u;
        c = uint16_t(seed >> 9) & 0x7FFF;
      }
      for (int k = 0; k < 512; k++) r->pic->oamLow[k] = uint8_t(k * 73 + 11);
      r->Regs({{0x2105, m.bgmode}, {0x2133, m.setini}, {0x2107, 0x04}, {0x2108, 0x0D}, {0x2109, 0x16},
               {0x210A, 0x1B}, {0x210B, 0x21}, {0x210C, 0x43}, {0x2101, 0x62}, {0x212C, 0x1F}, {0x212D, 0x1F},
               {0x2130, 0x02}, {0x2131, 0x7F}, {0x211A, 0x40}, {0x211B, 0x80}, {0x211B, 0x00}, {0x211C, 0x20},
               {0x211C, 0x00}, {0x211E, 0xC0}, {0x211E, 0x00}, {0x210D, 0x13}, {0x210D, 0x01}});
      r->HdmaChannel(0, 0x03, 0x0D, 0x1000, {0xC0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 0x00});
      side->assign(size_t(256 + 2 * cols) * 224 * 3, 0);
      r->pic->side = QvPicSideColumns{cols, 0, 0, nullptr, cols ? side->data() : nullptr};
      return r;
    };
    std::vector<uint8_t> sideOne, sideEight, sidePlain;
    auto one = make(100, &sideOne);
    auto eight = make(100, &sideEight);
    auto plain = make(0, &sidePlain);
    omp_set_num_threads(1);
    one->Render();
    omp_set_num_threads(8);
    eight->Render();
    plain->Render();
    EXPECT_EQ(one->frame, eight->frame) << "BGMODE " << int(m.bgmode) << " SETINI " << int(m.setini);
    EXPECT_EQ(sideOne, sideEight) << "BGMODE " << int(m.bgmode);
    EXPECT_EQ(one->frame, plain->frame) << "BGMODE " << int(m.bgmode);
  }
  omp_set_num_threads(was);
}

}  // namespace

namespace {

// The pixel rule one pixel at a time gives what the rows give, over every
// mode, the side columns and a margin callback: the row paths (the whole-row
// tile decode, the back-to-front lay-down) agree with it.
TEST(PicPixel, OnePixelAtATimeGivesWhatTheRowGives) {
  struct Mode {
    uint8_t bgmode, setini;
    int callback;
  };
  const Mode modes[] = {{0x00, 0, 0}, {0x01, 0, 0}, {0x09, 0, 1}, {0x02, 0, 1}, {0x03, 0, 0}, {0x04, 0, 0},
                        {0xF5, 0, 0}, {0x06, 0, 0}, {0x07, 0, 0}, {0x07, 0x40, 0}, {0xF1, 0, 1}};
  for (const Mode m : modes) {
    QvPicRig r;
    uint32_t seed = 99;
    for (uint16_t& w : r.pic->vram) {
      seed = seed * 1103515245u + 12345u;
      w = uint16_t(seed >> 11);
    }
    for (uint16_t& c : r.pic->cgram) {
      seed = seed * 1103515245u + 12345u;
      c = uint16_t(seed >> 9) & 0x7FFF;
    }
    for (int k = 0; k < 512; k++) r.pic->oamLow[k] = uint8_t(k * 73 + 11);
    r.Regs({{0x2105, m.bgmode}, {0x2133, m.setini}, {0x2107, 0x05}, {0x2108, 0x0E}, {0x2109, 0x16}, {0x210A, 0x1B},
            {0x210B, 0x21}, {0x210C, 0x43}, {0x2101, 0x62}, {0x212C, 0x1F}, {0x212D, 0x1F}, {0x2130, 0x52},
            {0x2131, 0x7F}, {0x2126, 20}, {0x2127, 200}, {0x2128, 0}, {0x2129, 90}, {0x2123, 0x3A}, {0x2125, 0x2B},
            {0x212E, 0x05}, {0x212F, 0x12}, {0x211B, 0x80}, {0x211B, 0x00}, {0x211E, 0xC0}, {0x211E, 0x00},
            {0x210D, 0x13}, {0x210D, 0x01}, {0x2106, 0x00}});
    std::vector<uint8_t> side(size_t(256 + 2 * 60) * 224 * 3);
    r.pic->side = QvPicSideColumns{60, 0x04, 0, nullptr, side.data()};
    if (m.callback)
      r.pic->side.margin = [](QvPicState*, int32_t code, int32_t* value, int32_t, int32_t p) -> int32_t {
        if (code == 1 && p == 1 && (*value & 16)) return 0x10000 | 0x1234;
        if (code == 0) *value += 3;
        return -1;
      };
    for (int32_t n : {1, 57, 130, 224}) {
      QvPicLine line;
      QvPicLineDecode(r.pic.get(), &line, n);
      std::vector<uint8_t> row(768);
      QvPicLineRender(r.pic.get(), &line, n, row.data());
      const size_t width = 256 + 2 * 60;
      for (int32_t x = -60; x < 316; x++) {
        uint8_t px[3];
        QvPicPixel(r.pic.get(), &line, x, n, px);
        const uint8_t* want = (x >= 0 && x < 256) ? &row[size_t(x) * 3] : &side[((size_t(n - 1) * width) + size_t(x + 60)) * 3];
        ASSERT_TRUE(px[0] == want[0] && px[1] == want[1] && px[2] == want[2])
            << "BGMODE " << int(m.bgmode) << " SETINI " << int(m.setini) << " line " << n << " x " << x;
      }
    }
  }
}

}  // namespace
