// worldInit: the world record built from the world blob, its extra and
// sprite sets, and the ROM's tables, lists and object script; the palette
// conversion and the reloads after a menu or a world screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/le.h"
#include "data/asset_container.h"
#include "data/lz.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "data/world_load_cost.h"
#include "field/wram.h"
#include "field/window_shapes.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/world_load_parts.h"

namespace {

// Blob offsets of the fixed part.
constexpr int32_t kMapA = 6;
// Each offset is the one before plus the size of its block: 6 + 6144 = 6150 for the second map,
// 12294 + 2048 = 14342 for the second tile table, 17414 + 3072 = 20486 for the songs. The copies
// in worldInit use the same sizes, so both must change together.
constexpr int32_t kMapB = 6150;
constexpr int32_t kMetaA = 12294;
constexpr int32_t kMetaB = 14342;
constexpr int32_t kPalette = 16390;
constexpr int32_t kAttrs = 16902;
constexpr int32_t kRegions = 17414;
constexpr int32_t kSongs = 20486;

// The object table, followed by the 5632 script bytes that go to $7F:0400 when the ROM gives no
// script.
constexpr int32_t kObjectBlock = kQvWorldObjectTableSize + 5632;
constexpr int32_t kE000Block = 384;
constexpr int32_t kVramBlock = 8192;
// A 32-bit little-endian word and one byte.
constexpr int32_t kEntryBlock = 5;

// Bytes into the work RAM at a 24-bit address, clipped to the image.
void WramPut(QvWram* w, uint32_t addr, const uint8_t* src, int32_t n) {
  // The subtraction is unsigned, so an address below the work RAM wraps to a huge offset and is
  // turned away by the same test as one past the end.
  const uint32_t off = addr - kQvWramBase;
  if (!w || n <= 0 || off >= kQvWramSize) return;
  if (uint32_t(n) > kQvWramSize - off) n = int32_t(kQvWramSize - off);
  memcpy(QvWramBytes(w) + off, src, size_t(n));
  // The memcpy goes around the QvWramWrite functions, so the changed range is reported here.
  QvWramWritten(addr, n);
}

// The far-routine hook that the world's scripts call: the field's iris.
void IrisFar(QvWram* w, int32_t variant, int32_t, void*) { QvFieldIrisBuild(w, uint8_t(variant)); }

// The ROM the world reads: the program-wide image, unless it is the blank
// image of a ROM-free run (then the blob's own tables stand).
const uint8_t* RomImage(int32_t* len) {
  int32_t n = 0;
  const uint8_t* rom = QvRomImageGet(&n);
  const QvRomImage* r = QvRomImageRecord();
  // The image is refused as blank only if the record describes these very bytes; a blank record
  // for another buffer does not count.
  if (!rom || n <= 0 || (r && r->blank && r->bytes == rom)) {
    *len = 0;
    return nullptr;
  }
  *len = n;
  return rom;
}

// The 64 KB scratch every packet goes through (main thread only).
uint8_t g_scratch[0x10000];

// C2 world load: the map tables from header bytes 16-19.
void RomTables(QvWram* w, const uint8_t* rom, int32_t len, const uint8_t* header) {
  static const uint32_t kTable[4] = {0xC6FF00, 0xC6FF20, 0xC6FF80, 0xC6FFA0};
  // Each cap is the room from the destination to the end of bank $7E, for example $10000 - $3000 =
  // $D000.
  static const int32_t kCap[4] = {0xD000, 0xC000, 0x9000, 0x8E00};
  static const uint32_t kDst[4] = {0x7E3000, 0x7E4000, 0x7E7000, 0x7E7200};
  for (int i = 0; i < 4; i++) {
    // Bit 7 set means no packet. In that case, or if the packet does not decompress, the table
    // already copied from the blob stays in place.
    if (header[16 + i] & 0x80) continue;
    int32_t n = 0;
    if (QvWorldPacketFetch(rom, len, kTable[i], header[16 + i], g_scratch, kCap[i], &n))
      WramPut(w, kDst[i], g_scratch, n);
  }
}

// Header byte 21: the packet behind the object script's start, whose three
// lists go to $8300, $8180 and $8400. Counts of 0 stand for 65,536 records;
// the reads and writes wrap at 16 bits as the game's do.
void RomLists(QvWram* w, const uint8_t* rom, int32_t len, const uint8_t* header) {
  if (header[21] & 0x80) return;
  // The lists may run past the packet's end, so the rest of the buffer is zeroed to keep an
  // earlier packet's bytes from being read as records.
  memset(g_scratch, 0, sizeof g_scratch);
  int32_t n = 0;
  // $FC00 is the room from $7F:0400 to the end of the bank.
  if (!QvWorldPacketFetch(rom, len, 0xC6FFC0, header[21], g_scratch, 0xFC00, &n)) return;
  WramPut(w, 0x7F0400, g_scratch, n);
  // Being 16 bits wide, the position cannot leave the 64 KB buffer, whatever the counts say.
  uint16_t p = 0;
  auto count = [&]() -> uint32_t {
    const uint8_t c = g_scratch[p];
    p = uint16_t(p + 1);
    return c ? c : 0x10000u;
  };
  const uint32_t k = count();
  // The first group, 7 bytes a record, is skipped. With a count of 2 the position goes from 1 to
  // 15; with a count byte of 0 the product is a multiple of 65,536 and the position stays at 1.
  p = uint16_t(p + 7 * k);
  static const uint32_t kDst[3] = {0x8300, 0x8180, 0x8400};
  static const uint8_t kSize[3] = {3, 3, 2};
  for (int list = 0; list < 3; list++) {
    // Taken before count() moves the position and turns 0 into 65,536, because the work RAM gets
    // the byte as it stands in the packet.
    const uint8_t raw = g_scratch[p];
    const uint32_t c = count();
    if (list == 0) QvWramWrite8(w, 0x7E1B39, raw);
    if (list == 1) QvWramWrite8(w, 0x7E1B3A, raw);
    uint16_t at = uint16_t(kDst[list]);
    for (uint32_t r = 0; r < c; r++)
      for (int b = 0; b < kSize[list]; b++) {
        QvWramWrite8(w, 0x7E0000 + at, g_scratch[p]);
        at = uint16_t(at + 1);
        p = uint16_t(p + 1);
      }
  }
}

// Header byte 22: the object script; its length, 0 without one.
int32_t RomScript(QvWram* w, const uint8_t* rom, int32_t len, const uint8_t* header) {
  // A return of 0, for no packet or a failed one, tells worldInit to use the blob's script
  // instead.
  if (header[22] & 0x80) return 0;
  int32_t n = 0;
  if (!QvWorldPacketFetch(rom, len, 0xC6FFE0, header[22], g_scratch, 0xFC00, &n)) return 0;
  WramPut(w, 0x7F0400, g_scratch, n);
  return n;
}

// One sprite set of kind 18: records while they fit, up to the set's limit.
int32_t SpriteSetAttach(const QvAssetContainer* c, uint32_t index, QvWorldSprite* slots, int32_t limit,
                        int first) {
  uint32_t size = 0;
  const uint8_t* p = QvAssetFind(c, kQvWorldSpriteKind, index, &size);
  if (!p || size <= 1) return 0;
  // The set's first byte is its record count, cut to the slots the caller has.
  const int32_t want = p[0] < limit ? p[0] : limit;
  uint64_t at = 1;
  int32_t n = 0;
  while (n < want) {
    if (at + 7 > size) break;
    const uint8_t* h = p + at;
    // Record size depends on two header bytes: 16 and 16 give 16 * 16 * 4 = 1024 pixel bytes, so
    // the next record starts 7 + 1024 = 1031 bytes on. A record that is cut short ends the set,
    // and those before it are kept.
    const uint64_t pixels = uint64_t(h[3]) * h[4] * 4;
    if (at + 7 + pixels > size) break;
    QvWorldSprite& s = slots[n];
    s = QvWorldSprite{};
    // Header bytes before first stay 0 from the reset above.
    for (int b = first; b < 7; b++) s.header[b] = h[b];
    // The pixels are not copied: the slot points into the container's data, which must outlive the
    // world record.
    s.pixels = h + 7;
    at += 7 + pixels;
    n++;
  }
  return n;
}

}  // namespace

