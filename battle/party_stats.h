// The party members' battle stats and attack record.
#pragma once

#include <cstdint>

struct QvWram;

// The battle stats of the party record at rec from its character record and
// equipment; character $FF skips the base stats and bonuses.
void QvBattlePartyStatsLoad(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t rec, int32_t character);
// Copies n bytes of the stat record of the item at rec + itemField to
// rec + dest, up to the image's end; nothing for an item without one.
void QvBattleEquipCopy(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t rec, uint32_t itemField, uint32_t dest,
                       int32_t n);
// The offset of the item's stat record from 0x0C0000, -1 for none (242 on).
int32_t QvBattleEquipIndex(int32_t item);
// The effect record of the seat's plain attack, with its formula type and
// power (either pointer may be null); record 58 when the seat has none.
int32_t QvBattleAttackRecord(const QvWram* w, const uint8_t* rom, int32_t romLen, int32_t seat, int32_t* type,
                             int32_t* power);
// a, or 1 when a is 0 or negative.
int32_t QvBattleDmgFloor1(int32_t a);
// About a fifth of the low byte of m, as the game works it out.
uint8_t QvBattleDmgFifth(int32_t m);
