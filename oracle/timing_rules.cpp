/*
 * Answers two on/off rules from environment switches, each cached in a static that stays -1 until
 * its first query.
 */
#include "oracle/timing_rules.h"

#include <cstdint>

#include "base/env_switch.h"

static QvEnvSwitch g_nmiHoldSw{"QV_ORACLE_NMION_HOLD"};
static QvEnvSwitch g_ifastSw{"QV_ORACLE_IFAST"};
static int32_t g_nmiHold = -1;
static int32_t g_ifast = -1;

// Unset, empty or any value not beginning with '0' leaves a rule on.
static int32_t RuleOn(QvEnvSwitch* sw) {
  const char* v = QvEnvValue(sw);
  return v && v[0] == '0' ? 0 : 1;
}

int QvTimingNmiHoldRead() {
  if (g_nmiHold < 0) g_nmiHold = RuleOn(&g_nmiHoldSw);
  return g_nmiHold;
}

int QvTimingNmiHold() { return QvTimingNmiHoldRead(); }

int QvTimingIfast() {
  // With the hold rule at 0, the && stores 0 here without consulting this rule's own switch.
  if (g_ifast < 0) g_ifast = QvTimingNmiHoldRead() && RuleOn(&g_ifastSw) ? 1 : 0;
  return g_ifast;
}

int QvTimingNmiHoldState() { return g_nmiHold; }
int QvTimingIfastState() { return g_ifast; }

void QvTimingRulesTestReset() {
  // Both go together, since g_ifast was derived from g_nmiHold.
  g_nmiHold = -1;
  g_ifast = -1;
  QvEnvForget(&g_nmiHoldSw);
  QvEnvForget(&g_ifastSw);
}
