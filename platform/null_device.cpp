/*
 * Hands out a string literal, so callers never free it.
 */
#include "platform/null_device.h"

const char* QvPlatformNullDevice() { return "/dev/null"; }
