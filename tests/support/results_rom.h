// The results' ROM tables in a synthetic image: experience needs, the
// maximum HP and MP growth pairs, the stat growth bytes, the HP floor's
// offsets and the results lines' sounds, at their file offsets.
#pragma once

#include <cstdint>

#include "support/synthetic_rom.h"

// The experience needed from level - 1 to level.
void QvTestResultsXpNeed(QvTestRom& rom, int32_t level, uint16_t need);
// Character c's four {level limit, increase} pairs of maximum HP and MP.
void QvTestResultsHpGrowth(QvTestRom& rom, int32_t c, const uint8_t pairs[8]);
void QvTestResultsMpGrowth(QvTestRom& rom, int32_t c, const uint8_t pairs[8]);
// Character c's seven stat growth bytes.
void QvTestResultsStatGrowth(QvTestRom& rom, int32_t c, const uint8_t bytes[7]);
// Character c's HP word offset from $2603 for the HP floor.
void QvTestResultsHpFloorOffset(QvTestRom& rom, int32_t c, uint16_t off);
// The sound id of results line kind.
void QvTestResultsLineSound(QvTestRom& rom, int32_t kind, uint8_t id);
