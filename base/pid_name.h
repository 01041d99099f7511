// Debug file names named by a switch may hold "%d", which becomes the process
// id. Nothing else in the value is taken as a format.
#pragma once

#include <cstddef>

// Writes value with every "%d" replaced by the process id into out, cut to cap.
void QvNameWithPid(const char* value, char* out, size_t cap);
