// STUB: to be written.
#include "field/vm_ops.h"

int QvVmOpTextStageRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpTextStageInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
int QvVmOpTextBoxRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpRequestRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpBattleRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
