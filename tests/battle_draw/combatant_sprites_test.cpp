/*
 * Draws staged enemies and party members into a 256 x 224 RGB buffer and checks chosen pixels, the
 * text of trace lines and the poses that get picked. The base fixture clears the work RAM and the
 * context, writes a synthetic ROM image with two enemy ids and places one enemy; the derived
 * fixtures add a party seat or a running attack. A test adjusts image, RAM or context, installs
 * the image, calls a drawing or pose function, and reads back pixels or notes. Unpacked graphics
 * and trace settings outlive a single call, so a sprite reset follows the switching on of a trace
 * variable. The last test runs a battle's start-up on a separate rig instead of the fixture.
 */
#include "battle_draw/combatant_sprites.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/note.h"
#include "battle/battle_wram.h"
#include "battle/battle_context.h"
#include "battle/context_none.h"
#include "battle_draw/object_blits.h"
#include "data/table_registry.h"
#include "field/wram.h"
#include "render/render_plot.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/enemy_sprite_rom.h"
#include "support/lz_writer.h"

namespace {

// The traces print ids in hexadecimal, so kIdA appears there as id=14.
constexpr int32_t kIdA = 20, kIdB = 21;
// These are offsets into the ROM image. The blocks must stay clear of each other, because tests
// rewrite one of them, such as the graphics of id A, and expect the rest to hold.
constexpr int32_t kGfxA = 0x270000, kGfxB = 0x271000;
constexpr int32_t kFramesA = 0x260000, kFramesB = 0x261000;
constexpr int32_t kRow = 2;  // enemy 0's OBJ palette row

// The colour families use different bits of the 15-bit colour, so a pixel tells where its colour
// came from: ROM colours of id A are pure red, those of id B pure green, and live palette colours
// carry full blue with the row in green and the index in red. FlashColour(1) is 0x4021, which the
// palette trace shows as row4=4021.
uint16_t ColourA(int32_t i) { return uint16_t(i * 2); }            // reds
uint16_t ColourB(int32_t i) { return uint16_t((i * 2) << 5); }     // greens
uint16_t LiveColour(int32_t row, int32_t i) { return uint16_t(0x7C00 | (row << 5) | i); }  // blues
uint16_t FlashColour(int32_t i) { return uint16_t(0x4000 | (i << 5) | i); }

// Tile t is filled with colour t, so the colour of a pixel names the tile behind it. Tile 0 stays
// blank, and the loop stops at 16 because a 4-bit pixel has no higher colour. A tile takes 32
// bytes.
std::vector<uint8_t> Gfx(int32_t tiles) {
  std::vector<uint8_t> g(size_t(32 * tiles), 0);
  for (int32_t t = 1; t < tiles && t < 16; t++) {
    const std::vector<uint8_t> tile = QvTestSpriteTile(t, t == 5);
    memcpy(g.data() + 32 * t, tile.data(), 32);
  }
  return g;
}

// Collects note text for as long as the object lives. The sink keeps a pointer to this object, so
// it must not be copied or moved while in use, and two must not be alive together: the destructor
// of either would clear the sink for both.
struct Notes {
  std::string text;
  Notes() {
    // The stand-ins' "[...] NOT PORTED" notes are not the traces under test.
    QvNoteSinkSet(
        [](void* u, const char* t) {
          if (t[0] != '[') static_cast<Notes*>(u)->text += t;
        },
        this);
  }
  // Without this, a note sent after the test's scope ends would be appended to a destroyed string.
  ~Notes() { QvNoteSinkSet(nullptr, nullptr); }
};

// Enemy 0 (combatant 3) holds id A at home (96, 128) on slot 3's OBJ tiles
// from 8, kind 0, pose 1: one cell of graphics tiles 1-4 at (-8, -16), so
// its four tiles fill (88-95, 112-119) colour 1, (96-103, 112-119) colour 2,
// (88-95, 120-127) colour 3 and (96-103, 120-127) colour 4. Frame 2 of id A
// shows tile 6 (colour 6) in all four places; id B draws colours of its own.
struct CombatantSprites : ::testing::Test {
  // SetUp fills this image but does not install it. A test makes its own changes first and
  // installs the image afterwards, inside its own scope.
  QvTestRom rom = QvTestRomMake();
  std::unique_ptr<QvWram> w = std::make_unique<QvWram>();
  std::unique_ptr<QvBattleContext> ctx = std::make_unique<QvBattleContext>();
  std::vector<uint8_t> frame = std::vector<uint8_t>(256 * 224 * 3, 0);

  // The order matters: the clear comes first, then the none values, then the work RAM pointer,
  // which the clear would otherwise wipe. Zero does not mean "none" for several context fields; a
  // palette tint level of 0 with flags 0 gives black, for example, while -1 means no tint.
  void SetUp() override {
    memset(w.get(), 0, sizeof *w);
    memset(ctx.get(), 0, sizeof *ctx);
    QvBattleNoneValues(ctx.get());
    ctx->wram = w.get();
    ctx->cmbPlaced = 1;
    // The placed seats face 1 (the poses below read 0x40 x facing).
    for (uint32_t s = 0; s < 3; s++) QvBattleWr8(w.get(), 0x96DB + s, 1);
    // Graphics are cached by enemy id, and most tests here use id A. Without the reset a test
    // could be shown tiles unpacked from an earlier test's image.
    QvRenderPlotReset();
    QvBattleSpritesTestReset();
    *QvBattleDrawStateGet() = {0, -1};
    QvTestSpriteLayout(rom, 0, 1);
    QvTestSpriteLayout(rom, 3, 1);
    // The slots of combatants 3, 4 and 5 start at OBJ tiles 8, 40 and 72, which is 32 apart.
    for (int32_t c = 3; c <= 5; c++) QvTestSpriteSlot(rom, c, 8 + 16 * (c - 3) * 2, 1);
    QvTestSpriteEnemy a{kIdA, kGfxA, kFramesA, Gfx(16), {}};
    QvTestSpriteEnemy b{kIdB, kGfxB, kFramesB, Gfx(16), {}};
    // The ROM stores twelve colours starting at palette index 1, hence the i + 1. Indexes 13 to 15
    // have no ROM colour and come from the live palette row.
    for (int32_t i = 0; i < 12; i++) a.colours[i] = ColourA(i + 1), b.colours[i] = ColourB(i + 1);
    QvTestSpriteEnemyRom(rom, a);
    QvTestSpriteEnemyRom(rom, b);
    // Both ids get the same two frames, so a pixel that differs between them differs by colour and
    // not by shape.
    for (int32_t f : {1, 2}) {
      const QvTestSpriteCell one[] = {f == 1 ? QvTestSpriteCell{{1, 2, 3, 4}, -8, -16}
                                             : QvTestSpriteCell{{6, 6, 6, 6}, -8, -16}};
      QvTestSpriteFrame(rom, kFramesA, 0, f, one);
      QvTestSpriteFrame(rom, kFramesB, 0, f, one);
    }
    QvTestRomPut8(rom, 0x0CF77F, 0x80);  // no status looks
    for (int32_t r = 0; r < 8; r++)
      for (int32_t i = 0; i < 16; i++) {
        // Row 4 alone gets the flash colours, so a flashing enemy cannot be mistaken for one drawn
        // from its own row 2.
        const uint16_t v = r == 4 ? FlashColour(i) : LiveColour(r, i);
        // The colour copy holds 256 colours of two bytes, low byte first. The object rows begin at
        // byte 256 and are 32 bytes apart, so row 2, colour 1 lies at 256 + 64 + 2 = 322.
        ctx->palette[256 + 32 * r + 2 * i] = uint8_t(v);
        ctx->palette[256 + 32 * r + 2 * i + 1] = uint8_t(v >> 8);
      }
    // Tile position (6, 8) times 16 gives the home point (96, 128).
    PlaceEnemy(0, kIdA, 6, 8);
    // The clear left 0 in this byte, which is also the value of a placed enemy, so the unused
    // slots have to be marked explicitly or they would count as present.
    for (int32_t k = 1; k < 8; k++) Set(uint32_t(0x29BF + 12 * k + 6), 0xFF);  // empty slots
  }

  void TearDown() override { QvBattleSpritesTestReset(); }

  void Set(uint32_t off, uint8_t v) { w->bytes[off] = v; }

