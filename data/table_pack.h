// The table pack: the records of kinds 64-67 of a "QVAS" container (the asset
// container, or "qv_tables.dat" of its own) that fill the table registry's
// storage and variables. A pack is checked as a whole against this build: its
// header, its #defines and every table's size, layout hash and pointer fields.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kQvTablePackHeaderKind = 64;
inline constexpr uint32_t kQvTablePackTableKind = 65;
inline constexpr uint32_t kQvTablePackPoolKind = 66;
inline constexpr uint32_t kQvTablePackDefinesKind = 67;

inline constexpr uint32_t kQvTablePackHeaderSize = 32;
inline constexpr uint32_t kQvTablePackFormat = 1;
inline constexpr uint32_t kQvTablePackPointerSize = 8;
inline constexpr uint32_t kQvTablePackLittleEndian = 1;
// The loaded pack's remembered path keeps at most this many characters.
inline constexpr size_t kQvTablePackPathMax = 1024;

// Finds the pack from the command line ("--tables", "--assets", "--datonly"),
// QV_TABLES or "qv_tables.dat" and loads it. 1, or 0 with the reason in err
// (cut to err_size).
int QvTableLoad(int argc, const char* const* argv, char* err, size_t err_size);

// Loads and checks the pack held in a container file. 1, or 0 with the reason.
// Tables and variables filled before a failure stay filled, with their pointer
// fields null.
int QvTablePackLoad(const char* path, char* err, size_t err_size);
// The same on a file image already in memory (the caller keeps it); path only
// names it in reasons and as the loaded pack's path.
int QvTablePackLoadImage(const char* path, const uint8_t* image, size_t len, char* err, size_t err_size);

// 1 when the file starts with "QVAS" and its directory has an entry of kind 64.
int QvTableFileHasPack(const char* path);
// 1 when the file's pack header (kind 64, index 0) is this build's: magic,
// format, pointer size, byte order, table count and fingerprint.
int QvTableFileCheck(const char* path);

// The path of the last pack loaded, "" before one is.
const char* QvTablePackPath();

constexpr int QvTableHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a build setting's fingerprint text: "0x" (or "0X") and 1-16 hex digits.
constexpr bool QvTableFingerprintParse(const char* text, uint64_t* out) {
  if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || !text[2]) return false;
  uint64_t v = 0;
  int n = 0;
  for (const char* p = text + 2; *p; p++, n++) {
    const int d = QvTableHexDigit(*p);
    if (d < 0 || n >= 16) return false;
    v = v << 4 | uint64_t(d);
  }
  *out = v;
  return true;
}

// The layout fingerprint a pack must carry: the build setting, or the one
// derived from the registry when the setting is empty.
uint64_t QvTablePackFingerprint();
// Test-only: replaces the expected fingerprint for this process.
void QvTableTestFingerprintSet(uint64_t fingerprint);
// Test-only: frees the kept string pool, nulls every table's pointer fields,
// zeroes the variables, forgets the path, the QV_TABLES switch and any
// fingerprint set by a test.
void QvTableTestReset();
