/*
 * Drives two step functions, the tile transfer and the layer refresh, first directly on a field
 * state and at the end through the whole frame tick. phaseState decides which of them acts: 1 is a
 * waiting transfer, 2 a running refresh and 3 the end, which the next transfer step turns back
 * into 0. The transfer copies cells within the map tables, latches its parameters in xferParams
 * and xferStyle, and queues a record of the rectangle. The refresh works from those latched
 * values, one frame a call, and counts the frames in xferStep. Its uploads reach a recorder or
 * sink, so the cells must be copied before the first refresh frame.
 */
#include "field/tile_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/layer_scroll.h"
#include "field/wram.h"
#include "support/scroll_rig.h"
#include "support/synthetic_location.h"
#include "support/temp_files.h"
#include "support/tilemap_fixture.h"
#include "support/vram_sink_recorder.h"

namespace {

// A map row takes 256 bytes and BG1 owns the first 64 of them, so row 12, column 10 is $7E:3C0A. A
// column of 64 or more would land in BG2's part of the same row.
uint32_t Bg1(int row, int column) { return 0x7E3000 + uint32_t(row * 256 + column); }
uint32_t Bg2(int row, int column) { return 0x7E3040 + uint32_t(row * 256 + column); }

// The transfer parameters $013E-$0145 as an event script's op $E5 leaves them.
void Params(QvWram* w, const std::vector<uint8_t>& bytes) {
  // The bytes are first column, first row, last column, last row, target column, target row, mask
  // and style. Both last values are inclusive: 2, 3, 4, 5 is a block of 3 x 3 cells.
  for (size_t k = 0; k < bytes.size(); k++) QvWramWrite8(w, 0x7E013E + uint32_t(k), bytes[k]);
}

// Runs of writes that follow each other in video memory: (first word, bytes).
std::vector<std::pair<uint32_t, size_t>> Runs(const std::vector<QvTestVramWrite>& writes) {
  std::vector<std::pair<uint32_t, size_t>> out;
  uint32_t next = 0xFFFFFFFF;
  for (const QvTestVramWrite& wr : writes) {
    // Addresses count words, hence half the byte count. A 2,048-byte tilemap at $6000 ends at
    // $6400, and a write there directly afterwards would join its run; the refresh cases avoid
    // this by sending at most one tilemap a frame.
    if (!out.empty() && wr.word == next) out.back().second += wr.bytes.size();
    else out.push_back({wr.word, wr.bytes.size()});
    next = wr.word + uint32_t(wr.bytes.size() / 2);
  }
  return out;
}

class TileTransfer : public testing::Test {
 protected:
  // The module's own state is reset before the rig is looked at. The assertion must come before
  // the pointers are used: a fatal failure in SetUp keeps the test body from running.
  void SetUp() override {
    QvFieldTileTransferTestReset();
    ASSERT_TRUE(rig.s);
    s = rig.s;
    w = rig.w;
    QvTestTilemapFill(w);
    for (uint32_t k = 0; k < 3; k++) {
      rig.Set(0x7E1D1E + 2 * k, 63);
      rig.Set(0x7E1D1F + 2 * k, 63);
      rig.Set(0x7E0BCB + 4 * k, 64);  // every cell inside the layers: one mark
      rig.Set(0x7E0BCD + 4 * k, 64);
    }
    // The tilemaps of BG1, BG2 and BG3, then BG1's alternate. Four different addresses let an
    // upload's word address tell which tilemap was sent.
    rig.Set16(0x7E1D7C, 0x6000);
    rig.Set16(0x7E1D7E, 0x6800);
    rig.Set16(0x7E1D80, 0x5000);
    rig.Set16(0x7E1D82, 0x6400);
  }
  void TearDown() override { QvFieldTileTransferTestReset(); }

