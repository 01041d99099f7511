// The widescreen data file ("QVWD", version 3): per location ("room") the art
// that a wide picture shows past the location's edges, and a few named
// pictures and palettes for cut-scenes. The setup kit writes it; the runtime
// only reads it, whole, and keeps it for the run.
//
// Layout (little-endian): "QVWD", u32 version, u32 room count R, u32 table
// count T, u32 bank count B; T tables (u8 id, 8,192 bytes); B banks of 65,536
// bytes; R room records; an optional "SPCL" block of named images; an optional
// "PALS" block of room palettes. Reading stops quietly at the first thing that
// does not fit and keeps what came before it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kQvWideVersion = 3;
inline constexpr size_t kQvWideHeaderSize = 20;
inline constexpr size_t kQvWideTableSize = 8192;    // 128 tiles of 64 one-byte pixels
inline constexpr size_t kQvWideBankSize = 65536;    // 16 x 16 tiles of 16 x 16 one-byte pixels
inline constexpr int32_t kQvWideRooms = 512;        // room numbers 0-511
inline constexpr int32_t kQvWideGrids = 5;          // cell grids of a room
inline constexpr int32_t kQvWideRoomTables = 6;
inline constexpr int32_t kQvWideSlots = 8;          // bank slots; slot 0 never holds a bank
inline constexpr int32_t kQvWideItemSize = 16;      // one replacement assembly record
inline constexpr int32_t kQvWideImages = 8;
inline constexpr int32_t kQvWideImageNameMax = 63;
inline constexpr int32_t kQvWidePaletteColours = 128;
inline constexpr uint8_t kQvWideNoTable = 255;

// A room as the loader leaves it. Pointers lead into the loaded data and stay
// valid for the run.
struct QvWideRoom {
  int32_t width, height;                 // in 16-pixel cells
  const uint16_t* cells;                 // 5 grids of width x height, grid by grid, row by row
  const uint8_t* tables[kQvWideRoomTables];  // 8,192 bytes each, or null
  int32_t item_count;
  const uint16_t* item_ids;              // item_count record indices
  const uint8_t* items;                  // item_count x 16 bytes
  const uint8_t* banks[kQvWideSlots];    // 65,536 bytes each by slot, or null
  const uint16_t* palette;               // 128 colours from "PALS", or null
};

struct QvWideImage {
  char name[kQvWideImageNameMax + 1];
  int32_t width, height;
  const uint8_t* pixels;                 // width x height x 4: red, green, blue, alpha (bit 7 = opaque)
};

// One loaded file. Every buffer is owned by the record (QvWideDataRelease).
struct QvWideData {
  uint8_t* file;                         // the whole image; tables, banks and images point into it
  size_t len;
  int32_t present;                       // 1 = a valid header was read
  uint32_t room_count, table_count, bank_count;  // as the header gives them
  const uint8_t* tables[256];            // by id; 255 is never looked up
  int32_t banks_read;                    // 1 when all the banks were in the file
  QvWideRoom rooms[kQvWideRooms];
  uint8_t room_present[kQvWideRooms];
  uint16_t* room_store[kQvWideRooms];    // each room's cells, item ids and palette
  uint8_t* item_store[kQvWideRooms];     // each room's items
  QvWideImage images[kQvWideImages];
  int32_t image_count;
};

// Reads a file image (copied; the caller keeps its own) into a zeroed record.
// 1 when the header is valid (present), 0 otherwise with nothing kept.
int QvWideDataParse(const uint8_t* image, size_t len, QvWideData* out);
// Frees what the record owns and zeroes it.
void QvWideDataRelease(QvWideData* d);
// The record's room (0-511) -> 1 and a copy, 0 when absent.
int QvWideDataRoom(const QvWideData* d, int32_t room, QvWideRoom* out);
// The record's first image of that name -> pixels, or null (sizes 0).
const uint8_t* QvWideDataImage(const QvWideData* d, const char* name, int32_t* width, int32_t* height);

// The program's file: "qv_wide.dat", or QV_WIDE_DAT when set and not empty.
// Read once, at the first use of any accessor below; a file added later is
// not seen.
void QvWideDataLoad();
// 1 when the file was read with a valid header.
int QvWideDataPresent();
int QvWideRoomGet(int32_t room, QvWideRoom* out);
const uint8_t* QvWideImageGet(const char* name, int32_t* width, int32_t* height);
// The loaded record (after loading it), or null when no valid file was read.
const QvWideData* QvWideDataGet();

// A room's pixel of grid `layer` (0-2) at (x, y), the room's middle 16 cells
// being the console's 256 columns. `flags`: bits 0-6 a slot offset, bit 7 one
// tile row down. The pixel byte, 0 for an empty cell or outside the grid, -1
// when no tile is there.
int32_t QvWideRoomPixel(const QvWideRoom* room, int32_t layer, int32_t x, int32_t y, int32_t flags);

// Test-only: forgets the program's file, so the next use reads it again.
void QvWideDataTestReset();
