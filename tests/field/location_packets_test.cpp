/*
 * Runs the packet loaders against a synthetic ROM image and compares what they store with bytes
 * worked out from the uncompressed source data. A test starts from the fixture's blank image and
 * full location, changes the location where its case needs it, calls Place() to write it into the
 * image, then calls a loader on that image. Expected results are mostly whole memory images, so a
 * stray store outside the intended range fails as surely as a wrong byte inside it. The map hooks
 * and the census mask outlive a single load, so they have to be put back after use.
 */
#include "field/location_packets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "data/location_tables.h"
#include "data/vram_sink.h"
#include "field/wram.h"
#include "oracle/census_mask.h"
#include "support/synthetic_location_rom.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Distinct bytes that compress a little: no two packets share a stretch.
Bytes Seq(size_t n, uint8_t seed) {
  // The step of 7 alone would repeat after 256 bytes, so i >> 8 shifts each further stretch by one
  // and every 97th byte gets a bump. With seed 0x10, byte 0 is 0x65, byte 1 is 0x17 and byte 256
  // is 0x11.
  Bytes b(n);
  for (size_t i = 0; i < n; i++) b[i] = uint8_t(seed + i * 7 + (i >> 8) + ((i % 97) == 0 ? 0x55 : 0));
  return b;
}

// Clamps n to the size, so a source shorter than its block gives back what it has instead of
// reading past its end.
Bytes Head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n < b.size() ? n : b.size())); }

// L1 32 x 16, L2 32 x 32, L3 16 x 16, and a property stream of single cells
// and runs (one across a row end, one of 256, one cut off by the map's end).
QvTestMap SmallMap() {
  QvTestMap m;
  // The sizes sit in two-bit fields, where 0 gives 16, 1 gives 32 and 3 gives 64. From the low end
  // 0x51 reads 1, 0, 1, 1: L1 is 32 wide and 16 high, L2 is 32 by 32. In 0x80, bit 7 turns layer 3
  // on and the low bits leave it at 16 by 16. These fields must agree with the cell counts pushed
  // below, as the property stream is found by skipping the layers.
  m.settings = {0x51, 0x80, 0x12, 0x34, 0x9B, 0x37};
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 32; x++) m.layers[0].push_back(uint8_t(1 + x + 3 * y));
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) m.layers[1].push_back(uint8_t(0x80 + 5 * x + y));
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) m.layers[2].push_back(uint8_t(0x40 ^ (x * y)));
  // Bit 7 of an entry's first byte marks a run, which has a fourth byte for its count; a count of
  // 0 means 256. Without bit 7 the entry is three bytes long and covers one cell.
  m.properties = {0x12, 0x34, 0x56,        // cell 0
                  0x85, 0x66, 0x77, 40,    // cells 1-40
                  0x81, 0x01, 0x02, 0x00,  // cells 41-296
                  0x7F, 0x10, 0x20,        // cell 297
                  0x00, 0xAA, 0xBB,        // cell 298
                  0x90, 0x0C, 0x0D, 0xFF}; // cells 299-511: 255 asked, 213 left
  return m;
}

struct Props {
  uint8_t p1, p2, p3;
};
// The answer key for the stream in SmallMap(), written out by hand so that it shares no code with
// the loader. The run flag is not part of the stored value: 0x85 in the stream becomes 0x05 in the
// cell. A change to the stream must be repeated here.
Props SmallMapProps(int cell) {
  if (cell == 0) return {0x12, 0x34, 0x56};
  if (cell <= 40) return {0x05, 0x66, 0x77};
  if (cell <= 296) return {0x01, 0x01, 0x02};
  if (cell == 297) return {0x7F, 0x10, 0x20};
  if (cell == 298) return {0x00, 0xAA, 0xBB};
  return {0x10, 0x0C, 0x0D};
}

// The graphics and assembly packets are longer than the blocks the loaders copy from them, for
// example 5,000 bytes for a 4,096-byte tile assembly, so a loader that fails to cut them off is
// caught without a special case.
QvTestLocation FullLocation() {
  QvTestLocation l;
  for (int i = 0; i < 8; i++) l.gfx[size_t(i)] = Seq(5000 + 100 * size_t(i), uint8_t(0x10 * i));
  l.gfx[6] = Seq(6000, 0x66);  // longer than the 4 KB up to packet 7's place
  l.bg3_gfx = Seq(4500, 0xB3);
  l.tile_asm = Seq(5000, 0xA1);
  l.bg3_asm = Seq(3000, 0xA3);
  l.map_packet = QvTestMapBytes(SmallMap());
  l.script_packet = Seq(300, 0x5C);
  l.palettes = Seq(210, 0x77);
  return l;
}

