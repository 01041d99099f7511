/*
 * Sums cycles in one file-local counter; taking the total also zeroes it.
 */
#include "oracle/load_cycles.h"

static int64_t g_total = 0;

void QvLoadCyclesAdd(int64_t cycles) { g_total += cycles; }
int64_t QvLoadCyclesTotal() { return g_total; }

int64_t QvLoadCyclesTake() {
  int64_t t = g_total;
  g_total = 0;
  return t;
}

void QvLoadCyclesReset() { g_total = 0; }
