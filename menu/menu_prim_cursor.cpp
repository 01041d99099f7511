/*
 * Draws the menu pointer from the context's hand picture, or as a built-in arrowhead when there is
 * none. The mirror flag lives in the shared primitive state, so it holds for later draws until it
 * is set again.
 */
#include "menu/menu_prim_cursor.h"

#include "menu/menu_context.h"
#include "menu/menu_prim_text.h"

static constexpr int32_t kTriangleRows = 11;
static constexpr int32_t kTriangleWidth = 6;

void QvMenuCursorDraw(const QvMenuContext* c, uint8_t* frame, int32_t x, int32_t y) {
  if (!frame) return;
  const bool mirror = QvMenuPrimStateGet()->mirror != 0;
  if (const uint8_t* hand = c ? c->menuPicture1 : nullptr) {
    const int32_t width = hand[0], height = hand[1];
    const uint8_t* pixels = hand + 2;
    for (int32_t i = 0; i < height; i++)
      for (int32_t j = 0; j < width; j++) {
        const uint8_t* p = pixels + 4 * (width * i + j);
        // Mirroring reverses the columns inside the same box, so x stays the left edge either way.
        if (p[3]) QvMenuPixelPut(frame, x + (mirror ? width - 1 - j : j), y + i, p[0], p[1], p[2]);
      }
    return;
  }
  // No hand picture: a white arrowhead pointing right (left when mirrored).
  for (int32_t r = 0; r < kTriangleRows; r++) {
    // Rows 0-5 widen from 1 to 6 pixels, rows 6-10 narrow from 5 back to 1.
    const int32_t width = r <= 5 ? r + 1 : kTriangleRows - r;
    for (int32_t j = 0; j < width; j++)
      QvMenuPixelPut(frame, x + (mirror ? kTriangleWidth - 1 - j : j), y + r, 255, 255, 255);
  }
}

void QvMenuCursorMirrorSet(int32_t on) { QvMenuPrimStateGet()->mirror = on; }
