/*
 * Checks how effect graphics and sprite templates get from ROM to their destinations. Each test
 * writes small tables into a ROM image of its own, installs it, sets the input bytes in work RAM,
 * calls the code and reads the results back. A tile piece is built in the buffer at 0x2D00 and
 * then copied to a slot of the object image, after which the sheet hook is told the destination.
 * Sprite packets are unpacked first, then the cursor is reset, then steps turn entries into
 * templates. The hook calls go to one global list, so only one fixture may be alive at a time.
 */
#include "battle/effect_sprites.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/battle_wram.h"
#include "battle/object_sheet_hook.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/synthetic_battle.h"
#include "support/temp_files.h"

namespace {

// The sheet hook's calls, with the palette choice word of the piece just built.
struct HookCall {
  int32_t kind, value;
  uint16_t choice;
};
std::vector<HookCall> g_calls;
// The choice word is read at the moment of the call, because the next piece built overwrites
// 0xCC9D. The hook is a plain function with no place for a fixture pointer, hence the global list.
void Hook(QvWram* w, int32_t kind, int32_t value) {
  g_calls.push_back({kind, value, QvBattleRd16(w, 0xCC9D)});
}

struct Fix {
  // The rig must stay the first member: w and ctx are initialised from it, and members are
  // initialised in the order they are declared.
  QvBattleFrameRig rig{0, 0};
  QvWram* w = rig.w;
  QvBattleContext* ctx = rig.ctx.get();
  QvTestRom rom = QvTestRomMake();
  std::unique_ptr<class QvTestBattleRomInstall> install;  // the class, not the function

