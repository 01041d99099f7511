/*
 * Runs the object sprite loaders against a synthetic ROM and checks the bytes they leave in a
 * work-RAM image. The fixture fills that image with one known value, so a snapshot taken before a
 * load and a diff taken after it show each changed byte. A map of expected bytes is then compared
 * with the diff as a whole, and a stray write fails just like a missing one. The loaders read the
 * ROM, the host's table and the VRAM sink through process-wide settings, which a test installs
 * before loading and the fixture clears afterwards. Later tests compare the game's direct load
 * with the table load and check the object table reset.
 */
#include "field/object_sprites.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "data/lz.h"
#include "data/vram_sink.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "support/lz_writer.h"
#include "support/sprite_tables_rom.h"
#include "support/synthetic_rom.h"

namespace {

using Bytes = std::map<uint32_t, uint8_t>;

// Lets the smart pointer release an image through its own free function, so snapshots go away at
// scope end even when an ASSERT leaves the test early.
struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using Wram = std::unique_ptr<QvWram, WramFree>;

// Enters a word low byte first: 0x8064 becomes 0x64, then 0x80. Both bytes land in the map, so use
// it only where both really change. A diff leaves out a byte that keeps its value, and the
// comparison would then fail.
void Put16(Bytes& b, uint32_t addr, uint16_t v) {
  b[addr] = uint8_t(v);
  b[addr + 1] = uint8_t(v >> 8);
}

// Object n's sprite bytes as a load leaves them (o = 2n).
struct SpriteBytes {
  // Low word of the assembly address. Its bank is a separate byte, so 0xE62000 splits into 0x2000
  // and 0xE6.
  uint16_t assembly;
  uint8_t assemblyBank;
  // A byte offset rather than a palette number: 24 bytes per palette, so palette 7 gives 168.
  uint16_t palette;
  uint8_t block, blockHigh;
  uint16_t frames, durations;
  uint8_t sizeClass;
};

// Covers what the direct and the shared graphics path have in common. The graphics address at
// $1280 and its bank at $1200 are left out because they depend on the path, and each test adds
// them itself.
void PutSprite(Bytes& b, uint32_t o, const SpriteBytes& s) {
  Put16(b, 0x7E1380 + o, s.assembly);
  b[0x7E1300 + o] = s.assemblyBank;
  Put16(b, 0x7E1400 + o, s.palette);
  b[0x7E1480 + o] = s.block;
  b[0x7E1481 + o] = s.blockHigh;
  Put16(b, 0x7E1500 + o, s.frames);
  Put16(b, 0x7E1580 + o, s.durations);
  b[0x7E1201 + o] = s.sizeClass;
}

// Middle-layer priority pair, no animation, facing down.
void PutFresh(Bytes& b, uint32_t o) {
  b[0x7E0C00 + o] = 0x20;
  b[0x7E0C01 + o] = 0x20;
  b[0x7E1680 + o] = 0;
  b[0x7E1681 + o] = 0;
  b[0x7E1600 + o] = 1;
}

// Values wrap at 256. An odd multiplier keeps any 256 consecutive bytes distinct, so a shifted or
// truncated copy shows up.
std::vector<uint8_t> Pattern(int n, int mul, int add) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) v[size_t(i)] = uint8_t(i * mul + add);
  return v;
}

// The ROM is built in SetUp but stays unknown to the loaders until UseRom runs, so a test can
// still add records or shorten the image, or run without a ROM at all.
class ObjectSprites : public testing::Test {
 protected:
  QvTestRom rom = QvTestRomMake();
  Wram wram{QvWramCreate()};
  // Borrowed from the smart pointer above, which must therefore be declared first.
  QvWram* w = wram.get();
  QvTestSpriteTables t;

