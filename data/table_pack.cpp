/*
 * Fills the registry's tables and variables from a QVAS container. QvTableLoad picks the file,
 * QvTablePackLoad reads it into memory, and Load, shared with the in-memory entry point, checks
 * the header, the string pool's end and the #define list before it writes any table. Pointer
 * fields arrive as pool offsets and become addresses into a heap copy of the pool, which the next
 * successful load frees, so string addresses taken from the tables do not outlive a reload. The
 * state is process-wide and unlocked: loads must not overlap each other or readers of the tables.
 */
#include "data/table_pack.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/file_read.h"
#include "base/le.h"
#include "data/asset_container.h"
#include "data/table_registry.h"
#include "qv_build_settings.h"

// Pointer fields are 8-byte slots in the pack and hold addresses once loaded.
static_assert(sizeof(void*) == kQvTablePackPointerSize, "the table pack's pointer fields are 8 bytes");

// An empty setting selects the fingerprint derived from the registry. The parse result is ignored
// here because the static_assert on BuildFingerprintValid already stops the build for malformed
// text.
static constexpr uint64_t BuildFingerprint() {
  uint64_t v = 0;
  if (QV_BUILD_TABLE_FINGERPRINT_TEXT[0] == '\0') return kQvTableLayoutFingerprint;
  QvTableFingerprintParse(QV_BUILD_TABLE_FINGERPRINT_TEXT, &v);
  return v;
}
static constexpr bool BuildFingerprintValid() {
  uint64_t v = 0;
  return QV_BUILD_TABLE_FINGERPRINT_TEXT[0] == '\0' || QvTableFingerprintParse(QV_BUILD_TABLE_FINGERPRINT_TEXT, &v);
}
static_assert(BuildFingerprintValid(), "QV_TABLE_FINGERPRINT must be empty or 0x and 1-16 hex digits");

constexpr char kPackFileName[] = "qv_tables.dat";

// Starts as the build's value and changes only through the test functions; HeaderCheck compares
// each pack with it.
static uint64_t g_fingerprint = BuildFingerprint();
// The string pool the tables point into, kept for the run.
static uint8_t* g_pool = nullptr;
static char g_path[kQvTablePackPathMax + 1] = "";
static QvEnvSwitch g_tables_env{"QV_TABLES"};

// Returns 0 so that a check can report and leave in one statement. A null err or a zero err_size
// drops the text, which QvTableFileCheck relies on; longer text is cut and still terminated.
__attribute__((format(printf, 3, 4))) static int Fail(char* err, size_t err_size, const char* fmt, ...) {
  if (err && err_size > 0) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(err, err_size, fmt, ap);
    va_end(ap);
  }
  return 0;
}

// A container image checked only for its magic and directory size; every
// lookup checks its own entry.
namespace {
struct PackImage {
  const uint8_t* bytes;
  size_t len;
  uint32_t count;
};
}  // namespace

// Accepts the image when the 16-byte directory entries fit behind the header; im borrows the bytes
// and is left alone on failure.
static bool PackFrame(const uint8_t* bytes, size_t len, PackImage* im) {
  if (len < size_t(kQvAssetHeaderSize) || memcmp(bytes, "QVAS", 4) != 0) return false;
  uint32_t count = QvLe32(bytes + 8);
  // The sum is 64-bit because a count of 0x10000000 times 16 would wrap to 0 in 32 bits and pass.
  if (uint64_t(kQvAssetHeaderSize) + 16 * uint64_t(count) > len) return false;
  *im = {bytes, len, count};
  return true;
}

// The first entry of that kind and index whose payload lies inside the image.
static const uint8_t* PackFind(const PackImage& im, uint32_t kind, uint32_t index, uint32_t* size) {
  *size = 0;
  for (uint32_t k = 0; k < im.count; k++) {
    const uint8_t* e = im.bytes + kQvAssetHeaderSize + 16 * size_t(k);
    if (QvLe32(e) != kind || QvLe32(e + 4) != index) continue;
    uint32_t off = QvLe32(e + 8), n = QvLe32(e + 12);
    // An entry reaching past the image is skipped, so a later one with the same key can still
    // match. In 32 bits, offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 and look valid.
    if (uint64_t(off) + n > im.len) continue;
    *size = n;
    return im.bytes + off;
  }
  return nullptr;
}

