// The animation-script coverage check: what the script of a chosen action
// holds, read without running it.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Fills the coverage fields for the selector's enemy-table script.
void QvAscCoverage(QvBattleContext* ctx, int32_t selector, int32_t techFlag);

// The census texts: a script's op list ("%02X" joined by ",", grown while
// shorter than kQvAscCensusOpsShort) and its first stop point.
inline constexpr int32_t kQvAscCensusOpsSize = 1024, kQvAscCensusOpsShort = 1000;
inline constexpr int32_t kQvAscCensusStopSize = 33;

// The run driver's animation-script census: every party technique, item and
// physical-attack script of the ROM image once, a line each on standard
// output ("asccensus: no ROM" without an image).
void QvAscCensus();
// One track of the census from file offset: its new op bytes join seen and
// ops (opsLen its length, ops kQvAscCensusOpsSize bytes), the first op
// without a length writes stop when it is empty; calls (op 1E) are walked
// below depth 3.
void QvAscCensusWalk(const uint8_t* rom, int32_t len, int32_t offset, int32_t depth, uint8_t seen[256], char* ops,
                     int32_t* opsLen, char* stop, int32_t stopSize);
