/*
 * Checks the service that carries work-RAM requests into the video memory image and the scene. The
 * tests write request bytes, run a change, tick, upload, collision refresh or tile copy, then read
 * back words, marks and scene cells. A tick that is not held goes either to animation or to map
 * changes, by the parity of $0153. Immediate uploads land at once, while queued ones wait for a
 * flush. The image, its marks, the hooks and the queue live outside the fixture, so it resets
 * these modules around each test.
 */
#include "render/tile_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "render/scene.h"
#include "render/vram_image.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using WramPtr = std::unique_ptr<QvWram, WramFree>;

class TileService : public ::testing::Test {
 protected:
  void SetUp() override {
    QvVramImageTestReset();
    QvTileServiceTestReset();
    w.reset(QvWramCreate());
    memset(w->bytes, 0, sizeof w->bytes);
    QvWramWrite16(w.get(), 0x7E1D7C, 0x6000);  // the BG1 tilemap
  }
  void TearDown() override {
    QvVramImageTestReset();
    QvTileServiceTestReset();
  }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(w.get(), a); }
  static uint8_t MapMark(uint32_t word) { return QvRenderMapMarks()[word - kQvVramMapMarkFirst]; }
  static uint16_t Vram(uint32_t at) { return QvVramImageGet()->words[at]; }
  WramPtr w;
};

TEST_F(TileService, RegionClearFindsTheCellsWordsInTheTilemap) {
  memset(QvRenderMapMarks(), 1, kQvVramMapMarkCount);
  // The bounds are inclusive: first and last cell are both (1, 1), and a cell covers two by two
  // tilemap words. Row 2, column 2 is $6000 + 2 x 32 + 2 = $6042.
  QvRenderMapMarksClearRegion(w.get(), 1, 1, 1, 1);
  // Cell (1, 1) from the origin: columns 2-3 and rows 2-3 of the 32 x 32 screen.
  for (uint32_t a : {0x6042u, 0x6043u, 0x6062u, 0x6063u}) EXPECT_EQ(MapMark(a), 0) << std::hex << a;
  EXPECT_EQ(MapMark(0x6041), 1);
  EXPECT_EQ(MapMark(0x6044), 1);
  EXPECT_EQ(MapMark(0x6022), 1);
}

TEST_F(TileService, RegionClearReachesTheSecondScreenAndWrapsTheRows) {
  memset(QvRenderMapMarks(), 1, kQvVramMapMarkCount);
  QvWramWrite8(w.get(), 0x7E1D9A, 30);  // ring origin row 30: cell row 1 lands on rows 32, 33 -> 0, 1
  QvRenderMapMarksClearRegion(w.get(), 16, 1, 16, 1);
  // Column 32 is the second screen's column 0 ($6400).
  for (uint32_t a : {0x6400u, 0x6401u, 0x6420u, 0x6421u}) EXPECT_EQ(MapMark(a), 0) << std::hex << a;
  EXPECT_EQ(MapMark(0x6000), 1);
}

TEST_F(TileService, CellWriteSendsFourMapStreamWordsAndRestoresTheKind) {
  for (int k = 0; k < 4; k++) {
    QvWramWrite16(w.get(), 0x7EBF08 + 2 * uint32_t(k), 0x1100 + uint32_t(k));
    QvWramWrite16(w.get(), 0x7EBFF8 + 2 * uint32_t(k), 0x2200 + uint32_t(k));
  }
  // The cell is packed with its row in the high byte and its column in the low one. Doubling gives
  // tilemap row 6, column 4. The last argument picks the source: 1 reads from $7EBF08, 0 from
  // $7EBFF8.
  QvRenderMapCellWrite(w.get(), 0x0302, 1);  // column 2, row 3
  EXPECT_EQ(Vram(0x6000 + 6 * 32 + 4), 0x1100);
  EXPECT_EQ(Vram(0x6000 + 6 * 32 + 5), 0x1101);
  EXPECT_EQ(Vram(0x6000 + 7 * 32 + 4), 0x1102);
  EXPECT_EQ(Vram(0x6000 + 7 * 32 + 5), 0x1103);
  EXPECT_EQ(MapMark(0x6000 + 6 * 32 + 4), 1);
  // The write switches the kind for its own words; if it stayed switched, later ordinary uploads
  // would count as map-stream writes and raise no caption flag.
  EXPECT_EQ(QvRenderVramWriteKind(), kQvVramWriteDma);
  QvRenderMapCellWrite(w.get(), 0x0302, 0);
  EXPECT_EQ(Vram(0x6000 + 6 * 32 + 4), 0x2200);
  EXPECT_EQ(QvRenderCaptionFlag(), 0);  // map-stream writes never raise the caption
}