int QvWorldBlobParts(const uint8_t* blob, uint32_t size, QvWorldBlobLayout* out) {
  *out = QvWorldBlobLayout{};
  // -1 marks a block as absent, since the callers test for an offset of 0 or more. It is set
  // before the size checks, so a refused blob also leaves a defined layout.
  out->objects = out->e000 = out->vram = out->entry = -1;
  if (!blob || size < uint32_t(kQvWorldBlobExits)) return 0;
  const int32_t exits = blob[kQvWorldBlobExitCount];
  // The exit list has a variable length, so the size is checked again once the count is known.
  if (size < uint32_t(7 * exits + kQvWorldBlobMinTail + kQvWorldBlobExits)) return 0;
  const int32_t fmt = blob[0];
  out->format = fmt;
  out->exitCount = exits;
  out->gfx = kQvWorldBlobExits + 7 * exits;
  int64_t at = out->gfx + kQvWorldBlobGfxSize;
  // Each block the format admits is read only when all its bytes are there;
  // otherwise the next one is looked for at the same place.
  auto take = [&](int minFormat, int32_t bytes) -> int32_t {
    // A format 3 blob can give the first two blocks only; the last two stay -1 even if bytes are
    // left over.
    if (fmt < minFormat || int64_t(size) - at < bytes) return -1;
    const int32_t here = int32_t(at);
    at += bytes;
    return here;
  };
  // The order of these calls is the order of the blocks in the blob, because each successful take
  // moves the position on.
  out->objects = take(2, kObjectBlock);
  out->e000 = take(3, kE000Block);
  out->vram = take(4, kVramBlock);
  out->entry = take(5, kEntryBlock);
  return 1;
}

