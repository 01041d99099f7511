#include "render/text_box_step.h"

#include "field/wram.h"
#include "render/band_shift.h"
#include "render/render_plot.h"
#include "render/text_font.h"
#include "render/vram_image.h"

// The box's place as the window table has it: $0126 names the side; before
// the game has placed the box the speaker's half of the screen decides, the
// box going to the other half.
static int32_t BoxTop(const QvWram* w) {
  uint8_t side = QvWramRead8(w, 0x7E0126);
  if (side == 1) return kQvTextBoxTopLine;
  if (side != 0) return kQvTextBoxBottomLine;
  uint8_t speaker = QvWramRead8(w, 0x7E012E);
  return QvWramRead8(w, 0x7E0A80 + speaker) & 0x80 ? kQvTextBoxTopLine : kQvTextBoxBottomLine;
}

void QvTextBoxFrameDraw(uint8_t* frame, const QvWram* w, const QvTextBoxPage* page, int32_t* top_out) {
  if (!w) {
    if (top_out) *top_out = kQvTextBoxBottomLine;
    return;
  }
  QvTextDrawState* st = QvTextDrawStateGet();
  uint8_t opening = QvWramRead8(w, 0x7E0127);
  st->openHalf = opening < 40 ? opening : kQvTextOpenFull;
  int32_t top = BoxTop(w);
  if (top_out) *top_out = top;
  st->boxMode = 1;
  st->paletteCopy = QvCgramCopy();

  // The window fixes its own rows of the motion record, where the band shift
  // puts them and from the wide picture's margin; the plot would write them
  // at the unshifted 256-column place.
  QvPlotState* plot = QvRenderPlotState();
  QvMotionRecord* motion = plot->motion;
  plot->motion = nullptr;
  int32_t shift = QvRenderBandLower(frame, top, kQvTextBoxLines);
  if (!page) {
    QvTextBoxWindowDraw(frame, top, kQvTextBoxLines);
  } else if (!page->choice && !page->paged) {
    QvTextBoxWindowDraw(frame, top, kQvTextBoxLines);
    QvTextBoxLinesDraw(frame, &st->font, page->text, page->length, &page->lines, top);
  } else {
    QvTextBoxDraw(frame, &st->font, page->text, page->length, &page->lines, page->cursor, page->choice,
                  top == kQvTextBoxTopLine, page->firstOption);
  }
  QvRenderBandRestore(frame, shift);
  plot->motion = motion;

  st->boxMode = 0;
  st->paletteCopy = nullptr;
  st->openHalf = kQvTextOpenFull;
}
