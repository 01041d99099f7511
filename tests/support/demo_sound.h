// The made-up demo's sound, in the sound driver's own formats: six driver
// blocks (the driver's tables; its program is the native driver), two
// instrument samples encoded to BRR here, a song of two tracks that loops for
// good, an effect set with a door's and a chest's effect, and a cost table for
// the sound machine. Nothing in it comes from the game.
//
//   QvTestDemoSoundAdd(c);   // the container then uploads and plays them
#pragma once

#include <cstdint>
#include <vector>

#include "support/container_writer.h"

// The song the demo's locations name (their header's song byte); the song
// list counts the songs before it, which have no records.
inline constexpr uint8_t kQvTestDemoSong = 0x05;
// The effect ids the per-load pass leaves at $01FC (door) and $01FB (chest).
inline constexpr uint8_t kQvTestDemoDoorEffect = 0x53;
inline constexpr uint8_t kQvTestDemoChestEffect = 0x65;
// The two sample ids the song's instruments 32 and 33 play.
inline constexpr int kQvTestDemoSamples = 2;

// BRR blocks (9 bytes: header, 16 nibbles) of 16-bit samples, filter 0, each
// block at the smallest shift that holds its samples; a sample count that is
// not a multiple of 16 is padded with zeros. The last block carries the end
// flag, and the loop flag when loop is set.
std::vector<uint8_t> QvTestBrrEncode(const std::vector<int16_t>& samples, bool loop);
// What the sound processor makes of those blocks (filter 0 only), for tests.
std::vector<int16_t> QvTestBrrDecode(const std::vector<uint8_t>& blocks);

// The effect set the driver keeps at $2F00: four bytes an effect (two track
// pointers, high byte 0 for none), then the effects' tracks.
std::vector<uint8_t> QvTestDemoEffectSet();

// Adds the driver blocks (kind 28), the song's sequence (29), the samples
// (30) and their instrument words (31), the song record (32), the effect set
// (33), the song list (34) and the cost table (35).
void QvTestDemoSoundAdd(QvTestContainer& c);