  QvTestNotes notes;
  QvTestScrollRig rig;
  // Both pointers are borrowed from the rig and are valid only as long as it lives.
  QvFieldState* s = nullptr;
  QvWram* w = nullptr;
};

// ---- The transfer ----

TEST_F(TileTransfer, ARequestWaitsWhileTheCameraAligns) {
  Params(w, {2, 3, 4, 5, 10, 12, 1, 1});
  s->phaseState = 1;
  // A nonzero $0138 holds the request back. Three calls show that it really waits and is not just
  // one step late; not even the palette animation may advance meanwhile.
  rig.Set(0x7E0138, 1);
  const std::vector<uint8_t> before = rig.Image();
  const uint32_t steps = QvFieldTickValuesGet()->palAnimSteps;
  for (int i = 0; i < 3; i++) QvFieldTileTransferStep(s);
  EXPECT_TRUE(QvTestScrollRig::Changes(before, rig.Image()).empty());
  EXPECT_EQ(s->phaseState, 1);
  EXPECT_EQ(s->tileCopyCount, 0);
  EXPECT_EQ(QvFieldTickValuesGet()->palAnimSteps, steps);

  // The parameters are not written again: the waiting request is taken up as soon as $0138 is
  // zero. Style 1 has refresh frames, so the state goes on to 2.
  rig.Set(0x7E0138, 0);
  QvFieldTileTransferStep(s);
  EXPECT_EQ(s->phaseState, 2);
  EXPECT_EQ(rig.Ram(Bg1(12, 10)), before[Bg1(3, 2) - kQvWramBase]);
}

struct StyleCase {
  uint8_t style;  // $0145
  int phase;      // after the transfer
};

TEST_F(TileTransfer, TheTransferCopiesTheBlockQueuesItAndStartsTheStylesRefresh) {
  // The state after the copy depends on whether the style has refresh frames, and only its low
  // three bits count: $0B acts as 3, which has four, and $F8 as 0, which has none and goes
  // straight to 3.
  const StyleCase cases[] = {{0, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 3}, {0x0B, 2}, {0xF8, 3}};
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(int(c.style));
    // The case before has overwritten the target block, so the tables are filled afresh before the
    // snapshot is taken.
    QvTestTilemapFill(w);
    const std::vector<uint8_t> before = rig.Image();
    Params(w, {2, 3, 4, 5, 10, 12, 0x01, c.style});
    s->phaseState = 1;
    // A leftover value that the transfer has to reset; a refresh starting with it would take
    // itself for finished.
    s->xferStep = 9;
    s->tileCopyCount = 0;
    const uint32_t steps = QvFieldTickValuesGet()->palAnimSteps;
    QvFieldTileTransferStep(s);
    // BG1's 3 x 3 block from (2, 3) at (10, 12); BG2 is not selected.
    for (int r = 0; r < 3; r++)
      for (int col = 0; col < 3; col++) {
        EXPECT_EQ(rig.Ram(Bg1(12 + r, 10 + col)), before[Bg1(3 + r, 2 + col) - kQvWramBase]);
        EXPECT_EQ(rig.Ram(Bg2(12 + r, 10 + col)), before[Bg2(12 + r, 10 + col) - kQvWramBase]);
      }
    // The first column right of the target. It would change if the inclusive last column were
    // counted once too often.
    EXPECT_EQ(rig.Ram(Bg1(12, 13)), before[Bg1(12, 13) - kQvWramBase]);
    for (int k = 0; k < 7; k++) EXPECT_EQ(s->xferParams[k], (std::vector<int32_t>{2, 3, 4, 5, 10, 12, 1}[k]));
    ASSERT_EQ(s->tileCopyCount, 1);
    const QvFieldTileCopy& t = s->tileCopyQueue[0];
    for (int k = 0; k < 6; k++) EXPECT_EQ(t.params[k], s->xferParams[k]);
    // The low byte is the mask, here 1. The transfer's record carries it under $200, the refresh's
    // whole-picture records under $100.
    EXPECT_EQ(t.params[6], 0x201);
    EXPECT_EQ(t.zero, 0);
    EXPECT_EQ(QvFieldTickValuesGet()->palAnimSteps, steps + 1);
    // The latched style keeps all eight bits; the reduction to three happens where it is used.
    EXPECT_EQ(s->xferStyle, int32_t(c.style));
    EXPECT_EQ(s->xferStep, 0);
    EXPECT_EQ(s->phaseState, c.phase);
  }
}

