// STUB: to be written.
#include "field/vm_ops.h"

int QvVmPortColourBlockOp(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortColourFxOp(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortColourMathOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmOpColourBlockRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpColourBlockInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
int QvVmOpColourFxRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpColourFxInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
