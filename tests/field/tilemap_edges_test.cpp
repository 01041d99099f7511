#include "field/tilemap_edges.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "data/vram_sink.h"
#include "field/location_load.h"
#include "field/vm_port_state.h"
#include "field/wram.h"
#include "support/tilemap_fixture.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

constexpr uint16_t kMaps[3] = {0x6000, 0x6800, 0x7000};
// Ring counters (column, row) of the three layers: BG2's row and BG3's
// column sit at 0 and BG3's row at 31, so the steps wrap.
constexpr uint8_t kColumns[3] = {5, 32, 0};
constexpr uint8_t kRows[3] = {3, 0, 31};

class TilemapEdges : public testing::Test {
 protected:
  std::unique_ptr<QvWram, WramFree> wram{QvWramCreate()};
  QvWram* w = wram.get();

  void SetUp() override {
    memset(w->bytes, 0, sizeof w->bytes);
    QvFieldStripTestReset();
    QvVmPortStateTestReset();
    QvFieldMapLoadMarksReset();
    QvVramSinkInstall(nullptr);
    QvTestTilemapFill(w);
    for (uint32_t k = 0; k < 3; k++) {
      QvWramWrite8(w, 0x7E1D1E + 2 * k, 63);
      QvWramWrite8(w, 0x7E1D1F + 2 * k, 63);
      QvWramWrite8(w, 0x7E0BCB + 4 * k, 64);
      QvWramWrite8(w, 0x7E0BCD + 4 * k, 64);
      QvWramWrite16(w, 0x7E1D7C + 2 * k, kMaps[k]);
      QvWramWrite8(w, 0x7E1D99 + 2 * k, kColumns[k]);
      QvWramWrite8(w, 0x7E1D9A + 2 * k, kRows[k]);
    }
  }
  void TearDown() override { QvFieldStripTestReset(); }

  void View(int set, uint16_t left, uint16_t top) {
    const uint32_t v = set ? 0x7E1D12 : 0x7E1D0A;
    QvWramWrite16(w, v, left);
    QvWramWrite16(w, v + 2, uint16_t(left + 32));
    QvWramWrite16(w, v + 4, top);
    QvWramWrite16(w, v + 6, uint16_t(top + 28));
  }
  uint8_t Byte(uint32_t addr) const { return QvWramRead8(w, 0x7E0000 + addr); }
  uint16_t Word(uint32_t addr) const { return QvWramRead16(w, 0x7E0000 + addr); }
  uint16_t Expect(int k, uint16_t x, uint16_t y) const { return QvTestTileWord(w, k, x, y, 63, 63); }

  // The 34 words of a row edge: view columns from x on, view row y, at ring
  // row ringRow from the column left of the ring's left edge.
  void ExpectRowEdge(const QvTestStripSink& sink, int k, uint16_t x, uint16_t y, uint32_t ringRow) const {
    const uint32_t ringColumn = Byte(0x1D99 + 2 * uint32_t(k)) + 63u;
    for (uint32_t j = 0; j < 34; j++)
      ASSERT_EQ(sink.WordAt(QvTestRingWord(kMaps[k], ringColumn + j, ringRow)), Expect(k, uint16_t(x + j), y))
          << "layer " << k << " word " << j;
  }
  // The 32 words of a column edge from the row above the view: the built
  // ones and, last, the sentinel left in the buffer.
  void ExpectColumnEdge(const QvTestStripSink& sink, int k, uint16_t x, uint16_t top, uint32_t ringColumn,
                        int built) const {
    const uint32_t ringRow = Byte(0x1D9A + 2 * uint32_t(k)) + 31u;
    for (int i = 0; i < 32; i++) {
      const int32_t want = i < built ? Expect(k, x, uint16_t(top - 1 + i)) : 0xABCD;
      ASSERT_EQ(sink.WordAt(QvTestRingWord(kMaps[k], ringColumn, ringRow + uint32_t(i))), want)
          << "layer " << k << " word " << i;
    }
  }
};

// ---- One camera step in each direction, all three layers ----

