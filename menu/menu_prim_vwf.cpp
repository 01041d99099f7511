/*
 * Draws a string through the context's text callback when it can, and otherwise through the 8 x 8
 * text, which follows the current colour mode instead of a tone.
 */
#include "menu/menu_prim_vwf.h"

#include "data/table_registry.h"
#include "menu/menu_context.h"
#include "menu/menu_prim_text.h"

// A row of text like any other: nothing when its top line is not drawable.
void QvMenuDrawTextVwf(const QvMenuContext* c, uint8_t* frame, const char* text, int32_t x, int32_t y) {
  if (!c || !frame || !text || !QvMenuLineDrawable(y)) return;
  // The width callback is not called here, but without it this path uses the 8 x 8 text even if
  // textDraw is set.
  if (c->textWidth && c->textDraw)
    c->textDraw(frame, text, x, y, qvLoaderVwfTone);
  else
    QvMenuDrawText(c, frame, text, x, y);
}

void QvMenuDrawTextVwfNonEmpty(const QvMenuContext* c, uint8_t* frame, const char* text, int32_t x, int32_t y) {
  // The null test has to come before the first character is read.
  if (text && *text) QvMenuDrawTextVwf(c, frame, text, x, y);
}

void QvMenuDrawTextVwfTone(const QvMenuContext* c, uint8_t* frame, const char* text, int32_t x, int32_t y,
                           const uint8_t tone[12]) {
  if (!c || !frame || !text || !tone || !QvMenuLineDrawable(y)) return;
  if (c->textDraw)
    c->textDraw(frame, text, x, y, tone);
  else
    QvMenuDrawText(c, frame, text, x, y);
}