  // Dropping the calls of the previous test here lets each test count from zero. The destructor
  // takes the hook out again, so later tests in the same process do not record into this list.
  Fix() {
    g_calls.clear();
    QvBattleObjSheetHookSet(Hook);
  }
  ~Fix() { QvBattleObjSheetHookSet(nullptr); }
  // Call this after the ROM tables are written and before the code under test. A test that leaves
  // it out runs without a ROM image, which one case below relies on.
  void Go() { install = std::make_unique<class QvTestBattleRomInstall>(rom); }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
  void Set16(uint32_t off, uint32_t v) { QvBattleWr16(w, off, v); }
  // Slot s copies to video word address word.
  void Dest(int32_t s, uint16_t word) { QvTestRomPut16(rom, 0x0D1308 + 2 * s, word); }
  // Tile t of piece p is the ROM tile word u.
  void TileWord(int32_t p, int32_t t, uint16_t u) { QvTestRomPut16(rom, 0x0FA000 + 2 * (32 * p + t), u); }
};

// ---- The tile builder ----

struct BuildCase {
  const char* name;
  uint16_t flags;  // bits 13-15 of the tile word
  // Bytes 0, 1, 14, 15, 16, 17, 30, 31 of the built tile.
  uint8_t want[8];
};

class ObjGfxBuild : public ::testing::TestWithParam<BuildCase> {};

// Row 0 of the source is 0x30 0x81 with 0x42 in the second half; the tile's
// choice is 2, whose masks are 0x0F (plane 2) and 0xF0 (plane 3).
TEST_P(ObjGfxBuild, BuildsPlanesFromTheChoiceAndTheSecondHalfThenFlipsAndMirrors) {
  const BuildCase& c = GetParam();
  Fix f;
  // The low bits count source units of 8 bytes, so 0x123 reads from 0x100000 + 0x918. The flags of
  // the case sit above them in the same word.
  f.TileWord(2, 5, uint16_t(c.flags | 0x123));
  QvTestRomPut16(f.rom, 0x0FE000 + 2 * 2, 0x0020);  // tile 5: bits 4-5 of the first byte
  QvTestRomPut16(f.rom, 0x0D1300 + 2 * 2, 0xF00F);
  QvTestRomPutBlock(f.rom, 0x100000 + 8 * 0x123, {0x30, 0x81});
  QvTestRomPut8(f.rom, 0x100000 + 8 * 0x123 + 16, 0x42);
  // Fills the 256-byte table at 0x00FD00 with each byte's bits in reverse order, which the
  // mirrored case depends on: 0x30 becomes 0x0C and 0xB0 becomes 0x0D, while 0x81 stays the same.
  for (int32_t b = 0; b < 256; b++) {
    uint8_t r = 0;
    for (int32_t i = 0; i < 8; i++) r = uint8_t(r | ((b >> i & 1) << (7 - i)));
    QvTestRomPut8(f.rom, 0x00FD00 + b, r);
  }
  f.Go();
  QvBfxObjGfxBuild(f.ctx, 2);
  const uint32_t t = 0x2D00 + 32 * 5;
  const uint32_t at[8] = {0, 1, 14, 15, 16, 17, 30, 31};
  for (int32_t i = 0; i < 8; i++) EXPECT_EQ(f.Get(t + at[i]), c.want[i]) << "byte " << at[i];
  // The piece has one 16-bit choice word, kept twice in a row. Together the copies give 32 bits,
  // two for each pair of the 32 tiles.
  EXPECT_EQ(f.Get16(0xCC9D), 0x0020);
  EXPECT_EQ(f.Get16(0xCC9F), 0x0020);
}

// In the plain case the coverage of row 0 is 0x30 | 0x81 = 0xB1, so plane 2 gets 0xB1 & 0x0F =
// 0x01 and plane 3 gets 0xB1 & 0xF0 = 0xB0. Bit 13 set keeps the second half, 0x42, out of the
// result; clear mixes it in. Bit 15 moves row 0 to row 7, so its bytes land at 14, 15, 30 and 31,
// and bit 14 reverses the bits of each byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjGfxBuild,
    ::testing::Values(BuildCase{"plain", 0x2000, {0x30, 0x81, 0, 0, 0x01, 0xB0, 0, 0}},
                      // 0x42 | (0xF0 & 0xB0), 0x0F & (0x42 | 0x01)
                      BuildCase{"secondHalf", 0x0000, {0x30, 0x81, 0, 0, 0xF2, 0x03, 0, 0}},
                      BuildCase{"flipped", 0xA000, {0, 0, 0x30, 0x81, 0, 0, 0x01, 0xB0}},
                      BuildCase{"mirrored", 0x6000, {0x0C, 0x81, 0, 0, 0x80, 0x0D, 0, 0}}),
    [](const ::testing::TestParamInfo<BuildCase>& i) { return std::string(i.param.name); });

TEST(ObjGfxBuildChoice, EachPairOfTilesTakesItsOwnTwoBits) {
  Fix f;
  // Tiles 0 and 30 show the same coverage; tile 0 takes choice 1 (bits 0-1
  // of the first byte), tile 30 choice 3 (bits 6-7 of the fourth).
  f.TileWord(0, 0, 0x2001);
  f.TileWord(0, 30, 0x2001);
  // Stored twice, 0xC001 gives the bytes 01 C0 01 C0. Tile 30 is in pair 15, so it reads bits
  // 30-31, the top of the fourth byte, and gets 3.
  QvTestRomPut16(f.rom, 0x0FE000, 0xC001);
  // The low byte masks plane 2 and the high byte plane 3, so the same coverage 0x5A shows up in
  // plane 2 for choice 1 and in plane 3 for choice 3.
  QvTestRomPut16(f.rom, 0x0D1300 + 2 * 1, 0x00FF);
  QvTestRomPut16(f.rom, 0x0D1300 + 2 * 3, 0xFF00);
  QvTestRomPut8(f.rom, 0x100000 + 8, 0x5A);
  f.Go();
  QvBfxObjGfxBuild(f.ctx, 0);
  EXPECT_EQ(f.Get(0x2D00 + 16), 0x5A);
  EXPECT_EQ(f.Get(0x2D00 + 17), 0x00);
  EXPECT_EQ(f.Get(0x2D00 + 32 * 30 + 16), 0x00);
  EXPECT_EQ(f.Get(0x2D00 + 32 * 30 + 17), 0x5A);
}

