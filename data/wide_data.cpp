/*
 * Turns one binary image into a QvWideData record and answers room, image and pixel queries from
 * it. Adopt checks the header, then reads tables, banks, rooms, images and palettes in file order
 * through one shared Cursor. The blocks carry no offsets, so each reader must leave the cursor
 * exactly where the next block starts. Tables, banks and image pixels stay pointers into the file
 * buffer, while a room's 16-bit values and items are copied into buffers of its own. The program's
 * own record is loaded on first use and kept in g_data.
 */
#include "data/wide_data.h"

#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/file_read.h"
#include "base/le.h"

static constexpr char kWideFileName[] = "qv_wide.dat";
// Far above any real file (a few hundred banks); a longer one is not read.
static constexpr long kWideFileMax = 1L << 30;

namespace {
// The reading position; every length test is done in 64 bits against what is
// left, so hostile counts cannot wrap.
struct Cursor {
  const uint8_t* bytes;
  size_t len;
  size_t at;
  // Relies on at never passing len, or the subtraction would wrap; the readers keep this by
  // testing before they move the cursor.
  bool Has(uint64_t n) const { return n <= uint64_t(len - at); }
};
}  // namespace

static void TablesRead(QvWideData* d, Cursor* c, bool* complete) {
  *complete = false;
  // A table_count larger than the file ends at the first table that does not fit, with the earlier
  // ones kept.
  for (uint32_t k = 0; k < d->table_count; k++) {
    if (!c->Has(1 + kQvWideTableSize)) return;
    d->tables[c->bytes[c->at]] = c->bytes + c->at + 1;  // a later table of the same id replaces it
    c->at += 1 + kQvWideTableSize;
  }
  *complete = true;
}

// One room record at the cursor. false when it does not fit (the list ends);
// a record that fits but is not kept still moves the cursor past it.
static bool RoomRead(QvWideData* d, Cursor* c, const uint8_t* banks) {
  if (!c->Has(4)) return false;
  const uint8_t* r = c->bytes + c->at;
  const uint32_t number = uint32_t(r[0]) | uint32_t(r[1]) << 8;
  const uint32_t w = r[2], h = r[3];
  // At most 5 x 255 x 255 = 325,125, as both sizes are single bytes. A 20 x 16 room has 1,600
  // cells, which puts its table ids at 4 + 3,200 = 3,204, its item count at 3,210 and its items at
  // 3,212.
  const uint64_t cells = uint64_t(kQvWideGrids) * w * h;
  uint64_t at = 4 + 2 * cells;
  if (!c->Has(at + 6 + 2)) return false;
  const uint8_t* ids = r + at;
  const uint32_t items = QvLe16(r + at + 6);
  at += 8;
  const uint64_t items_at = at;
  at += 18 * uint64_t(items);
  // The item count is known only now, so the record is measured in steps, and each count is read
  // only after a test that covers it.
  if (!c->Has(at + 1)) return false;
  const uint32_t refs = r[at];
  const uint64_t refs_at = at + 1;
  at = refs_at + 3 * uint64_t(refs);
  if (!c->Has(at)) return false;
  // Moved before deciding whether to keep the room, because only this record's size tells where
  // the next one starts.
  c->at += size_t(at);

  if (number >= uint32_t(kQvWideRooms) || d->room_present[number]) return true;  // the first record wins
  // Cells, item ids, then room for the palette.
  uint16_t* store = static_cast<uint16_t*>(malloc(size_t(2 * (cells + items + kQvWidePaletteColours)) + 2));
  // The extra byte keeps the size above zero for a room without items, since malloc(0) may return
  // null and would look like a failure below.
  uint8_t* item_bytes = static_cast<uint8_t*>(malloc(size_t(kQvWideItemSize) * items + 1));
  // Out of memory costs only this room: it stays absent and the list is read on.
  if (!store || !item_bytes) {
    free(store);
    free(item_bytes);
    return true;
  }
  for (uint64_t k = 0; k < cells; k++) store[k] = QvLe16(r + 4 + 2 * k);
  for (uint32_t k = 0; k < items; k++) {
    // An item takes 18 bytes in the file, a 16-bit id and then 16 bytes of data; the two parts go
    // to separate arrays under the same index.
    const uint8_t* it = r + items_at + 18 * uint64_t(k);
    store[cells + k] = QvLe16(it);
    memcpy(item_bytes + size_t(kQvWideItemSize) * k, it + 2, kQvWideItemSize);
  }
  QvWideRoom& room = d->rooms[number];
  room = {};
  room.width = int32_t(w);
  room.height = int32_t(h);
  room.cells = store;
  // An id that no table in the file carried also gives null, because the record was zeroed before
  // reading.
  for (int i = 0; i < kQvWideRoomTables; i++) room.tables[i] = ids[i] == kQvWideNoTable ? nullptr : d->tables[ids[i]];
  room.item_count = int32_t(items);
  room.item_ids = store + cells;
  room.items = item_bytes;
  for (uint32_t k = 0; k < refs; k++) {
    const uint8_t* ref = r + refs_at + 3 * uint64_t(k);
    const uint32_t slot = ref[0], bank = QvLe16(ref + 1);
    // The bank test keeps the pointer inside the file, since Adopt has already checked that
    // bank_count whole banks are there. A later reference to the same slot replaces the earlier
    // one.
    if (slot >= 1 && slot < uint32_t(kQvWideSlots) && bank < d->bank_count && banks)
      room.banks[slot] = banks + size_t(bank) * kQvWideBankSize;
  }
  // These non-const pointers are the owning ones: the release frees through them, and the palette
  // reader writes through room_store.
  d->room_store[number] = store;
  d->item_store[number] = item_bytes;
  d->room_present[number] = 1;
  return true;
}