TEST_F(TileTransfer, AMaskOfZeroCopiesAndQueuesNothing) {
  // Only the mask is zero. The style still counts, so the parameters are latched and the refresh
  // of style 2 starts although no cell was copied.
  Params(w, {2, 3, 4, 5, 10, 12, 0, 2});
  s->phaseState = 1;
  std::vector<uint8_t> before = rig.Image();
  QvFieldTileTransferStep(s);
  EXPECT_EQ(s->tileCopyCount, 0);
  // Neither the map tables nor the copy's scratch bytes (the palette
  // animation's step writes its own records).
  for (const auto& [a, v] : QvTestScrollRig::Changes(before, rig.Image()))
    EXPECT_FALSE((a >= 0x7E3000 && a < 0x7E8000) || (a >= 0x7E0100 && a < 0x7E0200)) << std::hex << a;
  for (int r = 0; r < 3; r++)
    for (int col = 0; col < 3; col++)
      EXPECT_EQ(rig.Ram(Bg1(12 + r, 10 + col)), before[Bg1(12 + r, 10 + col) - kQvWramBase]);
  EXPECT_EQ(s->xferParams[4], 10);
  EXPECT_EQ(s->xferParams[6], 0);
  EXPECT_EQ(s->phaseState, 2);
}

TEST_F(TileTransfer, AFullQueueDropsTheRecordButNotTheCopy) {
  // Each entry gets its own number, so an overwritten or shifted record would show up, not only a
  // wrong count.
  for (int i = 0; i < kQvFieldTileCopyMax; i++) s->tileCopyQueue[i].params[0] = 100 + i;
  s->tileCopyCount = kQvFieldTileCopyMax;
  const uint8_t source = rig.Ram(Bg1(3, 2));
  Params(w, {2, 3, 4, 5, 10, 12, 1, 1});
  s->phaseState = 1;
  QvFieldTileTransferStep(s);
  EXPECT_EQ(s->tileCopyCount, kQvFieldTileCopyMax);
  for (int i = 0; i < kQvFieldTileCopyMax; i++) EXPECT_EQ(s->tileCopyQueue[i].params[0], 100 + i);
  EXPECT_EQ(rig.Ram(Bg1(12, 10)), source);
  EXPECT_EQ(s->phaseState, 2);
}

TEST_F(TileTransfer, TheEndedStateGoesBackToZeroAndOtherStatesAreLeftAlone) {
  s->phaseState = 3;
  QvFieldTileTransferStep(s);
  EXPECT_EQ(s->phaseState, 0);
  // A complete request is in place, so it is the state alone that keeps the step from acting. The
  // list includes the refresh's own state 2 and values no phase uses.
  Params(w, {2, 3, 4, 5, 10, 12, 1, 1});
  for (int state : {0, 2, 4, -1, 1000}) {
    s->phaseState = state;
    const std::vector<uint8_t> before = rig.Image();
    QvFieldTileTransferStep(s);
    EXPECT_EQ(s->phaseState, state);
    EXPECT_TRUE(QvTestScrollRig::Changes(before, rig.Image()).empty()) << state;
    EXPECT_EQ(s->tileCopyCount, 0);
  }
}

TEST_F(TileTransfer, TheTraceNamesTheRectangleMaskAndStyle) {
  QvTestEnv env("QV_XFERTRACE", "1");
  // The reset stands between setting the variable and the step, so the step runs from reset module
  // state with the trace already asked for.
  QvFieldTileTransferTestReset();
  QvFieldEngineGet()->tick = 77;
  // The trace prints the coordinates as 16-bit words, the row in the high byte: column $02 and row
  // $03 appear as 0302, the target $1A, $2C as 2C1A. The mask is in hex, the style in decimal, so
  // $0B reads 11.
  Params(w, {0x02, 0x03, 0x04, 0x05, 0x1A, 0x2C, 0x41, 0x0B});
  s->phaseState = 1;
  testing::internal::CaptureStdout();
  QvFieldTileTransferStep(s);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "xfer: t77 C0/1790 AF4E 0302 0504 2C1A mask 41 style 11\n");
}