  // Writes the position twice, in tiles in the 12-byte record and in pixels at $1D0F and $1D26,
  // and both must agree. A pixel position is one byte, so tileX and tileY must stay below 16. The
  // placed flag at record + 6 is not touched here; the cleared RAM already has it at 0.
  void PlaceEnemy(int32_t k, int32_t id, int32_t tileX, int32_t tileY) {
    const uint32_t rec = uint32_t(0x29BF + 12 * k);
    Set(rec, uint8_t(tileX));
    Set(rec + 1, uint8_t(tileY));
    Set(uint32_t(0x5FAD + 128 * k), uint8_t(id));
    // Pose 1, for which SetUp has written a frame.
    Set(uint32_t(0x990A + k), 1);
    Set(uint32_t(0x1D0F + k), uint8_t(16 * tileX));
    Set(uint32_t(0x1D26 + k), uint8_t(16 * tileY));
    // The palette row sits above bit 0 of the attribute byte, so row 2 is stored as 4. Combatants
    // 0 to 2 are the seats, which makes enemy k combatant 3 + k.
    ctx->latch.cmbA[3 + k] = uint8_t(kRow << 1);
  }

  // The buffer is row by row with three bytes a pixel, and there is no range check: x must be
  // below 256 and y below 224.
  std::array<uint8_t, 3> At(int32_t x, int32_t y) const {
    const size_t i = size_t(3 * (256 * y + x));
    return {frame[i], frame[i + 1], frame[i + 2]};
  }
  // Expected colours pass through QvBattleRgbOf, so the tests compare which colour was chosen and
  // do not fix how five bits are widened to eight. They also depend on colour 0 converting to the
  // zero bytes of a cleared frame.
  static std::array<uint8_t, 3> Rgb(uint16_t v) {
    uint8_t c[3];
    QvBattleRgbOf(v, c);
    return {c[0], c[1], c[2]};
  }
  // Counts a pixel as drawn when one of its bytes is not zero, so something drawn in pure black
  // would go unnoticed. The test colours with an index above 0 avoid that.
  bool Blank() const {
    for (uint8_t b : frame)
      if (b) return false;
    return true;
  }
  // Drawing adds to what is already in the frame, so a second case needs this first or it would
  // see the pixels of the case before.
  void Clear() { std::fill(frame.begin(), frame.end(), uint8_t(0)); }
};

// The foot (96, 128) plus the cell offset (-8, -16) puts the top left corner at (88, 112), and the
// 16 x 16 cell ends at (103, 127). The corners show that the four tiles are in order; the last
// three points lie one pixel outside the left, right and bottom edges.
TEST_F(CombatantSprites, AnEnemyCellShowsItsFourTilesInItsRomColours) {
  QvTestBattleRomInstall image(rom);
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(88, 112), Rgb(ColourA(1)));
  EXPECT_EQ(At(103, 112), Rgb(ColourA(2)));
  EXPECT_EQ(At(88, 127), Rgb(ColourA(3)));
  EXPECT_EQ(At(103, 127), Rgb(ColourA(4)));
  EXPECT_EQ(At(87, 112), Rgb(0));
  EXPECT_EQ(At(104, 127), Rgb(0));
  EXPECT_EQ(At(88, 128), Rgb(0));
}

// The expected colour is that of row 2, index 13, which is 0x7C4D, although the rest of the
// enemy's colours come from the ROM.
TEST_F(CombatantSprites, ColoursThirteenToFifteenAreTheEnemysLiveRow) {
  // Graphics tile 13 is colour 13 in all four places.
  const QvTestSpriteCell cell[] = {{{13, 13, 13, 13}, -8, -16}};
  QvTestSpriteFrame(rom, kFramesA, 0, 1, cell);
  QvTestBattleRomInstall image(rom);
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(90, 114), Rgb(LiveColour(kRow, 13)));
}

TEST_F(CombatantSprites, ATileWordWithBit14IsDrawnMirrored) {
  // Tile 5 has colour 5 in its leftmost column only.
  const QvTestSpriteCell cell[] = {{{5, 0x4005, 0, 0}, -8, -16}};
  QvTestSpriteFrame(rom, kFramesA, 0, 1, cell);
  QvTestBattleRomInstall image(rom);
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(88, 112), Rgb(ColourA(5)));   // plain: column 0
  EXPECT_EQ(At(95, 112), Rgb(0));
  EXPECT_EQ(At(96, 112), Rgb(0));            // mirrored: column 7
  EXPECT_EQ(At(103, 112), Rgb(ColourA(5)));
}

// A flash replaces the whole palette source, not just some entries. It starts either from the
// combatant's bit in the mask or from being the target while the flash colour is not negative. The
// colour's value does not affect the result: 0 and 2 both show FlashColour(1), and -1 means no
// flash.
TEST_F(CombatantSprites, AFlashingEnemyTakesPaletteFourOfTheColourCopy) {
  struct Case {
    uint32_t mask;
    int32_t target, colour;
    bool flash;
  } cases[] = {
      {1u << 3, -1, -1, true},  // its bit of the script mask
      {0, 3, 2, true},          // the flash target with a colour, mask clear
      {0, 3, 0, true},
      {0, 3, -1, false},        // a target without a colour
      {0, 4, 2, false},         // another combatant flashes
      {1u << 4, -1, -1, false},
  };
  QvTestBattleRomInstall image(rom);
  for (const Case& c : cases) {
    Clear();
    ctx->scriptFlashMask = int32_t(c.mask);
    ctx->flashTarget = c.target;
    ctx->flashColour = c.colour;
    QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
    EXPECT_EQ(At(88, 112), Rgb(c.flash ? FlashColour(1) : ColourA(1))) << c.mask << " " << c.target << " " << c.colour;
  }
}

// With flags 1 a channel moves toward 31 by level / 256: 0 at level 128 gives 31 x 128 / 256 = 15,
// and at level 255 gives 30, not quite white. Toward black the level is instead the share that
// remains, so 20 at 128 gives 10 and level 0 gives black. Flag 0x10 limits the work to the
// channels named in the low bits; without it all three are tinted.
TEST_F(CombatantSprites, ThePaletteTintByLevelAndFlags) {
  struct Case {
    int32_t level, flags;
    uint16_t in, out;
  } cases[] = {
      {128, 1, 0x0000, uint16_t(15 | 15 << 5 | 15 << 10)},            // toward white, all three
      {255, 1, uint16_t(31 | 1 << 5), uint16_t(31 | 30 << 5 | 30 << 10)},
      {128, 0, uint16_t(31 | 20 << 5 | 10 << 10), uint16_t(15 | 10 << 5 | 5 << 10)},  // toward black
      {0, 0, uint16_t(31 | 31 << 5 | 31 << 10), 0},
      {128, 0x12, uint16_t(31 | 31 << 5 | 31 << 10), uint16_t(31 | 15 << 5 | 31 << 10)},  // green only
      {128, 0x11, uint16_t(31 | 31 << 5), uint16_t(15 | 31 << 5)},  // red only, and not 1: toward black
      {128, 0x10, uint16_t(31), uint16_t(31)},                      // no channel
      {256 + 128, 0, uint16_t(20), uint16_t(10)},                   // the level's low byte
  };
  // The whole row is filled with one colour and both ends are checked, since the tint covers
  // sixteen entries including entry 0.
  for (const Case& c : cases) {
    uint16_t pal[16];
    for (uint16_t& p : pal) p = c.in;
    QvBattlePalTint(pal, c.level, c.flags);
    EXPECT_EQ(pal[0], c.out) << c.level << " " << c.flags;
    EXPECT_EQ(pal[15], c.out);
  }
}

// The tint is looked up by the enemy's palette row, not by its slot. A flash takes precedence:
// once the mask bit is set, row 4's colours appear without the tint.
TEST_F(CombatantSprites, AnEnemyRowsTintAppliesUnlessItFlashes) {
  QvTestBattleRomInstall image(rom);
  ctx->palTintLevel[kRow] = 128;
  ctx->palTintFlags[kRow] = 0;
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  uint16_t tinted[16];
  for (int32_t i = 0; i < 16; i++) tinted[i] = ColourA(i);
  // Colour 2 of id A has red 4, which level 128 halves to 2. The inequality further down guards
  // the test itself, because a tint that changed nothing would let the first check pass either
  // way.
  QvBattlePalTint(tinted, 128, 0);
  EXPECT_EQ(At(103, 112), Rgb(tinted[2]));
  EXPECT_NE(tinted[2], ColourA(2));
  Clear();
  ctx->palTintLevel[kRow + 1] = 128;
  // -1 switches this row's tint off. Leaving 128 here would hide a wrong row lookup in the next
  // draw.
  ctx->palTintLevel[kRow] = -1;
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(103, 112), Rgb(ColourA(2)));  // another row's tint
  Clear();
  ctx->palTintLevel[kRow] = 128;
  ctx->scriptFlashMask = 1 << 3;
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(103, 112), Rgb(FlashColour(2)));
}

