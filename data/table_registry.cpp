/*
 * Expands the registry list into storage and into two lookup arrays built at compile time. The
 * pack loader walks the descriptors and writes through their dest pointers, while the find
 * functions return entries of these arrays, which last for the whole run.
 */
#include "data/table_registry.h"

#define QV_TABLE(name, size, row, ptrs) alignas(8) uint8_t name[size];
#include "data/table_registry.inc"

#define QV_DEFINE_INT(name) int32_t name;
#define QV_DEFINE_UINT(name) uint32_t name;
#include "data/table_registry.inc"

static constexpr void* kDests[] = {
#define QV_TABLE(name, size, row, ptrs) name,
#include "data/table_registry.inc"
};

// kDests and kQvTableLayouts expand the same list, so index i means the same table in both.
static constexpr std::array<QvTableDesc, kQvTableCount> MakeDescs() {
  std::array<QvTableDesc, kQvTableCount> d{};
  for (int i = 0; i < kQvTableCount; i++) {
    const QvTableLayout& l = kQvTableLayouts[i];
    d[i] = {l.name,     kDests[i], l.size, QvTableLayoutHash(l), l.row_size, l.ptr_count ? l.ptr_offsets : nullptr,
            l.ptr_count};
  }
  return d;
}
constexpr std::array<QvTableDesc, kQvTableCount> qvTableDescs = MakeDescs();

constexpr std::array<QvTableDefine, kQvTableDefineCount> qvTableDefines = {{
#define QV_DEFINE_CONST(name, value) {#name, name, nullptr, kQvDefineConstant},
#define QV_DEFINE_INT(name) {#name, 0, &name, kQvDefineInt32},
#define QV_DEFINE_UINT(name) {#name, 0, &name, kQvDefineUint32},
#include "data/table_registry.inc"
}};

// Binary search; it relies on the byte-wise name order that LayoutsValid asserts.
const QvTableDesc* QvTableDescFind(std::string_view name) {
  size_t lo = 0, hi = qvTableDescs.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = name.compare(qvTableDescs[mid].name);
    if (c == 0) return &qvTableDescs[mid];
    if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return nullptr;
}

// Linear, because this list is not sorted by name.
const QvTableDefine* QvTableDefineFind(std::string_view name) {
  for (const QvTableDefine& d : qvTableDefines)
    if (name == d.name) return &d;
  return nullptr;
}
