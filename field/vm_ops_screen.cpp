// STUB: to be written.
#include "field/vm_ops.h"

int QvVmPortTileCopyOp(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortCopyRequestOp(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmOpTileCopyRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpTileCopyInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
int QvVmOpCopyRequestRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpScrollWaitRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpFadeRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpFadeInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
int QvVmOpFadeWaitRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpScreenModeRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