// ---- The layer refresh ----

struct FrameWant {
  uint8_t hold;                  // $0146 after the frame (the tick cleared the last one)
  std::vector<uint32_t> uploads; // whole tilemaps sent, by word address
  int origins;                   // bit k: layer k's origin reset
  // Style 3 exchanges the two addresses in its second frame and back in its third, so this
  // compares with the start of the refresh and not with the frame before.
  bool swapped;                  // $1D7C and $1D82 exchanged against the start
  bool styleCleared;             // $0145 = 0
  bool picture;                  // the whole-picture record queued
  bool edges;                    // the right columns built and sent
  int phase;
  // Frames that send no tilemap leave this out of their list; -1 then skips the comparison of
  // contents.
  int rebuilt = -1;              // the layer whose rebuilt tilemap the upload carries
};

struct RefreshCase {
  const char* name;
  int32_t style;
  std::vector<FrameWant> frames;
};

void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.name; }

// The hold value is not a count of frames left: style 2 goes from 2 to 0 and style 4 from 4 to 0.
// Style 3 sends BG1 to the alternate tilemap, exchanges the addresses while BG2 is sent, then
// exchanges them back and sends BG1 to its usual place.
const std::vector<RefreshCase> kRefreshes = {
    {"Style1",
     1,
     {{1, {0x6000}, 1, false, true, true, false, 2, 0}, {0, {}, 0, false, false, false, true, 3}}},
    {"Style2",
     2,
     {{2, {0x6800}, 2, false, true, true, false, 2, 1}, {0, {}, 0, false, false, false, true, 3}}},
    {"Style3",
     3,
     {{3, {0x6400}, 0, false, true, false, false, 2, 0},
      {2, {0x6800}, 3, true, false, true, false, 2, 1},
      {1, {0x6000}, 1, false, false, false, false, 2, 0},
      {0, {}, 0, false, false, false, true, 3}}},
    {"Style4",
     4,
     {{4, {0x5000}, 4, false, true, true, false, 2, 2}, {0, {}, 0, false, false, false, true, 3}}},
    // Only the low three bits name the style.
    {"Style9", 9, {{1, {0x6000}, 1, false, true, true, false, 2, 0}, {0, {}, 0, false, false, false, true, 3}}},
};

// The 2,048 bytes the rebuild of a layer leaves at $7E:C800 on a copy of an
// image.
std::vector<uint8_t> Rebuilt(const std::vector<uint8_t>& image, int layer) {
  // The rebuild writes to work memory, so it runs on a private copy and the memory under test
  // stays as it was.
  QvWram* copy = QvWramCreate();
  std::copy(image.begin(), image.end(), copy->bytes);
  QvFieldLayerRebuild(copy, layer);
  std::vector<uint8_t> out(copy->bytes + 0xC800, copy->bytes + 0xC800 + 2048);
  QvWramFree(copy);
  return out;
}

// The bytes of the writes that follow each other from a word on.
std::vector<uint8_t> RunBytes(const std::vector<QvTestVramWrite>& writes, uint32_t first) {
  std::vector<uint8_t> out;
  uint32_t next = 0xFFFFFFFF;
  for (const QvTestVramWrite& wr : writes) {
    // Only the first write at the wanted word starts the chain; a later one to the same address
    // does not restart it. Writes elsewhere are skipped without ending the run, and an address
    // never written gives an empty result.
    if (wr.word == first && out.empty()) next = first;
    if (wr.word != next) continue;
    out.insert(out.end(), wr.bytes.begin(), wr.bytes.end());
    next = wr.word + uint32_t(wr.bytes.size() / 2);
  }
  return out;
}

class LayerRefresh : public TileTransfer, public testing::WithParamInterface<RefreshCase> {};

