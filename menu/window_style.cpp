/*
 * Loads the configured window colours into work RAM in a fixed order: ROM set, frame bake, text
 * colours, then the copy of the whole 512-byte palette.
 */
#include "menu/window_style.h"

#include "data/rom_view.h"
#include "field/wram.h"
#include "menu/window_frame.h"

void QvMenuWindowStyleLoad(QvWram* w) {
  if (!w) return;
  int32_t len = 0;
  const uint8_t* rom = QvMenuWindowRom(&len);
  const int32_t style = QvWramRead8(w, 0x7E2991) & 7;
  // Sets are 30 bytes long but start 16 apart, so style 1 at 0x3FB222 begins inside style 0's.
  const int32_t at = kQvWindowStyleColoursRom + 16 * style;
  if (!QvRomBlock(rom, len, at, 30)) return;
  uint8_t colours[30];
  QvRomCopy(colours, rom, len, at, 30);
  for (int32_t i = 0; i < 30; i++) QvWramWrite8(w, 0x7E2002 + uint32_t(i), colours[i]);
  QvMenuWindowFrameBake(w);
  QvWramWrite16(w, 0x7E2012, 0x0C63);
  QvWramWrite16(w, 0x7E2014, 0x18C6);
  QvWramWrite16(w, 0x7E2016, 0x739C);
  for (uint32_t i = 0; i < 0x200; i++) QvWramWrite8(w, 0x7E2200 + i, QvWramRead8(w, 0x7E2000 + i));
}
