// STUB: to be written.
#include "field/vm_ops.h"

int QvVmPortBranchOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortResultOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortReadOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortSkipOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortInputOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortRandomOp(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortScrollOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmOpSkipNoInputRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
