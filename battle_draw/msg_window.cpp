// The message window strip: 24 lines of the window template, its frame layer
// under its text layer over the backdrop, through the per-line colour maths
// of the table at $C0F1.
#include <cstring>

#include "battle/battle_context.h"
#include "battle/battle_wram.h"
#include "battle/hud_windows.h"
#include "battle_draw/hud_panel.h"
#include "data/rom_image.h"
#include "field/wram.h"
#include "render/render_plot.h"

namespace {

constexpr int32_t kStrip = kQvBattleMsgStripLines;
constexpr int32_t kLines = 224;
constexpr int32_t kCols = 256;
constexpr uint32_t kTextTiles = 0xB400;
constexpr int32_t kTextBytes = 1024;

// The template's word at map row r (rows 24-35) and column c; 0 elsewhere.
uint16_t MapWord(const uint16_t* map, int32_t row, int32_t col) {
  if (!map || row < 24 || row > 35) return 0;
  return map[32 * (row - 24) + (col & 31)];
}

// The line the window opens at, or -1 when none is open.
int32_t StripLine(const QvBattleContext* ctx, const QvWram* w) {
  if (ctx->msgTilesFlag) {
    int32_t start = 0;
    if (!QvBattleHudWindowEntry(w, QvBattleHudPanelTop(w), 0, &start, nullptr)) return -1;
    return start;
  }
  // Without its own copy of the tiles the window shows while a message box
  // is open.
  if (QvBattleRd8(w, 0xCCEC) != 16) return -1;
  return QvBattleMsgStripTop(w);
}

}  // namespace

// C1 message window: the frame layer (scroll $CA06/$CA08, at the bottom
// $CA02/$CA04) and the text layer (10-bit scroll $CA12/$CA14, at the bottom
// $CA0E/$CA10) of the window template.
void QvBattleDrawMsgBox(uint8_t* frame, const QvBattleContext* ctx, const void* /*arg*/, const uint8_t* rom) {
  if (!frame || !ctx || !ctx->wram) return;
  const QvWram* w = ctx->wram;
  const int32_t line = StripLine(ctx, w);
  if (line < 0) return;

  int32_t len = 0;
  const uint8_t* image = QvRomImageGet(&len);
  if (rom != image) len = rom ? int32_t(kQvRomDumpSize) : 0;
  const uint8_t* border = QvBattleHudBorderTiles(w, rom, len);
  uint8_t wramTiles[kTextBytes];
  const uint8_t* text = ctx->msgTiles;
  if (!ctx->msgTilesFlag) {
    for (int32_t i = 0; i < kTextBytes; i++) wramTiles[i] = QvBattleRd8(w, kTextTiles + uint32_t(i));
    text = wramTiles;
  }
  const uint16_t* map = QvBattleHudWindowTilemap();
  const bool bottom = QvBattleMsgStripTop(w) == 184;
  const int32_t winX = QvBattleRd16(w, bottom ? 0xCA02 : 0xCA06) & 0x3FF;
  const int32_t winY = QvBattleRd16(w, bottom ? 0xCA04 : 0xCA08) & 0x3FF;
  const int32_t txtX = QvBattleRd16(w, bottom ? 0xCA0E : 0xCA12) & 0x3FF;
  const int32_t txtY = QvBattleRd16(w, bottom ? 0xCA10 : 0xCA14) & 0x3FF;
  static QvBattleHudColours colours;
  QvBattleHudColoursInit(&colours, w);

  QvPlotState plot = *QvRenderPlotState();
  plot.sliverMask = nullptr;
  plot.priority = -1;
  plot.palette = -1;
  plot.mathMask = nullptr;
  plot.priorityMap = nullptr;
  plot.motion = nullptr;

  QvBattleHudMath m{};
  for (int32_t i = 0; i < kStrip; i++) {
    const int32_t y = line + i;
    // The fixed colour persists down the strip, lines off the picture too.
    const uint32_t at = 0xC0F1 + 4 * uint32_t(i);
    m.cgadsub = QvBattleRd8(w, at);
    QvBattleHudMathColdata(&m, QvBattleRd8(w, at + 1));
    if (y < 0 || y >= kLines) continue;
    QvBattleHudLineMark(y);
    QvBattleHudColoursMath(&colours, m);
    // The console shows map line scroll + 1 on a screen line.
    const int32_t wy = (winY + 1 + y) & 0x3FF, ty = (txtY + 1 + y) & 0x3FF;
    // Each layer's colour index by column, -1 none.
    int16_t under[kCols + 8], over[kCols + 8];
    memset(under, 0xFF, sizeof under);
    memset(over, 0xFF, sizeof over);
    if (border && map) {
      for (int32_t cell = 0; cell < 33; cell++) {
        const uint16_t word = MapWord(map, wy >> 3, (winX >> 3) + cell);
        const int32_t b = QvBattleHudBorderIndex(word & 0x3FF);
        if (b < 0) continue;
        uint8_t px[8];
        QvBattleHudRow4(border + 32 * b, (word & 0x8000) ? 7 - (wy & 7) : (wy & 7), word & 0x4000, px);
        const int32_t pal = ((word >> 10) & 7) * 16;
        for (int32_t k = 0; k < 8; k++) {
          const int32_t x = 8 * cell + k - (winX & 7);
          if (px[k] && x >= 0 && x < kCols) under[x] = int16_t(pal + px[k]);
        }
      }
    }
    if (map) {
      for (int32_t cell = 0; cell < 33; cell++) {
        const uint16_t word = MapWord(map, ty >> 3, (txtX >> 3) + cell);
        const uint32_t tile = word & 0x3FF;
        if (!(word & 0x2000)) continue;
        int32_t n = -1;
        if (tile >= 256 && tile <= 287) n = int32_t(tile - 256);
        else if (tile >= 304 && tile <= 335) n = int32_t(tile - 272);
        if (n < 0) continue;
        uint8_t px[8];
        QvBattleHudRow2(text + 16 * n, (word & 0x8000) ? 7 - (ty & 7) : (ty & 7), word & 0x4000, px);
        const int32_t pal = ((word >> 10) & 7) * 4;
        for (int32_t k = 0; k < 8; k++) {
          const int32_t x = 8 * cell + k - (txtX & 7);
          if (px[k] && x >= 0 && x < kCols) over[x] = int16_t(pal + px[k]);
        }
      }
    }
    for (int32_t x = 0; x < kCols; x++) {
      const uint8_t* rgb = over[x] >= 0    ? QvBattleHudTextColour(&colours, over[x])
                           : under[x] >= 0 ? QvBattleHudFrameColour(&colours, under[x])
                                           : colours.backdrop;
      QvRenderPlotWith(plot, frame, x, y, rgb[0], rgb[1], rgb[2]);
    }
  }
}
