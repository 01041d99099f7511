/*
 * Keeps the two fonts and the dialogue window's picture as pointers in one static drawing state,
 * and plots glyphs and tiles from them two bit planes at a time. The menus' tile patch and window
 * style sit in statics of their own and are laid over the loaded data again after each change, so
 * they may be set before or after the load. Text goes from character to glyph number to width and
 * pixels. Glyph rows are cut by the state's clip band, tile rows by the frame's own lines. The
 * container's records are not copied, so they must stay in memory while the state points at them.
 */
#include "render/text_font.h"

#include <cstring>

#include "data/asset_container.h"
#include "render/colour_maths.h"
#include "render/render_plot.h"

// Kinds of the container that only the fonts read.
static constexpr uint32_t kQvAssetWindowPicture = 19;
static constexpr uint32_t kQvAssetTileFont = 24;

// 48 tiles of 16 bytes come before the patch, and 16 tiles of 16 bytes make up its 256 bytes.
static constexpr int32_t kTileFontPatchAt = 768;  // tiles 48-63
static constexpr int32_t kTileFontPatchSize = 256;
static constexpr int32_t kWindowRowBytes = 256 * 3;
// A blank has no glyph number, so the string functions test for it and advance by this;
// QvTextGlyphWidth would give it 5 columns.
static constexpr int32_t kBlankWidth = 4;
static constexpr int32_t kNoGlyphWidth = 5;

// An all-zero state would draw no text: with clipLast at 0 the clip test in QvTextGlyphDrawPal
// rejects each row.
static QvTextDrawState StartState() {
  QvTextDrawState s{};
  s.clipFirst = -1;
  s.clipLast = kQvTextClipNone;
  s.openHalf = kQvTextOpenFull;
  return s;
}

static QvTextDrawState g_text = StartState();

// The container's window picture, kept apart so that it comes back when the
// menus' window style ends.
static const uint8_t* g_asset_window;
static int32_t g_asset_window_rows;
static const uint8_t* g_style_window;

// The menus' patch of tiles 48-63 and the patched copy of the tile font.
static uint8_t g_patch[kTileFontPatchSize];
static int g_patch_set;
static uint8_t g_patched[kQvTileFontSize];

QvTextDrawState* QvTextDrawStateGet() { return &g_text; }

// The statics outside the state are cleared as well, since a style or patch left behind would come
// back at the next load.
void QvTextDrawStateTestReset() {
  g_text = StartState();
  g_asset_window = nullptr;
  g_asset_window_rows = 0;
  g_style_window = nullptr;
  g_patch_set = 0;
  memset(g_patch, 0, sizeof g_patch);
  memset(g_patched, 0, sizeof g_patched);
}

int QvTextFontFrom(QvTextFont* font, const uint8_t* record, size_t size) {
  if (!font) return 0;
  if (!record || size < size_t(kQvTextFontMinSize)) {
    *font = QvTextFont{nullptr, nullptr};
    return 0;
  }
  font->widths = record;
  // Widths take one byte a glyph, so the glyph count is also the offset of the first glyph
  // picture.
  font->glyphs = record + kQvTextGlyphs;
  return 1;
}

// Must run after a change of the plain font or of the patch. It starts from a new copy of the
// plain font, so nothing of an earlier patch survives in the other tiles.
static void PatchedRebuild() {
  if (!g_patch_set || !g_text.tileFont) {
    g_text.tileFontPatched = nullptr;
    return;
  }
  memcpy(g_patched, g_text.tileFont, kQvTileFontSize);
  memcpy(g_patched + kTileFontPatchAt, g_patch, kTileFontPatchSize);
  g_text.tileFontPatched = g_patched;
}

// The menus' picture goes before the container's. It comes without a row count and is taken to
// have 80 rows.
static void WindowInForce() {
  if (g_style_window) {
    g_text.windowPicture = g_style_window;
    g_text.windowRows = kQvTextBoxLines;
  } else {
    g_text.windowPicture = g_asset_window;
    g_text.windowRows = g_asset_window_rows;
  }
}

void QvTextAssetsLoad(const QvAssetContainer* c) {
  uint32_t size = 0;
  const uint8_t* p = QvAssetFind(c, kQvAssetTextFont, 0, &size);
  // A missing record gives null here, which empties the font, so a second load does not keep
  // pointers into the first container.
  QvTextFontFrom(&g_text.font, p, size);

  p = QvAssetFind(c, kQvAssetTileFont, 0, &size);
  g_text.tileFont = p && size >= uint32_t(kQvTileFontSize) ? p : nullptr;
  PatchedRebuild();

  g_asset_window = nullptr;
  g_asset_window_rows = 0;
  p = QvAssetFind(c, kQvAssetWindowPicture, 0, &size);
  // The first byte is the row count n and the record needs 1 + 768 * n bytes, so 80 rows take
  // 61,441. The size is tested before the count byte is read.
  if (p && size >= 1 && uint64_t(size) >= 1 + uint64_t(kWindowRowBytes) * p[0]) {
    g_asset_window = p + 1;
    g_asset_window_rows = p[0];
  }
  WindowInForce();
  // Advanced even when no picture was found, because the one in force before may have gone.
  g_text.windowChanges++;

  g_text.sheets = c;
}

