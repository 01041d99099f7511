/*
 * Checks the readers of the location tables against bytes planted at known places in a synthetic
 * ROM: records of fixed size are found by index, two-byte fields are read low byte first and
 * 24-bit pointers become file offsets. Failure cases shorten the length argument and leave the
 * buffer whole, often to one byte less than the read needs; they expect 0, or -1 from a function
 * that returns an offset. Each test builds its own image, but the last also loads excerpts that
 * the reader consults without being passed them, so it has to unload them again.
 */
#include "data/location_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/asset_container.h"
#include "data/rom_view.h"
#include "support/container_writer.h"
#include "support/synthetic_rom.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(LocationTables, HeaderFieldsComeFromTheFourteenBytes) {
  QvTestRom rom = QvTestRomMake();
  // The map number 0x1234 is stored as 34 12 at bytes 4 and 5, the script number 0x0178 as 78 01
  // at bytes 8 and 9. The 0xEE bytes between them would show up in either field if it were read
  // from the wrong offset.
  QvTestRomPutBlock(rom, kQvLocHeaderTable + 14 * 0x1F3,
                    {0x85, 0x03, 0xFF, 0x07, 0x34, 0x12, 0xEE, 0xEE, 0x78, 0x01, 0x02, 0x03, 0x1E, 0x0F});
  QvLocHeader h{};
  ASSERT_EQ(QvLocHeaderRead(rom.data(), int32_t(rom.size()), 0x1F3, &h), 1);
  EXPECT_EQ(h.song, 0x85);
  EXPECT_EQ(h.tileset, 0x03);
  EXPECT_EQ(h.bg3_set, 0xFF);
  EXPECT_EQ(h.palette_set, 0x07);
  EXPECT_EQ(h.map, 0x1234);
  EXPECT_EQ(h.script, 0x0178);
  EXPECT_EQ(h.bounds[0], 0x02);
  EXPECT_EQ(h.bounds[3], 0x0F);
}

TEST(LocationTables, HeaderNeedsALocationBelow512AndItsBytesInside) {
  QvTestRom rom = QvTestRomMake();
  QvLocHeader h{};
  // One past the last byte of record 10, so this length just fits the record and one less cuts off
  // its final bounds byte.
  const int32_t end_of_10 = kQvLocHeaderTable + 14 * 10 + 14;
  EXPECT_EQ(QvLocHeaderRead(rom.data(), end_of_10, 10, &h), 1);
  EXPECT_EQ(QvLocHeaderRead(rom.data(), end_of_10 - 1, 10, &h), 0);
  EXPECT_EQ(QvLocHeaderRead(rom.data(), int32_t(rom.size()), 511, &h), 1);
  EXPECT_EQ(QvLocHeaderRead(rom.data(), int32_t(rom.size()), 512, &h), 0);
  EXPECT_EQ(QvLocHeaderRead(nullptr, int32_t(rom.size()), 0, &h), 0);
  EXPECT_EQ(QvLocHeaderInside(rom.data(), end_of_10 - 1, 10), 0);
}

TEST(LocationTables, PointersAreConsoleAddressesFoldedToFileOffsets) {
  QvTestRom rom = QvTestRomMake();
  struct Case {
    // The offset is the low 22 bits of the address: 0xE81000 & 0x3FFFFF is 0x281000. 0x481000
    // loses bit 22 in the same way and gives 0x081000.
    uint32_t console;
    int32_t offset;
  } cases[] = {{0xC01234, 0x001234}, {0xFFFFFF, 0x3FFFFF}, {0xE81000, 0x281000}, {0x481000, 0x081000}};
  uint32_t index = 0;
  for (const Case& c : cases) {
    QvTestRomPutPtr(rom, kQvMapPtrTable + 3 * int32_t(index), c.console);
    EXPECT_EQ(QvLocMapPacket(rom.data(), int32_t(rom.size()), uint16_t(index)), c.offset) << std::hex << c.console;
    index++;
  }
  // Each table by its own index.
  QvTestRomPutPtr(rom, kQvGfxPtrTable + 3 * 0x31, 0xD00010);
  QvTestRomPutPtr(rom, kQvScriptPtrTable + 3 * 0x2FF, 0xD00020);
  // This table and the next use the same index with different targets, so reading one in place of
  // the other gives a wrong offset.
  QvTestRomPutPtr(rom, kQvTileAsmPtrTable + 3 * 0x07, 0xD00030);
  QvTestRomPutPtr(rom, kQvBg3AsmPtrTable + 3 * 0x07, 0xD00040);
  const int32_t len = int32_t(rom.size());
  EXPECT_EQ(QvLocGfxPacket(rom.data(), len, 0x31), 0x100010);
  EXPECT_EQ(QvLocScriptPacket(rom.data(), len, 0x2FF), 0x100020);
  EXPECT_EQ(QvLocTileAsmPacket(rom.data(), len, 0x07), 0x100030);
  EXPECT_EQ(QvLocBg3AsmPacket(rom.data(), len, 0x07), 0x100040);
}

