// Reads a whole file the way every loader here does: open in binary mode, take
// the length from the end position, allocate it, read it in one call.
#pragma once

#include <cstdint>

// The file's bytes (malloc'd, free with free()) and their count, or null when
// the file cannot be opened, its length is unknown or above max_len, the
// allocation fails or the read comes up short. An empty file gives a valid
// one-byte allocation and a length of 0.
uint8_t* QvFileRead(const char* path, long max_len, long* len);
