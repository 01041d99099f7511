#include "data/load_cost.h"

#include <cstdlib>

#include "base/env_switch.h"
#include "base/note.h"
#include "data/location_tables.h"
#include "data/lz.h"

namespace {

// A zero-filled buffer of one map decompression, freed at scope end.
struct MapBuffer {
  uint8_t* bytes = static_cast<uint8_t*>(calloc(size_t(kQvLoadCostMapCapacity), 1));
  ~MapBuffer() { free(bytes); }
  MapBuffer() = default;
  MapBuffer(const MapBuffer&) = delete;
  MapBuffer& operator=(const MapBuffer&) = delete;
};

// The cycles of one walk of the cell properties' run-length stream. A cell
// "at a row end" is the last of its row; a further cell of a run "at a row
// change" is the first of its row. The three endings replace the cost of the
// map's last cell.
struct RleCosts {
  int64_t single, single_row_end;
  int64_t run, run_zero;  // a run's set-up (run_zero: a count of 0, 256 cells)
  int64_t further, further_row_change;
  int64_t last, last_row_end;
  int64_t end_single, end_last, end_inside;
};

// The unpack's walk of the stream (the map copy of the load).
constexpr RleCosts kUnpackRle = {238, 366, 348, 348, 256, 384, 76, 204, 213990, 213828, 213822};
// The map build's walk of the stream.
constexpr RleCosts kBuildRle = {238, 372, 354, 372, 256, 390, 76, 210, 406, 244, 238};

// Where the stream's bytes come from: the decompressed packet, then (for the
// map build) the work RAM at $B500 on.
struct Stream {
  const uint8_t* map;
  int64_t len;
  const uint8_t* image;  // null: the packet's bytes only
  int32_t image_len;
  int64_t limit;  // a position above it fails (-1: no limit)

  // Whether the item of need bytes at pos can be read.
  bool Has(int64_t pos, int need) const {
    if (limit >= 0 && pos + need - 1 > limit) return false;
    return image || pos + need <= len;
  }
  uint8_t At(int64_t pos) const {
    if (pos < len) return map[pos];
    const int64_t at = (0xB500 + pos) & 0x1FFFF;
    return at < image_len ? image[at] : 0;
  }
};

}  // namespace

// The walk over layer 1's cells from the stream's start: the cycles, or -1
// when the stream cannot give an item before the last cell.
static int64_t RleWalk(const Stream& s, int64_t pos, int width, int height, const RleCosts& c) {
  int64_t total = 0;
  int remaining = 0;  // cells of the current item still to store, this one included
  bool run = false;
  bool first = false;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const bool row_end = x == width - 1;
      const bool map_end = row_end && y == height - 1;
      if (remaining == 0) {
        if (!s.Has(pos, 3)) return -1;
        run = (s.At(pos) & 0x80) != 0;
        if (run) {
          if (!s.Has(pos, 4)) return -1;
          const uint8_t count = s.At(pos + 3);
          remaining = count ? count : 256;
          total += count ? c.run : c.run_zero;
          pos += 4;
        } else {
          remaining = 1;
          pos += 3;
        }
        first = true;
      }
      remaining--;
      if (!run) {
        if (map_end) return total + c.end_single;
        total += row_end ? c.single_row_end : c.single;
        continue;
      }
      if (!first) total += x == 0 ? c.further_row_change : c.further;
      first = false;
      if (remaining == 0) {
        if (map_end) return total + c.end_last;
        total += row_end ? c.last_row_end : c.last;
      } else if (map_end) {
        return total + c.end_inside;
      }
    }
  }
  return -1;  // no cells: a layout never gives this
}

// The copy of one layer's cells: 114 a cell, 128 a row, 122 for the last row.
static int64_t LayerCopy(int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  return int64_t(h) * 114 * w + int64_t(h - 1) * 128 + 122;
}

static QvEnvSwitch g_traceSw{"QV_MAPCOST_DEBUG"};

static void Trace(const char* stage, int64_t total) {
  if (QvEnvOn(&g_traceSw)) QvNote("mapcost: after %s %ld\n", stage, long(total));
}

void QvLoadCostTestReset() { QvEnvForget(&g_traceSw); }