// Two functions share one enemy and must never both draw it. The dissolve takes over when $AF02 is
// $FF and dissolveOn is set; in every other combination tried here the normal sprite draws and the
// dissolve stays out. The handover does not depend on the level, so even a finished dissolve does
// not bring the sprite back.
TEST_F(CombatantSprites, AnEnemyFadingOutWithItsDissolveIsDrawnOnlyByTheDissolve) {
  QvTestSpritePack pack([](QvTestTablePack&) {});
  ASSERT_TRUE(pack.Loaded());
  QvTestBattleRomInstall image(rom);
  Set(0xAF02, 0xFF);
  ctx->dissolveOn[0] = 1;
  for (int32_t level : {0, 3, 200}) {
    Clear();
    ctx->dissolveLevel[0] = level;
    QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
    EXPECT_TRUE(Blank()) << level;
  }
  // Level 0 hides nothing, so the dissolve alone has to give the complete cell.
  ctx->dissolveLevel[0] = 0;
  QvBattleDrawEnemyDissolve(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(88, 112), Rgb(ColourA(1)));
  EXPECT_EQ(At(103, 127), Rgb(ColourA(4)));
  // Fading without the dissolve: the sprite itself; dissolving without the
  // fade marker: the sprite, and the dissolve draws nothing.
  for (int32_t on : {0, 1}) {
    Clear();
    ctx->dissolveOn[0] = on;
    // The two conditions are set opposite to each other, so each pass of the loop has exactly one
    // of them.
    Set(0xAF02, on ? 0x00 : 0xFF);
    QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
    EXPECT_EQ(At(88, 112), Rgb(ColourA(1))) << on;
    Clear();
    QvBattleDrawEnemyDissolve(frame.data(), w.get(), ctx.get());
    EXPECT_TRUE(Blank()) << on;
  }
}

// A pixel is hidden once its threshold is below the level. The four thresholds cover 64 of the
// cell's 256 pixels each, so level 1 leaves 192, level 2 leaves 128 and level 4 leaves none. One
// group at level 0 hides a quarter as well.
TEST_F(CombatantSprites, DissolveLevelZeroDrawsEveryPixelAndOneHidesTheThresholdZeroPixels) {
  // Thresholds 0, 1, 2, 3 along each row.
  QvTestSpritePack pack([](QvTestTablePack& p) {
    QvTestPackTable* d = QvTestPackTableFind(p, "qvBattleDissolveDither");
    for (int32_t i = 0; i < 64; i++) d->data[size_t(i)] = uint8_t(i % 4);
  });
  ASSERT_TRUE(pack.Loaded());
  QvTestBattleRomInstall image(rom);
  Set(0xAF02, 0xFF);
  ctx->dissolveOn[0] = 1;
  struct Case {
    int32_t level, groups;
    int32_t shown;  // pixels of the cell's 256 drawn
  } cases[] = {{0, 0, 256}, {1, 0, 192}, {2, 0, 128}, {4, 0, 0}, {0, 1, 192}};
  for (const Case& c : cases) {
    Clear();
    ctx->dissolveLevel[0] = c.level;
    ctx->dissolveGroups[0] = c.groups;
    QvBattleDrawEnemyDissolve(frame.data(), w.get(), ctx.get());
    int32_t shown = 0;
    for (int32_t y = 112; y < 128; y++)
      for (int32_t x = 88; x < 104; x++) shown += At(x, y) != Rgb(0);
    EXPECT_EQ(shown, c.shown) << c.level << " " << c.groups;
    Clear();
    *QvBattleDrawStateGet() = {1, -1};  // the trails' pass
    // The dissolve belongs to the body, so the trails' pass must add nothing. The state is put
    // back right after, as it is shared and would affect the later cases.
    QvBattleDrawEnemyDissolve(frame.data(), w.get(), ctx.get());
    EXPECT_TRUE(Blank());
    *QvBattleDrawStateGet() = {0, -1};
    QvBattleDrawEnemyDissolve(frame.data(), w.get(), ctx.get());
    if (c.level == 1 && !c.groups) {
      EXPECT_EQ(At(88, 112), Rgb(0));             // threshold 0
      EXPECT_EQ(At(89, 112), Rgb(ColourA(1)));   // threshold 1
    }
  }
}

// The cache key is the id alone, so a new image under the same id goes unnoticed. Going to id B
// and back drops the old tiles of id A, and the second unpacking finds the changed tile 1.
TEST_F(CombatantSprites, TheGraphicsCacheRefillsOnlyForAnotherId) {
  std::vector<uint8_t> first(rom.begin(), rom.end());
  {
    QvTestBattleRomInstall image(rom);
    QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
    EXPECT_EQ(At(88, 112), Rgb(ColourA(1)));
  }
  // The same id's graphics change in the image: the cache still shows the old.
  QvTestSpriteEnemy a{kIdA, kGfxA, kFramesA, Gfx(16), {}};
  for (int32_t i = 0; i < 12; i++) a.colours[i] = ColourA(i + 1);
  const std::vector<uint8_t> seven = QvTestSpriteTile(7);
  // Tile 1 becomes colour 7 while the palette stays as it was, so stale graphics show ColourA(1)
  // and fresh ones ColourA(7).
  memcpy(a.gfx.data() + 32 * 1, seven.data(), 32);
  QvTestSpriteEnemyRom(rom, a);
  QvTestBattleRomInstall image(rom);
  Clear();
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(88, 112), Rgb(ColourA(1)));
  // Another id, then back: unpacked again each time.
  Set(0x5FAD, kIdB);
  Clear();
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(88, 112), Rgb(ColourB(1)));
  Set(0x5FAD, kIdA);
  Clear();
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(88, 112), Rgb(ColourA(7)));
}

// A failed unpacking must not be remembered as done. The id is the same in both draws, so if the
// empty result were cached, the second draw would stay blank although the image is now good.
TEST_F(CombatantSprites, GraphicsThatUnpackToNothingLeaveTheEnemyUndrawnUntilTheyDo) {
  // The damage goes into a copy, so that the fixture's image is still intact for the second half.
  QvTestRom broken = rom;
  QvTestRomPutBlock(broken, kGfxA, QvTestLzEmptyPacket());
  {
    QvTestBattleRomInstall image(broken);
    QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
    EXPECT_TRUE(Blank());
  }
  QvTestBattleRomInstall image(rom);
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(88, 112), Rgb(ColourA(1)));
}

TEST_F(CombatantSprites, AValidSlotGraphicsPointerServesTheTilesStraightFromTheRom) {
  // Raw tiles at 0x280000: tile 1 there is colour 9.
  const std::vector<uint8_t> nine = QvTestSpriteTile(9);
  QvTestRomPutBlock(rom, 0x280000 + 32, nine);
  // The slot pointers are three bytes long, low byte first, so combatant 3 starts at 9. The bytes
  // give 0xE80000, which lies at 0x280000 in the image. The pointer replaces only the tiles: the
  // colours still come from the ROM palette of id A.
  Set(0x1C57 + 9, 0x00);
  Set(0x1C58 + 9, 0x00);
  Set(0x1C59 + 9, 0xE8);
  QvTestBattleRomInstall image(rom);
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(88, 112), Rgb(ColourA(9)));
  // The packed graphics have colour 2 here, so a blank pixel shows that they were not mixed in.
  EXPECT_EQ(At(103, 112), Rgb(0));  // tile 2 there is empty
}

