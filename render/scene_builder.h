// The scene builder: fills a QvScene from the asset container's location
// header (kind 3), tileset (kind 5), palette (kind 1), palette animations
// (kind 4), map (kind 7) and BG3 tileset (kind 6), and holds the tile decoder
// and the two animation appliers. All multi-byte values are little-endian.
#pragma once

#include <cstdint>

#include "render/scene.h"

struct QvAssetContainer;

// Tileset record (kind 5) layout.
inline constexpr int32_t kQvTilesetPresentAt = 49152;
inline constexpr int32_t kQvTilesetRecordsAt = 49920;
inline constexpr int32_t kQvTilesetAnimCountAt = 58112;
inline constexpr int32_t kQvPackedRecordSize = 16;
// Map record (kind 7): nine header bytes, then the cells.
inline constexpr int32_t kQvMapHeaderSize = 9;
// Location header (kind 3): at least 14 bytes.
inline constexpr int32_t kQvLocationHeaderSize = 14;

// Fills s for the location. s is cleared first and must own no buffers (a
// new record, or one after QvSceneTeardown). A missing or short header leaves
// it all zero; a missing record of another kind leaves its part empty. A
// record too short for the counts it carries is read only as far as it goes:
// map cells past its end are 0, and animation tiles, an animation table or
// BG3 tiles that do not fit are taken as absent.
void QvSceneBuild(const QvAssetContainer* c, int32_t location, int32_t time, QvScene* s, int apply_anims);

// count packed 16-byte records (four quadrants of u16 tile, u8 palette base,
// u8 flags: bit 0 horizontal flip, 1 vertical flip, 2 priority) into out.
void QvSceneRecordsUnpack(const uint8_t* packed, int32_t count, QvSceneRecord* out);

// The tileset's animated tiles at the given time: each table entry (u8 frame
// count k, u16 first target tile, k durations, k x u16 first source tile)
// replaces four consecutive tiles from the animation tiles.
void QvSceneTileAnimApply(uint8_t* tiles, uint8_t* present, const uint8_t* anim_tiles, int32_t anim_count,
                          const uint8_t* table, int32_t table_len, int32_t time);

// The palette animations at the given time over a 128 x RGB palette.
void QvScenePalAnimApply(uint8_t* palette, const uint8_t* records, int32_t len, int32_t time);

// The console's planar 8 x 8 tile (bpp 2: 16 bytes; bpp 4: 32 bytes, planes
// 2 and 3 in the second 16) to 64 one-byte pixels.
void QvTileDecodePlanar(const uint8_t* planar, int32_t bpp, uint8_t out[64]);
// One pixel row of a 4-bit tile from its four plane bytes (bit 7 the first
// pixel) to 8 one-byte pixels; reversed left to right with flip.
void QvTileRowPlanar(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3, int flip, uint8_t out[8]);

// A console colour (BGR555, red in bits 0-4) to R, G, B: c x 8 + c / 4.
void QvColourToRgb(uint16_t bgr555, uint8_t out[3]);