uint8_t* QvWorldPacketFetch(const uint8_t* rom, int32_t romLen, uint32_t table, uint32_t packet, uint8_t* dst,
                            int32_t cap, int32_t* len) {
  if (len) *len = 0;
  if (!rom || !dst || romLen <= 0) return nullptr;
  // A table entry is a 3-byte address, low byte first, so packet 2 is read from bytes 6 to 8 of
  // the table.
  const int64_t entry = int64_t(QvRomOffset(table)) + 3 * int64_t(packet);
  if (entry + 3 > romLen) return nullptr;
  const uint32_t addr = uint32_t(QvRomByte(rom, romLen, int32_t(entry))) |
                        uint32_t(QvRomByte(rom, romLen, int32_t(entry + 1))) << 8 |
                        uint32_t(QvRomByte(rom, romLen, int32_t(entry + 2))) << 16;
  const int32_t n = QvLzDecompress(rom, romLen, dst, cap, QvRomOffset(addr));
  // A failed decompression returns null with *len still 0; callers must not use dst then.
  if (n <= 0) return nullptr;
  if (len) *len = n;
  return dst;
}

void QvWorldPaletteToRgb(QvWorld* world, int32_t first, int32_t end) {
  if (!world) return;
  if (first < 0) first = 0;
  if (end > 256) end = 256;
  for (int32_t i = first; i < end; i++) {
    const uint16_t c = world->palette[i];
    for (int ch = 0; ch < 3; ch++) {
      const uint8_t v = uint8_t((c >> (5 * ch)) & 31);
      // Widens 5 bits to 8 by repeating the top bits at the bottom, so the full range is reached:
      // 31 becomes 248 + 7 = 255, 16 becomes 128 + 4 = 132, and 0 stays 0.
      world->paletteRgb[3 * i + ch] = uint8_t(v << 3 | v >> 2);
    }
  }
}

// The record's palette from $7F:8C00, converted whole.
void QvWorldPaletteTake(QvWorld* world) {
  for (int i = 0; i < 256; i++) world->palette[i] = QvWramRead16(world->wram, 0x7F8C00 + 2 * uint32_t(i));
  QvWorldPaletteToRgb(world, 0, 256);
}

void QvWorldFree(QvWorld* world) {
  if (!world) return;
  free(world->vram);
  // Only the video memory is owned. The work RAM and sprite pointers are just dropped, and a
  // second call is harmless because vram is null by then.
  memset(world, 0, sizeof *world);
}

