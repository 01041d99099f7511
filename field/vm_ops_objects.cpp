// STUB: to be written.
#include "field/vm_ops.h"

int QvVmPortObjSwitchOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmOpObjSwitchRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpObjSwitchInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
int QvVmOpSetupRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpSetupInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
int QvVmOpShowRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpShowInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
int QvVmOpLoadRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpLoadInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
