#include "render/naming_screen.h"

#include <cstring>
#include <vector>

#include "base/le.h"
#include "data/asset_container.h"
#include "data/rom_view.h"
#include "field/field_state.h"
#include "render/render_plot.h"
#include "render/sheet_pictures.h"
#include "render/text_font.h"
#include "render/text_layout.h"

// Kinds of the container that only the naming screen reads.
static constexpr uint32_t kAssetPortrait = 22;
static constexpr uint32_t kAssetMarks = 23;  // 0 the letter cursor, 1 the arrow
static constexpr uint32_t kAssetBackground = 25;
static constexpr uint32_t kAssetOverlay = 26;

static constexpr int32_t kGridCells = kQvNamingGridRows * kQvNamingGridColumns;
static constexpr int32_t kWindowRowBytes = 256 * 3;

// A picture of RGB pixels inside its record (rows of width pixels); size is
// what the record holds from the first pixel on.
struct RgbPicture {
  const uint8_t* pixels;
  uint64_t size;
  int32_t x, y, width, height;
};

struct NamingAssets {
  RgbPicture portrait[kQvNamingMembers];
  int hasCursor, hasArrow;
  QvSheetPicture cursor, arrow;
  RgbPicture background;  // pixels null: the fallback panels
  RgbPicture overlay;     // pixels null: none
};

static NamingAssets g_assets;

// The window picture's per-row averages of R, G and B over columns 16-239,
// remade when the picture changes.
struct RowAverages {
  int valid;
  uint32_t changes;
  const uint8_t* picture;
  int32_t rows;
  std::vector<int32_t> rgb;  // 3 a row
};

static RowAverages g_averages;

void QvTextNamingTestReset() {
  g_assets = NamingAssets{};
  g_averages.valid = 0;
  g_averages.rgb.clear();
}

static int MarkFrom(const QvAssetContainer* c, uint32_t index, QvSheetPicture* out) {
  uint32_t size = 0;
  const uint8_t* p = QvAssetFind(c, kAssetMarks, index, &size);
  if (!p || size < 2 || uint64_t(size) < 4 * uint64_t(p[0]) * p[1] + 2) return 0;
  // Read only: the cells stay in the container's image.
  *out = QvSheetPicture{p[0], p[1], const_cast<uint8_t*>(p + 2)};
  return 1;
}

void QvTextNamingAssetsLoad(const QvAssetContainer* c) {
  g_assets = NamingAssets{};
  if (!c) return;
  uint32_t size = 0;
  for (int32_t k = 0; k < kQvNamingMembers; k++) {
    const uint8_t* p = QvAssetFind(c, kAssetPortrait, uint32_t(k), &size);
    if (!p || size < 2 || uint64_t(size) < 3 * uint64_t(p[0]) * p[1] + 2) continue;
    g_assets.portrait[k] = RgbPicture{p + 2, uint64_t(size) - 2, 0, 0, p[0], p[1]};
  }
  g_assets.hasCursor = MarkFrom(c, 0, &g_assets.cursor);
  g_assets.hasArrow = MarkFrom(c, 1, &g_assets.arrow);

  // The background and the overlay are taken on their headers alone; their
  // pixels are read only as far as the record goes.
  const uint8_t* p = QvAssetFind(c, kAssetBackground, 0, &size);
  if (p && size > 3) g_assets.background = RgbPicture{p + 4, uint64_t(size) - 4, 0, 0, QvLe16(p), QvLe16(p + 2)};
  p = QvAssetFind(c, kAssetOverlay, 0, &size);
  if (p && size > 7)
    g_assets.overlay = RgbPicture{p + 8, uint64_t(size) - 8, QvLe16(p), QvLe16(p + 2), QvLe16(p + 4), QvLe16(p + 6)};
}

static void Put(uint8_t* frame, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  if (x < 0 || x > 255 || y < 0 || y >= kQvFrameLines) return;
  QvRenderPlot(frame, x, y, r, g, b);
}

// Pixel (c, r) of the picture, or null when the record ends before it.
static const uint8_t* RgbAt(const RgbPicture* p, int32_t c, int32_t r) {
  uint64_t at = 3 * (uint64_t(r) * uint64_t(p->width) + uint64_t(c));
  return at + 3 <= p->size ? p->pixels + at : nullptr;
}