int worldInit(const QvAssetContainer* c, QvWorld* world, int32_t n) {
  if (!world) return 0;
  // Frees what an earlier load left, so a record used for the first time must be zeroed
  // beforehand. A later failure returns 0 with loaded still 0.
  QvWorldFree(world);
  QvWram* w = QvWramGet();
  uint32_t size = 0;
  const uint8_t* blob = c ? QvAssetFind(c, kQvWorldBlobKind, uint32_t(n), &size) : nullptr;
  QvWorldBlobLayout parts;
  if (!w || !QvWorldBlobParts(blob, size, &parts)) return 0;
  world->vram = static_cast<uint8_t*>(calloc(kQvWorldVramSize, 1));
  if (!world->vram) return 0;
  world->wram = w;

  // The blob's tables go in first, as the fallback: RomTables later writes to $3000, $4000, $7000
  // and $7200 as well and replaces what the ROM supplies.
  WramPut(w, 0x7E4000, blob + kMapA, 6144);
  WramPut(w, 0x7E5800, blob + kMapB, 6144);
  WramPut(w, 0x7E3000, blob + kMetaA, 2048);
  WramPut(w, 0x7E3800, blob + kMetaB, 2048);
  WramPut(w, 0x7F8C00, blob + kPalette, 512);
  WramPut(w, 0x7E7000, blob + kAttrs, 512);
  WramPut(w, 0x7E7200, blob + kRegions, 3072);
  WramPut(w, 0x7E1B9B, blob + kSongs, 16);
  QvWramWrite8(w, 0x7E1B38, uint8_t(parts.exitCount));
  WramPut(w, 0x7E7E00, blob + kQvWorldBlobExits, 7 * parts.exitCount);

  int32_t romLen = 0;
  const uint8_t* rom = RomImage(&romLen);
  // Without a usable image the ROM slot is not touched and keeps its earlier value.
  if (rom) QvWorldSetRom(rom, romLen);
  QvWorldSetFarHook(IrisFar);
  int32_t romScript = 0;
  if (rom && n >= 0 && n < kQvWorldCount) {
    // The pointer table holds two bytes per world, so world 3 reads its header address at
    // 0x06FD06. The range test above keeps n inside the table.
    const int32_t at = 0x06FD00 + 2 * n;
    const uint16_t ptr = uint16_t(QvRomByte(rom, romLen, at) | QvRomByte(rom, romLen, at + 1) << 8);
    uint8_t header[23];
    QvRomCopy(header, rom, romLen, 0x060000 + ptr, 23);
    RomTables(w, rom, romLen, header);
    // The lists must come before the script: both packets are written from $7F:0400, and the
    // script has to end up on top.
    RomLists(w, rom, romLen, header);
    romScript = RomScript(w, rom, romLen, header);
  }

  memcpy(world->vram + 0x4000, blob + parts.gfx, size_t(kQvWorldBlobGfxSize));
  if (parts.objects >= 0) {
    memcpy(world->objects, blob + parts.objects, size_t(kQvWorldObjectTableSize));
    if (!romScript) WramPut(w, 0x7F0400, blob + parts.objects + kQvWorldObjectTableSize, 5632);
  }
  uint32_t extraSize = 0;
  const uint8_t* extra = QvAssetFind(c, kQvWorldExtraKind, uint32_t(n), &extraSize);
  if (extra && extraSize >= uint32_t(kQvWorldObjectTableSize)) {
    // Kept in the record only; QvWorldObjectsRestore copies it to the work RAM when asked.
    memcpy(world->extraObjects, extra, size_t(kQvWorldObjectTableSize));
    world->extraPresent = 1;
  }
  if (parts.e000 >= 0) {
    WramPut(w, 0x7FE000, blob + parts.e000, 256);
    WramPut(w, 0x7FE100, blob + parts.e000 + 256, 128);
  }
  if (parts.vram >= 0) {
    memcpy(world->vram + 0xE000, blob + parts.vram, size_t(kVramBlock));
    world->highVramPresent = 1;
  }
  if (parts.entry >= 0) {
    world->entryWord = QvLe32(blob + parts.entry);
    world->entryByte = blob[parts.entry + 4];
    world->entryPresent = 1;
  }

  QvWorldPaletteTake(world);
  // Exits are known by their offset and 0 is a valid one, so -1 stands for none.
  world->exitUnderLeader = -1;
  // The number comes from the blob, not from n, and the reload functions look the blob up by it.
  world->worldId = blob[1];

  if (world->worldId == 7) {
    for (uint32_t v = 0; v < 7; v++) {
      uint32_t vs = 0;
      const uint8_t* other = QvAssetFind(c, kQvWorldBlobKind, v, &vs);
      // The size test covers both maps, which end where the first tile table starts. A world that
      // fails it keeps null map pointers, so each variant needs its own check even when
      // variantMaps is 1.
      if (!other || vs < uint32_t(kMetaA) || other[1] != v) continue;
      world->variant[v].mapA = other + kMapA;
      world->variant[v].mapB = other + kMapB;
      world->variantMaps = 1;
    }
  }

  // The last argument is the first header byte kept: birds and boats lose bytes 0 to 2, balloons
  // lose byte 0, and the plain sprites keep all seven.
  world->birdCount = SpriteSetAttach(c, 1, world->birds, kQvWorldBirdMax, 3);
  world->boatCount = SpriteSetAttach(c, 2, world->boats, kQvWorldBoatMax, 3);
  world->balloonCount = SpriteSetAttach(c, 3, world->balloons, kQvWorldBalloonMax, 1);
  world->spriteCount = SpriteSetAttach(c, 0, world->sprites, kQvWorldSpriteMax, 0);

  world->leaderFacing = 1;
  world->lastWalkState = 1;
  world->loaded = 1;

  static QvEnvSwitch dbg{"WORLD_DBG"};
  if (QvEnvOn(&dbg)) {
    int ambient = 0;
    for (int s = 0; s < kQvWorldSlots; s++)
      if (QvLe16(world->objects + kQvWorldSlotSize * s) == 0x0F63) ambient++;
    printf("worldInit: world %d fmt %d, sprN=%d birdN=%d boatN=%d balloonN=%d, ambient objs=%d\n",
           int(world->worldId), int(parts.format), int(world->spriteCount), int(world->birdCount),
           int(world->boatCount), int(world->balloonCount), ambient);
  }
  return 1;
}

