// The table registry: the named tables and #defines that the table pack fills
// and checks, all expanded from data/table_registry.inc. Each table is a
// program global of exactly its size, named as the table; each variable a
// 32-bit global named as its #define; each constant a constexpr of the same
// name. The layout hashes and the layout fingerprint are taken over the list
// at compile time, so any change to a table's layout changes them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "base/hash.h"

inline constexpr int kQvTableCount = 203;
inline constexpr int kQvTableDefineCount = 151;
// The most pointer fields any table has in one row.
inline constexpr int kQvTableRowPointerMax = 2;

// One entry of qvTableDescs.
struct QvTableDesc {
  const char* name;
  void* dest;                   // the table's storage, size bytes, 8-aligned
  uint64_t size;                // bytes
  uint64_t hash;                // layout hash the pack must carry
  uint32_t row_size;            // 1 for a table of bytes
  const uint32_t* ptr_offsets;  // pointer fields within one row; null when none
  uint64_t ptr_count;           // pointer fields per row
};

enum QvTableDefineType : uint32_t {
  kQvDefineConstant = 0,  // the pack's value must equal the build's
  kQvDefineInt32 = 1,     // the pack sets a signed 32-bit variable
  kQvDefineUint32 = 2,    // the pack sets an unsigned 32-bit variable
};

// One entry of qvTableDefines.
struct QvTableDefine {
  const char* name;
  int64_t value;  // this build's value (0 for a variable)
  void* dest;     // the int32_t or uint32_t variable; null for a constant
  uint32_t type;  // QvTableDefineType
};

// What a table's layout hash is taken over.
struct QvTableLayout {
  const char* name;
  uint64_t size;
  uint32_t row_size;
  uint32_t ptr_count;
  uint32_t ptr_offsets[kQvTableRowPointerMax];
};

// More offsets than kQvTableRowPointerMax make this fail to compile.
constexpr QvTableLayout QvTableLayoutMake(const char* name, uint64_t size, uint32_t row_size,
                                          std::initializer_list<uint32_t> ptr_offsets) {
  QvTableLayout l{name, size, row_size, 0, {}};
  for (uint32_t off : ptr_offsets) l.ptr_offsets[l.ptr_count++] = off;
  return l;
}

constexpr uint64_t QvTableHashLe(uint64_t h, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; i++) {
    const uint8_t b = uint8_t(v >> (8 * i));
    h = QvFnv1a64(h, &b, 1);
  }
  return h;
}

// FNV-1a 64 over the name and its terminator, the size (8 bytes), the row
// size, the pointer count and each pointer offset (4 bytes each), little-endian.
constexpr uint64_t QvTableLayoutHash(const QvTableLayout& l) {
  uint64_t h = kQvFnvBasis;
  for (const char* p = l.name; *p; p++) h = QvTableHashLe(h, uint8_t(*p), 1);
  h = QvTableHashLe(h, 0, 1);
  h = QvTableHashLe(h, l.size, 8);
  h = QvTableHashLe(h, l.row_size, 4);
  h = QvTableHashLe(h, l.ptr_count, 4);
  for (uint32_t k = 0; k < l.ptr_count; k++) h = QvTableHashLe(h, l.ptr_offsets[k], 4);
  return h;
}

// FNV-1a 64 over each table's layout hash (8 bytes, little-endian), in the
// order given (the registry's name order).
constexpr uint64_t QvTableFingerprintOf(const QvTableLayout* layouts, size_t n) {
  uint64_t h = kQvFnvBasis;
  for (size_t i = 0; i < n; i++) h = QvTableHashLe(h, QvTableLayoutHash(layouts[i]), 8);
  return h;
}

#define QV_TABLE_UNPAREN(...) __VA_ARGS__

// Every table's layout, in name order.
inline constexpr QvTableLayout kQvTableLayouts[] = {
#define QV_TABLE(name, size, row, ptrs) QvTableLayoutMake(#name, size, row, {QV_TABLE_UNPAREN ptrs}),
#include "data/table_registry.inc"
};
#undef QV_TABLE_UNPAREN

inline constexpr uint64_t kQvTableLayoutFingerprint = QvTableFingerprintOf(kQvTableLayouts, kQvTableCount);

// The tables' storage.
#define QV_TABLE(name, size, row, ptrs) alignas(8) extern uint8_t name[size];
#include "data/table_registry.inc"

// The constants, and the variables that the pack sets.
#define QV_DEFINE_CONST(name, value) inline constexpr int32_t name = value;
#define QV_DEFINE_INT(name) extern int32_t name;
#define QV_DEFINE_UINT(name) extern uint32_t name;
#include "data/table_registry.inc"

// In name order (byte-wise).
extern const std::array<QvTableDesc, kQvTableCount> qvTableDescs;
// In the list's order: the constants, then the variables.
extern const std::array<QvTableDefine, kQvTableDefineCount> qvTableDefines;

// The entry of that name, or null.
const QvTableDesc* QvTableDescFind(std::string_view name);
const QvTableDefine* QvTableDefineFind(std::string_view name);

namespace qv_table_registry_detail {
constexpr int Compare(const char* a, const char* b) {
  while (*a && *a == *b) a++, b++;
  return int(uint8_t(*a)) - int(uint8_t(*b));
}
constexpr bool LayoutsValid() {
  if (std::size(kQvTableLayouts) != size_t(kQvTableCount)) return false;
  for (int i = 0; i < kQvTableCount; i++) {
    const QvTableLayout& l = kQvTableLayouts[i];
    if (i > 0 && Compare(kQvTableLayouts[i - 1].name, l.name) >= 0) return false;  // sorted, unique
    if (l.row_size == 0 || l.size == 0 || l.size % l.row_size != 0) return false;
    for (uint32_t k = 0; k < l.ptr_count; k++) {
      // Pointer slots lie inside the row and are 8-aligned in the 8-aligned storage.
      if (l.ptr_offsets[k] % 8 != 0 || l.row_size % 8 != 0 || l.ptr_offsets[k] + 8 > l.row_size) return false;
      if (k > 0 && l.ptr_offsets[k] <= l.ptr_offsets[k - 1]) return false;
    }
  }
  return true;
}
}  // namespace qv_table_registry_detail
static_assert(qv_table_registry_detail::LayoutsValid(),
              "table_registry.inc: 203 tables in name order, whole rows, pointer slots inside their rows");
