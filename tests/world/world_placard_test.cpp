// The era placards over a zeroed work RAM and made-up tables: a script
// object of a placard's animation whose frame lines up with its era entry
// shows the placard, the changes of the shown state are logged for the
// summary lines, and wide frames shift the placard's tiles.
#include "world/world_placard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/le.h"
#include "data/table_registry.h"
#include "field/wram.h"
#include "render/render_plot.h"
#include "world/world.h"
#include "world/world_obj_frame.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kSlot = 0x0B30 + 64 * 3;
constexpr uint16_t kAnim = 0x8400, kFrame = 0x8500;
constexpr int32_t kEra = 119, kEntry = 2;

struct WorldPlacard : testing::Test {
  std::unique_ptr<QvWram> wram = std::make_unique<QvWram>();
  QvWram* w = wram.get();
  std::vector<uint8_t> anim{qvOwAnimC3, qvOwAnimC3 + sizeof qvOwAnimC3};
  std::vector<uint8_t> era{qvPlacardEra, qvPlacardEra + sizeof qvPlacardEra};
  std::vector<uint8_t> px{qvPlacardPx, qvPlacardPx + sizeof qvPlacardPx};
  int32_t height = QV_PLACARD_H;
  uint32_t base = QV_OWANIM_BASE;

  void SetUp() override {
    memset(w, 0, sizeof *w);
    memset(qvOwAnimC3, 0, sizeof qvOwAnimC3);
    memset(qvPlacardEra, 0, sizeof qvPlacardEra);
    memset(qvPlacardPx, 0, sizeof qvPlacardPx);
    QV_OWANIM_BASE = 0x8000;
    QV_PLACARD_H = 4;
    QvWorldPlacardTestReset();
    memset(QvWorldSlotShownFlags(), 0, kQvWorldSlots);
    // Entry 119 of the animation block: op 4 showing a frame of three
    // pieces, dx -24, -8 and 8: 48 pixels from the object's x - 24.
    QvPutLe16(qvOwAnimC3 + 2 * kEra, kAnim);
    const uint8_t op[3] = {4, uint8_t(kFrame), uint8_t(kFrame >> 8)};
    memcpy(qvOwAnimC3 + (kAnim - 0x8000), op, 3);
    const uint8_t frame[13] = {3, 0xE8, 0, 0x01, 0x01, 0xF8, 0, 0x02, 0x01, 8, 0, 0x03, 0x41};
    memcpy(qvOwAnimC3 + (kFrame - 0x8000), frame, sizeof frame);
    // The era entry: key 119 at x 76, 48 wide; its image 10 opaque pixels
    // in those columns and one beyond them.
    QvPutLe16(qvPlacardEra + 6 * kEntry, kEra);
    QvPutLe16(qvPlacardEra + 6 * kEntry + 2, 76);
    QvPutLe16(qvPlacardEra + 6 * kEntry + 4, 48);
    uint8_t* image = qvPlacardPx + 3840 * kEntry;
    for (int i = 0; i < 10; i++) {
      uint8_t* p = image + 240 * (i % 4) + 4 * (4 * i);
      p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 255;
    }
    image[4 * 50 + 3] = 255;
    // Slot 3: the script object showing it at x 100.
    Wr16(kSlot, kQvWorldClassScript);
    Wr(kSlot + 15, 49);
    Wr16(kSlot + 11, kAnim);
    Wr(kSlot + 13, 0xC3);
    Wr16(kSlot + 20, 100);
    QvWorldSlotShownFlags()[3] = 1;
  }
  void TearDown() override {
    std::copy(anim.begin(), anim.end(), qvOwAnimC3);
    std::copy(era.begin(), era.end(), qvPlacardEra);
    std::copy(px.begin(), px.end(), qvPlacardPx);
    QV_PLACARD_H = height;
    QV_OWANIM_BASE = base;
    memset(QvWorldSlotShownFlags(), 0, kQvWorldSlots);
    QvWorldPlacardTestReset();
  }
  void Wr(uint32_t a, uint32_t v) { QvWramWrite8(w, 0x7E0000 | a, v); }
  void Wr16(uint32_t a, uint32_t v) { QvWramWrite16(w, 0x7E0000 | a, v); }
};

TEST_F(WorldPlacard, TheObjectsFrameReadsItsPiecesThroughTheAnimationOp) {
  EXPECT_EQ(QvWorldObjFrameAddr(w, kSlot), kFrame);
  int32_t dx = 0, dy = 0;
  uint16_t tile = 0;
  uint8_t flip = 0;
  EXPECT_EQ(QvWorldObjPiece(w, kSlot, 2, &dx, &dy, &tile, &flip), 3);
  EXPECT_EQ(dx, 8);
  EXPECT_EQ(tile, 0x103);
  EXPECT_EQ(flip, 1);
  EXPECT_EQ(QvWorldObjPiece(w, kSlot, 3, &dx, &dy, &tile, &flip), 3);
  EXPECT_EQ(dx, 0);  // past the count: nothing
  EXPECT_EQ(QvWorldSlotShown(kSlot), 1);
  EXPECT_EQ(QvWorldSlotShown(kSlot + 1), 0);  // not a slot's start
}