TEST_P(LayerRefresh, EachFrameOfTheStyleDoesItsPart) {
  const RefreshCase& c = GetParam();
  s->phaseState = 2;
  s->xferStyle = c.style;
  s->xferStep = 0;
  // Numbers 1 to 6 stand for the rectangle and 7 for the mask, which is why the whole-picture
  // record must end in $107.
  for (int k = 0; k < 7; k++) s->xferParams[k] = 1 + k;
  s->tileCopyCount = 0;
  QvTestVramRecorder vram;
  for (size_t f = 0; f < c.frames.size(); f++) {
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    const FrameWant& want = c.frames[f];
    // What the frame tick does before the refresh.
    if (s->holdClearPending) {
      s->holdClearPending = 0;
      rig.Set(0x7E0146, 0);
    }
    // Shows whether the frame clears $0145. As a style, $77 would mean 7, which has no frames; the
    // refresh goes on all the same because it uses the latched xferStyle.
    rig.Set(0x7E0145, 0x77);
    // A nonzero origin is put back before each frame, so a zero afterwards can only come from that
    // frame.
    rig.Set16(0x7E1D87, 5);
    rig.Set16(0x7E1D8B, 5);
    rig.Set16(0x7E1D8F, 5);
    const uint8_t flip = rig.Ram(0x7E0153);
    const uint32_t steps = QvFieldTickValuesGet()->palAnimSteps;
    const int32_t queued = s->tileCopyCount;
    vram.writes.clear();
    // Taken before the call, so the expected tilemap is built from what the step found and not
    // from what it left behind.
    const std::vector<uint8_t> image = rig.Image();

    QvFieldLayerRefreshStep(s);

    EXPECT_EQ(s->xferStep, int32_t(f + 1));
    EXPECT_EQ(rig.Ram(0x7E0146), want.hold);
    EXPECT_EQ(s->holdClearPending, want.hold ? 1 : 0);
    std::vector<uint32_t> uploads;
    bool edges = false;
    for (const auto& [word, bytes] : Runs(vram.writes)) {
      // A whole tilemap is one run of 2,048 bytes. Shorter runs belong to the right columns, which
      // go down the tilemap word by word.
      if (bytes == 2048) uploads.push_back(word);
      else edges = true;
    }
    EXPECT_EQ(uploads, want.uploads);
    if (want.rebuilt >= 0 && uploads.size() == 1) {
      EXPECT_EQ(RunBytes(vram.writes, uploads[0]), Rebuilt(image, want.rebuilt));
    }
    EXPECT_EQ(edges, want.edges);
    EXPECT_EQ(rig.Ram16(0x7E1D87), (want.origins & 1) ? 0 : 5);
    EXPECT_EQ(rig.Ram16(0x7E1D8B), (want.origins & 2) ? 0 : 5);
    EXPECT_EQ(rig.Ram16(0x7E1D8F), (want.origins & 4) ? 0 : 5);
    EXPECT_EQ(rig.Ram16(0x7E1D7C), want.swapped ? 0x6400 : 0x6000);
    EXPECT_EQ(rig.Ram16(0x7E1D82), want.swapped ? 0x6000 : 0x6400);
    EXPECT_EQ(rig.Ram(0x7E0145), want.styleCleared ? 0 : 0x77);
    EXPECT_EQ(rig.Ram(0x7E0153), flip ^ 1);
    EXPECT_EQ(QvFieldTickValuesGet()->palAnimSteps, steps + 1);
    // A fatal check, because the record is read at the old count next and must exist there.
    ASSERT_EQ(s->tileCopyCount, queued + (want.picture ? 1 : 0));
    if (want.picture) {
      const QvFieldTileCopy& t = s->tileCopyQueue[queued];
      for (int k = 0; k < 6; k++) EXPECT_EQ(t.params[k], 1 + k);
      EXPECT_EQ(t.params[6], 0x107);
      EXPECT_EQ(t.zero, 0);
    }
    EXPECT_EQ(s->phaseState, want.phase);
  }
  // Ended: a further call does nothing.
  const std::vector<uint8_t> before = rig.Image();
  // The last frame has set state 3, which the refresh ignores, so neither memory nor the frame
  // count may move.
  QvFieldLayerRefreshStep(s);
  EXPECT_TRUE(QvTestScrollRig::Changes(before, rig.Image()).empty());
  EXPECT_EQ(s->xferStep, int32_t(c.frames.size()));
}

