// Arbitrary ROM bytes under the location loaders: every table reader and
// packet loader of a location load, for a location the input names, must stay
// inside the image it is given (the bytes past a short image's end are
// poisoned) and inside the work RAM and video memory it writes.
//
// Input: u16 location (bit 15 set: taken as a negative number; else the low
// 10 bits, so half the numbers lie above 511), u8 image cut (the image is
// 4 MB less 16 KB x cut), then patches until the input ends: u8 area, u24
// offset from the area's start, u16 length, the bytes (cut at the input's end).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/le.h"
#include "base/note.h"
#include "data/location_tables.h"
#include "data/lz.h"
#include "data/rom_view.h"
#include "data/vram_sink.h"
#include "field/chest_records.h"
#include "field/field_state.h"
#include "field/location_load.h"
#include "field/location_packets.h"
#include "field/palette_anim.h"
#include "field/post_load_fill.h"
#include "field/tile_anim.h"
#include "field/wram.h"
#include "fuzz_rom_patch.h"

static constexpr int32_t kCutStep = 16384;

namespace {
struct World {
  QvWram* w = nullptr;
  uint8_t* tileAsm = nullptr;
  uint8_t* bg3Asm = nullptr;
  QvVramPlain* vram = nullptr;
};
}  // namespace

static void Quiet(void*, const char*) {}

static World* WorldGet() {
  static World* world = [] {
    World* s = new World;
    s->w = QvWramCreate();
    // Exactly as long as the loaders' destinations, so a write past them is caught.
    s->tileAsm = static_cast<uint8_t*>(malloc(size_t(kQvTileAsmSize)));
    s->bg3Asm = static_cast<uint8_t*>(malloc(size_t(kQvBg3AsmSize)));
    s->vram = static_cast<QvVramPlain*>(calloc(1, sizeof(QvVramPlain)));
    return s;
  }();
  return world;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 20)) return 0;
  World* s = WorldGet();
  QvFuzzRom* r = QvFuzzRomGet();
  if (!r || !s->w || !s->tileAsm || !s->bg3Asm || !s->vram) return 0;
  QvNoteSinkSet(Quiet, nullptr);

  const uint16_t raw = QvLe16(data);
  const int32_t location = raw & 0x8000 ? int32_t(int16_t(raw)) : int32_t(raw & 0x3FF);
  const int32_t len = kQvFuzzRomSize - kCutStep * int32_t(data[2]);
  QvFuzzRomApply(r, len, location, data + 3, size - 3);

  const uint8_t* rom = r->bytes;
  QvWram* w = s->w;
  QvWramInit(w);
  QvVramSink sink = QvVramPlainSink(s->vram);
  QvVramSinkInstall(&sink);
  QvFieldRomSet(rom, len);
  QvFieldMapLoadMarksReset();
  volatile uint32_t mix = 0;

  // The table readers.
  const uint32_t loc = uint32_t(location);
  QvLocHeader h{};
  mix = mix + uint32_t(QvLocHeaderInside(rom, len, loc));
  if (QvLocHeaderRead(rom, len, loc, &h)) {
    uint8_t list[8] = {};
    if (QvLocTilesetList(rom, len, h.tileset, list))
      for (uint8_t p : list) mix = mix + uint32_t(QvLocGfxPacket(rom, len, p));
    uint8_t pal[kQvPaletteSetSize];
    if (QvLocPaletteSet(rom, len, h.palette_set, pal)) mix = mix + pal[kQvPaletteSetSize - 1];
    mix = mix + uint32_t(QvLocMapPacket(rom, len, h.map)) + uint32_t(QvLocTileAsmPacket(rom, len, h.tileset)) +
          uint32_t(QvLocBg3AsmPacket(rom, len, h.bg3_set)) + uint32_t(QvLocScriptPacket(rom, len, h.script));
  }
  int32_t first = 0, end = 0;
  if (QvLocZoneRange(rom, len, loc, &first, &end)) {
    int records = 0;
    for (int64_t off = first; off < end && records < 4096; off += kQvZoneRecordSize, records++) {
      QvZoneRecord r{};
      if (!QvLocZoneRecordRead(rom, len, int32_t(off), &r)) break;
      mix = mix + r.cell + r.run;
    }
  }

  // The packet loaders, straight.
  mix = mix + uint32_t(QvPacketTilesLoad(rom, len, loc, &sink));
  mix = mix + uint32_t(QvPacketTilesHiLoad(rom, len, loc, w));
  mix = mix + uint32_t(QvPacketTileAsmLoad(rom, len, loc, s->tileAsm));
  mix = mix + uint32_t(QvPacketBg3AsmLoad(rom, len, loc, s->bg3Asm));
  for (int n = -1; n < 8; n++) mix = mix + uint32_t(QvPacketMapByte(rom, len, loc, n));
  mix = mix + uint32_t(QvPacketMapLoad(rom, len, loc, w));

  // The field's ROM part of the load, the way the location load runs it.
  QvFieldGfxLoad(w, location);
  QvFieldPalettesLoad(w, location);
  QvFieldTilesStage(rom, len, location, w);
  QvFieldZoneMapBuild(w, location);
  mix = mix + uint32_t(QvFieldLocationSong(location));
  QvFieldTileAnimLoad(w, rom, len, location);
  QvFieldPalAnimLoad(w, rom, len, location);
  QvRenderTileAnimLoad(w, location);
  QvFieldChestRecord chests[16];
  const int count = QvFieldChestRecords(location, chests, 16);
  for (int i = 0; i < count; i++) mix = mix + chests[i].position;
  mix = mix + uint32_t(QvFieldChestsMark(w, w->bytes + 0x10000, location));

  QvFieldRomSet(nullptr, 0);
  QvVramSinkInstall(nullptr);
  return 0;
}