TEST_F(TileService, CellWriteOfAColumnPast15GoesToTheSecondScreen) {
  QvWramWrite16(w.get(), 0x7EBF08, 0x0ABC);
  QvRenderMapCellWrite(w.get(), 0x0010, 1);  // column 16 -> d = 32
  EXPECT_EQ(Vram(0x6400), 0x0ABC);
}

TEST_F(TileService, BothRequestBitsRunOneACallRegionFirst) {
  // Bit $10 asks for the region at $015B/$015C and bit $02 for the cell at $015D/$015E. One call
  // serves one bit and clears just that one, so $12 becomes $02 and then $00.
  QvWramWrite8(w.get(), 0x7E015F, 0x12);
  QvWramWrite8(w.get(), 0x7E015B, 5);
  QvWramWrite8(w.get(), 0x7E015C, 6);
  QvWramWrite8(w.get(), 0x7E015D, 2);
  QvWramWrite8(w.get(), 0x7E015E, 3);
  QvWramWrite16(w.get(), 0x7EBF08, 0x0777);
  QvWramWrite8(w.get(), 0x7E0161, 1);
  EXPECT_EQ(QvRenderTileChanges(nullptr, w.get()), 1);
  EXPECT_EQ(Ram(0x7E015F), 0x02);
  EXPECT_EQ(Vram(0x6000 + 6 * 32 + 4), 0);  // the cell waits
  EXPECT_EQ(QvRenderForcedRebakeTake(), 1);
  EXPECT_EQ(QvRenderForcedRebakeTake(), 0);
  EXPECT_EQ(QvRenderTileChanges(nullptr, w.get()), 1);
  EXPECT_EQ(Ram(0x7E015F), 0x00);
  EXPECT_EQ(Vram(0x6000 + 6 * 32 + 4), 0x0777);
  EXPECT_EQ(QvRenderTileChanges(nullptr, w.get()), 0);
  EXPECT_EQ(QvRenderForcedRebakeTake(), 1);
}

TEST_F(TileService, CellChangeOpensTheScenesChestAndUsesTheOverrideOnce) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 0, 4, 3, 0xFE);
  QvTestSceneCell(d, 0, 7, 7, 0xE0);
  QvTestScenePtr s(QvTestSceneMake(d));
  QvWramWrite16(w.get(), 0x7EBFF8, 0x0AAA);  // first set ($0161 = 0)
  QvWramWrite8(w.get(), 0x7E015F, 0x02);
  QvWramWrite16(w.get(), 0x7E015D, 0x0304);  // column 4, row 3
  EXPECT_EQ(QvRenderTileChanges(s.get(), w.get()), 1);
  EXPECT_EQ(s->map[0][3 * 16 + 4], 0xFF);
  EXPECT_EQ(Vram(0x6000 + 6 * 32 + 8), 0x0AAA);
  QvWramWrite8(w.get(), 0x7E015F, 0x02);
  // The override stands in for $015D during one call: $0707 is row 7, column 7, so tilemap row 14,
  // column 14.
  QvRenderTileCellOverride(0x0707);
  EXPECT_EQ(QvRenderTileChanges(s.get(), w.get()), 1);
  EXPECT_EQ(s->map[0][7 * 16 + 7], 0xE1);
  EXPECT_EQ(Vram(0x6000 + 14 * 32 + 14), 0x0AAA);
  QvWramWrite16(w.get(), 0x7EBFF8, 0x0BBB);
  QvWramWrite8(w.get(), 0x7E015F, 0x02);
  // The scene cell is already $FF here, yet the result is 1: it tells that a request ran, not that
  // a cell changed.
  EXPECT_EQ(QvRenderTileChanges(s.get(), w.get()), 1);  // the override was used up: $015D again
  EXPECT_EQ(Vram(0x6000 + 6 * 32 + 8), 0x0BBB);
  EXPECT_EQ(Vram(0x6000 + 14 * 32 + 14), 0x0AAA);
}