  void SetUp() override {
    // These resets clear state that outlives a test. The cycle counter in particular is compared
    // with exact totals, so a leftover count would fail later tests.
    QvFieldEngineReset();
    QvLzTestReset();
    QvFieldSpriteGfxCyclesReset();
    // Every byte a load does not write keeps $A5.
    memset(w->bytes, 0xA5, sizeof w->bytes);
    // $FF marks a free entry in the sixteen-entry table of unpacked graphics sets. The tests for
    // shared sets rely on entry 0 being the first one free.
    for (uint32_t a = 0x7E0920; a <= 0x7E092F; a++) QvWramWrite8(w, a, 0xFF);
    // The next free address for unpacked graphics within bank $7F. Each unpacked set moves it on
    // by its length.
    QvWramWrite16(w, 0x7E0071, 0x8000);
    QvTestSpriteTablesPut(rom, t);
    // Party member 2: graphics set 3 straight from bank $D5, assembly set 5,
    // palette 7, frame set 4, size class 1.
    QvTestSpriteRecordPut(rom, 2, {3, 5, 7, 4, 1});
    QvTestSpriteGfxPut(rom, t, 3, 0xD51000);
    QvTestSpriteAsmPut(rom, t, 5, 0xE62000);
    // The three words are the first facing's frames, the next facing's frames and the durations.
    // The gap of 0x40 between the first two yields the block size 0x10 expected in kMember2.
    QvTestSpriteFramesPut(rom, t, 4, 0x9000, 0x9040, 0x9800);
  }
  // The engine keeps these as plain pointers to objects owned by a test, so they are dropped
  // before the next test starts.
  void TearDown() override {
    QvFieldRomSet(nullptr, 0);
    QvFieldSpriteTableSet(nullptr, 0);
    QvVramSinkInstall(nullptr);
  }
  // Passes the address and the current length. Later puts into the image are seen by the loaders,
  // but a resize has to come before this call.
  void UseRom() { QvFieldRomSet(rom.data(), int32_t(rom.size())); }
  // A full copy by value, independent of later loads, which serves as the baseline of a diff.
  Wram Copy() const {
    Wram c{QvWramCreate()};
    *c = *w;
    return c;
  }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(w, a); }
  uint16_t Ram16(uint32_t a) const { return QvWramRead16(w, a); }
  // A shared graphics set whose packet lies at file offset `at` (bank $C0 +
  // at >> 16).
  void SharedSet(int g, int32_t at, const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> packet = QvTestLzCompress(data);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_FALSE(packet.empty());
    QvTestRomPutBlock(rom, at, packet);
    // File offset 0 corresponds to $C00000, so a packet at 0x180000 gets the address $D80000.
    QvTestSpriteGfxPut(rom, t, g, 0xC00000 + uint32_t(at));
  }
};

// The bytes that the record and tables from SetUp produce, whichever object loads them. Block
// size: (0x9040 - 0x9000) >> 2 = 0x10. Other tests copy this and change the palette or size class.
const SpriteBytes kMember2{0x2000, 0xE6, 7 * 24, 0x10, 0x00, 0x9000, 0x9800, 1};

// ---- Party ----

TEST_F(ObjectSprites, PartyLoadLeavesTheRecordsSpriteBytesAndDirectGraphicsAndNothingElse) {
  UseRom();
  const Wram before = Copy();
  QvFieldPartySpriteLoad(w, 3, 2);
  Bytes want;
  PutSprite(want, 6, kMember2);
  // Set 3 lies at $D51000 and is used in place, so the object gets the ROM address and bank. No
  // set entry is taken and the unpack address stays put.
  Put16(want, 0x7E1286, 0x1000);
  want[0x7E1206] = 0xD5;
  PutFresh(want, 6);
  EXPECT_EQ(QvTestWramDiff(*before, *w), want);
}

TEST_F(ObjectSprites, MembersAndObjectsOutOfRangeLoadNothing) {
  // With the ROM installed, an empty diff can only come from the range checks and not from missing
  // tables.
  UseRom();
  const Wram before = Copy();
  for (int member : {-1, 7, 255}) QvFieldPartySpriteLoad(w, 3, member);
  for (int n : {-1, 64, 1000}) {
    QvFieldPartySpriteLoad(w, n, 2);
    QvFieldNpcSpriteLoad(w, n, 2, 3);
    QvFieldEnemySpriteLoad(w, n, 2, 0);
    // The same five values as a ROM record: graphics set, assembly set, palette, frame set and
    // size class.
    const uint8_t r[5] = {3, 5, 7, 4, 1};
    QvFieldSpriteSetup(w, n, r, 1);
  }
  QvFieldNpcSpriteLoad(w, 3, 2, 5);  // kinds other than 3 and 4
  EXPECT_TRUE(QvTestWramDiff(*before, *w).empty());
}

