// STUB: to be written.
#include "field/vm_ops.h"

int QvVmPortCaptionOps(const QvVmPortCall*, QvVmPortResult*) { return 0; }
int QvVmPortPaletteUpload(const QvVmPortCall*, QvVmPortResult*) { return 0; }
