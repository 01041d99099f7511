// STUB: to be written.
#include "field/vm_ops.h"

int QvVmOpPlaceRun(QvFieldState*, int, int32_t, int32_t) { return kQvVmUnrouted; }
int QvVmOpPlaceInit(QvFieldState*, int, int32_t, int32_t, int32_t*) { return 0; }