// One facing's block of the frame table: its size >> 2, the high byte kept
// to six bits, from 16-bit differences that may wrap.
TEST_F(ObjectSprites, TheFacingBlockIsTheFrameTablesSizeInFourByteStepsWithSixHighBits) {
  struct Case {
    uint16_t first, next;
    uint8_t lo, hi;
  };
  // Worked values: 0x9400 - 0x9000 = 0x400, and >> 2 gives 0x0100, so low 0x00 and high 0x01.
  // 0x8FFC - 0x9000 wraps to 0xFFFC, which gives 0x3FFF, so 0xFF and 0x3F. A difference of 3
  // shifts down to 0.
  const Case cases[] = {
      {0x9000, 0x9040, 0x10, 0x00}, {0x9000, 0x9400, 0x00, 0x01}, {0x9000, 0x8FFC, 0xFF, 0x3F},
      {0x1234, 0x1234, 0x00, 0x00}, {0x0000, 0xFFFF, 0xFF, 0x3F}, {0x8000, 0x8003, 0x00, 0x00},
  };
  UseRom();
  for (const Case& c : cases) {
    // Rewrites the table after the ROM was installed; the loader reads the same memory, so each
    // case takes effect at once.
    QvTestSpriteFramesPut(rom, t, 9, c.first, c.next, 0x4321);
    const uint8_t r[5] = {3, 5, 7, 9, 1};
    QvFieldSpriteSetup(w, 10, r, 1);
    EXPECT_EQ(Ram(0x7E1494), c.lo) << std::hex << c.first << " " << c.next;
    EXPECT_EQ(Ram(0x7E1495), c.hi) << std::hex << c.first << " " << c.next;
    EXPECT_EQ(Ram16(0x7E1514), c.first);
    EXPECT_EQ(Ram16(0x7E1594), 0x4321);
  }
}

// ---- Ordinary objects ----

TEST_F(ObjectSprites, KindThreeReadsGraphicsStraightFromTheRomAndKeepsTheSpriteNumber) {
  QvTestSpriteRecordPut(rom, 40, {3, 5, 7, 4, 0});
  UseRom();
  const Wram before = Copy();
  QvFieldNpcSpriteLoad(w, 4, 40, 3);
  Bytes want;
  SpriteBytes s = kMember2;
  s.sizeClass = 0;
  PutSprite(want, 8, s);
  Put16(want, 0x7E1288, 0x1000);
  want[0x7E1208] = 0xD5;
  PutFresh(want, 8);
  // Object 4 has offset 8, and the odd addresses are the high bytes of its words at $1B08 and
  // $1108. Kind 3 stores sprite number 40 unchanged, while kind 4 stores it less 7.
  want[0x7E1B09] = 1;
  want[0x7E1109] = 40;
  EXPECT_EQ(QvTestWramDiff(*before, *w), want);
}

// The first load registers the set, unpacks it and charges its cycles. The second finds the set
// number in the table and takes over the address, so neither the unpack address nor the cycle
// total moves.
TEST_F(ObjectSprites, KindFourDecompressesItsSetOnceAndASecondObjectSharesIt) {
  const std::vector<uint8_t> gfx = Pattern(100, 7, 1);
  SharedSet(2, 0x180000, gfx);
  QvTestSpriteRecordPut(rom, 10, {2, 5, 0, 4, 0});
  QvTestSpriteRecordPut(rom, 11, {2, 5, 1, 4, 0});
  UseRom();

  const Wram before = Copy();
  QvFieldNpcSpriteLoad(w, 1, 10, 4);
  Bytes want;
  SpriteBytes s = kMember2;
  s.palette = 0;
  s.sizeClass = 0;
  PutSprite(want, 2, s);
  PutFresh(want, 2);
  want[0x7E1B03] = 1;
  want[0x7E1103] = 3;  // sprite number - 7
  want[0x7E1202] = 0x7F;
  // $01E3 receives the graphics set number of the latest shared load. The second object uses the
  // same set, so this byte is missing from its diff.
  want[0x7E01E3] = 2;
  want[0x7E0920] = 2;
  // The entry's companion byte holds the offset of the object that brought the set in, 2n: 2 for
  // object 1 here, 12 for object 6 in the next test.
  want[0x7E0930] = 2;
  Put16(want, 0x7E1282, 0x8000);
  want[0x7E0071] = 0x64;  // $0072 keeps $80
  // Bytes equal to the fill do not appear in a diff. That happens here: index 60 gives 60 * 7 + 1
  // = 421, which wraps to 0xA5.
  for (size_t k = 0; k < gfx.size(); k++)
    if (gfx[k] != 0xA5) want[0x7F8000 + uint32_t(k)] = gfx[k];
  EXPECT_EQ(QvTestWramDiff(*before, *w), want);
  const int64_t cycles = QvLzCost(rom.data(), int32_t(rom.size()), 0x180000, 1);
  EXPECT_GT(cycles, 0);
  EXPECT_EQ(QvFieldSpriteGfxCycles(), cycles);

  // A fresh baseline, so the second diff holds the second object's bytes alone.
  const Wram middle = Copy();
  QvFieldNpcSpriteLoad(w, 5, 11, 4);
  Bytes second;
  s.palette = 24;
  PutSprite(second, 10, s);
  PutFresh(second, 10);
  second[0x7E1B0B] = 1;
  second[0x7E110B] = 4;
  second[0x7E120A] = 0x7F;
  Put16(second, 0x7E128A, 0x8000);  // $01E3 keeps 2 and $0071 does not move
  EXPECT_EQ(QvTestWramDiff(*middle, *w), second);
  EXPECT_EQ(QvFieldSpriteGfxCycles(), cycles);
}

