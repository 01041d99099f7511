// The ROM tables that describe a location: its 14-byte header, the tileset
// packet lists, the pointer tables of the map, assembly, graphics and
// event-script packets, the palette sets and the zone records. Every read goes
// through the guarded ROM readers and first checks that the bytes it needs lie
// inside the image passed.
#pragma once

#include <cstdint>

// File offsets of the tables in the 4 MB image.
inline constexpr int32_t kQvLocHeaderTable = 0x360000;    // 14 bytes a location
inline constexpr int32_t kQvTilesetListTable = 0x361C00;  // 8 graphics packet numbers a tileset
inline constexpr int32_t kQvMapPtrTable = 0x361E00;       // 3-byte pointers by map index
inline constexpr int32_t kQvTileAsmPtrTable = 0x362100;   // by tileset
inline constexpr int32_t kQvBg3AsmPtrTable = 0x3621C0;    // by BG3 set
inline constexpr int32_t kQvGfxPtrTable = 0x362220;       // by graphics packet number
inline constexpr int32_t kQvPaletteSetTable = 0x3624C0;   // 210 bytes a palette set
inline constexpr int32_t kQvZoneTable = 0x250000;         // u16 start a location, records after
inline constexpr int32_t kQvScriptPtrTable = 0x3CF9F0;    // $FC:F9F0, by event-script index

inline constexpr uint32_t kQvLocationCount = 512;
inline constexpr int32_t kQvLocHeaderSize = 14;
inline constexpr int32_t kQvPaletteSetSize = 210;  // seven palettes of 15 colours
inline constexpr int32_t kQvZoneRecordSize = 7;
inline constexpr uint8_t kQvLocNone = 0xFF;        // no tileset, BG3 set or graphics packet

// The location header as the game lays it out (the asset container's kind 3
// holds the same bytes).
struct QvLocHeader {
  uint8_t song;         // bit 7 set: no song
  uint8_t tileset;      // $FF: none
  uint8_t bg3_set;      // $FF: none
  uint8_t palette_set;
  uint16_t map;         // map index
  uint16_t unused;      // bytes 6-7
  uint16_t script;      // event-script index
  uint8_t bounds[4];    // camera bounds in 16-pixel cells: left, top, right, bottom; left bit 7: none
};

// The header's fields from its 14 bytes.
QvLocHeader QvLocHeaderParse(const uint8_t bytes[kQvLocHeaderSize]);
// 1 and the header when location < 512 and its 14 bytes lie inside the image.
int QvLocHeaderRead(const uint8_t* rom, int32_t len, uint32_t location, QvLocHeader* out);
// 1 when the image is long enough for the location's header (the loaders'
// common precondition).
int QvLocHeaderInside(const uint8_t* rom, int32_t len, uint32_t location);

// The file offset that a 3-byte console pointer at table + 3 x index names,
// or -1 when the pointer's bytes do not lie inside the image.
int32_t QvLocPointer(const uint8_t* rom, int32_t len, int32_t table, uint32_t index);
inline int32_t QvLocMapPacket(const uint8_t* rom, int32_t len, uint16_t map) {
  return QvLocPointer(rom, len, kQvMapPtrTable, map);
}
inline int32_t QvLocTileAsmPacket(const uint8_t* rom, int32_t len, uint8_t tileset) {
  return QvLocPointer(rom, len, kQvTileAsmPtrTable, tileset);
}
inline int32_t QvLocBg3AsmPacket(const uint8_t* rom, int32_t len, uint8_t bg3_set) {
  return QvLocPointer(rom, len, kQvBg3AsmPtrTable, bg3_set);
}
inline int32_t QvLocGfxPacket(const uint8_t* rom, int32_t len, uint8_t packet) {
  return QvLocPointer(rom, len, kQvGfxPtrTable, packet);
}
inline int32_t QvLocScriptPacket(const uint8_t* rom, int32_t len, uint16_t script) {
  return QvLocPointer(rom, len, kQvScriptPtrTable, script);
}

// 1 and the eight graphics packet numbers of a tileset when its list lies
// inside the image.
int QvLocTilesetList(const uint8_t* rom, int32_t len, uint8_t tileset, uint8_t out[8]);
// 1 and the 210 bytes of a palette set when they lie inside the image.
int QvLocPaletteSet(const uint8_t* rom, int32_t len, uint8_t set, uint8_t out[kQvPaletteSetSize]);

// A zone record's first three bytes: a cell (x low, y high) and its run.
struct QvZoneRecord {
  uint16_t cell;
  uint8_t run;  // bit 7 set: (run AND $7F) further cells down; else run further cells right
};

// 1 and the location's zone record range as file offsets [first, end) when
// location < 512 and both u16 bounds lie inside the image.
int QvLocZoneRange(const uint8_t* rom, int32_t len, uint32_t location, int32_t* first, int32_t* end);
// 1 and the record at a file offset when its first three bytes lie inside.
int QvLocZoneRecordRead(const uint8_t* rom, int32_t len, int32_t off, QvZoneRecord* out);

// The layer sizes in 16-pixel cells that bytes 0 and 1 of a decompressed map
// packet give (each 16, 32, 48 or 64), and whether layer 3 is present.
struct QvMapLayout {
  int width[3];
  int height[3];
  int layer3;
};
constexpr QvMapLayout QvMapLayoutOf(uint8_t b0, uint8_t b1) {
  return {{((b0 & 3) + 1) * 16, (b0 & 0x30) + 16, ((b1 & 3) + 1) * 16},
          {(b0 & 0x0C) * 4 + 16, ((b0 >> 2) & 0x30) + 16, (b1 & 0x0C) * 4 + 16},
          (b1 & 0x80) ? 1 : 0};
}
// Byte 4 of the map packet: the main-screen and sub-screen layer bits.
constexpr uint8_t QvMapMainLayers(uint8_t b4) { return uint8_t(((b4 & 8) * 2) | (b4 & 7)); }
constexpr uint8_t QvMapSubLayers(uint8_t b4) { return uint8_t(((b4 >> 3) & 0x10) | ((b4 >> 4) & 7)); }
// Where the layers' cells start in the map packet, and where the cell
// properties' run-length stream starts after them.
inline constexpr int32_t kQvMapCellsStart = 6;
constexpr int32_t QvMapPropertiesStart(const QvMapLayout& m) {
  int32_t at = kQvMapCellsStart + m.width[0] * m.height[0] + m.width[1] * m.height[1];
  return m.layer3 ? at + m.width[2] * m.height[2] : at;
}
