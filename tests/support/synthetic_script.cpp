/*
 * Keeps the code bytes and the function offsets apart while a test builds them, and joins them in
 * Bytes(), which turns offsets into pointers behind a table sized by count.
 */
#include "support/synthetic_script.h"

#include <climits>
#include <cstddef>

#include "base/le.h"

QvTestScript::QvTestScript(int n, int c) : objects(n), count(uint8_t(c < 0 ? n : c)), code{0x00} {
  std::array<int32_t, 16> none;
  none.fill(INT32_MIN);
  funcs.assign(size_t(n), none);
}

int32_t QvTestScript::Func(int object, int f) {
  funcs.at(size_t(object)).at(size_t(f)) = Here();
  return Here();
}

void QvTestScript::FuncAt(int object, int f, int32_t offset) { funcs.at(size_t(object)).at(size_t(f)) = offset; }

int32_t QvTestScript::Ops(std::initializer_list<uint8_t> bytes) {
  const int32_t at = Here();
  code.insert(code.end(), bytes.begin(), bytes.end());
  return at;
}

int32_t QvTestScript::Fill(uint8_t byte, int n) {
  const int32_t at = Here();
  code.insert(code.end(), size_t(n), byte);
  return at;
}

std::vector<uint8_t> QvTestScript::Bytes() const {
  std::vector<uint8_t> blob(1 + 32 * size_t(count), 0);
  blob[0] = count;
  // Tables for objects at or beyond count are dropped; with count above objects the extra rows
  // stay zero.
  for (int o = 0; o < objects && o < count; o++) {
    for (int f = 0; f < 16; f++) {
      const int32_t off = funcs[size_t(o)][size_t(f)];
      // Pointers count from blob byte 1: with count 2, Base() is 64, so code offset 1 becomes
      // pointer 65, blob index 66.
      const uint16_t ptr = off == INT32_MIN ? 0 : uint16_t(uint32_t(off) + Base());
      QvPutLe16(&blob[1 + 32 * size_t(o) + 2 * size_t(f)], ptr);
    }
  }
  blob.insert(blob.end(), code.begin(), code.end());
  return blob;
}
