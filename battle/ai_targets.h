// The enemy AI's target codes (bytes 0-56 of a script): who a condition tests
// and an action hits, resolved into the candidate list ($AECB count,
// $AECC-$AED6) and the action's target list ($AD8D, $AD8E-$AD98).
#pragma once

#include <cstdint>

#include "battle/ai_state.h"
#include "battle/battle_context.h"

struct QvWram;

// The codes the target-code table knows (57 and above: a resolver failure).
inline constexpr int32_t kQvBattleAiTargetCodes = 57;

// Both lists cleared, the cursor $B1D2 moved one byte on and the code under
// it resolved; a code with bit 7 set is the kept target $AED8.
void QvBattleAiTargetRead(QvBattleAiState* st);
// The code resolved and the candidates copied to the action's list, $B2AE =
// $AECC.
void QvBattleAiTargetResolve(QvBattleAiState* st, int32_t code);
// The code into $AECB/$AECC..: code 5 and the position codes by their rules,
// the rest by the table; a failure raises error bit 1, reports "resolver"
// and clears $AECB.
void QvBattleAiResolver(QvBattleAiState* st, int32_t code);
// The target-code table: 0, or negative when the code is unknown or its
// pick failed.
int32_t QvBattleAiTargetCode(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t code);
// Two or more candidates reduced to one by the enemy order $B23A..: 0, -1 a
// flagged (bit 6) candidate while $AF20 is set, -2 an unmarked candidate
// taken while another carries bit 7.
int32_t QvBattleAiTargetOrder(QvWram* w);
// The record probe of combatant c at record byte offset (mask in $AF1F),
// appending it to the candidates when it qualifies; 0xFF for an absent one,
// else the probe's byte.
int32_t QvBattleAiTargetProbe(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t c, int32_t offset);
// The probes of seats 0-2 for codes 9-20 (codes 9-13 clear $AEC9-$AECA).
void QvBattleAiTargetParty(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t code, int32_t offset,
                           int32_t mask);
// The probes of enemies 3-10 for codes 26-37 (the actor $B18B left out when
// skipActor is set; code 31's probe-index rule).
void QvBattleAiTargetEnemies(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t code, int32_t offset,
                             int32_t mask, int32_t skipActor);
// Codes 25 and 38: the present enemy with the lowest non-zero HP (the actor
// $B18B left out when skipActor is set); count 1.
void QvBattleAiTargetWeakest(QvWram* w, int32_t skipActor);
// Code 5: a random present seat: 0, or negative when none came up or a seat's
// down check left its auto-revive for later.
int32_t QvBattleAiTargetRandomPc(QvWram* w, const uint8_t* rom, int32_t romLen);
// Codes 6, 7, 23 and 24 for the actor: the combatant found, or -1.
int32_t QvBattleAiTargetByPlace(QvBattleContext* ctx, int32_t code, int32_t actor);
// The first seat 0-2 that a party action may default to: $2980 + seat and
// record byte +0x1D with bit 7 clear; 0xFF when none.
int32_t QvBattleAiDefaultSeat(QvWram* w);
// The "aitarget" line of a decision-time target choice of slot 0-7.
void QvBattleAiTargetTrace(const QvBattleAiState* st, int32_t slot);