// Pass 0 draws body and trails, pass 1 only the trails and pass 2 only the body. The current
// combatant narrows this to one: -1 admits all, 3 is enemy 0, and 4 shuts it out.
TEST_F(CombatantSprites, ThePassAndTheCurrentCombatantChooseWhatIsDrawn) {
  QvTestBattleRomInstall image(rom);
  ctx->trailOn[3] = 1;
  // The trail feet stand 20 pixels apart, wider than the 16-pixel cell, and well above the body,
  // so no copy covers another. Foot (40, 60) puts the first cell's corner at (32, 44).
  for (int32_t j = 0; j < 4; j++) ctx->trailX[3][j] = int16_t(40 + 20 * j), ctx->trailY[3][j] = 60;
  struct Case {
    int32_t pass, current;
    bool body, trails;
  } cases[] = {{0, -1, true, true}, {1, -1, false, true}, {2, -1, true, false}, {0, 3, true, true},
               {0, 4, false, false}};
  for (const Case& c : cases) {
    Clear();
    *QvBattleDrawStateGet() = {c.pass, c.current};
    QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
    EXPECT_EQ(At(88, 112) == Rgb(ColourA(1)), c.body) << c.pass << " " << c.current;
    for (int32_t j = 0; j < 4; j++)
      EXPECT_EQ(At(32 + 20 * j, 44) == Rgb(ColourA(1)), c.trails) << c.pass << " " << c.current << " " << j;
  }
  *QvBattleDrawStateGet() = {0, -1};
}

// A shown script pose counts only while ascArmed is set; the stored 2 is ignored in the second
// draw. Kind 3 ignores it even when armed and keeps the pose from $990A.
TEST_F(CombatantSprites, AScriptPoseReplacesTheIdlePoseUnlessTheKindIsStatic) {
  QvTestBattleRomInstall image(rom);
  ctx->ascArmed = 1;
  ctx->ascPoseShown[3] = 2;
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(88, 112), Rgb(ColourA(6)));
  Clear();
  ctx->ascArmed = 0;
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(88, 112), Rgb(ColourA(1)));
  Clear();
  ctx->ascArmed = 1;
  Set(0x967F, 3);
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(88, 112), Rgb(ColourA(1)));
}

// The trails follow the same pose choice as the body. If they were also drawn in the idle pose,
// colour 1 would lie over colour 6 at these points.
TEST_F(CombatantSprites, AScriptPosesAfterimagesAreNotCoveredByTheIdlePoses) {
  QvTestBattleRomInstall image(rom);
  ctx->trailOn[3] = 1;
  for (int32_t j = 0; j < 4; j++) ctx->trailX[3][j] = int16_t(40 + 20 * j), ctx->trailY[3][j] = 60;
  ctx->ascArmed = 1;
  ctx->ascPoseShown[3] = 2;
  *QvBattleDrawStateGet() = {1, -1};
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  *QvBattleDrawStateGet() = {0, -1};
  for (int32_t j = 0; j < 4; j++) EXPECT_EQ(At(32 + 20 * j, 44), Rgb(ColourA(6))) << j;
  EXPECT_EQ(At(88, 112), Rgb(0));
}

// Three separate reasons keep an enemy off the screen: a record byte other than 0, a kind with no
// layout, and pose $FF. Each is undone before or as the next is set, so every blank frame has one
// cause.
TEST_F(CombatantSprites, AnUnplacedOrUnknownKindEnemyIsNotDrawn) {
  QvTestBattleRomInstall image(rom);
  Set(0x29BF + 6, 1);
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_TRUE(Blank());
  Set(0x29BF + 6, 0);
  Set(0x967F, 4);
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_TRUE(Blank());
  Set(0x990A, 0xFF);
  Set(0x967F, 0);
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_TRUE(Blank());
}

TEST_F(CombatantSprites, ACellNinePixelsPastTheRightEdgeTakesTheNinthBitAndIsDropped) {
  const QvTestSpriteCell cell[] = {{{1, 2, 3, 4}, 100, -16}};
  QvTestSpriteFrame(rom, kFramesA, 0, 1, cell);
  // In eight bits 300 would wrap to 44 and the cell would appear near the left edge. The blank
  // frame shows that the position keeps its ninth bit.
  Set(0x1D0F, 200);  // 200 + 100 = 300
  QvTestBattleRomInstall image(rom);
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  EXPECT_TRUE(Blank());
}

// The coordinates in the note are hexadecimal: (58,70) is the cell corner (88, 112), and 08 is the
// slot's first OBJ tile. The reset after setenv is required, since SetUp has already run with the
// variable unset.
TEST_F(CombatantSprites, TheCellTraceSaysEachChangeOnce) {
  setenv("QV_BATTLE_CELLTRACE", "1", 1);
  QvBattleSpritesTestReset();
  QvTestBattleRomInstall image(rom);
  Notes notes;
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
  unsetenv("QV_BATTLE_CELLTRACE");
  EXPECT_EQ(notes.text, "enemycells slot0 id=14 type=0 pose=01 foot=(96,128) (58,70)=08\n");
}

// The palette line appears only when its content changes, the pose line in every frame. The cases
// therefore depend on their order: the first produces both lines, and the flip bit added in the
// second does not count as a palette change.
TEST_F(CombatantSprites, ThePaletteAndPoseTracesOfAnEnemy) {
  setenv("QV_BATTLE_PALTRACE", "1", 1);
  setenv("QV_ANIMENG_ATKTRACE", "1", 1);
  QvBattleSpritesTestReset();
  QvTestBattleRomInstall image(rom);
  Set(0x988B, 0x0A);
  Set(0x993F, 0x0C);
  ctx->cmbFacing[3] = 2;
  struct Case {
    int32_t frame, attr, asc;
    const char* text;
  } cases[] = {
      {30, kRow << 1, -1,
       "enemypal f30 slot0 id=14 AF02=00 dissolve=0 shown=04 def=0A live=0C flashing=0 row4=4021\n"
       "animengpose f30 idle facing=2 idx=0x01 foot=(96,128)\n"},
      {31, kRow << 1 | 0x40, -1, "animengpose f31 idle facing=1 idx=0x01 foot=(96,128)\n"},  // flipped
      {32, kRow << 1 | 0x40, 2, "animengpose f32 asc facing=2 idx=0x02 foot=(96,128)\n"},
  };
  for (const Case& c : cases) {
    ctx->frame = c.frame;
    ctx->latch.cmbA[3] = uint8_t(c.attr);
    ctx->ascArmed = c.asc >= 0;
    ctx->ascPoseShown[3] = c.asc;
    Notes notes;
    QvBattleDrawEnemySprites(frame.data(), w.get(), ctx.get());
    EXPECT_EQ(notes.text, c.text) << c.frame;
  }
  unsetenv("QV_BATTLE_PALTRACE");
  unsetenv("QV_ANIMENG_ATKTRACE");
}

// Id 146 takes its shape from the stance tables instead of its own graphics and frames, so its
// usual place at (88, 112) stays empty. Its colours are the live row and not the ROM's.
TEST_F(CombatantSprites, TheTrainingEnemyDissolvesFromItsStanceTiles) {
  // Stance entry 0 takes part (a cell at (50, 60) from tile 0), entry 1 not.
  QvTestSpritePack pack([](QvTestTablePack& p) {
    QvTestPackTable* obj = QvTestPackTableFind(p, "qvBattleStanceObj");
    // An entry is 12 bytes: x at 2, y at 4 and, at 8, whether it takes part. Entry 1 gets a
    // position but no such mark, so a cell at (150, 60) would mean the mark was ignored.
    obj->data[2] = 50;
    obj->data[4] = 60;
    obj->data[8] = 1;
    obj->data[12 + 2] = 150;
    obj->data[12 + 4] = 60;
    QvTestPackTable* tiles = QvTestPackTableFind(p, "qvBattleStanceObjTiles");
    // The sheet is 16 tiles wide, so the lower half of the cell is 16 tiles on from the upper one.
    for (int32_t t : {0, 1, 16, 17}) {
      const std::vector<uint8_t> tile = QvTestSpriteTile(3);
      memcpy(tiles->data.data() + 32 * t, tile.data(), 32);
    }
  });
  ASSERT_TRUE(pack.Loaded());
  QvTestBattleRomInstall image(rom);
  Set(0x5FAD, 146);
  Set(0xAF02, 0xFF);
  ctx->dissolveOn[0] = 1;
  QvBattleDrawEnemyDissolve(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(50, 60), Rgb(LiveColour(kRow, 3)));
  EXPECT_EQ(At(65, 75), Rgb(LiveColour(kRow, 3)));
  EXPECT_EQ(At(150, 60), Rgb(0));
  EXPECT_EQ(At(88, 112), Rgb(0));
}