void QvTextTileFontPatchSet(const uint8_t* patch) {
  g_patch_set = patch != nullptr;
  // The bytes are copied, so the caller's buffer need not outlive the call.
  if (patch) memcpy(g_patch, patch, kTileFontPatchSize);
  PatchedRebuild();
}

// Picture and map are kept as pointers and must stay valid until another call replaces them. A
// null picture brings the container's back, while the valid flag follows the map alone.
void QvTextWindowStyleSet(const uint8_t* picture, const uint8_t* map) {
  g_style_window = picture;
  WindowInForce();
  g_text.windowMap = map;
  g_text.windowMapValid = map != nullptr;
  g_text.windowChanges++;
}

// ASCII characters and codes 160-243 share the glyphs: 'a' and code 186 both give 26. Glyphs 66
// and 78-82 have no ASCII character here and are reached by codes 226 and 238-242.
int32_t QvTextGlyphIndex(int32_t character) {
  int32_t ch = character;
  if (ch >= 'A' && ch <= 'Z') return ch - 'A';
  if (ch >= 'a' && ch <= 'z') return 26 + ch - 'a';
  if (ch >= '0' && ch <= '9') return 52 + ch - '0';
  if (ch >= 160 && ch <= 243) return ch - 160;
  switch (ch) {
    case '!': return 62;
    case '?': return 63;
    case '/': return 64;
    case '"': return 65;
    case ':': return 67;
    case '&': return 68;
    case '(': return 69;
    case ')': return 70;
    case '\'': return 71;
    case '.': return 72;
    case ',': return 73;
    case '=': return 74;
    case '-': return 75;
    case '+': return 76;
    case '%': return 77;
    case '#': return 83;
    default: return -1;
  }
}

// Guards the reads of the font record; the -1 of QvTextGlyphIndex fails here.
static bool HasGlyph(const QvTextFont* font, int32_t glyph) {
  return font && font->widths && font->glyphs && glyph >= 0 && glyph < kQvTextGlyphs;
}

int32_t QvTextGlyphWidth(const QvTextFont* font, int32_t glyph) {
  // A glyph the font cannot show advances like one without a picture.
  return HasGlyph(font, glyph) ? font->widths[glyph] : kNoGlyphWidth;
}

int32_t QvTextWordWidth(const QvTextFont* font, const uint8_t* text, int32_t start, int32_t end) {
  if (!text || start < 0) return 0;
  int32_t width = 0;
  for (int32_t i = start; i < end; i++) width += QvTextGlyphWidth(font, QvTextGlyphIndex(text[i]));
  return width;
}

// The width comes back even when nothing is drawn, so the pen of a caller moves the same with
// clipped rows or a missing glyph.
int32_t QvTextGlyphDrawPal(uint8_t* frame, const QvTextFont* font, int32_t glyph, int32_t x, int32_t y,
                           const uint8_t palette[12]) {
  int32_t width = QvTextGlyphWidth(font, glyph);
  if (!HasGlyph(font, glyph) || !palette) return width;
  const uint8_t* rows = font->glyphs + 48 * glyph;
  for (int32_t r = 0; r < 12; r++) {
    int32_t line = y + r;
    if (line < g_text.clipFirst || line >= g_text.clipLast) continue;
    uint16_t plane0 = uint16_t(rows[4 * r] | (rows[4 * r + 1] << 8));
    uint16_t plane1 = uint16_t(rows[4 * r + 2] | (rows[4 * r + 3] << 8));
    for (int32_t c = 0; c < 12; c++) {
      // Column 0 is bit 11 and column 11 is bit 0. With plane 1 set and plane 0 clear v is 2,
      // which takes palette bytes 6-8; value 0 leaves the frame's pixel as it is.
      int32_t bit = 11 - c;
      int32_t v = (((plane1 >> bit) & 1) << 1) | ((plane0 >> bit) & 1);
      if (!v) continue;
      const uint8_t* e = palette + 3 * v;
      QvRenderPlot(frame, x + c, line, e[0], e[1], e[2]);
    }
  }
  return width;
}

int32_t QvTextGlyphDraw(uint8_t* frame, const QvTextFont* font, int32_t glyph, int32_t x, int32_t y) {
  static const uint8_t kBoxPlain[12] = {0, 0, 0, 24, 24, 24, 49, 49, 49, 231, 231, 231};
  static const uint8_t kMenu[12] = {0, 0, 0, 24, 24, 56, 64, 72, 120, 248, 248, 248};
  const uint8_t* palette = kMenu;
  uint8_t game[12] = {};
  if (g_text.boxMode && g_text.paletteCopy) {
    // The third background palette's colours 1-3.
    for (int32_t v = 1; v <= 3; v++) {
      // Palettes here have four colours, so the third starts at 8 and v 1-3 read colours 9-11. Red
      // is in the low five bits: $7C00 is blue 31 with no red or green.
      uint16_t c = g_text.paletteCopy[8 + v];
      game[3 * v] = QvWiden5(c & 0x1F);
      game[3 * v + 1] = QvWiden5((c >> 5) & 0x1F);
      game[3 * v + 2] = QvWiden5((c >> 10) & 0x1F);
    }
    palette = game;
  } else if (g_text.boxMode) {
    palette = kBoxPlain;
  }
  return QvTextGlyphDrawPal(frame, font, glyph, x, y, palette);
}