struct WramDel {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using WramPtr = std::unique_ptr<QvWram, WramDel>;

// A snapshot by value of the whole work RAM, indexed by offset from 0x7E0000. Bank 7F therefore
// starts at 0x10000, and 0x16000 stands for address 0x7F6000.
Bytes Image(QvWram* w) { return Bytes(QvWramBytes(w), QvWramBytes(w) + kQvWramSize); }

class LocationPackets : public ::testing::Test {
 protected:
  void SetUp() override {
    rom = QvTestRomMake();
    loc = FullLocation();
  }
  // The hooks stay set between calls and point at locals of the test that set them, so they must
  // be dropped before the next test loads a map.
  void TearDown() override { QvPacketMapHooksSet(nullptr); }
  // The loaders read the image, not loc, so a change to loc has no effect until this has run.
  void Place() { placed = QvTestLocationPut(rom, loc); }
  int32_t Len() const { return int32_t(rom.size()); }
  QvTestRom rom;
  QvTestLocation loc;
  QvTestLocationPlaced placed{};
};

// ---------------------------------------------------------------------------
// Graphics into video memory.

TEST_F(LocationPackets, TilesLoadSendsSixTilesetBlocksAndTheBg3Block) {
  Place();
  auto vram = std::make_unique<QvVramPlain>();
  QvVramSink sink = QvVramPlainSink(vram.get());
  EXPECT_EQ(QvPacketTilesLoad(rom.data(), Len(), loc.location, &sink), 7);
  Bytes want(65536, 0);
  for (size_t i = 0; i < 6; i++) {
    // The sixth block stops 128 bytes short of 4 KB: it starts at 0x9000 and ends at 0x9F80, while
    // the BG3 block starts at 0xA000.
    Bytes block = Head(loc.gfx[i], i == 5 ? 3968 : 4096);
    std::copy(block.begin(), block.end(), want.begin() + long(0x4000 + 4096 * i));
  }
  Bytes bg3 = Head(loc.bg3_gfx, 4096);
  std::copy(bg3.begin(), bg3.end(), want.begin() + 0xA000);
  EXPECT_EQ(Bytes(vram->bytes, vram->bytes + 65536), want);
}

struct SinkCall {
  uint32_t word;
  int32_t count;
  bool operator==(const SinkCall&) const = default;
};
// Keeps the address and length of a transfer and ignores its data, which suits tests of the order
// and the split into blocks. The user pointer must be a vector of SinkCall.
void Record(void* user, uint32_t word, const uint8_t*, int32_t count) {
  static_cast<std::vector<SinkCall>*>(user)->push_back({word, count});
}

TEST_F(LocationPackets, TilesLoadWritesThroughTheSinkByWordAddress) {
  loc.gfx[2].clear();  // $FF in the list: skipped
  Place();
  std::vector<SinkCall> calls;
  QvVramSink sink{Record, &calls};
  EXPECT_EQ(QvPacketTilesLoad(rom.data(), Len(), loc.location, &sink), 6);
  // Addresses count 16-bit words, so 0x2000 is byte 0x4000 and a 4 KB block advances by 0x800. The
  // skipped packet leaves its place at 0x3000 empty; later blocks do not move down to fill it.
  EXPECT_EQ(calls, (std::vector<SinkCall>{
                       {0x2000, 4096}, {0x2800, 4096}, {0x3800, 4096}, {0x4000, 4096}, {0x4800, 3968}, {0x5000, 4096}}));
}

TEST_F(LocationPackets, ShortGraphicsPacketFillsItsBlockWithZerosAfterIt) {
  // Packet 3 is short; the longer packets before it went through the same
  // buffer, and none of their bytes may follow it into video memory.
  loc.gfx[3] = Seq(100, 0x01);
  Place();
  auto vram = std::make_unique<QvVramPlain>();
  // A filler other than zero tells a zero that was written from a byte that was not touched.
  memset(vram->bytes, 0xEE, sizeof vram->bytes);
  QvVramSink sink = QvVramPlainSink(vram.get());
  EXPECT_EQ(QvPacketTilesLoad(rom.data(), Len(), loc.location, &sink), 7);
  const uint8_t* block3 = vram->bytes + 0x4000 + 3 * 4096;
  EXPECT_EQ(Bytes(block3, block3 + 100), loc.gfx[3]);
  EXPECT_EQ(Bytes(block3 + 100, block3 + 4096), Bytes(4096 - 100, 0));
  EXPECT_EQ(vram->bytes[0x3FFF], 0xEE);
  // Packet 5's block is 3,968 bytes: the rest of its 4 KB stays.
  EXPECT_EQ(vram->bytes[0x9F7F], loc.gfx[5][3967]);
  EXPECT_EQ(vram->bytes[0x9F80], 0xEE);
}

TEST_F(LocationPackets, NoTilesetOrNoBg3SetLoadsOnlyTheOther) {
  struct Case {
    uint8_t tileset, bg3;
    int sent;
  } cases[] = {{kQvLocNone, 0x31, 1}, {0x03, kQvLocNone, 6}, {kQvLocNone, kQvLocNone, 0}};
  for (const Case& c : cases) {
    // A fresh image for each case keeps the packets and pointers of the case before out of this
    // one.
    rom = QvTestRomMake();
    loc.tileset = c.tileset;
    loc.bg3_set = c.bg3;
    Place();
    std::vector<SinkCall> calls;
    QvVramSink sink{Record, &calls};
    EXPECT_EQ(QvPacketTilesLoad(rom.data(), Len(), loc.location, &sink), c.sent);
    EXPECT_EQ(int(calls.size()), c.sent);
    // The BG3 block goes last, after whatever the tileset sends, and keeps its address when there
    // is no tileset. Both cases with a BG3 set send at least one block, so back() has an element.
    if (c.bg3 != kQvLocNone) {
      EXPECT_EQ(calls.back().word, 0x5000u);
    }
  }
}

TEST_F(LocationPackets, TilesHiLoadDecompressesPackets6And7IntoBank7F) {
  Place();
  WramPtr w(QvWramCreate());
  Bytes want = Image(w.get());
  // The order of the two copies matters. Packet 6 is 6,000 bytes and runs to 0x17770, so packet 7,
  // placed at 0x17000, overwrites its last 1,904 bytes.
  std::copy(loc.gfx[6].begin(), loc.gfx[6].end(), want.begin() + 0x16000);
  std::copy(loc.gfx[7].begin(), loc.gfx[7].end(), want.begin() + 0x17000);
  EXPECT_EQ(QvPacketTilesHiLoad(rom.data(), Len(), loc.location, w.get()), 2);
  EXPECT_EQ(Image(w.get()), want);
}

TEST_F(LocationPackets, TilesHiLoadStopsPacket7AtTheEndOfTheBank) {
  // Packet 7 has 0x9000 bytes from 0x17000 to the end of work RAM at 0x20000. Exactly 36,864 bytes
  // fit and both packets count; with one byte more, the result counts packet 6 alone.
  loc.gfx[7] = Bytes(36864, 0x77);
  Place();
  WramPtr w(QvWramCreate());
  EXPECT_EQ(QvPacketTilesHiLoad(rom.data(), Len(), loc.location, w.get()), 2);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7FFFFF), 0x77);
  rom = QvTestRomMake();
  loc.gfx[7] = Bytes(36865, 0x77);
  Place();
  EXPECT_EQ(QvPacketTilesHiLoad(rom.data(), Len(), loc.location, w.get()), 1);
}