// "SPCL": the images that fit, the first eight registered. Images past the
// eighth are stepped over so that the block after them is still found; false
// when an image does not fit (the reading ends there).
static bool ImagesRead(QvWideData* d, Cursor* c) {
  // A missing tag is not a failure: the cursor stays put, so the same bytes can still be tried as
  // "PALS".
  if (!c->Has(8) || memcmp(c->bytes + c->at, "SPCL", 4) != 0) return true;
  const uint32_t count = QvLe32(c->bytes + c->at + 4);
  c->at += 8;
  for (uint32_t k = 0; k < count; k++) {
    if (!c->Has(1)) return false;
    const uint8_t* im = c->bytes + c->at;
    const uint32_t n = im[0];
    if (!c->Has(uint64_t(n) + 5)) return false;
    const uint32_t w = QvLe16(im + 1 + n), h = QvLe16(im + 3 + n);
    // The 64-bit product matters, as 65,535 x 65,535 x 4 does not fit in 32 bits.
    const uint64_t size = uint64_t(n) + 5 + 4 * uint64_t(w) * h;
    if (!c->Has(size)) return false;
    c->at += size_t(size);
    if (d->image_count >= kQvWideImages) continue;
    QvWideImage& e = d->images[d->image_count++];
    // A longer name is cut to 63 bytes, and lookups compare against the cut form.
    const uint32_t kept = n > uint32_t(kQvWideImageNameMax) ? uint32_t(kQvWideImageNameMax) : n;
    memcpy(e.name, im + 1, kept);
    e.name[kept] = 0;
    e.width = int32_t(w);
    e.height = int32_t(h);
    e.pixels = im + n + 5;
  }
  return true;
}

// "PALS": each entry that fits colours its room when the room is present.
static void PalettesRead(QvWideData* d, Cursor* c) {
  if (!c->Has(8) || memcmp(c->bytes + c->at, "PALS", 4) != 0) return;
  const uint32_t count = QvLe32(c->bytes + c->at + 4);
  c->at += 8;
  for (uint32_t k = 0; k < count && c->Has(2 + 2 * kQvWidePaletteColours); k++) {
    const uint8_t* e = c->bytes + c->at;
    c->at += 2 + 2 * kQvWidePaletteColours;
    const uint32_t number = QvLe16(e);
    if (number >= uint32_t(kQvWideRooms) || !d->room_present[number]) continue;
    QvWideRoom& room = d->rooms[number];
    // The palette's place follows the cells and item ids in the room's store, which RoomRead sized
    // for it. A second entry for the same room overwrites the first.
    uint16_t* pal = d->room_store[number] + kQvWideGrids * room.width * room.height + room.item_count;
    for (int i = 0; i < kQvWidePaletteColours; i++) pal[i] = QvLe16(e + 2 + 2 * i);
    room.palette = pal;
  }
}

// Takes the malloc'd image over (freed here when the header is not valid).
static int Adopt(uint8_t* file, size_t len, QvWideData* d) {
  *d = {};
  if (!file || len < kQvWideHeaderSize || memcmp(file, "QVWD", 4) != 0 || QvLe32(file + 4) != kQvWideVersion) {
    free(file);
    return 0;
  }
  d->file = file;
  d->len = len;
  // From here on the result is 1 even if the body is cut short; whatever was read before the cut
  // stays usable.
  d->present = 1;
  d->room_count = QvLe32(file + 8);
  d->table_count = QvLe32(file + 12);
  d->bank_count = QvLe32(file + 16);
  Cursor c{file, len, kQvWideHeaderSize};
  bool tables_complete = false;
  TablesRead(d, &c, &tables_complete);
  if (!tables_complete) return 1;
  // Banks are all or nothing: the room records start after the last one, so a short bank block
  // leaves no rooms to read.
  if (!c.Has(uint64_t(d->bank_count) * kQvWideBankSize)) return 1;
  const uint8_t* banks = file + c.at;
  c.at += size_t(d->bank_count) * kQvWideBankSize;
  d->banks_read = 1;
  for (uint32_t k = 0; k < d->room_count; k++)
    if (!RoomRead(d, &c, banks)) return 1;
  if (!ImagesRead(d, &c)) return 1;
  PalettesRead(d, &c);
  return 1;
}

