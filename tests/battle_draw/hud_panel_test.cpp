// The HUD panel and the message window strip drawn from made-up tile words,
// border tiles, font tiles and colours: which pixels each word gives, which
// lines the windows cover, the band placement, the colour maths, and the
// name slots.
#include "battle_draw/hud_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "battle/battle_context.h"
#include "battle/stand_in.h"
#include "battle_draw/battle_compose.h"
#include "data/rom_image.h"
#include "battle/battle_wram.h"
#include "render/render_plot.h"
#include "support/battle_rom_fixture.h"
#include "support/hud_panel_rig.h"

namespace {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
Rgb Of(uint16_t bgr555) {
  uint8_t c[3];
  QvTestBgr555(bgr555, c);
  return {c[0], c[1], c[2]};
}
void PrintTo(const Rgb& c, std::ostream* os) { *os << int(c.r) << "," << int(c.g) << "," << int(c.b); }

constexpr uint16_t kBackdrop = 0x0C63;  // colour 0

class HudPanel : public testing::Test {
 protected:
  void SetUp() override {
    QvRenderPlotReset();
    QvBattleHudPanelTestReset();
    QvBattleComposed* c = QvBattleComposedGet();
    ASSERT_NE(c, nullptr);
    memset(c->hudLines, 0, sizeof c->hudLines);
    rig.Colour(0, kBackdrop);
    for (int32_t i = 1; i < 256; i++) rig.Colour(i, uint16_t((i * 7 & 31) | (i * 13 & 31) << 5 | (i * 3 & 31) << 10));
    // The panel at the top: lines 0-7 of another window, then the HUD window over the band.
    rig.WindowTable({{8, 0x1234}, {48, 0xBE9B}});
  }
  void TearDown() override { QvBattleHudPanelTestReset(); }

  Rgb Pixel(int32_t x, int32_t y) const {
    const uint8_t* p = rig.At(x, y);
    return {p[0], p[1], p[2]};
  }
  Rgb ColourAt(int32_t i) const { return Of(QvBattleRd16(rig.wram.get(), 0x2200 + 2 * uint32_t(i))); }
  const uint8_t* Marks() const { return QvBattleComposedGet()->hudLines; }
  void Draw(const QvBattleHudSnap* s) {
    QvTestBattleRomInstall install(rig.rom);
    QvBattleDrawHudPanel(rig.frame.data(), rig.wram.get(), s);
  }