struct StepCase {
  const char* name;
  uint32_t flag;  // $1D74-$1D77
  uint16_t left, top;  // the view after the step
  int dColumn, dRow;   // the ring counters' move
};

const StepCase kSteps[] = {
    {"right", 0x1D76, 11, 6, +1, 0},
    {"left", 0x1D77, 10, 6, -1, 0},
    {"top", 0x1D75, 10, 5, 0, -1},
    {"bottom", 0x1D74, 11, 6, 0, +1},
};

TEST_F(TilemapEdges, EachScrollDirectionSendsItsEdgeToTheRingPositionsOfTheView) {
  for (const StepCase& c : kSteps) {
    SCOPED_TRACE(c.name);
    SetUp();
    View(0, c.left, c.top);
    for (uint32_t k = 0; k < 3; k++) QvWramWrite16(w, 0x7EC880 + 0x800 * k + 62, 0xABCD);
    QvWramWrite8(w, 0x7E0000 + c.flag, 0x07);
    QvFieldEdgeBuild(w);
    for (uint32_t k = 0; k < 3; k++) {
      EXPECT_EQ(Byte(0x1D99 + 2 * k), (kColumns[k] + c.dColumn) & 63) << k;
      EXPECT_EQ(Byte(0x1D9A + 2 * k), (kRows[k] + c.dRow) & 31) << k;
    }
    const uint32_t pending = c.flag == 0x1D74 ? 0x1D78 : c.flag == 0x1D75 ? 0x1D79 : c.flag == 0x1D76 ? 0x1D7A : 0x1D7B;
    for (uint32_t a = 0x1D78; a <= 0x1D7B; a++) EXPECT_EQ(Byte(a), a == pending ? 0x07 : 0x00) << std::hex << a;

    QvTestStripSink sink;
    QvFieldEdgeUpload(w);
    for (uint32_t a = 0x1D78; a <= 0x1D7B; a++) EXPECT_EQ(Byte(a), 0) << std::hex << a;
    EXPECT_EQ(QvFieldStripKind(), kQvStripKindNone);
    for (const QvTestStripWrite& wr : sink.writes) EXPECT_EQ(wr.kind, kQvStripKindPlain);
    for (int k = 0; k < 3; k++) {
      const uint32_t column = Byte(0x1D99 + 2 * uint32_t(k)), row = Byte(0x1D9A + 2 * uint32_t(k));
      if (c.dRow < 0) ExpectRowEdge(sink, k, uint16_t(c.left - 1), c.top, row);
      if (c.dRow > 0) ExpectRowEdge(sink, k, uint16_t(c.left - 1), uint16_t(c.top + 28), row + 28);
      // Start row top - 1 = 5 is odd: 31 words built.
      if (c.dColumn > 0) ExpectColumnEdge(sink, k, uint16_t(c.left + 32), c.top, column + 32, 31);
      if (c.dColumn < 0) ExpectColumnEdge(sink, k, c.left, c.top, column, 31);
    }
    // Rows go out in runs of their parts, columns word by word.
    size_t want = 0;
    if (c.dColumn) want = 3 * 32;
    else
      for (uint32_t k = 0; k < 3; k++)
        for (uint32_t p = 0; p < 3; p++) want += Word(0x1DDB + 10 * k + 2 * p) ? 1 : 0;
    EXPECT_EQ(sink.writes.size(), want);
  }
}

TEST_F(TilemapEdges, RowIsBuiltBeforeTheColumnWhenBothAreCrossed) {
  View(0, 11, 5);
  QvWramWrite8(w, 0x7E1D75, 0x01);
  QvWramWrite8(w, 0x7E1D76, 0x01);
  QvFieldEdgeBuild(w);
  EXPECT_EQ(Byte(0x1D79), 0x01);
  EXPECT_EQ(Byte(0x1D7A), 0x01);
  // The scratch is the column's: it ran last.
  EXPECT_EQ(Word(0x1D58), 11 + 32);
  EXPECT_EQ(Word(0x1D5A), 4);
  EXPECT_EQ(Byte(0x1D99), 6);
  EXPECT_EQ(Byte(0x1D9A), 2);
  // Both strips hold their edges.
  for (uint32_t j = 0; j < 34; j++) ASSERT_EQ(Word(0xC800 + 2 * j), Expect(0, uint16_t(10 + j), 5)) << j;
  for (uint32_t i = 0; i < 30; i++) ASSERT_EQ(Word(0xC880 + 2 * i), Expect(0, 43, uint16_t(4 + i))) << i;
}

