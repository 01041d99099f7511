// STUB: to be written.
#include "field/vm_ops.h"

int QvVmPortAnimOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortSpeedOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortArcMoveOp(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmOpAnimRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpAnimInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
int QvVmOpArcMoveRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