void QvRenderRgbaPictureDrawFlip(uint8_t* frame, const QvSheetPicture* picture, int32_t x, int32_t y, int flip) {
  // Right of or below the picture nothing shows (and x + column, y + row
  // stay within 32 bits).
  if (!frame || !picture || !picture->cells || x > 255 || y >= kQvFrameLines) return;
  int32_t w = picture->width, h = picture->height;
  for (int32_t r = 0; r < h; r++) {
    int32_t line = y + (flip ? h - 1 - r : r);
    if (line < 0 || line >= kQvFrameLines) continue;
    const uint8_t* row = picture->cells + 4 * size_t(r) * size_t(w);
    for (int32_t c = 0; c < w; c++) {
      const uint8_t* cell = row + 4 * c;
      if (cell[3]) Put(frame, x + c, line, cell[0], cell[1], cell[2]);
    }
  }
}

void QvRenderRgbaPictureDraw(uint8_t* frame, const QvSheetPicture* picture, int32_t x, int32_t y) {
  QvRenderRgbaPictureDrawFlip(frame, picture, x, y, 0);
}

static const RowAverages* AveragesFor(const QvTextDrawState* st) {
  RowAverages& a = g_averages;
  if (a.valid && a.changes == st->windowChanges && a.picture == st->windowPicture && a.rows == st->windowRows)
    return &a;
  a.valid = 1;
  a.changes = st->windowChanges;
  a.picture = st->windowPicture;
  a.rows = st->windowRows;
  a.rgb.assign(3 * size_t(a.rows), 0);
  for (int32_t s = 0; s < a.rows; s++) {
    const uint8_t* row = a.picture + size_t(s) * kWindowRowBytes;
    int32_t sum[3] = {0, 0, 0};
    for (int32_t c = 16; c < 240; c++)
      for (int32_t e = 0; e < 3; e++) sum[e] += row[3 * c + e];
    for (int32_t e = 0; e < 3; e++) a.rgb[3 * size_t(s) + size_t(e)] = sum[e] / 224;
  }
  return &a;
}

static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

static uint8_t Clamp255(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

void QvTextPanelDraw(uint8_t* frame, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!frame || w <= 0 || h <= 0) return;
  const QvTextDrawState* st = QvTextDrawStateGet();
  // Only the panel's pixels inside the 256 x 224 picture are visited (in 64
  // bits: a corner far out must not wrap back into the picture).
  int64_t left = -int64_t(x), top = -int64_t(y);
  int64_t right = 256 + left, bottom = kQvFrameLines + top;
  if (left >= w || top >= h || right <= 0 || bottom <= 0) return;
  int32_t i0 = left > 0 ? int32_t(left) : 0, j0 = top > 0 ? int32_t(top) : 0;
  int32_t i1 = right < w ? int32_t(right) : w, j1 = bottom < h ? int32_t(bottom) : h;
  int32_t r = st->windowPicture ? st->windowRows : 0;
  if (r <= 24) {
    for (int32_t j = j0; j < j1; j++) {
      // A one-row panel is the gradient's top row.
      int32_t m = h > 1 ? int32_t(115 - int64_t(115) * j / (h - 1)) : 115;
      if (m < 0) m = 0;
      for (int32_t i = i0; i < i1; i++) Put(frame, x + i, y + j, uint8_t(m), uint8_t(m + 8), uint8_t(m + 16));
    }
    return;
  }
  const RowAverages* avg = AveragesFor(st);
  const uint8_t* pic = st->windowPicture;
  int32_t f = r <= 16 ? 1 : r - 16;
  for (int32_t j = j0; j < j1; j++) {
    for (int32_t i = i0; i < i1; i++) {
      int32_t d = Min(Min(i, w - 1 - i), Min(j, h - 1 - j));
      int32_t row, col;
      if (d > 4) {
        // Texture tiled, shading stretched over the panel's height.
        int32_t s = j % f;
        int32_t a = h < 2 ? 0 : int32_t(int64_t(j) * (f - 1) / (h - 1));
        const uint8_t* px = pic + size_t(s + 8) * kWindowRowBytes + 3 * size_t(i % 216 + 16);
        const int32_t* from = &avg->rgb[3 * size_t(s + 8)];
        const int32_t* to = &avg->rgb[3 * size_t(a + 8)];
        Put(frame, x + i, y + j, Clamp255(px[0] - from[0] + to[0]), Clamp255(px[1] - from[1] + to[1]),
            Clamp255(px[2] - from[2] + to[2]));
        continue;
      }
      // The border stretched around the panel.
      if (j <= 4) row = j;
      else if (j >= h - 5) row = j - h + r;
      else row = int32_t(int64_t(j - 5) * (r - 10) / (h - 10) + 5);
      if (i <= 4) col = i;
      else if (i >= w - 5) col = i - w + 256;
      else col = int32_t(int64_t(i - 5) * 246 / (w - 10) + 5);
      if (row < 0 || row >= r || col < 0 || col > 255) continue;
      const uint8_t* px = pic + size_t(row) * kWindowRowBytes + 3 * size_t(col);
      Put(frame, x + i, y + j, px[0], px[1], px[2]);
    }
  }
}