TEST_F(TileService, RegionRecopyRereadsTheScenesCellsAroundTheTile) {
  QvTestScenePtr s(QvTestSceneMake(QvTestSceneStandard()));
  // Work-RAM map row y at $3000 + 256 y: L1 cell (4, 2) and (6, 0) set.
  QvWramWrite8(w.get(), 0x7E3000 + 2 * 256 + 4, 3);
  QvWramWrite8(w.get(), 0x7E3000 + 0 * 256 + 6, 5);
  QvWramWrite8(w.get(), 0x7E3000 + 2 * 256 + 7, 6);  // outside the region
  QvWramWrite8(w.get(), 0x7E015F, 0x10);
  QvWramWrite16(w.get(), 0x7E015B, 0x0205);  // column 5, row 2: columns 4-6, rows 0-2
  EXPECT_EQ(QvRenderTileChanges(s.get(), w.get()), 1);
  EXPECT_EQ(s->map[0][2 * 16 + 4], 3);
  EXPECT_EQ(s->map[0][0 * 16 + 6], 5);
  EXPECT_EQ(s->map[0][2 * 16 + 7], 511);
  EXPECT_EQ(Ram(0x7E015F), 0);
}

TEST_F(TileService, ChoiceLatch) {
  QvWramWrite8(w.get(), 0x7E0163, 2);
  QvRenderChoiceLatch(w.get());
  EXPECT_EQ(QvRenderChoiceRow(), 2);
  QvWramWrite8(w.get(), 0x7E0163, 0x85);  // bit 7: held
  QvRenderChoiceLatch(w.get());
  EXPECT_EQ(QvRenderChoiceRow(), 2);
  EXPECT_EQ(Ram(0x7E0163), 0x85);
  QvWramWrite8(w.get(), 0x7E0163, 4);
  QvRenderChoiceLatch(w.get());
  EXPECT_EQ(QvRenderChoiceRow(), -1);
  // Row 4 is out of range and latches as -1. The latch then leaves $80, whose bit 7 holds the
  // result until a new row is written.
  EXPECT_EQ(Ram(0x7E0163), 0x80);
}

struct AnimCalls {
  int steps = 0;
  int seeds = 0;
};

int AnimStep(void* user, QvScene*, QvWram*, uint32_t) {
  static_cast<AnimCalls*>(user)->steps++;
  return 1;
}
int AnimSeed(void* user, QvScene*, QvWram*) {
  static_cast<AnimCalls*>(user)->seeds++;
  return 0;
}

TEST_F(TileService, ServiceAlternatesBetweenAnimationAndMapChanges) {
  AnimCalls calls;
  QvTileAnimHooks hooks{&calls, AnimStep, AnimSeed};
  QvRenderTileAnimHooksSet(&hooks);
  QvWramWrite8(w.get(), 0x7E015F, 0x02);
  QvWramWrite8(w.get(), 0x7E0153, 0x01);
  EXPECT_EQ(QvRenderTileService(nullptr, w.get(), 1), 1);
  EXPECT_EQ(calls.steps, 1);
  EXPECT_EQ(Ram(0x7E015F), 0x02);  // odd frame: animation only
  QvWramWrite8(w.get(), 0x7E0153, 0x00);
  EXPECT_EQ(QvRenderTileService(nullptr, w.get(), 2), 1);
  EXPECT_EQ(calls.steps, 1);
  EXPECT_EQ(Ram(0x7E015F), 0x00);
  // With $010F at $80 the service does nothing: $0153 is still even, yet the request stays pending
  // and the result is 0.
  QvWramWrite8(w.get(), 0x7E010F, 0x80);
  QvWramWrite8(w.get(), 0x7E015F, 0x02);
  EXPECT_EQ(QvRenderTileService(nullptr, w.get(), 3), 0);
  EXPECT_EQ(Ram(0x7E015F), 0x02);
}

TEST_F(TileService, TickIsHeldDuringLoadsAndTheFrameAfterAHold) {
  AnimCalls calls;
  QvTileAnimHooks hooks{&calls, AnimStep, nullptr};
  QvRenderTileAnimHooksSet(&hooks);
  QvWramWrite8(w.get(), 0x7E0153, 0x01);
  QvTileTickFrame t{};
  t.wram = w.get();
  // Each of the three conditions is set alone, with the one before it cleared, so each must hold
  // the animation by itself.
  t.transitionState = 3;
  QvRenderTileAnimTick(&t);
  t.transitionState = 0;
  t.fieldHeldBefore = 1;
  QvRenderTileAnimTick(&t);
  t.fieldHeldBefore = 0;
  t.suspended = 1;
  QvRenderTileAnimTick(&t);
  EXPECT_EQ(calls.steps, 0);
  t.suspended = 0;
  EXPECT_EQ(QvRenderTileAnimTick(&t), 1);
  EXPECT_EQ(calls.steps, 1);
}

