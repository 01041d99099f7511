// The enemy AI's conditions (ops 0-40) and its decision-time evaluation of
// the armed action (ops 0-22), with the helpers they share: the reduction of
// marked candidates to one, the keeping of the first condition's target and
// the position tests.
#pragma once

#include <cstdint>

struct QvBattleAiState;
struct QvWram;

// The condition at the cursor $B1D2 (its op byte): arms the block, fails it
// ($AF24 = 1) or gives no verdict.
void QvBattleAiCond(QvBattleAiState* st, int32_t op);
// The pre-evaluation of the action at $B1D2: 1 when a random branch was
// taken ($B273 on the branch), else 0.
int32_t QvBattleAiEvalOp(QvBattleAiState* st, int32_t op);
// The marked candidates ($AECB, $AECC..) reduced to one; $AF24 raised when
// none qualifies.
void QvBattleAiCondPick(QvWram* w);
// The first condition's target kept in $AED8 while a second one follows.
void QvBattleAiCondKeep(QvWram* w);
// The position test of kind $986E between $986F and $9870 into $9872 (0 the
// relation holds, 0xFF not).
void QvBattleAiPlaceTest(QvBattleAiState* st);
// The action's movement byte $AEE5 and target $AECC recorded for the slot
// ($5E0D + slot, $5E15 + slot).
void QvBattleAiMoveSet(QvBattleAiState* st, int32_t slot);
// Tests only: the reads of the last-hit record and of the counter $96F1-$96F3
// are said again.
void QvBattleAiCondTestReset();