TEST_F(ObjectSprites, ANewSetIsUnpackedAfterTheLastOneAndTakesTheNextFreeEntry) {
  const std::vector<uint8_t> a = Pattern(100, 7, 1), b = Pattern(50, 3, 2);
  SharedSet(2, 0x180000, a);
  // Placed 0x200 bytes after the first packet so that the two do not overlap.
  SharedSet(4, 0x180200, b);
  QvTestSpriteRecordPut(rom, 10, {2, 5, 0, 4, 0});
  QvTestSpriteRecordPut(rom, 12, {4, 5, 0, 4, 0});
  UseRom();
  QvFieldNpcSpriteLoad(w, 1, 10, 4);
  QvFieldNpcSpriteLoad(w, 6, 12, 4);
  EXPECT_EQ(Ram(0x7E0921), 4);
  EXPECT_EQ(Ram(0x7E0931), 12);
  // The first set took 100 bytes, so the second one starts at 0x8000 + 0x64.
  EXPECT_EQ(Ram16(0x7E128C), 0x8064);
  EXPECT_EQ(Ram16(0x7E0071), 0x8064 + 50);
  for (size_t k = 0; k < b.size(); k++) ASSERT_EQ(Ram(0x7F8064 + uint32_t(k)), b[k]) << k;
  EXPECT_EQ(QvFieldSpriteGfxCycles(), QvLzCost(rom.data(), int32_t(rom.size()), 0x180000, 1) +
                                          QvLzCost(rom.data(), int32_t(rom.size()), 0x180200, 1));
}

TEST_F(ObjectSprites, AFullSetTableLeavesTheObjectWithoutAGraphicsAddress) {
  // Set 20 is chosen because the table is about to hold 0 to 15. A smaller number would be found
  // as already loaded and never need a free entry.
  SharedSet(20, 0x180000, Pattern(64, 1, 0));
  QvTestSpriteRecordPut(rom, 10, {20, 5, 0, 4, 0});
  UseRom();
  for (uint32_t i = 0; i < 16; i++) QvWramWrite8(w, 0x7E0920 + i, uint8_t(i));
  const Wram before = Copy();
  QvFieldNpcSpriteLoad(w, 1, 10, 4);
  const Bytes d = QvTestWramDiff(*before, *w);
  // Still the fill value: the address word was not written at all, rather than set to zero.
  EXPECT_EQ(Ram16(0x7E1282), 0xA5A5);
  EXPECT_EQ(Ram16(0x7E0071), 0x8000);
  // The record's other bytes may change, but nothing may reach the unpack area in bank $7F.
  for (const auto& [addr, v] : d) EXPECT_LT(addr, 0x7F0000u) << std::hex << addr;
  EXPECT_EQ(QvFieldSpriteGfxCycles(), 0);
}

