/*
 * Draws the main menu's option ribbon and the three tabs of the tech screen straight into the RGB
 * frame. The ribbon lays its chrome first, then the icons, then the arrows on top; the tabs are
 * decoded here pixel by pixel.
 */
#include "data/table_registry.h"
#include "menu/menu_draw.h"
#include "menu/menu_main.h"
#include "menu/menu_prim.h"

static int32_t OptionClamped(int32_t option) {
  return option < 0 ? 0 : option >= kQvMenuRibbonOptions ? kQvMenuRibbonOptions - 1 : option;
}

void QvMenuRibbonDraw(const QvMenuContext* c, uint8_t* frame, int32_t option) {
  if (!c || !frame) return;
  option = OptionClamped(option);
  QvMenuChromeDraw(frame, 0, option, 1);  // the ribbon's own tiles only
  // Icons are 1024 table entries and 16 pixels apart: option 2 starts at entry 2048 and lands at x
  // 112.
  for (int32_t i = 0; i < kQvMenuRibbonOptions; i++)
    QvMenuIconBlit(frame, (i == option ? qvMenuIconSel : qvMenuIconBase) + 1024 * i, 80 + 16 * i, 112);
  const int32_t x = 81 + 16 * option;
  QvMenuPictureBlit(frame, qvMenuArrow, 16, 16, x, 128);
  QvMenuPictureBlitFlipV(frame, qvMenuArrow, 16, 16, x, 96);
}

void QvMenuTechTabsDraw(uint8_t* frame, int32_t tab) {
  if (!frame) return;
  for (int32_t t = 0; t < 3; t++) {
    // The x is stored low byte first and is signed, so F8 FF means -8; QvMenuPixelPut drops what
    // falls outside.
    const int32_t x0 = int16_t(techTabX[2 * t] | techTabX[2 * t + 1] << 8);
    // Two 16-colour palettes follow each other, the selected tab's first.
    const uint8_t* colours = techTabPal + (t == tab ? 0 : 16 * 3);
    for (int32_t q = 0; q < 4; q++) {  // top-left, top-right, bottom-left, bottom-right
      const uint8_t* tile = techTabTiles + 256 * t + 64 * q;
      const int32_t tx = x0 + 8 * (q & 1), ty = TECH_TAB_Y + 8 * (q >> 1);
      for (int32_t j = 0; j < 8; j++)
        for (int32_t i = 0; i < 8; i++) {
          const uint8_t index = tile[8 * j + i] & 15;
          // Index 0 is transparent.
          if (index == 0) continue;
          const uint8_t* rgb = colours + 3 * index;
          QvMenuPixelPut(frame, tx + i, ty + j, rgb[0], rgb[1], rgb[2]);
        }
    }
  }
}