// ---- Loads ----

TEST(ObjGfxLoad, CopiesTheBuiltPieceToItsSlotAndCallsTheSheetHook) {
  Fix f;
  // The image begins at video word 0x0C00 and a word is two bytes: (0x0E00 - 0x0C00) x 2 = 0x400.
  f.Dest(1, 0x0E00);  // byte 0x400 of the image
  f.TileWord(7, 0, 0x2001);
  QvTestRomPutBlock(f.rom, 0x100000 + 8, {0x11, 0x22});
  f.Go();
  // The image pointer stays null until a piece has really been copied, so callers have to expect
  // null even with a ROM installed.
  EXPECT_EQ(QvBfxObjGfxImage(f.ctx), nullptr);
  // 0xCACE holds the piece to build and 0xCACF the slot to copy it to.
  f.Set(0xCACE, 7);
  f.Set(0xCACF, 1);
  QvBfxObjGfxLoad(f.ctx);
  const uint8_t* image = QvBfxObjGfxImage(f.ctx);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image[0x400], 0x11);
  EXPECT_EQ(image[0x401], 0x22);
  EXPECT_EQ(image[0x3FF], 0);
  for (int32_t i = 0; i < 1024; i++) ASSERT_EQ(image[0x400 + i], f.Get(0x2D00 + uint32_t(i))) << i;
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].kind, -3);
  EXPECT_EQ(g_calls[0].value, 0x0E00);
}

struct DestCase {
  const char* name;
  uint16_t word;
};

class ObjGfxLoadOutside : public ::testing::TestWithParam<DestCase> {};

// A piece that would not fit wholly is not copied at all; the hook still hears of it.
TEST_P(ObjGfxLoadOutside, SkipsTheCopyButCallsTheHook) {
  Fix f;
  f.Dest(0, GetParam().word);
  f.TileWord(0, 0, 0x2001);
  QvTestRomPutBlock(f.rom, 0x100000 + 8, {0x11, 0x22});
  f.Go();
  QvBfxObjGfxLoad(f.ctx);
  EXPECT_EQ(QvBfxObjGfxImage(f.ctx), nullptr);
  for (uint8_t b : f.ctx->objGfx) ASSERT_EQ(b, 0);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].value, GetParam().word);
}

// A piece is 0x200 words and the image covers words 0x0C00 to 0x17FF, so 0x1600 is the last start
// that fits. 0x0BFF begins one word too early and 0x1601 ends one word too late.
INSTANTIATE_TEST_SUITE_P(Cases, ObjGfxLoadOutside,
                         ::testing::Values(DestCase{"below", 0x0BFF}, DestCase{"overTheEnd", 0x1601},
                                           DestCase{"farAbove", 0x7000}),
                         [](const ::testing::TestParamInfo<DestCase>& i) { return std::string(i.param.name); });

TEST(ObjGfxLoad, TheLastSlotEndsExactlyAtTheImagesEnd) {
  Fix f;
  f.Dest(0, 0x1600);
  f.TileWord(0, 31, 0x2001);
  QvTestRomPutBlock(f.rom, 0x100000 + 8 + 14, {0x77, 0x66});
  f.Go();
  QvBfxObjGfxLoad(f.ctx);
  const uint8_t* image = QvBfxObjGfxImage(f.ctx);
  ASSERT_NE(image, nullptr);
  // Tile 31 begins 32 bytes before the end of the piece, and its row 7 is at bytes 14 and 15 of
  // the tile: 6144 - 32 + 14 = 6144 - 18.
  EXPECT_EQ(image[6144 - 18], 0x77);
  EXPECT_EQ(image[6144 - 17], 0x66);
}

TEST(ObjGfxLoad, WithoutARomImageNothingHappens) {
  Fix f;
  f.Set(0x2D00, 0x55);
  QvBfxObjGfxLoad(f.ctx);
  QvBfxObjLoadAll(f.ctx);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(QvBfxObjGfxImage(f.ctx), nullptr);
  EXPECT_EQ(f.Get(0x2D00), 0x55);
}

