/*
 * Turns packed assets into a scene: the location header names a tileset, palette, palette
 * animation, map set and BG3 set, and each is looked up and unpacked into buffers the scene owns.
 * Nothing in the finished scene points into the container. Later parts are located by the sizes of
 * earlier ones, so each reader walks an offset forward and checks it against the blob size before
 * reading. Short data or an absent asset leaves zeros or null rather than raising an error, and
 * the caller decides whether enough was loaded. The animation and tile decoding routines work on
 * plain buffers and need no scene.
 */
#include "render/scene_builder.h"

#include <cstdlib>
#include <cstring>

#include "base/le.h"
#include "base/note.h"
#include "data/asset_container.h"

// Allocates at least one byte, so null means that allocation failed and never that the source was
// empty.
static uint8_t* Copy(const uint8_t* src, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(malloc(n ? n : 1));
  if (p && n) memcpy(p, src, n);
  return p;
}

static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

// Each quadrant takes four bytes: a little-endian tile number, the palette base, then flags. A
// flags byte of 5 means flipped horizontally, not vertically, with priority 1. A null output is
// ignored, which Bg3Read relies on when its allocation fails.
void QvSceneRecordsUnpack(const uint8_t* packed, int32_t count, QvSceneRecord* out) {
  if (!packed || !out) return;
  for (int32_t r = 0; r < count; r++) {
    const uint8_t* p = packed + size_t(r) * kQvPackedRecordSize;
    for (int q = 0; q < 4; q++) {
      const uint8_t* e = p + 4 * q;
      QvSceneQuad& d = out[r].quad[q];
      d.tile = QvLe16(e);
      d.palette = e[2];
      d.hflip = e[3] & 1;
      d.vflip = (e[3] >> 1) & 1;
      d.priority = (e[3] >> 2) & 1;
    }
  }
}

// An entry is a frame count k, a 16-bit target tile, k durations and k 16-bit source tiles, so 3 +
// 3k bytes. The table ends at a count of 0 or 128, or where the next entry does not fit.
void QvSceneTileAnimApply(uint8_t* tiles, uint8_t* present, const uint8_t* anim_tiles, int32_t anim_count,
                          const uint8_t* table, int32_t table_len, int32_t time) {
  if (!tiles || !present || !anim_tiles || !table) return;
  int32_t at = 0;
  while (table_len - at >= 3) {
    int32_t k = table[at];
    if (k == 0 || k == 128) break;
    if (table_len - at < 3 + 3 * k) break;  // an entry cut off by the table's end
    uint32_t target = QvLe16(table + at + 1);
    const uint8_t* durations = table + at + 3;
    const uint8_t* sources = durations + k;
    int32_t sum = 0;
    for (int32_t j = 0; j < k; j++) sum += durations[j];
    int32_t frame = 0;
    // With all durations zero there is no cycle to reduce the time by, so frame 0 is shown.
    if (sum > 0) {
      // Finds the frame whose span holds the time. With durations 8, 8 and 16, time 45 wraps to
      // 13; the running total passes it at 16, so frame 1 is chosen.
      int32_t t = QvSceneWrap(time, sum), run = 0;
      for (int32_t j = 0; j < k; j++) {
        run += durations[j];
        if (t < run) {
          frame = j;
          break;
        }
      }
    }
    uint32_t source = QvLe16(sources + 2 * frame);
    for (uint32_t i = 0; i < 4; i++) {
      // Tested for each of the four tiles, so a group that overruns either array still copies the
      // tiles that fit.
      if (target + i < uint32_t(kQvSceneTiles) && source + i < uint32_t(anim_count > 0 ? anim_count : 0)) {
        memcpy(tiles + 64 * (target + i), anim_tiles + 64 * (source + i), 64);
        present[target + i] = 1;
      }
    }
    at += 3 + 3 * k;
  }
}

