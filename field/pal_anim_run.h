// The run driver's palette-animation step: one tick of the location's
// palette animation on a work-RAM image, outside the field tick.
#pragma once

struct QvWram;

// QvFieldPalAnimTick once on w with the process-wide ROM image (none while
// no image is set), enabled, no change callback, no trace. Nothing for null.
void QvFieldPalAnimRun(QvWram* w);
