// The two fixed maps that put the HUD's tilemap back to the field's window
// frame when a battle hands the screen back: the window frame map (10 rows
// of 32 words, at video word $1D00) and the block map (16 runs of 16 words,
// at video word $1C00).
#pragma once

#include <cstdint>

inline constexpr int32_t kQvBattleHudFrameWords = 320;
inline constexpr int32_t kQvBattleHudBlockWords = 256;
inline constexpr uint32_t kQvBattleHudFrameVram = 0x1D00;
inline constexpr uint32_t kQvBattleHudBlockVram = 0x1C00;

struct QvWram;

// The window frame map: border tiles $0F0-$0FF and $3FC-$3FF, palette 0,
// priority set.
void QvBattleHostHudTilemap(uint16_t out[kQvBattleHudFrameWords]);
// The block map: run r holds $2900 + t(r) + k for k = 0-15.
void QvBattleHostHudBlockTilemap(uint16_t out[kQvBattleHudBlockWords]);

// Writes words to work RAM $F000 (low byte first) and to the video-memory
// image from word vramWord on, marking them for the tile caches; nothing
// without the work RAM.
void QvBattleHostHudMapStore(QvWram* w, const uint16_t* words, int32_t count, uint32_t vramWord);
