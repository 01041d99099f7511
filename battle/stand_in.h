// The list of battle routines that still stand in for a family not ported yet.
// Each stand-in registers one record at start-up with QV_BATTLE_STAND_IN and
// says "[battle] NOT PORTED: <name>" through the note sink the first time it
// runs, so a run shows which families a battle reached.
#pragma once

#include <cstdint>

struct QvBattleStandIn {
  const char* name;
  int32_t said;
  QvBattleStandIn* next;
  explicit QvBattleStandIn(const char* n);
};

// The record of a stand-in: `QV_BATTLE_STAND_IN(QvBattleAtbInit);` before the
// routine, `QvBattleStandInSay(&qvStandIn_QvBattleAtbInit);` in its body.
#define QV_BATTLE_STAND_IN(fn) static QvBattleStandIn qvStandIn_##fn{#fn}

// Notes the stand-in once.
void QvBattleStandInSay(QvBattleStandIn* s);
// The registered stand-ins, in registration order; null past the end.
int32_t QvBattleStandInCount();
const char* QvBattleStandInName(int32_t i);
// 1 when the named routine is a stand-in.
int32_t QvBattleIsStandIn(const char* name);
// Tests only: every stand-in says its note again.
void QvBattleStandInTestReset();
