// Idle poses, the party idle walk and the battle layout record.
//
// Between actions every combatant idles: an enemy cycles the pose sequence
// of its committed movement mode, a party member the pose ladder of its
// status class, turned toward the nearest enemy. Each new pose is copied as
// tiles into the combatant's graphics buffer in the work RAM; the work is
// spread over four schedule groups ($A4: 0 the party, 1 enemy slots 0-2,
// 2 slots 3-5, 3 slots 6-7) and a pass allows few uploads, the rest waiting
// with a deferred flag for the group's next pass.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The idle pass for group $A4; $A4 is left as it was.
void QvBattleIdleSchedule(QvBattleContext* ctx);
// The pass for the group in $A4: the party walk for 0, the enemy pass for
// 1-3, nothing for other values; the group value.
int32_t QvBattleIdlePass(QvBattleContext* ctx);
// The party's idle walk: facing, status class, ladder step and pose upload
// for the seats due.
void QvBattlePartyIdleWalk(QvBattleContext* ctx);
// Uploads the pose in $967B for combatant c (3-10) or seat c (0-2) and
// raises its sheet counter; only with a ROM image of more than 0x10FFFF
// bytes.
void QvBattlePoseUpload(QvWram* w, int32_t c);
// One byte of the console's bus as the pose upload reads it: banks $7E and
// $7F the work RAM, banks $00-$3F and $80-$BF below $2000 the work RAM's
// first 8 KB, the rest the ROM at ((bank AND $3F) << 16) OR address (0
// outside the image).
uint8_t QvBattleBusByte(const QvWram* w, int32_t bank, int32_t address);
// The layout record, poses and remembered cursors written back at the
// battle's exit (once the combatants were placed).
void QvBattleExitSave(QvBattleContext* ctx);

// The run driver's battle render sweeps seed a context from a captured work
// RAM (131,072 bytes; it may be the context's own image) and step it.
//
// The idle state: the schedule group, the facing token, the frame parity and
// every slot's and seat's pose bookkeeping.
void QvBattleWalkSeedIdle(QvBattleContext* ctx, const uint8_t* capture);
// One sweep frame of the idle walk: 1 when the idle pass ran.
int32_t QvBattleWalkIdleStep(QvBattleContext* ctx);
// The movement state: positions, bases, body sizes and every slot's
// movement table; the combatants count as placed.
void QvBattleMoveSeed(QvBattleContext* ctx, const uint8_t* capture);
// One sweep frame of the movement: the segment tick, then the think.
void QvBattleMoveTestStep(QvBattleContext* ctx);

// Test-only: forgets the walk trace switch.
void QvBattleIdleTraceTestReset();