void QvWorldReload(const QvAssetContainer* c, QvWorld* world) {
  // Puts back only the two tile tables and the attributes, and clears $8621 to $8E20; maps,
  // palette and video memory are left alone.
  if (!world || !world->wram) return;
  uint32_t size = 0;
  const uint8_t* blob = c ? QvAssetFind(c, kQvWorldBlobKind, world->worldId, &size) : nullptr;
  if (!blob || size < uint32_t(kQvWorldBlobExits)) return;
  QvWram* w = world->wram;
  memset(QvWramBytes(w) + 0x8621, 0, 0x800);
  QvWramWritten(0x7E8621, 0x800);
  QvWramWrite8(w, 0x7EA916, 0x25);
  QvWramWrite8(w, 0x7EA917, 0xA9);
  WramPut(w, 0x7E3000, blob + kMetaA, 2048);
  WramPut(w, 0x7E3800, blob + kMetaB, 2048);
  WramPut(w, 0x7E7000, blob + kAttrs, 512);
}

void QvWorldVramReload(const QvAssetContainer* c, QvWorld* world) {
  if (!world || !world->vram) return;
  memset(world->vram, 0, kQvWorldVramSize);
  uint32_t size = 0;
  const uint8_t* blob = c ? QvAssetFind(c, kQvWorldBlobKind, world->worldId, &size) : nullptr;
  QvWorldBlobLayout parts;
  // If the blob is refused, its areas stay zero from the clear above, but the ROM's graphics are
  // still loaded below.
  if (QvWorldBlobParts(blob, size, &parts)) {
    memcpy(world->vram + 0x4000, blob + parts.gfx, size_t(kQvWorldBlobGfxSize));
    if (parts.vram >= 0) memcpy(world->vram + 0xE000, blob + parts.vram, size_t(kVramBlock));
  }
  // Fills video memory below 0x4000, so it does not disturb the blob's graphics. It also rewrites
  // the palette in the work RAM and the record, and does nothing without a ROM.
  QvWorldGfxLoad(world);
}

void QvWorldObjectsRestore(QvWorld* world) {
  if (!world || !world->wram || !world->extraPresent) return;
  // Overwrites the whole object table, so changes made to the slots since the load are lost.
  WramPut(world->wram, kQvWorldSlotBase, world->extraObjects, kQvWorldObjectTableSize);
  QvWramWrite8(world->wram, 0x7E001C, 0);
  QvWramWrite8(world->wram, 0x7E001D, 3);
  QvWramWrite8(world->wram, 0x7E1BF6, 1);
}
