// The window skins: a skin's 20 window tiles from the ROM's planes and its
// colours from the ROM's colour set of its own number, and the half-bright
// colours of the configured colour set. QvMenuSkinLoad (context, skin 0-7,
// colour set 0-7 or negative; menu_draw.h) is built here and runs when its
// QvMenuDraw slot is empty.
#pragma once

#include <cstdint>

struct QvMenuContext;
struct QvMenuSkinPixels;

inline constexpr int32_t kQvMenuSkinTilesRom = 0x3F9E10;  // 640 bytes a skin
inline constexpr int32_t kQvMenuColourSetsRom = 0x3FB210;  // 8 BGR555 words a set
inline constexpr int32_t kQvMenuSkinRomMin = 0x3FB290;     // the shortest ROM that holds every set

// The slot skin of colour set 1-7, loaded once. Over the ROM-free runtime's
// zeros, skins come from the container's ROM excerpts only.
void QvMenuSlotSkinLoad(const QvMenuContext* c, int32_t set);
// The colour set chosen for save slot 0-2 (1-7 takes its slot skin; else none).
void QvMenuSlotSetChoose(int32_t slot, int32_t set);

// A skin's 20 tiles and colours through the guarded ROM readers (a ROM
// image shorter than every set holds none): 1, or 0 when they are not there.
int QvMenuSkinConvert(const uint8_t* rom, int32_t len, int32_t skin, QvMenuSkinPixels* out);