// ---------------------------------------------------------------------------
// Tile assemblies.

TEST_F(LocationPackets, AssembliesAreClearedThenGetTheirFirstBytes) {
  loc.bg3_asm = Seq(700, 0x3A);  // shorter than its 2,048 bytes
  Place();
  // The 0xCC filler shows the clearing: the BG3 packet gives 700 bytes, and the other 1,348 must
  // come out as zero. The tile assembly shows the opposite case, 5,000 bytes cut to 4,096.
  Bytes tiles(kQvTileAsmSize, 0xCC), bg3(kQvBg3AsmSize, 0xCC);
  EXPECT_EQ(QvPacketTileAsmLoad(rom.data(), Len(), loc.location, tiles.data()), 1);
  EXPECT_EQ(QvPacketBg3AsmLoad(rom.data(), Len(), loc.location, bg3.data()), 1);
  EXPECT_EQ(tiles, Head(loc.tile_asm, 4096));
  Bytes want = loc.bg3_asm;
  want.resize(kQvBg3AsmSize, 0);
  EXPECT_EQ(bg3, want);
}

// With no set there is nothing to load, and the loader returns before it clears, so the caller's
// old contents survive. This differs from a set whose packet fails, which leaves zeros.
TEST_F(LocationPackets, AssemblyOfNoSetLeavesItsDestinationAlone) {
  loc.tileset = kQvLocNone;
  loc.bg3_set = kQvLocNone;
  Place();
  Bytes tiles(kQvTileAsmSize, 0xCC), bg3(kQvBg3AsmSize, 0xCC);
  EXPECT_EQ(QvPacketTileAsmLoad(rom.data(), Len(), loc.location, tiles.data()), 0);
  EXPECT_EQ(QvPacketBg3AsmLoad(rom.data(), Len(), loc.location, bg3.data()), 0);
  EXPECT_EQ(tiles, Bytes(kQvTileAsmSize, 0xCC));
  EXPECT_EQ(bg3, Bytes(kQvBg3AsmSize, 0xCC));
}