  QvTestHudRig rig;
  QvBattleHudSnap snap{};
};

// Frame-layer words: a border tile with two known pixels, by flip; index 0
// takes the backdrop, and a number that is no border tile draws nothing.
TEST_F(HudPanel, FrameLayerWordsDrawTheirBorderTilePixels) {
  // Border tile 3 ($0F3): row 0 has index 1 at x 0 and 2 at x 7; row 7 index 9 at x 0.
  QvTestTile4Set(rig.BorderTile(3), 0, 0, 1);
  QvTestTile4Set(rig.BorderTile(3), 7, 0, 2);
  QvTestTile4Set(rig.BorderTile(3), 0, 7, 9);
  // Border tile 17 ($3FD): row 0 index 15 at x 0.
  QvTestTile4Set(rig.BorderTile(17), 0, 0, 15);
  const struct {
    uint16_t word;
    int32_t left, right;  // colour index of (16, 8) and (23, 8); -1 backdrop, -2 untouched
  } cases[] = {
      {0x0C00 | 0x0F3, 3 * 16 + 1, 3 * 16 + 2},           // palette 3
      {0x4C00 | 0x0F3, 3 * 16 + 2, 3 * 16 + 1},           // horizontal flip
      {0x8400 | 0x0F3, 1 * 16 + 9, -1},                   // vertical flip reads row 7
      {0x1000 | 0x3FD, 4 * 16 + 15, -1},                  // border tile 17
      {0x0C00 | 0x0EF, -2, -2},                           // not a border tile
      {0x0C00 | 0x100, -2, -2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.word);
    rig.FrameReset();
    snap = {};
    snap.words[32 * 9 + 2] = k.word;
    Draw(&snap);
    const int32_t idx[2] = {k.left, k.right}, xs[2] = {16, 23};
    for (int32_t j = 0; j < 2; j++) {
      uint8_t pic[3];
      QvTestHudRig::PicturePixel(xs[j], 8, pic);
      const Rgb want = idx[j] == -2 ? Rgb{pic[0], pic[1], pic[2]} : idx[j] == -1 ? Of(kBackdrop) : ColourAt(idx[j]);
      EXPECT_EQ(Pixel(xs[j], 8), want) << "x " << xs[j];
    }
  }
}

// Text-layer words: a priority word of tile 256-511 draws its font tile's
// nonzero pixels over the frame layer in palette x 4 + index; a word without
// the priority bit, or of another tile, draws nothing.
TEST_F(HudPanel, TextLayerWordsDrawTheFontOverTheFrame) {
  QvTestTile2Set(rig.FontTile(5), 0, 0, 3);
  QvTestTile2Set(rig.FontTile(5), 1, 0, 0);
  QvBattleHudFontSet(rig.font.data());
  // Screen line 8 shows map row 0: (scroll + 1 + 8) & 255 = 0.
  rig.Put16(0xBEAD, 0xFFF7);
  rig.Put16(0xBEAB, 0);
  // The frame under it: border tile 0, all index 1.
  for (int32_t y = 0; y < 8; y++)
    for (int32_t x = 0; x < 8; x++) QvTestTile4Set(rig.BorderTile(0), x, y, 1);
  const struct {
    uint16_t word;
    bool drawn;
  } cases[] = {{0x2905, true}, {0x0905, false}, {0x2805 | 0x0000, false}, {0x2A05, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.word);
    rig.FrameReset();
    snap = {};
    snap.words[32 * 1 + 4] = k.word;   // text row 1: band lines 8-15
    snap.words[32 * 10 + 4] = 0x00F0;  // frame row 10: the same lines
    Draw(&snap);
    EXPECT_EQ(Pixel(32, 16), k.drawn ? ColourAt(2 * 4 + 3) : ColourAt(1)) << "font pixel";
    EXPECT_EQ(Pixel(33, 16), ColourAt(1)) << "a zero font pixel shows the frame";
  }
}

// A window entry of 20 lines starting 10 lines into the band draws panel
// lines 10-29 only and marks them; the other band lines keep the picture.
TEST_F(HudPanel, AWindowOpeningPartlyDrawsOnlyItsLines) {
  for (int32_t y = 0; y < 8; y++)
    for (int32_t x = 0; x < 8; x++) QvTestTile4Set(rig.BorderTile(0), x, y, 4);
  for (int32_t i = 32 * 9; i < 480; i++) snap.words[i] = 0x00F0;
  rig.WindowTable({{18, 0x1234}, {20, 0xBE9B}});
  Draw(&snap);
  for (int32_t i = 0; i < 48; i++) {
    const bool inside = i >= 10 && i <= 29;
    EXPECT_EQ(rig.LineIsPicture(8 + i), !inside) << "panel line " << i;
    EXPECT_EQ(Marks()[8 + i], inside ? 1 : 0) << "panel line " << i;
  }
  EXPECT_TRUE(rig.LineIsPicture(7));
  EXPECT_TRUE(rig.LineIsPicture(56));
}

// No $BE9B entry over the band (only one elsewhere): nothing is drawn.
TEST_F(HudPanel, NoWindowOverTheBandDrawsNothing) {
  for (int32_t i = 32 * 9; i < 480; i++) snap.words[i] = 0x00F0;
  QvTestTile4Set(rig.BorderTile(0), 0, 0, 4);
  rig.WindowTable({{100, 0x1234}, {40, 0xBE9B}});
  Draw(&snap);
  EXPECT_EQ(memcmp(rig.frame.data(), rig.picture.data(), rig.frame.size()), 0);
  EXPECT_EQ(Marks()[8], 0);
}

// Without a snapshot the panel builds one from the work RAM: the window
// frame rows at $0B40 are its frame layer.
TEST_F(HudPanel, WithoutASnapshotTheWorkRamIsRead) {
  QvTestTile4Set(rig.BorderTile(2), 0, 0, 6);
  rig.Put16(0x0B40 + 2 * 5, 0x00F2);
  Draw(nullptr);
  EXPECT_EQ(Pixel(40, 8), ColourAt(6));
  EXPECT_EQ(Pixel(41, 8), Of(kBackdrop));
}

// Per-line colour maths of the table at $C948: an entry's first line, and
// every line of a repeating one, read CGADSUB and COLDATA; the fixed colour's
// channels persist; add, subtract and half on 5-bit channels; the backdrop
// takes its own layer bit.
TEST_F(HudPanel, ColourMathsFollowTheLineTable) {
  for (int32_t y = 0; y < 8; y++) QvTestTile4Set(rig.BorderTile(0), 0, y, 1);
  for (int32_t i = 32 * 9; i < 480; i++) snap.words[i] = 0x00F0;
  rig.Colour(1, uint16_t(10 | 10 << 5 | 10 << 10));
  // Lines 0-7: none; 8-9 repeating: add red 8, then subtract with green 4;
  // line 10: half add with blue 6; later lines keep line 10's.
  const uint8_t p0[3] = {0, 0x00, 0x00};
  const uint8_t p1[8] = {0, 0x01, 0x20 | 8, 0, 0, 0x81, 0x40 | 4, 0};
  const uint8_t p2[3] = {0, 0x41, 0x80 | 6};
  for (int32_t k = 0; k < 3; k++) rig.Put8(0x3000 + uint32_t(k), p0[k]);
  for (int32_t k = 0; k < 8; k++) rig.Put8(0x3010 + uint32_t(k), p1[k]);
  for (int32_t k = 0; k < 3; k++) rig.Put8(0x3020 + uint32_t(k), p2[k]);
  rig.MathTable({{8, 0x3000}, {0x82, 0x3010}, {1, 0x3020}});
  Draw(&snap);
  auto c = [](int r, int g, int b) { return Of(uint16_t(r | g << 5 | b << 10)); };
  EXPECT_EQ(Pixel(0, 8), c(18, 10, 10));
  EXPECT_EQ(Pixel(0, 9), c(2, 6, 10));
  EXPECT_EQ(Pixel(0, 10), c(9, 7, 8));
  EXPECT_EQ(Pixel(0, 40), c(9, 7, 8));
  // The backdrop's bit (32) is clear on these lines.
  EXPECT_EQ(Pixel(1, 8), Of(kBackdrop));
}

// $CA22 bit 0 places the panel (160-207 set, 8-55 clear) with its text
// scroll words, and the message strip (8-31 set, 184-207 clear).
TEST_F(HudPanel, TheBandPlacementFollowsCa22) {
  for (int32_t i = 32 * 9; i < 480; i++) snap.words[i] = 0x00F0;
  QvTestTile4Set(rig.BorderTile(0), 0, 0, 4);
  for (int32_t bit : {0, 1}) {
    SCOPED_TRACE(bit);
    memset(QvBattleComposedGet()->hudLines, 0, kQvBattleComposeLines);
    rig.FrameReset();
    rig.Put8(0xCA22, uint8_t(0x80 | bit));
    const int32_t panel = bit ? 160 : 8, strip = bit ? 8 : 184;
    EXPECT_EQ(QvBattleHudPanelTop(rig.wram.get()), panel);
    EXPECT_EQ(QvBattleMsgStripTop(rig.wram.get()), strip);
    if (bit) rig.WindowTable({{127, 0}, {33, 0}, {48, 0xBE9B}});
    else rig.WindowTable({{8, 0}, {48, 0xBE9B}});
    Draw(&snap);
    rig.Put8(0xCCEC, 16);
    QvBattleDrawMsgBox(rig.frame.data(), rig.ctx.get(), nullptr, nullptr);
    for (int32_t y = 0; y < 224; y++) {
      const bool inPanel = y >= panel && y < panel + 48, inStrip = y >= strip && y < strip + 24;
      EXPECT_EQ(Marks()[y], inPanel || inStrip ? 1 : 0) << "line " << y;
      EXPECT_EQ(rig.LineIsPicture(y), !inPanel && !inStrip) << "line " << y;
    }
    // The panel's first line begins with border pixel 4, the strip shows its backdrop.
    EXPECT_EQ(Pixel(0, panel), ColourAt(4));
    EXPECT_EQ(Pixel(0, strip), Of(kBackdrop));
  }
}

// The text scroll of a panel at the bottom is $BF6B/$BF6D; at the top $BEAB/$BEAD.
TEST_F(HudPanel, TheTextScrollIsTheBandsOwn) {
  QvTestTile2Set(rig.FontTile(1), 0, 0, 1);
  QvBattleHudFontSet(rig.font.data());
  snap.words[32 * 2 + 3] = 0x2901;  // text row 2, column 3
  rig.Put8(0xCA22, 1);
  rig.WindowTable({{127, 0}, {33, 0}, {48, 0xBE9B}});
  // Screen line 170 shows map line 16 (row 2): (scroll + 1 + 170) & 255 = 16.
  rig.Put16(0xBF6D, uint16_t(16 - 171 + 256));
  rig.Put16(0xBF6B, 11);  // column 3 begins at x 13
  rig.Put16(0xBEAD, 0x55);
  Draw(&snap);
  EXPECT_EQ(Pixel(13, 170), ColourAt(2 * 4 + 1));
  uint8_t pic[3];
  QvTestHudRig::PicturePixel(14, 170, pic);
  EXPECT_EQ(Pixel(14, 170), (Rgb{pic[0], pic[1], pic[2]}));
}

// The window line tables as the battle's start-up fills them ($BEAB lines
// of a zero word and 0xFFFC, $BF6B lines of a zero word and 0xFFFC - 152)
// show text row 1 from band line 3 in either placement.
TEST_F(HudPanel, TheStartUpLineTablesShowTheTextRowsInEitherBand) {
  QvTestTile2Set(rig.FontTile(1), 0, 0, 1);
  QvBattleHudFontSet(rig.font.data());
  snap.words[32 * 1 + 2] = 0x2901;  // text row 1, column 2
  for (uint32_t n = 0; n < 48; n++) {
    rig.Put16(0xBEAB + 4 * n, 0);
    rig.Put16(0xBEAD + 4 * n, 0xFFFC);
    rig.Put16(0xBF6B + 4 * n, 0);
    rig.Put16(0xBF6D + 4 * n, uint16_t(0xFFFC - 152));
  }
  for (int32_t bit : {0, 1}) {
    SCOPED_TRACE(bit);
    rig.FrameReset();
    rig.Put8(0xCA22, uint8_t(bit));
    if (bit) rig.WindowTable({{127, 0}, {33, 0}, {48, 0xBE9B}});
    else rig.WindowTable({{8, 0}, {48, 0xBE9B}});
    Draw(&snap);
    const int32_t top = bit ? 160 : 8;
    EXPECT_EQ(Pixel(16, top + 3), ColourAt(2 * 4 + 1));
    uint8_t pic[3];
    QvTestHudRig::PicturePixel(16, top + 2, pic);
    EXPECT_EQ(Pixel(16, top + 2), (Rgb{pic[0], pic[1], pic[2]}));
  }
}

class MsgWindow : public HudPanel {};

// No message box open ($CCEC not 16) and no own copy: nothing; open: the
// strip's 24 lines at 184, marked, its backdrop through the strip's maths
// of the table at $C0F1 (4 bytes a line).
TEST_F(MsgWindow, TheStripShowsWhileABoxIsOpen) {
  QvBattleDrawMsgBox(rig.frame.data(), rig.ctx.get(), nullptr, nullptr);
  EXPECT_EQ(memcmp(rig.frame.data(), rig.picture.data(), rig.frame.size()), 0);
  rig.Put8(0xCCEC, 16);
  rig.Colour(0, uint16_t(20 | 4 << 5 | 16 << 10));
  // Line 0 of the strip: backdrop add, red 4; line 1: the same fixed red, subtract half.
  rig.Put8(0xC0F1, 0x20);
  rig.Put8(0xC0F2, 0x20 | 4);
  rig.Put8(0xC0F5, 0xE0);
  rig.Put8(0xC0F6, 0x40 | 2);
  QvBattleDrawMsgBox(rig.frame.data(), rig.ctx.get(), nullptr, nullptr);
  auto c = [](int r, int g, int b) { return Of(uint16_t(r | g << 5 | b << 10)); };
  EXPECT_EQ(Pixel(100, 184), c(24, 4, 16));
  EXPECT_EQ(Pixel(100, 185), c(8, 1, 8));
  EXPECT_EQ(Pixel(100, 186), c(20, 4, 16));  // line 2: no maths
  EXPECT_TRUE(rig.LineIsPicture(183));
  EXPECT_TRUE(rig.LineIsPicture(208));
  for (int32_t y = 184; y < 208; y++) EXPECT_EQ(Marks()[y], 1) << y;
  EXPECT_EQ(Marks()[183] + Marks()[208], 0);
}

// With its own copy of the message tiles the context's window opens at the
// first $BE9B entry lying wholly outside the HUD panel's band.
TEST_F(MsgWindow, WithItsOwnTilesTheWindowTableGivesTheLine) {
  rig.ctx->msgTilesFlag = 1;
  rig.WindowTable({{8, 0}, {48, 0xBE9B}, {100, 0}, {24, 0xBE9B}});
  QvBattleDrawMsgBox(rig.frame.data(), rig.ctx.get(), nullptr, nullptr);
  EXPECT_TRUE(rig.LineIsPicture(155));
  EXPECT_FALSE(rig.LineIsPicture(156));
  EXPECT_FALSE(rig.LineIsPicture(179));
  EXPECT_TRUE(rig.LineIsPicture(180));
  // No entry outside the band: nothing.
  rig.FrameReset();
  rig.WindowTable({{8, 0}, {48, 0xBE9B}});
  QvBattleDrawMsgBox(rig.frame.data(), rig.ctx.get(), nullptr, nullptr);
  EXPECT_EQ(memcmp(rig.frame.data(), rig.picture.data(), rig.frame.size()), 0);
}

// The message rows through the window template: map row 25 holds text
// tiles 0-15 and 32-47 (attribute $29), row 28 the top edge of border tiles.
TEST_F(MsgWindow, TheTemplateRowsShowTheMessageTilesOverTheFrame) {
  if (QvBattleIsStandIn("QvBattleHudWindowTilemap")) GTEST_SKIP() << "waits for the HUD's window template";
  rig.Put8(0xCCEC, 16);
  // Text tile 33 (row 25, column 17) and text tile 1 (column 1) from $B400.
  uint8_t tile33[16] = {}, tile1[16] = {};
  QvTestTile2Set(tile33, 0, 0, 2);
  QvTestTile2Set(tile1, 3, 0, 1);
  for (int32_t k = 0; k < 16; k++) {
    rig.Put8(0xB400 + 16 * 33 + uint32_t(k), tile33[k]);
    rig.Put8(0xB400 + 16 * 1 + uint32_t(k), tile1[k]);
  }
  // Strip line 184 shows text map line 200 (row 25) and window map line 224 (row 28).
  rig.Put16(0xCA10, 15);
  rig.Put16(0xCA04, 39);
  QvTestTile4Set(rig.BorderTile(0), 0, 0, 7);  // $00F0 opens the top edge
  QvTestBattleRomInstall install(rig.rom);
  int32_t len = 0;
  QvBattleDrawMsgBox(rig.frame.data(), rig.ctx.get(), nullptr, QvRomImageGet(&len));
  EXPECT_EQ(Pixel(17 * 8, 184), ColourAt(2 * 4 + 2));
  EXPECT_EQ(Pixel(8 + 3, 184), ColourAt(2 * 4 + 1));
  EXPECT_EQ(Pixel(0, 184), ColourAt(7));   // a zero text pixel shows the frame
  EXPECT_EQ(Pixel(1, 184), Of(kBackdrop));  // and a zero frame pixel the backdrop
}

// The name slots: letters, digits, ':' and '-' in the game's codes, any
// other character $FF, at most 5, then a 0; other slots are ignored.
TEST(BattleNameStore, WritesTheGamesCodes) {
  QvTestHudRig rig;
  const struct {
    int32_t slot;
    const char* name;
    std::vector<uint8_t> bytes;  // from $2C23 + 6 slot
  } cases[] = {
      {0, "Tavin", {0xB3, 0xBA, 0xCF, 0xC2, 0xC7, 0x00}},
      {7, "ab:-9!", {0xBA, 0xBB, 0xE3, 0xEB, 0xDD, 0x00}},
      {3, "Z!", {0xB9, 0xFF, 0x00, 0x77}},
      {2, "", {0x00, 0x77}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    for (uint32_t i = 0; i < 6; i++) rig.Put8(0x2C23 + 6 * uint32_t(k.slot) + i, 0x77);
    QvBattleNameStore(rig.wram.get(), k.slot, k.name);
    for (size_t i = 0; i < k.bytes.size(); i++)
      EXPECT_EQ(QvBattleRd8(rig.wram.get(), 0x2C23 + 6 * uint32_t(k.slot) + uint32_t(i)), k.bytes[i]) << i;
  }
  // Slots 8 and -1 write nothing near the table.
  std::vector<uint8_t> before(rig.wram->bytes + 0x2C00, rig.wram->bytes + 0x2C80);
  QvBattleNameStore(rig.wram.get(), 8, "Brux");
  QvBattleNameStore(rig.wram.get(), -1, "Brux");
  QvBattleNameStore(nullptr, 0, "Brux");
  EXPECT_EQ(std::vector<uint8_t>(rig.wram->bytes + 0x2C00, rig.wram->bytes + 0x2C80), before);
}

}  // namespace
