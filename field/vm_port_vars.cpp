// STUB: to be written.
#include "field/vm_ops.h"

int QvVmPortAssignOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortArithOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortIncOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortPeekOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmOpVarsRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpVarsInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
int QvVmOpBlobCopyRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