TEST_F(LocationPackets, AssemblyThatDoesNotDecompressStaysCleared) {
  Place();
  // Point the tile assembly at zero bytes (an empty packet) and the BG3
  // assembly at a packet whose first reference reaches before its start.
  QvTestRomPutPtr(rom, kQvTileAsmPtrTable + 3 * loc.tileset, 0xC00000 + 0x3F0000);
  QvTestRomPutBlock(rom, 0x3F1000, QvTestLzRefBeforeStart());
  QvTestRomPutPtr(rom, kQvBg3AsmPtrTable + 3 * loc.bg3_set, 0xC00000 + 0x3F1000);
  Bytes tiles(kQvTileAsmSize, 0xCC), bg3(kQvBg3AsmSize, 0xCC);
  EXPECT_EQ(QvPacketTileAsmLoad(rom.data(), Len(), loc.location, tiles.data()), 0);
  EXPECT_EQ(QvPacketBg3AsmLoad(rom.data(), Len(), loc.location, bg3.data()), 0);
  EXPECT_EQ(tiles, Bytes(kQvTileAsmSize, 0));
  EXPECT_EQ(bg3, Bytes(kQvBg3AsmSize, 0));
}

TEST_F(LocationPackets, AssemblyPointerPastTheImageLoadsNothing) {
  Place();
  // The image ends one byte into the tile-assembly pointer.
  const int32_t len = kQvTileAsmPtrTable + 3 * loc.tileset + 1;
  Bytes tiles(kQvTileAsmSize, 0xCC);
  EXPECT_EQ(QvPacketTileAsmLoad(rom.data(), len, loc.location, tiles.data()), 0);
  EXPECT_EQ(tiles, Bytes(kQvTileAsmSize, 0xCC));
}

// ---------------------------------------------------------------------------
// The map.

TEST_F(LocationPackets, MapByteReadsTheDecompressedPacket) {
  Place();
  const Bytes& m = loc.map_packet;
  // Offsets 4, 5 and 6 step across the end of the six settings bytes into the first layer's cells.
  // Outside the packet the result is -1, which no byte value can be mistaken for.
  for (int n : {0, 1, 4, 5, 6, int(m.size()) - 1})
    EXPECT_EQ(QvPacketMapByte(rom.data(), Len(), loc.location, n), m[size_t(n)]) << n;
  EXPECT_EQ(QvPacketMapByte(rom.data(), Len(), loc.location, int(m.size())), -1);
  EXPECT_EQ(QvPacketMapByte(rom.data(), Len(), loc.location, -1), -1);
}

