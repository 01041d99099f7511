// The location's tile animation: twelve 5-byte entries at $05B0 (accumulator,
// destination word address with bit 15 = off, source bank) and a 32-byte slot
// an entry at $7F:0400 + 32n (eight 16-bit increments, eight source addresses
// in the bank), loaded from the ROM at a location load and stepped every other
// frame by the tile service, half of the entries a step by bit 0 of $051D.
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr uint32_t kQvTileAnimEntries = 0x7E05B0;
inline constexpr int32_t kQvTileAnimEntryCount = 12;
inline constexpr int32_t kQvTileAnimEntrySize = 5;
inline constexpr uint32_t kQvTileAnimSlots = 0x7F0400;
inline constexpr uint32_t kQvTileAnimSteps = 0x7E051D;
inline constexpr int32_t kQvTileAnimUploadBytes = 128;

// Copies length bytes from bank:source to the video-memory word address (the
// shape of the renderer's QvRenderVramWriteNow and QvRenderVramWriteQueue).
typedef void (*QvTileAnimUploadFn)(void* user, uint32_t word_addr, uint8_t bank, uint16_t source, int32_t length);

// The entries and slots of the location's set. Nothing for a location above
// 511, a null image or a null ROM.
void QvFieldTileAnimLoad(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t location);

// One step: $051D counts it, then entries 6-11 (odd) or 0-5 (even) that are on
// advance their accumulators and upload 128 bytes of their current frame.
// Without an upload only the accumulators move.
void QvFieldTileAnimTick(QvWram* w, QvTileAnimUploadFn upload, void* user);

// The frame an entry uploaded last, found from its accumulator: 1 when exactly
// one frame fits (its destination, bank and source given), -1 when none or
// more than one does, 0 for an entry that is off or not 0-11. Out pointers
// may be null.
int QvFieldTileAnimProbe(const QvWram* w, int32_t entry, uint16_t* dest, uint8_t* bank, uint16_t* source);

// Both animation loads of a location load (tiles, then palette) from the
// field's registered ROM, else the program's ROM image; nothing without one. QV_TILEANIMTRACE prints the
// loaded entries and the first slot on standard output.
void QvRenderTileAnimLoad(QvWram* w, int32_t location);

// Test-only: forgets the cached switch.
void QvFieldTileAnimTestReset();