// The header's checks after its magic, in order; the #define count is not
// looked at here.
static int HeaderCheck(const uint8_t* h, char* err, size_t err_size) {
  // HeaderFind has already made sure of 32 bytes, which covers the last field read, the
  // fingerprint at 24 to 31.
  uint32_t format = QvLe32(h + 4), ptr_size = QvLe32(h + 8), order = QvLe32(h + 12), tables = QvLe32(h + 16);
  if (format != kQvTablePackFormat)
    return Fail(err, err_size, "pack format %llu, this build reads 1", (unsigned long long)format);
  if (ptr_size != kQvTablePackPointerSize)
    return Fail(err, err_size, "pack made for %llu-byte pointers", (unsigned long long)ptr_size);
  if (order != kQvTablePackLittleEndian) return Fail(err, err_size, "pack is not little-endian");
  if (tables != uint32_t(kQvTableCount))
    return Fail(err, err_size, "pack holds %llu tables, this build has others", (unsigned long long)tables);
  if (QvLe64(h + 24) != g_fingerprint)
    return Fail(err, err_size, "the pack's tables are laid out for another version of the generators");
  return 1;
}

// The size test comes before the magic, so both memcmp and HeaderCheck stay inside the payload.
static const uint8_t* HeaderFind(const PackImage& im, uint32_t* size) {
  const uint8_t* h = PackFind(im, kQvTablePackHeaderKind, 0, size);
  if (!h || *size < kQvTablePackHeaderSize || memcmp(h, "QVTB", 4) != 0) return nullptr;
  return h;
}

// Nulls the pointer slots of each row and leaves the other bytes as they are. Needed before a pool
// is freed, or the table would keep addresses into released memory.
static void ClearPointers(const QvTableDesc& d) {
  if (d.ptr_count == 0) return;
  uint8_t* dest = static_cast<uint8_t*>(d.dest);
  const void* null = nullptr;
  for (uint64_t row = 0; row < d.size / d.row_size; row++)
    for (uint64_t k = 0; k < d.ptr_count; k++) memcpy(dest + row * d.row_size + d.ptr_offsets[k], &null, sizeof null);
}

// The #define list after its count: exactly 151 records in pack order. Each
// variable is stored as soon as its record passes.
static int DefinesLoad(const uint8_t* list, uint32_t size, char* err, size_t err_size) {
  // The loop reads as many records as the registry has entries, and each must be known and not yet
  // seen, so finishing it proves that no #define is absent from the pack.
  bool seen[kQvTableDefineCount] = {};
  // Skips the u32 count, which Load has compared already; Load also guarantees the 4 bytes.
  uint64_t at = 4;
  for (int r = 0; r < kQvTableDefineCount; r++) {
    if (at + 1 > size) return Fail(err, err_size, "bad #define list");
    const uint32_t len = list[at];
    // A record is a length byte, the name and an 8-byte value, len + 9 in all: a 5-letter name
    // takes 14 bytes. The name is not terminated, hence the string_view and the %.*s.
    if (at + len + 9 > size) return Fail(err, err_size, "bad #define list");
    const char* name = reinterpret_cast<const char*>(list + at + 1);
    const int64_t value = int64_t(QvLe64(list + at + 1 + len));
    at += len + 9;
    const QvTableDefine* d = QvTableDefineFind(std::string_view(name, len));
    if (!d) return Fail(err, err_size, "#define %.*s is not in this build", int(len), name);
    size_t i = size_t(d - qvTableDefines.data());
    if (seen[i]) return Fail(err, err_size, "#define %s is twice in the pack", d->name);
    seen[i] = true;
    if (d->type == kQvDefineConstant) {
      if (value != d->value)
        return Fail(err, err_size, "#define %s differs from this build (pack %lld)", d->name, (long long)value);
    } else if (d->type == kQvDefineInt32 && value >= INT32_MIN && value <= INT32_MAX) {
      *static_cast<int32_t*>(d->dest) = int32_t(value);
    } else if (d->type == kQvDefineUint32 && uint64_t(value) <= UINT32_MAX) {
      *static_cast<uint32_t*>(d->dest) = uint32_t(value);
    } else {
      // Reached when the value is out of range. For an unsigned variable a negative value fails
      // too, since -1 as uint64_t is far above UINT32_MAX.
      return Fail(err, err_size, "#define %s: the pack's %lld does not fit its type", d->name, (long long)value);
    }
  }
  return 1;
}

