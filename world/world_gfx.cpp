// The world's graphics and palettes from the ROM's packets, the graphics of
// the special locations and their price.
#include <cstring>

#include "data/lz.h"
#include "data/rom_view.h"
#include "field/wram.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/world_load_parts.h"

namespace {

// The packet tables of bank C6.
constexpr uint32_t kGfxA = 0xC6FDF0;
constexpr uint32_t kGfxB = 0xC6FE20;
constexpr uint32_t kGfxC = 0xC6FF40;
constexpr uint32_t kPal = 0xC6FEA0;

uint8_t g_scratch[0x10000];

// A packet into the work RAM at a 24-bit address, at most max bytes and never
// past the end of the image. A packet that does not decompress leaves the
// destination as it was.
void PacketTo(QvWram* w, const uint8_t* rom, int32_t len, uint32_t table, uint32_t packet, uint32_t dst,
              int32_t max) {
  int32_t n = 0;
  if (!QvWorldPacketFetch(rom, len, table, packet, g_scratch, int32_t(sizeof g_scratch), &n)) return;
  if (n > max) n = max;
  const uint32_t off = dst - kQvWramBase;
  if (off >= kQvWramSize) return;
  if (uint32_t(n) > kQvWramSize - off) n = int32_t(kQvWramSize - off);
  memcpy(QvWramBytes(w) + off, g_scratch, size_t(n));
  QvWramWritten(dst, n);
}

// A header byte with bit 7 set names no packet.
void HeaderPacketTo(QvWram* w, const uint8_t* rom, int32_t len, uint8_t index, uint32_t table, uint32_t dst,
                    int32_t max) {
  if (!(index & 0x80)) PacketTo(w, rom, len, table, index, dst, max);
}

// Bytes within bank $7F, the addresses wrapping at 16 bits.
void Bank7FCopy(QvWram* w, uint16_t from, uint16_t to, int32_t n) {
  for (int32_t j = 0; j < n; j++)
    QvWramWrite8(w, 0x7F0000 + uint16_t(to + j), QvWramRead8(w, 0x7F0000 + uint16_t(from + j)));
}

// The special locations: $1F0-$1F2 and $1F6 once the story byte $7F:0000
// reaches $D4. Their packets (table, number, destination), at most three.
int SpecialPackets(const QvWram* w, uint32_t* table, uint32_t* packet, uint32_t* dst, int32_t* location) {
  const int32_t loc = QvWramRead16(w, 0x7E0100) & 0x1FF;
  *location = loc;
  if (QvWramRead8(w, 0x7F0000) < 0xD4) return 0;
  if (loc != 0x1F0 && loc != 0x1F1 && loc != 0x1F2 && loc != 0x1F6) return 0;
  int n = 0;
  table[n] = kGfxA, packet[n] = 3, dst[n++] = 0x7F9000;
  if (loc != 0x1F6) {
    uint32_t to = 0x7E0A40;
    if (loc == 0x1F1) to = (QvWramRead8(w, 0x7E1BA8) & 0x80) ? 0x7E0A60 : 0x7E0A80;
    table[n] = kPal, packet[n] = 3, dst[n++] = to;
  }
  table[n] = kPal, packet[n] = 18, dst[n++] = 0x7EC600;
  return n;
}

}  // namespace

void QvWorldSpecialGfxLoad(QvWorld* world, const uint8_t* rom, int32_t romLen, int64_t* cycles) {
  if (cycles) *cycles = 0;
  if (!world || !world->wram) return;
  QvWram* w = world->wram;
  uint32_t table[3], packet[3], dst[3];
  int32_t location = 0;
  const int n = SpecialPackets(w, table, packet, dst, &location);
  if (!n) return;
  if (cycles) {
    int64_t sum = 18036;
    for (int i = 0; i < n; i++) {
      const int64_t entry = int64_t(QvRomOffset(table[i])) + 3 * int64_t(packet[i]);
      int64_t cost = 0;
      if (rom && entry + 3 <= romLen) {
        const uint32_t addr = uint32_t(QvRomByte(rom, romLen, int32_t(entry))) |
                              uint32_t(QvRomByte(rom, romLen, int32_t(entry + 1))) << 8 |
                              uint32_t(QvRomByte(rom, romLen, int32_t(entry + 2))) << 16;
        cost = QvLzCost(rom, romLen, QvRomOffset(addr), (dst[i] >> 16) == 0x7F ? 1 : 0);
      }
      sum += cost + 18;
    }
    *cycles = sum;
    return;
  }
  if (!rom) return;
  for (int i = 0; i < n; i++) {
    PacketTo(w, rom, romLen, table[i], packet[i], dst[i], int32_t(kQvWramBase + kQvWramSize - dst[i]));
    if (i == 0 && world->vram) {
      const uint32_t at = location == 0x1F6 ? 0x0000 : 0x1800;
      memcpy(world->vram + at, QvWramBytes(w) + 0x19000, 2048);
    }
  }
}

