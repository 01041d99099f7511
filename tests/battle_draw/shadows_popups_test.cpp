// The shadows, damage popups, clouds and hands: where each sprite lands,
// which palette it takes, what it marks in the object and mask planes, and
// the trace lines.
#include "battle_draw/shadows_popups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "battle/battle_wram.h"
#include "battle_draw/object_depth.h"
#include "battle_draw/sprite_line_limit.h"
#include "render/render_plot.h"
#include "support/battle_objects_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/enemy_sprite_rom.h"
#include "support/synthetic_rom.h"
#include "support/table_pack_writer.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kW = 256, kH = 224;

uint8_t Wide(int32_t v) { return uint8_t(v << 3 | v >> 2); }

struct Layers : testing::Test {
  QvTestObjectsRig rig;
  std::vector<uint8_t> plane = std::vector<uint8_t>(size_t(kW) * kH, 0xFF);
  std::vector<uint8_t> mask = std::vector<uint8_t>(size_t(kW) * kH, 0xFF);

  void SetUp() override {
    QvBattleShadowsTestReset();
    QvBattlePopupsTestReset();
    QvBattleCloudsHandsTestReset();
    // Whatever the line limit says once a process is said before any
    // trace is captured.
    QvRenderSpriteLineNote(0, 0, 8);
    QvRenderSpriteLineEnd();
  }
  void TearDown() override {
    QvBattleShadowsTestReset();
    QvBattlePopupsTestReset();
    QvBattleCloudsHandsTestReset();
  }
  void Attach() {
    QvRenderPlotState()->priorityMap = plane.data();
    QvRenderPlotState()->mathMask = mask.data();
  }
  const uint8_t* Px(int32_t x, int32_t y) const { return rig.frame.data() + (size_t(y) * kW + size_t(x)) * 3; }
  uint8_t R(int32_t x, int32_t y) const { return Px(x, y)[0]; }
  uint8_t G(int32_t x, int32_t y) const { return Px(x, y)[1]; }
  bool Lit(int32_t x, int32_t y) const { return Px(x, y)[0] || Px(x, y)[1] || Px(x, y)[2]; }
  int32_t LitCount() const {
    int32_t n = 0;
    for (int32_t y = 0; y < kH; y++)
      for (int32_t x = 0; x < kW; x++) n += Lit(x, y);
    return n;
  }
  void Clear() {
    std::fill(rig.frame.begin(), rig.frame.end(), uint8_t(0));
    std::fill(plane.begin(), plane.end(), uint8_t(0xFF));
    std::fill(mask.begin(), mask.end(), uint8_t(0xFF));
  }
  void Colour(int32_t row, int32_t k, uint16_t bgr) {
    rig.ctx->palette[2 * (128 + 16 * row + k)] = uint8_t(bgr);
    rig.ctx->palette[2 * (128 + 16 * row + k) + 1] = uint8_t(bgr >> 8);
  }
};

// ---- Shadows ----

struct Shadows : Layers {
  QvTestRom rom = QvTestRomMake();
  void SetUp() override {
    Layers::SetUp();
    // Tiles 0-1 of the shadow all colour 13; the ROM's colour 13 is red.
    const std::vector<uint8_t> t = QvTestSpriteTile(13);
    QvTestRomPutBlock(rom, 0x115E82, t);
    QvTestRomPutBlock(rom, 0x115E82 + 32, t);
    QvTestRomPut16(rom, 0x3F9E0A, 0x001F);
  }
};