static uint8_t GridByte(int32_t k) {
  const QvFieldEngine* e = QvFieldEngineGet();
  return QvRomByte(e->rom, e->romLen, kQvNamingGridAt + k);
}

uint8_t QvTextNameCharToCode(uint8_t ascii) {
  for (int32_t k = 0; k < kGridCells; k++) {
    uint8_t code = GridByte(k);
    if (QvTextCodeToAscii(code) == ascii) return code;
  }
  return 0;
}

static void RgbCopy(uint8_t* frame, const RgbPicture* p, int32_t x, int32_t y) {
  for (int32_t r = 0; r < p->height; r++) {
    int32_t line = y + r;
    if (line < 0) continue;
    if (line >= kQvFrameLines) break;
    for (int32_t c = 0; c < p->width && x + c <= 255; c++) {
      const uint8_t* px = RgbAt(p, c, r);
      if (!px) return;
      Put(frame, x + c, line, px[0], px[1], px[2]);
    }
  }
}

void QvTextNamingScreenDraw(uint8_t* frame, int32_t member, const uint8_t* name, int32_t position, int32_t row,
                            int32_t column, int32_t brightness, int32_t overlay) {
  if (!frame) return;
  // A plain 256-wide picture: no side planes of a field or battle frame.
  QvPlotState saved = *QvRenderPlotState();
  QvRenderPlotReset();

  memset(frame, 0, size_t(kQvNamingFrameBytes));

  const RgbPicture* bg = &g_assets.background;
  if (bg->pixels) {
    // Its first 8 rows lie above the picture.
    RgbCopy(frame, bg, 0, -8);
  } else {
    QvTextPanelDraw(frame, 80, 8, 144, 58);
    QvTextPanelDraw(frame, 32, 72, 192, 144);
  }

  for (int32_t r = 0; r < kQvNamingGridRows; r++)
    for (int32_t c = 0; c < kQvNamingGridColumns; c++)
      QvTextTileWhite(frame, GridByte(kQvNamingGridColumns * r + c), 52 + 16 * c, 84 + 16 * r);

  if (member >= 0 && member < kQvNamingMembers && g_assets.portrait[member].pixels)
    RgbCopy(frame, &g_assets.portrait[member], 88, 16);

  if (name) {
    for (int32_t k = 0; k < kQvNamingNameLength; k++)
      if (name[k] & 0xDF) QvTextTileWhite(frame, QvTextNameCharToCode(name[k]), 160 + 8 * k, 40);
  }

  if (g_assets.hasArrow) {
    int32_t x = 158 + 8 * (position < 0 ? 0 : Min(position, 4));
    QvRenderRgbaPictureDrawFlip(frame, &g_assets.arrow, x, 25, 1);
    QvRenderRgbaPictureDraw(frame, &g_assets.arrow, x, 47);
  }

  if (g_assets.hasCursor && row >= 0 && row < kQvNamingGridRows && column >= 0 && column < kQvNamingGridColumns)
    QvRenderRgbaPictureDraw(frame, &g_assets.cursor, 36 + 16 * column, 83 + 16 * row);

  const RgbPicture* ov = &g_assets.overlay;
  if (overlay && ov->pixels) RgbCopy(frame, ov, ov->x, ov->y - 8);

  int32_t b = brightness < 0 ? 0 : brightness;
  if (b < 16)
    for (int32_t i = 0; i < kQvNamingFrameBytes; i++) frame[i] = uint8_t(frame[i] * b / 16);

  *QvRenderPlotState() = saved;
}
