// The battle's objects in depth order: the y order's exchange sort, the
// intro's field order, the in-front byte, hidden combatants, the attached
// sprites and the target bracket, with the routines drawn for each combatant
// recorded.
#include "battle_draw/object_depth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_context.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "battle_draw/combatant_sprites.h"
#include "battle_draw/object_blits.h"
#include "field/oam_build.h"
#include "render/render_plot.h"
#include "support/battle_objects_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/enemy_sprite_rom.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

using Calls = std::vector<QvTestObjCall>;

// Keys 5, 7, 7, 9 in index order 0-3: the exchange sort leaves 3, 2, 1, 0,
// so index 1 is drawn before index 2 and index 2 lies on top.
TEST(ObjectDepth, TheExchangeSortPutsIndexTwoOverIndexOne) {
  QvTestEnv z("QV_BATTLE_ZTRACE", "1");
  QvTestObjectsRig rig;
  const uint8_t keys[4] = {5, 7, 7, 9};
  for (int32_t c = 0; c < 4; c++) rig.Place(c + 3, uint8_t(40 + 20 * c), keys[c]);
  rig.Record();
  testing::internal::CaptureStderr();
  QvBattleDrawObjects(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  QvBattleDrawObjects(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(QvTestObjectsRig::Bodies(), (std::vector<int32_t>{3, 4, 5, 6, 3, 4, 5, 6}));
  // The text is printed only when it changes.
  EXPECT_EQ(err, "zorder f7: 6(9) 5(7) 4(7) 3(5)\n");
}

TEST(ObjectDepth, WithoutWorkRamAllElevenAreDrawnWithKeyZero) {
  QvTestObjectsRig rig;
  rig.Record();
  QvBattleDrawObjects(rig.frame.data(), nullptr, nullptr);
  // Equal keys: the exchange sort leaves them in index order, drawn last
  // to first.
  EXPECT_EQ(QvTestObjectsRig::Bodies(), (std::vector<int32_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

// The in-front byte draws the body after every depth entry; its trails and
// shadow stay at its depth place.
TEST(ObjectDepth, TheInFrontByteDrawsTheBodyLastAndKeepsTrailsAtItsDepth) {
  QvTestEnv z("QV_BATTLE_ZTRACE", "1");
  QvTestObjectsRig rig;
  rig.Place(3, 100, 50);
  rig.Place(4, 120, 100);
  rig.Front(3);
  rig.Record();
  testing::internal::CaptureStderr();
  QvBattleDrawObjects(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  const std::string err = testing::internal::GetCapturedStderr();
  const Calls want = {
      {"trail", 3, 1},    {"shadow", 3, 1}, {"trail", 4, 1}, {"shadow", 4, 1}, {"body", 4, 2},
      {"dissolve", 4, 2}, {"icon", 4, 2},   {"lead", 4, 2},  {"ally", 4, 2},   {"body", 3, 2},
      {"dissolve", 3, 2}, {"icon", 3, 2},   {"lead", 3, 2},  {"ally", 3, 2},
  };
  EXPECT_EQ(QvTestObjectsRig::Calls(), want);
  EXPECT_EQ(err, "zorder f7: 3(front) 4(100) 3(50)\n");
  EXPECT_EQ(QvBattleDrawStateGet()->pass, 0);
  EXPECT_EQ(QvBattleDrawStateGet()->current, -1);
}

// A hidden combatant gets neither trails, shadow nor body; a due popup is
// still drawn (not in a transition-only frame). The hidden run is traced on
// its first frame only.
TEST(ObjectDepth, AHiddenCombatantGetsOnlyItsDuePopup) {
  struct Case {
    int32_t transitionOnly;
    Calls want;
  };
  const Case cases[] = {{0, {{"popup", 5, 0}}}, {1, {}}};
  for (const Case& k : cases) {
    QvTestEnv trace("QV_BATTLE_TRACE", "1");
    QvBattleTraceTestReset();
    QvTestObjectsRig rig;
    rig.Place(5, 100, 80);
    rig.Hide(5);
    rig.ctx->dmgSlots[5].active = 1;
    rig.Record();
    QvBattleDrawObjectsFrameSet(nullptr, k.transitionOnly);
    testing::internal::CaptureStderr();
    QvBattleDrawObjects(rig.frame.data(), rig.wram.get(), rig.ctx.get());
    rig.ctx->frame = 8;
    QvBattleDrawObjects(rig.frame.data(), rig.wram.get(), rig.ctx.get());
    QvBattleWr8(rig.wram.get(), 0x9FF7 + 5, 0);  // the run ends
    rig.ctx->frame = 9;
    QvBattleDrawObjects(rig.frame.data(), rig.wram.get(), rig.ctx.get());
    QvBattleWr8(rig.wram.get(), 0x9FF7 + 5, 3);  // and a new one begins
    rig.ctx->frame = 10;
    QvTestObjectsRig::Calls().clear();
    QvBattleDrawObjects(rig.frame.data(), rig.wram.get(), rig.ctx.get());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(QvTestObjectsRig::Calls(), k.want) << k.transitionOnly;
    EXPECT_EQ(err, "battle-hidden f7 cmb=5 9FF7=01\nbattle-hidden f10 cmb=5 9FF7=03\n");
    QvBattleTraceTestReset();
  }
}

// The intro's field order: seat 0, seat 1, enemies 3 and 4 stand for field
// objects 2, 3, 5 and 6, listed in that order in priority list 20 with the
// layers 0, 1, 1, 2. Equal layers keep list order; a walk the lists reject
// falls back to the y order.
TEST(ObjectDepth, TheIntroUsesTheFieldsOrderAndFallsBackWhenTheWalkFails) {
  struct Case {
    const char* name;
    uint8_t breakAt;  // the link byte put after object 3 (0 keeps the list)
    std::vector<int32_t> want;
  };
  const Case cases[] = {
      {"field order", 0, {0, 3, 1, 4}},
      {"odd link", 0x07, {0, 1, 3, 4}},
      {"a loop past 64 visits", 0x04, {0, 1, 3, 4}},
  };
  for (const Case& k : cases) {
    QvTestObjectsRig rig;
    QvWram* field = rig.wram.get();
    // The y order the fallback uses: 0 at the back, 4 in front.
    const int32_t who[4] = {0, 1, 3, 4};
    const uint8_t objs[4] = {2, 3, 5, 6};
    const uint8_t prio[4] = {0x04, 0x00, 0x00, 0x08};  // layers 0, 1, 1, 2
    for (int32_t i = 0; i < 4; i++) rig.Place(who[i], uint8_t(30 * i), uint8_t(40 + 30 * i));
    QvBattleWr8(field, 0x0197, 4);
    QvBattleWr8(field, 0x0199, 6);
    QvBattleWr8(field, 0x01A3, 10);
    QvBattleWr8(field, 0x01A4, 12);
    for (int32_t k2 = 0; k2 < 64; k2++) QvWramWrite8(field, 0x7F24E0 + 2 * uint32_t(k2), 0xFF);
    QvWramWrite8(field, 0x7F24E0 + 2 * 20, 4);
    for (int32_t i = 0; i < 4; i++) {
      const uint32_t link = 2u * objs[i];
      QvWramWrite8(field, 0x7F2561 + link, i < 3 ? 2 * objs[i + 1] : 0xFF);
      QvWramWrite8(field, 0x7F2660 + link, prio[i]);
    }
    if (k.breakAt) QvWramWrite8(field, 0x7F2561 + 6, k.breakAt);
    rig.Record();
    QvBattleDrawObjectsFrameSet(field, 0);
    QvBattleDrawObjects(rig.frame.data(), rig.wram.get(), rig.ctx.get());
    std::vector<int32_t> drawn;
    for (const QvTestObjCall& c : QvTestObjectsRig::Calls())
      if (c.what == "shadow") drawn.push_back(c.c);
    EXPECT_EQ(drawn, k.want) << k.name;
  }
}

// The object plane: a body's changed pixels take the combatant's priority
// ($99B5 bits 4-5, or during the intro its field object's drawn attribute)
// whatever its routine set.
TEST(ObjectDepth, ABodysPixelsTakeItsPriorityInTheObjectPlane) {
  for (const bool intro : {false, true}) {
    SCOPED_TRACE(intro);
    QvTestObjectsRig rig;
    rig.Place(4, 100, 80);
    QvBattleWr8(rig.wram.get(), 0x99B5 + 4, 0x20);
    int32_t want = 2;
    if (intro) {
      // Combatant 4 stands for field object 7, last built with priority 1.
      QvBattleWr8(rig.wram.get(), 0x01A4, 14);
      QvFieldObjDrawnRecord(7, 0, 0x10, 0);
      QvBattleDrawObjectsFrameSet(rig.wram.get(), 0);
      want = 1;
    }
    static int32_t g_want;
    g_want = want;
    std::vector<uint8_t> plane(256 * 224, 0xFF);
    QvRenderPlotState()->priorityMap = plane.data();
    QvBattleObjectCalls calls{};
    calls.enemySprites = [](uint8_t* frame, const QvWram*, const QvBattleContext*) {
      if (QvBattleDrawStateGet()->pass != 2) return;
      QvPlotState* p = QvRenderPlotState();
      EXPECT_EQ(p->priority, g_want);
      p->priority = 0;  // a routine that sets its own
      QvRenderPlot(frame, 10, 20, 1, 2, 3);
      p->priority = -1;
    };
    QvBattleObjectCallsSet(&calls);
    QvBattleDrawObjects(rig.frame.data(), rig.wram.get(), rig.ctx.get());
    EXPECT_EQ(plane[20 * 256 + 10], want);
    EXPECT_EQ(plane[20 * 256 + 11], 0xFF);
    EXPECT_EQ(QvRenderPlotState()->priority, -1);
    EXPECT_EQ(QvRenderPlotState()->palette, -1);
    QvFieldOamOwnersReset();
  }
}

// One attached sprite of one piece (tile 192, solid colour 1) for
// combatant 4 through object slot 2's item 1.
struct Attached {
  QvTestObjectsRig rig;
  QvTestRom rom = QvTestRomMake();
  static constexpr int32_t kId = 9;
  static constexpr uint16_t kList = 0x0100;  // pieces at $4600

  Attached(int32_t x, int32_t y, uint8_t slotByte, uint8_t enable) {
    QvTestRomPut16(rom, 0x0CF7C0 + 2 * kId, kList);
    QvBattleWr8(rig.wram.get(), 0xA05B + kId, 1);
    const uint32_t at = 0x4500 + kList;
    QvBattleWr8(rig.wram.get(), at, 0);
    QvBattleWr8(rig.wram.get(), at + 1, 0);
    QvBattleWr8(rig.wram.get(), at + 2, 0xC0);
    QvBattleWr8(rig.wram.get(), at + 3, 0x02);  // palette row 1
    for (int32_t t = 0; t < 192; t++)
      for (int32_t r = 0; r < 8; r++) rig.objTiles[32 * t + 2 * r] = 0xFF;  // plane 0: colour 1
    rig.ctx->palette[2 * (128 + 16 + 1)] = 0x1F;                            // row 1 colour 1: red
    QvBattleFxObjLatch& item = rig.ctx->latch.fxObj[1];
    item.shown = 1;
    item.tile = kId;
    item.x = int16_t(x);
    item.y = int16_t(y);
    rig.ctx->latch.fxBlock[11 * 2 + 4] = slotByte;
    rig.ctx->latch.lineMode = enable;
    rig.Record();
  }
  int32_t Drawn() const {
    int32_t n = 0;
    for (size_t i = 0; i < rig.frame.size(); i += 3) n += rig.frame[i] == 255;
    return n;
  }
};

TEST(ObjectDepth, AttachedSpritesFollowTheirSideAndEnableBits) {
  struct Case {
    const char* name;
    uint8_t slot, enable;
    int32_t after, drawn;
  };
  const Case cases[] = {
      {"after the body", 0x81, 1, 1, 256},  {"after, not enabled", 0x81, 2, 1, 0},
      {"before the body", 0x41, 2, 0, 256}, {"before, asked after", 0x41, 3, 1, 0},
      {"an empty slot", 0x00, 3, 1, 0},
  };
  for (const Case& k : cases) {
    Attached a(100, 100, k.slot, k.enable);
    QvTestBattleRomInstall install(a.rom);
    QvBattleDrawAttached(a.rig.frame.data(), a.rig.ctx.get(), 4, k.after);
    EXPECT_EQ(a.Drawn(), k.drawn) << k.name;
  }
  Attached a(100, 100, 0x81, 1);
  QvTestBattleRomInstall install(a.rom);
  QvBattleDrawAttached(a.rig.frame.data(), a.rig.ctx.get(), 4, 1);
  const uint8_t* px = &a.rig.frame[(100 * 256 + 100) * 3];
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(a.rig.frame[(115 * 256 + 115) * 3], 255);
  EXPECT_EQ(a.rig.frame[(116 * 256 + 116) * 3], 0);
}

// The side before the body lies under it, the side after over it.
TEST(ObjectDepth, TheBodyCoversTheSideBeforeAndTheSideAfterCoversTheBody) {
  struct Case {
    uint8_t slot;
    uint8_t red;  // the attached sprite's red at the body's pixel
  };
  for (const Case& k : {Case{0x41, 0}, Case{0x81, 255}}) {
    Attached a(100, 100, k.slot, 3);
    QvTestBattleRomInstall install(a.rom);
    a.rig.Place(4, 50, 50);
    QvBattleObjectCalls calls = *QvBattleObjectCallsGet();
    calls.enemySprites = [](uint8_t* frame, const QvWram*, const QvBattleContext*) {
      if (QvBattleDrawStateGet()->pass == 2) QvRenderPlot(frame, 104, 104, 0, 200, 0);
    };
    QvBattleObjectCallsSet(&calls);
    QvBattleDrawObjects(a.rig.frame.data(), a.rig.wram.get(), a.rig.ctx.get());
    EXPECT_EQ(a.rig.frame[(104 * 256 + 104) * 3], k.red) << int(k.slot);
    EXPECT_EQ(a.Drawn(), k.red ? 256 : 255) << int(k.slot);
  }
}

// A piece at x = 300 with y = 100 takes the ninth bit: off screen to the
// left, dropped. Near the left edge a piece still shows its visible part.
TEST(ObjectDepth, APieceAtX300TakesTheNinthBitAndIsDropped) {
  struct Case {
    int32_t x, y, drawn;
  };
  const Case cases[] = {{300, 100, 0}, {250, 100, 6 * 16}, {0x1F8, 100, 8 * 16}, {100, -20, 0}};
  for (const Case& k : cases) {
    Attached a(k.x, k.y, 0x81, 1);
    QvTestBattleRomInstall install(a.rom);
    QvBattleDrawObjects(a.rig.frame.data(), a.rig.wram.get(), a.rig.ctx.get());
    EXPECT_EQ(a.Drawn(), 0) << "combatant 4 is not present";
    a.rig.Place(4, 50, 50);
    QvBattleDrawObjects(a.rig.frame.data(), a.rig.wram.get(), a.rig.ctx.get());
    EXPECT_EQ(a.Drawn(), k.drawn) << k.x << "," << k.y;
  }
}

// The bracket's entries 3 down to 0 from the ROM's fixed object tiles; an
// entry whose tiles are not all there is left out whole.
TEST(ObjectDepth, AMissingTileStopsItsBracketEntry) {
  QvTestObjectsRig rig;
  QvTestRom rom = QvTestRomMake();
  // Tiles 2, 3 at 0x115E42 + 32 t and 18, 19 at 0x115CC2 + 32 t: colour 1.
  for (int32_t t : {2, 3})
    for (int32_t r = 0; r < 8; r++) QvTestRomPut8(rom, 0x115E42 + 32 * t + 2 * r, 0xFF);
  for (int32_t t : {18, 19})
    for (int32_t r = 0; r < 8; r++) QvTestRomPut8(rom, 0x115CC2 + 32 * t + 2 * r, 0xFF);
  QvTestBattleRomInstall install(rom);
  rig.ctx->palette[2 * (128 + 32 + 1) + 1] = 0x7C;  // row 2 colour 1: blue
  rig.ctx->bracketShown = 1;
  const uint8_t oam[16] = {10, 20, 2, 0x24, 60, 20, 3, 0x24, 0, 0, 4, 0, 0, 0, 5, 0};
  memcpy(rig.ctx->bracketOam, oam, sizeof oam);
  std::vector<uint8_t> plane(256 * 224, 0xFF);
  QvRenderPlotState()->priorityMap = plane.data();
  QvBattleDrawBracket(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  int32_t blue = 0;
  for (size_t i = 0; i < rig.frame.size(); i += 3) blue += rig.frame[i + 2] == 255;
  EXPECT_EQ(blue, 256);
  EXPECT_EQ(rig.frame[(20 * 256 + 10) * 3 + 2], 255);
  EXPECT_EQ(rig.frame[(35 * 256 + 25) * 3 + 2], 255);
  EXPECT_EQ(rig.frame[(20 * 256 + 60) * 3 + 2], 0);
  EXPECT_EQ(plane[20 * 256 + 10], 2);
  EXPECT_EQ(QvRenderPlotState()->priority, -1);
  // Hidden: nothing.
  std::fill(rig.frame.begin(), rig.frame.end(), uint8_t(0));
  rig.ctx->bracketShown = 0;
  QvBattleDrawBracket(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  EXPECT_EQ(std::count(rig.frame.begin(), rig.frame.end(), uint8_t(0)), int64_t(rig.frame.size()));
}

}  // namespace

// ---- Bodies drawn by the enemy sprites ----

namespace {

// Enemy 0 (combatant 3, priority 1) fills (88-103, 112-127); enemy 1
// (combatant 4, priority 2), drawn after it, has only the first column of
// each tile at (92, 120) and (100, 120), so its drawn box holds pixels of
// enemy 0 that it leaves alone. Such a pixel keeps priority 1; the frame and
// plane equal what the whole-frame comparison leaves.
TEST(ObjectDepthBodies, PixelsInsideALaterBodysBoxThatItLeavesAloneKeepTheirPriority) {
  QvTestRom rom = QvTestRomMake();
  QvTestSpriteLayout(rom, 0, 1);
  const int32_t ids[2] = {20, 21};
  const QvTestSpriteCell cells[2][1] = {{{{1, 2, 3, 4}, -8, -16}}, {{{5, 5, 5, 5}, -8, -16}}};
  for (int32_t k = 0; k < 2; k++) {
    QvTestSpriteSlot(rom, 3 + k, 8 + 32 * k, 1);
    QvTestSpriteEnemy e{ids[k], 0x270000 + 0x1000 * k, 0x260000 + 0x1000 * k, std::vector<uint8_t>(32 * 16, 0), {}};
    for (int32_t t = 1; t < 16; t++) {
      const std::vector<uint8_t> tile = QvTestSpriteTile(t, t == 5);
      memcpy(e.gfx.data() + 32 * t, tile.data(), 32);
    }
    for (int32_t i = 0; i < 12; i++) e.colours[i] = uint16_t((i + 1) * (k ? 0x0400 : 0x0021));
    QvTestSpriteEnemyRom(rom, e);
    QvTestSpriteFrame(rom, e.framesOff, 0, 1, cells[k]);
  }
  QvTestRomPut8(rom, 0x0CF77F, 0x80);  // no status looks
  QvTestBattleRomInstall image(rom);

  std::unique_ptr<QvWram> w = std::make_unique<QvWram>();
  std::unique_ptr<QvBattleContext> ctx = std::make_unique<QvBattleContext>();
  memset(w.get(), 0, sizeof *w);
  memset(ctx.get(), 0, sizeof *ctx);
  QvBattleNoneValues(ctx.get());
  ctx->wram = w.get();
  ctx->cmbPlaced = 1;
  const uint8_t xs[2] = {96, 100}, ys[2] = {128, 136};
  for (int32_t k = 0; k < 8; k++) {
    const uint32_t rec = uint32_t(0x29BF + 12 * k);
    if (k >= 2) {
      QvBattleWr8(w.get(), rec + 6, 0xFF);
      continue;
    }
    const int32_t c = 3 + k;
    QvBattleWr8(w.get(), rec, uint8_t(xs[k] / 16));
    QvBattleWr8(w.get(), rec + 1, uint8_t(ys[k] / 16));
    QvBattleWr8(w.get(), rec + 2, uint8_t(xs[k] % 16));
    QvBattleWr8(w.get(), rec + 3, uint8_t(ys[k] % 16));
    QvBattleWr8(w.get(), uint32_t(0x5FAD + 128 * k), uint8_t(ids[k]));
    QvBattleWr8(w.get(), uint32_t(0x990A + k), 1);
    QvBattleWr8(w.get(), uint32_t(0x1D0C + c), xs[k]);
    QvBattleWr8(w.get(), uint32_t(0x1D23 + c), ys[k]);
    QvBattleWr8(w.get(), uint32_t(0x99B5 + c), uint8_t(0x10 * (k + 1)));
    ctx->latch.present[c] = 1;
  }

  struct Drawn {
    std::vector<uint8_t> frame = std::vector<uint8_t>(256 * 224 * 3, 0);
    std::vector<uint8_t> plane = std::vector<uint8_t>(256 * 224, 0xFF);
  };
  const auto draw = [&](Drawn& d) {
    QvRenderPlotReset();
    QvBattleDrawObjectsTestReset();
    QvBattleSpritesTestReset();
    QvRenderPlotState()->priorityMap = d.plane.data();
    QvBattleDrawObjects(d.frame.data(), w.get(), ctx.get());
    QvRenderPlotState()->priorityMap = nullptr;
  };
  Drawn boxed, whole;
  draw(boxed);
  EXPECT_EQ(boxed.plane[122 * 256 + 95], 1);  // enemy 0's, inside enemy 1's box
  EXPECT_EQ(boxed.plane[122 * 256 + 92], 2);
  EXPECT_EQ(boxed.plane[125 * 256 + 100], 2);
  EXPECT_EQ(boxed.plane[113 * 256 + 89], 1);
  EXPECT_EQ(boxed.plane[130 * 256 + 95], 0xFF);
  // A plugged-in routine is compared over the whole frame.
  QvBattleObjectCalls calls = *QvBattleObjectCallsGet();
  calls.enemySprites = [](uint8_t* frame, const QvWram* wr, const QvBattleContext* cx) {
    QvBattleDrawEnemySprites(frame, wr, cx);
  };
  QvBattleObjectCallsSet(&calls);
  draw(whole);
  QvBattleObjectCallsSet(nullptr);
  EXPECT_EQ(boxed.frame, whole.frame);
  EXPECT_EQ(boxed.plane, whole.plane);
  QvBattleSpritesTestReset();
  QvRenderPlotReset();
}

}  // namespace