TEST_F(TileService, ParityFlipRunsTheOtherHalfAndIsRestored) {
  AnimCalls calls;
  QvTileAnimHooks hooks{&calls, AnimStep, nullptr};
  QvRenderTileAnimHooksSet(&hooks);
  // $41 is odd, which would normally pick animation. The flip turns this one tick to map changes,
  // and $0153 still has to read $41 afterwards.
  QvWramWrite8(w.get(), 0x7E0153, 0x41);
  QvWramWrite8(w.get(), 0x7E015F, 0x02);
  QvTileTickFrame t{};
  t.wram = w.get();
  t.parityFlip = 1;
  QvRenderTileAnimTick(&t);
  EXPECT_EQ(calls.steps, 0);
  EXPECT_EQ(Ram(0x7E015F), 0x00);
  EXPECT_EQ(Ram(0x7E0153), 0x41);
}

TEST_F(TileService, WithNoAnimTilesStandStillButChestsOpen) {
  QvTestEnv env("QV_NOANIM", "1");
  AnimCalls calls;
  QvTileAnimHooks hooks{&calls, AnimStep, nullptr};
  QvRenderTileAnimHooksSet(&hooks);
  QvTileTickFrame t{};
  t.wram = w.get();
  for (uint8_t parity : {1, 0}) {
    QvWramWrite8(w.get(), 0x7E0153, parity);
    QvWramWrite8(w.get(), 0x7E015F, 0x02);
    QvRenderTileAnimTick(&t);
    EXPECT_EQ(Ram(0x7E015F), parity ? 0x02 : 0x00) << int(parity);
  }
  EXPECT_EQ(calls.steps, 0);
}

TEST_F(TileService, TickComparesThePaletteCopy) {
  QvTestScenePtr s(QvTestSceneMake(QvTestSceneStandard()));
  QvTileTickFrame t{};
  t.wram = w.get();
  t.scene = s.get();
  t.transitionState = 3;  // held: only the palette and the queue
  // All three 5-bit parts of colour 1 are 31, which becomes 255; with three bytes a colour, the
  // first lands at palette[3]. The second tick finds no difference and returns 0.
  QvCgramCopy()[1] = 0x7FFF;
  EXPECT_EQ(QvRenderTileAnimTick(&t), 1);
  EXPECT_EQ(s->palette[3], 255);
  EXPECT_EQ(QvRenderTileAnimTick(&t), 0);
}

TEST_F(TileService, WriteNowStoresFromBanks7EAnd7FOnly) {
  QvTileUpload u{nullptr, w.get(), 0};
  for (int i = 0; i < 300; i++) {
    w->bytes[0x4000 + i] = uint8_t(i);
    w->bytes[0x10000 + 0x4000 + i] = uint8_t(0x80 + i);
  }
  // 256 bytes fill 128 words, $1000-$107F. The last one takes bytes 254 and 255, low byte first:
  // $FFFE. The marks array starts at word $1000, so index $7F is the last word written.
  QvRenderVramWriteNow(&u, 0x1000, 0x7E, 0x4000, 300);  // cut to 256 bytes
  EXPECT_EQ(Vram(0x1000), 0x0100);
  EXPECT_EQ(Vram(0x107F), 0xFFFE);
  EXPECT_EQ(Vram(0x1080), 0);
  EXPECT_EQ(QvRenderTileMarks()[0x7F], 1);
  EXPECT_EQ(QvRenderTileMarks()[0x80], 0);
  QvRenderVramWriteNow(&u, 0x1800, 0x7F, 0x4000, 2);
  EXPECT_EQ(Vram(0x1800), 0x8180);
  QvRenderVramWriteNow(&u, 0x1900, 0x7D, 0x4000, 2);
  QvRenderVramWriteNow(&u, 0x1901, 0xC0, 0x4000, 2);
  EXPECT_EQ(Vram(0x1900), 0);
  EXPECT_EQ(Vram(0x1901), 0);
}