INSTANTIATE_TEST_SUITE_P(All, LayerRefresh, testing::ValuesIn(kRefreshes),
                         [](const testing::TestParamInfo<RefreshCase>& i) { return std::string(i.param.name); });

TEST_F(TileTransfer, Style3BuildsBg1IntoTheAlternateTilemapFirst) {
  // Frame 1 sends the rebuilt BG1 to $1D82 while $1D7C still names the
  // tilemap on screen.
  s->phaseState = 2;
  s->xferStyle = 3;
  s->xferStep = 0;
  // A tile number that can be recognised in the first cell. Its top left word has to arrive at
  // $6400, while -1, no possible tilemap word, shows that $6000 was not written.
  rig.Set(Bg1(0, 0), 0x5A);
  QvTestStripSink vram;
  QvFieldLayerRefreshStep(s);
  EXPECT_EQ(vram.WordAt(0x6400), QvTestCellWord(0, 0x5A, rig.Ram(0x7E30C0) & 1, 0));
  EXPECT_EQ(vram.WordAt(0x6000), -1);
}

TEST_F(TileTransfer, ARefreshWithoutFramesEndsAtOnce) {
  // These styles have a frame count of zero. The first call must already end the refresh, without
  // a hold, a record or an upload.
  for (int32_t style : {0, 5, 6, 7}) {
    s->phaseState = 2;
    s->xferStyle = style;
    s->xferStep = 0;
    s->tileCopyCount = 0;
    rig.Set(0x7E0146, 0);
    s->holdClearPending = 0;
    QvTestVramRecorder vram;
    QvFieldLayerRefreshStep(s);
    EXPECT_EQ(s->phaseState, 3) << style;
    EXPECT_EQ(s->tileCopyCount, 0) << style;
    EXPECT_EQ(rig.Ram(0x7E0146), 0) << style;
    EXPECT_TRUE(vram.writes.empty()) << style;
  }
}

TEST_F(TileTransfer, ARefreshStepCountAtItsLimitStillEnds) {
  s->phaseState = 2;
  s->xferStyle = 1;
  // Adding one here would overflow a signed integer. The count has to stay at its limit and still
  // be taken as past the last frame.
  s->xferStep = INT32_MAX;
  QvFieldLayerRefreshStep(s);
  EXPECT_EQ(s->xferStep, INT32_MAX);
  EXPECT_EQ(s->phaseState, 3);
}

TEST_F(TileTransfer, TheRefreshRunsOnlyInItsState) {
  s->xferStyle = 1;
  for (int state : {0, 1, 3, -2}) {
    s->phaseState = state;
    s->xferStep = 0;
    const std::vector<uint8_t> before = rig.Image();
    QvFieldLayerRefreshStep(s);
    EXPECT_EQ(s->xferStep, 0) << state;
    EXPECT_EQ(s->phaseState, state);
    EXPECT_TRUE(QvTestScrollRig::Changes(before, rig.Image()).empty()) << state;
  }
}

TEST_F(TileTransfer, TheStyleTables) {
  // The request frame is the one that queues the whole-picture record, counted from 1, with 0 for
  // none. Style 3 queues it in its second frame, the other styles with frames in their first.
  const int32_t frames[8] = {0, 2, 2, 4, 2, 0, 0, 0}, request[8] = {0, 1, 1, 2, 1, 0, 0, 0};
  for (int32_t k = 0; k < 8; k++) {
    EXPECT_EQ(QvFieldXferFrames(k), frames[k]);
    EXPECT_EQ(QvFieldXferRequestFrame(k), request[k]);
  }
  // The tables do not reduce the style themselves. 11 gives 0 here although its low three bits are
  // 3, so a caller has to mask first.
  EXPECT_EQ(QvFieldXferFrames(-1), 0);
  EXPECT_EQ(QvFieldXferFrames(8), 0);
  EXPECT_EQ(QvFieldXferRequestFrame(11), 0);
}

