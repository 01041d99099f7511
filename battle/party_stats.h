// The party members' battle stats and attack record.
#pragma once

#include <cstdint>

struct QvWram;

// The battle stats of the party record at rec from its character record and
// equipment; character $FF skips the base stats and bonuses.
void QvBattlePartyStatsLoad(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t rec, int32_t character);