TEST_F(TilemapEdges, BuildClearsOldTransferFlagsAndTakesBg2sOwnViewAtHalfSpeed) {
  QvWramWrite8(w, 0x7E1D78, 0x07);
  QvWramWrite8(w, 0x7E1D7B, 0x07);
  QvFieldEdgeBuild(w);
  for (uint32_t a = 0x1D78; a <= 0x1D7B; a++) EXPECT_EQ(Byte(a), 0);

  QvWramWrite8(w, 0x7E0BC9, 0x80);
  View(0, 20, 20);
  View(1, 8, 4);
  QvWramWrite8(w, 0x7E1D75, 0x03);
  QvFieldEdgeBuild(w);
  for (uint32_t j = 0; j < 34; j++) {
    ASSERT_EQ(Word(0xC800 + 2 * j), Expect(0, uint16_t(19 + j), 20)) << j;
    ASSERT_EQ(Word(0xD000 + 2 * j), Expect(1, uint16_t(7 + j), 4)) << j;
  }
}

TEST_F(TilemapEdges, UploadWithoutASinkSendsNothingButClearsTheFlags) {
  View(0, 11, 6);
  QvWramWrite8(w, 0x7E1D76, 0x07);
  QvWramWrite8(w, 0x7E1D74, 0x07);
  QvFieldEdgeBuild(w);
  QvFieldStripKindSet(kQvStripKindMarked);
  QvFieldEdgeUpload(w);
  for (uint32_t a = 0x1D78; a <= 0x1D7B; a++) EXPECT_EQ(Byte(a), 0);
  EXPECT_EQ(QvFieldStripKind(), kQvStripKindMarked);
  const uint8_t* vram = QvVramPlainGet()->bytes;
  for (uint32_t i = 2 * 0x6000; i < 2 * 0x7800; i++) ASSERT_EQ(vram[i], 0) << i;
}

// ---- Descriptors ----

TEST_F(TilemapEdges, DescsFillEachLayersOwnDescriptorWords) {
  QvFieldEdgeDescs(w);
  // BG1 (5, 3) at $6000; BG2 (32, 0) at $6800: its row starts on column 31.
  EXPECT_EQ(Word(0x1D9F), 0x6064);
  EXPECT_EQ(Word(0x1DDB), 56);
  EXPECT_EQ(Word(0x1DAB), 0x6045);
  EXPECT_EQ(Word(0x1DAF), 0x6445);
  EXPECT_EQ(Word(0x1DB3), 0x681F);
  EXPECT_EQ(Word(0x1DE5), 2);
  EXPECT_EQ(Word(0x1DE7), 64);
  EXPECT_EQ(Word(0x1DE9), 2);
  EXPECT_EQ(Word(0x1DB9), 0x6B9F);
  EXPECT_EQ(Word(0x1DBF), 0x6FE0);
  EXPECT_EQ(Word(0x1DC3), 0x6BE0);
  // BG3 (0, 31) at $7000.
  EXPECT_EQ(Word(0x1DC7), 0x77FF);
  EXPECT_EQ(Word(0x1DCD), 0x777F);
  EXPECT_EQ(Word(0x1DD3), 0x73C0);
  EXPECT_EQ(Word(0x1DF5), 4);
  EXPECT_EQ(Word(0x1DF7), 60);
  EXPECT_EQ(Word(0x1DD7), 0x77C0);
  EXPECT_EQ(Word(0x1DD9), 0x7400);
}

// ---- Whole layers ----

