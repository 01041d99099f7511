// The main menu's play-time clock and gold.
#pragma once

#include <cstdint>

struct QvMenuContext;
struct QvWram;

// The play time $0402-$0405 as hours x 100 + minutes, 9959 once $0406 says
// the clock has run over.
int32_t QvMenuPlayTimeReading(const QvWram* w);
// "TIME" hh-mm on line 176 and the gold ($2C53, 24 bits) with "G" on line 192.
// With `freeze` set the reading taken at the previous unfrozen draw is shown
// (the running one until there is such a reading).
void QvMenuClockDraw(const QvMenuContext* c, uint8_t* frame, int32_t freeze);
// The reading shown last (-1 before the first draw).
int32_t QvMenuClockReading();

// Test-only: no reading kept.
void QvMenuClockTestReset();
