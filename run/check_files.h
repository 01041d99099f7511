// What the run-and-exit checks share: reading a dump whole, writing a work-RAM
// image back, and the program-wide ROM that a check loads when none is set.
#pragma once

#include <cstdint>
#include <vector>

// Opens path and reads at most cap bytes into out; *size (when given) gets the
// file's whole length, so that a check can tell a short or long file from an
// exact one. 0 when the file cannot be opened or read.
int QvCheckReadFile(const char* path, long cap, std::vector<uint8_t>* out, long* size);
// Writes n bytes to path whole; 0 when it cannot.
int QvCheckWriteFile(const char* path, const uint8_t* bytes, long n);
// The program-wide ROM, loaded first when none is set yet (QvRomLoad with
// QV_ROM, else the default name); null with *len = 0 without one.
const uint8_t* QvCheckRomEnsure(int32_t* len);
// Argument i, or null past the end of the list.
const char* QvCheckArg(int argc, char** argv, int i);
// Optional argument i: present and not beginning with '-'.
int QvCheckArgGiven(int argc, char** argv, int i);
