// Cropped pictures of sprite-sheet frames for the menus: one frame of a sheet
// (asset kind 15) decoded onto the 272 x 272 canvas and cut to the box of its
// drawn pixels. A ring of four recent sheet frames, and a cache for the run of
// every party member's frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/sheet_decoder.h"

inline constexpr int32_t kQvSheetRing = 4;
inline constexpr int32_t kQvPartyMembers = 7;
inline constexpr int32_t kQvPartyFrames = 256;

// A cropped picture in one allocation: width and height (both below 256),
// then width x height cells of 4 bytes, rows top to bottom: R, G, B and the
// colour index (0 = transparent, the cell's colour then 0, 0, 0).
struct QvSheetPicture {
  uint8_t width;
  uint8_t height;
  uint8_t* cells;  // right behind the record
};
void QvSheetPictureFree(QvSheetPicture* picture);

// The frame decoder: frame of the sheet onto the canvas (272 x 272 colour
// indices) with the sheet's 16 RGB colours; 1 when decoded, 0 otherwise
// (null: the program's sheet decoder).
struct QvSheetDecodeHooks {
  void* user;
  int (*decode)(void* user, const uint8_t* sheet, size_t size, int32_t frame, uint8_t* canvas,
                uint8_t palette[48]);
};
const QvSheetDecodeHooks* QvSheetDecodeHooksGet();
// Null empties the table.
void QvSheetDecodeHooksSet(const QvSheetDecodeHooks* hooks);

// Decodes and crops one frame: a new picture (free with QvSheetPictureFree)
// and its left and top on the canvas; null when the frame cannot be decoded,
// draws nothing, or its box is 256 pixels or more either way.
QvSheetPicture* QvRenderSheetCrop(const uint8_t* sheet, size_t size, int32_t frame, int32_t* out_x, int32_t* out_y);

// Frame of the sheet with that id from the sheets' container (the text
// drawing state's), through the ring of four; the picture stays owned by the
// ring (valid until four other frames were fetched). Null for a negative id
// or frame, a missing sheet or a frame without picture.
const QvSheetPicture* QvRenderSheetFrame(int32_t sheet_id, int32_t frame, int32_t* out_x, int32_t* out_y);

// The sheet id of party member 0-6, recorded at start-up (negative: none).
// Changing it drops the member's cached frames.
void QvRenderPartySheetSet(int32_t member, int32_t sheet_id);
// Frame 0-255 of member 0-6, cached for the run; null as for a sheet frame.
const QvSheetPicture* QvRenderPartyFrame(int32_t member, int32_t frame, int32_t* out_x, int32_t* out_y);

// Test-only: both caches freed, no party sheets, no decoder hooked.
void QvSheetPicturesTestReset();
