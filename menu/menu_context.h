// The menus' drawing context: what every menu screen's drawing receives. It
// borrows everything it points to; a word left null is a part the screen
// goes without.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvWram;
struct QvSheetPicture;

inline constexpr int32_t kQvMenuContextMembers = 7;
inline constexpr int32_t kQvMenuContextSramBytes = 8192;

// An 8 x 8 tile of the menu tile font at (x, y) in one fixed palette.
typedef void (*QvMenuGlyphFn)(uint8_t* frame, int32_t tile, int32_t x, int32_t y);
// A cropped picture and its left and top on the decoding canvas, or null.
typedef const QvSheetPicture* (*QvMenuPictureFn)(int32_t id, int32_t frame, int32_t* outX, int32_t* outY);
typedef int32_t (*QvMenuTextWidthFn)(const char* text);
typedef void (*QvMenuTextDrawFn)(uint8_t* frame, const char* text, int32_t x, int32_t y,
                                 const uint8_t palette[12]);

// Forty pointer-sized words, zeroed before they are filled.
struct QvMenuContext {
  QvWram* wram;     // $7E:0000
  uint8_t* wram7f;  // $7F:0000 of the same image
  void* spare0;
  QvMenuGlyphFn tileWhite, tileGrey, tileDim, tileYellow, tileCyan, tileLight;
  void* spare1;
  const uint8_t* menuPicture2;  // asset kind 23 record 1: u8 width, u8 height, 4 bytes a pixel
  const QvSheetPicture* memberPictures[kQvMenuContextMembers];  // decoded menu sprites (RGBA)
  const uint8_t* memberSheets[kQvMenuContextMembers];           // sheet records (asset kind 13)
  uint32_t memberSheetSizes[kQvMenuContextMembers];
  QvMenuPictureFn partyFrame;   // (member 0-6, frame 0-255, ...)
  QvMenuPictureFn sheetFrame;   // (sheet id, frame, ...)
  const uint8_t* menuPicture1;  // asset kind 23 record 0
  const uint8_t* rom;
  int32_t romSize;
  QvMenuTextWidthFn textWidth;  // the variable-width text font
  QvMenuTextDrawFn textDraw;
  uint8_t* sram;  // the battery-save image
  int32_t sramSize;
  const uint8_t* sram2;     // an alternative save image the run driver may supply
  const uint8_t* menuFont;  // 4 KB tile font with its glyph patch in bytes 768-1,023
};
static_assert(sizeof(void*) != 8 || sizeof(QvMenuContext) == 40 * sizeof(void*));
static_assert(sizeof(void*) != 8 || offsetof(QvMenuContext, memberPictures) == 11 * 8);
static_assert(sizeof(void*) != 8 || offsetof(QvMenuContext, partyFrame) == 29 * 8);
static_assert(sizeof(void*) != 8 || offsetof(QvMenuContext, rom) == 32 * 8);
static_assert(sizeof(void*) != 8 || offsetof(QvMenuContext, sram) == 36 * 8);
static_assert(sizeof(void*) != 8 || offsetof(QvMenuContext, menuFont) == 39 * 8);

// The container's pictures and font the menus take at start-up (borrowed;
// null: none).
struct QvMenuAssets {
  const uint8_t* menuPicture1;  // kind 23 record 0
  const uint8_t* menuPicture2;  // kind 23 record 1
  const uint8_t* menuFont;      // 4,096 bytes, the glyph patch applied
};
void QvMenuAssetsSet(const QvMenuAssets* assets);  // null forgets them
const QvMenuAssets* QvMenuAssetsGet();

// Zeroes the context and fills the program's work-RAM image and its $7F
// half, the six tile callbacks, the two menu pictures, the ROM image, the two
// text callbacks and the battery-save image with its 8,192 bytes; the member
// fields, the picture callbacks, the second save image and the font stay
// empty for the run driver. A test's QvMenuDraw may take the call.
void QvMenuContextInit(QvMenuContext* c);
// The same fill (never through the slot) over the given work-RAM image, ROM
// and save image (null: none, with no length).
void QvMenuContextInit(QvMenuContext* c, QvWram* w, const uint8_t* rom, int32_t romSize, uint8_t* sram);
