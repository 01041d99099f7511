// The world module's host hooks and shared services: the ROM it reads, the
// far-routine hook, the world's song requests and the music regions.
#pragma once

#include <cstdint>

struct QvWram;

// The far-routine hook: (work RAM, variant, argument, pointer).
typedef void (*QvWorldFarFn)(QvWram* w, int32_t variant, int32_t argument, void* pointer);

// The ROM every world read goes to (null: none).
void QvWorldSetRom(const uint8_t* rom, int32_t len);
const uint8_t* QvWorldRom(int32_t* len);
void QvWorldSetFarHook(QvWorldFarFn fn);
QvWorldFarFn QvWorldFarHook();
// Unless the music hold flag $7F:01ED is set, requests the song.
void QvWorldSongPlay(QvWram* w, uint8_t song);
// The 4-bit music region of a 16-pixel cell.
uint8_t QvWorldMusicRegionAt(const QvWram* w, int32_t cellX, int32_t cellY);
