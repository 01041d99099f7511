#include "battle_draw/object_sheets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_module.h"
#include "battle/battle_wram.h"
#include "battle/effect_sprites.h"
#include "battle/object_sheet_hook.h"
#include "battle_draw/combatant_sprites.h"
#include "field/wram.h"
#include "render/sprite_renderer.h"
#include "render/vram_image.h"
#include "render/vram_seed.h"
#include "support/battle_rom_fixture.h"
#include "support/enemy_sprite_rom.h"
#include "support/temp_files.h"
#include "support/vram_seed_file.h"

namespace {

constexpr int32_t kId = 20;

// The field's video memory seeded from a dump (word a = the dump's bytes
// 2a, 2a + 1), an enemy in slot 0 (combatant 3) and the other slots empty.
class ObjSheets : public ::testing::Test {
 protected:
  QvTestDir dir;
  QvTestRom rom = QvTestRomMake();
  std::unique_ptr<QvWram> w = std::make_unique<QvWram>();
  std::vector<uint8_t> dump = QvTestVramBytes(65536, 3);

  void SetUp() override {
    Reset();
    memset(w.get(), 0, sizeof *w);
    for (int32_t k = 1; k < 8; k++) Set(0x29C5 + 12 * uint32_t(k), 0xFF);
    Set(0x5FAD, kId);
    Set(0x990A, 1);
    for (int32_t k = 1; k < 8; k++) Set(0x990A + uint32_t(k), 0xFF);
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    QvBattleObjSheetsTestReset();
    QvVramImageTestReset();
    QvVramSeedTestReset();
    QvSpriteRendererTestReset();
    QvBattleSpritesTestReset();
  }
  void Set(uint32_t off, uint8_t v) { w->bytes[off] = v; }
  // Seeds the video memory (or not) and stages the sheets.
  void Stage(bool seeded = true) {
    if (seeded) {
      QvTestEnv seed("QV_SEED_VRAM", QvTestWriteFile(dir.File("vram.bin"), dump).c_str());
      QvTestNotes quiet;
      QvVramSeedFromState("test");
    }
    QvBattleObjSheetsStage();
  }
  uint16_t Dumped(int32_t a) const { return uint16_t(dump[size_t(2 * a)] | dump[size_t(2 * a + 1)] << 8); }
  // The upload source at $2D00: word i = 0x8000 + i.
  void Source() {
    for (uint32_t i = 0; i < 512; i++) QvBattleWr16(w.get(), 0x2D00 + 2 * i, 0x8000 + i);
  }
};

struct OnCase {
  const char* name;
  bool seeded;
  const char* objvram;
  int32_t on;
};

class ObjSheetsOn : public ObjSheets, public ::testing::WithParamInterface<OnCase> {};

TEST_P(ObjSheetsOn, TheStagingCopiesTheFieldsWordsAndTurnsTheSheetsOnOnlyWhenAllows) {
  const OnCase& c = GetParam();
  QvTestEnv objvram("QV_BATTLE_OBJVRAM", c.objvram);
  Stage(c.seeded);
  EXPECT_EQ(QvBattleObjSheetsOn(), c.on);
  EXPECT_EQ(QvBattleObjSheetsStaged(), 1);
  EXPECT_EQ(QvBattleObjSheetHookGet(), QvBattleObjSheetHook);
  if (c.seeded) {
    for (int32_t a : {0, 0x0C00, 0x17FF}) EXPECT_EQ(QvBattleObjSheetWord(a), Dumped(a)) << a;
  }
  for (int32_t a : {0, 0x17FF}) EXPECT_EQ(QvBattleObjSheetWritten(a), 0);
  QvBattleObjSheetsWriteBack();
  EXPECT_EQ(QvBattleObjSheetsOn(), 0);
  EXPECT_EQ(QvBattleObjSheetsStaged(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjSheetsOn,
                         ::testing::Values(OnCase{"seeded", true, nullptr, 1}, OnCase{"seededOne", true, "1", 1},
                                           OnCase{"seededEmpty", true, "", 1},
                                           OnCase{"switchedOff", true, "0", 0},
                                           OnCase{"notSeeded", false, nullptr, 0}),
                         [](const ::testing::TestParamInfo<OnCase>& i) { return std::string(i.param.name); });

TEST_F(ObjSheets, SwitchedOffNoHookCallChangesAnythingAndEnemiesDrawFromTheRom) {
  QvTestEnv objvram("QV_BATTLE_OBJVRAM", "0");
  Stage();
  Source();
  for (int32_t kind : {-3, -2, -1, 0, 1})
    QvBattleObjSheetHookCall(w.get(), kind, kind == -3 ? 0x0400 : kind == -2 ? 3 : -1);
  for (int32_t a = 0; a < kQvBattleObjSheetWords; a++) {
    ASSERT_EQ(QvBattleObjSheetWritten(a), 0) << a;
    ASSERT_EQ(QvBattleObjSheetWord(a), Dumped(a)) << a;
  }
  for (int32_t t = 0; t < 384; t++) ASSERT_EQ(QvBattleObjSheetTile(t), nullptr) << t;
  QvBattleObjSheetsWriteBack();
  for (int32_t a = 0; a < kQvBattleObjSheetWords; a++) ASSERT_EQ(QvVramImageGet()->words[a], Dumped(a)) << a;
}

TEST_F(ObjSheets, AnUploadCopiesItsWordsAndTheReturnWritesOnlyThoseBack) {
  Stage();
  Source();
  QvBattleObjSheetHookCall(w.get(), -3, 0x1000);
  EXPECT_EQ(QvBattleObjSheetWord(0x1000), 0x8000);
  EXPECT_EQ(QvBattleObjSheetWord(0x11FF), 0x81FF);
  EXPECT_EQ(QvBattleObjSheetWord(0x1200), Dumped(0x1200));
  const uint8_t* tile = QvBattleObjSheetTile(0x1000 / 16);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile[0], 0x00);
  EXPECT_EQ(tile[1], 0x80);
  EXPECT_EQ(tile[2], 0x01);
  EXPECT_EQ(QvBattleObjSheetTile(0x1200 / 16), nullptr);
  // The field's image changes under the battle; the return puts back only
  // the words the sheets wrote.
  uint16_t* vram = QvVramImageGet()->words;
  vram[0x0FFF] = 0x1111;
  vram[0x1200] = 0x2222;
  memset(QvRenderTileMarks(), 0, kQvVramTileMarkCount);
  QvBattleObjSheetsWriteBack();
  EXPECT_EQ(vram[0x1000], 0x8000);
  EXPECT_EQ(vram[0x11FF], 0x81FF);
  EXPECT_EQ(vram[0x0FFF], 0x1111);
  EXPECT_EQ(vram[0x1200], 0x2222);
  EXPECT_EQ(QvRenderTileMarks()[0], 1);
  EXPECT_EQ(QvRenderTileMarks()[0x1FF], 1);
  EXPECT_EQ(QvRenderTileMarks()[0x200], 0);
  EXPECT_EQ(QvBattleObjSheetsOn(), 0);
  // Off now: a later hook call writes nothing.
  QvBattleObjSheetHookCall(w.get(), -3, 0x0000);
  EXPECT_EQ(QvBattleObjSheetWritten(0), 0);
}

TEST_F(ObjSheets, AnUploadAtWord17F0CopiesOnlySixteenWords) {
  Stage();
  Source();
  QvBattleObjSheetHookCall(w.get(), -3, 0x17F0);
  int32_t written = 0;
  for (int32_t a = 0; a < kQvBattleObjSheetWords; a++) written += QvBattleObjSheetWritten(a);
  EXPECT_EQ(written, 16);
  EXPECT_EQ(QvBattleObjSheetWord(0x17F0), 0x8000);
  EXPECT_EQ(QvBattleObjSheetWord(0x17FF), 0x800F);
  EXPECT_EQ(QvBattleObjSheetWord(0x1800), 0);
}

// Combatant 3 of kind 0: base 0x0400, size 0x0100 (0x80 words, the last
// block starting at 0x0470); the kind's first block run starts at byte 0 for
// three blocks, the second at byte 0x200 (words 0x0500 on, past the size).
// Kind 2 at combatant 6 counts as 5 (kind 2's own size 0 would clear
// nothing); combatant 4's block would end past word $1000.
TEST_F(ObjSheets, ADissolveClearsTheEnemysBlocksInsideItsSheetOnly) {
  QvTestRomPut16(rom, 0x0EF17C + 2 * 3, 0x0400);
  QvTestRomPut16(rom, 0x0EF156 + 2 * 0, 0x0100);
  QvTestRomPutBlock(rom, 0x0EF192, {0x00, 0x00, 0x03, 0x00, 0x00, 0x02, 0x01, 0x00});
  QvTestRomPut16(rom, 0x0EF17C + 2 * 6, 0x0800);
  QvTestRomPut16(rom, 0x0EF156 + 2 * 5, 0x0100);
  QvTestRomPutBlock(rom, 0x0EF192 + 8 * 5, {0x00, 0x00, 0x01, 0x00});
  QvTestRomPutBlock(rom, 0x0EF192 + 8 * 2, {0x40, 0x00, 0x01, 0x00});
  QvTestRomPut16(rom, 0x0EF17C + 2 * 4, 0x0FF8);
  QvTestRomPut16(rom, 0x0EF156 + 2 * 1, 0x0100);
  QvTestRomPutBlock(rom, 0x0EF192 + 8 * 1, {0x00, 0x00, 0x01, 0x00});
  QvTestBattleRomInstall image(rom);
  Set(0x967F + 1, 1);
  Set(0x967F + 3, 2);
  Stage();
  QvBattleObjSheetHookCall(w.get(), -2, 3);
  for (int32_t a = 0x0400; a < 0x0430; a++) {
    ASSERT_EQ(QvBattleObjSheetWord(a), 0) << a;
    ASSERT_EQ(QvBattleObjSheetWritten(a), 1) << a;
  }
  EXPECT_EQ(QvBattleObjSheetWritten(0x0430), 0);
  EXPECT_EQ(QvBattleObjSheetWritten(0x03FF), 0);
  EXPECT_EQ(QvBattleObjSheetWritten(0x0500), 0);
  QvBattleObjSheetHookCall(w.get(), -2, 6);
  for (int32_t a = 0x0800; a < 0x0810; a++) ASSERT_EQ(QvBattleObjSheetWritten(a), 1) << a;
  QvBattleObjSheetHookCall(w.get(), -2, 4);
  QvBattleObjSheetHookCall(w.get(), -2, 2);  // a party seat: nothing
  QvBattleObjSheetHookCall(w.get(), -2, 11);
  int32_t written = 0;
  for (int32_t a = 0; a < kQvBattleObjSheetWords; a++) written += QvBattleObjSheetWritten(a);
  EXPECT_EQ(written, 0x40);
}

// Enemy 0 of kind 0 shows pose 1: one cell of its graphics tiles 1-4 on
// sheet tiles 8, 9, 24 and 25 of slot 3 (video base word 0x80).
class ObjSheetsPose : public ObjSheets {
 protected:
  void SetUp() override {
    ObjSheets::SetUp();
    QvTestSpriteLayout(rom, 0, 1);
    QvTestSpriteSlot(rom, 3, 8, 1);
    QvTestSpriteEnemy e{kId, 0x270000, 0x260000, std::vector<uint8_t>(32 * 16, 0), {}};
    for (int32_t t = 1; t < 16; t++) {
      const std::vector<uint8_t> tile = QvTestSpriteTile(t, t == 4);
      memcpy(e.gfx.data() + 32 * t, tile.data(), 32);
    }
    gfx = e.gfx;
    QvTestSpriteEnemyRom(rom, e);
    const QvTestSpriteCell one[] = {{{1, 2, 3, 0x4004}, -8, -16}};
    QvTestSpriteFrame(rom, 0x260000, 0, 1, one);
  }
  std::vector<uint8_t> gfx;
  // Sheet tile t holds graphics tile g (mirrored or not).
  void ExpectTile(int32_t t, int32_t g, bool mirrored) {
    const uint8_t* got = QvBattleObjSheetTile(t);
    ASSERT_NE(got, nullptr) << t;
    for (int32_t b = 0; b < 32; b++) {
      uint8_t x = gfx[size_t(32 * g + b)];
      if (mirrored) {
        uint8_t r = 0;
        for (int32_t i = 0; i < 8; i++) r = uint8_t(r | ((x >> i & 1) << (7 - i)));
        x = r;
      }
      ASSERT_EQ(got[b], x) << "tile " << t << " byte " << b;
    }
  }
};

TEST_F(ObjSheetsPose, APoseChangeWritesTheEnemysTilesIntoItsSheetTiles) {
  QvTestBattleRomInstall image(rom);
  Stage();
  QvBattleObjSheetHookCall(w.get(), -1, 3);
  ExpectTile(8, 1, false);
  ExpectTile(9, 2, false);
  ExpectTile(24, 3, false);
  ExpectTile(25, 4, true);
  EXPECT_EQ(QvBattleObjSheetTile(10), nullptr);
}

TEST_F(ObjSheetsPose, AnotherCombatantsCallOrAnEnemyNotShownWritesNothing) {
  QvTestBattleRomInstall image(rom);
  Stage();
  QvBattleObjSheetHookCall(w.get(), -1, 4);
  EXPECT_EQ(QvBattleObjSheetTile(8), nullptr);
  Set(0x990A, 0xFF);  // no pose
  QvBattleObjSheetHookCall(w.get(), -1, -1);
  EXPECT_EQ(QvBattleObjSheetTile(8), nullptr);
  Set(0x990A, 1);
  Set(0x29C5, 1);  // not placed
  QvBattleObjSheetHookCall(w.get(), -1, -1);
  EXPECT_EQ(QvBattleObjSheetTile(8), nullptr);
  Set(0x29C5, 0);
  Set(0x967F, 3);  // static
  QvBattleObjSheetHookCall(w.get(), -1, -1);
  EXPECT_EQ(QvBattleObjSheetTile(8), nullptr);
}

// After its dissolve the enemy's generation is published: its pose is not
// drawn again until a new pose upload moves the generation on.
TEST_F(ObjSheetsPose, ADissolvedEnemyIsNotRedrawnUntilItsGenerationMoves) {
  QvTestBattleRomInstall image(rom);
  Stage();
  QvBattleObjSheetHookCall(w.get(), -2, 3);
  QvBattleObjSheetHookCall(w.get(), -1, 3);
  EXPECT_EQ(QvBattleObjSheetTile(8), nullptr);
  QvBattleSheetGenRaise(3);
  QvBattleObjSheetHookCall(w.get(), -1, 3);
  ExpectTile(8, 1, false);
}

// Group 1's ranges: bytes [0x100, 0x140) and, from group 5, [0x300, 0x310).
// The group clears them, then draws only the tiles inside them.
TEST_F(ObjSheetsPose, AGroupClearsItsRangesAndDrawsOnlyTheTilesInThem) {
  QvTestRomPut16(rom, 0x0CF967 + 2 * 1, 0x0080);
  QvTestRomPut16(rom, 0x0CF977 + 2 * 1, 0x0040);  // tiles 8 and 9
  QvTestRomPut16(rom, 0x0CF967 + 2 * 5, 0x0180);
  QvTestRomPut16(rom, 0x0CF977 + 2 * 5, 0x0010);
  QvTestBattleRomInstall image(rom);
  Stage();
  QvBattleObjSheetHookCall(w.get(), 1, -1);
  ExpectTile(8, 1, false);
  ExpectTile(9, 2, false);
  // Tile 24 only half lies in a range: cleared there, not drawn.
  EXPECT_EQ(QvBattleObjSheetWord(0x0180), 0);
  EXPECT_EQ(QvBattleObjSheetWord(0x0181), 0);
  EXPECT_EQ(QvBattleObjSheetWord(0x0188), Dumped(0x0188));
  EXPECT_EQ(QvBattleObjSheetWritten(0x0187), 1);
  EXPECT_EQ(QvBattleObjSheetWritten(0x0188), 0);
  EXPECT_EQ(QvBattleObjSheetWritten(0x01A0), 0);
}

TEST_F(ObjSheetsPose, AStaticEnemyOnTheFieldKeepsTheGroupsRanges) {
  QvTestRomPut16(rom, 0x0CF967 + 2 * 2, 0x0600);
  QvTestRomPut16(rom, 0x0CF977 + 2 * 2, 0x0020);
  QvTestBattleRomInstall image(rom);
  Set(0x29C5 + 12, 0);  // slot 1 placed, static
  Set(0x967F + 1, 3);
  Stage();
  QvBattleObjSheetHookCall(w.get(), 2, -1);
  EXPECT_EQ(QvBattleObjSheetWritten(0x0600), 0);
  Set(0x967F + 1, 0);
  Set(0x990A + 1, 0xFF);
  QvBattleObjSheetHookCall(w.get(), 2, -1);
  EXPECT_EQ(QvBattleObjSheetWritten(0x0600), 1);
  EXPECT_EQ(QvBattleObjSheetWord(0x0600), 0);
  QvBattleObjSheetHookCall(w.get(), 0, -1);  // group 0 never clears
}

// An effect's object load reaches the sheets: the piece it built at $2D00
// is what the sheet tiles of its slot hold (slot 0: OBJ tile 192 on).
TEST_F(ObjSheets, AnEffectsObjectLoadFillsTheSheetTilesOfItsSlot) {
  QvTestRomPut16(rom, 0x0D1308, 0x0C00);
  QvTestRomPut16(rom, 0x0FA000, 0x2040);
  QvTestRomPutBlock(rom, 0x100000 + 8 * 0x40, {0x12, 0x34});
  QvTestBattleRomInstall image(rom);
  Stage();
  auto ctx = std::make_unique<QvBattleContext>();
  ctx->wram = w.get();
  QvBfxObjGfxLoad(ctx.get());
  const uint8_t* tile = QvBattleObjSheetTile(192);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile[0], 0x12);
  EXPECT_EQ(tile[1], 0x34);
  EXPECT_EQ(tile[16], 0);  // the masks of choice 0 are 0
  for (int32_t b = 0; b < 32; b++) EXPECT_EQ(tile[b], QvBfxObjGfxImage(ctx.get())[b]) << b;
  EXPECT_NE(QvBattleObjSheetTile(192 + 31), nullptr);
  EXPECT_EQ(QvBattleObjSheetTile(192 + 32), nullptr);
}

TEST_F(ObjSheets, TheTraceNamesTheKindThePosesThePlacesAndTheKinds) {
  QvTestEnv trace("QV_BATTLE_OBJVRAMTRACE", "1");
  Stage();
  Set(0x967F, 0x0A);
  QvTestNotes notes;
  QvBattleObjSheetHookCall(w.get(), -3, 0x0C00);
  QvBattleObjSheetHookCall(w.get(), 2, -1);
  QvBattleObjSheetHookCall(w.get(), -1, 3);
  EXPECT_EQ(notes.text,
            "objvram sheet 0C00 pub 01 FF FF FF FF FF FF FF staged10000000 type20000000\n"
            "objvram group 2 pub 01 FF FF FF FF FF FF FF staged10000000 type20000000\n"
            "objvram cmb 3 pub 01 FF FF FF FF FF FF FF staged10000000 type20000000\n");
}

}  // namespace
