// Reads every string that a loaded table points to: a pointer the load left
// stale or outside its pool is caught by the sanitizers here.
#pragma once

#include <cstdint>
#include <cstring>

#include "data/table_registry.h"

inline void QvFuzzTableTouch() {
  volatile size_t sink = 0;
  for (const QvTableDesc& d : qvTableDescs) {
    const uint8_t* base = static_cast<const uint8_t*>(d.dest);
    for (uint64_t row = 0; d.ptr_count && row < d.size / d.row_size; row++) {
      for (uint64_t f = 0; f < d.ptr_count; f++) {
        const char* s = nullptr;
        memcpy(&s, base + row * d.row_size + d.ptr_offsets[f], sizeof s);
        if (s) sink = sink + strlen(s);
      }
    }
  }
}
