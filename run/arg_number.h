// Numbers in arguments and switch values, read the usual way: leading white
// space, an optional sign, then digits; anything else ends the number. Values
// past the 32-bit range stop at its ends instead of wrapping.
#pragma once

#include <cstdint>

// Reads one number in base 10 or 16 (base 16 allows a "0x" prefix after the
// sign). Returns 1 when at least one digit was read; then *out holds the value
// and *end (when given) points just past the last digit. Returns 0 with *out =
// 0 and *end = text for text without digits or a null text.
int QvRunScanNumber(const char* text, int base, int32_t* out, const char** end);

// The number of text, 0 when it has no digits.
int32_t QvRunNumber(const char* text, int base);