// A record is five header bytes, a frame list, a 16-bit colour count and that many 3-byte colours;
// a type of 0 ends the sequence. Changes the palette in place, so rotation must start from the
// unanimated palette, not from an earlier result.
void QvScenePalAnimApply(uint8_t* palette, const uint8_t* records, int32_t len, int32_t time) {
  if (!palette || !records) return;
  int32_t at = 0;
  while (at < len && records[at] != 0) {
    if (len - at < 5) break;
    const uint8_t* e = records + at;
    // A period of 0 is taken as 1, because the time is divided by it below.
    int32_t type = e[0], first = e[1], c = e[2], period = e[3] ? e[3] : 1, list_len = e[4];
    // The colour count sits after the list, so the list must be known to fit before the count can
    // be read.
    if (len - at < 7 + list_len) break;
    int32_t stored = QvLe16(e + 5 + list_len);
    int32_t size = 7 + list_len + 3 * stored;
    if (len - at < size) break;  // colours cut off by the record's end
    const uint8_t* colours = e + 7 + list_len;
    int32_t step = time / period;
    if (type == 32 || type == 48) {
      // Here c is the distance to the last colour, not a count: the range is first to first + c
      // inclusive, which is why n is c + 1.
      if (first + c < kQvSceneColours) {
        int32_t n = c + 1, r = QvSceneWrap(step, n);
        uint8_t run[kQvSceneColours * 3];
        // The rotation reads from this copy because it would otherwise overwrite colours it has
        // yet to move. For four colours and one step, type 48 fills slot 0 from slot 3, and type
        // 32 fills it from slot 1.
        memcpy(run, palette + 3 * first, size_t(3 * n));
        // 48 moves the last colour to the front at each step, 32 the first to the end.
        for (int32_t i = 0; i < n; i++) {
          int32_t from = type == 48 ? QvSceneWrap(i - r, n) : QvSceneWrap(i + r, n);
          memcpy(palette + 3 * (first + i), run + 3 * from, 3);
        }
      }
    } else if (list_len && stored) {
      // The list gives the order of frames, each a block of c colours. With c = 4 and a list of 0,
      // 2, step 3 picks entry 1, so frame 2 and stored colours 8 to 11. Colours past either end
      // are skipped.
      int32_t frame = e[5 + QvSceneWrap(step, list_len)];
      int32_t base = c * frame;
      for (int32_t j = 0; j < c && first + j < kQvSceneColours && base + j < stored; j++)
        memcpy(palette + 3 * (first + j), colours + 3 * (base + j), 3);
    }
    at += size;
  }
}

// Each plane byte spread over the eight pixels it holds (bit 7 the first):
// a pixel row is four lookups instead of 32 bit picks.
struct PlaneSpread {
  uint64_t rows[256];
  PlaneSpread() {
    for (int v = 0; v < 256; v++) {
      uint8_t px[8];
      for (int x = 0; x < 8; x++) px[x] = uint8_t((v >> (7 - x)) & 1);
      // Copied as bytes, so the first pixel is first in memory on any byte order.
      memcpy(&rows[v], px, 8);
    }
  }
};
// Filled during static initialisation. Decoding from another file's static initialiser could run
// first and see only zeros.
static const PlaneSpread kSpread;

// Planes 0 and 1 alternate by row in the first 16 bytes, planes 2 and 3 in the next 16. The input
// must hold 32 bytes when bpp is 4 or more, otherwise 16. A row with 0x80 in both low planes
// starts with a pixel of 3.
void QvTileDecodePlanar(const uint8_t* planar, int32_t bpp, uint8_t out[64]) {
  if (!planar || !out) return;
  const uint64_t* spread = kSpread.rows;
  for (int y = 0; y < 8; y++) {
    // Pixel values stay below 16, so the shifts never carry into the next pixel.
    uint64_t row = spread[planar[2 * y]] | spread[planar[2 * y + 1]] << 1;
    if (bpp >= 4) row |= spread[planar[16 + 2 * y]] << 2 | spread[planar[16 + 2 * y + 1]] << 3;
    memcpy(out + 8 * y, &row, 8);
  }
}

void QvTileRowPlanar(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3, int flip, uint8_t out[8]) {
  const uint64_t* spread = kSpread.rows;
  uint64_t row = spread[p0] | spread[p1] << 1 | spread[p2] << 2 | spread[p3] << 3;
  // The byte swap reverses the pixels in memory whatever the byte order.
  if (flip) row = __builtin_bswap64(row);
  memcpy(out, &row, 8);
}

// Red is in the lowest five bits. Adding a quarter stretches the range to full: 31 becomes 248 + 7
// = 255, and 16 becomes 132.
void QvColourToRgb(uint16_t c, uint8_t out[3]) {
  int r = c & 31, g = (c >> 5) & 31, b = (c >> 10) & 31;
  out[0] = uint8_t(r * 8 + r / 4);
  out[1] = uint8_t(g * 8 + g / 4);
  out[2] = uint8_t(b * 8 + b / 4);
}

