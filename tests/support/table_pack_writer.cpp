/*
 * Builds a table pack from the registry as plain fields, then serialises those fields into
 * container records. Tests edit the pack between the two stages. The writers copy sizes, hashes,
 * the fingerprint and the table and define counts as they stand rather than working them out
 * again, so an edited field can disagree with the data beside it. The resize fields act on a
 * record's finished bytes, and the omit flags take effect when records are added to a container.
 */
#include "support/table_pack_writer.h"

#include <cstring>

#include "base/le.h"
#include "data/asset_container.h"
#include "data/table_pack.h"
#include "data/table_registry.h"

// Wraps at 256. Table 1, byte 2 gives 31 + 14 + 1 = 46.
uint8_t QvTestTableByte(size_t table, size_t j) { return uint8_t(table * 31 + j * 7 + 1); }

std::string QvTestPackString(const std::string& table, size_t k) { return table + "/" + std::to_string(k); }

// Signed variables alternate in sign; unsigned ones sit above the signed range,
// so a store through the wrong type would show.
int64_t QvTestDefineValue(size_t define) {
  const QvTableDefine& d = qvTableDefines[define];
  if (d.type == kQvDefineConstant) return d.value;
  if (d.type == kQvDefineUint32) return int64_t(0xC0000000u + define);
  // Define 3 gives -1003 and define 4 gives 1004.
  return (define % 2 ? -1 : 1) * int64_t(1000 + define);
}

// The offset is taken before the append, so it points at the first character. Equal strings are
// not merged; each call adds its own copy.
uint64_t QvTestPackPoolAdd(QvTestTablePack& p, const std::string& s) {
  uint64_t at = p.pool.size();
  p.pool.insert(p.pool.end(), s.begin(), s.end());
  p.pool.push_back(0);
  return at;
}

// Does no bounds check: off + 8 must not exceed the data size.
void QvTestPackTableSet64(QvTestPackTable& t, size_t off, uint64_t v) { QvPutLe64(&t.data[off], v); }

QvTestTablePack QvTestTablePackMake() {
  QvTestTablePack p;
  p.format = kQvTablePackFormat;
  p.pointer_size = kQvTablePackPointerSize;
  p.byte_order = kQvTablePackLittleEndian;
  p.table_count = kQvTableCount;
  p.define_count = kQvTableDefineCount;
  p.fingerprint = QvTablePackFingerprint();
  for (size_t t = 0; t < qvTableDescs.size(); t++) {
    const QvTableDesc& d = qvTableDescs[t];
    QvTestPackTable rec;
    rec.name = d.name;
    // The records' indexes are a permutation of the registry's order: the
    // loader must find tables by name.
    rec.index = uint32_t(t * 97 % kQvTableCount);
    rec.size = uint32_t(d.size);
    rec.hash = d.hash;
    rec.data.resize(d.size);
    // The pattern must go in before the pointer loop, which overwrites eight bytes at each pointer
    // field.
    for (size_t j = 0; j < d.size; j++) rec.data[j] = QvTestTableByte(t, j);
    // Testing ptr_count first keeps row_size from being used as a divisor for tables without
    // pointers. With rows of 16 bytes and a pointer at 8, row 2 puts its field at offset 40.
    for (uint64_t row = 0; d.ptr_count && row < d.size / d.row_size; row++) {
      for (uint64_t f = 0; f < d.ptr_count; f++) {
        uint32_t off = uint32_t(row * d.row_size + d.ptr_offsets[f]);
        rec.pointers.push_back(off);
        // The offset was pushed just above, so size() - 1 is this pointer's number k, which runs
        // on across rows instead of restarting in each.
        QvTestPackTableSet64(rec, off, QvTestPackPoolAdd(p, QvTestPackString(rec.name, rec.pointers.size() - 1)));
      }
    }
    p.tables.push_back(std::move(rec));
  }
  p.define_list_count = kQvTableDefineCount;
  // Pack order is the reverse of the build's.
  for (size_t i = qvTableDefines.size(); i-- > 0;) p.defines.push_back({qvTableDefines[i].name, QvTestDefineValue(i)});
  return p;
}

// The result points into p.tables, so adding or removing tables can invalidate it.
QvTestPackTable* QvTestPackTableFind(QvTestTablePack& p, const char* name) {
  for (QvTestPackTable& t : p.tables)
    if (t.name == name) return &t;
  return nullptr;
}