TEST_F(LocationPackets, MapLoadUnpacksLayersAndPropertiesByteForByte) {
  Place();
  WramPtr w(QvWramCreate());
  Bytes want = Image(w.get());
  const Bytes& m = loc.map_packet;
  std::copy(m.begin(), m.end(), want.begin() + 0xB500);
  const QvTestMap src = SmallMap();
  // Rows in work RAM are 256 bytes apart whatever the layer's width, while the source rows are
  // packed at the layer's own width. Three layers and the first property byte share a row, 64
  // bytes apart: 0x3000, 0x3040, 0x3080 and 0x30C0.
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 32; x++) want[size_t(0x3000 + 256 * y + x)] = src.layers[0][size_t(32 * y + x)];
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) want[size_t(0x3040 + 256 * y + x)] = src.layers[1][size_t(32 * y + x)];
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) want[size_t(0x3080 + 256 * y + x)] = src.layers[2][size_t(16 * y + x)];
  for (int cell = 0; cell < 512; cell++) {
    // Properties follow the size of layer 1, here 32 by 16, and are numbered along its rows. Cell
    // 40 is row 1, column 8, so its offset is 264 and its first byte lands at 0x31C8.
    const size_t i = size_t(256 * (cell / 32) + cell % 32);
    const Props p = SmallMapProps(cell);
    want[0x30C0 + i] = p.p1;
    want[0x7000 + i] = p.p2;
    want[0x7040 + i] = p.p3;
  }
  EXPECT_EQ(QvPacketMapLoad(rom.data(), Len(), loc.location, w.get()), 1);
  const Bytes got = Image(w.get());
  ASSERT_EQ(got.size(), want.size());
  // Going byte by byte stops at the first difference and names its offset, which a comparison of
  // two 128 KB vectors would bury.
  for (size_t k = 0; k < got.size(); k++) ASSERT_EQ(got[k], want[k]) << "at $" << std::hex << k;
}

struct Note {
  int calls = 0;
  uint32_t first = 0, end = 0;
};
// Keeps the last range and the number of calls, so a test can tell one report from several. The
// end is exclusive.
void NoteWrite(void* user, uint32_t first, uint32_t end) {
  Note* n = static_cast<Note*>(user);
  n->calls++;
  n->first = first;
  n->end = end;
}

TEST_F(LocationPackets, MapLoadMarksEveryByteItStoresAndNotesTheRawCopy) {
  Place();
  WramPtr w(QvWramCreate());
  Bytes marks(kQvMapMarkCount, 0);
  Note note;
  QvMapLoadHooks hooks{marks.data(), NoteWrite, &note};
  QvPacketMapHooksSet(&hooks);
  ASSERT_EQ(QvPacketMapLoad(rom.data(), Len(), loc.location, w.get()), 1);
  EXPECT_EQ(note.calls, 1);
  EXPECT_EQ(note.first, 0xB500u);
  EXPECT_EQ(note.end, 0xB500u + uint32_t(loc.map_packet.size()));
  Bytes want(kQvMapMarkCount, 0);
  // The mark array starts at address 0x3000, so that base is taken off: column 31, row 15 of the
  // 0x7040 plane is index 0x4F5F. The raw copy at 0xB500 gets no marks and is reported through the
  // callback instead.
  auto mark = [&](int x, int y, uint32_t base) { want[base - 0x3000 + 256 * uint32_t(y) + uint32_t(x)] = 1; };
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 32; x++) {
      mark(x, y, 0x3000);
      mark(x, y, 0x30C0);
      mark(x, y, 0x7000);
      mark(x, y, 0x7040);
    }
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) mark(x, y, 0x3040);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) mark(x, y, 0x3080);
  EXPECT_EQ(marks, want);
  // Hooks cleared: the next load marks nothing.
  QvPacketMapHooksSet(nullptr);
  Bytes none(kQvMapMarkCount, 0);
  marks.assign(kQvMapMarkCount, 0);
  ASSERT_EQ(QvPacketMapLoad(rom.data(), Len(), loc.location, w.get()), 1);
  EXPECT_EQ(marks, none);
  EXPECT_EQ(note.calls, 1);
}