TEST_F(CombatantSprites, TheDissolveLaysEachCellOnItsOwnSheetPlace) {
  // Kind 1 frames have two cells, on OBJ tiles 8 and 10 of slot 3: sheet
  // places 0 and 2; the second cell (tile 6 throughout) stands 16 to the right.
  QvTestSpriteLayout(rom, 1, 2);
  QvTestSpriteSlot(rom, 3, 8, 2);
  const QvTestSpriteCell two[] = {{{1, 2, 3, 4}, -8, -16}, {{6, 6, 6, 6}, 8, -16}};
  QvTestSpriteFrame(rom, kFramesA, 1, 1, two);
  QvTestSpritePack pack([](QvTestTablePack&) {});
  QvTestBattleRomInstall image(rom);
  Set(0x967F, 1);
  Set(0xAF02, 0xFF);
  ctx->dissolveOn[0] = 1;
  // 255 means no override, which leaves the pose at $990A in charge. Any frame number here, such
  // as the 2 further down, takes its place.
  ctx->dissolvePose[0] = 255;
  QvBattleDrawEnemyDissolve(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(At(88, 112), Rgb(ColourA(1)));
  EXPECT_EQ(At(103, 127), Rgb(ColourA(4)));
  EXPECT_EQ(At(104, 112), Rgb(ColourA(6)));
  EXPECT_EQ(At(119, 127), Rgb(ColourA(6)));
  // A pose override picks the frame instead of $990A.
  Clear();
  ctx->dissolvePose[0] = 2;
  QvBattleDrawEnemyDissolve(frame.data(), w.get(), ctx.get());
  EXPECT_TRUE(Blank());  // kind 1 has no frame 2
}

// ---- The party ----

struct PartySprites : CombatantSprites {
  // Seats 0 and 1 are marked empty by bit 7, so the traces name seat 2 alone. The pixel positions
  // continue the arrays used for the enemies: $1D0C + 3 is the $1D0F of enemy 0.
  void SetUp() override {
    CombatantSprites::SetUp();
    Set(0x2980, 0x80);
    Set(0x2981, 0x80);
    Set(0x2982, 0x02);  // seat 2: character 2
    Set(0x1D0C + 2, 200);
    Set(0x1D23 + 2, 150);
    // Character 2's pose table: window 20 (class 5), entry 0 at facing 1: pose $33.
    QvTestBattleRomPc(rom, 2, {0xE90000, 0xE98000, 0x4000, 0x4040, 0x5000});
    // The table's two addresses are 0x40 apart and the row of facing 1 starts 0x10 in, a quarter
    // of that. Window 20 reaches past so short a row, and the byte read is 0x10 + 20 = 36 from the
    // table's start.
    QvTestRomPut8(rom, 0x244000 + 0x10 + 20, 0x33);
    setenv("QV_BATTLE_PCBLITTRACE", "1", 1);
    // The base SetUp has already reset once, before the variable was set, so a second reset is
    // needed for the trace to be seen.
    QvBattleSpritesTestReset();
  }
  void TearDown() override {
    unsetenv("QV_BATTLE_PCBLITTRACE");
    CombatantSprites::TearDown();
  }
  // The pcowner line's source and the pose of the pcblit line.
  std::string Owner() {
    // Installs the image as it stands now, so ROM changes between two calls take effect. The reset
    // makes an unchanged line print again, without which a repeated result would look like "none".
    QvTestBattleRomInstall image(rom);
    Notes notes;
    QvBattleSpritesTestReset();
    QvBattleDrawPartySprites(frame.data(), w.get(), ctx.get());
    const size_t a = notes.text.find("pose=");
    // The search text is 17 characters long and contains the frame and the seat, so this helper
    // works only for seat 2 in frame 0. The owner is the word that follows.
    const size_t b = notes.text.find("pcowner f0 seat2 ");
    if (a == std::string::npos || b == std::string::npos) return "none";
    return notes.text.substr(a + 5, 2) + " " + notes.text.substr(b + 17, notes.text.find(' ', b + 17) - b - 17);
  }
};

// Each case removes the highest source still present and expects the next one. The override is $FF
// when unused, and then the class decides, which here leads to the table byte $33.
TEST_F(PartySprites, ThePoseIsTheScriptsThenTheOverrideThenTheClass) {
  ctx->frame = 0;
  // A status look giving class 5 for status bit 0.
  QvTestRomPutBlock(rom, 0x0CF77F, {0x00, 0x01, 0x80, 0x05, 0x80});
  // The character data lies in blocks of 128 bytes, so seat 2 starts 256 on.
  Set(0x5E2D + 256 + 0x1D, 0x01);
  struct Case {
    int32_t asc, armed, override;
    const char* owner;
  } cases[] = {
      {0x21, 1, 0x44, "21 asc"},
      {0x21, 0, 0x44, "44 pub"},  // no script armed
      {-1, 1, 0x44, "44 pub"},
      {-1, 1, 0xFF, "33 stance"},  // class 5: the pose table
  };
  for (const Case& c : cases) {
    ctx->ascPoseShown[2] = c.asc;
    ctx->ascArmed = c.armed;
    Set(0x9907 + 2, uint8_t(c.override));
    EXPECT_EQ(Owner(), c.owner) << c.asc << " " << c.armed << " " << c.override;
  }
}

// A script pose and an override are present as well, so the ladder pose has to win and is not
// merely the last one left.
TEST_F(PartySprites, TheLadderPoseComesFirst) {
  ctx->ladderPose[2] = 0x55;
  ctx->ascArmed = 1;
  ctx->ascPoseShown[2] = 0x21;
  Set(0x9907 + 2, 0x44);
  EXPECT_EQ(Owner(), "55 ladder");
}

// A seat is skipped for two different reasons: its chosen source yields $FF, or bit 7 marks it
// empty. In the last step an override supplies a valid pose, so the empty mark alone causes the
// skip.
TEST_F(PartySprites, AnEmptySeatOrASeatWithoutPoseIsSkipped) {
  // Class 5 (status bit 0), whose pose table byte is $FF: no pose.
  QvTestRomPutBlock(rom, 0x0CF77F, {0x00, 0x01, 0x80, 0x05, 0x80});
  Set(0x5E2D + 256 + 0x1D, 0x01);
  QvTestRomPut8(rom, 0x244000 + 0x10 + 20, 0xFF);
  Set(0x9907 + 2, 0xFF);
  EXPECT_EQ(Owner(), "none");
  // Class 3: the stance cell, entry 1 of the ROM's frame sequence at facing 1.
  Set(0x5E2D + 256 + 0x1D, 0x00);
  // Window 12 plus entry 1 gives 13, again in the row of facing 1.
  QvTestRomPut8(rom, 0x244000 + 0x10 + 13, 0x3A);
  EXPECT_EQ(Owner(), "3A stance");
  Set(0x2982, 0x82);
  Set(0x9907 + 2, 0x44);
  EXPECT_EQ(Owner(), "none");
}

TEST_F(PartySprites, TheBlitTraceGivesTheFootAndTheShake) {
  Set(0x9907 + 2, 0x44);
  ctx->shakeX[2] = 3;
  ctx->shakeY[2] = -2;
  QvTestBattleRomInstall image(rom);
  Notes notes;
  QvBattleDrawPartySprites(frame.data(), w.get(), ctx.get());
  QvBattleDrawPartySprites(frame.data(), w.get(), ctx.get());  // unchanged: said once
  // The shake is signed and added to the position: 200 + 3 = 203 and 150 - 2 = 148. In the owner
  // line -1 stands for a source that has nothing to offer.
  EXPECT_EQ(notes.text,
            "pcblit f0 seat2 cid2 pose=44 foot=(203,148) cells=(0,0)(0,0)(0,0)(0,0)\n"
            "pcowner f0 seat2 pub ladder=-1 asc=-1 flinch=-1 pub=44 atk=-1\n");
}

// The foot is built from the five-byte record as 16 x tile + fine: 16 x 3 + 4 = 52 and 16 x 9 + 2
// = 146. The pixel position (200, 150) that SetUp wrote is not used, and the frame number reads
// -1.
TEST_F(PartySprites, WithoutAContextTheSeatStandsAtItsLayoutRecord) {
  // Seat 2's record at $29B0 + 10: tile (3, 9), fine (4, 2); the bytes five
  // before it belong to seat 0's record and must not be read as seat 2's.
  Set(0x29B0 + 10, 3);
  Set(0x29B0 + 11, 9);
  Set(0x29B0 + 12, 4);
  Set(0x29B0 + 13, 2);
  Set(0x29A0 + 10, 7);
  Set(0x29A0 + 11, 7);
  Set(0x9907 + 2, 0x44);
  QvTestBattleRomInstall image(rom);
  Notes notes;
  QvBattleDrawPartySprites(frame.data(), w.get(), nullptr);
  EXPECT_NE(notes.text.find("pcblit f-1 seat2 cid2 pose=44 foot=(52,146)"), std::string::npos) << notes.text;
}

TEST_F(PartySprites, ThePaletteTraceSaysTheRowWhenItChanges) {
  // The blit trace is switched off so that the collected text holds nothing but palette lines.
  unsetenv("QV_BATTLE_PCBLITTRACE");
  setenv("QV_BATTLE_PCPALTRACE", "1", 1);
  QvBattleSpritesTestReset();
  Set(0x9907 + 2, 0x44);
  QvTestBattleRomInstall image(rom);
  Notes notes;
  QvBattleDrawPartySprites(frame.data(), w.get(), ctx.get());
  QvBattleDrawPartySprites(frame.data(), w.get(), ctx.get());
  // Attribute 2 selects row 1. Three draws give two lines, because the second draw repeats row 0.
  ctx->latch.cmbA[2] = 1 << 1;
  QvBattleDrawPartySprites(frame.data(), w.get(), ctx.get());
  unsetenv("QV_BATTLE_PCPALTRACE");
  std::string want;
  for (int32_t row : {0, 1}) {
    want += "pcpal f0 seat2 cid2 slot" + std::to_string(row);
    char word[8];
    for (int32_t i = 0; i < 16; i++) snprintf(word, sizeof word, " %04X", LiveColour(row, i)), want += word;
    want += "\n";
  }
  EXPECT_EQ(notes.text, want);
}

// This line needs no trace variable: it appears although the blit trace is off and the state was
// reset. The window +0x14 is the 20 that class 5 uses in the pose table.
TEST_F(PartySprites, AStatusChangeIsSaidOnce) {
  QvTestRomPutBlock(rom, 0x0CF77F, {0x00, 0x01, 0x07, 0x05, 0x80});
  Set(0x5E2D + 256 + 0x1D, 0x01);
  Set(0x5E2D + 256 + 0x1E, 0x5A);
  Set(0x9907 + 2, 0x44);
  unsetenv("QV_BATTLE_PCBLITTRACE");
  QvBattleSpritesTestReset();
  QvTestBattleRomInstall image(rom);
  Notes notes;
  QvBattleDrawPartySprites(frame.data(), w.get(), ctx.get());
  QvBattleDrawPartySprites(frame.data(), w.get(), ctx.get());
  EXPECT_EQ(notes.text, "battle-status-render f0 seat2 +0x1E=5A -> poseCls=05 (win +0x14) icon=7\n");
}

TEST_F(PartySprites, TheStatusIconIsFourEffectTilesInItsRow) {
  // Icon state 0 of combatant 5: offset (4, -20), tile $B0 (effect tiles
  // 432, 433, 448, 449), palette row 3.
  Set(0xA48E + 5, 1);
  Set(0xA4DB + 5, 0);
  Set(0xA4D0 + 5, 0);
  // 0xEC is a signed -20, so a foot at (100, 100) puts the icon's corner at (104, 80). Tile $B0
  // counts from 256, which gives 432, and attribute 6 is row 3 above bit 0.
  QvTestRomPutBlock(rom, 0x0CF6D4, {0x04, 0xEC, 0xB0, 0x06});
  // Tile 449 is the lower right one and has its own colour, so the check at (119, 95) would catch
  // tiles in the wrong order.
  for (int32_t t : {432, 433, 448, 449}) QvTestRomPutBlock(rom, 0x110500 + 32 * t, QvTestSpriteTile(t == 449 ? 2 : 1));
  QvTestBattleRomInstall image(rom);
  QvBattleDrawStatusIcon(frame.data(), w.get(), ctx.get(), 5, 100, 100);
  EXPECT_EQ(At(104, 80), Rgb(LiveColour(3, 1)));
  EXPECT_EQ(At(119, 95), Rgb(LiveColour(3, 2)));
  EXPECT_EQ(At(120, 95), Rgb(0));
  Clear();
  Set(0xA013, 1);  // an action runs: no icons
  QvBattleDrawStatusIcon(frame.data(), w.get(), ctx.get(), 5, 100, 100);
  EXPECT_TRUE(Blank());
  Set(0xA013, 0);
  QvTestRomPutBlock(rom, 0x110500 + 32 * 449, std::vector<uint8_t>(32, 0));
  QvTestRomPut8(rom, 0x0CF6D4 + 2, 0x10);  // effect tile 272: none
  // The ROM bytes were changed after the first install, so the image is installed again before
  // drawing.
  QvTestBattleRomInstall image2(rom);
  QvBattleDrawStatusIcon(frame.data(), w.get(), ctx.get(), 5, 100, 100);
  EXPECT_TRUE(Blank());
}

// ---- The attack poses ----

struct AttackPoses : CombatantSprites {
  // Seat 1 holds character 1 and is the actor of a live action that began in frame 100. The tests
  // set ctx->frame relative to that start.
  void SetUp() override {
    CombatantSprites::SetUp();
    // Character 1's pose table at $4000, 16 bytes a facing: window + entry
    // reads 0x40 x facing + (window + entry) & 0x3F; character 0's likewise at $3C00.
    QvTestBattleRomPc(rom, 0, {0xE90000, 0xE98000, 0x3C00, 0x4000, 0x7000});
    QvTestBattleRomPc(rom, 1, {0xE90000, 0xE98000, 0x4000, 0x4400, 0x5000});
    // Each table byte describes its own address: the top two bits are the facing and the low six
    // the index. An expected pose of 0x44 thus means facing 1 and index 4, or an index a multiple
    // of 64 away, such as 196.
    for (int32_t f = 0; f < 4; f++)
      for (int32_t i = 0; i < 256; i++) {
        QvTestRomPut8(rom, 0x244000 + 0x100 * f + i, uint8_t(0x40 * f + (i & 0x3F)));
        QvTestRomPut8(rom, 0x243C00 + 0x100 * f + i, uint8_t(0x40 * f + (i & 0x3F)));
      }
    Set(0x2981, 0x01);
    Set(0x29B0 + 5, 5);  // seat 1 record: (80, 96)
    Set(0x29B0 + 6, 6);
    ctx->actionLive = 1;
    ctx->actor = 1;
    ctx->actionStart = 100;
  }
};

TEST_F(AttackPoses, TheAllyAttackPoseByFrame) {
  QvTestSpritePack pack([](QvTestTablePack& p) {
    QvTestPackTable* traj = QvTestPackTableFind(p, "qvYsoltAtkTraj");
    for (int32_t f = 0; f < 79; f++) {
      traj->data[size_t(4 * f + 0)] = uint8_t(f == 5 ? 0xFE : 0);  // dx -2 at frame 5
      traj->data[size_t(4 * f + 2)] = 0;
      traj->data[size_t(4 * f + 3)] = uint8_t(f < 10 ? 1 : f < 20 ? 3 : f < 30 ? 4 : f < 40 ? 0 : 2);
    }
    // This table also offers a pose for sub-pose 1. The cases expect the ROM's pose instead, so
    // 0x77 would reveal that the table was used too early.
    QvTestPackTableFind(p, "qvAnimengYsoltAtkByPose")->data[1] = 0x77;
    QvTestPackDefineFind(p, "QV_ANIMENG_YSOLT_FOOT_X")->value = 30;
    QvTestPackDefineFind(p, "QV_ANIMENG_YSOLT_FOOT_Y")->value = 50;
    QvTestPackTable* actor = QvTestPackTableFind(p, "qvBattleStanceActor");
    actor->data[16 + 8] = 4;  // row 1: x 4, y 2
    actor->data[16 + 10] = 2;
  });
  ASSERT_TRUE(pack.Loaded());
  QvTestBattleRomInstall image(rom);
  // Facing 1 (the stand-in): pose 0x40 + (window & 0x3F).
  struct Case {
    int32_t rel, pose, x, y;
  } cases[] = {
      {-5, 0x40 + (196 & 0x3F), 94, 96},  // frame 0: sub-pose 1, row 196
      {5, 0x40 + (196 & 0x3F), 92, 96},   // the trajectory's dx
      {15, 0x40 + (198 & 0x3F), 94, 96},  // sub-pose 3
      {25, 0x40 + 12, 94, 96},            // sub-pose 4: row 12
      {35, -1, 0, 0},                     // sub-pose 0: no attack
      {200, 0x40 + (197 & 0x3F), 94, 96}, // past the table: its last frame
  };
  for (const Case& c : cases) {
    ctx->frame = ctx->actionStart + c.rel;
    int32_t x = 0, y = 0;
    EXPECT_EQ(QvBattleAllyAttackPoseOf(w.get(), ctx.get(), &x, &y), c.pose) << c.rel;
    if (c.pose >= 0) {
      // Packs both coordinates into one comparison; y stays below 1000, so different points cannot
      // give the same number.
      EXPECT_EQ(x * 1000 + y, c.x * 1000 + c.y) << c.rel;
    }
  }
  // Melee ($9877 = 3): the frame picks the row; outside 24-76 the stance
  // cell (entry 1 of the ROM's frame sequence, 12 on in the facing's row).
  Set(0x9877, 3);
  // The cases sit on the edges of the ranges: 24 and 76 still swing, while 23 and 77 fall back to
  // stance index 12 + 1 = 13. A melee attack thus keeps returning a pose outside its swing and
  // does not return -1.
  struct Melee {
    int32_t rel, pose;
  } melee[] = {{24, 0x40 + 24}, {26, 0x40 + 24}, {27, 0x40 + 42}, {42, 0x40 + (201 & 0x3F)},
               {52, 0x40 + (202 & 0x3F)}, {72, 0x40 + 56}, {76, 0x40 + 56}, {23, 0x40 + 13}, {77, 0x40 + 13}};
  for (const Melee& m : melee) {
    ctx->frame = ctx->actionStart + m.rel;
    int32_t x = 0, y = 0;
    if (m.rel >= 30 && m.rel < 40) continue;
    EXPECT_EQ(QvBattleAllyAttackPoseOf(w.get(), ctx.get(), &x, &y), m.pose) << m.rel;
  }
}

// The first call proves that the setup does yield a pose. After that one condition at a time is
// broken and restored: an armed script, an item, another character in the seat, and an actor that
// is not a party seat.
TEST_F(AttackPoses, TheAllyPoseNeedsAPlainAttackOfCharacterOne) {
  QvTestSpritePack pack([](QvTestTablePack& p) {
    QvTestPackTable* traj = QvTestPackTableFind(p, "qvYsoltAtkTraj");
    for (int32_t f = 0; f < 79; f++) traj->data[size_t(4 * f + 3)] = 1;
  });
  QvTestBattleRomInstall image(rom);
  ctx->frame = 110;
  int32_t x, y;
  ASSERT_GE(QvBattleAllyAttackPoseOf(w.get(), ctx.get(), &x, &y), 0);
  ctx->ascArmed = 1;
  EXPECT_EQ(QvBattleAllyAttackPoseOf(w.get(), ctx.get(), &x, &y), -1);
  ctx->ascArmed = 0;
  ctx->actionItemId = 3;
  EXPECT_EQ(QvBattleAllyAttackPoseOf(w.get(), ctx.get(), &x, &y), -1);
  ctx->actionItemId = 0;
  Set(0x2981, 0x02);
  EXPECT_EQ(QvBattleAllyAttackPoseOf(w.get(), ctx.get(), &x, &y), -1);
  Set(0x2981, 0x01);
  ctx->actor = 4;
  EXPECT_EQ(QvBattleAllyAttackPoseOf(w.get(), ctx.get(), &x, &y), -1);
}

// The pose index selects both a window and the facing that goes with it: indexes 0 and 1 use the
// override facing, 4 and 5 the facing of the move. The two facings are set to 2 and 1 so that the
// result tells which was used. Seat 0 holds character 0 because the cleared RAM says so.
TEST_F(AttackPoses, TheLeadPoseByIndexFacingAndRowOverride) {
  QvTestSpritePack pack([](QvTestTablePack& p) {
    QvTestPackTable* by = QvTestPackTableFind(p, "qvAnimengTavinAtkByPose");
    for (int32_t i = 0; i < 6; i++) by->data[size_t(i)] = uint8_t(0xA0 + i);
  });
  ASSERT_TRUE(pack.Loaded());
  QvTestBattleRomInstall image(rom);
  Set(0x1D0C, 150);
  Set(0x1D23, 100);
  ctx->target = -1;                  // no target enemy: facing toward the foot itself
  ctx->leadMoveFrom[0] = ctx->leadMoveTo[0] = 10;  // an empty move: facing 1
  ctx->leadFaceOverride = 2;
  int32_t x = 0, y = 0;
  struct Case {
    int32_t index, window, entry, pose;
  } cases[] = {
      {0, -1, 0, 0x80 + 24},      // override facing 2
      {1, -1, 0, 0x80 + 25},
      {4, -1, 0, 0x40 + 57},      // move facing 1
      {5, -1, 0, 0x40 + 56},
      {3, 0x38, 1, 0x80 + 0x39},  // the row override at the index's facing
      {6, -1, 0, -1},             // no pose index
  };
  for (const Case& c : cases) {
    ctx->leadPose = c.index;
    ctx->leadLadderWindow = c.window;
    ctx->leadLadderEntry = c.entry;
    EXPECT_EQ(QvBattleLeadAttackPoseOf(w.get(), ctx.get(), &x, &y), c.pose) << c.index;
  }
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 100);
  // A missing pose byte falls back to the table.
  QvTestRomPut8(rom, 0x243C00 + 0x200 + 24, 0xFF);
  QvTestBattleRomInstall image2(rom);
  ctx->leadPose = 0;
  ctx->leadLadderWindow = -1;
  EXPECT_EQ(QvBattleLeadAttackPoseOf(w.get(), ctx.get(), &x, &y), 0xA0);
}

