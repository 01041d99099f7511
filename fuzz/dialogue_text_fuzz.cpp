// A dialogue string from arbitrary bytes, prepared as a new text is: the
// UTF-8 mapping into the game's codes, the expansion of names and numbers,
// the inline controls taken out, the line and page layout, the typewriter
// counts of every page, and each page's lines drawn into a game frame. The
// first 84 bytes are the font's advance widths; every glyph is a solid cell.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/render_plot.h"
#include "render/text_box.h"
#include "render/text_font.h"
#include "render/text_layout.h"
#include "field/text_expand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < size_t(kQvTextGlyphs) || size > 65536) return 0;
  static std::vector<uint8_t> record(size_t(kQvTextFontMinSize), 0xFF);
  memcpy(record.data(), data, size_t(kQvTextGlyphs));
  QvTextFont font{};
  if (!QvTextFontFrom(&font, record.data(), record.size())) __builtin_trap();
  const uint8_t* utf8 = data + kQvTextGlyphs;
  const int32_t len = int32_t(size) - kQvTextGlyphs;

  static uint8_t codes[4096];
  int32_t n = QvTextFromUtf8(utf8, len, codes, int32_t(sizeof codes));
  if (n < 0 || n >= int32_t(sizeof codes) || codes[n] != 0) __builtin_trap();

  static char expanded[4096];
  n = QvFieldTextExpand(codes, n, expanded, int32_t(sizeof expanded), nullptr);
  if (n < 0 || n >= int32_t(sizeof expanded)) __builtin_trap();
  uint8_t* text = reinterpret_cast<uint8_t*>(expanded);

  int32_t positions[32], values[32], count = 0, ended = 0;
  n = QvTextControlsExtract(text, n, positions, values, &count, &ended);
  if (n < 0 || count < 0 || count > 32) __builtin_trap();
  for (int32_t i = 0; i < count; i++)
    if (positions[i] < 0 || positions[i] > n || values[i] < 0 || values[i] > 255) __builtin_trap();

  static int32_t starts[160], kinds[160];
  const int32_t lines = QvTextLayout(&font, text, n, starts, kinds, 160);
  if (lines < 0 || lines > 160) __builtin_trap();
  for (int32_t i = 0; i < lines; i++)
    if (starts[i] < 0 || starts[i] > n || (i && starts[i] < starts[i - 1])) __builtin_trap();

  static uint8_t frame[256 * kQvFrameLines * 3];
  QvRenderPlotReset();
  for (int32_t first = 0; first < lines; first += 4) {
    QvTextBoxLines page{};
    for (int32_t k = 0; k < 4; k++) {
      const int32_t line = first + k;
      page.start[k] = line < lines ? starts[line] : -1;
      const int32_t end = line + 1 < lines ? starts[line + 1] : n;
      page.visible[k] = line < lines ? QvTextCharCount(text, page.start[k], end) : 0;
      if (line < lines) QvTextIndentedLines(text, page.start[k], end);
    }
    QvTextBoxLinesDraw(frame, &font, text, n, &page, kQvTextBoxBottomLine);
  }
  return 0;
}