TEST_F(LocationPackets, MissingStreamBytesReadAsZeroAndAMissingCountAs256) {
  // L1 64 x 64, L2 16 x 16, byte 1 bit 7 clear: no layer 3 cells, so the
  // stream starts right after layer 2. It holds one run without its count.
  QvTestMap m;
  // Byte 1 is 0x05 on purpose: with bit 7 clear its size bits must not bring in a layer 3, or the
  // stream would be looked for too far on.
  m.settings = {0x0F, 0x05, 0, 0, 0, 0};
  m.layers[0] = Bytes(64 * 64, 0x11);
  m.layers[1] = Bytes(16 * 16, 0x22);
  m.properties = {0x81, 0x02, 0x03};
  loc.map_packet = QvTestMapBytes(m);
  Place();
  WramPtr w(QvWramCreate());
  // The filler covers the layers and property planes, so a cell stored as zero differs from one
  // never stored.
  memset(QvWramBytes(w.get()) + 0x3000, 0xAA, 0xB000 - 0x3000);
  // The mark array is exactly its size on the heap: a store past $7FFF must
  // not mark outside it.
  std::unique_ptr<uint8_t[]> marks(new uint8_t[kQvMapMarkCount]());
  QvMapLoadHooks hooks{marks.get(), nullptr, nullptr};
  QvPacketMapHooksSet(&hooks);
  ASSERT_EQ(QvPacketMapLoad(rom.data(), Len(), loc.location, w.get()), 1);
  for (int cell = 0; cell < 64 * 64; cell++) {
    const uint32_t i = 256 * uint32_t(cell / 64) + uint32_t(cell % 64);
    // The absent count reads as 0, which means 256, so the run fills the first four rows of 64
    // cells with 1, 2, 3. After that the stream reads as zeros, each a single cell with zero
    // properties, up to cell 4,095.
    const uint8_t p1 = cell < 256 ? 1 : 0, p2 = cell < 256 ? 2 : 0, p3 = cell < 256 ? 3 : 0;
    ASSERT_EQ(QvWramRead8(w.get(), 0x7E30C0 + i), p1) << cell;
    ASSERT_EQ(QvWramRead8(w.get(), 0x7E7000 + i), p2) << cell;
    ASSERT_EQ(QvWramRead8(w.get(), 0x7E7040 + i), p3) << cell;
  }
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E3080), 0xAA);  // no layer 3
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E304F), 0x22);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E3050), 0xAA);  // layer 2 is 16 wide
  EXPECT_EQ(marks[0x7F3F - 0x3000], 1);             // $7000 row 15, column 63
  EXPECT_EQ(marks[0x7F7F - 0x3000], 1);             // $7040 row 15, column 63
}

TEST_F(LocationPackets, RawCopyTakesTheFirst19200Bytes) {
  QvTestMap m;
  m.settings = {0xFF, 0x8F, 0, 0, 0, 0};  // three layers of 64 x 64
  for (int l = 0; l < 3; l++) m.layers[size_t(l)] = Seq(4096, uint8_t(0x30 * l));
  for (int c = 0; c < 4096; c++) {
    // Masking with 0x7F keeps bit 7 clear, so no entry turns into a run and the stream has its
    // full length of 12,288 bytes.
    m.properties.push_back(uint8_t(c & 0x7F));
    m.properties.push_back(uint8_t(c >> 4));
    m.properties.push_back(uint8_t(c));
  }
  loc.map_packet = QvTestMapBytes(m);
  Place();
  WramPtr w(QvWramCreate());
  Note note;
  QvMapLoadHooks hooks{nullptr, NoteWrite, &note};
  QvPacketMapHooksSet(&hooks);
  ASSERT_EQ(QvPacketMapLoad(rom.data(), Len(), loc.location, w.get()), 1);
  const Bytes got = Image(w.get());
  // From 0xB500 to the end of the bank there is room for 19,200 bytes, but the packet has 24,582:
  // 6 settings, 12,288 cells and 12,288 property bytes.
  EXPECT_EQ(Bytes(got.begin() + 0xB500, got.begin() + 0x10000), Head(loc.map_packet, 19200));
  EXPECT_EQ(note.end, 0x10000u);
  // The last cell (63, 63).
  EXPECT_EQ(got[0x30C0 + 0x3F3F], 4095 & 0x7F);
  EXPECT_EQ(got[0x7000 + 0x3F3F], uint8_t(4095 >> 4));
  EXPECT_EQ(got[0x7040 + 0x3F3F], uint8_t(4095));
}