TEST(ObjLoadSteps, LoadFourPiecesThenTwoAndStepEightOnlyMovesTheCursor) {
  Fix f;
  for (int32_t s = 0; s < 7; s++) f.Dest(s, uint16_t(0x0C00 + 0x200 * s));
  // Gives each piece a choice word that names it, 0x100 + p, so the word recorded by the hook
  // tells which piece was built.
  for (int32_t p = 0; p < 32; p++) QvTestRomPut16(f.rom, 0x0FE000 + 2 * p, uint16_t(0x100 + p));
  // The first piece of each run: 10 leads to 10-13 in steps 1 to 4, and 20 leads to 20 and 21 in
  // steps 6 and 7.
  f.Set(0x987A, 10);
  f.Set(0x987B, 20);
  f.Go();
  std::vector<std::pair<int32_t, int32_t>> loads;  // (word, piece) after each step
  for (int32_t s = 0; s <= 8; s++) {
    const size_t before = g_calls.size();
    QvBfxObjLoadStep(f.ctx, s);
    const bool loads_here = s == 1 || s == 2 || s == 3 || s == 4 || s == 6 || s == 7;
    EXPECT_EQ(g_calls.size() - before, loads_here ? 1u : 0u) << "step " << s;
  }
  const std::vector<std::pair<int32_t, int32_t>> want = {{0x0C00, 10}, {0x0E00, 11}, {0x1000, 12},
                                                         {0x1200, 13}, {0x1400, 20}, {0x1600, 21}};
  for (const HookCall& c : g_calls) loads.emplace_back(c.value, c.choice - 0x100);
  EXPECT_EQ(loads, want);
  // The cursor rests one past the last piece loaded, 21 + 1, and the slot one past the last of the
  // six filled, 0 to 5.
  EXPECT_EQ(f.Get(0xCACE), 22);
  EXPECT_EQ(f.Get(0xCACF), 6);
  EXPECT_EQ(f.Get(0xCAD0), 6);
  // Step numbers outside 0-8 are ignored: there is no load and the cursor stays where it was.
  QvBfxObjLoadStep(f.ctx, 9);
  QvBfxObjLoadStep(f.ctx, -1);
  EXPECT_EQ(g_calls.size(), 6u);
  EXPECT_EQ(f.Get(0xCACE), 22);
}

// ---- The sprite templates ----

struct UnpackFix : Fix {
  // The packet at bank-D1 pointer 0x4000, the header's packet pointer on it.
  void Packet(const std::vector<uint8_t>& data) {
    QvTestRomPutBlock(rom, 0x110000 + 0x4000, QvTestLzLiteralsOnly(data));
    Set16(0x987F, 0x4000);
    // Column positions, 0x08 for column 0 up to 0x78 for column 7.
    for (int32_t n = 0; n < 8; n++) QvTestRomPut8(rom, 0x0CF820 + n, uint8_t(0x08 + 0x10 * n));
  }
};