// The table's record: u8 name length, the name padded to (L + 4) & ~3 bytes,
// u32 data size, u64 layout hash, u32 pointer count, the pointer offsets, the
// data. Copies the data and turns its pointer fields into pool addresses.
// *copied tells whether the table's storage was written.
static int TableLoad(const QvTableDesc& d, const uint8_t* rec, uint32_t size, const uint8_t* pool, uint32_t pool_size,
                     bool* copied, char* err, size_t err_size) {
  *copied = false;
  // Rounds the length byte plus name up to a multiple of 4: a 3-letter name gives 7 & ~3 = 4, a
  // 4-letter name gives 8. The caller must have checked that the record holds the length byte and
  // the name.
  const uint64_t padded = (uint64_t(rec[0]) + 4) & ~uint64_t(3);
  if (size < padded + 16) return Fail(err, err_size, "table %s: truncated", d.name);
  const uint32_t data_size = QvLe32(rec + padded);
  if (data_size != d.size)
    return Fail(err, err_size, "table %s: the pack's is %llu bytes", d.name, (unsigned long long)data_size);
  if (QvLe64(rec + padded + 4) != d.hash) return Fail(err, err_size, "table %s: another layout", d.name);
  const uint32_t ptrs = QvLe32(rec + padded + 12);
  if (uint64_t(size) != padded + 16 + 4 * uint64_t(ptrs) + data_size)
    return Fail(err, err_size, "table %s: truncated", d.name);
  // One offset per pointer field per row: 48 bytes in 16-byte rows with 2 fields each make 6.
  const uint64_t want_ptrs = d.row_size ? d.size / d.row_size * d.ptr_count : 0;
  if (ptrs != want_ptrs) return Fail(err, err_size, "table %s: its pointers are not this build's", d.name);

  const uint8_t* offsets = rec + padded + 16;
  uint8_t* dest = static_cast<uint8_t*>(d.dest);
  // Up to here the table is untouched. From here on its slots hold raw pool offsets until the loop
  // below rewrites them, so the caller must clear them if this fails.
  memcpy(dest, offsets + 4 * uint64_t(ptrs), data_size);
  *copied = true;
  for (uint32_t k = 0; k < ptrs; k++) {
    // The offsets must be exactly the registry's, row by row. With 16-byte rows and fields at 0
    // and 8, k = 3 is row 1, field 1, so 16 + 8 = 24. This also keeps every write inside the
    // table, and ptr_count cannot be 0 here because ptrs would be 0 too.
    const uint64_t off = QvLe32(offsets + 4 * uint64_t(k));
    if (off != k / d.ptr_count * d.row_size + d.ptr_offsets[k % d.ptr_count])
      return Fail(err, err_size, "table %s: its pointers are not this build's", d.name);
    const uint64_t v = QvLe64(dest + off);
    const uint8_t* p = nullptr;
    // All ones stands for a null pointer. Any other value must lie below pool_size; Load has
    // checked that the pool ends in a zero byte, so a string starting there is terminated.
    if (v != ~uint64_t(0)) {
      if (v >= pool_size) return Fail(err, err_size, "table %s: string out of the pool", d.name);
      p = pool + v;
    }
    memcpy(dest + off, &p, sizeof p);
  }
  return 1;
}