TEST_F(LocationPackets, SixByteMapGivesZeroCellsAndProperties) {
  loc.map_packet = {0x00, 0x00, 0x01, 0x02, 0x03, 0x04};  // L1 and L2 16 x 16, no L3
  Place();
  WramPtr w(QvWramCreate());
  memset(QvWramBytes(w.get()) + 0x3000, 0xAA, 0xB000 - 0x3000);
  Bytes want = Image(w.get());
  std::copy(loc.map_packet.begin(), loc.map_packet.end(), want.begin() + 0xB500);
  // Cells missing from the packet are stored as zero, not skipped, for both layers and the three
  // property planes. Base 0x3080 is left out because there is no layer 3, so its filler must stay.
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++)
      for (uint32_t base : {0x3000u, 0x3040u, 0x30C0u, 0x7000u, 0x7040u}) want[base + 256 * uint32_t(y) + uint32_t(x)] = 0;
  ASSERT_EQ(QvPacketMapLoad(rom.data(), Len(), loc.location, w.get()), 1);
  EXPECT_EQ(Image(w.get()), want);
}

TEST_F(LocationPackets, MapShorterThanSixBytesLoadsNothing) {
  // The settings need six bytes. With five the load stops before its first store, so not even the
  // raw copy appears.
  loc.map_packet = {0x00, 0x00, 0x01, 0x02, 0x03};
  Place();
  WramPtr w(QvWramCreate());
  const Bytes before = Image(w.get());
  EXPECT_EQ(QvPacketMapLoad(rom.data(), Len(), loc.location, w.get()), 0);
  EXPECT_EQ(Image(w.get()), before);
}

TEST_F(LocationPackets, MapLoadStoresThroughTheCensusMarkingWriter) {
  Place();
  WramPtr w(QvWramCreate());
  // The mask is global, so marks from earlier writes are wiped first, and recording is switched on
  // around the load alone. Each of the three stores has a probe: raw copy, layer cells and
  // property planes.
  memset(qvCensusWriteMask.mask, 0, sizeof qvCensusWriteMask.mask);
  qvCensusWriteMask.on = 1;
  ASSERT_EQ(QvPacketMapLoad(rom.data(), Len(), loc.location, w.get()), 1);
  qvCensusWriteMask.on = 0;
  EXPECT_EQ(qvCensusWriteMask.mask[0xB500], 0xFF);
  EXPECT_EQ(qvCensusWriteMask.mask[0x3000], 0xFF);
  EXPECT_EQ(qvCensusWriteMask.mask[0x7040], 0xFF);
  EXPECT_EQ(qvCensusWriteMask.mask[0x3000 + 32], 0x00);  // layer 1 is 32 wide
  memset(qvCensusWriteMask.mask, 0, sizeof qvCensusWriteMask.mask);
}

// ---------------------------------------------------------------------------
// The common preconditions, and a whole location in the game's order.

TEST_F(LocationPackets, EveryLoaderRefusesABadLocationOrImage) {
  Place();
  const uint32_t l = loc.location;
  // A header is 14 bytes, so this length takes in all but the last byte of this location's header.
  const int32_t short_len = kQvLocHeaderTable + 14 * int32_t(l) + 13;
  struct Case {
    const char* name;
    const uint8_t* rom;
    int32_t len;
    uint32_t location;
  } cases[] = {{"location 512", rom.data(), Len(), 512},
               {"image one byte short of the header", rom.data(), short_len, l},
               {"no image", nullptr, Len(), l}};
  WramPtr w(QvWramCreate());
  const Bytes before = Image(w.get());
  Bytes asm1(kQvTileAsmSize, 0xCC), asm3(kQvBg3AsmSize, 0xCC);
  std::vector<SinkCall> calls;
  QvVramSink sink{Record, &calls};
  for (const Case& c : cases) {
    EXPECT_EQ(QvPacketTilesLoad(c.rom, c.len, c.location, &sink), 0) << c.name;
    EXPECT_EQ(QvPacketTilesHiLoad(c.rom, c.len, c.location, w.get()), 0) << c.name;
    EXPECT_EQ(QvPacketTileAsmLoad(c.rom, c.len, c.location, asm1.data()), 0) << c.name;
    EXPECT_EQ(QvPacketBg3AsmLoad(c.rom, c.len, c.location, asm3.data()), 0) << c.name;
    // Failure is -1 here and not 0, because 0 is a valid byte of a map.
    EXPECT_EQ(QvPacketMapByte(c.rom, c.len, c.location, 0), -1) << c.name;
    EXPECT_EQ(QvPacketMapLoad(c.rom, c.len, c.location, w.get()), 0) << c.name;
  }
  // The destinations are shared by the three cases and checked once at the end, so a store made by
  // a refused call in any of them shows up here.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Image(w.get()), before);
  EXPECT_EQ(asm1, Bytes(kQvTileAsmSize, 0xCC));
  EXPECT_EQ(asm3, Bytes(kQvBg3AsmSize, 0xCC));
  // No destination.
  EXPECT_EQ(QvPacketTilesLoad(rom.data(), Len(), l, nullptr), 0);
  EXPECT_EQ(QvPacketTilesHiLoad(rom.data(), Len(), l, nullptr), 0);
  EXPECT_EQ(QvPacketTileAsmLoad(rom.data(), Len(), l, nullptr), 0);
  EXPECT_EQ(QvPacketBg3AsmLoad(rom.data(), Len(), l, nullptr), 0);
  EXPECT_EQ(QvPacketMapLoad(rom.data(), Len(), l, nullptr), 0);
}

