// The effect staging's and the background swap's ROM tables in a synthetic
// image: effect headers and layouts, layer-map records with their pointers,
// tile lists and 2bpp tiles, part destinations, palettes, the map decoder's
// column offsets and plane masks, the bit-reverse table, and background sets
// whose blocks are packets of the literal-only LZ encoder.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "support/synthetic_rom.h"

// The effect header: the two program ids and the two palette ids.
void QvTestFxHeader(QvTestRom& rom, int32_t fx, uint8_t prog0, uint8_t prog1, uint8_t pal0, uint8_t pal1);
// The six layout bytes of the effect.
void QvTestFxLayout(QvTestRom& rom, int32_t fx, std::span<const uint8_t, 6> bytes);
// Map record r at pointer ptr (bank D1): its mode byte, the presence bitmap
// (two bytes a row) and the tile bytes behind it.
void QvTestFxMapRecord(QvTestRom& rom, int32_t r, uint16_t ptr, uint8_t mode, std::span<const uint8_t> bitmap,
                       std::span<const uint8_t> tiles);
// Tile word i of graphics part a, and the 16 bytes of 2bpp tile n.
void QvTestFxTileWord(QvTestRom& rom, int32_t a, int32_t i, uint16_t word);
int32_t QvTestFxTileWordAt(int32_t a, int32_t i);
void QvTestFxTile(QvTestRom& rom, int32_t n, std::span<const uint8_t, 16> bytes);
// The video-memory word address of graphics part p (0-3).
void QvTestFxPartDest(QvTestRom& rom, int32_t p, uint16_t word);
// The six bytes of palette id.
void QvTestFxPalette(QvTestRom& rom, int32_t id, std::span<const uint8_t, 6> bytes);
// Columns 0-15 at byte 2 c of a row (the plain layout), and the mirror table.
void QvTestFxColumnsPlain(QvTestRom& rom);
void QvTestFxBitReverse(QvTestRom& rom);
// The decoder's two plane-mask tables.
void QvTestFxPlaneMaskA(QvTestRom& rom, int32_t i, uint8_t v);
void QvTestFxPlaneMaskB(QvTestRom& rom, int32_t n, uint8_t v);

// ---- Background sets ----
// Where the fixtures put the set's packets: a ROM offset of bank $E0 on.
inline constexpr int32_t kQvTestBgPackets = 0x200000;
// Packet id's pointer at the ROM offset of a packet (or an invalid pointer).
void QvTestBgPacketPtr(QvTestRom& rom, int32_t id, int32_t offset);
void QvTestBgPacketPtrInvalid(QvTestRom& rom, int32_t id);
// Set n's block ids of blocks 0-3 (0xFF none) and its block 4 packet.
void QvTestBgSetBlocks(QvTestRom& rom, int32_t n, std::span<const uint8_t, 4> ids);
void QvTestBgSetBlock4(QvTestRom& rom, int32_t n, int32_t offset);
// Set n's 96 palette bytes at offset w of their bank.
void QvTestBgSetPalette(QvTestRom& rom, int32_t n, uint16_t w, std::span<const uint8_t, 96> bytes);
// The data packed by the literal-only encoder at offset; its packet's length.
int32_t QvTestBgPacketPut(QvTestRom& rom, int32_t offset, std::span<const uint8_t> data);
// A set of four blocks and block 4, each block's bytes a pattern of its number
// (block i byte j = i * 16 + j * 7 + 1, 4,096 or 2,048 bytes), packets from
// kQvTestBgPackets on and packet ids 10 + i.
void QvTestBgSetFull(QvTestRom& rom, int32_t n);
uint8_t QvTestBgPatternByte(int32_t block, int32_t j);