TEST(LocationTables, PointerWhoseBytesPassTheImageIsNone) {
  QvTestRom rom = QvTestRomMake();
  const int32_t at = kQvMapPtrTable + 3 * 5;
  QvTestRomPutPtr(rom, at, 0xC01234);
  EXPECT_EQ(QvLocPointer(rom.data(), at + 3, kQvMapPtrTable, 5), 0x1234);
  EXPECT_EQ(QvLocPointer(rom.data(), at + 2, kQvMapPtrTable, 5), -1);
  EXPECT_EQ(QvLocPointer(nullptr, at + 3, kQvMapPtrTable, 5), -1);
  // Three times this index wraps to -3 in 32 bits, which would point just before the table and
  // inside the image, so the bound has to hold without that wrap.
  EXPECT_EQ(QvLocPointer(rom.data(), int32_t(rom.size()), kQvScriptPtrTable, 0xFFFFFFFFu), -1);
}

TEST(LocationTables, TilesetListAndPaletteSetAreReadWholeOrNotAtAll) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPutBlock(rom, kQvTilesetListTable + 8 * 4, {1, 2, 3, 4, 5, 6, 7, 0xFF});
  // Each byte holds its own position, 0 to 209, so the checks of the first and last byte also show
  // a shifted copy.
  for (int k = 0; k < kQvPaletteSetSize; k++) QvTestRomPut8(rom, kQvPaletteSetTable + 210 * 9 + k, uint8_t(k));
  uint8_t list[8] = {};
  uint8_t pal[kQvPaletteSetSize] = {};
  const int32_t len = int32_t(rom.size());
  ASSERT_EQ(QvLocTilesetList(rom.data(), len, 4, list), 1);
  EXPECT_EQ(Bytes(list, list + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 0xFF}));
  ASSERT_EQ(QvLocPaletteSet(rom.data(), len, 9, pal), 1);
  EXPECT_EQ(pal[0], 0);
  EXPECT_EQ(pal[209], 209);
  EXPECT_EQ(QvLocTilesetList(rom.data(), kQvTilesetListTable + 8 * 4 + 7, 4, list), 0);
  EXPECT_EQ(QvLocPaletteSet(rom.data(), kQvPaletteSetTable + 210 * 9 + 209, 9, pal), 0);
}

TEST(LocationTables, ZoneRangeRunsToTheNextLocationsStart) {
  QvTestRom rom = QvTestRomMake();
  // Starts are relative to the table itself. Location 511 takes its end from entry 512, so the
  // table needs one entry more than there are locations. Here 0x0515 - 0x0500 is 21 bytes, three
  // records of 7.
  QvTestRomPut16(rom, kQvZoneTable + 2 * 511, 0x0500);
  QvTestRomPut16(rom, kQvZoneTable + 2 * 512, 0x0515);
  QvTestRomPutBlock(rom, kQvZoneTable + 0x0500, {0x0A, 0x05, 0x83, 0, 0, 0, 0});
  int32_t first = 0, end = 0;
  ASSERT_EQ(QvLocZoneRange(rom.data(), int32_t(rom.size()), 511, &first, &end), 1);
  EXPECT_EQ(first, kQvZoneTable + 0x0500);
  EXPECT_EQ(end, kQvZoneTable + 0x0515);
  EXPECT_EQ((end - first) / kQvZoneRecordSize, 3);
  QvZoneRecord r{};
  ASSERT_EQ(QvLocZoneRecordRead(rom.data(), int32_t(rom.size()), first, &r), 1);
  EXPECT_EQ(r.cell, 0x050A);
  EXPECT_EQ(r.run, 0x83);
  // Location 511's end lies at 0x250400: the image must hold 0x250402 bytes.
  EXPECT_EQ(QvLocZoneRange(rom.data(), 0x250402, 511, &first, &end), 1);
  // Only the two entries have to be inside for a range: the length 0x250402 is accepted although
  // the records begin at 0x250500. One byte less cuts the end entry.
  EXPECT_EQ(QvLocZoneRange(rom.data(), 0x250401, 511, &first, &end), 0);
  EXPECT_EQ(QvLocZoneRange(rom.data(), int32_t(rom.size()), 512, &first, &end), 0);
  EXPECT_EQ(QvLocZoneRecordRead(rom.data(), first + 2, first, &r), 0);
}