TEST_F(ObjectSprites, UnpackedGraphicsStopAtTheEndOfBank7F) {
  // The values run from 0x40 to 0x5F and never equal the fill, so a byte written past the bank's
  // end would be noticed.
  const std::vector<uint8_t> gfx = Pattern(32, 1, 0x40);
  SharedSet(2, 0x180000, gfx);
  QvTestSpriteRecordPut(rom, 10, {2, 5, 0, 4, 0});
  UseRom();
  QvWramWrite16(w, 0x7E0071, 0xFFF0);
  QvFieldNpcSpriteLoad(w, 1, 10, 4);
  for (uint32_t k = 0; k < 16; k++) EXPECT_EQ(Ram(0x7FFFF0 + k), gfx[k]);
  // The 16 bytes that do not fit are dropped and do not wrap round to the start of the bank.
  for (uint32_t k = 0; k < 16; k++) EXPECT_EQ(Ram(0x7F0000 + k), 0xA5) << k;
  EXPECT_EQ(Ram16(0x7E1282), 0xFFF0);
  // 0xFFF0 + 32 = 0x10010, kept to 16 bits. The address advances by the full length although only
  // half was stored.
  EXPECT_EQ(Ram16(0x7E0071), 0x0010);  // the game's 16-bit advance
}

TEST_F(ObjectSprites, ASharedSetOutsideTheRomBanksIsRegisteredButNotUnpacked) {
  QvTestSpriteGfxPut(rom, t, 2, 0x7F9000);
  QvTestSpriteRecordPut(rom, 10, {2, 5, 0, 4, 0});
  UseRom();
  const Wram before = Copy();
  QvFieldNpcSpriteLoad(w, 1, 10, 4);
  EXPECT_EQ(Ram(0x7E0920), 2);
  EXPECT_EQ(Ram(0x7E0930), 2);
  EXPECT_EQ(Ram16(0x7E1282), 0x8000);
  // The object still gets the current unpack address, but with nothing unpacked the address does
  // not advance.
  EXPECT_EQ(Ram16(0x7E0071), 0x8000);
  for (const auto& [addr, v] : QvTestWramDiff(*before, *w)) EXPECT_LT(addr, 0x7F0000u) << std::hex << addr;
}

TEST_F(ObjectSprites, APacketThatRunsPastTheRomIsNotUnpacked) {
  // $FFFFF0 less $C00000 is file offset 0x3FFFF0, where the next line writes the length word.
  QvTestSpriteGfxPut(rom, t, 2, 0xFFFFF0);  // the packet's length word is the last thing in the image
  QvTestRomPut16(rom, 0x3FFFF0, 0x0100);
  QvTestSpriteRecordPut(rom, 10, {2, 5, 0, 4, 0});
  UseRom();
  QvFieldNpcSpriteLoad(w, 1, 10, 4);
  EXPECT_EQ(Ram16(0x7E1282), 0x8000);
  EXPECT_EQ(Ram16(0x7E0071), 0x8000);
  EXPECT_EQ(QvFieldSpriteGfxCycles(), 0);
}

// ---- Enemies ----

TEST_F(ObjectSprites, EnemyFlagsPickTheModeAndTheFixedSlot) {
  struct Case {
    int flags;
    uint8_t mode;
    uint16_t tileBase, buffer;
  };
  // With d = (flags & 0x7F) + 1, the buffer offset is 32 * d and the tile base is 16 * d, except
  // that d = 1 gives 8. Flags 0x85 give d = 6, so 96 and 192. Bit 7 does not enter d; it changes
  // the mode from 5 to 6.
  const Case cases[] = {
      {0x00, 5, 8, 32}, {0x01, 5, 32, 64}, {0x85, 6, 96, 192}, {0x80, 6, 8, 32}, {0x7F, 5, 2048, 4096},
  };
  QvTestSpriteRecordLongPut(rom, 9, {3, 5, 7, 4, 0});
  UseRom();
  for (const Case& c : cases) {
    QvFieldEnemySpriteLoad(w, 7, 9, c.flags);
    EXPECT_EQ(Ram(0x7E110F), 9);
    EXPECT_EQ(Ram(0x7E110E), c.mode) << c.flags;
    EXPECT_EQ(Ram(0x7E1B0F), 1);
    EXPECT_EQ(Ram16(0x7E0D0E), c.tileBase) << c.flags;
    EXPECT_EQ(Ram16(0x7E170E), c.buffer) << c.flags;
    EXPECT_EQ(Ram(0x7E01E3), 3);
  }
}