// The foot comes from the pixel position at $1D0C and $1D23 while the context has its work RAM,
// and from the seat record when it has none. The record here says (32, 50), far from (150, 100),
// so the two sources cannot be confused.
TEST_F(AttackPoses, TheLeadAimsAtItsTargetsPointAndStandsAtItsRecordWithoutAContext) {
  QvTestSpritePack pack([](QvTestTablePack& p) {
    QvTestPackDefineFind(p, "QV_ANIMENG_TAVIN_FOOT_X")->value = 40;
    QvTestPackDefineFind(p, "QV_ANIMENG_TAVIN_FOOT_Y")->value = 70;
    QvTestPackTable* actor = QvTestPackTableFind(p, "qvBattleStanceActor");
    actor->data[8] = 5;  // row 0: x 5, y -3
    actor->data[10] = 0xFD;
    actor->data[11] = 0xFF;
  });
  ASSERT_TRUE(pack.Loaded());
  QvTestBattleRomInstall image(rom);
  Set(0x1D0C, 150);
  Set(0x1D23, 100);
  Set(0x29B0 + 0, 2);  // seat 0 record: (32, 50)
  Set(0x29B0 + 1, 3);
  Set(0x29B0 + 3, 2);
  ctx->leadPose = 2;
  ctx->target = 3;  // enemy 0 at home (96, 128), standing 4 to the right of it
  Set(0x1D0F, 100);
  setenv("QV_ANIMENG_PCTRACE", "1", 1);
  QvBattleSpritesTestReset();
  int32_t x, y;
  struct Case {
    uint8_t byte5;
    QvBattleContext* c;
    const char* text;
  } cases[] = {
      {0, ctx.get(), "foot=(150,100) arr=(84,100)"},
      {146, ctx.get(), "foot=(150,100) arr=(68,80)"},  // the training enemy's point lies further off
  };
  for (const Case& c : cases) {
    // Byte 5 of the enemy's record marks the training enemy, which moves the arrival point by
    // (-16, -20) and leaves the foot alone.
    Set(0x29BF + 5, c.byte5);
    Notes notes;
    QvBattleLeadAttackPoseOf(w.get(), c.c, &x, &y);
    EXPECT_NE(notes.text.find(c.text), std::string::npos) << notes.text;
  }
  // Without a context's work RAM: the record + (-25, -36) - the actor's offset + the foot values.
  QvBattleContext* bare = ctx.get();
  bare->wram = nullptr;
  Notes notes;
  QvBattleLeadAttackPoseOf(w.get(), bare, &x, &y);
  unsetenv("QV_ANIMENG_PCTRACE");
  // With the numbers put in, x is 42 and y is 87. The actor's y offset is the 16-bit value 0xFFFD,
  // or -3, and subtracting it adds 3.
  EXPECT_EQ(x, 32 - 25 - 5 + 40);
  EXPECT_EQ(y, 50 - 36 + 3 + 70);
}