TEST_F(WorldPlacard, AShownFrameOverItsEraEntryShowsThePlacardWithItsOpaquePixels) {
  QvWorldPlacardStep(w, nullptr, 0);
  const QvWorldPlacardState* s = QvWorldPlacardGet();
  EXPECT_EQ(s->era, kEra);
  EXPECT_EQ(s->x, 76);
  EXPECT_EQ(s->width, 48);
  EXPECT_EQ(s->pixels, 10);
}

struct Miss {
  const char* what;
  std::function<void(WorldPlacard&)> change;
};

class WorldPlacardMiss : public WorldPlacard, public testing::WithParamInterface<Miss> {};

TEST_P(WorldPlacardMiss, ShowsNoPlacard) {
  GetParam().change(*this);
  QvWorldPlacardStep(w, nullptr, 0);
  EXPECT_EQ(QvWorldPlacardGet()->era, -1) << GetParam().what;
  EXPECT_EQ(QvWorldPlacardGet()->pixels, 0) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldPlacardMiss,
    testing::Values(Miss{"not shown this frame", [](WorldPlacard&) { QvWorldSlotShownFlags()[3] = 0; }},
                    Miss{"one pixel off its entry", [](WorldPlacard& t) { t.Wr16(kSlot + 20, 101); }},
                    Miss{"another animation", [](WorldPlacard& t) { t.Wr(kSlot + 15, 48); }},
                    Miss{"no era entry", [](WorldPlacard&) { QvPutLe16(qvPlacardEra + 6 * kEntry, 0); }},
                    Miss{"a frame of eight pieces",
                         [](WorldPlacard&) { qvOwAnimC3[kFrame - 0x8000] = 8; }},
                    Miss{"a frame without pieces", [](WorldPlacard&) { qvOwAnimC3[kFrame - 0x8000] = 0; }}));

// The first frame only records its state; later changes are logged with
// their frames, and the first change to shown keeps $1BF7.
TEST_F(WorldPlacard, TheSummaryLogsWhenThePlacardCameAndWent) {
  QvWorldSlotShownFlags()[3] = 0;
  QvWorldPlacardStep(w, nullptr, 10);
  QvWorldSlotShownFlags()[3] = 1;
  Wr(0x1BF7, 0x2C);
  QvWorldPlacardStep(w, nullptr, 11);
  QvWorldPlacardStep(w, nullptr, 12);
  QvWorldSlotShownFlags()[3] = 0;
  QvWorldPlacardStep(w, nullptr, 13);
  testing::internal::CaptureStdout();
  QvWorldPlacardPrint();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "selftest-ow-placard: era=$FF x=0 w=0 px=0\n"
            "selftest-ow-placard-gate: start=hide flips: f11=show f13=hide showAt$1BF7=$2C\n");
  QvWorldPlacardReset();
  QvWorldSlotShownFlags()[3] = 1;
  QvWorldPlacardStep(w, nullptr, 20);
  testing::internal::CaptureStdout();
  QvWorldPlacardPrint();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "selftest-ow-placard: era=$77 x=76 w=48 px=10\n"
            "selftest-ow-placard-gate: start=show flips: none\n");
}

TEST_F(WorldPlacard, TheAtlasSwitchPlotsTheImageBelowThePicture) {
  setenv("QV_OW_ATLAS", "1", 1);
  QvWorldPlacardTestReset();
  QvRenderPlotReset();
  std::vector<uint8_t> frame(256 * 224 * 3, 0);
  QvWorldPlacardStep(w, frame.data(), 0);
  unsetenv("QV_OW_ATLAS");
  const uint8_t* p = frame.data() + 3 * (256 * (192 + 1) + 76 + 4);  // pixel 1: row 1, column 4
  EXPECT_EQ(p[0], 200);
  EXPECT_EQ(p[1], 100);
  EXPECT_EQ(p[2], 50);
}

TEST_F(WorldPlacard, OnlyWideFramesShiftThePlacardsTiles) {
  const uint16_t* tiles = nullptr;
  int32_t count = -1;
  QvWorldPlacardShiftBuild(w, 256);
  EXPECT_EQ(QvWorldPlacardShift(&tiles, &count), 0);
  EXPECT_EQ(count, 0);
  QvWorldPlacardShiftBuild(w, 544);
  EXPECT_EQ(QvWorldPlacardShift(&tiles, &count), -144);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(tiles[0], 0x101);
  EXPECT_EQ(tiles[1], 0x102);
  EXPECT_EQ(tiles[2], 0x103);
}

}  // namespace
