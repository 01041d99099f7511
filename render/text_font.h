// The program's two bitmap fonts and the dialogue box's drawing state.
//
// The text font (asset kind 14): 84 advance widths, then 84 glyphs of 12 rows
// of two little-endian 16-bit planes (column c is bit 11 - c). The menu tile
// font (asset kind 24): 256 tiles of 8 x 8 pixels, 2 bits a pixel in the
// console's planar layout. The window picture (asset kind 19): a row count n
// and n rows of 256 RGB pixels. All pixels go through QvRenderPlot.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvAssetContainer;

inline constexpr int32_t kQvTextGlyphs = 84;
inline constexpr int32_t kQvTextFontMinSize = 84 + 48 * kQvTextGlyphs;  // 4,116
inline constexpr int32_t kQvTileFontSize = 4096;
inline constexpr int32_t kQvTextBoxLines = 80;   // of the dialogue window
inline constexpr int32_t kQvTextClipNone = 0x40000000;
inline constexpr int32_t kQvTextOpenFull = 0x100000;

// A text font over its record (not owned); both pointers null when there is
// no font.
struct QvTextFont {
  const uint8_t* widths;  // 84 bytes
  const uint8_t* glyphs;  // 84 x 48 bytes
};
// 1 and the font when the record holds at least 4,116 bytes; else 0 and an
// empty font.
int QvTextFontFrom(QvTextFont* font, const uint8_t* record, size_t size);

// The dialogue box's process-wide drawing state (main thread; the caller of a
// box sets the mode flag, the palette copy and the half-height before it and
// resets them after it).
struct QvTextDrawState {
  int32_t clipFirst, clipLast;  // glyph and cursor rows drawn when first <= y < last
  int32_t openHalf;              // the window shows lines within this of its middle line
  int32_t bandShift;             // lines the frame is moved up by QvRenderBandLower
  int32_t boxMode;               // glyphs take the game's text palette
  const uint16_t* paletteCopy;   // 256 colours of the frame (BGR555), or null
  QvTextFont font;
  const uint8_t* tileFont;       // the plain menu tile font (4,096 bytes), or null
  const uint8_t* tileFontPatched;  // the copy with tiles 48-63 patched, or null
  const uint8_t* windowPicture;  // rows of 256 RGB pixels, or null
  int32_t windowRows;
  // The menus' window-style bake: while windowMapValid is set the window
  // picture is their 80-row picture and windowMap its 80 x 256 colour
  // indices (0 = backdrop).
  const uint8_t* windowMap;
  int32_t windowMapValid;
  uint32_t windowChanges;        // advanced by each rebuild of the window picture
  const QvAssetContainer* sheets; // container of the sprite sheets (kind 15)
  // The bottom-line fill of a field frame and the bottom lines the
  // presenter's overscan crop hides (both set by the run driver each field
  // frame).
  int32_t fillBottom;
  int32_t cropHidden;
};
QvTextDrawState* QvTextDrawStateGet();

// Takes the fonts and the window picture from the container (start-up, after
// it opened); missing or short records leave their parts out.
void QvTextAssetsLoad(const QvAssetContainer* c);
// The menus' 256-byte patch of tiles 48-63 (null drops the patched copy).
void QvTextTileFontPatchSet(const uint8_t* patch);
// The menus' window picture and map (80 rows each); null map clears the flag.
void QvTextWindowStyleSet(const uint8_t* picture, const uint8_t* map);

// Glyph numbers: codes 160-243 are glyphs 0-83; ASCII by the game's order.
int32_t QvTextGlyphIndex(int32_t character);
int32_t QvTextGlyphWidth(const QvTextFont* font, int32_t glyph);
// Sum of the widths of text[start .. end) (5 for a character without glyph).
int32_t QvTextWordWidth(const QvTextFont* font, const uint8_t* text, int32_t start, int32_t end);
// Draws glyph rows y .. y + 11 inside the clip band; the advance width.
int32_t QvTextGlyphDraw(uint8_t* frame, const QvTextFont* font, int32_t glyph, int32_t x, int32_t y);
// The same with a palette of four RGB entries (entry 0 is not read).
int32_t QvTextGlyphDrawPal(uint8_t* frame, const QvTextFont* font, int32_t glyph, int32_t x, int32_t y,
                           const uint8_t palette[12]);

// Menu callbacks over the program's text font.
void QvTextStringDraw(uint8_t* frame, const char* text, int32_t x, int32_t y, const uint8_t palette[12]);
int32_t QvTextStringWidth(const char* text);

// One 8 x 8 tile of a tile font; pixels only in columns below 256 and rows
// 0-223.
void QvTextTileDraw(const uint8_t* tile_font, uint8_t* frame, int32_t tile, int32_t x, int32_t y,
                    const uint8_t palette[12]);
// The same with the patched tile font when there is one, else the plain one.
void QvTextTileDrawPal(uint8_t* frame, int32_t tile, int32_t x, int32_t y, const uint8_t palette[12]);
void QvTextTileWhite(uint8_t* frame, int32_t tile, int32_t x, int32_t y);
void QvTextTileCyan(uint8_t* frame, int32_t tile, int32_t x, int32_t y);
void QvTextTileGrey(uint8_t* frame, int32_t tile, int32_t x, int32_t y);
void QvTextTileDim(uint8_t* frame, int32_t tile, int32_t x, int32_t y);
void QvTextTileLight(uint8_t* frame, int32_t tile, int32_t x, int32_t y);
void QvTextTileYellow(uint8_t* frame, int32_t tile, int32_t x, int32_t y);

// Test-only: the drawing state back to its start values (no fonts).
void QvTextDrawStateTestReset();