TEST_F(LocationPackets, WholeLocationLandsInTheWorkRamAndVideoMemory) {
  Place();
  WramPtr w(QvWramCreate());
  auto vram = std::make_unique<QvVramPlain>();
  QvVramSink sink = QvVramPlainSink(vram.get());
  uint8_t* ram = QvWramBytes(w.get());

  // What the loads leave, in the order the location load runs them.
  Bytes want = Image(w.get());
  std::copy(loc.gfx[6].begin(), loc.gfx[6].end(), want.begin() + 0x16000);
  std::copy(loc.gfx[7].begin(), loc.gfx[7].end(), want.begin() + 0x17000);
  {
    // The unpacked planes are taken from a load into separate work RAM, as their contents are
    // checked cell by cell elsewhere. What is tested here is that the other loads leave them
    // intact.
    WramPtr scratch(QvWramCreate());
    ASSERT_EQ(QvPacketMapLoad(rom.data(), Len(), loc.location, scratch.get()), 1);
    for (uint32_t a = 0x3000; a < 0xB000; a++) want[a] = QvWramBytes(scratch.get())[a];
    std::copy(loc.map_packet.begin(), loc.map_packet.end(), want.begin() + 0xB500);
  }
  // The tile assembly fills 0xB000 to 0xBFFF and so overwrites the raw map copy that starts at
  // 0xB500. It has to be loaded after the map; the other way round, map bytes would end up in the
  // assembly.
  Bytes tiles = Head(loc.tile_asm, 4096);
  std::copy(tiles.begin(), tiles.end(), want.begin() + 0xB000);
  Bytes bg3 = Head(loc.bg3_asm, 2048);
  std::copy(bg3.begin(), bg3.end(), want.begin() + 0xC000);

  EXPECT_EQ(QvPacketTilesLoad(rom.data(), Len(), loc.location, &sink), 7);
  EXPECT_EQ(QvPacketTilesHiLoad(rom.data(), Len(), loc.location, w.get()), 2);
  EXPECT_EQ(QvPacketMapLoad(rom.data(), Len(), loc.location, w.get()), 1);
  // The assembly loaders take a plain pointer, so the place in work RAM is the caller's choice,
  // unlike the map and the high tiles, which have fixed addresses.
  EXPECT_EQ(QvPacketTileAsmLoad(rom.data(), Len(), loc.location, ram + 0xB000), 1);
  EXPECT_EQ(QvPacketBg3AsmLoad(rom.data(), Len(), loc.location, ram + 0xC000), 1);
  EXPECT_EQ(Image(w.get()), want);
  // The first byte of the first tileset block and the last byte of the BG3 block, the two ends of
  // the range sent to video memory.
  EXPECT_EQ(vram->bytes[0x4000], loc.gfx[0][0]);
  EXPECT_EQ(vram->bytes[0xAFFF], loc.bg3_gfx[4095]);
}

}  // namespace