// The shadow sits 8 left of and 4 above the feet, its top two tiles drawn
// (the bottom two are blank); its pixels take the work RAM's priority.
TEST_F(Shadows, LiesUnderTheFeetAndMarksTheWorkRamsPriority) {
  QvTestBattleRomInstall install(rom);
  rig.Place(3, 100, 80);
  rig.ctx->shadowOn[3] = 1;
  rig.ctx->latch.palSelect = 0x32;  // row 1: the ROM's shadow palette; priority 3
  QvBattleWr8(rig.wram.get(), 0xA5E3, 0x20);
  QvBattleWr8(rig.wram.get(), 0x9F46, 0x02);
  Attach();
  QvBattleDrawShadow(rig.frame.data(), rig.wram.get(), rig.ctx.get(), 3);
  EXPECT_EQ(LitCount(), 16 * 8);
  EXPECT_EQ(R(92, 76), 255);
  EXPECT_EQ(R(107, 83), 255);
  EXPECT_FALSE(Lit(91, 76));
  EXPECT_FALSE(Lit(92, 84));
  EXPECT_EQ(plane[76 * kW + 92], 2);  // ($A5E3 | $9F46) >> 4 & 3
  EXPECT_EQ(plane[84 * kW + 92], 0xFF);
  EXPECT_EQ(mask[76 * kW + 92], 1);  // the mask code is the palette row
  EXPECT_EQ(QvRenderPlotState()->palette, -1);
  EXPECT_EQ(QvRenderPlotState()->priority, -1);
}

// Row 1 takes the ROM's colours, any other row the context's; off, hidden,
// or without a valid context nothing is drawn; the position wraps as a byte.
TEST_F(Shadows, PaletteRowsAndTheCasesThatDrawNothing) {
  QvTestBattleRomInstall install(rom);
  Colour(2, 13, 0x03E0);  // row 2 colour 13: green
  struct Case {
    const char* name;
    uint8_t palSelect, x;
    int32_t on, hidden;
    int32_t lit, red, green;  // pixels drawn; colour at the first column drawn
  } cases[] = {
      {"row 1 from the ROM", 0x02, 100, 1, 0, 128, 255, 0},
      {"row 2 from the context", 0x04, 100, 1, 0, 128, 0, 255},
      {"off", 0x02, 100, 0, 0, 0, 0, 0},
      {"hidden", 0x02, 100, 1, 1, 0, 0, 0},
      {"x 4 wraps to column 252", 0x02, 4, 1, 0, 4 * 8, 255, 0},
  };
  for (const Case& k : cases) {
    Clear();
    rig.Place(5, k.x, 60);
    rig.ctx->shadowOn[5] = k.on;
    rig.ctx->latch.palSelect = k.palSelect;
    QvBattleWr8(rig.wram.get(), 0x9FF7 + 5, uint8_t(k.hidden));
    QvBattleDrawShadow(rig.frame.data(), rig.wram.get(), rig.ctx.get(), 5);
    EXPECT_EQ(LitCount(), k.lit) << k.name;
    if (!k.lit) continue;
    const int32_t col = uint8_t(k.x - 8);
    EXPECT_EQ(R(col, 56), k.red) << k.name;
    EXPECT_EQ(G(col, 56), k.green) << k.name;
  }
  Clear();
  QvBattleDrawShadow(rig.frame.data(), nullptr, nullptr, 5);
  QvBattleDrawShadow(rig.frame.data(), rig.wram.get(), rig.ctx.get(), 11);
  EXPECT_EQ(LitCount(), 0);
}

