// A dialogue string's control codes turned into plain text: numbers from the
// text page, party names and item names, for the host's printer.
#pragma once

#include <cstdint>

struct QvFieldState;

// Copies length bytes into out, expanding each code 1 + c (a code 1 as the
// last byte is dropped): c = 13, 14, 15 a number of 1, 2 or 3 bytes from the
// image at $0200 on, each number after the last ("{num}" without a state);
// 19-25 party name 0-6, 26 name 0, 27-29 the name of the member in party
// slot 0-2, 32 name 7; 31 the name of the item in $7F:0200 from the ROM
// ("{item}" without a state or a ROM); any other c nothing. Writes at most
// capacity - 1 characters and a zero; returns the characters written (0 for
// a capacity below 1, when out is left alone).
int32_t QvFieldTextExpand(const uint8_t* bytes, int32_t length, char* out, int32_t capacity,
                          const QvFieldState* s);
