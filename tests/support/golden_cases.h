// What the byte-for-byte golden tests share: a small generator of our own
// (the same on every machine, so a seed gives the same case everywhere), the
// case record of a seeded run and its recorded hash, and the FNV-1a step over
// one 32-bit value.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/hash.h"

struct QvTestLcg {
  uint32_t s;
  uint32_t Next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  int32_t In(int32_t lo, int32_t hi) { return lo + int32_t(Next() % uint32_t(hi - lo + 1)); }
};

// One seeded case: the frame's width, the test's own flags, the hash.
struct QvTestGoldenCase {
  const char* name;
  uint32_t seed;
  int32_t width;
  uint32_t flags;
  uint64_t hash;
};

// The case's name as the parameterised test's name.
inline std::string QvTestGoldenCaseName(const ::testing::TestParamInfo<QvTestGoldenCase>& info) {
  return std::string(info.param.name);
}

inline uint64_t QvTestHash32(uint64_t h, int32_t v) {
  uint8_t b[4];
  memcpy(b, &v, 4);
  return QvFnv1a64(h, b, 4);
}
