// Raw picture files: an 8-byte header (i32 width, i32 height, little-endian)
// followed by the RGB bytes, rows top first.
#pragma once

#include <cstdint>

// Writes width x height RGB pixels (black for a null picture) to path; 0
// when the file cannot be made (the caller skips it), else 1.
int QvRunRawPictureWrite(const char* path, const uint8_t* rgb, int32_t width, int32_t height);