TEST(SpriteUnpack, AnEntryOfThreeMaskBytesMakesTheSpritesOfItsSetBits) {
  UnpackFix f;
  // The entry reads as a count of 3 mask bytes, the masks 80 00 01, one tile and attribute pair
  // for each set bit, and two bytes that make no template. That is 1 + 3 + 4 + 2 = 10 bytes, and
  // the zero at byte 10 ends the list.
  f.Packet({0x03, 0x80, 0x00, 0x01, 0x21, 0x02, 0x22, 0x04, 0xEE, 0xEE, 0x00});
  // Entry 0 puts its templates at 0x4500 + 0x10. The value at 0xA5E3 is ORed into each attribute,
  // so 0x02 becomes 0x32 and 0x04 becomes 0x34.
  QvTestRomPut16(f.rom, 0x0CF7C0, 0x0010);
  f.Set(0xA5E3, 0x30);
  f.Go();
  QvBfxSpriteUnpack(f.ctx);
  EXPECT_EQ(f.Get16(0x0306), 11);
  EXPECT_EQ(f.Get16(0x2D00 + 11), 0);
  QvBfxSpriteUnpackReset(f.ctx);
  QvBfxSpriteUnpackStep(f.ctx);
  // Column 0 of row 0, then column 7 of row 2.
  EXPECT_EQ(f.Get(0x4510), 0x08);
  EXPECT_EQ(f.Get(0x4511), 0x08);
  EXPECT_EQ(f.Get(0x4512), 0x21);
  EXPECT_EQ(f.Get(0x4513), 0x32);
  EXPECT_EQ(f.Get(0x4514), 0x78);
  EXPECT_EQ(f.Get(0x4515), 0x28);
  EXPECT_EQ(f.Get(0x4516), 0x22);
  EXPECT_EQ(f.Get(0x4517), 0x34);
  EXPECT_EQ(f.Get(0x4518), 0x00);
  EXPECT_EQ(f.Get(0xA05B), 2);
  EXPECT_EQ(f.Get(0xA05C), 0);
  EXPECT_EQ(f.Get(0xA2D3), 0x80);
  EXPECT_EQ(f.Get(0xA2D5), 0x01);
  // The cursor stays on the end: entry 1 at byte 10.
  EXPECT_EQ(f.Get16(0xA650), 1);
  EXPECT_EQ(f.Get16(0xA652), 10);
  QvBfxSpriteUnpackStep(f.ctx);
  EXPECT_EQ(f.Get16(0xA650), 1);
  EXPECT_EQ(f.Get16(0xA652), 10);
}

TEST(SpriteUnpack, AFirstHeaderOfZeroMakesNoTemplates) {
  UnpackFix f;
  f.Packet({0x00, 0x01, 0x80, 0x21, 0x02});
  f.Go();
  for (uint32_t i = 0; i < 64; i++) f.Set(0x4500 + i, 0xAA);
  // A stale count shows that the run clears it even when the list is empty.
  f.Set(0xA05B, 9);
  QvBfxSpriteUnpackAll(f.ctx);
  for (uint32_t i = 0; i < 64; i++) ASSERT_EQ(f.Get(0x4500 + i), 0xAA) << i;
  EXPECT_EQ(f.Get(0xA05B), 0);
  EXPECT_EQ(f.Get16(0xA650), 0);
  EXPECT_EQ(f.Get16(0xA652), 0);
}

TEST(SpriteUnpack, TemplatesAtTheEndOffsetOrPastItAreCountedNotWritten) {
  UnpackFix f;
  f.Packet({0x01, 0xC0, 0x21, 0x02, 0x22, 0x04, 0xEE, 0xEE, 0x00});
  // The first template lands at 0x4500 + 0xBAF9 = 0xFFF9 and still fits. The second would start at
  // 0xFFFD and run past the end of the 64 KB bank, so it is dropped, yet the entry's count still
  // comes to 2.
  QvTestRomPut16(f.rom, 0x0CF7C0, 0xBAF9);
  f.Go();
  f.Set(0xFFFD, 0x99);
  QvBfxSpriteUnpackAll(f.ctx);
  EXPECT_EQ(f.Get(0x4500 + 0xBAF9 + 2), 0x21);
  EXPECT_EQ(f.Get(0xFFFD), 0x99);
  EXPECT_EQ(f.Get(0xFFFF), 0x00);
  EXPECT_EQ(f.Get(0xA05B), 2);
}