int64_t QvWorldSpecialGfx(QvWorld* world) {
  int32_t len = 0;
  const uint8_t* rom = QvWorldRom(&len);
  int64_t cycles = 0;
  QvWorldSpecialGfxLoad(world, rom, len, &cycles);
  return cycles;
}

void QvWorldGfxLoad(QvWorld* world) {
  int32_t len = 0;
  const uint8_t* rom = QvWorldRom(&len);
  if (!world || !rom || len <= 0 || !world->wram || !world->vram) return;
  QvWram* w = world->wram;
  uint8_t* vram = world->vram;

  const int32_t at = 0x06FD00 + 2 * int32_t(world->worldId);
  const int32_t header = 0x060000 + (QvRomByte(rom, len, at) | QvRomByte(rom, len, at + 1) << 8);
  if (at + 2 > len || header + 23 > len) return;
  uint8_t h[23];
  QvRomCopy(h, rom, len, header, 23);

  HeaderPacketTo(w, rom, len, h[12], kGfxA, 0x7F9000, 0x7000);
  HeaderPacketTo(w, rom, len, h[13], kGfxA, 0x7FA000, 0x6000);
  HeaderPacketTo(w, rom, len, h[14], kGfxA, 0x7FB000, 0x5000);
  HeaderPacketTo(w, rom, len, h[15], kGfxA, 0x7FC000, 0x4000);
  memcpy(vram + 0x0000, QvWramBytes(w) + 0x19000, 0x4000);

  // The party's three members' pictures and colours from the common sheet.
  PacketTo(w, rom, len, kGfxA, 0, 0x7F9000, 0x7000);
  for (uint32_t i = 0; i < 3; i++) {
    const uint32_t g = QvWramRead8(w, 0x7E2980 + i);
    Bank7FCopy(w, uint16_t(0x9000 + 0x400 * g), uint16_t(0xB000 + 0x400 * i), 1024);
    Bank7FCopy(w, uint16_t(0xAC00 + 64 * g), uint16_t(0xBC00 + 64 * i), 64);
    Bank7FCopy(w, uint16_t(0xAE00 + 64 * g), uint16_t(0xBE00 + 64 * i), 64);
  }
  memcpy(vram + 0x2000, QvWramBytes(w) + 0x1B000, 0x1000);

  static const uint32_t kSeven[7] = {0x7F9000, 0x7FA000, 0x7FB000, 0x7FC000, 0x7FD000, 0x7FE000, 0x7FF000};
  static const int32_t kSevenMax[7] = {0x7000, 0x6000, 0x5000, 0x4000, 0x3000, 0x2000, 0x1000};
  for (int i = 0; i < 7; i++) HeaderPacketTo(w, rom, len, h[i], kGfxB, kSeven[i], kSevenMax[i]);
  HeaderPacketTo(w, rom, len, h[8], kGfxB, 0x7F9000, 0x7000);
  HeaderPacketTo(w, rom, len, h[20], kGfxC, 0x7F9000, 0x7000);

  HeaderPacketTo(w, rom, len, h[10], kPal, 0x7F8C00, 0x200);
  PacketTo(w, rom, len, kPal, 0, 0x7F8E00, 0x100);
  for (uint32_t i = 0; i < 3; i++) {
    const uint32_t g = QvWramRead8(w, 0x7E2980 + i);
    Bank7FCopy(w, uint16_t(0x8E00 + 32 * g), uint16_t(0x8D80 + 32 * i), 16);
  }
  static const uint8_t kGreys[8] = {0x00, 0x00, 0xA5, 0x14, 0x4A, 0x29, 0x5A, 0x6B};
  for (uint32_t i = 0; i < 8; i++) QvWramWrite8(w, 0x7F8D00 + i, kGreys[i]);
  // The palette and one byte beyond it into the colour staging block.
  for (uint32_t i = 0; i < 513; i++) QvWramWrite8(w, 0x7E0920 + i, QvWramRead8(w, 0x7F8C00 + i));
  if (const uint8_t* tail = QvRomBlock(rom, len, QvRomOffset(0xC6F620), 33))
    for (uint32_t i = 0; i < 33; i++) QvWramWrite8(w, 0x7E0B00 + i, tail[i]);

  HeaderPacketTo(w, rom, len, h[11], kPal, 0x7EC000, 0x4000);
  QvWorldSpecialGfxLoad(world, rom, len, nullptr);
  PacketTo(w, rom, len, kGfxA, 1, 0x7EC800, 0x3800);

  QvWramWrite8(w, 0x7E004C, QvWramRead8(w, 0x7E004C) | 0x03);
  QvWorldPaletteTake(world);
}
