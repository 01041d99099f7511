/*
 * Fills the record of borrowed pointers and callbacks that menu drawing works from. Both public
 * fills end in Fill, which clears the record first, so nothing set earlier survives. The short
 * form takes the program's own images unless the contextInit slot claims the call. The menu
 * pictures are read from g_assets at that moment, so a later QvMenuAssetsSet does not reach
 * contexts already filled.
 */
#include "menu/menu_context.h"

#include "data/rom_image.h"
#include "field/host_field.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_draw.h"
#include "render/sheet_pictures.h"
#include "render/text_font.h"

static QvMenuAssets g_assets{};

void QvMenuAssetsSet(const QvMenuAssets* assets) { g_assets = assets ? *assets : QvMenuAssets{}; }
const QvMenuAssets* QvMenuAssetsGet() { return &g_assets; }

static void Fill(QvMenuContext* c, QvWram* w, const uint8_t* rom, int32_t romSize, uint8_t* sram) {
  *c = QvMenuContext{};
  c->wram = w;
  c->wram7f = w ? QvWramBank7F(w) : nullptr;
  c->tileWhite = QvTextTileWhite;
  c->tileGrey = QvTextTileGrey;
  c->tileDim = QvTextTileDim;
  c->tileYellow = QvTextTileYellow;
  c->tileCyan = QvTextTileCyan;
  c->tileLight = QvTextTileLight;
  c->menuPicture2 = g_assets.menuPicture2;
  c->menuPicture1 = g_assets.menuPicture1;
  c->rom = rom;
  // The caller's length is dropped with a null ROM, so a null pointer never carries a size.
  c->romSize = rom ? romSize : 0;
  c->textWidth = QvTextStringWidth;
  c->textDraw = QvTextStringDraw;
  c->sram = sram;
  c->sramSize = sram ? kQvMenuContextSramBytes : 0;
}

void QvMenuContextInit(QvMenuContext* c) {
  if (!c) return;
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->contextInit) {
    d->contextInit(d->user, c);
    return;
  }
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  Fill(c, QvWramGet(), rom, len, QvSramGet());
}

void QvMenuContextInit(QvMenuContext* c, QvWram* w, const uint8_t* rom, int32_t romSize, uint8_t* sram) {
  if (c) Fill(c, w, rom, romSize, sram);
}
