// Raw picture files: an 8-byte header (i32 width, i32 height, little-endian)
// followed by the RGB bytes, rows top first.
#pragma once

#include <cstdint>

// Writes width x height RGB pixels (black for a null picture) to path; 0
// when the file cannot be made or written in full (the caller skips it), else 1.
int QvRunRawPictureWrite(const char* path, const uint8_t* rgb, int32_t width, int32_t height);

// The headless run's last frame (256 x 224) at its "--selftest" path: 0 when
// written or when there is no path; a picture that cannot be written is said
// on standard error and gives 1, the run's exit code.
int QvRunSelftestPictureWrite(const char* path, const uint8_t* rgb);
