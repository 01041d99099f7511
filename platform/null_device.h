// The system's discard device, for output that must go nowhere.
#pragma once

// The path of the device that swallows everything written to it.
const char* QvPlatformNullDevice();
