/*
 * Writes a location into a ROM image so that lookups through the header and pointer tables reach
 * its data. Packets are compressed one after another into a free area, and each offset becomes a
 * console pointer in the table slot its id selects. Palettes and zone records go in uncompressed.
 * QvTestMapBytes prepares the map packet beforehand.
 */
#include "support/synthetic_location_rom.h"

#include <gtest/gtest.h>

#include "data/location_tables.h"

namespace {

// Hands out space from at upwards, with no gaps: a 100-byte packet at 0x280000 puts the next one
// at 0x280064. A packet that is empty or fails to compress leaves at unchanged.
struct Arena {
  QvTestRom& rom;
  int32_t at;
  // Compresses bytes into the image; the packet's file offset, or -1 for none.
  int32_t Put(const std::vector<uint8_t>& bytes, const QvTestLzOptions& opt) {
    if (bytes.empty()) return -1;
    std::vector<uint8_t> packet = QvTestLzCompress(bytes, opt);
    if (packet.empty()) {
      ADD_FAILURE() << "a test packet of " << bytes.size() << " bytes does not fit the packet format";
      return -1;
    }
    int32_t off = at;
    QvTestRomPutBlock(rom, off, packet);
    at += int32_t(packet.size());
    return off;
  }
};

// Console address of a file offset (bank $C0 at offset 0).
uint32_t Console(int32_t off) { return 0xC00000u + uint32_t(off); }

// Entries are three bytes, so index 0x50 lies 240 bytes into the table. An offset of -1 leaves the
// slot as it was.
void PutPointer(QvTestRom& rom, int32_t table, uint32_t index, int32_t off) {
  if (off >= 0) QvTestRomPutPtr(rom, table + 3 * int32_t(index), Console(off));
}

}  // namespace

// To put a second location in the same image, pass a data_at at or past the first call's data_end;
// the default would overwrite the first packets.
QvTestLocationPlaced QvTestLocationPut(QvTestRom& rom, const QvTestLocation& loc, int32_t data_at) {
  QvTestLocationPlaced placed{};
  Arena arena{rom, data_at};

  const int32_t header = kQvLocHeaderTable + kQvLocHeaderSize * int32_t(loc.location);
  QvTestRomPutBlock(rom, header, {loc.song, loc.tileset, loc.bg3_set, loc.palette_set});
  QvTestRomPut16(rom, header + 4, loc.map);
  QvTestRomPut16(rom, header + 8, loc.script);
  for (int k = 0; k < 4; k++) QvTestRomPut8(rom, header + 10 + k, loc.bounds[size_t(k)]);

  for (int i = 0; i < 8; i++) {
    placed.gfx[size_t(i)] = arena.Put(loc.gfx[size_t(i)], loc.lz);
    const uint8_t number = placed.gfx[size_t(i)] >= 0 ? loc.gfx_numbers[size_t(i)] : kQvLocNone;
    if (loc.tileset != kQvLocNone) QvTestRomPut8(rom, kQvTilesetListTable + 8 * loc.tileset + i, number);
    if (number != kQvLocNone) PutPointer(rom, kQvGfxPtrTable, number, placed.gfx[size_t(i)]);
  }
  placed.bg3_gfx = arena.Put(loc.bg3_gfx, loc.lz);
  // BG3 graphics share the pointer table with the tileset's packets, so bg3_set must differ from
  // the gfx_numbers in use.
  if (loc.bg3_set != kQvLocNone) PutPointer(rom, kQvGfxPtrTable, loc.bg3_set, placed.bg3_gfx);
  placed.tile_asm = arena.Put(loc.tile_asm, loc.lz);
  if (loc.tileset != kQvLocNone) PutPointer(rom, kQvTileAsmPtrTable, loc.tileset, placed.tile_asm);
  placed.bg3_asm = arena.Put(loc.bg3_asm, loc.lz);
  if (loc.bg3_set != kQvLocNone) PutPointer(rom, kQvBg3AsmPtrTable, loc.bg3_set, placed.bg3_asm);
  placed.map = arena.Put(loc.map_packet, loc.lz);
  PutPointer(rom, kQvMapPtrTable, loc.map, placed.map);
  placed.script = arena.Put(loc.script_packet, loc.lz);
  PutPointer(rom, kQvScriptPtrTable, loc.script, placed.script);
  placed.data_end = arena.at;

  if (!loc.palettes.empty())
    QvTestRomPutBlock(rom, kQvPaletteSetTable + kQvPaletteSetSize * loc.palette_set, loc.palettes);

  const uint16_t start = uint16_t(kQvTestZoneRecordsAt);
  const uint16_t end = uint16_t(start + kQvZoneRecordSize * loc.zones.size());
  QvTestRomPut16(rom, kQvZoneTable + 2 * int32_t(loc.location), start);
  // The end offset goes in the next location's slot. Without zones it equals the start, which
  // makes an empty range.
  QvTestRomPut16(rom, kQvZoneTable + 2 * int32_t(loc.location) + 2, end);
  for (size_t k = 0; k < loc.zones.size(); k++)
    QvTestRomPutBlock(rom, kQvZoneTable + start + kQvZoneRecordSize * int32_t(k), loc.zones[k]);
  placed.zones_first = kQvZoneTable + start;
  placed.zones_end = kQvZoneTable + end;
  return placed;
}

// No lengths or separators are written; the standard map gives 6 + 3 * 256 + 4 = 778 bytes.
std::vector<uint8_t> QvTestMapBytes(const QvTestMap& m) {
  std::vector<uint8_t> out(m.settings.begin(), m.settings.end());
  for (const auto& layer : m.layers) out.insert(out.end(), layer.begin(), layer.end());
  out.insert(out.end(), m.properties.begin(), m.properties.end());
  return out;
}