// The depth order draws the shadow at each combatant's depth place, a later
// (lower) combatant's shadow over an earlier one's.
TEST_F(Shadows, TheDepthOrderDrawsEachShadowAtItsPlace) {
  QvTestBattleRomInstall install(rom);
  rig.Place(3, 100, 80);
  rig.Place(4, 104, 84);
  rig.ctx->shadowOn[3] = rig.ctx->shadowOn[4] = 1;
  rig.ctx->latch.palSelect = 0x02;
  QvBattleDrawObjects(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  EXPECT_EQ(R(92, 76), 255);
  EXPECT_EQ(R(96, 80), 255);
  EXPECT_EQ(LitCount(), 2 * 128 - 12 * 4);  // the overlap counted once
  rig.Hide(4);
  Clear();
  QvBattleDrawObjects(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  EXPECT_EQ(LitCount(), 128);
}

TEST_F(Shadows, WithoutTheRomsPaletteRowOneDrawsNone) {
  rig.Place(3, 100, 80);
  rig.ctx->shadowOn[3] = 1;
  rig.ctx->latch.palSelect = 0x02;
  QvBattleDrawShadow(rig.frame.data(), rig.wram.get(), rig.ctx.get(), 3);
  EXPECT_EQ(LitCount(), 0);
}

// The trace speaks when the shadow's position changes, not every frame.
TEST_F(Shadows, TheTraceSpeaksWhenThePositionChanges) {
  QvTestEnv trace("QV_BATTLE_ASCTRACE", "1");
  QvBattleShadowsTestReset();
  QvTestBattleRomInstall install(rom);
  rig.Place(4, 100, 80);
  rig.ctx->shadowOn[4] = 1;
  rig.ctx->latch.palSelect = 0x32;
  testing::internal::CaptureStderr();
  QvBattleDrawShadow(rig.frame.data(), rig.wram.get(), rig.ctx.get(), 4);
  QvBattleDrawShadow(rig.frame.data(), rig.wram.get(), rig.ctx.get(), 4);
  rig.Place(4, 101, 80);
  rig.ctx->frame = 8;
  QvBattleDrawShadow(rig.frame.data(), rig.wram.get(), rig.ctx.get(), 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "battleshadow f7 cmb4 oam=5C 4C 02 32\n"
            "battleshadow f8 cmb4 oam=5D 4C 02 32\n");
}

// ---- Damage popups ----

// Digit tile d is all colour d + 1, MISS tile t all colour 12 + t; the digit
// palette's colour k is red k, the healing palette's green k.
void PopupPack(QvTestTablePack& p) {
  QvTestPackTable* digits = QvTestPackTableFind(p, "qvBattleFxDigitTile");
  for (int32_t d = 0; d < 10; d++) {
    const std::vector<uint8_t> t = QvTestSpriteTile(d + 1);
    std::copy(t.begin(), t.end(), digits->data.begin() + 32 * d);
  }
  QvTestPackTable* miss = QvTestPackTableFind(p, "qvBattleFxMissTile");
  for (int32_t t = 0; t < 2; t++) {
    const std::vector<uint8_t> tile = QvTestSpriteTile(12 + t);
    std::copy(tile.begin(), tile.end(), miss->data.begin() + 32 * t);
  }
  QvTestPackTable* red = QvTestPackTableFind(p, "qvBattleFxDigitPal");
  QvTestPackTable* green = QvTestPackTableFind(p, "qvBattleFxHealPal");
  for (int32_t k = 0; k < 16; k++) {
    red->data[size_t(2 * k)] = uint8_t(k);
    const uint16_t g = uint16_t(k << 5);
    green->data[size_t(2 * k)] = uint8_t(g);
    green->data[size_t(2 * k + 1)] = uint8_t(g >> 8);
  }
  QvTestPackDefineFind(p, "QV_FX_DIGIT_W")->value = 8;
  QvTestPackDefineFind(p, "QV_FX_MISS_NTILE")->value = 2;
}

struct Popups : Layers {
  void Slot(int32_t c, int32_t amount, int32_t miss, int32_t kind, int32_t x = 100, int32_t y = 50, int32_t rise = -6) {
    QvBattleDmgSlot& d = rig.ctx->dmgSlots[c];
    d = {};
    d.active = 1;
    d.amount = amount;
    d.miss = miss;
    d.kind = kind;
    d.x = x;
    d.y = y;
    d.rise = rise;
    d.age = 3;
  }
  // The colour index of each 8-pixel cell along line y from column x0 on,
  // read back through the ramp (red, else green); 0 for an empty cell.
  std::vector<int32_t> Cells(int32_t x0, int32_t y, int32_t n) const {
    std::vector<int32_t> out;
    for (int32_t k = 0; k < n; k++) {
      const uint8_t* p = Px(x0 + 8 * k, y);
      const uint8_t v = p[0] ? p[0] : p[1];
      out.push_back(v >> 3);
    }
    return out;
  }
};

// -250 shows 2, 5, 0 with no sign, centred on the slot's x, at rest y plus
// the rise; the pixels take priority 3 and the digit palette's mask code 0.
TEST_F(Popups, MinusTwoHundredFiftyShowsTwoFiveZero) {
  QvTestSpritePack pack(PopupPack);
  ASSERT_TRUE(pack.Loaded());
  Slot(4, -250, 0, 0);
  Attach();
  QvBattleDrawPopup(rig.frame.data(), rig.ctx.get(), 4);
  // Left x = 100 - 3 x 8 / 2 = 88; y = 50 - 6 = 44.
  EXPECT_EQ(Cells(80, 44, 5), (std::vector<int32_t>{0, 3, 6, 1, 0}));
  EXPECT_EQ(R(88, 44), Wide(3));
  EXPECT_EQ(G(88, 44), 0);
  EXPECT_FALSE(Lit(88, 43));
  EXPECT_TRUE(Lit(111, 51));
  EXPECT_FALSE(Lit(88, 52));
  EXPECT_EQ(LitCount(), 3 * 64);
  EXPECT_EQ(plane[44 * kW + 88], 3);
  EXPECT_EQ(plane[51 * kW + 111], 3);
  EXPECT_EQ(plane[52 * kW + 88], 0xFF);
  EXPECT_EQ(mask[44 * kW + 88], 0);
  EXPECT_EQ(QvRenderPlotState()->palette, -1);
  EXPECT_EQ(QvRenderPlotState()->pixelId, 0);
}

// Palette kinds 1 and 2 heal (green, mask code 4); 0 shows one digit centred;
// MISS is its tiles centred; the most negative value shows nothing.
TEST_F(Popups, KindsPalettesAndTheEdgeValues) {
  QvTestSpritePack pack(PopupPack);
  ASSERT_TRUE(pack.Loaded());
  struct Case {
    const char* name;
    int32_t amount, miss, kind;
    int32_t left;                 // first column drawn
    std::vector<int32_t> cells;   // colour indexes from left on
    bool green;
    uint8_t maskCode;
  } cases[] = {
      {"heal kind 1", 37, 0, 1, 92, {4, 8}, true, 4},
      {"heal kind 2", 37, 0, 2, 92, {4, 8}, true, 4},
      {"kind 3 is damage", 37, 0, 3, 92, {4, 8}, false, 0},
      {"zero", 0, 0, 0, 96, {1}, false, 0},
      {"MISS", 0, 1, 5, 92, {12, 13}, false, 0},
      {"six digits", 654321, 0, 0, 76, {7, 6, 5, 4, 3, 2}, false, 0},
  };
  for (const Case& k : cases) {
    Clear();
    Slot(6, k.amount, k.miss, k.kind, 100, 30, 0);
    Attach();
    QvBattleDrawPopup(rig.frame.data(), rig.ctx.get(), 6);
    const int32_t n = int32_t(k.cells.size());
    EXPECT_EQ(Cells(k.left, 30, n), k.cells) << k.name;
    EXPECT_FALSE(Lit(k.left - 1, 30)) << k.name;
    EXPECT_FALSE(Lit(k.left + 8 * n, 30)) << k.name;
    EXPECT_EQ(G(k.left, 30) != 0, k.green) << k.name;
    EXPECT_EQ(mask[30 * kW + size_t(k.left)], k.maskCode) << k.name;
  }
  Clear();
  Slot(6, INT_MIN, 0, 0);
  QvBattleDrawPopup(rig.frame.data(), rig.ctx.get(), 6);
  rig.ctx->dmgSlots[7].active = 0;
  rig.ctx->dmgSlots[7].amount = 5;
  QvBattleDrawPopup(rig.frame.data(), rig.ctx.get(), 7);
  QvBattleDrawPopup(rig.frame.data(), rig.ctx.get(), 11);
  EXPECT_EQ(LitCount(), 0);
}

// A pack whose MISS count is above its MISS tiles draws the tiles it has,
// placed as the count says, and reads nothing past the table.
TEST_F(Popups, AMissCountBeyondTheTilesDrawsOnlyTheTilesThere) {
  QvTestSpritePack pack([](QvTestTablePack& p) {
    PopupPack(p);
    QvTestPackDefineFind(p, "QV_FX_MISS_NTILE")->value = 5;
  });
  ASSERT_TRUE(pack.Loaded());
  Slot(6, 0, 1, 5, 100, 30, 0);
  QvBattleDrawPopup(rig.frame.data(), rig.ctx.get(), 6);
  EXPECT_EQ(Cells(80, 30, 3), (std::vector<int32_t>{12, 13, 0}));
  EXPECT_EQ(LitCount(), 2 * 64);
}

// The number rises with its slot: drawn at rest y plus the rise of its age.
TEST_F(Popups, TheRiseMovesTheNumberUp) {
  QvTestSpritePack pack(PopupPack);
  ASSERT_TRUE(pack.Loaded());
  for (int32_t rise : {0, -4, -12}) {
    Clear();
    Slot(2, 8, 0, 0, 60, 100, rise);
    QvBattleDrawPopup(rig.frame.data(), rig.ctx.get(), 2);
    EXPECT_TRUE(Lit(56, 100 + rise)) << rise;
    EXPECT_FALSE(Lit(56, 100 + rise - 1)) << rise;
    EXPECT_TRUE(Lit(56, 100 + rise + 7)) << rise;
    EXPECT_FALSE(Lit(56, 100 + rise + 8)) << rise;
  }
}

TEST_F(Popups, TheDebugLinesNameValueDigitsAndPalette) {
  QvTestEnv debug("QV_FX_DEBUG", "1");
  QvBattlePopupsTestReset();
  QvTestSpritePack pack(PopupPack);
  ASSERT_TRUE(pack.Loaded());
  testing::internal::CaptureStderr();
  Slot(4, -250, 0, 2);
  QvBattleDrawPopup(rig.frame.data(), rig.ctx.get(), 4);
  Slot(5, 0, 1, 5, 40, 20, -2);
  QvBattleDrawPopup(rig.frame.data(), rig.ctx.get(), 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[fxpopup] slot=4 value=-250 nd=3 age=3 dy=-6 centerX=100 restY=50 leftX=88 y=44 romKind=2 pal=4-green\n"
            "[fxpopup] slot=5 MISS age=3 dy=-2 centerX=40 restY=20 leftX=32 y=18\n");
}

// Drawn by the depth order after the body: a hidden combatant's popup still
// shows, and a transition-only frame leaves it out.
TEST_F(Popups, TheDepthOrderDrawsThePopupUnlessTransitionOnly) {
  QvTestSpritePack pack(PopupPack);
  ASSERT_TRUE(pack.Loaded());
  rig.Place(4, 100, 50);
  rig.Hide(4);
  Slot(4, 7, 0, 0);
  QvBattleDrawObjects(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  EXPECT_EQ(R(96, 44), Wide(8));
  Clear();
  QvBattleDrawObjectsFrameSet(nullptr, 1);
  QvBattleDrawObjects(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  QvBattleDrawObjectsFrameSet(nullptr, 0);
  EXPECT_EQ(LitCount(), 0);
}

// ---- Clouds ----

struct Clouds : Layers {
  void SetUp() override {
    Layers::SetUp();
    rig.Record();  // the object-tile copy of the rig
    // OBJ tiles 192, 193, 208, 209 all colour 1; row 0 colour 1 is red.
    const std::vector<uint8_t> t = QvTestSpriteTile(1);
    for (int32_t tile : {192, 193, 208, 209}) std::copy(t.begin(), t.end(), rig.objTiles.get() + 32 * (tile - 192));
    Colour(0, 1, 0x001F);
    rig.ctx->cloudOn = 1;
  }
  // Entry e (4-19): x low byte, y, tile 192, attribute 0, and its high bits.
  void Entry(int32_t e, uint8_t x, uint8_t y, uint32_t high) {
    uint8_t* o = rig.ctx->spriteCopy + 4 * (e - 4);
    o[0] = x;
    o[1] = y;
    o[2] = 0xC0;
    o[3] = 0;
    rig.ctx->word0901 &= ~(3u << (2 * (e - 4)));
    rig.ctx->word0901 |= high << (2 * (e - 4));
  }
};

// The ninth bit makes x negative: low byte 250 is x -6, drawn small or
// large; low byte 230 (x -26) is dropped for both sizes.
TEST_F(Clouds, TheNinthBitOfXPutsTheSpriteLeftOfTheScreen) {
  struct Case {
    uint8_t low;
    uint32_t high;  // bit 0 x bit 8, bit 1 large
    int32_t lit;    // pixels drawn on line 40
  } cases[] = {{250, 1, 2}, {250, 3, 10}, {230, 1, 0}, {230, 3, 0}, {250, 0, 6}, {250, 2, 6}, {10, 2, 16}};
  for (const Case& k : cases) {
    Clear();
    rig.ctx->word0901 = 0;
    Entry(9, k.low, 40, k.high);
    QvBattleDrawClouds(rig.frame.data(), nullptr, rig.ctx.get());
    int32_t lit = 0;
    for (int32_t x = 0; x < kW; x++) lit += Lit(x, 40);
    EXPECT_EQ(lit, k.lit) << int(k.low) << " high " << k.high;
  }
}

// Entries 19 down to 4, each at its own place; nothing with the flag off.
TEST_F(Clouds, EveryEntryIsDrawnWhileTheFlagIsOn) {
  for (int32_t e = 4; e <= 19; e++) Entry(e, uint8_t(10 * e), uint8_t(e), 0);
  QvBattleDrawClouds(rig.frame.data(), nullptr, rig.ctx.get());
  EXPECT_EQ(LitCount(), 16 * 64);
  EXPECT_EQ(R(40, 4), 255);
  EXPECT_EQ(R(197, 26), 255);
  Clear();
  rig.ctx->cloudOn = 0;
  QvBattleDrawClouds(rig.frame.data(), nullptr, rig.ctx.get());
  EXPECT_EQ(LitCount(), 0);
}

// The trace prints while the flag is on or on the frame it went off.
TEST_F(Clouds, TheTracePrintsWhileOnAndOnTheFrameItGoesOff) {
  QvTestEnv trace("QV_BATTLE_CLOUDTRACE", "1");
  QvBattleCloudsHandsTestReset();
  std::fill(rig.ctx->spriteCopy, rig.ctx->spriteCopy + 64, uint8_t(0));
  const uint8_t first[4] = {1, 2, 3, 4};
  std::copy(first, first + 4, rig.ctx->spriteCopy);
  Colour(0, 0, 0x1234);
  std::string entries = " 01020304";
  for (int32_t e = 5; e <= 19; e++) entries += " 00000000";
  const std::string pal = " pal0=34121F00" + std::string(6 * 4, '0');
  struct Case {
    uint32_t on, prev;
    bool prints;
  } cases[] = {{1, 1, true}, {0, 1, true}, {0, 0, false}, {1, 0, true}};
  for (const Case& k : cases) {
    rig.ctx->cloudOn = k.on;
    rig.ctx->cloudPrev = k.prev;
    testing::internal::CaptureStderr();
    QvBattleDrawClouds(rig.frame.data(), nullptr, rig.ctx.get());
    const std::string want = k.prints ? "cloud f7 on=" + std::to_string(k.on) + entries + pal + "\n" : "";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), want) << k.on << k.prev;
  }
}

// ---- Hands ----

struct Hands : Layers {
  QvTestRom rom = QvTestRomMake();
  void SetUp() override {
    Layers::SetUp();
    // Object tiles 0 and 1 colour 1; 16 and 17 stay transparent.
    const std::vector<uint8_t> t = QvTestSpriteTile(1);
    QvTestRomPutBlock(rom, 0x3F9CF0, t);
    QvTestRomPutBlock(rom, 0x3F9CF0 + 32, t);
    Colour(1, 1, 0x7C00);  // row 1 colour 1: blue
    const uint8_t hands[4][4] = {{50, 60, 3, 0x32}, {0, 0, 4, 0x32}, {120, 30, 5, 0x22}, {0, 0, 6, 0x32}};
    std::copy(&hands[0][0], &hands[0][0] + 16, &rig.ctx->hands[0][0]);
    rig.ctx->handMask = 0x05;
  }
};

// Enabled hands only, 16 x 16 of the fixed object tiles at their entry, the
// palette row and priority from the attribute.
TEST_F(Hands, EnabledHandsDrawAtTheirEntries) {
  QvTestBattleRomInstall install(rom);
  Attach();
  QvBattleDrawHands(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  EXPECT_EQ(LitCount(), 2 * 16 * 8);
  EXPECT_EQ(Px(50, 60)[2], 255);
  EXPECT_EQ(Px(65, 67)[2], 255);
  EXPECT_FALSE(Lit(50, 68));
  EXPECT_EQ(Px(120, 30)[2], 255);
  EXPECT_EQ(plane[60 * kW + 50], 3);
  EXPECT_EQ(plane[30 * kW + 120], 2);
  EXPECT_EQ(mask[60 * kW + 50], 1);
  EXPECT_EQ(QvRenderPlotState()->palette, -1);
  EXPECT_EQ(QvRenderPlotState()->priority, -1);
  // None enabled, no ROM or no context: nothing.
  Clear();
  rig.ctx->handMask = 0;
  QvBattleDrawHands(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  rig.ctx->handMask = 0x0F;
  QvBattleDrawHands(rig.frame.data(), rig.wram.get(), nullptr);
  EXPECT_EQ(LitCount(), 0);
}

TEST_F(Hands, WithoutTheRomsTilesNoHandIsDrawn) {
  QvBattleDrawHands(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  EXPECT_EQ(LitCount(), 0);
}

TEST_F(Hands, TheTraceNamesEachEnabledHand) {
  QvTestEnv trace("QV_BATTLE_HANDTRACE", "1");
  QvBattleCloudsHandsTestReset();
  QvBattleWr8(rig.wram.get(), 0x960D, 0x07);
  QvBattleWr8(rig.wram.get(), 0xA62D, 0x03);
  QvBattleWr8(rig.wram.get(), 0xA62E, 0x04);
  QvBattleWr8(rig.wram.get(), 0xA62F, 0xFF);
  rig.ctx->handFirst = 0xFF;
  testing::internal::CaptureStdout();
  QvBattleDrawHands(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  rig.ctx->handFirst = 1;
  rig.ctx->handMask = 0x02;
  QvBattleDrawHands(rig.frame.data(), rig.wram.get(), rig.ctx.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "battlehand: sprite0 cmb=3 oam=32,3C grp=07 a62d=0304FF page=-1\n"
            "battlehand: sprite2 cmb=5 oam=78,1E grp=07 a62d=0304FF page=-1\n"
            "battlehand: sprite1 cmb=4 oam=00,00 grp=07 a62d=0304FF page=1\n");
}

}  // namespace