// The cycles of one layer dimension's cell mask.
static int64_t MaskDimension(int cells) {
  switch (cells) {
    case 64: return 50;
    case 32: return 92;
    case 48: return 116;
    default: return 110;  // 16
  }
}

// The mask stage's cost of a map's scroll setting byte (map bytes 2 and 3).
static int64_t ScrollSetting(uint8_t b) {
  if (b == 0) return 0;
  int64_t total = 182;
  const int lo = b & 7, hi = (b >> 4) & 7;
  if (lo) total += lo * 54 + ((b & 0x08) ? 122 : 64);
  if (hi) total += hi * 54 + ((b & 0x80) ? 170 : 112);
  return total;
}

// C0/A66B: the zone map's cycles over the location's zone records.
static int64_t ZoneCost(const uint8_t* rom, int32_t len, uint32_t location) {
  int64_t total = 201794;
  int32_t first = 0, end = 0;
  if (!QvLocZoneRange(rom, len, location, &first, &end)) return total;
  int records = 0;
  for (int32_t off = first; off < end && records < 4097; off += kQvZoneRecordSize, records++) {
    QvZoneRecord r;
    if (!QvLocZoneRecordRead(rom, len, off, &r)) break;
    if (r.run & 0x80) {
      total += 202 + 230 * int64_t(r.run & 0x7F) + 312;
    } else if (r.run == 0) {
      total += 184 + 312;
    } else {
      total += 184 + 194 + 186 * int64_t(r.run - 1) + 304;
    }
  }
  return total;
}

// The map build over a decompressed packet of n bytes.
static int64_t MapBuildFrom(const uint8_t* rom, int32_t len, uint32_t location, const QvLocHeader& h,
                     const uint8_t* map, int32_t n, const uint8_t* image, int32_t image_len) {
  if (n <= 7) return -1;
  const QvMapLayout m = QvMapLayoutOf(map[0], map[1]);

  int64_t total = 2606;
  if (h.bg3_set == kQvLocNone) total += 116;
  if (map[1] & 0x10) total += 46;
  if (map[1] & 0x80) total += 24;
  total += ScrollSetting(map[2]) + ScrollSetting(map[3]);
  for (int k = 0; k < 3; k++) total += MaskDimension(m.width[k]) + MaskDimension(m.height[k]);
  total += 506;
  if (!(h.bounds[0] & 0x80)) total += 8;
  Trace("masks", total);

  static constexpr int64_t kPlaneSetUp[3] = {336, 252, 252};
  for (int k = 0; k < 3; k++) {
    if (k == 2) {
      if (!m.layer3) {
        total += 56;
        break;
      }
      total += 50;
    }
    total += (int64_t(m.width[k]) * 114 + 134) * m.height[k] + kPlaneSetUp[k] - 6;
  }
  Trace("planes", total);

  total += 282;
  const Stream s{map, n, image, image ? image_len : 0, int64_t(kQvLoadCostMapCapacity)};
  const int64_t rle = RleWalk(s, QvMapPropertiesStart(m), m.width[0], m.height[0], kBuildRle);
  if (rle < 0) return -1;
  total += rle;
  Trace("rle", total);

  total += ZoneCost(rom, len, location);
  Trace("a66b", total + 76);
  return total + 94;
}

// The location's map packet decompressed into buf: its length, or -1 when the
// pointer is outside (0 when the packet fails).
static int32_t MapDecompress(const uint8_t* rom, int32_t len, const QvLocHeader& h, uint8_t* buf) {
  const int32_t off = QvLocMapPacket(rom, len, h.map);
  if (off < 0 || !buf) return -1;
  return QvLzDecompress(rom, len, buf, kQvLoadCostMapCapacity, off);
}

// The map packet's decompression and its build (or, when the build fails,
// its unpack); counts the packet.
static int64_t MapCost(const uint8_t* rom, int32_t len, uint32_t location, const QvLocHeader& h, int* count) {
  const int32_t off = QvLocMapPacket(rom, len, h.map);
  if (off < 0) return 0;
  int64_t total = QvLzCost(rom, len, off, 0);
  (*count)++;
  MapBuffer buf;
  const int32_t n = MapDecompress(rom, len, h, buf.bytes);
  if (n <= 0) return total;
  const int64_t build = MapBuildFrom(rom, len, location, h, buf.bytes, n, nullptr, 0);
  return total + (build >= 0 ? build : QvPacketMapUnpackCost(buf.bytes, n));
}

