// The wipe's masked spans over a frame: painted in colour 0, recorded line by
// line, the motion ids of the spans cleared.
#include "render/wipe_mask.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "field/field_state.h"
#include "field/scripted_wipe.h"
#include "field/wipe_routines.h"
#include "field/wram.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/vram_image.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using Wram = std::unique_ptr<QvWram, WramFree>;
using Rgb = std::array<uint8_t, 3>;

// Five-bit levels widen to eight as v * 8 + v / 4, so 31 gives 255, 16 gives 132 and 5 gives 41.
constexpr Rgb kColour0{255, 132, 41};  // 31, 16, 5
constexpr Rgb kBack{0x11, 0x11, 0x11};
// Non-zero, so that an id left alone differs from a cleared one, which reads 0.
constexpr uint8_t kId = 9;

class WipeMask : public testing::Test {
 protected:
  QvTestNotes notes;
  Wram w;
  std::vector<uint8_t> frame;
  int32_t width = 16;
  void SetUp() override {
    QvFieldEngineReset();
    QvRenderPlotReset();
    QvMotionTestReset();
    QvVramImageTestReset();
    QvWipeMaskTestReset();
    QvFieldWipeTestReset();
    w.reset(QvWramCreate());
    memset(w->bytes, 0, sizeof w->bytes);
    QvCgramCopy()[0] = uint16_t(31 | 16 << 5 | 5 << 10);
    // White, unlike colour 0, so that painting from the wrong palette entry would show.
    QvCgramCopy()[1] = 0x7FFF;
    // The wipe window on: the table byte is the left edge, $0BDD the right.
    Set(0x7F1522, 0x17);
    Set(0x7E0BD9, 0x88);
    Set(0x7E0BDC, 4);
    Set(0x7E0BDD, 10);
    Frame(16);
  }
  void Set(uint32_t a, uint32_t v) const { QvWramWrite8(w.get(), a, v); }
  void Frame(int32_t wide) {
    width = wide;
    frame.assign(size_t(wide) * kQvFrameLines * 3, 0x11);
  }
  Rgb Pixel(int32_t x, int32_t y) const {
    const uint8_t* p = frame.data() + 3 * (size_t(y) * size_t(width) + size_t(x));
    return {p[0], p[1], p[2]};
  }
  // Table bytes of the buffer $0153 bit 0 clear reads ($7F:18A8).
  void Lines(const std::vector<uint8_t>& v) const {
    for (size_t i = 0; i < v.size(); i++) Set(0x7F18A8 + uint32_t(i), v[i]);
  }
  static void Ids(int32_t motionWidth) {
    QvMotionRecord* m = QvMotionCurrent();
    QvMotionBegin(m, motionWidth);
    memset(m->ids, kId, size_t(motionWidth) * kQvMotionLines);
  }
  // Row y painted over columns [from, to] and nowhere else.
  void ExpectRow(int32_t y, int32_t from, int32_t to) const {
    for (int32_t x = 0; x < width; x++) EXPECT_EQ(Pixel(x, y), x >= from && x <= to ? kColour0 : kBack) << x << "," << y;
  }
};

// The table byte is the left edge and $0BDD, 10, the right one, both inclusive: byte 10 paints
// column 10 alone, while 11, 12 and 200 lie past the right edge and paint nothing.
TEST_F(WipeMask, PaintsEachLinesSpanInColourZeroRecordsItAndClearsItsMotionIds) {
  Lines({2, 12, 5, 0, 10, 11, 200, 3});
  Ids(16);
  QvPlotState* plot = QvRenderPlotState();
  // The spans must get id 0 although the plot state carries 5, and the checks at the end make sure
  // that the call leaves the 5 and the other fields as it found them.
  plot->pixelId = 5;
  const QvPlotState before = *plot;
  QvFieldWipeMask(frame.data(), width, 8, w.get());

  const struct {
    int32_t from, to;  // to < from: not painted
  } rows[] = {{2, 10}, {1, 0}, {5, 10}, {0, 10}, {10, 10}, {1, 0}, {1, 0}, {3, 10}};
  const QvWipeMaskLines* rec = QvWipeMaskLinesGet();
  const QvMotionRecord* m = QvMotionCurrent();
  for (int32_t y = 0; y < 8; y++) {
    SCOPED_TRACE(y);
    ExpectRow(y, rows[y].from, rows[y].to);
    const bool painted = rows[y].to >= rows[y].from;
    EXPECT_EQ(rec->marked[y], painted ? 1 : 0);
    if (painted) {
      EXPECT_EQ(rec->left[y], rows[y].from);
      EXPECT_EQ(rec->right[y], rows[y].to);
      EXPECT_EQ(Rgb({rec->rgb[y][0], rec->rgb[y][1], rec->rgb[y][2]}), kColour0);
    }
    for (int32_t x = 0; x < 16; x++)
      EXPECT_EQ(m->ids[size_t(y) * 16 + size_t(x)], painted && x >= rows[y].from && x <= rows[y].to ? 0 : kId) << x;
  }
  // Only the lines asked for.
  for (int32_t y = 8; y < kQvFrameLines; y++) EXPECT_EQ(rec->marked[y], 0) << y;
  EXPECT_EQ(m->ids[8 * 16 + 2], kId);
  EXPECT_EQ(plot->frameWidth, before.frameWidth);
  EXPECT_EQ(plot->pixelId, 5);
  EXPECT_EQ(plot->priority, before.priority);
  EXPECT_EQ(plot->palette, before.palette);
  EXPECT_EQ(plot->motion, before.motion);
  EXPECT_EQ(plot->mathMask, before.mathMask);
  EXPECT_EQ(notes.text, "");
}

