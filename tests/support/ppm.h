// Binary PPM (P6, maxval 255): the screenshot format of the frame dumps, in
// memory and as files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "P6\n<width> <height>\n255\n" and the RGB rows.
std::vector<uint8_t> QvTestPpmEncode(const uint8_t* rgb, int32_t width, int32_t height);
// The pixels, or empty (and width = height = 0) when the bytes are not a
// whole P6 picture with maxval 255 (comments after the magic are allowed).
std::vector<uint8_t> QvTestPpmDecode(const std::vector<uint8_t>& bytes, int32_t* width, int32_t* height);

// The same as files: Write gives false when the file cannot be written; Read
// gives empty pixels when it cannot be read or is not such a picture.
bool QvTestPpmWrite(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height);
std::vector<uint8_t> QvTestPpmRead(const std::string& path, int32_t* width, int32_t* height);
