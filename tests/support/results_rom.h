// The results' ROM tables in a synthetic image: experience needs, the
// maximum HP and MP growth pairs, the stat growth bytes, the HP floor's
// offsets, the results lines' sounds and the tech and combination tables,
// at their file offsets.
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

// Character c's first single tech id and number of single techs.
void QvTestResultsTechs(QvTestRom& rom, int32_t c, uint8_t first, uint8_t count);
// The tech points character c needs for its tech n (n from 1; 0 is the
// record's own need at the start).
void QvTestResultsTpNeed(QvTestRom& rom, int32_t c, int32_t n, uint16_t need);
// The flag byte of tech t (bit 7: cannot be learned yet).
void QvTestResultsTechFlag(QvTestRom& rom, int32_t t, uint8_t flag);
// Combination entry e: its character mask, first tech id, number of techs
// and the bank-CC pointer of its requirements, three learned-count minimums
// a tech (reqs holds 3 x count bytes); the entry after it ends the list.
void QvTestResultsCombo(QvTestRom& rom, int32_t e, uint8_t mask, uint8_t first, uint8_t count, uint16_t reqPtr,
                        const uint8_t* reqs);
