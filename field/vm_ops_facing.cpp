// STUB: to be written.
#include "field/vm_ops.h"

int QvVmPortFacingOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmOpFacingRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpFacingInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
int QvVmOpTileReadRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpTileReadInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