// With $013C at 1 the roles swap: $0BDC, 4, is the left edge and the table byte the right. Byte 3
// lies left of 4 and paints nothing. 200 and 16 paint up to column 15 of the 16-wide frame, yet
// the record keeps them unclamped.
TEST_F(WipeMask, TheOtherDirectionRunsFromBDCAndTheRightEdgeIsClampedToTheFrame) {
  Set(0x7E013C, 0x01);
  Lines({200, 3, 15, 16});
  Ids(256);  // another width: its ids are left alone
  QvFieldWipeMask(frame.data(), width, 4, w.get());
  ExpectRow(0, 4, 15);
  ExpectRow(1, 1, 0);
  ExpectRow(2, 4, 15);
  ExpectRow(3, 4, 15);
  const QvWipeMaskLines* rec = QvWipeMaskLinesGet();
  EXPECT_EQ(rec->marked[0], 1);
  EXPECT_EQ(rec->left[0], 4);
  EXPECT_EQ(rec->right[0], 200);  // as the wipe gave it
  EXPECT_EQ(rec->marked[1], 0);
  EXPECT_EQ(rec->right[3], 16);
  const QvMotionRecord* m = QvMotionCurrent();
  for (size_t i = 0; i < 256 * 4; i++) ASSERT_EQ(m->ids[i], kId) << i;
}

TEST_F(WipeMask, NoWindowOnLineOnePaintsNothingAndClearsTheMarks) {
  Lines({2, 2});
  QvFieldWipeMask(frame.data(), width, 2, w.get());
  ASSERT_EQ(QvWipeMaskLinesGet()->marked[0], 1);
  Set(0x7F1522, 0);
  // The first call painted these rows, so the frame is filled afresh; otherwise the check below
  // could not tell what the second call did.
  Frame(16);
  QvFieldWipeMask(frame.data(), width, 2, w.get());
  ExpectRow(0, 1, 0);
  EXPECT_EQ(QvWipeMaskLinesGet()->marked[0], 0);
  EXPECT_EQ(QvWipeMaskLinesGet()->marked[1], 0);
}

TEST_F(WipeMask, BadFramesAndImagesAreIgnored) {
  Lines({0, 0});
  QvFieldWipeMask(nullptr, 16, 2, w.get());
  QvFieldWipeMask(frame.data(), 16, 2, nullptr);
  EXPECT_EQ(QvWipeMaskLinesGet()->marked[0], 0);
  QvFieldWipeMask(frame.data(), 0, 2, w.get());
  QvFieldWipeMask(frame.data(), -3, 2, w.get());
  QvFieldWipeMask(frame.data(), 16, -1, w.get());
  QvFieldWipeMask(frame.data(), 16, 0, w.get());
  ExpectRow(0, 1, 0);
  ExpectRow(1, 1, 0);
  // A frame narrower than the span: nothing beyond its last column.
  Frame(3);
  // Two rows of nine bytes plus three spare ones. The span runs from 0 to 10 on both lines, so a
  // write past column 2 of the last row would reach the spare bytes and could change the 0x5A.
  frame.resize(3 * 3 * 2 + 3);
  frame.back() = 0x5A;
  QvFieldWipeMask(frame.data(), 3, 2, w.get());
  EXPECT_EQ(Pixel(0, 1), kColour0);
  EXPECT_EQ(Pixel(2, 1), kColour0);
  EXPECT_EQ(frame.back(), 0x5A);
}

