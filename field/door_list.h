// The opened doors of the location (the list at $7F:1CC8) as the run driver
// sees them: re-applied after every load and shown under QV_DOORLIST.
#pragma once

#include <cstdint>

struct QvWram;

// C0/28E1: re-opens the listed doors in the tile map (QvFieldDoorsReopen);
// under QV_DOORLIST prints the frame, the tag ("load" after a location load),
// the list and the number of doors re-opened. Returns that number (0 for a
// null image).
int32_t QvDoorListReopen(QvWram* w, const char* tag, int32_t frame);

// The list as the trace shows it: " list", " -" when the first word is free
// (bit 15), then each used word before the first free one (at most 16) as
// " %02X%02X" (high byte, low byte). At most capacity - 1 characters and a
// zero; returns the length (0 and out left alone for a capacity below 1).
// A null image gives " list" alone.
int32_t QvDoorListFormat(const QvWram* w, char* out, int32_t capacity);
// Prints QvDoorListFormat on standard output (no newline).
void QvDoorListPrint(const QvWram* w);

// Test-only: reads QV_DOORLIST again.
void QvDoorListTestReset();