// Everything an enemy load with the tables writes, for a sprite that is not
// wide: no staging, tiles or pieces are touched.
TEST_F(ObjectSprites, AnEnemyLoadLeavesItsFixedBytesAndTheRecordsAndNothingElse) {
  const std::vector<uint8_t> gfx = Pattern(40, 9, 4);
  SharedSet(2, 0x180000, gfx);
  QvTestSpriteRecordLongPut(rom, 9, {2, 5, 7, 4, 2});
  UseRom();
  const Wram before = Copy();
  QvFieldEnemySpriteLoad(w, 6, 9, 0x83);  // d = 4
  Bytes want;
  SpriteBytes s = kMember2;
  s.sizeClass = 2;
  PutSprite(want, 12, s);
  PutFresh(want, 12);
  want[0x7E110D] = 9;
  want[0x7E110C] = 6;
  want[0x7E1B0D] = 1;
  want[0x7E120C] = 0x7F;
  Put16(want, 0x7E0D0C, 64);
  Put16(want, 0x7E170C, 128);
  want[0x7E01E3] = 2;
  want[0x7E0920] = 2;
  want[0x7E0930] = 12;
  Put16(want, 0x7E128C, 0x8000);
  // Only the low byte of the unpack address changes: 0x8000 + 40 = 0x8028.
  want[0x7E0071] = uint8_t(gfx.size());
  for (size_t k = 0; k < gfx.size(); k++)
    if (gfx[k] != 0xA5) want[0x7F8000 + uint32_t(k)] = gfx[k];
  EXPECT_EQ(QvTestWramDiff(*before, *w), want);
}

TEST_F(ObjectSprites, EnemyIdsAbove247ReadGraphicsStraightFromTheRom) {
  struct Case {
    int id;
    uint8_t bank;
    uint16_t address;
  };
  // The boundary lies between 247 and 248. Up to 247 the object points into bank $7F, above it the
  // object points at the set's own ROM address.
  const Case cases[] = {{247, 0x7F, 0x8000}, {248, 0xD5, 0x1000}, {255, 0xD5, 0x1000}};
  QvTestSpriteGfxPut(rom, t, 6, 0x7F9000);  // shared, nothing to unpack
  for (const Case& c : cases) {
    QvTestSpriteRecordLongPut(rom, c.id, {uint8_t(c.id == 247 ? 6 : 3), 5, 7, 4, 0});
  }
  UseRom();
  for (const Case& c : cases) {
    QvFieldEnemySpriteLoad(w, 2, c.id, 0);
    EXPECT_EQ(Ram(0x7E1204), c.bank) << c.id;
    EXPECT_EQ(Ram16(0x7E1284), c.address) << c.id;
  }
}

TEST_F(ObjectSprites, TheHostsAttributeTableGivesTheSizeClassUntilTheRecordIsRead) {
  uint8_t table[30] = {};
  // Records are 10 bytes long with the size class at byte 4, so record 2 has it at 24. The 30
  // bytes hold records 0 to 2.
  table[10 * 2 + 4] = 2;
  QvFieldSpriteTableSet(table, sizeof table);
  QvFieldEnemySpriteLoad(w, 1, 2, 0);  // no ROM: the load stops after its fixed bytes
  EXPECT_EQ(Ram(0x7E1203), 2);
  EXPECT_EQ(Ram(0x7E01E3), 0xA5);
  QvFieldEnemySpriteLoad(w, 4, 3, 0);  // record 3 lies past the table
  EXPECT_EQ(Ram(0x7E1209), 0xA5);

  QvTestSpriteRecordLongPut(rom, 2, {3, 5, 7, 4, 1});
  UseRom();
  QvFieldEnemySpriteLoad(w, 1, 2, 0);
  // The ROM's record is read after the host's table and replaces its value of 2.
  EXPECT_EQ(Ram(0x7E1203), 1);
}