// A critical hit gives a pose even though the pose index is -1, which would otherwise mean none.
// Row 12 plus column 2 is index 14, so facing 1 reads 0x4E. The foot is (0,0) because seat 0 has
// no position set.
TEST_F(AttackPoses, TheLeadCriticalCodeMapsToItsRow) {
  QvTestBattleRomInstall image(rom);
  ctx->leadCritFlag = 1;
  ctx->leadPose = -1;
  ctx->frame = 105;
  ctx->leadFaceOverride = -1;
  int32_t x, y;
  // The critical codes stand in with 199: row 12 column 2 at the seat's facing (1).
  EXPECT_EQ(QvBattleLeadAttackPoseOf(w.get(), ctx.get(), &x, &y), 0x40 + 14);
  setenv("QV_ANIMENG_PCTRACE", "1", 1);
  QvBattleSpritesTestReset();
  Notes notes;
  QvBattleLeadAttackPoseOf(w.get(), ctx.get(), &x, &y);
  unsetenv("QV_ANIMENG_PCTRACE");
  EXPECT_EQ(notes.text, "pcatk f105 pose=-1 idx=0x4E foot=(0,0) arr=(0,0) fac(a0,s1,r-1) CRIT\n");
}

}  // namespace

// ---- A placed battle ----

namespace {

// Three enemies staged at (64, 96), (112, 112) and (160, 128) beside three
// seats: after the start-up and the intro their cells show at their places,
// and each seat's staged pose ($30 + character, from the ROM: one 16 x 16
// cell of colour 5 above the foot) at its own.
TEST(CombatantSpritesBattle, APlacedThreeAgainstThreeBattleShowsEveryoneWhereTheyStand) {
  QvTestRom rom = QvTestRomMake();
  QvTestSpriteLayout(rom, 0, 1);
  for (int32_t c = 3; c <= 5; c++) QvTestSpriteSlot(rom, c, 8 + 32 * (c - 3), 1);
  QvTestSpriteEnemy a{kIdA, kGfxA, kFramesA, Gfx(16), {}};
  for (int32_t i = 0; i < 12; i++) a.colours[i] = ColourA(i + 1);
  QvTestSpriteEnemyRom(rom, a);
  const QvTestSpriteCell cell[] = {{{1, 2, 3, 4}, -8, -16}};
  // The enemies of this started battle are expected in pose 0, while the fixture's enemies use
  // pose 1.
  QvTestSpriteFrame(rom, kFramesA, 0, 0, cell);
  QvTestRomPut8(rom, 0x0CF77F, 0x80);
  for (int32_t c = 0; c < 3; c++) {
    const uint16_t table = uint16_t(0x5000 + 0x100 * c);
    QvTestBattleRomPc(rom, c, {0xEA0000, 0xEB0000, table, uint16_t(table + 0x100), 0x6000});
    // A pose record is 40 bytes: the tile words come first and the cell's signed offset follows at
    // 32, here (-8, -16). Words 0, 1, 8 and 9 are the four tiles of the cell.
    const int32_t rec = 0x2A0000 + 40 * (0x30 + c);
    for (int32_t i : {0, 1, 8, 9}) QvTestRomPut16(rom, rec + 2 * i, uint16_t(1 + i));
    QvTestRomPutBlock(rom, rec + 32, {0xF8, 0xF0});
  }
  for (int32_t t : {1, 2, 9, 10}) QvTestRomPutBlock(rom, 0x2B0000 + 32 * t, QvTestSpriteTile(5));
  QvTestBattleRomInstall image(rom);
  QvBattleSpritesTestReset();
  QvRenderPlotReset();
  QvBattleFrameRig rig(3, 3);
  for (int32_t k = 0; k < 3; k++) {
    const uint32_t rec = uint32_t(0x29BF + 12 * k);
    // Enemy k stands at 16 x (4 + 3k) and 16 x (6 + k), so enemy 1 is at (112, 112).
    rig.Set(rec, uint8_t(4 + 3 * k));
    rig.Set(rec + 1, uint8_t(6 + k));
    rig.Set(rec + 5, kIdA);
    rig.Set(rec + 6, 0);
    // Seat k's layout record: at (200, 80 + 40 k), its staged pose.
    rig.Set(uint32_t(0x29B0 + 5 * k), 12);
    rig.Set(uint32_t(0x29B2 + 5 * k), 8);
    rig.Set(uint32_t(0x29B1 + 5 * k), uint8_t(5 + 2 * k));
    // For seat 1 the tile row 7 and the fine part 8 give y = 120.
    rig.Set(uint32_t(0x29B3 + 5 * k), uint8_t(8 * k));
    rig.Set(uint32_t(0x29B4 + 5 * k), uint8_t(0x30 + k));
  }
  // The records have to be complete before this call, since the start-up places the combatants
  // from them.
  rig.Init();
  rig.StepTo(120);
  for (int32_t r = 0; r < 8; r++)
    for (int32_t i = 1; i < 16; i++) {
      // The known colours are written after the last step, so no further step can replace them
      // before the drawing.
      rig.ctx->palette[256 + 32 * r + 2 * i] = uint8_t(LiveColour(r, i));
      rig.ctx->palette[256 + 32 * r + 2 * i + 1] = uint8_t(LiveColour(r, i) >> 8);
    }
  std::vector<uint8_t> frame(256 * 224 * 3, 0);
  *QvBattleDrawStateGet() = {0, -1};
  QvBattleDrawEnemySprites(frame.data(), rig.w, rig.ctx.get());
  QvBattleDrawEnemyDissolve(frame.data(), rig.w, rig.ctx.get());
  QvBattleDrawPartySprites(frame.data(), rig.w, rig.ctx.get());
  const auto at = [&](int32_t x, int32_t y) {
    const size_t i = size_t(3 * (256 * y + x));
    return std::array<uint8_t, 3>{frame[i], frame[i + 1], frame[i + 2]};
  };
  const auto rgb = [](uint16_t v) {
    uint8_t c[3];
    QvBattleRgbOf(v, c);
    return std::array<uint8_t, 3>{c[0], c[1], c[2]};
  };
  int32_t lit = 0;
  for (size_t i = 0; i < frame.size(); i += 3) lit += frame[i] || frame[i + 1] || frame[i + 2];
  // Six cells of 16 x 16 pixels. An overlap or a missing cell would lower the sum and a stray
  // pixel would raise it, which the corner checks below could not show.
  EXPECT_EQ(lit, 6 * 256);
  for (int32_t s = 0; s < 3; s++) {
    // The seats are looked up where the start-up put them in RAM, and their palette row is read
    // from the latch. The enemies are checked against the staged numbers themselves.
    const int32_t x = rig.w->bytes[0x1D0C + s] - 8, y = rig.w->bytes[0x1D23 + s] - 16;
    const uint16_t c = LiveColour((rig.ctx->latch.cmbA[s] >> 1) & 7, 5);
    EXPECT_EQ(at(x, y), rgb(c)) << s;
    EXPECT_EQ(at(x + 15, y + 15), rgb(c)) << s;
  }
  for (int32_t k = 0; k < 3; k++) {
    const int32_t x = 64 + 48 * k - 8, y = 96 + 16 * k - 16;
    EXPECT_EQ(at(x, y), rgb(ColourA(1))) << k;
    EXPECT_EQ(at(x + 15, y), rgb(ColourA(2))) << k;
    EXPECT_EQ(at(x, y + 15), rgb(ColourA(3))) << k;
    EXPECT_EQ(at(x + 15, y + 15), rgb(ColourA(4))) << k;
  }
}

}  // namespace