TEST(TileTransferNull, ANullStateOrImageDoesNothing) {
  QvFieldTileTransferStep(nullptr);
  QvFieldLayerRefreshStep(nullptr);
  QvFieldTileTransferStep(nullptr);
  QvFieldLayerRefreshStep(nullptr);
  const int32_t p[7] = {};
  EXPECT_EQ(QvVmTileCopyQueue(nullptr, p), 0);
  // A state with no memory image behind it. The phase must stay as it is, so the request is not
  // lost by being counted as done.
  QvFieldState s{};
  s.phaseState = 1;
  QvFieldTileTransferStep(&s);
  EXPECT_EQ(s.phaseState, 1);
  s.phaseState = 2;
  QvFieldLayerRefreshStep(&s);
  EXPECT_EQ(s.phaseState, 2);
  EXPECT_EQ(QvVmTileCopyQueue(&s, nullptr), 0);
  // A negative count is taken as an empty queue: the record goes in and the count becomes 1, with
  // no access in front of the array.
  s.tileCopyCount = -4;
  EXPECT_EQ(QvVmTileCopyQueue(&s, p), 1);
  EXPECT_EQ(s.tileCopyCount, 1);
}

// ---- Through the frame tick ----

class TileTransferTick : public testing::Test {
 protected:
  std::unique_ptr<QvTestFieldWorld> Load() {
    auto world = QvTestFieldWorldLoad(QvTestFieldLocationStandard());
    // A non-fatal check, since gtest's fatal assertions cannot be used in a function that returns
    // a value.
    EXPECT_EQ(world->loaded, 1);
    QvFieldTileTransferTestReset();
    QvFieldTickHooksSet(nullptr);  // the tick's own transfer and refresh
    return world;
  }
  // Op $E5's request: the rectangle, the mask, the style and $0117 bit 5.
  static void Request(QvWram* w, const std::vector<uint8_t>& params) {
    Params(w, params);
    // Only bit 5 is added; the other bits of $0117 are kept. The parameters are already in place
    // when the request becomes visible.
    QvWramWrite8(w, 0x7E0117, QvWramRead8(w, 0x7E0117) | 0x20);
  }
  QvTestNotes notes;
};