TEST_F(TileService, WriteNowDecodesIntoTheScenesTiles) {
  QvTestScenePtr s(QvTestSceneMake(QvTestSceneStandard()));
  QvTileUpload u{s.get(), w.get(), 0};
  // 32 bytes make one tile of 64 pixels at four bits each; with every bit set, each pixel is 15. A
  // tile takes 16 words, so tile 9 starts 144 words after $2000.
  for (int i = 0; i < 32; i++) w->bytes[0x5000 + i] = 0xFF;  // a tile of colour 15
  QvRenderVramWriteNow(&u, 0x2000 + 16 * 9, 0x7E, 0x5000, 32);
  EXPECT_EQ(u.changed, 1);
  EXPECT_EQ(s->tiles[64 * 9], 15);
  EXPECT_EQ(s->tilePresent[9], 1);
}

TEST_F(TileService, QueueTakesSixteenWritesAndFlushesInOrder) {
  QvTileUpload u{nullptr, w.get(), 0};
  for (int i = 0; i < 17; i++) {
    w->bytes[0x4000 + 2 * i] = uint8_t(i + 1);
    // Every write aims at the same word, so the value left shows the order: 16 means that the
    // sixteenth ran last and the seventeenth, finding the queue full, was dropped.
    QvRenderVramWriteQueue(&u, 0x0200, 0x7E, uint16_t(0x4000 + 2 * i), 2);
  }
  EXPECT_EQ(QvRenderVramQueueCount(), 16);
  EXPECT_EQ(Vram(0x0200), 0);  // nothing before the flush
  QvRenderVramQueueFlush(nullptr);
  EXPECT_EQ(Vram(0x0200), 16);  // the sixteenth wrote last; the seventeenth was dropped
  EXPECT_EQ(QvRenderVramQueueCount(), 0);
}

// A field scene record over a standard scene with a collision map.
struct Record {
  QvFieldScene fs{};
  QvFieldState state{};
  std::vector<uint8_t> a, b, c;
  // b and c take their size from a, which is declared first and so is built first. The pointers in
  // fs lead into this object's own vectors and state, so a copy of it would still point at the
  // original.
  explicit Record(QvScene* s, int32_t cw = 16, int32_t ch = 14) : a(size_t(cw * ch)), b(a.size()), c(a.size()) {
    fs.scene = s;
    fs.state = &state;
    fs.collision = a.data();
    fs.collisionB = b.data();
    fs.collisionC = c.data();
    fs.collisionWidth = cw;
    fs.collisionHeight = ch;
  }
  // Fills the next queue slot in parameter order: four source values, destination column and row,
  // mask. Parameters not listed keep their zero.
  void Queue(std::initializer_list<int32_t> p) {
    QvFieldTileCopy& t = state.tileCopyQueue[state.tileCopyCount++];
    int k = 0;
    for (int32_t v : p) t.params[k++] = v;
  }
};

TEST_F(TileService, CollisionRefreshDecodesTheTileTables) {
  Record r(nullptr);
  uint32_t i = 256 * 2 + 3;  // cell (3, 2)
  w->bytes[0x30C0 + i] = 0x7C;
  w->bytes[0x7000 + i] = 0xD0;
  w->bytes[0x7040 + i] = 0x3F;
  // $7C shifted right by two is $1F. For b, $D0 doubled is $1A0, of which a byte keeps $A0; the
  // bits $10 and $0F make it $BF. The other cells are zero on both sides, so one change is
  // reported.
  EXPECT_EQ(QvRenderCollisionRefresh(&r.fs, w.get(), 0, 0, 15, 13), 1);
  EXPECT_EQ(r.a[2 * 16 + 3], 0x1F);
  EXPECT_EQ(r.b[2 * 16 + 3], 0xBF);  // (D0 x 2) | 10 | 0F
  EXPECT_EQ(r.c[2 * 16 + 3], 2);
  EXPECT_EQ(QvRenderCollisionFromWram(&r.fs, w.get()), 0);  // the same again
}

TEST_F(TileService, CollisionMapsAbove64AreLeftAlone) {
  // In work RAM the first collision row starts at $30C0 and the next map row at $3100, 64 columns
  // on. A 65th column would read that row's first L1 cell, so a map this wide is left out.
  Record r(nullptr, 65, 2);
  w->bytes[0x30C0] = 0x7C;
  EXPECT_EQ(QvRenderCollisionFromWram(&r.fs, w.get()), 0);
  EXPECT_EQ(r.a[0], 0);
}