static void TilesetRead(QvScene* s, const uint8_t* p, uint32_t size, int32_t time, int apply_anims) {
  if (size < uint32_t(kQvTilesetAnimCountAt)) return;  // not even the fixed part
  memcpy(s->tiles, p, size_t(kQvSceneTiles) * 64);
  memcpy(s->tilePresent, p + kQvTilesetPresentAt, size_t(kQvSceneTiles));
  QvSceneRecordsUnpack(p + kQvTilesetRecordsAt, kQvSceneRecords, s->records);
  // The counts that follow are trusted only as far as the record holds them.
  uint64_t at = kQvTilesetAnimCountAt;
  // Returning here keeps the tiles and records already read; only the animations are lost.
  if (at + 2 > size) return;
  int32_t n = QvLe16(p + at);
  const uint8_t* anim = p + at + 2;
  // Held in 64 bits so that adding sizes taken from the data cannot wrap round and pass the
  // checks.
  at += 2 + 64 * uint64_t(n);
  if (at + 2 > size) return;
  int32_t m = QvLe16(p + at);
  const uint8_t* table = p + at + 2;
  if (at + 2 + uint64_t(m) > size) return;
  if (apply_anims) QvSceneTileAnimApply(s->tiles, s->tilePresent, anim, n, table, m, time);
  if (n && m) {
    s->animTiles = Copy(anim, size_t(n) * 64);
    s->animTileCount = s->animTiles ? n : 0;
    s->animTable = Copy(table, size_t(m));
    s->animTableLen = s->animTable ? m : 0;
    // Taken after the animation step, so with apply_anims set it already contains the frames for
    // the given time.
    s->baseTiles = Copy(s->tiles, size_t(kQvSceneTiles) * 64);
  }
}

static uint16_t* CellsRead(const uint8_t* p, uint32_t size, uint64_t at, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return nullptr;
  size_t n = size_t(w) * size_t(h);
  uint16_t* cells = static_cast<uint16_t*>(calloc(n, sizeof(uint16_t)));
  if (!cells) return nullptr;
  // Cells beyond the end of the data stay 0, so a truncated map keeps its full size.
  for (size_t i = 0; i < n && at + 2 * i + 2 <= size; i++) cells[i] = QvLe16(p + at + 2 * i);
  return cells;
}

static void MapRead(QvScene* s, const uint8_t* p, uint32_t size) {
  if (size < uint32_t(kQvMapHeaderSize)) return;
  for (int i = 0; i < 3; i++) s->layerSize[i] = {p[2 * i], p[2 * i + 1]};
  s->hasL3 = p[6] ? 1 : 0;
  s->designation = p[7];
  s->maths = p[8];
  uint64_t at = kQvMapHeaderSize;
  for (int i = 0; i < 3; i++) {
    if (i == 2 && !s->hasL3) break;
    int32_t w = s->layerSize[i].width, h = s->layerSize[i].height;
    s->map[i] = CellsRead(p, size, at, w, h);
    // Advances by the declared size even if the cells were cut off or not allocated, because what
    // follows is placed after them.
    at += 2 * uint64_t(w) * uint64_t(h);
  }
  // One plane serves both L1 and L2, so it covers the larger extent on each axis: 32 x 16 and 16 x
  // 32 give 32 x 32.
  s->priorityWidth = Max(s->layerSize[0].width, s->layerSize[1].width);
  s->priorityHeight = Max(s->layerSize[0].height, s->layerSize[1].height);
  uint64_t pn = uint64_t(s->priorityWidth) * uint64_t(s->priorityHeight);
  if (pn) s->priority = static_cast<uint8_t*>(calloc(size_t(pn), 1));
  int32_t nonzero = 0;
  // The priority plane is taken whole or left at zero, unlike the cells, which may be partly read.
  if (at + pn <= size) {
    if (s->priority) memcpy(s->priority, p + at, size_t(pn));
    for (uint64_t i = 0; i < pn; i++) nonzero += p[at + i] != 0;
    if (at + pn + 3 <= size) {
      memcpy(s->trailer, p + at + pn, 3);
      s->trailerPresent = 1;
    }
  }
  // Looked up at every build: the switch is for one-off dumps of a load.
  if (getenv("QV_SCNDBG")) {
    int32_t w2 = s->layerSize[1].width, h2 = s->layerSize[1].height;
    int32_t probe = 8 * w2 + 24;
    int32_t l2t = s->map[1] && probe < w2 * h2 ? s->map[1][probe] : 0;
    QvNote("[scn] map dims L1 %dx%d L2 %dx%d blobLen=%u used=%d tprio nz=%d l2t[8*64+24]=%03X\n",
           s->layerSize[0].width, s->layerSize[0].height, w2, h2, size, int(at), nonzero, l2t);
  }
}