void QvTextStringDraw(uint8_t* frame, const char* text, int32_t x, int32_t y, const uint8_t palette[12]) {
  if (!text) return;
  for (const char* p = text; *p; p++) {
    // Without the cast, codes 160-243 would be negative where char is signed and would find no
    // glyph.
    uint8_t ch = uint8_t(*p);
    if (ch == ' ') {
      x += kBlankWidth;
      continue;
    }
    x += QvTextGlyphDrawPal(frame, &g_text.font, QvTextGlyphIndex(ch), x, y, palette);
  }
}

// Has to advance exactly as QvTextStringDraw does, or text placed by its measured width would be
// off.
int32_t QvTextStringWidth(const char* text) {
  if (!text) return 0;
  int32_t width = 0;
  for (const char* p = text; *p; p++) {
    uint8_t ch = uint8_t(*p);
    width += ch == ' ' ? kBlankWidth : QvTextGlyphWidth(&g_text.font, QvTextGlyphIndex(ch));
  }
  return width;
}

void QvTextTileDraw(const uint8_t* tile_font, uint8_t* frame, int32_t tile, int32_t x, int32_t y,
                    const uint8_t palette[12]) {
  if (!tile_font || !palette || tile < 0 || tile > 255) return;
  // 16 bytes a tile, the two planes' bytes alternating row by row; tile 255 ends at byte 4,095 of
  // the font.
  const uint8_t* t = tile_font + 16 * tile;
  for (int32_t r = 0; r < 8; r++) {
    int32_t line = y + r;
    if (line < 0 || line >= kQvFrameLines) continue;
    uint8_t plane0 = t[2 * r], plane1 = t[2 * r + 1];
    for (int32_t c = 0; c < 8; c++) {
      int32_t column = x + c;
      // Columns only grow within a row, so the rest of it can be left out.
      if (column >= 256) break;
      int32_t bit = 7 - c;
      int32_t v = (((plane1 >> bit) & 1) << 1) | ((plane0 >> bit) & 1);
      if (!v) continue;
      const uint8_t* e = palette + 3 * v;
      QvRenderPlot(frame, column, line, e[0], e[1], e[2]);
    }
  }
}

void QvTextTileDrawPal(uint8_t* frame, int32_t tile, int32_t x, int32_t y, const uint8_t palette[12]) {
  const uint8_t* font = g_text.tileFontPatched ? g_text.tileFontPatched : g_text.tileFont;
  QvTextTileDraw(font, frame, tile, x, y, palette);
}

void QvTextTileWhite(uint8_t* frame, int32_t tile, int32_t x, int32_t y) {
  // Entry 0 is a filler in this palette and in those below, since pixel value 0 is skipped.
  static const uint8_t kPal[12] = {0, 0, 0, 24, 33, 41, 140, 148, 148, 255, 255, 255};
  QvTextTileDrawPal(frame, tile, x, y, kPal);
}

void QvTextTileCyan(uint8_t* frame, int32_t tile, int32_t x, int32_t y) {
  static const uint8_t kPal[12] = {0, 0, 0, 0, 33, 33, 0, 148, 148, 0, 255, 255};
  QvTextTileDrawPal(frame, tile, x, y, kPal);
}

void QvTextTileGrey(uint8_t* frame, int32_t tile, int32_t x, int32_t y) {
  static const uint8_t kPal[12] = {0, 0, 0, 8, 16, 16, 66, 74, 74, 123, 123, 123};
  QvTextTileDrawPal(frame, tile, x, y, kPal);
}

void QvTextTileDim(uint8_t* frame, int32_t tile, int32_t x, int32_t y) {
  static const uint8_t kPal[12] = {0, 0, 0, 49, 66, 74, 90, 107, 107, 140, 148, 148};
  QvTextTileDrawPal(frame, tile, x, y, kPal);
}

void QvTextTileLight(uint8_t* frame, int32_t tile, int32_t x, int32_t y) {
  static const uint8_t kPal[12] = {0, 0, 0, 24, 24, 24, 49, 49, 49, 231, 231, 231};
  QvTextTileDrawPal(frame, tile, x, y, kPal);
}

void QvTextTileYellow(uint8_t* frame, int32_t tile, int32_t x, int32_t y) {
  static const uint8_t kPal[12] = {0, 0, 0, 33, 33, 0, 140, 74, 0, 255, 255, 0};
  QvTextTileDrawPal(frame, tile, x, y, kPal);
}