TEST_F(TileService, TileCopyCopiesThePriorityMapAndRefreshesCollision) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 3, 1, 1, 3);
  QvTestScenePtr s(QvTestSceneMake(d));
  Record r(s.get());
  w->bytes[0x30C0 + 256 * 5 + 6] = 0x7C;
  // Copies cell (1, 1) of the priority map to (6, 5). Collision is not copied from the source cell
  // but decoded from work RAM at the destination, where $7C gives $1F.
  r.Queue({1, 1, 1, 1, 6, 5, 0x08});
  QvTestEnv env("QV_XFERTRACE", "1");
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvRenderTileCopyApply(&r.fs, w.get(), 7, 1), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "tilecopy: f7 01,01-01,01 -> 06,05 mask 08\n");
  EXPECT_EQ(s->priority[5 * 16 + 6], 3);
  EXPECT_EQ(r.a[5 * 16 + 6], 0x1F);
  EXPECT_EQ(r.state.tileCopyCount, 0);
}

TEST_F(TileService, TileCopyPictureRereadsTheWholeMaskedLayers) {
  QvTestScenePtr s(QvTestSceneMake(QvTestSceneStandard()));
  Record r(s.get());
  w->bytes[0x3000 + 256 * 13 + 15] = 2;  // L1 (15, 13)
  w->bytes[0x3040 + 256 * 13 + 15] = 3;  // L2 (15, 13): not in the mask
  w->bytes[0x30C0 + 256 * 13 + 15] = 0x7C;
  // The parameters name only cell (0, 0), yet (15, 13) is reread: the $100 bit makes the copy
  // reload whole layers, limited to those in the mask.
  r.Queue({0, 0, 0, 0, 0, 0, 0x139});  // picture, L1 and collision bits
  EXPECT_EQ(QvRenderTileCopyApply(&r.fs, w.get(), 0, 1), 1);
  EXPECT_EQ(s->map[0][13 * 16 + 15], 2);
  EXPECT_EQ(s->map[1][13 * 16 + 15], 511);
  EXPECT_EQ(r.a[13 * 16 + 15], 0);  // the picture flag refreshes no collision
}

TEST_F(TileService, TileCopyPlanesRedrawNothing) {
  QvTestScenePtr s(QvTestSceneMake(QvTestSceneStandard()));
  Record r(s.get());
  w->bytes[0x3000] = 2;
  // Bit $200 wins over the L1 bit $001: the map is not reread and the result is 0.
  r.Queue({0, 0, 0, 0, 0, 0, 0x201});
  EXPECT_EQ(QvRenderTileCopyApply(&r.fs, w.get(), 0, 1), 0);
  EXPECT_EQ(s->map[0][0], 511);
}

TEST_F(TileService, RebakeFromWramSaysWhatChanged) {
  QvTestScenePtr s(QvTestSceneMake(QvTestSceneStandard()));
  // The record takes the scene over from its smart pointer, so the test frees it at the end,
  // together with the picture buffers that the rebake hangs on the record.
  Record r(s.release());
  for (int i = 0; i < 128; i++) QvWramWrite16(w.get(), 0x7E2200 + 2 * uint32_t(i), 0);
  w->bytes[0x3000] = 1;  // L1 (0, 0) = record 1
  w->bytes[0x30C0 + 256 * 2 + 3] = 0x7C;
  QvTestNotes notes;
  EXPECT_EQ(QvSceneRebakeFromWram(&r.fs, w.get(), "f9"), 1);
  EXPECT_EQ(notes.text, "[f9] BG from the WRAM: maps CHANGED, animated tiles as loaded, collision 1 cells\n");
  ASSERT_NE(r.fs.picture, nullptr);
  EXPECT_EQ(r.fs.pictureWidth, 256);
  EXPECT_EQ(QvCgramCopy()[1], 0);
  notes.text.clear();
  EXPECT_EQ(QvSceneRebakeFromWram(&r.fs, w.get(), "f9"), 0);
  EXPECT_EQ(notes.text, "[f9] BG from the WRAM: maps same, animated tiles as loaded, collision 0 cells\n");
  QvSceneFree(r.fs.scene);
  free(r.fs.picture);
  free(r.fs.pictureAux);
}

}  // namespace