static void Bg3Read(QvScene* s, const uint8_t* p, uint32_t size) {
  if (size < 2) return;
  uint64_t n = QvLe16(p);
  if (2 + 65 * n > size) n = 0;  // tiles and flags cut off: the set holds none
  // An empty set still gets one blank tile marked as not present, so a successful read leaves
  // non-null arrays and a count of at least 1.
  int32_t count = n > 0 ? int32_t(n) : 1;
  s->bg3Tiles = static_cast<uint8_t*>(calloc(size_t(count), 64));
  s->bg3Present = static_cast<uint8_t*>(calloc(size_t(count), 1));
  if (!s->bg3Tiles || !s->bg3Present) {
    free(s->bg3Tiles);
    free(s->bg3Present);
    s->bg3Tiles = s->bg3Present = nullptr;
    return;
  }
  s->bg3TileCount = count;
  memcpy(s->bg3Tiles, p + 2, size_t(64 * n));
  memcpy(s->bg3Present, p + 2 + 64 * n, size_t(n));
  uint64_t flag_at = 2 + 65 * n;
  if (flag_at < size && p[flag_at] && flag_at + 1 + uint64_t(kQvSceneBg3Records) * kQvPackedRecordSize <= size) {
    s->bg3Records = static_cast<QvSceneRecord*>(calloc(kQvSceneBg3Records, sizeof(QvSceneRecord)));
    QvSceneRecordsUnpack(p + flag_at + 1, kQvSceneBg3Records, s->bg3Records);
  }
}

// Clears the record without freeing, so one that already owns buffers must go through
// QvSceneTeardown first or they leak.
void QvSceneBuild(const QvAssetContainer* c, int32_t location, int32_t time, QvScene* s, int apply_anims) {
  if (!s) return;
  memset(s, 0, sizeof *s);
  uint32_t size = 0;
  const uint8_t* hdr = QvAssetFind(c, kQvAssetLocationHeader, uint32_t(location), &size);
  if (!hdr || size < uint32_t(kQvLocationHeaderSize)) return;
  s->boundLeft = hdr[10];
  s->boundTop = hdr[11];
  s->boundRight = hdr[12];
  s->boundBottom = hdr[13];
  s->noBounds = hdr[10] == 128;

  s->tiles = static_cast<uint8_t*>(calloc(kQvSceneTiles, 64));
  s->tilePresent = static_cast<uint8_t*>(calloc(kQvSceneTiles, 1));
  s->records = static_cast<QvSceneRecord*>(calloc(kQvSceneRecords, sizeof(QvSceneRecord)));
  if (!s->tiles || !s->tilePresent || !s->records) {
    QvSceneTeardown(s);
    return;
  }

  const uint8_t* p = QvAssetFind(c, kQvAssetTileset, hdr[1], &size);
  if (p) TilesetRead(s, p, size, time, apply_anims);

  p = QvAssetFind(c, kQvAssetPalette, hdr[3], &size);
  // A palette that is too short is ignored and the colours stay black.
  if (p && size >= sizeof s->palette) memcpy(s->palette, p, sizeof s->palette);
  // Saved before the palette animation runs, so the unanimated colours remain available.
  memcpy(s->locationPalette, s->palette, sizeof s->palette);

  p = QvAssetFind(c, kQvAssetPaletteAnim, hdr[3], &size);
  if (p) {
    if (apply_anims) QvScenePalAnimApply(s->palette, p, int32_t(size), time);
    // Kept whether or not it was applied, so the animation can be run later from locationPalette.
    s->palAnim = Copy(p, size);
    s->palAnimLen = s->palAnim ? int32_t(size) : 0;
  }
  s->buildTime = time;

  p = QvAssetFind(c, kQvAssetMaps, QvLe16(hdr + 4), &size);
  if (p) MapRead(s, p, size);

  // This flag is set by MapRead, so the maps have to be read before the BG3 set.
  if (s->hasL3) {
    p = QvAssetFind(c, kQvAssetBg3Set, hdr[2], &size);
    if (p) Bg3Read(s, p, size);
  }
}
