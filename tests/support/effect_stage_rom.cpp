/*
 * Fills the ROM tables of effect staging and background swaps, as a rule by turning a table index
 * into a fixed base plus a stride. The writers keep no state outside the ROM image, so a later
 * write to the same place wins. For a whole background set, one call packs five pattern blocks,
 * places them one behind another and points the set's tables at them.
 */
#include "support/effect_stage_rom.h"

#include "support/synthetic_battle.h"

void QvTestFxHeader(QvTestRom& rom, int32_t fx, uint8_t prog0, uint8_t prog1, uint8_t pal0, uint8_t pal1) {
  QvTestRomPutBlock(rom, 0x116240 + 4 * fx, {prog0, prog1, pal0, pal1});
}

void QvTestFxLayout(QvTestRom& rom, int32_t fx, std::span<const uint8_t, 6> bytes) {
  QvTestRomPutBlock(rom, 0x11A233 + 6 * fx, std::span<const uint8_t>(bytes));
}

void QvTestFxMapRecord(QvTestRom& rom, int32_t r, uint16_t ptr, uint8_t mode, std::span<const uint8_t> bitmap,
                       std::span<const uint8_t> tiles) {
  QvTestRomPut16(rom, 0x11A575 + 2 * r, ptr);
  QvTestRomPut8(rom, 0x110000 + ptr, mode);
  QvTestRomPutBlock(rom, 0x110000 + ptr + 1, bitmap);
  QvTestRomPutBlock(rom, 0x110000 + ptr + 1 + int32_t(bitmap.size()), tiles);
}

// The cast wraps the part's start within the 64 KB bank, 64 bytes (32 words) a part: part 0 starts
// at 0x0F8000 and part 512 at 0x0F0000.
int32_t QvTestFxTileWordAt(int32_t a, int32_t i) { return 0x0F0000 + int32_t(uint16_t(64 * a - 0x8000)) + 2 * i; }

void QvTestFxTileWord(QvTestRom& rom, int32_t a, int32_t i, uint16_t word) {
  QvTestRomPut16(rom, QvTestFxTileWordAt(a, i), word);
}

void QvTestFxTile(QvTestRom& rom, int32_t n, std::span<const uint8_t, 16> bytes) {
  // Tile numbers step by 8 bytes while a tile takes 16, so writing tile n + 1 replaces the second
  // half of tile n; separate tiles need numbers two apart.
  QvTestRomPutBlock(rom, 0x0F0000 + 8 * n, std::span<const uint8_t>(bytes));
}

void QvTestFxPartDest(QvTestRom& rom, int32_t p, uint16_t word) { QvTestRomPut16(rom, 0x0EEFF2 + 2 * p, word); }

void QvTestFxPalette(QvTestRom& rom, int32_t id, std::span<const uint8_t, 6> bytes) {
  QvTestRomPutBlock(rom, 0x116002 + 8 * id, std::span<const uint8_t>(bytes));
}

void QvTestFxColumnsPlain(QvTestRom& rom) {
  for (int32_t c = 0; c < 16; c++) QvTestRomPut8(rom, 0x0EF046 + c, uint8_t(2 * c));
}

void QvTestFxBitReverse(QvTestRom& rom) {
  for (int32_t b = 0; b < 256; b++) {
    uint8_t r = 0;
    // Bit k moves to bit 7 - k, so 0x06 becomes 0x60.
    for (int32_t k = 0; k < 8; k++)
      if (b & (1 << k)) r |= uint8_t(0x80 >> k);
    QvTestRomPut8(rom, 0x00FD00 + b, r);
  }
}

void QvTestFxPlaneMaskA(QvTestRom& rom, int32_t i, uint8_t v) { QvTestRomPut8(rom, 0x0EF03E + i, v); }
void QvTestFxPlaneMaskB(QvTestRom& rom, int32_t n, uint8_t v) { QvTestRomPut8(rom, 0x0FE200 + n, v); }

void QvTestBgPacketPtr(QvTestRom& rom, int32_t id, int32_t offset) {
  // Low, middle and bank byte: offset 0x200000 gives 00 00 E0. Offsets have to stay below 0x400000
  // for the bank byte to fit.
  QvTestRomPutBlock(rom, 0x3622A0 + 3 * id,
                    {uint8_t(offset), uint8_t(offset >> 8), uint8_t(0xC0 + (offset >> 16))});
}

void QvTestBgPacketPtrInvalid(QvTestRom& rom, int32_t id) { QvTestRomPutBlock(rom, 0x3622A0 + 3 * id, {0, 0, 0x7E}); }

void QvTestBgSetBlocks(QvTestRom& rom, int32_t n, std::span<const uint8_t, 4> ids) {
  QvTestRomPutBlock(rom, 0x11ECDB + 4 * n, std::span<const uint8_t>(ids));
}

void QvTestBgSetBlock4(QvTestRom& rom, int32_t n, int32_t offset) {
  QvTestRomPutBlock(rom, 0x10E000 + 3 * n,
                    {uint8_t(offset), uint8_t(offset >> 8), uint8_t(0xC0 + (offset >> 16))});
}

void QvTestBgSetPalette(QvTestRom& rom, int32_t n, uint16_t w, std::span<const uint8_t, 96> bytes) {
  QvTestRomPut16(rom, 0x11ECCF + 2 * n, w);
  // Byte by byte because the offset wraps at 16 bits: with w = 0xFFF0, byte 16 lands at 0x10FA00
  // itself.
  for (int32_t i = 0; i < 96; i++) QvTestRomPut8(rom, 0x10FA00 + uint16_t(w + i), bytes[size_t(i)]);
}

int32_t QvTestBgPacketPut(QvTestRom& rom, int32_t offset, std::span<const uint8_t> data) {
  const std::vector<uint8_t> packet = QvTestLzLiteralsOnly(data);
  QvTestRomPutBlock(rom, offset, packet);
  return int32_t(packet.size());
}

uint8_t QvTestBgPatternByte(int32_t block, int32_t j) { return uint8_t(block * 16 + j * 7 + 1); }

// Packet ids and places do not depend on n, so a second set shares the first one's packets.
void QvTestBgSetFull(QvTestRom& rom, int32_t n) {
  int32_t at = kQvTestBgPackets;
  uint8_t ids[4];
  for (int32_t i = 0; i < 5; i++) {
    std::vector<uint8_t> data(i < 4 ? 4096 : 2048);
    for (int32_t j = 0; j < int32_t(data.size()); j++) data[size_t(j)] = QvTestBgPatternByte(i, j);
    const int32_t len = QvTestBgPacketPut(rom, at, data);
    if (i < 4) {
      ids[i] = uint8_t(10 + i);
      QvTestBgPacketPtr(rom, 10 + i, at);
    } else {
      QvTestBgSetBlock4(rom, n, at);
    }
    // The packed length, not the data's size, moves the place on, and 16 spare bytes keep packets
    // apart.
    at += len + 16;
  }
  QvTestBgSetBlocks(rom, n, ids);
}