int QvWideDataParse(const uint8_t* image, size_t len, QvWideData* out) {
  // The record is overwritten without freeing, so one that already holds a load must be released
  // first.
  if (!out) return 0;
  *out = {};
  if (!image || len < kQvWideHeaderSize) return 0;
  uint8_t* copy = static_cast<uint8_t*>(malloc(len));
  if (!copy) return 0;
  memcpy(copy, image, len);
  return Adopt(copy, len, out);
}

void QvWideDataRelease(QvWideData* d) {
  if (!d) return;
  // Absent rooms hold null here, which free accepts. Tables, banks and images lie inside the file
  // buffer and go with it.
  for (int k = 0; k < kQvWideRooms; k++) {
    free(d->room_store[k]);
    free(d->item_store[k]);
  }
  free(d->file);
  *d = {};
}

int QvWideDataRoom(const QvWideData* d, int32_t room, QvWideRoom* out) {
  if (out) *out = {};
  if (!d || room < 0 || room >= kQvWideRooms || !d->room_present[room]) return 0;
  // The copy is shallow: its pointers lead into the record's buffers and end with
  // QvWideDataRelease.
  if (out) *out = d->rooms[room];
  return 1;
}

const uint8_t* QvWideDataImage(const QvWideData* d, const char* name, int32_t* width, int32_t* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (!d || !name) return nullptr;
  for (int32_t k = 0; k < d->image_count; k++) {
    const QvWideImage& e = d->images[k];
    if (strcmp(e.name, name) != 0) continue;
    if (width) *width = e.width;
    if (height) *height = e.height;
    return e.pixels;
  }
  return nullptr;
}

// The program's file, read at most once.
static QvWideData* g_data = nullptr;
static bool g_loaded = false;
static QvEnvSwitch g_path_env{"QV_WIDE_DAT"};

void QvWideDataLoad() {
  if (g_loaded) return;
  // Set before the attempt, so a missing or invalid file is not tried again on each call.
  g_loaded = true;
  const char* path = QvEnvOn(&g_path_env) ? QvEnvValue(&g_path_env) : kWideFileName;
  long len = 0;
  uint8_t* file = QvFileRead(path, kWideFileMax, &len);
  if (!file) return;
  QvWideData* d = static_cast<QvWideData*>(malloc(sizeof(QvWideData)));
  if (!d) {
    free(file);
    return;
  }
  // On failure Adopt has already freed the file buffer, so only the record is left to free.
  if (!Adopt(file, size_t(len), d)) {
    free(d);
    return;
  }
  g_data = d;
}

const QvWideData* QvWideDataGet() {
  QvWideDataLoad();
  return g_data;
}

int QvWideDataPresent() { return QvWideDataGet() != nullptr; }

int QvWideRoomGet(int32_t room, QvWideRoom* out) { return QvWideDataRoom(QvWideDataGet(), room, out); }

const uint8_t* QvWideImageGet(const char* name, int32_t* width, int32_t* height) {
  return QvWideDataImage(QvWideDataGet(), name, width, height);
}

int32_t QvWideRoomPixel(const QvWideRoom* room, int32_t layer, int32_t x, int32_t y, int32_t flags) {
  if (!room || !room->cells || layer < 0 || layer > 2 || y < 0) return 0;
  const int32_t w = room->width, h = room->height;
  // Centres the 16 console columns in the grid. With a width of 32, x = 0 falls in column 8, x =
  // -1 in column 7 and x = -128 in column 0.
  const int32_t column = (x >> 4) + (w - 16) / 2, row = y >> 4;
  if (column < 0 || column >= w || row >= h) return 0;
  const uint16_t v = room->cells[size_t(w) * size_t(layer * h + row) + size_t(column)];
  if (v == 0) return 0;
  // Values 1 to 256 would select slot 0 before the offset is added; they give -1 whatever the
  // flags say.
  if (v <= 256) return -1;
  const int32_t t = v - 1;
  const int32_t slot = (flags & 0x7F) + (t >> 8);
  if (slot >= kQvWideSlots || !room->banks[slot]) return -1;
  // Moving down from tile row 15 does not wrap into the next bank; it counts as no tile.
  const int32_t tile_row = ((flags >> 7) & 1) + ((t >> 4) & 15);
  if (tile_row > 15) return -1;
  const int32_t tile_column = t & 15;
  // A bank is one 256 x 256 picture, stored row by row. Cell value 292 gives t = 0x123: slot 1,
  // tile row 2, tile column 3. With x & 15 = 5 and y & 15 = 4 the byte is at 0x2435.
  return room->banks[slot][size_t((((tile_row << 4 | (y & 15)) << 4 | tile_column) << 4) | (x & 15))];
}

void QvWideDataTestReset() {
  // Rooms and pixels handed out earlier point into the buffers freed here, so they must not be
  // used after this call.
  if (g_data) {
    QvWideDataRelease(g_data);
    free(g_data);
  }
  g_data = nullptr;
  g_loaded = false;
  QvEnvForget(&g_path_env);
}
