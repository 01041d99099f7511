/*
 * Fills the menu's part of the video memory image and keeps a mark beside each word it writes.
 * Clears, font words and the exchange map go through one store routine, so a word and its mark
 * change together. Preparation marks a wide range first and then takes parts of it back, so the
 * order of its steps decides the final marks. The exchange map has to be uploaded after
 * preparation, which would otherwise overwrite it.
 */
#include "menu/menu_vram.h"

#include "field/wram.h"
#include "menu/menu_context.h"
#include "menu/menu_services.h"
#include "render/vram_image.h"

// The mark of one word: its map mark or its tile mark, where it has one.
static void Mark(uint32_t word, uint8_t mark) {
  if (word >= kQvVramMapMarkFirst && word < kQvVramMapMarkFirst + uint32_t(kQvVramMapMarkCount))
    QvRenderMapMarks()[word - kQvVramMapMarkFirst] = mark;
  else
    QvRenderTileMark(word, 1, mark);
}

static void Store(uint32_t word, uint16_t value, uint8_t mark) {
  // The image has 0x8000 words, and the mask wraps a larger address to its start.
  QvVramImageGet()->words[word & 0x7FFF] = value;
  Mark(word & 0x7FFF, mark);
}

void QvMenuVramClear(int32_t firstWord, int32_t lastWord, int32_t mark) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->vramClear) {
    s->vramClear(s->user, firstWord, lastWord, mark);
    return;
  }
  if (firstWord < 0) firstWord = 0;
  if (lastWord > 0x7FFF) lastWord = 0x7FFF;
  for (int32_t a = firstWord; a <= lastWord; a++) Store(uint32_t(a), 0, uint8_t(mark));
}

void QvMenuVramPrepare(int32_t exchange, int32_t loader, int32_t arm) {
  QvMenuBufBegin(arm);
  QvRenderTileMark(kQvVramTileMarkFirst, kQvVramTileMarkCount, 0);
  QvMenuVramClear(0x6000, 0x77FF, 1);
  if (const uint8_t* font = QvMenuAssetsGet()->menuFont) {
    // Font words 256-2,047: the tiles past the first 128 of 2 bits a pixel.
    for (uint32_t i = 256; i < 2048; i++)
      Store(0x7100 + (i - 256), uint16_t(font[2 * i] | font[2 * i + 1] << 8), 1);
  } else {
    QvMenuVramClear(0x7100, 0x77FF, 0);
  }
  QvMenuVramClear(0x7000, 0x70FF, 0);
  QvMenuVramClear(0x6000, 0x63FF, 0);
  QvMenuVramClear(0x6800, 0x6B3F, 0);
  if (!arm) {
    QvMenuVramClear(0x6400, 0x67FF, 0);
    QvMenuVramClear(0x6F40, 0x6FFF, 0);
  }
  // These three words lie inside 0x6F40-0x6FFF, so they are marked after that clear. The exchange
  // and loader clear below covers them again.
  QvMenuVramClear(0x6F5F, 0x6F5F, 1);
  QvMenuVramClear(0x6F7F, 0x6F7F, 1);
  QvMenuVramClear(0x6F9F, 0x6F9F, 1);
  if (exchange || loader) QvMenuVramClear(0x6800, 0x6FFF, 0);
  if (loader) QvMenuVramClear(0x7108, 0x7407, 0);
}

void QvMenuExchangeMapUpload(QvWram* w, int32_t haveData) {
  if (!w) return;
  // The 768 words fill 0x7000-0x72FF and so replace the font words from 0x7100 on.
  for (uint32_t i = 0; i < 768; i++)
    Store(0x7000 + i, haveData ? QvWramRead16(w, 0x7EB000 + 2 * i) : 0, haveData ? 1 : 0);
}
