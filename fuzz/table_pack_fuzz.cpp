// The table pack loader on hostile images. An input whose first byte is even
// is a whole file image; an odd one is a list of byte patches (u16 offset,
// u8 value) applied to a valid pack, so that the checks past the header and
// fingerprint, and the pointer rewriting, are reached too. Every check must
// hold the reads inside the image and every pointer left in a table must lead
// into the live pool.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/le.h"
#include "data/table_pack.h"
#include "data/table_registry.h"
#include "fuzz/table_touch.h"

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  uint8_t x[4];
  QvPutLe32(x, v);
  b.insert(b.end(), x, x + 4);
}

void Put64(std::vector<uint8_t>& b, uint64_t v) {
  uint8_t x[8];
  QvPutLe64(x, v);
  b.insert(b.end(), x, x + 8);
}

// A valid pack: header, #define list and pool first (where the patches land),
// then the tables. Every pointer field names the pool's one string.
std::vector<uint8_t> ValidPack() {
  std::vector<std::vector<uint8_t>> payloads;
  std::vector<uint32_t> kinds, indexes;
  auto add = [&](uint32_t kind, uint32_t index, std::vector<uint8_t> b) {
    kinds.push_back(kind);
    indexes.push_back(index);
    payloads.push_back(std::move(b));
  };
  std::vector<uint8_t> h = {'Q', 'V', 'T', 'B'};
  for (uint32_t v : {kQvTablePackFormat, kQvTablePackPointerSize, kQvTablePackLittleEndian, uint32_t(kQvTableCount),
                     uint32_t(kQvTableDefineCount)})
    Put32(h, v);
  Put64(h, QvTablePackFingerprint());
  add(kQvTablePackHeaderKind, 0, h);
  std::vector<uint8_t> defs;
  Put32(defs, kQvTableDefineCount);
  for (const QvTableDefine& d : qvTableDefines) {
    defs.push_back(uint8_t(strlen(d.name)));
    defs.insert(defs.end(), d.name, d.name + strlen(d.name));
    Put64(defs, uint64_t(d.value));
  }
  add(kQvTablePackDefinesKind, 0, defs);
  add(kQvTablePackPoolKind, 0, {'s', 't', 'r', 0});
  for (size_t t = 0; t < qvTableDescs.size(); t++) {
    const QvTableDesc& d = qvTableDescs[t];
    const size_t n = strlen(d.name);
    std::vector<uint8_t> r = {uint8_t(n)};
    r.insert(r.end(), d.name, d.name + n);
    r.resize((n + 4) & ~size_t(3), 0);
    Put32(r, uint32_t(d.size));
    Put64(r, d.hash);
    std::vector<uint32_t> ptrs;
    for (uint64_t row = 0; d.ptr_count && row < d.size / d.row_size; row++)
      for (uint64_t f = 0; f < d.ptr_count; f++) ptrs.push_back(uint32_t(row * d.row_size + d.ptr_offsets[f]));
    Put32(r, uint32_t(ptrs.size()));
    for (uint32_t off : ptrs) Put32(r, off);
    const size_t data = r.size();
    r.resize(data + d.size, uint8_t(t));
    for (uint32_t off : ptrs) QvPutLe64(&r[data + off], 1);  // "tr"
    add(kQvTablePackTableKind, uint32_t(t), r);
  }
  std::vector<uint8_t> out(12 + 16 * payloads.size());
  memcpy(out.data(), "QVAS", 4);
  QvPutLe32(&out[4], 1);
  QvPutLe32(&out[8], uint32_t(payloads.size()));
  for (size_t k = 0; k < payloads.size(); k++) {
    uint8_t* e = &out[12 + 16 * k];
    QvPutLe32(e, kinds[k]);
    QvPutLe32(e + 4, indexes[k]);
    QvPutLe32(e + 8, uint32_t(out.size()));
    QvPutLe32(e + 12, uint32_t(payloads[k].size()));
    out.insert(out.end(), payloads[k].begin(), payloads[k].end());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  static const std::vector<uint8_t> valid = ValidPack();
  std::vector<uint8_t> image;
  if (data[0] % 2 == 0) {
    image.assign(data + 1, data + size);
  } else {
    image = valid;
    for (size_t at = 1; at + 3 <= size; at += 3) image[QvLe16(data + at) % image.size()] = data[at + 2];
  }
  char err[512];
  QvTablePackLoadImage("fuzz", image.empty() ? nullptr : image.data(), image.size(), err, sizeof err);
  QvFuzzTableTouch();
  return 0;
}