TEST(LocationTables, MapLayoutFromBytesZeroAndOne) {
  struct Case {
    uint8_t b0, b1;
    QvMapLayout want;
  } cases[] = {
      {0x00, 0x00, {{16, 16, 16}, {16, 16, 16}, 0}},
      {0xFF, 0x8F, {{64, 64, 64}, {64, 64, 64}, 1}},
      {0x51, 0x80, {{32, 32, 16}, {16, 32, 16}, 1}},
      {0x26, 0x05, {{48, 48, 32}, {32, 16, 32}, 0}},
      {0x88, 0x0A, {{16, 16, 48}, {48, 48, 48}, 0}},
  };
  // Each two-bit field n means 16 * (n + 1) cells. Byte 0 holds, from bit 0 up, width and height
  // of layer 1, then of layer 2; byte 1 starts with those of layer 3. 0x26 has the fields 2, 1, 2,
  // 0: 48 x 32 and 48 x 16. Layer 3's size is filled in even when bit 7 of byte 1 marks it absent.
  for (const Case& c : cases) {
    QvMapLayout m = QvMapLayoutOf(c.b0, c.b1);
    for (int l = 0; l < 3; l++) {
      EXPECT_EQ(m.width[l], c.want.width[l]) << std::hex << int(c.b0) << " layer " << l;
      EXPECT_EQ(m.height[l], c.want.height[l]) << std::hex << int(c.b0) << " layer " << l;
    }
    EXPECT_EQ(m.layer3, c.want.layer3);
  }
  EXPECT_EQ(QvMapPropertiesStart(QvMapLayoutOf(0x51, 0x80)), 6 + 512 + 1024 + 256);
  // With layer 3 absent its 256 cells are not stored, so the properties start that much earlier.
  EXPECT_EQ(QvMapPropertiesStart(QvMapLayoutOf(0x51, 0x00)), 6 + 512 + 1024);
  // The low nibble gives the main layers and the high nibble the sub layers, with a nibble's top
  // bit moved to 0x10: 0xB becomes 0x13 and 0x9 becomes 0x11.
  EXPECT_EQ(QvMapMainLayers(0x9B), 0x13);
  EXPECT_EQ(QvMapSubLayers(0x9B), 0x11);
  EXPECT_EQ(QvMapSubLayers(0x80), 0x10);
}

TEST(LocationTables, HeaderComesFromTheRomExcerptsOfTheRomFreeRuntime) {
  // A zero image stands in for the dump; the container's excerpt holds the
  // header table's bytes.
  QvTestRom blank = QvTestRomMake();
  QvTestContainer c;
  Bytes excerpt(14 * 4, 0);
  excerpt[14 * 3 + 1] = 0x09;  // location 3: tileset 9
  QvTestContainerAdd(c, kQvAssetRomExcerpt, uint32_t(kQvLocHeaderTable), excerpt);
  Bytes file = QvTestContainerBytes(c);
  uint8_t* image = static_cast<uint8_t*>(malloc(file.size()));
  memcpy(image, file.data(), file.size());
  QvAssetContainer ac{};
  ASSERT_EQ(QvAssetAdopt(&ac, image, int32_t(file.size())), 1);
  QvRomExcerptsLoad(&ac);
  QvLocHeader h{};
  // A non-fatal check, so that the unloading below runs even if the read fails; h then still holds
  // tileset 0 and the last check fails too.
  EXPECT_EQ(QvLocHeaderRead(blank.data(), int32_t(blank.size()), 3, &h), 1);
  // Unloading comes before the close, so the reader is not left with excerpts from a closed
  // container, and later tests read their own images.
  QvRomExcerptsLoad(nullptr);
  QvAssetClose(&ac);
  EXPECT_EQ(h.tileset, 0x09);
}

}  // namespace
