// The video-memory image seeded from outside the run: QV_SEED_VRAM names a
// raw dump of the console's video memory or an oracle state ("QVLS"), whose
// video memory lies at a fixed place in its payload. A run started from a
// captured work RAM takes it so that the characters and maps the capture's
// frame showed are there before the game writes them again.
#pragma once

#include <cstdint>

inline constexpr int32_t kQvVramSeedMaxBytes = 65536;
// An oracle state's video memory: 65,536 bytes at this payload offset, taken
// only from a payload that holds all of them.
inline constexpr int64_t kQvVramSeedStateAt = 131537;
inline constexpr int64_t kQvVramSeedStatePayloadMin = 197073;

// With the native sprite renderer on and QV_SEED_VRAM naming a readable
// file: its first 65,536 bytes (or the state's video memory) go into the
// video-memory image from word 0; the tile marks of $1000-$1FFF are set when
// 16,384 bytes or more came, else cleared; with all 65,536 and
// QV_SEED_VRAM_KNOWN a non-zero number every tilemap mark of $6000-$77FF is
// set as well. Prints "[tag] VRAM seeded from <path> (<n> bytes)". Without
// the renderer or the file the tile marks are cleared and nothing is printed.
// 1 when 8,192 bytes or more were seeded, else 0.
int QvVramSeedFromState(const char* tag);
// What the last QvVramSeedFromState reported (0 before any).
int QvVramSeeded();

// Test-only: forgets the cached switches.
void QvVramSeedTestReset();