TEST_F(TileTransferTick, TheTransferAndItsRefreshRunThroughThePhaseStates) {
  struct Case {
    uint8_t style;
    std::vector<int> phases;  // after each tick
  };
  // The copy takes a tick of its own, then each refresh frame takes one. Style 1 has two frames: 2
  // after the copy, 2 after the first frame, 3 after the second, then 0. Style 0 has none and
  // reaches 3 in the first tick.
  const Case cases[] = {
      {0, {3, 0, 0}}, {1, {2, 2, 3, 0, 0}}, {2, {2, 2, 3, 0}}, {3, {2, 2, 2, 2, 3, 0, 0}}, {5, {3, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    auto world = Load();
    QvFieldState* s = world->State();
    Request(s->wram, {1, 1, 2, 2, 8, 9, 0x01, c.style});
    std::vector<int> phases;
    for (size_t i = 0; i < c.phases.size(); i++) {
      QvFieldTick(s);
      phases.push_back(s->phaseState);
    }
    EXPECT_EQ(phases, c.phases);
    EXPECT_EQ(QvWramRead8(s->wram, 0x7E0117) & 0x20, 0);
    EXPECT_EQ(QvWramRead8(s->wram, 0x7E0146), 0);
  }
  EXPECT_EQ(notes.text.find("NOT PORTED"), std::string::npos);
}

TEST_F(TileTransferTick, TheCopiedTilesReachTheBg1TilemapOnTheFirstRefreshFrame) {
  auto world = Load();
  QvFieldState* s = world->State();
  QvWram* w = s->wram;
  // Cell words that name their cell, and four source tiles to find again.
  for (uint32_t set = 0; set < 2; set++)
    for (uint32_t cell = 0; cell < 256; cell++)
      for (uint32_t q = 0; q < 4; q++)
        QvWramWrite16(w, 0x7EB000 + 8 * (cell + 256 * set) + 2 * q, QvTestCellWord(0, uint8_t(cell), int(set), int(q)));
  QvWramWrite8(w, Bg1(1, 1), 0xC1);
  QvWramWrite8(w, Bg1(1, 2), 0xC2);
  QvWramWrite8(w, Bg1(2, 1), 0xC3);
  QvWramWrite8(w, Bg1(2, 2), 0xC4);
  // Columns 1-2 and rows 1-2 go to column 8, row 9, so the four marked tiles must turn up in rows
  // 9 and 10.
  Request(w, {1, 1, 2, 2, 8, 9, 0x01, 1});
  QvTestStripSink vram;

  QvFieldTick(s);  // the copy
  ASSERT_EQ(s->phaseState, 2);
  EXPECT_EQ(QvWramRead8(w, Bg1(9, 8)), 0xC1);
  EXPECT_EQ(QvWramRead8(w, Bg1(9, 9)), 0xC2);
  EXPECT_EQ(QvWramRead8(w, Bg1(10, 8)), 0xC3);
  EXPECT_EQ(QvWramRead8(w, Bg1(10, 9)), 0xC4);
  ASSERT_EQ(s->tileCopyCount, 1);
  EXPECT_EQ(s->tileCopyQueue[0].params[6], 0x201);
  // Drops what the copy's tick sent, so the words checked below come from the refresh frame.
  vram.writes.clear();

  QvFieldTick(s);  // refresh frame 1: BG1 rebuilt and sent
  EXPECT_EQ(s->xferStep, 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E0146), 1);
  ASSERT_EQ(s->tileCopyCount, 2);
  EXPECT_EQ(s->tileCopyQueue[1].params[6], 0x101);
  const uint16_t map = QvWramRead16(w, 0x7E1D7C);
  const uint16_t left = QvWramRead16(w, 0x7E1D0A), top = QvWramRead16(w, 0x7E1D0E);
  const uint8_t columnMask = QvWramRead8(w, 0x7E1D1E), rowMask = QvWramRead8(w, 0x7E1D1F);
  int found = 0;
  for (uint32_t i = 0; i < 32; i++) {
    for (uint32_t j = 0; j < 32; j++) {
      // View positions count 8-pixel columns and rows, two to a cell: halving gives the cell, and
      // the low bits choose one of its four words.
      const uint16_t x = uint16_t(left + j), y = uint16_t(top + i);
      const uint32_t column = (x >> 1) & columnMask, row = (y >> 1) & rowMask;
      if (column < 8 || column > 9 || row < 9 || row > 10) continue;
      // The tiles were numbered in reading order, so row 10, column 9 gives $C1 + 2 + 1 = $C4.
      const uint8_t tile = uint8_t(0xC1 + (row - 9) * 2 + (column - 8));
      const int set = QvWramRead8(w, Bg1(int(row), int(column)) + 0xC0) & 1;
      EXPECT_EQ(vram.WordAt(map + 32 * i + j), QvTestCellWord(0, tile, set, int((y & 1) * 2 + (x & 1))))
          << column << "," << row;
      found++;
    }
  }
  // Four cells of four words each. Without this count the loop would also pass if the target block
  // lay outside the view.
  EXPECT_GE(found, 16);

  QvFieldTick(s);  // refresh frame 2: the hold cleared, the edges, the end
  EXPECT_EQ(QvWramRead8(w, 0x7E0146), 0);
  EXPECT_EQ(s->phaseState, 3);
  QvFieldTick(s);
  EXPECT_EQ(s->phaseState, 0);
}

}  // namespace