// Keeps nothing of the image after it returns. On failure the old pool stays allocated, because
// tables this call did not reach may still point into it; variables already set by DefinesLoad
// keep their new values.
static int Load(const char* path, const uint8_t* image, size_t len, char* err, size_t err_size) {
  PackImage im{};
  if (!PackFrame(image, len, &im)) return Fail(err, err_size, "'%s' is not a QVAS container", path);

  uint32_t header_size = 0, pool_size = 0, defines_size = 0;
  const uint8_t* header = HeaderFind(im, &header_size);
  const uint8_t* pool = PackFind(im, kQvTablePackPoolKind, 0, &pool_size);
  const uint8_t* defines = PackFind(im, kQvTablePackDefinesKind, 0, &defines_size);
  if (!header) return Fail(err, err_size, "'%s' holds no tables", path);
  if (!HeaderCheck(header, err, err_size)) return 0;
  if (!pool || (pool_size > 0 && pool[pool_size - 1] != 0)) return Fail(err, err_size, "bad string pool");
  if (!defines || defines_size <= 3 || QvLe32(defines) != uint32_t(kQvTableDefineCount) ||
      QvLe32(header + 20) != uint32_t(kQvTableDefineCount))
    return Fail(err, err_size, "the pack's #defines are not this build's");
  if (!DefinesLoad(defines, defines_size, err, err_size)) return 0;

  // Asks for at least one byte, so that a null result means failure even for an empty pool. The
  // tables need a copy because QvTablePackLoad frees the image right after the load.
  uint8_t* pool_copy = static_cast<uint8_t*>(malloc(pool_size ? pool_size : 1));
  if (!pool_copy) return Fail(err, err_size, "out of memory");
  if (pool_size) memcpy(pool_copy, pool, pool_size);

  // The table records by index, found once.
  const uint8_t* recs[kQvTableCount];
  uint32_t rec_sizes[kQvTableCount];
  for (int i = 0; i < kQvTableCount; i++) recs[i] = PackFind(im, kQvTablePackTableKind, uint32_t(i), &rec_sizes[i]);

  int ok = 1;
  int filled = 0;  // tables whose storage this call wrote: [0, filled)
  for (int t = 0; ok && t < kQvTableCount; t++) {
    const QvTableDesc& d = qvTableDescs[t];
    const size_t name_len = strlen(d.name);
    int found = -1;
    // Records are matched by name, so their order in the pack need not be the registry's. The size
    // tests keep the length byte and the name inside the record before either is read.
    for (int i = 0; i < kQvTableCount && found < 0; i++) {
      const uint8_t* r = recs[i];
      if (r && rec_sizes[i] >= 1 && r[0] == name_len && rec_sizes[i] >= 1 + name_len &&
          memcmp(r + 1, d.name, name_len) == 0)
        found = i;
    }
    if (found < 0) {
      ok = Fail(err, err_size, "table %s is not in the pack", d.name);
      break;
    }
    bool copied = false;
    ok = TableLoad(d, recs[found], rec_sizes[found], pool_copy, pool_size, &copied, err, err_size);
    // Counts a table whose pointer rewrite failed as well, since its storage was already
    // overwritten.
    if (copied) filled = t + 1;
  }
  if (!ok) {
    // The pool copy goes; no table may keep an address into it, nor the raw
    // pool offsets of a table whose rewrite stopped part way.
    for (int t = 0; t < filled; t++) ClearPointers(qvTableDescs[t]);
    free(pool_copy);
    return 0;
  }
  // Every table now points into the new copy; the one before is unused.
  free(g_pool);
  g_pool = pool_copy;
  snprintf(g_path, sizeof g_path, "%s", path);
  return 1;
}

// Whole-file read with the reasons for each step.
static int ReadPack(const char* path, uint8_t** image, size_t* len, char* err, size_t err_size) {
  FILE* f = fopen(path, "rb");
  if (!f) return Fail(err, err_size, "cannot open '%s'", path);
  // Stays -1 when the seek fails; that skips the size test and the allocation and ends in the
  // "cannot read" reason.
  long n = -1;
  if (fseek(f, 0, SEEK_END) == 0) n = ftell(f);
  if (n >= 0 && n <= 11) {
    fclose(f);
    return Fail(err, err_size, "'%s' is not a pack", path);
  }
  // Container offsets are 32-bit and so is the container reader's length: a
  // longer file (or a directory's nominal length) is not read.
  uint8_t* buf = nullptr;
  if (n > 0 && n <= INT32_MAX && fseek(f, 0, SEEK_SET) == 0) buf = static_cast<uint8_t*>(malloc(size_t(n)));
  if (buf && fread(buf, 1, size_t(n), f) != size_t(n)) {
    free(buf);
    buf = nullptr;
  }
  fclose(f);
  if (!buf) return Fail(err, err_size, "cannot read '%s'", path);
  *image = buf;
  *len = size_t(n);
  return 1;
}

