// The motion fit: once a game frame is complete, estimates from a short
// history the sub-pixel positions of the camera, the layer offsets, the
// caption and the objects, so that the pictures drawn between two game frames
// move at a steady speed instead of in whole-pixel steps. The history (up to
// 32 frames of the eight channels, and up to 32 positions per object id
// 0-2047) lives across frames and restarts on a new scene, an invalid record
// or a jump of more than 32 pixels.
#pragma once

#include <cstdint>

struct QvMotionRecord;

inline constexpr int32_t kQvMotionFitFrames = 32;
inline constexpr int32_t kQvMotionFitObjectIds = 2048;

// Fits the record (fitted set, the fit_* fields filled). An invalid record
// takes its integer positions, stays unfitted and clears the history.
// QV_MOTFITTRACE prints a line a fit; at 2 or more a line an object too.
void QvMotionFit(QvMotionRecord* m);
// The fit_* fields take the record's integer positions (fitted is cleared):
// what an unfitted record keeps.
void QvMotionFitIntegers(QvMotionRecord* m);

// The displacement at fraction t (0-1) of a pixel of the newest frame m from
// the previous record: -d (1 - t) per axis, d the integer change; with both
// records fitted (and the fit not switched off) the fitted positions give it
// when they agree with d within 2 pixels and the result is within 32.
void QvMotionCameraShift(const QvMotionRecord* m, const QvMotionRecord* previous, double t, int32_t camera_dx,
                         int32_t camera_dy, double* out_x, double* out_y);
void QvMotionObjectShift(const QvMotionRecord* m, int32_t slot, const QvMotionRecord* previous,
                         int32_t previous_slot, double t, int32_t dx, int32_t dy, double* out_x, double* out_y);

// The presenter switches the fitted shifts off around a redraw (1 = off).
void QvMotionFitOffSet(int off);
int QvMotionFitOff();

// The history's length in frames (0-32) and the generation of the last fit.
int32_t QvMotionFitHistoryLength();
uint32_t QvMotionFitGeneration();

// Test-only: history, estimators, object histories, switch and cached trace
// switch forgotten.
void QvMotionFitTestReset();
