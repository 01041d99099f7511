#include "field/location_packets.h"

#include <cstdlib>
#include <cstring>

#include "data/location_tables.h"
#include "data/lz.h"
#include "data/vram_sink.h"
#include "field/wram.h"

// A zero-filled scratch buffer of one decompression, freed at scope end.
struct Scratch {
  uint8_t* bytes = static_cast<uint8_t*>(calloc(size_t(kQvPacketScratchSize), 1));
  ~Scratch() { free(bytes); }
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

static int Header(const uint8_t* rom, int32_t len, uint32_t location, QvLocHeader* h) {
  return QvLocHeaderRead(rom, len, location, h);
}

// Decompresses graphics packet number `packet` into the scratch; its length,
// or 0 for no packet, a pointer outside the image or a packet that fails.
static int32_t GfxPacket(const uint8_t* rom, int32_t len, uint8_t packet, uint8_t* scratch, int32_t cap) {
  if (packet == kQvLocNone) return 0;
  int32_t off = QvLocGfxPacket(rom, len, packet);
  if (off < 0) return 0;
  return QvLzDecompress(rom, len, scratch, cap, off);
}

int QvPacketTilesLoad(const uint8_t* rom, int32_t len, uint32_t location, const QvVramSink* vram) {
  QvLocHeader h;
  if (!vram || !Header(rom, len, location, &h)) return 0;
  Scratch s;
  if (!s.bytes) return 0;
  int sent = 0;
  uint8_t list[8];
  if (h.tileset != kQvLocNone && QvLocTilesetList(rom, len, h.tileset, list)) {
    for (int i = 0; i < 6; i++) {
      // Each block is 4,096 bytes of the buffer whatever the packet's length,
      // as the game's transfer is; a short packet leaves zeros after it.
      memset(s.bytes, 0, 4096);
      if (GfxPacket(rom, len, list[i], s.bytes, kQvPacketScratchSize) <= 0) continue;
      QvVramSinkWrite(vram, uint32_t(0x4000 + 4096 * i) / 2, s.bytes, i == 5 ? 3968 : 4096);
      sent++;
    }
  }
  if (h.bg3_set != kQvLocNone) {
    memset(s.bytes, 0, 4096);
    if (GfxPacket(rom, len, h.bg3_set, s.bytes, kQvPacketScratchSize) > 0) {
      QvVramSinkWrite(vram, 0xA000 / 2, s.bytes, 4096);
      sent++;
    }
  }
  return sent;
}

int QvPacketTilesHiLoad(const uint8_t* rom, int32_t len, uint32_t location, QvWram* w) {
  QvLocHeader h;
  uint8_t list[8];
  if (!w || !Header(rom, len, location, &h)) return 0;
  if (h.tileset == kQvLocNone || !QvLocTilesetList(rom, len, h.tileset, list)) return 0;
  // Packet 6 to $7F:6000 and packet 7 to $7F:7000, each up to the end of the bank.
  uint8_t* bank7f = QvWramBytes(w) + 0x10000;
  int done = 0;
  if (GfxPacket(rom, len, list[6], bank7f + 0x6000, 0x10000 - 0x6000) > 0) done++;
  if (GfxPacket(rom, len, list[7], bank7f + 0x7000, 0x10000 - 0x7000) > 0) done++;
  return done;
}

// An assembly packet into a cleared destination of size bytes.
static int AsmLoad(const uint8_t* rom, int32_t len, int32_t off, uint8_t* dst, int32_t size) {
  if (off < 0) return 0;
  memset(dst, 0, size_t(size));
  Scratch s;
  if (!s.bytes) return 0;
  int32_t n = QvLzDecompress(rom, len, s.bytes, kQvPacketScratchSize, off);
  if (n <= 0) return 0;
  memcpy(dst, s.bytes, size_t(n < size ? n : size));
  return 1;
}

int QvPacketTileAsmLoad(const uint8_t* rom, int32_t len, uint32_t location, uint8_t* dst) {
  QvLocHeader h;
  if (!dst || !Header(rom, len, location, &h) || h.tileset == kQvLocNone) return 0;
  return AsmLoad(rom, len, QvLocTileAsmPacket(rom, len, h.tileset), dst, kQvTileAsmSize);
}

int QvPacketBg3AsmLoad(const uint8_t* rom, int32_t len, uint32_t location, uint8_t* dst) {
  QvLocHeader h;
  if (!dst || !Header(rom, len, location, &h) || h.bg3_set == kQvLocNone) return 0;
  return AsmLoad(rom, len, QvLocBg3AsmPacket(rom, len, h.bg3_set), dst, kQvBg3AsmSize);
}

// The location's map packet decompressed into the scratch: its length, or -1.
static int32_t MapPacket(const uint8_t* rom, int32_t len, uint32_t location, uint8_t* scratch) {
  QvLocHeader h;
  if (!scratch || !Header(rom, len, location, &h)) return -1;
  int32_t off = QvLocMapPacket(rom, len, h.map);
  if (off < 0) return -1;
  return QvLzDecompress(rom, len, scratch, kQvPacketScratchSize, off);
}

int QvPacketMapByte(const uint8_t* rom, int32_t len, uint32_t location, int n) {
  if (n < 0) return -1;
  Scratch s;
  int32_t got = MapPacket(rom, len, location, s.bytes);
  return got > n ? s.bytes[n] : -1;
}

static QvMapLoadHooks g_hooks{};

void QvPacketMapHooksSet(const QvMapLoadHooks* hooks) { g_hooks = hooks ? *hooks : QvMapLoadHooks{}; }

// The map packet as the unpack reads it: bytes past its end are 0.
struct MapReader {
  const uint8_t* bytes;
  int64_t len;
  int64_t pos;
  uint8_t Next() {
    uint8_t v = pos < len ? bytes[pos] : 0;
    pos++;
    return v;
  }
};

// A store of the unpack: through the work-RAM writer, with its loaded-map mark.
static void Put(QvWram* w, uint32_t addr, uint8_t v) {
  QvWramWrite8(w, kQvWramBase + addr, v);
  if (g_hooks.marks && addr >= kQvMapMarksFirst && addr - kQvMapMarksFirst < uint32_t(kQvMapMarkCount))
    g_hooks.marks[addr - kQvMapMarksFirst] = 1;
}

int QvPacketMapLoad(const uint8_t* rom, int32_t len, uint32_t location, QvWram* w) {
  if (!w) return 0;
  Scratch s;
  const int32_t n = MapPacket(rom, len, location, s.bytes);
  if (n < kQvMapCellsStart) return 0;

  const int32_t raw = n < kQvMapRawMax ? n : kQvMapRawMax;
  for (int32_t k = 0; k < raw; k++) QvWramWrite8(w, kQvWramBase + kQvMapRawAddr + uint32_t(k), s.bytes[k]);
  if (g_hooks.write_note) g_hooks.write_note(g_hooks.user, kQvMapRawAddr, kQvMapRawAddr + uint32_t(raw));

  const QvMapLayout m = QvMapLayoutOf(s.bytes[0], s.bytes[1]);
  MapReader r{s.bytes, n, kQvMapCellsStart};
  for (int layer = 0; layer < 3; layer++) {
    if (layer == 2 && !m.layer3) break;
    const uint32_t base = 0x3000 + 0x40 * uint32_t(layer);
    for (int y = 0; y < m.height[layer]; y++)
      for (int x = 0; x < m.width[layer]; x++) Put(w, base + 256 * uint32_t(y) + uint32_t(x), r.Next());
  }

  // Cell properties over layer 1's cells in row order: a byte with bit 7 clear
  // is one cell (three bytes); with bit 7 set it starts a run of three values
  // and a count (0 = 256) that may go on across row ends.
  uint8_t p1 = 0, p2 = 0, p3 = 0;
  int run = 0;
  for (int y = 0; y < m.height[0]; y++) {
    for (int x = 0; x < m.width[0]; x++) {
      if (run == 0) {
        const uint8_t b = r.Next();
        p1 = b & 0x7F;
        p2 = r.Next();
        p3 = r.Next();
        run = 1;
        if (b & 0x80) {
          const uint8_t count = r.Next();
          run = count ? count : 256;
        }
      }
      const uint32_t i = 256 * uint32_t(y) + uint32_t(x);
      Put(w, 0x30C0 + i, p1);
      Put(w, 0x7000 + i, p2);
      Put(w, 0x7040 + i, p3);
      run--;
    }
  }
  return 1;
}
