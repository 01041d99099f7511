// STUB: to be written.
#include "field/vm_ops.h"

int QvVmPortChangeLocVars(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmOpLocChangeRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpControlLockRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpControlLockInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