TEST_F(TilemapEdges, FillSendsEachLayerWholeThenItsRightColumnFollows) {
  for (uint32_t a = 0x7E1D99; a <= 0x7E1D9E; a++) QvWramWrite8(w, a, 0);
  QvWramWrite8(w, 0x7E0BCA, 0x01);
  View(0, 6, 4);
  QvTestStripSink sink;
  QvFieldLayersFill(w);
  EXPECT_EQ(QvFieldStripKind(), kQvStripKindNone);
  // One run of 2,048 bytes a layer: nothing lies outside the bounds.
  ASSERT_EQ(sink.writes.size(), 3u);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(sink.writes[k].word, kMaps[k]);
    EXPECT_EQ(sink.writes[k].bytes.size(), 2048u);
    EXPECT_EQ(sink.writes[k].kind, kQvStripKindPlain);
    for (uint32_t i = 0; i < 32; i++)
      for (uint32_t j = 0; j < 32; j++)
        ASSERT_EQ(sink.WordAt(kMaps[k] + 32 * i + j), Expect(k, uint16_t(6 + j), uint16_t(4 + i))) << k << i << j;
  }
  // The refresh built the three right columns and the descriptors.
  EXPECT_EQ(Byte(0x1D7A), 0x07);
  EXPECT_EQ(Word(0x1DAF), 0x6000 + 31 * 32 + 1024);
  sink.writes.clear();
  for (uint32_t k = 0; k < 3; k++) QvWramWrite16(w, 0x7EC880 + 0x800 * k + 62, 0xABCD);
  QvFieldEdgeUpload(w);
  for (int k = 0; k < 3; k++) ExpectColumnEdge(sink, k, 6 + 32, 4, 32, 31);
}

TEST_F(TilemapEdges, FillLeavesBg3OutWithoutItsSetAndFixedLayersGoOutWhole) {
  QvWramWrite8(w, 0x7E0BCA, 0x01);
  QvWramWrite8(w, 0x7E01BB, 0x01);  // no BG3 set
  QvWramWrite8(w, 0x7E1D35, 0x02);  // a fixed BG2
  QvWramWrite8(w, 0x7E0BCF, 32);
  View(0, 6, 4);
  QvTestStripSink sink;
  QvFieldLayersFill(w);
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.writes[0].word, 0x6000u);
  EXPECT_EQ(sink.writes[0].bytes.size(), 2048u);
  EXPECT_EQ(sink.writes[1].word, 0x6800u);
  EXPECT_EQ(sink.writes[1].bytes.size(), 4096u);
  // The fixed BG2 gets no right column; BG1 and BG3 do.
  EXPECT_EQ(Byte(0x1D7A), 0x05);
}

TEST_F(TilemapEdges, RefreshGivesAFixedBg3NoRightColumn) {
  View(0, 6, 4);
  QvWramWrite8(w, 0x7E1D35, 0x04);
  QvWramWrite16(w, 0x7ED880, 0x5555);
  QvFieldLayersRefresh(w);
  EXPECT_EQ(Byte(0x1D7A), 0x03);
  EXPECT_EQ(Word(0xD880), 0x5555);
  EXPECT_EQ(Word(0xC880), Expect(0, 38, 3));
  // The descriptors were recomputed from the counters.
  EXPECT_EQ(Word(0x1D9F), 0x6064);
}

TEST_F(TilemapEdges, TilemapSendLeavesTheKindAtZeroAndNeedsASink) {
  View(0, 6, 4);
  QvFieldLayerBuild(w, 0);
  QvFieldStripKindSet(kQvStripKindPlain);
  QvFieldTilemapSend(w, 0x6000, 2048);
  EXPECT_EQ(QvFieldStripKind(), kQvStripKindPlain);  // nothing sent, nothing set
  QvTestStripSink sink;
  QvFieldTilemapSend(w, 0x6000, 64);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0].bytes.size(), 64u);
  EXPECT_EQ(QvFieldStripKind(), kQvStripKindNone);
}

}  // namespace