QvTestPackDefine* QvTestPackDefineFind(QvTestTablePack& p, const char* name) {
  for (QvTestPackDefine& d : p.defines)
    if (d.name == name) return &d;
  return nullptr;
}

// A cut of the whole length or more empties the buffer, which keeps the sum below from going
// negative; growth appends zeros.
static void Resize(std::vector<uint8_t>& b, int by) {
  if (by < 0 && size_t(-by) >= b.size())
    b.clear();
  else
    b.resize(size_t(int64_t(b.size()) + by), 0);
}

static void Put32(std::vector<uint8_t>& b, uint32_t v) {
  uint8_t x[4];
  QvPutLe32(x, v);
  b.insert(b.end(), x, x + 4);
}

static void Put64(std::vector<uint8_t>& b, uint64_t v) {
  uint8_t x[8];
  QvPutLe64(x, v);
  b.insert(b.end(), x, x + 8);
}

std::vector<uint8_t> QvTestPackHeaderBytes(const QvTestTablePack& p) {
  // The magic has no terminator, so exactly four bytes are copied. With five u32 fields and the
  // u64 the header is 32 bytes before any resize.
  std::vector<uint8_t> b(p.magic, p.magic + 4);
  Put32(b, p.format);
  Put32(b, p.pointer_size);
  Put32(b, p.byte_order);
  Put32(b, p.table_count);
  Put32(b, p.define_count);
  Put64(b, p.fingerprint);
  Resize(b, p.header_resize);
  return b;
}

std::vector<uint8_t> QvTestPackTableBytes(const QvTestPackTable& t) {
  std::vector<uint8_t> b;
  b.push_back(uint8_t(t.name.size()));
  b.insert(b.end(), t.name.begin(), t.name.end());
  // Pads the length byte and name together to a multiple of 4. A 5-character name takes 6 bytes
  // and grows to 8; a 3-character name already fills 4 and gets no padding.
  b.resize((t.name.size() + 4) & ~size_t(3), 0);
  Put32(b, t.size);
  Put64(b, t.hash);
  Put32(b, uint32_t(t.pointers.size()));
  for (uint32_t off : t.pointers) Put32(b, off);
  b.insert(b.end(), t.data.begin(), t.data.end());
  Resize(b, t.resize);
  return b;
}

std::vector<uint8_t> QvTestPackDefineBytes(const QvTestTablePack& p) {
  std::vector<uint8_t> b;
  // This count is a separate field from the header's define_count, so a test can alter either
  // alone. The entries that follow are packed without padding.
  Put32(b, p.define_list_count);
  for (const QvTestPackDefine& d : p.defines) {
    b.push_back(uint8_t(d.name.size()));
    b.insert(b.end(), d.name.begin(), d.name.end());
    Put64(b, uint64_t(d.value));
  }
  Resize(b, p.define_list_resize);
  return b;
}

void QvTestTablePackAddTo(QvTestContainer& c, const QvTestTablePack& p) {
  if (!p.omit_header) QvTestContainerAdd(c, kQvTablePackHeaderKind, 0, QvTestPackHeaderBytes(p));
  for (const QvTestPackTable& t : p.tables)
    if (!t.omit) QvTestContainerAdd(c, kQvTablePackTableKind, t.index, QvTestPackTableBytes(t));
  if (!p.omit_pool) QvTestContainerAdd(c, kQvTablePackPoolKind, 0, p.pool);
  if (!p.omit_defines) QvTestContainerAdd(c, kQvTablePackDefinesKind, 0, QvTestPackDefineBytes(p));
}

std::vector<uint8_t> QvTestTablePackFile(const QvTestTablePack& p) {
  QvTestContainer c;
  QvTestTablePackAddTo(c, p);
  return QvTestContainerBytes(c);
}

std::vector<uint8_t> QvTestTablePackInAssets(const QvTestTablePack& p) {
  QvTestContainer c;
  // Other kinds are added both before and after the pack, so its records are neither the first nor
  // the last in the container.
  QvTestContainerAdd(c, kQvAssetDataStamp, 0, QvTestStampBytes(QvAssetDataStamp()));
  QvTestContainerAdd(c, kQvAssetLocationHeader, 0, std::vector<uint8_t>(14, 0));
  QvTestTablePackAddTo(c, p);
  QvTestContainerAdd(c, kQvAssetEventScript, 0, {0x00});
  return QvTestContainerBytes(c);
}