TEST_F(WipeMask, TheStepPaintsTheGameFrame) {
  Frame(256);
  Set(0x7E0BDD, 0xFF);
  for (uint32_t i = 0; i < 224; i++) Set(0x7F18A8 + i, 250);
  QvFieldWipeMaskStep(nullptr, w.get(), frame.data());
  ExpectRow(0, 250, 255);
  ExpectRow(223, 250, 255);
  EXPECT_EQ(QvWipeMaskLinesGet()->marked[223], 1);
  EXPECT_EQ(QvWipeMaskLinesGet()->right[223], 255);
}

// The expected spans are worked out separately: the image is copied, the copy is stepped once, and
// each line's edges are read from w together with the stepped copy. The mask must reach the same
// spans and still leave w byte for byte as it was.
TEST_F(WipeMask, WhileTheWipeRunsTheTablesComeFromAStepOfACopyAndTheImageIsLeftAlone) {
  QvTestRom rom = QvTestRomMake();
  for (int32_t i = 0; i < 256; i++) QvTestRomPut8(rom, QvTestRomAt(0xC0FE00) + i, uint8_t(i * 37 + 11));
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  Frame(256);
  Set(0x7E0139, 3);
  Set(0x7E0350, 1);
  // $0352 to $0354 hold $7F:17C8, low byte first, the same table that $0153 selects with bit 0
  // set.
  Set(0x7E0351, 0);
  Set(0x7E0352, 0xC8);
  Set(0x7E0353, 0x17);
  Set(0x7E0354, 0x7F);
  Set(0x7E0153, 0x01);  // the table at $7F:17C8
  Set(0x7E0BDD, 0xFF);
  for (uint32_t i = 0; i < 224; i++) Set(0x7F17C8 + i, 0xF0);

  Wram expected(QvWramCreate());
  // Copied after the last poke, so that both calculations start from the same image.
  memcpy(expected->bytes, w->bytes, sizeof w->bytes);
  ASSERT_EQ(QvRenderWipeStepTraced(rom.data(), int32_t(rom.size()), expected.get(), 4, 0x7E), 0);
  const std::vector<uint8_t> before(w->bytes, w->bytes + kQvWramSize);

  QvFieldWipeMask(frame.data(), 256, kQvFrameLines, w.get());
  EXPECT_TRUE(std::vector<uint8_t>(w->bytes, w->bytes + kQvWramSize) == before);
  int differ = 0;
  for (int32_t y = 0; y < kQvFrameLines; y++) {
    int32_t left = 0, right = 0;
    // QvFieldWipeLine counts lines from 1, the frame's rows from 0.
    ASSERT_EQ(QvFieldWipeLine(w.get(), expected.get(), 0, y + 1, &left, &right), 1);
    // The live table holds 0xF0 on all 224 lines, so another left edge comes from the step. If
    // none differed, reading the live table by mistake would pass unnoticed.
    if (left != 0xF0) differ++;
    ExpectRow(y, left, right > 255 ? 255 : right);
  }
  EXPECT_GT(differ, 0);  // the stepped table is not the live one
}

// The trace samples each table at bytes 0, 60 and 120, which is why the marker values go to 17C8,
// 1804 and 1840, and to 18A8, 18E4 and 1920. Three calls must give two lines.
TEST_F(WipeMask, TraceLineNamesTheWipeBytesAndLineOnesEdges) {
  QvTestEnv env("QV_WIPETRACE", "1");
  // Reset again now that the variable is set, so the module starts afresh with tracing asked for.
  QvWipeMaskTestReset();
  Set(0x7E013C, 0x00);
  Set(0x7E0119, 0x0F);
  Set(0x7E0386, 0x9C);
  Set(0x7F17C8, 0xA1);
  Set(0x7F1804, 0xA2);
  Set(0x7F1840, 0xA3);
  Set(0x7F18A8, 0x02);
  Set(0x7F18E4, 0xB2);
  Set(0x7F1920, 0xB3);
  QvFieldWipeMask(frame.data(), width, 1, w.get());
  // Off, but a wipe is counting: said as not masked.
  Set(0x7F1522, 0);
  Set(0x7E0350, 1);
  QvFieldWipeMask(frame.data(), width, 1, w.get());
  // Off and idle: nothing said.
  Set(0x7E0350, 0);
  QvFieldWipeMask(frame.data(), width, 1, w.get());
  EXPECT_EQ(notes.text,
            "wipemask: $0350=00 $0139=00 $7F1522=17 $013C=00 $0119=0F $0351=00 $0153=00 $0386=9C "
            "17C8=A1,A2,A3 18A8=02,B2,B3 -> masked l=2 r=10\n"
            "wipemask: $0350=01 $0139=00 $7F1522=00 $013C=00 $0119=0F $0351=00 $0153=00 $0386=9C "
            "17C8=A1,A2,A3 18A8=02,B2,B3 -> NOT masked l=-1 r=-1\n");
}

}  // namespace
