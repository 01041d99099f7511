// Blits of the table pack's pictures and of ROM tiles into the 256 x 224 RGB
// menu frame (or a layer), clipped pixel by pixel.
#pragma once

#include <cstdint>

struct QvMenuContext;

// RGBA pixels, row after row; a pixel draws where A is not 0.
void QvMenuPictureBlit(uint8_t* frame, const uint8_t* pixels, int32_t width, int32_t height, int32_t x,
                       int32_t y);
// The same upside down.
void QvMenuPictureBlitFlipV(uint8_t* frame, const uint8_t* pixels, int32_t width, int32_t height, int32_t x,
                            int32_t y);
// A 16 x 16 RGBA icon.
void QvMenuIconBlit(uint8_t* frame, const uint8_t* pixels, int32_t x, int32_t y);
// A 16 x 16 icon of 0x00RRGGBB words, transparent where a word equals the
// pack's icon key.
void QvMenuKeyedIconBlit(uint8_t* frame, const uint32_t* pixels, int32_t x, int32_t y);
// One byte a pixel, its low 4 bits indexing 16 palette words (R in the low
// byte, then G, B, alpha; drawn when alpha is not 0), on drawable lines only.
void QvMenuIndexedBlit(uint8_t* frame, const uint8_t* pixels, int32_t width, int32_t height, int32_t x,
                       int32_t y, const uint32_t palette[16]);
// width x height 4-plane ROM tiles from tileOff in the 16 BGR555 colours at
// palOff, index 0 transparent, on drawable lines only; nothing when the ROM
// lacks the bytes.
void QvMenuRomTilesBlit(const QvMenuContext* c, uint8_t* frame, int32_t tileOff, int32_t widthTiles,
                        int32_t heightTiles, int32_t x, int32_t y, int32_t palOff);
// Up to four decimal digits (digitsMinus1 0-3) of the ROM's 2-plane digit
// tiles, leading zeros skipped, in colours 1-3 at palOff + 2.
void QvMenuRomDigitsDraw(const QvMenuContext* c, uint8_t* frame, int32_t value, int32_t digitsMinus1, int32_t x,
                         int32_t y, int32_t palOff);
