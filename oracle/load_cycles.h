// The process-wide load cycle total: the master cycles that a location load
// spends outside the priced packet walk (the init run's op costs, the object
// sprites' decompressions), added up while the load runs and taken once when
// the load's black frames are counted.
#pragma once

#include <cstdint>

void QvLoadCyclesAdd(int64_t cycles);
// The total so far, left in place (the deferred sound posts stamp with it).
int64_t QvLoadCyclesTotal();
// The total, which then starts again from 0.
int64_t QvLoadCyclesTake();
void QvLoadCyclesReset();
