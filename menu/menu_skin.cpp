/*
 * Converts window skins from the ROM's planar tiles and 15-bit colours into one byte a pixel and
 * three bytes a colour, and keeps the results in the shared chrome state. The main skin, the
 * half-bright colours and the slot skins are cached there by number, so asking again for what is
 * loaded converts nothing. A failed load leaves its entry marked as not loaded, and the next
 * request tries again.
 */
#include "menu/menu_skin.h"

#include "base/le.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "menu/menu_chrome_state.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"

static constexpr int32_t kSkinBytes = 640;  // 20 tiles of 32 bytes
// The ROM blocks lie back to back: eight skins of 640 bytes take 0x1400, and 0x3F9E10 + 0x1400 =
// 0x3FB210. Changing one address without the others stops the build.
static_assert(kQvMenuSkinTilesRom + 8 * kSkinBytes == kQvMenuColourSetsRom);
static_assert(kQvMenuColourSetsRom + 8 * 16 == kQvMenuSkinRomMin);

// Repeats the top bits of a five-bit channel in the low ones so the full range is reached: 31
// gives 248 | 7 = 255, 16 gives 128 | 4 = 132, and 0 stays 0.
static uint8_t Widen(uint16_t v) { return uint8_t((v << 3) | (v >> 2)); }

static void ColourOf(uint16_t w, uint8_t out[3]) {
  out[0] = Widen(w & 0x1F);
  out[1] = Widen((w >> 5) & 0x1F);
  out[2] = Widen((w >> 10) & 0x1F);
}

int QvMenuSkinConvert(const uint8_t* rom, int32_t len, int32_t skin, QvMenuSkinPixels* out) {
  // A null rom passes, since the block reader can be asked without an image; the length test
  // applies to a real one.
  if (!out || (rom && len < kQvMenuSkinRomMin)) return 0;
  skin &= 7;
  const uint8_t* tiles = QvRomBlock(rom, len, kQvMenuSkinTilesRom + kSkinBytes * skin, kSkinBytes);
  const uint8_t* set = QvRomBlock(rom, len, kQvMenuColourSetsRom + 16 * skin, 16);
  if (!tiles || !set) return 0;
  for (int32_t t = 0; t < kQvMenuSkinTiles; t++) {
    const uint8_t* tile = tiles + 32 * t;
    for (int32_t r = 0; r < 8; r++) {
      // Planes 0-2 only: the window tiles use the top half of a 16-colour row.
      const uint8_t p0 = tile[2 * r], p1 = tile[2 * r + 1], p2 = tile[16 + 2 * r];
      for (int32_t i = 0; i < 8; i++) {
        // The leftmost pixel is in the highest bit of each plane byte.
        const int32_t bit = 7 - i;
        const int32_t v = ((p0 >> bit) & 1) | (((p1 >> bit) & 1) << 1) | (((p2 >> bit) & 1) << 2);
        // Values 1-7 become 9-15 while 0 stays 0, so index 8 does not occur in a converted tile.
        out->tiles[t][8 * r + i] = uint8_t(v ? 8 + v : 0);
      }
    }
  }
  for (int32_t k = 0; k < kQvMenuSkinColours; k++) ColourOf(QvLe16(set + 2 * k), out->colours[k]);
  return 1;
}

// The ROM a skin is read from: the context's, or none over the ROM-free
// runtime's zeros, where only the container's ROM excerpts can hold a skin.
static const uint8_t* SkinRom(const QvMenuContext* c, int32_t* len) {
  const QvRomImage* image = QvRomImageRecord();
  if (image && image->blank && image->bytes == c->rom) {
    *len = 0;
    return nullptr;
  }
  *len = c->romSize;
  return c->rom;
}

static void SkinLoad(const QvMenuContext* c, int32_t skin, int32_t colourSet) {
  QvMenuChromeState* s = QvMenuChromeStateGet();
  int32_t len = 0;
  const uint8_t* rom = c && c->rom ? SkinRom(c, &len) : nullptr;
  const uint8_t* sets = c && c->rom ? QvRomBlock(rom, len, kQvMenuColourSetsRom, 8 * 16) : nullptr;
  if (!sets || (rom && len < kQvMenuSkinRomMin)) {
    s->skin = -1;
    s->colourSet = -1;
    return;
  }
  if (colourSet < 0) {
    s->colourSet = -1;
  } else if ((colourSet & 7) != s->colourSet) {
    s->colourSet = colourSet & 7;
    const uint8_t* set = sets + 16 * s->colourSet;
    // Halves three channels in one shift. The mask drops the bit that each channel would push into
    // the top of the one below: 0x7FFF becomes 0x3FFF, then 0x3DEF, which is 15 in each channel.
    for (int32_t k = 0; k < kQvMenuSkinColours; k++)
      ColourOf(uint16_t((QvLe16(set + 2 * k) >> 1) & 0x3DEF), s->halfColours[k]);
  }
  if ((skin & 7) == s->skin) return;
  if (QvMenuSkinConvert(rom, len, skin, &s->skinPixels)) s->skin = skin & 7;
  else s->skin = -1;
}

void QvMenuSkinLoad(const QvMenuContext* c, int32_t style, int32_t colourSet) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->skinLoad) {
    d->skinLoad(d->user, c, style, colourSet);
    return;
  }
  SkinLoad(c, style, colourSet);
}

void QvMenuSlotSkinLoad(const QvMenuContext* c, int32_t set) {
  QvMenuChromeState* s = QvMenuChromeStateGet();
  if (set < 1 || set > 7 || s->slotLoaded[set] || !c || !c->rom) return;
  int32_t len = 0;
  const uint8_t* rom = SkinRom(c, &len);
  if (QvMenuSkinConvert(rom, len, set, &s->slotSkins[set])) s->slotLoaded[set] = 1;
}

void QvMenuSlotSetChoose(int32_t slot, int32_t set) {
  if (slot < 0 || slot > 2) return;
  QvMenuChromeStateGet()->slotSet[slot] = set >= 1 && set <= 7 ? set : -1;
}
