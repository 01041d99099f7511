// The battle's techs: each seat's 20 tech records of 7 bytes from $1A80 and
// the tech list at $94D0 (record numbers at $9551) built at battle start from
// the party's learned flags and the ROM's tech tables, and the tech window
// over them.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"
#include "battle/battle_input.h"
#include "battle/battle_rom_tables.h"

struct QvWram;

inline constexpr uint32_t kQvBattleTechRecords = 0x1A80;
inline constexpr uint32_t kQvBattleTechList = 0x94D0;
inline constexpr uint32_t kQvBattleTechListRec = 0x9551;
// List rows above the techs: the two- and three-person headers.
inline constexpr uint8_t kQvBattleTechHeaderPair = 0xFC;
inline constexpr uint8_t kQvBattleTechHeaderTrio = 0xFD;

// The tech's target area code; 1 outside 1-116 or the image.
int32_t QvBattleTechArea(int32_t tech);
// The tech's three participants' characters at $B2EA-$B2EC (0xFF none).
void QvBattleTechParticipants(QvWram* w, const QvBattleRomView* rom, int32_t tech);
// The MP cost of participant k (0-2).
int32_t QvBattleTechMpCost(const QvBattleRomView* rom, int32_t tech, int32_t k);
// The cost as the accessory scales it: halved rounding up for 0xA2, twice
// for 0xA3.
int32_t QvBattleMpCostScale(int32_t accessory, int32_t cost);
// The work-RAM offset of the seat's first tech record.
uint32_t QvBattleTechRecordBase(const QvBattleRomView* rom, int32_t seat);
// The seat's first index in the tech list.
int32_t QvBattleTechListBase(const QvBattleRomView* rom, int32_t seat);
// Bytes 0-3, 5 and 6 of a record (byte 4 kept).
void QvBattleTechRecordInit(QvWram* w, const QvBattleRomView* rom, uint32_t offset, int32_t tech);
// The participant's scaled cost in the byte of its seat.
void QvBattleTechRecordCost(QvWram* w, uint32_t offset, int32_t participantChar, int32_t cost);
// The character's seat ($B1BE + char), 0xFF for 0xFF.
int32_t QvBattleCharSeat(const QvWram* w, int32_t c);
// 1 when the seat cannot join a tech: above 2, not ready or locked ($A0D1).
int32_t QvBattleSeatUnable(const QvWram* w, int32_t slot);

// The seats' tech records, lists, run lengths and remembered cursors.
void QvBattleTechListBuild(QvBattleContext* ctx);
// Grades the three visible rows (bit 7 of record byte 2 greyed); out (3
// entries) receives each row's result when given; recolour rewrites the
// rows' text attributes.
void QvBattleMenuTechGrey(QvBattleContext* ctx, int32_t seat, int32_t* out, int32_t recolour);
// $9EE3-$9EE9 := the record under the seat's cursor (all 0xFF for none).
void QvBattleTechCurrentLoad(QvBattleContext* ctx, int32_t seat);
void QvBattleMenuTechOpen(QvBattleContext* ctx, int32_t seat);
// Moves the tech cursor to the next selectable row; the rows stepped over.
int32_t QvBattleMenuTechMove(QvBattleContext* ctx, int32_t seat, int32_t dir);
void QvBattleMenuTechStep(QvBattleContext* ctx, int32_t seat, const QvBattleMenuInput* in);