TEST(SpriteUnpack, AStepTakesFourEntriesAtMost) {
  UnpackFix f;
  std::vector<uint8_t> data;
  for (int32_t e = 0; e < 5; e++) data.insert(data.end(), {0x01, 0x01, uint8_t(0x40 + e), 0x00, 0xEE, 0xEE});
  data.push_back(0);
  f.Packet(data);
  // Offsets four bytes apart place the single template of each entry directly behind the one
  // before, so template e belongs to entry e.
  for (int32_t e = 0; e < 5; e++) QvTestRomPut16(f.rom, 0x0CF7C0 + 2 * e, uint16_t(4 * e));
  f.Go();
  QvBfxSpriteUnpack(f.ctx);
  QvBfxSpriteUnpackReset(f.ctx);
  QvBfxSpriteUnpackStep(f.ctx);
  EXPECT_EQ(f.Get16(0xA650), 4);
  EXPECT_EQ(f.Get(0x4500 + 4 * 3 + 2), 0x43);
  EXPECT_EQ(f.Get(0x4500 + 4 * 4 + 2), 0x00);
  QvBfxSpriteUnpackStep(f.ctx);
  EXPECT_EQ(f.Get16(0xA650), 5);
  EXPECT_EQ(f.Get(0x4500 + 4 * 4 + 2), 0x44);
  for (uint32_t e = 0; e < 5; e++) EXPECT_EQ(f.Get(0xA05B + e), 1) << e;
}

TEST(ObjReset, EachRecordTakesItsDefaultsAndIsLive) {
  Fix f;
  for (int32_t i = 0; i < 16; i++) {
    QvTestRomPut8(f.rom, 0x1150A2 + 6 * i, uint8_t(0x10 + i));
    QvTestRomPut8(f.rom, 0x1150A3 + 6 * i, uint8_t(0x01 + i));
  }
  f.Go();
  // The fill value shows which bytes the reset leaves alone: from each 8-byte record it writes the
  // first four and keeps byte 4.
  for (uint32_t i = 0; i < 128; i++) f.Set(0x5D00 + i, 0xCC);
  f.Set(0xA5E3, 0x20);
  QvBfxObjReset(f.ctx);
  for (uint32_t i = 0; i < 16; i++) {
    EXPECT_EQ(f.Get(0x5D00 + 8 * i), 0);
    EXPECT_EQ(f.Get(0x5D01 + 8 * i), 0);
    EXPECT_EQ(f.Get(0x5D02 + 8 * i), 0x10 + i);
    // Byte 3 is the ROM default with 0xA5E3 ORed in, so record 0 gets 0x01 | 0x20 = 0x21. The
    // defaults are 6 bytes apart in ROM, the records 8 apart in RAM.
    EXPECT_EQ(f.Get(0x5D03 + 8 * i), (0x01 + i) | 0x20);
    EXPECT_EQ(f.Get(0x5D04 + 8 * i), 0xCC);
    EXPECT_EQ(f.Get(0xA07B + i), 1);
  }
}

// ---- The trace ----

TEST(ObjTrace, PrintsTheObjectStateOnlyWhileAnObjectIsLive) {
  QvTestEnv on("QV_BATTLE_FXOBJTRACE", "1");
  QvBfxObjTestReset();
  Fix f;
  f.ctx->frame = 12;
  QvTestNotes notes;
  QvBfxObjTrace(f.ctx);
  EXPECT_EQ(notes.text, "");
  // One non-zero byte in the group at 0xA1D8 is enough for the line to be printed.
  f.Set(0xA1D8 + 2, 1);
  f.Set(0xA260 + 15, 0xAB);
  f.Set(0xA3DF + 5, 0x7E);
  // The 0xA3DF group is printed as index:value pairs in hex with zero bytes left out, so index 87
  // appears as 57.
  f.Set(0xA3DF + 87, 0x01);
  QvBfxObjTrace(f.ctx);
  const std::string z8 = "0000000000000000", z16 = z8 + z8;
  EXPECT_EQ(notes.text, "fxobj f12 A1A8=" + z8 + " A1B0=" + z8 + " A1B8=" + z8 + " A2C0=" + z8 +
                            " A1D8=0000010000000000 AB5F=" + z8 + " A230=" + z8 + " A260=" + z16.substr(2) +
                            "AB A270=" + z16 + " A240=" + z16 + " A250=" + z16 + " A3DF=05:7E,57:01,\n");
  QvBfxObjTestReset();
}

}  // namespace