TEST_F(ObjectSprites, AWideEnemySendsFrameZerosTilesToWord400AndSetsUpItsPieces) {
  auto image = std::make_unique<QvVramPlain>();
  memset(image->bytes, 0, sizeof image->bytes);
  const QvVramSink sink = QvVramPlainSink(image.get());
  QvVramSinkInstall(&sink);

  // 96 tiles of graphics in one shared set, the assembly entry of frame 0
  // naming tile 95 - k for tile k, then 24 pieces.
  const std::vector<uint8_t> gfx = Pattern(96 * 32, 5, 3);
  SharedSet(6, 0x180000, gfx);
  QvTestSpriteRecordLongPut(rom, 9, {6, 5, 7, 4, 3});
  // File offset 0x262000 is the assembly address $E62000. The reversed order makes a loader that
  // ignores the tile numbers fail.
  for (int k = 0; k < 96; k++) QvTestRomPut16(rom, 0x262000 + 2 * k, uint16_t(95 - k));
  // The pieces follow the 96 tile words, hence 192 bytes in, as pairs of x and y.
  for (int e = 0; e < 24; e++) QvTestRomPutBlock(rom, 0x262000 + 192 + 2 * e, {uint8_t(e * 9), uint8_t(0xF0 - e)});
  UseRom();
  QvFieldEnemySpriteLoad(w, 3, 9, 0x02);  // d = 3: pieces at $4BC0 + 96

  EXPECT_EQ(Ram16(0x7E0D86), 0x3800);
  EXPECT_EQ(Ram(0x7E0F07), 0);
  // VRAM word $400 is byte 0x800, and a tile takes 32 bytes. Tile k must hold the graphics of tile
  // 95 - k.
  for (int k = 0; k < 96; k++)
    for (int b = 0; b < 32; b++)
      ASSERT_EQ(image->bytes[0x800 + 32 * k + b], gfx[size_t(32 * (95 - k) + b)]) << k << " " << b;
  // The first byte after the 96 tiles, 96 * 32 = 3072, must stay untouched.
  EXPECT_EQ(image->bytes[0x800 + 3072], 0);
  for (uint32_t e = 0; e < 24; e++) {
    const uint32_t p = 0x7F4BC0 + 96 + 8 * e;
    EXPECT_EQ(Ram(p + 2), uint8_t(e * 9));
    EXPECT_EQ(Ram(p + 4), uint8_t(0xF0 - e));
    // Pieces lie eight to a row, starting at row 2 of a 16-wide grid, and the number is doubled.
    // Piece 9: 2 * (16 * 3 + 1) = 98.
    EXPECT_EQ(Ram(p + 6), 2 * (16 * ((e >> 3) + 2) + (e & 7)));
    EXPECT_EQ(Ram(p + 7), 0x22);
    for (uint32_t k : {0u, 1u, 3u, 5u}) EXPECT_EQ(Ram(p + k), 0xA5) << e << " " << k;
  }
}

// ---- Without the tables ----

TEST_F(ObjectSprites, ARomShorterThanTheTablesReadsNothing) {
  QvTestSpriteRecordPut(rom, 10, {3, 5, 7, 4, 0});
  QvTestSpriteRecordLongPut(rom, 9, {3, 5, 7, 4, 3});
  // One byte short of the tables' end is enough to turn off each table read. The fixed bytes that
  // need no record are still written.
  rom.resize(size_t(kQvSpriteTablesEnd - 1));
  UseRom();
  const Wram before = Copy();
  QvFieldPartySpriteLoad(w, 3, 2);
  QvFieldNpcSpriteLoad(w, 4, 10, 4);
  QvFieldEnemySpriteLoad(w, 5, 9, 0);
  Bytes want;
  PutFresh(want, 6);
  PutFresh(want, 8);
  want[0x7E1B09] = 1;
  want[0x7E1109] = 3;
  want[0x7E1208] = 0x7F;
  PutFresh(want, 10);
  want[0x7E110B] = 9;
  want[0x7E110A] = 5;
  want[0x7E1B0B] = 1;
  want[0x7E120A] = 0x7F;
  Put16(want, 0x7E0D0A, 8);
  Put16(want, 0x7E170A, 32);
  EXPECT_EQ(QvTestWramDiff(*before, *w), want);
}

// ---- The game's direct load ----

TEST_F(ObjectSprites, TheGamesDirectLoadMatchesTheTableLoadThroughTheDirectPageAddresses) {
  UseRom();
  // The 24-bit table addresses the game keeps: T0-T3 in bank $E4.
  const uint32_t tables[4] = {0xE40000u | t.t0, 0xE40000u | t.t1, 0xE40000u | t.t2, 0xE40000u | t.t3};
  const uint32_t at[4] = {0x7E01AF, 0x7E01B2, 0x7E01B5, 0x7E01B8};
  for (int k = 0; k < 4; k++)
    for (uint32_t b = 0; b < 3; b++) QvWramWrite8(w, at[k] + b, uint8_t(tables[k] >> (8 * b)));

  const Wram before = Copy();
  QvFieldPartySpriteLoad(w, 3, 2);
  // The table load's own diff becomes the expectation; the image is then put back so that the
  // direct load starts from the same bytes.
  Bytes want = QvTestWramDiff(*before, *w);
  *w = *before;

  // Takes the object's offset (6 for object 3) instead of its number. The last argument comes back
  // increased by one and is also stored at $01C7.
  EXPECT_EQ(QvFieldC0SpriteLoad(w, rom.data(), int32_t(rom.size()), 6, 2, 0x1234), 0x1235);
  Put16(want, 0x7E01BF, 10);  // record offset 2 x 5
  Put16(want, 0x7E01C7, 0x1235);
  EXPECT_EQ(QvTestWramDiff(*before, *w), want);
}