// One packet by its file offset (-1: none): its cost, and one count.
static int64_t PacketCost(const uint8_t* rom, int32_t len, int32_t off, int variant, int* count) {
  if (off < 0) return 0;
  (*count)++;
  return QvLzCost(rom, len, off, variant);
}

int64_t QvPacketLocCost(const uint8_t* rom, int32_t len, uint32_t location, int64_t* transfer, int* count) {
  if (transfer) *transfer = 0;
  if (count) *count = 0;
  QvLocHeader h;
  if (!QvLocHeaderRead(rom, len, location, &h)) return 0;
  int64_t total = 0, moved = 0;
  int n = 0;
  if (h.tileset != kQvLocNone) {
    uint8_t list[8];
    if (QvLocTilesetList(rom, len, h.tileset, list)) {
      for (int i = 0; i < 8; i++) {
        if (list[i] == kQvLocNone) continue;
        const int32_t off = QvLocGfxPacket(rom, len, list[i]);
        if (off < 0) continue;
        total += PacketCost(rom, len, off, i >= 6 ? 1 : 0, &n);
        if (i < 5) moved += kQvLoadCostBlockTransfer;
        if (i == 5) moved += kQvLoadCostShortBlockTransfer;
      }
    }
    total += PacketCost(rom, len, QvLocTileAsmPacket(rom, len, h.tileset), 0, &n);
  }
  total += MapCost(rom, len, location, h, &n);
  if (h.bg3_set != kQvLocNone) {
    const int32_t gfx = QvLocGfxPacket(rom, len, h.bg3_set);
    if (gfx >= 0) moved += kQvLoadCostBlockTransfer;
    total += PacketCost(rom, len, gfx, 1, &n);
    total += PacketCost(rom, len, QvLocBg3AsmPacket(rom, len, h.bg3_set), 0, &n);
  }
  total += PacketCost(rom, len, QvLocScriptPacket(rom, len, h.script), 1, &n);
  if (transfer) *transfer = moved;
  if (count) *count = n;
  return total + kQvLoadCostLocationBase;
}

int64_t QvPacketReloadCost(const uint8_t* rom, int32_t len, uint32_t location) {
  QvLocHeader h;
  if (!QvLocHeaderRead(rom, len, location, &h)) return 0;
  int n = 0;
  int64_t total = 0;
  if (h.tileset != kQvLocNone) total += PacketCost(rom, len, QvLocTileAsmPacket(rom, len, h.tileset), 0, &n);
  total += MapCost(rom, len, location, h, &n);
  if (h.bg3_set != kQvLocNone) total += PacketCost(rom, len, QvLocBg3AsmPacket(rom, len, h.bg3_set), 0, &n);
  total += PacketCost(rom, len, QvLocScriptPacket(rom, len, h.script), 1, &n);
  return total;
}

int64_t QvPacketMapUnpackCost(const uint8_t* map, int32_t len) {
  if (!map || len <= 7) return 0;
  const QvMapLayout m = QvMapLayoutOf(map[0], map[1]);
  int64_t total = LayerCopy(m.width[1], m.height[1]) + LayerCopy(m.width[0], m.height[0]);
  if (m.layer3) total += LayerCopy(m.width[2], m.height[2]);
  const Stream s{map, len, nullptr, 0, -1};
  const int64_t rle = RleWalk(s, QvMapPropertiesStart(m), m.width[0], m.height[0], kUnpackRle);
  return rle < 0 ? 0 : total + rle;
}

int64_t QvPacketMapBuildCost(const uint8_t* rom, int32_t len, uint32_t location, const uint8_t* image,
                             int32_t image_len) {
  QvLocHeader h;
  if (!QvLocHeaderRead(rom, len, location, &h)) return -1;
  MapBuffer buf;
  const int32_t n = MapDecompress(rom, len, h, buf.bytes);
  if (n <= 0) return -1;
  return MapBuildFrom(rom, len, location, h, buf.bytes, n, image, image_len);
}