static bool CanOpen(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

// The caller still owns image and may free it after the call. A null path counts as "".
int QvTablePackLoadImage(const char* path, const uint8_t* image, size_t len, char* err, size_t err_size) {
  if (!path) path = "";
  if (!image || len <= 11) return Fail(err, err_size, "'%s' is not a pack", path);
  return Load(path, image, len, err, err_size);
}

int QvTablePackLoad(const char* path, char* err, size_t err_size) {
  if (!path) path = "";
  uint8_t* image = nullptr;
  size_t len = 0;
  if (!ReadPack(path, &image, &len, err, err_size)) return 0;
  int ok = Load(path, image, len, err, err_size);
  free(image);
  return ok;
}

// Order of choice: --tables, the QV_TABLES switch, the container itself, a pack beside the
// container, then one in the working directory. The first candidate chosen decides the result; if
// it fails to load, the later ones are not tried.
int QvTableLoad(int argc, const char* const* argv, char* err, size_t err_size) {
  const char* tables = nullptr;
  const char* container = nullptr;
  // An option in last place has no value and is ignored. When an option is repeated the last one
  // wins, and --assets and --datonly share one slot.
  for (int k = 1; k + 1 < argc; k++) {
    if (!argv[k]) continue;
    const char* value = argv[k + 1] ? argv[k + 1] : "";
    if (strcmp(argv[k], "--tables") == 0)
      tables = value;
    else if (strcmp(argv[k], "--assets") == 0 || strcmp(argv[k], "--datonly") == 0)
      container = value;
  }
  if (tables && tables[0]) return QvTablePackLoad(tables, err, err_size);
  // An empty "--tables" still counts as given: the variable is not used.
  if (!tables && QvEnvOn(&g_tables_env)) return QvTablePackLoad(QvEnvValue(&g_tables_env), err, err_size);
  if (container) {
    if (QvTableFileHasPack(container)) return QvTablePackLoad(container, err, err_size);
    const char* sep = nullptr;
    for (const char* p = container; *p; p++)
      if (*p == '/' || *p == '\\') sep = p;
    // Length of the folder part with its separator: "data/game.bin" gives 5 and so
    // "data/qv_tables.dat". Without a separator it is 0, which names the working directory.
    const size_t folder = sep ? size_t(sep - container) + 1 : 0;
    if (folder + strlen(kPackFileName) < kQvTablePackPathMax) {
      char beside[kQvTablePackPathMax];
      snprintf(beside, sizeof beside, "%.*s%s", int(folder), container, kPackFileName);
      if (CanOpen(beside)) return QvTablePackLoad(beside, err, err_size);
    }
  }
  if (CanOpen(kPackFileName)) return QvTablePackLoad(kPackFileName, err, err_size);
  return Fail(err, err_size,
              "no table pack (qv_tables.dat beside the assets, or --tables <path>): run the setup on your ROM first "
              "(docs/ROM.md)");
}

// Reads the directory entry by entry instead of the whole file, and stops at the first match or
// short read. Only the kind is looked at, so a 1 does not promise that the pack loads.
int QvTableFileHasPack(const char* path) {
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) return 0;
  uint8_t head[12];
  int has = 0;
  if (fread(head, 1, sizeof head, f) == sizeof head && memcmp(head, "QVAS", 4) == 0) {
    const uint32_t count = QvLe32(head + 8);
    uint8_t e[16];
    for (uint32_t k = 0; k < count && !has && fread(e, 1, sizeof e, f) == sizeof e; k++)
      has = QvLe32(e) == kQvTablePackHeaderKind;
  }
  fclose(f);
  return has;
}

// Covers the header alone; the pool, #defines and tables are left to a load. The header points
// into image, so the check must run before the free.
int QvTableFileCheck(const char* path) {
  long len = 0;
  uint8_t* image = QvFileRead(path, INT32_MAX, &len);
  if (!image) return 0;
  PackImage im{};
  uint32_t size = 0;
  const uint8_t* header = PackFrame(image, size_t(len), &im) ? HeaderFind(im, &size) : nullptr;
  int ok = header && HeaderCheck(header, nullptr, 0);
  free(image);
  return ok;
}

const char* QvTablePackPath() { return g_path; }

uint64_t QvTablePackFingerprint() { return g_fingerprint; }

void QvTableTestFingerprintSet(uint64_t fingerprint) { g_fingerprint = fingerprint; }

// Pointers are cleared before the pool they refer to is freed. Other table bytes keep their
// contents.
void QvTableTestReset() {
  for (const QvTableDesc& d : qvTableDescs) ClearPointers(d);
  // Constants have no dest; both variable types are 4 bytes wide.
  for (const QvTableDefine& d : qvTableDefines)
    if (d.dest) memset(d.dest, 0, 4);
  free(g_pool);
  g_pool = nullptr;
  g_path[0] = '\0';
  QvEnvForget(&g_tables_env);
  g_fingerprint = BuildFingerprint();
}
