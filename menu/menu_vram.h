// The menus' regions of the video-memory image: the maps at $6000-$77FF and
// the menu font's characters at $7100-$77FF, each word with its change mark
// (render/vram_image.h) so the picture re-reads what a menu opening cleared
// or wrote.
#pragma once

#include <cstdint>

struct QvWram;

// Zeroes words first..last (those below $8000) and sets their marks to mark.
// The run driver's fakes may take it through QvMenuServices.
void QvMenuVramClear(int32_t firstWord, int32_t lastWord, int32_t mark);
// Prepares the image when a menu opens on the field: the exchange and the
// loader clear their windows' maps too; arm keeps the buffer's two map
// regions that the armed menu buffer replays.
void QvMenuVramPrepare(int32_t exchange, int32_t loader, int32_t arm);
// The exchange's map: with data the 768 words at $B000 go to $7000-$72FF,
// marked; without, those words and their marks are cleared.
void QvMenuExchangeMapUpload(QvWram* w, int32_t haveData);