TEST_F(ObjectSprites, TheTableReadAddsTheOffsetToTheAddressInTheDirectPage) {
  QvWramWrite8(w, 0x7E0140, 0x00);
  QvWramWrite8(w, 0x7E0141, 0x30);
  QvWramWrite8(w, 0x7E0142, 0x7E);
  QvWramWrite16(w, 0x7E3010, 0xBEEF);
  // Direct page byte $40 is address $0140, which holds the pointer $7E3000; adding $10 reaches the
  // word. The last argument selects a byte (0) or a word (1).
  EXPECT_EQ(QvFieldC0TableRead(w, nullptr, 0, 0x40, 0x10, 0), 0xEF);
  EXPECT_EQ(QvFieldC0TableRead(w, nullptr, 0, 0x40, 0x10, 1), 0xBEEF);
  // A ROM address past the image reads 0.
  QvWramWrite8(w, 0x7E0142, 0xFF);
  EXPECT_EQ(QvFieldC0TableRead(w, rom.data(), 0x100000, 0x40, 0x10, 1), 0);
}

// ---- Object arrays ----

TEST_F(ObjectSprites, TheObjectTableResetGivesTheFirstObjectsTheirStartValues) {
  const uint16_t table[3] = {0x0123, 0x0456, 0x0789};
  const Wram before = Copy();
  QvFieldObjTableReset(w, table, 3);
  Bytes want;
  // The range covers 63 words, objects 0 to 62. Object 63's word at $117E is not part of this
  // fill.
  for (uint32_t a = 0x7E1100; a < 0x7E117E; a += 2) {
    want[a] = 0x80;
    want[a + 1] = 0x00;
  }
  // Runs after the fill because the map keeps the last value entered: for these three objects the
  // 7 at $1100 replaces 0x0080.
  for (uint32_t i = 0; i < 3; i++) {
    const uint32_t o = 2 * i;
    Put16(want, 0x7E1180 + o, table[i]);
    Put16(want, 0x7E1C00 + o, 7);
    Put16(want, 0x7E1000 + o, 4);
    Put16(want, 0x7E1080 + o, 0x8080);
    Put16(want, 0x7E1100 + o, 7);
    Put16(want, 0x7E1800 + o, 0xFF00);
    Put16(want, 0x7E1880 + o, 0xFF00);
    Put16(want, 0x7E1A00 + o, 16);
    Put16(want, 0x7E1A80 + o, 0x0100);
    Put16(want, 0x7E1780 + o, 0);
    Put16(want, 0x7E1C80 + o, 3);
    Put16(want, 0x7E0F80 + o, 0x80);
  }
  EXPECT_EQ(QvTestWramDiff(*before, *w), want);
}

TEST_F(ObjectSprites, TheObjectTableResetStopsAtSixtyFourObjects) {
  std::vector<uint16_t> table(70, 0x1111);
  QvFieldObjTableReset(w, table.data(), 70);
  EXPECT_EQ(Ram16(0x7E11FE), 0x1111);
  // Object 63 lies outside the general fill, so its 7 shows that the per-object start values reach
  // the last object.
  EXPECT_EQ(Ram16(0x7E117E), 7);  // object 63
  // $1200 and $1D00 directly follow the 64 words of their arrays, so entries 64 to 69 must not
  // have been written.
  EXPECT_EQ(Ram(0x7E1200), 0xA5);
  EXPECT_EQ(Ram(0x7E1C80 + 128), 0xA5);
  QvFieldObjTableReset(w, nullptr, 2);  // without a table the script addresses stay
  EXPECT_EQ(Ram16(0x7E1180), 0x1111);
}

}  // namespace
