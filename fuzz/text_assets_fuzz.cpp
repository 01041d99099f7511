// The text side of an arbitrary container: the text font (kind 14), the menu
// tile font (kind 24), the window picture (kind 19) and the dialogue strings
// (kind 9), taken as start-up takes them. The first records of the first two
// string tables are prepared as a dialogue box prepares its text (the UTF-8
// mapping, the expansion, the controls, the layout with the container's
// font) and each page is drawn in the box with its window and choice hand;
// every glyph and tile is drawn once and the panels over the window picture.
// Nothing may read outside the records or draw outside the frame (heap blocks
// of exactly their size).
//
// Input: u8 box at the top (bit 0), the hand's option line (bits 1-3, 7: no
// hand), the open half-height (bits 4-6 x 8); then the container's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/asset_container.h"
#include "fuzz/container_input.h"
#include "field/text_expand.h"
#include "render/naming_screen.h"
#include "render/render_plot.h"
#include "render/text_box.h"
#include "render/text_font.h"
#include "render/text_layout.h"

static constexpr int32_t kBuffer = 4096;
static constexpr int32_t kLinesMax = 160;

static void Prepare(uint8_t* frame, const QvTextFont* font, const uint8_t* raw, uint32_t rawLen, uint8_t plan) {
  static uint8_t codes[kBuffer];
  static char expanded[kBuffer];
  const int32_t room = rawLen > uint32_t(kBuffer) ? kBuffer : int32_t(rawLen);
  int32_t n = QvTextFromUtf8(raw, room, codes, kBuffer);
  if (n < 0 || n >= kBuffer) __builtin_trap();
  n = QvFieldTextExpand(codes, n, expanded, kBuffer, nullptr);
  if (n < 0 || n >= kBuffer) __builtin_trap();
  uint8_t* text = reinterpret_cast<uint8_t*>(expanded);
  int32_t positions[32], values[32], count = 0, ended = 0;
  n = QvTextControlsExtract(text, n, positions, values, &count, &ended);
  if (n < 0) __builtin_trap();
  static int32_t starts[kLinesMax], kinds[kLinesMax];
  const int32_t lines = QvTextLayout(font, text, n, starts, kinds, kLinesMax);
  if (lines < 0 || lines > kLinesMax) __builtin_trap();
  const int32_t option = (plan >> 1) & 7;
  for (int32_t first = 0; first < lines; first += kQvTextBoxPageLines) {
    QvTextBoxLines page{};
    for (int32_t k = 0; k < kQvTextBoxPageLines; k++) {
      const int32_t line = first + k;
      page.start[k] = line < lines ? starts[line] : -1;
      const int32_t end = line + 1 < lines ? starts[line + 1] : n;
      page.visible[k] = line < lines ? QvTextCharCount(text, page.start[k], end) : 0;
    }
    QvTextBoxDraw(frame, font, text, n, &page, option == 7 ? -1 : 0, option != 7, plan & 1, option == 7 ? -1 : option);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QvAssetContainer c;
  if (!QvFuzzContainerAdopt(&c, data, size, 1)) return 0;

  const uint8_t plan = data[0];
  QvRenderPlotReset();
  QvTextDrawStateTestReset();
  QvTextBoxTestReset();
  QvTextNamingTestReset();
  QvTextAssetsLoad(&c);
  QvTextDrawState* ds = QvTextDrawStateGet();
  ds->openHalf = 8 * ((plan >> 4) & 7) + 1;
  const QvTextFont font = ds->font;
  uint8_t* frame = static_cast<uint8_t*>(malloc(3 * 256 * size_t(kQvFrameLines)));
  if (!frame) abort();
  for (uint32_t table = 0; table < 2; table++)
    for (int record = 0; record < 4; record++) {
      uint32_t len = 0;
      const uint8_t* raw = QvAssetRecord(&c, kQvAssetDialogue, table, record, &len);
      if (raw) Prepare(frame, &font, raw, len, plan);
    }
  static const uint8_t kPalette[12] = {0, 0, 0, 255, 255, 255, 128, 128, 128, 64, 64, 64};
  for (int32_t g = 0; g < kQvTextGlyphs; g++) QvTextGlyphDraw(frame, &font, g, 12 * (g % 21), 16 * (g / 21));
  for (int32_t t = 0; t < 256; t++) QvTextTileDrawPal(frame, t, 8 * (t % 32), 120 + 8 * (t / 32), kPalette);
  QvTextStringDraw(frame, "Lanterns 0123 !?", 4, 200, kPalette);
  QvTextPanelDraw(frame, -4, 2, 120, 60);
  QvTextPanelDraw(frame, 130, 150, 140, 90);
  free(frame);

  QvTextAssetsLoad(nullptr);
  QvAssetClose(&c);
  return 0;
}
